/*
 * Pulls an anchor on body B towards m_target like a damped spring, solved on velocities; body A's
 * motion is neither read nor changed. PrepareVelocityConstraints turns frequency and damping ratio
 * into the softness m_gamma and the bias m_C, and must run before ApplyVelocityConstraints in a
 * step. The accumulated m_impulse links repeated solver passes and, with warm starting, successive
 * steps.
 */
#include "Modules/Physics2D/Engine/b2MouseJoint.h"

#include "Modules/Physics2D/Engine/b2Body.h"

namespace physics2d
{
namespace b2MouseJointDetail
{
// A frequency of 0 would make the pull infinitely soft; the joint keeps a trace of stiffness.
constexpr float kMinFrequency = 0.0001f;
// The share of body B's spin kept per step, so that a dragged body settles.
constexpr float kAngularDamping = 0.98f;
} // namespace b2MouseJointDetail

b2MouseJoint::b2MouseJoint(const b2MouseJointDef* def)
    : b2Joint(def), m_target(def->target), m_localAnchorB(def->localAnchorB), m_maxForce(def->maxForce),
      m_frequencyHz(def->frequencyHz), m_dampingRatio(def->dampingRatio), m_impulse(0.0f, 0.0f)
{
}

bool b2MouseJoint::IsValidDef(const b2MouseJointDef& def)
{
    const char* name = "b2MouseJoint";
    return b2CheckJointFinite(name, "target", def.target) &&
           b2CheckJointFinite(name, "localAnchorB", def.localAnchorB) &&
           b2CheckJointNonNegative(name, "maxForce", def.maxForce) &&
           b2CheckJointNonNegative(name, "frequencyHz", def.frequencyHz) &&
           b2CheckJointNonNegative(name, "dampingRatio", def.dampingRatio);
}

// The target stands in for an anchor on body A.
b2Vec2 b2MouseJoint::WorldAnchorA() const { return m_target; }
b2Vec2 b2MouseJoint::WorldAnchorB() const { return b2Mul(m_bodyB->GetTransform(), m_localAnchorB); }
b2Vec2 b2MouseJoint::ReactionForce(float inv_dt) const { return inv_dt * m_impulse; }
float b2MouseJoint::ReactionTorque(float inv_dt) const
{
    (void)inv_dt;
    return 0.0f;
}

void b2MouseJoint::Dump()
{
    b2Log("Mouse joint dumping is not supported.\n");
}

void b2MouseJoint::MoveOrigin(const b2Vec2& newOrigin)
{
    // The target is a world point and must shift with the origin; the body-local anchor needs no
    // change.
    m_target -= newOrigin;
}

void b2MouseJoint::PrepareVelocityConstraints(const b2SolverData& data)
{
    m_b = CacheBody(m_bodyB);
    const b2Vec2 cB = data.positions[m_b.index].c;
    const b2Rot qB(data.positions[m_b.index].a);
    b2Vec2 vB = data.velocities[m_b.index].v;
    float wB = data.velocities[m_b.index].w;

    const float h = data.step.dt;
    const float mass = m_bodyB->GetMass();
    const float omega = b2_twoPi * b2Max(m_frequencyHz, b2MouseJointDetail::kMinFrequency);
    // Spring terms scale with mass, so the response does not depend on it. For mass 1, 5 Hz and
    // ratio 0.7, d is about 44 and k about 987; at h = 1/60, m_gamma is about 0.99 and m_beta
    // about 16.3.
    const float d = 2.0f * mass * m_dampingRatio * omega;
    float k = mass * (omega * omega);
    // With zero mass both terms vanish; the tiny k keeps the softness finite for a normal step.
    if (d + h * k <= b2_epsilon)
        k = b2_epsilon;
    m_gamma = h * (d + h * k);
    if (m_gamma != 0.0f)
        m_gamma = 1.0f / m_gamma;
    m_beta = h * k * m_gamma;

    m_rB = b2Mul(qB, m_localAnchorB - m_b.localCenter);
    b2Mat33 K;
    K.SetZero();
    // Gamma on the diagonal softens the constraint; it must match the gamma term in
    // ApplyVelocityConstraints.
    K.ex.x = m_b.invMass + m_b.invI * m_rB.y * m_rB.y + m_gamma;
    K.ex.y = -m_b.invI * m_rB.x * m_rB.y;
    K.ey.x = K.ex.y;
    K.ey.y = m_b.invMass + m_b.invI * m_rB.x * m_rB.x + m_gamma;
    K.GetInverse22(&m_mass);

    m_C = m_beta * (cB + m_rB - m_target);
    // Applied once per step whatever its length: after 60 steps about 30% of the spin is left,
    // other influences aside.
    wB *= b2MouseJointDetail::kAngularDamping;

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        vB += m_b.invMass * m_impulse;
        wB += m_b.invI * b2Cross(m_rB, m_impulse);
    }
    else
    {
        m_impulse.SetZero();
    }
    data.velocities[m_b.index] = b2Velocity{vB, wB};
}

void b2MouseJoint::ApplyVelocityConstraints(const b2SolverData& data)
{
    b2Vec2 vB = data.velocities[m_b.index].v;
    float wB = data.velocities[m_b.index].w;

    const b2Vec2 Cdot = vB + b2Cross(wB, m_rB);
    // The gamma term feeds back the impulse already given, so repeated passes settle at the
    // spring's pull instead of a rigid hold.
    const b2Vec2 rhs = -(Cdot + m_C + m_gamma * m_impulse);
    b2Vec2 impulse(m_mass.ex.x * rhs.x + m_mass.ey.x * rhs.y, m_mass.ex.y * rhs.x + m_mass.ey.y * rhs.y);

    const b2Vec2 oldImpulse = m_impulse;
    m_impulse += impulse;
    const float maxImpulse = data.step.dt * m_maxForce;
    // Scales the total and keeps its direction. With limit 10, old (3, 0) plus (9, 16) gives (12,
    // 16), cut to (6, 8), so (3, 8) is applied. The strict comparison also rules out dividing by a
    // zero length.
    if (m_impulse.LengthSquared() > maxImpulse * maxImpulse)
        m_impulse *= maxImpulse / m_impulse.Length();
    impulse = m_impulse - oldImpulse;

    vB += m_b.invMass * impulse;
    wB += m_b.invI * b2Cross(m_rB, impulse);
    data.velocities[m_b.index] = b2Velocity{vB, wB};
}

bool b2MouseJoint::CorrectPositions(const b2SolverData& data)
{
    (void)data;
    return true;
}
} // namespace physics2d
