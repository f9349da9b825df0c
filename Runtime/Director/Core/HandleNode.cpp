/*
 * Recycles versioned handle nodes through three process-wide free stacks, one each for playables,
 * graphs and outputs, so a node keeps its advancing version from one target to the next.
 */
#include "Runtime/Director/Core/HandleNode.h"

#include <new>

#include "Runtime/Memory/MemoryManager.h"

uint32_t NextHandleVersion(uint32_t version)
{
    uint32_t next = version + 1;
    // From 9 the sum is 10, so the result is 11; from 4294967295 it wraps to 0, so the result is
    // 1.
    while (next == 0 || next == kHandleNodeInitialVersion)
        ++next;
    return next;
}

HandleNode* HandleNodePool::Acquire()
{
    if (AtomicNode* free = m_Free.Pop())
        return reinterpret_cast<HandleNode*>(free);
    return ONDREL_NEW_ALIGNED(HandleNode, kMemDirector, 16)();
}

void HandleNodePool::Release(HandleNode* node)
{
    if (node == nullptr)
        return;
    // Both fields must be written before the push, because another thread may pop the node as soon
    // as it is on the stack.
    node->target = nullptr;
    node->version = NextHandleVersion(node->version);
    m_Free.Push(&node->link);
}

void HandleNodePool::Prefill(uint32_t count, uint32_t version)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        HandleNode* node = ONDREL_NEW_ALIGNED(HandleNode, kMemDirector, 16)();
        node->version = version;
        m_Free.Push(&node->link);
    }
}

void HandleNodePool::Clear()
{
    AtomicNode* chain = m_Free.PopAll();
    while (chain != nullptr)
    {
        // Read before the delete, since the link lives inside the node.
        AtomicNode* next = chain->Next();
        ONDREL_DELETE(reinterpret_cast<HandleNode*>(chain), kMemDirector);
        chain = next;
    }
}

HandleNodePool& GetPlayableHandlePool()
{
    static HandleNodePool pool;
    return pool;
}

HandleNodePool& GetGraphHandlePool()
{
    static HandleNodePool pool;
    return pool;
}

HandleNodePool& GetOutputHandlePool()
{
    static HandleNodePool pool;
    return pool;
}

void ReleaseHandleNode(HandleNode*& node, HandleNodePool& pool)
{
    pool.Release(node);
    node = nullptr;
}
