// The engine log: every error, warning, assertion and message goes through ReportLogMessage,
// which attaches a stack trace, hands the entry to the log callbacks and prints it.
// Any thread may log; settings and hooks are set on the main thread during start-up.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "Runtime/Core/String.h"

/// Log types, in the order of the stack-trace settings.
enum LogType : int
{
    LogType_Error = 0,
    LogType_Assert = 1,
    LogType_Warning = 2,
    LogType_Log = 3,
    LogType_Exception = 4,
    LogType_Console = 5,
    LogType_NumLevels = 6,
};

/// Stack-trace settings per log type.
enum StackTraceLogType
{
    StackTraceLogType_None = 0,
    StackTraceLogType_ScriptOnly = 1,
    StackTraceLogType_Full = 2,
};

/// Bits of a log entry's mode word. Other bits keep the meanings the log-type tables give them.
enum LogMessageMode : int32_t
{
    kLogModeError = 0x1,
    kLogModeAssert = 0x2,
    kLogModeLog = 0x4,
    kLogModeFatal = 0x10,
    kLogModeScriptingError = 0x100, // error that always prints its file and line
    kLogModeWarning = 0x200,        // warning that always prints its file and line
    kLogModeOutOfMemory = 0x8000,
    kLogModeException = 0x20000,
    kLogModeNoStackTrace = 0x40000,
};

/// The out-of-memory report's mode word.
constexpr int32_t kLogModeOutOfMemoryReport = kLogModeError | kLogModeFatal | kLogModeOutOfMemory;

extern const char* const kStackTraceNotSupported;

struct LogEntry
{
    const char* message = "";
    core::string stackTrace;
    core::string fullStackTrace;
    int32_t errorNum = 0;
    core::string file; // a copy, so the stack-trace capture may replace it
    int32_t line = 0;
    int32_t mode = 0;
    int32_t instanceID = 0;
    int32_t identifier = 0;
    void* extra = nullptr;
    bool sendToCallbacks = false;
};

/// Fills both stack traces and may replace file and line.
using StackTraceCaptureCallback = void (*)(const char* message, core::string* stackTrace, core::string* fullStackTrace,
    int errorNum, core::string* file, int* line, int mode, int instanceID);
/// Print hooks receive (log type, format, arguments).
using LogPrintHook = void (*)(LogType type, const char* format, va_list args);

void ReportLogMessage(const char* message, int errorNum, const char* file, int line, int mode, int instanceID = 0,
    int identifier = 0, void* extra = nullptr);
inline void ReportLogMessage(const core::string& message, int errorNum, const char* file, int line, int mode,
    int instanceID = 0, int identifier = 0, void* extra = nullptr)
{
    ReportLogMessage(message.c_str(), errorNum, file, line, mode, instanceID, identifier, extra);
}
/// Attaches the stack trace, runs the callbacks and prints.
void LogEntryDispatch(LogEntry& entry);

LogType LogModeToLogType(int mode);
/// The console printer type (0 to 3) a mode prints with.
int LogModeToPrinterType(int mode);

/// Console output of log type 5.
void PrintfConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintfConsoleV(const char* format, va_list args);
/// Prints a long text line by line; lines above `limit` characters (1,023 for -1) are cut.
void PrintLines(const char* text, int limit = -1);

void SetStackTraceCaptureCallback(StackTraceCaptureCallback callback);
void SetStackTraceLogTypeForAll(int setting);
void SetStackTraceLogType(LogType type, int setting);
int GetStackTraceLogType(LogType type);

void AddLogPrintHook(LogPrintHook hook);
void RemoveLogPrintHook(LogPrintHook hook);
/// Engine shutdown: unlinks and frees the print-hook list.
void CleanupLogPrintHooks();

namespace LogDetail
{
inline const char* Text(const char* text) { return text; }
inline const char* Text(const core::string& text) { return text.c_str(); }
}

#define ErrorString(message) \
    ReportLogMessage(LogDetail::Text(message), 0, __FILE__, __LINE__, kLogModeError, 0, 0, nullptr)
#define ErrorStringObject(message, instanceID) \
    ReportLogMessage(LogDetail::Text(message), 0, __FILE__, __LINE__, kLogModeError, (instanceID), 0, nullptr)
#define WarningString(message) \
    ReportLogMessage(LogDetail::Text(message), 0, __FILE__, __LINE__, kLogModeWarning, 0, 0, nullptr)
#define WarningStringObject(message, instanceID) \
    ReportLogMessage(LogDetail::Text(message), 0, __FILE__, __LINE__, kLogModeWarning, (instanceID), 0, nullptr)
#define LogString(message) \
    ReportLogMessage(LogDetail::Text(message), 0, __FILE__, __LINE__, kLogModeLog, 0, 0, nullptr)
#define LogStringObject(message, instanceID) \
    ReportLogMessage(LogDetail::Text(message), 0, __FILE__, __LINE__, kLogModeLog, (instanceID), 0, nullptr)
#define AssertMsg(condition, message)                                                                      \
    do                                                                                                     \
    {                                                                                                      \
        if (!(condition))                                                                                  \
            ReportLogMessage(LogDetail::Text(message), 0, __FILE__, __LINE__, kLogModeAssert, 0, 0, nullptr); \
    } while (0)
