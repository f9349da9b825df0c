/*
 * Keeps the scene's registered pieces and answers which of them lie under a screen point.
 * SetGroups fills both piece lists, the link methods only write a call record, and Pick casts a
 * ray from the main camera without reading the registered lists.
 */
#include "Game/World/PointerSelection.h"

#include <cmath>
#include <limits>

#include "Game/Pieces/ConnectionPoint.h"
#include "Game/Util/CallRecord.h"
#include "Game/Util/GameUtil.h"
#include "Game/Util/LiveObjects.h"
#include "Game/World/LayerTable.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"

namespace Brelloq
{
void PointerSelection::SetGroups(mr::Array<mr::Ref<ConnectablePiece>> scenePieces)
{
    // A null array is replaced by an empty one, as in the constructor, so the loop and later
    // readers need no null test.
    pieces = scenePieces ? scenePieces : mr::Array<mr::Ref<ConnectablePiece>>::New(0);
    CallRecord::Add(mr::String::Format(u"PointerSelection.SetGroups {0}"_ms, pieces.get_Length()));
    // Registering gives every point its piece (and so its permanent link).
    hiddenPieces->Clear();
    for (int32_t i = 0; i < pieces.get_Length(); ++i)
    {
        mr::Ref<ConnectablePiece> piece = pieces[i].Get();
        // Null entries stay in the array, so its indexes still match the caller's; they are only
        // skipped here.
        if (!piece)
            continue;
        piece->InitializePoints();
        if (piece->disablePointsInSight)
            hiddenPieces->Add(piece);
    }
}

void PointerSelection::LinkAll()
{
    CallRecord::Add(u"PointerSelection.LinkAll");
}

void PointerSelection::LinkGroups(mr::Ref<PieceList> group)
{
    // A null group is recorded as 0 pieces.
    CallRecord::Add(mr::String::Format(u"PointerSelection.LinkGroups {0}"_ms, group ? group->get_Count() : 0));
}

void PointerSelection::LinkNear(mr::Ref<ConnectionPoint> point, mr::Ref<PieceList> pieceFilter, bool permanent)
{
    CallRecord::Add(u"PointerSelection.LinkNear");
}

void PointerSelection::LinkOnScreen(mr::Ref<ConnectionPoint> point)
{
    CallRecord::Add(u"PointerSelection.LinkOnScreen");
}

mr::Ref<PointerSelection::PieceList> PointerSelection::Pick(mr::Ref<PieceFilter> filter, float x, float y)
{
    // Each way out returns this new list, so the caller gets an empty list and not null.
    mr::Ref<PieceList> picked = mr::New<PieceList>();
    if (!std::isfinite(x) || !std::isfinite(y))
        return picked;
    mr::Ref<OndrelEngine::Camera> camera = OndrelEngine::Camera::get_main();
    if (!IsLive(camera))
        return picked;
    OndrelEngine::RaycastHit hit{};
    const OndrelEngine::Ray ray = camera->ScreenPointToRay(OndrelEngine::Vector3(x, y, 0.0f));
    // A hit that carries no collider counts as a miss.
    if (!GameUtil::RaycastFirst(nullptr, ray, hit, LayerTable::get_pickMask(), std::numeric_limits<float>::infinity()) || !hit.get_collider())
        return picked;
    mr::Ref<PieceList> under = ConnectionPoint::FindPiecesUnder(mr::Ref<OndrelEngine::Component>(hit.get_collider()));
    for (int32_t i = 0; under && i < under->get_Count(); ++i)
    {
        mr::Ref<ConnectablePiece> piece = under->get_Item(i);
        // Liveness is tested first, so the filter is not called with a dead piece.
        if (IsLive(piece) && (!filter || filter->Invoke(piece)))
            picked->Add(piece);
    }
    return picked;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::PointerSelection, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "PointerSelection");
    MR_FIELD(c, pieces, mr::Private);
    MR_FIELD(c, hiddenPieces, mr::Private);
    MR_STATIC_FIELD(c, linkProximityLimit, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, LinkProximityLimit);
    MR_METHOD(c, SetGroups, mr::Public);
    MR_METHOD(c, LinkAll, mr::Public);
    MR_METHOD(c, LinkGroups, mr::Public);
    MR_METHOD(c, LinkNear, mr::Public).Virtual();
    MR_METHOD(c, LinkOnScreen, mr::Public).Virtual();
    MR_METHOD(c, Pick, mr::Public).Virtual();
}
