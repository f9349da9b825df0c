/*
 * Routes walker moves, rests and reactions into one integer animator parameter, with SetState as
 * the single gate that drops repeats and starts or stops the idle task. Nothing is sent until the
 * constructor has found a live animator and set ready. ChooseMoveState stores the direction flag
 * and speeds first, because StateFor and a later SetIdle read that flag. The idle and reaction
 * coroutines call back into SetState, so a state outside idleStates ends the idle loop, whoever
 * sends it.
 */
#include "Game/Walkers/WalkerAnimator.h"

#include "Game/App/AppFlowManager.h"
#include "Game/App/AppHelpers.h"
#include "Game/Tasks/TaskUtil.h"
#include "Game/Util/LiveObjects.h"
#include "Game/Util/ObjectUtil.h"
#include "Game/Walkers/WaypointWalker.h"
#include "Managed/OndrelEngine/CoreModule/Coroutines.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Random.h"

namespace Brelloq
{
namespace
{
// A null array holds nothing: the loop condition tests the array before asking for its length.
bool Holds(mr::Array<int32_t> values, int32_t value)
{
    for (int32_t i = 0; values && i < values.get_Length(); ++i)
        if (values[i] == value)
            return true;
    return false;
}

// A missing or destroyed piece counts as mode 0, which is also a ground kind. A move from null to
// a mode 1 piece is therefore judged like one from the ground and gives state 4 or 5.
int32_t AxisModeOf(mr::Ref<ConnectablePiece> piece)
{
    return IsLive(piece) ? piece->axisMode : 0;
}
} // namespace

void WalkerAnimator::cctor()
{
    Statics& statics = StaticsStorage();
    statics.stateParameter = OndrelEngine::Animator::StringToHash(u"walkState"_ms);
    statics.flagParameter = OndrelEngine::Animator::StringToHash(u"towardAxisOne"_ms);
    // Mode 5 is in both lists: a move to it raises the flag on the part animators, yet counts as
    // ground in StateFor and leaves towardAxisOne false.
    statics.flagKinds = mr::Array<int32_t>::New(2);
    statics.flagKinds[0] = 1;
    statics.flagKinds[1] = 5;
    statics.groundKinds = mr::Array<int32_t>::New(2);
    statics.groundKinds[0] = 0;
    statics.groundKinds[1] = 5;
}

void WalkerAnimator::ctor(mr::Ref<WaypointWalker> owner)
{
    Base::ctor();
    // 14 is no idle state, so the first SetState(kIdle) is not dropped as a repeat and can start
    // the idle loop.
    state = kInitial;
    // Length 2 + 3 = 5, holding {0, 7, 8, 9, 10}. It is filled before the early return below, so
    // IsIdleState also works on a controller without an animator.
    idleStates = mr::Array<int32_t>::New(kVariationSliceStart + static_cast<int32_t>(std::size(kIdleVariations)));
    idleStates[0] = kIdle;
    idleStates[1] = kIdleTowardAxisOne;
    for (size_t i = 0; i < std::size(kIdleVariations); ++i)
        idleStates[kVariationSliceStart + static_cast<int32_t>(i)] = kIdleVariations[i];
    if (!owner || !IsLive(owner->animator))
        return;
    walker = owner;
    // Kept because ChooseMoveState overwrites moveSpeed. Scaling moveSpeed itself would compound:
    // with speed 4 and factor 0.5, successive axis-one moves would run at 2, 1, 0.5 instead of
    // staying at 2.
    baseSpeed = owner->moveSpeed;
    animator = owner->animator;
    partAnimators = mr::New<AnimatorList>();
    mr::Array<mr::Ref<OndrelEngine::Component>> parts = owner->animatedParts;
    for (int32_t i = 0; parts && i < parts.get_Length(); ++i)
    {
        // A missing part (scene data with an empty slot) has no animator to flag.
        mr::Ref<OndrelEngine::Component> part = parts[i].Get();
        if (!IsLive(part))
            continue;
        mr::Ref<OndrelEngine::Animator> partAnimator = part->GetComponent<OndrelEngine::Animator>();
        if (IsLive(partAnimator))
            partAnimators->Add(partAnimator);
    }
    ready = true;
}

bool WalkerAnimator::IsIdleState(int32_t value)
{
    return Holds(idleStates, value);
}

bool WalkerAnimator::IsGroundKind(int32_t axisMode)
{
    return Holds(S().groundKinds, axisMode);
}

void WalkerAnimator::SetState(int32_t newState)
{
    // A repeated state neither resends the parameter nor starts another hold.
    if (newState == state || !ready)
        return;
    // The variations 8 to 10 count as idle, so the loop's own calls land in the second branch,
    // find the task running and leave it alone. A variation missing from idleStates would make the
    // loop stop itself.
    if (!IsIdleState(newState))
    {
        if (idleTask)
            idleTask->Stop();
    }
    else if (!TaskUtil::IsRunning(idleTask))
    {
        idleTask = mr::New<Task>(IdleRoutine(this), false, true);
    }
    const float hold = IsLive(walker) ? walker->transitionHold : 0.0f;
    if (newState == 5)
    {
        // The flag goes up before the task that clears it is created, so a zero hold still ends
        // with it cleared.
        holdEnd = true;
        Task::Create(mr::New<System::Action<>>(mr::Bind<&WalkerAnimator::ClearHoldEnd>(mr::Ref<WalkerAnimator>(this))), false, hold);
    }
    else if (newState == 6)
    {
        holdStart = true;
        Task::Create(mr::New<System::Action<>>(mr::Bind<&WalkerAnimator::ClearHoldStart>(mr::Ref<WalkerAnimator>(this))), false, hold);
    }
    // Recorded even if the animator has been destroyed since, so the repeat test keeps following
    // the requested state.
    state = newState;
    if (IsLive(animator))
        animator->SetInteger(S().stateParameter, newState);
}

void WalkerAnimator::ChooseMoveState(mr::Ref<ConnectablePiece> from, mr::Ref<ConnectablePiece> to)
{
    if (!IsLive(walker))
        return;
    const int32_t fromMode = AxisModeOf(from);
    const int32_t toMode = AxisModeOf(to);
    // Outlives the move: SetIdle reads it afterwards to choose between resting states 7 and 0.
    towardAxisOne = toMode == 1;
    const bool flag = Holds(S().flagKinds, toMode);
    for (int32_t i = 0; partAnimators && i < partAnimators->get_Count(); ++i)
        if (IsLive(partAnimators->get_Item(i)))
            partAnimators->get_Item(i)->SetBool(S().flagParameter, flag);
    // The factor applies once, even when both pieces have mode 1.
    const float speed = fromMode == 1 || toMode == 1 ? baseSpeed * walker->axisOneSpeedFactor : baseSpeed;
    walker->moveSpeed = speed;
    mr::Ref<AppFlowManager> manager = AppFlowManager::LockedSingletonInstance();
    const float walkSpeed = IsLive(manager) ? manager->walkAnimationSpeed : kDefaultWalkAnimationSpeed;
    // Playback follows the slide: the rate is 1 when speed equals walkSpeed. With speed 2 and the
    // default 4 the walk plays at half rate.
    if (IsLive(animator))
        animator->set_speed(speed / walkSpeed);
    SetState(StateFor(from, to, fromMode, toMode));
}

int32_t WalkerAnimator::StateFor(mr::Ref<ConnectablePiece> from, mr::Ref<ConnectablePiece> to, int32_t fromMode, int32_t toMode)
{
    // The order of the cases matters: a mode 2 target wins whatever the start piece is, even one
    // of mode 1.
    if (toMode == 2)
    {
        mr::Array<mr::Ref<ConnectionPoint>> links = IsLive(to) ? to->FindLinkPoints(from) : nullptr;
        if (!links)
            return 13;
        // Which side of the target's plane (through its position, across its axis) its link point is on.
        const OndrelEngine::Vector3 offset = ConnectionPoint::Position(links[0].Get()) - ConnectablePiece::PositionOf(to);
        // With axis (0, 1, 0) and the target at y = 3, a link at y = 3.5 gives 0.5 and state 13;
        // one at y = 2.5 gives -0.5 and state 12. A link exactly on the plane gives 12.
        return OndrelEngine::Vector3::Dot(offset, to->GetAxis()) > 0.0f ? 13 : 12;
    }
    // Just the sign is used below, and zero falls on the side of states 4 and 3.
    const float alignment = AppHelpers::GetAlignment(mr::Ref<mr::Object>(from), mr::Ref<mr::Object>(to));
    if (IsGroundKind(fromMode) && toMode == 1)
        return alignment <= 0.0f ? 4 : 5;
    if (fromMode == 1 && IsGroundKind(toMode))
        return alignment <= 0.0f ? 3 : 6;
    // What is left: mode 1 to mode 1 gives 2, and pairs such as 0 to 5 give 1.
    return towardAxisOne ? kMoveTowardAxisOne : kMove;
}

// The task is not stored, so this class cannot stop a reaction once it has begun.
void WalkerAnimator::PlayReaction(int32_t choice)
{
    (void)mr::New<Task>(ReactionRoutine(this, choice != 0 ? kReactionOther : kReactionZero), false, true);
}

mr::Enumerator WalkerAnimator::IdleRoutine(mr::Ref<WalkerAnimator> controller)
{
    // The loop has no exit of its own; it ends when SetState stops idleTask for a state that is
    // not idle.
    while (true)
    {
        controller->SetState(kIdle);
        // Read again on each round, so a changed idlePause counts from the next pause on.
        const FloatRange pause = IsLive(controller->walker) ? controller->walker->idlePause : FloatRange(2.0f, 4.0f);
        co_yield mr::New<OndrelEngine::WaitForSeconds>(OndrelEngine::Random::Range(pause.min, pause.max));
        // 5 - 2 = 3 variations, at indices 2 to 4. The upper bound of the draw below has to be
        // exclusive, since 2 + 3 would lie past the end.
        const int32_t count = controller->idleStates.get_Length() - kVariationSliceStart;
        int32_t variation = kIdle;
        if (count <= 0)
            OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"WalkerAnimator: no idle variation to choose from"_ms));
        else
            variation = controller->idleStates[kVariationSliceStart + OndrelEngine::Random::Range(0, count)];
        // The same variation may be drawn twice running: the kIdle at the top of each round lies
        // between, so the second one is not dropped as a repeat.
        controller->SetState(variation);
        co_yield ObjectUtil::WaitForAnimatorState(controller->animator, 0)->GetEnumerator();
    }
}

mr::Enumerator WalkerAnimator::ReactionRoutine(mr::Ref<WalkerAnimator> controller, int32_t reaction)
{
    // The reaction states and 17 are not idle states, so the idle loop stops here and stays
    // stopped until someone sends an idle state again.
    controller->SetState(reaction);
    co_yield ObjectUtil::WaitForAnimatorState(controller->animator, 0)->GetEnumerator();
    controller->SetState(kAfterReaction);
}
} // namespace Brelloq

// The access given here is separate from C++ access: ready and walker, for example, are public in
// the class but described as private.
MR_DESCRIBE(Brelloq::WalkerAnimator, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "WalkerAnimator");
    MR_FIELD(c, holdStart, mr::Public);
    MR_FIELD(c, holdEnd, mr::Public);
    MR_FIELD(c, ready, mr::Private);
    MR_FIELD(c, walker, mr::Private);
    MR_FIELD(c, animator, mr::Private);
    MR_FIELD(c, baseSpeed, mr::Private);
    MR_FIELD(c, towardAxisOne, mr::Private);
    MR_FIELD(c, partAnimators, mr::Private);
    MR_FIELD(c, state, mr::Private);
    MR_FIELD(c, idleTask, mr::Private);
    MR_FIELD(c, idleStates, mr::Private);
    MR_STATIC_FIELD(c, stateParameter, mr::Private);
    MR_STATIC_FIELD(c, flagParameter, mr::Private);
    MR_STATIC_FIELD(c, flagKinds, mr::Private);
    MR_STATIC_FIELD(c, groundKinds, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, SetState, mr::Public);
    MR_METHOD(c, SetIdle, mr::Public);
    MR_METHOD(c, ChooseMoveState, mr::Public);
    MR_METHOD(c, PlayReaction, mr::Public);
    MR_STATIC_METHOD(c, IsGroundKind, mr::Public);
    MR_METHOD(c, IsIdleState, mr::Public);
    MR_METHOD(c, ClearHoldStart, mr::Private);
    MR_METHOD(c, ClearHoldEnd, mr::Private);
}
