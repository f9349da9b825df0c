// The shell's motion sensors and game controllers, fed by the CoreMotion and GameController
// stand-ins, as the engine's input sees them.
#include "Classes/iPhone_Sensors.h"

#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/CoreMotion/CMMotionManager.h"
#include "Platform/Foundation/NSOperationQueue.h"
#include "Platform/GameController/GCController.h"
#include "Platform/UIKit/DeviceProfile.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesScope.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"

namespace
{
// The lambda installed in SetUp captures nothing and reads this on each call, so a test turns the
// content by assigning here. SetUp puts it back to 1 so one test's turn does not leak into the
// next.
int g_SensorsTestOrientation = 1;

// Shared setup for tests that go through the engine's input. The sensor state, controllers, motion
// feed and shell are global, so they are reset or restored on both sides of a test.
class SensorsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal check: without the class index the test body is skipped, since Make produces its
        // managers from registered types.
        ASSERT_TRUE(m_Classes.IsIndexed());
        Sensors::ResetSensorsState();
        GCController::ResetAll();
        CMMotionFeed::Reset();
        ResetTouchInputState();
        ResetInput();
        RegisterFeatures();
        m_SavedShell = GetShellInterface();
        // Only the orientation entry of this copy is replaced; the other entries stay as they
        // were, and TearDown restores the saved shell.
        ShellInterface shell = m_SavedShell;
        shell.GetContentOrientation = [] { return g_SensorsTestOrientation; };
        SetShellInterface(shell);
        g_SensorsTestOrientation = 1;
        m_Input = Make<InputManager>(ClassType::InputManager, kInputManagerIndex);
    }
    void TearDown() override
    {
        Sensors::ResetSensorsState();
        GCController::ResetAll();
        CMMotionFeed::Reset();
        ResetTouchInputState();
        ResetDeviceProfile();
        SetShellInterface(m_SavedShell);
        // The table holds plain pointers to the managers in m_Made, so it is emptied before they
        // are deleted. In the other order the slots would briefly point at freed objects.
        ClearGameManagerTable();
        for (Object* made : m_Made)
            DeleteObjectInternal(made);
    }
    // Produces a manager, resets it and registers it in the given slot. m_Made keeps it for
    // deletion in TearDown, so callers must not delete the result.
    template<class T>
    T* Make(const TypeRecord& type, int slot)
    {
        T* manager = RegisteredClassesScope::Produce<T>(type);
        manager->Reset();
        m_Made.push_back(manager);
        SetGameManager(slot, manager);
        return manager;
    }
    // One frame of controller input as the engine sees it.
    void ControllerFrame()
    {
        // Clearing comes first so that GetKeyDown reflects only what this frame's update reports.
        m_Input->ClearFrameState();
        Sensors::UpdateGameControllers();
    }
    bool Key(const char* name) const { return m_Input->GetKey(StringToKey(name)); }

    // Declared first, so it is destroyed last; the class registration is still there when TearDown
    // deletes the managers.
    RegisteredClassesScope m_Classes;
    ShellInterface m_SavedShell;
    InputManager* m_Input = nullptr;
    std::vector<Object*> m_Made;
};

// Compares component by component, so q and -q fail against each other although they describe the
// same rotation. The expected signs matter.
void ExpectQuaternion(const Sensors::SensorQuaternion& q, float x, float y, float z, float w, const char* what)
{
    EXPECT_NEAR(q.x, x, 1e-6f) << what;
    EXPECT_NEAR(q.y, y, 1e-6f) << what;
    EXPECT_NEAR(q.z, z, 1e-6f) << what;
    EXPECT_NEAR(q.w, w, 1e-6f) << what;
}
} // namespace

TEST(SensorCompensation, VectorsAndAttitudesFollowTheContentOrientation)
{
    struct Row
    {
        int orientation;
        float x, y;
    };
    // (1, 2, 3) turned to each orientation.
    const Row rows[] = {{1, 1, 2}, {2, -1, -2}, {3, -2, 1}, {4, 2, -1}, {0, 1, 2}, {9, 1, 2}};
    // Orientation 2 negates both x and y, 3 gives (-y, x) and 4 gives (y, -x), while z never
    // changes. 0 and 9 are not valid turns and behave like 1. These are swaps and sign changes, so
    // exact comparison works.
    for (const Row& row : rows)
    {
        const Sensors::SensorVector v = Sensors::CompensateVector({1.0f, 2.0f, 3.0f}, row.orientation);
        EXPECT_EQ(v.x, row.x) << row.orientation;
        EXPECT_EQ(v.y, row.y) << row.orientation;
        EXPECT_EQ(v.z, 3.0f) << row.orientation;
    }
    const Sensors::SensorVector turned = Sensors::CompensateVector({1.0f, 0.0f, 0.0f}, 3);
    EXPECT_EQ(turned.x, 0.0f);
    EXPECT_EQ(turned.y, 1.0f);

    const Sensors::SensorQuaternion identity = {0.0f, 0.0f, 0.0f, 1.0f};
    ExpectQuaternion(Sensors::CompensateAttitude(identity, 1), 0, 0, 0, 1, "portrait");
    ExpectQuaternion(Sensors::CompensateAttitude(identity, 2), 0, 0, 1, 0, "upside down");
    ExpectQuaternion(Sensors::CompensateAttitude(identity, 3), 0, 0, 0.70710677f, -0.70710677f, "landscape left");
    ExpectQuaternion(Sensors::CompensateAttitude(identity, 4), 0, 0, -0.70710677f, -0.70710677f, "landscape right");
}

TEST_F(SensorsTest, AttitudeFromGravity)
{
    struct Row
    {
        Sensors::SensorVector gravity;
        float x, y, z, w;
        const char* what;
    };
    // The attitude is the turn that carries gravity onto (0, 0, -1). For (1, 0, 0) that is 90
    // degrees about y, hence sin 45 and cos 45 = 0.7071. Length does not matter, as -2 shows,
    // unless it is close to zero. Exactly opposite gravity has no unique axis, and the expected
    // answer is a half turn about z.
    const Row rows[] = {
        {{0, 0, 1}, 0, 0, 1, 0, "opposite to (0, 0, -1)"},
        {{0, 0, -2}, 0, 0, 0, 1, "already down"},
        {{0, 0, 1e-9f}, 0, 0, 0, 1, "too short to turn"},
        {{1, 0, 0}, 0, 0.70710677f, 0, 0.70710677f, "a quarter turn"},
    };
    // Time rises by 0.5 per row, because the rate is worked out against the previous call.
    double now = 10.0;
    for (const Row& row : rows)
    {
        Sensors::SensorQuaternion attitude;
        Sensors::SensorVector rate;
        Sensors::AttitudeFromGravity(row.gravity, now += 0.5, attitude, rate);
        ExpectQuaternion(attitude, row.x, row.y, row.z, row.w, row.what);
    }
    // From down to a quarter turn in half a second: a positive rate about y; the same sample at
    // the same time again: no rate, never an infinite one.
    Sensors::SensorQuaternion attitude;
    Sensors::SensorVector rate;
    // Sets the starting attitude and time for the next call; its own rate is not checked.
    Sensors::AttitudeFromGravity({0, 0, -1}, 20.0, attitude, rate);
    Sensors::AttitudeFromGravity({1, 0, 0}, 20.5, attitude, rate);
    EXPECT_NEAR(rate.x, static_cast<float>(M_PI), 1e-4f);
    // The attitude changes but the time stays 20.5, so dividing by the elapsed time would divide
    // by zero.
    Sensors::AttitudeFromGravity({0, 0, -1}, 20.5, attitude, rate);
    EXPECT_EQ(rate.x, 0.0f);
    EXPECT_EQ(rate.y, 0.0f);
    EXPECT_EQ(rate.z, 0.0f);
}

TEST_F(SensorsTest, MotionSensorsStartFromTheSettingsAndFeedTheEngine)
{
    PlayerSettings* settings = Make<PlayerSettings>(ClassType::PlayerSettings, kPlayerSettingsIndex);
    settings->m_AccelerometerFrequency = 0;
    Sensors::StartMotionSensors();
    EXPECT_EQ(Sensors::GetAccelerometerInterval(), 0.0) << "no accelerometer at frequency 0";
    EXPECT_TRUE(Sensors::IsGyroAvailable());
    Sensors::ResetSensorsState();

    settings->m_AccelerometerFrequency = 60;
    g_SensorsTestOrientation = 3;
    Sensors::StartMotionSensors();
    // The expected value is divided in single precision and then widened; 1.0 / 60.0 in double
    // would differ too much for this comparison.
    EXPECT_DOUBLE_EQ(Sensors::GetAccelerometerInterval(), static_cast<double>(1.0f / 60.0f));
    // With orientation 3, (x, y) becomes (-y, x): this acceleration arrives as (0, 1, 0) and the
    // gravity (0, -1, 0) below as (1, 0, 0).
    CMMotionFeed::PostAccelerationAt(1.0, 0.0, 0.0, 5.0);
    CMMotionFeed::PostGravity(0.0, -1.0, 0.0);
    CMMotionFeed::PostAttitude(0.0, 0.0, 0.0, 1.0);
    Sensors::StopMotionSensors(); // waits for the samples already on the queue
    const Vector3f acceleration = GetAcceleration();
    EXPECT_EQ(acceleration.x, 0.0f);
    EXPECT_EQ(acceleration.y, 1.0f);

    // Without a manager: zeros and an identity attitude; with one, the turned readings.
    Sensors::UpdateMotionSensors();
    EXPECT_EQ(GetGravity().x, 0.0f);
    EXPECT_EQ(GetAttitude().w, 1.0f);
    // Nothing new is posted after the restart; the gravity and attitude read below are the ones
    // the feed still holds.
    Sensors::StartMotionSensors();
    Sensors::UpdateMotionSensors();
    EXPECT_EQ(GetGravity().x, 1.0f);
    EXPECT_NEAR(GetAttitude().z, 0.70710677f, 1e-6f);
    Sensors::StopGyroUpdates();
    Sensors::UpdateMotionSensors();
    EXPECT_EQ(GetGravity().x, 0.0f);

    // A device without sensors reports nothing.
    Sensors::ResetSensorsState();
    DeviceProfile profile = DeviceProfile::Defaults();
    profile.accelerometer = profile.gyroscope = profile.deviceMotion = false;
    SetDeviceProfile(profile);
    // The frequency setting is still 60, so the zero interval below comes from the missing
    // accelerometer, not from the settings.
    Sensors::StartMotionSensors();
    EXPECT_FALSE(Sensors::IsGyroAvailable());
    EXPECT_EQ(Sensors::GetAccelerometerInterval(), 0.0);
}

TEST(CoreMotionStandIn, AccelerometerHandlerRunsOnTheGivenQueue)
{
    NSRef<NSOperationQueue> queue = MakeNSRef<NSOperationQueue>();
    NSRef<CMMotionManager> manager = MakeNSRef<CMMotionManager>();
    std::thread::id handlerThread;
    double x = 0.0;
    manager->StartAccelerometerUpdatesToQueue(queue.Get(), [&](const CMAccelerometerData& data) {
        handlerThread = std::this_thread::get_id();
        x = data.acceleration.x;
    });
    CMMotionFeed::PostAccelerationAt(0.25, 0.0, 0.0, 1.0);
    manager->StopAccelerometerUpdates();
    CMMotionFeed::PostAccelerationAt(9.0, 0.0, 0.0, 2.0); // after the stop: not delivered
    // The handler writes to locals of this test from another thread, so they may only be read once
    // the queue has drained.
    queue->WaitUntilAllOperationsAreFinished();
    EXPECT_NE(handlerThread, std::this_thread::get_id());
    // A default id means the handler never ran; the check above would pass in that case too.
    EXPECT_NE(handlerThread, std::thread::id());
    EXPECT_EQ(x, 0.25);
}

TEST_F(SensorsTest, ControllersAggregateButtonsAndPause)
{
    // Without the framework there is no controller class and nothing is reported.
    ControllerFrame();
    EXPECT_FALSE(Key("joystick button 0"));
    Sensors::ResetSensorsState();

    ASSERT_TRUE(GCController::Connect(1, true, false));
    ASSERT_TRUE(GCController::Connect(2, true, false));
    ASSERT_TRUE(GCController::Connect(3, false, false));
    GCController::Find(1)->SetButton("a", true);
    GCController::Find(2)->SetButton("a", true);
    // The vertical axis is flipped on its way to the engine: 0.25 here reads as -0.25 on axis 1,
    // while the horizontal value keeps its sign.
    GCController::Find(1)->SetStick("left", 0.5f, 0.25f);
    ControllerFrame();
    EXPECT_TRUE(Key("joystick 1 button 14"));
    EXPECT_TRUE(Key("joystick 2 button 14"));
    EXPECT_FALSE(Key("joystick 3 button 14"));
    EXPECT_TRUE(Key("joystick button 14"));
    EXPECT_TRUE(m_Input->GetKeyDown(StringToKey("joystick button 14")));
    EXPECT_EQ(m_Input->GetJoystickAxis(1, 0), 0.5f);
    EXPECT_EQ(m_Input->GetJoystickAxis(1, 1), -0.25f);
    // The held button also shows up as an axis with the button's own number, at 1.0.
    EXPECT_EQ(m_Input->GetJoystickAxis(1, 14), 1.0f);

    // A pause press holds button 0 for exactly one frame.
    GCController::Find(2)->PressPause();
    ControllerFrame();
    EXPECT_TRUE(Key("joystick 2 button 0"));
    EXPECT_TRUE(Key("joystick button 0"));
    ControllerFrame();
    EXPECT_FALSE(Key("joystick 2 button 0"));
    EXPECT_FALSE(Key("joystick button 0"));

    // A standard gamepad leaves the right stick and the triggers alone.
    for (int axis : {2, 3, 10, 11})
        m_Input->SetJoystickAxis(3, axis, 0.75f);
    // Refused, because this kind of pad has no trigger. The 0.75 set above is a marker: if it
    // survives the frame, the update did not write those axes.
    EXPECT_FALSE(GCController::Find(3)->SetButton("left-trigger", true));
    GCController::Find(3)->SetStick("left", -1.0f, 0.0f);
    ControllerFrame();
    for (int axis : {2, 3, 10, 11})
        EXPECT_EQ(m_Input->GetJoystickAxis(3, axis), 0.75f) << axis;
    EXPECT_EQ(m_Input->GetJoystickAxis(3, 0), -1.0f);
    // Only the stick was moved, so pushing it fully left is enough to press this button.
    EXPECT_TRUE(Key("joystick 3 button 7")) << "the d-pad's left";

    // Released everywhere: the aggregated key goes up.
    GCController::Find(1)->SetButton("a", false);
    GCController::Find(2)->SetButton("a", false);
    ControllerFrame();
    EXPECT_FALSE(Key("joystick button 14"));
}

TEST_F(SensorsTest, ControllerMotionAndRefusedButtons)
{
    // Id 5 is read below as joystick 1, so joystick numbers are not controller ids.
    ASSERT_TRUE(GCController::Connect(5, false, true));
    GCController* controller = GCController::Find(5);
    controller->Motion()->gravity = GCVector3{0.0, 0.0, 1.0};
    controller->Motion()->userAcceleration = GCVector3{0.5, 0.0, 0.0};
    ControllerFrame();
    EXPECT_EQ(m_Input->GetJoystickAxis(1, 17), 1.0f) << "gravity z";
    EXPECT_EQ(m_Input->GetJoystickAxis(1, 18), 0.5f) << "user acceleration x";
    // Gravity (0, 0, 1) is the opposite-to-down case, so the attitude is the half turn (0, 0, 1,
    // 0).
    EXPECT_NEAR(m_Input->GetJoystickAxis(1, 26), 1.0f, 1e-6f) << "attitude z, derived from gravity";
    EXPECT_NEAR(m_Input->GetJoystickAxis(1, 27), 0.0f, 1e-6f) << "attitude w";

    // A button outside the table changes nothing.
    ConsoleCapture capture;
    m_Input->ClearFrameState();
    // 17 lies past the upper end of the table and -1 below the lower one, so both bounds are
    // exercised.
    Sensors::ReportAggregatedJoystickButton(1, 17, true);
    Sensors::ReportAggregatedJoystickButton(1, -1, true);
    EXPECT_FALSE(Key("joystick 1 button 17"));
    EXPECT_NE(capture.console.find("outside the aggregated table"), std::string::npos);
    EXPECT_FALSE(GCController::Connect(5, true, false)) << "the id is taken";
}
