// AsyncOperation: the base of scene loads, resource loads, asset-unload and web-request
// operations. Reference counted and shared between the main thread and loading threads; holds
// the managed wrapper's handle, released when the last reference goes.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Memory/MemoryManager.h"

class AsyncOperation
{
public:
    explicit AsyncOperation(MemLabelId label) : m_Label(label) {}
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    virtual ~AsyncOperation();                      // 0, 1
    virtual bool IsDone() = 0;                      // 2
    virtual float GetProgress() = 0;                // 3
    virtual int32_t GetStoredValue() { return 0; }  // 4: the operation's priority, where it keeps one
    virtual void SetStoredValue(int32_t) {}         // 5

    // Starts at one reference; the last Release destroys the operation under its label.
    void Retain() { m_ReferenceCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int GetReferenceCount() const { return m_ReferenceCount.load(std::memory_order_relaxed); }

    void SetManagedHandle(int64_t handle) { m_ManagedHandle = handle; }
    int64_t GetManagedHandle() const { return m_ManagedHandle; }
    MemLabelId GetMemoryLabel() const { return m_Label; }

private:
    std::atomic<int> m_ReferenceCount{1};
    int64_t m_ManagedHandle = 0;
    MemLabelId m_Label;
};
