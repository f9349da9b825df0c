// UsedPropertyList: the properties a pass's programs and stencil reference read, ascending and
// without duplicates. The shader build fills a plain array on its own thread, before the pass can
// be reached from anywhere else, and publishes it once the pass is complete. A GPU program made
// later (on the device's thread, which behind the device client may be a job thread) publishes a
// block merged with the names it reads. Readers on any thread take the current block without a
// lock: a published block never changes, and the blocks it replaced stay until the list goes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "Runtime/Core/DynamicArray.h"

class UsedPropertyList
{
public:
    /// One published set of ids, ascending; immutable once published.
    struct Block
    {
        const Block* replaced; // the block this one took the place of (freed with the list)
        uint32_t count;

        const int32_t* begin() const { return reinterpret_cast<const int32_t*>(this + 1); }
        const int32_t* end() const { return begin() + count; }
        size_t size() const { return count; }
    };

    explicit UsedPropertyList(MemLabelId label);
    /// Frees the current block and every block it replaced.
    ~UsedPropertyList();
    UsedPropertyList(const UsedPropertyList&) = delete;
    UsedPropertyList& operator=(const UsedPropertyList&) = delete;

    /// The build-time array (ascending, no duplicates), filled while the pass is made and before
    /// it is published. Run-time readers never look at it; a publish merges it in.
    dynamic_array<int32_t>& GetBuilding() { return m_Building; }
    const dynamic_array<int32_t>& GetBuilding() const { return m_Building; }

    /// Makes the union of the current block, the build-time array and `ids` (any order, repeats
    /// allowed) the current block. Publishes nothing when a current block already holds them all.
    /// Any thread; publishers take turns.
    void Publish(const int32_t* ids = nullptr, size_t count = 0);

    /// The current block; null before the first publish. Any thread.
    const Block* GetPublished() const { return m_Published.load(std::memory_order_acquire); }

private:
    MemLabelId m_Label;
    dynamic_array<int32_t> m_Building;
    std::atomic<const Block*> m_Published{nullptr};
    std::mutex m_PublishMutex;
};
