/*
 * Connects the component's stored settings to a body in the 2D physics engine. CreateBody builds
 * the engine body from those settings and the transform's pose, AfterLoad applies them again to a
 * live body, and Deactivate hands the colliders on and destroys the body. Most setters store their
 * value first and touch the engine only when m_Body exists, so settings survive without a body.
 * MoveRotation and SetVelocityOverride replace the velocity temporarily and save the real one in
 * m_Interpolation; ApplyPendingOverrides puts it and the drag back. Mass recomputation in the
 * engine can call back into UpdateConstraints, which rebuilds the joints that freeze an axis.
 */
#include "Modules/Physics2D/Rigidbody2D.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/Engine/b2Fixture.h"
#include "Modules/Physics2D/Engine/b2WheelJoint.h"
#include "Modules/Physics2D/Engine/b2World.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Runtime/BaseClasses/BuiltinMessages.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Core/String.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"

namespace Rigidbody2DDetail
{
constexpr float kRadiansToDegrees = 57.29578f;
// Compared with the squared linear speed but with the plain angular speed, so the linear limit is
// about 0.000345 units per second while the angular one is 0.000000119 radians per second.
constexpr float kRestSpeed = 0.00000011920929f;
constexpr float kGravityScaleTolerance = 0.000001f;

// The initialiser is run for its side effect: the class is attached during static initialisation,
// and the bool only gives that call a place to live.
const bool kRigidbody2DAttached = AttachClassImplementation(ClassType::Rigidbody2D,
    ClassImplementation{&Rigidbody2D::Produce, static_cast<int32_t>(sizeof(Rigidbody2D)), &Rigidbody2D::InitializeClass, nullptr,
        &Rigidbody2D::CleanupClass});

// Forces a stored float into [low, high] and returns whether it changed. Only a NaN adds a note;
// an out-of-range value is clamped silently, so infinity becomes the nearer bound.
bool RepairFloat(float& value, float reset, float low, float high, const char* name, core::string& notes)
{
    const float before = value;
    // NaN has to go before the clamp: its comparisons with both bounds are false, so std::clamp
    // would hand it back unchanged.
    if (std::isnan(value))
    {
        value = reset;
        notes += Format(" %s NaN reset;", name);
    }
    value = std::clamp(value, low, high);
    // Also true for a repaired NaN, because NaN compares unequal to everything.
    return before != value;
}

// A sleeping body is skipped by the step, so it is woken to have its contacts looked at again
// under the new layers.
void OnLayersChanged(Object* receiver, int, MessageData&)
{
    Rigidbody2D& body = *static_cast<Rigidbody2D*>(receiver);
    if (body.GetBody() != nullptr)
        body.GetBody()->SetAwake(true);
}

// Applies an animator's root motion to the body. Kinematic bodies are placed directly at the new
// pose; dynamic ones get a velocity that covers the motion, so they still collide on the way.
// didApply makes sure one motion record is used once, and it stays unset when there is no body or
// the body is static, leaving the motion to another receiver.
void OnAnimatorMove(Object* receiver, int, MessageData& data)
{
    Rigidbody2D& rb = *static_cast<Rigidbody2D*>(receiver);
    Rigidbody2DRootMotion* motion = static_cast<Rigidbody2DRootMotion*>(data.pointerValue);
    physics2d::b2Body* body = rb.GetBody();
    if (motion == nullptr || body == nullptr || motion->didApply || rb.GetBodyType() == Rigidbody2D::kStatic)
        return;
    if (rb.GetBodyType() == Rigidbody2D::kKinematic)
    {
        const physics2d::b2Vec2 p = body->GetPosition();
        body->SetTransform(physics2d::b2Vec2(p.x + motion->deltaPosition.x, p.y + motion->deltaPosition.y),
            ZAngleOfRotation(motion->targetRotation));
    }
    else
    {
        PhysicsManager2D* manager = GetPhysicsManager2D();
        // The weight of physics in the vertical motion: 1 leaves gravity and the current fall
        // speed alone, 0 gives the vertical axis wholly to the animation.
        const float w = motion->gravityWeight;
        if (rb.GetGravityScale() > 0.0f && manager != nullptr && manager->GetWorld() != nullptr)
        {
            const physics2d::b2Vec2 g = manager->GetWorld()->GetGravity();
            // A counterforce that cancels the share of gravity not wanted. With weight 0.25, scale
            // 1 and mass 2 the factor is -1.5, which takes away three quarters of the pull of 2 *
            // g.
            const float k = rb.GetGravityScale() * body->GetMass() * -(1.0f - w);
            body->m_force += physics2d::b2Vec2(g.x * k, g.y * k);
        }
        const float inverseDelta = motion->inverseFrameDelta;
        // Displacement over one frame turned into a velocity: a delta of 0.1 with an inverse frame
        // time of 50 gives 5 units per second.
        Vector3f delta(motion->deltaPosition.x * inverseDelta, motion->deltaPosition.y * inverseDelta, 0.0f);
        Transform* transform = rb.GetTransformPtr();
        const physics2d::b2Vec2 current = body->GetLinearVelocity();
        Vector3f velocity = delta;
        if (transform != nullptr)
        {
            // The blend is done in the transform's own axes, so "vertical" means the character's
            // up direction even when it is rotated. Local x comes from the animation alone.
            Vector3f localDelta = transform->InverseTransformDirection(delta);
            const Vector3f localCurrent = transform->InverseTransformDirection(Vector3f(current.x, current.y, 0.0f));
            localDelta.y = w * localCurrent.y + (1.0f - w) * localDelta.y;
            velocity = transform->TransformDirection(localDelta);
        }
        if (velocity.x != 0.0f || velocity.y != 0.0f)
            body->SetAwake(true);
        body->SetLinearVelocity(physics2d::b2Vec2(velocity.x, velocity.y));
        // MoveRotation takes degrees, while ZAngleOfRotation gives radians as used by SetTransform
        // above. The turn becomes an angular velocity override, unlike the linear velocity, which
        // is set for good.
        rb.MoveRotation(ZAngleOfRotation(motion->targetRotation) * kRadiansToDegrees);
    }
    body->SetAwake(true);
    motion->didApply = true;
}
} // namespace Rigidbody2DDetail

// Every value other than dynamic and kinematic becomes a static engine body.
physics2d::b2BodyType ToEngineBodyType(int32_t type)
{
    switch (type)
    {
    case Rigidbody2D::kDynamic: return physics2d::b2_dynamicBody;
    case Rigidbody2D::kKinematic: return physics2d::b2_kinematicBody;
    default: return physics2d::b2_staticBody;
    }
}

Rigidbody2D::Rigidbody2D(MemLabelId label) : Component(label)
{
}

Rigidbody2D::~Rigidbody2D()
{
}

// The object is allocated with 16-byte alignment; the creation mode makes no difference here.
Object* Rigidbody2D::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW_ALIGNED(Rigidbody2D, label, 16)(label);
}

const TypeRecord* Rigidbody2D::GetType() const
{
    return &ClassType::Rigidbody2D;
}

void Rigidbody2D::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(&ClassType::Rigidbody2D, kLayersChanged, &Rigidbody2DDetail::OnLayersChanged, nullptr);
    handler.RegisterMessageCallback(&ClassType::Rigidbody2D, kAnimatorMoveBuiltin, &Rigidbody2DDetail::OnAnimatorMove,
        &MessageParameterType::RootMotionData);
}

void Rigidbody2D::CleanupClass()
{
}

void Rigidbody2D::Reset()
{
    Component::Reset();
    m_Mass = 1.0f;
    m_LinearDrag = 0.0f;
    m_AngularDrag = 0.05f;
    m_GravityScale = 1.0f;
    m_Simulated = true;
    m_UseAutoMass = false;
    m_UseFullKinematicContacts = false;
    m_Constraints = 0;
    m_Interpolate = kInterpolateNone;
    m_SleepingMode = kStartAwake;
    m_CollisionDetection = 0;
    m_BodyType = kDynamic;
    m_Material = PPtr<PhysicsMaterial2D>();
}

// Repairs values read from storage before they reach the engine: floats are clamped to their
// ranges and out-of-range enum values fall back to the defaults that Reset also uses. All NaN
// repairs are gathered into a single warning.
void Rigidbody2D::CheckConsistency()
{
    Component::CheckConsistency();
    using Rigidbody2DDetail::RepairFloat;
    core::string notes;
    RepairFloat(m_Mass, 1.0f, kMinMass, kMaxMass, "m_Mass", notes);
    RepairFloat(m_LinearDrag, 0.0f, 0.0f, kMaxDrag, "m_LinearDrag", notes);
    RepairFloat(m_AngularDrag, 0.05f, 0.0f, kMaxDrag, "m_AngularDrag", notes);
    RepairFloat(m_GravityScale, 1.0f, -kMaxGravityScale, kMaxGravityScale, "m_GravityScale", notes);
    // Unsigned comparisons: negative values count as large.
    if (static_cast<uint32_t>(m_Interpolate) >= 3u)
        m_Interpolate = kInterpolateNone;
    if (static_cast<uint32_t>(m_SleepingMode) >= 3u)
        m_SleepingMode = kStartAwake;
    if (static_cast<uint32_t>(m_CollisionDetection) >= 2u)
        m_CollisionDetection = 0;
    if (static_cast<uint32_t>(m_BodyType) >= 4u)
        m_BodyType = kDynamic;
    if (!notes.empty())
        WarningStringObject(Format("Rigidbody2D repaired stored data:%s", notes.c_str()), GetInstanceID());
}

// One routine for reading, writing and reference remapping. The order of the calls is the stored
// layout, so fields must not be moved without a version step.
template<class TransferFunction>
void Rigidbody2D::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.SetVersion(4);
    // The material is the only object reference among the fields, so remapping needs nothing else.
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        transfer.Transfer(m_Material, "m_Material");
        return;
    }
    else
    {
        if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
        {
            // Data up to version 3 held a bool in place of the body type. It is converted before
            // m_BodyType is transferred, so a stored m_BodyType still has the last word. The bool
            // starts from the current type, and a missing field changes nothing.
            if (transfer.IsVersionSmallerOrEqual(3))
            {
                bool kinematic = m_BodyType == kKinematic;
                if (ReadOptionalBool(transfer, "m_IsKinematic", kinematic))
                    m_BodyType = kinematic ? kKinematic : kDynamic;
            }
        }
        transfer.Transfer(m_BodyType, "m_BodyType", kMetaObjectReference);
        transfer.Transfer(m_Simulated, "m_Simulated");
        transfer.Transfer(m_UseFullKinematicContacts, "m_UseFullKinematicContacts");
        transfer.Transfer(m_UseAutoMass, "m_UseAutoMass");
        // The three bools above take three bytes; aligning brings the floats back to a four-byte
        // boundary.
        transfer.Align();
        transfer.Transfer(m_Mass, "m_Mass");
        transfer.Transfer(m_LinearDrag, "m_LinearDrag");
        transfer.Transfer(m_AngularDrag, "m_AngularDrag");
        transfer.Transfer(m_GravityScale, "m_GravityScale");
        transfer.Transfer(m_Material, "m_Material");
        transfer.Transfer(m_Interpolate, "m_Interpolate");
        transfer.Transfer(m_SleepingMode, "m_SleepingMode");
        transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
        if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
        {
            // Version 1 data stored frozen rotation as its own bool. It is folded into the one
            // constraint flag and leaves the other bits as they were; this must happen before
            // m_Constraints is read below.
            if (transfer.IsVersionSmallerOrEqual(1))
            {
                bool fixedAngle = (m_Constraints & kFreezeRotation) != 0;
                if (ReadOptionalBool(transfer, "m_FixedAngle", fixedAngle))
                    m_Constraints = fixedAngle ? (m_Constraints | kFreezeRotation) : (m_Constraints & ~kFreezeRotation);
            }
        }
        transfer.Transfer(m_Constraints, "m_Constraints", kMetaLayerMask | kMetaObjectReference);
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(Rigidbody2D)

Transform* Rigidbody2D::GetTransformPtr() const
{
    return m_GameObject != nullptr ? m_GameObject->QueryTransform() : nullptr;
}

// Builds the engine body; does nothing without a world or when a body already exists, so repeated
// calls are harmless.
void Rigidbody2D::CreateBody()
{
    PhysicsManager2D* manager = GetPhysicsManager2D();
    if (manager == nullptr || manager->GetWorld() == nullptr || m_Body != nullptr)
        return;
    physics2d::b2BodyDef def;
    def.type = ToEngineBodyType(m_BodyType);
    def.bullet = m_CollisionDetection == 1;
    def.linearDamping = m_LinearDrag;
    def.angularDamping = m_AngularDrag;
    def.gravityScale = m_GravityScale;
    def.fixedRotation = (m_Constraints & kFreezeRotation) != 0;
    def.active = m_Simulated;
    // A static body starts asleep whatever the sleeping mode says; the mode counts only for bodies
    // that can move.
    if (def.type == physics2d::b2_staticBody)
    {
        def.allowSleep = true;
        def.awake = false;
    }
    else
    {
        def.allowSleep = m_SleepingMode != kNeverSleep;
        def.awake = m_SleepingMode != kStartAsleep;
    }
    // The way back from an engine body to its component.
    def.userData = this;
    Rigidbody2DPose pose;
    if (Transform* transform = GetTransformPtr())
        transform->GetPositionAndRotation(pose.position, pose.rotation);
    def.position = physics2d::b2Vec2(pose.position.x, pose.position.y);
    def.angle = ZAngleOfRotation(pose.rotation);
    // ResetInterpolationPoses copies from lastSeen, so it has to hold the starting pose before
    // anything resets the poses.
    m_Interpolation.lastSeen = pose;
    m_Body = manager->GetWorld()->CreateBody(&def);
    // On refusal the component stays without a body and is not entered in the manager's lists; the
    // other methods all cope with a null m_Body.
    if (m_Body == nullptr)
    {
        ErrorStringObject("Rigidbody2D: the world refused the body (its transform is not finite).", GetInstanceID());
        return;
    }
    // The owner is set first so that the recomputation right after it already goes through this
    // component.
    m_Body->SetMassOwner(&m_MassOwner);
    m_Body->ResetMassData();
    m_Interpolation.valid = false;
    m_Interpolation.current = pose;
    m_Interpolation.previous = pose;
    manager->AddToDepthList(*this);
    manager->SetTransformInterest(*this, true);
    FindParentRigidbody(nullptr);
}

// The bits of mode select the work. Mode 0 applies the settings and refreshes the colliders; 8
// applies the settings including the starting sleep state; 4 skips the settings but attaches the
// colliders below again and refreshes them; 16 does the settings and the refresh.
void Rigidbody2D::AfterLoad(int mode)
{
    Component::AfterLoad(mode);
    if (m_GameObject != nullptr && m_GameObject->IsActive() && m_Body == nullptr)
        CreateBody();
    if (m_Body != nullptr && (mode & (1 | 2 | 4)) == 0)
    {
        m_Body->SetActive(m_Simulated);
        // Forced, because m_BodyType already holds the loaded value and would look unchanged
        // although the engine body may still have the old type.
        SetBodyType(m_BodyType, true);
        // SetMass refuses with a warning under auto-mass, so that case recomputes directly.
        if (m_UseAutoMass)
            m_Body->ResetMassData();
        else
            SetMass(m_Mass);
        m_LinearDrag = std::clamp(m_LinearDrag, 0.0f, kMaxDrag);
        m_AngularDrag = std::clamp(m_AngularDrag, 0.0f, kMaxDrag);
        // While an override is pending the engine damping is deliberately zero; the loaded drag
        // then reaches the body when ApplyPendingOverrides ends the override.
        if (!m_Interpolation.velocityOverridePending)
            m_Body->m_linearDamping = m_LinearDrag;
        if (!m_Interpolation.angularOverridePending)
            m_Body->m_angularDamping = m_AngularDrag;
        SetGravityScale(m_GravityScale);
        ResetInterpolationPoses(true);
        m_Body->SetBullet(m_CollisionDetection == 1);
        SetSleepMode(m_SleepingMode);
        if (m_SleepingMode == kNeverSleep)
            m_Body->SetAwake(true);
        else if ((mode & 8) != 0)
            m_Body->SetAwake(m_SleepingMode != kStartAsleep);
    }
    if ((mode & 4) != 0 && m_GameObject != nullptr)
    {
        // Colliders of this object and its descendants attach again; rigid bodies below find
        // their parent again (stopping below each rigid body found).
        dynamic_array<Transform*> stack(kMemTempAlloc);
        if (Transform* t = GetTransformPtr())
            stack.push_back(t);
        while (!stack.empty())
        {
            Transform* t = stack.back();
            stack.pop_back();
            GameObject* go = t->GetGameObject();
            if (go == nullptr)
                continue;
            // This object's own rigid body must not stop the walk, or none of its colliders would
            // be attached again.
            if (t != GetTransformPtr())
            {
                if (Rigidbody2D* child = static_cast<Rigidbody2D*>(go->QueryComponentByType(ClassType::Rigidbody2D)))
                {
                    child->FindParentRigidbody(nullptr);
                    continue;
                }
            }
            for (int i = 0; i < go->GetComponentCount(); ++i)
            {
                Component* c = go->GetComponentPtrAtIndex(i);
                if (IsActiveEnabledCollider2D(c))
                    static_cast<Collider2D*>(c)->ReattachTo(this);
            }
            for (int i = 0; i < t->GetChildrenCount(); ++i)
                stack.push_back(t->GetChild(i));
        }
    }
    // Runs after the walk above, since both calls find colliders through the body's fixtures and
    // would miss those not yet attached.
    if (m_Body != nullptr && (mode == 0 || (mode & 4) != 0 || (mode & 16) != 0))
    {
        SetMaterial(m_Material);
        RefreshAttachedColliders();
        m_Body->SetAwake(true);
        FindParentRigidbody(nullptr);
    }
}

// A NaN becomes 1 and other values are clamped. The recomputation may also rebuild the constraint
// joints, as they are anchored at the centre of mass.
void Rigidbody2D::SetMass(float mass)
{
    if (m_UseAutoMass)
    {
        WarningStringObject("Mass cannot be set on the rigid-body when it is using auto-mass.", GetInstanceID());
        return;
    }
    if (std::isnan(mass))
        mass = 1.0f;
    m_Mass = std::clamp(mass, kMinMass, kMaxMass);
    if (m_Body != nullptr)
        m_Body->ResetMassData();
}

// Returns false and leaves the output untouched when no custom centre is in use, so callers must
// check the result first.
bool Rigidbody2D::GetCustomCenterOfMass(physics2d::b2Vec2* center) const
{
    if (!m_UseCustomCenterOfMass)
        return false;
    *center = physics2d::b2Vec2(m_CenterOfMass.x, m_CenterOfMass.y);
    return true;
}

bool Rigidbody2D::GetCustomInertia(float* inertia) const
{
    if (!m_UseCustomInertia)
        return false;
    *inertia = m_Inertia;
    return true;
}

void Rigidbody2D::SetCustomCenterOfMass(bool enabled, const Vector2f& center)
{
    m_UseCustomCenterOfMass = enabled;
    m_CenterOfMass = center;
    if (m_Body != nullptr)
        m_Body->ResetMassData();
}

void Rigidbody2D::SetCustomInertia(bool enabled, float inertia)
{
    m_UseCustomInertia = enabled;
    m_Inertia = inertia;
    if (m_Body != nullptr)
        m_Body->ResetMassData();
}

// Both pointers are cleared even when the world is gone, so no stale joint can be destroyed later.
void Rigidbody2D::DestroyConstraintJoints()
{
    PhysicsManager2D* manager = GetPhysicsManager2D();
    physics2d::b2World* world = manager != nullptr ? manager->GetWorld() : nullptr;
    for (physics2d::b2Joint** joint : {&m_ConstraintJointX, &m_ConstraintJointY})
    {
        if (*joint != nullptr && world != nullptr)
            world->DestroyJoint(*joint);
        *joint = nullptr;
    }
}

// Drops the pointer without calling the engine, for a joint that is destroyed elsewhere; other
// joints are ignored.
void Rigidbody2D::ForgetJoint(physics2d::b2Joint* joint)
{
    if (m_ConstraintJointX == joint)
        m_ConstraintJointX = nullptr;
    if (m_ConstraintJointY == joint)
        m_ConstraintJointY = nullptr;
}

// Ties the body to the manager's ground body. m_Body must not be null; UpdateConstraints checks
// that. Returns null when there is no world or ground body.
physics2d::b2Joint* Rigidbody2D::CreateConstraintJoint(const physics2d::b2Vec2& axis)
{
    PhysicsManager2D* manager = GetPhysicsManager2D();
    if (manager == nullptr || manager->GetWorld() == nullptr || manager->GetGroundBody() == nullptr)
        return nullptr;
    // A line through the centre of mass along the free axis, held without spring or motor.
    physics2d::b2WheelJointDef def;
    def.userData = this;
    def.collideConnected = true;
    def.SetFromWorldAnchorAndAxis(manager->GetGroundBody(), m_Body, m_Body->GetWorldCenter(), axis);
    def.frequencyHz = 0.0f;
    def.dampingRatio = 0.7f;
    def.enableMotor = false;
    physics2d::b2Joint* joint = manager->GetWorld()->CreateJoint(&def);
    if (joint == nullptr)
        ErrorStringObject("Rigidbody2D: the position constraint joint could not be created.", GetInstanceID());
    return joint;
}

// Rebuilds everything that follows from m_Constraints: the fixed rotation flag and up to two
// joints. Existing joints are always dropped first, so calling it again does not pile them up.
void Rigidbody2D::UpdateConstraints()
{
    if (m_Body == nullptr)
        return;
    physics2d::b2World* world = m_Body->GetWorld();
    // The engine calls this from mass recomputation, which may run inside a step.
    if (world != nullptr && world->IsLocked())
        return;
    // Done before the joints are dropped: if changing the flag recomputes the mass and so calls
    // this method again, the joints made by that inner call are removed below and not lost.
    m_Body->SetFixedRotation((m_Constraints & kFreezeRotation) != 0);
    DestroyConstraintJoints();
    if (PhysicsManager2D* manager = GetPhysicsManager2D())
        manager->RefreshContactsOutsideSimulation();
    if (m_BodyType == kStatic || m_Body->GetType() == physics2d::b2_staticBody)
        return;
    // The axis passed is the one left free, so freezing x asks for a vertical line. With both
    // flags set the two lines cross at the centre of mass and hold the body there.
    if ((m_Constraints & kFreezePositionX) != 0)
        m_ConstraintJointX = CreateConstraintJoint(physics2d::b2Vec2(0.0f, 1.0f));
    if ((m_Constraints & kFreezePositionY) != 0)
        m_ConstraintJointY = CreateConstraintJoint(physics2d::b2Vec2(1.0f, 0.0f));
}

void Rigidbody2D::SetConstraints(int32_t constraints)
{
    m_Constraints = constraints;
    if (m_Body != nullptr)
        UpdateConstraints();
}

void Rigidbody2D::SetSimulated(bool simulated)
{
    m_Simulated = simulated;
    if (m_Body != nullptr)
        m_Body->SetActive(simulated);
}

void Rigidbody2D::ResetInterpolationPoses(bool invalidate)
{
    if (invalidate)
        m_Interpolation.valid = false;
    m_Interpolation.previous = m_Interpolation.lastSeen;
    m_Interpolation.current = m_Interpolation.lastSeen;
}

// Stores the type even without a body. On a live body the colliders are recreated around the
// change, and everything that depends on the type is redone: poses, overrides, constraints,
// filtering and the parent.
void Rigidbody2D::SetBodyType(int32_t type, bool force)
{
    const bool changed = type != m_BodyType;
    m_BodyType = type;
    if ((!changed && !force) || m_Body == nullptr)
        return;
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    // Collected up front, because recreating a collider changes the fixture list this is read
    // from.
    GetAttachedColliders(colliders);
    PhysicsManager2D* manager = GetPhysicsManager2D();
    if (manager != nullptr)
    {
        // All contacts are marked in a pass of their own, while the old fixtures still exist; the
        // next loop replaces them.
        for (Collider2D* collider : colliders)
            manager->MarkContactsRemoved(*collider);
    }
    for (Collider2D* collider : colliders)
        collider->Recreate(nullptr);
    m_Body->SetType(ToEngineBodyType(type));
    ResetInterpolationPoses(true);
    // Ends a pending move after the type change, so its saved velocity is given back only if the
    // new type can move.
    ApplyPendingOverrides();
    UpdateConstraints();
    RefreshAttachedColliders();
    FindParentRigidbody(nullptr);
}

// Changes within the tolerance are not passed to the engine. A new scale of zero does not wake the
// body, since no gravity would then act on it.
void Rigidbody2D::SetGravityScale(float scale)
{
    if (std::isnan(scale))
        scale = 1.0f;
    m_GravityScale = std::clamp(scale, -kMaxGravityScale, kMaxGravityScale);
    if (m_Body != nullptr && std::fabs(m_Body->m_gravityScale - m_GravityScale) > Rigidbody2DDetail::kGravityScaleTolerance)
    {
        m_Body->m_gravityScale = m_GravityScale;
        if (m_GravityScale != 0.0f)
            m_Body->SetAwake(true);
    }
}

void Rigidbody2D::SetSleepMode(int32_t mode)
{
    m_SleepingMode = mode;
    if (m_Body == nullptr)
        return;
    m_Body->SetSleepingAllowed(mode != kNeverSleep);
    if (mode == kNeverSleep)
        m_Body->SetAwake(true);
    // Sleep is applied at once only to a body already at rest; a moving one keeps going and may
    // fall asleep later.
    if (mode == kStartAsleep)
    {
        const physics2d::b2Vec2 v = m_Body->GetLinearVelocity();
        if (physics2d::b2Dot(v, v) < Rigidbody2DDetail::kRestSpeed &&
            std::fabs(m_Body->GetAngularVelocity()) < Rigidbody2DDetail::kRestSpeed)
            m_Body->SetAwake(false);
    }
}

void Rigidbody2D::SetMaterial(PPtr<PhysicsMaterial2D> material)
{
    m_Material = material;
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    GetAttachedColliders(colliders);
    for (Collider2D* collider : colliders)
        collider->RefreshMaterial();
}

// A request to wake a static body is ignored, while putting one to sleep is allowed.
void Rigidbody2D::SetSleeping(bool sleeping)
{
    if (m_Body == nullptr)
        return;
    if (sleeping)
        m_Body->SetAwake(false);
    else if (m_Body->GetType() != physics2d::b2_staticBody)
        m_Body->SetAwake(true);
}

bool Rigidbody2D::IsSleeping() const
{
    return m_Body != nullptr && !m_Body->IsAwake();
}

// During a velocity override this reports the saved velocity, not the temporary one in the engine.
// Without a body, or on a static one, it is zero.
Vector2f Rigidbody2D::GetVelocity() const
{
    if (m_Body == nullptr || m_Body->GetType() == physics2d::b2_staticBody)
        return Vector2f(0.0f, 0.0f);
    if (m_Interpolation.velocityOverridePending)
        return m_Interpolation.savedVelocity;
    const physics2d::b2Vec2 v = m_Body->GetLinearVelocity();
    return Vector2f(v.x, v.y);
}

float Rigidbody2D::GetAngularVelocity() const
{
    if (m_Body == nullptr || m_Body->GetType() == physics2d::b2_staticBody)
        return 0.0f;
    if (m_Interpolation.angularOverridePending)
        return m_Interpolation.savedAngularVelocity * Rigidbody2DDetail::kRadiansToDegrees;
    return m_Body->GetAngularVelocity() * Rigidbody2DDetail::kRadiansToDegrees;
}

// Acts at the centre of mass, so it causes no spin. A force is summed until the step uses it; an
// impulse changes the velocity at once, so 10 on a body of mass 2 adds 5 units per second. Bodies
// that are not dynamic ignore both.
void Rigidbody2D::AddForce(const Vector2f& force, bool impulse)
{
    if (m_BodyType != kDynamic || m_Body == nullptr || m_Body->GetType() != physics2d::b2_dynamicBody)
        return;
    if (!std::isfinite(force.x) || !std::isfinite(force.y))
    {
        ErrorStringObject("Rigidbody2D.AddForce: the force is not finite; nothing is applied.", GetInstanceID());
        return;
    }
    m_Body->SetAwake(true);
    if (impulse)
        m_Body->m_linearVelocity += physics2d::b2Vec2(force.x * m_Body->m_invMass, force.y * m_Body->m_invMass);
    else
        m_Body->m_force += physics2d::b2Vec2(force.x, force.y);
}

// Turns towards an angle by setting the angular velocity that covers the difference in one fixed
// step, rather than by setting the angle.
void Rigidbody2D::MoveRotation(float angleDegrees)
{
    if (m_BodyType == kStatic || (m_Body != nullptr && m_Body->GetType() == physics2d::b2_staticBody))
    {
        WarningStringObject("Cannot use 'MoveRotation' on a static body.", GetInstanceID());
        return;
    }
    // Pending transform edits are pulled in first, because the difference below is measured from
    // the body's current angle.
    if (PhysicsManager2D* manager = GetPhysicsManager2D())
        manager->AutoSyncTransforms();
    if (m_Body == nullptr)
        return;
    if (!std::isfinite(angleDegrees))
    {
        ErrorStringObject("Rigidbody2D.MoveRotation: the angle is not finite; nothing changes.", GetInstanceID());
        return;
    }
    const float difference = angleDegrees / Rigidbody2DDetail::kRadiansToDegrees - m_Body->GetAngle();
    // Wraps the difference to the shorter way round. From 10 to 350 degrees the raw 340 becomes
    // -20, and with a step of 0.02 s the speed is about -17.45 radians per second.
    const float delta = std::atan2(std::sin(difference), std::cos(difference));
    // Saved only by the first move; a second one before the restore would otherwise save the
    // temporary speed as the real one.
    if (!m_Interpolation.angularOverridePending)
        m_Interpolation.savedAngularVelocity = m_Body->GetAngularVelocity();
    if (!m_Body->IsFixedRotation())
    {
        const float dt = GetPhysics2DClock().fixedDeltaTime;
        const float omega = dt > 0.0f ? delta / dt : 0.0f;
        m_Body->SetAngularVelocity(omega);
        if (omega != 0.0f)
            m_Body->SetAwake(true);
    }
    // Damping would slow the turn and leave it short of the target; ApplyPendingOverrides restores
    // m_AngularDrag.
    m_Body->m_angularDamping = 0.0f;
    m_Interpolation.angularOverridePending = true;
}

// The linear counterpart of MoveRotation: the first call saves the real velocity, later ones only
// replace the temporary one, and damping is off until the restore.
void Rigidbody2D::SetVelocityOverride(const Vector2f& velocity)
{
    if (m_Body == nullptr || m_Body->GetType() == physics2d::b2_staticBody)
        return;
    if (!m_Interpolation.velocityOverridePending)
    {
        const physics2d::b2Vec2 v = m_Body->GetLinearVelocity();
        m_Interpolation.savedVelocity = Vector2f(v.x, v.y);
    }
    m_Body->SetLinearVelocity(physics2d::b2Vec2(velocity.x, velocity.y));
    if (velocity.x != 0.0f || velocity.y != 0.0f)
        m_Body->SetAwake(true);
    m_Body->m_linearDamping = 0.0f;
    m_Interpolation.velocityOverridePending = true;
}

// Only forgets the engine objects and destroys nothing, so it suits a body and joints whose
// lifetime ends elsewhere.
void Rigidbody2D::DetachFromWorld()
{
    m_Body = nullptr;
    m_ConstraintJointX = nullptr;
    m_ConstraintJointY = nullptr;
    m_ParentRigidbody = nullptr;
    m_Interpolation.linked = false;
}

// Ends the chosen overrides. The flag and damping are reset even for a body that has become
// static; only the velocity is skipped then, and the spin also when rotation is frozen.
void Rigidbody2D::ApplyPendingOverrides(bool velocity, bool angular)
{
    if (m_Body == nullptr)
        return;
    const bool movable = m_Body->GetType() != physics2d::b2_staticBody;
    if (velocity && m_Interpolation.velocityOverridePending)
    {
        m_Interpolation.velocityOverridePending = false;
        if (movable)
        {
            const Vector2f v = m_Interpolation.savedVelocity;
            m_Body->SetLinearVelocity(physics2d::b2Vec2(v.x, v.y));
            if (v.x != 0.0f || v.y != 0.0f)
                m_Body->SetAwake(true);
        }
        m_Body->m_linearDamping = m_LinearDrag;
    }
    if (angular && m_Interpolation.angularOverridePending)
    {
        m_Interpolation.angularOverridePending = false;
        if (movable && !m_Body->IsFixedRotation())
        {
            m_Body->SetAngularVelocity(m_Interpolation.savedAngularVelocity);
            if (m_Interpolation.savedAngularVelocity != 0.0f)
                m_Body->SetAwake(true);
        }
        m_Body->m_angularDamping = m_AngularDrag;
    }
}

// Appends the colliders with fixtures on this body, each once, and returns how many were added.
// Entries already in the array are neither sorted nor compared.
int Rigidbody2D::GetAttachedColliders(dynamic_array<Collider2D*>& colliders) const
{
    const size_t first = colliders.size();
    if (m_Body == nullptr)
        return 0;
    for (physics2d::b2Fixture* f = m_Body->GetFixtureList(); f != nullptr; f = f->GetNext())
    {
        if (Collider2D* collider = static_cast<Collider2D*>(f->GetUserData()))
            colliders.push_back(collider);
    }
    // By instance id, so that the order is the same in every run.
    std::sort(colliders.begin() + first, colliders.end(),
        [](const Collider2D* a, const Collider2D* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    // A collider with several fixtures was pushed once for each; sorting by id has made those
    // copies neighbours, which std::unique needs.
    Collider2D** end = std::unique(colliders.begin() + first, colliders.end());
    colliders.resize_initialized(static_cast<size_t>(end - colliders.begin()));
    return static_cast<int>(colliders.size() - first);
}

// Finds the nearest rigid body above this one in the hierarchy. The search starts at the parent,
// so it never finds itself, and static bodies get no parent. The excluded body is passed over and
// the search goes on above it.
void Rigidbody2D::FindParentRigidbody(const Rigidbody2D* excluded)
{
    m_ParentRigidbody = nullptr;
    if (m_BodyType == kStatic || (m_Body != nullptr && m_Body->GetType() == physics2d::b2_staticBody))
        return;
    Transform* transform = GetTransformPtr();
    for (Transform* t = transform != nullptr ? transform->GetParent() : nullptr; t != nullptr; t = t->GetParent())
    {
        GameObject* go = t->GetGameObject();
        Rigidbody2D* candidate = go != nullptr ? static_cast<Rigidbody2D*>(go->QueryComponentByType(ClassType::Rigidbody2D)) : nullptr;
        if (candidate != nullptr && candidate != excluded)
        {
            m_ParentRigidbody = candidate;
            return;
        }
    }
}

void Rigidbody2D::RefreshAttachedColliders()
{
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    GetAttachedColliders(colliders);
    for (Collider2D* collider : colliders)
    {
        if (!collider->GetEnabled() || collider->GetUsedByEffector() || collider->GetFixtures().empty())
            continue;
        collider->Refilter();
        if (m_Body != nullptr && m_Body->GetType() == physics2d::b2_staticBody)
            collider->WakeContacts();
    }
    if (m_Body != nullptr)
        m_Body->SetAwake(true);
}

void Rigidbody2D::RefreshJoints()
{
    // Joint components re-create their engine joints through the manager's joint lists; the
    // position constraints are rebuilt here.
    UpdateConstraints();
}

// Works in a fixed order: descendants find another parent, colliders leave the body, and only then
// are the joints and the body destroyed. Without a body there is nothing to undo.
void Rigidbody2D::Deactivate(int deactivationMode)
{
    Component::Deactivate(deactivationMode);
    PhysicsManager2D* manager = GetPhysicsManager2D();
    if (m_Body == nullptr || manager == nullptr)
        return;
    if (deactivationMode != 2)
    {
        dynamic_array<Transform*> stack(kMemTempAlloc);
        if (Transform* t = GetTransformPtr())
        {
            for (int i = 0; i < t->GetChildrenCount(); ++i)
                stack.push_back(t->GetChild(i));
        }
        while (!stack.empty())
        {
            Transform* t = stack.back();
            stack.pop_back();
            if (GameObject* go = t->GetGameObject())
            {
                // This component can still be found on its object, so it is excluded by hand.
                // Unlike the walk in AfterLoad, this one goes on below each rigid body it meets.
                if (Rigidbody2D* child = static_cast<Rigidbody2D*>(go->QueryComponentByType(ClassType::Rigidbody2D)))
                    child->FindParentRigidbody(this);
            }
            for (int i = 0; i < t->GetChildrenCount(); ++i)
                stack.push_back(t->GetChild(i));
        }
    }
    if (m_Body->GetFixtureCount() > 0)
    {
        dynamic_array<Collider2D*> colliders(kMemTempAlloc);
        GetAttachedColliders(colliders);
        // If the object stays active only this component is going away, so its colliders are
        // created again; otherwise they just lose their fixtures.
        const bool active = m_GameObject != nullptr && m_GameObject->IsActive();
        for (Collider2D* collider : colliders)
        {
            if (active)
            {
                collider->DestroyFixtures(false, false);
                collider->Create(this);
            }
            else
                collider->DestroyFixtures(false, false);
        }
    }
    DestroyConstraintJoints();
    // The member is cleared before the destruction, so code reached from it finds no body here,
    // and the mass owner is removed so the engine no longer calls into this component.
    physics2d::b2Body* body = m_Body;
    m_Body = nullptr;
    body->SetMassOwner(nullptr);
    if (manager->GetWorld() != nullptr)
        manager->GetWorld()->DestroyBody(body);
    manager->RefreshContactsOutsideSimulation();
    manager->RemoveFromLists(*this);
    manager->SetTransformInterest(*this, false);
    m_ParentRigidbody = nullptr;
}
