/*
 * Checks a contact cache whose key joins a voxel, four times as tall as it is wide, with a code
 * for the main axis of a direction. The key and direction tests call the static functions alone.
 * The store tests go through a cache object and mostly look up with another point of the same
 * voxel, so a hit shows that equal keys, not equal inputs, find the contact.
 */
#include "Runtime/Utilities/VoxelContactCache.h"

#include <gtest/gtest.h>

#include <limits>

TEST(VoxelContactCache, KeysShareTallVoxels)
{
    const Vector3f right(1, 0, 0);
    EXPECT_EQ(VoxelContactCache::ComputeKey({0.1f, 0, 0}, right, 1.0f), VoxelContactCache::ComputeKey({0.9f, 0, 0}, right, 1.0f));
    // With a cell size of 1 a voxel spans 1 in x but 4 in y: 3.9 / 4 floors to cell 0, while 4.1 /
    // 4 floors to cell 1.
    EXPECT_EQ(VoxelContactCache::ComputeKey({0, 3.9f, 0}, right, 1.0f), VoxelContactCache::ComputeKey({0, 0, 0}, right, 1.0f));
    EXPECT_NE(VoxelContactCache::ComputeKey({0, 4.1f, 0}, right, 1.0f), VoxelContactCache::ComputeKey({0, 0, 0}, right, 1.0f));
    EXPECT_NE(VoxelContactCache::ComputeKey({1.1f, 0, 0}, right, 1.0f), VoxelContactCache::ComputeKey({0.9f, 0, 0}, right, 1.0f));
    // Cells floor, so -0.1 is a different voxel from 0.1.
    EXPECT_NE(VoxelContactCache::ComputeKey({-0.1f, 0, 0}, right, 1.0f), VoxelContactCache::ComputeKey({0.1f, 0, 0}, right, 1.0f));
    // The direction code is folded into the low bits.
    EXPECT_EQ(VoxelContactCache::ComputeKey({0, 0, 0}, right, 1.0f) ^ VoxelContactCache::ComputeKey({0, 0, 0}, {0, 0, -1}, 1.0f), 5u);
}

TEST(VoxelContactCache, DirectionCodes)
{
    struct Case
    {
        Vector3f d;
        int code;
    };
    // The component with the largest magnitude picks the axis and its sign the code: +x 0, -x 1,
    // +y 2, -y 3, +z 4, -z 5. On a tie the earlier axis wins, so (1, 1, 0) stays with x and (0, 3,
    // 3) with y. A zero vector ties on x and is not positive, which gives 1.
    const Case cases[] = {{{1, 1, 0}, 0}, {{1, 0, 0}, 0}, {{0, 0, 0}, 1}, {{-2, 1, 1}, 1}, {{0, 3, 3}, 2},
                          {{0.5f, -1, 0}, 3}, {{0, 0.5f, 1}, 4}, {{0.1f, 0.1f, -1}, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(VoxelContactCache::DirectionCode(c.d), c.code) << c.d.x << " " << c.d.y << " " << c.d.z;
}

TEST(VoxelContactCache, BadPositionsClampTheirCells)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Vector3f d(0, 1, 0);
    EXPECT_EQ(VoxelContactCache::ComputeKey({nan, nan, nan}, d, 1.0f), VoxelContactCache::ComputeKey({0, 0, 0}, d, 1.0f));
    EXPECT_EQ(VoxelContactCache::ComputeKey({1e30f, -inf, 0}, d, 1.0f), VoxelContactCache::ComputeKey({inf, -1e35f, 0}, d, 1.0f));
    // Dividing by a cell size of 0 sends a coordinate of 1 to infinity, so it must land in the
    // same clamped cell as an infinite position.
    EXPECT_EQ(VoxelContactCache::ComputeKey({1, 1, 1}, d, 0.0f), VoxelContactCache::ComputeKey({inf, inf, inf}, d, 1.0f));

    VoxelContactCache cache;
    Vector3f point, normal;
    int32_t a, b;
    EXPECT_TRUE(cache.Store({nan, inf, -inf}, {nan, 0, 0}, {1, 2, 3}, {0, 1, 0}, 1, 2, 1.0f));
    EXPECT_TRUE(cache.Lookup({nan, inf, -inf}, {nan, 0, 0}, point, normal, a, b, 1.0f));
}

TEST(VoxelContactCache, StoreLookupAndReplace)
{
    VoxelContactCache cache;
    Vector3f point, normal;
    int32_t a = 0, b = 0;
    EXPECT_FALSE(cache.Lookup({0, 0, 0}, {1, 0, 0}, point, normal, a, b, 1.0f));
    EXPECT_EQ(cache.GetBucketCount(), 1u); // still the shared empty table

    EXPECT_TRUE(cache.Store({0.2f, 0, 0}, {1, 0, 0}, {1, 2, 3}, {0, 1, 0}, 7, 8, 1.0f));
    EXPECT_EQ(cache.GetBucketCount(), 64u);
    EXPECT_TRUE(cache.Store({0.7f, 0.5f, 0}, {1, 0.5f, 0}, {4, 5, 6}, {0, 0, 1}, 9, 10, 1.0f)); // same voxel and code
    EXPECT_EQ(cache.GetCount(), 1u);
    ASSERT_TRUE(cache.Lookup({0.5f, 1.0f, 0.5f}, {1, 0, 0}, point, normal, a, b, 1.0f));
    EXPECT_EQ(point, Vector3f(4, 5, 6));
    EXPECT_EQ(normal, Vector3f(0, 0, 1));
    EXPECT_EQ(a, 9);
    EXPECT_EQ(b, 10);
    EXPECT_FALSE(cache.Lookup({0.5f, 1.0f, 0.5f}, {-1, 0, 0}, point, normal, a, b, 1.0f));
}

TEST(VoxelContactCache, GrowthKeepsEveryContact)
{
    VoxelContactCache cache;
    auto store = [&](int i) {
        return cache.Store({float(i), 0, 0}, {0, 0, 1}, {float(i), 1, 2}, {0, 1, 0}, i, -i, 1.0f);
    };
    for (int i = 0; i < 42; ++i)
        store(i);
    EXPECT_EQ(cache.GetBucketCount(), 64u);
    // The table stays at most two thirds full: 42 * 3 = 126 fits within 64 * 2 = 128, but 43 * 3 =
    // 129 does not, so this insertion doubles it.
    store(42); // the 43rd insertion
    EXPECT_EQ(cache.GetBucketCount(), 128u);
    for (int i = 43; i < 1000; ++i)
        store(i);
    EXPECT_EQ(cache.GetCount(), 1000u);
    EXPECT_LE(cache.GetCount() * 3, cache.GetBucketCount() * 2);
    for (int i = 0; i < 1000; ++i)
    {
        Vector3f point, normal;
        int32_t a, b;
        ASSERT_TRUE(cache.Lookup({float(i) + 0.5f, 1.0f, 0.25f}, {0, 0, 2}, point, normal, a, b, 1.0f)) << i;
        EXPECT_EQ(point.x, float(i));
        EXPECT_EQ(a, i);
        EXPECT_EQ(b, -i);
    }
}
