// 64-byte records from a writer thread to a reader thread: the threaded stream buffer against a
// mutex + condition-variable std::deque channel.
#include <benchmark/benchmark.h>

#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "Runtime/Threads/ThreadedStreamBuffer.h"

namespace
{
constexpr int kRecords = 200000;
using Record = std::array<unsigned char, 64>;

void BM_StreamRecords64_Engine(benchmark::State& state)
{
    // One buffer serves all iterations, each of which reads as many records as it writes. An
    // iteration moves 200000 * 64 = 12.8 million bytes, nearly 49 times the buffer's size.
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 256 * 1024, kMemDefault);
    uint64_t checksum = 0;
    for (auto _ : state)
    {
        std::thread reader([&] {
            for (int i = 0; i < kRecords; ++i)
            {
                // The record is read in place, without a copy, so ReleaseRead must come after the
                // last use of the reference.
                const Record& record = *static_cast<const Record*>(buffer.ReserveRead(sizeof(Record), 4));
                checksum += record[0];
                buffer.ReleaseRead();
            }
        });
        Record record{};
        for (int i = 0; i < kRecords; ++i)
        {
            record[0] = static_cast<unsigned char>(i);
            // The bytes must be in place before SubmitWrite hands them to the reader.
            std::memcpy(buffer.ReserveWrite(sizeof(Record), 4), record.data(), sizeof(Record));
            buffer.SubmitWrite();
        }
        // The reader alone writes the checksum; joining makes its value visible here and ends the
        // iteration only when every record is read.
        reader.join();
    }
    benchmark::DoNotOptimize(checksum);
    state.SetItemsProcessed(state.iterations() * kRecords);
}
// Real time, because the reader's CPU time is not part of the main thread's.
BENCHMARK(BM_StreamRecords64_Engine)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_StreamRecords64_Baseline(benchmark::State& state)
{
    std::mutex mutex;
    std::condition_variable ready;
    // The deque has no size limit, so this writer never waits for room.
    std::deque<Record> channel;
    uint64_t checksum = 0;
    for (auto _ : state)
    {
        std::thread reader([&] {
            for (int i = 0; i < kRecords; ++i)
            {
                std::unique_lock<std::mutex> lock(mutex);
                // The condition covers both a notification sent before the wait began and a
                // wake-up without one.
                ready.wait(lock, [&] { return !channel.empty(); });
                checksum += channel.front()[0];
                channel.pop_front();
            }
        });
        Record record{};
        for (int i = 0; i < kRecords; ++i)
        {
            record[0] = static_cast<unsigned char>(i);
            {
                // The inner scope releases the mutex before notify_one, so the woken reader does
                // not run straight into a lock still held.
                std::lock_guard<std::mutex> lock(mutex);
                channel.push_back(record);
            }
            ready.notify_one();
        }
        reader.join();
    }
    benchmark::DoNotOptimize(checksum);
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_StreamRecords64_Baseline)->UseRealTime()->Unit(benchmark::kMillisecond);
}
