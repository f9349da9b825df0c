/*
 * Keeps a kit sphere in step with a stored radius and centre. Both Create and ScaleChanged derive
 * the geometry from GetEffectiveRadius and check it before use; the centre travels separately,
 * through the shape offset. The setters store the value first and then update a live shape, so
 * loading and resetting from siblings can reuse them. Without a shape they merely store, and
 * Create picks the values up later.
 */
#include "Modules/Physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

#include "Modules/Physics/ColliderGeometry.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/FieldTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Transform/Transform.h"

namespace SphereColliderDetail
{
// Runs during static initialisation and gives the class record its factory and object size.
const bool kSphereColliderAttached = AttachClassImplementation(ClassType::SphereCollider,
    ClassImplementation{&SphereCollider::Produce, static_cast<int32_t>(sizeof(SphereCollider)), nullptr, nullptr, nullptr});
} // namespace SphereColliderDetail

SphereCollider::SphereCollider(MemLabelId label) : Collider(label)
{
}

Object* SphereCollider::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(SphereCollider, label)(label);
}

const TypeRecord* SphereCollider::GetType() const
{
    return &ClassType::SphereCollider;
}

void SphereCollider::AfterLoad(int mode)
{
    // Loading over a live collider has changed the fields but not the kit shape; passing them
    // through the setters pushes them into it.
    if (m_Shape != nullptr)
    {
        SetRadius(m_Radius);
        SetCenter(m_Center);
    }
    Collider::AfterLoad(mode);
}

void SphereCollider::Reset()
{
    Collider::Reset();
    // Written directly, so an existing shape is not updated here.
    m_Radius = 0.5f;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void SphereCollider::ResetFromSiblings()
{
    AABB bounds;
    bool staticallyCombined = false;
    if (GetSiblingRendererLocalBounds(*this, bounds, staticallyCombined))
    {
        // Half extents of (1, 2, 0.5) give radius 2: the sphere spans the longest side, though box
        // corners may stick out.
        SetRadius(std::max(bounds.m_Extent.x, std::max(bounds.m_Extent.y, bounds.m_Extent.z)));
        SetCenter(bounds.m_Center);
        return;
    }
    SetRadius(0.5f);
    SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
}

template<class TransferFunction>
void SphereCollider::Transfer(TransferFunction& transfer)
{
    Collider::Transfer(transfer);
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        // Radius and centre hold no object references, so a remapping pass has nothing more to
        // visit.
        return;
    }
    else if constexpr (TransferFunction::IsReading())
    {
        TransferField(transfer, m_Radius, "m_Radius");
        TransferField(transfer, m_Center, "m_Center", kMetaVectorValue);
        core::string notes;
        // Stored values bypass the setters' finite checks, so they are repaired here, with the
        // defaults as fallback.
        RepairStoredFloat(m_Radius, 0.5f, "m_Radius", notes);
        RepairStoredVector(m_Center, Vector3f(0.0f, 0.0f, 0.0f), "m_Center", notes);
        ReportStoredRepairs(*this, notes);
    }
    else
    {
        transfer.Transfer(m_Radius, "m_Radius");
        transfer.Transfer(m_Center, "m_Center", kMetaVectorValue);
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(SphereCollider)

float SphereCollider::GetEffectiveRadius(const Vector3f& extraScale)
{
    Transform* transform = GetTransformPtr();
    const Vector3f s = transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
    // A sphere cannot stretch unevenly, so the largest axis wins: radius 0.5 under scale (2, -3,
    // 1) gives 1.5.
    const float largest = std::max(std::fabs(s.x * extraScale.x), std::max(std::fabs(s.y * extraScale.y), std::fabs(s.z * extraScale.z)));
    const float r = std::fabs(m_Radius) * largest;
    // A zero radius or scale still yields a positive sphere.
    return r < kMinRadius ? kMinRadius : r;
}

void SphereCollider::Create(const IPhysicsBody* skip)
{
    // Creating again replaces the old shape. If the geometry check then fails, the collider is
    // left with none.
    if (m_Shape != nullptr)
        Cleanup();
    const PhysicsKit::Geometry geometry = PhysicsKit::Geometry::Sphere(GetEffectiveRadius());
    if (!CheckColliderGeometry(*this, geometry))
        return;
    CreateShapeAndActor(geometry, skip);
}

void SphereCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    const PhysicsKit::Geometry geometry = PhysicsKit::Geometry::Sphere(GetEffectiveRadius());
    // A refused size leaves the previous geometry in place.
    if (!CheckColliderGeometry(*this, geometry))
        return;
    m_Shape->setGeometry(geometry);
    // Must follow setGeometry, since the mass is to reflect the new size.
    UpdateAttachedBodyMass();
}

ColliderShapeOffset SphereCollider::GetShapeOffset() const
{
    ColliderShapeOffset offset;
    offset.center = m_Center;
    return offset;
}

void SphereCollider::SetRadius(float radius)
{
    // A refused value leaves the old radius and shape as they were.
    if (!std::isfinite(radius))
    {
        ErrorStringObject("SphereCollider radius must be finite", GetInstanceID());
        return;
    }
    m_Radius = radius;
    ScaleChanged();
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    if (!IsFiniteVector(center))
    {
        ErrorStringObject("SphereCollider center must be finite", GetInstanceID());
        return;
    }
    m_Center = center;
    // The centre is part of the shape's placement, not its geometry. The update is forced because
    // the transform itself has not moved.
    if (m_Shape != nullptr)
        TransformChanged(true);
}
