/*
 * Keeps local position, rotation and scale in slots of a shared TransformHierarchy and computes
 * world values on demand by walking the parentIndex chain. A setter stores into the slot, compares
 * with the old value, marks the interested systems over the subtree and queues the hierarchy with
 * the change dispatch; the Internal variants stop before queuing. The serialized fields and the
 * m_Father and m_Children links form a second representation, used for loading and saving, and
 * CopyHierarchyToSerializedFields brings the slot's values back into the fields. Loading repairs
 * the links before the storage is built from the tree.
 */
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/Simd/Simd4.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/TempMemoryScope.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Transform/TransformSlotValues.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// Holds the index the change dispatch returned at registration; -1 before InitializeClass, after
// CleanupClass and when there is no dispatch.
int g_HasChangedSystem = -1;

// A rect transform that takes over a plain transform's values anchors at its old x and y.
void AnchorAtInheritedPosition(Transform& to, const Vector3f& position)
{
    // The type is compared exactly, which makes the static_cast valid. The value is stored without
    // a layout update, because the local position is already in place and must not be recomputed
    // from the anchors here.
    if (to.GetType() == &ClassType::RectTransform)
        static_cast<UI::RectTransform&>(to).SetAnchoredPositionWithoutUpdate(Vector2f(position.x, position.y));
}

// The storage steps the game object's transform replacement and merge use.
class HierarchySteps final : public ITransformHierarchySteps
{
public:
    void EnsureHierarchy(Transform& transform) override { transform.EnsureHierarchy(); }
    // Hands over the slot itself and not a copy of its values: hierarchy and index stay the same,
    // so parents and children in the storage need no change. Without storage both transforms
    // simply end up without a slot.
    void TakeOverSlot(Transform& old, Transform& replacement) override
    {
        const TransformAccess access = old.GetTransformAccess();
        // The old transform lets go first, so its later cleanup finds no hierarchy and cannot
        // empty or destroy what the replacement now uses.
        old.SetTransformAccessInternal(TransformAccess{nullptr, static_cast<uint32_t>(-1)});
        replacement.SetTransformAccessInternal(access);
        if (access.hierarchy == nullptr)
            return;
        access.hierarchy->transformObjects[access.index] = &replacement;
        // The fields are refreshed from the slot before the next line, which reads the inherited
        // position from them.
        replacement.CopyHierarchyToSerializedFields();
        AnchorAtInheritedPosition(replacement, replacement.GetSerializedLocalPosition());
    }
    void DidReplaceTransform(Transform& replacement) override
    {
        const TransformAccess access = replacement.GetTransformAccess();
        if (access.hierarchy == nullptr)
            return;
        TransformHierarchy& h = *access.hierarchy;
        const int rectSystem = GetRectTransformParentChangeSystem();
        if (rectSystem >= 0)
        {
            // One bit stands for each system, so system 3 has the mask 8. The slot keeps its bits
            // from the old transform, so the bit has to be cleared as well as set when the type
            // changes.
            const uint32_t bit = 1u << rectSystem;
            if (replacement.IsDerivedFrom(&ClassType::RectTransform))
                h.hierarchyInterests[access.index] |= bit;
            else
                h.hierarchyInterests[access.index] &= ~bit;
        }
        // The slot now stands for a component of another type, so the interests that depend on
        // component types are worked out again.
        if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
            dispatch->UpdateComponentTypeInterest(h, access.index);
        if (TransformHierarchyChangeDispatch* hierarchyDispatch = GetTransformHierarchyChangeDispatch())
            hierarchyDispatch->NotifyTransform(h, access.index, TransformHierarchyChangeDispatch::kHierarchyTransformReplaced);
    }
    void ReleaseHierarchy(Transform& transform) override
    {
        TransformHierarchy* h = transform.GetTransformAccess().hierarchy;
        // The release starts from the root, the object in slot 0; the transform passed in may sit
        // anywhere in the tree.
        if (h != nullptr)
            ReleaseTransformHierarchy(*h->transformObjects[0]);
    }
    void RebuildHierarchy(Transform& root) override { BuildTransformHierarchy(root); }
    void CopyLocalState(const Transform& from, Transform& to) override
    {
        // The source is read from its serialized fields, so these have to be current before the
        // call. A target without storage takes the values into its own fields; one with storage
        // takes them into its slot, where changes are marked but not queued.
        if (to.GetTransformAccess().hierarchy == nullptr)
        {
            to.SetSerializedLocalValues(from.GetSerializedLocalPosition(), from.GetSerializedLocalRotation(),
                from.GetSerializedLocalScale());
        }
        else
        {
            to.SetLocalPositionInternal(from.GetSerializedLocalPosition(), 0);
            to.SetLocalRotationInternal(from.GetSerializedLocalRotation(), 0);
            to.SetLocalScaleInternal(from.GetSerializedLocalScale(), 0);
        }
        AnchorAtInheritedPosition(to, from.GetSerializedLocalPosition());
    }
};

HierarchySteps g_DefaultHierarchySteps;
// Never null: SetTransformHierarchySteps turns null into the default, so
// GetTransformHierarchySteps can dereference it unchecked.
ITransformHierarchySteps* g_HierarchySteps = &g_DefaultHierarchySteps;

// The constant exists for the side effect of its initialiser, which attaches the factory, the
// object size and the class setup and cleanup functions to the type during static initialisation.
const bool kTransformAttached = AttachClassImplementation(ClassType::Transform,
    ClassImplementation{&Transform::Produce, static_cast<int32_t>(sizeof(Transform)), &Transform::InitializeClass, nullptr,
        &Transform::CleanupClass});

// Decides whether a store counts as a change: writing -0 over 0 reports none, while a NaN
// component reports one on every store.
bool SameBits(float a, float b)
{
    return a == b; // IEEE: -0 equals 0, NaN never equals
}
bool Same(const Vector3f& a, const Vector3f& b)
{
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}
bool Same(const Quaternionf& a, const Quaternionf& b)
{
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z) && SameBits(a.w, b.w);
}

// Reads the sign bit, so -0.0 gives -1 here, unlike in DirectionSign.
float SignOf(float v)
{
    return std::signbit(v) ? -1.0f : 1.0f;
}
// -1 for a scale below 0, +1 otherwise (-0.0 counts as positive).
float DirectionSign(float v)
{
    return v < 0.0f ? -1.0f : 1.0f;
}
// Reciprocal that treats near-zero scales as collapsing the axis.
float SafeReciprocal(float v)
{
    // A scale of 4 gives 0.25, one of 1e-10 gives 0. The coordinate on a collapsed axis becomes 0
    // instead of a huge or infinite number.
    return std::fabs(v) < 1e-9f ? 0.0f : 1.0f / v;
}
// Carries a rotation through the mirroring that the signs of a scale describe; the sizes of the
// scale do not matter. The scale (-2, 1, 1) turns (x, y, z, w) into (x, -y, -z, w). Applying it
// twice gives the input back, which is why WorldToParentRotation can undo GetRotation with the
// same function.
Quaternionf FixBySigns(const Vector3f& scale, const Quaternionf& q)
{
    const float sx = SignOf(scale.x), sy = SignOf(scale.y), sz = SignOf(scale.z);
    return Quaternionf(q.x * sy * sz, q.y * sx * sz, q.z * sx * sy, q.w);
}
Vector3f Mul(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z);
}
Matrix3x3f RotationScale(const TransformTRS& trs)
{
    Matrix3x3f m;
    QuaternionToMatrix(trs.rotation, m);
    // Scales whole columns, which gives rotation times scale: the scale acts first, along the
    // transform's own axes.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m.Get(r, c) *= trs.scale[c];
    return m;
}

// Visits the chain from the root down to `index` (included when includeSelf). A chain of up to
// 64 levels is gathered on the stack in one walk up; a deeper one counts its levels first.
template <typename F>
void ForEachFromRoot(const TransformHierarchy& h, uint32_t index, bool includeSelf, F&& f)
{
    constexpr uint32_t kStackDepth = 64;
    int32_t stackChain[kStackDepth];
    const int32_t start = includeSelf ? static_cast<int32_t>(index) : h.parentIndex[index];
    uint32_t depth = 0;
    int32_t a = start;
    for (; a != -1 && depth < kStackDepth; a = h.parentIndex[a])
        stackChain[depth++] = a;
    // A chain of exactly 64 levels still arrives here with a at -1, since the loop steps to the
    // parent before it tests the depth again. A 65th level leaves a on a real slot.
    if (a == -1)
    {
        // The walk up stored the root last, so taking entries from the end visits it first.
        while (depth > 0)
            f(h.localTRS[stackChain[--depth]]);
        return;
    }
    // Goes on counting from the first slot that did not fit, with depth already at 64, so the
    // total is right without starting over.
    for (; a != -1; a = h.parentIndex[a])
        ++depth;
    TempMemoryScope scope;
    int32_t* chain = static_cast<int32_t*>(scope.AllocateHeap(sizeof(int32_t) * depth));
    // Filled from the back while walking up, so chain[0] ends up as the root and the last entry as
    // the start slot.
    uint32_t n = depth;
    for (a = start; a != -1; a = h.parentIndex[a])
        chain[--n] = a;
    for (uint32_t i = 0; i < depth; ++i)
        f(h.localTRS[chain[i]]);
}

// An affine matrix as four columns (rows 0-2 in lanes 0-2; lane 3 is never read back).
struct AffineColumns
{
    simd::float4 c0, c1, c2, c3;
};

// The rotation matrix of a unit quaternion as three columns, with QuaternionToMatrix's
// arithmetic (the same bits), kept in registers: read back from memory, its nine scalar stores
// would stall the wide loads of the products.
inline void RotationColumns(const Quaternionf& q, simd::float4& c0, simd::float4& c1, simd::float4& c2)
{
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    c0 = simd::Set(1.0f - (yy + zz), xy + wz, xz - wy, 0.0f);
    c1 = simd::Set(xy - wz, 1.0f - (xx + zz), yz + wx, 0.0f);
    c2 = simd::Set(xz + wy, yz - wx, 1.0f - (xx + yy), 0.0f);
}

// [R·S | T] of a slot: the rotation matrix's columns times the matching scale component.
inline AffineColumns SlotAffine(const TransformTRS& trs)
{
    simd::float4 r0, r1, r2;
    RotationColumns(trs.rotation, r0, r1, r2);
    return {simd::Mul(r0, simd::Splat(trs.scale.x)), simd::Mul(r1, simd::Splat(trs.scale.y)), simd::Mul(r2, simd::Splat(trs.scale.z)),
        simd::Set(trs.position.x, trs.position.y, trs.position.z, 0.0f)};
}

// Column of a·b whose entries are b's column c: a0·b0c + a1·b1c + a2·b2c, summed left to right
// (as MultiplyMatrices3x4 sums each element, so every result has the same bits).
inline simd::float4 AffineColumn(const AffineColumns& a, simd::float4 b)
{
    return simd::Add(simd::Add(simd::Mul(a.c0, simd::SplatLane<0>(b)), simd::Mul(a.c1, simd::SplatLane<1>(b))),
        simd::Mul(a.c2, simd::SplatLane<2>(b)));
}

// a·b for affine matrices; the translation is a3 + a0·b03 + a1·b13 + a2·b23, left to right.
inline AffineColumns MultiplyAffine(const AffineColumns& a, const AffineColumns& b)
{
    const simd::float4 t = simd::Add(simd::Add(simd::Add(a.c3, simd::Mul(a.c0, simd::SplatLane<0>(b.c3))),
                                         simd::Mul(a.c1, simd::SplatLane<1>(b.c3))),
        simd::Mul(a.c2, simd::SplatLane<2>(b.c3)));
    return {AffineColumn(a, b.c0), AffineColumn(a, b.c1), AffineColumn(a, b.c2), t};
}

// Stores the columns with the bottom row (0, 0, 0, 1).
inline void StoreAffine(const AffineColumns& m, Matrix4x4f& out)
{
    float* p = out.GetPtr();
    // The products can leave other values in lane 3, for instance from the identity that
    // GetWorldToLocalMatrix starts with, so the bottom row is set here. Each column takes four
    // consecutive floats.
    simd::Store(p, simd::SetLane3(m.c0, 0.0f));
    simd::Store(p + 4, simd::SetLane3(m.c1, 0.0f));
    simd::Store(p + 8, simd::SetLane3(m.c2, 0.0f));
    simd::Store(p + 12, simd::SetLane3(m.c3, 1.0f));
}

// Sine of a turn-scaled angle by the odd polynomial on [-0.25, 0.25] turns.
float TurnPolynomial(float r)
{
    const float r2 = r * r;
    // The leading coefficient is 2π, so a small r gives about 2π·r, and r = 0.25, a quarter turn,
    // gives about 1.
    return r * (6.283185f + r2 * (-41.34166f + r2 * (81.60182f + r2 * (-76.56862f + r2 * 39.657032f))));
}
// Converts radians to turns and folds both angles into the polynomial's range. The distance to the
// nearest whole turn lies in 0 to 0.5, so 0.25 minus it lies in -0.25 to 0.25. The sine is the
// cosine a quarter turn earlier. For π/2, t is 0.25: the cosine evaluates the polynomial at 0 and
// gives 0, the sine evaluates it at 0.25 and gives about 1.
void SinCosHalfAngle(float halfAngle, float& s, float& c)
{
    const float t = halfAngle * 0.15915494f;
    const float tc = t;
    const float ts = t - 0.25f;
    c = TurnPolynomial(0.25f - std::fabs(tc - std::nearbyint(tc)));
    s = TurnPolynomial(0.25f - std::fabs(ts - std::nearbyint(ts)));
}

void OnDidAddComponent(Object* receiver, int, MessageData& data)
{
    Transform* t = static_cast<Transform*>(receiver);
    const TransformAccess access = t->GetTransformAccess();
    Object* added = static_cast<Object*>(data.pointerValue);
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    // A transform without storage has no slot to record interest in, so the message is dropped.
    if (access.hierarchy == nullptr || added == nullptr || dispatch == nullptr)
        return;
    dispatch->AddComponentTypeInterest(*access.hierarchy, access.index, added->GetType());
}

void OnDidRemoveComponent(Object* receiver, int, MessageData& data)
{
    Transform* t = static_cast<Transform*>(receiver);
    const TransformAccess access = t->GetTransformAccess();
    Object* removed = static_cast<Object*>(data.pointerValue);
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    if (access.hierarchy == nullptr || removed == nullptr || dispatch == nullptr)
        return;
    // The slot's interest is recomputed instead of clearing the removed type's systems, which
    // another component on the object may still need. Types without registered systems skip that
    // work.
    if (dispatch->HasComponentTypeSystems(removed->GetType()))
        dispatch->UpdateComponentTypeInterest(*access.hierarchy, access.index);
}
} // namespace

ITransformHierarchySteps& GetTransformHierarchySteps()
{
    return *g_HierarchySteps;
}

// Returns null when the default steps were installed, so passing the result back restores either
// state. The pointer is kept as it is and not owned: the steps object has to outlive its
// installation.
ITransformHierarchySteps* SetTransformHierarchySteps(ITransformHierarchySteps* steps)
{
    ITransformHierarchySteps* previous = g_HierarchySteps == &g_DefaultHierarchySteps ? nullptr : g_HierarchySteps;
    g_HierarchySteps = steps != nullptr ? steps : &g_DefaultHierarchySteps;
    return previous;
}

Quaternionf NormalizeTransformRotation(const Quaternionf& q)
{
    const float d = Dot(q, q);
    // The negated comparison lets NaN into this branch as well. A quaternion of almost no length
    // has no usable direction and becomes the identity.
    if (!(d > 1e-30f))
        return d != d ? q : Quaternionf::Identity(); // NaN is stored as given
    float r = 1.0f / std::sqrt(d);
    // Two Newton steps refine 1/sqrt(d). An exact value stays put: for d = 4 and r = 0.5 the
    // factor is 1.5 - 0.5·4·0.25 = 1.
    r = r * (1.5f - 0.5f * d * r * r);
    r = r * (1.5f - 0.5f * d * r * r);
    return q * r;
}

// Needs a unit quaternion; another length would also scale the vector. For a quarter turn about z,
// q is about (0, 0, 0.707, 0.707): with v = (1, 0, 0), t is (0, 1.414, 0), t·w adds (0, 1, 0), the
// last cross product adds (-1, 0, 0), and the result is (0, 1, 0).
Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    const Vector3f u(q.x, q.y, q.z);
    const Vector3f t = Cross(u, v) * 2.0f;
    return v + t * q.w + Cross(u, t);
}

// ---- lifecycle ---------------------------------------------------------------------------------

Transform::Transform(MemLabelId label) : Component(label), m_Children(label)
{
}

// The slot and the scene's root entry are not given up here but in CleanupOnMainThread, which has
// to run before destruction.
Transform::~Transform()
{
}

const TypeRecord* Transform::GetType() const
{
    return &ClassType::Transform;
}

Object* Transform::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(Transform, label)(label);
}

int Transform::GetHasChangedSystem()
{
    return g_HasChangedSystem;
}

void Transform::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(&ClassType::Transform, kDidAddComponent, &OnDidAddComponent, &ClassType::Component);
    handler.RegisterMessageCallback(&ClassType::Transform, kDidRemoveComponent, &OnDidRemoveComponent, &ClassType::Component);
    // Without a dispatch nothing is registered and GetHasChangedSystem keeps returning -1.
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
    {
        g_HasChangedSystem = dispatch->RegisterSystemForComponentType("gHasChangedDeprecatedSystem", &ClassType::Transform,
            TransformChangeDispatch::kTranslationChange | TransformChangeDispatch::kRotationChange |
                TransformChangeDispatch::kScaleChange);
        dispatch->SetSystemUnqueued(g_HasChangedSystem);
    }
}

void Transform::CleanupClass()
{
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
        dispatch->UnregisterSystem(g_HasChangedSystem);
    g_HasChangedSystem = -1;
}

void Transform::CleanupOnMainThread()
{
    Component::CleanupOnMainThread();
    // The scene's list holds root transforms, so a transform with a parent has no entry to remove.
    if (m_Father == nullptr)
    {
        ISceneRoots& roots = *GetSceneRoots();
        if (roots.GetRootScene(*this) != nullptr)
            roots.RemoveRootTransform(*this);
    }
    TransformHierarchy* h = m_TransformData.hierarchy;
    if (h != nullptr)
    {
        // The root in slot 0 takes the whole block with it when it goes. Any other transform just
        // empties its object pointer and leaves the slot to the hierarchy.
        if (m_TransformData.index == 0)
        {
            // Transforms still stored here would keep a dangling slot.
            for (int32_t slot = h->nextInOrder[0]; slot != -1; slot = h->nextInOrder[slot])
            {
                if (Transform* other = h->transformObjects[slot])
                    other->SetTransformAccessInternal(TransformAccess{nullptr, static_cast<uint32_t>(-1)});
            }
            DestroyTransformHierarchy(h);
        }
        else
            h->transformObjects[m_TransformData.index] = nullptr;
    }
    m_TransformData.hierarchy = nullptr;
}

// Changes just the serialized fields; a slot that exists keeps its values until AfterLoad with
// mode 0 copies the fields into it.
void Transform::Reset()
{
    Component::Reset();
    m_LocalRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    m_LocalPosition = Vector3f(0.0f, 0.0f, 0.0f);
    m_LocalScale = Vector3f(1.0f, 1.0f, 1.0f);
}

void Transform::ResetLayout()
{
}

namespace
{
// Cleans a node's list before descending, so the recursion meets children that exist, point back
// to this parent and are listed once. It relies on the parent links being free of circles, and its
// call depth equals the depth of the tree.
void RemoveInconsistentChildrenBelow(Transform& transform)
{
    transform.RemoveInconsistentChildren();
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        RemoveInconsistentChildrenBelow(*transform.GetChild(i));
}

} // namespace

void Transform::AfterLoad(int mode)
{
    Component::AfterLoad(mode);
    // Has to come before the child walk and the building of the storage: in a circle of parents
    // the recursion down the children would not end.
    RefuseParentCycle();
    if (m_TransformData.hierarchy == nullptr)
    {
        // Not every load checks consistency first: the tree is made a tree before it is stored.
        RemoveInconsistentChildrenBelow(GetRoot());
        BuildTransformHierarchy(*this);
    }
    TransformHierarchy* h = m_TransformData.hierarchy;
    // With mode 0 the serialized fields win over the slot. In other modes an existing slot keeps
    // its values, since the fields may be older than it.
    if (mode == 0 && h != nullptr)
    {
        TransformTRS& trs = h->localTRS[m_TransformData.index];
        trs.position = m_LocalPosition;
        trs.positionW = 0.0f;
        trs.rotation = m_LocalRotation;
        trs.scale = m_LocalScale;
        trs.scaleW = 0.0f;
        UpdateLocalTransformType(*h, m_TransformData.index);
        // The old values are not compared, so even a load of identical values reports all three
        // kinds of change for the subtree.
        MarkChanged(h->translationSystems | h->rotationSystems | h->scaleSystems);
        QueueChanges();
    }
    ISceneRoots& roots = *GetSceneRoots();
    // The test for an existing root scene keeps repeated calls from listing the transform twice.
    // Persistent transforms and those with a parent are not listed.
    if (m_Father == nullptr && !IsPersistent() && roots.GetRootScene(*this) == nullptr)
    {
        if (Scene* scene = roots.GetActiveOrLoadingScene())
            roots.AddRootTransform(scene, *this);
    }
}

void Transform::CheckConsistency()
{
    Component::CheckConsistency();
    float* floats[10] = {&m_LocalRotation.x, &m_LocalRotation.y, &m_LocalRotation.z, &m_LocalRotation.w, &m_LocalPosition.x,
        &m_LocalPosition.y, &m_LocalPosition.z, &m_LocalScale.x, &m_LocalScale.y, &m_LocalScale.z};
    // Each number is repaired alone and before the length is taken: a rotation of (NaN, 0, 0, 1)
    // becomes (0, 0, 0, 1), and one with four bad components becomes zero, which the next step
    // turns into the identity.
    for (float* f : floats)
    {
        if (!std::isfinite(*f))
            *f = 0.0f;
    }
    const float length = std::sqrt(Dot(m_LocalRotation, m_LocalRotation));
    if (length < 0.00001f)
        m_LocalRotation = Quaternionf::Identity();
    else if (std::fabs(length - 1.0f) >= 0.00001f)
        m_LocalRotation = m_LocalRotation * (1.0f / length);

    if (m_Father != nullptr)
    {
        dynamic_array<Transform*>& siblings = m_Father->m_Children;
        // Repairs a link known just to the child: it joins at the end of the parent's list. The
        // opposite case, a listed child that names another parent, is dropped by
        // RemoveInconsistentChildren.
        if (std::find(siblings.begin(), siblings.end(), this) == siblings.end())
            siblings.push_back(this);
    }

    RemoveInconsistentChildren();
}

void Transform::RemoveInconsistentChildren()
{
    // Moves on past a child that stays; after an erase the next child has moved to index i and is
    // examined there.
    size_t i = 0;
    while (i < m_Children.size())
    {
        Transform* child = m_Children[i];
        if (child == nullptr)
        {
            ErrorStringObject("CheckConsistency: Transform child can't be loaded", GetInstanceID());
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        if (child->m_Father != this)
        {
            ErrorStringObject("CheckConsistency: Transform child has another parent", child->GetInstanceID());
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        bool removed = false;
        // Runs from the end down to i + 1, so an erase does not shift entries still to be
        // compared. With three entries and i = 0 it looks at 2 and then 1. The first link stays,
        // which keeps the child's earliest place among its siblings.
        for (size_t j = m_Children.size(); j-- > i + 1;)
        {
            if (m_Children[j] == child)
            {
                m_Children.erase(m_Children.begin() + j);
                removed = true;
            }
        }
        if (removed)
            ErrorStringObject("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent",
                child->GetInstanceID());
        ++i;
    }
}

namespace
{
// Null for an id that yields no object or one that is not a transform. Null entries in a child
// list are taken out later by RemoveInconsistentChildren.
Transform* ResolveTransform(int32_t instanceID)
{
    Object* object = Object::IDToPointerThreadSafe(instanceID, true);
    return object != nullptr && object->IsDerivedFrom(&ClassType::Transform) ? static_cast<Transform*>(object) : nullptr;
}
} // namespace

template <class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, BinaryWriteTransfer>)
    {
        // While storage exists the slot holds the live values and the fields may be stale, so they
        // are refreshed before being written.
        if (m_TransformData.hierarchy != nullptr)
            CopyHierarchyToSerializedFields();
    }
    transfer.Transfer(m_LocalRotation, "m_LocalRotation", kMetaVectorValue);
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", kMetaVectorValue);
    transfer.Transfer(m_LocalScale, "m_LocalScale", kMetaVectorValue);
    // With this flag the local values are transferred but the parent and child links are left as
    // they are.
    if ((transfer.GetFlags() & kTransferCloneSkipComponents) != 0)
        return;

    constexpr bool kRemap = std::is_same_v<TransferFunction, ReferenceRemapTransfer>;
    bool resolve = TransferFunction::IsReading();
    // A remapping pass replaces the links just when it writes back; otherwise it sees the
    // references and leaves the pointers alone.
    if constexpr (kRemap)
        resolve = transfer.IsWriteBack();

    // The links are transferred as object references through a temporary list, since the members
    // are raw pointers with no meaning outside this process.
    dynamic_array<PPtr<Transform>> children(kMemTempAlloc);
    children.reserve(m_Children.size());
    for (Transform* child : m_Children)
        children.push_back(PPtr<Transform>(child));
    transfer.Transfer(children, "m_Children", static_cast<TransferMetaFlags>(0x41));
    transfer.Align();
    PPtr<Transform> father(m_Father);
    transfer.Transfer(father, "m_Father", static_cast<TransferMetaFlags>(1));
    if (resolve)
    {
        // The entries are left unset by the resize, so the loop has to fill every one, with null
        // where a child cannot be resolved.
        m_Children.resize_uninitialized(children.size());
        for (size_t i = 0; i < children.size(); ++i)
            m_Children[i] = ResolveTransform(children[i].GetInstanceID());
        m_Father = ResolveTransform(father.GetInstanceID());
        // Data that names the transform as its own parent would make every walk to the root
        // endless: the transform is taken as a root instead.
        if (m_Father == this)
        {
            ErrorStringObject("Transform names itself as its parent; it is loaded without one", GetInstanceID());
            m_Father = nullptr;
        }
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(Transform)

// ---- storage access ----------------------------------------------------------------------------

void Transform::EnsureHierarchy()
{
    if (m_TransformData.hierarchy == nullptr)
        BuildTransformHierarchy(*this);
}

// Without storage this does nothing, because the fields themselves then hold the current values.
void Transform::CopyHierarchyToSerializedFields()
{
    if (m_TransformData.hierarchy == nullptr)
        return;
    const TransformTRS& trs = m_TransformData.hierarchy->localTRS[m_TransformData.index];
    m_LocalPosition = trs.position;
    m_LocalRotation = trs.rotation;
    m_LocalScale = trs.scale;
}

void Transform::QueueChanges()
{
    if (m_TransformData.hierarchy == nullptr)
        return;
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
        dispatch->QueueHierarchy(*m_TransformData.hierarchy);
}

namespace
{
// changedSystems |= systems ∧ interest over the subtree of `index`; pendingSystems gains the same.
inline void MarkSubtree(TransformHierarchy& h, uint32_t index, uint64_t systems)
{
    const uint32_t n = h.subtreeSize[index];
    int32_t slot = static_cast<int32_t>(index);
    if (n == 1)
    {
        // A leaf, the common case: no walk.
        const uint64_t bits = systems & h.interestedSystems[slot];
        h.changedSystems[slot] |= bits;
        h.pendingSystems |= bits;
        return;
    }
    uint64_t added = 0;
    uint64_t* const changed = h.changedSystems;
    const uint64_t* const interested = h.interestedSystems;
    // The subtree's slots are visited as runs of neighbouring indices, so the inner loop goes
    // straight through the two arrays. The bits are gathered in a local and written to the header
    // once.
    ForEachRunInOrder(h, index, n, [&](uint32_t start, uint32_t length) {
        for (uint32_t s = start; s < start + length; ++s)
        {
            // A slot records just what it asked for: systems 6 and interest 3 leave the value 2.
            const uint64_t bits = systems & interested[s];
            changed[s] |= bits;
            added |= bits;
        }
    });
    h.pendingSystems |= added;
}
} // namespace

// Reads the hierarchy without a check, so storage must exist; the setters reach it after a store
// that has ensured it.
void Transform::MarkChanged(uint64_t systems)
{
    MarkSubtree(*m_TransformData.hierarchy, m_TransformData.index, systems);
}

// Returns whether the value changed. It is written even when it compares equal, so the sign of a
// zero is still taken over without being reported.
bool Transform::StoreLocalPosition(const Vector3f& position)
{
    EnsureHierarchy();
    TransformTRS& trs = m_TransformData.hierarchy->localTRS[m_TransformData.index];
    const bool same = Same(trs.position, position);
    trs.position = position;
    return !same;
}

bool Transform::StoreLocalRotation(const Quaternionf& rotation)
{
    EnsureHierarchy();
    const Quaternionf normalized = NormalizeTransformRotation(rotation);
    TransformTRS& trs = m_TransformData.hierarchy->localTRS[m_TransformData.index];
    // The comparison uses the normalized value: storing (0, 0, 0, 2) over the identity is no
    // change.
    const bool same = Same(trs.rotation, normalized);
    trs.rotation = normalized;
    return !same;
}

bool Transform::StoreLocalScale(const Vector3f& scale)
{
    EnsureHierarchy();
    TransformHierarchy& h = *m_TransformData.hierarchy;
    TransformTRS& trs = h.localTRS[m_TransformData.index];
    const bool same = Same(trs.scale, scale);
    trs.scale = scale;
    if (!same)
        UpdateLocalTransformType(h, m_TransformData.index);
    return !same;
}

// ---- local values ------------------------------------------------------------------------------

Vector3f Transform::GetLocalPosition()
{
    EnsureHierarchy();
    return m_TransformData.hierarchy->localTRS[m_TransformData.index].position;
}

Quaternionf Transform::GetLocalRotation()
{
    EnsureHierarchy();
    return m_TransformData.hierarchy->localTRS[m_TransformData.index].rotation;
}

Vector3f Transform::GetLocalScale()
{
    EnsureHierarchy();
    return m_TransformData.hierarchy->localTRS[m_TransformData.index].scale;
}

// The extra systems are added to those listening for translation and are still filtered by each
// slot's interest. Nothing is queued, so a caller that wants the change dispatched has to queue it
// afterwards.
void Transform::SetLocalPositionInternal(const Vector3f& position, uint64_t extraSystems)
{
    if (StoreLocalPosition(position))
        MarkChanged(m_TransformData.hierarchy->translationSystems | extraSystems);
}

void Transform::SetLocalRotationInternal(const Quaternionf& rotation, uint64_t extraSystems)
{
    if (StoreLocalRotation(rotation))
    {
        const TransformHierarchy& h = *m_TransformData.hierarchy;
        // Turning a parent also moves its descendants in the world, so translation listeners are
        // marked along with rotation listeners.
        MarkChanged(h.translationSystems | h.rotationSystems | extraSystems);
    }
}

void Transform::SetLocalScaleInternal(const Vector3f& scale, uint64_t extraSystems)
{
    if (StoreLocalScale(scale))
    {
        const TransformHierarchy& h = *m_TransformData.hierarchy;
        // A scale moves descendants, and a change of its sign also mirrors their world rotation,
        // so all three groups of systems are marked.
        MarkChanged(h.translationSystems | h.rotationSystems | h.scaleSystems | extraSystems);
    }
}

// The first set of a transform without storage builds the tree's hierarchy.
void Transform::SetLocalPositionBuildingHierarchy(const Vector3f& position)
{
    BuildTransformHierarchy(*this);
    if (m_TransformData.hierarchy != nullptr)
        SetLocalPosition(position);
}

// SetLocalPosition after a moving store, when the inline path found something left to write.
void Transform::MarkAndQueueMoved()
{
    TransformHierarchy& h = *m_TransformData.hierarchy;
    MarkSubtree(h, m_TransformData.index, h.translationSystems);
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
        dispatch->QueueHierarchy(h);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    if (StoreLocalRotation(rotation))
    {
        const TransformHierarchy& h = *m_TransformData.hierarchy;
        MarkChanged(h.translationSystems | h.rotationSystems);
        QueueChanges();
    }
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    if (StoreLocalScale(scale))
    {
        const TransformHierarchy& h = *m_TransformData.hierarchy;
        MarkChanged(h.translationSystems | h.rotationSystems | h.scaleSystems);
        QueueChanges();
    }
}

void Transform::SetLocalPositionRotationScale(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    // Each store runs unconditionally and its result is kept, so one unchanged value does not keep
    // the others from being written.
    const bool moved = StoreLocalPosition(position);
    const bool turned = StoreLocalRotation(rotation);
    const bool scaled = StoreLocalScale(scale);
    const TransformHierarchy& h = *m_TransformData.hierarchy;
    // Rotation systems hear of this just when the rotation changed; a pure move marks translation
    // alone. The hierarchy is queued once at the end, after both marks.
    if (moved || turned)
        MarkChanged(h.translationSystems | (turned ? h.rotationSystems : 0));
    if (scaled)
        MarkChanged(h.translationSystems | h.rotationSystems | h.scaleSystems);
    if (moved || turned || scaled)
        QueueChanges();
}

// ---- world values ------------------------------------------------------------------------------

namespace
{
// Fetching a slot's line as soon as the block is known lets it arrive together with the header,
// instead of after it: a scan over many separate roots waits for one line, not two in turn.
inline void PrefetchTransformSlotValues(const TransformHierarchy& h, int32_t index)
{
    __builtin_prefetch(&TransformSlotValues(h, static_cast<uint32_t>(index)));
}
} // namespace

Vector3f Transform::GetPosition()
{
    // Slot 0 always holds the hierarchy's root, whose world position is its local one: read
    // where the block keeps it, with neither the parent link nor the header's array pointer (nor
    // the header's cache line) read. Scripts read the positions of many roots in a row.
    if (const TransformHierarchy* const root = m_TransformData.hierarchy; root != nullptr && m_TransformData.index == 0) [[likely]]
        return TransformSlotValues(*root, 0).position;
    EnsureHierarchy();
    const TransformHierarchy& h = *m_TransformData.hierarchy;
    int32_t i = static_cast<int32_t>(m_TransformData.index);
    PrefetchTransformSlotValues(h, i);
    Vector3f p = h.localTRS[i].position;
    // A root whose hierarchy was built just now.
    if (i == 0)
        return p;
    // Each step takes p from an ancestor's space into that of its parent: scale, rotate, then
    // translate. A local (1, 0, 0) below an unrotated root at (10, 0, 0) with scale 2 gives (12,
    // 0, 0).
    for (int32_t a = h.parentIndex[i]; a != -1; a = h.parentIndex[a])
    {
        const TransformTRS& trs = h.localTRS[a];
        p = trs.position + RotateVectorByQuat(trs.rotation, Mul(trs.scale, p));
    }
    return p;
}

Quaternionf Transform::GetRotation()
{
    EnsureHierarchy();
    const TransformHierarchy& h = *m_TransformData.hierarchy;
    int32_t i = static_cast<int32_t>(m_TransformData.index);
    PrefetchTransformSlotValues(h, i);
    Quaternionf q = h.localTRS[i].rotation;
    if (i == 0)
        return q;
    // Of the ancestors' scales just the signs enter. Under uneven scaling the result is therefore
    // a pure rotation, without the skew that the world matrix contains.
    for (int32_t a = h.parentIndex[i]; a != -1; a = h.parentIndex[a])
        q = h.localTRS[a].rotation * FixBySigns(h.localTRS[a].scale, q);
    return q;
}

// Does the walks of GetPosition and GetRotation in one pass and needs a slot but no Transform
// object. The slot has to be valid, since nothing is built here.
void CalculateGlobalPositionAndRotation(const TransformHierarchy& h, uint32_t index, Vector3f& position,
    Quaternionf& rotation)
{
    int32_t i = static_cast<int32_t>(index);
    Vector3f p = h.localTRS[i].position;
    Quaternionf q = h.localTRS[i].rotation;
    for (int32_t a = h.parentIndex[i]; a != -1; a = h.parentIndex[a])
    {
        const TransformTRS& trs = h.localTRS[a];
        p = trs.position + RotateVectorByQuat(trs.rotation, Mul(trs.scale, p));
        q = trs.rotation * FixBySigns(trs.scale, q);
    }
    position = p;
    rotation = q;
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation)
{
    EnsureHierarchy();
    CalculateGlobalPositionAndRotation(*m_TransformData.hierarchy, m_TransformData.index, position, rotation);
}

// Multiplies the rotation-scale matrices up to the root and takes the world rotation off from the
// left. What remains is the scale on the diagonal, with skew in the other entries when turned
// transforms sit below uneven scales.
Matrix3x3f Transform::GetWorldScaleMatrix()
{
    EnsureHierarchy();
    const TransformHierarchy& h = *m_TransformData.hierarchy;
    Matrix3x3f world = RotationScale(h.localTRS[m_TransformData.index]);
    for (int32_t a = h.parentIndex[m_TransformData.index]; a != -1; a = h.parentIndex[a])
        world = RotationScale(h.localTRS[a]) * world;
    Matrix3x3f rotation;
    QuaternionToMatrix(GetRotation(), rotation);
    Matrix3x3f inverse;
    // For a rotation matrix the transpose is the inverse, which holds as long as the world
    // quaternion has unit length.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            inverse.Get(r, c) = rotation.Get(c, r);
    return inverse * world;
}

// Keeps the diagonal and drops any skew. A child of scale 1 turned a quarter about z below an
// unrotated parent of scale (2, 1, 1) gives (1, 2, 1), because its own y axis lies along the
// parent's x.
Vector3f Transform::GetLossyScale()
{
    const Matrix3x3f m = GetWorldScaleMatrix();
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

void Transform::GetLocalToWorldMatrix(Matrix4x4f& out)
{
    EnsureHierarchy();
    CalculateGlobalMatrix(*m_TransformData.hierarchy, m_TransformData.index, out);
}

void CalculateGlobalMatrix(const TransformHierarchy& h, uint32_t index, Matrix4x4f& out)
{
    AffineColumns m = SlotAffine(h.localTRS[index]);
    // Ancestors are multiplied on from the left, so a point passes through the slot's own matrix
    // first and the root's last.
    for (int32_t a = h.parentIndex[index]; a != -1; a = h.parentIndex[a])
        m = MultiplyAffine(SlotAffine(h.localTRS[a]), m);
    StoreAffine(m, out);
}

Matrix4x4f Transform::GetLocalToWorldMatrix()
{
    Matrix4x4f m;
    GetLocalToWorldMatrix(m);
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrix()
{
    EnsureHierarchy();
    const TransformHierarchy& h = *m_TransformData.hierarchy;
    // inv(X) · inv(parent) · … · inv(root), built from the root down.
    AffineColumns result = {simd::Set(1.0f, 0.0f, 0.0f, 0.0f), simd::Set(0.0f, 1.0f, 0.0f, 0.0f), simd::Set(0.0f, 0.0f, 1.0f, 0.0f),
        simd::Set(0.0f, 0.0f, 0.0f, 1.0f)};
    ForEachFromRoot(h, m_TransformData.index, true, [&](const TransformTRS& trs) {
        // Column c of the level's inverse is row c of the rotation, each entry divided by the
        // scale component of its row; its translation is minus that 3x3 times the position.
        simd::float4 r0, r1, r2;
        RotationColumns(trs.rotation, r0, r1, r2);
        simd::float4 zero = simd::Zero();
        simd::Transpose(r0, r1, r2, zero);
        // A collapsed axis gives a zero row instead of infinities. The result stays finite, but a
        // point's coordinate along that axis comes out as 0 and cannot be recovered.
        const simd::float4 reciprocal = simd::Set(SafeReciprocal(trs.scale.x), SafeReciprocal(trs.scale.y), SafeReciprocal(trs.scale.z), 0.0f);
        AffineColumns level;
        level.c0 = simd::Mul(r0, reciprocal);
        level.c1 = simd::Mul(r1, reciprocal);
        level.c2 = simd::Mul(r2, reciprocal);
        const simd::float4 t = simd::Add(simd::Add(simd::Mul(level.c0, simd::Splat(trs.position.x)), simd::Mul(level.c1, simd::Splat(trs.position.y))),
            simd::Mul(level.c2, simd::Splat(trs.position.z)));
        level.c3 = simd::Neg(t);
        // The walk runs from the root down, so each level goes on the left and the transform's own
        // inverse is applied last.
        result = MultiplyAffine(level, result);
    });
    Matrix4x4f out;
    StoreAffine(result, out);
    return out;
}

// The axes are free of scale, but the position is the true world position, which the ancestors'
// scales still influence.
Matrix4x4f Transform::GetLocalToWorldMatrixNoScale()
{
    Vector3f p;
    Quaternionf q;
    GetPositionAndRotation(p, q);
    Matrix4x4f m;
    m.SetTR(p, q);
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale()
{
    Vector3f p;
    Quaternionf q;
    GetPositionAndRotation(p, q);
    Matrix4x4f m;
    m.SetTRInverse(p, q);
    return m;
}

Vector3f Transform::TransformPoint(const Vector3f& point)
{
    EnsureHierarchy();
    const TransformHierarchy& h = *m_TransformData.hierarchy;
    Vector3f p = point;
    // Starts at the transform's own slot, so its scale and rotation act on the point too; the
    // point (0, 0, 0) gives the world position.
    for (int32_t a = static_cast<int32_t>(m_TransformData.index); a != -1; a = h.parentIndex[a])
    {
        const TransformTRS& trs = h.localTRS[a];
        p = trs.position + RotateVectorByQuat(trs.rotation, Mul(trs.scale, p));
    }
    return p;
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point)
{
    EnsureHierarchy();
    Vector3f v = point;
    // Undoes each level in the reverse order of TransformPoint: translation, rotation, then scale.
    // Below a root at x = 10 with scale 2, the world x of 12 becomes 2 and then 1.
    ForEachFromRoot(*m_TransformData.hierarchy, m_TransformData.index, true, [&](const TransformTRS& trs) {
        v = RotateVectorByQuat(Conjugate(trs.rotation), v - trs.position);
        v = Vector3f(v.x * SafeReciprocal(trs.scale.x), v.y * SafeReciprocal(trs.scale.y), v.z * SafeReciprocal(trs.scale.z));
    });
    return v;
}

Vector3f Transform::TransformDirection(const Vector3f& direction)
{
    EnsureHierarchy();
    const TransformHierarchy& h = *m_TransformData.hierarchy;
    // The transform's own scale does not enter, not even its sign. From the ancestors just the
    // mirroring is taken, so the direction keeps its length.
    Vector3f d = RotateVectorByQuat(h.localTRS[m_TransformData.index].rotation, direction);
    for (int32_t a = h.parentIndex[m_TransformData.index]; a != -1; a = h.parentIndex[a])
    {
        const TransformTRS& trs = h.localTRS[a];
        const Vector3f tau(DirectionSign(trs.scale.x), DirectionSign(trs.scale.y), DirectionSign(trs.scale.z));
        d = RotateVectorByQuat(trs.rotation, Mul(tau, d));
    }
    return d;
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction)
{
    EnsureHierarchy();
    const TransformHierarchy& h = *m_TransformData.hierarchy;
    Vector3f d = direction;
    // The ancestors are undone from the root down, and the transform's own rotation last and
    // outside the walk, because its scale signs must not be applied. Each sign vector is its own
    // inverse, so the same values undo the mirroring.
    ForEachFromRoot(h, m_TransformData.index, false, [&](const TransformTRS& trs) {
        const Vector3f tau(DirectionSign(trs.scale.x), DirectionSign(trs.scale.y), DirectionSign(trs.scale.z));
        d = Mul(tau, RotateVectorByQuat(Conjugate(trs.rotation), d));
    });
    return RotateVectorByQuat(Conjugate(h.localTRS[m_TransformData.index].rotation), d);
}

// Expects the storage to exist, which its callers ensure first. A root has no ancestors to undo,
// so its position comes back unchanged; otherwise the result is the local position that yields the
// given world position, except along collapsed axes.
Vector3f Transform::WorldToParentPosition(const Vector3f& position)
{
    Vector3f v = position;
    ForEachFromRoot(*m_TransformData.hierarchy, m_TransformData.index, false, [&](const TransformTRS& trs) {
        v = RotateVectorByQuat(Conjugate(trs.rotation), v - trs.position);
        v = Vector3f(v.x * SafeReciprocal(trs.scale.x), v.y * SafeReciprocal(trs.scale.y), v.z * SafeReciprocal(trs.scale.z));
    });
    return v;
}

Quaternionf Transform::WorldToParentRotation(const Quaternionf& rotation)
{
    Quaternionf q = rotation;
    ForEachFromRoot(*m_TransformData.hierarchy, m_TransformData.index, false,
        [&](const TransformTRS& trs) { q = FixBySigns(trs.scale, Conjugate(trs.rotation) * q); });
    return q;
}

void Transform::SetPositionInternal(const Vector3f& position)
{
    EnsureHierarchy();
    // The change is judged on the resulting local position, and that is what the slot stores.
    // Unlike SetPosition this does not queue the hierarchy.
    if (StoreLocalPosition(WorldToParentPosition(position)))
        MarkChanged(m_TransformData.hierarchy->translationSystems);
}

void Transform::SetRotationInternal(const Quaternionf& rotation)
{
    EnsureHierarchy();
    if (StoreLocalRotation(WorldToParentRotation(rotation)))
    {
        const TransformHierarchy& h = *m_TransformData.hierarchy;
        MarkChanged(h.translationSystems | h.rotationSystems);
    }
}

void Transform::SetPosition(const Vector3f& position)
{
    EnsureHierarchy();
    if (StoreLocalPosition(WorldToParentPosition(position)))
    {
        MarkChanged(m_TransformData.hierarchy->translationSystems);
        QueueChanges();
    }
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    EnsureHierarchy();
    if (StoreLocalRotation(WorldToParentRotation(rotation)))
    {
        const TransformHierarchy& h = *m_TransformData.hierarchy;
        MarkChanged(h.translationSystems | h.rotationSystems);
        QueueChanges();
    }
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    EnsureHierarchy();
    const bool moved = StoreLocalPosition(WorldToParentPosition(position));
    // Both conversions read the ancestors' slots alone, so the position stored just before does
    // not influence the rotation.
    const bool turned = StoreLocalRotation(WorldToParentRotation(rotation));
    if (!moved && !turned)
        return;
    const TransformHierarchy& h = *m_TransformData.hierarchy;
    // Translation is marked even when just the rotation changed, since the descendants move with
    // it.
    MarkChanged(h.translationSystems | (turned ? h.rotationSystems : 0));
    QueueChanges();
}

// Takes the angle in radians and turns about an axis given in world space; the transform's own
// position stays where it is.
void Transform::RotateAround(const Vector3f& axis, float angle)
{
    const float length2 = SqrMagnitude(axis);
    // Makes the axis as long as the angle, so its own length does not matter and a negative angle
    // flips it: (0, 0, 2) with -π/2 gives (0, 0, -π/2). An axis of almost no length gives zero and
    // thereby no turn.
    const Vector3f v = length2 > 1e-30f ? axis * (angle / std::sqrt(length2)) : Vector3f(0.0f, 0.0f, 0.0f);
    const float a = Magnitude(v);
    Quaternionf turn = Quaternionf::Identity();
    // Protects the division by a below; a zero angle keeps the identity.
    if (a != 0.0f)
    {
        float s, c;
        SinCosHalfAngle(a * 0.5f, s, c);
        const Vector3f u = v * (s / a);
        turn = Quaternionf(u.x, u.y, u.z, c);
    }
    // The turn stands on the left of the current world rotation, which makes the axis a world
    // axis; on the right it would be a local one.
    SetRotation(turn * GetRotation());
}

uint32_t Transform::GetWorldTransformType()
{
    EnsureHierarchy();
    return ::GetWorldTransformType(*m_TransformData.hierarchy, m_TransformData.index);
}

// ---- tree links --------------------------------------------------------------------------------

Transform& Transform::GetRoot()
{
    Transform* t = this;
    for (int depth = 0; t->m_Father != nullptr; ++depth)
    {
        // Bounds the walk so that a circle of parents cannot hang it. The transform returned is
        // then just the last one reached and still has a parent.
        if (depth == kMaxHierarchyDepth)
        {
            ReportHierarchyTooDeep(*this);
            break;
        }
        t = t->m_Father;
    }
    return *t;
}

void Transform::ReportHierarchyTooDeep(const Transform& start)
{
    ErrorStringObject(Format("A walk up the transform hierarchy from this transform passed %d levels (the parents run in a circle?); it stops there",
                          kMaxHierarchyDepth).c_str(),
        start.GetInstanceID());
}

namespace
{
core::string CycleMemberName(const Transform& transform)
{
    if (const GameObject* go = transform.GetGameObject())
        return Format("'%s'", go->GetName());
    return Format("transform %d", transform.GetInstanceID());
}
} // namespace

void Transform::RefuseParentCycle()
{
    // Brent's search: `fast` runs ahead in steps that double; meeting `slow` means a circle, and
    // both are then on it. Without one the walk ends at the root.
    Transform* slow = this;
    // Starting one step ahead keeps the loop condition from being met at once, except when the
    // transform is its own parent, a circle of one.
    Transform* fast = m_Father;
    int power = 1;
    int length = 1;
    while (fast != nullptr && fast != slow)
    {
        // Moves slow up to fast after 1, 2, 4 and so on steps, so it ends up on the circle even
        // when this transform hangs below it. For A and B as each other's parents, starting at A:
        // slow becomes B, fast goes to A and then to B, and they meet after two steps.
        if (power == length)
        {
            slow = fast;
            power *= 2;
            length = 0;
        }
        fast = fast->m_Father;
        ++length;
    }
    if (fast == nullptr)
        return;
    // The members are collected before any link is cut, because this walk needs the parent links
    // that detaching clears. A transform that merely hangs below the circle is not among them and
    // keeps its parent.
    dynamic_array<Transform*> cycle(kMemTempAlloc);
    Transform* t = slow;
    do
    {
        cycle.push_back(t);
        t = t->m_Father;
    } while (t != slow);
    core::string names;
    for (Transform* member : cycle)
        names += CycleMemberName(*member) + " -> ";
    names += CycleMemberName(*cycle[0]);
    ErrorStringObject(Format("The loaded transforms' parents run in a circle (%s): each of them is loaded without a parent", names.c_str()).c_str(),
        GetInstanceID());
    for (Transform* member : cycle)
        member->DetachFromParentInternal();
}

void Transform::AttachChildInternal(Transform& child)
{
    // Detaching first keeps the child out of two lists at once. A child that already belongs to
    // this transform moves to the end of the list. Just the links change here; the slots in the
    // storage stay as they are.
    child.DetachFromParentInternal();
    m_Children.push_back(&child);
    child.m_Father = this;
}

void Transform::DetachFromParentInternal()
{
    if (m_Father == nullptr)
        return;
    dynamic_array<Transform*>& siblings = m_Father->m_Children;
    Transform** found = std::find(siblings.begin(), siblings.end(), this);
    // During loading the parent may not list this transform yet, so a missing entry is accepted
    // and the parent link is cleared all the same.
    if (found != siblings.end())
        siblings.erase(found);
    m_Father = nullptr;
}
