#include "Modules/Audio/Public/video/VideoReadBufferPool.h"

#include <atomic>
#include <bit>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Foundation/DispatchTimer.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
constexpr uint64_t kTrimIntervalNanoseconds = 1000000000ull;

// A pointer-sized lock word: taken by compare-and-swap from 0, the processor yielded between tries.
class PoolSpinLock
{
public:
    void Lock()
    {
        intptr_t expected = 0;
        while (!m_Word.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
        {
            expected = 0;
            std::this_thread::yield();
        }
    }
    void Unlock() { m_Word.store(0, std::memory_order_release); }

private:
    std::atomic<intptr_t> m_Word{0};
};

struct PooledBuffer
{
    uint8_t* buffer;
    uint32_t age;
};

// A class's entries, oldest first; reused from the back, trimmed from the front. Its size is the
// class's share of the pooled count, kept under the class's lock: a pooled count of its own would
// cost every acquire and release a second read-modify-write.
struct ClassList
{
    PoolSpinLock lock;
    std::vector<PooledBuffer> entries;
};

struct Pool
{
    ClassList classes[VideoReadBufferPool::kClassCount];
    std::mutex timerLock;
    std::shared_ptr<DispatchTimerSource> timer;
    // Mirrors `timer` for the release path, which reads it without the lock: a release that finds
    // it false starts the timer. Cleared before a stop counts the lists a last time (see
    // UpdateTrimTimer), so a release never both sees it set and stays unseen by that count.
    std::atomic<bool> timerRunning{false};
};

// Made on first use and kept to the end of the process: buffers may come back from any thread,
// also while the engine shuts down.
Pool& ThePool()
{
    static Pool* pool = new Pool();
    return *pool;
}

void FreeBuffer(uint8_t* buffer)
{
    ONDREL_FREE(kMemVideo, buffer);
}

// Buffers in every class, each counted under its lock.
int CountPooled(Pool& pool)
{
    int count = 0;
    for (ClassList& list : pool.classes)
    {
        list.lock.Lock();
        count += static_cast<int>(list.entries.size());
        list.lock.Unlock();
    }
    return count;
}
} // namespace

namespace VideoReadBufferPool
{
int ClassOf(uint64_t length)
{
    if (length > kLargestBuffer)
        return -1;
    if (length <= kSmallestBuffer)
        return 0; // also a release that carried no data: every pooled buffer holds a class 0 buffer's bytes
    return static_cast<int>(std::bit_width(length - 1)) - 17;
}

uint8_t* Acquire(uint64_t length)
{
    const int sizeClass = ClassOf(length);
    if (sizeClass < 0)
        return static_cast<uint8_t*>(ONDREL_MALLOC_ALIGNED_NULL(kMemVideo, length, 16));
    Pool& pool = ThePool();
    ClassList& list = pool.classes[sizeClass];
    list.lock.Lock();
    if (!list.entries.empty())
    {
        uint8_t* buffer = list.entries.back().buffer;
        list.entries.pop_back();
        list.lock.Unlock();
        return buffer;
    }
    list.lock.Unlock();
    return static_cast<uint8_t*>(ONDREL_MALLOC_ALIGNED_NULL(kMemVideo, ClassBytes(sizeClass), 16));
}

void Release(uint8_t* buffer, uint64_t length)
{
    if (buffer == nullptr)
        return;
    const int sizeClass = ClassOf(length);
    if (sizeClass < 0)
    {
        FreeBuffer(buffer);
        return;
    }
    Pool& pool = ThePool();
    ClassList& list = pool.classes[sizeClass];
    list.lock.Lock();
    list.entries.push_back(PooledBuffer{buffer, 0});
    list.lock.Unlock();
    // The first buffer of an empty pool starts the timer; later ones find it running.
    if (!pool.timerRunning.load(std::memory_order_acquire))
        UpdateTrimTimer();
}

void ReleaseData(void* buffer, size_t length)
{
    Release(static_cast<uint8_t*>(buffer), length);
}

void UpdateTrimTimer()
{
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.timerLock);
    if (CountPooled(pool) <= 0)
    {
        if (!pool.timer)
            return;
        // A release that still saw the timer running pushed its buffer under a class lock that
        // this count takes after the flag is cleared, so the count finds it; one that comes after
        // sees the flag cleared and starts the timer again itself.
        pool.timerRunning.store(false, std::memory_order_seq_cst);
        if (CountPooled(pool) > 0)
        {
            pool.timerRunning.store(true, std::memory_order_release);
            return;
        }
        pool.timer->Cancel();
        pool.timer.reset();
        return;
    }
    if (!pool.timer)
    {
        pool.timer = DispatchTimerSource::Create(DispatchQueuePriority::kLow, kTrimIntervalNanoseconds, kTrimIntervalNanoseconds, &Trim);
        pool.timer->Resume();
        pool.timerRunning.store(true, std::memory_order_release);
    }
}

void Trim()
{
    Pool& pool = ThePool();
    std::vector<uint8_t*> collected;
    int remainingInPool = 0;
    for (ClassList& list : pool.classes)
    {
        list.lock.Lock();
        if (list.entries.empty())
        {
            list.lock.Unlock();
            continue;
        }
        size_t removed = 0;
        const size_t count = list.entries.size();
        while (removed < count)
        {
            const uint32_t remaining = static_cast<uint32_t>(count - removed);
            const uint32_t threshold = remaining >= 9 ? 1u : 10u - remaining;
            if (list.entries[removed].age <= threshold)
                break;
            collected.push_back(list.entries[removed].buffer);
            ++removed;
        }
        list.entries.erase(list.entries.begin(), list.entries.begin() + static_cast<std::ptrdiff_t>(removed));
        for (PooledBuffer& entry : list.entries)
            ++entry.age;
        remainingInPool += static_cast<int>(list.entries.size());
        list.lock.Unlock();
        for (uint8_t* buffer : collected)
            FreeBuffer(buffer);
        collected.clear();
    }
    if (remainingInPool == 0)
        UpdateTrimTimer();
}

int PooledCount()
{
    return CountPooled(ThePool());
}

int PooledCountInClass(int sizeClass)
{
    if (sizeClass < 0 || sizeClass >= kClassCount)
        return 0;
    ClassList& list = ThePool().classes[sizeClass];
    list.lock.Lock();
    const int count = static_cast<int>(list.entries.size());
    list.lock.Unlock();
    return count;
}

int AgesInClass(int sizeClass, uint32_t* ages, int capacity)
{
    if (sizeClass < 0 || sizeClass >= kClassCount)
        return 0;
    ClassList& list = ThePool().classes[sizeClass];
    list.lock.Lock();
    const int count = static_cast<int>(list.entries.size());
    for (int i = 0; i < count && i < capacity; ++i)
        ages[i] = list.entries[static_cast<size_t>(i)].age;
    list.lock.Unlock();
    return count;
}

bool IsTrimTimerRunning()
{
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.timerLock);
    return pool.timer != nullptr;
}

void FreeAll()
{
    Pool& pool = ThePool();
    std::vector<uint8_t*> collected;
    for (ClassList& list : pool.classes)
    {
        list.lock.Lock();
        for (const PooledBuffer& entry : list.entries)
            collected.push_back(entry.buffer);
        list.entries.clear();
        list.lock.Unlock();
    }
    for (uint8_t* buffer : collected)
        FreeBuffer(buffer);
    UpdateTrimTimer();
}
} // namespace VideoReadBufferPool
