/*
 * Pins down the draw orders of the render loops and the sort that produces them. The first tests
 * set one key at a time in a SortFixture and ask the comparators directly; later ones fill
 * fixtures with seeded random keys and compare the sorts with std::stable_sort or std::is_sorted
 * under the same comparator. Statistics returned by the sort show which method ran, and an
 * adversary tries to drive it to quadratic time. The comparators read items and nodes through a
 * context of raw pointers, so a fixture must stay alive and unresized while a sort uses it.
 */
#include "Runtime/Camera/RenderLoops/RenderQueueSort.h"

#include <string>

#include "Runtime/Camera/RenderLoops/LoopPropertyNames.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/SharedRendererData.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
// Items over nodes of their own (item i on node i unless said otherwise), all equal at first.
struct SortFixture
{
    // All-ones in sortingGroup stands for being outside any group. Since every other key starts
    // equal, a test has to set only the keys it wants to tell apart.
    explicit SortFixture(int count) : items(count), nodes(count)
    {
        for (int i = 0; i < count; ++i)
        {
            items[i] = RenderQueueItem{};
            items[i].nodeIndex = i;
            items[i].sortingGroup = 0xFFFFFFFFu;
            nodes[i] = RenderNode{};
        }
    }
    // The context points into the two vectors without copying them, so later edits to an item or
    // node are seen through a context made earlier.
    RenderQueueSortContext Context(bool buckets = false) const { return RenderQueueSortContext{items.data(), nodes.data(), buckets}; }
    // A pass names its item by index, so the comparators find its keys through the context. The
    // flags hold the first-pass bit together with the pass index.
    ForwardPassItem Pass(int item, uint32_t flags = kForwardPassFirstPass) const { return ForwardPassItem{nullptr, item, flags}; }

    std::vector<RenderQueueItem> items;
    std::vector<RenderNode> nodes;
};

// Sort distances are negated squares, so the greater value is the nearer one: distance 1 gives -1
// and distance 3 gives -9.
float Perspective(float distance)
{
    return -distance * distance;
}

// Whether each comparator puts item 0 first, then item 1 (and never both ways).
void ExpectFirst(const SortFixture& f, bool buckets, const char* what, bool opaque = true)
{
    // Items 0 and 1 are read from the fixture as it stands, so a caller must arrange its keys so
    // that item 0 is expected first.
    const RenderQueueSortContext c = f.Context(buckets);
    const RenderQueueItem &a = f.items[0], &b = f.items[1];
    EXPECT_TRUE(CompareDeferredQueueItems(c, a, b)) << what;
    EXPECT_FALSE(CompareDeferredQueueItems(c, b, a)) << what;
    EXPECT_TRUE(CompareLegacyDeferredQueueItems(c, a, b)) << what;
    if (opaque)
    {
        EXPECT_TRUE(CompareForwardOpaquePasses(c, f.Pass(0), f.Pass(1))) << what;
        EXPECT_FALSE(CompareForwardOpaquePasses(c, f.Pass(1), f.Pass(0))) << what;
    }
}
} // namespace

TEST(RenderQueueSortTest, OpaqueComparatorsTakeTheirKeysInOrder)
{
    {
        // The render queue decides before any later key (a statically batched second item).
        SortFixture f(2);
        // Only the queue favours item 0 here. Static batching and the lower material key both
        // favour item 1, so a comparator that took either of them earlier would fail.
        f.items[0].renderQueue = 2000;
        f.items[1].renderQueue = 2001;
        f.nodes[1].staticBatchInfo.subMeshCount = 1;
        f.items[1].materialKey = 0;
        f.items[0].materialKey = 5;
        ExpectFirst(f, true, "render queue");
        // The sorting key decides before the queue.
        f.items[0].sortingKey = 2;
        f.items[1].sortingKey = 1;
        // Sorting key 1 goes before 2, which reverses the result although item 0 still has the
        // lower render queue.
        EXPECT_TRUE(CompareDeferredQueueItems(f.Context(), f.items[1], f.items[0]));
    }
    {
        // Statically batched items first, then by material key, geometry id and first sub-mesh.
        SortFixture f(2);
        f.nodes[0].staticBatchInfo.subMeshCount = 2;
        f.items[1].sortDistance = Perspective(0.1f); // nearer, but not batched
        ExpectFirst(f, true, "batched first");
        // Now both nodes count as batched, so the next key decides: geometry id 3 before 4, and
        // once the ids are equal, first sub-mesh 1 before 2.
        f.nodes[1].staticBatchInfo.subMeshCount = 1;
        f.nodes[0].geometryID = 3;
        f.nodes[1].geometryID = 4;
        ExpectFirst(f, true, "geometry id");
        f.nodes[1].geometryID = 3;
        f.nodes[0].staticBatchInfo.firstSubMesh = 1;
        f.nodes[1].staticBatchInfo.firstSubMesh = 2;
        ExpectFirst(f, true, "first sub-mesh");
    }
    {
        // Distance bands: 1 before 3 whatever the lightmaps; 3 and 5 share [8, 32), so there the
        // lightmap word decides; without bands the lightmap word decides first.
        SortFixture f(2);
        f.items[0].sortDistance = Perspective(1.0f);
        f.items[1].sortDistance = Perspective(3.0f);
        f.nodes[0].lightmapIndex = 9;
        f.nodes[1].lightmapIndex = 1;
        // Lightmap 9 against 1 would put item 1 first, so the result can only come from the
        // distance band.
        ExpectFirst(f, true, "bands 1 and 3");
        f.items[0].sortDistance = Perspective(5.0f);
        std::swap(f.nodes[0].lightmapIndex, f.nodes[1].lightmapIndex);
        // The squared distances 25 and 9 both lie in [8, 32). Item 0 is the farther one and still
        // goes first, because its lightmap index is now 1 against 9.
        ExpectFirst(f, true, "one band: the lightmap word");
        f.items[0].sortDistance = Perspective(1.0f);
        ExpectFirst(f, false, "no bands: the lightmap word");
        // The realtime index is the high half of the word.
        f.nodes[0].lightmapIndex = 9;
        f.nodes[1].realtimeLightmapIndex = 1;
        // The low halves tie at 9, leaving the realtime index to decide: item 0's word is 9, item
        // 1's is 65536 + 9 = 65545.
        ExpectFirst(f, false, "realtime lightmap high half");
    }
    {
        // Material key ascending, batch key descending, then nearest first.
        SortFixture f(2);
        f.items[0].materialKey = 1;
        f.items[1].materialKey = 2;
        ExpectFirst(f, false, "material key");
        f.items[1].materialKey = 1;
        f.items[0].batchKey = 7;
        f.items[1].batchKey = 6;
        // Unlike the keys before it, the batch key sorts downwards, so 7 goes before 6.
        ExpectFirst(f, false, "batch key descending");
        f.items[1].batchKey = 7;
        f.items[0].sortDistance = -1.0f;
        f.items[1].sortDistance = -4.0f;
        ExpectFirst(f, false, "nearest first");
        // Equal: neither before the other (deferred), the legacy loop then takes subSortOrder.
        f.items[1].sortDistance = -1.0f;
        // False both ways means the items are equivalent to the deferred comparator, which
        // therefore does not look at subSortOrder or item index.
        EXPECT_FALSE(CompareDeferredQueueItems(f.Context(), f.items[0], f.items[1]));
        EXPECT_FALSE(CompareDeferredQueueItems(f.Context(), f.items[1], f.items[0]));
        // The legacy comparator takes the higher subSortOrder first: 3 on node 0 goes before 0 on
        // node 1.
        f.nodes[0].subSortOrder = 3;
        EXPECT_TRUE(CompareLegacyDeferredQueueItems(f.Context(), f.items[0], f.items[1]));
        // Forward opaque: a first pass before a later one of an equal item, then pass index, then item index.
        EXPECT_TRUE(CompareForwardOpaquePasses(f.Context(), f.Pass(1), f.Pass(0, 0)));
        // Neither pass has the first-pass bit and both belong to item 1, so pass index 0 goes
        // before 1.
        EXPECT_TRUE(CompareForwardOpaquePasses(f.Context(), f.Pass(1, 0), f.Pass(1, 1)));
        // Back to a full tie, so that only the item index is left to separate the two passes.
        f.nodes[0].subSortOrder = 0;
        EXPECT_TRUE(CompareForwardOpaquePasses(f.Context(), f.Pass(0), f.Pass(1)));
        EXPECT_FALSE(CompareForwardOpaquePasses(f.Context(), f.Pass(1), f.Pass(0)));
    }
}

TEST(RenderQueueSortTest, TransparentItemsDrawFarthestFirst)
{
    SortFixture f(3);
    // A new context is made on each call and f is captured by reference, so each check sees the
    // keys as last edited. Bands are switched on to show that they don't blur the distance order
    // here.
    const auto Before = [&](int a, int b) {
        return CompareForwardTransparentPasses(f.Context(true), f.Pass(a), f.Pass(b));
    };
    // The sort distances are -81 and -72.25. Item 0 is farther and goes first even though item 1
    // is statically batched.
    f.items[0].sortDistance = Perspective(9.0f);
    f.items[1].sortDistance = Perspective(8.5f);
    f.nodes[1].staticBatchInfo.subMeshCount = 1;
    EXPECT_TRUE(Before(0, 1)) << "strictly farthest first, before batching";
    EXPECT_FALSE(Before(1, 0));
    // Equal distance: the group word, then subSortOrder; outside any group the word is skipped.
    f.items[1].sortDistance = f.items[0].sortDistance;
    // The words are 8192 and 4096, so item 1 goes first despite its higher subSortOrder of 5.
    f.items[0].sortingGroup = 2u << 12;
    f.items[1].sortingGroup = 1u << 12;
    f.nodes[0].subSortOrder = 0;
    f.nodes[1].subSortOrder = 5;
    EXPECT_TRUE(Before(1, 0)) << "group word before subSortOrder";
    f.items[0].sortingGroup = 0xFFFFF000u;
    f.items[1].sortingGroup = 0xFFFFFFFFu;
    // Here subSortOrder runs upwards, 0 before 5, the reverse of the legacy deferred comparator.
    EXPECT_TRUE(Before(0, 1)) << "no groups: subSortOrder";
    // Two materials of one renderer at one distance: material-index order.
    f.nodes[1].subSortOrder = 0;
    // Copying the whole item also copies nodeIndex, which puts both items on node 0 as two
    // materials of one renderer. The material keys are then set against the material indices, so
    // the index must win.
    f.items[1] = f.items[0];
    f.items[0].materialIndex = 1;
    f.items[0].materialKey = 1;
    f.items[1].materialIndex = 0;
    f.items[1].materialKey = 2;
    EXPECT_TRUE(Before(1, 0));
    EXPECT_FALSE(Before(0, 1));
}

TEST(RenderQueueSortTest, NaNDistancesSortAsTheFarthest)
{
    SortFixture f(3);
    // A raw comparison with NaN is false both ways, which would make NaN equal to everything and
    // break the strict weak ordering a sort relies on. The comparators must therefore give it a
    // fixed place, beyond even distance 1000.
    f.items[0].sortDistance = std::nanf("");
    f.items[1].sortDistance = Perspective(1000.0f);
    f.items[2].sortDistance = Perspective(1.0f);
    const RenderQueueSortContext c = f.Context(true);
    for (bool buckets : {false, true})
    {
        const RenderQueueSortContext context = f.Context(buckets);
        EXPECT_TRUE(CompareDeferredQueueItems(context, f.items[1], f.items[0]));
        EXPECT_FALSE(CompareDeferredQueueItems(context, f.items[0], f.items[1]));
        EXPECT_FALSE(CompareDeferredQueueItems(context, f.items[0], f.items[0])) << "irreflexive";
        // Transparent passes run from far to near, so the NaN that comes last in the deferred
        // order comes first here.
        EXPECT_TRUE(CompareForwardTransparentPasses(context, f.Pass(0), f.Pass(1))) << "drawn first: farthest";
        EXPECT_FALSE(CompareForwardTransparentPasses(context, f.Pass(1), f.Pass(0)));
    }
    MotionVectorDraw draws[3] = {{0}, {1}, {2}};
    EXPECT_TRUE(CompareMotionVectorDraws(c, draws[2], draws[0]));
    EXPECT_FALSE(CompareMotionVectorDraws(c, draws[0], draws[2]));

    // A large list with NaNs sorts into a consistent order without leaving the array.
    SortFixture big(2000);
    // The standard fixes what mt19937 yields for a given seed, so a failure repeats with the same
    // numbers.
    std::mt19937 random(7);
    std::vector<ForwardPassItem> passes;
    for (int i = 0; i < 2000; ++i)
    {
        // Every fifth distance is NaN, 400 in all, and the others take at most 100 values, so ties
        // are common as well.
        big.items[i].sortDistance = i % 5 == 0 ? std::nanf("") : -static_cast<float>(random() % 100);
        passes.push_back(big.Pass(i));
    }
    SortForwardTransparentPasses(passes.data(), passes.data() + passes.size(), big.Context());
    const RenderQueueSortContext bc = big.Context();
    EXPECT_TRUE(std::is_sorted(passes.begin(), passes.end(), [&](const ForwardPassItem& a, const ForwardPassItem& b) {
        return CompareForwardTransparentPasses(bc, a, b);
    }));
    // is_sorted alone would accept NaN at either end; this checks that it landed at the far end,
    // which is drawn first.
    EXPECT_TRUE(std::isnan(big.items[passes.front().itemIndex].sortDistance));
}

TEST(RenderQueueSortTest, ReflectionProbeOrder)
{
    VisibleReflectionProbe small, large, important;
    small.localBounds.m_Extent = Vector3f(1, 1, 1);
    large.localBounds.m_Extent = Vector3f(4, 1, 1);
    important.importance = 2;
    VisibleReflectionProbe zero;
    zero.importance = 0;
    // With equal importance the larger bounds go first. Otherwise lower importance goes first
    // whatever the size: 0 before the default, and the default before 2.
    EXPECT_TRUE(CompareReflectionProbesForDeferred(&large, &small));
    EXPECT_FALSE(CompareReflectionProbesForDeferred(&small, &large));
    EXPECT_TRUE(CompareReflectionProbesForDeferred(&large, &important));
    EXPECT_TRUE(CompareReflectionProbesForDeferred(&zero, &large));
    EXPECT_TRUE(CompareReflectionProbesForDeferred(&small, nullptr)) << "a missing probe: importance 1, no size";
}

TEST(RenderQueueSortTest, TheSortMatchesAStableSortAndPicksItsMethodBySize)
{
    std::mt19937 random(11);
    // The sizes sit around the limits of the sort's methods. Zero items checks an empty range.
    for (int n : {0, 1, 2, 31, 32, 33, 65, 66, 500, 10000, 100000})
    {
        SortFixture f(n);
        for (int i = 0; i < n; ++i)
        {
            // Few distinct values: many ties up to the item index, the last key.
            f.items[i].sortingKey = random() % 3;
            f.items[i].renderQueue = static_cast<int16_t>(2000 + random() % 2);
            f.items[i].materialKey = random() % 4;
            f.items[i].sortDistance = -static_cast<float>(random() % 8);
            // Items point at nodes out of their own order, and every node field the order reads
            // varies, so that a long sort that keeps node fields per item must keep them all.
            f.items[i].nodeIndex = static_cast<int32_t>((int64_t(i) * 7 + 3) % n);
            // None of the sizes is a multiple of 7, so the index formula above gives each item a
            // node of its own. With 31 items, item 0 gets node 3 and item 4 gets node 31 % 31 = 0.
            RenderNode& node = f.nodes[i];
            node.staticBatchInfo.subMeshCount = random() % 7 == 0 ? 1 : 0;
            node.staticBatchInfo.firstSubMesh = static_cast<uint16_t>(random() % 2);
            node.geometryID = static_cast<int32_t>(random() % 2);
            node.lightmapIndex = static_cast<uint16_t>(random() % 2);
            node.realtimeLightmapIndex = static_cast<uint16_t>(random() % 2);
            node.subSortOrder = static_cast<uint16_t>(random() % 3);
        }
        std::vector<ForwardPassItem> passes, expected;
        for (int i = 0; i < n; ++i)
        {
            // The first entry of an item takes pass index 0 to 2 and a second one 3 or 4, so two
            // entries of one item are never equal. The comparator can then separate any two
            // passes, which lets a sort that isn't stable match the stable one exactly.
            passes.push_back(f.Pass(i, (random() % 2 == 0 ? kForwardPassFirstPass : 0) | (random() % 3)));
            // Some items draw a second pass.
            if (i % 5 == 0)
                passes.push_back(f.Pass(i, 3u + random() % 2));
        }
        expected = passes;
        const RenderQueueSortContext c = f.Context(true);
        std::stable_sort(expected.begin(), expected.end(),
            [&](const ForwardPassItem& a, const ForwardPassItem& b) { return CompareForwardOpaquePasses(c, a, b); });
        RenderQueueSortStats stats;
        // A budget of -1 is not an empty one: the long lists below must still partition, whereas 0
        // further down goes straight to heap sort.
        SortForwardOpaquePasses(passes.data(), passes.data() + passes.size(), c, -1, &stats);
        // The overload with four iterators also compares the lengths. The first member of a pass
        // is null throughout, so item and flags identify an entry.
        ASSERT_TRUE(std::equal(passes.begin(), passes.end(), expected.begin(), expected.end(),
            [](const ForwardPassItem& a, const ForwardPassItem& b) { return a.itemIndex == b.itemIndex && a.flags == b.flags; }))
            << n;
        // The method depends on the number of passes, not of items: 31 items give 31 + 7 = 38
        // passes and must already partition.
        const size_t count = passes.size();
        if (count <= 1)
            EXPECT_EQ(stats.insertionSorts + stats.partitions + stats.heapSorts, 0) << "left untouched";
        else if (count <= 31)
            EXPECT_EQ(stats.partitions, 0) << count;
        else
            EXPECT_GT(stats.partitions, 0) << count;
    }
    // Exactly 31: insertion sort only. 32 or more with no budget: heap sort.
    SortFixture f(40);
    for (int i = 0; i < 40; ++i)
        f.items[i].materialKey = static_cast<uint32_t>(40 - i);
    RenderQueueSortStats thirtyOne, spent;
    // The keys run from 40 down to 1. This call orders only the first 31 items, so the next one
    // starts from keys 10 to 40 ascending, followed by 9 down to 1.
    SortRenderQueueItems(f.items.data(), f.items.data() + 31, f.Context(), -1, &thirtyOne);
    EXPECT_EQ(thirtyOne.insertionSorts, 1);
    EXPECT_EQ(thirtyOne.partitions, 0);
    // With nothing left in the budget and more than 31 items, the whole range goes to a single
    // heap sort.
    SortRenderQueueItems(f.items.data(), f.items.data() + 40, f.Context(), 0, &spent);
    EXPECT_EQ(spent.heapSorts, 1);
    EXPECT_EQ(spent.partitions, 0);
    EXPECT_TRUE(std::is_sorted(f.items.begin(), f.items.end(),
        [](const RenderQueueItem& a, const RenderQueueItem& b) { return a.materialKey < b.materialKey; }));
}

namespace
{
// An adversary that decides comparisons as the sort asks, so as to make every partition as bad
// as it can ("A Killer Adversary for Quicksort", 1999): values are "gas" until a comparison
// needs them solid; the candidate pivot is frozen last.
struct KillerAdversary
{
    // All values start as gas, which is n. At most n values are frozen, from 0 to n - 1, so gas
    // stays greater than any solid value.
    explicit KillerAdversary(int n) : values(n, n), gas(n) {}
    // Reads a value without freezing or counting anything, so the result can be checked without
    // disturbing the adversary.
    int Value(int x)
    {
        return values[x];
    }
    // When both are gas, one is frozen: x if it is the candidate, otherwise y. The one still gas
    // becomes the new candidate. From the start, Less(0, 1) freezes item 0 to 0, makes 1 the
    // candidate and returns true; Less(1, 2) then freezes item 1 to 1. Each frozen value is above
    // the earlier ones and below gas, so answers already given stay true.
    bool Less(int x, int y)
    {
        ++comparisons;
        if (values[x] == gas && values[y] == gas)
            values[x == candidate ? x : y] = solid++;
        if (values[x] == gas)
            candidate = x;
        else if (values[y] == gas)
            candidate = y;
        return values[x] < values[y];
    }
    std::vector<int> values;
    int gas;
    int solid = 0;
    int candidate = 0;
    long long comparisons = 0;
};
} // namespace

TEST(RenderQueueSortTest, AdversarialInputsKeepTheDepthLow)
{
    constexpr int kCount = 100000;
    {
        KillerAdversary adversary(kCount);
        std::vector<int> order(kCount);
        std::iota(order.begin(), order.end(), 0);
        RenderQueueSortStats stats;
        // Indices are sorted, not values, because the adversary decides the values during the
        // sort. Its state is captured by reference, so copies of the comparison share it.
        RenderQueueIntroSort(order.data(), order.data() + kCount, [&](int a, int b) { return adversary.Less(a, b); },
            RenderQueueSortBudget(kCount), &stats);
        // For 100000 entries, 2 log2 n is about 33, so 64 leaves room while still ruling out a
        // depth that grows with n.
        EXPECT_LT(stats.maxDepth, 64);
        // Partitions over 2 log2 n levels, then heap sort: about 70 n at most, where a quadratic sort
        // would make n * n / 2.
        EXPECT_LT(adversary.comparisons, 100LL * kCount) << "no quadratic blow-up";
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end(), [&](int a, int b) { return adversary.Value(a) < adversary.Value(b); }));
    }
    {
        // Organ pipe: 0 1 2 ... n/2 ... 2 1 0.
        std::vector<int> pipe(kCount);
        for (int i = 0; i < kCount; ++i)
            pipe[i] = std::min(i, kCount - 1 - i);
        RenderQueueSortStats stats;
        // Each value from 0 to 49999 occurs twice, at i and at 99999 - i, so this covers ties as
        // well as the rise and fall.
        RenderQueueIntroSort(pipe.data(), pipe.data() + kCount, [](int a, int b) { return a < b; }, RenderQueueSortBudget(kCount), &stats);
        EXPECT_LT(stats.maxDepth, 64);
        EXPECT_TRUE(std::is_sorted(pipe.begin(), pipe.end()));
    }
}

TEST(RenderQueueSortTest, MotionVectorPlacesSortByTheComparatorAtEveryLength)
{
    // Long lists sort through words made of the fields; each field's extremes and ties, NaN and
    // zeros of both signs must order as the comparator orders them.
    const float distances[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e30f, -1e-30f, std::nanf(""), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::infinity(), -3.5f};
    std::mt19937 random(5);
    // The lengths fall on both sides of 64, so short and long lists are held to the same order.
    for (int n : {2, 63, 64, 65, 1000})
    {
        SortFixture f(n);
        for (int i = 0; i < n; ++i)
        {
            RenderQueueItem& item = f.items[i];
            item.sortingKey = random() % 3 == 0 ? 0xFFFFFFFFu : random() % 2;
            // The queue is signed, so -32768 must come before 2000. Its raw bits, 0x8000, would
            // sort after 0x7FFF if they went into a word unchanged.
            item.renderQueue = static_cast<int16_t>(random() % 3 == 0 ? -32768 : (random() % 2 == 0 ? 32767 : 2000));
            // 0.0 and -0.0 compare equal but differ in their bits, so they must tie and leave the
            // decision to the next key.
            item.sortDistance = distances[random() % std::size(distances)];
            item.batchKey = random() % 3 == 0 ? 0xFFFFFFFFu : random() % 2;
            // At length 63, a multiple of 7, the formula repeats and items share nodes: items 0
            // and 9 both get node 3. At the other lengths each item has its own node.
            item.nodeIndex = static_cast<int32_t>((int64_t(i) * 7 + 3) % n);
            f.nodes[i].subSortOrder = static_cast<uint16_t>(random() % 3 == 0 ? 0xFFFF : random() % 2);
        }
        // Items are added from last to first while draw counts up, so the two fields run in
        // opposite directions and a tie settled by the wrong one shows up.
        std::vector<MotionVectorDrawOrder> order;
        for (int i = n - 1; i >= 0; --i)
            order.push_back(MotionVectorDrawOrder{i, static_cast<uint32_t>(n - 1 - i)});
        std::vector<MotionVectorDrawOrder> expected = order;
        const RenderQueueSortContext c = f.Context();
        std::stable_sort(expected.begin(), expected.end(),
            [&](const MotionVectorDrawOrder& a, const MotionVectorDrawOrder& b) { return CompareMotionVectorDrawOrder(c, a, b); });
        SortMotionVectorDrawOrder(order.data(), order.data() + order.size(), c);
        for (int i = 0; i < n; ++i)
        {
            ASSERT_EQ(order[i].itemIndex, expected[i].itemIndex) << n << " entries, place " << i;
            ASSERT_EQ(order[i].draw, expected[i].draw) << n << " entries, place " << i;
        }
    }
}

TEST(RenderQueueSortTest, SortJobsOrderBeforeTheirFence)
{
    // The job system is shared by the process, so it is created only if there is none, and
    // destroyed at the end only if it was created here.
    const bool madeJobSystem = GetJobSystem() == nullptr;
    if (madeJobSystem)
        CreateJobSystem();
    SortFixture f(5000);
    std::mt19937 random(3);
    std::vector<RenderQueueItem> items = f.items;
    for (RenderQueueItem& item : items)
        item.materialKey = random();
    std::vector<MotionVectorDraw> draws;
    std::vector<MotionVectorDrawOrder> order;
    for (int i = 0; i < 5000; ++i)
    {
        draws.push_back(MotionVectorDraw{i});
        order.push_back(MotionVectorDrawOrder{i, uint32_t(i)});
    }
    // The first job reorders items itself, while the context reads the fixture's separate copy.
    // Without that copy, the two other jobs would look up items by index in an array being sorted
    // under them.
    f.items = items;
    RenderQueueSortContext context = f.Context();
    JobFence first = ScheduleSortRenderQueueItems(items.data(), items.data() + items.size(), context);
    JobFence second = ScheduleSortMotionVectorDraws(draws.data(), draws.data() + draws.size(), context);
    JobFence third = ScheduleSortMotionVectorDrawOrder(order.data(), order.data() + order.size(), context);
    // The jobs write to their arrays until their fences are passed, so nothing may read, resize or
    // free these arrays before all three waits.
    SyncFence(first);
    SyncFence(second);
    SyncFence(third);
    // The draws' places sort into the order of the draws themselves.
    for (size_t i = 0; i < order.size(); ++i)
        ASSERT_EQ(order[i].itemIndex, draws[i].itemIndex) << i;
    // Each item carries its own keys, so sorted items can still be compared through a context that
    // points at the unsorted copy.
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end(),
        [&](const RenderQueueItem& a, const RenderQueueItem& b) { return CompareDeferredQueueItems(context, a, b); }));
    EXPECT_TRUE(std::is_sorted(draws.begin(), draws.end(),
        [&](const MotionVectorDraw& a, const MotionVectorDraw& b) { return CompareMotionVectorDraws(context, a, b); }));
    if (madeJobSystem)
        DestroyJobSystem();
}

TEST(RenderQueueSortTest, DistanceBandsFollowTheSortModeAndTheDevice)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // The capabilities are global, so the flag is put back for other tests. The checks are EXPECT
    // and not ASSERT, so a failing one doesn't skip the restore.
    const bool saved = caps.noDefaultDistanceBands;
    caps.noDefaultDistanceBands = false;
    EXPECT_TRUE(UsesDistanceBuckets(0));
    EXPECT_TRUE(UsesDistanceBuckets(1));
    EXPECT_FALSE(UsesDistanceBuckets(2));
    // The flag changes only mode 0; mode 1 keeps its bands with the flag set.
    caps.noDefaultDistanceBands = true;
    EXPECT_FALSE(UsesDistanceBuckets(0));
    EXPECT_TRUE(UsesDistanceBuckets(1));
    caps.noDefaultDistanceBands = saved;
}

TEST(LoopPropertyNamesTest, NamesAreResolvedAtStartUp)
{
    // The names are filled in by registered initializers, so these must run before the names are
    // read.
    RegisterRuntimeInitializeAndCleanup::RunInitializations();
    const LoopPropertyNames& names = GetLoopPropertyNames();
    EXPECT_STREQ(names.lightTexture0.GetName(), "_LightTexture0");
    EXPECT_STREQ(names.cameraMotionVectorsTexture.GetName(), "_CameraMotionVectorsTexture");
    EXPECT_STREQ(names.cameraDepthTexture.GetName(), "_CameraDepthTexture");
    for (int i = 0; i < 5; ++i)
    {
        // One side is a std::string, so this compares the text and not the pointers.
        EXPECT_EQ(names.cameraGBufferTexture[i].GetName(), "_CameraGBufferTexture" + std::to_string(i));
        // Code may reach a buffer's name by adding to the first id: number 3 must have the id of
        // number 0 plus 3.
        EXPECT_EQ(names.cameraGBufferTexture[i].index, names.cameraGBufferTexture[0].index + i) << "consecutive ids";
    }
}
