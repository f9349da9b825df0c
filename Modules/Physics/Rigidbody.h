// Rigidbody: puts its game object under 3D simulation. While the game object is active it owns one
// kit dynamic actor in the physics manager's scene; the colliders of its game object and of
// children without a body of their own put their shapes on that actor. The component mirrors its
// stored settings into the actor, replaces the actor (keeping its dynamic state) when activation
// changes, keeps its interpolation record linked while it interpolates, adds forces and moves
// kinematic bodies through kit kinematic targets.
//
// Every value from scripts or stored data is checked before it reaches the kit: a setter given a
// number that is not finite logs an error naming the operation and changes nothing, so that one
// bad value never reaches the solver (where it would spread to every body it touches).
// Main thread only.
#pragma once

#include <cstdint>

#include "Modules/Physics/PhysicsBody.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

namespace PhysicsKit
{
class RigidDynamic;
struct Pose;
}
class Transform;

// Force modes of AddForce and AddForceAtPosition.
enum RigidbodyForceMode : int
{
    kRigidbodyForce = 0,
    kRigidbodyImpulse = 1,
    kRigidbodyVelocityChange = 2,
    kRigidbodyAcceleration = 5,
};

// The argument of "OnAnimatorMoveBuiltin": the root motion of one frame.
struct RigidbodyRootMotion
{
    Vector3f deltaPosition;
    Quaternionf rotation;
    float gravityWeight = 0.0f;
    bool consumed = false;
};

class Rigidbody final : public Component, public IPhysicsBody
{
public:
    static constexpr int kClassVersion = 2;
    static constexpr float kMinMass = 1e-7f;
    static constexpr float kMaxMass = 1e9f;
    static constexpr float kMinInertia = 1.1920929e-7f;
    enum Constraints : int32_t
    {
        kFreezePositionX = 2,
        kFreezePositionY = 4,
        kFreezePositionZ = 8,
        kFreezeRotationX = 16,
        kFreezeRotationY = 32,
        kFreezeRotationZ = 64,
        kFreezePosition = 14,
        kFreezeRotation = 112,
    };

    explicit Rigidbody(MemLabelId label);
    ~Rigidbody() override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    const TypeRecord* GetType() const override;
    static void InitializeClass();
    static void CleanupClass();
    void CleanupOnMainThread() override;
    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void SupportedMessagesDidChange(uint32_t mask) override;
    void Deactivate(int deactivationMode) override;
    ONDREL_DECLARE_OBJECT_SERIALIZE(Rigidbody)

    // ---- what the manager and the colliders ask ----
    Component& GetBodyComponent() override { return *this; }
    PhysicsKit::RigidDynamic* GetKitActor() const override { return m_Actor; }
    PhysicsKit::RigidDynamic* CreateKitActorIfNeeded() override;
    bool IsKinematic() const override { return m_IsKinematic; }
    int GetCollisionDetectionMode() const override { return m_CollisionDetection; }
    bool GetDetectCollisions() const override { return m_DetectCollisions; }
    PhysicsInterpolationMode GetInterpolationMode() const override { return static_cast<PhysicsInterpolationMode>(m_Interpolate); }
    void UpdateMassAndInertia() override { UpdateMassDistribution(); }
    void MoveKitActorToTransform(bool asKinematicTarget) override { SyncActorWithTransform(!asKinematicTarget); }
    bool TakeKinematicTargetFlag() override;
    void ApplyConstraints() override;
    bool HasConstraints() const override { return m_Constraints != 0; }

    // ---- settings ----
    float GetMass() const { return m_Mass; }
    // Clamped to [1e-7, 1e9].
    void SetMass(float mass);
    float GetDrag() const { return m_Drag; }
    void SetDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetUseGravity(bool use);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetIsKinematic(bool kinematic);
    int GetConstraints() const { return m_Constraints; }
    void SetConstraints(int constraints);
    void SetCollisionDetectionMode(int mode);
    void SetDetectCollisions(bool detect);
    int GetInterpolation() const { return m_Interpolate; }
    void SetInterpolation(int mode);
    Vector3f GetInertiaTensor() const;
    void SetInertiaTensor(const Vector3f& tensor);
    Quaternionf GetInertiaTensorRotation() const;
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    Vector3f GetCenterOfMass() const;
    void SetCenterOfMass(const Vector3f& centre);
    bool HasAutomaticInertia() const { return m_AutomaticInertia; }
    bool HasAutomaticCenterOfMass() const { return m_AutomaticCenterOfMass; }
    bool IsInScene() const { return m_InScene; }

    // ---- state ----
    Vector3f GetPosition();
    Quaternionf GetRotation();
    Vector3f GetVelocity() const;
    Vector3f GetAngularVelocity() const;
    void SetVelocity(const Vector3f& velocity);
    void SetAngularVelocity(const Vector3f& velocity);
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);
    void AddForce(const Vector3f& force, int mode = kRigidbodyForce);
    void AddForceAtPosition(const Vector3f& force, const Vector3f& worldPoint, int mode = kRigidbodyForce);
    void WakeUp();
    bool IsSleeping() const;
    void GetActorPose(Vector3f& position, Quaternionf& rotation) const;
    // Pushes the transform's pose into the actor: a kinematic target for a kinematic body, and
    // with teleport the pose itself when it differs.
    void SyncActorWithTransform(bool teleport);
    void TeleportToTransform();
    void ApplyRootMotion(RigidbodyRootMotion& motion);
    // Whether the interpolation record is linked into the manager's list.
    bool HasInterpolationRecord() const { return interpolation.link.IsInList(); }
    // Equal within 1e-10 squared distance (a quaternion or its negation).
    static bool PosesEqual(const Vector3f& p0, const Quaternionf& q0, const Vector3f& p1, const Quaternionf& q1);
    // Finite, and within 0.01 of unit length.
    static bool IsUnitQuaternion(const Quaternionf& q);

private:
    void CreateActor(bool active);
    void DestroyActor(bool recreateCollidersElsewhere);
    void UpdateMassDistribution();
    void UpdateInterpolationRecord();
    void PushSettingsToActor();
    void SetKitPose(const PhysicsKit::Pose& pose);
    // The pose a move of a kinematic body in the scene starts from (its pending target, else its
    // pose after a transform sync); false for other bodies.
    bool CurrentKinematicTarget(PhysicsKit::Pose& target);
    bool GetTransformPose(Vector3f& position, Quaternionf& rotation) const;
    void AddForceInternal(const Vector3f& force, const Vector3f* worldPoint, int mode, const char* operation);

    PhysicsKit::RigidDynamic* m_Actor = nullptr;
    float m_Mass = 1.0f;
    float m_Drag = 0.0f;
    float m_AngularDrag = 0.05f;
    bool m_InScene = false;
    bool m_AutomaticInertia = true;
    bool m_AutomaticCenterOfMass = true;
    bool m_UseGravity = true;
    bool m_IsKinematic = false;
    int32_t m_Constraints = 0;
    int32_t m_CollisionDetection = 0;
    int32_t m_AppliedCollisionDetection = 0;
    bool m_DetectCollisions = true;
    bool m_AppliedDetectCollisions = true;
    bool m_KinematicTargetPending = false;
    uint8_t m_Interpolate = 0;
};
