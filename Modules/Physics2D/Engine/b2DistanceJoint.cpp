/*
 * Solves one constraint row along the line between two anchors. PrepareVelocityConstraints caches
 * the body data, arms, direction and effective mass, then reapplies the impulse kept from the step
 * before; ApplyVelocityConstraints builds on those cached values and adds to that impulse.
 * CorrectPositions works out fresh geometry but still uses the cached bodies and mass, so the
 * prepare call must come first in each step.
 */
#include "Modules/Physics2D/Engine/b2DistanceJoint.h"

#include "Modules/Physics2D/Engine/b2Body.h"

namespace physics2d
{
b2DistanceJoint::b2DistanceJoint(const b2DistanceJointDef* def)
    : b2Joint(def), m_localAnchorA(def->localAnchorA), m_localAnchorB(def->localAnchorB), m_length(def->length),
      m_frequencyHz(def->frequencyHz), m_dampingRatio(def->dampingRatio), m_impulse(0.0f), m_gamma(0.0f), m_bias(0.0f)
{
}

bool b2DistanceJoint::IsValidDef(const b2DistanceJointDef& def)
{
    const char* name = "b2DistanceJoint";
    return b2CheckJointFinite(name, "localAnchorA", def.localAnchorA) &&
           b2CheckJointFinite(name, "localAnchorB", def.localAnchorB) &&
           b2CheckJointNonNegative(name, "length", def.length) &&
           b2CheckJointNonNegative(name, "frequencyHz", def.frequencyHz) &&
           b2CheckJointNonNegative(name, "dampingRatio", def.dampingRatio);
}

b2Vec2 b2DistanceJoint::WorldAnchorA() const { return b2Mul(m_bodyA->GetTransform(), m_localAnchorA); }
b2Vec2 b2DistanceJoint::WorldAnchorB() const { return b2Mul(m_bodyB->GetTransform(), m_localAnchorB); }
// m_u points from anchor A to anchor B, so a positive impulse pushes the bodies apart and a
// negative one pulls them together.
b2Vec2 b2DistanceJoint::ReactionForce(float inv_dt) const { return (inv_dt * m_impulse) * m_u; }
float b2DistanceJoint::ReactionTorque(float inv_dt) const
{
    (void)inv_dt;
    // The impulse acts along the line through both anchors, so no torque remains to report.
    return 0.0f;
}

void b2DistanceJoint::Dump()
{
    DumpHead("b2DistanceJointDef");
    b2DumpVec("localAnchorA", m_localAnchorA);
    b2DumpVec("localAnchorB", m_localAnchorB);
    b2DumpFloat("length", m_length);
    b2DumpFloat("frequencyHz", m_frequencyHz);
    b2DumpFloat("dampingRatio", m_dampingRatio);
    DumpTail();
}

void b2DistanceJoint::PrepareVelocityConstraints(const b2SolverData& data)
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

    // Arms run from the centre of mass, because the solver positions are centres and not body
    // origins.
    m_rA = b2Mul(qA, m_localAnchorA - m_a.localCenter);
    m_rB = b2Mul(qB, m_localAnchorB - m_b.localCenter);
    m_u = cB + m_rB - cA - m_rA;
    const float length = m_u.Length();
    // Nearly coincident anchors give no usable direction. A zero m_u makes P zero in the velocity
    // passes, where dividing by a tiny length would blow up.
    if (length > b2_linearSlop)
        m_u *= 1.0f / length;
    else
        m_u.SetZero();

    const float crA = b2Cross(m_rA, m_u);
    const float crB = b2Cross(m_rB, m_u);
    // With both inverse masses 1 and no angular part, the sum is 2 and m_mass is 0.5. A sum of 0,
    // when neither body can move, gives mass 0 and so no impulse.
    float invMass = m_a.invMass + m_a.invI * crA * crA + m_b.invMass + m_b.invI * crB * crB;
    m_mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;

    if (m_frequencyHz > 0.0f)
    {
        // Takes the rigid mass, so m_mass has to be set before this call. The returned softness
        // then joins the inverse mass: 2 with a gamma of 0.5 gives 2.5, hence a mass of 0.4.
        b2SoftRow(m_frequencyHz, m_dampingRatio, m_mass, length - m_length, data.step.dt, &m_gamma, &m_bias);
        invMass += m_gamma;
        m_mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;
    }
    else
    {
        m_gamma = 0.0f;
        m_bias = 0.0f;
    }

    if (data.step.warmStarting)
    {
        // Rescales the stored impulse for a changed step length before it is reapplied.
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

void b2DistanceJoint::ApplyVelocityConstraints(const b2SolverData& data)
{
    b2Vec2 vA = data.velocities[m_a.index].v;
    float wA = data.velocities[m_a.index].w;
    b2Vec2 vB = data.velocities[m_b.index].v;
    float wB = data.velocities[m_b.index].w;

    const b2Vec2 vpA = vA + b2Cross(wA, m_rA);
    const b2Vec2 vpB = vB + b2Cross(wB, m_rB);
    const float Cdot = b2Dot(m_u, vpB - vpA);
    // Rigid example with m_mass 0.5 and anchors separating at 2: the impulse is -1, which takes 1
    // off each unit-mass body's share and leaves a relative speed of 0. The sign is not clamped,
    // so the joint both pushes and pulls. The gamma term needs the total from before this update.
    const float impulse = -m_mass * (Cdot + m_bias + m_gamma * m_impulse);
    m_impulse += impulse;

    const b2Vec2 P = impulse * m_u;
    vA -= m_a.invMass * P;
    wA -= m_a.invI * b2Cross(m_rA, P);
    vB += m_b.invMass * P;
    wB += m_b.invI * b2Cross(m_rB, P);
    data.velocities[m_a.index] = b2Velocity{vA, wA};
    data.velocities[m_b.index] = b2Velocity{vB, wB};
}

bool b2DistanceJoint::CorrectPositions(const b2SolverData& data)
{
    // A spring is soft by design: its error is left to the velocity bias.
    if (m_frequencyHz > 0.0f)
        return true;

    b2Vec2 cA = data.positions[m_a.index].c;
    float aA = data.positions[m_a.index].a;
    b2Vec2 cB = data.positions[m_b.index].c;
    float aB = data.positions[m_b.index].a;
    const b2Rot qA(aA), qB(aB);
    // Recomputed because position passes move the bodies, which leaves m_rA, m_rB and m_u out of
    // date.
    const b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_a.localCenter);
    const b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_b.localCenter);
    b2Vec2 u = cB + rB - cA - rA;
    const float length = u.Normalize();
    // Bounds the correction of a single pass, so a large error is worked off over several.
    float C = b2Clamp(length - m_length, -b2_maxLinearCorrection, b2_maxLinearCorrection);
    const float impulse = -m_mass * C;
    const b2Vec2 P = impulse * u;
    cA -= m_a.invMass * P;
    aA -= m_a.invI * b2Cross(rA, P);
    cB += m_b.invMass * P;
    aB += m_b.invI * b2Cross(rB, P);
    data.positions[m_a.index] = b2Position{cA, aA};
    data.positions[m_b.index] = b2Position{cB, aB};
    // Judges the error found on entry, so a pass that has just repaired a larger error still
    // returns false.
    return b2Abs(C) < b2_linearSlop;
}
} // namespace physics2d
