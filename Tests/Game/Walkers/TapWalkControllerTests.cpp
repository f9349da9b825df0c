// The tap walk controller over the walker tests' line of pieces (D - A - B - C, one unit apart,
// the walker on A), with picks answered by a scripted linker and the game clock scripted: the tap
// interval, the choice among several hits, a tap on the current destination, a refused next piece,
// natural and stopped ends, the pending destinations, the blocking layer and when the target
// marker is shown; and the target marker itself.
#include "Game/Input/TapEventSource.h"
#include "Game/Input/TargetMarker.h"
#include "Game/Tasks/TaskUtil.h"
#include "Game/Walkers/TapWalkController.h"
#include "Game/Walkers/WalkerZone.h"
#include "Platform/ManagedRuntime/GcHeap.h"
#include "Tests/Game/Walkers/WalkerTestSupport.h"

namespace
{
using namespace WalkerTestSupport;
using Brelloq::TapWalkController;
using Brelloq::TargetMarker;

// Runs the walker on taps whose time and hits the test decides, then reads back the pending path,
// the picked pieces, the animator states and the marker. A tap goes through TapAt, which sets the
// clock and the picker's answer before calling OnTap; the walk then advances as the test steps
// frames. The time is static because its fake is a plain function pointer that can capture
// nothing, and building a fixture sets it back to 0. Since the clock stands still between taps,
// their times must be more than the tap interval apart to be accepted.
struct ScriptedClock
{
    static inline float now = 0.0f;
    bool reset = [] {
        now = 0.0f;
        return true;
    }();
    Fake time{"OndrelEngine.Time::get_time", +[]() { return now; }};
};

class TapWalkTest : public WalkerTest
{
protected:
    // A member, so the fake time is in place and at 0 before SetUp makes the walker.
    ScriptedClock clock;
    mr::Ref<GameFixture::PickingLinker> picker;
    BuiltPiece d;
    int selectionChanges = 0;

    void SetUp() override
    {
        WalkerTest::SetUp();
        picker = mr::New<GameFixture::PickingLinker>();
        // The flow and the fixture both get the picker before the line is built, so no piece is
        // made while another linker is in place.
        flow->proximityLinker = picker;
        linker = picker;
        MakeLine();
        d = MakePiece("D", Vector3(-1, 0, 0), {Vector3(-0.5f, 0, 0), Vector3(0.5f, 0, 0)}, true);
        // D's second point lies at -1 + 0.5 = -0.5, on the side facing A, and so it is joined to
        // A's first point.
        Link(d.points[1], a.points[0]);
        walker = MakeWalker(a.piece);
        // The scene set-up's link rebuild: the path search reads the links without refreshing.
        for (BuiltPiece* built : {&a, &b, &c, &d})
            built->piece->GetLinkedPieces(nullptr, true);
        walker->add_SelectionChanged(mr::New<System::Action<>>(mr::FromLambda([this]() { ++selectionChanges; })));
    }
    void TearDown() override
    {
        // Dropped here because the members would otherwise hold these objects until the fixture's
        // destructor, after the base tear-down.
        picker = nullptr;
        d = BuiltPiece();
        WalkerTest::TearDown();
    }
    void Picks(std::initializer_list<PieceRef> pieces)
    {
        // Cleared first, so a tap is not answered by the hits of the one before. Order and null
        // entries are kept, as tests depend on both.
        picker->picks->Clear();
        for (PieceRef piece : pieces)
            picker->picks->Add(piece);
    }
    // A tap at the time given, answered by the pieces.
    void TapAt(float time, std::initializer_list<PieceRef> pieces)
    {
        ScriptedClock::now = time;
        Picks(pieces);
        walker->OnTap(500.0f, 500.0f);
    }
    std::string Pending() { return Names(walker->GetPendingDestinations()); }
    // The piece's collider hung under a new frame object at position: the piece's grandparent.
    TransformRef Frame(const BuiltPiece& piece, Vector3 position)
    {
        TransformRef frame = Object("Frame", nullptr, position);
        // Passing true keeps the world position, so the piece stays in the line wherever the frame
        // stands.
        piece.collider->SetParent(frame, true);
        return frame;
    }
    mr::Ref<TargetMarker> Marker()
    {
        mr::Ref<TargetMarker> marker = Add<TargetMarker>(harness.NewGameObject("Marker"));
        // The walker is not handed the marker; it has to find it as the singleton.
        EXPECT_TRUE(TargetMarker::SingletonExists());
        return marker;
    }
};

TEST_F(TapWalkTest, TapsWithinTheIntervalAreIgnored)
{
    // 0.4f - 0.25f is exactly 0.15f: the interval must be exceeded.
    struct Case
    {
        float time;
        // The running total, not the picks of this tap. Taps at 0.35 and 0.40 come 0.10 and 0.15
        // after the accepted 0.25 and add none; 0.41 comes 0.16 after it and adds one. An ignored
        // tap must not restart the interval, or 0.41 would be measured from 0.40 and ignored too.
        int picks;
    } cases[] = {{0.25f, 1}, {0.35f, 1}, {0.40f, 1}, {0.41f, 2}};
    for (const Case& tap : cases)
    {
        TapAt(tap.time, {});
        EXPECT_EQ(picker->pickCalls, tap.picks) << "a tap at " << tap.time;
    }
    EXPECT_EQ(walker->lastPickTime, 0.41f);
}

TEST_F(TapWalkTest, TheShortestPathWinsAndTheEarlierHitOnEqualLength)
{
    struct Case
    {
        const char* name;
        std::vector<PieceRef> hits;
        std::string pending;
        int errors;
    } cases[] = {
        {"shorter of two", {c.piece, b.piece}, "B", 0},
        {"equal length, B first", {b.piece, d.piece}, "B", 0},
        {"equal length, D first", {d.piece, b.piece}, "D", 0},
        {"a null hit is logged and skipped", {nullptr, c.piece}, "B C", 1},
    };
    for (const Case& test : cases)
    {
        harness.Log().Clear();
        mr::Ref<Brelloq::ConnectablePiece::PieceList> hits = mr::New<Brelloq::ConnectablePiece::PieceList>();
        for (PieceRef hit : test.hits)
            hits->Add(hit);
        walker->WalkToAny(hits);
        EXPECT_EQ(Pending(), test.pending) << test.name;
        EXPECT_EQ(CountLogOfType(LogType_Error), test.errors) << test.name;
        // No frame is stepped in this loop, so after the stop the next row again starts from A
        // with no walk under way.
        walker->StopWalking();
    }
}

TEST_F(TapWalkTest, AHitThatHidesItsPointsWithAPointInSightIsSkipped)
{
    b.piece->disablePointsInSight = true;
    for (PointRef point : b.points)
    {
        // Stamped with the current link version, so the inSight set by hand counts as up to date.
        point->linkStamp = flow->linkVersion;
        point->inSight = true;
    }
    mr::Ref<Brelloq::ConnectablePiece::PieceList> hits = mr::New<Brelloq::ConnectablePiece::PieceList>();
    // B comes first and is as near as D, so it would win the tie if it were not skipped.
    hits->Add(b.piece);
    hits->Add(d.piece);
    walker->WalkToAny(hits);
    EXPECT_EQ(Pending(), "D");
}

TEST_F(TapWalkTest, ATapOnTheDestinationKeepsTheWalk)
{
    TapAt(1.0f, {c.piece});
    mr::Ref<Brelloq::Task> walk = walker->walkTask;
    Steps(3);
    ASSERT_TRUE(walker->IsMoving());
    const int before = selectionChanges;
    // D is the shorter way from A, yet C among the hits is the current destination and keeps the
    // walk. The selection still changes once and takes over the new hits.
    TapAt(2.0f, {c.piece, d.piece});
    EXPECT_EQ(walker->walkTask, walk) << "the walk goes on";
    EXPECT_EQ(selectionChanges, before + 1);
    EXPECT_EQ(Names(walker->pickedPieces), "C D");
    StepWhileMoving();
    // The way to C has two legs; these frames let the second one begin before the stepping
    // resumes.
    Steps(2);
    StepWhileMoving();
    EXPECT_EQ(walker->GetStandingPiece(), c.piece);
}

TEST_F(TapWalkTest, ARefusedNextPieceEndsTheWalkIdleWithTheSelectionCleared)
{
    TapAt(1.0f, {c.piece});
    ASSERT_EQ(Names(walker->pickedPieces), "C");
    // Unlinked after the path was chosen, so the refusal is met on the way, at B, and not by the
    // path search.
    Unlink(b.points[1], c.points[0]);
    AnimatorRecord::Take();
    // The limit of 200 frames makes a walk that does not end fail the checks below instead of
    // hanging the test.
    for (int i = 0; i < 200 && Brelloq::TaskUtil::IsRunning(walker->walkTask); ++i)
        harness.Step(kFrame);
    EXPECT_EQ(walker->GetStandingPiece(), b.piece);
    EXPECT_EQ(walker->pickedPieces->get_Count(), 0);
    const std::vector<std::string> states = AnimatorRecord::TakeStates();
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), "state 0") << "idle";
}

TEST_F(TapWalkTest, ANaturalEndRequestsOneCollectionAndAStoppedWalkNone)
{
    TapAt(1.0f, {b.piece});
    const uint64_t before = mr::GcHeap::CollectionCount();
    AnimatorRecord::Take();
    for (int i = 0; i < 200 && Brelloq::TaskUtil::IsRunning(walker->walkTask); ++i)
        harness.Step(kFrame);
    // Gives the collection requested at the walk's end two frames to take place before it is
    // counted.
    Steps(2);
    EXPECT_EQ(mr::GcHeap::CollectionCount(), before + 1);
    const std::vector<std::string> states = AnimatorRecord::TakeStates();
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), "state 0");

    TapAt(2.0f, {c.piece});
    Steps(3);
    walker->StopWalking();
    // Throws away what was recorded up to and including the stop, so the check below covers the
    // five frames after it.
    AnimatorRecord::Take();
    Steps(5);
    EXPECT_EQ(mr::GcHeap::CollectionCount(), before + 1) << "a stopped walk requests none";
    EXPECT_TRUE(AnimatorRecord::TakeStates().empty());
}

TEST_F(TapWalkTest, PendingDestinationsLayerAndAxisModes)
{
    EXPECT_EQ(Pending(), "") << "idle: nothing pending";
    TapAt(1.0f, {c.piece});
    EXPECT_EQ(Pending(), "B C") << "standing on A, which is not in the path";
    StepWhileMoving();
    Steps(2);
    while (walker->GetStandingPiece() != b.piece && walker->IsMoving())
        harness.Step(kFrame);
    ASSERT_EQ(walker->GetStandingPiece(), b.piece);
    EXPECT_EQ(Pending(), "C") << "the path after the standing piece";

    mr::Array<int32_t> entries = mr::Array<int32_t>::New(Brelloq::LayerTable::kEntryCount);
    entries[4] = 12;
    Brelloq::LayerTable::StaticsStorage().layerEntries = entries;
    // WakeUp has to follow the change of table, as it works out the mask again: entry 4 holds 12,
    // which gives 1 << 12.
    walker->WakeUp();
    EXPECT_EQ(walker->blockingLayers, 1 << 12);
    for (int32_t mode = 0; mode < 6; ++mode)
        EXPECT_EQ(walker->AcceptsAxisMode(mode), mode != 4) << mode;
    // The qualified name calls this class's own version, without virtual dispatch.
    const Brelloq::FloatRange turns = walker->TapWalkController::GetTurnRange();
    EXPECT_EQ(turns.min, -60.0f);
    EXPECT_EQ(turns.max, 60.0f);
}

TEST_F(TapWalkTest, TheMarkerIsShownOnlyWithInteractionAndNoZones)
{
    mr::Ref<TargetMarker> marker = Marker();
    flow->interactionEnabled->set_Value(false);
    TapAt(1.0f, {d.piece});
    EXPECT_FALSE(marker->refresh) << "interaction locked";
    flow->interactionEnabled->set_Value(true);
    // Ends the walk to D, so the next tap on D is not taken as one on the current destination.
    walker->StopWalking();
    mr::Ref<Brelloq::WalkerZone> zone = Add<Brelloq::WalkerZone>(harness.NewGameObject("Zone"));
    walker->RegisterZone(zone);
    TapAt(2.0f, {d.piece});
    EXPECT_FALSE(marker->refresh) << "a zone leads the walker";
    walker->UnregisterZone(zone);
    TransformRef frame = Frame(d, Vector3(-1, 0, 0));
    TapAt(3.0f, {d.piece});
    EXPECT_TRUE(marker->refresh);
    EXPECT_EQ(marker->target, frame) << "the piece's grandparent";
}

TEST_F(TapWalkTest, ATapMarksTheFirstPieceAmongItsHits)
{
    mr::Ref<TargetMarker> marker = Marker();
    mr::Ref<GameFixture::DoneProbe> indicator = Add<GameFixture::DoneProbe>(harness.NewGameObject("Indicator"));
    indicator->answer = true;
    marker->indicator = indicator;
    // Empties the record, so a probe call found later belongs to this tap.
    TakeFrames();
    TransformRef frame = Frame(b, Vector3(1, 0, 0));
    TapAt(1.0f, {nullptr, b.piece});
    EXPECT_EQ(marker->target, frame);
    Steps(2);
    bool activated = false;
    // The indicator's own step check appearing in the record is the evidence that it was
    // activated.
    for (const std::string& record : TakeFrames())
        activated = activated || record.find("Probe.IsStepDone") != std::string::npos;
    EXPECT_TRUE(activated) << "the indicator is activated";
}

TEST_F(TapWalkTest, TheMarkerTakesItsSecondLookOnlyWhenNoTapHasFoundAWay)
{
    mr::Ref<TargetMarker> marker = Marker();
    marker->firstLook = Object("FirstLook")->get_gameObject();
    marker->secondLook = Object("SecondLook")->get_gameObject();
    TransformRef frame = Frame(c, Vector3(2, 1, 0));
    struct Case
    {
        bool found;
        // The rows share one marker and their order matters: after a show with found true, the
        // last row's false no longer brings the second look back.
        bool second;
    } cases[] = {{false, true}, {true, false}, {false, false}};
    for (const Case& show : cases)
    {
        marker->Show(c.piece, show.found);
        EXPECT_TRUE(marker->refresh);
        // Show just sets refresh; the looks and the position are applied here, called by hand in
        // place of a frame.
        marker->LateUpdate();
        EXPECT_EQ(marker->secondLook->get_activeSelf(), show.second) << show.found;
        EXPECT_EQ(marker->firstLook->get_activeSelf(), !show.second) << show.found;
    }
    // The frame was put at height 1 and the line lies at 0, so a marker placed on the piece itself
    // would fail.
    EXPECT_EQ(marker->get_transform()->get_position(), frame->get_position()) << "placed on the piece's frame";
    c.piece->disablePointsInSight = true;
    marker->Show(c.piece, true);
    // Also requires the last LateUpdate to have cleared refresh, since an ignored Show leaves it
    // as it was.
    EXPECT_FALSE(marker->refresh) << "a piece that hides its points is ignored";
}

TEST_F(TapWalkTest, TheTapSourceRaisesEachTapToTheWalker)
{
    mr::Ref<Brelloq::TapEventSource> source = Add<Brelloq::TapEventSource>(harness.NewGameObject("Taps"));
    ASSERT_TRUE(Brelloq::TapEventSource::SingletonExists());
    // Called once the source exists, so the walker can find the singleton and listen to it.
    walker->WakeUp();
    ScriptedClock::now = 1.0f;
    Picks({b.piece});
    source->RaiseTapped(10.0f, 20.0f);
    // Exactly one pick for one raised tap: a walker listening twice would be caught here.
    EXPECT_EQ(picker->pickCalls, 1);
    EXPECT_EQ(Pending(), "B");
}
} // namespace
