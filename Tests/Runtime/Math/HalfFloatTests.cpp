/*
 * Checks the float to half conversion in three ways: against fixed bit patterns, against a slow
 * reference computed in double arithmetic, and by looking at the entries of its lookup table. The
 * fixture builds that table before each test, so the tests do not depend on the start-up registry
 * having run. A last test finds the table's initializer in that registry.
 */
#include "Runtime/Math/HalfFloat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
float FromBits(uint32_t u)
{
    float f;
    // Copies the bytes, because reading a uint32_t through a float pointer would be undefined
    // behaviour.
    std::memcpy(&f, &u, sizeof(f));
    return f;
}

// Exact reference: round to nearest, ties away from zero, on the real value.
uint16_t ReferenceHalf(float f)
{
    // signbit also sees the sign of -0, which a comparison with zero would miss.
    const uint16_t sign = std::signbit(f) ? 0x8000 : 0;
    const double a = std::fabs(double(f));
    // 65520 lies halfway between 65504, the largest half, and 65536, so ties away from zero make
    // it infinite.
    if (a >= 65520.0)
        return sign | 0x7C00;
    // Rounding up to 1024 units gives 0x400, which is already the bit pattern of the smallest
    // normal half, so no carry step is needed.
    if (a < std::ldexp(1.0, -14)) // subnormal: units of 2^-24
        return sign | uint16_t(std::floor(a * std::ldexp(1.0, 24) + 0.5));
    int e;
    const double m = std::frexp(a, &e); // a = m·2^e, m in [0.5, 1)
    uint32_t mantissa = uint32_t(std::floor(m * 2048.0 + 0.5)); // 11 significant bits
    // frexp's m is half the usual 1.x form, hence e - 1, plus the half bias of 15. For 1.0, m is
    // 0.5 and e is 1: mantissa 1024, exponent 15, result 0x3C00.
    int exponent = e - 1 + 15;
    if (mantissa == 2048)
    {
        mantissa = 1024;
        ++exponent;
    }
    return sign | uint16_t((exponent << 10) | (mantissa - 1024));
}

// Shares its name with the function under test, so the test bodies must call ::FloatToHalf.
class FloatToHalf : public ::testing::Test
{
protected:
    void SetUp() override { InitializeFloatToHalfTable(); }
};
} // namespace

TEST_F(FloatToHalf, KnownValues)
{
    struct Case
    {
        float in;
        uint16_t out;
    };
    const Case cases[] = {
        {65504.0f, 0x7BFF},
        {65519.0f, 0x7BFF},
        {65520.0f, 0x7C00},
        {1.0f, 0x3C00},
        {-0.0f, 0x8000},
        {0.0f, 0x0000},
        {-2.0f, 0xC000},
        {std::ldexp(1.0f, -25), 0x0001}, // the tie rounds up in magnitude
        {std::ldexp(1.0f, -26), 0x0000},
        {std::ldexp(1.0f, -24), 0x0001},
        {std::ldexp(1.0f, -14), 0x0400},
        {std::numeric_limits<float>::infinity(), 0x7C00},
        {-std::numeric_limits<float>::infinity(), 0xFC00},
        {1e30f, 0x7C00},
        {FromBits(0x7FC00000u), 0x7F00},
        {FromBits(0x7F800001u), 0x7D00}, // a signalling NaN stays a NaN
    };
    for (const Case& c : cases)
        EXPECT_EQ(::FloatToHalf(c.in), c.out) << std::hexfloat << c.in;
}

TEST_F(FloatToHalf, MatchesExactRoundingOverTheHalfRange)
{
    // Walk every float exponent from deep subnormal to overflow with a spread of mantissas.
    for (int e = 100; e < 145; ++e)
        for (uint32_t m = 0; m < (1u << 23); m += 4093)
        {
            // Exponents 100 to 144 stand for 2^-27 to 2^17. The odd step of 4093 keeps the low
            // mantissa bits changing, which matter for rounding.
            const float f = FromBits((uint32_t(e) << 23) | m);
            ASSERT_EQ(::FloatToHalf(f), ReferenceHalf(f)) << std::hexfloat << f;
            ASSERT_EQ(::FloatToHalf(-f), ReferenceHalf(-f)) << std::hexfloat << -f;
        }
}

TEST_F(FloatToHalf, TableEntriesCarryBaseAndShift)
{
    // Shift in the upper 16 bits, base in the lower. The bases are doubled half patterns: 15 << 11
    // is twice 0x3C00.
    EXPECT_EQ(g_FloatToHalfTable[127], (12u << 16) | (15u << 11)); // 2^0
    EXPECT_EQ(g_FloatToHalfTable[112], (13u << 16) | 0x400u);      // 2^-15, first subnormal row
    EXPECT_EQ(g_FloatToHalfTable[0], 24u << 16);
    EXPECT_EQ(g_FloatToHalfTable[255], (12u << 16) | 0xF800u);
}

TEST_F(FloatToHalf, TableIsBuiltByTheStartUpRegistryAtOrderZero)
{
    const RuntimeInitializeAndCleanupRegistry& registry = GetRuntimeInitializeAndCleanupRegistry();
    int found = 0;
    for (uint32_t i = 0; i < registry.GetCount(); ++i)
    {
        const InitCleanupRecord& record = registry.GetRecord(i);
        if (record.initialize == &InitializeFloatToHalfTable)
        {
            ++found;
            EXPECT_EQ(record.order, 0);
            EXPECT_EQ(record.cleanup, nullptr);
        }
    }
    // Fails both when the initializer is missing and when it is registered twice.
    EXPECT_EQ(found, 1);
}
