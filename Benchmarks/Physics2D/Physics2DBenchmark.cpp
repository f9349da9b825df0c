// The 2D rigid-body engine's box tree queries, polygon collision and warm-started distance, each
// beside the same work done by an independent library of the same family (its own call, in
// process, on the same data).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Modules/Physics2D/Engine/b2Collision.h"
#include "Modules/Physics2D/Engine/b2Distance.h"
#include "Modules/Physics2D/Engine/b2DynamicTree.h"
#include "Modules/Physics2D/Engine/b2PolygonShape.h"
#include "Tests/Modules/Physics2D/Box2DOracle.h"

namespace physics2d
{
namespace Physics2DBenchmarkDetail
{
// Each query meets about 4 boxes: positions span 200 by 200 and sizes average about 2, so 10000 *
// 4.1 * 4.1 / 40000 is near 4.2. Changing the box count or the ranges below changes how much of
// the time goes to hits rather than to tree descent.
constexpr int kTreeBoxes = 10000;
constexpr int kTreeQueries = 100000;
constexpr int kPairs = 10000;

struct TreeData
{
    std::vector<box2d_oracle::Box> boxes;
    std::vector<box2d_oracle::Box> queries;
};

// Built on the first call and kept until the program ends, so the two tree benchmarks query
// identical boxes. The fixed seed repeats the data from run to run of one build, and adding or
// reordering a draw changes every later value.
const TreeData& GetTreeData()
{
    static const TreeData data = [] {
        TreeData d;
        std::mt19937 engine(17);
        std::uniform_real_distribution<float> position(-100.0f, 100.0f), size(0.1f, 4.0f);
        for (int i = 0; i < kTreeBoxes; ++i)
        {
            float x = position(engine), y = position(engine);
            // The upper corner is the lower corner plus a size of at least 0.1, so lower never
            // exceeds upper and no box is empty. Position -3 with size 2.5 spans -3 to -0.5.
            d.boxes.push_back({x, y, x + size(engine), y + size(engine)});
        }
        for (int i = 0; i < kTreeQueries; ++i)
        {
            float x = position(engine), y = position(engine);
            d.queries.push_back({x, y, x + size(engine), y + size(engine)});
        }
        return d;
    }();
    return data;
}

b2AABB ToBox(const box2d_oracle::Box& b)
{
    return b2AABB{b2Vec2(b.lx, b.ly), b2Vec2(b.ux, b.uy)};
}

// Receiver for the engine tree's Query, which calls QueryCallback for each proxy it finds.
// Returning true keeps the search going; false would end it at the first hit and the count would
// no longer cover all matches.
struct CountingQuery
{
    int count = 0;
    bool QueryCallback(int32) { ++count; return true; }
};

// Parallel arrays in which index i describes one pair throughout: the engine shapes and
// transforms, and the same geometry as descriptions and poses for the other library. All eight
// must grow together.
struct PairData
{
    std::vector<b2PolygonShape> a, b;
    std::vector<b2Transform> xfA, xfB;
    std::vector<box2d_oracle::ShapeDesc> descA, descB;
    std::vector<box2d_oracle::Pose> poseA, poseB;
};

box2d_oracle::ShapeDesc DescribeBox(const b2PolygonShape& polygon)
{
    box2d_oracle::ShapeDesc d;
    d.type = 2;
    d.radius = polygon.m_radius;
    d.count = polygon.m_count;
    // Copies just the vertices and normals in use, four for a box. The centroid and radius are
    // carried over as well, so the other library gets the engine's computed shape instead of
    // deriving its own.
    for (int i = 0; i < polygon.m_count; ++i)
    {
        d.v[i] = {polygon.m_vertices[i].x, polygon.m_vertices[i].y};
        d.n[i] = {polygon.m_normals[i].x, polygon.m_normals[i].y};
    }
    d.centroid = {polygon.m_centroid.x, polygon.m_centroid.y};
    return d;
}

// Random boxes, each pair overlapping (centres closer than the smaller half extent).
const PairData& GetPairData()
{
    static const PairData data = [] {
        PairData d;
        std::mt19937 engine(29);
        std::uniform_real_distribution<float> extent(0.25f, 1.5f), angle(-3.1415927f, 3.1415927f),
            position(-50.0f, 50.0f), offset(-0.2f, 0.2f);
        for (int i = 0; i < kPairs; ++i)
        {
            b2PolygonShape a, b;
            a.SetAsBox(extent(engine), extent(engine));
            b.SetAsBox(extent(engine), extent(engine));
            box2d_oracle::Pose pa{position(engine), position(engine), angle(engine)};
            // Each offset is at most 0.2 per axis, so centres are at most about 0.283 apart. Every
            // half extent is at least 0.25, so the circles inscribed in the two boxes reach 0.5
            // together and the boxes overlap at any angle.
            box2d_oracle::Pose pb{pa.x + offset(engine), pa.y + offset(engine), angle(engine)};
            b2Transform xfA, xfB;
            xfA.Set(b2Vec2(pa.x, pa.y), pa.angle);
            xfB.Set(b2Vec2(pb.x, pb.y), pb.angle);
            d.a.push_back(a);
            d.b.push_back(b);
            d.xfA.push_back(xfA);
            d.xfB.push_back(xfB);
            d.descA.push_back(DescribeBox(a));
            d.descB.push_back(DescribeBox(b));
            d.poseA.push_back(pa);
            d.poseB.push_back(pb);
        }
        return d;
    }();
    return data;
}
} // namespace Physics2DBenchmarkDetail

static void BM_TreeQuery_Engine(benchmark::State& state)
{
    const auto& data = Physics2DBenchmarkDetail::GetTreeData();
    b2DynamicTree tree;
    for (const auto& box : data.boxes)
        tree.CreateProxy(Physics2DBenchmarkDetail::ToBox(box), nullptr);
    // Tree building and box conversion happen before the timed loop, so only queries are measured.
    // One iteration runs all 100000 of them: a reported 10 ms means 100 ns per query.
    std::vector<b2AABB> queries;
    for (const auto& box : data.queries)
        queries.push_back(Physics2DBenchmarkDetail::ToBox(box));
    for (auto _ : state)
    {
        Physics2DBenchmarkDetail::CountingQuery query;
        for (const b2AABB& box : queries)
            tree.Query(&query, box);
        benchmark::DoNotOptimize(query.count);
    }
}
BENCHMARK(BM_TreeQuery_Engine)->Unit(benchmark::kMillisecond);

static void BM_TreeQuery_Baseline(benchmark::State& state)
{
    const auto& data = Physics2DBenchmarkDetail::GetTreeData();
    box2d_oracle::Tree tree(data.boxes);
    for (auto _ : state)
    {
        // Starts from zero in each iteration, as the engine version does, and the total is handed
        // to DoNotOptimize so the queries cannot be dropped as unused.
        int count = 0;
        for (const auto& box : data.queries)
            count += tree.CountQuery(box);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_TreeQuery_Baseline)->Unit(benchmark::kMillisecond);

static void BM_CollidePolygons_Engine(benchmark::State& state)
{
    const auto& d = Physics2DBenchmarkDetail::GetPairData();
    for (auto _ : state)
    {
        int points = 0;
        for (int i = 0; i < Physics2DBenchmarkDetail::kPairs; ++i)
        {
            b2Manifold m;
            CollidePolygons(&m, &d.a[i], d.xfA[i], &d.b[i], d.xfB[i]);
            // Adding up the contact points makes each manifold's result matter to the final sum,
            // which keeps the compiler from discarding the calls.
            points += m.pointCount;
        }
        benchmark::DoNotOptimize(points);
    }
}
BENCHMARK(BM_CollidePolygons_Engine)->Unit(benchmark::kMicrosecond);

static void BM_CollidePolygons_Baseline(benchmark::State& state)
{
    const auto& d = Physics2DBenchmarkDetail::GetPairData();
    box2d_oracle::PolygonPairs pairs(d.descA, d.poseA, d.descB, d.poseB);
    for (auto _ : state)
        benchmark::DoNotOptimize(pairs.CollideAll());
}
BENCHMARK(BM_CollidePolygons_Baseline)->Unit(benchmark::kMicrosecond);

static void BM_DistanceWarm_Engine(benchmark::State& state)
{
    const auto& d = Physics2DBenchmarkDetail::GetPairData();
    std::vector<b2DistanceInput> inputs(Physics2DBenchmarkDetail::kPairs);
    // One cache per pair, kept outside the timed loop. Distance reads and updates it, so the first
    // iteration starts cold and later ones start from the simplex found before. Moving the caches
    // inside the loop would measure cold starts instead.
    std::vector<b2SimplexCache> caches(Physics2DBenchmarkDetail::kPairs);
    for (int i = 0; i < Physics2DBenchmarkDetail::kPairs; ++i)
    {
        // The proxy may refer to the shape's own vertices, so the shapes have to outlive the
        // inputs; they live in the static pair data.
        inputs[i].proxyA.Set(&d.a[i], 0);
        inputs[i].proxyB.Set(&d.b[i], 0);
        inputs[i].transformA = d.xfA[i];
        inputs[i].transformB = d.xfB[i];
        inputs[i].useRadii = true;
        // A count of zero marks the cache as empty, so the first call picks its own starting
        // simplex and does not read stale indices.
        caches[i].count = 0;
        caches[i].metric = 0.0f;
    }
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < Physics2DBenchmarkDetail::kPairs; ++i)
        {
            b2DistanceOutput output;
            Distance(&output, &caches[i], &inputs[i]);
            sum += output.distance;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_DistanceWarm_Engine)->Unit(benchmark::kMicrosecond);

static void BM_DistanceWarm_Baseline(benchmark::State& state)
{
    const auto& d = Physics2DBenchmarkDetail::GetPairData();
    // Constructed once, outside the loop, so the cost of converting the descriptions and poses is
    // not part of the measured time.
    box2d_oracle::PolygonPairs pairs(d.descA, d.poseA, d.descB, d.poseB);
    for (auto _ : state)
        benchmark::DoNotOptimize(pairs.DistanceAll());
}
BENCHMARK(BM_DistanceWarm_Baseline)->Unit(benchmark::kMicrosecond);
} // namespace physics2d
