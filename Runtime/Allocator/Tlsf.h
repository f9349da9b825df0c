// Two-level segregated fit (TLSF) pools: constant-time allocate and free inside one block of
// memory. 32 second-level lists per class, 25 first-level classes, 8-byte granularity, sizes
// below 256 bytes mapped linearly, 24-byte minimum block. Not thread-safe: the owner locks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tlsf
{
    struct Control;

    // Bytes of the control structure at the start of a pool.
    size_t ControlSize();
    // Smallest and largest pool memory that CreateWithPool accepts.
    size_t MinimumPoolSize();
    size_t MaximumPoolSize();

    // Puts the control structure and one pool into `memory`. A size outside the accepted range
    // prints "tlsf_create: Pool size must be at least %d bytes.\n" and gives null.
    Control* CreateWithPool(void* memory, size_t bytes);
    // The pool memory is the caller's: nothing is released here.
    void Destroy(Control* control);

    // `align` may be any multiple of 8 (powers of two and others such as 48).
    void* AlignedAllocate(Control* control, size_t align, size_t size);
    // False, with nothing changed, for a block that is already free (a double free).
    bool Free(Control* control, void* ptr);
    // Grows in place when the next block is free and large enough; otherwise allocates, copies
    // and frees. Null leaves the old block untouched.
    void* Reallocate(Control* control, void* ptr, size_t align, size_t size);
    size_t BlockSize(const void* ptr);

    // Number of inconsistencies between bitmaps, free lists and block flags (0 when sound).
    int Check(Control* control);
    // Calls the visitor for every block of the pool; without one, prints each block.
    using Walker = void (*)(void* ptr, size_t size, bool used, void* user);
    void WalkPool(Control* control, Walker walker, void* user);
}
