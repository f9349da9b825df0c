// Font faces: the face chosen for (names, style, code) over a font folder of the test's own, the
// embedded face of a font file, synthetic bold and italic, rendering modes, glyph bytes and
// advances against FreeType's own rendering, and font files FreeType refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Platform/CoreText/CTFontDescriptor.h"
#include "Tests/Runtime/Text/TextTestSupport.h"

namespace
{
using namespace TextTest;
using TextRendering::FontImpl;
using TextRendering::RenderedGlyph;

// A folder holding a few DejaVu files, the only fonts the system lookup sees.
class FontFacesTest : public TextFixture
{
protected:
    void SetUp() override
    {
        TextFixture::SetUp();
        if (IsSkipped())
            return;
        std::string pattern = (fs::temp_directory_path() / "fontfacesXXXXXX").string();
        m_Folder = mkdtemp(pattern.data());
        for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSerif.ttf", "DejaVuSerif-BoldItalic.ttf"})
            fs::copy_file(kDejaVu / file, m_Folder / file);
        CTFontSetFontFolder(m_Folder.c_str());
    }
    void TearDown() override
    {
        TextFixture::TearDown();
        CTFontSetFontFolder(nullptr);
        std::error_code error;
        if (!m_Folder.empty())
            fs::remove_all(m_Folder, error);
    }
    fs::path m_Folder;
};

std::string Family(FT_Face face)
{
    return face != nullptr && face->family_name != nullptr ? face->family_name : "";
}
} // namespace

TEST_F(FontFacesTest, FaceChoiceOverTheFontFolder)
{
    struct Case
    {
        std::vector<const char*> names;
        int32_t style;
        uint32_t code;
        const char* family; // "" for no face
        int32_t faceStyle;
    };
    const Case cases[] = {
        {{"DejaVu Sans Bold"}, 0, 'A', "DejaVu Sans", 1},             // " Bold" becomes the bold bit
        {{"DejaVu Sans"}, 1, 'A', "DejaVu Sans", 1},
        {{"DejaVu Sans"}, 2, 'A', "DejaVu Sans", 0},                  // no oblique file: plain, sheared later
        {{"DejaVu Serif"}, 3, 'A', "DejaVu Serif", 3},
        {{"DejaVu Serif Bold Italic"}, 0, 'A', "DejaVu Serif", 3},
        {{"dejavu serif"}, 0, 'A', "DejaVu Serif", 0},                // another case: an alias of the family
        {{"No Such Family", "DejaVu Serif"}, 0, 'g', "DejaVu Serif", 0},
        {{"DejaVu Sans"}, 0, 0xFFFF, "", 0},                          // no face maps the code
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.names.back()) + " style " + std::to_string(c.style));
        TextRendering::FaceCache cache;
        dynamic_array<core::string> names;
        for (const char* name : c.names)
            names.push_back(core::string(name));
        FT_Face face = FontFaces::FindFaceForCharacter(cache, names, FontFaces::FallbackFonts(), c.style, c.code);
        EXPECT_EQ(Family(face), c.family);
        if (face != nullptr)
        {
            EXPECT_EQ(FontFaces::GetFaceStyle(face), c.faceStyle);
        }
        FontFaces::CloseFaces(cache);
    }
}

TEST_F(FontFacesTest, EmbeddedFacesNamesAndMissingGlyphs)
{
    // A bold-italic file is also stored under style 0, and its family goes first in the names.
    TextRendering::Font* serif = MakeDynamicFont("DejaVuSerif-BoldItalic.ttf", 20, 0, {"Arial"});
    FontImpl& impl = serif->GetImpl();
    ASSERT_EQ(impl.m_FontNames.size(), 2u);
    EXPECT_EQ(impl.m_FontNames[0], "DejaVu Serif");
    EXPECT_EQ(impl.m_FaceCache.count(TextRendering::FaceKey{core::string("DejaVu Serif"), 3}), 1u);
    EXPECT_EQ(impl.m_FaceCache.count(TextRendering::FaceKey{core::string("DejaVu Serif"), 0}), 1u);
    EXPECT_GT(impl.m_Ascent, 0.0f);
    EXPECT_GT(serif->m_LineSpacing, impl.m_Ascent);

    // A code that no face has: no glyph, then an empty entry in the atlas.
    const uint16_t missing = 0xFFFF;
    RenderedGlyph glyph;
    EXPECT_FALSE(FontFaces::RenderGlyph(impl, missing, 20, 0, 1.0f, glyph));
    ASSERT_TRUE(impl.EnsureCharacters(&missing, 1, 20, 0, nullptr, 1.0f));
    Rectf vert, uv;
    bool flipped = true;
    ASSERT_TRUE(impl.GetCharacterInfo(missing, 20, 0, 1.0f, nullptr, vert, uv, flipped));
    EXPECT_FLOAT_EQ(vert.width, 2.0f) << "only the padding";
    EXPECT_FLOAT_EQ(impl.GetAdvance(missing, 20, 0, 1.0f), 0.0f);
    EXPECT_FALSE(flipped);

    // Rendering modes: 2 renders one-bit glyphs as 0 or 255; an unknown mode logs and renders.
    impl.m_FontRenderingMode = 2;
    ASSERT_TRUE(FontFaces::RenderGlyph(impl, 'O', 20, 0, 1.0f, glyph));
    for (int32_t i = 0; i < glyph.width * glyph.rows; ++i)
    {
        ASSERT_TRUE(glyph.pixels[i] == 0 || glyph.pixels[i] == 255) << i;
    }
    impl.m_FontRenderingMode = 7;
    EXPECT_TRUE(FontFaces::RenderGlyph(impl, 'O', 20, 0, 1.0f, glyph));
    EXPECT_EQ(m_Log.Count("Unknown font rendering mode."), 1u);
}

TEST_F(FontFacesTest, SyntheticBoldAndItalic)
{
    // The folder has no bold and no italic DejaVu Serif: both are made from the plain face.
    TextRendering::Font* font = MakeDynamicFont("DejaVuSerif.ttf", 16);
    FontImpl& impl = font->GetImpl();
    RenderedGlyph plain, bold, italic;
    for (int32_t size : {16, 55, 110, 330})
    {
        SCOPED_TRACE(size);
        ASSERT_TRUE(FontFaces::RenderGlyph(impl, 'H', size, 0, 1.0f, plain));
        const Rectf plainVert = plain.vert;
        const int32_t plainWidth = plain.width;
        ASSERT_TRUE(FontFaces::RenderGlyph(impl, 'H', size, 1, 1.0f, bold));
        const float e = std::max(size / 55.0f, 1.0f);
        EXPECT_FLOAT_EQ(bold.vert.y, plainVert.y + e) << "the top moves up by the strength";
        EXPECT_GE(bold.width, plainWidth + static_cast<int32_t>(e)) << "at least one pixel wider";
        ASSERT_TRUE(FontFaces::RenderGlyph(impl, 'H', size, 2, 1.0f, italic));
        EXPECT_NEAR(italic.width - plainWidth, 0.25f * plain.rows, 2.0f) << "sheared by a quarter of its height";
    }
    // The largest size with both: the bitmap's own width, rows and pitch are read (under the
    // address sanitizer a copy by the untransformed metrics over-reads).
    TextRendering::Font* sans = MakeDynamicFont("DejaVuSans.ttf", 16);
    FontImpl& sansImpl = sans->GetImpl();
    RenderedGlyph both;
    ASSERT_TRUE(FontFaces::RenderGlyph(sansImpl, 'W', 500, 3, 1.0f, both));
    ASSERT_TRUE(sansImpl.EnsureCharacters(std::vector<uint16_t>{'W', 'g', '@'}.data(), 3, 500, 3, nullptr, 1.0f));
    Rectf vert, uv;
    bool flipped = false;
    EXPECT_TRUE(sansImpl.GetCharacterInfo('W', 500, 3, 1.0f, nullptr, vert, uv, flipped));
    EXPECT_FLOAT_EQ(vert.width, both.width + 2.0f);
}

TEST_F(FontFacesTest, AtlasBytesAndAdvancesEqualFreeTypesOwn)
{
    TextRendering::Font* font = MakeDynamicFont("DejaVuSans.ttf", 16);
    FontImpl& impl = font->GetImpl();
    std::vector<uint16_t> ascii;
    for (uint16_t c = 32; c < 127; ++c)
        ascii.push_back(c);
    ASSERT_TRUE(impl.EnsureCharacters(ascii.data(), static_cast<int32_t>(ascii.size()), 16, 0, nullptr, 1.0f));
    ImageRef atlas;
    ASSERT_TRUE(impl.GetAtlasTexture()->GetImageRef(0, 0, atlas));

    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, (kDejaVu / "DejaVuSans.ttf").c_str(), 0, &face), 0);
    ASSERT_EQ(FT_Set_Char_Size(face, 0, 16 * 64, 72, 72), 0);
    const int32_t P = impl.m_CharacterPadding;
    const float W = static_cast<float>(impl.GetAtlasWidth()), H = static_cast<float>(impl.GetAtlasHeight());
    int flippedCount = 0;
    for (uint16_t c : ascii)
    {
        SCOPED_TRACE(static_cast<char>(c));
        ASSERT_EQ(FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_NO_HINTING), 0);
        const FT_Bitmap& reference = face->glyph->bitmap;
        EXPECT_FLOAT_EQ(impl.GetAdvance(c, 16, 0, 1.0f), std::floor(face->glyph->advance.x / 64.0f + 0.5f));
        Rectf vert, uv;
        bool flipped = false;
        ASSERT_TRUE(impl.GetCharacterInfo(c, 16, 0, 1.0f, nullptr, vert, uv, flipped));
        const int32_t x0 = static_cast<int32_t>(std::lround(uv.x * W)) + P;
        const int32_t y0 = static_cast<int32_t>(std::lround((uv.y + uv.height) * H)) + P;
        const int32_t storedWidth = static_cast<int32_t>(std::lround(uv.width * W)) - 2 * P;
        const int32_t storedRows = static_cast<int32_t>(std::lround(-uv.height * H)) - 2 * P;
        const int32_t width = flipped ? storedRows : storedWidth, rows = flipped ? storedWidth : storedRows;
        ASSERT_EQ(width, static_cast<int32_t>(reference.width));
        ASSERT_EQ(rows, static_cast<int32_t>(reference.rows));
        flippedCount += flipped ? 1 : 0;
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                // A rotated glyph's source (x, y) lies at column rows - 1 - y, row width - 1 - x.
                const int32_t sx = flipped ? rows - 1 - y : x, sy = flipped ? width - 1 - x : y;
                ASSERT_EQ(atlas.GetRowPtr(y0 + sy)[x0 + sx], reference.buffer[y * reference.pitch + x]) << x << "," << y;
            }
    }
    EXPECT_GT(flippedCount, 0) << "wide glyphs (the dash, the tilde) are stored rotated";
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

TEST_F(FontFacesTest, FontFilesFreeTypeRefuses)
{
    std::mt19937 random(7);
    std::vector<char> noise(4096);
    for (char& b : noise)
        b = static_cast<char>(random());
    std::vector<char> truncated = ReadFontFile(kDejaVu / "DejaVuSans.ttf");
    truncated.resize(200);
    const std::vector<char> inputs[] = {truncated, noise, std::vector<char>(12, 0)};
    for (const std::vector<char>& bytes : inputs)
    {
        m_Log.Clear();
        TextRendering::Font* font = static_cast<TextRendering::Font*>(Object::Produce(&ClassType::Font, &ClassType::Font, 0, kMemBaseObject,
            kCreateObjectDefault));
        Own(font->GetInstanceID());
        font->Reset();
        font->m_FontSize = 16;
        FontImpl& impl = font->GetImpl();
        impl.m_ConvertCase = TextRendering::kDynamicFontConvertCase;
        impl.m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
        impl.m_FontNames.push_back(core::string("DejaVu Sans"));
        font->SetTexture(MakeTexture()->GetInstanceID());
        font->AfterLoad(3);
        EXPECT_EQ(m_Log.Count("Failed to load font from memory"), 1u);
        EXPECT_TRUE(impl.m_FaceCache.count(TextRendering::FaceKey{core::string("DejaVu Sans"), 0}) == 1u ||
            impl.m_FaceCache.empty());
        // The family of the names still renders from the system's file.
        const uint16_t a = 'a';
        EXPECT_TRUE(impl.EnsureCharacters(&a, 1, 16, 0, nullptr, 1.0f));
        EXPECT_GT(impl.GetAdvance('a', 16, 0, 1.0f), 0.0f);
    }
}

TEST_F(FontFacesTest, SearchOrderFallbackFontsAndTheBuiltinFont)
{
    // A fallback font's embedded face answers before the system's file of the same family.
    TextRendering::Font* serif = MakeDynamicFont("DejaVuSerif.ttf", 16);
    TextRendering::Font* sans = MakeDynamicFont("DejaVuSans.ttf", 16);
    FontImpl& impl = sans->GetImpl();
    impl.m_FallbackFonts.push_back(NamedPPtr<"Font">{serif->GetInstanceID()});
    const TextRendering::FaceKey serifKey{core::string("DejaVu Serif"), 0};
    FT_Face embedded = serif->GetImpl().m_FaceCache[serifKey];
    ASSERT_NE(embedded, nullptr);
    EXPECT_EQ(FontFaces::FindFace(impl.m_FaceCache, serifKey, impl.m_FallbackFonts), embedded);
    EXPECT_EQ(impl.m_FaceCache.count(serifKey), 0u) << "not copied into the asking font's cache";
    // Without the fallback, the system's file is opened into the font's own cache.
    impl.m_FallbackFonts.clear();
    FT_Face system = FontFaces::FindFace(impl.m_FaceCache, serifKey, impl.m_FallbackFonts);
    ASSERT_NE(system, nullptr);
    EXPECT_NE(system, embedded);
    EXPECT_EQ(impl.m_FaceCache[serifKey], system);

    // No system fonts at all and a font that embeds nothing: the built-in font renders.
    const fs::path empty = m_Folder / "empty";
    fs::create_directory(empty);
    CTFontSetFontFolder(empty.c_str());
    TextRendering::Font* builtin = RegisterBuiltinFont();
    TextRendering::Font* bare = static_cast<TextRendering::Font*>(
        Object::Produce(&ClassType::Font, &ClassType::Font, 0, kMemBaseObject, kCreateObjectDefault));
    Own(bare->GetInstanceID());
    bare->Reset();
    bare->m_FontSize = 16;
    bare->GetImpl().m_ConvertCase = TextRendering::kDynamicFontConvertCase;
    bare->GetImpl().m_FontNames.push_back(core::string("No Such Family"));
    bare->SetTexture(MakeTexture()->GetInstanceID());
    bare->AfterLoad(3);
    EXPECT_FLOAT_EQ(bare->GetImpl().m_Ascent, builtin->GetImpl().m_Ascent) << "metrics of the built-in font";
    RenderedGlyph glyph;
    ASSERT_TRUE(FontFaces::RenderGlyph(bare->GetImpl(), 'a', 16, 0, 1.0f, glyph));
    RenderedGlyph reference;
    ASSERT_TRUE(FontFaces::RenderGlyph(builtin->GetImpl(), 'a', 16, 0, 1.0f, reference));
    EXPECT_EQ(glyph.width, reference.width);
    EXPECT_EQ(glyph.advance, reference.advance);
}
