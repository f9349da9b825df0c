// Cloud service handlers against the loopback collector on a fake clock: how events group into
// blocks and requests, the batch headers, retries and their intervals, 4xx and network failures,
// the pause after continuous requests, expired archives, folders that cannot be deleted, damaged
// archive entries, and nothing lost when the process is killed mid-request.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Modules/OndrelWebRequest/CloudWebService/CloudJobScheduler.h"
#include "Modules/OndrelWebRequest/CloudWebService/EventArchive.h"
#include "Modules/OndrelWebRequest/CloudWebService/EventFormats.h"
#include "Platform/Folders/UserDomainFolders.h"
#include "Runtime/Serialize/Json/JsonTextReader.h"
#include "Tests/Modules/OndrelWebRequest/CloudWebService/CloudTestSupport.h"

// Follows events from the handler's queue through block folders on disk to HTTP posts, and
// compares what the loopback collector recorded with what was added. Start makes a handler, opens
// a session and configures dispatch; tests that need old archives call MakeHandler and Archive
// first, so that the folders exist when the session starts. The handler works on a worker and its
// waits follow the fake clock, so tests wait with WaitForRequests, TickUntil or WaitForWorker
// before they check state, and move time with AdvanceAndTick. The kill test runs this same program
// again as a child and then continues from the folders the child left.
extern char** environ;

namespace CloudServiceHandlerTest
{
using namespace CloudTesting;

namespace
{
constexpr const char* kHeader = R"({"appid":"test","sessionid":42})";

std::string Str(const core::string& text)
{
    return std::string(text.c_str(), text.size());
}

// Sets or clears the inode flag under which Linux refuses to delete a file, even for root. Returns
// false when the file cannot be opened, the file system has no such flags or the process lacks the
// privilege; the caller then skips its test.
bool SetImmutable(const std::string& path, bool on)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    // The current flags are read first because the set call replaces them all; only the immutable
    // bit may change.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done)
    {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// The texts of the "events" array of a format-1 body.
std::vector<std::string> EventsOf(const std::string& body)
{
    std::vector<std::string> events;
    JsonDocument document;
    // A body that does not parse or has no events gives an empty list, so the caller's comparison
    // fails with a readable difference.
    if (ParseJsonCopy(document, body.c_str()).IsError() || !document.IsObject() || !document.HasMember("events"))
        return events;
    for (const JsonValue& event : document["events"].GetArray())
    {
        core::string text;
        // Events are printed again from their parsed form, so spacing in the body does not matter,
        // but the expected text has to be in the form this printer writes.
        PrintJsonValue(event, text, false);
        events.push_back(Str(text));
    }
    return events;
}

class CloudHandlerTest : public CloudTest
{
protected:
    // Without a config the collector's own is used. A failed assertion in here only leaves this
    // function: Dispatch is skipped, and the calling test still runs on.
    void Start(uint32_t maxPerBlock = 100, uint32_t flushSeconds = 30, const DispatchConfig* config = nullptr)
    {
        MakeHandler();
        ASSERT_TRUE(m_Handler->StartSession(core::string(kHeader), maxPerBlock, flushSeconds));
        Dispatch(config != nullptr ? *config : CollectorConfig());
    }
    // A block folder written as the producer writes it, for the given creation time.
    std::string Archive(uint32_t creationTime, uint16_t counter, const std::vector<std::string>& events, const std::string& tag = "")
    {
        // The folder name is derived from the block id and the header, so the creation time given
        // here decides how old the block appears to be.
        const std::string name = Str(BlockFolderName(MakeBlockId(creationTime, counter), kHeader));
        // Asks the handler for its archive folder, so MakeHandler has to come before this.
        const std::string folder = Str(m_Handler->GetArchiveFolder()) + "/" + name;
        std::filesystem::create_directories(folder);
        // "s" holds the session header, "g" the optional group tag and "e" the events, one to a
        // line.
        std::ofstream(folder + "/s") << kHeader;
        if (!tag.empty())
            std::ofstream(folder + "/g") << tag;
        std::ofstream out(folder + "/e");
        for (const std::string& event : events)
            out << event << "\n";
        return name;
    }
};

// Takes every block it is offered, so blocks stay in use.
struct HoardingListener final : IDataProducerListener
{
    void OnBlockStarted(DataBlock&) override {}
    // Nothing clears the flag again, so a block handed over here never becomes free for new
    // events.
    void OnBlockReady(DataBlock& block) override { block.m_InFlight = true; }
};
} // namespace

TEST_F(CloudHandlerTest, DefaultsSendOneEventPerRequestWithTheBatchHeaders)
{
    Start();
    Add(EventText(1), QueuedEvent::kFlagCloseBlock); // closes at once
    ASSERT_TRUE(WaitForRequests(1));
    // Waiting for the dispatcher to fall idle ends the row of continuous requests; without it the
    // next request might be counted as the second in the row.
    ASSERT_TRUE(TickUntil([&] { return m_Handler->GetDispatcher().IsIdle(); }));
    Add(EventText(2));
    // Closes a block of two events, which goes out as two requests and brings the total to three.
    Add(EventText(3), QueuedEvent::kFlagCloseBlock);
    ASSERT_TRUE(WaitForRequests(3));
    const std::vector<CollectedRequest> requests = CollectedRequests(*m_Server);
    ASSERT_EQ(requests.size(), 3u);
    for (size_t i = 0; i < requests.size(); ++i)
    {
        SCOPED_TRACE(i);
        const CollectedRequest& request = requests[i];
        EXPECT_TRUE(request.valid);
        EXPECT_EQ(request.body, std::string("{\"header\":") + kHeader + ",\"events\":[" + EventText(static_cast<int>(i) + 1) + "]}");
        EXPECT_EQ(request.path, "/v1/events");
        EXPECT_EQ(request.Header("accept"), "*/*");
        EXPECT_EQ(request.Header("content-type"), "application/json");
        EXPECT_EQ(request.Header("event_count"), "1");
        EXPECT_EQ(request.Header("data_block_id"), Str(DataBlockId(request.body)));
        EXPECT_EQ(request.Header("expired_session_dropped"), "0");
        EXPECT_EQ(request.Header("data_retry_count"), "1");
        EXPECT_NE(request.Header("x-ondrel-version"), "<none>");
        // Other headers, such as those of the HTTP transport, are left out, so the order is
        // compared among these seven only.
        std::vector<std::string> ours;
        for (const std::string& name : request.headerOrder)
            if (name == "accept" || name == "content-type" || name == "event_count" || name == "data_block_id" ||
                name == "expired_session_dropped" || name == "data_retry_count" || name == "continuous_request")
                ours.push_back(name);
        EXPECT_EQ(ours, (std::vector<std::string>{"accept", "content-type", "event_count", "data_block_id", "expired_session_dropped",
                            "data_retry_count", "continuous_request"}));
    }
    // The first block went alone and the dispatcher fell idle; the second's two parts came in a row.
    EXPECT_EQ(requests[0].Header("continuous_request"), "1");
    EXPECT_EQ(requests[1].Header("continuous_request"), "1");
    EXPECT_EQ(requests[2].Header("continuous_request"), "2");
    // The collector records a request before its answer has been dealt with, and the archive
    // folder is still needed until then. Checking for an empty archive without this wait would be
    // a race.
    ASSERT_TRUE(TickUntil([&] { return m_Handler->GetDispatcher().IsIdle(); })); // the last answer handled
    EXPECT_TRUE(ArchivedFolders().empty());
}

TEST_F(CloudHandlerTest, BlocksCloseOnTheFlagWhenFullAndWhenTheFlushTimePasses)
{
    DispatchConfig config = CollectorConfig();
    config.m_MaxEventsPerRequest = 0; // a block's events in one request
    // Three events fill a block, and an open block is flushed after 30 seconds.
    Start(3, 30, &config);
    Add(EventText(1));
    EXPECT_TRUE(StillRequests(0));
    WaitForWorker();
    EXPECT_EQ(ArchivedFolders().size(), 0u); // not archived before it closes
    Add(EventText(2), QueuedEvent::kFlagCloseBlock);
    ASSERT_TRUE(WaitForRequests(1));
    for (int n = 3; n <= 5; ++n)
        Add(EventText(n));
    ASSERT_TRUE(WaitForRequests(2)); // full at three
    // Neither full nor flagged, so only the flush time can close this block.
    Add(EventText(6));
    AdvanceAndTick(0); // the first tick that sees the block starts its timer
    // One second short of the 30, so nothing may go yet.
    AdvanceAndTick(29);
    EXPECT_TRUE(StillRequests(2));
    AdvanceAndTick(1);
    AdvanceAndTick(0);
    ASSERT_TRUE(WaitForRequests(3));
    const std::vector<CollectedRequest> requests = CollectedRequests(*m_Server);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(EventsOf(requests[0].body), (std::vector<std::string>{EventText(1), EventText(2)}));
    EXPECT_EQ(EventsOf(requests[1].body), (std::vector<std::string>{EventText(3), EventText(4), EventText(5)}));
    EXPECT_EQ(requests[1].Header("event_count"), "3");
    EXPECT_EQ(EventsOf(requests[2].body), (std::vector<std::string>{EventText(6)}));
}

TEST_F(CloudHandlerTest, AGroupChangeClosesTheBlockFirst)
{
    DispatchConfig config = CollectorConfig();
    config.m_MaxEventsPerRequest = 0;
    Start(100, 30, &config);
    // Four groups follow one another: format 2, the configured format, a raw post and the
    // configured format again. Each change closes the block before it, and the flag closes the
    // last, which makes four requests.
    Add(EventText(1), 0, QueuedEvent::kTypeFormat2);
    Add(EventText(2), 0, QueuedEvent::kTypeFormat2);
    Add(EventText(3)); // the configured format: the format-2 block closes first
    Add(R"({"raw":1})", 0, QueuedEvent::kTypeRawPost, m_Server->URL("/v1/events?raw=1"));
    Add(EventText(4), QueuedEvent::kFlagCloseBlock);
    ASSERT_TRUE(WaitForRequests(4));
    const std::vector<CollectedRequest> requests = CollectedRequests(*m_Server);
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].path, "/v1/events?format=2");
    // Format 2 puts the header on a line of its own and then one event to a line, each ending in a
    // newline.
    EXPECT_EQ(requests[0].body, std::string("{\"common\":") + kHeader + "}\n" + EventText(1) + "\n" + EventText(2) + "\n");
    EXPECT_TRUE(requests[0].valid);
    EXPECT_EQ(requests[0].events, 2);
    EXPECT_EQ(EventsOf(requests[1].body), (std::vector<std::string>{EventText(3)}));
    EXPECT_EQ(requests[2].path, "/v1/events?raw=1");
    // A raw post goes to the URL given with the event and carries its text alone, with no header
    // wrapped around it.
    EXPECT_EQ(requests[2].body, R"({"raw":1})");
    EXPECT_EQ(EventsOf(requests[3].body), (std::vector<std::string>{EventText(4)}));
}

TEST_F(CloudHandlerTest, InvalidEventsAreSkippedAndNotCounted)
{
    DispatchConfig config = CollectorConfig();
    config.m_MaxEventsPerRequest = 0;
    Start(100, 30, &config);
    Add("not an event");
    Add(EventText(1));
    // Valid JSON but not an object, so it is skipped like the plain text above. Its flag still
    // counts: without it the block would stay open and nothing would be sent.
    Add("[1,2]", QueuedEvent::kFlagCloseBlock);
    ASSERT_TRUE(WaitForRequests(1));
    // A block of nothing but invalid events sends nothing.
    Add("", QueuedEvent::kFlagCloseBlock);
    // The second request carries only this event, which shows that the block of invalid events
    // before it used up no request.
    Add(EventText(2), QueuedEvent::kFlagCloseBlock);
    ASSERT_TRUE(WaitForRequests(2));
    EXPECT_TRUE(StillRequests(2));
    const std::vector<CollectedRequest> requests = CollectedRequests(*m_Server);
    EXPECT_EQ(EventsOf(requests[0].body), (std::vector<std::string>{EventText(1)}));
    EXPECT_EQ(requests[0].Header("event_count"), "1");
    EXPECT_EQ(EventsOf(requests[1].body), (std::vector<std::string>{EventText(2)}));
}

TEST_F(CloudHandlerTest, AFifthBlockInUseDropsTheEvent)
{
    TemporaryFolder archive;
    CloudJobScheduler scheduler;
    ASSERT_TRUE(scheduler.Start());
    // A producer on its own, with the hoarder in the dispatcher's place, so no block is ever sent
    // and given back.
    DataProducer producer;
    HoardingListener hoarder;
    ASSERT_TRUE(producer.Initialise(core::string(archive.path.c_str()), scheduler, m_Clock));
    producer.SetListener(&hoarder);
    ASSERT_TRUE(producer.StartSession(core::string(kHeader), 100, 30));
    for (int n = 1; n <= 5; ++n)
    {
        QueuedEvent* event = QueuedEvent::Create(EventText(n), QueuedEvent::kFlagCloseBlock);
        // AddEvent accepts the fifth event too: the drop happens later, on the scheduler, and
        // shows only in the dropped count. The producer holds what it needs of the event, so the
        // test can release its own reference at once.
        EXPECT_TRUE(producer.AddEvent(event));
        event->Release();
    }
    // The count, the block states and the folders are settled only once the scheduled work is
    // done.
    scheduler.WaitUntilIdle();
    EXPECT_EQ(producer.GetDroppedEventCount(), 1u);
    for (int i = 0; i < DataProducer::kBlockCount; ++i)
        EXPECT_TRUE(producer.GetBlock(i).m_InUse) << i;
    // Four folders for five events: the dropped one was not archived either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(archive.path), std::filesystem::directory_iterator()), 4);
    producer.Shutdown();
    scheduler.Stop();
    producer.ReleaseBlocks();
}

TEST_F(CloudHandlerTest, RetryIntervalsAndReset)
{
    DispatchConfig config = CollectorConfig();
    const uint32_t intervals[] = {5, 30, 300};
    config.m_RetryIntervals.assign(intervals, intervals + 3);
    Start(100, 30, &config);
    ScriptCollector(*m_Server, "503,503,503,200");
    Add(EventText(1), QueuedEvent::kFlagCloseBlock);
    DataDispatcher& dispatcher = m_Handler->GetDispatcher();
    // The first failure already takes the second interval, the next one the third, and later
    // failures stay at the last. The 5 seconds come up only after a reset.
    const uint32_t expectedWaits[] = {30, 300, 300};
    for (size_t failure = 0; failure < 3; ++failure)
    {
        SCOPED_TRACE(failure);
        ASSERT_TRUE(TickUntil([&] { return dispatcher.GetRetryWait() != 0; }));
        EXPECT_EQ(dispatcher.GetRetryWait(), expectedWaits[failure]);
        // The third wait is left pending so that the reset below has something to shorten.
        if (failure == 2)
            break;
        // One second before the wait is over nothing may be sent; the next second brings the
        // retry. For the first failure that is 29 and then 1.
        AdvanceAndTick(expectedWaits[failure] - 1);
        EXPECT_TRUE(StillRequests(failure + 1));
        AdvanceAndTick(1);
        ASSERT_TRUE(WaitForRequests(failure + 2));
    }
    // A reset turns the pending 300 s into the first interval.
    ASSERT_TRUE(m_Handler->ResetRetry());
    WaitForWorker();
    EXPECT_EQ(dispatcher.GetRetryWait(), 5u);
    AdvanceAndTick(5);
    ASSERT_TRUE(WaitForRequests(4));
    ASSERT_TRUE(TickUntil([&] { return dispatcher.IsIdle(); }));
    const std::vector<CollectedRequest> requests = CollectedRequests(*m_Server);
    for (size_t i = 0; i < requests.size(); ++i)
    {
        EXPECT_EQ(requests[i].body, requests[0].body);
        // The number of tries runs on to 4 across the reset, which shortens the wait but does not
        // make the request a new one.
        EXPECT_EQ(requests[i].Header("data_retry_count"), std::to_string(i + 1));
        EXPECT_EQ(requests[i].Header("data_block_id"), requests[0].Header("data_block_id"));
    }
    EXPECT_EQ(dispatcher.GetRetryWait(), 0u);
    EXPECT_TRUE(ArchivedFolders().empty());
}

TEST_F(CloudHandlerTest, AnswersThatDropAndAnswersThatRetry)
{
    // An interval of 0 would mean no wait at all, so the request would never go again: 1 s.
    struct Case
    {
        const char* answers;
        bool retried;
        size_t seenBeforeTheWait;
        std::vector<uint32_t> intervals;
        // A 4xx answer drops the request without a wait. With no intervals configured a retry
        // waits 60 seconds, and a configured 0 is raised to 1.
        uint32_t wait;
    } cases[] = {{"404", false, 1, {}, 0}, {"400", false, 1, {}, 0}, {"503", true, 1, {}, 60}, {"close", true, 1, {0}, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answers);
        // A new collector for each case starts the request count at zero and leaves no scripted
        // answers over from the case before.
        m_Server = std::make_unique<WWWTestServer>();
        DispatchConfig config = CollectorConfig();
        config.m_RetryIntervals.assign(c.intervals.data(), c.intervals.data() + c.intervals.size());
        Start(100, 30, &config);
        ScriptCollector(*m_Server, c.answers);
        Add(EventText(1));
        Add(EventText(2), QueuedEvent::kFlagCloseBlock);
        if (c.retried)
        {
            ASSERT_TRUE(TickUntil([&] { return m_Handler->GetDispatcher().GetRetryWait() != 0; }));
            EXPECT_EQ(m_Handler->GetDispatcher().GetRetryWait(), c.wait);
            EXPECT_TRUE(StillRequests(c.seenBeforeTheWait));
            AdvanceAndTick(c.wait);
            // Two more requests follow the wait: the first event again, then the second event,
            // which had to stay behind it.
            ASSERT_TRUE(WaitForRequests(c.seenBeforeTheWait + 2));
            const std::vector<CollectedRequest> requests = CollectedRequests(*m_Server);
            EXPECT_EQ(requests[c.seenBeforeTheWait].body, requests[0].body);
            EXPECT_EQ(EventsOf(requests[c.seenBeforeTheWait + 1].body), (std::vector<std::string>{EventText(2)}));
        }
        else
        {
            ASSERT_TRUE(WaitForRequests(2)); // the first event is dropped; the second follows
            const std::vector<CollectedRequest> requests = CollectedRequests(*m_Server);
            EXPECT_EQ(EventsOf(requests[1].body), (std::vector<std::string>{EventText(2)}));
            // A dropped request must not come back later.
            EXPECT_TRUE(StillRequests(2));
        }
        ASSERT_TRUE(TickUntil([&] { return m_Handler->GetDispatcher().IsIdle(); }));
        EXPECT_TRUE(ArchivedFolders().empty());
    }
}

TEST_F(CloudHandlerTest, TheRequestAfterTheMostInARowWaitsThePause)
{
    Start(100, 30);
    // All 21 events go into one block, which closes at the last of them, and with one event per
    // request that makes 21 requests in a row.
    for (int n = 1; n <= 21; ++n)
        Add(EventText(n), n == 21 ? static_cast<uint32_t>(QueuedEvent::kFlagCloseBlock) : 0u);
    ASSERT_TRUE(WaitForRequests(20));
    // The pause shows through the same value as a retry wait, although no request has failed.
    ASSERT_TRUE(TickUntil([&] { return m_Handler->GetDispatcher().GetRetryWait() == 60; }));
    EXPECT_TRUE(StillRequests(20));
    AdvanceAndTick(59);
    EXPECT_TRUE(StillRequests(20));
    AdvanceAndTick(1);
    ASSERT_TRUE(WaitForRequests(21));
    const std::vector<CollectedRequest> requests = CollectedRequests(*m_Server);
    EXPECT_EQ(requests[19].Header("continuous_request"), "20");
    // The pause starts a new row at 1, and the retry count of 1 shows that waiting it out was not
    // taken for a failed try.
    EXPECT_EQ(requests[20].Header("continuous_request"), "1");
    EXPECT_EQ(requests[20].Header("data_retry_count"), "1");
    EXPECT_EQ(EventsOf(requests[20].body), (std::vector<std::string>{EventText(21)}));
}

TEST_F(CloudHandlerTest, ExpiredArchivesAreDroppedAndCounted)
{
    // Start is not used here because it would open the session before the archives are written.
    MakeHandler();
    const uint32_t now = m_Clock.wall;
    // 2592000 seconds are 30 days. A block of exactly that age has expired, while one a second
    // younger is still sent, so the two folders stand on either side of the limit.
    const std::string expired = Archive(now - 2592000, 1, {EventText(1)});
    const std::string fresh = Archive(now - 2591999, 2, {EventText(2)});
    ASSERT_TRUE(m_Handler->StartSession(core::string(kHeader), 100, 30));
    Dispatch(CollectorConfig());
    ASSERT_TRUE(WaitForRequests(1));
    ASSERT_TRUE(TickUntil([&] { return m_Handler->GetDispatcher().IsIdle(); }));
    const std::vector<CollectedRequest> requests = CollectedRequests(*m_Server);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(EventsOf(requests[0].body), (std::vector<std::string>{EventText(2)}));
    EXPECT_EQ(requests[0].Header("expired_session_dropped"), "1");
    EXPECT_TRUE(ArchivedFolders().empty());
    // The count was reset by the request that carried it.
    Add(EventText(3), QueuedEvent::kFlagCloseBlock);
    ASSERT_TRUE(WaitForRequests(2));
    EXPECT_EQ(CollectedRequests(*m_Server)[1].Header("expired_session_dropped"), "0");
}

TEST_F(CloudHandlerTest, AFolderThatCannotBeDeletedIsMarkedReportedOnceAndNotLoadedAgain)
{
    // The tag decides the format of the failure report: none gives the configured format, "2"
    // gives format 2.
    for (const char* tag : {"", "2"})
    {
        SCOPED_TRACE(tag);
        m_Server = std::make_unique<WWWTestServer>();
        MakeHandler();
        const std::string name = Archive(m_Clock.wall - 10, 3, {EventText(1)}, tag);
        const std::string events = Str(m_Handler->GetArchiveFolder()) + "/" + name + "/e";
        // Only the events file is locked, so the deletion gets part of the way: the header file
        // goes, the events file and the folder stay.
        if (!SetImmutable(events, true))
            GTEST_SKIP() << "the file system here cannot make a file immutable";
        ASSERT_TRUE(m_Handler->StartSession(core::string(kHeader), 100, 30));
        Dispatch(CollectorConfig());
        // The first request is the archived event and the second the report of the failed
        // deletion. The result is kept in a variable because an assertion failing here would
        // return with the file still immutable.
        const bool reported = WaitForRequests(2);
        ASSERT_TRUE(TickUntil([&] { return m_Handler->GetDispatcher().IsIdle(); }));
        // Later scans try to delete it again, and never send it.
        ASSERT_TRUE(m_Handler->Flush());
        WaitForWorker();
        const bool resent = !StillRequests(2);
        EXPECT_EQ(m_Handler->GetDispatcher().GetFailureMapSize(), 1u);
        // Looked up now because the folder, and the "d" that marks it, are gone after the last
        // scan.
        const bool marked = std::filesystem::exists(Str(m_Handler->GetArchiveFolder()) + "/" + name + "/d");
        // From here on the folder can be deleted again, which the second flush relies on.
        SetImmutable(events, false);
        ASSERT_TRUE(reported);
        EXPECT_FALSE(resent);
        EXPECT_TRUE(marked);
        const std::vector<CollectedRequest> requests = CollectedRequests(*m_Server);
        // Result 0 for "e" is the file that could not be deleted, and 1 for "s" the one that was.
        const std::string report = std::string(R"({"type":"error","ts":0,"name":"delete_failed","custom_params":{"path":")") +
                                   Str(m_Handler->GetArchiveFolder()) + R"(","folder":")" + name +
                                   R"(","files":[{"name":"e","result":0,"locked":0},{"name":"s","result":1,"locked":0}]}})";
        if (tag[0] == '\0')
            EXPECT_EQ(requests[1].body, std::string("{\"header\":") + kHeader + ",\"events\":[" + report + "]}");
        else
        {
            EXPECT_EQ(requests[1].path, "/v1/events?format=2");
            // Unlike a format-2 block of ordinary events, the report ends without a newline.
            EXPECT_EQ(requests[1].body, std::string("{\"common\":") + kHeader + "}\n" + report);
        }
        EXPECT_TRUE(requests[1].valid);
        EXPECT_EQ(requests[1].Header("event_count"), "1");
        // Once it can be deleted, the next scan does, and forgets it.
        ASSERT_TRUE(m_Handler->Flush());
        WaitForWorker();
        EXPECT_TRUE(ArchivedFolders().empty());
        EXPECT_EQ(m_Handler->GetDispatcher().GetFailureMapSize(), 0u);
    }
}

TEST_F(CloudHandlerTest, DamagedArchiveEntriesAreDeletedInsideTheArchiveOnly)
{
    MakeHandler();
    const std::string archive = Str(m_Handler->GetArchiveFolder());
    // Both symbolic links below lead here. If either were followed, this file would be deleted or
    // its text read as events.
    m_Documents.Write("outside/keep", "keep");
    const std::string valid = Archive(m_Clock.wall - 10, 9, {EventText(1)});
    std::ofstream(archive + "/junk") << "a file";
    std::filesystem::create_directories(archive + "/not-a-block");
    // Twenty nines do not fit in 64 bits, so this looks like a block name but gives no usable id.
    std::filesystem::create_directories(archive + "/99999999999999999999.00000000");
    // Named like a block, but a link to a folder outside: the link itself has to go, not what it
    // points to.
    std::filesystem::create_symlink(m_Documents / "outside", archive + "/1500000000000001.00000000");
    // Already carries the "d" mark of a folder waiting to be deleted, so it must not be sent.
    std::filesystem::create_directories(archive + "/1499999990000002.00000000/d");
    std::filesystem::create_directories(archive + "/1499999990000003.00000000");
    std::ofstream(archive + "/1499999990000003.00000000/s") << "garbage";
    std::filesystem::create_directories(archive + "/1499999990000004.00000000");
    // Here the folder is real and the events file inside it is the link.
    std::filesystem::create_symlink(m_Documents / "outside/keep", archive + "/1499999990000004.00000000/e");

    ASSERT_TRUE(m_Handler->StartSession(core::string(kHeader), 100, 30));
    Dispatch(CollectorConfig());
    ASSERT_TRUE(WaitForRequests(1));
    ASSERT_TRUE(TickUntil([&] { return m_Handler->GetDispatcher().IsIdle(); }));
    EXPECT_TRUE(StillRequests(1));
    EXPECT_EQ(EventsOf(CollectedRequests(*m_Server)[0].body), (std::vector<std::string>{EventText(1)}));
    EXPECT_TRUE(ArchivedFolders().empty());
    EXPECT_EQ(m_Documents.Read("outside/keep"), "keep");
    // A lower bound; seven damaged entries were planted beside the valid block.
    EXPECT_GE(Log().Count("Online services: deleted the archived entry"), 6u);
}

TEST_F(CloudHandlerTest, NothingIsPostedWithoutAnEndpointOrToARefusedOne)
{
    DispatchConfig config; // every endpoint empty
    Start(100, 30, &config);
    Add(EventText(1), QueuedEvent::kFlagCloseBlock);
    EXPECT_TRUE(StillRequests(0));
    // With no endpoint the block is still archived, and no message is logged about it.
    EXPECT_EQ(ArchivedFolders().size(), 1u);
    EXPECT_EQ(Log().Entries().size(), 0u);
    // A refused endpoint is logged once; the block waits in the archive.
    config.m_EventsUrl.assign("http://collector.example/v1/events");
    Dispatch(config); // a running dispatcher keeps its copy: the next retry reads the new endpoint
    AdvanceAndTick(60);
    AdvanceAndTick(60);
    EXPECT_TRUE(StillRequests(0));
    // Two waits of 60 seconds have passed, so a message for each try would have been counted more
    // than once.
    EXPECT_EQ(Log().Count("refusing the endpoint"), 1u);
    EXPECT_EQ(ArchivedFolders().size(), 1u);
    // Once an allowed endpoint is configured, the retry sends it.
    Dispatch(CollectorConfig());
    // The block is still waiting out its retry, so the new endpoint is used only after another 60
    // seconds.
    AdvanceAndTick(60);
    ASSERT_TRUE(WaitForRequests(1));
}

// The child of the kill test: archives 50 events at once, one by one, into a block whose post the
// collector holds, and waits to be killed.
TEST_F(CloudHandlerTest, KillChild)
{
    // Both variables are set only by the parent test, so in an ordinary run this case skips
    // itself.
    const char* documents = std::getenv("ONDREL_CLOUD_KILL_DOCUMENTS");
    const char* url = std::getenv("ONDREL_CLOUD_KILL_URL");
    if (documents == nullptr || url == nullptr)
        GTEST_SKIP() << "run by NothingIsLostAcrossAKill";
    // Has to come before MakeHandler, so that the archive lands in the parent's folder, where the
    // parent looks for it after the kill.
    PlatformSetUserDocumentsFolder(documents);
    DispatchConfig config;
    config.m_EventsUrl.assign(url);
    config.m_MaxEventsPerRequest = 0;
    MakeHandler("killed.app");
    // Fifty events fill the block, so the last one added below closes it and sets off the post.
    ASSERT_TRUE(m_Handler->StartSession(core::string(kHeader), 50, 30));
    Dispatch(config);
    for (int n = 0; n < 50; ++n)
        Add(EventText(n), QueuedEvent::kFlagArchiveBlock);
    WaitForWorker();
    // Never returns: the process has to end by the signal, with no tear-down that could tidy up
    // the archive.
    for (;;)
        TickUntil([] { return false; }, 1.0);
}

TEST_F(CloudHandlerTest, NothingIsLostAcrossAKill)
{
    // The collector takes the request but holds back the answer, so the child cannot learn that
    // the post arrived and delete its archive.
    ScriptCollector(*m_Server, "stall");
    const std::string documents = m_Documents.path;
    const std::string url = m_Server->URL("/v1/events");
    std::vector<std::string> environment;
    // Without this run's shard settings: under them the child would run only its own shard of
    // the one-case filter, which is empty unless this is shard 0, and never post.
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::strncmp(*entry, "GTEST_", 6) != 0)
            environment.emplace_back(*entry);
    environment.push_back("ONDREL_CLOUD_KILL_DOCUMENTS=" + documents);
    environment.push_back("ONDREL_CLOUD_KILL_URL=" + url);
    // These pointers lead into the strings of the vector above, which must not grow from here on:
    // moving its elements could leave them dangling.
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    // The resolved path of the running test program, which does not depend on the working
    // directory or on how the program was started.
    std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=CloudHandlerTest.KillChild";
    char* argv[] = {program.data(), filter.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's own test output goes nowhere, so it does not mix with the report of this run.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The collector holds the post: everything the child had was archived before it.
    const bool posted = WaitForRequests(1, 60.0);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Checked only after the child has been killed and reaped, so a failure here leaves no process
    // behind.
    ASSERT_TRUE(posted);
    // Confirms that the child was still running when the signal came, and had not skipped or
    // finished by itself.
    ASSERT_TRUE(WIFSIGNALED(status));

    // A fresh handler on the same folders sends the block again, whole.
    DispatchConfig config = CollectorConfig();
    config.m_MaxEventsPerRequest = 0;
    // The same name as in the child, so that this handler finds the child's archive.
    MakeHandler("killed.app");
    ASSERT_TRUE(m_Handler->StartSession(core::string(kHeader), 50, 30));
    Dispatch(config);
    // The first request is the child's, and the second comes from the archive it left behind.
    ASSERT_TRUE(WaitForRequests(2));
    ASSERT_TRUE(TickUntil([&] { return m_Handler->GetDispatcher().IsIdle(); }));
    const std::vector<CollectedRequest> requests = CollectedRequests(*m_Server);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].body, requests[0].body);
    EXPECT_EQ(requests[1].Header("data_block_id"), requests[0].Header("data_block_id"));
    EXPECT_EQ(requests[1].events, 50);
    const std::vector<std::string> events = EventsOf(requests[1].body);
    // Fifty different texts, each found exactly once below: no event is missing and none was
    // archived twice.
    EXPECT_EQ(std::set<std::string>(events.begin(), events.end()).size(), 50u);
    for (int n = 0; n < 50; ++n)
        EXPECT_EQ(std::count(events.begin(), events.end(), EventText(n)), 1) << n;
    EXPECT_TRUE(ArchivedFolders().empty());
}
} // namespace CloudServiceHandlerTest
