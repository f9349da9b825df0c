// The UI library's graphics drawn on Mesa through the engine's own canvas, with every native the
// player has: managed graphics rebuild into the managed Mesh, hand it to their canvas renderers,
// and the canvas manager draws the overlay with the built-in UI shader (baked in process from the
// asset baker's description, its stencil state read from the stencil material copies).
//
// Sprites and text: on a 256 x 128 overlay canvas made through the managed API, a nine-slice panel,
// a tiled strip and a 0.6 radial fill of sprites cut from a 64 x 64 picture made in code (distinct
// corner, edge and centre colours), and the text "Brelloq 0123" in the built-in font (DejaVu Sans)
// at 24, against Tests/Golden/UI/sprites_text.png; the panel is also checked against a picture
// composed here from the source image slice by slice, without the mesh code.
//
// Masking: a 200 x 100 graphic under a 100 x 50 rect clip mask, and stencil masks two deep (their
// graphics hidden) over children larger than them, against Tests/Golden/UI/masking.png.
//
// The graphic base: a plain graphic's base fill and a second one tinted by a colour fade run to
// its end, against Tests/Golden/UI/graphic_quads.png.
#include "Managed/OndrelEngine/UI/Graphics/OutlineEffect.h"
#include "Managed/OndrelEngine/UI/Graphics/RawTextureGraphic.h"
#include "Tests/Managed/OndrelEngine/UI/UiMesaFixture.h"
#include "Tests/Support/Managed/UIFixture/GraphicFixture.h"

namespace UiGoldenTests
{

// The panel's reference: each of the nine slices of the source picture sampled nearest into its
// rectangle of the target (corners at their own size, edges stretched along, the centre both
// ways). Pixels next to a seam between slices are left out (the rasteriser may round either way
// there); every other pixel is within 2 per channel.
struct NineSliceReference
{
    int left, bottom, width, height; // the panel in back-buffer pixels
    int border;                      // the picture's border, in pixels on both

    // Source texel and pixel edges of slice column or row i (0, 1, 2) over a span of `size`.
    static void Slice(int i, int size, int border, int source, int& from, int& to, int& sourceFrom, int& sourceTo)
    {
        const int edges[4] = {0, border, size - border, size};
        const int sourceEdges[4] = {0, border, source - border, source};
        from = edges[i];
        to = edges[i + 1];
        sourceFrom = sourceEdges[i];
        sourceTo = sourceEdges[i + 1];
    }
    // The differences beyond 2 per channel between the frame and the reference inside the panel.
    int Mismatches(const std::vector<uint8_t>& frame, std::string& first) const
    {
        int mismatches = 0;
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
            {
                int x0, x1, sx0, sx1, y0, y1, sy0, sy1;
                Slice(column, width, border, 64, x0, x1, sx0, sx1);
                Slice(row, height, border, 64, y0, y1, sy0, sy1);
                for (int y = y0 + 1; y < y1 - 1; ++y)
                    for (int x = x0 + 1; x < x1 - 1; ++x)
                    {
                        const int sx = sx0 + int(std::floor((x - x0 + 0.5f) * float(sx1 - sx0) / float(x1 - x0)));
                        const int sy = sy0 + int(std::floor((y - y0 + 0.5f) * float(sy1 - sy0) / float(y1 - y0)));
                        const ColorRGBA32 expected = SourceTexel(sx, sy);
                        const uint8_t* actual = &frame[(size_t(bottom + y) * kWidth + size_t(left + x)) * 4];
                        const int want[3] = {expected.r, expected.g, expected.b};
                        for (int c = 0; c < 3; ++c)
                            if (std::abs(int(actual[c]) - want[c]) > 2)
                            {
                                if (mismatches == 0)
                                    first = "pixel (" + std::to_string(left + x) + ", " + std::to_string(bottom + y) + ") channel " +
                                        std::to_string(c) + ": " + std::to_string(actual[c]) + " against " + std::to_string(want[c]);
                                ++mismatches;
                                break;
                            }
                    }
            }
        return mismatches;
    }
};

TEST_F(UiGoldenMesa, SpritesAndTextMatchTheirGoldenAndThePanelItsSlices)
{
    if (!TextTest::TextWorld::FontsInstalled())
        GTEST_SKIP() << "the DejaVu fonts are not installed";
    ONDREL_EXPECT_GL_CONTEXT(Start());
    RegisterBuiltinFont();
    ::Texture2D* picture = MakeTexture(64, 64, &SourceTexel);
    assets.push_back(PPtr<Object>(picture));
    // Sprites at 100 pixels per unit on a canvas of 100 reference pixels per unit: one picture
    // pixel is one canvas unit, one back-buffer pixel.
    mr::Ref<OndrelEngine::Sprite> framed = MakeSprite(*picture, Rectf{0, 0, 64, 64}, Vector4f(16, 16, 16, 16), 100);
    mr::Ref<OndrelEngine::Sprite> tile = MakeSprite(*picture, Rectf{8, 8, 32, 32}, Vector4f(0, 0, 0, 0), 100);

    GameObject& root = OverlayCanvas();
    // The panel: 96 x 64 from (8, 64) to (104, 128) in back-buffer pixels.
    mr::Ref<SpriteGraphic> panel = Graphic<SpriteGraphic>(Node("Panel", &root, -72, 32, 96, 64), Color(1, 1, 1, 1));
    panel->set_sprite(framed);
    panel->set_drawMode(SpriteDrawMode::NineSlice);
    // The strip: 32-pixel tiles over 88 x 32, the last cut to three quarters.
    mr::Ref<SpriteGraphic> strip = Graphic<SpriteGraphic>(Node("Strip", &root, -76, -40, 88, 32), Color(1, 1, 1, 1));
    strip->set_sprite(tile);
    strip->set_drawMode(SpriteDrawMode::Repeat);
    // The dial: 0.6 of a full turn, clockwise from the bottom.
    mr::Ref<SpriteGraphic> dial = Graphic<SpriteGraphic>(Node("Dial", &root, 48, 24, 64, 64), Color(1, 1, 1, 1));
    dial->set_sprite(framed);
    dial->set_drawMode(SpriteDrawMode::Fill);
    dial->set_fillStyle(FillStyle::FullRadial);
    dial->set_fillFraction(0.6f);
    // The label in the built-in font, left in its rectangle.
    mr::Ref<TextGraphic> label = Graphic<TextGraphic>(Node("Label", &root, 48, -40, 144, 32), Color(0.95f, 0.9f, 0.7f, 1));
    label->ApplyBuiltinFont();
    ASSERT_NE(label->get_Font().ObjectStart(), nullptr);
    label->set_FontSize(24);
    label->set_Alignment(OndrelEngine::TextAnchor::MiddleLeft);
    label->set_HorizontalOverflow(1);
    label->set_Text(mr::String::FromUtf8("Brelloq 0123"));

    const std::vector<uint8_t> pixels = Draw();
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
    const GoldenImage::Comparison golden = GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/UI"), "sprites_text", kWidth, kHeight,
        pixels.data(), GoldenImage::Tolerance{2, 255, 5});
    EXPECT_TRUE(golden.matches) << golden.message;

    const NineSliceReference reference{8, 64, 96, 64, 16};
    std::string first;
    EXPECT_EQ(reference.Mismatches(pixels, first), 0) << first;
}

TEST_F(UiGoldenMesa, RectClipAndNestedStencilMasksMatchTheirGolden)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    GameObject& root = OverlayCanvas();
    // The rect clip: 100 x 50 centred at (-64, 0) over a 200 x 100 graphic.
    GameObject& window = Node("Window", &root, -64, 0, 100, 50);
    Add<RectClipMask>(window);
    Graphic<MaskableUiGraphic>(Node("Poster", &window, 0, 0, 200, 100), Color(0.95f, 0.55f, 0.15f, 1));

    // The stencil masks, their own graphics hidden: the outer one 96 x 64 centred at (64, 0); a
    // bar below its middle, wider than it; the inner mask 64 x 80 at (80, 8) (partly outside the
    // outer one) over a square larger than both.
    GameObject& outer = Node("Outer", &root, 64, 0, 96, 64);
    Graphic<MaskableUiGraphic>(outer, Color(1, 1, 1, 1));
    Add<StencilMask>(outer)->set_showMaskGraphic(false);
    Graphic<MaskableUiGraphic>(Node("Bar", &outer, 0, -24, 200, 16), Color(0.2f, 0.4f, 0.95f, 1));
    GameObject& inner = Node("Inner", &outer, 16, 8, 64, 80);
    Graphic<MaskableUiGraphic>(inner, Color(1, 1, 1, 1));
    Add<StencilMask>(inner)->set_showMaskGraphic(false);
    Graphic<MaskableUiGraphic>(Node("Square", &inner, 0, 0, 160, 120), Color(0.3f, 0.85f, 0.35f, 1));

    const std::vector<uint8_t> pixels = Draw();
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
    const GoldenImage::Comparison golden =
        GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/UI"), "masking", kWidth, kHeight, pixels.data(), GoldenImage::Tolerance{1, 1, 0});
    EXPECT_TRUE(golden.matches) << golden.message;

    // What the picture shows, pixel by pixel at the regions' centres (rows bottom-up): the poster
    // inside the window only, the bar inside the outer mask only, the square inside both masks only.
    auto at = [&](int x, int y) {
        const uint8_t* p = &pixels[(size_t(y) * kWidth + size_t(x)) * 4];
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
    };
    const std::string background = at(2, 2), poster = at(64, 64), bar = at(160, 40), square = at(180, 64);
    EXPECT_NE(poster, background);
    EXPECT_EQ(at(64, 64 + 27), background) << "above the window";
    EXPECT_EQ(at(12, 64), background) << "left of the window";
    EXPECT_NE(bar, background);
    EXPECT_EQ(at(120, 40), background) << "the bar left of the outer mask";
    EXPECT_NE(square, bar);
    EXPECT_EQ(at(180, 64 + 40), background) << "the square above the outer mask, inside the inner one";
    EXPECT_EQ(at(150, 64), background) << "the square inside the outer mask, left of the inner one";
}


// Two base fills on the 256 x 128 overlay: a 96 x 64 quad at (-64, 0) in its own colour, and a
// white one at (64, 0) faded over a quarter of a second of unscaled frames to a half-transparent
// blue, its renderer's colour then the fade's target and the quad blended over the background.
TEST_F(UiControlsGoldenMesa, ABaseFillAndAFadedGraphicMatchTheirGolden)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    GameObject& root = OverlayCanvas();
    Graphic<UIFixture::TestGraphic>(Node("Plain", &root, -64, 0, 96, 64), Color(0.9f, 0.6f, 0.2f, 1));
    mr::Ref<UIFixture::TestGraphic> faded = Graphic<UIFixture::TestGraphic>(Node("Faded", &root, 64, 0, 96, 64), Color(1, 1, 1, 1));
    Frames(1);
    const Color target(0.2f, 0.5f, 0.9f, 0.5f);
    faded->FadeColor(target, 0.25f, true, true);
    Frames(30);
    const Color reached = faded->get_canvasRenderer()->GetColor();
    EXPECT_NEAR(reached.r, target.r, 1e-6f);
    EXPECT_NEAR(reached.g, target.g, 1e-6f);
    EXPECT_NEAR(reached.b, target.b, 1e-6f);
    EXPECT_NEAR(reached.a, target.a, 1e-6f);
    EXPECT_EQ(faded->get_color(), Color(1, 1, 1, 1)) << "a fade tints the renderer, not the graphic";

    const std::vector<uint8_t> pixels = Draw();
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
    const GoldenImage::Comparison golden =
        GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/UI"), "graphic_quads", kWidth, kHeight, pixels.data(), GoldenImage::Tolerance{1, 1, 0});
    EXPECT_TRUE(golden.matches) << golden.message;

    // The quads' centres (rows bottom-up): the plain colour, and half the blue over the background.
    auto channel = [&](int x, int y, int c) { return int(pixels[(size_t(y) * kWidth + size_t(x)) * 4 + size_t(c)]); };
    const int plain[3] = {230, 153, 51};
    const int blended[3] = {int(std::lround((0.5f * 0.2f + 0.5f * 0.1f) * 255)), int(std::lround((0.5f * 0.5f + 0.5f * 0.1f) * 255)),
        int(std::lround((0.5f * 0.9f + 0.5f * 0.12f) * 255))};
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(channel(64, 64, c), plain[c], 1) << "plain, channel " << c;
        EXPECT_NEAR(channel(192, 64, c), blended[c], 2) << "faded, channel " << c;
    }
    EXPECT_EQ(channel(64, 64 + 40, 0), channel(2, 2, 0)) << "above the plain quad";
}


// The text entry field: a multi-line field in DejaVu Sans 18 on the 256 x 128 overlay with a
// selection over two lines, against Tests/Golden/UI/text_field.png (every channel within 2, at
// most 0.5 % of the pixels beyond); then the selection collapsed to a caret, whose column is
// checked where the text graphic's layout puts it.
class UiTextEntryGoldenMesa : public UiControlsGoldenMesa
{
protected:
    Fake platform{"OndrelEngine.Application::get_platform()", +[]() { return 13; }}; // edits in place
};

TEST_F(UiTextEntryGoldenMesa, ATwoLineSelectionMatchesItsGoldenAndTheCaretStandsAtItsCharacter)
{
    if (!TextTest::TextWorld::FontsInstalled())
        GTEST_SKIP() << "the DejaVu fonts are not installed";
    ONDREL_EXPECT_GL_CONTEXT(Start());
    RegisterBuiltinFont();
    GameObject& root = OverlayCanvas();
    GameObject& box = Node("Notes", &root, 0, 0, 224, 96);
    Graphic<MaskableUiGraphic>(box, Color(0.95f, 0.95f, 0.9f, 1));
    GameObject& textNode = Inset("Text", box, 8, 8);
    mr::Ref<TextGraphic> text = Graphic<TextGraphic>(textNode, Color(0.1f, 0.1f, 0.15f, 1));
    text->ApplyBuiltinFont();
    ASSERT_NE(text->get_Font().ObjectStart(), nullptr);
    text->set_FontSize(18);
    mr::Ref<TextEntryField> notes = Add<TextEntryField>(box);
    notes->set_textTarget(text);
    notes->set_lineMode(TextLineMode::ManyLinesReturnBreaks);
    notes->set_blinkFrequency(0.0f); // a steady caret for the picture
    notes->set_textValue(mr::String::FromUtf8("Brelloq notes\nline two 42\nthird"));
    Add<UiEventSystem>(Node("EventHub", nullptr, 0, 0, 0, 0)); // editing starts through the current hub
    notes->BeginEditing();
    Frames(2);
    ASSERT_TRUE(notes->get_editing());
    notes->set_anchorPosition(8);  // "notes" ...
    notes->set_focusPosition(22); // ... to "two 4"
    notes->ForceRefreshDisplay();

    std::vector<uint8_t> pixels = Draw();
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
    const GoldenImage::Comparison golden = GoldenImage::Compare(
        TestSupport::SourcePath("Tests/Golden/UI"), "text_field", kWidth, kHeight, pixels.data(), GoldenImage::Tolerance{2, 255, 5});
    EXPECT_TRUE(golden.matches) << golden.message;

    // The caret after "Brelloq": one column of the text's colour at its character's cursor.
    notes->set_caretIndex(7);
    notes->ForceRefreshDisplay();
    pixels = Draw();
    mr::Ref<OndrelEngine::TextGenerator> layout = text->get_DrawGenerator();
    ASSERT_GT(layout->get_Characters()->get_Count(), 7);
    const float unit = text->get_PixelsPerUnit();
    const float local = layout->get_Characters()->get_Item(7).cursorPos.x / unit;
    // The text's local origin (its rect's centre) is the screen's centre.
    const int column = int(std::floor(128.0f + local + 0.5f));
    const float top = layout->get_Lines()->get_Item(0).topY / unit;
    const int row = int(64.0f + top) - 6; // inside the first line, counted from the bottom
    auto dark = [&](int x) {
        const uint8_t* p = &pixels[(size_t(row) * kWidth + size_t(x)) * 4];
        return p[0] < 80 && p[1] < 80 && p[2] < 90;
    };
    EXPECT_TRUE(dark(column) || dark(column - 1)) << "caret column " << column << " row " << row;
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}
} // namespace UiGoldenTests

namespace UiGoldenTests
{
// The mesh effects and the raw image: a 64 x 64 checker made in code shown through the texture
// rectangle (0.25, 0.25, 0.5, 0.5), and "Brelloq" in the built-in font at 24 with an outline and a
// shadow, against Tests/Golden/UI/effects.png (every channel within 2, at most 0.5 % beyond).
TEST_F(UiGoldenMesa, TheRawImageAndTheTextEffectsMatchTheirGolden)
{
    if (!TextTest::TextWorld::FontsInstalled())
        GTEST_SKIP() << "the DejaVu fonts are not installed";
    ONDREL_EXPECT_GL_CONTEXT(Start());
    RegisterBuiltinFont();
    ::Texture2D* checker = MakeTexture(64, 64, [](int x, int y) {
        return (x / 8 + y / 8) % 2 == 0 ? ColorRGBA32(230, 200, 40, 255) : ColorRGBA32(40, 90, 200, 255);
    });
    assets.push_back(PPtr<Object>(checker));

    GameObject& root = OverlayCanvas();
    mr::Ref<RawTextureGraphic> raw = Graphic<RawTextureGraphic>(Node("Raw", &root, -80, 0, 64, 64), Color(1, 1, 1, 1));
    raw->set_texture(ObjectModelTestSupport::Wrap<OndrelEngine::Texture2D>(*checker));
    raw->set_uvRect(OndrelEngine::Rect(0.25f, 0.25f, 0.5f, 0.5f));

    GameObject& labelNode = Node("Label", &root, 40, 0, 150, 40);
    mr::Ref<TextGraphic> label = Graphic<TextGraphic>(labelNode, Color(0.95f, 0.9f, 0.7f, 1));
    label->ApplyBuiltinFont();
    ASSERT_NE(label->get_Font().ObjectStart(), nullptr);
    label->set_FontSize(24);
    label->set_Alignment(OndrelEngine::TextAnchor::MiddleCenter);
    label->set_HorizontalOverflow(1);
    label->set_Text(mr::String::FromUtf8("Brelloq"));
    mr::Ref<OutlineEffect> outline = Add<OutlineEffect>(labelNode);
    outline->set_shadowColor(Color(0.1f, 0.2f, 0.8f, 1));
    outline->set_shadowOffset(Vector2(1.5f, 1.5f));
    mr::Ref<ShadowEffect> shadow = Add<ShadowEffect>(labelNode);
    shadow->set_shadowColor(Color(0, 0, 0, 0.8f));
    shadow->set_shadowOffset(Vector2(3, -3));

    const std::vector<uint8_t> pixels = Draw();
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
    const GoldenImage::Comparison golden = GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/UI"), "effects", kWidth, kHeight,
        pixels.data(), GoldenImage::Tolerance{2, 255, 5});
    EXPECT_TRUE(golden.matches) << golden.message;

    // The raw image shows the checker's middle half: 64 pixels over 32 texels, squares of 16.
    auto at = [&](int x, int y) {
        const uint8_t* p = &pixels[(size_t(y) * kWidth + size_t(x)) * 4];
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
    };
    EXPECT_EQ(at(16 + 8, 32 + 8), "230,200,40");
    EXPECT_EQ(at(16 + 24, 32 + 8), "40,90,200");
}
} // namespace UiGoldenTests
