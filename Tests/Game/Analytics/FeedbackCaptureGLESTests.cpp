// The feedback console's screenshot on the OpenGL ES device (Mesa): a back buffer cleared to
// (32, 64, 128) is captured at the end of the frame, and the screenshot's pixels read back equal
// that colour within 1.
#include <GLES3/gl32.h>

#include <memory>
#include <vector>

#include "Game/Analytics/FeedbackConsole.h"
#include "Platform/EGL/MasterContext.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Game/Analytics/AnalyticsBehaviourTestSupport.h"
#include "Tests/Support/GLBackBuffer.h"
#include "Tests/Support/MesaGLTestEnvironment.h"

namespace FeedbackCaptureGLESTests
{
using namespace AnalyticsBehaviourTestSupport;
using Brelloq::FeedbackConsole;

// Width and height differ, so a capture with its sides swapped fails the size checks. The faked
// screen and the back buffer both take their size from here.
constexpr int kWidth = 48;
constexpr int kHeight = 32;

// SetUp leaves the device uncreated. The test calls Start itself, and TearDown uses gl to tell
// whether there is a device to take down.
class FeedbackCaptureMesa : public AnalyticsTest
{
protected:
    Fake width{"OndrelEngine.Screen::get_width", +[] { return kWidth; }};
    Fake height{"OndrelEngine.Screen::get_height", +[] { return kHeight; }};
    Fake defaultSkin{"OndrelEngine.GUIUtility::Internal_GetDefaultSkin", +[](int32_t) { return s_Skin; }};
    static inline mr::Ref<OE::GUISkin> s_Skin;
    GfxDeviceGLES* gl = nullptr;
    std::unique_ptr<GLBackBuffer> backBuffer;
    GfxDevice* previousDevice = nullptr;
    // Copied before Start creates a device and written back after that device is deleted, so the
    // global caps end as they began.
    std::unique_ptr<GraphicsCaps> savedCaps;
    // True only when SetUp made the map itself; a map that already existed is left in place.
    bool madeTextureIdMap = false;

    void SetUp() override
    {
        AnalyticsTest::SetUp();
        MesaGLTestEnvironment::Prepare();
        savedCaps = std::make_unique<GraphicsCaps>(GetGraphicsCaps());
        if (GetTextureIdMap() == nullptr)
        {
            CreateTextureIdMap();
            madeTextureIdMap = true;
        }
        s_Skin = MakeSkin();
        UseConfig();
    }
    void TearDown() override
    {
        // Objects go first, while the test's device is still the current one, because the
        // screenshot texture belongs to it.
        harness.DestroyAllObjects();
        s_Skin = nullptr;
        if (gl != nullptr)
        {
            // The global device pointer is switched back before the delete so that it never points
            // at a dead device. The back buffer was built on gl and has to go before it.
            SetGfxDevice(previousDevice);
            backBuffer.reset();
            ONDREL_DELETE(gl, kMemGfxDevice);
            gl = nullptr;
            ClearCurrentContext();
        }
        GetGraphicsCaps() = *savedCaps;
        if (madeTextureIdMap)
            DestroyTextureIdMap();
        AnalyticsTest::TearDown();
    }
    bool Start()
    {
        // On failure gl stays null, so TearDown skips the device part and previousDevice is never
        // put back.
        gl = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES20));
        if (gl == nullptr)
            return false;
        backBuffer = std::make_unique<GLBackBuffer>(*gl, kWidth, kHeight);
        previousDevice = SetGfxDevice(gl);
        gl->BeginFrame();
        return true;
    }
};

TEST_F(FeedbackCaptureMesa, TheScreenshotHoldsTheClearedFrame)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    RecordingGui gui;
    GameObject& go = harness.NewGameObject("Console");
    MonoBehaviour* behaviour = harness.AddScript<FeedbackConsole>(go);
    behaviour->SetUseGUILayout(false);
    mr::Ref<FeedbackConsole> console = GameTestSupport::Wrap<FeedbackConsole>(*behaviour);
    console->screenshotOption = true;
    harness.Step(1.0f / 60.0f);

    // The clear comes before the capture, which runs in the second Step, at the end of the frame.
    // The form is not drawn in that frame, so the clear colour is all there is to read.
    glBindFramebuffer(GL_FRAMEBUFFER, backBuffer->Framebuffer());
    glClearColor(32.0f / 255.0f, 64.0f / 255.0f, 128.0f / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    console->OpenReportForm();
    Send(GUIInputEvent::kRepaint);
    harness.Step(1.0f / 60.0f);

    ASSERT_TRUE(console->screenshot);
    ::Texture2D* shot = static_cast<::Texture2D*>(GameTestSupport::NativeOf(console->screenshot));
    ASSERT_EQ(shot->GetDataWidth(), kWidth);
    ASSERT_EQ(shot->GetDataHeight(), kHeight);
    std::vector<ColorRGBAf> pixels(static_cast<size_t>(kWidth * kHeight));
    ASSERT_TRUE(shot->GetPixels(0, 0, kWidth, kHeight, 0, pixels.data()));
    int wrong = 0;
    for (const ColorRGBAf& p : pixels)
    {
        // Channels come back as floats from 0 to 1. A red of 33 differs by 1 and passes, 34
        // differs by 2 and counts as wrong; alpha is not compared.
        const bool near = std::abs(p.r * 255.0f - 32.0f) <= 1.0f && std::abs(p.g * 255.0f - 64.0f) <= 1.0f && std::abs(p.b * 255.0f - 128.0f) <= 1.0f;
        wrong += near ? 0 : 1;
    }
    // One check on the count replaces up to 1536 separate failures (48 * 32).
    EXPECT_EQ(wrong, 0) << "first pixel " << pixels[0].r * 255.0f << " " << pixels[0].g * 255.0f << " " << pixels[0].b * 255.0f;
}
} // namespace FeedbackCaptureGLESTests
