// [CompressedAnimationCurve] Bit packing of integers, floats and quaternions, the stored time,
// value and slope items of rotation curves, their round trip, and records whose items do not
// match their keys.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/CompressedRotationCurves.h"
#include "Runtime/Graphics/Mesh/PackedBitVector.h"

namespace compressed_curve_tests
{
// Builds one key per time. Key n, counted from 0, holds (0, sin a, 0, cos a) with a = 0.3 * n, a
// unit quaternion turning about Y. Because k is incremented while the angle is computed, the
// slopes use n + 1: the first key has angle 0 but slope (0.1, -0.2, 0, 0.05). In and out slopes
// are equal, which the slope item counts below depend on.
QuaternionCurve MakeCurve(std::initializer_list<float> times)
{
    QuaternionCurve curve;
    curve.path = "Root/Arm";
    int k = 0;
    for (float t : times)
    {
        KeyframeTpl<Quaternionf> key;
        key.time = t;
        const float angle = 0.3f * static_cast<float>(k++);
        key.value = Quaternionf(0.0f, std::sin(angle), 0.0f, std::cos(angle));
        key.inSlope = key.outSlope = Quaternionf(0.1f * k, -0.2f, 0.0f, 0.05f * k);
        curve.curve.GetKeys().push_back(key);
    }
    return curve;
}

// Reads the stored integers before they are summed and scaled back to seconds. The buffer is sized
// from m_NumItems without a check, so use it only on records that FromQuaternionCurve has filled.
std::vector<UInt32> TimeItems(const CompressedAnimationCurve& c)
{
    std::vector<UInt32> items(c.m_Times.m_NumItems);
    c.m_Times.DecodeIntegers(items.data(), items.size());
    return items;
}

TEST(PackedBitVector, IntegersPackLeastSignificantBitFirst)
{
    PackedBitVector v(PackedBitVector::kIntegerForm);
    const UInt32 values[] = {1, 2, 3, 5};
    v.EncodeIntegers(values, 4);
    // The width follows the largest value: 5 is 101 in binary, so each item takes 3 bits, and four
    // items take 12 bits, rounded up to 2 bytes.
    EXPECT_EQ(v.m_BitSize, 3);
    ASSERT_EQ(v.m_Data.size(), 2u); // 12 bits
    // 001 010 011 101 from the low bit: 0b00_011_010_001 then 0b1011 >> ...
    EXPECT_EQ(v.m_Data[0], 0xD1u);
    // The fourth item starts at bit 9, which is bit 1 of the second byte: 5 << 1 = 0x0A. The first
    // byte holds 1 + (2 << 3) + (3 << 6) = 0xD1.
    EXPECT_EQ(v.m_Data[1], 0x0Au);
    UInt32 back[4] = {};
    EXPECT_EQ(v.DecodeIntegers(back, 4), 4u);
    EXPECT_EQ(std::vector<UInt32>(back, back + 4), std::vector<UInt32>(values, values + 4));

    const UInt32 zeros[] = {0, 0};
    v.EncodeIntegers(zeros, 2);
    EXPECT_EQ(v.m_BitSize, 0);
    EXPECT_TRUE(v.m_Data.empty());
    // With width 0 the item count is the sole record of the length: four items are asked for and
    // two come back. The buffer still held 1 from the earlier decode, so the zero below was really
    // written.
    EXPECT_EQ(v.DecodeIntegers(back, 4), 2u);
    EXPECT_EQ(back[0], 0u);
}

TEST(PackedBitVector, MalformedVectorsDecodeOnlyWhatExists)
{
    // The decodable count is the smaller of the stated items and what the bytes can hold. In the
    // first case 2 bytes at 8 bits hold 2 of the 10 items; in the last, 8 bytes hold 2 quaternions
    // of 32 bits, and the bit size of 0 plays no part.
    struct Case
    {
        PackedBitVector::Form form;
        UInt32 items;
        size_t bytes;
        UInt8 bitSize;
        size_t decodable;
    } cases[] = {
        {PackedBitVector::kIntegerForm, 10, 2, 8, 2},   // items beyond the data
        {PackedBitVector::kIntegerForm, 3, 100, 33, 0}, // bit size above 32
        {PackedBitVector::kFloatForm, 3, 100, 25, 0},   // bit size above 24
        {PackedBitVector::kFloatForm, 3, 100, 24, 3},
        {PackedBitVector::kQuaternionForm, 5, 8, 0, 2}, // fixed 32 bits per item
    };
    for (const Case& c : cases)
    {
        PackedBitVector v(c.form);
        v.m_NumItems = c.items;
        // 100 bytes are ample for three items of 33 or 25 bits, so a result of 0 in those cases
        // comes from the width limit and not from a lack of data.
        v.m_Data.resize_initialized(c.bytes, 0xFF);
        v.m_BitSize = c.bitSize;
        EXPECT_EQ(v.GetDecodableCount(), c.decodable) << int(c.form) << " " << c.items;
    }
}

TEST(PackedBitVector, FloatsQuantiseOverTheirRange)
{
    const float values[] = {-1.0f, 0.0f, 0.25f, 3.0f};
    PackedBitVector v(PackedBitVector::kFloatForm);
    v.EncodeFloats(values, 1, sizeof(float), 4, 6, false);
    EXPECT_EQ(v.m_BitSize, 6);
    EXPECT_EQ(v.m_Start, -1.0f);
    EXPECT_EQ(v.m_Range, 4.0f);
    float back[4];
    EXPECT_EQ(v.DecodeFloats(back, 1, sizeof(float)), 4u);
    // Six bits give 63 steps over the range of 4, and the tolerance is half a step, about 0.032,
    // so encoding must round to nearest. For 0.25, 1.25 / 4 * 63 = 19.69 becomes 20 and decodes to
    // about 0.270; truncating to 19 would give 0.206 and fail.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(back[i], values[i], 4.0f / 63.0f * 0.5f + 1e-6f) << i;
    // The minimum and maximum fall on the first and last step, so they come back exactly.
    EXPECT_EQ(back[0], -1.0f);
    EXPECT_EQ(back[3], 3.0f);
}

TEST(PackedBitVector, QuaternionSelectorsAndBounds)
{
    // The low two bits of the selector are the index of the component with the largest magnitude,
    // x to w as 0 to 3, and the third bit is set when that component is negative. So (0, -2, 0, 0)
    // gives 1 + 4 = 5. The sign survives the round trip: q and -q stay distinct.
    struct Case
    {
        Quaternionf q;
        UInt32 selector;
        Quaternionf decoded; // approximately
    } cases[] = {
        {Quaternionf(0, 0, 0, 1), 3, Quaternionf(0, 0, 0, 1)},
        {Quaternionf(0, 0, 0, -1), 7, Quaternionf(0, 0, 0, -1)},
        {Quaternionf(0.5f, 0.5f, 0.5f, 0.5f), 0, Quaternionf(0.5f, 0.5f, 0.5f, 0.5f)}, // ties: lowest index
        {Quaternionf(0, -2, 0, 0), 5, Quaternionf(0, -1, 0, 0)},                         // normalised first
        {Quaternionf(0, 0, 0, 0), 3, Quaternionf(0, 0, 0, 1)},                           // zero: identity
    };
    for (const Case& c : cases)
    {
        PackedBitVector v(PackedBitVector::kQuaternionForm);
        v.EncodeQuaternions(&c.q, 1);
        ASSERT_EQ(v.m_Data.size(), 4u);
        EXPECT_EQ(v.m_Data[0] & 7u, c.selector);
        Quaternionf back;
        ASSERT_EQ(v.DecodeQuaternions(&back, 1), 1u);
        // 9 bits span [-1, 1] in 511 steps, truncated: at most 2/511 per component.
        const float bound = 2.0f / 511.0f + 1e-5f;
        EXPECT_NEAR(back.x, c.decoded.x, bound);
        EXPECT_NEAR(back.y, c.decoded.y, bound);
        EXPECT_NEAR(back.z, c.decoded.z, bound);
        EXPECT_NEAR(back.w, c.decoded.w, 0.01f);
    }
}

TEST(CompressedAnimationCurve, TimesAreHundredthDeltas)
{
    CompressedAnimationCurve c;
    QuaternionCurve curve = MakeCurve({0.0f, 0.5f, 1.0f});
    curve.curve.m_PreInfinity = 0;
    curve.curve.m_PostInfinity = 1;
    EXPECT_FALSE(c.FromQuaternionCurve(curve).negativeTimes);
    // The times are 0, 50 and 100 hundredths of a second, each stored as the difference from the
    // one before. The largest difference, 50, needs 6 bits.
    EXPECT_EQ(TimeItems(c), (std::vector<UInt32>{0, 50, 50}));
    EXPECT_EQ(c.m_Times.m_BitSize, 6);
    EXPECT_EQ(c.m_Path, "Root/Arm");

    QuaternionCurve back;
    c.ToQuaternionCurve(back);
    ASSERT_EQ(back.curve.GetKeyCount(), 3u);
    EXPECT_EQ(back.curve.GetKey(0).time, 0.0f);
    EXPECT_EQ(back.curve.GetKey(1).time, 0.5f);
    EXPECT_EQ(back.curve.GetKey(2).time, 1.0f);
    EXPECT_EQ(back.curve.m_PreInfinity, 0);
    EXPECT_EQ(back.curve.m_PostInfinity, 1);
    EXPECT_EQ(back.path, "Root/Arm");
    // At angles 0, 0.3 and 0.6 w remains the largest component (cos 0.6 is about 0.83, sin 0.6
    // about 0.56), so y is the one compared within the quantisation step.
    for (size_t i = 0; i < 3; ++i)
    {
        const Quaternionf& a = curve.curve.GetKey(i).value;
        const Quaternionf& b = back.curve.GetKey(i).value;
        EXPECT_NEAR(a.y, b.y, 2.0f / 511.0f);
        EXPECT_NEAR(a.w, b.w, 0.01f);
    }
}

TEST(CompressedAnimationCurve, NegativeTimesShiftAndHugeTimesClamp)
{
    CompressedAnimationCurve c;
    EXPECT_TRUE(c.FromQuaternionCurve(MakeCurve({-0.5f, 0.5f})).negativeTimes);
    QuaternionCurve back;
    c.ToQuaternionCurve(back);
    ASSERT_EQ(back.curve.GetKeyCount(), 2u);
    // Stored items are unsigned, so the whole curve moves until its first key is at 0. Spacing is
    // kept: -0.5 and 0.5 become 0 and 1.
    EXPECT_EQ(back.curve.GetKey(0).time, 0.0f);
    EXPECT_EQ(back.curve.GetKey(1).time, 1.0f);

    // 3.0e7 seconds would be 3e9 hundredths, above the limit for one item, so the difference is
    // stored as the limit and the finding reports it. The same record is reused, so conversion
    // must replace its old content.
    const CompressedAnimationCurve::Findings huge = c.FromQuaternionCurve(MakeCurve({0.0f, 3.0e7f}));
    EXPECT_TRUE(huge.clampedTimes);
    EXPECT_EQ(TimeItems(c)[1], CompressedAnimationCurve::kMaxStoredHundredths);
}

TEST(CompressedAnimationCurve, SlopeItemsPerKey)
{
    CompressedAnimationCurve c;
    QuaternionCurve curve = MakeCurve({0.0f, 1.0f, 2.0f});
    c.FromQuaternionCurve(curve);
    // Three keys of four components, stored once because every in slope equals its out slope.
    EXPECT_EQ(c.m_Slopes.m_NumItems, 12u);

    // One differing key is enough to store both slopes for the whole curve: 3 keys * 4 components
    // * 2 = 24 items.
    curve.curve.GetKeys()[1].outSlope = Quaternionf(0.5f, 0.5f, -0.5f, 0.0f);
    c.FromQuaternionCurve(curve);
    EXPECT_EQ(c.m_Slopes.m_NumItems, 24u);
    QuaternionCurve back;
    c.ToQuaternionCurve(back);
    // Slopes here run from -0.5 to 0.5, so the range is 1 and half of one of the 63 steps is about
    // 0.008. Key 1 has in slope x 0.2 and out slope x 0.5, far enough apart for swapped halves to
    // fail.
    const float bound = c.m_Slopes.m_Range / 63.0f * 0.5f + 1e-6f;
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& a = curve.curve.GetKey(i);
        const auto& b = back.curve.GetKey(i);
        EXPECT_NEAR(a.inSlope.x, b.inSlope.x, bound) << i;
        EXPECT_NEAR(a.outSlope.x, b.outSlope.x, bound) << i;
        EXPECT_NEAR(a.outSlope.z, b.outSlope.z, bound) << i;
    }

    // Every slope component equal: no bits, every slope decodes to the start value.
    QuaternionCurve flat = MakeCurve({0.0f, 1.0f});
    for (auto& key : flat.curve.GetKeys())
        key.inSlope = key.outSlope = Quaternionf(0.25f, 0.25f, 0.25f, 0.25f);
    c.FromQuaternionCurve(flat);
    EXPECT_EQ(c.m_Slopes.m_BitSize, 0);
    EXPECT_TRUE(c.m_Slopes.m_Data.empty());
    c.ToQuaternionCurve(back);
    EXPECT_EQ(back.curve.GetKey(1).outSlope.w, 0.25f);
}

TEST(CompressedAnimationCurve, EmptyAndMalformedRecords)
{
    CompressedAnimationCurve c;
    c.FromQuaternionCurve(QuaternionCurve());
    EXPECT_EQ(c.m_Times.m_NumItems, 0u);
    EXPECT_TRUE(c.m_Times.m_Data.empty() && c.m_Values.m_Data.empty() && c.m_Slopes.m_Data.empty());
    // Starts with one key, so the count of 0 below shows that conversion clears the target curve.
    QuaternionCurve back = MakeCurve({1.0f});
    c.ToQuaternionCurve(back);
    EXPECT_EQ(back.curve.GetKeyCount(), 0u);

    // Three keys with values for one and slopes for none: the others get the identity and 0.
    c.FromQuaternionCurve(MakeCurve({0.0f, 1.0f, 2.0f}));
    // Four bytes leave exactly one quaternion, that of key 0. Key 2 originally had y of about
    // 0.56, so the identity expected below cannot be a leftover of its real value.
    c.m_Values.m_Data.resize_uninitialized(4);
    // Five items cover the four components of key 0 and one more. The slope of key 2 would begin
    // at item 8, so it falls back to 0.
    c.m_Slopes.m_NumItems = 5;
    c.ToQuaternionCurve(back);
    ASSERT_EQ(back.curve.GetKeyCount(), 3u);
    EXPECT_EQ(back.curve.GetKey(2).value.w, 1.0f);
    EXPECT_EQ(back.curve.GetKey(2).value.y, 0.0f);
    EXPECT_EQ(back.curve.GetKey(2).inSlope.w, 0.0f);
    EXPECT_NE(back.curve.GetKey(0).inSlope.x, 0.0f);

    // A count without bits behind it is not believed: no values, no slope bits, no keys.
    CompressedAnimationCurve hostile;
    // Taking the key count straight from this field would ask for over four billion keys. The
    // target still holds three keys from the previous conversion, so it must also be emptied.
    hostile.m_Times.m_NumItems = 0xFFFFFFFFu;
    hostile.m_Slopes.m_NumItems = 0xFFFFFFFFu;
    hostile.ToQuaternionCurve(back);
    EXPECT_EQ(back.curve.GetKeyCount(), 0u);
}
}
