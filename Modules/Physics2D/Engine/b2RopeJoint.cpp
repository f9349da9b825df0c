/*
 * Keeps the anchors of two bodies at most m_maxLength apart by pulling them together and never
 * pushing. PrepareVelocityConstraints must run first in a step: it caches the bodies, the unit
 * direction m_u from A to B, the arms and the effective mass that the velocity pass uses.
 * CorrectPositions measures direction and arms afresh but reuses the cached bodies and mass.
 * Velocities and positions live in the arrays of b2SolverData, while m_impulse stays in the joint
 * and carries over to the next step.
 */
#include "Modules/Physics2D/Engine/b2RopeJoint.h"

#include "Modules/Physics2D/Engine/b2Body.h"

namespace physics2d
{
b2RopeJoint::b2RopeJoint(const b2RopeJointDef* def)
    : b2Joint(def), m_localAnchorA(def->localAnchorA), m_localAnchorB(def->localAnchorB), m_maxLength(def->maxLength),
      m_length(0.0f), m_impulse(0.0f), m_state(0)
{
}

bool b2RopeJoint::IsValidDef(const b2RopeJointDef& def)
{
    const char* name = "b2RopeJoint";
    return b2CheckJointFinite(name, "localAnchorA", def.localAnchorA) &&
           b2CheckJointFinite(name, "localAnchorB", def.localAnchorB) &&
           b2CheckJointNonNegative(name, "maxLength", def.maxLength);
}

b2Vec2 b2RopeJoint::WorldAnchorA() const { return b2Mul(m_bodyA->GetTransform(), m_localAnchorA); }
b2Vec2 b2RopeJoint::WorldAnchorB() const { return b2Mul(m_bodyB->GetTransform(), m_localAnchorB); }
// m_impulse is zero or negative and m_u points from A to B, so the result points from B towards A.
b2Vec2 b2RopeJoint::ReactionForce(float inv_dt) const { return (inv_dt * m_impulse) * m_u; }
float b2RopeJoint::ReactionTorque(float inv_dt) const
{
    (void)inv_dt;
    return 0.0f;
}

void b2RopeJoint::Dump()
{
    DumpHead("b2RopeJointDef");
    b2DumpVec("localAnchorA", m_localAnchorA);
    b2DumpVec("localAnchorB", m_localAnchorB);
    b2DumpFloat("maxLength", m_maxLength);
    DumpTail();
}

void b2RopeJoint::PrepareVelocityConstraints(const b2SolverData& data)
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

    // The arms start at the centre of mass because the solver's positions hold centres, not body
    // origins.
    m_rA = b2Mul(qA, m_localAnchorA - m_a.localCenter);
    m_rB = b2Mul(qB, m_localAnchorB - m_b.localCenter);
    m_u = cB + m_rB - cA - m_rA;
    m_length = m_u.Length();
    m_state = m_length - m_maxLength > 0.0f ? 2 : 0;

    if (m_length <= b2_linearSlop)
    {
        // Anchors this close give no direction: the rope sits out the step.
        m_u.SetZero();
        // With zero mass the later passes compute zero impulses. No velocity has changed yet, so
        // nothing needs writing back before the return.
        m_mass = 0.0f;
        m_impulse = 0.0f;
        return;
    }
    m_u *= 1.0f / m_length;

    const float crA = b2Cross(m_rA, m_u);
    const float crB = b2Cross(m_rB, m_u);
    // Inverse effective mass along m_u: two bodies of inverse mass 1 with no lever arm give 2, so
    // m_mass is 0.5. It is zero when neither body can move, hence the guard against dividing by
    // it.
    const float invMass = m_a.invMass + m_a.invI * crA * crA + m_b.invMass + m_b.invI * crB * crB;
    m_mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;

    if (data.step.warmStarting)
    {
        // Scales last step's impulse to the new step length, so a step half as long starts with
        // half the impulse.
        m_impulse *= data.step.dtRatio;
        const b2Vec2 P = m_impulse * m_u;
        vA -= m_a.invMass * P;
        wA -= m_a.invI * b2Cross(m_rA, P);
        vB += m_b.invMass * P;
        wB += m_b.invI * b2Cross(m_rB, P);
    }
    else
    {
        m_impulse = 0.0f;
    }
    data.velocities[m_a.index] = b2Velocity{vA, wA};
    data.velocities[m_b.index] = b2Velocity{vB, wB};
}

void b2RopeJoint::ApplyVelocityConstraints(const b2SolverData& data)
{
    b2Vec2 vA = data.velocities[m_a.index].v;
    float wA = data.velocities[m_a.index].w;
    b2Vec2 vB = data.velocities[m_b.index].v;
    float wB = data.velocities[m_b.index].w;

    const b2Vec2 vpA = vA + b2Cross(wA, m_rA);
    const b2Vec2 vpB = vB + b2Cross(wB, m_rB);
    const float C = m_length - m_maxLength;
    // Positive when the anchors separate. With 0.5 of slack at 60 steps per second, the term below
    // subtracts 30, so only a separation faster than 30 draws an impulse.
    float Cdot = b2Dot(m_u, vpB - vpA);
    // While slack, the bodies may still close the gap this step without impulse.
    if (C < 0.0f)
        Cdot += data.step.inv_dt * C;

    float impulse = -m_mass * Cdot;
    const float oldImpulse = m_impulse;
    // The clamp is on the running total, not the increment: a total of -3 and an increment of +5
    // give 0, and only +3 is applied. Later iterations can thus take back an earlier pull without
    // ever pushing.
    m_impulse = b2Min(0.0f, m_impulse + impulse);
    impulse = m_impulse - oldImpulse;

    const b2Vec2 P = impulse * m_u;
    vA -= m_a.invMass * P;
    wA -= m_a.invI * b2Cross(m_rA, P);
    vB += m_b.invMass * P;
    wB += m_b.invI * b2Cross(m_rB, P);
    data.velocities[m_a.index] = b2Velocity{vA, wA};
    data.velocities[m_b.index] = b2Velocity{vB, wB};
}

bool b2RopeJoint::CorrectPositions(const b2SolverData& data)
{
    b2Vec2 cA = data.positions[m_a.index].c;
    float aA = data.positions[m_a.index].a;
    b2Vec2 cB = data.positions[m_b.index].c;
    float aB = data.positions[m_b.index].a;
    const b2Rot qA(aA), qB(aB);
    const b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_a.localCenter);
    const b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_b.localCenter);
    b2Vec2 u = cB + rB - cA - rA;
    const float length = u.Normalize();
    // Slack gives 0 and so no correction. With the default limit of 0.2, an excess of 0.5 is
    // corrected by 0.2 in this call.
    const float C = b2Clamp(length - m_maxLength, 0.0f, b2_maxLinearCorrection);
    const float impulse = -m_mass * C;
    const b2Vec2 P = impulse * u;
    cA -= m_a.invMass * P;
    aA -= m_a.invI * b2Cross(rA, P);
    cB += m_b.invMass * P;
    aB += m_b.invI * b2Cross(rB, P);
    data.positions[m_a.index] = b2Position{cA, aA};
    data.positions[m_b.index] = b2Position{cB, aB};
    // Judges the unclamped error measured before this correction, so a large excess reports false
    // until a later call finds it within the slop.
    return length - m_maxLength < b2_linearSlop;
}
} // namespace physics2d
