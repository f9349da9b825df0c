// World collision queries of the collision module against recording fakes of the 3D and 2D
// physics interfaces: quality 0 casting everything, the query windows and budgets of quality 1,
// answers from the voxel cache, its key and bound, ray ends, the local-space round trip and hits
// the response must not use.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Interfaces/IPhysics2D.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleCollisionCache.h"
#include "Runtime/ParticleSystem/Modules/ParticleCollisionEvents.h"
#include "Runtime/ParticleSystem/Modules/ParticleCollisionWorld.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdateData.h"
#include "Runtime/Utilities/CityHash.h"
#include "Tests/Runtime/ParticleSystem/ParticleTestEmitter.h"

namespace particle_collision_world_tests
{
// What the particle side handed to one query call.
struct RecordedQuery
{
    std::vector<int32_t> indices; // live lanes only
    int particleCount = 0;
    ParticleCollisionParams params;
    std::vector<ParticleCollisionGroup> groups;
};

// Answers every live lane with one scripted hit: the ground below the ray's start.
struct ScriptedHits
{
    // One entry is added per query call, so its size also tells how often the physics was asked.
    std::vector<RecordedQuery> calls;
    Vector3f normal = Vector3f(0.0f, 1.0f, 0.0f);
    float groundY = 0.0f;
    // Shared by both fakes, which differ in where the hits must go. It doesn't test whether the
    // ray reaches the ground: a live lane gets a hit even if its ray is short, so the tests
    // control hits through the normal and the ground height alone.
    void Answer(const dynamic_array<ParticleCollisionGroup, 16>& groups, int particleCount, const ParticleCollisionParams& params,
        std::vector<ParticleCollisionHit>& out)
    {
        RecordedQuery q;
        q.particleCount = particleCount;
        q.params = params;
        for (const ParticleCollisionGroup& g : groups)
        {
            q.groups.push_back(g);
            for (int k = 0; k < 4; ++k)
            {
                // Filler lanes of a partly used group carry an index at or above the count.
                // Answering them would produce hits for particles outside the window.
                if (g.index[k] >= particleCount)
                    continue;
                q.indices.push_back(g.index[k]);
                ParticleCollisionHit hit;
                hit.particleIndex = g.index[k];
                hit.start = Vector3f(g.previousX[k], g.previousY[k], g.previousZ[k]);
                const Vector3f d(g.currentX[k] - g.previousX[k], g.currentY[k] - g.previousY[k], g.currentZ[k] - g.previousZ[k]);
                const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                // A particle at rest sends a ray of zero length; dividing by it would make the
                // direction NaN.
                hit.direction = length > 0.0f ? d * (1.0f / length) : d;
                hit.normal = normal;
                // The point is the sphere's centre at contact, hence the added radius. It takes x
                // and z from the start, which fits rays that go straight down.
                hit.point = Vector3f(g.previousX[k], groundY + g.radius[k], g.previousZ[k]);
                // The two fixed IDs mark a scripted answer, so a test can recognise it even after
                // it has been through the cache.
                hit.colliderInstanceID = 11;
                hit.bodyInstanceID = 12;
                out.push_back(hit);
            }
        }
        calls.push_back(q);
    }
};

class RecordingRaycast : public IRaycast
{
public:
    void CollideParticles(const float*, const dynamic_array<ParticleCollisionGroup, 16>& groups, int particleCount, const ParticleCollisionParams& params,
        dynamic_array<ParticleCollisionHit, 16>& hits, dynamic_array<ParticleForceRecord, 16>& forces) override
    {
        std::vector<ParticleCollisionHit> out;
        script.Answer(groups, particleCount, params, out);
        for (const ParticleCollisionHit& h : out)
            hits.push_back(h);
        // One empty record stands for the push on a collider, added only when a force was asked
        // for.
        if (params.colliderForce > 0.0f)
            forces.push_back(ParticleForceRecord());
    }
    ScriptedHits script;
};

// Only CollideParticles does real work; the other overrides exist because the interface demands
// them, and they give neutral answers. Unlike the 3D call, this one appends its hits straight to
// the event list, so the response has to take them from there.
class RecordingPhysics2D : public IPhysics2D
{
public:
    void FixedUpdate() override {}
    void InterpolatePoses() override {}
    ScriptingObjectPtr ConvertContactToCollision2D(void*) override { return ScriptingObjectPtr(); }
    bool GetRayIntersection(const Vector3f&, const Vector3f&, float, int32_t, RaycastHit2DRecord&) override { return false; }
    GameObject* GetRaycastHitGameObject(const RaycastHit2DRecord&) override { return nullptr; }
    void CollideParticles(const float*, const dynamic_array<ParticleCollisionGroup, 16>& groups, int particleCount, const ParticleCollisionParams& params,
        ParticleCollisionEvents& events, dynamic_array<ParticleForceRecord2D, 16>&) override
    {
        std::vector<ParticleCollisionHit> out;
        script.Answer(groups, particleCount, params, out);
        for (const ParticleCollisionHit& h : out)
            events.Append() = h;
    }
    void TestParticleTriggers(dynamic_array<ParticleTriggerGroup, 16>&, Collider2D* const*, int) override {}
    void ApplyParticleForces(const dynamic_array<ParticleForceRecord2D, 16>&) override {}
    Vector2f GetRigidbodyVelocity(Component*) override { return Vector2f(0.0f, 0.0f); }
    bool IsRigidbodyKinematic(Component*) override { return false; }
    void AutoSyncTransforms() override {}
    void SetAutoSyncTransforms(bool) override {}
    bool GetAutoSyncTransforms() override { return false; }
    void Unused16() override {}
    ScriptedHits script;
};

// A world-space step of a world-collision module with the fakes installed.
class WorldCollisionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The installed interfaces are remembered before they are replaced, so TearDown can put
        // them back even after a test has set one to null.
        m_PreviousRaycast = GetIRaycast();
        m_Previous2D = GetIPhysics2D();
        SetRaycastInterface(&raycast);
        SetIPhysics2D(&physics2D);
        settings.moveWithTransform = 1;
        data.settings = &settings;
        data.state = &state;
        // The reset comes first, since it would overwrite the enabled flag and the type set after
        // it.
        module.Reset();
        module.enabled = true;
        module.type = kCollisionTypeWorld;
    }
    void TearDown() override
    {
        SetRaycastInterface(m_PreviousRaycast);
        SetIPhysics2D(m_Previous2D);
    }
    // n particles at x = 0.1 × i (one voxel), falling at speed 2 from just above the ground.
    void AddFalling(size_t n, float height = 0.51f)
    {
        // New particles go behind those already there, so a test can call this twice and know that
        // the later ones start at the old count.
        const size_t first = p.GetParticleCount();
        EmitTestParticles(p, 100000, n, state.random);
        for (size_t i = first; i < first + n; ++i)
        {
            // Steps of 0.01 keep twenty particles within 0.19 of each other along x, close enough
            // to share a voxel.
            p.position[0][i] = 0.01f * float(i);
            p.position[1][i] = height;
            p.velocity[1][i] = -2.0f;
        }
    }
    void Step()
    {
        // PrepareUpdate runs ahead of PostUpdate in each step, so a changed quality, mode or
        // physics interface takes effect at the next Step.
        module.PrepareUpdate(data, settings, state);
        const float dt[4] = {0.1f, 0.1f, 0.1f, 0.1f};
        module.PostUpdate(data, p, 0, dt);
    }
    // Lets a test call the query functions without the module's own update and choose the cache
    // itself. The curve pointers lead into the fixture's module, so the result must not outlive
    // it.
    CollisionModuleParameters Params(ParticleCollisionCache* cache)
    {
        CollisionModuleParameters params;
        params.bounce = &module.m_Bounce;
        params.energyLoss = &module.m_EnergyLossOnCollision;
        params.dampen = &module.m_Dampen;
        // 1e8 is a speed of 10000 squared, far above the falling speed of 2, so no particle is
        // killed for being too fast.
        params.maxKillSpeedSq = 1e8f;
        params.cache = cache;
        params.raycast = &raycast;
        params.isWorld = true;
        return params;
    }

    RecordingRaycast raycast;
    RecordingPhysics2D physics2D;
    ParticleSystemMainSettings settings{kMemTempAlloc};
    ParticleSystemState state{kMemTempAlloc};
    ParticleSystemUpdateData data{kMemTempAlloc};
    ParticleSystemParticles p{kMemTempAlloc};
    CollisionModule module{kMemTempAlloc};

private:
    IRaycast* m_PreviousRaycast = nullptr;
    IPhysics2D* m_Previous2D = nullptr;
};

TEST_F(WorldCollisionTest, QualityZeroCastsEveryParticleWithoutCache)
{
    AddFalling(6);
    module.quality = 0;
    module.collidesWithDynamic = true;
    module.maxCollisionShapes = 0;
    state.collisionQueryBudget = 6;
    Step();
    EXPECT_EQ(module.GetCollisionCache(), nullptr);
    ASSERT_EQ(raycast.script.calls.size(), 1u);
    const RecordedQuery& q = raycast.script.calls[0];
    EXPECT_EQ(q.indices, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(q.particleCount, 6);
    // Six particles fill one group of four and half of a second one.
    ASSERT_EQ(q.groups.size(), 2u);
    EXPECT_EQ(q.groups[1].index[2], 6); // filler lanes carry the window's end
    EXPECT_EQ(q.groups[1].previousY[3], q.groups[1].previousY[0]);
    EXPECT_TRUE(q.params.includeDynamicActors);
    EXPECT_EQ(q.params.candidateLimit, 0); // the physics then gathers no colliders at all
    // Without a cache the ray ends at the particle's position.
    EXPECT_FLOAT_EQ(q.groups[0].currentY[0], 0.51f);
    // The ray starts where the particle was one step earlier: 0.51 + 2 × 0.1 = 0.71.
    EXPECT_FLOAT_EQ(q.groups[0].previousY[0], 0.71f);
    // Every particle bounced.
    for (size_t i = 0; i < 6; ++i)
        EXPECT_GT(p.velocity[1][i], 0.0f) << i;

    // Quality 1 never asks for dynamic colliders.
    raycast.script.calls.clear();
    // collidesWithDynamic is still true from above, so the false expected below comes from the
    // quality alone.
    module.quality = 1;
    state.collisionQueryBudget = 8;
    Step();
    ASSERT_EQ(raycast.script.calls.size(), 1u);
    EXPECT_FALSE(raycast.script.calls[0].params.includeDynamicActors);
    EXPECT_NE(module.GetCollisionCache(), nullptr);
}

TEST_F(WorldCollisionTest, WindowsAndBudgetsOfQualityOne)
{
    AddFalling(20);
    ParticleCollisionCache cache(kMemTempAlloc);
    struct Expect
    {
        // With 20 particles and a budget of 8, the third window is cut to [16, 20) and leaves 4 of
        // the budget. The cursor still moves by the full 8, to 24. That is past the last particle,
        // so the next step starts again at 0, not at 24 − 20 = 4.
        int32_t first, last; // the window [first, last)
        int64_t cursor;
        int32_t budgetLeft;
    } steps[] = {{0, 8, 8, 0}, {8, 16, 16, 0}, {16, 20, 24, 4}, {0, 8, 8, 0}};
    for (const Expect& e : steps)
    {
        raycast.script.calls.clear();
        // A step uses the budget up, so it has to be refilled here or the second window would be
        // empty.
        state.collisionQueryBudget = 8; // the core's fresh budget of every step
        CollisionModuleParameters params = Params(&cache);
        ParticleCollisionHitList hits(kMemTempAlloc);
        const float dt[4] = {0.1f, 0.1f, 0.1f, 0.1f};
        CollideWorld(hits, data, p, params, 0, dt);
        ASSERT_EQ(raycast.script.calls.size(), 1u);
        std::vector<int32_t> window;
        for (int32_t i = e.first; i < e.last; ++i)
            window.push_back(i);
        EXPECT_EQ(raycast.script.calls[0].indices, window) << e.first;
        EXPECT_EQ(state.collisionQueryCursor, e.cursor) << e.first;
        // In the first step 8 hits come from the physics and 12 from the cache; in the third it is
        // 4 and 16.
        EXPECT_EQ(state.collisionQueryBudget, e.budgetLeft) << e.first;
        // All 20 particles share one voxel and direction: the rest are answered from the cache.
        EXPECT_EQ(hits.size(), 20u) << e.first;
        // One shared voxel and direction means one key, so repeated casts overwrite the entry and
        // the table doesn't grow.
        EXPECT_EQ(cache.GetCount(), 1u);
        for (const ParticleCollisionHit& h : hits)
            EXPECT_EQ(h.colliderInstanceID, 11);
    }
}

TEST_F(WorldCollisionTest, RaysWithCacheAreFourVoxelsLongAndZeroAtRest)
{
    AddFalling(2);
    // Without a velocity there is no direction to stretch the ray along, so its end stays at its
    // start.
    p.velocity[1][1] = 0.0f; // at rest
    CollisionModuleParameters params = Params(nullptr);
    ParticleCollisionCache cache(kMemTempAlloc);
    // The cache pointer is what selects the long ray; without one the ray ends at the particle.
    params.cache = &cache;
    params.voxelSize = 0.25f;
    params.radiusFactor = 0.5f;
    dynamic_array<ParticleCollisionGroup, 16> groups(kMemTempJobAlloc);
    BuildParticleCollisionRays(settings, state, p, params, 0, 2, 0.1f, groups);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_FLOAT_EQ(groups[0].previousY[0], 0.71f);
    // Four voxels of 0.25 make a ray of 1.0, whatever the speed, though the particle itself moves
    // just 0.2 in the step.
    EXPECT_FLOAT_EQ(groups[0].currentY[0], 0.71f - 1.0f);
    EXPECT_EQ(groups[0].currentY[1], groups[0].previousY[1]);
    EXPECT_EQ(groups[0].currentX[1], groups[0].previousX[1]);
    EXPECT_FLOAT_EQ(groups[0].radius[0], 0.5f);
    EXPECT_EQ(groups[0].index[2], 2);
}

TEST(ParticleCollisionCacheKey, VoxelsFacesSharingAndBound)
{
    // Voxel size 0.5: (0.7, 1.9, −0.1) is voxel (1, 0, −1), the y voxels four times taller.
    const int32_t voxel[3] = {1, 0, -1};
    const uint64_t hash = CityHash64(voxel, sizeof(voxel));
    // The face number is twice the dominant axis, plus one when that component is negative: −y
    // gives 3, +x gives 0 and −z gives 5. It is combined with the hash, so one voxel has a
    // separate key per face.
    EXPECT_EQ(ParticleCollisionCache::ComputeKey(Vector3f(0.7f, 1.9f, -0.1f), Vector3f(0, -1, 0), 0.5f), hash ^ 3u);
    EXPECT_EQ(ParticleCollisionCache::ComputeKey(Vector3f(0.7f, 1.9f, -0.1f), Vector3f(2, -1, 0), 0.5f), hash ^ 0u);
    EXPECT_EQ(ParticleCollisionCache::ComputeKey(Vector3f(0.7f, 1.9f, -0.1f), Vector3f(0, 1, -3), 0.5f), hash ^ 5u);

    ParticleCollisionCache cache(kMemTempAlloc);
    const Vector3f n(0, 1, 0);
    cache.Insert(Vector3f(0.6f, 1.0f, 0.1f), Vector3f(0, -1, 0), n, Vector3f(0.6f, 0.5f, 0.1f), 1, 2, 0.5f);
    cache.Insert(Vector3f(0.9f, 1.5f, 0.2f), Vector3f(0.1f, -3, 0), n, Vector3f(0.9f, 0.5f, 0.2f), 3, 4, 0.5f);
    EXPECT_EQ(cache.GetCount(), 1u); // same voxel, same dominant direction: one entry, overwritten
    cache.Insert(Vector3f(0.9f, 1.5f, 0.2f), Vector3f(0, 1, 0), n, Vector3f(0.9f, 0.5f, 0.2f), 5, 6, 0.5f);
    EXPECT_EQ(cache.GetCount(), 2u); // the opposite y direction has its own
    Vector3f normal, point;
    int32_t collider = 0, body = 0;
    // The position and the length of the direction differ from both inserts, but the voxel and the
    // dominant −y are the same. The IDs 3 and 4 show that the later insert won.
    ASSERT_TRUE(cache.Lookup(Vector3f(0.55f, 1.2f, 0.3f), Vector3f(0, -5, 0), 0.5f, normal, point, collider, body));
    EXPECT_EQ(collider, 3);
    EXPECT_EQ(body, 4);
    EXPECT_FALSE(cache.Lookup(Vector3f(5.0f, 1.2f, 0.3f), Vector3f(0, -5, 0), 0.5f, normal, point, collider, body));

    // A full table is emptied before the next entry, so a long journey never grows it further.
    ParticleCollisionCache bounded(kMemTempAlloc);
    // With voxel size 1 each i lands in a voxel of its own, so the table fills exactly to its
    // limit without overwriting.
    for (uint32_t i = 0; i < kMaxCollisionCacheEntries; ++i)
        bounded.Insert(Vector3f(float(i) + 10.0f, 0, 0), Vector3f(0, -1, 0), n, n, 1, 1, 1.0f);
    EXPECT_EQ(bounded.GetCount(), kMaxCollisionCacheEntries);
    EXPECT_EQ(bounded.GetClearCount(), 0u);
    // x = −5 lies outside the filled row, so this is a new key. The full table is cleared once and
    // then holds this entry alone.
    bounded.Insert(Vector3f(-5.0f, 0, 0), Vector3f(0, -1, 0), n, n, 1, 1, 1.0f);
    EXPECT_EQ(bounded.GetCount(), 1u);
    EXPECT_EQ(bounded.GetClearCount(), 1u);
}

TEST_F(WorldCollisionTest, LocalSpaceRaysGoToWorldAndHitsComeBackWithUnitNormals)
{
    settings.moveWithTransform = 0;
    state.localToWorld.SetTRS(Vector3f(10, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 4, 1));
    // The inverse is put together by hand: y is scaled by 1/4, and element 12, the x translation,
    // takes the 10 away again.
    state.worldToLocal.SetTRS(Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 0.25f, 1));
    state.worldToLocal.m_Data[12] = -10.0f;
    AddFalling(1, 0.3f);
    module.quality = 0;
    // Messages must be on for the hit to be kept as an event that the test can read.
    module.collisionMessages = true;
    raycast.script.normal = Vector3f(0, 1, 0);
    raycast.script.groundY = 0.0f;
    Step();
    ASSERT_EQ(raycast.script.calls.size(), 1u);
    const ParticleCollisionGroup& g = raycast.script.calls[0].groups[0];
    EXPECT_FLOAT_EQ(g.previousX[0], 10.0f);
    // The local start is 0.3 + 2 × 0.1 = 0.5, which the y scale of 4 turns into 2 in the world.
    // The end, 0.3, becomes 1.2.
    EXPECT_FLOAT_EQ(g.previousY[0], 4.0f * 0.5f);
    EXPECT_FLOAT_EQ(g.currentY[0], 4.0f * 0.3f);
    // The event is in world space again; the response ran in local space with a unit normal.
    ASSERT_EQ(p.collisionEvents.size(), 1u);
    EXPECT_NEAR(p.collisionEvents[0].normal[1], 4.0f, 1e-5f); // the local unit normal through the 3×3 part, not renormalized
    EXPECT_GT(p.velocity[1][0], 0.0f);
    // The fall at −2 is turned round at full speed. Reflecting about a normal of length 4 would
    // have changed the speed, so the normal must be made unit length in local space first.
    EXPECT_NEAR(p.velocity[1][0], 2.0f, 1e-5f);
}

TEST_F(WorldCollisionTest, HitsWithoutUsableNormalsOrPointsAreSkipped)
{
    AddFalling(2);
    module.quality = 0;
    // One NaN component is enough to drop the hit. Using it would make the velocity NaN, so −2
    // must come through untouched.
    raycast.script.normal = Vector3f(NAN, 1, 0);
    Step();
    EXPECT_EQ(p.velocity[1][0], -2.0f);
    EXPECT_EQ(p.velocity[1][1], -2.0f);
}

TEST_F(WorldCollisionTest, TwoDimensionalModeAsksThe2DPhysics)
{
    AddFalling(3);
    module.quality = 0;
    module.collisionMode = kCollisionMode2D;
    module.colliderForce = 2.0f;
    Step();
    // The mode picks one interface, and the 3D fake must not be asked as well.
    EXPECT_TRUE(raycast.script.calls.empty());
    ASSERT_EQ(physics2D.script.calls.size(), 1u);
    EXPECT_EQ(physics2D.script.calls[0].params.colliderForce, 2.0f);
    // The 2D hits arrive through the event list, not a hit array, and must still lead to the same
    // bounce.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_GT(p.velocity[1][i], 0.0f) << i;

    // Without the interface of the chosen mode nothing collides.
    SetIPhysics2D(nullptr);
    AddFalling(1);
    Step();
    // The new particle is number 3, behind the first three, and keeps its falling speed.
    EXPECT_EQ(p.velocity[1][3], -2.0f);
}
} // namespace particle_collision_world_tests
