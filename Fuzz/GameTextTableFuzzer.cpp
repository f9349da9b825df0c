// Feeds arbitrary texts to the game's localized text table (a table text comes from the resources
// and from a download): TryCreate, then SetLanguage of every code it found and Lookup of every key
// each language loaded. Nothing may crash, hang or raise; a table exists exactly when TryCreate
// says so, and every looked-up text is free of the line-break marker. The input is the table text
// as UTF-8 (invalid sequences included).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Game/Localization/LocalizedTextTable.h"
#include "Game/Localization/TextTableLoader.h"
#include "Tests/Support/ScriptingTestHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    // A script world for the table's log lines, started once and kept.
    static ScriptingTestHarness::ScriptingWorld* s_World = new ScriptingTestHarness::ScriptingWorld({"OndrelEngine.dll", "OndrelEngine.CoreModule.dll", "Game.dll"});
    (void)s_World;
    if (size == 0)
        return 0; // an empty text would be asked of the resources
    // Each input starts from an empty cache, as a new run does.
    Brelloq::TextTableLoader::StaticsStorage().cache = mr::New<Brelloq::TextTableLoader::TextCache>();
    const mr::String text = mr::String::FromUtf8(reinterpret_cast<const char*>(data), size);
    mr::Ref<Brelloq::LocalizedTextTable> table;
    const bool created = Brelloq::LocalizedTextTable::TryCreate(u"Fuzz"_ms, text, u';', table);
    if (created != static_cast<bool>(table))
        std::abort();
    if (!table)
        return 0;
    mr::Array<mr::String> codes = table->GetLanguageCodes();
    for (int32_t i = 0; i < codes.get_Length(); ++i)
    {
        table->SetLanguage(codes.Data()[i]);
        mr::Array<mr::String> keys = table->texts->GetKeys();
        for (int32_t k = 0; k < keys.get_Length(); ++k)
            if (table->Lookup(keys.Data()[k]).View().find(Brelloq::TextTableText::kLineBreakMarker) != std::u16string_view::npos)
                std::abort();
    }
    return 0;
}
