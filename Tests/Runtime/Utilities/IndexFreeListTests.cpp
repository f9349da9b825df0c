#include "Runtime/Utilities/IndexFreeList.h"

#include <gtest/gtest.h>

#include "Tests/Runtime/Logging/ConsoleCapture.h"

namespace
{
TEST(IndexFreeList, HandlesCarryAVersionThatStaleHandlesFail)
{
    IndexFreeList list(kMemDefault);
    const uint32_t first = list.Allocate();
    EXPECT_EQ(first, 0x01000001u);
    EXPECT_TRUE(list.IsValid(first));
    EXPECT_EQ(list.Allocate(), 0x01000002u);

    list.Free(first);
    EXPECT_FALSE(list.IsValid(first));
    const uint32_t again = list.Allocate();
    EXPECT_EQ(again, 0x02000001u);
    EXPECT_FALSE(list.IsValid(0x01000001u));
    EXPECT_TRUE(list.IsValid(again));

    EXPECT_FALSE(list.IsValid(0));
    EXPECT_FALSE(list.IsValid(0x00FFFFFF)); // the reserved entry 0
    EXPECT_FALSE(list.IsValid(0x01000099)); // never handed out

    // Freeing by bare index frees whatever version is current.
    list.Free(again & IndexFreeList::kIndexMask);
    EXPECT_FALSE(list.IsValid(again));

    // After 256 reuses the version wraps from 255 to 0.
    uint32_t handle = 0;
    for (int i = 0; i < 256; ++i)
    {
        handle = list.Allocate();
        ASSERT_EQ(handle & IndexFreeList::kIndexMask, 1u);
        list.Free(handle);
    }
    EXPECT_EQ(handle >> 24, 2u); // versions 3 … 255, 0, 1, 2
}

TEST(IndexFreeList, FreeAllHandsOutTheHighestIndexNext)
{
    IndexFreeList list(kMemDefault);
    for (int i = 0; i < 5; ++i)
        list.Allocate();
    list.Free(0x01000002);
    list.FreeAll();
    for (uint32_t index = 1; index <= 5; ++index)
        EXPECT_FALSE(list.IsValid(0x01000000 | index));
    EXPECT_EQ(list.Allocate() & IndexFreeList::kIndexMask, 5u);
    EXPECT_EQ(list.Allocate() & IndexFreeList::kIndexMask, 4u);
}

TEST(IndexFreeList, BadFreesAreIgnoredAndNeverLoopTheFreeList)
{
    ConsoleCapture log;
    IndexFreeList list(kMemDefault);
    const uint32_t a = list.Allocate();
    const uint32_t b = list.Allocate();
    list.Free(a);
    list.Free(a); // double free
    list.Free(0); // reserved
    list.Free(0x01000077); // never allocated
    const uint32_t newer = list.Allocate();
    list.Free(a); // stale: a's index is in use again under a newer version
    EXPECT_TRUE(list.IsValid(newer));
    EXPECT_NE(log.console.find("is not in use; ignored"), std::string::npos);

    // A looping free list would hand out one index twice.
    const uint32_t c = list.Allocate();
    const uint32_t d = list.Allocate();
    EXPECT_NE(c & 0xFFFFFF, d & 0xFFFFFF);
    EXPECT_NE(c & 0xFFFFFF, b & 0xFFFFFF);
    EXPECT_NE(c & 0xFFFFFF, newer & 0xFFFFFF);

    list.Destroy();
    EXPECT_EQ(list.Allocate(), 0u);
    EXPECT_FALSE(list.IsValid(b));
}

TEST(IndexFreeList, RunningOutOfIndicesIsReportedInsteadOfWrapping)
{
    ConsoleCapture log;
    IndexFreeList list(kMemDefault);
    uint32_t last = 0;
    for (uint32_t i = 1; i <= IndexFreeList::kMaxIndex; ++i)
        last = list.Allocate();
    EXPECT_EQ(last & IndexFreeList::kIndexMask, IndexFreeList::kMaxIndex);
    EXPECT_EQ(list.Allocate(), 0u);
    EXPECT_NE(log.console.find("indices are in use"), std::string::npos);
    // A freed index is still handed out again.
    list.Free(last);
    EXPECT_EQ(list.Allocate() & IndexFreeList::kIndexMask, IndexFreeList::kMaxIndex);
}
}
