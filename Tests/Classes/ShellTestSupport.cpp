/*
 * Runs the shell's launcher in a child copy of the test program and collects what it prints.
 * RunShellChild writes the script and profile to a temporary folder, starts the program again with
 * a marker variable and reads its output through a pipe. In the child, RunShellTestChildIfAsked
 * sees the marker and must set up the recording controller, the script verbs and the fake contexts
 * before it enters the launcher. The engine and controller doubles then print a line per recorded
 * call, and the parent splits the output into the lines that tests search.
 */
#include "Tests/Classes/ShellTestSupport.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Classes/ApplicationShell.h"
#include "Classes/OndrelMain.h"
#include "Platform/UIKit/EventScript.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"

extern char** environ;

// Made on the first call and kept until the process ends, so the verbs may hold a reference to it.
RecordingEngine& TestEngine()
{
    static RecordingEngine engine;
    return engine;
}

// The trace holds the bare call; only the printed line gets the prefix. A test in the same process
// compares "WillPause", a test of a child "engine: WillPause".
void RecordingEngine::Record(const std::string& call)
{
    trace.push_back(call);
    if (echo)
        std::printf("engine: %s\n", call.c_str());
}

void RecordingEngine::InitRuntime(int argc, char** argv)
{
    std::string call = "InitRuntime";
    // Starts at 1 to leave out the program's name, which differs between runs.
    for (int i = 1; i < argc; ++i)
        call += std::string(" ") + argv[i];
    Record(call);
}

void RecordingEngine::PlayerLoopStep(bool batchMode)
{
    Record(batchMode ? "PlayerLoopStep 1" : "PlayerLoopStep 0");
    // The hook runs before the flags are read, so a quit or stop it requests takes effect in this
    // same step.
    if (onPlayerLoopStep)
        onPlayerLoopStep();
    // As the player does when the game asks to quit or to stop.
    if (quitOnNextFrame || stopOnNextFrame)
    {
        const bool quit = quitOnNextFrame;
        // Both flags are cleared before the shell is called, so one request leads to one clean-up.
        // If both were set, the quit wins.
        quitOnNextFrame = stopOnNextFrame = false;
        CleanupEngine();
        if (quit)
            Shell::QuitApplication();
        else
            Shell::DestroyAppDisplayLink();
    }
}

void RecordingEngine::OndrelPause(int pause)
{
    Record("OndrelPause " + std::to_string(pause));
    paused = pause != 0;
}

// Answers the number of entries written, never more than `maximum`. With preferences {3, 2} and a
// maximum of 1, it writes 3 and returns 1.
int RecordingEngine::GetRenderingAPIPreferences(int maximum, int* out)
{
    int count = 0;
    for (int api : preferences)
        if (count < maximum)
            out[count++] = api;
    return count;
}

void* FakeEAGLBackend::CreateContext(int api, void* share)
{
    // A refused API leaves liveContexts and lastShare as they were.
    if ((api == 3 && refuseES3) || (api == 2 && refuseES2))
        return nullptr;
    lastShare = share;
    ++liveContexts;
    // The handle is a heap int, so each context has its own address; DestroyContext casts it back
    // and deletes it.
    return new int(api);
}

void FakeEAGLBackend::DestroyContext(void* context)
{
    --liveContexts;
    delete static_cast<int*>(context);
}

bool FakeEAGLBackend::MakeCurrent(void* context)
{
    current = context;
    return true;
}

namespace
{
void ShellTrace(const std::string& line)
{
    std::printf("shell: %s\n", line.c_str());
}
} // namespace

NSRef<UIView> (*g_TestOndrelViewFactory)() = nullptr;

NSRef<UIView> RecordingController::CreateOndrelView()
{
    ShellTrace("CreateOndrelView");
    if (g_TestOndrelViewFactory != nullptr)
        return g_TestOndrelViewFactory();
    return OndrelAppController::CreateOndrelView();
}

void RecordingController::CreateUI()
{
    ShellTrace("CreateUI");
    OndrelAppController::CreateUI();
}

void RecordingController::ShowGameUI()
{
    ShellTrace("ShowGameUI");
    OndrelAppController::ShowGameUI();
}

NSRef<UIView> RecordingController::CreateSnapshotView()
{
    ShellTrace("CreateSnapshotView");
    return MakeNSRef<UIView>();
}

// Only records the call, as the overrides after it do: the base class is not called, so no real
// rendering or display setup takes place.
void RecordingController::InitializeRenderingViewForAPI(int api)
{
    ShellTrace("InitializeRenderingViewForAPI " + std::to_string(api));
}

void RecordingController::InitializeDisplayManager()
{
    ShellTrace("InitializeDisplayManager");
}

void RecordingController::UpdateDisplayListInOndrel()
{
    ShellTrace("UpdateDisplayListInOndrel");
}

void RecordingController::InitializeKeyboardDelegate()
{
    ShellTrace("InitializeKeyboardDelegate");
}

void RecordingController::PreStartOndrel()
{
    ShellTrace("PreStartOndrel");
}

bool RecordingController::IsFullScreenVideoPlaying()
{
    ShellTrace("IsFullScreenVideoPlaying");
    // Answering false lets the activation of a paused player go on to SetPlayerFocus 1.
    return false;
}

namespace
{
void RegisterChildVerbs()
{
    RecordingEngine& engine = TestEngine();
    RegisterEventScriptVerb("engine-paused", 1, 1, [&engine](const std::vector<std::string>& args) { engine.paused = args[0] == "1"; });
    RegisterEventScriptVerb("engine-quit", 0, 0, [&engine](const std::vector<std::string>&) { engine.quitOnNextFrame = true; });
    RegisterEventScriptVerb("engine-stop", 0, 0, [&engine](const std::vector<std::string>&) { engine.stopOnNextFrame = true; });
    RegisterEventScriptVerb("behaviour", 1, 1, [&engine](const std::vector<std::string>& args) { engine.backgroundBehaviour = std::atoi(args[0].c_str()); });
    RegisterEventScriptVerb("quit-handler", 0, 0, [](const std::vector<std::string>&) {
        // AppController is read when the verb runs; at registration the launcher has not been
        // entered yet.
        AppController->SetQuitHandler([] { ShellTrace("quit handler"); });
    });
    RegisterEventScriptVerb("mark", 1, 1, [](const std::vector<std::string>& args) { std::printf("mark %s\n", args[0].c_str()); });
    RegisterEventScriptVerb("check-process", 0, 0, [](const std::vector<std::string>&) {
        int pair[2];
        const char* pipeResult = "no socket pair";
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0)
        {
            // Writing to a socket whose other end is closed raises SIGPIPE, which by default ends
            // the process. The write returns with EPIPE only if that signal does not kill the
            // application, and this is what the verb shows.
            close(pair[1]);
            const ssize_t n = write(pair[0], "x", 1);
            pipeResult = n < 0 && errno == EPIPE ? "EPIPE" : "no EPIPE";
            close(pair[0]);
        }
        std::printf("check: gyroscope %d stylus %d closed socket %s\n", IsGyroscopeFeatureEnabled() ? 1 : 0,
            IsPreciseStylusFeatureEnabled() ? 1 : 0, pipeResult);
    });
    RegisterEventScriptVerb("print-folders", 0, 0, [](const std::vector<std::string>&) {
        std::printf("folders: %s %s %s\n", GetDocumentsPath(), GetLibraryPath(), GetCachesPath());
    });
}
} // namespace

bool RunShellTestChildIfAsked(int argc, char** argv, int& status)
{
    if (std::getenv("ONDREL_SHELL_TEST_CHILD") == nullptr)
        return false;
    // Standard output into a pipe is otherwise buffered in blocks, and its lines would arrive out
    // of order with those on standard error.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    RegisterApplicationDelegateClass("OndrelAppController", &OndrelAppController::Create<RecordingController>);
    SetCrashReporterSetupHook([] { ShellTrace("SetUpCrashReporter"); });
    RecordingEngine& engine = TestEngine();
    engine.echo = true;
    if (const char* preferences = std::getenv("ONDREL_TEST_PREFERENCES"))
    {
        // The variable replaces the default list: "3 2" gives {3, 2}. Reading ends at the first
        // item that is not a number.
        engine.preferences.clear();
        std::istringstream items(preferences);
        for (int api; items >> api;)
            engine.preferences.push_back(api);
    }
    RegisterChildVerbs();
    if (std::getenv("ONDREL_TEST_TOUCH_TRACE") != nullptr)
        InstallTouchTraceChild(engine);
    // Children draw nothing: contexts without a driver keep them quick. The backend lives as
    // long as the contexts the shell keeps until the process ends.
    static FakeEAGLBackend* fakeContexts = new FakeEAGLBackend();
    SetEAGLBackend(fakeContexts);
    // Only the presence of the variable counts, not its value.
    status = OndrelLauncherMain(argc, argv, std::getenv("ONDREL_TEST_NO_ENGINE") ? nullptr : &engine);
    std::fflush(stdout);
    return true;
}

int ShellRun::Find(const std::string& line, int from) const
{
    // A negative `from` starts at the first line, so the -1 of a failed search can be passed on as
    // a starting point.
    for (int i = std::max(from, 0); i < static_cast<int>(lines.size()); ++i)
        if (lines[i] == line)
            return i;
    return -1;
}

int ShellRun::Count(const std::string& line) const
{
    int count = 0;
    for (const std::string& l : lines)
        count += l == line ? 1 : 0;
    return count;
}

ShellRun RunShellChild(const ShellRunOptions& options)
{
    TemporaryFolder folder;
    std::vector<std::string> arguments = {"/proc/self/exe", "--home", folder / "home"};
    if (!options.script.empty())
    {
        folder.Write("events.txt", options.script);
        arguments.insert(arguments.end(), {"--events", folder / "events.txt"});
    }
    if (!options.profile.empty())
    {
        folder.Write("device.txt", options.profile);
        arguments.insert(arguments.end(), {"--device", folder / "device.txt"});
    }
    arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        environment.push_back(*entry);
    environment.push_back("ONDREL_SHELL_TEST_CHILD=1");
    environment.insert(environment.end(), options.environment.begin(), options.environment.end());

    // These point into the strings above, so neither string vector may change from here until
    // execve.
    std::vector<char*> argv, envp;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    ShellRun run;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return run;
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0)
    {
        // The setting survives execve, so it also covers the restarted program.
        prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlives the test
        if (options.separateStandardError)
        {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
        }
        else
            dup2(pipeFds[1], 1);
        dup2(pipeFds[1], 2);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execve(argv[0], argv.data(), envp.data());
        // Reached only if execve failed; the test then sees status 127.
        _exit(127);
    }
    // The parent must give up its own write end, or read would never report the end of the output.
    close(pipeFds[1]);
    char buffer[4096];
    for (;;)
    {
        const ssize_t n = read(pipeFds[0], buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        run.output.append(buffer, static_cast<size_t>(n));
        // Passes all output so far and not just the new piece, so a text split over two reads is
        // still found.
        if (options.watch)
            options.watch(pid, run.output);
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by SIGKILL (9) gives 137.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::istringstream lines(run.output);
    // The final line break adds no empty entry, so lines.back() is the last line printed.
    for (std::string line; std::getline(lines, line);)
        run.lines.push_back(line);
    return run;
}
