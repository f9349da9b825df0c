// Feeds arbitrary UTF-16 texts to the game's Arabic shaper (the localised texts it shapes come
// from a downloaded table): lone surrogates, lam at the end, marks anywhere, several lines. The
// first byte picks the two options; the rest are the text's units. Nothing may crash or hang; the
// result is never longer than the input and never holds the dropped-cell marker U+FFFF.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Game/Localization/ArabicTextShaper.h"
#include "Tests/Support/ScriptingTestHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    static ScriptingTestHarness::ScriptingWorld* s_World = new ScriptingTestHarness::ScriptingWorld({"OndrelEngine.dll", "OndrelEngine.CoreModule.dll", "Game.dll"});
    (void)s_World;
    if (size == 0)
        return 0;
    std::u16string units;
    for (size_t i = 1; i + 1 < size; i += 2)
        units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    const mr::String text = mr::String::FromUtf16(units.data(), units.size());
    const std::u16string_view shaped = Brelloq::ArabicTextShaper::Shape(text, (data[0] & 1) != 0, (data[0] & 2) != 0).View();
    if (shaped.size() > units.size() || shaped.find(char16_t(0xFFFF)) != std::u16string_view::npos)
        std::abort();
    return 0;
}
