// Test support for the shell: an engine double that writes every entry-point call as a line
// ("engine: Name args") on standard output, a controller that does the same for the view and
// display calls, and a child-process runner: the test program started again with
// ONDREL_SHELL_TEST_CHILD runs the shell's launcher with both, so a test reads the lifecycle
// lines and the call trace in the order they happened.
#pragma once

#include <signal.h>

#include <functional>
#include <string>
#include <vector>

#include "Classes/OndrelAppController.h"
#include "PlatformDependent/iPhonePlayer/EngineEntryPoints.h"
#include "Tests/Support/VirtualXServer.h"

class RecordingEngine : public EngineEntryPoints
{
public:
    void InitStartupTime() override { Record("InitStartupTime"); }
    void InitRuntime(int argc, char** argv) override;
    void InitEngineNoGraphics(const char* bundlePath) override { Record("InitEngineNoGraphics"); }
    void InitEngineGraphics() override { Record("InitEngineGraphics"); }
    void LoadFirstScene() override { Record("LoadFirstScene"); }
    void PlayerLoopStep(bool batchMode) override;
    void SetPlayerFocus(bool focused) override { Record(focused ? "SetPlayerFocus 1" : "SetPlayerFocus 0"); }
    void HandleLowMemory() override { Record("HandleLowMemory"); }
    void OndrelPause(int pause) override;
    bool IsPlayerPaused() override { return paused; }
    void WillPause() override { Record("WillPause"); }
    void WillResume() override { Record("WillResume"); }
    void UpdateInputForFrame() override
    {
        Record("UpdateInputForFrame");
        if (onUpdateInputForFrame)
            onUpdateInputForFrame();
    }
    void DeliverDeferredUIRequests() override {}
    int GetRenderingAPIPreferences(int maximum, int* out) override;
    void CleanupEngine() override { Record("CleanupEngine"); }
    int GetTargetFrameRate() override { return targetFrameRate; }
    int GetAppInBackgroundBehavior() override { return backgroundBehaviour; }
    void StopMotionSensors() override { Record("StopMotionSensors"); }
    void SetGameClock(double (*clock)()) override { Record(clock ? "SetGameClock" : "SetGameClock none"); }
    void SetPlayerState(int state) override { Record("SetPlayerState " + std::to_string(state)); }

    /// Appends "engine: <call>" to the trace (and, in a child, writes it on standard output).
    void Record(const std::string& call);

    std::vector<std::string> trace;
    bool echo = false; // write the trace on standard output (child processes)
    bool paused = false;
    int targetFrameRate = -1;
    int backgroundBehaviour = 0;
    std::vector<int> preferences{2};
    /// The next PlayerLoopStep cleans up and quits (as the player does when a script quits) or stops.
    bool quitOnNextFrame = false;
    bool stopOnNextFrame = false;
    std::function<void()> onPlayerLoopStep;
    std::function<void()> onUpdateInputForFrame;
};

/// The controller the child registers as "OndrelAppController".
class RecordingController : public OndrelAppController
{
public:
    NSRef<UIView> CreateOndrelView() override;
    void CreateUI() override;
    void ShowGameUI() override;
    NSRef<UIView> CreateSnapshotView() override;
    void InitializeRenderingViewForAPI(int api) override;
    void InitializeDisplayManager() override;
    void UpdateDisplayListInOndrel() override;
    void InitializeKeyboardDelegate() override;
    void PreStartOndrel() override;
    bool IsFullScreenVideoPlaying() override;
};

/// The engine double of this process.
RecordingEngine& TestEngine();

/// A child run with ONDREL_TEST_TOUCH_TRACE: the root view hands its touches to the engine's
/// touch input, and each input update writes the frame's touches, the emulated mouse button 0
/// and the GUI events as "touch: PHASE X Y", "mouse 0 held" and "gui: TYPE" lines
/// (TouchEndToEndTests.cpp).
void InstallTouchTraceChild(RecordingEngine& engine);
/// The root view a touch-trace child makes; null otherwise.
extern NSRef<UIView> (*g_TestOndrelViewFactory)();

/// GL ES contexts without a driver: each creation answers a new handle unless its API is refused.
class FakeEAGLBackend : public EAGLBackend
{
public:
    void* CreateContext(int api, void* share) override;
    void DestroyContext(void* context) override;
    bool MakeCurrent(void* context) override;

    bool refuseES3 = false;
    bool refuseES2 = false;
    int liveContexts = 0;
    void* current = nullptr;
    void* lastShare = nullptr;
};

/// Runs the shell in a child process when this process is one; answers whether it was.
bool RunShellTestChildIfAsked(int argc, char** argv, int& status);

struct ShellRun
{
    int status = -1;       // exit status; 128 + n for signal n
    std::string output;    // standard output and standard error, interleaved
    std::vector<std::string> lines;
    /// Index of the first line equal to `line` at or after `from`; -1 when there is none.
    int Find(const std::string& line, int from = 0) const;
    int Count(const std::string& line) const;
};

struct ShellRunOptions
{
    std::vector<std::string> arguments; // the launcher's and the engine's
    std::string script;                 // the event script, written to a file for --events
    std::string profile;                // the device profile, written to a file for --device
    std::vector<std::string> environment; // "NAME=value" additions
    bool separateStandardError = false;   // collect only standard error (standard output is dropped)
    /// Called with the child's pid and its output so far, each time more arrives.
    std::function<void(int pid, const std::string& output)> watch;
};

/// Starts this test program as a shell child in a fresh temporary home and waits for its end.
ShellRun RunShellChild(const ShellRunOptions& options);

