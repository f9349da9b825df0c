/*
 * Exercises a byte stream between one writer and one reader. Each side reserves space, uses the
 * returned pointer and publishes with SubmitWrite or ReleaseRead. Both sides work out record
 * positions for themselves, so they must ask for the same sizes and alignments in the same order.
 * The threaded mode reuses a fixed block and makes a side wait when it runs full or empty; the
 * growable mode records into one block, which a read-only buffer can replay. The sleep test
 * observes waiting through callbacks that set the global counters and flags.
 */
#include "Runtime/Threads/ThreadedStreamBuffer.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "Tests/Runtime/Logging/ConsoleCapture.h"

namespace
{
TEST(ThreadedStreamBuffer, ModesLargestChunkAndSideLayout)
{
    ThreadedStreamBuffer threaded(ThreadedStreamBuffer::kModeThreaded, 1000, kMemDefault);
    EXPECT_EQ(threaded.GetMode(), ThreadedStreamBuffer::kModeThreaded);
    // A chunk may take half of a threaded buffer, here 1000 / 2. The other two modes don't lap, so
    // their limit is INT_MAX.
    EXPECT_EQ(threaded.GetLargestChunk(), 500u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(threaded.GetReadDataPointer()) % 64, 0u);

    ThreadedStreamBuffer growable(ThreadedStreamBuffer::kModeGrowable, 0, kMemDefault);
    EXPECT_EQ(growable.GetLargestChunk(), uint32_t(INT_MAX));
    const char block[8] = {};
    ThreadedStreamBuffer readOnly(block, sizeof(block));
    EXPECT_EQ(readOnly.GetMode(), ThreadedStreamBuffer::kModeReadOnly);
    EXPECT_EQ(readOnly.GetLargestChunk(), uint32_t(INT_MAX));
    EXPECT_EQ(readOnly.GetReadDataPointer(), block);
}

TEST(ThreadedStreamBuffer, ARecordThatDoesNotFitStartsTheNextLapOnBothSides)
{
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 64, kMemDefault);
    const char* start = static_cast<const char*>(buffer.GetReadDataPointer());

    char* w = static_cast<char*>(buffer.ReserveWrite(40));
    ASSERT_EQ(w, start);
    std::memset(w, 1, 40);
    buffer.SubmitWrite();
    const char* r = static_cast<const char*>(buffer.ReserveRead(40));
    ASSERT_EQ(r, start);
    buffer.ReleaseRead();

    // 40 more bytes would pass the end at offset 40: both sides restart at offset 0.
    w = static_cast<char*>(buffer.ReserveWrite(40));
    ASSERT_EQ(w, start);
    std::memset(w, 2, 40);
    buffer.SubmitWrite();
    r = static_cast<const char*>(buffer.ReserveRead(40));
    ASSERT_EQ(r, start);
    EXPECT_EQ(r[39], 2);
    buffer.ReleaseRead();

    // Alignment is applied before the fit test, the same way on both sides: from offset 40,
    // 16-byte alignment fits at 48, and 32-byte alignment (offset 64) wraps to 0.
    w = static_cast<char*>(buffer.ReserveWrite(4, 16));
    EXPECT_EQ(w, start + 48);
    buffer.SubmitWrite();
    EXPECT_EQ(static_cast<const char*>(buffer.ReserveRead(4, 16)), w);
    buffer.ReleaseRead();
    // The previous record ended at 52. Rounding up to 32 gives 64, the end of the buffer, so this
    // one goes to offset 0.
    w = static_cast<char*>(buffer.ReserveWrite(4, 32));
    EXPECT_EQ(w, start);
    buffer.SubmitWrite();
    EXPECT_EQ(static_cast<const char*>(buffer.ReserveRead(4, 32)), w);
    buffer.ReleaseRead();
}

TEST(ThreadedStreamBuffer, TotalsKeepWorkingPastFourGibibytes)
{
    // Half-buffer reservations without copying: 2^32 bytes pass in a few thousand steps, and the
    // 32-bit totals wrap on the way.
    constexpr uint32_t kSize = 1u << 20;
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, kSize, kMemDefault);
    // Each step moves 2^19 bytes, so 8192 steps reach 2^32 and the 16 extra ones run beyond the
    // wrap.
    const uint64_t steps = (uint64_t(1) << 32) / (kSize / 2) + 16;
    for (uint64_t i = 0; i < steps; ++i)
    {
        uint32_t* w = static_cast<uint32_t*>(buffer.ReserveWrite(kSize / 2));
        ASSERT_NE(w, nullptr);
        w[0] = uint32_t(i);
        buffer.SubmitWrite();
        const uint32_t* r = static_cast<const uint32_t*>(buffer.ReserveRead(kSize / 2));
        ASSERT_EQ(r, w);
        ASSERT_EQ(r[0], uint32_t(i));
        // Releasing in every step leaves room for the next half, so one thread can play both sides
        // without waiting on itself.
        buffer.ReleaseRead();
    }
}

TEST(ThreadedStreamBuffer, StreamingDataArrivesIntactWhileTheReaderConsumes)
{
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 256, kMemDefault);
    const uint32_t largest = buffer.GetLargestChunk();
    struct Record
    {
        uint32_t size;
        uint32_t alignment;
    };
    // A chunk is half of 256, so the sizes are 384, 391, 1, 128, 0 and 643 bytes. Three exceed the
    // whole buffer and must pass in pieces, two of them with an uneven rest, and one record is
    // empty.
    const Record records[] = {{3 * largest, 4}, {3 * largest + 7, 16}, {1, 1}, {largest, 64}, {0, 4}, {5 * largest + 3, 8}};
    constexpr int kRepeats = 50;

    std::vector<std::vector<unsigned char>> sent;
    for (int repeat = 0; repeat < kRepeats; ++repeat)
        for (const Record& record : records)
        {
            std::vector<unsigned char> bytes(record.size);
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<unsigned char>(i * 31 + repeat + record.size);
            sent.push_back(bytes);
        }

    std::vector<std::vector<unsigned char>> received;
    // The reader has to run alongside the writer: a record larger than the buffer can't be written
    // to its end until earlier pieces have been released.
    std::thread reader([&] {
        size_t index = 0;
        for (int repeat = 0; repeat < kRepeats; ++repeat)
            for (const Record& record : records)
            {
                std::vector<unsigned char> bytes(record.size);
                buffer.ReadStreamingData(bytes.data(), record.size, record.alignment);
                received.push_back(bytes);
                ++index;
            }
    });
    size_t index = 0;
    for (int repeat = 0; repeat < kRepeats; ++repeat)
        for (const Record& record : records)
            buffer.WriteStreamingData(sent[index++].data(), record.size, record.alignment);
    reader.join();
    ASSERT_EQ(received.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i)
        ASSERT_EQ(received[i], sent[i]) << "record " << i;
}

namespace
{
// The notifications are plain functions without a context argument, so their results go into
// globals that the test resets before use.
std::atomic<int> g_ReaderSleeps{0};
std::atomic<int> g_WriterSleeps{0};
std::atomic<bool> g_ReaderAsleep{false};
std::atomic<bool> g_WriterAsleep{false};

// A nonzero argument marks going to sleep, zero marks waking. The count rises before the flag is
// set, so a thread that sees the flag also sees the count.
void ReaderSleeping(int sleeping)
{
    if (sleeping)
        g_ReaderSleeps.fetch_add(1);
    g_ReaderAsleep.store(sleeping != 0);
}

void WriterSleeping(int sleeping)
{
    if (sleeping)
        g_WriterSleeps.fetch_add(1);
    g_WriterAsleep.store(sleeping != 0);
}
}

TEST(ThreadedStreamBuffer, ASleepingSideIsWokenByTheOthersNextPublish)
{
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 64, kMemDefault);
    buffer.SetReaderSleepNotification(&ReaderSleeping);
    buffer.SetWriterSleepNotification(&WriterSleeping);
    g_ReaderSleeps = 0;
    g_WriterSleeps = 0;

    // The reader finds nothing, spins, sleeps; the next publish wakes it.
    std::atomic<uint32_t> value{0};
    std::thread reader([&] { value.store(buffer.ReadValueType<uint32_t>()); buffer.ReleaseRead(); });
    // Publishing waits for the flag, so the value arrives after the reader has announced its sleep
    // and not during its first spin.
    while (!g_ReaderAsleep.load())
        std::this_thread::yield();
    buffer.WriteValueType<uint32_t>(0xC0FFEEu);
    buffer.SubmitWrite();
    reader.join();
    EXPECT_EQ(value.load(), 0xC0FFEEu);
    EXPECT_GE(g_ReaderSleeps.load(), 1);

    // The writer finds the buffer full, sleeps; the reader's next release wakes it.
    std::thread writer([&] {
        for (uint32_t i = 0; i < 32; ++i)
        {
            buffer.WriteValueType<uint32_t>(i);
            buffer.SubmitWrite();
        }
    });
    while (!g_WriterAsleep.load())
        std::this_thread::yield();
    for (uint32_t i = 0; i < 32; ++i)
    {
        EXPECT_EQ(buffer.ReadValueType<uint32_t>(), i);
        buffer.ReleaseRead();
    }
    writer.join();
    EXPECT_GE(g_WriterSleeps.load(), 1);
}

TEST(ThreadedStreamBuffer, PingPongThroughATinyBufferLosesNoWakeUp)
{
    // Both sides keep running dry and filling up, so they sleep and wake over and over.
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 32, kMemDefault);
    // The 32-byte buffer holds at most eight values. A lost wake-up would appear as a hang, a lost
    // or repeated value as a wrong sum.
    constexpr uint32_t kCount = 50000;
    uint64_t sum = 0;
    std::thread reader([&] {
        for (uint32_t i = 0; i < kCount; ++i)
        {
            sum += buffer.ReadValueType<uint32_t>();
            buffer.ReleaseRead();
        }
    });
    for (uint32_t i = 0; i < kCount; ++i)
    {
        buffer.WriteValueType<uint32_t>(i);
        buffer.SubmitWrite();
    }
    reader.join();
    EXPECT_EQ(sum, uint64_t(kCount) * (kCount - 1) / 2);
}

TEST(ThreadedStreamBuffer, GrowableSizes)
{
    struct Case
    {
        std::vector<uint32_t> reserves;
        uint32_t size;
    };
    // The cases fit one rule: grow to the larger of the bytes needed and twice the old size, but
    // to no less than 4096. After 5000, one more byte needs 5001 and gets 10000; 4 + 4096 needs
    // 4100 and gets 8192.
    const Case cases[] = {
        {{5000}, 5000},
        {{5000, 1}, 10000},
        {{5001}, 5001},
        {{4}, 4096},
        {{4, 4096}, 8192},
    };
    for (const Case& c : cases)
    {
        ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeGrowable, 0, kMemDefault);
        for (uint32_t n : c.reserves)
            ASSERT_NE(buffer.ReserveWrite(n, 1), nullptr);
        EXPECT_EQ(buffer.GetBufferSize(), c.size) << "after " << c.reserves.size() << " reserves starting with " << c.reserves[0];
    }
}

TEST(ThreadedStreamBuffer, GrowableRecordingReplaysThroughAReadOnlyBuffer)
{
    ThreadedStreamBuffer recording(ThreadedStreamBuffer::kModeGrowable, 0, kMemDefault);
    // The second pass records other values into the reset buffer, so data left from the first pass
    // would be noticed.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (uint32_t i = 0; i < 3000; ++i)
            recording.WriteValueType<uint32_t>(i + pass);
        recording.SubmitWrite();
        EXPECT_EQ(recording.GetAllocatedSize(), 3000u * 4u);

        // The replay reads the recording's own memory, so the recording isn't reset until the
        // replay has finished.
        ThreadedStreamBuffer replay(recording.GetReadDataPointer(), recording.GetAllocatedSize());
        for (uint32_t i = 0; i < 3000; ++i)
            ASSERT_EQ(replay.ReadValueType<uint32_t>(), i + pass);
        recording.ResetGrowable();
        EXPECT_EQ(recording.GetAllocatedSize(), 0u);
    }
}

TEST(ThreadedStreamBuffer, RequestsThatCanNeverBeServedAreRefused)
{
    ConsoleCapture log;
    ThreadedStreamBuffer threaded(ThreadedStreamBuffer::kModeThreaded, 64, kMemDefault);
    // 65 bytes can never fit into 64, so waiting for space would never end; the call returns null
    // and logs the reason.
    EXPECT_EQ(threaded.ReserveWrite(65), nullptr);
    EXPECT_NE(log.console.find("larger than the buffer"), std::string::npos);
    EXPECT_EQ(threaded.ReserveRead(65), nullptr);
    // Refusals leave the stream usable.
    threaded.WriteValueType<uint32_t>(5);
    threaded.SubmitWrite();
    EXPECT_EQ(threaded.ReadValueType<uint32_t>(), 5u);

    const uint32_t block[2] = {1, 2};
    ThreadedStreamBuffer readOnly(block, sizeof(block));
    EXPECT_EQ(readOnly.ReserveWrite(4), nullptr);
    EXPECT_NE(log.console.find("read-only"), std::string::npos);
    EXPECT_EQ(readOnly.ReadValueType<uint32_t>(), 1u);
    EXPECT_EQ(readOnly.ReadValueType<uint32_t>(), 2u);
    EXPECT_EQ(readOnly.ReserveRead(4), nullptr); // past the end: reported, never a wait
    EXPECT_NE(log.console.find("passes the 8 bytes written"), std::string::npos);

    // One byte above 1 GiB is refused at construction: the buffer has size 0, and even a small
    // reservation then returns null.
    ThreadedStreamBuffer tooLarge(ThreadedStreamBuffer::kModeThreaded, (1u << 30) + 1, kMemDefault);
    EXPECT_EQ(tooLarge.GetBufferSize(), 0u);
    EXPECT_EQ(tooLarge.ReserveWrite(4), nullptr);
}
}
