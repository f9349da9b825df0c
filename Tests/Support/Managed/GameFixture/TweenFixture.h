// Script classes of "GameFixture.dll" for the tests of the game's values, tweens, conditions and
// steps: a float cell with a write count, tweens whose accessor hooks the test sets, a transition
// that counts its disposals, a condition the test switches, objects with public, private and
// shadowed members, closed forms of the generic behaviours over the step probe, a static target
// for the method call, and a UI graphic whose colour is a plain field.
#pragma once

#include "Game/Behaviours/NotificationRelay.h"
#include "Game/Behaviours/RequiredComponent.h"
#include "Game/Behaviours/StaticMethodCall.h"
#include "Game/Behaviours/VectorTweenBase.h"
#include "Game/Conditions/IGameCondition.h"
#include "Game/Tweens/CompanionTween.h"
#include "Game/Tweens/FloatTweenBehaviour.h"
#include "Game/Tweens/MemberTween.h"
#include "Managed/OndrelEngine/UI/Graphics/UiGraphic.h"
#include "Tests/Support/Managed/GameFixture/GameFixture.h"

namespace GameFixture
{
// A float that accessors read and write; counts the writes and, with `record`, records each as
// "write <value>" (up to 4 decimals).
class FloatCell : public mr::Object
{
    MR_CLASS(FloatCell, mr::Object)
public:
    float value;
    int32_t writes;
    bool record;
    void ctor() { Base::ctor(); }
    float Get() { return value; }
    void Set(float written);
    mr::Ref<Brelloq::ValueAccessor<float>> Accessor();
};

// A float tween whose CreateAccessor and FindDefaultTarget answer what the test stored.
class AccessorProbeTween : public Brelloq::FloatTweenBehaviour
{
    MR_CLASS(AccessorProbeTween, Brelloq::FloatTweenBehaviour)
public:
    mr::Ref<Brelloq::ValueAccessor<float>> created;
    mr::Ref<Brelloq::ValueAccessor<float>> fallback;
    void ctor() { Base::ctor(); }
    mr::Ref<Accessor> CreateAccessor() override { return created; }
    mr::Ref<Accessor> FindDefaultTarget() override { return fallback; }
};

// A vector tween with nothing of its own.
class VectorProbeTween : public Brelloq::VectorTweenBase
{
    MR_CLASS(VectorProbeTween, Brelloq::VectorTweenBase)
public:
    void ctor() { Base::ctor(); }
};

// A tween companion that records "<object>.OnTweenReady" and "<object>.OnTweenCompleted".
class RecordingCompanion : public Brelloq::TweenCompanion
{
    MR_CLASS(RecordingCompanion, Brelloq::TweenCompanion)
public:
    void ctor() { Base::ctor(); }
    void OnTweenReady() override;
    void OnTweenCompleted() override;
};

// A transition that never ends (0.5 at every step) and counts its steps and disposals.
class CountingTransition : public mr::Object, public System::Collections::Generic::IEnumerator<float>
{
    MR_CLASS(CountingTransition, mr::Object)
public:
    int32_t steps;
    int32_t disposals;
    void ctor() { Base::ctor(); }
    bool MoveNext() override
    {
        ++steps;
        return true;
    }
    float get_CurrentTyped() override { return 0.5f; }
    mr::Ref<mr::Object> get_Current() override { return mr::Box(0.5f); }
    void Reset() override {}
    void Dispose() override { ++disposals; }
};

// A condition the test switches: SetState stores and raises Changed.
class ScriptedCondition : public OndrelEngine::MonoBehaviour, public Brelloq::IGameCondition
{
    MR_CLASS(ScriptedCondition, OndrelEngine::MonoBehaviour)
public:
    bool state;
    mr::Event<System::Action<>> changed;
    void ctor() { Base::ctor(); }
    void add_Changed(mr::Ref<System::Action<>> handler) override { changed.Add(handler); }
    void remove_Changed(mr::Ref<System::Action<>> handler) override { changed.Remove(handler); }
    bool get_State() override { return state; }
    void SetState(bool value)
    {
        state = value;
        changed.Invoke();
    }
};

// Members for the member accessor: a public field in a base class, a private field, and a
// property that shadows a base field of the same name.
class MemberHostBase : public mr::Object
{
    MR_CLASS(MemberHostBase, mr::Object)
public:
    float baseLevel;
    float level;
    void ctor() { Base::ctor(); }
};

class MemberHost : public MemberHostBase
{
    MR_CLASS(MemberHost, MemberHostBase)
public:
    float hidden;
    float shadow;
    void ctor() { Base::ctor(); }
    float get_level() { return shadow; }
    void set_level(float value) { shadow = value; }
};

// A tween of a named float member of an object chosen in the scene.
class FloatMemberTween : public Brelloq::MemberTween<float>
{
    MR_CLASS(FloatMemberTween, Brelloq::MemberTween<float>)
public:
    void ctor() { Base::ctor(); }
};

// A threshold condition over the step probe that reads `value`.
class ThresholdProbe : public Brelloq::ThresholdCondition<StepProbe>
{
    MR_CLASS(ThresholdProbe, Brelloq::ThresholdCondition<StepProbe>)
public:
    float value;
    void ctor() { Base::ctor(); }
    float ReadValue() override { return value; }
};

// A notification relay over the step probe.
class RelayProbe : public Brelloq::NotificationRelay<StepProbe>
{
    MR_CLASS(RelayProbe, Brelloq::NotificationRelay<StepProbe>)
public:
    void ctor() { Base::ctor(); }
};

// A behaviour that needs an indicator lamp beside it.
class RequiredLamp : public Brelloq::RequiredComponent<IndicatorLamp>
{
    MR_CLASS(RequiredLamp, Brelloq::RequiredComponent<IndicatorLamp>)
public:
    void ctor() { Base::ctor(); }
};

// Static methods for the method call: they record "Ping", "Count <n>"; Fail throws.
class StaticTarget : public mr::Object
{
    MR_CLASS(StaticTarget, mr::Object)
public:
    static void Ping();
    static void Count(int32_t n);
    static void Fail();
};

class StaticTargetCall : public Brelloq::StaticMethodCall<StaticTarget>
{
    MR_CLASS(StaticTargetCall, Brelloq::StaticMethodCall<StaticTarget>)
public:
    void ctor() { Base::ctor(); }
};

// A UI graphic whose colour is only its field (nothing is marked for rebuild).
class FadeGraphic : public OndrelEngine::UI::UiGraphic
{
    MR_CLASS(FadeGraphic, OndrelEngine::UI::UiGraphic)
public:
    void ctor() { Base::ctor(); }
    void set_color(OndrelEngine::Color value) override { color = value; }
};
} // namespace GameFixture
