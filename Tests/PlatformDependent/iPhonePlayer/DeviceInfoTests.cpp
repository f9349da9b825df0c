/*
 * Checks the answers that device and application queries give when their inputs are staged: a
 * device profile set in memory, and files such as Info.plist or a provisioning profile written to
 * a temporary folder. The answers are cached, so a test first stages its input, then drops the
 * caches, then asks. Use does this for device profiles and WriteInfo for property lists;
 * ResetFacts alone drops the caches and stands in for a restart of the process. Readers of the
 * host machine take a root folder instead, which lets tests build small trees of firmware and
 * kernel files. TearDown undoes the profile and both folder overrides, since they are global to
 * the test program.
 */
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Folders/BundlePath.h"
#include "Platform/Folders/UserDomainFolders.h"
#include "Platform/Foundation/ExtendedAttributes.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/Foundation/RuntimeMethods.h"
#include "Platform/SystemInfo/SystemInfo.h"
#include "Platform/UIKit/DeviceProfile.h"
#include "Platform/UIKit/UIDevice.h"
#include "PlatformDependent/iPhonePlayer/ApplicationInfo.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"

// Device facts over device profiles, and application facts over generated bundles.
class DeviceFactsTest : public ::testing::Test
{
protected:
    // Both folders are redirected before Use runs, because Use ends by dropping the caches;
    // whatever is computed after that comes from the temporary folder.
    void SetUp() override
    {
        PlatformSetUserLibraryFolder((m_Folder / "Library").c_str());
        SetBundlePath(m_Folder.path.c_str());
        Use([](DeviceProfile&) {});
    }
    void TearDown() override
    {
        ResetDeviceProfile();
        ResetFacts();
        PlatformSetUserLibraryFolder(nullptr);
        SetBundlePath(nullptr);
        NSBundle::ResetMainBundle();
    }
    // Builds a fresh profile from the defaults on each call, so changes do not add up. A second
    // Use that sets only systemVersion loses the name and model given to the first.
    template<class F>
    void Use(F change)
    {
        DeviceProfile profile = DeviceProfile::Defaults();
        // The flag stays set when a row empties the list, so the profile then states that there
        // are no languages, which is the case the rows with {} test.
        profile.hasLanguages = true;
        profile.languages = {"en-US"};
        change(profile);
        // The profile has to be in place before the caches go, or an answer computed in between
        // would keep the old profile's value.
        SetDeviceProfile(profile);
        ResetFacts();
    }
    // Leaves the device profile, the folder overrides and the files on disk untouched. What still
    // holds after this call was therefore read again from one of them, which is how the vendor
    // identifier test imitates a restart.
    static void ResetFacts()
    {
        RuntimeMethodSlotBase::ResetAll();
        ResetDeviceInfoCaches();
        ResetApplicationInfoCaches();
        NSUserDefaults::ResetStandardUserDefaults();
        NSBundle::ResetMainBundle();
    }
    // Replaces the whole property list, so keys from an earlier call are gone, and drops the
    // caches so that the next query parses the new text.
    void WriteInfo(const std::string& entries)
    {
        m_Folder.Write("Info.plist", "<plist><dict>" + entries + "</dict></plist>");
        ResetFacts();
    }

    TemporaryFolder m_Folder;
};

// Numbers missing from the model table still get an answer from their family: iPhone2,2 and the
// comma-less iPhone1 give 10001, iPad6,5 and iPad5,0 give 10002, iPod9,1 gives 10003. A name of no
// family, x86_64, gives 0 for both generation and density. The stylus depends on the full model:
// iPad6,3 has it while iPad6,11, with the same major number, does not.
TEST_F(DeviceFactsTest, GenerationDensityAndStylusByModel)
{
    const struct
    {
        const char* model;
        int generation;
        float dpi;
        bool stylus;
    } rows[] = {
        {"iPhone10,6", 39, 458, false}, {"iPad6,11", 34, 264, false}, {"iPad6,5", 10002, 264, false}, {"iPhone5,3", 17, 326, false},
        {"iPhone5,2", 13, 326, false}, {"iPad4,7", 23, 326, false}, {"iPad5,0", 10002, 264, false}, {"x86_64", 0, 0, false},
        {"iPad6,3", 30, 264, true}, {"iPad6,8", 27, 264, true}, {"iPad7,1", 35, 264, true}, {"iPad7,4", 36, 264, true},
        {"iPhone11,8", 42, 326, false}, {"iPhone11,2", 40, 458, false}, {"iPhone2,1", 3, 163, false}, {"iPhone2,2", 10001, 326, false},
        {"iPod4,1", 9, 326, false}, {"iPod9,1", 10003, 326, false}, {"iPad2,5", 15, 163, false}, {"iPhone1", 10001, 326, false},
    };
    for (const auto& row : rows)
    {
        // Resets the cached model, generation and density too; without that the second row would
        // still see the first row's answers.
        Use([&](DeviceProfile& p) { p.model = row.model; });
        EXPECT_STREQ(GetDeviceModel(), row.model);
        EXPECT_EQ(GetDeviceGeneration(), row.generation) << row.model;
        // Exact comparison of floats works here because the densities are small whole numbers,
        // which a float holds without rounding.
        EXPECT_EQ(GetDeviceDPI(), row.dpi) << row.model;
        EXPECT_EQ(DeviceSupportsStylus(), row.stylus) << row.model;
        EXPECT_EQ(IsIPhone(), std::strncmp(row.model, "iPhone", 6) == 0) << row.model;
    }
}

// The list holds 18 names and a terminating null, so index 17 is the last font and index 18 ends
// the walk. The language changes the order at the front; an empty language list gives the same
// first and fourth fonts as Japanese.
TEST_F(DeviceFactsTest, FontFallbackListFollowsThePreferredLanguage)
{
    const struct
    {
        std::vector<std::string> languages;
        const char* first;
        const char* fourth;
    } rows[] = {
        {{"zh-Hans-CN"}, "Heiti TC", "Apple SD Gothic Neo"},
        {{"ko-KR"}, "Apple SD Gothic Neo", "Heiti SC"},
        {{"ja-JP"}, "Hiragino Kaku Gothic ProN", "Apple SD Gothic Neo"},
        {{}, "Hiragino Kaku Gothic ProN", "Apple SD Gothic Neo"}, // no preferred language
    };
    for (const auto& row : rows)
    {
        Use([&](DeviceProfile& p) { p.languages = row.languages; });
        const char* const* list = GetFontFallbackList();
        EXPECT_STREQ(list[0], row.first);
        EXPECT_STREQ(list[3], row.fourth);
        EXPECT_STREQ(list[17], ".LastResort");
        EXPECT_EQ(list[18], nullptr);
        // Compares addresses, not names: a second call has to hand back the same array.
        EXPECT_EQ(GetFontFallbackList(), list) << "made once";
        EXPECT_EQ(GetPreferredLanguage() == nullptr, row.languages.empty());
    }
}

// EXPECT_STREQ compares text while EXPECT_EQ on two char pointers compares addresses. The second
// form is used to show that a repeated query returns the same stored copy and that callers may
// keep the pointer between calls.
TEST_F(DeviceFactsTest, TextAnswersAreCopiesMadeOnce)
{
    Use([](DeviceProfile& p) {
        p.name = "Test Phone";
        p.systemVersion = "10.3.3";
        p.model = "iPhone10,6";
    });
    const char* name = GetDeviceName();
    EXPECT_STREQ(name, "Test Phone");
    EXPECT_EQ(GetDeviceName(), name);
    EXPECT_STREQ(GetSystemName(), "iOS");
    EXPECT_EQ(GetSystemVersion(), GetSystemVersion());
    EXPECT_STREQ(GetOperatingSystem().c_str(), "iOS 10.3.3");
    // Major times 10000 plus minor times 100 plus patch: 10.3.3 gives 100000 + 300 + 3. A missing
    // patch counts as 0, so 9.3 gives 90300 below.
    EXPECT_EQ(GetOSVersionNumber(), 100303);
    EXPECT_EQ(GetDocumentsPath(), GetDocumentsPath());
    EXPECT_STREQ(GetLibraryPath(), (m_Folder / "Library").c_str());
    EXPECT_EQ(GetAdvertisingIdentifier(), nullptr);
    EXPECT_FALSE(IsAdvertisingTrackingEnabled());
    // Both outputs start with values that differ from the expected ones, so the checks fail if the
    // call succeeds without writing them.
    core::string advertising = "x";
    bool tracking = true;
    EXPECT_TRUE(GetAdvertisingInfo(advertising, tracking));
    EXPECT_STREQ(advertising.c_str(), "");
    EXPECT_FALSE(tracking);

    // The vendor identifier is a UUID kept in the library folder: the same after a restart.
    const std::string vendor = GetVendorIdentifier();
    EXPECT_TRUE(IsUUIDString(vendor)) << vendor;
    // In the 8-4-4-4-12 form, hyphens sit at 8 and 13, so index 14 is the version digit; 4 marks a
    // randomly generated UUID.
    EXPECT_EQ(vendor[14], '4');
    EXPECT_STREQ(GetDeviceUniqueIdentifier(), vendor.c_str());
    ResetFacts();
    EXPECT_EQ(GetVendorIdentifier(), vendor);
    // The identifier belongs to the folder, not to the device: an empty library folder leads to a
    // new one.
    PlatformSetUserLibraryFolder((m_Folder / "Other").c_str());
    ResetFacts();
    EXPECT_NE(GetVendorIdentifier(), vendor);

    Use([](DeviceProfile& p) { p.systemVersion = "9.3"; });
    EXPECT_EQ(GetOSVersionNumber(), 90300);
    Use([](DeviceProfile& p) { p.systemVersion = "11.4"; });
    EXPECT_EQ(GetOSVersionNumber(), 110400);
}

// A value of 0 in the profile is an answer in its own right and is returned as 0; only a profile
// that leaves the memory unset falls back to the host. For graphics memory, 2048 still gives 512
// while 3000 gives 1024, and a system with 1 MB gives 0.
TEST_F(DeviceFactsTest, MemoryProcessorsWideColourAndReachability)
{
    const std::pair<long long, int> memory[] = {{2000, 512}, {3000, 1024}, {2048, 512}, {0, 0}, {1, 0}};
    for (const auto& [system, graphics] : memory)
    {
        // The init-capture gives the lambda a name of its own, because C++17 does not let a lambda
        // capture a structured binding directly.
        Use([&system = system](DeviceProfile& p) { p.memoryMB = system; });
        EXPECT_EQ(GetSystemMemoryMB(), system);
        EXPECT_EQ(GetGraphicsMemoryMB(), graphics) << system;
    }
    Use([](DeviceProfile&) {});
    EXPECT_GT(GetSystemMemoryMB(), 0) << "the host's memory without a profile value";

    Use([](DeviceProfile& p) { p.processorCount = 6; });
    EXPECT_EQ(GetProcessorCountFromSysctl(), 6);

    const struct
    {
        const char* system;
        bool p3;
        bool wide;
    } colour[] = {{"11.4", true, true}, {"11.4", false, false}, {"9.3", true, false}}; // no gamut before 10.0
    for (const auto& row : colour)
    {
        Use([&](DeviceProfile& p) {
            p.systemVersion = row.system;
            p.wideColorDisplay = row.p3;
        });
        EXPECT_EQ(HasWideColorDisplay(), row.wide) << row.system;
    }

    const std::pair<int, int> reachability[] = {{0, 0}, {1, 1}, {2, 2}};
    for (const auto& [profile, answer] : reachability)
    {
        Use([&profile = profile](DeviceProfile& p) { p.reachability = profile; });
        EXPECT_EQ(GetInternetReachability(), answer);
    }
}

// Only the first language counts, so en-GB followed by fr gives 10. Chinese is split by script and
// region: zh-HK matches zh-Hant-TW at 41, zh-Hans-CN gives 40 and zh-SG falls back to 6. Old and
// new ISO codes agree, as iw and he both give 17. An unknown code, a single letter and an empty
// list all give 42.
TEST_F(DeviceFactsTest, SystemLanguageFromThePreferredLanguage)
{
    const std::pair<std::vector<std::string>, int> rows[] = {{{"zh-HK"}, 41}, {{"zh-Hant-TW"}, 41}, {{"zh-Hans-CN"}, 40}, {{"zh-SG"}, 6},
        {{"pt-BR"}, 28}, {{"sr"}, 31}, {{"hr-HR"}, 31}, {{"iw"}, 17}, {{"he"}, 17}, {{"in"}, 20}, {{"nb-NO"}, 26}, {{"en-GB", "fr"}, 10},
        {{"xx"}, 42}, {{"e"}, 42}, {{}, 42}};
    for (const auto& [languages, value] : rows)
    {
        Use([&languages = languages](DeviceProfile& p) { p.languages = languages; });
        EXPECT_EQ(GetSystemLanguage(), value) << (languages.empty() ? "(none)" : languages[0]);
    }
}

TEST_F(DeviceFactsTest, BackupExclusionAttribute)
{
    m_Folder.Write("file", "x");
    const std::string path = m_Folder / "file";
    // Removal reports whether there was something to remove: false here, true further down once
    // the attribute has been set.
    EXPECT_FALSE(SetExcludeFromBackup(path.c_str(), false)) << "removing an attribute the file never had";
    if (!SetExcludeFromBackup(path.c_str(), true))
        GTEST_SKIP() << "this file system keeps no user attributes";
    unsigned char value = 0;
    // The attribute is a single byte, so the returned size is 1 and the byte itself is 1.
    EXPECT_EQ(PlatformGetExtendedAttribute(path.c_str(), kBackupExclusionAttributeName, &value, 1), 1);
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(SetExcludeFromBackup(path.c_str(), false));
    EXPECT_FALSE(SetExcludeFromBackup(nullptr, true));
}

// The short version wins over CFBundleVersion, so the first list gives 1.2 and not 45; the second
// list lacks it and falls back to 45.
TEST_F(DeviceFactsTest, VersionIdentifierStoryboardAndImages)
{
    WriteInfo("<key>CFBundleIdentifier</key><string>com.example.game</string><key>CFBundleShortVersionString</key><string>1.2</string>"
              "<key>CFBundleVersion</key><string>45</string><key>UILaunchStoryboardName</key><string>Launch</string>");
    ApplicationInformation info;
    EXPECT_STREQ(GetBundleIdentifier(info).c_str(), "com.example.game");
    EXPECT_STREQ(GetAppVersion(info).c_str(), "1.2");
    EXPECT_STREQ(GetLaunchStoryboardName(), "Launch");
    WriteInfo("<key>CFBundleVersion</key><string>45</string>");
    // A new record, so that no value taken from the first property list can carry over.
    ApplicationInformation second;
    EXPECT_STREQ(GetAppVersion(second).c_str(), "45");
    EXPECT_EQ(GetLaunchStoryboardName(), nullptr);

    const std::vector<core::string> images = GetLoadedImageNames();
    EXPECT_FALSE(images.empty());
    // The main program's own image has to be left out of the list of loaded images.
    for (const core::string& image : images)
        EXPECT_STRNE(image.c_str(), GetExecutablePathString().c_str());
    EXPECT_FALSE(IsARKitLoaded());
    EXPECT_STRNE(GetProcessorArchitectureName().c_str(), "");
}

// A profile for all devices gives 4. A non-empty device list gives 2 when get-task-allow is true,
// and 3 when it is false or there are no entitlements. Everything else, including an empty device
// list and a list that does not parse, gives 1, the same as having no profile.
TEST_F(DeviceFactsTest, InstallModeFromTheProvisioningProfile)
{
    // The explicit lengths keep the zero bytes. The trailer begins with one, so building it from a
    // plain C string would yield nothing, and a search that stops at the first NUL would not reach
    // the list behind the leading bytes.
    auto profile = [](const std::string& entries) {
        // The signed envelope around the property list is binary; the list is found by its tags.
        return std::string("0\x82\x1f\x01\x06\x09*\x86H\x86\xf7\r\x01\x07\x02\xa0", 17) +
               "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>" + entries + "</dict>\n</plist>" + std::string("\x00\xa0\x82", 3);
    };
    const std::string devices = "<key>ProvisionedDevices</key><array><string>00008020-001</string></array>";
    // The row without a profile has to come first: each later row overwrites the same file, and
    // none deletes it.
    const struct
    {
        const char* what;
        std::string contents; // empty: no profile
        int mode;
    } rows[] = {
        {"no profile", "", 1},
        {"all devices", profile("<key>ProvisionsAllDevices</key><true/>"), 4},
        {"devices, get-task-allow", profile(devices + "<key>Entitlements</key><dict><key>get-task-allow</key><true/></dict>"), 2},
        {"devices, no get-task-allow", profile(devices + "<key>Entitlements</key><dict><key>get-task-allow</key><false/></dict>"), 3},
        {"devices, no entitlements", profile(devices), 3},
        {"empty device list", profile("<key>ProvisionedDevices</key><array/>"), 1},
        {"no property list", "signed bytes but no list", 1},
        {"malformed list", profile("<key>ProvisionsAllDevices</key>"), 1},
        {"no closing tag", "<plist><dict><key>ProvisionsAllDevices</key><true/></dict>", 4},
    };
    for (const auto& row : rows)
    {
        if (!row.contents.empty())
            m_Folder.Write("embedded.mobileprovision", row.contents);
        ResetFacts();
        ApplicationInformation info;
        EXPECT_EQ(GetInstallMode(info), row.mode) << row.what;
        EXPECT_STREQ(GetInstallerName(info).c_str(), row.mode == 1 ? "Apple Store" : "") << row.what;
    }
    // A profile larger than 16 MiB is not read.
    m_Folder.Write("embedded.mobileprovision", profile("<key>ProvisionsAllDevices</key><true/>"));
    // Growing the file leaves the valid list at its front, which would give 4 if it were read. The
    // answer 1 therefore comes from the size alone, one byte over the limit.
    std::filesystem::resize_file(m_Folder / "embedded.mobileprovision", kMaxProvisioningProfileSize + 1);
    ResetFacts();
    ApplicationInformation big;
    EXPECT_EQ(GetInstallMode(big), 1);
}

// The sources are tried in order: device tree, DMI product name, then the machine name from uname.
// A source that is empty or holds a known placeholder passes the question on, and surrounding
// spaces and the newline are trimmed.
TEST_F(DeviceFactsTest, TheHostsModelAndNameComeFromItsFirmwareAndKernel)
{
    const std::string machine = ReadHostModel(m_Folder / "none"); // no firmware files: uname -m
    EXPECT_FALSE(machine.empty());
    const struct
    {
        const char* what;
        const char* deviceTree; // null: no file
        const char* dmi;
        std::string model;
    } rows[] = {
        {"device tree, NUL-ended", "Board Model B Rev 1.4\0", "Other", "Board Model B Rev 1.4"},
        {"DMI product name", nullptr, "  ThinkPad X1\n", "ThinkPad X1"},
        {"placeholder product name", nullptr, "To Be Filled By O.E.M.\n", machine},
        {"empty device tree", "", "Desk 5\n", "Desk 5"},
    };
    int index = 0;
    for (const auto& row : rows)
    {
        const std::string root = "case" + std::to_string(index++);
        // Adds one to the length to write the ending NUL, as the kernel's device tree files have.
        // The empty row thus writes a file of one zero byte, which must count as empty.
        if (row.deviceTree != nullptr)
            m_Folder.Write(root + "/sys/firmware/devicetree/base/model", std::string(row.deviceTree, std::strlen(row.deviceTree) + 1));
        m_Folder.Write(root + "/sys/class/dmi/id/product_name", row.dmi);
        EXPECT_EQ(ReadHostModel(m_Folder / root), row.model) << row.what;
    }
    m_Folder.Write("named/proc/sys/kernel/hostname", "desk-7\n");
    EXPECT_EQ(ReadHostName(m_Folder / "named"), "desk-7");
    EXPECT_FALSE(ReadHostName(m_Folder / "none").empty()) << "uname -n without the kernel's file";
    EXPECT_EQ(DeviceProfile::Defaults().model, ReadHostModel());
}

// Processor folders under cpufreq win over the processor list, and the fastest processor wins
// within either source. 2419500 kHz is 2419.5 MHz and rounds to 2420; 3000.4 rounds down to 3000.
// Unreadable text, a negative clock and the similar key "cpu MHz dynamic" are passed over, and 0
// means no clock was found.
TEST_F(DeviceFactsTest, ProcessorClockFromCpufreqElseTheProcessorList)
{
    const struct
    {
        const char* what;
        std::vector<std::pair<const char*, const char*>> files; // path below the root, text
        int mhz;
    } rows[] = {
        {"nothing to read", {}, 0},
        {"fastest cpufreq processor, kHz rounded",
            {{"sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "1800000\n"},
                {"sys/devices/system/cpu/cpu7/cpufreq/cpuinfo_max_freq", "2419500\n"},
                {"sys/devices/system/cpu/cpufreq/policy0/cpuinfo_max_freq", "9999999\n"}, // not a processor folder
                {"proc/cpuinfo", "cpu MHz\t\t: 900.000\n"}},
            2420},
        {"cpufreq unreadable: the processor list's fastest",
            {{"sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "unknown\n"},
                {"proc/cpuinfo", "processor\t: 0\ncpu MHz\t\t: 2095.076\nprocessor\t: 1\ncpu MHz\t\t: 3000.4\ncpu MHz dynamic: 9000\n"}},
            3000},
        {"a list without clocks", {{"proc/cpuinfo", "processor\t: 0\nBogoMIPS\t: 108.00\ncpu MHz\t\t: -5\n"}}, 0},
    };
    int index = 0;
    for (const auto& row : rows)
    {
        const std::string root = "clock" + std::to_string(index++);
        // Creates the root even for the row without files, so that row tests an empty folder and
        // not a missing one.
        m_Folder.Write(root + "/.keep", "");
        for (const auto& [path, text] : row.files)
            m_Folder.Write(root + "/" + path, text);
        EXPECT_EQ(ReadProcessorFrequencyMHz(m_Folder / root), row.mhz) << row.what;
    }
    EXPECT_GE(GetProcessorFrequencyMHz(), 0);
    EXPECT_EQ(GetProcessorFrequencyMHz(), ReadProcessorFrequencyMHz()) << "the machine's answer";
}

TEST_F(DeviceFactsTest, SandboxTypeFromThePackageFolderAndTheShell)
{
    // Writing a file inside apt creates the folder, which is what the first check looks for;
    // either path existing is enough to change the answer.
    m_Folder.Write("apt/lists", "");
    m_Folder.Write("bash", "");
    const std::string missing = m_Folder / "missing";
    EXPECT_EQ(SandboxTypeOfPaths((m_Folder / "apt/").c_str(), missing.c_str()), kSandboxTypeJailbroken);
    EXPECT_EQ(SandboxTypeOfPaths(missing.c_str(), (m_Folder / "bash").c_str()), kSandboxTypeJailbroken);
    EXPECT_EQ(SandboxTypeOfPaths(missing.c_str(), missing.c_str()), kSandboxTypeSandboxed);

    // Kept in the record once computed.
    ApplicationInformation info;
    const int32_t first = GetSandboxType(info);
    EXPECT_EQ(first, kSandboxTypeSandboxed); // the simulated device is not jailbroken
    EXPECT_EQ(info.sandboxType, first);
    info.sandboxType = kSandboxTypeSandboxed;
    EXPECT_EQ(GetSandboxType(info), kSandboxTypeSandboxed);
}
