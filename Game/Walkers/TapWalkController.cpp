/*
 * Turns taps and direct requests into walks along connected pieces. OnTap limits the rate, picks
 * the pieces at the tapped point and hands them to WalkToAny, which also serves WalkToPiecesOf.
 * WalkToAny chooses the shortest path, stores it and starts WalkRoutine as a task that moves from
 * piece to piece. StopWalking and LeavePiece end that task; OnWalkTaskFinished tidies up after one
 * that was not stopped. WakeUp has to run first, since it makes the path finder and joins the tap
 * event.
 */
#include "Game/Walkers/TapWalkController.h"

#include "Game/App/AppFlowManager.h"
#include "Game/Input/TapEventSource.h"
#include "Game/Input/TargetMarker.h"
#include "Game/Tasks/TaskUtil.h"
#include "Game/Util/LiveObjects.h"
#include "Game/Walkers/WalkerAnimator.h"
#include "Game/World/LayerTable.h"
#include "Game/Picking/PointerSelection.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"
#include "Platform/ManagedRuntime/GcHeap.h"

namespace Brelloq
{
namespace
{
// The layer table entry whose layer blocks a tap walker's moves (the handles' layer).
constexpr int32_t kBlockingLayerEntry = 4;
} // namespace

void TapWalkController::ctor()
{
    // Both lists exist from the start because ClearSelection and GetPendingDestinations use them
    // without a null test.
    pickedPieces = mr::New<PieceList>();
    path = mr::New<PieceList>();
    pickInterval = 0.15f;
    Base::ctor();
}

void TapWalkController::WakeUp()
{
    mr::Ref<TapWalkController> self(this);
    pathFinder = mr::New<PiecePathFinder>(mr::New<LinkFilter>(mr::Bind<&WaypointWalker::CanUsePiece>(mr::Ref<WaypointWalker>(self))));
    // A table not filled yet gives layer -1, which stands for layer 31 in a mask.
    mr::Array<int32_t> entries = LayerTable::S().layerEntries;
    const int32_t layer = entries && entries.get_Length() > kBlockingLayerEntry ? entries[kBlockingLayerEntry] : -1;
    // The unsigned shift can reach bit 31 without signed overflow; layer 8 gives 1u << 8 = 256.
    blockingLayers = static_cast<int32_t>(1u << (static_cast<uint32_t>(layer) & 31u));
    // The tap source has to exist by now: one created later is not joined here.
    if (TapEventSource::SingletonExists())
        TapEventSource::LockedSingletonInstance()->add_Tapped(mr::New<TapEventSource::TapHandler>(mr::Bind<&TapWalkController::OnTap>(self)));
    Base::WakeUp();
}

void TapWalkController::OnTap(float x, float y)
{
    const float now = OndrelEngine::Time::get_time();
    // At an interval of 0.15 a tap 0.10 after the last accepted one is dropped and one 0.20 after
    // it passes. A dropped tap leaves lastPickTime alone, so steady fast tapping still gets
    // through now and then.
    if (pickInterval >= now - lastPickTime)
        return;
    lastPickTime = now;
    mr::Ref<AppFlowManager> manager = AppFlowManager::LockedSingletonInstance();
    mr::Ref<PointerSelection> linker = IsLive(manager) ? manager->proximityLinker : nullptr;
    lastHits = linker ? linker->Pick(mr::New<PieceTest>(mr::Bind<&TapWalkController::AcceptsPiece>(mr::Ref<TapWalkController>(this))), x, y)
                      : mr::New<PieceList>();
    WalkToAny(lastHits);
    // The marker goes to the first hit that is a piece (a null entry would mark nothing).
    for (int32_t i = 0; lastHits && i < lastHits->get_Count(); ++i)
    {
        mr::Ref<ConnectablePiece> hit = lastHits->get_Item(i);
        if (IsLive(hit))
        {
            if (TargetMarker::SingletonExists())
                TargetMarker::LockedSingletonInstance()->Mark(hit);
            break;
        }
    }
}

void TapWalkController::WalkToPiecesOf(mr::Ref<OndrelEngine::Component> object, mr::Ref<mr::Object> argument)
{
    WalkToAny(ConnectablePiece::FindPiecesFromObject(object));
}

void TapWalkController::WalkToAny(mr::Ref<PieceList> hits)
{
    // 1.-2.
    if (!hits || hits->get_Count() == 0)
        return;
    mr::Ref<ConnectablePiece> standing = GetStandingPiece();
    // A path needs a starting piece: the one being walked to or the one stood on.
    if (!destination && !standing)
        return;
    // 3.
    mr::Ref<PieceList> best;
    int32_t bestLength = INT32_MAX;
    bool sameTarget = false;
    const bool moving = IsMoving();
    for (int32_t i = 0; i < hits->get_Count(); ++i)
    {
        mr::Ref<ConnectablePiece> hit = hits->get_Item(i);
        if (!hit)
        {
            OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"TapWalkController: the pick holds no piece"_ms), OndrelEngine::LogContextRef(this));
            continue;
        }
        if (moving)
        {
            // A hit on the goal of the present walk ends the search. Unless an earlier hit already
            // gave a path, the running walk simply goes on.
            const bool lastOfPath = path && path->get_Count() > 0 && path->get_Item(path->get_Count() - 1) == hit;
            if (lastOfPath || hit == destination)
            {
                sameTarget = true;
                break;
            }
        }
        // A walker on its way to another piece plans from that piece, because WalkRoutine lets the
        // current move finish before it starts the new path.
        mr::Ref<ConnectablePiece> start = IsMovingToOtherPiece() ? destination : standing;
        mr::Ref<PieceList> found;
        if (!pathFinder || !pathFinder->FindPath(start, hit, found) || !found)
            continue;
        const int32_t length = found->get_Count();
        // The comparison is strict, so the first of equally short paths wins: lengths 5, 3, 3
        // choose the second.
        if (length <= 0 || length >= bestLength)
            continue;
        mr::Ref<ConnectablePiece> last = found->get_Item(length - 1);
        // Tested last, so UpdateSight runs only for a path that would otherwise win; a true result
        // rejects that path.
        if (IsLive(last) && last->disablePointsInSight && last->UpdateSight())
            continue;
        best = found;
        bestLength = length;
    }
    // 4.-5.
    bool pathFound = false;
    if (best && best->get_Count() > 0)
    {
        // The path is set before the task is made, since WalkRoutine takes it from its owner. The
        // old task is stopped so that two routines do not steer the walker at once.
        path = best;
        TaskUtil::StopIfRunning(walkTask);
        walkTask = mr::New<Task>(WalkRoutine(mr::Ref<TapWalkController>(this)), false, true);
        walkTask->add_Finished(mr::New<Task::FinishedHandler>(mr::Bind<&TapWalkController::OnWalkTaskFinished>(mr::Ref<TapWalkController>(this))));
        pathFound = true;
    }
    else
    {
        // Without a new path the tap still counts as answered when it hit the present goal or the
        // piece stood on.
        pathFound = sameTarget || (standing && hits->Contains(standing));
    }
    if (pathFound)
    {
        pickedPieces = hits;
        RaiseSelectionChanged();
    }
    // 6.
    if (!AppFlowManager::IsInteractionEnabled() || HasZones())
        return;
    if (TargetMarker::SingletonExists())
        TargetMarker::LockedSingletonInstance()->Show(hits->get_Item(0), pathFound);
}

// The owner is a by-value parameter, so the coroutine's frame keeps its own handle to it across
// the yields.
mr::Enumerator TapWalkController::WalkRoutine(mr::Ref<TapWalkController> owner)
{
    while (owner->IsMoving())
        co_yield nullptr;
    // Taken once, after the wait. WalkToAny replaces path with another list, so this walk keeps
    // the one it began with.
    mr::Ref<PieceList> walked = owner->path;
    for (int32_t index = 0; walked && index < walked->get_Count(); ++index)
    {
        mr::Ref<ConnectablePiece> current = walked->get_Item(index);
        if (!owner->MoveTo(current, false, nullptr))
        {
            if (owner->animationState)
                owner->animationState->SetIdle();
            owner->ClearSelection();
            co_return;
        }
        while (owner->IsMoving())
            co_yield nullptr;
    }
}

void TapWalkController::ClearSelection()
{
    // Emptied in place, not replaced: whoever shares the list, such as lastHits after a successful
    // tap, sees it empty too.
    pickedPieces->Clear();
    RaiseSelectionChanged();
}

void TapWalkController::NotifyCurrentPiece()
{
    Base::NotifyCurrentPiece();
    mr::Ref<ConnectablePiece> standing = GetStandingPiece();
    if (standing)
        NotifyPiece(standing, 3, nullptr);
}

void TapWalkController::StopWalking()
{
    // A task left running would find the walker at rest and start the move to the next piece.
    TaskUtil::StopIfRunning(walkTask);
    Base::StopWalking();
    ClearSelection();
}

void TapWalkController::LeavePiece(int32_t setIdle)
{
    Base::LeavePiece(setIdle);
    TaskUtil::StopIfRunning(walkTask);
}

mr::Ref<TapWalkController::PieceList> TapWalkController::GetPendingDestinations()
{
    // Between two moves IsMoving can be false while the task still has pieces to go, so both are
    // asked.
    if (!IsMoving() && !TaskUtil::IsRunning(walkTask))
        return mr::New<PieceList>();
    // For a path A, B, C, D a walker on B gets C, D and one on D gets an empty list. Off the path
    // the result is the path list itself, not a copy, so a caller must not change it.
    const int32_t at = path->IndexOf(GetStandingPiece());
    if (at < 0)
        return path;
    mr::Ref<PieceList> pending = mr::New<PieceList>();
    for (int32_t i = at + 1; i < path->get_Count(); ++i)
        pending->Add(path->get_Item(i));
    return pending;
}

void TapWalkController::PlayReaction(int32_t kind)
{
    if (animationState)
        animationState->PlayReaction(kind);
}

bool TapWalkController::AcceptsPiece(mr::Ref<ConnectablePiece> piece)
{
    // The live test comes first because axisMode is read from the piece.
    return IsLive(piece) && AcceptsAxisMode(piece->axisMode);
}

void TapWalkController::OnWalkTaskFinished(bool stopped)
{
    // A stopped walk may be giving way to a new one, as in WalkToAny, so the idle state and the
    // collection are skipped.
    if (stopped)
        return;
    if (animationState)
        animationState->SetIdle();
    // A walk leaves many short-lived objects behind; the pause of a collection goes unseen here.
    mr::GcHeap::Collect();
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::TapWalkController, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "TapWalkController");
    MR_FIELD(c, selectionChanged, mr::Private);
    MR_FIELD(c, pickedPieces, mr::Public).NonSerialized();
    MR_FIELD(c, pathFinder, mr::Private).NonSerialized();
    MR_FIELD(c, path, mr::Private).NonSerialized();
    MR_FIELD(c, walkTask, mr::Private).NonSerialized();
    MR_FIELD(c, lastHits, mr::Private).NonSerialized();
    // Not marked NonSerialized, unlike the run-time state around it, so stored data can replace
    // the constructor's 0.15.
    MR_FIELD(c, pickInterval, mr::Public);
    MR_FIELD(c, lastPickTime, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, add_SelectionChanged, mr::Public);
    MR_METHOD(c, remove_SelectionChanged, mr::Public);
    MR_METHOD(c, WakeUp, mr::Public).Virtual();
    MR_METHOD(c, GetTurnRange, mr::Public).Virtual();
    MR_METHOD(c, GetMode, mr::Public).Virtual();
    MR_METHOD(c, AcceptsAxisMode, mr::Public).Virtual();
    MR_METHOD(c, NotifyCurrentPiece, mr::Public).Virtual();
    MR_METHOD(c, StopWalking, mr::Public).Virtual();
    MR_METHOD(c, LeavePiece, mr::Public).Virtual();
    MR_METHOD(c, GetPendingDestinations, mr::Public).Virtual();
    MR_METHOD(c, OnTap, mr::Public);
    MR_METHOD(c, WalkToPiecesOf, mr::Public);
    MR_METHOD(c, WalkToAny, mr::Public).Virtual();
    MR_METHOD(c, RaiseSelectionChanged, mr::Public);
    MR_METHOD(c, ClearSelection, mr::Public);
    MR_METHOD(c, PlayReaction, mr::Public);
    MR_METHOD(c, AcceptsPiece, mr::Public);
    MR_METHOD(c, OnWalkTaskFinished, mr::Private);
}
