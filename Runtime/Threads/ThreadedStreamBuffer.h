// A byte stream from one writer thread to one reader thread through a ring buffer, without
// locks: each side publishes how far it has got and spins, then sleeps, while it waits for the
// other. Also a growable single-thread mode for recording and a read-only mode for replaying.
// Exactly one writer thread and one reader thread; both must reserve the same sizes in the same
// order, so that they wrap at the same points.
#pragma once

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <new>

#include "Runtime/Memory/MemoryLabels.h"

class PlatformSemaphore;

class ThreadedStreamBuffer
{
public:
    enum Mode : int32_t
    {
        kModeThreaded = 0, // writer and reader on different threads
        kModeReadOnly = 1, // reads a block given at construction
        kModeGrowable = 2, // one thread; the buffer grows instead of waiting
    };

    // Spins before a waiting side sleeps on its semaphore.
    static constexpr int kSpinsBeforeSleep = 10000;
    // Largest threaded buffer: the two sides' distance must stay far inside 32-bit arithmetic.
    static constexpr uint32_t kMaxThreadedSize = 1u << 30;
    static constexpr uint32_t kMinGrowSize = 4096;

    typedef void (*SleepNotification)(int sleeping); // 1 before sleeping, 0 after
    typedef bool (*IdleHook)();                       // true when it did useful work
    typedef void (*ReaderHook)(ThreadedStreamBuffer* buffer);

    ThreadedStreamBuffer(Mode mode, uint32_t size, MemLabelId label);
    // Followed by Create.
    explicit ThreadedStreamBuffer(MemLabelId label);
    // Read-only over a block the caller keeps alive.
    ThreadedStreamBuffer(const void* block, uint32_t size);
    virtual ~ThreadedStreamBuffer();
    ThreadedStreamBuffer(const ThreadedStreamBuffer&) = delete;
    ThreadedStreamBuffer& operator=(const ThreadedStreamBuffer&) = delete;

    void Create(Mode mode, uint32_t size);

    // Writer side. A reservation is refused (null, with an error) when it can never fit.
    void* ReserveWrite(uint32_t size, uint32_t alignment = 4);
    // Publishes everything written so far and wakes a sleeping reader.
    void SubmitWrite();
    template <typename T>
    void WriteValueType(const T& value)
    {
        if (void* p = ReserveWrite(sizeof(T), alignof(T) < 4 ? 4 : alignof(T)))
            new (p) T(value);
    }
    // A u32 size field, then the data in pieces of at most chunkSize bytes (0: the largest chunk),
    // each aligned to max(alignment, 4) and published as it is written.
    void WriteStreamingData(const void* data, uint32_t size, uint32_t alignment = 4, uint32_t chunkSize = 0);

    // Reader side. Null (with an error) when the request can never be satisfied.
    const void* ReserveRead(uint32_t size, uint32_t alignment = 4);
    // Publishes everything read so far and wakes a sleeping writer.
    void ReleaseRead();
    // Reader side: nothing before the current read position is in use any more. A reader that
    // has to sleep for data publishes at least this far first (past the bytes skipped to wrap
    // the awaited value when nothing was read since), so that a writer waiting for space is
    // never left waiting on a position the reader holds back.
    void MarkReadSafePoint() { m_ReadSafeTotal = m_Reader.wrapBase + m_Reader.position; }
    template <typename T>
    T ReadValueType()
    {
        const void* p = ReserveRead(sizeof(T), alignof(T) < 4 ? 4 : alignof(T));
        return p != nullptr ? *static_cast<const T*>(p) : T();
    }
    // Reads what WriteStreamingData wrote with the same size, alignment and chunk size; skips the
    // size field. A null destination skips the data.
    void ReadStreamingData(void* destination, uint32_t size, uint32_t alignment = 4, uint32_t chunkSize = 0);

    // Signals the reader's semaphore (after submitting work) / the writer's.
    virtual void SendWriteSignal();
    void SendReadSignal();
    // Rewinds a growable buffer before it is filled again.
    void ResetGrowable();
    // Returns to the empty read-only state, freeing what the buffer owns.
    virtual void Reset();

    // Bytes written in growable mode; otherwise the buffer size.
    uint32_t GetAllocatedSize() const;
    const void* GetReadDataPointer() const { return m_Reader.buffer; }
    Mode GetMode() const { return m_Mode; }
    uint32_t GetLargestChunk() const { return m_LargestChunk; }
    uint32_t GetBufferSize() const { return m_Writer.size; }
    // Writer side: how many reservations found the buffer full and had to wait for the reader.
    uint64_t GetWriterWaitCount() const { return m_WriterWaits; }

    void SetReaderSleepNotification(SleepNotification notification) { m_ReaderSleepNotification = notification; }
    void SetWriterSleepNotification(SleepNotification notification) { m_WriterSleepNotification = notification; }
    void SetReaderIdleHook(IdleHook hook) { m_ReaderIdleHook = hook; }
    void SetReaderHook(ReaderHook hook) { m_ReaderHook.store(hook, std::memory_order_release); }

protected:
    // Makes room for [position, end) on each side, wrapping or waiting (or growing); false when the
    // request can never be satisfied. position and end move when the request wraps.
    virtual bool HandleReadOverflow(uint32_t& position, uint32_t& end);
    virtual bool HandleWriteOverflow(uint32_t& position, uint32_t& end);

private:
    struct alignas(64) Side
    {
        char* buffer;
        uint32_t position;
        uint32_t end;
        uint32_t size;
        uint32_t wrapBase;
        // On the reader's line: writers waiting; on the writer's line: readers waiting.
        std::atomic<int32_t> othersWaiting;
    };
    static_assert(alignof(Side) == 64 && sizeof(Side) == 64, "each side's state fills one cache line");

    void Clear();
    void SetBuffer(char* buffer, uint32_t size);
    uint32_t ReadableEnd() const;
    uint32_t WritableEnd() const;
    void WakeReader();
    void WakeWriter();
    bool Grow(uint32_t end);

    Mode m_Mode;
    uint32_t m_LargestChunk;
    char* m_Buffer; // owned (null for a read-only block)
    MemLabelId m_Label;
    PlatformSemaphore* m_WriterSemaphore;
    PlatformSemaphore* m_ReaderSemaphore;
    alignas(64) std::atomic<uint32_t> m_ConsumedTotal;
    alignas(64) std::atomic<uint32_t> m_ProducedTotal;
    Side m_Reader;
    Side m_Writer;
    SleepNotification m_ReaderSleepNotification;
    SleepNotification m_WriterSleepNotification;
    IdleHook m_ReaderIdleHook;
    std::atomic<ReaderHook> m_ReaderHook;
    uint64_t m_WriterWaits = 0; // written and read by the writer thread only
    uint32_t m_ReadSafeTotal = 0; // written and read by the reader thread only
};
