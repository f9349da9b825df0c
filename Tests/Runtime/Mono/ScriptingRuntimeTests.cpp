/*
 * Checks how the managed runtime is started and stopped and how threads attach to it. For the
 * order of the steps the runtime's entry points are replaced by recorders that append a line to
 * g_Calls, so a whole start or stop can be compared as a list without touching the real runtime.
 * The remaining tests use the real entry points and call EnsureRuntime before they need a running
 * runtime.
 */
#include "Runtime/Mono/ScriptingRuntime.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Serialize/PersistentScripting.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
// Shared by all recorders. It is emptied when the recorders are installed and again before the
// stop, so each comparison sees one phase only.
std::vector<std::string> g_Calls;
// What the recorded init step answers. It is a global, so the test that sets it to false puts it
// back to true at its end.
bool g_InitResult = true;

size_t RecordRegisterAll()
{
    g_Calls.push_back("register all internal calls");
    return 0;
}
void RecordCommandLine(int argc, const char* const* argv, const char*)
{
    // An empty first argument is recorded as '' and a missing or null one as '?', so the two can
    // be told apart.
    g_Calls.push_back("command line " + std::to_string(argc) + " '" + (argc > 0 && argv[0] ? argv[0] : "?") + "'");
}
void RecordConfigDir(const char* dir) { g_Calls.push_back(std::string("config dir ") + dir); }
void RecordDataDir(const char* dir) { g_Calls.push_back(std::string("data dir ") + dir); }
bool RecordInit(const char* domain)
{
    g_Calls.push_back(std::string("init ") + domain);
    return g_InitResult;
}
void RecordConfig(const char* configuration) { g_Calls.push_back(std::string("config ") + configuration); }
// Never has to do anything: the test only needs a valid address to register before the stop.
void StackTraceCallback(const char*, core::string*, core::string*, int, core::string*, int*, int, int) {}
void RecordFinishFinalizers() { g_Calls.push_back("finish finalizers"); }
void RecordResumeFinalizers() { g_Calls.push_back("resume finalizers"); }
void RecordShutdown()
{
    // The stack-trace callback is gone before the runtime stops: a log entry here gets no trace.
    g_Calls.push_back("shutdown");
}

// Replaces the runtime's entry points with recorders for the scope.
class RecordedEntryPoints
{
public:
    RecordedEntryPoints()
    {
        g_Calls.clear();
        // The initialiser is positional. Several recorders share a signature, such as the two
        // folder ones, so swapping them would compile and only show up as wrong text in g_Calls.
        m_Previous = Scripting::SetRuntimeEntryPoints(
            {&RecordRegisterAll, &RecordCommandLine, &RecordConfigDir, &RecordDataDir, &RecordInit, &RecordConfig, &RecordShutdown,
                &RecordFinishFinalizers, &RecordResumeFinalizers});
    }
    ~RecordedEntryPoints() { Scripting::SetRuntimeEntryPoints(m_Previous); }

private:
    Scripting::RuntimeEntryPoints m_Previous;
};
} // namespace

TEST(ScriptingRuntime, StartsInOrderAndReportsWhatTheRuntimeSays)
{
    {
        RecordedEntryPoints quiet; // a runtime started by an earlier test stops without stopping the real one
        Scripting::CleanupRuntime();
    }
    // Runs the full start and stop twice, once with an init step that succeeds and once with one
    // that fails. The first six steps are the same; only a successful start resumes the
    // finalizers.
    for (bool started : {true, false})
    {
        RecordedEntryPoints recorded;
        g_InitResult = started;
        const char* arguments[] = {""};
        EXPECT_EQ(Scripting::InitializeRuntime("Data/Managed", "Data/Managed", 1, arguments), started);
        std::vector<std::string> expected{"register all internal calls", "command line 1 ''", "config dir Data/Managed",
            "data dir Data/Managed", "init MIRRAK Root Domain", "config unused_application_configuration"};
        if (started)
            expected.push_back("resume finalizers");
        EXPECT_EQ(g_Calls, expected);
        // The bridge's services are installed only for a runtime that started.
        IPersistentScripting* installed = SetPersistentScripting(nullptr);
        // The setter returns the previous object, so it is read by swapping in null; putting it
        // back leaves the later cleanup something to remove.
        SetPersistentScripting(installed);
        EXPECT_EQ(installed != nullptr, started);

        SetStackTraceCaptureCallback(&StackTraceCallback);
        g_Calls.clear();
        Scripting::CleanupRuntime();
        // Finalizers run before the stop of a runtime that started, and not after it.
        const std::vector<std::string> stop = started ? std::vector<std::string>{"finish finalizers", "shutdown"} : std::vector<std::string>{"shutdown"};
        EXPECT_EQ(g_Calls, stop);
        EXPECT_FALSE(Scripting::IsRuntimeInitialized());
        EXPECT_EQ(SetPersistentScripting(nullptr), nullptr);
    }
    g_InitResult = true;
}

TEST(ScriptingRuntime, AFolderWithoutMetadataDoesNotStart)
{
    const char* arguments[] = {""};
    // No recorders here: the real start fails, must leave no domain behind, and must not prevent
    // the proper start that follows.
    EXPECT_FALSE(Scripting::InitializeRuntime("/nonexistent", "/nonexistent", 1, arguments));
    EXPECT_EQ(mirrak_domain_get(), nullptr);
    ASSERT_TRUE(ScriptingTestHarness::EnsureRuntime());
    EXPECT_STREQ(mirrak_domain_get_name(mirrak_domain_get()), "MIRRAK Root Domain");
}

TEST(ScriptingThreads, WorkersAttachOnceAndTheMainThreadNever)
{
    ASSERT_TRUE(ScriptingTestHarness::EnsureRuntime());
    Scripting::SetMainThreadForScripting();
    EXPECT_TRUE(Scripting::IsMainThreadForScripting());
    // Other tests may have left threads attached, so the counts are compared with this value and
    // not with fixed numbers.
    const uint32_t before = mr::AttachedThreadCount();
    Scripting::AttachCurrentThread(Scripting::GetRootDomain()); // main thread: nothing
    EXPECT_EQ(mr::AttachedThreadCount(), before);

    // The worker only records; the checks run on the main thread after the join. Both flags start
    // at the opposite of the expected answer, so a worker that never wrote them would fail the
    // test.
    std::atomic<uint32_t> afterFirst{0}, afterSecond{0};
    std::atomic<bool> attached{false}, isMain{true};
    void* slot = nullptr;
    std::thread worker([&] {
        isMain = Scripting::IsMainThreadForScripting();
        Scripting::AttachCurrentThread(Scripting::GetRootDomain());
        afterFirst = mr::AttachedThreadCount();
        // The second attach on the same thread must not raise the count again.
        Scripting::AttachCurrentThread(Scripting::GetRootDomain());
        afterSecond = mr::AttachedThreadCount();
        Scripting::DetachCurrentThread(); // stays attached
        attached = Scripting::IsThreadAttached();
        slot = Scripting::GetThreadSerializationContext();
        // Ends the attachment explicitly before the thread exits, since DetachCurrentThread has
        // left it in place.
        Scripting::DetachThread(mirrak_thread_current());
    });
    worker.join();
    EXPECT_FALSE(isMain);
    EXPECT_EQ(afterFirst.load(), before + 1);
    EXPECT_EQ(afterSecond.load(), before + 1);
    EXPECT_TRUE(attached);

    // The serialization slot is per thread.
    int marker = 0;
    Scripting::SetThreadSerializationContext(&marker);
    EXPECT_EQ(Scripting::GetThreadSerializationContext(), &marker);
    EXPECT_EQ(slot, nullptr);
    // The slot holds the address of a local, so it is cleared before that local goes out of scope.
    Scripting::SetThreadSerializationContext(nullptr);
}
