// Crash reports: the engine's crash message byte for byte, the live report appended in a crash,
// the pending-report flow against a fake kit, a real crash and an uncaught exception in child
// processes.
#include "Classes/CrashReporter.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Platform/CrashReporter/OndrelPLCrashReporter.h"
#include "Platform/Folders/UserDomainFolders.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSLog.h"
#include "PlatformDependent/iPhonePlayer/CrashReporting.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace CrashReporterTestsDetail
{
namespace fs = std::filesystem;

// Filled by CollectLog while that is the NSLog sink. It is global because the sink is a plain
// function, and each test clears it before collecting.
std::vector<std::string> g_LogLines;
void CollectLog(const char* line)
{
    g_LogLines.emplace_back(line);
}

// Binary mode keeps the bytes as written. A file that cannot be opened gives an empty string, not
// an error, so callers see a missing file as a failed comparison.
std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A small protocol-buffers reader: the top-level fields of a message, or false when the bytes
// are not one whole message.
struct ProtoField
{
    uint32_t number = 0;
    uint32_t wireType = 0;
    // Set for wire type 0 only, while bytes is set for wire type 2 only; the other one keeps its
    // default.
    uint64_t varint = 0;
    std::string bytes;
};

// Reads seven bits per byte, lowest group first, until a byte without the high bit. The bytes ac
// 02 give 0x2c + (2 << 7) = 300. Returns false when the data ends too early or after ten bytes
// without an end; by then the position has already moved.
bool ReadVarint(const std::string& data, size_t& at, uint64_t& value)
{
    value = 0;
    for (int shift = 0; shift < 64 && at < data.size(); shift += 7)
    {
        const uint8_t byte = static_cast<uint8_t>(data[at++]);
        value |= static_cast<uint64_t>(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0)
            return true;
    }
    return false;
}

// Accepts varints and length-prefixed fields only, so a fixed-width field makes the whole message
// fail. Empty data is a valid message without fields. After a failure the list still holds the
// fields read up to that point.
bool DecodeMessage(const std::string& data, std::vector<ProtoField>& fields)
{
    fields.clear();
    size_t at = 0;
    while (at < data.size())
    {
        uint64_t key = 0;
        if (!ReadVarint(data, at, key))
            return false;
        ProtoField field;
        // The low three bits are the wire type and the rest is the field number: 0x22 is field 4
        // with type 2, 0x60 is field 12 with type 0.
        field.number = static_cast<uint32_t>(key >> 3);
        field.wireType = static_cast<uint32_t>(key & 7);
        if (field.wireType == 0)
        {
            if (!ReadVarint(data, at, field.varint))
                return false;
        }
        else if (field.wireType == 2)
        {
            uint64_t length = 0;
            // The length is compared with what is left, not added to the position, so a huge
            // length cannot wrap round and pass. The position never exceeds the size here, so the
            // subtraction cannot wrap either.
            if (!ReadVarint(data, at, length) || length > data.size() - at)
                return false;
            field.bytes = data.substr(at, static_cast<size_t>(length));
            at += static_cast<size_t>(length);
        }
        else
            return false;
        fields.push_back(field);
    }
    return true;
}

// Returns the first match, or null when there is none. The pointer leads into the given vector and
// is lost when that vector is decoded into again, since DecodeMessage clears it.
const ProtoField* FindField(const std::vector<ProtoField>& fields, uint32_t number)
{
    for (const ProtoField& field : fields)
        if (field.number == number)
            return &field;
    return nullptr;
}

// A temporary caches folder and bundle (with the given Info.plist entries) for one case.
class CrashReportFolders
{
public:
    explicit CrashReportFolders(const std::string& plistEntries = "<key>CFBundleIdentifier</key><string>com.ondrel/test</string>")
    {
        // A writable string is needed because mkdtemp replaces the X characters in place.
        std::string pattern = (fs::temp_directory_path() / "crashXXXXXX").string();
        m_Root = ::mkdtemp(pattern.data());
        fs::create_directories(m_Root / "bundle");
        std::ofstream(m_Root / "bundle" / "Info.plist") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                                        << plistEntries << "</dict></plist>\n";
        // Read before the override so the destructor can put it back; an empty value is restored
        // as null.
        m_PreviousBundle = PlatformGetBundleFolder();
        PlatformSetBundleFolder((m_Root / "bundle").c_str());
        // Only the path is set. The caches folder itself does not exist yet, so a test that places
        // files there must create it first.
        PlatformSetUserCachesFolder((m_Root / "caches").c_str());
        // Both resets come after the new paths are set, so that nothing remembered from the
        // previous case's bundle or crash values is carried into this one.
        NSBundle::ResetMainBundle();
        ResetCrashReportStateForTests();
    }
    // The overrides are undone before the files go. The removal takes an error code because an
    // exception leaving a destructor would end the process.
    ~CrashReportFolders()
    {
        PlatformSetUserCachesFolder(nullptr);
        PlatformSetBundleFolder(m_PreviousBundle.empty() ? nullptr : m_PreviousBundle.c_str());
        NSBundle::ResetMainBundle();
        ResetCrashReportStateForTests();
        std::error_code error;
        fs::remove_all(m_Root, error);
    }
    fs::path Caches() const { return m_Root / "caches"; }

private:
    fs::path m_Root;
    std::string m_PreviousBundle;
};

void PublishFixedValues()
{
    // Short texts keep the expected bytes readable. The empty display name shows that an empty
    // field is still written, and the session ID 300 is large enough to need two varint bytes.
    const std::pair<CrashReportText, const char*> kValues[] = {
        {kCrashAppBundleIdentifier, "com.a/b"}, {kCrashAppDisplayName, ""}, {kCrashAppShortVersion, "1.2"},
        {kCrashAppCloudProjectID, "p"}, {kCrashAppBundleVersion, "7"}, {kCrashAppBuildGUID, "g"}, {kCrashAppDeviceIdentifier, "d"},
        {kCrashAppCloudUserID, "c"}, {kCrashAppEngineVersion, "u1"}, {kCrashEngineVersion, "1"}, {kCrashDeviceOperatingSystem, "OS"},
        {kCrashDeviceModel, "M"}, {kCrashDeviceArchitecture, "A"}, {kCrashDeviceGraphicsName, "G"}};
    for (const auto& [which, text] : kValues)
        PublishCrashReportText(which, text);
    PublishCrashReportSessionID(300);
}

std::string MessageBytes()
{
    // The message is written through the descriptor and read back through the stream. Rewinding in
    // between is required, as both share one file position, which stands at the end after the
    // write.
    FILE* file = std::tmpfile();
    const size_t size = WriteEngineCrashMessage(::fileno(file));
    EXPECT_EQ(WriteEngineCrashMessage(-1), size); // the dry run counts the same bytes
    std::string bytes(size, '\0');
    std::rewind(file);
    EXPECT_EQ(std::fread(bytes.data(), 1, size, file), size);
    std::fclose(file);
    return bytes;
}

// Field 1 with 0x28 = 40 bytes of content, 42 with its two-byte header. The length is passed
// explicitly because the text contains a zero byte, where a plain C string would end. The literals
// are split since a hex escape takes in every hex digit after it: "\x07" followed directly by
// "com" would swallow the c.
const std::string kApplicationInfo = std::string("\x0a\x28"
                                                 "\x0a\x07"
                                                 "com.a/b"
                                                 "\x12\x00"
                                                 "\x1a\x03"
                                                 "1.2"
                                                 "\x22\x01"
                                                 "p"
                                                 "\x2a\x01"
                                                 "7"
                                                 "\x32\x01"
                                                 "g"
                                                 "\x38\xac\x02"
                                                 "\x42\x01"
                                                 "d"
                                                 "\x4a\x01"
                                                 "c"
                                                 "\x52\x02"
                                                 "u1"
                                                 "\x60\x08",
                                     42);
// Field 2, holding a single field 1 with the text "1". That digit stands in its own literal so it
// does not join the escape before it.
const std::string kEngineInfo("\x12\x03\x0a\x01"
                              "1",
    5);
// Field 3 with three texts of three bytes each, header included, hence the length 9. No split is
// needed because x, y and z are not hex digits.
const std::string kExceptionInfo("\x1a\x09\x0a\x01x\x12\x01y\x1a\x01z", 11);
// Field 4 with 4 + 3 + 3 + 3 = 13 bytes of content, which is the 0x0d in its header.
const std::string kDeviceInfo("\x22\x0d\x0a\x02OS\x12\x01M\x1a\x01"
                              "A\x22\x01G",
    15);

TEST(CrashReporting, MessageBytesWithAndWithoutTheManagedException)
{
    CrashReportFolders folders;
    PublishFixedValues();
    // Without a recorded exception, field 3 is left out altogether instead of being written empty.
    // Once recorded, it takes its place between the engine and device parts.
    EXPECT_EQ(MessageBytes(), kApplicationInfo + kEngineInfo + kDeviceInfo);
    RecordUnhandledExceptionTexts("x", "y", "z");
    EXPECT_EQ(MessageBytes(), kApplicationInfo + kEngineInfo + kExceptionInfo + kDeviceInfo);
}

TEST(CrashReporting, InstallPreparesTheValuesAndTheCrashAppendsThem)
{
    CrashReportFolders folders("<key>CFBundleIdentifier</key><string>com.ondrel/test</string>"
                               "<key>CFBundleShortVersionString</key><string>3.1</string>");
    // The slash in the bundle identifier becomes an underscore, so the identifier stays one folder
    // name and does not open a level below "com.ondrel".
    const fs::path live = folders.Caches() / kPLCrashReporterDataFolderName / "com.ondrel_test" / "live_report.plcrash";
    EXPECT_EQ(GetLiveReportPath(), live.string());
    EXPECT_EQ(GetCrashReportsFolder(), (folders.Caches() / "CrashReports").string());

    g_LogLines.clear();
    SetNSLogSink(&CollectLog);
    InstallCrashCallback();
    // The first installation must be silent; only the repeated one below may log.
    EXPECT_TRUE(g_LogLines.empty());
    InstallCrashCallback();
    EXPECT_EQ(g_LogLines, std::vector<std::string>{"Crash callback already added!"});

    // The kit wrote its own record; the callback appends field 1000 after it.
    fs::create_directories(live.parent_path());
    // These two bytes are a complete field 1 with the varint 11. They must still come first
    // afterwards, which shows that the callback adds to the file and does not overwrite it.
    std::ofstream(live, std::ios::binary) << std::string("\x08\x0b", 2);
    EngineCrashCallback(nullptr, nullptr, nullptr);
    std::vector<ProtoField> report;
    ASSERT_TRUE(DecodeMessage(ReadBytes(live), report));
    ASSERT_EQ(report.size(), 2u);
    EXPECT_EQ(report[0].number, 1u);
    // An unknown field number can be appended to a protocol-buffers message without disturbing it.
    // The key is 1000 * 8 + 2 = 8002, so it takes two bytes, c2 3e.
    ASSERT_EQ(report[1].number, 1000u);
    std::vector<ProtoField> message;
    ASSERT_TRUE(DecodeMessage(report[1].bytes, message));
    ASSERT_EQ(message.size(), 3u); // no exception recorded
    std::vector<ProtoField> application, device;
    ASSERT_TRUE(DecodeMessage(FindField(message, 1)->bytes, application));
    ASSERT_TRUE(DecodeMessage(FindField(message, 4)->bytes, device));
    std::vector<uint32_t> numbers;
    for (const ProtoField& field : application)
        numbers.push_back(field.number);
    // Fields are written even when their value is still empty or zero, as with the display name
    // and the session ID checked below. Number 11 does not occur.
    EXPECT_EQ(numbers, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}));
    EXPECT_EQ(FindField(application, 1)->bytes, "com.ondrel/test");
    EXPECT_EQ(FindField(application, 2)->bytes, "");
    EXPECT_EQ(FindField(application, 3)->bytes, "3.1");
    EXPECT_EQ(FindField(application, 7)->varint, 0u);
    EXPECT_EQ(FindField(application, 10)->bytes.substr(0, 1), "u");
    EXPECT_EQ(FindField(application, 12)->varint, 8u);
    // No graphics name has been published at this point, so the prepared default is what a crash
    // would report.
    EXPECT_EQ(FindField(device, 4)->bytes, "Unknown");

    // The session values arrive later, through the list the online services client runs (on
    // its own thread in the player); the runtime's start-up registered the callback there.
    SetCrashReportSessionSource([](CrashReportSessionValues& values) {
        values.buildGUID = "guid";
        values.deviceIdentifier = "unknown";
        values.cloudUserID = "user";
    });
    // Has to run before the list is invoked, since it puts the callback on that list; otherwise
    // the session values would stay as they were.
    RegisterRuntimeInitializeAndCleanup::RunInitializations();
    std::thread session([] { EngineCallbackLists::Get().sessionStateChanged.Invoke(1, 77, 5); });
    // Joined before the source is cleared and the message read, so the callback has finished with
    // both.
    session.join();
    SetCrashReportSessionSource(nullptr);
    std::string appended = MessageBytes();
    ASSERT_TRUE(DecodeMessage(appended, message));
    ASSERT_TRUE(DecodeMessage(FindField(message, 1)->bytes, application));
    EXPECT_EQ(FindField(application, 6)->bytes, "guid");
    EXPECT_EQ(FindField(application, 7)->varint, 77u);
    EXPECT_EQ(FindField(application, 8)->bytes, "unknown");
    EXPECT_EQ(FindField(application, 9)->bytes, "user");

    // Without its folder the live report cannot be opened.
    fs::remove_all(live.parent_path());
    testing::internal::CaptureStderr();
    EngineCrashCallback(nullptr, nullptr, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not open the crashlog output file\n");
    SetNSLogSink(nullptr);
}

// The kit's four operations, each made to fail on request.
class FakeCrashKit : public OndrelPLCrashReporter
{
public:
    bool EnableCrashReporterAndReturnError(std::string* error) override
    {
        // The error text is written on failure only, as in the other operations, so a message in
        // the output can only come from the failure the case asked for.
        if (failEnable)
            *error = "no signals";
        return !failEnable;
    }
    bool HasPendingCrashReport() override { return pending; }
    bool LoadPendingCrashReportDataAndReturnError(std::vector<uint8_t>& data, std::string* error) override
    {
        // Counted before the failure check, so failed attempts are included.
        ++loads;
        if (failLoad)
        {
            *error = "unreadable";
            return false;
        }
        data.assign(report.begin(), report.end());
        return true;
    }
    bool PurgePendingCrashReportAndReturnError(std::string* error) override
    {
        if (failPurge)
        {
            *error = "busy";
            return false;
        }
        // Only a successful purge clears the pending state; a failed one leaves the report to be
        // found again.
        pending = false;
        return true;
    }
    void SetCrashCallbacks(const PLCrashReporterCallbacks&) override {}

    bool pending = true, failEnable = false, failLoad = false, failPurge = false;
    int loads = 0;
    std::string report = "report-bytes";
};

uint64_t FixedSeconds()
{
    // A fixed time makes the file name predictable: crash-1700000000.plcrash.
    return 1700000000;
}

TEST(CrashReporter, PendingReportIsSavedOnceWrittenAndKeptOtherwise)
{
    const struct
    {
        const char* name;
        // The fail flags go to the fake kit, while the two block flags put an obstacle in the real
        // folder so that creating the directory or writing the file fails.
        bool pending, failEnable, failLoad, failPurge, blockFolder, blockFile;
        // Compared as a prefix, because the folder case ends in an error text that depends on the
        // system.
        const char* output;
        bool stillPending;
        std::vector<std::string> files;
    } kCases[] = {
        {"saved", true, false, false, false, false, false, "CrashReporter: initialized\nCrashReporter: saved pending crash report.\n", false,
            {"crash-1700000000.plcrash"}},
        {"none", false, false, false, false, false, false, "CrashReporter: initialized\n", false, {}},
        {"enable fails", true, true, false, false, false, false, "CrashReporter: saved pending crash report.\n", false,
            {"crash-1700000000.plcrash"}},
        {"folder", true, false, false, false, true, false, "CrashReporter: initialized\nCrashReporter: could not create crash report directory: ", true, {}},
        {"load", true, false, true, false, false, false, "CrashReporter: initialized\nCrashReporter: failed to load crash report data: unreadable\n", true, {}},
        {"write", true, false, false, false, false, true, "CrashReporter: initialized\nCrashReporter: couldn't save crash report.\n", true, {}},
        {"purge", true, false, false, true, false, false,
            "CrashReporter: initialized\nCrashReporter: saved pending crash report.\nCrashReporter: couldn't remove pending report: busy\n", true,
            {"crash-1700000000.plcrash"}},
    };
    for (const auto& c : kCases)
    {
        CrashReportFolders folders;
        FakeCrashKit kit;
        kit.pending = c.pending;
        kit.failEnable = c.failEnable;
        kit.failLoad = c.failLoad;
        kit.failPurge = c.failPurge;
        const fs::path reports = folders.Caches() / "CrashReports";
        if (c.blockFolder)
        {
            // The parent has to exist first, as opening a stream for writing does not create
            // folders.
            fs::create_directories(folders.Caches());
            std::ofstream(reports) << "a file where the folder goes";
        }
        if (c.blockFile)
            fs::create_directories(reports / "crash-1700000000.plcrash.tmp");
        OndrelPLCrashReporter::SetSharedReporter(&kit);
        SetCrashReporterClock(&FixedSeconds);
        g_LogLines.clear();
        SetNSLogSink(&CollectLog);
        testing::internal::CaptureStdout();
        SetUpCrashReporter();
        const std::string output = testing::internal::GetCapturedStdout();
        // Sink, clock and kit are all taken out before the checks. The kit lives on this loop's
        // stack, so the shared pointer must not outlast it.
        SetNSLogSink(nullptr);
        SetCrashReporterClock(nullptr);
        OndrelPLCrashReporter::SetSharedReporter(nullptr);

        EXPECT_EQ(output.substr(0, std::strlen(c.output)), c.output) << c.name;
        EXPECT_EQ(kit.pending, c.stillPending) << c.name;
        // The folder is made before the report is loaded, so a blocked folder means no load at
        // all. A failed load still counts as one.
        EXPECT_EQ(kit.loads, c.blockFolder || !c.pending ? 0 : 1) << c.name;
        // A kit that cannot be enabled is reported through NSLog and not on standard output. The
        // pending report is saved all the same.
        EXPECT_EQ(g_LogLines.size(), c.failEnable ? 1u : 0u) << c.name;
        if (c.failEnable)
        {
            EXPECT_EQ(g_LogLines[0], "CrashReporter: could not enable crash reporter: no signals") << c.name;
        }
        std::vector<std::string> files;
        // In the blocked folder case this path is a plain file, and iterating over it would throw.
        // The regular-file check below skips the directory planted under the .tmp name.
        if (fs::is_directory(reports))
            for (const auto& entry : fs::directory_iterator(reports))
                if (entry.is_regular_file())
                    files.push_back(entry.path().filename().string());
        EXPECT_EQ(files, c.files) << c.name;
        for (const std::string& file : files)
            EXPECT_EQ(ReadBytes(reports / file), kit.report) << c.name;
    }
}

TEST(CrashReporter, ReportsSavedInOneSecondKeepDistinctNames)
{
    CrashReportFolders folders;
    FakeCrashKit kit;
    OndrelPLCrashReporter::SetSharedReporter(&kit);
    SetCrashReporterClock(&FixedSeconds);
    testing::internal::CaptureStdout();
    for (const char* report : {"first", "second", "third"})
    {
        // Saving purges the report and clears this flag, so it must be raised again for each
        // round.
        kit.pending = true;
        kit.report = report;
        SetUpCrashReporter();
    }
    testing::internal::GetCapturedStdout();
    SetCrashReporterClock(nullptr);
    OndrelPLCrashReporter::SetSharedReporter(nullptr);
    const fs::path reports = folders.Caches() / "CrashReports";
    // The first report gets the plain name and later ones get -1 and -2, so none overwrites an
    // earlier one from the same second.
    EXPECT_EQ(ReadBytes(reports / "crash-1700000000.plcrash"), "first");
    EXPECT_EQ(ReadBytes(reports / "crash-1700000000-1.plcrash"), "second");
    EXPECT_EQ(ReadBytes(reports / "crash-1700000000-2.plcrash"), "third");
}

// ---- child processes ----

// Read at run time, so the compiler cannot turn the write below into a trap of its own.
volatile int* volatile g_Nowhere = nullptr;

// The write must reach the reporter as a real fault, not as the undefined-behaviour checker's report.
__attribute__((no_sanitize("undefined"))) void CrashWithTheReporter()
{
    // Set up before the fault so that the handlers are in place, and the exception texts are
    // recorded before it so that they end up in the report.
    SetUpCrashReporter();
    RecordUnhandledExceptionTexts("System.Exception", "bad", "at Game.Update()");
    *g_Nowhere = 1;
}

TEST(CrashReporterDeathTest, ChildCrashLeavesAReportThatTheNextStartSaves)
{
    // Forked without a new start, so the child writes into this case's temporary folders.
    GTEST_FLAG_SET(death_test_style, "fast");
    // Created in the parent and inherited by the children. A child ends by a signal or by _exit,
    // so this object's destructor does not run there and the files remain for the parent to read.
    CrashReportFolders folders;
    const fs::path live = folders.Caches() / kPLCrashReporterDataFolderName / "com.ondrel_test" / "live_report.plcrash";
    EXPECT_EXIT(CrashWithTheReporter(), testing::KilledBySignal(SIGSEGV), "");

    // Read before the second child starts, because that child moves the report away; the copy
    // serves for the comparison at the end.
    const std::string bytes = ReadBytes(live);
    std::vector<ProtoField> report;
    ASSERT_TRUE(DecodeMessage(bytes, report)) << bytes.size();
    const ProtoField* signal = FindField(report, kPLCrashRecordSignal);
    ASSERT_NE(signal, nullptr);
    std::vector<ProtoField> signalFields;
    ASSERT_TRUE(DecodeMessage(signal->bytes, signalFields));
    EXPECT_EQ(FindField(signalFields, 1)->varint, static_cast<uint64_t>(SIGSEGV));
    // The write goes through a null pointer, so the recorded address is 0.
    EXPECT_EQ(FindField(signalFields, 3)->varint, 0u); // the fault address
    EXPECT_NE(FindField(report, kPLCrashRecordThreadID), nullptr);
    const ProtoField* engine = FindField(report, kEngineCrashMessageField);
    ASSERT_NE(engine, nullptr);
    std::vector<ProtoField> message;
    ASSERT_TRUE(DecodeMessage(engine->bytes, message));
    // One more than in the install test, because an exception was recorded before the crash.
    ASSERT_EQ(message.size(), 4u);
    std::vector<ProtoField> exception;
    ASSERT_TRUE(DecodeMessage(FindField(message, 3)->bytes, exception));
    EXPECT_EQ(FindField(exception, 2)->bytes, "bad");

    // The next start (another child) moves it into the crash-report folder.
    EXPECT_EXIT(
        {
            SetUpCrashReporter();
            std::fflush(stdout);
            ::_exit(0);
        },
        testing::ExitedWithCode(0), "");
    std::vector<fs::path> saved;
    for (const auto& entry : fs::directory_iterator(folders.Caches() / "CrashReports"))
        saved.push_back(entry.path());
    ASSERT_EQ(saved.size(), 1u);
    // The child uses the real clock, so only the start of the name can be checked. Searching
    // backwards from position 0 matches at the very beginning or not at all.
    EXPECT_EQ(saved[0].filename().string().rfind("crash-", 0), 0u);
    EXPECT_EQ(ReadBytes(saved[0]), bytes);
    EXPECT_FALSE(fs::exists(live));
}

// Kept out of line so that the exception really leaves one function and travels into the noexcept
// caller.
[[gnu::noinline]] void ThrowLostException()
{
    throw std::runtime_error("lost on the way");
}

// The exception leaves a function that may not throw, so it reaches std::terminate.
void ThrowPastEverything() noexcept
{
    // Must be installed before the reporter is set up, so that the reporter finds it as the
    // earlier handler. Exit code 7 then proves that control was passed on to it.
    std::set_terminate([] {
        std::fputs("previous handler\n", stderr);
        ::_exit(7);
    });
    SetUpCrashReporter();
    ThrowLostException();
}

TEST(CrashReporterDeathTest, UncaughtExceptionIsLoggedOnceThenPassedOn)
{
    // Forked without a new start, so the child writes into this case's temporary folders.
    GTEST_FLAG_SET(death_test_style, "fast");
    CrashReportFolders folders;
    EXPECT_EXIT(ThrowPastEverything(), testing::ExitedWithCode(7),
        "Uncaught exception: std::runtime_error: lost on the way.*previous handler");
    // Either signal is accepted, since a trap instruction raises a different one depending on the
    // processor. The signal number means something only once WIFSIGNALED is true.
    EXPECT_EXIT(TriggerCrash(), [](int status) { return WIFSIGNALED(status) && (WTERMSIG(status) == SIGILL || WTERMSIG(status) == SIGTRAP); },
        "");
}
} // namespace CrashReporterTestsDetail
