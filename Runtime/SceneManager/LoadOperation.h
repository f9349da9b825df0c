// LoadOperation: the defaults the object model gives the loading machinery's operations (scene
// loads and the unloading of unused assets derive from it). Created on the main thread, then
// shared with the loading thread through its reference count.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/Misc/AsyncOperation.h"

class LoadOperation : public AsyncOperation
{
public:
    // A buffer an operation keeps until it is destroyed, in a singly linked list.
    struct OwnedBuffer
    {
        OwnedBuffer* next;
        void* data;
        MemLabelId dataLabel;
        bool ownsData;
    };

    LoadOperation(MemLabelId label, int32_t storedValue = 0);
    // Releases the name, both buffer lists and the instance-id array, in that order.
    ~LoadOperation() override;

    int32_t GetStoredValue() override { return m_StoredValue; }
    void SetStoredValue(int32_t value) override { m_StoredValue = value; }

    virtual void ReportTimings(float performMs, float integrateMs, float slicedMs, float totalMs) {}
    // Integrates loaded objects within the budget; true when nothing is left.
    virtual bool IntegrateStep(int budgetMs) = 0;
    virtual bool RequiresImmediateCompletion() { return false; }
    virtual bool LetsLoadingContinue() { return true; }
    virtual core::string GetDebugName() { return core::string(); }

    // The list takes the entry (allocated under the operation's label) and, when ownsData, its data.
    void AddEarlyIntegrationBuffer(void* data, MemLabelId dataLabel, bool ownsData) { Push(m_EarlyIntegrationBuffers, data, dataLabel, ownsData); }
    void AddLateIntegrationBuffer(void* data, MemLabelId dataLabel, bool ownsData) { Push(m_LateIntegrationBuffers, data, dataLabel, ownsData); }

    core::string& GetName() { return m_Name; }
    dynamic_array<int32_t>& GetInstanceIDs() { return m_InstanceIDs; }

private:
    void Push(OwnedBuffer*& head, void* data, MemLabelId dataLabel, bool ownsData);
    void FreeBuffers(OwnedBuffer*& head);

    core::string m_Name;
    OwnedBuffer* m_EarlyIntegrationBuffers = nullptr;
    OwnedBuffer* m_LateIntegrationBuffers = nullptr;
    dynamic_array<int32_t> m_InstanceIDs;
    int32_t m_StoredValue;
};
