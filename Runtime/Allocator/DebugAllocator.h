// DebugAllocator: every block is its own mapping whose last page is a guard (no access,
// read-only or writable by guard mode), so a write past the end of a block faults at once.
// Selected by the "debugallocator" option. Thread-safe.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Threads/Mutex.h"

class DebugAllocator : public BaseAllocator
{
public:
    static constexpr uint32_t kMagic = 0x0D09F00D;
    static constexpr int kMappingAttempts = 33;

    explicit DebugAllocator(const char* name);

    void* Allocate(size_t size, size_t align) override;
    void* Reallocate(void* ptr, size_t size, size_t align) override;
    void Deallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;

    // 0: guard page writable, 1: read-only, 2: no access (the default).
    void SetGuardMode(int mode) { m_GuardMode = mode; }
    int GetGuardMode() const { return m_GuardMode; }

private:
    struct Header
    {
        uint64_t size;
        uint16_t offset;      // mapping start to user pointer
        uint16_t extraLength; // mapping length minus size
        uint32_t magic;
    };
    static_assert(sizeof(Header) == 16, "16-byte header");

    void* Map(size_t length);

    size_t m_PageSize;
    size_t m_Granularity;
    int m_GuardMode;
    Mutex m_Mutex;
    std::atomic<uint64_t> m_NextAddress;
    // Span of every mapping made, so that foreign pointers are refused without being read.
    std::atomic<uintptr_t> m_LowestMapping;
    std::atomic<uintptr_t> m_HighestMapping;
};
