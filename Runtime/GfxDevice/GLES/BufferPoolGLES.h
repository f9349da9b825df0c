// The process-wide pool of DataBufferGLES: buffers their owners let go wait here until the GPU has
// finished the frames that used them (learnt from GL fence syncs, or by a fixed lag without them),
// are offered again for requests of a close size, and are deleted after staying unused for long.
// Used only by the thread that drives the device; no lock.
#pragma once

#include <GLES3/gl32.h>

#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include "Runtime/GfxDevice/GLES/BuffersGLES.h"

class DataBufferPoolGLES
{
public:
    static constexpr uint32_t kFirstFrame = 4;
    static constexpr uint32_t kPruneInterval = 10;

    /// The pool, created on first call.
    static DataBufferPoolGLES& Get();
    /// Deletes every pending and free buffer and the pool (the device's destructor calls it).
    static void Destroy();
    /// Whether the pool exists.
    static bool Exists();

    /// A buffer of at least `size` bytes of the usage: a free one up to 1.5 x size (at least 64
    /// bytes; usage 9 only of exactly that size), else a new one. With `allocate` it has storage
    /// and its first `size` bytes are zero.
    DataBufferGLES* Acquire(uint64_t size, int usage, bool allocate);
    /// Free at once, or pending while in flight.
    void Release(DataBufferGLES* buffer);
    /// Once per frame: retire signalled fences (or advance the completed frame), fence this frame,
    /// count the frame, free pending buffers no longer in flight and prune every tenth frame.
    void AdvanceFrame();

    uint32_t GetCurrentFrame() const { return m_CurrentFrame; }
    uint32_t GetLastCompletedFrame() const { return m_LastCompletedFrame; }
    size_t GetPendingCount() const { return m_Pending.size(); }
    size_t GetFreeCount(int usage) const;
    size_t GetFenceCount() const { return m_Fences.size(); }
    /// The in-flight rule: current frame >= last use and last completed frame < last use.
    bool IsInFlight(const DataBufferGLES& buffer) const
    {
        const uint32_t lastUse = buffer.GetLastUseFrame();
        return m_CurrentFrame >= lastUse && m_LastCompletedFrame < lastUse;
    }
    bool IsFree(const DataBufferGLES* buffer) const;
    bool IsPending(const DataBufferGLES* buffer) const;

    // For tests: the frame counters as a long-running device would have them.
    void SetFramesForTesting(uint32_t current, uint32_t completed)
    {
        m_CurrentFrame = current;
        m_LastCompletedFrame = completed;
    }

    DataBufferPoolGLES() = default;
    ~DataBufferPoolGLES();
    DataBufferPoolGLES(const DataBufferPoolGLES&) = delete;
    DataBufferPoolGLES& operator=(const DataBufferPoolGLES&) = delete;

    using FreeList = DataBufferFreeListGLES;
    struct Fence
    {
        GLsync sync = nullptr;
        uint32_t frame = 0;
    };

private:
    void Prune();
    FreeList& FreeListOf(int usage);
    void AddFree(DataBufferGLES* buffer);

    uint32_t m_CurrentFrame = kFirstFrame;
    uint32_t m_LastCompletedFrame = 0;
    std::vector<DataBufferGLES*> m_Pending;
    FreeList m_Free[kDataBufferUsageCount + 1]; // the last list takes invalid usages
    std::list<Fence> m_Fences;
};
