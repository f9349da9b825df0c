// The software decoders against Mesa's own, sampled one texel per pixel on the software rasteriser.
#include <gtest/gtest.h>

#include <astcenc.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "Tests/Support/MesaGLTestEnvironment.h"
#include "Runtime/Graphics/MipMap.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/Runtime/Graphics/SurfacelessGLContext.h"

#ifndef GL_COMPRESSED_RGBA_ASTC_4x4_KHR
#define GL_COMPRESSED_RGBA_ASTC_4x4_KHR 0x93B0
#endif

namespace
{
// The context is shared, so the tests in this program do not each create one.
SurfacelessGL::Context& Mesa()
{
    return SurfacelessGL::SharedContext();
}

// A macro because FAIL and GTEST_SKIP return from the function they stand in; inside a helper they
// would leave the helper and the test would run on. Without a context the test fails where GL is
// required and is skipped elsewhere. The do/while makes it a single statement.
#define ONDREL_REQUIRE_MESA()                                                                 \
    do                                                                                        \
    {                                                                                         \
        if (!Mesa().IsReady())                                                                \
        {                                                                                     \
            if (MesaGLTestEnvironment::GLRequired())                                          \
                FAIL() << "no OpenGL ES on Mesa: " << Mesa().Reason();                        \
            GTEST_SKIP() << "skipped: no OpenGL ES on Mesa (" << Mesa().Reason() << ")";     \
        }                                                                                     \
    } while (0)

// Decodes to RGBA32 with a destination of exactly the image's size, so the result lines up byte
// for byte with Mesa's sample. The check is an EXPECT, as an ASSERT cannot be used in a function
// that returns a value.
std::vector<uint8_t> Ours(int format, int width, int height, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4);
    EXPECT_TRUE(DecompressTextureData(format, kTexFormatRGBA32, width, height, data.data(), data.size(), width, height,
        out.data()));
    return out;
}

// Largest channel difference, with the position of the first one found.
int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t& where)
{
    // Equal inputs give 0 with where at 0, so the caller can index with it in either case. The
    // strict comparison below keeps the first of several equal differences.
    int worst = 0;
    where = 0;
    // Stops at the shorter input, so a difference in length is not reported here.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    {
        const int d = std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
        if (d > worst)
            worst = d, where = i;
    }
    return worst;
}
}

// Random bytes reach block modes and overflow cases that an encoder would seldom choose. ETC_RGB4
// is compared with Mesa's ETC2 format at tolerance 0, so our decoder has to treat the ETC2 modes
// the same way under both format numbers.
TEST(TextureDecompressionMesa, RandomEtcAndEacBlocks)
{
    ONDREL_REQUIRE_MESA();
    struct Case
    {
        int format;
        GLenum gl;
        int tolerance; // EAC R and RG: our 8-bit rule against the 11-bit one
    } cases[] = {
        {kTexFormatETC_RGB4, GL_COMPRESSED_RGB8_ETC2, 0},
        {kTexFormatETC2_RGB, GL_COMPRESSED_RGB8_ETC2, 0},
        {kTexFormatETC2_RGBA1, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0},
        {kTexFormatETC2_RGBA8, GL_COMPRESSED_RGBA8_ETC2_EAC, 0},
        {kTexFormatEAC_R, GL_COMPRESSED_R11_EAC, 2},
        {kTexFormatEAC_RG, GL_COMPRESSED_RG11_EAC, 2},
    };
    // The fixed seed gives the same blocks on each run, so a reported pixel can be found again.
    std::mt19937 random(1234);
    const int width = 64, height = 32; // 128 random blocks per format
    for (const Case& c : cases)
    {
        // 64 x 32 is 16 x 8 blocks: 1024 bytes at 8 bytes per block, 2048 at 16.
        std::vector<uint8_t> data(CalculateImageSize(width, height, c.format));
        for (uint8_t& b : data)
            b = static_cast<uint8_t>(random());
        const std::vector<uint8_t> mesa = Mesa().Sample(c.gl, width, height, data);
        // An assertion, because the message further down reads mesa[where], which an empty result
        // does not have.
        ASSERT_FALSE(mesa.empty()) << "format " << c.format << " did not upload";
        const std::vector<uint8_t> ours = Ours(c.format, width, height, data);
        size_t where;
        const int difference = MaxDifference(ours, mesa, where);
        // Four channels per pixel: where = 130 is pixel 32, channel 2.
        EXPECT_LE(difference, c.tolerance) << "format " << c.format << " at pixel " << where / 4 << " channel "
                                           << where % 4 << ": ours " << int(ours[where]) << ", Mesa " << int(mesa[where]);
    }
}

// Encodes one generated image per block size and allows a difference of 1 per channel between the
// two decoders.
TEST(TextureDecompressionMesa, EncodedAstcBlocks)
{
    ONDREL_REQUIRE_MESA();
    if (!Mesa().HasExtension("GL_KHR_texture_compression_astc_ldr"))
        GTEST_SKIP() << "skipped: the driver does not sample ASTC";
    // The index k ties three things together: this edge, the GL format below and
    // kTexFormatASTC_RGBA_4x4 + k. The six format constants must therefore be consecutive and in
    // this order.
    const int edges[6] = {4, 5, 6, 8, 10, 12};
    const GLenum glFormats[6] = {0x93B0, 0x93B2, 0x93B4, 0x93B7, 0x93BB, 0x93BD};
    // Not a multiple of 5, 6, 10 or 12 in both directions, so those block sizes also decode blocks
    // that reach over the image's border.
    const int width = 40, height = 24;
    std::mt19937 random(99);
    for (int k = 0; k < 6; ++k)
    {
        std::vector<uint8_t> source(width * height * 4);
        // A ramp with each seventh byte random gives the encoder both smooth and noisy content.
        // The generator runs on between block sizes, so each gets another image.
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = static_cast<uint8_t>(i % 7 == 0 ? random() : (i * 3) & 0xFF);
        astcenc_config config;
        ASSERT_EQ(astcenc_config_init(ASTCENC_PRF_LDR, edges[k], edges[k], 1, ASTCENC_PRE_FASTEST, 0, &config), ASTCENC_SUCCESS);
        astcenc_context* context = nullptr;
        ASSERT_EQ(astcenc_context_alloc(&config, 1, &context), ASTCENC_SUCCESS);
        void* slices[1] = {source.data()};
        astcenc_image image{width, height, 1, ASTCENC_TYPE_U8, slices};
        const astcenc_swizzle identity = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
        // Partial blocks count as whole ones: edge 12 needs 4 x 2 blocks of 16 bytes, 128 in all.
        std::vector<uint8_t> blocks(CalculateImageSize(width, height, kTexFormatASTC_RGBA_4x4 + k));
        ASSERT_EQ(astcenc_compress_image(context, &image, &identity, blocks.data(), blocks.size(), 0), ASTCENC_SUCCESS);
        astcenc_context_free(context);

        const std::vector<uint8_t> mesa = Mesa().Sample(glFormats[k], width, height, blocks);
        ASSERT_FALSE(mesa.empty()) << "edge " << edges[k] << " did not upload";
        const std::vector<uint8_t> ours = Ours(kTexFormatASTC_RGBA_4x4 + k, width, height, blocks);
        size_t where;
        // The comparison sets where before the failure message is put together.
        EXPECT_LE(MaxDifference(ours, mesa, where), 1) << "edge " << edges[k] << " at pixel " << where / 4;
    }
}
