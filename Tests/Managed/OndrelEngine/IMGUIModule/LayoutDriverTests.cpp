// The layout driver inside real GUI passes: records per owner and per window, the used event's
// placeholder, measuring limits from the options, window groups placed from and back into the
// window list, the screen in points, the shared spacer style, and a repaint that allocates nothing.
#include <map>

#include <gc/gc.h>
#include <gtest/gtest.h>

#include "Managed/OndrelEngine/IMGUIModule/GUILayoutUtility.h"
#include "Platform/ManagedRuntime/Boxing.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Tests/Managed/OndrelEngine/IMGUIModule/IMGUIModuleTestSupport.h"

namespace IMGUILayoutDriverTests
{
namespace OE = OndrelEngine;
using Fake = ScriptingTestHarness::FakeInternalCall;
using IMGUIModuleTest::GUIWorld;
using OE::GUILayoutUtility;
using OE::LayoutGroup;
using OE::LayoutOption;

// State shared between the fakes and the test bodies. It is global because the fakes are
// captureless lambdas, turned into plain function pointers by the unary plus, and so have nowhere
// else to keep it.
struct Natives
{
    // Starts at −1, which none of the expected limits equals, so a check fails if no measuring
    // call was made.
    OE::Vector2 limits{-1.0f, -1.0f};
    std::map<int32_t, OE::Rect> windows;
    std::vector<std::pair<int32_t, OE::Rect>> moves;
    int32_t screenWidth = 1024, screenHeight = 768;
    float pixelsPerPoint = 1.0f;
};
Natives g_Natives;

// Styles measure as 40 × 20 and remember the limits they were given; the screen, the pixel scale
// and the window list come from g_Natives.
struct FakeNatives
{
    // Resets the shared state, so windows or a pixel scale set by one test cannot reach the next.
    // A test must therefore build this object before it writes to g_Natives.
    FakeNatives() { g_Natives = Natives(); }
    Fake size{"OndrelEngine.GUIStyle::INTERNAL_CALL_Internal_CalcSizeWithConstraints",
        +[](mr::IntPtr, mr::Ref<OE::GUIContent>, OE::Vector2* limits, OE::Vector2* result) {
            g_Natives.limits = *limits;
            *result = OE::Vector2(40.0f, 20.0f);
        }};
    Fake width{"OndrelEngine.Screen::get_width", +[] { return g_Natives.screenWidth; }};
    Fake height{"OndrelEngine.Screen::get_height", +[] { return g_Natives.screenHeight; }};
    Fake scale{"OndrelEngine.GUIUtility::Internal_GetPixelsPerPoint", +[] { return g_Natives.pixelsPerPoint; }};
    Fake windowRect{"OndrelEngine.GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect", +[](int32_t id, OE::Rect* result) {
                        // Looks up with find, because operator[] would add an unknown id to the
                        // map.
                        auto found = g_Natives.windows.find(id);
                        *result = found != g_Natives.windows.end() ? found->second : OE::Rect();
                    }};
    Fake moveWindow{"OndrelEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow",
        +[](int32_t id, const OE::Rect* rect) { g_Natives.moves.emplace_back(id, *rect); }};
};

// Turns off stretchWidth in the native record behind the managed style, so a request made with it
// keeps the measured width of 40.
mr::Ref<OE::GUIStyle> FixedStyle()
{
    mr::Ref<OE::GUIStyle> style = mr::New<OE::GUIStyle>();
    reinterpret_cast<::GUIStyle*>(style->m_OwnedNativePtr.m_Value)->stretchWidth = false;
    return style;
}

// Boxes each value as a float and keeps the order of the list. That suits the width and height
// limits used here, but not a kind that expects a boxed int32_t.
OE::LayoutOptions Options(std::initializer_list<std::pair<int32_t, float>> list)
{
    OE::LayoutOptions options = OE::LayoutOptions::New(static_cast<int32_t>(list.size()));
    int32_t i = 0;
    for (const auto& [kind, value] : list)
        options[i++] = mr::New<LayoutOption>(kind, mr::Box(value));
    return options;
}

// Compares exactly, without a tolerance: the rectangles expected here are whole numbers, which a
// float holds without loss.
bool SameRect(const OE::Rect& a, const OE::Rect& b)
{
    return a.m_XMin == b.m_XMin && a.m_YMin == b.m_YMin && a.m_Width == b.m_Width && a.m_Height == b.m_Height;
}

TEST(IMGUILayoutDriver, OwnersAndWindowsKeepSeparateTreesAndTheUsedEventMovesNoCursor)
{
    GUIWorld world;
    FakeNatives natives;
    const mr::Ref<OE::GUIStyle> style = FixedStyle();
    mr::Ref<OE::GUIContent> content = mr::New<OE::GUIContent>();
    std::vector<OE::Rect> seen;
    // Runs for each event sent. Layout and repaint must make the same requests in the same order,
    // because a repaint finds its rectangles by their position in the tree.
    world.onGUI = [&] {
        const int32_t type = OE::Event::get_current()->get_rawType();
        GUILayoutUtility::BeginLayout(7);
        if (type == GUIInputEvent::kMouseDown)
        {
            // The event becomes used after BeginLayout has selected the record, so the request
            // below meets a tree with entries in it and must not take one.
            GetCurrentGUIState().Event().m_Type = GUIInputEvent::kUsed;
            seen.push_back(GUILayoutUtility::RequestRect(content, style, nullptr));
            return;
        }
        seen.push_back(GUILayoutUtility::RequestRect(content, style, nullptr));
        seen.push_back(GUILayoutUtility::RequestRect(content, style, nullptr));
        // At this point the owner's record is selected, so this places the owner's tree and not
        // the window's. The repaint checks further down look at the first two rectangles, which
        // belong to the owner.
        if (type == GUIInputEvent::kLayout)
            GUILayoutUtility::RunLayout();
        // The window has the same number as the owner, 7, so the two records must be told apart by
        // more than the id.
        GUILayoutUtility::BeginWindowLayout(7, OE::GUIStyle::get_emptyStyle(), nullptr);
        seen.push_back(GUILayoutUtility::RequestRect(content, style, nullptr));
    };
    world.Send(GUIWorld::NativeEvent(GUIInputEvent::kLayout));
    ASSERT_EQ(seen.size(), 3u);
    // While the tree is still being built there is nothing placed to return, so each request
    // answers the placeholder.
    for (const OE::Rect& r : seen)
        EXPECT_TRUE(SameRect(r, OE::Rect(0.0f, 0.0f, 1.0f, 1.0f)));
    // The second argument chooses between the owners' records and the windows' records.
    mr::Ref<OE::LayoutRecord> owner = GUILayoutUtility::SelectLayoutRecord(7, false);
    mr::Ref<OE::LayoutRecord> window = GUILayoutUtility::SelectLayoutRecord(7, true);
    EXPECT_NE(owner->topGroup.ObjectStart(), window->topGroup.ObjectStart());
    EXPECT_EQ(owner->topGroup->children->get_Count(), 2);
    EXPECT_EQ(window->topGroup->children->get_Count(), 1);
    EXPECT_EQ(window->topGroup->windowId, 7);

    // A used event answers the placeholder and leaves the cursor alone.
    seen.clear();
    world.Send(GUIWorld::NativeEvent(GUIInputEvent::kMouseDown));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(SameRect(seen[0], OE::Rect(0.0f, 0.0f, 1.0f, 1.0f)));
    EXPECT_EQ(owner->topGroup->cursor, 0);

    // A repaint reads the placed rectangles back in order, stacked vertically.
    seen.clear();
    // No new layout event was sent, so this reads the tree built by the first one.
    world.Send(GUIWorld::NativeEvent(GUIInputEvent::kRepaint));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(SameRect(seen[0], OE::Rect(0.0f, 0.0f, 40.0f, 20.0f)));
    EXPECT_TRUE(SameRect(seen[1], OE::Rect(0.0f, 20.0f, 40.0f, 20.0f)));
}

TEST(IMGUILayoutDriver, MaximumOptionsBecomeTheMeasuringLimits)
{
    GUIWorld world;
    FakeNatives natives;
    const mr::Ref<OE::GUIStyle> style = FixedStyle();
    std::vector<OE::Vector2> limits;
    world.onGUI = [&] {
        GUILayoutUtility::BeginLayout(11);
        GUILayoutUtility::RequestRect(nullptr, style, Options({{LayoutOption::WidthMax, 120.0f}, {LayoutOption::HeightMax, 40.0f}}));
        // Copied after each request, as the fake keeps just the latest limits.
        limits.push_back(g_Natives.limits);
        // The same kind twice: 100 and then 80 ends at 80. No maximum is given for the height,
        // which is passed as 0.
        GUILayoutUtility::RequestRect(nullptr, style, Options({{LayoutOption::WidthMax, 100.0f}, {LayoutOption::WidthMax, 80.0f}}));
        limits.push_back(g_Natives.limits);
        // A minimum is not a measuring limit, so the width is passed as 0.
        GUILayoutUtility::RequestRect(nullptr, style, Options({{LayoutOption::WidthMin, 100.0f}}));
        limits.push_back(g_Natives.limits);
    };
    world.Send(GUIWorld::NativeEvent(GUIInputEvent::kLayout));
    ASSERT_EQ(limits.size(), 3u);
    EXPECT_EQ(limits[0].x, 120.0f);
    EXPECT_EQ(limits[0].y, 40.0f);
    EXPECT_EQ(limits[1].x, 80.0f);
    EXPECT_EQ(limits[1].y, 0.0f);
    EXPECT_EQ(limits[2].x, 0.0f);
}

TEST(IMGUILayoutDriver, WindowGroupsArePlacedFromTheirWindowAndMoveIt)
{
    GUIWorld world;
    FakeNatives natives;
    g_Natives.windows[3] = OE::Rect(10.0f, 20.0f, 400.0f, 100.0f);
    struct Row
    {
        int32_t windowId;
        OE::Rect placed;
    };
    // Window 3 is 400 × 100 and is cut to the maxima, 300 × 60, at its own position. Window 99 is
    // not in the list, so its size comes from the minima: the width is the child's 60, larger than
    // the option's 50, and the height is the option's 30, larger than the child's 10.
    for (const Row& row : {Row{3, OE::Rect(10.0f, 20.0f, 300.0f, 60.0f)}, Row{99, OE::Rect(0.0f, 0.0f, 60.0f, 30.0f)}})
    {
        g_Natives.moves.clear();
        mr::Ref<LayoutGroup> group = mr::New<LayoutGroup>();
        group->isWindowGroup = true;
        group->windowId = row.windowId;
        group->AddEntry(mr::New<OE::LayoutEntry>(60.0f, 60.0f, 10.0f, 10.0f, FixedStyle()));
        group->ApplyOptionList(Options({{LayoutOption::WidthMin, 50.0f}, {LayoutOption::WidthMax, 300.0f}, {LayoutOption::HeightMin, 30.0f},
            {LayoutOption::HeightMax, 60.0f}}));
        mr::Ref<LayoutGroup> windows = mr::New<LayoutGroup>();
        windows->AddEntry(group);
        // Moved off its start, so the check below can see LayoutWindowGroups put it back to 0.
        windows->cursor = 1;
        GUILayoutUtility::LayoutWindowGroups(windows);
        EXPECT_TRUE(SameRect(group->placedRect, row.placed)) << row.windowId << ": " << group->placedRect.m_Width;
        // The window is moved once per group, even for an id that has no window.
        ASSERT_EQ(g_Natives.moves.size(), 1u);
        EXPECT_EQ(g_Natives.moves[0].first, row.windowId);
        EXPECT_TRUE(SameRect(g_Natives.moves[0].second, row.placed));
        EXPECT_EQ(windows->cursor, 0);
    }
    // A window id no window has gives a zero rectangle: the group keeps to its minima (above).
    // A free child that is not a group.
    mr::Ref<LayoutGroup> windows = mr::New<LayoutGroup>();
    windows->AddEntry(mr::New<OE::LayoutEntry>(1.0f, 1.0f, 1.0f, 1.0f, OE::GUIStyle::get_emptyStyle()));
    // The message starts with the exception's class name; rfind with position 0 tests for that
    // prefix.
    EXPECT_EQ(IMGUIModuleTest::ThrownMessage([&] { GUILayoutUtility::LayoutWindowGroups(windows); }).rfind("InvalidCastException", 0), 0u);
}

TEST(IMGUILayoutDriver, TheScreenInPointsLimitsTheRootByItsMaxima)
{
    GUIWorld world;
    FakeNatives natives;
    mr::Ref<LayoutGroup> root;
    auto layout = [&](float rootMax, bool full) {
        // Stored in world and run during Send, after which it stays there. The two parameters are
        // captured by value, since they end with this call; the rest refers to locals of the test.
        world.onGUI = [&, rootMax, full] {
            GUILayoutUtility::BeginLayout(21);
            root = GUILayoutUtility::get_currentLayout()->topGroup;
            GUILayoutUtility::RequestRect(nullptr, FixedStyle(), nullptr);
            // Applied after BeginLayout has supplied the root and before the layout runs, so the
            // maximum counts in this pass. A rootMax of 0 means no option.
            if (rootMax > 0.0f)
                root->ApplyOptionList(Options({{LayoutOption::WidthMax, rootMax}}));
            full ? GUILayoutUtility::RunFullScreenLayout() : GUILayoutUtility::RunLayout();
        };
        world.Send(GUIWorld::NativeEvent(GUIInputEvent::kLayout));
        return root->placedRect;
    };
    // The screen is 1024 points wide and the root allows 300, so RunLayout gives 300. The
    // full-screen run below passes over the root's maximum and gives 1024.
    OE::Rect placed = layout(300.0f, false);
    EXPECT_EQ(placed.m_XMin, 0.0f);
    EXPECT_EQ(placed.m_Width, 300.0f);
    EXPECT_EQ(layout(300.0f, true).m_Width, 1024.0f);
    g_Natives.screenWidth = 640;
    g_Natives.screenHeight = 480;
    g_Natives.pixelsPerPoint = 2.0f;
    // Pixels are divided by the scale: 640 / 2 = 320 and 480 / 2 = 240.
    placed = layout(0.0f, true);
    EXPECT_EQ(placed.m_Width, 320.0f);
    EXPECT_EQ(placed.m_Height, 240.0f);
    // A scale of 0 counts as 1 rather than giving an infinite screen.
    g_Natives.pixelsPerPoint = 0.0f;
    EXPECT_EQ(layout(0.0f, true).m_Width, 640.0f);
}

TEST(IMGUILayoutDriver, SpacerStyleIsOneObjectThatDoesNotStretch)
{
    GUIWorld world;
    mr::Ref<OE::GUIStyle> spacer = GUILayoutUtility::get_spacerStyle();
    // Compares the objects' addresses, not their contents.
    EXPECT_EQ(GUILayoutUtility::get_spacerStyle().ObjectStart(), spacer.ObjectStart());
    EXPECT_FALSE(spacer->get_stretchWidth());
    EXPECT_TRUE(GUILayoutUtility::IsSpacerStyle(spacer));
    EXPECT_FALSE(GUILayoutUtility::IsSpacerStyle(OE::GUIStyle::get_emptyStyle()));
}

TEST(IMGUILayoutDriver, ARepaintOfTwoHundredRequestsAllocatesNothing)
{
    GUIWorld world;
    FakeNatives natives;
    const mr::Ref<OE::GUIStyle> style = FixedStyle();
    mr::Ref<OE::GUIContent> content = mr::New<OE::GUIContent>();
    size_t before = 0, after = 0;
    float lastY = -1.0f;
    world.onGUI = [&] {
        const bool layout = OE::Event::get_current()->get_rawType() == GUIInputEvent::kLayout;
        GUILayoutUtility::BeginLayout(31);
        // Read after BeginLayout, so the difference covers the 200 requests and nothing done to
        // select the record. The collector's total counts bytes ever allocated, so a collection in
        // between cannot hide an allocation.
        if (!layout)
            before = GC_get_total_bytes();
        OE::Rect r;
        for (int i = 0; i < 200; ++i)
            r = GUILayoutUtility::RequestRect(content, style, nullptr);
        if (layout)
            GUILayoutUtility::RunLayout();
        else
        {
            after = GC_get_total_bytes();
            lastY = r.m_YMin;
        }
    };
    // The layout event must come first: it creates the entries that the repaint then reads.
    world.Send(GUIWorld::NativeEvent(GUIInputEvent::kLayout));
    world.Send(GUIWorld::NativeEvent(GUIInputEvent::kRepaint));
    EXPECT_EQ(after, before);
    // The last of the 200 requests has 199 rows of 20 above it, so y is 3980. This shows that the
    // repaint walked real entries and did not stay cheap by answering placeholders.
    EXPECT_EQ(lastY, 199.0f * 20.0f);
}
} // namespace IMGUILayoutDriverTests
