/*
 * Tests the player loop: the order of its phases, the repeated fixed group, recursion, rendering
 * over displays and eyes, presenting, and the work of the player's own phases. Most tests fill the
 * process-wide callback table with recorders, run a frame or call single phases, and compare the
 * trace with the expected order. Time comes from a clock variable that the tests set, and device
 * calls are counted by a recording device. The fixture swaps the clock and the device in and puts
 * them back, while scope objects keep the class registration and the callback table apart from
 * other tests. Slots count from 0 and phases from 1, so slot 9 holds phase 10.
 */
#include "Runtime/Player/PlayerLoop.h"

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Tests/Support/RecordingGfxDevice.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/IParticleSystem.h"
#include "Runtime/Interfaces/IVRDevice.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ProceduralMaterialSystem.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderValueLookup.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesScope.h"
#include "Tests/Runtime/Player/PlayerLoopTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
using Trace = std::vector<std::string>;

// The mouse events phase looks for the build settings here and sends nothing while the slot is
// empty.
constexpr int kBuildSettingsSlot = 10;

// Seconds read by the time manager. It stands still unless a test changes it, so each Update sees
// an exact, repeatable difference.
double g_PlayerClock = 0.0;
double ReadPlayerClock()
{
    return g_PlayerClock;
}

const char* const kRecursionMessage =
    "An abnormal situation has occurred: the PlayerLoop internal function has been called recursively. Please contact "
    "Customer Support with a sample project so that we can reproduce the problem and troubleshoot it.";
const char* const kDeviceLostMessage = "Skipped rendering frame because GfxDevice is in invalid state (device lost)";

// The order a frame calls its slots in, with the fixed group repeated.
Trace ExpectedFrame(int fixedSteps)
{
    // Phases 1 to 37 and 52 to 114 come once, and the 14 phases from 38 to 51 once per fixed step.
    // That gives 100 entries without a step, 114 with one and 142 with three.
    Trace expected;
    for (int phase = 1; phase <= 37; ++phase)
        expected.push_back("P" + std::to_string(phase));
    for (int step = 0; step < fixedSteps; ++step)
        for (int phase = 38; phase <= 51; ++phase)
            expected.push_back("P" + std::to_string(phase));
    for (int phase = 52; phase <= 114; ++phase)
        expected.push_back("P" + std::to_string(phase));
    return expected;
}

// How often the recording device saw the slot.
int DeviceCallCount(const RecordingGfxDevice& device, int slot)
{
    return static_cast<int>(device.Count(slot));
}

// The object model with a time manager in slot 7, on a clock the test drives; the process-wide
// player loop table saved around the test; a recording device.
class PlayerLoopTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // The later tests of this fixture produce objects by class, so a failed class set-up ends
        // the test here.
        ASSERT_TRUE(m_Classes.IsIndexed());
        // The previous clock and device are kept for TearDown, since both are process-wide.
        m_PreviousClock = SetTimeManagerClock(&ReadPlayerClock);
        m_PreviousDevice = SetGfxDevice(&m_Device);
        ResetPlayerFrameState();
        SetRenderingEnabled(true);
        SetBatchMode(false);
    }
    void TearDown() override
    {
        SetBatchMode(false);
        GetPlayerDisplayQueries() = PlayerDisplayQueries();
        // A stereo device is a local variable of its test and already destroyed at this point, so
        // the pointer to it is simply dropped.
        SetVRDevice(nullptr);
        SetGfxDevice(m_PreviousDevice);
        // The table is emptied before the time manager is deleted, so no slot is left pointing at
        // a deleted object.
        ClearGameManagerTable();
        if (m_Time != nullptr)
            DeleteObjectInternal(m_Time);
        SetTimeManagerClock(m_PreviousClock);
    }
    // Puts a freshly reset time manager into the table with the clock at zero. From then on the
    // loop has fixed steps to run: the reset itself owes one, and the first Update afterwards does
    // not advance the time.
    TimeManager& InstallTimeManager()
    {
        g_PlayerClock = 0.0;
        m_Time = RegisteredClassesScope::Produce<TimeManager>(ClassType::TimeManager);
        m_Time->Reset();
        m_Time->ResetTime(true);
        SetGameManager(kTimeManagerIndex, m_Time);
        return *m_Time;
    }
    // Every phase slot records (S0 and the uncalled slot too, which the frame must not call).
    void FillEveryPhase()
    {
        for (int slot = 0; slot < kPlayerLoopPhaseSlotCount; ++slot)
            GetPlayerLoopCallbacks().phases[slot] = PhaseRecorders()[slot];
    }
    Trace RunFrame()
    {
        // The trace is cleared first and returned as a copy, so a result stays valid when a later
        // frame records over it.
        PlayerLoopTrace().clear();
        PlayerLoop();
        return PlayerLoopTrace();
    }

    RegisteredClassesScope m_Classes;
    // Empties the process-wide table when the fixture is built, before SetUp, and restores it
    // after TearDown. Each test therefore starts with no phase registered.
    PlayerLoopTableScope m_Table;
    RecordingGfxDevice m_Device;
    GfxDevice* m_PreviousDevice = nullptr;
    TimeManagerClock m_PreviousClock = nullptr;
    // Null unless a test calls InstallTimeManager. TearDown deletes the object.
    TimeManager* m_Time = nullptr;
};
} // namespace

TEST_F(PlayerLoopTest, PhasesRunInTableOrderWithTheFixedGroupOncePerDueStep)
{
    // The recorders also take the time update phase, so the test has to call Update itself before
    // each frame.
    FillEveryPhase();
    EXPECT_EQ(RunFrame(), ExpectedFrame(0)); // no time manager: no fixed step

    TimeManager& time = InstallTimeManager();
    time.Update();                           // the frame after a reset does not advance
    EXPECT_EQ(RunFrame(), ExpectedFrame(1)); // the step every reset owes
    // The clock moves by 0.1, but the second frame after a reset advances by 0.02 whatever the
    // clock says, which is one fixed step.
    g_PlayerClock = 0.1;
    time.Update();                           // +0.02
    EXPECT_EQ(RunFrame(), ExpectedFrame(1));
    // From here the clock counts: 0.16 - 0.1 is 0.06, or three fixed steps of 0.02.
    g_PlayerClock = 0.16;
    time.Update();                           // +0.06
    EXPECT_EQ(RunFrame(), ExpectedFrame(3));
    // One millionth of a second is less than a fixed step, so the whole fixed group is left out.
    g_PlayerClock = 0.160001;
    time.Update();
    EXPECT_EQ(RunFrame(), ExpectedFrame(0));
    EXPECT_FALSE(IsInsidePlayerLoop());
    EXPECT_TRUE(IsWorldPlayingThisFrame());
}

namespace
{
// Runs as a phase and calls the loop again. Since "returned" is the only entry in its place, the
// inner call ran no phase of its own.
void ReenterPlayerLoop()
{
    EXPECT_TRUE(IsInsidePlayerLoop());
    PlayerLoop();
    PlayerLoopTrace().push_back("returned");
}
void ThrowFromPhase()
{
    throw std::runtime_error("a managed exception passing through");
}
} // namespace

TEST_F(PlayerLoopTest, RecursiveCallIsRefusedAndTheOuterFrameGoesOnAThrowingPhaseClearsTheFlag)
{
    FillEveryPhase();
    GetPlayerLoopCallbacks().phases[9] = &ReenterPlayerLoop;
    LogCapture log;
    const Trace trace = RunFrame();
    Trace expected = ExpectedFrame(0);
    // Phase 10 is the one that re-enters, so its entry is replaced and the phases after it must
    // still follow.
    expected[9] = "returned";
    EXPECT_EQ(trace, expected);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, kRecursionMessage);
    EXPECT_EQ(log.Entries()[0].file, "");
    EXPECT_EQ(log.Entries()[0].line, 47);
    EXPECT_EQ(log.Entries()[0].mode, 1);

    GetPlayerLoopCallbacks().phases[9] = &ThrowFromPhase;
    // The exception leaves PlayerLoop, which has to clear its running flag on the way out. If the
    // flag stayed set, the next frame would be refused as recursive and log a second entry.
    EXPECT_THROW(PlayerLoop(), std::runtime_error);
    EXPECT_FALSE(IsInsidePlayerLoop());
    GetPlayerLoopCallbacks().phases[9] = PhaseRecorders()[9];
    EXPECT_EQ(RunFrame(), ExpectedFrame(0));
    EXPECT_EQ(log.Entries().size(), 1u);
}

namespace
{
// Called in place of phase 5, before the loop reaches either slot it changes.
void ClearPhase20AndFillPhase30()
{
    GetPlayerLoopCallbacks().phases[19] = nullptr;
    GetPlayerLoopCallbacks().phases[29] = &RecordPhaseSlot<29>;
    PlayerLoopTrace().push_back("changed");
}
} // namespace

TEST_F(PlayerLoopTest, SlotsAreReadWhenReachedSoChangesDuringTheFrameCountAtOnce)
{
    FillEveryPhase();
    // Empty when the frame starts, so P30 can only appear if the loop reads the slot when it gets
    // there and not in advance.
    GetPlayerLoopCallbacks().phases[29] = nullptr;
    GetPlayerLoopCallbacks().phases[4] = &ClearPhase20AndFillPhase30;
    Trace expected;
    // P20 disappears, P5 becomes "changed", and P30 stays because it was filled in time.
    for (const std::string& entry : ExpectedFrame(0))
        if (entry != "P20")
            expected.push_back(entry == "P5" ? "changed" : entry);
    EXPECT_EQ(RunFrame(), expected);
}

namespace
{
// The player's rows, by phase number.
const std::set<int> kPlayerRows = {1, 2, 8, 12, 13, 15, 16, 17, 20, 21, 22, 25, 29, 38, 42, 49, 50, 54, 57, 61, 62, 69, 70, 74, 75,
    78, 81, 85, 87, 90, 95, 97, 98, 99, 101, 102, 103, 104, 105, 106, 107, 108, 109, 112, 114};
} // namespace

TEST_F(PlayerLoopTest, RegistrationFillsThePlayerRowsAndSubSlotsCallFromTheirPhases)
{
    RegisterPlayerLoopCallbacks();
    PlayerLoopCallbacks& table = GetPlayerLoopCallbacks();
    for (int slot = 0; slot < kPlayerLoopPhaseSlotCount; ++slot)
        EXPECT_EQ(table.phases[slot] != nullptr, kPlayerRows.count(slot + 1) != 0) << "phase " << slot + 1;
    // Registration fills a single sub-slot; the others stay empty for other modules.
    for (int subSlot = 0; subSlot < kPlayerLoopSubSlotCount; ++subSlot)
        EXPECT_EQ(table.subSlots[subSlot] != nullptr, subSlot == kPlayerLoopSubSlotOnBeforeRender) << "S" << subSlot;

    // Every other slot records; the sub-slots record from inside the player's phases.
    for (int slot = 0; slot < kPlayerLoopCalledSlotCount; ++slot)
        if (table.phases[slot] == nullptr)
            table.phases[slot] = PhaseRecorders()[slot];
    // Comes after the check of the registered sub-slots, because it overwrites them with
    // recorders.
    FillSubSlotRecorders(table);
    Trace expected;
    for (int phase = 1; phase <= 114; ++phase)
    {
        if (phase >= 38 && phase <= 51)
            continue; // no time manager, no fixed step
        // The player's own phases leave no entry of their own and show up only through the
        // sub-slots they call.
        if (kPlayerRows.count(phase) == 0)
            expected.push_back("P" + std::to_string(phase));
        // Sub-slots are listed in the order they are called, which need not follow their numbers:
        // phase 75 calls S7, S11, S9 and S10. Phase 97 draws the canvas and then the GUI for
        // display 0, and phase 101 calls the present hook with 1 and then 0.
        const std::vector<std::string> fromPhase = phase == 22  ? Trace{"S12"}
                                                 : phase == 75  ? Trace{"S7", "S11", "S9", "S10"}
                                                 : phase == 81  ? Trace{"S1", "S2"}
                                                 : phase == 95  ? Trace{"S4", "S3"}
                                                 : phase == 97  ? Trace{"S5:0", "S6:0"}
                                                 : phase == 99  ? Trace{"S8"}
                                                 : phase == 101 ? Trace{"H1", "H0"}
                                                 : phase == 103 ? Trace{"S0"}
                                                                : Trace{};
        expected.insert(expected.end(), fromPhase.begin(), fromPhase.end());
    }
    EXPECT_EQ(RunFrame(), expected);
    EXPECT_EQ(DeviceCallCount(m_Device, kGfxSlotPresentFrame), 1);
    EXPECT_EQ(DeviceCallCount(m_Device, kGfxSlotAsyncResourceUpload), 1);
    EXPECT_EQ(m_Device.Last(kGfxSlotAsyncResourceUpload).ints[0], 2);
    EXPECT_EQ(m_Device.Last(kGfxSlotAsyncResourceUpload).ints[1], 4);
    EXPECT_EQ(DeviceCallCount(m_Device, kGfxSlotResetFrameStats), 1); // phase 114 only: the frame was ready
    // The frame was rendered and presented, so both flags are down again.
    EXPECT_FALSE(IsFirstFrame());
    EXPECT_FALSE(IsFramePending());
}

TEST_F(PlayerLoopTest, BatchModeNeitherRendersNorPresents)
{
    RegisterPlayerLoopCallbacks();
    FillSubSlotRecorders(GetPlayerLoopCallbacks());
    SetBatchMode(true);
    SetRenderingEnabled(false);
    const Trace trace = RunFrame();
    // No phase recorders are installed here, so the trace holds sub-slot entries alone, and none
    // of the rendering or presenting ones may be among them.
    for (const char* renderOrPresent : {"S5:0", "S6:0", "H1", "S8", "S0"})
        EXPECT_EQ(std::count(trace.begin(), trace.end(), renderOrPresent), 0) << renderOrPresent;
    EXPECT_EQ(DeviceCallCount(m_Device, kGfxSlotBeginFrame), 0);
    EXPECT_EQ(DeviceCallCount(m_Device, kGfxSlotPresentFrame), 0);
    // Nothing was presented, so the next frame would still be the first.
    EXPECT_TRUE(IsFirstFrame());
    // Batch mode with rendering left on: still no render and no present.
    SetRenderingEnabled(true);
    // The two phases are called directly, which shows that batch mode is enough to stop them even
    // with rendering enabled.
    GetPlayerLoopCallbacks().phases[kPlayerLoopRenderSlot]();
    GetPlayerLoopCallbacks().phases[kPlayerLoopPresentSlot]();
    EXPECT_EQ(DeviceCallCount(m_Device, kGfxSlotBeginFrame), 0);
    EXPECT_EQ(DeviceCallCount(m_Device, kGfxSlotPresentFrame), 0);
}

TEST_F(PlayerLoopTest, LostDeviceSkipsTheFrameButThePresentPhaseStillPresents)
{
    FillSubSlotRecorders(GetPlayerLoopCallbacks());
    LogCapture log;
    // The argument says whether the device recovers when the renderer asks it to. With false the
    // frame is given up before it begins.
    m_Device.SimulateDeviceLoss(false);
    // The present asked for here is dropped along with the frame.
    PlayerRender(true);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, kDeviceLostMessage);
    EXPECT_EQ(log.Entries()[0].file, "");
    EXPECT_EQ(log.Entries()[0].line, 805);
    EXPECT_EQ(log.Entries()[0].mode, 4);
    EXPECT_TRUE(PlayerLoopTrace().empty());
    EXPECT_EQ(DeviceCallCount(m_Device, kGfxSlotBeginFrame), 0);
    EXPECT_EQ(DeviceCallCount(m_Device, kGfxSlotInsertCPUFence), 0);
    EXPECT_EQ(DeviceCallCount(m_Device, kGfxSlotPresentFrame), 0);

    // The present does not depend on the skipped render: the device presents once and the hook
    // gets both calls.
    PresentFrameChecked();
    EXPECT_EQ(DeviceCallCount(m_Device, kGfxSlotPresentFrame), 1);
    EXPECT_EQ(PlayerLoopTrace(), (Trace{"H1", "H0"}));

    // A device that recovers renders the frame.
    m_Device.SimulateDeviceLoss(true);
    PlayerLoopTrace().clear();
    PlayerRender(false);
    EXPECT_EQ(log.Entries().size(), 1u);
    // One recovery attempt for each PlayerRender. The present in between made none.
    EXPECT_EQ(DeviceCallCount(m_Device, kGfxSlotHandleInvalidState), 2);
    EXPECT_EQ(PlayerLoopTrace(), (Trace{"S5:0", "S6:0"}));
}

namespace
{
// The canvas and GUI recorders are plain functions, so they reach the test's device through this
// pointer.
RecordingGfxDevice* g_RenderDevice = nullptr;

// The last value a recorded slot was given (0 when it was never called).
int64_t LastRecordedArgument(const RecordingGfxDevice& device, int slot)
{
    const RecordedGfxCall& call = device.Last(slot);
    return call.ints.empty() ? 0 : call.ints[0];
}
Trace g_DisplaySteps;

int ThreeDisplays()
{
    return 3;
}
// With three displays reported, the walk has to go from 0 straight to 2.
bool AllButDisplayOne(int displayIndex)
{
    return displayIndex != 1;
}
void RecordCurrentDisplay(int displayIndex)
{
    g_DisplaySteps.push_back("current " + std::to_string(displayIndex));
}
void RecordCanvas(int displayIndex)
{
    // Logs the state a canvas is drawn in: whether the device is inside a frame, and which display
    // it was last told to make active.
    g_DisplaySteps.push_back("canvas " + std::to_string(displayIndex) + (g_RenderDevice->IsInsideFrame() ? " in frame" : "") +
        " on " + std::to_string(LastRecordedArgument(*g_RenderDevice, kGfxSlotSetActiveDisplay)));
}
void RecordGUI(int displayIndex)
{
    // The eye is the last stereo target the device was given, or 0 if it was given none. The sRGB
    // mark appears only if sRGB writing is still on during the repaint.
    g_DisplaySteps.push_back("gui " + std::to_string(displayIndex) + " eye " + std::to_string(LastRecordedArgument(*g_RenderDevice, kGfxSlotSetStereoTarget)) +
        (g_RenderDevice->GetSRGBWrite() ? " sRGB" : ""));
}

class StereoDevice final : public IVRDevice
{
public:
    bool IsStereoRendering() override { return true; }
    // Tells the loop whether the stereo device shows the frame itself. It is off by default, so
    // the graphics device presents.
    bool PresentsFrame() override { return presentsItself; }
    bool presentsItself = false;
};
} // namespace

TEST_F(PlayerLoopTest, RenderWalksTheActiveDisplaysAndEndsOnTheMainDisplay)
{
    g_RenderDevice = &m_Device;
    g_DisplaySteps.clear();
    // In order: the number of displays, whether a given display is active, and the function told
    // which display is current.
    GetPlayerDisplayQueries() = {&ThreeDisplays, &AllButDisplayOne, &RecordCurrentDisplay};
    GetPlayerLoopCallbacks().intSubSlots[kPlayerLoopSubSlotCanvasRender] = &RecordCanvas;
    GetPlayerLoopCallbacks().intSubSlots[kPlayerLoopSubSlotGUIRepaint] = &RecordGUI;
    // Turned on so that the repaint has something to switch off. None of the expected GUI steps
    // carries the sRGB mark.
    m_Device.SetSRGBWrite(true);

    PlayerRender(false);
    // Display 1 leaves no trace at all, and the closing "current 0" is the return to the main
    // display.
    EXPECT_EQ(g_DisplaySteps, (Trace{"current 0", "canvas 0 in frame on 0", "gui 0 eye 0", "current 2", "canvas 2 in frame on 2",
                                  "gui 2 eye 0", "current 0"}));
    EXPECT_TRUE(m_Device.GetSRGBWrite()); // restored after each repaint
    // PlayerRender(false) leaves its frame open for a later present, and that is what a pending
    // frame means here.
    EXPECT_TRUE(m_Device.IsInsideFrame());
    EXPECT_EQ(DeviceCallCount(m_Device, kGfxSlotInsertCPUFence), 1);
    EXPECT_EQ(DeviceCallCount(m_Device, kGfxSlotPresentFrame), 0);
    EXPECT_TRUE(IsFramePending());

    // Inside a frame already: no second begin; presenting ends the frame. A stereo device
    // repaints the GUI once per eye.
    StereoDevice stereo;
    SetVRDevice(&stereo);
    // Empty queries mean display 0 alone, and there is nothing to tell about the current display.
    GetPlayerDisplayQueries() = PlayerDisplayQueries();
    g_DisplaySteps.clear();
    PlayerRender(true);
    // The canvas is drawn once while the GUI is repainted for eye 0 and eye 1.
    EXPECT_EQ(g_DisplaySteps, (Trace{"canvas 0 in frame on 0", "gui 0 eye 0", "gui 0 eye 1"}));
    // The target goes back to eye 0 after the second repaint.
    EXPECT_EQ(LastRecordedArgument(m_Device, kGfxSlotSetStereoTarget), 0);
    // Still one begin after two renders: the second carried on in the frame the first had left
    // open.
    EXPECT_EQ(DeviceCallCount(m_Device, kGfxSlotBeginFrame), 1);
    EXPECT_EQ(DeviceCallCount(m_Device, kGfxSlotEndFrame), 1);
    EXPECT_EQ(DeviceCallCount(m_Device, kGfxSlotPresentFrame), 1);
    EXPECT_FALSE(IsFramePending());
}

TEST_F(PlayerLoopTest, PresentFlipsProjectionBackUnlessTheStereoDevicePresentsAndTheFirstFrameFlagClears)
{
    FillSubSlotRecorders(GetPlayerLoopCallbacks());
    // Set before each present, to see whether PresentFrame turns it back.
    m_Device.SetInvertProjectionMatrix(true);
    PresentFrame();
    EXPECT_FALSE(m_Device.GetInvertProjectionMatrix());
    EXPECT_EQ(DeviceCallCount(m_Device, kGfxSlotPresentFrame), 1);
    EXPECT_EQ(PlayerLoopTrace(), (Trace{"H1", "H0"}));

    StereoDevice stereo;
    stereo.presentsItself = true;
    SetVRDevice(&stereo);
    m_Device.SetInvertProjectionMatrix(true);
    PlayerLoopTrace().clear();
    PresentFrame();
    // When the stereo device presents, PresentFrame stops after the first hook call: the
    // projection stays inverted, the device's present count stays at 1, and the hook does not get
    // its 0.
    EXPECT_TRUE(m_Device.GetInvertProjectionMatrix());
    EXPECT_EQ(DeviceCallCount(m_Device, kGfxSlotPresentFrame), 1);
    EXPECT_EQ(PlayerLoopTrace(), (Trace{"H1"}));
    SetVRDevice(nullptr);

    // Two calls of PresentFrame have left the flag standing; the checked present below is what
    // clears it.
    EXPECT_TRUE(IsFirstFrame());
    // Opens a frame by hand, so that the present has one to end.
    m_Device.BeginFrame();
    PresentFrameChecked();
    EXPECT_FALSE(m_Device.IsInsideFrame());
    EXPECT_EQ(DeviceCallCount(m_Device, kGfxSlotPresentFrame), 2);
    EXPECT_FALSE(IsFirstFrame());
}

namespace
{
std::vector<int> g_FrameRates;
void RecordFrameRate(int rate)
{
    g_FrameRates.push_back(rate);
}
} // namespace

TEST_F(PlayerLoopTest, TargetFrameRateTellsTheShellAndFrameStatisticsAreZero)
{
    // An unset rate reads as -1. Zero is an ordinary value that is stored and passed to the hook
    // like 60.
    EXPECT_EQ(GetTargetFrameRate(), -1);
    FrameRateChangeHook previous = SetFrameRateChangeHook(&RecordFrameRate);
    SetTargetFrameRate(60);
    SetTargetFrameRate(0);
    EXPECT_EQ(GetTargetFrameRate(), 0);
    EXPECT_EQ(g_FrameRates, (std::vector<int>{60, 0}));
    // With the earlier hook back in place, the change to 30 no longer reaches the recorder and its
    // list stays at two.
    SetFrameRateChangeHook(previous);
    SetTargetFrameRate(30);
    EXPECT_EQ(g_FrameRates.size(), 2u);

    const uint64_t* stats = GetPlayerFrameStats();
    for (int i = 0; i < kPlayerFrameStatsWordCount; ++i)
        EXPECT_EQ(stats[i], 0u);
}

namespace
{
// Shared by the delayed calls and the manager hooks, so it is cleared before each check.
std::vector<std::string> g_DelayedCalls;
int32_t RecordDelayedCall(Object*, void* userData)
{
    g_DelayedCalls.push_back(static_cast<const char*>(userData));
    return 0;
}

class RecordingInvoker final : public Scripting::IScriptingInvoker
{
public:
    ScriptingObjectPtr GetOrCreateWrapper(Object*) override { return nullptr; }
    ScriptingObjectPtr InvokeStatic(ScriptingMethodPtr method, const ScriptingObjectPtr* arguments, int count, ScriptingObjectPtr*) override
    {
        // In this test a method pointer is really the address of the method's name, so it can be
        // read back as text.
        std::string call = reinterpret_cast<const char*>(method);
        // Reads each argument as a 32-bit integer, which fits the one call made here with an
        // argument. A method taking anything else would need its own handling.
        for (int i = 0; i < count; ++i)
            call += " " + std::to_string(*static_cast<const int32_t*>(arguments[i]));
        calls.push_back(call);
        return nullptr;
    }
    ScriptingObjectPtr InvokeInstance(ScriptingMethodPtr, ScriptingObjectPtr, const ScriptingObjectPtr*, int, ScriptingObjectPtr*) override
    {
        return nullptr;
    }
    std::vector<std::string> calls;
};

class RecordingParticles final : public IParticleSystem
{
public:
    void SyncAllJobs() override { ++syncs; }
    int syncs = 0;
};

class FrameHookManager final : public GlobalGameManager
{
public:
    // Keeps the pointer and does not copy the text, so the name has to outlive the manager. The
    // test passes string literals.
    explicit FrameHookManager(const char* name) : GlobalGameManager(kMemManager), name(name) {}
    void FrameUpdateHook() override { g_DelayedCalls.push_back(name); }
    const char* name;
};
} // namespace

TEST_F(PlayerLoopTest, PlayerRowsDriveTheClockDelayedCallsManagersModulesAndManagedCalls)
{
    PlayerLoop(); // an empty frame: the world plays in this frame
    ASSERT_TRUE(IsWorldPlayingThisFrame());
    RegisterPlayerLoopCallbacks();
    PlayerLoopCallbacks& table = GetPlayerLoopCallbacks();
    TimeManager& time = InstallTimeManager();
    table.phases[kPlayerLoopTimeUpdateSlot]();
    // Two updates on a clock that stands at zero: the first frame after the reset adds nothing and
    // the second adds 0.02.
    table.phases[kPlayerLoopTimeUpdateSlot]();
    EXPECT_EQ(time.GetFrameCount(), 2);
    EXPECT_NEAR(time.GetDynamicCurTime(), 0.02, 1e-9);

    DelayedCallManager* delayed = RegisteredClassesScope::Produce<DelayedCallManager>(ClassType::DelayedCallManager);
    SetGameManager(kDelayedCallManagerIndex, delayed);
    // User data is passed as a non-const pointer, so the labels are writable arrays and not
    // literals.
    static char startup[] = "mode 4", fixed[] = "mode 1", dynamic[] = "mode 2", endOfFrame[] = "mode 32";
    const int32_t target = delayed->GetInstanceID();
    g_DelayedCalls.clear();
    for (auto [mode, data] : {std::pair{4, startup}, {1, fixed}, {2, dynamic}, {32, endOfFrame}})
        delayed->CallDelayed(&RecordDelayedCall, target, data, nullptr, mode, -1.0f, 0.0f);
    struct PhaseRun
    {
        PlayerLoopSlot slot;
        const char* expected;
    };
    // All four calls are queued before the first phase runs. Each phase must therefore pick out
    // its own mode and leave the others waiting: the start-up phase yields "mode 4" alone.
    const PhaseRun runs[] = {{kPlayerLoopStartupDelayedCallsSlot, "mode 4"}, {kPlayerLoopFixedDelayedCallsSlot, "mode 1"},
        {kPlayerLoopDelayedCallsSlot, "mode 2"}, {kPlayerLoopEndOfFrameDelayedCallsSlot, "mode 32"}};
    for (const PhaseRun& run : runs)
    {
        g_DelayedCalls.clear();
        table.phases[run.slot]();
        EXPECT_EQ(g_DelayedCalls, (std::vector<std::string>{run.expected})) << run.expected;
    }

    FrameHookManager network("manager 13"), masterServer("manager 14");
    SetGameManager(13, &network);
    SetGameManager(14, &masterServer);
    g_DelayedCalls.clear();
    table.phases[kPlayerLoopNetworkManagerSlot]();
    table.phases[kPlayerLoopMasterServerSlot]();
    EXPECT_EQ(g_DelayedCalls, (std::vector<std::string>{"manager 13", "manager 14"}));

    RecordingParticles particles;
    SetIParticleSystem(&particles);
    table.phases[kPlayerLoopRendererSceneUpdateSlot]();
    // With no particle system installed the phase still has to run, and the count stays at one.
    SetIParticleSystem(nullptr);
    table.phases[kPlayerLoopRendererSceneUpdateSlot]();
    EXPECT_EQ(particles.syncs, 1);

    // Managed calls go out once the bridge has resolved the methods; until then nothing is called.
    RecordingInvoker invoker;
    Scripting::IScriptingInvoker* previousInvoker = Scripting::SetScriptingInvoker(&invoker);
    // One call goes through a phase and one straight through the sub-slot. Neither may reach the
    // invoker while the methods are unresolved.
    table.phases[kPlayerLoopSynchronizationContextSlot]();
    table.subSlots[kPlayerLoopSubSlotOnBeforeRender]();
    EXPECT_TRUE(invoker.calls.empty());
    CoreScriptingClasses& classes = GetCoreScriptingClasses();
    static const char executeTasks[] = "ExecuteTasks", beforeRender[] = "InvokeOnBeforeRender", mouse[] = "DoSendMouseEvents";
    classes.executeTasks = reinterpret_cast<ScriptingMethodPtr>(executeTasks);
    classes.invokeOnBeforeRender = reinterpret_cast<ScriptingMethodPtr>(beforeRender);
    classes.doSendMouseEvents = reinterpret_cast<ScriptingMethodPtr>(mouse);
    table.phases[kPlayerLoopSynchronizationContextSlot]();
    // The phase reaches the managed method through the sub-slot that registration filled.
    table.phases[kPlayerLoopBeforeRenderSlot]();
    table.phases[kPlayerLoopMouseEventsSlot](); // no build settings: no mouse events
    EXPECT_EQ(invoker.calls, (std::vector<std::string>{"ExecuteTasks", "InvokeOnBeforeRender"}));
    BuildSettings* buildSettings = RegisteredClassesScope::Produce<BuildSettings>(ClassType::BuildSettings);
    SetGameManager(kBuildSettingsSlot, buildSettings);
    // The phase asks the build settings for this, so the check below means nothing unless fresh
    // settings say yes.
    ASSERT_TRUE(buildSettings->GetUsesOnMouseEvents());
    table.phases[kPlayerLoopMouseEventsSlot]();
    EXPECT_EQ(invoker.calls.back(), "DoSendMouseEvents 1");
    SetGameManager(kBuildSettingsSlot, nullptr);
    DeleteObjectInternal(buildSettings);
    // The pointers set above lead to text and not to methods, so they must be gone before another
    // invoker could be handed them.
    classes = CoreScriptingClasses();
    Scripting::SetScriptingInvoker(previousInvoker);

    // These managers live on the stack and end with this function, while TearDown clears the table
    // only afterwards.
    SetGameManager(13, nullptr);
    SetGameManager(14, nullptr);
    // The slot is emptied before the object in it is deleted.
    SetGameManager(kDelayedCallManagerIndex, nullptr);
    DeleteObjectInternal(delayed);
}

TEST_F(PlayerLoopTest, EveryRenderedFrameSetsTheShaderTimeFromTheGameClock)
{
    // The property-name registry only: the start-up pass runs once per program, and what it
    // installed in this test's emptied loop table would be gone with the table after the test.
    InitializePropertyNames(nullptr);
    TimeManager& time = InstallTimeManager();
    RegisterPlayerLoopCallbacks();
    const FastPropertyName timeName(GetPropertyNameId("_Time"));
    const FastPropertyName deltaName(GetPropertyNameId("ondrel_DeltaTime"));
    // The lookups below expect the value to come from the device's built-in values, which needs
    // the name to be a built-in vector.
    ASSERT_TRUE(timeName.IsBuiltinVector());
    // A pass reads "_Time" from its sheets first; an empty one hands it to the device's values.
    ShaderPropertySheet sheet(kMemShader);
    // Looks the name up as a shader pass would and copies the four floats, so a value kept from
    // one frame is not changed by the next.
    const auto read = [&](FastPropertyName name) {
        const ShaderValueRef ref = GetShaderVectorValue(&sheet, nullptr, name);
        EXPECT_EQ(ref.source, kShaderValueBuiltin);
        const float* v = static_cast<const float*>(ref.value);
        return std::vector<float>(v, v + 4);
    };
    std::vector<std::vector<float>> times;
    for (int frame = 0; frame < 3; ++frame)
    {
        // Here the time update phase is the player's own, so moving the clock and running the
        // frame is enough.
        g_PlayerClock += 1.0 / 60.0;
        RunFrame();
        const float t = static_cast<float>(time.GetTimeSinceLevelLoad());
        const std::vector<float> value = read(timeName);
        // The vector holds t/20, t, 2t and 3t: for t = 0.02 that is 0.001, 0.02, 0.04 and 0.06.
        // Exact comparison works as long as both sides do the same float arithmetic on the same t.
        EXPECT_EQ(value, (std::vector<float>{t / 20.0f, t, t * 2.0f, t * 3.0f})) << "frame " << frame;
        times.push_back(value);
    }
    // The last two frames are compared because the earlier ones do not follow the clock: the first
    // after the reset stands still and the second advances by 0.02. Only the third moves by the
    // clock's 1/60.
    EXPECT_NEAR(times[2][1] - times[1][1], 1.0f / 60.0f, 1e-4f) << "two frames 1/60 s apart";
    EXPECT_NEAR(read(deltaName)[0], 1.0f / 60.0f, 1e-4f);
    // The second component is the reciprocal of the first, 60 for a frame of 1/60 s. It gets a
    // wider tolerance because the division enlarges a small error in the delta.
    EXPECT_NEAR(read(deltaName)[1], 60.0f, 0.05f);
}

TEST_F(PlayerLoopTest, TheProceduralMaterialRowUpdatesAnInstalledSystemOncePerFrame)
{
    struct CountingSystem final : IProceduralMaterialSystem
    {
        bool IsBusy() const override { return false; }
        // Keeps the flag of each update, so the list's length also tells how often the system ran.
        void Update(bool skipAnimation) override { updates.push_back(skipAnimation); }
        std::vector<bool> updates;
    } system;
    RegisterPlayerLoopCallbacks();
    RunFrame(); // nothing installed: nothing to do
    IProceduralMaterialSystem* previous = SetProceduralMaterialSystem(&system);
    RunFrame();
    RunFrame();
    // The system is a local variable, so the previous one goes back before this one is destroyed.
    SetProceduralMaterialSystem(previous);
    // Two entries for the two frames with the system installed; the frame before it left none.
    EXPECT_EQ(system.updates, (std::vector<bool>{false, false}));
}
