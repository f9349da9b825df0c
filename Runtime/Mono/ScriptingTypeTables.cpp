/*
 * Builds and answers the two-way mapping between engine types and managed classes.
 * RebuildClassTables finds each type's class by name in its module's assembly, fills an array
 * indexed by runtime type index and a list of class and type pairs sorted by class, and the two
 * ScriptingManager lookups read these. FindNativeTypeForClass uses neither table and matches class
 * names against the TypeManager instead. The attribute queries each build one managed call through
 * AttributeQuery and convert its result.
 */
#include "Runtime/Mono/ScriptingTypeTables.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingMethodCall.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// The namespaces a module's engine classes live in, in the order they are tried.
const char* const kModuleNamespaces[] = {"OndrelEngine", "OndrelEngine.Audio", "OndrelEngine.Playables", "OndrelEngine.Playables.Audio",
    "OndrelEngine.U2D", "OndrelEngine.AI", "OndrelEngine.Profiling", "OndrelEngine.XR", "OndrelEngine.Rendering", "OndrelEngine.Tilemaps",
    "OndrelEngine.Video"};

// Set by Create and reset by Destroy; GetManagedAttributeManager only reads it.
ManagedAttributeManager* g_ManagedAttributeManager = nullptr;

bool IsIndexed(const TypeRecord* type)
{
    return type != nullptr && type->runtimeTypeIndex != kRuntimeTypeIndexUnassigned;
}

bool IsCorlibClassNamed(ScriptingClassPtr klass, const char* name)
{
    // The image test keeps out a user class that is also called List`1 or Dictionary`2.
    return klass != nullptr && mirrak_class_get_image(klass) == mirrak_get_corlib() && std::strcmp(mirrak_class_get_name(klass), name) == 0;
}

// A default call of an AttributeHelperEngine query with the class's type object.
ScriptingMethodCall AttributeQuery(ScriptingMethodPtr method, ScriptingClassPtr klass)
{
    // For a null class the call is built without a method, so the query itself can't be reached.
    ScriptingMethodCall call(klass != nullptr ? method : nullptr);
    call.AddObject(Scripting::ClassToSystemType(klass));
    return call;
}
} // namespace

ScriptingClassPtr ScriptingManager::FindClassInModules(const char* className, const char* moduleName)
{
    if (className == nullptr || moduleName == nullptr)
        return nullptr;
    // Module "Physics" gives "OndrelEngine.PhysicsModule.dll". The first namespace that holds the
    // class wins, so the order of kModuleNamespaces decides between equal names.
    const core::string assembly = Format("OndrelEngine.%sModule.dll", moduleName);
    for (const char* nameSpace : kModuleNamespaces)
    {
        if (ScriptingClassPtr klass = Scripting::ClassFromAssembly(assembly.c_str(), nameSpace, className))
            return klass;
    }
    return nullptr;
}

void ScriptingManager::RebuildClassTables()
{
    // Emptied before the early return below: if the types aren't ready, both lookups answer null
    // instead of handing out classes from an earlier build.
    m_WrapperClassByTypeIndex.clear();
    m_ClassToType.clear();
    m_ClassTypeCache.fill({});
    TypeManager* types = GetTypeManager();
    if (types == nullptr || !IsIndexed(&ClassType::Object))
        return;
    dynamic_array<const TypeRecord*> derived(kMemTempAlloc);
    types->FindAllDerivedClasses(&ClassType::Object, derived, false);
    // One slot per runtime type index, so a lookup is a plain array access. Slots no type fills
    // stay null.
    m_WrapperClassByTypeIndex.assign(types->GetRuntimeTypeTable().count, nullptr);
    ScriptingClassPtr engineObject = Scripting::ClassFromAssembly("OndrelEngine.dll", "OndrelEngine", "Object");

    // Types come parents first, so a base's entry is ready when its descendants look at it.
    for (const TypeRecord* type : derived)
    {
        ScriptingClassPtr own = FindClassInModules(type->className, type->module);
        // A class that merely shares the type's name but doesn't derive from OndrelEngine.Object
        // is no wrapper. If that base class wasn't found, no candidate is accepted and only the
        // extras below reach the pair list.
        if (own != nullptr && (engineObject == nullptr || !Scripting::ClassHasParent(own, engineObject)))
            own = nullptr;
        ScriptingClassPtr wrapper = own;
        // A type without a class of its own borrows its base's entry, which may itself be
        // borrowed, so the nearest wrapped ancestor reaches down through several generations.
        if (wrapper == nullptr && IsIndexed(type->base) && type->base->runtimeTypeIndex < m_WrapperClassByTypeIndex.size())
            wrapper = m_WrapperClassByTypeIndex[type->base->runtimeTypeIndex];
        if (type->runtimeTypeIndex < m_WrapperClassByTypeIndex.size())
            m_WrapperClassByTypeIndex[type->runtimeTypeIndex] = wrapper;
        // Only own classes are paired. A borrowed one would map the same class to several types,
        // and the reverse lookup must lead to the type the class was found for.
        if (own != nullptr)
            m_ClassToType.emplace_back(own, type);
    }

    // These pairs are added by hand because they don't pass through the parent test above;
    // Boolean, Int32 and Single, for instance, don't derive from the engine's Object. The managed
    // and engine names may differ, as with Int32 and "int".
    const struct
    {
        ScriptingClassPtr klass;
        const char* typeName;
    } extras[] = {
        {FindClassInModules("Collision", "Physics"), "Collision"},
        {FindClassInModules("Collision2D", "Physics2D"), "Collision2D"},
        {mirrak_class_from_name(mirrak_get_corlib(), "System", "Boolean"), "bool"},
        {mirrak_class_from_name(mirrak_get_corlib(), "System", "Int32"), "int"},
        {mirrak_class_from_name(mirrak_get_corlib(), "System", "Single"), "float"},
    };
    for (const auto& extra : extras)
    {
        const TypeRecord* type = types->FindTypeByName(extra.typeName);
        // A pair is skipped when either side is missing, for example when the module's assembly
        // has no such class.
        if (extra.klass != nullptr && type != nullptr)
            m_ClassToType.emplace_back(extra.klass, type);
    }

    // Sorted by class address for the binary search in NativeTypeForClass. The sort is stable and
    // unique keeps the first of equal keys, so for a duplicate class the pair added first
    // survives, and engine types take precedence over the extras.
    std::stable_sort(m_ClassToType.begin(), m_ClassToType.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    m_ClassToType.erase(std::unique(m_ClassToType.begin(), m_ClassToType.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
        m_ClassToType.end());
}

const TypeRecord* ScriptingManager::NativeTypeForClass(ScriptingClassPtr klass) const
{
    auto found = std::lower_bound(m_ClassToType.begin(), m_ClassToType.end(), klass, [](const auto& pair, ScriptingClassPtr k) { return pair.first < k; });
    // lower_bound may stop at a different class: with keys 10 and 30, a search for 20 lands on 30.
    // Only an equal key is a hit.
    return found != m_ClassToType.end() && found->first == klass ? found->second : nullptr;
}

ScriptingClassPtr ScriptingManager::GetWrapperClassForType(const TypeRecord* type) const
{
    // The bound also covers an empty table, so a call before the first rebuild gives null.
    if (!IsIndexed(type) || type->runtimeTypeIndex >= m_WrapperClassByTypeIndex.size())
        return nullptr;
    return m_WrapperClassByTypeIndex[type->runtimeTypeIndex];
}

ScriptingClassPtr Scripting::GetManagedClassForType(const TypeRecord* type)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr ? manager->GetWrapperClassForType(type) : nullptr;
}

const TypeRecord* Scripting::FindNativeTypeForClass(ScriptingClassPtr klass)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    TypeManager* types = GetTypeManager();
    if (klass == nullptr || core.object == nullptr || types == nullptr || !IsIndexed(&ClassType::MonoBehaviour))
        return nullptr;
    for (ScriptingClassPtr k = klass; k != nullptr && ClassHasParent(k, core.object); k = GetParentClass(k))
    {
        const char* name = GetClassName(k);
        // Only the engine's own ScriptableObject is renamed. The type lookup below takes a bare
        // name, so a class from another namespace can still hit an engine type; the isScript
        // comparison sorts those out.
        if (std::strcmp(name, "ScriptableObject") == 0 && std::strcmp(GetClassNamespace(k), "OndrelEngine") == 0)
            name = "MonoBehaviour";
        const TypeRecord* type = types->FindTypeByName(name);
        // No engine type has this name, which is normal for a user's script: the loop goes on with
        // the parent class.
        if (!IsIndexed(type))
            continue;
        // Both sides must agree on being a script. If a script class is named Light and an engine
        // type Light exists outside MonoBehaviour, isScript is true but the type test is false, so
        // the match is refused and the walk continues upwards.
        const bool isScript = (core.monoBehaviour != nullptr && ClassHasParent(k, core.monoBehaviour)) ||
                              (core.scriptableObject != nullptr && ClassHasParent(k, core.scriptableObject));
        // A script class sharing an engine component's name is still a script.
        if (type->IsDerivedFrom(&ClassType::MonoBehaviour) == isScript)
            return type;
    }
    return nullptr;
}

bool Scripting::IsGenericList(ScriptingClassPtr klass)
{
    return IsCorlibClassNamed(klass, "List`1");
}

bool Scripting::IsGenericDictionary(ScriptingClassPtr klass)
{
    return IsCorlibClassNamed(klass, "Dictionary`2");
}

ScriptingFieldPtr Scripting::GetListItemsField(ScriptingClassPtr klass)
{
    if (!IsGenericList(klass))
        return nullptr;
    void* iterator = nullptr;
    while (ScriptingFieldPtr field = mirrak_class_get_fields(klass, &iterator))
    {
        // A static field isn't stored in the instance, so its offset says nothing about the
        // object's layout and is ignored.
        if ((mirrak_field_get_flags(field) & mr::kFieldStatic) == 0 && mirrak_field_get_offset(field) == mr::kObjectHeaderSize)
            return field;
    }
    return nullptr;
}

core::string Scripting::FormatUnsupportedEnumMessage(ScriptingFieldPtr field)
{
    // This function owns the type name and frees it once Format has built the message; the field
    // and class names are not freed. Null names become empty text because %s must not receive
    // null.
    char* typeName = mirrak_type_get_name(mirrak_field_get_type(field));
    const char* fieldName = mirrak_field_get_name(field);
    const char* className = mirrak_class_get_name(mirrak_field_get_parent(field));
    core::string message = Format("Unsupported enum type '%s' used for field '%s' in class '%s'", typeName != nullptr ? typeName : "",
        fieldName != nullptr ? fieldName : "", className != nullptr ? className : "");
    std::free(typeName);
    return message;
}

ManagedAttributeManager* ManagedAttributeManager::Create()
{
    // Repeated calls share one instance, so a single Destroy ends it for every holder.
    if (g_ManagedAttributeManager == nullptr)
        g_ManagedAttributeManager = ONDREL_NEW(ManagedAttributeManager, kMemManagedAttributeManager)();
    return g_ManagedAttributeManager;
}

void ManagedAttributeManager::Destroy(ManagedAttributeManager* manager)
{
    if (manager == nullptr)
        return;
    // The global is cleared before the delete, so the getter can't return a dangling pointer.
    if (manager == g_ManagedAttributeManager)
        g_ManagedAttributeManager = nullptr;
    ONDREL_DELETE(manager, kMemManagedAttributeManager);
}

ScriptingClassPtr ManagedAttributeManager::GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass)
{
    ScriptingMethodCall call = AttributeQuery(GetCoreScriptingClasses().getParentTypeDisallowingMultipleInclusion, klass);
    // The query answers with a type object, which is turned back into a class handle.
    return Scripting::ClassFromSystemType(call.Invoke());
}

ScriptingArrayPtr ManagedAttributeManager::GetRequiredComponents(ScriptingClassPtr klass)
{
    ScriptingMethodCall call = AttributeQuery(GetCoreScriptingClasses().getRequiredComponents, klass);
    return static_cast<ScriptingArrayPtr>(call.Invoke());
}

int32_t ManagedAttributeManager::GetDefaultExecutionOrderFor(ScriptingClassPtr klass)
{
    ScriptingMethodCall call = AttributeQuery(GetCoreScriptingClasses().getDefaultExecutionOrderFor, klass);
    return call.InvokeInt();
}

ManagedAttributeManager* GetManagedAttributeManager()
{
    return g_ManagedAttributeManager;
}
