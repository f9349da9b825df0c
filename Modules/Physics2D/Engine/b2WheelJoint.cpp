/*
 * Keeps body B's anchor on a line through body A's anchor, along an axis fixed in A, by cancelling
 * relative motion along the perpendicular m_ay. Two optional rows join it: a spring along the axis
 * m_ax and a motor that drives the relative spin toward a target speed. PrepareVelocityConstraints
 * caches indices, masses, axes and arms first; the velocity passes then accumulate one impulse per
 * row, and CorrectPositions removes drift off the line. The impulses survive the step for warm
 * starting and the reaction values.
 */
#include "Modules/Physics2D/Engine/b2WheelJoint.h"

#include "Modules/Physics2D/Engine/b2Body.h"

namespace physics2d
{
// The anchor is a point and takes the full inverse transform, while the axis is a direction and is
// just rotated. Pass a unit axis, because the rows measure distance as a dot product with it.
void b2WheelJointDef::SetFromWorldAnchorAndAxis(b2Body* a, b2Body* b, const b2Vec2& anchor, const b2Vec2& axis)
{
    bodyA = a;
    bodyB = b;
    localAnchorA = b2MulT(a->GetTransform(), anchor);
    localAnchorB = b2MulT(b->GetTransform(), anchor);
    localAxisA = b2MulT(a->GetTransform().q, axis);
}

// The cross product with 1 turns the axis a quarter turn counter-clockwise: (1, 0) gives (0, 1),
// the direction in which movement is blocked.
b2WheelJoint::b2WheelJoint(const b2WheelJointDef* def)
    : b2Joint(def), m_localAnchorA(def->localAnchorA), m_localAnchorB(def->localAnchorB),
      m_localXAxisA(def->localAxisA), m_localYAxisA(b2Cross(1.0f, def->localAxisA)), m_enableMotor(def->enableMotor),
      m_maxMotorTorque(def->maxMotorTorque), m_motorSpeed(def->motorSpeed), m_frequencyHz(def->frequencyHz),
      m_dampingRatio(def->dampingRatio), m_impulse(0.0f), m_motorImpulse(0.0f), m_springImpulse(0.0f)
{
}

bool b2WheelJoint::IsValidDef(const b2WheelJointDef& def)
{
    const char* name = "b2WheelJoint";
    return b2CheckJointFinite(name, "localAnchorA", def.localAnchorA) &&
           b2CheckJointFinite(name, "localAnchorB", def.localAnchorB) &&
           b2CheckJointFinite(name, "localAxisA", def.localAxisA) &&
           b2CheckJointFinite(name, "motorSpeed", def.motorSpeed) &&
           b2CheckJointNonNegative(name, "maxMotorTorque", def.maxMotorTorque) &&
           b2CheckJointNonNegative(name, "frequencyHz", def.frequencyHz) &&
           b2CheckJointNonNegative(name, "dampingRatio", def.dampingRatio);
}

b2Vec2 b2WheelJoint::WorldAnchorA() const { return b2Mul(m_bodyA->GetTransform(), m_localAnchorA); }
b2Vec2 b2WheelJoint::WorldAnchorB() const { return b2Mul(m_bodyB->GetTransform(), m_localAnchorB); }
// Reads the world axes cached by the last PrepareVelocityConstraints, so the force refers to that
// step's orientation.
b2Vec2 b2WheelJoint::ReactionForce(float inv_dt) const { return inv_dt * (m_impulse * m_ay + m_springImpulse * m_ax); }
float b2WheelJoint::ReactionTorque(float inv_dt) const { return inv_dt * m_motorImpulse; }

void b2WheelJoint::Dump()
{
    DumpHead("b2WheelJointDef");
    b2DumpVec("localAnchorA", m_localAnchorA);
    b2DumpVec("localAnchorB", m_localAnchorB);
    b2DumpVec("localAxisA", m_localXAxisA);
    b2DumpBool("enableMotor", m_enableMotor);
    b2DumpFloat("motorSpeed", m_motorSpeed);
    b2DumpFloat("maxMotorTorque", m_maxMotorTorque);
    b2DumpFloat("frequencyHz", m_frequencyHz);
    b2DumpFloat("dampingRatio", m_dampingRatio);
    DumpTail();
}

void b2WheelJoint::PrepareVelocityConstraints(const b2SolverData& data)
{
    m_a = CacheBody(m_bodyA);
    m_b = CacheBody(m_bodyB);
    const b2Vec2 cA = data.positions[m_a.index].c;
    const b2Vec2 cB = data.positions[m_b.index].c;
    const b2Rot qA(data.positions[m_a.index].a), qB(data.positions[m_b.index].a);
    b2Vec2 vA = data.velocities[m_a.index].v;
    float wA = data.velocities[m_a.index].w;
    b2Vec2 vB = data.velocities[m_b.index].v;
    float wB = data.velocities[m_b.index].w;
    const float mA = m_a.invMass, mB = m_b.invMass, iA = m_a.invI, iB = m_b.invI;

    const b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_a.localCenter);
    const b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_b.localCenter);
    const b2Vec2 d = cB + rB - cA - rA;

    m_ay = b2Mul(qA, m_localYAxisA);
    // A's arm reaches from its centre to B's anchor (d + rA), not to its own anchor, because the
    // line's force acts where B's anchor currently sits on the line.
    m_sAy = b2Cross(d + rA, m_ay);
    m_sBy = b2Cross(rB, m_ay);
    m_mass = mA + mB + iA * m_sAy * m_sAy + iB * m_sBy * m_sBy;
    // If neither body can respond, the mass stays 0 and the row applies no impulse.
    if (m_mass > 0.0f)
        m_mass = 1.0f / m_mass;

    m_springMass = 0.0f;
    m_bias = 0.0f;
    m_gamma = 0.0f;
    if (m_frequencyHz > 0.0f)
    {
        m_ax = b2Mul(qA, m_localXAxisA);
        m_sAx = b2Cross(d + rA, m_ax);
        m_sBx = b2Cross(rB, m_ax);
        const float invMass = mA + mB + iA * m_sAx * m_sAx + iB * m_sBx * m_sBx;
        if (invMass > 0.0f)
        {
            // The spring's error is the offset along the axis, so it rests where the two anchors
            // have no separation along it.
            b2SoftRow(m_frequencyHz, m_dampingRatio, 1.0f / invMass, b2Dot(d, m_ax), data.step.dt, &m_gamma, &m_bias);
            m_springMass = invMass + m_gamma;
            if (m_springMass > 0.0f)
                m_springMass = 1.0f / m_springMass;
        }
    }
    else
    {
        // The axis is refreshed without a spring as well, since warm starting and ReactionForce
        // read it.
        m_ax = b2Mul(qA, m_localXAxisA);
        m_sAx = b2Cross(d + rA, m_ax);
        m_sBx = b2Cross(rB, m_ax);
        // Drops a leftover impulse, so that a spring switched off does not go on pushing through
        // the warm start.
        m_springImpulse = 0.0f;
    }

    if (m_enableMotor)
    {
        m_motorMass = iA + iB;
        if (m_motorMass > 0.0f)
            m_motorMass = 1.0f / m_motorMass;
    }
    else
    {
        m_motorMass = 0.0f;
        m_motorImpulse = 0.0f;
    }

    // A joint with neither spring nor motor (the position lock) starts every step from zero.
    if (data.step.warmStarting && (m_frequencyHz > 0.0f || m_enableMotor))
    {
        m_impulse *= data.step.dtRatio;
        m_springImpulse *= data.step.dtRatio;
        m_motorImpulse *= data.step.dtRatio;
        const b2Vec2 P = m_impulse * m_ay + m_springImpulse * m_ax;
        // Each row contributes its impulse times its arm; the motor is a pure torque and adds its
        // impulse directly.
        const float LA = m_impulse * m_sAy + m_springImpulse * m_sAx + m_motorImpulse;
        const float LB = m_impulse * m_sBy + m_springImpulse * m_sBx + m_motorImpulse;
        vA -= mA * P;
        wA -= iA * LA;
        vB += mB * P;
        wB += iB * LB;
    }
    else
    {
        m_impulse = 0.0f;
        m_springImpulse = 0.0f;
        m_motorImpulse = 0.0f;
    }
    data.velocities[m_a.index] = b2Velocity{vA, wA};
    data.velocities[m_b.index] = b2Velocity{vB, wB};
}

void b2WheelJoint::ApplyVelocityConstraints(const b2SolverData& data)
{
    b2Vec2 vA = data.velocities[m_a.index].v;
    float wA = data.velocities[m_a.index].w;
    b2Vec2 vB = data.velocities[m_b.index].v;
    float wB = data.velocities[m_b.index].w;
    const float mA = m_a.invMass, mB = m_b.invMass, iA = m_a.invI, iB = m_b.invI;

    if (m_frequencyHz > 0.0f)
    {
        // The rows run in the order spring, motor, line. The line comes last so that the pass ends
        // with its velocity error removed, whatever the softer rows did before.
        const float Cdot = b2Dot(m_ax, vB - vA) + m_sBx * wB - m_sAx * wA;
        const float impulse = -m_springMass * (Cdot + m_bias + m_gamma * m_springImpulse);
        m_springImpulse += impulse;
        const b2Vec2 P = impulse * m_ax;
        vA -= mA * P;
        wA -= iA * impulse * m_sAx;
        vB += mB * P;
        wB += iB * impulse * m_sBx;
    }

    if (m_enableMotor)
    {
        const float Cdot = wB - wA - m_motorSpeed;
        float impulse = -m_motorMass * Cdot;
        const float oldImpulse = m_motorImpulse;
        const float maxImpulse = data.step.dt * m_maxMotorTorque;
        // Limits the accumulated impulse, not the increment, so that later passes can take back
        // what earlier ones gave. With a limit of 1.0, an old total of 0.9 and a wanted 0.4, the
        // total becomes 1.0 and just 0.1 is applied.
        m_motorImpulse = b2Clamp(m_motorImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_motorImpulse - oldImpulse;
        wA -= iA * impulse;
        wB += iB * impulse;
    }

    {
        const float Cdot = b2Dot(m_ay, vB - vA) + m_sBy * wB - m_sAy * wA;
        const float impulse = -m_mass * Cdot;
        m_impulse += impulse;
        const b2Vec2 P = impulse * m_ay;
        vA -= mA * P;
        wA -= iA * impulse * m_sAy;
        vB += mB * P;
        wB += iB * impulse * m_sBy;
    }
    data.velocities[m_a.index] = b2Velocity{vA, wA};
    data.velocities[m_b.index] = b2Velocity{vB, wB};
}

// Corrects the offset across the line; the spring and the motor have no position error to remove.
bool b2WheelJoint::CorrectPositions(const b2SolverData& data)
{
    b2Vec2 cA = data.positions[m_a.index].c;
    float aA = data.positions[m_a.index].a;
    b2Vec2 cB = data.positions[m_b.index].c;
    float aB = data.positions[m_b.index].a;
    const b2Rot qA(aA), qB(aB);
    const float mA = m_a.invMass, mB = m_b.invMass, iA = m_a.invI, iB = m_b.invI;

    const b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_a.localCenter);
    const b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_b.localCenter);
    const b2Vec2 d = cB + rB - cA - rA;
    const b2Vec2 ay = b2Mul(qA, m_localYAxisA);
    const float sAy = b2Cross(d + rA, ay);
    const float sBy = b2Cross(rB, ay);

    const float C = b2Dot(d, ay);
    const float k = mA + mB + iA * sAy * sAy + iB * sBy * sBy;
    // With both inverse masses 1, zero arms and C = 0.2 the impulse is -0.1: A moves 0.1 along ay
    // and B 0.1 against it, which closes the gap. A zero k means nothing can move.
    const float impulse = k != 0.0f ? -C / k : 0.0f;
    const b2Vec2 P = impulse * ay;
    cA -= mA * P;
    aA -= iA * impulse * sAy;
    cB += mB * P;
    aB += iB * impulse * sBy;
    data.positions[m_a.index] = b2Position{cA, aA};
    data.positions[m_b.index] = b2Position{cB, aB};
    // C is the offset before this correction, so true reports that the joint was already within
    // tolerance.
    return b2Abs(C) <= b2_linearSlop;
}
} // namespace physics2d
