// GroupUnlockIndicator: a scene object of the level progression, shown exactly while its group is
// open; when its group is the frontier it runs its step. It refreshes at every scene-ready of the
// scene's flow manager. Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"

namespace Brelloq
{
class GroupUnlockIndicator : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(GroupUnlockIndicator, OndrelEngine::MonoBehaviour)
public:
    mr::Ref<OndrelEngine::Object> reference; // kept for the scene data; nothing reads it
    int32_t group;
    mr::Ref<GameBehaviourBase> frontierStep; // run when this group is the progression frontier

    void ctor() { Base::ctor(); }
    void Start() { RegisterAppListener(); }
    // Refreshes at every scene-ready of the scene's flow manager.
    void RegisterAppListener();
    void Refresh();
};

} // namespace Brelloq
