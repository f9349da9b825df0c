// The shell's lifecycle in child processes on the virtual clock (--benchmark), with the
// recording engine: the lines on standard output and the call trace, in the order they came.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Tests/Classes/ShellTestSupport.h"

namespace
{
// Arguments given by a test replace the default list as a whole, so a test with its own list has
// to name --benchmark again to stay on the virtual clock. A run also needs an end: the callers
// either pass --frames or put a "terminate" into the script.
ShellRun RunScript(const std::string& script, std::vector<std::string> arguments = {"--benchmark"}, std::vector<std::string> environment = {})
{
    ShellRunOptions options;
    options.script = script;
    options.arguments = std::move(arguments);
    options.environment = std::move(environment);
    return RunShellChild(options);
}

// The lines of `run` that start with one of the prefixes, in order.
std::vector<std::string> Select(const ShellRun& run, std::vector<std::string> prefixes = {"-> ", "WARNING -> ", "engine: ", "shell: ", "mark "})
{
    // A prefix counts only at the start of a line, because rfind(prefix, 0) looks at position 0
    // alone. That is why "WARNING -> " is a prefix of its own beside "-> ". Lines with none of the
    // prefixes, such as "check: ..." or "frames: ...", drop out and must be looked up in
    // run.lines.
    std::vector<std::string> selected;
    for (const std::string& line : run.lines)
        for (const std::string& prefix : prefixes)
            if (line.rfind(prefix, 0) == 0)
            {
                // The address of the registration line differs from run to run.
                selected.push_back(line.rfind("-> registered mono modules 0x", 0) == 0 ? "-> registered mono modules 0x..." : line);
                // One match is enough; without the break a line that fits two prefixes would be
                // listed twice.
                break;
            }
    return selected;
}

// Collects the selected lines strictly between the two, starting at the first `first`. A `last`
// that comes earlier is passed over, and without any `first` the result is empty. If `last` never
// follows, the result runs to the end of the output.
std::vector<std::string> Between(const ShellRun& run, const std::string& first, const std::string& last)
{
    const std::vector<std::string> lines = Select(run);
    std::vector<std::string> out;
    bool inside = false;
    for (const std::string& line : lines)
    {
        if (line == first)
            inside = true;
        else if (line == last && inside)
            break;
        else if (inside)
            out.push_back(line);
    }
    return out;
}

// Makes one text of the list, so that a failed comparison shows up as differing lines. An empty
// list gives an empty text, which ResignAndActivation uses for "nothing happened".
std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Compares the whole selected trace rather than single calls, so an added, missing or moved step
// anywhere between start and termination fails here.
TEST(ShellLifecycle, MainLaunchAndFirstActivationInOrder)
{
    // The launcher keeps --benchmark and --frames for itself and passes on the rest, hence
    // "InitRuntime -batchmode -x 1" below. The check-process verb answers with a "check: " line,
    // which Select leaves out and which is looked up separately.
    const ShellRun run = RunScript("frame 0 mark launched\nframe 1 check-process\n", {"--benchmark", "--frames", "2", "-batchmode", "-x", "1"});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> expected = {
        "engine: SetGameClock",
        "engine: InitStartupTime",
        "shell: SetUpCrashReporter",
        "engine: InitRuntime -batchmode -x 1",
        "-> registered mono modules 0x...", // on the system log (standard error)
        // UIApplicationMain: launch, then activation
        "-> applicationDidFinishLaunching()",
        "engine: InitEngineNoGraphics",
        "shell: InitializeRenderingViewForAPI 2",
        "shell: CreateOndrelView",
        "shell: InitializeDisplayManager",
        "shell: CreateUI",
        "shell: PreStartOndrel",
        "shell: InitializeKeyboardDelegate",
        "-> applicationDidBecomeActive()",
        "mark launched",
        // a later run-loop turn: the second half of the start
        "engine: InitEngineGraphics",
        "shell: UpdateDisplayListInOndrel",
        "engine: LoadFirstScene",
        "shell: ShowGameUI",
        // the frame that fills the new surface unpresented, then the first presented one
        "engine: UpdateInputForFrame",
        "engine: PlayerLoopStep 0",
        "engine: UpdateInputForFrame",
        "engine: PlayerLoopStep 0",
        "engine: SetPlayerFocus 1",
        // two ticks
        "engine: UpdateInputForFrame",
        "engine: PlayerLoopStep 0",
        "engine: UpdateInputForFrame",
        "engine: PlayerLoopStep 0",
        // --frames 2: resign, background, terminate
        "-> applicationWillResignActive()",
        "engine: SetPlayerFocus 0",
        "engine: WillPause",
        "engine: UpdateInputForFrame",
        "engine: PlayerLoopStep 0",
        "engine: OndrelPause 1",
        "-> applicationDidEnterBackground()",
        "-> applicationWillTerminate()",
        "engine: CleanupEngine",
        "engine: StopMotionSensors",
    };
    EXPECT_EQ(Joined(Select(run)), Joined(expected)) << run.output;
    // Steps 7 and 8, seen from inside the running application.
    EXPECT_NE(run.Find("check: gyroscope 1 stylus 0 closed socket EPIPE"), -1) << run.output;
    // The summary is the last line of a run; its seconds are left out of the comparison.
    EXPECT_EQ(run.lines.back().rfind("frames: 2, seconds: ", 0), 0u) << run.output;
}

// Launching activates once and the script twice more, all before the deferred start gets its turn.
// That makes three activation lines but a single InitEngineGraphics.
TEST(ShellLifecycle, OnlyTheFirstActivationSchedulesTheStart)
{
    const ShellRun run = RunScript("frame 0 resign\nframe 0 active\nframe 0 resign\nframe 0 active\n", {"--benchmark", "--frames", "1"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.Count("-> applicationDidBecomeActive()"), 3);
    // The search that follows begins three lines after the first resign: with the resign at line
    // r, the script's events fall on r (resign), r+1 (active), r+2 (resign) and r+3 (active). It
    // therefore finds the last activation, and the start must come later still.
    EXPECT_EQ(run.Count("engine: InitEngineGraphics"), 1);
    // The start runs after every activation that came before its turn.
    EXPECT_GT(run.Find("engine: InitEngineGraphics"), run.Find("-> applicationDidBecomeActive()", run.Find("-> applicationWillResignActive()") + 3));
    // Resigning before the engine started touches nothing of it.
    EXPECT_EQ(Between(run, "-> applicationWillResignActive()", "-> applicationDidBecomeActive()"), std::vector<std::string>{}) << run.output;
}

// Each row is a child run of its own. The script brackets the resign and the activation with
// marks, and the lines between two marks are compared with the row.
TEST(ShellLifecycle, ResignAndActivation)
{
    // The player paused or running before the resign, and the background behaviour setting.
    const struct
    {
        bool pausedBefore;
        // In these rows 0 and 1 both pause a running player on resign, while 2 only takes its
        // focus away and lets it keep its state.
        int behaviour;
        std::vector<std::string> resign;
        std::vector<std::string> activate;
        // Expected only where the resign itself paused the player; one that was paused before, or
        // that runs on with behaviour 2, gets no snapshot view.
        bool snapshot;
    } rows[] = {
        {false, 0, {"engine: SetPlayerFocus 0", "engine: WillPause", "engine: UpdateInputForFrame", "engine: PlayerLoopStep 0", "engine: OndrelPause 1"},
            {"engine: WillResume", "engine: OndrelPause 0", "engine: SetPlayerFocus 1"}, true},
        {false, 1, {"engine: SetPlayerFocus 0", "engine: WillPause", "engine: UpdateInputForFrame", "engine: PlayerLoopStep 0", "engine: OndrelPause 1"},
            {"engine: WillResume", "engine: OndrelPause 0", "engine: SetPlayerFocus 1"}, true},
        {false, 2, {"engine: SetPlayerFocus 0"}, {"engine: SetPlayerFocus 1"}, false},
        {true, 0, {"engine: SetPlayerFocus 0"}, {"shell: IsFullScreenVideoPlaying", "engine: SetPlayerFocus 1"}, false},
        {true, 2, {"engine: SetPlayerFocus 0"}, {"shell: IsFullScreenVideoPlaying", "engine: SetPlayerFocus 1"}, false},
    };
    for (const auto& row : rows)
    {
        const std::string label = "paused " + std::to_string(row.pausedBefore) + ", behaviour " + std::to_string(row.behaviour);
        // The settings are made one frame before the resign, so they are in force when it comes.
        // The marks share the frame of the event they enclose, and frames 3 and 4 pass in the
        // resigned state, which leaves time for the snapshot. engine-paused sets the double's flag
        // directly and so adds no OndrelPause line.
        const std::string script = "frame 1 behaviour " + std::to_string(row.behaviour) + "\nframe 1 engine-paused " + (row.pausedBefore ? "1" : "0") +
                                   "\nframe 2 mark resign\nframe 2 resign\nframe 2 mark resigned\nframe 5 mark activate\nframe 5 active\nframe 5 mark active\n";
        const ShellRun run = RunScript(script, {"--benchmark", "--frames", "6"});
        ASSERT_EQ(run.status, 0) << label << "\n" << run.output;
        std::vector<std::string> resign = Between(run, "mark resign", "mark resigned");
        ASSERT_FALSE(resign.empty()) << label;
        EXPECT_EQ(resign.front(), "-> applicationWillResignActive()");
        // The log line has been checked by itself; what remains are the engine and shell calls
        // that the row lists.
        resign.erase(resign.begin());
        EXPECT_EQ(Joined(resign), Joined(row.resign)) << label;
        // While resigned the link ticks on, but no frame is drawn; the snapshot comes on the next turn.
        const std::vector<std::string> inactive = Between(run, "mark resigned", "mark activate");
        EXPECT_EQ(Joined(inactive), row.snapshot ? "shell: CreateSnapshotView\n" : "") << label;
        std::vector<std::string> activate = Between(run, "mark activate", "mark active");
        ASSERT_FALSE(activate.empty()) << label;
        activate.erase(activate.begin());
        EXPECT_EQ(Joined(activate), Joined(row.activate)) << label;
        // Frames resume after the activation, unless the player stays paused.
        EXPECT_EQ(run.Find("engine: PlayerLoopStep 0", run.Find("mark active")) != -1, !row.pausedBefore) << label;
    }
}

// Resign and activation share frame 2, so the snapshot's later turn finds the application active
// again. The second pause comes from the resign at the end of --frames 4, where termination
// follows without a turn for a snapshot.
TEST(ShellLifecycle, ASnapshotBlockAfterReactivationMakesNoSnapshot)
{
    const ShellRun run = RunScript("frame 2 resign\nframe 2 active\n", {"--benchmark", "--frames", "4"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.Count("engine: OndrelPause 1"), 2) << "paused by both resigns";
    EXPECT_EQ(run.Count("shell: CreateSnapshotView"), 0) << run.output;
}

// The script enters the background and returns before it terminates. Terminating an active
// application sends it through resign and background again, so both lines appear twice in the
// expected list.
TEST(ShellLifecycle, MemoryWarningAndBackgroundLines)
{
    const ShellRun run = RunScript("frame 1 memory-warning\nframe 2 resign\nframe 2 background\nframe 3 foreground\nframe 3 active\nframe 4 terminate\n");
    ASSERT_EQ(run.status, 0) << run.output;
    // The narrower prefixes keep the frames and focus calls out, so the list holds only lifecycle
    // lines and the two engine calls of interest.
    const std::vector<std::string> lifecycle = Select(run, {"-> ", "WARNING -> ", "engine: HandleLowMemory", "engine: CleanupEngine"});
    const std::vector<std::string> expected = {"-> registered mono modules 0x...", "-> applicationDidFinishLaunching()", "-> applicationDidBecomeActive()",
        "WARNING -> applicationDidReceiveMemoryWarning()", "engine: HandleLowMemory", "-> applicationWillResignActive()",
        "-> applicationDidEnterBackground()", "-> applicationWillEnterForeground()", "-> applicationDidBecomeActive()",
        "-> applicationWillResignActive()", "-> applicationDidEnterBackground()", "-> applicationWillTerminate()", "engine: CleanupEngine"};
    EXPECT_EQ(Joined(lifecycle), Joined(expected)) << run.output;
}

// The engine double cleans up inside the PlayerLoopStep after engine-quit and then asks the shell
// to quit. The run goes on to frame 7, so the activation on frame 4 and the termination both meet
// an engine that has already been cleaned up.
TEST(ShellLifecycle, AfterAQuitTicksDoNothingAndTerminationCleansUpNothingTwice)
{
    const ShellRun run = RunScript("frame 1 quit-handler\nframe 2 engine-quit\nframe 4 mark later\nframe 4 active\nframe 7 terminate\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const int quit = run.Find("shell: quit handler");
    ASSERT_NE(quit, -1) << run.output;
    // The clean-up directly precedes the handler, because the double records CleanupEngine before
    // it calls Shell::QuitApplication.
    EXPECT_EQ(run.lines[quit - 1], "engine: CleanupEngine");
    EXPECT_EQ(run.Find("engine: PlayerLoopStep 0", quit), -1) << "no frame after the clean-up, also after the activation\n" << run.output;
    EXPECT_EQ(run.Find("engine: SetPlayerFocus 1", quit), -1) << run.output;
    // Termination still stops the motion sensors, but must not add a second clean-up to the one
    // made by the quit.
    EXPECT_EQ(run.Count("engine: CleanupEngine"), 1) << run.output;
    EXPECT_NE(run.Find("-> applicationWillTerminate()", quit), -1);
    EXPECT_NE(run.Find("engine: StopMotionSensors", quit), -1);
}

// After the stop no further frame comes, so the later events are given by time ("t 5") and not by
// frame; a "frame" line would wait for a tick that never arrives.
TEST(ShellLifecycle, AStopEndsTheFramesButNotTheApplication)
{
    const ShellRun run = RunScript("frame 2 engine-stop\nt 5 mark still-alive\nt 5 terminate\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const int stop = run.Find("engine: CleanupEngine");
    ASSERT_NE(stop, -1) << run.output;
    EXPECT_EQ(run.Find("engine: PlayerLoopStep 0", stop), -1) << run.output;
    EXPECT_NE(run.Find("mark still-alive", stop), -1) << run.output;
    EXPECT_EQ(run.Count("engine: CleanupEngine"), 1);
    // The first 20 characters are exactly "frames: 3, seconds: ", and the tail is taken from the
    // line itself, so only the frame count is decided here. "frames: 4, seconds: ..." would fail
    // whatever its time.
    EXPECT_EQ(run.lines.back(), "frames: 3, seconds: " + run.lines.back().substr(20)) << "no tick after the stop";
}

// Sends each signal twice in a row and expects a single orderly shutdown with exit status 0, not
// the 128 + n that RunShellChild reports for a child killed by signal n.
TEST(ShellLifecycle, SignalsEndTheRunOnce)
{
    for (int signal : {SIGINT, SIGTERM})
    {
        ShellRunOptions options;
        // The callback runs again whenever more output arrives, and the text it looks for stays in
        // that output. The flag limits it to one pair of signals.
        bool sent = false;
        // Real time: the signal arrives while frames run.
        options.watch = [&](int pid, const std::string& output) {
            if (!sent && output.find("engine: PlayerLoopStep 0\nengine: UpdateInputForFrame\n") != std::string::npos)
            {
                kill(pid, signal);
                kill(pid, signal);
                sent = true;
            }
        };
        // No --frames and no script are given, so the signals are what ends this run.
        const ShellRun run = RunShellChild(options);
        EXPECT_TRUE(sent);
        EXPECT_EQ(run.status, 0) << "signal " << signal << "\n" << run.output;
        EXPECT_EQ(run.Count("-> applicationWillResignActive()"), 1) << run.output;
        EXPECT_EQ(run.Count("-> applicationDidEnterBackground()"), 1) << run.output;
        EXPECT_EQ(run.Count("-> applicationWillTerminate()"), 1) << run.output;
        EXPECT_EQ(run.Count("engine: CleanupEngine"), 1) << run.output;
    }
}

TEST(ShellLifecycle, LauncherOptionsAndTheirErrors)
{
    // Usage errors end the run before main's first step, with status 2.
    const struct
    {
        std::vector<std::string> arguments;
        const char* problem;
    } bad[] = {
        {{"--unknown"}, "brelloq: unknown option --unknown"},
        {{"--bundle", "/nonexistent/bundle"}, "brelloq: the bundle folder \"/nonexistent/bundle\" does not exist"},
        {{"--frames", "-3"}, "brelloq: --frames needs a whole number of frames, not \"-3\""},
        {{"--frames"}, "brelloq: --frames needs N"},
        {{"--headless", "--window"}, "brelloq: --headless and --window exclude each other"},
        {{"--events", "/nonexistent/events"}, "brelloq: /nonexistent/events: cannot be read"},
    };
    for (const auto& row : bad)
    {
        ShellRunOptions options;
        options.arguments = row.arguments;
        // With standard output dropped, the launcher's complaint is the first line collected and
        // can be compared exactly.
        options.separateStandardError = true;
        const ShellRun run = RunShellChild(options);
        EXPECT_EQ(run.status, 2) << run.output;
        ASSERT_FALSE(run.lines.empty());
        EXPECT_EQ(run.lines[0], row.problem) << run.output;
        EXPECT_NE(run.output.find("usage: brelloq [--bundle DIR]"), std::string::npos) << run.output;
    }

    // Malformed script and profile lines are reported with their file and line and skipped;
    // --home holds the three folders.
    ShellRunOptions options;
    options.script = "frame 1 print-folders\nframe x resign\nframe 1 dance\nframe 1 resign now\nwhen 1 resign\n";
    options.profile = "model = iPhone10,6\nscale\nscreen-width = wide\ncolour = red\n";
    options.arguments = {"--benchmark", "--frames", "1"};
    const ShellRun run = RunShellChild(options);
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* error : {"events.txt:2: \"x\" is not a frame number", "events.txt:3: unknown verb \"dance\"",
             "events.txt:4: \"resign\" takes 0 arguments, not 1", "events.txt:5: a line starts with \"frame\" or \"t\", not \"when\"",
             "device.txt:2: expected \"key = value\"", "device.txt:3: \"screen-width\" needs a pixel count from 1 to 16384",
             "device.txt:4: unknown key \"colour\""})
        EXPECT_NE(run.output.find(error), std::string::npos) << error << "\n" << run.output;
    // A second resign would mean that "frame 1 resign now" was carried out in spite of its extra
    // argument.
    EXPECT_EQ(run.Count("-> applicationWillResignActive()"), 1) << "only the --frames end";
    // print-folders separates the paths by spaces, so the space after "/home/Library " makes sure
    // that the Library folder itself is meant and not the start of Library/Caches. The flag stays
    // false if no "folders: " line was printed.
    bool foldersUnderHome = false;
    for (const std::string& line : run.lines)
        if (line.rfind("folders: ", 0) == 0)
            foldersUnderHome = line.find("/home/Documents ") != std::string::npos && line.find("/home/Library ") != std::string::npos &&
                               line.find("/home/Library/Caches") != std::string::npos;
    EXPECT_TRUE(foldersUnderHome) << run.output;
}

// The variable makes the child pass a null engine to the launcher. Without --frames the program
// reports this and exits with 0 before any launch; with --frames the shell goes through its
// lifecycle without an engine call.
TEST(ShellLifecycle, WithoutAnEngineTheShellSaysSoAndRunsAlone)
{
    ShellRunOptions options;
    options.environment = {"ONDREL_TEST_NO_ENGINE=1"};
    ShellRun run = RunShellChild(options);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("the player is not built into this program"), std::string::npos) << run.output;
    EXPECT_EQ(run.Find("-> applicationDidFinishLaunching()"), -1) << "nothing runs without --frames";

    options.arguments = {"--benchmark", "--frames", "3"};
    run = RunShellChild(options);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.Count("-> applicationWillTerminate()"), 1) << run.output;
    EXPECT_EQ(run.Find("engine: InitStartupTime"), -1);
}
} // namespace
