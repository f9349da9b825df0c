/*
 * Saves the crash report left by an earlier run and logs exceptions that reach std::terminate in
 * this one. SetUpCrashReporter enables capture, then turns a pending report into a file in the
 * crash-report folder through the helpers in CrashReporterDetail, and last puts
 * UncaughtExceptionHandler in front of the handler already there. The two share g_PreviousHandler:
 * set-up stores it, and the handler calls it after logging.
 */
#include "Classes/CrashReporter.h"

#include <cxxabi.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "Platform/CrashReporter/OndrelPLCrashReporter.h"
#include "Platform/Foundation/NSLog.h"
#include "PlatformDependent/iPhonePlayer/CrashReporting.h"

namespace CrashReporterDetail
{
std::terminate_handler g_PreviousHandler = nullptr;
// Set by the first thread to enter UncaughtExceptionHandler and not cleared again, since that
// handler does not return.
std::atomic<bool> g_HandlingException{false};

uint64_t WallClockSeconds()
{
    return static_cast<uint64_t>(::time(nullptr));
}
CrashReporterClock g_Clock = &WallClockSeconds;

// Makes missing parents first by calling itself on the path up to the last slash: for "/a/b/c"
// with only "/a" there, it makes "/a/b" and then "/a/b/c". On failure `error` names the folder
// that stopped it.
bool MakeFolderWithParents(const std::string& path, std::string& error)
{
    struct stat info;
    if (::stat(path.c_str(), &info) == 0)
    {
        if (S_ISDIR(info.st_mode))
            return true;
        error = "\"" + path + "\" is not a folder";
        return false;
    }
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolderWithParents(path.substr(0, slash), error))
        return false;
    // EEXIST counts as success, because another process may create the folder between the stat and
    // the mkdir.
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
    {
        error = std::string(std::strerror(errno)) + " (" + path + ")";
        return false;
    }
    return true;
}

// Written to a temporary file and renamed into place, so a report is there whole or not at all.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& data)
{
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < data.size())
    {
        // One write may take fewer bytes than asked, so the loop goes on from `done`; an
        // interrupted call is repeated.
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    // The data is flushed before the rename; otherwise a power loss could leave the final name on
    // an incomplete file.
    const bool ok = done == data.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0)
    {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// "crash-<seconds>.plcrash"; a name already taken (two reports in one second) gets "-1", "-2", ….
std::string PendingReportFileName(const std::string& folder)
{
    char base[64];
    std::snprintf(base, sizeof(base), "crash-%llu", static_cast<unsigned long long>(g_Clock()));
    std::string name = folder + "/" + base + ".plcrash";
    struct stat info;
    // lstat also finds a dangling symbolic link, so that name counts as taken. With the clock at
    // 100 and crash-100.plcrash present, the result is crash-100-1.plcrash.
    for (int suffix = 1; ::lstat(name.c_str(), &info) == 0; ++suffix)
        name = folder + "/" + base + "-" + std::to_string(suffix) + ".plcrash";
    return name;
}

void SavePendingReport(OndrelPLCrashReporter& reporter)
{
    const std::string folder = GetCrashReportsFolder();
    std::string error;
    if (!MakeFolderWithParents(folder, error))
    {
        std::printf("CrashReporter: could not create crash report directory: %s\n", error.c_str());
        return;
    }
    std::vector<uint8_t> data;
    if (!reporter.LoadPendingCrashReportDataAndReturnError(data, &error))
    {
        std::printf("CrashReporter: failed to load crash report data: %s\n", error.c_str());
        return;
    }
    if (!WriteFileAtomically(PendingReportFileName(folder), data))
    {
        std::puts("CrashReporter: couldn't save crash report.");
        return;
    }
    std::puts("CrashReporter: saved pending crash report.");
    // Purged only once the copy is in place; the failures above return before this and leave the
    // pending report for a later start.
    if (!reporter.PurgePendingCrashReportAndReturnError(&error))
        std::printf("CrashReporter: couldn't remove pending report: %s\n", error.c_str());
}

std::string DemangledTypeName(const std::type_info* type)
{
    if (type == nullptr)
        return "unknown";
    int status = 0;
    // The result is allocated with malloc, hence the free after the name has been copied; freeing
    // null after a failure does nothing.
    char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : type->name();
    std::free(demangled);
    return name;
}
} // namespace CrashReporterDetail

void SetCrashReporterClock(CrashReporterClock clock)
{
    CrashReporterDetail::g_Clock = clock != nullptr ? clock : &CrashReporterDetail::WallClockSeconds;
}

void SetUpCrashReporter()
{
    OndrelPLCrashReporter& reporter = *OndrelPLCrashReporter::SharedReporter();
    InstallCrashCallback();
    std::string error;
    if (reporter.EnableCrashReporterAndReturnError(&error))
        std::puts("CrashReporter: initialized");
    else
        NSLog("CrashReporter: could not enable crash reporter: %s", error.c_str());
    if (reporter.HasPendingCrashReport())
        CrashReporterDetail::SavePendingReport(reporter);
    // Standard output may be buffered, and a later crash would lose the lines printed above.
    std::fflush(stdout);

    // Installed once: a second set-up must not remember this handler as its own predecessor.
    const std::terminate_handler current = std::get_terminate();
    if (current != &UncaughtExceptionHandler)
    {
        CrashReporterDetail::g_PreviousHandler = current;
        std::set_terminate(&UncaughtExceptionHandler);
    }
}

void UncaughtExceptionHandler()
{
    // A second termination while this one is handled (another thread, or the previous handler
    // terminating again) goes straight to the crash.
    if (CrashReporterDetail::g_HandlingException.exchange(true))
        std::abort();
    std::string reason;
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (std::exception_ptr current = std::current_exception())
    {
        // Rethrowing gives access to the object behind the exception_ptr. An exception not derived
        // from std::exception is logged with an empty reason.
        try
        {
            std::rethrow_exception(current);
        }
        catch (const std::exception& exception)
        {
            reason = exception.what();
        }
        catch (...)
        {
        }
        // No backtrace is taken here, so the stack text is empty.
        NSLog("Uncaught exception: %s: %s\n%s", CrashReporterDetail::DemangledTypeName(type).c_str(), reason.c_str(), "");
    }
    if (CrashReporterDetail::g_PreviousHandler != nullptr)
        CrashReporterDetail::g_PreviousHandler();
    // A terminate handler must not return, so the process aborts here if there was no previous
    // handler or it came back.
    std::abort();
}

void TriggerCrash()
{
    __builtin_trap();
}
