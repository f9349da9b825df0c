// The hinge roller over a row of board tiles (boxes of the query seam on the piece layer, each
// with a top face piece) under a camera looking down: a roll's timing and exact end, the queue of
// one, the refused roll's wiggle and cue, a weak direction that does nothing, the rotate errors;
// and the hint guide over it: recording, the guide's steps and where the hint goes, and nothing
// shown while interaction is locked.
#include <cmath>

#include "Game/Audio/AudioCueManager.h"
#include "Game/Pieces/HingeRollMover.h"
#include "Game/Pieces/MoveHintGuide.h"
#include "Tests/Game/Picking/PickTestSupport.h"
#include "Tests/Support/Managed/GameFixture/PieceFixture.h"

namespace
{
using namespace PickTestSupport;
using Brelloq::HingeRollMover;
using Brelloq::MoveHintGuide;
using Brelloq::RollEvent;
using OndrelEngine::Quaternion;

// Sets up the board, the cube and its roller for the tests below. MakeTiles must come before
// MakeRoller, because the roller looks for its support in the first steps. Each finished or
// started roll is judged through three things: the events collected in rolls, the cue counter and
// the cube's transform.
class HingeRollTest : public PickTest
{
protected:
    TransformRef boardRoot;
    std::vector<Board> tiles;
    TransformRef cube;
    mr::Ref<HingeRollMover> roller;
    std::vector<mr::Ref<RollEvent>> rolls;

    void SetUp() override
    {
        PickTest::SetUp();
        harness.UseTimeManager();
        // Looking straight down on the board.
        camera->get_transform()->set_position(Vector3(0, 10, 0));
        // A quarter turn about x takes the camera's forward from +z to -y.
        camera->get_transform()->set_rotation(Quaternion::AngleAxis(90.0f, Vector3(1, 0, 0)));
        boardRoot = Object("Board");
    }
    void TearDown() override
    {
        // The fixture's own references to the roller and its events are dropped before the base
        // class takes the world down.
        roller = nullptr;
        rolls.clear();
        PickTest::TearDown();
    }
    // Tiles of unit size at x = 0, 1, ... (the piece layer; its name is unknown here, so 31).
    void MakeTiles(int count)
    {
        // PickTest sets the layer to -1, and -1 & 31 gives 31, a valid layer number for the query
        // box.
        const int32_t layer = Brelloq::LayerTable::get_pieceLayer() & 31;
        for (int i = 0; i < count; ++i)
        {
            // The inner empty list makes one piece without connection points.
            Board tile = MakeBoard("Tile" + std::to_string(i), Vector3(static_cast<float>(i), 0, 0), Vector3(1, 1, 1), {{}}, layer);
            // Keeps the world position, so the tiles stay in their row under the common parent.
            tile.collider->SetParent(boardRoot, true);
            // The tile's piece is its top face.
            tile.pieces[0]->get_transform()->set_position(Vector3(static_cast<float>(i), 0.5f, 0));
            tiles.push_back(tile);
        }
    }
    // A unit cube standing on tile 0: six faces, each a piece with a point on each edge.
    void MakeRoller(bool start = true)
    {
        // The centre at y = 1 puts the bottom face at y = 0.5, exactly on the top of tile 0.
        cube = Object("Cube", nullptr, Vector3(0, 1, 0));
        GameObject& cubeObject = *static_cast<GameObject*>(GameTestSupport::NativeOf(cube->get_gameObject()));
        const Vector3 normals[6] = {Vector3(0, 1, 0), Vector3(0, -1, 0), Vector3(1, 0, 0), Vector3(-1, 0, 0), Vector3(0, 0, 1), Vector3(0, 0, -1)};
        // In the order of the normals, each turn takes the up vector onto its face's normal. For
        // example, -90 degrees about z takes (0, 1, 0) to (1, 0, 0). The roller reads a face's
        // direction from its up, so the two tables must stay in step.
        const Quaternion turns[6] = {Quaternion::get_identity(), Quaternion::AngleAxis(180, Vector3(1, 0, 0)), Quaternion::AngleAxis(-90, Vector3(0, 0, 1)),
            Quaternion::AngleAxis(90, Vector3(0, 0, 1)), Quaternion::AngleAxis(90, Vector3(1, 0, 0)), Quaternion::AngleAxis(-90, Vector3(1, 0, 0))};
        const Vector3 axes[3] = {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
        for (int f = 0; f < 6; ++f)
        {
            const Vector3 centre = Vector3(0, 1, 0) + normals[f] * 0.5f;
            TransformRef face = Object("Face" + std::to_string(f), cube, centre);
            face->set_rotation(turns[f]);
            PieceRef piece = Add<ConnectablePiece>(*static_cast<GameObject*>(GameTestSupport::NativeOf(face->get_gameObject())));
            piece->points = mr::Array<PointRef>::New(4);
            int at = 0;
            for (const Vector3& axis : axes)
            {
                // Skips the axis along the normal. The two axes left, with two signs each, fill
                // exactly the four entries: the top face gets points at (0.5, 1.5, 0), (-0.5, 1.5,
                // 0), (0, 1.5, 0.5) and (0, 1.5, -0.5).
                if (std::fabs(Vector3::Dot(axis, normals[f])) > 0.5f)
                    continue;
                for (float sign : {1.0f, -1.0f})
                {
                    // Object sets the world position after parenting, so the face's turn does not
                    // move the point off its edge.
                    TransformRef edge = Object("Face" + std::to_string(f) + ".e" + std::to_string(at), face, centre + axis * (0.5f * sign));
                    piece->points[at++] = Add<ConnectionPoint>(*static_cast<GameObject*>(GameTestSupport::NativeOf(edge->get_gameObject())));
                }
            }
            // Called once the array is full, as MakeBoard does for its pieces.
            piece->InitializePoints();
        }
        // Added last, when all six faces and their points exist for it to find.
        roller = Add<HingeRollMover>(cubeObject);
        roller->nudgeAxis = Vector3();
        // The handler holds a plain pointer to the fixture and keeps the events in the order they
        // are raised.
        roller->add_moved(mr::New<HingeRollMover::RollHandler>(mr::FromLambda([this](mr::Ref<RollEvent> roll) { rolls.push_back(roll); })));
        // The guide's tests pass false so that the guide can be added and set up before the first
        // step runs.
        if (start)
            Steps(2);
    }
    // A running total that is not reset here, so tests compare it with a reading taken before the
    // move.
    int Cues() { return Brelloq::AudioCueManager::StaticsStorage().cueRequests; }
    // The limit of 120 steps is two seconds of game time; a roll that never ends fails the later
    // expectations instead of hanging the test.
    int StepsUntilStill(int limit = 120)
    {
        int steps = 0;
        while (roller->IsRolling() && steps < limit)
        {
            harness.Step(1.0f / 60.0f);
            ++steps;
        }
        return steps;
    }
    static void ExpectRotation(Quaternion got, Quaternion want)
    {
        // A quaternion and its negative are the same rotation, hence the absolute value. The dot
        // product is the cosine of half the angle between them, so a tolerance of 1e-5 allows
        // about half a degree.
        const float dot = std::fabs(got.x * want.x + got.y * want.y + got.z * want.z + got.w * want.w);
        EXPECT_NEAR(dot, 1.0f, 1e-5f) << got.x << " " << got.y << " " << got.z << " " << got.w;
    }
};

TEST_F(HingeRollTest, ARollLastsAQuarterSecondAndEndsExactlyNinetyDegreesFurther)
{
    MakeTiles(3);
    MakeRoller();
    ASSERT_EQ(roller->supportGroups->get_Count(), 1);
    EXPECT_EQ(roller->supportGroups->get_Item(0), tiles[0].pieces[0]);
    EXPECT_EQ(tiles[0].pieces[0]->attachment.ObjectStart(), roller.ObjectStart()) << "the roller occupies what it rests on";

    const int cues = Cues();
    // The cue and the event come at once, within Move, before any frame has passed.
    roller->Move(Vector3(1, 0, 0));
    ASSERT_TRUE(roller->IsRolling());
    EXPECT_EQ(Cues(), cues + 1) << "the roll's cue";
    ASSERT_EQ(rolls.size(), 1u);
    EXPECT_EQ(rolls[0]->direction, Vector3(1, 0, 0));
    EXPECT_EQ(rolls[0]->normal, Vector3(0, 1, 0)) << "the negated up of the bottom face";

    // One increment per frame from the frame after the start: 15 at 1/60 s and speed 4.
    int turning = 0;
    Quaternion previous = cube->get_rotation();
    // Counts only the frames in which the cube really turned, so a start frame without motion is
    // left out. At speed 4, 15 frames of 1/60 s give 4 x 0.25 = 1, the whole roll, at 6 degrees a
    // frame.
    for (int frame = 0; frame < 40 && roller->IsRolling(); ++frame)
    {
        harness.Step(1.0f / 60.0f);
        const Quaternion now = cube->get_rotation();
        turning += Quaternion::Angle(previous, now) > 1e-4f ? 1 : 0;
        previous = now;
    }
    EXPECT_FALSE(roller->IsRolling());
    EXPECT_EQ(turning, 15);
    ExpectRotation(cube->get_rotation(), Quaternion::AngleAxis(-90.0f, Vector3(0, 0, 1)));
    // The cube turns about the edge at (0.5, 0.5). Its centre starts 0.5 left of and 0.5 above
    // that edge and ends 0.5 right and 0.5 above, at (1, 1).
    EXPECT_NEAR(cube->get_position().x, 1.0f, 1e-5f);
    EXPECT_NEAR(cube->get_position().y, 1.0f, 1e-5f);
    ASSERT_EQ(roller->supportGroups->get_Count(), 1);
    EXPECT_EQ(roller->supportGroups->get_Item(0), tiles[1].pieces[0]);
    // Occupation must move with the roller; a tile that kept its attachment would still count as
    // taken.
    EXPECT_FALSE(tiles[0].pieces[0]->attachment) << "the tile left is free again";
    // The cube was made without a parent, so it is the roll that puts it under the tiles' parent.
    EXPECT_EQ(cube->get_parent(), boardRoot);
}

TEST_F(HingeRollTest, ASecondMoveDuringARollRunsAfterItAndAThirdIsDropped)
{
    // Four tiles leave room for a third roll, so the end at x = 2 shows that the third move was
    // dropped and not refused for want of a tile.
    MakeTiles(4);
    MakeRoller();
    roller->Move(Vector3(1, 0, 0));
    roller->Move(Vector3(1, 0, 0));
    roller->Move(Vector3(1, 0, 0));
    StepsUntilStill();
    StepsUntilStill(); // the queued one starts as the first ends
    EXPECT_EQ(rolls.size(), 2u);
    EXPECT_NEAR(cube->get_position().x, 2.0f, 1e-4f);
    EXPECT_EQ(roller->supportGroups->get_Item(0), tiles[2].pieces[0]);
}

TEST_F(HingeRollTest, ARefusedMoveWigglesTenDegreesAndBackWithTheRefusalCue)
{
    MakeTiles(1); // nothing to roll onto
    MakeRoller();
    const Quaternion before = cube->get_rotation();
    const int cues = Cues();
    roller->Move(Vector3(1, 0, 0));
    EXPECT_EQ(Cues(), cues + 1);
    // A refused move raises no moved event, so listeners such as the guide do not take it for a
    // roll.
    EXPECT_TRUE(rolls.empty());
    // The wiggle counts as rolling; cancelled is what tells it from a real roll.
    ASSERT_TRUE(roller->IsRolling());
    EXPECT_TRUE(roller->cancelled);
    float widest = 0.0f;
    while (roller->IsRolling())
    {
        harness.Step(1.0f / 60.0f);
        // Keeps the largest angle from the start, since the wiggle returns and its end alone would
        // show nothing.
        widest = std::max(widest, Quaternion::Angle(before, cube->get_rotation()));
    }
    EXPECT_NEAR(widest, 10.0f, 1e-3f);
    ExpectRotation(cube->get_rotation(), before);
    EXPECT_FALSE(roller->cancelled) << "cleared when the wiggle ends";
    // The roller still rests on the tile it never left.
    EXPECT_EQ(roller->supportGroups->get_Item(0), tiles[0].pieces[0]);
}

TEST_F(HingeRollTest, AWeakDirectionDoesNothingAndRotateRefusesSeveralAnglesAtOnce)
{
    MakeTiles(3);
    MakeRoller();
    const int cues = Cues();
    // Best score: 0.5 x 0.4 = 0.2, below the accepted 0.25.
    roller->Move(Vector3(0.4f, 0, 0));
    EXPECT_FALSE(roller->IsRolling());
    EXPECT_EQ(Cues(), cues);
    EXPECT_TRUE(rolls.empty());

    const Quaternion before = cube->get_rotation();
    mr::Array<float> angles = mr::Array<float>::New(2);
    angles[0] = 10.0f;
    angles[1] = -10.0f;
    // Both flags are false, so the two angles come with a rotation that is not animated. The call
    // is refused with one error, and the cube neither turns nor starts rolling.
    roller->Rotate(roller->groups->get_Item(1)->points[0].Get(), false, false, angles);
    EXPECT_EQ(CountLog("HingeRollMover.Rotate: several angles need an animated rotation"), 1);
    ExpectRotation(cube->get_rotation(), before);
    EXPECT_FALSE(roller->IsRolling());
}

// Adds a registry of recordings, a hint object and a view that records being shown or hidden. A
// guide on the cube either writes the rolls into the registry or follows the recording that
// MakeGuide put there.
class MoveHintGuideTest : public HingeRollTest
{
protected:
    mr::Ref<Brelloq::MoveRecordingRegistry> registry;
    mr::Ref<MoveHintGuide> guide;
    TransformRef hint;
    mr::Ref<GameFixture::StateRecorder> view;

    void SetUp() override
    {
        HingeRollTest::SetUp();
        registry = OndrelEngine::ScriptableObject::CreateInstance<Brelloq::MoveRecordingRegistry>();
        // The instance is class-wide, so it is set before a guide is made and cleared again in
        // TearDown, or the next test would meet this one's registry.
        Brelloq::MoveRecordingRegistry::StaticsStorage().instance = registry;
        hint = Object("Hint");
        view = Add<GameFixture::StateRecorder>(harness.NewGameObject("HintView"));
        MakeTiles(4);
    }
    void TearDown() override
    {
        Brelloq::MoveRecordingRegistry::StaticsStorage().instance = nullptr;
        if (registry)
            OndrelEngine::Object::DestroyImmediate(registry);
        registry = nullptr;
        guide = nullptr;
        view = nullptr;
        HingeRollTest::TearDown();
    }
    void MakeGuide(bool recording, std::vector<Vector3> recorded = {})
    {
        // To play back, the recording must be in the registry before the guide starts. Each event
        // gets the given direction and the normal (0, 1, 0), as a roll on the flat board reports
        // it.
        if (!recording)
        {
            mr::Ref<Brelloq::MoveRecording> made = mr::New<Brelloq::MoveRecording>();
            for (const Vector3& d : recorded)
                made->moves->Add(mr::New<RollEvent>(d.x, d.y, d.z, 0.0f, 1.0f, 0.0f));
            registry->recordings->Add(made);
        }
        MakeRoller(false);
        GameObject& cubeObject = *static_cast<GameObject*>(GameTestSupport::NativeOf(cube->get_gameObject()));
        // Sits on the same object as the roller, and its fields are set before the first steps run
        // its start.
        guide = Add<MoveHintGuide>(cubeObject);
        guide->recording = recording;
        guide->hintTransform = hint;
        guide->hintView = view;
        guide->startDelay = 0.1f;
        Steps(2);
    }
    void Roll(Vector3 direction)
    {
        // Waits for the end of the roll, so that the next one starts at once and is not queued.
        roller->Move(direction);
        StepsUntilStill();
    }
};

TEST_F(MoveHintGuideTest, RecordingThreeRollsStoresThemInOrderAndShowsNoHint)
{
    MakeGuide(true);
    Roll(Vector3(1, 0, 0));
    Roll(Vector3(1, 0, 0));
    // The way back, x = 2 to 1, gives the last entry a different direction, so a wrong order would
    // show.
    Roll(Vector3(-1, 0, 0));
    // Time enough for a hint to appear if recording did not hold it back.
    Steps(30);
    ASSERT_EQ(registry->recordings->get_Count(), 1);
    mr::Ref<Brelloq::MoveRecording::RollList> moves = registry->recordings->get_Item(0)->moves;
    ASSERT_EQ(moves->get_Count(), 3);
    EXPECT_EQ(moves->get_Item(0)->direction, Vector3(1, 0, 0));
    EXPECT_EQ(moves->get_Item(2)->direction, Vector3(-1, 0, 0));
    EXPECT_EQ(view->Shown(), 0);
}

TEST_F(MoveHintGuideTest, TheExpectedRollAdvancesTheGuideAndAnotherStepsItBackOutOfRange)
{
    MakeGuide(false, {Vector3(1, 0, 0), Vector3(-1, 0, 0)});
    guide->averageNodes = false;
    Steps(20);
    EXPECT_EQ(view->last, true);
    // Over the guide's own position, hintDistance towards the camera.
    const Vector3 at = hint->get_position();
    // The camera is straight above the cube, so towards it means +y: the hint lies 4 above the
    // centre at y = 1, and x does not change.
    EXPECT_NEAR(at.y, cube->get_position().y + 4.0f, 1e-4f);
    EXPECT_NEAR(at.x, cube->get_position().x, 1e-4f);
    Roll(Vector3(1, 0, 0));
    EXPECT_EQ(guide->step, 1) << "the expected roll";
    // The recording wants -x at step 1, so a roll to +x goes back from 1 to 0.
    Roll(Vector3(1, 0, 0));
    EXPECT_EQ(guide->step, 0) << "another roll";
    // Step 0 wants +x again; -x takes the guide to -1, before the first recorded roll, where there
    // is nothing to hint at.
    Roll(Vector3(-1, 0, 0));
    EXPECT_EQ(guide->step, -1);
    const int shown = view->Shown();
    Steps(20);
    EXPECT_EQ(view->last, false) << "out of range: hidden";
    // Hiding is not counted as showing, and the hint does not come back while the step is out of
    // range.
    EXPECT_EQ(view->Shown(), shown);
}

TEST_F(MoveHintGuideTest, NothingShowsWhileInteractionIsLockedAndAnEmptyRegistryFails)
{
    // Locked before the guide exists, so no early frame can show the hint.
    Brelloq::AppFlowManager::SetInteractionEnabled(false);
    MakeGuide(false, {Vector3(1, 0, 0)});
    Steps(30);
    EXPECT_EQ(view->Shown(), 0);
    Brelloq::AppFlowManager::SetInteractionEnabled(true);
    // The guide was only held back: the hint appears within three steps of unlocking, and once.
    Steps(3);
    EXPECT_EQ(view->Shown(), 1);

    registry->recordings->Clear();
    // Added disabled, so that Initialise runs through the direct call below, where the test can
    // catch its exception.
    mr::Ref<MoveHintGuide> second = Add<MoveHintGuide>(harness.NewGameObject("Second"), false);
    EXPECT_THROW(second->Initialise(), mr::MirrakExceptionWrapper);
}
} // namespace
