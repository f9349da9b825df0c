// AppFlowManager: the scene-wide manager every scene holds once. Here the least its first callers
// need: the scene-ready event, the interaction lock (a nesting counter over one flag that
// pointer-driven behaviours consult, so that interaction returns only when every disable has been
// given back) and the scene's walkers (items). The scene set-up that raises SceneReady and fills
// the items comes with the manager's own work. Main thread.
#pragma once

#include "Game/Singletons/Singleton.h"
#include "Game/Values/ObservableValue.h"
#include "Game/Walkers/WaypointWalker.h"
#include "Platform/ManagedRuntime/Event.h"

namespace Brelloq
{
class AppFlowManager : public Singleton<AppFlowManager>
{
    MR_CLASS(AppFlowManager, Singleton<AppFlowManager>)
public:
    mr::Event<System::Action<>> sceneReady;
    mr::Ref<ObservableValue<bool>> interactionEnabled;
    mr::Array<mr::Ref<WaypointWalker>> items;

    struct Statics
    {
        // Outstanding interaction disables; class-wide, so it outlives scenes.
        int32_t disabledCount;
    };
    MR_STATICS(Statics)
public:
    void ctor()
    {
        interactionEnabled = mr::New<ObservableValue<bool>>();
        items = mr::Array<mr::Ref<WaypointWalker>>::New(0);
        Base::ctor();
    }
    mr::Array<mr::Ref<WaypointWalker>> get_Items() { return items; }

    void add_SceneReady(mr::Ref<System::Action<>> handler) { sceneReady.Add(handler); }
    void remove_SceneReady(mr::Ref<System::Action<>> handler) { sceneReady.Remove(handler); }

    // The value of the scene manager's interaction flag (false, locked, until a first full
    // disable-and-enable cycle).
    static bool IsInteractionEnabled();
    // false: the first outstanding disable clears the flag, every one counts; true: gives one back,
    // and the last one sets the flag again. An enable without a disable takes the count below 0.
    static void SetInteractionEnabled(bool enable);
};
} // namespace Brelloq
