// Fonts and their dynamic atlas: the character key order, size and style normalisation, packing
// invariants, growth and rebuilds across requests, the texture size limit, and the stored form
// with its old versions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Graphics/Image.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/Text/TextTestSupport.h"

namespace
{
using namespace TextTest;
using TextRendering::CharacterInfo;
using TextRendering::FontImpl;

struct FontTypeName
{
    static constexpr const char* kTypeName = "Font";
};
using FontVia = ObjectTransferVia<FontTypeName>;

// Geometry helpers that judge the atlas from the stored uv rectangles, so the packing can be
// checked by its result without reaching into the packer.
class FontAtlasTest : public TextFixture
{
protected:
    // Every placed glyph's rectangle in atlas pixels (padding included).
    static std::vector<RectInt> PlacedRects(const FontImpl& impl)
    {
        std::vector<RectInt> rects;
        const float W = float(impl.GetAtlasWidth()), H = float(impl.GetAtlasHeight());
        // A stored uv height is negative, so y + height is the smaller edge and -height the pixel
        // height. With H = 256, uv.y = 10/256 and uv.height = -10/256 give y = 0 and height 10.
        // Rounding rather than truncating keeps float error from moving an edge by a pixel.
        for (const CharacterInfo& info : impl.m_CharacterRects)
            rects.push_back(RectInt{int32_t(std::lround(info.uv.x * W)), int32_t(std::lround((info.uv.y + info.uv.height) * H)),
                int32_t(std::lround(info.uv.width * W)), int32_t(std::lround(-info.uv.height * H))});
        return rects;
    }
    // Compares each pair once. The assertions inside end this helper early but not the test that
    // called it, as googletest's ASSERT macros just return from the current function.
    static void ExpectNoOverlapInside(const FontImpl& impl)
    {
        const std::vector<RectInt> rects = PlacedRects(impl);
        for (size_t i = 0; i < rects.size(); ++i)
        {
            const RectInt& a = rects[i];
            ASSERT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.width <= impl.GetAtlasWidth() && a.y + a.height <= impl.GetAtlasHeight()) << i;
            for (size_t j = i + 1; j < rects.size(); ++j)
            {
                const RectInt& b = rects[j];
                // Strict comparisons let rectangles touch: with a at x = 0 and width 2, and b at x
                // = 2, the test 2 < 2 fails and there is no overlap.
                const bool overlap = a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
                ASSERT_FALSE(overlap) << i << " and " << j;
            }
        }
    }
    // Codes 32 to 126, which is 95 characters with the space first. The packing test relies on
    // that order when it looks at the first two rectangles.
    static std::vector<uint16_t> Printable()
    {
        std::vector<uint16_t> codes;
        for (uint16_t c = 32; c < 127; ++c)
            codes.push_back(c);
        return codes;
    }
};
} // namespace

TEST_F(FontAtlasTest, KeyOrderNormalisationAndStaticFonts)
{
    auto key = [](int32_t index, int32_t size, int32_t style, float scale) {
        CharacterInfo c;
        c.index = index;
        c.size = size;
        c.style = style;
        c.scale = scale;
        return c;
    };
    // Ascending index (unsigned), size, then style descending, then scale.
    const CharacterInfo ordered[] = {key(1, 10, 3, 1.0f), key(1, 10, 1, 1.0f), key(1, 10, 0, 0.5f), key(1, 10, 0, 2.0f),
        key(1, 12, 0, 1.0f), key(2, 8, 0, 1.0f), key(-1, 8, 0, 1.0f)};
    // Each neighbouring pair is tried both ways, so the order must be strict. The last key shows
    // the unsigned index: -1 reads as 4294967295 and sorts after 2.
    for (size_t i = 0; i + 1 < std::size(ordered); ++i)
    {
        EXPECT_TRUE(TextRendering::CharacterKeyLess(ordered[i], ordered[i + 1])) << i;
        EXPECT_FALSE(TextRendering::CharacterKeyLess(ordered[i + 1], ordered[i])) << i;
    }

    TextRendering::Font* font = MakeDynamicFont("DejaVuSans.ttf", 16);
    FontImpl& impl = font->GetImpl();
    EXPECT_EQ(impl.MakeKey('a', 800, 0, 1.0f, nullptr).size, 500) << "clamped";
    EXPECT_EQ(impl.MakeKey('a', 0, 0, 1.0f, nullptr).size, 16) << "0: the font's size";
    EXPECT_TRUE(impl.HasCharacter(0x4E2D, 0, 0)) << "a dynamic font answers yes for codes from 32";
    EXPECT_FALSE(impl.HasCharacter(31, 0, 0));
    const uint16_t same[] = {'a', 'a', 'a'};
    ASSERT_TRUE(impl.EnsureCharacters(same, 3, 16, 0, nullptr, 1.0f));
    EXPECT_EQ(impl.m_CharacterRects.size(), 1u) << "one entry for the three";

    // A static font: its own size and style 0, with the ignored overrides reported.
    TextRendering::Font* grid = static_cast<TextRendering::Font*>(
        Object::Produce(&ClassType::Font, &ClassType::Font, 0, kMemBaseObject, kCreateObjectDefault));
    Own(grid->GetInstanceID());
    grid->Reset();
    grid->m_FontSize = 16;
    FontImpl& g = grid->GetImpl();
    g.m_ConvertCase = 1;
    CharacterInfo upper;
    upper.index = 'A';
    upper.vert = Rectf{0, 0, 8, -10};
    upper.advance = 9.0f;
    g.m_CharacterRects.push_back(upper);
    // The character table is filled by hand and AfterLoad runs afterwards, the same order as after
    // a real read. The queries below depend on that step having seen the entry.
    grid->AfterLoad(3);
    // Receives the reason when an override is ignored. It is set back to 0 between the calls so
    // that each one shows its own bit: size 24 is ignored in the first, style 1 in the second.
    uint32_t flags = 0;
    EXPECT_FLOAT_EQ(g.GetAdvance('a', 24, 0, 1.0f, &flags), 9.0f) << "upper-case conversion: one entry for both";
    EXPECT_EQ(flags, TextRendering::kIgnoredSizeOverride);
    flags = 0;
    EXPECT_FLOAT_EQ(g.GetAdvance('A', 0, 1, 1.0f, &flags), 9.0f);
    EXPECT_EQ(flags, TextRendering::kIgnoredStyleOverride);
    EXPECT_TRUE(g.HasCharacter('A', 16, 0));
    EXPECT_FALSE(g.HasCharacter('B', 16, 0));
    // The three 'a' codes are converted to 'A', which the table has, so a static font can meet
    // this request without adding anything.
    EXPECT_TRUE(g.EnsureCharacters(same, 3, 16, 0, nullptr, 1.0f));
}

TEST_F(FontAtlasTest, PrintableAsciiFillsOneAtlasWithoutOverlap)
{
    TextRendering::Font* font = MakeDynamicFont("DejaVuSans.ttf", 16);
    FontImpl& impl = font->GetImpl();
    const std::vector<uint16_t> codes = Printable();
    ASSERT_TRUE(impl.EnsureCharacters(codes.data(), static_cast<int32_t>(codes.size()), 16, 0, nullptr, 1.0f));
    EXPECT_EQ(impl.GetAtlasWidth(), 256);
    EXPECT_EQ(impl.GetAtlasHeight(), 256);
    EXPECT_EQ(impl.m_CharacterRects.size(), codes.size());
    ExpectNoOverlapInside(impl);
    // The first glyph (the empty space, 2 x 2 with its padding) sits at the block's corner; of
    // the two corners it leaves, equally near, the one with the smaller x takes the next glyph,
    // touching it.
    const std::vector<RectInt> rects = PlacedRects(impl);
    EXPECT_EQ(rects[0].x, 0);
    EXPECT_EQ(rects[0].y, 0);
    EXPECT_EQ(rects[0].width, 2);
    EXPECT_EQ(rects[1].x, 0);
    EXPECT_EQ(rects[1].y, rects[0].height);
    // Each glyph slid up as far as it went: one pixel higher it would leave its block or overlap
    // a glyph of its block.
    const int32_t extent = impl.GetBlockExtent();
    for (size_t i = 0; i < rects.size(); ++i)
    {
        const RectInt& r = rects[i];
        // A glyph on the top row of its block has nowhere to go, so the search for a neighbour
        // above would wrongly fail for it.
        if (r.y % extent == 0)
            continue;
        bool blocked = false;
        for (size_t j = 0; j < rects.size() && !blocked; ++j)
        {
            const RectInt& o = rects[j];
            const bool sameBlock = o.x / extent == r.x / extent && o.y / extent == r.y / extent;
            // Another glyph blocks when it shares columns with this one, starts higher, and would
            // be entered by moving up one pixel. With r.y = 12, a neighbour at y = 2 of height 10
            // blocks, as 11 < 12. With height 9 it leaves a free row, as 11 < 11 fails.
            blocked = j != i && sameBlock && o.x < r.x + r.width && r.x < o.x + o.width && o.y < r.y && r.y - 1 < o.y + o.height;
        }
        EXPECT_TRUE(blocked) << "glyph " << i << " could move up";
    }
    // Stored glyphs are never wider than tall; wide ones are rotated and say so.
    for (const CharacterInfo& info : impl.m_CharacterRects)
    {
        // Both sides are scaled by 256, the atlas size checked above, so this compares pixels. The
        // 0.01 allows for float error when width and height are equal.
        EXPECT_LE(info.uv.width * 256.0f, -info.uv.height * 256.0f + 0.01f) << info.index;
        EXPECT_LT(info.uv.height, 0.0f) << info.index;
    }
    Rectf vert, uv;
    bool flipped = false;
    // The hyphen is wider than tall, so it is stored on its side. The flag carries that to the
    // caller, while vert still describes the upright quad.
    ASSERT_TRUE(impl.GetCharacterInfo('-', 16, 0, 1.0f, nullptr, vert, uv, flipped));
    EXPECT_TRUE(flipped);
    EXPECT_GT(vert.width, -vert.height) << "the quad keeps the glyph's own shape";
}

TEST_F(FontAtlasTest, GrowthRebuildsAndReplacesAcrossRequests)
{
    TextRendering::Font* font = MakeDynamicFont("DejaVuSans.ttf", 16);
    FontImpl& impl = font->GetImpl();
    const std::vector<uint16_t> codes = Printable();
    const int32_t n = static_cast<int32_t>(codes.size());
    ASSERT_TRUE(impl.EnsureCharacters(codes.data(), n, 16, 0, nullptr, 1.0f));
    // Forgets the announcements of the first fill, so the count below belongs to the size 60
    // request alone.
    s_Announcements = 0;

    // Next frame: a size that does not fit grows the atlas from the estimate and places all again;
    // the glyphs of the earlier frame are dropped.
    g_Frame = 2;
    ASSERT_TRUE(impl.EnsureCharacters(codes.data(), n, 60, 0, nullptr, 1.0f));
    EXPECT_GT(impl.GetAtlasWidth() * impl.GetAtlasHeight(), 256 * 256);
    EXPECT_EQ(s_Announcements, 1) << "one announcement per outermost rebuild";
    // The size 16 glyphs were last asked for in an earlier frame, so the rebuild did not carry
    // them over. The false result shows that touching reports a missing glyph rather than adding
    // it.
    EXPECT_FALSE(impl.TouchCharacter('a', 16, 0, 1.0f));
    EXPECT_TRUE(impl.TouchCharacter('a', 60, 0, 1.0f));
    ExpectNoOverlapInside(impl);

    // Two requests in one frame: the second one's rebuild keeps the first one's glyphs.
    g_Frame = 3;
    // Bold at 60 and normal at 90 fall in the same frame. Text already laid out with the first set
    // would point at wrong places in the atlas if the second request dropped those glyphs.
    ASSERT_TRUE(impl.EnsureCharacters(codes.data(), n, 60, 1, nullptr, 1.0f));
    ASSERT_TRUE(impl.EnsureCharacters(codes.data(), n, 90, 0, nullptr, 1.0f));
    for (uint16_t c : codes)
    {
        if (c == ' ')
            continue;
        EXPECT_TRUE(impl.TouchCharacter(c, 60, 1, 1.0f)) << char(c);
        EXPECT_TRUE(impl.TouchCharacter(c, 90, 0, 1.0f)) << char(c);
    }
    ExpectNoOverlapInside(impl);
}

TEST_F(FontAtlasTest, TextureLimitReportsOncePerFailingRebuild)
{
    // 256 is the size the atlas already has for this character set at size 16, so at size 80 there
    // is no room to grow and the request has to fail.
    GetGraphicsCaps().maxTextureSize = 256;
    TextRendering::Font* font = MakeDynamicFont("DejaVuSans.ttf", 16);
    FontImpl& impl = font->GetImpl();
    const std::vector<uint16_t> codes = Printable();
    // Leaves the failing request alone in the count, which must be 1 however many glyphs were left
    // out.
    m_Log.Clear();
    EXPECT_FALSE(impl.EnsureCharacters(codes.data(), static_cast<int32_t>(codes.size()), 80, 0, nullptr, 1.0f));
    const std::string message = "Failed to update dynamic font (DejaVuSans.ttf) texture; all the needed characters do not fit onto a "
                                "single texture (max size 256). Try using less text or a smaller font size.";
    EXPECT_EQ(m_Log.Count(message), 1u);
    EXPECT_EQ(impl.GetAtlasWidth(), 256);
    EXPECT_EQ(impl.GetAtlasHeight(), 256);

    // Many large glyphs in four styles: their squared sizes sum past the int range; the growth
    // stops at 4096 and the next rebuild reports the limit.
    GetGraphicsCaps().maxTextureSize = 8192;
    std::u16string text;
    std::u16string letters;
    for (char16_t c = 0x21; c < 0x7F; ++c)
        letters += c;
    for (char16_t c = 0xC0; c < 0x250; ++c)
        letters += c;
    for (char16_t c = 0x391; c < 0x3CA; ++c)
        letters += c;
    for (char16_t c = 0x400; c < 0x4FF; ++c)
        letters += c;
    for (char16_t c = 0x1E00; c < 0x1F00; ++c)
        letters += c;
    for (const char16_t* size : {u"500", u"499", u"498"})
        text += std::u16string(u"<size=") + size + u">" + letters + u"<b>" + letters + u"</b><i>" + letters + u"</i><b><i>" + letters +
            u"</i></b></size>";
    RichText::FormatChanges changes;
    RichText::Parse(reinterpret_cast<const uint16_t*>(text.data()), static_cast<int32_t>(text.size()), changes);
    // Each size block has ten tags: the size pair, a bold pair, an italic pair and a nested bold
    // and italic pair. Three sizes make 30. The letters contain '<' and '>' themselves, so the
    // count also shows that these were not taken for tags.
    ASSERT_EQ(changes.size(), 30u);
    // There are 1062 letters in 4 styles and 3 sizes, so even at the smallest size 1062 * 12 * 498
    // * 498 is about 3.16 billion, above the int maximum. The product is formed in double so that
    // this check does not overflow itself.
    ASSERT_GT(double(letters.size()) * 12.0 * 498.0 * 498.0, 2147483647.0);
    m_Log.Clear();
    EXPECT_FALSE(impl.EnsureCharacters(reinterpret_cast<const uint16_t*>(text.data()), static_cast<int32_t>(text.size()), 500, 0, &changes,
        1.0f));
    EXPECT_EQ(m_Log.Count("(max size 4096)"), 1u);
    EXPECT_EQ(impl.GetAtlasWidth(), 4096);
    EXPECT_EQ(impl.GetAtlasHeight(), 4096);
}

TEST_F(FontAtlasTest, StoredFormRoundTripAndOldVersions)
{
    TextRendering::Font* font = static_cast<TextRendering::Font*>(
        Object::Produce(&ClassType::Font, &ClassType::Font, 0, kMemBaseObject, kCreateObjectDefault));
    Own(font->GetInstanceID());
    font->Reset();
    font->SetName("Grid");
    font->m_FontSize = 12;
    FontImpl& impl = font->GetImpl();
    CharacterInfo c;
    c.index = -1;
    c.uv = Rectf{0.5f, 0.25f, 0.125f, 0.125f};
    c.vert = Rectf{1, 2, 3, -4};
    c.advance = 5.0f;
    impl.m_CharacterRects.push_back(c);
    // The pairs go in out of order and with a repeat. Unlike std::map, this container keeps both
    // copies of a pair until Normalise, which must therefore run before the lookups can be relied
    // on.
    impl.m_KerningValues[{'B', 'A'}] = -1.0f;
    impl.m_KerningValues[{'A', 'V'}] = -2.0f;
    impl.m_KerningValues[{'A', 'V'}] = -9.0f; // a second copy of a pair: the first counts
    impl.m_KerningValues.Normalise();
    impl.m_Ascent = 10.0f;
    impl.m_Descent = -3.0f;
    impl.m_FontNames.push_back(core::string("Some Family"));
    FontVia via{font};
    StoredObject stored = Store(via);
    EXPECT_EQ(stored.tree.Root().GetNode().m_Version, 5);
    const char* const names[] = {"m_Name", "m_LineSpacing", "m_DefaultMaterial", "m_FontSize", "m_Texture", "m_AsciiStartOffset",
        "m_Tracking", "m_CharacterSpacing", "m_CharacterPadding", "m_ConvertCase", "m_CharacterRects", "m_KerningValues", "m_PixelScale",
        "m_FontData", "m_Ascent", "m_Descent", "m_DefaultStyle", "m_FontNames", "m_FallbackFonts", "m_FontRenderingMode",
        "m_UseLegacyBoundsCalculation"};
    // Walks the stored fields in step with the list, so names and their order are both fixed. The
    // null check after the loop catches a field added at the end.
    TypeTreeCursor field = stored.tree.Root().Children();
    for (const char* name : names)
    {
        ASSERT_FALSE(field.IsNull()) << name;
        EXPECT_STREQ(field.Name(), name);
        field = field.Next();
    }
    EXPECT_TRUE(field.IsNull());
    // The size is compared with an integer after reading, but its stored type is float and has to
    // remain so for existing data to match.
    EXPECT_STREQ(stored.tree.Root().FindChild("m_FontSize").Type(), "float");
    EXPECT_STREQ(stored.tree.Root().FindChild("m_KerningValues").Type(), "map");

    TextRendering::Font* read = static_cast<TextRendering::Font*>(
        Object::Produce(&ClassType::Font, &ClassType::Font, 0, kMemBaseObject, kCreateObjectDefault));
    Own(read->GetInstanceID());
    FontVia readVia{read};
    CheckedRead(stored.tree, stored.bytes, readVia);
    // Builds the lookup with the placeholders resolved: the entry stored with index -1 and no size
    // becomes index 0 at size 12. Reading the lookup before this step would miss that.
    read->AfterLoad(3);
    FontImpl& r = read->GetImpl();
    EXPECT_EQ(read->m_FontSize, 12);
    ASSERT_EQ(r.GetCharacterLookup().size(), 1u);
    EXPECT_EQ(r.GetCharacterLookup()[0].index, 0) << "-1 stands for the position";
    EXPECT_EQ(r.GetCharacterLookup()[0].size, 12) << "0: the font's size";
    ASSERT_EQ(r.m_KerningValues.size(), 2u);
    EXPECT_FLOAT_EQ(*r.m_KerningValues.Find('A', 'V'), -2.0f);
    EXPECT_FLOAT_EQ(r.m_Descent, -3.0f);
    EXPECT_EQ(r.m_FontNames.size(), 1u);
}

namespace
{
// A font of an older version: what each version lacks or kept in another form.
struct OldStoredFont
{
    int version = 1;
    float lineSpacing = 2.0f;
    float ascent = 10.0f;
    int32_t asciiStart = 32;
    bool grid = false;
    int32_t countX = 4, countY = 2;
    std::vector<std::pair<int32_t, float>> perCharacter;
    std::vector<std::pair<std::pair<UInt16, UInt16>, float>> kerning;
    int32_t convertCase = 0;
    std::vector<std::string> names;
    static const char* GetTypeString() { return "Font"; }
    template <class T>
    void Transfer(T& t)
    {
        // This number selects the upgrade path on reading, so it belongs to the stored layout and
        // not just to the test's bookkeeping.
        t.SetVersion(version);
        std::string name = "Old";
        t.Transfer(name, "m_Name");
        t.Transfer(lineSpacing, "m_LineSpacing");
        float size = 16.0f;
        t.Transfer(size, "m_FontSize");
        t.Transfer(asciiStart, "m_AsciiStartOffset");
        t.Transfer(convertCase, "m_ConvertCase");
        t.Transfer(grid, "m_GridFont");
        // The bool before this takes a single byte, so the stream is padded before the 32-bit
        // counts that follow.
        t.Align();
        t.Transfer(countX, "m_FontCountX");
        t.Transfer(countY, "m_FontCountY");
        t.Transfer(perCharacter, "m_PerCharacterKerning");
        // One character is stored whatever the version. That is why the grid case below expects 1
        // + 8 entries and a refused grid still leaves 1.
        std::vector<OldCharacter> rects(1);
        t.Transfer(rects, "m_CharacterRects");
        t.Transfer(kerning, "m_KerningValues");
        float pixelScale = 0.1f;
        t.Transfer(pixelScale, "m_PixelScale");
        t.Transfer(ascent, "m_Ascent");
        t.Transfer(names, "m_FontNames");
    }
    struct OldCharacter
    {
        static const char* GetTypeString() { return "CharacterInfo"; }
        template <class T>
        void Transfer(T& t)
        {
            t.SetVersion(1);
            UInt32 index = 7;
            Rectf uv{0, 0, 1, 1}, vert{0, 0, 6, -8};
            // The old width field is 3 while the quad is 6 wide, so an upgraded advance of 6 can
            // have come from the quad alone.
            float width = 3.0f;
            t.Transfer(index, "index");
            t.Transfer(uv, "uv");
            t.Transfer(vert, "vert");
            t.Transfer(width, "width");
        }
    };
};
} // namespace

TEST_F(FontAtlasTest, UpgradesOfOldFonts)
{
    auto readOld = [this](const OldStoredFont& old) {
        // Storing goes through the non-const Transfer, so the caller's constant font is copied
        // first.
        OldStoredFont copy = old;
        StoredObject stored = Store(copy);
        TextRendering::Font* font = static_cast<TextRendering::Font*>(
            Object::Produce(&ClassType::Font, &ClassType::Font, 0, kMemBaseObject, kCreateObjectDefault));
        Own(font->GetInstanceID());
        font->Reset();
        FontVia via{font};
        CheckedRead(stored.tree, stored.bytes, via);
        font->AfterLoad(3);
        return font;
    };

    // Version 1: the line spacing grows by 1; the descent comes from ascent and spacing; an old
    // character's advance is its quad's width.
    OldStoredFont v1;
    TextRendering::Font* one = readOld(v1);
    EXPECT_FLOAT_EQ(one->m_LineSpacing, 3.0f);
    // The descent uses the spacing as stored: 10 - 2 = 8. Taking the already raised spacing of 3
    // would give 7, so the order of the two upgrades matters.
    EXPECT_FLOAT_EQ(one->GetImpl().m_Descent, 10.0f - 2.0f);
    ASSERT_EQ(one->GetImpl().m_CharacterRects.size(), 1u);
    EXPECT_FLOAT_EQ(one->GetImpl().m_CharacterRects[0].advance, 6.0f);

    // Version 3, a grid of 4 x 2 cells without a texture (scale 1): the cells' uv, the advances
    // from the per-character list (less the start offset), unsorted kerning sorted.
    OldStoredFont v3;
    v3.version = 3;
    v3.grid = true;
    // Codes are given with the start offset of 32 added, so they address cells 5, 1 and 5 again.
    // Cell 5 ends with 0.25, since a later pair replaces an earlier one.
    v3.perCharacter = {{32 + 5, 0.75f}, {32 + 1, 0.5f}, {32 + 5, 0.25f}};
    v3.kerning = {{{'V', 'A'}, -1.0f}, {{'A', 'V'}, -2.0f}, {{'A', 'V'}, -3.0f}};
    TextRendering::Font* three = readOld(v3);
    const FontImpl& g = three->GetImpl();
    ASSERT_EQ(g.m_CharacterRects.size(), 1u + 8u);
    // The cells are appended after the stored character, so cell n is at 1 + n. With 4 columns and
    // 2 rows, cell 5 is column 1 of the second row: x = 1/4, width 1/4 and height 1/2. Rows run
    // from the top while v runs upwards, which puts this row at y = 0.
    const CharacterInfo& cell5 = g.m_CharacterRects[1 + 5];
    EXPECT_EQ(cell5.index, 5);
    EXPECT_FLOAT_EQ(cell5.uv.x, 0.25f);
    EXPECT_FLOAT_EQ(cell5.uv.y, 0.0f);
    EXPECT_FLOAT_EQ(cell5.uv.width, 0.25f);
    EXPECT_FLOAT_EQ(cell5.uv.height, 0.5f);
    EXPECT_FLOAT_EQ(cell5.advance, 0.25f) << "the last pair of the cell";
    EXPECT_FLOAT_EQ(g.m_CharacterRects[1 + 1].advance, 0.5f);
    // Cell 2 is missing from the per-character list and keeps the full cell width of 1 as its
    // advance.
    EXPECT_FLOAT_EQ(g.m_CharacterRects[1 + 2].advance, 1.0f);
    EXPECT_FLOAT_EQ(g.m_CharacterRects[1 + 2].vert.width, 1.0f);
    EXPECT_FLOAT_EQ(g.m_PixelScale, 1.0f);
    // Three stored pairs leave two, with 'A', 'V' moved to the front. Here the first copy wins,
    // giving -2 and not -3, the reverse of the per-character list above.
    ASSERT_EQ(g.m_KerningValues.size(), 2u);
    EXPECT_EQ(g.m_KerningValues.begin()->first, (std::pair<uint16_t, uint16_t>('A', 'V')));
    EXPECT_FLOAT_EQ(*g.m_KerningValues.Find('A', 'V'), -2.0f);

    // Grid counts that are 0, negative or too many are refused before anything is allocated.
    for (std::pair<int32_t, int32_t> counts : {std::pair<int32_t, int32_t>{0, 4}, {-3, 2}, {70000, 70000}})
    {
        m_Log.Clear();
        OldStoredFont bad = v3;
        bad.countX = counts.first;
        bad.countY = counts.second;
        TextRendering::Font* refused = readOld(bad);
        EXPECT_EQ(refused->GetImpl().m_CharacterRects.size(), 1u);
        EXPECT_FALSE(refused->IsDynamic());
        EXPECT_EQ(m_Log.Count("is not supported; the font stays empty."), 1u);
    }

    // A dynamic font without names: logged, and "Arial" is added.
    OldStoredFont nameless;
    nameless.version = 5;
    nameless.convertCase = TextRendering::kDynamicFontConvertCase;
    m_Log.Clear();
    // The stored character is read and then discarded, as a dynamic font fills its table on
    // request. Without any name it would have no font to draw from, hence the added one.
    TextRendering::Font* dynamic = readOld(nameless);
    EXPECT_EQ(m_Log.Count("Font does not contain font names!"), 1u);
    ASSERT_FALSE(dynamic->GetImpl().m_FontNames.empty());
    EXPECT_EQ(dynamic->GetImpl().m_FontNames.back(), "Arial");
    EXPECT_TRUE(dynamic->GetImpl().m_CharacterRects.empty()) << "a dynamic font's stored table is dropped";
}
