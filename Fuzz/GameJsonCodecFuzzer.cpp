// Feeds arbitrary text to the analytics JSON codec: decode, encode what came out, decode that
// again. Service answers and offline lines are outside data: any text must give a value or
// nothing with a failure position inside the text, never a crash, a hang or recursion past the
// nesting limit; whatever decodes must encode, and its encoding must decode.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Game/Analytics/JsonCodec.h"
#include "Tests/Support/ScriptingTestHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    static ScriptingTestHarness::ScriptingWorld* s_World = new ScriptingTestHarness::ScriptingWorld({"OndrelEngine.dll", "OndrelEngine.CoreModule.dll", "Game.dll"});
    (void)s_World;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    mr::String text = mr::String::FromUtf8(bytes.data(), bytes.size());
    mr::Ref<mr::Object> value = Brelloq::JsonCodec::Decode(text);
    const int32_t index = Brelloq::JsonCodec::GetLastErrorIndex();
    if (index < -1 || index > text.get_Length())
        std::abort();
    Brelloq::JsonCodec::GetLastErrorSnippet();
    if (!Brelloq::JsonCodec::LastDecodeSuccessful())
        return 0;
    mr::String encoded = Brelloq::JsonCodec::Encode(value);
    if (!encoded)
        std::abort(); // every decoded value is writable
    Brelloq::JsonCodec::Decode(encoded);
    if (!Brelloq::JsonCodec::LastDecodeSuccessful())
        std::abort();
    return 0;
}
