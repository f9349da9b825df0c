/*
 * Exercises a read-write lock through its 64-bit state word, which holds the counts of active
 * readers, waiting readers and writers. The tests with queued threads poll those counts until a
 * thread is known to wait and then release the lock, so they need no timed sleeps. Each test ends
 * by expecting the word to be 0, meaning every count was given back.
 */
#include "Runtime/Threads/ReadWriteLock.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{
using RW = ReadWriteLock;

// Takes a plain function pointer, so the lambdas passed in can't capture. A state that never comes
// shows up as a hang.
void SpinUntil(const RW& lock, bool (*condition)(uint64_t))
{
    while (!condition(lock.GetState()))
        std::this_thread::yield();
}
} // namespace

TEST(ReadWriteLock, StateWordFieldsCountReadersAndWriters)
{
    RW lock;
    lock.ReadLock();
    lock.ReadLock();
    EXPECT_EQ(lock.GetState(), 2u);
    EXPECT_EQ(RW::ActiveReaders(lock.GetState()), 2u);
    lock.ReadUnlock();
    lock.ReadUnlock();
    EXPECT_EQ(lock.GetState(), 0u);

    lock.WriteLock();
    // The writer count starts at bit 42, so one writer with no readers reads as exactly 2^42.
    EXPECT_EQ(lock.GetState(), uint64_t(1) << 42);
    lock.WriteUnlock();
    EXPECT_EQ(lock.GetState(), 0u);
}

TEST(ReadWriteLock, ReadersArrivingUnderAWriterWaitAndAreAllWokenTogether)
{
    RW lock;
    lock.WriteLock();
    std::atomic<int> reading{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back([&] {
            lock.ReadLock();
            reading.fetch_add(1);
            lock.ReadUnlock();
        });
    SpinUntil(lock, [](uint64_t s) { return RW::WaitingReaders(s) == 3; });
    EXPECT_EQ(RW::ActiveReaders(lock.GetState()), 0u);
    EXPECT_EQ(reading.load(), 0);

    lock.WriteUnlock();
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(reading.load(), 3);
    EXPECT_EQ(lock.GetState(), 0u);
}

TEST(ReadWriteLock, WriterWaitsForTheLastReaderAndBlocksNewReaders)
{
    RW lock;
    lock.ReadLock();
    std::atomic<bool> written{false};
    std::thread writer([&] {
        lock.WriteLock();
        written = true;
        lock.WriteUnlock();
    });
    // A writer is counted on arrival, while the first reader still holds the lock; the count
    // doesn't mean it owns it.
    SpinUntil(lock, [](uint64_t s) { return RW::Writers(s) == 1; });
    EXPECT_FALSE(written.load());

    // A reader arriving now queues behind the counted writer.
    std::thread lateReader([&] {
        lock.ReadLock();
        EXPECT_TRUE(written.load());
        lock.ReadUnlock();
    });
    SpinUntil(lock, [](uint64_t s) { return RW::WaitingReaders(s) == 1; });

    lock.ReadUnlock();
    writer.join();
    lateReader.join();
    EXPECT_EQ(lock.GetState(), 0u);
}

TEST(ReadWriteLock, ContendedWritersAndReadersNeverOverlap)
{
    RW lock;
    int shared[2] = {0, 0};
    std::atomic<bool> torn{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i)
            {
                // For each t this holds for 500 of the 2000 rounds, so the four threads make 4 *
                // 500 = 2000 writes.
                if ((i + t) % 4 == 0)
                {
                    RW::AutoWriteLock write(lock);
                    ++shared[0];
                    ++shared[1];
                }
                else
                {
                    RW::AutoReadLock read(lock);
                    if (shared[0] != shared[1])
                        torn = true;
                }
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_FALSE(torn.load());
    EXPECT_EQ(shared[0], 2000);
    EXPECT_EQ(lock.GetState(), 0u);
}
