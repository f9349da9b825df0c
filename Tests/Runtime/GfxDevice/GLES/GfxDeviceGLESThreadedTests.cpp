/*
 * Runs one scripted frame twice, first straight on a GLES device and then through a threaded
 * client that forwards to that same device, and expects identical bytes from both. The GL context
 * moves with the work: starting the worker's thread takes it from the test thread, and it is taken
 * back before the client is deleted. The direct run therefore comes first, while this thread still
 * holds the context.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"

namespace
{
struct ScriptResult
{
    std::vector<uint8_t> frame;
    std::vector<uint8_t> image;
};

// Clears, a scissor, a viewport, a render-target switch and back, and read-back.
ScriptResult RunFrameScript(GfxDevice& d)
{
    RenderSurfaceBase* target = d.CreateRenderColorSurface(d.CreateTextureID(), 16, 16, 1, 1, 0, 0, 0);
    d.BeginFrame();
    d.Clear(kGfxClearAll, ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f), 1.0f, 0);
    d.SetScissorRect(RectInt{4, 4, 8, 8});
    d.Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    d.DisableScissor();
    d.SetRenderTargets(InitRenderTargetSetup(target, nullptr));
    d.Clear(kGfxClearColor, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    d.SetRenderTargets(InitRenderTargetSetup(d.GetBackBufferColorSurface(), d.GetBackBufferDepthSurface()));
    d.SetViewport(RectInt{0, 0, 16, 16});
    // The rectangle starts at x = 20, beyond the 16-pixel viewport, so the blue clear covers
    // pixels the viewport does not: GL clears obey the scissor, not the viewport.
    d.SetScissorRect(RectInt{20, 2, 6, 6});
    d.Clear(kGfxClearColor, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    d.DisableScissor();
    d.EndFrame();

    ScriptResult result;
    result.frame.assign(32u * 32u * 4u, 0);
    d.CaptureScreenshot(result.frame.data(), RectInt{0, 0, 32, 32});
    // The 9s stay wherever the read-back does not write: 8 by 8 pixels go into a 12 by 12 image,
    // and the untouched border is compared too.
    result.image.assign(12u * 12u * 4u, 9);
    ImageRef image(12, 12, 12 * 4, kTexFormatRGBA32, result.image.data());
    d.ReadbackImage(image, RectInt{2, 2, 8, 8}, 1, 1);
    d.DestroyRenderSurface(target);
    return result;
}

GfxDeviceClient* NewThreadedGLESClient(GfxDevice* real)
{
    GfxDeviceClient* client = ONDREL_NEW_ALIGNED(GfxDeviceClient, kMemGfxDevice, 32)(true, kMemGfxDevice, 1024 * 1024);
    // The device is handed over before the thread starts, so the thread finds it in place.
    client->GetWorker()->SetRealDevice(real);
    client->AttachRealDevice(real);
    SetRealGfxDevice(real);
    client->GetWorker()->StartThread(); // the render thread takes the context
    return client;
}

class GfxDeviceGLESThreaded : public GfxDeviceGLESTesting::GfxDeviceGLESMesa
{
};

TEST_F(GfxDeviceGLESThreaded, AScriptedFrameReadsBackTheSameInModesZeroAndTwo)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 32, 32));
    const ScriptResult direct = RunFrameScript(*device);
    // Pixel (5, 5) starts at byte (5 * 32 + 5) * 4 = 660. Its red is 255 inside the scissor, which
    // spans 4 to 11, against 51 from the first clear.
    EXPECT_EQ(direct.frame[(5u * 32u + 5u) * 4u], 255); // the scissored red

    GfxDevice* previousReal = GetUncheckedBackendGfxDevice();
    GfxDeviceClient* client = NewThreadedGLESClient(device);
    EXPECT_EQ(GetCurrentGLContext(), kGLContextNone); // the context went to the render thread
    const ScriptResult threaded = RunFrameScript(*client);
    client->Finish();
    // The context comes back to this thread before the render thread ends.
    client->AcquireThreadOwnership();
    SetRealGfxDevice(previousReal); // the device stays the test's: the worker leaves it alone
    ONDREL_DELETE(client, kMemGfxDevice);
    SetRealGfxDeviceThreadOwnership(GetCurrentThreadID());
    device->AcquireThreadOwnership();

    EXPECT_EQ(threaded.frame, direct.frame);
    EXPECT_EQ(threaded.image, direct.image);
}
} // namespace
