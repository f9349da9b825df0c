// The rope joint: a maximum distance between the anchors of two bodies; slack costs nothing.
#pragma once

#include "Modules/Physics2D/Engine/b2Joint.h"

namespace physics2d
{
struct b2RopeJointDef : b2JointDef
{
    b2RopeJointDef() { type = e_ropeJoint; }

    b2Vec2 localAnchorA{-1.0f, 0.0f};
    b2Vec2 localAnchorB{1.0f, 0.0f};
    float maxLength = 0.0f;
};

class b2RopeJoint : public b2Joint
{
public:
    explicit b2RopeJoint(const b2RopeJointDef* def);
    /// Finite anchors, maxLength not negative.
    static bool IsValidDef(const b2RopeJointDef& def);

    b2Vec2 WorldAnchorA() const override;
    b2Vec2 WorldAnchorB() const override;
    b2Vec2 ReactionForce(float inv_dt) const override;
    float ReactionTorque(float inv_dt) const override;
    void Dump() override;
    void PrepareVelocityConstraints(const b2SolverData& data) override;
    void ApplyVelocityConstraints(const b2SolverData& data) override;
    bool CorrectPositions(const b2SolverData& data) override;

    /// 0 slack, 2 taut (at the upper limit).
    int32 GetLimitState() const { return m_state; }
    float GetImpulse() const { return m_impulse; }

    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    float m_maxLength;
    float m_length;
    float m_impulse;
    int32 m_state;

    b2JointBody m_a{}, m_b{};
    b2Vec2 m_u{0.0f, 0.0f};
    b2Vec2 m_rA{0.0f, 0.0f};
    b2Vec2 m_rB{0.0f, 0.0f};
    float m_mass = 0.0f;
};
} // namespace physics2d
