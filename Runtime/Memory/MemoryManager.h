// The memory manager: maps every memory label to the allocator that serves it, owns those
// allocators, and offers the engine-wide entry points AllocateMemory, ReallocateMemory, FreeMemory,
// NewWithLabel and DeleteWithLabel. Entry points may be called from any thread; set-up and
// clean-up (InitializeMemory, CleanupMemory, the main thread's ThreadInitialize/ThreadCleanup) run
// on the main thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/TLSAllocatorCache.h"
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Threads/Mutex.h"

class BaseAllocator;
template <typename UnderlyingAllocator> class TLSAllocator;
struct LowLevelAllocator;
template <typename LLAlloc> class OndrelDefaultAllocator;

// Options bit 0: failure is allowed (null without the out-of-memory report).
enum AllocateOptions : int
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1,
};

void* AllocateMemory(size_t size, size_t align, MemLabelId label, int options, const char* file, int line);
void* ReallocateMemory(void* ptr, size_t size, size_t align, MemLabelId label, int options, const char* file, int line);
void FreeMemory(void* ptr, MemLabelId label);
void* NewWithLabel(size_t size, MemLabelId label, size_t align, const char* file, int line);
void DeleteWithLabel(void* ptr, MemLabelId label) noexcept;

// Start-up and shutdown of the process-wide manager (main thread).
void InitializeMemory();
void CleanupMemory();

// Labelled placement new: ONDREL_NEW(Type, label)(arguments...). A throwing constructor frees the
// memory through the matching placement delete.
struct LabelledNewTag {};
inline void* operator new(size_t size, LabelledNewTag, MemLabelId label, size_t align, const char* file, int line)
{
    return NewWithLabel(size, label, align, file, line);
}
inline void operator delete(void* ptr, LabelledNewTag, MemLabelId label, size_t, const char*, int) noexcept
{
    DeleteWithLabel(ptr, label);
}

// Destroys an object made with ONDREL_NEW and frees its memory under the same label.
template <typename T>
inline void DeleteObjectWithLabel(T* object, MemLabelId label) noexcept
{
    if (!object)
        return;
    void* storage;
    if constexpr (std::is_polymorphic_v<T>)
        storage = dynamic_cast<void*>(object);
    else
        storage = object;
    object->~T();
    DeleteWithLabel(storage, label);
}

#define ONDREL_MALLOC(label, size) AllocateMemory((size), 16, (label), kAllocateOptionNone, __FILE__, __LINE__)
#define ONDREL_MALLOC_ALIGNED(label, size, align) AllocateMemory((size), (align), (label), kAllocateOptionNone, __FILE__, __LINE__)
#define ONDREL_MALLOC_NULL(label, size) AllocateMemory((size), 16, (label), kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__)
#define ONDREL_MALLOC_ALIGNED_NULL(label, size, align) AllocateMemory((size), (align), (label), kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__)
#define ONDREL_REALLOC(label, ptr, size) ReallocateMemory((ptr), (size), 16, (label), kAllocateOptionNone, __FILE__, __LINE__)
#define ONDREL_REALLOC_ALIGNED(label, ptr, size, align) ReallocateMemory((ptr), (size), (align), (label), kAllocateOptionNone, __FILE__, __LINE__)
#define ONDREL_FREE(label, ptr) FreeMemory((ptr), (label))
#define ONDREL_NEW(type, label) new (LabelledNewTag(), (label), alignof(type) > 16 ? alignof(type) : 16, __FILE__, __LINE__) type
#define ONDREL_NEW_ALIGNED(type, label, align) new (LabelledNewTag(), (label), (align), __FILE__, __LINE__) type
#define ONDREL_DELETE(object, label) DeleteObjectWithLabel((object), (label))

class MemoryManager
{
public:
    static constexpr int kMaxAllocators = 16;
    static constexpr int kMaxCustomAllocators = 512;
    static constexpr size_t kFallbackPoolSize = 1024 * 1024;
    static constexpr size_t kMainThreadTempBlockSize = 1024 * 1024;
    static constexpr size_t kOutOfMemoryReportSize = 32 * 1024;
    static constexpr int kTempJobBlockSize = 256 * 1024;
    static constexpr int kTempBackgroundJobBlockSize = 1024 * 1024;
    static constexpr int kTempJobMaxBlocks = 64;

    // Reads a command-line option: returns true when present and sets *value to its first value
    // (or null). Installed by start-up; without one no option is present.
    using OptionQuery = bool (*)(const char* name, const char** value);

    MemoryManager();
    ~MemoryManager();
    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

    // Inline below: the TempAlloc and TempJobAlloc fast paths, then the out-of-line rest.
    void* Allocate(size_t size, size_t align, MemLabelId label, int options = 0, const char* file = "", int line = 0);
    void* Reallocate(void* ptr, size_t size, size_t align, MemLabelId label, int options = 0, const char* file = "", int line = 0);
    void Deallocate(void* ptr, MemLabelId label);

    void ThreadInitialize(size_t blockSize);
    void ThreadCleanup();
    void InitializeAllocators();
    void InitializeDebugAllocator(int guardMode);
    void InitializeDefaultAllocators();

    BaseAllocator* GetAllocator(MemLabelId label) const
    {
        if (static_cast<uint32_t>(label.identifier) < static_cast<uint32_t>(kMemLabelCount) && !m_IsDebugMode)
            return m_Labels[label.identifier].allocator;
        return GetAllocatorSlow(label);
    }
    BaseAllocator* GetAllocatorContainingPtr(const void* ptr);
    MemLabelId GetThreadSafeLabel(MemLabelId label) const;

    void FrameMaintenance(bool cleanup);
    void ThreadFrameMaintenance();
    // The allocation lock: while a thread holds it, allocations of every other thread wait (the
    // holder keeps allocating). Nests on the holding thread.
    void LockAllocations();
    void UnlockAllocations();
    void ReportOutOfMemory(size_t size, size_t align, MemLabelId label, int line, const char* file);

    int GetAllocatorCount() const { return m_NumAllocators; }
    BaseAllocator* GetAllocatorAt(int index) const { return index >= 0 && index < m_NumAllocators ? m_Allocators[index] : nullptr; }
    BaseAllocator* GetFallbackAllocator() const { return m_FallbackAllocator; }
    BaseAllocator* GetTemporaryAllocator() const { return m_TempAllocator; }
    bool IsInitialized() const { return m_IsInitialized; }
    bool IsActive() const { return m_IsActive; }
    bool IsDebugMode() const { return m_IsDebugMode; }

    // The thread whose first ThreadInitialize runs the set-up; the constructing thread by default.
    void SetMainThread(unsigned long long threadID) { m_MainThreadID = threadID; }
    bool IsMainThread() const;
    void SetOptionQuery(OptionQuery query) { m_OptionQuery = query; }

    // Custom labels (≥ 144) are served by the allocator in their slot.
    MemLabelId AddCustomAllocator(BaseAllocator* allocator);
    void RemoveCustomAllocator(MemLabelId label);

private:
    struct LabelInfo
    {
        BaseAllocator* allocator;
        int32_t threadSafeLabel;
        // The allocator is an OndrelDefaultAllocator<LowLevelAllocator> (called without dispatch).
        bool defaultKind = false;
    };

    template <typename T, typename... Args>
    T* CreateInArena(Args&&... args);
    void AddAllocator(BaseAllocator* allocator);
    void MapAllLabels(BaseAllocator* allocator);
    void* AllocateChecked(size_t size, size_t align, MemLabelId label, int options, const char* file, int line);
    // Everything but the TempAlloc fast paths of Allocate and Deallocate.
    void WaitWhileAllocationsLocked();
    __attribute__((noinline)) void* AllocateSlow(size_t size, size_t align, MemLabelId label, int options, const char* file, int line);
    __attribute__((noinline)) void DeallocateSlow(void* ptr, MemLabelId label);
    // Everything but the fast path of Reallocate (the default allocator's last resized block).
    __attribute__((noinline)) void* ReallocateSlow(void* ptr, size_t size, size_t align, MemLabelId label, int options, const char* file, int line);
    void DeallocateThroughOwnerSearch(void* ptr);
    BaseAllocator* GetAllocatorSlow(MemLabelId label) const;
    static bool SizeOverflows(size_t size, size_t align) { return size > SIZE_MAX - align || size + align > SIZE_MAX - 65536; }
    void ReportOverflow(int options, const char* file, int line);

    LabelInfo m_Labels[kMemLabelCount];
    BaseAllocator* m_Allocators[kMaxAllocators];
    int m_NumAllocators;
    BaseAllocator* m_FallbackAllocator;
    BaseAllocator* m_TempAllocator;
    TLSAllocator<StackAllocator>* m_ThreadAllocators; // the temporary allocator, typed for the fast path
    uint32_t m_ThreadAllocatorsIdentifier;           // its identifier while active, else 0
    ThreadsafeLinearAllocator* m_JobAllocator;        // TempJobAlloc's allocator while the label maps to it
    OndrelDefaultAllocator<LowLevelAllocator>* m_DefaultAllocator; // "ALLOC_DEFAULT", called without dispatch
    uintptr_t m_CustomSlots[kMaxCustomAllocators];
    int m_FirstFreeCustomSlot;
    Mutex m_CustomSlotMutex;
    Mutex m_AllocationLock;
    std::atomic<bool> m_AllocationsLocked{false};
    bool m_IsInitialized;
    bool m_IsActive;
    bool m_IsDebugMode;
    unsigned long long m_MainThreadID;
    OptionQuery m_OptionQuery;

    // Raw storage for the allocators this manager creates; carved by bumping, never freed.
    static constexpr size_t kArenaSize = 16 * 1024;
    alignas(64) unsigned char m_Arena[kArenaSize];
    size_t m_ArenaUsed;
};

// The process-wide manager, constructed on first use in static storage and never destroyed.
MemoryManager& GetMemoryManager();

inline void* MemoryManager::Allocate(size_t size, size_t align, MemLabelId label, int options, const char* file, int line)
{
    // TempAlloc first, as a pointer bump on the calling thread's block: the identifier is only
    // set while the manager is active, and these sizes and alignments need no adjusting.
    if (label.identifier == kMemTempAllocId && size - 1 < 0x7FFFFFFFu && align <= 16)
        if (m_ThreadAllocatorsIdentifier != 0 && t_TLSAllocatorCache.owner == m_ThreadAllocatorsIdentifier && t_TLSAllocatorCache.allocator)
            if (void* p = static_cast<StackAllocator*>(t_TLSAllocatorCache.allocator)->AllocateInBlock(size))
                return p;
    // TempJobAlloc likewise from the calling thread's own chunk (set only while active).
    if (label.identifier == kMemTempJobAllocId && m_JobAllocator && align <= 16)
        if (void* p = m_JobAllocator->AllocateFromOwnChunk(size))
            return p;
    return AllocateSlow(size, align, label, options, file, line);
}

inline void MemoryManager::Deallocate(void* ptr, MemLabelId label)
{
    // TempAlloc first, popping the top of the calling thread's block.
    if (label.identifier == kMemTempAllocId && m_ThreadAllocatorsIdentifier != 0 && t_TLSAllocatorCache.owner == m_ThreadAllocatorsIdentifier && t_TLSAllocatorCache.allocator)
        if (static_cast<StackAllocator*>(t_TLSAllocatorCache.allocator)->FreeTop(ptr))
            return;
    if (label.identifier == kMemTempJobAllocId && m_JobAllocator && m_JobAllocator->FreeToOwnChunkIfThere(ptr))
        return;
    DeallocateSlow(ptr, label);
}
