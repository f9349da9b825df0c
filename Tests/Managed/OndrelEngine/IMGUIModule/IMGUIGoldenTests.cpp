// The managed GUI drawn on the OpenGL ES device (Mesa) through the real dispatcher, in DejaVu Sans
// 16 through the built-in font, on backgrounds nine-sliced from an 8 x 8 picture: a focused text
// field with part of its text selected and the caret at its end beside a masked field; and three
// buttons placed by the automatic layout, a slider at 5 of 0 to 10 and a 64 x 32 checker painted
// cropped and fitted. Each frame is read back, checked where the rules put things, and compared
// with a golden picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/IMGUIModule/GUI.h"
#include "Managed/OndrelEngine/IMGUIModule/GUISkin.h"
#include "Managed/OndrelEngine/IMGUIModule/LayoutEntry.h"
#include "Managed/OndrelEngine/IMGUIModule/TextFieldEditor.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUITextureDrawing.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Tests/Managed/OndrelEngine/IMGUIModule/IMGUIModuleTestSupport.h"
#include "Tests/Runtime/IMGUI/IMGUIGLESTestSupport.h"
#include "Tests/Runtime/Text/TextTestSupport.h"
#include "Tests/Support/BakedTestShader.h"
#include "Tests/Support/GLBackBuffer.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/MesaGLTestEnvironment.h"
#include "Tests/Support/SourceDirectory.h"
#include "Tools/OndrelAssetBaker/ShaderBaker.h"
#include "Platform/ManagedRuntime/Boxing.h"

namespace IMGUIManagedGolden
{
namespace OE = OndrelEngine;
using Fake = ScriptingTestHarness::FakeInternalCall;
using IMGUIModuleTest::GUIWorld;

constexpr int kFieldFrameWidth = 256;
constexpr int kFieldFrameHeight = 48;
constexpr int kLayoutFrameWidth = 256;
constexpr int kLayoutFrameHeight = 128;

constexpr ColorRGBA32 kFieldClear(26, 31, 51, 255);
constexpr ColorRGBA32 kFieldOutline(20, 20, 24, 255);
constexpr ColorRGBA32 kFieldRim(120, 140, 200, 255);
constexpr ColorRGBA32 kFieldFill(60, 80, 150, 255);
const OE::Rect kEditedRect(4.0f, 8.0f, 150.0f, 32.0f);
const OE::Rect kMaskedRect(162.0f, 8.0f, 90.0f, 32.0f);
constexpr int32_t kEditedId = 9001;
constexpr int32_t kMaskedId = 9002;

class IMGUIManagedGoldenMesa : public ::testing::Test, protected IMGUITest::GLGUIWorld
{
protected:
    std::unique_ptr<GUIWorld> world;
    mr::Ref<OE::GUISkin> savedSkin;

    void SetUp() override
    {
        if (!TextTest::TextWorld::FontsInstalled())
            GTEST_SKIP() << "the DejaVu fonts are not installed";
        world = std::make_unique<GUIWorld>();
        savedSkin = OE::GUISkin::get_current();
        Prepare(kFieldFrameWidth, kFieldFrameHeight);
    }
    void TearDown() override
    {
        if (world)
        {
            OE::GUISkin::set_current(savedSkin);
            world->harness.DestroyAllObjects();
        }
        StopDevice();
        fontWorld.Stop();
        world.reset();
        RestoreGlobals();
    }

    bool Start(int width, int height) { return GLGUIWorld::Start(width, height, true); }

    // One repaint of display 0 on the clear colour, read back.
    std::vector<uint8_t> DrawFrame()
    {
        gl->BeginFrame();
        gl->DisableScissor();
        gl->Clear(kGfxClearAll, ColorRGBAf(kFieldClear.r / 255.0f, kFieldClear.g / 255.0f, kFieldClear.b / 255.0f, 1.0f), 1.0f, 0);
        GetGUIManager()->RepaintDisplay(0);
        gl->EndFrame();
        std::vector<uint8_t> pixels(static_cast<size_t>(screen.width) * screen.height * 4, 0);
        gl->CaptureScreenshot(pixels.data(), RectInt{0, 0, screen.width, screen.height});
        return pixels;
    }

    Texture2D* MakeBackground()
    {
        return GLGUIWorld::MakeBackground([](int x, int y) {
            const int edge = std::min(std::min(x, 7 - x), std::min(y, 7 - y));
            return edge == 0 ? kFieldOutline : edge < 3 ? kFieldRim : kFieldFill;
        });
    }
};

// The pixel at GUI point (x, y) of a frame of that size (the read-back's rows run bottom-up).
ColorRGBA32 PixelOf(const std::vector<uint8_t>& pixels, int width, int height, int x, int y)
{
    const uint8_t* p = &pixels[(static_cast<size_t>(height - 1 - y) * width + static_cast<size_t>(x)) * 4];
    return ColorRGBA32(p[0], p[1], p[2], p[3]);
}

ColorRGBA32 FieldPixel(const std::vector<uint8_t>& pixels, int x, int y)
{
    return PixelOf(pixels, kFieldFrameWidth, kFieldFrameHeight, x, y);
}

// Pixels of a band whose colour is the selection's (bluish-green, far from the field's fill).
int SelectionPixels(const std::vector<uint8_t>& pixels, int x0, int x1, int y0, int y1)
{
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            const ColorRGBA32 c = FieldPixel(pixels, x, y);
            count += c.g > 150 && c.r < 90 ? 1 : 0;
        }
    return count;
}

int BrightFieldPixels(const std::vector<uint8_t>& pixels, const OE::Rect& r)
{
    int count = 0;
    for (int y = static_cast<int>(r.m_YMin); y < static_cast<int>(r.m_YMin + r.m_Height); ++y)
        for (int x = static_cast<int>(r.m_XMin); x < static_cast<int>(r.m_XMin + r.m_Width); ++x)
        {
            const ColorRGBA32 c = FieldPixel(pixels, x, y);
            count += c.r > 225 && c.g > 225 && c.b > 225 ? 1 : 0;
        }
    return count;
}

TEST_F(IMGUIManagedGoldenMesa, TextFieldWithSelectionAndAMaskedField)
{
    ONDREL_EXPECT_GL_CONTEXT(Start(kFieldFrameWidth, kFieldFrameHeight));
    Fake desktop{"OndrelEngine.Application::get_platform", +[] { return 7; }};
    Fake noComposition{"OndrelEngine.Input::get_compositionString", +[] { return mr::String::Empty(); }};

    mr::Ref<OE::GUIStyle> style = mr::New<OE::GUIStyle>();
    ::GUIStyle& record = *reinterpret_cast<::GUIStyle*>(style->m_OwnedNativePtr.m_Value);
    record.states[0].background = MakeBackground()->GetInstanceID();
    record.states[0].textColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    record.border = RectOffset{3, 3, 3, 3};
    record.padding = RectOffset{6, 6, 4, 4};
    record.alignment = 3; // middle left
    mr::Ref<OE::GUISkin> skin = mr::Cast<OE::GUISkin>(OE::ScriptableObject::CreateInstance(mr::TypeOf<OE::GUISkin>()));
    skin->m_Settings = mr::New<OE::GUISettings>();
    skin->m_Settings->cursorFlashSetting = 0.0f; // a steady caret
    skin->m_Settings->cursorColorSetting = OE::Color(1.0f, 1.0f, 1.0f, 1.0f);
    skin->m_Settings->selectionColorSetting = OE::Color(0.1f, 0.75f, 0.55f, 1.0f);
    skin->m_textField = style;

    mr::Ref<OE::GUIContent> edited = mr::New<OE::GUIContent>(mr::String::FromUtf8("Hello world"));
    mr::Ref<OE::GUIContent> masked = mr::New<OE::GUIContent>(mr::String::FromUtf8("secret"));
    world->onGUI = [&] {
        OE::GUI::SetCurrentSkin(skin);
        OE::GUIUtility::set_KeyboardControl(kEditedId);
        // "world" selected, the caret after it, already focused (so focusing selects nothing more).
        mr::Ref<OE::TextFieldEditor> editor = OE::GUIUtility::FetchStateObject<OE::TextFieldEditor>(kEditedId);
        editor->controlId = kEditedId;
        editor->hasFocus = true;
        editor->set_text(edited->m_Caption);
        editor->set_caretIndex(11);
        editor->set_selectionIndex(6);
        OE::GUI::RunTextField(kEditedRect, kEditedId, edited, false, -1, style, nullptr, u'*');
        OE::GUI::RunTextField(kMaskedRect, kMaskedId, masked, false, -1, style, masked->m_Caption, u'*');
    };
    world->Probe();

    const std::vector<uint8_t> pixels = DrawFrame();

    // Both fields' frames; the selection behind "world" (the right part of the text), none behind
    // "Hello"; the masked field shows text but keeps its caption.
    EXPECT_EQ(FieldPixel(pixels, static_cast<int>(kEditedRect.m_XMin), static_cast<int>(kEditedRect.m_YMin)).r, kFieldOutline.r);
    EXPECT_EQ(FieldPixel(pixels, static_cast<int>(kMaskedRect.m_XMin), static_cast<int>(kMaskedRect.m_YMin)).r, kFieldOutline.r);
    const int top = static_cast<int>(kEditedRect.m_YMin) + 4;
    const int bottom = static_cast<int>(kEditedRect.m_YMin + kEditedRect.m_Height) - 4;
    EXPECT_EQ(SelectionPixels(pixels, static_cast<int>(kEditedRect.m_XMin) + 6, static_cast<int>(kEditedRect.m_XMin) + 40, top, bottom), 0);
    EXPECT_GT(SelectionPixels(pixels, static_cast<int>(kEditedRect.m_XMin) + 50, static_cast<int>(kEditedRect.m_XMin + kEditedRect.m_Width) - 6, top,
                  bottom),
        100);
    EXPECT_GT(BrightFieldPixels(pixels, kMaskedRect), 5); // six thin asterisks
    EXPECT_EQ(masked->m_Caption.ToUtf8(), "secret");
    EXPECT_EQ(edited->m_Caption.ToUtf8(), "Hello world");

    const GoldenImage::Tolerance tolerance{2, 255, 5};
    const GoldenImage::Comparison golden = GoldenImage::Compare(
        TestSupport::SourcePath("Tests/Golden/IMGUI"), "text_field_selection", kFieldFrameWidth, kFieldFrameHeight, pixels.data(), tolerance);
    EXPECT_TRUE(golden.matches) << golden.message;
    EXPECT_EQ(world->harness.Log().Entries().size(), 0u) << "the pass logs nothing";
}

// The layout frame: three buttons of 96 x 24 stacked by the automatic layout from the top left, a
// slider below them, and the checker cropped into a wide rectangle and fitted into another.
const OE::Rect kSliderRect(8.0f, 96.0f, 96.0f, 16.0f);
const OE::Rect kCropRect(112.0f, 8.0f, 136.0f, 48.0f);
const OE::Rect kFitRect(112.0f, 64.0f, 136.0f, 56.0f);
constexpr ColorRGBA32 kCheckerLight(240, 240, 240, 255);
constexpr ColorRGBA32 kCheckerDark(160, 40, 40, 255);
constexpr ColorRGBA32 kThumbColour(230, 200, 60, 255);

bool NearColour(ColorRGBA32 a, ColorRGBA32 b)
{
    return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
}

mr::Ref<OE::LayoutOption> SizeOption(int32_t kind, float value)
{
    return mr::New<OE::LayoutOption>(kind, mr::Box(value));
}

TEST_F(IMGUIManagedGoldenMesa, LayoutButtonsSliderAndScaledTextures)
{
    ONDREL_EXPECT_GL_CONTEXT(Start(kLayoutFrameWidth, kLayoutFrameHeight));
    auto styleWith = [&](Texture2D* background, int32_t alignment) {
        mr::Ref<OE::GUIStyle> style = mr::New<OE::GUIStyle>();
        ::GUIStyle& record = *reinterpret_cast<::GUIStyle*>(style->m_OwnedNativePtr.m_Value);
        if (background != nullptr)
            record.states[0].background = background->GetInstanceID();
        record.states[0].textColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        record.border = RectOffset{3, 3, 3, 3};
        record.alignment = alignment;
        return style;
    };
    mr::Ref<OE::GUIStyle> button = styleWith(MakeBackground(), 4);
    mr::Ref<OE::GUIStyle> trough = styleWith(MakeBackground(), 0);
    // The thumb: a plain yellow picture 12 wide.
    Texture2D* thumbPicture = Own(static_cast<Texture2D*>(Object::Produce(&ClassType::Texture2D, &ClassType::Texture2D, 0, kMemBaseObject, kCreateObjectDefault)));
    EXPECT_TRUE(thumbPicture->InitTexture(8, 8, kTexFormatRGBA32, 0, 1, -1, 0, kTexDim2D));
    const std::vector<ColorRGBA32> yellow(64, kThumbColour);
    thumbPicture->SetPixels32(0, yellow.data(), 64);
    thumbPicture->SetFilterMode(0);
    thumbPicture->Apply(false, false);
    mr::Ref<OE::GUIStyle> thumb = styleWith(thumbPicture, 0);
    reinterpret_cast<::GUIStyle*>(thumb->m_OwnedNativePtr.m_Value)->fixedWidth = 12.0f;
    reinterpret_cast<::GUIStyle*>(thumb->m_OwnedNativePtr.m_Value)->border = RectOffset{0, 0, 0, 0};
    // The checker: 8-texel squares, light in the first texel.
    Texture2D* checker = Own(static_cast<Texture2D*>(Object::Produce(&ClassType::Texture2D, &ClassType::Texture2D, 0, kMemBaseObject, kCreateObjectDefault)));
    EXPECT_TRUE(checker->InitTexture(64, 32, kTexFormatRGBA32, 0, 1, -1, 0, kTexDim2D));
    std::vector<ColorRGBA32> squares;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            squares.push_back(((x / 8) + (y / 8)) % 2 == 0 ? kCheckerLight : kCheckerDark);
    checker->SetPixels32(0, squares.data(), static_cast<int>(squares.size()));
    checker->SetFilterMode(0);
    checker->Apply(false, false);
    mr::Ref<OE::Texture> image = mr::Ref<OE::Texture>::FromObject(static_cast<mr::Object*>(Scripting::GetOrCreateWrapperForObject(checker)));

    mr::Ref<OE::GUISkin> skin = mr::Cast<OE::GUISkin>(OE::ScriptableObject::CreateInstance(mr::TypeOf<OE::GUISkin>()));
    skin->set_button(button);
    skin->set_horizontalSlider(trough);
    skin->set_horizontalSliderThumb(thumb);
    OE::LayoutOptions size = OE::LayoutOptions::New(2);
    size[0] = SizeOption(OE::LayoutOption::WidthFixed, 96.0f);
    size[1] = SizeOption(OE::LayoutOption::HeightFixed, 24.0f);
    float slid = -1.0f;
    world->onGUI = [&] {
        OE::GUI::SetCurrentSkin(skin);
        for (const char* text : {"One", "Two", "Three"})
            OE::GUI::LayoutButton(mr::String::FromUtf8(text), size);
        slid = OE::GUI::ShowHorizontalSlider(kSliderRect, 5.0f, 0.0f, 10.0f);
        OE::GUI::PaintTexture(kCropRect, image, OE::ScaleMode::TextureScaleCrop);
        OE::GUI::PaintTexture(kFitRect, image, OE::ScaleMode::TextureScaleFit);
    };
    world->Probe().SetUseGUILayout(true);
    const std::vector<uint8_t> pixels = DrawFrame();
    auto at = [&](int x, int y) { return PixelOf(pixels, kLayoutFrameWidth, kLayoutFrameHeight, x, y); };
    EXPECT_EQ(slid, 5.0f);

    // The buttons one under the other from the top left, 24 high each.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(NearColour(at(0, 24 * i), kFieldOutline)) << i;
        EXPECT_TRUE(NearColour(at(95, 24 * i + 23), kFieldOutline)) << i;
        EXPECT_TRUE(NearColour(at(96, 24 * i + 12), kFieldClear)) << i;
    }
    EXPECT_TRUE(NearColour(at(4, 74), kFieldClear));
    // The thumb in the middle of the trough: 12 wide, centred on 5 of 0 to 10 over 96 - 12 pixels.
    const int thumbX = static_cast<int>(kSliderRect.m_XMin) + (96 - 12) / 2;
    EXPECT_TRUE(NearColour(at(thumbX + 6, 104), kThumbColour));
    EXPECT_FALSE(NearColour(at(thumbX - 4, 104), kThumbColour));
    EXPECT_FALSE(NearColour(at(thumbX + 16, 104), kThumbColour));
    // Crop: the whole rectangle holds the picture; its middle rows show, so the top and bottom
    // edges are cut through squares. Fit: 112 x 56 centred, bands of 12 on either side.
    EXPECT_FALSE(NearColour(at(113, 9), kFieldClear));
    EXPECT_FALSE(NearColour(at(246, 54), kFieldClear));
    EXPECT_TRUE(NearColour(at(112 + 11, 90), kFieldClear));
    EXPECT_TRUE(NearColour(at(112 + 136 - 11, 90), kFieldClear));
    // The picture's first row is its bottom: its top left and bottom right squares are dark, and
    // a square is 8 texels of 1.75 pixels.
    EXPECT_TRUE(NearColour(at(112 + 13, 65), kCheckerDark));
    EXPECT_TRUE(NearColour(at(112 + 13 + 14, 65), kCheckerLight));
    EXPECT_TRUE(NearColour(at(112 + 136 - 13, 118), kCheckerDark));

    const GoldenImage::Tolerance tolerance{2, 255, 5};
    const GoldenImage::Comparison golden = GoldenImage::Compare(
        TestSupport::SourcePath("Tests/Golden/IMGUI"), "layout_slider_texture", kLayoutFrameWidth, kLayoutFrameHeight, pixels.data(), tolerance);
    EXPECT_TRUE(golden.matches) << golden.message;
    EXPECT_EQ(world->harness.Log().Entries().size(), 0u) << "the pass logs nothing";
}
} // namespace IMGUIManagedGolden
