// The web-request internal calls through the managed module's own classes: their registration,
// the error texts, the "_ondrel_self" rule, a request's life against the loopback server,
// the header check as scripts meet it, response headers while the body is still arriving,
// reference counts across many requests, and a script that posts a JSON report over TLS and
// reads the answer back.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "Managed/OndrelEngine/WebRequestModule/OndrelWebRequest.h"
#include "Modules/OndrelWebRequest/OndrelWebRequestManager.h"
#include "Modules/OndrelWebRequest/WebRequestBindings.h"
#include "Platform/Foundation/URLConnection.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"
#include "Tests/Modules/OndrelWebRequest/WebRequestTestSupport.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"
#include "Tests/Support/Managed/WebRequestFixture/WebRequestFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"
#include "Tests/Support/WWWTestServer.h"

using namespace WebRequestTesting;
namespace mnet = OndrelEngine::Networking;

namespace
{
// The managed string is built from c_str(), so the text ends at its first NUL byte. The input
// counts as UTF-8, which is how the test for a non-ASCII header value gets its accented letter
// across.
mr::String Text(const std::string& text)
{
    return mr::String::FromUtf8(text.c_str());
}

// A null managed string becomes the literal "(null)" and is not converted. The checks below can
// thus tell a header or text that is absent from one that is present but empty.
std::string Utf8(mr::String text)
{
    return text.ObjectStart() != nullptr ? text.ToUtf8() : std::string("(null)");
}

// The class name and message of what `call` raised ("" when nothing), with the parameter name
// of an argument exception after a bar.
std::string Raised(const std::function<void()>& call)
{
    // Only a managed exception is turned into text here. Another C++ exception passes through this
    // helper and fails the test by itself.
    try
    {
        call();
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        auto* exception = static_cast<System::Exception*>(static_cast<mr::Object*>(e.Object()));
        std::string text = exception->GetClass()->m_FullName + ": " + exception->message.ToUtf8();
        // The bar and the parameter name are added only for argument exceptions and the classes
        // derived from them. A null self object reads "System.ArgumentNullException: ... |
        // _ondrel_self", and an argument exception without a parameter name ends in "| (null)".
        if (auto* argument = dynamic_cast<System::ArgumentException*>(exception))
            text += " | " + Utf8(argument->paramName);
        return text;
    }
    return "";
}

class WebRequestBindingsTest : public WebRequestTest
{
};

// Runs the main thread's callbacks until the managed request is done (hard limit).
bool WaitFor(mr::Ref<mnet::OndrelWebRequest> request)
{
    // The answer is false when the time limit passes first, so callers wrap it in ASSERT_TRUE and
    // do not read results from a request that is still running.
    return PumpUntil([&] { return request->get_isDone(); });
}
} // namespace

TEST(WebRequestBindings, TheThirtyInternalCallsAreRegisteredUnderTheirNames)
{
    const char* const names[] = {"OndrelEngine.Networking.OndrelWebRequest::GetWebErrorString",
        "OndrelEngine.Networking.OndrelWebRequest::Create", "OndrelEngine.Networking.OndrelWebRequest::Release",
        "OndrelEngine.Networking.OndrelWebRequest::BeginWebRequest", "OndrelEngine.Networking.OndrelWebRequest::Abort",
        "OndrelEngine.Networking.OndrelWebRequest::SetMethod", "OndrelEngine.Networking.OndrelWebRequest::SetCustomMethod",
        "OndrelEngine.Networking.OndrelWebRequest::GetError", "OndrelEngine.Networking.OndrelWebRequest::GetUrl",
        "OndrelEngine.Networking.OndrelWebRequest::SetUrl", "OndrelEngine.Networking.OndrelWebRequest::get_responseCode",
        "OndrelEngine.Networking.OndrelWebRequest::get_isModifiable", "OndrelEngine.Networking.OndrelWebRequest::get_isDone",
        "OndrelEngine.Networking.OndrelWebRequest::get_isNetworkError", "OndrelEngine.Networking.OndrelWebRequest::get_isHttpError",
        "OndrelEngine.Networking.OndrelWebRequest::SetChunked", "OndrelEngine.Networking.OndrelWebRequest::InternalSetRequestHeader",
        "OndrelEngine.Networking.OndrelWebRequest::GetResponseHeader", "OndrelEngine.Networking.OndrelWebRequest::GetResponseHeaderKeys",
        "OndrelEngine.Networking.OndrelWebRequest::SetUploadHandler", "OndrelEngine.Networking.OndrelWebRequest::SetDownloadHandler",
        "OndrelEngine.Networking.DownloadHandler::Release", "OndrelEngine.Networking.DownloadHandler::GetContentType",
        "OndrelEngine.Networking.DownloadHandler::InternalGetByteArray", "OndrelEngine.Networking.DownloadHandlerBuffer::Create",
        "OndrelEngine.Networking.UploadHandler::Release", "OndrelEngine.Networking.UploadHandlerRaw::Create",
        "OndrelEngine.Networking.UploadHandlerRaw::InternalSetContentType", "OndrelEngine.Physics2D::get_queriesHitTriggers",
        "OndrelEngine.Collider2D::get_attachedRigidbody"};
    // Pins the length of the list, so that a name dropped or added by mistake fails here. The last
    // two entries are physics calls and count towards the thirty as well.
    EXPECT_EQ(sizeof(names) / sizeof(names[0]), 30u);
    for (const char* name : names)
    {
        // A name that is not found gives a negative index. The ASSERT stops the test before the
        // casts below, where -1 as size_t would turn into a huge index.
        const int index = FindInternalCallIndex(name);
        ASSERT_GE(index, 0) << name;
        EXPECT_NE(GetInternalCallRegistrationList().GetRoutine(static_cast<size_t>(index)), nullptr) << name;
        // One attach is expected for each name: zero would mean the routine was not attached, and
        // two that it was attached twice.
        EXPECT_EQ(GetInternalCallRegistrationList().GetAttachCount(static_cast<size_t>(index)), 1u) << name;
    }
}

TEST_F(WebRequestBindingsTest, ErrorTextsAndTheSelfRuleOfEveryCall)
{
    auto harness = MakeWebRequestHarness();
    EXPECT_EQ(Utf8(mnet::OndrelWebRequest::GetWebErrorString(2)), "Unknown Error");
    EXPECT_EQ(Utf8(mnet::OndrelWebRequest::GetWebErrorString(14)), "Request timeout");
    EXPECT_EQ(Utf8(mnet::OndrelWebRequest::GetWebErrorString(16)), "Unable to complete SSL connection");
    EXPECT_EQ(Utf8(mnet::OndrelWebRequest::GetWebErrorString(17)), "Request aborted");
    // Codes outside 2 to 38 have no text, and the managed call answers a null string for them, not
    // an empty one. Code 1 lies just below the table and 39 just above it.
    for (int32_t code : {1, 39, -1})
        EXPECT_EQ(Utf8(mnet::OndrelWebRequest::GetWebErrorString(code)), "(null)") << code;

    // Managed objects made without their constructor hold no engine object.
    mr::Ref<mnet::OndrelWebRequest> request(static_cast<mnet::OndrelWebRequest*>(Scripting::NewObject(mr::ClassOf<mnet::OndrelWebRequest>())));
    mr::Ref<mnet::DownloadHandlerBuffer> download(static_cast<mnet::DownloadHandlerBuffer*>(Scripting::NewObject(mr::ClassOf<mnet::DownloadHandlerBuffer>())));
    mr::Ref<mnet::UploadHandlerRaw> upload(static_cast<mnet::UploadHandlerRaw*>(Scripting::NewObject(mr::ClassOf<mnet::UploadHandlerRaw>())));
    // Each entry makes one call through an object without an engine side, and the index in a
    // failure message is the position in this array. The three Release calls go straight to the
    // bindings, one with a null object and two with the empty wrappers.
    const std::function<void()> calls[] = {
        [&] { request->BeginWebRequest(); },
        [&] { request->Abort(); },
        [&] { request->SetMethod(1); },
        [&] { request->SetCustomMethod(Text("PATCH")); },
        [&] { request->GetError(); },
        [&] { request->GetUrl(); },
        [&] { request->SetUrl(Text("http://127.0.0.1/")); },
        [&] { request->get_responseCode(); },
        [&] { request->get_isModifiable(); },
        [&] { request->get_isDone(); },
        [&] { request->get_isNetworkError(); },
        [&] { request->get_isHttpError(); },
        [&] { request->SetChunked(true); },
        [&] { request->InternalSetRequestHeader(Text("X-A"), Text("b")); },
        [&] { request->GetResponseHeader(Text("X-A")); },
        [&] { request->GetResponseHeaderKeys(); },
        [&] { request->SetUploadHandler(mr::Ref<mnet::UploadHandler>()); },
        [&] { request->SetDownloadHandler(mr::Ref<mnet::DownloadHandler>()); },
        [&] { WebRequestBindings::OndrelWebRequest_Release(nullptr); },
        [&] { download->get_contentType(); },
        [&] { WebRequestBindings::DownloadHandler_Release(download.ObjectStart()); },
        [&] { WebRequestBindings::UploadHandler_Release(upload.ObjectStart()); },
        [&] { upload->set_contentTypeText(Text("text/plain")); },
    };
    for (size_t i = 0; i < sizeof(calls) / sizeof(calls[0]); ++i)
    {
        const std::string raised = Raised(calls[i]);
        // The text up to the first colon is the exception's class name. A call that raises nothing
        // gives "", which is not equal to the expected name, so silence fails here too.
        EXPECT_EQ(raised.substr(0, raised.find(':')), "System.ArgumentNullException") << "call " << i;
        EXPECT_NE(raised.find("| _ondrel_self"), std::string::npos) << "call " << i << ": " << raised;
    }
    // Reading data does not follow the self rule: it raises a null reference exception with its
    // own message and no parameter name, which is why it is kept out of the array above.
    EXPECT_EQ(Raised([&] { download->get_data(); }), "System.NullReferenceException: DownloadHandler has already been destroyed");

    // A handler that was never fed gives an empty array.
    mr::Ref<mnet::DownloadHandlerBuffer> fresh = mr::New<mnet::DownloadHandlerBuffer>();
    EXPECT_EQ(fresh->get_data().get_Length(), 0);
    fresh->Dispose();
    // After Dispose the wrapper behaves like the one made without its constructor: the same call
    // that just gave an empty array now raises.
    EXPECT_EQ(Raised([&] { fresh->get_data(); }), "System.NullReferenceException: DownloadHandler has already been destroyed");
}

TEST_F(WebRequestBindingsTest, ALifeAgainstTheLoopbackServer)
{
    auto harness = MakeWebRequestHarness();
    WWWTestServer server;
    ASSERT_TRUE(server.Running());
    struct Case
    {
        int32_t method; // 4: the custom method "PATCH"
        const char* body;
        const char* contentType;
    };
    // A null body means the request gets no upload handler, and a null content type leaves the
    // handler's type unset. The PUT row has a body but no type, so it exercises the default type.
    // By the X-Method check further down, methods 0 to 3 are GET, POST, PUT and HEAD.
    const Case cases[] = {{0, nullptr, nullptr}, {1, "{\"a\":1}", "application/json"}, {2, "put", nullptr}, {3, nullptr, nullptr},
        {4, "patched", "text/plain"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        mr::Ref<mnet::OndrelWebRequest> request = mr::New<mnet::OndrelWebRequest>();
        EXPECT_EQ(request->get_responseCode(), 0);
        EXPECT_TRUE(request->get_isModifiable());
        EXPECT_EQ(request->SetUrl(Text(server.URL("/echo"))), 0);
        // The custom method has its own setter, so 4 is only a marker in this table and is not
        // passed to SetMethod.
        EXPECT_EQ(c.method == 4 ? request->SetCustomMethod(Text("PATCH")) : request->SetMethod(c.method), 0);
        mr::Ref<mnet::UploadHandlerRaw> upload;
        if (c.body != nullptr)
        {
            const std::string body = c.body;
            // The array has exactly the size of the body, without a terminating NUL, because the
            // echoed answer is compared over its full length.
            mr::Array<uint8_t> bytes = mr::Array<uint8_t>::New(static_cast<int64_t>(body.size()));
            std::memcpy(bytes.Data(), body.data(), body.size());
            upload = mr::New<mnet::UploadHandlerRaw>(bytes);
            if (c.contentType != nullptr)
                upload->set_contentTypeText(Text(c.contentType));
            EXPECT_EQ(request->SetUploadHandler(upload), 0);
        }
        mr::Ref<mnet::DownloadHandlerBuffer> download = mr::New<mnet::DownloadHandlerBuffer>();
        EXPECT_EQ(request->SetDownloadHandler(download), 0);
        mr::Ref<mnet::OndrelWebRequestAsyncOperation> operation = request->BeginWebRequest();
        EXPECT_NE(operation.ObjectStart(), nullptr);
        // After the start the modifiers answer 31 and do not raise. The GetUrl check after the
        // request ends shows that this refused address did not replace the first one.
        EXPECT_EQ(request->SetUrl(Text(server.URL("/other"))), 31);
        EXPECT_EQ(request->InternalSetRequestHeader(Text("X-Late"), Text("1")), 31);
        EXPECT_EQ(request->SetChunked(true), 31);
        // A second start is treated differently from a late modifier: it raises an exception
        // instead of returning a code. The running request is not disturbed by it, as the checks
        // after the wait show.
        EXPECT_EQ(Raised([&] { request->BeginWebRequest(); }),
            "System.InvalidOperationException: OndrelWebRequest has already been sent; cannot begin sending the request again");
        ASSERT_TRUE(WaitFor(request));
        EXPECT_EQ(request->GetError(), 0);
        EXPECT_EQ(request->get_responseCode(), 200);
        EXPECT_FALSE(request->get_isNetworkError());
        EXPECT_FALSE(request->get_isHttpError());
        EXPECT_EQ(Utf8(request->GetUrl()), server.URL("/echo"));
        EXPECT_EQ(Utf8(request->GetResponseHeader(Text("X-Method"))), c.method == 4 ? "PATCH" : c.method == 0 ? "GET" : c.method == 1 ? "POST" : c.method == 2 ? "PUT" : "HEAD");
        mr::Array<uint8_t> data = download->get_data();
        // The managed bytes carry no terminator, so the string is built from pointer and length.
        // The GET and HEAD rows send no body and expect an empty answer.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.Data()), static_cast<size_t>(data.get_Length())),
            c.body != nullptr && c.method != 3 ? c.body : "");
        // The server reports in this header which content type reached it, with "-" for a request
        // that had none. The POST row expects "application/json", while the PUT row, with a body
        // but no type, expects "application/octet-stream".
        EXPECT_EQ(Utf8(request->GetResponseHeader(Text("x-content-type"))),
            c.body == nullptr ? "-" : c.contentType != nullptr ? c.contentType : "application/octet-stream");
        request->Dispose();
        download->Dispose();
        if (upload.ObjectStart() != nullptr)
            upload->Dispose();
    }

    // An abort before sending: 17, and BeginWebRequest answers null without raising.
    mr::Ref<mnet::OndrelWebRequest> aborted = mr::New<mnet::OndrelWebRequest>();
    aborted->SetUrl(Text(server.URL("/echo")));
    aborted->Abort();
    EXPECT_EQ(aborted->GetError(), 17);
    EXPECT_EQ(Raised([&] { EXPECT_EQ(aborted->BeginWebRequest().ObjectStart(), nullptr); }), "");
    // No callbacks are pumped between the start and this check: a request aborted beforehand is
    // ended inside BeginWebRequest itself, so waiting is not needed.
    EXPECT_TRUE(aborted->get_isDone());
    EXPECT_TRUE(aborted->get_isNetworkError());
    aborted->Dispose();

    // The end states: an HTTP error, and a refused connection.
    int closedPort = 0;
    {
        // This server exists only to obtain a port number. It is destroyed at the end of the
        // scope, so the second request below finds nobody listening there and is refused.
        WWWTestServer gone;
        closedPort = gone.Port();
    }
    // The tuple holds the error code, the network error flag, the HTTP error flag and the response
    // code. An answer of 404 is an HTTP error with code 10. A refused connection is a network
    // error with code 8, and its response code stays 0 because no answer came.
    const std::pair<std::string, std::tuple<int32_t, bool, bool, int64_t>> ends[] = {
        {server.URL("/nowhere"), {10, false, true, 404}},
        {"http://127.0.0.1:" + std::to_string(closedPort) + "/echo", {8, true, false, 0}},
    };
    for (const auto& [url, expected] : ends)
    {
        mr::Ref<mnet::OndrelWebRequest> request = mr::New<mnet::OndrelWebRequest>();
        request->SetUrl(Text(url));
        request->BeginWebRequest();
        ASSERT_TRUE(WaitFor(request));
        EXPECT_EQ(request->GetError(), std::get<0>(expected)) << url;
        EXPECT_EQ(request->get_isNetworkError(), std::get<1>(expected)) << url;
        EXPECT_EQ(request->get_isHttpError(), std::get<2>(expected)) << url;
        EXPECT_EQ(request->get_responseCode(), std::get<3>(expected)) << url;
        request->Dispose();
    }
}

TEST_F(WebRequestBindingsTest, BeginWithACodeOutsideTheTableRaisesWithTheUnknownErrorText)
{
    auto harness = MakeWebRequestHarness();
    ::OndrelWebRequest* request = ::OndrelWebRequest::Create();
    // 99 lies outside the error table, which ends at 38, so it has no text of its own. Setting it
    // before the start makes the start fail with a code that the message lookup cannot find.
    request->SetError(99);
    // The exception falls back to "Unknown Error", the text of code 2. Compare the aborted request
    // in the test before, where code 17 makes the same call answer null without raising.
    EXPECT_EQ(Raised([&] { WebRequestBindings::BeginWebRequest(*request); }), "System.InvalidOperationException: Unknown Error");
    EXPECT_EQ(request->GetState(), ::OndrelWebRequest::kStateNetworkError);
    // This request was created directly on the engine side, with no managed object to let go of
    // it, so the test must release its own reference.
    request->Release();
}

TEST_F(WebRequestBindingsTest, TheHeaderCheckAsScriptsMeetIt)
{
    auto harness = MakeWebRequestHarness();
    mr::Ref<mnet::OndrelWebRequest> request = mr::New<mnet::OndrelWebRequest>();
    // An empty name is refused as an invalid name (32), before the value matters.
    EXPECT_EQ(request->InternalSetRequestHeader(Text(""), Text("v")), 32);
    // Each separator is put after a valid letter, so the separator alone causes the 32. The
    // characters are those that the HTTP token rule leaves out of names.
    for (const char* separator : {"(", ")", "<", ">", "@", ",", ";", ":", "\\", "\"", "/", "[", "]", "?", "=", "{", "}"})
        EXPECT_EQ(request->InternalSetRequestHeader(Text(std::string("X") + separator), Text("v")), 32) << separator;
    // The first two names are refused for their prefix, "Sec-" and "proxy-", the others as whole
    // names. The lower-case "host" at the end shows that case does not help a script past the
    // list. The value is valid, so 34 comes from the name.
    for (const char* name : {"Sec-Foo", "proxy-x", "Accept-Charset", "Access-Control-Request-Headers", "Access-Control-Request-Method",
             "Connection", "Content-Length", "Date", "DNT", "Expect", "Host", "Keep-Alive", "Origin", "Referer", "TE", "Trailer",
             "Transfer-Encoding", "Upgrade", "Via", "X-Ondrel-Version", "host"})
        EXPECT_EQ(request->InternalSetRequestHeader(Text(name), Text("v")), 34) << name;
    // Without the C++ escapes the value is a quoted string holding a, two backslashes and b:
    // inside quotes a backslash may escape another one. The next line has a single backslash
    // outside quotes, which is refused with 33.
    EXPECT_EQ(request->InternalSetRequestHeader(Text("X-Quoted"), Text("\"a\\\\b\"")), 0);
    EXPECT_EQ(request->InternalSetRequestHeader(Text("X-Unquoted"), Text("a\\b")), 33);
    // The same value passes or fails depending on the name: a comment in parentheses is refused
    // for From but accepted for X-Note on the next line.
    EXPECT_EQ(request->InternalSetRequestHeader(Text("From"), Text("me (x)")), 33);
    EXPECT_EQ(request->InternalSetRequestHeader(Text("X-Note"), Text("me (x)")), 0);
    // Accepting this value would put a second header line, X-Injected, into the request, so a CR
    // LF followed by ordinary text is refused with 33.
    EXPECT_EQ(request->InternalSetRequestHeader(Text("X-Line"), Text("a\r\nX-Injected: 1")), 33);
    EXPECT_EQ(request->InternalSetRequestHeader(Text("X-Long"), Text(std::string(100000, 'v'))), 0);
    EXPECT_EQ(request->InternalSetRequestHeader(Text("X-Accent"), Text("caf\xc3\xa9")), 33);
    // The name differs from X-Note only in case, so this replaces the value stored a few lines up
    // instead of adding a second header.
    EXPECT_EQ(request->InternalSetRequestHeader(Text("x-note"), Text("replaced")), 0);
    // The headers are read from the engine object behind the wrapper, because the managed calls
    // used here only set them. The lookup below uses yet another spelling of the name.
    const HeaderHelper headers = static_cast<::OndrelWebRequest*>(Scripting::GetNativePtrFromWrapper(request.ObjectStart()))->GetRequestHeaders();
    const core::string* note = headers.Find("X-NOTE");
    ASSERT_NE(note, nullptr);
    EXPECT_STREQ(note->c_str(), "replaced");
    // Three remain from all the attempts above: refused names and values left nothing behind, and
    // the lower-case x-note did not add an entry.
    EXPECT_EQ(headers.Count(), 3u) << "X-Quoted, X-Note and X-Long";
    request->Dispose();
}

TEST_F(WebRequestBindingsTest, ResponseHeadersWhileTheBodyArrivesAndAfterRedirects)
{
    auto harness = MakeWebRequestHarness();
    WWWTestServer server;
    ASSERT_TRUE(server.Running());
    for (bool withHandler : {true, false})
    {
        SCOPED_TRACE(withHandler ? "with a download handler" : "without one");
        mr::Ref<mnet::OndrelWebRequest> request = mr::New<mnet::OndrelWebRequest>();
        request->SetUrl(Text(server.URL("/slow-body?ms=1500")));
        mr::Ref<mnet::DownloadHandlerBuffer> download;
        if (withHandler)
        {
            download = mr::New<mnet::DownloadHandlerBuffer>();
            request->SetDownloadHandler(download);
        }
        EXPECT_EQ(Utf8(request->GetResponseHeader(Text("X-Early"))), "(null)");
        // The clock starts before the request does, so the server cannot begin its 1500 ms hold
        // earlier than this. A sighting within 1200 ms therefore falls before the body is
        // released, with 300 ms to spare.
        const auto begun = std::chrono::steady_clock::now();
        request->BeginWebRequest();
        // With a handler the headers show while the body still arrives. Without one they come with
        // the finished response; the request itself may still read "not done" for a moment after
        // that (its completion reaches the main thread on the next pump), so the check is that
        // they never showed while the server was still holding the body back (1.5 s).
        bool seenWhileNotDone = false, seenWhileBodyHeld = false;
        // The predicate answers only whether the request is done, and records what it sees on the
        // way. Both flags thus cover the whole run, up to and including the last poll.
        ASSERT_TRUE(PumpUntil([&] {
            const bool done = request->get_isDone();
            const bool shown = request->GetResponseHeader(Text("X-Early")).ObjectStart() != nullptr;
            if (shown && !done)
                seenWhileNotDone = true;
            if (shown && std::chrono::steady_clock::now() - begun < std::chrono::milliseconds(1200))
                seenWhileBodyHeld = true;
            return done;
        }));
        if (withHandler)
        {
            EXPECT_TRUE(seenWhileNotDone);
        }
        else
        {
            EXPECT_FALSE(seenWhileBodyHeld);
        }
        // Once the request has ended, the header can be read with or without a handler. Only the
        // time at which it first shows differs.
        EXPECT_EQ(Utf8(request->GetResponseHeader(Text("X-Early"))), "yes");
        request->Dispose();
        if (withHandler)
            download->Dispose();
    }
    mr::Ref<mnet::OndrelWebRequest> redirected = mr::New<mnet::OndrelWebRequest>();
    redirected->SetUrl(Text(server.URL("/chain/2/302")));
    redirected->BeginWebRequest();
    ASSERT_TRUE(WaitFor(redirected));
    EXPECT_EQ(redirected->get_responseCode(), 200);
    EXPECT_EQ(Utf8(redirected->GetResponseHeader(Text("Location"))), "(null)") << "the last response is searched";
    mr::Array<mr::String> keys = redirected->GetResponseHeaderKeys();
    // Stops the test if no array came back, since the length on the next line is read through it.
    ASSERT_NE(keys.ObjectStart(), nullptr);
    EXPECT_GT(keys.get_Length(), 0);
    redirected->Dispose();
}

TEST_F(WebRequestBindingsTest, AHandlerOutlivesItsManagedFaceWhileARequestHoldsIt)
{
    auto harness = MakeWebRequestHarness();
    // The connections are played from this thread, so nothing is sent to the address below and the
    // cycles do not depend on a server.
    UseRecordingConnections();
    // With this many cycles a reference lost in each of them would leave a thousand live requests,
    // which the count at the end of the test would show.
    for (int cycle = 0; cycle < 1000; ++cycle)
    {
        mr::Ref<mnet::OndrelWebRequest> request = mr::New<mnet::OndrelWebRequest>();
        request->SetUrl(Text("http://127.0.0.1:1/cycle"));
        mr::Ref<mnet::DownloadHandlerBuffer> download = mr::New<mnet::DownloadHandlerBuffer>();
        request->SetDownloadHandler(download);
        // The engine pointer has to be fetched before Dispose, while the wrapper still leads to
        // the handler.
        auto* native = static_cast<DownloadHandler*>(Scripting::GetNativePtrFromWrapper(download.ObjectStart()));
        download->Dispose(); // the managed face lets go; the request still holds the handler
        // The one reference left belongs to the request. It keeps the raw pointer valid until the
        // request is disposed at the end of the cycle.
        ASSERT_EQ(native->GetRefCount(), 1);
        // Empties the record so that Recorded(0) below is this cycle's connection and not one from
        // an earlier cycle, whose udata must not be used again.
        ClearRecorded();
        ASSERT_NE(request->BeginWebRequest().ObjectStart(), nullptr);
        ASSERT_TRUE(WaitForStartedConnection());
        void* udata = Recorded(0).udata;
        RecordedCallbacks().setResponseStatus(udata, 200);
        RecordedCallbacks().headersReceived(udata, 4);
        RecordedCallbacks().receivedData(udata, "body", 4, 4);
        RecordedCallbacks().finished(udata);
        ASSERT_TRUE(WaitFor(request));
        // The body is read through the engine pointer, as the managed face is already gone. This
        // has to come before the request is disposed, which drops the last reference to the
        // handler.
        ASSERT_EQ(BodyOf(*native), "body");
        request->Dispose(); // the request goes, and the handler with it
    }
    // The connection's worker lets go of the last request on its own thread, a moment after it finishes.
    EXPECT_TRUE(PumpUntil([] { return GetOndrelWebRequestManager()->GetLiveRequestCount() == 0; }, 10.0));
}

TEST_F(WebRequestBindingsTest, AScriptPostsAJsonReportOverTlsAndReadsTheAnswer)
{
    TemporaryFolder folder;
    ASSERT_TRUE(MakeThrowawayCertificates(folder));
    WWWTestServer::Options options;
    options.certificate = folder / "server.pem";
    options.key = folder / "server.key";
    WWWTestServer server(options);
    ASSERT_TRUE(server.Running());
    // The server's certificate is signed by a throwaway authority that the system does not know.
    // Naming that authority as trusted before the script starts lets the TLS connection succeed.
    SetURLConnectionTrustedCAFileForTesting(folder / "ca.pem");
    auto harness = MakeWebRequestHarness();
    // The script takes its address and body from these two settings, so they are filled in before
    // it is added to the scene object.
    WebRequestFixture::ReportURL() = server.URL("/echo");
    WebRequestFixture::ReportBody() = "{\"event\":\"start\",\"count\":3}";
    GameObject& reporter = harness->NewGameObject("Reporter");
    harness->AddScript<WebRequestFixture::WebReporter>(reporter);
    std::vector<std::string> events;
    // Two things have to move forward together: PumpUntil runs the main thread's callbacks, and
    // each poll steps the script harness by 0.02 s. The loop ends at the first poll that yields an
    // event.
    ASSERT_TRUE(PumpUntil([&] {
        harness->Step(0.02f);
        for (const std::string& e : harness->TakeEvents())
            events.push_back(e);
        return !events.empty();
    }));
    // The whole list is compared, so a second event in the same poll would fail as well. The text
    // carries 0, 200 and the body exactly as it was sent, since the server echoes it.
    EXPECT_EQ(events, (std::vector<std::string>{"report 0 200 {\"event\":\"start\",\"count\":3}"}));
    harness->Destroy(reporter);
}
