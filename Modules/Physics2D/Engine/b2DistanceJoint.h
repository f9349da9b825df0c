// The distance joint: keeps the anchors of two bodies at a fixed distance, rigidly or as a
// damped spring.
#pragma once

#include "Modules/Physics2D/Engine/b2Joint.h"

namespace physics2d
{
struct b2DistanceJointDef : b2JointDef
{
    b2DistanceJointDef() { type = e_distanceJoint; }

    b2Vec2 localAnchorA{0.0f, 0.0f};
    b2Vec2 localAnchorB{0.0f, 0.0f};
    float length = 1.0f;
    float frequencyHz = 0.0f;
    float dampingRatio = 0.0f;
};

class b2DistanceJoint : public b2Joint
{
public:
    explicit b2DistanceJoint(const b2DistanceJointDef* def);
    /// Finite anchors and values, length, frequency and damping not negative.
    static bool IsValidDef(const b2DistanceJointDef& def);

    b2Vec2 WorldAnchorA() const override;
    b2Vec2 WorldAnchorB() const override;
    b2Vec2 ReactionForce(float inv_dt) const override;
    float ReactionTorque(float inv_dt) const override;
    void Dump() override;
    void PrepareVelocityConstraints(const b2SolverData& data) override;
    void ApplyVelocityConstraints(const b2SolverData& data) override;
    bool CorrectPositions(const b2SolverData& data) override;

    float GetImpulse() const { return m_impulse; }
    const b2Vec2& GetDirection() const { return m_u; }

    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    float m_length;
    float m_frequencyHz;
    float m_dampingRatio;
    float m_impulse;
    float m_gamma;
    float m_bias;

    b2JointBody m_a{}, m_b{};
    b2Vec2 m_u{0.0f, 0.0f};
    b2Vec2 m_rA{0.0f, 0.0f};
    b2Vec2 m_rB{0.0f, 0.0f};
    float m_mass = 0.0f;
};
} // namespace physics2d
