/*
 * Merges the bindings of several clips into one list of distinct properties and maps each property
 * back to each clip's curves. BuildAnimationSet works in passes: it collects the bindings and
 * marks the animated ones, sorts them, numbers them by kind, fills the maps per clip, then writes
 * the value array and the set. The order matters, since the counts size the maps and the look-ups
 * need the buckets rebuilt after the sort. Curve positions are running sums of component counts,
 * so both walks over a clip's bindings must step alike.
 */
#include "Runtime/Animation/AnimationSet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Quorrel/BuiltinNameTable.h"
#include "Runtime/Animation/Quorrel/ClipRootMotion.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Transform/Transform.h"

namespace AnimationSetFile
{
using quorrel::memory::Allocator;

constexpr int kGravityWeightName = 43;
// Marks an entry without a value of its own, such as a builtin channel; its valueIndex stays -1
// and the clip maps leave it out.
constexpr UInt32 kNoKind = quorrel::kLastType;

// An entry leaves New at its first binding and never leaves Animated. It stays Constant while the
// clips that bind it all hold it as a constant and agree on its value.
enum class Animated : uint8_t
{
    New,
    Constant,
    Animated
};

// One distinct property of the whole set. The constant and its componentCount come from the first
// clip that holds the property as a constant; later clips are compared with them.
struct Entry
{
    GenericBinding binding;
    UInt32 kind = kNoKind;
    SInt32 valueIndex = -1;
    Animated state = Animated::New;
    int componentCount = 0;
    float constant[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

bool IsTransform(const GenericBinding& b)
{
    return b.typeID == ClassType::Transform.persistentTypeID;
}

bool IsRotation(uint32_t attribute)
{
    return attribute == 2 || attribute == 4;
}

/// 4 (Euler) sorts and hashes as 2 (quaternion): both are the one rotation value.
uint32_t RotationFolded(uint32_t attribute)
{
    return attribute == 4 ? 2u : attribute;
}

bool IsBuiltinChannel(const GenericBinding& b)
{
    return b.typeID == ClassType::Animator.persistentTypeID && b.customType == kBuiltinChannelBindingType;
}

// 0x20002 is 2 * 65537, so both rotation attributes hash as attribute 2 and can meet in one bucket
// chain. For example, path 5 with attribute 1 gives 5 ^ 65537 = 65540. Bindings that SameBinding
// treats as equal must hash alike, or Find would miss them.
uint32_t HashOf(const GenericBinding& b)
{
    return b.path ^ (IsRotation(b.attribute) ? 0x20002u : b.attribute * 65537u);
}

// Gives null for ID 0, for an ID that does not resolve and for an object that is not a MonoScript.
ScriptingClassPtr ScriptClass(int32_t scriptInstanceID)
{
    Object* script = scriptInstanceID != 0 ? Object::IDToPointer(scriptInstanceID) : nullptr;
    if (script == nullptr || !script->IsDerivedFrom(&ClassType::MonoScript))
        return nullptr;
    return static_cast<MonoScript*>(script)->GetClass();
}

// Different script IDs still match when both scripts resolve to the same class. Two scripts
// without a class do not match each other, as null proves nothing about them.
bool SameScript(int32_t a, int32_t b)
{
    if (a == b)
        return true;
    if (a == 0 || b == 0)
        return false;
    const ScriptingClassPtr ca = ScriptClass(a);
    return ca != nullptr && ca == ScriptClass(b);
}

bool SameBinding(const GenericBinding& a, const GenericBinding& b)
{
    // For an Euler rotation customType holds the rotation order, which is stored per clip later,
    // so a different order must not split one rotation into two values.
    const bool rotations = IsRotation(a.attribute) && IsRotation(b.attribute);
    return a.path == b.path && RotationFolded(a.attribute) == RotationFolded(b.attribute) && a.typeID == b.typeID &&
           (rotations || a.customType == b.customType) && a.isObjectReference == b.isObjectReference && SameScript(a.script, b.script);
}

/// Open addressing over entry indices: 64 buckets to start, doubled when two thirds are used.
class UniqueBindings
{
public:
    UniqueBindings() : m_Buckets(kMemTempAlloc), m_Entries(kMemTempAlloc) { m_Buckets.resize_initialized(64, -1); }

    // Returns the existing entry for an equal binding, or a new one in state New. Use the
    // reference before the next Insert, which may append and move the entries.
    Entry& Insert(const GenericBinding& b)
    {
        // Tested before the search, so a duplicate can trigger it too. With 64 buckets it first
        // grows at 42 entries, as 43 * 3 = 129 exceeds 128. The free buckets this keeps are what
        // ends the probe loops.
        if ((m_Entries.size() + 1) * 3 > m_Buckets.size() * 2)
            Grow();
        // The mask works as a modulo because the bucket count starts at 64 and only doubles; any
        // other size would leave buckets out of reach.
        size_t slot = HashOf(b) & (m_Buckets.size() - 1);
        while (m_Buckets[slot] != -1)
        {
            Entry& e = m_Entries[m_Buckets[slot]];
            if (SameBinding(e.binding, b))
                return e;
            slot = (slot + 1) & (m_Buckets.size() - 1);
        }
        m_Buckets[slot] = static_cast<int32_t>(m_Entries.size());
        Entry fresh;
        fresh.binding = b;
        m_Entries.push_back(fresh);
        return m_Entries[m_Entries.size() - 1];
    }

    const Entry* Find(const GenericBinding& b) const
    {
        size_t slot = HashOf(b) & (m_Buckets.size() - 1);
        while (m_Buckets[slot] != -1)
        {
            const Entry& e = m_Entries[m_Buckets[slot]];
            if (SameBinding(e.binding, b))
                return &e;
            slot = (slot + 1) & (m_Buckets.size() - 1);
        }
        return nullptr;
    }

    dynamic_array<Entry>& Entries() { return m_Entries; }
    /// Rebuilds the buckets after the entries were reordered.
    void Rehash()
    {
        for (int32_t& b : m_Buckets)
            b = -1;
        for (size_t i = 0; i < m_Entries.size(); ++i)
        {
            // Entries are already distinct, so the first free bucket is taken without comparing
            // bindings.
            size_t slot = HashOf(m_Entries[i].binding) & (m_Buckets.size() - 1);
            while (m_Buckets[slot] != -1)
                slot = (slot + 1) & (m_Buckets.size() - 1);
            m_Buckets[slot] = static_cast<int32_t>(i);
        }
    }

private:
    void Grow()
    {
        m_Buckets.resize_initialized(m_Buckets.size() * 2, -1);
        Rehash();
    }

    dynamic_array<int32_t> m_Buckets;
    dynamic_array<Entry> m_Entries;
};

/// Transforms first; transforms by attribute (rotations together) then path; others by class,
/// object flag, custom type, path, script and attribute.
bool SortsBefore(const Entry& x, const Entry& y)
{
    const GenericBinding& a = x.binding;
    const GenericBinding& b = y.binding;
    const bool ta = IsTransform(a), tb = IsTransform(b);
    if (ta != tb)
        return ta;
    // Folding keeps Euler rotations among the quaternions: attribute 4 counts as 2 and so sorts
    // before a scale (3), whatever the paths are.
    const uint32_t fa = RotationFolded(a.attribute), fb = RotationFolded(b.attribute);
    if (ta)
        return fa != fb ? fa < fb : a.path < b.path;
    if (a.typeID != b.typeID)
        return a.typeID < b.typeID;
    if (a.isObjectReference != b.isObjectReference)
        return a.isObjectReference < b.isObjectReference;
    if (a.customType != b.customType)
        return a.customType < b.customType;
    if (a.path != b.path)
        return a.path < b.path;
    if (a.script != b.script)
        return a.script < b.script;
    return fa < fb;
}

template<class T>
T* AllocateArray(uint64_t count, Allocator& allocator, uint64_t align = alignof(T))
{
    if (count == 0)
        return nullptr;
    return static_cast<T*>(allocator.Allocate(count * sizeof(T), align));
}

// Copies raw bytes, so T must be trivially copyable. An empty source gives null, which Free
// accepts.
template<class T>
T* CopyArray(const dynamic_array<T>& source, Allocator& allocator)
{
    T* copy = AllocateArray<T>(source.size(), allocator);
    if (copy != nullptr)
        std::memcpy(copy, source.data(), source.size() * sizeof(T));
    return copy;
}

// Gives null for a count of 0 or a failed allocation, and the loop condition then skips the fill.
// A fill of -1 means that the clip has no curve for the value.
SInt16* AllocateMap(uint64_t count, SInt16 fill, Allocator& allocator)
{
    SInt16* map = AllocateArray<SInt16>(count, allocator);
    for (uint64_t i = 0; map != nullptr && i < count; ++i)
        map[i] = fill;
    return map;
}

void Free(void* p, Allocator& allocator)
{
    if (p != nullptr)
        allocator.Deallocate(p);
}

/// The curves a clip's store samples before its constant part.
UInt32 SampledCurveCount(const quorrel::ClipMuscleConstant& muscle)
{
    // Without clip data no curve counts as sampled. Otherwise streamed and dense curves come
    // first: 6 streamed and 4 dense ones put the first constant at curve 10.
    if (muscle.m_Clip.IsNull())
        return 0;
    return muscle.m_Clip->m_StreamedClip.curveCount + muscle.m_Clip->m_DenseClip.m_CurveCount;
}

struct ValueCounts
{
    UInt32 positions = 0, rotations = 0, scales = 0, floats = 0, integers = 0, objects = 0;
};
}

int GetTransformBindingComponentCount(uint32_t attribute)
{
    if (attribute == 2)
        return 4;
    return attribute == 1 || attribute == 3 || attribute == 4 ? 3 : 1;
}

int GetBindingComponentCount(const GenericBinding& binding)
{
    return AnimationSetFile::IsTransform(binding) ? GetTransformBindingComponentCount(binding.attribute) : 1;
}

// Returns null when the clip set or the set record cannot be allocated. Records keep the positions
// of the input array, so clip i is described by clips[i] even when earlier entries are null.
AnimationSet* BuildAnimationSet(AnimationClip* const* clips, size_t clipCount, quorrel::memory::Allocator& allocator)
{
    using namespace AnimationSetFile;
    using namespace quorrel;
    RuntimeClipSet* clipSet = CreateAnimationSet(static_cast<UInt32>(clipCount), allocator);
    if (clipSet == nullptr)
        return nullptr;

    // Noted clips: those with a muscle clip.
    UniqueBindings unique;
    for (size_t i = 0; i < clipCount; ++i)
    {
        AnimationClip* clip = clips[i];
        const ClipMuscleConstant* muscle = clip != nullptr ? clip->GetMuscleClip() : nullptr;
        if (muscle == nullptr)
            continue;
        // Set only for clips with a muscle clip; the mapping pass below skips records whose clip
        // is null.
        clipSet->clips[i].clip = clip;
        // One clip with motion or root curves is enough to set the flag for the whole set.
        if (HasMotionCurves(*muscle) || HasRootCurves(*muscle))
            clipSet->flags = 1;
        const UInt32 sampled = SampledCurveCount(*muscle);
        const UInt32 constantCount = muscle->m_Clip.IsNull() ? 0 : muscle->m_Clip->m_ConstantClip.dataSize;
        const float* constants = muscle->m_Clip.IsNull() ? nullptr : muscle->m_Clip->m_ConstantClip.data.Get();
        UInt32 c = 0;
        for (const GenericBinding& b : clip->GetBindingConstant().genericBindings)
        {
            const int components = GetBindingComponentCount(b);
            Entry& e = unique.Insert(b);
            // Only transforms can be constant in a set; any other property counts as animated even
            // when its curve lies in the constant part.
            if (c < sampled || !IsTransform(b))
                e.state = Animated::Animated;
            else if (e.state != Animated::Animated)
            {
                // Position within the constant part: with 10 sampled curves, a position binding at
                // curve 12 reads constants 2, 3 and 4, so the part must hold at least 5 values.
                // The sum below is made in 64 bits so that it cannot wrap.
                const UInt32 first = c - sampled;
                // A constant part shorter than its bindings cannot hold the values: count it animated.
                if (constants == nullptr || uint64_t(first) + components > constantCount)
                    e.state = Animated::Animated;
                else if (e.state == Animated::New)
                {
                    e.state = Animated::Constant;
                    e.componentCount = components;
                    std::memcpy(e.constant, constants + first, sizeof(float) * components);
                }
                else
                {
                    // Each clip is compared with the first clip's value, which is not updated, so
                    // small differences cannot add up from clip to clip. Values of 0.5 and 0.50001
                    // differ by more than the tolerance and make the property animated.
                    const int n = std::min(components, e.componentCount);
                    for (int k = 0; k < n; ++k)
                        if (std::fabs(constants[first + k] - e.constant[k]) > 0.000001f)
                            e.state = Animated::Animated;
                }
            }
            // Advances for every binding, including those that get no value, because the clip's
            // curves lie in binding order.
            c += static_cast<UInt32>(components);
        }
    }

    dynamic_array<Entry>& entries = unique.Entries();
    // Groups each transform kind into one run, so the numbers given out below follow the order of
    // the binding arrays.
    std::sort(entries.begin(), entries.end(), SortsBefore);
    unique.Rehash();

    // Kinds and indices in sorted order, then the binding arrays.
    ValueCounts counts;
    dynamic_array<GenericBinding> floatBindings(kMemTempAlloc), intBindings(kMemTempAlloc), objectBindings(kMemTempAlloc);
    dynamic_array<TransformBindingKey> transformBindings(kMemTempAlloc);
    dynamic_array<float> constantValues(kMemTempAlloc);
    uint64_t nonConstantTransforms = 0;
    for (Entry& e : entries)
    {
        const GenericBinding& b = e.binding;
        if (IsTransform(b))
        {
            if (b.attribute == 1)
            {
                e.kind = kPositionType;
                e.valueIndex = static_cast<SInt32>(counts.positions++);
            }
            else if (IsRotation(b.attribute))
            {
                e.kind = kQuaternionType;
                e.valueIndex = static_cast<SInt32>(counts.rotations++);
            }
            else if (b.attribute == 3)
            {
                e.kind = kScaleType;
                e.valueIndex = static_cast<SInt32>(counts.scales++);
            }
            transformBindings.push_back(TransformBindingKey{b.path, b.attribute});
            // Remembers the length up to the last animated transform. For the order animated,
            // constant, animated, constant the count ends at 3, while both constants go into
            // constantValues, so a constant can lie inside the counted part.
            if (e.state == Animated::Animated)
                nonConstantTransforms = transformBindings.size();
            else
                for (int k = 0; k < e.componentCount; ++k)
                    constantValues.push_back(e.constant[k]);
        }
        else if (b.isIntCurve)
        {
            e.kind = kIntType;
            e.valueIndex = static_cast<SInt32>(counts.integers++ + counts.objects);
        }
        else if (b.isObjectReference)
        {
            e.kind = kIntType;
            e.valueIndex = static_cast<SInt32>(counts.integers + counts.objects++);
        }
        else if (!IsBuiltinChannel(b))
        {
            // Builtin channels get neither a value nor a place in the binding arrays, but their
            // curves still count when a clip's positions are added up.
            e.kind = kFloatType;
            e.valueIndex = static_cast<SInt32>(counts.floats++);
        }
        if (IsTransform(b))
            continue;
        if (b.isObjectReference)
            objectBindings.push_back(b);
        else if (b.isIntCurve)
            intBindings.push_back(b);
        else if (!IsBuiltinChannel(b))
            floatBindings.push_back(b);
    }

    // Per-clip maps from values to curves.
    const UInt32 integerValues = counts.integers + counts.objects;
    for (size_t i = 0; i < clipCount; ++i)
    {
        AnimationSetClip& record = clipSet->clips[i];
        if (record.clip == nullptr)
            continue;
        ClipBindingTable& t = record.binding;
        // The maps are indexed by value and hold the first curve of the binding; the other
        // components follow it. Every noted clip gets maps of the same lengths, whatever it binds
        // itself.
        t.positionCurves = AllocateMap(counts.positions, -1, allocator);
        t.quaternionCurves = AllocateMap(counts.rotations, -1, allocator);
        t.eulerCurves = AllocateMap(counts.rotations, -1, allocator);
        t.rotationOrders = AllocateMap(counts.rotations, 0, allocator);
        t.scaleCurves = AllocateMap(counts.scales, -1, allocator);
        t.floatCurves = AllocateMap(counts.floats, -1, allocator);
        // Integers and object references share this map, and pptrFlags tells which of the two a
        // value is.
        t.intCurves = AllocateMap(integerValues, -1, allocator);
        t.pptrFlags = AllocateMap(integerValues, 0, allocator);
        AnimationClipBindingConstant& bindingConstant = record.clip->GetBindingConstant();
        // Points into the clip's own binding data rather than a copy, so that data must stay in
        // place while the set is used.
        t.pptrMapping = bindingConstant.pptrCurveMapping.size() != 0 ? reinterpret_cast<const SInt32*>(bindingConstant.pptrCurveMapping.data()) : nullptr;

        UInt32 c = 0, usedCurves = 0;
        for (const GenericBinding& b : bindingConstant.genericBindings)
        {
            const UInt32 components = static_cast<UInt32>(GetBindingComponentCount(b));
            const Entry* e = unique.Find(b);
            const SInt16 curve = static_cast<SInt16>(c);
            if (e != nullptr && e->valueIndex >= 0)
            {
                const SInt32 v = e->valueIndex;
                switch (e->kind)
                {
                    case kPositionType: t.positionCurves[v] = curve; break;
                    case kScaleType: t.scaleCurves[v] = curve; break;
                    case kFloatType: t.floatCurves[v] = curve; break;
                    case kQuaternionType:
                        // A rotation value has one slot in both curve maps, and the clip's binding
                        // decides which is filled. One clip can thus drive it with 4 quaternion
                        // curves and another with 3 Euler curves.
                        if (b.attribute == 4)
                        {
                            t.eulerCurves[v] = curve;
                            t.rotationOrders[v] = static_cast<SInt16>(b.customType);
                        }
                        else
                            t.quaternionCurves[v] = curve;
                        break;
                    case kIntType:
                        t.intCurves[v] = curve;
                        if (b.isObjectReference)
                            t.pptrFlags[v] = 1;
                        break;
                    default: break;
                }
            }
            c += components;
            // The state covers the whole set, so a constant of this clip counts here if another
            // clip animates the property.
            if (e != nullptr && e->state == Animated::Animated)
                usedCurves = c;
        }
        SInt32 largestIndex = -1;
        for (SInt32 index : record.clip->GetMuscleClip()->m_IndexArray)
            largestIndex = std::max(largestIndex, index);
        // Trailing constants are dropped unless the index array reaches them. An animated
        // position, a float and a constant scale take curves 0 to 6 and give usedCurves 4; a
        // largest index of 5 raises the total to 6. With no index, -1 + 1 adds nothing.
        record.totalCurveCount = std::max<UInt32>(usedCurves, static_cast<UInt32>(largestIndex + 1));
    }

    // The value array constant: floats, integers, objects, then transforms.
    const UInt32 valueCount = static_cast<UInt32>(floatBindings.size() + intBindings.size() + objectBindings.size() + transformBindings.size());
    ValueArrayConstant* values = CreateValueArrayConstant(kFloatType, valueCount, allocator);
    if (values != nullptr)
    {
        UInt32 n = 0, positions = 0, rotations = 0, scales = 0;
        // Each value stores its number within its kind, not its place in the whole array. Outside
        // transforms its ID is the binding's attribute.
        for (size_t i = 0; i < floatBindings.size(); ++i)
            values->m_ValueArray[n++] = ValueConstant{floatBindings[i].attribute, kFloatType, static_cast<UInt32>(i)};
        for (size_t i = 0; i < intBindings.size(); ++i)
            values->m_ValueArray[n++] = ValueConstant{intBindings[i].attribute, kIntType, static_cast<UInt32>(i)};
        // Objects continue the integer numbering: after 2 integers the first object has index 2.
        for (size_t i = 0; i < objectBindings.size(); ++i)
            values->m_ValueArray[n++] = ValueConstant{objectBindings[i].attribute, kIntType, static_cast<UInt32>(intBindings.size() + i)};
        for (const TransformBindingKey& key : transformBindings)
        {
            // Transforms are identified by path hash, so the position, rotation and scale of one
            // path share an ID and differ in kind. An attribute outside 1 to 4 keeps kLastType and
            // index 0.
            ValueConstant v{key.path, kLastType, 0};
            if (key.attribute == 1)
                v = ValueConstant{key.path, kPositionType, positions++};
            else if (key.attribute == 3)
                v = ValueConstant{key.path, kScaleType, scales++};
            else if (IsRotation(key.attribute))
                v = ValueConstant{key.path, kQuaternionType, rotations++};
            values->m_ValueArray[n++] = v;
        }
    }
    clipSet->valueConstant = values;
    const SInt32 gravity = FindValueIndex(values, GetBuiltinNameID(kGravityWeightName));
    // FindValueIndex gives a place in the whole array, while users of the set need the number
    // within the kind, hence the second step. Without such a value the index is -1.
    clipSet->gravityWeightIndex = gravity >= 0 ? static_cast<SInt32>(values->m_ValueArray[gravity].m_Index) : -1;
    clipSet->reservedIndex = 4;

    void* memory = allocator.Allocate(sizeof(AnimationSet), alignof(AnimationSet));
    if (memory == nullptr)
    {
        // All memory taken from the allocator so far hangs from the clip set; the temporary arrays
        // free themselves.
        quorrel::DestroyAnimationSet(clipSet, allocator);
        return nullptr;
    }
    AnimationSet* set = new (memory) AnimationSet();
    set->m_FloatBindingCount = floatBindings.size();
    // The bindings move from temporary arrays, which end with this function, into memory of the
    // set's allocator.
    set->m_FloatBindings = CopyArray(floatBindings, allocator);
    set->m_IntegerBindingCount = intBindings.size();
    set->m_IntegerBindings = CopyArray(intBindings, allocator);
    set->m_ObjectBindingCount = objectBindings.size();
    set->m_ObjectBindings = CopyArray(objectBindings, allocator);
    set->m_NonConstantTransformCount = nonConstantTransforms;
    set->m_TransformBindingCount = transformBindings.size();
    set->m_TransformBindings = CopyArray(transformBindings, allocator);
    set->m_ConstantValueCount = constantValues.size();
    set->m_ConstantValues = CopyArray(constantValues, allocator);
    set->m_ClipSet = clipSet;
    return set;
}

AnimationSet* BuildAnimationSetFromClipReferences(const dynamic_array<PPtr<AnimationClip>>& clips, quorrel::memory::Allocator& allocator)
{
    dynamic_array<AnimationClip*> resolved(kMemDynamicArray);
    resolved.reserve(clips.size());
    // An unresolved reference is kept as null rather than skipped, so the clip positions still
    // match the controller's list.
    for (const PPtr<AnimationClip>& reference : clips)
        resolved.push_back(reference.Dereference());
    return BuildAnimationSet(resolved.data(), resolved.size(), allocator);
}

void DestroyAnimationSet(AnimationSet* set, quorrel::memory::Allocator& allocator)
{
    using AnimationSetFile::Free;
    if (set == nullptr)
        return;
    // Must be given the allocator that built the set. Empty arrays are null and are passed over.
    Free(set->m_FloatBindings, allocator);
    Free(set->m_ObjectBindings, allocator);
    Free(set->m_IntegerBindings, allocator);
    Free(set->m_TransformBindings, allocator);
    Free(set->m_ConstantValues, allocator);
    quorrel::DestroyAnimationSet(set->m_ClipSet, allocator);
    // No destructor is called, since the members are plain counts and pointers; the record goes
    // last because the calls above read it.
    allocator.Deallocate(set);
}
