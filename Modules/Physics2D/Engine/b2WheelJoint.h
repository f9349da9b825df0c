// The wheel joint: a point of body B stays on a line of body A, with an optional spring along
// the line's normal axis and an angular motor. The 2D rigid body's position locks are wheel
// joints without spring or motor.
#pragma once

#include "Modules/Physics2D/Engine/b2Joint.h"

namespace physics2d
{
struct b2WheelJointDef : b2JointDef
{
    b2WheelJointDef() { type = e_wheelJoint; }
    /// Sets the bodies, the anchor in each body's frame and the axis in body A's frame; other
    /// fields stay as they are.
    void SetFromWorldAnchorAndAxis(b2Body* a, b2Body* b, const b2Vec2& anchor, const b2Vec2& axis);

    b2Vec2 localAnchorA{0.0f, 0.0f};
    b2Vec2 localAnchorB{0.0f, 0.0f};
    b2Vec2 localAxisA{1.0f, 0.0f};
    bool enableMotor = false;
    float maxMotorTorque = 0.0f;
    float motorSpeed = 0.0f;
    float frequencyHz = 2.0f;
    float dampingRatio = 0.7f;
};

class b2WheelJoint : public b2Joint
{
public:
    explicit b2WheelJoint(const b2WheelJointDef* def);
    /// Finite anchors, axis and values; torque, frequency and damping not negative.
    static bool IsValidDef(const b2WheelJointDef& def);

    b2Vec2 WorldAnchorA() const override;
    b2Vec2 WorldAnchorB() const override;
    b2Vec2 ReactionForce(float inv_dt) const override;
    float ReactionTorque(float inv_dt) const override;
    void Dump() override;
    void PrepareVelocityConstraints(const b2SolverData& data) override;
    void ApplyVelocityConstraints(const b2SolverData& data) override;
    bool CorrectPositions(const b2SolverData& data) override;

    float GetLineImpulse() const { return m_impulse; }
    float GetSpringImpulse() const { return m_springImpulse; }
    float GetMotorImpulse() const { return m_motorImpulse; }

    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    b2Vec2 m_localXAxisA;
    b2Vec2 m_localYAxisA;
    bool m_enableMotor;
    float m_maxMotorTorque;
    float m_motorSpeed;
    float m_frequencyHz;
    float m_dampingRatio;
    float m_impulse;
    float m_motorImpulse;
    float m_springImpulse;

    b2JointBody m_a{}, m_b{};
    b2Vec2 m_ax{0.0f, 0.0f}, m_ay{0.0f, 0.0f};
    float m_sAx = 0.0f, m_sBx = 0.0f, m_sAy = 0.0f, m_sBy = 0.0f;
    float m_mass = 0.0f;
    float m_motorMass = 0.0f;
    float m_springMass = 0.0f;
    float m_bias = 0.0f;
    float m_gamma = 0.0f;
};
} // namespace physics2d
