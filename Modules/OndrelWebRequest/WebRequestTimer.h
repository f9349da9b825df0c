// The web requests' time-out clock: one thread that calls each armed callback once its deadline
// has passed, so a leg whose server stays silent still ends on time. Any thread may arm and
// disarm; callbacks run on the timer's thread, one at a time.
#pragma once

#include <cstdint>

namespace WebRequestTimer
{
using Callback = void (*)(void* data);

/// Calls callback(data) once, `seconds` from now; the id for Disarm (never 0).
uint64_t Arm(double seconds, Callback callback, void* data);
/// Forgets the entry; when its callback is running, waits until it returned. 0 does nothing.
void Disarm(uint64_t id);
} // namespace WebRequestTimer
