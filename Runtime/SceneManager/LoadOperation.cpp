#include "Runtime/SceneManager/LoadOperation.h"

LoadOperation::LoadOperation(MemLabelId label, int32_t storedValue)
    : AsyncOperation(label), m_Name(label), m_InstanceIDs(label), m_StoredValue(storedValue)
{
}

LoadOperation::~LoadOperation()
{
    m_Name.deallocate();
    FreeBuffers(m_EarlyIntegrationBuffers);
    FreeBuffers(m_LateIntegrationBuffers);
    m_InstanceIDs.clear_and_free();
}

void LoadOperation::Push(OwnedBuffer*& head, void* data, MemLabelId dataLabel, bool ownsData)
{
    OwnedBuffer* entry = ONDREL_NEW(OwnedBuffer, GetMemoryLabel())(OwnedBuffer{head, data, dataLabel, ownsData});
    if (entry != nullptr)
        head = entry;
}

void LoadOperation::FreeBuffers(OwnedBuffer*& head)
{
    while (head != nullptr)
    {
        OwnedBuffer* entry = head;
        head = entry->next;
        if (entry->ownsData && entry->data != nullptr)
            FreeMemory(entry->data, entry->dataLabel);
        ONDREL_DELETE(entry, GetMemoryLabel());
    }
}
