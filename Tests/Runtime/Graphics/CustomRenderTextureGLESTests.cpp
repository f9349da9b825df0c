// A custom render texture on Mesa through the engine's own backend: the manager's frame creates
// it and clears it to its initialisation colour, and the texels read back as that colour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Graphics/CustomRenderTextureManager.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesScope.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"

namespace CustomRenderTextureGLESTestsDetail
{
using CustomRenderTextureGLESMesa = GfxDeviceGLESTesting::GfxDeviceGLESMesa;

TEST_F(CustomRenderTextureGLESMesa, InitialisationClearsToTheColourOnTheDevice)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 16, 16));
    RegisteredClassesScope classes;
    const bool ownNames = GetPropertyNameRegistry() == nullptr;
    if (ownNames)
        InitializePropertyNames(nullptr);
    GfxDevice* previous = SetGfxDevice(device);
    std::vector<uint8_t> pixels(32 * 32 * 4, 0);
    device->BeginFrame();
    {
        CustomRenderTextureManager manager;
        CustomRenderTexture* texture = CustomRenderTexture::CreateFromCode(61);
        texture->SetWidth(32);
        texture->SetHeight(32);
        texture->m_InitColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
        manager.AddTexture(texture);
        manager.QueueInitialization(texture);
        manager.Update(false, 1, 0.0f);
        EXPECT_TRUE(texture->IsCreated());
        EXPECT_TRUE(manager.GetInitializationQueue().empty());
        ASSERT_TRUE(RenderTexture::SetActive(texture));
        ImageRef image(32, 32, 32 * 4, kTexFormatRGBA32, pixels.data());
        EXPECT_TRUE(device->ReadbackImage(image, RectInt{0, 0, 32, 32}, 0, 0));
        RenderTexture::SetActive(nullptr);
        manager.RemoveTexture(texture);
        DestroyObjectHighLevel(texture, true);
    }
    device->EndFrame();
    SetGfxDevice(previous);
    if (ownNames)
        CleanupPropertyNames(nullptr);
    const int want[4] = {64, 128, 191, 255};
    for (size_t i : {size_t(0), size_t(32 * 16 + 9), size_t(32 * 32 - 1)})
        for (int c = 0; c < 4; ++c)
            EXPECT_LE(std::abs(int(pixels[i * 4 + size_t(c)]) - want[c]), 1) << "pixel " << i << " channel " << c;
    EXPECT_TRUE(device->GetWrapper().CheckErrors("custom render texture", __FILE__, __LINE__));
}
} // namespace CustomRenderTextureGLESTestsDetail
