/*
 * Checks three groups of RendererDefaults helpers on plain values: subset index clamping, material
 * lookup and packed word fields.
 */
#include "Runtime/BaseClasses/RendererDefaults.h"

#include <gtest/gtest.h>

TEST(RendererDefaults, SubsetIndexClampsToTheLastSubset)
{
    const struct
    {
        // With count 3 and first 10, index 7 is cut to 2 and gives 12. A count of 0 does not
        // clamp: 10 + 7 = 17.
        uint16_t count, first;
        int index, expected;
    } cases[] = {{3, 10, 0, 10}, {3, 10, 1, 11}, {3, 10, 2, 12}, {3, 10, 7, 12}, {0, 10, 7, 17}, {1, 0, 5, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(RendererDefaults::GetSubsetIndex(c.count, c.first, c.index), c.expected) << c.count << "," << c.first << "," << c.index;
}

TEST(RendererDefaults, MaterialOutsideTheListIsZero)
{
    const int32_t materials[] = {-12, 40};
    EXPECT_EQ(RendererDefaults::GetMaterial(materials, 2, 1), 40);
    // An index equal to the count is the first one outside.
    EXPECT_EQ(RendererDefaults::GetMaterial(materials, 2, 2), 0);
    EXPECT_EQ(RendererDefaults::GetMaterial(materials, 2, -1), 0);
    EXPECT_EQ(RendererDefaults::GetMaterial(nullptr, 0, 0), 0);
}

TEST(RendererDefaults, PackedWordFieldsLeaveTheOtherBitsAlone)
{
    // The low half holds a pattern so that a setter spilling into it shows.
    uint64_t word = 0x00000000DEADBEEFull;
    RendererDefaults::SetBits32To43(word, 0xABC);
    RendererDefaults::SetBits44To63(word, 0xFFFFF);
    EXPECT_EQ(word, 0xFFFFFABCDEADBEEFull);
    EXPECT_EQ(RendererDefaults::GetBits32To43(word), 0xABCu);
    EXPECT_EQ(RendererDefaults::GetBits44To63(word), 0xFFFFFu);
    RendererDefaults::SetBits32To43(word, 0x1FFF); // one bit too many: masked
    EXPECT_EQ(RendererDefaults::GetBits32To43(word), 0xFFFu);
    RendererDefaults::SetBits44To63(word, 0);
    EXPECT_EQ(word, 0x00000FFFDEADBEEFull);
}
