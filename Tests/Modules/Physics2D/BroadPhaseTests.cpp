/*
 * Checks the dynamic tree and the broad phase built on top of it, partly against hand-computed
 * values and partly against the reference library. Proxies carry small integers as user data, and
 * collector objects turn the callbacks back into lists of those integers that the tests can
 * compare. The tree tests cover node reuse, fat boxes, ray callback results, balance and
 * non-finite input, then compare random queries and ray casts with the reference. The last test
 * follows the broad phase's move buffer through creating, moving, touching and destroying proxies,
 * and checks which pairs each update reports.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "Modules/Physics2D/Engine/b2BroadPhase.h"
#include "Tests/Modules/Physics2D/Physics2DTestSupport.h"

namespace physics2d
{
namespace BroadPhaseTestsDetail
{
b2AABB Box(float lx, float ly, float ux, float uy)
{
    return b2AABB{b2Vec2(lx, ly), b2Vec2(ux, uy)};
}

// Carries an integer in the user data pointer; it is never dereferenced, and Untag reverses it.
void* Tag(intptr_t value)
{
    return reinterpret_cast<void*>(value);
}

intptr_t Untag(void* p)
{
    return reinterpret_cast<intptr_t>(p);
}

// Receives the pairs from UpdatePairs and keeps them in the order of arrival, so tests can check
// order and duplicates as well as content.
struct PairRecorder
{
    std::vector<std::pair<intptr_t, intptr_t>> pairs;
    void AddPair(void* a, void* b) { pairs.emplace_back(Untag(a), Untag(b)); }
};

struct TreeCollector
{
    explicit TreeCollector(const b2DynamicTree* treeIn) : tree(treeIn) {}
    const b2DynamicTree* tree;
    std::vector<int> indices;
    // Selects the ray callback's answer by its sign: negative ignores the leaf, zero stops the
    // cast, and any positive value continues with the ray unclipped, whatever its size.
    float rayValue = 1.0f;
    bool QueryCallback(int32 proxyId)
    {
        indices.push_back(static_cast<int>(Untag(tree->GetUserData(proxyId))));
        return true;
    }
    float RayCastCallback(const b2RayCastInput& input, int32 proxyId)
    {
        QueryCallback(proxyId);
        return rayValue < 0.0f ? rayValue : (rayValue == 0.0f ? 0.0f : input.maxFraction);
    }
};

// Takes a copy, so the collector's own list keeps its traversal order.
std::vector<int> Sorted(std::vector<int> v)
{
    std::sort(v.begin(), v.end());
    return v;
}
} // namespace BroadPhaseTestsDetail

TEST(b2DynamicTree, NodePoolAndFatBoxes)
{
    using BroadPhaseTestsDetail::Box;
    b2DynamicTree tree;
    EXPECT_EQ(tree.GetNodeCapacity(), 16);
    int32 first = tree.CreateProxy(Box(0, 0, 1, 1), nullptr);
    EXPECT_EQ(first, 0);
    const b2AABB& fat = tree.GetFatAABB(first);
    // A fat box extends the given one by 0.1 on each side, so 0 becomes -0.1 and 1 becomes 1.1.
    EXPECT_NEAR(fat.lowerBound.x, -0.1f, 1e-7f);
    EXPECT_NEAR(fat.upperBound.y, 1.1f, 1e-7f);

    // Nodes come from the free list in index order; the ninth leaf needs the seventeenth node.
    std::vector<int32> ids{first};
    for (int i = 1; i < 9; ++i)
        ids.push_back(tree.CreateProxy(Box(2.0f * i, 0, 2.0f * i + 1, 1), nullptr));
    EXPECT_EQ(ids[1], 1); // its parent took node 2
    EXPECT_EQ(ids[2], 3);
    // Nine leaves need eight parents, and 17 nodes are one more than the initial 16, so the pool
    // doubles to 32.
    EXPECT_EQ(tree.GetNodeCount(), 17);
    EXPECT_EQ(tree.GetNodeCapacity(), 32);
    EXPECT_TRUE(tree.Validate());

    // A freed leaf (and its parent) head the free list again.
    tree.DestroyProxy(ids[4]);
    EXPECT_TRUE(tree.Validate());
    int32 reused = tree.CreateProxy(Box(50, 50, 51, 51), nullptr);
    EXPECT_EQ(reused, ids[4]);
    EXPECT_TRUE(tree.Validate());

    // Moves inside the fat box change nothing; a move out stretches by twice the displacement.
    EXPECT_FALSE(tree.MoveProxy(first, Box(0.05f, 0.05f, 1.05f, 1.05f), b2Vec2(0.05f, 0.05f)));
    EXPECT_TRUE(tree.MoveProxy(first, Box(0.5f, -0.5f, 1.5f, 0.5f), b2Vec2(0.5f, -0.5f)));
    const b2AABB& moved = tree.GetFatAABB(first);
    EXPECT_NEAR(moved.lowerBound.x, 0.4f, 1e-6f);
    // The new box ends at 1.5; the margin adds 0.1 and twice the displacement of 0.5 adds 1.0,
    // giving 2.6. Only the side facing the motion is stretched, so the lower x is just 0.5 - 0.1 =
    // 0.4. In y the motion is negative and the lower side stretches instead.
    EXPECT_NEAR(moved.upperBound.x, 1.6f + 1.0f, 1e-6f);
    EXPECT_NEAR(moved.lowerBound.y, -0.6f - 1.0f, 1e-6f);
    EXPECT_NEAR(moved.upperBound.y, 0.6f, 1e-6f);
    EXPECT_TRUE(tree.Validate());
}

TEST(b2DynamicTree, QueriesAndRayCastCallbacks)
{
    using BroadPhaseTestsDetail::Box;
    b2DynamicTree tree;
    // A row of unit boxes along x, 2 apart.
    for (int i = 0; i < 10; ++i)
        tree.CreateProxy(Box(2.0f * i, 0, 2.0f * i + 1, 1), BroadPhaseTestsDetail::Tag(i));

    BroadPhaseTestsDetail::TreeCollector touching(&tree);
    // Touches the fat box of box 0 (upper x 1.1) exactly.
    tree.Query(&touching, Box(1.1f, 0.5f, 1.5f, 0.6f));
    // Touching edges count as overlap. The fat box of box 1 starts at 1.9, beyond the query's end
    // at 1.5, so only box 0 is found.
    EXPECT_EQ(touching.indices, std::vector<int>{0});

    // Runs at half height from before the first box to past the last, which ends at x = 19, so it
    // crosses all ten.
    b2RayCastInput ray{b2Vec2(-1, 0.5f), b2Vec2(30, 0.5f), 1.0f};
    BroadPhaseTestsDetail::TreeCollector all(&tree);
    tree.RayCast(&all, ray);
    EXPECT_EQ(BroadPhaseTestsDetail::Sorted(all.indices), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

    BroadPhaseTestsDetail::TreeCollector ignoring(&tree);
    ignoring.rayValue = -1.0f;
    tree.RayCast(&ignoring, ray);
    // Ignoring a leaf neither shortens nor ends the ray, so all ten are still visited.
    EXPECT_EQ(ignoring.indices.size(), 10u);

    BroadPhaseTestsDetail::TreeCollector stopping(&tree);
    stopping.rayValue = 0.0f;
    tree.RayCast(&stopping, ray);
    // Only the count is checked, because which leaf comes first depends on the shape of the tree.
    EXPECT_EQ(stopping.indices.size(), 1u);

    // A ray passing beside every box (separating axis) reports nothing.
    BroadPhaseTestsDetail::TreeCollector beside(&tree);
    tree.RayCast(&beside, b2RayCastInput{b2Vec2(-1, 3), b2Vec2(30, 2.0f), 1.0f});
    EXPECT_TRUE(beside.indices.empty());
}

TEST(b2DynamicTree, SortedInsertionStaysBalanced)
{
    b2DynamicTree tree;
    const int n = 10000;
    // Boxes arriving in order along one axis are the hard case: without rebalancing, each could
    // deepen the same side. The bound for 10000 leaves is 2 * log2(10000), cut to 26.
    for (int i = 0; i < n; ++i)
        tree.CreateProxy(BroadPhaseTestsDetail::Box(float(i), 0, float(i) + 0.5f, 0.5f), nullptr);
    EXPECT_LE(tree.GetHeight(), static_cast<int32>(2.0 * std::log2(double(n))));
    EXPECT_TRUE(tree.Validate());
}

TEST(b2DynamicTree, NonFiniteBoxesStayOutOfQueries)
{
    using BroadPhaseTestsDetail::Box;
    physics2d_test::ErrorLogCounter errors;
    b2DynamicTree tree;
    std::vector<int32> good;
    for (int i = 0; i < 20; ++i)
    {
        good.push_back(tree.CreateProxy(Box(float(i), 0, float(i) + 1, 1), BroadPhaseTestsDetail::Tag(i)));
        // Bad boxes alternate with good ones, so a NaN that spread into the bounds of a shared
        // parent would make good leaves vanish from the query below.
        tree.CreateProxy(Box(NAN, 0, 1, NAN), BroadPhaseTestsDetail::Tag(100 + i));
    }
    int32 infinite = tree.CreateProxy(Box(-INFINITY, -INFINITY, INFINITY, INFINITY), BroadPhaseTestsDetail::Tag(200));
    // One error for each of the 20 NaN boxes and one for the infinite box.
    EXPECT_EQ(errors.Errors(), 21);
    EXPECT_TRUE(tree.Validate());

    BroadPhaseTestsDetail::TreeCollector everything(&tree);
    tree.Query(&everything, Box(-1000, -1000, 1000, 1000));
    EXPECT_EQ(everything.indices.size(), 20u);
    BroadPhaseTestsDetail::TreeCollector nanQuery(&tree);
    tree.Query(&nanQuery, Box(NAN, NAN, NAN, NAN));
    EXPECT_TRUE(nanQuery.indices.empty());
    BroadPhaseTestsDetail::TreeCollector nanRay(&tree);
    tree.RayCast(&nanRay, b2RayCastInput{b2Vec2(NAN, 0), b2Vec2(10, 0.5f), 1.0f});
    EXPECT_TRUE(nanRay.indices.empty());

    // A NaN displacement and then a sound move: the proxy comes back.
    EXPECT_TRUE(tree.MoveProxy(good[3], Box(3, 2, 4, 3), b2Vec2(NAN, 0)));
    EXPECT_TRUE(tree.MoveProxy(good[3], Box(3, 5, 4, 6), b2Vec2(0, 5)));
    tree.MoveProxy(infinite, Box(0, 0, 1, 1), b2Vec2(0, 0));
    BroadPhaseTestsDetail::TreeCollector afterMoves(&tree);
    tree.Query(&afterMoves, Box(-1000, -1000, 1000, 1000));
    // The 20 good proxies, including the one moved twice, plus the formerly infinite one, which
    // now has a finite box. The NaN proxies were never moved and stay out.
    EXPECT_EQ(afterMoves.indices.size(), 21u);
    EXPECT_TRUE(tree.Validate());
}

TEST(b2DynamicTree, MatchesReferenceQueriesAndRayCasts)
{
    // The fixed seed repeats the same boxes and queries on every run, so a failing q can be
    // reproduced.
    physics2d_test::Random random(71);
    std::vector<box2d_oracle::Box> boxes;
    b2DynamicTree tree;
    for (int i = 0; i < 2000; ++i)
    {
        float x = random.Uniform(-100, 100), y = random.Uniform(-100, 100);
        float w = random.Uniform(0.1f, 4), h = random.Uniform(0.1f, 4);
        // Both trees get corners from the same float expressions, so a mismatch cannot come from
        // different rounding of the input.
        boxes.push_back({x, y, x + w, y + h});
        tree.CreateProxy(BroadPhaseTestsDetail::Box(x, y, x + w, y + h), BroadPhaseTestsDetail::Tag(i));
    }
    box2d_oracle::Tree reference(boxes);

    for (int q = 0; q < 300; ++q)
    {
        // The range reaches 10 past the boxes' lower corners, so some queries lie at the rim or
        // outside, and the sizes go down to zero.
        float x = random.Uniform(-110, 110), y = random.Uniform(-110, 110);
        float w = random.Uniform(0, 20), h = random.Uniform(0, 20);
        BroadPhaseTestsDetail::TreeCollector ours(&tree);
        tree.Query(&ours, BroadPhaseTestsDetail::Box(x, y, x + w, y + h));
        std::vector<int> theirs;
        reference.Query({x, y, x + w, y + h}, &theirs);
        // The two trees may visit leaves in different orders, so the lists are sorted first.
        // Sorting keeps duplicates, so a leaf reported twice would still fail.
        ASSERT_EQ(BroadPhaseTestsDetail::Sorted(ours.indices), BroadPhaseTestsDetail::Sorted(theirs)) << q;

        b2Vec2 p1(random.Uniform(-110, 110), random.Uniform(-110, 110));
        b2Vec2 p2(random.Uniform(-110, 110), random.Uniform(-110, 110));
        float maxFraction = random.Uniform(0.2f, 1.0f);
        BroadPhaseTestsDetail::TreeCollector ourRay(&tree);
        tree.RayCast(&ourRay, b2RayCastInput{p1, p2, maxFraction});
        std::vector<int> theirRay;
        reference.RayCast({p1.x, p1.y}, {p2.x, p2.y}, maxFraction, &theirRay);
        ASSERT_EQ(BroadPhaseTestsDetail::Sorted(ourRay.indices), BroadPhaseTestsDetail::Sorted(theirRay)) << q;
    }
}

TEST(b2BroadPhase, MoveBufferAndPairs)
{
    using BroadPhaseTestsDetail::Box;
    b2BroadPhase broadPhase;
    int32 a = broadPhase.CreateProxy(Box(0, 0, 1, 1), BroadPhaseTestsDetail::Tag(10));
    int32 b = broadPhase.CreateProxy(Box(0.5f, 0.5f, 1.5f, 1.5f), BroadPhaseTestsDetail::Tag(20));
    int32 far = broadPhase.CreateProxy(Box(10, 10, 11, 11), BroadPhaseTestsDetail::Tag(30));
    EXPECT_EQ(broadPhase.GetProxyCount(), 3);
    // Creating a proxy buffers it as moved, so the first update looks for pairs for all three.
    EXPECT_EQ(broadPhase.GetMoveCount(), 3);
    EXPECT_TRUE(broadPhase.TestOverlap(a, b));
    EXPECT_FALSE(broadPhase.TestOverlap(a, far));

    // Both a and b moved: their pair is found from both sides and reported once, smaller first.
    BroadPhaseTestsDetail::PairRecorder first;
    broadPhase.UpdatePairs(&first);
    ASSERT_EQ(first.pairs.size(), 1u);
    EXPECT_EQ(first.pairs[0], std::make_pair(intptr_t(10), intptr_t(20)));
    EXPECT_EQ(broadPhase.GetMoveCount(), 0);

    // A move within the fat box buffers nothing.
    broadPhase.MoveProxy(a, Box(0.05f, 0, 1.05f, 1), b2Vec2(0.05f, 0));
    EXPECT_EQ(broadPhase.GetMoveCount(), 0);
    BroadPhaseTestsDetail::PairRecorder none;
    broadPhase.UpdatePairs(&none);
    EXPECT_TRUE(none.pairs.empty());

    // A proxy moved (twice, and touched) and then destroyed leaves no trace.
    broadPhase.MoveProxy(far, Box(0.2f, 0.2f, 1.2f, 1.2f), b2Vec2(-9.8f, -9.8f));
    broadPhase.TouchProxy(far);
    broadPhase.TouchProxy(b);
    broadPhase.TouchProxy(far);
    // One entry from the move and three from the touches: the buffer does not merge repeats.
    // Destroying the proxy drops its three entries and leaves only that of b.
    EXPECT_EQ(broadPhase.GetMoveCount(), 4);
    broadPhase.DestroyProxy(far);
    EXPECT_EQ(broadPhase.GetMoveCount(), 1);
    EXPECT_EQ(broadPhase.GetProxyCount(), 2);
    BroadPhaseTestsDetail::PairRecorder afterDestroy;
    broadPhase.UpdatePairs(&afterDestroy);
    // Touching b alone is enough to report its pair with a again, although neither box has changed
    // since the first update.
    ASSERT_EQ(afterDestroy.pairs.size(), 1u);
    EXPECT_EQ(afterDestroy.pairs[0], std::make_pair(intptr_t(10), intptr_t(20)));

    // Many overlapping movers: sorted by (A, B), each pair once, buffers grow past 16.
    b2BroadPhase crowd;
    for (int i = 0; i < 40; ++i)
        crowd.CreateProxy(Box(0.01f * i, 0, 0.01f * i + 1, 1), BroadPhaseTestsDetail::Tag(i));
    BroadPhaseTestsDetail::PairRecorder crowdPairs;
    crowd.UpdatePairs(&crowdPairs);
    // The boxes are 1 wide and the last starts at 0.39, so each overlaps every other: 40 * 39 / 2
    // = 780 pairs.
    EXPECT_EQ(crowdPairs.pairs.size(), 40u * 39u / 2u);
    EXPECT_TRUE(std::is_sorted(crowdPairs.pairs.begin(), crowdPairs.pairs.end()));
    // Comparing neighbors finds every duplicate only because the list was just shown to be sorted.
    EXPECT_TRUE(std::adjacent_find(crowdPairs.pairs.begin(), crowdPairs.pairs.end()) == crowdPairs.pairs.end());
    for (const auto& pair : crowdPairs.pairs)
        EXPECT_LT(pair.first, pair.second);
}
} // namespace physics2d
