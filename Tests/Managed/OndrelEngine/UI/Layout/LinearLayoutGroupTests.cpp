// Row and column groups: the stacking axis's totals, shares and alignment, the cross axis's
// sizing and alignment, an empty group, and layout sources that report sizes that are not finite.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/UI/Layout/LinearLayoutGroup.h"
#include "Tests/Managed/OndrelEngine/UI/Layout/LayoutTestSupport.h"

namespace LinearLayoutGroupTests
{
using namespace LayoutTestSupport;
using OndrelEngine::TextAnchor;

// Checks row and column groups by arithmetic: each test builds a root of known size, adds a group
// and children with fixed layout sources, and compares the outcome with numbers worked out by
// hand. Settings and children must be in place before Rebuild, which runs the layout at once; the
// totals are then read from the group and the placements from the children's rects. The fixture
// adds just a padding helper, and the inherited tear-down empties the shared layout queue between
// tests.
class LinearLayoutCase : public LayoutCase
{
protected:
    // Arguments run left, right, top, bottom, so Padding(3, 4, 7, 9) adds 7 across and 16 down.
    mr::Ref<OndrelEngine::RectOffset> Padding(int32_t left, int32_t right, int32_t top, int32_t bottom)
    {
        mr::Ref<OndrelEngine::RectOffset> padding = mr::New<OndrelEngine::RectOffset>();
        padding->set_left(left);
        padding->set_right(right);
        padding->set_top(top);
        padding->set_bottom(bottom);
        return padding;
    }
};

TEST_F(LinearLayoutCase, RowNumbers)
{
    // Spacing 5, three children of minimum width 10 and preferred width 50, no padding.
    struct Row
    {
        bool expand;
        TextAnchor alignment;
        float width;
        float childWidth;
        float x[3];
    };
    // The totals are 3 * 10 + 2 * 5 = 40 minimum and 160 preferred. Width 200 leaves 40 over,
    // which right alignment puts before the first child and expanding splits as 13.333 each. Width
    // 100 lies halfway between the totals, so children get 10 + 0.5 * 40 = 30. Width 30 is below
    // the minimum, so they stay at 10 and overflow.
    const Row rows[] = {
        {false, TextAnchor::UpperLeft, 200, 50, {0, 55, 110}},
        {false, TextAnchor::UpperRight, 200, 50, {40, 95, 150}},
        {false, TextAnchor::UpperLeft, 100, 30, {0, 35, 70}},
        {false, TextAnchor::UpperLeft, 30, 10, {0, 15, 30}},
        {true, TextAnchor::UpperLeft, 200, 63.333f, {0, 68.333f, 136.667f}},
        {true, TextAnchor::UpperRight, 200, 63.333f, {0, 68.333f, 136.667f}}, // stretching: not aligned
    };
    for (const Row& row : rows)
    {
        const std::string label = std::to_string(row.width) + (row.expand ? " expand" : "") + " anchor " + std::to_string(int(row.alignment));
        GameObject& root = Node("row", nullptr, row.width, 40);
        mr::Ref<RowLayoutGroup> group = Add<RowLayoutGroup>(root);
        group->set_spacing(5);
        group->set_expandChildWidth(row.expand);
        group->set_childAlignment(row.alignment);
        // A braced list is evaluated left to right, so a, b and c become siblings in the order
        // that x lists them.
        GameObject* children[] = {&Sized("a", root, 10, 50, -1), &Sized("b", root, 10, 50, -1), &Sized("c", root, 10, 50, -1)};
        Rebuild(root);
        EXPECT_EQ(group->MinimumWidth(), 40.0f) << label;
        EXPECT_EQ(group->PreferredWidth(), 160.0f) << label;
        // The sources report a stretch of -1, which adds nothing; expanding counts each child as
        // 1.
        EXPECT_EQ(group->StretchWidth(), row.expand ? 3.0f : 0.0f) << label;
        for (int i = 0; i < 3; ++i)
        {
            // The tolerance covers the thirds, which the table rounds to three decimals.
            EXPECT_NEAR(Width(*children[i]), row.childWidth, 0.01f) << label << " child " << i;
            EXPECT_NEAR(Left(*children[i]), row.x[i], 0.01f) << label << " child " << i;
        }
        W(root)->SetActive(false);
    }
}

TEST_F(LinearLayoutCase, ColumnCrossAxis)
{
    // Width 200 with left and right padding 10; a child of preferred width 80.
    struct Row
    {
        const char* name;
        bool expand, control;
        TextAnchor alignment;
        float width, x;
    };
    // The inner width is 200 - 10 - 10 = 180. Centring a child of 80 gives 10 + (180 - 80) / 2 =
    // 60.
    const Row rows[] = {
        {"fixed", false, true, TextAnchor::UpperLeft, 80, 10},
        {"fixed centred", false, true, TextAnchor::UpperCenter, 80, 60},
        {"expand", true, true, TextAnchor::UpperLeft, 180, 10},
        {"own width centred", true, false, TextAnchor::UpperCenter, 30, 10 + (180 - 30) * 0.5f},
    };
    for (const Row& row : rows)
    {
        GameObject& root = Node("column", nullptr, 200, 300);
        mr::Ref<ColumnLayoutGroup> group = Add<ColumnLayoutGroup>(root);
        group->set_padding(Padding(10, 10, 0, 0));
        group->set_expandChildWidth(row.expand);
        group->set_controlChildWidth(row.control);
        group->set_childAlignment(row.alignment);
        GameObject& child = Sized("child", root, -1, 80, -1, 20, 20, -1);
        // Replaces the default width of 100. Just the last row, where the group doesn't control
        // width, keeps this 30.
        R(child)->set_sizeDelta(Vector2(30, 20));
        Rebuild(root);
        EXPECT_FLOAT_EQ(Width(child), row.width) << row.name;
        EXPECT_FLOAT_EQ(Left(child), row.x) << row.name;
        W(root)->SetActive(false);
    }

    // No children: the stacking axis's totals are the padding, with no stretch.
    GameObject& empty = Node("empty", nullptr, 200, 300);
    mr::Ref<ColumnLayoutGroup> group = Add<ColumnLayoutGroup>(empty);
    group->set_padding(Padding(3, 4, 7, 9));
    Rebuild(empty);
    EXPECT_EQ(group->MinimumHeight(), 16.0f);
    EXPECT_EQ(group->PreferredHeight(), 16.0f);
    EXPECT_EQ(group->StretchHeight(), 0.0f);
    EXPECT_EQ(group->MinimumWidth(), 7.0f);
}

TEST_F(LinearLayoutCase, ASizeThatIsNotFiniteCountsAsZeroAndLogsOnce)
{
    GameObject& root = Node("row", nullptr, 200, 40);
    mr::Ref<RowLayoutGroup> group = Add<RowLayoutGroup>(root);
    group->set_expandChildWidth(false);
    group->set_spacing(5);
    const float inf = std::numeric_limits<float>::infinity();
    GameObject& first = Sized("first", root, 10, 50, -1);
    GameObject& broken = Sized("broken", root, 10, inf, -1);
    GameObject& last = Sized("last", root, 10, 50, -1);
    // The layout query takes infinity as a value (NaN it reads as no value).
    W(broken)->GetComponent<UIFixture::SizeSource>()->stretchWidth = std::numeric_limits<float>::quiet_NaN();
    Rebuild(root);
    // The second pass meets the same bad value again, so the single log entry expected below
    // covers both passes.
    Rebuild(root);
    EXPECT_EQ(group->PreferredWidth(), 50.0f + 5 + 0 + 5 + 50); // the infinite preferred width counts as 0
    for (GameObject* child : {&first, &broken, &last})
    {
        EXPECT_TRUE(std::isfinite(Left(*child))) << Name(W(*child));
        EXPECT_TRUE(std::isfinite(Width(*child))) << Name(W(*child));
    }
    // Compares with the width the broken child really got, so it checks that spacing carries on
    // after it without fixing that width.
    EXPECT_FLOAT_EQ(Left(last), Left(broken) + Width(broken) + 5);
    EXPECT_EQ(Logged("not finite"), 1u);
}
} // namespace LinearLayoutGroupTests
