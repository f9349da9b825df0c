// The player's platform answers that need no engine state beyond the build settings: the boot
// clock and the preferred rendering interfaces. Main thread (the clock: any thread).
#pragma once

#include <cstdint>

// Reads one clock in nanoseconds (tests inject their own).
using PlayerClockReader = uint64_t (*)();

// Seconds since the machine booted, from the kernel's boot clock, which counts suspended time
// and never moves with the wall clock.
double GetTimeSinceBoot();
// Replaces the boot-clock reader; null restores the kernel's. Returns the previous reader.
PlayerClockReader SetBootClockReader(PlayerClockReader reader);

// Writes at most `maximum` rendering-interface ids (2, 3, 4) in the build settings' order;
// 2 alone when nothing usable is listed. Returns the count written (0 only for no room).
int GetRenderingAPIPreferences(int maximum, int* out);
