/*
 * Hands out 32-bit numbers that stand for managed objects, kept in two tables of slots: strong
 * slots lie in memory the collector scans, weak ones in plain memory that it clears through
 * registered links. Creating a handle goes through NewSlot, which reuses a freed slot or grows the
 * table; reading, retargeting and freeing first go through Locate, which turns the number back
 * into a slot or refuses it. A weak slot's link must be kept in step with its contents, so it is
 * registered after the slot is written and removed before the slot is changed or freed.
 */
#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include <gc/gc.h>

#include "Platform/ManagedRuntime/GcHandles.h"

#include "Platform/ManagedRuntime/GcHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

#include <cstdlib>

namespace mr {

namespace {

// Slot numbers are counted separately in each table, so the kind bits decide which table an index
// belongs to.
bool IsStrongKind(uint32_t kind)
{
    return kind == static_cast<uint32_t>(GcHandleKind::kNormal) || kind == static_cast<uint32_t>(GcHandleKind::kPinned);
}

void* ReadLink(void* slot)
{
    return *static_cast<void**>(slot);
}

// The collector clears links while holding its allocation lock. Reading under that lock yields
// either null or a pointer the caller now holds, not one to an object being reclaimed.
void* ReadLinkLocked(void* slot)
{
    return GC_call_with_alloc_lock(&ReadLink, slot);
}

void RegisterLink(void** slot, Object* target, uint32_t kind)
{
    if (!target)
        return;
    // A long link is cleared only once the object is unreachable even from finalizers, a general
    // one as soon as the object becomes due for finalization.
    if (kind == static_cast<uint32_t>(GcHandleKind::kWeakTrackResurrection))
        GC_register_long_link(slot, target);
    else
        GC_general_register_disappearing_link(slot, target);
}

void UnregisterLink(void** slot, uint32_t kind)
{
    if (kind == static_cast<uint32_t>(GcHandleKind::kWeakTrackResurrection))
        GC_unregister_long_link(slot);
    else
        GC_unregister_disappearing_link(slot);
}

}  // namespace

GcHandleTable::GcHandleTable() = default;

GcHandleTable::~GcHandleTable()
{
    // Links must go before their chunk is freed, or the collector would later write null into
    // released memory.
    for (uint32_t c = 0; c < m_Weak.m_Chunks.size(); ++c) {
        for (uint32_t i = 0; i < kGcHandleChunkSlots; ++i) {
            uint32_t index = c * kGcHandleChunkSlots + i;
            if (index < m_Weak.m_InUse.size() && m_Weak.m_InUse[index])
                UnregisterLink(&m_Weak.m_Chunks[c][i], m_Weak.m_Kinds[index]);
        }
        std::free(m_Weak.m_Chunks[c]);
    }
    for (void** chunk : m_Strong.m_Chunks)
        GcHeap::FreeUncollectable(chunk);
}

GcHandleTable& GcHandleTable::Global()
{
    static GcHandleTable* table = new GcHandleTable;  // handles outlive static destructors
    return *table;
}

uint32_t GcHandleTable::NewSlot(Table& t, bool strong, uint32_t kind, Object* target)
{
    uint32_t index;
    if (!t.m_FreeSlots.empty()) {
        index = t.m_FreeSlots.back();
        t.m_FreeSlots.pop_back();
    } else {
        // m_Used counts slots ever made, not live handles, and is tested only when no freed slot
        // is left.
        if (t.m_Used >= kMaxGcHandles) {
            ReportError("GC handle table is full (%u handles). Increase kMaxGcHandles.", kMaxGcHandles);
            return 0;
        }
        index = t.m_Used++;
        // Index 1023 still fits the first chunk; index 1024 gives 1024 / 1024 = 1 and calls for a
        // second.
        if (index / kGcHandleChunkSlots >= t.m_Chunks.size()) {
            size_t bytes = kGcHandleChunkSlots * sizeof(void*);
            void** chunk = strong ? static_cast<void**>(GcHeap::AllocateUncollectable(bytes))
                                  : static_cast<void**>(std::calloc(1, bytes));
            if (!chunk) {
                // Undone so that m_Used stays equal to the lengths of m_InUse and m_Kinds.
                --t.m_Used;
                ReportError("Out of memory for GC handles");
                return 0;
            }
            t.m_Chunks.push_back(chunk);
        }
        t.m_InUse.push_back(false);
        t.m_Kinds.push_back(0);
    }
    void** slot = &t.m_Chunks[index / kGcHandleChunkSlots][index % kGcHandleChunkSlots];
    t.m_InUse[index] = true;
    t.m_Kinds[index] = static_cast<uint8_t>(kind);
    *slot = target;
    if (!strong)
        RegisterLink(slot, target, kind);
    // The index is stored plus one, so 0 is free to mean failure. Index 5 of kind 2 gives (6 << 2)
    // | 2 = 26.
    return ((index + 1) << kGcHandleKindBits) | kind;
}

uint32_t GcHandleTable::NewStrong(Object* target, bool pinned)
{
    if (!GcHeap::IsInitialized())
        GcHeap::Initialize();
    CollectorEntry entry;  // taken before the table's lock, which is held across collector calls
    std::lock_guard lock(m_Mutex);
    return NewSlot(m_Strong, true, static_cast<uint32_t>(pinned ? GcHandleKind::kPinned : GcHandleKind::kNormal), target);
}

uint32_t GcHandleTable::NewWeak(Object* target, bool trackResurrection)
{
    // Weak chunks come from calloc, so nothing further down would start the heap before a link is
    // registered.
    if (!GcHeap::IsInitialized())
        GcHeap::Initialize();
    CollectorEntry entry;  // taken before the table's lock, which is held across collector calls
    std::lock_guard lock(m_Mutex);
    return NewSlot(m_Weak, false,
                   static_cast<uint32_t>(trackResurrection ? GcHandleKind::kWeakTrackResurrection : GcHandleKind::kWeak), target);
}

// Call with m_Mutex held; the outputs are meaningful only when it returns true. Handle 26 splits
// into kind 2 and number 6, hence index 5.
bool GcHandleTable::Locate(uint32_t handle, Table*& table, void**& slot, uint32_t& index)
{
    uint32_t kind = handle & ((1u << kGcHandleKindBits) - 1);
    uint32_t number = handle >> kGcHandleKindBits;
    if (number == 0)
        return false;
    index = number - 1;
    table = IsStrongKind(kind) ? &m_Strong : &m_Weak;
    // If slot 5 was freed and reissued as pinned, its handle is 27, and the old 26 fails on the
    // kind.
    if (index >= table->m_InUse.size() || !table->m_InUse[index] || table->m_Kinds[index] != kind)
        return false;
    slot = &table->m_Chunks[index / kGcHandleChunkSlots][index % kGcHandleChunkSlots];
    return true;
}

Object* GcHandleTable::GetTarget(uint32_t handle)
{
    CollectorEntry entry;  // taken before the table's lock, which is held across collector calls
    std::lock_guard lock(m_Mutex);
    Table* t;
    void** slot;
    uint32_t index;
    if (!Locate(handle, t, slot, index))
        return nullptr;
    if (t == &m_Strong)
        return static_cast<Object*>(*slot);
    return static_cast<Object*>(ReadLinkLocked(slot));
}

void GcHandleTable::SetTarget(uint32_t handle, Object* target)
{
    CollectorEntry entry;  // taken before the table's lock, which is held across collector calls
    std::lock_guard lock(m_Mutex);
    Table* t;
    void** slot;
    uint32_t index;
    if (!Locate(handle, t, slot, index))
        return;
    // A null slot has no link left: either its target was null or the collector cleared it and
    // dropped the link.
    if (t == &m_Weak && ReadLinkLocked(slot))
        UnregisterLink(slot, t->m_Kinds[index]);
    *slot = target;
    if (t == &m_Weak)
        RegisterLink(slot, target, t->m_Kinds[index]);
}

void GcHandleTable::Free(uint32_t handle)
{
    CollectorEntry entry;  // taken before the table's lock, which is held across collector calls
    std::lock_guard lock(m_Mutex);
    Table* t;
    void** slot;
    uint32_t index;
    if (!Locate(handle, t, slot, index)) {
#ifndef NDEBUG
        if (handle != 0)
            ReportError("GC handle %u freed twice or never issued", handle);
#endif
        return;
    }
    // Once off the free list the slot may serve another object, so its old link ends here. For a
    // strong slot, the null written next is what lets the target go.
    if (t == &m_Weak)
        UnregisterLink(slot, t->m_Kinds[index]);
    *slot = nullptr;
    t->m_InUse[index] = false;
    t->m_FreeSlots.push_back(index);
}

}  // namespace mr
