// The unhandled-exception path: registration on the domain's event, the logged exception chain,
// the handler off the main thread, and on the main thread the crash record and the trap.
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/UnhandledExceptionHandler.h"
#include "Platform/ManagedRuntime/ManagedThreads.h"
#include "PlatformDependent/iPhonePlayer/CrashReporting.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Managed/OndrelEngine/CoreModule/ObjectModelTestSupport.h"

namespace
{
using OndrelEngine::UnhandledExceptionHandler;

class UnhandledExceptions : public ObjectModelTestSupport::ObjectModelTest
{
};

// Builds three nested exceptions from the inside out, because an inner exception is a constructor
// argument of the one around it. None of them is thrown.
mr::Ref<System::Exception> Chain()
{
    mr::Ref<System::Exception> innermost = mr::New<System::InvalidOperationException>(mr::String::FromUtf8("innermost"));
    mr::Ref<System::Exception> middle = mr::New<System::ArgumentException>(mr::String::FromUtf8("middle"), innermost);
    return mr::New<System::Exception>(mr::String::FromUtf8("outer"), middle);
}

// The argument is a plain object, so a test can also pass something that is not an exception. The
// true marks the exception as terminating.
mr::Ref<System::UnhandledExceptionEventArgs> ArgsOf(mr::Ref<mr::Object> exception)
{
    return mr::New<System::UnhandledExceptionEventArgs>(exception, true);
}

// Counts by identity: an equal delegate that is another object is not counted. A null list stands
// for an event without handlers and gives 0.
size_t Occurrences(mr::Ref<System::Delegate> list, mr::Ref<System::Delegate> handler)
{
    if (!list)
        return 0;
    size_t count = 0;
    mr::Array<mr::Ref<System::Delegate>> items = list->GetInvocationList();
    for (int32_t i = 0; i < items.get_Length(); ++i)
        count += items[i].Get().ObjectStart() == handler.ObjectStart() ? 1 : 0;
    return count;
}

TEST_F(UnhandledExceptions, RegisteringAddsTheCachedHandlerToTheDomainEvent)
{
    mr::Ref<System::AppDomain> domain = System::AppDomain::get_CurrentDomain();
    UnhandledExceptionHandler::RegisterUECatcher();
    mr::Ref<System::UnhandledExceptionEventHandler> handler = UnhandledExceptionHandler::CachedHandler();
    ASSERT_TRUE(handler);
    // The event may hold the handler from before this test, so the second registration is checked
    // against this count and not against a fixed 2.
    const size_t once = Occurrences(domain->unhandledException.Get(), handler);
    EXPECT_GE(once, 1u);
    // A second registration adds the same delegate again.
    UnhandledExceptionHandler::RegisterUECatcher();
    EXPECT_TRUE(UnhandledExceptionHandler::CachedHandler() == handler);
    EXPECT_EQ(Occurrences(domain->unhandledException.Get(), handler), once + 1);
    // Each call removes one occurrence, matching the two registrations made above.
    domain->remove_UnhandledException(handler);
    domain->remove_UnhandledException(handler);
}

TEST_F(UnhandledExceptions, PrintExceptionLogsTheChainOutermostFirst)
{
    harness.Log().Clear();
    UnhandledExceptionHandler::PrintException(mr::String::FromUtf8("title"), Chain());
    // Each entry shows its exception's chain, innermost first: the outermost entry names all three.
    const auto entries = harness.Log().Entries();
    // An ASSERT, since the loop reads three entries by index.
    ASSERT_EQ(entries.size(), 3u);
    const char* lasts[] = {"outer", "middle", "innermost"};
    for (size_t i = 0; i < 3; ++i)
    {
        // Message and stack trace are joined, so the check does not depend on which of the two
        // carries the chain's text.
        const std::string text = entries[i].message + "\n" + entries[i].stackTrace;
        EXPECT_NE(text.find(lasts[i]), std::string::npos) << i;
        // An entry must not name the exceptions outside its own: entry 1 shows "middle" but not
        // "outer", and entry 2 shows neither.
        for (size_t j = 0; j < i; ++j)
            EXPECT_EQ(text.find(lasts[j]), std::string::npos) << i << " " << j;
        EXPECT_EQ(text.find("title"), std::string::npos) << i;
    }
}

TEST_F(UnhandledExceptions, OffTheMainThreadTheHandlerOnlyLogs)
{
    // Makes the test's thread the main one, so the worker below counts as another thread. The
    // reset clears a record an earlier test may have left.
    SetMainThreadID();
    ResetCrashReportStateForTests();
    harness.Log().Clear();
    mr::Ref<System::Exception> chain = Chain();
    std::thread worker([&] {
        // The worker has to be attached to the runtime before it touches managed objects, and it
        // detaches before it ends.
        mr::AttachCurrentThread();
        UnhandledExceptionHandler::HandleUnhandledException(nullptr, ArgsOf(chain));
        UnhandledExceptionHandler::NativeUnhandledExceptionHandler(mr::String::FromUtf8("T"), mr::String::FromUtf8("M"), nullptr);
        mr::DetachCurrentThread();
    });
    worker.join();
    EXPECT_FALSE(IsUnhandledExceptionRecorded());
    // The three entries come from the chain of three, so the native handler's call adds none.
    EXPECT_EQ(harness.Log().Entries().size(), 3u);
}

// A signal handler reads this, and volatile sig_atomic_t is the type the language provides for
// that.
volatile sig_atomic_t g_UnhandledExitCode = 0;

// Uses write because it may be called from a signal handler, which printf may not.
void WriteText(const char* text)
{
    ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

// The trap's handler in the child: the recorded texts to standard error, then a plain exit.
void ReportRecordAndExit(int)
{
    WriteText(IsUnhandledExceptionRecorded() ? "recorded[" : "unrecorded[");
    WriteText(GetCrashReportText(kCrashExceptionText1));
    WriteText("|");
    WriteText(GetCrashReportText(kCrashExceptionText2));
    WriteText("|");
    // A stack trace differs between builds, so just its presence is reported.
    WriteText(GetCrashReportText(kCrashExceptionText3)[0] != '\0' ? "trace" : "no trace");
    WriteText("]");
    // _exit skips the exit handlers and static destructors, which must not run inside a signal
    // handler.
    _exit(g_UnhandledExitCode);
}

void HandleOnTheMainThread(mr::Ref<mr::Object> exception)
{
    SetMainThreadID();
    ResetCrashReportStateForTests();
    g_UnhandledExitCode = 3;
    // Which of the two signals a trap raises depends on the processor, so both lead to the same
    // report.
    signal(SIGILL, &ReportRecordAndExit);
    signal(SIGTRAP, &ReportRecordAndExit);
    UnhandledExceptionHandler::HandleUnhandledException(nullptr, ArgsOf(exception));
    // Reached only if the handler comes back instead of trapping. The child then does not exit
    // with code 3, and the death test fails.
    WriteText("returned");
}

TEST_F(UnhandledExceptions, OnTheMainThreadTheRecordIsWrittenAndTheProcessStops)
{
    // The fast style forks without starting the program again, so the child still has the harness
    // and the exception prepared here.
    GTEST_FLAG_SET(death_test_style, "fast");
    mr::Ref<System::Exception> thrown;
    try
    {
        mr::Throw<System::InvalidOperationException>(mr::String::FromUtf8("bad state"));
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        thrown = mr::Ref<System::Exception>::FromObject(e.Object());
    }
    ASSERT_TRUE(thrown);
    // The pattern stops after the message, so it accepts the record with or without a trace.
    EXPECT_EXIT(HandleOnTheMainThread(thrown), testing::ExitedWithCode(3), "recorded\\[InvalidOperationException\\|bad state\\|");
    // A non-exception gives three empty texts.
    EXPECT_EXIT(HandleOnTheMainThread(mr::String::FromUtf8("not an exception")), testing::ExitedWithCode(3), "recorded\\[\\|\\|no trace\\]");
}
} // namespace
