// The non-generic steps of the singleton bases: the holder object and the logged texts.
#include "Game/Singletons/AssetSingleton.h"
#include "Game/Singletons/Singleton.h"

#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq::SingletonDetail
{
// Names the holder object after the type, then adds the component to it. EnsureInstance does not
// store the returned reference itself; it relies on the added component's Awake to have filled the
// static instance.
mr::Ref<OndrelEngine::Component> CreateHolder(mr::Ref<System::Type> type)
{
    mr::Ref<OndrelEngine::GameObject> holder = mr::New<OndrelEngine::GameObject>(type->get_Name());
    return holder->AddComponent(type);
}

void LogSeveralLoaded(mr::Ref<mr::Object> kept)
{
    // The name comes from the kept object's runtime type, so an instance of a class derived from T
    // is reported under its own class name.
    OndrelEngine::Debug::LogError(mr::String::Concat(u"Singleton: several instances are loaded, keeping the first of "_ms, kept->GetType()->get_Name()));
}

void LogCreated(mr::Ref<OndrelEngine::Component> created)
{
    // The printed name is the holder's, which CreateHolder took from the type. The component is
    // also passed as the log's context object.
    OndrelEngine::Debug::LogError(mr::String::Concat(u"Singleton: none was loaded, created "_ms, created->get_name()),
        mr::Ref<OndrelEngine::Object>(created));
}

// Type and context go in as objects, and Concat turns each into text, so any context object can be
// named without a conversion at the call.
void WarnNoInstance(mr::Ref<System::Type> type, mr::Ref<mr::Object> context)
{
    mr::Array<mr::Ref<mr::Object>> parts = mr::Array<mr::Ref<mr::Object>>::New(4);
    parts[0] = mr::Ref<mr::Object>(u"Singleton: no instance of "_ms);
    parts[1] = mr::Ref<mr::Object>(type);
    parts[2] = mr::Ref<mr::Object>(u" for "_ms);
    parts[3] = context;
    OndrelEngine::Debug::LogWarning(mr::String::Concat(parts));
}

void LogMissingAsset(mr::Ref<System::Type> type)
{
    OndrelEngine::Debug::LogError(mr::String::Concat(type->get_Name(), u": no configuration asset is loaded under its type name"_ms));
}
} // namespace Brelloq::SingletonDetail
