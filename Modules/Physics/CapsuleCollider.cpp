/*
 * Builds a capsule shape from a radius, a full height, an axis and a centre. Radius, height and
 * scale decide the geometry, while axis and centre decide the shape offset, so a change of axis
 * has to update both. All geometry passes through GetEffectiveRadiusAndHeight, used by Create for
 * a new shape and by ApplyGeometry for an existing one. The setters for radius, height and centre
 * refuse non-finite values, and every setter works without a shape, in which case the stored value
 * waits for Create.
 */
#include "Modules/Physics/CapsuleCollider.h"

#include <algorithm>
#include <cmath>

#include "Modules/Physics/ColliderGeometry.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/FieldTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Transform/Transform.h"

namespace CapsuleColliderDetail
{
const bool kCapsuleColliderAttached = AttachClassImplementation(ClassType::CapsuleCollider,
    ClassImplementation{&CapsuleCollider::Produce, static_cast<int32_t>(sizeof(CapsuleCollider)), nullptr, nullptr, nullptr});
} // namespace CapsuleColliderDetail

CapsuleCollider::CapsuleCollider(MemLabelId label) : Collider(label)
{
}

Object* CapsuleCollider::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(CapsuleCollider, label)(label);
}

const TypeRecord* CapsuleCollider::GetType() const
{
    return &ClassType::CapsuleCollider;
}

void CapsuleCollider::AfterLoad(int mode)
{
    // An existing shape was built from the values before the load, so each loaded value is pushed
    // again. The forced transform change is needed for the axis, which has no setter call here but
    // is part of the shape offset. A collider without a shape gets one from the base call.
    if (m_Shape != nullptr)
    {
        SetRadius(m_Radius);
        SetHeight(m_Height);
        SetCenter(m_Center);
        TransformChanged(true);
    }
    Collider::AfterLoad(mode);
}

void CapsuleCollider::Reset()
{
    Collider::Reset();
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Direction = 1;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void CapsuleCollider::ResetFromSiblings()
{
    AABB bounds;
    bool staticallyCombined = false;
    if (GetSiblingRendererLocalBounds(*this, bounds, staticallyCombined))
    {
        // The capsule is taken to stand along y, so its radius must cover the wider of the x and z
        // extents: extents of (0.5, 1, 0.3) give radius 0.5 and height 2.
        SetRadius(std::max(bounds.m_Extent.x, bounds.m_Extent.z));
        SetHeight(2.0f * bounds.m_Extent.y);
        SetCenter(bounds.m_Center);
    }
    else
    {
        SetRadius(0.5f);
        SetHeight(1.0f);
        SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
    }
    m_Direction = 1;
    TransformChanged(true);
}

template<class TransferFunction>
void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Collider::Transfer(transfer);
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        return;
    }
    else if constexpr (TransferFunction::IsReading())
    {
        TransferField(transfer, m_Radius, "m_Radius");
        TransferField(transfer, m_Height, "m_Height");
        // The direction is read without a repair: a value outside 0 to 2 is treated as the x axis
        // both when measuring and when turning the capsule.
        TransferField(transfer, m_Direction, "m_Direction", static_cast<TransferMetaFlags>(0x800000));
        TransferField(transfer, m_Center, "m_Center", kMetaVectorValue);
        core::string notes;
        RepairStoredFloat(m_Radius, 0.5f, "m_Radius", notes);
        RepairStoredFloat(m_Height, 1.0f, "m_Height", notes);
        RepairStoredVector(m_Center, Vector3f(0.0f, 0.0f, 0.0f), "m_Center", notes);
        ReportStoredRepairs(*this, notes);
    }
    else
    {
        transfer.Transfer(m_Radius, "m_Radius");
        transfer.Transfer(m_Height, "m_Height");
        transfer.Transfer(m_Direction, "m_Direction", static_cast<TransferMetaFlags>(0x800000));
        transfer.Transfer(m_Center, "m_Center", kMetaVectorValue);
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(CapsuleCollider)

Quaternionf CapsuleCollider::AxisRotation(int direction)
{
    // A quarter turn about z takes the kit's x axis onto the y line, and the one below, about y,
    // takes it onto the z line. Both ends of a capsule are alike, so the sign of the turn makes no
    // difference.
    if (direction == 1)
        return Quaternionf(-0.0f, -0.0f, -0.70710677f, 0.70710677f);
    if (direction == 2)
        return Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

void CapsuleCollider::GetEffectiveRadiusAndHeight(float& radius, float& cylinderHeight, const Vector3f& extraScale)
{
    Transform* transform = GetTransformPtr();
    const Vector3f lossy = transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
    const float s[3] = {lossy.x * extraScale.x, lossy.y * extraScale.y, lossy.z * extraScale.z};
    // An axis outside 0-2 measures along x, as its (identity) turn places it.
    const int i = m_Direction >= 0 && m_Direction <= 2 ? m_Direction : 0;
    // The two axes across the capsule are found by wrapping round: for direction 1 they are 2 and
    // 0. The larger scale wins, since a capsule has one radius, and fabs makes mirrored scale act
    // like positive scale.
    const float a = std::fabs(s[(i + 1) % 3]);
    const float b = std::fabs(s[(i + 2) % 3]);
    float r = m_Radius * std::max(a, b);
    // The stored height includes both round caps, so two radii come off. Radius 0.5 and height 2
    // at scale 1 leave a cylinder of 1; height 1 leaves 0, which is raised to kMinSize and gives
    // almost a sphere.
    float h = std::max(std::fabs(m_Height * s[i]), kMinSize) - 2.0f * r;
    h = h < kMinSize ? kMinSize : h;
    r = r < kMinSize ? kMinSize : r;
    radius = r;
    cylinderHeight = h;
}

void CapsuleCollider::Create(const IPhysicsBody* skip)
{
    if (m_Shape != nullptr)
        Cleanup();
    float radius = 0.0f, height = 0.0f;
    GetEffectiveRadiusAndHeight(radius, height);
    // The kit takes half the cylinder's height, so the cylinder of 1 from a radius of 0.5 and a
    // height of 2 is passed as 0.5.
    const PhysicsKit::Geometry geometry = PhysicsKit::Geometry::Capsule(radius, height * 0.5f);
    if (!CheckColliderGeometry(*this, geometry))
        return;
    CreateShapeAndActor(geometry, skip);
}

void CapsuleCollider::ApplyGeometry()
{
    if (m_Shape == nullptr)
        return;
    float radius = 0.0f, height = 0.0f;
    GetEffectiveRadiusAndHeight(radius, height);
    const PhysicsKit::Geometry geometry = PhysicsKit::Geometry::Capsule(radius, height * 0.5f);
    // Refused geometry leaves the shape as it was, while the stored fields keep the new values.
    if (!CheckColliderGeometry(*this, geometry))
        return;
    m_Shape->setGeometry(geometry);
    UpdateAttachedBodyMass();
}

void CapsuleCollider::ScaleChanged()
{
    ApplyGeometry();
}

ColliderShapeOffset CapsuleCollider::GetShapeOffset() const
{
    // The capsule's axis turns the kit's capsule (along x) onto the chosen direction.
    ColliderShapeOffset offset;
    offset.center = m_Center;
    offset.rotation = AxisRotation(m_Direction);
    return offset;
}

void CapsuleCollider::SetRadius(float radius)
{
    if (!std::isfinite(radius))
    {
        ErrorStringObject("CapsuleCollider radius must be finite", GetInstanceID());
        return;
    }
    m_Radius = radius;
    ApplyGeometry();
}

void CapsuleCollider::SetHeight(float height)
{
    if (!std::isfinite(height))
    {
        ErrorStringObject("CapsuleCollider height must be finite", GetInstanceID());
        return;
    }
    m_Height = height;
    ApplyGeometry();
}

void CapsuleCollider::SetDirection(int direction)
{
    m_Direction = direction;
    // The axis selects which scale applies to the height and which to the radius, so the geometry
    // changes under non-uniform scale. The turn itself is in the shape offset and needs the forced
    // transform change that follows.
    ApplyGeometry();
    if (m_Shape != nullptr)
        TransformChanged(true);
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    if (!IsFiniteVector(center))
    {
        ErrorStringObject("CapsuleCollider center must be finite", GetInstanceID());
        return;
    }
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(true);
}
