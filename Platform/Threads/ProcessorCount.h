// The number of online processors, which sizes the job system's worker pool. An override (set-up
// argument or the environment variable "ONDREL_PROCESSOR_COUNT") lets tests and users choose it.
// Call from any thread; set the override before the job system is created.
#pragma once

// Name of the environment variable read when no override is set.
extern const char* const kProcessorCountEnvironmentVariable;

// The override when one is set, else a valid "ONDREL_PROCESSOR_COUNT", else the online processor
// count (at least 1). An invalid environment value is reported on stderr once and ignored.
int GetProcessorCount();

// The count the system reports, ignoring every override (at least 1).
int GetOnlineProcessorCount();

// count > 0 sets the override; 0 or less clears it.
void SetProcessorCountOverride(int count);
