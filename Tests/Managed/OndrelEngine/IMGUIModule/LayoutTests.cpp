// Layout entries and groups: the measuring and placing edge cases as one table, random trees
// against the plain double-precision model (rounded where children receive their sizes, positions
// accumulating unrounded), option kinds and their value types, the wrapped-content entry measured
// at the width placed in the same pass, and the cursor past the last child.
#include <random>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/IMGUIModule/GUILayoutUtility.h"
#include "Platform/ManagedRuntime/Boxing.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Tests/Managed/OndrelEngine/IMGUIModule/IMGUIModuleTestSupport.h"
#include "Tests/Support/Managed/IMGUIFixture/PlainLayout.h"

namespace IMGUILayoutTests
{
namespace OE = OndrelEngine;
using Fake = ScriptingTestHarness::FakeInternalCall;
using IMGUIModuleTest::GUIWorld;
using IMGUIModuleTest::ThrownMessage;
using OE::LayoutEntry;
using OE::LayoutGroup;
using OE::LayoutOption;

::GUIStyle& RecordOf(const mr::Ref<OE::GUIStyle>& style)
{
    // Gives direct access to the native record that the managed style points to, so a test can set
    // its fields without the managed setters.
    return *reinterpret_cast<::GUIStyle*>(style->m_OwnedNativePtr.m_Value);
}

// Filled by position, in the order margin left, margin right, padding left, padding right,
// stretch. {4, 2, 0, 0, false} is thus a left margin of 4 and a right margin of 2.
struct StyleSpec
{
    int32_t marginLeft = 0, marginRight = 0, paddingLeft = 0, paddingRight = 0;
    bool stretchWidth = false;
};

mr::Ref<OE::GUIStyle> MakeStyle(const StyleSpec& spec)
{
    mr::Ref<OE::GUIStyle> style = mr::New<OE::GUIStyle>();
    ::GUIStyle& record = RecordOf(style);
    record.margin.left = spec.marginLeft;
    record.margin.right = spec.marginRight;
    record.padding.left = spec.paddingLeft;
    record.padding.right = spec.paddingRight;
    record.stretchWidth = spec.stretchWidth;
    // Set for every style made here, so no height in these tests grows by the style's stretch.
    record.stretchHeight = false;
    return style;
}

// Makes an entry with a fixed height of 10. The stretch is written after construction and so
// replaces whatever the constructor took from the style; the default of 0 gives an entry that does
// not stretch even under a stretching style.
mr::Ref<LayoutEntry> Entry(float minWidth, float maxWidth, mr::Ref<OE::GUIStyle> style, int32_t stretch = 0)
{
    mr::Ref<LayoutEntry> entry = mr::New<LayoutEntry>(minWidth, maxWidth, 10.0f, 10.0f, style);
    entry->widthStretch = stretch;
    return entry;
}

// Without a style the group keeps the one it was constructed with, and the first row of the table
// below relies on that being the empty style.
mr::Ref<LayoutGroup> Group(bool vertical, mr::Ref<OE::GUIStyle> style = nullptr)
{
    mr::Ref<LayoutGroup> group = mr::New<LayoutGroup>();
    if (style)
        group->set_entryStyle(style);
    group->vertical = vertical;
    return group;
}

mr::Ref<OE::LayoutOption> Option(int32_t kind, mr::Ref<mr::Object> value)
{
    return mr::New<LayoutOption>(kind, value);
}

// Takes options that are already boxed, so one list can mix float and int32_t values. The order of
// the list is kept.
OE::LayoutOptions Options(std::initializer_list<mr::Ref<LayoutOption>> list)
{
    OE::LayoutOptions options = OE::LayoutOptions::New(static_cast<int32_t>(list.size()));
    int32_t i = 0;
    for (const mr::Ref<LayoutOption>& option : list)
        options[i++] = option;
    return options;
}

TEST(IMGUILayoutGroups, EdgeCasesOfMeasuringAndPlacing)
{
    GUIWorld world;
    const mr::Ref<OE::GUIStyle> plain = MakeStyle({});
    struct Row
    {
        const char* name;
        std::function<void()> check;
    };
    // Each row builds its own groups and shares only the plain style, which none of them changes,
    // so the rows do not depend on their order.
    const Row rows[] = {
        {"the empty style moves the children's margins out to the group",
            [&] {
                mr::Ref<LayoutGroup> group = Group(true);
                const mr::Ref<OE::GUIStyle> margins = MakeStyle({4, 2, 0, 0, false});
                group->AddEntry(Entry(20.0f, 20.0f, margins));
                group->AddEntry(Entry(20.0f, 30.0f, margins));
                group->ComputeWidth();
                // The margins 4 and 2 are not part of the children's width; they appear as the
                // group's own margin in the next two checks.
                EXPECT_EQ(group->childWidthMin, 20.0f);
                EXPECT_EQ(group->groupMargin->get_left(), 4);
                EXPECT_EQ(group->groupMargin->get_right(), 2);
                group->PlaceHorizontally(10.0f, 50.0f);
                // The child starts at the group's x, 10 and not 14, because the left margin of 4
                // now belongs to the group and its parent has to apply it.
                EXPECT_EQ(group->children->get_Item(0)->placedRect.m_XMin, 10.0f);
                EXPECT_EQ(group->children->get_Item(1)->placedRect.m_XMin, 10.0f);
                // The group is 50 wide, but the child has no stretch and stops at its maximum of
                // 30.
                EXPECT_EQ(group->children->get_Item(1)->placedRect.m_Width, 30.0f);
            }},
        {"t = 1 in 100 and t = 0.5 in 80",
            [&] {
                // t is how far the width lies between the sum of the minima, 60, and the sum of
                // the maxima, 100. For 80 it is (80 − 60) / (100 − 60) = 0.5, so the first two get
                // 20 + 0.5 × 20 = 30, and the third, whose limits are equal, stays at 20 and
                // starts at 60. For 100 each child gets its maximum.
                for (const auto& [width, w0, w1, w2, x2] : {std::tuple{100.0f, 40.0f, 40.0f, 20.0f, 80.0f}, {80.0f, 30.0f, 30.0f, 20.0f, 60.0f}})
                {
                    mr::Ref<LayoutGroup> group = Group(false);
                    group->AddEntry(Entry(20.0f, 40.0f, plain));
                    group->AddEntry(Entry(20.0f, 40.0f, plain));
                    group->AddEntry(Entry(20.0f, 20.0f, plain));
                    group->ComputeWidth();
                    group->PlaceHorizontally(0.0f, width);
                    EXPECT_EQ(group->children->get_Item(0)->placedRect.m_Width, w0) << width;
                    EXPECT_EQ(group->children->get_Item(1)->placedRect.m_Width, w1) << width;
                    EXPECT_EQ(group->children->get_Item(2)->placedRect.m_Width, w2) << width;
                    EXPECT_EQ(group->children->get_Item(1)->placedRect.m_XMin, w0) << width;
                    EXPECT_EQ(group->children->get_Item(2)->placedRect.m_XMin, x2) << width;
                }
            }},
        {"the space beyond every maximum goes to the stretching child",
            [&] {
                mr::Ref<LayoutGroup> group = Group(false);
                group->AddEntry(Entry(20.0f, 30.0f, plain));
                group->AddEntry(Entry(20.0f, 20.0f, plain, 1));
                group->ComputeWidth();
                EXPECT_EQ(group->childWidthMax, 50.0f);
                // The maxima add up to 50, so 40 is left over. The first child has no stretch and
                // stays at 30; the second takes it all, 20 + 40 = 60.
                group->PlaceHorizontally(0.0f, 90.0f);
                EXPECT_EQ(group->children->get_Item(0)->placedRect.m_Width, 30.0f);
                EXPECT_EQ(group->children->get_Item(1)->placedRect.m_Width, 60.0f);
            }},
        {"facing margins 6 and 4 give a gap of 6",
            [&] {
                mr::Ref<LayoutGroup> group = Group(false);
                group->AddEntry(Entry(20.0f, 20.0f, MakeStyle({0, 6, 0, 0, false})));
                group->AddEntry(Entry(20.0f, 20.0f, MakeStyle({4, 0, 0, 0, false})));
                group->ComputeWidth();
                // Neighbouring margins overlap rather than add: 20 + max(6, 4) + 20 = 46, and the
                // second child starts at 20 + 6 = 26.
                EXPECT_EQ(group->childWidthMin, 46.0f);
                group->PlaceHorizontally(0.0f, 46.0f);
                EXPECT_EQ(group->children->get_Item(1)->placedRect.m_XMin, 26.0f);
            }},
        {"12.5 is placed at 12 and 13.5 at 14",
            [&] {
                // Halves round to the even number, so 12.5 becomes 12. The running position keeps
                // its fraction: the third child starts at 12.5 + 1 = 13.5, which rounds to 14.
                // Adding up rounded widths would give 13.
                mr::Ref<LayoutGroup> group = Group(false);
                group->AddEntry(Entry(12.5f, 12.5f, plain));
                group->AddEntry(Entry(1.0f, 1.0f, plain));
                group->AddEntry(Entry(5.0f, 5.0f, plain));
                group->ComputeWidth();
                group->PlaceHorizontally(0.0f, 18.5f);
                EXPECT_EQ(group->children->get_Item(0)->placedRect.m_Width, 12.0f);
                EXPECT_EQ(group->children->get_Item(1)->placedRect.m_XMin, 12.0f);
                EXPECT_EQ(group->children->get_Item(2)->placedRect.m_XMin, 14.0f);
            }},
        {"an empty group measures its style's horizontal padding",
            [&] {
                mr::Ref<LayoutGroup> group = Group(true, MakeStyle({0, 0, 3, 5, false}));
                group->ComputeWidth();
                // With no children, the padding is all that is left: 3 + 5 = 8.
                EXPECT_EQ(group->widthMin, 8.0f);
                EXPECT_EQ(group->widthMax, 8.0f);
            }},
        {"WidthMax 50 over widthMin 80",
            [&] {
                mr::Ref<LayoutEntry> entry = mr::New<LayoutEntry>(80.0f, 100.0f, 0.0f, 0.0f, MakeStyle({0, 0, 0, 0, true}),
                    Options({Option(LayoutOption::WidthMax, mr::Box(50.0f))}));
                // A maximum below the minimum pulls the minimum down with it, from 80 to 50, so
                // the two stay in order. It also clears the stretch that the style asked for.
                EXPECT_EQ(entry->widthMin, 50.0f);
                EXPECT_EQ(entry->widthMax, 50.0f);
                EXPECT_EQ(entry->widthStretch, 0);
            }},
        {"a group that scrolls across reports at most 32 unless an option fixed its minimum",
            [&] {
                mr::Ref<OE::ScrollLayoutGroup> group = mr::New<OE::ScrollLayoutGroup>();
                group->AddEntry(Entry(100.0f, 120.0f, plain));
                group->ComputeWidth();
                // The content needs 100, but a scrolling group can be narrower than its content,
                // so it asks its parent for 32 and keeps the real minimum in fullWidthMin.
                EXPECT_EQ(group->widthMin, 32.0f);
                EXPECT_EQ(group->fullWidthMin, 100.0f);
                mr::Ref<OE::ScrollLayoutGroup> fixed = mr::New<OE::ScrollLayoutGroup>();
                fixed->AddEntry(Entry(100.0f, 120.0f, plain));
                // Must come before ComputeWidth, which has to know that the minimum was given. The
                // 80 then stands, neither cut to 32 nor raised to the content's 100.
                fixed->ApplyOptionList(Options({Option(LayoutOption::WidthMin, mr::Box(80.0f))}));
                fixed->ComputeWidth();
                EXPECT_EQ(fixed->widthMin, 80.0f);
                // Narrower than its content: the bar is needed and the content keeps its width.
                group->PlaceHorizontally(0.0f, 60.0f);
                EXPECT_TRUE(group->barXNeeded);
                EXPECT_EQ(group->viewWidth, 100.0f);
                EXPECT_EQ(group->placedRect.m_Width, 60.0f);
            }},
        {"PlaceVertically of an empty group stores the rectangle only",
            [&] {
                mr::Ref<LayoutGroup> group = Group(true);
                // Called without ComputeHeight first: with no children there is nothing to measure
                // or distribute.
                group->PlaceVertically(7.0f, 9.0f);
                EXPECT_EQ(group->placedRect.m_YMin, 7.0f);
                EXPECT_EQ(group->placedRect.m_Height, 9.0f);
            }},
        {"a row of 100 children of 10.5 ends at 1050",
            [&] {
                mr::Ref<LayoutGroup> group = Group(false);
                for (int i = 0; i < 100; ++i)
                    group->AddEntry(Entry(10.5f, 10.5f, plain));
                group->ComputeWidth();
                group->PlaceHorizontally(0.0f, 1050.0f);
                const OE::Rect last = group->children->get_Item(99)->placedRect;
                // The last child starts at 99 × 10.5 = 1039.5, rounded to 1040, and its width
                // rounds to 10, which ends at 1050. If the rounded widths were added up instead,
                // the row would end at 1000.
                EXPECT_EQ(last.m_XMin + last.m_Width, 1050.0f);
            }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        row.check();
    }
}

// ---- random trees against the plain model

struct RandomTree
{
    // The one source of randomness, also used by the test for the sizes. Each draw shifts the ones
    // after it, so adding, removing or reordering a draw changes all the trees that follow.
    std::mt19937 random;
    // The nodes keep pointers into this vector, so it must not be resized once a tree is built.
    std::vector<PlainLayout::Style> styles;
    // Runs parallel to styles: the same index gives the same style in the other form.
    std::vector<mr::Ref<OE::GUIStyle>> managed;

    explicit RandomTree(uint32_t seed) : random(seed)
    {
        styles.resize(6);
        // Index 0 is the empty style, which the model has to know by a flag because the layout
        // treats its margins differently.
        managed.push_back(OE::GUIStyle::get_emptyStyle());
        styles[0].empty = true;
        styles[0].stretchWidth = true;
        std::uniform_int_distribution<int32_t> edge(0, 6);
        for (size_t i = 1; i < styles.size(); ++i)
        {
            PlainLayout::Style& s = styles[i];
            // A braced list is evaluated from left to right, so the four draws reach the same
            // edges in each run.
            s.margin = {edge(random), edge(random), edge(random), edge(random)};
            s.padding = {edge(random), edge(random), edge(random), edge(random)};
            // Styles 2 and 4 stretch across, style 3 stretches down, and style 5 has a fixed width
            // of 64, so the trees mix these cases.
            s.stretchWidth = i % 2 == 0;
            s.stretchHeight = i % 3 == 0;
            s.fixedWidth = i == 5 ? 64.0 : 0.0;
            mr::Ref<OE::GUIStyle> style = mr::New<OE::GUIStyle>();
            ::GUIStyle& r = RecordOf(style);
            r.margin = {s.margin.left, s.margin.right, s.margin.top, s.margin.bottom};
            r.padding = {s.padding.left, s.padding.right, s.padding.top, s.padding.bottom};
            r.stretchWidth = s.stretchWidth;
            r.stretchHeight = s.stretchHeight;
            r.fixedWidth = static_cast<float>(s.fixedWidth);
            managed.push_back(style);
        }
    }

    // A random node of both forms; halves in the sizes exercise the rounding.
    mr::Ref<LayoutEntry> Build(PlainLayout::Node& node, int depth)
    {
        // Every property is set on the model node and on the managed entry from the same draw. One
        // that reached a single side would show up as a difference in Compare.
        std::uniform_int_distribution<int32_t> pick(0, static_cast<int32_t>(styles.size()) - 1);
        const size_t styleIndex = static_cast<size_t>(pick(random));
        node.style = &styles[styleIndex];
        // At depth 3 every node is a leaf, which ends the recursion. Above that, about two in
        // three become groups. The depth test comes first, so at depth 3 no number is drawn for
        // the choice.
        node.group = depth < 3 && random() % 3 != 0;
        if (node.group)
        {
            node.vertical = random() % 2 == 0;
            node.gap = static_cast<double>(random() % 3);
            PlainLayout::ApplyStyle(node);
            mr::Ref<LayoutGroup> group = mr::New<LayoutGroup>();
            group->set_entryStyle(managed[styleIndex]);
            group->vertical = node.vertical;
            group->gap = static_cast<float>(node.gap);
            // Between 0 and 5 children, so empty groups occur too.
            const int count = static_cast<int>(random() % 6);
            // Sized before the loop, because Build receives a reference to each child; growing the
            // vector during the loop would leave the pending references dangling.
            node.children.resize(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i)
                group->AddEntry(Build(node.children[static_cast<size_t>(i)], depth + 1));
            return group;
        }
        std::uniform_int_distribution<int32_t> halves(0, 120);
        // Axis 0 is the width and axis 1 the height.
        for (int a = 0; a < 2; ++a)
        {
            // The minimum is 0 to 60 in steps of a half, and the maximum adds 0 to 60 more, so it
            // cannot fall below the minimum. A float holds halves of this size exactly, so both
            // sides start from equal numbers.
            node.min[a] = halves(random) * 0.5;
            node.max[a] = node.min[a] + halves(random) * 0.5;
        }
        PlainLayout::ApplyStyle(node);
        // Drawn after ApplyStyle, so it replaces the stretch taken from the style, just as the
        // assignments after the constructor do on the managed entry.
        node.stretch[0] = static_cast<int32_t>(random() % 3);
        node.stretch[1] = static_cast<int32_t>(random() % 2);
        mr::Ref<LayoutEntry> entry = mr::New<LayoutEntry>(static_cast<float>(node.min[0]), static_cast<float>(node.max[0]),
            static_cast<float>(node.min[1]), static_cast<float>(node.max[1]), managed[styleIndex]);
        entry->widthStretch = node.stretch[0];
        entry->heightStretch = node.stretch[1];
        return entry;
    }
};

void Compare(const PlainLayout::Node& node, const mr::Ref<LayoutEntry>& entry, int& compared)
{
    const OE::Rect& r = entry->placedRect;
    // Exact equality is meant: the double result is narrowed to float and has to be the same
    // value. A failed ASSERT leaves just this call, not the callers above it.
    ASSERT_EQ(r.m_XMin, static_cast<float>(node.pos[0]));
    ASSERT_EQ(r.m_YMin, static_cast<float>(node.pos[1]));
    ASSERT_EQ(r.m_Width, static_cast<float>(node.size[0]));
    ASSERT_EQ(r.m_Height, static_cast<float>(node.size[1]));
    ++compared;
    if (!node.group)
        return;
    // The model's flag says that Build made a LayoutGroup here, so the entry can be taken as one
    // to reach its children.
    mr::Ref<LayoutGroup> group = mr::Ref<LayoutGroup>::FromObject(entry.ObjectStart());
    for (size_t i = 0; i < node.children.size(); ++i)
    {
        SCOPED_TRACE(i);
        Compare(node.children[i], group->children->get_Item(static_cast<int32_t>(i)), compared);
    }
}

TEST(IMGUILayoutGroups, RandomTreesMatchTheDoublePrecisionModel)
{
    GUIWorld world;
    RandomTree trees(20261220);
    int compared = 0;
    for (int i = 0; i < 1000; ++i)
    {
        SCOPED_TRACE(i);
        PlainLayout::Node reference;
        mr::Ref<LayoutEntry> root = trees.Build(reference, 0);
        const double width = static_cast<double>(trees.random() % 400) + 0.5 * (trees.random() % 2);
        const double height = static_cast<double>(trees.random() % 300);
        PlainLayout::Layout(reference, width, height);
        // Widths are measured and placed before heights are measured, because a height may depend
        // on the placed width, as it does for wrapped content.
        root->ComputeWidth();
        root->PlaceHorizontally(0.0f, static_cast<float>(width));
        root->ComputeHeight();
        root->PlaceVertically(0.0f, static_cast<float>(height));
        Compare(reference, root, compared);
        // ASSERT in Compare does not end this test, so it stops here at the first tree that
        // differs.
        if (HasFatalFailure())
            return;
    }
    // Guards against a run that compares almost nothing: 1000 trees must have given more than
    // three nodes each on average.
    EXPECT_GT(compared, 3000);
}

TEST(IMGUILayoutOptions, KindsValueTypesAndGroupOnlyRules)
{
    GUIWorld world;
    const mr::Ref<OE::GUIStyle> plain = MakeStyle({});
    // An unknown kind and the spacing kind change nothing on an entry.
    mr::Ref<LayoutEntry> entry = mr::New<LayoutEntry>(10.0f, 20.0f, 5.0f, 6.0f, plain,
        Options({Option(9, mr::Box(1.0f)), Option(LayoutOption::ChildSpacing, mr::Box(int32_t{7}))}));
    EXPECT_EQ(entry->widthMin, 10.0f);
    EXPECT_EQ(entry->widthMax, 20.0f);
    EXPECT_EQ(entry->heightMax, 6.0f);

    struct Row
    {
        int32_t kind;
        bool widthGiven, heightGiven;
    };
    // Kinds 0, 2 and 3 mark the width as given and 1, 4 and 5 the height. Kind 6 marks neither,
    // and kind 13 changes the gap alone.
    for (const Row& row : {Row{0, true, false}, {2, true, false}, {3, true, false}, {1, false, true}, {4, false, true}, {5, false, true},
             {6, false, false}, {13, false, false}})
    {
        mr::Ref<LayoutGroup> group = Group(true);
        // The rows from 6 on carry a boxed int32_t and those below a boxed float, as the value's
        // type has to match the kind exactly.
        mr::Ref<mr::Object> value = row.kind >= 6 ? mr::Box(int32_t{7}) : mr::Box(30.0f);
        group->ApplyOptionList(Options({Option(row.kind, value)}));
        EXPECT_EQ(group->widthGiven, row.widthGiven) << row.kind;
        EXPECT_EQ(group->heightGiven, row.heightGiven) << row.kind;
        EXPECT_EQ(group->gap, row.kind == 13 ? 7.0f : 0.0f) << row.kind;
    }

    // A boxed value of the wrong type, and a null list.
    EXPECT_EQ(ThrownMessage([&] { entry->ApplyOptionList(Options({Option(LayoutOption::WidthFixed, mr::Box(int32_t{5}))})); })
                  .rfind("InvalidCastException", 0),
        0u);
    EXPECT_EQ(ThrownMessage([&] { entry->ApplyOptionList(Options({Option(LayoutOption::WidthStretch, mr::Box(2.0f))})); }).rfind("InvalidCastException", 0),
        0u);
    // ThrownMessage answers "none" when nothing was thrown, so a null list counts as no options.
    EXPECT_EQ(ThrownMessage([&] { Group(true)->ApplyOptionList(nullptr); }), "none");
    // A null style, unlike a null option list, is an error in the constructor.
    EXPECT_EQ(ThrownMessage([&] { mr::New<LayoutEntry>(1.0f, 1.0f, 1.0f, 1.0f, nullptr, nullptr); }).rfind("NullReferenceException", 0), 0u);
}

// Global because the fake that writes it cannot capture. −1 means that no height was measured.
float g_MeasuredAtWidth = -1.0f;

TEST(IMGUILayoutEntries, WrappedContentIsMeasuredAtThePlacedWidthAndForcedHeightsWin)
{
    GUIWorld world;
    g_MeasuredAtWidth = -1.0f;
    Fake height{"OndrelEngine.GUIStyle::Internal_CalcHeight", +[](mr::IntPtr, mr::Ref<OE::GUIContent>, float width) {
                    g_MeasuredAtWidth = width;
                    // The height depends on the width, so a measurement at the wrong one is
                    // visible: 120 gives 10, while the minimum of 30 would give 40 and the maximum
                    // of 200 would give 6.
                    return 1200.0f / width;
                }};
    Fake range{"OndrelEngine.GUIStyle::Internal_CalcMinMaxWidth", +[](mr::IntPtr, mr::Ref<OE::GUIContent>, float* low, float* high) {
                   *low = 30.0f;
                   *high = 200.0f;
               }};
    const mr::Ref<OE::GUIStyle> wrapped = MakeStyle({0, 0, 0, 0, true});
    mr::Ref<OE::GUIContent> content = mr::New<OE::GUIContent>(mr::String::FromUtf8("some wrapped words"));
    mr::Ref<OE::WrappedContentEntry> free = mr::New<OE::WrappedContentEntry>(wrapped, content, nullptr);
    // The fixed height of 17 differs from the measured 10, so the checks at the end can tell which
    // of the two won.
    mr::Ref<OE::WrappedContentEntry> forced = mr::New<OE::WrappedContentEntry>(wrapped, content,
        Options({Option(LayoutOption::HeightFixed, mr::Box(17.0f))}));
    EXPECT_NE(free->content.ObjectStart(), content.ObjectStart()); // a copy
    EXPECT_TRUE(free->content->get_text().ToUtf8() == "some wrapped words");

    mr::Ref<LayoutGroup> group = Group(true);
    group->AddEntry(free);
    group->AddEntry(forced);
    group->ComputeWidth();
    EXPECT_EQ(free->widthMin, 30.0f);
    EXPECT_EQ(free->widthMax, 200.0f);
    // 120 lies between 30 and 200, so the entries take the full width. This has to come before
    // ComputeHeight, which measures at the width placed here.
    group->PlaceHorizontally(0.0f, 120.0f);
    group->ComputeHeight();
    EXPECT_EQ(g_MeasuredAtWidth, 120.0f);
    EXPECT_EQ(free->heightMin, 10.0f);
    EXPECT_EQ(free->heightMax, 10.0f);
    EXPECT_EQ(forced->heightMin, 17.0f);
    EXPECT_EQ(forced->heightMax, 17.0f);
}

TEST(IMGUILayoutGroups, NextEntryPastTheEndNamesCursorCountAndEventType)
{
    GUIWorld world;
    std::string message;
    world.onGUI = [&] {
        mr::Ref<LayoutGroup> group = Group(true);
        group->AddEntry(Entry(1.0f, 1.0f, MakeStyle({})));
        // Takes the one entry and moves the cursor to 1, so the next call finds nothing left.
        group->NextEntry();
        message = ThrownMessage([&] { group->NextEntry(); });
    };
    world.Send(GUIWorld::NativeEvent(GUIInputEvent::kRepaint));
    EXPECT_EQ(message.rfind("ArgumentException", 0), 0u) << message;
    // The text must carry the cursor, 1, then the number of entries, 1, and the type of the
    // current event, 7 for a repaint. That last part is why the group is used inside a GUI pass.
    EXPECT_NE(message.find(" 1's"), std::string::npos) << message;
    EXPECT_NE(message.find("only 1 controls"), std::string::npos) << message;
    EXPECT_NE(message.find("doing 7"), std::string::npos) << message;
}
} // namespace IMGUILayoutTests
