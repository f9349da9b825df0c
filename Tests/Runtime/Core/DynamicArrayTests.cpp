/*
 * Checks how dynamic_array grows, when it owns its memory and what happens when an argument refers
 * to the array's own elements. Strings too long for inline storage are used where a wrong copy or
 * a double free would show, since they hold heap memory of their own.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"

TEST(DynamicArray, PushBackDoublesFromOne)
{
    dynamic_array<int> a(kMemTest);
    EXPECT_EQ(a.data(), nullptr);
    // Capacity after each push: it doubles only when full, so the third push goes from 2 to 4 and
    // the ninth from 8 to 16.
    size_t expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (int i = 0; i < 9; ++i)
    {
        a.push_back(i);
        EXPECT_EQ(a.capacity(), expected[i]) << i;
    }
    EXPECT_EQ(a.size(), 9u);
    EXPECT_EQ(a[8], 8);
}

TEST(DynamicArray, BorrowedMemoryIsCopiedOnGrowthAndNeverFreed)
{
    int storage[3] = {1, 2, 3};
    {
        dynamic_array<int> a(storage, 3, kMemTest);
        EXPECT_FALSE(a.owns_data());
        EXPECT_EQ(a.capacity(), 3u);
        // The borrowed block is full at 3 of 3, so this push has to move to memory the array owns.
        a.push_back(4);
        EXPECT_TRUE(a.owns_data());
        EXPECT_NE(a.data(), storage);
        // Writes to the array's own copy; storage[0] is still 1 below.
        a[0] = 100;
        EXPECT_EQ(a.size(), 4u);
    }
    EXPECT_EQ(storage[0], 1);

    // Borrowed strings belong to the lender: the array neither frees nor destroys them.
    core::string lent[2] = {core::string("a string long enough for the heap"), core::string("b")};
    {
        dynamic_array<core::string> strings(lent, 2, kMemTest);
        strings.push_back(core::string("c"));
        EXPECT_EQ(strings[0], "a string long enough for the heap");
    }
    EXPECT_EQ(lent[0], "a string long enough for the heap");
}

TEST(DynamicArray, PushBackOfOwnElementDuringGrowth)
{
    dynamic_array<core::string> a(kMemTest);
    a.push_back(core::string("an element that lives on the heap"));
    ASSERT_EQ(a.capacity(), 1u);
    // The argument refers into the block that this push replaces, so its value must be taken
    // before the old block goes.
    a.push_back(a[0]);
    EXPECT_EQ(a[1], "an element that lives on the heap");

    dynamic_array<int> ints(kMemTest);
    ints.push_back(7);
    ints.push_back(ints[0]);
    // Capacities run 1, 2, 4 here, so this push grows as well while reading its own element.
    ints.push_back(ints[1]);
    EXPECT_EQ(ints[2], 7);
}

TEST(DynamicArray, OverflowingReserveLeavesArrayUnchanged)
{
    dynamic_array<uint64_t> a(kMemTest);
    a.push_back(5);
    const uint64_t* before = a.data();
    // At 8 bytes each, this many elements exceed SIZE_MAX, so the byte count would wrap to a small
    // number if it weren't checked.
    EXPECT_FALSE(a.reserve(SIZE_MAX / 4));
    EXPECT_EQ(a.data(), before);
    EXPECT_EQ(a.size(), 1u);
    EXPECT_EQ(a.capacity(), 1u);
    // This call returns nothing to test, so failure shows only in the unchanged size.
    a.resize_uninitialized(SIZE_MAX / 2);
    EXPECT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0], 5u);
}

TEST(DynamicArray, ResizeCopyInsertErase)
{
    dynamic_array<int> a(kMemTest);
    a.resize_uninitialized(3);
    EXPECT_EQ(a.capacity(), 3u);
    // One past a capacity of 3 doubles it to 6 rather than growing to 4.
    a.resize_uninitialized(4);
    EXPECT_EQ(a.capacity(), 6u);
    a.resize_uninitialized(20, true);
    EXPECT_EQ(a.capacity(), 20u);
    // Shrinking uses no fill value; the next call grows from 2 to 4 and fills elements 2 and 3
    // with 1.
    a.resize(2, 9);
    a.resize(4, 1);
    EXPECT_EQ(a[3], 1);

    dynamic_array<int> copy(a);
    EXPECT_EQ(copy.size(), 4u);
    // A copy is sized to the 4 elements, not to the source's capacity of 20.
    EXPECT_EQ(copy.capacity(), 4u);
    dynamic_array<int> other(kMemUtility);
    other = a;
    // Assignment copies the elements but the target keeps its own label.
    EXPECT_EQ(other.get_memory_label().identifier, kMemUtility.identifier);

    dynamic_array<core::string> s(kMemTest);
    for (const char* t : {"zero", "one", "two", "a string that will be on the heap"})
        s.push_back(core::string(t));
    s.erase(s.begin() + 1);
    // After the erase, s[2] is the long string. It is inserted from inside the array, so shifting
    // the elements must not change what gets inserted.
    s.insert(s.begin(), s[2]);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0], "a string that will be on the heap");
    EXPECT_EQ(s[1], "zero");
    EXPECT_EQ(s[2], "two");
    s.clear_and_free();
    EXPECT_EQ(s.data(), nullptr);
    EXPECT_EQ(s.capacity(), 0u);
}
