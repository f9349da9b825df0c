/*
 * Keeps a growing set of property ids that readers can walk without a lock while publishers add to
 * it. Publish merges into a new immutable block and swaps one atomic pointer; the replaced blocks
 * form a chain that the destructor frees, so no reader may still hold a block by then.
 */
#include "Runtime/Shaders/UsedPropertyList.h"

#include <algorithm>

#include "Runtime/Memory/MemoryManager.h"

UsedPropertyList::UsedPropertyList(MemLabelId label) : m_Label(label), m_Building(label)
{
}

UsedPropertyList::~UsedPropertyList()
{
    const Block* block = m_Published.exchange(nullptr, std::memory_order_acq_rel);
    while (block != nullptr)
    {
        const Block* replaced = block->replaced;
        ONDREL_FREE(m_Label, const_cast<Block*>(block));
        block = replaced;
    }
}

void UsedPropertyList::Publish(const int32_t* ids, size_t count)
{
    std::lock_guard<std::mutex> publishing(m_PublishMutex);
    // Relaxed is enough: other publishers store the pointer under m_PublishMutex, which this
    // thread now holds.
    const Block* current = m_Published.load(std::memory_order_relaxed);
    const size_t currentCount = current != nullptr ? current->count : 0;

    dynamic_array<int32_t> merged(kMemTempAlloc);
    merged.reserve(currentCount + m_Building.size() + (ids != nullptr ? count : 0));
    if (current != nullptr)
        merged.insert(merged.end(), current->begin(), current->end());
    merged.insert(merged.end(), m_Building.begin(), m_Building.end());
    if (ids != nullptr)
        merged.insert(merged.end(), ids, ids + count);
    // Current {3, 7} with ids {9, 7} sorts to {3, 7, 7, 9} and shrinks to {3, 7, 9}.
    std::sort(merged.begin(), merged.end());
    merged.resize_uninitialized(static_cast<size_t>(std::unique(merged.begin(), merged.end()) - merged.begin()));
    // The union holds the current block, so an equal count means nothing is new.
    if (current != nullptr && merged.size() == currentCount)
        return;

    // Header and ids share one allocation, since begin() reads straight after the Block.
    void* memory = ONDREL_MALLOC(m_Label, sizeof(Block) + merged.size() * sizeof(int32_t));
    Block* block = static_cast<Block*>(memory);
    block->replaced = current;
    block->count = static_cast<uint32_t>(merged.size());
    std::copy(merged.begin(), merged.end(), const_cast<int32_t*>(block->begin()));
    // Readers that see the new block see its ids; the old one stays readable for those holding it.
    m_Published.store(block, std::memory_order_release);
}
