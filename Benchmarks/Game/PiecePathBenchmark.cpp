// The piece graph's hot paths in the script harness: PiecePathFinder.FindPath across a 40 x 50
// grid of 2,000 pieces joined by permanent links, corner to corner, with every link stamp fresh
// (physics queries counted, none expected), beside a breadth-first search with path
// reconstruction over a std::vector adjacency of the same grid; one ConnectablePiece.GetLinkedPieces
// on fresh stamps, whose collector bytes per call are counted; and GeometryUtil.ClosestPointsOnLines
// over 1,000,000 inputs beside the same formula as a plain float loop.
#include <benchmark/benchmark.h>

#include <gc/gc.h>

#include <queue>
#include <random>
#include <vector>

#include "Game/App/AppFlowManager.h"
#include "Game/Geometry/GeometryUtil.h"
#include "Game/Pieces/PiecePathFinder.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Managed/OndrelEngine/PhysicsModule/Physics.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
using OndrelEngine::Vector3;
using Brelloq::ConnectablePiece;
using Brelloq::ConnectionPoint;

constexpr int kColumns = 40;
constexpr int kRows = 50;
// Cells are numbered row by row, so the corners are 0 and 1,999. The shortest way between them
// takes 39 + 49 = 88 steps.
constexpr int kPieces = kColumns * kRows;

// Global because the replacement for the raycast is passed as a plain function pointer, and such a
// lambda cannot capture anything.
int g_PiecePhysicsQueries = 0;

// Adds a script of type T to the object and returns its managed instance as a typed reference,
// which the scene uses to set fields and call methods directly.
template <class T>
mr::Ref<T> AddPieceScript(ScriptHarness::Harness& harness, GameObject& gameObject)
{
    return mr::Ref<T>::FromObject(static_cast<mr::Object*>(harness.AddScript<T>(gameObject)->GetInstance()));
}

// Goes through the object's managed wrapper, which is created if there is none yet.
mr::Ref<OndrelEngine::Transform> PieceTransformOf(GameObject& gameObject)
{
    return mr::Ref<OndrelEngine::GameObject>::FromObject(static_cast<mr::Object*>(Scripting::GetOrCreateWrapperForObject(&gameObject)))->get_transform();
}

// The grid's neighbours of cell i: right, down, left, up (those inside).
std::vector<int> GridNeighbours(int i)
{
    // Cell 85 is x = 5, y = 2 and gives 86, 125, 84, 45. The order is part of the contract:
    // GridScene uses a neighbour's position in this list as the index of the matching point.
    const int x = i % kColumns, y = i / kColumns;
    std::vector<int> out;
    if (x + 1 < kColumns)
        out.push_back(i + 1);
    if (y + 1 < kRows)
        out.push_back(i + kColumns);
    if (x > 0)
        out.push_back(i - 1);
    if (y > 0)
        out.push_back(i - kColumns);
    return out;
}

// The grid as a scene: a collider object per cell with the piece on its child and one point per
// neighbour; each neighbour pair joined by a permanent link (a target). The flow manager has no
// proximity linker, so stale points make no transient links (no physics, no camera) and the
// search walks the permanent links alone.
struct GridScene
{
    // Declared first, so it is built before the other members and destroyed after them; the
    // references and the replaced call below depend on its runtime.
    ScriptHarness::Harness harness{{"Game.dll"}};
    // Stands in for the engine's raycast: it counts the call and reports no hits, so an unexpected
    // query shows up in the counter and finds nothing.
    ScriptingTestHarness::FakeInternalCall all{"OndrelEngine.Physics::INTERNAL_CALL_RaycastAll", +[](Vector3&, Vector3&, float, int32_t, int32_t) {
        ++g_PiecePhysicsQueries;
        return mr::Array<OndrelEngine::RaycastHit>::New(0);
    }};
    mr::Ref<Brelloq::AppFlowManager> flow;
    std::vector<mr::Ref<ConnectablePiece>> pieces;

    GridScene()
    {
        flow = mr::Ref<Brelloq::AppFlowManager>::FromObject(
            static_cast<mr::Object*>(harness.AddScript<Brelloq::AppFlowManager>(harness.NewGameObject("Flow"), false)->GetInstance()));
        flow->proximityLinker = nullptr;
        // points[i][n] is the point of cell i towards GridNeighbours(i)[n]. The links are made in
        // a second pass, since a point's partner may belong to a piece that does not exist yet.
        std::vector<std::vector<mr::Ref<ConnectionPoint>>> points(kPieces);
        for (int i = 0; i < kPieces; ++i)
        {
            GameObject& collider = harness.NewGameObject("Cell");
            GameObject& pieceObject = harness.NewGameObject("Piece");
            PieceTransformOf(pieceObject)->SetParent(PieceTransformOf(collider), false);
            mr::Ref<ConnectablePiece> piece = AddPieceScript<ConnectablePiece>(harness, pieceObject);
            const std::vector<int> near = GridNeighbours(i);
            // Two points for a corner, three for an edge cell and four for an inner one.
            piece->points = mr::Array<mr::Ref<ConnectionPoint>>::New(static_cast<int64_t>(near.size()));
            for (size_t n = 0; n < near.size(); ++n)
            {
                GameObject& pointObject = harness.NewGameObject("Point");
                PieceTransformOf(pointObject)->SetParent(PieceTransformOf(pieceObject), false);
                mr::Ref<ConnectionPoint> point = AddPieceScript<ConnectionPoint>(harness, pointObject);
                piece->points[static_cast<int64_t>(n)] = point;
                points[static_cast<size_t>(i)].push_back(point);
            }
            pieces.push_back(piece);
        }
        // The point of i towards j is at the index of j among i's neighbours.
        for (int i = 0; i < kPieces; ++i)
        {
            const std::vector<int> near = GridNeighbours(i);
            for (size_t n = 0; n < near.size(); ++n)
            {
                const int j = near[n];
                // Each pair is handled once, from its lower cell, so only that side's point gets a
                // target.
                if (j < i)
                    continue;
                const std::vector<int> back = GridNeighbours(j);
                // Neighbourhood is mutual, so the search for i always succeeds. For i = 0 and j =
                // 1 the list of 1 is 2, 41, 0, which gives m = 2: point 0 of cell 0 targets point
                // 2 of cell 1.
                const size_t m = static_cast<size_t>(std::find(back.begin(), back.end(), i) - back.begin());
                points[static_cast<size_t>(i)][n]->target = points[static_cast<size_t>(j)][m];
            }
        }
        // Runs after all targets are set and finishes for the whole grid before the first query
        // below, so no piece is asked for its links while a neighbour is still uninitialised.
        for (mr::Ref<ConnectablePiece>& piece : pieces)
            piece->InitializePoints();
        for (mr::Ref<ConnectablePiece>& piece : pieces)
            piece->GetLinkedPieces(nullptr, false); // every stamp fresh
    }
    ~GridScene()
    {
        // The references are dropped before the objects they point to are destroyed.
        pieces.clear();
        flow = nullptr;
        harness.DestroyAllObjects();
    }
};

void BM_FindPath2000Grid_Engine(benchmark::State& state)
{
    ConsoleCapture quiet;
    GridScene scene;
    mr::Ref<Brelloq::PiecePathFinder> finder = mr::New<Brelloq::PiecePathFinder>(nullptr);
    // Reset after the scene is built, so that queries made during setup do not count.
    g_PiecePhysicsQueries = 0;
    int64_t steps = 0;
    for (auto _ : state)
    {
        mr::Ref<Brelloq::PiecePathFinder::PieceList> path;
        finder->FindPath(scene.pieces.front(), scene.pieces.back(), path);
        // A missing path counts as -1, so a search that fails in each pass reports -1 steps
        // instead of passing as a short path.
        steps += path ? path->get_Count() : -1;
    }
    state.counters["steps"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
    // The total over all passes, unlike the steps, which are an average per pass.
    state.counters["physicsQueries"] = g_PiecePhysicsQueries;
}
BENCHMARK(BM_FindPath2000Grid_Engine)->Unit(benchmark::kMicrosecond);

void BM_FindPath2000Grid_Baseline(benchmark::State& state)
{
    std::vector<std::vector<int>> adjacency(kPieces);
    // The same neighbour lists in the same order as the scene's points, prepared outside the
    // timing.
    for (int i = 0; i < kPieces; ++i)
        adjacency[static_cast<size_t>(i)] = GridNeighbours(i);
    int64_t steps = 0;
    std::vector<int> previous(kPieces);
    std::vector<int> path;
    for (auto _ : state)
    {
        // Here -2 means not reached yet, -1 marks the start, and any other value is the cell from
        // which this one was reached.
        std::fill(previous.begin(), previous.end(), -2);
        std::queue<int> open;
        previous[0] = -1;
        open.push(0);
        const int goal = kPieces - 1;
        // Ends as soon as the goal has a predecessor; breadth-first order makes that first route a
        // shortest one.
        while (!open.empty() && previous[goal] == -2)
        {
            const int u = open.front();
            open.pop();
            for (int v : adjacency[static_cast<size_t>(u)])
                if (previous[static_cast<size_t>(v)] == -2)
                {
                    // Marked when queued and not when taken out, so a cell reachable from two
                    // sides enters the queue once.
                    previous[static_cast<size_t>(v)] = u;
                    open.push(v);
                }
        }
        path.clear();
        // Follows the predecessors back from the goal and stops at the start, whose mark is
        // negative. The start itself is left out, so the path holds 88 cells.
        for (int at = goal; previous[static_cast<size_t>(at)] >= 0; at = previous[static_cast<size_t>(at)])
            path.push_back(at);
        // The walk collected the cells from goal to start; this puts them in travel order.
        std::reverse(path.begin(), path.end());
        benchmark::DoNotOptimize(path.data());
        steps += static_cast<int64_t>(path.size());
    }
    state.counters["steps"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FindPath2000Grid_Baseline)->Unit(benchmark::kMicrosecond);

// One piece's linked pieces on fresh stamps: the collector bytes per call (the result list only).
void BM_GetLinkedPiecesFresh(benchmark::State& state)
{
    ConsoleCapture quiet;
    GridScene scene;
    // Cell 1,020, at x = 20 and y = 25, lies inside the grid and so has all four neighbours.
    mr::Ref<ConnectablePiece> middle = scene.pieces[static_cast<size_t>(kPieces / 2 + kColumns / 2)];
    // One call ahead of the count, so that anything allocated only the first time is not charged
    // to the measured calls.
    middle->GetLinkedPieces(nullptr, false);
    // The collector's running total of allocated bytes. It only grows, so the difference covers
    // everything allocated during the loop, even if a collection happens in between.
    const size_t before = GC_get_total_bytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(middle->GetLinkedPieces(nullptr, false).ObjectStart());
    state.counters["collectorBytesPerCall"] = static_cast<double>(GC_get_total_bytes() - before) / static_cast<double>(state.iterations());
}
// No unit is set, so the time is shown in nanoseconds, which suits a single short call.
BENCHMARK(BM_GetLinkedPiecesFresh);

struct PieceLineInputs
{
    // Four parallel arrays: index i gives a point and a direction for each of two lines.
    std::vector<Vector3> p1, d1, p2, d2;
    PieceLineInputs()
    {
        // The fixed seed gives the same million inputs in each run of a build, so timings from
        // separate runs can be compared.
        std::mt19937 random(42u);
        std::uniform_real_distribution<float> range(-10.0f, 10.0f);
        for (int i = 0; i < 1000000; ++i)
        {
            p1.emplace_back(range(random), range(random), range(random));
            d1.emplace_back(range(random), range(random), range(random));
            p2.emplace_back(range(random), range(random), range(random));
            d2.emplace_back(range(random), range(random), range(random));
        }
    }
};
const PieceLineInputs& Lines()
{
    // Built on the first call, which both benchmarks make before their loops, so the generation is
    // not timed.
    static const PieceLineInputs inputs;
    return inputs;
}

void BM_ClosestPointsOnLines1M_Engine(benchmark::State& state)
{
    const PieceLineInputs& in = Lines();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (size_t i = 0; i < in.p1.size(); ++i)
        {
            Vector3 a, b;
            // The points are used only when the call reports success, as the baseline skips pairs
            // with a zero denominator.
            if (Brelloq::GeometryUtil::ClosestPointsOnLines(a, b, in.p1[i], in.d1[i], in.p2[i], in.d2[i]))
                sum += a.x + a.y + a.z + b.x + b.y + b.z;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ClosestPointsOnLines1M_Engine)->Unit(benchmark::kMillisecond);

void BM_ClosestPointsOnLines1M_Baseline(benchmark::State& state)
{
    const PieceLineInputs& in = Lines();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (size_t i = 0; i < in.p1.size(); ++i)
        {
            // Each vector is read as three floats through the address of x, which relies on y and
            // z following it directly.
            const float* p1 = &in.p1[i].x;
            const float* d1 = &in.d1[i].x;
            const float* p2 = &in.p2[i].x;
            const float* d2 = &in.d2[i].x;
            // Dot products of the directions. With d1 = (1,0,0) and d2 = (0,1,0), a = 1, b = 0, e
            // = 1 and den = 1.
            const float a = d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2];
            const float b = d1[0] * d2[0] + d1[1] * d2[1] + d1[2] * d2[2];
            const float e = d2[0] * d2[0] + d2[1] * d2[1] + d2[2] * d2[2];
            const float den = a * e - b * b;
            // Parallel lines, or a direction of zero length, give a zero denominator and have no
            // single closest pair; skipping them avoids the division.
            if (den == 0.0f)
                continue;
            const float r[3] = {p1[0] - p2[0], p1[1] - p2[1], p1[2] - p2[2]};
            const float c = d1[0] * r[0] + d1[1] * r[1] + d1[2] * r[2];
            const float f = d2[0] * r[0] + d2[1] * r[1] + d2[2] * r[2];
            // Distances along each line in units of its direction. Continuing the example with p1
            // at the origin and p2 = (3,4,5): r = (-3,-4,-5), c = -3, f = -4, so s = 3 and t = -4.
            // The closest points are (3,0,0) and (3,0,5).
            const float s = (b * f - e * c) / den, t = (a * f - b * c) / den;
            // Adds all six coordinates, as the engine loop does, so none of the arithmetic can be
            // dropped as unused. The example adds 11.
            sum += (p1[0] + d1[0] * s) + (p1[1] + d1[1] * s) + (p1[2] + d1[2] * s) + (p2[0] + d2[0] * t) + (p2[1] + d2[1] * t) + (p2[2] + d2[2] * t);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ClosestPointsOnLines1M_Baseline)->Unit(benchmark::kMillisecond);
} // namespace
