// Texture2D uploads on the OpenGL ES device over Mesa: each format goes up without a GL error and
// a 1:1 textured quad reads back the stored texels, also for a texture loaded from a serialized
// file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "Runtime/GfxDevice/GLES/BlitterGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/MipMap.h"
#include "Runtime/Graphics/PixelAccess.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Math/HalfFloat.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesScope.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"
#include "Tests/Runtime/Graphics/TextureBlockSupport.h"
#include "Tests/Runtime/Graphics/TextureFileWriter.h"

namespace Texture2DGLESTestsDetail
{
// Fixture for tests that draw textures through a real GL context. A test calls Start first, takes
// textures from Make, and reads them back through Sample between BeginFrame and EndFrame. TearDown
// undoes whatever Start got done.
class Texture2DGLESMesa : public GfxDeviceGLESTesting::GfxDeviceGLESMesa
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
        blitter.Release();
        // m_Classes stays null when StartDevice fails. Start then returned before it swapped the
        // device or set up the classes, so m_Previous holds nothing that may be restored.
        if (m_Classes != nullptr)
        {
            // The order matters here: textures are deleted while the GLES device is still current
            // and their class is still registered, and the previous device comes back last.
            for (Texture2D* texture : m_Textures)
                DeleteObjectInternal(texture);
            m_Textures.clear();
            m_Manager.reset();
            Texture::CleanupClass();
            m_Classes.reset();
            SetGfxDevice(m_Previous);
        }
        GfxDeviceGLESMesa::TearDown();
    }
    Texture2D* Make(int format)
    {
        Texture2D* texture = RegisteredClassesScope::Produce<Texture2D>(ClassType::Texture2D);
        m_Textures.push_back(texture);
        // One image, no mipmap flag and a mip count of -1, which gives a single level. The check
        // is EXPECT because an ASSERT cannot return from a function that yields a value.
        EXPECT_TRUE(texture->InitTexture(8, 8, format, 0, 1, -1, 0, kTexDim2D));
        return texture;
    }
    std::vector<uint8_t> Sample(TextureID texture)
    {
        EXPECT_TRUE(blitter.Init(*device, 1, false));
        // The viewport has the size of the textures from Make, so every pixel covers exactly one
        // texel.
        device->SetViewport(RectInt{0, 0, 8, 8});
        blitter.DrawFullTexture(*device, texture);
        return Screenshot(0, 0, 8, 8);
    }
    static int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        // A byte difference is at most 255, so 256 fails every tolerance. It also keeps the loop
        // from reading past the shorter buffer.
        if (a.size() != b.size())
            return 256;
        int worst = 0;
        for (size_t i = 0; i < a.size(); ++i)
            worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
        return worst;
    }

    BlitterGLES blitter;
    std::unique_ptr<PathNamePersistentManager> m_Manager;

private:
    GfxDevice* m_Previous = nullptr;
    std::unique_ptr<RegisteredClassesScope> m_Classes;
    // Textures from Make, deleted in TearDown. An object loaded through m_Manager is not in this
    // list.
    std::vector<Texture2D*> m_Textures;
};

// What sampling gives for stored texels: the layout's channels, alpha-only and red-only formats
// as GL samples them.
std::vector<uint8_t> ExpectedTexels(int format, const uint8_t* data)
{
    std::vector<uint8_t> rgba(8 * 8 * 4);
    for (int i = 0; i < 64; ++i)
    {
        ColorRGBA32 c;
        if (format == kTexFormatAlpha8)
            c = ColorRGBA32(0, 0, 0, data[i]);
        else if (format == kTexFormatR8)
            c = ColorRGBA32(data[i], 0, 0, 255);
        else
            UnpackPixel32(data + static_cast<size_t>(i) * GetBytesPerPixel(format), format, c);
        rgba[i * 4] = c.r, rgba[i * 4 + 1] = c.g, rgba[i * 4 + 2] = c.b, rgba[i * 4 + 3] = c.a;
    }
    return rgba;
}
TEST_F(Texture2DGLESMesa, EveryFormatUploadsAndSamplesItsTexels)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    InitializeFloatToHalfTable();
    device->BeginFrame();
    // The fixed seed gives the same texels in every run, so a failing format can be reproduced.
    std::mt19937 random(106);
    for (int format : {int(kTexFormatRGBA32), int(kTexFormatRGB24), int(kTexFormatARGB32), int(kTexFormatRGB565), int(kTexFormatRGBA4444),
             int(kTexFormatAlpha8), int(kTexFormatR8), int(kTexFormatRGBAHalf), int(kTexFormatETC2_RGB), int(kTexFormatASTC_RGBA_4x4)})
    {
        SCOPED_TRACE(format);
        Texture2D* texture = Make(format);
        // Nearest filtering returns single texels; blended neighbours could not be compared with
        // the stored bytes.
        texture->SetFilterMode(kTexFilterNearest);
        uint8_t* data = texture->GetPixelData()->GetImageData(0);
        const size_t size = texture->GetPixelData()->imageSize;
        std::vector<uint8_t> expected;
        if (format == kTexFormatRGBAHalf)
        {
            // Values in 0..1 so that the 8-bit back buffer holds them.
            ColorRGBAf colors[64];
            for (ColorRGBAf& c : colors)
                c = ColorRGBAf((random() % 256) / 255.0f, (random() % 256) / 255.0f, (random() % 256) / 255.0f, (random() % 256) / 255.0f);
            // The expected values are read back from the stored halves and not taken from colors,
            // so rounding to half precision is already in them. The order in which the four
            // random() arguments are evaluated does not matter for the same reason.
            ASSERT_TRUE(SetImagePixels(data, 8, 8, format, 0, 0, 8, 8, 64, colors));
            expected = ExpectedTexels(format, data);
        }
        else if (format == kTexFormatASTC_RGBA_4x4)
        {
            std::vector<uint8_t> rgba(8 * 8 * 4);
            for (uint8_t& b : rgba)
                b = static_cast<uint8_t>(random());
            // A 4x4 block has 16 bytes for 64 bytes of noise, so rgba cannot survive encoding. The
            // comparison uses the texels that the encoder reports through expected.
            const std::vector<uint8_t> blocks = TextureBlockSupport::EncodeAstc(rgba, 8, 8, 4, &expected);
            ASSERT_EQ(blocks.size(), size);
            std::memcpy(data, blocks.data(), size);
        }
        else
        {
            for (size_t i = 0; i < size; ++i)
                data[i] = static_cast<uint8_t>(random());
            if (format == kTexFormatETC2_RGB)
            {
                expected.resize(8 * 8 * 4);
                // The random bytes serve directly as ETC2 blocks. The CPU decoder supplies the
                // reference, so this case compares the GL sampler with DecompressTextureData.
                ASSERT_TRUE(DecompressTextureData(format, kTexFormatRGBA32, 8, 8, data, size, 8, 8, expected.data()));
            }
            else
                expected = ExpectedTexels(format, data);
        }
        texture->Apply(false, false);
        ASSERT_TRUE(texture->IsUploaded());
        EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        // One step of tolerance leaves room for rounding where packed or half values become 8-bit
        // ones.
        EXPECT_LE(MaxDifference(Sample(texture->GetTextureID()), expected), 1);
    }
    device->EndFrame();
}

TEST_F(Texture2DGLESMesa, ATextureLoadedFromASerializedFileSamplesTheSame)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    CreateFileSystem();
    Texture2D* written = Make(kTexFormatRGBA32);
    written->SetName("Stored");
    // The loaded texture gets no filter call of its own below, so it samples with whatever mode
    // loading gives it.
    written->GetSettings().m_FilterMode = kTexFilterNearest;
    uint8_t* data = written->GetPixelData()->GetImageData(0);
    // 37 is odd, so the 256 bytes take each value exactly once, starting 11, 48, 85, 122. A
    // swapped channel or a shifted row therefore shows up.
    for (int i = 0; i < 256; ++i)
        data[i] = static_cast<uint8_t>(i * 37 + 11);
    const std::vector<uint8_t> expected(data, data + 256);

    // mkdtemp replaces the six X characters in place, so it needs a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "texture2dXXXXXX").string();
    const std::string folder = mkdtemp(pattern.data());
    const std::string path = folder + "/textures.assets";
    {
        // The block closes the stream, and so flushes it, before the manager opens the file.
        const std::vector<uint8_t> file = TextureFileWriter::Write(*written);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }

    m_Manager = std::make_unique<PathNamePersistentManager>(kMemManager);
    const int32_t id = m_Manager->PathAndPathIDToInstanceID(core::string(path.c_str()), 1);
    device->BeginFrame();
    // A missing object and one of another type both end up as null here, and the next line stops
    // the test.
    Texture2D* loaded = dynamic_cast<Texture2D*>(Object::IDToPointer(id));
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->GetName(), "Stored");
    EXPECT_TRUE(loaded->IsUploaded()) << "woken after loading, it uploads";
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Compared without tolerance: 8-bit channels are stored, sampled and read back without a
    // change of precision.
    EXPECT_EQ(Sample(loaded->GetTextureID()), expected);
    device->EndFrame();
    std::error_code error;
    // The error_code overload does not throw, so a folder that cannot be removed does not fail the
    // test.
    std::filesystem::remove_all(folder, error);
}
} // namespace Texture2DGLESTestsDetail
