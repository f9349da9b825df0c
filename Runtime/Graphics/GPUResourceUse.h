// A use record of a GPU resource: callers that hand a resource to the device for later work
// (through GfxDevice::AddGPUResourceUse) count a use, and the thread that finishes with it drops
// the use again. At the last use the resource is released through the record's release function
// and the record returns to a process-wide free list for the next AcquireGPUResourceUse. Any
// thread may add or drop uses.
#pragma once

#include <atomic>
#include <cstdint>

struct GPUResourceUse
{
    using ReleaseFunc = void (*)(void* resource);

    std::atomic<int32_t> useCount{0};
    ReleaseFunc release = nullptr;
    void* resource = nullptr;
    GPUResourceUse* nextFree = nullptr; // free-list link (only while the record is free)
};

// A record with one use of `resource` (taken from the free list when it has one).
GPUResourceUse* AcquireGPUResourceUse(void* resource, GPUResourceUse::ReleaseFunc release);
// Adds one use.
void AddGPUResourceUseCount(GPUResourceUse* use);
// Drops one use; at the last one releases the resource and frees the record (null: nothing).
void ReleaseGPUResourceUse(GPUResourceUse* use);
// Records on the free list (tests).
size_t GetFreeGPUResourceUseCount();
// Frees the records on the free list (runtime clean-up, tests).
void PurgeFreeGPUResourceUses();
