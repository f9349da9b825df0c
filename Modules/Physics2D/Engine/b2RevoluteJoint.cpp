/*
 * Pins an anchor of one body to an anchor of the other with two point rows, and adds a third,
 * angular row while a limit is active. PrepareVelocityConstraints chooses the limit state, builds
 * the matrix and applies the previous step's impulses; both later solver methods depend on that
 * state and on the cached masses. ApplyVelocityConstraints solves the motor first, then the point
 * and limit together. CorrectPositions works in the other split, turning the bodies back to the
 * limit before closing the gap between the anchors. When neither body can rotate, the motor and
 * the limit are skipped.
 */
#include "Modules/Physics2D/Engine/b2RevoluteJoint.h"

#include "Modules/Physics2D/Engine/b2Body.h"

namespace physics2d
{
namespace b2RevoluteJointDetail
{
// Limits closer than two angular slops act as one fixed angle.
constexpr float kEqualLimits = 0.06981318f;
} // namespace b2RevoluteJointDetail

void b2RevoluteJointDef::Initialize(b2Body* a, b2Body* b, const b2Vec2& anchor)
{
    bodyA = a;
    bodyB = b;
    // Taking both local anchors from one world point means the joint starts with no gap, and the
    // reference angle makes the current pose read as angle 0.
    localAnchorA = b2MulT(a->GetTransform(), anchor);
    localAnchorB = b2MulT(b->GetTransform(), anchor);
    referenceAngle = b->GetAngle() - a->GetAngle();
}

b2RevoluteJoint::b2RevoluteJoint(const b2RevoluteJointDef* def)
    : b2Joint(def), m_localAnchorA(def->localAnchorA), m_localAnchorB(def->localAnchorB),
      m_referenceAngle(def->referenceAngle), m_enableLimit(def->enableLimit), m_lowerAngle(def->lowerAngle),
      m_upperAngle(def->upperAngle), m_enableMotor(def->enableMotor), m_motorSpeed(def->motorSpeed),
      m_maxMotorTorque(def->maxMotorTorque), m_impulse(0.0f, 0.0f, 0.0f), m_motorImpulse(0.0f),
      m_limitState(e_inactiveLimit)
{
}

bool b2RevoluteJoint::IsValidDef(const b2RevoluteJointDef& def)
{
    const char* name = "b2RevoluteJoint";
    return b2CheckJointFinite(name, "localAnchorA", def.localAnchorA) &&
           b2CheckJointFinite(name, "localAnchorB", def.localAnchorB) &&
           b2CheckJointFinite(name, "referenceAngle", def.referenceAngle) &&
           b2CheckJointFinite(name, "lowerAngle", def.lowerAngle) &&
           b2CheckJointFinite(name, "upperAngle", def.upperAngle) &&
           b2CheckJointFinite(name, "motorSpeed", def.motorSpeed) &&
           b2CheckJointNonNegative(name, "maxMotorTorque", def.maxMotorTorque);
}

b2Vec2 b2RevoluteJoint::WorldAnchorA() const { return b2Mul(m_bodyA->GetTransform(), m_localAnchorA); }
b2Vec2 b2RevoluteJoint::WorldAnchorB() const { return b2Mul(m_bodyB->GetTransform(), m_localAnchorB); }
b2Vec2 b2RevoluteJoint::ReactionForce(float inv_dt) const { return inv_dt * b2Vec2(m_impulse.x, m_impulse.y); }
// The z part belongs to the limit; the motor's torque is kept apart in m_motorImpulse and is not
// included.
float b2RevoluteJoint::ReactionTorque(float inv_dt) const { return inv_dt * m_impulse.z; }

float b2RevoluteJoint::GetJointAngle() const
{
    // The sweep angles are not wrapped, so full turns count: 7 for B, 0.5 for A and a reference of
    // 0.25 give 6.25. Limits beyond one turn therefore work.
    return m_bodyB->m_sweep.a - m_bodyA->m_sweep.a - m_referenceAngle;
}

void b2RevoluteJoint::Dump()
{
    DumpHead("b2RevoluteJointDef");
    b2DumpVec("localAnchorA", m_localAnchorA);
    b2DumpVec("localAnchorB", m_localAnchorB);
    b2DumpFloat("referenceAngle", m_referenceAngle);
    b2DumpBool("enableLimit", m_enableLimit);
    b2DumpFloat("lowerAngle", m_lowerAngle);
    b2DumpFloat("upperAngle", m_upperAngle);
    b2DumpBool("enableMotor", m_enableMotor);
    b2DumpFloat("motorSpeed", m_motorSpeed);
    b2DumpFloat("maxMotorTorque", m_maxMotorTorque);
    DumpTail();
}

void b2RevoluteJoint::PrepareVelocityConstraints(const b2SolverData& data)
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

    m_rA = b2Mul(qA, m_localAnchorA - m_a.localCenter);
    m_rB = b2Mul(qB, m_localAnchorB - m_b.localCenter);
    const float mA = m_a.invMass, mB = m_b.invMass, iA = m_a.invI, iB = m_b.invI;
    // Exact comparison suits here because inverse inertias are not negative, so the sum is 0 just
    // when both are 0.
    const bool fixedRotation = iA + iB == 0.0f;

    // The matrix is symmetric: x and y are the anchor's two directions, z the relative rotation.
    // The off-diagonal terms couple them, since a push at an anchor away from the centre also
    // turns the body.
    m_K.ex.x = mA + mB + m_rA.y * m_rA.y * iA + m_rB.y * m_rB.y * iB;
    m_K.ey.x = -m_rA.y * m_rA.x * iA - m_rB.y * m_rB.x * iB;
    m_K.ez.x = -m_rA.y * iA - m_rB.y * iB;
    m_K.ex.y = m_K.ey.x;
    m_K.ey.y = mA + mB + m_rA.x * m_rA.x * iA + m_rB.x * m_rB.x * iB;
    m_K.ez.y = m_rA.x * iA + m_rB.x * iB;
    m_K.ex.z = m_K.ez.x;
    m_K.ey.z = m_K.ez.y;
    // This is 0 when neither body rotates, which would make the full matrix singular; the
    // fixedRotation tests keep Solve33 from being reached then.
    m_K.ez.z = iA + iB;

    // The value depends on inertia alone, not on the pose, so CorrectPositions can reuse it for
    // its limit correction.
    m_motorMass = iA + iB;
    if (m_motorMass > 0.0f)
        m_motorMass = 1.0f / m_motorMass;

    if (!m_enableMotor || fixedRotation)
        m_motorImpulse = 0.0f;

    if (m_enableLimit && !fixedRotation)
    {
        const float angle = aB - aA - m_referenceAngle;
        // The equal case must come first: otherwise an angle at or below the lower limit would be
        // treated as a one-sided stop and could still swing through the narrow range.
        if (b2Abs(m_upperAngle - m_lowerAngle) < b2RevoluteJointDetail::kEqualLimits)
        {
            m_limitState = e_equalLimits;
        }
        else if (angle <= m_lowerAngle)
        {
            // The two limits push in opposite directions, so an impulse saved under a different
            // state is not carried into this one.
            if (m_limitState != e_atLowerLimit)
                m_impulse.z = 0.0f;
            m_limitState = e_atLowerLimit;
        }
        else if (angle >= m_upperAngle)
        {
            if (m_limitState != e_atUpperLimit)
                m_impulse.z = 0.0f;
            m_limitState = e_atUpperLimit;
        }
        else
        {
            m_limitState = e_inactiveLimit;
            m_impulse.z = 0.0f;
        }
    }
    else
    {
        m_limitState = e_inactiveLimit;
    }

    if (data.step.warmStarting)
    {
        // Old impulses are scaled to the new step length before being applied. The point impulse
        // turns each body through its arm, while the motor and limit impulses are pure torques and
        // enter the angular velocities directly.
        m_impulse *= data.step.dtRatio;
        m_motorImpulse *= data.step.dtRatio;
        const b2Vec2 P(m_impulse.x, m_impulse.y);
        vA -= mA * P;
        wA -= iA * (b2Cross(m_rA, P) + m_motorImpulse + m_impulse.z);
        vB += mB * P;
        wB += iB * (b2Cross(m_rB, P) + m_motorImpulse + m_impulse.z);
    }
    else
    {
        m_impulse.SetZero();
        m_motorImpulse = 0.0f;
    }
    data.velocities[m_a.index] = b2Velocity{vA, wA};
    data.velocities[m_b.index] = b2Velocity{vB, wB};
}

void b2RevoluteJoint::ApplyVelocityConstraints(const b2SolverData& data)
{
    b2Vec2 vA = data.velocities[m_a.index].v;
    float wA = data.velocities[m_a.index].w;
    b2Vec2 vB = data.velocities[m_b.index].v;
    float wB = data.velocities[m_b.index].w;
    const float mA = m_a.invMass, mB = m_b.invMass, iA = m_a.invI, iB = m_b.invI;
    const bool fixedRotation = iA + iB == 0.0f;

    if (m_enableMotor && m_limitState != e_equalLimits && !fixedRotation)
    {
        // The target speed is subtracted, so the motor brakes a joint that turns too fast as well
        // as driving one that is too slow.
        const float Cdot = wB - wA - m_motorSpeed;
        float impulse = -m_motorMass * Cdot;
        const float oldImpulse = m_motorImpulse;
        const float maxImpulse = data.step.dt * m_maxMotorTorque;
        // Clamping the running total keeps the whole step within the torque limit. With a cap of
        // 3, a total of 2.5 and a new 1, the total becomes 3 and just 0.5 is applied.
        m_motorImpulse = b2Clamp(m_motorImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_motorImpulse - oldImpulse;
        wA -= iA * impulse;
        wB += iB * impulse;
    }

    // The anchors' relative velocity is taken after the motor has acted, so the point rows also
    // absorb any drift the motor caused.
    const b2Vec2 Cdot1 = vB + b2Cross(wB, m_rB) - vA - b2Cross(wA, m_rA);
    if (m_enableLimit && m_limitState != e_inactiveLimit && !fixedRotation)
    {
        const float Cdot2 = wB - wA;
        const b2Vec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);
        b2Vec3 impulse = -m_K.Solve33(Cdot);

        if (m_limitState == e_equalLimits)
        {
            // Equal limits hold the angle in both directions, so the impulse may take either sign
            // and is not tested.
            m_impulse += impulse;
        }
        else if (m_limitState == e_atLowerLimit || m_limitState == e_atUpperLimit)
        {
            // The sign test applies to the accumulated total, not to this pass's increment, which
            // may rightly be negative at a lower limit as long as the total stays at or above 0.
            const float newImpulse = m_impulse.z + impulse.z;
            const bool pushesAway = m_limitState == e_atLowerLimit ? newImpulse < 0.0f : newImpulse > 0.0f;
            if (pushesAway)
            {
                // The limit would have to pull, so its total is forced to 0 and the point rows are
                // solved again. The extra term accounts for taking back the stored impulse: with 1
                // stored and -3 solved, -1 is applied in z, and x and y are found with that change
                // included.
                const b2Vec2 rhs = -Cdot1 + m_impulse.z * b2Vec2(m_K.ez.x, m_K.ez.y);
                const b2Vec2 reduced = m_K.Solve22(rhs);
                impulse.x = reduced.x;
                impulse.y = reduced.y;
                impulse.z = -m_impulse.z;
                m_impulse.x += reduced.x;
                m_impulse.y += reduced.y;
                m_impulse.z = 0.0f;
            }
            else
            {
                m_impulse += impulse;
            }
        }

        const b2Vec2 P(impulse.x, impulse.y);
        vA -= mA * P;
        wA -= iA * (b2Cross(m_rA, P) + impulse.z);
        vB += mB * P;
        wB += iB * (b2Cross(m_rB, P) + impulse.z);
    }
    else
    {
        // Without an active limit the angle row drops out, and the 2 x 2 block of the same matrix
        // pins the anchors while rotation stays free.
        const b2Vec2 impulse = m_K.Solve22(-Cdot1);
        m_impulse.x += impulse.x;
        m_impulse.y += impulse.y;
        vA -= mA * impulse;
        wA -= iA * b2Cross(m_rA, impulse);
        vB += mB * impulse;
        wB += iB * b2Cross(m_rB, impulse);
    }
    data.velocities[m_a.index] = b2Velocity{vA, wA};
    data.velocities[m_b.index] = b2Velocity{vB, wB};
}

bool b2RevoluteJoint::CorrectPositions(const b2SolverData& data)
{
    b2Vec2 cA = data.positions[m_a.index].c;
    float aA = data.positions[m_a.index].a;
    b2Vec2 cB = data.positions[m_b.index].c;
    float aB = data.positions[m_b.index].a;
    const float mA = m_a.invMass, mB = m_b.invMass, iA = m_a.invI, iB = m_b.invI;
    const bool fixedRotation = iA + iB == 0.0f;

    float angularError = 0.0f;
    // The limit state is the one chosen in PrepareVelocityConstraints; the angle itself is read
    // afresh, as earlier passes may have changed it.
    if (m_enableLimit && m_limitState != e_inactiveLimit && !fixedRotation)
    {
        const float angle = aB - aA - m_referenceAngle;
        float C = 0.0f;
        if (m_limitState == e_equalLimits)
        {
            C = b2Clamp(angle - m_lowerAngle, -b2_maxAngularCorrection, b2_maxAngularCorrection);
            angularError = b2Abs(C);
        }
        else if (m_limitState == e_atLowerLimit)
        {
            // For a lower limit of 0.5 and an angle of 0.4, the error is 0.1, but the correction
            // leaves one slop so that the limit stays in touch. If the angle has already moved
            // inside the range, the error is negative and C clamps to 0.
            C = angle - m_lowerAngle;
            angularError = -C;
            C = b2Clamp(C + b2_angularSlop, -b2_maxAngularCorrection, 0.0f);
        }
        else
        {
            C = angle - m_upperAngle;
            angularError = C;
            C = b2Clamp(C - b2_angularSlop, 0.0f, b2_maxAngularCorrection);
        }
        const float limitImpulse = -m_motorMass * C;
        aA -= iA * limitImpulse;
        aB += iB * limitImpulse;
    }

    // The rotations are built after the limit correction, because that step changed the angles and
    // the anchors moved with them.
    const b2Rot qA(aA), qB(aB);
    const b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_a.localCenter);
    const b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_b.localCenter);
    const b2Vec2 C = cB + rB - cA - rA;
    const float positionError = C.Length();

    b2Mat33 K;
    // Just the upper-left 2 x 2 block is filled and solved here; the limit has already been
    // handled on its own.
    K.SetZero();
    K.ex.x = mA + mB + iA * rA.y * rA.y + iB * rB.y * rB.y;
    K.ex.y = -iA * rA.x * rA.y - iB * rB.x * rB.y;
    K.ey.x = K.ex.y;
    K.ey.y = mA + mB + iA * rA.x * rA.x + iB * rB.x * rB.x;
    const b2Vec2 impulse = -K.Solve22(C);
    cA -= mA * impulse;
    aA -= iA * b2Cross(rA, impulse);
    cB += mB * impulse;
    aB += iB * b2Cross(rB, impulse);

    data.positions[m_a.index] = b2Position{cA, aA};
    data.positions[m_b.index] = b2Position{cB, aB};
    // The point error was measured after the limit turn but before the point correction, and the
    // angular error before either, so convergence is confirmed by a pass that starts within both
    // tolerances.
    return positionError <= b2_linearSlop && angularError <= b2_angularSlop;
}
} // namespace physics2d
