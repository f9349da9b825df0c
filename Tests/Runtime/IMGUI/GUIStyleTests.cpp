// GUIStyle drawing and measuring: the state selection table, content rects for every image
// position and anchor, background submissions with clamped borders, and the measuring rules
// that do not depend on text metrics.
#include "Runtime/IMGUI/GUIStyle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/IMGUI/GUIClipStack.h"
#include "Runtime/IMGUI/GUITextureDrawing.h"
#include "Runtime/IMGUI/GUIUtility.h"
#include "Runtime/Interfaces/ITextRendering.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Tests/Runtime/IMGUI/IMGUITestSupport.h"

using IMGUITest::World;

namespace
{
Texture2D* MakeTexture(int width, int height)
{
    Object* object = Object::Produce(&ClassType::Texture2D, &ClassType::Texture2D, 0, kMemBaseObject, kCreateObjectDefault);
    Texture2D* texture = static_cast<Texture2D*>(object);
    texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, 1, 0, 0);
    return texture;
}

struct Recorder final : GUIDrawRecorder
{
    Recorder() { previous = SetGUIDrawRecorder(this); }
    ~Recorder() override { SetGUIDrawRecorder(previous); }
    void OnTexture(const GUITextureDraw& draw) override { textures.push_back(draw); }
    void OnText(const GUITextDraw& draw) override { texts.push_back(draw); }
    GUIDrawRecorder* previous = nullptr;
    std::vector<GUITextureDraw> textures;
    std::vector<GUITextDraw> texts;
};

TEST(GUIStyle, StateSelectionTable)
{
    World world;
    Texture2D* texture = MakeTexture(8, 8);
    const int32_t bg = texture->GetInstanceID();
    // Backgrounds per state index (normal, hover, active, focused, onNormal, onHover, onActive, onFocused).
    struct Case
    {
        const char* what;
        std::vector<int> withBackground;
        bool hover, active, on, focus, enabled;
        int expected;
    };
    const std::vector<Case> cases = {
        {"hover without background shows normal", {0}, true, false, false, false, true, 0},
        {"hover with background", {0, 1}, true, false, false, false, true, 1},
        {"focus without focused shows hover", {0, 1}, false, false, false, true, true, 1},
        {"focus with focused", {0, 1, 3}, false, false, false, true, true, 3},
        {"active needs hover", {0, 1, 2}, false, true, false, false, true, 0},
        {"hover and active", {0, 1, 2}, true, true, false, false, true, 2},
        {"disabled shows normal", {0, 1, 2}, true, true, false, false, false, 0},
        {"on hover", {4, 5}, true, false, true, false, true, 5},
        {"on without background falls to onNormal", {4}, true, false, true, false, true, 4},
        {"on with no onNormal falls to normal", {0}, true, false, true, false, true, 0},
        {"on disabled", {4, 5, 6}, true, true, true, false, false, 4},
        {"on focused", {4, 7}, false, false, true, true, true, 7},
    };
    DisplayGUIState& state = *GetDisplayGUIState(0);
    for (const Case& c : cases)
    {
        GUIStyle style;
        for (int index : c.withBackground)
            style.states[index].background = bg;
        state.enabled = c.enabled ? 1 : 0;
        EXPECT_EQ(style.SelectState(state, c.hover, c.active, c.on, c.focus), c.expected) << c.what;
    }
    state.enabled = 1;
    DestroyObjectHighLevel(texture);
}

TEST(GUIStyle, ContentRectsTable)
{
    const Rectf r{10, 20, 100, 40};
    const Vector2f image(30, 20), text(50, 10);
    struct Case
    {
        int32_t position;
        int32_t anchor;
        Rectf image;
        Rectf text;
    };
    const Case cases[] = {
        // Image left: W = 80, H = 20; the text starts one pixel right of the image.
        {0, 0, {10, 20, 30, 20}, {41, 25, 50, 10}},
        {0, 4, {10 + 0.5f * 20, 30, 30, 20}, {41 + 0.5f * 20, 35, 50, 10}},
        {0, 8, {30, 40, 30, 20}, {61, 45, 50, 10}},
        // Image above: W = 50, H = 30; the image centred and rounded.
        {1, 0, {20, 20, 30, 20}, {10, 40, 50, 10}},
        {1, 5, {70, 25, 30, 20}, {60, 45, 50, 10}},
        {2, 2, {80, 20, 30, 20}, {0, 0, 0, 0}},
        {2, 6, {10, 40, 30, 20}, {0, 0, 0, 0}},
        {3, 0, {0, 0, 0, 0}, {10, 20, 50, 10}},
        {3, 4, {0, 0, 0, 0}, {35, 35, 50, 10}},
        {3, 8, {0, 0, 0, 0}, {60, 50, 50, 10}},
        {7, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        const GUIContentRects rects = CalcGUIContentRects(r, image, text, c.position, c.anchor, Vector2f(0, 0));
        const Rectf* got[2] = {&rects.image, &rects.text};
        const Rectf* want[2] = {&c.image, &c.text};
        for (int k = 0; k < 2; ++k)
        {
            EXPECT_FLOAT_EQ(got[k]->x, want[k]->x) << c.position << "/" << c.anchor << " part " << k;
            EXPECT_FLOAT_EQ(got[k]->y, want[k]->y) << c.position << "/" << c.anchor << " part " << k;
            EXPECT_FLOAT_EQ(got[k]->width, want[k]->width) << c.position << "/" << c.anchor << " part " << k;
            EXPECT_FLOAT_EQ(got[k]->height, want[k]->height) << c.position << "/" << c.anchor << " part " << k;
        }
    }
    // Too small: the image scales down uniformly (never up), text one pixel right of it.
    const GUIContentRects small = CalcGUIContentRects(Rectf{0, 0, 65, 10}, image, text, 0, 0, Vector2f(0, 0));
    EXPECT_FLOAT_EQ(small.image.width, 15.0f);
    EXPECT_FLOAT_EQ(small.image.height, 10.0f);
    EXPECT_FLOAT_EQ(small.text.x, 16.0f);
    const GUIContentRects large = CalcGUIContentRects(Rectf{0, 0, 1000, 1000}, image, text, 2, 0, Vector2f(3, 4));
    EXPECT_FLOAT_EQ(large.image.width, 30.0f);
    EXPECT_FLOAT_EQ(large.image.x, 3.0f);
    EXPECT_FLOAT_EQ(large.image.y, 4.0f);
}

TEST(GUIStyle, BackgroundDrawsNineSlicedWithOverflowAndHalfAlphaWhenDisabled)
{
    World world;
    Recorder recorder;
    Texture2D* texture = MakeTexture(8, 8);
    GUIStyle style;
    style.states[0].background = texture->GetInstanceID();
    style.border = RectOffset{3, -2, 1, 2};   // the negative one draws as 0
    style.overflow = RectOffset{1, 1, -5, 0}; // likewise
    style.fixedWidth = -4.0f;                 // not fixed
    DisplayGUIState& state = *GetDisplayGUIState(0);
    GUIContentRecord content;
    for (int enabled : {1, 0})
    {
        state.enabled = enabled;
        state.color = ColorRGBAf(1.0f, 0.5f, 1.0f, 1.0f);
        style.Draw(state, Rectf{10.4f, 20.0f, 30.0f, 12.0f}, content, false, false, false, false);
    }
    state.enabled = 1;
    state.color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    ASSERT_EQ(recorder.textures.size(), 2u);
    const GUITextureDraw& draw = recorder.textures[0];
    EXPECT_FLOAT_EQ(draw.screenRect.x, 9.0f);
    EXPECT_FLOAT_EQ(draw.screenRect.y, 20.0f);
    EXPECT_FLOAT_EQ(draw.screenRect.width, 32.0f);
    EXPECT_FLOAT_EQ(draw.screenRect.height, 12.0f);
    EXPECT_EQ(draw.left, 3);
    EXPECT_EQ(draw.right, 0);
    EXPECT_EQ(draw.top, 1);
    EXPECT_EQ(draw.bottom, 2);
    EXPECT_FLOAT_EQ(draw.color.g, 0.5f);
    EXPECT_FLOAT_EQ(draw.color.a, 1.0f);
    EXPECT_FLOAT_EQ(recorder.textures[1].color.a, 0.5f);
    DestroyObjectHighLevel(texture);
}

TEST(GUIStyle, MeasuringWithoutText)
{
    World world;
    DisplayGUIState& state = *GetDisplayGUIState(0);
    Texture2D* texture = MakeTexture(40, 20);
    GUIContentRecord image;
    image.image = texture->GetInstanceID();
    GUIContentRecord empty;

    GUIStyle fixedStyle;
    fixedStyle.fixedWidth = 33.0f;
    fixedStyle.fixedHeight = 12.0f;
    Vector2f size = fixedStyle.CalcSizeWithConstraints(state, image, Vector2f(0, 0));
    EXPECT_FLOAT_EQ(size.x, 33.0f);
    EXPECT_FLOAT_EQ(size.y, 12.0f);

    GUIStyle padded;
    padded.padding = RectOffset{2, 3, 4, 5};
    size = padded.CalcSizeWithConstraints(state, empty, Vector2f(0, 0));
    EXPECT_FLOAT_EQ(size.x, 5.0f);
    EXPECT_FLOAT_EQ(size.y, padded.GetLineHeight() + 9.0f);

    // Image left: a width limit shrinks the image to the room left, a height limit to that height.
    struct Case
    {
        Vector2f constraints;
        Vector2f expected;
    } cases[] = {{{0, 0}, {40, 20}}, {{20, 0}, {20, 10}}, {{0, 10}, {20, 10}}, {{30, 5}, {10, 5}}, {{10, 15}, {10, 5}}};
    GUIStyle left;
    for (const Case& c : cases)
    {
        size = left.CalcSizeWithConstraints(state, image, c.constraints);
        EXPECT_FLOAT_EQ(size.x, c.expected.x) << c.constraints.x << "," << c.constraints.y;
        EXPECT_FLOAT_EQ(size.y, c.expected.y) << c.constraints.x << "," << c.constraints.y;
    }
    GUIStyle above;
    above.imagePosition = 1;
    size = above.CalcSizeWithConstraints(state, image, Vector2f(0, 10));
    EXPECT_FLOAT_EQ(size.x, 20.0f);
    EXPECT_FLOAT_EQ(size.y, 10.0f);

    EXPECT_FLOAT_EQ(padded.CalcHeight(state, image, 100.0f), 20.0f + 9.0f);
    float minWidth = -1.0f, maxWidth = -1.0f;
    fixedStyle.CalcMinMaxWidth(state, image, minWidth, maxWidth);
    EXPECT_FLOAT_EQ(minWidth, 33.0f);
    EXPECT_FLOAT_EQ(maxWidth, 33.0f);
    DestroyObjectHighLevel(texture);
}
// A text module whose generated text is as wide as 10 units a character (wrapped at the wrap width
// it is asked for, each line 12 high), recording the wrap widths asked for: measuring with text
// without real glyph metrics.
struct MeasuringTextRendering final : TextRendering::ITextRendering
{
    TextRendering::TextMeshGenerator* GetTextMeshGenerator(const uint16_t*, int32_t length, TextRendering::Font&, int32_t, int32_t, bool,
        uint32_t, ColorRGBA32, int32_t, int32_t, float wrapWidth, float, float, float) override
    {
        wrapWidths.push_back(wrapWidth);
        const float width = 10.0f * static_cast<float>(length);
        const float lines = wrapWidth > 0.0f ? std::max(1.0f, std::ceil(width / wrapWidth)) : 1.0f;
        generator.m_Rect = Rectf{0.0f, 0.0f, wrapWidth > 0.0f ? std::min(width, wrapWidth) : width, 12.0f * lines};
        return &generator;
    }
    Vector2f GetCursorPosition(const TextRendering::TextMeshGenerator&, const Rectf&, int32_t) override { return Vector2f(0, 0); }
    int32_t GetCursorIndexAtPosition(const TextRendering::TextMeshGenerator&, const Rectf&, Vector2f) override { return 0; }
    void DestroyCachedGenerators() override {}
    int32_t GetCharacterIndexAtOffset(TextRendering::Font&, const uint16_t*, int32_t, int32_t, int32_t, float) override { return 0; }

    TextRendering::TextMeshGenerator generator;
    std::vector<float> wrapWidths;
};

// With text: the preferred size, the height wrapped within the width (the rect 1000 high, less the
// padding), the width range (a wrapped minimum of at most 32 plus padding), and an image beside.
TEST(GUIStyle, MeasuringWithText)
{
    World world;
    MeasuringTextRendering text;
    TextRendering::ITextRendering* previous = GetITextRendering();
    SetITextRendering(&text);
    TextRendering::Font* font = TextRendering::Font::CreateFromCode(kMemFont);
    font->m_LineSpacing = 12.0f;
    DisplayGUIState& state = *GetDisplayGUIState(0);
    GUIContentRecord words;
    words.text = Utf16String::FromUtf8("twelve chars"); // 120 wide unwrapped
    Texture2D* texture = MakeTexture(40, 20);
    GUIContentRecord pictured = words;
    pictured.image = texture->GetInstanceID();

    GUIStyle style;
    style.font = font->GetInstanceID();
    style.padding = RectOffset{2, 3, 4, 5};
    Vector2f size = style.CalcSizeWithConstraints(state, words, Vector2f(0, 0));
    EXPECT_FLOAT_EQ(size.x, 125.0f);
    EXPECT_FLOAT_EQ(size.y, 21.0f);
    EXPECT_EQ(text.wrapWidths.back(), 0.0f) << "no wrapping without word wrap";

    style.wordWrap = true;
    text.wrapWidths.clear();
    EXPECT_FLOAT_EQ(style.CalcHeight(state, words, 55.0f), 3 * 12.0f + 9.0f) << "120 wide in 50: three lines";
    ASSERT_EQ(text.wrapWidths.size(), 1u);
    EXPECT_FLOAT_EQ(text.wrapWidths[0], 50.0f);
    style.imagePosition = 1; // image above: image and text heights add up
    EXPECT_FLOAT_EQ(style.CalcHeight(state, pictured, 55.0f), 20.0f + 36.0f + 9.0f);
    style.imagePosition = 0; // image left: the taller of the two, the text wrapped beside the image
    text.wrapWidths.clear();
    EXPECT_FLOAT_EQ(style.CalcHeight(state, pictured, 1005.0f), 20.0f + 9.0f);
    EXPECT_FLOAT_EQ(text.wrapWidths.back(), 1000.0f - 40.0f);

    struct Case
    {
        const char* name;
        bool wordWrap;
        int32_t imagePosition;
        const GUIContentRecord* content;
        float min, max;
    } cases[] = {
        {"unwrapped text", false, 0, &words, 125.0f, 125.0f},
        {"wrapped text: at most 32", true, 0, &words, 37.0f, 125.0f},
        {"image left adds its width", true, 0, &pictured, 77.0f, 165.0f},
        {"image above widens to it", true, 1, &pictured, 45.0f, 125.0f},
        {"image only", true, 2, &pictured, 45.0f, 45.0f},
    };
    for (const Case& c : cases)
    {
        style.wordWrap = c.wordWrap;
        style.imagePosition = c.imagePosition;
        float minWidth = -1.0f, maxWidth = -1.0f;
        style.CalcMinMaxWidth(state, *c.content, minWidth, maxWidth);
        EXPECT_FLOAT_EQ(minWidth, c.min) << c.name;
        EXPECT_FLOAT_EQ(maxWidth, c.max) << c.name;
    }
    SetITextRendering(previous);
    DestroyObjectHighLevel(texture);
    DestroyObjectHighLevel(font);
}

// A text module whose cursor positions come from a table (index -> position), so the cursor and
// selection geometry can be checked without real glyph metrics.
struct TableTextRendering final : TextRendering::ITextRendering
{
    TextRendering::TextMeshGenerator* GetTextMeshGenerator(const uint16_t*, int32_t, TextRendering::Font&, int32_t, int32_t, bool, uint32_t,
        ColorRGBA32, int32_t, int32_t, float, float, float, float) override
    {
        return &generator;
    }
    Vector2f GetCursorPosition(const TextRendering::TextMeshGenerator&, const Rectf&, int32_t index) override { return positions.at(index); }
    int32_t GetCursorIndexAtPosition(const TextRendering::TextMeshGenerator&, const Rectf&, Vector2f) override { return 0; }
    void DestroyCachedGenerators() override {}
    int32_t GetCharacterIndexAtOffset(TextRendering::Font&, const uint16_t*, int32_t, int32_t, int32_t, float) override { return 0; }

    TextRendering::TextMeshGenerator generator;
    std::map<int32_t, Vector2f> positions;
};

struct CursorWorld : World
{
    CursorWorld()
    {
        previous = GetITextRendering();
        SetITextRendering(&text);
        font = TextRendering::Font::CreateFromCode(kMemFont);
        font->m_LineSpacing = 10.0f;
        style.font = font->GetInstanceID();
        content.text = Utf16String::FromUtf8("abcdefghij");
        // Three lines of text in a rect (0, 0, 100, 30): line starts at x 0, y 0 / 10 / 20.
        text.positions = {{0, {0, 0}}, {2, {20, 0}}, {4, {40, 10}}, {5, {0, 10}}, {7, {30, 20}}, {8, {0, 20}}, {10, {100, 20}}};
    }
    ~CursorWorld()
    {
        SetITextRendering(previous);
        DestroyObjectHighLevel(font);
    }
    std::vector<Rectf> Quads()
    {
        std::vector<Rectf> quads;
        for (const GUITextureDraw& draw : recorder.textures)
            quads.push_back(draw.screenRect);
        recorder.textures.clear();
        return quads;
    }

    TableTextRendering text;
    TextRendering::ITextRendering* previous = nullptr;
    TextRendering::Font* font = nullptr;
    GUIStyle style;
    GUIContentRecord content;
    Recorder recorder;
};

void ExpectQuads(const std::vector<Rectf>& got, const std::vector<Rectf>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
    {
        EXPECT_FLOAT_EQ(got[i].x, want[i].x) << i;
        EXPECT_FLOAT_EQ(got[i].y, want[i].y) << i;
        EXPECT_FLOAT_EQ(got[i].width, want[i].width) << i;
        EXPECT_FLOAT_EQ(got[i].height, want[i].height) << i;
    }
}

TEST(GUIStyle, ClipTextureSampledThroughTheClipMatrix)
{
    World world;
    Texture2D* clip = GetGUIClipTexture();
    ASSERT_NE(clip, nullptr);
    EXPECT_STREQ(clip->GetName(), "OndrelGUIClip");
    EXPECT_EQ(GetGUIClipTexture(), clip);
    const uint8_t* texels = clip->GetPixelData()->GetImageData(0);
    // Point sampling with clamping, as the texture's settings ask.
    auto sample = [&](const Matrix4x4f& k, float x, float y) {
        const float u = k.Get(0, 0) * x + k.Get(0, 3), v = k.Get(1, 1) * y + k.Get(1, 3);
        const int tx = std::clamp(static_cast<int>(std::floor(u * 16.0f)), 0, 15), ty = std::clamp(static_cast<int>(std::floor(v * 16.0f)), 0, 15);
        return texels[ty * 16 + tx] / 255.0f;
    };
    const Rectf r{-20, 30, 200, 15};
    const Matrix4x4f k = CalculateGUIClipTextureMatrix(r);
    for (float fx : {0.0f, 0.3f, 0.999f})
        for (float fy : {0.0f, 0.6f, 0.999f})
            EXPECT_EQ(sample(k, r.x + fx * r.width, r.y + fy * r.height), 1.0f) << fx << "," << fy;
    EXPECT_EQ(sample(k, r.x - 15.0f, r.y + 5.0f), 0.0f);
    EXPECT_EQ(sample(k, r.x + r.width + 15.0f, r.y + 5.0f), 0.0f);
    EXPECT_EQ(sample(k, r.x + 5.0f, r.y - 3.0f), 0.0f);
    EXPECT_EQ(sample(k, r.x + 5.0f, r.y + r.height + 3.0f), 0.0f);
    const Matrix4x4f empty = CalculateGUIClipTextureMatrix(Rectf{0, 0, 0, 40});
    EXPECT_EQ(sample(empty, 0.0f, 10.0f), 0.0f);
    ReleaseGUIClipTexture();
}

TEST(GUIStyle, CursorAndSelectionRectangles)
{
    CursorWorld world;
    DisplayGUIState& state = *GetDisplayGUIState(0);
    const Rectf rect{0, 0, 100, 30};
    const ColorRGBAf cursor(1, 0, 0, 1), selection(0, 0, 1, 0.5f);
    // Clipping to the padded rect, inside an OnGUI-like clip (the whole default area visible).
    world.style.textClipping = 1;
    state.Event() = World::Event(GUIInputEvent::kRepaint);
    state.clip.BeginOnGUI(state.Event());
    auto select = [&](int32_t a, int32_t b, bool composition = false) {
        world.style.DrawWithTextSelection(state, rect, world.content, false, false, false, true, composition, a, b, cursor, selection);
        std::vector<Rectf> quads = world.Quads();
        world.recorder.texts.clear();
        return quads;
    };
    EXPECT_FLOAT_EQ(world.style.GetLineHeight(), 10.0f);
    // One line: from start to end plus one pixel.
    ExpectQuads(select(0, 2), {{0, 0, 21, 10}});
    // Three lines: the rest of the first, the whole middle, the start of the last.
    ExpectQuads(select(2, 7), {{20, 0, 80, 10}, {0, 10, 100, 10}, {0, 20, 31, 10}});
    // Ending at the start of a line: two.
    ExpectQuads(select(2, 8), {{20, 0, 80, 10}, {0, 10, 100, 10}});
    // The cursor after the last character, on the right edge, is pulled one pixel left.
    ExpectQuads(select(10, 10), {{99, 20, 1, 10}});
    ExpectQuads(select(4, 4), {{40, 10, 1, 10}});
    // Composition underline: thickness max(0.03 h, 1) = 1 at 0.95 h - 1 below each line's top,
    // then the cursor at the end.
    ExpectQuads(select(2, 4, true), {{20, 8.5f, 81, 1}, {0, 18.5f, 41, 1}, {40, 10, 1, 10}});
    // A disabled GUI draws no cursor.
    state.enabled = 0;
    EXPECT_TRUE(select(4, 4).empty());
    state.enabled = 1;
    state.clip.EndOnGUI(state.Event());
}
} // namespace
