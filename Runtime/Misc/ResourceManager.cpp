/*
 * Finds assets by path and loads them together with the objects they depend on. Resources_Load
 * turns a script's path into a range of m_Container entries, loads each candidate through
 * LoadWithDependencies and PreloadDependencies, and returns the first whose managed class fits the
 * requested type. The dependency walk runs on m_DependentAssets, which must stay sorted by
 * instance identifier because FindDependencies searches it by halves; both AddResource and a
 * reading Transfer sort it again. The walk and the path loop hold pointers and iterators into
 * these two containers, so neither container may change while a load is running.
 */
#include "Runtime/Misc/ResourceManager.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <tuple>
#include <type_traits>

#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/ResourceScriptingHooks.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/FieldTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace
{
// Attaches Produce and the object size to the class record during static initialisation.
const bool kResourceManagerAttached = AttachClassImplementation(ClassType::ResourceManager,
    ClassImplementation{&ResourceManager::Produce, static_cast<int32_t>(sizeof(ResourceManager)), nullptr, nullptr, nullptr});

constexpr int kResourceManagerIndex = 12;

// Entries may be null; the code below tests a hook before calling it.
ResourceScriptingHooks g_ResourceScriptingHooks;

using ResourceEntryList = std::vector<std::pair<core::string, PPtr<Object>>>;

// The path multimap in its stored form: a "map" of (path, reference) pairs in key order. A read
// replaces the whole container, and only when it met no corrupt data.
struct ResourceContainerField
{
    // Borrowed from the manager for the duration of one transfer, not owned.
    ResourceManager::Container& container;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Remapping changes only the references, in place. The keys are untouched, so the order of
        // the map still holds.
        if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        {
            for (auto& entry : container)
                transfer.Transfer(entry.second, "second");
        }
        else if constexpr (TransferFunction::IsReading())
        {
            // Read into a temporary list first, so that corrupt data leaves the existing container
            // as it was.
            ResourceEntryList entries;
            transfer.TransferSTLStyleArray(entries);
            if (TransferHasReadError(transfer))
                return;
            // Stored entries arrive in key order, so hinting at the end makes each insertion
            // cheap. An entry out of order would still be placed correctly, only more slowly.
            container.clear();
            // Entries with equal keys keep the stored order: each goes after the ones before it.
            // Each key's text is made with its node, so that a look-up finds both close together.
            for (const auto& entry : entries)
                container.emplace_hint(container.end(), std::piecewise_construct,
                    std::forward_as_tuple(entry.first.c_str(), entry.first.size(), kMemResource), std::forward_as_tuple(entry.second));
        }
        else
        {
            // Iterating the multimap gives the entries in key order, which is the order the hinted
            // insertion on reading benefits from.
            ResourceEntryList entries(container.begin(), container.end());
            transfer.TransferSTLStyleArray(entries);
        }
    }
};

// Resolves a reference: the live object, else one loaded through the persistent manager.
Object* ResolveResourceReference(int32_t instanceID)
{
    return PPtr<Object>(instanceID).Dereference();
}

// The class of an object without loading it: the live object's, else the stored one.
bool IsScriptObject(int32_t instanceID)
{
    // A live object answers by its own class, and the persistent manager is asked only when there
    // is none. If neither knows the identifier, or the managers do not exist yet, the answer is
    // false.
    InstanceIDMap* map = GetInstanceIDMap();
    if (Object* live = map != nullptr ? map->Find(instanceID) : nullptr)
        return live->IsDerivedFrom(&ClassType::MonoScript);
    PersistentManager* persistent = GetPersistentManagerPtr();
    const TypeRecord* stored = persistent != nullptr ? persistent->GetSerializedClassOfInstanceID(instanceID) : nullptr;
    return stored != nullptr && stored->IsDerivedFrom(&ClassType::MonoScript);
}

core::string ManagedStringToCore(mr::StringObject* text)
{
    // The converted buffer belongs to the caller and is freed once its text has been copied. A
    // null result becomes an empty string.
    char* utf8 = mirrak_string_to_utf8(text);
    core::string result(utf8 != nullptr ? utf8 : "");
    std::free(utf8);
    return result;
}

[[noreturn]] void RaiseResourceException(const char* name, const char* message)
{
    // Does not return, so callers use it as a guard and go on without an else branch.
    mirrak_raise_exception(mirrak_exception_from_name_msg(mirrak_get_corlib(), "System", name, message));
}
} // namespace

template<>
struct SerializeTraits<ResourceContainerField>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsContainer = true;
    static constexpr size_t kMinimalByteSize = 4;
    static const char* GetTypeString() { return CommonString::k_map; }
    template<class TransferFunction>
    static void Transfer(ResourceContainerField& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

ResourceScriptingHooks& GetResourceScriptingHooks()
{
    return g_ResourceScriptingHooks;
}

template<class TransferFunction>
void ResourceManager_Dependency::Transfer(TransferFunction& transfer)
{
    TransferField(transfer, m_Object, "m_Object");
    TransferAlignedArray(transfer, m_Dependencies, "m_Dependencies");
}

ResourceManager::ResourceManager(MemLabelId label) : GlobalGameManager(label)
{
}

ResourceManager::~ResourceManager()
{
}

Object* ResourceManager::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(ResourceManager, label)(label);
}

const TypeRecord* ResourceManager::GetType() const
{
    return &ClassType::ResourceManager;
}

void ResourceManager::AddResource(const core::string& path, PPtr<Object> object, const std::vector<PPtr<Object>>& dependencies)
{
    // The key is lowered because look-ups lower their path too. An existing entry with the same
    // path is kept, so one path can lead to several objects.
    m_Container.emplace(ToLower(path), object);
    // An object without dependencies gets no record, and the preload passes treat a missing record
    // as nothing to do.
    if (dependencies.empty())
        return;
    ResourceManager_Dependency record;
    record.m_Object = object;
    record.m_Dependencies.assign(dependencies.begin(), dependencies.end());
    m_DependentAssets.push_back(std::move(record));
    // Appending breaks the order that FindDependencies needs, so it is restored before returning.
    std::sort(m_DependentAssets.begin(), m_DependentAssets.end(), [](const ResourceManager_Dependency& a, const ResourceManager_Dependency& b) {
        return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
    });
}

ResourceManager::ResourceRange ResourceManager::GetPathRange(const core::string& path) const
{
    // The lowered copy lives on the stack for the usual path lengths.
    constexpr size_t kStackPath = 256;
    // A path of exactly 256 characters still fits, because the view built below carries its length
    // and needs no terminator.
    if (path.size() > kStackPath)
        return m_Container.equal_range(ToLower(path));
    char lowered[kStackPath];
    const char* text = path.c_str();
    // Only ASCII letters are folded: "UI/Icon" becomes "ui/icon". The result has to agree with
    // ToLower, which makes the keys in AddResource and serves the longer paths.
    for (size_t i = 0; i < path.size(); ++i)
        lowered[i] = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] + ('a' - 'A')) : text[i];
    // The returned iterators refer to the container, not to the buffer, so they outlive this stack
    // copy.
    return m_Container.equal_range(std::string_view(lowered, path.size()));
}

const ResourceManager_Dependency* ResourceManager::FindDependencies(int32_t instanceID) const
{
    // Finds the first record whose identifier is not below the one sought, which may belong to
    // another object; hence the equality test that follows. The returned pointer is valid until
    // m_DependentAssets next changes.
    const auto found = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), instanceID,
        [](const ResourceManager_Dependency& record, int32_t id) { return record.m_Object.GetInstanceID() < id; });
    if (found == m_DependentAssets.end() || found->m_Object.GetInstanceID() != instanceID)
        return nullptr;
    return &*found;
}

// Returns the number of objects with a record that were visited, the root included, not the number
// loaded. If A depends on B and C, B depends on C, and C has no record, a kAll pass handles B, C,
// C and returns 2. With a list in collected, identifiers are appended, repeats included, and
// nothing is loaded.
size_t ResourceManager::PreloadPassFrom(int32_t instanceID, PreloadPass pass, std::vector<int32_t>* collected)
{
    // Depth first with an explicit stack: a dependency is loaded before its own dependencies, and
    // an identifier is entered once per pass (an identifier without a record is never marked).
    struct Frame
    {
        const ResourceManager_Dependency* record;
        size_t next;
    };
    std::set<int32_t> visited;
    std::vector<Frame> stack;
    const ResourceManager_Dependency* root = FindDependencies(instanceID);
    if (root == nullptr)
        return 0;
    visited.insert(instanceID);
    stack.push_back({root, 0});
    while (!stack.empty())
    {
        // This reference is dead once a frame is pushed below, since the vector may move its
        // elements. That is why next is advanced before the push and top is not touched after it.
        Frame& top = stack.back();
        if (top.next >= top.record->m_Dependencies.size())
        {
            stack.pop_back();
            continue;
        }
        const int32_t dependency = top.record->m_Dependencies[top.next++].GetInstanceID();
        // The filter decides only what is loaded or listed. In a kScriptsOnly pass the walk still
        // descends through other objects to reach the scripts behind them.
        if (pass == kAll || IsScriptObject(dependency))
        {
            if (collected != nullptr)
                collected->push_back(dependency);
            else
                ResolveResourceReference(dependency);
        }
        // Stops cycles: a dependency that leads back to the root is handled once more above but
        // not entered again.
        if (visited.count(dependency) != 0)
            continue;
        if (const ResourceManager_Dependency* record = FindDependencies(dependency))
        {
            visited.insert(dependency);
            stack.push_back({record, 0});
        }
    }
    return visited.size();
}

Object* ResourceManager::LoadWithDependencies(int32_t instanceID)
{
    InstanceIDMap* live = GetInstanceIDMap();
    PersistentManager* persistent = GetPersistentManagerPtr();
    // An object that is already live skips the batch. Without an instance map it counts as not
    // live.
    if (persistent != nullptr && (live == nullptr || live->Find(instanceID) == nullptr))
    {
        // One batch, in the order of the two preload passes after the object: its script
        // components then find their scripts read, and a game object its components.
        std::vector<int32_t> batch{instanceID};
        PreloadPassFrom(instanceID, kScriptsOnly, &batch);
        PreloadPassFrom(instanceID, kAll, &batch);
        std::set<int32_t> seen;
        // Keeps the first occurrence of each identifier, so the scripts stay ahead. If object 10
        // depends on 20 and on script 30, the passes give 10, 30, 20, 30, and the batch becomes
        // 10, 30, 20.
        batch.erase(std::remove_if(batch.begin(), batch.end(), [&seen](int32_t id) { return !seen.insert(id).second; }), batch.end());
        persistent->LoadObjectsThreaded(batch.data(), batch.size(), nullptr, false);
        // Integration precedes the look-up below, which then returns the live object or, failing
        // that, tries to load it by itself.
        persistent->IntegratePendingObjects();
    }
    return ResolveResourceReference(instanceID);
}

size_t ResourceManager::PreloadDependencies(int32_t instanceID)
{
    // Scripts go first, so that components loaded by the second pass find theirs present. Both
    // passes walk the same records, so an object counted in each adds 2 to the sum.
    const size_t scripts = PreloadPassFrom(instanceID, kScriptsOnly);
    return scripts + PreloadPassFrom(instanceID, kAll);
}

template<class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    ResourceContainerField container{m_Container};
    transfer.Transfer(container, "m_Container");
    TransferAlignedArray(transfer, m_DependentAssets, "m_DependentAssets");
    // Instance identifiers belong to the running session, so the stored order is not relied on and
    // the records are sorted again after every read.
    if constexpr (TransferFunction::IsReading())
    {
        std::sort(m_DependentAssets.begin(), m_DependentAssets.end(), [](const ResourceManager_Dependency& a, const ResourceManager_Dependency& b) {
            return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
        });
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(ResourceManager)

ResourceManager* GetResourceManager()
{
    return GetGameManagerIfExistsAs<ResourceManager>(kResourceManagerIndex, ClassType::ResourceManager);
}

ScriptingObjectPtr GetBuiltinResourceForScripting(mr::ManagedClass* klass, const char* path)
{
    // Gives null when there is no built-in manager.
    BuiltinResourceManager* builtin = GetBuiltinResourceManager();
    return builtin != nullptr ? builtin->GetResourceForScripting(klass, path) : nullptr;
}

mr::Object* ResourcesBindings::Resources_Load(mr::StringObject* path, mr::Object* systemType)
{
    if (systemType == nullptr)
        RaiseResourceException("NullReferenceException", "(null)");
    MirrakClass* klass = mirrak_class_from_system_type(systemType);
    ResourceManager* manager = GetResourceManager();
    mr::Object* result = nullptr;
    // Before the project managers are loaded there is nothing to find.
    if (manager != nullptr && klass != nullptr)
    {
        // Separators are unified here and case is handled by GetPathRange, so "Textures\Wood"
        // finds "textures/wood".
        core::string key = ManagedStringToCore(path);
        for (char& c : key)
        {
            if (c == '\\')
                c = '/';
        }
        const ResourceManager::ResourceRange range = manager->GetPathRange(key);
        // Objects of different types can share a path, so the loop goes on until one fits. A
        // candidate that fails to load or has no wrapper is passed over, not treated as an error.
        for (auto it = range.first; it != range.second && result == nullptr; ++it)
        {
            const int32_t instanceID = it->second.GetInstanceID();
            Object* object = manager->LoadWithDependencies(instanceID);
            if (object == nullptr)
                continue;
            // Covers the object that was already live, for which LoadWithDependencies built no
            // batch.
            manager->PreloadDependencies(instanceID);
            mr::Object* wrapper = static_cast<mr::Object*>(Scripting::GetOrCreateWrapper(object));
            if (wrapper == nullptr)
                continue;
            if (mirrak_class_is_subclass_of(mirrak_object_get_class(wrapper), klass, true))
                result = wrapper;
            else if (object->IsDerivedFrom(&ClassType::GameObject))
            {
                // Lets a script ask for a component type by the path of a game object. Without the
                // hook, or when it finds nothing, the search moves on to the next entry.
                if (const auto findComponent = GetResourceScriptingHooks().findComponentOfType)
                    result = static_cast<mr::Object*>(findComponent(object, klass));
            }
        }
    }
    // Runs after every search, even one that found nothing.
    if (const auto wait = GetResourceScriptingHooks().waitForProceduralMaterials)
        wait();
    return result;
}

mr::Object* ResourcesBindings::Resources_GetBuiltinResource(mr::Object* systemType, mr::StringObject* path)
{
    if (systemType == nullptr)
        RaiseResourceException("NullReferenceException", "(null)");
    const core::string text = ManagedStringToCore(path);
    // An empty path raises an exception, unlike an unknown path in Resources_Load, which simply
    // yields null.
    if (text.empty())
        RaiseResourceException("ArgumentException", "Invalid path");
    return static_cast<mr::Object*>(GetBuiltinResourceForScripting(mirrak_class_from_system_type(systemType), text.c_str()));
}
