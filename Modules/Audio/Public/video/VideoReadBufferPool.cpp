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

struct ClassList
{
    PoolSpinLock lock;
    std::vector<PooledBuffer> entries; // oldest first; reused from the back, trimmed from the front
};

struct Pool
{
    ClassList classes[VideoReadBufferPool::kClassCount];
    std::atomic<int32_t> pooled{0};
    std::mutex timerLock;
    std::shared_ptr<DispatchTimerSource> timer;
    std::atomic<bool> timerRunning{false}; // mirrors `timer`, for the release path's check without the lock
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
        pool.pooled.fetch_sub(1, std::memory_order_acq_rel);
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
    if (pool.pooled.fetch_add(1, std::memory_order_acq_rel) + 1 == 1)
        UpdateTrimTimer();
}

void ReleaseData(void* buffer, size_t length)
{
    Release(static_cast<uint8_t*>(buffer), length);
}

void UpdateTrimTimer()
{
    Pool& pool = ThePool();
    // A running timer with buffers pooled stays as it is. A tick that finds the pool empty decides
    // under the lock again, reading the count there, so a release racing it keeps its timer.
    if (pool.timerRunning.load(std::memory_order_acquire) && pool.pooled.load(std::memory_order_acquire) > 0)
        return;
    std::lock_guard<std::mutex> lock(pool.timerLock);
    if (pool.pooled.load(std::memory_order_acquire) <= 0)
    {
        if (pool.timer)
        {
            pool.timer->Cancel();
            pool.timer.reset();
            pool.timerRunning.store(false, std::memory_order_release);
        }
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
            pool.pooled.fetch_sub(1, std::memory_order_acq_rel);
            ++removed;
        }
        list.entries.erase(list.entries.begin(), list.entries.begin() + static_cast<std::ptrdiff_t>(removed));
        for (PooledBuffer& entry : list.entries)
            ++entry.age;
        list.lock.Unlock();
        for (uint8_t* buffer : collected)
            FreeBuffer(buffer);
        collected.clear();
    }
    if (pool.pooled.load(std::memory_order_acquire) == 0)
        UpdateTrimTimer();
}

int PooledCount()
{
    return ThePool().pooled.load(std::memory_order_acquire);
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
        pool.pooled.fetch_sub(static_cast<int32_t>(list.entries.size()), std::memory_order_acq_rel);
        list.entries.clear();
        list.lock.Unlock();
    }
    for (uint8_t* buffer : collected)
        FreeBuffer(buffer);
    UpdateTrimTimer();
}
} // namespace VideoReadBufferPool
