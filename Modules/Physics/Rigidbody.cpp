/*
 * Keeps a rigid body's stored settings and its kit actor in step. Setters record a value and push
 * it to the actor when there is one, so settings survive a missing actor and are applied when
 * CreateActor or AfterLoad builds it. Going in or out of the scene replaces the actor, which is
 * why velocities, limits and manual mass properties are carried from the old one. Changes of mass,
 * shapes or constraints run through UpdateMassDistribution, which finishes with ApplyConstraints.
 * Poses travel from the transform to the actor by a teleport or, for kinematic bodies, also as a
 * target for the next step. Most state calls do nothing, or give a neutral value, without an
 * actor.
 */
#include "Modules/Physics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Modules/Physics/Collider.h"
#include "Modules/Physics/ColliderGeometry.h"
#include "Modules/Physics/MeshCollider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/BuiltinMessages.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/FieldTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"

namespace RigidbodyDetail
{
// Static initialisation attaches the factory, the object size and the class setup and cleanup
// functions to the type record, so objects can be made from the type alone.
const bool kRigidbodyAttached = AttachClassImplementation(ClassType::Rigidbody,
    ClassImplementation{&Rigidbody::Produce, static_cast<int32_t>(sizeof(Rigidbody)), &Rigidbody::InitializeClass, nullptr,
        &Rigidbody::CleanupClass});

const char* const kInertiaText = "Inertia tensor must be larger then zero in all coordinates.";
const char* const kRotationText = "Rotation quaternions must be unit length.";
// A shape list on the stack for ordinary bodies; longer ones go to the heap.
constexpr uint32_t kShapesOnStack = 249;

// Guards the setters: a NaN or infinity that reached the kit would spread through later
// calculations.
bool IsFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

PhysicsKit::Quat ToKitQuat(const Quaternionf& q)
{
    return PhysicsKit::Quat(q.x, q.y, q.z, q.w);
}
Quaternionf FromKitQuat(const PhysicsKit::Quat& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

// The shapes of an actor, on the stack up to kShapesOnStack.
struct ActorShapes
{
    // Takes a snapshot of the shape pointers, so a loop over it stays valid while shapes are
    // detached from the actor. The pointers are only good while the shapes live. Do not copy this
    // struct: the array pointer may refer to its own local storage.
    explicit ActorShapes(const PhysicsKit::RigidActor& actor) : heap(kMemTempAlloc)
    {
        count = actor.getNbShapes();
        shapes = local;
        if (count > kShapesOnStack)
        {
            // Left uninitialised because getShapes overwrites the entries straight away.
            heap.resize_uninitialized(count);
            shapes = heap.data();
        }
        actor.getShapes(shapes, count);
    }
    PhysicsKit::Shape* local[kShapesOnStack];
    dynamic_array<PhysicsKit::Shape*> heap;
    PhysicsKit::Shape** shapes = nullptr;
    uint32_t count = 0;
};

// The vector with the components of frozen axes set to 0 (firstAxisBit: the x axis's flag).
Vector3f WithoutFrozenAxes(const Vector3f& v, int32_t constraints, int32_t firstAxisBit)
{
    Vector3f out = v;
    for (int axis = 0; axis < 3; ++axis)
    {
        // The three axis flags are consecutive bits. With a first bit of 2 the axes test 2, 4 and
        // 8, so constraints of 4 turn (1, 2, 3) into (1, 0, 3).
        if ((constraints & (firstAxisBit << axis)) != 0)
            out[axis] = 0.0f;
    }
    return out;
}

// Relies on userData holding a Collider pointer or null. Callers test the result, since a shape
// need not belong to a collider.
Collider* ColliderOf(const PhysicsKit::Shape* shape)
{
    return shape != nullptr ? static_cast<Collider*>(shape->userData) : nullptr;
}

// The error of a setter given a value that is not finite; nothing is changed.
void RefuseNotFinite(const Rigidbody& body, const char* operation)
{
    ErrorStringObject(Format("Rigidbody.%s: the value is not finite (NaN or infinity); the body was not changed.", operation),
        body.GetInstanceID());
}

// The receiver can be cast without a check because the callback is registered for the Rigidbody
// type. The motion record is passed by pointer, so ApplyRootMotion can mark it as consumed for the
// sender.
void OnAnimatorMove(Object* receiver, int, MessageData& data)
{
    if (data.pointerValue != nullptr)
        static_cast<Rigidbody*>(receiver)->ApplyRootMotion(*static_cast<RigidbodyRootMotion*>(data.pointerValue));
}

} // namespace RigidbodyDetail


Rigidbody::Rigidbody(MemLabelId label) : Component(label)
{
}

Rigidbody::~Rigidbody()
{
}

Object* Rigidbody::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW_ALIGNED(Rigidbody, label, 16)(label);
}

const TypeRecord* Rigidbody::GetType() const
{
    return &ClassType::Rigidbody;
}

void Rigidbody::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(&ClassType::Rigidbody, kAnimatorMoveBuiltin, &RigidbodyDetail::OnAnimatorMove,
        &MessageParameterType::RootMotionData);
}

void Rigidbody::CleanupClass()
{
}

void Rigidbody::CleanupOnMainThread()
{
    // The actor goes first, while the body's colliders and the manager can still be reached. The
    // false argument keeps the colliders from being created again for a body that is going away.
    DestroyActor(false);
    meshColliders.clear();
    if (PhysicsManager* manager = GetPhysicsManagerIfExists())
        manager->RemoveBody(*this);
    Component::CleanupOnMainThread();
}

// ---- the actor --------------------------------------------------------------------------------

bool Rigidbody::GetTransformPose(Vector3f& position, Quaternionf& rotation) const
{
    GameObject* go = GetGameObject();
    Transform* transform = go != nullptr ? go->QueryTransform() : nullptr;
    if (transform == nullptr)
        return false;
    transform->GetPositionAndRotation(position, rotation);
    // The outputs are already written when this check fails, so callers must not use them after a
    // false result. Rotation length is not tested here; callers normalise it.
    return RigidbodyDetail::IsFinite(position) && std::isfinite(rotation.x) && std::isfinite(rotation.y) && std::isfinite(rotation.z) &&
        std::isfinite(rotation.w);
}

// Makes sure the body has an actor that is in the scene exactly when active is true. An actor
// already in the wanted state is kept; otherwise a new one is built and takes over from the old.
// Without a kit, a scene or a new actor the body stays as it was.
void Rigidbody::CreateActor(bool active)
{
    PhysicsKit::Physics* physics = GetPhysicsKit();
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (physics == nullptr || scene == nullptr)
        return;
    if (m_Actor != nullptr && m_InScene == active)
        return;
    // The new actor starts at the default pose. AfterLoad and CreateKitActorIfNeeded move it to
    // the transform afterwards when the game object is active.
    PhysicsKit::RigidDynamic* actor = physics->createRigidDynamic(PhysicsKit::Pose());
    if (actor == nullptr)
        return;
    const PhysicsManager* manager = GetPhysicsManagerIfExists();
    const int positionIterations = manager != nullptr ? manager->GetDefaultSolverIterations() : 6;
    const int velocityIterations = manager != nullptr ? manager->GetDefaultSolverVelocityIterations() : 1;
    // Keeps the counts within 1 to 255: a setting of 0 becomes 1 and 300 becomes 255. Clamping
    // before the cast matters, since a negative count would turn into a huge unsigned one.
    actor->setSolverIterationCounts(static_cast<uint32_t>(std::clamp(positionIterations, 1, 255)),
        static_cast<uint32_t>(std::clamp(velocityIterations, 1, 255)));
    if (manager != nullptr)
        actor->setSleepThreshold(manager->GetSleepThreshold());
    // The cast to the interface comes before the conversion to void*, because a base class can sit
    // at another address than the object. Code reading userData must cast back to IPhysicsBody*.
    actor->userData = static_cast<IPhysicsBody*>(this);
    actor->setContinuousCollision(m_CollisionDetection != 0);

    if (m_Actor == nullptr)
    {
        // A first actor has no earlier state to keep, so the stored fields are written straight to
        // it, with unit inertia until a mass update replaces it.
        m_InScene = active;
        m_Actor = actor;
        actor->setMassSpaceInertiaTensor(PhysicsKit::Vec3(1.0f, 1.0f, 1.0f));
        actor->setMass(m_Mass);
        actor->setLinearDamping(m_Drag);
        actor->setAngularDamping(m_AngularDrag);
        actor->setGravityDisabled(!m_UseGravity);
        actor->setKinematic(m_IsKinematic);
        m_AppliedCollisionDetection = m_CollisionDetection;
    }
    else
    {
        // The old actor's dynamic state moves over to the new one.
        PhysicsKit::RigidDynamic& old = *m_Actor;
        // These values are read before DestroyActor releases the old actor; reading them later
        // would use freed memory.
        const PhysicsKit::Pose centre = old.getCMassLocalPose();
        const PhysicsKit::Vec3 inertia = old.getMassSpaceInertiaTensor();
        const Vector3f velocity = FromKitVec(old.getLinearVelocity());
        const Vector3f angularVelocity = FromKitVec(old.getAngularVelocity());
        const uint32_t iterations = old.getPositionIterations();
        const float sleepThreshold = old.getSleepThreshold();
        const float maxAngular = old.getMaxAngularVelocity();
        const float maxDepenetration = old.getMaxDepenetrationVelocity();
        DestroyActor(true);
        m_InScene = active;
        m_Actor = actor;
        // Only a tensor set by hand is carried over, together with the mass frame's rotation. An
        // automatic one is worked out again by the SetMass call below.
        if (!m_AutomaticInertia)
        {
            actor->setCMassLocalPose(PhysicsKit::Pose(actor->getCMassLocalPose().p, centre.q));
            actor->setMassSpaceInertiaTensor(inertia);
        }
        // A manual centre of mass replaces just the position part of the mass pose, so the
        // rotation restored above survives.
        if (!m_AutomaticCenterOfMass)
            actor->setCMassLocalPose(PhysicsKit::Pose(centre.p, actor->getCMassLocalPose().q));
        actor->setLinearVelocity(ToKitVec(velocity), false);
        actor->setAngularVelocity(ToKitVec(angularVelocity), false);
        actor->setSolverIterationCounts(std::clamp<uint32_t>(iterations, 1, 255), static_cast<uint32_t>(std::clamp(velocityIterations, 1, 255)));
        actor->setSleepThreshold(sleepThreshold);
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        actor->setLinearDamping(m_Drag);
        actor->setAngularDamping(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetDetectCollisions(m_DetectCollisions);
        actor->setMaxAngularVelocity(maxAngular);
        actor->setMaxDepenetrationVelocity(maxDepenetration);
    }
    if (active)
    {
        scene->addActor(*actor);
        GameObject* go = GetGameObject();
        // Report flags are kept on the shapes, so they are written again for the actor that
        // entered the scene. A body without a game object requests none.
        SupportedMessagesDidChange(go != nullptr ? go->GetSupportedMessages() : 0u);
    }
    UpdateInterpolationRecord();
}

// Detaches the colliders, releases the actor and takes the body off the interpolation list. With
// true, colliders that are enabled on active game objects are created again for this body.
void Rigidbody::DestroyActor(bool recreateCollidersElsewhere)
{
    if (m_Actor != nullptr)
    {
        dynamic_array<Collider*> colliders(kMemTempAlloc);
        {
            // The inner block ends the life of the shape list before the actor is released. The
            // colliders are remembered separately because their shapes may be gone after Cleanup.
            RigidbodyDetail::ActorShapes shapes(*m_Actor);
            for (uint32_t i = 0; i < shapes.count; ++i)
            {
                if (Collider* collider = RigidbodyDetail::ColliderOf(shapes.shapes[i]))
                {
                    collider->Cleanup();
                    colliders.push_back(collider);
                }
            }
        }
        // Released with the old actor: the velocities move over only through CreateActor.
        m_Actor->release();
        // Cleared before colliders are created again, so they cannot reach the released actor
        // through this body.
        m_Actor = nullptr;
        if (recreateCollidersElsewhere)
        {
            for (Collider* collider : colliders)
            {
                GameObject* go = collider->GetGameObject();
                if (go != nullptr && go->IsActive() && collider->GetEnabled())
                    collider->Create(this);
            }
        }
        if (PhysicsManager* manager = GetPhysicsManagerIfExists())
            manager->RemoveInterpolatedBody(*this);
        // Marks the wanted values as applied, so a later setter call with the same value returns
        // early. PushSettingsToActor upsets these marks on purpose to force a push.
        m_AppliedCollisionDetection = m_CollisionDetection;
        m_AppliedDetectCollisions = m_DetectCollisions;
    }
    // Runs even without an actor, so a body that never got one still leaves the depth list.
    depthLink.RemoveFromList();
    depthBucket = -1;
}

// Builds the actor on first demand, for callers that may come before AfterLoad. The result is null
// when the kit or the scene is missing.
PhysicsKit::RigidDynamic* Rigidbody::CreateKitActorIfNeeded()
{
    if (m_Actor == nullptr)
    {
        GameObject* go = GetGameObject();
        const bool active = go != nullptr && go->IsActive();
        CreateActor(active);
        if (m_Actor != nullptr && active)
            TeleportToTransform();
    }
    return m_Actor;
}

// Brings the actor in line with the loaded fields. Bit 1 of the mode skips pushing the settings
// again, and bit 8 asks the colliders below this transform to rebuild their shapes. For example,
// mode 9 does the rebuild without the push.
void Rigidbody::AfterLoad(int mode)
{
    Component::AfterLoad(mode);
    GameObject* go = GetGameObject();
    const bool active = go != nullptr && go->IsActive();
    SetBodyTransformInterest(*this, active);
    CreateActor(active);
    if (m_Actor == nullptr)
        return;
    if ((mode & 1) == 0)
        PushSettingsToActor();
    UpdateInterpolationRecord();
    // Only an active body follows the transform here. This comes after the settings, because the
    // teleport also sets a target when the actor is kinematic.
    if (active)
        TeleportToTransform();
    // A dynamic body has no kinematic target to follow, so a flag left from an earlier state is
    // dropped.
    if (!m_IsKinematic)
        m_KinematicTargetPending = false;
    if ((mode & 8) != 0 && go != nullptr)
    {
        if (Transform* transform = go->QueryTransform())
        {
            MessageData data;
            transform->BroadcastMessageAny(kForceRecreateCollider, data);
        }
    }
    if (m_InScene && go != nullptr)
    {
        if (PhysicsManager* manager = GetPhysicsManagerIfExists())
        {
            Transform* transform = go->QueryTransform();
            // The manager sorts the body by its depth in the transform hierarchy; a missing
            // transform counts as depth 0.
            manager->SetBodyHierarchyDepth(*this, transform != nullptr ? transform->GetDepth() : 0);
        }
    }
}

// Needs an actor, which AfterLoad checks first. Going through the setters repeats their range
// checks and side effects on the values just loaded.
void Rigidbody::PushSettingsToActor()
{
    PhysicsKit::RigidDynamic& actor = *m_Actor;
    SetIsKinematic(m_IsKinematic);
    SetMass(m_Mass);
    actor.setLinearDamping(m_Drag);
    actor.setAngularDamping(m_AngularDrag);
    SetUseGravity(m_UseGravity);
    m_AppliedCollisionDetection = -1; // pushed again even when unchanged
    SetCollisionDetectionMode(m_CollisionDetection);
    // Set to the opposite of the wanted value, so the setter's equality test cannot skip the push
    // to the shapes.
    m_AppliedDetectCollisions = !m_DetectCollisions;
    SetDetectCollisions(m_DetectCollisions);
}

void Rigidbody::Deactivate(int deactivationMode)
{
    if (PhysicsManager* manager = GetPhysicsManagerIfExists())
    {
        if (m_Actor != nullptr)
        {
            // Trigger pairs are removed while the actor still lists its shapes; CreateActor below
            // replaces it and detaches the colliders.
            RigidbodyDetail::ActorShapes shapes(*m_Actor);
            for (uint32_t i = 0; i < shapes.count; ++i)
            {
                if (Collider* collider = RigidbodyDetail::ColliderOf(shapes.shapes[i]))
                    manager->RemoveTriggerPairsForCollider(*collider);
            }
        }
    }
    SetBodyTransformInterest(*this, false);
    // Mode 2 keeps the current actor. Other modes swap it for one outside the scene, which
    // preserves velocities and mass properties for a later activation.
    if (deactivationMode != 2)
        CreateActor(false);
    depthLink.RemoveFromList();
    depthBucket = -1;
    Component::Deactivate(deactivationMode);
}

void Rigidbody::CheckConsistency()
{
    Component::CheckConsistency();
    core::string notes;
    // Repairs of stored numbers come first, so the sign tests below see usable values. The floor
    // on the mass is applied after the report and is therefore not mentioned in the notes.
    RepairStoredFloat(m_Mass, 1.0f, "m_Mass", notes);
    RepairStoredFloat(m_Drag, 0.0f, "m_Drag", notes);
    RepairStoredFloat(m_AngularDrag, 0.05f, "m_AngularDrag", notes);
    // The kit has no negative damping: such a stored value would be refused there.
    if (m_Drag < 0.0f)
    {
        notes += " negative m_Drag set to 0;";
        m_Drag = 0.0f;
    }
    if (m_AngularDrag < 0.0f)
    {
        notes += " negative m_AngularDrag set to 0;";
        m_AngularDrag = 0.0f;
    }
    ReportStoredRepairs(*this, notes);
    m_Mass = std::max(m_Mass, kMinMass);
}

void Rigidbody::Reset()
{
    Component::Reset();
    // With an actor the defaults go through the setters so that the kit sees them. Without one,
    // the fields and their applied markers are written together to keep them equal.
    if (m_Actor != nullptr)
    {
        SetMass(1.0f);
        SetAngularDrag(0.05f);
        SetDrag(0.0f);
        SetConstraints(0);
        SetIsKinematic(false);
        SetUseGravity(true);
        SetCollisionDetectionMode(0);
    }
    else
    {
        m_Mass = 1.0f;
        m_Drag = 0.0f;
        m_AngularDrag = 0.05f;
        m_Constraints = 0;
        m_CollisionDetection = 0;
        m_AppliedCollisionDetection = 0;
        m_UseGravity = true;
        m_IsKinematic = false;
        m_DetectCollisions = true;
        m_AppliedDetectCollisions = true;
    }
    m_Interpolate = 0;
}

template<class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.SetVersion(kClassVersion);
    // This pass only rewrites object references and the fields below hold none, so the base
    // class's part is enough.
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        return;
    }
    else
    {
        TransferField(transfer, m_Mass, "m_Mass");
        TransferField(transfer, m_Drag, "m_Drag");
        TransferField(transfer, m_AngularDrag, "m_AngularDrag");
        TransferField(transfer, m_UseGravity, "m_UseGravity");
        TransferField(transfer, m_IsKinematic, "m_IsKinematic");
        TransferField(transfer, m_Interpolate, "m_Interpolate");
        // Pads the stream after the small fields above, so the constraints start on an aligned
        // offset. The order of the fields is part of the stored format; moving one breaks data
        // already saved.
        transfer.Align();
        if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
        {
            // Version 1 stored a single flag in place of the constraint mask. A set flag becomes
            // kFreezeRotation, which covers the three rotation axes, and a clear one becomes 0.
            if (transfer.IsVersionSmallerOrEqual(1))
            {
                bool freezeRotation = false;
                ReadOptionalBool(transfer, "m_FreezeRotation", freezeRotation);
                m_Constraints = freezeRotation ? kFreezeRotation : 0;
            }
            else
            {
                TransferField(transfer, m_Constraints, "m_Constraints", static_cast<TransferMetaFlags>(0x00C00001));
            }
        }
        else
        {
            TransferField(transfer, m_Constraints, "m_Constraints", static_cast<TransferMetaFlags>(0x00C00001));
        }
        TransferField(transfer, m_CollisionDetection, "m_CollisionDetection", static_cast<TransferMetaFlags>(0x00800000));
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(Rigidbody)

// ---- settings ---------------------------------------------------------------------------------

void Rigidbody::SetMass(float mass)
{
    if (!std::isfinite(mass))
    {
        RigidbodyDetail::RefuseNotFinite(*this, "SetMass");
        return;
    }
    m_Mass = std::clamp(mass, kMinMass, kMaxMass);
    if (m_Actor == nullptr)
        return;
    // Automatic inertia depends on the mass and is recomputed with it. A tensor set by hand stays
    // as it is and only the mass changes.
    if (m_AutomaticInertia)
        UpdateMassDistribution();
    else
        m_Actor->setMass(m_Mass);
}

void Rigidbody::SetDrag(float drag)
{
    // NaN fails the finite test and negative values the second one, so a refused call changes
    // neither the field nor the actor. Zero is valid and means no damping.
    if (!std::isfinite(drag) || drag < 0.0f)
    {
        ErrorStringObject(Format("Rigidbody.SetDrag: %g is not a finite, non-negative drag; the body was not changed.", static_cast<double>(drag)),
            GetInstanceID());
        return;
    }
    m_Drag = drag;
    if (m_Actor != nullptr)
        m_Actor->setLinearDamping(drag);
}

void Rigidbody::SetAngularDrag(float drag)
{
    if (!std::isfinite(drag) || drag < 0.0f)
    {
        ErrorStringObject(
            Format("Rigidbody.SetAngularDrag: %g is not a finite, non-negative drag; the body was not changed.", static_cast<double>(drag)),
            GetInstanceID());
        return;
    }
    m_AngularDrag = drag;
    if (m_Actor != nullptr)
        m_Actor->setAngularDamping(drag);
}

void Rigidbody::SetUseGravity(bool use)
{
    m_UseGravity = use;
    if (m_Actor == nullptr)
        return;
    const bool wasOff = m_Actor->isGravityDisabled();
    m_Actor->setGravityDisabled(!use);
    // A body that fell asleep without gravity would stay hanging in the air, so switching from off
    // to on wakes it. Setting the same value again does not.
    if (use && wasOff)
        WakeUp();
}

// Switches between driven and simulated motion. An actor already in that state needs no further
// work; otherwise the colliders, interpolation, mass properties and wake state all follow the
// change.
void Rigidbody::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Actor == nullptr || m_Actor->isKinematic() == kinematic)
        return;
    // The non-convex mesh colliders' shapes depend on the switch: a dynamic body cannot carry
    // them (they go before it turns dynamic), a kinematic one can (they come after it turned).
    dynamic_array<MeshCollider*> nonConvex(kMemTempAlloc);
    // The owners are copied first, because creating a collider again can relink its node in the
    // list being walked.
    for (ListNode<MeshCollider>* node = meshColliders.front(); node != nullptr; node = meshColliders.next(*node))
        nonConvex.push_back(node->GetOwner());
    const bool inScene = m_Actor->getScene() != nullptr;
    auto recreate = [&nonConvex]() {
        for (MeshCollider* collider : nonConvex)
        {
            GameObject* go = collider->GetGameObject();
            if (go != nullptr && go->IsActive() && collider->GetEnabled())
                collider->Create(nullptr);
        }
    };
    if (!kinematic && inScene)
        recreate();
    m_Actor->setKinematic(kinematic);
    if (kinematic && inScene)
        recreate();
    UpdateInterpolationRecord();
    // While kinematic, only the mass was kept up to date. Turning dynamic therefore needs this
    // full pass to get a valid inertia and centre.
    UpdateMassDistribution();
    // Read back from the actor, so the field reports what the kit accepted.
    m_IsKinematic = m_Actor->isKinematic();
    m_KinematicTargetPending = kinematic;
    if (!m_IsKinematic)
        WakeUp();
}

void Rigidbody::SetConstraints(int constraints)
{
    if (constraints == m_Constraints)
        return;
    // True when a constraint is being lifted: going from 6 to 2 leaves 6 & ~2 = 4, so the body is
    // woken to move on the freed axis. Adding constraints does not wake it.
    if (m_Actor != nullptr && (m_Constraints & ~constraints) != 0)
        WakeUp();
    m_Constraints = constraints;
    // A full update is needed instead of only ApplyConstraints, because lifting a rotation lock
    // must bring back the inertia that the lock had set to 0.
    if (m_Actor != nullptr)
        UpdateMassDistribution();
}

void Rigidbody::SetCollisionDetectionMode(int mode)
{
    // Compared with the mode last applied and not with the wanted one, so a field changed by
    // loading can still be pushed once the marker is reset.
    if (mode == m_AppliedCollisionDetection)
        return;
    m_CollisionDetection = mode;
    m_AppliedCollisionDetection = mode;
    if (m_Actor == nullptr)
        return;
    m_Actor->setContinuousCollision(mode != 0);
    RigidbodyDetail::ActorShapes shapes(*m_Actor);
    for (uint32_t i = 0; i < shapes.count; ++i)
    {
        if (Collider* collider = RigidbodyDetail::ColliderOf(shapes.shapes[i]))
            collider->SetCollisionDetectionMode(mode);
    }
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    // Tests the applied marker as SetCollisionDetectionMode does. Detection is a property of the
    // colliders, so the change is passed to the owner of each shape.
    if (detect == m_AppliedDetectCollisions)
        return;
    m_DetectCollisions = detect;
    m_AppliedDetectCollisions = detect;
    if (m_Actor == nullptr)
        return;
    RigidbodyDetail::ActorShapes shapes(*m_Actor);
    for (uint32_t i = 0; i < shapes.count; ++i)
    {
        if (Collider* collider = RigidbodyDetail::ColliderOf(shapes.shapes[i]))
            collider->SetDetectCollisions(detect);
    }
}

void Rigidbody::SetInterpolation(int mode)
{
    // Values outside 0 to 2 are pulled in, so 5 becomes 2 and -1 becomes 0, before they are
    // narrowed to a byte.
    m_Interpolate = static_cast<uint8_t>(std::clamp(mode, 0, 2));
    UpdateInterpolationRecord();
}

Vector3f Rigidbody::GetInertiaTensor() const
{
    // The fallback equals the tensor that CreateActor gives a first actor, so the answer does not
    // jump when the actor appears.
    return m_Actor != nullptr ? FromKitVec(m_Actor->getMassSpaceInertiaTensor()) : Vector3f(1.0f, 1.0f, 1.0f);
}

void Rigidbody::SetInertiaTensor(const Vector3f& tensor)
{
    if (!RigidbodyDetail::IsFinite(tensor))
    {
        RigidbodyDetail::RefuseNotFinite(*this, "SetInertiaTensor");
        return;
    }
    m_AutomaticInertia = false;
    if (!(tensor.x > kMinInertia && tensor.y > kMinInertia && tensor.z > kMinInertia))
    {
        ErrorStringObject(RigidbodyDetail::kInertiaText, GetInstanceID());
        return;
    }
    if (m_Actor != nullptr)
        m_Actor->setMassSpaceInertiaTensor(ToKitVec(tensor));
}

Quaternionf Rigidbody::GetInertiaTensorRotation() const
{
    return m_Actor != nullptr ? RigidbodyDetail::FromKitQuat(m_Actor->getCMassLocalPose().q) : Quaternionf::Identity();
}

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    if (!IsUnitQuaternion(rotation))
    {
        ErrorStringObject(RigidbodyDetail::kRotationText, GetInstanceID());
        return;
    }
    m_AutomaticInertia = false;
    // The rotation of the mass pose says how the principal axes lie in the body. The position part
    // is written back unchanged, so the centre of mass does not move.
    if (m_Actor != nullptr)
        m_Actor->setCMassLocalPose(PhysicsKit::Pose(m_Actor->getCMassLocalPose().p, RigidbodyDetail::ToKitQuat(Normalize(rotation))));
}

Vector3f Rigidbody::GetCenterOfMass() const
{
    return m_Actor != nullptr ? FromKitVec(m_Actor->getCMassLocalPose().p) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Rigidbody::SetCenterOfMass(const Vector3f& centre)
{
    if (!RigidbodyDetail::IsFinite(centre))
    {
        RigidbodyDetail::RefuseNotFinite(*this, "SetCenterOfMass");
        return;
    }
    if (m_Actor != nullptr)
        m_Actor->setCMassLocalPose(PhysicsKit::Pose(ToKitVec(centre), m_Actor->getCMassLocalPose().q));
    // Must be cleared before the update below, which would otherwise let the kit compute a new
    // centre and overwrite the one just set.
    m_AutomaticCenterOfMass = false;
    UpdateMassDistribution();
}

// Recomputes what is automatic and preserves what was set by hand. Kinematic bodies take only the
// mass; bodies with a solid shape get values from their geometry, and the rest get neutral ones.
// With both parts manual nothing is recomputed.
void Rigidbody::UpdateMassDistribution()
{
    if (m_Actor == nullptr)
        return;
    PhysicsKit::RigidDynamic& actor = *m_Actor;
    if (actor.isKinematic())
    {
        actor.setMass(m_Mass);
        return;
    }
    if (!m_AutomaticInertia && !m_AutomaticCenterOfMass)
        return;
    bool solid = false;
    {
        RigidbodyDetail::ActorShapes shapes(actor);
        // Triggers do not count as matter, so a single shape without the trigger flag is enough
        // and ends the search.
        for (uint32_t i = 0; i < shapes.count && !solid; ++i)
            solid = (shapes.shapes[i]->getFlags() & PhysicsKit::kShapeTrigger) == 0;
    }
    if (solid)
    {
        // Saved first, because the geometry update overwrites the mass pose and the tensor.
        const PhysicsKit::Pose centre = actor.getCMassLocalPose();
        const PhysicsKit::Vec3 inertia = actor.getMassSpaceInertiaTensor();
        // A null centre lets the kit derive it from the shapes. Otherwise the inertia is computed
        // about the centre passed in.
        actor.setMassAndUpdateInertia(m_Mass, m_AutomaticCenterOfMass ? nullptr : &centre.p, false);
        if (!m_AutomaticInertia)
        {
            // Puts the manual axes and tensor back while keeping the centre that the update has
            // just settled.
            actor.setCMassLocalPose(PhysicsKit::Pose(actor.getCMassLocalPose().p, centre.q));
            actor.setMassSpaceInertiaTensor(inertia);
        }
    }
    else
    {
        // With no solid shape there is no volume to integrate, so the centre falls back to the
        // body's origin and the tensor to (1, 1, 1).
        if (m_AutomaticCenterOfMass)
            actor.setCMassLocalPose(PhysicsKit::Pose(PhysicsKit::Vec3(0.0f, 0.0f, 0.0f), actor.getCMassLocalPose().q));
        if (m_AutomaticInertia)
        {
            actor.setMass(m_Mass);
            actor.setMassSpaceInertiaTensor(PhysicsKit::Vec3(1.0f, 1.0f, 1.0f));
        }
    }
    // Comes last, since the steps above write non-zero inertia again on axes that are frozen.
    if (m_Constraints != 0)
        ApplyConstraints();
}

// Pins frozen position axes to the transform, stops motion along them and locks frozen rotations
// by zeroing inertia. The work is done at the centre of mass in world space, and the actor's pose
// is derived from it at the end.
void Rigidbody::ApplyConstraints()
{
    if (m_Actor == nullptr)
        return;
    PhysicsKit::RigidDynamic& actor = *m_Actor;
    const PhysicsKit::Pose massPose = actor.getCMassLocalPose();
    const PhysicsKit::Pose pose = actor.getGlobalPose();
    Vector3f transformPosition;
    Quaternionf transformRotation;
    const bool hasTransform = GetTransformPose(transformPosition, transformRotation);
    // Finds where the centre of mass would be if the actor stood at the transform. With the
    // transform at (10, 0, 0), no rotation and a local centre of (0, 1, 0) this is (10, 1, 0).
    // Without a usable transform the actor's own pose serves.
    const PhysicsKit::Vec3 fromTransform = hasTransform ? RigidbodyDetail::ToKitQuat(transformRotation).Rotate(massPose.p) + ToKitVec(transformPosition)
                                                        : pose.Transform(massPose.p);
    const PhysicsKit::Vec3 fromActor = pose.Transform(massPose.p);
    PhysicsKit::Vec3 centre = fromActor;
    PhysicsKit::Vec3 velocity = actor.getLinearVelocity();
    float* centreAxes[3] = {&centre.x, &centre.y, &centre.z};
    float* velocityAxes[3] = {&velocity.x, &velocity.y, &velocity.z};
    const float transformAxes[3] = {fromTransform.x, fromTransform.y, fromTransform.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        // A frozen axis takes the transform's coordinate, which removes drift, and loses its
        // velocity. Free axes keep the actor's values.
        if ((m_Constraints & (kFreezePositionX << axis)) != 0)
        {
            *centreAxes[axis] = transformAxes[axis];
            *velocityAxes[axis] = 0.0f;
        }
    }
    if (!actor.isKinematic())
        actor.setLinearVelocity(velocity, false);

    if ((m_Constraints & kFreezeRotation) != 0)
    {
        // The tensor is expressed along the principal axes, so the world angular velocity is
        // rotated into that frame to clear matching components and rotated back afterwards.
        const PhysicsKit::Quat massFrame = pose.q * massPose.q;
        PhysicsKit::Vec3 w = massFrame.Conjugate().Rotate(actor.getAngularVelocity());
        PhysicsKit::Vec3 inertia = actor.getMassSpaceInertiaTensor();
        float* wAxes[3] = {&w.x, &w.y, &w.z};
        float* inertiaAxes[3] = {&inertia.x, &inertia.y, &inertia.z};
        bool changed = false;
        for (int axis = 0; axis < 3; ++axis)
        {
            // An axis already at zero inertia is skipped, so a repeated call does not write the
            // tensor and velocity again.
            if ((m_Constraints & (kFreezeRotationX << axis)) != 0 && *inertiaAxes[axis] > 0.0f)
            {
                *inertiaAxes[axis] = 0.0f;
                *wAxes[axis] = 0.0f;
                changed = true;
            }
        }
        if (changed)
        {
            // A zero component locks rotation about that principal axis.
            actor.setMassSpaceInertiaTensor(inertia);
            if (!actor.isKinematic())
                actor.setAngularVelocity(massFrame.Rotate(w), true);
        }
    }
    // Solves the position from the centre, since centre = position + rotation * local centre. A
    // centre of (10, 1, 0) with a local centre of (0, 1, 0) and no rotation puts the actor at (10,
    // 0, 0).
    actor.setGlobalPose(PhysicsKit::Pose(centre - pose.q.Rotate(massPose.p), pose.q), false);
}

// ---- contact reports ---------------------------------------------------------------------------

void Rigidbody::SupportedMessagesDidChange(uint32_t mask)
{
    if (m_Actor == nullptr)
        return;
    const uint32_t bits = Collider::RequestedReportFlags(mask);
    RigidbodyDetail::ActorShapes shapes(*m_Actor);
    // Stay messages need the manager to track pairs that may already be touching, so the colliders
    // are announced as soon as the mask contains the bit.
    if ((mask & SupportedMessageBit(kStayTrigger)) != 0)
    {
        if (PhysicsManager* manager = GetPhysicsManagerIfExists())
        {
            for (uint32_t i = 0; i < shapes.count; ++i)
            {
                if (Collider* collider = RigidbodyDetail::ColliderOf(shapes.shapes[i]))
                    manager->AddStayPairsForCollider(*collider);
            }
        }
    }
    for (uint32_t i = 0; i < shapes.count; ++i)
    {
        PhysicsKit::FilterData data = shapes.shapes[i]->getSimulationFilterData();
        // The low eight bits hold other filter data and must survive; the bits above are replaced.
        // A word of 0x305 with new bits 0x100 becomes 0x105.
        data.word0 = (data.word0 & 0xFFu) | bits;
        shapes.shapes[i]->setSimulationFilterData(data);
    }
}

// ---- state ------------------------------------------------------------------------------------

Vector3f Rigidbody::GetPosition()
{
    if (m_Actor == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    // Lets pending transform changes reach the actor first, so that a script that has just moved
    // the transform does not read the old pose. GetRotation does the same.
    if (PhysicsManager* manager = GetPhysicsManagerIfExists())
        manager->AutoSyncTransforms();
    return FromKitVec(m_Actor->getGlobalPose().p);
}

Quaternionf Rigidbody::GetRotation()
{
    if (m_Actor == nullptr)
        return Quaternionf::Identity();
    if (PhysicsManager* manager = GetPhysicsManagerIfExists())
        manager->AutoSyncTransforms();
    return RigidbodyDetail::FromKitQuat(m_Actor->getGlobalPose().q);
}

Vector3f Rigidbody::GetVelocity() const
{
    return m_Actor != nullptr ? FromKitVec(m_Actor->getLinearVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor != nullptr ? FromKitVec(m_Actor->getAngularVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (!RigidbodyDetail::IsFinite(velocity))
    {
        RigidbodyDetail::RefuseNotFinite(*this, "SetVelocity");
        return;
    }
    if (m_Actor != nullptr)
        m_Actor->setLinearVelocity(ToKitVec(RigidbodyDetail::WithoutFrozenAxes(velocity, m_Constraints, kFreezePositionX)), true);
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (!RigidbodyDetail::IsFinite(velocity))
    {
        RigidbodyDetail::RefuseNotFinite(*this, "SetAngularVelocity");
        return;
    }
    if (m_Actor != nullptr)
        m_Actor->setAngularVelocity(ToKitVec(RigidbodyDetail::WithoutFrozenAxes(velocity, m_Constraints, kFreezeRotationX)), true);
}

// Needs an actor; the callers check for one. A direct pose replaces a pending kinematic move, and
// for a dynamic body interpolation skips the frame so that it does not blend across the jump.
void Rigidbody::SetKitPose(const PhysicsKit::Pose& pose)
{
    if (m_IsKinematic)
        m_KinematicTargetPending = false;
    else
        interpolation.skipThisFrame = true;
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::SetPosition(const Vector3f& position)
{
    if (!RigidbodyDetail::IsFinite(position))
    {
        RigidbodyDetail::RefuseNotFinite(*this, "SetPosition");
        return;
    }
    if (m_Actor == nullptr)
        return;
    // Moves the target along with the pose. A target set earlier would otherwise still point to
    // the old place and pull the body back in the next step.
    if (m_IsKinematic)
        MovePosition(position);
    SetKitPose(PhysicsKit::Pose(ToKitVec(position), m_Actor->getGlobalPose().q));
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    if (!IsUnitQuaternion(rotation))
    {
        ErrorStringObject(RigidbodyDetail::kRotationText, GetInstanceID());
        return;
    }
    if (m_Actor == nullptr)
        return;
    // The unit test allows a small error in length, so the rotation is normalised before it
    // reaches the kit.
    const Quaternionf unit = Normalize(rotation);
    if (m_IsKinematic)
        MoveRotation(unit);
    SetKitPose(PhysicsKit::Pose(m_Actor->getGlobalPose().p, RigidbodyDetail::ToKitQuat(unit)));
}

// Gives the pose that a kinematic move should start from and fails for bodies that cannot have a
// target: no actor, outside the scene or dynamic.
bool Rigidbody::CurrentKinematicTarget(PhysicsKit::Pose& target)
{
    if (m_Actor == nullptr || !m_InScene || !m_Actor->isKinematic())
        return false;
    // A target that is already set wins over the current pose. So MovePosition followed by
    // MoveRotation before a step keeps both changes, where starting from the pose would lose the
    // first.
    if (!m_Actor->getKinematicTarget(target))
    {
        if (PhysicsManager* manager = GetPhysicsManagerIfExists())
            manager->AutoSyncTransforms();
        target = m_Actor->getGlobalPose();
    }
    return true;
}

void Rigidbody::MovePosition(const Vector3f& position)
{
    if (!RigidbodyDetail::IsFinite(position))
    {
        RigidbodyDetail::RefuseNotFinite(*this, "MovePosition");
        return;
    }
    PhysicsKit::Pose target;
    if (!CurrentKinematicTarget(target))
        return;
    // Only the position is replaced; the rotation of the pending target, or of the current pose,
    // stays.
    target.p = ToKitVec(position);
    m_Actor->setKinematicTarget(target);
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (!IsUnitQuaternion(rotation))
    {
        ErrorStringObject(RigidbodyDetail::kRotationText, GetInstanceID());
        return;
    }
    PhysicsKit::Pose target;
    if (!CurrentKinematicTarget(target))
        return;
    target.q = RigidbodyDetail::ToKitQuat(Normalize(rotation));
    m_Actor->setKinematicTarget(target);
}

void Rigidbody::AddForce(const Vector3f& force, int mode)
{
    // The name is passed along for the error text, so a refused value is reported under the call
    // the script made.
    AddForceInternal(force, nullptr, mode, "AddForce");
}

void Rigidbody::AddForceAtPosition(const Vector3f& force, const Vector3f& worldPoint, int mode)
{
    if (!RigidbodyDetail::IsFinite(worldPoint))
    {
        RigidbodyDetail::RefuseNotFinite(*this, "AddForceAtPosition");
        return;
    }
    AddForceInternal(force, &worldPoint, mode, "AddForceAtPosition");
}

// Common path of both force calls, where a null point means the force acts without a lever. Zero
// forces return early and so do not wake a sleeping body.
void Rigidbody::AddForceInternal(const Vector3f& force, const Vector3f* worldPoint, int mode, const char* operation)
{
    if (!RigidbodyDetail::IsFinite(force))
    {
        RigidbodyDetail::RefuseNotFinite(*this, operation);
        return;
    }
    if (m_Actor == nullptr || !m_InScene || (force.x == 0.0f && force.y == 0.0f && force.z == 0.0f))
        return;
    // The torque depends on where the body is, so transforms are synchronised only when a point is
    // given.
    if (worldPoint != nullptr)
    {
        if (PhysicsManager* manager = GetPhysicsManagerIfExists())
            manager->AutoSyncTransforms();
    }
    if (m_Actor->isKinematic())
        return;
    // Velocity change and acceleration reach the kit as impulse and force times the mass.
    PhysicsKit::ForceMode kitMode = PhysicsKit::kForceModeForce;
    switch (mode)
    {
    case kRigidbodyImpulse: kitMode = PhysicsKit::kForceModeImpulse; break;
    case kRigidbodyVelocityChange: kitMode = PhysicsKit::kForceModeVelocityChange; break;
    case kRigidbodyAcceleration: kitMode = PhysicsKit::kForceModeAcceleration; break;
    // Unknown modes act as a plain force.
    default: break;
    }
    PhysicsKit::Vec3 vector = ToKitVec(force);
    // With a mass of 2, a velocity change of (3, 0, 0) becomes an impulse of (6, 0, 0), which
    // gives the same change in speed after the kit divides by the mass.
    if (kitMode == PhysicsKit::kForceModeVelocityChange)
    {
        kitMode = PhysicsKit::kForceModeImpulse;
        vector = vector * m_Mass;
    }
    else if (kitMode == PhysicsKit::kForceModeAcceleration)
    {
        kitMode = PhysicsKit::kForceModeForce;
        vector = vector * m_Mass;
    }
    // Checked again because the product can overflow although both factors are finite: 1e38 times
    // a mass of 10 exceeds the float range.
    if (!vector.IsFinite())
    {
        RigidbodyDetail::RefuseNotFinite(*this, operation);
        return;
    }
    if (worldPoint != nullptr)
        m_Actor->addForceAtPosition(vector, ToKitVec(*worldPoint), kitMode, true);
    else
        m_Actor->addForce(vector, kitMode, true);
}

void Rigidbody::WakeUp()
{
    // Waking makes sense only for a dynamic actor in a scene, so setters can call this without
    // testing the state themselves.
    if (m_Actor != nullptr && !m_Actor->isKinematic() && m_Actor->getScene() != nullptr && m_Actor->isSleeping())
        m_Actor->wakeUp();
}

bool Rigidbody::IsSleeping() const
{
    return m_Actor != nullptr && m_Actor->isSleeping();
}

void Rigidbody::GetActorPose(Vector3f& position, Quaternionf& rotation) const
{
    // Without an actor this is the default pose. Unlike GetPosition it does not synchronise
    // transforms, so it shows where the actor really stands.
    const PhysicsKit::Pose pose = m_Actor != nullptr ? m_Actor->getGlobalPose() : PhysicsKit::Pose();
    position = FromKitVec(pose.p);
    rotation = RigidbodyDetail::FromKitQuat(pose.q);
}

bool Rigidbody::PosesEqual(const Vector3f& p0, const Quaternionf& q0, const Vector3f& p1, const Quaternionf& q1)
{
    // The limit is on the squared distance: 1e-10 means positions up to 0.00001 apart count as
    // equal.
    if (SqrMagnitude(p0 - p1) > 1e-10f)
        return false;
    const Quaternionf d = q0 - q1;
    const Quaternionf s = q0 + q1;
    // A quaternion and its negative describe the same rotation, so either a tiny difference or a
    // tiny sum counts as equal.
    return Dot(d, d) <= 1e-10f || Dot(s, s) <= 1e-10f;
}

bool Rigidbody::IsUnitQuaternion(const Quaternionf& q)
{
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        return false;
    // Lengths within 0.01 of 1 pass: 1.005 is accepted and 1.02 is refused. Callers normalise what
    // passes.
    return std::fabs(std::sqrt(Dot(q, q)) - 1.0f) < 0.01f;
}

// Carries a transform change to the actor. A kinematic body gets a target so that it sweeps there
// during the step; with teleport the pose is also set at once. A dynamic body moves only with
// teleport.
void Rigidbody::SyncActorWithTransform(bool teleport)
{
    if (m_Actor == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    if (!GetTransformPose(position, rotation))
    {
        ErrorStringObject("Rigidbody: the transform's pose is not finite; the body was not moved.", GetInstanceID());
        return;
    }
    rotation = Normalize(rotation);
    const PhysicsKit::Pose pose = ToKitPose(position, rotation);
    if (m_Actor->isKinematic())
    {
        PhysicsKit::Pose current;
        // Compared with the pending target when there is one, so an unchanged transform does not
        // set the same target again.
        if (!m_Actor->getKinematicTarget(current))
            current = m_Actor->getGlobalPose();
        if (!PosesEqual(position, rotation, FromKitVec(current.p), RigidbodyDetail::FromKitQuat(current.q)) && m_InScene)
            m_Actor->setKinematicTarget(pose);
        m_KinematicTargetPending = true;
    }
    else
    {
        interpolation.skipThisFrame = true;
    }
    if (teleport)
    {
        const PhysicsKit::Pose actorPose = m_Actor->getGlobalPose();
        // Skipping an equal pose avoids a needless write to the actor, including the small
        // rounding differences left by the conversion.
        if (!PosesEqual(position, rotation, FromKitVec(actorPose.p), RigidbodyDetail::FromKitQuat(actorPose.q)))
            m_Actor->setGlobalPose(pose, true);
    }
}

// Unlike SyncActorWithTransform this writes the pose without comparing, and gives up silently on a
// missing or non-finite transform.
void Rigidbody::TeleportToTransform()
{
    if (m_Actor == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    if (!GetTransformPose(position, rotation))
        return;
    const PhysicsKit::Pose pose = ToKitPose(position, Normalize(rotation));
    if (m_Actor->isKinematic() && m_InScene)
    {
        // The target is set together with the pose, so the next step holds the body at its new
        // place.
        m_Actor->setKinematicTarget(pose);
        m_KinematicTargetPending = true;
    }
    m_Actor->setGlobalPose(pose, true);
}

// Reading clears the flag, so one request is seen by one caller; a second call returns false until
// a new target is flagged.
bool Rigidbody::TakeKinematicTargetFlag()
{
    const bool pending = m_KinematicTargetPending;
    m_KinematicTargetPending = false;
    return pending;
}

void Rigidbody::UpdateInterpolationRecord()
{
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (manager == nullptr)
        return;
    // Only a body in the scene with interpolation turned on belongs in the manager's list, so
    // callers run this after either condition changes.
    if (m_Interpolate != 0 && m_InScene)
    {
        if (!interpolation.link.IsInList())
        {
            interpolation.previousPosition = Vector3f(0.0f, 0.0f, 0.0f);
            interpolation.previousRotation = Quaternionf::Identity();
            // The previous pose is only a placeholder at this point. Without the skip the first
            // frame would blend from the world origin.
            interpolation.skipThisFrame = true;
            manager->AddInterpolatedBody(*this);
        }
    }
    else
    {
        manager->RemoveInterpolatedBody(*this);
    }
}

// Applies an animation step once per record. A kinematic body is placed directly at its pose plus
// the step, while a dynamic one gets a velocity that covers the step, so collisions still act on
// it.
void Rigidbody::ApplyRootMotion(RigidbodyRootMotion& motion)
{
    if (m_Actor == nullptr || motion.consumed)
        return;
    if (!RigidbodyDetail::IsFinite(motion.deltaPosition) || !std::isfinite(motion.gravityWeight))
    {
        RigidbodyDetail::RefuseNotFinite(*this, "ApplyRootMotion");
        return;
    }
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (m_IsKinematic)
    {
        if (manager != nullptr)
            manager->AutoSyncTransforms();
        SetPosition(FromKitVec(m_Actor->getGlobalPose().p) + motion.deltaPosition);
        SetRotation(motion.rotation);
    }
    else
    {
        const PhysicsKit::Quat r = RigidbodyDetail::ToKitQuat(GetRotation());
        const PhysicsKit::Quat inverse = r.Conjugate();
        // Vertical speed is measured along the body's own up axis, so the velocity is rotated into
        // its local frame before y is taken.
        const float currentUp = inverse.Rotate(m_Actor->getLinearVelocity()).y;
        const TimeManager* time = GetTimeManagerIfExists();
        // Dividing the step by the frame time gives a speed: 0.1 units with an inverse delta of 50
        // is 5 units per second. Without a time manager the animation adds no speed.
        const float inverseDelta = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
        PhysicsKit::Vec3 local = inverse.Rotate(ToKitVec(motion.deltaPosition) * inverseDelta);
        const float w = motion.gravityWeight;
        // The weight blends physics with animation. With a weight of 0.25, a current speed of -4
        // and an animated one of 2, y is 0.25 * -4 + 0.75 * 2 = 0.5. A weight of 1 keeps the
        // falling speed unchanged.
        local.y = w * currentUp + (1.0f - w) * local.y;
        if (!m_Actor->isGravityDisabled() && manager != nullptr)
            AddForce(manager->GetGravity() * -(1.0f - w), kRigidbodyForce);
        SetVelocity(FromKitVec(r.Rotate(local)));
        // The velocity has been set by now, so a bad rotation is reported and costs only the turn.
        if (!IsUnitQuaternion(motion.rotation))
            ErrorStringObject(RigidbodyDetail::kRotationText, GetInstanceID());
        else
            m_Actor->setGlobalPose(PhysicsKit::Pose(m_Actor->getGlobalPose().p, RigidbodyDetail::ToKitQuat(Normalize(motion.rotation))), true);
    }
    // Tells the sender and later receivers that the motion was used, so it is not applied twice.
    motion.consumed = true;
}
