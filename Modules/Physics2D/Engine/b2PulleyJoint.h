// The pulley joint: two bodies hang from two fixed ground points so that length A plus ratio
// times length B stays constant.
#pragma once

#include "Modules/Physics2D/Engine/b2Joint.h"

namespace physics2d
{
struct b2PulleyJointDef : b2JointDef
{
    b2PulleyJointDef() { type = e_pulleyJoint; collideConnected = true; }

    b2Vec2 groundAnchorA{-1.0f, 1.0f};
    b2Vec2 groundAnchorB{1.0f, 1.0f};
    b2Vec2 localAnchorA{-1.0f, 0.0f};
    b2Vec2 localAnchorB{1.0f, 0.0f};
    float lengthA = 0.0f;
    float lengthB = 0.0f;
    float ratio = 1.0f;
};

class b2PulleyJoint : public b2Joint
{
public:
    explicit b2PulleyJoint(const b2PulleyJointDef* def);
    /// Finite points, lengths not negative, a finite ratio other than 0.
    static bool IsValidDef(const b2PulleyJointDef& def);

    b2Vec2 WorldAnchorA() const override;
    b2Vec2 WorldAnchorB() const override;
    b2Vec2 ReactionForce(float inv_dt) const override;
    float ReactionTorque(float inv_dt) const override;
    void Dump() override;
    void MoveOrigin(const b2Vec2& newOrigin) override;
    void PrepareVelocityConstraints(const b2SolverData& data) override;
    void ApplyVelocityConstraints(const b2SolverData& data) override;
    bool CorrectPositions(const b2SolverData& data) override;

    float GetConstant() const { return m_constant; }
    const b2Vec2& GetDirectionA() const { return m_uA; }
    const b2Vec2& GetDirectionB() const { return m_uB; }

    b2Vec2 m_groundAnchorA;
    b2Vec2 m_groundAnchorB;
    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    float m_lengthA;
    float m_lengthB;
    float m_ratio;
    float m_constant;
    float m_impulse;

    b2JointBody m_a{}, m_b{};
    b2Vec2 m_uA{0.0f, 0.0f};
    b2Vec2 m_uB{0.0f, 0.0f};
    b2Vec2 m_rA{0.0f, 0.0f};
    b2Vec2 m_rB{0.0f, 0.0f};
    float m_mass = 0.0f;
};
} // namespace physics2d
