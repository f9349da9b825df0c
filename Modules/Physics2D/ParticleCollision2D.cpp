/*
 * Sweeps particles as moving circles, four lanes to a group, against the colliders of the 2D world
 * and reports where each first touches. One broad-phase query over all the sweeps gathers
 * candidates; box tests per group and lane thin them out, a time-of-impact search picks the
 * earliest hit, and a temporary contact supplies its normal. Hits become events and, for dynamic
 * bodies, may also become force records. The collision pass changes no body, so the records take
 * effect when they are handed to the apply step afterwards. A separate trigger test treats
 * particles as points and marks the lanes whose travel meets a given collider.
 */
#include "Modules/Physics2D/ParticleCollision2D.h"

#include <cmath>
#include <new>

#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/Engine/b2Body.h"
#include "Modules/Physics2D/Engine/b2CircleShape.h"
#include "Modules/Physics2D/Engine/b2ContactClasses.h"
#include "Modules/Physics2D/Engine/b2Fixture.h"
#include "Modules/Physics2D/Engine/b2TimeOfImpact.h"
#include "Modules/Physics2D/Engine/b2World.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/ParticleSystem/Modules/ParticleCollisionEvents.h"

namespace ParticleCollision2DDetail
{
using namespace physics2d;

// Particles smaller than this never collide.
constexpr float kMinRadius = 0.0001f;
// Travel at most this long has no direction.
constexpr float kMinTravel = 0.00001f;
// Growth of the call's query box beyond the largest radius.
constexpr float kBoxMargin = 0.00001f;
// A first contact point closer than this (nearly touching or inside) is pushed out.
constexpr float kPushOutSeparation = 0.0000011920929f;
constexpr float kPi = 3.14159265f;

// One child shape found by the call's query. The list is filled once per call and reused for each
// group, so laneMask describes the current group alone. Bit n stands for lane n: a mask of 5 means
// lanes 0 and 2 overlap the box.
struct Candidate
{
    b2AABB box;
    b2Fixture* fixture;
    int32 childIndex;
    uint32 laneMask;
};

bool IsFinite(float x, float y)
{
    return std::isfinite(x) && std::isfinite(y);
}

// A lane the call considers: a real particle (index below the count) with finite positions and
// radius.
template <typename Group>
bool IsLiveLane(const Group& group, int lane, int particleCount)
{
    // With 6 particles, lanes holding index 6 or 7 in the second group are dropped here. The
    // finite checks matter beyond the lane itself: its box is merged with the others, so one NaN
    // or infinity could spoil the query for all of them.
    return group.index[lane] < particleCount && IsFinite(group.previousX[lane], group.previousY[lane]) &&
           IsFinite(group.currentX[lane], group.currentY[lane]) && std::isfinite(group.radius[lane]);
}

Collider2D* ColliderOf(const b2Fixture& fixture)
{
    // Null when the fixture carries no user data. The query drops such fixtures, which is why
    // Collide can use the result unchecked.
    return static_cast<Collider2D*>(fixture.GetUserData());
}

// Collects the candidate fixtures of the call's box, at most the shape limit.
class FindParticleCollisions : public b2QueryProxyCallback
{
public:
    FindParticleCollisions(const ParticleCollisionParams& params, dynamic_array<Candidate>& candidates)
        : m_Params(params), m_Candidates(candidates)
    {
    }

    bool ReportProxy(b2FixtureProxy* proxy) override
    {
        b2Fixture& fixture = *proxy->fixture;
        // Returning true from a rejected fixture skips it and lets the query go on; false would
        // end the whole query.
        if (fixture.GetBody()->GetType() == b2_dynamicBody && !m_Params.includeDynamicActors)
            return true;
        if (fixture.IsSensor())
            return true;
        const Collider2D* collider = ColliderOf(fixture);
        if (collider == nullptr)
            return true;
        const GameObject* gameObject = collider->GetGameObject();
        // A collider without a game object is filtered as layer 0. Layer 5 tests bit 32 of the
        // mask, and the & 31 keeps the shift within the width of the integer.
        const uint32 layer = gameObject != nullptr ? gameObject->GetLayer() : 0;
        if ((static_cast<uint32>(m_Params.layerMask) & (1u << (layer & 31u))) == 0)
            return true;
        m_Candidates.push_back(Candidate{proxy->aabb, &fixture, proxy->childIndex, 0});
        // The candidate is stored before the limit is tested, so a limit of 3 keeps three and
        // stops on the third. A limit of 0 would still let one in, so CollideParticles returns
        // early for it. The candidates kept are the first ones reported, not the nearest.
        return static_cast<int>(m_Candidates.size()) < m_Params.candidateLimit;
    }

private:
    const ParticleCollisionParams& m_Params;
    dynamic_array<Candidate>& m_Candidates;
};

// The temporary contact of a candidate fixture (A) and the particle's circle fixture (B), built in
// the caller's buffer; null for a shape type without a circle contact.
b2Contact* MakeTemporaryContact(void* buffer, b2Fixture* candidate, int32 childIndex, b2Fixture* particle)
{
    // Contacts are built with placement new, so the caller must run the destructor itself and must
    // not delete the result. The buffer and the particle fixture have to outlive the contact.
    switch (candidate->GetType())
    {
    case b2Shape::e_circle:
        return new (buffer) b2CircleContact(candidate, childIndex, particle, 0);
    case b2Shape::e_edge:
        return new (buffer) b2EdgeAndCircleContact(candidate, childIndex, particle, 0);
    case b2Shape::e_polygon:
        return new (buffer) b2PolygonAndCircleContact(candidate, childIndex, particle, 0);
    case b2Shape::e_capsule:
        return new (buffer) b2CapsuleAndCircleContact(candidate, childIndex, particle, 0);
    default:
        return nullptr;
    }
}

constexpr size_t kContactBufferSize = sizeof(b2CircleContact) > sizeof(b2PolygonAndCircleContact) ? sizeof(b2CircleContact)
                                                                                                  : sizeof(b2PolygonAndCircleContact);
// The buffer is sized from two of the four contact types; this check covers the other two. A type
// added to MakeTemporaryContact needs the same cover, or placement new could write past the
// buffer.
static_assert(sizeof(b2EdgeAndCircleContact) <= kContactBufferSize && sizeof(b2CapsuleAndCircleContact) <= kContactBufferSize,
    "every circle contact fits the buffer");

b2AABB LaneBox(float x0, float y0, float x1, float y1, float grow)
{
    b2AABB box;
    box.lowerBound.Set(std::fmin(x0, x1) - grow, std::fmin(y0, y1) - grow);
    box.upperBound.Set(std::fmax(x0, x1) + grow, std::fmax(y0, y1) + grow);
    return box;
}

// One colliding lane: the event, and the force when the call may produce one.
void Collide(const ParticleCollisionGroup& group, int lane, const Candidate& candidate, float t, bool forcesAllowed, float dt,
    const ParticleCollisionParams& params, ParticleCollisionEvents& events, dynamic_array<ParticleForceRecord2D, 16>& forces)
{
    // The centre at impact is interpolated along the travel: from (0, 2) to (0, 0) with t = 0.75
    // it is (0, 0.5).
    const b2Vec2 start(group.previousX[lane], group.previousY[lane]);
    const b2Vec2 end(group.currentX[lane], group.currentY[lane]);
    const float radius = group.radius[lane];
    b2Vec2 position = start + t * (end - start);

    // The temporary contact and its fixtures live on this stack frame only.
    b2CircleShape circle;
    circle.m_radius = radius;
    // This fixture belongs to no body, so the particle's transform is built by hand and passed to
    // Evaluate along with the collider's.
    b2Fixture particle;
    particle.m_shape = &circle;
    particle.m_friction = 0.0f;
    particle.m_restitution = 0.0f;
    alignas(16) unsigned char buffer[kContactBufferSize];
    // Stays zero when no contact type fits or the manifold has no points. The hit is still
    // reported then, with a zero normal and no push-out.
    b2Vec2 normal(0.0f, 0.0f);
    if (b2Contact* contact = MakeTemporaryContact(buffer, candidate.fixture, candidate.childIndex, &particle))
    {
        const b2Transform& xfCollider = candidate.fixture->GetBody()->GetTransform();
        b2Transform xfParticle;
        xfParticle.p = position;
        xfParticle.q.SetIdentity();
        b2Manifold manifold;
        manifold.pointCount = 0;
        contact->Evaluate(&manifold, xfCollider, xfParticle);
        if (manifold.pointCount > 0)
        {
            b2WorldManifold world;
            InitializeWorldManifold(&world, manifold, xfCollider, candidate.fixture->GetShape()->m_radius, xfParticle, radius);
            // The normal points from fixture A, the collider, to fixture B, the particle. The
            // push-out and the angle factor below both depend on that direction.
            normal = world.normal;
            if (world.separations[0] < kPushOutSeparation)
            {
                // C is never positive: it is the part of the penetration beyond the slop, scaled
                // and limited to the largest correction. A penetration within the slop clamps to 0
                // and moves nothing; a deeper one moves the centre outwards along the normal by
                // the size of C.
                const float C = b2Clamp((world.separations[0] + b2_linearSlop) * b2_baumgarte, -b2_maxLinearCorrection, 0.0f);
                position += std::fabs(C) * normal;
            }
        }
        // Ends the contact while its buffer and both fixtures still exist; the memory itself is on
        // the stack and needs no freeing.
        contact->~b2Contact();
    }

    const Collider2D* collider = ColliderOf(*candidate.fixture);
    const Rigidbody2D* body = collider->GetAttachedRigidbody(false);
    // The event is appended before the force conditions are looked at, so a hit is reported even
    // when it yields no force.
    ParticleCollisionHit& hit = events.Append();
    hit.particleIndex = group.index[lane];
    // The collision is solved in the XY plane. Depth is carried over from the particle's previous
    // position, and the direction and normal have no Z part.
    hit.start = Vector3f(start.x, start.y, group.previousZ[lane]);
    const b2Vec2 travel = end - start;
    const float travelLength = travel.Length();
    hit.direction = travelLength > kMinTravel ? Vector3f(travel.x / travelLength, travel.y / travelLength, 0.0f) : Vector3f(0.0f, 0.0f, 0.0f);
    hit.normal = Vector3f(normal.x, normal.y, 0.0f);
    // This is the circle's centre at impact after push-out, while the force record below uses a
    // point on its rim.
    hit.point = Vector3f(position.x, position.y, group.previousZ[lane]);
    hit.colliderInstanceID = collider->GetInstanceID();
    // Colliders without a rigidbody report their own ID here, so the field is filled for static
    // geometry too.
    hit.bodyInstanceID = body != nullptr ? body->GetInstanceID() : collider->GetInstanceID();

    // Passing this line guarantees a positive dt for the division below, since forcesAllowed
    // requires it. The negated comparison also turns away a NaN force setting.
    if (!forcesAllowed || body == nullptr || body->GetBodyType() != Rigidbody2D::kDynamic || !(params.colliderForce > 0.0f))
        return;
    // Example: travel (0.3, 0.4) in 0.1 s gives velocity (3, 4), speed 5 and direction (0.6, 0.8).
    // With a collider force of 2 multiplied by speed, F is 10 and the recorded force (6, 8).
    const b2Vec2 velocity = (1.0f / dt) * travel;
    const float speed = velocity.Length();
    const b2Vec2 direction = speed > 0.0f ? (1.0f / speed) * velocity : b2Vec2(0.0f, 0.0f);
    float F = params.colliderForce;
    // The factor is 1 for a head-on hit, 0 for a particle sliding along the surface, and 0 for one
    // moving away, so the force is never reversed. A zero normal also gives 0.
    if (params.multiplyByAngle)
        F *= b2Max(0.0f, -b2Dot(direction, normal));
    if (params.multiplyBySpeed)
        F *= speed;
    // Size means the area of the circle: a radius of 0.5 multiplies the force by about 0.785.
    if (params.multiplyBySize)
        F *= kPi * radius * radius;
    if (!std::isfinite(F))
        return;
    ParticleForceRecord2D record;
    record.force = Vector3f(direction.x * F, direction.y * F, 0.0f);
    // Steps back from the centre by one radius against the normal, to the rim facing the collider.
    // The lever arm for the torque is measured to this point.
    const b2Vec2 point = position - radius * normal;
    record.point = Vector3f(point.x, point.y, 0.0f);
    // The record holds a plain pointer, so the rigidbody must still exist when the forces are
    // applied.
    record.body = const_cast<Rigidbody2D*>(body);
    forces.push_back(record);
}
} // namespace ParticleCollision2DDetail

namespace ParticleCollision2D
{
using namespace physics2d;
using namespace ParticleCollision2DDetail;

void CollideParticles(const b2World& world, bool playing, const float* deltaTimes, const dynamic_array<ParticleCollisionGroup, 16>& groups,
    int particleCount, const ParticleCollisionParams& params, ParticleCollisionEvents& events,
    dynamic_array<ParticleForceRecord2D, 16>& forces)
{
    if (params.candidateLimit <= 0 || groups.empty() || particleCount <= 0)
        return;

    // The box of every live sweep, grown by the largest radius.
    bool any = false;
    b2AABB box;
    float largestRadius = 0.0f;
    for (const ParticleCollisionGroup& group : groups)
    {
        for (int lane = 0; lane < 4; ++lane)
        {
            if (!IsLiveLane(group, lane, particleCount))
                continue;
            // Lanes are merged without their radius because the largest one is added once at the
            // end: radii of 0.1 and 0.5 widen each side by 0.50001.
            const b2AABB laneBox = LaneBox(group.previousX[lane], group.previousY[lane], group.currentX[lane], group.currentY[lane], 0.0f);
            // The first live lane sets the box and later ones extend it; until any is true the box
            // holds nothing usable.
            if (any)
                box.Combine(laneBox);
            else
                box = laneBox;
            any = true;
            largestRadius = b2Max(largestRadius, group.radius[lane]);
        }
    }
    if (!any)
        return;
    const float grow = largestRadius + kBoxMargin;
    box.lowerBound -= b2Vec2(grow, grow);
    box.upperBound += b2Vec2(grow, grow);

    // The list must not grow after the query, because the lane loop keeps a pointer to the best
    // element.
    dynamic_array<Candidate> candidates(kMemTempAlloc);
    FindParticleCollisions query(params, candidates);
    world.QueryAABBProxies(&query, box);
    if (candidates.empty())
        return;

    // The first entry serves the whole call. A null array gives 0, which turns forces off but
    // still produces events.
    const float dt = deltaTimes != nullptr ? deltaTimes[0] : 0.0f;
    const bool forcesAllowed = playing && std::isfinite(dt) && dt > 0.0f;
    b2CircleShape circle;
    b2TOIInput input;
    // Times are fractions of the particle's travel, from 0 at the previous position to 1 at the
    // current one.
    input.tMax = 1.0f;
    for (const ParticleCollisionGroup& group : groups)
    {
        // The group's swept box (each lane's grown by its radius), then each lane's overlaps with
        // the candidates.
        uint32 liveLanes = 0;
        b2AABB laneBoxes[4];
        b2AABB groupBox;
        for (int lane = 0; lane < 4; ++lane)
        {
            if (!IsLiveLane(group, lane, particleCount))
                continue;
            laneBoxes[lane] =
                LaneBox(group.previousX[lane], group.previousY[lane], group.currentX[lane], group.currentY[lane], group.radius[lane]);
            if (liveLanes == 0)
                groupBox = laneBoxes[lane];
            else
                groupBox.Combine(laneBoxes[lane]);
            liveLanes |= 1u << lane;
        }
        if (liveLanes == 0)
            continue;
        bool groupHits = false;
        for (Candidate& candidate : candidates)
        {
            // Cleared before the overlap test, so that a candidate skipped for this group does not
            // keep the bits of the previous one.
            candidate.laneMask = 0;
            if (!b2TestOverlap(groupBox, candidate.box))
                continue;
            for (int lane = 0; lane < 4; ++lane)
            {
                if ((liveLanes & (1u << lane)) != 0 && b2TestOverlap(laneBoxes[lane], candidate.box))
                    candidate.laneMask |= 1u << lane;
            }
            groupHits = groupHits || candidate.laneMask != 0;
        }
        // Spares the group the time-of-impact searches, by far the costlier part, when no lane box
        // meets a candidate.
        if (!groupHits)
            continue;

        for (int lane = 0; lane < 4; ++lane)
        {
            // Lanes at or below the minimum radius count in the boxes above but are left out here.
            if ((liveLanes & (1u << lane)) == 0 || !(group.radius[lane] > kMinRadius))
                continue;
            circle.m_radius = group.radius[lane];
            // The particle is the moving shape A. Its sweep has no rotation and its centre of mass
            // sits at the circle's centre, so c0 and c are simply the two positions.
            input.proxyA.Set(&circle, 0);
            input.sweepA.localCenter.SetZero();
            input.sweepA.c0.Set(group.previousX[lane], group.previousY[lane]);
            input.sweepA.c.Set(group.currentX[lane], group.currentY[lane]);
            input.sweepA.a0 = input.sweepA.a = 0.0f;
            input.sweepA.alpha0 = 0.0f;

            const Candidate* best = nullptr;
            // Starting at 1 together with the <= below lets a touch at the very end of the travel
            // count.
            float bestT = 1.0f;
            for (const Candidate& candidate : candidates)
            {
                if ((candidate.laneMask & (1u << lane)) == 0)
                    continue;
                const b2Body& body = *candidate.fixture->GetBody();
                input.proxyB.Set(candidate.fixture->GetShape(), candidate.childIndex);
                // The collider stands still at its body's current pose.
                input.sweepB.localCenter = body.m_sweep.localCenter;
                // Equal start and end poses make the sweep motionless, so the time found depends
                // on the particle's movement alone.
                input.sweepB.c0 = input.sweepB.c = body.m_sweep.c;
                input.sweepB.a0 = input.sweepB.a = body.m_sweep.a;
                input.sweepB.alpha0 = 0.0f;
                b2TOIOutput output;
                TimeOfImpact(&output, &input);
                // Touching and already overlapping count as hits. Other states, such as staying
                // separated or a search that failed, carry no usable contact time.
                if (output.state != b2TOIOutput::e_overlapped && output.state != b2TOIOutput::e_touching)
                    continue;
                // On equal times the later candidate wins.
                if (output.t <= bestT)
                {
                    bestT = output.t;
                    best = &candidate;
                }
            }
            if (best != nullptr)
                Collide(group, lane, *best, bestT, forcesAllowed, dt, params, events, forces);
        }
    }
}

void ApplyParticleForces(const dynamic_array<ParticleForceRecord2D, 16>& forces)
{
    for (const ParticleForceRecord2D& record : forces)
    {
        if (record.body == nullptr)
            continue;
        // The body is looked up and its type checked again, because it may have changed since the
        // record was made.
        b2Body* body = record.body->GetBody();
        if (body == nullptr || body->GetType() != b2_dynamicBody)
            continue;
        const b2Vec2 force(record.force.x, record.force.y);
        const b2Vec2 point(record.point.x, record.point.y);
        // Force and torque are running sums, so a single non-finite value added here would spoil
        // the contributions of the other particles as well.
        if (!force.IsValid() || !point.IsValid())
            continue;
        // The step does not move sleeping bodies, so the body is woken before the force is added.
        if (!body->IsAwake())
            body->SetAwake(true);
        body->m_force += force;
        // A force away from the centre of mass also turns the body: an offset of (0, 1) with force
        // (3, 0) adds a torque of -3. Hits on the same body add up.
        body->m_torque += b2Cross(point - body->GetWorldCenter(), force);
    }
}

void TestParticleTriggers(dynamic_array<ParticleTriggerGroup, 16>& groups, Collider2D* const* colliders, int colliderCount)
{
    if (groups.empty() || colliders == nullptr || colliderCount <= 0)
        return;
    for (ParticleTriggerGroup& group : groups)
    {
        for (int lane = 0; lane < 4; ++lane)
        {
            // A lane with a non-finite position keeps the result it came in with.
            if (!IsFinite(group.previousX[lane], group.previousY[lane]) || !IsFinite(group.currentX[lane], group.currentY[lane]))
                continue;
            const b2Vec2 start(group.previousX[lane], group.previousY[lane]);
            const b2Vec2 end(group.currentX[lane], group.currentY[lane]);
            b2RayCastInput ray;
            ray.p1 = start;
            ray.p2 = end;
            ray.maxFraction = 1.0f;
            // A result of 1 is final: it ends the search for this lane, and a lane that arrives
            // with 1 is not tested. Lanes without a hit are not reset to 0.
            for (int c = 0; c < colliderCount && group.result[lane] != 1; ++c)
            {
                const Collider2D* collider = colliders[c];
                if (collider == nullptr)
                    continue;
                for (b2Fixture* fixture : collider->GetFixtures())
                {
                    const b2Transform& xf = fixture->GetBody()->GetTransform();
                    b2RayCastOutput out;
                    // The point test is needed because Box2D ray casts do not report a shape that
                    // the ray starts inside. The ray covers the segment from start to end, and the
                    // particle's radius plays no part.
                    if (fixture->GetShape()->TestPoint(xf, start) || fixture->GetShape()->RayCast(&out, ray, xf, 0))
                    {
                        group.result[lane] = 1;
                        break;
                    }
                }
            }
        }
    }
}
} // namespace ParticleCollision2D

void PhysicsManager2D::CollideParticles(const float* deltaTimes, const dynamic_array<ParticleCollisionGroup, 16>& groups, int particleCount,
    const ParticleCollisionParams& params, ParticleCollisionEvents& events, dynamic_array<ParticleForceRecord2D, 16>& forces)
{
    // With an empty world the call leaves events and forces as they were.
    if (IsWorldEmpty())
        return;
    ParticleCollision2D::CollideParticles(*m_World, IsPlaying(), deltaTimes, groups, particleCount, params, events, forces);
}

void PhysicsManager2D::TestParticleTriggers(dynamic_array<ParticleTriggerGroup, 16>& groups, Collider2D* const* colliders, int colliderCount)
{
    if (IsWorldEmpty())
        return;
    ParticleCollision2D::TestParticleTriggers(groups, colliders, colliderCount);
}

void PhysicsManager2D::ApplyParticleForces(const dynamic_array<ParticleForceRecord2D, 16>& forces)
{
    // Needs no check of the world, since it works through the bodies named in the records; an
    // empty list does nothing.
    ParticleCollision2D::ApplyParticleForces(forces);
}
