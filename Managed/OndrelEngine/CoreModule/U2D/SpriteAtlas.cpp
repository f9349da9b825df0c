// The bindings and members of OndrelEngine.U2D.SpriteAtlas and SpriteAtlasManager, and their
// descriptions.
#include "Managed/OndrelEngine/CoreModule/U2D/SpriteAtlas.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine::U2D
{
using SpriteAtlasRef = mr::Ref<SpriteAtlas>;

// The binding passes this object as the first argument, although the signature text names only the
// sprite.
bool SpriteAtlas::CanBindTo(mr::Ref<Sprite> sprite)
{
    return MR_ICALL("OndrelEngine.U2D.SpriteAtlas::CanBindTo(OndrelEngine.Sprite)", bool (*)(SpriteAtlasRef, mr::Ref<Sprite>))(
        SpriteAtlasRef(this), sprite);
}

void SpriteAtlasManager::cctor()
{
    Statics& s = StaticsStorage();
    // registerAction is not set here; RequestAtlas makes it when it first needs it.
    s.atlasRequested = nullptr;
    s.onAtlasRegistered.Set(nullptr);
}

bool SpriteAtlasManager::RequestAtlas(mr::String tag)
{
    Statics& s = S();
    // The local reference fixes the handler list for this request. Delegates are immutable, so a
    // handler that subscribes or unsubscribes while it runs changes the static field, not the list
    // being invoked.
    mr::Ref<RequestAtlasCallback> handlers = s.atlasRequested;
    if (handlers.ObjectStart() == nullptr)
        return false;
    // Made only once there is a listener, then reused, so later requests hand out the same
    // delegate object.
    if (s.registerAction.ObjectStart() == nullptr)
        s.registerAction = mr::New<AtlasAction>(mr::Bind<&SpriteAtlasManager::Register>());
    handlers->Invoke(tag, s.registerAction);
    // True means that handlers were called, not that an atlas was registered: a handler may keep
    // the action and call it after its load ends.
    return true;
}

void SpriteAtlasManager::PostRegisteredAtlas(SpriteAtlasRef spriteAtlas)
{
    S().onAtlasRegistered.Invoke(spriteAtlas);
}

void SpriteAtlasManager::Register(SpriteAtlasRef spriteAtlas)
{
    MR_ICALL("OndrelEngine.U2D.SpriteAtlasManager::Register(OndrelEngine.U2D.SpriteAtlas)", void (*)(SpriteAtlasRef))(spriteAtlas);
}
} // namespace OndrelEngine::U2D

MR_DESCRIBE(OndrelEngine::U2D::SpriteAtlas, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.U2D", "SpriteAtlas").Sealed();
    MR_CTOR(c, ctor);
    MR_METHOD(c, CanBindTo, mr::Public);
}

MR_DESCRIBE_DELEGATE(OndrelEngine::U2D::SpriteAtlasManager::RequestAtlasCallback, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.U2D", "RequestAtlasCallback");
}

MR_DESCRIBE(OndrelEngine::U2D::SpriteAtlasManager, c)
{
    using OndrelEngine::U2D::SpriteAtlasManager;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.U2D", "SpriteAtlasManager").Sealed().Nested<SpriteAtlasManager::RequestAtlasCallback>();
    c.StaticField("atlasRequested", &SpriteAtlasManager::StaticsStorage().atlasRequested, mr::Public);
    c.StaticField("onAtlasRegistered", &SpriteAtlasManager::StaticsStorage().onAtlasRegistered, mr::Private);
    // The described name differs from the C++ member registerAction, so the name is spelled out.
    c.StaticField("s_RegisterDelegate", &SpriteAtlasManager::StaticsStorage().registerAction, mr::Private);
    // The engine finds RequestAtlas and PostRegisteredAtlas by name, so renaming either one breaks
    // that call.
    MR_STATIC_METHOD(c, RequestAtlas, mr::Private);
    MR_STATIC_METHOD(c, PostRegisteredAtlas, mr::Private);
    MR_STATIC_METHOD(c, Register, mr::Private);
}
