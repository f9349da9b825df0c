/*
 * Chains slots into one intrusive list as they are constructed; the head is a function-local
 * static, so it exists before the first slot.
 */
#include "Platform/Foundation/RuntimeMethods.h"

namespace
{
RuntimeMethodSlotBase*& RuntimeMethodSlotList()
{
    static RuntimeMethodSlotBase* head = nullptr;
    return head;
}
}

RuntimeMethodSlotBase::RuntimeMethodSlotBase() : m_Next(RuntimeMethodSlotList())
{
    RuntimeMethodSlotList() = this;
}

void RuntimeMethodSlotBase::ResetAll()
{
    for (RuntimeMethodSlotBase* slot = RuntimeMethodSlotList(); slot != nullptr; slot = slot->m_Next)
        slot->Reset();
}
