/*
 * Checks HashMap's hash functions, its growth rules and its lookups when buckets hold deleted
 * markers. A map may fill two thirds of its capacity; inserting into unused buckets takes free
 * slots, and erasing gives none back. When they run out, the next insert rebuilds: at the same
 * size if few entries are live, otherwise at twice the size. The tests follow capacity, count and
 * free slots through these steps.
 */
#include "Runtime/Core/HashMap.h"

#include <gtest/gtest.h>

namespace
{
using IntMap = HashMap<int32_t, int32_t, IntegerKeyHasher>;

// Every key lands on the same start bucket and hashes to the empty marker before masking.
struct CollidingHasher
{
    // Gives every key the same hash, so only Equal can tell the keys apart and all of them share
    // one probe chain.
    uint32_t operator()(int32_t) const { return 0xFFFFFFFFu; }
    bool Equal(int32_t a, int32_t b) const { return a == b; }
};
} // namespace

TEST(HashMap, HashesFollowTheirPublishedDefinitions)
{
    EXPECT_EQ(JenkinsIntegerHash(0), 0x6B4ED927u);
    EXPECT_EQ(JenkinsIntegerHash(1), 0xB48681B6u);
    EXPECT_EQ(JenkinsIntegerHash(0xFFFFFFFFu), 0xFE64C182u);
    EXPECT_EQ(FNV1aHash(""), 0x811C9DC5u);
    EXPECT_EQ(FNV1aHash("a"), 0xE40C292Cu);
    EXPECT_EQ(FNV1aHash("foobar"), 0xBF9CF968u);
    EXPECT_EQ(PointerKeyHasher()(reinterpret_cast<const void*>(0x1000)), 0x7FDB5000u);
}

TEST(HashMap, EmptyMapNeedsNoBucketsAndFirstGrowthGives64)
{
    IntMap map(kMemHashMap);
    // Find and Erase must cope with a map that has no buckets at all.
    EXPECT_EQ(map.Capacity(), 0u);
    EXPECT_EQ(map.Find(7), nullptr);
    EXPECT_FALSE(map.Erase(7));

    EXPECT_TRUE(map.Insert(7, 70));
    EXPECT_EQ(map.Capacity(), 64u);
    // 64 * 2 / 3 is 42 in integer arithmetic, and the first entry takes one, leaving 41.
    EXPECT_EQ(map.FreeSlots(), 64u * 2 / 3 - 1);
    ASSERT_NE(map.Find(7), nullptr);
    EXPECT_EQ(*map.Find(7), 70);
}

// Capacity, count and free slots through inserts, erases and reinserts across both rebuild rules.
TEST(HashMap, GrowthFollowsTheTwoThirdsAndOneThirdRules)
{
    IntMap map(kMemHashMap);
    auto expectState = [&](const char* what, uint32_t capacity, uint32_t count, uint32_t freeSlots) {
        EXPECT_EQ(map.Capacity(), capacity) << what;
        EXPECT_EQ(map.Size(), count) << what;
        EXPECT_EQ(map.FreeSlots(), freeSlots) << what;
    };

    // 42 entries reach the limit exactly without a rebuild; only the next insert triggers one.
    for (int k = 0; k < 42; ++k)
        map.Insert(k, k * 10);
    expectState("filled to the 2/3 limit", 64, 42, 0);

    map.Insert(42, 420);
    // The new limit is 128 * 2 / 3 = 85, and 43 entries leave 42 free slots.
    expectState("one more doubles", 128, 43, 85 - 43);

    for (int k = 0; k < 40; ++k)
        EXPECT_TRUE(map.Erase(k));
    // A marker still occupies its bucket for probing, so 40 erases leave the free slots at 42.
    expectState("erasing leaves deleted markers; free slots unchanged", 128, 3, 42);

    for (int k = 0; k < 10; ++k)
        map.Insert(k, k * 10);
    expectState("reinserted keys reuse deleted buckets", 128, 13, 42);

    int next = 1000;
    // A new key may land on a deleted marker and use no free slot, so the number of inserts isn't
    // known beforehand; next records where the keys end.
    while (map.FreeSlots() > 0)
        map.Insert(next++, 0);
    const uint32_t fullCount = map.Size();
    EXPECT_EQ(map.Capacity(), 128u);
    for (int k = 1000; k < next; ++k)
        map.Erase(k);
    expectState("erased below a third, no free slot", 128, 13, 0);

    // 13 live entries are below a third of 128, so the rebuild keeps the size and only drops the
    // markers. With 14 entries, 85 - 14 = 71 slots are free.
    map.Insert(2000, 20000);
    expectState("the next insert rebuilds at the same size", 128, 14, 85 - 14);
    EXPECT_GT(fullCount, 13u);

    // Survivors of every rebuild still resolve; erased keys do not.
    for (int k = 0; k < 10; ++k)
        ASSERT_NE(map.Find(k), nullptr) << k;
    for (int k = 10; k < 40; ++k)
        EXPECT_EQ(map.Find(k), nullptr) << k;
    for (int k = 40; k < 43; ++k)
        EXPECT_EQ(*map.Find(k), k * 10) << k;
    EXPECT_EQ(*map.Find(2000), 20000);

    // At a third or more of the capacity, running out of free slots doubles.
    while (map.FreeSlots() > 0)
        map.Insert(next++, 0);
    // The rebuild left no markers, so the loop above stops at 85 entries. That is over a third of
    // 128, and this insert doubles the capacity.
    map.Insert(next++, 0);
    EXPECT_EQ(map.Capacity(), 256u);
}

// Reserve sizes for the total asked, keeps the entries, and also makes room that deleted markers
// had eaten at the same capacity; the inserts it made room for then rebuild nothing.
TEST(HashMap, ReserveMakesRoomForTheWholeBatch)
{
    IntMap map(kMemHashMap);
    map.Reserve(0);
    EXPECT_EQ(map.Capacity(), 0u);
    for (int k = 0; k < 10; ++k)
        map.Insert(k, k);
    map.Reserve(1000);
    // 1024 buckets would allow only 682 entries; 2048 allow 1365, the first power of two that
    // holds 1000.
    EXPECT_EQ(map.Capacity(), 2048u);
    for (int k = 10; k < 1000; ++k)
        map.Insert(k, k);
    EXPECT_EQ(map.Capacity(), 2048u);
    for (int k = 0; k < 1000; ++k)
        ASSERT_NE(map.Find(k), nullptr) << k;

    for (int k = 0; k < 1000; ++k)
        map.Erase(k);
    // The 1000 entries left 365 free slots, so these 300 inserts fit without a rebuild, which
    // would have removed the markers the next step needs.
    for (int k = 1000; k < 1300; ++k)
        map.Insert(k, k);
    const uint32_t freeBefore = map.FreeSlots();
    // The request is at most 300 + 365 + 10 = 675 entries, well under 1365. The room must come
    // from clearing markers, not from more buckets.
    map.Reserve(map.Size() + freeBefore + 10);
    EXPECT_EQ(map.Capacity(), 2048u);
    EXPECT_GE(map.FreeSlots(), freeBefore + 10);
    for (int k = 1000; k < 1300; ++k)
        EXPECT_EQ(*map.Find(k), k);

    map.Reserve(1);
    // A smaller request never shrinks the map.
    EXPECT_EQ(map.Capacity(), 2048u);
}

TEST(HashMap, InsertIfAbsentKeepsTheEntryAndFindOrInsertReturnsItsSlot)
{
    IntMap map(kMemHashMap);
    EXPECT_TRUE(map.Insert(5, 1));
    EXPECT_FALSE(map.Insert(5, 2));
    EXPECT_EQ(*map.Find(5), 1);

    // Returns a reference to the stored value, so the assignment changes the existing entry and
    // adds none.
    map.FindOrInsert(5) = 3;
    EXPECT_EQ(*map.Find(5), 3);
    EXPECT_EQ(map.FindOrInsert(6), 0); // new slots are value-initialised
    EXPECT_EQ(map.Size(), 2u);
}

TEST(HashMap, StoredHashNeverEqualsAMarkerAndProbingReachesEveryBucket)
{
    HashMap<int32_t, int32_t, CollidingHasher> map(kMemHashMap);
    // 42 keys are the limit for 64 buckets, so the chain gets as long as it can without a rebuild.
    // The hash equals the empty marker, so storing it as it is would make full buckets look empty.
    for (int k = 0; k < 42; ++k)
        ASSERT_TRUE(map.Insert(k, -k));
    for (int k = 0; k < 42; ++k)
    {
        ASSERT_NE(map.Find(k), nullptr) << k;
        EXPECT_EQ(*map.Find(k), -k);
    }
    EXPECT_TRUE(map.Erase(20));
    EXPECT_EQ(map.Find(20), nullptr);
    EXPECT_NE(map.Find(41), nullptr); // the chain continues past a deleted marker
}

TEST(HashMap, CStringKeysCompareByContent)
{
    HashMap<const char*, int, CStringKeyHasher> map(kMemHashMap);
    // An array with its own address, so a match with the literal can't come from comparing
    // pointers.
    char name[] = "GameObject";
    map.Insert("GameObject", 1);
    ASSERT_NE(map.Find(name), nullptr);
    EXPECT_EQ(*map.Find(name), 1);
    EXPECT_EQ(map.Find("gameobject"), nullptr);
}

TEST(HashMap, ForEachVisitsLiveEntriesOnly)
{
    IntMap map(kMemHashMap);
    for (int k = 0; k < 100; ++k)
        map.Insert(k, k);
    // Leaves 50 deleted markers among the live entries, which the walk has to pass over.
    for (int k = 0; k < 100; k += 2)
        map.Erase(k);
    int visited = 0, sum = 0;
    map.ForEach([&](int32_t key, int32_t& value) {
        ++visited;
        sum += value;
        EXPECT_EQ(key % 2, 1);
    });
    EXPECT_EQ(visited, 50);
    // The odd numbers from 1 to 99 add up to 50 * 50.
    EXPECT_EQ(sum, 2500);
}
