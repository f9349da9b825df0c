#include "Platform/CrashReporter/OndrelPLCrashReporter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Platform/Folders/UserDomainFolders.h"
#include "Platform/Foundation/NSBundle.h"

namespace OndrelPLCrashReporterDetail
{
constexpr int kCaughtSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
constexpr size_t kAlternateStackBytes = 64 * 1024;

OndrelPLCrashReporter g_KitReporter;
OndrelPLCrashReporter* g_SharedReporter = nullptr;

// Read by the signal handler: fixed when the reporter is enabled.
char g_LiveReportPath[4096];
PLCrashReporterCallbacks g_Callbacks;

bool MakeFolders(const std::string& path)
{
    std::string partial;
    size_t start = 0;
    while (start <= path.size())
    {
        const size_t slash = path.find('/', start);
        partial = path.substr(0, slash == std::string::npos ? path.size() : slash);
        if (!partial.empty() && ::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

size_t WriteAll(int fd, const void* data, size_t size)
{
    if (fd < 0)
        return size;
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size)
    {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return size;
}

// The kit's record: its size is computed by a dry run first, like every embedded message.
size_t WriteSignalMessage(int fd, const siginfo_t* info)
{
    size_t n = PLCrashWriteVarintField(fd, 1, static_cast<uint64_t>(info->si_signo));
    n += PLCrashWriteVarintField(fd, 2, static_cast<uint64_t>(static_cast<uint32_t>(info->si_code)));
    n += PLCrashWriteVarintField(fd, 3, reinterpret_cast<uintptr_t>(info->si_addr));
    return n;
}

void WriteCrashRecord(int fd, const siginfo_t* info, const ucontext_t* context)
{
    PLCrashWriteVarint(fd, (kPLCrashRecordSignal << 3) | 2);
    PLCrashWriteVarint(fd, WriteSignalMessage(-1, info));
    WriteSignalMessage(fd, info);
    PLCrashWriteVarintField(fd, kPLCrashRecordThreadID, static_cast<uint64_t>(::syscall(SYS_gettid)));
    struct timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    PLCrashWriteVarintField(fd, kPLCrashRecordTime, static_cast<uint64_t>(now.tv_sec));
#if defined(__x86_64__)
    if (context != nullptr)
    {
        PLCrashWriteVarintField(fd, kPLCrashRecordInstruction, static_cast<uint64_t>(context->uc_mcontext.gregs[REG_RIP]));
        PLCrashWriteVarintField(fd, kPLCrashRecordStack, static_cast<uint64_t>(context->uc_mcontext.gregs[REG_RSP]));
    }
#elif defined(__aarch64__)
    if (context != nullptr)
    {
        PLCrashWriteVarintField(fd, kPLCrashRecordInstruction, static_cast<uint64_t>(context->uc_mcontext.pc));
        PLCrashWriteVarintField(fd, kPLCrashRecordStack, static_cast<uint64_t>(context->uc_mcontext.sp));
    }
#else
    (void)context;
#endif
}

void HandleCrashSignal(int signo, siginfo_t* info, void* rawContext)
{
    ucontext_t* context = static_cast<ucontext_t*>(rawContext);
    const int fd = ::open(g_LiveReportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0)
    {
        WriteCrashRecord(fd, info, context);
        ::fsync(fd);
        ::close(fd);
    }
    if (g_Callbacks.handleSignal != nullptr)
        g_Callbacks.handleSignal(info, context, g_Callbacks.context);
    // The default action ends the process once this handler returns (the signal is blocked
    // until then), so the exit status still tells the signal.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signo, &fallback, nullptr);
    ::raise(signo);
}

bool FileSize(const std::string& path, uint64_t& size)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    size = static_cast<uint64_t>(info.st_size);
    return true;
}

void SetError(std::string* error, const std::string& text)
{
    if (error != nullptr)
        *error = text;
}
} // namespace OndrelPLCrashReporterDetail

size_t PLCrashWriteVarint(int fd, uint64_t value)
{
    uint8_t bytes[10];
    size_t n = 0;
    do
    {
        uint8_t byte = static_cast<uint8_t>(value & 0x7f);
        value >>= 7;
        if (value != 0)
            byte |= 0x80;
        bytes[n++] = byte;
    } while (value != 0);
    return OndrelPLCrashReporterDetail::WriteAll(fd, bytes, n);
}

size_t PLCrashWriteVarintField(int fd, uint32_t field, uint64_t value)
{
    const size_t n = PLCrashWriteVarint(fd, static_cast<uint64_t>(field) << 3);
    return n + PLCrashWriteVarint(fd, value);
}

size_t PLCrashWriteStringField(int fd, uint32_t field, const char* text)
{
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    size_t n = PLCrashWriteVarint(fd, (static_cast<uint64_t>(field) << 3) | 2);
    n += PLCrashWriteVarint(fd, length);
    return n + OndrelPLCrashReporterDetail::WriteAll(fd, text, length);
}

OndrelPLCrashReporter* OndrelPLCrashReporter::SharedReporter()
{
    return OndrelPLCrashReporterDetail::g_SharedReporter != nullptr ? OndrelPLCrashReporterDetail::g_SharedReporter
                                                                     : &OndrelPLCrashReporterDetail::g_KitReporter;
}

void OndrelPLCrashReporter::SetSharedReporter(OndrelPLCrashReporter* reporter)
{
    OndrelPLCrashReporterDetail::g_SharedReporter = reporter;
}

std::string OndrelPLCrashReporter::ReportFolder()
{
    std::string identifier = NSBundle::MainBundle()->BundleIdentifier();
    for (char& c : identifier)
        if (c == '/')
            c = '_';
    return PlatformGetUserCachesFolder() + "/" + kPLCrashReporterDataFolderName + "/" + identifier;
}

std::string OndrelPLCrashReporter::LiveReportPath()
{
    return ReportFolder() + "/" + kPLCrashReporterLiveReportName;
}

std::string OndrelPLCrashReporter::PendingReportPath()
{
    return ReportFolder() + "/pending_report.plcrash";
}

bool OndrelPLCrashReporter::EnableCrashReporterAndReturnError(std::string* error)
{
    using namespace OndrelPLCrashReporterDetail;
    const std::string folder = ReportFolder();
    if (!MakeFolders(folder))
    {
        SetError(error, "could not create the report folder " + folder + ": " + std::strerror(errno));
        return false;
    }
    const std::string live = LiveReportPath();
    if (live.size() >= sizeof(g_LiveReportPath))
    {
        SetError(error, "the live report path is too long");
        return false;
    }
    // The previous run's live report holds its crash: it becomes the pending report.
    uint64_t size = 0;
    if (FileSize(live, size) && size > 0 && ::rename(live.c_str(), PendingReportPath().c_str()) != 0)
    {
        SetError(error, "could not keep the previous report: " + std::string(std::strerror(errno)));
        return false;
    }
    ::unlink(live.c_str());
    std::memcpy(g_LiveReportPath, live.c_str(), live.size() + 1);

    static char* alternateStack = static_cast<char*>(std::malloc(kAlternateStackBytes));
    stack_t stack = {};
    stack.ss_sp = alternateStack;
    stack.ss_size = kAlternateStackBytes;
    if (alternateStack == nullptr || ::sigaltstack(&stack, nullptr) != 0)
    {
        SetError(error, "could not set the alternate signal stack");
        return false;
    }
    struct sigaction action = {};
    action.sa_sigaction = &HandleCrashSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signo : kCaughtSignals)
        if (::sigaction(signo, &action, nullptr) != 0)
        {
            SetError(error, "could not install the signal handler: " + std::string(std::strerror(errno)));
            return false;
        }
    return true;
}

bool OndrelPLCrashReporter::HasPendingCrashReport()
{
    uint64_t size = 0;
    return OndrelPLCrashReporterDetail::FileSize(PendingReportPath(), size);
}

bool OndrelPLCrashReporter::LoadPendingCrashReportDataAndReturnError(std::vector<uint8_t>& data, std::string* error)
{
    using namespace OndrelPLCrashReporterDetail;
    const std::string path = PendingReportPath();
    uint64_t size = 0;
    if (!FileSize(path, size))
    {
        SetError(error, "no pending report");
        return false;
    }
    if (size > kPLCrashReporterMaxReportBytes)
    {
        SetError(error, "the pending report is too large");
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        SetError(error, std::strerror(errno));
        return false;
    }
    data.resize(static_cast<size_t>(size));
    size_t done = 0;
    while (done < data.size())
    {
        const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    if (done != data.size())
    {
        SetError(error, "the pending report could not be read whole");
        return false;
    }
    return true;
}

bool OndrelPLCrashReporter::PurgePendingCrashReportAndReturnError(std::string* error)
{
    if (::unlink(PendingReportPath().c_str()) != 0 && errno != ENOENT)
    {
        OndrelPLCrashReporterDetail::SetError(error, std::strerror(errno));
        return false;
    }
    return true;
}

void OndrelPLCrashReporter::SetCrashCallbacks(const PLCrashReporterCallbacks& callbacks)
{
    OndrelPLCrashReporterDetail::g_Callbacks = callbacks;
}
