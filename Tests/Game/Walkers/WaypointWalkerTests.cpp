// The waypoint walker: the refusal table of MoveTo, the walk timeline across one link (turn,
// notifications, slides, hop, arrival) with the animator record, a move to the standing piece,
// interruption by a lost link, a turn kept across re-parenting, the lift and hop visuals,
// contacts, placement at the current position, and the zone list.
#include <cmath>
#include <functional>

#include "Game/Behaviours/SceneMarkers.h"
#include "Game/Walkers/WalkerZone.h"
#include "Game/World/LayerTable.h"
#include "Tests/Game/Walkers/WalkerTestSupport.h"

namespace
{
using namespace WalkerTestSupport;
using Brelloq::AppFlowManager;
using Brelloq::WaypointWalker;
using OndrelEngine::Quaternion;

class WaypointWalkerTest : public WalkerTest
{
protected:
    std::vector<std::string> Records()
    {
        std::vector<std::string> records;
        for (const std::string& frame : TakeFrames())
            records.push_back(frame.substr(frame.find(' ') + 1));
        return records;
    }
    mr::Ref<Brelloq::WalkerZone> Zone(const char* name)
    {
        return Add<Brelloq::WalkerZone>(harness.NewGameObject(name));
    }
};

TEST_F(WaypointWalkerTest, RefusedMovesChangeNothing)
{
    MakeLine();
    walker = MakeWalker(a.piece);
    mr::Ref<Brelloq::WalkerZone> led = Zone("Led");
    mr::Ref<Brelloq::WalkerZone> other = Zone("Other");
    const struct
    {
        const char* name;
        std::function<void()> apply;
        std::function<void()> undo;
        std::function<bool()> move;
        int errors;
    } rows[] = {
        {"zones registered, another zone's move", [&] { walker->RegisterZone(led); }, [&] { walker->UnregisterZone(led); },
            [&] { return walker->MoveTo(b.piece, true, other); }, 0},
        {"zones registered, no zone", [&] { walker->RegisterZone(led); }, [&] { walker->UnregisterZone(led); },
            [&] { return walker->MoveTo(b.piece, true, nullptr); }, 0},
        {"interaction off", [] { AppFlowManager::SetInteractionEnabled(false); }, [] { AppFlowManager::SetInteractionEnabled(true); },
            [&] { return walker->MoveTo(b.piece, true, nullptr); }, 0},
        {"null target", [] {}, [] {}, [&] { return walker->MoveTo(nullptr, true, nullptr); }, 1},
        {"unlinked target", [] {}, [] {}, [&] { return walker->MoveTo(c.piece, true, nullptr); }, 0},
        {"disabled link point", [&] { b.points[0]->isEnabled = false; }, [&] { b.points[0]->isEnabled = true; },
            [&] { return walker->MoveTo(b.piece, true, nullptr); }, 0},
        {"occupied target", [&] { b.piece->attachment = mr::Ref<mr::Object>(b.piece); }, [&] { b.piece->attachment = nullptr; },
            [&] { return walker->MoveTo(b.piece, true, nullptr); }, 0},
        {"speed 0", [&] { walker->animationState->baseSpeed = 0.0f; }, [&] { walker->animationState->baseSpeed = 10.0f; },
            [&] { return walker->MoveTo(b.piece, true, nullptr); }, 1},
        {"speed below 0", [&] { walker->animationState->baseSpeed = -1.0f; }, [&] { walker->animationState->baseSpeed = 10.0f; },
            [&] { return walker->MoveTo(b.piece, true, nullptr); }, 1},
        {"speed NaN", [&] { walker->animationState->baseSpeed = std::nanf(""); }, [&] { walker->animationState->baseSpeed = 10.0f; },
            [&] { return walker->MoveTo(b.piece, true, nullptr); }, 1},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        harness.Log().Clear();
        row.apply();
        EXPECT_FALSE(row.move());
        row.undo();
        Steps(2);
        EXPECT_EQ(CountLogOfType(LogType_Error), row.errors);
        EXPECT_TRUE(Records().empty()) << "no notification";
        EXPECT_TRUE(AnimatorRecord::Take().empty()) << "no animator write";
        EXPECT_FALSE(walker->IsMoving());
        EXPECT_EQ(walker->destination, nullptr);
        EXPECT_EQ(walker->GetStandingPiece(), a.piece);
    }
    // The zone that leads the walker is obeyed even while interaction is off.
    walker->RegisterZone(led);
    AppFlowManager::SetInteractionEnabled(false);
    EXPECT_TRUE(walker->MoveTo(b.piece, true, led));
    AppFlowManager::SetInteractionEnabled(true);
    // A move to the current destination: true, and nothing else.
    TakeFrames();
    AnimatorRecord::Take();
    EXPECT_TRUE(walker->MoveTo(b.piece, false, led));
    EXPECT_TRUE(Records().empty());
    EXPECT_TRUE(AnimatorRecord::Take().empty());
}

TEST_F(WaypointWalkerTest, WalkAcrossOneLink)
{
    // The link points 0.2 apart: A.p1 at x 0.4, B.p0 at x 0.6.
    MakeLine(nullptr, 0.1f);
    walker = MakeWalker(a.piece);
    const Quaternion start = walker->get_transform()->get_rotation();
    ASSERT_TRUE(walker->MoveTo(b.piece, true, nullptr));
    EXPECT_EQ(Records(), (std::vector<std::string>{"Walker.Notify B 0"})) << "kind 0 to the target at once";
    // Ground to ground: the flag off, speed 10 / 4, state 1.
    EXPECT_EQ(AnimatorRecord::Take(), (std::vector<std::string>{"speed 2.5", "state 1"}));
    EXPECT_NEAR(walker->hopDistance, 0.2f, 1e-5f);
    // The slides: 0 -> 0.4 at 10 units/s (rate 25: steps of 5/12, the last cut to 1), an entry's
    // callback in the frame after its last step (the switch and the jump to 0.6, which starts the
    // next slide in the same frame), 0.6 -> 1.
    std::vector<float> xs;
    std::vector<std::string> records;
    int switchFrame = -1, arrivalFrame = -1, turnDoneFrame = -1;
    const Quaternion facing = Quaternion::LookRotation(Vector3(1, 0, 0), Vector3(0, 1, 0));
    for (int frame = 1; frame <= 40; ++frame)
    {
        harness.Step(kFrame);
        xs.push_back(Position().x);
        for (const std::string& record : Records())
        {
            records.push_back(record);
            if (record == "Walker.Notify B 1")
                switchFrame = frame;
            if (record == "Walker.Arrived")
                arrivalFrame = frame;
        }
        if (turnDoneFrame < 0 && Quaternion::Angle(walker->get_transform()->get_rotation(), facing) < 1e-3f)
            turnDoneFrame = frame;
        if (frame == 2)
        {
            EXPECT_GT(Quaternion::Angle(walker->get_transform()->get_rotation(), start), 0.0f) << "the turn runs beside the slide";
        }
    }
    EXPECT_EQ(records, (std::vector<std::string>{"Walker.Notify B 1", "Walker.Notify A 2", "Walker.Arrived"}));
    // Position k of a slide is start + (end - start) x 17(17(min(1, k / steps))).
    auto eased = [](float t) { return Smooth(Smooth(std::min(1.0f, t))); };
    ASSERT_GE(xs.size(), 8u);
    EXPECT_NEAR(xs[0], 0.4f * eased(5.0f / 12.0f), 2e-3f);
    EXPECT_NEAR(xs[1], 0.4f * eased(10.0f / 12.0f), 2e-3f);
    EXPECT_NEAR(xs[2], 0.4f, 1e-5f) << "the own point";
    EXPECT_EQ(switchFrame, 4);
    EXPECT_NEAR(walker->hopDistance, -0.2f, 1e-5f) << "negated at the switch";
    EXPECT_NEAR(xs[3], 0.6f + 0.4f * eased(5.0f / 12.0f), 2e-3f) << "jumped, and the next slide begun";
    EXPECT_NEAR(xs[5], 1.0f, 1e-5f);
    EXPECT_EQ(arrivalFrame, 7);
    EXPECT_EQ(walker->GetStandingPiece(), b.piece);
    EXPECT_EQ(walker->destination, b.piece) << "the destination stays the piece reached";
    EXPECT_EQ(b.piece->attachment.ObjectStart(), walker.ObjectStart());
    EXPECT_EQ(a.piece->attachment, nullptr);
    // The turn, restarted from where it was when the hop re-parented the walker (frame 4), takes
    // its 0.5 s from there.
    EXPECT_EQ(turnDoneFrame, 4 + 30);
    EXPECT_EQ(AnimatorRecord::TakeStates(), (std::vector<std::string>{"state 0"})) << "idle on arrival";
}

TEST_F(WaypointWalkerTest, MoveToTheStandingPieceIsOneSlide)
{
    MakeLine();
    walker = MakeWalker(a.piece);
    walker->get_transform()->set_position(Vector3(0.25f, 0, 0));
    const Quaternion before = walker->get_transform()->get_rotation();
    ASSERT_TRUE(walker->MoveTo(a.piece, true, nullptr));
    EXPECT_TRUE(AnimatorRecord::Take().empty()) << "already idle";
    const int frames = StepWhileMoving();
    // 0.25 units at 10 units/s: rate 40, two steps (2/3, then the cut to 1), then the entry's
    // callback a frame later.
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(Records(), (std::vector<std::string>{"Walker.Arrived"}));
    EXPECT_NEAR(Position().x, 0.0f, 1e-6f);
    EXPECT_EQ(Quaternion::Angle(walker->get_transform()->get_rotation(), before), 0.0f) << "no turn";
    EXPECT_EQ(walker->hopDistance, 0.0f);

    // An entry within 0.001 is reached without a transition.
    walker->get_transform()->set_position(Vector3(0.0005f, 0, 0));
    walker->ClearDestination();
    ASSERT_TRUE(walker->MoveTo(a.piece, true, nullptr));
    harness.Step(kFrame);
    EXPECT_EQ(Records(), (std::vector<std::string>{"Walker.Arrived"}));
    EXPECT_NEAR(Position().x, 0.0005f, 1e-7f) << "not moved";
}

TEST_F(WaypointWalkerTest, ALinkLostMidSlideInterrupts)
{
    MakeLine(nullptr, 0.1f);
    walker = MakeWalker(a.piece);
    ASSERT_TRUE(walker->MoveTo(b.piece, true, nullptr));
    harness.Step(kFrame);
    const float reached = Position().x;
    Unlink(a.points[1], b.points[0]);
    harness.Step(kFrame);
    EXPECT_EQ(Records(), (std::vector<std::string>{"Walker.Notify B 0", "Walker.Interrupted"}));
    Steps(10);
    EXPECT_EQ(Position().x, reached) << "the walker stays where the slide left it";
    EXPECT_EQ(walker->GetStandingPiece(), a.piece);
    EXPECT_TRUE(Records().empty());
}

TEST_F(WaypointWalkerTest, ATurnSurvivesReparenting)
{
    // A under one frame, B and C under another turned 30 degrees: the hop re-parents mid-turn.
    TransformRef first = Object("First");
    TransformRef second = Object("Second");
    second->set_rotation(Quaternion::Euler(0, 30, 0));
    MakeLine();
    a.collider->SetParent(first, true);
    b.collider->SetParent(second, true);
    c.collider->SetParent(second, true);
    walker = MakeWalker(a.piece);
    ASSERT_TRUE(walker->MoveTo(b.piece, true, nullptr));
    Steps(40);
    EXPECT_EQ(walker->get_transform()->get_parent(), second);
    EXPECT_LT(Quaternion::Angle(walker->get_transform()->get_rotation(), Quaternion::LookRotation(Vector3(1, 0, 0), Vector3(0, 1, 0))), 0.05f);
}

TEST_F(WaypointWalkerTest, NoTurnWithoutARateOrADirection)
{
    MakeLine();
    walker = MakeWalker(a.piece);
    const Quaternion before = walker->get_transform()->get_rotation();
    for (float rate : {0.0f, -1.0f, std::nanf("")})
    {
        walker->turnRate = rate;
        walker->TurnTowardsLink(a.points[1], b.points[0]);
        Steps(2);
        EXPECT_EQ(Quaternion::Angle(walker->get_transform()->get_rotation(), before), 0.0f) << rate;
    }
    // A point at its piece's centre gives no direction: the rotation stays (no snap to identity).
    walker->turnRate = 2.0f;
    walker->get_transform()->set_rotation(Quaternion::Euler(0, 45, 0));
    b.points[0]->get_transform()->set_position(Vector3(1, 0, 0));
    walker->TurnTowardsLink(a.points[1], b.points[0]);
    Steps(40);
    EXPECT_LT(Quaternion::Angle(walker->get_transform()->get_rotation(), Quaternion::Euler(0, 45, 0)), 1e-3f);
    // Below 0.1 degree the turn is applied in its first step; from 0.1 degree on it takes 0.5 s
    // (30 steps) whatever its size.
    walker->StartTurn(Quaternion::Euler(0, 45.05f, 0));
    harness.Step(kFrame);
    EXPECT_LT(Quaternion::Angle(walker->get_transform()->get_localRotation(), Quaternion::Euler(0, 45.05f, 0)), 1e-3f);
    for (float angle : {0.2f, 1.0f, 170.0f})
    {
        SCOPED_TRACE(angle);
        walker->get_transform()->set_localRotation(Quaternion::get_identity());
        const Quaternion target = Quaternion::Euler(0, angle, 0);
        walker->StartTurn(target);
        int frames = 0;
        // The yaw within a ten-thousandth of the target's (one step before the end it is 0.3% short).
        while (std::fabs(walker->get_transform()->get_localEulerAngles().y - angle) > angle * 1e-4f && frames < 100)
        {
            harness.Step(kFrame);
            ++frames;
        }
        EXPECT_EQ(frames, 30);
    }
}

TEST_F(WaypointWalkerTest, LiftAndHopVisuals)
{
    MakeLine();
    GameObject& made = harness.NewGameObject("Walker");
    walker = Add<RecordingWalker>(made);
    TransformRef lifted = Object("Lifted", walker->get_transform());
    TransformRef hop = Object("Hop", walker->get_transform());
    walker->liftedVisual = lifted;
    walker->hopVisual = Add<Brelloq::SceneMarker>(*static_cast<GameObject*>(GameTestSupport::NativeOf(hop->get_gameObject())));
    walker->WakeUp();
    ASSERT_TRUE(walker->hopVisualCopy);
    EXPECT_EQ(walker->animatedParts.get_Length(), 2);
    walker->AttachTo(a.piece, false);
    walker->liftDistance = 0.3f;
    // In sight: lifted toward the camera (minus its forward, (0, 0, -1) here) by max(lift, hop, 0).
    rays.hits = {rays.HitOn(a.collider, 10.0f)};
    flow->linkVersion++;
    const struct
    {
        float hop;
        float lift;
        bool hopShown;
    } rows[] = {{0.0f, 0.3f, false}, {0.5f, 0.5f, false}, {0.7f, 0.7f, true}, {-0.8f, 0.3f, true}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.hop);
        walker->hopDistance = row.hop;
        walker->UpdateLift();
        EXPECT_NEAR(lifted->get_localPosition().z, -row.lift, 1e-5f);
        EXPECT_EQ(walker->hopVisual->get_enabled(), row.hopShown);
        if (row.hopShown)
        {
            EXPECT_NEAR(hop->get_localPosition().z, -row.hop, 1e-5f);
        }
    }
    // Out of sight: no lift.
    rays.hits.clear();
    flow->linkVersion++;
    walker->hopDistance = 0.7f;
    walker->UpdateLift();
    EXPECT_EQ(lifted->get_localPosition().z, 0.0f);
}

TEST_F(WaypointWalkerTest, ContactsAndPlacement)
{
    ScriptedColliders colliders;
    struct LayersBack
    {
        // S(): the static constructor has run, so what is put back is a made table.
        Brelloq::LayerTable::Statics saved = Brelloq::LayerTable::S();
        ~LayersBack() { Brelloq::LayerTable::StaticsStorage() = saved; }
    } layersBack;
    Brelloq::LayerTable::StaticsStorage().pickMask = (1 << 8) | (1 << 10);
    Brelloq::LayerTable::StaticsStorage().pieceLayer = 9;
    MakeLine();
    walker = MakeWalker(a.piece);
    walker->blockingLayers = 1 << 10;
    const struct
    {
        uint32_t layer;
        std::vector<std::string> records;
    } rows[] = {{3, {}}, {8, {"Walker.Contact"}}, {10, {"Walker.Interrupted", "Walker.Contact"}}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.layer);
        walker->OnContactWith(ScriptedColliders::Give(rays, Object("Touched"), row.layer));
        EXPECT_EQ(Records(), row.records);
    }
    // Placement: the overlap's nearest accepted piece collider first.
    mr::Ref<OndrelEngine::Collider> nearCollider = ScriptedColliders::Give(rays, b.collider, 9);
    mr::Ref<OndrelEngine::Collider> farCollider = ScriptedColliders::Give(rays, c.collider, 9);
    ScriptedColliders::overlap = {farCollider.ObjectStart(), nearCollider.ObjectStart()};
    walker->get_transform()->set_position(Vector3(1.1f, 0, 0));
    a.piece->attachment = nullptr;
    EXPECT_TRUE(walker->AttachToPieceHere());
    EXPECT_EQ(walker->GetStandingPiece(), b.piece);
    // No piece in the overlap and no collider under the parent: false (an empty result is no failure).
    ScriptedColliders::overlap = {ScriptedColliders::Give(rays, Object("Bare"), 9).ObjectStart()};
    EXPECT_FALSE(walker->AttachToPieceHere());
    EXPECT_FALSE(walker->AttachToFirstPieceOf(Object("Nothing")));
    // Then the pieces under the walker's parent, when its first child carries a collider.
    b.piece->attachment = nullptr;
    TransformRef holder = Object("Holder");
    c.collider->SetParent(holder, true); // C's piece-layer collider object
    walker->get_transform()->SetParent(holder, true);
    EXPECT_TRUE(walker->AttachToPieceHere());
    EXPECT_EQ(walker->GetStandingPiece(), c.piece);
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
}

TEST_F(WaypointWalkerTest, ZoneList)
{
    MakeLine();
    walker = MakeWalker(a.piece);
    mr::Ref<Brelloq::WalkerZone> zone = Zone("Zone");
    EXPECT_TRUE(walker->IsZoneAllowed(zone)) << "an empty list allows every zone";
    EXPECT_TRUE(walker->IsZoneAllowed(nullptr));
    walker->RegisterZone(zone);
    walker->RegisterZone(zone);
    EXPECT_EQ(CountLog("WaypointWalker: the zone is registered already: Zone"), 1);
    EXPECT_TRUE(walker->IsZoneAllowed(zone));
    EXPECT_FALSE(walker->IsZoneAllowed(Zone("Other")));
    walker->UnregisterZone(zone);
    walker->UnregisterZone(zone);
    EXPECT_EQ(CountLog("WaypointWalker: the zone is not registered: Zone"), 1);
    EXPECT_FALSE(walker->HasZones());
}
} // namespace
