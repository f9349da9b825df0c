// LifecycleReporter: one Design event per listed engine message (kinds 1–6 through their handlers,
// start, disable and destroy also through the engine), none for unlisted kinds or outside play,
// the update message throttled with a strict comparison on a driven game clock, the same id for
// two objects of one name, and a bad interval taken as 1 s with one warning.
#include <cmath>
#include <string>
#include <vector>

#include "Game/Analytics/LifecycleReporter.h"
#include "Tests/Game/Analytics/AnalyticsBehaviourTestSupport.h"

namespace LifecycleReporterTests
{
using namespace AnalyticsBehaviourTestSupport;
using Brelloq::LifecycleReporter;

// Drives the reporter partly by calling its message handlers and partly by stepping the engine,
// then compares the text of the queued events in order. Two fakes answer the engine's time and
// playing queries from g_Clock, so a test moves game time by writing a field. The fixture resets
// that clock and fixes the area before each test. Kinds are listed as numbers, and a message whose
// number is missing from the list must leave the queue alone.
struct Clock
{
    float time = 0.0f;
    bool playing = true;
};
// Global because the fakes below have no captures and can read only static state.
Clock g_Clock;

class LifecycleReporterTest : public AnalyticsTest
{
protected:
    Fake time{"OndrelEngine.Time::get_time", +[] { return g_Clock.time; }};
    Fake playing{"OndrelEngine.Application::get_isPlaying", +[] { return g_Clock.playing; }};

    void SetUp() override
    {
        AnalyticsTest::SetUp();
        g_Clock = Clock();
        UseConfig()->areaOverride = u"Test"_ms;
    }

    // The kinds are added after AddScript has already woken the component, so the engine's own
    // awake and enable messages find an empty list and send nothing. Tests that want those events
    // call the handlers themselves.
    mr::Ref<LifecycleReporter> MakeReporter(const char* name, std::vector<int32_t> kinds, MonoBehaviour** native = nullptr)
    {
        MonoBehaviour* script = harness.AddScript<LifecycleReporter>(harness.NewGameObject(name));
        if (native)
            *native = script;
        mr::Ref<LifecycleReporter> reporter = GameTestSupport::Wrap<LifecycleReporter>(*script);
        for (int32_t kind : kinds)
            reporter->reportedKinds->Add(kind);
        return reporter;
    }
};

TEST_F(LifecycleReporterTest, EachListedMessageSendsItsEvent)
{
    MonoBehaviour* native = nullptr;
    mr::Ref<LifecycleReporter> reporter = MakeReporter("Box", {1, 2, 3, 4, 5, 6}, &native);
    EXPECT_TRUE(Queued().empty()) << "the fields were set after the object woke";
    reporter->Awake();
    reporter->OnEnable();
    reporter->OnApplicationPause(true);
    harness.Step(1.0f / 60.0f); // start
    // Disabled before it is destroyed, so that the two events come from separate steps; the
    // expected list holds just one Disable.
    native->SetEnabled(false);  // disable
    harness.Destroy(native->GetGameObjectRef());
    harness.Step(1.0f / 60.0f); // destroy
    EXPECT_EQ(Queued(), (std::vector<std::string>{"Design Lifecycle:Awake:Box", "Design Lifecycle:Enable:Box", "Design Lifecycle:Pause:Box",
                            "Design Lifecycle:Start:Box", "Design Lifecycle:Disable:Box", "Design Lifecycle:Destroy:Box"}));
}

TEST_F(LifecycleReporterTest, UnlistedKindsAndPlayingOffSendNothing)
{
    // Kind 2 is the start message, so of all the handlers called here only Start may send.
    mr::Ref<LifecycleReporter> reporter = MakeReporter("Box", {2});
    reporter->Awake();
    reporter->OnEnable();
    reporter->OnDisable();
    // Five seconds is well past the interval, so Update is silent because its kind is not listed
    // and not because of the throttle.
    g_Clock.time = 5.0f;
    reporter->Update();
    EXPECT_TRUE(Queued().empty());
    g_Clock.playing = false;
    reporter->Start();
    EXPECT_TRUE(Queued().empty());
    // The same call sends once play is on again, which shows that the refused Start left nothing
    // behind.
    g_Clock.playing = true;
    reporter->Start();
    EXPECT_EQ(Queued(), (std::vector<std::string>{"Design Lifecycle:Start:Box"}));
}

TEST_F(LifecycleReporterTest, TheUpdateEventIsThrottledStrictly)
{
    mr::Ref<LifecycleReporter> reporter = MakeReporter("Ticker", {0});
    struct Row
    {
        float time;
        bool sends;
    };
    // The first event comes after 1 s of game time; exactly last + 1.0 sends nothing.
    const Row rows[] = {{0.0f, false}, {0.5f, false}, {1.0f, false}, {1.25f, true}, {2.0f, false}, {2.25f, false}, {2.5f, true}, {2.75f, false}};
    size_t expected = 0;
    for (const Row& row : rows)
    {
        g_Clock.time = row.time;
        harness.Step(1.0f / 60.0f);
        // A running total, because the queue is not emptied between rows.
        expected += row.sends ? 1 : 0;
        EXPECT_EQ(Queued().size(), expected) << "at " << row.time;
    }
    EXPECT_EQ(Queued().front(), "Design Lifecycle:Update:Ticker");
    EXPECT_FLOAT_EQ(reporter->lastUpdateReport, 2.5f);
}

TEST_F(LifecycleReporterTest, TwoObjectsOfOneNameGiveOneId)
{
    MakeReporter("Twin", {1})->Awake();
    MakeReporter("Twin", {1})->Awake();
    EXPECT_EQ(Queued(), (std::vector<std::string>{"Design Lifecycle:Awake:Twin", "Design Lifecycle:Awake:Twin"}));
}

TEST_F(LifecycleReporterTest, AnIntervalThatIsNotATimeBecomesOneSecondWithOneWarning)
{
    for (float bad : {std::nanf(""), -2.0f, INFINITY})
    {
        SCOPED_TRACE(bad);
        // Objects, events and log lines of the previous bad value are removed, so that the counts
        // of one below belong to this round alone.
        harness.DestroyAllObjects();
        Brelloq::EventQueue::Reset();
        harness.Log().Clear();
        mr::Ref<LifecycleReporter> reporter = MakeReporter("Ticker", {0});
        // Set after the object woke, so the value has to be caught in Update.
        reporter->updateInterval = bad;
        g_Clock.time = 1.5f;
        reporter->Update();
        // The first call replaces the interval with 1 and sends, as 1.5 is above 0 + 1. The second
        // finds a valid interval and no time passed, so it adds neither a warning nor an event.
        reporter->Update();
        EXPECT_EQ(reporter->updateInterval, 1.0f);
        EXPECT_EQ(CountLog("LifecycleReporter: the update interval is not a finite time of 0 or more; 1 s is used on Ticker"), 1);
        EXPECT_EQ(Queued().size(), 1u);
    }
}
} // namespace LifecycleReporterTests
