// The analytics pipeline end to end against the loopback server's analytics route, plain and over
// TLS: the service root's start-up probes the status URL and posts the User event, a Design and a
// Message event go out as the next batch in two requests, and the recorded digests equal OpenSSL's
// MD5 of body and secret; with an unknown authority the probe fails, the batches go to the
// offline file, and the next start replays them.
#include <algorithm>
#include <filesystem>
#include <fstream>


#include "Tests/Game/Analytics/AnalyticsLoopbackSupport.h"
#include "Tests/Game/Analytics/AnalyticsTestSupport.h"

namespace
{
using namespace AnalyticsTestSupport;
using AnalyticsLoopbackSupport::Recorded;

class AnalyticsLoopbackTest : public AnalyticsTest
{
protected:
    AnalyticsLoopbackSupport::LoopbackWeb web{harness};

    void SetUp() override
    {
        AnalyticsTest::SetUp();
        web.Start();
        WebReportSender::SetDownloadOpener(nullptr); // the real web download
        config->serviceAvailable = false;
        config->sendInterval = 0.5f;
    }
    void TearDown() override
    {
        harness.DestroyAllObjects(); // the coroutines and their downloads go first
        web.Stop();
        AnalyticsTest::TearDown();
    }
    bool RunUntil(const std::function<bool()>& done, int seconds = 20) { return web.RunUntil(done, seconds); }
    std::vector<Recorded> Records(const WWWTestServer& server) { return web.Records(server); }
    std::string ReadOffline() const
    {
        std::ifstream file(OfflineFile(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // The start-up, then a Design and a Message event, against server; the requests it recorded.
    std::vector<Recorded> RunSession(const WWWTestServer& server)
    {
        WebReportSender::SetServicePath(mr::String::FromUtf8(("127.0.0.1:" + std::to_string(server.Port()) + "/analytics").c_str()));
        AppServiceRoot::OnInstanceLoaded();
        EXPECT_TRUE(RunUntil([] { return EventQueue::S().loopStarted; })) << "the start-up batch was acknowledged";
        AppServiceRoot::get_Settings()->events->ReportEvent(u"hub:opened"_ms, 2.0f);
        AppServiceRoot::get_Settings()->messages->Report(MessageLevel::Info, u"said \"hi\""_ms);
        EXPECT_TRUE(RunUntil([] { return config_sent(); }));
        return Records(server);
    }
    static bool config_sent()
    {
        return !EventQueue::S().inFlight && EventQueue::S().sending->get_Count() == 0 && EventQueue::S().incoming->get_Count() == 0 &&
               AppServiceRoot::get_Instance()->deliveredEvents >= 3;
    }
    void ExpectSession(std::vector<Recorded> records, const std::string& scheme)
    {
        ASSERT_EQ(records.size(), 4u) << scheme;
        EXPECT_EQ(records[0].method, "GET");
        EXPECT_EQ(records[0].path, "/analytics/v2/status");
        EXPECT_EQ(records[1].path, "/analytics/v2/user/game-key");
        // The batch's two requests start in the order their kinds appear, and run side by side:
        // the server may take them in either order.
        if (records[2].path > records[3].path)
            std::swap(records[2], records[3]);
        EXPECT_EQ(records[2].path, "/analytics/v2/design/game-key");
        EXPECT_EQ(records[3].path, "/analytics/v2/message/game-key");
        for (size_t i = 1; i < records.size(); ++i)
        {
            EXPECT_EQ(records[i].method, "POST");
            EXPECT_EQ(records[i].digest, Md5Hex(records[i].body + "secret-key")) << records[i].path;
        }
        EXPECT_NE(records[1].body.find("\"device_id\":\"DEVICE-0001\""), std::string::npos) << records[1].body;
        EXPECT_NE(records[2].body.find("\"event_id\":\"hub:opened\",\"area\":\"Hub\",\"value\":\"2\""), std::string::npos) << records[2].body;
        EXPECT_NE(records[3].body.find("\"message\":\"said \\\"hi\\\"\""), std::string::npos) << records[3].body;
    }
};

TEST_F(AnalyticsLoopbackTest, ThePipelineOverPlainHttp)
{
    WWWTestServer server;
    ASSERT_TRUE(server.Running());
    ExpectSession(RunSession(server), "http");
    EXPECT_TRUE(config->serviceAvailable);
    EXPECT_EQ(config->failedEvents, 0);
}

TEST_F(AnalyticsLoopbackTest, ThePipelineOverTlsAndAnUnknownAuthorityGoesOffline)
{
    TemporaryFolder certificates;
    ASSERT_TRUE(MakeThrowawayCertificates(certificates));
    WWWTestServer::Options options;
    options.certificate = certificates / "server.pem";
    options.key = certificates / "server.key";
    WWWTestServer server(options);
    ASSERT_TRUE(server.Running());
    s_Device.absoluteUrl = "https://brelloq.example/";

    // An authority nobody trusts: the probe fails and the start-up batch waits offline.
    WebReportSender::SetServicePath(mr::String::FromUtf8(("127.0.0.1:" + std::to_string(server.Port()) + "/analytics").c_str()));
    AppServiceRoot::OnInstanceLoaded();
    ASSERT_TRUE(RunUntil([] { return EventQueue::S().loopStarted; }));
    EXPECT_FALSE(config->serviceAvailable);
    ASSERT_TRUE(std::filesystem::exists(OfflineFile()));
    EXPECT_EQ(ReadOffline().rfind("User [{", 0), 0u);

    // The next start trusts the throwaway authority: the probe, its own User event, then the replay.
    ResetAnalyticsStatics();
    for (mr::Ref<OndrelEngine::GameObject> host : {OndrelEngine::GameObject::Find(u"AnalyticsServices"_ms), OndrelEngine::GameObject::Find(u"AnalyticsStartup"_ms)})
        if (host)
            OndrelEngine::Object::DestroyImmediate(host);
    AppServiceRoot::S().runner = nullptr;
    SetURLConnectionTrustedCAFileForTesting(certificates / "ca.pem");
    const int delivered = config->deliveredEvents;
    WebReportSender::SetServicePath(mr::String::FromUtf8(("127.0.0.1:" + std::to_string(server.Port()) + "/analytics").c_str()));
    WebReportSender::SetDownloadOpener(nullptr);
    AppServiceRoot::OnInstanceLoaded();
    const bool replayed = RunUntil([&] { return config->deliveredEvents >= delivered + 2 && !std::filesystem::exists(OfflineFile()); });
    ASSERT_TRUE(replayed);
    const std::vector<Recorded> records = Records(server);
    ASSERT_GE(records.size(), 3u);
    EXPECT_EQ(records[0].path, "/analytics/v2/status") << "the first probe failed before any request reached the server";
    EXPECT_EQ(records[1].path, "/analytics/v2/user/game-key");
    EXPECT_EQ(records[2].path, "/analytics/v2/user/game-key") << "the replayed start-up event of the first run";
    for (size_t i = 1; i < records.size(); ++i)
        EXPECT_EQ(records[i].digest, Md5Hex(records[i].body + "secret-key"));
    EXPECT_TRUE(config->serviceAvailable);
}
} // namespace
