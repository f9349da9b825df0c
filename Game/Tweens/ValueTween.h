// ValueTween<TValue>: the game's tween behaviour. It animates one value from `from` to `to` through
// an ease curve and writes each intermediate value into its target, a ValueAccessor<TValue> (its
// own CreateAccessor, else FindDefaultTarget, binds one at initialisation when none is set). It is
// a step behaviour: an activation (CanActivate = Toggle) reverses a running pass in place, the step
// body is the per-frame sequence (PlaySequence: an eased transition from the current progress to 1
// at the rate speed / |SequenceSpeed|, written once per end of frame), and completion (Finish)
// writes the end value; with pingPong each restart exchanges the ends. Its curve runner is the
// other way to drive it. Derived classes supply the interpolation of TValue (CreateInterpolator,
// one per closed type) and the target. Main thread.
#pragma once

#include <cmath>
#include <limits>
#include <type_traits>

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Game/Camera/TweenSettingsBehaviour.h"
#include "Game/Ease/EaseUtil.h"
#include "Game/Tweens/CurveRunner.h"
#include "Game/Util/ValueUtil.h"
#include "Game/Values/ValueAccessor.h"
#include "Managed/OndrelEngine/CoreModule/Coroutines.h"

namespace Brelloq
{
// The alternative easing of a tween: when enabled, the tween eases with alternateEasing while its
// state is on and with primaryEasing while it is off.
class TweenEasingOverride : public mr::Object
{
    MR_CLASS(TweenEasingOverride, mr::Object)
public:
    bool enabled;
    EaseType primaryEasing;
    EaseType alternateEasing;
    void ctor() { Base::ctor(); }
};

// The per-frame sequence of a tween: a transition of kind 17 from the tween's progress to 1; each
// value is written (SetProgress) after a wait for the end of the frame; at the end the tween
// restarts and, when it loops, a new transition follows a frame later. Its first enumeration is
// itself, later ones fresh copies. Disposing it disposes the transition.
class TweenSequence : public mr::Object, public System::Collections::IEnumerable, public System::Collections::IEnumerator, public System::IDisposable
{
    MR_CLASS(TweenSequence, mr::Object)
public:
    static constexpr int32_t kNotStarted = -2;
    static constexpr int32_t kStart = 0;
    static constexpr int32_t kWaiting = 1;
    static constexpr int32_t kFinished = -1;
    static constexpr int32_t kRestart = 2;
    // The transition kind a tween's sequence runs on (the straight line).
    static constexpr EaseType kTransitionKind = static_cast<EaseType>(17);

    mr::Ref<ITweenOwner> owner;
    int32_t state;
    mr::Ref<System::Collections::Generic::IEnumerator<float>> transition;
    // The transition's value, written when the wait ends.
    float kept;
    mr::Ref<mr::Object> current;
    // Made once per sequence and yielded at every step.
    mr::Ref<OndrelEngine::WaitForEndOfFrame> endOfFrame;

    void ctor(mr::Ref<ITweenOwner> tween);
    bool MoveNext() override;
    mr::Ref<mr::Object> get_Current() override { return current; }
    void Reset() override { mr::ThrowResetNotSupported(); }
    void Dispose() override;
    mr::Ref<System::Collections::IEnumerator> GetEnumerator() override;

private:
    bool Step();
    void DisposeTransition();
};

namespace ValueTweenDetail
{
void LogNoInterpolator(mr::Ref<GameBehaviourBase> tween);
void LogNoTarget(mr::Ref<GameBehaviourBase> tween);
} // namespace ValueTweenDetail

template <class TValue>
class ValueTween : public GameBehaviourBase, public ITweenOwner
{
    MR_CLASS(ValueTween, GameBehaviourBase)
public:
    // (easing kind, from, to, position) -> the value there.
    using Interpolator = TValue (*)(EaseType, TValue, TValue, float);
    using Accessor = ValueAccessor<TValue>;

    EaseType easing;
    mr::Ref<TweenEasingOverride> easingOverride;
    bool pingPong;
    bool loop;
    mr::Ref<Accessor> target;
    TValue from{};
    TValue to{};
    float progress;
    mr::Ref<CurveRunner> runner;
    // The runner Initialise made, which eases with the tween's own easing (a runner's curve is
    // fixed when it is made): while it is the runner, a frame reads neither the runner nor its
    // curve.
    mr::Ref<CurveRunner> ownRunner;
    TValue initialValue{};

    struct Statics
    {
        Interpolator interpolator;
    };
    MR_STATICS(Statics)
public:
    void ctor()
    {
        easing = static_cast<EaseType>(2);
        easingOverride = mr::New<TweenEasingOverride>();
        pingPong = true;
        Base::ctor();
    }

    // ---- what derived classes supply
    // The interpolation of TValue for this closed type (asked once, by the first to initialise).
    virtual Interpolator CreateInterpolator() { return nullptr; }
    // The accessor to bind when none was set and CreateAccessor gives none.
    virtual mr::Ref<Accessor> FindDefaultTarget() { return nullptr; }
    float SequenceSpeed() override { return 1.0f; }
    // The accessor a concrete tween animates; asked before FindDefaultTarget.
    virtual mr::Ref<Accessor> CreateAccessor() { return nullptr; }
    // The one error of a tween left without a target (a CreateAccessor that reports its own
    // failure overrides it).
    virtual void LogMissingTarget() { ValueTweenDetail::LogNoTarget(mr::Ref<GameBehaviourBase>(this)); }

    // ---- the behaviour hooks
    void OnInitialized() override { Initialise(); }
    bool CanActivate() override { return Toggle(); }
    void ApplyCompletion(mr::Ref<mr::Object> argument) override { Finish(argument); }
    StepSequence StepBody(mr::Ref<mr::Object> argument) override
    {
        (void)argument;
        return StepSequence(PlaySequence());
    }

    mr::Ref<Accessor> get_Target() { return target; }
    void set_Target(mr::Ref<Accessor> value) { target = value; }
    void SetTargetAndInitialise(mr::Ref<Accessor> accessor)
    {
        target = accessor;
        Initialize();
    }

    // The runner, the interpolator, then the target: a set one, else CreateAccessor's, else
    // FindDefaultTarget's (from and initialValue take its value); none logs one error.
    virtual void Initialise()
    {
        runner = mr::New<CurveRunner>(mr::Ref<ITweenOwner>(this),
            mr::New<CurveRunner::Callback>(mr::Bind<&ValueTween::Apply>(mr::Ref<ValueTween>(this))), CurveRunner::kOwnerCurve, 1, 0.1f);
        ownRunner = runner;
        completeOnRestart = false;
        if (!S().interpolator)
            S().interpolator = CreateInterpolator();
        if (target)
            return;
        mr::Ref<Accessor> found = CreateAccessor();
        if (!found)
            found = FindDefaultTarget();
        if (!found)
        {
            LogMissingTarget();
            return;
        }
        target = found;
        from = target->get_Value();
        initialValue = from;
    }

    // Writes the value for the position into the target (the second argument is not used).
    void Apply(float position, float unused)
    {
        (void)unused;
        TValue value;
        if (ValueAt(position, value))
            WriteTarget(value);
    }
    // The value for the position (the curve's value there, between from and to); false, with the
    // error, when the class has no interpolation. Inlined into the per-frame writes.
    [[gnu::always_inline]] bool ValueAt(float position, TValue& value)
    {
        // The statics need no class initialisation (no static constructor).
        const Interpolator interpolate = StaticsStorage().interpolator;
        if (!interpolate)
        {
            ValueTweenDetail::LogNoInterpolator(mr::Ref<GameBehaviourBase>(this));
            return false;
        }
        CurveRunner* const curveRunner = runner.get();
        const EaseType kind = CurrentEasing();
        // The runner's evaluation; its curve is the tween's own easing unless it was given another
        // (the own runner's is, without a read of it).
        const bool ownCurve =
            curveRunner == nullptr || curveRunner == ownRunner.get() || curveRunner->curve == CurveRunner::kOwnerCurve;
        const float curveValue = ownCurve ? EaseUtil::EvaluateInPlace(kind, 0.0f, 1.0f, position) : curveRunner->Evaluate(position);
        value = interpolate(kind, from, to, curveValue);
        return true;
    }
    // Writes a value into the target (none: nothing). A tween whose own accessor writes a member
    // it can reach directly may write that member itself while the accessor is the target.
    virtual void WriteTarget(TValue value)
    {
        if (target)
            target->set_Value(value);
    }

    void SetProgress(float value) override
    {
        progress = value;
        Apply(value, 1.337f);
    }
    void AddProgress(float amount) { progress += amount; }
    float Progress() override { return progress; }
    // Seconds left at the speed factor: +infinity for a speed that is not finite and above 0 (the
    // tween never gets there), 0 once at the end.
    float RemainingTime()
    {
        if (progress >= 1.0f)
            return 0.0f;
        if (!(std::isfinite(speed) && speed > 0.0f))
            return std::numeric_limits<float>::infinity();
        return (1.0f - progress) / speed;
    }
    float SpeedFactor() override { return speed; }
    // from = the value captured at initialisation, to = value.
    void AnimateTo(TValue value)
    {
        from = initialValue;
        to = value;
    }
    // from = the target's current value, to = value.
    void SetTarget(TValue value)
    {
        if (target)
            from = target->get_Value();
        to = value;
    }
    // Final, so that a tween's frame reads its easing without a call.
    EaseType CurrentEasing() final
    {
        const TweenEasingOverride* const alternative = easingOverride.get();
        if (alternative != nullptr && alternative->enabled)
            return get_State() ? easingOverride->alternateEasing : easingOverride->primaryEasing;
        return easing;
    }
    // kind -> easing, valueA -> speed, and for a float tween valueB -> to.
    void ApplySettings(mr::Ref<TweenSettings> settings)
    {
        if (!settings)
            return;
        if constexpr (std::is_same_v<TValue, float>)
            to = settings->valueB;
        speed = settings->valueA;
        easing = static_cast<EaseType>(settings->kind);
    }
    void ApplySettingsFrom(mr::Ref<TweenSettingsBehaviour> holder)
    {
        if (holder)
            ApplySettings(holder->ToSettings());
    }
    // At the end (progress exactly 1) back to 0; with pingPong the ends are exchanged.
    void Restart() override
    {
        if (progress == 1.0f)
            progress = 0.0f;
        if (pingPong)
            ValueUtil::Swap(from, to);
    }
    // The activation gate: false without a target. While a step runs, with pingPong the pass is
    // reversed in place (the same eased value, heading back to the old start); without it the
    // step is completed. Otherwise true.
    bool Toggle()
    {
        if (!target)
        {
            LogDebug(mr::Ref<mr::Object>(u"ValueTween: no target to animate"_ms));
            return false;
        }
        if (get_IsRunning())
        {
            if (pingPong)
            {
                const EaseType kind = CurrentEasing();
                const float eased = EaseUtil::Evaluate(kind, 0.0f, 1.0f, progress);
                progress = EaseUtil::InverseEvaluate(kind, 1.0f - eased);
                Restart();
                LogDebug(mr::Ref<mr::Object>(u"ValueTween: reversed in place"_ms));
            }
            else
                Complete();
        }
        return true;
    }
    // The end value written, then Restart.
    void Finish(mr::Ref<mr::Object> unused)
    {
        (void)unused;
        SetProgress(1.0f);
        Restart();
    }
    mr::Ref<TweenSequence> PlaySequence() { return mr::New<TweenSequence>(mr::Ref<ITweenOwner>(this)); }
    void Play()
    {
        if (runner)
            runner->Start();
    }
    bool IsPlaying() { return runner && runner->IsRunning(); }
    float SampleAt(bool notify, float position) { return runner ? runner->Sample(notify, position) : 0.0f; }
    void SampleRange(float a, float b)
    {
        if (runner)
            runner->SampleRange(a, b);
    }
    bool AdvanceRunner(float dt) { return runner && runner->Advance(dt); }
    bool IsOneShot() override { return !loop; }
    bool PingPong() { return pingPong; }
};
} // namespace Brelloq

MR_DESCRIBE_TEMPLATE((class TValue), Brelloq::ValueTween<TValue>, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ValueTween`1").GenericInstance({mr::StorageClassOf<TValue>()});
    c.template Implements<Brelloq::ITweenOwner>();
    MR_FIELD(c, easing, mr::Public);
    MR_FIELD(c, easingOverride, mr::Public);
    MR_FIELD(c, pingPong, mr::Public);
    MR_FIELD(c, loop, mr::Public);
    MR_FIELD(c, target, mr::Private);
    MR_FIELD(c, from, mr::Public);
    MR_FIELD(c, to, mr::Public);
    MR_FIELD(c, progress, mr::Private);
    MR_FIELD(c, runner, mr::Private);
    MR_FIELD(c, ownRunner, mr::Private).NonSerialized();
    MR_FIELD(c, initialValue, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, FindDefaultTarget, mr::Protected).Virtual();
    MR_METHOD(c, SequenceSpeed, mr::Public).Virtual();
    MR_METHOD(c, CreateAccessor, mr::Protected).Virtual();
    MR_METHOD(c, LogMissingTarget, mr::Protected).Virtual();
    MR_METHOD(c, OnInitialized, mr::Protected).Virtual();
    MR_METHOD(c, CanActivate, mr::Protected).Virtual();
    MR_METHOD(c, ApplyCompletion, mr::Protected).Virtual();
    MR_METHOD(c, StepBody, mr::Protected).Virtual();
    MR_PROPERTY(c, Target);
    MR_METHOD(c, SetTargetAndInitialise, mr::Public);
    MR_METHOD(c, Initialise, mr::Public).Virtual();
    MR_METHOD(c, Apply, mr::Public);
    MR_METHOD(c, SetProgress, mr::Public).Virtual();
    MR_METHOD(c, AddProgress, mr::Public);
    MR_METHOD(c, Progress, mr::Public).Virtual();
    MR_METHOD(c, RemainingTime, mr::Public);
    MR_METHOD(c, SpeedFactor, mr::Public).Virtual();
    MR_METHOD(c, AnimateTo, mr::Public);
    MR_METHOD(c, SetTarget, mr::Public);
    MR_METHOD(c, CurrentEasing, mr::Public).Virtual();
    MR_METHOD(c, ApplySettings, mr::Public);
    MR_METHOD(c, ApplySettingsFrom, mr::Public);
    MR_METHOD(c, Restart, mr::Public).Virtual();
    MR_METHOD(c, Toggle, mr::Public);
    MR_METHOD(c, Finish, mr::Public);
    MR_METHOD(c, PlaySequence, mr::Public);
    MR_METHOD(c, Play, mr::Public);
    MR_METHOD(c, IsPlaying, mr::Public);
    MR_METHOD(c, SampleAt, mr::Public);
    MR_METHOD(c, SampleRange, mr::Public);
    MR_METHOD(c, AdvanceRunner, mr::Public);
    MR_METHOD(c, IsOneShot, mr::Public).Virtual();
    MR_METHOD(c, PingPong, mr::Public);
}
