/*
 * Leads a walker out of a zone over one exit point, in a coroutine that polls between yields.
 * ExitRoutine finds the walker, can wait until it reaches the piece holding the exit point,
 * registers the zone and then requests moves to linked pieces until the standing piece changes.
 * OnExitPiece supplies lastPiece, the piece that change is measured against. A refused move, or
 * one that ends on the same piece, leads to a new request.
 */
#include "Game/Walkers/WalkerZoneExit.h"

#include "Game/App/AppFlowManager.h"
#include "Game/Pieces/ConnectionPoint.h"
#include "Game/Util/LiveObjects.h"
#include "Game/Util/ObjectUtil.h"
#include "Game/Walkers/TapWalkController.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/SceneManagement/Scene.h"

namespace Brelloq
{
namespace
{
// Whether the walker stands on a piece whose points hold the exit point; the piece is remembered.
bool OnExitPiece(mr::Ref<WalkerZoneExit> zone, mr::Ref<WaypointWalker> walker, mr::Ref<ConnectablePiece>& lastPiece)
{
    // Written even when the answer is false. It follows the walker during the wait and holds the
    // exit piece once the answer is true.
    lastPiece = walker->GetStandingPiece();
    if (!IsLive(lastPiece) || !lastPiece->points || !zone->exitPoint)
        return false;
    for (int32_t i = 0; i < lastPiece->points.get_Length(); ++i)
        if (lastPiece->points[i].Get() == zone->exitPoint)
            return true;
    return false;
}

// The filter the walker's path search uses: its own for a tap walker, else its piece test.
mr::Ref<LinkFilter> FilterOf(mr::Ref<WaypointWalker> walker)
{
    mr::Ref<TapWalkController> controller = mr::As<TapWalkController>(mr::Ref<mr::Object>(walker));
    // A tap walker without a path finder falls through to the piece test as well.
    if (controller && controller->pathFinder)
        return controller->pathFinder->linkFilter;
    return mr::New<LinkFilter>(mr::Bind<&WaypointWalker::CanUsePiece>(walker));
}
} // namespace

GameBehaviourBase::StepSequence WalkerZoneExit::StepBody(mr::Ref<mr::Object> argument)
{
    return ExitRoutine(this, argument);
}

void WalkerZoneExit::LogWalkerError(mr::Ref<WalkerZoneExit> zone, mr::String message, mr::Ref<mr::Object> hint)
{
    mr::Ref<WaypointWalker> hinted = mr::As<WaypointWalker>(hint);
    // This prints the hint, not the walker in use: a walker found in another way is still reported
    // as having no hint.
    mr::String hintPath = IsLive(hinted) ? ObjectUtil::GetHierarchyPath(hinted->get_transform()) : mr::String(u"(no walker hint)"_ms);
    mr::String sceneName = OndrelEngine::SceneManagement::SceneManager::GetActiveScene().get_name();
    mr::String text = mr::String::Concat(mr::String::Concat(u"WalkerZoneExit: "_ms, message, u" | "_ms, sceneName),
        mr::String::Concat(u" | "_ms, ObjectUtil::GetHierarchyPath(zone->get_transform()), u" for walker "_ms, hintPath));
    OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(text), OndrelEngine::LogContextRef(zone.get()));
}

mr::Enumerator WalkerZoneExit::ExitRoutine(mr::Ref<WalkerZoneExit> zone, mr::Ref<mr::Object> hint)
{
    // 1.
    zone->LogDebug(mr::Ref<mr::Object>(u"WalkerZoneExit: the exit step starts"_ms));
    mr::Ref<WaypointWalker> walker = zone->FindWalker(hint);
    if (!walker)
    {
        // No walker ends the step, whereas a walker on no piece is only logged below, since the
        // wait that follows may still see it reach the exit piece.
        LogWalkerError(zone, u"no walker to lead out of the zone"_ms, hint);
        co_return;
    }
    // 2.
    if (!IsLive(walker->GetStandingPiece()))
        LogWalkerError(zone, u"the walker stands on no piece"_ms, hint);
    // 3.-4.
    mr::Ref<ConnectablePiece> lastPiece;
    // With the setting off, the walker has to stand on the exit piece already.
    if (zone->waitForExitPiece)
        while (!OnExitPiece(zone, walker, lastPiece))
            co_yield nullptr;
    // After the wait this merely confirms the result; without the wait it is the only test.
    // Leaving here needs no cleanup because the zone is not registered yet.
    if (!OnExitPiece(zone, walker, lastPiece))
        co_return;
    // 5.
    walker->RegisterZone(mr::Ref<WalkerZone>(zone));
    // Each pass makes one request and watches it. Control comes back here when the walker has
    // stopped without leaving lastPiece.
    while (true)
    {
        // 6.
        if (zone->waitForInteraction)
            while (!AppFlowManager::IsInteractionEnabled())
                co_yield nullptr;
        bool accepted = false;
        if (IsLive(zone->exitPoint))
        {
            // Collected again for each request, so links that have changed since the last attempt
            // are taken into account.
            mr::Ref<ConnectionPoint::PieceList> candidates = zone->exitPoint->GetLinkedPieces(FilterOf(walker), true);
            // The first accepted candidate ends the loop, so no later MoveTo follows it in the
            // same pass.
            for (int32_t i = 0; candidates && i < candidates->get_Count() && !accepted; ++i)
                accepted = walker->MoveTo(candidates->get_Item(i), true, mr::Ref<WalkerZone>(zone));
        }
        // 7.
        if (!accepted)
        {
            // Without this yield a refused request would repeat at once, and the loop would never
            // hand control back.
            co_yield nullptr;
            continue;
        }
        // 8.
        while (true)
        {
            // Yields before looking, so that the walker has had a chance to act on the accepted
            // move.
            co_yield nullptr;
            // Anything other than lastPiece counts as having left, including no piece at all. The
            // zone is unregistered here, before the step ends.
            if (walker->GetStandingPiece() != lastPiece)
            {
                walker->UnregisterZone(mr::Ref<WalkerZone>(zone));
                zone->LogDebug(mr::Ref<mr::Object>(u"WalkerZoneExit: the walker has left the zone"_ms));
                co_return;
            }
            zone->walkerMoving = walker->IsMoving();
            // Still on the exit piece but at rest: the move did not carry it over, so the outer
            // loop asks again.
            if (!zone->walkerMoving)
                break;
        }
    }
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::WalkerZoneExit, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "WalkerZoneExit");
    MR_FIELD(c, exitPoint, mr::Public);
    MR_FIELD(c, waitForExitPiece, mr::Public);
    // Run-time state refreshed while a move is watched, so it is not stored with the scene.
    MR_FIELD(c, walkerMoving, mr::Private).NonSerialized();
    MR_FIELD(c, waitForInteraction, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, StepBody, mr::Protected).Virtual();
    MR_STATIC_METHOD(c, LogWalkerError, mr::Public);
}
