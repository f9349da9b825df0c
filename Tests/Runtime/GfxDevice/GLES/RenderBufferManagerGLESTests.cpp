// The temporary pool on Mesa: a pooled target with depth is made on the device, cleared as the
// active target and read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesScope.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"

namespace
{
using RenderBufferManagerGLESMesa = GfxDeviceGLESTesting::GfxDeviceGLESMesa;

// Takes a 64 x 64 target from a temporary pool, clears it as the active target and checks that the
// read-back gives the clear colour. The test's device is installed as the global one for the
// pool's lifetime, and the earlier one is put back afterwards. The pixels live outside the pool's
// scope, so they are checked once the pool is gone.
TEST_F(RenderBufferManagerGLESMesa, PooledTargetIsClearedAndReadBack)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 16, 16));
    RegisteredClassesScope classes;
    GfxDevice* previous = SetGfxDevice(device);
    std::vector<uint8_t> pixels(64 * 64 * 4, 0);
    {
        RenderBufferManager pool;
        RenderTexture* target = pool.GetTempBuffer(64, 64, 2, 0, 0, 1, 1);
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(target->IsCreated());
        EXPECT_NE(target->m_DepthSurface, nullptr);

        device->BeginFrame();
        ASSERT_TRUE(RenderTexture::SetActive(target, 0, -1));
        device->Clear(kGfxClearAll, ColorRGBAf(64.0f / 255.0f, 128.0f / 255.0f, 191.0f / 255.0f, 1.0f), 1.0f, 0);
        ImageRef image(64, 64, 64 * 4, kTexFormatRGBA32, pixels.data());
        EXPECT_TRUE(device->ReadbackImage(image, RectInt{0, 0, 64, 64}, 0, 0));
        // The target is made inactive before it goes back to the pool, so Cleanup does not meet a
        // bound one.
        RenderTexture::SetActive(nullptr, 0, -1);
        device->EndFrame();
        pool.ReleaseTempBuffer(target);
        pool.Cleanup();
    }
    SetGfxDevice(previous);

    const int want[4] = {64, 128, 191, 255};
    // Samples the first pixel, column 17 of row 32 and the last pixel; a difference of 1 allows
    // for rounding to 8 bits.
    for (size_t i : {size_t(0), size_t(64 * 32 + 17), size_t(64 * 64 - 1)})
        for (int c = 0; c < 4; ++c)
            EXPECT_LE(std::abs(int(pixels[i * 4 + size_t(c)]) - want[c]), 1) << "pixel " << i << " channel " << c;
    EXPECT_TRUE(device->GetWrapper().CheckErrors("pool", __FILE__, __LINE__));
}
} // namespace
