// The collision module: its defaults and bindings, the planes of a step, the plane test, and the
// response shared by planes and world hits (reflection scaled by bounce and dampen, lifetime
// loss, kill speeds, collision sub-emitters and events).
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"

#include <algorithm>
#include <cmath>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/ParticleSystem/Modules/ParticleCollisionCache.h"
#include "Runtime/ParticleSystem/Modules/ParticleCollisionWorld.h"
#include "Runtime/ParticleSystem/ParticleMatrixMath.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdateData.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Rounds to the first float above 100, so a particle given this age fails every "age <= 100" test
// while one at exactly 100 still passes.
constexpr float kDeadAgePercent = 100.00001f;
constexpr float kPlaneEpsilon = 0.00001f;

// (normal, distance) scaled to a unit normal; tiny components count as 0 and a normal that is
// then zero becomes (0, 1, 0) with distance 0.
void NormalizePlane(float n[3], float& distance)
{
    // The negated comparison also catches NaN, which a plain "less or equal" test would let
    // through into the length.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(n[i]) > kPlaneEpsilon))
            n[i] = 0.0f;
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(length > 0.0f))
    {
        n[0] = 0.0f;
        n[1] = 1.0f;
        n[2] = 0.0f;
        distance = 0.0f;
        return;
    }
    // The distance is divided by the same length as the normal, so the plane itself stays where it
    // was: (0, 2, 0) with distance 6 becomes (0, 1, 0) with distance 3.
    const float inverse = 1.0f / length;
    for (int i = 0; i < 3; ++i)
        n[i] *= inverse;
    distance *= inverse;
}

inline float Dot3(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline bool IsFinite3(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

// ---- particle sizes and motions the detection reads ----------------------------------------------

float ParticleCollisionSize(const ParticleSystemParticles& p, size_t i)
{
    // The value is a diameter, the largest axis for 3D sizes; callers multiply it by radiusFactor
    // to get the radius. The vector loop in CollidePlanes repeats this choice of arrays and has to
    // stay in step with it.
    const ParticleFloatArray* sizes = p.hasSize ? p.size : p.startSize;
    float size = sizes[0][i];
    if (p.has3DSize)
        size = std::max(size, std::max(sizes[1][i], sizes[2][i]));
    return size;
}

// The velocity the particle really moves with: its own plus the animated part, times the speed
// modifier. Respond works on this total and must undo both steps, in reverse order, before it
// stores the result.
Vector3f ParticleCollisionVelocity(const ParticleSystemParticles& p, size_t i)
{
    Vector3f v(p.velocity[0][i] + p.animatedVelocity[0][i], p.velocity[1][i] + p.animatedVelocity[1][i],
        p.velocity[2][i] + p.animatedVelocity[2][i]);
    if (p.hasSpeedModifier)
        v = v * p.speedModifier[i];
    return v;
}

// ---- the module ----------------------------------------------------------------------------------

CollisionModule::CollisionModule(MemLabelId label) : m_Dampen(label), m_Bounce(label), m_EnergyLossOnCollision(label), m_Label(label)
{
    m_Dampen.Reset(kMinMaxCurveConstant, 1.0f);
    m_Bounce.Reset(kMinMaxCurveConstant, 1.0f);
    m_EnergyLossOnCollision.Reset(kMinMaxCurveConstant, 1.0f);
    // Reset does not touch the generator, so it gets its first seed here; ResetSeed later replaces
    // it with one taken from the system's settings.
    m_Random.SetSeed(0);
    Reset();
}

// The cache is built with placement new in PrepareUpdate, so it has to be destroyed by hand and
// its memory returned under the same label.
CollisionModule::~CollisionModule()
{
    if (collisionCache != nullptr)
    {
        collisionCache->~ParticleCollisionCache();
        FreeMemory(collisionCache, m_Label);
        collisionCache = nullptr;
    }
}

// Restores the settings but leaves the plane references, the collision cache and the generator as
// they are. All three curves are reset even if an earlier one fails; the result is false when any
// of them did.
bool CollisionModule::Reset()
{
    enabled = false;
    type = kCollisionTypePlanes;
    collisionMode = kCollisionMode3D;
    colliderForce = 0.0f;
    multiplyColliderForceByCollisionAngle = true;
    multiplyColliderForceByParticleSpeed = false;
    multiplyColliderForceByParticleSize = false;
    bool ok = m_Dampen.Reset(kMinMaxCurveConstant, 0.0f);
    ok &= m_Bounce.Reset(kMinMaxCurveConstant, 1.0f);
    ok &= m_EnergyLossOnCollision.Reset(kMinMaxCurveConstant, 0.0f);
    minKillSpeed = 0.0f;
    maxKillSpeed = 10000.0f;
    radiusScale = 1.0f;
    collidesWithDynamic = true;
    maxCollisionShapes = 256;
    interiorCollisions = false;
    collidesWith = 0xFFFFFFFFu;
    quality = 0;
    voxelSize = 0.5f;
    collisionMessages = false;
    return ok;
}

// Respond draws from this generator for each block of hits, so repeating a run needs the same seed
// and also the same hits in the same order.
void CollisionModule::ResetSeed(const ParticleSystemMainSettings& settings)
{
    InitializeRandomStates(m_Random, settings.randomSeed);
}

// Runs before the step's collision work and turns the plane references into plain numbers, so that
// the test itself needs no transforms. It also creates the cache on first need: if the allocation
// fails the pointer stays null, PostUpdate goes on without a cache and the next call tries again.
void CollisionModule::PrepareUpdate(ParticleSystemUpdateData& data, const ParticleSystemMainSettings& settings, const ParticleSystemState& state)
{
    if (collisionCache == nullptr && type == kCollisionTypeWorld && quality > 0)
    {
        void* memory = AllocateMemory(sizeof(ParticleCollisionCache), alignof(ParticleCollisionCache), m_Label, kAllocateOptionNone, __FILE__, __LINE__);
        if (memory != nullptr)
            collisionCache = new (memory) ParticleCollisionCache(m_Label);
    }
    // Cleared before the type test, so a module in world mode never keeps planes from an earlier
    // step.
    data.collisionPlanes.clear();
    if (type != kCollisionTypePlanes)
        return;
    for (int i = 0; i < kMaxPlanes; ++i)
    {
        // Only live transforms: a reference to a destroyed one is skipped.
        Object* object = planes[i] != 0 ? Object::IDToPointer(planes[i]) : nullptr;
        if (object == nullptr || !object->IsDerivedFrom(&ClassType::Transform))
            continue;
        Transform& transform = *static_cast<Transform*>(object);
        Matrix4x4f rotation;
        QuaternionToMatrix(transform.GetRotation(), rotation);
        const Vector3f position = transform.GetPosition();
        CollisionPlane plane;
        // Elements 4 to 6 hold the transform's Y axis, which serves as the plane's normal; no
        // rotation gives (0, 1, 0).
        plane.normal[0] = rotation.m_Data[4];
        plane.normal[1] = rotation.m_Data[5];
        plane.normal[2] = rotation.m_Data[6];
        // Chosen so that dot(normal, x) + distance is the signed height of x above the plane. For
        // a level plane at height 2 the distance is −2, and a point at height 5 gets 5 − 2 = 3.
        plane.distance = -(plane.normal[0] * position.x + plane.normal[1] * position.y + plane.normal[2] * position.z);
        NormalizePlane(plane.normal, plane.distance);
        plane.instanceID = transform.GetInstanceID();
        // Particles simulated in the system's own space need the plane there too. The distance
        // cannot be carried over, since translation and scale change it; instead the plane's point
        // nearest the origin, normal × −distance, is transformed and the distance is worked out
        // again from it.
        if (settings.moveWithTransform != 1)
        {
            const Matrix4x4f& m = state.worldToLocal;
            const Vector3f n(plane.normal[0], plane.normal[1], plane.normal[2]);
            Vector3f local = ParticleMultiplyVector(m, n);
            const Vector3f point = ParticleMultiplyPoint(m, n * (-plane.distance));
            const float length = std::sqrt(Dot3(local, local));
            // A transform that squashes the normal to almost nothing would make the division blow
            // up, so a fixed axis stands in.
            local = length > kPlaneEpsilon ? local * (1.0f / length) : Vector3f(0.0f, 0.0f, 1.0f);
            plane.normal[0] = local.x;
            plane.normal[1] = local.y;
            plane.normal[2] = local.z;
            plane.distance = -Dot3(local, point);
            NormalizePlane(plane.normal, plane.distance);
        }
        data.collisionPlanes.push_back(plane);
    }
}

// The planes are valid from PrepareUpdate to this call, so PostUpdate has to run in between.
void CollisionModule::EndUpdate(ParticleSystemUpdateData& data)
{
    data.collisionPlanes.clear();
}

// Detection first collects all hits while the particles are read-only, and Respond then changes
// the particles. Without hits it returns early, and then the random generator does not advance
// either.
void CollisionModule::PostUpdate(const ParticleSystemUpdateData& data, ParticleSystemParticles& particles, size_t from, const float dt[4])
{
    const size_t count = particles.GetParticleCount();
    if (from >= count)
        return;
    particles.SetRecordsCollisions(collisionMessages);

    CollisionModuleParameters params;
    params.bounce = &m_Bounce;
    params.energyLoss = &m_EnergyLossOnCollision;
    params.dampen = &m_Dampen;
    // Squared once here so that Respond can compare squared speeds without a root. An infinite
    // maximum stays infinite and then kills nothing.
    params.minKillSpeedSq = minKillSpeed * minKillSpeed;
    params.maxKillSpeedSq = maxKillSpeed * maxKillSpeed;
    // Sizes are diameters, hence the half: size 2 with radiusScale 1 gives a radius of 1.
    params.radiusFactor = radiusScale * 0.5f;
    params.isWorld = type != kCollisionTypePlanes;
    params.cache = params.isWorld && quality >= 1 ? collisionCache : nullptr;
    // At most one of the two physics interfaces is set, depending on the mode. If the one asked
    // for is not available, both are null and world collisions are skipped for this step.
    params.raycast = params.isWorld && collisionMode == kCollisionMode3D ? GetIRaycast() : nullptr;
    params.physics2D = params.isWorld && collisionMode == kCollisionMode2D ? GetIPhysics2D() : nullptr;
    params.voxelSize = voxelSize;
    params.query.layerMask = static_cast<int32_t>(collidesWith);
    params.query.candidateLimit = maxCollisionShapes;
    params.query.colliderForce = colliderForce;
    // Dynamic actors are included only at quality 0, whatever collidesWithDynamic says at the
    // other levels.
    params.query.includeDynamicActors = quality == 0 && collidesWithDynamic;
    params.query.multiplyBySize = multiplyColliderForceByParticleSize;
    params.query.multiplyBySpeed = multiplyColliderForceByParticleSpeed;
    params.query.multiplyByAngle = multiplyColliderForceByCollisionAngle;

    ParticleCollisionHitList hits(kMemTempJobAlloc);
    hits.reserve(std::min<size_t>(count, 32));
    if (!params.isWorld)
        CollidePlanes(data, particles, params, from, hits);
    else if (params.raycast != nullptr || params.physics2D != nullptr)
        CollideWorld(hits, data, particles, params, from, dt);
    if (hits.empty())
        return;
    Respond(data, particles, params, hits, dt);
    if (particles.recordsCollisionEvents)
        SortParticleCollisionEvents(particles.collisionEvents);
}

namespace
{
// The hit of particle i against one plane (the caller has seen that the plane takes it).
void AppendPlaneHit(const ParticleSystemParticles& p, size_t i, const CollisionPlane& plane, float r, ParticleCollisionHitList& hits)
{
    const Vector3f position(p.position[0][i], p.position[1][i], p.position[2][i]);
    const Vector3f v = ParticleCollisionVelocity(p, i);
    const Vector3f n(plane.normal[0], plane.normal[1], plane.normal[2]);
    const float d = Dot3(n, position) + plane.distance;
    const float m = Dot3(n, v);
    hits.push_back(ParticleCollisionHit());
    ParticleCollisionHit& hit = hits.back();
    hit.particleIndex = static_cast<int32_t>(i);
    hit.start = position;
    hit.direction = v;
    hit.normal = n;
    // Slides the position along the velocity to where the centre is exactly r from the plane. Over
    // a level plane at 0, with height 0.3, r = 0.5 and a vertical speed of −2, the factor is −(0.3
    // − 0.5) / −2 = −0.1 and the point lies at 0.3 + 0.2 = 0.5, back where the particle touched.
    hit.point = position + v * (-(d - r) / m);
    hit.colliderInstanceID = plane.instanceID;
    hit.bodyInstanceID = plane.instanceID;
}

// The first plane that takes particle i, or −1: it lies within its radius in front of the plane
// or behind it, and does not move parallel to it (NaN distances never collide).
int FirstCollidingPlane(const dynamic_array<CollisionPlane>& planes, const Vector3f& position, const Vector3f& v, float r)
{
    for (size_t j = 0; j < planes.size(); ++j)
    {
        const CollisionPlane& plane = planes[j];
        const Vector3f n(plane.normal[0], plane.normal[1], plane.normal[2]);
        const float d = Dot3(n, position) + plane.distance;
        if (!(d <= r))
            continue;
        const float m = Dot3(n, v);
        // A zero here would be the divisor in AppendPlaneHit, so a particle moving along the plane
        // is passed over and the next plane is tried. Planes are taken in list order, not by
        // depth.
        if (m != 0.0f)
            return static_cast<int>(j);
    }
    return -1;
}
} // namespace

// Appends at most one hit per particle, in rising particle order. The vector loop takes whole
// groups of four and leaves i where it stopped, so the plain loop does the rest: from 0 with 10
// particles, 0 to 7 go through the first and 8 and 9 through the second. Without SSE2 the plain
// loop does them all.
void CollisionModule::CollidePlanes(const ParticleSystemUpdateData& data, const ParticleSystemParticles& p, const CollisionModuleParameters& params,
    size_t from, ParticleCollisionHitList& hits)
{
    const dynamic_array<CollisionPlane>& planes = data.collisionPlanes;
    if (planes.empty())
        return;
    const size_t count = p.GetParticleCount();
    const ParticleFloatArray* sizes = p.hasSize ? p.size : p.startSize;
    size_t i = from;
#if defined(__SSE2__)
    // Four particles against every plane at once; the rare hits are then written one by one with
    // the same arithmetic as the one-particle path.
    const __m128 factor = _mm_set1_ps(params.radiusFactor);
    const __m128 zero = _mm_setzero_ps();
    // The planes' broadcast lanes, made once per call.
    struct PlaneLanes
    {
        __m128 nx, ny, nz, distance;
    };
    // The 16-byte alignment is what the __m128 members need when they are read from memory.
    dynamic_array<PlaneLanes, 16> lanes(kMemTempJobAlloc);
    lanes.resize_uninitialized(planes.size());
    for (size_t j = 0; j < planes.size(); ++j)
        lanes[j] = PlaneLanes{_mm_set1_ps(planes[j].normal[0]), _mm_set1_ps(planes[j].normal[1]), _mm_set1_ps(planes[j].normal[2]),
            _mm_set1_ps(planes[j].distance)};
    for (; i + 4 <= count; i += 4)
    {
        const __m128 px = _mm_loadu_ps(p.position[0].data() + i);
        const __m128 py = _mm_loadu_ps(p.position[1].data() + i);
        const __m128 pz = _mm_loadu_ps(p.position[2].data() + i);
        __m128 vx = _mm_add_ps(_mm_loadu_ps(p.velocity[0].data() + i), _mm_loadu_ps(p.animatedVelocity[0].data() + i));
        __m128 vy = _mm_add_ps(_mm_loadu_ps(p.velocity[1].data() + i), _mm_loadu_ps(p.animatedVelocity[1].data() + i));
        __m128 vz = _mm_add_ps(_mm_loadu_ps(p.velocity[2].data() + i), _mm_loadu_ps(p.animatedVelocity[2].data() + i));
        if (p.hasSpeedModifier)
        {
            const __m128 modifier = _mm_loadu_ps(p.speedModifier.data() + i);
            vx = _mm_mul_ps(vx, modifier);
            vy = _mm_mul_ps(vy, modifier);
            vz = _mm_mul_ps(vz, modifier);
        }
        __m128 size = _mm_loadu_ps(sizes[0].data() + i);
        if (p.has3DSize)
            size = _mm_max_ps(size, _mm_max_ps(_mm_loadu_ps(sizes[1].data() + i), _mm_loadu_ps(sizes[2].data() + i)));
        const __m128 r = _mm_mul_ps(size, factor);
        __m128 found = zero;
        for (const PlaneLanes& plane : lanes)
        {
            const __m128 d = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(plane.nx, px), _mm_mul_ps(plane.ny, py)), _mm_mul_ps(plane.nz, pz)), plane.distance);
            const __m128 m = _mm_add_ps(_mm_add_ps(_mm_mul_ps(plane.nx, vx), _mm_mul_ps(plane.ny, vy)), _mm_mul_ps(plane.nz, vz));
            // Same conditions as FirstCollidingPlane, NaN included: a NaN distance fails the first
            // compare. The mask gathers hits over all planes and says only that some plane takes
            // the lane, not which one.
            found = _mm_or_ps(found, _mm_and_ps(_mm_cmple_ps(d, r), _mm_cmpneq_ps(m, zero)));
        }
        const int mask = _mm_movemask_ps(found);
        if (mask == 0)
            continue;
        for (int k = 0; k < 4; ++k)
        {
            if ((mask & (1 << k)) == 0)
                continue;
            const size_t index = i + size_t(k);
            const Vector3f position(p.position[0][index], p.position[1][index], p.position[2][index]);
            const float radius = ParticleCollisionSize(p, index) * params.radiusFactor;
            // The scalar search names the first plane for the lane and has the last word; if it
            // finds none, no hit is written.
            const int plane = FirstCollidingPlane(planes, position, ParticleCollisionVelocity(p, index), radius);
            if (plane >= 0)
                AppendPlaneHit(p, index, planes[size_t(plane)], radius, hits);
        }
    }
#endif
    for (; i < count; ++i)
    {
        const Vector3f position(p.position[0][i], p.position[1][i], p.position[2][i]);
        const float r = ParticleCollisionSize(p, i) * params.radiusFactor;
        const int plane = FirstCollidingPlane(planes, position, ParticleCollisionVelocity(p, i), r);
        if (plane >= 0)
            AppendPlaneHit(p, i, planes[size_t(plane)], r, hits);
    }
}

void CollisionModule::Respond(const ParticleSystemUpdateData& data, ParticleSystemParticles& p, const CollisionModuleParameters& params,
    const ParticleCollisionHitList& hits, const float dt[4])
{
    const size_t n = hits.size();
    // Rounded up to whole blocks of four: 5 hits give 8 slots per array, 24 floats in all. The
    // slots past n are filled but never read.
    const size_t padded = (n + 3) & ~size_t(3);
    // Per hit: 1 − bounce, the energy loss and 1 − dampen, four hits per generator step.
    dynamic_array<float> factors(kMemTempJobAlloc);
    factors.resize_uninitialized(padded * 3);
    float* bounceFactor = factors.data();
    float* energyFactor = bounceFactor + padded;
    float* dampenFactor = energyFactor + padded;
    const MinMaxCurve* const curves[3] = {params.bounce, params.energyLoss, params.dampen};
    float* const outputs[3] = {bounceFactor, energyFactor, dampenFactor};
    for (size_t block = 0; block < padded; block += 4)
        for (int c = 0; c < 3; ++c)
        {
            float r[4];
            // One draw of four per curve and block, in the order bounce, energy loss, dampen.
            // Changing this order, or drawing per hit, would change the outcome for a given seed.
            GetParticleRandomFloats4(m_Random, r);
            for (int k = 0; k < 4; ++k)
            {
                // Always the curve's start, whatever the particle's age.
                const float value = curves[c]->Evaluate(0.0f, r[k]);
                outputs[c][block + k] = c == 1 ? value : 1.0f - value;
            }
        }

    const size_t countBefore = p.GetParticleCount();
    const bool world = data.settings == nullptr || data.settings->moveWithTransform == 1;
    const float step = dt[0];
    // The links are laid out with the birth sub-emitters first, so the collision ones start
    // birthCount entries in.
    const ParticleSubEmitterLink* collisionEntries = data.subEmitters.data() + data.birthCount;
    // Goes from the last hit to the first; the factors are looked up by h, so each hit keeps its
    // own. Collision events are appended in this order, and the stable sort in PostUpdate keeps it
    // among events of one body.
    for (size_t h = n; h-- > 0;)
    {
        const ParticleCollisionHit& hit = hits[h];
        const size_t i = static_cast<size_t>(hit.particleIndex);
        if (i >= p.GetParticleCount())
            continue;
        // A physics hit without a usable point or normal is not a surface to respond to.
        if (!IsFinite3(hit.point) || !IsFinite3(hit.normal))
            continue;
        const Vector3f position(p.position[0][i], p.position[1][i], p.position[2][i]);
        const Vector3f v = ParticleCollisionVelocity(p, i);
        Vector3f point = hit.point;
        const Vector3f normal = hit.normal;
        if (params.cache != nullptr)
        {
            // A cached or windowed hit is a plane through its point: it counts only when this
            // step's motion crosses it.
            const Vector3f s = v * step;
            const float c = Dot3(normal, s);
            // Only motion against the normal counts. The second test drops motion almost parallel
            // to the surface, where the division by c below would give a useless fraction.
            if (!(c < 0.0f) || std::fabs(c) < 1.1920929e-7f)
                continue;
            const Vector3f before = position - s;
            // The fraction of the step at which the path meets the plane. Starting at height 1 and
            // moving by −2 towards a plane at 0 gives (0 − 1) / −2 = 0.5, so the contact is
            // halfway along. Outside 0 to 1 the plane was not crossed in this step and the hit is
            // dropped.
            const float f = (Dot3(normal, point) - Dot3(normal, before)) / c;
            if (!(f >= 0.0f && f <= 1.0f))
                continue;
            point = before + s * f;
        }
        const float old = p.agePercent[i];
        // The loss is a fraction of the whole lifetime: 0.25 adds 25 points to the age percentage.
        // The kill speeds are compared with the speed before the bounce, so dampen and bounce have
        // no say in them.
        float age = old + energyFactor[h] * 100.0f;
        const float speedSq = Dot3(v, v);
        if (age > 100.0f || speedSq < params.minKillSpeedSq || speedSq > params.maxKillSpeedSq)
            age = kDeadAgePercent;
        p.agePercent[i] = age;

        const float damp = dampenFactor[h];
        const float keep = bounceFactor[h];
        const Vector3f o = position - point;
        // Mirrors the offset from the contact point in the plane and scales it by 1 − dampen; the
        // next line then takes away the 1 − bounce share of the normal part. With no dampen and
        // full bounce, a particle 0.2 past the contact point ends 0.2 in front of it.
        const Vector3f o1 = (o - normal * (2.0f * Dot3(o, normal))) * damp;
        const Vector3f o2 = o1 - normal * (keep * Dot3(normal, o1));
        const Vector3f moved = point + o2;
        p.position[0][i] = moved.x;
        p.position[1][i] = moved.y;
        p.position[2][i] = moved.z;
        // The same two steps for the velocity. With normal (0, 1, 0), no dampen and bounce 0.5,
        // (3, −4, 0) is mirrored to (3, 4, 0) and then loses half its normal part, giving (3, 2,
        // 0). Bounce 0 leaves only the sliding part, and bounce 2 doubles the normal part.
        const Vector3f v1 = (v - normal * (2.0f * Dot3(v, normal))) * damp;
        Vector3f v2 = v1 - normal * (keep * Dot3(normal, v1));
        // The stored velocity is multiplied by the modifier again when it is next read, so it is
        // divided out here. A modifier of 0 cannot be undone and gives a total velocity of zero.
        if (p.hasSpeedModifier)
        {
            const float modifier = p.speedModifier[i];
            v2 = modifier != 0.0f ? v2 * (1.0f / modifier) : Vector3f(0.0f, 0.0f, 0.0f);
        }
        for (int axis = 0; axis < 3; ++axis)
            p.velocity[axis][i] = (&v2.x)[axis] - p.animatedVelocity[axis][i];

        // The test uses the age before this hit, so a particle killed by this very collision still
        // fires its sub-emitters and its event.
        if (!(old <= 100.0f))
            continue; // already dead before this collision: nothing fires
        for (int k = 0; k < data.collisionCount && data.system != nullptr; ++k)
        {
            ParticleEmissionState state;
            // The state is made anew for each sub-emitter, seeded from the particle and the
            // system, so each starts from the same seed and does not depend on how much the others
            // drew.
            state.random.SetSeed(p.randomSeed[i] + (data.state != nullptr ? data.state->random.x : 0u));
            // A killed particle's age lies just above 100 percent; the clamp hands it on as 1.
            const float t = std::min(1.0f, std::max(0.0f, age * 0.01f));
            ParticleSystem::TriggerSubEmitter(state, collisionEntries[k], data, p, ParticleSystem::kSubEmitterEventCollision, k, i, 0.0f, 0.0f, t, 0.0f);
        }
        // Events report the velocity from before the bounce and, when the simulation runs in the
        // system's space, are converted to world space first. Hits without a collider ID are not
        // recorded.
        if (p.recordsCollisionEvents && hit.colliderInstanceID != 0)
        {
            Vector3f at = point;
            Vector3f eventNormal = normal;
            Vector3f velocity = v;
            if (!world && data.state != nullptr)
            {
                at = ParticleMultiplyPoint(data.state->localToWorld, at);
                eventNormal = ParticleMultiplyVector(data.state->localToWorld, eventNormal);
                velocity = ParticleMultiplyVector(data.state->localToWorld, velocity);
            }
            p.collisionEvents.push_back(ParticleCollisionEvent());
            ParticleCollisionEvent& event = p.collisionEvents.back();
            event.intersection[0] = at.x;
            event.intersection[1] = at.y;
            event.intersection[2] = at.z;
            event.normal[0] = eventNormal.x;
            event.normal[1] = eventNormal.y;
            event.normal[2] = eventNormal.z;
            event.velocity[0] = velocity.x;
            event.velocity[1] = velocity.y;
            event.velocity[2] = velocity.z;
            event.colliderInstanceID = hit.colliderInstanceID;
            event.bodyInstanceID = hit.bodyInstanceID;
        }
    }
    // The responses never change the count; a sub-emitter spawn into this storage would have.
    if (p.GetParticleCount() != countBefore)
        p.Resize(countBefore);
}

// Brings the events of one body together in a single run, so a reader can take them body by body.
// Plane hits use the plane transform's ID as their body.
void SortParticleCollisionEvents(dynamic_array<ParticleCollisionEvent>& events)
{
    std::stable_sort(events.begin(), events.end(),
        [](const ParticleCollisionEvent& a, const ParticleCollisionEvent& b) { return a.bodyInstanceID < b.bodyInstanceID; });
}

// ---- bindings ------------------------------------------------------------------------------------

const char* const CollisionModulePropertyBindings::kNames[kRowCount] = {
    "CollisionModule.enabled",
    "CollisionModule.m_Dampen.scalar",
    "CollisionModule.m_Dampen.minScalar",
    "CollisionModule.m_Bounce.scalar",
    "CollisionModule.m_Bounce.minScalar",
    "CollisionModule.m_EnergyLossOnCollision.scalar",
    "CollisionModule.m_EnergyLossOnCollision.minScalar",
    "CollisionModule.minKillSpeed",
    "CollisionModule.maxKillSpeed",
    "CollisionModule.collidesWithDynamic",
    "CollisionModule.radiusScale",
    "CollisionModule.colliderForce",
};

// Each name is registered with its position in kNames, and the switches in GetValue and SetValue
// use those same numbers; a new row needs all three changed. Row 0 alone is registered as a bool;
// collidesWithDynamic in row 9 travels as a float.
void CollisionModulePropertyBindings::RegisterBindings(ParticleSystemPropertyBindings& table) const
{
    for (int32_t i = 0; i < kRowCount; ++i)
        table.AddBinding(ParticleBindingNameHash(kNames[i]), this, i == 0 ? ParticleBindingBoolType() : ParticleBindingFloatType(), i);
}

// Flags read as 1 or 0, and an index outside the table reads as 0.
float CollisionModulePropertyBindings::GetValue(const ParticleSystem& system, int32_t index) const
{
    const CollisionModule& m = system.GetModules().collision;
    switch (index)
    {
    case 0: return m.enabled ? 1.0f : 0.0f;
    case 1: return m.m_Dampen.scalar;
    case 2: return m.m_Dampen.minScalar;
    case 3: return m.m_Bounce.scalar;
    case 4: return m.m_Bounce.minScalar;
    case 5: return m.m_EnergyLossOnCollision.scalar;
    case 6: return m.m_EnergyLossOnCollision.minScalar;
    case 7: return m.minKillSpeed;
    case 8: return m.maxKillSpeed;
    case 9: return m.collidesWithDynamic ? 1.0f : 0.0f;
    case 10: return m.radiusScale;
    case 11: return m.colliderForce;
    default: return 0.0f;
    }
}

void CollisionModulePropertyBindings::SetValue(ParticleSystem& system, int32_t index, float value) const
{
    if (index < 0 || index >= kRowCount)
        return;
    // Waits for the system's jobs before the first write, after the index check so that a bad
    // index does not cause a wait.
    SyncParticleSystemForSet(system);
    CollisionModule& m = system.GetModules().collision;
    switch (index)
    {
    // Values within 0.001 of zero count as off, so a float that is only nearly 0 does not switch
    // the module on; −1 does, and NaN counts as off.
    case 0: m.enabled = value < -0.001f || value > 0.001f; break;
    case 1:
    case 2:
        (index == 1 ? m.m_Dampen.scalar : m.m_Dampen.minScalar) = value;
        ValidateMinMaxCurveUnit(m.m_Dampen);
        break;
    case 3:
    case 4:
        (index == 3 ? m.m_Bounce.scalar : m.m_Bounce.minScalar) = value;
        // Bounce may go up to 2, unlike dampen and energy loss, which are held to 0 to 1. The
        // whole curve is checked after the write, whichever of its two scalars changed.
        ValidateMinMaxCurveZeroToTwo(m.m_Bounce);
        break;
    case 5:
    case 6:
        (index == 5 ? m.m_EnergyLossOnCollision.scalar : m.m_EnergyLossOnCollision.minScalar) = value;
        ValidateMinMaxCurveUnit(m.m_EnergyLossOnCollision);
        break;
    case 7: m.minKillSpeed = ClampParticleValue(value, 0.0f, INFINITY); break;
    case 8: m.maxKillSpeed = ClampParticleValue(value, 0.0f, INFINITY); break;
    case 9: m.collidesWithDynamic = value < -0.001f || value > 0.001f; break;
    // The lower bound stays above 0, so a particle with a size always keeps some radius for the
    // plane test.
    case 10: m.radiusScale = ClampParticleValue(value, 0.0001f, INFINITY); break;
    case 11: m.colliderForce = ClampParticleValue(value, 0.0f, INFINITY); break;
    default: break;
    }
}
