// The localisation manager over real preferences in a temporary library folder, the built-in table
// as the resources' text asset, a cache file in a temporary folder and a scripted download: the
// language codes, the start-up choice of a language, requests inside a level and at a menu point,
// the version rule of cached and downloaded tables, the text getter's wrap and shape order, and
// the bad tables the cache and the network can bring.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Game/Scenes/LevelGroup.h"
#include "Game/Localization/SystemLanguageCodes.h"
#include "Game/Scenes/SceneEntry.h"
#include "Game/Util/GameUtil.h"
#include "Managed/OndrelEngine/CoreModule/SceneManagement/Scene.h"
#include "Tests/Game/Localization/LocalizationTestSupport.h"
#include "Tests/Game/Save/SaveTestSupport.h"

namespace
{
using Brelloq::LocalizationManager;
using Brelloq::SceneEntry;
using Brelloq::SystemLanguageCodes;
using ScriptingTestHarness::FakeInternalCall;

// Numbers the faked get_systemLanguage hands to the manager, in the numbering
// SystemLanguageCodes::GetCode takes. The start-up rows rely on 15 giving "de" and on 40 giving a
// longer code that begins with "zh".
constexpr int32_t kGerman = 15;
constexpr int32_t kJapanese = 22;
constexpr int32_t kArabic = 1;
constexpr int32_t kSimplifiedChinese = 40;

// The first row holds the language codes, the second the version and then each language's own
// name, and the rest a key with one text per code in the same order. For "hello" in "de", the
// second code, the answer is the second text, "Hallo".
const char* const kBuiltIn = "TEXTS;en;de;fr;ar\n1.0;English;Deutsch;Français;العربية\nhello;Hello;Hallo;Bonjour;مرحبا\n"
                             "long;one two three four five;eins zwei drei vier;un deux trois quatre;واحد اثنان ثلاثة أربعة خمسة\n";

// Builds a table with the built-in's four languages but its own version and greeting.
// TableOfVersion("2.0", "Cached") gives a German reader "Cached de", which cannot be mistaken for
// the built-in "Hallo", so one lookup shows which table is applied. It has no "long" row.
std::string TableOfVersion(const std::string& version, const std::string& hello)
{
    return "TEXTS;en;de;fr;ar\n" + version + ";English;Deutsch;Français;العربية\nhello;" + hello + ";" + hello + " de;" + hello + " fr;" + hello + " ar\n";
}

// Each test sets the stage through the preferences, the cache file, the config flags and the scene
// entry, then starts the manager with Initialize. Finish plays the server's part for downloads.
// The results are read back through Text, Current, Revision, the answers and the log counts. The
// manager's state is static, so NewRun can stand for a restart within one test.
class ManagerTest : public SaveTestSupport::SaveTest
{
protected:
    // Static because the fakes below are captureless lambdas turned into plain function pointers
    // by the unary plus, and those cannot reach a fixture object. The values outlive a test, so
    // SetUp assigns them again.
    static inline int32_t s_SystemLanguage = kGerman;
    static inline int32_t s_BuildIndex = 2;
    FakeInternalCall systemLanguage{"OndrelEngine.Application::get_systemLanguage()", +[]() { return s_SystemLanguage; }};
    FakeInternalCall editor{"OndrelEngine.Application::get_isEditor()", +[]() { return false; }};
    FakeInternalCall activeScene{"OndrelEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene",
        +[](OndrelEngine::SceneManagement::Scene* scene) { scene->handle = 1; }};
    // Ignores the scene handle it is given, so s_BuildIndex alone decides the active scene's build
    // index.
    FakeInternalCall buildIndex{"OndrelEngine.SceneManagement.Scene::GetBuildIndexInternal", +[](int32_t) { return s_BuildIndex; }};
    TemporaryFolder cacheFolder;
    mr::Ref<Brelloq::GameConfig> config;
    mr::Ref<Brelloq::LevelCatalog> catalog;
    mr::Ref<GameFixture::ScriptedDownload> download;
    std::vector<std::string> opened;
    std::vector<std::string> answers;

    void SetUp() override
    {
        SaveTest::SetUp();
        s_SystemLanguage = kGerman;
        s_BuildIndex = 2;
        harness.UseTimeManager();
        config = LoadConfig();
        // An empty catalogue: the menu point is decided by the scene names alone.
        catalog = OndrelEngine::ScriptableObject::CreateInstance<Brelloq::LevelCatalog>();
        Brelloq::AssetSingleton<Brelloq::LevelCatalog>::StaticsStorage().instance = catalog;
        // Both settings start out allowing downloads. A test that wants a start-up without one
        // turns checkUrlsOnline off before it calls Initialize.
        config->checkUrlsOnline = true;
        config->restrictedMode = false;
        // The loader's cache is static too. Without a fresh one, a text loaded from an earlier
        // test's resources could answer here.
        Brelloq::TextTableLoader::StaticsStorage().cache = mr::New<Brelloq::TextTableLoader::TextCache>();
        NewRun();
        AtMenu(true);
    }
    void TearDown() override
    {
        SceneEntry::set_Current(nullptr);
        // The singleton lets go of the catalogue before the object is destroyed, so it never
        // refers to a destroyed one.
        Brelloq::AssetSingleton<Brelloq::LevelCatalog>::StaticsStorage().instance = nullptr;
        OndrelEngine::Object::DestroyImmediate(catalog);
        LocalizationManager::ResetStatics();
        Brelloq::TextTableLoader::StaticsStorage().cache = mr::New<Brelloq::TextTableLoader::TextCache>();
        SaveTest::TearDown();
    }

    std::string CachePath() const { return cacheFolder.path + "/texts.cache"; }

    // The manager's state as a new run has it: the stored values read again, the cache in the
    // temporary folder and every download scripted.
    void NewRun()
    {
        // The reset has to come first, because the cache path set next is part of the state it
        // clears.
        LocalizationManager::ResetStatics();
        LocalizationManager::S().cacheFilePath = mr::String::FromUtf8(CachePath().c_str());
        download = mr::New<GameFixture::ScriptedDownload>();
        ManagerTest* self = this;
        // The opener notes the address and returns whatever download the fixture holds at the
        // moment of the call. It keeps a bare pointer to the fixture, which is why TearDown resets
        // the manager while the fixture still exists.
        LocalizationManager::SetDownloadOpener(mr::New<LocalizationManager::DownloadOpener>(mr::FromLambda([self](mr::String url) -> mr::Ref<Brelloq::IDownload> {
            self->opened.push_back(url.ToUtf8());
            return self->download;
        })));
    }

    // The scene flow's current entry: the menu scene, or a level whose scene is not the first one.
    void AtMenu(bool atMenu)
    {
        mr::Ref<SceneEntry> entry = mr::New<SceneEntry>();
        entry->sceneName = atMenu ? u"Menu"_ms : u"Level1"_ms;
        SceneEntry::set_Current(entry);
    }

    // A null language leaves "language.chosen" unwritten, which is how a first run looks. The
    // count is written in either case, so a first run is stored as 0 languages.
    static void Store(int32_t count, const char* language)
    {
        OndrelEngine::PlayerPrefs::SetInt(u"language.count"_ms, count);
        if (language)
            OndrelEngine::PlayerPrefs::SetString(u"language.chosen"_ms, mr::String::FromUtf8(language));
        OndrelEngine::PlayerPrefs::Save();
    }

    // A width of -1 asks for the text without wrapping.
    static std::string Text(const char* key, int32_t width = -1) { return LocalizationManager::GetText(mr::String::FromUtf8(key), width).ToUtf8(); }
    static std::string Current() { return LocalizationManager::get_CurrentLanguage().ToUtf8(); }
    // Tests compare this with a value taken earlier. It rises by one when a language is applied,
    // not when one is merely chosen.
    static int32_t Revision() { return LocalizationManager::get_LanguageRevision()->get_Value(); }

    // Binary mode keeps the line ends byte for byte, so ReadCache can be compared with the exact
    // table text. The stream is a temporary and closes at the end of the statement, so the file is
    // complete before the manager reads it.
    void WriteCache(const std::string& text) { std::ofstream(CachePath(), std::ios::binary) << text; }
    std::string ReadCache() const { return LocalizationTestSupport::ReadFile(CachePath()); }

    // Appends each answer instead of keeping the last one, so a callback that runs twice, or not
    // at all, fails the comparison with a one-element vector.
    mr::Ref<LocalizationManager::DoneCallback> Answer()
    {
        ManagerTest* self = this;
        return mr::New<LocalizationManager::DoneCallback>(mr::FromLambda([self](bool ok) { self->answers.push_back(ok ? "true" : "false"); }));
    }
    // Fills in the complete answer before any step runs, so the manager cannot see a finished
    // download without its text or error. The text is passed with its length, and a null error
    // becomes a default string, meaning that the request succeeded.
    void Finish(const std::string& text, const char* error = nullptr)
    {
        download->done = true;
        download->text = mr::String::FromUtf8(text.c_str(), text.size());
        download->error = error ? mr::String::FromUtf8(error) : mr::String();
        Steps(3);
    }
    // Counts from the last clearing of the log, so a test that loops over rows with expected
    // errors has to clear it for each row.
    int Errors() { return CountLogOfType(LogType_Error); }
    int Infos() { return CountLogOfType(LogType_Log); }
};

TEST_F(ManagerTest, SystemLanguageCodesAndTheRightToLeftPrefixes)
{
    EXPECT_EQ(SystemLanguageCodes::kCodes.size(), 43u);
    EXPECT_EQ(SystemLanguageCodes::GetCode(10).ToUtf8(), "en");
    EXPECT_EQ(SystemLanguageCodes::GetCode(42).ToUtf8(), "en");
    std::vector<std::string> seen;
    // 42 is left out because it shares "en" with 10. Sorting then puts equal codes next to each
    // other, where adjacent_find can see them.
    for (int32_t value = 0; value < 43; ++value)
        if (value != 42)
            seen.push_back(SystemLanguageCodes::GetCode(value).ToUtf8());
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "every value but 42 has a code of its own";
    EXPECT_EQ(SystemLanguageCodes::GetCode(6).ToUtf8(), "zh");
    EXPECT_TRUE(LocalizationManager::IsChineseLanguage(SystemLanguageCodes::GetCode(40)));
    EXPECT_NE(SystemLanguageCodes::GetCode(40).ToUtf8(), SystemLanguageCodes::GetCode(41).ToUtf8());
    EXPECT_EQ(Errors(), 0);
    // Values just below and just above the range fall back to "en" and log one error each, which
    // makes the two errors counted below.
    for (int32_t outside : {-1, 43})
        EXPECT_EQ(SystemLanguageCodes::GetCode(outside).ToUtf8(), "en") << outside;
    EXPECT_EQ(Errors(), 2);

    mr::Array<mr::String> prefixes = LocalizationManager::S().rightToLeftPrefixes;
    // An assertion that ends the test, because the next lines index the raw data and must not run
    // on a shorter array.
    ASSERT_EQ(prefixes.get_Length(), 18);
    EXPECT_EQ(prefixes.Data()[0].ToUtf8(), SystemLanguageCodes::GetCode(1).ToUtf8());
    EXPECT_EQ(prefixes.Data()[2].ToUtf8(), SystemLanguageCodes::GetCode(17).ToUtf8());
    int rightToLeft = 0;
    for (int32_t value = 0; value < 43; ++value)
        rightToLeft += LocalizationManager::IsRightToLeftLanguage(SystemLanguageCodes::GetCode(value)) ? 1 : 0;
    EXPECT_EQ(rightToLeft, 2) << "of the system languages only Arabic and Hebrew";
}

// The stored language is kept when the stored count equals the number of languages in the table.
// Otherwise the device language is matched against the table, and the stored one serves only if
// that finds nothing.
TEST_F(ManagerTest, StartUpChoosesTheLanguage)
{
    struct Row
    {
        const char* name;
        int32_t device;
        int32_t storedCount;
        const char* stored;
        const char* table;
        const char* language;
        const char* hello;
        int infos;
    };
    const std::string zhTable = "TEXTS;en;zh\n1.0;English;中文\nhello;Hello;你好\n";
    // The built-in table has 4 languages. A stored count of 4 therefore keeps "fr" on a German
    // device, while a count of 2 lets "de" replace it. With a count of 0 on a Japanese device no
    // code matches, so "fr" stays and one info line is logged.
    const Row rows[] = {
        {"first run: the device language", kGerman, 0, nullptr, kBuiltIn, "de", "Hallo", 0},
        {"a prefix match picks the table's code", kSimplifiedChinese, 0, nullptr, zhTable.c_str(), "zh", "你好", 0},
        {"no match keeps the stored choice", kJapanese, 0, "fr", kBuiltIn, "fr", "Bonjour", 1},
        {"a second run keeps a hand-picked language", kGerman, 4, "fr", kBuiltIn, "fr", "Bonjour", 0},
        {"another language count chooses again", kGerman, 2, "fr", kBuiltIn, "de", "Hallo", 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The preferences last through the whole loop, so what the previous row's start-up stored
        // has to go before this row's values are written.
        for (mr::String key : {u"language.chosen"_ms, u"language.count"_ms, u"language.revision"_ms})
            OndrelEngine::PlayerPrefs::DeleteKey(key);
        Store(row.storedCount, row.stored);
        s_SystemLanguage = row.device;
        LocalizationTestSupport::TextResources resources(row.table);
        // Emptied for each row, since the rows serve different tables under the same resource
        // name.
        Brelloq::TextTableLoader::StaticsStorage().cache = mr::New<Brelloq::TextTableLoader::TextCache>();
        NewRun();
        config->checkUrlsOnline = false;
        harness.Log().Clear();
        LocalizationManager::Initialize();
        EXPECT_EQ(Current(), row.language);
        EXPECT_EQ(Text("hello"), row.hello);
        EXPECT_EQ(Infos(), row.infos);
        EXPECT_EQ(Errors(), 0);
        EXPECT_EQ(OndrelEngine::PlayerPrefs::GetString(u"language.chosen"_ms).ToUtf8(), row.language) << "stored at once";
        // The default of -1 cannot equal a length, so a count that was never stored fails here.
        // The expected value is 2 for the Chinese table and 4 for the others.
        EXPECT_EQ(OndrelEngine::PlayerPrefs::GetInt(u"language.count"_ms, -1), LocalizationManager::GetLanguageCodes().get_Length());
    }
}

// Choosing and applying are separate steps: the setter stores the choice at once, but inside a
// level the texts and the revision stay as they are until the scene entry's change event is
// raised.
TEST_F(ManagerTest, ALanguageAskedForInsideALevelWaitsForTheNextSceneChange)
{
    LocalizationTestSupport::TextResources resources(kBuiltIn);
    config->checkUrlsOnline = false;
    LocalizationManager::Initialize();
    ASSERT_EQ(Text("hello"), "Hallo");
    const int32_t start = Revision();

    AtMenu(false);
    LocalizationManager::set_CurrentLanguage(u"fr"_ms);
    EXPECT_EQ(Current(), "fr") << "the choice is stored at once";
    EXPECT_EQ(Text("hello"), "Hallo") << "texts never change in the middle of play";
    EXPECT_EQ(Revision(), start);
    // The event alone applies the waiting language; the current entry is still the level. The
    // second raise below shows that the request is used up after one change.
    SceneEntry::RaiseCurrentChanged();
    EXPECT_EQ(Text("hello"), "Bonjour");
    EXPECT_EQ(Revision(), start + 1);
    SceneEntry::RaiseCurrentChanged();
    EXPECT_EQ(Revision(), start + 1) << "nothing is pending any more";

    AtMenu(true);
    LocalizationManager::set_CurrentLanguage(u"ar"_ms);
    EXPECT_TRUE(LocalizationManager::get_IsRightToLeft());
    EXPECT_EQ(Revision(), start + 2);
    const std::u16string raw = u"مرحبا";
    // The getter returns Arabic already shaped, so the expected value goes through the same shaper
    // instead of being the raw table text.
    EXPECT_EQ(LocalizationManager::GetText(u"hello"_ms, -1).View(), Brelloq::ArabicTextShaper::Shape(mr::String::FromUtf16(raw.data(), raw.size()), false, false).View());
    LocalizationManager::set_CurrentLanguage(u"ar"_ms);
    EXPECT_EQ(Revision(), start + 2) << "an unchanged choice applies nothing";
    EXPECT_EQ(Errors(), 0);
}

// The cache competes with version 0.0, not with the built-in 1.0. That is why 0.9 is applied
// although the built-in table is newer, and why 0.0 is not.
TEST_F(ManagerTest, TheCacheIsAppliedOnlyWhenItReadsAndIsNewer)
{
    struct Row
    {
        const char* name;
        std::string cache; // empty: no file
        const char* hello;
        int errors;
    };
    std::string invalidUtf8 = TableOfVersion("2.0", "Cached");
    // 0xC3 opens a two-byte UTF-8 sequence and 0x28 cannot continue it. The bytes go into the
    // English greeting, leaving the header and version 2.0 intact, so the encoding is the reason
    // for the refusal and not the version.
    invalidUtf8.insert(invalidUtf8.find("Cached"), "\xC3\x28");
    const Row rows[] = {
        {"no cache: the built-in table", "", "Hallo", 0},
        {"a newer cache", TableOfVersion("2.0", "Cached"), "Cached de", 0},
        {"a cache is compared with no table, so any real version is newer", TableOfVersion("0.9", "Cached"), "Cached de", 0},
        {"a cache of the table-less version is not newer", TableOfVersion("0.0", "Cached"), "Hallo", 0},
        {"an unparsable version, silently", TableOfVersion("new", "Cached"), "Hallo", 0},
        {"a truncated cache", "TEXTS;en;de", "Hallo", 1},
        {"fewer names than codes", "TEXTS;en;de;fr\n2.0;English\nhello;a;b;c\n", "Hallo", 1},
        {"invalid UTF-8", invalidUtf8, "Hallo", 0},
        {"an empty file", std::string("\0", 0), "Hallo", 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        LocalizationTestSupport::TextResources resources(kBuiltIn);
        Brelloq::TextTableLoader::StaticsStorage().cache = mr::New<Brelloq::TextTableLoader::TextCache>();
        // The folder belongs to the fixture and is shared by the rows, so a file left by the
        // previous row would be read by this one. Removing a file that does not exist is no error.
        std::filesystem::remove(CachePath());
        // An empty string normally means that no file is written, so the row that needs a real
        // file of zero bytes is recognised by its name. Renaming that row only in the table would
        // drop the file, and with it the error the row expects.
        if (!row.cache.empty() || std::string(row.name) == "an empty file")
            WriteCache(row.cache);
        NewRun();
        config->checkUrlsOnline = false;
        harness.Log().Clear();
        LocalizationManager::Initialize();
        EXPECT_EQ(Text("hello"), row.hello);
        EXPECT_EQ(Errors(), row.errors);
    }
}

// Each row starts from the built-in 1.0 without a cache, then receives one scripted answer. The
// callback reports true only for the table that was both applied and written.
TEST_F(ManagerTest, DownloadsFollowTheVersionRuleAndReplaceTheCache)
{
    struct Row
    {
        const char* name;
        std::string answer;
        const char* error;
        const char* result;
        const char* hello;
        bool cached;
    };
    const Row rows[] = {
        {"a greater version is applied and cached", TableOfVersion("1.10", "New"), nullptr, "true", "New de", true},
        {"an equal version is neither applied nor written", TableOfVersion("1.0", "New"), nullptr, "false", "Hallo", false},
        {"an unparsable version is refused", TableOfVersion("latest", "New"), nullptr, "false", "Hallo", false},
        {"an empty answer", "", nullptr, "false", "Hallo", false},
        {"a request error", TableOfVersion("2.0", "New"), "404 Not Found", "false", "Hallo", false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        LocalizationTestSupport::TextResources resources(kBuiltIn);
        Brelloq::TextTableLoader::StaticsStorage().cache = mr::New<Brelloq::TextTableLoader::TextCache>();
        // The first row leaves a cache of version 1.10. If it stayed, the next row would start
        // with "New de" instead of "Hallo".
        std::filesystem::remove(CachePath());
        NewRun();
        opened.clear();
        answers.clear();
        // Downloads are off during start-up and on again afterwards, so the one address recorded
        // belongs to the explicit request below.
        config->checkUrlsOnline = false;
        LocalizationManager::Initialize();
        config->checkUrlsOnline = true;
        LocalizationManager::DownloadTable(Answer());
        ASSERT_EQ(opened, std::vector<std::string>{"https://brelloq.example.com/texts/texts.txt"});
        Finish(row.answer, row.error);
        EXPECT_EQ(answers, std::vector<std::string>{row.result});
        EXPECT_EQ(Text("hello"), row.hello);
        EXPECT_EQ(std::filesystem::exists(CachePath()), row.cached);
        if (row.cached)
        {
            // The cache holds the downloaded text unchanged, and the temporary file used for
            // writing it is gone.
            EXPECT_EQ(ReadCache(), row.answer);
            EXPECT_FALSE(std::filesystem::exists(CachePath() + ".tmp"));
            // A second start applies the cached table without the network.
            NewRun();
            config->checkUrlsOnline = false;
            LocalizationManager::Initialize();
            EXPECT_EQ(Text("hello"), row.hello);
            // The resources still serve version 1.0, so 1.10 can only have come from the cache
            // file.
            EXPECT_EQ(LocalizationManager::GetTableVersion().ToUtf8(), "1.10");
        }
        EXPECT_EQ(Errors(), 0);
    }
}

TEST_F(ManagerTest, DownloadsOnlyWhenAllowedAndWithinTheTimeOut)
{
    LocalizationTestSupport::TextResources resources(kBuiltIn);
    config->checkUrlsOnline = false;
    LocalizationManager::Initialize();
    EXPECT_TRUE(opened.empty()) << "the start-up's download was refused by the settings";

    // Either setting is enough to refuse: here the online check is off, and in the next request
    // restricted mode is on. Both callbacks are answered within the call, without a step.
    LocalizationManager::DownloadTable(Answer());
    config->checkUrlsOnline = true;
    config->restrictedMode = true;
    LocalizationManager::DownloadTable(Answer());
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(answers, (std::vector<std::string>{"false", "false"}));
    LocalizationManager::DownloadTable(nullptr);
    EXPECT_TRUE(opened.empty()) << "an absent callback is replaced";

    answers.clear();
    config->restrictedMode = false;
    LocalizationManager::DownloadTable(Answer());
    ASSERT_EQ(opened.size(), 1u);
    // The download is never marked as done, so only the time-out can end the wait. 240 steps of
    // 0.1 s make 24 s and the next 20 make 26 s. The limit of 25 s lies a full second from both,
    // so rounding in the summed steps cannot tip the result.
    Steps(24 * 10, 0.1f);
    EXPECT_TRUE(answers.empty()) << "still waiting after 24 s";
    Steps(2 * 10, 0.1f);
    EXPECT_EQ(answers, std::vector<std::string>{"false"}) << "timed out after 25 s";
    EXPECT_EQ(Errors(), 0);
}

// The table is applied before the cache is written. A failed write therefore costs only the cache:
// the new texts are shown, the callback gets false and one error is logged.
TEST_F(ManagerTest, AFailedCacheWriteKeepsTheNewTableAndAnswersFalse)
{
    LocalizationTestSupport::TextResources resources(kBuiltIn);
    config->checkUrlsOnline = false;
    LocalizationManager::Initialize();
    // The subfolder is never created, so the file cannot be opened for writing. The path changes
    // only after Initialize, which leaves the start-up undisturbed.
    LocalizationManager::S().cacheFilePath = mr::String::FromUtf8((cacheFolder.path + "/missing/texts.cache").c_str());
    config->checkUrlsOnline = true;
    LocalizationManager::DownloadTable(Answer());
    Finish(TableOfVersion("3.0", "New"));
    EXPECT_EQ(answers, std::vector<std::string>{"false"});
    EXPECT_EQ(Text("hello"), "New de");
    EXPECT_EQ(Errors(), 1);
}

// Applying a table and applying a language are separate. The new table answers in the language
// already applied, here "de", and the revision does not move.
TEST_F(ManagerTest, ATableArrivingInsideALevelAnswersItsTextsAtOnce)
{
    LocalizationTestSupport::TextResources resources(kBuiltIn);
    config->checkUrlsOnline = false;
    LocalizationManager::Initialize();
    AtMenu(false);
    const int32_t revision = Revision();
    ASSERT_TRUE(LocalizationManager::TryApplyTable(u"https://brelloq.example.com/texts/texts.txt"_ms,
        mr::String::FromUtf8(TableOfVersion("4.0", "Fresh").c_str())));
    EXPECT_EQ(Text("hello"), "Fresh de") << "the new table's texts in the chosen language, not empty ones";
    EXPECT_EQ(Revision(), revision) << "the language itself waits for the scene change";
    EXPECT_EQ(Errors(), 0);
}

TEST_F(ManagerTest, ACacheWriteNeverLeavesAPartialTableUnderTheCacheName)
{
    const std::string old = TableOfVersion("2.0", "Old");
    WriteCache(old);
    // The temporary file cannot be made (a folder holds its name): the write fails before the
    // cache is touched.
    std::filesystem::create_directory(CachePath() + ".tmp");
    bool threw = false;
    try
    {
        LocalizationManager::WriteCacheFile(mr::String::FromUtf8(CachePath().c_str()), u"TEXTS;en\n9.0;English\n"_ms);
    }
    catch (const mr::MirrakExceptionWrapper&)
    {
        threw = true;
    }
    EXPECT_TRUE(threw);
    EXPECT_EQ(ReadCache(), old);
    // The blocking folder is empty, so remove can delete it. The same write then succeeds, which
    // shows that the folder was the only obstacle, and it replaces the old table completely.
    std::filesystem::remove(CachePath() + ".tmp");
    LocalizationManager::WriteCacheFile(mr::String::FromUtf8(CachePath().c_str()), u"TEXTS;en\n9.0;English\n"_ms);
    EXPECT_EQ(ReadCache(), "TEXTS;en\n9.0;English\n");
    EXPECT_FALSE(std::filesystem::exists(CachePath() + ".tmp"));
}

TEST_F(ManagerTest, BadTablesFromOutsideAreRefused)
{
    LocalizationTestSupport::TextResources resources(kBuiltIn);
    config->checkUrlsOnline = false;
    LocalizationManager::Initialize();
    harness.Log().Clear();
    std::string huge = TableOfVersion("9.0", "Huge");
    // Pads a well-formed start of version 9.0 to 16,777,216 bytes. The version is newer than the
    // built-in 1.0, so it is the size that gets the table refused.
    huge.resize(16u * 1024u * 1024u, 'x');
    EXPECT_FALSE(LocalizationManager::TryApplyTable(u"net"_ms, mr::String::FromUtf8(huge.c_str(), huge.size())));
    EXPECT_EQ(Errors(), 1) << "refused before parsing, with a log";
    EXPECT_FALSE(LocalizationManager::TryApplyTable(u"net"_ms, u"garbage without a header"_ms));
    EXPECT_FALSE(LocalizationManager::TryApplyTable(u"net"_ms, mr::String()));
    // None of the three refusals disturbs the table in use: its texts and its version are still
    // the built-in ones.
    EXPECT_EQ(Text("hello"), "Hallo");
    EXPECT_EQ(LocalizationManager::GetTableVersion().ToUtf8(), "1.0");
}

TEST_F(ManagerTest, GetTextWrapsBeforeShapingAndNamesAreShapedByTheirOwnCode)
{
    // SetUp does not call Initialize, so no table is set yet. The getter answers with an empty
    // text and one log line instead of failing.
    EXPECT_EQ(Text("hello"), "") << "no table: the empty text";
    EXPECT_EQ(CountLog("LocalizationManager: a text was asked for before any text table was set"), 1);
    harness.Log().Clear();
    LocalizationTestSupport::TextResources resources(kBuiltIn);
    config->checkUrlsOnline = false;
    LocalizationManager::Initialize();
    LocalizationManager::set_CurrentLanguage(u"en"_ms);
    for (int32_t width : {-1, 0})
        EXPECT_EQ(Text("long", width), "one two three four five") << width;
    EXPECT_EQ(Text("long", 12), Brelloq::GameUtil::WrapText(u"one two three four five"_ms, 12).ToUtf8());
    // Guards the comparison above, which would also hold if neither side wrapped anything.
    EXPECT_NE(Text("long", 12), "one two three four five");

    const std::u16string arabic = u"العربية";
    mr::String shapedName = Brelloq::ArabicTextShaper::Shape(mr::String::FromUtf16(arabic.data(), arabic.size()), false, false);
    EXPECT_EQ(LocalizationManager::GetLanguageName(u"ar"_ms).View(), shapedName.View()) << "shaped although English is applied";
    EXPECT_EQ(LocalizationManager::GetLanguageName(u"de"_ms).ToUtf8(), "Deutsch");
    mr::Ref<LocalizationManager::NameList> names = LocalizationManager::GetLanguageNames();
    ASSERT_EQ(names->get_Count(), 4);
    EXPECT_EQ(names->get_Item(3).View(), shapedName.View());

    LocalizationManager::set_CurrentLanguage(u"ar"_ms);
    const std::u16string long_ = u"واحد اثنان ثلاثة أربعة خمسة";
    mr::String raw = mr::String::FromUtf16(long_.data(), long_.size());
    // The nesting is the point here: wrap first, then shape. Shaping puts the characters in visual
    // order, so wrapping afterwards would break the reversed text and put the sentence's first
    // words on the last line.
    EXPECT_EQ(LocalizationManager::GetText(u"long"_ms, 12).View(), Brelloq::ArabicTextShaper::Shape(Brelloq::GameUtil::WrapText(raw, 12), false, false).View());
    EXPECT_EQ(Errors(), 0);

    mr::Ref<Brelloq::LocalizedTextTable> extra;
    // Two codes but three names: the table can still be created, and the mismatch shows only when
    // the names are asked for, as an empty list and one error.
    ASSERT_TRUE(Brelloq::LocalizedTextTable::TryCreate(u"extra"_ms, u"TEXTS;en;de\n5.0;English;Deutsch;Français\n"_ms, u';', extra));
    LocalizationManager::set_Table(extra);
    EXPECT_EQ(LocalizationManager::GetLanguageNames()->get_Count(), 0) << "more names than codes";
    EXPECT_EQ(Errors(), 1);
    // One letter is too short for a language prefix. This call and the next log one error each,
    // which with the one for the names makes three.
    EXPECT_EQ(LocalizationManager::GetLanguagePrefix(u"e"_ms).ToUtf8(), "");
    EXPECT_FALSE(LocalizationManager::IsRightToLeftLanguage(u"a"_ms));
    EXPECT_EQ(Errors(), 3);
}
} // namespace
