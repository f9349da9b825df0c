// The crash-reporter kit stand-in: a signal reporter of our own. Once enabled it catches SIGSEGV,
// SIGBUS, SIGILL, SIGFPE, SIGABRT and SIGTRAP on an alternate stack, writes a small
// protocol-buffers record of the crash (signal, code, fault address, thread, time, instruction
// and stack pointer) to the live report with async-signal-safe calls only, calls the registered
// crash callback, then restores the default action and re-raises. At the next enable a non-empty
// live report becomes the pending report. No backtrace is taken.
// Set-up and the pending-report calls: main thread. The crash path: the crashing thread.
#pragma once

#include <signal.h>

#include <cstdint>
#include <string>
#include <vector>

/// The kit's data folder under the caches folder (the engine builds the live-report path with it).
inline constexpr const char* kPLCrashReporterDataFolderName = "org.ondrel.crashreporter.data";
inline constexpr const char* kPLCrashReporterLiveReportName = "live_report.plcrash";
/// A pending report larger than this cannot be loaded.
inline constexpr uint64_t kPLCrashReporterMaxReportBytes = 64ull << 20;

/// Fields of the kit's own crash record (top level of the live report).
enum PLCrashRecordField : uint32_t
{
    kPLCrashRecordSignal = 1,      // embedded: 1 number, 2 code, 3 fault address
    kPLCrashRecordThreadID = 2,
    kPLCrashRecordTime = 3,        // seconds since 1970
    kPLCrashRecordInstruction = 4,
    kPLCrashRecordStack = 5,
};

/// Called while the crash is handled, after the kit wrote its record.
struct PLCrashReporterCallbacks
{
    uint32_t version = 0;
    void* context = nullptr;
    void (*handleSignal)(siginfo_t* info, ucontext_t* uap, void* context) = nullptr;
};

class OndrelPLCrashReporter
{
public:
    virtual ~OndrelPLCrashReporter() = default;

    /// The process's reporter (a test may install its own; null restores the kit's).
    static OndrelPLCrashReporter* SharedReporter();
    static void SetSharedReporter(OndrelPLCrashReporter* reporter);

    /// Arms crash capture; error gets the reason on failure.
    virtual bool EnableCrashReporterAndReturnError(std::string* error);
    virtual bool HasPendingCrashReport();
    virtual bool LoadPendingCrashReportDataAndReturnError(std::vector<uint8_t>& data, std::string* error);
    virtual bool PurgePendingCrashReportAndReturnError(std::string* error);
    virtual void SetCrashCallbacks(const PLCrashReporterCallbacks& callbacks);

    /// caches/<data folder>/<bundle identifier, '/' → '_'>/ and the two report files in it.
    static std::string ReportFolder();
    static std::string LiveReportPath();
    static std::string PendingReportPath();
};

/// Protocol-buffers writer primitives over a descriptor: each writes only when fd >= 0 and
/// answers the bytes it writes (or would write). Async-signal-safe.
size_t PLCrashWriteVarint(int fd, uint64_t value);
size_t PLCrashWriteVarintField(int fd, uint32_t field, uint64_t value);
size_t PLCrashWriteStringField(int fd, uint32_t field, const char* text);
