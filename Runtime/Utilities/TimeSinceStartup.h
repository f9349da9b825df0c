// The process's start-up clock: monotonic seconds since its first reading. Any thread.
#pragma once

// Seconds of a monotonic clock since the first call, which reads 0 and records the start.
double GetTimeSinceStartup();
