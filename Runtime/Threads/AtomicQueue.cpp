#include "Runtime/Threads/AtomicQueue.h"

#include <new>

#include "Runtime/Memory/MemoryManager.h"

AtomicQueue::AtomicQueue(AtomicNode* dummy, MemLabelId label) : m_Head{dummy, 0}, m_Tail(dummy), m_Label(label)
{
    dummy->SetNext(nullptr);
}

bool AtomicQueue::IsEmpty() const
{
    const AtomicNode* head = static_cast<const AtomicNode*>(__atomic_load_n(&m_Head.pointer, __ATOMIC_ACQUIRE));
    return head->Next() == nullptr;
}

void AtomicQueue::Enqueue(AtomicNode* node)
{
    EnqueueAll(node, node);
}

void AtomicQueue::EnqueueAll(AtomicNode* first, AtomicNode* last)
{
    last->SetNext(nullptr);
    AtomicNode* previous = __atomic_exchange_n(&m_Tail, last, __ATOMIC_ACQ_REL);
    // Until this store lands the chain is invisible to consumers, who see the queue end at previous.
    previous->SetNext(first);
}

AtomicNode* AtomicQueue::Dequeue()
{
    AtomicTaggedPointer expected = AtomicLoadTaggedPointerRelaxed(&m_Head);
    for (;;)
    {
        AtomicNode* head = static_cast<AtomicNode*>(expected.pointer);
        AtomicNode* next = head->Next();
        if (next == nullptr)
        {
            // Confirm on a whole word before reporting empty: the relaxed read may be torn.
            const AtomicTaggedPointer current = AtomicLoadTaggedPointer(&m_Head);
            if (current == expected)
                return nullptr;
            expected = current;
            continue;
        }
        // Read the payload before the swap: once next is the dummy, another consumer may hand it
        // out and its payload be overwritten.
        void* const data0 = next->GetData(0);
        void* const data1 = next->GetData(1);
        void* const data2 = next->GetData(2);
        if (AtomicCompareExchangeTaggedPointer(&m_Head, &expected, AtomicTaggedPointer{next, expected.tag + 1}))
        {
            head->SetData(0, data0);
            head->SetData(1, data1);
            head->SetData(2, data2);
            return head;
        }
    }
}

AtomicQueue* CreateAtomicQueue(MemLabelId label)
{
    void* record = AllocateMemory(sizeof(AtomicQueue), 16, label, kAllocateOptionNone, __FILE__, __LINE__);
    void* dummyMemory = AllocateMemory(sizeof(AtomicNode), 16, label, kAllocateOptionNone, __FILE__, __LINE__);
    AtomicNode* dummy = new (dummyMemory) AtomicNode();
    return new (record) AtomicQueue(dummy, label);
}

void DestroyAtomicQueue(AtomicQueue* queue)
{
    if (queue == nullptr)
        return;
    const MemLabelId label = queue->m_Label;
    FreeMemory(queue->m_Tail, label);
    queue->~AtomicQueue();
    FreeMemory(queue, label);
}
