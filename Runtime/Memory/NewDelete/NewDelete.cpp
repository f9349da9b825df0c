// The process-wide operator new and delete: every C++ allocation goes to the memory manager
// under label NewDelete. Linked by default; sanitizer builds leave it out so that their own
// allocator sees every block.
#include <new>

#include "Runtime/Memory/MemoryManager.h"

namespace
{
    // Asks for 4 bytes when the size is 0, because a throwing new has to return a usable, non-null
    // pointer even for an empty request.
    inline void* NewOrThrow(size_t size, size_t align, const char* site)
    {
        void* p = AllocateMemory(size == 0 ? 4 : size, align, kMemNewDelete, kAllocateOptionNone, site, 0);
        // The out-of-memory report has run; a throwing new must not hand back null.
        if (!p)
            throw std::bad_alloc();
        return p;
    }

    // Hands a null from AllocateMemory straight to the caller, who must test for it; being
    // noexcept, it has no path that throws.
    inline void* NewOrNull(size_t size, size_t align, const char* site) noexcept
    {
        return AllocateMemory(size, align, kMemNewDelete, kAllocateOptionNone, site, 0);
    }
}

void* operator new(size_t size) { return NewOrThrow(size, 16, "Overloaded New"); }
void* operator new[](size_t size) { return NewOrThrow(size, 16, "Overloaded New[]"); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return NewOrNull(size, 16, "Overloaded New"); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return NewOrNull(size, 16, "Overloaded New[]"); }
// The compiler picks the align_val_t forms for types aligned beyond the default for new: a type
// declared alignas(64) arrives here with align 64, which replaces the 16.
void* operator new(size_t size, std::align_val_t align) { return NewOrThrow(size, static_cast<size_t>(align), "Overloaded New"); }
void* operator new[](size_t size, std::align_val_t align) { return NewOrThrow(size, static_cast<size_t>(align), "Overloaded New[]"); }
void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept { return NewOrNull(size, static_cast<size_t>(align), "Overloaded New"); }
void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t&) noexcept { return NewOrNull(size, static_cast<size_t>(align), "Overloaded New[]"); }

// FreeMemory gets only the pointer and the label, so the label must stay the one used by the
// allocating forms above. No null check is made here.
void operator delete(void* ptr) noexcept { FreeMemory(ptr, kMemNewDelete); }
void operator delete[](void* ptr) noexcept { FreeMemory(ptr, kMemNewDelete); }
void operator delete(void* ptr, const std::nothrow_t&) noexcept { FreeMemory(ptr, kMemNewDelete); }
void operator delete[](void* ptr, const std::nothrow_t&) noexcept { FreeMemory(ptr, kMemNewDelete); }
// The size the compiler supplies is dropped; sized and unsized deletes are therefore
// interchangeable for a block.
void operator delete(void* ptr, size_t) noexcept { FreeMemory(ptr, kMemNewDelete); }
void operator delete[](void* ptr, size_t) noexcept { FreeMemory(ptr, kMemNewDelete); }
void operator delete(void* ptr, std::align_val_t) noexcept { FreeMemory(ptr, kMemNewDelete); }
void operator delete[](void* ptr, std::align_val_t) noexcept { FreeMemory(ptr, kMemNewDelete); }
void operator delete(void* ptr, size_t, std::align_val_t) noexcept { FreeMemory(ptr, kMemNewDelete); }
void operator delete[](void* ptr, size_t, std::align_val_t) noexcept { FreeMemory(ptr, kMemNewDelete); }
// The compiler calls the nothrow deletes itself when a constructor throws inside the matching
// nothrow new.
void operator delete(void* ptr, std::align_val_t, const std::nothrow_t&) noexcept { FreeMemory(ptr, kMemNewDelete); }
void operator delete[](void* ptr, std::align_val_t, const std::nothrow_t&) noexcept { FreeMemory(ptr, kMemNewDelete); }
