// The web-request connections against a loopback server: the class lookups, URLs with
// credentials, bodies in memory and streamed, the callback order of each server scenario, the
// error table, the concurrency cap and aborts.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "Classes/Ondrel/WWWConnection.h"
#include "Platform/Foundation/NSAssertionHandler.h"
#include "Platform/Foundation/NSClassRegistry.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/UIKit/DeviceProfile.h"
#include "Tests/Support/WWWTestServer.h"

namespace
{
// One request's view of the transport: every callback as a line, in arrival order.
struct WWWRecordedRequest
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> events;
    std::string body;
    std::string upload; // what the streamed body sends
    size_t uploadOffset = 0;
    bool finished = false;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};

    void Add(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(event);
        if (event == "finished")
            finished = true;
        changed.notify_all();
    }
    bool WaitFinished(int seconds = 20)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(seconds), [&] { return finished; });
    }
    template<class Predicate>
    bool WaitFor(Predicate predicate, int seconds = 20)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(seconds), [&] { return predicate(); });
    }
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
    // Events without the header lines (which vary with the server).
    std::vector<std::string> Outline()
    {
        std::vector<std::string> outline;
        for (const std::string& event : Events())
            if (event.compare(0, 7, "header ") != 0 && event.compare(0, 9, "progress ") != 0)
                outline.push_back(event);
        return outline;
    }
    bool HasEvent(const std::string& wanted)
    {
        for (const std::string& event : Events())
            if (event == wanted)
                return true;
        return false;
    }
};

struct WWWCallScope
{
    explicit WWWCallScope(void* udata) : request(static_cast<WWWRecordedRequest*>(udata))
    {
        if (request->inside.fetch_add(1) != 0)
            request->overlapped = true;
    }
    ~WWWCallScope() { request->inside.fetch_sub(1); }
    WWWRecordedRequest* request;
};

void RecordStatus(void* udata, int64_t status)
{
    WWWCallScope scope(udata);
    scope.request->Add("status " + std::to_string(status));
}
void RecordHeader(void* udata, const char* name, const char* value)
{
    WWWCallScope scope(udata);
    scope.request->Add(std::string("header ") + name + ": " + value);
}
void RecordHeadersReceived(void* udata, uint64_t length)
{
    WWWCallScope scope(udata);
    scope.request->Add("headers " + std::to_string(length));
}
void RecordData(void* udata, const void* bytes, size_t length, uint64_t)
{
    WWWCallScope scope(udata);
    {
        std::lock_guard<std::mutex> lock(scope.request->mutex);
        scope.request->body.append(static_cast<const char*>(bytes), length);
    }
    std::vector<std::string> events = scope.request->Events();
    if (events.empty() || events.back() != "data")
        scope.request->Add("data"); // runs of data collapse into one line
}
void RecordError(void* udata, int64_t code)
{
    WWWCallScope scope(udata);
    scope.request->Add("error " + std::to_string(code));
}
void RecordFinished(void* udata)
{
    WWWCallScope scope(udata);
    scope.request->Add("finished");
}
void RecordUploadProgress(void* udata, int64_t total)
{
    WWWCallScope scope(udata);
    scope.request->Add("progress " + std::to_string(total));
}
const void* RecordGetUploadData(void* udata, size_t* length)
{
    auto* request = static_cast<WWWRecordedRequest*>(udata);
    std::lock_guard<std::mutex> lock(request->mutex);
    *length = request->upload.size() - request->uploadOffset;
    return request->upload.data() + request->uploadOffset;
}
void RecordAdvanceUpload(void* udata, size_t count)
{
    auto* request = static_cast<WWWRecordedRequest*>(udata);
    std::lock_guard<std::mutex> lock(request->mutex);
    request->uploadOffset += count;
    request->events.push_back("advance " + std::to_string(count));
}

const WWWTransportCallbacks kRecordingTransport = {&RecordStatus, &RecordHeader, &RecordHeadersReceived, &RecordData, &RecordError,
    &RecordFinished, &RecordUploadProgress, &RecordGetUploadData, &RecordAdvanceUpload};

std::mutex g_WWWTestLogMutex;
std::vector<std::string> g_WWWTestLog;
void WWWTestLogSink(const char* line)
{
    std::lock_guard<std::mutex> lock(g_WWWTestLogMutex);
    g_WWWTestLog.push_back(line);
}

class WWWConnectionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetWWWConnectionState();
        SetWWWTransportCallbacks(&kRecordingTransport);
        {
            std::lock_guard<std::mutex> lock(g_WWWTestLogMutex);
            g_WWWTestLog.clear();
        }
        SetNSLogSink(&WWWTestLogSink);
    }
    void TearDown() override
    {
        SetNSLogSink(nullptr);
        SetWWWTransportCallbacks(nullptr);
        SetURLConnectionTrustedCAFileForTesting(std::string());
        ResetWWWConnectionState();
    }
    static std::vector<std::string> Log()
    {
        std::lock_guard<std::mutex> lock(g_WWWTestLogMutex);
        return g_WWWTestLog;
    }

    // Runs one request to its end; the delegate is destroyed afterwards.
    static void Run(WWWRecordedRequest& request, const std::string& method, const std::string& url, const std::string* body = nullptr,
        uint32_t timeout = UINT32_MAX, const HTTPHeaderFields& headers = HTTPHeaderFields())
    {
        OndrelWWWConnectionDelegate* delegate = CreateWWWConnection(&request, method.c_str(), headers, url.c_str());
        ASSERT_NE(delegate, nullptr);
        StartWWWConnection(delegate, body ? body->data() : nullptr, body ? body->size() : 0, timeout);
        EXPECT_TRUE(request.WaitFinished()) << url;
        DestroyWWWConnection(delegate);
        EXPECT_FALSE(request.overlapped.load()) << "two callbacks of one request ran at once";
    }
};

class WWWWrongDelegate : public NSObject
{
public:
    const char* ClassName() const override { return "WWWWrongDelegate"; }
};
NSRef<NSObject> MakeWWWWrongDelegate()
{
    return MakeNSRef<WWWWrongDelegate>();
}
} // namespace

TEST_F(WWWConnectionTest, ClassesAreFoundByNameAndWrongKindsAreReported)
{
    ASSERT_NE(NSClassFromString("OndrelWWWConnectionDelegate"), nullptr);
    ASSERT_NE(NSClassFromString("OndrelWWWRequestDefaultProvider"), nullptr);
    NSRef<NSURL> url = NSURL::URLWithString("https://example.invalid/x");
    NSRef<OndrelWWWConnectionDelegate> delegate = OndrelWWWConnectionDelegate::NewDelegateWithURL(url.Get(), nullptr);
    ASSERT_TRUE(delegate);
    HTTPHeaderFields headers;
    headers.Set("X-One", "1");
    NSRef<NSMutableURLRequest> request = OndrelWWWConnectionDelegate::NewRequestForHTTPMethod("PUT", url.Get(), headers);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->HTTPMethod(), "PUT");
    EXPECT_EQ(request->CachePolicy(), NSURLRequestReloadIgnoringLocalCacheData);
    ASSERT_NE(request->ValueForHTTPHeaderField("x-one"), nullptr);

    NSRegisterClass("WWWWrongDelegate", &MakeWWWWrongDelegate);
    SetWWWConnectionDelegateClassName("WWWWrongDelegate");
    SetWWWRequestProviderClassName("WWWWrongDelegate");
    EXPECT_FALSE(OndrelWWWConnectionDelegate::NewDelegateWithURL(url.Get(), nullptr));
    EXPECT_EQ(NSAssertionHandler::CurrentHandler().LastDescription(), "You MUST subclass OndrelWWWConnectionDelegate");
    EXPECT_FALSE(OndrelWWWConnectionDelegate::NewRequestForHTTPMethod("GET", url.Get(), headers));
    EXPECT_EQ(NSAssertionHandler::CurrentHandler().LastDescription(), "You MUST implement OndrelWWWRequestProvider protocol");
    EXPECT_EQ(CreateWWWConnection(nullptr, "GET", headers, "https://example.invalid/"), nullptr);
    NSUnregisterClass("WWWWrongDelegate");
}

TEST_F(WWWConnectionTest, CredentialsLeaveTheURLAndHttpIsWarnedAbout)
{
    struct Row
    {
        const char* text;
        const char* requested;
        const char* user;
        const char* password;
        bool warned;
    };
    const Row rows[] = {
        {"http://u:p@127.0.0.1:8080/a/b?q=1#f", "http://127.0.0.1:8080/a/b?q=1#f", "u", "p", true},
        {"HTTP://u:p@127.0.0.1/a", "http://127.0.0.1/a", "u", "p", true},
        {"https://u%40x:p%3Aw@host.invalid/a?q", "https://host.invalid/a?q", "u@x", "p:w", false},
        {"https://host.invalid:443/plain#", "https://host.invalid:443/plain#", "", "", false},
    };
    for (const Row& row : rows)
    {
        {
            std::lock_guard<std::mutex> lock(g_WWWTestLogMutex);
            g_WWWTestLog.clear();
        }
        NSRef<NSURL> url = NSURL::URLWithString(row.text);
        ASSERT_TRUE(url) << row.text;
        NSRef<OndrelWWWConnectionDelegate> delegate = OndrelWWWConnectionDelegate::NewDelegateWithURL(url.Get(), nullptr);
        ASSERT_TRUE(delegate);
        EXPECT_EQ(delegate->url()->AbsoluteString(), row.requested) << row.text;
        EXPECT_EQ(delegate->user(), row.user);
        EXPECT_EQ(delegate->password(), row.password);
        const std::vector<std::string> log = Log();
        EXPECT_EQ(!log.empty() && log.back() == kWWWHttpWarning, row.warned) << row.text;
        for (const std::string& line : log)
            EXPECT_EQ(line.find(":p@"), std::string::npos) << line;
    }
    for (const char* bad : {"", "not a url", "http://host:99999/", "ht tp://x", "http://[::1/"})
        EXPECT_FALSE(NSURL::URLWithString(bad)) << bad;
}

TEST_F(WWWConnectionTest, ServerScenariosReportTheirCallbacksInOrder)
{
    WWWTestServer server;
    ASSERT_TRUE(server.Running());
    struct Row
    {
        const char* path;
        std::vector<std::string> outline;
        const char* body;
    };
    const std::string redirectTarget = server.URL("/get");
    const Row rows[] = {
        {"/get", {"status 200", "headers 5", "data", "finished"}, "hello"},
        {"/unknown-length", {"status 200", "headers 0", "data", "finished"}, "no length given"},
        {"/redirect", {"status 302", "headers 0"}, ""},
        {"/u:p@/auth", {"status 200", "headers 7", "data", "finished"}, "welcome"},
        {"/auth", {"error -1012", "finished"}, ""},
        {"/u:p@/auth-always", {"error -1012", "finished"}, ""},
        {"/missing", {"status 404", "headers 7", "data", "finished"}, "missing"},
        {"/drop", {"status 200", "headers 1000", "data", "error -1005", "finished"}, "xxxxxxxxxx"},
        {"/garbage", {"error -1011", "finished"}, ""},
        {"/huge-headers", {"error -1011", "finished"}, ""},
    };
    for (const Row& row : rows)
    {
        std::string url = server.URL(row.path);
        if (std::string(row.path).compare(0, 5, "/u:p@") == 0)
            url = "http://u:p@127.0.0.1:" + std::to_string(server.Port()) + (row.path + 5);
        WWWRecordedRequest request;
        if (std::string(row.path) == "/redirect")
        {
            OndrelWWWConnectionDelegate* delegate = CreateWWWConnection(&request, "GET", HTTPHeaderFields(), url.c_str());
            ASSERT_NE(delegate, nullptr);
            StartWWWConnection(delegate, nullptr, 0, UINT32_MAX);
            ASSERT_TRUE(request.WaitFor([&] { return !request.events.empty() && request.events.back().compare(0, 8, "headers ") == 0; }));
            // Nothing follows a redirect: a later request on the same server finishes first.
            WWWRecordedRequest later;
            Run(later, "GET", server.URL("/get"));
            DestroyWWWConnection(delegate);
            EXPECT_TRUE(request.HasEvent("header Location: " + redirectTarget));
        }
        else
        {
            Run(request, "GET", url);
        }
        EXPECT_EQ(request.Outline(), row.outline) << row.path;
        EXPECT_EQ(request.body, row.body) << row.path;
    }
    for (const std::string& line : Log())
        EXPECT_EQ(line.find("u:p"), std::string::npos) << line;
}

TEST_F(WWWConnectionTest, BodiesInMemoryAndStreamedReachTheServerWhole)
{
    WWWTestServer server;
    ASSERT_TRUE(server.Running());
    {
        WWWRecordedRequest request;
        const std::string body = "a=1&b=2";
        Run(request, "POST", server.URL("/echo"), &body);
        EXPECT_EQ(request.body, body);
        EXPECT_TRUE(request.HasEvent("header X-Content-Length: 7"));
        EXPECT_TRUE(request.HasEvent("header X-Chunked: no"));
        EXPECT_TRUE(request.HasEvent("progress 7"));
    }
    {
        WWWRecordedRequest request;
        for (int i = 0; i < 5000; ++i)
            request.upload += static_cast<char>('a' + i % 26);
        OndrelWWWConnectionDelegate* delegate = CreateWWWConnection(&request, "POST", HTTPHeaderFields(), server.URL("/echo").c_str());
        ASSERT_NE(delegate, nullptr);
        StartWWWConnection(delegate, nullptr, request.upload.size(), UINT32_MAX);
        // The first write took what the pipe holds.
        EXPECT_EQ(request.Events().at(0), "advance 1024");
        ASSERT_TRUE(request.WaitFinished());
        DestroyWWWConnection(delegate);
        EXPECT_EQ(request.body, request.upload);
        EXPECT_TRUE(request.HasEvent("header X-Chunked: yes"));
        EXPECT_TRUE(request.HasEvent("progress 5000"));
        int64_t lastProgress = 0;
        for (const std::string& event : request.Events())
            if (event.compare(0, 9, "progress ") == 0)
            {
                const int64_t total = std::stoll(event.substr(9));
                EXPECT_GT(total, lastProgress);
                lastProgress = total;
            }
        EXPECT_FALSE(request.overlapped.load());
    }
}

TEST_F(WWWConnectionTest, ErrorsFollowTheTable)
{
    struct Row
    {
        CURLcode result;
        int64_t code;
    };
    const Row rows[] = {
        {CURLE_OPERATION_TIMEDOUT, -1001},
        {CURLE_COULDNT_RESOLVE_HOST, -1003},
        {CURLE_COULDNT_CONNECT, -1004},
        {CURLE_GOT_NOTHING, -1005},
        {CURLE_PARTIAL_FILE, -1005},
        {CURLE_RECV_ERROR, -1005},
        {CURLE_WEIRD_SERVER_REPLY, -1011},
        {CURLE_SSL_CONNECT_ERROR, -1200},
        {CURLE_PEER_FAILED_VERIFICATION, -1202},
        {CURLE_UNSUPPORTED_PROTOCOL, -1002},
        {CURLE_OUT_OF_MEMORY, -1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(URLErrorCodeForTransferResult(row.result), row.code) << row.result;

    WWWTestServer server;
    ASSERT_TRUE(server.Running());
    {
        WWWRecordedRequest request;
        Run(request, "GET", server.URL("/stall"), nullptr, 1);
        EXPECT_EQ(request.Outline(), (std::vector<std::string>{"error -1001", "finished"}));
    }
    {
        // A port nobody listens on: the server's own port after it stopped.
        int port = 0;
        {
            WWWTestServer gone;
            ASSERT_TRUE(gone.Running());
            port = gone.Port();
        }
        WWWRecordedRequest request;
        Run(request, "GET", "http://127.0.0.1:" + std::to_string(port) + "/get");
        EXPECT_EQ(request.Outline(), (std::vector<std::string>{"error -1004", "finished"}));
    }
    {
        WWWRecordedRequest request;
        Run(request, "GET", "ftp://127.0.0.1/file");
        EXPECT_EQ(request.Outline(), (std::vector<std::string>{"error -1002", "finished"}));
    }
}

TEST_F(WWWConnectionTest, HttpsTrustsOnlyTheConfiguredAuthority)
{
    TemporaryFolder folder;
    ASSERT_TRUE(MakeThrowawayCertificates(folder));
    WWWTestServer::Options options;
    options.certificate = folder / "server.pem";
    options.key = folder / "server.key";
    WWWTestServer server(options);
    ASSERT_TRUE(server.Running());
    {
        WWWRecordedRequest request;
        Run(request, "GET", server.URL("/get"));
        EXPECT_EQ(request.Outline(), (std::vector<std::string>{"error -1202", "finished"}));
    }
    SetURLConnectionTrustedCAFileForTesting(folder / "ca.pem");
    {
        WWWRecordedRequest request;
        Run(request, "GET", server.URL("/get"));
        EXPECT_EQ(request.Outline(), (std::vector<std::string>{"status 200", "headers 5", "data", "finished"}));
        EXPECT_EQ(request.body, "hello");
    }
}

TEST_F(WWWConnectionTest, AtMostFiveTransfersPerProcessorAreOpen)
{
    DeviceProfile profile = GetDeviceProfile();
    profile.processorCount = 1;
    SetDeviceProfile(profile);
    WWWTestServer server;
    ASSERT_TRUE(server.Running());
    WWWRecordedRequest requests[7];
    OndrelWWWConnectionDelegate* delegates[7];
    for (int i = 0; i < 7; ++i)
    {
        delegates[i] = CreateWWWConnection(&requests[i], "GET", HTTPHeaderFields(), server.URL("/slow?s=0.4").c_str());
        ASSERT_NE(delegates[i], nullptr);
        StartWWWConnection(delegates[i], nullptr, 0, UINT32_MAX);
    }
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_TRUE(requests[i].WaitFinished());
        DestroyWWWConnection(delegates[i]);
        EXPECT_EQ(requests[i].body, "slow");
    }
    WWWRecordedRequest maximum;
    Run(maximum, "GET", server.URL("/maximum"));
    EXPECT_EQ(maximum.body, "5");
    ResetDeviceProfile();
}

TEST_F(WWWConnectionTest, AbortsStopEveryCallback)
{
    WWWTestServer server;
    ASSERT_TRUE(server.Running());
    {
        // Before the start: never started.
        WWWRecordedRequest request;
        OndrelWWWConnectionDelegate* delegate = CreateWWWConnection(&request, "GET", HTTPHeaderFields(), server.URL("/get").c_str());
        ASSERT_NE(delegate, nullptr);
        AbortWWWConnection(delegate);
        StartWWWConnection(delegate, nullptr, 0, UINT32_MAX);
        WWWRecordedRequest later;
        Run(later, "GET", server.URL("/get"));
        DestroyWWWConnection(delegate);
        EXPECT_TRUE(request.Events().empty());
    }
    {
        // Mid-body: once the abort returned nothing more arrives.
        WWWRecordedRequest request;
        OndrelWWWConnectionDelegate* delegate =
            CreateWWWConnection(&request, "GET", HTTPHeaderFields(), server.URL("/big?n=67108864").c_str());
        ASSERT_NE(delegate, nullptr);
        StartWWWConnection(delegate, nullptr, 0, UINT32_MAX);
        ASSERT_TRUE(request.WaitFor([&] { return !request.body.empty(); }));
        AbortWWWConnection(delegate);
        const std::vector<std::string> atAbort = request.Events();
        const size_t bodyAtAbort = request.body.size();
        WWWRecordedRequest later;
        Run(later, "GET", server.URL("/get"));
        EXPECT_EQ(request.Events(), atAbort);
        EXPECT_EQ(request.body.size(), bodyAtAbort);
        EXPECT_FALSE(request.HasEvent("finished"));
        DestroyWWWConnection(delegate);
    }
}
