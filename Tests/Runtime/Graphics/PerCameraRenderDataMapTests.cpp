// The per-camera map of intermediate-renderer lists: its integer hash against reference values,
// table growth and rebuilds, reuse of deleted buckets, the per-camera operations and the freeing
// of queued renderers when the map goes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/IntermediateRendererList.h"
#include "Runtime/Graphics/PerCameraRenderDataMap.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
// An intermediate renderer that counts its destructions.
class CountedIntermediateRenderer : public BaseRenderer
{
public:
    static int s_Destroyed;
    CountedIntermediateRenderer() : BaseRenderer(kRendererIntermediate) {}
    ~CountedIntermediateRenderer() override { ++s_Destroyed; }
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    int32_t GetMaterial(int) const override { return 0; }
};
int CountedIntermediateRenderer::s_Destroyed = 0;

// The hash as published, written plainly: the map's own form must agree with it for every key.
uint32_t ReferenceHash(int32_t key)
{
    uint32_t a = static_cast<uint32_t>(key);
    a = (a + 0x7ed55d16u) + (a << 12);
    a = (a ^ 0xc761c23cu) ^ (a >> 19);
    a = (a + 0x165667b1u) + (a << 5);
    a = (a + 0xd3a2646cu) ^ (a << 9);
    a = (a + 0xfd7046c5u) + (a << 3);
    a = (a ^ 0xb55a4f09u) ^ (a >> 16);
    return a;
}

// Keys from `from` on whose first bucket in a 64-bucket table is `bucket`.
std::vector<int32_t> KeysWithFirstBucket(uint32_t bucket, size_t count, int32_t from = 1)
{
    std::vector<int32_t> keys;
    for (int32_t key = from; keys.size() < count; ++key)
    {
        if (((PerCameraRenderDataMap::Hash(key) >> 3) & 63u) == bucket)
            keys.push_back(key);
    }
    return keys;
}

void Queue(IntermediateRendererList& list, int count)
{
    for (int i = 0; i < count; ++i)
        list.Add(ONDREL_NEW(CountedIntermediateRenderer, kMemRenderer)(), 0, AABB::zero);
}
}

TEST(PerCameraRenderDataMap, HashIsTheSixStepIntegerHash)
{
    // Reference values of the published definition (first constant 0x7ed55d16, last 0xb55a4f09).
    const std::pair<int32_t, uint32_t> cases[] = {
        {0, 0x6b4ed927u},
        {1, 0xb48681b6u},
        {2, 0xe267b84cu},
        {-1, 0xfe64c182u},
        {12345, 0xb6523c53u},
        {0x7fffffff, 0xeb5744b1u},
        {INT32_MIN, 0x7e7b3c12u},
    };
    for (const auto& [key, hash] : cases)
        EXPECT_EQ(PerCameraRenderDataMap::Hash(key), hash) << key;
    // Across the whole key range (every sign, high and low bits) and densely around zero.
    int mismatches = 0;
    for (int64_t key = INT32_MIN; key <= INT32_MAX; key += 65521)
        mismatches += PerCameraRenderDataMap::Hash(int32_t(key)) != ReferenceHash(int32_t(key));
    for (int32_t key = -70000; key <= 70000; ++key)
        mismatches += PerCameraRenderDataMap::Hash(key) != ReferenceHash(key);
    EXPECT_EQ(mismatches, 0);

    // The first bucket probed is (hash >> 3) & mask; the stored word drops the two low bits.
    PerCameraRenderDataMap map(kMemRenderer);
    auto [bucket, inserted] = map.Insert(12345, nullptr);
    ASSERT_TRUE(inserted);
    EXPECT_EQ(map.GetBucketCount(), 64u);
    EXPECT_EQ(bucket->hash, 0xb6523c53u & ~3u);
    EXPECT_EQ(bucket - map.Find(12345), 0);
    PerCameraRenderDataMap::Bucket* first = map.End() - 64;
    EXPECT_EQ(bucket - first, (0xb6523c50u >> 3) & 63u);
    map.EraseKey(12345);
}

TEST(PerCameraRenderDataMap, FindAlongTheProbe)
{
    // Three keys of first bucket 63: the second and third wrap to buckets 0 and 2.
    const std::vector<int32_t> keys = KeysWithFirstBucket(63, 4);
    const ptrdiff_t placed[] = {63, 0, 2};
    PerCameraRenderDataMap map(kMemRenderer);
    PerCameraRenderDataMap::Bucket* first = nullptr;
    for (size_t i = 0; i < 3; ++i)
    {
        PerCameraRenderDataMap::Bucket* bucket = map.Insert(keys[i], nullptr).first;
        if (i == 0)
            first = bucket - 63;
        EXPECT_EQ(bucket - first, placed[i]) << i;
    }
    ASSERT_EQ(map.GetBucketCount(), 64u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(map.Find(keys[i]) - first, placed[i]) << i;
    // An absent key of the same first bucket walks past all three to the never-used bucket 5.
    EXPECT_EQ(map.Find(keys[3]), map.End());

    // Erased buckets on the path are passed over; the erased key's bucket, which still holds the
    // key, no longer matches.
    EXPECT_EQ(map.EraseKey(keys[0]), 1);
    EXPECT_EQ(map.EraseKey(keys[1]), 1);
    EXPECT_EQ(map.Find(keys[0]), map.End());
    EXPECT_EQ(map.Find(keys[1]), map.End());
    EXPECT_EQ(map.Find(keys[2]) - first, 2);
    EXPECT_EQ(map.Find(keys[3]), map.End());

    // A never-used bucket holds key 0: key 0 is found only once inserted.
    const uint32_t zeroBucket = (PerCameraRenderDataMap::Hash(0) >> 3) & 63u;
    EXPECT_EQ(first[zeroBucket].key, 0);
    EXPECT_EQ(map.Find(0), map.End());
    PerCameraRenderDataMap::Bucket* zero = map.Insert(0, nullptr).first;
    EXPECT_EQ(map.Find(0), zero);
    PerCameraRenderDataMap empty(kMemRenderer);
    EXPECT_EQ(empty.Find(0), empty.End());
    map.EraseKey(keys[2]);
    map.EraseKey(0);
}

TEST(PerCameraRenderDataMap, GrowthRebuildAndDeletedBucketReuse)
{
    PerCameraRenderDataMap map(kMemRenderer);
    EXPECT_EQ(map.GetBucketCount(), 0u);
    EXPECT_EQ(map.Find(7), map.End());
    EXPECT_EQ(map.EraseKey(7), 0);

    // The first insertion makes 64 buckets with 42 free slots and takes one.
    ASSERT_TRUE(map.Insert(1, nullptr).second);
    EXPECT_EQ(map.GetBucketCount(), 64u);
    EXPECT_EQ(map.GetFreeSlots(), 41);
    EXPECT_FALSE(map.Insert(1, nullptr).second);
    EXPECT_EQ(map.GetCount(), 1);

    // A key whose first bucket is key 1's reuses key 1's deleted bucket without spending a slot.
    const uint32_t wanted = (PerCameraRenderDataMap::Hash(1) >> 3) & 63u;
    int32_t colliding = 2;
    while (((PerCameraRenderDataMap::Hash(colliding) >> 3) & 63u) != wanted)
        ++colliding;
    PerCameraRenderDataMap::Bucket* old = map.Find(1);
    EXPECT_EQ(map.EraseKey(1), 1);
    EXPECT_EQ(map.Find(1), map.End());
    auto [reused, inserted] = map.Insert(colliding, nullptr);
    ASSERT_TRUE(inserted);
    EXPECT_EQ(reused, old);
    EXPECT_EQ(map.GetFreeSlots(), 41);
    map.EraseKey(colliding);

    // Fill every free slot, then leave 21 live entries: the next insertion doubles the table.
    PerCameraRenderDataMap grow(kMemRenderer);
    for (int32_t key = 0; key < 42; ++key)
        ASSERT_TRUE(grow.Insert(1000 + key, nullptr).second);
    EXPECT_EQ(grow.GetFreeSlots(), 0);
    for (int32_t key = 0; key < 21; ++key)
        EXPECT_EQ(grow.EraseKey(1000 + key), 1);
    ASSERT_TRUE(grow.Insert(5000, nullptr).second);
    EXPECT_EQ(grow.GetBucketCount(), 128u);
    EXPECT_EQ(grow.GetFreeSlots(), 85 - 21 - 1);
    for (int32_t key = 21; key < 42; ++key)
        EXPECT_NE(grow.Find(1000 + key), grow.End()) << key;

    // With 20 live entries and no free slot the table is rebuilt at the same size.
    PerCameraRenderDataMap same(kMemRenderer);
    for (int32_t key = 0; key < 42; ++key)
        same.Insert(1000 + key, nullptr);
    for (int32_t key = 0; key < 22; ++key)
        same.EraseKey(1000 + key);
    ASSERT_TRUE(same.Insert(5000, nullptr).second);
    EXPECT_EQ(same.GetBucketCount(), 64u);
    EXPECT_EQ(same.GetFreeSlots(), 42 - 20 - 1);
    for (int32_t key = 22; key < 42; ++key)
        EXPECT_NE(same.Find(1000 + key), same.End()) << key;
    EXPECT_EQ(same.GetCount(), 21);
    // The maps own nothing inserted with null values: forget the keys before they go.
    for (int32_t key = 0; key < 6000; ++key)
    {
        grow.EraseKey(key);
        same.EraseKey(key);
    }
}

TEST(PerCameraRenderDataMap, CameraListsAndTheirRenderersAreFreed)
{
    CountedIntermediateRenderer::s_Destroyed = 0;
    {
        PerCameraRenderDataMap map(kMemRenderer);
        // A camera that never queued anything gets nothing.
        map.ResizeCameraList(3, 0);
        map.EraseCamera(3);
        EXPECT_EQ(map.GetCount(), 0);
        EXPECT_EQ(map.GetBucketCount(), 0u);

        IntermediateRendererList& a = map.GetOrCreate(3);
        EXPECT_EQ(&map.GetOrCreate(3), &a);
        Queue(a, 3);
        Queue(map.GetOrCreate(4), 2);
        Queue(map.GetOrCreate(5), 4);
        EXPECT_EQ(map.GetCount(), 3);

        map.ResizeCameraList(3, 1);
        EXPECT_EQ(a.size(), 1u);
        EXPECT_EQ(CountedIntermediateRenderer::s_Destroyed, 2);

        map.EraseCamera(4);
        EXPECT_EQ(CountedIntermediateRenderer::s_Destroyed, 4);
        EXPECT_EQ(map.Find(4), map.End());
        EXPECT_EQ(map.GetCount(), 2);

        map.ClearAll();
        EXPECT_EQ(CountedIntermediateRenderer::s_Destroyed, 9);
        EXPECT_EQ(map.GetCount(), 2);
        EXPECT_EQ(map.GetOrCreate(5).size(), 0u);

        Queue(map.GetOrCreate(5), 2);
        Queue(map.GetOrCreate(6), 1);
    }
    // The map's destruction frees every list with the renderers still queued.
    EXPECT_EQ(CountedIntermediateRenderer::s_Destroyed, 12);
}

TEST(PerCameraRenderDataMap, ProcessWideInstanceLifecycle)
{
    PerCameraRenderDataMap* before = GetPerCameraRenderDataMap();
    if (before != nullptr)
        DestroyPerCameraRenderDataMap();
    EXPECT_EQ(GetPerCameraRenderDataMap(), nullptr);
    CreatePerCameraRenderDataMap();
    ASSERT_NE(GetPerCameraRenderDataMap(), nullptr);
    CountedIntermediateRenderer::s_Destroyed = 0;
    Queue(GetPerCameraRenderDataMap()->GetOrCreate(9), 2);
    DestroyPerCameraRenderDataMap();
    EXPECT_EQ(GetPerCameraRenderDataMap(), nullptr);
    EXPECT_EQ(CountedIntermediateRenderer::s_Destroyed, 2);
    DestroyPerCameraRenderDataMap(); // nothing the second time
    if (before != nullptr)
        CreatePerCameraRenderDataMap();
}
