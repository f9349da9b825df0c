#include "Tests/Support/Managed/WebRequestFixture/WebRequestFixture.h"

#include "Managed/OndrelEngine/WebRequestModule/WebRequestModuleAssembly.h"
#include "Platform/ManagedRuntime/Corlib/Uri/Uri.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace WebRequestFixture
{
bool& RedirectThrows()
{
    static bool throws = false;
    return throws;
}

mr::String WebRequestUtils::RedirectTo(mr::String baseUri, mr::String redirectUri)
{
    if (RedirectThrows())
        mr::Throw<System::InvalidOperationException>(mr::String::FromUtf8("no way there"));
    mr::Ref<System::Uri> base = mr::New<System::Uri>(baseUri);
    return mr::New<System::Uri>(base, redirectUri)->get_AbsoluteUri();
}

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

bool RecordingDownloadHandler::ReceiveData(mr::Array<uint8_t> data, int32_t dataLength)
{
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
} // namespace WebRequestFixture

MR_DESCRIBE(WebRequestFixture::WebRequestUtils, c)
{
    c.Name(OndrelEngine::Networking::kWebRequestModuleAssembly, "OndrelEngineInternal", "WebRequestUtils");
    MR_STATIC_METHOD(c, RedirectTo, mr::Public);
}
MR_DESCRIBE(WebRequestFixture::RecordingDownloadHandler, c)
{
    c.Name("WebRequestFixture.dll", "WebRequestFixture", "RecordingDownloadHandler");
    MR_METHOD(c, ReceiveData, mr::Protected).Virtual();
    MR_METHOD(c, ReceiveContentLength, mr::Protected).Virtual();
    MR_METHOD(c, CompleteContent, mr::Protected).Virtual();
    MR_METHOD(c, GetProgress, mr::Protected).Virtual();
}
