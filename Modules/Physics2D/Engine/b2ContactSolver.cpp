/*
 * Solves the contacts of one island iteratively, changing body velocities and positions in place
 * in the caller's arrays. The constructor gathers masses, manifolds and old impulses;
 * InitializeVelocityConstraints must run before WarmStart, since it fills in the normals, arms and
 * effective masses. Repeated calls of SolveVelocityConstraints refine accumulated impulses, which
 * StoreImpulses writes back to the manifolds for a later solver to start from. The position passes
 * work on a constraint array of their own and leave velocities alone.
 */
#include "Modules/Physics2D/Engine/b2ContactSolver.h"

#include "Modules/Physics2D/Engine/b2Body.h"
#include "Modules/Physics2D/Engine/b2Contact.h"
#include "Modules/Physics2D/Engine/b2StackAllocator.h"

namespace physics2d
{
// Kept in body-local coordinates so that normal and separation can be recomputed after each small
// move. The frames depend on type: for e_circles localPoint is A's and localPoints[0] is B's; for
// e_faceA the plane (localNormal, localPoint) is A's and localPoints are B's; for e_faceB these
// swap.
struct b2ContactPositionConstraint
{
    b2Vec2 localPoints[b2_maxManifoldPoints];
    b2Vec2 localNormal;
    b2Vec2 localPoint;
    int32 indexA;
    int32 indexB;
    float invMassA, invMassB;
    b2Vec2 localCenterA, localCenterB;
    float invIA, invIB;
    b2Manifold::Type type;
    float radiusA, radiusB;
    int32 pointCount;
};

namespace b2ContactSolverDetail
{
// K is accepted for the two-point solve only when k11 * k11 is below this many times its
// determinant, which keeps rounding error from dominating the inverse.
constexpr float kMaxConditionNumber = 1000.0f;

// ex and ey are columns, so ex.y is the lower left entry.
inline b2Vec2 Mul22(const b2Mat22& m, const b2Vec2& v)
{
    return b2Vec2(m.ex.x * v.x + m.ey.x * v.y, m.ex.y * v.x + m.ey.y * v.y);
}

// The inverse; a zero determinant leaves it scaled by zero.
inline b2Mat22 Inverse22(const b2Mat22& m)
{
    float a = m.ex.x, b = m.ey.x, c = m.ex.y, d = m.ey.y;
    float det = a * d - b * c;
    if (det != 0.0f)
        det = 1.0f / det;
    b2Mat22 out;
    out.ex.x = det * d;
    out.ey.x = -det * b;
    out.ex.y = -det * c;
    out.ey.y = det * a;
    return out;
}

// Solver positions are centres of mass, but local points are relative to the body origin, so the
// rotated localCenter is subtracted. Without rotation, center (5, 2) and localCenter (1, 0) give
// the origin (4, 2).
inline b2Transform TransformOf(const b2Vec2& center, float angle, const b2Vec2& localCenter)
{
    b2Transform xf;
    xf.q.Set(angle);
    xf.p = center - b2Mul(xf.q, localCenter);
    return xf;
}

// One point of a position constraint at the current positions.
struct PositionSolverManifold
{
    // For each type the normal ends up pointing from A to B, and separation is the gap left after
    // both radii are taken off, negative on overlap. Circle centres 3 apart with radii 2 and 1.5
    // give -0.5.
    void Initialize(const b2ContactPositionConstraint* pc, const b2Transform& xfA, const b2Transform& xfB, int32 index)
    {
        switch (pc->type)
        {
        case b2Manifold::e_circles:
        {
            b2Vec2 pointA = b2Mul(xfA, pc->localPoint);
            b2Vec2 pointB = b2Mul(xfB, pc->localPoints[0]);
            normal = pointB - pointA;
            normal.Normalize();
            point = 0.5f * (pointA + pointB);
            separation = b2Dot(pointB - pointA, normal) - pc->radiusA - pc->radiusB;
            break;
        }
        case b2Manifold::e_faceA:
        {
            normal = b2Mul(xfA.q, pc->localNormal);
            b2Vec2 planePoint = b2Mul(xfA, pc->localPoint);
            b2Vec2 clipPoint = b2Mul(xfB, pc->localPoints[index]);
            separation = b2Dot(clipPoint - planePoint, normal) - pc->radiusA - pc->radiusB;
            point = clipPoint;
            break;
        }
        case b2Manifold::e_faceB:
        {
            normal = b2Mul(xfB.q, pc->localNormal);
            b2Vec2 planePoint = b2Mul(xfB, pc->localPoint);
            b2Vec2 clipPoint = b2Mul(xfA, pc->localPoints[index]);
            separation = b2Dot(clipPoint - planePoint, normal) - pc->radiusA - pc->radiusB;
            point = clipPoint;
            // Flipped only after the separation is measured: that dot product needs B's own face
            // normal, while the caller moves A against the normal and B along it.
            normal = -normal;
            break;
        }
        }
    }

    b2Vec2 normal;
    b2Vec2 point;
    float separation;
};

// The position pass shared by the step and the time-of-impact sub-step: moves the bodies apart
// along the contact normals and returns the smallest separation seen.
template <typename MassOf>
float CorrectPositionsOnce(b2ContactPositionConstraint* constraints, int32 count, b2Position* positions,
    float baumgarte, const MassOf& massOf)
{
    // Starting at zero means the result is never positive; an empty list, or one with only
    // separated points, returns 0.
    float minSeparation = 0.0f;
    for (int32 i = 0; i < count; ++i)
    {
        const b2ContactPositionConstraint* pc = constraints + i;
        int32 indexA = pc->indexA;
        int32 indexB = pc->indexB;
        float mA, iA, mB, iB;
        // massOf picks the inverse masses for this pass; zeros make a body immovable without a
        // separate code path.
        massOf(indexA, pc->invMassA, pc->invIA, &mA, &iA);
        massOf(indexB, pc->invMassB, pc->invIB, &mB, &iB);

        b2Vec2 cA = positions[indexA].c;
        float aA = positions[indexA].a;
        b2Vec2 cB = positions[indexB].c;
        float aB = positions[indexB].a;

        for (int32 j = 0; j < pc->pointCount; ++j)
        {
            // Rebuilt for each point, because the previous point's correction has already moved
            // the bodies. Old transforms would correct the same penetration twice.
            b2Transform xfA = TransformOf(cA, aA, pc->localCenterA);
            b2Transform xfB = TransformOf(cB, aB, pc->localCenterB);
            PositionSolverManifold psm;
            psm.Initialize(pc, xfA, xfB, j);
            b2Vec2 normal = psm.normal;
            b2Vec2 rA = psm.point - cA;
            b2Vec2 rB = psm.point - cB;
            // Taken before this point is corrected, so the result describes what the pass found,
            // not what it leaves.
            minSeparation = b2Min(minSeparation, psm.separation);

            // Only penetration beyond the slop is corrected, by a fraction and up to a maximum;
            // the upper bound of zero keeps separated points from being pulled together. With a
            // slop of 0.005 and a factor of 0.2, a separation of -0.055 gives C = -0.01, and K = 2
            // then gives an impulse of 0.005.
            float C = b2Clamp(baumgarte * (psm.separation + b2_linearSlop), -b2_maxLinearCorrection, 0.0f);
            float rnA = b2Cross(rA, normal);
            float rnB = b2Cross(rB, normal);
            float K = mA + mB + iA * rnA * rnA + iB * rnB * rnB;
            // K is zero when neither body can move; the test avoids dividing by it.
            float impulse = K > 0.0f ? -C / K : 0.0f;
            b2Vec2 P = impulse * normal;

            cA -= mA * P;
            aA -= iA * b2Cross(rA, P);
            cB += mB * P;
            aB += iB * b2Cross(rB, P);
        }

        // Stored per constraint, so the next one that shares a body starts from its moved
        // position.
        positions[indexA].c = cA;
        positions[indexA].a = aA;
        positions[indexB].c = cB;
        positions[indexB].a = aB;
    }
    return minSeparation;
}

// Applies the impulse change d (along the normal, at the two points) to both bodies.
inline void ApplyNormalImpulses(const b2ContactVelocityConstraint* vc, const b2Vec2& d, b2Vec2& vA, float& wA,
    b2Vec2& vB, float& wB)
{
    // d.x belongs to points[0] and d.y to points[1]. Both must have their arms set, so this is for
    // two-point constraints only.
    const b2VelocityConstraintPoint* cp1 = vc->points + 0;
    const b2VelocityConstraintPoint* cp2 = vc->points + 1;
    b2Vec2 P1 = d.x * vc->normal;
    b2Vec2 P2 = d.y * vc->normal;
    vA -= vc->invMassA * (P1 + P2);
    wA -= vc->invIA * (b2Cross(cp1->rA, P1) + b2Cross(cp2->rA, P2));
    vB += vc->invMassB * (P1 + P2);
    wB += vc->invIB * (b2Cross(cp1->rB, P1) + b2Cross(cp2->rB, P2));
}

// The two-point problem: the first of its four cases that holds, tried in order (both points
// active, only point 1, only point 2, neither), with b the velocities less the biases and K times
// the accumulated impulses. False when none holds.
inline bool SolveTwoPointBlock(const b2ContactVelocityConstraint* vc, const b2Vec2& b, b2Vec2* x)
{
    *x = -Mul22(vc->normalMass, b);
    // Here K * x + b is zero, but a negative impulse would pull, so it is refused. With K rows (2,
    // 1) and (1, 2) and b = (-3, 0), x is (2, -1) and the next case is tried.
    if (x->x >= 0.0f && x->y >= 0.0f)
        return true;
    *x = b2Vec2(-vc->points[0].normalMass * b.x, 0.0f);
    // Point 2 gets no impulse, so its remaining velocity must not be approaching. In the same
    // example x is (1.5, 0) and that velocity is 1.5, so this case holds.
    if (x->x >= 0.0f && vc->K.ex.y * x->x + b.y >= 0.0f)
        return true;
    *x = b2Vec2(0.0f, -vc->points[1].normalMass * b.y);
    if (x->y >= 0.0f && vc->K.ey.x * x->y + b.x >= 0.0f)
        return true;
    *x = b2Vec2(0.0f, 0.0f);
    // Without impulses, b itself is the velocity left at each point, less its bias.
    return b.x >= 0.0f && b.y >= 0.0f;
}
} // namespace b2ContactSolverDetail

// The step is copied, but contacts, positions and velocities stay the caller's arrays and must
// outlive the solver. Each body's m_islandIndex must already be its slot in those arrays.
b2ContactSolver::b2ContactSolver(const b2ContactSolverDef* def)
{
    m_step = def->step;
    m_allocator = def->allocator;
    m_count = def->count;
    // Raw memory: no constructors run, so the loop below has to assign the fields before anything
    // reads them.
    m_positionConstraints = static_cast<b2ContactPositionConstraint*>(
        m_allocator->Allocate(m_count * static_cast<int32>(sizeof(b2ContactPositionConstraint))));
    m_velocityConstraints = static_cast<b2ContactVelocityConstraint*>(
        m_allocator->Allocate(m_count * static_cast<int32>(sizeof(b2ContactVelocityConstraint))));
    m_positions = def->positions;
    m_velocities = def->velocities;
    m_contacts = def->contacts;

    for (int32 i = 0; i < m_count; ++i)
    {
        b2Contact* contact = m_contacts[i];
        b2Fixture* fixtureA = contact->m_fixtureA;
        b2Fixture* fixtureB = contact->m_fixtureB;
        b2Body* bodyA = fixtureA->GetBody();
        b2Body* bodyB = fixtureB->GetBody();
        const b2Manifold* manifold = contact->GetManifold();
        int32 pointCount = manifold->pointCount;

        b2ContactVelocityConstraint* vc = m_velocityConstraints + i;
        vc->friction = contact->m_friction;
        vc->restitution = contact->m_restitution;
        vc->tangentSpeed = contact->m_tangentSpeed;
        vc->indexA = bodyA->m_islandIndex;
        vc->indexB = bodyB->m_islandIndex;
        vc->invMassA = bodyA->m_invMass;
        vc->invMassB = bodyB->m_invMass;
        vc->invIA = bodyA->m_invI;
        vc->invIB = bodyB->m_invI;
        vc->contactIndex = i;
        vc->pointCount = pointCount;
        // Stays zero unless InitializeVelocityConstraints accepts the pair for the two-point
        // solve.
        vc->K = b2Mat22{b2Vec2(0.0f, 0.0f), b2Vec2(0.0f, 0.0f)};
        vc->normalMass = vc->K;
        vc->normal.SetZero();

        b2ContactPositionConstraint* pc = m_positionConstraints + i;
        pc->indexA = bodyA->m_islandIndex;
        pc->indexB = bodyB->m_islandIndex;
        pc->invMassA = bodyA->m_invMass;
        pc->invMassB = bodyB->m_invMass;
        pc->localCenterA = bodyA->m_sweep.localCenter;
        pc->localCenterB = bodyB->m_sweep.localCenter;
        pc->invIA = bodyA->m_invI;
        pc->invIB = bodyB->m_invI;
        pc->localNormal = manifold->localNormal;
        pc->localPoint = manifold->localPoint;
        pc->pointCount = pointCount;
        pc->radiusA = manifold->radiusA;
        pc->radiusB = manifold->radiusB;
        pc->type = manifold->type;

        for (int32 j = 0; j < pointCount; ++j)
        {
            const b2ManifoldPoint* cp = manifold->points + j;
            b2VelocityConstraintPoint* vcp = vc->points + j;
            if (m_step.warmStarting)
            {
                // The manifold's stored impulses are the first guess, rescaled for a changed step
                // length: with a dtRatio of 0.5, a stored 4 starts as 2.
                vcp->normalImpulse = m_step.dtRatio * cp->normalImpulse;
                vcp->tangentImpulse = m_step.dtRatio * cp->tangentImpulse;
            }
            else
            {
                // These are running totals that later clamps work on, so they need a defined start
                // even without a guess.
                vcp->normalImpulse = 0.0f;
                vcp->tangentImpulse = 0.0f;
            }
            vcp->rA.SetZero();
            vcp->rB.SetZero();
            vcp->normalMass = 0.0f;
            vcp->tangentMass = 0.0f;
            vcp->velocityBias = 0.0f;
            pc->localPoints[j] = cp->localPoint;
        }
    }
}

b2ContactSolver::~b2ContactSolver()
{
    // Freed in the reverse order of allocation, as a stack allocator requires.
    m_allocator->Free(m_velocityConstraints);
    m_allocator->Free(m_positionConstraints);
}

// Derives the world-space data from the current positions and velocities. It has to precede
// WarmStart for a second reason too: the restitution bias must be read from the approach
// velocities before old impulses alter them.
void b2ContactSolver::InitializeVelocityConstraints()
{
    for (int32 i = 0; i < m_count; ++i)
    {
        b2ContactVelocityConstraint* vc = m_velocityConstraints + i;
        const b2ContactPositionConstraint* pc = m_positionConstraints + i;
        const b2Manifold* manifold = m_contacts[vc->contactIndex]->GetManifold();

        int32 indexA = vc->indexA;
        int32 indexB = vc->indexB;
        float mA = vc->invMassA, mB = vc->invMassB;
        float iA = vc->invIA, iB = vc->invIB;

        b2Vec2 cA = m_positions[indexA].c;
        b2Vec2 vA = m_velocities[indexA].v;
        float wA = m_velocities[indexA].w;
        b2Vec2 cB = m_positions[indexB].c;
        b2Vec2 vB = m_velocities[indexB].v;
        float wB = m_velocities[indexB].w;

        b2Transform xfA = b2ContactSolverDetail::TransformOf(cA, m_positions[indexA].a, pc->localCenterA);
        b2Transform xfB = b2ContactSolverDetail::TransformOf(cB, m_positions[indexB].a, pc->localCenterB);

        b2WorldManifold worldManifold;
        InitializeWorldManifold(&worldManifold, *manifold, xfA, pc->radiusA, xfB, pc->radiusB);
        vc->normal = worldManifold.normal;
        // The normal turned clockwise by 90 degrees. WarmStart and SolveVelocityConstraints build
        // it the same way, and the sign of tangentImpulse has meaning only while they agree.
        b2Vec2 tangent = b2Cross(vc->normal, 1.0f);

        for (int32 j = 0; j < vc->pointCount; ++j)
        {
            b2VelocityConstraintPoint* vcp = vc->points + j;
            vcp->rA = worldManifold.points[j] - cA;
            vcp->rB = worldManifold.points[j] - cB;

            float rnA = b2Cross(vcp->rA, vc->normal);
            float rnB = b2Cross(vcp->rB, vc->normal);
            // Change of normal velocity at this point per unit of impulse; its inverse is the
            // effective mass. Zero, when neither body can move, leaves normalMass at zero and the
            // point without effect.
            float kNormal = mA + mB + iA * rnA * rnA + iB * rnB * rnB;
            vcp->normalMass = kNormal > 0.0f ? 1.0f / kNormal : 0.0f;

            float rtA = b2Cross(vcp->rA, tangent);
            float rtB = b2Cross(vcp->rB, tangent);
            float kTangent = mA + mB + iA * rtA * rtA + iB * rtB * rtB;
            vcp->tangentMass = kTangent > 0.0f ? 1.0f / kTangent : 0.0f;

            vcp->velocityBias = 0.0f;
            // Negative while the bodies approach. Past the threshold, vRel = -4 with restitution
            // 0.5 gives a bias of +2, the speed at which the solver makes them part. Slower
            // contacts get no bounce and can come to rest.
            float vRel = b2Dot(vc->normal, vB + b2Cross(wB, vcp->rB) - vA - b2Cross(wA, vcp->rA));
            if (vRel < -b2_velocityThreshold)
                vcp->velocityBias = -vc->restitution * vRel;
        }

        if (vc->pointCount == 2)
        {
            const b2VelocityConstraintPoint* vcp1 = vc->points + 0;
            const b2VelocityConstraintPoint* vcp2 = vc->points + 1;
            float rn1A = b2Cross(vcp1->rA, vc->normal);
            float rn1B = b2Cross(vcp1->rB, vc->normal);
            float rn2A = b2Cross(vcp2->rA, vc->normal);
            float rn2B = b2Cross(vcp2->rB, vc->normal);
            float k11 = mA + mB + iA * rn1A * rn1A + iB * rn1B * rn1B;
            float k22 = mA + mB + iA * rn2A * rn2A + iB * rn2B * rn2B;
            // The coupling: how far an impulse at one point changes the normal velocity at the
            // other. K is symmetric, so this value fills both off-diagonal entries.
            float k12 = mA + mB + iA * rn1A * rn2A + iB * rn1B * rn2B;
            // With k11 = k22 = 2, k12 = 1 gives 4 < 3000 and the points are solved together; k12 =
            // 1.999 gives 4 against about 3.999 and is refused. A zero determinant is refused too.
            // The refusal lowers the count of the velocity constraint only; position passes still
            // use both points.
            if (k11 * k11 < b2ContactSolverDetail::kMaxConditionNumber * (k11 * k22 - k12 * k12))
            {
                vc->K.ex.Set(k11, k12);
                vc->K.ey.Set(k12, k22);
                vc->normalMass = b2ContactSolverDetail::Inverse22(vc->K);
            }
            else
            {
                // Nearly parallel rows: solve the first point only.
                vc->pointCount = 1;
            }
        }
    }
}

// Applies the starting impulses once, so that velocities and accumulated totals agree before the
// first sweep. Left out, the solver would count impulses that the bodies never received.
void b2ContactSolver::WarmStart()
{
    for (int32 i = 0; i < m_count; ++i)
    {
        const b2ContactVelocityConstraint* vc = m_velocityConstraints + i;
        int32 indexA = vc->indexA;
        int32 indexB = vc->indexB;
        b2Vec2 vA = m_velocities[indexA].v;
        float wA = m_velocities[indexA].w;
        b2Vec2 vB = m_velocities[indexB].v;
        float wB = m_velocities[indexB].w;
        b2Vec2 tangent = b2Cross(vc->normal, 1.0f);

        for (int32 j = 0; j < vc->pointCount; ++j)
        {
            const b2VelocityConstraintPoint* vcp = vc->points + j;
            b2Vec2 P = vcp->normalImpulse * vc->normal + vcp->tangentImpulse * tangent;
            wA -= vc->invIA * b2Cross(vcp->rA, P);
            vA -= vc->invMassA * P;
            wB += vc->invIB * b2Cross(vcp->rB, P);
            vB += vc->invMassB * P;
        }

        m_velocities[indexA].v = vA;
        m_velocities[indexA].w = wA;
        m_velocities[indexB].v = vB;
        m_velocities[indexB].w = wB;
    }
}

// One sweep in which each constraint sees the velocities already changed by those before it.
// Clamps act on accumulated impulses, not on increments, so a later sweep can take back part of an
// earlier push.
void b2ContactSolver::SolveVelocityConstraints()
{
    for (int32 i = 0; i < m_count; ++i)
    {
        b2ContactVelocityConstraint* vc = m_velocityConstraints + i;
        int32 indexA = vc->indexA;
        int32 indexB = vc->indexB;
        float mA = vc->invMassA, iA = vc->invIA;
        float mB = vc->invMassB, iB = vc->invIB;

        b2Vec2 vA = m_velocities[indexA].v;
        float wA = m_velocities[indexA].w;
        b2Vec2 vB = m_velocities[indexB].v;
        float wB = m_velocities[indexB].w;

        b2Vec2 normal = vc->normal;
        b2Vec2 tangent = b2Cross(normal, 1.0f);

        // Friction first: its bound depends on the normal impulse of the previous iteration.
        for (int32 j = 0; j < vc->pointCount; ++j)
        {
            b2VelocityConstraintPoint* vcp = vc->points + j;
            b2Vec2 dv = vB + b2Cross(wB, vcp->rB) - vA - b2Cross(wA, vcp->rA);
            // Slip is measured against tangentSpeed, so a nonzero value drives the surfaces like a
            // conveyor belt.
            float vt = b2Dot(dv, tangent) - vc->tangentSpeed;
            float lambda = vcp->tangentMass * (-vt);
            float maxFriction = vc->friction * vcp->normalImpulse;
            // Coulomb's limit on the total. With friction 0.5 and normalImpulse 4 the bound is 2;
            // a total of 1.5 plus a lambda of 1 is cut to 2, and only 0.5 is applied.
            float newImpulse = b2Clamp(vcp->tangentImpulse + lambda, -maxFriction, maxFriction);
            lambda = newImpulse - vcp->tangentImpulse;
            vcp->tangentImpulse = newImpulse;
            b2Vec2 P = lambda * tangent;
            vA -= mA * P;
            wA -= iA * b2Cross(vcp->rA, P);
            vB += mB * P;
            wB += iB * b2Cross(vcp->rB, P);
        }

        if (vc->pointCount == 1)
        {
            b2VelocityConstraintPoint* vcp = vc->points + 0;
            b2Vec2 dv = vB + b2Cross(wB, vcp->rB) - vA - b2Cross(wA, vcp->rA);
            float vn = b2Dot(dv, normal);
            float lambda = -vcp->normalMass * (vn - vcp->velocityBias);
            // A contact may push but not pull, so the total stops at zero. A total of 3 with a
            // lambda of -5 becomes 0, and the applied change is -3.
            float newImpulse = b2Max(vcp->normalImpulse + lambda, 0.0f);
            lambda = newImpulse - vcp->normalImpulse;
            vcp->normalImpulse = newImpulse;
            b2Vec2 P = lambda * normal;
            vA -= mA * P;
            wA -= iA * b2Cross(vcp->rA, P);
            vB += mB * P;
            wB += iB * b2Cross(vcp->rB, P);
        }
        else if (vc->pointCount == 2)
        {
            // Block solver on the accumulated impulses a of both points; when no case holds the
            // impulses stay.
            b2VelocityConstraintPoint* cp1 = vc->points + 0;
            b2VelocityConstraintPoint* cp2 = vc->points + 1;
            b2Vec2 a(cp1->normalImpulse, cp2->normalImpulse);

            b2Vec2 dv1 = vB + b2Cross(wB, cp1->rB) - vA - b2Cross(wA, cp1->rA);
            b2Vec2 dv2 = vB + b2Cross(wB, cp2->rB) - vA - b2Cross(wA, cp2->rA);
            b2Vec2 b(b2Dot(dv1, normal) - cp1->velocityBias, b2Dot(dv2, normal) - cp2->velocityBias);
            // Removes the effect of the impulses already applied, so the block solves for new
            // totals x instead of increments.
            b -= b2ContactSolverDetail::Mul22(vc->K, a);

            b2Vec2 x;
            if (b2ContactSolverDetail::SolveTwoPointBlock(vc, b, &x))
            {
                // The velocities already contain a, so only the difference is applied.
                b2ContactSolverDetail::ApplyNormalImpulses(vc, x - a, vA, wA, vB, wB);
                cp1->normalImpulse = x.x;
                cp2->normalImpulse = x.y;
            }
        }

        m_velocities[indexA].v = vA;
        m_velocities[indexA].w = wA;
        m_velocities[indexB].v = vB;
        m_velocities[indexB].w = wB;
    }
}

// Call it after the last velocity sweep; the constructor of a later solver reads these values when
// warm starting is on.
void b2ContactSolver::StoreImpulses()
{
    for (int32 i = 0; i < m_count; ++i)
    {
        const b2ContactVelocityConstraint* vc = m_velocityConstraints + i;
        b2Manifold* manifold = m_contacts[vc->contactIndex]->GetManifold();
        for (int32 j = 0; j < vc->pointCount; ++j)
        {
            manifold->points[j].normalImpulse = vc->points[j].normalImpulse;
            manifold->points[j].tangentImpulse = vc->points[j].tangentImpulse;
        }
    }
}

bool b2ContactSolver::SolvePositionConstraints()
{
    auto massOf = [](int32, float invMass, float invI, float* m, float* i) {
        *m = invMass;
        *i = invI;
    };
    float minSeparation = b2ContactSolverDetail::CorrectPositionsOnce(
        m_positionConstraints, m_count, m_positions, b2_baumgarte, massOf);
    // Corrections aim at one slop of penetration, not at zero, so a test against zero could keep
    // failing. The looser limit lets the caller stop early.
    return minSeparation >= -3.0f * b2_linearSlop;
}

bool b2ContactSolver::SolveTOIPositionConstraints(int32 toiIndexA, int32 toiIndexB)
{
    // Only the two bodies of the event move; the others act as fixed.
    auto massOf = [toiIndexA, toiIndexB](int32 index, float invMass, float invI, float* m, float* i) {
        // A body with zero inverse mass and inertia stays put, yet its contacts still push the
        // movable ones and count in the result.
        bool movable = index == toiIndexA || index == toiIndexB;
        *m = movable ? invMass : 0.0f;
        *i = movable ? invI : 0.0f;
    };
    float minSeparation = b2ContactSolverDetail::CorrectPositionsOnce(
        m_positionConstraints, m_count, m_positions, b2_toiBaumgarte, massOf);
    return minSeparation >= -1.5f * b2_linearSlop;
}
} // namespace physics2d
