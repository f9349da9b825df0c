/*
 * Deletes batches of small probe objects and checks that each one leaves the id map on the calling
 * thread while its destructor runs on the deletion thread. The fixture starts that thread for a
 * test, joins it afterwards and zeroes the counters that the probes bump. A typical test takes
 * statistics, commits one or more batches and then calls Flush, whose join makes the destructor
 * counts final before they are compared. Where deletion runs inline instead, the counts are read
 * straight after the commit.
 */
#include "Runtime/BaseClasses/BatchDelete.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Tests/Runtime/BaseClasses/RegisteredClassesScope.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
std::atomic<int> g_Destroyed{0};
std::atomic<int> g_DestroyedOnMainThread{0};
// A plain int is enough here, unlike the two above: it is raised only after the thread id has
// matched g_MainThread.
int g_CleanedOnMainThread = 0;
std::thread::id g_MainThread;

// Counts its destructions and the thread they run on; the registry part sees its id.
class DeletionProbe : public Object
{
public:
    explicit DeletionProbe(MemLabelId label) : Object(label) {}
    ~DeletionProbe() override
    {
        if (std::this_thread::get_id() == g_MainThread)
            ++g_DestroyedOnMainThread;
        ++g_Destroyed;
    }
    void CleanupOnMainThread() override
    {
        if (std::this_thread::get_id() == g_MainThread)
            ++g_CleanedOnMainThread;
    }
};

class BatchDeleteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_MainThread = std::this_thread::get_id();
        g_Destroyed = 0;
        g_DestroyedOnMainThread = 0;
        g_CleanedOnMainThread = 0;
        // Started last, so no probe can be destroyed against stale counters or an unset main
        // thread id.
        BatchDelete::Initialize();
    }
    void TearDown() override { BatchDelete::Cleanup(); }

    std::vector<int32_t> MakeProbes(int count)
    {
        std::vector<int32_t> ids;
        for (int i = 0; i < count; ++i)
        {
            DeletionProbe* probe = ONDREL_NEW(DeletionProbe, kMemBaseObject)(kMemBaseObject);
            Object::AllocateAndAssignInstanceID(probe);
            ids.push_back(probe->GetInstanceID());
        }
        return ids;
    }
    // Joins the deletion thread so that everything committed has been read, and starts it again.
    static BatchDelete::Statistics Flush(const BatchDelete::Statistics& before)
    {
        BatchDelete::Cleanup();
        // Read between the join and the restart, when no deletion thread is left to change the
        // numbers. Subtracting what was counted before leaves only the caller's own batches.
        BatchDelete::Statistics after = BatchDelete::GetStatistics();
        BatchDelete::Initialize();
        return BatchDelete::Statistics{after.batches - before.batches, after.slots - before.slots, after.deleted - before.deleted};
    }

    // Built before SetUp and destroyed after TearDown, so the classes stay registered for as long
    // as the deletion thread runs.
    RegisteredClassesScope m_Classes;
};
} // namespace

TEST_F(BatchDeleteTest, DeletesByIdInBatchesOf256OnTheDeletionThread)
{
    const struct
    {
        int live;
        int missing;
        uint64_t batches;
    } cases[] = {
        {600, 0, 3}, // 256, 256 and 88
        {256, 0, 1},
        {5, 3, 1},   // ids without a live object are null slots
        {0, 1, 1},
    };
    for (const auto& c : cases)
    {
        std::vector<int32_t> ids = MakeProbes(c.live);
        // Missing ids go to the front: 5 live and 3 missing give 1000000, 1000002, 1000004 and
        // then the five real ids, which read back as 8 slots and 5 deletions in one batch.
        for (int i = 0; i < c.missing; ++i)
            ids.insert(ids.begin() + i, 1000000 + 2 * i);
        // Only this counter is reset per case; the main-thread one keeps adding up, so the single
        // check after the loop covers all four cases.
        g_Destroyed = 0;
        const BatchDelete::Statistics before = BatchDelete::GetStatistics();
        BatchDeleteObjectsByInstanceID(ids.data(), static_cast<uint32_t>(ids.size()));
        // The registry part is done when the call returns.
        for (int32_t id : ids)
            EXPECT_EQ(GetInstanceIDMap()->Find(id), nullptr);
        const BatchDelete::Statistics read = Flush(before);
        EXPECT_EQ(read.batches, c.batches) << c.live;
        EXPECT_EQ(read.slots, ids.size()) << c.live;
        EXPECT_EQ(read.deleted, static_cast<uint64_t>(c.live)) << c.live;
        EXPECT_EQ(g_Destroyed.load(), c.live);
    }
    EXPECT_EQ(g_DestroyedOnMainThread.load(), 0);
    BatchDelete::Batch capped = BatchDelete::CreateBatch(600);
    EXPECT_EQ(capped.capacity, 256u);
    BatchDelete::CommitBatch(capped);
}

TEST_F(BatchDeleteTest, PartlyFilledBatchCommitsNullSlotsAndCleanupDrainsFirst)
{
    std::vector<int32_t> ids = MakeProbes(7 + 3 * 200);
    const BatchDelete::Statistics before = BatchDelete::GetStatistics();
    BatchDelete::Batch batch = BatchDelete::CreateBatch(10);
    ASSERT_EQ(batch.capacity, 10u);
    // Filling 7 of 10 entries leaves three null: all 10 count as slots, only 7 as deleted.
    for (int i = 0; i < 7; ++i)
        batch.objects[batch.filled++] = GetInstanceIDMap()->Find(ids[i]);
    BatchDelete::CommitBatch(batch);
    EXPECT_EQ(g_CleanedOnMainThread, 7); // the registry part ran before the batch was published
    EXPECT_EQ(GetInstanceIDMap()->Find(ids[0]), nullptr);
    // Three more full batches, committed just before the thread is told to stop.
    for (int b = 0; b < 3; ++b)
        BatchDeleteObjectsByInstanceID(ids.data() + 7 + 200 * b, 200);
    const BatchDelete::Statistics read = Flush(before);
    EXPECT_EQ(read.batches, 4u);
    EXPECT_EQ(read.slots, 10u + 600u);
    EXPECT_EQ(read.deleted, 7u + 600u);
    EXPECT_EQ(g_Destroyed.load(), 607);
}

TEST_F(BatchDeleteTest, DuplicateIdsAreDeletedOnce)
{
    std::vector<int32_t> ids = MakeProbes(3);
    ids.push_back(ids[1]);
    ids.push_back(ids[1]);
    BatchDeleteObjectsByInstanceID(ids.data(), static_cast<uint32_t>(ids.size()));
    // The returned statistics are ignored; only the join matters, so that the count below is
    // final. The five ids name three probes.
    Flush(BatchDelete::GetStatistics());
    EXPECT_EQ(g_Destroyed.load(), 3);
}

TEST_F(BatchDeleteTest, WithoutTheThreadBatchesAreRefusedAndDeletedInline)
{
    BatchDelete::Cleanup();
    ASSERT_FALSE(BatchDelete::IsRunning());
    std::vector<int32_t> ids = MakeProbes(3);
    LogCapture log;
    BatchDelete::Batch batch = BatchDelete::CreateBatch(3);
    EXPECT_TRUE(batch.deletesInline);
    EXPECT_EQ(log.CountContaining("BatchDelete::CreateBatch was called while the deletion thread is not running"), 1u);
    for (int32_t id : ids)
        batch.objects[batch.filled++] = GetInstanceIDMap()->Find(id);
    BatchDelete::CommitBatch(batch);
    // No Flush is needed first: an inline batch has destroyed its objects by the time CommitBatch
    // returns.
    EXPECT_EQ(g_Destroyed.load(), 3);
    EXPECT_EQ(g_DestroyedOnMainThread.load(), 3);
    EXPECT_EQ(GetInstanceIDMap()->Find(ids[0]), nullptr);
    BatchDelete::Initialize();

    // A second batch while one is open would publish the first one's slots: it deletes inline.
    std::vector<int32_t> more = MakeProbes(2);
    BatchDelete::Batch open = BatchDelete::CreateBatch(1);
    BatchDelete::Batch nested = BatchDelete::CreateBatch(1);
    EXPECT_FALSE(open.deletesInline);
    EXPECT_TRUE(nested.deletesInline);
    open.objects[open.filled++] = GetInstanceIDMap()->Find(more[0]);
    nested.objects[nested.filled++] = GetInstanceIDMap()->Find(more[1]);
    BatchDelete::CommitBatch(nested);
    BatchDelete::CommitBatch(open);
    Flush(BatchDelete::GetStatistics());
    // Three from the first part plus one from each batch here. Only the probe in open went through
    // the deletion thread, so the main thread's share is 3 + 1 = 4.
    EXPECT_EQ(g_Destroyed.load(), 5);
    EXPECT_EQ(g_DestroyedOnMainThread.load(), 4);
}
