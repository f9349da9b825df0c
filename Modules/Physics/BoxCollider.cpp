/*
 * Turns a stored size and centre into a box shape and keeps the two in step. Size and transform
 * scale go into the geometry, which Create builds and ScaleChanged replaces on the living shape;
 * the centre goes into the shape offset, which the base class uses when it places the shape. The
 * setters refuse non-finite input, store the value and then push it to the shape if there is one.
 * Two warning entries live inside the collider and are linked into the physics manager's queue, so
 * they must be unlinked before the collider goes away.
 */
#include "Modules/Physics/BoxCollider.h"

#include <algorithm>
#include <cmath>

#include "Modules/Physics/ColliderGeometry.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/FieldTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"

namespace BoxColliderDetail
{
// Runs during static initialisation, before any collider is produced through the class record; the
// constant itself is not read here.
const bool kBoxColliderAttached = AttachClassImplementation(ClassType::BoxCollider,
    ClassImplementation{&BoxCollider::Produce, static_cast<int32_t>(sizeof(BoxCollider)), nullptr, nullptr, nullptr});

const char* const kNegativeScaleText =
    "BoxColliders does not support negative scale or size.\nThe effective box size has been forced positive and is likely to give "
    "unexpected collision geometry.\nIf you absolutely need to use negative scaling you can use the convex MeshCollider.";
const char* const kStaticCombinedText =
    "BoxColliders created at Runtime does not work well with Statically Combined meshes.\nStatically Combined meshes cannot be expected "
    "to have the same size as the original Mesh.\nPlease either add the BoxColliders in the Editor or avoid setting the GameObject to "
    "Static.";
} // namespace BoxColliderDetail

// Both warnings get their text and context once, here, so that queueing one later only has to link
// it.
BoxCollider::BoxCollider(MemLabelId label) : Collider(label)
{
    m_NegativeScaleWarning.message = BoxColliderDetail::kNegativeScaleText;
    m_NegativeScaleWarning.context = this;
    m_StaticCombinedWarning.message = BoxColliderDetail::kStaticCombinedText;
    m_StaticCombinedWarning.context = this;
}

BoxCollider::~BoxCollider()
{
    // The queue links to members of this object, so an entry still linked after destruction would
    // point into freed memory.
    UnlinkWarnings();
}

Object* BoxCollider::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(BoxCollider, label)(label);
}

const TypeRecord* BoxCollider::GetType() const
{
    return &ClassType::BoxCollider;
}

void BoxCollider::UnlinkWarnings()
{
    m_NegativeScaleWarning.link.RemoveFromList();
    m_StaticCombinedWarning.link.RemoveFromList();
}

void BoxCollider::CleanupOnMainThread()
{
    UnlinkWarnings();
    Collider::CleanupOnMainThread();
}

void BoxCollider::AfterLoad(int mode)
{
    // Loading writes the fields directly, past the setters, so an existing shape still has the old
    // geometry and pose. Passing the members to their own setters pushes them. Without a shape
    // nothing is needed here, because the base call creates one from the loaded fields.
    if (m_Shape != nullptr)
    {
        SetSize(m_Size);
        SetCenter(m_Center);
    }
    Collider::AfterLoad(mode);
}

void BoxCollider::Reset()
{
    Collider::Reset();
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
}

void BoxCollider::ResetFromSiblings()
{
    AABB bounds;
    bool staticallyCombined = false;
    if (GetSiblingRendererLocalBounds(*this, bounds, staticallyCombined))
    {
        // Bounds hold half extents while the collider stores full size: an extent of (1, 2, 0.5)
        // gives a size of (2, 4, 1).
        SetSize(bounds.m_Extent * 2.0f);
        SetCenter(bounds.m_Center);
        // An entry left from an earlier reset is taken out first, so the warning is pending only
        // if this renderer is statically combined.
        m_StaticCombinedWarning.link.RemoveFromList();
        PhysicsManager* manager = GetPhysicsManagerIfExists();
        if (staticallyCombined && m_Shape != nullptr && manager != nullptr)
            manager->QueueDeferredWarning(m_StaticCombinedWarning);
        return;
    }
    SetSize(Vector3f(1.0f, 1.0f, 1.0f));
    SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
}

template<class TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    Collider::Transfer(transfer);
    transfer.SetVersion(kClassVersion);
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        // The box adds no object references of its own, so the remap pass ends after the base
        // class fields.
        return;
    }
    else if constexpr (TransferFunction::IsReading())
    {
        // Data of another version holds half extents instead of the full size: stored extents of
        // (0.5, 1, 2) load as a size of (1, 2, 4). Writing always uses the full size.
        if (!transfer.IsCurrentVersion())
        {
            Vector3f extents = m_Size * 0.5f;
            TransferField(transfer, extents, "m_Extents", kMetaVectorValue);
            m_Size = extents * 2.0f;
        }
        else
        {
            TransferField(transfer, m_Size, "m_Size", kMetaVectorValue);
        }
        TransferField(transfer, m_Center, "m_Center", kMetaVectorValue);
        core::string notes;
        // Stored values bypass the finite checks in the setters, so they are repaired here, with
        // the same defaults as Reset.
        RepairStoredVector(m_Size, Vector3f(1.0f, 1.0f, 1.0f), "m_Size", notes);
        RepairStoredVector(m_Center, Vector3f(0.0f, 0.0f, 0.0f), "m_Center", notes);
        ReportStoredRepairs(*this, notes);
    }
    else
    {
        transfer.Transfer(m_Size, "m_Size", kMetaVectorValue);
        transfer.Transfer(m_Center, "m_Center", kMetaVectorValue);
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(BoxCollider)

Vector3f BoxCollider::GetEffectiveHalfExtents(const Vector3f& extraScale)
{
    Transform* transform = GetTransformPtr();
    const Vector3f s = transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
    // Size (2, 2, 2) under scale (1, -3, 0) gives (1, -3, 0). The sign is then dropped and the
    // zero raised to the minimum, so the result is (1, 3, kMinHalfExtent).
    float h[3] = {m_Size.x * (s.x * extraScale.x) * 0.5f, m_Size.y * (s.y * extraScale.y) * 0.5f, m_Size.z * (s.z * extraScale.z) * 0.5f};
    bool negative = false;
    for (float& v : h)
    {
        if (v < 0.0f)
        {
            v = -v;
            negative = true;
        }
    }
    if (negative && m_Shape != nullptr)
    {
        if (PhysicsManager* manager = GetPhysicsManagerIfExists())
            manager->QueueDeferredWarning(m_NegativeScaleWarning);
    }
    // NaN stays NaN (and is refused by the callers); everything else is raised to the minimum.
    for (float& v : h)
        v = v < kMinHalfExtent ? kMinHalfExtent : v;
    return Vector3f(h[0], h[1], h[2]);
}

void BoxCollider::Create(const IPhysicsBody* skip)
{
    if (m_Shape != nullptr)
        Cleanup();
    const PhysicsKit::Geometry geometry = PhysicsKit::Geometry::Box(ToKitVec(GetEffectiveHalfExtents()));
    // On refusal the old shape is already gone, so the collider is left without one; ScaleChanged,
    // in contrast, keeps its previous geometry.
    if (!CheckColliderGeometry(*this, geometry))
        return;
    CreateShapeAndActor(geometry, skip);
}

void BoxCollider::Cleanup()
{
    UnlinkWarnings();
    Collider::Cleanup();
}

void BoxCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    const PhysicsKit::Geometry geometry = PhysicsKit::Geometry::Box(ToKitVec(GetEffectiveHalfExtents()));
    if (!CheckColliderGeometry(*this, geometry))
        return;
    m_Shape->setGeometry(geometry);
    // The body's mass and inertia depend on the shapes attached to it, so they are computed again
    // after the geometry changed.
    UpdateAttachedBodyMass();
}

ColliderShapeOffset BoxCollider::GetShapeOffset() const
{
    ColliderShapeOffset offset;
    offset.center = m_Center;
    return offset;
}

void BoxCollider::SetSize(const Vector3f& size)
{
    if (!IsFiniteVector(size))
    {
        ErrorStringObject("BoxCollider size must be finite", GetInstanceID());
        return;
    }
    if (size.x != m_Size.x || size.y != m_Size.y || size.z != m_Size.z)
        m_Size = size;
    // Runs even when the size is unchanged, because AfterLoad passes the stored size itself to
    // have it applied to the shape.
    ScaleChanged();
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    if (!IsFiniteVector(center))
    {
        ErrorStringObject("BoxCollider center must be finite", GetInstanceID());
        return;
    }
    if (center.x != m_Center.x || center.y != m_Center.y || center.z != m_Center.z)
        m_Center = center;
    // The forced change also renews the offset held in the shape table; a plain one would leave
    // the old centre there.
    if (m_Shape != nullptr)
        TransformChanged(true);
}
