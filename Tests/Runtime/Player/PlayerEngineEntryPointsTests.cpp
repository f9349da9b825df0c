/*
 * Drives the player's entry points for pausing, the keyboard, input updates and graphics start-up,
 * and observes them through a replaced shell table, a pause callback and a listening game object.
 * The pause tests separate three effects: the paused state, the pause callback, and the message to
 * the scripts, which goes out at once or waits for DeliverQueuedPlayerMessages when it was
 * announced. The observers write to file-level variables that the fixture clears before each test.
 * The start-up failures end the process, so they run as death tests without the fixture and set up
 * what they need in the child.
 */
#include "PlatformDependent/iPhonePlayer/PlayerEngineEntryPoints.h"

#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "Runtime/BaseClasses/BuiltinMessages.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Support/RecordingGfxDevice.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestFixture.h"

namespace
{
// What the listener received, in order. It lives at file level because the recorder is registered
// as a plain function and has no test object to write to.
std::vector<std::string> s_PauseMessages;
int s_PauseCallbacks = 0;
int s_KeyboardShown = 0;
int s_SensorUpdates = 0;

void RecordPauseMessage(Object*, int, MessageData& data)
{
    s_PauseMessages.push_back(data.boolValue ? "pause" : "resume");
}

void CountPauseCallback(bool)
{
    ++s_PauseCallbacks;
}

// One listening game object, the build settings the player state needs, and a shell table
// that counts the keyboard and sensor calls; everything is put back afterwards.
class PlayerEntryPointsTest : public ObjectModelTest::ObjectModelFixture
{
protected:
    void SetUp() override
    {
        ObjectModelFixture::SetUp();
        // Saved before the message joins this test's registry, so that TearDown can put the old ID
        // back.
        m_SavedPauseID = kPlayerPause.messageID;
        m_Registry.Add(&kPlayerPause);
        MessageHandler& handler = GetMessageHandler();
        handler.Cleanup();
        // The handler is bound to the test's registry first, then the callback is registered, and
        // only then are the callbacks resolved. The listener is created once that is done.
        handler.Initialize(&ClassType::Object, &m_Registry);
        handler.RegisterMessageCallback(&ClassType::MeshFilter, kPlayerPause, &RecordPauseMessage, &MessageParameterType::Bool);
        handler.ResolveCallbacks();
        AddRecording(*MakeGameObject("Listener"), "listener");

        SetGameManager(10, Make<GameManager>(ClassType::BuildSettings));
        m_SavedShell = GetShellInterface();
        ShellInterface shell;
        shell.KeyboardShow = [] { ++s_KeyboardShown; };
        shell.UpdateMotionSensors = [] { ++s_SensorUpdates; };
        // Does nothing and is not counted: the input test judges by the sensor updates alone.
        shell.UpdateGameControllers = [] {};
        SetShellInterface(shell);
        EngineCallbackLists::Get().playerPause.Register(&CountPauseCallback);
        SetMainThreadID(); // the pause calls warn on any other thread
        ResetPlayerStartupState();
        ResetPlayerEngineEntryPointsState();
        s_PauseMessages.clear();
        s_PauseCallbacks = s_KeyboardShown = s_SensorUpdates = 0;
    }
    void TearDown() override
    {
        EngineCallbackLists::Get().playerPause.Unregister(&CountPauseCallback);
        SetShellInterface(m_SavedShell);
        // The entry points are process-wide and a test may end with the player still paused, so
        // their state is reset on the way out as well as on the way in.
        ResetPlayerEngineEntryPointsState();
        ResetPlayerStartupState();
        ClearGameManagerTable();
        ObjectModelFixture::TearDown();
        kPlayerPause.messageID = m_SavedPauseID;
    }

    PlayerEngineEntryPoints& engine = GetPlayerEngineEntryPoints();
    int32_t m_SavedPauseID = -1;
    ShellInterface m_SavedShell;
};
} // namespace

TEST_F(PlayerEntryPointsTest, PauseQueuedByWillPauseArrivesInTheNextFrameOnly)
{
    // Only announces the pause. OndrelPause then changes the state and runs the callback at once,
    // while the message waits for the delivery.
    engine.WillPause();
    engine.OndrelPause(1);
    EXPECT_TRUE(engine.IsPlayerPaused());
    EXPECT_EQ(s_PauseCallbacks, 1);
    EXPECT_TRUE(s_PauseMessages.empty()) << "the queued message replaces the immediate broadcast";
    DeliverQueuedPlayerMessages();
    EXPECT_EQ(s_PauseMessages, std::vector<std::string>{"pause"});
    DeliverQueuedPlayerMessages();
    EXPECT_EQ(s_PauseMessages.size(), 1u) << "delivered once";

    // Already paused: nothing more is queued; the resume mirrors the pause.
    engine.WillPause();
    // Had the WillPause above queued anything, this resume would be refused and the delivery would
    // bring a second "pause".
    engine.WillResume();
    engine.OndrelPause(0);
    EXPECT_FALSE(engine.IsPlayerPaused());
    EXPECT_EQ(s_PauseMessages.size(), 1u);
    DeliverQueuedPlayerMessages();
    EXPECT_EQ(s_PauseMessages, (std::vector<std::string>{"pause", "resume"}));
}

TEST_F(PlayerEntryPointsTest, PauseWithoutWillPauseBroadcastsAtOnce)
{
    // Resuming a running player still tells the scripts, but no pause callback runs.
    engine.OndrelPause(0);
    EXPECT_EQ(s_PauseMessages, std::vector<std::string>{"resume"});
    EXPECT_FALSE(engine.IsPlayerPaused());
    EXPECT_EQ(s_PauseCallbacks, 0);

    engine.OndrelPause(1);
    EXPECT_EQ(s_PauseMessages, (std::vector<std::string>{"resume", "pause"}));
    EXPECT_EQ(s_PauseCallbacks, 1);
    // A resume queued while a pause is pending is refused, and the reverse.
    engine.WillResume();
    // Refused because the resume is already queued. OndrelPause(0) then leaves the telling to the
    // queued message, so exactly one more "resume" arrives.
    engine.WillPause();
    engine.OndrelPause(0);
    DeliverQueuedPlayerMessages();
    EXPECT_EQ(s_PauseMessages, (std::vector<std::string>{"resume", "pause", "resume"}));
}

TEST_F(PlayerEntryPointsTest, PauseCallsOffTheMainThreadWarnAndGoOn)
{
    testing::internal::CaptureStdout();
    std::thread other([this] { engine.OndrelPause(1); });
    // Joining before the output is read makes sure the warning is complete and the other thread
    // has finished with the shared counters.
    other.join();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: Calling OndrelPause functions should be done on the main thread!");
    EXPECT_TRUE(engine.IsPlayerPaused());
    // The same call from the thread that SetUp named as the main one prints nothing.
    testing::internal::CaptureStdout();
    engine.OndrelPause(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(PlayerEntryPointsTest, DeferredKeyboardAndInputUpdatesFollowTheirRules)
{
    engine.DeliverDeferredUIRequests();
    EXPECT_EQ(s_KeyboardShown, 0);
    // Two requests and two deliveries give one showing: the first delivery uses up the request,
    // and the second finds none.
    RequestKeyboardShow();
    RequestKeyboardShow();
    engine.DeliverDeferredUIRequests();
    engine.DeliverDeferredUIRequests();
    EXPECT_EQ(s_KeyboardShown, 1) << "one showing per request, however often it was asked";

    engine.UpdateInputForFrame();
    EXPECT_EQ(s_SensorUpdates, 1);
    engine.OndrelPause(1);
    engine.UpdateInputForFrame();
    EXPECT_EQ(s_SensorUpdates, 1) << "a paused player reads no input";
}

TEST(PlayerEntryPointsDeathTest, FatalStartUpFailuresPrintTheirLineAndExitWithOne)
{
    // In this style the child starts the test program afresh and runs just this test, so nothing
    // that earlier tests left in memory reaches it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The fatal lines go to standard output; the child sends it to the error stream the death
    // test reads.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            PlayerFatalExit("gfx intialization failed");
        },
        testing::ExitedWithCode(1), "   gfx intialization failed\n");
    // No rendering interface is selected and no device can be made.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            SetShellInterface(ShellInterface());
            GetPlayerEngineEntryPoints().InitEngineGraphics();
        },
        testing::ExitedWithCode(1), "   gfx device intialization failed\n");
}

namespace
{
// The device reports OpenGL ES 3 without a version: too old for the engine.
void SpoilGraphicsCapsVersion()
{
    // The full profile is applied first, so the version is the only thing wrong with the device.
    RecordingGfxDevice::ApplyCapsProfile(GetGraphicsCaps(), kGfxRendererOpenGLES3x);
    GetGraphicsCaps().majorVersion = 0;
    GetGraphicsCaps().minorVersion = 0;
}
} // namespace

TEST(PlayerEntryPointsDeathTest, GraphicsStartUpFailuresAfterTheDeviceExitWithTheirReason)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case
    {
        // Whether the version is spoiled once the device has reported its capabilities.
        bool oldDevice;
        // A regular expression matched against the child's error stream, hence the escaped
        // brackets around the device name. The second row accepts whatever reason is printed, as
        // long as the fatal line follows it.
        const char* expected;
    };
    const Case cases[] = {
        {true, "PlayerInitEngineGraphics: GPU not supported; Your GPU \\(Recording OpenGL ES 3\\) or driver doesn't support OpenGL ES 3\n"
               "   gfx intialization failed\n"},
        // The device is fine, but there are no global managers to load.
        {false, "PlayerInitEngineGraphics: [^\n]+\n   gfx intialization failed\n"},
    };
    // Everything in the braces happens in the child, so the capabilities callback registered for
    // the first row is not there for the second.
    for (const Case& row : cases)
    {
        EXPECT_EXIT(
            {
                dup2(2, 1);
                RegisterRuntimeInitializeAndCleanup::RunInitializations();
                ShellInterface shell;
                shell.OndrelSelectedRenderingAPI = [] { return 3; };
                SetShellInterface(shell);
                ScopedRealGfxDeviceFactory factory(&RecordingGfxDevice::Create);
                if (row.oldDevice)
                    EngineCallbackLists::Get().graphicsCapsFinal.Register(&SpoilGraphicsCapsVersion);
                GetPlayerEngineEntryPoints().InitEngineGraphics();
            },
            testing::ExitedWithCode(1), row.expected);
    }
}
