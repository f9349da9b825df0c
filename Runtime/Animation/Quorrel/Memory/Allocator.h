#pragma once
// The one allocation interface of the animation runtime: every routine that builds a constant
// or a workspace allocates through an allocator object handed to it. Allocators hold no lock;
// each object is used by one thread at a time.
#include <cstdint>

namespace quorrel
{
namespace memory
{
class Allocator
{
public:
    /// size and align in bytes (align a power of two); null when no memory can be supplied.
    virtual void* Allocate(uint64_t size, uint64_t align) = 0;
    virtual void Deallocate(void* p) = 0;

protected:
    // Allocators are plain members or locals of their owners, never deleted through this base.
    ~Allocator() = default;
};

/// Aligns address to align (a power of two): a + ((align - 1) AND -a).
inline uintptr_t AlignAddress(uintptr_t address, uint64_t align)
{
    return address + ((static_cast<uintptr_t>(align) - 1) & (0 - address));
}
}
}
