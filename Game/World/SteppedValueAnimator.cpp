/*
 * Drives one value for a group and its followers. Start collects blockers and followers, builds
 * the ProgressTrack that carries the value and adds the group to the shared list. A drag goes
 * through BeginMove, SetDragValue and Release, after which SnapRoutine brings the value to a step
 * and ends the move. Changes enter the track as deltas and come back through ApplyAnimatedValue,
 * which applies the value and raises the change. Update narrows the allowed range with ray probes,
 * and the shared current group holds back other groups that can become current.
 */
#include "Game/World/SteppedValueAnimator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Game/App/AppFlowManager.h"
#include "Game/Audio/AudioCueManager.h"
#include "Game/Ease/EaseUtil.h"
#include "Game/Geometry/GeometryUtil.h"
#include "Game/Tasks/TaskUtil.h"
#include "Game/Util/LiveObjects.h"
#include "Game/Util/ObjectUtil.h"
#include "Game/Walkers/TapWalkController.h"
#include "Game/World/LayerTable.h"
#include "Game/World/ParentLinks.h"
#include "Game/World/Placeable.h"
#include "Game/Picking/PointerSelection.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/PhysicsModule/Physics.h"

namespace Brelloq
{
using OndrelEngine::Vector3;

namespace
{
// Member groups are followed at most this deep when looking for a loop (far more than any scene nests).
constexpr int32_t kMaxNesting = 64;

// Passes the group as the log's context, so the error line is tied to the object it concerns.
void LogGroupError(SteppedValueAnimator* group, mr::String text)
{
    OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(text), OndrelEngine::LogContextRef(group));
}

mr::Ref<mr::Object> AsObject(mr::Ref<OndrelEngine::Component> component)
{
    return mr::Ref<mr::Object>(component);
}
} // namespace

// Asks the walkers afresh at each call and keeps no state. One moving walker is enough to block;
// without a live manager or its items nothing blocks.
bool WalkerMotionBlocker::IsBlocking()
{
    mr::Ref<AppFlowManager> manager = AppFlowManager::LockedSingletonInstance();
    if (!IsLive(manager) || !manager->items)
        return false;
    for (int32_t i = 0; i < manager->items.get_Length(); ++i)
    {
        mr::Ref<TapWalkController> walker = mr::As<TapWalkController>(mr::Ref<mr::Object>(manager->items[i].Get()));
        if (IsLive(walker) && walker->IsMoving())
            return true;
    }
    return false;
}

void SteppedValueAnimator::ctor()
{
    memberSources = mr::New<ComponentList>();
    minValue = -1000.0f;
    maxValue = 1000.0f;
    unitScale = 1.0f;
    stepSize = 1.0f;
    snapSpeed = 0.45f;
    snapCurveKind = 18;
    blockerSources = mr::New<ComponentList>();
    probeLayerMask = LayerTable::get_pickMask();
    propagateToParent = true;
    rangeMin = -1000.0f;
    rangeMax = 1000.0f;
    probes = mr::New<TransformList>();
    blockers = mr::New<BlockerList>();
    indicators = mr::New<IndicatorList>();
    followers = mr::New<ProgressTrack::LinkedList>();
    animatorSmoothing = 0.1f;
    dragSpeedLimit = 50.0f;
    smoothed = true;
    // The fallback values start as the defaults, so the first check already has a finite number to
    // return to.
    lastMinValue = minValue;
    lastMaxValue = maxValue;
    lastStepSize = stepSize;
    lastSnapSpeed = snapSpeed;
    lastUnitScale = unitScale;
    Base::ctor();
}

// Puts the last finite value back into each setting that has become infinite or not a number. With
// maxValue 10 at one check and not a number at the next, maxValue is 10 again after it. A finite
// setting becomes the new fallback, so changes made while running are kept.
void SteppedValueAnimator::RestoreSettings()
{
    bool bad = false;
    auto keep = [&bad](float& setting, float& last) {
        if (std::isfinite(setting))
            last = setting;
        else
        {
            setting = last;
            bad = true;
        }
    };
    keep(minValue, lastMinValue);
    keep(maxValue, lastMaxValue);
    keep(stepSize, lastStepSize);
    keep(snapSpeed, lastSnapSpeed);
    keep(unitScale, lastUnitScale);
    // The flag is not cleared here, so a setting that goes bad again at each check gives one error
    // line and not one per check.
    if (bad && !reportedBadSetting)
    {
        reportedBadSetting = true;
        LogGroupError(this, mr::String::Concat(u"SteppedValueAnimator: a setting is not a finite number; its last finite value is kept: "_ms,
                                ObjectUtil::GetHierarchyPath(get_transform())));
    }
}

// Searches depth first through the member sources for this group. It reads memberSources and not
// followers, so the answer does not depend on which group started first: when A lists B and B
// lists A, each refuses the other.
bool SteppedValueAnimator::Reaches(mr::Ref<SteppedValueAnimator> member, int32_t depth)
{
    if (member.get() == this)
        return true;
    // A dead member or one without sources ends its branch with false. Past the depth limit the
    // answer is true, so a loop that does not pass through this group also ends the search, and
    // the member is refused.
    if (!IsLive(member) || !member->memberSources || depth > kMaxNesting)
        return depth > kMaxNesting;
    for (int32_t i = 0; i < member->memberSources->get_Count(); ++i)
    {
        mr::Ref<SteppedValueAnimator> inner = mr::As<SteppedValueAnimator>(AsObject(member->memberSources->get_Item(i)));
        // A member that lists itself is passed over, as Start passes over a group's own entry.
        if (inner && inner != member && Reaches(inner, depth + 1))
            return true;
    }
    return false;
}

void SteppedValueAnimator::Start()
{
    CheckSettings();
    // 1. A range that straddles 100 (or is 0 to 0) is unbounded.
    rangeMin = minValue;
    rangeMax = maxValue;
    // The defaults, -1000 to 1000, lie on both sides of 100 and so give an unbounded track; 0 to
    // 100 is bounded, because its maximum is not above 100.
    const bool bounded = !((minValue == 0.0f && maxValue == 0.0f) || (minValue < 100.0f && maxValue > 100.0f));
    // 2. The blockers of the pieces' frames, and the walkers' one when the scene has a tap walker.
    mr::Ref<AppFlowManager> manager = AppFlowManager::LockedSingletonInstance();
    mr::Ref<PointerSelection> linker = IsLive(manager) ? manager->proximityLinker : nullptr;
    // The blockers found here are added to blockerSources before step 4 runs, so that one loop
    // wires them together with those already listed.
    for (int32_t i = 0; linker && linker->allGroups && i < linker->allGroups.get_Length(); ++i)
    {
        mr::Ref<ConnectablePiece> piece = linker->allGroups[i].Get();
        mr::Ref<OndrelEngine::Transform> frame = IsLive(piece) ? ConnectablePiece::GrandparentOf(mr::Ref<OndrelEngine::Component>(piece)) : nullptr;
        mr::Ref<OndrelEngine::Transform> holder = IsLive(frame) ? frame->get_parent() : nullptr;
        if (!IsLive(holder))
            continue;
        mr::Array<mr::Ref<OndrelEngine::MonoBehaviour>> behaviours = holder->GetComponents<OndrelEngine::MonoBehaviour>();
        for (int32_t b = 0; b < behaviours.get_Length(); ++b)
            if (mr::As<IGroupBlocker>(mr::Ref<mr::Object>(behaviours[b].Get())))
            {
                blockerSources->Add(mr::Ref<OndrelEngine::Component>(behaviours[b].Get()));
                // One blocker is taken from each holder, the first in component order.
                break;
            }
    }
    bool hasTapWalker = false;
    for (int32_t i = 0; IsLive(manager) && manager->items && i < manager->items.get_Length() && !hasTapWalker; ++i)
        hasTapWalker = static_cast<bool>(mr::As<TapWalkController>(mr::Ref<mr::Object>(manager->items[i].Get())));
    // Added after all other sources. IsBlocked stops at the first blocker that blocks, so it
    // reports the walkers' one only when none of the others blocks, and UpdateIndicators relies on
    // that to tell the two cases apart.
    if (hasTapWalker)
        blockerSources->Add(get_gameObject()->AddComponent(mr::TypeOf<WalkerMotionBlocker>()));
    // 3.
    mr::Ref<SteppedValueAnimator> self(this);
    if (IsLive(manager) && manager->interactionEnabled)
    {
        interactionListener = mr::New<ObservableValue<bool>::Listener>(mr::Bind<&SteppedValueAnimator::OnInteractionChanged>(self));
        manager->interactionEnabled->AddListenerSilent(interactionListener);
    }
    // 4.
    blockerChanged = mr::New<System::Action<>>(mr::Bind<&SteppedValueAnimator::OnBlockerChanged>(self));
    for (int32_t i = 0; i < blockerSources->get_Count(); ++i)
    {
        mr::Ref<IGroupBlocker> blocker = mr::As<IGroupBlocker>(AsObject(blockerSources->get_Item(i)));
        // A source without the interface is reported and left out; the remaining sources are still
        // wired.
        if (!blocker)
        {
            LogGroupError(this, u"SteppedValueAnimator: a blocker source has no blocker"_ms);
            continue;
        }
        blocker->AddBlockerChanged(blockerChanged);
        blockers->Add(blocker);
    }
    // 5. The followers: a group that would lead back to this one is refused (its changes would be
    // pushed round for ever).
    for (int32_t i = 0; i < memberSources->get_Count(); ++i)
    {
        mr::Ref<OndrelEngine::Component> source = memberSources->get_Item(i);
        // The group may stand in its own member list; that entry is dropped without an error,
        // since the group already holds the value.
        if (source.get() == static_cast<OndrelEngine::Component*>(this))
            continue;
        if (!IsLive(source))
        {
            LogGroupError(this, u"SteppedValueAnimator: a member source is missing"_ms);
            continue;
        }
        mr::Ref<IFloatValue> follower = mr::As<IFloatValue>(AsObject(source));
        if (!follower)
        {
            LogGroupError(this, u"SteppedValueAnimator: a member source has no value"_ms);
            continue;
        }
        if (mr::Ref<SteppedValueAnimator> group = mr::As<SteppedValueAnimator>(AsObject(source)))
        {
            // The test comes before the member is marked, attached or followed, so a refused group
            // is left as it was.
            if (Reaches(group, 0))
            {
                LogGroupError(this, mr::String::Concat(u"SteppedValueAnimator: a member group contains this group; it is not followed: "_ms,
                                        ObjectUtil::GetHierarchyPath(group->get_transform())));
                continue;
            }
            // A nested group leaves stepping and the drag sound to the group above: SnapRoutine
            // skips its snap and ApplyAnimatedValue its sound request.
            group->isNested = true;
        }
        // Only a follower that is also a node joins the ownership tree; any other still follows
        // the value.
        if (mr::Ref<IParentLink> node = mr::As<IParentLink>(AsObject(source)))
            ParentLinks::Attach(node, mr::Ref<IParentLink>(self));
        followers->Add(follower);
    }
    // 6.
    valueAnimator = mr::New<ProgressTrack>(mr::Ref<IFloatValue>(self), followers, mr::New<ProgressTrack::ChangedCallback>(mr::Bind<&SteppedValueAnimator::ApplyAnimatedValue>(self)),
        mr::New<ProgressTrack::SpeedCallback>(mr::FromLambda([self]() { return self->dragSpeedLimit; })), bounded, animatorSmoothing);
    // 7.
    if (secondaryMode)
        OnSecondaryModeEnabled();
    // 8. The pose is kept relative to a parent of its own.
    ObjectUtil::WrapInNewParent(get_transform());
    // 9.
    S().all->Add(self);
    // The starting value is clamped by the track and then written to both places, so the group and
    // its track begin in agreement.
    value = valueAnimator->Clamp(GetInitialValue());
    valueAnimator->value = value;
    if (IsLive(manager))
        manager->add_SceneReady(mr::New<System::Action<>>(mr::Bind<&SteppedValueAnimator::OnSceneReady>(self)));
}

void SteppedValueAnimator::OnEnable()
{
    // The list is rebuilt each time the component is enabled, so probes added or removed while it
    // was off are picked up and none is listed twice.
    probes->Clear();
    if (IsLive(probeRoot))
    {
        const int32_t count = probeRoot->get_childCount();
        for (int32_t i = 0; i < count; ++i)
        {
            mr::Ref<OndrelEngine::Transform> child = probeRoot->GetChild(i);
            // Only direct children with exactly this name count; deeper ones are not looked at.
            if (IsLive(child) && child->get_name() == mr::String(u"Probe"_ms))
                probes->Add(child);
        }
    }
    // Without a probe there is nothing for Update to measure, so the component turns itself off. A
    // missing probeRoot ends here too.
    if (probes->get_Count() == 0)
        set_enabled(false);
}

void SteppedValueAnimator::Update()
{
    UpdateRange();
}

// Starts from the full range, minValue to maxValue, and lets each probe hit only narrow it. With
// no hits the full range stands, and a bound narrowed earlier widens again once the obstacle is
// gone.
void SteppedValueAnimator::UpdateRange()
{
    CheckSettings();
    rangeMin = minValue;
    rangeMax = maxValue;
    const float trackValue = SettledValue();
    // Measured in the group's rest frame (the parent its start wrapped it in), which the pose
    // does not move: a sliding group's own position moves with its value.
    if (!ownTransform || !ownTransform->IsAlive())
        ownTransform = get_transform();
    mr::Ref<OndrelEngine::Transform> frame = ownTransform->get_parent();
    // A group without a parent is measured in its own frame.
    if (!frame)
        frame = ownTransform;
    // One read gives the position and the rotation, and the rotation both axes.
    Vector3 position;
    OndrelEngine::Quaternion rotation;
    frame->GetPositionAndRotation(position, rotation);
    // The axes are worked out after the first block's probe reads, beside those calls.
    Vector3 axis;
    Vector3 right;
    // The probes go a block at a time: their reads follow one another, then the directions and
    // origins the poses give, then their rays, then the bounds the hits give, in probe order.
    // Neither the pose math nor the measures wait behind the call or the query before them.
    constexpr int32_t kBlock = 8;
    Vector3 poses[kBlock];
    OndrelEngine::Quaternion turns[kBlock];
    Vector3 origins[kBlock];
    Vector3 directions[kBlock];
    Vector3 points[kBlock];
    const int32_t count = probes->get_Count();
    for (int32_t first = 0; first < count; first += kBlock)
    {
        // Counts the probes really read, so a missing one leaves no gap. In each block hits is at
        // most ready, ready at most read, and read at most 8, which keeps all the local arrays
        // within bounds. Ten probes make a block of eight and a block of two.
        int32_t read = 0;
        const int32_t last = std::min(count, first + kBlock);
        for (int32_t i = first; i < last; ++i)
        {
            mr::Ref<OndrelEngine::Transform> probe = probes->get_Item(i);
            // Typed already: the liveness test needs no class check.
            if (!probe)
                continue;
            probe->GetPositionAndRotation(poses[read], turns[read]);
            ++read;
        }
        // Worked out in the first block only; later blocks use the same two axes.
        if (first == 0)
        {
            axis = rotation * Vector3(0.0f, 0.0f, 1.0f);
            right = rotation * Vector3(1.0f, 0.0f, 0.0f);
        }
        int32_t ready = 0;
        for (int32_t k = 0; k < read; ++k)
        {
            const Vector3 direction = turns[k] * Vector3(0.0f, 0.0f, 1.0f);
            // A probe whose rotation gives no direction (a degenerate rotation, or one that is not
            // a number) sees nothing: its squared length below (1e-6)², or not a number.
            const float lengthSquared = Vector3::SqrMagnitude(direction);
            if (!std::isfinite(lengthSquared) || lengthSquared < 1e-12f)
                continue;
            directions[ready] = direction;
            // The ray starts kProbeOffset along its own direction from the probe. The same
            // constant comes off the measured distance below, so changing it shifts both.
            origins[ready] = poses[k] + direction * kProbeOffset;
            ++ready;
        }
        int32_t hits = 0;
        for (int32_t k = 0; k < ready; ++k)
        {
            OndrelEngine::RaycastHit hit{};
            if (!OndrelEngine::Physics::Raycast(origins[k], directions[k], hit, std::numeric_limits<float>::infinity(), probeLayerMask))
            {
                // A miss sets no bound. It is drawn green, while a hit is drawn red up to the
                // point it struck.
                OndrelEngine::Debug::DrawRay(origins[k], directions[k] * kMissRayLength, OndrelEngine::Color(0.0f, 1.0f, 0.0f, 1.0f));
                continue;
            }
            points[hits++] = hit.m_Point;
            OndrelEngine::Debug::DrawLine(origins[k], hit.m_Point, OndrelEngine::Color(1.0f, 0.0f, 0.0f, 1.0f));
        }
        // The bounds gather in locals (the square root's error path would make the fields be
        // reloaded and stored at every hit); the fields get them at the end of each block.
        float low = rangeMin;
        float high = rangeMax;
        for (int32_t k = 0; k < hits; ++k)
        {
            const Vector3 point = points[k];
            // Only the distance from the axis line counts, so it makes no difference how far along
            // the axis the hit lies.
            const Vector3 onAxis = GeometryUtil::ProjectOnLine(position, axis, point);
            const float distance = Vector3::Magnitude(point - onAxis);
            const bool positive = GeometryUtil::IsOnPositiveSide(point - position, right);
            // The free distance is added to the value on the right side and taken from it on the
            // other. With trackValue 2 and 3 left after the offset, a hit on the right gives 5 and
            // one on the left gives -1.
            const float candidate = trackValue + (positive ? 1.0f : -1.0f) * (distance - kProbeOffset);
            // The nearest obstacle on each side wins, and a bound does not pass its setting: a
            // candidate of 5 with maxValue 4 leaves the upper bound at 4 or lower.
            if (positive)
                high = std::min(std::min(candidate, maxValue), high);
            else
                low = std::max(std::max(candidate, minValue), low);
        }
        rangeMin = low;
        rangeMax = high;
    }
}

void SteppedValueAnimator::Apply(bool notify, float delta)
{
    if (valueAnimator)
        valueAnimator->Apply(notify, delta);
}

// Before Start has built the track there is nothing to limit against, and the delta comes back
// unchanged.
float SteppedValueAnimator::Limit(bool flag, float delta)
{
    return valueAnimator ? valueAnimator->LimitDelta(flag, delta) : delta;
}

void SteppedValueAnimator::Push(float delta)
{
    if (valueAnimator)
        valueAnimator->AddDelta(delta);
}

// Called by the group above from its BeginMove, so a move spreads down through nested groups. One
// that is already held is not started a second time.
void SteppedValueAnimator::OnGroupAttached()
{
    if (!isHeld)
        BeginMove();
}

// Called when the group above ends its snap. A member that was not held ignores it, because
// Release returns at once.
void SteppedValueAnimator::OnGroupDetached()
{
    Release();
}

// The base answers first, then each follower that is a node; the first true ends the search.
// Nested groups do the same, so the question reaches the whole tree below.
bool SteppedValueAnimator::QueryItems(int32_t mode, int32_t option)
{
    if (Base::QueryItems(mode, option))
        return true;
    for (int32_t i = 0; i < followers->get_Count(); ++i)
        if (mr::Ref<IParentLink> node = mr::As<IParentLink>(mr::Ref<mr::Object>::FromObject(followers->get_Item(i).ObjectStart())))
            if (node->QueryItems(mode, option))
                return true;
    return false;
}

// Only groups with becomesCurrent compete for the shared place; one without the flag is not held
// back by the current group.
bool SteppedValueAnimator::IsOtherCurrent()
{
    return becomesCurrent && S().current && S().current.get() != this;
}

// The first call of a drag starts the move by itself, so a caller need not call BeginMove before
// it.
void SteppedValueAnimator::SetDragValue(float target)
{
    if (!isHeld)
    {
        BeginMove();
        // BeginMove sets isHeld only at its end. Still false here means the move was refused, and
        // the target is dropped.
        if (!isHeld)
            return;
    }
    if (target != value)
        MoveValueTo(false, target);
}

// Takes hold of the group, or returns early when another group is current or something blocks it.
// It reports no result; callers read isHeld to learn whether the move began.
void SteppedValueAnimator::BeginMove()
{
    // 1.
    if (IsOtherCurrent())
        return;
    mr::Ref<SteppedValueAnimator> self(this);
    mr::Ref<OndrelEngine::Transform> own = get_transform();
    // 2. The objects lying on the group ride with it.
    if (becomesCurrent)
    {
        mr::Ref<AppFlowManager> manager = AppFlowManager::LockedSingletonInstance();
        if (IsLive(manager))
        {
            // With attachMode 0 the search takes the plane given by the group's forward and
            // position; any other value takes the line through its position along its right axis.
            // attachRadius goes to either search.
            mr::Ref<AppFlowManager::PlaceableSequence> found = attachMode != 0 ? manager->FindOnAxis(own->get_position(), own->get_right(), attachRadius)
                                                                                : manager->FindOnPlane(own->get_forward(), own->get_position(), attachRadius);
            for (mr::Ref<Placeable> placeable : mr::Foreach(found))
            {
                if (!IsLive(placeable))
                    continue;
                // The ownership tree and the transform hierarchy are separate, so the object has
                // to be attached in both.
                if (mr::Ref<IParentLink> node = mr::As<IParentLink>(mr::Ref<mr::Object>(placeable)))
                    ParentLinks::Attach(node, mr::Ref<IParentLink>(self));
                placeable->get_transform()->SetParent(own, true);
            }
        }
    }
    // 3.-4.
    if (IsBlocked())
        return;
    // Comes after the block test, so a refused move does not claim the shared place or hold back
    // other groups.
    if (becomesCurrent)
        SetCurrent(self);
    // 5.
    TaskUtil::StopIfRunning(snapTask);
    AttachGroup();
    for (int32_t i = 0; i < followers->get_Count(); ++i)
        if (mr::Ref<IGroupMember> member = mr::As<IGroupMember>(mr::Ref<mr::Object>::FromObject(followers->get_Item(i).ObjectStart())))
            member->OnGroupAttached();
    if (valueAnimator)
        valueAnimator->Restart();
    // 6.
    isHeld = true;
    isMoving = true;
    RaiseChanged();
}

// A second call does nothing, because isHeld is already false. isMoving stays set: it is cleared
// when the snap ends, so between the two the group is no longer held but still moving.
void SteppedValueAnimator::Release()
{
    if (!isHeld)
        return;
    isHeld = false;
    SnapToNearest();
}

// Stops the track and any earlier snap before starting a new one, so two motions do not write the
// value at once. Without hasTarget the target passed in is ignored and the nearest step is used.
void SteppedValueAnimator::SnapTo(float target, bool hasTarget)
{
    if (valueAnimator)
        valueAnimator->Stop();
    TaskUtil::StopIfRunning(snapTask);
    snapTask = mr::New<Task>(SnapRoutine(this, target, hasTarget), false, true);
}

// Runs as a task that hands control back after each move of the ramp. It holds the group by
// reference, but the group can be destroyed between two turns, so it is tested for life after each
// wait.
mr::Enumerator SteppedValueAnimator::SnapRoutine(mr::Ref<SteppedValueAnimator> group, float target, bool hasTarget)
{
    group->CheckSettings();
    // 1.
    if (group->stepSize != 0.0f && !group->isNested)
    {
        const float start = group->SettledValue();
        if (!hasTarget)
        {
            // To the nearest step counted from minValue, an exact half to the even neighbour (the
            // default rounding mode).
            const float steps = std::nearbyint((start - group->minValue) / group->stepSize);
            // With minValue 1 and stepSize 2, a start of 4.2 is 1.6 steps, rounded to 2, so the
            // target is 5. A start of 2 is exactly 0.5 steps, rounded to the even 0, so the target
            // is 1.
            target = group->minValue + steps * group->stepSize;
        }
        const float distance = std::fabs(start - target);
        // Close enough to set at once. This also keeps very small distances out of the division
        // that gives the ramp its speed.
        if (distance < kSnapTolerance)
        {
            group->MoveValueTo(true, target);
        }
        else if (!(group->snapSpeed > 0.0f))
        {
            // A snap at no speed would never arrive: the group goes there at once.
            LogGroupError(group.get(), u"SteppedValueAnimator: the snap speed must be above 0; the group snaps at once"_ms);
            group->MoveValueTo(true, target);
        }
        else
        {
            // The ramp runs from 0 at the speed divided by the distance, so a longer way takes
            // longer: at 0.45, a distance of 0.9 gives 0.5 and one of 1.8 gives 0.25.
            mr::Ref<EaseUtil::ProgressSequence> ramp = EaseUtil::Progress(EaseType::Smooth, group->snapSpeed / distance, 0.0f);
            const EaseType curve = static_cast<EaseType>(group->snapCurveKind);
            while (ramp->MoveNext())
            {
                if (!IsLive(group))
                    co_return;
                // The ramp supplies only the progress; the group's own curve turns it into a value
                // between start and target.
                group->MoveValueTo(true, EaseUtil::Evaluate(curve, start, target, ramp->get_CurrentTyped()));
                co_yield nullptr;
            }
        }
    }
    // 2.
    if (!IsLive(group))
        co_return;
    group->isMoving = false;
    group->ReleaseGroup();
    // Followers are let go only now, after the last value has been pushed to them; a nested group
    // then runs its own release.
    for (int32_t i = 0; i < group->followers->get_Count(); ++i)
        if (mr::Ref<IGroupMember> member = mr::As<IGroupMember>(mr::Ref<mr::Object>::FromObject(group->followers->get_Item(i).ObjectStart())))
            member->OnGroupDetached();
    group->RaiseChanged();
    // 3.
    if (group->becomesCurrent && !group->IsOtherCurrent())
        SetCurrent(nullptr);
}

// Gives whether the group may not move, and through the parameter which blocker is the cause. With
// interaction off or another group current the result is true but blocker stays null, so a null
// blocker does not mean the group is free.
bool SteppedValueAnimator::IsBlocked(mr::Ref<IGroupBlocker>& blocker)
{
    blocker = nullptr;
    bool blocked = true;
    if (AppFlowManager::IsInteractionEnabled() && !IsOtherCurrent())
    {
        for (int32_t i = 0; i < blockers->get_Count() && !blocker; ++i)
        {
            mr::Ref<IGroupBlocker> candidate = blockers->get_Item(i);
            if (candidate && candidate->IsBlocking())
                blocker = candidate;
        }
        blocked = static_cast<bool>(blocker);
    }
    // The change is raised only when the answer differs from the last one, so asking repeatedly
    // does not notify listeners each time.
    if (blocked != isBlocked)
    {
        isBlocked = blocked;
        RaiseChanged();
    }
    return blocked;
}

void SteppedValueAnimator::UpdateIndicators()
{
    mr::Ref<IGroupBlocker> blocker;
    const bool blocked = IsBlocked(blocker);
    // A moving walker blocks the group without lighting its indicators. Any other cause lights
    // them, including interaction being off or another group being current.
    const bool on = blocked && !mr::As<WalkerMotionBlocker>(mr::Ref<mr::Object>::FromObject(blocker.ObjectStart()));
    for (int32_t i = 0; i < indicators->get_Count(); ++i)
        if (mr::Ref<GameBehaviourBase> indicator = indicators->get_Item(i); IsLive(indicator))
            indicator->set_State(on);
}

// Turns an absolute target into a delta from the track's value, so drags and snaps take the same
// path as the deltas given to Apply.
void SteppedValueAnimator::MoveValueTo(bool notify, float target)
{
    if (valueAnimator)
        valueAnimator->Apply(notify, valueAnimator->DeltaFromCurrent(target));
}

// The track calls this, through the callback given to it in Start, with the new value and the
// change that led to it. The value is applied before the change is raised, so listeners read the
// new one.
void SteppedValueAnimator::ApplyAnimatedValue(float newValue, float delta)
{
    ApplyValue(valueAnimator ? valueAnimator->Wrap(newValue) : newValue);
    RaiseChanged();
    // Only the outermost group asks for the sound, so one drag does not request it again for each
    // nested group.
    if (!isNested)
        AudioCueManager::RequestDragSound(mr::Ref<SteppedValueAnimator>(this), delta);
}

// The size of the velocity without its sign: -3 gives 3, and 0 stands in while there is no track.
float SteppedValueAnimator::DragSpeed()
{
    return valueAnimator ? std::fabs(valueAnimator->velocity) : 0.0f;
}

// Drops what the probes found; the full range holds until UpdateRange measures again.
void SteppedValueAnimator::ResetRange()
{
    rangeMin = minValue;
    rangeMax = maxValue;
}

// The component itself is handed on in any case. Its parent follows only when propagateToParent is
// set and the component is alive, since its transform is read for that.
void SteppedValueAnimator::ForwardToParent(mr::Ref<OndrelEngine::Component> component)
{
    OnForwarded(component);
    if (propagateToParent && IsLive(component))
        OnForwardedToParent(component->get_transform()->get_parent());
}

// The indicator's state is not set here; it gets one at the next UpdateIndicators.
void SteppedValueAnimator::RegisterIndicator(mr::Ref<GameBehaviourBase> behaviour)
{
    indicators->Add(behaviour);
}

// The new state passed in is not read, because IsBlocked asks the manager itself and weighs the
// other causes too. A held group that is now blocked is released before the indicators are
// refreshed.
void SteppedValueAnimator::OnInteractionChanged(bool enabled)
{
    if (isHeld && IsBlocked())
        Release();
    UpdateIndicators();
}

// The flag is cleared before the hook here and set after the hook in EnterSecondaryMode, so both
// hooks run with secondaryMode false. OnSecondaryModeEnabled, called from Start, runs with it
// true.
void SteppedValueAnimator::LeaveSecondaryMode()
{
    secondaryMode = false;
    OnSecondaryModeLeft();
}

void SteppedValueAnimator::EnterSecondaryMode()
{
    OnSecondaryModeEntering();
    secondaryMode = true;
}

void SteppedValueAnimator::LogDebug()
{
    mr::String text = mr::String::Concat(u"SteppedValueAnimator: current group"_ms, S().current ? mr::String(u""_ms) : mr::String(u" (none)"_ms),
        u", nested "_ms, mr::Box(isNested)->ToString());
    // The log's context is the current group, while the nested flag in the text belongs to the
    // group this was called on.
    OndrelEngine::Debug::Log(mr::Ref<mr::Object>(text), OndrelEngine::LogContextRef(S().current.get()));
}

void SteppedValueAnimator::DescribeForDebug(mr::String label)
{
    if (debugLogging)
        ObjectUtil::DescribeObject(OndrelEngine::LogContextRef(this), label);
}

// Null gives the place up. A change of the current group can block or free any other, so every
// live group in the shared list refreshes its indicators, which can also raise their change events
// through IsBlocked.
void SteppedValueAnimator::SetCurrent(mr::Ref<SteppedValueAnimator> group)
{
    Statics& statics = S();
    statics.current = group;
    for (int32_t i = 0; i < statics.all->get_Count(); ++i)
        if (mr::Ref<SteppedValueAnimator> each = statics.all->get_Item(i); IsLive(each))
            each->UpdateIndicators();
}

// Empties both shared fields together, so neither keeps a reference to groups of the past scene.
// The groups themselves are not touched and their indicators are not refreshed.
void SteppedValueAnimator::ResetAll()
{
    Statics& statics = S();
    statics.current = nullptr;
    statics.all->Clear();
}
} // namespace Brelloq

MR_DESCRIBE_INTERFACE(Brelloq::IGroupBlocker, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "IGroupBlocker");
    MR_METHOD(c, AddBlockerChanged, mr::Public).Virtual();
    MR_METHOD(c, RemoveBlockerChanged, mr::Public).Virtual();
    MR_METHOD(c, IsBlocking, mr::Public).Virtual();
}

// Start creates this component by its type and then casts it to IGroupBlocker like any other
// blocker source.
MR_DESCRIBE(Brelloq::WalkerMotionBlocker, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "WalkerMotionBlocker").Implements<Brelloq::IGroupBlocker>();
    MR_CTOR(c, ctor);
    MR_METHOD(c, AddBlockerChanged, mr::Public).Virtual();
    MR_METHOD(c, RemoveBlockerChanged, mr::Public).Virtual();
    MR_METHOD(c, IsBlocking, mr::Public).Virtual();
}

// The public fields are the settings. The private instance fields are marked NonSerialized: they
// hold state that the constructor, OnEnable and Start set up and that changes while the group
// runs, so a new private field of that sort needs the same mark.
MR_DESCRIBE(Brelloq::SteppedValueAnimator, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SteppedValueAnimator")
        .Implements<Brelloq::IGroupMember>()
        .Implements<Brelloq::IFloatValue>()
        .Implements<Brelloq::IRangedValue>();
    MR_FIELD(c, memberSources, mr::Public);
    MR_FIELD(c, cyclic, mr::Public);
    MR_FIELD(c, minValue, mr::Public);
    MR_FIELD(c, maxValue, mr::Public);
    MR_FIELD(c, unitScale, mr::Public);
    MR_FIELD(c, stepSize, mr::Public);
    MR_FIELD(c, snapSpeed, mr::Public);
    MR_FIELD(c, becomesCurrent, mr::Public);
    MR_FIELD(c, snapCurveKind, mr::Public);
    MR_FIELD(c, blockerSources, mr::Public);
    MR_FIELD(c, secondaryMode, mr::Public);
    MR_FIELD(c, attachMode, mr::Public);
    MR_FIELD(c, attachRadius, mr::Public);
    MR_FIELD(c, probeRoot, mr::Public);
    MR_FIELD(c, probeLayerMask, mr::Public);
    MR_FIELD(c, propagateToParent, mr::Public);
    MR_FIELD(c, rangeMin, mr::Private).NonSerialized();
    MR_FIELD(c, rangeMax, mr::Private).NonSerialized();
    MR_FIELD(c, probes, mr::Private).NonSerialized();
    MR_FIELD(c, blockers, mr::Private).NonSerialized();
    MR_FIELD(c, indicators, mr::Private).NonSerialized();
    MR_FIELD(c, followers, mr::Private).NonSerialized();
    MR_FIELD(c, valueAnimator, mr::Private).NonSerialized();
    MR_FIELD(c, value, mr::Private).NonSerialized();
    MR_FIELD(c, snapTask, mr::Private).NonSerialized();
    MR_FIELD(c, animatorSmoothing, mr::Public);
    MR_FIELD(c, dragSpeedLimit, mr::Public);
    MR_FIELD(c, smoothed, mr::Public);
    MR_FIELD(c, isHeld, mr::Private).NonSerialized();
    MR_FIELD(c, isMoving, mr::Private).NonSerialized();
    MR_FIELD(c, isBlocked, mr::Private).NonSerialized();
    MR_FIELD(c, isNested, mr::Private).NonSerialized();
    MR_FIELD(c, debugLogging, mr::Public);
    MR_FIELD(c, lastMinValue, mr::Private).NonSerialized();
    MR_FIELD(c, lastMaxValue, mr::Private).NonSerialized();
    MR_FIELD(c, lastStepSize, mr::Private).NonSerialized();
    MR_FIELD(c, lastSnapSpeed, mr::Private).NonSerialized();
    MR_FIELD(c, lastUnitScale, mr::Private).NonSerialized();
    MR_FIELD(c, reportedBadSetting, mr::Private).NonSerialized();
    MR_FIELD(c, blockerChanged, mr::Private).NonSerialized();
    MR_FIELD(c, interactionListener, mr::Private).NonSerialized();
    MR_FIELD(c, ownTransform, mr::Private).NonSerialized();
    MR_STATIC_FIELD(c, current, mr::Private);
    MR_STATIC_FIELD(c, all, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, get_Value, mr::Public).Virtual();
    MR_METHOD(c, set_Value, mr::Public).Virtual();
    MR_METHOD(c, get_Scale, mr::Public).Virtual();
    MR_METHOD(c, Apply, mr::Public).Virtual();
    MR_METHOD(c, Limit, mr::Public).Virtual();
    MR_METHOD(c, ApplyDelta, mr::Public).Virtual();
    MR_METHOD(c, Push, mr::Public).Virtual();
    MR_METHOD(c, get_Min, mr::Public).Virtual();
    MR_METHOD(c, get_Max, mr::Public).Virtual();
    MR_METHOD(c, get_IsCyclic, mr::Public).Virtual();
    MR_METHOD(c, get_IsSmoothed, mr::Public).Virtual();
    MR_METHOD(c, get_IsIdle, mr::Public).Virtual();
    MR_METHOD(c, OnGroupAttached, mr::Public).Virtual();
    MR_METHOD(c, OnGroupDetached, mr::Public).Virtual();
    MR_METHOD(c, QueryItems, mr::Public).Virtual();
    MR_METHOD(c, OnEnable, mr::Private);
    MR_METHOD(c, Update, mr::Private);
    MR_METHOD(c, SetDragValue, mr::Public);
    MR_METHOD(c, BeginMove, mr::Public).Virtual();
    MR_METHOD(c, Release, mr::Public).Virtual();
    MR_METHOD(c, SnapTo, mr::Public);
    MR_METHOD(c, UpdateIndicators, mr::Public);
    MR_METHOD(c, MoveValueTo, mr::Public);
    MR_METHOD(c, ApplyAnimatedValue, mr::Public);
    MR_METHOD(c, DragSpeed, mr::Public);
    MR_METHOD(c, ResetRange, mr::Public);
    MR_METHOD(c, ForwardToParent, mr::Public);
    MR_METHOD(c, RegisterIndicator, mr::Public);
    MR_METHOD(c, OnInteractionChanged, mr::Private);
    MR_METHOD(c, LeaveSecondaryMode, mr::Public);
    MR_METHOD(c, EnterSecondaryMode, mr::Public);
    MR_METHOD(c, LogDebug, mr::Public);
    MR_METHOD(c, DescribeForDebug, mr::Public);
    MR_STATIC_METHOD(c, SetCurrent, mr::Public);
    MR_STATIC_METHOD(c, ResetAll, mr::Public);
    MR_METHOD(c, OnForwarded, mr::Protected).Virtual();
    MR_METHOD(c, OnForwardedToParent, mr::Protected).Virtual();
    MR_METHOD(c, ApplyValue, mr::Protected).Virtual();
    MR_METHOD(c, GetInitialValue, mr::Protected).Virtual();
    MR_METHOD(c, OnSecondaryModeLeft, mr::Protected).Virtual();
    MR_METHOD(c, OnSecondaryModeEnabled, mr::Protected).Virtual();
    MR_METHOD(c, OnSecondaryModeEntering, mr::Protected).Virtual();
}
