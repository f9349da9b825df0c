// Achievements through the local service: the progress cache's suppression across a process's
// reports, loads and resets, progress that is no number or out of range, the achievement
// records, and description loads with their images.
#include "Tests/PlatformDependent/iPhonePlayer/GameCenter/GameCenterTestSupport.h"

#include <cmath>
#include <limits>

#include "Tests/Support/Managed/GameCenterFixture/GameCenterFixture.h"

namespace
{
// The fractional dates are there for the truncation test, and the two percentages give one
// achievement that can still rise and one that cannot.
const char* const kAchievementsState = R"({"localPlayer": {"playerID": "G:1", "alias": "Wren"},
  "achievements": [{"identifier": "lantern-lit", "percentComplete": 50, "lastReportedDate": 1700000000.9},
                   {"identifier": "harbour-found", "percentComplete": 100, "hidden": true, "lastReportedDate": -1.5}]})";
} // namespace

// The steps share one cache, so their order matters. A report goes out only if it beats the cached
// progress; otherwise the callback gets 0 and the kit sees nothing. The reset leaves the cache
// alone: lantern-lit still stands at 60 there, so 55 is held back. The load then returns the
// emptied list and replaces the cache, and the same 55 goes out.
TEST_F(GameCenterTest, TheProgressCacheReportsOnlyWhatRaisesTheProgress)
{
    UseLocal(kAchievementsState);
    SignIn();
    struct Step
    {
        const char* name;
        const char* identifier; // null: a reset; "": a load of the achievements
        double progress;
        std::vector<std::string> calls;
        std::vector<std::string> reported; // what reached the kit
        // Counts logged problems. Clamping and a value that is no number log one each, while a
        // report held back by the cache or refused by the service logs none.
        size_t problems;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Has to outlive the steps, which keep only a pointer to its characters.
    const std::string megabyte(1 << 20, 'x');
    const Step steps[] = {
        // The first report loads the achievements first, then compares with what they hold.
        {"50 over the stored 50", "lantern-lit", 50, {"ProgressCallbackWrapper p 0"}, {}, 0},
        {"60 over 50", "lantern-lit", 60, {"ProgressCallbackWrapper p 1"}, {"report achievement lantern-lit 60"}, 0},
        {"anything over a completed one", "harbour-found", 100, {"ProgressCallbackWrapper p 0"}, {}, 0},
        {"beyond 100, clamped, over a completed one", "harbour-found", 250, {"ProgressCallbackWrapper p 0"}, {}, 1},
        {"an identifier the cache lacks", "new-one", 10, {"ProgressCallbackWrapper p 1"}, {"report achievement new-one 10"}, 0},
        {"the same again", "new-one", 10, {"ProgressCallbackWrapper p 0"}, {}, 0},
        {"no number", "new-one", nan, {"ProgressCallbackWrapper p 0"}, {}, 1},
        {"an identifier of 1 MB, which the service refuses", megabyte.c_str(), 10, {"ProgressCallbackWrapper p 0"}, {}, 0},
        {"below 0, clamped to 0", "other", -5, {"ProgressCallbackWrapper p 1"}, {"report achievement other 0"}, 1},
        {"a reset", nullptr, 0, {"TriggerResetAchievementCallback 1"}, {"reset achievements"}, 0},
        {"below the old progress after the reset", "lantern-lit", 55, {"ProgressCallbackWrapper p 0"}, {}, 0},
        {"a load replaces the cache", "", 0, {"AchievementCallbackWrapper load []"}, {}, 0},
        {"the same report after the load", "lantern-lit", 55, {"ProgressCallbackWrapper p 1"}, {"report achievement lantern-lit 55"}, 0},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        if (step.identifier == nullptr)
            platform->ResetAllAchievements();
        else if (*step.identifier == 0)
            platform->LoadAchievements(Text("load"));
        else
            platform->ReportProgress(step.identifier, step.progress, Text("p"));
        // Lets the step finish before the kit's records and the log are read. Each read takes what
        // is there, so a step sees only its own entries.
        std::vector<std::string> calls = Settle();
        EXPECT_EQ(calls, step.calls);
        std::vector<std::string> records = kit->TakeRecords();
        EXPECT_EQ(records, step.reported);
        EXPECT_EQ(TakeProblems().size(), step.problems);
    }
    EXPECT_EQ(platform->CachedProgress("lantern-lit"), 55.0);
}

// Covers two points of failure. With loading offline, the first report stops at its preliminary
// load and no cache comes into being. With reporting and resetting offline, the load succeeds and
// the cache exists, but both operations still answer 0.
TEST_F(GameCenterTest, AFailedReportOrPreliminaryLoadAnswersZero)
{
    // Overwrites the state's last character, its closing brace, with an errors member and a new
    // closing brace.
    UseLocal(std::string(kAchievementsState).replace(std::string(kAchievementsState).size() - 1, 1,
        R"(, "errors": {"loadAchievements": "offline"}})"));
    SignIn();
    platform->ReportProgress("lantern-lit", 70, Text("p"));
    EXPECT_EQ(Settle(), std::vector<std::string>{"ProgressCallbackWrapper p 0"});
    EXPECT_FALSE(platform->HasProgressCache());
    // A failed load passes no achievements and keeps the cache as it was.
    platform->LoadAchievements(Text("load"));
    EXPECT_EQ(Settle(), std::vector<std::string>{"AchievementCallbackWrapper load []"});

    UseLocal(std::string(kAchievementsState).replace(std::string(kAchievementsState).size() - 1, 1,
        R"(, "errors": {"reportAchievements": "offline", "resetAchievements": "offline"}})"));
    SignIn();
    platform->ReportProgress("lantern-lit", 70, Text("p"));
    EXPECT_EQ(Settle(), std::vector<std::string>{"ProgressCallbackWrapper p 0"});
    platform->ResetAllAchievements();
    EXPECT_EQ(Settle(), std::vector<std::string>{"TriggerResetAchievementCallback 0"});
    // The cached object took the new progress when it was reported, whatever came of it.
    EXPECT_EQ(platform->CachedProgress("lantern-lit"), 70.0);
}

// Dates are cut toward zero, not rounded down: 1700000000.9 becomes 1700000000 and -1.5 becomes
// -1, not -2. The completed flag follows from the percentage, since the state does not give one.
TEST_F(GameCenterTest, AchievementRecordsCarryPercentAsDoubleAndDatesTruncated)
{
    UseLocal(kAchievementsState);
    SignIn();
    platform->LoadAchievements(Text("load"));
    EXPECT_EQ(Settle(), std::vector<std::string>{"AchievementCallbackWrapper load [lantern-lit 50 completed 0 hidden 0 date 1700000000; "
                                                 "harbour-found 100 completed 1 hidden 1 date -1]"});
    EXPECT_EQ(platform->CachedProgress("harbour-found"), 100.0);
    // A date that is no number becomes 0, and one beyond 32 bits stops at the largest value,
    // 2147483647, so that the conversion never overflows.
    EXPECT_EQ(GameCenter::DateToRecordSeconds(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(GameCenter::DateToRecordSeconds(1e12), std::numeric_limits<int32_t>::max());
}

TEST_F(GameCenterTest, DescriptionLoadsSendEachRecordThenTheImagesThatLoaded)
{
    // The photo's text is spliced into the JSON between two raw strings. The second description
    // leaves out its title, texts and image, which shows in the expected line as runs of spaces
    // between the fields.
    const std::string descriptions = R"({"localPlayer": {"playerID": "G:1", "alias": "Wren"}, "achievementDescriptions": [
        {"identifier": "lantern-lit", "title": "Lamplighter", "achievedDescription": "Lit", "unachievedDescription": "Dark",
         "maximumPoints": 10, "image": ")" + GameCenterPhoto(3, 2) +
                                     R"("},
        {"identifier": "harbour-found", "hidden": true, "maximumPoints": 5}]})";
    UseLocal(descriptions);
    SignIn();
    platform->LoadAchievementDescriptions(Text("descriptions"));
    // The records (image always null), the one image that loaded, then the trigger.
    EXPECT_EQ(Settle(), (std::vector<std::string>{"ClearAchievementDescriptions 2",
                            "SetAchievementDescription 0 lantern-lit Lamplighter image null Lit Dark hidden 0 points 10",
                            "SetAchievementDescription 1 harbour-found  image null   hidden 1 points 5", "SetAchievementDescriptionImage 0 3x2",
                            "TriggerAchievementDescriptionCallback descriptions"}));
    // Exactly one texture may exist, because only the first description has an image; the gradient
    // check shows that its pixels arrived as well as its size.
    const std::vector<int32_t> textures = GameCenterFixture::TakeTextures();
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_TRUE(TextureHoldsGradient(textures[0], 3, 2));

    // None: the clear directly, the trigger in a later frame.
    UseLocal(R"({"localPlayer": {"playerID": "G:1"}})");
    SignIn();
    platform->LoadAchievementDescriptions(Text("none"));
    // Frames are stepped by hand from here on, since Settle gathers calls across frames and would
    // hide which frame each one came in.
    kit->WaitUntilIdle();
    Pump();
    EXPECT_EQ(Calls(), std::vector<std::string>{"ClearAchievementDescriptions 0"});
    Pump();
    EXPECT_EQ(Calls(), std::vector<std::string>{"TriggerAchievementDescriptionCallback none"});

    // A failed load: the clear and the trigger, both queued, in two frames.
    UseLocal(R"({"localPlayer": {"playerID": "G:1"}, "errors": {"loadAchievementDescriptions": "offline"}})");
    SignIn();
    platform->LoadAchievementDescriptions(Text("failed"));
    kit->WaitUntilIdle();
    Pump();
    // The first frame only puts the clear and the trigger in the queue; they are delivered in the
    // two frames after it, clear first, so scripts never get the trigger with old descriptions
    // still in place.
    EXPECT_EQ(Calls(), std::vector<std::string>{});
    Pump();
    EXPECT_EQ(Calls(), std::vector<std::string>{"ClearAchievementDescriptions 0"});
    Pump();
    EXPECT_EQ(Calls(), std::vector<std::string>{"TriggerAchievementDescriptionCallback failed"});
}
