/*
 * Exercises a map from texture ids to 64-bit values that one thread changes while others look ids
 * up. Growing and shrinking build a new table and retire the old one, which is freed at the second
 * frame end, so a pointer returned by Find outlives the replacement for a while. The tests check
 * this delay by counting allocations, compare the bucket layout with a dense hash map, and run
 * readers against a writer. Each test declares the frame queue before the map, so the queue
 * outlives it.
 */
#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sparsehash/dense_hash_map>

#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Tests/Runtime/Core/LabelAllocationCounter.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
// Find returns this address for an absent id, so the tests compare pointers and not just values.
const uint64_t kFallback = 0;

// A table fills to half: 32 buckets take 16 ids in place, and the 17th causes a copy into 64.
TEST(TextureIdMap, GrowsByCopyAndFreesTheRetiredTableAfterTheNextFrame)
{
    EndOfFrameCallbackQueue frames;
    LabelAllocationCounter labels(kMemGfxDevice);
    {
        TextureIdMap map(&frames);
        EXPECT_EQ(map.Find(11u, &kFallback), &kFallback) << "an empty map finds nothing";
        for (uint32_t id = 1; id <= 16; ++id)
            map.Update(id, 100 + id);
        EXPECT_EQ(map.GetCache().GetBucketCount(), 32u) << "16 go in place";
        const uint64_t* inOldTable = map.Find(5u, &kFallback);
        // Taken while the first table exists. Later the new table stands in its place, so the
        // count must come back to exactly this number.
        const int beforeGrowth = labels.Live();

        map.Update(17u, 117);
        EXPECT_EQ(map.GetCache().GetBucketCount(), 64u);
        for (uint32_t id = 1; id <= 17; ++id)
            ASSERT_EQ(*map.Find(id, &kFallback), 100 + id) << id;
        // The 32-bucket table stays readable through this frame and the next one.
        EXPECT_EQ(*inOldTable, 105u);
        frames.Run();
        EXPECT_EQ(*inOldTable, 105u);
        EXPECT_GT(labels.Live(), beforeGrowth) << "still allocated after the first frame end";
        // From here inOldTable points to freed memory and must not be read again.
        frames.Run();
        EXPECT_EQ(labels.Live(), beforeGrowth) << "old table and its deletor freed, the new table in their place";
    }
    EXPECT_EQ(labels.Live(), 0);
}

TEST(TextureIdMap, RegistrationErasureAndTheMarkerKeys)
{
    EndOfFrameCallbackQueue frames;
    TextureIdMap map(&frames);
    map.Update(20u, 1);
    EXPECT_EQ(*map.Update(20u, 2), 1u) << "registering twice keeps the first value";
    EXPECT_EQ(*map.Find(TextureID(20), &kFallback), 1u);

    map.Erase(20u);
    EXPECT_EQ(map.Find(20u, &kFallback), &kFallback);
    EXPECT_EQ(map.GetCache().GetDeletedCount(), 1u);
    map.Update(20u, 3);
    EXPECT_EQ(map.GetCache().GetDeletedCount(), 0u) << "the deleted bucket is reused";
    EXPECT_EQ(*map.Find(20u, &kFallback), 3u);
    // The entry still takes up a bucket although Find hides it, which is why the live count below
    // is 2, for ids 20 and 21.
    map.Update(21u, 0);
    EXPECT_EQ(map.Find(21u, &kFallback), &kFallback) << "a value of 0 counts as absent";

    LogCapture log;
    // These two keys mark empty and deleted buckets, so storing one would break probing. The 4
    // messages match one refused Update and one refused Erase per marker.
    for (uint32_t marker : {TextureIdMap::kEmptyKey, TextureIdMap::kDeletedKey})
    {
        EXPECT_EQ(map.Update(marker, 9), nullptr);
        map.Erase(marker);
        EXPECT_EQ(map.Find(marker, &kFallback), &kFallback);
    }
    EXPECT_EQ(log.CountContaining("marker keys cannot be"), 4u);
    EXPECT_EQ(map.GetCache().GetLiveCount(), 2u) << "the table is intact";
    EXPECT_EQ(*map.Find(20u, &kFallback), 3u);
}

// The same sequence on the dense hash map with the same hash: bucket counts and bucket order
// (so hash, probing, thresholds and the copy order) agree after every step.
TEST(TextureIdMap, FollowsTheDenseHashMapsRulesStepByStep)
{
    EndOfFrameCallbackQueue frames;
    TextureIdMap map(&frames);
    google::dense_hash_map<uint32_t, uint64_t, GfxGenericHash<uint32_t>> reference;
    // The dense hash map needs its empty key before the first insert and its deleted key before
    // the first erase.
    reference.set_empty_key(TextureIdMap::kEmptyKey);
    reference.set_deleted_key(TextureIdMap::kDeletedKey);
    // A fixed seed makes a failing step number repeatable.
    std::mt19937 random(57);
    std::vector<uint32_t> live;
    uint32_t next = 11;
    // Collects the live keys in bucket order, skipping markers, as iterating the reference does.
    // Values aren't compared.
    auto sameLayout = [&] {
        std::vector<uint32_t> ours, theirs;
        for (uint32_t i = 0; i < map.GetCache().GetBucketCount(); ++i)
        {
            const uint32_t key = map.GetCache().GetBucketKey(i);
            if (key != TextureIdMap::kEmptyKey && key != TextureIdMap::kDeletedKey)
                ours.push_back(key);
        }
        for (const auto& entry : reference)
            theirs.push_back(entry.first);
        return ours == theirs;
    };
    for (int step = 0; step < 3000; ++step)
    {
        // Grow to a few hundred, then shrink to a handful, then grow again.
        const bool grow = (step / 1000) % 2 == 0 ? random() % 4 != 0 : random() % 4 == 0;
        // The first and third thousand steps insert with a chance of 3 in 4, the second with 1 in
        // 4. An empty list forces an insert, as there is nothing to pick for erasing.
        if (grow || live.empty())
        {
            map.Update(next, next);
            reference.insert({next, next});
            live.push_back(next++);
        }
        else
        {
            const size_t at = random() % live.size();
            map.Erase(live[at]);
            reference.erase(live[at]);
            // Fills the gap with the last id; the order of this list doesn't matter.
            live[at] = live.back();
            live.pop_back();
        }
        ASSERT_EQ(map.GetCache().GetBucketCount(), reference.bucket_count()) << "step " << step;
        ASSERT_TRUE(sameLayout()) << "step " << step;
        if (step % 50 == 0)
            frames.Run();
    }
    EXPECT_GE(map.GetCache().GetBucketCount(), 32u);
}

// At half load 128 buckets hold 64 ids, so 100 ids need 256. Erasing leaves the size alone until
// the next Update, which copies the one live id into a 32-bucket table and leaves the deleted
// marks behind.
TEST(TextureIdMap, ErasuresShrinkThroughTheCopyPathNeverBelow32Buckets)
{
    EndOfFrameCallbackQueue frames;
    TextureIdMap map(&frames);
    for (uint32_t id = 1; id <= 100; ++id)
        map.Update(id, id);
    EXPECT_EQ(map.GetCache().GetBucketCount(), 256u);
    for (uint32_t id = 1; id <= 99; ++id)
        map.Erase(id);
    EXPECT_EQ(map.GetCache().GetBucketCount(), 256u) << "erasing only marks buckets";
    map.Update(1000u, 1);
    EXPECT_EQ(map.GetCache().GetBucketCount(), 32u);
    EXPECT_EQ(map.GetCache().GetDeletedCount(), 0u);
    EXPECT_EQ(*map.Find(100u, &kFallback), 100u);
    EXPECT_EQ(*map.Find(1000u, &kFallback), 1u);
}

// Two readers and one writer; a reader never holds a table across two frame ends, which the
// writer (the main thread of this test) waits for before it ends a frame.
TEST(TextureIdMap, ReadersNeverMissAnIdWhileAWriterGrowsAndShrinksTheTable)
{
    LabelAllocationCounter labels(kMemGfxDevice);
    {
        EndOfFrameCallbackQueue frames;
        TextureIdMap map(&frames);
        constexpr uint32_t kStable = 64;
        // Odd values are never 0, the value that counts as absent, and each id has its own, so a
        // value read from the wrong entry is noticed.
        for (uint32_t id = 1; id <= kStable; ++id)
            map.Update(id, uint64_t(id) * 2 + 1);
        constexpr int kReaders = 2;
        constexpr int kWriterOperations = 200000;
        std::atomic<uint32_t> frame{1};
        std::atomic<uint32_t> readerFrame[kReaders];
        std::atomic<bool> stop{false};
        std::atomic<uint64_t> missed{0}, wrong{0}, lookups{0};
        // 0 is below the first frame number, so the writer's first wait lasts until both readers
        // have started.
        for (std::atomic<uint32_t>& f : readerFrame)
            f.store(0);
        std::vector<std::thread> readers;
        for (int r = 0; r < kReaders; ++r)
            readers.emplace_back([&, r] {
                uint64_t done = 0;
                uint32_t volatileId = 1000;
                while (!stop.load(std::memory_order_acquire) || done < 400000)
                {
                    // Published before the lookups of a pass. The pointers live for one pass, so
                    // this also tells the writer that those from earlier frames are gone.
                    readerFrame[r].store(frame.load(std::memory_order_acquire), std::memory_order_release);
                    const uint32_t stable = 1 + uint32_t(done % kStable);
                    const uint64_t* v = map.Find(stable, &kFallback);
                    if (v == &kFallback)
                        missed.fetch_add(1, std::memory_order_relaxed);
                    else if (TextureIdMap::Cache::Load(v) != uint64_t(stable) * 2 + 1)
                        wrong.fetch_add(1, std::memory_order_relaxed);
                    const uint64_t* other = map.Find(volatileId, &kFallback);
                    if (other != &kFallback)
                    {
                        // The writer may erase this id between Find and Load, so 0 is accepted as
                        // well as the matching value.
                        const uint64_t value = TextureIdMap::Cache::Load(other);
                        if (value != 0 && value != uint64_t(volatileId) * 2 + 1)
                            wrong.fetch_add(1, std::memory_order_relaxed);
                    }
                    volatileId = volatileId >= 3000 ? 1000 : volatileId + 1;
                    done += 2;
                    if (stop.load(std::memory_order_acquire) && done >= 400000)
                        break;
                }
                // Compares above any frame number, so a finished reader can't hold up the writer.
                readerFrame[r].store(UINT32_MAX, std::memory_order_release);
                lookups.fetch_add(done);
            });
        uint32_t id = 1000;
        for (int op = 0; op < kWriterOperations; ++op)
        {
            // Fill up to 2000 volatile ids, then empty them again: the table grows and shrinks.
            if ((op / 4000) % 2 == 0)
                map.Update(id, uint64_t(id) * 2 + 1);
            else
                map.Erase(id);
            // Ids run from 1000 to 3000, and the 4000 operations of a phase go round them almost
            // twice, so a phase reaches every one.
            id = id >= 3000 ? 1000 : id + 1;
            if (op % 1000 == 999)
            {
                const uint32_t current = frame.load();
                // Waits until both readers have begun a pass in the current frame. They may still
                // hold a table retired in it, which this frame end leaves allocated.
                for (std::atomic<uint32_t>& f : readerFrame)
                    while (f.load(std::memory_order_acquire) < current)
                        std::this_thread::yield();
                frames.Run();
                frame.store(current + 1, std::memory_order_release);
            }
        }
        stop.store(true, std::memory_order_release);
        for (std::thread& t : readers)
            t.join();
        EXPECT_EQ(missed.load(), 0u);
        EXPECT_EQ(wrong.load(), 0u);
        // Each reader makes at least 400000 lookups, so 2 * 400000 + 200000 writer operations
        // reach the bound.
        EXPECT_GE(lookups.load() + kWriterOperations, 1000000u);
        // A table that was just retired needs two frame ends; the readers have been joined, so no
        // wait is needed.
        frames.Run();
        frames.Run();
    }
    EXPECT_EQ(labels.Live(), 0) << "every retired table was freed";
}
} // namespace
