// Test classes of the web-request tests: the redirect resolution the engine looks up in the
// web-request module (until the module's own lands), resolving a Location against the current
// URL with the class library's Uri and throwing when a test asks it to; and a script-defined
// download handler that records what the engine hands it and answers as a test says.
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
/// While set, RedirectTo throws InvalidOperationException "no way there".
bool& RedirectThrows();

class WebRequestUtils : public mr::Object
{
    MR_CLASS(WebRequestUtils, mr::Object)
public:
    static mr::String RedirectTo(mr::String baseUri, mr::String redirectUri);
};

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
std::string& ReportURL();
std::string& ReportBody();
} // namespace WebRequestFixture
