// The touch pool, its publishing, the mouse emulation and GUI queue fed from it, and the
// accelerometer queue fed from another thread.
#include "PlatformDependent/iPhonePlayer/TouchInput.h"

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/UIKit/Touch.h"
#include "Platform/UIKit/UIView.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/SimulateMouseWithTouches.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesScope.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/TouchScreenStage.h"

namespace
{
// Where the emulated mouse is expected to be once no finger is left on the screen.
constexpr float kTouchTestFarAway = std::numeric_limits<float>::max();

// A 320 x 480 point view on a 640 x 960 pixel screen: a point is two pixels, y flipped.
class TouchInputTest : public ::testing::Test, protected TestSupport::TouchScreenStage
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Classes.IsIndexed());
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
        Install();
        m_Input = RegisteredClassesScope::Produce<InputManager>(ClassType::InputManager);
        m_Input->Reset();
        // The touch code reaches the input manager through this table slot, so it must be filled
        // before a frame is published.
        SetGameManager(kInputManagerIndex, m_Input);
        if (GUIEventManager* queue = GetGUIEventManager())
            queue->Clear();
        // Input state and the GUI queue outlive a test, so both start empty here.
        ResetInput();
    }
    void TearDown() override
    {
        Restore();
        // The table must let go of the input manager before it is deleted.
        ClearGameManagerTable();
        DeleteObjectInternal(m_Input);
        if (GUIEventManager* queue = GetGUIEventManager())
            queue->Clear();
    }

    // Failure is reported with the index but does not stop the test; the caller then gets a zeroed
    // touch.
    Touch Published(int index)
    {
        Touch touch{};
        EXPECT_TRUE(GetTouch(index, touch)) << index;
        return touch;
    }
    // Leaves the queue empty, so tests also call it just to discard the events of a frame they do
    // not check.
    std::vector<GUIInputEvent> DrainQueue()
    {
        std::vector<GUIInputEvent> events;
        GUIInputEvent event;
        while (GetGUIEventManager()->PopFront(event))
            events.push_back(event);
        return events;
    }

    RegisteredClassesScope m_Classes;
    // Produced in SetUp and deleted in TearDown; the table slot only refers to it.
    InputManager* m_Input = nullptr;
};
} // namespace

TEST(TouchRecord, LayoutOfThePublishedTouch)
{
    // Checked at compile time, so a moved field stops the build. The position starts at 4 and
    // takes two floats of four bytes, which puts rawPosition at 12 and deltaPosition at 20.
    static_assert(offsetof(Touch, fingerId) == 0 && offsetof(Touch, position) == 4 && offsetof(Touch, rawPosition) == 12 &&
                  offsetof(Touch, deltaPosition) == 20 && offsetof(Touch, deltaTime) == 28 && offsetof(Touch, tapCount) == 32 &&
                  offsetof(Touch, phase) == 36 && offsetof(Touch, type) == 40 && offsetof(Touch, pressure) == 44 &&
                  offsetof(Touch, maximumPossiblePressure) == 48 && offsetof(Touch, radius) == 52 &&
                  offsetof(Touch, radiusVariance) == 56 && offsetof(Touch, altitudeAngle) == 60 && offsetof(Touch, azimuthAngle) == 64);
    SUCCEED();
}

TEST_F(TouchInputTest, PhasesPublishedFrameByFrame)
{
    // Began and ended between two frames: began now, ended next frame, then gone.
    NSRef<UITouch> tap = Began({100, 120}, nullptr, 1.0);
    Change(tap.Get(), UITouchPhaseEnded, {100, 120}, 1.01);
    // Both events came before this first frame. The end has to wait for the next one, or code that
    // polls once per frame would never see the touch begin.
    UpdateTouchesForFrame();
    ASSERT_EQ(GetTouchCount(), 1u);
    EXPECT_EQ(Published(0).phase, kTouchBegan);
    UpdateTouchesForFrame();
    ASSERT_EQ(GetTouchCount(), 1u);
    EXPECT_EQ(Published(0).phase, kTouchEnded);
    UpdateTouchesForFrame();
    EXPECT_EQ(GetTouchCount(), 0u);

    // Moved then stationary in one frame reads moved; a frame without events reads stationary.
    NSRef<UITouch> finger = Began({10, 10});
    UpdateTouchesForFrame();
    Change(finger.Get(), UITouchPhaseMoved, {20, 10}, 0.5);
    Change(finger.Get(), UITouchPhaseStationary, {20, 10}, 0.6);
    UpdateTouchesForFrame();
    Touch moved = Published(0);
    EXPECT_EQ(moved.phase, kTouchMoved);
    EXPECT_FLOAT_EQ(moved.deltaPosition.x, 20.0f); // 10 points, two pixels each
    // The time runs to the stationary event at 0.6, not the move at 0.5: the later event counts
    // for the time although its phase is not the one published.
    EXPECT_FLOAT_EQ(moved.deltaTime, 0.6f);
    UpdateTouchesForFrame();
    Touch still = Published(0);
    EXPECT_EQ(still.phase, kTouchStationary);
    EXPECT_EQ(still.deltaPosition.x, 0.0f);
    EXPECT_EQ(still.deltaPosition.y, 0.0f);

    // A live touch the event no longer carries is cancelled.
    NSRef<UITouch> other = Began({50, 50});
    // Imitates an event whose set of touches lacks the finger, without any ended or cancelled
    // phase having been sent for it.
    std::erase(m_Down, finger.Get());
    HandleTouches({other.Get()}, m_Down);
    UpdateTouchesForFrame();
    // The cancelled touch is still published for this frame, so that readers can see it stop.
    ASSERT_EQ(GetTouchCount(), 2u);
    EXPECT_EQ(Published(0).phase, kTouchCanceled);
    EXPECT_EQ(Published(1).phase, kTouchBegan);
    // Finger 0 is still taken by the cancelled touch, so the new one gets the next id.
    EXPECT_EQ(Published(1).fingerId, 1);
}

TEST_F(TouchInputTest, PositionsPressureAndTheQueries)
{
    NSRef<UITouch> touch = Began({80, 120});
    UpdateTouchesForFrame();
    Touch t = Published(0);
    // Screen pixels from the bottom left; the raw position as the view gives it.
    EXPECT_FLOAT_EQ(t.position.x, 160.0f);
    // The view is 480 points high, so y is (480 - 120) * 2 = 720.
    EXPECT_FLOAT_EQ(t.position.y, 720.0f);
    EXPECT_FLOAT_EQ(t.rawPosition.x, 80.0f);
    EXPECT_FLOAT_EQ(t.rawPosition.y, 120.0f);
    EXPECT_EQ(t.pressure, 1.0f); // no force touch on this device
    EXPECT_EQ(t.maximumPossiblePressure, 1.0f);
    EXPECT_EQ(t.tapCount, 1);
    // Carries a marker id to show that a refused index, whether equal to the count or negative,
    // leaves the output as it was.
    Touch untouched{};
    untouched.fingerId = 77;
    EXPECT_FALSE(GetTouch(static_cast<int>(GetTouchCount()), untouched));
    EXPECT_FALSE(GetTouch(-1, untouched));
    EXPECT_EQ(untouched.fingerId, 77);
    EXPECT_FALSE(IsMousePresent());
    EXPECT_EQ(CountActiveTouches(), 1);

    // A view without area gives (0, 0), never NaN.
    NSRef<UIView> flat = MakeNSRef<UIView>(CGRect{{0, 0}, {0, 40}});
    m_Root->AddSubview(flat.Get());
    Began({5, 5}, flat.Get());
    UpdateTouchesForFrame();
    Touch zero = Published(1);
    EXPECT_EQ(zero.position.x, 0.0f);
    EXPECT_EQ(zero.position.y, 0.0f);
}

TEST_F(TouchInputTest, IgnoredAndRedirectedViews)
{
    // A child view offset by (100, 240) points, half the root's size.
    NSRef<UIView> child = MakeNSRef<UIView>(CGRect{{100, 240}, {160, 240}});
    m_Root->AddSubview(child.Get());
    // Mode 0 drops the view's touches altogether: none is published.
    RegisterTouchView(child.Get(), 0);
    Began({110, 250}, child.Get()); // (10, 10) in the child
    UpdateTouchesForFrame();
    EXPECT_EQ(GetTouchCount(), 0u);

    // Mode 1 keeps the touches but measures them in the root view, so the raw x is 110 and not the
    // child's 10.
    RegisterTouchView(child.Get(), 1);
    Began({110, 250}, child.Get()); // (10, 10) in the child
    UpdateTouchesForFrame();
    ASSERT_EQ(GetTouchCount(), 1u);
    // Measured in the root view.
    EXPECT_FLOAT_EQ(Published(0).rawPosition.x, 110.0f);
    // With y flipped, this is 960 * (1 - 250 / 480) = 460 pixels.
    EXPECT_FLOAT_EQ(Published(0).position.y, 960.0f * (1.0f - 250.0f / 480.0f));

    RegisterTouchView(child.Get(), 7); // only removes it: its own space again
    Began({110, 250}, child.Get()); // (10, 10) in the child
    UpdateTouchesForFrame();
    // The touch from the previous step is still down at index 0, so the new one is read at index
    // 1.
    ASSERT_EQ(GetTouchCount(), 2u);
    EXPECT_FLOAT_EQ(Published(1).rawPosition.x, 10.0f);
}

TEST_F(TouchInputTest, The129thTouchIsDropped)
{
    std::vector<NSRef<UITouch>> touches;
    for (int i = 0; i < kTouchSlotCount; ++i)
        touches.push_back(Began({static_cast<double>(i), 1}));
    // Capturing starts only after all slots are filled, so the message must come from the extra
    // touch.
    ConsoleCapture capture;
    NSRef<UITouch> extra = Began({1, 2});
    EXPECT_NE(capture.console.find("Out of free touches!"), std::string::npos);
    UpdateTouchesForFrame();
    EXPECT_EQ(GetTouchCount(), static_cast<unsigned>(kTouchSlotCount));
    // The last slot still holds its own finger; the extra touch replaced nobody.
    EXPECT_EQ(Published(kTouchSlotCount - 1).fingerId, kTouchSlotCount - 1);
}

TEST_F(TouchInputTest, MouseEmulationAndTheGUIQueue)
{
    GUIEventManager* queue = GetGUIEventManager();
    ASSERT_NE(queue, nullptr);
    // The first finger at screen (100, 200): points (50, 380).
    NSRef<UITouch> finger = Began({50, 380});
    UpdateTouchesForFrame();
    EXPECT_FLOAT_EQ(m_Input->GetMousePosition().x, 100.0f);
    EXPECT_FLOAT_EQ(m_Input->GetMousePosition().y, 200.0f);
    // The mouse starts at the origin after the reset, so the first delta equals the position.
    EXPECT_FLOAT_EQ(m_Input->GetMouseDelta().x, 100.0f);
    EXPECT_FLOAT_EQ(m_Input->GetMouseDelta().y, 200.0f);
    EXPECT_TRUE(m_Input->GetKey(StringToKey("mouse 0")));
    std::vector<GUIInputEvent> events = DrainQueue();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].m_Type, GUIInputEvent::kMouseMove);
    EXPECT_EQ(events[1].m_Type, GUIInputEvent::kMouseDown);
    EXPECT_EQ(events[1].m_Button, 0);
    // The screen is 960 pixels high, so 960 - 200 = 760.
    EXPECT_FLOAT_EQ(events[1].m_MousePosition.y, 760.0f); // flipped with the screen height
    EXPECT_EQ(events[1].m_Pressure, 1.0f);
    EXPECT_EQ(events[1].m_ClickCount, 1);
    // Called by hand between frames, so that the next frame's checks do not see this frame's input
    // changes.
    m_Input->ClearFrameState();

    // The tap count of the touch is passed on as the click count of the mouse event.
    finger->SetTapCount(2);
    Change(finger.Get(), UITouchPhaseMoved, {60, 380});
    UpdateTouchesForFrame();
    events = DrainQueue();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].m_Type, GUIInputEvent::kMouseDrag);
    // A move of 10 points is 20 pixels.
    EXPECT_FLOAT_EQ(events[0].m_Delta.x, 20.0f);
    EXPECT_EQ(events[0].m_ClickCount, 2);
    m_Input->ClearFrameState();

    // Two fingers: buttons 0 and 1 at their midpoint.
    NSRef<UITouch> second = Began({160, 380});
    UpdateTouchesForFrame();
    EXPECT_TRUE(m_Input->GetKey(StringToKey("mouse 1")));
    // The fingers are at 60 and 160 points, which is 120 and 320 pixels, and (120 + 320) / 2 =
    // 220.
    EXPECT_FLOAT_EQ(m_Input->GetMousePosition().x, 220.0f);
    DrainQueue();
    m_Input->ClearFrameState();

    Change(second.Get(), UITouchPhaseEnded, {160, 380});
    Change(finger.Get(), UITouchPhaseEnded, {60, 380});
    UpdateTouchesForFrame();
    EXPECT_FALSE(m_Input->GetKey(StringToKey("mouse 0")));
    events = DrainQueue();
    ASSERT_GE(events.size(), 4u);
    // Refers into events, so the vector must not be refilled while last is in use.
    const GUIInputEvent& last = events.back();
    EXPECT_EQ(last.m_Type, GUIInputEvent::kMouseUp);
    EXPECT_EQ(last.m_MousePosition.x, kTouchTestFarAway);
    EXPECT_EQ(last.m_MousePosition.y, kTouchTestFarAway);
    EXPECT_EQ(events[events.size() - 2].m_Type, GUIInputEvent::kMouseUp);

    // Popping an empty queue answers false and leaves the output alone.
    GUIInputEvent untouched(3);
    EXPECT_FALSE(queue->PopFront(untouched));
    EXPECT_EQ(untouched.m_DisplayIndex, 3);
    EXPECT_EQ(untouched.m_Type, GUIInputEvent::kIgnore);
}

TEST_F(TouchInputTest, FourTouchesAndACancelledOne)
{
    std::vector<NSRef<UITouch>> fingers;
    for (int i = 0; i < 4; ++i)
        fingers.push_back(Began({40.0 * (i + 1), 240}));
    UpdateTouchesForFrame();
    // Only buttons 0 to 2 are emulated. The fourth finger presses nothing, but it still counts in
    // the average position.
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(m_Input->GetMouseButton(b), b < 3) << b;
    EXPECT_FLOAT_EQ(m_Input->GetMousePosition().x, 200.0f); // the average of 80, 160, 240, 320
    m_Input->ClearFrameState();

    for (int i = 1; i < 4; ++i)
        Change(fingers[static_cast<size_t>(i)].Get(), UITouchPhaseEnded, {40.0 * (i + 1), 240});
    UpdateTouchesForFrame();
    // The first frame publishes the three ended touches and the second lets them go, so finger 0
    // is alone when it is cancelled.
    UpdateTouchesForFrame();
    Change(fingers[0].Get(), UITouchPhaseCancelled, {40, 240});
    UpdateTouchesForFrame();
    // A cancelled last finger moves the mouse away just as an ended one does.
    EXPECT_EQ(m_Input->GetMousePosition().x, kTouchTestFarAway);
    EXPECT_EQ(m_Input->GetMousePosition().y, kTouchTestFarAway);
}

TEST_F(TouchInputTest, AccelerometerEventsPerFrame)
{
    // Five samples more than the list holds: the count stops at the limit, while GetAcceleration
    // still follows the newest sample, number limit + 4.
    for (int i = 0; i < kMaxAccelerometerEventsPerFrame + 5; ++i)
        QueueAccelerometerSample(static_cast<float>(i), 0.0f, 0.0f, 1.0 + i * 0.01);
    EXPECT_EQ(GetAccelerationEventCount(), kMaxAccelerometerEventsPerFrame);
    EXPECT_FLOAT_EQ(GetAcceleration().x, static_cast<float>(kMaxAccelerometerEventsPerFrame + 4));
    AccelerationEvent second{};
    ASSERT_TRUE(GetAccelerationEvent(1, second));
    // Compared with a tolerance, because the gap between two time stamps is rounded.
    EXPECT_NEAR(second.deltaTime, 0.01f, 1e-5f);
    // A sample in a later frame starts the list over.
    UpdateTouchesForFrame();
    QueueAccelerometerSample(0.5f, 0.0f, 0.0f, 3.0);
    EXPECT_EQ(GetAccelerationEventCount(), 1);
}

// The motion queue's thread queues samples while the main thread publishes frames and reads.
TEST_F(TouchInputTest, AccelerometerFedFromAnotherThread)
{
    std::atomic<bool> done{false};
    std::thread motion([&] {
        // Every sample has the same values, so the reader knows what to expect whichever one it
        // gets.
        for (int i = 0; i < 2000; ++i)
            QueueAccelerometerSample(1.0f, 2.0f, 3.0f, 1.0 + i * 0.001);
        done = true;
    });
    int frames = 0;
    // Runs at least ten frames even if the other thread finishes first, and does not stop before
    // it is done.
    while (!done.load() || frames < 10)
    {
        UpdateTouchesForFrame();
        const int count = GetAccelerationEventCount();
        EXPECT_LE(count, kMaxAccelerometerEventsPerFrame);
        AccelerationEvent event{};
        // The list may change between the two calls, so the event is read only if the second call
        // also succeeds.
        if (count > 0 && GetAccelerationEvent(0, event))
        {
            EXPECT_EQ(event.y, 2.0f);
        }
        ++frames;
    }
    // Joined before the last check, so no sample can still arrive; a thread destroyed while
    // joinable would end the program.
    motion.join();
    // The latest value persists across frames, even when the last frame had no sample of its own.
    EXPECT_EQ(GetAcceleration().z, 3.0f);
}
