/*
 * Checks how a graphics device is selected, created and torn down. Two plain tests run tables
 * through the threading mode and renderer mappings. The fixture installs a shell, two callbacks
 * and a factory that append to one shared event list, so a creation can be compared step by step
 * with the expected order. The device slots, the texture id map, the caps and the threading modes
 * are process-wide, so SetUp saves what it replaces and TearDown puts it back. The fixture must be
 * in place before InitializeGfxDevice runs, because the shell names the API and the factory builds
 * the device.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/GfxDevice/DeferredReleaseQueue.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Tests/Runtime/Core/LabelAllocationCounter.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
struct OptionCase
{
    std::vector<const char*> arguments;
    bool haveSettings;
    bool mtRenderingBaked;
    int processors;
    int expected;
};

TEST(GfxDeviceSetup, ThreadingOptionsAndTheAutomaticChoice)
{
    // Parsing writes the process-wide requested mode, so the old value is kept and put back at the
    // end for the tests that follow.
    const int saved = GetRequestedGfxThreadingMode();
    // An option beats the automatic choice: the third row gives 2 although the settings have
    // threading off and there is one processor. With direct and mt both given, in that order,
    // direct wins, and option names match without regard to case. With no option, settings with
    // threading off give 0 even on eight processors, four processors with threading on give 2, and
    // a single processor gives 0.
    const OptionCase cases[] = {
        {{"-force-gfx-direct", "-force-gfx-mt"}, false, true, 4, 0},
        {{"-FORCE-GFX-ST"}, false, true, 4, 1},
        {{"-force-gfx-mt"}, true, false, 1, 2},
        {{"-batchmode"}, false, true, 8, 1},
        {{"-runTests"}, false, true, 8, 1},
        {{}, true, false, 8, 0},
        {{}, true, true, 4, 2},
        {{}, false, true, 4, 2},
        {{}, false, true, 1, 0},
    };
    for (const OptionCase& c : cases)
    {
        // The first argument is the program name; the options under test follow it.
        std::vector<const char*> argv = {"brelloq"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        CommandLine commandLine;
        commandLine.Parse(static_cast<int>(argv.size()), argv.data());
        // Without this reset a row with no option would inherit the mode parsed for an earlier
        // row.
        SetRequestedGfxThreadingMode(kGfxThreadingModeAutomatic);
        ParseGfxThreadingOptions(commandLine);
        const int mode = ResolveGfxThreadingMode(GetRequestedGfxThreadingMode(), commandLine, c.haveSettings, c.mtRenderingBaked, c.processors);
        EXPECT_EQ(mode, c.expected) << (c.arguments.empty() ? "no option" : c.arguments[0]) << ", " << c.processors << " processors";
    }
    SetRequestedGfxThreadingMode(saved);
}

TEST(GfxDeviceSetup, ThreadingModePerRendererAndApiMapping)
{
    struct Case
    {
        int mode, renderer, expected;
    };
    // The renderer can lower a requested mode: 2 becomes 0 on renderer 11 but stays 2 on 16, while
    // 4 becomes 3 on 16 but stays 4 on 13.
    for (const Case& c : {Case{2, 8, 0}, Case{2, 11, 0}, Case{2, 17, 0}, Case{4, 16, 3}, Case{2, 16, 2}, Case{4, 13, 4}, Case{3, 22, 2},
             Case{1, 30, 0}, Case{2, 30, 0}, Case{4, 4, 3}, Case{1, 16, 1}})
        EXPECT_EQ(AdjustThreadingModeForRenderer(c.mode, c.renderer), c.expected) << c.mode << " on " << c.renderer;
    EXPECT_EQ(GetRendererForGraphicsAPI(2), 8);
    EXPECT_EQ(GetRendererForGraphicsAPI(3), 11);
    EXPECT_EQ(GetRendererForGraphicsAPI(4), 16);
    // These values have no renderer of their own, the negative one included, and fall back to 4.
    for (int api : {0, 1, 5, -1})
        EXPECT_EQ(GetRendererForGraphicsAPI(api), 4) << api;
}

std::vector<std::string> g_Events;
// Read when creation asks the shell for its API, so a test can change it after SetUp has installed
// the shell.
int g_ShellApi = 3;
bool g_FactoryFails = false;
bool g_AskForReleaseQueue = false;

// Logs the call before looking at the failure flag, so a creation that fails here still leaves an
// event. The text also records whether the texture id map exists by the time a device is built.
GfxDevice* OrderedFactory(int renderer)
{
    g_Events.push_back("create " + std::to_string(renderer) + (GetTextureIdMap() != nullptr ? " with map" : " without map"));
    if (g_FactoryFails)
        return nullptr;
    RecordingGfxDevice::ApplyCapsProfile(GetGraphicsCaps(), renderer);
    // Set after the profile, which could otherwise overwrite the flag, and before returning, so
    // the rest of the initialization sees it.
    GetGraphicsCaps().usesDeferredReleaseQueue = g_AskForReleaseQueue;
    return RecordingGfxDevice::Create(renderer);
}

// The shell, the callback lists and the factory of one creation, restored afterwards.
class GfxDeviceCreationTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        g_Events.clear();
        g_FactoryFails = false;
        g_AskForReleaseQueue = false;
        m_SavedShell = GetShellInterface();
        ShellInterface shell;
        shell.OndrelSelectedRenderingAPI = [] { return g_ShellApi; };
        shell.NotifyGfxInited = [] {
            // The device is looked up through the global slot, so the event shows that the slot is
            // filled and the back buffer is active by the time the shell is notified.
            GfxDevice* device = GetGfxDevice();
            g_Events.push_back(std::string("notified") +
                (device != nullptr && device->IsActiveRenderTargetBackBuffer() ? " on the back buffer" : ""));
        };
        SetShellInterface(shell);
        EngineCallbackLists::Get().beforeGfxDeviceCreated.Register(&BeforeCreation);
        EngineCallbackLists::Get().graphicsCapsFinal.Register(&CapsFinal);
        m_SavedRequested = GetRequestedGfxThreadingMode();
        m_SavedActive = GetActiveGfxThreadingMode();
        // SetGfxDevice returns the device it replaces. Emptying the slot lets a test start as if
        // no device had been created.
        m_SavedMain = SetGfxDevice(nullptr);
        GetGraphicsCaps(); // exists before the label counts are taken
    }
    void TearDown() override
    {
        // The test's device has to go while it still occupies the slot; with the saved device put
        // back first, that one would be destroyed instead.
        DestroyGfxDevice();
        SetGfxDevice(m_SavedMain);
        SetRealGfxDevice(nullptr);
        EngineCallbackLists::Get().beforeGfxDeviceCreated.Unregister(&BeforeCreation);
        EngineCallbackLists::Get().graphicsCapsFinal.Unregister(&CapsFinal);
        SetShellInterface(m_SavedShell);
        SetRequestedGfxThreadingMode(m_SavedRequested);
        SetActiveGfxThreadingMode(m_SavedActive);
    }
    static void BeforeCreation() { g_Events.push_back(GetTextureIdMap() == nullptr ? "before, no map" : "before, map"); }
    static void CapsFinal() { g_Events.push_back(GetGfxDevice() != nullptr ? "caps final, device set" : "caps final"); }

    // These two members are built before SetUp and destroyed after TearDown, so the test's caps
    // and factory stay in place while the device is being destroyed.
    ScopedGraphicsCaps m_Caps;
    ScopedRealGfxDeviceFactory m_Factory{&OrderedFactory};
    ShellInterface m_SavedShell;
    int m_SavedRequested = 0;
    int m_SavedActive = 0;
    GfxDevice* m_SavedMain = nullptr;
};

TEST_F(GfxDeviceCreationTest, InitializeRunsItsStepsInOrderAndTeardownFreesEverything)
{
    // The first creation in a process interns the built-in property names for good (an earlier
    // test may have reset the registry); one warm-up creation makes the counts below measure
    // only what a creation leaves behind.
    g_ShellApi = 3;
    {
        LogCapture warmUpLog;
        if (InitializeGfxDevice() != nullptr)
            DestroyGfxDevice();
    }
    for (int api : {3, 4})
    {
        g_Events.clear();
        g_ShellApi = api;
        // One API asks for the release queue and the other does not, so the queue check below sees
        // both outcomes.
        g_AskForReleaseQueue = api == 4;
        // Both APIs get the same request: renderer 11 lowers mode 2 to 0, renderer 16 keeps it.
        SetRequestedGfxThreadingMode(kGfxThreadingModeThreadedClient);
        EXPECT_FALSE(IsRealGfxDeviceThreadOwner()) << "no real device yet";
        // The clear above keeps the vector's capacity; swapping with an empty temporary gives the
        // storage back before the counter starts.
        std::vector<std::string>().swap(g_Events);
        LabelAllocationCounter labels(kMemGfxDevice);
        {
            // The inner scope ends before the live count is read, so the log capture and the other
            // locals are gone by then.
            LogCapture log;
            GfxDevice* device = InitializeGfxDevice();
            ASSERT_NE(device, nullptr);
            const int renderer = api == 3 ? 11 : 16;
            EXPECT_EQ(g_Events, (std::vector<std::string>{"before, no map", "create " + std::to_string(renderer) + " with map",
                                    "caps final, device set", "notified on the back buffer"}));
            EXPECT_EQ(device->GetRenderer(), renderer);
            EXPECT_EQ(GetGfxDevice(), device);
            EXPECT_EQ(PeekMainGfxDevice(), device);
            // Metal runs behind the device client, with the real device on the render thread.
            EXPECT_EQ(GetBackendGfxDevice() == device, api == 3);
            // The recording device is threadable, the client is not.
            EXPECT_EQ(PeekMainThreadableGfxDevice() == device, api == 3);
            EXPECT_EQ(PeekMainThreadableGfxDevice() == nullptr, api == 4);
            EXPECT_TRUE(IsGfxDeviceCreated());
            // The owner is the thread that drives the real device: this one in direct mode, the
            // render thread when a client sits in front.
            EXPECT_EQ(IsRealGfxDeviceThreadOwner(), api == 3);
            EXPECT_EQ(GetActiveGfxThreadingMode(), api == 3 ? 0 : 2) << "OpenGL ES always runs direct";
            EXPECT_NE(GetTextureIdMap(), nullptr);
            EXPECT_TRUE(RenderTextureListExists());
            EXPECT_EQ(GetDeferredReleaseQueue() != nullptr, api == 4) << "only when the caps ask for it";
            EXPECT_EQ(GetDeferredFrameEndCallback(), &DeferredFrameEnd);
            EXPECT_EQ(device->GetActiveRenderColorSurface(0), device->GetBackBufferColorSurface());
            EXPECT_EQ(device->GetStateBlock().cubemapFace, -1);

            DestroyGfxDevice();
            EXPECT_EQ(GetGfxDevice(), nullptr);
            EXPECT_EQ(PeekMainThreadableGfxDevice(), nullptr);
            EXPECT_EQ(GetBackendGfxDevice(), nullptr);
            EXPECT_FALSE(IsRealGfxDeviceThreadOwner());
            // Destruction must undo what creation set up; a map left behind would also turn the
            // next pass's first event into "before, map".
            EXPECT_EQ(GetTextureIdMap(), nullptr);
            EXPECT_FALSE(RenderTextureListExists());
            EXPECT_EQ(GetDeferredReleaseQueue(), nullptr);
            EXPECT_TRUE(GetGraphicsCaps().rendererString.empty());
        }
        std::vector<std::string>().swap(g_Events); // the test's own record
        EXPECT_EQ(labels.Live(), 0) << api;
    }
}

// In the ordered test the map already exists when the factory is called, so a factory that returns
// null forces the initialization to take back what it has built so far.
TEST_F(GfxDeviceCreationTest, AFailingFactoryOrAnUnknownApiChangesNoGlobal)
{
    for (int api : {3, 0, 7})
    {
        g_Events.clear();
        g_ShellApi = api;
        g_FactoryFails = true;
        SetRequestedGfxThreadingMode(kGfxThreadingModeNonThreadedClient);
        // The active mode starts out different from the requested one, so a failed creation that
        // stored its mode would show.
        SetActiveGfxThreadingMode(kGfxThreadingModeDirectAlt);
        EXPECT_EQ(InitializeGfxDevice(), nullptr) << api;
        EXPECT_EQ(GetActiveGfxThreadingMode(), kGfxThreadingModeDirectAlt) << api;
        EXPECT_EQ(GetGfxDevice(), nullptr);
        EXPECT_EQ(GetBackendGfxDevice(), nullptr);
        EXPECT_EQ(GetTextureIdMap(), nullptr);
        EXPECT_FALSE(RenderTextureListExists());
        // API 3 logs the callback and the factory call, which makes two events. API 0 maps to the
        // fallback renderer and stops after the callback, which makes one.
        EXPECT_EQ(g_Events.size(), api == 3 ? 2u : 1u) << "the factory is asked only for a known API";
    }
    // Creation by kind with no factory at all gives null too.
    ScopedRealGfxDeviceFactory none(nullptr);
    EXPECT_EQ(CreateRealGfxDevice(16), nullptr);
    EXPECT_EQ(CreateGfxDeviceWithRenderer(99, 0), nullptr);
}

TEST_F(GfxDeviceCreationTest, OwnershipMovesToTheRecordedThread)
{
    g_ShellApi = 3;
    SetRequestedGfxThreadingMode(kGfxThreadingModeDirect);
    // The cast holds because direct mode returns the factory's own device; in threaded client mode
    // the result would be a client object instead.
    RecordingGfxDevice* device = static_cast<RecordingGfxDevice*>(InitializeGfxDevice());
    ASSERT_NE(device, nullptr);
    const uint64_t main = device->GetOwnerThread();
    // Any id other than the current thread's will do; no such thread has to exist.
    SetRealGfxDeviceThreadOwnership(main + 1);
    EXPECT_FALSE(IsRealGfxDeviceThreadOwner());
    EXPECT_EQ(device->GetOwnerThread(), main + 1) << "the device is told";
    // Ownership comes back to this thread before TearDown destroys the device from it.
    SetRealGfxDeviceThreadOwnership(main);
    EXPECT_TRUE(IsRealGfxDeviceThreadOwner());
}
} // namespace
