// Small scene behaviours: LegacyAnimationStep plays its object's legacy animation as its step (the
// step lasts exactly as long as the animation plays); PlatformStatePanel switches a behaviour's
// state by the platform the game runs on. Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"

namespace Brelloq
{
class LegacyAnimationStep : public GameBehaviourBase
{
    MR_CLASS(LegacyAnimationStep, GameBehaviourBase)
public:
    void ctor() { Base::ctor(); }
    StepSequence StepBody(mr::Ref<mr::Object> argument) override;
    // Every state at the behaviour's speed, the default clip played, then a frame at a time while it plays.
    static mr::Enumerator LegacyAnimationRoutine(mr::Ref<LegacyAnimationStep> step);
};

class PlatformStatePanel : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(PlatformStatePanel, OndrelEngine::MonoBehaviour)
public:
    // Platforms 21 and 22 switch it on, every other one off.
    static constexpr int32_t kFirstPlatform = 21;
    static constexpr int32_t kSecondPlatform = 22;
    mr::Ref<GameBehaviourBase> platformBehaviour;
    void ctor() { Base::ctor(); }
    void Apply();
    void Start() { Apply(); }
};
} // namespace Brelloq
