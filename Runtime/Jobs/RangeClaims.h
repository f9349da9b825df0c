// The ranges of one parallel pass, taken one at a time by every thread that takes part (the
// caller and the pass's jobs), so that a thread that comes late finds the work done instead of
// holding up the others. Each thread first takes the ranges it took in its last pass of the same
// size: when the threads come in time, a range stays with one thread from pass to pass and its
// objects stay in that thread's cache instead of moving to whichever thread takes it next.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Threads/Thread.h"

// What one thread took in its last pass of one kind. Kept by the pass's owner in a thread_local
// (zero-initialised, so it needs no constructor).
struct RangeAffinity
{
    uint32_t ranges; // one bit per range
    int rangeCount;  // the size of that pass
};

class RangeClaims
{
public:
    static constexpr int kMaxRanges = 31;

    // rangeCount in 1…kMaxRanges.
    explicit RangeClaims(int rangeCount) : m_All((uint32_t(1) << rangeCount) - 1), m_RangeCount(rangeCount) {}
    RangeClaims(const RangeClaims&) = delete;
    RangeClaims& operator=(const RangeClaims&) = delete;

    int GetRangeCount() const { return m_RangeCount; }

    // Runs work(range) for every range the calling thread takes, until none is left; records
    // what it took in affinity (a thread that found nothing left keeps its last record).
    template <class Work>
    void TakeAll(RangeAffinity& affinity, Work&& work)
    {
        uint32_t preferred = affinity.rangeCount == m_RangeCount ? affinity.ranges & m_All : 0;
        uint32_t taken = 0;
        for (;;)
        {
            uint32_t candidates = preferred;
            if (candidates == 0)
            {
                candidates = ~m_Claimed.load(std::memory_order_relaxed) & m_All;
                if (candidates == 0)
                    break;
            }
            const uint32_t bit = candidates & (0u - candidates);
            preferred &= ~bit;
            if ((m_Claimed.fetch_or(bit, std::memory_order_relaxed) & bit) != 0)
                continue;
            taken |= bit;
            work(__builtin_ctz(bit));
        }
        if (taken != 0)
            affinity = RangeAffinity{taken, m_RangeCount};
    }

private:
    uint32_t m_All;
    int m_RangeCount;
    // Written by every thread of the pass: on a cache line of its own.
    alignas(64) std::atomic<uint32_t> m_Claimed{0};
};

// Where one job of such a pass is, for its caller's join.
class RangeJobState
{
public:
    enum : int
    {
        kQueued,
        kRunning,
        kFinished
    };

    void Reset() { m_Value.store(kQueued, std::memory_order_relaxed); }
    void Begin() { m_Value.store(kRunning, std::memory_order_relaxed); }
    // The job's last touch of the pass's data: the caller may free it once it has seen this.
    void Finish() { m_Value.store(kFinished, std::memory_order_release); }

    // Waits for the job without putting the caller to sleep for a job that is about to end: once
    // the caller has run out of ranges, a running job holds at most one range's work. A job still
    // queued is run by SyncFence here, and finds nothing left.
    void Join(JobFence& fence) const
    {
        for (int spins = 0; spins < kJoinSpinLimit && !IsFenceDone(fence); ++spins)
        {
            if (m_Value.load(std::memory_order_acquire) == kQueued)
                break;
            Thread::YieldProcessor();
        }
        SyncFence(fence);
        // The job has returned, so this holds at once; the acquire makes everything it wrote
        // visible here whatever the fence itself orders.
        while (m_Value.load(std::memory_order_acquire) != kFinished)
            Thread::YieldProcessor();
    }

    // Waits for the count jobs of one group, whose states stateOf(i) gives, in the same way: the
    // caller spins on each running job (bounded), and once each has finished it does not touch
    // the group again (the queue completes and recycles it by itself). A job still queued is run
    // by SyncFence here, and finds nothing left.
    template <class StateOf>
    static void JoinGroup(JobFence& fence, int count, StateOf&& stateOf)
    {
        bool allFinished = true;
        for (int i = count - 1; i >= 0; --i)
        {
            const RangeJobState& state = stateOf(i);
            int value = state.m_Value.load(std::memory_order_acquire);
            for (int spins = 0; value == kRunning && spins < kJoinSpinLimit; ++spins)
            {
                Thread::YieldProcessor();
                value = state.m_Value.load(std::memory_order_acquire);
            }
            allFinished = allFinished && value == kFinished;
        }
        if (allFinished)
        {
            ClearFenceWithoutSync(fence);
            return;
        }
        SyncFence(fence);
        for (int i = 0; i < count; ++i)
        {
            while (stateOf(i).m_Value.load(std::memory_order_acquire) != kFinished)
                Thread::YieldProcessor();
        }
    }

private:
    // Pause instructions the caller spends on a running job before it sleeps on its fence.
    static constexpr int kJoinSpinLimit = 1 << 15;
    std::atomic<int> m_Value{kQueued};
};
