// The session tracker's notice to the managed analytics session class, against a test assembly
// of that name: the static "CallSessionStateChanged" hears each change with its arguments; and
// without the class nothing is logged.
#include <gtest/gtest.h>

#include "Modules/OndrelWebRequest/Connect/ConnectClock.h"
#include "Modules/OndrelWebRequest/Connect/OndrelConnectService.h"
#include "Platform/Folders/UserDomainFolders.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"
#include "Tests/Support/Managed/ModuleCachesFixture/ModuleCachesFixture.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace ConnectManagedNoticeTest
{
namespace fixture = ModuleCachesFixture;

class StillClock final : public IConnectClock
{
public:
    uint64_t MillisecondsSinceStart() override { return milliseconds; }
    uint64_t MonotonicNanoseconds() override { return 0x12345678u; }
    int64_t WallMilliseconds() override { return 0; }
    uint64_t milliseconds = 1000;
};

TEST(OndrelConnectService, SessionChangesReachTheManagedSessionClass)
{
    ASSERT_TRUE(ScriptingTestHarness::EnsureRuntime());
    TemporaryFolder library;
    PlatformSetUserLibraryFolder(library.path.c_str());
    NSUserDefaults::ResetStandardUserDefaults();
    StillClock clock;
    const uint64_t id = OndrelConnectService::NewSessionId(0x12345678u);
    {
        ScriptingTestHarness::ScriptingWorld world({"OndrelEngine.dll", "OndrelEngine.CoreModule.dll", fixture::kConnectAssembly});
        fixture::Calls().clear();
        OndrelConnectService tracker(&clock);
        tracker.SetState(OndrelConnectService::kSessionStarted);
        clock.milliseconds += 250;
        tracker.SetState(OndrelConnectService::kSessionPaused);
        EXPECT_EQ(fixture::Calls(), (std::vector<std::string>{"CallSessionStateChanged(1," + std::to_string(id) + ",0,true)",
                                        "CallSessionStateChanged(2," + std::to_string(id) + ",250,false)"}));
    }
    {
        // Without the module's scripts: nobody hears, and that is no fault.
        ScriptingTestHarness::ScriptingWorld world({"OndrelEngine.dll", "OndrelEngine.CoreModule.dll"});
        ScriptingTestHarness::LogEntryCapture log;
        fixture::Calls().clear();
        OndrelConnectService tracker(&clock);
        tracker.SetState(OndrelConnectService::kSessionStarted);
        EXPECT_TRUE(fixture::Calls().empty());
        EXPECT_TRUE(log.Entries().empty());
    }
    NSUserDefaults::ResetStandardUserDefaults();
    PlatformSetUserLibraryFolder(nullptr);
}
} // namespace ConnectManagedNoticeTest
