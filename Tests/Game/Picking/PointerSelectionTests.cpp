// Pointer picking and point linking over the query seam: the queries as picking uses them, the
// direct hit and the sweep fallback ordered by screen distance (stable), the first piece's sight,
// the caller's predicate, bad positions and a missing camera; near links at the proximity limit,
// the one coincident screen link that skips the probe, the probe's link behind, the camera of
// size 0, and the scene registration with its unattached linking.
#include <cstring>
#include <limits>

#include "Platform/ManagedRuntime/ManagedException.h"
#include "Tests/Game/Picking/PickTestSupport.h"

namespace
{
using namespace PickTestSupport;
using Brelloq::ConnectionLink;
using OndrelEngine::Physics;
using OndrelEngine::RaycastHit;
using OndrelEngine::Ray;
// NaN is used both as a ray or sphere origin and as a pointer coordinate. Since it compares false
// with everything, a plain range test written the wrong way round would let it through.
constexpr float kPickNaN = std::numeric_limits<float>::quiet_NaN();
// Serves two roles: the unlimited length of rays and sweeps, and, in the table of bad positions, a
// coordinate that must be refused.
constexpr float kPickInf = std::numeric_limits<float>::infinity();

class PointerSelectionTest : public PickTest
{
protected:
    static int32_t PickMask() { return Brelloq::LayerTable::get_pickMask(); }
    int Links(PointRef point) { return point->links->get_Count(); }
};

// Pins the three physics queries on their own, so that a failure in the picking tests below can be
// told apart from a failure of the queries. The boards sit at heights 0, 3 and 10 to keep each ray
// clear of the other groups.
TEST_F(PointerSelectionTest, QueriesAsPickingUsesThem)
{
    Board box = MakeBoard("Box", Vector3(0, 0, 5), Vector3(1, 1, 1), {});
    Board hidden = MakeBoard("Hidden", Vector3(0, 3, 5), Vector3(1, 1, 1), {}, 31);
    // The boards have edges of 1, so their sides lie 0.5 from the centre. This one starts at 0.75
    // - 0.5 = 0.25 from the ray at x = 0, inside the sweep radius of 0.3; the other ends at -0.85
    // + 0.5 = -0.35, outside it.
    Board nearSide = MakeBoard("NearSide", Vector3(0.75f, 10, 5), Vector3(1, 1, 1), {});
    Board farSide = MakeBoard("FarSide", Vector3(-0.85f, 10, 8), Vector3(1, 1, 1), {});
    // Asserted rather than expected, because the miss on the hidden board below proves nothing if
    // the mask happens to contain its layer.
    ASSERT_EQ(PickMask() & (1 << 31), 0) << "the layer table leaves layer 31 (no such layer names here) out";

    RaycastHit hit{};
    ASSERT_TRUE(Physics::Raycast(Ray(Vector3(0, 0, 0), Vector3(0, 0, 1)), hit, kPickInf, PickMask()));
    // The distance runs to the front face and not to the centre: 5 - 0.5 = 4.5.
    EXPECT_FLOAT_EQ(hit.get_distance(), 4.5f);
    EXPECT_EQ(hit.get_transform(), box.collider);
    EXPECT_FALSE(Physics::Raycast(Ray(Vector3(0, 3, 0), Vector3(0, 0, 1)), hit, kPickInf, PickMask())) << "a layer outside the pick mask";
    // The same ray with a mask of layer 31 alone does hit, so the miss before it came from the
    // mask and not from a misplaced board.
    EXPECT_TRUE(Physics::Raycast(Ray(Vector3(0, 3, 0), Vector3(0, 0, 1)), hit, kPickInf, 1 << 31));

    mr::Array<RaycastHit> swept = Physics::SphereSweepAll(Ray(Vector3(0, 10, 0), Vector3(0, 0, 1)), 0.3f, kPickInf, PickMask());
    ASSERT_EQ(swept.get_Length(), 1) << "0.25 off the ray is swept, 0.35 off is not";
    EXPECT_EQ(swept[0].get_transform(), nearSide.collider);

    // A NaN origin has to end as a plain miss or an empty array, without an exception or a chance
    // hit.
    EXPECT_FALSE(Physics::Raycast(Ray(Vector3(kPickNaN, 0, 0), Vector3(0, 0, 1)), hit, kPickInf, PickMask()));
    EXPECT_EQ(Physics::SphereSweepAll(Ray(Vector3(0, kPickNaN, 0), Vector3(0, 0, 1)), 0.3f, kPickInf, PickMask()).get_Length(), 0);
    EXPECT_EQ(Physics::OverlapSphere(Vector3(kPickNaN, 0, 5), 1.0f, PickMask()).get_Length(), 0);
    // The sphere of radius 0.2 lies wholly inside the box, whose faces are 0.5 away, so being
    // contained counts as an overlap even though no surface is crossed.
    EXPECT_EQ(Physics::OverlapSphere(Vector3(0, 0, 5), 0.2f, PickMask()).get_Length(), 1);
    (void)hidden;
    (void)farSide;
}

// The predicate decides whether a collider qualifies and does not filter its list: one accepted
// piece brings back all the pieces, and no accepted piece gives a null list.
TEST_F(PointerSelectionTest, ADirectHitReturnsTheWholePieceListOfTheCollider)
{
    MakeBoard("Crate", Vector3(0, 0, 0), Vector3(1, 1, 1), {{Vector3(0, 0.5f, 0)}, {Vector3(0.5f, 0, 0)}});
    // Pick takes screen coordinates, so each test turns the world position it wants to tap into a
    // screen position first.
    const Vector3 tap = Screen(Vector3(0, 0, 0));
    EXPECT_EQ(Names(selection->Pick(AcceptAll(), tap.x, tap.y)), "Crate.0 Crate.1");
    // The predicate needs to accept only one of them.
    mr::Ref<Brelloq::PieceTest> second = mr::New<Brelloq::PieceTest>(mr::FromLambda([](PieceRef piece) { return piece->get_gameObject()->get_name().ToUtf8() == "Crate.1"; }));
    EXPECT_EQ(Names(selection->Pick(second, tap.x, tap.y)), "Crate.0 Crate.1");
    mr::Ref<Brelloq::PieceTest> none = mr::New<Brelloq::PieceTest>(mr::FromLambda([](PieceRef) { return false; }));
    // A null list means that nothing was picked. Positions that are refused outright give an empty
    // list instead, so callers see two different results.
    EXPECT_EQ(Names(selection->Pick(none, tap.x, tap.y)), "(null)");
}

// The tap at x = 0 hits neither board directly: at 1.2 the nearer side is still 0.7 away, and at
// 1.0 it is 0.5 away. Both are within the sweep radius of 1.5, so the choice is left to the screen
// distance.
TEST_F(PointerSelectionTest, AMissFallsBackToTheSweepAndTakesTheHitNearestOnScreenKeepingQueryOrderOnTies)
{
    struct Row
    {
        const char* what;
        Vector3 first, second; // the first lies nearer the camera, so the sweep lists it first
        const char* picked;
    };
    // In the first row B is 1.0 from the tap and A is 1.2, so B wins although it lies 5 deeper. In
    // the other rows both are 1.2 away and A stays first; the mirrored row rules out a preference
    // for one side.
    const Row rows[] = {
        {"the later query hit is nearer on screen", Vector3(1.2f, 0, 0), Vector3(-1.0f, 0, 5), "B.0"},
        {"equal screen distances keep query order", Vector3(1.2f, 0, 0), Vector3(-1.2f, 0, 5), "A.0"},
        {"equal screen distances keep query order (mirrored)", Vector3(-1.2f, 0, 0), Vector3(1.2f, 0, 5), "A.0"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // The shapes are static and outlive a row, so without this the boards of the previous row
        // would take part in the next sweep.
        SceneQuerySeam::Seam::shapes.clear();
        MakeBoard("A", row.first, Vector3(1, 1, 1), {{Vector3(0, 0.5f, 0)}});
        MakeBoard("B", row.second, Vector3(1, 1, 1), {{Vector3(0, 0.5f, 0)}});
        const Vector3 tap = Screen(Vector3(0, 0, 0));
        EXPECT_EQ(Names(selection->Pick(AcceptAll(), tap.x, tap.y)), row.picked);
        // The radius follows the camera, here 0.3 x 5 = 1.5, so the reach of the fallback scales
        // with the zoom.
        EXPECT_FLOAT_EQ(SceneQuerySeam::Seam::lastSweepRadius, 1.5f) << "0.3 x the orthographic size";
    }
}

// Sight is asked of the first piece alone, so a collider whose first piece has no point is refused
// on the direct ray and again in the sweep, whatever its later pieces could show.
TEST_F(PointerSelectionTest, OnlyTheFirstPieceOfAColliderDecidesWhetherItIsInSight)
{
    // The first piece has no point, so it is never in sight; the second one is.
    MakeBoard("Blind", Vector3(0, 0, 0), Vector3(1, 1, 1), {{}, {Vector3(0, 0.5f, 0)}});
    const Vector3 tap = Screen(Vector3(0, 0, 0));
    EXPECT_EQ(Names(selection->Pick(AcceptAll(), tap.x, tap.y)), "(null)");
    // A hit rejected on the direct ray leaves the sweep to find another collider.
    MakeBoard("Side", Vector3(1.4f, 0, 0), Vector3(1, 1, 1), {{Vector3(0, 0.5f, 0)}});
    EXPECT_EQ(Names(selection->Pick(AcceptAll(), tap.x, tap.y)), "Side.0");
}

TEST_F(PointerSelectionTest, PositionsOffTheScreenOrNotFiniteGiveAnEmptyPickWithoutAQuery)
{
    MakeBoard("Crate", Vector3(0, 0, 0), Vector3(1, 1, 1), {{Vector3(0, 0.5f, 0)}});
    struct Row
    {
        float x, y;
        int errors;
    };
    // The screen is 1000 by 1000. Values that are not finite log one error each, while finite ones
    // beyond an edge, such as -1 or 1000.5, are refused silently.
    const Row rows[] = {{kPickNaN, 500, 1}, {500, kPickNaN, 1}, {kPickInf, 500, 1}, {-1, 500, 0}, {500, 1000.5f, 0}};
    for (const Row& row : rows)
    {
        SceneQuerySeam::Seam::queries = 0;
        // The log keeps growing over the rows, so only the difference counts for a row.
        const int before = CountLogOfType(LogType_Error);
        mr::Ref<ConnectionPoint::PieceList> picked = selection->Pick(AcceptAll(), row.x, row.y);
        // The list must exist and be empty; a null list would mean that a query had run and found
        // nothing.
        ASSERT_TRUE(picked) << row.x << ", " << row.y;
        EXPECT_EQ(picked->get_Count(), 0);
        EXPECT_EQ(SceneQuerySeam::Seam::queries, 0);
        EXPECT_EQ(CountLogOfType(LogType_Error) - before, row.errors);
    }
}

TEST_F(PointerSelectionTest, PickingWithoutAMainCameraRaisesNullReference)
{
    // Clearing the tag leaves the camera object alive but no longer found as the main camera.
    nativeCamera->GetGameObject()->SetTagInternal(0);
    std::string raised;
    try
    {
        // If nothing is raised, the name stays empty and the comparison after the catch fails, so
        // the test can't pass by accident.
        selection->Pick(AcceptAll(), 500, 500);
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        raised = static_cast<mr::Object*>(e.Object())->GetClass()->m_FullName;
    }
    EXPECT_EQ(raised, "System.NullReferenceException");
}

// The limit is exclusive: points 0.19 apart link and points 0.2 apart do not. A partner within
// reach also has to belong to a piece in the allowed list.
TEST_F(PointerSelectionTest, NearPointsLinkBelowTheProximityLimitOnly)
{
    uint32_t bits = 0;
    const float limit = PointerSelection::get_LinkProximityLimit();
    // Compares the exact bits, because a float comparison with tolerance would let through a limit
    // that is off by a unit in the last place and shifts the boundary.
    std::memcpy(&bits, &limit, sizeof bits);
    EXPECT_EQ(bits, 0x3d23d70bu);

    struct Row
    {
        float apart;
        bool allowOther;
        int links;
    };
    const Row rows[] = {{0.19f, true, 1}, {0.2f, true, 0}, {0.19f, false, 0}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.apart);
        SceneQuerySeam::Seam::shapes.clear();
        Board a = MakeBoard("A", Vector3(0, 0, 0), Vector3(0.1f, 0.1f, 0.1f), {{Vector3()}});
        Board b = MakeBoard("B", Vector3(row.apart, 0, 0), Vector3(0.1f, 0.1f, 0.1f), {{Vector3()}});
        mr::Ref<ConnectionPoint::PieceList> allowed = mr::New<ConnectionPoint::PieceList>();
        allowed->Add(a.pieces[0]);
        if (row.allowOther)
            allowed->Add(b.pieces[0]);
        selection->LinkNear(a.points[0], allowed, true);
        // One link is entered in the lists of both points, so both counts have to agree; a link
        // held by one end alone would be reported when it is cleared.
        ASSERT_EQ(Links(a.points[0]), row.links);
        ASSERT_EQ(Links(b.points[0]), row.links);
        if (row.links > 0)
        {
            mr::Ref<ConnectionLink> link = a.points[0]->links->get_Item(0);
            EXPECT_TRUE(link->permanent);
            EXPECT_FALSE(link->coincident);
            EXPECT_EQ(link->Other(a.points[0]), b.points[0]);
        }
    }
}

// Registration order decides among overlapping points, not closeness: C lines up exactly with A
// and B is 0.05 off, yet B is registered earlier and gets the link.
TEST_F(PointerSelectionTest, AScreenLinkIsMadeOnceToTheFirstOverlappingPointAndSkipsTheProbe)
{
    Board a = MakeBoard("A", Vector3(0, 0, 0), Vector3(0.1f, 0.1f, 0.1f), {{Vector3()}});
    Board b = MakeBoard("B", Vector3(0.05f, 0, 3), Vector3(0.1f, 0.1f, 0.1f), {{Vector3()}});
    Board c = MakeBoard("C", Vector3(0, 0, 6), Vector3(0.1f, 0.1f, 0.1f), {{Vector3()}});
    Board far = MakeBoard("Far", Vector3(3, 0, 0), Vector3(0.1f, 0.1f, 0.1f), {{Vector3()}});
    // All four points opt in to screen linking, so Far is passed over for its position alone, 3
    // units to the side.
    for (PointRef point : {a.points[0], b.points[0], c.points[0], far.points[0]})
        point->linkOnScreen = true;
    // The order is part of the test: Far comes first so that skipping it is visible, and A comes
    // last although the search starts from it, so it must not link to itself.
    mr::Array<PieceRef> all = mr::Array<PieceRef>::New(4);
    all[0] = far.pieces[0];
    all[1] = b.pieces[0];
    all[2] = c.pieces[0];
    all[3] = a.pieces[0];
    selection->SetGroups(all);
    // Reset after the set-up, so the count covers the linking call alone.
    SceneQuerySeam::Seam::queries = 0;
    selection->LinkOnScreen(a.points[0]);
    ASSERT_EQ(Links(a.points[0]), 1);
    mr::Ref<ConnectionLink> link = a.points[0]->links->get_Item(0);
    EXPECT_EQ(link->Other(a.points[0]), b.points[0]);
    EXPECT_TRUE(link->coincident);
    EXPECT_FALSE(link->permanent);
    EXPECT_EQ(link->angle, 0.0f);
    EXPECT_EQ(SceneQuerySeam::Seam::queries, 0) << "no sight test, no probe";

    // With an orthographic size of 0 every point overlaps on screen: the first candidate links,
    // however far; a pick's sweep then has radius 0 (the camera reports that such a view has no
    // proper ray through a screen position).
    a.pieces[0]->ClearAllTransientLinks();
    // The earlier link had to be cleared first, or A would still hold it. At size 0 Far overlaps
    // as well, and being first in the registration it now wins over B.
    nativeCamera->SetOrthographicSize(0.0f);
    selection->LinkOnScreen(a.points[0]);
    ASSERT_EQ(Links(a.points[0]), 1);
    EXPECT_EQ(a.points[0]->links->get_Item(0)->Other(a.points[0]), far.points[0]);
    SceneQuerySeam::Seam::shapes.clear();
    EXPECT_EQ(Names(selection->Pick(AcceptAll(), 200, 500)), "(null)");
    EXPECT_EQ(SceneQuerySeam::Seam::lastSweepRadius, 0.0f);
    EXPECT_EQ(CountLog("Screen position out of view frustum (screen pos 200.000000, 500.000000) (Camera rect 0 0 1000 1000)"), 1);
}

// The point lies 0.5 from A's centre, so the probe goes to 0.5 + 0.4 x 0.5 = 0.7, past A's edge at
// 0.5 and into B, which spans 0.2 to 1.2.
TEST_F(PointerSelectionTest, APointInSightLinksToThePointsJustBehindItsProbe)
{
    // A's point on its right edge; the probe (0.4 of the offset further out) passes A and meets B.
    Board a = MakeBoard("A", Vector3(0, 0, 0), Vector3(1, 1, 1), {{Vector3(0.5f, 0, 0)}});
    // B's points land at x = 0.7 - 0.2 = 0.5, level with A's point, and at 0.7 + 0.4 = 1.1, which
    // is 0.6 off. The depth of 3 between the boards does not count against the first.
    Board b = MakeBoard("B", Vector3(0.7f, 0, 3), Vector3(1, 1, 1), {{Vector3(-0.2f, 0, 0), Vector3(0.4f, 0, 0)}});
    mr::Array<PieceRef> all = mr::Array<PieceRef>::New(2);
    all[0] = a.pieces[0];
    all[1] = b.pieces[0];
    selection->SetGroups(all);
    selection->LinkOnScreen(a.points[0]);
    ASSERT_EQ(Links(a.points[0]), 1) << "only the point whose offset across the view is within the limit";
    mr::Ref<ConnectionLink> link = a.points[0]->links->get_Item(0);
    EXPECT_EQ(link->Other(a.points[0]), b.points[0]);
    EXPECT_TRUE(link->coincident);
    EXPECT_FALSE(link->permanent);
}

// SetGroups has to run before LinkAll, which works on the registered pieces. Only the piece that
// hides its points while in sight enters the listed groups.
TEST_F(PointerSelectionTest, RegistrationListsHiddenPiecesAndLinkAllLeavesOccupiedPiecesOut)
{
    Board a = MakeBoard("A", Vector3(0, 0, 0), Vector3(0.1f, 0.1f, 0.1f), {{Vector3()}});
    Board b = MakeBoard("B", Vector3(0.1f, 0, 0), Vector3(0.1f, 0.1f, 0.1f), {{Vector3()}});
    b.pieces[0]->disablePointsInSight = true;
    mr::Array<PieceRef> all = mr::Array<PieceRef>::New(2);
    all[0] = a.pieces[0];
    all[1] = b.pieces[0];
    selection->SetGroups(all);
    ASSERT_EQ(selection->listedGroups->get_Count(), 1);
    EXPECT_EQ(selection->listedGroups->get_Item(0), b.pieces[0]);
    EXPECT_EQ(a.points[0]->piece, a.pieces[0]) << "the points know their piece";

    // An occupied piece neither starts nor receives a link, so the points stay unlinked although
    // they are only 0.1 apart. Emptying it and linking again makes the link.
    a.pieces[0]->attachment = b.pieces[0]; // anything occupying it
    selection->LinkAll();
    EXPECT_EQ(Links(a.points[0]), 0);
    a.pieces[0]->attachment = nullptr;
    selection->LinkAll();
    ASSERT_EQ(Links(a.points[0]), 1);
    EXPECT_TRUE(a.points[0]->links->get_Item(0)->permanent);

    // A null element of the registration raises null reference.
    mr::Array<PieceRef> holed = mr::Array<PieceRef>::New(1);
    EXPECT_THROW(selection->SetGroups(holed), mr::MirrakExceptionWrapper);
}

TEST_F(PointerSelectionTest, MergeCoincidentDropsPiecesWhoseGrandparentsMeet)
{
    TransformRef left = Object("Left", nullptr, Vector3(0, 0, 0));
    TransformRef right = Object("Right", nullptr, Vector3(0.04f, 0, 0));
    TransformRef away = Object("Away", nullptr, Vector3(1, 0, 0));
    // Builds root, holder and piece object, so that the root is the piece's grandparent, the level
    // whose positions are compared.
    auto pieceUnder = [&](TransformRef root, const char* name) {
        TransformRef holder = Object(std::string(name) + ".holder", root, root->get_position());
        TransformRef object = Object(name, holder, root->get_position());
        return Add<ConnectablePiece>(*static_cast<GameObject*>(GameTestSupport::NativeOf(object->get_gameObject())));
    };
    mr::Ref<ConnectionPoint::PieceList> pieces = mr::New<ConnectionPoint::PieceList>();
    pieces->Add(pieceUnder(left, "L"));
    pieces->Add(pieceUnder(right, "R"));
    pieces->Add(pieceUnder(away, "W"));
    EXPECT_EQ(Names(PointerSelection::MergeCoincident(pieces)), "W");
}
} // namespace
