// PointerSelection: the proximity linker that makes the transient links between the connection
// points of the scene's pieces, and picks pieces under the pointer. Here the least the application
// flow needs: the registered pieces, the link requests as records until the piece graph exists, the
// class-wide placement tolerance (a squared distance), and the least pick the tap walker needs: the
// pieces of the nearest pickable collider under a screen point. Main thread.
#pragma once

#include "Game/Pieces/ConnectablePiece.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"

namespace Brelloq
{
class PointerSelection : public mr::Object
{
    MR_CLASS(PointerSelection, mr::Object)
public:
    using PieceList = System::Collections::Generic::List<mr::Ref<ConnectablePiece>>;
    using PieceFilter = System::Func<mr::Ref<ConnectablePiece>, bool>;

    mr::Array<mr::Ref<ConnectablePiece>> pieces;
    mr::Ref<PieceList> hiddenPieces;

    struct Statics
    {
        // Squared distance within which a placeable lies on a plane or a line (0.2 x 0.2).
        float linkProximityLimit;
    };
    MR_STATICS(Statics)
public:
    static void cctor() { StaticsStorage().linkProximityLimit = 0.2f * 0.2f; }
    void ctor()
    {
        Base::ctor();
        pieces = mr::Array<mr::Ref<ConnectablePiece>>::New(0);
        hiddenPieces = mr::New<PieceList>();
    }
    static float get_LinkProximityLimit() { return S().linkProximityLimit; }

    // Keeps the pieces (the scene set-up's registration), gives their points their piece, and
    // keeps those that disable their points in sight in hiddenPieces.
    void SetGroups(mr::Array<mr::Ref<ConnectablePiece>> scenePieces);
    // Links the registered pieces among themselves.
    void LinkAll();
    // Links every point of the listed pieces with the nearby points among them.
    void LinkGroups(mr::Ref<PieceList> group);
    // Transient links from the point to nearby points of other pieces (only of the listed pieces
    // when a list is given); recorded until the linker's proximity search lands.
    virtual void LinkNear(mr::Ref<ConnectionPoint> point, mr::Ref<PieceList> pieceFilter, bool permanent);
    // Transient links marked coincident from the point to points that meet it on screen; recorded
    // likewise.
    virtual void LinkOnScreen(mr::Ref<ConnectionPoint> point);
    // The pieces under the nearest collider on the pick layers that the main camera's ray through
    // the screen point (pixels) hits, those the filter refuses left out (none without a filter);
    // an empty list without a main camera, for a point that is not finite, or on a miss.
    virtual mr::Ref<PieceList> Pick(mr::Ref<PieceFilter> filter, float x, float y);
};
} // namespace Brelloq
