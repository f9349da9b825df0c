/*
 * Collects type records at start-up and numbers them so that each type and its descendants occupy
 * one contiguous index range. Registration copies each image into its live record and files it by
 * persistent id and, unless stripped, by name. InitializeAllTypes then builds the class tree,
 * numbers it, fills the table and refreshes the attribute lookups, so types and lookups must be in
 * place before it runs. Ids without a registration get placeholder records, kept apart under their
 * own lock and outside the numbering.
 */
#include "Runtime/BaseClasses/TypeManager.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"

namespace
{
// Head of an intrusive list. It is constant-initialized, so lookups that are themselves static
// objects can link in during static initialization, whatever the order.
TypeAttributeLookup* g_AttributeLookups = nullptr;
TypeManager* g_TypeManager = nullptr;
RuntimeTypeTable g_RuntimeTypeTable;
// Shared by all registries, so no two numberings get the same stamp. The first stamp is 1, which
// leaves 0 for a registry that was never numbered.
std::atomic<uint64_t> g_NumberingStamps{0};

bool EqualsIgnoringAsciiCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        unsigned char ca = static_cast<unsigned char>(*a);
        unsigned char cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<unsigned char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<unsigned char>(cb - 'A' + 'a');
        if (ca != cb)
            return false;
        if (ca == 0)
            return true;
    }
}

// Children are linked by node number rather than by pointer, so links survive a reallocation of
// the node array; -1 ends a list.
struct TypeHierarchyNode
{
    TypeRecord* record;
    int32_t firstChild;
    int32_t nextSibling;
};
} // namespace

TypeManager* GetTypeManager()
{
    return g_TypeManager;
}

void SetTypeManager(TypeManager* manager)
{
    g_TypeManager = manager;
}

RuntimeTypeTable& GetProcessRuntimeTypeTable()
{
    return g_RuntimeTypeTable;
}

// ---------------------------------------------------------------------------------------------

TypeAttributeLookup::TypeAttributeLookup(const TypeRecord* attributeType)
    : m_AttributeType(attributeType), m_Bits{}, m_Registered(false), m_Next(nullptr)
{
    m_Registered = true;
    // Linking at the head needs no allocation. A lookup created after InitializeAllTypes stays
    // empty until the next successful run.
    m_Next = g_AttributeLookups;
    g_AttributeLookups = this;
}

TypeAttributeLookup::~TypeAttributeLookup()
{
    // Walking the links instead of the objects lets the head and a middle entry be unlinked by the
    // same assignment.
    for (TypeAttributeLookup** link = &g_AttributeLookups; *link; link = &(*link)->m_Next)
    {
        if (*link == this)
        {
            *link = m_Next;
            break;
        }
    }
}

// The range check also covers kRuntimeTypeIndexUnassigned, so a type without an index reports no
// attribute. Index 130, for example, is bit 2 of word 2.
bool TypeAttributeLookup::HasAttribute(uint32_t runtimeTypeIndex) const
{
    if (runtimeTypeIndex >= RuntimeTypeTable::kMaxRuntimeTypes)
        return false;
    return (m_Bits[runtimeTypeIndex / 64] >> (runtimeTypeIndex % 64)) & 1u;
}

void TypeAttributeLookup::Clear()
{
    std::memset(m_Bits, 0, sizeof(m_Bits));
}

void TypeAttributeLookup::Set(uint32_t runtimeTypeIndex)
{
    if (runtimeTypeIndex < RuntimeTypeTable::kMaxRuntimeTypes)
        m_Bits[runtimeTypeIndex / 64] |= uint64_t(1) << (runtimeTypeIndex % 64);
}

// ---------------------------------------------------------------------------------------------

TypeManager::TypeManager(RuntimeTypeTable& table, MemLabelId label)
    : m_RuntimeTypeTable(&table)
    , m_Label(label)
    , m_NameMap(kMemHashMap)
    , m_PersistentIDMap(kMemHashMap)
    , m_UnregisteredTypes(kMemHashMap)
    , m_RequiredComponents(label)
    , m_MultipleInstanceComponents(label)
{
    // The table belongs to the caller and is emptied here and in the destructor, so two live
    // registries must not share one.
    m_RuntimeTypeTable->count = 0;
}

TypeManager::~TypeManager()
{
    // Placeholders are owned by this registry; free them with it so test instances do not leak.
    m_UnregisteredTypes.ForEach([this](int32_t, TypeRecord* record) { ONDREL_DELETE(record, m_Label); });
    m_RuntimeTypeTable->count = 0;
}

void TypeManager::RegisterType(const TypeRegistration& registration)
{
    TypeRecord* live = registration.liveRecord;
    if (!live)
    {
        ReportLogMessage("Type registration without a live type record was ignored.", 0, __FILE__, __LINE__, 1, 0, 0, nullptr);
        return;
    }
    const TypeRecord& image = registration.image;

    if (TypeRecord* const* existing = m_PersistentIDMap.Find(image.persistentTypeID))
    {
        char message[512];
        std::snprintf(message, sizeof(message),
            "ClassID %d (%s) conflicts with that of another class (%s). Please resolve the conflict.",
            image.persistentTypeID, image.className, (*existing)->className);
        ReportLogMessage(message, 0, __FILE__, __LINE__, 0x8011, 0, 0, nullptr);
    }

    *live = image;
    // The live record, not the image, is what the maps hold, so its address identifies the type.
    // The copy also overwrote its runtime index, which InitializeAllTypes assigns anew.
    m_PersistentIDMap.FindOrInsert(live->persistentTypeID) = live;

    if (registration.initialize || registration.postInitialize || registration.cleanup)
        m_ClassCallbacks[live->persistentTypeID] = {registration.initialize, registration.postInitialize, registration.cleanup};

    // Stripped types can be found by persistent id but not by name. The key is the className
    // pointer itself, so that text must outlive the map.
    if (!live->isStripped)
        m_NameMap.FindOrInsert(live->className) = live;
}

// The image has no base, so such a type becomes a root of its own in the class tree.
void TypeManager::RegisterNonObjectType(int32_t persistentTypeID, TypeRecord* liveRecord, const char* className, const char* classNamespace)
{
    TypeRegistration registration;
    registration.image.className = className;
    registration.image.classNamespace = classNamespace;
    registration.image.persistentTypeID = persistentTypeID;
    registration.image.size = 0;
    registration.liveRecord = liveRecord;
    RegisterType(registration);
}

const TypeRecord* TypeManager::FindTypeByName(const char* name, bool caseInsensitive) const
{
    if (!name)
        return nullptr;
    if (!caseInsensitive)
    {
        TypeRecord* const* found = m_NameMap.Find(name);
        return found ? *found : nullptr;
    }
    // Ignoring case needs a scan of the whole map. If several names differ only in case, the first
    // one in map order is returned.
    const TypeRecord* match = nullptr;
    m_NameMap.ForEach([&](const char* key, TypeRecord* record) {
        if (!match && EqualsIgnoringAsciiCase(key, name))
            match = record;
    });
    return match;
}

const TypeRecord* TypeManager::FindTypeByPersistentID(int32_t persistentTypeID) const
{
    TypeRecord* const* found = m_PersistentIDMap.Find(persistentTypeID);
    return found ? *found : nullptr;
}

// Placeholders stay out of m_PersistentIDMap, so FindTypeByPersistentID does not return them. The
// pointer stays valid until the registry is destroyed. Existing entries need only the shared lock;
// Insert repeats the check under the exclusive one.
const TypeRecord* TypeManager::FindOrCreateUnregisteredType(int32_t persistentTypeID)
{
    {
        ReadWriteLock::AutoReadLock lock(m_UnregisteredLock);
        if (TypeRecord* const* found = m_UnregisteredTypes.Find(persistentTypeID))
            return *found;
    }

    ReadWriteLock::AutoWriteLock lock(m_UnregisteredLock);
    TypeRecord* placeholder = ONDREL_NEW(TypeRecord, m_Label)();
    placeholder->persistentTypeID = persistentTypeID;
    if (!m_UnregisteredTypes.Insert(persistentTypeID, placeholder))
    {
        // Another thread created one in the meantime.
        ONDREL_DELETE(placeholder, m_Label);
        return *m_UnregisteredTypes.Find(persistentTypeID);
    }
    return placeholder;
}

// Pre-order numbering makes the subtree one slice of the table: index 5 with a count of 3 covers
// slots 5, 6 and 7. The count includes the type itself. Types without an index add nothing.
void TypeManager::FindAllDerivedClasses(const TypeRecord* type, dynamic_array<const TypeRecord*>& result, bool onlyNonAbstract) const
{
    if (!type || type->runtimeTypeIndex == kRuntimeTypeIndexUnassigned)
        return;
    const uint32_t first = type->runtimeTypeIndex;
    const uint32_t end = first + type->descendantCount;
    if (end > m_RuntimeTypeTable->count)
        return;
    result.reserve(type->descendantCount);
    for (uint32_t i = first; i < end; ++i)
    {
        const TypeRecord* record = m_RuntimeTypeTable->types[i];
        if (onlyNonAbstract && record->isAbstract)
            continue;
        result.push_back(record);
    }
}

bool TypeManager::InitializeAllTypes()
{
    dynamic_array<TypeHierarchyNode> nodes(kMemTempAlloc);
    nodes.reserve(m_PersistentIDMap.Size() + 1);

    // Adds a record (its base first) and links it into the base's child list in class-name order.
    // While the tree is built, runtimeTypeIndex holds the record's node number.
    auto addNode = [&](TypeRecord* record, auto& self) -> int32_t {
        if (record->runtimeTypeIndex != kRuntimeTypeIndexUnassigned)
            return static_cast<int32_t>(record->runtimeTypeIndex);
        int32_t parent = -1;
        // The base is added even if it is stripped, since a derived class needs its parent node.
        // It also gets the lower node number, which the numbering loop relies on.
        if (record->base)
            parent = self(const_cast<TypeRecord*>(record->base), self);
        const int32_t number = static_cast<int32_t>(nodes.size());
        nodes.push_back({record, -1, -1});
        record->runtimeTypeIndex = static_cast<uint32_t>(number);
        if (parent >= 0)
        {
            // Taken only after push_back, which may move the nodes. Sorting by name makes sibling
            // order independent of hash map order. Inserting B between A and C stops at A's link,
            // points B at C and then A at B.
            int32_t* link = &nodes[parent].firstChild;
            while (*link >= 0 && std::strcmp(nodes[*link].record->className, record->className) < 0)
                link = &nodes[*link].nextSibling;
            nodes[number].nextSibling = *link;
            *link = number;
        }
        return number;
    };

    // Indices of a previous numbering would read as node numbers.
    m_PersistentIDMap.ForEach([](int32_t, TypeRecord* record) { record->runtimeTypeIndex = kRuntimeTypeIndexUnassigned; });

    // Id 0 goes first so that, having no base, it becomes node 0 and its tree starts at runtime
    // index 0.
    if (TypeRecord* const* object = m_PersistentIDMap.Find(0))
        addNode(*object, addNode);
    m_PersistentIDMap.ForEach([&](int32_t, TypeRecord* record) {
        if (!record->isStripped)
            addNode(record, addNode);
    });

    // Node numbers are wiped before the size check, so a failed run leaves no type indexed.
    // Unassigned then marks the nodes not yet visited below.
    for (TypeHierarchyNode& node : nodes)
        node.record->runtimeTypeIndex = kRuntimeTypeIndexUnassigned;
    m_RuntimeTypeTable->count = 0;

    if (nodes.size() > RuntimeTypeTable::kMaxRuntimeTypes)
    {
        char message[256];
        std::snprintf(message, sizeof(message),
            "Too many types registered: %u types do not fit the runtime type table of %u entries. No type was indexed.",
            static_cast<unsigned>(nodes.size()), static_cast<unsigned>(RuntimeTypeTable::kMaxRuntimeTypes));
        ReportLogMessage(message, 0, __FILE__, __LINE__, 1, 0, 0, nullptr);
        return false;
    }

    // Pre-order numbering of each root's subtree, with an explicit stack of node numbers.
    uint32_t next = 0;
    dynamic_array<int32_t> stack(kMemTempAlloc);
    // Bases precede derived types in the array, so any node still unassigned here is a root. For A
    // with children B and C, and D under B, the indices are A 0, B 1, D 2, C 3 and the counts A 4,
    // B 2, D 1, C 1. D is a B because 2 - 1 < 2; C is not, because 3 - 1 is not below 2.
    for (size_t rootIndex = 0; rootIndex < nodes.size(); ++rootIndex)
    {
        if (nodes[rootIndex].record->runtimeTypeIndex != kRuntimeTypeIndexUnassigned)
            continue;
        // Visit: assign the index on the way down, the descendant count on the way up.
        stack.clear();
        stack.push_back(static_cast<int32_t>(rootIndex));
        nodes[rootIndex].record->runtimeTypeIndex = next++;
        while (!stack.empty())
        {
            // The reference stays valid through the push below, because only the stack grows here,
            // not the nodes.
            TypeHierarchyNode& top = nodes[stack.back()];
            // firstChild is consumed as the cursor over the remaining children.
            const int32_t child = top.firstChild;
            if (child >= 0)
            {
                top.firstChild = nodes[child].nextSibling;
                nodes[child].record->runtimeTypeIndex = next++;
                stack.push_back(child);
            }
            else
            {
                top.record->descendantCount = next - top.record->runtimeTypeIndex;
                stack.pop_back();
            }
        }
    }

    for (TypeHierarchyNode& node : nodes)
        m_RuntimeTypeTable->types[node.record->runtimeTypeIndex] = node.record;
    m_RuntimeTypeTable->count = next;

    // Reads the table and its count, so it has to follow both.
    BuildAttributeLookups();
    // Relaxed ordering is enough because the counter only has to give distinct values; it does not
    // publish the table.
    m_NumberingStamp = g_NumberingStamps.fetch_add(1, std::memory_order_relaxed) + 1;
    return true;
}

bool TypeManager::IsRegistered(const TypeRecord* type) const
{
    if (type == nullptr)
        return false;
    TypeRecord* const* found = m_PersistentIDMap.Find(type->persistentTypeID);
    // The address is compared as well, since a later registration with the same id may have
    // replaced this record.
    return found != nullptr && *found == type;
}

void TypeManager::RegisterRequiredComponent(const TypeRecord* type, const TypeRecord* required)
{
    if (type != nullptr && required != nullptr)
        m_RequiredComponents.push_back(RequiredComponentPair{type, required});
}

void TypeManager::RegisterMultipleInstanceComponent(const TypeRecord* type)
{
    if (type != nullptr)
        m_MultipleInstanceComponents.push_back(type);
}

void TypeManager::BuildAttributeLookups()
{
    // Bits from an earlier numbering would now point at other types, so every lookup is cleared
    // first.
    for (TypeAttributeLookup* lookup = g_AttributeLookups; lookup; lookup = lookup->m_Next)
        lookup->Clear();
    for (uint32_t i = 0; i < m_RuntimeTypeTable->count; ++i)
    {
        const TypeRecord* record = m_RuntimeTypeTable->types[i];
        // Only the record's own attributes count; those of its base are not passed down. Several
        // lookups for one attribute type are all filled.
        for (size_t a = 0; a < record->attributeCount; ++a)
        {
            for (TypeAttributeLookup* lookup = g_AttributeLookups; lookup; lookup = lookup->m_Next)
            {
                if (lookup->m_AttributeType == record->attributes[a].attributeType)
                    lookup->Set(record->runtimeTypeIndex);
            }
        }
    }
}

// Runs in ascending persistent id order, the order of the map, not in order of registration or
// derivation.
void TypeManager::CallInitializeClassCallbacks() const
{
    for (const auto& [id, callbacks] : m_ClassCallbacks)
    {
        if (callbacks.initialize)
            callbacks.initialize();
    }
}

void TypeManager::CallPostInitializeClassCallbacks() const
{
    for (const auto& [id, callbacks] : m_ClassCallbacks)
    {
        if (callbacks.postInitialize)
            callbacks.postInitialize();
    }
}

void TypeManager::CallCleanupClassCallbacks() const
{
    // Walks the map backwards, so cleanup runs in the reverse order of initialization.
    for (auto it = m_ClassCallbacks.rbegin(); it != m_ClassCallbacks.rend(); ++it)
    {
        if (it->second.cleanup)
            it->second.cleanup();
    }
}
