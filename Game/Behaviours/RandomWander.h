// RandomWander: a behaviour that, while its state is on, drifts its object from point to point
// around the place it rested when the wandering began (within a tenth of the radius in x and y),
// and when switched off brings it back there exactly. WanderSettings holds the radius and the
// duration, which the moves take as their progress rate per second (over the distance, when
// scaleDurationByDistance is set). Main thread; each way runs as a task on the scene's runner.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Game/Tasks/Task.h"

namespace Brelloq
{
class WanderSettings : public mr::Object
{
    MR_CLASS(WanderSettings, mr::Object)
public:
    float radius;
    float duration;
    void ctor()
    {
        Base::ctor();
        radius = 0.7f;
        duration = 15.0f;
    }
};

class RandomWander : public GameBehaviourBase
{
    MR_CLASS(RandomWander, GameBehaviourBase)
public:
    // A move shorter than this is made at once (a rate over no distance would be infinite).
    static constexpr float kShortestMove = 1e-6f;

    // ---- settings (scene data)
    mr::Ref<WanderSettings> settings;
    bool scaleDurationByDistance;
    int32_t curveKind;
    // ---- state
    mr::Ref<Task> wanderTask;
    mr::Ref<Task> returnTask;
    OndrelEngine::Vector3 restPosition;

    void ctor();
    // State on: the return stops and the wandering starts; off: the wandering stops and the way
    // back starts.
    bool CanActivate() override;
    void SetSettings(mr::Ref<WanderSettings> value) { settings = value; }
    // One move of the local position to target, one step per frame: mode 1 is a wander move
    // (its rate scaled by the distance when asked), mode 0 the way back.
    mr::Enumerator MoveTo(int32_t mode, OndrelEngine::Vector3 target);

    static mr::Enumerator OutwardRoutine(mr::Ref<RandomWander> wander);
    static mr::Enumerator ReturnRoutine(mr::Ref<RandomWander> wander);
};
} // namespace Brelloq
