// What the physics manager and the colliders need of a rigid body: its kit actor, its modes, the
// moves the manager asks of it, and the two list links the manager keeps for it (its hierarchy-
// depth bucket and its interpolation record). The Rigidbody component implements it; a collider
// finds it on a game object through FindPhysicsBody. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/LinkedList.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class Component;
class GameObject;
class MeshCollider;
namespace PhysicsKit
{
class RigidDynamic;
}

class IPhysicsBody;

// Interpolation modes of a body.
enum PhysicsInterpolationMode : int32_t
{
    kPhysicsInterpolateNone = 0,
    kPhysicsInterpolate = 1,
    kPhysicsExtrapolate = 2,
};

// One record per body whose interpolation mode is interpolate or extrapolate; the manager lists
// them. The previous pose is what the body's kit pose was before the last step.
struct PhysicsInterpolationRecord
{
    ListNode<PhysicsInterpolationRecord> link{this};
    Vector3f previousPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf previousRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    IPhysicsBody* body = nullptr;
    // Set whenever the body's kit pose is set from its transform: the body is then not
    // interpolated in that frame.
    bool skipThisFrame = false;
};

class IPhysicsBody
{
public:
    virtual ~IPhysicsBody() {}
    // The component itself (the manager sends messages to its game object).
    virtual Component& GetBodyComponent() = 0;
    // The body's kit actor, or null while it has none.
    virtual PhysicsKit::RigidDynamic* GetKitActor() const = 0;
    // Makes the kit actor when there is none (a collider attaching to the body); null on failure.
    virtual PhysicsKit::RigidDynamic* CreateKitActorIfNeeded() = 0;
    virtual bool IsKinematic() const = 0;
    // 0 discrete, 1 continuous, 2 continuous dynamic.
    virtual int GetCollisionDetectionMode() const = 0;
    virtual bool GetDetectCollisions() const = 0;
    virtual PhysicsInterpolationMode GetInterpolationMode() const = 0;
    // Recomputes mass and inertia after its shapes changed.
    virtual void UpdateMassAndInertia() = 0;
    // Moves the kit actor to the transform's pose: a kinematic target when asked, else a teleport.
    virtual void MoveKitActorToTransform(bool asKinematicTarget) = 0;
    // True once after the body received a kinematic target (the flag is cleared by the call).
    virtual bool TakeKinematicTargetFlag() = 0;
    // Applies the body's position and rotation constraints to its kit actor before write-back.
    virtual void ApplyConstraints() {}
    virtual bool HasConstraints() const { return false; }

    // The body's non-convex mesh colliders: they link themselves in when they make their shapes,
    // and the body makes their shapes again when it turns kinematic or dynamic.
    List<MeshCollider> meshColliders;

    // Owned by the physics manager.
    ListNode<IPhysicsBody> depthLink{this};
    int depthBucket = -1;
    PhysicsInterpolationRecord interpolation;
};

// The body of a game object (its Rigidbody), or null.
IPhysicsBody* FindPhysicsBody(const GameObject* gameObject);
