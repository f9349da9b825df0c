// The revolute joint: two bodies share a point and turn about it, with an optional angle limit
// and an angular motor.
#pragma once

#include "Modules/Physics2D/Engine/b2Joint.h"

namespace physics2d
{
struct b2RevoluteJointDef : b2JointDef
{
    b2RevoluteJointDef() { type = e_revoluteJoint; }
    /// Sets the bodies, the local anchors of a world anchor and the current relative angle.
    void Initialize(b2Body* a, b2Body* b, const b2Vec2& anchor);

    b2Vec2 localAnchorA{0.0f, 0.0f};
    b2Vec2 localAnchorB{0.0f, 0.0f};
    float referenceAngle = 0.0f;
    bool enableLimit = false;
    float lowerAngle = 0.0f;
    float upperAngle = 0.0f;
    bool enableMotor = false;
    float motorSpeed = 0.0f;
    float maxMotorTorque = 0.0f;
};

/// Limit states of the joints with limits.
enum b2LimitState : int32
{
    e_inactiveLimit = 0,
    e_atLowerLimit = 1,
    e_atUpperLimit = 2,
    e_equalLimits = 3,
};

class b2RevoluteJoint : public b2Joint
{
public:
    explicit b2RevoluteJoint(const b2RevoluteJointDef* def);
    /// Finite anchors and values, a motor torque not negative.
    static bool IsValidDef(const b2RevoluteJointDef& def);

    b2Vec2 WorldAnchorA() const override;
    b2Vec2 WorldAnchorB() const override;
    b2Vec2 ReactionForce(float inv_dt) const override;
    float ReactionTorque(float inv_dt) const override;
    void Dump() override;
    void PrepareVelocityConstraints(const b2SolverData& data) override;
    void ApplyVelocityConstraints(const b2SolverData& data) override;
    bool CorrectPositions(const b2SolverData& data) override;

    /// Body B's angle minus body A's minus the reference angle.
    float GetJointAngle() const;
    b2LimitState GetLimitState() const { return m_limitState; }
    const b2Vec3& GetImpulse() const { return m_impulse; }
    float GetMotorImpulse() const { return m_motorImpulse; }

    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    float m_referenceAngle;
    bool m_enableLimit;
    float m_lowerAngle;
    float m_upperAngle;
    bool m_enableMotor;
    float m_motorSpeed;
    float m_maxMotorTorque;
    b2Vec3 m_impulse;
    float m_motorImpulse;
    b2LimitState m_limitState;

    b2JointBody m_a{}, m_b{};
    b2Vec2 m_rA{0.0f, 0.0f};
    b2Vec2 m_rB{0.0f, 0.0f};
    b2Mat33 m_K{};
    float m_motorMass = 0.0f;
};
} // namespace physics2d
