#include "Runtime/Threads/AtomicStack.h"

#include <new>

#include "Runtime/Memory/MemoryManager.h"

bool AtomicStack::IsEmpty() const
{
    return __atomic_load_n(&m_Head.pointer, __ATOMIC_ACQUIRE) == nullptr;
}

uint64_t AtomicStack::GetTag() const
{
    return __atomic_load_n(&m_Head.tag, __ATOMIC_ACQUIRE);
}

void AtomicStack::Push(AtomicNode* node)
{
    PushAll(node, node);
}

void AtomicStack::PushAll(AtomicNode* first, AtomicNode* last)
{
    AtomicTaggedPointer expected = AtomicLoadTaggedPointerRelaxed(&m_Head);
    AtomicTaggedPointer desired;
    do
    {
        last->SetNext(static_cast<AtomicNode*>(expected.pointer));
        desired = AtomicTaggedPointer{first, expected.tag + 1};
    } while (!AtomicCompareExchangeTaggedPointer(&m_Head, &expected, desired));
}

AtomicNode* AtomicStack::Pop()
{
    AtomicTaggedPointer expected = AtomicLoadTaggedPointerRelaxed(&m_Head);
    for (;;)
    {
        AtomicNode* top = static_cast<AtomicNode*>(expected.pointer);
        if (top == nullptr)
        {
            // The relaxed read may be torn; confirm emptiness on a whole word.
            expected = AtomicLoadTaggedPointer(&m_Head);
            if (expected.pointer == nullptr)
                return nullptr;
            continue;
        }
        // top may already be someone else's again; its link is then stale, but the tag check of
        // the compare-and-swap rejects it.
        const AtomicTaggedPointer desired{top->Next(), expected.tag + 1};
        if (AtomicCompareExchangeTaggedPointer(&m_Head, &expected, desired))
            return top;
    }
}

AtomicNode* AtomicStack::PopAll()
{
    AtomicTaggedPointer expected = AtomicLoadTaggedPointerRelaxed(&m_Head);
    for (;;)
    {
        if (expected.pointer == nullptr)
        {
            expected = AtomicLoadTaggedPointer(&m_Head);
            if (expected.pointer == nullptr)
                return nullptr;
            continue;
        }
        if (AtomicCompareExchangeTaggedPointer(&m_Head, &expected, AtomicTaggedPointer{nullptr, expected.tag + 1}))
            return static_cast<AtomicNode*>(expected.pointer);
    }
}

AtomicStack* CreateAtomicStack()
{
    void* memory = AllocateMemory(sizeof(AtomicStack), 16, kMemThread, kAllocateOptionNone, __FILE__, __LINE__);
    return new (memory) AtomicStack();
}

void DestroyAtomicStack(AtomicStack* stack)
{
    if (stack == nullptr)
        return;
    stack->~AtomicStack();
    FreeMemory(stack, kMemThread);
}
