// The script manager: global manager 5, which loads the script assemblies listed in its serialized
// form, maps assembly names to images, and makes the managed side usable once the project-wide
// managers are loaded (its after-load step). ScriptingManager holds the state; MonoManager adds the
// assembly map and the loading. Main thread.
#pragma once

#include <array>

#include <cstdint>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/HashMap.h"
#include "Runtime/Core/String.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingTypes.h"

class MonoScriptCache;
struct TypeRecord;

inline constexpr int kMonoManagerIndex = 5;
// The assembly at index 0 (the facade) is looked up in the images after it up to this index.
inline constexpr int kMaxFacadeScanIndex = 46;

class ScriptingManager : public GlobalGameManager
{
public:
    // Stores itself at table index 5.
    explicit ScriptingManager(MemLabelId label);
    ~ScriptingManager() override;
    void CleanupOnMainThread() override;

    // A query of the editor's script manager; the player's answers false.
    virtual bool IsEditorScriptManager() const { return false; }

    // ---- engine types and managed classes (ScriptingTypeTables.cpp) ----
    // Rebuilds the wrapper class of every engine type and the class-to-type pairs.
    void RebuildClassTables();
    // The class of that name in "OndrelEngine.<module>Module.dll", in the modules' namespaces.
    ScriptingClassPtr FindClassInModules(const char* className, const char* moduleName);
    // The engine type paired with exactly this class, or null (script classes are never paired).
    const TypeRecord* NativeTypeForClass(ScriptingClassPtr klass) const;
    // The same answer through a small cache by class, for the script API's component queries,
    // which ask it on every call: main thread only (the loading thread asks the table itself).
    const TypeRecord* NativeTypeForClassCached(ScriptingClassPtr klass) const
    {
        ClassTypeCacheEntry& entry = m_ClassTypeCache[(reinterpret_cast<uintptr_t>(klass) >> 4) & (kClassTypeCacheSize - 1)];
        if (entry.klass != klass || klass == nullptr)
            entry = {klass, NativeTypeForClass(klass)};
        return entry.type;
    }
    // The class that wraps objects of the type (its own or its nearest ancestor's), or null.
    ScriptingClassPtr GetWrapperClassForType(const TypeRecord* type) const;

    // ---- script caches, keyed by the complement of the class handle ----
    MonoScriptCache* FindScriptCache(uint64_t key) const;
    // Inserts unless the key is present (the registry then takes the caller's reference); false when present.
    bool InsertScriptCache(uint64_t key, MonoScriptCache* cache);
    // A cache still referenced elsewhere stays; otherwise its entry goes and its last reference is dropped.
    void ReleaseScriptCache(uint64_t key);
    // The retain step of a cache: the registry takes the cache's creation reference when it has no
    // cache for the class; when another cache of the class got there first, that reference is
    // dropped (the caller still holds its own).
    void AdoptScriptCache(MonoScriptCache& cache);
    // The release step of a cache, under the registry's lock: drops one reference and, when only
    // the registry's is left, the entry and that reference too. True when none is left (the caller
    // frees the cache).
    bool DropScriptCacheReference(MonoScriptCache& cache);
    // The registry's cache with one more reference taken under the registry's lock, or null.
    MonoScriptCache* RetainScriptCache(uint64_t key);
    // Adds a script asset to the list, kept sorted by instance ID without duplicates.
    void AddScript(int32_t instanceID);
    static uint64_t ScriptCacheKey(ScriptingClassPtr klass) { return ~static_cast<uint64_t>(reinterpret_cast<uintptr_t>(klass)); }

    CommonScriptingClasses& GetCommonClasses() { return m_CommonScriptingClasses; }
    const std::vector<int32_t>& GetScripts() const { return m_Scripts; }
    const std::vector<core::string>& GetAssemblyNames() const { return m_AssemblyNames; }
    const dynamic_array<int32_t>& GetAssemblyTypes() const { return m_AssemblyTypes; }
    // The stored form, as the loader would read it (also for tests and tools).
    void SetScripts(std::vector<int32_t> scripts) { m_Scripts = std::move(scripts); }
    void SetAssemblyNames(std::vector<core::string> names);
    int GetAssemblyCount() const { return static_cast<int>(m_AssemblyNames.size()); }
    // Null for an index outside the list or an assembly that did not open.
    ScriptingImagePtr GetAssemblyImage(int index) const;

protected:
    std::vector<int32_t> m_Scripts;
    CommonScriptingClasses m_CommonScriptingClasses = {};
    std::vector<ScriptingClassPtr> m_WrapperClassByTypeIndex;
    // Caches are found, inserted and released from the main and the loading thread.
    mutable std::mutex m_ScriptCacheMutex;
    std::map<uint64_t, MonoScriptCache*> m_ScriptCaches;
    std::vector<std::pair<ScriptingClassPtr, const TypeRecord*>> m_ClassToType; // sorted by class, classes unique
    struct ClassTypeCacheEntry
    {
        ScriptingClassPtr klass;
        const TypeRecord* type;
    };
    static constexpr size_t kClassTypeCacheSize = 64;
    // Emptied whenever the class tables are rebuilt.
    mutable std::array<ClassTypeCacheEntry, kClassTypeCacheSize> m_ClassTypeCache{};
    std::vector<core::string> m_AssemblyNames;
    dynamic_array<int32_t> m_AssemblyTypes; // stored and kept; nothing reads them at run time
    std::vector<ScriptingImagePtr> m_Images;
};

// xxHash32 (seed 0x8f37154b) over the bytes of an assembly name.
struct AssemblyNameHasher
{
    static constexpr uint32_t kSeed = 0x8f37154bu;
    uint32_t operator()(const core::string& key) const { return (*this)(std::string_view(key.c_str(), key.size())); }
    uint32_t operator()(std::string_view key) const;
    bool Equal(const core::string& a, const core::string& b) const { return Equal(a, std::string_view(b.c_str(), b.size())); }
    bool Equal(const core::string& a, std::string_view b) const { return std::string_view(a.c_str(), a.size()) == b; }
};
using AssemblyIndexMap = HashMap<core::string, int32_t, AssemblyNameHasher>;

class MonoManager final : public ScriptingManager
{
public:
    explicit MonoManager(MemLabelId label);
    ~MonoManager() override;
    const TypeRecord* GetType() const override;
    // Loads the assemblies, sets the project folder, rebuilds the class tables, installs the log's
    // managed stack traces, creates the script-field handler tables and runs the assemblies-loaded list.
    void AfterLoad(int mode) override;

    // "mscorlib.dll" is the core library; other names are looked up exactly in the assembly map.
    ScriptingClassPtr ClassFromAssembly(const char* assembly, const char* nameSpace, const char* className);
    void LoadAssemblies();
    void SetupProjectFolder();
    // -1 when no assembly has the image.
    int GetAssemblyIndexFromImage(ScriptingImagePtr image) const;
    const AssemblyIndexMap& GetAssemblyIndexMap() const { return m_AssemblyIndex; }

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);

    ONDREL_DECLARE_OBJECT_SERIALIZE(MonoManager)

private:
    AssemblyIndexMap m_AssemblyIndex;
};

MonoManager& GetMonoManager();
// Null before the script manager exists (and after it is gone).
MonoManager* GetMonoManagerPtr();
MonoManager* GetMonoManagerFromTable();

namespace Scripting
{
// MonoManager::ClassFromAssembly of manager 5; null without one.
ScriptingClassPtr ClassFromAssembly(const char* assembly, const char* nameSpace, const char* className);
} // namespace Scripting

// The script-field handler tables are made by the script-field serialization once the assemblies
// are loaded; until it is built, a settable hook stands for it. Returns the previous hook.
using ScriptFieldHandlerTablesHook = void (*)();
ScriptFieldHandlerTablesHook SetCreateScriptFieldHandlerTablesHook(ScriptFieldHandlerTablesHook hook);
