/*
 * Solves a slider between two bodies with three rows: motion across the axis, relative rotation,
 * and motion along the axis while a limit is active. PrepareVelocityConstraints has to run first
 * in a step, because it caches the body data, lever arms and row matrix that
 * ApplyVelocityConstraints reads. The velocity passes add to accumulated impulses, which seed the
 * next step's warm start and feed the reaction queries. CorrectPositions then works drift out of
 * the position arrays, recomputing the geometry but reusing the cached masses. Impulses act
 * negatively on body A and positively on body B throughout.
 */
#include "Modules/Physics2D/Engine/b2PrismaticJoint.h"

#include "Modules/Physics2D/Engine/b2Body.h"

namespace physics2d
{
namespace b2PrismaticJointDetail
{
// Limits closer than two linear slops act as one fixed translation.
constexpr float kEqualLimits = 0.01f;

// The symmetric 3 x 3 matrix of the joint's rows; k22 becomes 1 when neither body turns.
b2Mat33 RowMatrix(float mA, float mB, float iA, float iB, float s1, float s2, float a1, float a2)
{
    // Rows are ordered perpendicular, angle, axis; s1 and s2 are the perpendicular lever arms, a1
    // and a2 the axial ones. k13 has no mass term because the two directions are at right angles.
    b2Mat33 K;
    const float k11 = mA + mB + iA * s1 * s1 + iB * s2 * s2;
    const float k12 = iA * s1 + iB * s2;
    const float k13 = iA * s1 * a1 + iB * s2 * a2;
    float k22 = iA + iB;
    // With iA and iB both 0 the angle row would be all zeros and the matrix singular. For mA = mB
    // = 1 it becomes diag(2, 1, 2), and the resulting angular impulse turns nothing, since it is
    // multiplied by zero inertias.
    if (k22 == 0.0f)
        k22 = 1.0f;
    const float k23 = iA * a1 + iB * a2;
    const float k33 = mA + mB + iA * a1 * a1 + iB * a2 * a2;
    K.ex = b2Vec3(k11, k12, k13);
    K.ey = b2Vec3(k12, k22, k23);
    K.ez = b2Vec3(k13, k23, k33);
    return K;
}
} // namespace b2PrismaticJointDetail

void b2PrismaticJointDef::Initialize(b2Body* a, b2Body* b, const b2Vec2& anchor, const b2Vec2& axis)
{
    bodyA = a;
    bodyB = b;
    // Both local anchors come from the same world point, so the translation is 0 in the bodies'
    // current pose and the limits count from there. The axis is a direction, so it takes the
    // rotation alone.
    localAnchorA = b2MulT(a->GetTransform(), anchor);
    localAnchorB = b2MulT(b->GetTransform(), anchor);
    localAxisA = b2MulT(a->GetTransform().q, axis);
    referenceAngle = b->GetAngle() - a->GetAngle();
}

b2PrismaticJoint::b2PrismaticJoint(const b2PrismaticJointDef* def)
    : b2Joint(def), m_localAnchorA(def->localAnchorA), m_localAnchorB(def->localAnchorB),
      m_localXAxisA(def->localAxisA), m_localYAxisA(0.0f, 0.0f), m_referenceAngle(def->referenceAngle),
      m_enableLimit(def->enableLimit), m_lowerTranslation(def->lowerTranslation),
      m_upperTranslation(def->upperTranslation), m_enableMotor(def->enableMotor), m_maxMotorForce(def->maxMotorForce),
      m_motorSpeed(def->motorSpeed), m_impulse(0.0f, 0.0f, 0.0f), m_motorImpulse(0.0f), m_limitState(e_inactiveLimit)
{
    // A zero-length axis stays zero: its rows then have no lever arms.
    m_localXAxisA.Normalize();
    // The perpendicular is the axis turned a quarter turn counter-clockwise: (1, 0) gives (0, 1).
    // It must follow Normalize, or it would keep the length of the unscaled axis.
    m_localYAxisA = b2Cross(1.0f, m_localXAxisA);
}

bool b2PrismaticJoint::IsValidDef(const b2PrismaticJointDef& def)
{
    const char* name = "b2PrismaticJoint";
    return b2CheckJointFinite(name, "localAnchorA", def.localAnchorA) &&
           b2CheckJointFinite(name, "localAnchorB", def.localAnchorB) &&
           b2CheckJointFinite(name, "localAxisA", def.localAxisA) &&
           b2CheckJointFinite(name, "referenceAngle", def.referenceAngle) &&
           b2CheckJointFinite(name, "lowerTranslation", def.lowerTranslation) &&
           b2CheckJointFinite(name, "upperTranslation", def.upperTranslation) &&
           b2CheckJointFinite(name, "motorSpeed", def.motorSpeed) &&
           b2CheckJointNonNegative(name, "maxMotorForce", def.maxMotorForce);
}

b2Vec2 b2PrismaticJoint::WorldAnchorA() const { return b2Mul(m_bodyA->GetTransform(), m_localAnchorA); }
b2Vec2 b2PrismaticJoint::WorldAnchorB() const { return b2Mul(m_bodyB->GetTransform(), m_localAnchorB); }
b2Vec2 b2PrismaticJoint::ReactionForce(float inv_dt) const
{
    // Dividing by the time step turns impulses into force: an impulse of 2 at inv_dt = 60 reads as
    // 120. The motor and the limit both act along the axis, so their impulses are summed.
    return inv_dt * (m_impulse.x * m_perp + (m_motorImpulse + m_impulse.z) * m_axis);
}
float b2PrismaticJoint::ReactionTorque(float inv_dt) const { return inv_dt * m_impulse.y; }

float b2PrismaticJoint::GetJointTranslation() const
{
    const b2Vec2 d = WorldAnchorB() - WorldAnchorA();
    // The result is signed, positive when B's anchor lies ahead of A's along the axis. It reads
    // the body transforms, whereas the solver methods measure the same distance from the step's
    // position arrays.
    return b2Dot(d, b2Mul(m_bodyA->GetTransform().q, m_localXAxisA));
}

void b2PrismaticJoint::Dump()
{
    // The axis is written in its normalized form, and the accumulated impulses are left out, so a
    // joint rebuilt from this output starts without warm-start history.
    DumpHead("b2PrismaticJointDef");
    b2DumpVec("localAnchorA", m_localAnchorA);
    b2DumpVec("localAnchorB", m_localAnchorB);
    b2DumpVec("localAxisA", m_localXAxisA);
    b2DumpFloat("referenceAngle", m_referenceAngle);
    b2DumpBool("enableLimit", m_enableLimit);
    b2DumpFloat("lowerTranslation", m_lowerTranslation);
    b2DumpFloat("upperTranslation", m_upperTranslation);
    b2DumpBool("enableMotor", m_enableMotor);
    b2DumpFloat("motorSpeed", m_motorSpeed);
    b2DumpFloat("maxMotorForce", m_maxMotorForce);
    DumpTail();
}

void b2PrismaticJoint::PrepareVelocityConstraints(const b2SolverData& data)
{
    // The cached index, masses and centre serve both later solver methods, which do not read the
    // bodies again.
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

    // Solver positions are centres of mass, not body origins, so the arms are measured from the
    // local centre.
    const b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_a.localCenter);
    const b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_b.localCenter);
    const b2Vec2 d = cB + rB - cA - rA;

    m_axis = b2Mul(qA, m_localXAxisA);
    // A's arm reaches to B's anchor, d + rA, rather than to its own. The axis turns with A, so A's
    // rotation sweeps the whole offset between the anchors.
    m_a1 = b2Cross(d + rA, m_axis);
    m_a2 = b2Cross(rB, m_axis);
    m_motorMass = mA + mB + iA * m_a1 * m_a1 + iB * m_a2 * m_a2;
    // If neither body can move along the axis the value stays 0, which avoids the division and
    // makes the motor impulse 0.
    if (m_motorMass > 0.0f)
        m_motorMass = 1.0f / m_motorMass;

    m_perp = b2Mul(qA, m_localYAxisA);
    m_s1 = b2Cross(d + rA, m_perp);
    m_s2 = b2Cross(rB, m_perp);
    m_K = b2PrismaticJointDetail::RowMatrix(mA, mB, iA, iB, m_s1, m_s2, m_a1, m_a2);

    if (m_enableLimit)
    {
        const float translation = b2Dot(m_axis, d);
        // Nearly equal limits are tested first, so a narrow range locks the axis instead of
        // switching between the lower and upper states.
        if (b2Abs(m_upperTranslation - m_lowerTranslation) < b2PrismaticJointDetail::kEqualLimits)
        {
            m_limitState = e_equalLimits;
        }
        else if (translation <= m_lowerTranslation)
        {
            // An impulse kept from another state may have the wrong sign for this limit, so it is
            // dropped on entry. While the state persists it is kept for warm starting.
            if (m_limitState != e_atLowerLimit)
                m_impulse.z = 0.0f;
            m_limitState = e_atLowerLimit;
        }
        else if (translation >= m_upperTranslation)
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
        m_impulse.z = 0.0f;
    }

    // Without this, warm starting would keep applying the last impulse of a motor that has been
    // switched off.
    if (!m_enableMotor)
        m_motorImpulse = 0.0f;

    if (data.step.warmStarting)
    {
        // Impulses grow with the step length, so the old ones are rescaled: a ratio of 0.5 turns 4
        // into 2. The scaled totals are then applied at once, and the iterations need to find just
        // the difference.
        m_impulse *= data.step.dtRatio;
        m_motorImpulse *= data.step.dtRatio;
        const float axial = m_motorImpulse + m_impulse.z;
        const b2Vec2 P = m_impulse.x * m_perp + axial * m_axis;
        const float LA = m_impulse.x * m_s1 + m_impulse.y + axial * m_a1;
        const float LB = m_impulse.x * m_s2 + m_impulse.y + axial * m_a2;
        vA -= mA * P;
        wA -= iA * LA;
        vB += mB * P;
        wB += iB * LB;
    }
    else
    {
        // The velocity passes accumulate into these totals, so without warm starting they must
        // begin each step at zero.
        m_impulse.SetZero();
        m_motorImpulse = 0.0f;
    }
    data.velocities[m_a.index] = b2Velocity{vA, wA};
    data.velocities[m_b.index] = b2Velocity{vB, wB};
}

void b2PrismaticJoint::ApplyVelocityConstraints(const b2SolverData& data)
{
    b2Vec2 vA = data.velocities[m_a.index].v;
    float wA = data.velocities[m_a.index].w;
    b2Vec2 vB = data.velocities[m_b.index].v;
    float wB = data.velocities[m_b.index].w;
    const float mA = m_a.invMass, mB = m_b.invMass, iA = m_a.invI, iB = m_b.invI;

    // The motor is solved before the limit and the point rows, so those have the last word on the
    // velocities. Equal limits lock the axis and leave the motor nothing to drive.
    if (m_enableMotor && m_limitState != e_equalLimits)
    {
        const float Cdot = b2Dot(m_axis, vB - vA) + m_a2 * wB - m_a1 * wA;
        float impulse = m_motorMass * (m_motorSpeed - Cdot);
        const float oldImpulse = m_motorImpulse;
        const float maxImpulse = data.step.dt * m_maxMotorForce;
        // The clamp bounds the step's total, not the increment, so a later pass can take impulse
        // back. With a cap of 1, a total of 0.8 and a new 0.5, the total becomes 1 and 0.2 is
        // applied.
        m_motorImpulse = b2Clamp(m_motorImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_motorImpulse - oldImpulse;
        const b2Vec2 P = impulse * m_axis;
        vA -= mA * P;
        wA -= iA * impulse * m_a1;
        vB += mB * P;
        wB += iB * impulse * m_a2;
    }

    const b2Vec2 Cdot1(b2Dot(m_perp, vB - vA) + m_s2 * wB - m_s1 * wA, wB - wA);
    b2Vec3 df(0.0f, 0.0f, 0.0f);
    if (m_enableLimit && m_limitState != e_inactiveLimit)
    {
        // This is measured after the motor has changed the velocities, so the limit row counters
        // what the motor just added.
        const float Cdot2 = b2Dot(m_axis, vB - vA) + m_a2 * wB - m_a1 * wA;
        const b2Vec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);
        const b2Vec3 f1 = m_impulse;
        m_impulse += m_K.Solve33(-Cdot);
        // A lower limit may push B forward along the axis but not pull it back; the upper limit is
        // the mirror case. If the total was 1 and the solve adds -3, the clamp stores 0 and df.z
        // becomes -1, undoing the earlier push. Equal limits stay unclamped and hold both ways.
        if (m_limitState == e_atLowerLimit)
            m_impulse.z = b2Max(m_impulse.z, 0.0f);
        else if (m_limitState == e_atUpperLimit)
            m_impulse.z = b2Min(m_impulse.z, 0.0f);

        // The point rows are solved again with the clamped limit impulse fixed.
        const b2Vec2 b = -Cdot1 - (m_impulse.z - f1.z) * b2Vec2(m_K.ez.x, m_K.ez.y);
        // The solve yields an increment, so the old totals are added to give new ones. When the
        // clamp changed nothing, this reproduces the three-row result.
        const b2Vec2 f2r = m_K.Solve22(b) + b2Vec2(f1.x, f1.y);
        m_impulse.x = f2r.x;
        m_impulse.y = f2r.y;
        df = m_impulse - f1;
    }
    else
    {
        // With no active limit the axis is free, so the upper-left 2 x 2 block of the matrix is
        // enough.
        const b2Vec2 d2 = m_K.Solve22(-Cdot1);
        m_impulse.x += d2.x;
        m_impulse.y += d2.y;
        df = b2Vec3(d2.x, d2.y, 0.0f);
    }

    const b2Vec2 P = df.x * m_perp + df.z * m_axis;
    const float LA = df.x * m_s1 + df.y + df.z * m_a1;
    const float LB = df.x * m_s2 + df.y + df.z * m_a2;
    vA -= mA * P;
    wA -= iA * LA;
    vB += mB * P;
    wB += iB * LB;
    data.velocities[m_a.index] = b2Velocity{vA, wA};
    data.velocities[m_b.index] = b2Velocity{vB, wB};
}

bool b2PrismaticJoint::CorrectPositions(const b2SolverData& data)
{
    b2Vec2 cA = data.positions[m_a.index].c;
    float aA = data.positions[m_a.index].a;
    b2Vec2 cB = data.positions[m_b.index].c;
    float aB = data.positions[m_b.index].a;
    const b2Rot qA(aA), qB(aB);
    const float mA = m_a.invMass, mB = m_b.invMass, iA = m_a.invI, iB = m_b.invI;

    // Each call moves the bodies, so the arms, directions and matrix are rebuilt from the current
    // positions instead of taken from the velocity phase.
    const b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_a.localCenter);
    const b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_b.localCenter);
    const b2Vec2 d = cB + rB - cA - rA;

    const b2Vec2 axis = b2Mul(qA, m_localXAxisA);
    const float a1 = b2Cross(d + rA, axis);
    const float a2 = b2Cross(rB, axis);
    const b2Vec2 perp = b2Mul(qA, m_localYAxisA);
    const float s1 = b2Cross(d + rA, perp);
    const float s2 = b2Cross(rB, perp);

    const b2Vec2 C1(b2Dot(perp, d), aB - aA - m_referenceAngle);
    float linearError = b2Abs(C1.x);
    const float angularError = b2Abs(C1.y);

    bool active = false;
    float C2 = 0.0f;
    if (m_enableLimit)
    {
        // The limit is judged from the translation at this moment, not from m_limitState, because
        // earlier passes may have moved the bodies across it.
        const float translation = b2Dot(axis, d);
        if (b2Abs(m_upperTranslation - m_lowerTranslation) < b2PrismaticJointDetail::kEqualLimits)
        {
            C2 = b2Clamp(translation, -b2_maxLinearCorrection, b2_maxLinearCorrection);
            linearError = b2Max(linearError, b2Abs(translation));
            active = true;
        }
        else if (translation <= m_lowerTranslation)
        {
            // The correction stops one slop short of the limit, so the contact persists instead of
            // flickering. With a slop of 0.005, a lower limit of 1 and a translation of 0.98, C2
            // is -0.015 while the reported error is the full 0.02. Inside the slop C2 is 0, which
            // still holds the axis in place.
            C2 = b2Clamp(translation - m_lowerTranslation + b2_linearSlop, -b2_maxLinearCorrection, 0.0f);
            linearError = b2Max(linearError, m_lowerTranslation - translation);
            active = true;
        }
        else if (translation >= m_upperTranslation)
        {
            C2 = b2Clamp(translation - m_upperTranslation - b2_linearSlop, 0.0f, b2_maxLinearCorrection);
            linearError = b2Max(linearError, translation - m_upperTranslation);
            active = true;
        }
    }

    const b2Mat33 K = b2PrismaticJointDetail::RowMatrix(mA, mB, iA, iB, s1, s2, a1, a2);
    b2Vec3 impulse;
    if (active)
    {
        // Solving the three rows together keeps the limit correction from disturbing the other
        // two.
        impulse = K.Solve33(b2Vec3(-C1.x, -C1.y, -C2));
    }
    else
    {
        const b2Vec2 i2 = K.Solve22(-C1);
        impulse = b2Vec3(i2.x, i2.y, 0.0f);
    }

    const b2Vec2 P = impulse.x * perp + impulse.z * axis;
    const float LA = impulse.x * s1 + impulse.y + impulse.z * a1;
    const float LB = impulse.x * s2 + impulse.y + impulse.z * a2;
    cA -= mA * P;
    aA -= iA * LA;
    cB += mB * P;
    aB += iB * LB;
    data.positions[m_a.index] = b2Position{cA, aA};
    data.positions[m_b.index] = b2Position{cB, aB};
    // The errors were measured before this call's correction, so true means the pose was already
    // within tolerance on entry.
    return linearError <= b2_linearSlop && angularError <= b2_angularSlop;
}
} // namespace physics2d
