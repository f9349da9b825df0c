/*
 * Resolves animation curve bindings, given as hashes of path and attribute plus a component type,
 * into places in live objects that curves can read and write. A binding goes to a registered
 * custom binding, the game object's active flag, a script field or an engine field. The two field
 * routes look up the attribute hash in a table that is built from an object's type tree on first
 * use and then kept in the cache. The outcome is a BoundProperty record, which the read and write
 * functions interpret by its value kind. Field records hold raw addresses, so they hold good only
 * while the component or managed instance stays where it was bound.
 */
#include "Runtime/Animation/GenericAnimationBindingCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// Null until InitializeCache has run and again after CleanupCache, unless SetAnimationBindingCache
// installs a cache in between.
AnimationBindingCache* g_Cache = nullptr;

// Set in a type tree offset that counts from the managed instance instead of the native object. It
// is masked off before the offset is stored: 0x80000018 becomes 0x18.
constexpr uint32_t kInstanceOffsetBit = 0x80000000u;
constexpr uint32_t kNotAnimatableMetaFlag = 0x800000u;
constexpr uint32_t kBoolByteMetaFlag = 0x100u;
constexpr int kValueTypeKind = 0x11;
constexpr int kClassTypeKind = 0x12;
// Both ends count as off: 0.001 and -0.001 write false, while 0.5 and -0.5 write true.
constexpr float kBoolThreshold = 0.001f;

// Hashes the whole text at once. CollectNode hashes the same text piece by piece, and the two must
// agree or no curve attribute would match a table entry.
uint32_t HashText(const core::string& text)
{
    return ComputeCRC32(text.c_str(), text.size());
}

// The type name must match exactly. A struct gives kBoundNone for itself, yet its float or int
// members can still bind because CollectNode goes on to the children.
int32_t ClassifyFieldType(const TypeTreeCursor& node)
{
    const TypeTreeNode& record = node.GetNode();
    if ((record.m_MetaFlag & kNotAnimatableMetaFlag) != 0)
        return kBoundNone;
    const char* type = node.Type();
    if (std::strcmp(type, "float") == 0)
        return kBoundFloat;
    // A byte counts as a flag only with the meta flag; a plain UInt8 number stays unbindable.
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

// What stays the same through the recursion of CollectNode. In instance mode only offsets with the
// instance bit are taken, otherwise only offsets without it, so one table never mixes two base
// addresses. The entries are the caller's array.
struct Collection
{
    ScriptingClassPtr klass;
    bool instanceMode;
    dynamic_array<CollectedEntry>& entries;
};

// Walks a field and its descendants depth first, carrying the unfinished CRC of the dotted path.
// Child x of a top-level field offset is hashed as "offset.x" by adding only ".x" to the parent's
// running value.
void CollectNode(Collection& collection, const TypeTreeCursor& node, uint32_t crc, const core::string& parentPath, bool topLevel)
{
    const char* name = node.Name();
    const size_t length = std::strlen(name);
    // A top-level field still has the starting value and so gets no leading dot.
    if (crc != CRC32Begin())
        crc = CRC32Update(crc, ".", 1);
    crc = CRC32Update(crc, name, length);
    // Finished into a separate variable, because the children must continue from the unfinished
    // value.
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
            // This offset also has the instance bit set, so it passes the test above; without this
            // check it would be stored as 0x7FFFFFFF.
            bool add = offset != 0xFFFFFFFFu;
            if (add && kind == kBoundInt)
            {
                // An int is kept only if the script class has a field of that name. The managed
                // type then separates enums from plain numbers, which the type tree both calls
                // int.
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
                // Taken from the managed field, not from the type tree node, so there is no
                // instance bit to remove.
                const uint32_t fieldOffset = Scripting::GetFieldOffset(field);
                // Only references to a specific engine type qualify; a field typed as plain Object
                // or as MonoBehaviour gets no entry.
                if (engineType != nullptr && engineType != &ClassType::MonoBehaviour && engineType != &ClassType::Object && fieldOffset != 0xFFFFFFFFu)
                    collection.entries.push_back(CollectedEntry{{hash, static_cast<int32_t>(fieldOffset), kBoundObjectReference, engineType}, path});
            }
        }
    }
    else if (!collection.instanceMode && !fromInstance && kind != kBoundNone)
    {
        // The offset counts from the start of the native object, which is why BindEngineField uses
        // the component's address as base.
        collection.entries.push_back(CollectedEntry{{hash, static_cast<int32_t>(offset), kind, nullptr}, path});
    }
    // The children are visited whether or not the node itself gave an entry. They are never top
    // level, so reference fields inside a struct are not collected.
    for (TypeTreeCursor child = node.Children(); !child.IsNull(); child = child.Next())
        CollectNode(collection, child, crc, path, false);
}

const PropertyBindingEntry* FindEntry(const PropertyBindingTable& table, uint32_t hash)
{
    // Hashes are unique and sorted. The binary search over the contiguous hashes narrows to a
    // window that holds the first hash not below the wanted one; the window is then compared
    // four hashes at a time, so that small tables (most script classes) take no search branches.
    const uint32_t* hashes = table.Hashes();
    size_t low = 0;
    size_t n = table.count;
    while (n > PropertyBindingTable::kScanWindow)
    {
        // The lower half is dropped only if its last hash is below the wanted one, so the first
        // hash not below it stays in the window. With n = 21, half is 10 and 11 entries remain on
        // either outcome.
        const size_t half = n / 2;
        low = hashes[low + half - 1] < hash ? low + half : low;
        n -= half;
    }
    // Earlier hashes are below the wanted one and the padding repeats the last hash, so the
    // first equal lane is the entry.
    const size_t end = low + n;
    // Starts at a multiple of four because the load below needs 16-byte alignment. For low = 10
    // the scan begins at lane 8; lanes 8 and 9 hold smaller hashes and cannot match.
    for (size_t i = low & ~size_t(3); i < end; i += 4)
    {
#if defined(__SSE2__)
        const __m128i lanes = _mm_load_si128(reinterpret_cast<const __m128i*>(hashes + i));
        const int mask = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(lanes, _mm_set1_epi32(static_cast<int>(hash)))));
        if (mask != 0)
        {
            // The mask has one bit per lane, so its lowest set bit is the first equal lane: mask 4
            // at i = 8 gives index 10.
            const size_t index = i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
            return index < end ? table.Entries() + index : nullptr;
        }
#else
        for (size_t lane = i; lane < i + 4; ++lane)
        {
            if (hashes[lane] == hash)
                return lane < end ? table.Entries() + lane : nullptr;
        }
#endif
    }
    return nullptr;
}

// Empties the slots but keeps the array's length. Null slots are normal in the engine tables,
// where a type without a built table has none.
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

// Gives null for ID 0, for an ID without an object and for an object that is not a script.
// FindBehaviourOfClass then finds nothing, so the binding stays unbound.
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
// The first match in component order wins. A behaviour without a managed instance is passed over
// and the search goes on. The class handed back is the behaviour's own, which may be derived from
// the one asked for.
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
        // One unsigned comparison tests both ends of the range. With first = 50 and span = 3,
        // indices 50 to 52 pass, while 49 wraps round to a huge number and fails.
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
    // Cleared before any test, so a refused binding leaves an empty record and not the values of
    // an earlier one.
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
    // The base is the component for engine fields and the managed instance for script fields. A
    // base of 0x1000 and an offset of 0x18 give 0x1018, so later reads and writes need no lookup.
    bound.targetWord = reinterpret_cast<uint64_t>(base + entry->offset);
    bound.valueKind = entry->kind;
    bound.targetObject = &target;
    return result;
}

// The game object's own active flag; the animated root's (path hash 0) is not animatable.
inline const TypeRecord* BindActiveFlag(const GenericBinding& binding, Transform& transform, uint32_t isActiveHash, BoundProperty& bound)
{
    GameObject* gameObject = transform.GetGameObject();
    if (binding.attribute != isActiveHash || binding.path == 0 || gameObject == nullptr)
    {
        bound = BoundProperty{};
        return nullptr;
    }
    // The address word stays 0: the flag is read and written through calls on the game object, not
    // through memory.
    bound = BoundProperty{0, kBoundGameObjectActive, nullptr, gameObject};
    return &MessageParameterType::Bool;
}

void InitializeCache(void*)
{
    // A cache installed earlier through SetAnimationBindingCache is kept.
    if (g_Cache == nullptr)
        g_Cache = ONDREL_NEW_ALIGNED(AnimationBindingCache, kMemAnimation, 16)();
    // Script tables name managed classes: they go whenever the class caches are released.
    Scripting::RegisterClassCacheCallbacks(nullptr, [] {
        // The cache is fetched when the callback runs, not captured, since it may have been
        // replaced or deleted by then.
        if (AnimationBindingCache* cache = GetAnimationBindingCache())
            cache->FlushScriptTables();
    });
}

void CleanupCache(void*)
{
    if (g_Cache == nullptr)
        return;
    ONDREL_DELETE(g_Cache, kMemAnimation);
    // Must be null after the delete, because the class cache callback tests this pointer before it
    // flushes.
    g_Cache = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_AnimationBindingCacheRegistration(&InitializeCache, &CleanupCache, 0);
} // namespace GenericAnimationBindingCacheDetail

using namespace GenericAnimationBindingCacheDetail;

AnimationBindingCache* GetAnimationBindingCache()
{
    return g_Cache;
}

// Only swaps the pointer. The previous cache is not deleted here, and CleanupCache later deletes
// whichever cache is installed at that time.
void SetAnimationBindingCache(AnimationBindingCache* cache)
{
    g_Cache = cache;
}

// Both conditions are needed: these are the two marks MakeGenericBinding leaves on an animator
// channel, whose attribute is then a channel index and no longer a hash.
bool IsBuiltinChannelBinding(const GenericBinding& binding)
{
    return binding.customType == kBuiltinChannelBindingType && FindRegisteredType(binding.typeID) == &ClassType::Animator;
}

// A null class is not remembered: the next call resolves it again, so a script whose class becomes
// available later is still found.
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
    // Folding in the higher bits keeps the commonly animated types (game object 1, transform 4,
    // camera 20, script 114) in slots of their own.
    const uint32_t id = static_cast<uint32_t>(persistentTypeID);
    // The sum gives 21 for type 20 and 121 for type 114 before masking. The mask works only if
    // kTypeMemoSize is a power of two. Two types may share a slot, so the stored ID is compared
    // and a miss overwrites it.
    TypeMemo& memo = m_TypeMemo[(id + (id >> 4)) & (kTypeMemoSize - 1)];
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
    // Indexed directly by custom type, so it has its full size from the start and null means
    // nothing is registered.
    m_CustomBindings.resize_initialized(kCustomBindingTypeCount, nullptr);
    // Indexed by runtime type index. Without a type manager the array starts empty, and
    // BindEngineField grows it on demand.
    if (TypeManager* types = GetTypeManager())
        m_EngineTables.resize_initialized(types->GetRegisteredTypeCount(), nullptr);
}

// Only the property tables are owned. The registered binding objects are held as plain pointers
// and are not deleted here.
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
    // Registering a custom type again adds another component type but replaces the binding object
    // for all of them. The order of this list is the order in which MakeGenericBinding asks.
    m_Registrations.push_back(Registration{type, customType});
    m_CustomBindings[customType] = binding;
    return true;
}

// Null for a number outside the table as well as for an empty slot, so callers need one test for
// both.
IAnimationBinding* AnimationBindingCache::GetCustomBinding(int customType) const
{
    return customType >= 0 && customType < kCustomBindingTypeCount ? m_CustomBindings[customType] : nullptr;
}

// Accepts the empty path, which stands for the root. Null, a leading slash, a ".." component and
// more than kMaxPathDepth components are refused.
bool AnimationBindingCache::IsBindablePath(const char* path)
{
    if (path == nullptr || path[0] == '/')
        return false;
    int depth = 1;
    for (const char* component = path;;)
    {
        const char* end = std::strchr(component, '/');
        const size_t length = end != nullptr ? static_cast<size_t>(end - component) : std::strlen(component);
        // Only a whole component of two dots is refused: "Hips/../Leg" fails, while a name such as
        // "..Leg" passes.
        if (length == 2 && component[0] == '.' && component[1] == '.')
            return false;
        if (end == nullptr)
            return true;
        // Depth counts components, so "Hips/Leg/Foot" reaches 3, and a path of exactly
        // kMaxPathDepth components still passes.
        if (++depth > kMaxPathDepth)
            return false;
        component = end + 1;
    }
}

// The check comes first, so neither a path that starts with a slash nor one that climbs with ".."
// reaches FindRelative.
Transform* AnimationBindingCache::FindBindingTransform(Transform& root, const char* path)
{
    if (!IsBindablePath(path))
        return nullptr;
    if (path[0] == '\0')
        return &root;
    return root.FindRelative(path, false);
}

// Makes the same enum test as CollectNode, but from the script asset alone, without an instance.
// Being const, it resolves the class directly instead of going through ScriptClass, which updates
// the memo.
bool AnimationBindingCache::IsEnumScriptField(int32_t scriptInstanceID, const core::string& attribute, const TypeRecord* type) const
{
    if (type == nullptr || !type->IsDerivedFrom(&ClassType::MonoBehaviour))
        return false;
    ScriptingClassPtr klass = ResolveScriptClass(scriptInstanceID);
    ScriptingFieldPtr field = klass != nullptr ? Scripting::GetFieldFromName(klass, attribute.c_str()) : nullptr;
    ScriptingTypePtr fieldType = field != nullptr ? Scripting::GetFieldType(field) : nullptr;
    return fieldType != nullptr && Scripting::GetTypeKind(fieldType) == kValueTypeKind && Scripting::IsEnum(Scripting::GetClassFromType(fieldType));
}

// Fills the binding even when it returns false. The result says whether the path can be bound, or
// is false for a reference curve without a type. Animator channels are tried first, then the
// registered bindings; if none accepts, custom type 0 remains and the attribute hash names a
// field.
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
        // Set for enum fields of scripts only; a plain int field leaves it 0.
        binding.isIntCurve = IsEnumScriptField(scriptInstanceID, attribute, type) ? 1 : 0;
        if (type == &ClassType::Animator)
        {
            const int channel = FindBuiltinBinding(binding.attribute);
            if (channel >= 0)
            {
                // The name hash is replaced by the channel number, so for channel 7 the attribute
                // becomes 7. The custom type set next tells readers which of the two it holds.
                binding.attribute = static_cast<uint32_t>(channel);
                binding.customType = kBuiltinChannelBindingType;
                return pathBindable;
            }
        }
        if (type == nullptr)
            return pathBindable;
    }
    // The type cannot be null here, as both branches above have returned in that case. The first
    // registration that accepts the attribute wins, so the order of registration decides between
    // overlapping ones.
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
    return BindOne(binding, transform, bound, nullptr);
}

// Handles the bindings in order and returns how many gave a result type. A null transform gives a
// cleared record and a null result. The results array may be null, the bound array may not.
size_t AnimationBindingCache::BindGenericBindings(const GenericBinding* bindings, Transform* const* transforms, size_t count, BoundProperty* bound,
                                                  const TypeRecord** results)
{
    // Nothing can add, remove or move a component between two bindings of one call, so the
    // component, instance and table found for one binding serve the next ones of the same game
    // object, type and script.
    BindTargetMemo memo;
    const int32_t gameObjectID = ClassType::GameObject.persistentTypeID;
    size_t boundCount = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const GenericBinding& binding = bindings[i];
        Transform* transform = transforms[i];
        const TypeRecord* result = nullptr;
        if (transform == nullptr)
        {
            bound[i] = BoundProperty{};
        }
        else if (binding.customType == 0 && binding.typeID == gameObjectID)
        {
            // Done ahead of the memo test: it needs no component search, and it leaves the memo in
            // place for the component bindings before and after it.
            result = BindActiveFlag(binding, *transform, m_IsActiveHash, bound[i]);
        }
        else if (memo.target != nullptr && binding.typeID == memo.typeID && binding.script == memo.script && transform->GetGameObject() == memo.gameObject)
        {
            // A memo filled by a custom binding has a target but no table. The first field binding
            // after it therefore goes through BindOne, which stores the table, and the following
            // ones only search that table.
            if (binding.customType != 0)
                result = BindCustomTarget(binding, *memo.target, bound[i]);
            else if (memo.table != nullptr)
                result = BindEntry(FindEntry(*memo.table, binding.attribute), binding, memo.base, *memo.target, bound[i]);
            else
                result = BindOne(binding, *transform, bound[i], &memo);
        }
        else
        {
            result = BindOne(binding, *transform, bound[i], &memo);
        }
        if (results != nullptr)
            results[i] = result;
        boundCount += result != nullptr ? 1 : 0;
    }
    return boundCount;
}

// Custom bindings branch off first, since their attribute is interpreted by the registered object
// and not looked up in a table. The memo is null for a single binding and is filled only once a
// component was found.
const TypeRecord* AnimationBindingCache::BindOne(const GenericBinding& binding, Transform& transform, BoundProperty& bound, BindTargetMemo* memo)
{
    if (binding.customType != 0)
        return BindCustom(binding, transform, bound, memo);
    const TypeRecord* type = FindType(binding.typeID);
    // Answered before the record is cleared, so the caller's record stays as it was.
    if (type == &ClassType::Animator)
        return &MessageParameterType::Float; // the animator binds its own channels
    bound = BoundProperty{};
    if (type == nullptr)
        return nullptr;
    if (type == &ClassType::GameObject)
        return BindActiveFlag(binding, transform, m_IsActiveHash, bound);
    if (type == &ClassType::MonoBehaviour)
        return BindScriptField(binding, transform, bound, memo);
    return BindEngineField(binding, *type, transform, bound, memo);
}

// The narrower form of BindOne: a field of any component other than a script gives null and a
// cleared record.
const TypeRecord* AnimationBindingCache::BindScriptOrCustomBinding(const GenericBinding& binding, Transform& transform, BoundProperty& bound)
{
    if (binding.customType != 0)
        return BindCustom(binding, transform, bound, nullptr);
    bound = BoundProperty{};
    if (FindType(binding.typeID) != &ClassType::MonoBehaviour)
        return nullptr;
    return BindScriptField(binding, transform, bound);
}

const TypeRecord* AnimationBindingCache::BindCustom(const GenericBinding& binding, Transform& transform, BoundProperty& bound, BindTargetMemo* memo)
{
    // Types past the table name no registered binding.
    const TypeRecord* type = GetCustomBinding(binding.customType) != nullptr ? FindType(binding.typeID) : nullptr;
    GameObject* gameObject = transform.GetGameObject();
    Component* target = nullptr;
    if (type != nullptr && gameObject != nullptr)
    {
        // The transform at the path is its game object's only transform: no component walk.
        if (type == &ClassType::Transform)
            target = &transform;
        else if (type == &ClassType::MonoBehaviour)
            target = FindBehaviourOfClass(*gameObject, ScriptClass(binding.script)).behaviour;
        else
            target = gameObject->QueryComponentByType(*type);
    }
    if (target == nullptr)
    {
        bound = BoundProperty{};
        return nullptr;
    }
    // Stored before the binding is asked, so the component search is saved for the next binding
    // even if this attribute is refused. The null table marks that no field lookup has been done
    // yet.
    if (memo != nullptr)
        *memo = BindTargetMemo{gameObject, binding.typeID, binding.script, target, nullptr, nullptr};
    return BindCustomTarget(binding, *target, bound);
}

const TypeRecord* AnimationBindingCache::BindCustomTarget(const GenericBinding& binding, Object& target, BoundProperty& bound)
{
    // Looked up again because BindGenericBindings comes straight here with a remembered component,
    // without the check in BindCustom.
    IAnimationBinding* custom = GetCustomBinding(binding.customType);
    if (custom == nullptr)
    {
        bound = BoundProperty{};
        return nullptr;
    }
    // Filled in place: the binding completes the record, and a refusal clears it again.
    bound = BoundProperty{0, binding.customType, custom, &target};
    const TypeRecord* result = custom->BindTarget(&target, binding, bound);
    if (result == nullptr)
        bound = BoundProperty{};
    return result;
}

// The early returns do not touch the record, so callers must have cleared it, as both do.
const TypeRecord* AnimationBindingCache::BindScriptField(const GenericBinding& binding, Transform& transform, BoundProperty& bound, BindTargetMemo* memo)
{
    GameObject* gameObject = transform.GetGameObject();
    const FoundBehaviour found = gameObject != nullptr ? FindBehaviourOfClass(*gameObject, ScriptClass(binding.script)) : FoundBehaviour{};
    if (found.instance == nullptr)
        return nullptr;
    MonoBehaviour* behaviour = found.behaviour;
    ScriptingObjectPtr instance = found.instance;
    // Tables belong to the exact class of the instance. If a binding names a base class and the
    // object carries a derived one, the table of the derived class is used.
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
        // The first instance of a class that gets bound supplies the layout for all later ones. If
        // the block cannot be allocated nothing is stored, and the next binding tries again.
        table = BuildPropertyTable(&ClassType::MonoBehaviour, instance, klass, *behaviour);
        if (table == nullptr)
            return nullptr;
        m_ScriptTables.push_back(table);
    }
    // The base is the managed instance while the target is the behaviour that owns it, because
    // script offsets count from the instance.
    if (memo != nullptr)
        *memo = BindTargetMemo{gameObject, binding.typeID, binding.script, behaviour, static_cast<char*>(instance), table};
    return BindEntry(FindEntry(*table, binding.attribute), binding, static_cast<char*>(instance), *behaviour, bound);
}

const TypeRecord* AnimationBindingCache::BindEngineField(const GenericBinding& binding, const TypeRecord& type, Transform& transform, BoundProperty& bound,
                                                          BindTargetMemo* memo)
{
    GameObject* gameObject = transform.GetGameObject();
    Component* component = gameObject != nullptr ? gameObject->QueryComponentByType(type) : nullptr;
    if (component == nullptr)
        return nullptr;
    const uint32_t index = type.runtimeTypeIndex;
    if (index == kRuntimeTypeIndexUnassigned)
        return nullptr;
    // Reached when the array was sized before this type was registered or without a type manager.
    // The maximum keeps the index inside: index 300 with 280 registered types gives 301 slots.
    if (index >= m_EngineTables.size())
    {
        const TypeManager* types = GetTypeManager();
        const size_t registered = types != nullptr ? types->GetRegisteredTypeCount() : 0;
        m_EngineTables.resize_initialized(std::max<size_t>(registered, size_t(index) + 1), nullptr);
    }
    // Taken after the resize, which may move the storage. Being a reference, it lets the new table
    // land in the slot directly; a failed build leaves null there and is tried again next time.
    PropertyBindingTable*& table = m_EngineTables[index];
    if (table == nullptr)
        table = BuildPropertyTable(&type, nullptr, nullptr, *component);
    if (table == nullptr)
        return nullptr;
    if (memo != nullptr)
        *memo = BindTargetMemo{gameObject, binding.typeID, binding.script, component, reinterpret_cast<char*>(component), table};
    return BindEntry(FindEntry(*table, binding.attribute), binding, reinterpret_cast<char*>(component), *component, bound);
}

// Generates the object's type tree, collects the bindable fields, sorts them by hash, drops
// repeated hashes and copies the rest into one block. A non-null instance selects the script
// fields. The caller stores the block, and FreeTables releases it.
PropertyBindingTable* AnimationBindingCache::BuildPropertyTable(const TypeRecord* type, ScriptingObjectPtr instance, ScriptingClassPtr klass, Object& object)
{
    TypeTree tree(kMemTempAlloc);
    GenerateTypeTree(object, tree, kNoTransferInstructionFlags);
    dynamic_array<CollectedEntry> collected(kMemTempAlloc);
    Collection collection{klass, instance != nullptr, collected};
    const core::string noParent(kMemTempAlloc);
    // Starts at the root's children, so the name of the root is not part of any path.
    for (TypeTreeCursor node = tree.Root().Children(); !node.IsNull(); node = node.Next())
        CollectNode(collection, node, CRC32Begin(), noParent, true);
    // Equal hashes keep the order they were found in, so the first field of a name hash wins.
    std::stable_sort(collected.begin(), collected.end(), [](const CollectedEntry& a, const CollectedEntry& b) { return a.entry.hash < b.entry.hash; });
    // Compacts in place, with kept as the write position. Sorted hashes 5, 5, 9 keep the first 5,
    // skip the second and move 9 to slot 1, which leaves kept at 2.
    size_t kept = 0;
    bool reported = false;
    for (size_t i = 0; i < collected.size(); ++i)
    {
        if (kept > 0 && collected[kept - 1].entry.hash == collected[i].entry.hash)
        {
            // Two names of one hash cannot be told apart by a curve: the later field never binds.
            if (!reported)
            {
                // Only the first collision of a table is logged; further ones are dropped without
                // a message.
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
    // The header, the hash lanes and the entries share this block. The 16-byte alignment is needed
    // for the aligned loads in FindEntry. No constructor runs, so every header field is set by
    // hand below.
    PropertyBindingTable* table = static_cast<PropertyBindingTable*>(ONDREL_MALLOC_ALIGNED_NULL(kMemAnimation, PropertyBindingTable::BlockSize(kept), 16));
    if (table == nullptr)
        return nullptr;
    table->klass = klass;
    table->type = type;
    table->count = static_cast<uint32_t>(kept);
    // Hashes and entries must stay parallel, since FindEntry turns a lane number straight into an
    // entry index.
    uint32_t* hashes = table->Hashes();
    for (size_t i = 0; i < kept; ++i)
    {
        table->Entries()[i] = collected[i].entry;
        hashes[i] = collected[i].entry.hash;
    }
    // The padding lanes repeat the last hash (none matches in an empty table: it has no lanes).
    for (size_t i = kept; i < PropertyBindingTable::HashLanes(kept); ++i)
        hashes[i] = hashes[kept - 1];
    return table;
}

void AnimationBindingCache::FlushScriptTables()
{
    // The memo holds a class pointer too and must go with the tables. The engine tables stay,
    // because they name no managed class.
    m_ScriptMemo = ScriptMemo{};
    FreeTables(m_ScriptTables);
    // FreeTables leaves null slots behind, and BindScriptField reads the class of every element
    // without a null test, so the array itself has to be emptied.
    m_ScriptTables.clear_and_free();
}

float AnimationBindingCache::ReadBoundFloat(const BoundProperty& bound)
{
    // Not always a real address: it is 0 for the active flag, and a custom binding may put its own
    // value there. Only the cases for stored fields dereference it.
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
            // A float holds whole numbers exactly only up to 16777216, so 16777217 reads back as
            // 16777216.
            return static_cast<float>(*static_cast<const int32_t*>(address));
        default:
            // A custom binding's record carries its custom type as value kind and ends up here, so
            // those numbers must not coincide with the kinds handled above. A record without a
            // binding reads as 0.
            return bound.binding != nullptr ? bound.binding->ReadFloat(bound) : 0.0f;
    }
}

// Returns true only when a field in memory took a different value. The active flag and custom
// bindings are written through calls and answer false even if something changed.
bool AnimationBindingCache::WriteBoundFloat(const BoundProperty& bound, float value)
{
    void* address = reinterpret_cast<void*>(bound.targetWord);
    // Not a number fails both comparisons and counts as off.
    const bool on = value > kBoolThreshold || value < -kBoolThreshold;
    switch (bound.valueKind)
    {
        case kBoundFloat:
        {
            float& stored = *static_cast<float*>(address);
            // A stored value that is not a number equals nothing, so writing over it always
            // reports a change. Writing -0 over 0 reports none, though the new sign is stored.
            const bool changed = !(stored == value);
            stored = value;
            return changed;
        }
        case kBoundBool:
        {
            uint8_t& stored = *static_cast<uint8_t*>(address);
            const uint8_t next = on ? 1 : 0;
            // Compares the raw byte: a stored 5 that is switched on becomes 1 and reports a
            // change.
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

// A script slot holds the managed wrapper, which is turned back into an instance ID. Other kinds
// ask their custom binding, and a record without one reads as 0.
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
    // ID 0 and an ID without a loaded object both end in a null wrapper, so writing them clears
    // the slot.
    Object* object = instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr;
    ScriptingObjectPtr wrapper = object != nullptr ? Scripting::GetOrCreateWrapperForObject(object) : nullptr;
    ScriptingObjectPtr& slot = *reinterpret_cast<ScriptingObjectPtr*>(bound.targetWord);
    // Compares wrappers, not IDs, so writing the wrapper that is already in the slot reports no
    // change.
    const bool changed = slot != wrapper;
    slot = wrapper;
    return changed;
}

// Field writes go straight into memory and bypass any setter; this call gives the object its
// after-load step so that it can react to the new values.
void AnimationBindingCache::NotifyBoundObjectChanged(Object& object)
{
    object.AfterLoad(16);
}
