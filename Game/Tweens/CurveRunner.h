// CurveRunner: a timeline over one ease curve that its owner tween drives: started, it advances a
// position from 0 to 1 by Time.deltaTime x the owner's speed factor each frame as a task on the
// scene runner, and calls back with the position and the curve's value there (with a step time,
// only once at least that much position has passed since the last call, and always at 1), then
// ends, or starts over for each further repeat. A speed that is not finite and above 0 logs one
// error and the run ends at once without a call. ITweenOwner is what a runner and a tween's
// sequence ask of the tween. Main thread.
#pragma once

#include "Game/Ease/EaseType.h"
#include "Game/Tasks/Task.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"

namespace Brelloq
{
// The timing a tween offers to its runner and its sequence.
class ITweenOwner : public virtual mr::Interface
{
public:
    virtual float SpeedFactor() = 0;
    virtual EaseType CurrentEasing() = 0;
    // Divides the sequence's rate (its absolute value does).
    virtual float SequenceSpeed() = 0;
    virtual float Progress() = 0;
    virtual void SetProgress(float value) = 0;
    virtual void Restart() = 0;
    virtual bool IsOneShot() = 0;
};

class CurveRunner : public mr::Object
{
    MR_CLASS(CurveRunner, mr::Object)
public:
    class Routine;
    using Callback = System::Action<float, float>;
    // The curve argument that stands for the owner's current easing.
    static constexpr int32_t kOwnerCurve = -1;

    mr::Ref<ITweenOwner> owner;
    mr::Ref<Callback> callback;
    // An EaseType, or kOwnerCurve; fixed when the runner is made (a tween relies on that).
    int32_t curve;
    int32_t repeatCount;
    float stepTime;
    float position;
    // The position of the last callback (0 before the first).
    float lastFired;
    int32_t pass;
    mr::Ref<Task> task;
    mr::Ref<Routine> routine;

    // (owner, callback(position, value), curve or kOwnerCurve, repeats, step time).
    void ctor(mr::Ref<ITweenOwner> runnerOwner, mr::Ref<Callback> runnerCallback, int32_t runnerCurve, int32_t repeats, float runnerStepTime);

    // Stops a running task and starts a new one from position 0.
    void Start();
    bool IsRunning();
    // Advances by dt seconds at the owner's speed (clamped at 1), calling back as the step time
    // allows; false once the position has reached 1.
    bool Advance(float dt);
    // The curve's value at the position (clamped to 0..1), which becomes the runner's position;
    // with notify, also the callback.
    float Sample(bool notify, float at);
    // The callback at a, then at every step time up to b, and at b (at most kMaxRangeSamples calls).
    void SampleRange(float a, float b);
    // EaseUtil::Evaluate(curve, 0, 1, time).
    float Evaluate(float time);
    EaseType CurveType();

    static constexpr int32_t kMaxRangeSamples = 1024;

    // One frame of a run: false when the run ends (a bad speed logs the error first).
    bool Frame(float dt);
};

// The routine of a run, reused by each Start: one Frame per step.
class CurveRunner::Routine : public mr::Object, public System::Collections::IEnumerator
{
    MR_CLASS(Routine, mr::Object)
public:
    mr::Ref<CurveRunner> runner;
    bool ended;
    void ctor(mr::Ref<CurveRunner> owner);
    bool MoveNext() override;
    mr::Ref<mr::Object> get_Current() override { return nullptr; }
    void Reset() override { ended = false; }
};
} // namespace Brelloq
