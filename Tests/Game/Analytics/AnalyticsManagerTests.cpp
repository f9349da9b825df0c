// AnalyticsManager and PerformanceMonitor: the manager's defaults, its single instance (a second
// one removes its object and the first keeps the log hook), its start (console switches, the log
// forwarder, the hook, the start-up messages) and destroy, a manager without a console, the log
// forwarding rows, and the monitor's session-time, average-rate and low-rate tables.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Game/Analytics/FeedbackConsole.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Tests/Game/Analytics/AnalyticsBehaviourTestSupport.h"

namespace AnalyticsManagerTests
{
using namespace AnalyticsBehaviourTestSupport;
using Brelloq::AnalyticsManager;
using Brelloq::FeedbackConsole;
using Brelloq::PerformanceMonitor;

// Simulated time in seconds. It lives at namespace scope because the fake below is a plain
// function pointer made from a captureless lambda, which cannot reach a fixture member.
struct Clock
{
    float time = 0.0f;
};
Clock g_Clock;

class AnalyticsManagerTest : public AnalyticsTest
{
protected:
    // While the fixture lives, engine time is whatever the test last stored in g_Clock. Stepping
    // the harness does not move it, so a test that needs time to pass sets both.
    Fake time{"OndrelEngine.Time::get_time", +[] { return g_Clock.time; }};

    void SetUp() override
    {
        AnalyticsTest::SetUp();
        g_Clock = Clock();
        UseConfig()->areaOverride = u"Test"_ms;
        config->buildName = u"build7"_ms;
        // The log callback slot and the report count are shared state outside the fixture. A
        // leftover hook would satisfy the hook checks without a start, and a leftover count would
        // use up part of the next test's forwarding cap.
        OE::Application::Handlers().s_LogCallbackHandler = nullptr;
        Brelloq::AppServiceRoot::get_Settings()->logForwarder->reportCount = 0;
    }
    void TearDown() override
    {
        // The hook is cleared before the base class tears down, so log lines written during
        // teardown do not reach a manager from this test.
        OE::Application::Handlers().s_LogCallbackHandler = nullptr;
        Brelloq::AppServiceRoot::get_Settings()->logForwarder->reportCount = 0;
        AnalyticsTest::TearDown();
    }

    // A manager object as the scene holds it: the manager, its console and (optionally) a monitor,
    // with the settings applied before the manager starts.
    mr::Ref<AnalyticsManager> MakeManager(bool withConsole, bool withMonitor, std::function<void(AnalyticsManager&)> settings = {})
    {
        GameObject& go = harness.NewGameObject("Analytics");
        mr::Ref<AnalyticsManager> manager = GameTestSupport::Wrap<AnalyticsManager>(*harness.AddScript<AnalyticsManager>(go));
        if (withConsole)
            harness.AddScript<FeedbackConsole>(go);
        if (withMonitor)
            harness.AddScript<PerformanceMonitor>(go);
        // An empty std::function converts to false; calling it would throw std::bad_function_call.
        if (settings)
            settings(*manager);
        // One frame runs the manager's start, which copies its switches into the console and the
        // log forwarder. A switch changed on the manager after this step does not reach those
        // copies by itself.
        harness.Step(1.0f / 60.0f);
        return manager;
    }
    static void LogMessage(const char* text, const char* stack, OE::LogType type)
    {
        OE::Application::CallLogCallback(mr::String::FromUtf8(text), mr::String::FromUtf8(stack), type, true);
    }
    // Keeps the queued lines that begin with "Message ", in queue order, so the monitor's "Design
    // Performance:" lines do not disturb the counts.
    static std::vector<std::string> Messages()
    {
        std::vector<std::string> messages;
        for (const std::string& line : Queued())
            if (line.rfind("Message ", 0) == 0)
                messages.push_back(line);
        return messages;
    }
};

TEST_F(AnalyticsManagerTest, DefaultsAreTheDesignersStartingSwitches)
{
    // Made without a game object or a frame, so start does not run and the values are those the
    // constructor leaves.
    mr::Ref<AnalyticsManager> manager = mr::New<AnalyticsManager>();
    EXPECT_TRUE(manager->keepAcrossScenes);
    EXPECT_TRUE(manager->sendStartupMessages && manager->reportSessionTime && manager->forwardLogs);
    EXPECT_EQ(manager->maxLogMessages, 10);
    EXPECT_TRUE(manager->logStackTraces && manager->logContextMessages && manager->reportFrameRate && manager->reportLowFrameRate);
    EXPECT_EQ(manager->lowFrameRateThreshold, 20);
    EXPECT_EQ(manager->lowFrameRateInterval, 1);
    EXPECT_FALSE(manager->consoleButton || manager->consoleScreenshot);
}

// The switches set here differ from the defaults, so the checks on them fail if start skips the
// copy. includeStack is the exception: it follows the default logStackTraces.
TEST_F(AnalyticsManagerTest, StartAppliesTheSwitchesHooksTheLogAndQueuesTheStartupMessages)
{
    mr::Ref<AnalyticsManager> manager = MakeManager(true, false, [](AnalyticsManager& m) {
        m.consoleButton = true;
        m.consoleScreenshot = true;
        m.maxLogMessages = 3;
        m.logContextMessages = false;
    });
    mr::Ref<FeedbackConsole> console = manager->GetComponent<FeedbackConsole>();
    EXPECT_TRUE(console->showButton);
    EXPECT_TRUE(console->screenshotOption);
    mr::Ref<Brelloq::ErrorReportSettings> forwarder = Brelloq::AppServiceRoot::get_Settings()->logForwarder;
    EXPECT_TRUE(forwarder->enabled);
    EXPECT_EQ(forwarder->maxReports, 3);
    EXPECT_TRUE(forwarder->includeStack);
    EXPECT_FALSE(forwarder->forward);
    EXPECT_TRUE(OE::Application::Handlers().s_LogCallbackHandler);
    EXPECT_EQ(Messages().size(), 2u) << "the two start-up messages";

    // The managed handle is turned back into the native object because the harness destroys native
    // objects. The checks follow one frame later.
    harness.Destroy(*static_cast<GameObject*>(GameTestSupport::NativeOf(manager->get_gameObject())));
    harness.Step(1.0f / 60.0f);
    EXPECT_FALSE(OE::Application::Handlers().s_LogCallbackHandler) << "destroy unhooks";
    EXPECT_FALSE(AnalyticsManager::get_Instance());
}

TEST_F(AnalyticsManagerTest, ASecondManagerRemovesItsObjectAndTheFirstKeepsTheHook)
{
    mr::Ref<AnalyticsManager> first = MakeManager(true, false);
    mr::Ref<AnalyticsManager> second = MakeManager(true, false);
    harness.Step(1.0f / 60.0f);
    EXPECT_EQ(CountLog("AnalyticsManager: a manager exists already; this one removes its object"), 1);
    // The managed reference is still held, so a plain null test would pass; op_Implicit asks
    // whether the engine object behind it is alive.
    EXPECT_FALSE(OE::Object::op_Implicit(second));
    EXPECT_EQ(AnalyticsManager::get_Instance().ObjectStart(), first.ObjectStart());
    // Destroying a manager normally unhooks the log, so the duplicate's removal has to leave the
    // first one's hook in place.
    EXPECT_TRUE(OE::Application::Handlers().s_LogCallbackHandler);
    // Drops the start-up messages; what Messages() finds afterwards comes from the log call below.
    Brelloq::EventQueue::Reset();
    LogMessage("still hooked", "", OE::LogType::Error);
    EXPECT_FALSE(Messages().empty());

    // Making the object when one exists only warns.
    AnalyticsManager::CreateManagerObject();
    EXPECT_EQ(CountLog("AnalyticsManager: a manager exists already; no manager object is made"), 1);
}

TEST_F(AnalyticsManagerTest, AManagerWithoutItsConsoleSaysSoAndStillHooksTheLog)
{
    MakeManager(false, false);
    EXPECT_EQ(CountLog("AnalyticsManager: no FeedbackConsole on "), 1);
    EXPECT_EQ(CountLog("0:Analytics/"), 1) << "the error names the object";
    EXPECT_TRUE(OE::Application::Handlers().s_LogCallbackHandler);
    // The missing console does not cut the start short: the hook and both start-up messages still
    // follow.
    EXPECT_EQ(Messages().size(), 2u);
}

TEST_F(AnalyticsManagerTest, CreateManagerObjectMakesTheManagerTheConsoleAndTheMonitor)
{
    AnalyticsManager::CreateManagerObject();
    harness.Step(1.0f / 60.0f);
    mr::Ref<AnalyticsManager> manager = AnalyticsManager::get_Instance();
    ASSERT_TRUE(manager);
    EXPECT_TRUE(manager->GetComponent<FeedbackConsole>());
    EXPECT_TRUE(manager->GetComponent<PerformanceMonitor>());
}

// Forwarded text is built as type, build name, message and optionally the stack after " || ".
// Double quotes become apostrophes and each line-break character becomes one space, so "\r\n"
// leaves two spaces and the stack's "\n" leaves one.
TEST_F(AnalyticsManagerTest, ForwardedLogsAreCleanedPrefixedCappedAndPlainLogsStayHome)
{
    struct Row
    {
        bool stackTraces;
        const char* expected;
    };
    for (const Row& row : {Row{true, "Message Error build7 | it 'broke'  here || at A.B() at C.D()"}, Row{false, "Message Error build7 | it 'broke'  here"}})
    {
        SCOPED_TRACE(row.stackTraces);
        // Each row needs a fresh manager: with the previous one alive, the new one would remove
        // itself as a duplicate and the row's switches would not apply.
        harness.DestroyAllObjects();
        ResetAnalyticsStatics();
        OE::Application::Handlers().s_LogCallbackHandler = nullptr;
        Brelloq::AppServiceRoot::get_Settings()->logForwarder->reportCount = 0;
        MakeManager(true, false, [&](AnalyticsManager& m) {
            m.logStackTraces = row.stackTraces;
            m.logContextMessages = false;
            m.sendStartupMessages = false;
        });
        // With logContextMessages off a plain log is not forwarded, and it does not use up the cap
        // either, as the count of 10 below shows.
        LogMessage("plain", "", OE::LogType::Log);
        LogMessage("it \"broke\"\r\nhere", "at A.B()\nat C.D()", OE::LogType::Error);
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0], row.expected);
        // The default cap is 10. The error above took one place, so nine of these ten warnings
        // pass and the last is dropped.
        for (int i = 0; i < 10; ++i)
            LogMessage("again", "", OE::LogType::Warning);
        EXPECT_EQ(Messages().size(), 10u) << "the eleventh message of the run is not forwarded";
    }
    // A 100 KiB stack trace goes whole (the sender escapes it).
    Brelloq::EventQueue::Reset();
    // The loop left the count at its cap, so without this reset the next message would be dropped.
    Brelloq::AppServiceRoot::get_Settings()->logForwarder->reportCount = 0;
    AnalyticsManager::get_Instance()->logStackTraces = true;
    // The last row started with stack traces off, and the forwarder holds its own copy of that
    // switch, so both are set by hand.
    Brelloq::AppServiceRoot::get_Settings()->logForwarder->includeStack = true;
    const std::string longStack(100 * 1024, 's');
    LogMessage("deep", longStack.c_str(), OE::LogType::Assert);
    ASSERT_EQ(Messages().size(), 1u);
    // An Assert is forwarded under the label Info.
    EXPECT_EQ(Messages()[0], "Message Info build7 | deep || " + longStack);

    // A negative maximum forwards nothing.
    harness.DestroyAllObjects();
    ResetAnalyticsStatics();
    OE::Application::Handlers().s_LogCallbackHandler = nullptr;
    Brelloq::AppServiceRoot::get_Settings()->logForwarder->reportCount = 0;
    MakeManager(true, false, [](AnalyticsManager& m) {
        m.maxLogMessages = -1;
        m.sendStartupMessages = false;
    });
    LogMessage("error", "", OE::LogType::Exception);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(AnalyticsManagerTest, TheAverageRateIsReportedAfterMoreThanASecond)
{
    // No monitor is added: the average rate works on static state and needs just the manager for
    // its switch. Session time is off to keep its event out of the queue.
    MakeManager(true, false, [](AnalyticsManager& m) { m.reportSessionTime = false; });
    PerformanceMonitor::Statics& s = PerformanceMonitor::StaticsStorage();
    struct Row
    {
        float lastReport, now;
        int32_t frames;
        const char* reported; // "" for none
        int32_t framesAfter;
    };
    // Rate is frames divided by elapsed seconds, given as a whole number: 600 / 10 = 60, and 100 /
    // 3 = 33. A skipped measurement keeps the frame count, while a reported one sets it back to 0.
    const Row rows[] = {
        {0.0f, 10.0f, 600, "Design Performance:FrameRate=60", 0},
        {10.0f, 10.5f, 30, "", 30}, // less than a second: nothing, counting goes on
        {10.0f, 11.0f, 60, "", 60}, // exactly a second is not more than one
        {10.0f, 13.0f, 100, "Design Performance:FrameRate=33", 0},
        {10.0f, 12.0f, 0, "", 0},   // a rate of 0 is not reported
    };
    for (const Row& row : rows)
    {
        Brelloq::EventQueue::Reset();
        s.lastRateReport = row.lastReport;
        s.frameCount = row.frames;
        PerformanceMonitor::ReportFrameRateAt(row.now);
        const std::vector<std::string> queued = Queued();
        EXPECT_EQ(queued.empty() ? "" : queued[0], row.reported) << row.now;
        EXPECT_EQ(s.frameCount, row.framesAfter) << row.now;
    }
    // Without the manager's switch nothing is measured.
    AnalyticsManager::get_Instance()->reportFrameRate = false;
    Brelloq::EventQueue::Reset();
    // The same numbers gave 60 in the first row, so an empty queue here is the switch's doing.
    s.lastRateReport = 0.0f;
    s.frameCount = 600;
    PerformanceMonitor::ReportFrameRateAt(10.0f);
    EXPECT_TRUE(Queued().empty());
}

TEST_F(AnalyticsManagerTest, LowRatesAreReportedAtOrBelowTheThreshold)
{
    mr::Ref<AnalyticsManager> manager = MakeManager(true, true, [](AnalyticsManager& m) { m.reportSessionTime = false; });
    mr::Ref<PerformanceMonitor> monitor = manager->GetComponent<PerformanceMonitor>();
    struct Row
    {
        float last, now;
        int32_t frames;
        const char* reported;
    };
    // The default threshold is 20 and applies to the rate, not the frame count: 30 frames in 2 s
    // make 15 and are reported. Unlike the average rate, exactly one second is enough to measure.
    // Five frames in 0.5 s would be a rate of 10, but the time is too short.
    const Row rows[] = {
        {0.0f, 1.0f, 20, "Design Performance:LowFrameRate=20"},
        {0.0f, 1.0f, 21, ""},
        {0.0f, 0.5f, 5, ""}, // less than a full second: no measurement
        {0.0f, 2.0f, 30, "Design Performance:LowFrameRate=15"},
    };
    for (const Row& row : rows)
    {
        Brelloq::EventQueue::Reset();
        monitor->lastLowRateCheck = row.last;
        monitor->lowRateFrames = row.frames;
        monitor->LowRateCheckAt(row.now);
        const std::vector<std::string> queued = Queued();
        EXPECT_EQ(queued.empty() ? "" : queued[0], row.reported) << row.frames << " frames";
    }
}

TEST_F(AnalyticsManagerTest, TheMonitorCountsFramesAndChecksOnItsRoutine)
{
    // Interval 0 (and a negative one, taken as 0) checks every frame, but measures only once a
    // full second has passed.
    mr::Ref<AnalyticsManager> manager = MakeManager(true, true, [](AnalyticsManager& m) {
        m.lowFrameRateInterval = -3;
        // The loop below runs at 20 frames a second, well under 100, so each measurement produces
        // a report.
        m.lowFrameRateThreshold = 100;
    });
    const std::vector<std::string> start = Queued();
    ASSERT_FALSE(start.empty());
    EXPECT_EQ(start.back(), "Design Performance:SessionTime=0") << "the first session time is the time since start";
    Brelloq::EventQueue::Reset();
    for (int frame = 1; frame <= 45; ++frame)
    {
        // The clock moves before the step so that the frame sees its own time. 45 frames of 0.05 s
        // cover 2.25 s, enough for two full seconds with a margin for float rounding but not for a
        // third.
        g_Clock.time = frame * 0.05f;
        harness.Step(0.05f);
    }
    std::vector<std::string> low;
    for (const std::string& line : Queued())
        if (line.rfind("Design Performance:LowFrameRate=", 0) == 0)
            low.push_back(line);
    EXPECT_EQ(low.size(), 2u) << "one measurement a second at interval 0";
    // The average-rate counter is separate from the low-rate one: had the two measurements cleared
    // it, fewer than 30 frames would be left.
    EXPECT_GT(PerformanceMonitor::StaticsStorage().frameCount, 30);

    // The quit message reports the session time since the last mark; a negative interval is 0.
    Brelloq::EventQueue::Reset();
    g_Clock.time = 12.5f;
    // Called directly, with no frame after the clock jump, so the low-rate routine adds no line
    // and the queue holds exactly one event. The last mark was at time 0, hence 12.5 - 0 = 12.5.
    manager->GetComponent<PerformanceMonitor>()->OnApplicationQuit();
    EXPECT_EQ(Queued(), (std::vector<std::string>{"Design Performance:SessionTime=12.5"}));
}
} // namespace AnalyticsManagerTests
