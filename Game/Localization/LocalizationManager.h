// LocalizationManager: the game's texts by language, as a static service. It owns the current text
// table, the player's chosen language and its persistence (three preferences whose writes
// notify), the choice of a language from the device's, right-to-left shaping, and the
// replacement of the built-in table by a newer one cached on the device or downloaded from the
// game's server (only ever by a greater version). A language asked for inside a level waits for
// the next scene change. Language codes compare by their first two characters. Main thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "Game/GameAssembly.h"
#include "Game/Tasks/IDownload.h"
#include "Game/Values/ObservableValue.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"

namespace Brelloq
{
class LocalizedTextTable;
class SceneEntry;
class StringTable;

class LocalizationManager : public mr::Object
{
    MR_CLASS(LocalizationManager, mr::Object)
public:
    using NameList = System::Collections::Generic::List<mr::String>;
    using DownloadOpener = System::Func<mr::String, mr::Ref<IDownload>>;
    using DoneCallback = System::Action<bool>;

    // ---- the game's literals
    static constexpr std::u16string_view kRevisionKey = u"language.revision";
    static constexpr std::u16string_view kLanguageKey = u"language.chosen";
    static constexpr std::u16string_view kLanguageCountKey = u"language.count";
    static constexpr std::u16string_view kServerBase = u"https://brelloq.example.com/";
    static constexpr std::u16string_view kTablePath = u"texts/texts.txt";
    static constexpr std::u16string_view kCacheFileName = u"texts.cache";
    // The text asset of the built-in table (';' between cells).
    static constexpr std::u16string_view kBuiltInTable = u"Texts";
    static constexpr char16_t kSeparator = u';';
    // The version a table-less manager reports.
    static constexpr std::u16string_view kDefaultTableVersion = u"0.0";
    // A table text (cache or download) longer than this is refused before it is parsed: no real
    // table comes near it, and parsing one would stall the main thread.
    static constexpr int32_t kMaxTableBytes = 8 * 1024 * 1024;
    static constexpr float kDownloadTimeout = 25.0f;
    static constexpr int32_t kRightToLeftCount = 18;

    struct Statics
    {
        mr::String downloadUrl;
        mr::String cacheFilePath;
        // Raised up by one each time a language is applied; screens listen to refresh.
        mr::Ref<ObservableValue<int32_t>> languageRevision;
        bool isRightToLeft;
        mr::Ref<LocalizedTextTable> table;
        mr::Ref<ObservableValue<mr::String>> storedLanguage;
        // The number of languages of the last table set.
        mr::Ref<ObservableValue<int32_t>> storedLanguageCount;
        // A language waiting for the next scene change (empty: none).
        mr::String pendingLanguage;
        mr::Array<mr::String> rightToLeftPrefixes;
        // How DownloadTable opens its request: a scripted opener, or null for the web download.
        mr::Ref<DownloadOpener> openDownload;
        // The handlers Initialize adds (kept, so a second set-up can take them off first).
        mr::Ref<System::Action<mr::Ref<SceneEntry>>> pendingHandler;
        mr::Ref<System::Action<int32_t>> countHandler;
        mr::Ref<System::Action<mr::String>> languageHandler;
    };
    MR_STATICS(Statics)
public:
    static void cctor() { ResetStatics(); }
    // The class-wide state as a new run has it (the stored values read from the preferences again).
    static void ResetStatics();

    // The start-up sequence; run once by the application start-up.
    static void Initialize();

    // The key's text in the applied language; width > 0 wraps it to lines of at most width
    // characters before it is shaped (-1: unwrapped, never cut). Before any table is set: an
    // error and the empty text.
    static mr::String GetText(mr::String key, int32_t width);

    static mr::Array<mr::String> GetLanguageCodes();
    // The table's own name of the language, shaped by that language's direction.
    static mr::String GetLanguageName(mr::String code);
    // Every display name, each shaped by its own code; an empty list without a table or when the
    // table's names do not match its codes (logged).
    static mr::Ref<NameList> GetLanguageNames();

    // The chosen language (a stored preference; writing a new one requests it).
    static mr::String get_CurrentLanguage();
    static void set_CurrentLanguage(mr::String code);
    static bool get_IsRightToLeft() { return S().isRightToLeft; }
    static void set_IsRightToLeft(bool value) { S().isRightToLeft = value; }
    static mr::Ref<ObservableValue<int32_t>> get_LanguageRevision() { return S().languageRevision; }

    static mr::String GetTableVersion();
    // The texts of the applied language (none without a table).
    static mr::Ref<StringTable> GetCurrentEntries();

    // The first two characters of a code; shorter or missing: an error and the empty text.
    static mr::String GetLanguagePrefix(mr::String code);
    static bool IsRightToLeftLanguage(mr::String code);
    static bool IsChineseLanguage(mr::String code);
    // Whether the code names Arabic.
    static bool IsArabicLanguage(mr::String code);
    static mr::String ShapeIfRightToLeft(mr::String text, mr::String code);
    static void ShapeInPlace(mr::String& text);

    // A table from text under source; applied (true) only when its version is greater than the
    // current one (or a reload is forced). A malformed, oversized or unparsable table: false.
    static bool TryApplyTable(mr::String source, mr::String text);
    static void SetTable(mr::Ref<LocalizedTextTable> table);
    // Fetches the server's table and applies it when newer (then caches it); callback (may be
    // null) hears whether a new table was applied and stored.
    static void DownloadTable(mr::Ref<DoneCallback> callback);
    static void RequestLanguage(mr::String code);
    static void ApplyLanguage(mr::String code);
    static void ApplyPendingLanguage(mr::Ref<SceneEntry> entry);
    static void ChooseLanguageFromDevice();
    static bool IsTableReloadForced();

    // The table the texts come from (none until one is made or set).
    static mr::Ref<LocalizedTextTable> get_Table() { return S().table; }
    static void set_Table(mr::Ref<LocalizedTextTable> table) { S().table = table; }
    // A table over the text resource name (';' between cells) in the current language, set as
    // the table without applying a language.
    static mr::Ref<LocalizedTextTable> CreateTable(mr::String resourceName);
    // Chooses the language and applies it at once.
    static void SetLanguage(mr::String code);
    static void SetDownloadOpener(mr::Ref<DownloadOpener> opener) { S().openDownload = opener; }
    // Where DownloadTable fetches the table from (the game server's table file unless changed).
    static mr::String get_DownloadUrl() { return S().downloadUrl; }
    static void set_DownloadUrl(mr::String url) { S().downloadUrl = url; }

    // Writes the text as UTF-8 to path through a temporary file beside it, renamed over it, so that
    // a crash mid-write never leaves a truncated table under the cache's name. Throws on failure.
    static void WriteCacheFile(mr::String path, mr::String text);
};
} // namespace Brelloq
