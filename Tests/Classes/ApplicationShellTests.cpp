/*
 * Drives the shell's start-up under pretended system versions and process states, then checks what
 * it leaves behind in process-wide state. A table row sets the device profile or a status file,
 * runs the start-up, and compares the version flags, method slots or console hook with the row's
 * expectations. Since that state outlives a row, each test clears what it is about to judge before
 * it acts, so a result cannot be left over from earlier. Hooks and paths pointing at test code or
 * files are taken out again afterwards.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/QuartzCore/DisplayLink.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIView.h"
#include "Tests/Classes/ShellFixture.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"

namespace
{
using ApplicationShellTest = ShellFixture;

// A comparison as text would put "10.3.1" before "8.0", because '1' sorts before '8'. The
// two-digit rows would then lose flags they are expected to have.
TEST_F(ApplicationShellTest, VersionFlagsCompareNumerically)
{
    const struct
    {
        const char* system;
        std::vector<const char*> set; // of the thirteen version flags
    } rows[] = {
        {"7.1", {}},
        {"8.0", {"8.0"}},
        {"9", {"8.0", "8.1", "8.2", "8.3"}}, // "9" orders before "9.0" and "9.1"
        {"9.3", {"8.0", "8.1", "8.2", "8.3", "9.0", "9.1"}},
        {"10.3.1", {"8.0", "8.1", "8.2", "8.3", "9.0", "9.1", "10.0", "10.1", "10.2", "10.3"}},
        {"11.4", {"8.0", "8.1", "8.2", "8.3", "9.0", "9.1", "10.0", "10.1", "10.2", "10.3", "11.0", "11.1", "11.2"}},
    };
    for (const auto& row : rows)
    {
        // The rows climb in version, so flags left from an earlier row would also be expected in
        // the next one and would hide a flag that was not set.
        g_SystemVersionFlags = ShellSystemVersionFlags();
        UseProfile(row.system);
        const ShellSystemVersionFlags& f = g_SystemVersionFlags;
        // The lowest row is 7.1, so these five hold in every row. For 7.1 itself the last one
        // shows that "or newer" includes the version named.
        EXPECT_TRUE(f.ios43orNewer && f.ios50orNewer && f.ios60orNewer && f.ios70orNewer && f.ios71orNewer) << row.system;
        const std::pair<const char*, bool> flags[] = {{"8.0", f.ios80orNewer}, {"8.1", f.ios81orNewer}, {"8.2", f.ios82orNewer},
            {"8.3", f.ios83orNewer}, {"9.0", f.ios90orNewer}, {"9.1", f.ios91orNewer}, {"10.0", f.ios100orNewer}, {"10.1", f.ios101orNewer},
            {"10.2", f.ios102orNewer}, {"10.3", f.ios103orNewer}, {"11.0", f.ios110orNewer}, {"11.1", f.ios111orNewer}, {"11.2", f.ios112orNewer}};
        std::vector<const char*> set;
        // The flags are visited in ascending order, and the row lists must keep that order because
        // the vectors are compared position by position.
        for (const auto& [version, value] : flags)
            if (value)
                set.push_back(version);
        // Converted to std::string because comparing const char* elements would compare addresses,
        // not text.
        EXPECT_EQ(std::vector<std::string>(set.begin(), set.end()), std::vector<std::string>(row.set.begin(), row.set.end())) << row.system;
    }
}

TEST_F(ApplicationShellTest, MissingMethodsAreAddedOnlyWhereTheSystemLacksThem)
{
    const struct
    {
        const char* system;
        // True where the start-up has to fill the slot. Neighbouring rows bracket the change: the
        // frame rate setter is added on 9.3 but no longer on 10.0, the safe area insets on 10.3
        // but not on 11.4.
        bool addsFramesPerSecond, addsNativeScale, addsMaximumFramesPerSecond, addsSafeAreaInsets;
    } rows[] = {
        {"11.4", false, false, false, false},
        {"10.3", false, false, false, true},
        {"10.0", false, false, true, true},
        {"9.3", true, false, true, true},
        {"7.1", true, true, true, true},
    };
    for (const auto& row : rows)
    {
        DeviceProfile profile = DeviceProfile::Defaults();
        profile.systemVersion = row.system;
        profile.maximumFramesPerSecond = 120; // tells the built-in answer from the added one
        SetDeviceProfile(profile);
        // Reset after the profile is in place and before the slots are read, so that methods added
        // in the previous row do not count as built in here.
        RuntimeMethodSlotBase::ResetAll();
        const auto fps = CADisplayLink::SetPreferredFramesPerSecondSlot().Get();
        const auto nativeScale = UIScreen::NativeScaleSlot().Get();
        const auto maximum = UIScreen::MaximumFramesPerSecondSlot().Get();
        const auto insets = UIView::SafeAreaInsetsSlot().Get();
        InitApplicationShell();
        EXPECT_EQ(CADisplayLink::SetPreferredFramesPerSecondSlot().Get() != fps, row.addsFramesPerSecond) << row.system;
        EXPECT_EQ(UIScreen::NativeScaleSlot().Get() != nativeScale, row.addsNativeScale) << row.system;
        EXPECT_EQ(UIScreen::MaximumFramesPerSecondSlot().Get() != maximum, row.addsMaximumFramesPerSecond) << row.system;
        EXPECT_EQ(UIView::SafeAreaInsetsSlot().Get() != insets, row.addsSafeAreaInsets) << row.system;
        // A method the system lacks must have had a null slot before start-up. On 9.3 three are
        // added, so only the native scale was there: 4 - 1 - 0 - 1 - 1 = 1.
        EXPECT_EQ((fps != nullptr) + (nativeScale != nullptr) + (maximum != nullptr) + (insets != nullptr),
            4 - row.addsFramesPerSecond - row.addsNativeScale - row.addsMaximumFramesPerSecond - row.addsSafeAreaInsets);

        // Every method answers now.
        UIScreen* screen = UIScreen::MainScreen();
        EXPECT_EQ(screen->MaximumFramesPerSecond(), row.addsMaximumFramesPerSecond ? 60 : 120) << row.system;
        EXPECT_EQ(screen->NativeScale(), screen->Scale());
        NSRef<UIView> view = MakeNSRef<UIView>();
        EXPECT_TRUE(view->SafeAreaInsets() == UIEdgeInsetsZero);
        NSRef<CADisplayLink> link = CADisplayLink::DisplayLinkWithTarget(nullptr);
        if (row.addsFramesPerSecond)
        {
            // The added method sets the frame interval of a 60 Hz screen.
            const std::pair<int, int64_t> intervals[] = {{30, 2}, {45, 1}, {60, 1}, {20, 3}, {120, 1}, {0, 1}};
            // The pairs follow whole division of 60 by the rate, with 1 as the least interval: 45
            // gives 1 and 20 gives 3, while 120 would give 0 and is expected as 1, as is a rate of
            // 0.
            for (const auto& [rate, interval] : intervals)
            {
                EXPECT_TRUE(link->SetPreferredFramesPerSecond(rate));
                EXPECT_EQ(link->FrameInterval(), interval) << rate;
                EXPECT_EQ(link->PreferredFramesPerSecond(), 0);
            }
        }
        else
        {
            EXPECT_TRUE(link->SetPreferredFramesPerSecond(30));
            EXPECT_EQ(link->PreferredFramesPerSecond(), 30);
        }
    }
}

TEST_F(ApplicationShellTest, TheCrashReporterIsSetUpFirst)
{
    static bool flagsSetWhenCalled;
    g_SystemVersionFlags = ShellSystemVersionFlags();
    SetCrashReporterSetupHook([] { flagsSetWhenCalled = g_SystemVersionFlags.ios43orNewer; });
    // Starts as true so that the test also fails when the hook is not called at all; only a call
    // made before the flags are set turns it false.
    flagsSetWhenCalled = true;
    InitApplicationShell();
    SetCrashReporterSetupHook(nullptr);
    EXPECT_FALSE(flagsSetWhenCalled);
    EXPECT_TRUE(g_SystemVersionFlags.ios43orNewer);
}

TEST_F(ApplicationShellTest, TheSystemConsoleWriterUnlessADebuggerIsAttached)
{
    TemporaryFolder folder;
    const struct
    {
        const char* status; // null: no status file
        bool installed;
    } rows[] = {
        {"Name:\tbrelloq\nTracerPid:\t0\n", true},
        {"Name:\tbrelloq\nTracerPid:\t4321\nUid:\t0\n", false},
        {"Name:\tbrelloq\n", true},
        {nullptr, true}, // unreadable: not traced
    };
    for (const auto& row : rows)
    {
        if (row.status != nullptr)
            folder.Write("status", row.status);
        SetProcessStatusPath(row.status != nullptr ? (folder / "status").c_str() : (folder / "missing").c_str());
        // Cleared for each row, otherwise the writer installed by the first row would still be
        // there in the traced row, which expects none.
        SetConsolePrintHook(nullptr);
        InitApplicationShell();
        EXPECT_EQ(GetConsolePrintHook() == &LogToSystemConsole, row.installed) << (row.status ? row.status : "(none)");
    }
    // The path lies in this test's temporary folder, so it must not stay set after the test.
    SetProcessStatusPath(nullptr);
}
} // namespace
