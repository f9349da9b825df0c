/*
 * Creates, identifies, finds and destroys engine objects. Object::Produce runs a class's factory,
 * gives the object an instance id and enters it in the instance-id map, unless a loading thread is
 * to hand it over later. IDToPointer and its thread-safe form search that map first and then turn
 * to the persistent manager. Deletion notifies listeners, takes the object out of the map, cleans
 * it up and frees it, all under the object-map mutex. A deletion sequence number and per-thread
 * reader slots let other threads search the map without that mutex. InitializeObjectClass has to
 * run first, as it creates the map, the type manager and the event pool.
 */
#include "Runtime/BaseClasses/Object.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <sched.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/IPersistentManager.h"
#include "Runtime/BaseClasses/LoadedObjectCache.h"
#include "Runtime/BaseClasses/ObjectEventPool.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
// Run-time ids are negative and even: the counter starts at -10 and the first id is -12.
constexpr int64_t kInstanceIDCounterStart = -10;
// AllocateNextLowestInstanceID lowers this by 2 per object. Positive ids are the ones
// IDToPointerLoad passes to the persistent manager, so the sign separates the two kinds.
std::atomic<int64_t> g_LowestInstanceID{kInstanceIDCounterStart};

// The map, type manager and event pool are owned here, from InitializeObjectClass to
// CleanupObjectClass. The persistent manager and the scripting services are borrowed: setters
// install them and nothing here deletes them.
InstanceIDMap* g_InstanceIDMap = nullptr;
TypeManager* g_OwnedTypeManager = nullptr;
ObjectEventPool* g_EventPool = nullptr;
IPersistentManager* g_PersistentManager = nullptr;
IScriptingObjectServices* g_ScriptingServices = nullptr;
uint32_t g_DisallowedOperations = 0;
// Per thread, so a deletion on one thread does not make IsInsideObjectDeletion true on another.
// The initial-exec model reads the variable at a fixed offset from the thread pointer, without a
// call.
thread_local int t_DeletionDepth __attribute__((tls_model("initial-exec"))) = 0;

Mutex& ObjectMapMutex()
{
    // A function-local static is built on first use, so the mutex also works for code that runs
    // during static initialisation.
    static Mutex mutex;
    return mutex;
}

struct ObjectMapLock
{
    ObjectMapLock() { ObjectMapMutex().Lock(); }
    ~ObjectMapLock() { ObjectMapMutex().Unlock(); }
};

// Reader slots of the instance-id map: one cache line each, marked by their thread for the
// length of one lookup. A thread claims a slot on its first concurrent lookup and gives it back
// when it ends.
struct alignas(64) IDMapReaderSlot
{
    // 1 while the owning thread is inside a search. BeginExclusive waits for it to return to 0
    // before the map may change.
    std::atomic<uint32_t> reading{0};
};
IDMapReaderSlot g_IDMapReaderSlots[InstanceIDMap::kReaderSlots];
std::atomic<uint64_t> g_ClaimedIDMapReaderSlots{0};
static_assert(InstanceIDMap::kReaderSlots == 64, "the claimed slots are one 64-bit mask");

struct ThreadIDMapReaderSlot
{
    static constexpr int kUnclaimed = -1;
    static constexpr int kNoneFree = -2;
    int index = kUnclaimed;
    ~ThreadIDMapReaderSlot()
    {
        // Both negative states mean that no slot is held, so there is nothing to give back for
        // them.
        if (index >= 0)
            g_ClaimedIDMapReaderSlots.fetch_and(~(uint64_t(1) << index), std::memory_order_seq_cst);
    }
};
thread_local ThreadIDMapReaderSlot t_IDMapReaderSlot;

// The calling thread's slot, claimed on first use; null when all are taken.
IDMapReaderSlot* ThisThreadReaderSlot()
{
    ThreadIDMapReaderSlot& mine = t_IDMapReaderSlot;
    if (mine.index >= 0)
        return &g_IDMapReaderSlots[mine.index];
    // The refusal is remembered for the rest of the thread's life: such a thread does not try
    // again when slots become free, and its look-ups take the exclusive path in FindConcurrent.
    if (mine.index == ThreadIDMapReaderSlot::kNoneFree)
        return nullptr;
    uint64_t claimed = g_ClaimedIDMapReaderSlots.load(std::memory_order_seq_cst);
    while (claimed != ~uint64_t(0))
    {
        // The lowest zero bit is the first free slot: with slots 0 to 2 taken, claimed is 0b0111
        // and index becomes 3.
        const int index = __builtin_ctzll(~claimed);
        // On failure the exchange reloads claimed with the current mask, so the next round picks
        // from what is free by then.
        if (g_ClaimedIDMapReaderSlots.compare_exchange_weak(claimed, claimed | (uint64_t(1) << index), std::memory_order_seq_cst))
        {
            mine.index = index;
            return &g_IDMapReaderSlots[index];
        }
    }
    mine.index = ThreadIDMapReaderSlot::kNoneFree;
    return nullptr;
}

void SpinPause(uint32_t& spins)
{
    // The first 63 calls only pause the processor; the 64th gives up the time slice and starts the
    // count again, so a long wait does not keep a core from the thread it waits for.
    if (++spins < 64)
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
        return;
    }
    spins = 0;
    sched_yield();
}

// Storage start of the most-derived object, for freeing.
void* AllocationStart(Object* object)
{
    // A dynamic_cast to void* yields the address of the whole object even where Object is not its
    // first base. It reads the virtual table, so it has to run before the destructor.
    return dynamic_cast<void*>(object);
}

void InsertIntoMap(Object* object)
{
    if (g_InstanceIDMap)
        g_InstanceIDMap->Insert(object->GetInstanceID(), object);
}

void ReleaseEventEntry(EventEntry* entry)
{
    // fetch_sub returns the value before the subtraction, so 1 means that this was the last
    // reference and the entry goes back to the pool.
    if (std::atomic_ref<int32_t>(entry->referenceCount).fetch_sub(1, std::memory_order_acq_rel) == 1)
        g_EventPool->Deallocate(entry);
}

void RetainEventEntry(EventEntry* entry)
{
    std::atomic_ref<int32_t>(entry->referenceCount).fetch_add(1, std::memory_order_acq_rel);
}

// Walks the list as it was when the walk began: an entry removed by an earlier callback keeps the
// walk's reference and is skipped; every entry of the snapshot is released exactly once.
void InvokeEventList(EventEntry* head, Object* sender, int eventKind)
{
    // Up to 64 entries fit on the stack; a list of 65 or more uses a temporary array instead.
    constexpr size_t kInlineEntries = 64;
    EventEntry* inlineEntries[kInlineEntries];
    dynamic_array<EventEntry*> overflow(kMemTempAlloc);
    EventEntry** entries = inlineEntries;
    size_t count = 0;
    for (EventEntry* e = head; e; e = e->next)
        ++count;
    if (count > kInlineEntries)
    {
        overflow.resize_uninitialized(count);
        entries = overflow.data();
    }
    size_t i = 0;
    // Every entry is retained before the first callback runs. Callbacks may change the list
    // freely, because the next pointers are not followed after this loop.
    for (EventEntry* e = head; e; e = e->next)
    {
        RetainEventEntry(e);
        entries[i++] = e;
    }
    for (i = 0; i < count; ++i)
    {
        EventEntry* entry = entries[i];
        // An entry still in the list has at least two references, the list's and this walk's. Once
        // RemoveEvent has dropped the list's, a single walk sees 1 and leaves the callback out.
        if (std::atomic_ref<int32_t>(entry->referenceCount).load(std::memory_order_acquire) > 1)
            entry->callback(entry->userData, sender, eventKind);
        ReleaseEventEntry(entry);
    }
}

// Odd while an object's deletion runs (deletions run one at a time, under the object-map mutex);
// it moves on twice per outermost deletion. A lookup from another thread that saw it even and
// unchanged across its lock-free search did not meet an object halfway through its deletion.
std::atomic<uint32_t> g_DeletionSequence{0};

// Deletions are serialised by the object-map mutex, so the sequence needs no read-modify-write;
// the map erasure after the first store orders it before the object leaves the map.
struct DeletionScope
{
    DeletionScope()
    {
        // Only the outermost scope moves the sequence. From 4 it goes to 5 on entry and to 6 on
        // exit; a deletion nested inside changes the depth alone.
        if (t_DeletionDepth++ == 0)
            g_DeletionSequence.store(g_DeletionSequence.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
    ~DeletionScope()
    {
        if (--t_DeletionDepth == 0)
            g_DeletionSequence.store(g_DeletionSequence.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
};
} // namespace

// ---------------------------------------------------------------------------------------------
// Seams

IPersistentManager* GetObjectPersistentManager()
{
    return g_PersistentManager;
}

// Returns the manager installed before, so a caller can put it back afterwards. Ownership does not
// change hands.
IPersistentManager* SetObjectPersistentManager(IPersistentManager* manager)
{
    IPersistentManager* previous = g_PersistentManager;
    g_PersistentManager = manager;
    return previous;
}

bool IsInsideObjectDeletion()
{
    return t_DeletionDepth > 0;
}

// A check for code about to take the persistent manager's lock. Inside a deletion on this thread
// it logs the problem and asserts; where assertions are compiled out, the caller gets false.
bool AssertPersistentManagerLockAllowed()
{
    if (t_DeletionDepth == 0)
        return true;
    ReportLogMessage("The persistent manager's lock was taken while an object was being deleted; this inverts the lock order with loading threads.",
                     0, __FILE__, __LINE__, 1, 0, 0, nullptr);
    assert(!"persistent manager lock taken inside object deletion");
    return false;
}

IScriptingObjectServices* GetScriptingObjectServices()
{
    return g_ScriptingServices;
}

IScriptingObjectServices* SetScriptingObjectServices(IScriptingObjectServices* services)
{
    IScriptingObjectServices* previous = g_ScriptingServices;
    g_ScriptingServices = services;
    return previous;
}

void ScriptingObjectHandle::Acquire(ScriptingObjectPtr object, Kind kind)
{
    // The old handle goes first, so acquiring over a held object does not leak its handle.
    Release();
    if (!object)
    {
        // A null object still records the requested kind but takes no handle, so Resolve returns
        // null.
        m_Kind = kind;
        return;
    }
    // Without scripting services the result is an empty handle of kind kNone, as Release has just
    // left it.
    if (!g_ScriptingServices)
        return;
    m_Kind = kind;
    if (kind == kWeak)
    {
        // m_Object stays null for a weak handle, since the target may be collected; Resolve has to
        // ask the services each time.
        m_Handle = g_ScriptingServices->AcquireWeakHandle(object);
        return;
    }
    m_Handle = g_ScriptingServices->AcquireStrongHandle(object);
    // A strong handle keeps its target alive, so the pointer is stored and Resolve can return it
    // without a call to the services.
    m_Object = object;
}

void ScriptingObjectHandle::Release()
{
    // If the services are already gone, the handle is only forgotten on this side.
    if (m_Handle != kNoHandle && g_ScriptingServices)
        g_ScriptingServices->ReleaseHandle(m_Handle);
    m_Handle = kNoHandle;
    m_Kind = kNone;
    m_Object = nullptr;
}

ScriptingObjectPtr ScriptingObjectHandle::Resolve() const
{
    if (m_Handle == kNoHandle)
        return nullptr;
    if (m_Kind == kStrong)
        return m_Object;
    return g_ScriptingServices ? g_ScriptingServices->GetHandleTarget(m_Handle) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Instance-id map synchronisation

void InstanceIDMap::BeginExclusive() const
{
    // Takes the writer flag first and then waits for the readers already searching. New readers
    // see the flag and stay out, so the wait ends once the running searches are done.
    uint32_t spins = 0;
    uint32_t idle = 0;
    while (!m_Writing.compare_exchange_weak(idle, 1, std::memory_order_seq_cst))
    {
        // A failed exchange overwrites idle with the value it found, 1. Left so, the next attempt
        // would succeed against another writer's flag.
        idle = 0;
        SpinPause(spins);
    }
    // A reader that claimed its slot after this load sees the flag before it reads (both orders
    // are sequentially consistent), so it backs off by itself.
    uint64_t claimed = g_ClaimedIDMapReaderSlots.load(std::memory_order_seq_cst);
    while (claimed != 0)
    {
        const int index = __builtin_ctzll(claimed);
        // Clears the lowest set bit, so the loop visits claimed slots only: 0b1010 gives index 1,
        // then index 3.
        claimed &= claimed - 1;
        while (g_IDMapReaderSlots[index].reading.load(std::memory_order_seq_cst) != 0)
            SpinPause(spins);
    }
}

Object* InstanceIDMap::FindConcurrent(int32_t instanceID) const
{
    IDMapReaderSlot* slot = ThisThreadReaderSlot();
    if (slot == nullptr)
    {
        // A thread without a slot cannot announce itself as a reader, so it searches as a writer
        // would, excluding everyone else for the length of one look-up.
        WriteScope scope(*this);
        return Find(instanceID);
    }
    uint32_t spins = 0;
    for (;;)
    {
        // The slot has to be marked before the flag is tested. In the other order a writer could
        // set its flag and find the slot idle between the two steps, and then change the map
        // during this search.
        slot->reading.store(1, std::memory_order_seq_cst);
        if (m_Writing.load(std::memory_order_seq_cst) == 0)
        {
            Object* object = Find(instanceID);
            slot->reading.store(0, std::memory_order_release);
            return object;
        }
        // The mark is withdrawn before waiting; otherwise the writer would wait for this slot
        // while this thread waits for the writer.
        slot->reading.store(0, std::memory_order_release);
        while (m_Writing.load(std::memory_order_acquire) != 0)
            SpinPause(spins);
    }
}

// ---------------------------------------------------------------------------------------------
// Object-model state

void InitializeObjectClass()
{
    // An existing map means the set-up has been done, so a second call changes nothing.
    if (g_InstanceIDMap)
        return;
    // Starts the run-time ids over, so the first object after a clean-up and a new initialisation
    // gets -12 again.
    g_LowestInstanceID.store(kInstanceIDCounterStart);
    g_EventPool = ONDREL_NEW(ObjectEventPool, kMemManager)();
    g_OwnedTypeManager = ONDREL_NEW(TypeManager, kMemBaseObject)(GetProcessRuntimeTypeTable(), kMemBaseObject);
    SetTypeManager(g_OwnedTypeManager);

    // CreateObjectMapAndRegisterObject: the map exists before Object is registered.
    g_InstanceIDMap = ONDREL_NEW(InstanceIDMap, kMemBaseObject)(kMemBaseObject);
    RegisterObjectType(*g_OwnedTypeManager);
}

void RegisterObjectType(TypeManager& manager)
{
    TypeRegistration registration;
    registration.image.className = "Object";
    registration.image.persistentTypeID = 0;
    registration.image.size = static_cast<int32_t>(sizeof(Object));
    registration.image.isAbstract = true;
    // The same record that Object::GetType returns, so registration and live objects speak of one
    // type.
    registration.liveRecord = &ClassType::Object;
    manager.RegisterType(registration);
}

namespace
{
// Filled from static initialisers, before anything runs, so plain storage with no constructor.
struct RunTimeIDCache
{
    // Each RegisterRunTimeIDCache overload sets one of the two pointers and leaves the other null;
    // ForgetRunTimeIDCaches uses that to choose between a plain and an atomic store.
    int32_t* plain;
    std::atomic<int32_t>* shared;
    size_t count;
};
constexpr size_t kMaxRunTimeIDCaches = 64;
// constinit guarantees that the table is ready before any dynamic initialiser runs. An initialiser
// running later would wipe entries that other source files had already added.
constinit RunTimeIDCache g_RunTimeIDCaches[kMaxRunTimeIDCaches] = {};
constinit size_t g_RunTimeIDCacheCount = 0;

bool AddRunTimeIDCache(const RunTimeIDCache& cache)
{
    // More caches than room is a programming error every start-up meets before main.
    if (g_RunTimeIDCacheCount == kMaxRunTimeIDCaches)
    {
        std::fputs("Too many run-time id caches are registered; raise kMaxRunTimeIDCaches.\n", stderr);
        std::abort();
    }
    g_RunTimeIDCaches[g_RunTimeIDCacheCount++] = cache;
    return true;
}

void ForgetRunTimeIDCaches()
{
    // Only the cached values are zeroed. The table of caches is kept, because static initialisers
    // do not run again for a second InitializeObjectClass.
    for (size_t i = 0; i < g_RunTimeIDCacheCount; ++i)
        for (size_t k = 0; k < g_RunTimeIDCaches[i].count; ++k)
        {
            if (g_RunTimeIDCaches[i].plain != nullptr)
                g_RunTimeIDCaches[i].plain[k] = 0;
            else
                g_RunTimeIDCaches[i].shared[k].store(0, std::memory_order_release);
        }
}
} // namespace

// The array is remembered by address, so it must live until the last CleanupObjectClass. The
// result is true whenever the call returns, which lets a namespace-scope constant make the
// registration.
bool RegisterRunTimeIDCache(int32_t* ids, size_t count)
{
    return AddRunTimeIDCache(RunTimeIDCache{ids, nullptr, count});
}

bool RegisterRunTimeIDCache(std::atomic<int32_t>* ids, size_t count)
{
    return AddRunTimeIDCache(RunTimeIDCache{nullptr, ids, count});
}

void CleanupObjectClass()
{
    // Values cached during this run must not be taken for valid ones after a later initialisation.
    ForgetRunTimeIDCaches();
    ONDREL_DELETE(g_InstanceIDMap, kMemBaseObject);
    g_InstanceIDMap = nullptr;
    // Uninstalled only if it is still the one created here; a manager that other code has set in
    // the meantime stays in place.
    if (GetTypeManager() == g_OwnedTypeManager)
        SetTypeManager(nullptr);
    ONDREL_DELETE(g_OwnedTypeManager, kMemBaseObject);
    g_OwnedTypeManager = nullptr;
    ONDREL_DELETE(g_EventPool, kMemManager);
    // With the pool pointer null, AddEvent ignores new listeners and GetLiveObjectEventCount
    // returns 0.
    g_EventPool = nullptr;
}

InstanceIDMap* GetInstanceIDMap()
{
    return g_InstanceIDMap;
}

size_t GetLiveObjectEventCount()
{
    return g_EventPool ? g_EventPool->GetLiveCount() : 0;
}

// For callers of the NoLock functions: hold this around creation with kCreateObjectNoLock,
// RegisterInstanceIDNoLock and DeleteObjectNoLock, and pair it with UnlockObjectCreation.
void LockObjectCreation()
{
    ObjectMapMutex().Lock();
}

void UnlockObjectCreation()
{
    ObjectMapMutex().Unlock();
}

int32_t AllocateNextLowestInstanceID()
{
    // fetch_sub returns the old value, so 2 is subtracted once more to get the new one: from -10
    // the counter moves to -12 and -12 is returned. Being atomic, it gives concurrent callers
    // different ids.
    return static_cast<int32_t>(g_LowestInstanceID.fetch_sub(2, std::memory_order_acq_rel) - 2);
}

uint32_t GetDisallowedOperations()
{
    return g_DisallowedOperations;
}

// Replaces the whole set of bits rather than adding to it, and returns the old set so that a
// caller can restore it.
uint32_t SetDisallowedOperations(uint32_t bits)
{
    const uint32_t previous = g_DisallowedOperations;
    g_DisallowedOperations = bits;
    return previous;
}

// ---------------------------------------------------------------------------------------------
// Object

Object::Object(MemLabelId label)
    : m_InstanceID(0)
    , m_Bits((static_cast<uint32_t>(label.identifier) & kMemLabelMask) | (kTypeIndexUnidentified << kTypeIndexShift))
    , m_EventIndex(nullptr)
{
}

// The base versions of these virtual functions do nothing or return an empty answer, so a derived
// class overrides just those it needs.
Object::~Object() {}
void Object::CleanupOnMainThread() {}
void Object::AfterLoad(int) {}
void Object::AfterLoadOnLoadingThread() {}
void Object::CheckConsistency() {}
void Object::Reset() {}
void Object::ResetFromSiblings() {}
bool Object::IsScriptInstanceOwner() const { return false; }
const TypeRecord* Object::GetType() const { return &ClassType::Object; }
const char* Object::GetName() const { return ""; }
void Object::SetName(const char*) {}
bool Object::IsSpecialAssetClass() const { return false; }
size_t Object::GetRuntimeMemorySize() const { return 0; }
bool Object::IsScriptHostClass() const { return false; }
// Object contributes no serialized field in any transfer kind.
void Object::TransferWrite(BinaryWriteTransfer& transfer) { Transfer(transfer); }
void Object::TransferRead(BinaryReadTransfer& transfer) { Transfer(transfer); }
void Object::TransferRemapPPtr(ReferenceRemapTransfer& transfer) { Transfer(transfer); }
void Object::TransferGenerateTypeTree(TypeTreeBuildTransfer& transfer) { Transfer(transfer); }
void Object::Reserved21() {}
void Object::TransferCheckedRead(TypeTreeCheckedReadTransfer& transfer) { Transfer(transfer); }
void Object::Reserved23() {}

void Object::SetHideFlags(uint32_t flags)
{
    // Masking after the shift drops flag bits that do not fit the field, so they cannot spill into
    // the label, type index or persistent bit that share m_Bits.
    m_Bits = (m_Bits & ~kHideFlagsMask) | ((flags << kHideFlagsShift) & kHideFlagsMask);
}

void Object::SetIsPersistent(bool persistent)
{
    m_Bits = persistent ? (m_Bits | kPersistentBit) : (m_Bits & ~kPersistentBit);
}

void Object::SetCachedTypeIndex(uint32_t index)
{
    m_Bits = (m_Bits & ~kTypeIndexMask) | ((index << kTypeIndexShift) & kTypeIndexMask);
}

// Runs after construction, because GetType is virtual and would still answer for the base class
// inside Object's constructor. Until then the index is kTypeIndexUnidentified, which also stands
// for a type without a valid runtime index.
void Object::CacheTypeIndex()
{
    const TypeRecord* type = GetType();
    const uint32_t index = type->runtimeTypeIndex;
    SetCachedTypeIndex(index < RuntimeTypeTable::kMaxRuntimeTypes ? index : kTypeIndexUnidentified);
}

void Object::SetScriptingWrapper(ScriptingObjectPtr wrapper)
{
    if (wrapper)
    {
        m_ScriptingHandle.AcquireStrong(wrapper);
        return;
    }
    if (!m_ScriptingHandle.HasHandle())
        return;
    // The managed object's pointer back to this one is cleared before the handle is released, as
    // Resolve finds nothing afterwards. Otherwise scripts could keep the address of a deleted
    // object.
    if (ScriptingObjectPtr managed = m_ScriptingHandle.Resolve())
    {
        if (g_ScriptingServices)
            g_ScriptingServices->SetCachedNativePointer(managed, nullptr);
    }
    m_ScriptingHandle.Release();
}

// 8 on a 64-bit platform. The result depends on m_InstanceID being the first data member, so
// nothing may be placed before it.
size_t Object::GetInstanceIDOffset()
{
    // Directly after the virtual-table pointer.
    return sizeof(void*);
}

// Makes an object of createdType and returns it only if it is also a requestedType. A given id is
// used as it stands, 0 asks for a fresh run-time id, and null comes back for a missing type or
// factory, a factory that yields nothing, or a type mismatch.
Object* Object::Produce(const TypeRecord* requestedType, const TypeRecord* createdType, int32_t instanceID, MemLabelId label, ObjectCreationMode mode)
{
    if (!requestedType || !createdType || !createdType->factory)
        return nullptr;
    Object* object = createdType->factory(label, mode);
    if (!object)
        return nullptr;

    if (instanceID != 0)
    {
        object->m_InstanceID = instanceID;
        object->CacheTypeIndex();
        // In this mode the caller already holds the object-map mutex, so the insertion must not
        // take it here.
        if (mode == kCreateObjectNoLock)
            InsertIntoMap(object);
        else if (mode == kCreateObjectDefault)
        {
            ObjectMapLock lock;
            InsertIntoMap(object);
        }
        // From a loading thread the persistent manager inserts it when it integrates the results.
    }
    else if (mode == kCreateObjectNoLock)
        AllocateAndAssignInstanceIDNoLock(object);
    else
        AllocateAndAssignInstanceID(object);

    if (object->IsDerivedFrom(requestedType))
        return object;
    // The object has an id and may be in the map by now, so it goes through the full deletion path
    // instead of being freed directly.
    object->Reset();
    DeleteObjectInternal(object);
    return nullptr;
}

void Object::AllocateAndAssignInstanceID(Object* object)
{
    ObjectMapLock lock;
    AllocateAndAssignInstanceIDNoLock(object);
}

void Object::AllocateAndAssignInstanceIDNoLock(Object* object)
{
    // The id has to be assigned before InsertIntoMap, which uses it as the key.
    object->m_InstanceID = AllocateNextLowestInstanceID();
    object->CacheTypeIndex();
    InsertIntoMap(object);
}

// For an object that already has its id but is not yet in the map, such as one made by a loading
// thread. The id is used as it stands; only the type index is refreshed.
void Object::RegisterInstanceID(Object* object)
{
    ObjectMapLock lock;
    RegisterInstanceIDNoLock(object);
}

void Object::RegisterInstanceIDNoLock(Object* object)
{
    object->CacheTypeIndex();
    InsertIntoMap(object);
}

// The plain look-up takes no lock and does not watch for deletions on other threads; those threads
// use IDToPointerThreadSafe. A miss may load the object.
Object* Object::IDToPointer(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (g_InstanceIDMap)
    {
        if (Object* object = g_InstanceIDMap->Find(instanceID))
            return object;
    }
    return IDToPointerLoad(instanceID);
}

Object* Object::IDToPointerLoad(int32_t instanceID)
{
    // Negative ids belong to objects made at run time, which have no stored data to load; 0 is the
    // null reference.
    if (instanceID <= 0 || !g_PersistentManager)
        return nullptr;
    return g_PersistentManager->LoadObject(instanceID);
}

// From any thread: the map without its mutex, unless a deletion runs or ran meanwhile, which the
// look-up then waits for; then the loading thread's results.
Object* Object::IDToPointerThreadSafe(int32_t instanceID, bool threadSafe)
{
    if (!threadSafe)
        return IDToPointer(instanceID);
    if (instanceID == 0)
        return nullptr;
    if (g_InstanceIDMap)
    {
        // Example: 4 before and 4 after means that no deletion met the search, and the result
        // stands. 5 before, or 4 then 5, discards it and searches again under the mutex.
        const uint32_t before = g_DeletionSequence.load(std::memory_order_seq_cst);
        Object* object = nullptr;
        if ((before & 1) == 0)
            object = g_InstanceIDMap->FindConcurrent(instanceID);
        if ((before & 1) != 0 || g_DeletionSequence.load(std::memory_order_seq_cst) != before)
        {
            // A deletion runs or ran meanwhile: wait for it under the object-map mutex, so that an
            // object on its way out is never handed out.
            ObjectMapLock lock;
            object = g_InstanceIDMap->Find(instanceID);
        }
        if (object != nullptr)
            return object;
    }
    // Objects made by a loading thread are not in the map until they are integrated, so the
    // persistent manager is asked for those as well. Nothing is loaded here.
    return g_PersistentManager ? g_PersistentManager->FindObjectLoadedOnLoadingThread(instanceID) : nullptr;
}

// ---- LoadedObjectCache -------------------------------------------------------------------------

bool LoadedObjectCache::Holds(int32_t instanceID) const
{
    // An even sequence that has not moved and an erasure count that has not moved: no object
    // was deleted or left the map since the remembered one was found.
    return instanceID != 0 && instanceID == m_InstanceID && g_InstanceIDMap != nullptr &&
        g_DeletionSequence.load(std::memory_order_seq_cst) == m_DeletionSequence &&
        g_InstanceIDMap->GetErasureCount() == m_Erasures;
}

void LoadedObjectCache::Remember(int32_t instanceID, Object* object, uint32_t deletionSequence, uint32_t erasures)
{
    // A failed look-up, or one begun during a deletion, is not remembered. The cache is emptied so
    // that Holds cannot confirm an older entry.
    if (object == nullptr || (deletionSequence & 1) != 0)
    {
        Clear();
        return;
    }
    m_InstanceID = instanceID;
    m_Object = object;
    m_Note = nullptr;
    m_DeletionSequence = deletionSequence;
    m_Erasures = erasures;
}

Object* LoadedObjectCache::Find(int32_t instanceID)
{
    if (Holds(instanceID))
        return m_Object;
    // Without a map there is no erasure count to compare against, so the result is returned
    // without being remembered.
    if (g_InstanceIDMap == nullptr)
        return Object::IDToPointer(instanceID);
    // Read before the look-up: a deletion during it (a load may delete) makes the next Holds fail.
    const uint32_t sequence = g_DeletionSequence.load(std::memory_order_seq_cst);
    // The erasure count catches objects that leave the map by a way that does not move the
    // deletion sequence.
    const uint32_t erasures = g_InstanceIDMap->GetErasureCount();
    Object* object = Object::IDToPointer(instanceID);
    Remember(instanceID, object, sequence, erasures);
    return object;
}

Object* LoadedObjectCache::FindThreadSafe(int32_t instanceID)
{
    if (Holds(instanceID))
        return m_Object;
    if (instanceID == 0)
        return nullptr;
    if (g_InstanceIDMap != nullptr)
    {
        // Object::IDToPointerThreadSafe's map step; only an object found in the map without a
        // deletion meeting the search is remembered.
        const uint32_t before = g_DeletionSequence.load(std::memory_order_seq_cst);
        const uint32_t erasures = g_InstanceIDMap->GetErasureCount();
        Object* object = nullptr;
        if ((before & 1) == 0)
            object = g_InstanceIDMap->FindConcurrent(instanceID);
        if ((before & 1) != 0 || g_DeletionSequence.load(std::memory_order_seq_cst) != before)
        {
            ObjectMapLock lock;
            object = g_InstanceIDMap->Find(instanceID);
            // The object found under the mutex is good for this call, but the counters read
            // earlier no longer describe it, so the next call has to search again.
            Clear();
        }
        else
            Remember(instanceID, object, before, erasures);
        if (object != nullptr)
            return object;
    }
    return g_PersistentManager ? g_PersistentManager->FindObjectLoadedOnLoadingThread(instanceID) : nullptr;
}

// The threaded form does not search the map itself; it leaves the whole request to
// ReadObjectThreaded and returns null when no persistent manager is installed.
Object* Object::IDToPointerMaybeThreaded(int32_t instanceID, bool threaded)
{
    if (!threaded)
        return IDToPointer(instanceID);
    if (instanceID == 0 || !g_PersistentManager)
        return nullptr;
    return g_PersistentManager->ReadObjectThreaded(instanceID);
}

// Answers from the map or from the persistent manager's own check, without calling LoadObject.
bool Object::IsObjectAvailable(int32_t instanceID)
{
    if (g_InstanceIDMap && g_InstanceIDMap->Find(instanceID))
        return true;
    return g_PersistentManager && g_PersistentManager->IsObjectAvailable(instanceID);
}

// Keeps the ids that still need loading: if only 14 is in the map, {12, 14, 16} becomes {12, 0,
// 16}. The array keeps its length, so callers have to skip the zeros.
void Object::ClearLoadedInstanceIDs(int32_t* instanceIDs, int count)
{
    if (count <= 0 || !instanceIDs || !g_InstanceIDMap)
        return;
    for (int i = 0; i < count; ++i)
    {
        if (g_InstanceIDMap->Find(instanceIDs[i]))
            instanceIDs[i] = 0;
    }
}

void Object::FindObjectsOfType(const TypeRecord* type, dynamic_array<Object*>& result, bool sortByInstanceID)
{
    if (!type || !g_InstanceIDMap)
        return;
    // Matches are appended and only that part is sorted: with 3 entries already in result, sorting
    // starts at index 3 and leaves those in place.
    const size_t first = result.size();
    g_InstanceIDMap->ForEach([&](int32_t, Object* object) {
        if (object && object->IsDerivedFrom(type))
            result.push_back(object);
    });
    if (sortByInstanceID)
        std::sort(result.begin() + first, result.end(), [](Object* a, Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
}

// Returns ids instead of pointers and sees just the objects in the map; stored objects that are
// not loaded do not appear.
void Object::FindAllObjectsOfType(const TypeRecord* type, dynamic_array<int32_t>& result, bool sortByInstanceID)
{
    if (!type || !g_InstanceIDMap)
        return;
    const size_t first = result.size();
    g_InstanceIDMap->ForEach([&](int32_t id, Object* object) {
        if (object && object->IsDerivedFrom(type))
            result.push_back(id);
    });
    if (sortByInstanceID)
        std::sort(result.begin() + first, result.end());
}

// Puts the entry at the head, so the newest listener is called first. Repeats are not detected: a
// pair added twice is called twice and needs two RemoveEvent calls.
void Object::AddEvent(EventEntry*& head, ObjectEventCallback callback, void* userData)
{
    if (!callback || !g_EventPool)
        return;
    EventEntry* entry = g_EventPool->Allocate();
    if (!entry)
        return;
    entry->userData = userData;
    entry->callback = callback;
    // This one reference belongs to the list; RemoveEvent or the object's deletion gives it up.
    entry->referenceCount = 1;
    entry->next = head;
    head = entry;
}

void Object::RemoveEvent(Object* object, ObjectEventCallback callback, void* userData)
{
    if (!object)
        return;
    // link points at the pointer that leads to the current entry, so unlinking the head works the
    // same way as unlinking one in the middle.
    for (EventEntry** link = &object->m_EventIndex; *link; link = &(*link)->next)
    {
        EventEntry* entry = *link;
        if (entry->callback == callback && entry->userData == userData)
        {
            *link = entry->next;
            // During a running walk this is not the last reference, so the entry's memory stays
            // valid until the walk lets go of it.
            ReleaseEventEntry(entry);
            return;
        }
    }
}

bool Object::HasEvent(const EventEntry* head, ObjectEventCallback callback, void* userData)
{
    for (const EventEntry* entry = head; entry; entry = entry->next)
    {
        // Callback and user data must both match, the same test that RemoveEvent uses.
        if (entry->callback == callback && entry->userData == userData)
            return true;
    }
    return false;
}

void Object::InvokeEvent(Object* object, int eventKind)
{
    if (object && object->m_EventIndex)
        InvokeEventList(object->m_EventIndex, object, eventKind);
}

// ---------------------------------------------------------------------------------------------
// Deletion

void DeleteObjectInternalStep1(Object* object)
{
    // Runs under the object-map mutex: nothing called from here may take the persistent manager's lock.
    DeletionScope scope;
    // Listeners are told first, while the object is still complete, still has its id and can still
    // be found in the map.
    if (object->m_EventIndex)
    {
        InvokeEventList(object->m_EventIndex, object, kObjectEventDestroyed);
        // The head is read again after the callbacks, since they may have added or removed
        // entries. It is then detached before the release loop, so the object no longer points at
        // entries being returned to the pool.
        EventEntry* entry = object->m_EventIndex;
        object->m_EventIndex = nullptr;
        while (entry)
        {
            EventEntry* next = entry->next;
            ReleaseEventEntry(entry);
            entry = next;
        }
    }
    if (g_InstanceIDMap && object->m_InstanceID != 0)
    {
        // Only this object's own entry goes: another object may hold the id (insert-if-absent).
        g_InstanceIDMap->EraseIfMapsTo(object->m_InstanceID, object);
    }
    // The id is still set during this call although the object has left the map, so the class's
    // clean-up can use its own id.
    object->CleanupOnMainThread();
    object->m_InstanceID = 0;
    if (g_ScriptingServices && g_ScriptingServices->IsScriptingManagerPresent() && object->m_ScriptingHandle.HasHandle())
        object->SetScriptingWrapper(nullptr);
}

void DestructAndFreeObject(Object* object)
{
    // The label and the storage address are read from the living object, because neither can be
    // obtained once the destructor has run.
    const MemLabelId label = object->GetMemoryLabel();
    void* storage = AllocationStart(object);
    object->~Object();
    FreeMemory(storage, label);
}

// The caller must hold the object-map mutex: DeletionScope updates the sequence with a separate
// load and store, so two deletions at once could lose a step.
void DeleteObjectNoLock(Object* object)
{
    if (!object)
        return;
    DeleteObjectInternalStep1(object);
    DestructAndFreeObject(object);
}

// Leaves the persistent manager out of it, so it suits objects that are not persistent or that the
// manager has already let go.
void DeleteObjectWithoutUnpersist(Object* object)
{
    if (!object)
        return;
    ObjectMapLock lock;
    DeleteObjectNoLock(object);
}

void DeleteObjectInternal(Object* object)
{
    if (!object)
        return;
    // This step comes before the object-map mutex is taken. Inside the deletion it would acquire
    // the two locks in the reverse order of the loading threads and could deadlock.
    if (object->IsPersistent())
    {
        if (g_PersistentManager)
            g_PersistentManager->MakeObjectUnpersistent(object->GetInstanceID(), true);
        // Cleared here as well, so the bit does not remain set when no persistent manager is
        // installed.
        object->SetIsPersistent(false);
    }
    DeleteObjectWithoutUnpersist(object);
}

namespace
{
// The type manager, the instance-id map and Object's registration exist from the runtime
// initialisation pass on.
const RegisterRuntimeInitializeAndCleanup kObjectClassRegistration(
    [](void*) { InitializeObjectClass(); }, [](void*) { CleanupObjectClass(); }, 0, nullptr);
} // namespace
