// The friction joint: bounded damping of the relative linear and angular velocity of two
// bodies (top-down friction). It never moves positions.
#pragma once

#include "Modules/Physics2D/Engine/b2Joint.h"

namespace physics2d
{
struct b2FrictionJointDef : b2JointDef
{
    b2FrictionJointDef() { type = e_frictionJoint; }

    b2Vec2 localAnchorA{0.0f, 0.0f};
    b2Vec2 localAnchorB{0.0f, 0.0f};
    float maxForce = 0.0f;
    float maxTorque = 0.0f;
};

/// The 2 x 2 point mass of two lever arms (zero when singular), shared with the motor joint.
b2Mat33 b2PointMass(float mA, float mB, float iA, float iB, const b2Vec2& rA, const b2Vec2& rB);
/// Adds impulse to accumulated and keeps the sum within maxLength; returns the change applied.
b2Vec2 b2AddLimitedImpulse(b2Vec2* accumulated, const b2Vec2& impulse, float maxLength);

class b2FrictionJoint : public b2Joint
{
public:
    explicit b2FrictionJoint(const b2FrictionJointDef* def);
    /// Finite anchors; force and torque limits not negative.
    static bool IsValidDef(const b2FrictionJointDef& def);

    b2Vec2 WorldAnchorA() const override;
    b2Vec2 WorldAnchorB() const override;
    b2Vec2 ReactionForce(float inv_dt) const override;
    float ReactionTorque(float inv_dt) const override;
    void Dump() override;
    void PrepareVelocityConstraints(const b2SolverData& data) override;
    void ApplyVelocityConstraints(const b2SolverData& data) override;
    bool CorrectPositions(const b2SolverData& data) override;

    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    float m_maxForce;
    float m_maxTorque;
    b2Vec2 m_linearImpulse;
    float m_angularImpulse;

    b2JointBody m_a{}, m_b{};
    b2Vec2 m_rA{0.0f, 0.0f};
    b2Vec2 m_rB{0.0f, 0.0f};
    b2Mat33 m_linearMass{};
    float m_angularMass = 0.0f;
};
} // namespace physics2d
