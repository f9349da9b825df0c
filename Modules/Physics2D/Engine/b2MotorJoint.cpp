/*
 * Drives body B's origin and angle towards a pose held relative to body A, by impulses on the
 * solver's velocity arrays. PrepareVelocityConstraints has to run first in a step: it stores lever
 * arms, effective masses and pose errors in members that ApplyVelocityConstraints reads. The
 * latter can be repeated within the step, because it limits the accumulated impulse, not the
 * single increment. Those totals also feed the reaction getters and the next step's warm start.
 */
#include "Modules/Physics2D/Engine/b2MotorJoint.h"

#include "Modules/Physics2D/Engine/b2Body.h"
#include "Modules/Physics2D/Engine/b2FrictionJoint.h"

namespace physics2d
{
// Zero impulses let a first warm-started step add nothing; the other solver members are filled by
// PrepareVelocityConstraints.
b2MotorJoint::b2MotorJoint(const b2MotorJointDef* def)
    : b2Joint(def), m_linearOffset(def->linearOffset), m_angularOffset(def->angularOffset), m_maxForce(def->maxForce),
      m_maxTorque(def->maxTorque), m_correctionFactor(def->correctionFactor), m_linearImpulse(0.0f, 0.0f),
      m_angularImpulse(0.0f)
{
}

bool b2MotorJoint::IsValidDef(const b2MotorJointDef& def)
{
    const char* name = "b2MotorJoint";
    return b2CheckJointFinite(name, "linearOffset", def.linearOffset) &&
           b2CheckJointFinite(name, "angularOffset", def.angularOffset) &&
           b2CheckJointNonNegative(name, "maxForce", def.maxForce) &&
           b2CheckJointNonNegative(name, "maxTorque", def.maxTorque) &&
           b2CheckJointNonNegative(name, "correctionFactor", def.correctionFactor);
}

b2Vec2 b2MotorJoint::WorldAnchorA() const { return m_bodyA->GetPosition(); }
b2Vec2 b2MotorJoint::WorldAnchorB() const { return m_bodyB->GetPosition(); }
b2Vec2 b2MotorJoint::ReactionForce(float inv_dt) const { return inv_dt * m_linearImpulse; }
float b2MotorJoint::ReactionTorque(float inv_dt) const { return inv_dt * m_angularImpulse; }

void b2MotorJoint::Dump()
{
    DumpHead("b2MotorJointDef");
    b2DumpVec("linearOffset", m_linearOffset);
    b2DumpFloat("angularOffset", m_angularOffset);
    b2DumpFloat("maxForce", m_maxForce);
    b2DumpFloat("maxTorque", m_maxTorque);
    b2DumpFloat("correctionFactor", m_correctionFactor);
    DumpTail();
}

void b2MotorJoint::PrepareVelocityConstraints(const b2SolverData& data)
{
    m_a = CacheBody(m_bodyA);
    m_b = CacheBody(m_bodyB);
    const b2Vec2 cA = data.positions[m_a.index].c;
    const float aA = data.positions[m_a.index].a;
    const b2Vec2 cB = data.positions[m_b.index].c;
    const float aB = data.positions[m_b.index].a;
    const b2Rot qA(aA), qB(aB);
    b2Vec2 vA = data.velocities[m_a.index].v;
    float wA = data.velocities[m_a.index].w;
    b2Vec2 vB = data.velocities[m_b.index].v;
    float wB = data.velocities[m_b.index].w;
    const float mA = m_a.invMass, mB = m_b.invMass, iA = m_a.invI, iB = m_b.invI;

    // The lever arms reach the bodies' origins.
    m_rA = b2Mul(qA, -m_a.localCenter);
    m_rB = b2Mul(qB, -m_b.localCenter);
    m_linearMass = b2PointMass(mA, mB, iA, iB, m_rA, m_rB);
    // Stays zero when neither body can turn, so the angular impulse is zero instead of a division
    // by zero.
    m_angularMass = iA + iB > 0.0f ? 1.0f / (iA + iB) : 0.0f;
    // The offset lives in A's frame and turns with A. With A unrotated at the origin, offset (2,
    // 0) and B's origin at (3, 0), the error is (1, 0).
    m_linearError = cB + m_rB - cA - m_rA - b2Mul(qA, m_linearOffset);
    // The difference is not wrapped: a body B one full turn ahead is wound back by that turn.
    m_angularError = aB - aA - m_angularOffset;

    if (data.step.warmStarting)
    {
        // Impulses grow with step length, so last step's totals are rescaled before reuse.
        m_linearImpulse *= data.step.dtRatio;
        m_angularImpulse *= data.step.dtRatio;
        const b2Vec2 P = m_linearImpulse;
        vA -= mA * P;
        wA -= iA * (b2Cross(m_rA, P) + m_angularImpulse);
        vB += mB * P;
        wB += iB * (b2Cross(m_rB, P) + m_angularImpulse);
    }
    else
    {
        m_linearImpulse.SetZero();
        m_angularImpulse = 0.0f;
    }
    data.velocities[m_a.index] = b2Velocity{vA, wA};
    data.velocities[m_b.index] = b2Velocity{vB, wB};
}

void b2MotorJoint::ApplyVelocityConstraints(const b2SolverData& data)
{
    b2Vec2 vA = data.velocities[m_a.index].v;
    float wA = data.velocities[m_a.index].w;
    b2Vec2 vB = data.velocities[m_b.index].v;
    float wB = data.velocities[m_b.index].w;
    const float mA = m_a.invMass, mB = m_b.invMass, iA = m_a.invI, iB = m_b.invI;
    const float h = data.step.dt;
    const float inv_h = data.step.inv_dt;

    {
        // The error becomes a speed to cancel. With inv_h 60, factor 0.3 and error 0.1 the bias is
        // 1.8 rad/s, which removes 0.03 rad in one step.
        const float Cdot = wB - wA + inv_h * m_correctionFactor * m_angularError;
        float impulse = -m_angularMass * Cdot;
        const float oldImpulse = m_angularImpulse;
        // The limit covers the step's total. If it is 0.1 and 0.08 is stored, a request for 0.05
        // stores 0.1 and applies only 0.02.
        const float maxImpulse = h * m_maxTorque;
        m_angularImpulse = b2Clamp(m_angularImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_angularImpulse - oldImpulse;
        wA -= iA * impulse;
        wB += iB * impulse;
    }
    {
        // Uses the spins just changed by the angular block, so the linear part accounts for them
        // at the lever arms.
        const b2Vec2 Cdot =
            vB + b2Cross(wB, m_rB) - vA - b2Cross(wA, m_rA) + (inv_h * m_correctionFactor) * m_linearError;
        const b2Vec2 impulse(-(m_linearMass.ex.x * Cdot.x + m_linearMass.ey.x * Cdot.y),
            -(m_linearMass.ex.y * Cdot.x + m_linearMass.ey.y * Cdot.y));
        const b2Vec2 applied = b2AddLimitedImpulse(&m_linearImpulse, impulse, h * m_maxForce);
        vA -= mA * applied;
        wA -= iA * b2Cross(m_rA, applied);
        vB += mB * applied;
        wB += iB * b2Cross(m_rB, applied);
    }
    data.velocities[m_a.index] = b2Velocity{vA, wA};
    data.velocities[m_b.index] = b2Velocity{vB, wB};
}

bool b2MotorJoint::CorrectPositions(const b2SolverData& data)
{
    (void)data;
    // The pose error is already worked off through the velocity bias, so there is nothing left to
    // report as unsolved.
    return true;
}
} // namespace physics2d
