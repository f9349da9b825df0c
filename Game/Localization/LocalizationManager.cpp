/*
 * Keeps the game's text table and chosen language, and answers text look-ups, wrapped and shaped
 * for right-to-left languages. Initialize takes a table from the cache file or else the built-in
 * resource, then starts a download that replaces it when the offered version is newer. A new table
 * goes through SetTable, whose language count triggers the choice by device language. A language
 * choice is stored as a preference at once, but reaches the table and the visible texts through
 * RequestLanguage, which holds it back until a scene change when the player is not at a menu
 * point. All state sits in one set of statics, so Initialize must run before a table can be
 * expected.
 */
#include "Game/Localization/LocalizationManager.h"

#include "Game/Config/GameConfig.h"
#include "Game/Localization/ArabicTextShaper.h"
#include "Game/Localization/LocalizedTextTable.h"
#include "Game/Localization/SystemLanguageCodes.h"
#include "Game/Localization/TextLocalizer.h"
#include "Game/Localization/TextTableLoader.h"
#include "Game/Prefs/PrefsUtil.h"
#include "Game/Scenes/SceneEntry.h"
#include "Game/Tasks/Task.h"
#include "Game/Util/CallRecord.h"
#include "Game/Util/GameUtil.h"
#include "Game/Util/WebRequestDownload.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/PlayerPrefs.h"
#include "Managed/OndrelEngine/CoreModule/Resources.h"
#include "Managed/OndrelEngine/CoreModule/TextAsset.h"
#include "Platform/ManagedRuntime/Corlib/IO/File.h"
#include "Platform/ManagedRuntime/Corlib/Text/Encoding.h"
#include "Platform/ManagedRuntime/Corlib/Version.h"

namespace Brelloq
{
namespace
{
mr::String Literal(std::u16string_view text)
{
    return mr::String::FromUtf16(text.data(), text.size());
}

// The two-letter codes of the right-to-left languages: Arabic first, Hebrew third.
constexpr std::u16string_view kRightToLeft[LocalizationManager::kRightToLeftCount] = {u"ar", u"fa", u"he", u"iw", u"ji", u"yi", u"ur", u"ps",
    u"sd", u"ug", u"ku", u"dv", u"ks", u"ae", u"ha", u"ff", u"sy", u"nq"};

mr::Ref<ObservableValue<int32_t>> IntPreference(std::u16string_view key, int32_t defaultValue)
{
    // The name is built once and captured by the listener, so later changes are written under the
    // same key they were read from.
    mr::String name = Literal(key);
    mr::Ref<ObservableValue<int32_t>> value = mr::New<ObservableValue<int32_t>>();
    // The stored number goes into cell before the listener is attached, so loading a preference
    // cannot trigger its own write-back.
    value->cell = OndrelEngine::PlayerPrefs::GetInt(name, defaultValue);
    value->AddListenerSilent(mr::New<System::Action<int32_t>>(mr::FromLambda([name](int32_t v) { PrefsUtil::SetInt(name, v, true); })));
    return value;
}

mr::Ref<ObservableValue<mr::String>> StringPreference(std::u16string_view key, mr::String defaultValue)
{
    mr::String name = Literal(key);
    mr::Ref<ObservableValue<mr::String>> value = mr::New<ObservableValue<mr::String>>();
    value->cell = OndrelEngine::PlayerPrefs::GetString(name, defaultValue);
    value->AddListenerSilent(mr::New<System::Action<mr::String>>(mr::FromLambda([name](mr::String v) { PrefsUtil::SetString(name, v, true); })));
    return value;
}

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(mr::Array<uint8_t> bytes)
{
    // Decodes each sequence to its code point, because the bit patterns alone would let overlong
    // forms and surrogates through. For example E2 82 AC gives 0x2, then 0x82, then 0x20AC, which
    // is at least 0x800 and is accepted.
    const uint8_t* p = bytes.Data();
    const size_t n = static_cast<size_t>(bytes.get_Length());
    size_t i = 0;
    while (i < n)
    {
        const uint8_t b = p[i];
        size_t extra;
        uint32_t min;
        uint32_t value;
        if (b < 0x80)
        {
            ++i;
            continue;
        }
        // The lead byte gives the number of following bytes, the smallest value that needs that
        // length, and the first payload bits. A stray continuation byte such as 0x80 matches none
        // of the patterns and is refused.
        if ((b & 0xE0) == 0xC0)
            extra = 1, min = 0x80, value = b & 0x1F;
        else if ((b & 0xF0) == 0xE0)
            extra = 2, min = 0x800, value = b & 0x0F;
        else if ((b & 0xF8) == 0xF0)
            extra = 3, min = 0x10000, value = b & 0x07;
        else
            return false;
        // n - i still counts the lead byte, so a complete sequence needs more than extra bytes
        // here. With E2 82 at the end, 2 <= 2 refuses it before the loop could read past the
        // array.
        if (n - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (p[i + k] & 0x3F);
        }
        // C0 80 decodes to 0, below the minimum 0x80, and ED A0 80 decodes to 0xD800, a surrogate;
        // both are refused here although their bit patterns fit.
        if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

void LogInfo(mr::String text)
{
    OndrelEngine::Debug::Log(mr::Ref<mr::Object>(text));
}

void LogError(mr::String text)
{
    OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(text));
}

// The cache file in the persistent data folder; empty when the platform has no such folder (then
// nothing is cached).
mr::String CacheFilePath()
{
    LocalizationManager::Statics& s = LocalizationManager::S();
    // Null means not looked up yet, while an empty path is a remembered answer, so a platform
    // without the folder is asked once and not at each call.
    if (!s.cacheFilePath)
    {
        mr::String folder = OndrelEngine::Application::get_persistentDataPath();
        s.cacheFilePath = mr::String::IsNullOrEmpty(folder) ? mr::String::Empty()
                                                            : mr::String::Concat(folder, u"/"_ms, Literal(LocalizationManager::kCacheFileName));
    }
    return s.cacheFilePath;
}

// Whether the resources hold the built-in table's text asset (looked up, then let go).
bool HasBuiltInTable()
{
    mr::String name = Literal(LocalizationManager::kBuiltInTable);
    // A table text already held by the loader answers the question without touching the resources.
    if (TextTableLoader::S().cache->ContainsKey(name))
        return true;
    mr::Ref<OndrelEngine::TextAsset> asset = OndrelEngine::Resources::Load<OndrelEngine::TextAsset>(name);
    if (!OndrelEngine::Object::op_Implicit(asset))
        return false;
    OndrelEngine::Resources::UnloadAsset(asset);
    return true;
}

// The table's text answers of a download, on the main thread.
void OnDownloadDone(mr::Ref<LocalizationManager::DoneCallback> callback, mr::Ref<IDownload> download)
{
    // The text is taken out before the download is disposed. A missing download leaves it null and
    // ends in the same failure path as an empty answer.
    mr::String text = download ? download->get_text() : mr::String();
    if (download)
        download->Dispose();
    if (mr::String::IsNullOrEmpty(text))
    {
        callback->Invoke(false);
        return;
    }
    LocalizationManager::Statics& s = LocalizationManager::S();
    // False also covers a table that is no newer than the current one, so the callback's false
    // does not by itself mean a network failure. The cache file is written after this test, so a
    // refused text cannot replace it.
    if (!LocalizationManager::TryApplyTable(s.downloadUrl, text))
    {
        callback->Invoke(false);
        return;
    }
    // The new table is already in use at this point. A failed write therefore reports false to the
    // callback, but the downloaded texts stay active until the game ends or another table replaces
    // them.
    try
    {
        mr::String path = CacheFilePath();
        // Thrown so that a missing folder takes the same log and callback path as a failed write.
        if (mr::String::IsNullOrEmpty(path))
            mr::Throw<System::Exception>(u"there is no persistent data folder"_ms);
        LocalizationManager::WriteCacheFile(path, text);
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        LogError(mr::String::Concat(u"LocalizationManager: the downloaded text table could not be cached: "_ms, e.Get()->get_Message()));
        callback->Invoke(false);
        return;
    }
    callback->Invoke(true);
}
} // namespace

void LocalizationManager::ResetStatics()
{
    Statics& s = StaticsStorage();
    s.downloadUrl = mr::String::Concat(Literal(kServerBase), Literal(kTablePath));
    s.cacheFilePath = nullptr; // found in the persistent data folder at first use
    s.languageRevision = IntPreference(kRevisionKey, 0);
    s.isRightToLeft = false;
    s.table = nullptr;
    // English is the language until a choice has been stored.
    s.storedLanguage = StringPreference(kLanguageKey, SystemLanguageCodes::GetCode(SystemLanguageCodes::kEnglish));
    s.storedLanguageCount = IntPreference(kLanguageCountKey, 0);
    s.pendingLanguage = mr::String::Empty();
    s.rightToLeftPrefixes = mr::Array<mr::String>::New(kRightToLeftCount);
    for (int32_t i = 0; i < kRightToLeftCount; ++i)
        s.rightToLeftPrefixes[i] = Literal(kRightToLeft[i]);
    s.openDownload = nullptr;
    // The scene event lives outside these statics, so the handler has to come off before its
    // reference is dropped; otherwise it would stay subscribed with nothing left to remove it by.
    // The other two handlers were attached to the preference objects replaced above and need no
    // removal.
    if (s.pendingHandler)
        SceneEntry::remove_CurrentChanged(s.pendingHandler);
    s.pendingHandler = nullptr;
    s.countHandler = nullptr;
    s.languageHandler = nullptr;
}

void LocalizationManager::Initialize()
{
    CallRecord::Add(u"LocalizationManager.Initialize");
    Statics& s = S();
    // pendingHandler doubles as the mark that an earlier Initialize has run, since it is the first
    // handler set below.
    if (s.pendingHandler)
    {
        // A second start-up: the handlers of the first come off before they are added again.
        SceneEntry::remove_CurrentChanged(s.pendingHandler);
        s.storedLanguageCount->RemoveListener(s.countHandler);
        s.storedLanguage->RemoveListener(s.languageHandler);
    }
    s.pendingHandler = mr::New<System::Action<mr::Ref<SceneEntry>>>(mr::Bind<&LocalizationManager::ApplyPendingLanguage>());
    SceneEntry::add_CurrentChanged(s.pendingHandler);
    // Attached before any table is loaded, so that the first table's language count can already
    // lead to a choice by device language.
    s.countHandler = mr::New<System::Action<int32_t>>(mr::FromLambda([](int32_t) { ChooseLanguageFromDevice(); }));
    s.storedLanguageCount->AddListenerSilent(s.countHandler);

    bool applied = false;
    mr::String path = CacheFilePath();
    if (!mr::String::IsNullOrEmpty(path) && System::IO::File::Exists(path))
    {
        // A failure in here costs the cached copy and nothing more: applied stays false and the
        // built-in table is tried next.
        try
        {
            // The size is asked of the file system first, so an oversized file is not read into
            // memory. The bytes are checked before they become text, and an empty file falls
            // through the whole chain without a log line, leaving applied false.
            if (mr::New<System::IO::FileInfo>(path)->get_Length() > kMaxTableBytes)
                LogInfo(mr::String::Concat(u"LocalizationManager: the cached text table is too large and is ignored: "_ms, path));
            else if (mr::Array<uint8_t> bytes = System::IO::File::ReadAllBytes(path); bytes && bytes.get_Length() > 0 && !IsValidUtf8(bytes))
                LogInfo(mr::String::Concat(u"LocalizationManager: the cached text table is not UTF-8 and is ignored: "_ms, path));
            else if (mr::String text = GameUtil::BytesToText(bytes); !mr::String::IsNullOrEmpty(text))
                applied = TryApplyTable(path, text);
        }
        catch (const mr::MirrakExceptionWrapper& e)
        {
            LogInfo(mr::String::Concat(u"LocalizationManager: the cached text table could not be read: "_ms, e.Get()->get_Message()));
            applied = false;
        }
    }
    // A build without a text table (a test bundle) keeps no table until a cached or downloaded
    // one arrives; its texts are empty meanwhile (each look-up logs).
    if (!applied && HasBuiltInTable())
        SetTable(mr::New<LocalizedTextTable>(1, LocalizedTextTable::MakeSourceArgs(Literal(kBuiltInTable), kSeparator)));

    // Attached after the first table is set, because SetTable requests the current language
    // itself; a choice made while loading would otherwise be requested twice.
    s.languageHandler = mr::New<System::Action<mr::String>>(mr::Bind<&LocalizationManager::RequestLanguage>());
    s.storedLanguage->AddListenerSilent(s.languageHandler);
    // Comes last so that the downloaded version is compared with the table that start-up settled
    // on.
    DownloadTable(nullptr);
}

// The stored choice, which can be ahead of the language on screen while a change waits for the
// next scene.
mr::String LocalizationManager::get_CurrentLanguage()
{
    return S().storedLanguage->get_Value();
}

void LocalizationManager::set_CurrentLanguage(mr::String code)
{
    if (mr::String::IsNullOrEmpty(code))
    {
        LogError(u"LocalizationManager: an empty language code cannot be chosen"_ms);
        return;
    }
    // Storing the value is what starts the switch: the listener attached in Initialize passes it
    // to RequestLanguage.
    S().storedLanguage->set_Value(code);
}

// Cuts a code such as "en-US" to "en". A null or shorter code is logged and answered with an empty
// string, which callers have to test for before comparing.
mr::String LocalizationManager::GetLanguagePrefix(mr::String code)
{
    if (!code || code.get_Length() < 2)
    {
        LogError(mr::String::Concat(u"LocalizationManager: a language code needs two characters: "_ms, code ? code : u"(none)"_ms));
        return mr::String::Empty();
    }
    return code.get_Length() == 2 ? code : code.Substring(0, 2);
}

bool LocalizationManager::IsRightToLeftLanguage(mr::String code)
{
    mr::String prefix = GetLanguagePrefix(code);
    if (prefix.get_Length() == 0)
        return false;
    mr::Array<mr::String> prefixes = S().rightToLeftPrefixes;
    for (int32_t i = 0; i < prefixes.get_Length(); ++i)
        if (prefixes.Data()[i].View() == prefix.View())
            return true;
    return false;
}

bool LocalizationManager::IsChineseLanguage(mr::String code)
{
    // Not through GetLanguagePrefix: the text fit asks this of every code, short ones included.
    return code && code.get_Length() >= 2 && code.View().substr(0, 2) == SystemLanguageCodes::kCodes[SystemLanguageCodes::kChinese];
}

// For a code shorter than two characters substr(0, 2) gives what there is, which cannot equal a
// two-letter code, so no length test is needed and nothing is logged.
bool LocalizationManager::IsArabicLanguage(mr::String code)
{
    return code && code.View().substr(0, 2) == SystemLanguageCodes::kCodes[SystemLanguageCodes::kArabic];
}

mr::String LocalizationManager::ShapeIfRightToLeft(mr::String text, mr::String code)
{
    if (!IsRightToLeftLanguage(code))
        return text;
    // Marks are dropped and digits are not turned into Arabic-Indic ones. Shape keeps both options
    // process-wide, so this call also sets them for later ShapeLine calls.
    return ArabicTextShaper::Shape(text, false, false);
}

void LocalizationManager::ShapeInPlace(mr::String& text)
{
    text = ArabicTextShaper::Shape(text, false, false);
}

mr::Array<mr::String> LocalizationManager::GetLanguageCodes()
{
    mr::Ref<LocalizedTextTable> table = S().table;
    // An empty array rather than null, so that callers can loop over it before a table exists.
    return table ? table->GetLanguageCodes() : mr::Array<mr::String>::New(0);
}

mr::String LocalizationManager::GetLanguageName(mr::String code)
{
    mr::Ref<LocalizedTextTable> table = S().table;
    if (!table)
    {
        LogError(u"LocalizationManager: no text table for a language name"_ms);
        return mr::String::Empty();
    }
    // Shaped by the language the name belongs to and not by the current one: an Arabic name must
    // also read correctly in an English language list.
    return ShapeIfRightToLeft(table->GetLanguageName(code), code);
}

mr::Ref<LocalizationManager::NameList> LocalizationManager::GetLanguageNames()
{
    mr::Ref<NameList> names = mr::New<NameList>();
    mr::Ref<LocalizedTextTable> table = S().table;
    if (!table)
    {
        LogError(u"LocalizationManager: no text table for the language names"_ms);
        return names;
    }
    mr::Array<mr::String> codes = table->GetLanguageCodes();
    mr::Ref<NameList> tableNames = table->languageNames;
    // Codes and names are matched by index, so differing counts would pair names with the wrong
    // languages or read past the end. The result is then an empty list, not a partial one.
    if (!tableNames || tableNames->get_Count() != codes.get_Length())
    {
        LogError(mr::String::Format(u"LocalizationManager: the text table has {0} language names for {1} languages"_ms,
            tableNames ? tableNames->get_Count() : 0, codes.get_Length()));
        return names;
    }
    for (int32_t i = 0; i < codes.get_Length(); ++i)
        names->Add(ShapeIfRightToLeft(tableNames->get_Item(i), codes.Data()[i]));
    return names;
}

mr::String LocalizationManager::GetTableVersion()
{
    if (mr::Ref<LocalizedTextTable> table = S().table)
        return table->version;
    // Without a table this is the version an offered one has to beat in TryApplyTable.
    return Literal(kDefaultTableVersion);
}

mr::Ref<StringTable> LocalizationManager::GetCurrentEntries()
{
    mr::Ref<LocalizedTextTable> table = S().table;
    return table ? table->texts : mr::Ref<StringTable>();
}

// Parses and tests the text before anything shared is changed, so a refused table leaves the
// current one in place. The built-in table does not come through here and is not held to the
// version test.
bool LocalizationManager::TryApplyTable(mr::String source, mr::String text)
{
    if (mr::String::IsNullOrEmpty(text))
        return false;
    if (text.get_Length() > kMaxTableBytes)
    {
        LogError(mr::String::Concat(u"LocalizationManager: a text table above 8 MiB is refused: "_ms, source));
        return false;
    }
    mr::Ref<LocalizedTextTable> table;
    if (!LocalizedTextTable::TryCreate(source, text, kSeparator, table))
        return false;
    mr::Ref<System::Version> current;
    mr::Ref<System::Version> offered;
    // A version that cannot be parsed on either side refuses the table, since the two could not be
    // ordered.
    if (!GameUtil::TryParseVersion(GetTableVersion(), current) || !GameUtil::TryParseVersion(table->version, offered))
        return false;
    // An equal version is refused too, so downloading the table already in use changes nothing.
    // Version parts compare as numbers, which makes 1.10 newer than 1.9. The forced reload lets
    // the same or an older version through.
    if (!System::Version::op_GreaterThan(offered, current) && !IsTableReloadForced())
        return false;
    // Load the new table's texts now: a table that arrives inside a level waits with its language
    // until the next scene change, and must not answer empty texts until then.
    mr::Array<mr::String> codes = table->GetLanguageCodes();
    if (codes.get_Length() > 0)
    {
        mr::String current = get_CurrentLanguage();
        // If the new table lacks the current language, its first one supplies the texts for now;
        // the stored choice is not changed by this line.
        table->SetLanguage(table->languages->Contains(current) ? current : codes.Data()[0]);
    }
    SetTable(table);
    return true;
}

// The order matters. The table is stored first because the count handler reads its codes through
// the statics; the count comes next and may change the stored language; the language is read last,
// so the request carries that new choice.
void LocalizationManager::SetTable(mr::Ref<LocalizedTextTable> table)
{
    Statics& s = S();
    s.table = table;
    s.storedLanguageCount->set_Value(table ? table->GetLanguageCodes().get_Length() : 0);
    RequestLanguage(get_CurrentLanguage());
}

// Runs from the count handler, so its choice replaces the stored language. An exact match is
// looked for across the whole table first: for device "pt-BR" and codes "pt-PT", "pt-BR" it takes
// the second, where a prefix search alone would stop at "pt-PT".
void LocalizationManager::ChooseLanguageFromDevice()
{
    mr::Array<mr::String> codes = GetLanguageCodes();
    mr::String device = SystemLanguageCodes::GetDeviceLanguageCode();
    mr::String choice;
    for (int32_t i = 0; i < codes.get_Length() && !choice; ++i)
        if (codes.Data()[i] && codes.Data()[i].View() == device.View())
            choice = codes.Data()[i];
    if (!choice)
    {
        mr::String prefix = GetLanguagePrefix(device);
        // The length test keeps an unusable device code from matching an equally unusable table
        // code, since GetLanguagePrefix answers both with an empty string. Among several codes
        // with the same prefix, the first in table order wins.
        for (int32_t i = 0; i < codes.get_Length() && !choice && prefix.get_Length() > 0; ++i)
            if (GetLanguagePrefix(codes.Data()[i]).View() == prefix.View())
                choice = codes.Data()[i];
    }
    // With no match the stored language stays as it was.
    if (!choice)
    {
        LogInfo(mr::String::Concat(u"LocalizationManager: the text table has no language for the device language "_ms, device));
        return;
    }
    set_CurrentLanguage(choice);
}

// A later request overwrites a waiting one, so after several changes inside a level the last is
// applied.
void LocalizationManager::RequestLanguage(mr::String code)
{
    if (SceneEntry::IsAtMenuPoint() || IsTableReloadForced())
        ApplyLanguage(code);
    else
        S().pendingLanguage = code;
}

// The direction flag and the table's language change first, because GetText reads both: any
// look-up made while the texts are localized again must already see the new language. The revision
// rises last, even when the same code is applied again, and is saved through its preference
// listener.
void LocalizationManager::ApplyLanguage(mr::String code)
{
    Statics& s = S();
    s.isRightToLeft = IsRightToLeftLanguage(code);
    if (s.table)
        s.table->SetLanguage(code);
    TextLocalizer::LocalizeEverything();
    s.languageRevision->set_Value(s.languageRevision->get_Value() + 1);
}

// The entry is there to fit the scene event; the decision rests on the waiting code alone, and an
// empty one means nothing is waiting.
void LocalizationManager::ApplyPendingLanguage(mr::Ref<SceneEntry> entry)
{
    (void)entry;
    Statics& s = S();
    if (mr::String::IsNullOrEmpty(s.pendingLanguage))
        return;
    mr::String code = s.pendingLanguage;
    ApplyLanguage(code);
    s.pendingLanguage = mr::String::Empty();
}

bool LocalizationManager::IsTableReloadForced()
{
    // Tested before the configuration is fetched, so outside the editor or a debug build the
    // setting has no effect and is not even looked up.
    if (!OndrelEngine::Application::get_isEditor() || !GameConfig::IsDebugBuild())
        return false;
    mr::Ref<GameConfig> config = GameConfig::SingletonInstance();
    return config && config->debugSettings && config->debugSettings->forceTextReload;
}

void LocalizationManager::DownloadTable(mr::Ref<DoneCallback> callback)
{
    // An empty callback stands in for null, so the paths below can invoke it without a test.
    if (!callback)
        callback = mr::New<DoneCallback>(mr::FromLambda([](bool) {}));
    // The message is dropped; the caller learns of an error as false.
    mr::Ref<System::Action<mr::String>> onError = mr::New<System::Action<mr::String>>(mr::FromLambda([callback](mr::String) { callback->Invoke(false); }));
    mr::Ref<GameConfig> config = AssetSingleton<GameConfig>::StaticsStorage().instance;
    if (!config)
        config = GameConfig::SingletonInstance();
    // A missing configuration counts as downloads being off, and the callback still gets its
    // false.
    if (!config || !config->checkUrlsOnline || config->restrictedMode)
    {
        onError->Invoke(u"LocalizationManager: downloads are off"_ms);
        return;
    }
    Statics& s = S();
    // An opener that has been set takes the place of the web request, with the same address and
    // the same handling afterwards.
    mr::Ref<DownloadOpener> opener = s.openDownload;
    mr::Ref<IDownload> download = opener ? opener->Invoke(s.downloadUrl) : WebRequestDownload::Open(s.downloadUrl);
    if (!download)
    {
        LogError(mr::String::Concat(u"LocalizationManager: no web download could be opened for "_ms, s.downloadUrl));
        onError->Invoke(u"LocalizationManager: no download"_ms);
        return;
    }
    Task::Download(download,
        mr::New<System::Action<mr::Ref<IDownload>>>(mr::FromLambda([callback](mr::Ref<IDownload> done) { OnDownloadDone(callback, done); })),
        onError, true, kDownloadTimeout);
}

void LocalizationManager::WriteCacheFile(mr::String path, mr::String text)
{
    // The text goes to a neighbouring file first and is then moved over the old one. If writing
    // fails halfway, the previous cache file is still whole; writing straight to path could leave
    // a cut-off table for the next start.
    mr::String temporary = mr::String::Concat(path, u".tmp"_ms);
    System::IO::File::WriteAllBytes(temporary, System::Text::Encoding::get_UTF8()->GetBytes(text));
    System::IO::File::Move(temporary, path, true);
}

mr::Ref<LocalizedTextTable> LocalizationManager::CreateTable(mr::String resourceName)
{
    // Stores the table and nothing else: unlike SetTable, it does not update the language count or
    // request a language.
    S().table = mr::New<LocalizedTextTable>(1, LocalizedTextTable::MakeSourceArgs(resourceName, kSeparator));
    return S().table;
}

void LocalizationManager::SetLanguage(mr::String code)
{
    set_CurrentLanguage(code);
    // Called directly because the listener behind set_CurrentLanguage may put the code on hold
    // inside a level; this method switches at once in any scene.
    ApplyLanguage(code);
}

// A missing table gives an empty text and a log line. A width of zero or less means no wrapping.
mr::String LocalizationManager::GetText(mr::String key, int32_t width)
{
    Statics& s = S();
    mr::Ref<LocalizedTextTable> table = s.table;
    if (!table)
    {
        LogError(u"LocalizationManager: a text was asked for before any text table was set"_ms);
        return mr::String::Empty();
    }
    mr::String text = table->Lookup(key);
    // Wrapping has to come before shaping, which turns each line into visual order. Words read as
    // A B C D would become D C B A, and wrapping that after two words would put D C on the first
    // line, although reading starts at A.
    if (width > 0)
        text = GameUtil::WrapText(text, width);
    // Uses the flag set by ApplyLanguage, not the stored language, so a choice still waiting for a
    // scene change does not alter how texts are laid out.
    if (s.isRightToLeft)
        text = ArabicTextShaper::Shape(text, false, false);
    return text;
}
} // namespace Brelloq

// Describes the class to the managed runtime. Fields and methods are listed by their C++
// identifiers, so renaming one means changing its entry here as well.
MR_DESCRIBE(Brelloq::LocalizationManager, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "LocalizationManager");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, downloadUrl, mr::Private);
    MR_STATIC_FIELD(c, cacheFilePath, mr::Private);
    MR_STATIC_FIELD(c, languageRevision, mr::Public);
    MR_STATIC_FIELD(c, isRightToLeft, mr::Private);
    MR_STATIC_FIELD(c, table, mr::Private);
    MR_STATIC_FIELD(c, storedLanguage, mr::Private);
    MR_STATIC_FIELD(c, storedLanguageCount, mr::Private);
    MR_STATIC_FIELD(c, pendingLanguage, mr::Private);
    MR_STATIC_FIELD(c, rightToLeftPrefixes, mr::Private);
    MR_STATIC_FIELD(c, openDownload, mr::Private);
    MR_STATIC_FIELD(c, pendingHandler, mr::Private);
    MR_STATIC_FIELD(c, countHandler, mr::Private);
    MR_STATIC_FIELD(c, languageHandler, mr::Private);
    MR_STATIC_METHOD(c, Initialize, mr::Public);
    MR_STATIC_METHOD(c, GetText, mr::Public);
    MR_STATIC_METHOD(c, GetLanguageCodes, mr::Public);
    MR_STATIC_METHOD(c, GetLanguageName, mr::Public);
    MR_STATIC_METHOD(c, GetLanguageNames, mr::Public);
    MR_PROPERTY(c, CurrentLanguage);
    MR_PROPERTY(c, IsRightToLeft);
    // Described with a getter alone, as ApplyLanguage is what raises the number.
    MR_PROPERTY_GET(c, LanguageRevision);
    MR_STATIC_METHOD(c, GetTableVersion, mr::Public);
    MR_STATIC_METHOD(c, GetCurrentEntries, mr::Public);
    MR_STATIC_METHOD(c, GetLanguagePrefix, mr::Public);
    MR_STATIC_METHOD(c, IsRightToLeftLanguage, mr::Public);
    MR_STATIC_METHOD(c, IsChineseLanguage, mr::Public);
    MR_STATIC_METHOD(c, IsArabicLanguage, mr::Public);
    MR_STATIC_METHOD(c, ShapeIfRightToLeft, mr::Public);
    MR_STATIC_METHOD(c, TryApplyTable, mr::Public);
    MR_STATIC_METHOD(c, SetTable, mr::Public);
    MR_STATIC_METHOD(c, DownloadTable, mr::Public);
    MR_STATIC_METHOD(c, RequestLanguage, mr::Public);
    MR_STATIC_METHOD(c, ApplyLanguage, mr::Public);
    MR_STATIC_METHOD(c, ApplyPendingLanguage, mr::Public);
    MR_STATIC_METHOD(c, ChooseLanguageFromDevice, mr::Public);
    MR_STATIC_METHOD(c, IsTableReloadForced, mr::Public);
    MR_PROPERTY(c, Table);
    MR_STATIC_METHOD(c, CreateTable, mr::Public);
    MR_STATIC_METHOD(c, SetLanguage, mr::Public);
    MR_STATIC_METHOD(c, SetDownloadOpener, mr::Public);
    MR_STATIC_METHOD(c, WriteCacheFile, mr::Public);
}
