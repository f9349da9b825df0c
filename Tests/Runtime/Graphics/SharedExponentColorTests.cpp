// RGB9E5 texels, barycentric triangle weights and the filtered image resize.
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/ImageResize.h"
#include "Runtime/Geometry/TriangleBarycentric.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/SharedExponentColor.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/Runtime/Graphics/SurfacelessGLContext.h"
#include "Tests/Support/MesaGLTestEnvironment.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
// Red takes bits 0-8, green 9-17, blue 18-26 and the exponent 27-31. Nothing is masked, so a
// mantissa above 511 would spill into the next field. (256, 256, 256, 15) packs to 0x7C020100.
uint32_t PackRGB9E5(uint32_t r, uint32_t g, uint32_t b, uint32_t e)
{
    return r | (g << 9) | (b << 18) | (e << 27);
}

TEST(SharedExponentColor, DecodesMantissasByTheExponent)
{
    struct Case
    {
        uint32_t texel;
        float r, g, b;
        ColorRGBA32 bytes;
    };
    // A channel is mantissa * 2^(exponent - 24): 256 with exponent 15 gives 256 / 512 = 0.5, and 1
    // with exponent 31 gives 128. The byte form clamps at 1 and rounds, so 511 / 256 becomes 255
    // and 0.5 (127.5 of 255) becomes 128.
    const Case cases[] = {
        {PackRGB9E5(256, 256, 256, 15), 0.5f, 0.5f, 0.5f, ColorRGBA32(128, 128, 128, 255)},
        {PackRGB9E5(0, 0, 0, 0), 0.0f, 0.0f, 0.0f, ColorRGBA32(0, 0, 0, 255)},
        {PackRGB9E5(511, 1, 128, 16), 511.0f / 256.0f, 1.0f / 256.0f, 0.5f, ColorRGBA32(255, 1, 128, 255)},
        {PackRGB9E5(1, 2, 4, 31), 128.0f, 256.0f, 512.0f, ColorRGBA32(255, 255, 255, 255)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.texel);
        const ColorRGBAf f = DecodeRGB9E5ToColor(c.texel);
        // Exact comparison holds because a 9-bit mantissa scaled by a power of two fits a float
        // without rounding.
        EXPECT_EQ(f.r, c.r);
        EXPECT_EQ(f.g, c.g);
        EXPECT_EQ(f.b, c.b);
        EXPECT_EQ(f.a, 1.0f);
        EXPECT_EQ(DecodeRGB9E5ToColor32(c.texel), c.bytes);
    }
}

// Mesa's own decoding of GL_RGB9_E5 texels, sampled into a float target, equals ours before the
// 8-bit step: the corner cases and a few thousand random texels.
TEST(SharedExponentColor, MatchesTheDriverOnMesa)
{
    SurfacelessGL::Context& mesa = SurfacelessGL::SharedContext();
    // The extension is what makes a 32-bit float texture renderable, and SampleFloat draws into
    // one.
    if (!mesa.IsReady() || !mesa.HasExtension("GL_EXT_color_buffer_float"))
    {
        // Where the environment demands GL, a missing context is a failure, so the comparison
        // can't drop out unnoticed as a skip.
        if (MesaGLTestEnvironment::GLRequired())
            FAIL() << "no OpenGL ES on Mesa with float targets: " << mesa.Reason();
        GTEST_SKIP() << "skipped: no OpenGL ES on Mesa with float targets";
    }
    constexpr int kWidth = 64, kHeight = 48;
    std::vector<uint32_t> texels = {PackRGB9E5(256, 256, 256, 15), PackRGB9E5(0, 0, 0, 0), PackRGB9E5(511, 511, 511, 31),
        PackRGB9E5(1, 2, 4, 0), PackRGB9E5(511, 1, 128, 16)};
    // The fixed seed gives the same texels on every run, so a reported mismatch can be reproduced.
    // Any 32-bit value is a valid texel; 3067 random ones follow the five fixed ones to fill 64 x
    // 48 = 3072.
    std::mt19937 random(117);
    while (texels.size() < size_t(kWidth) * kHeight)
        texels.push_back(static_cast<uint32_t>(random()));
    const std::vector<float> sampled = mesa.SampleFloat(GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV, kWidth, kHeight, texels.data());
    // SampleFloat returns an empty vector on failure, so this must stop the test before the loop
    // indexes into it.
    ASSERT_EQ(sampled.size(), texels.size() * 4);
    size_t differing = 0;
    for (size_t i = 0; i < texels.size(); ++i)
    {
        const ColorRGBAf ours = DecodeRGB9E5ToColor(texels[i]);
        const float* theirs = &sampled[i * 4];
        // The format stores no alpha, so the driver has to supply exactly 1.
        if (ours.r != theirs[0] || ours.g != theirs[1] || ours.b != theirs[2] || theirs[3] != 1.0f)
        {
            // Every mismatch is counted, but only the first five are printed, which keeps a
            // systematic error from flooding the log.
            if (++differing <= 5)
                ADD_FAILURE() << "texel " << std::hex << texels[i] << std::dec << ": ours " << ours.r << " " << ours.g << " " << ours.b
                              << ", the driver's " << theirs[0] << " " << theirs[1] << " " << theirs[2] << " " << theirs[3];
        }
    }
    EXPECT_EQ(differing, 0u);
}

// Each of the first three triangles lies in a coordinate plane and collapses to a line when
// projected along either of the two other axes, so dropping one fixed axis would fail. The second
// has its normal along -y, so a negative signed area must cancel out too.
TEST(TriangleBarycentric, CornersAndCentroidInEveryProjection)
{
    // Triangles facing along x, y and z, and a tilted one.
    const Vector3f triangles[][3] = {
        {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        {{1, 2, 3}, {4, -1, 2}, {0, 5, -2}},
    };
    for (const auto& t : triangles)
    {
        const Vector3f& a = t[0];
        const Vector3f& b = t[1];
        const Vector3f& c = t[2];
        // Weights come in vertex order: at corner i, weight i is 1 and the others are 0.
        const Vector3f corners[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
        for (int i = 0; i < 3; ++i)
        {
            const Vector3f w = TriangleBarycentric(a, b, c, t[i]);
            EXPECT_NEAR(w.x, corners[i].x, 1e-5f);
            EXPECT_NEAR(w.y, corners[i].y, 1e-5f);
            EXPECT_NEAR(w.z, corners[i].z, 1e-5f);
        }
        // The centroid weighs all corners equally; for the tilted triangle it is (5/3, 2, 1).
        const Vector3f w = TriangleBarycentric(a, b, c, (a + b + c) / 3.0f);
        EXPECT_NEAR(w.x, 1.0f / 3.0f, 1e-5f);
        EXPECT_NEAR(w.y, 1.0f / 3.0f, 1e-5f);
        EXPECT_NEAR(w.z, 1.0f / 3.0f, 1e-5f);
    }
}

TEST(ImageResize, FilterPerAxisAndFormats)
{
    // Shrinking an axis takes the Mitchell filter, keeping or growing it the cubic B-spline.
    EXPECT_EQ(GetResizeFilter(64, 32), 5);
    EXPECT_EQ(GetResizeFilter(32, 64), 3);
    EXPECT_EQ(GetResizeFilter(32, 32), 3);

    // A one-channel image: its channel is alpha, so a flat image stays flat.
    Image alpha(8, 8, kTexFormatAlpha8), halfAlpha(4, 4, kTexFormatAlpha8);
    // Only alpha is non-zero in the clear colour, so reading 200 back proves that the single
    // channel was filled from alpha.
    alpha.ClearImage(ColorRGBA32(0, 0, 0, 200), 3);
    ASSERT_TRUE(ImageRef::ResizeImage(alpha, halfAlpha, false));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(halfAlpha.GetRowPtr(y)[x], 200);

    // 4-channel bytes halved and doubled; a float format goes through the float resampler.
    Image rgba(8, 8, kTexFormatRGBA32), half(4, 4, kTexFormatRGBA32), twice(16, 16, kTexFormatRGBA32);
    rgba.ClearImage(ColorRGBA32(10, 20, 30, 255), 3);
    EXPECT_TRUE(ImageRef::ResizeImage(rgba, half, false));
    EXPECT_TRUE(ImageRef::ResizeImage(rgba, twice, true));
    // Four bytes a pixel, so 4 * 9 + 1 is the green byte of pixel 9 in row 9, inside the doubled
    // image.
    EXPECT_EQ(twice.GetRowPtr(9)[4 * 9 + 1], 20);
    Image floats(4, 4, kTexFormatRGBAFloat), floatsHalf(2, 2, kTexFormatRGBAFloat);
    floats.ClearImage(ColorRGBA32(255, 255, 255, 255), 3);
    EXPECT_TRUE(ImageRef::ResizeImage(floats, floatsHalf, false));

    // Formats the resampler does not take, or two different formats, are refused before the library.
    ScriptingTestHarness::LogEntryCapture log;
    // Both images share a format and the sizes are ordinary, which leaves the format itself as the
    // reason for refusal.
    Image rgb565(8, 8, kTexFormatRGB565), rgb565Half(4, 4, kTexFormatRGB565);
    EXPECT_FALSE(ImageRef::ResizeImage(rgb565, rgb565Half, false));
    // RGBA32 and Alpha8 were each resized above, so here only the mismatch between them can be
    // refused.
    EXPECT_FALSE(ImageRef::ResizeImage(rgba, halfAlpha, false));
    EXPECT_EQ(log.Count("Cannot resize images of formats"), 2u);
}
} // namespace
