// Connection points and links with the counting linker and the counting rays: permanent links
// from mutual targets (and the refused self and same-piece targets), the rebuild when the link
// version moves on, destroyed ends, filters and repeated pieces, the clear of a link the other end
// lacks, link equality and its missing hash, the cached line of sight (which looks past pieces the
// piece's own occupant carries), the second-end sight ray, and the toggle. Every case runs with the link hash raising, so nothing on these paths hashes one.
#include "Game/App/AppHelpers.h"
#include "Game/Pieces/ConnectionPointToggle.h"
#include "Game/World/Carrier.h"
#include "Game/World/ParentLinks.h"
#include "Tests/Game/Pieces/PieceTestSupport.h"

namespace
{
using Brelloq::ConnectionLink;
using GameFixture::CountingLinker;
using namespace PieceTestSupport;
using Calls = std::vector<std::string>;

class ConnectionPointTest : public PieceTest
{
};

TEST_F(ConnectionPointTest, MutualTargetsGiveOnePermanentLinkAndOwnTargetsAreRefused)
{
    BuiltPiece a = MakePiece("A", Vector3(0, 0, 0), {Vector3(0.5f, 0, 0)});
    BuiltPiece b = MakePiece("B", Vector3(1, 0, 0), {Vector3(-0.5f, 0, 0)});
    a.points[0]->target = b.points[0];
    b.points[0]->target = a.points[0];
    a.piece->InitializePoints();
    b.piece->InitializePoints();
    a.piece->InitializePoints(); // again: still one
    ASSERT_EQ(a.points[0]->links->get_Count(), 1);
    ASSERT_EQ(b.points[0]->links->get_Count(), 1);
    EXPECT_EQ(a.points[0]->links->get_Item(0), b.points[0]->links->get_Item(0));
    EXPECT_TRUE(a.points[0]->links->get_Item(0)->permanent);
    EXPECT_EQ(a.points[0]->links->get_Item(0)->angle, 0.0f);

    // A transient link made first becomes permanent when the equal permanent one arrives.
    BuiltPiece c = MakePiece("C", Vector3(2, 0, 0), {Vector3(0, 0, 0)}, true);
    BuiltPiece d = MakePiece("D", Vector3(3, 0, 0), {Vector3(0, 0, 0)}, true);
    mr::Ref<ConnectionLink> transient = ConnectionLink::Create(c.points[0], d.points[0], false, false, 12.0f);
    ConnectionLink::Create(d.points[0], c.points[0], true, false, 0.0f);
    ASSERT_EQ(c.points[0]->links->get_Count(), 1);
    EXPECT_EQ(c.points[0]->links->get_Item(0), transient);
    EXPECT_TRUE(transient->permanent);
    EXPECT_EQ(transient->angle, 12.0f);

    // A target that is the point itself, or a point of its own piece: one error each, no link.
    BuiltPiece e = MakePiece("E", Vector3(5, 0, 0), {Vector3(0.5f, 0, 0), Vector3(-0.5f, 0, 0)});
    e.points[0]->target = e.points[0];
    e.points[1]->target = e.points[0];
    e.piece->InitializePoints();
    EXPECT_EQ(e.points[0]->links->get_Count(), 0);
    EXPECT_EQ(e.points[1]->links->get_Count(), 0);
    EXPECT_EQ(CountLogOfType(LogType_Error), 2);
    EXPECT_EQ(ConnectionLink::Create(e.points[0], e.points[0], false, false, 0.0f), nullptr);
    EXPECT_EQ(CountLogOfType(LogType_Error), 3);
}

TEST_F(ConnectionPointTest, ANewLinkVersionDropsTheTransientLinksOnBothEndsAndAsksTheLinkerOnce)
{
    BuiltPiece a = MakePiece("A", Vector3(0, 0, 0), {Vector3(0.5f, 0, 0)});
    BuiltPiece b = MakePiece("B", Vector3(1, 0, 0), {Vector3(-0.5f, 0, 0)});
    BuiltPiece c = MakePiece("C", Vector3(0, 1, 0), {Vector3(0, -0.5f, 0)}, true);
    BuiltPiece s = MakePiece("S", Vector3(0, -1, 0), {Vector3(0, 0.5f, 0)}, true);
    a.points[0]->target = b.points[0];
    a.piece->InitializePoints();
    b.piece->InitializePoints();
    linker->AddNear(a.points[0], c.points[0]);
    linker->AddScreen(a.points[0], s.points[0]);

    EXPECT_EQ(Names(a.points[0]->GetLinkedPieces(nullptr, false)), "B C S");
    EXPECT_EQ(CountingLinker::calls, (Calls{"near A.p0", "screen A.p0"}));
    EXPECT_EQ(a.points[0]->linkStamp, flow->linkVersion);
    EXPECT_TRUE(s.points[0]->links->get_Item(0)->coincident);
    // The same version: nothing asked again.
    EXPECT_EQ(Names(a.points[0]->GetLinkedPieces(nullptr, false)), "B C S");
    EXPECT_EQ(CountingLinker::calls.size(), 2u);

    // A new version with nothing near: the transient links go from both ends, the permanent stays.
    linker->nearPartners->Clear();
    linker->screenPartners->Clear();
    c.points[0]->linkStamp = 7;
    flow->linkVersion = 3;
    EXPECT_EQ(Names(a.points[0]->GetLinkedPieces(nullptr, false)), "B");
    EXPECT_EQ(CountingLinker::calls, (Calls{"near A.p0", "screen A.p0", "near A.p0", "screen A.p0"}));
    EXPECT_EQ(c.points[0]->links->get_Count(), 0);
    EXPECT_EQ(s.points[0]->links->get_Count(), 0);
    EXPECT_EQ(c.points[0]->linkStamp, -1);
    EXPECT_EQ(b.points[0]->links->get_Count(), 1);
    EXPECT_EQ(a.points[0]->linkStamp, 3);
    // Refresh asks again in the same version; the overload without arguments refreshes.
    a.points[0]->GetLinkedPieces();
    EXPECT_EQ(CountingLinker::calls.size(), 6u);
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
}

TEST_F(ConnectionPointTest, DestroyedEndsFiltersAndRepeatedPieces)
{
    BuiltPiece a = MakePiece("A", Vector3(0, 0, 0), {Vector3(0.5f, 0, 0), Vector3(0.5f, 0.2f, 0)});
    BuiltPiece b = MakePiece("B", Vector3(1, 0, 0), {Vector3(-0.5f, 0, 0), Vector3(-0.5f, 0.2f, 0)});
    BuiltPiece c = MakePiece("C", Vector3(0, 1, 0), {Vector3(0, -0.5f, 0)});
    a.points[0]->target = b.points[0];
    a.points[1]->target = b.points[1];
    c.points[0]->target = a.points[0];
    for (BuiltPiece* built : {&a, &b, &c})
        built->piece->InitializePoints();
    // Two points to one piece: it appears twice.
    EXPECT_EQ(Names(a.piece->GetLinkedPieces(nullptr, false)), "B C B");
    auto rejectAll = mr::New<Brelloq::LinkFilter>(mr::FromLambda([](PointRef, float) { return false; }));
    EXPECT_EQ(Names(a.points[0]->GetLinkedPieces(rejectAll, false)), "");
    EXPECT_EQ(Names(a.piece->GetLinkedPieces(rejectAll, false)), "");
    auto onlyB = mr::New<Brelloq::LinkFilter>(mr::FromLambda([](PointRef other, float) { return other->get_gameObject()->get_name().ToUtf8()[0] == 'B'; }));
    EXPECT_EQ(Names(a.piece->GetLinkedPieces(onlyB, false)), "B B");

    // A destroyed other end contributes nothing.
    harness.Destroy(*static_cast<GameObject*>(GameTestSupport::NativeOf(c.points[0]->get_gameObject())));
    EXPECT_EQ(Names(a.points[0]->GetLinkedPieces(nullptr, false)), "B");
    // Holes in the points array are passed over everywhere.
    a.piece->points[1] = nullptr;
    a.piece->ClearAllTransientLinks();
    a.piece->SetAnyPointInSight(true);
    EXPECT_FALSE(a.piece->UpdateSight());
    EXPECT_EQ(Names(a.piece->GetLinkedPieces(nullptr, true)), "B");
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
}

TEST_F(ConnectionPointTest, ALinkTheOtherEndLacksIsReportedAndBothEndsGoStale)
{
    BuiltPiece a = MakePiece("A", Vector3(0, 0, 0), {Vector3(0.5f, 0, 0)}, true);
    BuiltPiece c = MakePiece("C", Vector3(1, 0, 0), {Vector3(-0.5f, 0, 0)}, true);
    mr::Ref<ConnectionLink> link = ConnectionLink::Create(a.points[0], c.points[0], false, false, 0.0f);
    c.points[0]->links->Clear();
    a.points[0]->linkStamp = 4;
    c.points[0]->linkStamp = 4;
    a.points[0]->ClearTransientLinks();
    EXPECT_EQ(CountLogOfType(LogType_Error), 1);
    EXPECT_EQ(a.points[0]->links->get_Count(), 0);
    EXPECT_EQ(a.points[0]->linkStamp, -1);
    EXPECT_EQ(c.points[0]->linkStamp, -1);

    // Equal in either order; never hashed.
    mr::Ref<ConnectionLink> reversed = mr::New<ConnectionLink>(c.points[0], a.points[0], true, false, 0.0f);
    mr::Ref<ConnectionLink> other = mr::New<ConnectionLink>(a.points[0], a.points[0], true, false, 0.0f);
    EXPECT_TRUE(link->Equals(mr::Ref<mr::Object>(reversed)));
    EXPECT_TRUE(reversed->Equals(mr::Ref<mr::Object>(link)));
    EXPECT_FALSE(link->Equals(mr::Ref<mr::Object>(other)));
    EXPECT_FALSE(link->Equals(nullptr));
    EXPECT_EQ(UtilTestSupport::Thrown([&] { link->GetHashCode(); }), "NotSupportedException");
    EXPECT_EQ(link->Other(a.points[0]), c.points[0]);
    EXPECT_EQ(link->Other(c.points[0]), a.points[0]);
    EXPECT_TRUE(link->Contains(c.points[0]));
    EXPECT_EQ(link->ToString().ToUtf8(), "Link A.p0 - C.p0");
}

TEST_F(ConnectionPointTest, TheLineOfSightCastsWhileStaleAndIsCachedAfterARebuild)
{
    MainCamera(Vector3(0, 0, -10));
    BuiltPiece a = MakePiece("A", Vector3(0, 0, 0), {Vector3(0.5f, 0, 0)}, true);
    BuiltPiece b = MakePiece("B", Vector3(3, 0, 0), {Vector3(-0.5f, 0, 0)}, true);
    rays.hits = {rays.HitOn(a.collider, 10.0f)};
    EXPECT_TRUE(a.points[0]->TestLineOfSight(false));
    EXPECT_TRUE(a.points[0]->TestLineOfSight(false));
    EXPECT_EQ(ScriptedRays::allCalls, 2);
    // Another piece in front: out of sight.
    rays.hits = {rays.HitOn(b.collider, 9.0f)};
    EXPECT_FALSE(a.points[0]->TestLineOfSight(false));
    EXPECT_EQ(ScriptedRays::allCalls, 3);
    // The piece's query tests sight first (one ray), then rebuilds: cached until the next version.
    rays.hits = {rays.HitOn(a.collider, 10.0f)};
    a.piece->GetLinkedPieces(nullptr, false);
    EXPECT_TRUE(a.piece->anyPointInSight);
    EXPECT_EQ(ScriptedRays::allCalls, 4);
    rays.hits.clear();
    EXPECT_TRUE(a.points[0]->TestLineOfSight(false));
    a.piece->GetLinkedPieces(nullptr, false);
    EXPECT_EQ(ScriptedRays::allCalls, 4);
    flow->linkVersion++;
    EXPECT_FALSE(a.points[0]->TestLineOfSight(false));
    EXPECT_EQ(ScriptedRays::allCalls, 5);
    // The debug state report casts again and logs (information only).
    a.points[0]->LogState();
    EXPECT_EQ(ScriptedRays::allCalls, 6);
    EXPECT_EQ(CountLogOfType(LogType_Error) + CountLogOfType(LogType_Warning), 0);
}

// A carrier occupies piece A and carries piece C, which stands between the camera and A: C's hit is
// passed over while the carrier is A's attachment, and blocks the view when another carrier, or
// nothing, occupies A.
TEST_F(ConnectionPointTest, TheLineOfSightLooksPastPiecesCarriedByThePiecesOccupant)
{
    MainCamera(Vector3(0, 0, -10));
    BuiltPiece a = MakePiece("A", Vector3(0, 0, 0), {Vector3(0.5f, 0, 0)}, true);
    BuiltPiece c = MakePiece("C", Vector3(0.5f, 0, -3), {Vector3(0, 0, 0)}, true);
    mr::Ref<Brelloq::Carrier> carrier = Add<Brelloq::Carrier>(harness.NewGameObject("Carrier"));
    mr::Ref<Brelloq::Carrier> other = Add<Brelloq::Carrier>(harness.NewGameObject("Other"));
    Brelloq::ParentLinks::Attach(mr::Ref<Brelloq::IParentLink>(c.piece), mr::Ref<Brelloq::IParentLink>(carrier));
    EXPECT_EQ(Brelloq::ParentLinks::GetParentOfType(mr::Ref<Brelloq::IParentLink>(c.piece)).ObjectStart(), carrier.ObjectStart())
        << "a carrier is an interaction target";
    EXPECT_EQ(Brelloq::AppHelpers::AsTarget(mr::Ref<mr::Object>(a.piece)).ObjectStart(), nullptr);
    EXPECT_EQ(Brelloq::AppHelpers::AsTarget(nullptr).ObjectStart(), nullptr);
    const struct
    {
        const char* occupant;
        mr::Ref<mr::Object> attachment;
        bool inSight;
    } rows[] = {
        {"the carrier of C", mr::Ref<mr::Object>(carrier), true},
        {"another carrier", mr::Ref<mr::Object>(other), false},
        {"nothing", nullptr, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.occupant);
        a.piece->attachment = row.attachment;
        rays.hits = {rays.HitOn(c.collider, 7.0f), rays.HitOn(a.collider, 10.0f)};
        EXPECT_EQ(a.points[0]->TestLineOfSight(false), row.inSight);
    }
    a.piece->attachment = nullptr;
    EXPECT_EQ(CountLogOfType(LogType_Error) + CountLogOfType(LogType_Warning), 0);
}

TEST_F(ConnectionPointTest, TheSecondEndIsInSightWhenTheRayFromBelowTheFirstPieceStrikesIt)
{
    BuiltPiece a = MakePiece("A", Vector3(0, 2, 0), {Vector3(0.5f, 0, 0)}, true);
    BuiltPiece b = MakePiece("B", Vector3(4, 2, 0), {Vector3(-0.5f, 0, 0)}, true);
    BuiltPiece c = MakePiece("C", Vector3(2, 2, 0), {Vector3(0, 0, 0)}, true);
    mr::Ref<ConnectionLink> link = ConnectionLink::Create(a.points[0], b.points[0], false, false, 0.0f);
    EXPECT_FALSE(link->IsSecondInSight()); // nothing hit
    EXPECT_EQ(ScriptedRays::singleOrigin, Vector3(0, 1.9f, 0));
    EXPECT_EQ(Vector3::Normalize(ScriptedRays::singleDirection), Vector3::Normalize(Vector3(4, 0.1f, 0)));
    ScriptedRays::singleHits = true;
    ScriptedRays::single = rays.HitOn(b.collider, 4.0f); // an ancestor of B's piece
    EXPECT_TRUE(link->IsSecondInSight());
    ScriptedRays::single = rays.HitOn(c.collider, 2.0f);
    EXPECT_FALSE(link->IsSecondInSight());
    EXPECT_EQ(ScriptedRays::singleCalls, 3);
}

TEST_F(ConnectionPointTest, TheToggleFlipsItsPointOnEveryActivationAndDisablesItselfWithoutOne)
{
    GameObject& withPoint = harness.NewGameObject("Switch");
    PointRef point = Add<ConnectionPoint>(withPoint);
    mr::Ref<Brelloq::ConnectionPointToggle> toggle = Add<Brelloq::ConnectionPointToggle>(withPoint);
    GameObject& without = harness.NewGameObject("Lonely");
    mr::Ref<Brelloq::ConnectionPointToggle> lonely = Add<Brelloq::ConnectionPointToggle>(without);
    Steps(2);
    EXPECT_EQ(toggle->point, point);
    toggle->Activate();
    EXPECT_FALSE(point->isEnabled);
    toggle->Activate();
    EXPECT_TRUE(point->isEnabled);
    EXPECT_FALSE(lonely->get_enabled());
    EXPECT_EQ(CountLog("ConnectionPointToggle: no connection point to switch"), 1);
    Steps(2);
    EXPECT_EQ(CountLog("ConnectionPointToggle: no connection point to switch"), 1);
}
} // namespace
