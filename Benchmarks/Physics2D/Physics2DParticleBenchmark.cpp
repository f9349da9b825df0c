// Particle collision against 2D shapes: 10,000 particles (radius 0.05, one 0.02 s update at up to
// 25 m/s) against 200 static boxes through the engine's CollideParticles, beside a plain loop that
// finds every particle and box pair whose boxes overlap by brute force and calls the engine's own
// time-of-impact routine on each, keeping the earliest hit per particle.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/Engine/b2Body.h"
#include "Modules/Physics2D/Engine/b2CircleShape.h"
#include "Modules/Physics2D/Engine/b2PolygonShape.h"
#include "Modules/Physics2D/Engine/b2TimeOfImpact.h"
#include "Modules/Physics2D/Engine/b2World.h"
#include "Modules/Physics2D/ParticleCollision2D.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/Modules/ParticleCollisionEvents.h"

namespace Physics2DParticleBenchmarkDetail
{
constexpr int kBoxes = 200;
// Must stay a multiple of 4, because particles are packed four to a group: 10000 makes 2500 full
// groups.
constexpr int kParticles = 10000;
constexpr float kRadius = 0.05f;
constexpr float kDt = 0.02f;

struct Scene
{
    std::vector<physics2d::b2PolygonShape> shapes;
    dynamic_array<ParticleCollisionGroup, 16> groups{kMemTempAlloc};
};

// Shared by both benchmarks and built once, so they see the same boxes and the same particle
// paths. Shape addresses stay valid until the program ends, which lets proxies and fixture
// definitions point at them.
const Scene& GetScene()
{
    static const Scene scene = [] {
        Scene s;
        std::mt19937 engine(41);
        std::uniform_real_distribution<float> jitter(-0.5f, 0.5f), half(0.5f, 1.0f), x(0.0f, 100.0f), y(0.0f, 50.0f),
            step(-0.5f, 0.5f);
        for (int i = 0; i < kBoxes; ++i)
        {
            physics2d::b2PolygonShape shape;
            // Lays the boxes on a grid of 20 columns and 10 rows, 5 apart, filling the 100 by 50
            // area the particles start in. Box 47 is column 7, row 2, centred on (37.5, 12.5)
            // before jitter. Jitter and half extent reach at most 1.5 from the cell centre, so
            // neighbours stay at least 2 apart.
            const float cx = 2.5f + 5.0f * static_cast<float>(i % 20) + jitter(engine);
            const float cy = 2.5f + 5.0f * static_cast<float>(i / 20) + jitter(engine);
            // The centre is baked into the vertices, so the shape is already in world coordinates
            // and is used with an identity transform later.
            shape.SetAsBox(half(engine), half(engine), physics2d::b2Vec2(cx, cy), 0.0f);
            s.shapes.push_back(shape);
        }
        for (int i = 0; i < kParticles; i += 4)
        {
            // Zeroes every field first, so whatever is not filled in below has a defined value.
            ParticleCollisionGroup g{};
            for (int k = 0; k < 4; ++k)
            {
                g.index[k] = i + k;
                g.previousX[k] = x(engine);
                g.previousY[k] = y(engine);
                // A step of at most 0.5 per axis over 0.02 s gives up to 25 units per second on
                // each axis.
                g.currentX[k] = g.previousX[k] + step(engine);
                g.currentY[k] = g.previousY[k] + step(engine);
                g.radius[k] = kRadius;
            }
            s.groups.push_back(g);
        }
        return s;
    }();
    return scene;
}

// A collider that only carries fixtures: the boxes are made directly on the ground body.
class BenchParticleCollider final : public Collider2D
{
public:
    explicit BenchParticleCollider(MemLabelId label) : Collider2D(label) {}
    bool ExtractShapes(const Matrix4x4f&, dynamic_array<physics2d::b2Shape*>&) override { return false; }
};

// Installs its own physics manager for its lifetime and puts the earlier one back on destruction.
// The constructor runs before the timed loop, so world setup is not measured.
struct EngineScene
{
    EngineScene()
    {
        previous = GetIPhysics2D();
        manager = new PhysicsManager2D(kMemPhysics2D);
        SetIPhysics2D(manager);
        manager->CreateWorld(physics2d::b2Vec2(0.0f, 0.0f));
        for (const physics2d::b2PolygonShape& shape : GetScene().shapes)
        {
            colliders.push_back(new BenchParticleCollider(kMemPhysics2D));
            physics2d::b2FixtureDef def;
            def.shape = &shape;
            // The fixture keeps a plain pointer to its collider, so the collider must outlive the
            // world that holds the fixture.
            def.userData = colliders.back();
            manager->GetGroundBody()->CreateFixture(&def, false);
        }
        manager->GetWorld()->Step(8, 3, 0.0f);
    }
    ~EngineScene()
    {
        // The world goes first, while its manager is still installed and the colliders its
        // fixtures point to still exist. The earlier manager is restored before this one is
        // deleted, so the global interface is not left pointing at freed memory.
        manager->DestroyWorld();
        SetIPhysics2D(previous);
        delete manager;
        for (BenchParticleCollider* c : colliders)
            delete c;
    }
    IPhysics2D* previous;
    PhysicsManager2D* manager;
    std::vector<BenchParticleCollider*> colliders;
};
} // namespace Physics2DParticleBenchmarkDetail

static void BM_CollideParticles10000_Engine(benchmark::State& state)
{
    using namespace Physics2DParticleBenchmarkDetail;
    EngineScene scene;
    const Scene& data = GetScene();
    ParticleCollisionParams params;
    // Higher than the 200 boxes in the scene, so even a search that returned every box would stay
    // within the limit.
    params.candidateLimit = 256;
    ParticleCollisionEvents events(kMemTempAlloc);
    dynamic_array<ParticleForceRecord2D, 16> forces(kMemTempAlloc);
    const float dt = kDt;
    size_t total = 0;
    for (auto _ : state)
    {
        // Emptied on each pass so that events.size() below counts this iteration's hits alone.
        events.clear();
        forces.clear();
        ParticleCollision2D::CollideParticles(*scene.manager->GetWorld(), false, &dt, data.groups, kParticles, params, events, forces);
        total += events.size();
    }
    state.counters["hits/iteration"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CollideParticles10000_Engine)->Unit(benchmark::kMillisecond);

static void BM_CollideParticles10000_Baseline(benchmark::State& state)
{
    using namespace Physics2DParticleBenchmarkDetail;
    using namespace physics2d;
    const Scene& data = GetScene();
    std::vector<b2AABB> boxes;
    b2Transform identity;
    identity.SetIdentity();
    for (const b2PolygonShape& shape : data.shapes)
    {
        b2AABB box;
        // World bounds are computed once, ahead of timing. The loop then makes 10000 * 200, or two
        // million, overlap tests per iteration.
        shape.ComputeAABB(&box, identity, 0, true);
        boxes.push_back(box);
    }
    b2CircleShape circle;
    circle.m_radius = kRadius;
    b2TOIInput input;
    // Time is a fraction of the update: 0 is the previous position and 1 the current one.
    input.tMax = 1.0f;
    input.proxyA.Set(&circle, 0);
    input.sweepA.localCenter.SetZero();
    input.sweepA.a0 = input.sweepA.a = input.sweepA.alpha0 = 0.0f;
    input.sweepB.localCenter.SetZero();
    // The box sweep rests at the origin without turning, since the shape's vertices already hold
    // its position. Only the circle moves.
    input.sweepB.c0.SetZero();
    input.sweepB.c.SetZero();
    input.sweepB.a0 = input.sweepB.a = input.sweepB.alpha0 = 0.0f;
    size_t total = 0;
    for (auto _ : state)
    {
        for (const ParticleCollisionGroup& g : data.groups)
        {
            for (int k = 0; k < 4; ++k)
            {
                b2AABB sweep;
                // Bounds the whole path, widened by the radius: moving from 10.0 to 10.3 gives
                // 9.95 to 10.35. Min and max are needed because a step can be negative.
                sweep.lowerBound.Set(std::min(g.previousX[k], g.currentX[k]) - kRadius, std::min(g.previousY[k], g.currentY[k]) - kRadius);
                sweep.upperBound.Set(std::max(g.previousX[k], g.currentX[k]) + kRadius, std::max(g.previousY[k], g.currentY[k]) + kRadius);
                input.sweepA.c0.Set(g.previousX[k], g.previousY[k]);
                input.sweepA.c.Set(g.currentX[k], g.currentY[k]);
                float best = 1.0f;
                bool hit = false;
                for (size_t b = 0; b < boxes.size(); ++b)
                {
                    if (!b2TestOverlap(sweep, boxes[b]))
                        continue;
                    input.proxyB.Set(&data.shapes[b], 0);
                    b2TOIOutput output;
                    TimeOfImpact(&output, &input);
                    // Overlap at the start and first touch both count as hits; other outcomes are
                    // ignored. The comparison includes equality so a touch at exactly 1.0 is
                    // accepted, and the separate flag tells that case from no hit at all.
                    if ((output.state == b2TOIOutput::e_overlapped || output.state == b2TOIOutput::e_touching) && output.t <= best)
                    {
                        best = output.t;
                        hit = true;
                    }
                }
                // Adds at most one per particle, however many boxes it meets. The total feeds the
                // counter after the loop, which also keeps the work from being optimised away.
                total += hit ? 1 : 0;
            }
        }
    }
    state.counters["hits/iteration"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CollideParticles10000_Baseline)->Unit(benchmark::kMillisecond);
