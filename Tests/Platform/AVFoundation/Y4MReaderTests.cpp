// The YUV4MPEG2 reader: the colour matrix, chroma planes of odd-sized 4:2:0 and of 4:4:4 pictures,
// frame parameters and the header table of refusals.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/AVFoundation/Y4MReader.h"

namespace
{
std::vector<int> Y4MPixel(int y, int u, int v)
{
    uint8_t bgra[4];
    ConvertYUVToBGRA(y, u, v, bgra);
    return {bgra[0], bgra[1], bgra[2], bgra[3]};
}

bool OpenY4M(const std::string& text, Y4MMovie& movie, std::string& reason)
{
    return movie.Open(std::make_shared<const std::string>(text), reason);
}
} // namespace

TEST(Y4MReader, StudioRangeColours)
{
    EXPECT_EQ(Y4MPixel(16, 128, 128), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(Y4MPixel(235, 128, 128), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(Y4MPixel(81, 90, 240), (std::vector<int>{0, 0, 255, 255}));  // red, as B, G, R, A
    EXPECT_EQ(Y4MPixel(145, 54, 34), (std::vector<int>{1, 255, 0, 255}));  // green (the integer matrix rounds blue to 1)
    EXPECT_EQ(Y4MPixel(41, 240, 110), (std::vector<int>{255, 0, 0, 255})); // blue
}

TEST(Y4MReader, ChromaPlanesOfOddAndFullSizes)
{
    // 3 x 3 at 4:2:0: 9 luma bytes, then 2 x 2 U and V; the bottom-right pixel takes chroma (1, 1).
    std::string movie = "YUV4MPEG2 W3 H3 F25:1 C420\nFRAME Iextra\n";
    movie += std::string(9, static_cast<char>(81));
    movie += std::string("\x80\x80\x80\x5a", 4); // U: the last sample is red's
    movie += std::string("\x80\x80\x80\xf0", 4); // V
    Y4MMovie reader;
    std::string reason;
    ASSERT_TRUE(OpenY4M(movie, reader, reason)) << reason;
    EXPECT_EQ(reader.FrameCount(), 1u);
    EXPECT_DOUBLE_EQ(reader.Duration(), 1.0 / 25.0);
    std::vector<uint8_t> bgra(3 * 3 * 4);
    ASSERT_TRUE(reader.DecodeFrame(0, bgra.data()));
    EXPECT_EQ(std::vector<int>(bgra.end() - 4, bgra.end()), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(bgra[2], bgra[1]) << "the top-left pixel is grey";
    EXPECT_FALSE(reader.DecodeFrame(1, bgra.data()));

    // 2 x 1 at 4:4:4: each pixel has its own chroma.
    Y4MMovie full;
    ASSERT_TRUE(OpenY4M(std::string("YUV4MPEG2 W2 H1 F1:1 C444\nFRAME\n") + "\x51\x29" + "\x5a\xf0" + "\xf0\x6e", full, reason)) << reason;
    EXPECT_EQ(full.ChromaFormat(), Y4MMovie::Chroma::k444);
    std::vector<uint8_t> two(8);
    ASSERT_TRUE(full.DecodeFrame(0, two.data()));
    EXPECT_EQ(std::vector<int>(two.begin(), two.end()), (std::vector<int>{0, 0, 255, 255, 255, 0, 0, 255}));
}

TEST(Y4MReader, RefusedHeaders)
{
    const std::pair<const char*, const char*> rows[] = {
        {"YUV4MPEG2W2 H2 F1:1\n", "not a YUV4MPEG2 stream"},
        {"YUV4MPEG2 W2 H2 F1:1", "the stream header has no end"},
        {"YUV4MPEG2 W2 F1:1\n", "missing width or height"},
        {"YUV4MPEG2 W-2 H2 F1:1\n", "malformed width"},
        {"YUV4MPEG2 W2 H2\n", "missing frame rate"},
        {"YUV4MPEG2 W2 H2 F1:0\n", "malformed frame rate"},
        {"YUV4MPEG2 W2 H2 F1:1 C422\n", "unsupported colour format C422"},
        {"YUV4MPEG2 W2 H2 F1:1 Q1\n", "unknown header field"},
        {"YUV4MPEG2 W2 H4097 F1:1\n", "the picture is larger than 4096 x 4096"},
        {"YUV4MPEG2 W2 H2 F1:1\nFRAMEx\n123456", "malformed frame marker"},
        {"YUV4MPEG2 W2 H2 F1:1\nFRAME\n12345", "a frame runs past the end of the file"},
    };
    for (const auto& [text, expected] : rows)
    {
        Y4MMovie movie;
        std::string reason;
        EXPECT_FALSE(OpenY4M(text, movie, reason)) << text;
        EXPECT_EQ(reason, expected) << text;
    }
}
