// Feeds bytes from outside to the web module's text readers: the URL decoder (a form body or a
// URL as a server or a script wrote it), and the charset parameter of a response's content type
// (any UTF-8, invalid bytes replaced). The first byte picks which. Nothing may crash or raise;
// decoding never grows its input, and the charset reading always ends with an encoding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Managed/OndrelEngine/WebRequestModule/DownloadHandler.h"
#include "Managed/OndrelEngine/WebRequestModule/FormTextCodec.h"
#include "Managed/OndrelEngine/WebRequestModule/WebRequestModuleAssembly.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    // Never destroyed: the world stays for every input of the run.
    static ScriptHarness::Harness* s_Harness = new ScriptHarness::Harness({OndrelEngine::Networking::kWebRequestModuleAssembly});
    (void)s_Harness;
    if (size == 0)
        return 0;
    const uint8_t* text = data + 1;
    const size_t length = size - 1;
    if (data[0] % 2 == 0)
    {
        mr::Array<uint8_t> input = mr::Array<uint8_t>::New(static_cast<int64_t>(length));
        if (length > 0)
            std::memcpy(input.Data(), text, length);
        mr::Array<uint8_t> decoded = OndrelEngine::Networking::FormTextCodec::UrlDecodeBytes(input);
        if (decoded.get_Length() > input.get_Length())
            std::abort();
    }
    else
    {
        mr::String contentType = mr::String::FromUtf8(reinterpret_cast<const char*>(text), length);
        if (!OndrelEngine::Networking::DownloadHandler::EncodingOfContentType(contentType))
            std::abort();
    }
    return 0;
}
