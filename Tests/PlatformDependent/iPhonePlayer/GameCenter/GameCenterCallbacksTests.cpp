// The Game Center callback protocol: the managed lookups, the queue's one delivery per frame in
// order, empty handles, managed exceptions, threads the runtime does not know, and results that
// arrive after shutdown or once the domain is gone.
#include "Tests/PlatformDependent/iPhonePlayer/GameCenter/GameCenterTestSupport.h"

#include <thread>

#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Tests/Support/Managed/GameCenterFixture/GameCenterFixture.h"

// Runs the lookup twice, first in a domain without the module, where each of the 26 names has to
// be logged as missing, then in one that has it, where none may be.
TEST(GameCenterScriptingClasses, LooksUpItsTwentySixNamesInOrderAndReportsTheMissingOnes)
{
    // The order must match the fields of GameCenterScriptingClasses, because the test pairs names
    // with fields by index.
    const char* const kNames[] = {"GameCenterPlatform", "AchievementCallbackWrapper", "AuthenticateCallbackWrapper", "ClearAchievementDescriptions",
        "ClearFriends", "ClearUsers", "LeaderboardCallbackWrapper", "PopulateLocalUser", "ProgressCallbackWrapper", "SafeSetUserImage",
        "ScoreCallbackWrapper", "ScoreLoaderCallbackWrapper", "SetAchievementDescription", "SetAchievementDescriptionImage", "SetFriendImage",
        "SetFriends", "SetUser", "SetUserImage", "TriggerAchievementDescriptionCallback", "TriggerFriendsCallbackWrapper",
        "TriggerResetAchievementCallback", "TriggerUsersCallbackWrapper", "GcAchievementData", "GcAchievementDescriptionData", "GcScoreData",
        "GcUserProfileData"};
    GameCenter::SetManagedAssemblyForTesting(GameCenterFixture::kModuleAssembly);
    // Puts the assembly name back on each way out, including the early return of a failed ASSERT,
    // so later tests do not look in the fixture's assembly.
    struct Restore
    {
        ~Restore() { GameCenter::SetManagedAssemblyForTesting(nullptr); }
    } restore;
    const std::string assembly = std::string("[") + GameCenterFixture::kModuleAssembly + "]";
    {
        // A script manager without the module: every name is reported, in the record's order.
        ScriptHarness::Harness harness;
        const GameCenterScriptingClasses* classes = GameCenterScriptingClasses::Get();
        ASSERT_NE(classes, nullptr);
        // Reads the record as an array of 26 pointers, which holds only while its fields are
        // nothing but consecutive pointers; another kind of field would shift or break the
        // comparison.
        const void* const* references = reinterpret_cast<const void* const*>(classes);
        std::vector<ScriptingTestHarness::LogEntryCapture::Entry> entries = harness.Log().Entries();
        // Has to stop the test on a mismatch, because the loop indexes the entries up to 25.
        ASSERT_EQ(entries.size(), 26u);
        for (size_t i = 0; i < 26; ++i)
        {
            EXPECT_EQ(references[i], nullptr) << kNames[i];
            const std::string name = kNames[i];
            // Index 0 and indexes 22 to 25 are classes; 1 to 21 are methods looked up on the
            // platform class, and their message names both the method and that class.
            const bool isClass = i == 0 || i >= 22;
            const std::string expected = isClass ? "Unable to find type " + assembly + "OndrelEngine.SocialPlatforms.GameCenter." + name
                                                 : "Unable to find method " + name +
                                                       " in " + assembly + "OndrelEngine.SocialPlatforms.GameCenter.GameCenterPlatform";
            EXPECT_EQ(entries[i].message, expected);
        }
    }
    // With it: nothing is missing (and the record of the first script manager is gone with it).
    ScriptHarness::Harness harness({GameCenterFixture::kModuleAssembly});
    // Fetched again because the first harness has ended; the pointer obtained in its block must
    // not be used here.
    const void* const* references = reinterpret_cast<const void* const*>(GameCenterScriptingClasses::Get());
    for (size_t i = 0; i < 26; ++i)
        EXPECT_NE(references[i], nullptr) << kNames[i];
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

// Queues four results of different shapes at once and pumps them out one by one. Each pump may
// deliver only the oldest, so a burst of results is spread over as many frames, and a fifth pump
// finds nothing.
TEST_F(GameCenterTest, QueuedResultsArriveOnePerFrameOldestFirst)
{
    GameCenterCallbackQueue& queue = GetGameCenterCallbackQueue();
    platform->GetPlatformState();
    queue.Queue("TriggerResetAchievementCallback", 1);
    queue.Queue("AuthenticateCallbackWrapper", 0, "no");
    queue.Queue("ScoreCallbackWrapper", GameCenterCallbackHandle::Acquire(Text("score")), 1);
    // An operation whose callback object was never given passes null.
    queue.Queue("TriggerUsersCallbackWrapper", GameCenterCallbackHandle::Acquire(nullptr));
    const char* const expected[] = {"TriggerResetAchievementCallback 1", "AuthenticateCallbackWrapper 0 no", "ScoreCallbackWrapper score 1",
        "TriggerUsersCallbackWrapper null"};
    for (const char* line : expected)
    {
        Pump();
        EXPECT_EQ(Calls(), std::vector<std::string>{line});
    }
    Pump();
    EXPECT_EQ(Calls(), std::vector<std::string>{});
}

// The failing entry counts as delivered: it leaves the queue, is not tried again, and the next
// frame moves on to the one behind it.
TEST_F(GameCenterTest, AManagedExceptionIsLoggedAndThePumpGoesOn)
{
    GameCenterCallbackQueue& queue = GetGameCenterCallbackQueue();
    platform->GetPlatformState();
    queue.Queue("TriggerUsersCallbackWrapper", GameCenterCallbackHandle::Acquire(Text("throw")));
    queue.Queue("TriggerUsersCallbackWrapper", GameCenterCallbackHandle::Acquire(Text("after")));
    Pump();
    // Checked between the two pumps, which ties the log entry to the first callback.
    EXPECT_EQ(harness->Log().Count("the callback failed"), 1u);
    Pump();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"TriggerUsersCallbackWrapper throw", "TriggerUsersCallbackWrapper after"}));
}

// A direct call runs managed code on the calling thread, so that thread must be attached while it
// lasts. The call may detach only a thread it attached itself; one that was attached before has to
// stay so.
TEST_F(GameCenterTest, ADirectCallFromAnUnknownThreadAttachesItForTheCallOnly)
{
    platform->GetPlatformState();
    struct Case
    {
        const char* name;
        bool attachedBefore;
    };
    for (const Case c : {Case{"an unknown thread", false}, Case{"an attached thread", true}})
    {
        SCOPED_TRACE(c.name);
        // Starts opposite to what the unknown thread should report, just as during starts opposite
        // to both cases, so a worker that never set them fails the test.
        bool before = true;
        bool during = false;
        bool after = false;
        std::thread worker([&] {
            // Kept so that the worker detaches only what it attached; in the unknown case it stays
            // null.
            ScriptingThreadPtr own = c.attachedBefore ? Scripting::AttachThread(Scripting::GetRootDomain()) : nullptr;
            before = Scripting::IsThreadAttached();
            ScriptingArgumentList arguments;
            arguments.AddInt(5);
            InvokeGameCenterCallback("ClearUsers", arguments);
            during = GameCenterFixture::LastCallWasAttached();
            after = Scripting::IsThreadAttached();
            if (own != nullptr)
                Scripting::DetachThread(own);
        });
        // The flags are plain variables written by the worker, so they are read only after the
        // join.
        worker.join();
        EXPECT_EQ(before, c.attachedBefore);
        EXPECT_TRUE(during);
        EXPECT_EQ(after, c.attachedBefore);
        EXPECT_EQ(Calls(), std::vector<std::string>{"ClearUsers 5"});
    }
}

// Three operations are under way and one result is already queued when the queue shuts down. None
// of the four may reach managed code: the operations are logged as dropped when they complete,
// while the queued result goes without a log line, hence three problems and not four.
TEST_F(GameCenterTest, ResultsAfterShutdownAreDroppedAndTheirObjectsLetGo)
{
    UseLocal(R"({"localPlayer": {"playerID": "G:1", "alias": "Wren"}, "friends": ["G:2"], "players": [{"playerID": "G:2"}],
                 "leaderboards": [{"identifier": "harbour"}]})");
    SignIn();
    // Held only after signing in, so that just the three requests below are waiting.
    kit->HoldCompletions(true);
    platform->LoadFriends(Text("friends"));
    platform->ReportScore(5, "harbour", Text("score"));
    platform->ReportProgress("lantern-lit", 10, Text("progress"));
    GetGameCenterCallbackQueue().Queue("TriggerResetAchievementCallback", 1);
    GetGameCenterCallbackQueue().Shutdown();
    // The kit delivers now: nothing reaches managed code, each result is logged as dropped.
    kit->HoldCompletions(false);
    EXPECT_EQ(kit->ReleaseHeldCompletions(), 3u);
    kit->WaitUntilIdle();
    Pump();
    EXPECT_EQ(Calls(), std::vector<std::string>{});
    // Only the platform's own lines count: other modules' class caches, refilled by earlier cases
    // of the same program, may report that this harness's domain lacks their assemblies.
    const auto gameCenterProblems = [this] {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        std::vector<std::string> own;
        for (const std::string& problem : TakeProblems())
            if (problem.rfind("Game Center:", 0) == 0)
                own.push_back(problem);
        return own;
    };
    const std::vector<std::string> problems = gameCenterProblems();
    EXPECT_EQ(problems.size(), 3u);
    for (const std::string& problem : problems)
        EXPECT_NE(problem.find("arrived after the platform shut down and is dropped"), std::string::npos) << problem;
    // A direct call without a live domain is refused as well.
    ScriptingArgumentList arguments;
    arguments.AddInt(1);
    InvokeGameCenterCallback("ClearUsers", arguments);
    EXPECT_EQ(Calls(), std::vector<std::string>{});
    // The helper took the three earlier problems out of the log, so the one counted here belongs
    // to the refused direct call.
    EXPECT_EQ(gameCenterProblems().size(), 1u);
}
