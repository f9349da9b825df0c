#pragma once
// A bump allocator over one buffer the caller owns and sized exactly in advance; it never
// grows and frees nothing. Belongs to the thread that made it.
#include <cstddef>

#include "Runtime/Animation/Quorrel/Memory/Allocator.h"

namespace quorrel
{
namespace memory
{
class InPlaceAllocator final : public Allocator
{
public:
    InPlaceAllocator(void* buffer, uint64_t capacity)
        : cursor(reinterpret_cast<uintptr_t>(buffer)), base(reinterpret_cast<uintptr_t>(buffer)), capacity(capacity)
    {
    }

    /// Null, with the cursor unchanged, when the aligned request does not fit.
    void* Allocate(uint64_t size, uint64_t align) override;
    void Deallocate(void*) override {}

    uintptr_t GetCursor() const { return cursor; }
    uintptr_t GetBase() const { return base; }
    uint64_t GetCapacity() const { return capacity; }

private:
    uintptr_t cursor;
    uintptr_t base;
    uint64_t capacity;
};
}
}
