/*
 * Checks how one report call turns a mode, an error number and a source location into a log type,
 * console text, print-hook text and callback calls. Except for the mode tables, each test holds a
 * ConsoleCapture and compares the text gathered in it once the calls have returned. Hooks, log
 * callbacks and the trace capture callback are registered globally, so a test that installs one
 * also takes it out again before it ends. The hook and the callbacks that observe messages leave
 * their results in globals or in user data for the test to read.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"

TEST(LogAssert, ModeTables)
{
    // Type and printer are derived separately from the same bits and can disagree: 0x4 | 0x2 is an
    // assert by type, yet gets printer 3 like 0x4 alone, and 0x1000 is a warning with printer 0
    // instead of 2.
    struct Row { int mode; LogType type; int printer; };
    const Row rows[] = {
        {0x20000 | 0x1, LogType_Exception, 0}, {0x1, LogType_Error, 0}, {0x10, LogType_Error, 0},
        {0x100000, LogType_Error, 0}, {0x2, LogType_Assert, 1}, {0x200000, LogType_Assert, 1},
        {0x80, LogType_Warning, 2}, {0x200, LogType_Warning, 2}, {0x1000, LogType_Warning, 0},
        {0x4, LogType_Log, 3}, {0x400, LogType_Log, 3}, {0, LogType_Log, 0}, {0x4 | 0x2, LogType_Assert, 3},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(LogModeToLogType(row.mode), row.type) << std::hex << row.mode;
        EXPECT_EQ(LogModeToPrinterType(row.mode), row.printer) << std::hex << row.mode;
    }
    // Indexed by the numeric LogType, so it needs an entry for each level below LogType_NumLevels.
    // Only entry 3 starts with setting 0.
    const int defaults[] = {1, 1, 1, 0, 1, 1};
    for (int i = 0; i < LogType_NumLevels; ++i)
        EXPECT_EQ(GetStackTraceLogType(LogType(i)), defaults[i]);
}

TEST(LogAssert, ConsoleTextByModeSettingAndErrorNumber)
{
    struct Row { int mode; int setting; int errorNum; const char* expected; };
    // Setting 0 leaves the bare message, 1 adds the location and 2 also puts the trace text before
    // it. Bit 0x40000 takes the trace text away but keeps the location, so its rows read the same
    // for settings 1 and 2.
    const Row rows[] = {
        {1, 1, 0, "m\n \n(Filename: f Line: 7)\n\n"},
        {1, 1, 5, "m\n \n(Error: 5 Filename: f Line: 7)\n\n"},
        {4, 0, 0, "m\n"},
        {1, 0, 0, "m\n"},
        {512, 0, 0, "m\n \n(Filename: f Line: 7)\n\n"}, // the warning bit forces the suffix
        {0x40000 | 1, 1, 0, "m\n \n(Filename: f Line: 7)\n\n"},
        {1, 2, 0, "m\nStacktrace is not supported on this platform. \n(Filename: f Line: 7)\n\n"},
        {0x40000 | 1, 2, 0, "m\n \n(Filename: f Line: 7)\n\n"},
    };
    for (const Row& row : rows)
    {
        // A new capture for each row, because the comparison is with the whole console text and
        // not just its end.
        ConsoleCapture capture;
        SetStackTraceLogType(LogModeToLogType(row.mode), row.setting);
        ReportLogMessage("m", row.errorNum, "f", 7, row.mode);
        EXPECT_EQ(capture.console, row.expected) << "mode " << row.mode << " setting " << row.setting;
    }
}

namespace
{
std::string g_HookText;
LogType g_HookType;
void TestPrintHook(LogType type, const char* format, va_list args)
{
    g_HookType = type;
    // Appends, so a message passed on in several calls would still be compared as a whole; the
    // tests clear the text before each report.
    g_HookText += ConsoleCapture::Format(format, args);
}
} // namespace

TEST(LogAssert, PrintHooksGetMessageErrorNumberAndAssertions)
{
    ConsoleCapture capture;
    AddLogPrintHook(&TestPrintHook);
    g_HookText.clear();
    ReportLogMessage("m", 5, "f", 7, 1);
    EXPECT_EQ(g_HookText, "m (Error: 5)\n\n");
    g_HookText.clear();
    SetStackTraceLogTypeForAll(2);
    ReportLogMessage("cond", 0, "f", 7, 2);
    EXPECT_EQ(g_HookType, LogType_Assert);
    EXPECT_EQ(g_HookText, "Assertion failed: cond\nStacktrace is not supported on this platform.\n\n");
    g_HookText.clear();
    ReportLogMessage("plain", 0, "f", 7, 4);
    // Setting 2 applies to all types here, but a plain log message reaches the hook without the
    // trace text that the assertion got.
    EXPECT_EQ(g_HookText, "plain\n\n");
    RemoveLogPrintHook(&TestPrintHook);
    g_HookText.clear();
    ReportLogMessage("gone", 0, "f", 7, 4);
    EXPECT_EQ(g_HookText, "");
}

namespace
{
int g_CallbackCalls = 0;
bool g_OnMainThread = false;
std::string g_LastMessage;
void NestingCallback(const LogEntry& entry, LogType type, bool mainThread)
{
    ++g_CallbackCalls;
    g_OnMainThread = mainThread;
    g_LastMessage = entry.message;
    // Logs from inside the callback and so re-enters itself; only the depth limit in
    // ReportLogMessage ends the recursion.
    ReportLogMessage("nested", 0, "", 0, 4);
}

void CaptureFileLine(const char*, core::string* trace, core::string* full, int, core::string* file, int* line, int, int)
{
    // Short and full trace differ so that the console text shows which of the two was printed.
    trace->assign("short trace");
    full->assign("full trace");
    file->assign("replaced.cpp");
    *line = 99;
}
} // namespace

TEST(LogAssert, CallbacksAndNestingDepth)
{
    ConsoleCapture capture;
    SetMainThreadID();
    g_CallbackCalls = 0;
    EngineCallbackLists::Get().logMessage.Register(&NestingCallback);
    ReportLogMessage("outer", 0, "", 0, 4);
    EngineCallbackLists::Get().logMessage.Unregister(&NestingCallback);
    // outer -> callback logs "nested" (depth 1, printed) -> callback logs again at depth 2: dropped.
    EXPECT_EQ(g_CallbackCalls, 2);
    EXPECT_TRUE(g_OnMainThread);
    // The nested line comes first because callbacks run before the outer message is printed.
    EXPECT_EQ(capture.console, "nested\nouter\n");

    // Joined before the count is read. The callback is already unregistered, so the count has to
    // stay at 2.
    std::thread([] { ReportLogMessage("from worker", 0, "", 0, 4); }).join();
    EXPECT_EQ(g_CallbackCalls, 2);
}

namespace
{
void CountingCallback(const void* userData, const LogEntry&, LogType, bool)
{
    ++*static_cast<int*>(const_cast<void*>(userData));
}
} // namespace

TEST(LogAssert, CallbackListChangesWhileOtherThreadsLog)
{
    ConsoleCapture capture;
    std::thread logger([] {
        for (int i = 0; i < 2000; ++i)
            ReportLogMessage("x", 0, "", 0, 4);
    });
    // How often the callback runs depends on timing, so the count is not checked. The variable
    // must outlive the logger thread, which may increment it until the join.
    int calls = 0;
    auto& list = EngineCallbackLists::Get().logMessage;
    for (int i = 0; i < 2000; ++i)
    {
        list.Register(&CountingCallback, &calls);
        list.Unregister(&CountingCallback, &calls);
    }
    logger.join();
    EXPECT_EQ(list.GetNumRegistered(), 0u);
    // Each message prints as "x" and a newline, two characters, so a lost or doubled message
    // changes the size.
    EXPECT_EQ(capture.console.size(), 2000u * 2);
}

TEST(LogAssert, CaptureCallbackFillsTracesAndMayMoveTheLocation)
{
    ConsoleCapture capture;
    SetStackTraceCaptureCallback(&CaptureFileLine);
    ReportLogMessage("m", 0, "f", 7, 1);
    SetStackTraceCaptureCallback(nullptr);
    EXPECT_EQ(capture.console, "m\nfull trace \n(Filename: replaced.cpp Line: 99)\n\n");
}

TEST(LogAssert, PrintLinesSkipsBlankLinesAndCutsLongOnes)
{
    ConsoleCapture capture;
    // Carriage returns vanish with the line ends, and "second" gives exactly two pieces of three
    // with no empty third one.
    PrintLines("\r\n\nfirst\r\n\r\nsecond\nabcdefg", 3);
    EXPECT_EQ(capture.console, "fir\nst\nsec\nond\nabc\ndef\ng\n");
    capture.console.clear();
    const std::string longLine(1030, 'x');
    // With -1 the limit is 1023 characters, so 1030 split into 1023 and 7.
    PrintLines(longLine.c_str(), -1);
    EXPECT_EQ(capture.console, std::string(1023, 'x') + "\n" + std::string(7, 'x') + "\n");
    EXPECT_EQ(capture.printerTypes.back(), LogType_Console);
}

TEST(LogAssert, LongMessagesKeepTheirLocationSuffix)
{
    ConsoleCapture capture;
    const std::string longMessage(3000, 'x');
    ReportLogMessage(longMessage.c_str(), 0, "f", 7, 1);
    EXPECT_EQ(capture.console, longMessage + "\n \n(Filename: f Line: 7)\n\n");
}
