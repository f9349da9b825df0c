/*
 * Carries a log entry from the report call to the console, on the calling thread and before the
 * call returns. LogEntryDispatch derives the log type from the mode bits, attaches the stack
 * traces and prints: first to the engine callbacks, then to the print hooks, then to the console.
 * The settings, the capture callback and the head of the hook list are atomics read without a
 * lock, while a mutex orders the calls that change the hook list.
 */
#include "Runtime/Logging/LogAssert.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "Platform/Console/Console.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Core/TempMemoryScope.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"

const char* const kStackTraceNotSupported = "Stacktrace is not supported on this platform.";

namespace
{
// Indexed by LogType, so the order must follow that enum: the 0 at index 3 turns traces off for
// LogType_Log, the others start as ScriptOnly.
std::atomic<int> g_StackTraceSettings[LogType_NumLevels] = {1, 1, 1, 0, 1, 1};
std::atomic<StackTraceCaptureCallback> g_CaptureCallback{nullptr};

// Print hooks: a list that exists only once a hook is added.
struct PrintHookNode
{
    LogPrintHook hook;
    std::atomic<PrintHookNode*> next;
};
std::atomic<PrintHookNode*> g_PrintHooks{nullptr};
Mutex& PrintHookMutex()
{
    static Mutex mutex;
    return mutex;
}

// Number of PrintEntry calls active on this thread. The initial-exec model reads it at a fixed
// offset from the thread pointer, without a runtime call that could allocate.
thread_local int t_NestingDepth __attribute__((tls_model("initial-exec"))) = 0;

void CallPrintHooks(PrintHookNode* hooks, LogType type, const char* format, ...)
{
    for (PrintHookNode* node = hooks; node != nullptr; node = node->next.load(std::memory_order_acquire))
    {
        // A hook may consume the argument list, so each one gets a freshly started va_list.
        va_list args;
        va_start(args, format);
        node->hook(type, format, args);
        va_end(args);
    }
}

void AttachStackTrace(LogEntry& entry, LogType type)
{
    if (entry.mode & kLogModeNoStackTrace)
        return;
    const int setting = g_StackTraceSettings[type].load(std::memory_order_relaxed);
    if (setting == StackTraceLogType_Full)
    {
        entry.stackTrace.assign_external(kStackTraceNotSupported);
        entry.fullStackTrace.assign_external(kStackTraceNotSupported);
    }
    else if (setting == StackTraceLogType_ScriptOnly)
    {
        StackTraceCaptureCallback capture = g_CaptureCallback.load(std::memory_order_acquire);
        if (capture != nullptr)
        {
            // Capture may rewrite the file name, so the entry first gets a string built in
            // kMemLog.
            core::string file(entry.file.c_str(), entry.file.size(), kMemLog);
            entry.file = file;
            capture(entry.message, &entry.stackTrace, &entry.fullStackTrace, entry.errorNum, &entry.file, &entry.line,
                entry.mode, entry.instanceID);
        }
    }
}

void PrintEntry(const LogEntry& entry, LogType type)
{
    // A message logged from a callback or hook still prints, at depth 1; one logged while that is
    // printing finds depth 2 and is dropped. The return comes before the increment, so the count
    // stays balanced.
    if (t_NestingDepth >= 2)
        return;
    ++t_NestingDepth;

    if (entry.sendToCallbacks)
        EngineCallbackLists::Get().logMessage.Invoke(entry, type, CurrentThreadIsMainThread());

    // A = message + "\n" + full stack trace, built in scratch memory: the memory manager reports
    // through here, so the common path must not need the heap.
    const size_t messageLength = std::strlen(entry.message);
    // Three characters of message and five of trace give 3 + 1 + 5 = 9, and the terminator makes
    // 10 bytes. alloca memory lasts until this function returns, so the allocation cannot move
    // into a helper.
    const size_t fullLength = messageLength + 1 + entry.fullStackTrace.size();
    TempMemoryScope scope;
    // Failure is allowed for the heap case: an out-of-memory report must not report itself again.
    char* fullText = static_cast<char*>(fullLength + 1 < kTempMemoryStackLimit
            ? alloca(fullLength + 1)
            : scope.AllocateHeap(fullLength + 1, kAllocateOptionReturnNullIfOutOfMemory));
    if (fullText != nullptr)
    {
        std::memcpy(fullText, entry.message, messageLength);
        fullText[messageLength] = '\n';
        std::memcpy(fullText + messageLength + 1, entry.fullStackTrace.c_str(), entry.fullStackTrace.size());
        fullText[fullLength] = 0;
    }

    if (PrintHookNode* hooks = g_PrintHooks.load(std::memory_order_acquire))
    {
        if (entry.errorNum != 0)
            CallPrintHooks(hooks, type, "%s (Error: %d)\n\n", entry.message, entry.errorNum);
        else if (type == LogType_Assert)
        {
            core::string text("Assertion failed: ", kMemLog);
            text.append(entry.message).append("\n", 1).append(entry.stackTrace);
            CallPrintHooks(hooks, LogType_Assert, "%s\n\n", text.c_str());
        }
        else
            CallPrintHooks(hooks, type, "%s\n\n", entry.message);
    }

    const int printer = LogModeToPrinterType(entry.mode);
    const int setting = g_StackTraceSettings[type].load(std::memory_order_relaxed);
    // With the default settings a plain kLogModeLog entry prints its message alone; the
    // scripting-error and warning bits force file and line even at None.
    if (setting != StackTraceLogType_None || (entry.mode & (kLogModeScriptingError | kLogModeWarning)))
    {
        const bool multiLine = fullText == nullptr || std::strchr(fullText, '\n') != nullptr;
        char errorText[32] = "";
        if (entry.errorNum != 0)
            std::snprintf(errorText, sizeof(errorText), "Error: %i ", entry.errorNum);
        // Without a buffer the message takes its place, so an out-of-memory report still reaches
        // the console, only without its trace.
        ConsoleWrite(printer, "%s %s(%sFilename: %s Line: %i)%s", fullText != nullptr ? fullText : entry.message, multiLine ? "\n" : "", errorText,
            entry.file.c_str(), entry.line, multiLine ? "\n\n" : "\n");
    }
    else
        ConsoleWrite(printer, "%s\n", entry.message);

    --t_NestingDepth;
}
} // namespace

// The first matching group wins, so the order ranks the types: 0x20001 is an exception despite its
// error bit, and kLogModeOutOfMemoryReport (0x8011) is an error through 0x1 and 0x10. A mode with
// none of these bits is a plain log.
LogType LogModeToLogType(int mode)
{
    if (mode & 0x20000)
        return LogType_Exception;
    if (mode & (0x1 | 0x10 | 0x40 | 0x100 | 0x800 | 0x2000 | 0x100000))
        return LogType_Error;
    if (mode & (0x2 | 0x200000))
        return LogType_Assert;
    if (mode & (0x80 | 0x200 | 0x1000))
        return LogType_Warning;
    return LogType_Log;
}

// Tests in another order than LogModeToLogType: a log bit wins here, so 0x5 prints with 3 though
// its type is LogType_Error. A mode with none of these bits, such as kLogModeError, gives 0.
int LogModeToPrinterType(int mode)
{
    if (mode & (0x4 | 0x400))
        return 3;
    if (mode & (0x80 | 0x200))
        return 2;
    if (mode & (0x2 | 0x200000))
        return 1;
    return 0;
}

void ReportLogMessage(const char* message, int errorNum, const char* file, int line, int mode, int instanceID,
    int identifier, void* extra)
{
    LogEntry entry;
    // The entry only borrows this pointer, which is enough because dispatch ends before the call
    // returns. Null becomes empty text, as PrintEntry runs strlen on it.
    entry.message = message != nullptr ? message : "";
    entry.errorNum = errorNum;
    entry.file.assign_external(file != nullptr ? file : "");
    entry.line = line;
    entry.mode = mode;
    entry.instanceID = instanceID;
    entry.identifier = identifier;
    entry.extra = extra;
    entry.sendToCallbacks = true;
    LogEntryDispatch(entry);
}

void LogEntryDispatch(LogEntry& entry)
{
    const LogType type = LogModeToLogType(entry.mode);
    AttachStackTrace(entry, type);
    PrintEntry(entry, type);
}

void PrintfConsoleV(const char* format, va_list args)
{
    ConsoleWriteV(LogType_Console, format, args);
}

void PrintfConsole(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintfConsoleV(format, args);
    va_end(args);
}

// Skips empty lines and splits a line above the limit into pieces, each printed on its own line:
// with limit 4, "abcdefghij" prints as abcd, efgh and ij.
void PrintLines(const char* text, int limit)
{
    if (text == nullptr)
        return;
    const size_t pieceLimit = limit <= 0 ? 1023 : static_cast<size_t>(limit);
    core::string piece(kMemLog);
    const char* p = text;
    while (*p != 0)
    {
        while (*p == '\r' || *p == '\n')
            ++p;
        if (*p == 0)
            break;
        const char* lineEnd = p;
        while (*lineEnd != 0 && *lineEnd != '\r' && *lineEnd != '\n')
            ++lineEnd;
        while (p < lineEnd)
        {
            size_t n = static_cast<size_t>(lineEnd - p);
            if (n > pieceLimit)
                n = pieceLimit;
            piece.assign(p, n);
            PrintfConsole("%s\n", piece.c_str());
            p += n;
        }
    }
}

// The release store pairs with the acquire load in AttachStackTrace. A null callback turns
// capturing off.
void SetStackTraceCaptureCallback(StackTraceCaptureCallback callback)
{
    g_CaptureCallback.store(callback, std::memory_order_release);
}

void SetStackTraceLogTypeForAll(int setting)
{
    for (auto& entry : g_StackTraceSettings)
        entry.store(setting, std::memory_order_relaxed);
}

void SetStackTraceLogType(LogType type, int setting)
{
    if (type >= 0 && type < LogType_NumLevels)
        g_StackTraceSettings[type].store(setting, std::memory_order_relaxed);
}

int GetStackTraceLogType(LogType type)
{
    if (type < 0 || type >= LogType_NumLevels)
        return StackTraceLogType_None;
    return g_StackTraceSettings[type].load(std::memory_order_relaxed);
}

// Adding a hook twice makes it run twice; a null hook or a failed allocation leaves the list as it
// was.
void AddLogPrintHook(LogPrintHook hook)
{
    if (hook == nullptr)
        return;
    Mutex::AutoLock lock(PrintHookMutex());
    PrintHookNode* node = static_cast<PrintHookNode*>(AllocateMemory(sizeof(PrintHookNode), 16, kMemLog, 0, __FILE__, __LINE__));
    if (node == nullptr)
        return;
    node->hook = hook;
    new (&node->next) std::atomic<PrintHookNode*>(nullptr);
    // Append so hooks run in the order they were added; readers see a fully built node.
    PrintHookNode* head = g_PrintHooks.load(std::memory_order_relaxed);
    if (head == nullptr)
    {
        g_PrintHooks.store(node, std::memory_order_release);
        return;
    }
    while (PrintHookNode* next = head->next.load(std::memory_order_relaxed))
        head = next;
    head->next.store(node, std::memory_order_release);
}

// Unlinks the first node with this hook and stops, so a hook added twice needs two calls. An
// unknown hook changes nothing.
void RemoveLogPrintHook(LogPrintHook hook)
{
    Mutex::AutoLock lock(PrintHookMutex());
    PrintHookNode* previous = nullptr;
    for (PrintHookNode* node = g_PrintHooks.load(std::memory_order_relaxed); node != nullptr;
         node = node->next.load(std::memory_order_relaxed))
    {
        if (node->hook != hook)
        {
            previous = node;
            continue;
        }
        PrintHookNode* next = node->next.load(std::memory_order_relaxed);
        if (previous == nullptr)
            g_PrintHooks.store(next, std::memory_order_release);
        else
            previous->next.store(next, std::memory_order_release);
        FreeMemory(node, kMemLog);
        return;
    }
}

// Detaches the whole list in one exchange, then reads each link before its node is freed. A hook
// added later starts a new list.
void CleanupLogPrintHooks()
{
    Mutex::AutoLock lock(PrintHookMutex());
    PrintHookNode* node = g_PrintHooks.exchange(nullptr, std::memory_order_acq_rel);
    while (node != nullptr)
    {
        PrintHookNode* next = node->next.load(std::memory_order_relaxed);
        FreeMemory(node, kMemLog);
        node = next;
    }
}
