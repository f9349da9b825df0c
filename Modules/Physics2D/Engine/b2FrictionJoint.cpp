/*
 * Slows the relative motion of two bodies with impulses capped by a maximum force and torque.
 * PrepareVelocityConstraints caches body data, lever arms and effective masses and applies the
 * stored impulses; ApplyVelocityConstraints then relies on that cache and refines the same totals.
 * The two free functions supply the matrix inverse and the cap on the linear impulse.
 */
#include "Modules/Physics2D/Engine/b2FrictionJoint.h"

#include "Modules/Physics2D/Engine/b2Body.h"

namespace physics2d
{
// K maps an impulse at the anchors to the change in their relative velocity; its inverse maps a
// velocity error back to an impulse. With unit masses and zero arms K is 2 on the diagonal and the
// result 0.5.
b2Mat33 b2PointMass(float mA, float mB, float iA, float iB, const b2Vec2& rA, const b2Vec2& rB)
{
    b2Mat33 K;
    K.SetZero();
    K.ex.x = mA + mB + iA * rA.y * rA.y + iB * rB.y * rB.y;
    K.ex.y = -iA * rA.x * rA.y - iB * rB.x * rB.y;
    K.ey.x = K.ex.y;
    K.ey.y = mA + mB + iA * rA.x * rA.x + iB * rB.x * rB.x;
    b2Mat33 inverse;
    K.GetInverse22(&inverse);
    return inverse;
}

// The limit applies to the running total, not to the single impulse. With (3,4) accumulated,
// another (3,4) and a maximum of 5, the sum (6,8) has length 10 and is cut back to (3,4), so the
// returned change is (0,0).
b2Vec2 b2AddLimitedImpulse(b2Vec2* accumulated, const b2Vec2& impulse, float maxLength)
{
    const b2Vec2 old = *accumulated;
    *accumulated += impulse;
    if (accumulated->LengthSquared() > maxLength * maxLength)
    {
        accumulated->Normalize();
        *accumulated *= maxLength;
    }
    return *accumulated - old;
}

b2FrictionJoint::b2FrictionJoint(const b2FrictionJointDef* def)
    : b2Joint(def), m_localAnchorA(def->localAnchorA), m_localAnchorB(def->localAnchorB), m_maxForce(def->maxForce),
      m_maxTorque(def->maxTorque), m_linearImpulse(0.0f, 0.0f), m_angularImpulse(0.0f)
{
}

bool b2FrictionJoint::IsValidDef(const b2FrictionJointDef& def)
{
    const char* name = "b2FrictionJoint";
    return b2CheckJointFinite(name, "localAnchorA", def.localAnchorA) &&
           b2CheckJointFinite(name, "localAnchorB", def.localAnchorB) &&
           b2CheckJointNonNegative(name, "maxForce", def.maxForce) &&
           b2CheckJointNonNegative(name, "maxTorque", def.maxTorque);
}

b2Vec2 b2FrictionJoint::WorldAnchorA() const { return b2Mul(m_bodyA->GetTransform(), m_localAnchorA); }
b2Vec2 b2FrictionJoint::WorldAnchorB() const { return b2Mul(m_bodyB->GetTransform(), m_localAnchorB); }
b2Vec2 b2FrictionJoint::ReactionForce(float inv_dt) const { return inv_dt * m_linearImpulse; }
float b2FrictionJoint::ReactionTorque(float inv_dt) const { return inv_dt * m_angularImpulse; }

void b2FrictionJoint::Dump()
{
    DumpHead("b2FrictionJointDef");
    b2DumpVec("localAnchorA", m_localAnchorA);
    b2DumpVec("localAnchorB", m_localAnchorB);
    b2DumpFloat("maxForce", m_maxForce);
    b2DumpFloat("maxTorque", m_maxTorque);
    DumpTail();
}

void b2FrictionJoint::PrepareVelocityConstraints(const b2SolverData& data)
{
    m_a = CacheBody(m_bodyA);
    m_b = CacheBody(m_bodyB);
    const b2Rot qA(data.positions[m_a.index].a), qB(data.positions[m_b.index].a);
    b2Vec2 vA = data.velocities[m_a.index].v;
    float wA = data.velocities[m_a.index].w;
    b2Vec2 vB = data.velocities[m_b.index].v;
    float wB = data.velocities[m_b.index].w;
    const float mA = m_a.invMass, mB = m_b.invMass, iA = m_a.invI, iB = m_b.invI;

    // Anchors are stored relative to the body origin, but the solver turns bodies about their
    // centres of mass, so localCenter is taken off first.
    m_rA = b2Mul(qA, m_localAnchorA - m_a.localCenter);
    m_rB = b2Mul(qB, m_localAnchorB - m_b.localCenter);
    m_linearMass = b2PointMass(mA, mB, iA, iB, m_rA, m_rB);
    // Zero when neither body can rotate, which avoids dividing by zero and makes the angular
    // impulse 0.
    m_angularMass = iA + iB > 0.0f ? 1.0f / (iA + iB) : 0.0f;

    if (data.step.warmStarting)
    {
        // An impulse is force times time, so the stored totals are scaled to the new step length:
        // a ratio of 0.5 halves them.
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

void b2FrictionJoint::ApplyVelocityConstraints(const b2SolverData& data)
{
    b2Vec2 vA = data.velocities[m_a.index].v;
    float wA = data.velocities[m_a.index].w;
    b2Vec2 vB = data.velocities[m_b.index].v;
    float wB = data.velocities[m_b.index].w;
    const float mA = m_a.invMass, mB = m_b.invMass, iA = m_a.invI, iB = m_b.invI;
    const float h = data.step.dt;

    {
        float impulse = -m_angularMass * (wB - wA);
        const float oldImpulse = m_angularImpulse;
        const float maxImpulse = h * m_maxTorque;
        // Clamping the total lets later iterations take back earlier impulse. With a limit of 1, a
        // total of 0.8 and a new 0.5, the total becomes 1 and only 0.2 is applied.
        m_angularImpulse = b2Clamp(m_angularImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_angularImpulse - oldImpulse;
        wA -= iA * impulse;
        wB += iB * impulse;
    }
    {
        // Relative velocity of the two anchor points. It uses wA and wB as just changed by the
        // angular part.
        const b2Vec2 Cdot = vB + b2Cross(wB, m_rB) - vA - b2Cross(wA, m_rA);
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

bool b2FrictionJoint::CorrectPositions(const b2SolverData& data)
{
    (void)data;
    // There is no position error to correct, so the joint reports itself solved.
    return true;
}
} // namespace physics2d
