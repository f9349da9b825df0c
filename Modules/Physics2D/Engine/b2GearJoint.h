// The gear joint: couples the coordinates of two revolute or prismatic joints so that
// coordinate 1 + ratio x coordinate 2 stays constant. It acts on four bodies: each joint's two.
// The world destroys a gear joint before either of the joints it couples.
#pragma once

#include "Modules/Physics2D/Engine/b2Joint.h"

namespace physics2d
{
struct b2GearJointDef : b2JointDef
{
    b2GearJointDef() { type = e_gearJoint; }

    b2Joint* joint1 = nullptr;
    b2Joint* joint2 = nullptr;
    float ratio = 1.0f;
};

class b2GearJoint : public b2Joint
{
public:
    explicit b2GearJoint(const b2GearJointDef* def);
    /// Two revolute or prismatic joints and a finite ratio other than 0.
    static bool IsValidDef(const b2GearJointDef& def);

    b2Vec2 WorldAnchorA() const override;
    b2Vec2 WorldAnchorB() const override;
    b2Vec2 ReactionForce(float inv_dt) const override;
    float ReactionTorque(float inv_dt) const override;
    void Dump() override;
    void PrepareVelocityConstraints(const b2SolverData& data) override;
    void ApplyVelocityConstraints(const b2SolverData& data) override;
    bool CorrectPositions(const b2SolverData& data) override;

    b2Joint* GetJoint1() const { return m_joint1; }
    b2Joint* GetJoint2() const { return m_joint2; }
    /// True when the gear couples joint.
    bool Uses(const b2Joint* joint) const { return m_joint1 == joint || m_joint2 == joint; }
    float GetConstant() const { return m_constant; }

    b2Joint* m_joint1;
    b2Joint* m_joint2;
    b2JointType m_typeA;
    b2JointType m_typeB;
    b2Body* m_bodyC;
    b2Body* m_bodyD;
    b2Vec2 m_localAnchorA, m_localAnchorB, m_localAnchorC, m_localAnchorD;
    b2Vec2 m_localAxisC, m_localAxisD;
    float m_referenceAngleA, m_referenceAngleB;
    float m_constant;
    float m_ratio;
    float m_impulse;

    b2JointBody m_a{}, m_b{}, m_c{}, m_d{};
    b2Vec2 m_JvAC{0.0f, 0.0f}, m_JvBD{0.0f, 0.0f};
    float m_JwA = 0.0f, m_JwB = 0.0f, m_JwC = 0.0f, m_JwD = 0.0f;
    float m_mass = 0.0f;
};
} // namespace physics2d
