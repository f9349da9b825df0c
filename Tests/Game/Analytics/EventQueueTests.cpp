// The event queue over scripted downloads on the fake clock: User events first, in-flight
// batches, the dispatch loop's waits, two-kind batches with one group failed, the retry cap and
// its order, refusals, Stop and Resume, the editor switch, and the cap on events waiting behind a
// batch that never completes.
#include <algorithm>

#include "Managed/OndrelEngine/CoreModule/Time.h"
#include "Tests/Game/Analytics/AnalyticsTestSupport.h"

namespace
{
using namespace AnalyticsTestSupport;

class EventQueueTest : public AnalyticsTest
{
protected:
    void SetUp() override
    {
        AnalyticsTest::SetUp();
        harness.UseTimeManager();
    }
    static void Queue(EventKind kind, const char* id)
    {
        mr::Ref<EventData> data = mr::New<EventData>();
        data->set_Item(EventKeys::Key(EventKeys::kEventId), mr::String::FromUtf8(id));
        EventQueue::Enqueue(data, kind);
    }
    static std::string Ids(mr::Ref<EventQueue::EventList> list)
    {
        std::string ids;
        for (const QueuedEvent& event : ListOf(list))
            ids += (ids.empty() ? "" : " ") + Value(event.data, EventKeys::kEventId);
        return ids;
    }
    // The kind path of each opened request, from the first not yet looked at.
    std::vector<std::string> Requests(size_t from = 0)
    {
        std::vector<std::string> paths;
        for (size_t i = from; i < opened.size(); ++i)
        {
            const std::string url = opened[i]->url.ToUtf8();
            const size_t end = url.rfind('/');
            paths.push_back(url.substr(url.rfind('/', end - 1) + 1, end - url.rfind('/', end - 1) - 1));
        }
        return paths;
    }
};

TEST_F(EventQueueTest, UserEventsGoFirstAndTheFirstAcknowledgementStartsTheLoop)
{
    Queue(EventKind::Design, "d1"); // queued at start-up, before any acknowledgement
    Queue(EventKind::User, "u1");
    EXPECT_EQ(Ids(EventQueue::S().sending), "u1");
    EXPECT_EQ(Ids(EventQueue::S().incoming), "d1");
    EventQueue::SendBatch();
    ASSERT_EQ(Requests(), std::vector<std::string>{"user"});
    Queue(EventKind::User, "u2"); // in flight: a User event waits too
    Queue(EventKind::Design, "d2");
    EXPECT_EQ(Ids(EventQueue::S().incoming), "d1 u2 d2");
    EXPECT_FALSE(EventQueue::S().loopStarted);
    Answer(opened[0], 200, "{\"status\":\"ok\"}");
    Steps(1, 0.1f);
    EXPECT_TRUE(EventQueue::S().loopStarted);
    EXPECT_FALSE(EventQueue::S().inFlight);
    EXPECT_EQ(config->deliveredEvents, 1);
    EXPECT_EQ(config->deliveredUser, 1);
    EXPECT_EQ(Ids(EventQueue::S().sending), "d1 u2 d2");
    // The loop waited while the batch was in flight, then sends the next batch by kind.
    Steps(6, 0.1f);
    EXPECT_EQ(Requests(1), (std::vector<std::string>{"design", "user"}));
    const std::vector<std::string> calls = TakeCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "PerformanceMonitor.ReportFrameRate"), 1) << "once the loop runs, each send reports the frame rate";
}

TEST_F(EventQueueTest, ATwoKindBatchCompletesAfterBothGroupsAndRetryWaitsForACountedOne)
{
    EventQueue::Statics& s = EventQueue::S();
    s.loopStarted = true; // the loop runs elsewhere; the test sends by hand
    Queue(EventKind::Design, "d1");
    Queue(EventKind::User, "u1");
    Queue(EventKind::Design, "d2");
    EventQueue::SendBatch();
    ASSERT_EQ(Requests(), (std::vector<std::string>{"design", "user"}));
    Queue(EventKind::Message, "m1");
    Answer(opened[1], 200, "{\"status\":\"ok\"}");
    Steps(1, 0.1f);
    EXPECT_TRUE(s.inFlight) << "one group of two reported";
    Answer(opened[0], 500, "", "500 Internal Server Error");
    Steps(1, 0.1f);
    EXPECT_FALSE(s.inFlight);
    EXPECT_EQ(Ids(s.sending), "m1") << "the incoming events, without the retry: the completing report was a failure";
    EXPECT_EQ(Ids(s.retry), "d1 d2");
    EXPECT_EQ(config->failedEvents, 2);
    EXPECT_EQ(config->failedDesign, 2);
    EXPECT_EQ(config->deliveredUser, 1);
    EXPECT_EQ(opened.size(), 3u) << "the failure probes the service again";
    EXPECT_EQ(Requests(2), std::vector<std::string>{"v2"});
    // The next counted completion brings the retry back.
    Answer(opened[2], 200, "{\"status\":\"ok\"}");
    EventQueue::SendBatch();
    ASSERT_EQ(opened.size(), 4u);
    Answer(opened[3], 200, "{\"status\":\"ok\"}");
    Steps(1, 0.1f);
    EXPECT_EQ(Ids(s.sending), "d1 d2");
    EXPECT_EQ(s.retry->get_Count(), 0);
}

TEST_F(EventQueueTest, TheLoopWaitsForTheUserIdWhileInFlightAndBetweenSends)
{
    config->customUserId = true;
    config->sendInterval = 2.0f;
    EventQueue::S().loopStarted = true;
    AppServiceRoot::StartRoutine(EventQueue::DispatchLoop());
    Steps(100, 0.25f); // 25 s without a user id: a warning every 10 s
    EXPECT_EQ(CountLog("EventQueue: waiting for the game to set the user id"), 3);
    EXPECT_TRUE(opened.empty());
    AnalyticsConfig::SetUserId(u"player"_ms);
    // Every send is answered at once: one request each sendInterval.
    WebReportSender::SetDownloadOpener(mr::New<WebReportSender::DownloadOpener>(
        mr::FromLambda([this](mr::String url, mr::Array<uint8_t>, mr::Ref<WebReportSender::HeaderMap>) -> mr::Ref<IWebDownload> {
            mr::Ref<GameFixture::ScriptedWebDownload> download = mr::New<GameFixture::ScriptedWebDownload>();
            download->url = url;
            Answer(download, 200, "{\"status\":\"ok\"}");
            opened.push_back(download);
            Queue(EventKind::Design, "next");
            return download;
        })));
    Queue(EventKind::Design, "first");
    Steps(60, 0.25f); // the loop looks again at 30 s, then sends every 2 s until 40 s
    EXPECT_GE(opened.size(), 5u);
    EXPECT_LE(opened.size(), 6u);
    // An unanswered request holds the loop: nothing more goes out while it is in flight.
    WebReportSender::SetDownloadOpener(mr::New<WebReportSender::DownloadOpener>(
        mr::FromLambda([this](mr::String url, mr::Array<uint8_t>, mr::Ref<WebReportSender::HeaderMap>) -> mr::Ref<IWebDownload> {
            mr::Ref<GameFixture::ScriptedWebDownload> download = mr::New<GameFixture::ScriptedWebDownload>();
            download->url = url;
            opened.push_back(download);
            return download;
        })));
    const size_t before = opened.size();
    Steps(40, 0.25f);
    EXPECT_EQ(opened.size(), before + 1);
    EXPECT_TRUE(EventQueue::S().inFlight);
}

TEST_F(EventQueueTest, TheRetryCapKeepsDesignEventsThenTheOthersNewestFirst)
{
    mr::Ref<EventQueue::EventList> failed = mr::New<EventQueue::EventList>();
    for (int32_t i = 0; i < 801; ++i)
    {
        mr::Ref<EventData> data = mr::New<EventData>();
        data->set_Item(u"n"_ms, mr::String::FromUtf8(std::to_string(i).c_str()));
        failed->Add(QueuedEvent{i % 3 == 0 ? EventKind::Design : EventKind::Message, data, static_cast<float>(i)});
    }
    EventQueue::S().sending = failed;
    EventQueue::OnBatchFailed(failed);
    mr::Ref<EventQueue::EventList> retry = EventQueue::S().retry;
    ASSERT_EQ(retry->get_Count(), 800);
    // 267 design events (0, 3, … 798) newest first, then the 534 others newest first, less the oldest (1).
    EXPECT_EQ(Text(retry->get_Item(0).data->get_Item(u"n"_ms)), "798");
    EXPECT_EQ(Text(retry->get_Item(266).data->get_Item(u"n"_ms)), "0");
    EXPECT_EQ(retry->get_Item(266).kind, EventKind::Design);
    EXPECT_EQ(Text(retry->get_Item(267).data->get_Item(u"n"_ms)), "800");
    EXPECT_EQ(Text(retry->get_Item(799).data->get_Item(u"n"_ms)), "2");
    EXPECT_FALSE(EventQueue::S().inFlight) << "the failed events completed the batch";
}

TEST_F(EventQueueTest, RefusalsStopAndResumeAndTheEditorSwitch)
{
    config->debugLog = true;
    EventQueue::Stop();
    EventQueue::Stop();
    EXPECT_EQ(CountLog("EventQueue: stopped"), 2);
    Queue(EventKind::User, "dropped");
    EXPECT_TRUE(Queued().empty());
    EventQueue::Resume();
    EXPECT_EQ(CountLog("EventQueue: resumed"), 1);
    EventQueue::Resume();
    EXPECT_EQ(CountLog("EventQueue: resumed"), 1) << "running: nothing";
    // A permanent refusal stops the queue; the batch in flight never completes.
    Queue(EventKind::User, "u1");
    EventQueue::SendBatch();
    ASSERT_EQ(opened.size(), 1u);
    // (A 2xx status line would accept the answer whatever it says.)
    Answer(opened[0], 200, "{\"status\":\"refused\",\"reason\":\"account_disabled\"}", "", false);
    Steps(1, 0.1f);
    EXPECT_TRUE(EventQueue::S().stopped);
    EXPECT_TRUE(EventQueue::S().inFlight);
    // Inside the editor with sending there off, nothing is queued.
    EventQueue::Reset();
    s_Device.editor = true;
    config->sendInEditor = false;
    AppServiceRoot::get_Settings()->events->ReportEvent(u"e"_ms);
    AppServiceRoot::get_Settings()->userEvents->Report(1, UserEventBuilder::Number(), UserEventBuilder::Number());
    EXPECT_TRUE(Queued().empty());
    EXPECT_EQ(config->deliveredEvents + config->failedEvents, 0);
    config->sendInEditor = true;
    AppServiceRoot::get_Settings()->events->ReportEvent(u"e"_ms);
    EXPECT_EQ(Queued().size(), 1u);
}

TEST_F(EventQueueTest, EventsBehindABatchThatNeverCompletesAreCapped)
{
    config->debugLog = true;
    EventQueue::S().maxRetained = 5;
    EventQueue::S().inFlight = true;
    for (int i = 0; i < 8; ++i)
    {
        Queue(i % 2 ? EventKind::Design : EventKind::Message, std::to_string(i).c_str());
        Steps(1, 0.1f);
    }
    EXPECT_EQ(Ids(EventQueue::S().incoming), "7 5 3 1 6");
    EXPECT_EQ(CountLog("EventQueue: kept the newest events within the cap"), 3);
}

// Each trim behind a stuck batch keeps what a stable sort of the whole list would keep, also when
// events share a time (several in one frame) and when a design event arrives among messages.
TEST_F(EventQueueTest, RepeatedTrimsKeepWhatAFullSortKeeps)
{
    EventQueue::S().maxRetained = 6;
    EventQueue::S().inFlight = true;
    struct Model
    {
        bool design;
        float order;
        int id;
    };
    std::vector<Model> model;
    unsigned seed = 7;
    for (int i = 0; i < 60; ++i)
    {
        seed = seed * 1103515245u + 12345u;
        const bool design = (seed >> 16) % 3 == 0;
        Queue(design ? EventKind::Design : EventKind::Message, std::to_string(i).c_str());
        model.push_back({design, OndrelEngine::Time::get_time(), i});
        if (model.size() > 6)
        {
            std::stable_sort(model.begin(), model.end(), [](const Model& a, const Model& b) {
                return a.design != b.design ? a.design : a.order > b.order;
            });
            model.resize(6);
        }
        if ((seed >> 20) % 2)
            Steps(1, 0.1f);
        std::string expected;
        for (const Model& m : model)
            expected += (expected.empty() ? "" : " ") + std::to_string(m.id);
        ASSERT_EQ(Ids(EventQueue::S().incoming), expected) << "after event " << i;
    }
}
} // namespace
