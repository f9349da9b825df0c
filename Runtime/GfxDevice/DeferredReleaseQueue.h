// Releases that must wait for the GPU: each entry names an object, the function that frees it
// and the GPU fence after which the GPU no longer reads it. Created at device initialisation
// when the caps ask for it; processed at frame end and when pending job fences are synced.
// Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class DeferredReleaseQueue
{
public:
    using ReleaseFunc = void (*)(void* object);

    DeferredReleaseQueue() : m_Entries(kMemGfxDevice) {}
    // Frees what is still queued (the device is going away with its GPU work).
    ~DeferredReleaseQueue();

    void Add(void* object, ReleaseFunc release, GPUFence fence);
    // Frees every entry whose fence the real device reports done, releasing the fence after it.
    void Process();
    size_t GetCount() const { return m_Entries.size(); }

private:
    struct Entry
    {
        void* object;
        ReleaseFunc release;
        GPUFence fence;
    };
    dynamic_array<Entry> m_Entries;
};

void CreateDeferredReleaseQueue();
void DestroyDeferredReleaseQueue();
// Null unless the caps asked for the queue.
DeferredReleaseQueue* GetDeferredReleaseQueue();
