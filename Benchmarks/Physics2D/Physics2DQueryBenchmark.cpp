// The 2D raycast through the query layer (all hits along a segment, one per collider, sorted by
// fraction) over 10,000 static boxes, beside the reference library's world ray cast with a
// collecting callback and a stable sort by fraction, on the same boxes and rays.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/Engine/b2Body.h"
#include "Modules/Physics2D/Engine/b2PolygonShape.h"
#include "Modules/Physics2D/Engine/b2World.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsQuery2D.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Tests/Modules/Physics2D/Box2DOracle.h"

namespace Physics2DQueryBenchmarkDetail
{
constexpr int kBoxes = 10000;
constexpr int kRays = 10000;

// An axis-aligned box in world units: centre (x, y) and half extents, so hx = 0.5 makes a box 1
// unit wide.
struct BoxSpec
{
    float x, y, hx, hy;
};
// Both ends of a segment in world units, not an origin and a direction.
struct RaySpec
{
    float x1, y1, x2, y2;
};

struct QueryData
{
    std::vector<BoxSpec> boxes;
    std::vector<RaySpec> rays;
};

// Built on the first call and shared by both benchmarks. The fixed seed makes each process with
// the same standard library draw the same boxes and rays, so hit counts can be compared between
// the two sides.
const QueryData& GetQueryData()
{
    static const QueryData data = [] {
        QueryData d;
        std::mt19937 engine(29);
        std::uniform_real_distribution<float> position(-200.0f, 200.0f), half(0.1f, 1.0f), length(-20.0f, 20.0f);
        // A braced list is evaluated left to right, so the draws go to x, y, hx, hy in that order.
        for (int i = 0; i < kBoxes; ++i)
            d.boxes.push_back({position(engine), position(engine), half(engine), half(engine)});
        for (int i = 0; i < kRays; ++i)
        {
            // The start lies in the 400 by 400 field and each offset is within 20, so a ray is at
            // most about 28.3 long. Its end may leave the field: x = 195 with an offset of 15 ends
            // at 210.
            const float x = position(engine), y = position(engine);
            d.rays.push_back({x, y, x + length(engine), y + length(engine)});
        }
        return d;
    }();
    return data;
}

// A collider that only carries fixtures: the boxes are made directly on the ground body.
class BenchCollider final : public Collider2D
{
public:
    explicit BenchCollider(MemLabelId label) : Collider2D(label) {}
    bool ExtractShapes(const Matrix4x4f&, dynamic_array<physics2d::b2Shape*>&) override { return false; }
};

struct EngineScene
{
    EngineScene()
    {
        previous = GetIPhysics2D();
        manager = new PhysicsManager2D(kMemPhysics2D);
        SetIPhysics2D(manager);
        manager->CreateWorld(physics2d::b2Vec2(0.0f, 0.0f));
        for (const BoxSpec& b : GetQueryData().boxes)
        {
            // Each box needs a collider of its own because the query reports one hit per collider:
            // a ray through three boxes would count once if they shared one.
            colliders.push_back(new BenchCollider(kMemPhysics2D));
            physics2d::b2PolygonShape shape;
            // The centre goes into the shape itself, since all the boxes hang on the one ground
            // body.
            shape.SetAsBox(b.hx, b.hy, physics2d::b2Vec2(b.x, b.y), 0.0f);
            physics2d::b2FixtureDef def;
            def.shape = &shape;
            def.userData = colliders.back();
            manager->GetGroundBody()->CreateFixture(&def, false);
        }
        // The broad phase takes the new proxies in the first step.
        manager->GetWorld()->Step(8, 3, 0.0f);
    }
    ~EngineScene()
    {
        // The world goes first, while the colliders its fixtures point to through userData still
        // exist. The previous interface is put back before the manager is deleted, so the global
        // pointer never refers to a dead manager.
        manager->DestroyWorld();
        SetIPhysics2D(previous);
        delete manager;
        for (BenchCollider* c : colliders)
            delete c;
    }
    // Borrowed, only to be restored; the manager and the colliders are owned here.
    IPhysics2D* previous;
    PhysicsManager2D* manager;
    std::vector<BenchCollider*> colliders;
};

// Here each box is a body of its own, with the centre in the pose and the shape around the body's
// origin.
box2d_oracle::Scene BaselineScene()
{
    box2d_oracle::Scene scene;
    scene.gravity = {0.0f, 0.0f};
    for (const BoxSpec& b : GetQueryData().boxes)
    {
        box2d_oracle::BodyDesc body;
        body.type = 0;
        body.pose = {b.x, b.y, 0.0f};
        body.shape = box2d_oracle::BoxShape(b.hx, b.hy);
        scene.bodies.push_back(body);
    }
    return scene;
}
} // namespace Physics2DQueryBenchmarkDetail

static void BM_Raycast10000_Engine(benchmark::State& state)
{
    using namespace Physics2DQueryBenchmarkDetail;
    // Building the scene also creates the shared data, so neither cost falls inside the timed
    // loop.
    EngineScene scene;
    const QueryData& data = GetQueryData();
    ContactFilter2D filter;
    dynamic_array<RaycastHit2DRecord> hits(kMemTempAlloc);
    int64_t total = 0;
    for (auto _ : state)
    {
        for (const RaySpec& r : data.rays)
        {
            hits.clear();
            total += PhysicsQuery2D::Raycast(Vector2f(r.x1, r.y1), Vector2f(r.x2, r.y2), filter, nullptr, false, hits);
        }
    }
    benchmark::DoNotOptimize(total);
    // Hits for one pass over all the rays: 6,000 hits in 3 iterations give 2,000. The baseline
    // reports the same counter, so a difference shows that the two sides found different hits.
    state.counters["hits/iteration"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Raycast10000_Engine)->Unit(benchmark::kMillisecond);

static void BM_Raycast10000_Baseline(benchmark::State& state)
{
    using namespace Physics2DQueryBenchmarkDetail;
    box2d_oracle::World world(BaselineScene());
    // The time step comes first here, while the engine's Step takes it last. At zero length
    // nothing moves.
    world.Step(0.0f, 8, 3);
    const QueryData& data = GetQueryData();
    std::vector<box2d_oracle::RayHit> hits;
    int64_t total = 0;
    for (auto _ : state)
    {
        for (const RaySpec& r : data.rays)
            total += world.RayCastAll({r.x1, r.y1}, {r.x2, r.y2}, &hits);
    }
    benchmark::DoNotOptimize(total);
    state.counters["hits/iteration"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Raycast10000_Baseline)->Unit(benchmark::kMillisecond);
