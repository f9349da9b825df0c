/*
 * Tests a registry that runs initialisations in ascending order and cleanups in the reverse order,
 * and two users of it: RegisteredStatic and the once-only log. The callbacks append to g_Trace, so
 * a single string shows which records ran and in what order; the tests clear it between passes.
 * The registry tests make their own instance, while the log test uses the process-wide one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/RegisteredStatic.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"

namespace
{
std::string g_Trace;
// The number is read when the pass runs, not at registration, so the int behind data must live
// until the last pass that uses it.
void Init(void* data) { g_Trace += "i" + std::to_string(*static_cast<int*>(data)) + " "; }
void Clean(void* data) { g_Trace += "c" + std::to_string(*static_cast<int*>(data)) + " "; }

// RegistersAnother reaches the registry through this pointer, so a test must set it before running
// the pass.
RuntimeInitializeAndCleanupRegistry* g_Registry = nullptr;
int g_Late = 7;
void RegistersAnother(void*)
{
    g_Trace += "reg ";
    // Order -100 would sort before every other record of that test, which shows what happens to a
    // record that arrives too late for its place.
    g_Registry->Register(&Init, nullptr, -100, &g_Late);
}

struct Held
{
    int value = 42;
};
} // namespace

TEST(RuntimeInitializeAndCleanup, OrderedPassesRunOnlyNewRecords)
{
    auto registry = std::make_unique<RuntimeInitializeAndCleanupRegistry>();
    int one = 1, minus = -1, zero = 0;
    // The records are registered out of order on purpose; the trace has to follow the order
    // numbers -1, 0, 1.
    registry->Register(&Init, &Clean, 1, &one);
    registry->Register(&Init, &Clean, -1, &minus);
    const uint64_t handle = registry->Register(&Init, &Clean, 0, &zero);
    g_Trace.clear();
    registry->RunInitializations();
    EXPECT_EQ(g_Trace, "i-1 i0 i1 ");
    g_Trace.clear();
    registry->RunInitializations();
    EXPECT_EQ(g_Trace, "");

    int two = 2;
    // The three earlier records are already initialised, so only this one runs in the next pass.
    registry->Register(&Init, &Clean, 2, &two);
    registry->RunInitializations();
    EXPECT_EQ(g_Trace, "i2 ");

    g_Trace.clear();
    registry->RunCleanups();
    EXPECT_EQ(g_Trace, "c2 c1 c0 c-1 ");
    g_Trace.clear();
    // The second call with the same handle has no effect. After the cleanups the remaining records
    // count as not yet initialised, so the next pass runs all three again.
    registry->Unregister(handle);
    registry->Unregister(handle);
    registry->RunInitializations();
    EXPECT_EQ(g_Trace, "i-1 i1 i2 ");
}

TEST(RuntimeInitializeAndCleanup, RecordsRegisteredDuringAPassRunInIt)
{
    auto registry = std::make_unique<RuntimeInitializeAndCleanupRegistry>();
    g_Registry = registry.get();
    int five = 5;
    registry->Register(&RegistersAnother, nullptr, 0, nullptr);
    registry->Register(&Init, nullptr, 5, &five);
    g_Trace.clear();
    registry->RunInitializations();
    // The new record runs in the same pass but after those already waiting, so i7 follows i5
    // despite its lower order.
    EXPECT_EQ(g_Trace, "reg i5 i7 ");
}

TEST(RuntimeInitializeAndCleanup, RecordsOfOneOrderRunInRegistrationOrderOnEveryPass)
{
    auto registry = std::make_unique<RuntimeInitializeAndCleanupRegistry>();
    int values[12] = {};
    for (int i = 0; i < 12; ++i)
    {
        values[i] = i;
        // Odd numbers get order -1 and even ones 0, so the odd ones run first, each group in the
        // order of registration.
        registry->Register(&Init, &Clean, i % 2 == 0 ? 0 : -1, &values[i]);
    }
    g_Trace.clear();
    registry->RunInitializations();
    EXPECT_EQ(g_Trace, "i1 i3 i5 i7 i9 i11 i0 i2 i4 i6 i8 i10 ");
    int late = 12;
    registry->Register(&Init, &Clean, -1, &late);
    g_Trace.clear();
    registry->RunInitializations(); // sorts again: the earlier records keep their places
    EXPECT_EQ(g_Trace, "i12 ");
    g_Trace.clear();
    registry->RunCleanups();
    // Cleanup is the exact reverse of the sorted list. Record 12 was the last registered with
    // order -1, so it is cleaned up just before 11.
    EXPECT_EQ(g_Trace, "c10 c8 c6 c4 c2 c0 c12 c11 c9 c7 c5 c3 c1 ");
}

TEST(RuntimeInitializeAndCleanupDeathTest, SevenHundredAndFirstRegistrationExits)
{
    // The block runs in a child process, so the exit does not end the test run. The message is
    // matched against stderr, which is why the console is sent there first. Exactly kMaxRecords
    // registrations succeed, and the next one exits.
    EXPECT_EXIT(
        {
            SetConsoleFile(stderr);
            auto registry = std::make_unique<RuntimeInitializeAndCleanupRegistry>();
            for (uint32_t i = 0; i < RuntimeInitializeAndCleanupRegistry::kMaxRecords; ++i)
                registry->Register(nullptr, nullptr, 0, nullptr);
            registry->Register(nullptr, nullptr, 0, nullptr);
        },
        ::testing::ExitedWithCode(255), "RegisterRuntimeInitializeAndCleanup::Register has reached the limit 700 MaxLimit 700");
}

TEST(RegisteredStatic, CreationModes)
{
    auto registry = std::make_unique<RuntimeInitializeAndCleanupRegistry>();
    static RegisteredStatic<Held> now(kMemTest), atInit(kMemTest), manual(kMemTest), onAccess(kMemTest);
    now.Init("Now", "a name longer than thirty-one characters", kRegisteredStaticCreateNow, 0, *registry);
    atInit.Init("AtInit", "", kRegisteredStaticCreateAtInitialize, 0, *registry);
    manual.Init("Manual", "", kRegisteredStaticCreateManually, 0, *registry);
    onAccess.Init("OnAccess", "", kRegisteredStaticCreateOnFirstAccess, 0, *registry);
    // The area name keeps 31 characters and drops the rest.
    EXPECT_EQ(std::string(now.GetAreaName()), "a name longer than thirty-one c");
    ASSERT_NE(now.Get(), nullptr);
    EXPECT_EQ(now->value, 42);
    // This mode only registers the object, which does not exist until the initialisation pass.
    EXPECT_EQ(atInit.Get(), nullptr);
    registry->RunInitializations();
    ASSERT_NE(atInit.Get(), nullptr);
    EXPECT_EQ(manual.Get(), nullptr);
    // The pass above left this one empty, because the manual mode waits for this call.
    RegisteredStatic<Held>::Create(&manual);
    // On first access: nothing until asked, then one object for every access.
    EXPECT_EQ(onAccess.Get(), nullptr);
    Held* first = &onAccess.GetOrCreate();
    EXPECT_EQ(first->value, 42);
    EXPECT_EQ(&onAccess.GetOrCreate(), first);
    // The cleanup pass destroys all four objects, however they were created.
    registry->RunCleanups();
    EXPECT_EQ(now.Get(), nullptr);
    EXPECT_EQ(atInit.Get(), nullptr);
    EXPECT_EQ(manual.Get(), nullptr);
    EXPECT_EQ(onAccess.Get(), nullptr);
    // A later access after the cleanup makes a fresh object, which the next cleanup frees.
    EXPECT_EQ(onAccess.GetOrCreate().value, 42);
    registry->RunCleanups();
    EXPECT_EQ(onAccess.Get(), nullptr);
}

TEST(LogMessageOnce, ReportsOncePerKeyUntilCleared)
{
    // The process-wide set is created by the initialisation pass.
    RegisterRuntimeInitializeAndCleanup::RunInitializations();
    ConsoleCapture capture;
    // The set is shared by the whole process, so keys left by earlier tests have to go first.
    ClearLogMessageOnceSet();
    const core::string text("once");
    ReportLogMessageOnce(text, 4, 1);
    ReportLogMessageOnce(text, 4, 1);
    ReportLogMessageOnce(text, 4, 2);
    // The text and last argument match the first call, but the different second argument makes a
    // new key. Of the four calls only the exact repeat is silent, and the added 0x200 brings the
    // file name and line after the text.
    ReportLogMessageOnce(text, 0x200 | 4, 1);
    EXPECT_EQ(capture.console, "once\nonce\nonce\n \n(Filename:  Line: 0)\n\n");
    capture.console.clear();
    ClearLogMessageOnceSet();
    ReportLogMessageOnce(text, 4, 1);
    EXPECT_EQ(capture.console, "once\n");
}
