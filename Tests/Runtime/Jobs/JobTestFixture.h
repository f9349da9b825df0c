// Test fixture: a process-wide job system with a chosen worker count, and a gate that keeps every
// worker busy so that tests can see groups held, running and complete without timing.
#pragma once

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

#include "Platform/Threads/ProcessorCount.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Threads/Thread.h"

class JobSystemTest : public ::testing::Test
{
protected:
    static constexpr int kWorkers = 2;

    void SetUp() override
    {
        SetMainThreadID();
        SetProcessorCountOverride(kWorkers + 1);
        CreateJobSystem();
        ASSERT_EQ(GetJobQueueThreadCount(), kWorkers);
    }

    void TearDown() override
    {
        OpenGate();
        DestroyJobSystem();
        SetProcessorCountOverride(0);
    }

    // Occupies every worker with a job that waits for OpenGate. One job at a time, each given
    // out only once the one before is taken: a worker counts as busy from the moment it takes a
    // job, so the next job's schedule either finds the last idle worker spinning or asleep and
    // wakes it. (One group of kWorkers entries can legitimately be run by a single worker
    // while another falls asleep, and a gate that never opens would then wait for ever.)
    void BlockWorkers()
    {
        m_GateOpen.store(false);
        m_Blocked.store(0);
        for (int i = 0; i < kWorkers; ++i)
        {
            ScheduleJob(m_GateFences[i], &GateOne, this);
            while (m_Blocked.load() < i + 1)
                std::this_thread::yield();
        }
    }

    void OpenGate()
    {
        m_GateOpen.store(true);
        for (JobFence& fence : m_GateFences)
            SyncFence(fence);
    }

    static uint64_t GroupTag(const JobFence& fence) { return fence.group->m_Head.LoadTag(); }

private:
    static void GateOne(void* self)
    {
        JobSystemTest* test = static_cast<JobSystemTest*>(self);
        test->m_Blocked.fetch_add(1);
        while (!test->m_GateOpen.load())
            std::this_thread::yield();
    }

    JobFence m_GateFences[kWorkers];
    std::atomic<bool> m_GateOpen{true};
    std::atomic<int> m_Blocked{0};
};
