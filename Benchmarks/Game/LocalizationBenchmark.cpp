// The localisation's costly paths in the script harness, each beside the plainest way to do the
// same work in the same program: LocalizedTextTable.TryCreate and SetLanguage of a 2,000-key,
// 12-language table beside a std::u16string_view split of the same text into an unordered_map of
// one language's column; and ArabicTextShaper.Shape of a 200-character Arabic line beside a loop
// that maps each of its characters through a lookup table; 10,000 LocalizationManager.GetText
// calls on that table beside the same look-ups in an unordered_map returning copies; and
// LetterSpacingEffect.ModifyVertices on 2,000 characters beside a loop adding an offset to every
// vertex of a std::vector of the same vertices.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Game/Localization/ArabicTextShaper.h"
#include "Game/Localization/LocalizationManager.h"
#include "Game/UI/LetterSpacingEffect.h"
#include "Managed/OndrelEngine/UI/Graphics/TextGraphic.h"
#include "Game/Localization/LocalizedTextTable.h"
#include "Game/Localization/TextTableLoader.h"
#include "Platform/ManagedRuntime/GcVector.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
constexpr int kKeys = 2000;
constexpr int kLanguages = 12;
// Zero-based among the languages, so it names the code "l" plus 'a' + 5, which is "lf". The engine
// benchmarks spell that code out, so changing this number means changing those literals too.
constexpr int kChosenColumn = 5;

// "TEXTS;l0;…;l11", the version line, then key<i> with one text of 20 to 40 letters per language.
const std::u16string& TableText()
{
    // Built once and never changed afterwards; the baseline keeps a view into it, which is valid
    // because the static lives until the program ends.
    static const std::u16string text = [] {
        std::u16string out = u"TEXTS";
        for (int l = 0; l < kLanguages; ++l)
            out += u";l" + std::u16string(1, static_cast<char16_t>(u'a' + l));
        // The second line has the same number of cells as the first: a version, then one display
        // name per language.
        out += u"\n1.0";
        for (int l = 0; l < kLanguages; ++l)
            out += u";Language " + std::u16string(1, static_cast<char16_t>(u'A' + l));
        out += u"\n";
        for (int k = 0; k < kKeys; ++k)
        {
            std::string key = "menu.item." + std::to_string(k);
            // Widens the key one char at a time, which is correct because the key is plain ASCII.
            out.append(key.begin(), key.end());
            for (int l = 0; l < kLanguages; ++l)
            {
                out += u';';
                // Length and letter both depend on key and language, so a wrong column would give
                // a different text. For k = 3 and l = 5 the length is 20 + 26 % 21 = 25 and the
                // letter is 'a' + 8, an 'i'.
                out.append(static_cast<size_t>(20 + (k * 7 + l) % 21), static_cast<char16_t>(u'a' + (k + l) % 26));
            }
            out += u"\n";
        }
        return out;
    }();
    return text;
}

void BM_TextTable2000Keys12Languages_Engine(benchmark::State& state)
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness({"Game.dll"});
    // The managed copy of the text is made once here, so the loop times the table work and not the
    // conversion.
    const mr::String text = mr::String::FromUtf16(TableText().data(), TableText().size());
    const mr::String code = u"lf"_ms;
    for (auto _ : state)
    {
        // Starts as a null reference in each pass and is filled through TryCreate's last argument,
        // so no pass reuses the table of the one before.
        mr::Ref<Brelloq::LocalizedTextTable> table;
        Brelloq::LocalizedTextTable::TryCreate(u"Bench"_ms, text, u';', table);
        table->SetLanguage(code);
        // Reading the count of the chosen language's texts gives the loop a result that the
        // compiler has to keep.
        benchmark::DoNotOptimize(table->texts->get_Count());
    }
    state.counters["keys"] = static_cast<double>(kKeys);
}
BENCHMARK(BM_TextTable2000Keys12Languages_Engine)->Unit(benchmark::kMicrosecond);

void BM_TextTable2000Keys12Languages_Baseline(benchmark::State& state)
{
    const std::u16string_view text = TableText();
    for (auto _ : state)
    {
        std::unordered_map<std::u16string, std::u16string> texts;
        // Steps over the language line and the version line; the keys begin after the second line
        // feed.
        size_t start = text.find(u'\n') + 1;
        start = text.find(u'\n', start) + 1;
        while (start < text.size())
        {
            size_t end = text.find(u'\n', start);
            // A last line without a line feed runs to the end of the text. start then becomes size
            // + 1, which ends the outer loop as well.
            if (end == std::u16string_view::npos)
                end = text.size();
            const std::u16string_view line = text.substr(start, end - start);
            size_t cell = 0;
            size_t at = 0;
            std::u16string_view key;
            // The comparison includes the end so that an empty last cell is still visited: in "k;"
            // the second cell starts at 2, which equals the line's size. After the last cell, at
            // is size + 1 and the loop stops.
            while (at <= line.size())
            {
                size_t next = line.find(u';', at);
                if (next == std::u16string_view::npos)
                    next = line.size();
                // Cell 0 holds the key, so language column 5 is cell 6 of the line.
                if (cell == 0)
                    key = line.substr(at, next - at);
                else if (cell == kChosenColumn + 1)
                {
                    // Key and text are copied into strings the map owns, and a repeated key would
                    // overwrite the earlier text. The cells after the chosen one are not scanned.
                    texts[std::u16string(key)] = std::u16string(line.substr(at, next - at));
                    break;
                }
                ++cell;
                at = next + 1;
            }
            start = end + 1;
        }
        benchmark::DoNotOptimize(texts.size());
    }
}
BENCHMARK(BM_TextTable2000Keys12Languages_Baseline)->Unit(benchmark::kMicrosecond);

// 200 characters: Arabic words of 3 to 7 letters (lam-alef pairs among them) between spaces.
const std::u16string& ArabicLine()
{
    static const std::u16string line = [] {
        // The second and third entries are lam and alef, so a word that runs over indexes 1 and 2
        // contains the pair that joins into one ligature. The first word, indexes 0 to 2, already
        // does.
        const char16_t letters[] = {0x0628, 0x0644, 0x0627, 0x0633, 0x0645, 0x0639, 0x064A, 0x0643, 0x0631, 0x062F, 0x0646, 0x0647};
        std::u16string out;
        for (int i = 0; out.size() < 200; ++i)
        {
            // The word length is 3 + i % 5. The limit of 199 leaves room for the space that
            // follows, so the text cannot grow past 200 characters.
            for (int k = 0; k < 3 + i % 5 && out.size() < 199; ++k)
                out.push_back(letters[(i * 5 + k) % 12]);
            out.push_back(u' ');
        }
        // The loop already ends at exactly 200; this fixes the length even if the word pattern
        // above is changed.
        out.resize(200);
        return out;
    }();
    return line;
}

void BM_ShapeArabicLine200_Engine(benchmark::State& state)
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness({"Game.dll"});
    // The line is converted once, outside the timing; the shaped string is produced anew in each
    // pass.
    const mr::String line = mr::String::FromUtf16(ArabicLine().data(), ArabicLine().size());
    for (auto _ : state)
    {
        mr::String shaped = Brelloq::ArabicTextShaper::Shape(line, false, false);
        benchmark::DoNotOptimize(shaped.ObjectStart());
    }
}
BENCHMARK(BM_ShapeArabicLine200_Engine)->Unit(benchmark::kMicrosecond);

void BM_ShapeArabicLine200_Baseline(benchmark::State& state)
{
    // Covers the 256 code points from 0x0600 to 0x06FF with one made-up target each: 0x0628 has
    // index 0x28 and maps to 0xFEA8. It ignores neighbouring letters and ligatures, so it stands
    // for the cost of a look-up and does not give correct Arabic forms.
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> built{};
        for (int i = 0; i < 256; ++i)
            built[static_cast<size_t>(i)] = static_cast<char16_t>(0xFE80 + i);
        return built;
    }();
    const std::u16string& line = ArabicLine();
    for (auto _ : state)
    {
        std::u16string out(line.size(), u'\0');
        for (size_t i = 0; i < line.size(); ++i)
        {
            const char16_t c = line[i];
            // Writes from the back, so the character at 0 lands at 199 of 200. The range check
            // keeps the index within the table and lets spaces through unchanged.
            out[line.size() - 1 - i] = c >= 0x0600 && c <= 0x06FF ? table[c - 0x0600] : c;
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ShapeArabicLine200_Baseline)->Unit(benchmark::kMicrosecond);

// Five rounds over the 2,000 keys in each pass, since the index is taken modulo kKeys.
constexpr int kLookups = 10000;

void BM_GetText10000Of2000Keys_Engine(benchmark::State& state)
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness({"Game.dll"});
    const mr::String text = mr::String::FromUtf16(TableText().data(), TableText().size());
    mr::Ref<Brelloq::LocalizedTextTable> table;
    Brelloq::LocalizedTextTable::TryCreate(u"Bench"_ms, text, u';', table);
    table->SetLanguage(u"lf"_ms);
    // GetText is called without a table argument and works on what is set here, so the table and
    // its language have to be in place before the loop.
    Brelloq::LocalizationManager::set_Table(table);
    Brelloq::LocalizationManager::set_IsRightToLeft(false);
    // In the collector's memory: nothing else holds these strings.
    mr::gc_vector<mr::String> keys;
    // The keys are new strings with the same content as those in the table text, built ahead so
    // that the loop holds look-ups alone.
    for (int k = 0; k < kKeys; ++k)
        keys.push_back(mr::String::FromUtf8(("menu.item." + std::to_string(k)).c_str()));
    for (auto _ : state)
    {
        size_t total = 0;
        // The lengths are added up so that each returned text is used.
        for (int i = 0; i < kLookups; ++i)
            total += static_cast<size_t>(Brelloq::LocalizationManager::GetText(keys[static_cast<size_t>(i % kKeys)], -1).get_Length());
        benchmark::DoNotOptimize(total);
    }
    // The manager's table is static state that would outlast this function; it is cleared while
    // the harness is still alive.
    Brelloq::LocalizationManager::set_Table(nullptr);
}
BENCHMARK(BM_GetText10000Of2000Keys_Engine)->Unit(benchmark::kMicrosecond);

void BM_GetText10000Of2000Keys_Baseline(benchmark::State& state)
{
    std::unordered_map<std::u16string, std::u16string> texts;
    std::vector<std::u16string> keys;
    for (int k = 0; k < kKeys; ++k)
    {
        const std::string key = "menu.item." + std::to_string(k);
        keys.emplace_back(key.begin(), key.end());
        // Repeats the formula of TableText for the chosen column, so both sides return texts of
        // equal length: key 0 gives 25 letters 'f'. The two formulas have to be changed together.
        texts[keys.back()] = std::u16string(static_cast<size_t>(20 + (k * 7 + kChosenColumn) % 21), static_cast<char16_t>(u'a' + (k + kChosenColumn) % 26));
    }
    for (auto _ : state)
    {
        size_t total = 0;
        for (int i = 0; i < kLookups; ++i)
        {
            // find leaves the map unchanged for a missing key, where operator[] would insert an
            // empty text.
            auto found = texts.find(keys[static_cast<size_t>(i % kKeys)]);
            // The copy is deliberate work: it makes the baseline hand out a string of its own for
            // each look-up.
            std::u16string copy = found != texts.end() ? found->second : std::u16string();
            total += copy.size();
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_GetText10000Of2000Keys_Baseline)->Unit(benchmark::kMicrosecond);

constexpr int kSpacedCharacters = 2000;

// 2,000 characters in lines of 49 letters and a line feed.
std::u16string SpacedText()
{
    std::u16string text;
    // Each fiftieth character is a line feed, so the 2,000 characters form 40 lines.
    for (int i = 0; i < kSpacedCharacters; ++i)
        text.push_back(i % 50 == 49 ? u'\n' : static_cast<char16_t>(u'a' + i % 26));
    return text;
}

void BM_LetterSpacing2000Characters_Engine(benchmark::State& state)
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness({"Game.dll", "OndrelEngine.UIModule.dll", "OndrelEngine.TextRenderingModule.dll", "OndrelEngine.UI.dll"});
    ::GameObject& native = harness.NewGameObject("Label");
    // The text and the effect are added to the same game object. AddScript yields the native side,
    // and its managed instance is wrapped in a typed reference here.
    auto text = mr::Ref<OndrelEngine::UI::TextGraphic>::FromObject(static_cast<mr::Object*>(harness.AddScript<OndrelEngine::UI::TextGraphic>(native)->GetInstance()));
    auto effect = mr::Ref<Brelloq::LetterSpacingEffect>::FromObject(static_cast<mr::Object*>(harness.AddScript<Brelloq::LetterSpacingEffect>(native)->GetInstance()));
    // Set before the vertices are made, because the list below has to match this text's character
    // count.
    const std::u16string content = SpacedText();
    text->set_Text(mr::String::FromUtf16(content.data(), content.size()));
    text->set_FontSize(20);
    text->set_Alignment(OndrelEngine::TextAnchor::MiddleCenter);
    effect->set_Spacing(10.0f);
    mr::Ref<Brelloq::LetterSpacingEffect::VertexList> vertices = mr::New<Brelloq::LetterSpacingEffect::VertexList>();
    // Six vertices per character, line feeds included, which makes 12,000. They are blank because
    // the measurement needs their number and not a real layout.
    for (int i = 0; i < 6 * kSpacedCharacters; ++i)
        vertices->Add(OndrelEngine::UIVertex{});
    for (auto _ : state)
    {
        // The same list goes in on each pass and is not refilled, so building vertices stays out
        // of the timing.
        effect->ModifyVertices(vertices);
        // Index 6 is the first vertex of the second character.
        benchmark::DoNotOptimize(vertices->get_Item(6).position.x);
    }
}
BENCHMARK(BM_LetterSpacing2000Characters_Engine)->Unit(benchmark::kMicrosecond);

void BM_LetterSpacing2000Characters_Baseline(benchmark::State& state)
{
    std::vector<OndrelEngine::UIVertex> vertices(6 * kSpacedCharacters);
    for (auto _ : state)
    {
        // A fixed shift for all 12,000 vertices, with no regard to lines or alignment. The
        // positions keep growing from pass to pass, which does not change the amount of work.
        for (OndrelEngine::UIVertex& vertex : vertices)
            vertex.position.x += 2.0f;
        benchmark::DoNotOptimize(vertices[6].position.x);
    }
}
BENCHMARK(BM_LetterSpacing2000Characters_Baseline)->Unit(benchmark::kMicrosecond);
} // namespace
