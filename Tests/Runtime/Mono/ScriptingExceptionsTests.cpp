/*
 * Raises, extracts and logs managed exceptions and checks the class, text and stack traces that
 * come out. Helpers turn a native raise or the fixture's Throw method into an exception object,
 * and CallFromManaged sends a native function through a managed method so that a log call has a
 * managed frame beneath it. State passes between helpers and tests through g_LogMode and through
 * static fields of the fixture, which outlive a single test and so are set just before use or put
 * back after it. A ScriptingWorld must exist before an exception is made.
 */
#include "Runtime/Mono/ScriptingExceptions.h"

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingMethodCall.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/Managed/BridgeFixture/BridgeFixture.h"
#include "Tests/Support/ScriptingTestHarness.h"

using ScriptingTestHarness::LogEntryCapture;
using ScriptingTestHarness::ScriptingWorld;

namespace
{
// The managed message of an exception object.
std::string MessageOf(ScriptingExceptionPtr exception)
{
    // The cast is unchecked, so the object must be a managed exception; the message field is read
    // directly, without running managed code.
    return static_cast<System::Exception*>(static_cast<mr::Object*>(exception))->message.ToUtf8();
}

std::string ClassOf(ScriptingExceptionPtr exception)
{
    return static_cast<mr::Object*>(exception)->GetClass()->m_FullName;
}

// Runs raise and returns the managed object that the C++ exception carries. Null means that
// nothing was raised; a C++ exception of another type passes through to the test.
template <class F>
ScriptingExceptionPtr Raised(F raise)
{
    try
    {
        raise();
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        return e.Object();
    }
    return nullptr;
}

ScriptingExceptionPtr ThrownByFixture()
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingMethodCall call(Scripting::FindMethodInAssembly("BridgeFixture.dll", "BridgeFixture", "Calls", "Throw"));
    // Otherwise the call itself would log the exception, and the tests that count log entries
    // would find one too many.
    call.SetLogException(false);
    // With a place to put it, the exception is handed back here; the variable stays null if the
    // method returns normally.
    call.Invoke(&exception);
    return exception;
}

// The hook takes no arguments, so the mode for LogFromManaged travels through this global.
int g_LogMode = 0;
void LogFromManaged()
{
    ReportLogMessage("logged from managed code", 0, "Assets/Game.cs", 12, g_LogMode);
}

// Serves as the hook that the fixture's trace extractor runs, so this entry is logged while
// another entry's trace is still being extracted.
void LogAgain()
{
    ReportLogMessage("logged while extracting", 0, "Assets/Nested.cs", 3, kLogModeError);
}

// The managed method CallNativeHook calls the hook, which puts its frame on the stack; that frame
// is the trace the log tests expect.
void CallFromManaged(void (*hook)())
{
    BridgeFixture::Calls::s_NativeHook = hook;
    ScriptingMethodCall(Scripting::FindMethodInAssembly("BridgeFixture.dll", "BridgeFixture", "Calls", "CallNativeHook")).Invoke();
    // The fixture's trace extractor runs this hook as well, so one left set would log again during
    // a later extraction.
    BridgeFixture::Calls::s_NativeHook = nullptr;
}
} // namespace

TEST(ScriptingExceptions, CreatedAndRaisedExceptions)
{
    ScriptingWorld world;
    // Longer than the formatting buffer, so the message is cut to one character less than the
    // buffer size, leaving room for the terminator.
    const std::string longText(6000, 'x');
    ScriptingExceptionPtr cut = Scripting::CreateArgumentException("%s", longText.c_str());
    EXPECT_EQ(ClassOf(cut), "System.ArgumentException");
    EXPECT_EQ(MessageOf(cut), std::string(Scripting::kExceptionMessageBufferSize - 1, 'x'));
    EXPECT_EQ(MessageOf(Scripting::CreateNullReferenceException("%d objects", 3)), "3 objects");
    EXPECT_EQ(ClassOf(Scripting::CreateInvalidOperationException("no")), "System.InvalidOperationException");
    EXPECT_EQ(MessageOf(Scripting::CreateEmptyNullReferenceException()), "");
    EXPECT_EQ(ClassOf(Scripting::CreateArgumentNullException("value")), "System.ArgumentNullException");

    // The raises run while the table is being built, before the loop. Row order matters as well:
    // cases[3], the engine's own exception, is used again after the loop.
    const struct
    {
        ScriptingExceptionPtr raised;
        const char* className;
        // This is the bare message: the argument-null row expects the general sentence, without
        // the parameter name that was passed.
        const char* message;
    } cases[] = {
        {Raised([] { Scripting::RaiseNullException("missing %s", "thing"); }), "System.NullReferenceException", "missing thing"},
        {Raised([] { Scripting::RaiseArgumentException("bad %d", 1); }), "System.ArgumentException", "bad 1"},
        {Raised([] { Scripting::RaiseInvalidOperationException("now"); }), "System.InvalidOperationException", "now"},
        {Raised([] { Scripting::RaiseOndrelException("engine %s", "says no"); }), "OndrelEngine.OndrelException", "engine says no"},
        {Raised([] { Scripting::RaiseNullExceptionObject(reinterpret_cast<const void*>(0x10)); }), "System.NullReferenceException", ""},
        {Raised([] { Scripting::RaiseIfNull(nullptr); }), "System.NullReferenceException", "(null)"},
        {Raised([] { Scripting::RaiseArgumentNullException("target"); }), "System.ArgumentNullException", "Value cannot be null."},
    };
    for (const auto& c : cases)
    {
        ASSERT_NE(c.raised, nullptr) << c.className;
        EXPECT_EQ(ClassOf(c.raised), c.className);
        EXPECT_EQ(MessageOf(c.raised), c.message);
    }
    // The engine's exception comes from the image of assembly 1.
    EXPECT_EQ(mirrak_class_get_image(mirrak_object_get_class(static_cast<MirrakObject*>(cases[3].raised))), world.Manager().GetAssemblyImage(1));
    int value = 0;
    // A pointer that is not null comes back unchanged, so the check can stand inside an
    // expression.
    EXPECT_EQ(Scripting::RaiseIfNull(&value), &value);
}

TEST(ScriptingExceptions, OndrelExceptionFollowsTheAssemblyAtIndexOne)
{
    // The fixture takes index 1 and the core module moves to 2; that the raised class then comes
    // from BridgeFixture shows that the position decides, not the assembly's name.
    ScriptingWorld world({"OndrelEngine.dll", "BridgeFixture.dll", "OndrelEngine.CoreModule.dll"});
    ScriptingExceptionPtr raised = Raised([] { Scripting::RaiseOndrelException("from the fixture"); });
    ASSERT_NE(raised, nullptr);
    EXPECT_STREQ(mirrak_class_get_assemblyname(mirrak_object_get_class(static_cast<MirrakObject*>(raised))), "BridgeFixture");
}

TEST(ScriptingExceptions, LoggedExceptionCarriesBothTracesAndTheInstanceID)
{
    ScriptingWorld world;
    LogEntryCapture log;
    ScriptingExceptionPtr exception = ThrownByFixture();
    ASSERT_NE(exception, nullptr);
    Scripting::ExceptionInfo info;
    Scripting::ExtractExceptionInfo(exception, info);
    EXPECT_EQ(info.message, "System.InvalidOperationException: thrown by the fixture");
    // An exception gives no source position, so a fixed text and line -1 stand in for it, and the
    // log entry below carries the same two values.
    EXPECT_EQ(info.file, "currently not available on mirrak");
    EXPECT_EQ(info.line, -1);
    EXPECT_EQ(info.errorNum, 0);
    // The raw trace only has to begin with the throwing frame, while the processed one must be
    // exactly that frame.
    EXPECT_EQ(info.stackTrace.find("BridgeFixture.Calls:Throw()\n"), 0u);
    EXPECT_EQ(info.processedStackTrace, "BridgeFixture.Calls:Throw()\n");

    Scripting::LogException(exception, 5, "Prefix: ");
    ASSERT_EQ(log.Entries().size(), 1u);
    const auto entry = log.Entries()[0];
    EXPECT_EQ(entry.message, "Prefix: System.InvalidOperationException: thrown by the fixture");
    EXPECT_EQ(entry.mode, 0x20100);
    EXPECT_EQ(entry.type, LogType_Exception);
    EXPECT_EQ(entry.instanceID, 5);
    EXPECT_EQ(entry.line, -1);
    EXPECT_EQ(entry.file, "currently not available on mirrak");
    EXPECT_EQ(entry.stackTrace, info.processedStackTrace.c_str()); // the exception's trace, not the logging stack's
    EXPECT_EQ(entry.fullStackTrace, info.stackTrace.c_str());
    // The count after this call is still the one entry from the call before.
    Scripting::LogException(exception, 5, nullptr, false); // not forwarded to the handlers
    EXPECT_EQ(log.Entries().size(), 1u);
}

TEST(ScriptingExceptions, FailingExtractorsAreReportedOnce)
{
    ScriptingWorld world;
    LogEntryCapture log;
    ConsoleCapture console;
    ScriptingExceptionPtr exception = ThrownByFixture();
    ScriptingClassPtr fixtureTraces = Scripting::FindClassInAssembly("BridgeFixture.dll", "OndrelEngine", "StackTraceUtility");
    CoreScriptingClasses& core = GetCoreScriptingClasses();
    // Replacing the method in the class record makes the next LogException extract through the
    // fixture, whose version throws.
    core.extractStringFromExceptionInternal = Scripting::FindMethod(fixtureTraces, "ExtractStringFromExceptionInternal");
    BridgeFixture::FixtureStackTraceUtility::s_Extractions = 0;
    Scripting::LogException(exception, 9);
    // The exception thrown by the extractor is logged too, yet it is not sent through the
    // extractor again; otherwise the count would go past 1.
    EXPECT_EQ(BridgeFixture::FixtureStackTraceUtility::s_Extractions, 1);
    EXPECT_EQ(log.Count("Couldn't extract exception string from exception (another exception of class 'System.NotSupportedException' was "
                        "thrown while processing the stack trace)"),
        1u);
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 3u); // the extractor's own exception, the error, then the entry
    EXPECT_EQ(entries[0].message, "System.NotSupportedException: cannot extract");
    // The entry still arrives when extraction fails, with its instance ID but with empty message
    // and trace.
    EXPECT_EQ(entries[2].message, "");
    EXPECT_EQ(entries[2].instanceID, 9);
    EXPECT_EQ(entries[2].stackTrace, "");

    core.postprocessStacktrace = Scripting::FindMethod(fixtureTraces, "PostprocessStacktrace");
    // Filled beforehand to show that a failed postprocessing leaves the output untouched rather
    // than clearing it.
    core::string out("kept");
    Scripting::PostprocessStacktrace("a trace", out);
    EXPECT_EQ(out, "kept");
    EXPECT_NE(console.console.find("Failed to postprocess stacktrace\n"), std::string::npos);
}

TEST(ScriptingExceptions, LogEntriesGetTheManagedTraceOfTheLoggingThread)
{
    ConsoleCapture console;
    ScriptingWorld world;
    LogEntryCapture log;
    const struct
    {
        int mode;
        const char* stackTrace;
        // The full trace is the managed trace, an empty line and the native position in brackets.
        // The second row, which adds 0x4000, leaves the position out, and kLogModeNoStackTrace
        // empties both traces.
        const char* fullStackTrace;
    } cases[] = {
        {kLogModeError, "BridgeFixture.Calls:CallNativeHook()\n", "BridgeFixture.Calls:CallNativeHook()\n\n[Assets/Game.cs line 12]"},
        {kLogModeError | 0x4000, "BridgeFixture.Calls:CallNativeHook()\n", "BridgeFixture.Calls:CallNativeHook()\n"},
        {kLogModeError | kLogModeNoStackTrace, "", ""},
    };
    for (const auto& c : cases)
    {
        log.Clear();
        // Must be set before the call, since the hook reads it while it runs.
        g_LogMode = c.mode;
        CallFromManaged(&LogFromManaged);
        ASSERT_EQ(log.Entries().size(), 1u) << c.mode;
        EXPECT_EQ(log.Entries()[0].stackTrace, c.stackTrace) << c.mode;
        EXPECT_EQ(log.Entries()[0].fullStackTrace, c.fullStackTrace) << c.mode;
    }

    // A thread without a managed thread gets none.
    log.Clear();
    // Joining before the log is read makes sure the entry has been written.
    std::thread([] { ReportLogMessage("from a plain thread", 0, "a.cpp", 1, kLogModeError); }).join();
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].fullStackTrace, "");
}

TEST(ScriptingExceptions, ThrowingAndReentrantTraceExtraction)
{
    ConsoleCapture console;
    // The fixture's StackTraceUtility stands where the core module's would be found.
    ScriptingWorld world({"OndrelEngine.dll", "BridgeFixture.dll"});
    LogEntryCapture log;
    using Traces = BridgeFixture::FixtureStackTraceUtility;

    // A static of the fixture, so it is put back right after the one log call; left set, it would
    // break the second half of this test.
    Traces::s_Throw = true;
    Traces::s_Extractions = 0;
    ReportLogMessage("while the extractor throws", 0, "a.cpp", 1, kLogModeError);
    Traces::s_Throw = false;
    // The extractor's own exception is logged without a further extraction, so a throwing
    // extractor cannot lead to an endless chain.
    EXPECT_EQ(Traces::s_Extractions, 1);
    EXPECT_NE(console.console.find("Failed to extract mirrak stacktrace from Log message\n"), std::string::npos);
    auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u); // the extractor's exception (logged by the call), then the entry
    EXPECT_EQ(entries[0].type, LogType_Exception);
    EXPECT_EQ(entries[1].message, "while the extractor throws");
    EXPECT_EQ(entries[1].fullStackTrace, "");

    // An entry logged by the extractor itself gets no managed trace and starts no second extraction.
    log.Clear();
    Traces::s_Extractions = 0;
    // Set directly instead of through CallFromManaged: here the extractor runs the hook, so
    // LogAgain is called in the middle of the outer entry's extraction.
    BridgeFixture::Calls::s_NativeHook = &LogAgain;
    ReportLogMessage("outer entry", 0, "a.cpp", 1, kLogModeError);
    BridgeFixture::Calls::s_NativeHook = nullptr;
    EXPECT_EQ(Traces::s_Extractions, 1);
    entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u);
    // The nested entry comes first, because the outer one is delivered only once its extraction
    // has finished.
    EXPECT_EQ(entries[0].message, "logged while extracting");
    EXPECT_EQ(entries[0].fullStackTrace, "");
    EXPECT_EQ(entries[1].message, "outer entry");
    // The nested entry does not cost the outer one its trace: it still gets the fixture's frame,
    // followed by the native position.
    EXPECT_EQ(entries[1].fullStackTrace, "Fixture:Frame()\n\n[a.cpp line 1]");
}
