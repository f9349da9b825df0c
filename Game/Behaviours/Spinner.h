// Spinner: a behaviour that turns its object continuously about an axis of its own while its state
// is on: speed x 50 degrees per second of game time (speed is the behaviour's speed factor). Main
// thread; the spin runs as a task on the scene's runner.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Game/Tasks/Task.h"

namespace Brelloq
{
class Spinner : public GameBehaviourBase
{
    MR_CLASS(Spinner, GameBehaviourBase)
public:
    // Degrees per second at speed 1.
    static constexpr float kDegreesPerSecond = 50.0f;

    // ---- settings (scene data): the spin axis in the object's local space
    OndrelEngine::Vector3 localAxis;
    // ---- state
    mr::Ref<Task> spinTask;

    void ctor() { Base::ctor(); }
    // State on: the spin starts (a running one is replaced, so that two activations never spin
    // twice as fast); off: it stops.
    bool CanActivate() override;

    static mr::Enumerator SpinRoutine(mr::Ref<Spinner> spinner);
};
} // namespace Brelloq
