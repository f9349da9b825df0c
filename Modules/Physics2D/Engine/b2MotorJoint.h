// The motor joint: drives body B towards a pose given relative to body A, with bounded force and
// torque. It never moves positions directly.
#pragma once

#include "Modules/Physics2D/Engine/b2Joint.h"

namespace physics2d
{
struct b2MotorJointDef : b2JointDef
{
    b2MotorJointDef() { type = e_motorJoint; }

    b2Vec2 linearOffset{0.0f, 0.0f};
    float angularOffset = 0.0f;
    float maxForce = 1.0f;
    float maxTorque = 1.0f;
    float correctionFactor = 0.3f;
};

class b2MotorJoint : public b2Joint
{
public:
    explicit b2MotorJoint(const b2MotorJointDef* def);
    /// Finite values; force and torque limits and the correction factor not negative.
    static bool IsValidDef(const b2MotorJointDef& def);

    b2Vec2 WorldAnchorA() const override;
    b2Vec2 WorldAnchorB() const override;
    b2Vec2 ReactionForce(float inv_dt) const override;
    float ReactionTorque(float inv_dt) const override;
    void Dump() override;
    void PrepareVelocityConstraints(const b2SolverData& data) override;
    void ApplyVelocityConstraints(const b2SolverData& data) override;
    bool CorrectPositions(const b2SolverData& data) override;

    b2Vec2 m_linearOffset;
    float m_angularOffset;
    float m_maxForce;
    float m_maxTorque;
    float m_correctionFactor;
    b2Vec2 m_linearImpulse;
    float m_angularImpulse;

    b2JointBody m_a{}, m_b{};
    b2Vec2 m_rA{0.0f, 0.0f};
    b2Vec2 m_rB{0.0f, 0.0f};
    b2Vec2 m_linearError{0.0f, 0.0f};
    float m_angularError = 0.0f;
    b2Mat33 m_linearMass{};
    float m_angularMass = 0.0f;
};
} // namespace physics2d
