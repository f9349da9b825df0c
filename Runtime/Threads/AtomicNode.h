// The intrusive node of the lock-free stack and queue: a link followed by three payload words.
// Nodes belong to their callers, who supply and recycle them; the structures never allocate one.
#pragma once

struct AtomicNode
{
    // Link reads and writes are atomic because a stale popper may read the link of a node that
    // another thread is relinking; its compare-and-swap then fails on the tag.
    AtomicNode* Next() const { return __atomic_load_n(&m_Next, __ATOMIC_ACQUIRE); }
    void SetNext(AtomicNode* next) { __atomic_store_n(&m_Next, next, __ATOMIC_RELEASE); }

    void* GetData(int index) const { return __atomic_load_n(&m_Data[index], __ATOMIC_RELAXED); }
    void SetData(int index, void* value) { __atomic_store_n(&m_Data[index], value, __ATOMIC_RELAXED); }

    AtomicNode* m_Next;
    // Payload of queue nodes; a dequeue moves it from the new dummy into the returned node.
    void* m_Data[3];
};
