// The localized text table over the fixture file Tests/Data/Game/texts.txt (a header, three
// languages, a comment, blank lines, escapes, a duplicated key, a line-break marker and a short
// line) served by the resources as the text asset "Texts": the header and languages, language
// switches and their fallbacks, the mended column count and short-line rule, unescaping, lookup,
// the process-wide cache, the manager's text getter and the localisation of a hierarchy.
#include <string>
#include <vector>

#include "Game/Localization/LocalizeOnStart.h"
#include "Game/Localization/LocalizedTextKey.h"
#include "Game/Localization/TextLocalizer.h"
#include "Managed/OndrelEngine/UIModule/Canvas.h"
#include "Tests/Game/Localization/LocalizationTestSupport.h"

namespace
{
using Brelloq::LocalizationManager;
using Brelloq::LocalizedTextTable;
using Brelloq::TextTableLoader;
using GameTestSupport::Utf8;
using LocalizationTestSupport::TextResources;
using TableRef = mr::Ref<LocalizedTextTable>;

class TextTableTest : public LocalizationTestSupport::LocalizationTest
{
protected:
    TableRef LoadFixture()
    {
        TableRef table;
        EXPECT_TRUE(LocalizedTextTable::TryCreate(u"Texts"_ms, mr::String::Empty(), u';', table));
        return table;
    }
    static std::string Text(TableRef table, const char* key) { return Utf8(table->Lookup(mr::String::FromUtf8(key))); }
};

TEST_F(TextTableTest, FixtureFileGivesVersionLanguagesAndTexts)
{
    TextResources resources;
    TableRef table = LoadFixture();
    ASSERT_TRUE(table);
    EXPECT_EQ(Utf8(table->version), "1.4.2");
    EXPECT_EQ(Utf8(table->GetLanguageName(u"en"_ms)), "English");
    EXPECT_EQ(Utf8(table->GetLanguageName(u"fr"_ms)), "Français");
    EXPECT_EQ(Utf8(table->GetLanguageName(u"ar"_ms)), "العربية");
    EXPECT_EQ(table->texts->get_Count(), 0); // TryCreate reads the header only
    EXPECT_EQ(TextResources::loads, 1);
    EXPECT_EQ(TextResources::unloads, 1);

    harness.Log().Clear();
    table->SetLanguage(u"fr"_ms);
    EXPECT_EQ(Utf8(table->language), "fr");
    EXPECT_EQ(Utf8(table->sourceName), "Texts");
    EXPECT_EQ(Text(table, "menu.title"), "Atlas FR");   // the later of two lines wins
    EXPECT_EQ(Text(table, "greeting"), "Bon\\jour");    // escapes resolved
    EXPECT_EQ(Text(table, "multi"), "Un\nDeux");        // the line-break marker at lookup
    EXPECT_EQ(Utf8(table->texts->Get(u"multi"_ms)), "Un<br>Deux");
    EXPECT_EQ(Text(table, "escapes"), "x");
    EXPECT_EQ(Text(table, "empty.fr"), "");
    EXPECT_EQ(Text(table, "missing.key"), "");           // not the key
    EXPECT_EQ(Text(table, ""), "");
    EXPECT_FALSE(table->texts->Contains(u"// translators: keep every key as it is"_ms));
    // The short line is skipped with one warning naming it; every other text loads.
    EXPECT_FALSE(table->texts->Contains(u"short"_ms));
    EXPECT_EQ(CountLogOfType(LogType_Warning), 1);
    EXPECT_EQ(CountLog("line 10 (key short)"), 1);
    EXPECT_EQ(table->texts->get_Count(), 7);
    EXPECT_EQ(TextResources::loads, 1); // the cache answers

    table->SetLanguage(u"en"_ms);
    EXPECT_EQ(Text(table, "greeting"), "Hello\tthere");
    EXPECT_EQ(Text(table, "short"), "cut");
    EXPECT_EQ(Text(table, "escapes"), "ab");
    table->SetLanguage(u"ar"_ms);
    EXPECT_EQ(Text(table, "escapes"), "x\\");
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
}

TEST_F(TextTableTest, LanguageFallbacksAndFailedLoadsKeepWhatWasLoaded)
{
    TextResources resources;
    TableRef table = LoadFixture();
    ASSERT_TRUE(table);
    table->SetLanguage(u"fr"_ms);
    mr::Ref<Brelloq::StringTable> french = table->texts;

    // An unknown code: one error, then the first code of the languages.
    harness.Log().Clear();
    table->SetLanguage(u"de"_ms);
    EXPECT_EQ(CountLogOfType(LogType_Error), 1);
    EXPECT_EQ(Utf8(table->language), Utf8(table->GetLanguageCodes().Data()[0]));
    EXPECT_EQ(Utf8(table->language), "en");

    // A known code without a column: the previous texts, language and source stay.
    table->SetLanguage(u"fr"_ms);
    french = table->texts;
    table->SetLanguageName(u"de"_ms, u"Deutsch"_ms);
    harness.Log().Clear();
    table->SetLanguage(u"de"_ms);
    EXPECT_EQ(CountLogOfType(LogType_Error), 1);
    EXPECT_EQ(CountLog("de"), 1);
    EXPECT_EQ(table->texts.ObjectStart(), french.ObjectStart());
    EXPECT_EQ(Utf8(table->language), "fr");
    EXPECT_EQ(Utf8(table->sourceName), "Texts");

    // An unknown code's display name is the code itself, logged.
    harness.Log().Clear();
    EXPECT_EQ(Utf8(table->GetLanguageName(u"xx"_ms)), "xx");
    EXPECT_EQ(CountLogOfType(LogType_Error), 1);

    // No languages at all: logged, nothing loaded.
    mr::Ref<LocalizedTextTable> empty = mr::New<LocalizedTextTable>();
    harness.Log().Clear();
    empty->SetLanguage(u"fr"_ms);
    EXPECT_EQ(CountLogOfType(LogType_Error), 2);
    EXPECT_EQ(empty->texts->get_Count(), 0);
}

struct TextTableCase
{
    const char* name;
    const char* text;
    bool created;
    int errors;
    const char* language = nullptr; // loaded after a successful create
    const char* key = nullptr;
    const char* expected = nullptr;
};

TEST_F(TextTableTest, TableFormatsAndBadInput)
{
    const std::string huge(200000, 'x');
    const std::string hugeLine = "TEXTS;en\n1;E\nk;" + huge + "\n";
    const TextTableCase cases[] = {
        {"wrong header marker: no table", "WORDS;en\n1;English\nk;v", false, 1},
        {"no lines", "\n\r\n\n", false, 1},
        {"a header without a delimiter", "TEXTS\n1;E", false, 1},
        {"no version line", "TEXTS;en", false, 1},
        {"fewer names than codes", "TEXTS;en;fr\n1;English", false, 1},
        // The languages after an empty header cell read their own column.
        {"an empty header cell counts as a column", "TEXTS;en;;fr\n1;E;;F\nk;e;gap;f", true, 0, "fr", "k", "f"},
        {"an empty code is never loaded", "TEXTS;en;;fr\n1;E;;F\nk;e;gap;f", true, 1, "", "k", ""},
        {"extra cells are ignored", "TEXTS;en\n1;E;X;Y\nk;e;more;cells", true, 0, "en", "k", "e"},
        {"a cell with a lone surrogate is kept", "TEXTS;en\n1;E\nk;\xED\xA0\x80", true, 0, "en", "k", "\xEF\xBF\xBD"},
        {"a huge line", hugeLine.c_str(), true, 0, "en", "k", huge.c_str()},
        {"a comment needs the delimiter at its end", "TEXTS;en\n1;E\n//k;v", true, 0, "en", "//k", "v"},
    };
    for (const TextTableCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        harness.Log().Clear();
        TableRef table;
        EXPECT_EQ(LocalizedTextTable::TryCreate(u"Inline"_ms, mr::String::FromUtf8(row.text), u';', table), row.created);
        EXPECT_EQ(static_cast<bool>(table), row.created);
        if (table && row.language)
        {
            table->SetLanguage(mr::String::FromUtf8(row.language));
            EXPECT_EQ(Text(table, row.key), row.expected);
        }
        EXPECT_EQ(CountLogOfType(LogType_Error), row.errors);
    }
}

TEST_F(TextTableTest, UnescapeTable)
{
    const struct
    {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"a\\qb", u"ab"},
        {u"x\\", u"x"},
        {u"x\\\\", u"x\\"},
        {u"\\n\\r\\t\\l", u"\n\r\t\n"},
        {u"\\", u""},
        {u"", u""},
    };
    for (const auto& row : cases)
    {
        mr::String in = mr::String::FromUtf16(row.in, std::char_traits<char16_t>::length(row.in));
        EXPECT_EQ(LocalizedTextTable::Unescape(in).View(), std::u16string_view(row.out)) << Utf8(in);
    }
    mr::String plain = u"no escapes here"_ms;
    EXPECT_EQ(LocalizedTextTable::Unescape(plain).ObjectStart(), plain.ObjectStart());
}

TEST_F(TextTableTest, TheCacheKeepsTheLastTextGivenForAName)
{
    TextResources resources;
    TableRef first = LoadFixture();
    ASSERT_TRUE(first);
    // A downloaded table handed over under the same name replaces the resource's text.
    TableRef downloaded;
    ASSERT_TRUE(LocalizedTextTable::TryCreate(u"Texts"_ms, u"TEXTS;en\n2.0;English\nmenu.title;Chart"_ms, u';', downloaded));
    EXPECT_EQ(Utf8(downloaded->version), "2.0");
    TableRef later = LoadFixture();
    ASSERT_TRUE(later);
    EXPECT_EQ(Utf8(later->version), "2.0");
    later->SetLanguage(u"en"_ms);
    EXPECT_EQ(Text(later, "menu.title"), "Chart");
    EXPECT_EQ(TextResources::loads, 1);

    // A name holding the refused marker is never asked of the resources.
    harness.Log().Clear();
    EXPECT_EQ(Utf8(TextTableLoader::LoadText(u"https://example.invalid/texts"_ms)), "");
    EXPECT_EQ(CountLogOfType(LogType_Log), 1);
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
    EXPECT_EQ(TextResources::loads, 1);

    // A missing resource: the table is not made, and the failure names the resource.
    harness.Log().Clear();
    TableRef missing;
    EXPECT_FALSE(LocalizedTextTable::TryCreate(u"Other"_ms, mr::String::Empty(), u';', missing));
    EXPECT_EQ(CountLog("Other"), 2);
}

TEST_F(TextTableTest, ManagerTextIsLookedUpWrappedAndShaped)
{
    TextResources resources;
    // Without a table: the empty text, and an error.
    EXPECT_EQ(Utf8(LocalizationManager::GetText(u"menu.title"_ms, -1)), "");
    EXPECT_EQ(CountLogOfType(LogType_Error), 1);
    harness.Log().Clear();

    UseLanguage("en");
    mr::Ref<LocalizedTextTable> table = LocalizationManager::CreateTable(u"Texts"_ms);
    ASSERT_TRUE(table);
    EXPECT_EQ(Utf8(table->language), "en");
    EXPECT_EQ(Utf8(LocalizationManager::GetText(u"screen.title"_ms, -1)), "Welcome");
    EXPECT_EQ(Utf8(LocalizationManager::GetText(u"greeting"_ms, 5)), "Hello\nthere\n");

    UseLanguage("ar");
    table->SetLanguage(u"ar"_ms);
    mr::String raw = table->Lookup(u"screen.title"_ms);
    EXPECT_EQ(LocalizationManager::GetText(u"screen.title"_ms, -1).View(), Brelloq::ArabicTextShaper::Shape(raw, false, false).View());
    EXPECT_NE(LocalizationManager::GetText(u"screen.title"_ms, -1).View(), raw.View());
}

TEST_F(TextTableTest, LocalizeAllMarksKeysAndTranslatesAHierarchy)
{
    TextResources resources;
    UseLanguage("fr");
    LocalizationManager::CreateTable(u"Texts"_ms);
    int rebuilds = 0;
    static int* s_Rebuilds = nullptr;
    s_Rebuilds = &rebuilds;
    auto counter = mr::New<OndrelEngine::Canvas::WillRenderCanvasesHandler>(mr::FromLambda([]() { ++*s_Rebuilds; }));
    OndrelEngine::Canvas::add_onWillRenderCanvases(counter);

    mr::Ref<OndrelEngine::UI::TextGraphic> title = MakeLabel("title", nullptr, "  {menu.title}  ");
    mr::Ref<OndrelEngine::Transform> root = title->get_transform();
    mr::Ref<OndrelEngine::UI::TextGraphic> blank = MakeLabel("blank", root, "{empty.fr}");
    mr::Ref<OndrelEngine::UI::TextGraphic> plain = MakeLabel("plain", root, "plain words");
    mr::Ref<OndrelEngine::UI::TextGraphic> unset = MakeLabel("unset", root, nullptr);
    unset->text = nullptr;
    harness.Log().Clear();

    // The root's own label comes twice: once marked, once through its new key component.
    Brelloq::TextLocalizer::LocalizeAll(title->get_gameObject(), true, true);
    EXPECT_EQ(Utf8(title->get_Text()), "Atlas FR");
    EXPECT_EQ(title->get_gameObject()->GetComponents<Brelloq::LocalizedTextKey>().get_Length(), 1);
    EXPECT_EQ(Utf8(title->get_gameObject()->GetComponent<Brelloq::LocalizedTextKey>()->key), "menu.title");
    EXPECT_EQ(Utf8(blank->get_Text()), "");
    EXPECT_EQ(CountLogOfType(LogType_Warning), 1);
    EXPECT_EQ(CountLog("{empty.fr}"), 1);
    EXPECT_EQ(Utf8(plain->get_Text()), "plain words");
    EXPECT_FALSE(OndrelEngine::Object::op_Implicit(plain->get_gameObject()->GetComponent<Brelloq::LocalizedTextKey>()));
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
    EXPECT_EQ(rebuilds, 1);

    // A second pass in another language finds the key although the label shows a translation.
    UseLanguage("en");
    LocalizationManager::get_Table()->SetLanguage(u"en"_ms);
    Brelloq::TextLocalizer::LocalizeAll(title->get_gameObject(), true, true);
    EXPECT_EQ(Utf8(title->get_Text()), "Atlas");
    EXPECT_EQ(Utf8(blank->get_Text()), "Only English");
    EXPECT_EQ(title->get_gameObject()->GetComponents<Brelloq::LocalizedTextKey>().get_Length(), 1);
    EXPECT_EQ(rebuilds, 2);

    // Without children only the root's labels change.
    blank->set_Text(u"{menu.title}"_ms);
    Brelloq::TextLocalizer::LocalizeAll(title->get_gameObject(), false, true);
    EXPECT_EQ(Utf8(blank->get_Text()), "{menu.title}");
    EXPECT_EQ(rebuilds, 3);
    OndrelEngine::Canvas::remove_onWillRenderCanvases(counter);
}
} // namespace
