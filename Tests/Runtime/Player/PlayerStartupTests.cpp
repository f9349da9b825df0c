/*
 * Exercises player start-up through its public calls: pause state, quitting, a start that fails
 * for lack of data, the boot clock and the rendering preferences. Tests on the fixture share one
 * list of received pause callbacks, which SetUp empties and hooks up and TearDown unhooks. A test
 * that needs a manager puts it in place with Install; until then it checks what the calls do
 * without one. The clock test uses no fixture and swaps the clock reader itself.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "PlatformDependent/iPhonePlayer/PlayerClock.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/Player/EngineStartupTestSupport.h"

namespace
{
// The callback is a plain function without user data, so what it receives is collected in a
// global.
std::vector<bool> g_PlayerStartupPauses;
void OnPlayerStartupPause(bool paused) { g_PlayerStartupPauses.push_back(paused); }

class PlayerStartupTest : public EngineStartupFixture
{
protected:
    void SetUp() override
    {
        EngineStartupFixture::SetUp();
        ResetPlayerStartupState();
        g_PlayerStartupPauses.clear();
        EngineCallbackLists::Get().playerPause.Register(&OnPlayerStartupPause);
    }
    void TearDown() override
    {
        // Unhooked first, so nothing that follows can add to the list. The objects from Install
        // belong to the fixture and are deleted before the base fixture tears down.
        EngineCallbackLists::Get().playerPause.Unregister(&OnPlayerStartupPause);
        for (Object* object : m_Made)
            DeleteObjectInternal(object);
        ResetPlayerStartupState();
        EngineStartupFixture::TearDown();
    }
    // Tests that start no engine still need the class tree for the managers they install.
    void Install(TypeRecord& type, int slot)
    {
        // Runs at most once per test: gtest builds a new fixture for each test, so the flag starts
        // out false.
        if (!m_ClassesRegistered)
        {
            RegisterAllClasses(*GetTypeManager());
            // A failing ASSERT returns from Install, not from the test that called it.
            ASSERT_TRUE(GetTypeManager()->InitializeAllTypes());
            m_ClassesRegistered = true;
        }
        Object* object = MakeObject(type);
        m_Made.push_back(object);
        SetGameManager(slot, static_cast<GameManager*>(object));
    }

    std::vector<Object*> m_Made;
    bool m_ClassesRegistered = false;
};
} // namespace

TEST_F(PlayerStartupTest, PlayerStateChangesAndPauseCallbacks)
{
    SetPlayerState(2);
    EXPECT_EQ(GetPlayerState(), 0) << "no build settings yet: nothing changes";
    Install(ClassType::BuildSettings, 10);

    struct Step
    {
        int state;
        bool runCallbacks;
        int expectedState;
        std::vector<bool> expectedPauses;
    };
    // The rows run in order on one shared state, and expectedPauses is the whole history so far.
    // Row five goes from 0 to 1 and adds nothing, row six from 1 to 2 and appends true, the last
    // from 2 to 0 and appends false.
    const Step steps[] = {
        {2, true, 2, {true}},
        {2, true, 2, {true}},           // the same state again runs nothing
        {1, true, 2, {true}},           // the intermediate value never downgrades a pause
        {0, false, 0, {true}},          // resumed without callbacks
        {1, true, 1, {true}},           // intermediate: no pause callback
        {2, true, 2, {true, true}},
        {0, true, 0, {true, true, false}},
    };
    for (const Step& step : steps)
    {
        SetPlayerState(step.state, step.runCallbacks);
        EXPECT_EQ(GetPlayerState(), step.expectedState) << step.state;
        EXPECT_EQ(g_PlayerStartupPauses, step.expectedPauses) << step.state;
    }
}

TEST_F(PlayerStartupTest, QuitWithoutPlayerSettingsSucceedsAtOnce)
{
    EXPECT_TRUE(NotifyPlayerQuit(false));
}

TEST_F(PlayerStartupTest, MissingGlobalManagersStopsStartUpNamingTheDataFolder)
{
    // The process id keeps test processes that run side by side out of each other's folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("ondrel-startup-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    CreateFileSystem();
    // The attach prompt comes once per process, however often start-up is attempted.
    GetBootConfig().Set(kWaitForNativeDebugger.GetKey(), nullptr);
    std::string out;
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        testing::internal::CaptureStdout();
        const bool started = PlayerInitEngineNoGraphics(folder.c_str(), folder.c_str());
        out += testing::internal::GetCapturedStdout();
        EXPECT_FALSE(started);
        EXPECT_EQ(GetGameManagerIfExists(0), nullptr) << "no manager loads";
        // Torn down inside the loop so that the second attempt starts from nothing too.
        ReleaseEngine();
        DestroyPersistentManager();
    }
    GetBootConfig().Set(kWaitForNativeDebugger.GetKey(), "false");
    const std::string prompt = "DisplayAttachDialog:'You can attach a native debugger now if you want' not implemented.\n";
    const std::string missing = "No GlobalGameManagers file was found at " + folder.string() + ", quitting player!\n";
    EXPECT_EQ(out.find(prompt), 0u) << out;
    EXPECT_EQ(out.find(prompt, 1), std::string::npos) << out;
    const size_t first = out.find(missing);
    EXPECT_NE(first, std::string::npos) << out;
    // Had the first search failed, npos + 1 would wrap to 0 and this search would fail as well.
    EXPECT_NE(out.find(missing, first + 1), std::string::npos) << "each attempt names the folder: " << out;
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "nothing is written into the data folder";

    GetFileSystem().SetCurrentDirectory("");
    DestroyFileSystem();
    std::filesystem::remove_all(folder);
}

namespace
{
uint64_t g_PlayerClockNow = 0;
uint64_t ReadPlayerTestClock() { return g_PlayerClockNow; }
} // namespace

TEST(PlayerClockTest, BootClockReadsTheInjectedClockAndTheKernelsNeverGoesBack)
{
    PlayerClockReader previous = SetBootClockReader(&ReadPlayerTestClock);
    // The reader counts nanoseconds: 1500000000 / 1e9 is 1.5 seconds.
    g_PlayerClockNow = 1500000000ull;
    EXPECT_DOUBLE_EQ(GetTimeSinceBoot(), 1.5);
    SetBootClockReader(previous);
    const double first = GetTimeSinceBoot();
    EXPECT_GT(first, 0.0);
    // Equal is allowed, since two reads can fall on the same tick.
    EXPECT_GE(GetTimeSinceBoot(), first);
}

TEST_F(PlayerStartupTest, RenderingPreferencesFollowTheBuildSettings)
{
    int out[4] = {};
    EXPECT_EQ(GetRenderingAPIPreferences(3, out), 1) << "no build settings: OpenGL ES 2 alone";
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(GetRenderingAPIPreferences(0, out), 0);

    Install(ClassType::BuildSettings, 10);
    // The list is filled by the settings reader; the test writes it in place.
    auto& apis = const_cast<dynamic_array<int32_t>&>(GetBuildSettingsIfExists()->GetGraphicsAPIs());
    struct Case
    {
        std::vector<int32_t> apis;
        int maximum;
        std::vector<int> expected;
    };
    // 16, 8 and 11 come out as 4, 2 and 3 in list order, and a maximum of 2 cuts off the tail.
    // Neither 5 nor 99 yields an entry, so the answer falls back to 2 alone, as for an empty list.
    const Case cases[] = {
        {{16, 8, 11}, 3, {4, 2, 3}},
        {{16, 8, 11}, 2, {4, 2}},
        {{5, 99}, 3, {2}},
        {{}, 3, {2}},
    };
    for (const Case& c : cases)
    {
        apis.clear();
        for (int32_t api : c.apis)
            apis.push_back(api);
        const int count = GetRenderingAPIPreferences(c.maximum, out);
        // Just the first count entries are compared; the slots behind them may still hold an
        // earlier case's values.
        EXPECT_EQ(std::vector<int>(out, out + count), c.expected) << c.maximum;
    }
}
