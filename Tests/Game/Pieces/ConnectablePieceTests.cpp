// Connectable pieces: points disabled while one is in sight, the link points of the lower own
// index, the alignment table, the points after a start point, the attach notifications and the
// achievement piece, the signed link distance, the pieces found from an object, and the small
// queries (facing point, axis, ownership side).
#include "Game/Pieces/AchievementPiece.h"
#include "Game/Util/CallRecord.h"
#include "Game/World/LayerTable.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Tests/Game/Pieces/PieceTestSupport.h"
#include "Tests/Support/Managed/GameFixture/WorldFixture.h"

namespace
{
using Brelloq::ConnectionLink;
using OndrelEngine::Quaternion;
using namespace PieceTestSupport;

class ConnectablePieceTest : public PieceTest
{
protected:
    // Walks the sequence from its start on every call, so passing the same sequence twice also
    // shows whether it can be enumerated again.
    static std::string PointNames(mr::Ref<ConnectablePiece::PointSequence> sequence)
    {
        std::string names;
        for (PointRef point : mr::Foreach(sequence))
            names += (names.empty() ? "" : " ") + GameTestSupport::Utf8(point->get_gameObject()->get_name());
        return names;
    }
    // Copies the recorded managed strings into a standard vector, so that a whole call list can be
    // compared in one expectation.
    static std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> calls;
        mr::Ref<Brelloq::CallRecord::CallList> taken = Brelloq::CallRecord::Take();
        for (int32_t i = 0; i < taken->get_Count(); ++i)
            calls.push_back(taken->get_Item(i).ToUtf8());
        return calls;
    }
};

// Hiding applies to the whole piece: once a point is seen, both points are switched off and
// neither B nor C is returned, although the links to them exist.
TEST_F(ConnectablePieceTest, OnePointInSightDisablesEveryPointAndTheResultIsEmpty)
{
    MainCamera(Vector3(0, 0, -10));
    BuiltPiece a = MakePiece("A", Vector3(0, 0, 0), {Vector3(0.5f, 0, 0), Vector3(-0.5f, 0, 0)});
    BuiltPiece b = MakePiece("B", Vector3(1, 0, 0), {Vector3(-0.5f, 0, 0)});
    BuiltPiece c = MakePiece("C", Vector3(-1, 0, 0), {Vector3(0.5f, 0, 0)});
    a.points[0]->target = b.points[0];
    a.points[1]->target = c.points[0];
    // The links come from the targets, and B and C are initialised as well so that their points
    // can be resolved to their pieces.
    for (BuiltPiece* built : {&a, &b, &c})
        built->piece->InitializePoints();
    a.piece->disablePointsInSight = true;
    // A's own collider is the only hit on the ray, so nothing stands before the point and it
    // counts as in sight.
    rays.hits = {rays.HitOn(a.collider, 10.0f)};
    EXPECT_EQ(Names(a.piece->GetLinkedPieces(nullptr, false)), "");
    EXPECT_TRUE(a.piece->anyPointInSight);
    EXPECT_FALSE(a.points[0]->isEnabled);
    EXPECT_FALSE(a.points[1]->isEnabled);
    // Out of sight at the next version: enabled again.
    flow->linkVersion++;
    // Without a hit on its own piece a point is not in sight. The links to B and C are permanent,
    // so they survive the new version and come back in the order of A's points.
    rays.hits.clear();
    EXPECT_EQ(Names(a.piece->GetLinkedPieces(nullptr, false)), "B C");
    EXPECT_TRUE(a.points[1]->isEnabled);
}

// The pair is ordered by who asks: its first entry belongs to the piece the method is called on,
// its second to the argument. The piece itself and an unlinked piece both give null.
TEST_F(ConnectablePieceTest, LinkPointsComeFromTheLowerOwnPointIndex)
{
    BuiltPiece a = MakePiece("A", Vector3(0, 0, 0), {Vector3(0.5f, 0, 0), Vector3(0.5f, 0.3f, 0)}, true);
    BuiltPiece b = MakePiece("B", Vector3(1, 0, 0), {Vector3(-0.5f, 0, 0), Vector3(-0.5f, 0.3f, 0)}, true);
    BuiltPiece c = MakePiece("C", Vector3(5, 0, 0), {Vector3(0, 0, 0)}, true);
    // The link of point 1 is made first on purpose; a search that returned the oldest link would
    // give the wrong pair.
    ConnectionLink::Create(a.points[1], b.points[1], true, false, 0.0f);
    ConnectionLink::Create(a.points[0], b.points[0], true, false, 0.0f);
    mr::Array<PointRef> pair = a.piece->FindLinkPoints(b.piece);
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair[0].Get(), a.points[0]);
    EXPECT_EQ(pair[1].Get(), b.points[0]);
    EXPECT_FALSE(a.piece->FindLinkPoints(a.piece));
    EXPECT_FALSE(a.piece->FindLinkPoints(c.piece));

    // The signed distance: 0 unlinked; negative when a's point is nearer the camera.
    MainCamera(Vector3(0, 0, -10));
    // A result of 0 stands for no link and for a null piece alike, so callers can't tell these two
    // apart.
    EXPECT_EQ(ConnectablePiece::GetSignedLinkDistance(a.piece, c.piece), 0.0f);
    EXPECT_EQ(ConnectablePiece::GetSignedLinkDistance(a.piece, nullptr), 0.0f);
    // With the camera at z = -10 the points lie at depths 9 and 11, 2 apart. A's point is the
    // nearer, which gives -2, and swapping the pieces turns the sign. The points move after
    // linking, so positions are read at the time of the call.
    a.points[0]->get_transform()->set_position(Vector3(0.5f, 0, -1));
    b.points[0]->get_transform()->set_position(Vector3(0.5f, 0, 1));
    EXPECT_NEAR(ConnectablePiece::GetSignedLinkDistance(a.piece, b.piece), -2.0f, 1e-4f);
    EXPECT_NEAR(ConnectablePiece::GetSignedLinkDistance(b.piece, a.piece), 2.0f, 1e-4f);
}

// A's piece stays unrotated with its point at (0.5, 0, 0), so the angle comes from B's rotation
// alone and its sign from the side on which B's point lies.
TEST_F(ConnectablePieceTest, AlignmentTable)
{
    BuiltPiece a = MakePiece("A", Vector3(0, 0, 0), {Vector3(0.5f, 0, 0)}, true);
    BuiltPiece b = MakePiece("B", Vector3(1, 0, 0), {Vector3(-0.5f, 0, 0)}, true);
    // An offset of (-0.5, -0.3, 0) puts B's point at (0.5, -0.3, 0), below A's point, and a tilt
    // of 30 then reads as 30; with +0.3 it reads as -30. At the same height a tilt has no side to
    // turn to and is refused, while parallel pieces still align at 0.
    const struct
    {
        const char* name;
        Vector3 eulerB;     // B's piece rotation
        Vector3 offsetB;    // B's point from B's piece
        bool usePieceUp;
        bool aligned;
        float angle;
    } rows[] = {
        {"opposite up vectors", Vector3(180, 0, 0), Vector3(-0.5f, 0, 0), true, false, 0},
        {"parallel with d = 0", Vector3(0, 0, 0), Vector3(-0.5f, 0, 0), true, true, -0.0f},
        {"tilted with d = 0", Vector3(0, 0, 30), Vector3(-0.5f, 0, 0), true, false, 0},
        {"tilted with d below 0", Vector3(0, 0, 30), Vector3(-0.5f, -0.3f, 0), true, true, 30},
        {"tilted with d above 0", Vector3(0, 0, 30), Vector3(-0.5f, 0.3f, 0), true, true, -30},
        {"axes: forward turned about up", Vector3(0, 40, 0), Vector3(-0.5f, -0.3f, 0), false, true, 40},
    };
    // Only the last row uses these axes. Mode 1 is the forward vector, which a turn of 40 about up
    // moves by 40 while the up vectors stay parallel, so comparing ups there would miss the turn.
    a.piece->axisMode = 1;
    b.piece->axisMode = 1;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Rotate first, then place the point: it hangs below the piece, so turning the piece
        // afterwards would carry it away from the position the row asks for.
        b.piece->get_transform()->set_rotation(Quaternion::Euler(row.eulerB));
        b.points[0]->get_transform()->set_position(Vector3(1, 0, 0) + row.offsetB);
        // Starts at a value that no row expects, so an aligned result that leaves the angle
        // unwritten fails the check below.
        float angle = 99.0f;
        EXPECT_EQ(ConnectablePiece::TryGetAlignment(a.points[0], b.points[0], angle, row.usePieceUp), row.aligned);
        if (row.aligned)
        {
            EXPECT_NEAR(angle, row.angle, 1e-3f);
        }
    }
}

// The start point is not left out but comes last: after p0 the order is p1, p2, p0. Hence starting
// after the last point gives the plain order.
TEST_F(ConnectablePieceTest, PointsAfterAStartWrapRoundAndStartAfreshEachTime)
{
    BuiltPiece a = MakePiece("A", Vector3(0, 0, 0), {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(-1, 0, 0)}, true);
    EXPECT_EQ(PointNames(a.piece->GetPointsAfter(a.points[2])), "A.p0 A.p1 A.p2");
    EXPECT_EQ(PointNames(a.piece->GetPointsAfter(nullptr)), "A.p0 A.p1 A.p2");
    mr::Ref<ConnectablePiece::PointSequence> afterFirst = a.piece->GetPointsAfter(a.points[0]);
    EXPECT_EQ(PointNames(afterFirst), "A.p1 A.p2 A.p0");
    // The same sequence object is walked a second time; it must begin again at p1 and not continue
    // at its end.
    EXPECT_EQ(PointNames(afterFirst), "A.p1 A.p2 A.p0");
    BuiltPiece other = MakePiece("O", Vector3(5, 0, 0), {Vector3(0, 0, 0)});
    // A start point that belongs to another piece is treated like null, and the points come from
    // the first one on.
    EXPECT_EQ(PointNames(a.piece->GetPointsAfter(other.points[0])), "A.p0 A.p1 A.p2");

    // The point facing a direction (positive products only, first on ties), and its linked piece.
    EXPECT_EQ(a.piece->GetPointFacing(Vector3(1, 0.2f, 0)), a.points[0]);
    EXPECT_EQ(a.piece->GetPointFacing(Vector3(0, 0, 1)), nullptr);
    ConnectionLink::Create(a.points[1], other.points[0], true, false, 0.0f);
    other.piece->InitializePoints();
    // Up selects p1, which has the link to O. Right selects p0, which has none, and the result is
    // null rather than a piece linked elsewhere.
    EXPECT_EQ(a.piece->GetFacingLinkedPiece(nullptr, Vector3(0, 1, 0)), other.piece);
    EXPECT_EQ(a.piece->GetFacingLinkedPiece(nullptr, Vector3(1, 0, 0)), nullptr);
    // A link alone does not make a point targeted: p1 is linked by now, yet the answer only
    // changes once a target is assigned.
    EXPECT_TRUE(!a.piece->HasTargetedPoint());
    a.points[2]->target = other.points[0];
    EXPECT_TRUE(a.piece->HasTargetedPoint());

    // Axis modes, and the ownership side: a piece owns nothing.
    a.piece->get_transform()->set_rotation(Quaternion::Euler(Vector3(0, 90, 0)));
    a.piece->axisMode = 1;
    // The turn of 90 about up takes forward from (0, 0, 1) to (1, 0, 0), which is what mode 1
    // returns.
    EXPECT_EQ(a.piece->GetAxis(), Vector3(1, 0, 0));
    a.piece->axisMode = 2;
    // The same turn takes right to (0, 0, -1), so mode 2 gives up plus right, normalised. A mode
    // without a case of its own, such as 7, falls back to plain up.
    EXPECT_EQ(a.piece->GetAxis(), Vector3::Normalize(Vector3(0, 1, -1)));
    a.piece->axisMode = 7;
    EXPECT_EQ(a.piece->GetAxis(), Vector3(0, 1, 0));
    EXPECT_FALSE(a.piece->get_Children());
    // Setting children is refused with one logged error and leaves the getter at null, which is
    // why the error count below is 1.
    a.piece->set_Children(mr::New<Brelloq::IParentLink::ChildList>());
    EXPECT_FALSE(a.piece->get_Children());
    EXPECT_EQ(CountLogOfType(LogType_Error), 1);
}

// Kind 0 occupies the piece for whoever sends it, and kind 2 frees it only when the sender is the
// occupant. Kinds 1 and 5 leave the occupancy as it was.
TEST_F(ConnectablePieceTest, AttachNotificationsAndTheAchievementPiece)
{
    GameObject& walkerObject = harness.NewGameObject("Walker");
    mr::Ref<GameFixture::CandidateWalker> walker = Add<GameFixture::CandidateWalker>(walkerObject);
    walker->set_Mode(3);
    mr::Ref<mr::Object> stranger = mr::New<mr::Object>();
    BuiltPiece a = MakePiece("A", Vector3(0, 0, 0), {});
    const struct
    {
        int kind;
        bool byWalker;
        bool occupied; // afterwards
    } rows[] = {{1, true, false}, {0, true, true}, {1, true, true}, {2, false, true}, {5, true, true}, {2, true, false}, {0, false, true}};
    // The rows build on each other and can't be reordered: the stranger's kind 2 proves something
    // only because the walker occupies the piece by then, and the walker's own kind 2 then frees
    // it.
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.kind);
        a.piece->Receive(row.byWalker ? mr::Ref<mr::Object>(walker) : stranger, row.kind, nullptr);
        EXPECT_EQ(!a.piece->IsEmpty(), row.occupied);
    }
    // The last row left the stranger in place, so this also shows that a new kind 0 replaces the
    // occupant; the mode check needs the walker there.
    a.piece->OnAttachEvent(walker, 0, nullptr);
    EXPECT_TRUE(a.piece->AttachmentHasMode(3));
    EXPECT_FALSE(a.piece->AttachmentHasMode(2));

    // The achievement piece unlocks only when its trigger is the source.
    Brelloq::CallRecord::Clear();
    GameObject& prizeObject = harness.NewGameObject("Prize");
    mr::Ref<Brelloq::AchievementPiece> prize = Add<Brelloq::AchievementPiece>(prizeObject);
    GameObject& untriggeredObject = harness.NewGameObject("Plain");
    mr::Ref<Brelloq::AchievementPiece> untriggered = Add<Brelloq::AchievementPiece>(untriggeredObject);
    prize->trigger = walker;
    // The third argument is the source that has to match the trigger. The walker as sender, in the
    // first argument, is not enough.
    prize->OnAttachEvent(walker, 0, stranger);
    untriggered->OnAttachEvent(walker, 0, walker);
    // Both the trigger and the source are null here; two nulls must not pass for a match, or each
    // piece without a trigger would unlock.
    untriggered->OnAttachEvent(walker, 0, nullptr);
    EXPECT_TRUE(TakeCalls().empty());
    prize->OnAttachEvent(walker, 1, walker);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"CloudSyncController.UnlockAchievement achievement.piece.reached"}));
    // The attachment dates from the kind 0 event above, whose source did not match, so the base
    // handling runs whether or not anything is unlocked.
    EXPECT_EQ(prize->attachment, mr::Ref<mr::Object>(walker)); // the base notification ran too
    const int32_t index = Brelloq::AchievementPiece::RandomIndex(4);
    // The value is random, so only its range can be checked: the count itself is excluded.
    EXPECT_TRUE(index >= 0 && index < 4);
}

// The collider look-up answers a stand-in collider for the objects given one, the engine otherwise.
struct ScriptedColliders
{
    // Static because the replacement function has no captures and can reach its data only this
    // way. The keys are plain object addresses, valid while the test's objects live.
    static inline std::map<mr::Object*, mr::Ref<OndrelEngine::Collider>> byObject; // game object -> collider
    static inline void (*real)(mr::Ref<OndrelEngine::Component>, mr::Ref<System::Type>, mr::IntPtr) = nullptr;
    // Must stay declared before fastPath. Members are initialised in declaration order, so the
    // registered call is read before it is replaced; the other way round, real would point at the
    // replacement and call itself without end.
    bool saved = [] {
        byObject.clear();
        real = reinterpret_cast<void (*)(mr::Ref<OndrelEngine::Component>, mr::Ref<System::Type>, mr::IntPtr)>(
            ScriptingTestHarness::RegisteredInternalCall("OndrelEngine.Component::GetComponentFastPath"));
        return true;
    }();
    // The unary plus turns the lambda into a plain function pointer. The result is not returned
    // but written through the slot address, as the replaced call does.
    Fake fastPath{"OndrelEngine.Component::GetComponentFastPath",
        +[](mr::Ref<OndrelEngine::Component> self, mr::Ref<System::Type> type, mr::IntPtr slot) {
            auto found = byObject.find(self->get_gameObject().ObjectStart());
            // Only a request for exactly the Collider type is answered from the map; other types,
            // and objects without an entry, go on to the engine.
            if (type == mr::TypeOf<OndrelEngine::Collider>() && found != byObject.end())
                *reinterpret_cast<mr::Ref<mr::Object>*>(slot.m_Value) = mr::Ref<mr::Object>(found->second);
            else
                real(self, type, slot);
        }};
    // Lets go of the colliders, which the static map would otherwise hold beyond the test.
    ~ScriptedColliders() { byObject.clear(); }
};

// The search goes down in depth-first order and passes over colliders on other layers: from Root
// it skips OffLayer, reaches Deep before Later, and so returns Y and neither X nor Z.
TEST_F(ConnectablePieceTest, PiecesFromAnObjectComeFromItsFirstPieceLayerCollider)
{
    ScriptedColliders colliders;
    struct LayerBack
    {
        // The layer number is static and shared with other tests, so it is put back on scope exit,
        // even when the test ends early.
        int32_t saved = Brelloq::LayerTable::StaticsStorage().pieceLayer;
        ~LayerBack() { Brelloq::LayerTable::StaticsStorage().pieceLayer = saved; }
    } layerBack;
    Brelloq::LayerTable::StaticsStorage().pieceLayer = 9;
    auto giveCollider = [&](TransformRef on, bool pieceLayer) {
        mr::Ref<OndrelEngine::Collider> collider = rays.standIns.Make<OndrelEngine::BoxCollider>();
        // Ties the collider to the transform it is to report; the map entry after it makes the
        // component look-up on that object find it.
        ScriptedRays::transforms[collider.ObjectStart()] = on.ObjectStart();
        ScriptedColliders::byObject[on->get_gameObject().ObjectStart()] = collider;
        static_cast<GameObject*>(GameTestSupport::NativeOf(on->get_gameObject()))->SetLayer(pieceLayer ? 9u : 0u);
    };
    // root / off-layer (collider, pieces X) / deep (piece-layer collider, pieces Y)
    //      / later (piece-layer collider, pieces Z)
    const TransformRef root = Object("Root");
    const TransformRef offLayer = Object("OffLayer", root);
    const TransformRef deep = Object("Deep", offLayer);
    const TransformRef later = Object("Later", root);
    giveCollider(offLayer, false);
    giveCollider(deep, true);
    giveCollider(later, true);
    for (auto [holder, name] : {std::pair{offLayer, "X"}, std::pair{deep, "Y"}, std::pair{later, "Z"}})
        Add<ConnectablePiece>(*static_cast<GameObject*>(GameTestSupport::NativeOf(Object(name, holder)->get_gameObject())));
    EXPECT_EQ(Names(ConnectablePiece::FindPiecesFromObject(root)), "Y");
    EXPECT_EQ(Names(ConnectablePiece::FindPiecesFromObject(later)), "Z");
    // Only the object itself is examined: OffLayer has its collider on layer 0, and the matching
    // one on its child Deep does not count.
    EXPECT_EQ(ConnectablePiece::GetPieceLayerCollider(offLayer), nullptr);
    // With no collider anywhere below the object the result is null, not an empty list.
    EXPECT_FALSE(ConnectablePiece::FindPiecesFromObject(Object("Bare")));
}
} // namespace
