#include "Runtime/Threads/AtomicStack.h"

#include <new>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/Thread.h"

namespace
{
// After a lost compare-and-swap, wait a little (longer each time) before retrying, so that
// contending threads do not keep invalidating the line for each other.
class Backoff
{
public:
    void Pause()
    {
        for (int i = 0; i < m_Spins; ++i)
            Thread::YieldProcessor();
        if (m_Spins < kMaxSpins)
            m_Spins *= 2;
    }

private:
    static constexpr int kMaxSpins = 64;
    int m_Spins = 1;
};
}

bool AtomicStack::IsEmpty() const
{
    return __atomic_load_n(&m_Head.pointer, __ATOMIC_ACQUIRE) == nullptr;
}

uint64_t AtomicStack::GetTag() const
{
    return AtomicLoadTaggedPointerTag(&m_Head);
}

void AtomicStack::Push(AtomicNode* node)
{
    PushAll(node, node);
}

void AtomicStack::PushAll(AtomicNode* first, AtomicNode* last)
{
    AtomicTaggedPointer expected = AtomicLoadTaggedPointerRelaxed(&m_Head);
    Backoff backoff;
    for (;;)
    {
        last->SetNext(static_cast<AtomicNode*>(expected.pointer));
        if (AtomicCompareExchangeTaggedPointer(&m_Head, &expected, AtomicTaggedPointer{first, expected.tag + 1}))
            return;
        backoff.Pause();
    }
}

AtomicNode* AtomicStack::Pop()
{
    AtomicTaggedPointer expected = AtomicLoadTaggedPointerRelaxed(&m_Head);
    Backoff backoff;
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
        backoff.Pause();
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
