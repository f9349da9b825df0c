/*
 * Keeps lengthA + ratio * lengthB constant through a single constraint row shared by two bodies.
 * PrepareVelocityConstraints caches the arms, the rope directions and the effective mass, then
 * applies the previous impulse; ApplyVelocityConstraints needs those values and adds to the same
 * total. CorrectPositions recomputes directions and mass from the current pose and moves the
 * bodies to restore the constant. Body B's share of the impulse is scaled by the ratio throughout.
 */
#include "Modules/Physics2D/Engine/b2PulleyJoint.h"

#include "Modules/Physics2D/Engine/b2Body.h"
#include "Runtime/Logging/LogAssert.h"

namespace physics2d
{
namespace b2PulleyJointDetail
{
// Ten linear slops in single precision: a shorter segment has no usable direction.
constexpr float kMinSegment = 0.049999997f;

// Normalizes the vector in place and returns the length it had before: (3, 4) becomes (0.6, 0.8)
// and gives 5. A segment too short gets a zero direction, so that side receives no impulse, yet
// its true length is still returned for the position error.
float Direction(b2Vec2* u)
{
    const float length = u->Length();
    if (length > kMinSegment)
        *u *= 1.0f / length;
    else
        u->SetZero();
    return length;
}
} // namespace b2PulleyJointDetail

// The constant is fixed here: lengths 4 and 3 with ratio 2 give 10. Changing m_lengthA, m_lengthB
// or m_ratio afterwards does not update it.
b2PulleyJoint::b2PulleyJoint(const b2PulleyJointDef* def)
    : b2Joint(def), m_groundAnchorA(def->groundAnchorA), m_groundAnchorB(def->groundAnchorB),
      m_localAnchorA(def->localAnchorA), m_localAnchorB(def->localAnchorB), m_lengthA(def->lengthA),
      m_lengthB(def->lengthB), m_ratio(def->ratio), m_constant(def->lengthA + def->ratio * def->lengthB),
      m_impulse(0.0f)
{
}

bool b2PulleyJoint::IsValidDef(const b2PulleyJointDef& def)
{
    const char* name = "b2PulleyJoint";
    if (!b2CheckJointFinite(name, "groundAnchorA", def.groundAnchorA) ||
        !b2CheckJointFinite(name, "groundAnchorB", def.groundAnchorB) ||
        !b2CheckJointFinite(name, "localAnchorA", def.localAnchorA) ||
        !b2CheckJointFinite(name, "localAnchorB", def.localAnchorB) ||
        !b2CheckJointNonNegative(name, "lengthA", def.lengthA) ||
        !b2CheckJointNonNegative(name, "lengthB", def.lengthB) || !b2CheckJointFinite(name, "ratio", def.ratio))
        return false;
    // A ratio of 0 would cancel all of body B's terms, leaving a constraint on body A alone.
    if (def.ratio == 0.0f)
    {
        ErrorString("b2PulleyJoint: the definition's ratio is 0; no joint is made");
        return false;
    }
    return true;
}

b2Vec2 b2PulleyJoint::WorldAnchorA() const { return b2Mul(m_bodyA->GetTransform(), m_localAnchorA); }
b2Vec2 b2PulleyJoint::WorldAnchorB() const { return b2Mul(m_bodyB->GetTransform(), m_localAnchorB); }
b2Vec2 b2PulleyJoint::ReactionForce(float inv_dt) const { return (inv_dt * m_impulse) * m_uB; }
float b2PulleyJoint::ReactionTorque(float inv_dt) const
{
    (void)inv_dt;
    // The rope force acts at the anchors, so the joint adds no torque of its own.
    return 0.0f;
}

void b2PulleyJoint::Dump()
{
    DumpHead("b2PulleyJointDef");
    b2DumpVec("groundAnchorA", m_groundAnchorA);
    b2DumpVec("groundAnchorB", m_groundAnchorB);
    b2DumpVec("localAnchorA", m_localAnchorA);
    b2DumpVec("localAnchorB", m_localAnchorB);
    b2DumpFloat("lengthA", m_lengthA);
    b2DumpFloat("lengthB", m_lengthB);
    b2DumpFloat("ratio", m_ratio);
    DumpTail();
}

void b2PulleyJoint::MoveOrigin(const b2Vec2& newOrigin)
{
    // Ground anchors are world points and must follow the origin; the body anchors are local and
    // need no change. Rope lengths, and so the constant, stay the same when the bodies are shifted
    // by the same amount.
    m_groundAnchorA -= newOrigin;
    m_groundAnchorB -= newOrigin;
}

void b2PulleyJoint::PrepareVelocityConstraints(const b2SolverData& data)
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

    m_rA = b2Mul(qA, m_localAnchorA - m_a.localCenter);
    m_rB = b2Mul(qB, m_localAnchorB - m_b.localCenter);
    // Each direction points from the ground anchor to the body's anchor, so a positive impulse,
    // applied with a minus sign, pulls the body towards its ground point.
    m_uA = cA + m_rA - m_groundAnchorA;
    m_uB = cB + m_rB - m_groundAnchorB;
    b2PulleyJointDetail::Direction(&m_uA);
    b2PulleyJointDetail::Direction(&m_uB);

    const float ruA = b2Cross(m_rA, m_uA);
    const float ruB = b2Cross(m_rB, m_uB);
    // The ratio is squared because it scales both B's speed in the constraint and the impulse B
    // receives. With inverse masses of 1, no lever arms and ratio 2, the sum is 5 and m_mass is
    // 0.2; two immovable bodies give 0.
    const float mass = (m_a.invMass + m_a.invI * ruA * ruA) + m_ratio * m_ratio * (m_b.invMass + m_b.invI * ruB * ruB);
    m_mass = mass > 0.0f ? 1.0f / mass : 0.0f;

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        const b2Vec2 PA = -m_impulse * m_uA;
        const b2Vec2 PB = (-m_ratio * m_impulse) * m_uB;
        vA += m_a.invMass * PA;
        wA += m_a.invI * b2Cross(m_rA, PA);
        vB += m_b.invMass * PB;
        wB += m_b.invI * b2Cross(m_rB, PB);
    }
    else
    {
        m_impulse = 0.0f;
    }
    data.velocities[m_a.index] = b2Velocity{vA, wA};
    data.velocities[m_b.index] = b2Velocity{vB, wB};
}

void b2PulleyJoint::ApplyVelocityConstraints(const b2SolverData& data)
{
    b2Vec2 vA = data.velocities[m_a.index].v;
    float wA = data.velocities[m_a.index].w;
    b2Vec2 vB = data.velocities[m_b.index].v;
    float wB = data.velocities[m_b.index].w;

    const b2Vec2 vpA = vA + b2Cross(wA, m_rA);
    const b2Vec2 vpB = vB + b2Cross(wB, m_rB);
    // This is the rate of change of the constant minus the weighted length, negative while the
    // rope lengthens. With the 0.2 above, A leaving at speed 5 and B at rest give Cdot = -5 and
    // impulse 1; A slows to 4, B is pulled at 2, and the weighted rate 4 - 2 * 2 is 0.
    const float Cdot = -b2Dot(m_uA, vpA) - m_ratio * b2Dot(m_uB, vpB);
    const float impulse = -m_mass * Cdot;
    // The total is not clamped, so the joint resists shortening as well as lengthening.
    m_impulse += impulse;

    const b2Vec2 PA = -impulse * m_uA;
    const b2Vec2 PB = (-m_ratio * impulse) * m_uB;
    vA += m_a.invMass * PA;
    wA += m_a.invI * b2Cross(m_rA, PA);
    vB += m_b.invMass * PB;
    wB += m_b.invI * b2Cross(m_rB, PB);
    data.velocities[m_a.index] = b2Velocity{vA, wA};
    data.velocities[m_b.index] = b2Velocity{vB, wB};
}

bool b2PulleyJoint::CorrectPositions(const b2SolverData& data)
{
    b2Vec2 cA = data.positions[m_a.index].c;
    float aA = data.positions[m_a.index].a;
    b2Vec2 cB = data.positions[m_b.index].c;
    float aB = data.positions[m_b.index].a;
    const b2Rot qA(aA), qB(aB);
    const b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_a.localCenter);
    const b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_b.localCenter);
    b2Vec2 uA = cA + rA - m_groundAnchorA;
    b2Vec2 uB = cB + rB - m_groundAnchorB;
    const float lengthA = b2PulleyJointDetail::Direction(&uA);
    const float lengthB = b2PulleyJointDetail::Direction(&uB);

    const float ruA = b2Cross(rA, uA);
    const float ruB = b2Cross(rB, uB);
    float mass = (m_a.invMass + m_a.invI * ruA * ruA) + m_ratio * m_ratio * (m_b.invMass + m_b.invI * ruB * ruB);
    mass = mass > 0.0f ? 1.0f / mass : 0.0f;

    // Negative C means too much rope is out. For constant 10, lengths 5 and 3, ratio 2 and mass
    // 0.2, C is -1 and the impulse 0.2; A moves in by 0.2 and B by 0.4, giving 4.8 + 2 * 2.6 = 10.
    const float C = m_constant - lengthA - m_ratio * lengthB;
    const float impulse = -mass * C;
    const b2Vec2 PA = -impulse * uA;
    const b2Vec2 PB = (-m_ratio * impulse) * uB;
    cA += m_a.invMass * PA;
    aA += m_a.invI * b2Cross(rA, PA);
    cB += m_b.invMass * PB;
    aB += m_b.invI * b2Cross(rB, PB);
    data.positions[m_a.index] = b2Position{cA, aA};
    data.positions[m_b.index] = b2Position{cB, aB};
    // C dates from before the correction, so a pass that fixes a large error still returns false.
    return b2Abs(C) < b2_linearSlop;
}
} // namespace physics2d
