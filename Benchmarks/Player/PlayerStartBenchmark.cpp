// The player's cold start: a new process of the headless player, from just before it is started to
// the end of its first frame, on the demo bundle ./run.sh runs, beside the same start-up steps on
// a bundle with the demo's settings and one empty scene (the engine's own start-up: the runtime,
// the managers, the managed assemblies, the device, a scene load with nothing in it). Each
// iteration starts one process (`OndrelHeadlessRun --frames 1 --print-scene -batchmode`) and
// stops the clock when the driver's report of its last frame ("time: ...") reaches the pipe,
// before the clean-up; the process must then end with status 0 and its summary line. The bundles
// are written once, into a temporary folder, by the writers beside the player in the build's
// bin folder. Counters, from the driver's summary line: "driverStartupMs", the start-up it
// reports (from its main to the first frame: without the process start before main and without
// the frame), and "firstFrameMs", the one frame; "exitMs": start to the end of the process, the
// clean-up included. Pin the program with taskset: the children run on the same processors.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Support/SourceDirectory.h"

extern char** environ;

namespace
{
double StartClockMilliseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

// The build's bin folder: the benchmark programs live in its sibling "bench".
std::string StartBinFolder()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("bin") : (self.parent_path().parent_path() / "bin").string();
}

struct StartChild
{
    bool started = false;
    int status = -1;
    double toReportMs = -1.0; // until the "time: " line arrived; negative when it never did
    double toExitMs = 0.0;
    std::string output;
};

// Starts the program with `arguments` (HOME set to `home` when given), its standard output and
// error into one pipe, and reads the pipe to its end.
StartChild RunStartChild(const std::vector<std::string>& arguments, const std::string& home)
{
    StartChild child;
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (home.empty() || std::strncmp(*entry, "HOME=", 5) != 0)
            environment.emplace_back(*entry);
    if (!home.empty())
        environment.push_back("HOME=" + home);
    std::vector<char*> argv, envp;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return child;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    const double start = StartClockMilliseconds();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0)
    {
        close(pipeEnds[0]);
        child.output = std::string("cannot start ") + argv[0] + ": " + std::strerror(spawned);
        return child;
    }
    child.started = true;
    char buffer[65536];
    for (;;)
    {
        const ssize_t got = read(pipeEnds[0], buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        const size_t before = child.output.size();
        child.output.append(buffer, static_cast<size_t>(got));
        if (child.toReportMs < 0.0)
        {
            // The line may have begun in the previous read.
            const size_t from = before >= 6 ? before - 6 : 0;
            const size_t at = child.output.find("time: ", from);
            if (at != std::string::npos && (at == 0 || child.output[at - 1] == '\n'))
                child.toReportMs = StartClockMilliseconds() - start;
        }
    }
    close(pipeEnds[0]);
    while (waitpid(pid, &child.status, 0) < 0 && errno == EINTR)
    {
    }
    child.toExitMs = StartClockMilliseconds() - start;
    return child;
}

std::string LastLines(const std::string& output)
{
    return output.size() > 400 ? output.substr(output.size() - 400) : output;
}

// The two bundles, written once for the whole run, and removed at exit.
struct StartBundles
{
    std::string folder;
    std::string bin;
    std::string error; // empty when both bundles were written

    StartBundles()
    {
        bin = StartBinFolder();
        char pattern[] = "/tmp/ondrel-player-start-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
        {
            error = "cannot make a temporary folder";
            return;
        }
        folder = pattern;
        std::filesystem::create_directories(folder + "/home");
        const std::string demo = TestSupport::SourcePath("Tools/OndrelDataFolderWriter/Demo/demo.txt");
        // The empty bundle: the demo's settings (every line before its first scene), one scene.
        std::ifstream in(demo);
        if (!in)
        {
            error = "cannot read " + demo;
            return;
        }
        std::stringstream settings;
        for (std::string line; std::getline(in, line) && line.rfind("scene ", 0) != 0;)
            settings << line << '\n';
        settings << "scene Assets/Scenes/Empty.scene\n";
        std::ofstream(folder + "/empty.txt") << settings.str();
        Write(demo, folder + "/demo");
        if (error.empty())
            Write(folder + "/empty.txt", folder + "/empty");
    }
    ~StartBundles()
    {
        if (!folder.empty())
        {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    }

    void Write(const std::string& description, const std::string& bundle)
    {
        StartChild writer = RunStartChild({bin + "/OndrelDataFolderWriter", "--description", description, "--bundle", bundle}, "");
        if (writer.status == 0)
            writer = RunStartChild({bin + "/MirrakMetadataWriter", bundle + "/Data/Managed"}, "");
        if (writer.status != 0)
            error = "writing " + bundle + " failed: " + LastLines(writer.output);
    }
};

StartBundles& GetStartBundles()
{
    static StartBundles bundles;
    return bundles;
}

// A figure of the driver's summary line ("start-up: ", "mean frame: "), in milliseconds; negative
// without one.
double SummaryFigure(const std::string& output, const std::string& label)
{
    const size_t line = output.rfind("frames: ");
    const size_t at = line == std::string::npos ? line : output.find(label, line);
    return at == std::string::npos ? -1.0 : std::strtod(output.c_str() + at + label.size(), nullptr);
}

void RunColdStart(benchmark::State& state, const char* bundleName, const char* sceneName)
{
    StartBundles& bundles = GetStartBundles();
    if (!bundles.error.empty())
    {
        state.SkipWithError(bundles.error.c_str());
        return;
    }
    const std::string bundle = bundles.folder + "/" + bundleName;
    const std::string summary = std::string("frames: 1, scene: ") + sceneName + ",";
    double reported = 0.0, frames = 0.0, exits = 0.0;
    for (auto _ : state)
    {
        const StartChild run =
            RunStartChild({bundles.bin + "/OndrelHeadlessRun", "--bundle", bundle, "--frames", "1", "--print-scene", "-batchmode"}, bundles.folder + "/home");
        if (!run.started || run.status != 0 || run.toReportMs < 0.0 || run.output.find(summary) == std::string::npos)
        {
            state.SkipWithError(("the player did not start and run one frame: " + LastLines(run.output)).c_str());
            return;
        }
        state.SetIterationTime(run.toReportMs / 1000.0);
        reported += SummaryFigure(run.output, "start-up: ");
        frames += SummaryFigure(run.output, "mean frame: ");
        exits += run.toExitMs;
    }
    state.counters["driverStartupMs"] = benchmark::Counter(reported, benchmark::Counter::kAvgIterations);
    state.counters["firstFrameMs"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
    state.counters["exitMs"] = benchmark::Counter(exits, benchmark::Counter::kAvgIterations);
}

void BM_ColdStart_Engine(benchmark::State& state)
{
    RunColdStart(state, "demo", "Assets/Scenes/Demo.scene");
}
BENCHMARK(BM_ColdStart_Engine)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ColdStart_Baseline(benchmark::State& state)
{
    RunColdStart(state, "empty", "Assets/Scenes/Empty.scene");
}
BENCHMARK(BM_ColdStart_Baseline)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
