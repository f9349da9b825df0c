/*
 * Finds where particles hit the world during a step, by physics queries for some and by cached
 * answers for the rest. CollideWorld drives it: it picks the window of particles to query, builds
 * their rays in groups of four, runs the 3D or 2D query, converts the new hits to simulation space
 * and stores them in the cache. The particles before and after the window are then looked up in
 * that cache. The cursor and budget kept in the system state move the window along from call to
 * call, so over time different particles get a real query.
 */
#include "Runtime/ParticleSystem/Modules/ParticleCollisionWorld.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Interfaces/IPhysics2D.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/ParticleSystem/Modules/ParticleCollisionCache.h"
#include "Runtime/ParticleSystem/Modules/ParticleCollisionEvents.h"
#include "Runtime/ParticleSystem/ParticleMatrixMath.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdateData.h"

namespace
{
int64_t RoundUpToFour(int64_t n)
{
    return (n + 3) / 4 * 4;
}

inline Vector3f ParticlePosition(const ParticleSystemParticles& p, size_t i)
{
    return Vector3f(p.position[0][i], p.position[1][i], p.position[2][i]);
}
} // namespace

// With a cache the window covers at most the budget; without one it is the whole range, whatever
// the budget. With 1000 particles and a budget of 256, a cursor at 256 gives the window 256 to 512
// and moves to 512.
ParticleCollisionWindow AdvanceCollisionWindow(ParticleSystemState& state, CollisionModuleParameters& params, size_t from, size_t count)
{
    const int64_t cursor = state.collisionQueryCursor;
    // A cursor that is negative or past the last particle starts again at the first particle of
    // the range, which is how the window wraps.
    params.windowStart = cursor >= 0 && cursor < int64_t(count) ? std::max<int64_t>(cursor, int64_t(from)) : int64_t(from);
    params.queryBudget = std::max<int64_t>(state.collisionQueryBudget, 0);
    ParticleCollisionWindow window;
    if (params.cache != nullptr)
    {
        window.start = size_t(params.windowStart);
        window.end = size_t(std::min<int64_t>(int64_t(count), params.windowStart + params.queryBudget));
    }
    else
    {
        window.start = from;
        window.end = count;
    }
    const int64_t length = int64_t(window.end) - int64_t(window.start);
    // The cursor advances by the full budget even when the window was cut short. From 900 with a
    // budget of 256 and 1000 particles it becomes 1156, so the next call wraps, and 156 queries
    // are left in the budget.
    state.collisionQueryCursor = params.windowStart + params.queryBudget;
    // The rest serves a later sub-step of the same step; every step starts with a fresh budget.
    state.collisionQueryBudget = length < params.queryBudget ? int32_t(std::min<int64_t>(RoundUpToFour(params.queryBudget - length), INT32_MAX)) : 0;
    return window;
}

// Positions are those after the step's move, so each ray's start is found by stepping back along
// the velocity. Rays are built in simulation space and transformed last, unless the simulation
// already runs in world space.
void BuildParticleCollisionRays(const ParticleSystemMainSettings& settings, const ParticleSystemState& state, const ParticleSystemParticles& p,
    const CollisionModuleParameters& params, size_t start, size_t end, float dt, dynamic_array<ParticleCollisionGroup, 16>& groups)
{
    groups.clear();
    if (start >= end)
        return;
    const bool local = settings.moveWithTransform != 1;
    const float length = 4.0f * params.voxelSize;
    // The count rounds up, so 5 particles make 2 groups. Lane 0 of each group is thus a real
    // particle, already written when filler lanes copy it. The memory starts uninitialized, so all
    // four lanes must be filled.
    groups.resize_uninitialized((end - start + 3) / 4);
    for (size_t g = 0; g < groups.size(); ++g)
    {
        ParticleCollisionGroup& group = groups[g];
        for (int k = 0; k < 4; ++k)
        {
            const size_t i = start + g * 4 + size_t(k);
            if (i >= end)
            {
                // Filler lanes repeat the first lane, with an index the query skips.
                group.index[k] = int32_t(end);
                group.previousX[k] = group.previousX[0];
                group.previousY[k] = group.previousY[0];
                group.previousZ[k] = group.previousZ[0];
                group.currentX[k] = group.currentX[0];
                group.currentY[k] = group.currentY[0];
                group.currentZ[k] = group.currentZ[0];
                group.radius[k] = group.radius[0];
                continue;
            }
            const Vector3f position = ParticlePosition(p, i);
            const Vector3f v = ParticleCollisionVelocity(p, i);
            Vector3f previous = position - v * dt;
            Vector3f finish = position;
            if (params.cache != nullptr)
            {
                const Vector3f motion = position - previous;
                const float squared = motion.x * motion.x + motion.y * motion.y + motion.z * motion.z;
                // The ray keeps its direction but takes a fixed length: with voxels of 0.5, a
                // motion of 0.1 becomes a ray of 2. Hits ahead of the particle can so enter the
                // cache before it arrives. A particle that barely moved gets a ray of zero length,
                // which avoids dividing by zero.
                finish = squared > 1e-30f ? previous + motion * (length / std::sqrt(squared)) : previous;
            }
            if (local)
            {
                previous = ParticleMultiplyPoint(state.localToWorld, previous);
                finish = ParticleMultiplyPoint(state.localToWorld, finish);
            }
            group.index[k] = int32_t(i);
            group.previousX[k] = previous.x;
            group.previousY[k] = previous.y;
            group.previousZ[k] = previous.z;
            group.currentX[k] = finish.x;
            group.currentY[k] = finish.y;
            group.currentZ[k] = finish.z;
            group.radius[k] = ParticleCollisionSize(p, i) * params.radiusFactor;
        }
    }
}

// The order matters: hits are converted before they are cached, and cached before the lookups, so
// particles outside the window can already use this step's results. Without a state or settings
// nothing happens.
void CollideWorld(ParticleCollisionHitList& hits, const ParticleSystemUpdateData& data, const ParticleSystemParticles& p,
    CollisionModuleParameters& params, size_t from, const float dt[4])
{
    if (data.state == nullptr || data.settings == nullptr)
        return;
    ParticleSystemState& state = *data.state;
    const ParticleSystemMainSettings& settings = *data.settings;
    const size_t count = p.GetParticleCount();
    const ParticleCollisionWindow window = AdvanceCollisionWindow(state, params, from, count);
    if (window.start < window.end)
    {
        dynamic_array<ParticleCollisionGroup, 16> groups(kMemTempJobAlloc);
        BuildParticleCollisionRays(settings, state, p, params, window.start, window.end, dt[0], groups);
        // The list may already hold hits from elsewhere; starting from here keeps them from being
        // converted or cached.
        const size_t first = hits.size();
        // The 3D query wins if both are set. The window's end is passed along because it is the
        // index that marks filler lanes.
        if (params.raycast != nullptr)
            params.raycast->CollideParticles(dt, groups, int(window.end), params.query, hits, state.colliderForces);
        else if (params.physics2D != nullptr)
        {
            ParticleCollisionEvents found(kMemTempJobAlloc);
            params.physics2D->CollideParticles(dt, groups, int(window.end), params.query, found, state.colliderForces2D);
            for (size_t i = 0; i < found.size(); ++i)
                hits.push_back(found[i]);
        }
        if (settings.moveWithTransform != 1)
            for (size_t h = first; h < hits.size(); ++h)
            {
                ParticleCollisionHit& hit = hits[h];
                hit.point = ParticleMultiplyPoint(state.worldToLocal, hit.point);
                Vector3f n = ParticleMultiplyVector(state.worldToLocal, hit.normal);
                const float squared = n.x * n.x + n.y * n.y + n.z * n.z;
                // The matrix may carry scale, so the normal is brought back to unit length; one
                // that collapses to almost nothing becomes zero.
                hit.normal = squared > 1e-30f ? n * (1.0f / std::sqrt(squared)) : Vector3f(0.0f, 0.0f, 0.0f);
            }
        if (params.cache != nullptr)
            for (size_t h = first; h < hits.size(); ++h)
            {
                const ParticleCollisionHit& hit = hits[h];
                // Point and normal are stored in simulation space, while start and direction,
                // which form the key, are not converted. CollideCached relies on this: it looks up
                // with world-space motion and uses the answer as it is.
                params.cache->Insert(hit.start, hit.direction, hit.normal, hit.point, hit.colliderInstanceID, hit.bodyInstanceID, params.voxelSize);
            }
    }
    // Without a cache the window covered the whole range, so nobody is left to answer.
    if (params.cache == nullptr)
        return;
    // These two ranges and the window together cover each particle once. With no budget left the
    // window is empty and both calls together answer the whole range from the cache.
    if (window.start != from)
        CollideCached(hits, settings, state, p, params, from, window.start, dt);
    if (window.end != count)
        CollideCached(hits, settings, state, p, params, window.end, count, dt);
}

// Appends a hit for each particle whose key is in the cache, in index order, and skips the others.
// It costs no query budget.
void CollideCached(ParticleCollisionHitList& hits, const ParticleSystemMainSettings& settings, const ParticleSystemState& state,
    const ParticleSystemParticles& p, const CollisionModuleParameters& params, size_t first, size_t end, const float dt[4])
{
    if (params.cache == nullptr)
        return;
    const bool local = settings.moveWithTransform != 1;
    end = std::min(end, p.GetParticleCount());
    for (size_t i = first; i < end; ++i)
    {
        Vector3f position = ParticlePosition(p, i);
        Vector3f previous = position - ParticleCollisionVelocity(p, i) * dt[0];
        if (local)
        {
            previous = ParticleMultiplyPoint(state.localToWorld, previous);
            position = ParticleMultiplyPoint(state.localToWorld, position);
        }
        // The motion is not stretched to four voxels as the rays are. The key depends on the start
        // voxel and the dominant direction, not on length, so it still matches an entry stored
        // from a longer ray.
        const Vector3f motion = position - previous;
        Vector3f normal, point;
        int32_t collider = 0, body = 0;
        if (!params.cache->Lookup(previous, motion, params.voxelSize, normal, point, collider, body))
            continue;
        hits.push_back(ParticleCollisionHit());
        ParticleCollisionHit& hit = hits.back();
        hit.particleIndex = int32_t(i);
        hit.start = previous;
        hit.direction = motion;
        hit.normal = normal;
        hit.point = point;
        hit.colliderInstanceID = collider;
        hit.bodyInstanceID = body;
    }
}
