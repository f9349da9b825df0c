// The prismatic joint: body B slides along one axis of body A without turning relative to it,
// with an optional translation limit and a linear motor.
#pragma once

#include "Modules/Physics2D/Engine/b2RevoluteJoint.h"

namespace physics2d
{
struct b2PrismaticJointDef : b2JointDef
{
    b2PrismaticJointDef() { type = e_prismaticJoint; }
    /// Sets the bodies, the local anchors of a world anchor, the axis in body A's frame and the
    /// current relative angle.
    void Initialize(b2Body* a, b2Body* b, const b2Vec2& anchor, const b2Vec2& axis);

    b2Vec2 localAnchorA{0.0f, 0.0f};
    b2Vec2 localAnchorB{0.0f, 0.0f};
    b2Vec2 localAxisA{1.0f, 0.0f};
    float referenceAngle = 0.0f;
    bool enableLimit = false;
    float lowerTranslation = 0.0f;
    float upperTranslation = 0.0f;
    bool enableMotor = false;
    float maxMotorForce = 0.0f;
    float motorSpeed = 0.0f;
};

class b2PrismaticJoint : public b2Joint
{
public:
    explicit b2PrismaticJoint(const b2PrismaticJointDef* def);
    /// Finite anchors, axis and values, a motor force not negative.
    static bool IsValidDef(const b2PrismaticJointDef& def);

    b2Vec2 WorldAnchorA() const override;
    b2Vec2 WorldAnchorB() const override;
    b2Vec2 ReactionForce(float inv_dt) const override;
    float ReactionTorque(float inv_dt) const override;
    void Dump() override;
    void PrepareVelocityConstraints(const b2SolverData& data) override;
    void ApplyVelocityConstraints(const b2SolverData& data) override;
    bool CorrectPositions(const b2SolverData& data) override;

    /// The anchors' separation along the axis.
    float GetJointTranslation() const;
    b2LimitState GetLimitState() const { return m_limitState; }
    const b2Vec2& GetLocalXAxis() const { return m_localXAxisA; }

    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    b2Vec2 m_localXAxisA;
    b2Vec2 m_localYAxisA;
    float m_referenceAngle;
    bool m_enableLimit;
    float m_lowerTranslation;
    float m_upperTranslation;
    bool m_enableMotor;
    float m_maxMotorForce;
    float m_motorSpeed;
    b2Vec3 m_impulse;
    float m_motorImpulse;
    b2LimitState m_limitState;

    b2JointBody m_a{}, m_b{};
    b2Vec2 m_axis{0.0f, 0.0f}, m_perp{0.0f, 0.0f};
    float m_s1 = 0.0f, m_s2 = 0.0f, m_a1 = 0.0f, m_a2 = 0.0f;
    b2Mat33 m_K{};
    float m_motorMass = 0.0f;
};
} // namespace physics2d
