// ResourceManager: the project-wide manager in slot 12 that lets scripts load assets by path. It
// holds the ordered multimap from lower-case resource path to object and, per resource object,
// the objects to load with it. Filled by one read, never changed at run time. Main thread only;
// resolving references takes the persistent manager's lock inside it.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/String.h"
#include "Runtime/Memory/MemoryManager.h"

namespace mr
{
struct ManagedClass;
class Object;
class StringObject;
}

// Standard-container storage under the "Resource" memory label.
template<class T>
class ResourceAllocator
{
public:
    using value_type = T;
    ResourceAllocator() = default;
    template<class U>
    ResourceAllocator(const ResourceAllocator<U>&)
    {
    }
    T* allocate(size_t count)
    {
        return static_cast<T*>(AllocateMemory(count * sizeof(T), alignof(T) > 16 ? alignof(T) : 16, kMemResource, kAllocateOptionNone, __FILE__, __LINE__));
    }
    void deallocate(T* pointer, size_t) { FreeMemory(pointer, kMemResource); }
    template<class U>
    bool operator==(const ResourceAllocator<U>&) const { return true; }
    template<class U>
    bool operator!=(const ResourceAllocator<U>&) const { return false; }
};

// The container's key order: bytes compared as unsigned characters, a shorter key first on a
// common prefix (the engine string's order), with look-ups by a view so that a query needs no
// string of its own.
struct ResourcePathLess
{
    using is_transparent = void;
    static bool Less(std::string_view a, std::string_view b)
    {
        const size_t common = a.size() < b.size() ? a.size() : b.size();
        const int bytes = common != 0 ? std::memcmp(a.data(), b.data(), common) : 0;
        return bytes != 0 ? bytes < 0 : a.size() < b.size();
    }
    static std::string_view View(const core::string& text) { return std::string_view(text.c_str(), text.size()); }
    bool operator()(const core::string& a, const core::string& b) const { return Less(View(a), View(b)); }
    bool operator()(const core::string& a, std::string_view b) const { return Less(View(a), b); }
    bool operator()(std::string_view a, const core::string& b) const { return Less(a, View(b)); }
};

struct ResourceManager_Dependency
{
    PPtr<Object> m_Object;
    std::vector<PPtr<Object>, ResourceAllocator<PPtr<Object>>> m_Dependencies;

    static const char* GetTypeString() { return "ResourceManager_Dependency"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class ResourceManager final : public GlobalGameManager
{
public:
    using Container = std::multimap<core::string, PPtr<Object>, ResourcePathLess,
        ResourceAllocator<std::pair<const core::string, PPtr<Object>>>>;
    using ResourceRange = std::pair<Container::const_iterator, Container::const_iterator>;
    using Dependencies = std::vector<ResourceManager_Dependency, ResourceAllocator<ResourceManager_Dependency>>;

    // The two dependency passes: scripts first, then everything.
    enum PreloadPass : int
    {
        kScriptsOnly = 0,
        kAll = 1,
    };

    explicit ResourceManager(MemLabelId label);
    ~ResourceManager() override;

    const TypeRecord* GetType() const override;
    bool IsSpecialAssetClass() const override { return true; }

    // The entries whose key equals the path with ASCII A-Z lowered; empty when none.
    ResourceRange GetPathRange(const core::string& path) const;
    // Loads what the dependency records list for the object, scripts first; returns how many
    // records both passes visited (each record at most once per pass, cycles included).
    size_t PreloadDependencies(int32_t instanceID);
    // The object (the live one, else read from its file in one batch with what its records list,
    // in the order of those passes, and with what it references in its file: a game object read
    // alone would find neither its components nor, for its script components, their scripts).
    Object* LoadWithDependencies(int32_t instanceID);

    const Container& GetContainer() const { return m_Container; }
    // An entry under the path with ASCII A-Z lowered (the form the look-ups search), with the
    // record of what loading it loads too (none when empty): for the tools that build a data
    // folder's resources.
    void AddResource(const core::string& path, PPtr<Object> object, const std::vector<PPtr<Object>>& dependencies);
    const Dependencies& GetDependentAssets() const { return m_DependentAssets; }

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);

    ONDREL_DECLARE_OBJECT_SERIALIZE(ResourceManager)

private:
    const ResourceManager_Dependency* FindDependencies(int32_t instanceID) const;
    // Loads what the pass visits, or, with `collected`, appends the identifiers instead.
    size_t PreloadPassFrom(int32_t instanceID, PreloadPass pass, std::vector<int32_t>* collected = nullptr);

    Container m_Container;
    Dependencies m_DependentAssets; // sorted by the instance id of m_Object after every read
};

// The manager in slot 12, or null before the project managers are loaded.
ResourceManager* GetResourceManager();

// Natives of "OndrelEngine.Resources::Load" and "OndrelEngine.Resources::GetBuiltinResource".
// A null type raises the null-reference exception "(null)"; an empty built-in path raises the
// argument exception "Invalid path".
namespace ResourcesBindings
{
mr::Object* Resources_Load(mr::StringObject* path, mr::Object* systemType);
mr::Object* Resources_GetBuiltinResource(mr::Object* systemType, mr::StringObject* path);
} // namespace ResourcesBindings

// The built-in resource of a managed class and path, as its wrapper (Resources.GetBuiltinResource).
ScriptingObjectPtr GetBuiltinResourceForScripting(mr::ManagedClass* klass, const char* path);
