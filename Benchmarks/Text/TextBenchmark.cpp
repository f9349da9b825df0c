// Text beside the plain work it stands for, on DejaVu Sans:
//  - Layout: a 1,000-character Latin paragraph with every glyph in the atlas, wrapped at 400 px
//    without markup, through TextLayout against a loop that looks each character up in a
//    std::unordered_map<char16_t, Glyph>, writes 4 vertices and 6 indices into std::vectors and
//    wraps greedily at word ends.
//  - PlaceAscii: the 95 printable ASCII glyphs at size 32 placed into an empty atlas (rendered,
//    rotated when wide, packed and written into the texture's pixels) against 95
//    FT_Load_Char(FT_LOAD_RENDER) calls on the same face at the same size.
//  - CacheHit: GetTextMeshGenerator finding a cached generator among 200 (the last one) against a
//    linear std::find_if over 200 std::u16string keys.
// The class registry, FreeType and the text cache belong to this program.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Benchmarks/Support/DejaVuFont.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Text/TextMeshGenerator.h"

namespace
{
// Opened by the FreeType baseline alone; the engine benchmarks get their font through
// MakeBenchmarkDejaVuFont.
const char* const kFontPath = kBenchmarkDejaVuSansPath;

// State shared by the layout and cache benchmarks. `ready` stays false when the font could not be
// made or EnsureCharacters failed, and those benchmarks then skip themselves with an error.
struct Environment
{
    TextRendering::Font* font = nullptr;
    std::u16string paragraph;
    bool ready = false;

    Environment()
    {
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        GetTypeManager()->InitializeAllTypes();
        // Nothing here creates a graphics device, so the two capabilities are filled in by hand
        // before the font is made.
        GetGraphicsCaps().updatesDynamicTexturesFromCPU = true;
        GetGraphicsCaps().maxTextureSize = 4096;
        TextRendering::SetFontRebuildAnnouncer(nullptr);
        TextRendering::Font::InitializeClass();
        font = MakeFont(16);
        const char16_t* words[] = {u"harbour", u"lantern", u"the", u"of", u"Brelloq", u"quietly", u"drifts", u"over", u"a", u"misty",
            u"shore", u"while", u"gulls", u"circle", u"above"};
        // 7 and 15 share no factor, so the index visits all fifteen words before repeating: 0, 7,
        // 14, 6, 13 gives "harbour over above drifts circle".
        for (size_t i = 0; paragraph.size() < 1000; ++i)
        {
            paragraph += words[(i * 7) % 15];
            paragraph += i % 11 == 10 ? u". " : u" ";
        }
        // The loop stops only after passing the limit, so the tail is cut, perhaps inside a word,
        // to match the fixed count of 1000 passed below.
        paragraph.resize(1000);
        const uint16_t* units = reinterpret_cast<const uint16_t*>(paragraph.data());
        // The null test must come first, as GetImpl is called on the font. Size 16 is the size
        // both layout benchmarks ask for, so no glyph has to be rendered while they are timed.
        ready = font != nullptr && font->GetImpl().EnsureCharacters(units, 1000, 16, 0, nullptr, 1.0f);
    }

    TextRendering::Font* MakeFont(int32_t size) { return MakeBenchmarkDejaVuFont(size, "Arial"); }
};

Environment& Env()
{
    // Built on the first call instead of before main, then shared by every later benchmark run in
    // the process.
    static Environment s_Environment;
    return s_Environment;
}

void BM_Layout_Engine(benchmark::State& state)
{
    Environment& env = Env();
    if (!env.ready)
        return state.SkipWithError("no DejaVu Sans");
    // Four vertices for each character and four spare, 4004 here, allocated once so that the timed
    // loop does not pay for it.
    std::vector<TextRendering::TextVertex> vertices(4 * env.paragraph.size() + 4);
    TextRendering::TextLayoutSettings settings;
    settings.text = reinterpret_cast<const uint16_t*>(env.paragraph.data());
    settings.length = static_cast<int32_t>(env.paragraph.size());
    settings.font = &env.font->GetImpl();
    settings.size = 16;
    settings.maxWidth = 400.0f;
    settings.richText = false;
    TextRendering::TextLayout layout;
    size_t lines = 0;
    for (auto _ : state)
    {
        layout.Prepare(settings, vertices.data(), vertices.size());
        uint32_t flags = 0;
        layout.LayOut(flags);
        lines = layout.GetLines().size();
        benchmark::DoNotOptimize(vertices.data());
    }
    // Both layout benchmarks report their line count, so a reader can see whether they wrapped the
    // paragraph alike.
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_Layout_Engine);

struct PlainGlyph
{
    float x, y, width, height, advance;
    float u, v, uw, vh;
};
struct PlainVertex
{
    float x, y, z;
    uint32_t color;
    float u, v;
};

// Copies the engine's glyph metrics into a plain map first, untimed, so that the loop measures
// only lookup, quad writing and wrapping.
void BM_Layout_Baseline(benchmark::State& state)
{
    Environment& env = Env();
    if (!env.ready)
        return state.SkipWithError("no DejaVu Sans");
    std::unordered_map<char16_t, PlainGlyph> glyphs;
    for (char16_t c : env.paragraph)
    {
        Rectf vert, uv;
        bool flipped = false;
        env.font->GetImpl().GetCharacterInfo(c, 16, 0, 1.0f, nullptr, vert, uv, flipped);
        glyphs[c] = PlainGlyph{vert.x, vert.y, vert.width, vert.height, env.font->GetImpl().GetAdvance(c, 16, 0, 1.0f), uv.x, uv.y, uv.width,
            uv.height};
    }
    std::vector<PlainVertex> vertices;
    std::vector<uint16_t> indices;
    size_t lines = 0;
    for (auto _ : state)
    {
        // Clearing keeps the capacity, so only the first iteration pays for growing the vectors.
        vertices.clear();
        indices.clear();
        float penX = 0.0f, baseline = 16.0f;
        size_t wordStart = 0;
        float wordStartX = 0.0f;
        lines = 1;
        for (size_t i = 0; i < env.paragraph.size(); ++i)
        {
            const char16_t c = env.paragraph[i];
            // The lookup needs no end check: the map was filled from this same paragraph.
            const PlainGlyph& g = glyphs.find(c)->second;
            if (c == u' ')
            {
                // A space never wraps; it only marks where the next word begins, as a character
                // index and as a pen position.
                wordStart = i + 1;
                wordStartX = penX + g.advance;
            }
            else if (penX + g.advance > 400.0f && wordStartX > 0.0f)
            {
                // Carry the word so far down to the next line.
                const float shift = wordStartX;
                // Every character, spaces included, wrote four vertices, so the word's first
                // vertex is wordStart * 4. With the word starting at 380, the pen at 396 and an
                // advance of 9, 405 exceeds 400: the word moves left by 380, the pen becomes 16
                // and a baseline of 16 becomes 35.
                for (size_t v = wordStart * 4; v < vertices.size(); ++v)
                {
                    vertices[v].x -= shift;
                    vertices[v].y += 19.0f;
                }
                penX -= shift;
                baseline += 19.0f;
                // Zero means the word already starts its line. The test above then leaves it
                // alone, so a word wider than 400 runs over the edge instead of being moved again.
                wordStartX = 0.0f;
                ++lines;
            }
            // 1000 characters give 4000 vertices, well within 16 bits; a paragraph of more than
            // 16384 characters would wrap the index.
            const uint16_t b = static_cast<uint16_t>(vertices.size());
            // The baseline grows from line to line, so y runs downwards here, while the glyph
            // rectangle is measured upwards and is therefore subtracted.
            vertices.push_back({penX + g.x, baseline - g.y, 0.0f, 0xFFFFFFFFu, g.u, g.v + g.vh});
            vertices.push_back({penX + g.x + g.width, baseline - g.y, 0.0f, 0xFFFFFFFFu, g.u + g.uw, g.v + g.vh});
            vertices.push_back({penX + g.x + g.width, baseline - g.y - g.height, 0.0f, 0xFFFFFFFFu, g.u + g.uw, g.v});
            vertices.push_back({penX + g.x, baseline - g.y - g.height, 0.0f, 0xFFFFFFFFu, g.u, g.v});
            // Two triangles sharing the diagonal from b to b + 2; for b = 4 they are 5, 6, 4 and
            // 6, 7, 4.
            const uint16_t quad[6] = {uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3), b};
            indices.insert(indices.end(), quad, quad + 6);
            penX += g.advance;
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
    }
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_Layout_Baseline);

std::vector<uint16_t> Printable()
{
    std::vector<uint16_t> codes;
    // 32 to 126 inclusive, 95 codes, the space among them.
    for (uint16_t c = 32; c < 127; ++c)
        codes.push_back(c);
    return codes;
}

void BM_PlaceAscii_Engine(benchmark::State& state)
{
    // Going through Env() registers the classes before the font is made. The font is kept for
    // repeated calls of this function and is separate from the paragraph's, whose atlas must stay
    // filled.
    static TextRendering::Font* s_Font = Env().MakeFont(32);
    if (s_Font == nullptr)
        return state.SkipWithError("no DejaVu Sans");
    TextRendering::FontImpl& impl = s_Font->GetImpl();
    const std::vector<uint16_t> codes = Printable();
    for (auto _ : state)
    {
        state.PauseTiming();
        // Untimed, and needed in each iteration: otherwise glyphs placed by the one before would
        // still be there and the call below would have little to do.
        impl.RebuildAtlas();
        state.ResumeTiming();
        impl.EnsureCharacters(codes.data(), static_cast<int32_t>(codes.size()), 32, 0, nullptr, 1.0f);
    }
    // Checks the last iteration's result, since a run that placed fewer glyphs would look faster
    // than it is.
    if (impl.m_CharacterRects.size() != codes.size())
        state.SkipWithError("not every glyph was placed");
}
BENCHMARK(BM_PlaceAscii_Engine)->Unit(benchmark::kMicrosecond);

void BM_PlaceAscii_Baseline(benchmark::State& state)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kFontPath, 0, &face) != 0)
        return state.SkipWithError("no DejaVu Sans");
    // FreeType takes the size in 64ths of a point; at 72 dpi a point is a pixel, so 32 * 64 means
    // 32 pixels. The zero width means the same as the height.
    FT_Set_Char_Size(face, 0, 32 * 64, 72, 72);
    const std::vector<uint16_t> codes = Printable();
    for (auto _ : state)
        for (uint16_t c : codes)
        {
            // Each load overwrites the face's single glyph slot, so nothing is packed or kept.
            FT_Load_Char(face, c, FT_LOAD_RENDER);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
    // The face goes first, because closing the library also destroys the faces it still owns.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_PlaceAscii_Baseline)->Unit(benchmark::kMicrosecond);

std::u16string CachedText(int i)
{
    // The two last letters make the text unique: 199 gives 199 % 26 = 17, 'R', and 199 / 26 = 7,
    // 'h', so it ends in "Rh". The 20 characters before them are the same in every text.
    return u"Cached label number " + std::u16string(1, char16_t(u'A' + i % 26)) + std::u16string(1, char16_t(u'a' + i / 26));
}

void BM_CacheHit_Engine(benchmark::State& state)
{
    Environment& env = Env();
    if (!env.ready)
        return state.SkipWithError("no DejaVu Sans");
    // Starts from an empty cache, so that the count checked at the end covers just the 200
    // generators made here.
    TextRendering::DestroyCachedGenerators();
    for (int i = 0; i < 200; ++i)
    {
        const std::u16string text = CachedText(i);
        TextRendering::GetTextMeshGenerator(reinterpret_cast<const uint16_t*>(text.data()), static_cast<int32_t>(text.size()),
            &env.font->GetImpl(), 0, 0, true, 0, ColorRGBA32(255, 255, 255, 255), 16, 0.0f, 4.0f, 1.0f, 1.0f, 0);
    }
    const std::u16string wanted = CachedText(199);
    TextRendering::TextMeshGenerator* hit = nullptr;
    for (auto _ : state)
    {
        // Every argument must equal those of the filling loop, or the lookup would miss and time
        // the making of a generator.
        hit = TextRendering::GetTextMeshGenerator(reinterpret_cast<const uint16_t*>(wanted.data()), static_cast<int32_t>(wanted.size()),
            &env.font->GetImpl(), 0, 0, true, 0, ColorRGBA32(255, 255, 255, 255), 16, 0.0f, 4.0f, 1.0f, 1.0f, 0);
        benchmark::DoNotOptimize(hit);
    }
    if (TextRendering::GetCachedGeneratorCount() != 200)
        state.SkipWithError("the lookup made a generator");
}
BENCHMARK(BM_CacheHit_Engine);

void BM_CacheHit_Baseline(benchmark::State& state)
{
    std::vector<std::u16string> keys;
    for (int i = 0; i < 200; ++i)
        keys.push_back(CachedText(i));
    const std::u16string wanted = CachedText(199);
    for (auto _ : state)
    {
        // The wanted key is last, so 199 others are compared first. All have the same length and a
        // long common start, so no comparison can end at the size.
        auto found = std::find_if(keys.begin(), keys.end(), [&](const std::u16string& key) { return key == wanted; });
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_CacheHit_Baseline);
} // namespace
