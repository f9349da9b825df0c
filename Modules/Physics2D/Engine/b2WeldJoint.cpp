/*
 * Holds two bodies together with two point rows (the anchors coincide) and one angular row (the
 * relative angle equals the reference), solved by impulses. PrepareVelocityConstraints has to run
 * first in a step: it caches the body indices, inverse masses, lever arms and effective mass that
 * the velocity passes use, and CorrectPositions reuses its indices and masses. The accumulated
 * impulse outlives the step, seeds the next one as a warm start and yields the reaction force and
 * torque. A frequency above zero turns the angular row into a spring that is solved apart from the
 * point rows.
 */
#include "Modules/Physics2D/Engine/b2WeldJoint.h"

#include "Modules/Physics2D/Engine/b2Body.h"

namespace physics2d
{
namespace b2WeldJointDetail
{
// Builds the symmetric matrix that maps an impulse (x, y, angular) to the change of relative
// velocity it causes; its inverse is the effective mass. With mA = mB = iA = iB = 1, rA = (1, 0)
// and rB = (-1, 0), the diagonal is 2, 4, 2 and the other entries are 0.
b2Mat33 PointAndAngleMatrix(float mA, float mB, float iA, float iB, const b2Vec2& rA, const b2Vec2& rB)
{
    b2Mat33 K;
    K.ex.x = mA + mB + rA.y * rA.y * iA + rB.y * rB.y * iB;
    K.ey.x = -rA.y * rA.x * iA - rB.y * rB.x * iB;
    K.ez.x = -rA.y * iA - rB.y * iB;
    K.ex.y = K.ey.x;
    K.ey.y = mA + mB + rA.x * rA.x * iA + rB.x * rB.x * iB;
    K.ez.y = rA.x * iA + rB.x * iB;
    K.ex.z = K.ez.x;
    K.ey.z = K.ez.y;
    K.ez.z = iA + iB;
    return K;
}
} // namespace b2WeldJointDetail

b2WeldJoint::b2WeldJoint(const b2WeldJointDef* def)
    : b2Joint(def), m_localAnchorA(def->localAnchorA), m_localAnchorB(def->localAnchorB),
      m_referenceAngle(def->referenceAngle), m_frequencyHz(def->frequencyHz), m_dampingRatio(def->dampingRatio),
      m_impulse(0.0f, 0.0f, 0.0f), m_bias(0.0f), m_gamma(0.0f)
{
}

bool b2WeldJoint::IsValidDef(const b2WeldJointDef& def)
{
    const char* name = "b2WeldJoint";
    return b2CheckJointFinite(name, "localAnchorA", def.localAnchorA) &&
           b2CheckJointFinite(name, "localAnchorB", def.localAnchorB) &&
           b2CheckJointFinite(name, "referenceAngle", def.referenceAngle) &&
           b2CheckJointNonNegative(name, "frequencyHz", def.frequencyHz) &&
           b2CheckJointNonNegative(name, "dampingRatio", def.dampingRatio);
}

b2Vec2 b2WeldJoint::WorldAnchorA() const { return b2Mul(m_bodyA->GetTransform(), m_localAnchorA); }
b2Vec2 b2WeldJoint::WorldAnchorB() const { return b2Mul(m_bodyB->GetTransform(), m_localAnchorB); }
// An impulse divided by the step time is a force, so inv_dt must belong to the step that built the
// impulse.
b2Vec2 b2WeldJoint::ReactionForce(float inv_dt) const { return inv_dt * b2Vec2(m_impulse.x, m_impulse.y); }
float b2WeldJoint::ReactionTorque(float inv_dt) const { return inv_dt * m_impulse.z; }

void b2WeldJoint::Dump()
{
    DumpHead("b2WeldJointDef");
    b2DumpVec("localAnchorA", m_localAnchorA);
    b2DumpVec("localAnchorB", m_localAnchorB);
    b2DumpFloat("referenceAngle", m_referenceAngle);
    b2DumpFloat("frequencyHz", m_frequencyHz);
    b2DumpFloat("dampingRatio", m_dampingRatio);
    DumpTail();
}

void b2WeldJoint::PrepareVelocityConstraints(const b2SolverData& data)
{
    m_a = CacheBody(m_bodyA);
    m_b = CacheBody(m_bodyB);
    const float aA = data.positions[m_a.index].a;
    const float aB = data.positions[m_b.index].a;
    const b2Rot qA(aA), qB(aB);
    b2Vec2 vA = data.velocities[m_a.index].v;
    float wA = data.velocities[m_a.index].w;
    b2Vec2 vB = data.velocities[m_b.index].v;
    float wB = data.velocities[m_b.index].w;
    const float mA = m_a.invMass, mB = m_b.invMass, iA = m_a.invI, iB = m_b.invI;

    m_rA = b2Mul(qA, m_localAnchorA - m_a.localCenter);
    m_rB = b2Mul(qB, m_localAnchorB - m_b.localCenter);
    const b2Mat33 K = b2WeldJointDetail::PointAndAngleMatrix(mA, mB, iA, iB, m_rA, m_rB);

    if (m_frequencyHz > 0.0f)
    {
        // With a spring only the point rows need a matrix inverse; the angular entry ez.z is
        // filled in below as a scalar mass of its own.
        K.GetInverse22(&m_mass);
        float invM = iA + iB;
        const float m = invM > 0.0f ? 1.0f / invM : 0.0f;
        b2SoftRow(m_frequencyHz, m_dampingRatio, m, aB - aA - m_referenceAngle, data.step.dt, &m_gamma, &m_bias);
        // Gamma softens the row by adding to its inverse mass: with iA + iB = 0.5 and gamma = 0.5
        // the effective mass drops from 2 to 1.
        invM += m_gamma;
        m_mass.ez.z = invM != 0.0f ? 1.0f / invM : 0.0f;
    }
    else if (K.ez.z == 0.0f)
    {
        // Neither body can rotate here, which leaves the third row and column zero and the full
        // matrix without an inverse, so just the point rows are solved.
        K.GetInverse22(&m_mass);
        m_gamma = 0.0f;
        m_bias = 0.0f;
    }
    else
    {
        K.GetSymInverse33(&m_mass);
        m_gamma = 0.0f;
        m_bias = 0.0f;
    }

    if (data.step.warmStarting)
    {
        // Rescales the old impulse to the new step length; a step twice as long as the last one
        // starts from twice the impulse.
        m_impulse *= data.step.dtRatio;
        const b2Vec2 P(m_impulse.x, m_impulse.y);
        vA -= mA * P;
        wA -= iA * (b2Cross(m_rA, P) + m_impulse.z);
        vB += mB * P;
        wB += iB * (b2Cross(m_rB, P) + m_impulse.z);
    }
    else
    {
        m_impulse.SetZero();
    }
    data.velocities[m_a.index] = b2Velocity{vA, wA};
    data.velocities[m_b.index] = b2Velocity{vB, wB};
}

void b2WeldJoint::ApplyVelocityConstraints(const b2SolverData& data)
{
    b2Vec2 vA = data.velocities[m_a.index].v;
    float wA = data.velocities[m_a.index].w;
    b2Vec2 vB = data.velocities[m_b.index].v;
    float wB = data.velocities[m_b.index].w;
    const float mA = m_a.invMass, mB = m_b.invMass, iA = m_a.invI, iB = m_b.invI;

    if (m_frequencyHz > 0.0f)
    {
        // The spring row goes first, so the point rows below see the spin it produced and have the
        // last word in this pass.
        const float Cdot2 = wB - wA;
        // The gamma term feeds the impulse accumulated so far back into the row, which is what
        // lets the spring yield instead of holding rigidly.
        const float impulse2 = -m_mass.ez.z * (Cdot2 + m_bias + m_gamma * m_impulse.z);
        m_impulse.z += impulse2;
        wA -= iA * impulse2;
        wB += iB * impulse2;

        const b2Vec2 Cdot1 = vB + b2Cross(wB, m_rB) - vA - b2Cross(wA, m_rA);
        const b2Vec2 impulse1(-(m_mass.ex.x * Cdot1.x + m_mass.ey.x * Cdot1.y),
            -(m_mass.ex.y * Cdot1.x + m_mass.ey.y * Cdot1.y));
        m_impulse.x += impulse1.x;
        m_impulse.y += impulse1.y;
        vA -= mA * impulse1;
        wA -= iA * b2Cross(m_rA, impulse1);
        vB += mB * impulse1;
        wB += iB * b2Cross(m_rB, impulse1);
    }
    else
    {
        const b2Vec2 Cdot1 = vB + b2Cross(wB, m_rB) - vA - b2Cross(wA, m_rA);
        const b2Vec3 Cdot(Cdot1.x, Cdot1.y, wB - wA);
        // Matrix times vector written out by columns; the three rows are solved together because a
        // point impulse also changes the spin.
        const b2Vec3 impulse = -(Cdot.x * m_mass.ex + Cdot.y * m_mass.ey + Cdot.z * m_mass.ez);
        m_impulse += impulse;
        const b2Vec2 P(impulse.x, impulse.y);
        vA -= mA * P;
        wA -= iA * (b2Cross(m_rA, P) + impulse.z);
        vB += mB * P;
        wB += iB * (b2Cross(m_rB, P) + impulse.z);
    }
    data.velocities[m_a.index] = b2Velocity{vA, wA};
    data.velocities[m_b.index] = b2Velocity{vB, wB};
}

// Moves the bodies directly to remove drift that the velocity solve leaves. The arms and matrix
// are rebuilt from the current angles, since earlier corrections may have turned the bodies.
bool b2WeldJoint::CorrectPositions(const b2SolverData& data)
{
    b2Vec2 cA = data.positions[m_a.index].c;
    float aA = data.positions[m_a.index].a;
    b2Vec2 cB = data.positions[m_b.index].c;
    float aB = data.positions[m_b.index].a;
    const b2Rot qA(aA), qB(aB);
    const float mA = m_a.invMass, mB = m_b.invMass, iA = m_a.invI, iB = m_b.invI;

    const b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_a.localCenter);
    const b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_b.localCenter);
    const b2Mat33 K = b2WeldJointDetail::PointAndAngleMatrix(mA, mB, iA, iB, rA, rB);

    float positionError = 0.0f;
    float angularError = 0.0f;
    if (m_frequencyHz > 0.0f)
    {
        // A spring is allowed to deviate from its angle, so the angle is neither corrected nor
        // counted: angularError stays 0.
        const b2Vec2 C1 = cB + rB - cA - rA;
        positionError = C1.Length();
        const b2Vec2 P = -K.Solve22(C1);
        cA -= mA * P;
        aA -= iA * b2Cross(rA, P);
        cB += mB * P;
        aB += iB * b2Cross(rB, P);
    }
    else
    {
        const b2Vec2 C1 = cB + rB - cA - rA;
        const float C2 = aB - aA - m_referenceAngle;
        positionError = C1.Length();
        angularError = b2Abs(C2);
        b2Vec3 impulse;
        if (K.ez.z > 0.0f)
        {
            impulse = -K.Solve33(b2Vec3(C1.x, C1.y, C2));
        }
        else
        {
            // No body can turn, so the angular part of the impulse is zero and the point is
            // corrected by translation.
            const b2Vec2 i2 = -K.Solve22(C1);
            impulse = b2Vec3(i2.x, i2.y, 0.0f);
        }
        const b2Vec2 P(impulse.x, impulse.y);
        cA -= mA * P;
        aA -= iA * (b2Cross(rA, P) + impulse.z);
        cB += mB * P;
        aB += iB * (b2Cross(rB, P) + impulse.z);
    }
    data.positions[m_a.index] = b2Position{cA, aA};
    data.positions[m_b.index] = b2Position{cB, aB};
    // Both errors were measured before the correction above, so true means that the joint was
    // within tolerance on entry to this call.
    return positionError <= b2_linearSlop && angularError <= b2_angularSlop;
}
} // namespace physics2d
