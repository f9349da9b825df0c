/*
 * Passes bytes from an output stream to an input stream through a ring buffer that both ends
 * share. Write copies in what fits and Read copies out what is there, both under the buffer's
 * mutex. A reader that finds nothing leaves a callback, which the next write that stores bytes, or
 * Close, takes out and calls once.
 */
#include "Platform/Foundation/BoundStreamPair.h"

#include <algorithm>
#include <mutex>
#include <vector>

struct BoundStreamBuffer
{
    std::mutex mutex;
    std::vector<uint8_t> ring;
    // Index of the oldest byte; the next write goes to (start + count) % ring size.
    size_t start = 0;
    size_t count = 0;
    bool closed = false;
    std::function<void()> onData; // the waiting reader's wake-up

    // At least one byte, since the positions are taken modulo the size.
    explicit BoundStreamBuffer(size_t size) : ring(std::max<size_t>(size, 1)) {}
};

NSInputStream::ReadResult NSInputStream::Read(uint8_t* bytes, size_t capacity, size_t& read, std::function<void()> onData)
{
    read = 0;
    std::lock_guard<std::mutex> lock(m_Buffer->mutex);
    BoundStreamBuffer& buffer = *m_Buffer;
    if (buffer.count == 0)
    {
        if (buffer.closed)
            return ReadResult::kEnd;
        // Stored under the same lock as the empty check, so no write can slip in between and leave
        // the reader waiting. A later empty read replaces it.
        buffer.onData = std::move(onData);
        return ReadResult::kEmpty;
    }
    const size_t size = buffer.ring.size();
    const size_t take = std::min(capacity, buffer.count);
    // At most two runs, split where the ring wraps: with size 8, start 6 and 5 bytes to take, it
    // copies 2, then 3 from index 0, and start ends at 3.
    for (size_t copied = 0; copied < take;)
    {
        const size_t run = std::min(take - copied, size - buffer.start);
        std::copy_n(buffer.ring.data() + buffer.start, run, bytes + copied);
        copied += run;
        buffer.start = (buffer.start + run) % size;
    }
    buffer.count -= take;
    read = take;
    return ReadResult::kData;
}

NSOutputStream::~NSOutputStream()
{
    Close(); // a reader must never wait for a writer that is gone
}

long NSOutputStream::Write(const uint8_t* bytes, size_t length)
{
    if (!m_Open || m_Closed)
        return -1;
    std::function<void()> wake;
    size_t take = 0;
    {
        std::lock_guard<std::mutex> lock(m_Buffer->mutex);
        BoundStreamBuffer& buffer = *m_Buffer;
        const size_t size = buffer.ring.size();
        // A full buffer gives 0, which tells the writer to try later, unlike the -1 of a stream
        // that can't be written.
        take = std::min(length, size - buffer.count);
        size_t end = (buffer.start + buffer.count) % size;
        for (size_t copied = 0; copied < take;)
        {
            const size_t run = std::min(take - copied, size - end);
            std::copy_n(bytes + copied, run, buffer.ring.data() + end);
            copied += run;
            end = (end + run) % size;
        }
        buffer.count += take;
        if (take > 0)
        {
            wake = std::move(buffer.onData);
            // A moved-from std::function has an unspecified state, so it is cleared to keep the
            // callback from running twice.
            buffer.onData = nullptr;
        }
    }
    // Called after the lock is released, so the callback can Read from the same pair without
    // deadlock.
    if (wake)
        wake();
    return static_cast<long>(take);
}

void NSOutputStream::Close()
{
    if (m_Closed)
        return;
    m_Closed = true;
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(m_Buffer->mutex);
        m_Buffer->closed = true;
        wake = std::move(m_Buffer->onData);
        m_Buffer->onData = nullptr;
    }
    if (wake)
        wake();
}

void CreateBoundStreamPair(size_t bufferSize, NSRef<NSInputStream>& input, NSRef<NSOutputStream>& output)
{
    // Both ends share ownership, so buffered bytes stay readable after the output stream is gone.
    auto buffer = std::make_shared<BoundStreamBuffer>(bufferSize);
    input = MakeNSRef<NSInputStream>(buffer);
    output = MakeNSRef<NSOutputStream>(buffer);
}
