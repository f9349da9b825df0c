/*
 * Holds the steps of the provider template that do not depend on its type argument, which lets the
 * template's header do without the cloud storage, time and reflection headers. The template calls
 * them from its static constructor, its instance search and its component messages.
 */
#include "Game/Online/ServiceProviderBase.h"

#include "Game/Online/CloudService.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"
#include "Platform/ManagedRuntime/Corlib/Reflection/MemberInfo.h"

namespace Brelloq::ServiceProviderDetail
{
mr::Ref<OndrelEngine::Component> CreateHolder(mr::Ref<System::Type> type)
{
    mr::Ref<OndrelEngine::GameObject> holder = mr::New<OndrelEngine::GameObject>(mr::String::Concat(u"Online services: "_ms, type->get_FullName()));
    holder->set_hideFlags(OndrelEngine::HideFlags::HideAndDontSave);
    return holder->AddComponent(type);
}

mr::Ref<AchievementDefinitions> BuildDefinitions()
{
    using System::Reflection::BindingFlags;
    // Keys are property names, and set_Item replaces an entry whose key is already there instead
    // of raising an error.
    mr::Ref<AchievementDefinitions> definitions = mr::New<AchievementDefinitions>();
    mr::Array<mr::Ref<System::Reflection::PropertyInfo>> properties =
        mr::TypeOf<AchievementCatalog>()->GetProperties(BindingFlags::Public | BindingFlags::Static);
    mr::Ref<System::Type> achievementType = mr::TypeOf<GameAchievement>();
    for (int32_t i = 0; i < properties.get_Length(); ++i)
    {
        mr::Ref<System::Reflection::PropertyInfo> property = properties[i];
        // Type identity is compared, not assignability: a property declared with a class derived
        // from GameAchievement is passed over too.
        if (property->get_PropertyType().ObjectStart() != achievementType.ObjectStart())
            continue;
        // A value of another class raises InvalidCastException, as the property lies about it.
        definitions->set_Item(property->get_Name(), mr::Cast<GameAchievement>(property->GetValue(nullptr, nullptr)));
    }
    return definitions;
}

int32_t AutoInterval()
{
    return CloudService::get_AutoInterval();
}

void AutoLoad()
{
    CloudService::get_Storage()->Load();
}

float DeltaTime()
{
    return OndrelEngine::Time::get_deltaTime();
}

void KeepAcrossScenes(mr::Ref<OndrelEngine::MonoBehaviour> provider)
{
    // The whole object is kept, so other components on the provider's object survive scene loads
    // with it.
    OndrelEngine::Object::DontDestroyOnLoad(mr::Ref<OndrelEngine::Object>(provider->get_gameObject()));
}
} // namespace Brelloq::ServiceProviderDetail
