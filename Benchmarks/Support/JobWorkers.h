// Benchmark support: restarts the process-wide job system with a given number of workers, for the
// parallel passes measured at more than one worker count (benchmark argument = worker count).
#pragma once

#include "Platform/Threads/ProcessorCount.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Threads/Thread.h"

inline void RestartJobSystemWithWorkers(int workers)
{
    SetMainThreadID();
    DestroyJobSystem();
    SetProcessorCountOverride(workers + 1);
    CreateJobSystem();
}
