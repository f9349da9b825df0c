// Releases that other threads (the managed finaliser above all) hand to the main thread: each
// is a function and its argument, run in queue order at the start of the next frame's first
// delayed-call pass, where the scripting bridge drains its queued work. Queueing: any thread.
#pragma once

#include <cstddef>

using MainThreadReleaseFunction = void (*)(void* data);

void QueueMainThreadRelease(MainThreadReleaseFunction release, void* data);
// Runs and forgets every queued release; releases queued meanwhile wait for the next drain.
// Main thread.
void DrainMainThreadReleases();
size_t GetQueuedMainThreadReleaseCount();
