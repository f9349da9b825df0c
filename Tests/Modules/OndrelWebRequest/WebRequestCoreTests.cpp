// The request core: the error texts, the header checks (the token rule against Node's own
// check), the modifiers' state rule, the first-error-wins code, Begin and Abort before sending,
// what the pipeline hands the connection, and the connection-error table played through the
// shell's callback table.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "Modules/OndrelWebRequest/HeaderHelper.h"
#include "Modules/OndrelWebRequest/OndrelWebRequestManager.h"
#include "Modules/OndrelWebRequest/TransportiPhone.h"
#include "Modules/OndrelWebRequest/WebErrors.h"
#include "Runtime/Utilities/EngineVersion.h"
#include "Tests/Modules/OndrelWebRequest/WebRequestTestSupport.h"

using namespace WebRequestTesting;

TEST(WebErrors, EveryCodeFromTwoToThirtyEightHasItsTextAndNoOtherHasOne)
{
    const char* const expected[] = {"Unknown Error", "Backend Initialization Error", "Unsupported Protocol", "Malformed URL",
        "Cannot resolve proxy", "Cannot resolve destination host", "Cannot connect to destination host", "Access denied",
        "Generic/unknown HTTP error", "Unable to write data", "Unable to read data", "Out of memory", "Request timeout",
        "Error during HTTP POST transmission", "Unable to complete SSL connection", "Request aborted", "Redirect limit exceeded",
        "Received no data in response", "Destination host does not support SSL", "Failed to transmit data", "Failed to receive data",
        "Destination host has an erroneous SSL certificate", "Unable to load SSL Cipher for verification", "SSL CA certificate error",
        "Unrecognized content-encoding", "Login failed", "SSL shutdown failed", "Redirect limit is invalid",
        "Encountered invalid redirect (missing Location header?)", "Cannot modify request at this time",
        "Header name contains invalid characters", "Header value contains invalid characters", "Cannot override system-specified headers",
        "Request already transmitted", "Invalid HTTP Method", "Not implemented", "No Internet Connection"};
    // The table starts at code 2, so code c sits at index c - 2: code 17 is found at 15 as
    // "Request aborted", and code 38 at 36, the last entry.
    for (int32_t code = 2; code <= 38; ++code)
        EXPECT_STREQ(GetWebErrorString(code), expected[code - 2]) << code;
    // 0 and 1 are not errors and so have no text. The lookup answers null for them as it does for
    // numbers beyond either end of the table.
    for (int32_t code : {-1, 0, 1, 39, 1000})
        EXPECT_EQ(GetWebErrorString(code), nullptr) << code;
}

TEST(HeaderHelper, ChecksRunInOrderNameValueThenRefusedNames)
{
    struct Case
    {
        std::string name;
        std::string value;
        int32_t code;
    };
    // The answers are 0 for accepted, 32 for a bad name, 33 for a bad value and 34 for a name
    // scripts may not set. Parentheses must balance unless they stand inside quotes, and some
    // names, such as From, refuse such comments altogether. A tab is allowed only where it
    // continues a line after CR LF; in the middle of a value it gives 33.
    const Case cases[] = {
        {"", "x", 32},
        {"X Space", "x", 32},
        {"X-\x7f", "x", 32},
        {"X-\xc3\xa9", "x", 32},
        {"Bad(Name", "a\r\nb", 32}, // the name is checked first
        {"Host", "a\nb", 33},       // then the value, before the refused names
        {"X-Note", "plain text", 0},
        {"X-Note", "\"quoted \\\" and \\\\ backslash\"", 0},
        {"X-Note", "unquoted \\ backslash", 33},
        {"X-Note", "\"unbalanced", 33},
        {"X-Note", "close) without open", 33},
        {"X-Note", "(open without close", 33},
        {"X-Note", "a (comment (nested)) b", 0},
        {"Content-Type", "text/plain (a comment)", 0},
        {"From", "me (a comment)", 33},
        {"accept-language", "en (a comment)", 33},
        {"Accept-Encoding", "gzip (a comment)", 33},
        {"From", "\"(quoted parenthesis)\"", 0},
        {"X-Folded", "first\r\n second", 0},
        {"X-Folded", "first\r\n\tsecond", 0},
        {"X-Folded", "first\r\nsecond", 33}, // CR LF not followed by a space: a new header line
        {"X-Folded", "first\rsecond", 33},
        {"X-Folded", "first\nsecond", 33},
        {"X-Folded", "trailing\r\n", 33},
        {"X-Injected", "\"a\\\r\nX-Evil: 1\"", 33}, // an escaped CR is still a CR
        {"X-Tab", "a\tb", 33},
        {"X-Delete", "a\x7f", 33},
        {"X-Utf8", "caf\xc3\xa9", 33},
        {"Sec-Foo", "x", 34},
        {"SEC-foo", "x", 34},
        {"proxy-x", "x", 34},
        {"PROXY-Authorization", "x", 34},
        {"Content-Length", "10", 34},
        {"content-length", "10", 34}, // HTTP names ignore case: lower case may not override the framing either
        {"host", "example.com", 34},
        {"TRANSFER-ENCODING", "chunked", 34},
        {"x-ondrel-version", "1", 34},
        {"X-Content-Length", "10", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HeaderHelper::CheckRequestHeader(c.name, c.value), c.code) << "[" << c.name << "] [" << c.value << "]";

    // With a value that passes its own check, the 34 can come only from the name. These are the
    // refused whole names; the "Sec-" and "proxy-" prefixes are covered by the cases above.
    const char* const refused[] = {"Accept-Charset", "Access-Control-Request-Headers", "Access-Control-Request-Method", "Connection",
        "Content-Length", "Date", "DNT", "Expect", "Host", "Keep-Alive", "Origin", "Referer", "TE", "Trailer", "Transfer-Encoding",
        "Upgrade", "Via", "X-Ondrel-Version"};
    for (const char* name : refused)
        EXPECT_EQ(HeaderHelper::CheckRequestHeader(name, "v"), 34) << name;
    for (const char* separator : {"(", ")", "<", ">", "@", ",", ";", ":", "\\", "\"", "/", "[", "]", "?", "=", "{", "}"})
        EXPECT_EQ(HeaderHelper::CheckRequestHeader(std::string("X") + separator, "v"), 32) << separator;
}

TEST(HeaderHelper, TheNameRuleAgreesWithNodeOnEverySingleByte)
{
    // Node's http.validateHeaderName is the HTTP token rule; ask it about every byte at once.
    FILE* pipe = popen("node -e \"const h=require('http');let s='';for(let b=0;b<256;b++){try{h.validateHeaderName(String.fromCharCode(b));s+='1'}catch(e){s+='0'}}process.stdout.write(s)\" 2>/dev/null",
        "r");
    // Receives one character for each byte value, in order: '1' where Node accepts the byte as a
    // name and '0' where it raises. The position in the string is therefore the byte itself.
    std::string answers;
    if (pipe != nullptr)
    {
        char buffer[512];
        size_t got;
        // The output may arrive in several pieces, so reading goes on until a read returns
        // nothing.
        while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            answers.append(buffer, got);
        pclose(pipe);
    }
    // If Node cannot be run, the pipe yields no output, the length is not 256, and the test is
    // skipped instead of failing. Partial output is treated the same way, since its positions
    // could not be relied on.
    if (answers.size() != 256)
        GTEST_SKIP() << "node is not available here; the name rule was not compared with it";
    for (int b = 0; b < 256; ++b)
    {
        // Built with an explicit length of one, so that byte 0 is tested as a name of one
        // character and not as an empty string.
        const std::string name(1, static_cast<char>(b));
        EXPECT_EQ(HeaderHelper::IsValidName(name), answers[b] == '1') << "byte " << b;
    }
}

TEST(HeaderHelper, SetReplacesOrAppendsUnderAnyCaseAndKeepsFirstInsertionOrder)
{
    HeaderHelper headers;
    // Traced through the calls: Accept goes from "a" to "c" to "e", while X-Two starts as "b" and
    // the append makes it "b,d". The later spellings ACCEPT, x-two and accept find the existing
    // entries, so two headers remain, each with its first spelling and position.
    headers.Set("Accept", "a", HeaderHelper::kReplace);
    headers.Set("X-Two", "b", HeaderHelper::kReplace);
    headers.Set("ACCEPT", "c", HeaderHelper::kReplace);
    headers.Set("x-two", "d", HeaderHelper::kAppend);
    EXPECT_EQ(headers.SetChecked("accept", "e"), 0);
    ASSERT_EQ(headers.Count(), 2u);
    EXPECT_STREQ(headers.At(0).name.c_str(), "Accept");
    EXPECT_STREQ(headers.At(0).value.c_str(), "e");
    EXPECT_STREQ(headers.At(1).value.c_str(), "b,d");
    // Set stores directly, while SetChecked runs the header check first and stores only when that
    // gives 0. Host gives 34 and the count stays at two.
    EXPECT_EQ(headers.SetChecked("Host", "x"), 34);
    EXPECT_EQ(headers.Count(), 2u) << "a refused header is not set";
}

class OndrelWebRequestCore : public WebRequestTest
{
};

TEST_F(OndrelWebRequestCore, CreatingWithoutAStartedManagerIsReported)
{
    // With the manager stopped, Create still returns a usable object in the created state. It logs
    // the error once, and the manager does not count the request among its live ones.
    GetOndrelWebRequestManager()->Shutdown();
    OndrelWebRequest* request = OndrelWebRequest::Create();
    EXPECT_EQ(Log().Count("Cannot create web request without initializing the system"), 1u);
    EXPECT_EQ(request->GetState(), OndrelWebRequest::kStateCreated);
    EXPECT_EQ(GetOndrelWebRequestManager()->GetLiveRequestCount(), 0u);
    request->Release();
    // Undoes the Shutdown above, so that the shared manager is running again when the test ends.
    GetOndrelWebRequestManager()->Start();
}

TEST_F(OndrelWebRequestCore, StatesFlagsAndModifiersFollowTheStateRule)
{
    UseRecordingConnections();
    OndrelWebRequest* request = OndrelWebRequest::Create();
    EXPECT_TRUE(request->IsModifiable());
    EXPECT_FALSE(request->IsDone());
    EXPECT_EQ(request->GetResponseCode(), 0);
    EXPECT_EQ(request->SetUrl("http://127.0.0.1:1/a"), 0);
    EXPECT_EQ(request->Begin(), 0);
    EXPECT_EQ(request->GetState(), OndrelWebRequest::kStateInProgress);
    // Both handlers are real objects, so that the two handler setters are refused because of the
    // request's state and not because of a null argument. As the request does not take them, the
    // test still owns them and releases them at the end.
    DownloadHandlerBuffer* download = DownloadHandlerBuffer::Create(nullptr);
    UploadHandlerRaw* upload = UploadHandlerRaw::Create(nullptr, "x", 1);
    // Kept as a list because it runs twice: once while the request is in progress and once after
    // it has ended. Each setter must answer 31 both times.
    const std::function<int32_t()> modifiers[] = {
        [&] { return request->SetUrl("http://127.0.0.1:1/b"); },
        [&] { return request->SetMethod(OndrelWebRequest::kMethodPost); },
        [&] { return request->SetCustomMethod("PATCH"); },
        [&] { return request->SetChunked(true); },
        [&] { return request->SetRequestHeader("X-Late", "1"); },
        [&] { return request->SetUploadHandler(upload); },
        [&] { return request->SetDownloadHandler(download); },
        [&] { return request->SetTimeout(5); },
    };
    for (const auto& modifier : modifiers)
        EXPECT_EQ(modifier(), 31);
    // A repeated Begin has its own code, 35, "Request already transmitted", and not the 31 of the
    // modifiers.
    EXPECT_EQ(request->Begin(), 35) << "a second Begin";
    // The getters confirm that the refused setters changed nothing: the first address, the default
    // GET and the missing download handler are all still in place.
    EXPECT_STREQ(request->GetUrl().c_str(), "http://127.0.0.1:1/a");
    EXPECT_EQ(request->GetMethod(), OndrelWebRequest::kMethodGet);
    EXPECT_EQ(request->GetDownloadHandler(), nullptr);

    // The connection answers 404: done with an HTTP error.
    ASSERT_TRUE(WaitForStartedConnection());
    // The callbacks find their request through this pointer, so each call for this connection has
    // to pass it.
    void* udata = Recorded(0).udata;
    RecordedCallbacks().setResponseStatus(udata, 404);
    RecordedCallbacks().headersReceived(udata, 0);
    RecordedCallbacks().finished(udata);
    ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
    EXPECT_EQ(request->GetState(), OndrelWebRequest::kStateHttpError);
    EXPECT_TRUE(request->IsHttpError());
    EXPECT_FALSE(request->IsNetworkError());
    // A 404 is an error of the answer and not of the network: code 10, with the HTTP flag set and
    // the network flag clear.
    EXPECT_EQ(request->GetError(), 10);
    EXPECT_EQ(request->GetResponseCode(), 404);
    // The end of a request does not make it modifiable again, so a new transfer needs a new
    // request object.
    for (const auto& modifier : modifiers)
        EXPECT_EQ(modifier(), 31);
    EXPECT_TRUE(Recorded(0).destroyed);
    download->Release();
    upload->Release();
    request->Release();
}

TEST_F(OndrelWebRequestCore, TheFirstErrorWinsAndNoErrorCodesNeverCount)
{
    OndrelWebRequest* request = OndrelWebRequest::Create();
    EXPECT_FALSE(request->SetError(0));
    EXPECT_TRUE(request->SetError(1)) << "1 is stored but is no error";
    // Code 1 was stored by the line above, yet 14 may still take its place, because 1 does not
    // count as an error.
    EXPECT_TRUE(request->SetError(14));
    // 14 is a real error, so the later 17 is refused and SetError answers false. A request that
    // has timed out therefore keeps its timeout when it is aborted afterwards.
    EXPECT_FALSE(request->SetError(17));
    EXPECT_EQ(request->GetError(), 14);
    request->Release();
}

TEST_F(OndrelWebRequestCore, RedirectLimitsAreCheckedAndNegativeMeansNone)
{
    OndrelWebRequest* request = OndrelWebRequest::Create();
    EXPECT_EQ(request->GetRedirectLimit(), 32);
    EXPECT_EQ(request->SetRedirectLimit(129), 29);
    // 128 is the highest limit accepted. 129 gives 29, "Redirect limit is invalid", and leaves the
    // default of 32 unchanged.
    EXPECT_EQ(request->GetRedirectLimit(), 32);
    EXPECT_EQ(request->SetRedirectLimit(128), 0);
    // A negative limit is accepted but stored as -1, so -5 does not read back as it was given. 0
    // is a valid limit of its own and is not mixed up with it.
    EXPECT_EQ(request->SetRedirectLimit(-5), 0);
    EXPECT_EQ(request->GetRedirectLimit(), -1);
    EXPECT_EQ(request->SetRedirectLimit(0), 0);
    request->Release();
}

TEST_F(OndrelWebRequestCore, AnAbortBeforeBeginEndsTheRequestAtBegin)
{
    UseRecordingConnections();
    OndrelWebRequest* request = OndrelWebRequest::Create();
    request->SetUrl("http://127.0.0.1:1/");
    request->Abort();
    // Before the start, Abort only records code 17. The state stays at created until Begin finds
    // the stored error, returns it and moves the request to the network error state.
    EXPECT_EQ(request->GetError(), 17);
    EXPECT_EQ(request->GetState(), OndrelWebRequest::kStateCreated);
    EXPECT_EQ(request->Begin(), 17);
    EXPECT_EQ(request->GetState(), OndrelWebRequest::kStateNetworkError);
    EXPECT_EQ(RecordedCount(), 0u) << "nothing was sent";
    request->Release();
}

TEST_F(OndrelWebRequestCore, ThePipelineSendsTheEngineHeadersAndTheBodyOnce)
{
    UseRecordingConnections();
    struct Case
    {
        const char* contentType; // of the upload handler
        const char* header;      // set by the script, or null
        const char* expected;
    };
    // The rows give the order of precedence for the content type: a header set by the script wins
    // over the upload handler's type, and an empty handler type falls back to
    // "application/octet-stream".
    const Case cases[] = {
        {"", nullptr, "application/octet-stream"},
        {"application/json", nullptr, "application/json"},
        {"application/json", "text/plain", "text/plain"},
    };
    for (const Case& c : cases)
    {
        ClearRecorded();
        OndrelWebRequest* request = OndrelWebRequest::Create();
        request->SetUrl("http://127.0.0.1:1/post");
        request->SetMethod(OndrelWebRequest::kMethodPost);
        // The timeout is given in milliseconds but reaches the connection in whole seconds,
        // rounded up: 1500 becomes 2 and not 1.
        request->SetTimeout(1500);
        if (c.header != nullptr)
            request->SetRequestHeader("content-type", c.header);
        UploadHandlerRaw* upload = UploadHandlerRaw::Create(nullptr, "body!", 5);
        upload->SetContentType(c.contentType, std::strlen(c.contentType));
        request->SetUploadHandler(upload);
        // The request keeps its own reference, so the test can let go here and the body still
        // reaches the connection.
        upload->Release();
        ASSERT_EQ(request->Begin(), 0);
        ASSERT_TRUE(WaitForStartedConnection());
        // This is a copy taken after the connection started, so it holds what was handed over at
        // the start. Changes the recorder notes later do not appear in it.
        const RecordedConnection connection = Recorded(0);
        EXPECT_EQ(connection.method, "POST");
        EXPECT_EQ(connection.url, "http://127.0.0.1:1/post");
        EXPECT_EQ(connection.body, "body!");
        EXPECT_TRUE(connection.bodyGiven);
        EXPECT_EQ(connection.timeout, 2u) << "1500 ms go to the connection as 2 whole seconds";
        std::string contentType, version;
        for (const auto& header : connection.headers)
        {
            if (EqualsIgnoringAsciiCase(header.first, "Content-Type"))
                contentType = header.second;
            if (header.first == "X-Ondrel-Version")
                version = header.second;
        }
        EXPECT_EQ(contentType, c.expected);
        // The engine adds this header itself, although the header check refuses the same name to
        // scripts with 34.
        EXPECT_EQ(version, ONDREL_VERSION_TEXT);
        RecordedCallbacks().setResponseStatus(connection.udata, 200);
        RecordedCallbacks().headersReceived(connection.udata, 0);
        RecordedCallbacks().finished(connection.udata);
        ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
        EXPECT_EQ(request->GetState(), OndrelWebRequest::kStateDone);
        // One recorded connection for the finished request means that the body was not sent a
        // second time.
        EXPECT_EQ(RecordedCount(), 1u);
        request->Release();
    }
}

TEST_F(OndrelWebRequestCore, ConnectionErrorsMapThroughTheCallbackTable)
{
    UseRecordingConnections();
    // Each pair gives the connection's error and the web error it becomes: -1001 turns into 14,
    // "Request timeout". Numbers without a mapping of their own, such as -1005, give 2, "Unknown
    // Error". The sign matters, as -999 gives 17 but 999 gives 2.
    const std::pair<int64_t, int32_t> table[] = {{-999, 17}, {-1001, 14}, {-1003, 7}, {-1004, 8}, {-1007, 18}, {-1009, 38},
        {-1010, 30}, {-1015, 26}, {-1016, 26}, {-1102, 12}, {-1200, 16}, {-1201, 23}, {-1202, 23}, {-1203, 23}, {-1204, 23},
        {-1205, 23}, {-1206, 23}, {-3003, 11}, {-72007, 14}, {122, 27}, {300, 20}, {303, 32}, {305, 5}, {306, 6}, {-1, 2},
        {-1005, 2}, {0, 2}, {999, 2}};
    for (const auto& [connectionError, expected] : table)
    {
        // The mapping is checked on its own first, then through a whole request, so a failure
        // shows whether the table or the path through the callbacks is at fault.
        EXPECT_EQ(TransportiPhone::MapConnectionError(connectionError), expected) << connectionError;
        ClearRecorded();
        OndrelWebRequest* request = OndrelWebRequest::Create();
        request->SetUrl("http://127.0.0.1:1/");
        ASSERT_EQ(request->Begin(), 0);
        ASSERT_TRUE(WaitForStartedConnection());
        void* udata = Recorded(0).udata;
        // The error comes with neither a status nor headers, followed by the finish. Even the
        // value 0 ends the request as a network error with code 2, because reporting an error at
        // all counts as a failure.
        RecordedCallbacks().setError(udata, connectionError);
        RecordedCallbacks().finished(udata);
        ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
        EXPECT_EQ(request->GetError(), expected) << connectionError;
        EXPECT_EQ(request->GetState(), OndrelWebRequest::kStateNetworkError) << connectionError;
        if (connectionError == -1009)
        {
            EXPECT_STREQ(GetWebErrorString(request->GetError()), "No Internet Connection");
        }
        request->Release();
    }
}

TEST_F(OndrelWebRequestCore, ResponseHeadersAppendAndWaitForTheHandlerOrTheEnd)
{
    UseRecordingConnections();
    for (bool withHandler : {true, false})
    {
        ClearRecorded();
        OndrelWebRequest* request = OndrelWebRequest::Create();
        request->SetUrl("http://127.0.0.1:1/");
        // The second pass hands a null handler to SetDownloadHandler, which amounts to having
        // none. The final Release is skipped for it.
        DownloadHandlerBuffer* download = withHandler ? DownloadHandlerBuffer::Create(nullptr) : nullptr;
        request->SetDownloadHandler(download);
        ASSERT_EQ(request->Begin(), 0);
        ASSERT_TRUE(WaitForStartedConnection());
        void* udata = Recorded(0).udata;
        core::string value;
        // A missing header is reported by the false result, so value is read only after a call
        // that returned true.
        EXPECT_FALSE(request->GetResponseHeader("X-Dup", value)) << "null before any response";
        RecordedCallbacks().setResponseStatus(udata, 200);
        RecordedCallbacks().addResponseHeader(udata, "X-Dup", "first");
        // The same header in another case is joined to the first: the value becomes
        // "first,second", and the key list keeps the spelling "X-Dup". That is why three added
        // headers give only two keys below.
        RecordedCallbacks().addResponseHeader(udata, "x-dup", "second");
        RecordedCallbacks().addResponseHeader(udata, "Content-Type", "text/csv");
        RecordedCallbacks().headersReceived(udata, 0);
        // The expected result is the loop variable itself. With a handler the headers can be read
        // as soon as headersReceived returns, with no callbacks pumped in between; without one the
        // same lookup still finds nothing.
        EXPECT_EQ(request->GetResponseHeader("X-DUP", value), withHandler) << "before the end only with a handler that has them";
        if (withHandler)
        {
            EXPECT_STREQ(value.c_str(), "first,second");
            // The handler takes its content type from the response header as soon as the headers
            // are in, before a body or the finish.
            EXPECT_STREQ(download->GetContentType().c_str(), "text/csv");
        }
        RecordedCallbacks().finished(udata);
        ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
        // After the end both passes read the same joined value, so the handler affects only when
        // the headers become visible and not what they hold.
        ASSERT_TRUE(request->GetResponseHeader("x-dup", value));
        EXPECT_STREQ(value.c_str(), "first,second");
        dynamic_array<core::string> keys(kMemWebRequest);
        ASSERT_TRUE(request->GetResponseHeaderKeys(keys));
        ASSERT_EQ(keys.size(), 2u);
        EXPECT_STREQ(keys[0].c_str(), "X-Dup");
        // The request has a complete response at this point, so false means that this header was
        // not in it.
        EXPECT_FALSE(request->GetResponseHeader("X-Missing", value));
        if (download != nullptr)
            download->Release();
        request->Release();
    }
}
