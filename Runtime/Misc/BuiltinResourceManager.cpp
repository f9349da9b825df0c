/*
 * Fills a table that maps a resource name and class to an instance id, then serves lookups from it
 * by binary search. InitializeResources registers the rows and sorts them, and Find depends on
 * that order. GetResource goes from the id to the object already in memory, or loads it through
 * the persistent manager's identity. The scripting entry point adds a managed class check on top
 * of GetResource. The single instance lives between the two runtime callbacks.
 */
#include "Runtime/Misc/BuiltinResourceManager.h"

#include <algorithm>
#include <cstring>

#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/ResourceScriptingHooks.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
BuiltinResourceManager* g_BuiltinResourceManager = nullptr;

void InitializeBuiltinResourceManagerCallback(void*)
{
    CreateBuiltinResourceManager();
}

void CleanupBuiltinResourceManagerCallback(void*)
{
    DestroyBuiltinResourceManager();
}

RegisterRuntimeInitializeAndCleanup s_BuiltinResourceManagerRegistration(
    &InitializeBuiltinResourceManagerCallback, &CleanupBuiltinResourceManagerCallback);

namespace BuiltinResourceOrder
{
// By name (bytes as C strings), then by persistent class id; an absent class sorts first.
bool Less(const char* nameA, const TypeRecord* typeA, const char* nameB, const TypeRecord* typeB)
{
    // strcmp orders by byte value, so "GUISkin" sorts before "GameSkin/box.png" because 'U' is
    // less than 'a'. Lookups are therefore case-sensitive.
    const int names = std::strcmp(nameA, nameB);
    if (names != 0)
        return names < 0;
    // Handles null before the dereference below. Two null types compare as equal, which keeps this
    // a strict weak ordering, as the sort and the binary search require.
    if (typeA == nullptr || typeB == nullptr)
        return typeA == nullptr && typeB != nullptr;
    return typeA->persistentTypeID < typeB->persistentTypeID;
}
} // namespace BuiltinResourceOrder

struct BuiltinResourceRow
{
    int64_t fileID;
    const char* name;
    const TypeRecord* type;
};

// The position in this array decides the identifier: entry i is registered as 11001 + i, so
// "GameSkin/button.png" at index 5 gets 11006. Inserting or reordering names would shift the
// identifiers behind them.
const char* const kSkinTextures[26] = {"GameSkin/box.png", "GameSkin/button active.png", "GameSkin/button hover.png",
    "GameSkin/button on hover.png", "GameSkin/button on.png", "GameSkin/button.png", "GameSkin/horizontal scrollbar thumb.png",
    "GameSkin/horizontal scrollbar.png", "GameSkin/horizontalslider.png", "GameSkin/slider thumb active.png", "GameSkin/slider thumb.png",
    "GameSkin/slidert humb hover.png", "GameSkin/toggle active.png", "GameSkin/toggle hover.png", "GameSkin/toggle on hover.png",
    "GameSkin/toggle on.png", "GameSkin/toggle on active.png", "GameSkin/toggle.png", "GameSkin/vertical scrollbar thumb.png",
    "GameSkin/vertical scrollbar.png", "GameSkin/verticalslider.png", "GameSkin/window on.png", "GameSkin/window.png",
    "GameSkin/textfield.png", "GameSkin/textfield on.png", "GameSkin/textfield hover.png"};

// Positional like the skin textures, but counted from 11981: "ButtonAsset" at index 2 gets 11983
// and "TemplateAsset" at index 13 gets 11994.
const char* const kElementAssetScripts[14] = {"VisualContainerAsset", "IMGUIContainerAsset", "ButtonAsset", "ImageAsset", "LabelAsset",
    "PanelAsset", "RepeatButtonAsset", "ScrollerAsset", "ScrollerButtonAsset", "ScrollViewAsset", "SliderAsset", "TextFieldAsset",
    "ToggleAsset", "TemplateAsset"};
} // namespace

BuiltinResourceManager::BuiltinResourceManager() : m_Entries(kMemResource), m_ResourcePath(kMemResource)
{
}

void BuiltinResourceManager::InitializeResources()
{
    // Must come before the first RegisterResource, which asks for instance ids under this path.
    m_ResourcePath = kResourcePath;
    m_Ready = true;

    // A name alone is no key: "Arial.ttf" stands here for a material, a font and a texture, told
    // apart by class. The rows are not in identifier order, and the registration below keeps the
    // order in which they are written.
    const BuiltinResourceRow kLeadingRows[] = {{17, "Internal-ErrorShader.shader", &ClassType::Shader},
        {68, "Internal-Clear.shader", &ClassType::Shader}, {69, "Internal-Colored.shader", &ClassType::Shader},
        {10001, "Soft.psd", &ClassType::Texture2D}, {10100, "Arial.ttf", &ClassType::Material}, {10101, "Font.shader", &ClassType::Shader},
        {10102, "Arial.ttf", &ClassType::Font}, {10103, "Arial.ttf", &ClassType::Texture2D}, {10202, "Cube.fbx", &ClassType::Mesh},
        {10206, "New-Cylinder.fbx", &ClassType::Mesh}, {10207, "New-Sphere.fbx", &ClassType::Mesh},
        {10208, "New-Capsule.fbx", &ClassType::Mesh}, {10209, "New-Plane.fbx", &ClassType::Mesh}, {10210, "Quad.fbx", &ClassType::Mesh},
        {10211, "icosphere.fbx", &ClassType::Mesh}, {10212, "icosahedron.fbx", &ClassType::Mesh}, {10213, "pyramid.fbx", &ClassType::Mesh},
        {10200, "Sphere.fbx", &ClassType::Mesh}, {10203, "Cylinder.fbx", &ClassType::Mesh}, {10204, "Plane.fbx", &ClassType::Mesh},
        {10205, "Capsule.fbx", &ClassType::Mesh}, {10401, "EscToExit_back.png", &ClassType::Texture2D},
        {10402, "EscToExit_text.png", &ClassType::Texture2D}, {10411, "WarningSign.psd", &ClassType::Texture2D},
        {11000, "GameSkin/GameSkin.guiskin", &ClassType::MonoBehaviour}};
    for (const BuiltinResourceRow& row : kLeadingRows)
        RegisterResource(row.fileID, row.name, row.type);
    for (int i = 0; i < 26; ++i)
        RegisterResource(11001 + i, kSkinTextures[i], &ClassType::Texture2D);
    for (int i = 0; i < 14; ++i)
        RegisterResource(11981 + i, kElementAssetScripts[i], &ClassType::MonoScript);

    // The compute-shader class may be absent from a build; its entry then never matches.
    const TypeManager* types = GetTypeManager();
    // A null result is still registered. Find refuses a null type and the ordering puts null first
    // among equal names, so the row neither matches nor disturbs the search.
    const TypeRecord* computeShader = types != nullptr ? types->FindTypeByName("ComputeShader") : nullptr;
    const BuiltinResourceRow kTrailingRows[] = {{11996, "VisualTreeAsset", &ClassType::MonoScript},
        {11997, "StyleSheet", &ClassType::MonoScript}, {11998, "DeveloperConsole", &ClassType::MonoScript},
        {12001, "GUISkin", &ClassType::MonoScript}, {15000, "VR/OndrelSplash-HolographicTrackingLoss.png", &ClassType::Texture2D},
        {13312, "Tile", &ClassType::MonoScript}, {13313, "TileBase", &ClassType::MonoScript},
        {17000, "internalskinning.compute", computeShader}};
    for (const BuiltinResourceRow& row : kTrailingRows)
        RegisterResource(row.fileID, row.name, row.type);

    // Sorting comes last because RegisterResource appends at the end. An entry added after this
    // point would break the order that Find's binary search relies on.
    std::stable_sort(m_Entries.begin(), m_Entries.end(), [](const BuiltinResourceEntry& a, const BuiltinResourceEntry& b) {
        return BuiltinResourceOrder::Less(a.name, a.type, b.name, b.type);
    });
}

// Stores the name pointer as it is, so the string must outlive the table; the literals used above
// do. Without a persistent manager the entry is still added, with instance id 0, which the lookups
// treat as nothing to load.
int32_t BuiltinResourceManager::RegisterResource(int64_t fileID, const char* name, const TypeRecord* type)
{
    PersistentManager* persistent = GetPersistentManagerPtr();
    const int32_t instanceID = persistent != nullptr ? persistent->PathAndPathIDToInstanceID(m_ResourcePath, fileID) : 0;
    m_Entries.push_back(BuiltinResourceEntry{name, type, fileID, instanceID});
    return instanceID;
}

const BuiltinResourceEntry* BuiltinResourceManager::Find(const TypeRecord* type, const char* name) const
{
    if (type == nullptr || name == nullptr)
        return nullptr;
    // The search value 0 is a dummy: the comparison ignores it and uses the captured name and type
    // instead. The result is the first entry not less than the request.
    const BuiltinResourceEntry* found = std::lower_bound(m_Entries.begin(), m_Entries.end(), 0,
        [&](const BuiltinResourceEntry& entry, int) { return BuiltinResourceOrder::Less(entry.name, entry.type, name, type); });
    // lower_bound also stops at a greater neighbour when the key is missing. Since the entry is
    // not less than the request, checking that the request is not less than the entry proves them
    // equal.
    if (found == m_Entries.end() || BuiltinResourceOrder::Less(name, type, found->name, found->type))
        return nullptr;
    return found;
}

int32_t BuiltinResourceManager::GetResourceInstanceID(const TypeRecord* type, const char* name) const
{
    const BuiltinResourceEntry* entry = Find(type, name);
    return entry != nullptr ? entry->instanceID : 0;
}

Object* BuiltinResourceManager::GetResource(const TypeRecord* type, const char* name)
{
    if (name == nullptr)
        name = "";
    // Before the table exists only the render settings' default texture is asked for.
    if (!m_Ready && std::strcmp(name, "Soft.psd") != 0)
        return nullptr;
    // A null type yields 0 here, so it cannot reach the IsDerivedFrom check further down.
    const int32_t instanceID = GetResourceInstanceID(type, name);
    Object* object = nullptr;
    if (instanceID != 0)
    {
        InstanceIDMap* map = GetInstanceIDMap();
        // Looks among the live objects first, so a loaded resource is returned without going
        // through the load path again.
        object = map != nullptr ? map->Find(instanceID) : nullptr;
        if (object == nullptr)
            object = Object::IDToPointerLoad(instanceID);
    }
    if (object != nullptr && object->IsDerivedFrom(type))
        return object;
    ErrorString(core::string("The resource ") + name + " could not be loaded from the resource file!");
    return nullptr;
}

void BuiltinResourceManager::UnloadResource(const TypeRecord* type, const char* name)
{
    const BuiltinResourceEntry* entry = Find(type, name);
    if (entry == nullptr || entry->instanceID == 0)
        return;
    InstanceIDMap* map = GetInstanceIDMap();
    if (Object* object = map != nullptr ? map->Find(entry->instanceID) : nullptr)
        DeleteObjectWithoutUnpersist(object); // the file identity stays, so it can load again
}

void BuiltinResourceManager::UnloadAllResources()
{
    InstanceIDMap* map = GetInstanceIDMap();
    // Objects are looked up by id rather than through GetResource, so entries that were not loaded
    // are skipped instead of being loaded just to be destroyed.
    for (const BuiltinResourceEntry& entry : m_Entries)
    {
        if (Object* object = map != nullptr && entry.instanceID != 0 ? map->Find(entry.instanceID) : nullptr)
            DeleteObjectInternal(object);
    }
    m_Entries.clear(); // capacity kept
}

// Maps the managed class to an engine type through the hook. With a null class or no hook the type
// stays null, so GetResource finds nothing and this returns null.
ScriptingObjectPtr BuiltinResourceManager::GetResourceForScripting(mr::ManagedClass* klass, const char* path)
{
    const auto findNativeType = GetResourceScriptingHooks().findNativeTypeForClass;
    const TypeRecord* type = klass != nullptr && findNativeType != nullptr ? findNativeType(klass) : nullptr;
    Object* object = GetResource(type, path);
    if (object == nullptr)
        return nullptr;
    ScriptingObjectPtr wrapper = Scripting::GetOrCreateWrapper(object);
    // The engine type alone is not enough, since the wrapper's managed class can differ from the
    // requested one. The wrapper is handed out only if its class is klass or descends from it.
    if (wrapper == nullptr || !mirrak_class_has_parent(mirrak_object_get_class(static_cast<MirrakObject*>(wrapper)), klass))
        return nullptr;
    return wrapper;
}

BuiltinResourceManager* GetBuiltinResourceManager()
{
    return g_BuiltinResourceManager;
}

void CreateBuiltinResourceManager()
{
    // A second call keeps the existing instance, and with it the filled table.
    if (g_BuiltinResourceManager == nullptr)
        g_BuiltinResourceManager = ONDREL_NEW(BuiltinResourceManager, kMemResource)();
}

void DestroyBuiltinResourceManager()
{
    if (g_BuiltinResourceManager != nullptr)
    {
        ONDREL_DELETE(g_BuiltinResourceManager, kMemResource);
        // Clearing the pointer makes GetBuiltinResourceManager answer null again and lets a later
        // create call build a new instance.
        g_BuiltinResourceManager = nullptr;
    }
}
