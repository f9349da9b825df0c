/*
 * Tests a store that hands out row indices and keeps its attached columns in step, and a
 * reference-counted base class. A column attaches itself when constructed with the store and
 * leaves when destroyed. Allocate may grow the columns and writes each one's default into the new
 * row; Release writes the value for an unused row and makes the index available again.
 */
#include "Runtime/Utilities/IndexedColumnStore.h"
#include "Runtime/Utilities/WeakPtrSharedData.h"

#include <gtest/gtest.h>

namespace
{
TEST(IndexedColumnStore, IndicesAreReusedAndCapacityDoubles)
{
    IndexedColumnStore store;
    // Rows read 7 once allocated and -3 once released.
    IndexedColumnStore::DataColumn<int> values(store, 7, -3);
    const uint32_t expectedCapacity[] = {1, 2, 4};
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(store.Allocate(), i);
        EXPECT_EQ(store.GetCapacity(), expectedCapacity[i]);
        EXPECT_EQ(values[i], 7);
    }
    values[1] = 42;
    store.Release(1);
    EXPECT_EQ(values[1], -3);
    EXPECT_EQ(store.Allocate(), 1u);
    EXPECT_EQ(values[1], 7);
    // Index 3 still fits the capacity of 4; index 4 is the fifth row and doubles it to 8.
    EXPECT_EQ(store.Allocate(), 3u);
    EXPECT_EQ(store.GetCapacity(), 4u);
    EXPECT_EQ(store.Allocate(), 4u);
    EXPECT_EQ(store.GetCapacity(), 8u);
    EXPECT_EQ(values[0], 7); // data survives growth
}

TEST(IndexedColumnStore, BitColumnsSetDefaultsAndKeepCounts)
{
    IndexedColumnStore store;
    IndexedColumnStore::BitColumn on(store, true);
    IndexedColumnStore::BitColumn off(store, false);
    // The last argument leaves these two columns without a count of their own.
    IndexedColumnStore::BitColumn plainA(store, true, false);
    IndexedColumnStore::BitColumn plainB(store, true, false);
    for (int i = 0; i < 40; ++i) // past one 32-bit word
        store.Allocate();
    EXPECT_EQ(on.GetSetCount(), 40u);
    EXPECT_EQ(off.GetSetCount(), 0u);
    // Arrays without a count of their own share the store's spare count.
    EXPECT_EQ(*store.GetSpareCount(), 80u);
    EXPECT_TRUE(on.Test(35));
    EXPECT_FALSE(off.Test(35));

    off.Set(35, true);
    // Setting a bit that is already set must not count it twice.
    off.Set(35, true);
    EXPECT_EQ(off.GetSetCount(), 1u);
    store.Release(35);
    // Release clears the bit even where the default is true, so the count falls from 40 to 39.
    EXPECT_FALSE(on.Test(35));
    EXPECT_FALSE(off.Test(35));
    EXPECT_EQ(on.GetSetCount(), 39u);
    EXPECT_EQ(off.GetSetCount(), 0u);
    EXPECT_EQ(store.Allocate(), 35u);
    EXPECT_TRUE(on.Test(35));
    EXPECT_EQ(on.GetSetCount(), 40u);

    // Word forms count only the bits they change.
    off.Set(33, true);
    // Word 1 holds bits 32 to 63, so 0x0A means bits 33 and 35, and the count rises by one only.
    off.SetWordBits(1, 0x0Au); // bit 33 already set, 35 new
    EXPECT_EQ(off.GetSetCount(), 2u);
    EXPECT_TRUE(off.Test(35));
    // This sets bits 0 and 31, which remain after word 1 is cleared.
    off.SetWordBits(0, 0x80000001u);
    EXPECT_EQ(off.GetSetCount(), 4u);
    off.ClearWord(1);
    EXPECT_EQ(off.GetSetCount(), 2u);
    EXPECT_FALSE(off.Test(33));
    EXPECT_TRUE(off.Test(31));
}

TEST(IndexedColumnStore, RemovingAColumnFreesItAndKeepsTheOthers)
{
    IndexedColumnStore store;
    IndexedColumnStore::DataColumn<float> kept(store, 1.5f, 0.0f);
    {
        // Both columns are gone before the next Allocate, which must grow and fill only the
        // remaining one.
        IndexedColumnStore::DataColumn<double> removed(store, 2.0, 0.0);
        IndexedColumnStore::BitColumn bits(store, true);
        store.Allocate();
        EXPECT_EQ(removed[0], 2.0);
    }
    EXPECT_EQ(store.Allocate(), 1u);
    EXPECT_EQ(kept[0], 1.5f);
    EXPECT_EQ(kept[1], 1.5f);

    int32_t values[5] = {1, 2, 3, 4, 5};
    // The length counts elements, not bytes, so the fifth value stays.
    IndexedColumnStore::FillWithMinusOne(values, 4);
    EXPECT_EQ(values[3], -1);
    EXPECT_EQ(values[4], 5);
}

// The destructor counts into the test's own variable, which can still be read after the object is
// gone.
struct TrackedData : WeakPtrSharedData
{
    TrackedData(MemLabelId label, int* destroyed) : WeakPtrSharedData(label), m_Destroyed(destroyed) {}
    ~TrackedData() override { ++*m_Destroyed; }
    int* m_Destroyed;
};

TEST(WeakPtrSharedData, TheLastReleaseDestroysAndFrees)
{
    int destroyed = 0;
    // Create returns the object with one reference held by the caller, so one AddRef needs two
    // releases in total.
    TrackedData* data = WeakPtrSharedData::Create<TrackedData>(kMemDefault, &destroyed);
    EXPECT_EQ(data->GetRefCount(), 1);
    EXPECT_EQ(data->GetMemoryLabel(), kMemDefault);
    data->AddRef();
    data->Release();
    EXPECT_EQ(destroyed, 0);
    data->Release();
    EXPECT_EQ(destroyed, 1);
}
}
