/*
 * Opens the listed script assemblies, answers class lookups by assembly name, and keeps a registry
 * of reference-counted script caches. Transfer or SetAssemblyNames supplies the names; AfterLoad
 * then opens the assemblies, prepares the common classes and class tables, and runs the hook and
 * callbacks last. A position in m_AssemblyNames means the same assembly in m_Images and in the
 * values of m_AssemblyIndex. The cache registry is guarded by m_ScriptCacheMutex, and the free
 * functions reach the manager through a global pointer checked against the manager table.
 */
#include "Runtime/Mono/MonoManager.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include <xxhash.h>

#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingMethodCall.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Utilities/FileUtilities.h"

namespace
{
// Defined for the side effect of its initialiser, which ties the factory and the object size to
// the class type.
const bool kMonoManagerAttached = AttachClassImplementation(
    ClassType::MonoManager, ClassImplementation{&MonoManager::Produce, static_cast<int32_t>(sizeof(MonoManager)), nullptr, nullptr, nullptr});

ScriptingManager* g_ScriptingManager = nullptr;
ScriptFieldHandlerTablesHook g_ScriptFieldHandlerTablesHook = nullptr;
// GetCommonScriptingClasses returns a reference, so it needs an object with static lifetime to
// refer to when there is no manager.
const CommonScriptingClasses kNoCommonClasses = {};

// The script assets a manager lists; only their class name matters to the reference.
struct MonoScriptReference
{
    static const char* GetClassStringStatic() { return "MonoScript"; }
};

// "m_Scripts": a "set" of script references.
class MonoScriptReferenceSet : public std::vector<PPtr<MonoScriptReference>>
{
};

// The last path component without its extension: "Managed/Foo.dll" gives "Foo".
std::string_view BareAssemblyName(std::string_view name)
{
    // The folder is cut before the extension, so a dot in a folder name does no harm. Only the
    // last dot counts: "Managed/Foo.Bar.dll" gives "Foo.Bar". The result is a view into the
    // argument's characters and must not outlive them.
    const size_t slash = name.rfind('/');
    if (slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string_view::npos)
        name = name.substr(0, dot);
    return name;
}
} // namespace

// The set has a type of its own so that this specialisation can change the type string without
// touching other vectors of references.
template <>
struct SerializeTraits<MonoScriptReferenceSet> : ArraySerializeTraits<MonoScriptReferenceSet>
{
    static const char* GetTypeString() { return CommonString::k_set; }
};

uint32_t AssemblyNameHasher::operator()(std::string_view key) const
{
    // Hashes exactly size() bytes, so a core::string and a view of the same characters give the
    // same value. That lets Find take a view without building a string first.
    return XXH32(key.data(), key.size(), kSeed);
}

// ---------------------------------------------------------------------------------------------
// ScriptingManager

ScriptingManager::ScriptingManager(MemLabelId label) : GlobalGameManager(label), m_AssemblyTypes(kMemScriptManager)
{
    // The pointer and the table slot are set together because GetMonoManagerPtr returns null
    // unless the two agree.
    g_ScriptingManager = this;
    SetGameManager(kMonoManagerIndex, this);
}

ScriptingManager::~ScriptingManager()
{
    // The caches are moved out under the lock and released after it. The release step,
    // DropScriptCacheReference, locks the same non-recursive mutex, so releasing while holding it
    // would deadlock.
    std::map<uint64_t, MonoScriptCache*> caches;
    {
        std::lock_guard lock(m_ScriptCacheMutex);
        caches.swap(m_ScriptCaches);
    }
    for (auto& [key, cache] : caches)
    {
        // With the flag cleared, the release step drops just the registry's reference and does not
        // search for an entry that is already gone.
        cache->m_InRegistry = false;
        cache->Release();
    }
    // Both places are cleared only if they still hold this object; a manager made later has put
    // itself there and must stay.
    if (g_ScriptingManager == this)
        g_ScriptingManager = nullptr;
    if (GetGameManagerIfExists(kMonoManagerIndex) == this)
        SetGameManager(kMonoManagerIndex, nullptr);
}

void ScriptingManager::CleanupOnMainThread()
{
    // GetMonoManagerPtr gives null from here on, before the destructor runs, so lookups no longer
    // reach a manager that is being taken down.
    if (g_ScriptingManager == this)
        g_ScriptingManager = nullptr;
    GlobalGameManager::CleanupOnMainThread();
}

void ScriptingManager::SetAssemblyNames(std::vector<core::string> names)
{
    m_AssemblyNames = std::move(names);
    // Keeps the type list as long as the name list, with 0 for added entries. The images are not
    // touched until LoadAssemblies runs.
    m_AssemblyTypes.resize_initialized(m_AssemblyNames.size(), 0);
}

ScriptingImagePtr ScriptingManager::GetAssemblyImage(int index) const
{
    // The limit is the size of m_Images, not of the name list, since the two can differ between
    // SetAssemblyNames and LoadAssemblies. The sign is tested before the cast, which would turn -1
    // into a huge index.
    return index >= 0 && static_cast<size_t>(index) < m_Images.size() ? m_Images[index] : nullptr;
}

// Adds no reference, so the pointer is good only while something else keeps the cache alive.
// RetainScriptCache finds and retains in one locked step.
MonoScriptCache* ScriptingManager::FindScriptCache(uint64_t key) const
{
    std::lock_guard lock(m_ScriptCacheMutex);
    auto found = m_ScriptCaches.find(key);
    return found == m_ScriptCaches.end() ? nullptr : found->second;
}

bool ScriptingManager::InsertScriptCache(uint64_t key, MonoScriptCache* cache)
{
    if (cache == nullptr)
        return false;
    std::lock_guard lock(m_ScriptCacheMutex);
    // emplace leaves an existing entry alone. On false the caller still owns its reference and has
    // to release it itself.
    const bool inserted = m_ScriptCaches.emplace(key, cache).second;
    if (inserted)
        cache->m_InRegistry = true;
    return inserted;
}

void ScriptingManager::ReleaseScriptCache(uint64_t key)
{
    MonoScriptCache* cache = nullptr;
    {
        std::lock_guard lock(m_ScriptCacheMutex);
        auto found = m_ScriptCaches.find(key);
        // The registry's own reference is counted, so 1 means nobody else holds the cache and 2 or
        // more means it stays.
        if (found == m_ScriptCaches.end() || found->second->GetReferenceCount() > 1)
            return;
        cache = found->second;
        cache->m_InRegistry = false;
        m_ScriptCaches.erase(found);
    }
    cache->Release();
}

void ScriptingManager::AdoptScriptCache(MonoScriptCache& cache)
{
    bool dropCreationReference = false;
    {
        std::lock_guard lock(m_ScriptCacheMutex);
        // A cache gives its creation reference away once, either to the registry or by dropping
        // it. Doing so again on a later retain would take away a reference that belongs to another
        // holder.
        if (cache.m_InRegistry || cache.m_CreationReferenceDropped)
            return;
        // A new cache arrives with a count of 2: its creation reference and the caller's. If the
        // class has no entry, the registry takes over the first and the count stays 2; if another
        // cache is there, the count falls to 1.
        if (m_ScriptCaches.emplace(cache.GetKey(), &cache).second)
            cache.m_InRegistry = true;
        else
            dropCreationReference = cache.m_CreationReferenceDropped = true;
    }
    // The caller's reference was added first, so this never frees the cache.
    if (dropCreationReference)
        cache.m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel);
}

bool ScriptingManager::DropScriptCacheReference(MonoScriptCache& cache)
{
    std::lock_guard lock(m_ScriptCacheMutex);
    // Lowered under the lock so that RetainScriptCache cannot pick up the cache between this step
    // and the removal of its entry. A registered cache with one holder goes from 2 to 1, loses its
    // entry, reaches 0 and gives true; with two holders it goes from 3 to 2 and stays.
    int remaining = cache.m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (remaining == 1 && cache.m_InRegistry)
    {
        // Only the registry's reference is left: the entry goes, and that reference with it (a
        // holder that retained meanwhile keeps the cache alive outside the registry).
        auto found = m_ScriptCaches.find(cache.GetKey());
        // The pointer is compared as well as the key, so the entry of another cache for the same
        // class is not erased.
        if (found != m_ScriptCaches.end() && found->second == &cache)
        {
            m_ScriptCaches.erase(found);
            cache.m_InRegistry = false;
            remaining = cache.m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        }
    }
    return remaining == 0;
}

MonoScriptCache* ScriptingManager::RetainScriptCache(uint64_t key)
{
    std::lock_guard lock(m_ScriptCacheMutex);
    auto found = m_ScriptCaches.find(key);
    if (found == m_ScriptCaches.end())
        return nullptr;
    found->second->m_ReferenceCount.fetch_add(1, std::memory_order_acq_rel);
    return found->second;
}

void ScriptingManager::AddScript(int32_t instanceID)
{
    // The linear search finds a duplicate whatever the order of the list. Adding 5 to {3, 8} gives
    // {3, 5, 8}.
    if (std::find(m_Scripts.begin(), m_Scripts.end(), instanceID) != m_Scripts.end())
        return;
    m_Scripts.insert(std::lower_bound(m_Scripts.begin(), m_Scripts.end(), instanceID), instanceID);
}

// ---------------------------------------------------------------------------------------------
// MonoManager

MonoManager::MonoManager(MemLabelId label) : ScriptingManager(label), m_AssemblyIndex(kMemHashMap)
{
}

MonoManager::~MonoManager()
{
    // Unset first, so that the log stops asking for managed stack traces before the common classes
    // are cleaned up.
    SetStackTraceCaptureCallback(nullptr);
    Scripting::CleanupCommonClasses(m_CommonScriptingClasses);
    m_AssemblyIndex.Clear();
}

Object* MonoManager::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(MonoManager, label)(label);
}

const TypeRecord* MonoManager::GetType() const
{
    return &ClassType::MonoManager;
}

void MonoManager::AfterLoad(int mode)
{
    // The order matters: LoadAssemblies fills the images and the name map that class lookups need,
    // and SetupProjectFolder prepares the common classes. The hook and the assemblies-loaded
    // callbacks come last, so they can rely on all of it.
    ScriptingManager::AfterLoad(mode);
    LoadAssemblies();
    SetupProjectFolder();
    RebuildClassTables();
    SetStackTraceCaptureCallback(&Scripting::ExtractStackTraceForLog);
    // The class library's console output goes to the engine console from here on.
    if (ScriptingMethodPtr initializeClassLibrary = GetCoreScriptingClasses().classLibraryInitializerInit)
        ScriptingMethodCall(initializeClassLibrary).Invoke();
    if (g_ScriptFieldHandlerTablesHook != nullptr)
        g_ScriptFieldHandlerTablesHook();
    EngineCallbackLists::Get().assembliesLoaded.Invoke();
}

void MonoManager::LoadAssemblies()
{
    // Map and images are reset together, so indexes from an earlier load cannot point into the new
    // list.
    m_AssemblyIndex.Clear();
    m_Images.assign(m_AssemblyNames.size(), nullptr);
    MirrakDomain* domain = mirrak_domain_get();
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        const core::string& name = m_AssemblyNames[i];
        // A skipped or failed assembly leaves a null slot instead of moving the later ones up,
        // which keeps the positions equal to those in m_AssemblyNames.
        if (name.empty())
            continue;
        const MirrakAssembly* assembly = mirrak_domain_assembly_open(domain, name.c_str());
        if (assembly == nullptr)
        {
            ErrorString(core::string("The script assembly ") + name + " could not be opened.");
            continue;
        }
        ScriptingImagePtr image = mirrak_assembly_get_image(assembly);
        m_Images[i] = image;
        if (image == nullptr)
            continue;
        // An insert never replaces a key: the first assembly of a name wins.
        const int32_t index = static_cast<int32_t>(i);
        // Two keys lead to one index: the name as listed and its bare form, such as "Foo.dll" and
        // "Foo". Images that are null never get this far, so an index found in the map has an
        // image.
        m_AssemblyIndex.Insert(name, index);
        const std::string_view bare = BareAssemblyName(std::string_view(name.c_str(), name.size()));
        m_AssemblyIndex.Insert(core::string(bare.data(), bare.size(), kMemString), index);
    }

    // Both are default calls: an exception is logged and start-up goes on; a missing method is skipped.
    // The method is looked up on its own rather than through the core module's class cache: making
    // the cache here would fill it once now and once more when the common classes are set up.
    ScriptingMethodPtr initialize = CoreScriptingClasses::Exists()
        ? GetCoreScriptingClasses().initializeSynchronizationContext
        : Scripting::FindMethodInAssembly(kCoreModuleAssemblyName, "OndrelEngine", "OndrelSynchronizationContext", "InitializeSynchronizationContext");
    if (initialize != nullptr)
        ScriptingMethodCall(initialize).Invoke();
    // Needs the map filled by the loop above. If the class is not found, the step is skipped.
    if (ScriptingClassPtr handler = ClassFromAssembly("OndrelEngine.dll", "OndrelEngine", "UnhandledExceptionHandler"))
    {
        if (ScriptingMethodPtr registerCatcher = Scripting::FindMethod(handler, "RegisterUECatcher", -1))
            ScriptingMethodCall(registerCatcher).Invoke();
    }
}

void MonoManager::SetupProjectFolder()
{
    // Has to follow LoadAssemblies, and also sets up the core module's class cache, from which the
    // method is read next. The destructor undoes it.
    Scripting::InitializeCommonClasses(m_CommonScriptingClasses);
    ScriptingMethodPtr setProjectFolder = GetCoreScriptingClasses().setProjectFolder;
    if (setProjectFolder == nullptr)
        return;
    core::string folder = GetCurrentDirectory();
    // The managed side gets the folder with a slash at the end: "/home/game" becomes
    // "/home/game/". An empty result stays empty, because a lone slash would mean the root.
    if (!folder.empty())
        folder += "/";
    ScriptingMethodCall call(setProjectFolder);
    call.AddString(folder.c_str());
    call.Invoke();
}

ScriptingClassPtr MonoManager::ClassFromAssembly(const char* assembly, const char* nameSpace, const char* className)
{
    if (assembly == nullptr || nameSpace == nullptr || className == nullptr)
        return nullptr;
    // The runtime supplies this image itself, so the name is answered before the map and need not
    // be listed.
    if (std::strcmp(assembly, "mscorlib.dll") == 0)
        return mirrak_class_from_name(mirrak_get_corlib(), nameSpace, className);
    const int32_t* found = m_AssemblyIndex.Find(std::string_view(assembly));
    if (found == nullptr)
        return nullptr;
    const int32_t index = *found;
    if (ScriptingClassPtr klass = mirrak_class_from_name(GetAssemblyImage(index), nameSpace, className))
        return klass;
    // Only the assembly at index 0 gets the wider search; for the others a miss is final.
    if (index != 0)
        return nullptr;
    // The facade: its classes live in the modules loaded after it.
    const int last = std::min(kMaxFacadeScanIndex, static_cast<int>(m_Images.size()) - 1);
    // With 60 images this covers 1 to 46, with 10 images 1 to 9. The first image that has the
    // class wins, so the list order decides between modules.
    for (int i = 1; i <= last; ++i)
    {
        if (m_Images[i] == nullptr)
            continue;
        if (ScriptingClassPtr klass = mirrak_class_from_name(m_Images[i], nameSpace, className))
            return klass;
    }
    return nullptr;
}

int MonoManager::GetAssemblyIndexFromImage(ScriptingImagePtr image) const
{
    // Null must be turned away here: m_Images holds null for assemblies that did not open, and the
    // search would return such a slot.
    if (image == nullptr)
        return -1;
    for (size_t i = 0; i < m_Images.size(); ++i)
    {
        if (m_Images[i] == image)
            return static_cast<int>(i);
    }
    return -1;
}

template <class TransferFunction>
void MonoManager::Transfer(TransferFunction& transfer)
{
    ScriptingManager::Transfer(transfer);
    transfer.SetVersion(3);

    // The stored form holds references while m_Scripts holds plain instance IDs, so the IDs pass
    // through this temporary set in both directions.
    MonoScriptReferenceSet scripts;
    if constexpr (!TransferFunction::IsReading())
    {
        for (int32_t instanceID : m_Scripts)
            scripts.push_back(PPtr<MonoScriptReference>(instanceID));
    }
    transfer.Transfer(scripts, "m_Scripts");

    // A remap pass is concerned with references alone: the IDs are taken back as they come, zeros
    // included, and the assembly lists are left as they are.
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        m_Scripts.clear();
        for (const PPtr<MonoScriptReference>& script : scripts)
            m_Scripts.push_back(script.GetInstanceID());
        return;
    }
    else if constexpr (TransferFunction::IsReading())
    {
        // Read into locals, so the members are filled only after the bounds check has passed for
        // the whole form.
        std::vector<core::string> names;
        dynamic_array<int32_t> types(kMemScriptManager);
        transfer.Transfer(names, "m_AssemblyNames");
        transfer.Align();
        transfer.Transfer(types, "m_AssemblyTypes");
        transfer.Align();
        m_Scripts.clear();
        m_AssemblyNames.clear();
        m_AssemblyTypes.clear();
        // A truncated or corrupt form leaves an empty manager, never a partial one.
        if (transfer.GetCache().HasOutOfBoundsError())
            return;
        for (const PPtr<MonoScriptReference>& script : scripts)
        {
            // Scripts whose reference did not resolve are dropped.
            if (script.GetInstanceID() != 0)
                m_Scripts.push_back(script.GetInstanceID());
        }
        m_AssemblyNames = std::move(names);
        m_AssemblyTypes = std::move(types);
    }
    else
    {
        // The order of fields and the Align calls must match the reading branch, or stored data
        // would be read back from the wrong position.
        transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
        transfer.Align();
        transfer.Transfer(m_AssemblyTypes, "m_AssemblyTypes");
        transfer.Align();
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(MonoManager)

MonoManager& GetMonoManager()
{
    // Dereferences without a test, so it may be called only while the manager exists; elsewhere
    // use GetMonoManagerPtr and check for null.
    return *GetMonoManagerPtr();
}

MonoManager* GetMonoManagerPtr()
{
    // The table slot is the authority; the pointer only tells that it holds a script manager.
    ScriptingManager* manager = g_ScriptingManager;
    if (manager == nullptr || GetGameManagerIfExists(kMonoManagerIndex) != manager)
        return nullptr;
    return static_cast<MonoManager*>(manager);
}

MonoManager* GetMonoManagerFromTable()
{
    return GetMonoManagerPtr();
}

ScriptingClassPtr Scripting::ClassFromAssembly(const char* assembly, const char* nameSpace, const char* className)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr ? manager->ClassFromAssembly(assembly, nameSpace, className) : nullptr;
}

ScriptFieldHandlerTablesHook SetCreateScriptFieldHandlerTablesHook(ScriptFieldHandlerTablesHook hook)
{
    // The old hook is handed back so that a caller can restore it. AfterLoad runs whichever hook
    // is set at that moment; one set later waits for the next AfterLoad.
    const ScriptFieldHandlerTablesHook previous = g_ScriptFieldHandlerTablesHook;
    g_ScriptFieldHandlerTablesHook = hook;
    return previous;
}

const CommonScriptingClasses& GetCommonScriptingClasses()
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr ? manager->GetCommonClasses() : kNoCommonClasses;
}
