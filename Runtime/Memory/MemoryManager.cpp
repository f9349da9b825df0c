/*
 * Routes allocations, resizes and frees to the allocator their label names, with a fallback heap
 * serving requests while the manager is inactive. The constructor maps all built-in labels to that
 * heap; the main thread's first ThreadInitialize builds the regular allocators in the manager's
 * own arena and remaps the labels, and its ThreadCleanup destroys them and maps the labels back.
 * Requests under kMemTempAlloc try the calling thread's stack first, then the overflow label. When
 * a label's allocator does not own a block, the owner is searched for. The functions at the end
 * forward to one process-wide manager.
 */
#include "Runtime/Memory/MemoryManager.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/Memory/PlatformMemory.h"
#include "Platform/Threads/PlatformThreads.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/DebugAllocator.h"
#include "Runtime/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Allocator/IphoneNewLabelAllocator.h"
#include "Runtime/Allocator/OndrelDefaultAllocator.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/TLSAllocator.h"
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"
#include "Runtime/Memory/MemoryLogSink.h"

namespace
{
    // A custom slot holds either an index up to this value, meaning it is free, or an allocator's
    // address. Larger values are read as addresses, and this value itself ends the free list.
    constexpr uintptr_t kNoFreeCustomSlot = MemoryManager::kMaxCustomAllocators;
}

// Makes the manager usable at once: m_IsActive stays false until InitializeAllocators has run, and
// AllocateSlow sends requests to the fallback heap while it is false.
MemoryManager::MemoryManager()
    : m_NumAllocators(0)
    , m_FallbackAllocator(nullptr)
    , m_TempAllocator(nullptr)
    , m_ThreadAllocators(nullptr)
    , m_ThreadAllocatorsIdentifier(0)
    , m_JobAllocator(nullptr)
    , m_DefaultAllocator(nullptr)
    , m_FirstFreeCustomSlot(0)
    , m_IsInitialized(false)
    , m_IsActive(false)
    , m_IsDebugMode(false)
    , m_MainThreadID(platform::CurrentThreadID())
    , m_OptionQuery(nullptr)
    , m_ArenaUsed(0)
{
    memset(m_Allocators, 0, sizeof(m_Allocators));
    // Kept out of m_Allocators, so the teardown loop in ThreadCleanup leaves this heap alive for
    // later requests.
    m_FallbackAllocator = CreateInArena<DynamicHeapAllocator<LowLevelAllocator>>(kFallbackPoolSize, 0, true, "ALLOC_FALLBACK");
    // Chains the free slots: slot 0 holds 1, slot 1 holds 2, and the last holds
    // kMaxCustomAllocators, the end mark.
    for (int i = 0; i < kMaxCustomAllocators; ++i)
        m_CustomSlots[i] = static_cast<uintptr_t>(i + 1);
    MapAllLabels(m_FallbackAllocator);
}

MemoryManager::~MemoryManager()
{
    // Test instances tear down what they created; the process-wide manager is never destroyed.
    if (m_IsActive)
    {
        // Cleared before the destructors run, so that DeallocateSlow finds the owner by address
        // instead of going by the label.
        m_IsActive = false;
        m_TempAllocator = nullptr;
        m_ThreadAllocators = nullptr;
        m_ThreadAllocatorsIdentifier = 0;
        m_JobAllocator = nullptr;
        m_DefaultAllocator = nullptr;
        while (m_NumAllocators > 0)
        {
            BaseAllocator* allocator = m_Allocators[--m_NumAllocators];
            // The object was built by placement new in the arena, so its destructor is called
            // directly and there is no storage to delete.
            allocator->~BaseAllocator();
        }
    }
    m_FallbackAllocator->~BaseAllocator();
}

// Builds an object inside the manager by advancing m_ArenaUsed, so that creating an allocator does
// not itself need one.
template <typename T, typename... Args>
T* MemoryManager::CreateInArena(Args&&... args)
{
    // Rounds up to T's alignment, a power of two: with 100 bytes used and alignment 16, (100 + 15)
    // & ~15 gives 112.
    size_t offset = (m_ArenaUsed + alignof(T) - 1) & ~(alignof(T) - 1);
    if (offset + sizeof(T) > kArenaSize)
        __builtin_trap();
    m_ArenaUsed = offset + sizeof(T);
    return new (m_Arena + offset) T(static_cast<Args&&>(args)...);
}

// The order of calls matters: debug mode expects its allocator at index 0, and teardown walks the
// list backwards.
void MemoryManager::AddAllocator(BaseAllocator* allocator)
{
    if (m_NumAllocators >= kMaxAllocators)
        __builtin_trap();
    m_Allocators[m_NumAllocators++] = allocator;
}

// Overwrites every built-in label, so mappings for single labels must be set after this call.
void MemoryManager::MapAllLabels(BaseAllocator* allocator)
{
    for (int i = 0; i < kMemLabelCount; ++i)
        m_Labels[i] = LabelInfo{allocator, 0};
}

bool MemoryManager::IsMainThread() const
{
    return platform::CurrentThreadID() == m_MainThreadID;
}

void MemoryManager::ReportOverflow(int options, const char* file, int line)
{
    // A caller that accepts null gets a warning, any other an error; AllocateSlow and
    // ReallocateSlow return null in both cases.
    int mode = (options & kAllocateOptionReturnNullIfOutOfMemory) ? kMemoryLogWarning : kMemoryLogError;
    MemoryLogSink("Overflow in memory allocator.", file, line, mode);
}

static inline size_t EffectiveAlignment(size_t align)
{
    // Alignment 0 would give 0 below; it is served like every small alignment, at 16.
    if (align == 0)
        return 16;
    // Lifts small values to 16 and keeps larger powers of two: 8 gives (7 | 15) + 1 = 16, and 64
    // gives (63 | 15) + 1 = 64.
    return ((align - 1) | 15) + 1;
}

// The debug or default set comes first because either one rewrites all labels; the temporary
// allocator then claims its own. m_IsActive is set last, so requests that reach AllocateSlow
// during construction still use the fallback heap.
void MemoryManager::InitializeAllocators()
{
    const char* value = nullptr;
    // The first character of the option picks the guard mode: '0' gives 0, '1' gives 1, and a
    // missing or different value gives 2.
    if (m_OptionQuery && m_OptionQuery("debugallocator", &value))
    {
        int mode = 2;
        if (value && value[0] == '0')
            mode = 0;
        else if (value && value[0] == '1')
            mode = 1;
        InitializeDebugAllocator(mode);
    }
    if (!m_IsDebugMode)
        InitializeDefaultAllocators();
    TLSAllocator<StackAllocator>* temp = CreateInArena<TLSAllocator<StackAllocator>>("ALLOC_TEMP_THREAD", this);
    AddAllocator(temp);
    m_TempAllocator = temp;
    m_ThreadAllocators = temp;
    m_ThreadAllocatorsIdentifier = temp->GetAllocatorIdentifier();
    // The second value is the substitute that GetThreadSafeLabel returns, because memory from a
    // thread's stack is tied to that thread.
    m_Labels[kMemTempAllocId] = LabelInfo{temp, kMemTempJobAllocId};
    m_IsInitialized = true;
    m_IsActive = true;
}

// Puts one debug allocator behind all built-in labels. m_DefaultAllocator and m_JobAllocator stay
// null, so the direct paths that test them are not taken.
void MemoryManager::InitializeDebugAllocator(int guardMode)
{
    DebugAllocator* debug = CreateInArena<DebugAllocator>("ALLOC_DEBUG");
    debug->SetGuardMode(guardMode);
    AddAllocator(debug);
    MapAllLabels(debug);
    m_IsDebugMode = true;
}

// Maps everything to the default allocator, then overrides single labels. Labels without an
// override, such as kMemTempOverflow, stay with the default allocator.
void MemoryManager::InitializeDefaultAllocators()
{
    OndrelDefaultAllocator<LowLevelAllocator>* defaultAllocator = CreateInArena<OndrelDefaultAllocator<LowLevelAllocator>>("ALLOC_DEFAULT");
    AddAllocator(defaultAllocator);
    MapAllLabels(defaultAllocator);
    m_DefaultAllocator = defaultAllocator;

    ThreadsafeLinearAllocator* tempJob = CreateInArena<ThreadsafeLinearAllocator>(kTempJobBlockSize, kTempJobMaxBlocks, "ALLOC_TEMP_JOB", this);
    AddAllocator(tempJob);
    m_Labels[kMemTempJobAllocId].allocator = tempJob;
    // Kept under its concrete type so that temp-job requests can call it without a label lookup or
    // virtual dispatch.
    m_JobAllocator = tempJob;

    BaseAllocator* backgroundJob = CreateInArena<ThreadsafeLinearAllocator>(kTempBackgroundJobBlockSize, kTempJobMaxBlocks, "ALLOC_TEMP_BACKGROUND_JOB", this);
    AddAllocator(backgroundJob);
    m_Labels[kMemTempBackgroundJobAllocId].allocator = backgroundJob;

    BaseAllocator* newDelete = CreateInArena<IphoneNewLabelAllocator>("IOS new_delete");
    AddAllocator(newDelete);
    m_Labels[kMemNewDeleteId].allocator = newDelete;

    OndrelDefaultAllocator<LowLevelAllocator>* gameObject = CreateInArena<OndrelDefaultAllocator<LowLevelAllocator>>("ALLOC_GAMEOBJECT");
    AddAllocator(gameObject);
    OndrelDefaultAllocator<LowLevelAllocator>* gfx = CreateInArena<OndrelDefaultAllocator<LowLevelAllocator>>("ALLOC_GFX");
    AddAllocator(gfx);
    OndrelDefaultAllocator<LowLevelAllocator>* profiler = CreateInArena<OndrelDefaultAllocator<LowLevelAllocator>>("ALLOC_PROFILER");
    AddAllocator(profiler);

    for (MemLabelId label : {kMemDynamicGeometry, kMemVertexData, kMemImmediateGeometry, kMemGeometry, kMemBatchedGeometry, kMemTexture})
        m_Labels[label.identifier].allocator = gfx;
    m_Labels[kMemBaseObjectId].allocator = gameObject;
    for (MemLabelId label : {kMemProfiler, kMemMemoryProfiler, kMemMemoryProfilerString})
        m_Labels[label.identifier].allocator = profiler;
    m_Labels[kMemBootstrapId].allocator = m_FallbackAllocator;
    // Has to follow all the overrides, since it tests the final mapping. Reallocate relies on the
    // flag for its static_cast, so it may be set only for
    // OndrelDefaultAllocator<LowLevelAllocator> objects.
    for (LabelInfo& info : m_Labels)
        info.defaultKind = info.allocator == defaultAllocator || info.allocator == gameObject || info.allocator == gfx || info.allocator == profiler;
}

// Gives the calling thread its temporary stack. The main thread's first call also builds the
// allocators, so it has to come first: a thread that calls earlier returns without a stack.
void MemoryManager::ThreadInitialize(size_t blockSize)
{
    bool mainThread = IsMainThread();
    if (mainThread && !m_IsInitialized)
        InitializeAllocators();
    if (m_IsDebugMode || !m_TempAllocator || !m_IsActive)
        return;
    MemLabelId fallback = mainThread ? kMemTempJobAlloc : kMemTempOverflow;
    void* storage = Allocate(sizeof(StackAllocator), 16, kMemManager, kAllocateOptionNone, __FILE__, __LINE__);
    // The thread can run without a stack; AllocateSlow then serves its temporary requests under
    // kMemTempOverflow.
    if (!storage)
        return;
    StackAllocator* stack = new (storage) StackAllocator(blockSize, fallback, "ALLOC_TEMP_THREAD", this);
    m_TempAllocator->ThreadInitialize(stack);
}

// On any thread this passes the cleanup on to the listed allocators; on the main thread it then
// destroys them, so other threads must have stopped using them by then.
void MemoryManager::ThreadCleanup()
{
    for (int i = 0; i < m_NumAllocators; ++i)
        m_Allocators[i]->ThreadCleanup();
    if (!IsMainThread() || !m_IsActive)
        return;
    m_TempAllocator = nullptr;
    m_ThreadAllocators = nullptr;
    m_ThreadAllocatorsIdentifier = 0;
    m_JobAllocator = nullptr;
    m_DefaultAllocator = nullptr;
    m_IsActive = false;
    // The list shrinks as it is torn down, so that frees made by a destructor only consult
    // allocators that still exist.
    while (m_NumAllocators > 0)
    {
        BaseAllocator* allocator = m_Allocators[--m_NumAllocators];
        m_Allocators[m_NumAllocators] = nullptr;
        allocator->~BaseAllocator();
    }
    // Later lookups lead to the fallback heap. m_IsInitialized stays true, so ThreadInitialize
    // does not build the allocators a second time.
    MapAllLabels(m_FallbackAllocator);
}

BaseAllocator* MemoryManager::GetAllocatorSlow(MemLabelId label) const
{
    if (label.identifier >= kMemFirstCustomLabel)
    {
        int slot = label.identifier - kMemFirstCustomLabel;
        // A slot that holds a free-list index gives null, so a removed label has no allocator
        // until its slot is taken again.
        if (slot >= kMaxCustomAllocators || m_CustomSlots[slot] <= kNoFreeCustomSlot)
            return nullptr;
        return reinterpret_cast<BaseAllocator*>(m_CustomSlots[slot]);
    }
    if (label.identifier < 0)
        return nullptr;
    // Index 0 is the debug allocator. It also answers for kMemTempAlloc, whose table entry names
    // the thread stacks.
    if (m_IsDebugMode && m_NumAllocators > 0)
        return m_Allocators[0];
    return m_Labels[label.identifier].allocator;
}

MemLabelId MemoryManager::GetThreadSafeLabel(MemLabelId label) const
{
    if (label.identifier < 0 || label.identifier >= kMemLabelCount)
        return label;
    // Zero stands for "no substitute", so label 0 cannot serve as one. kMemTempAlloc turns into
    // kMemTempJobAlloc here.
    int32_t safe = m_Labels[label.identifier].threadSafeLabel;
    return safe != 0 ? MemLabelId{safe} : label;
}

// Finds a block's owner by asking the allocators one after another, which is why callers try the
// label's allocator first. Null means that none of them claims the address.
BaseAllocator* MemoryManager::GetAllocatorContainingPtr(const void* ptr)
{
    for (int i = 0; i < m_NumAllocators; ++i)
        if (m_Allocators[i]->IsAssigned() && m_Allocators[i]->Contains(ptr))
            return m_Allocators[i];
    if (m_FallbackAllocator->Contains(ptr))
        return m_FallbackAllocator;
    {
        Mutex::AutoLock lock(m_CustomSlotMutex);
        for (int i = 0; i < kMaxCustomAllocators; ++i)
        {
            if (m_CustomSlots[i] > kNoFreeCustomSlot)
            {
                BaseAllocator* a = reinterpret_cast<BaseAllocator*>(m_CustomSlots[i]);
                if (a->Contains(ptr))
                    return a;
            }
        }
    }
    // The loop above passes over allocators whose IsAssigned is false; here the temporary
    // allocator is asked regardless.
    if (m_TempAllocator && m_TempAllocator->Contains(ptr))
        return m_TempAllocator;
    return nullptr;
}

// Returns 144 plus the slot index, so slot 3 becomes label 147. Only the address is stored: the
// allocator must outlive its registration. On failure the caller gets kMemDefault, which is still
// a usable label.
MemLabelId MemoryManager::AddCustomAllocator(BaseAllocator* allocator)
{
    Mutex::AutoLock lock(m_CustomSlotMutex);
    if (!allocator || m_FirstFreeCustomSlot >= kMaxCustomAllocators)
    {
        MemoryLogSinkFormat(__FILE__, __LINE__, kMemoryLogError, "Too many custom allocators (at most %d).", kMaxCustomAllocators);
        return kMemDefault;
    }
    int slot = m_FirstFreeCustomSlot;
    // The slot still holds the index of the next free one, which must be read before the address
    // overwrites it.
    m_FirstFreeCustomSlot = static_cast<int>(m_CustomSlots[slot]);
    m_CustomSlots[slot] = reinterpret_cast<uintptr_t>(allocator);
    return MemLabelId{kMemFirstCustomLabel + slot};
}

void MemoryManager::RemoveCustomAllocator(MemLabelId label)
{
    Mutex::AutoLock lock(m_CustomSlotMutex);
    int slot = label.identifier - kMemFirstCustomLabel;
    // Ignores labels that are not registered. Without the occupancy test, a second removal could
    // link a slot to itself and hand it out twice.
    if (slot < 0 || slot >= kMaxCustomAllocators || m_CustomSlots[slot] <= kNoFreeCustomSlot)
        return;
    // The slot goes to the front of the free list and is reused first. The allocator itself is not
    // destroyed.
    m_CustomSlots[slot] = static_cast<uintptr_t>(m_FirstFreeCustomSlot);
    m_FirstFreeCustomSlot = slot;
}

inline void* MemoryManager::AllocateChecked(size_t size, size_t align, MemLabelId label, int options, const char* file, int line)
{
    BaseAllocator* allocator = GetAllocator(label);
    void* p;
    // Naming the class in the call bypasses virtual dispatch for the default allocator.
    if (allocator && allocator == m_DefaultAllocator)
        p = m_DefaultAllocator->OndrelDefaultAllocator<LowLevelAllocator>::Allocate(size, align);
    else
        p = allocator ? allocator->Allocate(size, align) : nullptr;
    if (p || (options & kAllocateOptionReturnNullIfOutOfMemory))
        return p;
    ReportOutOfMemory(size, align, label, line, file);
    return nullptr;
}

namespace
{
// Nesting depth of the allocation lock on this thread (0 on every thread that does not hold it).
thread_local int t_AllocationLockDepth __attribute__((tls_model("initial-exec"))) = 0;
} // namespace

// Holds back other threads in WaitWhileAllocationsLocked while the locking thread may go on
// allocating. Calls may nest; the outermost one raises the flag.
void MemoryManager::LockAllocations()
{
    m_AllocationLock.Lock();
    if (t_AllocationLockDepth++ == 0)
        m_AllocationsLocked.store(true, std::memory_order_seq_cst);
}

void MemoryManager::UnlockAllocations()
{
    // An unlock without a matching lock on this thread does nothing, so the depth cannot go
    // negative.
    if (t_AllocationLockDepth == 0)
        return;
    // The flag falls before the lock is released; in the other order, this store could wipe out
    // the flag of the next holder.
    if (--t_AllocationLockDepth == 0)
        m_AllocationsLocked.store(false, std::memory_order_seq_cst);
    m_AllocationLock.Unlock();
}

inline void MemoryManager::WaitWhileAllocationsLocked()
{
    // The usual case costs one atomic load. The depth test keeps the lock's holder from waiting
    // for itself.
    if (m_AllocationsLocked.load(std::memory_order_acquire) && t_AllocationLockDepth == 0)
        m_AllocationLock.BlockUntilUnlocked();
}

void* MemoryManager::AllocateSlow(size_t size, size_t align, MemLabelId label, int options, const char* file, int line)
{
    WaitWhileAllocationsLocked();
    // A request for zero bytes is served as one byte.
    if (size == 0)
        size = 1;
    align = EffectiveAlignment(align);
    if (SizeOverflows(size, align))
    {
        ReportOverflow(options, file, line);
        return nullptr;
    }
    if (!m_IsActive)
        return m_FallbackAllocator->Allocate(size, align);
    // Temp-job requests do not spill over to another label here: a failure gives null, with a
    // report unless the caller accepts null.
    if (label.identifier == kMemTempJobAllocId && m_JobAllocator)
    {
        if (void* p = m_JobAllocator->ThreadsafeLinearAllocator::Allocate(size, align))
            return p;
        if (!(options & kAllocateOptionReturnNullIfOutOfMemory))
            ReportOutOfMemory(size, align, label, line, file);
        return nullptr;
    }
    if (label.identifier == kMemTempAllocId)
    {
        // Having no stack and having one that cannot serve the request end the same way, under the
        // overflow label.
        if (m_ThreadAllocators)
            if (StackAllocator* stack = m_ThreadAllocators->Current())
                if (void* p = stack->Allocate(size, align))
                    return p;
        label = kMemTempOverflow;
    }
    return AllocateChecked(size, align, label, options, file, line);
}

// While the manager is active, an address that no allocator claims is taken for a malloc block and
// given to free; while it is inactive, such a block is left alone.
void MemoryManager::DeallocateThroughOwnerSearch(void* ptr)
{
    if (BaseAllocator* owner = GetAllocatorContainingPtr(ptr))
        owner->Deallocate(ptr);
    else if (m_IsActive)
        free(ptr);
}

void MemoryManager::DeallocateSlow(void* ptr, MemLabelId label)
{
    if (!ptr)
        return;
    if (!m_IsActive)
    {
        DeallocateThroughOwnerSearch(ptr);
        return;
    }
    // Covers everything but labels 0 to 4. The label is a first guess: if its allocator does not
    // free the block, the owner is looked up, so a block may be freed under a different label.
    if (label.identifier > kMemTempBackgroundJobAllocId || label.identifier < 0)
    {
        BaseAllocator* allocator = GetAllocator(label);
        bool freed;
        if (allocator && allocator == m_DefaultAllocator)
            freed = m_DefaultAllocator->OndrelDefaultAllocator<LowLevelAllocator>::TryDeallocate(ptr);
        else
            freed = allocator && allocator->TryDeallocate(ptr);
        if (!freed)
            DeallocateThroughOwnerSearch(ptr);
        return;
    }
    if (label.identifier == kMemTempAllocId)
    {
        if (StackAllocator* stack = m_ThreadAllocators ? m_ThreadAllocators->Current() : nullptr)
        {
            stack->TryDeallocate(ptr);
            return;
        }
        label = kMemTempOverflow;
    }
    if (label.identifier == kMemTempJobAllocId && m_JobAllocator)
    {
        if (!m_JobAllocator->DeallocateIfOwned(ptr))
            DeallocateThroughOwnerSearch(ptr);
        return;
    }
    // Reached with labels 0, 3 and 4, and with 2 when there is no job allocator.
    BaseAllocator* allocator = GetAllocator(label);
    if (allocator && allocator->Contains(ptr))
        allocator->Deallocate(ptr);
    else
        DeallocateThroughOwnerSearch(ptr);
}

void* MemoryManager::Reallocate(void* ptr, size_t size, size_t align, MemLabelId label, int options, const char* file, int line)
{
    // An array growing and shrinking again and again under a label of a default-kind allocator: its
    // block, the one that allocator resized last, is resized where it is when its room allows.
    // Everything the path below checks first holds here (a block, a size, no allocation lock, an
    // active manager, a label that is not temporary), and anything else takes that path.
    if (ptr != nullptr && size != 0 && !m_AllocationsLocked.load(std::memory_order_acquire) && m_IsActive && !m_IsDebugMode &&
        static_cast<uint32_t>(label.identifier) < static_cast<uint32_t>(kMemLabelCount) && !IsTemporaryLabel(label) &&
        label.identifier != kMemTempLabelsId)
    {
        // The unsigned comparison above keeps this index in range: -1 becomes 4294967295, which is
        // not below 144, and custom labels fail the same test.
        const LabelInfo& info = m_Labels[label.identifier];
        const size_t effective = EffectiveAlignment(align);
        if (info.defaultKind && !SizeOverflows(size, effective))
            if (void* p = static_cast<OndrelDefaultAllocator<LowLevelAllocator>*>(info.allocator)
                              ->OndrelDefaultAllocator<LowLevelAllocator>::ResizeLastInPlace(ptr, size, effective))
                return p;
    }
    return ReallocateSlow(ptr, size, align, label, options, file, line);
}

// A null pointer means allocate, and size zero means free and return null. Where a block is moved
// here, the old one is freed only after the copy, so a failed allocation leaves it intact.
void* MemoryManager::ReallocateSlow(void* ptr, size_t size, size_t align, MemLabelId label, int options, const char* file, int line)
{
    if (!ptr)
        return Allocate(size, align, label, options, file, line);
    if (size == 0)
    {
        Deallocate(ptr, label);
        return nullptr;
    }
    WaitWhileAllocationsLocked();
    align = EffectiveAlignment(align);
    if (SizeOverflows(size, align))
    {
        ReportOverflow(options, file, line);
        return nullptr;
    }
    if (!m_IsActive)
        return m_FallbackAllocator->Reallocate(ptr, size, align);

    BaseAllocator* allocator = nullptr;
    if (IsTemporaryLabel(label) || label.identifier == kMemTempLabelsId)
    {
        allocator = label.identifier == kMemTempAllocId ? m_TempAllocator : GetAllocator(label);
        if (allocator && allocator->Contains(ptr))
        {
            if (void* p = allocator->Reallocate(ptr, size, align))
                return p;
            // One retry under the overflow label; a second failure is reported, never retried.
            BaseAllocator* overflow = GetAllocator(kMemTempOverflow);
            void* p = overflow ? overflow->Allocate(size, align) : nullptr;
            if (p)
            {
                // Copies the smaller size: growing 100 bytes to 300 copies 100, and so does
                // shrinking 300 to 100.
                size_t oldSize = allocator->GetPtrSize(ptr);
                memcpy(p, ptr, oldSize < size ? oldSize : size);
                allocator->Deallocate(ptr);
                return p;
            }
            if (!(options & kAllocateOptionReturnNullIfOutOfMemory))
                ReportOutOfMemory(size, align, kMemTempOverflow, line, file);
            return nullptr;
        }
        // The block may have been placed under the overflow label when it was allocated, so the
        // search goes on there.
        label = kMemTempOverflow;
    }

    allocator = GetAllocator(label);
    if (allocator)
    {
        // The label's allocator answers whether the block is its own and resizes it in one step.
        bool owned = false;
        void* p = allocator == m_DefaultAllocator
                      ? m_DefaultAllocator->OndrelDefaultAllocator<LowLevelAllocator>::TryReallocate(ptr, size, align, owned)
                      : allocator->TryReallocate(ptr, size, align, owned);
        // Once the block is owned, the result is final, even when it is null; otherwise the owner
        // must be found.
        if (owned)
        {
            if (!p && !(options & kAllocateOptionReturnNullIfOutOfMemory))
                ReportOutOfMemory(size, align, label, line, file);
            return p;
        }
    }

    // The block came from another allocator: move it across.
    BaseAllocator* owner = GetAllocatorContainingPtr(ptr);
    if (!owner)
    {
        // Its size cannot be known, so the block is left alone.
        MemoryLogSink("Reallocate of a pointer that no allocator owns; the old block is kept.", file, line, kMemoryLogError);
        return nullptr;
    }
    void* p = Allocate(size, align, label, options, file, line);
    if (!p)
        return nullptr;
    size_t oldSize = owner->GetPtrSize(ptr);
    memcpy(p, ptr, oldSize < size ? oldSize : size);
    owner->Deallocate(ptr);
    return p;
}

void MemoryManager::FrameMaintenance(bool cleanup)
{
    for (int i = 0; i < m_NumAllocators; ++i)
        m_Allocators[i]->FrameMaintenance(cleanup);
}

void MemoryManager::ThreadFrameMaintenance()
{
    if (m_TempAllocator)
        m_TempAllocator->FrameMaintenance(false);
}

// Runs while memory is short, so its own buffer is requested with the option that accepts null;
// otherwise a failure would bring AllocateSlow back here again and again. The 512-byte stack
// buffer is the substitute, and the allocator overview is then left out.
void MemoryManager::ReportOutOfMemory(size_t size, size_t align, MemLabelId label, int line, const char* file)
{
    static const char kShortText[] = "Could not allocate memory: System out of memory!\n";
    char stackBuffer[512];
    char* buffer = static_cast<char*>(Allocate(kOutOfMemoryReportSize, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    size_t capacity = kOutOfMemoryReportSize;
    bool onStack = buffer == nullptr;
    if (onStack)
    {
        buffer = stackBuffer;
        capacity = sizeof(stackBuffer);
    }
    int written = snprintf(buffer, capacity,
        "Could not allocate memory: System out of memory!\nTrying to allocate: %zuB with %zu alignment. MemoryLabel: %s\nAllocation happend at: Line:%d in %s\n",
        size, align, GetMemLabelName(label), line, file ? file : "");
    // snprintf returns the length it wanted to write, so a value at or above the capacity means
    // cut-off text; the fixed short message is used instead.
    if (written < 0 || static_cast<size_t>(written) >= capacity)
    {
        fputs(kShortText, stdout);
        MemoryLogSink(kShortText, file, line, kMemoryLogOutOfMemory);
        if (!onStack)
            Deallocate(buffer, kMemTempAlloc);
        return;
    }
    if (onStack)
    {
        fputs(buffer, stdout);
        MemoryLogSink(buffer, file, line, kMemoryLogOutOfMemory);
        return;
    }
    size_t used = static_cast<size_t>(written);
    // The heading has 17 characters and needs one more byte for its terminator.
    if (capacity - used > 17)
    {
        static const char kOverview[] = "Memory overview\n\n";
        memcpy(buffer + used, kOverview, sizeof(kOverview));
        // The terminator is not counted, so the next line overwrites it.
        used += sizeof(kOverview) - 1;
        for (int i = 0; i < m_NumAllocators; ++i)
        {
            BaseAllocator* a = m_Allocators[i];
            char lineBuffer[256];
            int n = snprintf(lineBuffer, sizeof(lineBuffer), "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n",
                a->GetName(), a->GetAllocatedMemorySize(), a->GetPeakAllocatedMemorySize(), a->GetReservedMemorySize());
            // The line buffer holds 255 characters; a line that would be longer is skipped.
            if (n < 0 || n > 255)
                continue;
            // Stops when the line and its terminator no longer fit; the text so far is already
            // terminated.
            if (used + static_cast<size_t>(n) >= capacity)
                break;
            memcpy(buffer + used, lineBuffer, static_cast<size_t>(n) + 1);
            used += static_cast<size_t>(n);
        }
    }
    fputs(buffer, stdout);
    MemoryLogSink(buffer, file, line, kMemoryLogOutOfMemory);
    Deallocate(buffer, kMemTempAlloc);
}

namespace
{
    // Raw static storage has no destructor to run at exit, so the manager remains usable for late
    // frees.
    alignas(MemoryManager) unsigned char g_ManagerStorage[sizeof(MemoryManager)];
    MemoryManager* g_Manager = nullptr;
}

// The first call builds the manager and has to finish before a second thread calls, as the null
// test takes no lock.
MemoryManager& GetMemoryManager()
{
    if (!g_Manager)
        g_Manager = new (g_ManagerStorage) MemoryManager();
    return *g_Manager;
}

void InitializeMemory()
{
    MemoryManager& manager = GetMemoryManager();
    if (!manager.IsInitialized())
    {
        // Must come before ThreadInitialize, which builds the allocators only on the thread
        // recorded as the main one.
        manager.SetMainThread(platform::CurrentThreadID());
        manager.ThreadInitialize(MemoryManager::kMainThreadTempBlockSize);
    }
}

// Full teardown needs the main thread; elsewhere this does just the calling thread's cleanup.
void CleanupMemory()
{
    GetMemoryManager().ThreadCleanup();
}

void* AllocateMemory(size_t size, size_t align, MemLabelId label, int options, const char* file, int line)
{
    return GetMemoryManager().Allocate(size, align, label, options, file, line);
}

void* ReallocateMemory(void* ptr, size_t size, size_t align, MemLabelId label, int options, const char* file, int line)
{
    return GetMemoryManager().Reallocate(ptr, size, align, label, options, file, line);
}

void FreeMemory(void* ptr, MemLabelId label)
{
    GetMemoryManager().Deallocate(ptr, label);
}

// Failures are reported because no option is set, yet null can still come back, so the caller must
// check.
void* NewWithLabel(size_t size, MemLabelId label, size_t align, const char* file, int line)
{
    return GetMemoryManager().Allocate(size, align, label, kAllocateOptionNone, file, line);
}

void DeleteWithLabel(void* ptr, MemLabelId label) noexcept
{
    GetMemoryManager().Deallocate(ptr, label);
}
