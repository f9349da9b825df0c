// The meta-pass capture on Mesa: the meta pass draws into the temporary target and the pixels
// come back into the image.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/GfxDevice/MetaPassCapture.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"

namespace
{
class MetaPassCaptureGLESMesa : public GfxDeviceGLESTesting::GfxDeviceGLESMesa
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESTesting::GfxDeviceGLESMesa::SetUp();
        // The capture draws into a pooled temporary render texture, an engine object: the types
        // must be registered whatever ran before in this process (the case failed when it ran
        // alone or first).
        CleanupObjectClass();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        ASSERT_TRUE(GetTypeManager()->InitializeAllTypes());
    }
    // Stands in for the meta pass: a scissored clear of the target's left column.
    static void DrawLeftColumn(uint32_t, const MetaPassObjects*, int)
    {
        GfxDevice* device = GetGfxDevice();
        device->SetScissorRect(RectInt{0, 0, 1, 2});
        device->Clear(kGfxClearColor, ColorRGBAf(1, 0, 1, 1), 1.0f, 0);
        device->DisableScissor();
    }
};

TEST_F(MetaPassCaptureGLESMesa, ReadsTheDrawnTargetBack)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 16, 16));
    GfxDevice* previous = SetGfxDevice(device);
    SetMetaPassDrawFunction(&DrawLeftColumn);
    std::vector<uint8_t> pixels(4 * 4 * 2, 0xEE);
    ImageRef image(4, 2, 16, kTexFormatRGBA32, pixels.data());
    EXPECT_TRUE(CaptureMetaPassImage(0, nullptr, 0, image, true));
    SetMetaPassDrawFunction(nullptr);
    GetRenderBufferManager().Cleanup(); // the pooled temporary goes with the device that made it
    SetGfxDevice(previous);

    // Albedo: cleared to transparent black, the drawn column read back, channels moved one down.
    const std::vector<uint8_t> left = {0, 255, 255, 255}, right = {0, 0, 0, 0};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const uint8_t* p = &pixels[size_t(y) * 16 + size_t(x) * 4];
            EXPECT_EQ(std::vector<uint8_t>(p, p + 4), x == 0 ? left : right) << x << "," << y;
        }
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), device->GetBackBufferColorSurface());
    EXPECT_FALSE(device->IsInsideFrame());
    EXPECT_TRUE(device->GetWrapper().CheckErrors("capture", __FILE__, __LINE__));
}
} // namespace
