// The built-in textures on the OpenGL ES device over Mesa: every one uploads without a GL error,
// and the white, black and grey textures sample as their bytes. Also a GPU copy of a texture
// region, read back through a draw of the destination.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/GfxDevice/GLES/BlitterGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/CopyTexture.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesScope.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"

namespace BuiltinTexturesGLESTestsDetail
{
// Runs the built-in texture set and a texture region copy on a live OpenGL ES context and judges
// both by pixels drawn to an 8 x 8 target and read back. Each test calls Start first, which makes
// the new device current and registers the classes before a texture is created. The tests then
// work between BeginFrame and EndFrame, with the blitter drawing a texture and Screenshot fetching
// the result. TearDown undoes the setup in reverse, so textures are gone before their classes and
// the device are.
class BuiltinTexturesGLESMesa : public GfxDeviceGLESTesting::GfxDeviceGLESMesa
{
protected:
    bool Start()
    {
        // Failing here leaves m_Classes null and the current device unchanged, which is how
        // TearDown knows there is nothing global to undo.
        if (!StartDevice(kGfxRendererOpenGLES3x, 8, 8))
            return false;
        m_Previous = SetGfxDevice(device);
        m_Classes = std::make_unique<RegisteredClassesScope>();
        Texture::InitializeClass();
        return true;
    }
    void TearDown() override
    {
        blitter.Release();
        if (m_Classes != nullptr)
        {
            dynamic_array<Object*> textures(kMemTempAlloc);
            // The textures are gathered into a list before the first deletion, and this happens
            // while the Texture class is still registered and this device is still current.
            Object::FindObjectsOfType(&ClassType::Texture, textures);
            for (Object* texture : textures)
                DeleteObjectInternal(texture);
            ResetBuiltinTextures();
            Texture::CleanupClass();
            m_Classes.reset();
            SetGfxDevice(m_Previous);
        }
        GfxDeviceGLESMesa::TearDown();
    }

    BlitterGLES blitter;

private:
    GfxDevice* m_Previous = nullptr;
    std::unique_ptr<RegisteredClassesScope> m_Classes;
};

TEST_F(BuiltinTexturesGLESMesa, EveryTextureUploadsAndThePlainColoursSampleAsTheirBytes)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    ResetBuiltinTextures();
    device->BeginFrame();
    CreateBuiltinTextures();
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    dynamic_array<Object*> textures(kMemTempAlloc);
    Object::FindObjectsOfType(&ClassType::Texture, textures);
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The base set is 14 2D and cube textures. 3D support adds the default volume and the dither
    // volume, and array and cube array support add one each, so a device with everything has 18.
    EXPECT_EQ(textures.size(),
        14u + (caps.has3DTextures ? 2u : 0u) + (caps.has3DAndArrayTextures ? 1u : 0u) + (caps.hasCubemapArrayTextures ? 1u : 0u));
    for (Object* object : textures)
    {
        SCOPED_TRACE(object->GetName());
        // Cube textures count as Texture2D here. CubemapArray has its own branch, and what
        // remains, the 3D and 2D array textures, is read as SlicedTexture.
        if (object->IsDerivedFrom(&ClassType::Texture2D))
            EXPECT_TRUE(static_cast<Texture2D*>(object)->IsUploaded());
        else if (object->IsDerivedFrom(&ClassType::CubemapArray))
            EXPECT_TRUE(static_cast<CubemapArray*>(object)->IsUploaded());
        else
            EXPECT_TRUE(static_cast<SlicedTexture*>(object)->IsUploaded());
    }
    Texture2D* grey = nullptr;
    for (Object* object : textures)
        if (std::string(object->GetName()) == "OndrelGrey")
            grey = static_cast<Texture2D*>(object);
    ASSERT_NE(grey, nullptr);
    const struct
    {
        const char* name;
        Texture2D* texture;
        uint8_t rgba[4];
    } cases[] = {{"white", GetBuiltinWhiteTexture(), {255, 255, 255, 255}}, {"black", GetBuiltinBlackTexture(), {0, 0, 0, 0}},
        {"grey", grey, {127, 127, 127, 127}}};
    ASSERT_TRUE(blitter.Init(*device, 1, false));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.texture, nullptr);
        device->SetViewport(RectInt{0, 0, 8, 8});
        blitter.DrawFullTexture(*device, c.texture->GetTextureID());
        const std::vector<uint8_t> pixels = Screenshot(0, 0, 8, 8);
        ASSERT_EQ(pixels.size(), 8u * 8u * 4u);
        // The index modulo 4 picks the channel, so byte 6 is compared with blue. Alpha is compared
        // too: black must come back with alpha 0, not 255.
        for (size_t i = 0; i < pixels.size(); ++i)
            ASSERT_LE(std::abs(int(pixels[i]) - int(c.rgba[i % 4])), 1) << "byte " << i;
    }
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    device->EndFrame();
}
TEST_F(BuiltinTexturesGLESMesa, ARegionCopiedOnTheDeviceSamplesAsTheSourceTexels)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    device->BeginFrame();
    Texture2D* textures[2];
    for (int i = 0; i < 2; ++i)
    {
        textures[i] = Texture2D::CreateFromCode(4, kMemBaseObject);
        ASSERT_TRUE(textures[i]->InitTexture(8, 8, kTexFormatRGBA32, 0, 1, -1, 0, kTexDim2D));
        // With nearest filtering and an 8 x 8 texture drawn to an 8 x 8 viewport, each pixel shows
        // one texel. Blending would mix copied texels with their zero neighbours at the region's
        // edge.
        textures[i]->GetSettings().m_FilterMode = kTexFilterNearest;
        uint8_t* data = textures[i]->GetPixelData()->GetImageData(0);
        // An 8 x 8 RGBA32 image is 256 bytes. As 37 is odd, the source holds each byte value
        // exactly once, so a shifted copy cannot match by chance; the destination starts at zero.
        for (int b = 0; b < 256; ++b)
            data[b] = i == 0 ? static_cast<uint8_t>(b * 37 + 11) : 0;
        textures[i]->UploadOnly();
    }
    const uint8_t* source = textures[0]->GetPixelData()->GetImageData(0);
    // Copies a block 4 wide and 2 high from source texel (2, 3) to destination texel (1, 5).
    ASSERT_TRUE(CopyTextureRegion(textures[0], 0, 0, 2, 3, 4, 2, textures[1], 0, 0, 1, 5));
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ASSERT_TRUE(blitter.Init(*device, 1, false));
    device->SetViewport(RectInt{0, 0, 8, 8});
    blitter.DrawFullTexture(*device, textures[1]->GetTextureID());
    const std::vector<uint8_t> pixels = Screenshot(0, 0, 8, 8);
    ASSERT_EQ(pixels.size(), 256u);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const bool inside = x >= 1 && x < 5 && y >= 5 && y < 7;
            for (int c = 0; c < 4; ++c)
            {
                // Maps a destination pixel back to its source texel. Pixel (1, 5) reads texel (2,
                // 3) at byte (3 * 8 + 2) * 4 = 104, whose red is 104 * 37 + 11 = 3859, or 19
                // modulo 256.
                const int want = inside ? source[((y - 5 + 3) * 8 + (x - 1 + 2)) * 4 + c] : 0;
                ASSERT_LE(std::abs(int(pixels[(y * 8 + x) * 4 + c]) - want), 1) << x << "," << y << " channel " << c;
            }
        }
    // The CPU pixels moved alike.
    EXPECT_EQ(std::memcmp(textures[1]->GetPixelData()->GetImageData(0) + (5 * 8 + 1) * 4, source + (3 * 8 + 2) * 4, 16), 0);
    device->EndFrame();
}
} // namespace BuiltinTexturesGLESTestsDetail
