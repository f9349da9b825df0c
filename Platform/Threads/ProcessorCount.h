// How many processors the process may use, which sizes every thread pool and parallel pass: the
// job workers, the background workers, the transform and skinning passes, the managed collector's
// markers and worker pool. An override (set-up argument or the environment variable
// "ONDREL_PROCESSOR_COUNT") lets tests and users choose it. Call from any thread; set the
// override before the pools are created.
#pragma once

#include <string>

// Name of the environment variable read when no override is set.
extern const char* const kProcessorCountEnvironmentVariable;

// The override when one is set, else a valid "ONDREL_PROCESSOR_COUNT", else
// GetUsableProcessorCount(). An invalid environment value is reported on stderr once and ignored.
int GetProcessorCount();

// The processors this process may run on: the processors of its affinity mask, lowered to a CPU
// quota of its control group (cgroup v2 "cpu.max", or v1 "cpu.cfs_quota_us" over
// "cpu.cfs_period_us", rounded up) when one is set anywhere on its path; at least 1. Ignores the
// overrides. Read afresh on each call.
int GetUsableProcessorCount();

// The count the system reports for the whole machine, ignoring affinity, quotas and overrides
// (at least 1). A device fact, not a pool size.
int GetOnlineProcessorCount();

// count > 0 sets the override; 0 or less clears it.
void SetProcessorCountOverride(int count);

namespace ProcessorCountDetail
{
// The processors a CPU quota allows, read below fileSystemRoot ("" for the real one) from
// "/proc/self/cgroup", "/proc/self/mountinfo" and the control-group files they lead to; the
// smallest limit on the group's path wins. 0 when no quota is set or nothing can be read.
int ReadControlGroupProcessorLimit(const std::string& fileSystemRoot);

// ⌈quota ÷ period⌉, at least 1; 0 for no limit (quota ≤ 0 or period ≤ 0).
int ProcessorsForQuota(long long quota, long long period);
}
