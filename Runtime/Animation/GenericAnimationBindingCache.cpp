#include "Runtime/Animation/GenericAnimationBindingCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Animation/BuiltinBindingNames.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingTypeTables.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Checksum.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace GenericAnimationBindingCacheDetail
{
AnimationBindingCache* g_Cache = nullptr;

constexpr uint32_t kInstanceOffsetBit = 0x80000000u;
constexpr uint32_t kNotAnimatableMetaFlag = 0x800000u;
constexpr uint32_t kBoolByteMetaFlag = 0x100u;
constexpr int kValueTypeKind = 0x11;
constexpr int kClassTypeKind = 0x12;
constexpr float kBoolThreshold = 0.001f;

uint32_t HashText(const core::string& text)
{
    return ComputeCRC32(text.c_str(), text.size());
}

int32_t ClassifyFieldType(const TypeTreeCursor& node)
{
    const TypeTreeNode& record = node.GetNode();
    if ((record.m_MetaFlag & kNotAnimatableMetaFlag) != 0)
        return kBoundNone;
    const char* type = node.Type();
    if (std::strcmp(type, "float") == 0)
        return kBoundFloat;
    if (std::strcmp(type, "bool") == 0 || (std::strcmp(type, "UInt8") == 0 && (record.m_MetaFlag & kBoolByteMetaFlag) != 0))
        return kBoundBool;
    if (std::strcmp(type, "int") == 0)
        return kBoundInt;
    return kBoundNone;
}

// One collected entry with the dotted path it was found under (for the hash-collision report).
struct CollectedEntry
{
    PropertyBindingEntry entry;
    core::string path;
};

struct Collection
{
    ScriptingClassPtr klass;
    bool instanceMode;
    dynamic_array<CollectedEntry>& entries;
};

void CollectNode(Collection& collection, const TypeTreeCursor& node, uint32_t crc, const core::string& parentPath, bool topLevel)
{
    const char* name = node.Name();
    const size_t length = std::strlen(name);
    if (crc != CRC32Begin())
        crc = CRC32Update(crc, ".", 1);
    crc = CRC32Update(crc, name, length);
    const uint32_t hash = CRC32End(crc);
    core::string path(kMemTempAlloc);
    if (!parentPath.empty())
    {
        path = parentPath;
        path += ".";
    }
    path += name;

    const uint32_t offset = static_cast<uint32_t>(node.ByteOffset());
    int32_t kind = ClassifyFieldType(node);
    const bool fromInstance = (offset & kInstanceOffsetBit) != 0;
    if (collection.instanceMode && fromInstance)
    {
        if (kind == kBoundFloat || kind == kBoundBool || kind == kBoundInt)
        {
            bool add = offset != 0xFFFFFFFFu;
            if (add && kind == kBoundInt)
            {
                ScriptingFieldPtr field = Scripting::GetFieldFromName(collection.klass, name);
                add = field != nullptr;
                ScriptingTypePtr fieldType = add ? Scripting::GetFieldType(field) : nullptr;
                if (fieldType != nullptr && Scripting::GetTypeKind(fieldType) == kValueTypeKind && Scripting::IsEnum(Scripting::GetClassFromType(fieldType)))
                    kind = kBoundEnum;
            }
            if (add)
                collection.entries.push_back(CollectedEntry{{hash, static_cast<int32_t>(offset & ~kInstanceOffsetBit), kind, nullptr}, path});
        }
        else if (topLevel)
        {
            // A reference field of the script: the managed slot that holds the referenced wrapper.
            ScriptingFieldPtr field = Scripting::GetFieldFromName(collection.klass, name);
            ScriptingTypePtr fieldType = field != nullptr ? Scripting::GetFieldType(field) : nullptr;
            if (fieldType != nullptr && Scripting::GetTypeKind(fieldType) == kClassTypeKind)
            {
                const TypeRecord* engineType = Scripting::FindNativeTypeForClass(Scripting::GetClassFromType(fieldType));
                const uint32_t fieldOffset = Scripting::GetFieldOffset(field);
                if (engineType != nullptr && engineType != &ClassType::MonoBehaviour && engineType != &ClassType::Object && fieldOffset != 0xFFFFFFFFu)
                    collection.entries.push_back(CollectedEntry{{hash, static_cast<int32_t>(fieldOffset), kBoundObjectReference, engineType}, path});
            }
        }
    }
    else if (!collection.instanceMode && !fromInstance && kind != kBoundNone)
    {
        collection.entries.push_back(CollectedEntry{{hash, static_cast<int32_t>(offset), kind, nullptr}, path});
    }
    for (TypeTreeCursor child = node.Children(); !child.IsNull(); child = child.Next())
        CollectNode(collection, child, crc, path, false);
}

const PropertyBindingEntry* FindEntry(const PropertyBindingTable& table, uint32_t hash)
{
    // The first entry whose hash is not below, found without branches on the hashes: a table of
    // random hashes would mispredict about every other step.
    const PropertyBindingEntry* base = table.Entries();
    size_t n = table.count;
    if (n == 0)
        return nullptr;
    while (n > 1)
    {
        const size_t half = n / 2;
        base = base[half - 1].hash < hash ? base + half : base;
        n -= half;
    }
    return base->hash == hash ? base : nullptr;
}

void FreeTables(dynamic_array<PropertyBindingTable*>& tables)
{
    for (PropertyBindingTable*& table : tables)
    {
        if (table != nullptr)
            ONDREL_FREE(kMemAnimation, table);
        table = nullptr;
    }
}

const TypeRecord* FindRegisteredType(int32_t persistentTypeID)
{
    TypeManager* types = GetTypeManager();
    return types != nullptr ? types->FindTypeByPersistentID(persistentTypeID) : nullptr;
}

ScriptingClassPtr ResolveScriptClass(int32_t scriptInstanceID)
{
    Object* script = scriptInstanceID != 0 ? Object::IDToPointer(scriptInstanceID) : nullptr;
    if (script == nullptr || !script->IsDerivedFrom(&ClassType::MonoScript))
        return nullptr;
    return static_cast<MonoScript*>(script)->GetClass();
}

// The behaviour on the game object whose instance is of the class or derived from it, with its
// class and instance.
struct FoundBehaviour
{
    MonoBehaviour* behaviour = nullptr;
    ScriptingClassPtr klass = nullptr;
    ScriptingObjectPtr instance = nullptr;
};
FoundBehaviour FindBehaviourOfClass(GameObject& gameObject, ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return FoundBehaviour{};
    const int count = gameObject.GetComponentCount();
    const uint32_t first = ClassType::MonoBehaviour.runtimeTypeIndex;
    const uint32_t span = ClassType::MonoBehaviour.descendantCount;
    for (int i = 0; i < count; ++i)
    {
        // The pair's type index answers the type test without touching the component.
        const ComponentPair& pair = gameObject.GetComponentPairAtIndex(i);
        if (pair.component == nullptr || pair.typeIndex - first >= span)
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(pair.component);
        const MonoScriptCache* cache = behaviour->GetScriptCache();
        ScriptingClassPtr own = cache != nullptr ? cache->GetClass() : nullptr;
        if (own == nullptr || (own != klass && !Scripting::IsSubclassOf(own, klass)))
            continue;
        if (ScriptingObjectPtr instance = behaviour->GetInstance())
            return FoundBehaviour{behaviour, own, instance};
    }
    return FoundBehaviour{};
}

// The value kind must fit the curve: float curves drive numbers and flags, reference curves
// references.
const TypeRecord* BindEntry(const PropertyBindingEntry* entry, const GenericBinding& binding, char* base, Object& target, BoundProperty& bound)
{
    bound = BoundProperty{};
    if (entry == nullptr)
        return nullptr;
    const TypeRecord* result = nullptr;
    if (binding.isObjectReference == 0)
    {
        if (entry->kind == kBoundInt || entry->kind == kBoundEnum)
            result = &MessageParameterType::Int;
        else if (entry->kind == kBoundBool)
            result = &MessageParameterType::Bool;
        else if (entry->kind == kBoundFloat)
            result = &MessageParameterType::Float;
    }
    else if (entry->kind == kBoundObjectReference)
    {
        result = entry->referencedType;
    }
    if (result == nullptr)
        return nullptr;
    bound.targetWord = reinterpret_cast<uint64_t>(base + entry->offset);
    bound.valueKind = entry->kind;
    bound.targetObject = &target;
    return result;
}

void InitializeCache(void*)
{
    if (g_Cache == nullptr)
        g_Cache = ONDREL_NEW_ALIGNED(AnimationBindingCache, kMemAnimation, 16)();
    // Script tables name managed classes: they go whenever the class caches are released.
    Scripting::RegisterClassCacheCallbacks(nullptr, [] {
        if (AnimationBindingCache* cache = GetAnimationBindingCache())
            cache->FlushScriptTables();
    });
}

void CleanupCache(void*)
{
    if (g_Cache == nullptr)
        return;
    ONDREL_DELETE(g_Cache, kMemAnimation);
    g_Cache = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_AnimationBindingCacheRegistration(&InitializeCache, &CleanupCache, 0);
} // namespace GenericAnimationBindingCacheDetail

using namespace GenericAnimationBindingCacheDetail;

AnimationBindingCache* GetAnimationBindingCache()
{
    return g_Cache;
}

void SetAnimationBindingCache(AnimationBindingCache* cache)
{
    g_Cache = cache;
}

bool IsBuiltinChannelBinding(const GenericBinding& binding)
{
    return binding.customType == kBuiltinChannelBindingType && FindRegisteredType(binding.typeID) == &ClassType::Animator;
}

ScriptingClassPtr AnimationBindingCache::ScriptClass(int32_t scriptInstanceID)
{
    // The bindings of one clip name one script after another; the class of a script asset stays
    // the same until the class caches are released, which flushes this memo with the tables.
    if (scriptInstanceID != m_ScriptMemo.scriptInstanceID || m_ScriptMemo.klass == nullptr)
        m_ScriptMemo = ScriptMemo{scriptInstanceID, ResolveScriptClass(scriptInstanceID)};
    return m_ScriptMemo.klass;
}

const TypeRecord* AnimationBindingCache::FindType(int32_t persistentTypeID)
{
    // Bindings of one clip name few types: a small direct-mapped memo in front of the registry.
    TypeMemo& memo = m_TypeMemo[static_cast<uint32_t>(persistentTypeID) & (kTypeMemoSize - 1)];
    if (memo.type == nullptr || memo.persistentTypeID != persistentTypeID)
        memo = TypeMemo{persistentTypeID, FindRegisteredType(persistentTypeID)};
    return memo.type;
}

AnimationBindingCache::AnimationBindingCache()
    : m_Registrations(kMemDynamicArray)
    , m_CustomBindings(kMemDynamicArray)
    , m_EngineTables(kMemDynamicArray)
    , m_ScriptTables(kMemDynamicArray)
    , m_IsActiveHash(ComputeCRC32("m_IsActive", 10))
{
    m_CustomBindings.resize_initialized(kCustomBindingTypeCount, nullptr);
    if (TypeManager* types = GetTypeManager())
        m_EngineTables.resize_initialized(types->GetRegisteredTypeCount(), nullptr);
}

AnimationBindingCache::~AnimationBindingCache()
{
    FreeTables(m_EngineTables);
    FreeTables(m_ScriptTables);
}

bool AnimationBindingCache::RegisterBinding(const TypeRecord* type, int customType, IAnimationBinding* binding)
{
    if (customType < 0 || customType >= kCustomBindingTypeCount)
    {
        ErrorString(Format("Animation binding type %d for class %s is outside the binding table (0 to %d); the binding is not registered", customType,
                           type != nullptr ? type->className : "(none)", kCustomBindingTypeCount - 1));
        return false;
    }
    m_Registrations.push_back(Registration{type, customType});
    m_CustomBindings[customType] = binding;
    return true;
}

IAnimationBinding* AnimationBindingCache::GetCustomBinding(int customType) const
{
    return customType >= 0 && customType < kCustomBindingTypeCount ? m_CustomBindings[customType] : nullptr;
}

bool AnimationBindingCache::IsBindablePath(const char* path)
{
    if (path == nullptr || path[0] == '/')
        return false;
    int depth = 1;
    for (const char* component = path;;)
    {
        const char* end = std::strchr(component, '/');
        const size_t length = end != nullptr ? static_cast<size_t>(end - component) : std::strlen(component);
        if (length == 2 && component[0] == '.' && component[1] == '.')
            return false;
        if (end == nullptr)
            return true;
        if (++depth > kMaxPathDepth)
            return false;
        component = end + 1;
    }
}

Transform* AnimationBindingCache::FindBindingTransform(Transform& root, const char* path)
{
    if (!IsBindablePath(path))
        return nullptr;
    if (path[0] == '\0')
        return &root;
    return root.FindRelative(path, false);
}

bool AnimationBindingCache::IsEnumScriptField(int32_t scriptInstanceID, const core::string& attribute, const TypeRecord* type) const
{
    if (type == nullptr || !type->IsDerivedFrom(&ClassType::MonoBehaviour))
        return false;
    ScriptingClassPtr klass = ResolveScriptClass(scriptInstanceID);
    ScriptingFieldPtr field = klass != nullptr ? Scripting::GetFieldFromName(klass, attribute.c_str()) : nullptr;
    ScriptingTypePtr fieldType = field != nullptr ? Scripting::GetFieldType(field) : nullptr;
    return fieldType != nullptr && Scripting::GetTypeKind(fieldType) == kValueTypeKind && Scripting::IsEnum(Scripting::GetClassFromType(fieldType));
}

bool AnimationBindingCache::MakeGenericBinding(const core::string& path, const TypeRecord* type, int32_t scriptInstanceID, const core::string& attribute,
                                               bool isObjectReference, GenericBinding& binding) const
{
    binding = GenericBinding{};
    binding.path = HashText(path);
    binding.attribute = HashText(attribute);
    binding.typeID = type != nullptr ? type->persistentTypeID : -1;
    binding.customType = 0;
    binding.isObjectReference = isObjectReference ? 1 : 0;
    binding.script = scriptInstanceID;
    const bool pathBindable = IsBindablePath(path.c_str());
    if (isObjectReference)
    {
        // Without a type no binding can serve a reference curve.
        if (type == nullptr)
            return false;
    }
    else
    {
        binding.isIntCurve = IsEnumScriptField(scriptInstanceID, attribute, type) ? 1 : 0;
        if (type == &ClassType::Animator)
        {
            const int channel = FindBuiltinBinding(binding.attribute);
            if (channel >= 0)
            {
                binding.attribute = static_cast<uint32_t>(channel);
                binding.customType = kBuiltinChannelBindingType;
                return pathBindable;
            }
        }
        if (type == nullptr)
            return pathBindable;
    }
    for (const Registration& registration : m_Registrations)
    {
        if (registration.type == nullptr || !type->IsDerivedFrom(registration.type))
            continue;
        IAnimationBinding* custom = m_CustomBindings[registration.customType];
        if (custom != nullptr && custom->ResolveAttribute(attribute, isObjectReference, binding))
        {
            binding.customType = static_cast<uint8_t>(registration.customType);
            break;
        }
    }
    return pathBindable;
}

const TypeRecord* AnimationBindingCache::BindGenericBinding(const GenericBinding& binding, Transform& transform, BoundProperty& bound)
{
    if (binding.customType != 0)
        return BindCustom(binding, transform, bound);
    const TypeRecord* type = FindType(binding.typeID);
    if (type == &ClassType::Animator)
        return &MessageParameterType::Float; // the animator binds its own channels
    bound = BoundProperty{};
    if (type == nullptr)
        return nullptr;
    if (type == &ClassType::GameObject)
    {
        // The animated root's own active flag is not animatable.
        if (binding.attribute != m_IsActiveHash || binding.path == 0 || transform.GetGameObject() == nullptr)
            return nullptr;
        bound.valueKind = kBoundGameObjectActive;
        bound.targetObject = transform.GetGameObject();
        return &MessageParameterType::Bool;
    }
    if (type == &ClassType::MonoBehaviour)
        return BindScriptField(binding, transform, bound);
    return BindEngineField(binding, *type, transform, bound);
}

const TypeRecord* AnimationBindingCache::BindScriptOrCustomBinding(const GenericBinding& binding, Transform& transform, BoundProperty& bound)
{
    if (binding.customType != 0)
        return BindCustom(binding, transform, bound);
    bound = BoundProperty{};
    if (FindType(binding.typeID) != &ClassType::MonoBehaviour)
        return nullptr;
    return BindScriptField(binding, transform, bound);
}

const TypeRecord* AnimationBindingCache::BindCustom(const GenericBinding& binding, Transform& transform, BoundProperty& bound)
{
    bound = BoundProperty{};
    // Types past the table name no registered binding.
    IAnimationBinding* custom = GetCustomBinding(binding.customType);
    const TypeRecord* type = FindType(binding.typeID);
    GameObject* gameObject = transform.GetGameObject();
    if (custom == nullptr || type == nullptr || gameObject == nullptr)
        return nullptr;
    Component* target = type == &ClassType::MonoBehaviour ? FindBehaviourOfClass(*gameObject, ScriptClass(binding.script)).behaviour
                                                          : gameObject->QueryComponentByType(*type);
    if (target == nullptr)
        return nullptr;
    BoundProperty filled{0, binding.customType, custom, target};
    const TypeRecord* result = custom->BindTarget(target, binding, filled);
    if (result != nullptr)
        bound = filled;
    return result;
}

const TypeRecord* AnimationBindingCache::BindScriptField(const GenericBinding& binding, Transform& transform, BoundProperty& bound)
{
    GameObject* gameObject = transform.GetGameObject();
    const FoundBehaviour found = gameObject != nullptr ? FindBehaviourOfClass(*gameObject, ScriptClass(binding.script)) : FoundBehaviour{};
    if (found.instance == nullptr)
        return nullptr;
    MonoBehaviour* behaviour = found.behaviour;
    ScriptingObjectPtr instance = found.instance;
    const ScriptingClassPtr klass = found.klass;
    PropertyBindingTable* table = nullptr;
    for (PropertyBindingTable* candidate : m_ScriptTables)
    {
        if (candidate->klass == klass)
        {
            table = candidate;
            break;
        }
    }
    if (table == nullptr)
    {
        table = BuildPropertyTable(&ClassType::MonoBehaviour, instance, klass, *behaviour);
        if (table == nullptr)
            return nullptr;
        m_ScriptTables.push_back(table);
    }
    return BindEntry(FindEntry(*table, binding.attribute), binding, static_cast<char*>(instance), *behaviour, bound);
}

const TypeRecord* AnimationBindingCache::BindEngineField(const GenericBinding& binding, const TypeRecord& type, Transform& transform, BoundProperty& bound)
{
    GameObject* gameObject = transform.GetGameObject();
    Component* component = gameObject != nullptr ? gameObject->QueryComponentByType(type) : nullptr;
    if (component == nullptr)
        return nullptr;
    const uint32_t index = type.runtimeTypeIndex;
    if (index == kRuntimeTypeIndexUnassigned)
        return nullptr;
    if (index >= m_EngineTables.size())
    {
        const TypeManager* types = GetTypeManager();
        const size_t registered = types != nullptr ? types->GetRegisteredTypeCount() : 0;
        m_EngineTables.resize_initialized(std::max<size_t>(registered, size_t(index) + 1), nullptr);
    }
    PropertyBindingTable*& table = m_EngineTables[index];
    if (table == nullptr)
        table = BuildPropertyTable(&type, nullptr, nullptr, *component);
    if (table == nullptr)
        return nullptr;
    return BindEntry(FindEntry(*table, binding.attribute), binding, reinterpret_cast<char*>(component), *component, bound);
}

PropertyBindingTable* AnimationBindingCache::BuildPropertyTable(const TypeRecord* type, ScriptingObjectPtr instance, ScriptingClassPtr klass, Object& object)
{
    TypeTree tree(kMemTempAlloc);
    GenerateTypeTree(object, tree, kNoTransferInstructionFlags);
    dynamic_array<CollectedEntry> collected(kMemTempAlloc);
    Collection collection{klass, instance != nullptr, collected};
    const core::string noParent(kMemTempAlloc);
    for (TypeTreeCursor node = tree.Root().Children(); !node.IsNull(); node = node.Next())
        CollectNode(collection, node, CRC32Begin(), noParent, true);
    // Equal hashes keep the order they were found in, so the first field of a name hash wins.
    std::stable_sort(collected.begin(), collected.end(), [](const CollectedEntry& a, const CollectedEntry& b) { return a.entry.hash < b.entry.hash; });
    size_t kept = 0;
    bool reported = false;
    for (size_t i = 0; i < collected.size(); ++i)
    {
        if (kept > 0 && collected[kept - 1].entry.hash == collected[i].entry.hash)
        {
            // Two names of one hash cannot be told apart by a curve: the later field never binds.
            if (!reported)
            {
                reported = true;
                ErrorString(Format("Animation binding of %s: the fields \"%s\" and \"%s\" have the same name hash 0x%08x; curves of that hash bind to \"%s\" only",
                                   klass != nullptr ? Scripting::GetClassName(klass) : type->className, collected[kept - 1].path.c_str(), collected[i].path.c_str(),
                                   collected[i].entry.hash, collected[kept - 1].path.c_str()));
            }
            continue;
        }
        if (kept != i)
            collected[kept] = collected[i];
        ++kept;
    }
    const size_t bytes = sizeof(PropertyBindingTable) + kept * sizeof(PropertyBindingEntry);
    PropertyBindingTable* table = static_cast<PropertyBindingTable*>(ONDREL_MALLOC_ALIGNED_NULL(kMemAnimation, bytes, 16));
    if (table == nullptr)
        return nullptr;
    table->klass = klass;
    table->type = type;
    table->count = static_cast<uint32_t>(kept);
    for (size_t i = 0; i < kept; ++i)
        table->Entries()[i] = collected[i].entry;
    return table;
}

void AnimationBindingCache::FlushScriptTables()
{
    m_ScriptMemo = ScriptMemo{};
    FreeTables(m_ScriptTables);
    m_ScriptTables.clear_and_free();
}

float AnimationBindingCache::ReadBoundFloat(const BoundProperty& bound)
{
    void* address = reinterpret_cast<void*>(bound.targetWord);
    switch (bound.valueKind)
    {
        case kBoundFloat:
            return *static_cast<const float*>(address);
        case kBoundBool:
            return *static_cast<const uint8_t*>(address) != 0 ? 1.0f : 0.0f;
        case kBoundGameObjectActive:
            return bound.targetObject != nullptr && static_cast<GameObject*>(bound.targetObject)->IsSelfActive() ? 1.0f : 0.0f;
        case kBoundInt:
        case kBoundEnum:
            return static_cast<float>(*static_cast<const int32_t*>(address));
        default:
            return bound.binding != nullptr ? bound.binding->ReadFloat(bound) : 0.0f;
    }
}

bool AnimationBindingCache::WriteBoundFloat(const BoundProperty& bound, float value)
{
    void* address = reinterpret_cast<void*>(bound.targetWord);
    const bool on = value > kBoolThreshold || value < -kBoolThreshold;
    switch (bound.valueKind)
    {
        case kBoundFloat:
        {
            float& stored = *static_cast<float*>(address);
            const bool changed = !(stored == value);
            stored = value;
            return changed;
        }
        case kBoundBool:
        {
            uint8_t& stored = *static_cast<uint8_t*>(address);
            const uint8_t next = on ? 1 : 0;
            const bool changed = stored != next;
            stored = next;
            return changed;
        }
        case kBoundInt:
        case kBoundEnum:
        {
            // Rounded half up; values past the 32-bit range (or not a number) would be undefined
            // to convert, so they clamp (not a number stores 0).
            const double rounded = std::floor(static_cast<double>(value) + 0.5);
            int32_t next = 0;
            if (rounded >= 2147483647.0)
                next = INT32_MAX;
            else if (rounded <= -2147483648.0)
                next = INT32_MIN;
            else if (rounded == rounded)
                next = static_cast<int32_t>(rounded);
            int32_t& stored = *static_cast<int32_t*>(address);
            const bool changed = stored != next;
            stored = next;
            return changed;
        }
        case kBoundGameObjectActive:
            if (bound.targetObject != nullptr)
                static_cast<GameObject*>(bound.targetObject)->SetActive(on);
            return false;
        default:
            if (bound.binding != nullptr)
                bound.binding->WriteFloat(bound, value);
            return false;
    }
}

int32_t AnimationBindingCache::ReadBoundReference(const BoundProperty& bound)
{
    if (bound.valueKind == kBoundObjectReference)
        return Scripting::GetInstanceIDFromWrapper(*reinterpret_cast<ScriptingObjectPtr*>(bound.targetWord));
    return bound.binding != nullptr ? bound.binding->ReadReference(bound) : 0;
}

bool AnimationBindingCache::WriteBoundReference(const BoundProperty& bound, int32_t instanceID)
{
    if (bound.valueKind != kBoundObjectReference)
    {
        if (bound.binding != nullptr)
            bound.binding->WriteReference(bound, instanceID);
        return false;
    }
    Object* object = instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr;
    ScriptingObjectPtr wrapper = object != nullptr ? Scripting::GetOrCreateWrapperForObject(object) : nullptr;
    ScriptingObjectPtr& slot = *reinterpret_cast<ScriptingObjectPtr*>(bound.targetWord);
    const bool changed = slot != wrapper;
    slot = wrapper;
    return changed;
}

void AnimationBindingCache::NotifyBoundObjectChanged(Object& object)
{
    object.AfterLoad(16);
}
