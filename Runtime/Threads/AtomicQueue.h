// A lock-free FIFO of intrusive nodes around a dummy node. A dequeue hands back the old dummy
// carrying the dequeued payload; the dequeued node becomes the new dummy. Any number of threads
// may enqueue (tail exchange) and dequeue (head compare-and-swap) at once.
#pragma once

#include "Platform/Threads/AtomicTaggedPointer.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Threads/AtomicNode.h"

class alignas(16) AtomicQueue
{
public:
    // The queue starts on a dummy node supplied by the caller (CreateAtomicQueue allocates one).
    explicit AtomicQueue(AtomicNode* dummy, MemLabelId label);
    AtomicQueue(const AtomicQueue&) = delete;
    AtomicQueue& operator=(const AtomicQueue&) = delete;

    bool IsEmpty() const;
    void Enqueue(AtomicNode* node);
    // Enqueues a chain first…last that the caller has already linked.
    void EnqueueAll(AtomicNode* first, AtomicNode* last);
    // A node carrying the oldest payload (not the node that was enqueued), or null when empty.
    AtomicNode* Dequeue();

    MemLabelId GetLabel() const { return m_Label; }

private:
    friend void DestroyAtomicQueue(AtomicQueue* queue);

    AtomicTaggedPointer m_Head;
    AtomicNode* m_Tail;
    MemLabelId m_Label;
};

// The record and its dummy node, both under the label with alignment 16.
AtomicQueue* CreateAtomicQueue(MemLabelId label);
// Frees the remaining dummy (the tail node) and the record with the queue's label. Nodes still
// queued belong to the caller and should be dequeued first.
void DestroyAtomicQueue(AtomicQueue* queue);
