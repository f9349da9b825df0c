// The gesture kit stand-in through the engine's scripted touches: a pinch whose pointers move
// apart by 2 over several frames, lifting and cancelling, the manager's bad input (positions that
// are no number, huge ones, a zero-distance pinch, more pointers than its table holds); and the
// pointer input handler's table of mouse and Alt frames.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Game/Input/PointerInputHandler.h"
#include "Tests/Game/Input/InputTestSupport.h"

namespace
{
using Gestures::TransformGesture;
using InputTestSupport::g_Input;
using InputTestSupport::MakeTouch;
using OndrelEngine::TouchPhase;

// MakeKit must run first in each test: gesture stays null until then and scales has no handler to
// fill it.
class GestureKitTest : public InputTestSupport::InputTest
{
public:
    mr::Ref<TransformGesture> gesture;
    // One entry per Transformed event, in the order raised. Nothing in the fixture clears it, so a
    // later check in the same test sees the earlier scales too.
    std::vector<float> scales;

    // The manager, then an object with the transform gesture and the engine's touch source.
    void MakeKit()
    {
        NewManager();
        GameObject& rig = harness.NewGameObject("rig");
        gesture = Add<TransformGesture>(rig);
        Add<Gestures::InputTouchSource>(rig);
        // The scale is read inside the handler, while the event is being raised, so each frame's
        // ratio is kept before the next one replaces it. The lambda holds this and the tag's
        // pointer, so tags must be string literals and the fixture must outlive the gesture's
        // events.
        auto record = [this](const char* tag) {
            return mr::New<Gestures::GestureEventHandler>(mr::FromLambda([this, tag](mr::Ref<mr::Object>, mr::Ref<System::EventArgs>) {
                // Compared as a string, because comparing two char pointers would compare
                // addresses.
                if (std::string(tag) == "transformed")
                    scales.push_back(gesture->get_DeltaScale());
                ScriptFixture::Record(tag);
            }));
        };
        gesture->add_TransformStarted(record("started"));
        gesture->add_Transformed(record("transformed"));
        gesture->add_TransformCompleted(record("completed"));
        gesture->add_Cancelled(record("cancelled"));
    }
    void TouchFrame(std::vector<OndrelEngine::Touch> touches)
    {
        // The list stays in g_Input until the next call, so a further frame without one would
        // report the same touches again.
        g_Input.touches = std::move(touches);
        Frames(1);
    }
    // Fingers 1 at (400, 300) and 2 at (600, 300); finger 2 then moves right in steps to 800.
    void PinchApart(int steps)
    {
        // The Began touches take a frame of their own, so a pinch of n steps lasts n + 1 frames.
        TouchFrame({MakeTouch(1, TouchPhase::Began, 400, 300), MakeTouch(2, TouchPhase::Began, 600, 300)});
        // The float factor comes first, so the division is not an integer one. With 2 steps finger
        // 2 stands at 700, then at 800.
        for (int i = 1; i <= steps; ++i)
            TouchFrame({MakeTouch(1, TouchPhase::Stationary, 400, 300), MakeTouch(2, TouchPhase::Moved, 600 + 200.0f * i / steps, 300)});
    }
    // Each scale is the ratio of a frame's finger distance to the one before, so the steps between
    // cancel out: from 200 to 400 pixels the product is 2 for whatever number of steps. With no
    // scales it is 1.
    double Product()
    {
        double product = 1;
        for (float scale : scales)
            product *= scale;
        return product;
    }
};

TEST_F(GestureKitTest, APinchApartByTwoStartsTransformsAndCompletesWhenAFingerLifts)
{
    MakeKit();
    const int start = Frame();
    PinchApart(7);
    EXPECT_NEAR(Product(), 2.0, 1e-5);
    // Midway between the fingers at 400 and 800.
    EXPECT_FLOAT_EQ(gesture->get_ScreenCenter().x, 600);
    EXPECT_FLOAT_EQ(gesture->get_ScreenCenter().y, 300);
    EXPECT_FLOAT_EQ(gesture->get_ScreenCenter().z, 0);
    TouchFrame({MakeTouch(1, TouchPhase::Ended, 400, 300), MakeTouch(2, TouchPhase::Stationary, 800, 300)});
    // Frame 1 brings both fingers down, frames 2 to 8 are the seven moves, and frame 9 lifts
    // finger 1. The finger that stays down adds no further transform.
    std::vector<std::string> expected = {"1 started"};
    for (int i = 2; i <= 8; ++i)
        expected.push_back(std::to_string(i) + " transformed");
    expected.push_back("9 completed");
    EXPECT_EQ(RecordsSince(start), expected);
    // A finger the engine stops reporting has lifted: its pointer ends.
    TouchFrame({});
    EXPECT_EQ(Gestures::TouchManager::get_Instance()->get_PointersCount(), 0);
    EXPECT_EQ(Errors(), 0);
}

TEST_F(GestureKitTest, CancellingAPointerCancelsThePinchAndCanReturnThePointer)
{
    MakeKit();
    PinchApart(2);
    mr::Ref<Gestures::TouchManager> manager = Gestures::TouchManager::get_Instance();
    ASSERT_EQ(manager->get_PointersCount(), 2);
    // Drops the records of the pinch itself, so that the next comparison holds only what the
    // cancel causes.
    TakeFrames();
    const int start = Frame();
    // GetPointer takes a place in the table, CancelPointer an id. No frame passes before the
    // check, so both records carry offset 0: the cancel and the new start happen inside this call.
    manager->CancelPointer(manager->GetPointer(1)->id, true);
    EXPECT_EQ(RecordsSince(start), (std::vector<std::string>{"0 cancelled", "0 started"}));
    // Returned: a new pointer at the same place, so the two make a new pinch.
    EXPECT_EQ(manager->get_PointersCount(), 2);
    EXPECT_TRUE(gesture->get_IsTransforming());
    TakeFrames();
    // Not returned this time, so one pointer is left, and one is too few for a pinch.
    manager->CancelPointer(manager->GetPointer(0)->id, false);
    manager->CancelPointer(12345, false); // unknown: nothing
    EXPECT_EQ(manager->get_PointersCount(), 1);
    EXPECT_FALSE(gesture->get_IsTransforming());
    EXPECT_EQ(manager->GetPointer(5), nullptr);
    // Disabling the gesture mid-pinch cancels it too.
    manager->BeginPointer(OndrelEngine::Vector2(10, 10), nullptr);
    // The pointer left over and the one just begun make a new pinch. Without it, disabling would
    // have nothing to cancel.
    ASSERT_TRUE(gesture->get_IsTransforming());
    TakeFrames();
    gesture->set_enabled(false);
    EXPECT_EQ(RecordsSince(Frame()), (std::vector<std::string>{"0 cancelled"}));
}

TEST_F(GestureKitTest, BadTouchesAreRefusedWithOneErrorAndNeverMakeAScaleThatIsNoNumber)
{
    MakeKit();
    mr::Ref<Gestures::TouchManager> manager = Gestures::TouchManager::get_Instance();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A refused begin still gives back a pointer object, whose id of -1 marks it as not in the
    // table.
    EXPECT_EQ(manager->BeginPointer(OndrelEngine::Vector2(nan, 0), nullptr)->id, -1);
    EXPECT_EQ(manager->BeginPointer(OndrelEngine::Vector2(0, INFINITY), nullptr)->id, -1);
    EXPECT_EQ(manager->get_PointersCount(), 0);
    // Two positions were refused, but the message is logged once.
    EXPECT_EQ(Count("is not a finite number"), 1);

    // A zero-distance pinch: no scale until the fingers are apart, then the ratio from there.
    TouchFrame({MakeTouch(1, TouchPhase::Began, 300, 300), MakeTouch(2, TouchPhase::Began, 300, 300)});
    // A gap of 0.1 pixel still counts as no distance. Otherwise the next move to 10 pixels would
    // give a scale of 100; instead it gives 1 and becomes the base, and 20 / 10 gives the 2.
    TouchFrame({MakeTouch(1, TouchPhase::Stationary, 300, 300), MakeTouch(2, TouchPhase::Moved, 300.1f, 300)});
    TouchFrame({MakeTouch(1, TouchPhase::Stationary, 300, 300), MakeTouch(2, TouchPhase::Moved, 310, 300)});
    TouchFrame({MakeTouch(1, TouchPhase::Stationary, 300, 300), MakeTouch(2, TouchPhase::Moved, 320, 300)});
    EXPECT_EQ(scales, (std::vector<float>{1, 1, 2}));
    // Huge coordinates: a finite scale and centre.
    TouchFrame({MakeTouch(1, TouchPhase::Moved, -3e38f, 300), MakeTouch(2, TouchPhase::Moved, 3e38f, 300)});
    // The fingers are 6e38 apart on x, beyond the largest float of about 3.4e38, so a plain
    // subtraction would overflow to infinity. Here they also swap sides.
    TouchFrame({MakeTouch(1, TouchPhase::Moved, 3e38f, -3e38f), MakeTouch(2, TouchPhase::Moved, -3e38f, 3e38f)});
    for (float scale : scales)
        EXPECT_TRUE(std::isfinite(scale) && scale > 0) << scale;
    EXPECT_TRUE(std::isfinite(gesture->get_ScreenCenter().x));
    // Lifts both fingers, so the next part starts from an empty table.
    TouchFrame({});

    // Thousands of fingers: the table fills at its capacity, reported once.
    std::vector<OndrelEngine::Touch> many;
    for (int finger = 0; finger < 3000; ++finger)
        many.push_back(MakeTouch(finger, TouchPhase::Began, static_cast<float>(finger), 1));
    TouchFrame(many);
    EXPECT_EQ(manager->get_PointersCount(), Gestures::TouchManager::kMaxPointers);
    EXPECT_EQ(Count("the pointer table is full"), 1);
    TouchFrame({});
    EXPECT_EQ(manager->get_PointersCount(), 0);
    // One for the positions that are no finite number and one for the full table; the
    // zero-distance and huge pinches log none.
    EXPECT_EQ(Errors(), 2);
}

// The pointer input handler, one row per scripted run of frames on a fresh kit.
class PointerInputTest : public InputTestSupport::InputTest
{
};

TEST_F(PointerInputTest, TheMouseAndAltTable)
{
    struct Step
    {
        // A press step may leave held false, since the faked GetMouseButton also answers true
        // while down is set.
        bool down, held, up, alt;
        OndrelEngine::Vector3 mouse;
    };
    struct Row
    {
        const char* name;
        bool emulate;
        std::vector<Step> steps;
        // Each starts with the step's number, counted from 1, then the event and the pointer id;
        // began and moved add x and y.
        std::vector<std::string> records;
    };
    // bz differs from b in z alone, so a move recorded there twice at 11 20 shows that z counts.
    const OndrelEngine::Vector3 a(10, 20, 0), b(11, 20, 0), bz(11, 20, 5);
    // In the Alt row the first press makes pointer 0, which outlives its release. The second press
    // makes pointer 1 beside it. Letting go of Alt in step 4 ends pointer 0, and the button's
    // release in step 5 ends pointer 1.
    const Row rows[] = {
        {"press and release in one frame", false, {{true, false, true, false, a}}, {"1 began 0 10 20", "1 ended 0"}},
        {"release with no touch", false, {{false, false, true, false, a}}, {}},
        {"held without motion", false, {{true, false, false, false, a}, {false, true, false, false, a}, {false, true, false, false, a}},
            {"1 began 0 10 20"}},
        {"each change moves, z too", false,
            {{true, false, false, false, a}, {false, true, false, false, b}, {false, true, false, false, bz}, {false, false, true, false, bz}},
            {"1 began 0 10 20", "2 moved 0 11 20", "3 moved 0 11 20", "4 ended 0"}},
        {"Alt places a secondary touch that the release leaves", true,
            {{true, false, false, true, a}, {false, false, true, true, a}, {true, false, false, true, b}, {false, true, false, false, b},
                {false, false, true, false, b}},
            {"1 began 0 10 20", "3 began 1 11 20", "4 ended 0", "5 ended 1"}},
        {"only the secondary touch: the mouse moves it", true, {{true, false, false, true, a}, {false, true, false, true, b}},
            {"1 began 0 10 20", "2 moved 0 11 20"}},
        {"Alt without the option is a plain press", false, {{true, false, false, true, a}, {false, false, true, true, a}},
            {"1 began 0 10 20", "2 ended 0"}},
    };
    for (const Row& row : rows)
    {
        // A new manager for each row, so that pointer ids start from 0 again.
        NewManager();
        Add<GameFixture::RecordingGesture>(harness.NewGameObject("recorder"));
        // Made inactive, so the option below is set before Wake starts the handler.
        GameObject& mouse = harness.NewGameObject("mouse", false);
        mr::Ref<Brelloq::PointerInputHandler> handler = Add<Brelloq::PointerInputHandler>(mouse);
        handler->emulateSecondPointer = row.emulate;
        Wake(mouse);
        const int start = Frame();
        for (const Step& step : row.steps)
        {
            g_Input.down = step.down;
            g_Input.held = step.held;
            g_Input.up = step.up;
            g_Input.alt = step.alt;
            g_Input.mouse = step.mouse;
            Frames(1);
        }
        EXPECT_EQ(RecordsSince(start), row.records) << row.name;
        harness.DestroyAllObjects();
        // This static outlives the destroyed objects and would carry over into the next row.
        Gestures::Gesture::StaticsStorage().enabled = nullptr;
        // Some rows end with a touch still down; records left by the clean-up must not reach the
        // next row.
        TakeFrames();
    }
    EXPECT_EQ(Errors(), 0);
}

TEST_F(PointerInputTest, DisablingCancelsAndEnablingWithoutAManagerAddsNothing)
{
    NewManager();
    Add<GameFixture::RecordingGesture>(harness.NewGameObject("recorder"));
    mr::Ref<Brelloq::PointerInputHandler> handler = Add<Brelloq::PointerInputHandler>(harness.NewGameObject("mouse"));
    handler->emulateSecondPointer = true;
    g_Input = {{}, true, false, false, true, OndrelEngine::Vector3(1, 2, 0)};
    Frames(1);
    // A second press with Alt held begins another touch and does not move the first, hence exactly
    // two records.
    g_Input = {{}, true, false, false, true, OndrelEngine::Vector3(3, 4, 0)};
    Frames(1);
    EXPECT_EQ(TakeFrames().size(), 2u);
    const int start = Frame();
    handler->set_enabled(false);
    // The primary touch (the second press, Alt still held) first, then the secondary.
    EXPECT_EQ(RecordsSince(start), (std::vector<std::string>{"0 cancelled 1", "0 cancelled 0"}));
    handler->set_enabled(true);
    // No frame has run since enabling, so the press still scripted in g_Input has not been read
    // and both ids mean no touch.
    EXPECT_EQ(handler->primaryId, -1);
    EXPECT_EQ(handler->secondaryId, -1);
    EXPECT_EQ(Errors(), 0);

    harness.DestroyAllObjects();
    Gestures::Gesture::StaticsStorage().enabled = nullptr;
    TakeFrames();
    // A gesture is listening, so the empty records below show that no touch was made.
    Add<GameFixture::RecordingGesture>(harness.NewGameObject("recorder"));
    Add<Brelloq::PointerInputHandler>(harness.NewGameObject("alone"));
    EXPECT_EQ(Count("the scene has no touch manager"), 1);
    g_Input = {{}, true, false, false, false, OndrelEngine::Vector3(1, 2, 0)};
    Frames(1);
    g_Input = {{}, false, false, true, false, OndrelEngine::Vector3(1, 2, 0)};
    Frames(1);
    EXPECT_TRUE(TakeFrames().empty());
    // Neither the handler nor this call makes a manager when the scene has none.
    EXPECT_EQ(Gestures::TouchManager::get_Instance(), nullptr);
}
} // namespace
