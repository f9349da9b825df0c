// Particle collision queries from hand-made lane records: the hand-computed sweep onto a box, the
// candidate limit and the height fields' places, starts inside and touching, ties, triggers, filler
// and broken lanes, forces with their multipliers and play state, the trigger test with particles
// that did not move, and eight jobs sweeping one scene at once (also in the ThreadSanitizer
// program).
#include <cmath>
#include <limits>
#include <vector>

#include "Modules/Physics/MeshCooking.h"
#include "Modules/Physics/ParticleCollisionQueries.h"
#include "Modules/Physics/Rigidbody.h"
#include "Platform/PhysicsKit/PhysicsKitMesh.h"
#include "Platform/Threads/ProcessorCount.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Tests/Modules/Physics/PhysicsTestSupport.h"

using namespace PhysicsTest;

namespace
{
// One particle's move over a step, in a readable form. Groups spreads it over the lane arrays that
// the queries take.
struct Particle
{
    Vector3f previous;
    Vector3f current;
    float radius;
};

// Four lanes a group; lanes past the particles are filler lanes (index = count and up) with the
// given filler particle.
template<class Group>
dynamic_array<Group, 16> Groups(const std::vector<Particle>& particles, const Particle& filler = Particle{Vector3f(99, 99, 99), Vector3f(99, 99, 99), 0.1f})
{
    dynamic_array<Group, 16> groups(kMemTempAlloc);
    // Rounds up to whole groups: 5 particles need 2 groups, and lanes 5, 6 and 7 are filler.
    const size_t count = (particles.size() + 3) / 4;
    // The new groups hold no defined values, so the loop below has to write each field of each
    // lane.
    groups.resize_uninitialized(count);
    for (size_t g = 0; g < count; ++g)
    {
        for (int k = 0; k < 4; ++k)
        {
            const size_t i = g * 4 + static_cast<size_t>(k);
            const Particle& p = i < particles.size() ? particles[i] : filler;
            Group& out = groups[g];
            out.index[k] = static_cast<int32_t>(i);
            out.previousX[k] = p.previous.x;
            out.previousY[k] = p.previous.y;
            out.previousZ[k] = p.previous.z;
            out.currentX[k] = p.current.x;
            out.currentY[k] = p.current.y;
            out.currentZ[k] = p.current.z;
            out.radius[k] = p.radius;
            // A mark that is neither 0 nor 1, the two answers of the trigger test, so a lane still
            // holding 7 was not written.
            if constexpr (std::is_same_v<Group, ParticleTriggerGroup>)
                out.result[k] = 7;
        }
    }
    return groups;
}

// Runs the queries on real bodies and also allows bare kit actors in the scene. The result arrays
// are members, so a test reads them straight after Collide.
class ParticleQueryTest : public PhysicsFixture
{
public:
    ObjectFactory BodyFactory() const override { return &Rigidbody::Produce; }
    void TearDown() override
    {
        // No collider owns these actors, so they are released here, before the base takes down
        // what they belong to.
        for (PhysicsKit::RigidActor* actor : m_KitActors)
            actor->release();
        m_KitActors.clear();
        PhysicsFixture::TearDown();
    }
    // Collides, from a fixed step of 0.5 s.
    void Collide(const std::vector<Particle>& particles, ParticleCollisionParams params, int count = -1)
    {
        // Cleared first, so that the arrays hold the results of the latest call only.
        hits.clear();
        forces.clear();
        const float dt[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        const auto groups = Groups<ParticleCollisionGroup>(particles);
        // A negative count stands for all the particles. A smaller one turns the particles past it
        // into filler lanes, although they hold real positions.
        CollideParticles(dt, groups, count < 0 ? static_cast<int>(particles.size()) : count, params, hits, forces);
    }
    ParticleCollisionParams Params(int limit = 16, float force = 0.0f)
    {
        ParticleCollisionParams p;
        p.candidateLimit = limit;
        p.colliderForce = force;
        // Needed by the force test, whose box hangs on a moving body; the tests with static boxes
        // do not depend on it.
        p.includeDynamicActors = true;
        return p;
    }
    // A kit static actor with one shape that no collider owns (for shapes no collider class makes).
    void KitStatic(const PhysicsKit::Geometry& geometry, const Vector3f& position)
    {
        PhysicsKit::RigidStatic* actor = GetPhysicsKit()->createRigidStatic(PhysicsKit::Pose(ToKitVec(position), PhysicsKit::Quat()));
        // The scene query flag is what lets the particle queries find the shape. There is no
        // collider behind it, so it can be swept but does not become a hit.
        actor->createShape(geometry, nullptr, 0, PhysicsKit::kShapeSimulation | PhysicsKit::kShapeSceneQuery);
        GetPhysicsScene()->addActor(*actor);
        m_KitActors.push_back(actor);
    }

    dynamic_array<ParticleCollisionHit, 16> hits{kMemTempAlloc};
    dynamic_array<ParticleForceRecord, 16> forces{kMemTempAlloc};
    std::vector<PhysicsKit::RigidActor*> m_KitActors;
};

TEST_F(ParticleQueryTest, AParticleFallingOntoABoxHitsWhereHandComputed)
{
    BoxCollider* box = AddBox(*MakeObject("Box"));
    Sync();
    Collide({{Vector3f(0, 2, 0), Vector3f(0, -1, 0), 0.1f}}, Params());
    ASSERT_EQ(hits.size(), 1u);
    const ParticleCollisionHit& hit = hits[0];
    // The shrunk sphere (0.1 less 0.151 × 0.1) touches at sweep distance 1.4151, less the back-off 0.0151.
    ExpectVectorNear(hit.normal, Vector3f(0, 1, 0), 1e-4f, "normal");
    // The full sweep is followed through: 2 - 0.5 - 0.0849 = 1.4151, less 0.0151 is 1.4, and 2 -
    // 1.4 = 0.6. The reported point is thus the particle's centre with its whole radius of 0.1
    // above the top at 0.5.
    ExpectVectorNear(hit.point, Vector3f(0, 0.6f, 0), 1e-4f, "point");
    ExpectVectorNear(hit.start, Vector3f(0, 2, 0), 0.0f, "start");
    ExpectVectorNear(hit.direction, Vector3f(0, -1, 0), 1e-6f, "direction");
    EXPECT_EQ(hit.colliderInstanceID, box->GetInstanceID());
    // Without a body the collider's own ID stands in for the body's.
    EXPECT_EQ(hit.bodyInstanceID, box->GetInstanceID());
    EXPECT_TRUE(forces.empty()) << "no body";

    Collide({{Vector3f(0, 2, 0), Vector3f(0, -1, 0), 0.1f}}, Params(0));
    EXPECT_TRUE(hits.empty()) << "a limit of 0 does nothing";
    // Filler lanes are ignored, lanes that are not finite give nothing.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The count is 2, so only the first two lanes are real. The second has a NaN and must not
    // spoil its neighbour in the same group. The third and fourth lie past the count, and the
    // fourth would hit the box if it were not ignored.
    Collide({{Vector3f(0, 2, 0), Vector3f(0, -1, 0), 0.1f}, {Vector3f(0.2f, 2, nan), Vector3f(0, -1, 0), 0.1f},
                {Vector3f(0.1f, 2, 0), Vector3f(0.1f, -1, 0), nan}, {Vector3f(-0.1f, 2, 0), Vector3f(-0.1f, -1, 0), 0.1f}},
        Params(), 2);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].particleIndex, 0);
}

TEST_F(ParticleQueryTest, StartsInsideTouchesTiesAndTriggers)
{
    BoxCollider* first = AddBox(*MakeObject("First"));
    BoxCollider* second = AddBox(*MakeObject("Second"));
    Sync();
    // Starting inside: the normal turned round, the point moved out by the depth found.
    Collide({{Vector3f(0, 0.4f, 0), Vector3f(0.1f, 0.4f, 0), 0.1f}}, Params());
    // The particle starts at y = 0.4, under the top face at 0.5. It is moved out to 0.6, the top
    // plus its radius, and the normal points down instead of up.
    ASSERT_EQ(hits.size(), 1u);
    ExpectVectorNear(hits[0].normal, Vector3f(0, -1, 0), 1e-5f, "reversed normal");
    ExpectVectorNear(hits[0].point, Vector3f(0, 0.6f, 0), 1e-5f, "moved out");
    // Two boxes in one place: the earlier candidate keeps the tie.
    dynamic_array<QueryCandidate> order(kMemTempAlloc);
    // Which of the two boxes comes first is not fixed by the order they were made in, so the test
    // asks for the candidates and takes the first one as the expected winner.
    ASSERT_EQ(CollectParticleCandidates(AABB(Vector3f(0, 1, 0), Vector3f(1, 2, 1)), 8, order, 0xFFFFFFFFu, true, 0), 2);
    Collide({{Vector3f(0, 2, 0), Vector3f(0, -1, 0), 0.1f}}, Params());
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].colliderInstanceID, static_cast<Collider*>(order[0].shape->userData)->GetInstanceID());
    EXPECT_TRUE(hits[0].colliderInstanceID == first->GetInstanceID() || hits[0].colliderInstanceID == second->GetInstanceID());

    // A trigger in the way is never the result: the particle goes through it to the box below.
    GameObject* gate = MakeObject("Gate", Vector3f(5, 1, 0));
    // The gate spans y from 0.5 to 1.5 and the floor from -1.5 to -0.5, so the particle meets the
    // trigger first. x = 5 keeps it clear of the two boxes at the origin.
    BoxCollider* trigger = AddBox(*gate);
    trigger->SetIsTrigger(true);
    BoxCollider* floor = AddBox(*MakeObject("Floor", Vector3f(5, -1, 0)));
    Sync();
    Collide({{Vector3f(5, 3, 0), Vector3f(5, -3, 0), 0.1f}}, Params());
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].colliderInstanceID, floor->GetInstanceID());
}

TEST_F(ParticleQueryTest, ATouchAtExactlyZeroIsNoCollision)
{
    // A radius whose shrunk sphere is exactly 0.25, beside a sphere of radius 1.75: the particle's
    // centre 2 away touches it exactly at the start.
    float r = 0.29f;
    // The answer lies near 0.25 / 0.849 = 0.2945. The first loop climbs one float at a time until
    // the shrunk radius is at least 0.25, and the second steps back if it went over. Rounding
    // could miss the value, which is why equality is asserted afterwards.
    while (r - 0.151f * r < 0.25f)
        r = std::nextafter(r, 1.0f);
    while (r - 0.151f * r > 0.25f)
        r = std::nextafter(r, 0.0f);
    ASSERT_EQ(r - 0.151f * r, 0.25f);
    SphereCollider* ball = AddCollider<SphereCollider>(*MakeObject("Ball"), ClassType::SphereCollider);
    ball->SetRadius(1.75f);
    Sync();
    // 1.75 + 0.25 = 2, and these numbers are exact in binary, so the distance at the start is
    // exactly zero. The move goes inwards and still gives no hit.
    Collide({{Vector3f(2, 0, 0), Vector3f(1.5f, 0, 0), r}}, Params());
    EXPECT_TRUE(hits.empty());
    // From 2.5 the sphere travels 0.5 before it touches, so the contact is no longer at the start.
    Collide({{Vector3f(2.5f, 0, 0), Vector3f(1.5f, 0, 0), r}}, Params());
    EXPECT_EQ(hits.size(), 1u) << "from further away it does collide";
}

TEST_F(ParticleQueryTest, HeightFieldsSurviveTheLimitAtTheEnd)
{
    const int16_t samples[] = {0, 0, 0, 0};
    PhysicsKit::HeightFieldDesc desc;
    desc.rows = 2;
    desc.columns = 2;
    desc.samples = samples;
    PhysicsKit::HeightField* field = PhysicsKit::createHeightField(*GetPhysicsKit(), desc);
    ASSERT_NE(field, nullptr);
    for (int i = 0; i < 3; ++i)
        KitStatic(PhysicsKit::Geometry::Box(PhysicsKit::Vec3(0.5f, 0.5f, 0.5f)), Vector3f(static_cast<float>(i), 0, 0));
    KitStatic(PhysicsKit::Geometry::Terrain(field, 1.0f, 1.0f, 1.0f), Vector3f(0, -1, 0));
    KitStatic(PhysicsKit::Geometry::Terrain(field, 1.0f, 1.0f, 1.0f), Vector3f(1, -1, 0));
    // The shapes keep the field alive, so the creator's reference can go while the actors still
    // use it.
    field->release();
    // These actors were added to the scene directly, so pending query updates are flushed before
    // the candidates are collected.
    GetPhysicsScene()->flushQueryUpdates();
    const AABB reach(Vector3f(1, 0, 0), Vector3f(3, 3, 3));
    dynamic_array<QueryCandidate> all(kMemTempAlloc);
    ASSERT_EQ(CollectParticleCandidates(reach, 16, all, 0xFFFFFFFFu, true, 0), 5);
    dynamic_array<QueryCandidate> limited(kMemTempAlloc);
    // With a limit of 3 and two height fields, one place is left for the three boxes, and it goes
    // to the one collected first.
    ASSERT_EQ(CollectParticleCandidates(reach, 3, limited, 0xFFFFFFFFu, true, 0), 3);
    // The others first (collected in the same order), then the height fields, the first one
    // collected last, in both lists; past the limit they take the others' places.
    EXPECT_EQ(all[3].shape->getGeometryType(), PhysicsKit::kGeometryHeightField);
    EXPECT_EQ(all[4].shape->getGeometryType(), PhysicsKit::kGeometryHeightField);
    EXPECT_EQ(limited[0].shape, all[0].shape);
    EXPECT_EQ(limited[1].shape, all[3].shape);
    EXPECT_EQ(limited[2].shape, all[4].shape);
}

TEST_F(ParticleQueryTest, ForcesOnlyWhilePlayingForMovingBodiesWithTheThreeMultipliers)
{
    GameObject* go = MakeObject("Pushed");
    AddBox(*go);
    Rigidbody* body = Make<Rigidbody>(ClassType::Rigidbody);
    body->Reset();
    go->AddComponentInternal(body);
    // Without gravity, the downward speed checked later can only come from the particle's force.
    body->SetUseGravity(false);
    Sync();
    const std::vector<Particle> falling = {{Vector3f(0, 2, 0), Vector3f(0, -1, 0), 0.1f}};
    struct Case
    {
        const char* what;
        bool angle, speed, size;
        // Expected size of the force, from a base of 10. Straight on, the angle factor is 1. The
        // speed is 3 / 0.5 = 6, giving 60. The volume of a sphere of radius 0.1 is 4.1888 × 0.001,
        // giving about 0.042.
        float force;
    } cases[] = {
        {"plain", false, false, false, 10.0f},
        {"angle: straight on", true, false, false, 10.0f},
        {"speed: 3 m in 0.5 s", false, true, false, 60.0f},
        {"size: the sphere's volume", false, false, true, 10.0f * 4.1887903f * 0.001f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleCollisionParams params = Params(16, 10.0f);
        params.multiplyByAngle = c.angle;
        params.multiplyBySpeed = c.speed;
        params.multiplyBySize = c.size;
        Collide(falling, params);
        ASSERT_EQ(forces.size(), 1u);
        EXPECT_EQ(forces[0].body, body);
        // The force points along the particle's move. The tolerance grows with it, because the
        // cases run from about 0.04 to 60.
        ExpectVectorNear(forces[0].force, Vector3f(0, -c.force, 0), 1e-4f * c.force, "force");
        ExpectVectorNear(forces[0].point, Vector3f(0, 0.6f, 0), 1e-4f, "point");
        EXPECT_EQ(hits[0].bodyInstanceID, body->GetInstanceID());
    }
    // Collide only records forces; the body gets them here and moves in the next step. The records
    // are those of the last case, the smallest force, which is still enough to give a downward
    // speed.
    ApplyParticleForces(forces);
    m_Manager->Simulate(0.02f);
    EXPECT_LT(body->GetVelocity().y, 0.0f) << "pushed down";

    Collide(falling, Params(16, 0.0f));
    EXPECT_TRUE(forces.empty()) << "no force";
    // A global, so it is set back to true below. The hit is still reported while not playing; only
    // the force is dropped.
    g_PhysicsPlaying = false;
    Collide(falling, Params(16, 10.0f));
    EXPECT_TRUE(forces.empty()) << "not playing";
    EXPECT_EQ(hits.size(), 1u);
    g_PhysicsPlaying = true;
    body->SetIsKinematic(true);
    Collide(falling, Params(16, 10.0f));
    EXPECT_TRUE(forces.empty()) << "kinematic";
}

TEST_F(ParticleQueryTest, TriggerTestsSweepStillParticlesAndComputeFillerLanes)
{
    BoxCollider* trigger = AddBox(*MakeObject("Zone"));
    trigger->SetIsTrigger(true);
    // An inactive object's collider at the same place as the zone, handed over in the list as
    // well, so that the test also takes such an entry.
    BoxCollider* away = AddBox(*MakeObject("Inactive", Vector3f(0, 0, 0), Vector3f(1, 1, 1), false));
    Sync();
    // Start and end are equal, so the sweep has no length and no direction. It also serves as the
    // filler, which puts it in the fourth lane.
    const Particle inside{Vector3f(0, 0, 0), Vector3f(0, 0, 0), 0.1f};
    auto groups = Groups<ParticleTriggerGroup>({{Vector3f(-2, 0, 0), Vector3f(2, 0, 0), 0.1f}, inside, {Vector3f(0, 3, 0), Vector3f(0, 4, 0), 0.1f}},
        inside);
    auto far = Groups<ParticleTriggerGroup>({{Vector3f(50, 0, 0), Vector3f(51, 0, 0), 0.1f}});
    // A second group far from the zone. Its own filler lanes lie at 99, so no lane of it comes
    // near a trigger.
    groups.push_back(far[0]);
    Collider* const triggers[] = {trigger, away};
    TestParticleTriggers(groups, triggers, 2);
    EXPECT_EQ(groups[0].result[0], 1) << "through";
    EXPECT_EQ(groups[0].result[1], 1) << "did not move, inside";
    EXPECT_EQ(groups[0].result[2], 0) << "above";
    EXPECT_EQ(groups[0].result[3], 1) << "the filler lane, inside, is computed";
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(groups[1].result[k], 7) << "a group near no trigger is not written";
}

// Eight jobs collide the same particles against one scene at once: each gets what one thread gets.
struct SweepJob
{
    // Shared by the jobs and only read. Each job writes to its own result, so they need no lock
    // between them.
    const dynamic_array<ParticleCollisionGroup, 16>* groups;
    int count;
    ParticleCollisionParams params;
    std::vector<ParticleCollisionHit> result;
};

void RunSweepJob(void* data, unsigned index)
{
    // data is the start of the job array and index picks the entry, so calls with different
    // indices touch different jobs.
    SweepJob& job = static_cast<SweepJob*>(data)[index];
    const float dt[4] = {0.02f, 0.02f, 0.02f, 0.02f};
    dynamic_array<ParticleCollisionHit, 16> hits(kMemTempAlloc);
    dynamic_array<ParticleForceRecord, 16> forces(kMemTempAlloc);
    CollideParticles(dt, *job.groups, job.count, job.params, hits, forces);
    job.result.assign(hits.begin(), hits.end());
}

TEST_F(ParticleQueryTest, EightJobsSweepingOneSceneGetWhatOneThreadGets)
{
    // A floor of 10 by 10 unit boxes with centres from -5 to 4 and tops at y = 0.
    for (int i = 0; i < 100; ++i)
        AddBox(*MakeObject("Floor", Vector3f(static_cast<float>(i % 10) - 5.0f, -0.5f, static_cast<float>(i / 10) - 5.0f)));
    // A hull and a triangle mesh among them (kit shapes of no collider: swept, never results), so
    // that the jobs also walk a mesh's tree and run the library's convex cast at once.
    const float corners[] = {-0.5f, -0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, -0.5f,
        -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f, 0.5f, 0.5f, 0.5f, -0.5f, 0.5f, 0.5f};
    const uint32_t faces[] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4, 2, 3, 7, 2, 7, 6, 1, 2, 6, 1, 6, 5, 0, 4, 7, 0, 7, 3};
    PhysicsKit::ConvexMeshDesc hullDesc;
    hullDesc.points = corners;
    hullDesc.pointCount = 8;
    PhysicsKit::TriangleMeshDesc meshDesc;
    meshDesc.points = corners;
    meshDesc.pointCount = 8;
    meshDesc.triangles = faces;
    meshDesc.triangleCount = 12;
    PhysicsKit::ConvexMesh* hull = GetPhysicsKitCooking()->createConvexMesh(hullDesc, *GetPhysicsKit());
    PhysicsKit::TriangleMesh* mesh = GetPhysicsKitCooking()->createTriangleMesh(meshDesc, *GetPhysicsKit());
    ASSERT_TRUE(hull != nullptr && mesh != nullptr);
    KitStatic(PhysicsKit::Geometry::Convex(hull), Vector3f(-2.5f, 0.2f, -2.5f));
    KitStatic(PhysicsKit::Geometry::Triangles(mesh), Vector3f(2.5f, 0.2f, 2.5f));
    hull->release();
    mesh->release();
    Sync();
    GetPhysicsScene()->flushQueryUpdates();
    std::vector<Particle> particles;
    for (int i = 0; i < 400; ++i)
    {
        // A grid of 20 by 20 from -4.5 to 4.05, which stays above the floor. Each particle falls
        // from 0.5 to -0.3 and so crosses the top at 0.
        const float x = static_cast<float>(i % 20) * 0.45f - 4.5f, z = static_cast<float>(i / 20) * 0.45f - 4.5f;
        particles.push_back({Vector3f(x, 0.5f, z), Vector3f(x + 0.1f, -0.3f, z), 0.05f});
    }
    const auto groups = Groups<ParticleCollisionGroup>(particles);
    ParticleCollisionParams params;
    // More than the 102 shapes in the scene, so the limit cannot cut off a candidate.
    params.candidateLimit = 128;
    SweepJob single{&groups, 400, params, {}};
    RunSweepJob(&single, 0);
    // One hit for each particle, which also shows that the hull and the mesh in the way of some of
    // them are passed over.
    ASSERT_EQ(single.result.size(), 400u);

    // Set before CreateJobSystem, so that the system starts with nine processors in view whatever
    // the machine has. The 0 further down ends the override once the system is gone.
    SetProcessorCountOverride(9);
    CreateJobSystem();
    // The scheduled jobs hold a pointer into this vector, so it must not change size, and the
    // results must not be read, until SyncFence returns.
    std::vector<SweepJob> jobs(8, SweepJob{&groups, 400, params, {}});
    JobFence fence;
    ScheduleJobForEach(fence, &RunSweepJob, jobs.data(), 8);
    SyncFence(fence);
    ShutdownJobSystem();
    DestroyJobSystem();
    SetProcessorCountOverride(0);
    for (const SweepJob& job : jobs)
    {
        ASSERT_EQ(job.result.size(), single.result.size());
        for (size_t i = 0; i < job.result.size(); ++i)
        {
            // Compared by position and without a tolerance: the jobs do the same arithmetic on the
            // same data, so both the order of the hits and the exact floats must agree.
            EXPECT_EQ(job.result[i].colliderInstanceID, single.result[i].colliderInstanceID);
            EXPECT_EQ(job.result[i].point.y, single.result[i].point.y);
        }
    }
}
} // namespace
