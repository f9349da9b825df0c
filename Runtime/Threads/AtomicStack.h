// A lock-free LIFO of intrusive nodes. Its head pairs the top node with a tag that every change
// raises, so a node popped and pushed again never satisfies a stale compare-and-swap.
// Any number of threads may push and pop at once.
#pragma once

#include <cstdint>

#include "Platform/Threads/AtomicTaggedPointer.h"
#include "Runtime/Threads/AtomicNode.h"

class alignas(16) AtomicStack
{
public:
    AtomicStack() : m_Head{nullptr, 0} {}
    AtomicStack(const AtomicStack&) = delete;
    AtomicStack& operator=(const AtomicStack&) = delete;

    bool IsEmpty() const;
    void Push(AtomicNode* node);
    // Pushes a chain first…last that the caller has already linked.
    void PushAll(AtomicNode* first, AtomicNode* last);
    // The top node, or null when empty (the tag then stays as it was).
    AtomicNode* Pop();
    // Takes the whole chain (null when empty).
    AtomicNode* PopAll();

    // The current tag (changes counter); for diagnostics and tests.
    uint64_t GetTag() const;

private:
    AtomicTaggedPointer m_Head;
};

// Allocated with label Thread, alignment 16; head {null, 0}.
AtomicStack* CreateAtomicStack();
void DestroyAtomicStack(AtomicStack* stack);
