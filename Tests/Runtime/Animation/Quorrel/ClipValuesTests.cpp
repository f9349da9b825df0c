// [ClipValues] Typed values from sampled clip curves: rotations from quaternion and Euler
// curves (against reference rotations for all six orders), integers and object references,
// the input mask, the start, stop and reference values, and transforms moved between values
// and skeleton poses.
#include <cmath>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Quorrel/ClipValues.h"
#include "Runtime/Animation/Quorrel/RotationOrderSigns.h"
#include "Runtime/Animation/Quorrel/Skeleton.h"
#include "Tests/Runtime/Animation/Quorrel/EulerReferenceTable.h"
#include "Tests/Runtime/Animation/Quorrel/KernelTestSupport.h"

namespace clip_values_tests
{
using namespace quorrel;
using quorrel_kernel_test::CountingAllocator;
using quorrel_kernel_test::MakeConstant;
using quorrel_kernel_test::Near4;

// Rotations are compared through their quaternions. Since q and -q describe the same rotation, the
// reference is flipped to the sign of the result before comparing. The angles are given in
// degrees, as the 90 in the fixture's Euler curves also shows.
TEST(ClipValues, EulerOrdersMatchTheReferenceRotations)
{
    for (int order = 0; order < 6; ++order)
    {
        // No sign is flipped here, so zero angles have to give w = +1 in all six orders, not
        // merely an equivalent of the identity.
        EXPECT_TRUE(Near4(EulerToQuaternionInOrder(0.0f, 0.0f, 0.0f, order), 0.0f, 0.0f, 0.0f, 1.0f, 1e-6f)) << order;
        for (int i = 0; i < euler_reference::kCount; ++i)
        {
            const float* a = euler_reference::kAngles[i];
            const float* e = euler_reference::kQuaternions[order][i];
            const float4 q = EulerToQuaternionInOrder(a[0], a[1], a[2], order);
            // The four-lane dot product is negative when the result lies on the opposite side from
            // the reference. For a result of (0, 0, 0, -1) against (0, 0, 0, 1) it is -1, so s =
            // -1 and the two compare as equal.
            const float s = q.x * e[0] + q.y * e[1] + q.z * e[2] + q.w * e[3] < 0.0f ? -1.0f : 1.0f;
            EXPECT_TRUE(Near4(q, s * e[0], s * e[1], s * e[2], s * e[3], 1e-5f)) << "order " << order << " angles " << a[0] << ", " << a[1] << ", " << a[2];
        }
    }
    // A stored order outside 0 to 5 converts with the default order.
    for (int order : {-1, 6, 1000})
    {
        // Three different, non-zero angles make the order matter, so a fallback to some other
        // order would give another quaternion.
        const float4 q = EulerToQuaternionInOrder(30.0f, -50.0f, 70.0f, order);
        const float4 d = EulerToQuaternionInOrder(30.0f, -50.0f, 70.0f, kDefaultRotationOrder);
        // The tolerance is zero because both calls should take the same path with the same input.
        EXPECT_TRUE(Near4(q, d.x, d.y, d.z, d.w, 0.0f)) << order;
    }
}

/// One position, two rotations, one scale, two floats and three integers with their defaults.
struct ValuesFixture
{
    // Members are initialised in the order of their declaration: the allocator has to precede the
    // objects built with it, and the constant has to precede the arrays and masks laid out from
    // it.
    CountingAllocator allocator;
    ValueArrayConstant* constant = MakeConstant({kPositionType, kQuaternionType, kQuaternionType, kScaleType, kFloatType, kFloatType, kIntType, kIntType, kIntType}, allocator);
    ValueArray* defaults = CreateValueArray(constant, allocator);
    ValueArray* output = CreateValueArray(constant, allocator);
    ValueArrayMask* written = CreateValueArrayMask(constant, allocator);
    ValueArrayMask* input = CreateValueArrayMask(constant, allocator);
    // Each number is the index of an entry's first curve, and -1 means no curve. Rotation 0 reads
    // quaternion curves 3 to 6, rotation 1 reads Euler curves 7 to 9 with order 4, and the scale
    // and the second float are unbound.
    SInt16 position[1] = {0}, quaternion[2] = {3, -1}, euler[2] = {-1, 7}, orders[2] = {0, 4}, scale[1] = {-1}, floats[2] = {10, -1};
    // Integers read curves 11, 12 and 13. A flag of 1 makes the value an index into the mapping,
    // and 0 makes it a plain integer.
    SInt16 ints[3] = {11, 12, 13}, pptr[3] = {1, 0, 1};
    SInt32 mapping[3] = {501, 502, 503};
    ClipBindingTable table;
    // Fourteen curves cover the whole layout: three for the position, four for the quaternion,
    // three for the Euler angles, one float and three integers.
    std::vector<float> curves = std::vector<float>(14, 0.0f);

    ValuesFixture()
    {
        // The table points at the fixture's own arrays, so the fixture must stay in place while
        // the table is in use, and a change to an array shows in the next run.
        table.positionCurves = position;
        table.quaternionCurves = quaternion;
        table.eulerCurves = euler;
        table.rotationOrders = orders;
        table.scaleCurves = scale;
        table.floatCurves = floats;
        table.intCurves = ints;
        table.pptrFlags = pptr;
        table.pptrMapping = mapping;
        // The scale has no curve, so this default is what a run should produce for it. The same
        // holds for the second float below.
        defaults->m_ScaleValues[0] = float3{2.0f, 2.0f, 2.0f, 0.0f};
        defaults->m_FloatValues[1] = 7.5f;
        defaults->m_QuaternionValues[0] = float4{0.0f, 0.0f, 0.0f, 1.0f};
        const float c[14] = {1, 2, 3, 0, 0, 0, 0, 0, 90, 0, 0.25f, 2.7f, -1.5f, 9.0f};
        curves.assign(c, c + 14);
        // All input flags start set, and a test clears just those it wants to mask out.
        SetValueMask(*input, true);
    }
    ~ValuesFixture()
    {
        // Release runs in the reverse order of creation, with the constant last because the arrays
        // and masks were created from it.
        DestroyValueArrayMask(input, allocator);
        DestroyValueArrayMask(written, allocator);
        DestroyValueArray(output, allocator);
        DestroyValueArray(defaults, allocator);
        DestroyValueArrayConstant(constant, allocator);
    }
    // The default flag is false, so an unbound entry comes out with its written flag clear. The
    // curve pointer is taken anew on each run, which lets a test edit the curves in between. The 3
    // is the number of mapping entries.
    void Run(const ValueArrayMask* mask) { ValuesFromClip(*defaults, curves.data(), table, sizeof(SInt32), 3, *output, *written, false, mask); }
};

// One run covers each source a value can have: a bound curve, an Euler conversion, a mapping
// lookup and the default of an unbound entry.
TEST(ClipValues, EveryKindFromItsCurves)
{
    ValuesFixture f;
    f.Run(f.input);
    const ValueArray& o = *f.output;
    EXPECT_TRUE(Near4(o.m_PositionValues[0], 1.0f, 2.0f, 3.0f, 0.0f));
    EXPECT_TRUE(Near4(o.m_QuaternionValues[0], 0.0f, 0.0f, 0.0f, 1.0f)) << "a zero quaternion reads as the identity";
    // A turn of 90 degrees about one axis has sine and cosine of 45 degrees as its y and w, both
    // the square root of one half. With the other two angles zero, order 4 has no influence here.
    EXPECT_TRUE(Near4(o.m_QuaternionValues[1], 0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f), 1e-5f)) << "Euler (0, 90, 0)";
    EXPECT_TRUE(Near4(o.m_ScaleValues[0], 2.0f, 2.0f, 2.0f, 0.0f));
    EXPECT_EQ(o.m_FloatValues[0], 0.25f);
    EXPECT_EQ(o.m_FloatValues[1], 7.5f);
    // Curve 11 holds 2.7, which truncates to index 2, and mapping[2] is 503.
    EXPECT_EQ(o.m_IntValues[0], 503) << "object reference 2.7 reads mapping entry 2";
    EXPECT_EQ(o.m_IntValues[1], -1) << "plain integer -1.5 truncates towards zero";
    EXPECT_EQ(o.m_IntValues[2], 0) << "object reference 9 lies past the three-entry mapping";
    // The two clear flags belong to the scale and the second float, the entries without a curve.
    // The zero quaternion and the object index past the mapping still count as written, because
    // their curves are bound.
    const bool expected[] = {true, true, true, false, true, false, true, true, true};
    const bool got[] = {f.written->m_PositionValues[0], f.written->m_QuaternionValues[0], f.written->m_QuaternionValues[1], f.written->m_ScaleValues[0],
                        f.written->m_FloatValues[0],    f.written->m_FloatValues[1],      f.written->m_IntValues[0],        f.written->m_IntValues[1],
                        f.written->m_IntValues[2]};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(got[i], expected[i]) << i;

    // Negative and huge object indices read no object either.
    for (float v : {-0.5f, -3.0f, 1e20f, NAN})
    {
        // Curve 13 feeds the third integer, an object reference. The value -0.5 would truncate to
        // 0 and pick up entry 501, so its sign has to be judged before the conversion. 1e20 and
        // NaN have no SInt32 value, and converting them directly would be undefined behaviour.
        f.curves[13] = v;
        // A null mask stands for no masking at all.
        f.Run(nullptr);
        EXPECT_EQ(f.output->m_IntValues[2], 0) << v;
    }
}

// Sentinel values of -4 match neither the curves nor the defaults, so an entry that keeps -4 was
// really passed over and not refilled with a default.
TEST(ClipValues, ClearMaskFlagsKeepEntriesButIntegersAreFilled)
{
    ValuesFixture f;
    f.output->m_PositionValues[0] = float3{-4.0f, -4.0f, -4.0f, 0.0f};
    f.output->m_FloatValues[0] = -4.0f;
    // The flag is cleared beforehand so that finding it clear afterwards proves that the run did
    // not raise it.
    f.written->m_PositionValues[0] = false;
    f.input->m_PositionValues[0] = false;
    f.input->m_FloatValues[0] = false;
    // Integers ignore the input mask: this entry still gets -1 from its curve value of -1.5, and
    // its written flag is set.
    f.input->m_IntValues[1] = false;
    f.Run(f.input);
    EXPECT_TRUE(Near4(f.output->m_PositionValues[0], -4.0f, -4.0f, -4.0f, 0.0f));
    EXPECT_FALSE(f.written->m_PositionValues[0]);
    EXPECT_EQ(f.output->m_FloatValues[0], -4.0f);
    EXPECT_EQ(f.output->m_IntValues[1], -1);
    EXPECT_TRUE(f.written->m_IntValues[1]);

    // The float-only and one-transform forms follow the same rules.
    f.output->m_FloatValues[0] = 0.0f;
    // No mask is passed this time, so float 0 reads its curve again. With a default flag of true,
    // the unbound float 1 is reported as written.
    FloatValuesFromClip(*f.defaults, f.curves.data(), f.table, *f.output, *f.written, true, nullptr);
    EXPECT_EQ(f.output->m_FloatValues[0], 0.25f);
    EXPECT_TRUE(f.written->m_FloatValues[1]) << "an unbound float takes the default flag";
    // The indices pick position 0 and rotation 1, and -1 stands for no scale. This form gets no
    // input mask, so the position that was masked out above is now overwritten.
    TransformValuesFromClip(0, 1, -1, *f.defaults, f.curves.data(), f.table, *f.output, *f.written, false);
    EXPECT_TRUE(Near4(f.output->m_PositionValues[0], 1.0f, 2.0f, 3.0f, 0.0f));
}

// Nine quaternion entries go four at a time where they can: every result has the bits of the
// quaternion times the reciprocal of its length (zero, tiny and NaN quaternions the identity),
// whether all are bound, one group holds an Euler entry, or one group has a clear mask flag.
TEST(ClipValues, QuaternionRunsKeepTheOneByOneBits)
{
    CountingAllocator allocator;
    ValueArrayConstant* constant = MakeConstant({kQuaternionType, kQuaternionType, kQuaternionType, kQuaternionType, kQuaternionType, kQuaternionType,
                                                 kQuaternionType, kQuaternionType, kQuaternionType},
                                                allocator);
    ValueArray* defaults = CreateValueArray(constant, allocator);
    ValueArray* output = CreateValueArray(constant, allocator);
    ValueArrayMask* written = CreateValueArrayMask(constant, allocator);
    ValueArrayMask* mask = CreateValueArrayMask(constant, allocator);
    // The awkward entries share groups with ordinary ones. Entry 2 has a squared length of about
    // 2e-32, below the 1e-30 limit, so it becomes the identity. Entry 6 squares to about 4.9e37,
    // which is still finite in a float. Entry 3 has length 13.
    const float c[9][4] = {{0.1f, 0.2f, 0.3f, 0.9f}, {0, 0, 0, 0}, {1e-16f, 0, 0, 1e-16f}, {3, -4, 12, 0}, {NAN, 0, 0, 1},
                           {-0.5f, 0.5f, -0.5f, 0.5f}, {7e18f, 1, 2, 3}, {1, 1, 1, 1}, {0.0001f, -0.3f, 0.7f, -0.2f}};
    std::vector<float> curves(4 * 9);
    for (int i = 0; i < 9; ++i)
        for (int k = 0; k < 4; ++k)
            curves[4 * i + k] = c[i][k];
    SInt16 quaternions[9], eulers[9], orders[9] = {};
    for (SInt16 i = 0; i < 9; ++i)
    {
        // Nine entries make two full groups of four and one left over, so both the grouped and the
        // single path are used.
        quaternions[i] = SInt16(4 * i);
        eulers[i] = -1;
    }
    ClipBindingTable table;
    table.quaternionCurves = quaternions;
    table.eulerCurves = eulers;
    table.rotationOrders = orders;
    // Works out the expected quaternion in scalar code from the source table, not from the curves,
    // so later edits to the curves do not change what is expected.
    auto expect = [&](int i) {
        const float* q = c[i];
        const float d = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
        float4 e{0.0f, 0.0f, 0.0f, 1.0f};
        // A NaN length fails this comparison, as do zero and tiny lengths, so all three keep the
        // identity. Turning the test round to d <= 1e-30f would let NaN through.
        if (d > 1e-30f)
        {
            // The reciprocal is formed first and then multiplied in. Dividing each lane by the
            // length can round differently in the last bit, and the check below allows no
            // difference.
            const float inv = 1.0f / std::sqrt(d);
            e = float4{q[0] * inv, q[1] * inv, q[2] * inv, q[3] * inv};
        }
        const float4& o = output->m_QuaternionValues[i];
        const float got[4] = {o.x, o.y, o.z, o.w}, want[4] = {e.x, e.y, e.z, e.w};
        // Comparing bits is stricter than comparing floats: it also tells -0 from +0.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(quorrel_kernel_test::FloatBits(got[k]), quorrel_kernel_test::FloatBits(want[k])) << "entry " << i << " lane " << k;
        EXPECT_TRUE(written->m_QuaternionValues[i]) << i;
    };

    ValuesFromClip(*defaults, curves.data(), table, 4, 0, *output, *written, false, nullptr);
    for (int i = 0; i < 9; ++i)
        expect(i);

    // Entry 2 from Euler curves (0, 0, 0), entry 5 masked out: the rest keep their bits.
    quaternions[2] = -1;
    // Entry 2 sits in the first group of four and entry 5 in the second, so each group now has one
    // member that breaks the uniform case. Curves 4 to 6 belong to entry 1 as well, but its
    // quaternion is zero already, so it does not change.
    eulers[2] = 4;
    curves[4] = curves[5] = curves[6] = 0.0f;
    SetValueMask(*mask, true);
    mask->m_QuaternionValues[5] = false;
    // A value that no curve or default supplies shows whether the masked entry was touched.
    output->m_QuaternionValues[5] = float4{9.0f, 9.0f, 9.0f, 9.0f};
    written->m_QuaternionValues[5] = false;
    ValuesFromClip(*defaults, curves.data(), table, 4, 0, *output, *written, false, mask);
    for (int i : {0, 3, 4, 6, 7, 8})
        expect(i);
    EXPECT_TRUE(Near4(output->m_QuaternionValues[2], 0.0f, 0.0f, 0.0f, 1.0f, 1e-6f));
    EXPECT_TRUE(Near4(output->m_QuaternionValues[5], 9.0f, 9.0f, 9.0f, 9.0f));
    EXPECT_FALSE(written->m_QuaternionValues[5]);

    DestroyValueArrayMask(mask, allocator);
    DestroyValueArrayMask(written, allocator);
    DestroyValueArray(output, allocator);
    DestroyValueArray(defaults, allocator);
    DestroyValueArrayConstant(constant, allocator);
}

// Long runs of one kind set their written flags sixteen at a time: unbound entries (one in
// the first sixteen, one after) take the default and the default flag, the rest their curves.
TEST(ClipValues, WrittenFlagsOfLongRuns)
{
    CountingAllocator allocator;
    // All forty entries are created as floats, and the loop then turns the first twenty into
    // positions. The last field counts within the kind, so entry 20 is float 0.
    ValueArrayConstant* constant = CreateValueArrayConstant(kFloatType, 40, allocator);
    for (UInt32 i = 0; i < 40; ++i)
        constant->m_ValueArray[i] = ValueConstant{100 + i, i < 20 ? UInt32(kPositionType) : UInt32(kFloatType), i < 20 ? i : i - 20};
    ValueArray* defaults = CreateValueArray(constant, allocator);
    ValueArray* output = CreateValueArray(constant, allocator);
    ValueArrayMask* written = CreateValueArrayMask(constant, allocator);
    // Sixty curves are just enough for twenty positions of three. Curve k holds the value k, so
    // each result names the curve it came from.
    std::vector<float> curves(60);
    for (size_t k = 0; k < curves.size(); ++k)
        curves[k] = float(k);
    SInt16 positions[20], floats[20];
    for (SInt16 i = 0; i < 20; ++i)
    {
        positions[i] = SInt16(3 * i);
        // Floats read the curves backwards, from 59 down to 40, so copying a block of neighbouring
        // curves would give wrong values. The curves are shared with the last positions, which
        // does no harm because they are just read.
        floats[i] = SInt16(59 - i);
        defaults->m_PositionValues[i] = float3{-1.0f, -2.0f, -3.0f, 0.0f};
        defaults->m_FloatValues[i] = -7.0f;
    }
    // With twenty entries there is one run of sixteen and a rest of four. Index 3 falls in the run
    // and 17 in the rest; for the floats, 5 and 16 do the same.
    positions[3] = positions[17] = -1;
    floats[5] = floats[16] = -1;
    ClipBindingTable table;
    table.positionCurves = positions;
    table.floatCurves = floats;
    // Both default flags are tried, since with false alone a flag that was never written could
    // look right.
    for (bool defaultFlag : {false, true})
    {
        ValuesFromClip(*defaults, curves.data(), table, 4, 0, *output, *written, defaultFlag, nullptr);
        for (int i = 0; i < 20; ++i)
        {
            const bool position = positions[i] != -1, value = floats[i] != -1;
            EXPECT_EQ(written->m_PositionValues[i], position ? true : defaultFlag) << i;
            EXPECT_EQ(written->m_FloatValues[i], value ? true : defaultFlag) << i;
            // A bound position i should hold 3i, 3i + 1 and 3i + 2. For i = 4 that is 12, 13 and
            // 14, while float 4 reads curve 55.
            const float p = position ? float(3 * i) : -1.0f;
            EXPECT_TRUE(Near4(output->m_PositionValues[i], p, position ? p + 1.0f : -2.0f, position ? p + 2.0f : -3.0f, 0.0f)) << i;
            EXPECT_EQ(output->m_FloatValues[i], value ? float(59 - i) : -7.0f) << i;
        }
    }
    DestroyValueArrayMask(written, allocator);
    DestroyValueArray(output, allocator);
    DestroyValueArray(defaults, allocator);
    DestroyValueArrayConstant(constant, allocator);
}

// A clip that binds every position, quaternion and scale (and its floats, all or all but one)
// writes each entry as the one-by-one rule gives it, bit for bit, whatever the counts of each
// kind and however they fall against the groups of four.
TEST(ClipValues, FullyBoundClipsKeepTheOneByOneBits)
{
    struct Case
    {
        UInt32 positions, rotations, scales, floats;
        SInt32 unboundFloat; ///< -1 for none
    };
    // The counts leave different remainders when divided by four: 5, 9, 13 and 17 leave one, 7
    // leaves three, and 8, 20 and 64 leave none. Counts of 0 to 3 never fill a group. Two cases
    // unbind a float, one of them the first.
    const Case cases[] = {{5, 9, 13, 7, -1}, {20, 3, 1, 0, -1}, {0, 8, 2, 5, 3}, {64, 64, 64, 64, -1}, {1, 17, 0, 2, 0}};
    for (const Case& c : cases)
    {
        CountingAllocator allocator;
        // One integer is bound to a curve and the other is not.
        const UInt32 ints = 2;
        const UInt32 total = c.positions + c.rotations + c.scales + c.floats + ints;
        ValueArrayConstant* constant = CreateValueArrayConstant(kFloatType, total, allocator);
        UInt32 e = 0;
        // Here e runs over the whole constant while i restarts for each kind, which gives each
        // entry its index within its kind. The first case has 5 + 9 + 13 + 7 + 2 = 36 entries.
        for (const auto& [type, count] : {std::pair<UInt32, UInt32>{kPositionType, c.positions}, {kQuaternionType, c.rotations},
                                          {kScaleType, c.scales}, {kFloatType, c.floats}, {kIntType, ints}})
            for (UInt32 i = 0; i < count; ++i, ++e)
                constant->m_ValueArray[e] = ValueConstant{100 + e, type, i};
        ValueArray* defaults = CreateValueArray(constant, allocator);
        ValueArray* output = CreateValueArray(constant, allocator);
        ValueArrayMask* written = CreateValueArrayMask(constant, allocator);
        std::vector<SInt16> positions, rotations, eulers(c.rotations, -1), orders(c.rotations, 0), scales, floats, intCurves;
        // Empty kinds still have a map (a clip binds every kind it has, even with no entries).
        for (std::vector<SInt16>* map : {&positions, &rotations, &scales, &floats})
            map->reserve(1);
        // k is the next free curve. In the first case positions take curves 0 to 14, rotations 15
        // to 50, scales 51 to 89 and floats 90 to 96, and the bound integer reads curve 97.
        SInt16 k = 0;
        for (UInt32 i = 0; i < c.positions; ++i, k += 3)
            positions.push_back(k);
        for (UInt32 i = 0; i < c.rotations; ++i, k += 4)
            rotations.push_back(k);
        for (UInt32 i = 0; i < c.scales; ++i, k += 3)
            scales.push_back(k);
        // k moves on for the unbound float as well, so its curve is left unread and the floats
        // after it keep their places.
        for (UInt32 i = 0; i < c.floats; ++i, ++k)
            floats.push_back(SInt32(i) == c.unboundFloat ? SInt16(-1) : k);
        intCurves = {k, -1};
        // After this step k is the number of curves, no longer an index.
        ++k;
        std::vector<float> curves(static_cast<size_t>(k));
        // The changing factor of 1 to 5 gives values of both signs and rotations that are not of
        // unit length, so a missing normalisation would show.
        for (size_t v = 0; v < curves.size(); ++v)
            curves[v] = std::sin(float(v) * 1.7f) * float(1 + v % 5);
        curves[rotations.empty() ? 0 : size_t(rotations[0])] = 0.0f; // with the rest of a rotation kept
        // Rotation 1 lies among the first four, so it has to become the identity while its
        // neighbours are normalised as usual.
        if (c.rotations > 1)
            for (int lane = 0; lane < 4; ++lane)
                curves[size_t(rotations[1] + lane)] = 0.0f; // a zero quaternion
        // The unbound integer should take this value, which differs from the zero an unreadable
        // object reference gives.
        defaults->m_IntValues[1] = 41;
        for (UInt32 i = 0; i < c.floats; ++i)
            defaults->m_FloatValues[i] = -9.0f;
        ClipBindingTable table;
        table.positionCurves = positions.data();
        table.quaternionCurves = rotations.data();
        table.eulerCurves = eulers.data();
        table.rotationOrders = orders.data();
        table.scaleCurves = scales.data();
        table.floatCurves = floats.data();
        table.intCurves = intCurves.data();
        ValuesFromClip(*defaults, curves.data(), table, 4, 0, *output, *written, false, nullptr);

        using quorrel_kernel_test::FloatBits;
        // Three lanes are compared, one for each curve of a position or scale. The fourth lane of
        // float3 has no curve behind it.
        auto expectVector = [&](const float3& got, SInt16 curve, const char* what, UInt32 i) {
            const float* v = curves.data() + curve;
            EXPECT_EQ(FloatBits(got.x), FloatBits(v[0])) << what << " " << i;
            EXPECT_EQ(FloatBits(got.y), FloatBits(v[1])) << what << " " << i;
            EXPECT_EQ(FloatBits(got.z), FloatBits(v[2])) << what << " " << i;
        };
        for (UInt32 i = 0; i < c.positions; ++i)
        {
            expectVector(output->m_PositionValues[i], positions[i], "position", i);
            EXPECT_TRUE(written->m_PositionValues[i]) << i;
        }
        for (UInt32 i = 0; i < c.scales; ++i)
        {
            expectVector(output->m_ScaleValues[i], scales[i], "scale", i);
            EXPECT_TRUE(written->m_ScaleValues[i]) << i;
        }
        for (UInt32 i = 0; i < c.rotations; ++i)
        {
            const float* q = curves.data() + rotations[i];
            const float d = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
            float want[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            // This is the same limit and the same reciprocal as in the nine-entry test, so grouped
            // and single entries are held to one rule.
            if (d > 1e-30f)
            {
                const float inv = 1.0f / std::sqrt(d);
                for (int lane = 0; lane < 4; ++lane)
                    want[lane] = q[lane] * inv;
            }
            const float4& o = output->m_QuaternionValues[i];
            const float got[4] = {o.x, o.y, o.z, o.w};
            for (int lane = 0; lane < 4; ++lane)
                EXPECT_EQ(FloatBits(got[lane]), FloatBits(want[lane])) << "rotation " << i << " lane " << lane;
            EXPECT_TRUE(written->m_QuaternionValues[i]) << i;
        }
        for (UInt32 i = 0; i < c.floats; ++i)
        {
            const bool bound = floats[i] != -1;
            EXPECT_EQ(FloatBits(output->m_FloatValues[i]), FloatBits(bound ? curves[size_t(floats[i])] : -9.0f)) << "float " << i;
            EXPECT_EQ(written->m_FloatValues[i], bound) << i;
        }
        // No object flags are set in this table, so the integer is a plain one and the curve value
        // truncates towards zero.
        EXPECT_EQ(output->m_IntValues[0], SInt32(curves[size_t(intCurves[0])]));
        EXPECT_TRUE(written->m_IntValues[0]);
        EXPECT_EQ(output->m_IntValues[1], 41);
        EXPECT_FALSE(written->m_IntValues[1]);

        DestroyValueArrayMask(written, allocator);
        DestroyValueArray(output, allocator);
        DestroyValueArray(defaults, allocator);
        DestroyValueArrayConstant(constant, allocator);
    }
}

TEST(ClipValues, StartStopAndReferenceValues)
{
    ValuesFixture f;
    std::vector<ValueDelta> deltas(14);
    // Curve k starts at k and stops at 10k, so each result shows both the curve and the side it
    // was read from. Float 0 on curve 10, for example, stops at 100.
    for (int k = 0; k < 14; ++k)
        deltas[k] = ValueDelta{float(k), float(10 * k)};
    ClipMuscleConstant clip;
    // The clip refers to the vector's storage, so the vector has to outlive the calls that read
    // the clip and must not grow in the meantime.
    clip.m_ValueArrayDelta.Set(deltas.data());
    clip.m_ValueArrayDeltaCount = 14;
    ValueArray* start = CreateValueArray(f.constant, f.allocator);
    ValueArray* stop = CreateValueArray(f.constant, f.allocator);
    ValueArray* reference = CreateValueArray(f.constant, f.allocator);
    // This marks the reference scale. Its entry has no curve, so the marker should survive.
    reference->m_ScaleValues[0] = float3{5.0f, 5.0f, 5.0f, 0.0f};
    ValueDeltasFromClip(clip, f.table, *f.input, *start, *stop, *reference);
    EXPECT_TRUE(Near4(start->m_PositionValues[0], 0.0f, 1.0f, 2.0f, 0.0f));
    EXPECT_TRUE(Near4(stop->m_PositionValues[0], 0.0f, 10.0f, 20.0f, 0.0f));
    EXPECT_TRUE(Near4(reference->m_PositionValues[0], 0.0f, 1.0f, 2.0f, 0.0f)) << "without a reference pose the reference is the start";
    EXPECT_TRUE(Near4(stop->m_QuaternionValues[0], 30.0f, 40.0f, 50.0f, 60.0f)) << "quaternion deltas are not normalised";
    // The second rotation reads curves 7 to 9, so its start angles are 7, 8 and 9. They are
    // converted with the entry's stored order, which is 4.
    const float4 euler = EulerToQuaternionInOrder(7.0f, 8.0f, 9.0f, 4);
    EXPECT_TRUE(Near4(start->m_QuaternionValues[1], euler.x, euler.y, euler.z, euler.w));
    EXPECT_TRUE(Near4(reference->m_ScaleValues[0], 5.0f, 5.0f, 5.0f, 0.0f)) << "an entry without a curve is left alone";
    EXPECT_EQ(stop->m_FloatValues[0], 100.0f);

    std::vector<float> pose(14);
    // Negative values cannot be confused with the start values, which served as the reference
    // until now.
    for (int k = 0; k < 14; ++k)
        pose[k] = -float(k);
    clip.m_ValueArrayReferencePose.Set(pose.data());
    clip.m_ValueArrayReferencePoseCount = 14;
    FloatValueDeltasFromClip(clip, f.table, *f.input, *start, *stop, *reference);
    EXPECT_EQ(reference->m_FloatValues[0], -10.0f);
    xform s, e, r;
    // The indices pick position 0, rotation 1 and scale 0. The scale entry exists but has no
    // curve, and this form then gives unit scale, where the array form above leaves the entry
    // alone.
    TransformValueDeltasFromClip(0, 1, 0, clip, f.table, *f.input, s, e, r);
    EXPECT_TRUE(Near4(r.t, 0.0f, -1.0f, -2.0f, 0.0f));
    EXPECT_TRUE(Near4(s.s, 1.0f, 1.0f, 1.0f, 1.0f)) << "no scale curve: unit scale";
    DestroyValueArray(reference, f.allocator);
    DestroyValueArray(stop, f.allocator);
    DestroyValueArray(start, f.allocator);
}

TEST(ClipValues, TransformsBetweenValuesAndPoses)
{
    CountingAllocator allocator;
    // Chain 0 ← 1 ← 2, each node bound to its own position and rotation; node 2 has no scale.
    Skeleton* skeleton = CreateSkeleton(3, 0, allocator);
    // Parents are -1, 0 and 1, and -1 marks the root.
    for (UInt32 i = 0; i < 3; ++i)
        skeleton->m_Node[i].m_ParentId = SInt32(i) - 1;
    ValueArrayConstant* constant = MakeConstant({kPositionType, kPositionType, kPositionType, kQuaternionType, kQuaternionType, kQuaternionType,
                                                 kScaleType, kScaleType},
                                                allocator);
    ValueArray* values = CreateValueArray(constant, allocator);
    SkeletonPose* defaults = CreateSkeletonPose(*skeleton, allocator);
    SkeletonPose* pose = CreateSkeletonPose(*skeleton, allocator);
    defaults->m_X[2].s = float3{3.0f, 3.0f, 3.0f, 0.0f};
    // Each binding lists the position, rotation and scale entry of a node. There are just two
    // scale entries, so node 2 has none and has to fall back on a default pose.
    TransformBindingIndex bindings[3] = {{0, 0, 0}, {1, 1, 1}, {2, 2, kNoValueIndex}};
    for (UInt32 i = 0; i < 3; ++i)
    {
        values->m_PositionValues[i] = float3{float(i), 0.0f, 0.0f, 0.0f};
        values->m_QuaternionValues[i] = float4{0.0f, 0.0f, 0.0f, 1.0f};
    }
    values->m_ScaleValues[1] = float3{2.0f, 2.0f, 2.0f, 0.0f};
    // An entry other than -1 makes the node be skipped, so node 1 is passed over although its
    // scale entry holds 2.
    const SInt32 skip[3] = {-1, 4, -1};
    SkeletonPoseFromValues(*skeleton, *defaults, *values, bindings, *pose, skip, 1);
    EXPECT_EQ(pose->m_X[0].t.x, 0.0f) << "the root is left alone";
    EXPECT_EQ(pose->m_X[1].s.x, 1.0f) << "a skipped node is left alone";
    EXPECT_EQ(pose->m_X[2].t.x, 2.0f);
    EXPECT_EQ(pose->m_X[2].s.x, 3.0f) << "no scale entry: the default pose's";

    // A chain written out and read back; stopping below node 0 leaves it out.
    const SInt32 identityMap[3] = {0, 1, 2};
    pose->m_X[1].t = float3{10.0f, 0.0f, 0.0f, 0.0f};
    // The root's position entry holds 0, so if the chain wrote the root as well, -10 would appear
    // there.
    pose->m_X[0].t = float3{-10.0f, 0.0f, 0.0f, 0.0f};
    // The walk goes from node 2 up through its parents and ends before node 0, so nodes 2 and 1
    // are written and the root is not.
    ValuesFromPoseChain(*skeleton, *pose, bindings, identityMap, *values, 2, 0);
    EXPECT_EQ(values->m_PositionValues[1].x, 10.0f);
    EXPECT_EQ(values->m_PositionValues[0].x, 0.0f);
    SkeletonPose* back = CreateSkeletonPose(*skeleton, allocator);
    // With -1 as the stop, the walk continues through the root to the end of the chain.
    PoseChainFromValues(*skeleton, *defaults, *values, bindings, identityMap, *back, 2, -1);
    EXPECT_EQ(back->m_X[1].t.x, 10.0f);
    EXPECT_EQ(back->m_X[2].s.x, 3.0f);
    // This form takes the first three nodes without following parents, so the root's -10 now
    // reaches the values.
    ValuesFromPose(3, *pose, bindings, *values);
    EXPECT_EQ(values->m_PositionValues[0].x, -10.0f);

    // A corrupt parent cycle still ends.
    skeleton->m_Node[0].m_ParentId = 2;
    // From node 2 the parents now run 1, 0, 2 and round again without ever meeting -1, so the walk
    // needs a limit besides the stop node. The test passes simply by returning from this call.
    PoseChainFromValues(*skeleton, *defaults, *values, bindings, identityMap, *back, 2, -1);
    DestroySkeletonPose(back, allocator);
    DestroySkeletonPose(pose, allocator);
    DestroySkeletonPose(defaults, allocator);
    DestroyValueArray(values, allocator);
    DestroyValueArrayConstant(constant, allocator);
    DestroySkeleton(skeleton, allocator);
}
}
