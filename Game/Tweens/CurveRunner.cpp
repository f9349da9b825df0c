/*
 * Steps a position along an ease curve and reports it to a callback. Start hands a reusable
 * enumerator to a new task; each of its steps calls Frame, which checks the speed, lets Advance
 * move the position and counts the passes. Sample and SampleRange evaluate the same curve on
 * request, without a task.
 */
#include "Game/Tweens/CurveRunner.h"

#include <cmath>

#include "Game/Ease/EaseUtil.h"
#include "Game/Tasks/TaskUtil.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"

namespace Brelloq
{
void CurveRunner::ctor(mr::Ref<ITweenOwner> runnerOwner, mr::Ref<Callback> runnerCallback, int32_t runnerCurve, int32_t repeats, float runnerStepTime)
{
    Base::ctor();
    owner = runnerOwner;
    callback = runnerCallback;
    curve = runnerCurve;
    repeatCount = repeats;
    stepTime = runnerStepTime;
}

void CurveRunner::Start()
{
    // The old and new tasks share one routine. A stopped wrapper ends before it steps the routine
    // again, so only the new task advances the position.
    TaskUtil::StopIfRunning(task);
    position = 0.0f;
    lastFired = 0.0f;
    pass = 0;
    if (!routine)
        routine = mr::New<Routine>(mr::Ref<CurveRunner>(this));
    // Clears the ended flag; otherwise a second run would end at its first step.
    routine->Reset();
    task = mr::New<Task>(Task::RoutineRef(routine), false, true);
}

bool CurveRunner::IsRunning()
{
    return TaskUtil::IsRunning(task);
}

EaseType CurveRunner::CurveType()
{
    // The owner is asked at each evaluation, so an easing changed during a run applies from the
    // next sample on.
    return curve == kOwnerCurve ? owner->CurrentEasing() : static_cast<EaseType>(curve);
}

float CurveRunner::Evaluate(float time)
{
    return EaseUtil::Evaluate(CurveType(), 0.0f, 1.0f, time);
}

bool CurveRunner::Advance(float dt)
{
    // fmin also returns 1 when the sum is NaN, so the position never becomes NaN here.
    position = std::fmin(1.0f, position + dt * owner->SpeedFactor());
    // With a step time of 0.25 and frames that add 0.1, the calls come at about 0.3, 0.6, 0.9 and
    // 1. A step time of 0, below 0 or NaN calls back on every advance.
    if (position >= 1.0f || !(stepTime > 0.0f) || position - lastFired >= stepTime)
    {
        // Recorded before the call, so a callback that calls Start keeps the zeroed values. The
        // return below then sees position 0 and does not count the pass as finished.
        lastFired = position;
        if (callback)
            callback->Invoke(position, Evaluate(position));
    }
    return position < 1.0f;
}

float CurveRunner::Sample(bool notify, float at)
{
    // This moves a run in progress too: sampling at 1.5 leaves the position at 1, and the next
    // advance finishes the pass.
    position = OndrelEngine::Mathf::Clamp01(at);
    const float value = Evaluate(position);
    if (notify && callback)
        callback->Invoke(position, value);
    return value;
}

void CurveRunner::SampleRange(float a, float b)
{
    if (!callback)
        return;
    // Starts at 1 to reserve the closing call at b, so the loop makes at most 1023. From 0 to 1
    // with step 0.25 it calls at 0, 0.25, 0.5 and 0.75. Without a positive step, or when a is not
    // below b, only b is reported. The runner's position stays as it was.
    int32_t calls = 1;
    if (stepTime > 0.0f && std::isfinite(a) && std::isfinite(b))
        for (float at = a; at < b && calls < kMaxRangeSamples; at += stepTime, ++calls)
            callback->Invoke(at, Evaluate(at));
    callback->Invoke(b, Evaluate(b));
}

bool CurveRunner::Frame(float dt)
{
    const float speed = owner->SpeedFactor();
    // Checked every frame before advancing, because a speed of 0 would keep the run alive forever.
    // The negated test also catches NaN.
    if (!(std::isfinite(speed) && speed > 0.0f))
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"CurveRunner: the owner's speed factor is not a finite number above 0; the run ends"_ms));
        return false;
    }
    if (Advance(dt))
        return true;
    // A repeat count of 3 gives three passes; 1 or less still gives one. Any overshoot past 1 is
    // dropped, and the next pass starts from 0 on the following frame.
    if (++pass < repeatCount)
    {
        position = 0.0f;
        lastFired = 0.0f;
        return true;
    }
    return false;
}

void CurveRunner::Routine::ctor(mr::Ref<CurveRunner> owner)
{
    Base::ctor();
    runner = owner;
}

bool CurveRunner::Routine::MoveNext()
{
    // Once ended, further steps do not touch the runner until Reset.
    if (ended)
        return false;
    if (runner->Frame(OndrelEngine::Time::get_deltaTime()))
        return true;
    ended = true;
    return false;
}
} // namespace Brelloq

MR_DESCRIBE_INTERFACE(Brelloq::ITweenOwner, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ITweenOwner");
    MR_METHOD(c, SpeedFactor, mr::Public).Virtual();
    MR_METHOD(c, CurrentEasing, mr::Public).Virtual();
    MR_METHOD(c, SequenceSpeed, mr::Public).Virtual();
    MR_METHOD(c, Progress, mr::Public).Virtual();
    MR_METHOD(c, SetProgress, mr::Public).Virtual();
    MR_METHOD(c, Restart, mr::Public).Virtual();
    MR_METHOD(c, IsOneShot, mr::Public).Virtual();
}

MR_DESCRIBE(Brelloq::CurveRunner::Routine, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "Routine").Sealed();
    c.Implements<System::Collections::IEnumerator>();
    MR_FIELD(c, runner, mr::Private);
    MR_FIELD(c, ended, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, MoveNext, mr::Public).Virtual();
    c.Property("Current", MR_METHOD(c, get_Current, mr::Public).Virtual().Info(), nullptr);
    MR_METHOD(c, Reset, mr::Public).Virtual();
}

MR_DESCRIBE(Brelloq::CurveRunner, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "CurveRunner").Nested<Brelloq::CurveRunner::Routine>();
    MR_FIELD(c, owner, mr::Private);
    MR_FIELD(c, callback, mr::Private);
    MR_FIELD(c, curve, mr::Private);
    MR_FIELD(c, repeatCount, mr::Private);
    MR_FIELD(c, stepTime, mr::Private);
    MR_FIELD(c, position, mr::Private);
    MR_FIELD(c, lastFired, mr::Private);
    MR_FIELD(c, pass, mr::Private);
    MR_FIELD(c, task, mr::Private);
    MR_FIELD(c, routine, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Public);
    MR_METHOD(c, IsRunning, mr::Public);
    MR_METHOD(c, Advance, mr::Public);
    MR_METHOD(c, Sample, mr::Public);
    MR_METHOD(c, SampleRange, mr::Public);
    MR_METHOD(c, Evaluate, mr::Public);
    MR_METHOD(c, CurveType, mr::Public);
    MR_METHOD(c, Frame, mr::Public);
}
