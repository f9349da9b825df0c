// The mouse joint: a soft pull of a point of body B towards a world target, with a force
// limit. Body A only anchors the joint in the world's lists.
#pragma once

#include "Modules/Physics2D/Engine/b2Joint.h"

namespace physics2d
{
struct b2MouseJointDef : b2JointDef
{
    b2MouseJointDef() { type = e_mouseJoint; }

    b2Vec2 target{0.0f, 0.0f};
    b2Vec2 localAnchorB{0.0f, 0.0f};
    float maxForce = 0.0f;
    float frequencyHz = 5.0f;
    float dampingRatio = 0.7f;
};

class b2MouseJoint : public b2Joint
{
public:
    explicit b2MouseJoint(const b2MouseJointDef* def);
    /// Finite points and values; force, frequency and damping not negative.
    static bool IsValidDef(const b2MouseJointDef& def);

    b2Vec2 WorldAnchorA() const override;
    b2Vec2 WorldAnchorB() const override;
    b2Vec2 ReactionForce(float inv_dt) const override;
    float ReactionTorque(float inv_dt) const override;
    void Dump() override;
    void MoveOrigin(const b2Vec2& newOrigin) override;
    void PrepareVelocityConstraints(const b2SolverData& data) override;
    void ApplyVelocityConstraints(const b2SolverData& data) override;
    bool CorrectPositions(const b2SolverData& data) override;

    void SetTarget(const b2Vec2& target) { m_target = target; }
    const b2Vec2& GetTarget() const { return m_target; }
    const b2Vec2& GetImpulse() const { return m_impulse; }

    b2Vec2 m_target;
    b2Vec2 m_localAnchorB;
    float m_maxForce;
    float m_frequencyHz;
    float m_dampingRatio;
    b2Vec2 m_impulse;
    float m_beta = 0.0f;
    float m_gamma = 0.0f;

    b2JointBody m_b{};
    b2Vec2 m_rB{0.0f, 0.0f};
    b2Mat33 m_mass{};
    b2Vec2 m_C{0.0f, 0.0f};
};
} // namespace physics2d
