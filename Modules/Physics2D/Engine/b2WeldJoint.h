// The weld joint: two bodies share a point and keep their relative angle, rigidly or with a
// soft angular spring.
#pragma once

#include "Modules/Physics2D/Engine/b2Joint.h"

namespace physics2d
{
struct b2WeldJointDef : b2JointDef
{
    b2WeldJointDef() { type = e_weldJoint; }

    b2Vec2 localAnchorA{0.0f, 0.0f};
    b2Vec2 localAnchorB{0.0f, 0.0f};
    float referenceAngle = 0.0f;
    float frequencyHz = 0.0f;
    float dampingRatio = 0.0f;
};

class b2WeldJoint : public b2Joint
{
public:
    explicit b2WeldJoint(const b2WeldJointDef* def);
    /// Finite anchors and values; frequency and damping not negative.
    static bool IsValidDef(const b2WeldJointDef& def);

    b2Vec2 WorldAnchorA() const override;
    b2Vec2 WorldAnchorB() const override;
    b2Vec2 ReactionForce(float inv_dt) const override;
    float ReactionTorque(float inv_dt) const override;
    void Dump() override;
    void PrepareVelocityConstraints(const b2SolverData& data) override;
    void ApplyVelocityConstraints(const b2SolverData& data) override;
    bool CorrectPositions(const b2SolverData& data) override;

    const b2Vec3& GetImpulse() const { return m_impulse; }
    /// The angular row's effective mass of the last step (0 without an angular row).
    float GetAngularMass() const { return m_mass.ez.z; }

    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    float m_referenceAngle;
    float m_frequencyHz;
    float m_dampingRatio;
    b2Vec3 m_impulse;
    float m_bias;
    float m_gamma;

    b2JointBody m_a{}, m_b{};
    b2Vec2 m_rA{0.0f, 0.0f};
    b2Vec2 m_rB{0.0f, 0.0f};
    b2Mat33 m_mass{};
};
} // namespace physics2d
