// The type registry: one TypeRecord per engine class (and per message parameter type), numbered in
// pre-order of the class tree so that "derives from" is one subtraction and one compare.
// Registration and numbering run on the main thread during start-up; lookups are lock-free and safe
// from any thread afterwards; placeholder creation may run on loading threads (under the lock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/HashMap.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/ReadWriteLock.h"

class Object;
struct TypeRecord;

// Passed to factories and to Object::Produce.
enum ObjectCreationMode : int
{
    kCreateObjectDefault = 0,          // main thread
    kCreateObjectFromLoadingThread = 1, // identifier known; the persistent manager inserts it later
    kCreateObjectNoLock = 2,           // the caller already holds the object-map mutex
};

using ObjectFactory = Object* (*)(MemLabelId label, ObjectCreationMode mode);
using ClassCallback = void (*)();

struct TypeAttribute
{
    const TypeRecord* attributeType;
    const void* value;
};

inline constexpr uint32_t kRuntimeTypeIndexUnassigned = 0x80000000u;

struct TypeRecord
{
    const TypeRecord* base = nullptr;
    ObjectFactory factory = nullptr;
    const char* className = "[UNREGISTERED]";
    const char* classNamespace = "";
    const char* module = "Core";
    int32_t persistentTypeID = -1;
    int32_t size = -1;
    uint32_t runtimeTypeIndex = kRuntimeTypeIndexUnassigned;
    uint32_t descendantCount = 0;
    bool isAbstract = false;
    bool isSealed = false;
    bool isEditorOnly = false;
    bool isStripped = false;
    const TypeAttribute* attributes = nullptr;
    size_t attributeCount = 0;

    // True when this type is `other` or derives from it (both must be indexed).
    bool IsDerivedFrom(const TypeRecord* other) const
    {
        return runtimeTypeIndex - other->runtimeTypeIndex < other->descendantCount;
    }
};

// Is-a test on runtime indices: d derives from (or is) the type with index b and descendant count n.
inline bool IsDerivedFromRuntimeIndex(uint32_t d, uint32_t b, uint32_t n)
{
    return d - b < n;
}

// One class's registration: the record image, the live record it is copied into, and callbacks.
struct TypeRegistration
{
    TypeRecord image;
    TypeRecord* liveRecord = nullptr;
    ClassCallback initialize = nullptr;
    ClassCallback postInitialize = nullptr;
    ClassCallback cleanup = nullptr;
};

// Slot i holds the record whose runtime index is i.
struct RuntimeTypeTable
{
    static constexpr uint32_t kMaxRuntimeTypes = 1024;
    uint32_t count = 0;
    const TypeRecord* types[kMaxRuntimeTypes] = {};
};

// A 1,024-bit set over runtime indices marking the types that carry one attribute type. The code
// that declares an attribute lookup links it into the global list; InitializeAllTypes fills it.
class TypeAttributeLookup
{
public:
    explicit TypeAttributeLookup(const TypeRecord* attributeType);
    ~TypeAttributeLookup();
    TypeAttributeLookup(const TypeAttributeLookup&) = delete;
    TypeAttributeLookup& operator=(const TypeAttributeLookup&) = delete;

    bool HasAttribute(uint32_t runtimeTypeIndex) const;
    bool HasAttribute(const TypeRecord* type) const { return HasAttribute(type->runtimeTypeIndex); }
    const TypeRecord* GetAttributeType() const { return m_AttributeType; }
    bool IsRegistered() const { return m_Registered; }

private:
    friend class TypeManager;
    void Clear();
    void Set(uint32_t runtimeTypeIndex);

    static constexpr uint32_t kWords = RuntimeTypeTable::kMaxRuntimeTypes / 64;
    const TypeRecord* m_AttributeType;
    uint64_t m_Bits[kWords];
    bool m_Registered;
    TypeAttributeLookup* m_Next;
};

class TypeManager
{
public:
    TypeManager(RuntimeTypeTable& table, MemLabelId label);
    ~TypeManager();
    TypeManager(const TypeManager&) = delete;
    TypeManager& operator=(const TypeManager&) = delete;

    // Records one class. A repeated persistent id logs a conflict; the later registration wins.
    void RegisterType(const TypeRegistration& registration);
    void RegisterNonObjectType(int32_t persistentTypeID, TypeRecord* liveRecord, const char* className, const char* classNamespace);

    const TypeRecord* FindTypeByName(const char* name, bool caseInsensitive = false) const;
    const TypeRecord* FindTypeByPersistentID(int32_t persistentTypeID) const;
    // Placeholder for an id without a registered class; created on first request, never null.
    const TypeRecord* FindOrCreateUnregisteredType(int32_t persistentTypeID);

    // Appends `type` and every type derived from it, in runtime-index order.
    void FindAllDerivedClasses(const TypeRecord* type, dynamic_array<const TypeRecord*>& result, bool onlyNonAbstract) const;

    // Numbers the class tree and fills the runtime type table. False (and nothing numbered) when
    // the types would not fit the table.
    bool InitializeAllTypes();

    void CallInitializeClassCallbacks() const;
    void CallPostInitializeClassCallbacks() const;
    void CallCleanupClassCallbacks() const;

    const RuntimeTypeTable& GetRuntimeTypeTable() const { return *m_RuntimeTypeTable; }
    uint32_t GetRegisteredTypeCount() const { return m_PersistentIDMap.Size(); }
    // True when this registry holds the record (under its persistent id).
    bool IsRegistered(const TypeRecord* type) const;
    // Changes with every successful InitializeAllTypes of any registry, so that tables derived
    // from one numbering can tell that they are stale.
    uint64_t GetNumberingStamp() const { return m_NumberingStamp; }

    // Component relations the native classes declare with their registration: a component of
    // `type` needs one of `required` on its game object; one game object may hold several
    // components of a multiple-instance type.
    struct RequiredComponentPair
    {
        const TypeRecord* type;
        const TypeRecord* required;
    };
    void RegisterRequiredComponent(const TypeRecord* type, const TypeRecord* required);
    const dynamic_array<RequiredComponentPair>& GetRequiredComponentPairs() const { return m_RequiredComponents; }
    void RegisterMultipleInstanceComponent(const TypeRecord* type);
    const dynamic_array<const TypeRecord*>& GetMultipleInstanceComponents() const { return m_MultipleInstanceComponents; }

private:
    struct ClassCallbacks
    {
        ClassCallback initialize;
        ClassCallback postInitialize;
        ClassCallback cleanup;
    };

    void BuildAttributeLookups();

    RuntimeTypeTable* m_RuntimeTypeTable;
    MemLabelId m_Label;
    std::map<int32_t, ClassCallbacks> m_ClassCallbacks;
    HashMap<const char*, TypeRecord*, CStringKeyHasher> m_NameMap;
    HashMap<int32_t, TypeRecord*, IntegerKeyHasher> m_PersistentIDMap;
    ReadWriteLock m_UnregisteredLock;
    HashMap<int32_t, TypeRecord*, IntegerKeyHasher> m_UnregisteredTypes;
    dynamic_array<RequiredComponentPair> m_RequiredComponents;
    dynamic_array<const TypeRecord*> m_MultipleInstanceComponents;
    uint64_t m_NumberingStamp = 0;
};

// The process-wide registry (null before start-up and after shutdown).
TypeManager* GetTypeManager();
void SetTypeManager(TypeManager* manager);
RuntimeTypeTable& GetProcessRuntimeTypeTable();
