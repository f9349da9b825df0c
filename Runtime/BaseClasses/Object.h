// Object: the root of every engine class that can be serialized, referenced by instance id or
// wrapped by a managed object. Holds the instance id, a packed word of small fields, an event list
// and the managed-wrapper handle; owns the instance-id map, the object-map mutex and the deletion
// functions. Creation, deletion, event lists and restriction bits are main-thread operations;
// loading threads use mode 1 and the thread-safe lookups.
#pragma once

#include <atomic>

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/HashMap.h"
#include "Runtime/Memory/MemoryManager.h"

class BinaryWriteTransfer;
template<bool kSwapBytes>
class StreamedBinaryReadTransfer;
typedef StreamedBinaryReadTransfer<false> BinaryReadTransfer;
class ReferenceRemapTransfer;
class TypeTreeBuildTransfer;
class TypeTreeCheckedReadTransfer;

// Event kinds raised on an object's event list. Deletion raises 2; renderers raise 0 and 1, the
// animator 3 (their meaning belongs to those classes).
enum ObjectEventKind : int
{
    kObjectEventDestroyed = 2,
};

using ObjectEventCallback = void (*)(void* userData, Object* sender, int eventKind);

// One node of an object's event list: a 32-byte block of the "EventManager" pool.
struct EventEntry
{
    void* userData;
    EventEntry* next;
    ObjectEventCallback callback;
    int32_t referenceCount; // 1 while registered; the event walk holds one more
};
static_assert(sizeof(EventEntry) == 32, "event entries are 32-byte pool blocks");

// The global map from instance id to live object. Insertion never replaces an existing entry.
// Writers (insertion and erasure, serialised by the object-map mutex) and the thread-safe reader
// FindConcurrent exclude each other without a shared lock: a reader marks a slot of its own
// thread and checks the writer flag; a writer raises the flag and waits until no reader slot is
// marked. Readers on job threads therefore touch no cache line that another reader writes.
// Find itself is unsynchronised (the main thread, or a holder of the object-map mutex).
class InstanceIDMap
{
public:
    static constexpr uint32_t kInitialBuckets = 65536;

    explicit InstanceIDMap(MemLabelId label) : m_Map(label, kInitialBuckets) {}

    bool Insert(int32_t instanceID, Object* object)
    {
        WriteScope scope(*this);
        return m_Map.Insert(instanceID, object);
    }
    bool Erase(int32_t instanceID)
    {
        WriteScope scope(*this);
        m_Erasures.fetch_add(1, std::memory_order_relaxed);
        return m_Map.Erase(instanceID);
    }
    void Prefetch(int32_t instanceID) const { m_Map.PrefetchBucket(instanceID); }
    // Erases the entry only when it names this object (another object may hold the id).
    bool EraseIfMapsTo(int32_t instanceID, Object* object)
    {
        WriteScope scope(*this);
        m_Erasures.fetch_add(1, std::memory_order_relaxed);
        return m_Map.EraseIfValue(instanceID, object);
    }
    // Counts erasures (attempted ones too): a caller that saw it unchanged across a call knows no
    // object left the map meanwhile, without looking its own entry up again.
    uint32_t GetErasureCount() const { return m_Erasures.load(std::memory_order_relaxed); }
    Object* Find(int32_t instanceID) const
    {
        Object* const* found = m_Map.Find(instanceID);
        return found ? *found : nullptr;
    }
    // Find for any thread, safe against concurrent insertion and erasure; lock-free while no
    // writer is active.
    Object* FindConcurrent(int32_t instanceID) const;
    uint32_t Size() const { return m_Map.Size(); }
    uint32_t Capacity() const { return m_Map.Capacity(); }
    template <typename F>
    void ForEach(F&& f) const { m_Map.ForEach(f); }

    // Number of reader slots; a thread that finds none free reads as a writer would.
    static constexpr int kReaderSlots = 64;

private:
    struct WriteScope
    {
        explicit WriteScope(const InstanceIDMap& map) : m_Owner(map) { map.BeginExclusive(); }
        ~WriteScope() { m_Owner.EndExclusive(); }
        WriteScope(const WriteScope&) = delete;
        WriteScope& operator=(const WriteScope&) = delete;
        const InstanceIDMap& m_Owner;
    };
    // Raises the writer flag (one writer at a time) and waits for the marked reader slots.
    void BeginExclusive() const;
    void EndExclusive() const { m_Writing.store(0, std::memory_order_release); }

    HashMap<int32_t, Object*, IntegerKeyHasher> m_Map;
    std::atomic<uint32_t> m_Erasures{0};
    mutable std::atomic<uint32_t> m_Writing{0}; // written by writers only, like the map
};

class Object
{
public:
    // Packed word layout.
    static constexpr uint32_t kMemLabelBits = 12;
    static constexpr uint32_t kMemLabelMask = (1u << kMemLabelBits) - 1;
    static constexpr uint32_t kDestructionNotAllowedBit = 1u << kMemLabelBits;
    static constexpr uint32_t kHideFlagsShift = 13;
    static constexpr uint32_t kHideFlagsMask = 0x7Fu << kHideFlagsShift;
    static constexpr uint32_t kPersistentBit = 1u << 20;
    static constexpr uint32_t kTypeIndexShift = 21;
    static constexpr uint32_t kTypeIndexMask = 0x7FFu << kTypeIndexShift;
    static constexpr uint32_t kTypeIndexUnidentified = 0x7FF;

    explicit Object(MemLabelId label);

    // Virtual operations, in a fixed order that every class keeps.
    virtual ~Object();                                  // 0, 1 (complete and deleting destructor)
    virtual void CleanupOnMainThread();                 // 2: deletion step 1, before the destructor
    virtual void AfterLoad(int mode);                   // 3
    virtual void AfterLoadOnLoadingThread();            // 4
    virtual void CheckConsistency();                    // 5
    virtual void Reset();                               // 6
    virtual void ResetFromSiblings();                   // 7
    virtual bool IsScriptInstanceOwner() const;         // 8
    virtual const TypeRecord* GetType() const;          // 9
    virtual const char* GetName() const;                // 10
    virtual void SetName(const char* name);             // 11
    virtual bool IsSpecialAssetClass() const;           // 12
    virtual void SetHideFlags(uint32_t flags);          // 13: the low 7 bits into bits 13-19
    virtual size_t GetRuntimeMemorySize() const;        // 14
    virtual void SetScriptingWrapper(ScriptingObjectPtr wrapper); // 15
    virtual bool IsScriptHostClass() const;             // 16
    virtual void TransferWrite(BinaryWriteTransfer& transfer);                // 17
    virtual void TransferRead(BinaryReadTransfer& transfer);                  // 18
    virtual void TransferRemapPPtr(ReferenceRemapTransfer& transfer);         // 19
    virtual void TransferGenerateTypeTree(TypeTreeBuildTransfer& transfer);   // 20
    virtual void Reserved21();                                                // 21
    virtual void TransferCheckedRead(TypeTreeCheckedReadTransfer& transfer);  // 22
    virtual void Reserved23();                                                // 23

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    int32_t GetInstanceID() const { return m_InstanceID; }
    MemLabelId GetMemoryLabel() const { return MemLabelId{static_cast<int32_t>(m_Bits & kMemLabelMask)}; }
    uint32_t GetHideFlags() const { return (m_Bits & kHideFlagsMask) >> kHideFlagsShift; }
    bool IsPersistent() const { return (m_Bits & kPersistentBit) != 0; }
    void SetIsPersistent(bool persistent);
    // Cleared while the engine may not destroy the object (DestroyObjectHighLevel refuses then).
    bool IsDestructionAllowed() const { return (m_Bits & kDestructionNotAllowedBit) == 0; }
    void SetDestructionAllowed(bool allowed)
    {
        m_Bits = allowed ? (m_Bits & ~kDestructionNotAllowedBit) : (m_Bits | kDestructionNotAllowedBit);
    }
    // Runtime type index of the class, 2047 until the object has an identity.
    uint32_t GetCachedTypeIndex() const { return (m_Bits & kTypeIndexMask) >> kTypeIndexShift; }
    uint32_t GetPackedWord() const { return m_Bits; }
    // Is-a test on the cached type index (never calls GetType).
    bool IsDerivedFrom(const TypeRecord* type) const
    {
        return type && IsDerivedFromRuntimeIndex(GetCachedTypeIndex(), type->runtimeTypeIndex, type->descendantCount);
    }

    EventEntry*& GetEventListHead() { return m_EventIndex; }
    const ScriptingObjectHandle& GetScriptingHandle() const { return m_ScriptingHandle; }

    // Byte offset of m_InstanceID, which the managed API reads directly.
    static size_t GetInstanceIDOffset();

    // Creation: calls createdType's factory, gives the object an identity and checks it against
    // requestedType; null (nothing left behind) on any failure.
    static Object* Produce(const TypeRecord* requestedType, const TypeRecord* createdType, int32_t instanceID, MemLabelId label, ObjectCreationMode mode);

    static void AllocateAndAssignInstanceID(Object* object);
    static void AllocateAndAssignInstanceIDNoLock(Object* object);
    // Inserts an object whose instance id is already set.
    static void RegisterInstanceID(Object* object);
    static void RegisterInstanceIDNoLock(Object* object);

    // Map lookup, then a load for positive ids (main thread, no lock).
    static Object* IDToPointer(int32_t instanceID);
    static Object* IDToPointerLoad(int32_t instanceID);
    static Object* IDToPointerThreadSafe(int32_t instanceID, bool threadSafe);
    static Object* IDToPointerMaybeThreaded(int32_t instanceID, bool threaded);
    static bool IsObjectAvailable(int32_t instanceID);
    // Sets to 0 every id of the array that the map already holds.
    static void ClearLoadedInstanceIDs(int32_t* instanceIDs, int count);

    static void FindObjectsOfType(const TypeRecord* type, dynamic_array<Object*>& result, bool sortByInstanceID = false);
    static void FindAllObjectsOfType(const TypeRecord* type, dynamic_array<int32_t>& result, bool sortByInstanceID = false);

    static void AddEvent(EventEntry*& head, ObjectEventCallback callback, void* userData);
    static void RemoveEvent(Object* object, ObjectEventCallback callback, void* userData);
    static bool HasEvent(const EventEntry* head, ObjectEventCallback callback, void* userData);
    static void InvokeEvent(Object* object, int eventKind);

    // The one transfer routine, instantiated for every transfer kind; Object adds no field.
    template<class TransferFunction>
    void Transfer(TransferFunction&) {}
    static const char* GetClassStringStatic() { return "Object"; }

protected:
    void CacheTypeIndex();

private:
    friend void DeleteObjectInternalStep1(Object* object);
    friend void DestructAndFreeObject(Object* object);
    void SetCachedTypeIndex(uint32_t index);

    int32_t m_InstanceID;
    uint32_t m_Bits;
    EventEntry* m_EventIndex;
    ScriptingObjectHandle m_ScriptingHandle;
};

// Deletion. The first three accept null; they free with the label in the object's packed word.
void DeleteObjectInternal(Object* object);       // unpersists, then deletes under the mutex
void DeleteObjectWithoutUnpersist(Object* object);
void DeleteObjectNoLock(Object* object);         // the caller holds the object-map mutex
void DestructAndFreeObject(Object* object);      // destructor and free only
void DeleteObjectInternalStep1(Object* object);  // events, map removal, cleanup, wrapper detach

// Takes the next run-time instance id (-12, -14, ...) without assigning it.
int32_t AllocateNextLowestInstanceID();

// The recursive object-map mutex.
void LockObjectCreation();
void UnlockObjectCreation();

// Restriction bits forbidding operations while scripts run inside engine callbacks.
enum DisallowedOperations : uint32_t
{
    kDisallowImmediateDestruction = 1,
    kDisallowSendMessage = 4,
};
uint32_t GetDisallowedOperations();
// Returns the previous bits.
uint32_t SetDisallowedOperations(uint32_t bits);

class ScriptCallRestrictionsScope
{
public:
    explicit ScriptCallRestrictionsScope(uint32_t bits) : m_Previous(SetDisallowedOperations(bits)) {}
    ~ScriptCallRestrictionsScope() { SetDisallowedOperations(m_Previous); }
    ScriptCallRestrictionsScope(const ScriptCallRestrictionsScope&) = delete;
    ScriptCallRestrictionsScope& operator=(const ScriptCallRestrictionsScope&) = delete;

private:
    uint32_t m_Previous;
};

// A serializable class declares its transfer routine and the five transfer operations with
// ONDREL_DECLARE_OBJECT_SERIALIZE(Class) in its body and defines the operations with
// ONDREL_IMPLEMENT_OBJECT_SERIALIZE(Class) (Runtime/BaseClasses/ObjectSerialize.h) in its .cpp.
#define ONDREL_DECLARE_OBJECT_SERIALIZE(Class)                                  \
public:                                                                        \
    template<class TransferFunction>                                           \
    void Transfer(TransferFunction& transfer);                                 \
    static const char* GetClassStringStatic() { return #Class; }               \
    void TransferWrite(BinaryWriteTransfer& transfer) override;                \
    void TransferRead(BinaryReadTransfer& transfer) override;                  \
    void TransferRemapPPtr(ReferenceRemapTransfer& transfer) override;         \
    void TransferGenerateTypeTree(TypeTreeBuildTransfer& transfer) override;   \
    void TransferCheckedRead(TypeTreeCheckedReadTransfer& transfer) override;

// Process-wide object model state. InitializeObjectClass creates the type manager (over the static
// runtime type table), the instance-id map and the event pool, restarts the instance-id counter and
// registers Object; CleanupObjectClass destroys them in reverse. Both run on the main thread.
void InitializeObjectClass();
void CleanupObjectClass();
// Engine-wide caches of the run-time ids of objects the engine makes for itself on first use
// (built-in materials, meshes, fonts, skins). Run-time ids start again each time the object
// model is set up, so a cache kept past CleanupObjectClass could name an unrelated object of
// the next set-up; CleanupObjectClass sets every registered id to 0. Called from static
// initialisers (`count` ids from `ids`); the result is true, so it can initialise a constant.
bool RegisterRunTimeIDCache(int32_t* ids, size_t count = 1);
bool RegisterRunTimeIDCache(std::atomic<int32_t>* ids, size_t count = 1);
// Registers Object itself: "Object", persistent id 0, abstract, no base and no factory.
void RegisterObjectType(TypeManager& manager);
InstanceIDMap* GetInstanceIDMap();
// Number of event entries currently taken from the "EventManager" pool.
size_t GetLiveObjectEventCount();
