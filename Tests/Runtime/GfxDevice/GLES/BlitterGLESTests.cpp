/*
 * Checks the blitter from its shader text to its drawn pixels. The source tests need no device:
 * they search the generated vertex and fragment text for telling lines and pass it to
 * glslangValidator. The Mesa tests start a device, upload a small texture and enter it in the
 * texture table under a chosen id, by which the blitter is told what to draw. Init comes before
 * the draw, which takes place between BeginFrame and EndFrame, and the back buffer is then
 * compared with values known from the source texels. The fixture holds the blitter and the
 * textures and releases them before the device.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "Runtime/GfxDevice/GLES/BlitterGLES.h"
#include "Runtime/GfxDevice/GLES/DeviceStateGLES.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
using GfxDeviceGLESTesting::GfxDeviceGLESMesa;
using ScriptingTestHarness::LogEntryCapture;

TEST(BlitterSourcesGLES, HeaderAndDefinesFollowTheLevel)
{
    std::string vertex, fragment;
    BuildBlitterSourcesGLES(kGLContextLevelES20, 1, false, vertex, fragment);
    // rfind from position 0 can match only at the start, so a result of 0 means "begins with". The
    // ES 2 text has no "#version" and begins with an empty line.
    EXPECT_EQ(vertex.rfind("\n#define ATTRIBUTE_IN attribute\n#define VARYING_IN varying\n", 0), 0u);
    EXPECT_NE(fragment.find("FRAG_COLOR = c;"), std::string::npos);
    EXPECT_EQ(fragment.find("LinearToSRGB"), std::string::npos);
    BuildBlitterSourcesGLES(kGLContextLevelES30, 0, true, vertex, fragment);
    EXPECT_EQ(vertex.rfind("#version 300 es\n#define ATTRIBUTE_IN in\n", 0), 0u);
    EXPECT_EQ(fragment.rfind("#version 300 es\n", 0), 0u);
    // Alpha mode 0 writes 1.0 as alpha, mode 1 passes the texel's own alpha on; the sRGB flag
    // wraps the colour only.
    EXPECT_NE(fragment.find("FRAG_COLOR = vec4(LinearToSRGB(c.rgb), 1.0);"), std::string::npos);
    BuildBlitterSourcesGLES(kGLContextLevelES31AEP, 1, true, vertex, fragment);
    EXPECT_NE(fragment.find("FRAG_COLOR = vec4(LinearToSRGB(c.rgb), c.a);"), std::string::npos);
    BuildBlitterSourcesGLES(kGLContextLevelGL45, 0, false, vertex, fragment);
    EXPECT_EQ(vertex.rfind("#version 150\n", 0), 0u);
    EXPECT_NE(fragment.find("FRAG_COLOR = vec4(c.rgb, 1.0);"), std::string::npos);
}

// All twelve sources (levels 1, 2 and desktop, both alpha modes, with and without sRGB) are valid
// for the reference compiler; a text without "#version" is checked as ES 1.00.
TEST(BlitterSourcesGLES, AllSourcesValidate)
{
    if (std::system("glslangValidator --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "glslangValidator is not installed (glslang-tools)";
    // The process id keeps test processes that run at the same time out of each other's files.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("blitter-sources-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    for (int level : {kGLContextLevelES20, kGLContextLevelES30, kGLContextLevelGL45})
        for (int alpha : {0, 1})
            for (bool sRGB : {false, true})
            {
                std::string texts[2];
                BuildBlitterSourcesGLES(level, alpha, sRGB, texts[0], texts[1]);
                for (int i = 0; i < 2; ++i)
                {
                    // The validator takes the shader stage from the file extension. The same two
                    // files are overwritten in each round.
                    const std::filesystem::path file = folder / (i == 0 ? "blit.vert" : "blit.frag");
                    std::ofstream(file) << texts[i];
                    const std::string command = "glslangValidator " + file.string() + " > /dev/null 2>&1";
                    EXPECT_EQ(std::system(command.c_str()), 0) << "level " << level << " alpha " << alpha << " sRGB " << sRGB << "\n" << texts[i];
                }
            }
    std::filesystem::remove_all(folder);
}

class BlitterGLESMesa : public GfxDeviceGLESMesa
{
protected:
    // Textures and blitter go while the GL context still exists, so the base class comes last.
    // Emptying the list matters because a test may call this itself and gtest then calls it again.
    void TearDown() override
    {
        blitter.Release();
        for (const auto& [id, name] : m_Textures)
        {
            GLuint texture = name;
            gl().glDeleteTextures(1, &texture);
            RemoveTextureGLES(TextureID(id));
        }
        m_Textures.clear();
        GfxDeviceGLESMesa::TearDown();
    }

    // Makes a texture from width * height * 4 bytes of RGBA and records its GL name under the
    // given id; without that record the blitter could not find it.
    TextureID Texture(uint32_t id, int width, int height, const std::vector<uint8_t>& rgba)
    {
        GLuint name = 0;
        gl().glGenTextures(1, &name);
        // Bound through the device's state, not by a direct GL call, so that what the device
        // believes to be bound stays true.
        device->GetState().BindTexture(name, GL_TEXTURE_2D, 0, -1);
        gl().glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl().glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        // GL's default minification filter wants mipmaps, and a texture with one level would be
        // incomplete under it. Nearest also returns texels unblended.
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        TextureGLES* record = FindOrCreateTextureGLES(TextureID(id));
        record->name = name;
        record->width = width;
        record->height = height;
        m_Textures.push_back({id, name});
        return TextureID(id);
    }

    BlitterGLES blitter;

private:
    std::vector<std::pair<uint32_t, GLuint>> m_Textures;
};

TEST_F(BlitterGLESMesa, BlittingATextureGivesItsTexels)
{
    for (int renderer : {kGfxRendererOpenGLES20, kGfxRendererOpenGLES3x})
    {
        ONDREL_EXPECT_GL_CONTEXT(StartDevice(renderer, 2, 2));
        const std::vector<uint8_t> texels = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 10, 20, 30, 40};
        const TextureID texture = Texture(501, 2, 2, texels);
        ASSERT_TRUE(blitter.Init(*device, 1, false));
        const GLuint program = blitter.GetProgram();
        EXPECT_TRUE(blitter.HasBuffers());
        // The second call asks for the other alpha mode and for sRGB, yet the program stays: the
        // first Init decides the variant.
        EXPECT_TRUE(blitter.Init(*device, 0, true)); // a second Init changes nothing
        EXPECT_EQ(blitter.GetProgram(), program);
        device->BeginFrame();
        // Viewport, back buffer and texture are all 2 x 2, so a pixel shows exactly one texel.
        device->SetViewport(RectInt{0, 0, 2, 2});
        blitter.DrawFullTexture(*device, texture);
        EXPECT_EQ(backBuffer->ReadPixels(), texels) << "renderer " << renderer;

        // An id without a GL texture draws nothing and is reported once.
        LogEntryCapture log;
        blitter.DrawFullTexture(*device, TextureID(999));
        blitter.DrawFullTexture(*device, TextureID(999));
        EXPECT_EQ(log.Count("has no GL texture"), 1u);
        EXPECT_EQ(backBuffer->ReadPixels(), texels);
        device->EndFrame();
        EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        // The next renderer needs a fresh fixture. After the last round, gtest's own TearDown
        // matches this SetUp.
        TearDown();
        SetUp();
    }
}

TEST_F(BlitterGLESMesa, ARampThroughTheSRGBVariantIsEncoded)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 256, 1));
    std::vector<uint8_t> ramp(256 * 4);
    for (int i = 0; i < 256; ++i)
    {
        ramp[i * 4 + 0] = ramp[i * 4 + 1] = ramp[i * 4 + 2] = static_cast<uint8_t>(i);
        ramp[i * 4 + 3] = 255;
    }
    const TextureID texture = Texture(502, 256, 1, ramp);
    ASSERT_TRUE(blitter.Init(*device, 0, true));
    device->BeginFrame();
    device->SetViewport(RectInt{0, 0, 256, 1});
    blitter.DrawFullTexture(*device, texture);
    const std::vector<uint8_t> pixels = backBuffer->ReadPixels();
    for (int i = 0; i < 256; ++i)
    {
        // The expected value follows the sRGB curve: 128 gives 0.502, encoded 0.737, so 188. The
        // linear part ends at 0.8 of 255 and is taken by texel 0 alone. A difference of 1 is left
        // for shader precision.
        const double linear = i / 255.0;
        const double encoded = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
        const int expected = static_cast<int>(std::lround(255.0 * encoded));
        EXPECT_NEAR(pixels[i * 4], expected, 1) << "texel " << i;
        EXPECT_EQ(pixels[i * 4 + 3], 255);
    }
    device->EndFrame();
}

TEST_F(BlitterGLESMesa, DrawRegionRestoresViewportAndScissor)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 4, 4));
    std::vector<uint8_t> texels(4 * 4 * 4, 0);
    // The largest value is 63 * 3 = 189, so nothing wraps and no two bytes are equal; a wrong
    // texel cannot pass for the right one.
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<uint8_t>(i * 3);
    const TextureID texture = Texture(503, 4, 4, texels);
    ASSERT_TRUE(blitter.Init(*device, 1, false));
    device->BeginFrame();
    device->SetViewport(RectInt{0, 0, 4, 4});
    // Cleared before the scissor is set, so the whole buffer is zero.
    device->Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    // The scissor covers pixels 1 and 2 on both axes, and the destination (3, 0) lies outside it.
    // The texel arrives only if DrawRegion sets the scissor aside for its draw.
    device->SetScissorRect(RectInt{1, 1, 2, 2});
    // The texel at (2, 1) into the pixel at (3, 0).
    blitter.DrawRegion(*device, 4, 4, texture, 2, 1, 1, 1, RectInt{3, 0, 1, 1});
    EXPECT_TRUE(device->IsScissorEnabled());
    EXPECT_EQ(device->GetScissorRect().x, 1);
    EXPECT_EQ(device->GetScissorRect().width, 2);
    EXPECT_EQ(device->GetViewport().width, 4);
    EXPECT_EQ(device->GetViewport().x, 0);
    const std::vector<uint8_t> pixels = backBuffer->ReadPixels();
    // Texel (2, 1) starts at byte 24 and holds 72, 75, 78, 81; pixel (3, 0) starts at byte 12.
    const size_t source = (1 * 4 + 2) * 4, destination = 3 * 4;
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + destination, pixels.begin() + destination + 4),
        std::vector<uint8_t>(texels.begin() + source, texels.begin() + source + 4));
    EXPECT_EQ(pixels[0], 0); // outside the destination nothing was drawn
    device->EndFrame();
}
} // namespace
