/*
 * Gives each block a mapping of its own and places it so that it ends as near to the trailing
 * guard page as its alignment allows. Allocate gets pages from Map, which hands out rising address
 * hints, and writes a Header just below the user pointer. Deallocate and GetPtrSize find the
 * mapping and the size from that header alone, so they need a pointer that Allocate returned. The
 * hint and the mapped span are atomics; the mutex covers only the accounting calls.
 */
#include "Runtime/Allocator/DebugAllocator.h"

#include <cstring>

#include "Platform/Memory/PlatformMemory.h"

DebugAllocator::DebugAllocator(const char* name)
    : BaseAllocator(name)
    , m_PageSize(platform::PageSize())
    , m_Granularity(platform::PageSize())
    , m_GuardMode(2)
    , m_NextAddress(0)
    , m_LowestMapping(UINTPTR_MAX)
    , m_HighestMapping(0)
{
    // Maps and drops one page just to learn where the system places mappings; the first hint is
    // the page after it. If the probe fails, hints start at 0.
    void* probe = platform::MapAnonymous(nullptr, m_PageSize);
    if (probe)
    {
        m_NextAddress = reinterpret_cast<uint64_t>(probe) + m_PageSize;
        platform::Unmap(probe, m_PageSize);
    }
}

void* DebugAllocator::Map(size_t length)
{
    for (int i = 0; i < kMappingAttempts; ++i)
    {
        // The stride grows with each retry so that later hints jump over occupied ranges: for 8192
        // bytes and 4096-byte pages the steps are 8192, 12288, 20480.
        uint64_t step = static_cast<uint64_t>(length) + (static_cast<uint64_t>(m_PageSize) << i) - m_PageSize;
        step = (step + m_Granularity - 1) / m_Granularity * m_Granularity;
        uint64_t address = m_NextAddress.fetch_add(step, std::memory_order_relaxed);
        void* mapping = platform::MapAnonymous(reinterpret_cast<void*>(address), length);
        // A mapping more than one granule below the hint is given back and the next hint tried.
        if (mapping && reinterpret_cast<uint64_t>(mapping) + m_Granularity >= address)
            return mapping;
        if (mapping)
            platform::Unmap(mapping, length);
    }
    return nullptr;
}

void* DebugAllocator::Allocate(size_t size, size_t align)
{
    if (align < 16)
        align = 16;
    size_t slack = align + 2 * m_PageSize + 15;
    // The header's 16-bit fields must hold the offset and the extra length.
    if (slack > 0xFFFF || size > SIZE_MAX - slack)
        return nullptr;
    // Rounding down still leaves at least align + 16 bytes between the mapping start and guard -
    // size, so the header fits below the aligned pointer. With 4096-byte pages, size 100 and align
    // 16: slack 8223, length 8192, guard at 4096, user at 3984, header at 3968, extraLength 8092.
    size_t length = (size + slack) / m_PageSize * m_PageSize;
    void* mapping = Map(length);
    if (!mapping)
        return nullptr;
    uintptr_t start = reinterpret_cast<uintptr_t>(mapping);
    uintptr_t guard = start + length - m_PageSize;
    uintptr_t user = (guard - size) / align * align;
    Header header{size, static_cast<uint16_t>(user - start), static_cast<uint16_t>(length - size), kMagic};
    memcpy(reinterpret_cast<void*>(user - sizeof(Header)), &header, sizeof(header));
    if (m_GuardMode == 2)
    {
        platform::Protect(reinterpret_cast<void*>(guard), m_PageSize, platform::PageAccess::kNoAccess);
        platform::AdviseNotNeeded(reinterpret_cast<void*>(guard), m_PageSize);
    }
    else if (m_GuardMode == 1)
        platform::Protect(reinterpret_cast<void*>(guard), m_PageSize, platform::PageAccess::kReadOnly);

    uintptr_t low = m_LowestMapping.load(std::memory_order_relaxed);
    // A failed exchange reloads low, so the loop ends once this or another thread has stored a
    // bound at least as low.
    while (start < low && !m_LowestMapping.compare_exchange_weak(low, start, std::memory_order_relaxed)) {}
    uintptr_t high = m_HighestMapping.load(std::memory_order_relaxed);
    while (start + length > high && !m_HighestMapping.compare_exchange_weak(high, start + length, std::memory_order_relaxed)) {}

    Mutex::AutoLock lock(m_Mutex);
    RegisterAllocation(size, length - size);
    return reinterpret_cast<void*>(user);
}

void DebugAllocator::Deallocate(void* ptr)
{
    if (!ptr)
        return;
    Header header;
    // The header lies inside the mapping, so it is copied out before the unmap.
    memcpy(&header, static_cast<char*>(ptr) - sizeof(Header), sizeof(header));
    {
        Mutex::AutoLock lock(m_Mutex);
        RegisterDeallocation(header.size, header.extraLength);
    }
    platform::Unmap(static_cast<char*>(ptr) - header.offset, header.size + header.extraLength);
}

void* DebugAllocator::Reallocate(void* ptr, size_t size, size_t align)
{
    // The block moves even when it shrinks; if the new one can't be had, the old one stays valid.
    void* p = Allocate(size, align);
    if (ptr && p)
    {
        size_t old = GetPtrSize(ptr);
        memcpy(p, ptr, old < size ? old : size);
        Deallocate(ptr);
    }
    return p;
}

bool DebugAllocator::Contains(const void* ptr) const
{
    uintptr_t p = reinterpret_cast<uintptr_t>(ptr);
    if (!ptr || p < m_LowestMapping.load(std::memory_order_relaxed) + sizeof(Header) || p >= m_HighestMapping.load(std::memory_order_relaxed))
        return false;
    uint32_t magic;
    memcpy(&magic, static_cast<const char*>(ptr) - 4, 4);
    return magic == kMagic;
}

size_t DebugAllocator::GetPtrSize(const void* ptr) const
{
    if (!ptr)
        return 0;
    uint64_t size;
    memcpy(&size, static_cast<const char*>(ptr) - sizeof(Header), sizeof(size));
    return static_cast<size_t>(size);
}
