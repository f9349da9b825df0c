// Feeds arbitrary bytes to the localisation manager as a cached or downloaded table would arrive:
// the bytes as UTF-8 text (GameUtil.BytesToText), TryApplyTable, then GetText of every key of the
// applied language and GetLanguageNames. Nothing may crash, hang or raise; a refused table leaves
// the current one in place. The manager's stored values are plain in-memory values here, so no
// input writes the preferences.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Game/Localization/LocalizationManager.h"
#include "Game/Localization/LocalizedTextTable.h"
#include "Game/Localization/TextTableLoader.h"
#include "Game/Util/GameUtil.h"
#include "Tests/Support/ScriptingTestHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    static ScriptingTestHarness::ScriptingWorld* s_World = new ScriptingTestHarness::ScriptingWorld({"OndrelEngine.dll", "OndrelEngine.CoreModule.dll", "Game.dll"});
    (void)s_World;
    using Brelloq::LocalizationManager;
    // Each input starts as a new run without a table.
    Brelloq::TextTableLoader::StaticsStorage().cache = mr::New<Brelloq::TextTableLoader::TextCache>();
    LocalizationManager::Statics& s = LocalizationManager::S();
    s.table = nullptr;
    s.isRightToLeft = false;
    s.pendingLanguage = mr::String::Empty();
    s.languageRevision = mr::New<Brelloq::ObservableValue<int32_t>>();
    s.storedLanguageCount = mr::New<Brelloq::ObservableValue<int32_t>>();
    s.storedLanguage = mr::New<Brelloq::ObservableValue<mr::String>>();
    s.storedLanguage->cell = u"en"_ms;

    mr::Array<uint8_t> bytes = mr::Array<uint8_t>::New(static_cast<int32_t>(size));
    if (size > 0)
        std::memcpy(bytes.Data(), data, size);
    const mr::String text = Brelloq::GameUtil::BytesToText(bytes);
    const bool applied = LocalizationManager::TryApplyTable(u"https://fuzz.example/texts.txt"_ms, text);
    if (applied != static_cast<bool>(LocalizationManager::get_Table()))
        std::abort();
    if (!applied)
        return 0;
    if (mr::Ref<Brelloq::StringTable> entries = LocalizationManager::GetCurrentEntries())
    {
        mr::Array<mr::String> keys = entries->GetKeys();
        for (int32_t k = 0; k < keys.get_Length(); ++k)
            (void)LocalizationManager::GetText(keys.Data()[k], k % 3 == 0 ? 12 : -1);
    }
    mr::Ref<LocalizationManager::NameList> names = LocalizationManager::GetLanguageNames();
    if (names->get_Count() != 0 && names->get_Count() != LocalizationManager::GetLanguageCodes().get_Length())
        std::abort();
    return 0;
}
