// Text layout over DejaVu Sans at 16: pen positions, vertices per character (markup included),
// tab stops, wrapping, alignment, line records, extents, inline quads and the limits.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Text/TextLayout.h"
#include "Tests/Runtime/Text/TextTestSupport.h"

namespace
{
using namespace TextTest;
using TextRendering::TextLayout;
using TextRendering::TextLayoutSettings;
using TextRendering::TextVertex;

struct Laid
{
    bool fitted = false;
    std::vector<TextVertex> vertices;
    std::vector<Vector2f> pens;
    std::vector<float> advances;
    std::vector<TextRendering::TextLineInfo> lines;
    std::vector<uint16_t> indices;
    Rectf extents{};
    size_t vertexCount = 0;
};

class TextLayoutTest : public TextFixture
{
protected:
    void SetUp() override
    {
        TextFixture::SetUp();
        if (!IsSkipped())
            m_Font = MakeDynamicFont("DejaVuSans.ttf", 16);
    }
    Laid Lay(const std::u16string& text, TextLayoutSettings settings = {})
    {
        settings.text = reinterpret_cast<const uint16_t*>(text.data());
        settings.length = static_cast<int32_t>(text.size());
        settings.font = &m_Font->GetImpl();
        Laid out;
        out.vertices.resize(4 * text.size() + 4);
        TextLayout layout;
        layout.Prepare(settings, out.vertices.data(), out.vertices.size());
        uint32_t flags = 0;
        out.fitted = layout.LayOut(flags);
        out.pens.assign(layout.GetPenPositions().begin(), layout.GetPenPositions().end());
        out.advances.assign(layout.GetAdvances().begin(), layout.GetAdvances().end());
        out.lines.assign(layout.GetLines().begin(), layout.GetLines().end());
        out.indices.assign(layout.GetIndices(0).begin(), layout.GetIndices(0).end());
        out.extents = layout.GetExtents();
        out.vertexCount = layout.GetVertexCount();
        return out;
    }
    float Advance(char16_t c)
    {
        const uint16_t code = c;
        m_Font->GetImpl().EnsureCharacters(&code, 1, 16, 0, nullptr, 1.0f);
        return m_Font->GetImpl().GetAdvance(c, 16, 0, 1.0f);
    }
    float LineEnd(const Laid& laid, size_t last) { return laid.pens[last].x + laid.advances[last]; }

    TextRendering::Font* m_Font = nullptr;
};
} // namespace

TEST_F(TextLayoutTest, PositionsLinesAndExtents)
{
    const Laid empty = Lay(u"");
    EXPECT_TRUE(empty.fitted);
    EXPECT_EQ(empty.vertexCount, 4u);
    ASSERT_EQ(empty.lines.size(), 1u);
    EXPECT_EQ(empty.lines[0].startCharIdx, 0);

    // Character i owns vertices 4i..4i+3, markup included: the tag's are empty quads at the pen.
    const Laid bold = Lay(u"<b>a</b>b");
    ASSERT_EQ(bold.vertexCount, 4u * 10u);
    for (int i : {0, 1, 2, 4, 5, 6, 7})
    {
        EXPECT_EQ(bold.vertices[4 * i].position.x, bold.vertices[4 * i + 2].position.x) << i;
        EXPECT_FLOAT_EQ(bold.advances[i], 0.0f) << i;
    }
    EXPECT_LT(bold.vertices[12].position.x, bold.vertices[13].position.x) << "the glyph 'a' at character 3";
    EXPECT_EQ(bold.indices.size(), 12u) << "two glyphs, no triangles for markup";
    EXPECT_EQ(bold.indices[2], 12) << "base 4 x 3";
    EXPECT_FLOAT_EQ(bold.pens[8].x, m_Font->GetImpl().GetAdvance('a', 16, 1, 1.0f));

    // A tab moves to the next multiple of four space widths.
    TextLayoutSettings tabs;
    tabs.tabSize = 4;
    const Laid tabbed = Lay(u"a\tb", tabs);
    const float tabWidth = std::floor(4.0f * Advance(' '));
    EXPECT_FLOAT_EQ(tabbed.pens[2].x, tabWidth);
    EXPECT_FLOAT_EQ(tabbed.advances[1], tabWidth - Advance('a'));
    // Tab size 0: a tab moves nothing and breaks nothing.
    tabs.tabSize = 0;
    tabs.maxWidth = 1.0f;
    const Laid zeroTab = Lay(u"\t\t", tabs);
    EXPECT_FLOAT_EQ(zeroTab.pens[1].x, 0.0f);
    EXPECT_EQ(zeroTab.lines.size(), 1u);

    // Two lines: the second's baseline one line step further down; the records say where.
    const Laid two = Lay(u"ab\ncd");
    ASSERT_EQ(two.lines.size(), 2u);
    EXPECT_EQ(two.lines[1].startCharIdx, 3);
    EXPECT_GT(two.pens[3].y, two.pens[0].y);
    EXPECT_FLOAT_EQ(two.pens[3].y - two.pens[0].y, m_Font->m_LineSpacing);
    EXPECT_FLOAT_EQ(two.extents.x, 0.0f);
    EXPECT_FLOAT_EQ(two.extents.width, Advance('a') + Advance('b'));
    EXPECT_FLOAT_EQ(two.extents.y, 0.0f) << "the top of the first line";
    EXPECT_FLOAT_EQ(two.extents.height, two.lines[1].topY + m_Font->GetImpl().m_Ascent - m_Font->GetImpl().m_Descent);

    // Right alignment: every line ends at x = 0, and the extents start at -width.
    TextLayoutSettings right;
    right.alignment = 2;
    const Laid aligned = Lay(u"ab cd\nefg", right);
    EXPECT_NEAR(LineEnd(aligned, 4), 0.0f, 1e-4f);
    EXPECT_NEAR(LineEnd(aligned, 8), 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(aligned.extents.x, -aligned.extents.width);
    TextLayoutSettings centre;
    centre.alignment = 1;
    const Laid centred = Lay(u"abc", centre);
    EXPECT_NEAR(centred.pens[0].x, -LineEnd(centred, 2) , 1e-4f);
}

TEST_F(TextLayoutTest, WrappingBreaksBetweenWordsAndInsideLongOnes)
{
    TextLayoutSettings wrap;
    const float a = Advance('a');
    wrap.maxWidth = 3.5f * a;
    const Laid words = Lay(u"aa aa aa", wrap);
    EXPECT_TRUE(words.fitted);
    ASSERT_EQ(words.lines.size(), 3u);
    EXPECT_EQ(words.lines[1].startCharIdx, 3);
    EXPECT_FLOAT_EQ(words.pens[3].x, 0.0f) << "the carried word starts the line";

    // A word longer than the line breaks before the character that overflows and reports it.
    const Laid longWord = Lay(u"aaaaaaa", wrap);
    EXPECT_FALSE(longWord.fitted);
    ASSERT_GE(longWord.lines.size(), 2u);
    EXPECT_EQ(longWord.lines[1].startCharIdx, 3);
    EXPECT_FLOAT_EQ(longWord.pens[3].x, 0.0f);

    // Wrap width 0 and NaN mean no wrapping.
    for (float none : {0.0f, std::nanf("")})
    {
        wrap.maxWidth = none;
        const Laid unwrapped = Lay(u"aa aa aa aa aa", wrap);
        EXPECT_TRUE(unwrapped.fitted);
        EXPECT_EQ(unwrapped.lines.size(), 1u);
    }

    // Lines below the maximum height are dropped (the result says so) unless they are kept.
    TextLayoutSettings low;
    low.maxHeight = 20.0f;
    const Laid cut = Lay(u"a\nb\nc", low);
    EXPECT_FALSE(cut.fitted);
    EXPECT_EQ(cut.lines.size(), 1u);
    EXPECT_EQ(cut.vertexCount, 8u);
    low.flags = TextRendering::kTextKeepOverflowLines;
    const Laid kept = Lay(u"a\nb\nc", low);
    EXPECT_FALSE(kept.fitted);
    EXPECT_EQ(kept.lines.size(), 3u);
}

TEST_F(TextLayoutTest, QuadsMaterialsAndLimits)
{
    // A quad of size 20, width 2, height 1: 40 units wide, and the format after it unchanged.
    const Laid quad = Lay(u"<quad size=20 width=2 height=1>a");
    EXPECT_FLOAT_EQ(quad.vertices[1].position.x - quad.vertices[0].position.x, 40.0f);
    EXPECT_FLOAT_EQ(quad.vertices[3].position.y - quad.vertices[0].position.y, 20.0f);
    EXPECT_FLOAT_EQ(quad.pens[31].x, 40.0f);
    EXPECT_FLOAT_EQ(quad.advances[31], Advance('a')) << "size 16 again";

    // Materials above 7 fall back to material 0 with a warning.
    m_Log.Clear();
    const Laid materials = Lay(u"<material=8>a</material>");
    EXPECT_EQ(m_Log.Count("Only 8 materials are allowed per TextMesh."), 1u);
    EXPECT_EQ(materials.indices.size(), 6u);

    // 16,383 characters are cut to 16,382 with an error; lone surrogates lay out as codes.
    m_Log.Clear();
    const std::u16string longText(16383, u'a');
    const Laid cutText = Lay(longText);
    EXPECT_EQ(m_Log.Count("String too long for TextMeshGenerator. Cutting off characters."), 1u);
    EXPECT_EQ(cutText.vertexCount, 4u * 16383u);
    const Laid surrogates = Lay(std::u16string(u"a") + char16_t(0xD800) + u"b" + char16_t(0xDC00));
    EXPECT_EQ(surrogates.vertexCount, 20u);
    EXPECT_EQ(surrogates.indices.size(), 24u);

    // NaN scales and sizes from scripts give defined results.
    TextLayoutSettings odd;
    odd.sizeScale = std::nanf("");
    odd.lineSpacing = std::nanf("");
    odd.characterScale = -1.0f;
    odd.sizeRatio = std::nanf("");
    const Laid nan = Lay(u"<size=20>a</size>\nb", odd);
    EXPECT_TRUE(nan.fitted);
    EXPECT_EQ(nan.lines.size(), 2u);
    for (const TextVertex& v : nan.vertices)
    {
        ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y));
    }
}
