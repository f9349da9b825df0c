// The player on the Metal stand-in: choosing Metal from the interface list installs the shell's
// side of the Metal device, the engine's device is created against the main display, and every
// frame the player presents reaches the shell's present callback once and shows the frame's
// drawable on the layer; the stand-in validates every command on the way. The same holds with
// the device driven directly and through the threaded client (the display's handles are then the
// client's, the Metal records behind them the render thread's).
#include <gtest/gtest.h>

#include <cstdint>

#include "Classes/Ondrel/MetalHelper.h"
#include "Platform/Metal/CAMetalLayer.h"
#include "Platform/Metal/MTLCommands.h"
#include "Platform/Metal/MTLObjects.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Metal/MetalDisplay.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Tests/Classes/DisplayTestSupport.h"

namespace
{
// Counts the present callbacks that reach the application controller.
class CountingController : public OndrelAppController
{
public:
    void PresentMainDisplay(const void* frameStatistics) override
    {
        ++presents;
        OndrelAppController::PresentMainDisplay(frameStatistics);
    }
    int presents = 0;
};

class MetalPlayerPathTest : public DisplayFixture, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        useRecordingDevice = false; // the surfaces are the Metal device's own
        DisplayFixture::SetUp();
        ResetMTLValidationErrorCount();
        m_SavedThreadingMode = GetRequestedGfxThreadingMode();
        SetRequestedGfxThreadingMode(GetParam());
    }
    void TearDown() override
    {
        // The display's handles go back to the device that made them, before it goes.
        if (DisplayConnection* main = DisplayManager::Instance()->MainDisplay())
            if (OndrelDisplaySurfaceMTL* surface = main->Surface() != nullptr ? main->SurfaceMTL() : nullptr)
                DestroyRenderSurfacesMTL(surface);
        DestroyGfxDevice();
        SetRequestedGfxThreadingMode(m_SavedThreadingMode);
        EXPECT_EQ(MTLValidationErrorCount(), 0);
        DisplayFixture::TearDown();
        EXPECT_EQ(GetMetalDisplayInterface(), nullptr) << "the shell's reset takes its display side away";
    }

private:
    int m_SavedThreadingMode = 0;
};
} // namespace

TEST_P(MetalPlayerPathTest, FramesArePresentedThroughTheShellOnceEach)
{
    engine.preferences = {apiMetal, apiOpenGLES3};
    ASSERT_TRUE(Select(apiMetal));
    ASSERT_NE(GetMetalDisplayInterface(), nullptr) << "selecting Metal installs the shell's display side";
    controller = OndrelAppController::Create<CountingController>();
    CountingController& app = static_cast<CountingController&>(*controller);
    DisplayConnection* main = MakeMainDisplay(32, 16, 2);

    GfxDevice* device = InitializeGfxDevice();
    ASSERT_NE(device, nullptr) << "the Metal device is created against the shell's main display";
    EXPECT_EQ(device->GetRenderer(), kGfxRendererMetal);
    app.CallbackGfxInited();
    OndrelDisplaySurfaceMTL* surface = main->SurfaceMTL();
    ASSERT_NE(surface, nullptr);
    ASSERT_NE(surface->renderColorBuffer, nullptr) << "the handles are made once the device exists";
    EXPECT_NE(device->GetRealRenderSurface(surface->renderColorBuffer), nullptr);
    EXPECT_EQ(device->GetRealRenderSurface(surface->renderColorBuffer) != surface->renderColorBuffer, GetParam() != kGfxThreadingModeDirect)
        << "a client's handles stand in front of the Metal records";

    const ColorRGBAf colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    int frame = 0;
    for (const ColorRGBAf& colour : colours)
    {
        device->BeginFrame();
        device->Clear(1, colour, 1.0f, 0);
        device->EndFrame();
        PresentFrame();
        // The render thread presents: taking the device from it waits for that.
        device->AcquireThreadOwnership();
        device->ReleaseThreadOwnership();
        MTLStandInWaitIdle(); // the stand-in shows a drawable when its command buffer completes
        ++frame;
        EXPECT_EQ(app.presents, frame) << "one present callback per frame";
        NSRef<MTLTexture> shown = surface->layer->LastPresentedTexture();
        ASSERT_TRUE(shown) << "frame " << frame << " showed no drawable";
        uint8_t pixel[4] = {};
        shown->GetBytes(pixel, 4, MTLRegionMake2D(10, 5, 1, 1), 0);
        // BGRA8: blue, green, red, alpha.
        EXPECT_EQ(pixel[2], colour.r * 255) << "frame " << frame;
        EXPECT_EQ(pixel[1], colour.g * 255) << "frame " << frame;
        EXPECT_EQ(pixel[0], colour.b * 255) << "frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(ThreadingModes, MetalPlayerPathTest, ::testing::Values(kGfxThreadingModeDirect, kGfxThreadingModeThreadedClient),
    [](const ::testing::TestParamInfo<int>& info) { return info.param == kGfxThreadingModeDirect ? "Direct" : "ThreadedClient"; });
