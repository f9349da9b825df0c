#include "Game/World/PointerSelection.h"

#include "Game/Util/CallRecord.h"

namespace Brelloq
{
void PointerSelection::SetGroups(mr::Array<mr::Ref<ConnectablePiece>> scenePieces)
{
    pieces = scenePieces ? scenePieces : mr::Array<mr::Ref<ConnectablePiece>>::New(0);
    CallRecord::Add(mr::String::Format(u"PointerSelection.SetGroups {0}"_ms, pieces.get_Length()));
    // Registering gives every point its piece (and so its permanent link).
    hiddenPieces->Clear();
    for (int32_t i = 0; i < pieces.get_Length(); ++i)
    {
        mr::Ref<ConnectablePiece> piece = pieces[i].Get();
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
}
