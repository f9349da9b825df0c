// Cube maps, cube arrays, 2D arrays and volume textures uploaded through their classes to the
// OpenGL ES device over Mesa: every face, slice and level GL holds reads back as the class's CPU
// data.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/GfxDevice/GLES/DeviceStateGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/MipMap.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesScope.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"

namespace CubemapAndArraysGLESTestsDetail
{
class CubemapAndArraysGLESMesa : public GfxDeviceGLESTesting::GfxDeviceGLESMesa
{
protected:
    bool Start()
    {
        if (!StartDevice(kGfxRendererOpenGLES3x, 8, 8))
            return false;
        m_Previous = SetGfxDevice(device);
        m_Classes = std::make_unique<RegisteredClassesScope>();
        Texture::InitializeClass();
        return true;
    }
    void TearDown() override
    {
        if (m_Classes != nullptr)
        {
            for (Object* object : m_Objects)
                DeleteObjectInternal(object);
            m_Objects.clear();
            Texture::CleanupClass();
            m_Classes.reset();
            SetGfxDevice(m_Previous);
        }
        GfxDeviceGLESMesa::TearDown();
    }
    template<class T>
    T* New(const TypeRecord& type)
    {
        T* texture = RegisteredClassesScope::Produce<T>(type);
        m_Objects.push_back(texture);
        return texture;
    }

    /// One level of a layer (or cube face) of the texture as GL holds it, RGBA8.
    std::vector<uint8_t> ReadLevel(TextureID id, int level, int layer, int width, int height)
    {
        const TextureGLES* record = FindTextureGLES(id);
        EXPECT_NE(record, nullptr);
        if (record == nullptr)
            return {};
        GLint previous = 0;
        gl().glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        GLuint framebuffer = 0;
        gl().glGenFramebuffers(1, &framebuffer);
        gl().glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        if (record->target == GL_TEXTURE_CUBE_MAP)
            gl().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + layer),
                record->name, level);
        else
            gl().glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, record->name, level, layer);
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u, 0);
        gl().glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl().glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        gl().glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        gl().glDeleteFramebuffers(1, &framebuffer);
        return pixels;
    }

    static void Pattern(uint8_t* data, size_t size, int seed)
    {
        for (size_t i = 0; i < size; ++i)
            data[i] = static_cast<uint8_t>(i * 13 + seed * 71 + (i >> 6));
    }
    static std::vector<uint8_t> Bytes(const uint8_t* data, size_t size) { return std::vector<uint8_t>(data, data + size); }

private:
    GfxDevice* m_Previous = nullptr;
    std::unique_ptr<RegisteredClassesScope> m_Classes;
    std::vector<Object*> m_Objects;
};

TEST_F(CubemapAndArraysGLESMesa, EveryFaceSliceAndLevelReadsBackAsTheCPUData)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    device->BeginFrame();
    ASSERT_TRUE(GetGraphicsCaps().has3DAndArrayTextures);

    Cubemap* cube = New<Cubemap>(ClassType::Cubemap);
    ASSERT_TRUE(cube->InitTexture(8, 8, kTexFormatRGBA32, Texture2D::kMipmapMask, 6, -1, 0, kTexDimCUBE));
    Pattern(cube->GetPixelData()->data.data(), cube->GetPixelData()->GetTotalImageBytes(), 1);
    cube->UploadTexture();
    for (int face = 0; face < 6; ++face)
        for (int level = 0; level < 4; ++level)
        {
            const int size = 8 >> level;
            const uint8_t* at = cube->GetPixelData()->GetImageData(face) + CalculateMipMapChainSize(8, 8, kTexFormatRGBA32, level);
            EXPECT_EQ(ReadLevel(cube->GetOwnTextureID(), level, face, size, size), Bytes(at, size_t(size) * size * 4))
                << "face " << face << " level " << level;
        }

    Texture2DArray* array = New<Texture2DArray>(ClassType::Texture2DArray);
    ASSERT_TRUE(array->InitTexture(4, 4, 3, kTexFormatRGBA32, true));
    Pattern(array->GetImageData(), array->GetImageDataSize(), 2);
    array->UploadTexture();
    for (int slice = 0; slice < 3; ++slice)
        for (int level = 0; level < 3; ++level)
        {
            const int size = 4 >> level;
            const uint8_t* at = array->GetImageData() + slice * array->GetSliceSize() + CalculateMipMapChainSize(4, 4, kTexFormatRGBA32, level);
            EXPECT_EQ(ReadLevel(array->GetOwnTextureID(), level, slice, size, size), Bytes(at, size_t(size) * size * 4))
                << "slice " << slice << " level " << level;
        }

    Texture3D* volume = New<Texture3D>(ClassType::Texture3D);
    ASSERT_TRUE(volume->InitTexture(4, 4, 2, kTexFormatRGBA32, true));
    Pattern(volume->GetImageData(), volume->GetImageDataSize(), 3);
    volume->UploadTexture();
    const uint8_t* level1 = volume->GetImageData() + 4 * 4 * 2 * 4;
    for (int slice = 0; slice < 2; ++slice)
        EXPECT_EQ(ReadLevel(volume->GetOwnTextureID(), 0, slice, 4, 4), Bytes(volume->GetImageData() + slice * 64, 64)) << "slice " << slice;
    EXPECT_EQ(ReadLevel(volume->GetOwnTextureID(), 1, 0, 2, 2), Bytes(level1, 16));

    if (GetGraphicsCaps().hasCubemapArrayTextures)
    {
        CubemapArray* cubes = New<CubemapArray>(ClassType::CubemapArray);
        ASSERT_TRUE(cubes->InitTexture(4, 4, 2, kTexFormatRGBA32, true));
        Pattern(cubes->GetImageData(), cubes->GetImageDataSize(), 4);
        cubes->UploadTexture();
        for (int face = 0; face < 12; ++face)
            EXPECT_EQ(ReadLevel(cubes->GetOwnTextureID(), 1, face, 2, 2),
                Bytes(cubes->GetImageData() + face * cubes->GetBytesPerFace() + 64, 16))
                << "face " << face;
    }
}
} // namespace CubemapAndArraysGLESTestsDetail
