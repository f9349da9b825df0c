// The engine-wide binding cache of animation curves: turns a curve's path, target type, script
// and attribute text into a GenericBinding of hashes, and binds a GenericBinding to the live
// object under a transform as a BoundProperty through which writers read and write the value.
// It serves the custom bindings other modules register, the game object's active flag, script
// fields and the fields of engine components, each class through one sorted table built on its
// first bind. Main thread only; bound properties hold raw addresses, so callers rebind after a
// flush, after targets move and after targets are destroyed.
#pragma once

#include <cstdint>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/Mono/ScriptingTypes.h"

class GameObject;
class MonoBehaviour;
class Transform;
class TypeTreeCursor;

/// BoundProperty::valueKind of what the cache serves itself; any other kind is a custom binding
/// type served by the binding in the record.
enum BoundValueKind : int32_t
{
    kBoundNone = 0,
    kBoundFloat = 5,
    kBoundBool = 6,
    kBoundGameObjectActive = 7,
    kBoundObjectReference = 9,
    kBoundInt = 10,
    kBoundEnum = 11,
};

struct PropertyBindingEntry
{
    uint32_t hash; ///< CRC-32 of the field's dotted path
    int32_t offset; ///< byte offset of the value in its target
    int32_t kind; ///< a BoundValueKind
    const TypeRecord* referencedType; ///< for object references only
};

/// One class's bindable fields, sorted by hash; one block with its entries behind the header,
/// then the entries' hashes again as one 16-byte aligned run (padded to four lanes with the last
/// hash) that the look-up compares four at a time.
struct PropertyBindingTable
{
    ScriptingClassPtr klass; ///< null for engine types
    const TypeRecord* type;
    uint32_t count;

    /// Hash runs no longer than this are compared lane by lane; longer ones are halved first.
    static constexpr size_t kScanWindow = 16;
    static constexpr size_t HashLanes(size_t count) { return (count + 3) & ~size_t(3); }
    static constexpr size_t HashesOffset(size_t count) { return (sizeof(PropertyBindingTable) + count * sizeof(PropertyBindingEntry) + 15) & ~size_t(15); }
    static constexpr size_t BlockSize(size_t count) { return HashesOffset(count) + HashLanes(count) * sizeof(uint32_t); }

    PropertyBindingEntry* Entries() { return reinterpret_cast<PropertyBindingEntry*>(this + 1); }
    const PropertyBindingEntry* Entries() const { return reinterpret_cast<const PropertyBindingEntry*>(this + 1); }
    uint32_t* Hashes() { return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(this) + HashesOffset(count)); }
    const uint32_t* Hashes() const { return reinterpret_cast<const uint32_t*>(reinterpret_cast<const char*>(this) + HashesOffset(count)); }
};

class AnimationBindingCache
{
public:
    struct Registration
    {
        const TypeRecord* type;
        int32_t customType;
    };

    /// The deepest transform path a binding may name.
    static constexpr int kMaxPathDepth = 2000;

    AnimationBindingCache();
    ~AnimationBindingCache();
    AnimationBindingCache(const AnimationBindingCache&) = delete;
    AnimationBindingCache& operator=(const AnimationBindingCache&) = delete;

    /// Appends (type, customType) to the registrations and keeps the binding in slot customType
    /// (a later registration of the slot replaces the instance); a type outside 0..30 is refused
    /// with an error. The cache never owns the binding.
    bool RegisterBinding(const TypeRecord* type, int customType, IAnimationBinding* binding);
    IAnimationBinding* GetCustomBinding(int customType) const;
    const dynamic_array<Registration>& GetRegistrations() const { return m_Registrations; }

    /// Fills binding from the curve's description (path relative to the animated root, target
    /// type, script asset instance id, attribute). False when the curve can never bind: a path
    /// that climbs (".."), starts at "/" or nests deeper than kMaxPathDepth, or an object-reference
    /// curve without a type.
    bool MakeGenericBinding(const core::string& path, const TypeRecord* type, int32_t scriptInstanceID, const core::string& attribute,
                            bool isObjectReference, GenericBinding& binding) const;
    /// Binds to the object under transform (the transform at the binding's path): the driven
    /// value's type record, or null when it cannot bind.
    const TypeRecord* BindGenericBinding(const GenericBinding& binding, Transform& transform, BoundProperty& bound);
    /// BindGenericBinding of bindings[i] under transforms[i] into bound[i] (and its result into
    /// results[i] when results is not null), for count bindings; a null transform leaves its
    /// record cleared and unbound. Consecutive bindings of one game object, type and script share
    /// one component look-up. Returns how many bound.
    size_t BindGenericBindings(const GenericBinding* bindings, Transform* const* transforms, size_t count, BoundProperty* bound,
                               const TypeRecord** results = nullptr);
    /// The same for custom bindings and script fields only.
    const TypeRecord* BindScriptOrCustomBinding(const GenericBinding& binding, Transform& transform, BoundProperty& bound);

    /// Frees every script class's table (engine type tables stay); the next bind rebuilds them.
    void FlushScriptTables();
    size_t GetScriptTableCount() const { return m_ScriptTables.size(); }

    static float ReadBoundFloat(const BoundProperty& bound);
    /// True when the stored value changed (always false for active flags and custom bindings).
    static bool WriteBoundFloat(const BoundProperty& bound, float value);
    static int32_t ReadBoundReference(const BoundProperty& bound);
    /// True when the stored reference changed (always false for custom bindings).
    static bool WriteBoundReference(const BoundProperty& bound, int32_t instanceID);
    /// Runs the object's AfterLoad with mode 16; writers call it once per changed object.
    static void NotifyBoundObjectChanged(Object& object);

    /// Whether a path text may name a binding target (see MakeGenericBinding).
    static bool IsBindablePath(const char* path);
    /// The transform a path names under root ("" is root itself); null for a refused path or when
    /// nothing matches.
    static Transform* FindBindingTransform(Transform& root, const char* path);

private:
    /// The registered type of a persistent type id, or null.
    const TypeRecord* FindType(int32_t persistentTypeID);
    /// The class of a script asset, or null when the id names none.
    ScriptingClassPtr ScriptClass(int32_t scriptInstanceID);
    bool IsEnumScriptField(int32_t scriptInstanceID, const core::string& attribute, const TypeRecord* type) const;
    /// The component look-up of the last binding of a batch: its game object, type and script,
    /// the component found for them and, for field bindings, the value base and the table.
    struct BindTargetMemo
    {
        GameObject* gameObject = nullptr;
        int32_t typeID = 0;
        int32_t script = 0;
        Object* target = nullptr;
        char* base = nullptr;
        const PropertyBindingTable* table = nullptr;
    };
    const TypeRecord* BindCustom(const GenericBinding& binding, Transform& transform, BoundProperty& bound, BindTargetMemo* memo);
    /// The custom binding's BindTarget on a found component.
    const TypeRecord* BindCustomTarget(const GenericBinding& binding, Object& target, BoundProperty& bound);
    const TypeRecord* BindOne(const GenericBinding& binding, Transform& transform, BoundProperty& bound, BindTargetMemo* memo);
    const TypeRecord* BindScriptField(const GenericBinding& binding, Transform& transform, BoundProperty& bound, BindTargetMemo* memo = nullptr);
    const TypeRecord* BindEngineField(const GenericBinding& binding, const TypeRecord& type, Transform& transform, BoundProperty& bound,
                                      BindTargetMemo* memo = nullptr);
    PropertyBindingTable* BuildPropertyTable(const TypeRecord* type, ScriptingObjectPtr instance, ScriptingClassPtr klass, Object& object);

    dynamic_array<Registration> m_Registrations;
    dynamic_array<IAnimationBinding*> m_CustomBindings;
    dynamic_array<PropertyBindingTable*> m_EngineTables;
    dynamic_array<PropertyBindingTable*> m_ScriptTables;
    uint32_t m_IsActiveHash;
    struct TypeMemo
    {
        int32_t persistentTypeID;
        const TypeRecord* type;
    };
    static constexpr uint32_t kTypeMemoSize = 16;
    TypeMemo m_TypeMemo[kTypeMemoSize] = {};
    struct ScriptMemo
    {
        int32_t scriptInstanceID = 0;
        ScriptingClassPtr klass = nullptr;
    };
    ScriptMemo m_ScriptMemo;
};

/// The cache, or null before the runtime's initialisation and after its cleanup.
AnimationBindingCache* GetAnimationBindingCache();
/// Publishes a cache (tests install their own; null removes it). The caller keeps ownership.
void SetAnimationBindingCache(AnimationBindingCache* cache);

/// True when the binding's type is Animator and its custom type the built-in channels'.
bool IsBuiltinChannelBinding(const GenericBinding& binding);
