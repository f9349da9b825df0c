#pragma once
// Forwards every request to the engine memory manager under one memory label; holds no memory
// itself. Thread-safety is the memory manager's for the label used.
#include "Runtime/Animation/Quorrel/Memory/Allocator.h"
#include "Runtime/Memory/MemoryManager.h"

namespace quorrel
{
namespace memory
{
class QuorrelAllocator final : public Allocator
{
public:
    explicit QuorrelAllocator(MemLabelId label) : label(label) {}

    void* Allocate(uint64_t size, uint64_t align) override;
    void Deallocate(void* p) override;
    MemLabelId GetLabel() const { return label; }

private:
    MemLabelId label;
};
}
}
