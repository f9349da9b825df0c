// The piece path search: start equal to goal, a direct link, a filter that rejects every link,
// equal routes, the start at the head; then seeded random scenes of up to 2,000 pieces joined by
// permanent links, against a breadth-first search over a plain adjacency list: the same lengths,
// valid walks, unreachable goals refused, and no physics query once every stamp is fresh.
#include <algorithm>
#include <queue>
#include <random>
#include <set>

#include "Game/Pieces/PiecePathFinder.h"
#include "Tests/Game/Pieces/PieceTestSupport.h"

namespace
{
using Brelloq::PiecePathFinder;
using namespace PieceTestSupport;

class PiecePathFinderTest : public PieceTest
{
protected:
    // One piece per name, with one point per link; links are permanent (targets) and made in the
    // order given.
    std::vector<BuiltPiece> Graph(int count, const std::vector<std::pair<int, int>>& edges)
    {
        std::vector<int> degree(count, 0);
        for (auto [u, v] : edges)
        {
            ++degree[u];
            ++degree[v];
        }
        std::vector<BuiltPiece> pieces;
        for (int i = 0; i < count; ++i)
        {
            std::vector<Vector3> offsets;
            for (int p = 0; p < degree[i]; ++p)
                offsets.push_back(Vector3(0.1f * static_cast<float>(p + 1), 0, 0));
            pieces.push_back(MakePiece("N" + std::to_string(i), Vector3(static_cast<float>(i % 50), static_cast<float>(i / 50), 0), offsets));
        }
        std::vector<int> used(count, 0);
        for (auto [u, v] : edges)
            pieces[u].points[used[u]++]->target = pieces[v].points[used[v]++];
        for (BuiltPiece& built : pieces)
            built.piece->InitializePoints();
        return pieces;
    }
    bool Find(PiecePathFinder& finder, const BuiltPiece& start, const BuiltPiece& goal, std::string& names)
    {
        mr::Ref<PiecePathFinder::PieceList> path;
        const bool found = finder.FindPath(start.piece, goal.piece, path);
        names = Names(path);
        return found;
    }
};

TEST_F(PiecePathFinderTest, EdgeCases)
{
    // S - X - G, S - Y - G, S - D (a dead end), L alone.
    std::vector<BuiltPiece> g = Graph(6, {{0, 1}, {0, 2}, {1, 3}, {2, 3}, {0, 4}});
    mr::Ref<PiecePathFinder> finder = mr::New<PiecePathFinder>(nullptr);
    std::string names;
    EXPECT_TRUE(Find(*finder, g[0], g[3], names));
    EXPECT_EQ(names, "N1 N3"); // equal routes: through the neighbour listed first
    EXPECT_TRUE(Find(*finder, g[0], g[1], names));
    EXPECT_EQ(names, "N1");
    EXPECT_EQ(finder->get_Nodes()->get_Count(), 2); // stopped at the goal's first sight
    // Start = goal: found (empty) once a neighbour links back; a piece without links cannot.
    EXPECT_TRUE(Find(*finder, g[0], g[0], names));
    EXPECT_EQ(names, "");
    EXPECT_FALSE(Find(*finder, g[5], g[5], names));
    EXPECT_EQ(names, "(none)");
    EXPECT_FALSE(Find(*finder, g[0], g[5], names));
    EXPECT_EQ(names, "(none)");
    // The start at the head.
    finder->includeStart = true;
    EXPECT_TRUE(Find(*finder, g[0], g[3], names));
    EXPECT_EQ(names, "N0 N1 N3");
    // A filter that rejects every link.
    mr::Ref<PiecePathFinder> rejecting =
        mr::New<PiecePathFinder>(mr::New<Brelloq::LinkFilter>(mr::FromLambda([](PointRef, float) { return false; })));
    EXPECT_FALSE(Find(*rejecting, g[0], g[1], names));
    EXPECT_EQ(names, "(none)");
    // A piece without a node, a missing start, and a table whose links loop.
    mr::Ref<PiecePathFinder::PieceList> path;
    EXPECT_FALSE(finder->BuildPath(g[5].piece, path));
    EXPECT_EQ(path->get_Count(), 0);
    EXPECT_FALSE(finder->FindPath(nullptr, g[0].piece, path));
    EXPECT_FALSE(path);
    EXPECT_EQ(CountLogOfType(LogType_Error), 1);
    mr::Ref<PiecePathFinder::NodeTable> looped = mr::New<PiecePathFinder::NodeTable>();
    looped->Add(g[1].piece, mr::New<Brelloq::PathNode>(1.0f, g[2].piece));
    looped->Add(g[2].piece, mr::New<Brelloq::PathNode>(1.0f, g[1].piece));
    finder->set_Nodes(looped);
    EXPECT_FALSE(finder->BuildPath(g[1].piece, path));
    EXPECT_EQ(CountLogOfType(LogType_Error), 2);
}

TEST_F(PiecePathFinderTest, RandomScenesAgreeWithAPlainBreadthFirstSearch)
{
    MainCamera(Vector3(25, 20, -50)); // sight tests cast rays (scripted: nothing hit)
    std::mt19937 random(1220u);
    for (int count : {40, 300, 2000})
    {
        SCOPED_TRACE(count);
        // Two halves that never meet; degrees from 1 to 6 within each.
        const int split = count * 9 / 10;
        std::vector<std::pair<int, int>> edges;
        std::set<std::pair<int, int>> seen;
        std::vector<int> degree(count, 0);
        for (int u = 0; u < count; ++u)
        {
            const int lo = u < split ? 0 : split, hi = u < split ? split : count;
            const int wanted = 1 + static_cast<int>(random() % 6);
            for (int attempt = 0; attempt < 20 && degree[u] < wanted; ++attempt)
            {
                const int v = lo + static_cast<int>(random() % static_cast<unsigned>(hi - lo));
                if (v == u || degree[v] >= 6 || seen.count({std::min(u, v), std::max(u, v)}))
                    continue;
                seen.insert({std::min(u, v), std::max(u, v)});
                edges.push_back({u, v});
                ++degree[u];
                ++degree[v];
            }
        }
        std::vector<BuiltPiece> g = Graph(count, edges);
        std::vector<std::vector<int>> adjacency(count);
        for (auto [u, v] : edges)
        {
            adjacency[u].push_back(v);
            adjacency[v].push_back(u);
        }
        std::map<mr::Object*, int> indexOf;
        for (int i = 0; i < count; ++i)
            indexOf[g[i].piece.ObjectStart()] = i;
        // Every stamp fresh: each piece's links asked once in this version.
        for (BuiltPiece& built : g)
            built.piece->GetLinkedPieces(nullptr, false);
        const int raysBefore = ScriptedRays::allCalls + ScriptedRays::singleCalls;
        const size_t linkerBefore = GameFixture::CountingLinker::calls.size();
        EXPECT_GT(raysBefore, 0); // the first queries did cast

        mr::Ref<PiecePathFinder> finder = mr::New<PiecePathFinder>(nullptr);
        for (int query = 0; query < 30; ++query)
        {
            const int s = static_cast<int>(random() % static_cast<unsigned>(count));
            const int t = static_cast<int>(random() % static_cast<unsigned>(count));
            if (s == t)
                continue;
            std::vector<int> distance(count, -1);
            std::queue<int> open;
            distance[s] = 0;
            open.push(s);
            while (!open.empty())
            {
                const int u = open.front();
                open.pop();
                for (int v : adjacency[u])
                    if (distance[v] < 0)
                    {
                        distance[v] = distance[u] + 1;
                        open.push(v);
                    }
            }
            mr::Ref<PiecePathFinder::PieceList> path;
            const bool found = finder->FindPath(g[s].piece, g[t].piece, path);
            ASSERT_EQ(found, distance[t] >= 0) << s << " -> " << t;
            if (!found)
            {
                ASSERT_FALSE(path);
                continue;
            }
            ASSERT_EQ(path->get_Count(), distance[t]);
            int at = s;
            for (int32_t i = 0; i < path->get_Count(); ++i)
            {
                const int next = indexOf.at(path->get_Item(i).ObjectStart());
                ASSERT_NE(std::find(adjacency[at].begin(), adjacency[at].end(), next), adjacency[at].end());
                at = next;
            }
            ASSERT_EQ(at, t);
        }
        EXPECT_EQ(ScriptedRays::allCalls + ScriptedRays::singleCalls, raysBefore);
        EXPECT_EQ(GameFixture::CountingLinker::calls.size(), linkerBefore);
        harness.DestroyAllObjects();
        flow = Add<Brelloq::AppFlowManager>(harness.NewGameObject("Flow"), false);
        flow->proximityLinker = linker;
        MainCamera(Vector3(25, 20, -50));
    }
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
}
} // namespace
