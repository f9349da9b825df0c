/*
 * Recycles connection records through one lock-free stack per size class. Acquire pops a free
 * record or, when the stack is empty, allocates one and sets m_RanDry; Release empties a record
 * and pushes it back. Refill reads that flag to decide whether to make records ahead of demand,
 * and Clear frees what lies on the stacks. The created counter follows allocation and deletion,
 * while inUse follows Acquire and Release.
 */
#include "Runtime/Director/Core/PlayableConnections.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/Format.h"

PlayableConnections::PlayableConnections(int sizeClass_)
    : inputs(kMemDynamicArray), outputs(kMemDynamicArray), sizeClass(sizeClass_)
{
    link.SetNext(nullptr);
    link.SetData(0, this);
    inputs.reserve(CapacityOfClass(sizeClass));
    outputs.reserve(CapacityOfClass(sizeClass));
}

PlayableConnections* ConnectionsPool::Acquire(int sizeClass)
{
    SizeClass& entry = m_Classes[sizeClass];
    if (AtomicNode* free = entry.free.Pop())
    {
        entry.inUse.fetch_add(1);
        return static_cast<PlayableConnections*>(free->GetData(0));
    }
    entry.created.fetch_add(1);
    entry.inUse.fetch_add(1);
    bool expected = false;
    // A weak exchange may fail spuriously with expected still false, which retries; a failure that
    // loads true means the flag is already set and ends the loop.
    while (!m_RanDry.compare_exchange_weak(expected, true) && !expected)
    {
    }
    return ONDREL_NEW(PlayableConnections, kMemDirector)(sizeClass);
}

void ConnectionsPool::Release(PlayableConnections* connections)
{
    if (connections == nullptr)
        return;
    // Emptied before the push, because another thread may pop the record as soon as it is on the
    // stack.
    connections->inputs.clear();
    connections->outputs.clear();
    SizeClass& entry = m_Classes[connections->sizeClass];
    entry.inUse.fetch_sub(1);
    entry.free.Push(&connections->link);
}

void ConnectionsPool::Refill()
{
    if (!m_RanDry.load())
        return;
    for (int c = 0; c < kPlayableConnectionClassCount; ++c)
    {
        SizeClass& entry = m_Classes[c];
        const uint32_t created = entry.created.load();
        if (created == 0 || !entry.free.IsEmpty())
            continue;
        uint64_t wanted = static_cast<uint64_t>(static_cast<double>(created) * m_Scale);
        // With scale 1.0 and 10000 records made, wanted is 10000 and the sum 20000 passes 16384,
        // so 6384 are made and 3616 are reported as not made.
        if (created + wanted > kMaxPooledConnectionsPerClass)
        {
            const uint64_t allowed = created >= kMaxPooledConnectionsPerClass ? 0 : kMaxPooledConnectionsPerClass - created;
            WarningString(Format("Playable connection pool: size class %d holds %u records; the refill is capped at %u (%llu not made)",
                c, created, kMaxPooledConnectionsPerClass, static_cast<unsigned long long>(wanted - allowed)));
            wanted = allowed;
        }
        for (uint64_t i = 0; i < wanted; ++i)
        {
            PlayableConnections* record = ONDREL_NEW(PlayableConnections, kMemDirector)(c);
            entry.created.fetch_add(1);
            entry.free.Push(&record->link);
        }
    }
    m_RanDry.store(false);
}

void ConnectionsPool::Clear()
{
    for (int c = 0; c < kPlayableConnectionClassCount; ++c)
    {
        SizeClass& entry = m_Classes[c];
        AtomicNode* chain = entry.free.PopAll();
        while (chain != nullptr)
        {
            // The link lies inside the record, so the next one is read before the delete.
            AtomicNode* next = chain->Next();
            ONDREL_DELETE(static_cast<PlayableConnections*>(chain->GetData(0)), kMemDirector);
            entry.created.fetch_sub(1);
            chain = next;
        }
    }
    m_RanDry.store(false);
}

ConnectionsPool& GetConnectionsPool()
{
    static ConnectionsPool pool;
    return pool;
}
