// The managed text generator's native side: best-fit sizing, overflows, the extents a scale
// factor gives, anchoring around the pivot, and script values that are not numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Runtime/Text/NativeTextGenerator.h"
#include "Tests/Runtime/Text/TextTestSupport.h"

namespace
{
using namespace TextTest;
using TextRendering::NativeTextGenerator;
using TextRendering::TextGenerationRequest;

class NativeTextGeneratorTest : public TextFixture
{
protected:
    void SetUp() override
    {
        TextFixture::SetUp();
        if (!IsSkipped())
            m_Font = MakeDynamicFont("DejaVuSans.ttf", 16);
    }
    TextGenerationRequest Request(const std::u16string& text)
    {
        m_Text = text;
        TextGenerationRequest r;
        r.text = reinterpret_cast<const uint16_t*>(m_Text.data());
        r.length = static_cast<int32_t>(m_Text.size());
        r.font = m_Font;
        r.fontSize = 16;
        r.extentsX = 400.0f;
        r.extentsY = 100.0f;
        r.pivotX = r.pivotY = 0.5f;
        return r;
    }
    // The vertices' horizontal and vertical ranges.
    static Rectf Bounds(const NativeTextGenerator& g)
    {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const TextRendering::TextVertex& v : g.GetVertices())
        {
            x0 = std::min(x0, v.position.x);
            x1 = std::max(x1, v.position.x);
            y0 = std::min(y0, v.position.y);
            y1 = std::max(y1, v.position.y);
        }
        return Rectf{x0, y0, x1 - x0, y1 - y0};
    }

    TextRendering::Font* m_Font = nullptr;
    std::u16string m_Text;
};
} // namespace

TEST_F(NativeTextGeneratorTest, BestFitOverflowsAndExtents)
{
    // Find the largest size at which the text fits one 200-wide line, then ask best fit for it.
    const std::u16string text = u"Brelloq harbour";
    int32_t fitting = 0;
    for (int32_t size = 10; size <= 40; ++size)
    {
        NativeTextGenerator probe;
        TextGenerationRequest r = Request(text);
        r.fontSize = size;
        r.extentsX = 200.0f;
        r.extentsY = 40.0f;
        uint32_t flags = 0;
        if (probe.Populate(r, flags))
            fitting = size;
    }
    ASSERT_GT(fitting, 10);
    ASSERT_LT(fitting, 40);
    struct Case
    {
        const char* what;
        bool bestFit;
        int32_t requested, vertical, horizontal;
        int32_t want;
    };
    const Case cases[] = {
        {"best fit 10..40 from 40 lands on the largest size that fits", true, 40, 0, 0, fitting},
        {"best fit keeps a size that fits", true, 10, 0, 0, fitting},
        {"both overflows turn best fit off", true, 40, 1, 1, 40},
        {"without best fit the size is kept", false, 40, 0, 0, 40},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        NativeTextGenerator g;
        TextGenerationRequest r = Request(text);
        r.bestFit = c.bestFit;
        r.bestFitMinSize = 10;
        r.bestFitMaxSize = 40;
        r.fontSize = c.requested;
        r.extentsX = 200.0f;
        r.extentsY = 40.0f;
        r.verticalOverflow = c.vertical;
        r.horizontalOverflow = c.horizontal;
        uint32_t flags = 0;
        g.Populate(r, flags);
        EXPECT_TRUE(g.IsValid());
        EXPECT_EQ(g.GetBestFitSize(), c.want);
    }

    // Extents of 100 x 20 at scale factor 2 wrap at 200.0001 layout units.
    NativeTextGenerator scaled;
    TextGenerationRequest r = Request(u"aaaa aaaa aaaa aaaa aaaa aaaa aaaa");
    r.extentsX = 100.0f;
    r.extentsY = 20.0f;
    r.scaleFactor = 2.0f;
    r.verticalOverflow = 1;
    uint32_t flags = 0;
    scaled.Populate(r, flags);
    EXPECT_FLOAT_EQ(scaled.GetAnchoringWidth(), 200.0001f);
    EXPECT_GT(scaled.GetLines().size(), 1u);
    for (const TextRendering::TextCharInfo& c : scaled.GetCharacters())
    {
        EXPECT_LE(c.cursorX + c.charWidth, 100.0001f + 1e-3f) << "every line inside 200 units around the centre";
    }
}

TEST_F(NativeTextGeneratorTest, AnchoringAndOddInput)
{
    // Anchor 4 (middle-centre) with pivot (0.5, 0.5): the text centred on the origin, y up.
    NativeTextGenerator centred;
    TextGenerationRequest r = Request(u"Brelloq");
    r.anchor = 4;
    uint32_t flags = 0;
    ASSERT_TRUE(centred.Populate(r, flags));
    const Rectf b = Bounds(centred);
    EXPECT_NEAR(b.x + b.width * 0.5f, 0.0f, 1.0f);
    EXPECT_NEAR(b.y + b.height * 0.5f, 0.0f, 4.0f);
    EXPECT_EQ(centred.GetCharacters().size(), 8u);
    EXPECT_EQ(centred.GetVertices().size(), 32u);
    ASSERT_EQ(centred.GetLines().size(), 1u);
    EXPECT_GT(centred.GetLines()[0].topY, 0.0f) << "the line's top above the origin";

    // Upper-left with pivot (0, 1): the text hangs from the origin to the right and down.
    NativeTextGenerator corner;
    r.anchor = 0;
    r.pivotX = 0.0f;
    r.pivotY = 1.0f;
    corner.Populate(r, flags);
    const Rectf c = Bounds(corner);
    EXPECT_NEAR(c.x, 0.0f, 2.0f);
    EXPECT_LE(c.y + c.height, 0.5f);

    // NaN extents, pivots and scale, a negative size and a missing font: defined results.
    NativeTextGenerator odd;
    r.extentsX = std::nanf("");
    r.pivotX = std::nanf("");
    r.scaleFactor = std::nanf("");
    r.fontSize = -5;
    odd.Populate(r, flags);
    EXPECT_TRUE(odd.IsValid());
    for (const TextRendering::TextVertex& v : odd.GetVertices())
    {
        ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y));
    }
    r.font = nullptr;
    EXPECT_FALSE(odd.Populate(r, flags));
    EXPECT_EQ(flags, 4u);
    EXPECT_FALSE(odd.IsValid());
}
