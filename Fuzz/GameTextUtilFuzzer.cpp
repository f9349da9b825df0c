// Feeds arbitrary texts to the game's helpers of outside texts (downloaded tables, version texts
// from the network and the configuration): the line wrap at a width from the first byte, the
// version parse and strip, the coloured brackets and the n-th delimiter search. Nothing may crash,
// hang or raise; every wrapped line fits the width (a surrogate pair may stand alone on a line of
// width 1), a parse reports a version exactly when it says it succeeded, and a found delimiter
// stands where the search says. The rest of the input is the text as UTF-16 units (lone
// surrogates included).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Game/Util/GameUtil.h"
#include "Game/Util/ObjectUtil.h"
#include "Tests/Support/ScriptingTestHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    // A script world for the helpers' log lines and regular expressions, started once and kept.
    static ScriptingTestHarness::ScriptingWorld* s_World = new ScriptingTestHarness::ScriptingWorld({"OndrelEngine.dll", "OndrelEngine.CoreModule.dll", "Game.dll"});
    (void)s_World;
    if (size == 0)
        return 0;
    std::u16string units;
    for (size_t i = 1; i + 1 < size; i += 2)
        units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    const mr::String text = mr::String::FromUtf16(units.data(), units.size());
    const int32_t width = static_cast<int32_t>(data[0] % 64);

    const std::u16string_view wrapped = Brelloq::GameUtil::WrapText(text, width).View();
    if (width >= 1)
    {
        if (!units.empty() && (wrapped.empty() || wrapped.back() != u'\n'))
            std::abort();
        size_t lineStart = 0;
        for (size_t at = 0; at < wrapped.size(); ++at)
        {
            if (wrapped[at] != u'\n')
                continue;
            if (at - lineStart > static_cast<size_t>(width < 2 ? 2 : width))
                std::abort();
            lineStart = at + 1;
        }
    }
    else if (wrapped != std::u16string_view(units))
        std::abort();

    mr::Ref<System::Version> version;
    const bool parsed = Brelloq::GameUtil::TryParseVersion(text, version);
    if (parsed != static_cast<bool>(version))
        std::abort();
    Brelloq::GameUtil::StripVersionText(text);

    const int32_t n = static_cast<int32_t>(data[0] >> 6) + 1;
    Brelloq::ObjectUtil::ColorBracketed(text, n, OndrelEngine::Color(1.0f, 0.5f, 0.0f, 1.0f));
    const mr::String delimiter = text.get_Length() > 0 ? text.Substring(0, text.get_Length() > 1 ? 2 : 1) : u","_ms;
    const int32_t found = Brelloq::ObjectUtil::IndexOfNth(text, delimiter, n);
    if (found >= 0 && text.View().substr(static_cast<size_t>(found), static_cast<size_t>(delimiter.get_Length())) != delimiter.View())
        std::abort();
    return 0;
}
