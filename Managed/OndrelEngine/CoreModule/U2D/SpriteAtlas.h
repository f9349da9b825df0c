// OndrelEngine.U2D.SpriteAtlas and SpriteAtlasManager: the late binding of atlases. When a sprite
// needs an atlas that is not loaded, the engine calls RequestAtlas with its tag; scripts answer
// through atlasRequested by loading the atlas and handing it to the action they were given,
// which registers it; the engine then reports it through onAtlasRegistered. Main thread; the
// onAtlasRegistered subscription is safe from any thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Sprite.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"
#include "Platform/ManagedRuntime/Event.h"

namespace OndrelEngine::U2D
{
class SpriteAtlas : public Object
{
    MR_CLASS(SpriteAtlas, Object)
public:
    void ctor() { Base::ctor(); }

    bool CanBindTo(mr::Ref<Sprite> sprite);
};

class SpriteAtlasManager : public mr::Object
{
    MR_CLASS(SpriteAtlasManager, mr::Object)
public:
    using AtlasAction = System::Action<mr::Ref<SpriteAtlas>>;
    class RequestAtlasCallback : public mr::Delegate<void(mr::String, mr::Ref<AtlasAction>)>
    {
        MR_CLASS(RequestAtlasCallback, System::MulticastDelegate)
    };

private:
    struct Statics
    {
        mr::Ref<RequestAtlasCallback> atlasRequested;
        mr::Event<AtlasAction> onAtlasRegistered;
        mr::Ref<AtlasAction> registerAction; // the action handed to requests, made once
    };
    MR_STATICS(Statics)

public:
    static void cctor();

    // Scripts combine and remove handlers; null until one subscribes.
    static mr::Ref<RequestAtlasCallback>& atlasRequested() { return S().atlasRequested; }
    // Handlers are added and removed by compare-and-swap.
    static mr::Event<AtlasAction>& onAtlasRegistered() { return S().onAtlasRegistered; }
    // The cached registration action, null until the first answered request.
    static mr::Ref<AtlasAction> RegisterAction() { return S().registerAction; }

    // Called by the engine by name: false when nobody listens.
    static bool RequestAtlas(mr::String tag);
    // Called by the engine by name after an atlas was registered.
    static void PostRegisteredAtlas(mr::Ref<SpriteAtlas> spriteAtlas);
    static void Register(mr::Ref<SpriteAtlas> spriteAtlas);
};
} // namespace OndrelEngine::U2D
