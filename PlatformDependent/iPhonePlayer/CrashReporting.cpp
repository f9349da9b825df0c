/*
 * Gathers texts and a session number while the process still runs normally, then appends them to
 * the live crash report from inside the crash callback. Publishers copy each text to the heap and
 * swap its pointer into an atomic slot; the writers later only load those slots and send bytes to
 * a descriptor. The same writers run twice, first with fd -1 to learn a size and then for real,
 * because each embedded message carries its length in front. The crash callback writes nothing
 * until InstallCrashCallback has stored the report path.
 */
#include "PlatformDependent/iPhonePlayer/CrashReporting.h"

#include "Platform/SanitizerBuild.h"
#if defined(ONDREL_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "Platform/CrashReporter/OndrelPLCrashReporter.h"
#include "Platform/Folders/UserDomainFolders.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSLog.h"
#include "PlatformDependent/iPhonePlayer/ApplicationInfo.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Utilities/EngineVersion.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace CrashReportingDetail
{
// Each text is published with a release store and read with an acquire load, so a crash on any
// thread sees a whole copy; replaced copies stay allocated (and reachable) for the same reason.
std::atomic<const char*> g_Texts[kCrashReportTextCount];
// A number rather than a text, so a new value replaces the old one in place and nothing has to be
// retired.
std::atomic<uint64_t> g_SessionID{0};
std::atomic<bool> g_ExceptionRecorded{false};
// Set by the first InstallCrashCallback and tested again inside the crash callback.
std::atomic<bool> g_Installed{false};
// Worked out at installation, since the string building behind it must not happen inside a crash.
std::atomic<const char*> g_LiveReportPath{nullptr};
// Replaced copies, chained through the word in front of each text (malloc only: the callbacks
// run inside other code's allocation scopes and must leave nothing of theirs behind).
std::atomic<void*> g_RetiredTexts{nullptr};
// Null until a source is set; the session callback then publishes default-constructed values.
CrashReportSessionSource g_SessionSource = nullptr;

constexpr const char* kCrashLogOpenFailure = "Could not open the crashlog output file\n";

// Turns an unpublished slot into "", so the writers never have to deal with null.
const char* Text(CrashReportText which)
{
    const char* text = g_Texts[which].load(std::memory_order_acquire);
    return text != nullptr ? text : "";
}

// Puts one pointer-sized link word in front of the characters and returns the address after it.
// With 8-byte pointers "abc" takes 8 + 3 + 1 = 12 bytes and the result is block + 8, so it must
// not be passed to free. Null text becomes an empty copy; null comes back only when malloc fails.
char* CopyCrashText(const char* text)
{
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    char* block = static_cast<char*>(std::malloc(sizeof(void*) + length + 1));
    if (block == nullptr)
        return nullptr;
#if defined(ONDREL_ADDRESS_SANITIZER)
    // Crash texts stay allocated for the life of the process, so a crash can read any of them.
    __lsan_ignore_object(block);
#endif
    *reinterpret_cast<void**>(block) = nullptr;
    char* copy = block + sizeof(void*);
    if (length > 0)
        std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// Pushes a replaced copy onto the retired list. The text must come from CopyCrashText, because the
// link word is found by stepping back from it.
void RetireCrashText(const char* text)
{
    void* block = const_cast<char*>(text) - sizeof(void*);
    // When the exchange below fails it reloads head, so the link is written again before each new
    // try. Nodes are only ever added, never taken off.
    void* head = g_RetiredTexts.load(std::memory_order_relaxed);
    do
        *static_cast<void**>(block) = head;
    while (!g_RetiredTexts.compare_exchange_weak(head, block, std::memory_order_release, std::memory_order_relaxed));
}

// A key that is missing, or whose value is not a string, gives an empty string.
std::string InfoString(const char* key)
{
    const PropertyListValue* value = NSBundle::MainBundle()->ObjectForInfoDictionaryKey(key);
    return value != nullptr && value->GetKind() == PropertyListValue::Kind::kString ? value->GetString() : std::string();
}

// Field numbers are part of the report format and follow the list of texts in the header; 11 is
// not written. Fields 7 and 12 are numbers, the others strings. A changed writer must still return
// the same count for fd -1 as for a real descriptor, or the length in front of the message no
// longer fits it.
size_t WriteApplicationInfo(int fd)
{
    size_t n = 0;
    n += PLCrashWriteStringField(fd, 1, Text(kCrashAppBundleIdentifier));
    n += PLCrashWriteStringField(fd, 2, Text(kCrashAppDisplayName));
    n += PLCrashWriteStringField(fd, 3, Text(kCrashAppShortVersion));
    n += PLCrashWriteStringField(fd, 4, Text(kCrashAppCloudProjectID));
    n += PLCrashWriteStringField(fd, 5, Text(kCrashAppBundleVersion));
    n += PLCrashWriteStringField(fd, 6, Text(kCrashAppBuildGUID));
    n += PLCrashWriteVarintField(fd, 7, g_SessionID.load(std::memory_order_acquire));
    n += PLCrashWriteStringField(fd, 8, Text(kCrashAppDeviceIdentifier));
    n += PLCrashWriteStringField(fd, 9, Text(kCrashAppCloudUserID));
    n += PLCrashWriteStringField(fd, 10, Text(kCrashAppEngineVersion));
    n += PLCrashWriteVarintField(fd, 12, kCrashReportPlatform);
    return n;
}

size_t WriteEngineInfo(int fd)
{
    return PLCrashWriteStringField(fd, 1, Text(kCrashEngineVersion));
}

// Reached only once an exception has been recorded, so a report without one has no such message at
// all.
size_t WriteExceptionInfo(int fd)
{
    size_t n = PLCrashWriteStringField(fd, 1, Text(kCrashExceptionText1));
    n += PLCrashWriteStringField(fd, 2, Text(kCrashExceptionText2));
    return n + PLCrashWriteStringField(fd, 3, Text(kCrashExceptionText3));
}

size_t WriteDeviceInfo(int fd)
{
    size_t n = PLCrashWriteStringField(fd, 1, Text(kCrashDeviceOperatingSystem));
    n += PLCrashWriteStringField(fd, 2, Text(kCrashDeviceModel));
    n += PLCrashWriteStringField(fd, 3, Text(kCrashDeviceArchitecture));
    return n + PLCrashWriteStringField(fd, 4, Text(kCrashDeviceGraphicsName));
}

// One key byte (fields 1 to 4), the size by a dry run, then the message.
size_t WriteEmbeddedMessage(int fd, uint32_t field, size_t (*writer)(int))
{
    // The low three bits hold wire type 2, length-delimited: field 1 gives 10 and field 4 gives
    // 34, both below 128 and so one byte as a varint.
    const uint8_t key = static_cast<uint8_t>((field << 3) | 2);
    size_t n = PLCrashWriteVarint(fd, key);
    // The length precedes the body, so it has to be known first. A 200-byte body gives 1 key byte,
    // 2 length bytes and 200 more, 203 in all.
    n += PLCrashWriteVarint(fd, writer(-1));
    return n + writer(fd);
}

// The checks keep each callback in its list once, even if initialization runs again.
void RegisterCrashReportCallbacks(void*)
{
    EngineCallbackLists& lists = EngineCallbackLists::Get();
    if (!lists.graphicsCapsFinal.IsRegistered(&CrashReportGraphicsCallback))
        lists.graphicsCapsFinal.Register(&CrashReportGraphicsCallback);
    if (!lists.sessionStateChanged.IsRegistered(&CrashReportSessionCallback))
        lists.sessionStateChanged.Register(&CrashReportSessionCallback);
}

void UnregisterCrashReportCallbacks(void*)
{
    EngineCallbackLists& lists = EngineCallbackLists::Get();
    lists.graphicsCapsFinal.Unregister(&CrashReportGraphicsCallback);
    lists.sessionStateChanged.Unregister(&CrashReportSessionCallback);
}

// Constructed during static initialization, which hands the pair over without a call from
// elsewhere in this code.
RegisterRuntimeInitializeAndCleanup s_CrashReportCallbacks(&RegisterCrashReportCallbacks, &UnregisterCrashReportCallbacks, 0, nullptr);
} // namespace CrashReportingDetail

std::string GetCrashReportsFolder()
{
    // One caches folder here, so the first and last entries of the search agree.
    return PlatformGetUserCachesFolder() + "/CrashReports";
}

// Slashes in the identifier become underscores so that it stays a single folder name: "a/b" turns
// into "a_b". The crash callback opens exactly this path.
std::string GetLiveReportPath()
{
    std::string identifier = NSBundle::MainBundle()->BundleIdentifier();
    for (char& c : identifier)
        if (c == '/')
            c = '_';
    return PlatformGetUserCachesFolder() + "/" + kPLCrashReporterDataFolderName + "/" + identifier + "/" + kPLCrashReporterLiveReportName;
}

void PublishCrashReportText(CrashReportText which, const char* text)
{
    // The count itself is not a slot, so it is refused along with negative values.
    if (which < 0 || which >= kCrashReportTextCount)
        return;
    // The copy is complete before the slot changes. If it cannot be made, the earlier text stays
    // published.
    char* copy = CrashReportingDetail::CopyCrashText(text);
    if (copy == nullptr)
        return;
    // An exchange gives each replaced pointer to exactly one publisher, so no copy enters the
    // retired list twice.
    const char* previous = CrashReportingDetail::g_Texts[which].exchange(copy, std::memory_order_acq_rel);
    if (previous != nullptr)
        CrashReportingDetail::RetireCrashText(previous);
}

const char* GetCrashReportText(CrashReportText which)
{
    if (which < 0 || which >= kCrashReportTextCount)
        return "";
    return CrashReportingDetail::Text(which);
}

bool IsUnhandledExceptionRecorded()
{
    return CrashReportingDetail::g_ExceptionRecorded.load(std::memory_order_acquire);
}

void PublishCrashReportSessionID(uint64_t sessionId)
{
    CrashReportingDetail::g_SessionID.store(sessionId, std::memory_order_release);
}

void InstallCrashCallback()
{
    using namespace CrashReportingDetail;
    // The exchange lets only the first caller through, even when two arrive together.
    if (g_Installed.exchange(true))
    {
        NSLog("Crash callback already added!");
        return;
    }
    // Stored before the callback is registered, so a crash right after registration already finds
    // its file. The copy is kept for the life of the process.
    g_LiveReportPath.store(CopyCrashText(GetLiveReportPath().c_str()), std::memory_order_release);
    PLCrashReporterCallbacks callbacks;
    callbacks.version = 0;
    callbacks.context = nullptr;
    callbacks.handleSignal = &EngineCrashCallback;
    OndrelPLCrashReporter::SharedReporter()->SetCrashCallbacks(callbacks);

    // From here a crash may already be reported; texts not yet published are simply written as "".
    PublishCrashReportText(kCrashAppBundleIdentifier, NSBundle::MainBundle()->BundleIdentifier().c_str());
    PublishCrashReportText(kCrashAppDisplayName, InfoString("CFBundleDisplayName").c_str());
    PublishCrashReportText(kCrashAppShortVersion, InfoString("CFBundleShortVersionString").c_str());
    PublishCrashReportText(kCrashAppCloudProjectID, InfoString("OndrelCloudProjectID").c_str());
    PublishCrashReportText(kCrashAppBundleVersion, InfoString("CFBundleVersion").c_str());
    // Adjacent literals are joined at compile time, so the version macro must expand to a string
    // literal.
    PublishCrashReportText(kCrashAppEngineVersion, "u" ONDREL_VERSION_TEXT);
    PublishCrashReportText(kCrashEngineVersion, ONDREL_VERSION_TEXT);
    PublishCrashReportText(kCrashDeviceOperatingSystem, GetOperatingSystem().c_str());
    const char* model = GetDeviceModel();
    PublishCrashReportText(kCrashDeviceModel, model != nullptr ? model : "");
    PublishCrashReportText(kCrashDeviceArchitecture, GetProcessorArchitectureName().c_str());
    g_ExceptionRecorded.store(false, std::memory_order_release);
    // Starting values for what is learnt later: the graphics callback replaces the name, the
    // session callback the identifiers and the number.
    PublishCrashReportText(kCrashDeviceGraphicsName, "Unknown");
    PublishCrashReportText(kCrashAppBuildGUID, "");
    PublishCrashReportText(kCrashAppDeviceIdentifier, "");
    PublishCrashReportText(kCrashAppCloudUserID, "");
    PublishCrashReportSessionID(0);
}

void RecordUnhandledExceptionTexts(const char* text1, const char* text2, const char* text3)
{
    PublishCrashReportText(kCrashExceptionText1, text1);
    PublishCrashReportText(kCrashExceptionText2, text2);
    PublishCrashReportText(kCrashExceptionText3, text3);
    // Set last with release order, so a crash that sees the flag for the first exception also sees
    // its three texts.
    CrashReportingDetail::g_ExceptionRecorded.store(true, std::memory_order_release);
}

void RecordUnhandledManagedException(ScriptingStringPtr text1, ScriptingStringPtr text2, ScriptingStringPtr text3)
{
    // The temporary strings live until the whole call ends, long enough for each text to be
    // copied.
    RecordUnhandledExceptionTexts(Scripting::StringToCoreString(text1).c_str(), Scripting::StringToCoreString(text2).c_str(),
        Scripting::StringToCoreString(text3).c_str());
}

void CrashReportGraphicsCallback()
{
    PublishCrashReportText(kCrashDeviceGraphicsName, GetGraphicsCaps().rendererString.c_str());
}

void SetCrashReportSessionSource(CrashReportSessionSource source)
{
    CrashReportingDetail::g_SessionSource = source;
}

// Only the session number is used from the arguments; the other values are asked of the installed
// source on each call.
void CrashReportSessionCallback(int, uint64_t sessionId, uint64_t)
{
    CrashReportSessionValues values;
    if (CrashReportingDetail::g_SessionSource != nullptr)
        CrashReportingDetail::g_SessionSource(values);
    PublishCrashReportText(kCrashAppBuildGUID, values.buildGUID.c_str());
    PublishCrashReportSessionID(sessionId);
    PublishCrashReportText(kCrashAppCloudUserID, values.cloudUserID.c_str());
    PublishCrashReportText(kCrashAppDeviceIdentifier, values.deviceIdentifier.c_str());
}

// Counts and writes with the same code, so both passes follow the same order of fields. The
// exception part is left out entirely when none was recorded.
size_t WriteEngineCrashMessage(int fd)
{
    using namespace CrashReportingDetail;
    size_t n = WriteEmbeddedMessage(fd, 1, &WriteApplicationInfo);
    n += WriteEmbeddedMessage(fd, 2, &WriteEngineInfo);
    if (g_ExceptionRecorded.load(std::memory_order_acquire))
        n += WriteEmbeddedMessage(fd, 3, &WriteExceptionInfo);
    return n + WriteEmbeddedMessage(fd, 4, &WriteDeviceInfo);
}

void EngineCrashCallback(siginfo_t*, ucontext_t*, void*)
{
    using namespace CrashReportingDetail;
    const char* path = g_LiveReportPath.load(std::memory_order_acquire);
    if (!g_Installed.load(std::memory_order_acquire) || path == nullptr)
        return;
    // There is no O_CREAT: the live report must already exist, and the message is added after what
    // it holds.
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
    {
        // Inside the crash only plain system calls are safe: the line goes straight to stderr.
        (void)!::write(STDERR_FILENO, kCrashLogOpenFailure, std::strlen(kCrashLogOpenFailure));
        return;
    }
    // The key is 1000 * 8 + 2 = 8002, which as a varint takes two bytes, C2 3E.
    PLCrashWriteVarint(fd, (static_cast<uint64_t>(kEngineCrashMessageField) << 3) | 2);
    // The dry run supplies the length, and must come between the key and the body for a reader to
    // find the end of the message.
    PLCrashWriteVarint(fd, WriteEngineCrashMessage(-1));
    WriteEngineCrashMessage(fd);
    ::fsync(fd);
    ::close(fd);
}

// Lets InstallCrashCallback run again. Published texts, the session number and the stored path are
// left as they are.
void ResetCrashReportStateForTests()
{
    CrashReportingDetail::g_Installed.store(false, std::memory_order_release);
    CrashReportingDetail::g_ExceptionRecorded.store(false, std::memory_order_release);
}
