// Rigidbody2D: puts its game object under 2D simulation. It owns one world body while its game
// object is active, mirrors its serialized properties into that body, keeps the interpolation
// record the manager needs, finds its parent rigid body in the hierarchy and builds the joints
// of its position constraints. Colliders on its game object and on children without their own
// rigid body attach to its body. Main thread only.
#pragma once

#include <cstdint>

#include "Modules/Physics2D/Engine/b2Body.h"
#include "Modules/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

namespace physics2d
{
class b2Joint;
}

class Collider2D;
class Transform;

struct Rigidbody2DPose
{
    Vector3f position;
    Quaternionf rotation;
};

struct Rigidbody2DInterpolation
{
    Rigidbody2DPose previous;
    Rigidbody2DPose lastSeen; // what the manager last read from or wrote to the transform
    Rigidbody2DPose current;
    Vector2f savedVelocity;
    float savedAngularVelocity = 0.0f;
    bool valid = false;
    bool velocityOverridePending = false;
    bool angularOverridePending = false;
    bool linked = false; // in the manager's interpolation list
};

class Rigidbody2D final : public Component
{
public:
    enum BodyType : int32_t
    {
        kDynamic = 0,
        kKinematic = 1,
        kStatic = 2,
    };
    enum Interpolation : int32_t
    {
        kInterpolateNone = 0,
        kInterpolate = 1,
        kExtrapolate = 2,
    };
    enum SleepMode : int32_t
    {
        kNeverSleep = 0,
        kStartAwake = 1,
        kStartAsleep = 2,
    };
    enum Constraints : int32_t
    {
        kFreezePositionX = 1,
        kFreezePositionY = 2,
        kFreezeRotation = 4,
    };
    static constexpr float kMinMass = 0.0001f;
    static constexpr float kMaxMass = 1000000.0f;
    static constexpr float kMaxDrag = 1000000.0f;
    static constexpr float kMaxGravityScale = 1000000.0f;

    explicit Rigidbody2D(MemLabelId label);
    ~Rigidbody2D() override;

    const TypeRecord* GetType() const override;
    void AfterLoad(int mode) override;
    // Clamps the numbers and enums; NaN fields take their defaults (one warning per call).
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(int deactivationMode) override;

    bool GetUseAutoMass() const { return m_UseAutoMass; }
    float GetMass() const { return m_Mass; }
    // Refused with a warning under auto mass; otherwise clamped and the body recomputes its mass.
    void SetMass(float mass);
    bool GetCustomCenterOfMass(physics2d::b2Vec2* center) const;
    bool GetCustomInertia(float* inertia) const;
    // Freeze-rotation flag and the position-constraint joints follow "m_Constraints".
    void UpdateConstraints();

    void CreateBody();
    void SetBodyType(int32_t type, bool force = false);
    int32_t GetBodyType() const { return m_BodyType; }
    void SetGravityScale(float scale);
    float GetGravityScale() const { return m_GravityScale; }
    void SetSleepMode(int32_t mode);
    int32_t GetSleepMode() const { return m_SleepingMode; }
    void SetMaterial(PPtr<PhysicsMaterial2D> material);
    PPtr<PhysicsMaterial2D> GetMaterial() const { return m_Material; }
    void SetSleeping(bool sleeping);
    bool IsSleeping() const;
    Vector2f GetVelocity() const;
    // Degrees per second.
    float GetAngularVelocity() const;
    void AddForce(const Vector2f& force, bool impulse);
    // Turns to the angle (degrees) in the next step, then restores the angular velocity.
    void MoveRotation(float angleDegrees);
    // One-step velocity override (the position counterpart of MoveRotation).
    void SetVelocityOverride(const Vector2f& velocity);
    // Appends the distinct colliders owning the body's fixtures, by instance id; their number.
    int GetAttachedColliders(dynamic_array<Collider2D*>& colliders) const;
    void FindParentRigidbody(const Rigidbody2D* excluded = nullptr);
    // Refilters every attached collider, wakes the body.
    void RefreshAttachedColliders();
    // Undoes one-step overrides after a step (the manager calls it): the saved velocity and
    // angular velocity go back into the body with their drags.
    void ApplyPendingOverrides(bool velocity = true, bool angular = true);
    // The world is going away: forget the body and its joints without touching them.
    void DetachFromWorld();
    void ResetInterpolationPoses(bool invalidate);

    void SetUseAutoMass(bool value) { m_UseAutoMass = value; }
    void SetUseFullKinematicContacts(bool value) { m_UseFullKinematicContacts = value; }
    bool GetUseFullKinematicContacts() const { return m_UseFullKinematicContacts; }
    void SetConstraints(int32_t constraints);
    int32_t GetConstraints() const { return m_Constraints; }
    void SetInterpolation(int32_t mode) { m_Interpolate = mode; }
    int32_t GetInterpolation() const { return m_Interpolate; }
    void SetSimulated(bool simulated);
    bool GetSimulated() const { return m_Simulated; }
    void SetCollisionDetection(int32_t mode) { m_CollisionDetection = mode; }
    int32_t GetCollisionDetection() const { return m_CollisionDetection; }
    float GetLinearDrag() const { return m_LinearDrag; }
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetLinearDrag(float drag) { m_LinearDrag = drag; }
    void SetAngularDrag(float drag) { m_AngularDrag = drag; }
    void SetCustomCenterOfMass(bool enabled, const Vector2f& center);
    void SetCustomInertia(bool enabled, float inertia);
    // Stores the mass field without touching the body (tests and the stored-data reader).
    void SetMassField(float mass) { m_Mass = mass; }

    physics2d::b2Body* GetBody() const { return m_Body; }
    Rigidbody2D* GetParentRigidbody() const { return m_ParentRigidbody; }
    Rigidbody2DInterpolation& GetInterpolationRecord() { return m_Interpolation; }
    const Rigidbody2DInterpolation& GetInterpolationRecord() const { return m_Interpolation; }
    physics2d::b2Joint* GetConstraintJointX() const { return m_ConstraintJointX; }
    physics2d::b2Joint* GetConstraintJointY() const { return m_ConstraintJointY; }
    // Called when the world destroys a constraint joint on its own (the body went away).
    void ForgetJoint(physics2d::b2Joint* joint);
    Transform* GetTransformPtr() const;
    // Refreshes the joints on the body after a reset or a transform edit.
    void RefreshJoints();

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    static void InitializeClass();
    static void CleanupClass();

    ONDREL_DECLARE_OBJECT_SERIALIZE(Rigidbody2D)

private:
    // The body's mass owner: the engine reads the mass settings and writes the computed mass
    // back through it (without the property operation's warning).
    class MassOwner final : public physics2d::b2BodyMassOwner
    {
    public:
        explicit MassOwner(Rigidbody2D& owner) : m_Owner(owner) {}
        bool GetUseAutoMass() const override { return m_Owner.m_UseAutoMass; }
        float GetMass() const override { return m_Owner.m_Mass; }
        void SetMass(float mass) override { m_Owner.m_Mass = mass; }
        bool GetCustomCenterOfMass(physics2d::b2Vec2* center) const override { return m_Owner.GetCustomCenterOfMass(center); }
        bool GetCustomInertia(float* inertia) const override { return m_Owner.GetCustomInertia(inertia); }
        void UpdateConstraints() override { m_Owner.UpdateConstraints(); }

    private:
        Rigidbody2D& m_Owner;
    };

    void DestroyConstraintJoints();
    physics2d::b2Joint* CreateConstraintJoint(const physics2d::b2Vec2& axis);

    float m_Mass = 1.0f;
    float m_LinearDrag = 0.0f;
    float m_AngularDrag = 0.05f;
    float m_GravityScale = 1.0f;
    bool m_Simulated = true;
    bool m_UseAutoMass = false;
    bool m_UseFullKinematicContacts = false;
    int32_t m_Constraints = 0;
    int32_t m_Interpolate = kInterpolateNone;
    int32_t m_SleepingMode = kStartAwake;
    int32_t m_CollisionDetection = 0;
    int32_t m_BodyType = kDynamic;
    PPtr<PhysicsMaterial2D> m_Material;
    bool m_UseCustomCenterOfMass = false;
    bool m_UseCustomInertia = false;
    Vector2f m_CenterOfMass;
    float m_Inertia = 1.0f;
    physics2d::b2Body* m_Body = nullptr;
    physics2d::b2Joint* m_ConstraintJointX = nullptr;
    physics2d::b2Joint* m_ConstraintJointY = nullptr;
    Rigidbody2DInterpolation m_Interpolation;
    Rigidbody2D* m_ParentRigidbody = nullptr;
    MassOwner m_MassOwner{*this};
};

// The root motion an animator hands to "OnAnimatorMoveBuiltin".
struct Rigidbody2DRootMotion
{
    Vector3f deltaPosition;
    Quaternionf targetRotation;
    float gravityWeight = 0.0f;
    float inverseFrameDelta = 0.0f; // the time manager's inverse frame delta
    bool didApply = false;
};

// Converts the stored body type to the engine's: Dynamic 2, Kinematic 1, Static and others 0.
physics2d::b2BodyType ToEngineBodyType(int32_t type);
