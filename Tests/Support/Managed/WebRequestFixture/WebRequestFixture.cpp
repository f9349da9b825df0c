/*
 * Records what a web request hands to script code, both through a custom download handler and
 * through two coroutine scripts. Tests set the address, body and handler answer through accessors
 * that return references to process-wide objects, and read the results from the call list or the
 * ScriptFixture recorder. Nothing here resets that shared state, so each test has to set or clear
 * what it depends on. The scripts need their address and body in place before their coroutines
 * run.
 */
#include "Tests/Support/Managed/WebRequestFixture/WebRequestFixture.h"

#include "Managed/OndrelEngine/WebRequestModule/OndrelWebRequest.h"
#include "Managed/OndrelEngine/WebRequestModule/WebRequestModuleAssembly.h"
#include "Managed/OndrelEngine/WebRequestWWWModule/WebFetch.h"
#include "Platform/ManagedRuntime/Enumerator.h"
#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"
#include "Platform/ManagedRuntime/ManagedException.h"

#include <cstring>

namespace WebRequestFixture
{
std::vector<std::string>& HandlerCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

std::function<bool(int)>& HandlerAnswer()
{
    static std::function<bool(int)> answer;
    return answer;
}

void ThrowFromHandler()
{
    mr::Throw<System::InvalidOperationException>(mr::String::FromUtf8("handler failed"));
}

// The line is recorded before the answer is asked for, so a piece that is refused or that throws
// still appears. The array can be longer than the data in it, and only the first dataLength bytes
// are read: "data 3 abc of 1024".
bool RecordingDownloadHandler::ReceiveData(mr::Array<uint8_t> data, int32_t dataLength)
{
    // Counts every entry recorded so far, length and completion lines included: after one "length"
    // line, the first piece is given index 1.
    const int index = static_cast<int>(HandlerCalls().size());
    std::string bytes(reinterpret_cast<const char*>(data.Data()), static_cast<size_t>(dataLength));
    HandlerCalls().push_back("data " + std::to_string(dataLength) + " " + bytes + " of " + std::to_string(data.get_Length()));
    return HandlerAnswer() ? HandlerAnswer()(index) : true;
}

bool RecordingDownloadHandler::ReceiveContentLength(int32_t contentLength)
{
    HandlerCalls().push_back("length " + std::to_string(contentLength));
    return true;
}

void RecordingDownloadHandler::CompleteContent()
{
    HandlerCalls().push_back("complete");
}

std::string& ReportURL()
{
    static std::string url;
    return url;
}

std::string& ReportBody()
{
    static std::string body;
    return body;
}

namespace
{
// The unnamed parameter is copied into the coroutine frame, so the frame holds its own reference
// to the script while it is suspended.
mr::Enumerator ReporterBody(mr::Ref<WebReporter>)
{
    using namespace OndrelEngine::Networking;
    mr::Ref<OndrelWebRequest> request = mr::New<OndrelWebRequest>();
    request->SetUrl(mr::String::FromUtf8(ReportURL().c_str()));
    request->SetMethod(1);
    const std::string& json = WebRequestFixture::ReportBody();
    mr::Array<uint8_t> bytes = mr::Array<uint8_t>::New(static_cast<int64_t>(json.size()));
    // The body is copied into a managed array, so changing ReportBody() later does not alter this
    // upload.
    std::memcpy(bytes.Data(), json.data(), json.size());
    mr::Ref<UploadHandlerRaw> upload = mr::New<UploadHandlerRaw>(bytes);
    upload->set_contentTypeText(mr::String::FromUtf8("application/json"));
    request->SetUploadHandler(upload);
    mr::Ref<DownloadHandlerBuffer> download = mr::New<DownloadHandlerBuffer>();
    request->SetDownloadHandler(download);
    request->InternalSetRequestHeader(mr::String::FromUtf8("X-Test"), mr::String::FromUtf8("report"));
    // Execution continues after the async operation; the handlers are locals of the coroutine
    // frame and so survive the wait.
    co_yield request->BeginWebRequest();
    mr::Array<uint8_t> data = download->get_data();
    const std::string received(reinterpret_cast<const char*>(data.Data()), static_cast<size_t>(data.get_Length()));
    ScriptFixture::Record(("report " + std::to_string(request->GetError()) + " " + std::to_string(request->get_responseCode()) + " " +
                           received)
                              .c_str());
    // Disposal comes last because the error, status and received bytes are read from these objects
    // above.
    request->Dispose();
    upload->Dispose();
    download->Dispose();
}

mr::Enumerator FetchProbeBody(mr::Ref<WebFetchProbe>)
{
    ScriptFixture::Record("waiting");
    mr::Ref<OndrelEngine::WebFetch> fetch = mr::New<OndrelEngine::WebFetch>(mr::String::FromUtf8(ReportURL().c_str()));
    co_yield fetch;
    // Stays null when the response has no such header, which is recorded as "(none)"; a null
    // failure text becomes "(null)". A five-byte success could read "fetched hello | 5 | (null)".
    mr::String length;
    fetch->get_responseHeaderMap()->TryGetValue(mr::String::FromUtf8("content-length"), length);
    mr::String failure = fetch->get_failureText();
    const std::string line = "fetched " + fetch->get_bodyText().ToUtf8() + " | " + (length ? length.ToUtf8() : std::string("(none)")) + " | " +
                             (failure ? failure.ToUtf8() : std::string("(null)"));
    ScriptFixture::Record(line.c_str());
    fetch->Dispose();
}
} // namespace

mr::Ref<System::Collections::IEnumerator> WebFetchProbe::Start()
{
    return FetchProbeBody(mr::Ref<WebFetchProbe>(this));
}

mr::Ref<System::Collections::IEnumerator> WebReporter::Start()
{
    return ReporterBody(mr::Ref<WebReporter>(this));
}
} // namespace WebRequestFixture

MR_DESCRIBE(WebRequestFixture::WebReporter, c)
{
    c.Name("WebRequestFixture.dll", "WebRequestFixture", "WebReporter");
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
}
MR_DESCRIBE(WebRequestFixture::WebFetchProbe, c)
{
    c.Name("WebRequestFixture.dll", "WebRequestFixture", "WebFetchProbe");
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
}
MR_DESCRIBE(WebRequestFixture::RecordingDownloadHandler, c)
{
    c.Name("WebRequestFixture.dll", "WebRequestFixture", "RecordingDownloadHandler");
    MR_METHOD(c, ReceiveData, mr::Protected).Virtual();
    MR_METHOD(c, ReceiveContentLength, mr::Protected).Virtual();
    MR_METHOD(c, CompleteContent, mr::Protected).Virtual();
    MR_METHOD(c, GetProgress, mr::Protected).Virtual();
}
