// UsageMilestoneTracker over two runs with the preference file kept between them: the single
// instance, the launch count (strictly above the threshold, once per process), the play time
// (merged, saved on pause and quit, lost by a killed run), the reason table, and stored values of
// another type, negative or not a number.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Managed/OndrelEngine/CoreModule/PlayerPrefs.h"
#include "Platform/Folders/BundlePath.h"
#include "Platform/Folders/UserDomainFolders.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Tests/Game/Analytics/AnalyticsBehaviourTestSupport.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"

namespace UsageMilestoneTrackerTests
{
using namespace AnalyticsBehaviourTestSupport;
using Brelloq::UsageMilestoneTracker;
using OE::PlayerPrefs;

// Runs the tracker against a real preference file in a temporary folder and imitates several app
// starts within one test process. NewRun stands for a restart: objects, class-wide state and
// cached preferences go, and only what was saved to the file remains. A test therefore stores
// values, saves, calls NewRun and then makes a tracker, which loads its totals as it wakes. Frame
// time comes from g_Clock through a faked engine getter, so play time grows by exact steps.
struct Clock
{
    float delta = 0.0f;
};
Clock g_Clock;

// Built from the tracker's own constant, so the test reads and writes the very entry that the
// tracker uses.
mr::String PlayTimeKey()
{
    return mr::String::FromUtf16(UsageMilestoneTracker::kPlayTimeKey.data(), UsageMilestoneTracker::kPlayTimeKey.size());
}
mr::String LaunchKey()
{
    return mr::String::FromUtf16(UsageMilestoneTracker::kLaunchCountKey.data(), UsageMilestoneTracker::kLaunchCountKey.size());
}

class UsageMilestoneTrackerTest : public AnalyticsTest
{
protected:
    // Each test has its own folder, so totals stored by one test cannot reach another.
    TemporaryFolder folder;
    Fake delta{"OndrelEngine.Time::get_deltaTime", +[] { return g_Clock.delta; }};

    void SetUp() override
    {
        AnalyticsTest::SetUp();
        g_Clock = Clock();
        const std::string root = folder.path;
        std::filesystem::create_directories(root + "/Bundle");
        // The standard user defaults are filed under the bundle identifier, so the bundle needs
        // one. The stream is a temporary and closes at the end of the statement, so the file is
        // complete before NewRun.
        std::ofstream(root + "/Bundle/Info.plist", std::ios::binary)
            << "<plist><dict><key>CFBundleIdentifier</key><string>com.example.brelloq</string></dict></plist>";
        SetBundlePath((root + "/Bundle").c_str());
        PlatformSetUserLibraryFolder((root + "/Library").c_str());
        // Comes after both paths are set, so that a bundle or defaults object cached earlier is
        // dropped and the next use reads from the temporary folder.
        NewRun();
        UseConfig();
        // Switched off so that a tracker starts with the milestone not reached and each test
        // decides how to reach it.
        config->milestoneAtStart = false;
        config->areaOverride = u"Test"_ms;
    }
    void TearDown() override
    {
        AnalyticsTest::TearDown();
        // The cached defaults and bundle were made for this test's folders, so they are dropped
        // along with the paths and the next test does not inherit them.
        NSUserDefaults::ResetStandardUserDefaults();
        NSBundle::ResetMainBundle();
        PlatformSetUserLibraryFolder(nullptr);
        SetBundlePath(nullptr);
    }
    // As a new process would start: no objects, the preferences read from their file again, and
    // the tracker's class-wide state as its class initialiser leaves it.
    void NewRun()
    {
        harness.DestroyAllObjects();
        UsageMilestoneTracker::StaticsStorage().instance = nullptr;
        UsageMilestoneTracker::StaticsStorage().launchCounted = false;
        // Values that were set but not saved are lost here, so a test that stores something must
        // call PlayerPrefs::Save before NewRun.
        NSUserDefaults::ResetStandardUserDefaults();
        NSBundle::ResetMainBundle();
    }
    // The component wakes while it is being added, so the tracker returned has already read its
    // totals, counted the launch and possibly reached the milestone.
    mr::Ref<UsageMilestoneTracker> MakeTracker(const char* name = "Tracker")
    {
        GameObject& go = harness.NewGameObject(name);
        return GameTestSupport::Wrap<UsageMilestoneTracker>(*harness.AddScript<UsageMilestoneTracker>(go));
    }
};

TEST_F(UsageMilestoneTrackerTest, ASecondTrackerRemovesItsOwnObject)
{
    mr::Ref<UsageMilestoneTracker> first = MakeTracker("First");
    mr::Ref<UsageMilestoneTracker> second = MakeTracker("Second");
    harness.Step(1.0f / 60.0f);
    EXPECT_EQ(CountLog("UsageMilestoneTracker: a tracker exists already; this one removes its object"), 1);
    // The managed reference itself is still there; the engine's conversion to bool reports that
    // the object behind it is gone.
    EXPECT_FALSE(OE::Object::op_Implicit(second));
    // Compares object addresses, as the second tracker must not have taken the first one's place.
    EXPECT_EQ(UsageMilestoneTracker::S().instance.ObjectStart(), first.ObjectStart());
    // Its empty operations answer no deprecated engine message, so its script logs no warning.
    EXPECT_EQ(CountLog("was found on UsageMilestoneTracker"), 0);
}

TEST_F(UsageMilestoneTrackerTest, LaunchesCountOncePerProcessAndReachStrictlyAboveTheThreshold)
{
    config->trackLaunches = true;
    // With a threshold of 1 the first launch is not enough, as 1 is not above 1; the second
    // launch, counted as 2, is.
    config->launchThreshold = 1;
    mr::Ref<UsageMilestoneTracker> run1 = MakeTracker();
    EXPECT_EQ(run1->launchCount, 1);
    EXPECT_FALSE(run1->milestoneReached);
    // More trackers in the same process (after the first went) count nothing more.
    harness.DestroyAllObjects();
    // Only the instance is cleared and launchCounted stays set, so the next tracker is accepted as
    // the single one but must not count again. NewRun would clear both and make this a new launch.
    UsageMilestoneTracker::StaticsStorage().instance = nullptr;
    EXPECT_EQ(MakeTracker()->launchCount, 0) << "a later tracker of the process counts no launch";
    EXPECT_EQ(PlayerPrefs::GetInt(LaunchKey(), 0), 1);

    NewRun();
    mr::Ref<UsageMilestoneTracker> run2 = MakeTracker();
    // 2 is only possible if the first tracker saved its count itself, because the test never calls
    // Save before NewRun.
    EXPECT_EQ(run2->launchCount, 2);
    EXPECT_TRUE(run2->milestoneReached) << "reached at awake";
    EXPECT_EQ(PlayerPrefs::GetInt(LaunchKey(), 0), 2);
}

TEST_F(UsageMilestoneTrackerTest, PlayTimeMergesSavesOnPauseAndQuitAndAKilledRunLosesIt)
{
    config->trackPlayTime = true;
    config->playTimeThreshold = 300;
    config->reasonOnQuit = true;
    // Stands for the play time of an earlier run.
    PlayerPrefs::SetFloat(PlayTimeKey(), 250.0f);
    PlayerPrefs::Save();
    NewRun();

    mr::Ref<UsageMilestoneTracker> tracker = MakeTracker();
    EXPECT_FLOAT_EQ(tracker->playTime, 250.0f);
    g_Clock.delta = 0.5f;
    int frames = 0;
    // Play time reaches the milestone at the threshold itself, unlike launches: 250 + 100 × 0.5 is
    // exactly 300. The bound of 200 frames ends the loop if the milestone is never reached.
    while (!tracker->milestoneReached && frames < 200)
    {
        harness.Step(0.5f);
        ++frames;
    }
    EXPECT_EQ(frames, 100) << "50 more seconds of play";
    tracker->OnApplicationPause(true);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(PlayTimeKey(), 0.0f), 300.0f);

    // Ten more seconds, then the run is killed: they are lost.
    for (int i = 0; i < 20; ++i)
        harness.Step(0.5f);
    // The objects are destroyed with neither a pause nor a quit message, so the file still holds
    // the 300 saved at the pause and not 310.
    NewRun();
    tracker = MakeTracker();
    EXPECT_FLOAT_EQ(tracker->playTime, 300.0f);

    // Quit saves, then sets the quit reason (the milestone is reached at once at 300).
    harness.Step(0.5f);
    ASSERT_TRUE(tracker->milestoneReached);
    tracker->OnApplicationQuit();
    // One frame of 0.5 s on top of the 300 that were loaded.
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(PlayTimeKey(), 0.0f), 300.5f);
    EXPECT_EQ(tracker->pendingReason.ToUtf8(), "Quit");
}

TEST_F(UsageMilestoneTrackerTest, ReasonsFollowTheTriggersOnceTheMilestoneIsReached)
{
    mr::Ref<Brelloq::ReasonRule> design = mr::New<Brelloq::ReasonRule>();
    design->kind = 0;
    design->eventName = u"Level:Done"_ms;
    // A second rule equal to the first, so that the tracker has to cope with a duplicate in the
    // list.
    mr::Ref<Brelloq::ReasonRule> same = mr::New<Brelloq::ReasonRule>();
    same->kind = 0;
    same->eventName = u"Level:Done"_ms;
    mr::Ref<Brelloq::ReasonRule> purchase = mr::New<Brelloq::ReasonRule>();
    purchase->kind = 1;
    purchase->eventName = u"Coins"_ms;
    config->reasonRules->Add(design);
    config->reasonRules->Add(same);
    config->reasonRules->Add(purchase);
    config->reasonOnMilestone = true;
    mr::Ref<UsageMilestoneTracker> tracker = MakeTracker();
    mr::Ref<Brelloq::AnalyticsServices> services = Brelloq::AppServiceRoot::get_Settings();

    services->events->ReportEvent(u"Level:Done"_ms);
    EXPECT_EQ(tracker->pendingReason.ToUtf8(), "") << "nothing before the milestone";
    tracker->ReachMilestone();
    EXPECT_EQ(tracker->pendingReason.ToUtf8(), "Milestone");
    // A later match replaces the reason already pending, here "Milestone".
    services->events->ReportEvent(u"Level:Done"_ms);
    EXPECT_EQ(tracker->pendingReason.ToUtf8(), "Event:Level:Done");
    services->events->ReportEvent(u"Coins"_ms);
    EXPECT_EQ(tracker->pendingReason.ToUtf8(), "Event:Level:Done") << "a design event does not match a purchase rule";
    // A purchase arrives with kind 1, so the same name that failed as a design event now matches.
    services->business->ReportPurchase(u"Coins"_ms, u"EUR"_ms, 199);
    EXPECT_EQ(tracker->pendingReason.ToUtf8(), "Event:Coins");
    UsageMilestoneTracker::Notify(UsageMilestoneTracker::kEventTrigger, 0, nullptr);
    EXPECT_EQ(tracker->pendingReason.ToUtf8(), "Event:Coins") << "an event without a name matches nothing";

    // The reports above have filled the queue, so it is emptied to leave only what
    // ReportPendingReason sends.
    Brelloq::EventQueue::Reset();
    tracker->ReportPendingReason();
    EXPECT_EQ(Queued(), (std::vector<std::string>{"Design Usage:Reason:Event:Coins"}));

    // Suppressed: no reason is stored, and reporting sends the prefix alone.
    NewRun();
    mr::Ref<UsageMilestoneTracker> quiet = MakeTracker();
    quiet->suppressReasons = true;
    quiet->ReachMilestone();
    quiet->OnApplicationQuit();
    EXPECT_EQ(quiet->pendingReason.ToUtf8(), "");
    Brelloq::EventQueue::Reset();
    quiet->ReportPendingReason();
    EXPECT_EQ(Queued(), (std::vector<std::string>{"Design Usage:Reason:"}));
}

TEST_F(UsageMilestoneTrackerTest, StoredTotalsThatAreNotCountsReadAsZeroWithAWarning)
{
    config->trackPlayTime = true;
    config->trackLaunches = true;
    // High enough that neither expected launch count, 1 or 3, reaches the milestone.
    config->launchThreshold = 5;
    struct Row
    {
        const char* name;
        std::function<void()> store;
    };
    const Row rows[] = {
        {"other types", [] {
             PlayerPrefs::SetString(PlayTimeKey(), u"long"_ms);
             PlayerPrefs::SetString(LaunchKey(), u"many"_ms);
         }},
        {"negative", [] {
             PlayerPrefs::SetFloat(PlayTimeKey(), -4.0f);
             PlayerPrefs::SetInt(LaunchKey(), -3);
         }},
        {"not a number", [] {
             PlayerPrefs::SetFloat(PlayTimeKey(), std::nanf(""));
             PlayerPrefs::SetInt(LaunchKey(), 2);
         }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        NewRun();
        harness.Log().Clear();
        // Each row writes both entries, so nothing from the previous row, including the launch
        // count its tracker saved, is left to affect this one.
        row.store();
        PlayerPrefs::Save();
        // The second restart makes the tracker read the stored values from the file, as a real
        // start would.
        NewRun();
        mr::Ref<UsageMilestoneTracker> tracker = MakeTracker();
        EXPECT_EQ(tracker->playTime, 0.0f);
        EXPECT_EQ(CountLog("UsageMilestoneTracker: the stored play time is not a time of 0 or more; 0 is used"), 1);
        // Only the last row stores a valid count, so its 2 becomes 3 without a warning. In the
        // others the bad count is taken as 0 and this launch makes it 1.
        const bool badCount = std::string(row.name) != "not a number";
        EXPECT_EQ(tracker->launchCount, badCount ? 1 : 3);
        EXPECT_EQ(CountLog("UsageMilestoneTracker: the stored launch count is not a count of 0 or more; 0 is used"), badCount ? 1 : 0);
    }
}
} // namespace UsageMilestoneTrackerTests
