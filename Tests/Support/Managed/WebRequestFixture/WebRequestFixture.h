// Test classes of the web-request tests: a script-defined download handler that records what the
// engine hands it and answers as a test says, a script that posts a report and one that waits
// on a simple fetch.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/WebRequestModule/DownloadHandler.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace WebRequestFixture
{
/// Records "length N", "data N <bytes>", "complete" and answers ReceiveData with `answer`
/// (a test may throw from it).
class RecordingDownloadHandler : public OndrelEngine::Networking::DownloadHandler
{
    MR_CLASS(RecordingDownloadHandler, OndrelEngine::Networking::DownloadHandler)
public:
    bool ReceiveData(mr::Array<uint8_t> data, int32_t dataLength) override;
    bool ReceiveContentLength(int32_t contentLength) override;
    void CompleteContent() override;
    float GetProgress() override { return 0.25f; }
};

std::vector<std::string>& HandlerCalls();
/// Asked for each ReceiveData with the call's index (0 first): true takes the piece, false
/// stops; it may also throw. Empty: every piece is taken.
std::function<bool(int)>& HandlerAnswer();
/// Throws the InvalidOperationException "handler failed" from inside a handler method.
[[noreturn]] void ThrowFromHandler();

/// A script that posts ReportBody() as JSON to ReportURL() when it starts, waits on the request's
/// async operation and records "report <error> <status> <body>" through the fixture recorder.
class WebReporter : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(WebReporter, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    mr::Ref<System::Collections::IEnumerator> Start();
};
/// A script that, when it starts, records "waiting", yields a WebFetch of ReportURL() and then
/// records "fetched <body text> | <Content-Length> | <failure text>".
class WebFetchProbe : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(WebFetchProbe, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    mr::Ref<System::Collections::IEnumerator> Start();
};
std::string& ReportURL();
std::string& ReportBody();
} // namespace WebRequestFixture
