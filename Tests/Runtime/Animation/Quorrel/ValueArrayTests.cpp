// [ValueArray] Creation layout and defaults, masks and weights, look-up and the copies between
// value sets.
#include <gtest/gtest.h>

#include "Runtime/Animation/Quorrel/ValueArray.h"
#include "Tests/Runtime/Animation/Quorrel/KernelTestSupport.h"

namespace value_array_tests
{
using namespace quorrel;
using quorrel_kernel_test::CountingAllocator;
using quorrel_kernel_test::MakeConstant;

// Converts a pointer to an integer so the tests can check alignment with a remainder and section
// positions with plain byte arithmetic.
uintptr_t Address(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

// Builds three entries, marks the middle one and clones only the first two, so the clone has to
// carry both the shorter count and the entry contents.
TEST(ValueArray, ConstantEntriesAreNumberedAndCloneCopiesThePrefix)
{
    CountingAllocator allocator;
    ValueArrayConstant* constant = CreateValueArrayConstant(kIntType, 3, allocator);
    ASSERT_EQ(constant->m_ValueCount, 3u);
    // Every entry starts with ID 0 and the requested type. With a single type in the array,
    // m_Index simply runs 0, 1, 2.
    for (UInt32 i = 0; i < 3; ++i)
    {
        EXPECT_EQ(constant->m_ValueArray[i].m_ID, 0u);
        EXPECT_EQ(constant->m_ValueArray[i].m_Type, UInt32(kIntType));
        EXPECT_EQ(constant->m_ValueArray[i].m_Index, i);
    }
    // Entry 1 is the last one inside the two-entry prefix, so finding 42 in the clone shows that
    // the copy reaches the end of the prefix.
    constant->m_ValueArray[1].m_ID = 42;
    ValueArrayConstant* clone = CloneValueArrayConstant(constant, 2, allocator);
    ASSERT_EQ(clone->m_ValueCount, 2u);
    EXPECT_EQ(clone->m_ValueArray[1].m_ID, 42u);
    DestroyValueArrayConstant(clone, allocator);
    DestroyValueArrayConstant(constant, allocator);
    // Destroying null has to be accepted, so callers need no check of their own.
    DestroyValueArrayConstant(nullptr, allocator);
}

// Pins the memory layout of a value set: one 64-byte aligned allocation holds the header and all
// six sections. Code that carves or frees the block relies on these offsets, so a new section or
// another order changes the expected numbers here.
TEST(ValueArray, OneBlockCarvedInOrderWithDefaults)
{
    CountingAllocator allocator;
    // Counting rule: 6 positions, 7 rotations, 8 scales, 1 floats, 3 integers, 4 and 9 bools;
    // other codes (2, 5, 10) count nowhere.
    ValueArrayConstant* constant = MakeConstant({kPositionType, kQuaternionType, kScaleType, kFloatType, kIntType, kBoolType, kTriggerType, 2, 5,
                                                 kLastType, kPositionType, kFloatType},
                                                allocator);
    // The constant itself has already used the allocator, so the count is taken here and only the
    // growth caused by CreateValueArray is compared.
    const int before = allocator.m_Allocations;
    ValueArray* values = CreateValueArray(constant, allocator);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(allocator.m_Allocations, before + 1);
    EXPECT_EQ(allocator.m_LastAlign, 64u);
    // Two positions, one rotation and one scale take 16 bytes each, two floats and one integer
    // take 4 each, and the bool and the trigger take 1 each: 64 + 12 + 2 = 78 bytes after the
    // header.
    EXPECT_EQ(allocator.m_LastSize, sizeof(ValueArray) + 16u * 4 + 4u * 3 + 2);
    EXPECT_EQ(Address(values) % 64, 0u);
    EXPECT_EQ(values->m_PositionCount, 2u);
    EXPECT_EQ(values->m_QuaternionCount, 1u);
    EXPECT_EQ(values->m_ScaleCount, 1u);
    EXPECT_EQ(values->m_FloatCount, 2u);
    EXPECT_EQ(values->m_IntCount, 1u);
    EXPECT_EQ(values->m_BoolCount, 2u);
    const uintptr_t base = Address(values);
    // Sections follow the header in the order positions, rotations, scales, floats, integers,
    // bools. Their starts are 0, 32, 48, 64, 72 and 76, each the sum of the sizes before it. Going
    // from the widest elements to the narrowest keeps each section aligned without padding.
    EXPECT_EQ(Address(values->m_PositionValues.Get()), base + sizeof(ValueArray));
    EXPECT_EQ(Address(values->m_QuaternionValues.Get()), base + sizeof(ValueArray) + 32);
    EXPECT_EQ(Address(values->m_ScaleValues.Get()), base + sizeof(ValueArray) + 48);
    EXPECT_EQ(Address(values->m_FloatValues.Get()), base + sizeof(ValueArray) + 64);
    EXPECT_EQ(Address(values->m_IntValues.Get()), base + sizeof(ValueArray) + 72);
    EXPECT_EQ(Address(values->m_BoolValues.Get()), base + sizeof(ValueArray) + 76);
    // Where a type occurs twice, the second element is read, so the defaults must cover the whole
    // section and not just its first slot.
    const float3 p = values->m_PositionValues[1];
    const float4 q = values->m_QuaternionValues[0];
    const float3 s = values->m_ScaleValues[0];
    EXPECT_TRUE(p.x == 0 && p.y == 0 && p.z == 0 && p.w == 0);
    // The default rotation is the identity, with w = 1; an all-zero quaternion would not be a
    // rotation. The default scale is 1 on each axis, with w left at 0.
    EXPECT_TRUE(q.x == 0 && q.y == 0 && q.z == 0 && q.w == 1);
    EXPECT_TRUE(s.x == 1 && s.y == 1 && s.z == 1 && s.w == 0);
    EXPECT_EQ(values->m_FloatValues[1], 0.0f);
    EXPECT_EQ(values->m_IntValues[0], 0);
    EXPECT_FALSE(values->m_BoolValues[1]);
    DestroyValueArray(values, allocator);

    // The same constant now yields a set with just its two floats. The other counts must be 0
    // although the constant names those types.
    ValueArray* floats = CreateFloatValueArray(constant, allocator);
    EXPECT_EQ(floats->m_FloatCount, 2u);
    EXPECT_EQ(floats->m_PositionCount + floats->m_QuaternionCount + floats->m_ScaleCount + floats->m_IntCount + floats->m_BoolCount, 0u);
    // An empty section has a null pointer here, unlike the position pointer of a mask, which stays
    // set even with no positions.
    EXPECT_TRUE(floats->m_PositionValues.IsNull());
    DestroyValueArray(floats, allocator);
    DestroyValueArrayConstant(constant, allocator);
}

// Masks hold one bool per value and weights one float per value. Both are carved by type, not in
// the order of the constant: here rotation, scale, two floats, then the integer, although the
// constant lists the integer first.
TEST(ValueArray, MaskAndWeightBlocksFollowTheirCarvingOrder)
{
    CountingAllocator allocator;
    ValueArrayConstant* constant = MakeConstant({kIntType, kFloatType, kFloatType, kScaleType, kQuaternionType, kBoolType}, allocator);
    ValueArrayMask* mask = CreateValueArrayMask(constant, allocator);
    // No positions: the position pointer still addresses the block it is freed through.
    EXPECT_EQ(mask->m_PositionCount, 0u);
    // The assertion stops the test on null, because this pointer is the base for the offsets
    // compared below.
    ASSERT_FALSE(mask->m_PositionValues.IsNull());
    const bool* block = mask->m_PositionValues.Get();
    // With zero positions the rotation section starts at the very same address. Then come one
    // rotation, one scale and two floats, which puts the scale at 1, the floats at 2 and the
    // integer at 4.
    EXPECT_EQ(mask->m_QuaternionValues.Get(), block);
    EXPECT_EQ(mask->m_ScaleValues.Get(), block + 1);
    EXPECT_EQ(mask->m_FloatValues.Get(), block + 2);
    EXPECT_EQ(mask->m_IntValues.Get(), block + 4);
    EXPECT_FALSE(mask->m_FloatValues[1] || mask->m_IntValues[0]);

    ValueArrayWeight* weight = CreateValueArrayWeight(constant, allocator);
    const float* weights = weight->m_PositionValues.Get();
    // The offsets match those of the mask but count floats instead of bools, since the pointer
    // arithmetic is on float elements.
    EXPECT_EQ(weight->m_FloatValues.Get(), weights + 2);
    EXPECT_EQ(weight->m_IntValues.Get(), weights + 4);
    // In the struct the integer count is declared before the float count, although the float
    // weights lie before the integer weights in the block. The two orders are independent and must
    // not be mixed up.
    EXPECT_EQ(offsetof(ValueArrayWeight, m_IntCount) < offsetof(ValueArrayWeight, m_FloatCount), true);
    // A nonzero value goes into the last float slot first, so that the clear has something to
    // erase at the end of the section.
    weight->m_FloatValues[1] = 3.0f;
    ClearValueArrayWeight(*weight);
    EXPECT_EQ(weight->m_FloatValues[1], 0.0f);

    DestroyValueArrayWeight(weight, allocator);
    DestroyValueArrayMask(mask, allocator);
    DestroyValueArrayMask(nullptr, allocator);
    DestroyValueArrayWeight(nullptr, allocator);
    DestroyValueArrayConstant(constant, allocator);
}

// Bools and triggers have no slot in masks or weights, so a constant made only of them gives two
// objects whose counts are all 0, while the value set still stores them.
TEST(ValueArray, BoolsAndTriggersOnlyGiveEmptyMaskAndWeight)
{
    CountingAllocator allocator;
    ValueArrayConstant* constant = MakeConstant({kBoolType, kTriggerType, kBoolType}, allocator);
    ValueArrayMask* mask = CreateValueArrayMask(constant, allocator);
    ValueArrayWeight* weight = CreateValueArrayWeight(constant, allocator);
    ValueArray* values = CreateValueArray(constant, allocator);
    EXPECT_EQ(mask->m_PositionCount + mask->m_QuaternionCount + mask->m_ScaleCount + mask->m_FloatCount + mask->m_IntCount, 0u);
    EXPECT_EQ(weight->m_PositionCount + weight->m_QuaternionCount + weight->m_ScaleCount + weight->m_FloatCount + weight->m_IntCount, 0u);
    // Triggers share the bool section: two bools and one trigger make 3.
    EXPECT_EQ(values->m_BoolCount, 3u);
    EXPECT_EQ(values->m_PositionCount + values->m_QuaternionCount + values->m_ScaleCount + values->m_FloatCount + values->m_IntCount, 0u);
    // Setting and inverting a mask with no slots must simply do nothing.
    SetValueMask(*mask, true);
    InvertValueMask(*mask);
    DestroyValueArray(values, allocator);
    DestroyValueArrayWeight(weight, allocator);
    DestroyValueArrayMask(mask, allocator);
    DestroyValueArrayConstant(constant, allocator);
}

// Looks entries up by ID. MakeConstant numbers them from 100 upwards, so the three entries start
// as 100, 101 and 102.
TEST(ValueArray, FindValueIndexTakesTheFirstMatch)
{
    CountingAllocator allocator;
    ValueArrayConstant* constant = MakeConstant({kFloatType, kIntType, kFloatType}, allocator);
    // Entry 2 changes from 102 to 101 and now duplicates entry 1. The look-up for 101 must still
    // return 1, the lower index.
    constant->m_ValueArray[2].m_ID = 101;
    EXPECT_EQ(FindValueIndex(constant, 101), 1);
    EXPECT_EQ(FindValueIndex(constant, 100), 0);
    EXPECT_EQ(FindValueIndex(constant, 7), -1);
    // A null constant counts as having no entries and gives -1, the same result as an unknown ID.
    EXPECT_EQ(FindValueIndex(nullptr, 101), -1);
    ValueArrayConstant* empty = CreateValueArrayConstant(kFloatType, 0, allocator);
    // ID 0 is what new entries carry by default, yet with a count of 0 there is no entry to match.
    EXPECT_EQ(FindValueIndex(empty, 0), -1);
    DestroyValueArrayConstant(empty, allocator);
    DestroyValueArrayConstant(constant, allocator);
}

// Runs the mask operations in sequence on two masks of equal shape, each step starting from the
// state the previous one left. The two-mask calls take the source first and change the second
// argument. Reordering steps changes the expected values.
TEST(ValueArray, MaskOperations)
{
    CountingAllocator allocator;
    ValueArrayConstant* constant = MakeConstant({kPositionType, kPositionType, kQuaternionType, kScaleType, kFloatType, kFloatType, kIntType}, allocator);
    ValueArrayMask* a = CreateValueArrayMask(constant, allocator);
    ValueArrayMask* b = CreateValueArrayMask(constant, allocator);
    // The three indices select a position, a rotation and a scale slot, and -1 skips that part.
    // This sets position 1 and rotation 0 and leaves the scale alone.
    SetTransformMask(1, 0, -1, *a, true);
    EXPECT_TRUE(a->m_PositionValues[1] && a->m_QuaternionValues[0]);
    EXPECT_FALSE(a->m_PositionValues[0] || a->m_ScaleValues[0]);
    a->m_FloatValues[1] = true;

    CopyValueMask(*a, *b);
    EXPECT_TRUE(b->m_PositionValues[1] && b->m_FloatValues[1]);
    InvertValueMask(*b);
    EXPECT_TRUE(b->m_PositionValues[0] && b->m_ScaleValues[0] && b->m_FloatValues[0] && b->m_IntValues[0]);
    EXPECT_FALSE(b->m_PositionValues[1] || b->m_FloatValues[1]);
    // Two inversions cancel out, so b enters the OR still as the exact complement of a. A mask
    // combined with its complement has every slot set.
    InvertValueMask(*b);
    InvertValueMask(*b);
    OrValueMask(*a, *b);
    EXPECT_TRUE(b->m_PositionValues[0] && b->m_PositionValues[1] && b->m_QuaternionValues[0]);
    // With every slot of b set, the AND reduces b to exactly the slots of a.
    AndValueMask(*a, *b);
    EXPECT_TRUE(b->m_PositionValues[1] && b->m_QuaternionValues[0] && b->m_FloatValues[1]);
    EXPECT_FALSE(b->m_PositionValues[0] || b->m_ScaleValues[0] || b->m_IntValues[0]);

    // The float variants touch only the float section, which is why position 1 must survive this
    // clear.
    ClearFloatValueMask(*b);
    EXPECT_FALSE(b->m_FloatValues[1]);
    EXPECT_TRUE(b->m_PositionValues[1]);
    OrFloatValueMask(*a, *b);
    EXPECT_TRUE(b->m_FloatValues[1]);
    // All float slots are set first so that the copy has to write false into slot 0. An OR would
    // leave it true.
    SetFloatValueMask(*b, true);
    CopyFloatValueMask(*a, *b);
    EXPECT_FALSE(b->m_FloatValues[0]);
    CopyTransformMask(0, 0, 0, *b, *a);
    EXPECT_FALSE(a->m_PositionValues[0]);
    ClearTransformMask(1, 0, 0, *a);
    EXPECT_FALSE(a->m_PositionValues[1] || a->m_QuaternionValues[0]);
    ClearValueMask(*b);
    EXPECT_FALSE(b->m_PositionValues[1] || b->m_QuaternionValues[0]);
    DestroyValueArrayMask(b, allocator);
    DestroyValueArrayMask(a, allocator);
    DestroyValueArrayConstant(constant, allocator);
}

// Copies between sets of different sizes handle, for each type, only as many values as both sides
// have. Slots beyond that keep what the destination held.
TEST(ValueArray, CopiesBoundedByTheShorterArrayAndMasked)
{
    CountingAllocator allocator;
    ValueArrayConstant* small = MakeConstant({kPositionType, kFloatType, kBoolType}, allocator);
    ValueArrayConstant* large = MakeConstant({kPositionType, kPositionType, kFloatType, kFloatType, kBoolType, kBoolType, kIntType}, allocator);
    ValueArray* source = CreateValueArray(small, allocator);
    ValueArray* destination = CreateValueArray(large, allocator);
    source->m_PositionValues[0] = float3{1, 2, 3, 0};
    source->m_FloatValues[0] = 5.0f;
    source->m_BoolValues[0] = true;
    // These markers sit in the second slots, which the one-element source cannot reach, so any
    // overrun of the copy would show.
    destination->m_PositionValues[1] = float3{9, 9, 9, 0};
    destination->m_FloatValues[1] = 8.0f;
    CopyValueArray(*source, *destination);
    EXPECT_EQ(destination->m_PositionValues[0].y, 2.0f);
    EXPECT_EQ(destination->m_FloatValues[0], 5.0f);
    EXPECT_TRUE(destination->m_BoolValues[0]);
    EXPECT_EQ(destination->m_PositionValues[1].x, 9.0f);
    EXPECT_EQ(destination->m_FloatValues[1], 8.0f);

    ValueArrayMask* mask = CreateValueArrayMask(large, allocator);
    // A new mask is all false, so position 1 is the only slot the masked copy may write. Position
    // 0 keeps 1 instead of taking 7.
    mask->m_PositionValues[1] = true;
    ValueArray* other = CreateValueArray(large, allocator);
    other->m_PositionValues[0] = float3{7, 7, 7, 0};
    other->m_PositionValues[1] = float3{6, 6, 6, 0};
    other->m_BoolValues[1] = true;
    CopyValueArrayMasked(*other, *destination, *mask);
    EXPECT_EQ(destination->m_PositionValues[0].x, 1.0f);
    EXPECT_EQ(destination->m_PositionValues[1].x, 6.0f);
    // The other set holds true here, but masks have no bool slots, so the masked copy leaves bools
    // untouched.
    EXPECT_FALSE(destination->m_BoolValues[1]);
    other->m_FloatValues[1] = 4.0f;
    mask->m_FloatValues[1] = true;
    CopyFloatValuesMasked(*other, *destination, *mask);
    EXPECT_EQ(destination->m_FloatValues[0], 5.0f);
    EXPECT_EQ(destination->m_FloatValues[1], 4.0f);
    // This copy takes slot indices instead of a mask: position 0 is copied even though its mask
    // slot is false, and -1 skips rotation and scale.
    CopyTransformValues(0, -1, -1, *other, *destination);
    EXPECT_EQ(destination->m_PositionValues[0].x, 7.0f);
    // The source has one float, so only slot 0 is written and slot 1 keeps the 4 from the masked
    // copy.
    CopyFloatValues(*source, *destination);
    EXPECT_EQ(destination->m_FloatValues[1], 4.0f);

    DestroyValueArray(other, allocator);
    DestroyValueArrayMask(mask, allocator);
    DestroyValueArray(destination, allocator);
    DestroyValueArray(source, allocator);
    DestroyValueArrayConstant(large, allocator);
    DestroyValueArrayConstant(small, allocator);
}

// Maps relate entries of two constants, not slots within a type. Each entry's own type and index
// then locate the value, and a pair whose types differ is skipped.
TEST(ValueArray, CopyByMapMovesSameTypedValuesOnly)
{
    CountingAllocator allocator;
    // Source: float (id 100), int (101), trigger (102). Destination names them in another order
    // and declares its second entry an integer where the source has a float.
    ValueArrayConstant* from = MakeConstant({kFloatType, kIntType, kTriggerType, kFloatType}, allocator);
    ValueArrayConstant* to = MakeConstant({kTriggerType, kIntType, kIntType, kLastType}, allocator);
    ValueArray* source = CreateValueArray(from, allocator);
    ValueArray* destination = CreateValueArray(to, allocator);
    source->m_FloatValues[0] = 1.5f;
    source->m_IntValues[0] = 12;
    source->m_BoolValues[0] = true;
    // Indexed by destination entry, giving the source entry. Entry 0 takes the trigger from 2,
    // entry 1 would take a float from 0 and is skipped, entry 2 takes the integer 12 from 1, and
    // entry 3 pairs different types and is skipped.
    const SInt32 map[4] = {2, 0, 1, 3};
    CopyValuesByMap(*from, *source, *to, *destination, map);
    EXPECT_TRUE(destination->m_BoolValues[0]);
    EXPECT_EQ(destination->m_IntValues[0], 0); // float → integer skipped
    EXPECT_EQ(destination->m_IntValues[1], 12);

    ValueArray* back = CreateValueArray(from, allocator);
    // Indexed by source entry, giving the destination entry, the opposite direction of the first
    // map. Source entry 2 holds 12 and goes to entry 1, source entry 1 is an integer aimed at a
    // float and is skipped, and -1 means no counterpart.
    const SInt32 reverse[4] = {2, 0, 1, -1};
    CopyValuesByReverseMap(*to, *destination, *from, *back, reverse);
    EXPECT_EQ(back->m_IntValues[0], 12);
    EXPECT_TRUE(back->m_BoolValues[0]);
    EXPECT_EQ(back->m_FloatValues[0], 0.0f);

    DestroyValueArray(back, allocator);
    DestroyValueArray(destination, allocator);
    DestroyValueArray(source, allocator);
    DestroyValueArrayConstant(to, allocator);
    DestroyValueArrayConstant(from, allocator);
}

// Frees a structure made of three count and pointer pairs, together with the structure itself.
TEST(ValueArray, DestroyArrayTripleFreesEachArray)
{
    CountingAllocator allocator;
    struct Triple
    {
        UInt32 c0 = 0;
        OffsetPtr<float> a0;
        UInt32 c1 = 0;
        OffsetPtr<SInt32> a1;
        UInt32 c2 = 0;
        OffsetPtr<float4> a2;
    };
    // The structure comes from the same allocator as its arrays, because the destroy call gives it
    // back there too.
    Triple* triple = new (allocator.Allocate(sizeof(Triple), 8)) Triple();
    // Only the first and third arrays are allocated, and all counts stay 0. The call must
    // therefore go by the pointers and cope with the unset middle one.
    triple->a0.Set(static_cast<float*>(allocator.Allocate(16, 4)));
    triple->a2.Set(static_cast<float4*>(allocator.Allocate(32, 16)));
    DestroyArrayTriple(triple, allocator);
    // Three blocks were handed out, the structure and two arrays, and none may remain.
    EXPECT_EQ(allocator.LiveCount(), 0u);
    DestroyArrayTriple(nullptr, allocator);
}
}
