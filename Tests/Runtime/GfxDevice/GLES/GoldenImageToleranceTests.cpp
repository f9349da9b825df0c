// The rendering tolerance every golden comparison uses, on a mid-grey 128 x 128 frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Tests/Support/GoldenImage.h"

namespace
{
constexpr int kSide = 128;

struct ToleranceCase
{
    const char* name;
    int pixels; // pixels changed, in a run from the top-left corner (or a square when square > 0)
    int square; // side of a square in the middle instead
    int offset; // added to each colour channel of those pixels
    bool within;
};

class GoldenImageTolerance : public testing::TestWithParam<ToleranceCase>
{
};

TEST_P(GoldenImageTolerance, AcceptsOnlySmallOrRareDifferences)
{
    const ToleranceCase& c = GetParam();
    std::vector<uint8_t> golden(kSide * kSide * 4, 128);
    for (size_t i = 3; i < golden.size(); i += 4)
        golden[i] = 255;
    std::vector<uint8_t> frame = golden;
    auto change = [&](int pixel) {
        for (int channel = 0; channel < 3; ++channel)
            frame[pixel * 4 + channel] = static_cast<uint8_t>(std::min(255, 128 + c.offset));
    };
    if (c.square > 0)
    {
        const int first = (kSide - c.square) / 2;
        for (int y = first; y < first + c.square; ++y)
            for (int x = first; x < first + c.square; ++x)
                change(y * kSide + x);
    }
    else
        for (int pixel = 0; pixel < c.pixels; ++pixel)
            change(pixel);
    const GoldenImage::Difference difference = GoldenImage::Measure(frame.data(), golden.data(), kSide * kSide);
    EXPECT_EQ(difference.Within(), c.within) << difference.beyondChannel << " pixels beyond 2, worst " << difference.worst;
}

// 16 of the 16384 pixels are the 0.1 % that may be off by up to 16.
INSTANTIATE_TEST_SUITE_P(Frames, GoldenImageTolerance,
    testing::Values(ToleranceCase{"Identical", 0, 0, 0, true}, ToleranceCase{"EveryPixelTwoOff", kSide * kSide, 0, 2, true},
        ToleranceCase{"EveryPixelThreeOff", kSide * kSide, 0, 3, false}, ToleranceCase{"WhiteSquareThreeByThree", 0, 3, 127, false},
        ToleranceCase{"SixteenPixelsSixteenOff", 16, 0, 16, true}, ToleranceCase{"SeventeenPixelsSixteenOff", 17, 0, 16, false},
        ToleranceCase{"OnePixelSeventeenOff", 1, 0, 17, false}),
    [](const testing::TestParamInfo<ToleranceCase>& info) { return std::string(info.param.name); });
} // namespace
