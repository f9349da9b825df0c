// WalkerAnimator: the animation-state controller every waypoint walker makes at wake-up. It turns
// the walker's moves into one integer state of the walker's animator, sets the axis-one flag on the
// animators of the walker's animated parts, scales the slide speed and the playback speed for moves
// that touch pieces of axis mode 1, holds the start or the end of a move for a moment after a
// transition state, plays random idle variations while the walker rests, and plays a short
// reaction on request. A walker without an animator gets a controller that never sends anything.
// Main thread; its timing runs as tasks.
#pragma once

#include "Game/Pieces/ConnectablePiece.h"
#include "Game/Tasks/Task.h"
#include "Managed/OndrelEngine/AnimationModule/Animator.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"
#include "Platform/ManagedRuntime/Enumerator.h"

namespace Brelloq
{
class WaypointWalker;

class WalkerAnimator : public mr::Object
{
    MR_CLASS(WalkerAnimator, mr::Object)
public:
    using AnimatorList = System::Collections::Generic::List<mr::Ref<OndrelEngine::Animator>>;

    // The states this controller sends.
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kMove = 1;
    static constexpr int32_t kMoveTowardAxisOne = 2;
    static constexpr int32_t kIdleTowardAxisOne = 7;
    static constexpr int32_t kInitial = 14;
    static constexpr int32_t kReactionOther = 15;
    static constexpr int32_t kReactionZero = 16;
    static constexpr int32_t kAfterReaction = 17;
    // The idle variations: the idle states after the first two.
    static constexpr int32_t kIdleVariations[] = {8, 9, 10};
    static constexpr int32_t kVariationSliceStart = 2;
    // The playback rate of the walk when the flow manager gives none.
    static constexpr float kDefaultWalkAnimationSpeed = 4.0f;

    // While set the walker's slide waits before its first entry, and before its last callback.
    bool holdStart;
    bool holdEnd;
    bool ready;
    mr::Ref<WaypointWalker> walker;
    mr::Ref<OndrelEngine::Animator> animator;
    float baseSpeed;
    bool towardAxisOne;
    mr::Ref<AnimatorList> partAnimators;
    int32_t state;
    mr::Ref<Task> idleTask;
    // The states in which the idle-variation loop runs: idle, idle toward axis one, the variations.
    mr::Array<int32_t> idleStates;

    struct Statics
    {
        int32_t stateParameter;
        int32_t flagParameter;
        mr::Array<int32_t> flagKinds;
        mr::Array<int32_t> groundKinds;
    };
    MR_STATICS(Statics)
public:
    static void cctor();
    void ctor(mr::Ref<WaypointWalker> owner);

    // Sends the state unless it is the current one (or the controller is not ready); starts or
    // stops the idle loop; states 5 and 6 hold the end or the start of the move for a moment.
    void SetState(int32_t newState);
    void SetIdle() { SetState(towardAxisOne ? kIdleTowardAxisOne : kIdle); }
    // The flag, the speeds and the state of a move between the two pieces.
    void ChooseMoveState(mr::Ref<ConnectablePiece> from, mr::Ref<ConnectablePiece> to);
    // 16 for choice 0, else 15; then, once the animator has played it, 17.
    void PlayReaction(int32_t choice);
    static bool IsGroundKind(int32_t axisMode);
    bool IsIdleState(int32_t value);
    void ClearHoldStart() { holdStart = false; }
    void ClearHoldEnd() { holdEnd = false; }

    static mr::Enumerator IdleRoutine(mr::Ref<WalkerAnimator> controller);
    static mr::Enumerator ReactionRoutine(mr::Ref<WalkerAnimator> controller, int32_t reaction);

private:
    // The move's state number from the two axis modes and the link between the pieces.
    int32_t StateFor(mr::Ref<ConnectablePiece> from, mr::Ref<ConnectablePiece> to, int32_t fromMode, int32_t toMode);
};
} // namespace Brelloq
