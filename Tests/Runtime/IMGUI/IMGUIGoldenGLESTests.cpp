// The immediate-mode GUI drawn on the OpenGL ES device (Mesa): a probe script's OnGUI draws a
// label, a button and a window holding a second button through the real dispatcher (one repaint
// of display 0), the styles, the clip stack's GUI projection and the GUI materials baked from the
// built-in shader descriptions. The test style's background is an 8 x 8 picture nine-sliced by
// 3-pixel borders; text is DejaVu Sans 16 through the built-in font. The frame is read back,
// checked at points that follow from the layout and compared with a golden picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Platform/CoreText/CTFontDescriptor.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUITextureDrawing.h"
#include "Runtime/IMGUI/GUIUtility.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/IMGUI/IMGUIGLESTestSupport.h"
#include "Tests/Runtime/IMGUI/IMGUITestSupport.h"
#include "Tests/Runtime/Text/TextTestSupport.h"
#include "Tests/Support/BakedTestShader.h"
#include "Tests/Support/GLBackBuffer.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/MesaGLTestEnvironment.h"
#include "Tests/Support/SourceDirectory.h"
#include "Tools/OndrelAssetBaker/ShaderBaker.h"

namespace IMGUIGolden
{
constexpr int kFrameWidth = 256;
constexpr int kFrameHeight = 128;

// The test style's background: a 1-pixel dark outline, a 2-pixel light rim, and the fill inside
// (the 3-pixel borders keep outline and rim at every size).
ColorRGBA32 BackgroundTexel(int x, int y, ColorRGBA32 rim, ColorRGBA32 fill)
{
    const int edge = std::min(std::min(x, 7 - x), std::min(y, 7 - y));
    return edge == 0 ? ColorRGBA32(20, 20, 24, 255) : edge < 3 ? rim : fill;
}

// The layout, in GUI pixels (y down from the top of the frame).
const Rectf kLabelRect{8, 8, 104, 24};
const Rectf kButtonRect{8, 40, 104, 32};
const Rectf kWindowRect{128, 8, 120, 112};
const Rectf kInnerButtonRect{8, 40, 104, 32}; // inside the window
constexpr ColorRGBA32 kClear(26, 31, 51, 255);
constexpr ColorRGBA32 kButtonRim(120, 140, 200, 255);
constexpr ColorRGBA32 kButtonFill(60, 80, 150, 255);
constexpr ColorRGBA32 kWindowRim(170, 160, 110, 255);
constexpr ColorRGBA32 kWindowFill(90, 84, 60, 255);

class IMGUIGoldenMesa : public ::testing::Test, protected IMGUITest::GLGUIWorld
{
protected:
    IMGUITest::World world;

    void SetUp() override
    {
        if (!TextTest::TextWorld::FontsInstalled())
            GTEST_SKIP() << "the DejaVu fonts are not installed";
        Prepare(kFrameWidth, kFrameHeight);
    }
    void TearDown() override
    {
        StopDevice();
        fontWorld.Stop();
        RestoreGlobals();
    }

    bool Start() { return GLGUIWorld::Start(kFrameWidth, kFrameHeight, false); }

    Texture2D* MakeBackground(ColorRGBA32 rim, ColorRGBA32 fill)
    {
        return GLGUIWorld::MakeBackground([&](int x, int y) { return BackgroundTexel(x, y, rim, fill); });
    }

    static GUIContentRecord Content(const char* text)
    {
        GUIContentRecord content;
        content.text = Utf16String::FromUtf8(text);
        return content;
    }
};

// The frame's pixel at GUI point (x, y) (the read-back's rows run bottom-up).
ColorRGBA32 At(const std::vector<uint8_t>& pixels, int x, int y)
{
    const uint8_t* p = &pixels[(static_cast<size_t>(kFrameHeight - 1 - y) * kFrameWidth + static_cast<size_t>(x)) * 4];
    return ColorRGBA32(p[0], p[1], p[2], p[3]);
}

bool Near(ColorRGBA32 a, ColorRGBA32 b)
{
    return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
}

// Pixels of a rect much brighter than both background colours: text.
int BrightPixels(const std::vector<uint8_t>& pixels, const Rectf& r)
{
    int count = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x)
        {
            const ColorRGBA32 c = At(pixels, x, y);
            count += c.r > 225 && c.g > 225 && c.b > 225 ? 1 : 0;
        }
    return count;
}

TEST_F(IMGUIGoldenMesa, LabelButtonAndWindowRepaintThroughTheDispatcher)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    GUIStyle label;
    label.states[0].textColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    label.alignment = 3; // middle left
    label.padding = RectOffset{4, 4, 2, 2};
    GUIStyle button;
    button.states[0].background = MakeBackground(kButtonRim, kButtonFill)->GetInstanceID();
    button.states[0].textColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    button.border = RectOffset{3, 3, 3, 3};
    button.padding = RectOffset{6, 6, 4, 4};
    button.alignment = 4; // middle centre
    GUIStyle window = button;
    window.states[0].background = MakeBackground(kWindowRim, kWindowFill)->GetInstanceID();
    window.states[4] = window.states[0]; // focused or not, the same frame
    window.alignment = 1;                // the title at the top centre
    window.padding = RectOffset{6, 6, 6, 6};

    MonoBehaviour* script = world.AddProbe("A");
    const GUIContentRecord labelText = Content("Brelloq GUI"), buttonText = Content("Button"), title = Content("Window"),
                           innerText = Content("Inside");
    int32_t windowCalls = 0;
    ModuleCachesFixture::WindowFunction() = [&](int32_t) {
        ++windowCalls;
        DoButtonControl(GetCurrentGUIState(), kInnerButtonRect, innerText, button);
    };
    world.actions["A"] = [&](DisplayGUIState& state) {
        DoLabelControl(state, kLabelRect, labelText, label);
        DoButtonControl(state, kButtonRect, buttonText, button);
        DeclareWindow(state, 1, script->GetInstanceID(), kWindowRect, script->GetInstance(), title, nullptr, &window, nullptr, false, false);
    };

    gl->BeginFrame();
    gl->DisableScissor();
    gl->Clear(kGfxClearAll, ColorRGBAf(kClear.r / 255.0f, kClear.g / 255.0f, kClear.b / 255.0f, 1.0f), 1.0f, 0);
    GetGUIManager()->RepaintDisplay(0);
    gl->EndFrame();
    EXPECT_EQ(world.TakeCalls(), (std::vector<std::string>{"A:8", "A:7"}));
    EXPECT_EQ(windowCalls, 2) << "the window's layout and its repaint";
    std::vector<uint8_t> pixels(static_cast<size_t>(kFrameWidth) * kFrameHeight * 4, 0);
    gl->CaptureScreenshot(pixels.data(), RectInt{0, 0, kFrameWidth, kFrameHeight});

    // The nine-sliced button: outline at its corners, rim and fill inside, none of it outside.
    const int bx = static_cast<int>(kButtonRect.x), by = static_cast<int>(kButtonRect.y);
    const int bw = static_cast<int>(kButtonRect.width), bh = static_cast<int>(kButtonRect.height);
    EXPECT_TRUE(Near(At(pixels, bx, by), ColorRGBA32(20, 20, 24, 255)));
    EXPECT_TRUE(Near(At(pixels, bx + bw - 1, by + bh - 1), ColorRGBA32(20, 20, 24, 255)));
    EXPECT_TRUE(Near(At(pixels, bx + 1, by + 1), kButtonRim));
    EXPECT_TRUE(Near(At(pixels, bx + bw - 3, by + bh / 2), kButtonRim));
    EXPECT_TRUE(Near(At(pixels, bx + 4, by + bh / 2), kButtonFill));
    EXPECT_TRUE(Near(At(pixels, bx - 1, by), kClear));
    EXPECT_TRUE(Near(At(pixels, bx + bw, by + bh), kClear));
    // Its text in its middle; the label's text on the clear colour, with no background.
    EXPECT_GT(BrightPixels(pixels, Rectf{kButtonRect.x + 6, kButtonRect.y + 4, kButtonRect.width - 12, kButtonRect.height - 8}), 30);
    EXPECT_GT(BrightPixels(pixels, kLabelRect), 30);
    EXPECT_TRUE(Near(At(pixels, static_cast<int>(kLabelRect.x + kLabelRect.width - 2), static_cast<int>(kLabelRect.y + 2)), kClear));
    // The window's frame over its rect, its title at the top, and the inner button in the
    // window's coordinates.
    const int wx = static_cast<int>(kWindowRect.x), wy = static_cast<int>(kWindowRect.y);
    const int ww = static_cast<int>(kWindowRect.width), wh = static_cast<int>(kWindowRect.height);
    EXPECT_TRUE(Near(At(pixels, wx, wy), ColorRGBA32(20, 20, 24, 255)));
    EXPECT_TRUE(Near(At(pixels, wx + ww - 1, wy + wh - 1), ColorRGBA32(20, 20, 24, 255)));
    EXPECT_TRUE(Near(At(pixels, wx + 4, wy + wh - 4), kWindowFill));
    EXPECT_TRUE(Near(At(pixels, wx - 1, wy + 10), kClear));
    EXPECT_GT(BrightPixels(pixels, Rectf{kWindowRect.x, kWindowRect.y, kWindowRect.width, 30}), 30);
    const int ix = wx + static_cast<int>(kInnerButtonRect.x), iy = wy + static_cast<int>(kInnerButtonRect.y);
    EXPECT_TRUE(Near(At(pixels, ix, iy), ColorRGBA32(20, 20, 24, 255)));
    EXPECT_TRUE(Near(At(pixels, ix + 1, iy + 1), kButtonRim));
    EXPECT_TRUE(Near(At(pixels, ix - 1, iy + 10), kWindowFill));
    EXPECT_GT(BrightPixels(pixels, Rectf{static_cast<float>(ix) + 6, static_cast<float>(iy) + 4, kInnerButtonRect.width - 12,
                                   kInnerButtonRect.height - 8}),
        30);

    // Per channel within 2, at most 0.5 % of the pixels beyond.
    const GoldenImage::Tolerance tolerance{2, 255, 5};
    const GoldenImage::Comparison golden = GoldenImage::Compare(
        TestSupport::SourcePath("Tests/Golden/IMGUI"), "label_button_window", kFrameWidth, kFrameHeight, pixels.data(), tolerance);
    EXPECT_TRUE(golden.matches) << golden.message;
    const std::vector<ScriptingTestHarness::LogEntryCapture::Entry> logged = world.harness.Log().Entries();
    EXPECT_TRUE(logged.empty()) << logged.front().message;
    ModuleCachesFixture::WindowFunction() = {};
}
} // namespace IMGUIGolden
