/*
 * Binds the curves of a component's clips to the objects they animate and writes the blended
 * values when the component samples. RebuildBindings merges the curves of the states' clips into
 * distinct identities, resolves them under the component's transform and gives each identity one
 * slot; the bound curves, the blend records and the states' curve arrays share that slot index.
 * Sample validates, rebinds and sorts before it blends, because blending relies on those slots and
 * on the layer order. Up to 32 active states are blended with bit masks, larger sets by a general
 * pass, and additive states then build on the result. A separate evaluator writes float curves
 * into a script playable's fields.
 */
#include "Runtime/Animation/AnimationBinder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <xxhash.h>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace AnimationBinderDetail
{
// A state at or below this weight counts as not playing, and a weight total at or below it is not
// normalised, which keeps the division in ComputeWeights away from zero.
constexpr float kBinderWeightEpsilon = 0.0001f;
// How many bound curves ahead the blend fetches a target's first line.
constexpr size_t kTargetPrefetchDistance = 16;
constexpr float kBinderBoolThreshold = 0.001f;
constexpr float kBinderDegreesToRadians = 0.017453292f;
constexpr int kLegacyEulerOrder = 4;
// Must be a power of two: the set finds a bucket with hash & (size - 1), so 2048 buckets give the
// mask 2047.
constexpr size_t kInitialIdentityBuckets = 2048;
constexpr uint32_t kPhysicsChangeType = 1u << 6;
// Material indices past this are refused: no renderer holds that many materials.
constexpr int32_t kMaxMaterialIndex = 1 << 16;

// What a clip curve holds, so that a bound curve is only ever driven by curves of its kind.
enum class CurveShape : uint8_t
{
    kVector3,
    kQuaternion,
    kFloat,
};

// The blend casts a curve pointer to a type picked by the bound kind, so RebuildBindings compares
// this shape with the curve's own before it lets the curve drive a slot. Without that, a float
// curve could be read as vector keys. kLegacyUnbound also falls into the float default, so unbound
// has to be tested separately.
CurveShape ShapeOfKind(uint32_t kind)
{
    switch (kind)
    {
        case kLegacyPosition:
        case kLegacyScale:
        case kLegacyEulerRotation:
            return CurveShape::kVector3;
        case kLegacyRotation:
            return CurveShape::kQuaternion;
        default:
            return CurveShape::kFloat;
    }
}

bool IsTransformKind(uint32_t kind)
{
    // A range test, so the position, scale, rotation and Euler kinds have to stay together in the
    // enum, with position first and Euler rotation last.
    return kind >= kLegacyPosition && kind <= kLegacyEulerRotation;
}

// The process-wide cache of the type trees of the classes whose serialized fields legacy curves
// name (GameObject and Transform attributes outside the transform channels).
struct TypeTreeCacheEntry
{
    // The key of the cache: one tree serves all objects of this type, generated from the first
    // object that was asked about.
    const TypeRecord* type;
    TypeTree* tree;
};
dynamic_array<TypeTreeCacheEntry>* g_TypeTreeCache = nullptr;

void InitializeTypeTreeCache(void*)
{
    // Does nothing when CachedTypeTree has already made the cache on demand.
    if (g_TypeTreeCache == nullptr)
        g_TypeTreeCache = ONDREL_NEW(dynamic_array<TypeTreeCacheEntry>, kMemAnimation)(kMemAnimation);
}

void CleanupTypeTreeCache(void*)
{
    if (g_TypeTreeCache == nullptr)
        return;
    // An entry is a plain record that does not delete its tree, so the trees go before the array
    // that holds their pointers.
    for (TypeTreeCacheEntry& entry : *g_TypeTreeCache)
        ONDREL_DELETE(entry.tree, kMemTypeTree);
    ONDREL_DELETE(g_TypeTreeCache, kMemAnimation);
    // Null lets a later lookup create a new cache instead of reading the deleted one.
    g_TypeTreeCache = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_TypeTreeCacheRegistration(&InitializeTypeTreeCache, &CleanupTypeTreeCache, 0);

// Returns the tree of the object's type and generates it on the first request; later requests find
// it by a linear scan over the types met so far. The cache keeps ownership, so callers must not
// delete the tree.
const TypeTree* CachedTypeTree(Object& object)
{
    if (g_TypeTreeCache == nullptr)
        InitializeTypeTreeCache(nullptr);
    const TypeRecord* type = object.GetType();
    for (const TypeTreeCacheEntry& entry : *g_TypeTreeCache)
    {
        if (entry.type == type)
            return entry.tree;
    }
    TypeTree* tree = ONDREL_NEW(TypeTree, kMemTypeTree)(kMemTypeTree);
    GenerateTypeTree(object, *tree, kNoTransferInstructionFlags);
    g_TypeTreeCache->push_back(TypeTreeCacheEntry{type, tree});
    return tree;
}

// A serialized field of the object by its dotted path: float, bool (a byte marked as bool) or int.
bool BindTypeTreeField(Object& object, const char* attribute, LegacyBoundCurve& bound)
{
    const TypeTree* tree = CachedTypeTree(object);
    const TypeTreeCursor node = tree->Root().FindChild(attribute);
    if (node.IsNull())
        return false;
    const int32_t offset = node.ByteOffset();
    // Fields held by a managed instance are not the engine object's: they are not served here.
    if (offset < 0)
        return false;
    const char* type = node.Type();
    const uint32_t metaFlags = node.GetNode().m_MetaFlag;
    uint32_t kind = kLegacyUnbound;
    int32_t genericKind = kBoundNone;
    if (std::strcmp(type, "float") == 0)
    {
        kind = kLegacyFloat;
        genericKind = kBoundFloat;
    }
    else if (std::strcmp(type, "bool") == 0 || (std::strcmp(type, "UInt8") == 0 && (metaFlags & 0x100u) != 0))
    {
        kind = kLegacyBool;
        genericKind = kBoundBool;
    }
    else if (std::strcmp(type, "int") == 0)
    {
        kind = kLegacyInt;
        genericKind = kBoundInt;
    }
    // Reference fields ("PPtr<Material>", "PPtr<Sprite>") cannot take a float curve's values.
    if (kind == kLegacyUnbound)
        return false;
    // The word is the field's address inside the object and is valid just as long as the object
    // lives. This is why WatchTargets registers for the destruction of bound targets.
    bound.value = reinterpret_cast<uint64_t>(reinterpret_cast<char*>(&object) + offset);
    bound.kind = static_cast<uint8_t>(kind);
    bound.genericKind = static_cast<int8_t>(genericKind);
    bound.target = &object;
    return true;
}

// The key under which curves of different clips are merged: the same path, type, script and
// attribute mean one bound curve. The strings are borrowed from the clip's curve records or the
// constant channel names, so an Identity must not outlive those records.
struct Identity
{
    const char* path;
    size_t pathLength;
    const TypeRecord* type;
    const char* attribute;
    size_t attributeLength;
    int32_t script;
    // Covers the path and the attribute but not the type or script, so curves that differ just in
    // those share a starting bucket and Equal tells them apart.
    uint32_t hash;
    // Not part of Equal: when two curves agree in everything else, the one inserted first decides
    // the shape.
    CurveShape shape;
};

// The identities of one rebuild, in first-seen order, behind an open-addressing index.
class IdentitySet
{
public:
    IdentitySet() : m_Identities(kMemTempAlloc), m_Buckets(kMemTempAlloc) { m_Buckets.resize_initialized(kInitialIdentityBuckets, -1); }

    // Returns the index of an equal identity or appends a new one. The index is the first-seen
    // position and stays the same when the table grows, so RebuildBindings can use it as an array
    // index.
    int32_t Insert(const Identity& identity)
    {
        const int32_t found = Find(identity);
        if (found >= 0)
            return found;
        // Keeps about a third of the buckets free; with none free, the probe loops in Find and
        // Slot would not end on a miss. With 2048 buckets, the insert that makes 1366 identities
        // grows the table first, as 1366 * 3 = 4098 is more than 4096.
        if ((m_Identities.size() + 1) * 3 > m_Buckets.size() * 2)
            Grow();
        const int32_t index = static_cast<int32_t>(m_Identities.size());
        m_Identities.push_back(identity);
        // The slot is looked up after the possible Grow, since growing changes the mask and with
        // it the positions.
        m_Buckets[Slot(identity)] = index;
        return index;
    }
    // Probes linearly from hash & mask and wraps at the end. The first empty bucket (-1) proves
    // the identity absent, which holds because the set has no removal.
    int32_t Find(const Identity& identity) const
    {
        const size_t mask = m_Buckets.size() - 1;
        for (size_t slot = identity.hash & mask;; slot = (slot + 1) & mask)
        {
            const int32_t index = m_Buckets[slot];
            if (index < 0)
                return -1;
            if (Equal(m_Identities[index], identity))
                return index;
        }
    }
    size_t size() const { return m_Identities.size(); }
    const Identity& operator[](size_t index) const { return m_Identities[index]; }

private:
    // Compares the cheap fields and both lengths first, so memcmp runs on strings already known to
    // be equally long.
    static bool Equal(const Identity& a, const Identity& b)
    {
        return a.hash == b.hash && a.type == b.type && a.script == b.script && a.pathLength == b.pathLength && a.attributeLength == b.attributeLength &&
               std::memcmp(a.path, b.path, a.pathLength) == 0 && std::memcmp(a.attribute, b.attribute, a.attributeLength) == 0;
    }
    // Finds a free bucket for an identity known to be absent. It does not look for duplicates, so
    // Insert calls Find first.
    size_t Slot(const Identity& identity) const
    {
        const size_t mask = m_Buckets.size() - 1;
        size_t slot = identity.hash & mask;
        while (m_Buckets[slot] >= 0)
            slot = (slot + 1) & mask;
        return slot;
    }
    // Rebuilds the index from m_Identities alone: the identities stay in place and just their
    // buckets change.
    void Grow()
    {
        m_Buckets.clear();
        m_Buckets.resize_initialized(m_Buckets.capacity() * 2, -1);
        for (size_t i = 0; i < m_Identities.size(); ++i)
            m_Buckets[Slot(m_Identities[i])] = static_cast<int32_t>(i);
    }

    dynamic_array<Identity> m_Identities;
    dynamic_array<int32_t> m_Buckets;
};

// The hash is stored in the clip's record, so a later rebuild over the same clip does not hash its
// strings again. Code that changes a record's path or attribute has to set the stored hash back to
// 0, or lookups would go on using the old one.
template<class TCurve>
uint32_t CurveHash(const TCurve& curve, const char* attribute, size_t attributeLength)
{
    // Cached in the clip's curve record; 0 there means not yet computed.
    if (curve.legacyIdentityHash == 0)
        curve.legacyIdentityHash = ComputeLegacyCurveHash(curve.path.c_str(), curve.path.size(), attribute, attributeLength);
    return curve.legacyIdentityHash;
}

constexpr char kLocalRotation[] = "m_LocalRotation";
constexpr char kLocalEuler[] = "m_LocalEuler";
constexpr char kLocalPosition[] = "m_LocalPosition";
constexpr char kLocalScale[] = "m_LocalScale";

// Identity of a transform channel curve. The type is fixed to Transform and the script to 0, so
// the position curves for one path in two clips become a single identity and are blended together.
template<class TCurve>
Identity PathIdentity(const TCurve& curve, const char* attribute, size_t attributeLength, CurveShape shape)
{
    return Identity{curve.path.c_str(), curve.path.size(), &ClassType::Transform, attribute, attributeLength, 0,
                    CurveHash(curve, attribute, attributeLength), shape};
}

Identity FloatIdentity(const FloatCurve& curve)
{
    return Identity{curve.path.c_str(), curve.path.size(), curve.classID.type, curve.attribute.c_str(), curve.attribute.size(), curve.script.GetInstanceID(),
                    CurveHash(curve, curve.attribute.c_str(), curve.attribute.size()), CurveShape::kFloat};
}

// Calls f(identity, curve pointer) for every curve of the clip, in the order identities are made.
template<class F>
void ForEachClipCurve(AnimationClip& clip, F&& f)
{
    // The curve pointers passed on lead into the clip's own arrays, and the states keep them for
    // the blend, so replacing or resizing those arrays calls for a rebind. RebuildBindings walks
    // the clips twice with this function, first to collect identities and then to hand out the
    // curves.
    for (QuaternionCurve& curve : clip.GetRotationCurves())
        f(PathIdentity(curve, kLocalRotation, sizeof(kLocalRotation) - 1, CurveShape::kQuaternion), &curve.curve, curve.curve.GetRange());
    for (Vector3Curve& curve : clip.GetEulerCurves())
        f(PathIdentity(curve, kLocalEuler, sizeof(kLocalEuler) - 1, CurveShape::kVector3), &curve.curve, curve.curve.GetRange());
    for (Vector3Curve& curve : clip.GetPositionCurves())
        f(PathIdentity(curve, kLocalPosition, sizeof(kLocalPosition) - 1, CurveShape::kVector3), &curve.curve, curve.curve.GetRange());
    for (Vector3Curve& curve : clip.GetScaleCurves())
        f(PathIdentity(curve, kLocalScale, sizeof(kLocalScale) - 1, CurveShape::kVector3), &curve.curve, curve.curve.GetRange());
    // Float curves come last. Where one names a channel that the same clip also holds as a vector
    // or quaternion curve, the channel curve is met first and sets the identity's shape.
    for (FloatCurve& curve : clip.GetFloatCurves())
        f(FloatIdentity(curve), &curve.curve, curve.curve.GetRange());
}

// The length guards the memcmp against reading past a short text: "m_Loc" against "m_LocalScale"
// is refused because 5 is less than 12.
bool BeginsWith(const char* text, size_t length, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return length >= n && std::memcmp(text, prefix, n) == 0;
}

// Binds one identity under the root; false leaves it unbound. `marked` receives the transform
// whose hierarchy the curve animates.
bool BindIdentity(const Identity& identity, Transform& root, LegacyBoundCurve& bound, Transform*& marked)
{
    // Resolves the transform by path, then picks by type how the value is reached: an object
    // pointer, a field address, a packed material word or the binding cache's result. A failing
    // branch may leave `bound` partly filled, so the caller has to reset it, as RebuildBindings
    // does.
    marked = nullptr;
    const core::string path(identity.path, identity.pathLength, kMemTempAlloc);
    Transform* transform = AnimationBindingCache::FindBindingTransform(root, path.c_str());
    if (transform == nullptr || identity.type == nullptr)
        return false;
    GameObject* gameObject = transform->GetGameObject();
    const core::string attribute(identity.attribute, identity.attributeLength, kMemTempAlloc);
    const TypeRecord* type = identity.type;
    bool bound_ = false;
    if (type == &ClassType::GameObject)
    {
        if (gameObject == nullptr)
            return false;
        if (attribute == "m_IsActive")
        {
            // Holds the object and not the address of a flag, because SetBoundCurveFloat applies
            // this kind through SetActive instead of writing a field.
            bound.value = reinterpret_cast<uint64_t>(gameObject);
            bound.kind = kLegacyGameObjectActive;
            bound.genericKind = kBoundGameObjectActive;
            bound.target = gameObject;
            bound_ = true;
        }
        else
        {
            bound_ = BindTypeTreeField(*gameObject, attribute.c_str(), bound);
        }
    }
    else if (type == &ClassType::Animator)
    {
        return false; // the legacy path never animates animators
    }
    else if (type->IsDerivedFrom(&ClassType::Transform))
    {
        // These four names are written through the transform's setters. Other Transform attributes
        // fall through to the serialized-field lookup below and are written by address.
        static const struct
        {
            const char* name;
            uint32_t kind;
        } kChannels[] = {{kLocalPosition, kLegacyPosition}, {kLocalScale, kLegacyScale}, {kLocalRotation, kLegacyRotation}, {kLocalEuler, kLegacyEulerRotation}};
        for (const auto& channel : kChannels)
        {
            if (attribute == channel.name)
            {
                bound.value = reinterpret_cast<uint64_t>(transform);
                bound.kind = static_cast<uint8_t>(channel.kind);
                bound.target = transform;
                bound_ = true;
            }
        }
        if (!bound_)
            bound_ = BindTypeTreeField(*transform, attribute.c_str(), bound);
    }
    else if (type == &ClassType::Material)
    {
        Renderer* renderer = gameObject != nullptr ? static_cast<Renderer*>(gameObject->QueryComponentByType(ClassType::Renderer)) : nullptr;
        const MaterialAttribute material = ParseMaterialAttribute(attribute.c_str());
        if (renderer == nullptr || material.kind == kLegacyUnbound)
            return false;
        // The low 32 bits hold the material index and the high 32 bits the property: index 2 with
        // property 7 gives 0x0000000700000002. Casting through uint32_t first stops a sign
        // extension from spilling into the other half.
        bound.value = static_cast<uint64_t>(static_cast<uint32_t>(material.materialIndex)) | (static_cast<uint64_t>(static_cast<uint32_t>(material.propertyID)) << 32);
        bound.kind = static_cast<uint8_t>(material.kind);
        bound.target = renderer;
        bound.component = static_cast<uint8_t>(material.component);
        bound_ = true;
    }
    else
    {
        AnimationBindingCache* cache = GetAnimationBindingCache();
        GenericBinding binding;
        BoundProperty property;
        if (cache == nullptr || !cache->MakeGenericBinding(path, type, identity.script, attribute, false, binding))
            return false;
        if (cache->BindGenericBinding(binding, *transform, property) == nullptr || property.targetObject == nullptr)
            return false;
        bound.value = property.targetWord;
        bound.genericKind = static_cast<int8_t>(property.valueKind);
        bound.binding = property.binding;
        bound.target = property.targetObject;
        // Translates the cache's value kind into the blend's own. Ints and enums part here: ints
        // are summed by weight, while kLegacyDiscreteInt takes the value of the strongest state.
        switch (property.valueKind)
        {
            case kBoundFloat: bound.kind = kLegacyFloat; break;
            case kBoundBool: bound.kind = kLegacyBool; break;
            case kBoundGameObjectActive: bound.kind = kLegacyGameObjectActive; break;
            case kBoundInt: bound.kind = kLegacyInt; break;
            case kBoundEnum: bound.kind = kLegacyDiscreteInt; break;
            case kBoundObjectReference: return false; // a float curve cannot drive a reference
            default: bound.kind = kLegacyBindingFloat; break;
        }
        bound_ = true;
    }
    if (!bound_)
        return false;
    // Transform curves whose attribute names a channel mark their hierarchy for change dispatch;
    // other Transform attributes do not (the mark only queues change dispatch).
    if (type->IsDerivedFrom(&ClassType::Transform) &&
        (BeginsWith(identity.attribute, identity.attributeLength, kLocalRotation) || BeginsWith(identity.attribute, identity.attributeLength, kLocalEuler) ||
         BeginsWith(identity.attribute, identity.attributeLength, kLocalPosition) || BeginsWith(identity.attribute, identity.attributeLength, kLocalScale)))
        marked = transform;
    return true;
}

// Scratch arrays live on the stack below this many bytes, else in the temporary allocator.
constexpr size_t kBinderStackScratchBytes = 2000;

// With the stack array in use, m_Data points into the object itself, so a copied Scratch would
// refer to the original's storage. Use it as a local and do not copy it.
template<class T>
class Scratch
{
public:
    // The stack array is left uninitialised, so an element must be written before it is read, as
    // ComputeWeights does for the blend. For float, 499 elements (1996 bytes) stay on the stack
    // and 500 go to the temporary allocator.
    explicit Scratch(size_t count) : m_Heap(kMemTempAlloc)
    {
        if (count * sizeof(T) < kBinderStackScratchBytes)
        {
            m_Data = m_Stack;
        }
        else
        {
            m_Heap.resize_initialized(count);
            m_Data = m_Heap.data();
        }
    }
    T& operator[](size_t index) { return m_Data[index]; }
    T* data() { return m_Data; }

private:
    T m_Stack[kBinderStackScratchBytes / sizeof(T) + 1];
    dynamic_array<T> m_Heap;
    T* m_Data;
};

// Normalised weights of the candidates for one property: the driving ones in layer groups
// (higher layers first take their share), every other candidate 0.
template<class Driving>
void ComputeWeights(AnimationState* const* candidates, size_t count, Driving&& driving, float* weights, int32_t* groups)
{
    // Sums the weights per layer group, turns the sums into a scale per group, then scales and
    // normalises the single weights. The candidates must come sorted by layer, because a group is
    // a run of equal layers and an earlier group takes its share before a later one.
    int32_t groupCount = 0;
    // There can be as many groups as candidates. Above 32 candidates the heap arrays take over, so
    // the sums do not run past this array.
    float sums[Animation::kMaxActiveStates + 1];
    dynamic_array<float> manySums(kMemTempAlloc);
    float* groupSums = sums;
    if (count > Animation::kMaxActiveStates)
    {
        manySums.resize_initialized(count + 1, 0.0f);
        groupSums = manySums.data();
    }
    int32_t groupLayer = 0;
    for (size_t i = 0; i < count; ++i)
    {
        // -1 marks a candidate that does not drive the property; BlendGeneral reads it back to
        // skip that state.
        groups[i] = -1;
        if (!driving(i))
            continue;
        // A new group starts where the layer differs from the current group's. (Comparing with the
        // candidate just before, driving or not, would merge a lower layer's state into an upper
        // group whenever a state of the lower layer that does not drive the property lay between.)
        const int32_t layer = candidates[i]->GetLayer();
        if (groupCount == 0 || layer != groupLayer)
        {
            groupSums[groupCount++] = 0.0f;
            groupLayer = layer;
        }
        groups[i] = groupCount - 1;
        groupSums[groupCount - 1] += candidates[i]->GetWeight();
    }
    float scales[Animation::kMaxActiveStates + 1];
    dynamic_array<float> manyScales(kMemTempAlloc);
    float* groupScales = scales;
    if (count > Animation::kMaxActiveStates)
    {
        manyScales.resize_initialized(count + 1, 0.0f);
        groupScales = manyScales.data();
    }
    float remaining = 1.0f;
    for (int32_t g = 0; g < groupCount; ++g)
    {
        // A group that sums past 1 is scaled down to the share still left; one below 1 keeps its
        // proportion and leaves the rest. Layer 1 at 0.25 over layer 0 at 1 gives the scales 1 and
        // 0.75, so the weights become 0.25 and 0.75. Two states of weight 1 in one layer get 0.5
        // each and leave nothing for lower layers.
        groupScales[g] = remaining / std::max(groupSums[g], 1.0f);
        remaining = std::max(remaining - groupSums[g] * remaining, 0.0f);
    }
    float total = 0.0f;
    for (size_t i = 0; i < count; ++i)
    {
        weights[i] = groups[i] >= 0 ? candidates[i]->GetWeight() * groupScales[groups[i]] : 0.0f;
        total += weights[i];
    }
    // Brings the total to 1, so a lone state at weight 0.3 drives the property fully instead of
    // pulling it towards zero.
    const float scale = total > kBinderWeightEpsilon ? 1.0f / total : 0.0f;
    for (size_t i = 0; i < count; ++i)
        weights[i] = total > kBinderWeightEpsilon ? weights[i] * scale : 0.0f;
}

// Euler curves are interpolated in degrees and converted afterwards. A turn from 0 to 360 degrees
// therefore passes through the angles between, which its two end rotations as quaternions could
// not express.
Quaternionf SampleRotation(uint32_t kind, const void* curve, float time)
{
    if (kind == kLegacyEulerRotation)
    {
        const Vector3f degrees = const_cast<AnimationCurveVec3*>(static_cast<const AnimationCurveVec3*>(curve))->EvaluateClamp(time);
        return EulerToQuaternion(degrees * kBinderDegreesToRadians, kLegacyEulerOrder);
    }
    return const_cast<AnimationCurveQuat*>(static_cast<const AnimationCurveQuat*>(curve))->EvaluateClamp(time);
}

// Gives the reference pose that additive states are measured from. It needs at least one key;
// RebuildBindings hands out no curve without keys, so a curve taken from a state meets this.
Quaternionf FirstKeyRotation(uint32_t kind, const void* curve)
{
    if (kind == kLegacyEulerRotation)
    {
        const AnimationCurveVec3& vectors = *static_cast<const AnimationCurveVec3*>(curve);
        return EulerToQuaternion(vectors.GetKeys()[0].value * kBinderDegreesToRadians, kLegacyEulerOrder);
    }
    return static_cast<const AnimationCurveQuat*>(curve)->GetKeys()[0].value;
}

Vector3f SampleVector(const void* curve, float time)
{
    return const_cast<AnimationCurveVec3*>(static_cast<const AnimationCurveVec3*>(curve))->EvaluateClamp(time);
}

float SampleFloat(const void* curve, float time)
{
    return const_cast<AnimationCurve*>(static_cast<const AnimationCurve*>(curve))->EvaluateClamp(time);
}

// A weighted sum of rotations is rarely of unit length, and opposing ones can cancel to almost
// nothing. Below 0.00001 the identity is returned instead of dividing by a length near zero.
Quaternionf NormalizedOrIdentity(const Quaternionf& q)
{
    const float length = Magnitude(q);
    return length < 0.00001f ? Quaternionf::Identity() : q * (1.0f / length);
}

// Writes a transform channel.
void WriteTransform(const LegacyBoundCurve& curve, const Vector3f* vector, const Quaternionf* rotation, uint64_t extraSystems)
{
    // For a channel curve the value word is its Transform pointer. Just the argument that fits the
    // kind is read, so callers may pass a placeholder for the other.
    Transform& transform = *reinterpret_cast<Transform*>(curve.value);
    switch (curve.kind)
    {
        case kLegacyPosition: transform.SetLocalPositionInternal(*vector, extraSystems); break;
        case kLegacyScale: transform.SetLocalScaleInternal(*vector, extraSystems); break;
        default: transform.SetLocalRotationInternal(*rotation, extraSystems); break;
    }
}

// Fetches the part of a bound curve's target that its write reads first: for a transform, its
// slot in the hierarchy (the transform objects of a rig lie apart, and that read is what a rig's
// pass waits on most), else the object's head.
inline void PrefetchTarget(const LegacyBlendCurve& curve)
{
    // Addresses only: a target destroyed since the last sample (its component rebinds then) is
    // neither read nor called here.
    if (IsTransformKind(curve.kind))
    {
        // The offset was measured in RebuildBindings, so the address is computed without loading
        // from the transform, which would cost the very wait this is meant to hide.
        const char* access = reinterpret_cast<const char*>(curve.target) + curve.slotOffset;
        __builtin_prefetch(access);
        // The slot's second line, when it straddles one.
        if ((reinterpret_cast<uintptr_t>(access) & 63u) > 64u - sizeof(TransformAccess))
            __builtin_prefetch(access + sizeof(TransformAccess) - 1);
        return;
    }
    __builtin_prefetch(curve.target);
}

// Fetches the hierarchy entries a transform write reads and writes: its local values and its
// change bits. Reads the transform's slot, which PrefetchTarget fetched a while before.
inline void PrefetchTransformSlot(const LegacyBlendCurve& curve)
{
    if (!IsTransformKind(curve.kind))
        return;
    // Unlike PrefetchTarget, this loads from the transform, so the target must be alive. Sample
    // runs ValidateBindings before blending for that reason.
    const TransformAccess& access = static_cast<const Transform*>(curve.target)->GetTransformAccess();
    const TransformHierarchy* hierarchy = access.hierarchy;
    if (hierarchy == nullptr)
        return;
    // The 1 asks for the line with intent to write, as for the change bits below; the subtree size
    // and the interest mask are fetched for reading.
    __builtin_prefetch(&hierarchy->localTRS[access.index].rotation, 1);
    __builtin_prefetch(&hierarchy->subtreeSize[access.index]);
    __builtin_prefetch(&hierarchy->interestedSystems[access.index]);
    __builtin_prefetch(&hierarchy->changedSystems[access.index], 1);
}

// Notifies a changed field's object once per run of consecutive curves on it.
class FieldChangeNotifier
{
public:
    // Other kinds return without ending the current run. For field curves on A, A and B, object A
    // is notified when B's first write arrives and B when the notifier is flushed: two notices for
    // three writes.
    void Wrote(const LegacyBoundCurve& curve)
    {
        if (curve.kind != kLegacyFloat && curve.kind != kLegacyBool && curve.kind != kLegacyInt && curve.kind != kLegacyDiscreteInt)
            return;
        if (curve.target == m_Pending)
            return;
        Flush();
        m_Pending = curve.target;
    }
    void Flush()
    {
        if (m_Pending != nullptr)
            AnimationBindingCache::NotifyBoundObjectChanged(*m_Pending);
        m_Pending = nullptr;
    }
    // Sends the notice for the last run, which no later write would trigger. Both blend passes
    // rely on this by keeping the notifier as a local.
    ~FieldChangeNotifier() { Flush(); }

private:
    Object* m_Pending = nullptr;
};

// Accumulates the states' values of one bound curve and writes the result.
struct CurveBlend
{
    Vector3f vector{0.0f, 0.0f, 0.0f};
    // Starts at zero and not at the identity, because it is a weighted sum. The dot product with
    // the first sample is then 0, so that sample keeps its sign and sets the side the others are
    // aligned to.
    Quaternionf rotation{0.0f, 0.0f, 0.0f, 0.0f};
    float value = 0.0f;
    // Begins at the epsilon, so a discrete value with a weight at or below it is not picked.
    float strongest = kBinderWeightEpsilon;
    float pick = 0.0f;
    // Tells BlendGeneral whether to write; without a contribution the property keeps its present
    // value.
    bool contributed = false;

    void Add(uint32_t kind, const void* curve, float time, float weight)
    {
        contributed = true;
        switch (kind)
        {
            case kLegacyPosition:
            case kLegacyScale:
                vector = vector + SampleVector(curve, time) * weight;
                break;
            case kLegacyRotation:
            case kLegacyEulerRotation:
            {
                const Quaternionf q = SampleRotation(kind, curve, time);
                // Opposite-sign quaternions are one rotation: align before adding.
                const float sign = Dot(rotation, q) < 0.0f ? -1.0f : 1.0f;
                rotation = rotation + q * (weight * sign);
                break;
            }
            case kLegacyDiscreteInt:
            {
                // Discrete values are not averaged, as a mix could land on a value neither state
                // holds: samples 2 and 5 at weights 0.6 and 0.4 give 2, not 3.2. On equal weights
                // the earlier state stays, because the comparison is strict.
                const float sample = SampleFloat(curve, time);
                if (weight > strongest)
                {
                    strongest = weight;
                    pick = sample;
                }
                break;
            }
            default:
                value += SampleFloat(curve, time) * weight;
                break;
        }
    }
    void Write(const LegacyBoundCurve& curve, uint64_t extraSystems, FieldChangeNotifier& notifier) const
    {
        if (IsTransformKind(curve.kind))
        {
            // Also computed for vector channels, where the untouched zero sum gives the identity
            // and WriteTransform ignores it.
            const Quaternionf q = NormalizedOrIdentity(rotation);
            WriteTransform(curve, &vector, &q, extraSystems);
            return;
        }
        SetBoundCurveFloat(curve, curve.kind == kLegacyDiscreteInt ? pick : value);
        notifier.Wrote(curve);
    }
};
} // namespace AnimationBinderDetail

// The two string hashes are joined with XOR and can collide, so the result just picks a bucket;
// IdentitySet::Equal still compares the strings.
uint32_t ComputeLegacyCurveHash(const char* path, size_t pathLength, const char* attribute, size_t attributeLength)
{
    using namespace AnimationBinderDetail;
    const uint32_t hash = XXH32(path, pathLength, kLegacyCurveHashSeed) ^ kLegacyCurveTransformClassID ^
                          XXH32(attribute, attributeLength, kLegacyCurveHashSeed);
    // 0 marks a hash not yet computed in the clip's records; 1 is kept free beside it.
    return hash < 2 ? 2 : hash;
}

// Splits an attribute into material index, property and component. "[2]._Color.g" gives index 2,
// property "_Color" and component 1 of a colour; "_Gloss" gives index 0 and a plain float. Text
// that does not parse returns a default result, which BindIdentity recognises by its unbound kind.
MaterialAttribute ParseMaterialAttribute(const char* attribute)
{
    using namespace AnimationBinderDetail;
    MaterialAttribute result;
    if (attribute == nullptr)
        return result;
    const char* name = attribute;
    int32_t index = 0;
    if (name[0] == '[')
    {
        // "[<decimal>]." then the property: anything else does not bind.
        const char* digit = name + 1;
        int64_t value = 0;
        while (*digit >= '0' && *digit <= '9')
        {
            value = value * 10 + (*digit - '0');
            // Tested after each digit, so the value never passes 655369 and a long run of digits
            // cannot overflow.
            if (value > kMaxMaterialIndex)
                return result;
            ++digit;
        }
        if (digit == name + 1 || digit[0] != ']' || digit[1] != '.')
            return result;
        index = static_cast<int32_t>(value);
        name = digit + 2;
    }
    const size_t length = std::strlen(name);
    // Searched from the name behind the index prefix, so the dot after the bracket is not taken
    // for the separator. The first dot found ends the property name.
    const char* dot = std::strchr(name, '.');
    if (length == 0 || dot == name)
        return result;
    result.materialIndex = index;
    FastPropertyName property;
    if (dot == nullptr)
    {
        property.Init(name);
        result.kind = kLegacyMaterialFloat;
        result.propertyID = property.index;
        return result;
    }
    const core::string propertyName(name, static_cast<size_t>(dot - name), kMemTempAlloc);
    const char c = dot[1];
    const char last = name[length - 1];
    const bool cIsLast = dot + 1 == name + length - 1;
    // An 'r' has to be the last character: "_Color.r" is component 0, while a longer word starting
    // with r reaches the final branch and stays unbound.
    if ((c == 'r' && cIsLast) || c == 'x')
    {
        result.kind = kLegacyMaterialColor;
        result.component = 0;
    }
    else if (c == 'g' || c == 'y')
    {
        result.kind = kLegacyMaterialColor;
        result.component = 1;
    }
    else if (c == 'b' || c == 'z')
    {
        result.kind = kLegacyMaterialColor;
        result.component = 2;
    }
    else if (c == 'a' || c == 'w')
    {
        result.kind = kLegacyMaterialColor;
        result.component = 3;
    }
    else if (c == 's')
    {
        result.kind = kLegacyMaterialScaleOffset;
        // Scale uses components 0 and 1 and offset 2 and 3 of one four-part value, chosen by the
        // last letter: "_MainTex.scale.x" is component 0 and "_MainTex.offset.y" is component 3.
        result.component = last == 'x' ? 0 : 1;
    }
    else if (c == 'o')
    {
        result.kind = kLegacyMaterialScaleOffset;
        result.component = last == 'x' ? 2 : 3;
    }
    else
    {
        return MaterialAttribute{};
    }
    property.Init(propertyName.c_str());
    result.propertyID = property.index;
    return result;
}

void SetBoundCurveFloat(const LegacyBoundCurve& curve, float value)
{
    using namespace AnimationBinderDetail;
    // Kinds below the material ones, and curves that carry a binding, do not hold a packed
    // material word: their value is a field address, an object or a word made by the binding
    // cache. They must leave here before the target is cast to a Renderer.
    if (curve.kind < kLegacyMaterialFloat || curve.binding != nullptr)
    {
        if (curve.kind == kLegacyGameObjectActive && curve.target != nullptr)
        {
            // A blended sum need not land exactly on 0, so magnitudes up to 0.001 count as off:
            // 0.0005 deactivates the object, 0.5 and -1 activate it.
            static_cast<GameObject*>(curve.target)->SetActive(value > kBinderBoolThreshold || value < -kBinderBoolThreshold);
            return;
        }
        AnimationBindingCache::WriteBoundFloat(BoundProperty{curve.value, curve.genericKind, curve.binding, curve.target}, value);
        return;
    }
    Renderer* renderer = static_cast<Renderer*>(curve.target);
    const int32_t index = curve.MaterialIndex();
    // BindIdentity does not compare the index with the material count, so the test is made here on
    // each write. The material is also looked up anew each time, since the curve stores an index
    // and no pointer.
    if (renderer == nullptr || index >= renderer->GetMaterialCount())
        return;
    Material* material = renderer->GetMaterialInstance(index, true);
    if (material == nullptr)
        return;
    const FastPropertyName property(curve.PropertyID());
    switch (curve.kind)
    {
        case kLegacyMaterialFloat: material->SetFloat(property, value); break;
        case kLegacyMaterialColor: material->SetColorIndexed(property, curve.component, value); break;
        case kLegacyMaterialScaleOffset: material->SetTextureScaleAndOffsetIndexed(property, curve.component, value); break;
        default: break;
    }
}

// ---- Animation's binding and blending ----

void Animation::ReleaseBoundCurves()
{
    UnwatchTargets();
    m_BoundCurves.clear_and_free();
    m_BlendCurves.clear_and_free();
    // Makes the next Sample rebuild the arrays just emptied. The states still hold their old curve
    // arrays until that rebuild frees them.
    m_DirtyMask |= kRebindCurves;
}

// Goes by the flag that OnTargetEvent sets and does not look at the targets, whose pointers may
// already dangle. It has to run before Sample tests the rebind bit, because releasing sets that
// bit.
void Animation::ValidateBindings()
{
    // A bound target that was destroyed since the last rebind told this component through its
    // destroyed event; the live objects of every other target are the ones bound.
    if (m_TargetDestroyed)
        ReleaseBoundCurves();
}

void Animation::WatchTargets()
{
    // Drops the registrations of the previous binding; otherwise its targets would go on calling
    // back after the rebuild.
    UnwatchTargets();
    for (const LegacyBoundCurve& curve : m_BoundCurves)
    {
        if (curve.target != nullptr)
            m_WatchedTargets.push_back(curve.target);
    }
    // Sorting and removing duplicates leave one entry per object however many curves it has, so it
    // is registered once and a single removal undoes it.
    std::sort(m_WatchedTargets.begin(), m_WatchedTargets.end());
    m_WatchedTargets.erase(std::unique(m_WatchedTargets.begin(), m_WatchedTargets.end()), m_WatchedTargets.end());
    for (Object* target : m_WatchedTargets)
        Object::AddEvent(target->GetEventListHead(), &Animation::OnTargetEvent, this);
}

// Calls RemoveEvent on the listed objects, so the list may hold just live ones; OnTargetEvent
// takes the destroyed ones out.
void Animation::UnwatchTargets()
{
    for (Object* target : m_WatchedTargets)
        Object::RemoveEvent(target, &Animation::OnTargetEvent, this);
    m_WatchedTargets.clear();
    m_TargetDestroyed = false;
}

// Records the loss and leaves the bound arrays alone, because the event comes while the object is
// being destroyed. The rebinding waits for the next Sample.
void Animation::OnTargetEvent(void* userData, Object* sender, int eventKind)
{
    if (eventKind != kObjectEventDestroyed)
        return;
    Animation& animation = *static_cast<Animation*>(userData);
    animation.m_TargetDestroyed = true;
    // Its event list goes with it: it is no longer watched.
    dynamic_array<Object*>& watched = animation.m_WatchedTargets;
    for (size_t i = 0; i < watched.size(); ++i)
    {
        if (watched[i] == sender)
        {
            // The order of the list carries no meaning, so the last entry fills the gap. Entries
            // are distinct, which lets the search stop here.
            watched[i] = watched.back();
            watched.pop_back();
            break;
        }
    }
}

// Works in stages: collect distinct identities, bind them, order the slots by target, mirror them
// into the compact blend records, find the transforms to queue, then hand the states their curves
// by slot. Without a transform it returns early and leaves the rebind bit set, so the next Sample
// tries again.
void Animation::RebuildBindings()
{
    using namespace AnimationBinderDetail;
    GameObject* gameObject = GetGameObject();
    Transform* root = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    if (root == nullptr)
        return;
    IdentitySet identities;
    for (AnimationState* state : m_AnimationStates)
    {
        if (AnimationClip* clip = state->GetClip())
            ForEachClipCurve(*clip, [&](const Identity& identity, const void*, std::pair<float, float>) { identities.Insert(identity); });
    }
    // Indexed by identity, not yet by slot; the sort further down decides the final places.
    dynamic_array<LegacyBoundCurve> bound(identities.size(), LegacyBoundCurve{}, kMemTempAlloc);
    m_AffectedTransforms.clear();
    dynamic_array<Transform*> marked(kMemTempAlloc);
    for (size_t i = 0; i < identities.size(); ++i)
    {
        Transform* mark = nullptr;
        // Clears what a failed bind may have partly written. The entry itself stays as an unbound
        // one, so identity indices and array sizes keep matching.
        if (!BindIdentity(identities[i], *root, bound[i], mark))
            bound[i] = LegacyBoundCurve{};
        else if (ShapeOfKind(bound[i].kind) != identities[i].shape)
            bound[i] = LegacyBoundCurve{}; // e.g. a float curve named like a transform channel
        else if (mark != nullptr)
            marked.push_back(mark);
    }
    // The bound curves of one target sit together (targets in first-seen order, unbound curves
    // last): the blend then writes each object once in a row, its field notices coalesce and its
    // memory is touched once per pass.
    dynamic_array<uint32_t> order(kMemTempAlloc);
    order.resize_uninitialized(bound.size());
    dynamic_array<Object*> firstSeen(kMemTempAlloc);
    dynamic_array<uint32_t> rank(kMemTempAlloc);
    rank.resize_uninitialized(bound.size());
    for (size_t i = 0; i < bound.size(); ++i)
    {
        order[i] = static_cast<uint32_t>(i);
        if (bound[i].target == nullptr)
        {
            // The highest rank sorts the unbound curves behind the bound ones.
            rank[i] = UINT32_MAX;
            continue;
        }
        const auto seen = std::find(firstSeen.begin(), firstSeen.end(), bound[i].target);
        rank[i] = static_cast<uint32_t>(seen - firstSeen.begin());
        if (seen == firstSeen.end())
            firstSeen.push_back(bound[i].target);
    }
    // Stable, so the curves of one target keep their first-seen order. Targets A, B, A and none
    // have the ranks 0, 1, 0 and maximum, which gives the order 0, 2, 1, 3.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return rank[a] < rank[b]; });
    dynamic_array<uint32_t> slotOf(kMemTempAlloc);
    slotOf.resize_uninitialized(bound.size());
    m_BoundCurves.clear();
    m_BoundCurves.resize_initialized(bound.size(), LegacyBoundCurve{});
    for (size_t slot = 0; slot < order.size(); ++slot)
    {
        m_BoundCurves[slot] = bound[order[slot]];
        // The inverse of order, from identity index to slot; in the example above, identity 1
        // lands in slot 2. The last stage needs it to place the states' curves.
        slotOf[order[slot]] = static_cast<uint32_t>(slot);
        if (m_BoundCurves[slot].target != nullptr && (slot == 0 || m_BoundCurves[slot - 1].target != m_BoundCurves[slot].target))
            m_BoundCurves[slot].flags |= kLegacyCurveFirstOfTarget;
    }
    m_BlendCurves.clear();
    m_BlendCurves.resize_initialized(m_BoundCurves.size(), LegacyBlendCurve{});
    for (size_t slot = 0; slot < m_BoundCurves.size(); ++slot)
    {
        m_BlendCurves[slot].target = m_BoundCurves[slot].target;
        m_BlendCurves[slot].kind = m_BoundCurves[slot].kind;
        m_BlendCurves[slot].flags = m_BoundCurves[slot].flags;
        if (IsTransformKind(m_BoundCurves[slot].kind))
        {
            const Transform& transform = *static_cast<const Transform*>(m_BoundCurves[slot].target);
            const ptrdiff_t offset = reinterpret_cast<const char*>(&transform.GetTransformAccess()) - reinterpret_cast<const char*>(&transform);
            // Kept in 16 bits, so the hierarchy slot has to lie within the first 64 KiB of the
            // transform object.
            m_BlendCurves[slot].slotOffset = static_cast<uint16_t>(offset);
        }
    }
    // The top-most marked transforms: their hierarchies are queued for change dispatch.
    std::sort(marked.begin(), marked.end());
    dynamic_array<Transform*> pending(kMemTempAlloc);
    pending.push_back(root);
    while (!pending.empty())
    {
        Transform* transform = pending.back();
        pending.pop_back();
        // The sorted list may name a transform several times, once per marked curve. The walk
        // meets it once and asks just whether it is present, so the duplicates do not reach the
        // result.
        if (std::binary_search(marked.begin(), marked.end(), transform))
        {
            m_AffectedTransforms.push_back(transform);
            // Not descending further keeps the list to the top-most ones: with an arm and the hand
            // below it both marked, just the arm is queued.
            continue;
        }
        // Pushed from last to first, so the stack hands the children back in their own order.
        for (int i = transform->GetChildrenCount(); i-- > 0;)
            pending.push_back(transform->GetChild(i));
    }
    for (AnimationState* state : m_AnimationStates)
    {
        state->FreeCurves();
        // Sized like m_BoundCurves, so one slot index is valid in both. FreeCurves comes first to
        // drop the pointers of the previous binding.
        state->AllocateCurves(identities.size());
        AnimationClip* clip = state->GetClip();
        if (clip == nullptr || state->GetCurves() == nullptr)
            continue;
        ForEachClipCurve(*clip, [&](const Identity& identity, const void* curve, std::pair<float, float> range) {
            // Curves without keys or with a time range that is not finite drive nothing.
            if (!std::isfinite(range.first) || !std::isfinite(range.second))
                return;
            const int32_t index = identities.Find(identity);
            if (index < 0)
                return;
            const uint32_t slot = slotOf[static_cast<size_t>(index)];
            const LegacyBoundCurve& target = m_BoundCurves[slot];
            // A curve of another shape than its identity's binding (a float curve named like a
            // transform channel) never drives it.
            if (target.kind == kLegacyUnbound || ShapeOfKind(target.kind) != identity.shape)
                return;
            // A state can be limited to part of the hierarchy. The filter applies to transform
            // channels; fields, materials and active flags pass it by.
            if (IsTransformKind(target.kind) && !state->AffectsTransform(*static_cast<Transform*>(target.target)))
                return;
            state->SetCurve(slot, curve);
        });
    }
    // Has to follow the filling of m_BoundCurves, from which it reads the targets. It also clears
    // the destroyed flag left by the old binding.
    WatchTargets();
    m_DirtyMask &= ~kRebindCurves;
    // Makes the stored count differ as soon as a state is active, so UpdateActiveStates computes
    // the masks for the new slots even if the set of states is the same.
    m_ActiveStateCount = 0;
}

void Animation::PrefetchTargets() const
{
    using namespace AnimationBinderDetail;
    // The records were fetched a component earlier; the first targets they name are fetched now,
    // a component before their writes, and the blend fetches the others sixteen curves ahead (a
    // burst of every target at once would only wait for the memory system's free slots).
    const size_t count = std::min<size_t>(m_BlendCurves.size(), kTargetPrefetchDistance);
    for (size_t c = 0; c < count; ++c)
    {
        // One fetch serves a run of curves on the same target, so the later curves of the run are
        // passed over.
        if ((m_BlendCurves[c].flags & kLegacyCurveFirstOfTarget) != 0)
            PrefetchTarget(m_BlendCurves[c]);
    }
}

// Collects the playing blend states in list order and, when the set differs from the stored one,
// gives each curve a mask whose bit k means that m_ActiveStates[k] has a curve there. It returns
// false when more than 32 states qualify, which sends Sample to BlendGeneral and leaves the stored
// set as it was.
bool Animation::UpdateActiveStates()
{
    using namespace AnimationBinderDetail;
    AnimationState* active[kMaxActiveStates];
    int count = 0;
    bool changed = false;
    for (size_t i = 0; i < m_AnimationStates.size(); ++i)
    {
        AnimationState* state = m_AnimationStates[i];
        // The weight test is a negated greater-than, so a NaN weight is rejected too. Additive
        // states are left to BlendAdditive.
        if (state->GetClip() == nullptr || !state->IsEnabled() || !(state->GetWeight() > kBinderWeightEpsilon) || state->GetBlendMode() != AnimationState::kBlend)
            continue;
        if (count == kMaxActiveStates)
            return false; // more active states than the fast path holds
        changed = changed || m_ActiveStates[count] != state;
        active[count++] = state;
    }
    // The masks depend on which states are active and not on their weights or times, so a steady
    // set costs no more than this comparison.
    if (!changed && count == m_ActiveStateCount)
        return true;
    for (int k = 0; k < count; ++k)
        m_ActiveStates[k] = active[k];
    m_ActiveStateCount = count;
    for (size_t c = 0; c < m_BoundCurves.size(); ++c)
    {
        uint32_t mask = 0;
        for (int k = 0; k < count; ++k)
        {
            if (active[k]->GetCurve(c) != nullptr)
                mask |= 1u << k;
        }
        m_BlendCurves[c].stateMask = mask;
    }
    return true;
}

// Writes each driven curve from the states its mask names. It relies on UpdateActiveStates having
// succeeded just before, so that bit k, m_ActiveStates[k], curves[k] and times[k] all mean the
// same state.
void Animation::BlendFast(uint64_t extraSystems)
{
    using namespace AnimationBinderDetail;
    const int count = m_ActiveStateCount;
    float weights[kMaxActiveStates];
    int32_t groups[kMaxActiveStates];
    // The active states' curve arrays and times, read once for the pass.
    const void* const* curves[kMaxActiveStates];
    float times[kMaxActiveStates];
    for (int k = 0; k < count; ++k)
    {
        curves[k] = m_ActiveStates[k]->GetCurves();
        times[k] = m_ActiveStates[k]->GetWrappedTime();
    }
    // A mask of 0 is skipped before the comparison, so the first driven curve always computes its
    // weights.
    uint32_t previousMask = 0;
    FieldChangeNotifier notifier;
    const size_t curveCount = m_BlendCurves.size();
    const LegacyBlendCurve* const blendCurves = m_BlendCurves.data();
    // The hierarchy entries of the first targets; the loop fetches the others eight curves ahead.
    for (size_t c = 0; c < curveCount && c < 8; ++c)
    {
        if ((blendCurves[c].flags & kLegacyCurveFirstOfTarget) != 0)
            PrefetchTransformSlot(blendCurves[c]);
    }
    for (size_t c = 0; c < curveCount; ++c)
    {
        const LegacyBlendCurve& curve = blendCurves[c];
        // Each component's targets are met once a frame (its records and curve arrays were fetched
        // with the component): fetch the target's first line a few curves ahead, and its hierarchy
        // entries, which take that line's read, a few curves later.
        if (c + kTargetPrefetchDistance < curveCount && (blendCurves[c + kTargetPrefetchDistance].flags & kLegacyCurveFirstOfTarget) != 0)
            PrefetchTarget(blendCurves[c + kTargetPrefetchDistance]);
        if (c + 8 < curveCount && (blendCurves[c + 8].flags & kLegacyCurveFirstOfTarget) != 0)
            PrefetchTransformSlot(blendCurves[c + 8]);
        const uint32_t mask = curve.stateMask;
        // A curve that no active state drives is skipped, so its property keeps its value instead
        // of being set to zero.
        if (mask == 0 || curve.kind == kLegacyUnbound)
            continue;
        // Within a pass the weights depend just on which states drive a curve, so neighbouring
        // curves with the same mask reuse them.
        if (mask != previousMask)
        {
            ComputeWeights(m_ActiveStates, static_cast<size_t>(count), [mask](size_t k) { return (mask & (1u << k)) != 0; }, weights, groups);
            previousMask = mask;
        }
        // The transform channels, the bulk of a rig's curves, each with a loop of its own.
        switch (curve.kind)
        {
            case kLegacyPosition:
            case kLegacyScale:
            {
                Vector3f sum(0.0f, 0.0f, 0.0f);
                // Each turn clears the lowest set bit, so the mask 0b1010 visits states 1 and 3
                // and no others.
                for (uint32_t bits = mask; bits != 0; bits &= bits - 1)
                {
                    const int k = __builtin_ctz(bits);
                    sum = sum + SampleVector(curves[k][c], times[k]) * weights[k];
                }
                Transform& transform = *static_cast<Transform*>(curve.target);
                if (curve.kind == kLegacyPosition)
                    transform.SetLocalPositionInternal(sum, extraSystems);
                else
                    transform.SetLocalScaleInternal(sum, extraSystems);
                break;
            }
            case kLegacyRotation:
            {
                // The first state's value is added as it is (its sign sets the others').
                const int first = __builtin_ctz(mask);
                Quaternionf sum = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f) +
                                  const_cast<AnimationCurveQuat*>(static_cast<const AnimationCurveQuat*>(curves[first][c]))->EvaluateClamp(times[first]) * weights[first];
                // mask & (mask - 1) drops the first state, whose value is already in the sum.
                for (uint32_t bits = mask & (mask - 1); bits != 0; bits &= bits - 1)
                {
                    const int k = __builtin_ctz(bits);
                    const Quaternionf q = const_cast<AnimationCurveQuat*>(static_cast<const AnimationCurveQuat*>(curves[k][c]))->EvaluateClamp(times[k]);
                    // Opposite-sign quaternions are one rotation: align before adding.
                    sum = sum + q * (Dot(sum, q) < 0.0f ? -weights[k] : weights[k]);
                }
                static_cast<Transform*>(curve.target)->SetLocalRotationInternal(NormalizedOrIdentity(sum), extraSystems);
                break;
            }
            default:
            {
                CurveBlend blend;
                for (uint32_t bits = mask; bits != 0; bits &= bits - 1)
                {
                    const int k = __builtin_ctz(bits);
                    blend.Add(curve.kind, curves[k][c], times[k], weights[k]);
                }
                // Writing needs the value word, the binding and the component, which are taken
                // from the bound curve at the same index; the loop otherwise reads the compact
                // record alone.
                blend.Write(m_BoundCurves[c], extraSystems, notifier);
                break;
            }
        }
    }
}

// The path for more than 32 active states. It uses no masks: the states are asked anew for each
// curve and the weights are computed per curve.
void Animation::BlendGeneral(uint64_t extraSystems)
{
    using namespace AnimationBinderDetail;
    const size_t count = m_AnimationStates.size();
    Scratch<float> weights(count);
    Scratch<int32_t> groups(count);
    FieldChangeNotifier notifier;
    for (size_t c = 0; c < m_BoundCurves.size(); ++c)
    {
        const LegacyBoundCurve& curve = m_BoundCurves[c];
        if (curve.kind == kLegacyUnbound)
            continue;
        // Repeats the conditions of UpdateActiveStates and adds that the state has a curve in this
        // slot. The two tests have to be changed together, or both paths would blend different
        // states.
        const auto driving = [&](size_t i) {
            const AnimationState& state = *m_AnimationStates[i];
            return state.GetClip() != nullptr && state.IsEnabled() && state.GetWeight() > kBinderWeightEpsilon && state.GetBlendMode() == AnimationState::kBlend &&
                   state.GetCurve(c) != nullptr;
        };
        ComputeWeights(m_AnimationStates.data(), count, driving, weights.data(), groups.data());
        CurveBlend blend;
        for (size_t i = 0; i < count; ++i)
        {
            // A state on a layer that higher layers cover fully ends with weight 0 and is skipped,
            // which saves sampling its curve.
            if (groups[i] >= 0 && weights[i] > kBinderWeightEpsilon)
                blend.Add(curve.kind, m_AnimationStates[i]->GetCurve(c), m_AnimationStates[i]->GetWrappedTime(), weights[i]);
        }
        if (blend.contributed)
            blend.Write(curve, extraSystems, notifier);
    }
}

// Adds the difference between a state's sample and its first key to the transform's current local
// values, so it has to run after the blend pass. Just the transform channels take part.
void Animation::BlendAdditive(uint64_t extraSystems)
{
    using namespace AnimationBinderDetail;
    dynamic_array<AnimationState*> additive(kMemTempAlloc);
    for (AnimationState* state : m_AnimationStates)
    {
        if (state->GetBlendMode() == AnimationState::kAdditive && state->GetClip() != nullptr && state->IsEnabled() && state->GetWeight() > kBinderWeightEpsilon)
            additive.push_back(state);
    }
    if (additive.empty())
        return;
    for (size_t c = 0; c < m_BoundCurves.size(); ++c)
    {
        const LegacyBoundCurve& curve = m_BoundCurves[c];
        if (!IsTransformKind(curve.kind))
            continue;
        Transform& transform = *reinterpret_cast<Transform*>(curve.value);
        const bool rotation = curve.kind == kLegacyRotation || curve.kind == kLegacyEulerRotation;
        Vector3f vector = rotation ? Vector3f(0.0f, 0.0f, 0.0f) : (curve.kind == kLegacyPosition ? transform.GetLocalPosition() : transform.GetLocalScale());
        Quaternionf q = rotation ? transform.GetLocalRotation() : Quaternionf::Identity();
        bool contributed = false;
        for (AnimationState* state : additive)
        {
            const void* driver = state->GetCurve(c);
            if (driver == nullptr)
                continue;
            contributed = true;
            // Used directly, without the layer shares or normalising of ComputeWeights, so two
            // additive states at weight 1 both add their full difference.
            const float w = std::clamp(state->GetWeight(), 0.0f, 1.0f);
            const float time = state->GetWrappedTime();
            if (!rotation)
            {
                const AnimationCurveVec3& vectors = *static_cast<const AnimationCurveVec3*>(driver);
                // With a first key of 1, a sample of 3 and a weight of 0.5, an axis grows by 1. At
                // the first key's value the state changes nothing.
                vector = vector + (SampleVector(driver, time) - vectors.GetKeys()[0].value) * w;
                continue;
            }
            const Quaternionf value = SampleRotation(curve.kind, driver, time);
            const Quaternionf reference = FirstKeyRotation(curve.kind, driver);
            // The rotation that leads from the first key to the sample: reference * d gives value
            // again.
            Quaternionf d = Conjugate(reference) * value;
            // d and -d are the same rotation; the one with w not below 0 is the shorter way from
            // the identity.
            if (d.w < 0.0f)
                d = -d;
            // Interpolates from the identity (0, 0, 0, 1) to d by w and normalises. A half turn
            // about z, (0, 0, 1, 0), at w = 0.5 becomes (0, 0, 0.5, 0.5), a quarter turn.
            q = q * NormalizedOrIdentity(Quaternionf(w * d.x, w * d.y, w * d.z, 1.0f + w * (d.w - 1.0f)));
        }
        if (!contributed)
            continue;
        const Quaternionf normalized = NormalizedOrIdentity(q);
        WriteTransform(curve, &vector, &normalized, extraSystems);
    }
}

void Animation::Sample()
{
    using namespace AnimationBinderDetail;
    // Comes first because later steps dereference the bound targets, and because it may set the
    // rebind bit tested next.
    ValidateBindings();
    if ((m_DirtyMask & kRebindCurves) != 0)
        RebuildBindings();
    // ComputeWeights needs the states ordered by layer, so sorting precedes collecting the active
    // ones. The count is zeroed because mask bits follow list order and have to be computed again.
    if ((m_DirtyMask & kResortStates) != 0)
    {
        SortStates();
        m_DirtyMask &= ~kResortStates;
        m_ActiveStateCount = 0;
    }
    if (m_BoundCurves.empty())
        return;
    // Stays 0 unless the component animates physics; the transform setters then get the systems
    // interested in this change type as extra ones.
    uint64_t extraSystems = 0;
    if (m_AnimatePhysics)
    {
        if (const TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
            extraSystems = dispatch->GetSystemsInterestedInChangeTypes(kPhysicsChangeType);
    }
    if (UpdateActiveStates())
    {
        if (m_ActiveStateCount > 0)
            BlendFast(extraSystems);
    }
    else
    {
        BlendGeneral(extraSystems);
    }
    // Runs after either path, and also when no blend state is active, so additive states can play
    // on their own.
    BlendAdditive(extraSystems);
    // Comes after the last write, so the queued changes take in both the blend and the additive
    // pass.
    for (Transform* transform : m_AffectedTransforms)
        transform->QueueChanges();
}

// ---- the evaluator of a script playable's animated fields ----

AnimatedPropertyEvaluator::AnimatedPropertyEvaluator(const dynamic_array<FloatCurve>& curves, PlayableScriptClass objectClass) : m_Entries(kMemDynamicArray)
{
    using namespace AnimationBinderDetail;
    for (const FloatCurve& curve : curves)
    {
        AnimatedFieldBinding field;
        if (!ResolveFieldPath(curve.attribute.c_str(), objectClass, field))
            continue; // unresolved curves are dropped silently
        // Entries are allocated one by one and belong to m_Entries; the destructor deletes them.
        Entry* entry = ONDREL_NEW(Entry, kMemAnimation)();
        entry->field = field;
        entry->curve = curve.curve;
        m_Entries.push_back(entry);
    }
}

AnimatedPropertyEvaluator::~AnimatedPropertyEvaluator()
{
    using namespace AnimationBinderDetail;
    for (Entry* entry : m_Entries)
        ONDREL_DELETE(entry, kMemAnimation);
}

// objectData must be an instance of the class whose fields the constructor resolved, because the
// stored bindings were made for that class.
void AnimatedPropertyEvaluator::Evaluate(void* objectData, float time)
{
    using namespace AnimationBinderDetail;
    for (Entry* entry : m_Entries)
    {
        const AnimationCurve::Keyframes& keys = entry->curve.GetKeys();
        // A curve without keys leaves the field at its present value, and it also must not reach
        // the keys[0] read below.
        if (keys.empty())
            continue;
        // A single key makes the curve constant, so its value is taken directly and the time plays
        // no part.
        const float value = keys.size() == 1 ? keys[0].value : entry->curve.Evaluate(time);
        WriteAnimatedValue(entry->field, objectData, value);
    }
}
