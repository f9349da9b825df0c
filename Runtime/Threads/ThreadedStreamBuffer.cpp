/*
 * Passes a byte stream from one writer to one reader through a ring, and also serves as a growable
 * buffer or a reader over a finished block. Each side reserves space by moving its own position,
 * and the other side sees this only when SubmitWrite or ReleaseRead stores the running total,
 * which is wrapBase plus position. When a reservation passes the known end, an overflow handler
 * wraps, grows, or spins and then sleeps. No record boundaries are stored, so the reader must
 * repeat the writer's sizes and alignments in the same order for both to wrap at the same place.
 */
#include "Runtime/Threads/ThreadedStreamBuffer.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Threads/FullMemoryFence.h"

namespace
{
constexpr uint32_t kBufferAlignment = 64;

inline uint32_t AlignUp(uint32_t position, uint32_t alignment)
{
    // Covers 0 as well, which would divide by zero below.
    if (alignment <= 1)
        return position;
    // Position 13 with alignment 8 gives 20 & ~7 = 16. The mask works only for powers of two, and
    // the range test keeps the sum from wrapping.
    if ((alignment & (alignment - 1)) == 0 && position <= UINT32_MAX - alignment)
        return (position + alignment - 1) & ~(alignment - 1);
    // Alignment 12 takes position 13 to 24 / 12 * 12 = 24. A result too large for 32 bits becomes
    // UINT32_MAX, which the INT_MAX checks of the callers then refuse.
    const uint64_t aligned = (static_cast<uint64_t>(position) + alignment - 1) / alignment * alignment;
    return aligned > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(aligned);
}

// Totals are 32-bit and wrap; their differences are read as signed values, which stay within a
// lap or two of each other.
inline uint32_t ClampedDistance(uint32_t a, uint32_t b, uint32_t limit)
{
    // The signed difference survives a wrap of the totals: a = 5 and b = 4294967290 are 11 apart,
    // not billions.
    const int32_t distance = static_cast<int32_t>(a - b);
    if (distance <= 0)
        return 0;
    return static_cast<uint32_t>(distance) < limit ? static_cast<uint32_t>(distance) : limit;
}
}

ThreadedStreamBuffer::ThreadedStreamBuffer(Mode mode, uint32_t size, MemLabelId label) : ThreadedStreamBuffer(label)
{
    Create(mode, size);
}

ThreadedStreamBuffer::ThreadedStreamBuffer(MemLabelId label)
{
    // Must come before Create, whose Reset frees whatever the buffer and semaphore pointers hold.
    Clear();
    m_Label = label;
    m_ReaderSleepNotification = nullptr;
    m_WriterSleepNotification = nullptr;
    m_ReaderIdleHook = nullptr;
    m_ReaderHook.store(nullptr, std::memory_order_relaxed);
}

ThreadedStreamBuffer::ThreadedStreamBuffer(const void* block, uint32_t size) : ThreadedStreamBuffer(kMemDefault)
{
    // The block is borrowed: m_Buffer stays null, so Reset does not free it, and the caller must
    // keep it alive while it is read.
    m_Mode = kModeReadOnly;
    m_LargestChunk = INT_MAX;
    m_Reader.buffer = static_cast<char*>(const_cast<void*>(block));
    m_Reader.end = size;
    m_Reader.size = size;
    // Counts the whole block as produced, so that ReadableEnd returns its size.
    m_ProducedTotal.store(size, std::memory_order_relaxed);
}

ThreadedStreamBuffer::~ThreadedStreamBuffer()
{
    // Not the virtual Reset: a derived class is already gone here.
    ThreadedStreamBuffer::Reset();
}

// Leaves an empty read-only buffer that refuses writes. The label, the hooks and the sleep
// notifications are kept, so they survive Reset and Create.
void ThreadedStreamBuffer::Clear()
{
    m_Mode = kModeReadOnly;
    m_LargestChunk = INT_MAX;
    m_Buffer = nullptr;
    m_WriterSemaphore = nullptr;
    m_ReaderSemaphore = nullptr;
    m_ConsumedTotal.store(0, std::memory_order_relaxed);
    m_ProducedTotal.store(0, std::memory_order_relaxed);
    m_ReadSafeTotal = 0;
    for (Side* side : {&m_Reader, &m_Writer})
    {
        side->buffer = nullptr;
        side->position = 0;
        side->end = 0;
        side->size = 0;
        side->wrapBase = 0;
        side->othersWaiting.store(0, std::memory_order_relaxed);
    }
}

// Frees the semaphores and the memory, so neither side may be using the buffer or sleeping on it.
void ThreadedStreamBuffer::Reset()
{
    if (m_Buffer != nullptr)
        FreeMemory(m_Buffer, m_Label);
    ONDREL_DELETE(m_WriterSemaphore, kMemThread);
    ONDREL_DELETE(m_ReaderSemaphore, kMemThread);
    Clear();
}

void ThreadedStreamBuffer::SetBuffer(char* buffer, uint32_t size)
{
    m_Buffer = buffer;
    m_Reader.buffer = buffer;
    m_Reader.size = size;
    m_Writer.buffer = buffer;
    m_Writer.size = size;
    // Only the writer's end is raised. The reader's end stays, because new memory holds nothing to
    // read until the produced total says so.
    m_Writer.end = size;
}

void ThreadedStreamBuffer::Create(Mode mode, uint32_t size)
{
    // Drops the old contents first, so a refused mode leaves the cleared state.
    Reset();
    if (mode != kModeThreaded && mode != kModeReadOnly && mode != kModeGrowable)
    {
        ErrorString(Format("ThreadedStreamBuffer: unknown mode %d; the buffer stays empty and read-only", int(mode)));
        return;
    }
    if (mode == kModeThreaded && size > kMaxThreadedSize)
    {
        ErrorString(Format("ThreadedStreamBuffer: a threaded buffer of %u bytes is larger than %u; the buffer is left empty", size, kMaxThreadedSize));
        size = 0;
    }
    m_Mode = mode;
    if (size > 0)
    {
        char* buffer = static_cast<char*>(AllocateMemory(size, kBufferAlignment, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
        if (buffer != nullptr)
            SetBuffer(buffer, size);
    }
    if (mode == kModeThreaded)
    {
        m_WriterSemaphore = ONDREL_NEW(PlatformSemaphore, kMemThread)();
        m_ReaderSemaphore = ONDREL_NEW(PlatformSemaphore, kMemThread)();
    }
    // Half the ring, so one streamed piece can be read while the next is written: 1000 bytes allow
    // pieces of 500. An empty ring gives 0, which the streaming methods test for.
    m_LargestChunk = mode == kModeThreaded ? m_Writer.size / 2 : INT_MAX;
}

uint32_t ThreadedStreamBuffer::GetAllocatedSize() const
{
    // For a growable buffer this is the bytes reserved so far, not its capacity.
    return m_Mode == kModeGrowable ? m_Writer.position : m_Writer.size;
}

void ThreadedStreamBuffer::ResetGrowable()
{
    // The memory is kept, so writing allocates again only past the present size.
    m_Writer.position = 0;
    m_Writer.wrapBase = 0;
    m_ProducedTotal.store(0, std::memory_order_release);
}

// ---------------------------------------------------------------------------------------------
// Publishing and waking

void ThreadedStreamBuffer::WakeReader()
{
    // The reader raises this count before it re-checks the produced total, so after the barrier
    // one of the two sides always sees the other.
    if (m_Writer.othersWaiting.load(std::memory_order_seq_cst) != 0 && m_Writer.othersWaiting.exchange(0) != 0 && m_ReaderSemaphore != nullptr)
        m_ReaderSemaphore->Signal();
}

void ThreadedStreamBuffer::WakeWriter()
{
    // m_Reader.othersWaiting counts waiting writers. The plain load spares the exchange when
    // nobody waits, and the exchange lets just one caller take the count and signal.
    if (m_Reader.othersWaiting.load(std::memory_order_seq_cst) != 0 && m_Reader.othersWaiting.exchange(0) != 0 && m_WriterSemaphore != nullptr)
        m_WriterSemaphore->Signal();
}

// A sequentially consistent store is the full barrier on both sides of the total: the data
// written before it is visible first, and the waiting count read after it cannot move ahead.
void ThreadedStreamBuffer::SubmitWrite()
{
    // Publishes everything reserved so far, so the data must be filled in before this call. With
    // wrapBase 512 and position 40 the total is 552.
    m_ProducedTotal.store(m_Writer.wrapBase + m_Writer.position, std::memory_order_seq_cst);
    WakeReader();
}

void ThreadedStreamBuffer::ReleaseRead()
{
    // Gives back everything read so far: the writer may now overwrite bytes that earlier
    // ReserveRead pointers refer to.
    m_ConsumedTotal.store(m_Reader.wrapBase + m_Reader.position, std::memory_order_seq_cst);
    WakeWriter();
}

void ThreadedStreamBuffer::SendWriteSignal()
{
    // Signals without looking at the waiting count. The wait loops test the totals again after
    // waking, so an extra signal only costs another pass.
    if (m_ReaderSemaphore != nullptr)
        m_ReaderSemaphore->Signal();
}

void ThreadedStreamBuffer::SendReadSignal()
{
    if (m_WriterSemaphore != nullptr)
        m_WriterSemaphore->Signal();
}

// ---------------------------------------------------------------------------------------------
// Writer

void* ThreadedStreamBuffer::ReserveWrite(uint32_t size, uint32_t alignment)
{
    if (m_Mode == kModeReadOnly)
    {
        ErrorString("ThreadedStreamBuffer: cannot write to a read-only buffer");
        return nullptr;
    }
    // Such a record could never fit, and waiting for the space would not end.
    if (m_Mode == kModeThreaded && size > m_Writer.size)
    {
        ErrorString(Format("ThreadedStreamBuffer: a reservation of %u bytes is larger than the buffer (%u bytes) and is refused",
            size, m_Writer.size));
        return nullptr;
    }
    uint32_t position = AlignUp(m_Writer.position, alignment);
    // Summed in 64 bits so that a huge size cannot wrap round and pass the check.
    uint64_t end64 = static_cast<uint64_t>(position) + size;
    if (end64 > INT_MAX)
    {
        ErrorString(Format("ThreadedStreamBuffer: a reservation of %u bytes passes the largest buffer size", size));
        return nullptr;
    }
    uint32_t end = static_cast<uint32_t>(end64);
    // The end seen last is only a lower limit, so the shared total is read only when it is passed.
    // The handler may move both position and end to the next lap.
    if (end > m_Writer.end && !HandleWriteOverflow(position, end))
        return nullptr;
    m_Writer.position = end;
    return m_Writer.buffer + position;
}

uint32_t ThreadedStreamBuffer::WritableEnd() const
{
    // The writer may run up to one buffer ahead of what the reader has consumed.
    const uint32_t consumed = m_ConsumedTotal.load(std::memory_order_acquire);
    // Counted from the start of the writer's lap. In a ring of 100 with wrapBase 100, consumed 60
    // allows writing up to offset 60, and consumed 130 gives 130, cut to 100.
    return ClampedDistance(consumed + m_Writer.size, m_Writer.wrapBase, m_Writer.size);
}

bool ThreadedStreamBuffer::Grow(uint32_t end)
{
    // Doubling keeps the number of reallocations low during many small writes. The INT_MAX cap
    // still holds the request, as ReserveWrite has refused any larger end.
    uint64_t newSize = static_cast<uint64_t>(m_Writer.size) * 2;
    const uint32_t atLeast = end > kMinGrowSize ? end : kMinGrowSize;
    if (atLeast > newSize)
        newSize = atLeast;
    if (newSize > INT_MAX)
        newSize = INT_MAX;
    char* buffer = static_cast<char*>(ReallocateMemory(m_Buffer, static_cast<size_t>(newSize), kBufferAlignment, m_Label,
        kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (buffer == nullptr)
    {
        ErrorString(Format("ThreadedStreamBuffer: could not grow the buffer to %llu bytes", static_cast<unsigned long long>(newSize)));
        return false;
    }
    // The block may have moved, so pointers from earlier reservations must not be used after
    // growth.
    SetBuffer(buffer, static_cast<uint32_t>(newSize));
    return true;
}

bool ThreadedStreamBuffer::HandleWriteOverflow(uint32_t& position, uint32_t& end)
{
    if (m_Mode == kModeGrowable)
        return Grow(end);

    // What was written since the last submission must be visible before this side waits: the
    // reader may need exactly that data before it can free the space asked for.
    const uint32_t writtenTotal = m_Writer.wrapBase + m_Writer.position;
    // In a ring of 100, 20 bytes at position 90 would end at 110, so they take offsets 0 to 20 and
    // wrapBase rises by 100. The ten skipped bytes still count in the totals.
    if (end > m_Writer.size)
    {
        // The record does not fit before the end: it starts the next lap at offset 0.
        end -= position;
        position = 0;
        m_Writer.position = 0;
        m_Writer.wrapBase += m_Writer.size;
    }
    uint32_t consumedSeen = m_ConsumedTotal.load(std::memory_order_acquire);
    m_Writer.end = WritableEnd();
    if (m_Writer.end < end)
    {
        ++m_WriterWaits;
        // Skipped when the last submission already covers everything written.
        if (m_ProducedTotal.load(std::memory_order_relaxed) != writtenTotal)
        {
            m_ProducedTotal.store(writtenTotal, std::memory_order_seq_cst);
            WakeReader();
        }
    }
    // A short wait ends here without the cost of a sleep.
    for (int spin = 0; spin < kSpinsBeforeSleep && m_Writer.end < end; ++spin)
    {
        Thread::YieldProcessor();
        consumedSeen = m_ConsumedTotal.load(std::memory_order_acquire);
        m_Writer.end = WritableEnd();
    }
    while (m_Writer.end < end)
    {
        // The count is raised before the total is read again, while the reader stores its total
        // before it reads the count. One of them must therefore notice the other, and whoever
        // takes the count gives the single signal that the wait below uses up.
        m_Reader.othersWaiting.fetch_add(1, std::memory_order_seq_cst);
        FullMemoryFence();
        if (m_ConsumedTotal.load(std::memory_order_seq_cst) != consumedSeen)
        {
            // The reader moved on meanwhile: balance the semaphore so the wait below returns.
            if (m_Reader.othersWaiting.exchange(0) != 0)
                m_WriterSemaphore->Signal();
        }
        WakeReader();
        if (m_WriterSleepNotification != nullptr)
            m_WriterSleepNotification(1);
        m_WriterSemaphore->WaitForSignal();
        if (m_WriterSleepNotification != nullptr)
            m_WriterSleepNotification(0);
        // The reader may have freed less than is needed, so the space is measured again and the
        // loop may sleep once more.
        consumedSeen = m_ConsumedTotal.load(std::memory_order_acquire);
        m_Writer.end = WritableEnd();
    }
    return true;
}

void ThreadedStreamBuffer::WriteStreamingData(const void* data, uint32_t size, uint32_t alignment, uint32_t chunkSize)
{
    if (chunkSize == 0 || chunkSize > m_LargestChunk)
        chunkSize = m_LargestChunk;
    // With a chunk of 0 each piece would be empty and the loop would never advance.
    if (chunkSize == 0 && size > 0)
    {
        ErrorString("ThreadedStreamBuffer: cannot stream data through an empty buffer");
        return;
    }
    WriteValueType<uint32_t>(size);
    const uint32_t pieceAlignment = alignment < 5 ? 4 : alignment;
    const char* source = static_cast<const char*>(data);
    for (uint32_t offset = 0; offset < size;)
    {
        // With a chunk of 512, 1200 bytes go out as 512, 512 and 176.
        const uint32_t piece = size - offset < chunkSize ? size - offset : chunkSize;
        void* destination = ReserveWrite(piece, pieceAlignment);
        if (destination == nullptr)
            return;
        std::memcpy(destination, source + offset, piece);
        // Submitting each piece lets the reader free its space, so the data may be larger than the
        // whole ring.
        SubmitWrite();
        offset += piece;
    }
    // Needed for a size of 0, where the loop does not run and the size field would stay
    // unpublished.
    SubmitWrite();
}

// ---------------------------------------------------------------------------------------------
// Reader

const void* ThreadedStreamBuffer::ReserveRead(uint32_t size, uint32_t alignment)
{
    if (m_Mode == kModeThreaded && size > m_Reader.size)
    {
        ErrorString(Format("ThreadedStreamBuffer: a read of %u bytes is larger than the buffer (%u bytes) and is refused",
            size, m_Reader.size));
        return nullptr;
    }
    uint32_t position = AlignUp(m_Reader.position, alignment);
    const uint64_t end64 = static_cast<uint64_t>(position) + size;
    if (end64 > INT_MAX)
    {
        ErrorString(Format("ThreadedStreamBuffer: a read of %u bytes passes the largest buffer size", size));
        return nullptr;
    }
    uint32_t end = static_cast<uint32_t>(end64);
    if (end > m_Reader.end && !HandleReadOverflow(position, end))
        return nullptr;
    m_Reader.position = end;
    // Points into the buffer itself, so use or copy the data before the space is released.
    return m_Reader.buffer + position;
}

uint32_t ThreadedStreamBuffer::ReadableEnd() const
{
    // Counted from the reader's own lap: in a ring of 100 with wrapBase 100, produced 130 allows
    // reading up to offset 30, and produced 230 is cut to 100.
    return ClampedDistance(m_ProducedTotal.load(std::memory_order_acquire), m_Reader.wrapBase, m_Reader.size);
}

bool ThreadedStreamBuffer::HandleReadOverflow(uint32_t& position, uint32_t& end)
{
    if (m_Mode != kModeThreaded)
    {
        // One thread, or a finished block: nobody will write what is missing.
        m_Reader.end = ReadableEnd();
        // A growable buffer may have had more submitted since the end was last read.
        if (end <= m_Reader.end)
            return true;
        ErrorString(Format("ThreadedStreamBuffer: a read up to byte %u passes the %u bytes written", end, m_Reader.end));
        return false;
    }

    // When every earlier read is done with, the reader may give up everything before this one,
    // including the bytes the writer skipped to wrap this value to the start.
    const bool earlierReadsDone = m_ReadSafeTotal == m_Reader.wrapBase + m_Reader.position;
    // The same test as on the writer's side, so both skip the same tail. The read position changes
    // here, which is why earlierReadsDone is worked out before it.
    if (end > m_Reader.size)
    {
        end -= position;
        position = 0;
        m_Reader.position = 0;
        m_Reader.wrapBase += m_Reader.size;
    }
    uint32_t producedSeen = m_ProducedTotal.load(std::memory_order_acquire);
    m_Reader.end = ReadableEnd();
    int spins = 0;
    while (m_Reader.end < end)
    {
        if (ReaderHook hook = m_ReaderHook.load(std::memory_order_acquire))
            hook(this);
        if (m_ReaderIdleHook != nullptr)
        {
            // True from the idle hook restarts the spin count, so the reader does not go to sleep
            // while the hook keeps returning true.
            if (m_ReaderIdleHook())
                spins = 0;
            else
                Thread::YieldProcessor();
        }
        if (++spins >= kSpinsBeforeSleep)
        {
            spins = 0;
            // The writer's handshake mirrored: raise the count, read the total again, and signal
            // itself if data arrived in between and the writer has not taken the count.
            m_Writer.othersWaiting.fetch_add(1, std::memory_order_seq_cst);
            FullMemoryFence();
            if (m_ProducedTotal.load(std::memory_order_seq_cst) != producedSeen)
            {
                if (m_Writer.othersWaiting.exchange(0) != 0)
                    m_ReaderSemaphore->Signal();
            }
            // Only the reader writes the consumed total, so a relaxed read of it is exact.
            const uint32_t safe = earlierReadsDone ? m_Reader.wrapBase + position : m_ReadSafeTotal;
            // Space is given back before sleeping, as the writer may be waiting for it while this
            // side waits for data. In a ring of 100, a read wrapped from offset 90 releases up to
            // total 100, the skipped tail included. The signed test keeps the total from moving
            // backwards.
            if (static_cast<int32_t>(safe - m_ConsumedTotal.load(std::memory_order_relaxed)) > 0)
                m_ConsumedTotal.store(safe, std::memory_order_seq_cst);
            WakeWriter();
            if (m_ReaderSleepNotification != nullptr)
                m_ReaderSleepNotification(1);
            if (ReaderHook hook = m_ReaderHook.load(std::memory_order_acquire))
                hook(this);
            m_ReaderSemaphore->WaitForSignal();
            if (ReaderHook hook = m_ReaderHook.load(std::memory_order_acquire))
                hook(this);
            if (m_ReaderSleepNotification != nullptr)
                m_ReaderSleepNotification(0);
        }
        producedSeen = m_ProducedTotal.load(std::memory_order_acquire);
        m_Reader.end = ReadableEnd();
    }
    return true;
}

void ThreadedStreamBuffer::ReadStreamingData(void* destination, uint32_t size, uint32_t alignment, uint32_t chunkSize)
{
    // Chunk size and alignment must match the writer's call, since each piece decides for itself
    // where to wrap.
    if (chunkSize == 0 || chunkSize > m_LargestChunk)
        chunkSize = m_LargestChunk;
    if (chunkSize == 0 && size > 0)
    {
        ErrorString("ThreadedStreamBuffer: cannot stream data through an empty buffer");
        return;
    }
    // Steps over the size field without using its value: the loop goes by the caller's size, which
    // must equal the size written.
    if (ReserveRead(sizeof(uint32_t), 4) == nullptr)
        return;
    const uint32_t pieceAlignment = alignment < 5 ? 4 : alignment;
    char* target = static_cast<char*>(destination);
    for (uint32_t offset = 0; offset < size;)
    {
        const uint32_t piece = size - offset < chunkSize ? size - offset : chunkSize;
        const void* source = ReserveRead(piece, pieceAlignment);
        if (source == nullptr)
            return;
        // A null destination skips the data but still consumes it, which keeps the stream in step.
        if (target != nullptr)
            std::memcpy(target + offset, source, piece);
        ReleaseRead();
        offset += piece;
    }
    // Releases the size field when size is 0 and no piece was read.
    ReleaseRead();
}
