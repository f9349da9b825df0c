/*
 * Ties two joints together by measuring a coordinate for each, an angle or a slide distance, and
 * holding their weighted sum at the value found on construction. ReadJoint takes that first
 * measurement; the velocity and position passes then work on the same sum from solver state.
 * PrepareVelocityConstraints has to run first in a step, because it caches the bodies' indices and
 * masses for both later passes, and the Jacobian that ApplyVelocityConstraints and the reaction
 * queries read. Bodies A and B are the moving ones, C and D their grounds, and impulses act on the
 * two groups with opposite signs.
 */
#include "Modules/Physics2D/Engine/b2GearJoint.h"

#include "Modules/Physics2D/Engine/b2Body.h"
#include "Modules/Physics2D/Engine/b2PrismaticJoint.h"
#include "Modules/Physics2D/Engine/b2RevoluteJoint.h"
#include "Runtime/Logging/LogAssert.h"

namespace physics2d
{
namespace b2GearJointDetail
{
// Guards the casts in ReadJoint, which treats whatever is not revolute as prismatic. A null joint
// gives false, so IsValidDef can pass on unset fields.
bool IsAxisJoint(const b2Joint* joint)
{
    return joint != nullptr && (joint->GetType() == e_revoluteJoint || joint->GetType() == e_prismaticJoint);
}

// Reads one coupled joint: its anchors, reference angle and (prismatic) axis, and its current
// coordinate from the bodies' transforms and sweep angles.
float ReadJoint(const b2Joint* joint, b2Body* ground, b2Body* moving, b2Vec2* localAnchorGround,
    b2Vec2* localAnchorMoving, float* referenceAngle, b2Vec2* localAxis)
{
    if (joint->GetType() == e_revoluteJoint)
    {
        const b2RevoluteJoint* revolute = static_cast<const b2RevoluteJoint*>(joint);
        *localAnchorGround = revolute->m_localAnchorA;
        *localAnchorMoving = revolute->m_localAnchorB;
        *referenceAngle = revolute->m_referenceAngle;
        localAxis->SetZero();
        // The difference is not wrapped to one turn, so two full relative turns read about 12.57
        // rather than 0.
        return moving->m_sweep.a - ground->m_sweep.a - *referenceAngle;
    }
    const b2PrismaticJoint* prismatic = static_cast<const b2PrismaticJoint*>(joint);
    *localAnchorGround = prismatic->m_localAnchorA;
    *localAnchorMoving = prismatic->m_localAnchorB;
    *referenceAngle = prismatic->m_referenceAngle;
    *localAxis = prismatic->m_localXAxisA;
    const b2Transform& xfG = ground->m_xf;
    const b2Transform& xfM = moving->m_xf;
    const b2Vec2 pG = *localAnchorGround;
    // Brings the moving body's anchor into the ground body's frame, where the axis is stored. With
    // the ground unrotated at the origin, both anchors at zero, the moving body at (3,1) and the
    // axis (1,0), the coordinate is 3; the offset across the axis drops out.
    const b2Vec2 pM = b2MulT(xfG.q, b2Mul(xfM.q, *localAnchorMoving) + (xfM.p - xfG.p));
    return b2Dot(pM - pG, *localAxis);
}
} // namespace b2GearJointDetail

// Dereferences both joints in the initializer list, so the definition must already have passed
// IsValidDef. The impulse starts at 0, which makes a first warm start add nothing.
b2GearJoint::b2GearJoint(const b2GearJointDef* def)
    : b2Joint(def), m_joint1(def->joint1), m_joint2(def->joint2), m_typeA(def->joint1->GetType()),
      m_typeB(def->joint2->GetType()), m_bodyC(def->joint1->GetBodyA()), m_bodyD(def->joint2->GetBodyA()),
      m_localAnchorA(0.0f, 0.0f), m_localAnchorB(0.0f, 0.0f), m_localAnchorC(0.0f, 0.0f), m_localAnchorD(0.0f, 0.0f),
      m_localAxisC(0.0f, 0.0f), m_localAxisD(0.0f, 0.0f), m_referenceAngleA(0.0f), m_referenceAngleB(0.0f),
      m_constant(0.0f), m_ratio(def->ratio), m_impulse(0.0f)
{
    // The gear acts on the moving body of each joint, whatever the definition's head named.
    m_bodyA = m_joint1->GetBodyB();
    m_bodyB = m_joint2->GetBodyB();
    // Must follow the two body assignments, because the coordinates are measured between those
    // bodies and their grounds.
    const float coordinateA = b2GearJointDetail::ReadJoint(
        m_joint1, m_bodyC, m_bodyA, &m_localAnchorC, &m_localAnchorA, &m_referenceAngleA, &m_localAxisC);
    const float coordinateB = b2GearJointDetail::ReadJoint(
        m_joint2, m_bodyD, m_bodyB, &m_localAnchorD, &m_localAnchorB, &m_referenceAngleB, &m_localAxisD);
    // Coordinates 0.5 and 0.25 with a ratio of 2 give a constant of 1. CorrectPositions measures
    // drift from this value.
    m_constant = coordinateA + m_ratio * coordinateB;
}

bool b2GearJoint::IsValidDef(const b2GearJointDef& def)
{
    if (!b2GearJointDetail::IsAxisJoint(def.joint1) || !b2GearJointDetail::IsAxisJoint(def.joint2))
    {
        ErrorString("b2GearJoint: a gear couples two revolute or prismatic joints; no joint is made");
        return false;
    }
    if (!b2CheckJointFinite("b2GearJoint", "ratio", def.ratio))
        return false;
    // A ratio of 0 would cancel joint 2's terms and leave only joint 1, held at its starting
    // coordinate.
    if (def.ratio == 0.0f)
    {
        ErrorString("b2GearJoint: the definition's ratio is 0; no joint is made");
        return false;
    }
    return true;
}

b2Vec2 b2GearJoint::WorldAnchorA() const { return b2Mul(m_bodyA->GetTransform(), m_localAnchorA); }
b2Vec2 b2GearJoint::WorldAnchorB() const { return b2Mul(m_bodyB->GetTransform(), m_localAnchorB); }
// m_JvAC is zero when the first joint is revolute, so the gear then reports a torque but no force.
b2Vec2 b2GearJoint::ReactionForce(float inv_dt) const { return (m_impulse * inv_dt) * m_JvAC; }
float b2GearJoint::ReactionTorque(float inv_dt) const { return inv_dt * m_impulse * m_JwA; }

void b2GearJoint::Dump()
{
    DumpHead("b2GearJointDef");
    // The coupled joints are printed by index, so the dumped text has to create both of them
    // before the gear.
    b2Log("  jd.joint1 = joints[%d];\n", m_joint1->m_index);
    b2Log("  jd.joint2 = joints[%d];\n", m_joint2->m_index);
    b2DumpFloat("ratio", m_ratio);
    DumpTail();
}

void b2GearJoint::PrepareVelocityConstraints(const b2SolverData& data)
{
    m_a = CacheBody(m_bodyA);
    m_b = CacheBody(m_bodyB);
    m_c = CacheBody(m_bodyC);
    m_d = CacheBody(m_bodyD);
    const float aA = data.positions[m_a.index].a;
    const float aB = data.positions[m_b.index].a;
    const float aC = data.positions[m_c.index].a;
    const float aD = data.positions[m_d.index].a;
    b2Vec2 vA = data.velocities[m_a.index].v;
    float wA = data.velocities[m_a.index].w;
    b2Vec2 vB = data.velocities[m_b.index].v;
    float wB = data.velocities[m_b.index].w;
    b2Vec2 vC = data.velocities[m_c.index].v;
    float wC = data.velocities[m_c.index].w;
    b2Vec2 vD = data.velocities[m_d.index].v;
    float wD = data.velocities[m_d.index].w;
    const b2Rot qA(aA), qB(aB), qC(aC), qD(aD);

    // Sums the inverse masses seen along the constraint, then is inverted below. Two revolute
    // joints with inverse inertias of 1 and a ratio of 2 give 1 + 1 + 4 * (1 + 1) = 10, so m_mass
    // ends as 0.1.
    m_mass = 0.0f;
    if (m_typeA == e_revoluteJoint)
    {
        m_JvAC.SetZero();
        m_JwA = 1.0f;
        m_JwC = 1.0f;
        m_mass += m_a.invI + m_c.invI;
    }
    else
    {
        // The slide axis is fixed in the ground body and turns with qC. The lever arms start at
        // the centres of mass, the points whose velocities the solver holds.
        const b2Vec2 u = b2Mul(qC, m_localAxisC);
        const b2Vec2 rC = b2Mul(qC, m_localAnchorC - m_c.localCenter);
        const b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_a.localCenter);
        m_JvAC = u;
        m_JwC = b2Cross(rC, u);
        m_JwA = b2Cross(rA, u);
        m_mass += m_c.invMass + m_a.invMass + m_c.invI * m_JwC * m_JwC + m_a.invI * m_JwA * m_JwA;
    }

    if (m_typeB == e_revoluteJoint)
    {
        m_JvBD.SetZero();
        m_JwB = m_ratio;
        m_JwD = m_ratio;
        m_mass += m_ratio * m_ratio * (m_b.invI + m_d.invI);
    }
    else
    {
        const b2Vec2 u = b2Mul(qD, m_localAxisD);
        const b2Vec2 rD = b2Mul(qD, m_localAnchorD - m_d.localCenter);
        const b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_b.localCenter);
        // The ratio is folded into these three factors, so the angular terms of the mass sum need
        // no further ratio squared, while the plain inverse masses do.
        m_JvBD = m_ratio * u;
        m_JwD = m_ratio * b2Cross(rD, u);
        m_JwB = m_ratio * b2Cross(rB, u);
        m_mass += m_ratio * m_ratio * (m_d.invMass + m_b.invMass) + m_d.invI * m_JwD * m_JwD +
                  m_b.invI * m_JwB * m_JwB;
    }
    // If none of the bodies can respond, the sum is 0 and so is every impulse, with no division by
    // zero.
    m_mass = m_mass > 0.0f ? 1.0f / m_mass : 0.0f;

    // Replays the stored impulse with the signs used in ApplyVelocityConstraints. The two must
    // stay matched, or the replay would push away from the solution.
    if (data.step.warmStarting)
    {
        vA += (m_a.invMass * m_impulse) * m_JvAC;
        wA += m_a.invI * m_impulse * m_JwA;
        vB += (m_b.invMass * m_impulse) * m_JvBD;
        wB += m_b.invI * m_impulse * m_JwB;
        vC -= (m_c.invMass * m_impulse) * m_JvAC;
        wC -= m_c.invI * m_impulse * m_JwC;
        vD -= (m_d.invMass * m_impulse) * m_JvBD;
        wD -= m_d.invI * m_impulse * m_JwD;
    }
    else
    {
        m_impulse = 0.0f;
    }
    data.velocities[m_a.index] = b2Velocity{vA, wA};
    data.velocities[m_b.index] = b2Velocity{vB, wB};
    data.velocities[m_c.index] = b2Velocity{vC, wC};
    data.velocities[m_d.index] = b2Velocity{vD, wD};
}

void b2GearJoint::ApplyVelocityConstraints(const b2SolverData& data)
{
    b2Vec2 vA = data.velocities[m_a.index].v;
    float wA = data.velocities[m_a.index].w;
    b2Vec2 vB = data.velocities[m_b.index].v;
    float wB = data.velocities[m_b.index].w;
    b2Vec2 vC = data.velocities[m_c.index].v;
    float wC = data.velocities[m_c.index].w;
    b2Vec2 vD = data.velocities[m_d.index].v;
    float wD = data.velocities[m_d.index].w;

    // Cdot is the rate at which the weighted sum changes, and the impulse drives it to 0. In the
    // two-revolute example with wA = 1 and the rest at 0, the impulse is -0.1: wA becomes 0.9, wB
    // -0.2, wC 0.1 and wD 0.2, so the new rate is 0.8 - 0.8 = 0.
    float Cdot = b2Dot(m_JvAC, vA - vC) + b2Dot(m_JvBD, vB - vD);
    Cdot += (m_JwA * wA - m_JwC * wC) + (m_JwB * wB - m_JwD * wD);
    const float impulse = -m_mass * Cdot;
    // The total is not clamped, as the gear resists change in both directions. It feeds the next
    // warm start and the reaction queries.
    m_impulse += impulse;

    vA += (m_a.invMass * impulse) * m_JvAC;
    wA += m_a.invI * impulse * m_JwA;
    vB += (m_b.invMass * impulse) * m_JvBD;
    wB += m_b.invI * impulse * m_JwB;
    vC -= (m_c.invMass * impulse) * m_JvAC;
    wC -= m_c.invI * impulse * m_JwC;
    vD -= (m_d.invMass * impulse) * m_JvBD;
    wD -= m_d.invI * impulse * m_JwD;
    data.velocities[m_a.index] = b2Velocity{vA, wA};
    data.velocities[m_b.index] = b2Velocity{vB, wB};
    data.velocities[m_c.index] = b2Velocity{vC, wC};
    data.velocities[m_d.index] = b2Velocity{vD, wD};
}

bool b2GearJoint::CorrectPositions(const b2SolverData& data)
{
    b2Vec2 cA = data.positions[m_a.index].c;
    float aA = data.positions[m_a.index].a;
    b2Vec2 cB = data.positions[m_b.index].c;
    float aB = data.positions[m_b.index].a;
    b2Vec2 cC = data.positions[m_c.index].c;
    float aC = data.positions[m_c.index].a;
    b2Vec2 cD = data.positions[m_d.index].c;
    float aD = data.positions[m_d.index].a;
    const b2Rot qA(aA), qB(aB), qC(aC), qD(aD);

    // The Jacobian is rebuilt from the present positions, which have moved since the velocity
    // pass. Locals hold it, so the members that the reaction queries read stay as prepared.
    b2Vec2 JvAC(0.0f, 0.0f), JvBD(0.0f, 0.0f);
    float JwA = 0.0f, JwB = 0.0f, JwC = 0.0f, JwD = 0.0f;
    float mass = 0.0f;
    float coordinateA = 0.0f, coordinateB = 0.0f;

    if (m_typeA == e_revoluteJoint)
    {
        JwA = 1.0f;
        JwC = 1.0f;
        mass += m_a.invI + m_c.invI;
        coordinateA = aA - aC - m_referenceAngleA;
    }
    else
    {
        const b2Vec2 u = b2Mul(qC, m_localAxisC);
        const b2Vec2 rC = b2Mul(qC, m_localAnchorC - m_c.localCenter);
        const b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_a.localCenter);
        JvAC = u;
        JwC = b2Cross(rC, u);
        JwA = b2Cross(rA, u);
        mass += m_c.invMass + m_a.invMass + m_c.invI * JwC * JwC + m_a.invI * JwA * JwA;
        // Solver positions are centres of mass, so both anchors are expressed relative to body C's
        // centre. The shared offset cancels in pA - pC, and the coordinate agrees with the one
        // ReadJoint takes from body origins.
        const b2Vec2 pC = m_localAnchorC - m_c.localCenter;
        const b2Vec2 pA = b2MulT(qC, rA + (cA - cC));
        coordinateA = b2Dot(pA - pC, m_localAxisC);
    }

    if (m_typeB == e_revoluteJoint)
    {
        JwB = m_ratio;
        JwD = m_ratio;
        mass += m_ratio * m_ratio * (m_b.invI + m_d.invI);
        coordinateB = aB - aD - m_referenceAngleB;
    }
    else
    {
        const b2Vec2 u = b2Mul(qD, m_localAxisD);
        const b2Vec2 rD = b2Mul(qD, m_localAnchorD - m_d.localCenter);
        const b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_b.localCenter);
        JvBD = m_ratio * u;
        JwD = m_ratio * b2Cross(rD, u);
        JwB = m_ratio * b2Cross(rB, u);
        mass += m_ratio * m_ratio * (m_d.invMass + m_b.invMass) + m_d.invI * JwD * JwD + m_b.invI * JwB * JwB;
        const b2Vec2 pD = m_localAnchorD - m_d.localCenter;
        const b2Vec2 pB = b2MulT(qD, rB + (cB - cD));
        coordinateB = b2Dot(pB - pD, m_localAxisD);
    }

    // With constant 1, ratio 2 and coordinates 0.7 and 0.25, C is 0.2. For a mass sum of 10 the
    // impulse is -0.02, which lowers coordinate 1 by 0.04 and coordinate 2 by 0.08, and 0.04 + 2 *
    // 0.08 removes the whole error.
    const float C = (coordinateA + m_ratio * coordinateB) - m_constant;
    const float impulse = mass > 0.0f ? -C / mass : 0.0f;

    cA += (m_a.invMass * impulse) * JvAC;
    aA += m_a.invI * impulse * JwA;
    cB += (m_b.invMass * impulse) * JvBD;
    aB += m_b.invI * impulse * JwB;
    cC -= (m_c.invMass * impulse) * JvAC;
    aC -= m_c.invI * impulse * JwC;
    cD -= (m_d.invMass * impulse) * JvBD;
    aD -= m_d.invI * impulse * JwD;
    data.positions[m_a.index] = b2Position{cA, aA};
    data.positions[m_b.index] = b2Position{cB, aB};
    data.positions[m_c.index] = b2Position{cC, aC};
    data.positions[m_d.index] = b2Position{cD, aD};
    // The gear never holds up the island's position iterations.
    return true;
}
} // namespace physics2d
