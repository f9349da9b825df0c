// The managed web request and simple fetch against the loopback server: methods from their
// texts, changes refused once sent, header refusals that never reach the wire, error texts,
// charsets, target texts, response headers, disposal counts, redirects through the managed
// resolution (and the schemes it refuses), chunked uploads, the fetch's failure texts, headers
// and bodies, its status phrases against python, and a script that waits on a fetch.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "Managed/OndrelEngine/WebRequestModule/OndrelWebRequest.h"
#include "Managed/OndrelEngine/WebRequestModule/WebForm.h"
#include "Managed/OndrelEngine/WebRequestModule/WebRequestUtils.h"
#include "Managed/OndrelEngine/WebRequestWWWModule/WebFetch.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Tests/Managed/OndrelEngine/WebRequestModule/WebTestText.h"
#include "Tests/Modules/OndrelWebRequest/WebRequestTestSupport.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"
#include "Tests/Support/Managed/WebRequestFixture/WebRequestFixture.h"
#include "Tests/Support/ScriptingTestHarness.h"
#include "Tests/Support/WWWTestServer.h"

// Named, so that the names below stay out of the files batched with this one.
namespace ManagedWebRequestTests
{
using namespace WebRequestTesting;
using namespace WebTestText;
namespace mnet = OndrelEngine::Networking;
using OndrelEngine::WebFetch;
using OndrelEngineInternal::WebRequestUtils;
using Fake = ScriptingTestHarness::FakeInternalCall;

class ManagedWebRequest : public WebRequestTest
{
protected:
    void SetUp() override
    {
        WebRequestTest::SetUp();
        harness = MakeWebRequestHarness();
    }
    void TearDown() override
    {
        harness.reset();
        WebRequestTest::TearDown();
    }

    bool Finish(mr::Ref<mnet::OndrelWebRequest> request) { return PumpUntil([&] { return request->get_isDone(); }); }
    bool Finish(mr::Ref<WebFetch> fetch) { return PumpUntil([&] { return fetch->get_isDone(); }); }

    std::string Header(mr::Ref<mnet::OndrelWebRequest> request, const char* name) { return Utf8(request->GetResponseHeader(Text(name))); }

    std::unique_ptr<ScriptHarness::Harness> harness;
};

mr::Ref<mnet::OndrelWebRequest> NewRequest(const std::string& url, const char* method)
{
    return mr::New<mnet::OndrelWebRequest>(Text(url), Text(method), mr::Ref<mnet::DownloadHandler>(mr::New<mnet::DownloadHandlerBuffer>()),
        mr::Ref<mnet::UploadHandler>());
}

std::string BodyText(mr::Ref<mnet::OndrelWebRequest> request)
{
    return Utf8(request->get_attachedDownloadHandler()->get_contentText());
}

TEST_F(ManagedWebRequest, MethodTextsSelectCodesOrGoAsCustomMethods)
{
    WWWTestServer server;
    ASSERT_TRUE(server.Running());
    const std::pair<const char*, const char*> cases[] = {
        {"post", "POST:"}, {"Get", "GET:"}, {"put", "PUT:"}, {"patch", "PATCH:"}, {"m-search", "M-SEARCH:"}};
    for (const auto& [method, echoed] : cases)
    {
        SCOPED_TRACE(method);
        mr::Ref<mnet::OndrelWebRequest> request = NewRequest(server.URL("/method-echo"), method);
        request->SendRequest();
        ASSERT_TRUE(Finish(request));
        EXPECT_EQ(BodyText(request), echoed);
        request->Dispose();
    }
    static int32_t code;
    Fake recording{"OndrelEngine.Networking.OndrelWebRequest::SetMethod", +[](ScriptingObjectPtr, int32_t method) {
                       code = method;
                       return 0;
                   }};
    mr::Ref<mnet::OndrelWebRequest> request = mr::New<mnet::OndrelWebRequest>();
    request->SetVerb(Text("post"));
    EXPECT_EQ(code, 1);
    request->SetVerb(Text("head"));
    EXPECT_EQ(code, 3);
    EXPECT_EQ(Raised([&] { request->SetVerb(Text("")); }), "System.ArgumentException: A web request's method cannot be null or empty");
    request->Dispose();
}

TEST_F(ManagedWebRequest, ChangesAfterSendingRaiseAndLeaveTheRequestAsItWas)
{
    WWWTestServer server;
    ASSERT_TRUE(server.Running());
    const std::string url = server.URL("/slow-body?ms=200");
    mr::Ref<mnet::OndrelWebRequest> request = NewRequest(url, "GET");
    mr::Ref<mnet::DownloadHandler> download = request->get_attachedDownloadHandler();
    ASSERT_TRUE(request->SendRequest());
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"The URL of a web request cannot change once it has been sent", [&] { request->set_targetUrl(Text(server.URL("/get"))); }},
        {"The method of a web request cannot change once it has been sent", [&] { request->SetVerb(Text("POST")); }},
        {"The method of a web request cannot change once it has been sent", [&] { request->SetVerb(Text("PATCH")); }},
        {"The headers of a web request cannot change once it has been sent", [&] { request->SetHeader(Text("X-Test"), Text("late")); }},
        {"The chunked transfer of a web request cannot change once it has been sent", [&] { request->SetChunkedUpload(true); }},
        {"The download handler of a web request cannot change once it has been sent",
            [&] { request->set_attachedDownloadHandler(mr::Ref<mnet::DownloadHandler>(mr::New<mnet::DownloadHandlerBuffer>())); }},
        {"The upload handler of a web request cannot change once it has been sent",
            [&] { request->set_attachedUploadHandler(mr::Ref<mnet::UploadHandler>(mr::New<mnet::UploadHandlerRaw>(Bytes("x")))); }},
        {"OndrelWebRequest has already been sent; cannot begin sending the request again", [&] { request->SendRequest(); }},
    };
    for (const auto& [message, change] : changes)
        EXPECT_EQ(Raised(change), std::string("System.InvalidOperationException: ") + message);
    ASSERT_TRUE(Finish(request));
    for (const auto& [message, change] : changes)
        EXPECT_EQ(Raised(change), std::string("System.InvalidOperationException: ") + message) << "after the end";
    EXPECT_EQ(Utf8(request->get_targetUrl()), url);
    EXPECT_EQ(request->get_attachedDownloadHandler().ObjectStart(), download.ObjectStart());
    EXPECT_FALSE(request->get_attachedUploadHandler());
    EXPECT_EQ(BodyText(request), "late");
    request->Dispose();
}

TEST_F(ManagedWebRequest, RefusedHeadersRaiseTheirTextsAndNeverGoOnTheWire)
{
    WWWTestServer server;
    ASSERT_TRUE(server.Running());
    mr::Ref<mnet::OndrelWebRequest> request = NewRequest(server.URL("/echo"), "POST");
    const std::pair<std::pair<const char*, const char*>, const char*> refusals[] = {
        {{"Bad Name", "x"}, "Header name contains invalid characters"},
        {{"X-Test", "a\x01z"}, "Header value contains invalid characters"},
        {{"X-Test", "open \"quote"}, "Header value contains invalid characters"},
        {{"Host", "elsewhere"}, "Cannot override system-specified headers"},
        {{"Proxy-Authorization", "x"}, "Cannot override system-specified headers"},
        {{"X-Ondrel-Version", "9"}, "Cannot override system-specified headers"},
    };
    for (const auto& refusal : refusals)
    {
        const auto header = refusal.first;
        EXPECT_EQ(Raised([&] { request->SetHeader(Text(header.first), Text(header.second)); }),
            std::string("System.InvalidOperationException: ") + refusal.second)
            << header.first;
    }
    EXPECT_EQ(Raised([&] { request->SetHeader(Text(""), Text("x")); }), "System.ArgumentException: A web request header's name cannot be null or empty");
    EXPECT_EQ(Raised([&] { request->SetHeader(Text("X-Test"), mr::String()); }), "System.ArgumentException: A web request header's value cannot be null");
    request->SendRequest();
    ASSERT_TRUE(Finish(request));
    EXPECT_EQ(Header(request, "X-Header"), "-");
    EXPECT_NE(Header(request, "X-Version"), "9");
    request->Dispose();
    // An empty value is a value.
    mr::Ref<mnet::OndrelWebRequest> accepted = NewRequest(server.URL("/echo"), "POST");
    accepted->SetHeader(Text("X-Test"), Text(""));
    accepted->SetHeader(Text("X-Test"), Text("kept"));
    accepted->SendRequest();
    ASSERT_TRUE(Finish(accepted));
    EXPECT_EQ(Header(accepted, "X-Header"), "kept");
    accepted->Dispose();
}

TEST_F(ManagedWebRequest, ErrorTextsFollowTheStateOfTheRequest)
{
    WWWTestServer server;
    ASSERT_TRUE(server.Running());
    mr::Ref<mnet::OndrelWebRequest> running = NewRequest(server.URL("/slow-body?ms=300"), "GET");
    EXPECT_FALSE(running->get_errorText());
    EXPECT_FALSE(running->ReadResponseHeaders()); // no response yet
    running->SendRequest();
    bool sawRunning = false;
    ASSERT_TRUE(PumpUntil([&] {
        if (!running->get_isDone())
        {
            sawRunning = true;
            EXPECT_FALSE(running->get_errorText());
        }
        return running->get_isDone();
    }));
    EXPECT_TRUE(sawRunning);
    EXPECT_FALSE(running->get_errorText());
    EXPECT_EQ(running->get_responseCode(), 200);
    running->Dispose();

    mr::Ref<mnet::OndrelWebRequest> missing = NewRequest(server.URL("/status/404"), "GET");
    missing->SendRequest();
    ASSERT_TRUE(Finish(missing));
    EXPECT_TRUE(missing->get_isHttpError());
    EXPECT_FALSE(missing->get_isNetworkError());
    EXPECT_EQ(Utf8(missing->get_errorText()), "Generic/unknown HTTP error");
    missing->Dispose();

    int port = 0;
    {
        WWWTestServer gone;
        ASSERT_TRUE(gone.Running());
        port = gone.Port();
    }
    mr::Ref<mnet::OndrelWebRequest> refused = NewRequest("http://127.0.0.1:" + std::to_string(port) + "/get", "GET");
    refused->SendRequest();
    ASSERT_TRUE(Finish(refused));
    EXPECT_TRUE(refused->get_isNetworkError());
    EXPECT_EQ(Utf8(refused->get_errorText()), Utf8(mnet::OndrelWebRequest::GetWebErrorString(refused->GetError())));
    EXPECT_EQ(Utf8(refused->get_errorText()), "Cannot connect to destination host");
    refused->Dispose();
}

TEST_F(ManagedWebRequest, BodiesDecodeInTheCharsetTheContentTypeNames)
{
    WWWTestServer server;
    ASSERT_TRUE(server.Running());
    const std::string longName(200, 'x');
    struct Case
    {
        std::string query;
        std::string text;
        size_t warnings;
    };
    const Case cases[] = {
        {"type=text/plain;%20charset=iso-8859-1", "caf\xc3\xa9", 0},
        {"type=text/plain;%20CHARSET%20=%20%22ISO-8859-1%22;%20format=flowed", "caf\xc3\xa9", 0},
        {"type=text/plain;%20charset='latin1'", "caf\xc3\xa9", 0},
        {"type=text/plain;%20charset=klingon", "caf\xef\xbf\xbd", 1}, // UTF-8 after one warning
        {"type=text/plain;%20charset=" + longName, "caf\xef\xbf\xbd", 1},
        {"type=text/plain", "caf\xef\xbf\xbd", 0},
        {"", "caf\xef\xbf\xbd", 0},
        {"type=text/plain;%20charset", "caf\xef\xbf\xbd", 0},
        {"type=text/plain;%20charset=utf-8&hex=c3a9ff41", "\xc3\xa9\xef\xbf\xbd" "A", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.query);
        Log().Clear();
        mr::Ref<mnet::OndrelWebRequest> request = NewRequest(server.URL("/charset?" + c.query), "GET");
        request->SendRequest();
        ASSERT_TRUE(Finish(request));
        EXPECT_EQ(BodyText(request), c.text);
        EXPECT_EQ(Log().Count("Unknown text encoding"), c.warnings);
        request->Dispose();
    }
    ExpectNoLogLineContaining(longName); // the name is cut in the warning
    mr::Ref<mnet::OndrelWebRequest> empty = NewRequest(server.URL("/status/204"), "GET");
    empty->SendRequest();
    ASSERT_TRUE(Finish(empty));
    EXPECT_EQ(BodyText(empty), "");
    empty->Dispose();
}

TEST_F(ManagedWebRequest, TargetTextsBecomeAbsoluteURLs)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/files/hello.txt", "http://localhost/files/hello.txt"},
        {"http://127.0.0.1:8080/a%20b?c=%41", "http://127.0.0.1:8080/a%20b?c=%41"}, // escaped texts pass unchanged
        {"http://Example.COM/a b", "http://example.com/a%20b"},
        {"example.com/path", "http://example.com/path"},
        {"localhost:8000/x", "http://localhost:8000/x"},
        {"file:///tmp/a%20b%2Bc.txt", "file:///tmp/a b+c.txt"},
        {"file://localhost/tmp/x.txt", "file:///tmp/x.txt"},
        {"file://elsewhere/share/x%20y", "file://elsewhere/share/x%20y"},
        {"../../up", "http://localhost/up"}, // dot segments above the root are removed
        {"./here/../there", "http://localhost/there"},
        {"https://127.0.0.1/p/./q/../r", "https://127.0.0.1/p/r"},
    };
    for (const auto& [target, expected] : cases)
        EXPECT_EQ(Utf8(WebRequestUtils::NormalizeTargetUrl(Text(target), Text("http://localhost/"))), expected) << target;
    EXPECT_EQ(Utf8(WebRequestUtils::NormalizeTargetUrl(Text("../x"), Text("http://h/a/b/c"))), "http://h/a/x");
    // What the request itself is given.
    mr::Ref<mnet::OndrelWebRequest> request = mr::New<mnet::OndrelWebRequest>(Text("/a%2Fb"), Text("GET"));
    EXPECT_EQ(Utf8(request->GetUrl()), "http://localhost/a%2Fb");
    EXPECT_EQ(Raised([&] { request->set_targetUrl(Text("")); }), "System.IndexOutOfRangeException: Index was outside the bounds of the array.");
    EXPECT_EQ(Raised([&] { request->set_targetUrl(Text("http://[broken")); }).rfind("System.UriFormatException", 0), 0u);
    request->Dispose();
    EXPECT_EQ(Utf8(WebRequestUtils::LoggableUrl(Text("https://user:secret@host:1/p@q"))), "https://host:1/p@q");
}

TEST_F(ManagedWebRequest, ResponseHeadersIgnoreLetterCase)
{
    WWWTestServer server;
    ASSERT_TRUE(server.Running());
    mr::Ref<mnet::OndrelWebRequest> request = NewRequest(server.URL("/dup-headers"), "GET");
    request->SendRequest();
    ASSERT_TRUE(Finish(request));
    mr::Ref<mnet::OndrelWebRequest::HeaderMap> headers = request->ReadResponseHeaders();
    ASSERT_TRUE(headers);
    EXPECT_EQ(Utf8(headers->get_Item(Text("content-TYPE"))), "text/plain");
    EXPECT_TRUE(headers->ContainsKey(Text("x-dup")));
    EXPECT_EQ(Utf8(headers->get_Item(Text("X-Dup"))), Utf8(request->GetResponseHeader(Text("X-Dup"))));
    request->Dispose();
    // Keys that differ only in case are one entry rather than a raised duplicate.
    Fake keys{"OndrelEngine.Networking.OndrelWebRequest::GetResponseHeaderKeys", +[](ScriptingObjectPtr) -> ScriptingArrayPtr {
                  mr::Array<mr::String> array = mr::Array<mr::String>::New(2);
                  array[0] = Text("X-A");
                  array[1] = Text("x-a");
                  return reinterpret_cast<ScriptingArrayPtr>(array.ObjectStart());
              }};
    Fake value{"OndrelEngine.Networking.OndrelWebRequest::GetResponseHeader", +[](ScriptingObjectPtr, ScriptingObjectPtr name) -> ScriptingObjectPtr {
                   return name;
               }};
    mr::Ref<mnet::OndrelWebRequest> faked = mr::New<mnet::OndrelWebRequest>();
    mr::Ref<mnet::OndrelWebRequest::HeaderMap> merged = faked->ReadResponseHeaders();
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->get_Count(), 1);
    EXPECT_EQ(Utf8(merged->get_Item(Text("X-A"))), "x-a");
    faked->Dispose();
}

// What a careless or hostile server sends reaches scripts as defined values: a control byte in
// a header value stays a character and bytes that are not UTF-8 become replacement characters;
// a header line without a colon makes the transport refuse the reply, so the request ends as a
// network error with no headers; a length of 4 GiB announced over a short body ends it as a
// network error holding the bytes that came.
TEST_F(ManagedWebRequest, OddHeadersAndAnEnormousLengthReachScriptsAsDefinedValues)
{
    WWWTestServer server;
    ASSERT_TRUE(server.Running());
    mr::Ref<mnet::OndrelWebRequest> odd = NewRequest(server.URL("/odd-headers"), "GET");
    odd->SendRequest();
    ASSERT_TRUE(Finish(odd));
    EXPECT_EQ(odd->get_responseCode(), 200);
    EXPECT_EQ(BodyText(odd), "ok");
    EXPECT_EQ(Header(odd, "X-Before"), "one");
    EXPECT_EQ(Header(odd, "X-After"), "two");
    EXPECT_EQ(Header(odd, "X-Control"), "a\x01" "b");
    EXPECT_EQ(Header(odd, "X-Latin"), "caf\xef\xbf\xbd");
    odd->Dispose();

    mr::Ref<mnet::OndrelWebRequest> noColon = NewRequest(server.URL("/odd-headers?colon=1"), "GET");
    noColon->SendRequest();
    ASSERT_TRUE(Finish(noColon));
    EXPECT_TRUE(noColon->get_isNetworkError());
    EXPECT_TRUE(noColon->get_errorText());
    EXPECT_EQ(BodyText(noColon), "");
    EXPECT_FALSE(noColon->ReadResponseHeaders() && noColon->ReadResponseHeaders()->ContainsKey(Text("NoColonOnThisLine")));
    noColon->Dispose();

    mr::Ref<mnet::OndrelWebRequest> huge = NewRequest(server.URL("/huge-length"), "GET");
    huge->SendRequest();
    ASSERT_TRUE(Finish(huge));
    EXPECT_TRUE(huge->get_isNetworkError());
    EXPECT_TRUE(huge->get_errorText());
    EXPECT_EQ(huge->get_attachedDownloadHandler()->get_data().get_Length(), 1000);
    huge->Dispose();
}

TEST_F(ManagedWebRequest, DisposingTwiceOrThenFinalizingReleasesOnce)
{
    static int requests, downloads, uploads;
    requests = downloads = uploads = 0;
    using Release = void (*)(ScriptingObjectPtr);
    static Release engineRequest, engineDownload, engineUpload;
    engineRequest = reinterpret_cast<Release>(ScriptingTestHarness::RegisteredInternalCall("OndrelEngine.Networking.OndrelWebRequest::Release"));
    engineDownload = reinterpret_cast<Release>(ScriptingTestHarness::RegisteredInternalCall("OndrelEngine.Networking.DownloadHandler::Release"));
    engineUpload = reinterpret_cast<Release>(ScriptingTestHarness::RegisteredInternalCall("OndrelEngine.Networking.UploadHandler::Release"));
    ASSERT_TRUE(engineRequest && engineDownload && engineUpload);
    Fake countRequests{"OndrelEngine.Networking.OndrelWebRequest::Release", +[](ScriptingObjectPtr self) {
                           ++requests;
                           engineRequest(self);
                       }};
    Fake countDownloads{"OndrelEngine.Networking.DownloadHandler::Release", +[](ScriptingObjectPtr self) {
                            ++downloads;
                            engineDownload(self);
                        }};
    Fake countUploads{"OndrelEngine.Networking.UploadHandler::Release", +[](ScriptingObjectPtr self) {
                          ++uploads;
                          engineUpload(self);
                      }};
    for (bool finalizeAfter : {false, true})
    {
        SCOPED_TRACE(finalizeAfter ? "dispose, then the finalizer" : "dispose twice");
        requests = downloads = uploads = 0;
        mr::Ref<mnet::OndrelWebRequest> request = mr::New<mnet::OndrelWebRequest>(Text("http://127.0.0.1:9/"), Text("POST"),
            mr::Ref<mnet::DownloadHandler>(mr::New<mnet::DownloadHandlerBuffer>()), mr::Ref<mnet::UploadHandler>(mr::New<mnet::UploadHandlerRaw>(Bytes("b"))));
        request->Dispose();
        if (finalizeAfter)
            request->Finalize();
        else
            request->Dispose();
        EXPECT_EQ(requests, 1);
        EXPECT_EQ(downloads, 1);
        EXPECT_EQ(uploads, 1);
        EXPECT_FALSE(request->HasOwnedNative());
    }
    // A request told to keep its handlers leaves them to their owner.
    requests = downloads = uploads = 0;
    mr::Ref<mnet::DownloadHandlerBuffer> kept = mr::New<mnet::DownloadHandlerBuffer>();
    mr::Ref<mnet::OndrelWebRequest> request = mr::New<mnet::OndrelWebRequest>(Text("http://127.0.0.1:9/"), Text("GET"),
        mr::Ref<mnet::DownloadHandler>(kept), mr::Ref<mnet::UploadHandler>());
    request->set_disposesDownloadHandler(false);
    request->Dispose();
    EXPECT_EQ(downloads, 0);
    EXPECT_TRUE(kept->HasOwnedNative());
    kept->Dispose();
    EXPECT_EQ(downloads, 1);
    EXPECT_EQ(Raised([] { mr::New<mnet::UploadHandlerRaw>(Bytes("")); }),
        "System.ArgumentException: Cannot send an empty upload body: pass null for no body");
}

TEST_F(ManagedWebRequest, RedirectsGoThroughTheManagedResolutionAndOnlyToTheWeb)
{
    WWWTestServer server;
    ASSERT_TRUE(server.Running());
    mr::Ref<mnet::OndrelWebRequest> followed = NewRequest(server.URL("/redirect"), "GET");
    followed->SendRequest();
    ASSERT_TRUE(Finish(followed));
    EXPECT_EQ(followed->get_responseCode(), 200);
    EXPECT_EQ(BodyText(followed), "hello");
    EXPECT_EQ(Utf8(followed->get_targetUrl()), server.URL("/get"));
    followed->Dispose();

    for (const char* target : {"file:///etc/passwd", "ftp://127.0.0.1/x", "FILE://localhost/etc/hosts"})
    {
        SCOPED_TRACE(target);
        Log().Clear();
        mr::Ref<mnet::OndrelWebRequest> refused = NewRequest(server.URL(std::string("/status/302?to=") + target), "GET");
        refused->SendRequest();
        ASSERT_TRUE(Finish(refused));
        EXPECT_TRUE(refused->get_isNetworkError());
        EXPECT_EQ(Utf8(refused->get_targetUrl()), "");
        EXPECT_EQ(BodyText(refused), "");
        EXPECT_EQ(Log().Count("was refused; only http and https are followed"), 1u);
        refused->Dispose();
    }
    // The resolution itself, as the engine calls it.
    EXPECT_EQ(Utf8(WebRequestUtils::RedirectTo(Text("http://h/a/b"), Text("c?d"))), "http://h/a/c?d");
    EXPECT_EQ(Utf8(WebRequestUtils::RedirectTo(Text("http://h/a/b"), Text("/x/../y"))), "http://h/y");
    EXPECT_EQ(Utf8(WebRequestUtils::RedirectTo(Text("http://h/a"), Text("https://o:8443/p"))), "https://o:8443/p");
    // A log line never shows a URL's user information.
    Log().Clear();
    WebRequestUtils::RedirectTo(Text("http://someone:s3cr3t@h/a"), Text("file:///x"));
    EXPECT_EQ(Log().Count("a redirect from http://h/a to a file URL was refused"), 1u);
    ExpectNoLogLineContaining("s3cr3t");
}

TEST_F(ManagedWebRequest, ChunkedAndPlainUploadsAndFormPosts)
{
    WWWTestServer server;
    ASSERT_TRUE(server.Running());
    for (bool chunked : {true, false})
    {
        mr::Ref<mnet::OndrelWebRequest> request = mr::New<mnet::OndrelWebRequest>(Text(server.URL("/echo")), Text("POST"),
            mr::Ref<mnet::DownloadHandler>(mr::New<mnet::DownloadHandlerBuffer>()), mr::Ref<mnet::UploadHandler>(mr::New<mnet::UploadHandlerRaw>(Bytes("twelve bytes"))));
        request->SetChunkedUpload(chunked);
        request->SendRequest();
        ASSERT_TRUE(Finish(request));
        EXPECT_EQ(Header(request, "X-Chunked"), chunked ? "yes" : "no");
        EXPECT_EQ(Header(request, "X-Body-Length"), "12");
        EXPECT_EQ(BodyText(request), "twelve bytes");
        request->Dispose();
    }
    mr::Ref<mnet::WebForm> form = mr::New<mnet::WebForm>();
    form->AppendField(Text("who"), Text("Wren & co"));
    mr::Ref<mnet::OndrelWebRequest> post = mnet::OndrelWebRequest::NewFormPost(Text(server.URL("/echo")), form);
    post->SendRequest();
    ASSERT_TRUE(Finish(post));
    EXPECT_EQ(BodyText(post), "who=Wren+%26+co");
    EXPECT_EQ(Header(post, "X-Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(Header(post, "X-Method"), "POST");
    post->Dispose();
}

TEST_F(ManagedWebRequest, FetchFailureTextsFollowTheResponse)
{
    // The request's state as the engine would report it, for statuses the server cannot end on.
    static bool done, networkError;
    static int64_t status;
    Fake isDone{"OndrelEngine.Networking.OndrelWebRequest::get_isDone", +[](ScriptingObjectPtr) { return done; }};
    Fake isNetworkError{"OndrelEngine.Networking.OndrelWebRequest::get_isNetworkError", +[](ScriptingObjectPtr) { return networkError; }};
    Fake isHttpError{"OndrelEngine.Networking.OndrelWebRequest::get_isHttpError", +[](ScriptingObjectPtr) { return status >= 400; }};
    Fake responseCode{"OndrelEngine.Networking.OndrelWebRequest::get_responseCode", +[](ScriptingObjectPtr) { return status; }};
    Fake error{"OndrelEngine.Networking.OndrelWebRequest::GetError", +[](ScriptingObjectPtr) { return networkError ? 14 : (status >= 400 ? 10 : 0); }};
    Fake begin{"OndrelEngine.Networking.OndrelWebRequest::BeginWebRequest", +[](ScriptingObjectPtr) -> ScriptingObjectPtr { return nullptr; }};
    struct Case
    {
        bool done;
        bool networkError;
        int64_t status;
        const char* failure;
    };
    const Case cases[] = {
        {false, false, 0, "(null)"},
        {true, false, 200, "(null)"},
        {true, false, 302, "(null)"},
        {true, false, 404, "404 Not Found"},
        {true, false, 306, "(null)"},
        {true, false, 418, "418 "},
        {true, false, 999, "999 "},
        {true, true, 0, "Request timeout"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.status);
        done = c.done;
        networkError = c.networkError;
        status = c.status;
        mr::Ref<WebFetch> fetch = mr::New<WebFetch>(Text("http://127.0.0.1:9/x"));
        EXPECT_EQ(Utf8(fetch->get_failureText()), c.failure);
        EXPECT_EQ(fetch->get_keepWaiting(), !c.done);
        fetch->Dispose();
    }
    EXPECT_EQ(Utf8(WebFetch::StatusPhrase(306)), "");
    EXPECT_EQ(Utf8(WebFetch::StatusPhrase(999)), "");
    EXPECT_EQ(Utf8(WebFetch::StatusPhrase(-1)), "");
}

TEST_F(ManagedWebRequest, FetchHeadersAreCachedOnceDoneAndBodiesWaitOnlyForFiles)
{
    WWWTestServer server;
    ASSERT_TRUE(server.Running());
    mr::Ref<WebFetch> fetch = mr::New<WebFetch>(Text(server.URL("/slow-body?ms=300")));
    mr::Ref<WebFetch::HeaderMap> before = fetch->get_responseHeaderMap();
    EXPECT_EQ(before->get_Count(), 0);
    EXPECT_NE(before.ObjectStart(), fetch->get_responseHeaderMap().ObjectStart());
    Log().Clear();
    EXPECT_EQ(Utf8(fetch->get_bodyText()), ""); // not done: an error, and nothing
    EXPECT_EQ(Log().Count("WebFetch: the body was read before the transfer finished"), 1u);
    ASSERT_TRUE(Finish(fetch));
    mr::Ref<WebFetch::HeaderMap> after = fetch->get_responseHeaderMap();
    EXPECT_EQ(after.ObjectStart(), fetch->get_responseHeaderMap().ObjectStart());
    EXPECT_EQ(Utf8(after->get_Item(Text("status"))), "HTTP/1.1 200 OK");
    EXPECT_EQ(Utf8(after->get_Item(Text("x-early"))), "yes");
    EXPECT_EQ(Utf8(fetch->get_bodyText()), "late");
    EXPECT_FALSE(fetch->get_failureText());
    fetch->Dispose();

    // A local file is waited for on the spot.
    TemporaryFolder folder;
    std::ofstream(folder / "note.txt") << "from a file";
    mr::Ref<WebFetch> file = mr::New<WebFetch>(Text("file://" + (folder / "note.txt")));
    EXPECT_EQ(Utf8(file->get_bodyText()), "from a file");
    file->Dispose();
    mr::Ref<WebFetch> absent = mr::New<WebFetch>(Text("file://" + (folder / "absent.txt")));
    ASSERT_TRUE(Finish(absent));
    EXPECT_EQ(Utf8(absent->get_failureText()), "404 Not Found");
    absent->Dispose();
}

TEST_F(ManagedWebRequest, FetchBodiesAndHeadersGoAsGiven)
{
    WWWTestServer server;
    ASSERT_TRUE(server.Running());
    mr::Ref<WebFetch::HeaderMap> headers = mr::New<WebFetch::HeaderMap>();
    headers->Add(Text("X-Test"), Text("given"));
    mr::Ref<WebFetch> get = mr::New<WebFetch>(Text(server.URL("/echo")), mr::Array<uint8_t>(), headers);
    ASSERT_TRUE(Finish(get));
    mr::Ref<WebFetch::HeaderMap> answer = get->get_responseHeaderMap();
    EXPECT_EQ(Utf8(answer->get_Item(Text("X-Method"))), "GET");
    EXPECT_EQ(Utf8(answer->get_Item(Text("X-Body-Length"))), "0");
    EXPECT_EQ(Utf8(answer->get_Item(Text("X-Content-Type"))), "application/x-www-form-urlencoded");
    EXPECT_EQ(Utf8(answer->get_Item(Text("X-Header"))), "given");
    get->Dispose();
    mr::Ref<WebFetch> post = mr::New<WebFetch>(Text(server.URL("/echo")), Bytes("a=b"), headers);
    ASSERT_TRUE(Finish(post));
    EXPECT_EQ(Utf8(post->get_responseHeaderMap()->get_Item(Text("X-Method"))), "POST");
    EXPECT_EQ(Utf8(post->get_bodyText()), "a=b");
    post->Dispose();
    {
        // The request exists but is never sent: it is caught on its way in, to be disposed here.
        using SetUrl = int32_t (*)(ScriptingObjectPtr, ScriptingObjectPtr);
        static SetUrl engineSetUrl;
        static ScriptingObjectPtr made;
        engineSetUrl = reinterpret_cast<SetUrl>(ScriptingTestHarness::RegisteredInternalCall("OndrelEngine.Networking.OndrelWebRequest::SetUrl"));
        ASSERT_TRUE(engineSetUrl);
        Fake catching{"OndrelEngine.Networking.OndrelWebRequest::SetUrl", +[](ScriptingObjectPtr self, ScriptingObjectPtr url) {
                          made = self;
                          return engineSetUrl(self, url);
                      }};
        EXPECT_EQ(Raised([&] { mr::New<WebFetch>(Text(server.URL("/echo")), Bytes("a"), mr::Ref<WebFetch::HeaderMap>()); }),
            "System.NullReferenceException: (null)");
        mr::Ref<mnet::OndrelWebRequest> unsent(static_cast<mnet::OndrelWebRequest*>(static_cast<mr::Object*>(made)));
        ASSERT_TRUE(unsent);
        EXPECT_TRUE(unsent->get_isModifiable());
        unsent->Dispose();
    }
    mr::Ref<WebFetch> missing = mr::New<WebFetch>(Text(server.URL("/status/404")));
    ASSERT_TRUE(Finish(missing));
    EXPECT_EQ(Utf8(missing->get_failureText()), "404 Not Found");
    EXPECT_EQ(Utf8(missing->get_responseHeaderMap()->get_Item(Text("STATUS"))), "HTTP/1.1 404 Not Found");
    missing->Dispose();
}

TEST_F(ManagedWebRequest, StatusPhrasesAgreeWithPython)
{
    TemporaryFolder folder;
    std::ofstream(folder / "phrases.py") << "import http\n"
                                            "for code in range(100, 600):\n"
                                            "    try:\n"
                                            "        print(code, http.HTTPStatus(code).phrase)\n"
                                            "    except ValueError:\n"
                                            "        pass\n";
    std::istringstream lines(RunPython(folder / "phrases.py"));
    int compared = 0;
    for (std::string line; std::getline(lines, line);)
    {
        const int code = std::stoi(line);
        const std::string phrase = Utf8(WebFetch::StatusPhrase(code));
        if (phrase.empty())
            continue; // a code outside the table
        EXPECT_EQ(std::to_string(code) + " " + phrase, line);
        ++compared;
    }
    EXPECT_EQ(compared, 38); // every code of the table (306 has no phrase in either)
}

TEST_F(ManagedWebRequest, AScriptWaitsOnAFetchAndReadsItsBodyAndHeaders)
{
    TemporaryFolder folder;
    std::ofstream(folder / "hello.txt") << "hello from the files";
    WWWTestServer::Options options;
    options.root = folder.path;
    WWWTestServer server(options);
    ASSERT_TRUE(server.Running());
    WebRequestFixture::ReportURL() = server.URL("/files/hello.txt");
    GameObject& fetcher = harness->NewGameObject("Fetcher");
    harness->AddScript<WebRequestFixture::WebFetchProbe>(fetcher);
    std::vector<std::string> events;
    ASSERT_TRUE(PumpUntil([&] {
        harness->Step(0.02f);
        for (const std::string& e : harness->TakeEvents())
            events.push_back(e);
        return events.size() >= 2;
    }));
    EXPECT_EQ(events, (std::vector<std::string>{"waiting", "fetched hello from the files | 20 | (null)"}));
    harness->Destroy(fetcher);
}
} // namespace ManagedWebRequestTests
