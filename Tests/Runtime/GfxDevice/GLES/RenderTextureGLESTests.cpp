// Render textures on Mesa: created, made active and cleared through the clear helper, then read
// back; a 4-sample texture cleared and left for the back buffer resolves to the same colour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesScope.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"

namespace
{
using RenderTextureGLESMesa = GfxDeviceGLESTesting::GfxDeviceGLESMesa;

// Checks that a clear colour comes back unchanged, within rounding, from a single-sampled render
// texture and from the resolved copy of a 4-sample one. The test clears and reads the plain
// texture first, then clears the multisampled one and leaves it, which fills its resolve surface.
// Both pixel sets pass through ExpectClearColor, which looks at three pixels only, since a clear
// gives the whole target one colour.
void ExpectClearColor(const std::vector<uint8_t>& pixels, const char* what)
{
    const int want[4] = {64, 128, 191, 255};
    for (size_t i : {size_t(0), size_t(64 * 32 + 17), size_t(64 * 64 - 1)})
        for (int c = 0; c < 4; ++c)
            EXPECT_LE(std::abs(int(pixels[i * 4 + size_t(c)]) - want[c]), 1) << what << " pixel " << i << " channel " << c;
}

TEST_F(RenderTextureGLESMesa, ClearedTargetsReadBackTheClearColourAndMultisampledOnesResolve)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 16, 16));
    RegisteredClassesScope classes;
    // Render textures work through the global device, so the test's device is installed before any
    // is created and the earlier one is put back at the end.
    GfxDevice* previous = SetGfxDevice(device);
    ShaderPassContext context(kMemTempAlloc);
    const ColorRGBAf color(64.0f / 255.0f, 128.0f / 255.0f, 191.0f / 255.0f, 1.0f);
    std::vector<uint8_t> plainPixels(64 * 64 * 4, 0), resolvedPixels(64 * 64 * 4, 0);
    device->BeginFrame();
    {
        RenderTexture* plain = RenderTexture::CreateFromCode(61);
        plain->SetWidth(64);
        plain->SetHeight(64);
        ASSERT_TRUE(plain->Create());
        ASSERT_TRUE(RenderTexture::SetActive(plain));
        GraphicsHelper::Clear(GraphicsHelper::kClearColor, color, 1.0f, 0, context);
        // The read-back takes the active target, so it has to run while the plain texture is still
        // active.
        ImageRef image(64, 64, 64 * 4, kTexFormatRGBA32, plainPixels.data());
        EXPECT_TRUE(device->ReadbackImage(image, RectInt{0, 0, 64, 64}, 0, 0));

        RenderTexture* msaa = RenderTexture::CreateFromCode(61);
        msaa->SetWidth(64);
        msaa->SetHeight(64);
        msaa->SetAntiAliasing(4);
        ASSERT_TRUE(msaa->Create());
        ASSERT_EQ(msaa->m_ColorSurface->samples, 4) << "Mesa gives 4 samples";
        ASSERT_NE(msaa->m_ResolveSurface, nullptr);
        RenderTexture::SetActive(msaa);
        GraphicsHelper::Clear(GraphicsHelper::kClearColor, color, 1.0f, 0, context);
        RenderTexture::SetActive(nullptr); // leaving it resolves it
        RenderSurfaceBase* resolved = msaa->m_ResolveSurface;
        // The resolve surface is bound directly to read it. It is paired with the plain texture's
        // depth because both have one sample; the multisampled texture's own depth would not
        // match.
        RenderTexture::SetActiveMRT(1, &resolved, plain->m_DepthSurface, nullptr, 0, -1, 0, 0);
        ImageRef resolvedImage(64, 64, 64 * 4, kTexFormatRGBA32, resolvedPixels.data());
        EXPECT_TRUE(device->ReadbackImage(resolvedImage, RectInt{0, 0, 64, 64}, 0, 0));
        // Neither texture may be active when the two are destroyed below.
        RenderTexture::SetActive(nullptr);
        DestroyObjectHighLevel(msaa, true);
        DestroyObjectHighLevel(plain, true);
    }
    device->EndFrame();
    SetGfxDevice(previous);
    ExpectClearColor(plainPixels, "single-sample");
    ExpectClearColor(resolvedPixels, "resolved");
    EXPECT_TRUE(device->GetWrapper().CheckErrors("render textures", __FILE__, __LINE__));
}
} // namespace
