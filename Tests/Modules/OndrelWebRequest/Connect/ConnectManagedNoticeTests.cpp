// The session tracker's notice to the managed analytics session class of the online services
// module: a script's handler hears each change with its arguments; and without the module nothing
// is logged.
#include <gtest/gtest.h>

#include "Modules/OndrelWebRequest/Connect/ConnectClock.h"
#include "Modules/OndrelWebRequest/Connect/OndrelConnectService.h"
#include "Platform/Folders/UserDomainFolders.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"
#include "Managed/OndrelEngine/OndrelConnectModule/AnalyticsSessionInfo.h"
#include "Runtime/Mono/ModuleScriptingClasses.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace ConnectManagedNoticeTest
{
using OndrelEngine::Analytics::AnalyticsSessionInfo;
using OndrelEngine::Analytics::AnalyticsSessionState;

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
        ScriptingTestHarness::ScriptingWorld world({"OndrelEngine.dll", "OndrelEngine.CoreModule.dll", OndrelEngine::kOndrelConnectModuleAssembly});
        ReleaseConnectScriptingClasses();
        std::vector<std::string> heard;
        auto handler = mr::New<AnalyticsSessionInfo::StateChangeHandler>(
            mr::FromLambda([&heard](AnalyticsSessionState state, int64_t session, int64_t elapsed, bool changed) {
                heard.push_back(std::to_string(static_cast<int32_t>(state)) + "," + std::to_string(session) + "," + std::to_string(elapsed) + "," +
                                (changed ? "true" : "false"));
            }));
        AnalyticsSessionInfo::add_sessionStateChanged(handler);
        OndrelConnectService tracker(&clock);
        tracker.SetState(OndrelConnectService::kSessionStarted);
        clock.milliseconds += 250;
        tracker.SetState(OndrelConnectService::kSessionPaused);
        AnalyticsSessionInfo::remove_sessionStateChanged(handler);
        EXPECT_EQ(heard, (std::vector<std::string>{"1," + std::to_string(id) + ",0,true", "2," + std::to_string(id) + ",250,false"}));
        ReleaseConnectScriptingClasses();
    }
    {
        // Without the module's scripts: nobody hears, and that is no fault.
        ScriptingTestHarness::ScriptingWorld world({"OndrelEngine.dll", "OndrelEngine.CoreModule.dll"});
        ScriptingTestHarness::LogEntryCapture log;
        ReleaseConnectScriptingClasses();
        OndrelConnectService tracker(&clock);
        tracker.SetState(OndrelConnectService::kSessionStarted);
        EXPECT_TRUE(log.Entries().empty());
        ReleaseConnectScriptingClasses();
    }
    NSUserDefaults::ResetStandardUserDefaults();
    PlatformSetUserLibraryFolder(nullptr);
}
} // namespace ConnectManagedNoticeTest
