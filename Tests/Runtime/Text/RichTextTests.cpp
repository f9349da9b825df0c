// Rich-text markup: strings to the format changes they give, or to none when the markup is
// dropped, and the format stack the changes are applied to.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "Runtime/Text/RichText.h"

namespace
{
using RichText::FormatChange;

std::vector<FormatChange> ParseText(const std::u16string& text)
{
    RichText::FormatChanges changes;
    RichText::Parse(reinterpret_cast<const uint16_t*>(text.data()), static_cast<int32_t>(text.size()), changes);
    return std::vector<FormatChange>(changes.begin(), changes.end());
}

// A change as (start, length, flags) plus its one value of interest.
struct Expected
{
    int32_t start, length, flags;
    int32_t size = 0;
    uint32_t color = 0xFFFFFFFFu; // r, g, b, a in memory order
};
} // namespace

TEST(RichText, StringsToFormatChangesOrDropped)
{
    constexpr int32_t C = RichText::kFormatClosing;
    struct Case
    {
        const char16_t* text;
        std::vector<Expected> changes; // empty: all markup dropped (or none there)
    };
    const Case cases[] = {
        {u"<b>x</b>", {{0, 3, 1}, {4, 4, C | 1}}},
        {u"<B>x</b>", {{0, 3, 1}, {4, 4, C | 1}}},                         // names ignore case
        {u"<I>x</I>", {{0, 3, 2}, {4, 4, C | 2}}},
        {u"<b>x</b=>", {}},                                                // "</b=" is no tag: b stays open
        {u"<b><i>x</b></i>", {}},                                          // crossed nesting
        {u"<b>x", {}},                                                     // never closed
        {u"<x=5>x", {}},                                                   // closes nothing
        {u"</b>x", {}},
        {u"<size=12px>x</size>", {{0, 11, 8, 12}, {12, 7, C | 8}}},       // digits then letters
        {u"<size= -4>x</size>", {{0, 10, 8, 0}, {11, 7, C | 8}}},         // negative: the font's size
        {u"<size=99999999999>x</size>", {{0, 18, 8, INT_MAX}, {19, 7, C | 8}}},
        {u"<size=>x</size>", {{0, 7, 8, 0}, {8, 7, C | 8}}},
        {u"<color=#ff8000>c</color>", {{0, 15, 4, 0, 0xFF0080FFu}, {16, 8, C | 4}}},
        {u"<color=\"red\">c</color>", {{0, 13, 4, 0, 0xFF0000FFu}, {14, 8, C | 4}}}, // quoted
        {u"<color='#00F'>c</color>", {{0, 14, 4, 0, 0xFFFF0000u}, {15, 8, C | 4}}},
        {u"<color=nonsense>c</color>", {{0, 16, 4, 0, 0xFFFFFFFFu}, {17, 8, C | 4}}}, // white
        {u"<quad size=20 width=2 height=1>", {{0, 31, 32 | 8, 20}, {0, 0, C | 32 | 8, 20}}},
        {u"a<quad>b", {{1, 6, 32}, {1, 0, C | 32}}},
        {u"a < b > c", {}},                                                // no name after "<"
        {u"<b", {}},
        {u"<", {}},
    };
    for (const Case& c : cases)
    {
        const std::u16string text(c.text);
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        const std::vector<FormatChange> got = ParseText(text);
        ASSERT_EQ(got.size(), c.changes.size());
        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_EQ(got[i].startIndex, c.changes[i].start) << i;
            EXPECT_EQ(got[i].length, c.changes[i].length) << i;
            EXPECT_EQ(got[i].flags, c.changes[i].flags) << i;
            if (got[i].flags & RichText::kFormatSize)
            {
                EXPECT_EQ(got[i].size, c.changes[i].size) << i;
            }
            if ((got[i].flags & RichText::kFormatColor) && !got[i].IsClosing())
            {
                EXPECT_EQ(got[i].color.GetUInt32(), c.changes[i].color) << i;
            }
        }
    }
}

TEST(RichText, QuadAttributesAndTheStack)
{
    const std::vector<FormatChange> quad = ParseText(u"<quad material=2 x=0.25 y=0.5 width=0.5 height=0.25 color=#00ff00>");
    ASSERT_EQ(quad.size(), 2u);
    EXPECT_EQ(quad[0].flags, 32 | 16 | 4);
    EXPECT_EQ(quad[0].material, 2);
    EXPECT_FLOAT_EQ(quad[0].quadX, 0.25f);
    EXPECT_FLOAT_EQ(quad[0].quadY, 0.5f);
    EXPECT_FLOAT_EQ(quad[0].quadWidth, 0.5f);
    EXPECT_FLOAT_EQ(quad[0].quadHeight, 0.25f);

    RichText::FormatStack stack;
    RichText::InitStack(stack, ColorRGBA32(1, 2, 3, 4), 16, 2);
    ASSERT_EQ(stack.size(), 1u);
    for (const FormatChange& change : ParseText(u"<b><size=30><color=red><material=3>x</material></color></size></b>"))
    {
        RichText::Apply(stack, change);
        if (!change.IsClosing() && (change.flags & RichText::kFormatMaterial))
        {
            EXPECT_EQ(stack.back().style, 3);
            EXPECT_EQ(stack.back().size, 30);
            EXPECT_EQ(stack.back().color, ColorRGBA32(255, 0, 0, 255));
            EXPECT_EQ(stack.back().material, 3);
        }
    }
    ASSERT_EQ(stack.size(), 1u);
    EXPECT_EQ(stack.back().style, 2);
    EXPECT_EQ(stack.back().size, 16);
    // A stray closing change never pops the base entry.
    FormatChange closing;
    closing.flags = RichText::kFormatClosing | RichText::kFormatBold;
    RichText::Apply(stack, closing);
    EXPECT_EQ(stack.size(), 1u);
}
