/*
 * Turns the command line into a configured launch and then runs the shell's fixed start-up steps.
 * OndrelLauncherMain has ReadLauncherOptions fill g_Launch through the handlers kept in
 * g_LauncherOptions, then applies bundle, home, device profile, events, window and engine in that
 * order, and passes what is left of the arguments to OndrelMain. The option table stays for the
 * life of the process, while g_Launch starts afresh with each read. The engine and the launch
 * configuration have to be set before OndrelMain, which fetches the engine at once and ends in
 * UIApplicationMain.
 */
#include "Classes/OndrelMain.h"

#include <signal.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Classes/ApplicationShell.h"
#include "Classes/OndrelAppController.h"
#include "Platform/EGL/EGLDisplayConnection.h"
#include "Platform/Folders/BundlePath.h"
#include "Platform/Folders/UserDomainFolders.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/Foundation/RuntimeMethods.h"
#include "Platform/QuartzCore/EAGLLayer.h"
#include "Platform/SystemInfo/SystemInfo.h"
#include "Platform/UIKit/DeviceProfile.h"
#include "Platform/UIKit/EventScript.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/X11Window.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/EngineEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Runtime/Graphics/ScreenManager.h"

namespace
{
// What the launcher's options asked for.
struct LaunchSettings
{
    std::string bundle;
    bool headless = false;
    bool window = false;
    // -1 means that no limit was given. The option's handler refuses negative numbers, so 0
    // remains a real request.
    int64_t frames = -1;
    bool benchmark = false;
    std::string events;
    std::string device;
    std::string home;
};

LaunchSettings g_Launch;
// Kept in registration order, which is also the order of the usage text. Names are unique because
// RegisterLauncherOption replaces an entry of the same name.
std::vector<LauncherOption> g_LauncherOptions;
bool g_FindDefaultBundle = false;
double g_BenchmarkStart = 0.0;

// The managed modules of a build that has some register here; this one has none.
void RegisterMonoModules()
{
}

// The monotonic clock is not moved when the wall clock is set, so differences between two readings
// are true durations. Whole seconds and nanoseconds are joined: 12 s and 500000000 ns give 12.5.
double LauncherMonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A plain function, so that its address can be given to the engine as the game clock in a
// benchmark. Game time then follows the run loop's time instead of real time.
double VirtualClockSeconds()
{
    return NSRunLoop::Main().Now();
}

// Runs as an exit handler, which can take no arguments, so the start time comes from
// g_BenchmarkStart.
void PrintBenchmarkResult()
{
    std::printf("frames: %d, seconds: %.3f\n", static_cast<int>(UIApplication::TotalFrameCount()), LauncherMonotonicSeconds() - g_BenchmarkStart);
    std::fflush(stdout);
}

// stat follows symbolic links, so a link to a folder counts as a folder. A path that cannot be
// examined counts as none.
bool IsFolderPath(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A folder that is there already counts as made; a file of that name does not. mkdir creates one
// level only, so a caller has to make the parents first.
bool MakeFolder(const std::string& path)
{
    return mkdir(path.c_str(), 0755) == 0 || IsFolderPath(path);
}

std::string AbsolutePath(const std::string& path)
{
    // With a null buffer realpath allocates the result, which has to be freed here. A path it
    // cannot resolve is returned as it was given, possibly still relative.
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return path;
    std::string absolute = resolved;
    std::free(resolved);
    return absolute;
}

// Without --bundle: the bundle the program sits in, else the demo the build writes beside the
// program's folder. Empty, with the line to print, when neither is there.
std::string FindDefaultBundle(std::string& problem)
{
    const std::string own = GetBundlePath();
    if (!own.empty() && IsFolderPath(own + "/Data"))
        return own;
    // The parent is resolved before the name is added: a program in /opt/app/bin looks for
    // /opt/app/Demo.
    const std::string demo = AbsolutePath(own + "/..") + "/Demo";
    if (IsFolderPath(demo + "/Data"))
        return demo;
    problem = "no bundle to run: " + own + " holds no Data folder and the built demo " + demo +
        " is missing (./run.sh or the build writes it; --bundle DIR runs another)";
    return std::string();
}

// The window shows the screen turned as the engine asks (the player settings' orientation).
void ShellWindowSize(int& width, int& height)
{
    // Swaps the sides only when they contradict the orientation: 1024 by 768 becomes 768 by 1024
    // in portrait and stays as it is in landscape. Any other orientation value leaves the size
    // alone.
    const int orientation = GetRequestedOrientation();
    const bool landscape = orientation == kLandscapeLeft || orientation == kLandscapeRight;
    const bool portrait = orientation == kPortrait || orientation == kPortraitUpsideDown;
    if ((landscape && width < height) || (portrait && height < width))
        std::swap(width, height);
}

void RegisterBuiltInLauncherOptions()
{
    // Registration happens once per process. Repeating it on a later read would put the built-in
    // options back over replacements that another subsystem has registered since.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // Makes a handler that stores the value in one string field. It captures the member pointer
    // and reaches g_Launch when it is applied, so it keeps working after g_Launch is reset.
    auto text = [](std::string LaunchSettings::*field) {
        return [field](const std::string& value, std::string&) {
            g_Launch.*field = value;
            return true;
        };
    };
    auto flag = [](bool LaunchSettings::*field) {
        return [field](const std::string&, std::string&) {
            g_Launch.*field = true;
            return true;
        };
    };
    RegisterLauncherOption({"--bundle", "DIR", "the application bundle (the folder holding \"Data\")", text(&LaunchSettings::bundle)});
    RegisterLauncherOption({"--headless", "", "a virtual screen, no window (the default)", flag(&LaunchSettings::headless)});
    RegisterLauncherOption({"--window", "", "show the screen in an X11 window", flag(&LaunchSettings::window)});
    RegisterLauncherOption({"--frames", "N", "end after N frames", [](const std::string& value, std::string& error) {
                                int64_t frames = -1;
                                // The number has to use up the whole value. "12x" stops at the x,
                                // an empty value or "+5" does not parse, and a number too large
                                // for 64 bits sets an error code; all of these are refused, while
                                // 0 is accepted.
                                auto result = std::from_chars(value.data(), value.data() + value.size(), frames);
                                if (result.ec != std::errc() || result.ptr != value.data() + value.size() || frames < 0)
                                {
                                    error = "--frames needs a whole number of frames, not \"" + value + "\"";
                                    return false;
                                }
                                g_Launch.frames = frames;
                                return true;
                            }});
    RegisterLauncherOption({"--benchmark", "", "frames back to back on a virtual clock; prints the frame count and time", flag(&LaunchSettings::benchmark)});
    RegisterLauncherOption({"--events", "FILE", "scripted system events (\"frame N verb args\", \"t SECONDS verb args\")", text(&LaunchSettings::events)});
    RegisterLauncherOption({"--device", "FILE", "the device profile (\"key = value\" lines)", text(&LaunchSettings::device)});
    RegisterLauncherOption({"--frame-dump", "N DIR", "write every Nth presented frame as a PNG into DIR", [](const std::string& value, std::string& error) {
                                // The reader joins the two arguments with a line end:
                                // "10\n/tmp/out" splits at index 2 into the count "10" and the
                                // folder "/tmp/out". The value name "N DIR" guarantees that the
                                // separator is there.
                                const size_t split = value.find('\n');
                                const std::string count = value.substr(0, split);
                                int64_t every = 0;
                                auto result = std::from_chars(count.data(), count.data() + count.size(), every);
                                // The upper bound also keeps the later cast to int lossless.
                                if (result.ec != std::errc() || result.ptr != count.data() + count.size() || every < 1 || every > 1000000)
                                {
                                    error = "--frame-dump needs a whole number of frames from 1, not \"" + count + "\"";
                                    return false;
                                }
                                // Takes effect at once instead of waiting in g_Launch, so an error
                                // in a later option does not undo it.
                                SetEAGLFrameDump(static_cast<int>(every), value.substr(split + 1));
                                return true;
                            }});
    RegisterLauncherOption({"--home", "DIR", "put the documents, library and caches folders under DIR", text(&LaunchSettings::home)});
}

// Answers 2 so that callers can return the call itself. An empty problem prints the usage alone,
// for callers that have already printed their own messages.
int PrintUsage(const std::string& problem)
{
    if (!problem.empty())
        std::fprintf(stderr, "brelloq: %s\n", problem.c_str());
    std::fprintf(stderr, "usage: brelloq [--bundle DIR] [--headless | --window] [--frames N] [--benchmark] [--events FILE] [--device FILE] "
                         "[--home DIR] [--frame-dump N DIR] [engine options...]\n");
    // Lists the whole table, so options added by other subsystems appear here although the
    // synopsis above is fixed text.
    for (const LauncherOption& option : g_LauncherOptions)
    {
        const std::string name = option.valueName.empty() ? option.name : option.name + " " + option.valueName;
        std::fprintf(stderr, "  %-16s %s\n", name.c_str(), option.help.c_str());
    }
    return 2;
}
} // namespace

void SetLauncherFindsDefaultBundle(bool find)
{
    g_FindDefaultBundle = find;
}

void RegisterLauncherOption(const LauncherOption& option)
{
    // A replacement takes the old entry's place, which keeps its position in the usage text.
    for (LauncherOption& existing : g_LauncherOptions)
    {
        if (existing.name == option.name)
        {
            existing = option;
            return;
        }
    }
    g_LauncherOptions.push_back(option);
}

// Expects SetShellEngine to have been called, since the engine is fetched first. The shell
// interface and the frame-rate hook are installed ahead of the numbered steps, so they are in
// place when the engine starts its own initialisation.
int OndrelMain(int argc, char** argv)
{
    EngineEntryPoints& engine = ShellEngine();
    InstallShellInterface();
    engine.SetFrameRateChangeHook(&NotifyFramerateChange);

    engine.InitStartupTime(); // 1
    // Declared outside the block because the block's end destroys the pool. The pool thus spans
    // the steps from shell set-up to the return of UIApplicationMain, and the status survives it.
    int status = 0;
    {
        NSAutoreleasePool pool; // 2
        InitApplicationShell(); // 3
        engine.InitRuntime(argc, argv); // 4
        RegisterMonoModules(); // 5
        NSLog("-> registered mono modules %p\n", GetExecutableReadOnlyDataStart()); // 6
        RegisterFeatures(); // 7
        signal(SIGPIPE, SIG_IGN); // 8: a write to a closed socket answers EPIPE
        status = UIApplicationMain(argc, argv, nullptr, "OndrelAppController"); // 9
    } // 10
    return status;
}

// Starts from clean settings, so nothing carries over from an earlier read. engineArguments
// receives the pointers from argv, not copies, so argv has to outlive it. After a failure the
// options read so far stay applied.
bool ReadLauncherOptions(int argc, char** argv, std::vector<char*>& engineArguments, std::string& problem)
{
    RegisterBuiltInLauncherOptions();
    g_Launch = LaunchSettings();
    engineArguments.clear();
    problem.clear();
    engineArguments.push_back(argc > 0 ? argv[0] : const_cast<char*>("brelloq"));
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        // Tests only the start of the argument. Plain words and options with a single dash go to
        // the engine unchanged and in order; anything with two dashes has to be in the table.
        if (argument.rfind("--", 0) != 0)
        {
            engineArguments.push_back(argv[i]);
            continue;
        }
        const LauncherOption* option = nullptr;
        for (const LauncherOption& candidate : g_LauncherOptions)
            if (candidate.name == argument)
                option = &candidate;
        if (option == nullptr)
        {
            problem = "unknown option " + argument;
            return false;
        }
        // An option takes one argument per word of its value name ("N DIR" takes two, joined by a
        // line end).
        std::string value;
        // Words are counted as spaces plus one, so "N DIR" asks for 2. argc - i counts this
        // argument as well as those after it: with argc 4 and i 2 it is 2, so one value fits and
        // two do not. The next argument is taken as the value even when it starts with "--".
        const size_t words = option->valueName.empty() ? 0 : 1 + static_cast<size_t>(std::count(option->valueName.begin(), option->valueName.end(), ' '));
        if (words >= static_cast<size_t>(argc - i))
        {
            problem = argument + " needs " + option->valueName;
            return false;
        }
        // Advancing i here makes the outer loop carry on behind the values.
        for (size_t word = 0; word < words; ++word)
            value += (word > 0 ? "\n" : "") + std::string(argv[++i]);
        if (!option->apply(value, problem))
            return false;
    }
    // Checked after the loop, so the order of the two options does not matter.
    if (g_Launch.headless && g_Launch.window)
    {
        problem = "--headless and --window exclude each other";
        return false;
    }
    // Asks only that the folder exists. Whether it holds "Data" is checked by OndrelLauncherMain,
    // and only when default bundles are in use.
    if (!g_Launch.bundle.empty() && !IsFolderPath(g_Launch.bundle))
    {
        problem = "the bundle folder \"" + g_Launch.bundle + "\" does not exist";
        return false;
    }
    return true;
}

// Answers 2 for usage errors, 1 when no usable bundle or display is found and 0 when there is
// nothing to run; otherwise the status is OndrelMain's.
int OndrelLauncherMain(int argc, char** argv, EngineEntryPoints* engine)
{
    std::vector<char*> engineArguments;
    std::string problem;
    if (!ReadLauncherOptions(argc, argv, engineArguments, problem))
        return PrintUsage(problem);
    if (g_FindDefaultBundle && engine != nullptr)
    {
        if (g_Launch.bundle.empty())
            g_Launch.bundle = FindDefaultBundle(problem);
        else if (!IsFolderPath(g_Launch.bundle + "/Data"))
            problem = "the bundle folder \"" + g_Launch.bundle + "\" holds no Data folder";
        // ReadLauncherOptions cleared the problem and the built-in handlers write to it only when
        // they refuse a value, so text here comes from the bundle checks above.
        if (!problem.empty())
        {
            std::fprintf(stderr, "brelloq: %s\n", problem.c_str());
            return 1;
        }
    }

    if (!g_Launch.bundle.empty())
    {
        // The engine works from the data folder: the bundle is named absolutely.
        g_Launch.bundle = AbsolutePath(g_Launch.bundle);
        SetBundlePath(g_Launch.bundle.c_str());
        NSBundle::ResetMainBundle();
    }
    if (!g_Launch.home.empty())
    {
        const std::string& home = g_Launch.home;
        // Stops at the first failure, and Library comes before Library/Caches because MakeFolder
        // makes one level at a time. Folders made before a failure remain.
        if (!MakeFolder(home) || !MakeFolder(home + "/Documents") || !MakeFolder(home + "/Library") || !MakeFolder(home + "/Library/Caches"))
            return PrintUsage("cannot make the folders under --home \"" + home + "\"");
        PlatformSetUserDocumentsFolder((home + "/Documents").c_str());
        PlatformSetUserLibraryFolder((home + "/Library").c_str());
        PlatformSetUserCachesFolder((home + "/Library/Caches").c_str());
    }
    if (!g_Launch.device.empty())
    {
        // The loader receives a profile that already holds the defaults. Its messages are printed
        // even when it succeeds, and a failure then adds the usage without a further message.
        DeviceProfile profile = DeviceProfile::Defaults();
        std::vector<std::string> errors;
        const bool read = LoadDeviceProfile(g_Launch.device.c_str(), profile, errors);
        for (const std::string& error : errors)
            std::fprintf(stderr, "brelloq: %s\n", error.c_str());
        if (!read)
            return PrintUsage("");
        SetDeviceProfile(profile);
        RuntimeMethodSlotBase::ResetAll();
    }
    UIApplicationLaunchConfiguration configuration;
    // Registered before the script is read, since the script's lines name these verbs. It also
    // happens when there is no script.
    UIApplication::RegisterScriptVerbs();
    if (!g_Launch.events.empty())
    {
        std::vector<std::string> errors;
        const bool read = LoadEventScript(g_Launch.events.c_str(), configuration.events, errors);
        for (const std::string& error : errors)
            std::fprintf(stderr, "brelloq: %s\n", error.c_str());
        if (!read)
            return PrintUsage("");
    }
    if (g_Launch.window)
    {
        std::string error;
        // Without a display the launch ends, whereas a failure of EGL on that display below is
        // only reported and the launch goes on.
        if (!X11Window::OpenSharedDisplay(error))
        {
            std::fprintf(stderr, "brelloq: --window: %s\n", error.c_str());
            return 1;
        }
        UIApplication::SetWindowSizeSource(&ShellWindowSize);
        // Contexts then live on the window's display, so its surfaces can be drawn to.
        if (!InitializeEGLDisplay(X11Window::SharedDisplay(), error))
            std::fprintf(stderr, "brelloq: --window: %s; rendering stays off-screen\n", error.c_str());
    }
    if (engine == nullptr)
    {
        std::fprintf(stderr, "brelloq: the player is not built into this program: the shell runs without an engine (no scene, nothing drawn)\n");
        // Without an engine and a frame limit the launch ends here with success. With --frames 0
        // or more it continues.
        if (g_Launch.frames < 0)
        {
            std::fprintf(stderr, "brelloq: nothing to run; --frames N runs the shell alone for N frames\n");
            return 0;
        }
    }
    // Has to come before the game clock is set below and before OndrelMain, as both go through
    // ShellEngine.
    SetShellEngine(engine);

    configuration.virtualClock = g_Launch.benchmark;
    configuration.window = g_Launch.window;
    configuration.frameLimit = g_Launch.frames;
    SetApplicationLaunchConfiguration(configuration);
    if (g_Launch.benchmark)
    {
        ShellEngine().SetGameClock(&VirtualClockSeconds);
        // Read before main's steps, so the printed seconds include the start-up as well as the
        // frames.
        g_BenchmarkStart = LauncherMonotonicSeconds();
        // Also when the engine ends the process from inside a frame.
        std::atexit(&PrintBenchmarkResult);
    }
    // argv is expected to end with a null pointer that argc does not count: three arguments make a
    // vector of four and an argc of 3.
    engineArguments.push_back(nullptr);
    return OndrelMain(static_cast<int>(engineArguments.size()) - 1, engineArguments.data());
}
