// Requests against the loopback server the test starts: methods and bodies as the server saw
// them, statuses, redirect chains and limits, the method after each redirect status compared
// with the curl tool on the same route, time-outs of slow and silent servers, TLS with and
// without the test authority, a server killed mid-body, an announced huge length, and the
// 1 MiB echo. Every wait has a hard limit.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "Modules/OndrelWebRequest/OndrelWebRequestManager.h"
#include "Platform/Foundation/URLConnection.h"
#include "Runtime/Utilities/Checksum.h"
#include "Runtime/Utilities/EngineVersion.h"
#include "Tests/Modules/OndrelWebRequest/WebRequestTestSupport.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"
#include "Tests/Support/Managed/WebRequestFixture/WebRequestFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"
#include "Tests/Support/WWWTestServer.h"

using namespace WebRequestTesting;

namespace
{
std::string ResponseHeader(OndrelWebRequest& request, const char* name)
{
    core::string value;
    return request.GetResponseHeader(name, value) ? std::string(value.c_str()) : std::string("(none)");
}

class WebRequestLoopback : public WebRequestTest
{
};
} // namespace

TEST_F(WebRequestLoopback, MethodsBodiesAndStatusesAsTheServerSawThem)
{
    WWWTestServer server;
    ASSERT_TRUE(server.Running());
    struct Case
    {
        const char* route;
        int32_t method;
        const char* custom;
        const char* body; // null: no upload handler
        int64_t status;
        int32_t error;
        int32_t state;
        const char* seenMethod; // "(none)": the route does not say
        const char* received;   // the response body
    };
    const Case cases[] = {
        {"/echo", OndrelWebRequest::kMethodGet, "", nullptr, 200, 0, 3, "GET", ""},
        {"/echo", OndrelWebRequest::kMethodPost, "", "posted body", 200, 0, 3, "POST", "posted body"},
        {"/echo", OndrelWebRequest::kMethodPut, "", "put body", 200, 0, 3, "PUT", "put body"},
        {"/echo", OndrelWebRequest::kMethodHead, "", nullptr, 200, 0, 3, "HEAD", ""},
        {"/echo", OndrelWebRequest::kMethodCustom, "PATCH", "patched", 200, 0, 3, "PATCH", "patched"},
        {"/echo", OndrelWebRequest::kMethodCustom, "PURGE", nullptr, 200, 0, 3, "PURGE", ""},
        {"/echo", OndrelWebRequest::kMethodCustom, "GET /evil HTTP/1.1\r\nX:", nullptr, 0, 36, 4, "(none)", ""},
        {"/echo", OndrelWebRequest::kMethodCustom, "", nullptr, 0, 36, 4, "(none)", ""},
        {"/nowhere", OndrelWebRequest::kMethodGet, "", nullptr, 404, 10, 5, "(none)", "missing"},
        {"/status/500", OndrelWebRequest::kMethodGet, "", nullptr, 500, 10, 5, "(none)", "status body"},
        {"/status/300", OndrelWebRequest::kMethodGet, "", nullptr, 300, 0, 3, "(none)", "status body"},
        {"/status/304", OndrelWebRequest::kMethodGet, "", nullptr, 304, 0, 3, "(none)", ""},
        {"/dup-headers", OndrelWebRequest::kMethodGet, "", nullptr, 200, 0, 3, "(none)", "ok"},
        {"/huge-headers", OndrelWebRequest::kMethodGet, "", nullptr, 0, 2, 4, "(none)", ""}, // refused by the connection
        {"/drop", OndrelWebRequest::kMethodGet, "", nullptr, 200, 2, 4, "(none)", "xxxxxxxxxx"},  // 10 of 1000 bytes
        {"/garbage", OndrelWebRequest::kMethodGet, "", nullptr, 0, 2, 4, "(none)", ""},           // no status line
    };
    for (const Case& c : cases)
    {
        RequestSpec spec;
        spec.url = server.URL(c.route);
        spec.method = c.method;
        spec.customMethod = c.custom;
        spec.upload = c.body != nullptr;
        spec.body = c.body != nullptr ? c.body : "";
        spec.headers = {{"X-Test", "value (with a comment)"}};
        std::string seenMethod, seenHeader, seenVersion, dup, contentType;
        const Outcome outcome = RunRequest(spec, [&](OndrelWebRequest& request) {
            seenMethod = ResponseHeader(request, "X-Method");
            seenHeader = ResponseHeader(request, "X-Header");
            seenVersion = ResponseHeader(request, "X-Version");
            dup = ResponseHeader(request, "X-Dup");
            contentType = ResponseHeader(request, "X-Content-Type");
        });
        SCOPED_TRACE(std::string(c.route) + " " + c.custom + " method " + std::to_string(c.method));
        ASSERT_TRUE(outcome.finished);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(outcome.state, c.state);
        EXPECT_EQ(seenMethod, c.seenMethod);
        EXPECT_EQ(outcome.body, c.received);
        if (std::string(c.route) == "/echo" && c.status == 200)
        {
            EXPECT_EQ(seenHeader, "value (with a comment)");
            EXPECT_EQ(seenVersion, ONDREL_VERSION_TEXT);
            EXPECT_EQ(contentType, c.body != nullptr ? "application/octet-stream" : "-");
        }
        if (std::string(c.route) == "/dup-headers")
        {
            EXPECT_EQ(dup, "first, second") << "the connection joins repeated fields";
        }
    }
}

TEST_F(WebRequestLoopback, RedirectChainsLimitsAndInvalidRedirects)
{
    WWWTestServer server;
    ASSERT_TRUE(server.Running());
    auto harness = MakeWebRequestHarness();
    struct Case
    {
        std::string route;
        int64_t status;
        int32_t error;
        int32_t state;
        const char* received;
        int32_t redirects;
    };
    const Case cases[] = {
        {"/chain/1/302", 200, 0, 3, "GET:", 1},
        {"/chain/5/301", 200, 0, 3, "GET:", 5},
        {"/chain/4/307?abs=1", 200, 0, 3, "GET:", 4}, // absolute Locations
        {"/chain/32/302", 200, 0, 3, "GET:", 32},
        {"/chain/33/302", 302, 18, 4, "", 33},
        {"/loop", 302, 18, 4, "", 33},
        {"/status/301", 301, 30, 4, "", 1},
        {"/status/300?to=/method-echo", 200, 0, 3, "GET:", 1},
        {"/status/302?to=file:///etc/passwd", 0, 2, 4, "", 1}, // never read by the local-file transport
        {"/status/302?to=ftp://127.0.0.1/x", 0, 2, 4, "", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.route);
        RequestSpec spec;
        spec.url = server.URL(c.route);
        int32_t redirects = -1;
        const Outcome outcome = RunRequest(spec, [&](OndrelWebRequest& request) { redirects = request.GetRedirectCount(); });
        ASSERT_TRUE(outcome.finished);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(outcome.state, c.state);
        EXPECT_EQ(outcome.body, c.received);
        EXPECT_EQ(redirects, c.redirects);
    }
    EXPECT_EQ(harness->Log().Count("root:"), 0u);
}

TEST_F(WebRequestLoopback, AFailedRedirectResolutionIsLoggedAndLeavesNoURL)
{
    WWWTestServer server;
    ASSERT_TRUE(server.Running());
    auto harness = MakeWebRequestHarness();
    // A Location the URI parser refuses: the module's resolution raises.
    RequestSpec spec;
    spec.url = server.URL("/status/302?to=http://%5B");
    const Outcome outcome = RunRequest(spec);
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.url, "");
    EXPECT_EQ(outcome.state, OndrelWebRequest::kStateNetworkError);
    size_t logged = 0;
    for (const auto& entry : Log().Entries())
        if (entry.message.rfind("OndrelWebRequest redirect failed: ", 0) == 0 && entry.message.find("UriFormatException") != std::string::npos)
            ++logged;
    EXPECT_EQ(logged, 1u);
}

TEST_F(WebRequestLoopback, MethodAndBodyAfterEachRedirectStatusMatchTheCurlTool)
{
    WWWTestServer server;
    ASSERT_TRUE(server.Running());
    auto harness = MakeWebRequestHarness();
    TemporaryFolder folder;
    const std::string bodyFile = folder / "body";
    std::ofstream(bodyFile, std::ios::binary) << "the posted body";
    for (int status : {301, 302, 303, 307, 308})
    {
        const std::string url = server.URL("/chain/1/" + std::to_string(status));
        // The tool, as a user would run it: -L follows, --data-binary posts, no -X.
        std::string tool;
        const std::string command = "curl -s -L --data-binary @" + bodyFile + " '" + url + "'";
        if (FILE* pipe = popen(command.c_str(), "r"))
        {
            char buffer[256];
            size_t got;
            while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
                tool.append(buffer, got);
            pclose(pipe);
        }
        ASSERT_FALSE(tool.empty()) << "the curl tool gave nothing for " << status;
        RequestSpec spec;
        spec.url = url;
        spec.method = OndrelWebRequest::kMethodPost;
        spec.upload = true;
        spec.body = "the posted body";
        const Outcome outcome = RunRequest(spec);
        ASSERT_TRUE(outcome.finished);
        EXPECT_EQ(outcome.body, tool) << status;
        EXPECT_EQ(outcome.body, status == 307 || status == 308 ? "POST:the posted body" : "GET:") << status;
    }
}

TEST_F(WebRequestLoopback, ARedirectToGetWithoutADownloadHandlerIsWarnedWithoutCredentials)
{
    WWWTestServer server;
    ASSERT_TRUE(server.Running());
    auto harness = MakeWebRequestHarness();
    RequestSpec spec;
    spec.url = "http://someone:s3cr3t@127.0.0.1:" + std::to_string(server.Port()) + "/status/302?to=/method-echo";
    spec.method = OndrelWebRequest::kMethodPost;
    spec.upload = true;
    spec.body = "x";
    spec.download = false;
    const Outcome outcome = RunRequest(spec);
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.status, 200);
    EXPECT_EQ(Log().Count("Redirect to http://127.0.0.1:" + std::to_string(server.Port()) + "/method-echo expects a GET, but DownloadHandler is not set"),
        1u);
    ExpectNoLogLineContaining("s3cr3t");
}

TEST_F(WebRequestLoopback, RefusedConnectionsAndTimeOutsEndInTheirErrors)
{
    // A port nobody listens on: the server is gone before the request starts.
    int port = 0;
    {
        WWWTestServer gone;
        ASSERT_TRUE(gone.Running());
        port = gone.Port();
    }
    RequestSpec refused;
    refused.url = "http://127.0.0.1:" + std::to_string(port) + "/echo";
    const Outcome refusedOutcome = RunRequest(refused);
    EXPECT_EQ(refusedOutcome.error, 8);
    EXPECT_EQ(refusedOutcome.state, 4);
    EXPECT_EQ(refusedOutcome.status, 0);

    WWWTestServer server;
    ASSERT_TRUE(server.Running());
    for (const char* route : {"/trickle?ms=300&n=20", "/silent"})
    {
        SCOPED_TRACE(route);
        RequestSpec spec;
        spec.url = server.URL(route);
        spec.timeoutMs = 1000;
        const auto start = std::chrono::steady_clock::now();
        const Outcome outcome = RunRequest(spec, {}, 20.0);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_TRUE(outcome.finished);
        EXPECT_EQ(outcome.error, 14);
        EXPECT_EQ(outcome.state, 4);
        EXPECT_GE(elapsed, 0.9);
        EXPECT_LT(elapsed, 5.0) << "the time-out holds without data arriving";
    }
}

TEST_F(WebRequestLoopback, TlsNeedsTheTrustedAuthority)
{
    TemporaryFolder folder;
    ASSERT_TRUE(MakeThrowawayCertificates(folder));
    WWWTestServer::Options options;
    options.certificate = folder / "server.pem";
    options.key = folder / "server.key";
    WWWTestServer server(options);
    ASSERT_TRUE(server.Running());
    RequestSpec spec;
    spec.url = server.URL("/echo");
    const Outcome untrusted = RunRequest(spec);
    EXPECT_EQ(untrusted.error, 23);
    EXPECT_EQ(untrusted.state, 4);
    SetURLConnectionTrustedCAFileForTesting(folder / "ca.pem");
    const Outcome trusted = RunRequest(spec);
    EXPECT_EQ(trusted.error, 0);
    EXPECT_EQ(trusted.status, 200);
}

namespace
{
// A buffer that records whether it heard of an abort, and calls a test's hook with each block.
class ObservedBuffer : public DownloadHandlerBuffer
{
public:
    std::atomic<bool> aborted{false};
    std::atomic<uint64_t> blocks{0};
    std::function<void()> onFirstBlock;
    size_t ReceiveData(const void* data, size_t length) override
    {
        if (blocks.fetch_add(1) == 0 && onFirstBlock)
            onFirstBlock();
        return DownloadHandlerBuffer::ReceiveData(data, length);
    }
    void OnAbort() override { aborted = true; }
};
} // namespace

TEST_F(WebRequestLoopback, AServerKilledMidBodyEndsInANetworkErrorTheHandlerHears)
{
    auto server = std::make_unique<WWWTestServer>();
    ASSERT_TRUE(server->Running());
    OndrelWebRequest* request = OndrelWebRequest::Create();
    request->SetUrl(server->URL("/big?n=200000000"));
    ObservedBuffer* handler = new (LabelledNewTag(), kMemWebRequest, 16, __FILE__, __LINE__) ObservedBuffer();
    request->SetDownloadHandler(handler);
    ASSERT_EQ(request->Begin(), 0);
    ASSERT_TRUE(PumpUntil([&] { return handler->blocks > 0; }));
    server.reset(); // the server process ends mid-body
    ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
    EXPECT_EQ(request->GetState(), OndrelWebRequest::kStateNetworkError);
    EXPECT_EQ(request->GetError(), 2);
    EXPECT_TRUE(handler->aborted);
    EXPECT_FALSE(handler->IsDone());
    handler->Release();
    request->Release();
}

TEST_F(WebRequestLoopback, AnAnnouncedHugeLengthReservesAtMostSixteenMegabytes)
{
    WWWTestServer server;
    ASSERT_TRUE(server.Running());
    RequestSpec spec;
    spec.url = server.URL("/huge-length");
    size_t capacity = 0;
    float progress = 1.0f;
    OndrelWebRequest* seen = nullptr;
    const Outcome outcome = RunRequest(spec, [&](OndrelWebRequest& request) {
        seen = &request;
        capacity = request.GetDownloadHandler()->GetCapacity();
        progress = request.GetDownloadHandler()->GetProgress();
    });
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.state, 4) << "the body ended early";
    EXPECT_LE(capacity, DownloadHandlerBuffer::kMaxReserve);
    EXPECT_EQ(outcome.body.size(), 1000u);
    EXPECT_LT(progress, 0.001f) << "progress counts against the announced length";
}

TEST_F(WebRequestLoopback, AMegabyteIsEchoedWholeChunkedAndPlain)
{
    WWWTestServer server;
    ASSERT_TRUE(server.Running());
    std::string body(1 << 20, '\0');
    uint32_t seed = 12345;
    for (char& c : body)
    {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    const uint32_t crc = ComputeCRC32(body.data(), body.size());
    for (bool chunked : {false, true})
    {
        SCOPED_TRACE(chunked ? "chunked" : "plain");
        RequestSpec spec;
        spec.url = server.URL("/echo");
        spec.method = OndrelWebRequest::kMethodPost;
        spec.upload = true;
        spec.body = body;
        spec.chunked = chunked;
        std::string framing;
        float uploadProgress = 0.0f;
        const Outcome outcome = RunRequest(spec, [&](OndrelWebRequest& request) {
            framing = ResponseHeader(request, "X-Chunked");
            uploadProgress = request.GetUploadHandler()->GetProgress();
        });
        ASSERT_TRUE(outcome.finished);
        EXPECT_EQ(outcome.error, 0);
        EXPECT_EQ(framing, chunked ? "yes" : "no");
        ASSERT_EQ(outcome.body.size(), body.size());
        EXPECT_EQ(ComputeCRC32(outcome.body.data(), outcome.body.size()), crc);
        EXPECT_FLOAT_EQ(uploadProgress, 1.0f);
    }
}

TEST_F(WebRequestLoopback, CredentialsInTheURLAreUsedButNeverLogged)
{
    WWWTestServer server;
    ASSERT_TRUE(server.Running());
    RequestSpec spec;
    spec.url = "http://u:p@127.0.0.1:" + std::to_string(server.Port()) + "/auth";
    const Outcome outcome = RunRequest(spec);
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.status, 200);
    EXPECT_EQ(outcome.body, "welcome");
    ExpectNoLogLineContaining("u:p@");
}
