// Parses key descriptions as scripts and stored skins give them ("#a", "^[enter]", "page up"):
// the input is UTF-16 units, lone surrogates and controls included. Nothing may crash or raise;
// every result is a KeyDown event whose modifiers are the prefix flags (plus the function-key
// flag for the keys that set it).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Managed/OndrelEngine/IMGUIModule/Event.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ScriptHarness::Harness* s_Harness = [] {
        auto* harness = new ScriptHarness::Harness({OndrelEngine::kIMGUIModuleAssembly});
        CreateIMGUIModule(); // the display states the event records read
        return harness;
    }();
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    if (size % 2 != 0)
        text.push_back(static_cast<char16_t>(data[size - 1]));
    try
    {
        mr::Ref<OndrelEngine::Event> event = OndrelEngine::Event::ParseKeyboardEvent(mr::String::FromUtf16(text.data(), text.size()));
        if (event->get_rawType() != OndrelEngine::Event::kKeyDown || (event->get_modifiers() & ~(15 | 64)) != 0)
            std::abort();
    }
    catch (const mr::MirrakExceptionWrapper&)
    {
        std::abort();
    }
    s_Harness->Log().Clear();
    return 0;
}
