// The text graphic against the scripted text generator: font settings defaults and load clamps,
// the setters' dirty marks, pixels per unit, the glyph quads it copies (scaled and snapped), its
// layout sizes, and the font rebuild tracker's subscriptions and rebuild scenarios.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/UI/Graphics/TextGraphic.h"
#include "Tests/Managed/OndrelEngine/UI/UiStandIns.h"
#include "Tests/Support/FakeTextGenerator.h"

namespace TextGraphicTesting
{
using namespace UiStandIns;
using FakeTextGenerator::g_Script;
using OndrelEngine::Font;
using OndrelEngine::TextAnchor;
using OndrelEngine::UI::FontRebuildTracker;
using OndrelEngine::UI::TextFontSettings;
using OndrelEngine::UI::TextGraphic;
using OndrelEngine::UI::VertexHelper;

// The two counters are shared by all graphics that Text() makes, so a count sums the marks of the
// whole test and not of one graphic.
int g_GeometryMarks = 0;
int g_LayoutMarks = 0;
float g_ScaleFactor = 1.0f;
bool g_PixelPerfect = false;
// Raw pointer without ownership. It is read by a callback in the last test, which sets it back to
// null after one use.
mr::Object* g_DisableOnMark = nullptr; // a text graphic whose component a geometry mark disables

class TextGraphics : public StandInTest
{
protected:
    FakeTextGenerator::Natives generator;
    // The fakes are captureless lambdas turned into plain function pointers by the unary plus.
    // They cannot hold state, so the values that a test varies live in globals.
    Fake scale{"OndrelEngine.Canvas::get_scaleFactor", +[](ScriptingObjectPtr) { return g_ScaleFactor; }};
    Fake perfect{"OndrelEngine.Canvas::get_pixelPerfect", +[](ScriptingObjectPtr) { return g_PixelPerfect; }};
    // std::round takes halves away from zero, so (0.25, 10.5) snaps to (0, 11). The snapping test
    // relies on this.
    Fake snapPoint{"OndrelEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint",
        +[](Vector2& p, ScriptingObjectPtr, ScriptingObjectPtr, Vector2& out) { out = Vector2(std::round(p.x), std::round(p.y)); }};
    // Hands back the rect unadjusted, so any pixel shift seen in a test comes from the point fake
    // above.
    Fake snapRect{"OndrelEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustRect",
        +[](ScriptingObjectPtr rect, ScriptingObjectPtr, Rect& out) {
            out = mr::Ref<OndrelEngine::RectTransform>::FromObject(AsObject(rect))->get_rect();
        }};
    mr::Ref<VertexHelper> builder = mr::New<VertexHelper>();

    TextGraphics()
    {
        // The globals outlive a fixture, so each test starts by restoring them. Otherwise a scale
        // factor or a pending disable would carry over from the test before.
        g_GeometryMarks = g_LayoutMarks = 0;
        g_ScaleFactor = 1.0f;
        g_PixelPerfect = false;
        g_DisableOnMark = nullptr;
    }
    void TearDown() override
    {
        builder->Dispose();
        StandInTest::TearDown();
        // Destroyed graphics left the tracker through OnDisable; nothing stays for the next test.
        EXPECT_EQ(FontRebuildTracker::S().graphicsByFont->get_Count(), 0);
        // The expectation above does not stop the run. Emptying the table here keeps one failing
        // test from making the following ones fail too.
        FontRebuildTracker::S().graphicsByFont->Clear();
    }
    // The font is written straight into the settings while the graphic is still disabled, so
    // enabling it is what enters it in the tracker under that font. Pass enable as false to get a
    // graphic that has its font and counters but has not been enabled here.
    mr::Ref<TextGraphic> Text(GameObject& node, mr::Ref<Font> font, bool enable = true)
    {
        mr::Ref<TextGraphic> graphic = GraphicOn<TextGraphic>(node, 0, false);
        graphic->fontSettings->font = font;
        graphic->AddGeometryDirtyCallback(mr::New<TextGraphic::DirtyCallback>(mr::FromLambda([] { ++g_GeometryMarks; })));
        graphic->AddLayoutDirtyCallback(mr::New<TextGraphic::DirtyCallback>(mr::FromLambda([] { ++g_LayoutMarks; })));
        if (enable)
            NativeOf(graphic)->SetEnabled(true);
        return graphic;
    }
    // Runs one change and returns how many marks it raised, geometry first and layout second. The
    // counters are zeroed beforehand, so marks left by enabling or by earlier setters do not
    // count.
    std::pair<int, int> Marks(const std::function<void()>& change)
    {
        g_GeometryMarks = g_LayoutMarks = 0;
        change();
        return {g_GeometryMarks, g_LayoutMarks};
    }
    // Flattens the builder's vertices to x, y, x, y in emission order and drops z, so four
    // vertices give eight floats.
    std::vector<float> Positions()
    {
        std::vector<float> xy;
        for (int32_t i = 0; i < builder->get_VertexCount(); ++i)
            xy.insert(xy.end(), {builder->positions->get_Item(i).x, builder->positions->get_Item(i).y});
        return xy;
    }
};

TEST_F(TextGraphics, DefaultsAndLoadClamps)
{
    mr::Ref<TextGraphic> text = Text(RectNode("Label"), nullptr);
    const TextFontSettings& s = *text->fontSettings.get();
    EXPECT_EQ(s.fontSize, 14);
    EXPECT_EQ(s.fontStyle, OndrelEngine::FontStyle::Normal);
    EXPECT_FALSE(s.bestFit);
    EXPECT_EQ(s.minSize, 10);
    EXPECT_EQ(s.maxSize, 40);
    EXPECT_EQ(s.alignment, TextAnchor::UpperLeft);
    EXPECT_TRUE(s.richText);
    EXPECT_EQ(s.horizontalOverflow, 0);
    EXPECT_EQ(s.verticalOverflow, 0);
    EXPECT_EQ(s.lineSpacing, 1.0f);
    EXPECT_EQ(text->get_Text().get_Length(), 0);
    EXPECT_EQ(text->get_Font().ObjectStart(), nullptr);

    struct Row
    {
        int32_t size, min, max, clampedSize, clampedMin, clampedMax;
    };
    // The rows show that the limits depend on each other. Size is held to 0..300, the minimum may
    // not exceed the clamped size, and the maximum may not fall below the clamped minimum. So
    // 500/600/20 becomes 300/300/300, the 20 being raised to the minimum, while in -5/3/700 the
    // minimum 3 drops to 0 with the size. The last row is in range and stays as it is.
    for (const Row& row : {Row{500, 600, 20, 300, 300, 300}, Row{-5, 3, 700, 0, 0, 300}, Row{-5, -1, -9, 0, 0, 0}, Row{20, 10, 40, 20, 10, 40}})
    {
        mr::Ref<TextFontSettings> loaded = TextFontSettings::CreateDefault();
        loaded->fontSize = row.size;
        loaded->minSize = row.min;
        loaded->maxSize = row.max;
        loaded->OnAfterDeserialize();
        EXPECT_EQ(loaded->fontSize, row.clampedSize) << row.size;
        EXPECT_EQ(loaded->minSize, row.clampedMin) << row.size;
        EXPECT_EQ(loaded->maxSize, row.clampedMax) << row.size;
    }

    // Anchors run row by row from the top, while pivot y grows upward: 0 gives (0, 1), 4 the
    // centre and 8 the bottom right (1, 0). Values outside 0..8, here 9 and -1, give (0, 0).
    for (auto [anchor, pivot] : {std::pair{0, Vector2(0, 1)}, {4, Vector2(0.5f, 0.5f)}, {8, Vector2(1, 0)}, {9, Vector2(0, 0)}, {-1, Vector2(0, 0)}})
        EXPECT_EQ(TextGraphic::AnchorToPivot(static_cast<TextAnchor>(anchor)), pivot) << anchor;
}

TEST_F(TextGraphics, SettersMarkOnlyRealChanges)
{
    mr::Ref<TextGraphic> text = Text(RectNode("Label"), nullptr);
    using Pair = std::pair<int, int>;
    // A new graphic already reads as empty text, so null is not a change and must not cause a
    // rebuild.
    EXPECT_EQ(Marks([&] { text->set_Text(nullptr); }), Pair(0, 0)); // empty to absent
    EXPECT_EQ(Marks([&] { text->set_Text(u"Brelloq"_ms); }), Pair(1, 1));
    EXPECT_EQ(Marks([&] { text->set_Text(u"Brelloq"_ms); }), Pair(0, 0));
    EXPECT_EQ(Marks([&] { text->set_Text(nullptr); }), Pair(1, 0)); // emptied: geometry only
    EXPECT_EQ(text->get_Text().get_Length(), 0);
    // Aligning by glyph bounds marks geometry alone; the size and spacing setters below mark the
    // layout as well.
    EXPECT_EQ(Marks([&] { text->set_AlignToGlyphBounds(true); }), Pair(1, 0));
    EXPECT_EQ(Marks([&] { text->set_AlignToGlyphBounds(true); }), Pair(0, 0));
    EXPECT_EQ(Marks([&] { text->set_FontSize(20); }), Pair(1, 1));
    EXPECT_EQ(Marks([&] { text->set_FontSize(20); }), Pair(0, 0));
    EXPECT_EQ(Marks([&] { text->set_LineSpacing(1.5f); }), Pair(1, 1));
    EXPECT_EQ(Marks([&] { text->set_Alignment(TextAnchor::MiddleCenter); }), Pair(1, 1));
    EXPECT_EQ(Marks([&] { text->set_HorizontalOverflow(1); }), Pair(1, 1));
    // False is already the default, so this first call to the setter counts as no change.
    EXPECT_EQ(Marks([&] { text->set_BestFit(false); }), Pair(0, 0));
}

TEST_F(TextGraphics, PixelsPerUnitScalesTheGlyphs)
{
    GameObject& root = RectNode("Root", nullptr, 200, 100);
    CanvasOn(root);
    mr::Ref<Font> font = generator.LiveFont(harness);
    mr::Ref<TextGraphic> text = Text(RectNode("Label", &root, 200, 100), font);
    EXPECT_EQ(text->get_PixelsPerUnit(), 1.0f); // dynamic: the canvas scale factor
    g_ScaleFactor = 2.0f;
    EXPECT_EQ(text->get_PixelsPerUnit(), 2.0f);

    g_Script.dynamic = false;
    g_Script.fontSize = 32;
    text->set_FontSize(16);
    EXPECT_EQ(text->get_PixelsPerUnit(), 2.0f); // a bitmap font: its own size over the asked size
    g_Script.glyphs = {Rect(10, 20, 8, 12)};
    text->OnPopulateMesh(builder);
    // Positions are divided by the 2 pixels per unit: left 10/2 = 5, right 18/2 = 9, top (20+12)/2
    // = 16, bottom 20/2 = 10. The quad runs top left, top right, bottom right, bottom left.
    EXPECT_EQ(Positions(), (std::vector<float>{5, 16, 9, 16, 9, 10, 5, 10}));
    // A size of 0 would divide by zero in the font ratio, so the result falls back to 1.
    text->set_FontSize(0);
    EXPECT_EQ(text->get_PixelsPerUnit(), 1.0f);

    // No canvas: 1. A script scale factor of 0 or NaN: 1, logged once.
    mr::Ref<TextGraphic> loose = Text(RectNode("Loose"), font);
    // The bitmap font is still scripted here, and its ratio would be 32/14, about 2.29. Getting 1
    // shows that a missing canvas decides before the font kind does.
    EXPECT_EQ(loose->get_PixelsPerUnit(), 1.0f);
    g_Script.dynamic = true;
    for (float bad : {0.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        g_ScaleFactor = bad;
        // The flag holds back repeated messages, so it is cleared for each bad value. The getter
        // and the populate below then both meet the bad factor but log one line between them.
        text->badPixelsPerUnitLogged = false;
        harness.Log().Clear();
        EXPECT_EQ(text->get_PixelsPerUnit(), 1.0f);
        text->OnPopulateMesh(builder);
        EXPECT_EQ(Logged("Text pixels per unit of Label"), 1u);
        // Dividing the glyph's x of 10 by a raw 0 would give infinity, and by NaN would give NaN.
        EXPECT_TRUE(std::isfinite(Positions()[0]));
    }
}

TEST_F(TextGraphics, QuadsComeFromTheGeneratorListAndSnapTogether)
{
    GameObject& root = RectNode("Root", nullptr, 200, 100);
    mr::Ref<OndrelEngine::Canvas> canvas = CanvasOn(root);
    mr::Ref<TextGraphic> text = Text(RectNode("Label", &root, 200, 100), generator.LiveFont(harness));
    text->set_Text(u"ab"_ms);
    struct Row
    {
        const char* name;
        int32_t vertexCount; // -1: the scripted glyphs and the closing quad
        int32_t quads;
    };
    g_Script.glyphs = {Rect(0, 0, 10, 10), Rect(10, 0, 10, 10)};
    // The last four vertices of the list are a closing quad and are not drawn, and only whole
    // quads are copied from the rest. With 14 vertices, 10 remain, which makes 2 quads and drops 2
    // vertices. Lists of 4, 3 or 0 must give nothing and not a negative count.
    for (const Row& row : {Row{"two glyphs", -1, 2}, Row{"closing quad only", 4, 0}, Row{"a failed populate", 0, 0}, Row{"a short list", 3, 0},
             Row{"a part quad at the end", 4 * 2 + 4 + 2, 2}})
    {
        g_Script.vertexCount = row.vertexCount;
        // The script changes while text and settings stay the same, so the generator has to be
        // told to lay out again.
        text->get_DrawGenerator()->Invalidate();
        // Without clearing, each count below would be one vertex too high. The row with the failed
        // populate shows that the builder is emptied even when there is nothing to draw.
        builder->AddVertex(OndrelEngine::Vector3(), OndrelEngine::Color32(), Vector2()); // left over from another graphic
        text->OnPopulateMesh(builder);
        EXPECT_EQ(builder->get_VertexCount(), row.quads * 4) << row.name;
        EXPECT_EQ(builder->get_IndexCount(), row.quads * 6) << row.name;
    }

    // A pixel-perfect screen-space canvas moves every vertex by vertex 0's offset to a pixel.
    g_Script.vertexCount = -1;
    g_Script.glyphs = {Rect(0.25f, 0.5f, 10, 10), Rect(10.25f, 0.5f, 10.5f, 10)};
    g_PixelPerfect = true;
    text->get_DrawGenerator()->Invalidate();
    text->OnPopulateMesh(builder);
    // Vertex 0 at (0.25, 10.5) rounds to (0, 11), an offset of (-0.25, +0.5) that is applied to
    // all eight vertices. The second glyph's right edge goes from 20.75 to 20.5; rounding it by
    // itself would give 21 and stretch the glyph.
    EXPECT_EQ(Positions(), (std::vector<float>{0, 11, 10, 11, 10, 1, 0, 1, 10, 11, 20.5f, 11, 20.5f, 1, 10, 1}));
    // The pixel-perfect fake still answers true, so the render mode alone is what stops the shift.
    CanvasOf(canvas.ObjectStart()).renderMode = 2; // world space: no shift
    text->get_DrawGenerator()->Invalidate();
    text->OnPopulateMesh(builder);
    EXPECT_EQ(Positions()[0], 0.25f);
    EXPECT_EQ(Positions()[1], 10.5f);

    // Without a font nothing is populated and the builder is left alone.
    mr::Ref<Font> font = text->fontSettings->font;
    // Writing the field bypasses set_Font, so the tracker still lists the graphic under the old
    // font.
    text->fontSettings->font = nullptr;
    // The builder holds eight vertices from the populate above, so clearing it would show up as a
    // changed count.
    const int32_t before = builder->get_VertexCount();
    const int populates = g_Script.populates;
    text->OnPopulateMesh(builder);
    EXPECT_EQ(builder->get_VertexCount(), before);
    EXPECT_EQ(g_Script.populates, populates);
    text->fontSettings->font = font; // given back, so that the disable untracks it
}

TEST_F(TextGraphics, LayoutMeasuresWithItsOwnGenerator)
{
    mr::Ref<TextGraphic> text = Text(RectNode("Label", nullptr, 80, 20), generator.LiveFont(harness));
    text->set_Text(u"abcd"_ms);
    text->set_FontSize(10);
    EXPECT_EQ(text->PreferredWidth(), 20.0f); // 4 x 10 x 0.5
    // The preferred width is asked with zero width extents, so the rect's 80 does not limit it.
    EXPECT_EQ(g_Script.lastExtentsX, 0.0f);
    EXPECT_EQ(text->PreferredHeight(), 12.0f);
    EXPECT_EQ(g_Script.lastExtentsX, 80.0f); // measured at the rect's width
    // Measuring must leave the draw generator alone, since the two lay out the text with different
    // extents.
    EXPECT_FALSE(text->get_DrawGenerator()->m_Generated);
    EXPECT_EQ(text->StretchWidth(), -1.0f);
}

// A destroyed graphic frees its generators' native layouts at once: a process that ends never
// waits for the collector, so generators left to it kept their vertex arrays to the end.
TEST_F(TextGraphics, DestroyingTheGraphicReleasesBothGenerators)
{
    mr::Ref<TextGraphic> text = Text(RectNode("Label", nullptr, 80, 20), generator.LiveFont(harness));
    text->set_Text(u"abcd"_ms);
    EXPECT_GT(text->PreferredWidth(), 0.0f); // measured by the layout generator
    // These references keep both generators reachable after the graphic is destroyed, so their
    // state can still be asked.
    mr::Ref<OndrelEngine::TextGenerator> draw = text->get_DrawGenerator();
    mr::Ref<OndrelEngine::TextGenerator> layout = text->get_LayoutGenerator();
    // Fatal on purpose: if no native layout existed beforehand, the checks after the destroy would
    // pass without showing anything.
    ASSERT_TRUE(draw->HasOwnedNative());
    ASSERT_TRUE(layout->HasOwnedNative());
    OndrelEngine::Object::DestroyImmediate(mr::Ref<OndrelEngine::Object>(text));
    EXPECT_FALSE(draw->HasOwnedNative());
    EXPECT_FALSE(layout->HasOwnedNative());
}

TEST_F(TextGraphics, TrackerFollowsEnabledGraphicsPerFont)
{
    mr::Ref<Font> font = generator.LiveFont(harness);
    auto& table = *FontRebuildTracker::S().graphicsByFont.get();
    mr::Ref<TextGraphic> first = Text(RectNode("First"), font);
    mr::Ref<TextGraphic> second = Text(RectNode("Second"), font);
    EXPECT_EQ(table.get_Count(), 1);
    NativeOf(first)->SetEnabled(false);
    EXPECT_EQ(table.get_Count(), 1); // the second keeps the font's entry
    NativeOf(second)->SetEnabled(false);
    EXPECT_EQ(table.get_Count(), 0);

    // Tracked again after every graphic left: one subscription, so one rebuild call.
    NativeOf(first)->SetEnabled(true);
    first->geometryDirty = false;
    EXPECT_EQ(Marks([&] { Font::InvokeTextureRebuilt_Internal(font); }).first, 1);

    // Inactive: a rebuild only invalidates the draw generator.
    NativeOf(second)->SetEnabled(true);
    NativeOf(second)->SetEnabled(false);
    FontRebuildTracker::AddGraphic(second); // tracked although disabled, as a font change leaves it
    // Set by hand, so that the invalidation done by the rebuild can be seen without a real
    // populate.
    second->get_DrawGenerator()->m_Generated = true;
    EXPECT_EQ(Marks([&] { Font::InvokeTextureRebuilt_Internal(font); }).first, 1); // the first's only
    EXPECT_FALSE(second->get_DrawGenerator()->m_Generated);
    // The graphic is already disabled, so no later disable would take it out. Left in, it would
    // fail the empty-table check in TearDown.
    FontRebuildTracker::RemoveGraphic(second);

    // A font change moves the tracking; a font destroyed while tracked still leaves the table.
    mr::Ref<Font> other = generator.LiveFont(harness, "other");
    first->set_Font(other);
    EXPECT_EQ(table.get_Count(), 1);
    EXPECT_TRUE(table.ContainsKey(other));
    // Zeroing the native pointer makes the font look destroyed while the managed object lives on.
    // The disable below must still find the entry by that key and not skip it as a null font.
    other->cachedPtr.m_Value = 0;
    NativeOf(first)->SetEnabled(false);
    EXPECT_EQ(table.get_Count(), 0);
}

TEST_F(TextGraphics, ARebuildFromInsideAPopulateMarksOnlyTheOthers)
{
    GameObject& root = RectNode("Root", nullptr, 200, 100);
    CanvasOn(root);
    mr::Ref<Font> font = generator.LiveFont(harness);
    mr::Ref<TextGraphic> drawing = Text(RectNode("Drawing", &root), font);
    mr::Ref<TextGraphic> other = Text(RectNode("Other", &root), font);
    drawing->set_Text(u"new glyphs"_ms);
    // Enabling and setting the text leave marks behind. Both flags are cleared so that the ones
    // read later come from the rebuild alone.
    drawing->geometryDirty = other->geometryDirty = false;
    bool raised = false;
    // The hook below captures nothing, so it reaches the test's locals through these statics,
    // which are assigned again on each run.
    static Font* s_Font;
    s_Font = font.get();
    static bool* s_Raised;
    s_Raised = &raised;
    g_Script.onPopulate = [] {
        // Limits the hook to one rebuild, even if the generator were populated again.
        if (*s_Raised)
            return;
        *s_Raised = true;
        Font::InvokeTextureRebuilt_Internal(mr::Ref<Font>(s_Font)); // a dynamic font added glyphs
    };
    drawing->OnPopulateMesh(builder);
    EXPECT_TRUE(raised);
    EXPECT_EQ(g_Script.populates, 1);
    // The drawing graphic ignores the rebuild that its own populate raised. A mark here would have
    // it rebuilt again for glyphs it has just fetched.
    EXPECT_FALSE(drawing->geometryDirty);
    EXPECT_TRUE(other->geometryDirty);
    // The suppression must end with the populate, or the graphic would miss later rebuilds of its
    // font.
    EXPECT_FALSE(drawing->suppressAtlasCallback);
    // The hook goes through s_Raised to a local of this test, so it must not outlive the test.
    g_Script.onPopulate = nullptr;

    // A rebuild whose callbacks disable another member still calls every member once.
    g_DisableOnMark = other.ObjectStart();
    // Runs when the rebuild marks this graphic, and takes the other one out of the tracker while
    // the font's members are still being visited.
    drawing->AddGeometryDirtyCallback(mr::New<TextGraphic::DirtyCallback>(mr::FromLambda([] {
        if (g_DisableOnMark != nullptr)
            static_cast<MonoBehaviour*>(ObjectModelTestSupport::NativeOf(mr::Ref<TextGraphic>::FromObject(g_DisableOnMark)))->SetEnabled(false);
        g_DisableOnMark = nullptr;
    })));
    // Both flags are raised by hand, so each one found cleared below proves that its graphic was
    // called, in whichever order the members were visited.
    other->get_DrawGenerator()->m_Generated = true;
    drawing->get_DrawGenerator()->m_Generated = true;
    Font::InvokeTextureRebuilt_Internal(font);
    EXPECT_FALSE(drawing->get_DrawGenerator()->m_Generated);
    EXPECT_FALSE(other->get_DrawGenerator()->m_Generated);
    // An empty log shows that changing the membership in the middle of the rebuild raised no
    // logged error.
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}
} // namespace TextGraphicTesting
