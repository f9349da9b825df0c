// SteppedValueAnimator: a movable group of scene pieces (a turntable, a sliding platform, a dial)
// whose pose follows one float, its value, counted in steps. A drag sets new values while the group
// is held; the group stays inside an allowed range that probe rays shorten in front of obstacles,
// and on release snaps to the nearest whole step with an eased motion. At most one group that
// becomes current moves at a time; a group refuses to move while interaction is disabled, while
// another group is current, or while one of its blockers blocks. The group is its own track's
// source and can be a linked value of an outer group's track, so nested groups move with the outer
// one. Subclasses turn the value into a pose (ApplyValue, GetInitialValue). The scene set-up runs
// Start (not the engine's start message). Main thread; the snap and the track run as tasks.
#pragma once

#include <cmath>

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Game/Tweens/ProgressTrack.h"
#include "Game/Values/ObservableValue.h"
#include "Game/World/Carrier.h"

namespace Brelloq
{
class SteppedValueAnimator;

// What can stop a group from moving: the group hears of changes through the callback it adds.
class IGroupBlocker : public virtual mr::Interface
{
public:
    virtual void AddBlockerChanged(mr::Ref<System::Action<>> callback) = 0;
    virtual void RemoveBlockerChanged(mr::Ref<System::Action<>> callback) = 0;
    virtual bool IsBlocking() = 0;
};

// The blocker a group gets when the scene has a tap-walking walker: it blocks while any such
// walker walks. Its block lights no indicator (nothing is wrong with the group).
class WalkerMotionBlocker : public OndrelEngine::MonoBehaviour, public IGroupBlocker
{
    MR_CLASS(WalkerMotionBlocker, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    void AddBlockerChanged(mr::Ref<System::Action<>> callback) override {}
    void RemoveBlockerChanged(mr::Ref<System::Action<>> callback) override {}
    bool IsBlocking() override;
};

class SteppedValueAnimator : public Carrier, public IGroupMember, public IFloatValue, public IRangedValue
{
    MR_CLASS(SteppedValueAnimator, Carrier)
public:
    using GroupList = System::Collections::Generic::List<mr::Ref<SteppedValueAnimator>>;
    using ComponentList = System::Collections::Generic::List<mr::Ref<OndrelEngine::Component>>;
    using BlockerList = System::Collections::Generic::List<mr::Ref<IGroupBlocker>>;
    using IndicatorList = System::Collections::Generic::List<mr::Ref<GameBehaviourBase>>;
    using TransformList = System::Collections::Generic::List<mr::Ref<OndrelEngine::Transform>>;

    // The probes are the children of probeRoot with this name.
    static constexpr std::u16string_view kProbeName = u"Probe";
    // A snap this close to its target is made at once.
    static constexpr float kSnapTolerance = 0.01f;
    // Probe rays start this far ahead of the probe; a hit this far away leaves no room.
    static constexpr float kProbeOffset = 0.5f;
    static constexpr float kMissRayLength = 20.0f;

    struct Statics
    {
        mr::Ref<SteppedValueAnimator> current;
        mr::Ref<GroupList> all;
    };
    MR_STATICS(Statics)
public:
    // ---- settings (scene data)
    mr::Ref<ComponentList> memberSources;
    bool cyclic;
    float minValue;
    float maxValue;
    float unitScale;
    float stepSize;
    // Value units per second of the snap.
    float snapSpeed;
    bool becomesCurrent;
    int32_t snapCurveKind;
    mr::Ref<ComponentList> blockerSources;
    bool secondaryMode;
    // 0: objects on the plane of the forward axis are attached; otherwise those along the right axis.
    int32_t attachMode;
    float attachRadius;
    mr::Ref<OndrelEngine::Transform> probeRoot;
    int32_t probeLayerMask;
    bool propagateToParent;
    // ---- state
    float rangeMin;
    float rangeMax;
    mr::Ref<TransformList> probes;
    mr::Ref<BlockerList> blockers;
    mr::Ref<IndicatorList> indicators;
    mr::Ref<ProgressTrack::LinkedList> followers;
    mr::Ref<ProgressTrack> valueAnimator;
    float value;
    mr::Ref<Task> snapTask;
    // ---- settings
    float animatorSmoothing;
    float dragSpeedLimit;
    bool smoothed;
    // ---- state
    bool isHeld;
    bool isMoving;
    bool isBlocked;
    bool isNested;
    // ---- settings
    bool debugLogging;
    // ---- state: the last finite values of the numeric settings (a non-finite one is put back,
    // logged once), and the group's own callbacks
    float lastMinValue, lastMaxValue, lastStepSize, lastSnapSpeed, lastUnitScale;
    bool reportedBadSetting;
    mr::Ref<System::Action<>> blockerChanged;
    mr::Ref<ObservableValue<bool>::Listener> interactionListener;
    // The group's own transform, kept for the per-frame range update: a component keeps its
    // object's transform for life (a destroyed one is looked up again).
    mr::Ref<OndrelEngine::Transform> ownTransform;

    static void cctor() { StaticsStorage().all = mr::New<GroupList>(); }
    void ctor();

    // ---- the value interfaces
    float get_Value() override { return value; }
    void set_Value(float target) override { SetDragValue(target); }
    float get_Scale() override { return unitScale; }
    void Apply(bool notify, float delta) override;
    float Limit(bool flag, float delta) override;
    void ApplyDelta(float delta) override { AddToValue(delta); }
    void Push(float delta) override;
    float get_Min() override { return rangeMin; }
    float get_Max() override { return rangeMax; }
    bool get_IsCyclic() override { return cyclic; }
    bool get_IsSmoothed() override { return smoothed; }
    bool get_IsIdle() override { return isNested; }
    // ---- the group-member interface: an outer group begins and ends this group's move
    void OnGroupAttached() override;
    void OnGroupDetached() override;
    bool QueryItems(int32_t mode, int32_t option) override;

    void AddToValue(float delta) { value += delta; }
    float get_RangeMin() { return rangeMin; }
    float get_RangeMax() { return rangeMax; }
    bool get_IsHeld() { return isHeld; }
    void set_IsHeld(bool held) { isHeld = held; }
    bool get_IsMoving() { return isMoving; }
    void set_IsMoving(bool moving) { isMoving = moving; }
    bool get_IsNested() { return isNested; }
    void set_IsNested(bool nested) { isNested = nested; }

    // The group's start-up (run by the scene set-up).
    void Start();
    // The engine's enable message: the probes; without any the group disables itself.
    void OnEnable();
    // The per-frame range update.
    void Update();
    void UpdateRange();

    // The drag input: begins the move when not held; moves the value while held.
    void SetDragValue(float target);
    virtual void BeginMove();
    // When held: lets go and snaps to the nearest step.
    void Release() override;
    // Snaps to target, or to the nearest step without one.
    void SnapTo(float target, bool hasTarget);
    void SnapToNearest() { SnapTo(0.0f, false); }
    bool IsBlocked(mr::Ref<IGroupBlocker>& blocker);
    bool IsBlocked()
    {
        mr::Ref<IGroupBlocker> ignored;
        return IsBlocked(ignored);
    }
    bool IsOtherCurrent();
    void UpdateIndicators();
    void MoveValueTo(bool notify, float target);
    void ApplyAnimatedValue(float newValue, float delta);
    float DeltaTo(float x) { return valueAnimator ? valueAnimator->DeltaFromCurrent(x) : x - value; }
    float ClampValue(float x) { return valueAnimator ? valueAnimator->Clamp(x) : x; }
    float ClampedValue() { return ClampValue(value); }
    float DragSpeed();
    void ResetRange();
    void ForwardToParent(mr::Ref<OndrelEngine::Component> component);
    void RegisterIndicator(mr::Ref<GameBehaviourBase> behaviour);
    void OnInteractionChanged(bool enabled);
    void OnBlockerChanged() { UpdateIndicators(); }
    void OnSceneReady() { UpdateIndicators(); }
    void LeaveSecondaryMode();
    void EnterSecondaryMode();
    void LogDebug();
    void DescribeForDebug(mr::String label);
    float SettledValue() { return valueAnimator ? valueAnimator->value : value; }

    static void SetCurrent(mr::Ref<SteppedValueAnimator> group);
    // No current group, and the list of groups emptied.
    static void ResetAll();

    // ---- hooks, in slot order
    virtual void OnForwarded(mr::Ref<OndrelEngine::Component> component) {}
    virtual void OnForwardedToParent(mr::Ref<OndrelEngine::Transform> parent) {}
    // Puts the pose in place for the value.
    virtual void ApplyValue(float newValue) {}
    virtual float GetInitialValue() { return 0.0f; }
    virtual void OnSecondaryModeLeft() {}
    virtual void OnSecondaryModeEnabled() {}
    virtual void OnSecondaryModeEntering() {}

    static mr::Enumerator SnapRoutine(mr::Ref<SteppedValueAnimator> group, float target, bool hasTarget);

private:
    // Puts back the last finite value of each numeric setting that is not finite (logged once).
    // Every frame's range update runs it: when all are finite it only records them.
    void CheckSettings()
    {
        if (std::isfinite(minValue) && std::isfinite(maxValue) && std::isfinite(stepSize) && std::isfinite(snapSpeed) && std::isfinite(unitScale)) [[likely]]
        {
            lastMinValue = minValue;
            lastMaxValue = maxValue;
            lastStepSize = stepSize;
            lastSnapSpeed = snapSpeed;
            lastUnitScale = unitScale;
            return;
        }
        RestoreSettings();
    }
    void RestoreSettings();
    // Whether following the member's groups leads back to this one.
    bool Reaches(mr::Ref<SteppedValueAnimator> member, int32_t depth);
};
} // namespace Brelloq
