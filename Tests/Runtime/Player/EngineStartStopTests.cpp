// The engine started and stopped twice in one process, in a child process so that nothing of
// the other tests is in it: every engine thread ends with each stop, the memory manager is
// released by the first, and the second cycle (served by the fallback allocator from then on)
// gives back everything it took, a playing graph among it; a tool's stop (no player clean-up)
// ends the engine's threads too.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialize/PersistentGameManagerLoader.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Director/DirectorTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// The names of the process's threads, sorted.
std::vector<std::string> ThreadNames()
{
    std::vector<std::string> names;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return names;
    while (dirent* entry = readdir(tasks))
    {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    closedir(tasks);
    std::sort(names.begin(), names.end());
    return names;
}

// The thread names once they match `expected`, or as they are after a second: a joined thread
// can stay listed for a moment until the kernel has reaped it.
std::vector<std::string> ThreadNamesOnceSettledTo(const std::vector<std::string>& expected)
{
    std::vector<std::string> names = ThreadNames();
    for (int attempt = 0; attempt < 200 && names != expected; ++attempt)
    {
        usleep(5000);
        names = ThreadNames();
    }
    return names;
}

std::string Join(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

int SelectOpenGLES3()
{
    return 3;
}

// One start and stop as the player runs them, with a device and a small hierarchy in between.
void RunEngineCycle()
{
    InitializeRuntime();
    CreatePersistentManager();
    InstallPersistentGameManagerLoader();
    InitializeEngine();
    InitializeGfxDevice();
    InitializeEngineGraphics();
    GameObject* root = CreateGameObjectWithComponents("Root", "Transform", nullptr);
    for (int i = 0; i < 3; ++i)
    {
        GameObject* child = CreateGameObjectWithComponents("Child", "Transform", nullptr);
        child->QueryTransform()->SetParent(root->QueryTransform());
    }
    // A playing graph nobody destroys: the director takes it down with itself.
    PlayableGraph* graph = CreateGraph();
    RecordingPlayable* playable = ONDREL_NEW(RecordingPlayable, kMemDirector)();
    graph->AddPlayable(playable);
    RecordingOutput* output = ONDREL_NEW(RecordingOutput, kMemDirector)(graph);
    output->SetSourcePlayable(playable);
    graph->Play();
    DirectorProcessOperations();
    PlayerCleanup(true);
    DestroyGfxDevice();
    CleanupRuntime();
}

// 0 when both cycles held; otherwise prints what failed to the error stream and returns 1.
int StartAndStopTwice()
{
    ShellInterface shell;
    shell.OndrelSelectedRenderingAPI = &SelectOpenGLES3;
    SetShellInterface(shell);
    ScopedRealGfxDeviceFactory factory(&RecordingGfxDevice::Create);
    MemoryManager& memory = GetMemoryManager();
    BaseAllocator& fallback = *memory.GetFallbackAllocator();
    const std::vector<std::string> before = ThreadNames();

    RunEngineCycle();
    int failures = 0;
    const std::vector<std::string> afterFirst = ThreadNamesOnceSettledTo(before);
    if (afterFirst != before)
    {
        std::fprintf(stderr, "threads after the first stop: [%s], before: [%s]\n", Join(afterFirst).c_str(), Join(before).c_str());
        ++failures;
    }
    if (memory.IsActive() || memory.GetAllocatorCount() != 0)
    {
        std::fprintf(stderr, "the memory manager is still active with %d allocators\n", memory.GetAllocatorCount());
        ++failures;
    }

    const int allocations = fallback.GetNumberOfAllocations();
    const size_t bytes = fallback.GetAllocatedMemorySize();
    RunEngineCycle();
    // Read before anything of this test allocates again (operator new is served by it too).
    const int keptAllocations = fallback.GetNumberOfAllocations() - allocations;
    const long long keptBytes = static_cast<long long>(fallback.GetAllocatedMemorySize()) - static_cast<long long>(bytes);
    const std::vector<std::string> afterSecond = ThreadNamesOnceSettledTo(before);
    if (afterSecond != before)
    {
        std::fprintf(stderr, "threads after the second stop: [%s], before: [%s]\n", Join(afterSecond).c_str(), Join(before).c_str());
        ++failures;
    }
    if (keptAllocations != 0 || keptBytes != 0)
    {
        std::fprintf(stderr, "the second cycle kept %d allocations of %lld bytes\n", keptAllocations, keptBytes);
        ++failures;
    }

    // A tool's stop: the engine released without the player's clean-up. The read worker the
    // engine started must not outlive the allocators it takes memory from.
    InitializeRuntime();
    InitializeEngine();
    ReleaseEngine();
    CleanupRuntime();
    const bool readManagerLeft = GetAsyncReadManagerPtr() != nullptr;
    const std::vector<std::string> afterTool = ThreadNamesOnceSettledTo(before);
    if (afterTool != before || readManagerLeft)
    {
        std::fprintf(stderr, "threads after a tool's stop: [%s], before: [%s]%s\n", Join(afterTool).c_str(), Join(before).c_str(),
                     readManagerLeft ? "; the read manager is still there" : "");
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
} // namespace

TEST(EngineStartStopDeathTest, TwoCyclesInOneProcessEndEveryThreadAndKeepNoMemory)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(StartAndStopTwice()), testing::ExitedWithCode(0), "");
}
