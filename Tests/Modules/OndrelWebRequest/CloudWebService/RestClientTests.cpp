// The cloud REST client and file downloads against the loopback server: refused headers and
// endpoints, entity tags and 304 answers, a failed or oversized download that keeps the old file,
// queued downloads in order, saving and reading service files, a detached handler, and the
// handler's identifier and folder rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "Modules/OndrelWebRequest/CloudWebService/RestDownloader.h"
#include "Modules/OndrelWebRequest/CloudWebService/WebRequestRestHandlers.h"
#include "Tests/Modules/OndrelWebRequest/CloudWebService/CloudTestSupport.h"

namespace CloudRestClientTest
{
using namespace CloudTesting;

namespace
{
std::string Str(const core::string& text)
{
    return std::string(text.c_str(), text.size());
}

struct RecordingListener final : ICloudServiceHandlerListener
{
    struct Download
    {
        std::string file, tag;
        bool changed;
        uint32_t status;
    };
    void OnDownloadFinished(const core::string& fileName, const core::string& entityTag, bool changed, uint32_t status) override
    {
        downloads.push_back({Str(fileName), Str(entityTag), changed, status});
    }
    void OnFileReadFinished(const core::string& fileName, const core::string& contents, bool ok) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        reads.push_back({Str(fileName), Str(contents), ok, 0});
    }
    size_t ReadCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return reads.size();
    }
    std::vector<Download> downloads;
    std::mutex mutex;
    std::vector<Download> reads;
};

struct CountingDownloader final : RestDownloader
{
    size_t OnData(const void*, size_t length) override
    {
        bytes += length;
        return length;
    }
    void OnComplete() override
    {
        ++ends;
        RestDownloader::OnComplete();
    }
    size_t bytes = 0;
    int ends = 0;
};

class CloudRestTest : public CloudTest
{
protected:
    // Downloads into "config" and waits for the listener.
    RecordingListener::Download Download(const std::string& path, const std::string& ifNoneMatch = "")
    {
        WebRequestRestHeaderMap headers;
        if (!ifNoneMatch.empty())
            headers.Set("If-None-Match", ifNoneMatch);
        const size_t before = m_Listener.downloads.size();
        EXPECT_TRUE(m_Handler->DownloadFile(core::string(m_Server->URL(path).c_str()), core::string("config"), headers, core::string()));
        EXPECT_TRUE(TickUntil([&] { return m_Listener.downloads.size() > before; }));
        return m_Listener.downloads.size() > before ? m_Listener.downloads.back() : RecordingListener::Download{};
    }
    std::string ServiceFile(const std::string& name) const
    {
        std::ifstream in(Str(m_Handler->GetServiceFolder()) + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    RecordingListener m_Listener;
};
} // namespace

TEST_F(CloudRestTest, RefusedHeaderIsDroppedSilently)
{
    WebRequestRestClient client;
    CountingDownloader downloader;
    client.SetDownloadListener(&downloader);
    client.SetUrl(m_Server->URL("/v1/events"));
    client.SetRequestHeader("Host", "elsewhere.example");
    client.SetRequestHeader("X-Test", "kept");
    const std::string body = R"({"events":[]})";
    client.SetBody(body.data(), body.size());
    ASSERT_FALSE(client.Post());
    ASSERT_TRUE(TickUntil([&] { return downloader.IsDone(); }));
    EXPECT_FALSE(downloader.IsFailed());
    EXPECT_EQ(client.GetResponseCode(), 200u);
    EXPECT_EQ(downloader.ends, 1);
    const std::vector<CollectedRequest> requests = CollectedRequests(*m_Server);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("host"), "127.0.0.1:" + std::to_string(m_Server->Port()));
    EXPECT_EQ(requests[0].Header("x-test"), "kept");
    EXPECT_EQ(requests[0].body, body);
    EXPECT_EQ(Log().Entries().size(), 0u);
}

TEST_F(CloudRestTest, RedirectsAreNotFollowed)
{
    // An endpoint cannot move a post elsewhere (to clear text, or to a local file): the request fails.
    WebRequestRestClient client;
    CountingDownloader downloader;
    client.SetDownloadListener(&downloader);
    client.SetUrl(m_Server->URL("/status/307?to=/v1/events"));
    const std::string body = R"({"events":[]})";
    client.SetBody(body.data(), body.size());
    ASSERT_FALSE(client.Post());
    ASSERT_TRUE(TickUntil([&] { return downloader.IsDone(); }));
    EXPECT_TRUE(downloader.IsFailed());
    EXPECT_EQ(client.GetResponseCode(), 307u);
    EXPECT_TRUE(CollectedRequests(*m_Server).empty());
}

TEST_F(CloudRestTest, EndpointRules)
{
    struct Case
    {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://collector.example/v1/events", true},
        {"HTTPS://collector.example:8443", true},
        {"http://127.0.0.1:8080/v1", true},
        {"http://localhost/v1", true},
        {"http://[::1]:80/", true},
        {"http://collector.example/v1/events", false}, // clear text off this device
        {"http://127.0.0.1.example/", false},
        {"https://user:secret@collector.example/", false},
        {"http://user@127.0.0.1/", false},
        {"file:///etc/passwd", false},
        {"ftp://127.0.0.1/", false},
        {"https://", false},
        {"https://a b/", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WebRequestRestClient::IsAllowedEndpoint(c.url), c.allowed) << c.url;

    // A refused endpoint is not requested at all, and the log names it without its password.
    WebRequestRestClient client;
    client.SetUrl("https://user:secret@collector.example/v1");
    EXPECT_TRUE(client.Get());
    EXPECT_EQ(client.GetRequest(), nullptr);
    EXPECT_EQ(Log().Count("refusing the endpoint 'https://collector.example/v1'"), 1u);
    ExpectNoLogLineContaining("secret");
}

TEST_F(CloudRestTest, EntityTagsDecideWhetherTheContentChanged)
{
    MakeHandler().SetListener(&m_Listener);
    // A fresh answer with a tag: stored, changed.
    RecordingListener::Download fresh = Download("/v1/config?body=first");
    EXPECT_EQ(fresh.status, 200u);
    EXPECT_EQ(fresh.tag, "\"v1\"");
    EXPECT_TRUE(fresh.changed);
    EXPECT_EQ(ServiceFile("config"), "first");
    // Not modified: 304 with the same tag; the cached file stays as it was.
    RecordingListener::Download same = Download("/v1/config?body=second", "\"v1\"");
    EXPECT_EQ(same.status, 304u);
    EXPECT_EQ(same.tag, "\"v1\"");
    EXPECT_FALSE(same.changed);
    EXPECT_EQ(ServiceFile("config"), "first");
    // An answer without a tag counts as changed.
    RecordingListener::Download untagged = Download("/v1/config?noetag=1&body=third", "\"v1\"");
    EXPECT_EQ(untagged.tag, "");
    EXPECT_TRUE(untagged.changed);
    EXPECT_EQ(ServiceFile("config"), "third");
    // Two tags arrive joined; they are not the tag that was sent.
    RecordingListener::Download doubled = Download("/v1/config-odd-etag?kind=dup", "\"a\"");
    EXPECT_NE(doubled.tag.find("\"b\""), std::string::npos) << doubled.tag;
    EXPECT_TRUE(doubled.changed);
    // A tag folded over two lines ends as some text or none, but never with a line break.
    RecordingListener::Download folded = Download("/v1/config-odd-etag?kind=fold");
    EXPECT_EQ(folded.tag.find_first_of("\r\n"), std::string::npos) << folded.tag;
    EXPECT_TRUE(folded.changed);
    EXPECT_EQ(m_Listener.downloads.size(), 5u);
    EXPECT_FALSE(std::filesystem::exists(Str(m_Handler->GetServiceFolder()) + "/config.tmp"));
}

TEST_F(CloudRestTest, FailedOrOversizedDownloadKeepsTheGoodFile)
{
    MakeHandler().SetListener(&m_Listener);
    Download("/v1/config?body=good");
    ASSERT_EQ(ServiceFile("config"), "good");
    RecordingListener::Download failed = Download("/v1/config?status=503&body=error%20page");
    EXPECT_EQ(failed.status, 503u);
    EXPECT_EQ(ServiceFile("config"), "good");
    RecordingListener::Download huge = Download("/v1/huge?n=" + std::to_string(RestFileDownloader::kMaxFileSize + 65536));
    EXPECT_EQ(ServiceFile("config"), "good");
    EXPECT_EQ(Log().Count("was stopped"), 1u);
    EXPECT_FALSE(std::filesystem::exists(Str(m_Handler->GetServiceFolder()) + "/config.tmp"));
}

TEST_F(CloudRestTest, QueuedDownloadsRunOneAfterAnotherInOrder)
{
    MakeHandler().SetListener(&m_Listener);
    WebRequestRestHeaderMap none;
    for (const char* file : {"first", "second", "third"})
        ASSERT_TRUE(m_Handler->DownloadFile(core::string(m_Server->URL(std::string("/v1/config?noetag=1&body=") + file).c_str()), core::string(file),
            none, core::string()));
    EXPECT_EQ(m_Handler->GetDownloadCount(), 3u);
    // Only the first runs: the others wait for the tick that ends it.
    ASSERT_TRUE(TickUntil([&] { return m_Listener.downloads.size() == 1; }));
    EXPECT_EQ(m_Handler->GetDownloadCount(), 2u);
    ASSERT_TRUE(TickUntil([&] { return m_Listener.downloads.size() == 3; }));
    ASSERT_EQ(m_Listener.downloads.size(), 3u);
    EXPECT_EQ(m_Listener.downloads[0].file, "first");
    EXPECT_EQ(m_Listener.downloads[1].file, "second");
    EXPECT_EQ(m_Listener.downloads[2].file, "third");
    EXPECT_EQ(ServiceFile("second"), "second");
    EXPECT_EQ(m_Handler->GetDownloadCount(), 0u);
}

TEST_F(CloudRestTest, SavingAndReadingServiceFiles)
{
    MakeHandler().SetListener(&m_Listener);
    std::filesystem::remove_all(Str(m_Handler->GetServiceFolder()));
    const std::string values = R"({"userid":"0123"})";
    EXPECT_TRUE(m_Handler->SaveFile(core::string("values"), values.data(), values.size()));
    EXPECT_EQ(ServiceFile("values"), values);
    core::string read("stale");
    EXPECT_TRUE(m_Handler->ReadFile(core::string("values"), read));
    EXPECT_EQ(Str(read), values);

    EXPECT_TRUE(m_Handler->SaveFile(core::string("empty"), nullptr, 0));
    read.assign("stale");
    EXPECT_FALSE(m_Handler->ReadFile(core::string("empty"), read));
    EXPECT_TRUE(read.empty());
    EXPECT_FALSE(m_Handler->ReadFile(core::string("missing"), read));
    EXPECT_FALSE(m_Handler->SaveFile(core::string("../escape"), values.data(), values.size()));
    EXPECT_FALSE(std::filesystem::exists(Str(m_Handler->GetServiceFolder()) + "/../escape"));

    ASSERT_TRUE(m_Handler->ReadFileAsync(core::string("values")));
    ASSERT_TRUE(m_Handler->ReadFileAsync(core::string("missing")));
    ASSERT_TRUE(TickUntil([&] { return m_Listener.ReadCount() == 2; }));
    std::lock_guard<std::mutex> lock(m_Listener.mutex);
    EXPECT_EQ(m_Listener.reads[0].tag, values);
    EXPECT_TRUE(m_Listener.reads[0].changed);
    EXPECT_EQ(m_Listener.reads[1].file, "missing");
    EXPECT_FALSE(m_Listener.reads[1].changed);
}

TEST(CloudRestHandlers, DetachedDownloadHandlerRefusesLateData)
{
    CountingDownloader downloader;
    WebRequestDownloadHandler* handler = WebRequestDownloadHandler::Create(&downloader);
    EXPECT_EQ(handler->ReceiveData("abc", 3), 3u);
    EXPECT_FLOAT_EQ(handler->GetProgress(), 0.5f);
    handler->ReceiveContentLength(6);
    EXPECT_FLOAT_EQ(handler->GetProgress(), 0.5f);
    handler->Detach();
    EXPECT_EQ(handler->ReceiveData("def", 3), 0u);
    handler->CompleteContent();
    handler->OnAbort();
    EXPECT_EQ(downloader.bytes, 3u);
    EXPECT_EQ(downloader.ends, 0);
    EXPECT_FALSE(downloader.IsDone());
    handler->Release();

    WebRequestUploadHandler* empty = WebRequestUploadHandler::Create(nullptr, 0);
    char buffer[4];
    EXPECT_EQ(empty->Read(buffer, 1, 4), UploadHandler::kReadError);
    EXPECT_FLOAT_EQ(empty->GetProgress(), 1.0f);
    empty->Release();
}

TEST_F(CloudRestTest, IdentifiersAndInitialiseFlags)
{
    for (const char* bad : {"", ".", "..", "../up", "a/b", "a\\b", "a b", "caf\xc3\xa9"})
        EXPECT_FALSE(CloudServiceHandler::IsValidIdentifier(bad)) << bad;
    for (const char* good : {"local.0123456789abcdef0123456789abcdef", "app_id-2", "..x"})
        EXPECT_TRUE(CloudServiceHandler::IsValidIdentifier(good)) << good;
    const std::string outside = m_Documents / "keep";
    m_Documents.Write("keep/file", "stays");
    CloudServiceHandler refused(CloudServiceHandler::kKindAnalytics, &m_TickList, &m_Clock);
    EXPECT_FALSE(refused.Initialise(core::string("../keep"), CloudServiceHandler::kInitialiseClearServiceFolder));
    EXPECT_EQ(Log().Count("is refused"), 1u);
    EXPECT_EQ(m_Documents.Read("keep/file"), "stays");

    // The folders, and what each flag clears.
    const std::string service = m_Documents / "Ondrel/app/Analytics";
    m_Documents.Write("Ondrel/app/Analytics/ArchivedEvents/1.00000000/e", "{}\n");
    m_Documents.Write("Ondrel/app/Analytics/config", "cached");
    MakeHandler("app", CloudServiceHandler::kInitialiseClearArchive);
    EXPECT_EQ(Str(m_Handler->GetServiceFolder()), service);
    EXPECT_EQ(Str(m_Handler->GetArchiveFolder()), service + "/ArchivedEvents");
    EXPECT_TRUE(ArchivedFolders().empty());
    EXPECT_EQ(m_Documents.Read("Ondrel/app/Analytics/config"), "cached");
    EXPECT_FALSE(m_Handler->Initialise(core::string("app"), 0)); // already initialised
    MakeHandler("app", CloudServiceHandler::kInitialiseClearServiceFolder);
    EXPECT_FALSE(m_Documents.Exists("Ondrel/app/Analytics/config"));
    EXPECT_TRUE(std::filesystem::is_directory(service + "/ArchivedEvents"));
    EXPECT_EQ(m_TickList.Count(), 1u);
    EXPECT_EQ(m_Handler->GetScheduler().IsStarted(), true);
}
} // namespace CloudRestClientTest
