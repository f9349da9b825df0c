/*
 * Checks the shadow caster path from sort key to draw call, and the numeric helpers around it.
 * Casters are built as render nodes, material ranges and parts; collecting turns each selected
 * part into sort items, and drawing sorts them and starts, extends or breaks batches on a sink.
 * The tests observe drawing through a sink that logs calls as text, so the order of state changes
 * can be compared exactly. Parts refer to nodes by index but to bounds by pointer, so the arrays
 * behind them must outlive the call and keep their addresses. The remaining tests cover biases,
 * depth formats, job splitting, cube faces and cascade rectangles.
 */
#include "Runtime/Camera/Shadows/ShadowMapRendering.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Shadows/ShadowSetupJob.h"
#include "Tests/Runtime/Camera/Shadows/ShadowTestSupport.h"

using namespace shadowtest;

namespace
{
// Records what drawing casters does, one line per call.
class RecordingShadowSink : public ShadowCasterDrawSink
{
public:
    // Break reasons go into their own list, so the expected call sequence does not have to
    // interleave them.
    std::vector<std::string> calls;
    std::vector<int> breaks;
    bool passHasLayout = true, passInstancing = true;
    // Compared by address only; a sheet is never read through this pointer.
    const ShaderPropertySheet* incompatible = nullptr;

    // Both values are cut to whole numbers, so a bias of 1.9 would be logged as 1.
    void SetDepthBias(float bias, float slope) override { calls.push_back("depthBias " + std::to_string(int(bias)) + " " + std::to_string(int(slope))); }
    // Only z is logged, since that is the component that changes per renderer. std::to_string
    // prints six decimals, so 3 becomes "z=3.000000".
    void SetShadowBias(const Vector4f& bias) override { calls.push_back("shadowBias z=" + std::to_string(bias.z)); }
    void SetNegativeScale(bool negative) override { calls.push_back(negative ? "negative" : "positive"); }
    void SetForceCullOff(bool off) override { calls.push_back(off ? "cullOff" : "cullOn"); }
    void BreakBatch(int reason) override { breaks.push_back(reason); }
    // Besides logging, this fills in the pass abilities on the batch state. ShadowBatchBreakReason
    // reads those two flags when a later node has a different batch group, so a sink that left
    // them unset would get other break reasons.
    void StartBatch(const ShadowCasterRange& range, const RenderNode&, ShadowBatchState& state) override
    {
        state.passHasInstancingLayout = passHasLayout;
        state.passSupportsInstancing = passInstancing;
        calls.push_back("start " + std::to_string(range.subMeshIndex));
    }
    void AddToBatch(uint32_t node, uint32_t subMesh) override { calls.push_back("add " + std::to_string(node) + ":" + std::to_string(subMesh)); }
    void FlushBatch() override { calls.push_back("flush"); }
    bool IsInstancingCompatible(const ShaderPropertySheet* properties) override { return properties != incompatible; }
};

// Builds a caster with its cast mode from bit 6 upward and its renderer type in the low bits. A
// castShadows of 2 makes a two-sided caster: (2 << 6) | 1 = 129.
RenderNode MakeCasterNode(Vector3f center, uint32_t castShadows = 1, uint32_t batchGroup = 0)
{
    RenderNode node{};
    node.worldBounds = AABB(center, Vector3f(0.5f, 0.5f, 0.5f));
    node.rendererFlags = (castShadows << 6) | 1u; // a mesh renderer
    // This is the value matched against ShadowBatchState::batchGroup; equal groups can share a
    // batch.
    node.batchingKey2 = batchGroup;
    return node;
}
} // namespace

// Pins the key layout: two-sided in bit 63, shader in bits 62–40, batching field in 39–24,
// sub-mesh in 23–16 and depth below. Because two-sidedness is the top bit, every two-sided caster
// sorts after all the others, whatever its shader or depth.
TEST(ShadowMapRendering, SortKeyFields)
{
    ShadowSortKeyInput input;
    EXPECT_EQ(BuildShadowSortKey(input), 0u);
    input.twoSided = true;
    EXPECT_EQ(BuildShadowSortKey(input), uint64_t(1) << 63);
    // Starting from a fresh input keeps the two-sided bit out of the next expected key.
    input = ShadowSortKeyInput();
    input.shaderIdentity = 0xFFFFFFFFu; // only 23 bits kept
    EXPECT_EQ(BuildShadowSortKey(input), uint64_t(0x7FFFFF) << 40);
    input = ShadowSortKeyInput();
    input.batchingField = 0xABCD;
    input.subMeshIndex = 0x1FF; // low 8 bits
    input.depth = 0.5f;
    // The depth product is 8191.5 and the conversion drops the fraction, leaving 8191. The
    // sub-mesh 0x1FF loses its ninth bit and must not spill into the batching field.
    EXPECT_EQ(BuildShadowSortKey(input), (uint64_t(0xABCD) << 24) | (uint64_t(0xFF) << 16) | uint64_t(0.5f * 16383.0f));
    // Depth is clamped into [0, 1]; NaN (w = 0) counts as 0.
    input.depth = 7.0f;
    // The largest depth is 16383, or 0x3FFF, so depth fills 14 of the low 16 bits and cannot reach
    // the sub-mesh.
    EXPECT_EQ(BuildShadowSortKey(input) & 0xFFFF, 16383u);
    input.depth = -3.0f;
    EXPECT_EQ(BuildShadowSortKey(input) & 0xFFFF, 0u);
    // Converting NaN to an integer is undefined in C++, so the key has to settle this case before
    // the conversion.
    input.depth = std::nanf("");
    EXPECT_EQ(BuildShadowSortKey(input) & 0xFFFF, 0u);
    Matrix4x4f zeroW;
    zeroW.SetIdentity();
    zeroW[15] = 0.0f;
    // With the last matrix element at 0, the origin ends up with z = 0 and w = 0, and 0 / 0 is
    // NaN. This shows that the NaN case above can come from a real projection.
    EXPECT_TRUE(std::isnan(ShadowSortDepth(zeroW, Vector3f())));
    // An explicit order (upper half set) takes bits 23–0 in place of sub-mesh and depth.
    input.explicitOrder = 0x12345678u;
    // The batching field is still 0xABCD from above. Only the low 24 bits of the order survive, so
    // 0x12345678 contributes 0x345678 and its top byte is lost.
    EXPECT_EQ(BuildShadowSortKey(input), (uint64_t(0xABCD) << 24) | 0x345678u);
    input.explicitOrder = 0x0000FFFFu; // upper half 0: not an explicit order
    // Bits 23–16 still hold the sub-mesh 0xFF. Had 0x0000FFFF been taken as an order, these bits
    // would be 0.
    EXPECT_EQ(BuildShadowSortKey(input) & 0xFF0000, 0xFF0000u);
}

// Compares keys only, because std::sort is not stable and items with equal keys may end up in
// either order.
TEST(ShadowMapRendering, SortMatchesStandardOrder)
{
    // The fixed seed makes each run sort the same data, so a failure can be repeated.
    std::mt19937_64 random(3);
    for (int count : {0, 1, 2, 31, 32, 64, 65, 200, 4096})
    {
        std::vector<ShadowCasterSortItem> items;
        for (int i = 0; i < count; ++i)
            items.push_back(ShadowCasterSortItem{random() % 37 == 0 ? 5u : random(), i, -i});
        // Many equal keys and sorted runs take the other paths of the sort.
        if (count == 200)
            for (int i = 0; i < 100; ++i)
                items[i].key = 42;
        // The copy is taken before either sort, so both work on the same input.
        std::vector<ShadowCasterSortItem> expected = items;
        std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
        SortShadowCasterItems(items.data(), count);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(items[i].key, expected[i].key) << count << " at " << i;
        SortShadowCasterItems(items.data(), count); // sorted input
        for (int i = 1; i < count; ++i)
            ASSERT_LE(items[i - 1].key, items[i].key);
    }
}

// The four-at-a-time collection that drawing uses makes exactly the items the single-part form
// makes, in order, for the parts the split's filter passes: the depth field of every lane bit for
// bit (behind, beyond, NaN and infinite depths included), explicit orders, two-sided nodes and
// counts that are no multiple of four.
TEST(ShadowMapRendering, CollectingManyPartsMatchesOnePartAtATime)
{
    CameraShadowParams camera = MakeShadowCamera(Vector3f());
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(-150.0f, 150.0f);
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    const Vector3f special[] = {Vector3f(0, 0, 0), Vector3f(0, 0, 10), Vector3f(0, 0, -0.3f), Vector3f(0, 0, -1e30f),
        Vector3f(nan, 0, -5), Vector3f(0, inf, -5), Vector3f(0, 0, -inf), Vector3f(3, 4, -100)};
    constexpr int kNodes = 23;
    std::vector<RenderNode> nodes;
    for (int i = 0; i < kNodes; ++i)
    {
        // The first eight nodes take the hand-picked positions and the other fifteen get random
        // ones, so special and ordinary depths end up side by side in a group of four.
        const Vector3f centre = i < 8 ? special[i] : Vector3f(coordinate(random), coordinate(random), coordinate(random));
        RenderNode node = MakeCasterNode(centre, uint32_t(i % 3));
        node.batchingKey = uint32_t(random());
        // Nodes 0, 5, 10, 15 and 20 draw from all 32 bits and so can carry an explicit order. The
        // mask clears the upper half for the rest, which makes them sort by sub-mesh and depth.
        node.sortingKey = i % 5 == 0 ? uint32_t(random()) : uint32_t(random() & 0xFFFF);
        nodes.push_back(node);
    }
    std::vector<ShadowCasterRange> ranges;
    // Sub-mesh numbers run up to 299, past the 8 bits the key keeps, so both forms must cut them
    // alike.
    for (int r = 0; r < 40; ++r)
        ranges.push_back(ShadowCasterRange{int32_t(random() % 300), 0, nullptr, nullptr, uint32_t(random())});
    std::vector<ShadowCasterPart> parts;
    int nextRange = 0;
    for (int i = 0; i < kNodes; ++i)
    {
        const int rangeCount = i % 4 == 3 ? 0 : 1 + i % 3; // some parts draw nothing
        // Keeps first + rangeCount within the 40 ranges that exist.
        const int first = std::min(nextRange, 40 - rangeCount);
        // Since 7 and 23 share no factor, each node is used exactly once but out of step with its
        // part: part 1 uses node 7 and part 4 uses node 5. Mixing up the two indices would
        // therefore show. The masks cycle through 1, 2 and 3, meaning split 0, split 1 and both.
        parts.push_back(ShadowCasterPart{&nodes[(i * 7) % kNodes].worldBounds, (i * 7) % kNodes, int32_t(1 + i % 3), first, first + rangeCount});
        // Wrapping at 37 lets later parts reuse ranges that earlier parts already refer to.
        nextRange = (first + rangeCount) % 37;
    }
    std::vector<int32_t> faceMasks;
    // Only bit 0 is ever set here, so with these masks split 1 must collect nothing.
    for (int i = 0; i < kNodes; ++i)
        faceMasks.push_back(i % 2 == 0 ? 1 : 0);

    // The counts cover no full group of four (0, 1, 3), exact groups (4, 8) and leftovers (5
    // leaves one, 23 leaves three).
    for (int partCount : {0, 1, 3, 4, 5, 8, kNodes})
        for (int split : {0, 1})
            for (const int32_t* masks : {static_cast<const int32_t*>(nullptr), static_cast<const int32_t*>(faceMasks.data())})
            {
                // A part has at most three ranges, so 23 parts give at most 69 items and 120 slots
                // are enough.
                std::vector<ShadowCasterSortItem> expected(120), collected(120);
                int count = 0;
                // The reference result applies the filter by hand. With five parts and split 0,
                // the cascade masks pass parts 0, 2 and 3, giving 1 + 3 + 0 = 4 items; the face
                // masks pass 0, 2 and 4, giving 1 + 3 + 2 = 6.
                for (int i = 0; i < partCount; ++i)
                    if (((masks != nullptr ? masks[i] : parts[i].cascadeMask) & (1 << split)) != 0)
                        CollectCasterItems(parts[i], i, nodes.data(), ranges.data(), camera.viewProjection, count, expected.data());
                const int got = CollectShadowCasterItems(1 << split, parts.data(), partCount, masks, nodes.data(), ranges.data(),
                    camera.viewProjection, collected.data());
                ASSERT_EQ(got, count) << partCount << " parts, split " << split;
                for (int k = 0; k < count; ++k)
                {
                    EXPECT_EQ(collected[k].key, expected[k].key) << partCount << " parts, item " << k;
                    EXPECT_EQ(collected[k].partIndex, expected[k].partIndex);
                    EXPECT_EQ(collected[k].rangeIndex, expected[k].rangeIndex);
                }
            }
}

// Follows five parts through collecting, sorting and drawing, and checks the full call log as well
// as the break reasons.
TEST(ShadowMapRendering, ItemsAndBatchBreaks)
{
    CameraShadowParams camera = MakeShadowCamera(Vector3f());
    std::vector<RenderNode> nodes = {MakeCasterNode({0, 0, -5}), MakeCasterNode({0, 0, -6}), MakeCasterNode({0, 0, -7}, 2),
        MakeCasterNode({0, 0, -8}), MakeCasterNode({0, 0, -9}, 1, 7)};
    nodes[3].transformType = 4; // mirrored
    // Two materials on node 0 (sub-meshes 0 and 1), one on each other node; shaders A < B.
    std::vector<ShadowCasterRange> ranges = {{0, 0, nullptr, nullptr, 1}, {1, 0, nullptr, nullptr, 1}, {0, 0, nullptr, nullptr, 1},
        {0, 0, nullptr, nullptr, 1}, {0, 0, nullptr, nullptr, 1}, {0, 0, nullptr, nullptr, 1}};
    const AABB* b = nullptr;
    // The fields are bounds, node, cascade mask, first range and end range, with the end excluded.
    // Part 0 owns ranges 0 and 1, hence two items. The bounds are null here and filled in just
    // below.
    std::vector<ShadowCasterPart> parts = {{b, 0, 1, 0, 2}, {b, 1, 1, 2, 3}, {b, 2, 1, 3, 4}, {b, 3, 1, 4, 5}, {b, 4, 2, 5, 6}};
    for (ShadowCasterPart& part : parts)
        part.bounds = &nodes[part.nodeIndex].worldBounds;

    ShadowCasterSortItem items[8];
    // Collecting appends at this index and advances it, so it has to start at 0 and would carry on
    // across several parts.
    int count = 0;
    CollectCasterItems(parts[0], 0, nodes.data(), ranges.data(), camera.viewProjection, count, items);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(items[0].partIndex, 0);
    EXPECT_EQ(items[1].partIndex, 0);
    EXPECT_EQ(items[0].rangeIndex, 0);
    EXPECT_EQ(items[1].rangeIndex, 1);

    // Split 0 takes parts 0–3 (part 4 is in cascade 1 only). Keys sort node 0's sub-mesh 0, node
    // 1, node 3 (depth), node 0's sub-mesh 1, then two-sided node 2 last.
    RecordingShadowSink sink;
    ShadowDrawStats stats;
    DrawShadowCasters(0, camera, parts.data(), 4 + 1, ranges.data(), nodes.data(), nullptr, Vector4f(1, 2, 3, 4), sink, &stats);
    // Part 0 gives two items and the other three selected parts one each.
    EXPECT_EQ(stats.items, 5);
    // The first batch (1); node 1 joins it (same batch group); node 3 is mirrored and node 0's
    // sub-mesh 1 is not (1 each); node 2 is two-sided (9).
    EXPECT_EQ(sink.breaks, (std::vector<int>{1, 1, 1, 9}));
    // The scale sign is sent before each of the four starts, even when unchanged, while culling is
    // sent only when it changes. There is one flush, after the last batch. The depth bias and
    // culling are then put back, so two-sided casters at the end do not leave culling off.
    const std::vector<std::string> expected = {"depthBias 1 1", "shadowBias z=3.000000", "positive", "cullOn", "start 0", "add 0:0",
        "add 1:0", "negative", "start 0", "add 3:0", "positive", "start 1", "add 0:1", "positive", "cullOff", "start 0", "add 2:0",
        "flush", "depthBias 0 0", "cullOn"};
    EXPECT_EQ(sink.calls, expected);

    // The per-part filter takes the place of the cascade masks (point faces).
    RecordingShadowSink faceSink;
    // Part 4 has cascade mask 2, which split 0 would reject, so it can only be drawn if this array
    // replaces the masks instead of adding to them.
    const int32_t onlyPart4[5] = {0, 0, 0, 0, 1};
    DrawShadowCasters(0, camera, parts.data(), 5, ranges.data(), nodes.data(), onlyPart4, Vector4f(), faceSink, nullptr);
    EXPECT_EQ(std::count(faceSink.calls.begin(), faceSink.calls.end(), "add 4:0"), 1);
    RecordingShadowSink emptySink;
    // Split 3 tests bit 8, which no part has set. With no items the sink is not touched at all,
    // not even to set and restore the bias.
    DrawShadowCasters(3, camera, parts.data(), 5, ranges.data(), nodes.data(), nullptr, Vector4f(), emptySink, nullptr);
    EXPECT_TRUE(emptySink.calls.empty());
}

// Calls the break check directly, changing one condition at a time, and then confirms the shader
// and two-sided reasons through a whole draw.
TEST(ShadowMapRendering, BreakReasonsAndShaderBreaks)
{
    RenderNode node = MakeCasterNode({0, 0, -5}, 1, 3);
    ShadowBatchState batch;
    batch.batchGroup = 3;
    EXPECT_EQ(ShadowBatchBreakReason(batch, node, 0, nullptr, nullptr), 0);
    batch.passModeSet = true;
    batch.passMode = 1;
    EXPECT_EQ(ShadowBatchBreakReason(batch, node, 0, nullptr, nullptr), 1);
    // The check is not plain equality: with mode 1 recorded, 0 breaks the batch but 2 does not.
    EXPECT_EQ(ShadowBatchBreakReason(batch, node, 2, nullptr, nullptr), 0);
    // The reset clears the pass mode, which would otherwise still be able to give reason 1 and
    // hide the group check.
    batch = ShadowBatchState();
    batch.batchGroup = 4;
    EXPECT_EQ(ShadowBatchBreakReason(batch, node, 0, nullptr, nullptr), 12);
    batch.passHasInstancingLayout = true;
    EXPECT_EQ(ShadowBatchBreakReason(batch, node, 0, nullptr, nullptr), 13); // the pass does not instance
    batch.passSupportsInstancing = true;
    EXPECT_EQ(ShadowBatchBreakReason(batch, node, 0, nullptr, nullptr), 0); // no property block: compatible
    // Only the address matters here. The callback ignores its argument, so nothing in this test
    // reads memory through the pointer.
    const ShaderPropertySheet* sheet = reinterpret_cast<const ShaderPropertySheet*>(0x40);
    node.customProperties = const_cast<ShaderPropertySheet*>(sheet);
    int tests = 0;
    // A lambda without captures converts to a plain function pointer, so the counter has to travel
    // through the void pointer.
    auto incompatible = [](const ShaderPropertySheet*, void* calls) {
        ++*static_cast<int*>(calls);
        return false;
    };
    EXPECT_EQ(ShadowBatchBreakReason(batch, node, 0, incompatible, &tests), 13);
    EXPECT_EQ(ShadowBatchBreakReason(batch, node, 0, incompatible, &tests), 13);
    EXPECT_EQ(tests, 1); // the same block is tested once

    // Different shaders break with 10 and two-sided with 9.
    CameraShadowParams camera = MakeShadowCamera(Vector3f());
    std::vector<RenderNode> nodes = {MakeCasterNode({0, 0, -5}), MakeCasterNode({0, 0, -6}), MakeCasterNode({0, 0, -7}, 2)};
    std::vector<ShadowCasterRange> ranges = {{0, 0, nullptr, nullptr, 1}, {0, 0, nullptr, nullptr, 2}, {0, 0, nullptr, nullptr, 1}};
    std::vector<ShadowCasterPart> parts;
    for (int i = 0; i < 3; ++i)
        parts.push_back(ShadowCasterPart{&nodes[i].worldBounds, i, 1, i, i + 1});
    RecordingShadowSink sink;
    DrawShadowCasters(0, camera, parts.data(), 3, ranges.data(), nodes.data(), nullptr, Vector4f(), sink, nullptr);
    // The shaders are 1, 2 and 1. The last item differs from the one before it in both shader and
    // sidedness, so the 9 shows that two-sidedness is reported ahead of the shader's 10.
    EXPECT_EQ(sink.breaks, (std::vector<int>{1, 10, 9}));

    // Particle-like renderers (types 5–8) draw without the normal offset.
    std::vector<RenderNode> mixed = {MakeCasterNode({0, 0, -5}), MakeCasterNode({0, 0, -6})};
    // Cast mode 1 with renderer type 8, the upper end of the particle-like types.
    mixed[1].rendererFlags = (1u << 6) | 8u;
    std::vector<ShadowCasterRange> same = {{0, 0, nullptr, nullptr, 0}, {0, 0, nullptr, nullptr, 0}};
    std::vector<ShadowCasterPart> mixedParts = {{&mixed[0].worldBounds, 0, 1, 0, 1}, {&mixed[1].worldBounds, 1, 1, 1, 2}};
    RecordingShadowSink biasSink;
    DrawShadowCasters(0, camera, mixedParts.data(), 2, same.data(), mixed.data(), nullptr, Vector4f(1, 1, 0.5f, 0), biasSink, nullptr);
    // The z of 0.5 is sent once for the mesh and replaced by 0 for the other renderer, although
    // both use the same shader and sub-mesh.
    EXPECT_EQ(std::count(biasSink.calls.begin(), biasSink.calls.end(), "shadowBias z=0.500000"), 1);
    EXPECT_EQ(std::count(biasSink.calls.begin(), biasSink.calls.end(), "shadowBias z=0.000000"), 1);
}

TEST(ShadowMapRendering, BiasDepthFormatAndJobs)
{
    const PointShadowPassParams point = ComputePointShadowPassParams(Vector3f(1, 2, 3), 10.0f, 0.2f, 0.05f, true);
    // The far distance is the range plus one percent: 10 gives 10.1, and the range of 100 below
    // gives 101. With the near distance of 0.2, x is 10.1 / -9.9, about -1.02.
    const float f = 10.1f, n = 0.2f;
    EXPECT_FLOAT_EQ(point.lightProjectionParams.x, f / (n - f));
    EXPECT_FLOAT_EQ(point.lightProjectionParams.y, f * n / (n - f));
    EXPECT_FLOAT_EQ(point.lightProjectionParams.z, 0.05f);
    EXPECT_FLOAT_EQ(point.lightProjectionParams.w, 0.97f);
    // The w component holds the inverse of the range, 1 / 10.
    EXPECT_FLOAT_EQ(point.lightPositionRange.w, 0.1f);
    EXPECT_FLOAT_EQ(point.lightShadowBias.x, 0.1f);
    const PointShadowPassParams zeroToOne = ComputePointShadowPassParams(Vector3f(), 100.0f, 0.01f, 0.05f, false);
    EXPECT_FLOAT_EQ(zeroToOne.lightShadowBias.x, 0.05f);
    // The near distance of 0.01 passed in is raised to 0.1 before it is used.
    EXPECT_FLOAT_EQ(zeroToOne.lightProjectionParams.x, 101.0f / (0.1f - 101.0f));

    // 3.65 × normal bias only when every soft condition holds.
    ShadowDeviceCaps caps;
    CameraShadowParams camera;
    ShadowMapJobHeader header(nullptr, camera);
    header.shadowType = 2;
    header.tierCascades = header.buildHasShadows = header.buildHasSoftShadows = true;
    header.qualityShadows = 2;
    header.qualityShadowDistance = 40.0f;
    EXPECT_TRUE(UsesWideSoftNormalBias(header, caps));
    Matrix4x4f projection;
    projection.SetOrtho(-10, 10, -10, 10, 0.1f, 50.0f);
    const Vector4f soft = ComputeCascadeShadowBias(0.05f, projection, 0.4f, true, 0.02f, 0.03f);
    EXPECT_FLOAT_EQ(soft.x, -0.05f * projection.Get(2, 2));
    EXPECT_FLOAT_EQ(soft.y, 1.0f);
    // The result is 0.4 × 3.65 × 0.03 = 0.0438, against 0.012 without the soft factor. Of the last
    // two arguments, 0.03 is the one that counts.
    EXPECT_FLOAT_EQ(soft.z, 0.4f * 3.65f * 0.03f);
    EXPECT_FLOAT_EQ(ComputeCascadeShadowBias(0.05f, projection, 0.4f, false, 0.02f, 0.03f).z, 0.4f * 0.03f);
    // Every pass starts from a header and caps that meet all the conditions and then spoils just
    // one, so a failure names the condition that was ignored.
    for (int condition = 0; condition < 7; ++condition)
    {
        ShadowMapJobHeader h(nullptr, camera);
        h.shadowType = 2;
        h.tierCascades = h.buildHasShadows = h.buildHasSoftShadows = true;
        h.qualityShadows = 2;
        h.qualityShadowDistance = 40.0f;
        ShadowDeviceCaps c;
        switch (condition)
        {
            case 0: h.shadowType = 1; break;
            case 1: h.qualityShadows = 1; break;
            case 2: h.qualityShadowDistance = 0.0f; break;
            case 3: h.tierCascades = false; break;
            case 4: h.buildHasSoftShadows = false; break;
            case 5: c.disallowSoftShadows = true; break;
            case 6: c.wideSoftFilter = false; break;
        }
        EXPECT_FALSE(UsesWideSoftNormalBias(h, c)) << condition;
    }
    // The first flag turns 0.05 into 0.1, and the second flips the sign of the bias.
    EXPECT_FLOAT_EQ(ComputeSpotShadowBias(0.05f, true, false).x, 0.1f);
    EXPECT_FLOAT_EQ(ComputeSpotShadowBias(0.05f, false, true).x, -0.05f);

    for (int kind = 0; kind < 30; ++kind)
    {
        // Only these five kinds keep a 24-bit request; any other kind is lowered to 16 bits. A
        // 16-bit request is never raised, and the last argument forces 16 bits even for a deep
        // kind.
        const bool deep = kind == 2 || kind == 13 || kind == 18 || kind == 22 || kind == 23;
        EXPECT_EQ(ChooseShadowMapDepthFormat(kShadowDepth24, kind, false), deep ? kShadowDepth24 : kShadowDepth16) << kind;
        EXPECT_EQ(ChooseShadowMapDepthFormat(kShadowDepth16, kind, false), kShadowDepth16);
    }
    EXPECT_EQ(ChooseShadowMapDepthFormat(kShadowDepth24, 2, true), kShadowDepth16);
    // The GL ES device is not one of the deep kinds.
    EXPECT_EQ(ChooseShadowMapDepthFormat(kShadowDepth24, ShadowDeviceCaps().rendererKind, false), kShadowDepth16);

    // As bits, 960 is 6 to 9, 63 is 0 to 5 (as many as a cube has faces) and 1024 is 10.
    // Directional, point and spot passes therefore never overlap, while spot and area lights share
    // one.
    EXPECT_EQ(ShadowMapPassMask(kLightDirectional), 960);
    EXPECT_EQ(ShadowMapPassMask(kLightPoint), 63);
    EXPECT_EQ(ShadowMapPassMask(kLightSpot), 1024);
    EXPECT_EQ(ShadowMapPassMask(kLightArea), 1024);
    EXPECT_EQ(ShadowCasterJobsPerSplit(0, 1), 0);
    EXPECT_EQ(ShadowCasterJobsPerSplit(1000, 1), 1);
    EXPECT_EQ(ShadowCasterJobsPerSplit(1000, 4), 4);
    // The job count depends on the amount of work too: 200 casters get two jobs although four are
    // allowed.
    EXPECT_EQ(ShadowCasterJobsPerSplit(200, 4), 2);
    int first = 0, count = 0, total = 0;
    for (int job = 0; job < 3; ++job)
    {
        // Ten parts over three jobs give runs of 3, 3 and 4. The last job takes the remainder, so
        // no part is skipped or drawn twice.
        ShadowCasterJobRun(10, 3, job, first, count);
        EXPECT_EQ(first, job * 3);
        EXPECT_EQ(count, job == 2 ? 4 : 3);
        total += count;
    }
    EXPECT_EQ(total, 10);
}

TEST(ShadowMapRendering, PointFacesDrawThePartsInsideTheirSidePlanes)
{
    const CameraShadowParams camera = MakeShadowCamera(Vector3f());
    ShadowLight point(kLightPoint, Vector3f(0, 0, 0));
    point.light->m_Range = 20.0f;
    const AABB receivers(Vector3f(), Vector3f(10, 10, 10));
    // One caster along each axis, and one on the +X/+Y diagonal that two faces see.
    const AABB casters[7] = {AABB({5, 0, 0}, {0.5f, 0.5f, 0.5f}), AABB({-5, 0, 0}, {0.5f, 0.5f, 0.5f}), AABB({0, 5, 0}, {0.5f, 0.5f, 0.5f}),
        AABB({0, -5, 0}, {0.5f, 0.5f, 0.5f}), AABB({0, 0, 5}, {0.5f, 0.5f, 0.5f}), AABB({0, 0, -5}, {0.5f, 0.5f, 0.5f}),
        AABB({5, 5, 0}, {0.5f, 0.5f, 0.5f})};
    ShadowMapRequest request;
    request.light = point.light;
    request.receiverBounds = &receivers;
    request.casterCount = 7;
    ShadowMapJobHeader* header = PrepareShadowMap(camera, request, ShadowSettingsSnapshot(), FullShadowCaps());
    // This must stop the test, since everything after it uses the header.
    ASSERT_NE(header, nullptr);
    std::vector<RenderNode> nodes;
    for (int i = 0; i < 7; ++i)
    {
        nodes.push_back(MakeCasterNode(casters[i].m_Center));
        header->AppendCasterRange(ShadowCasterRange{0, 0, nullptr, nullptr, 1});
        // The bounds point into the fixed casters array and not into nodes, which may move its
        // elements while it grows.
        header->AppendCasterPart(ShadowCasterPart{&casters[i], i, 1, i, i + 1});
    }
    // Runs before the loop below, which reads the face views and projections.
    ComputeShadowProjections(*header);
    for (int face = 0; face < 6; ++face)
    {
        Plane planes[4];
        GetCubeFaceSidePlanes(header->cubeFaceProjections[face], header->cubeFaceViews[face], planes);
        int32_t masks[7];
        CullCasterPartsForFace(header->casterParts, 7, planes, masks);
        // The casters are listed in face order, +X, -X, +Y, -Y, +Z, -Z, so caster i must be seen
        // by face i and by no other.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(masks[i], i == face ? 1 : 0) << "face " << face << " caster " << i;
        EXPECT_EQ(masks[6], face == 0 || face == 2 ? 1 : 0) << "face " << face;
        // The face's device jobs (two of them, splitting the parts) draw exactly those parts.
        RecordingShadowSink sink;
        int first = 0, count = 0;
        for (int job = 0; job < 2; ++job)
        {
            // Seven parts split into runs 0–2 and 3–6. Both jobs write to one sink, so their draws
            // add up.
            ShadowCasterJobRun(7, 2, job, first, count);
            ShadowCasterJob(*header, ShadowCasterJobRange{face, first, count}, nodes.data(), Vector4f(), sink);
        }
        std::vector<std::string> added;
        // Each job logs its own bias and batch calls, so only the draws are kept for comparison.
        for (const std::string& call : sink.calls)
            if (call.rfind("add ", 0) == 0)
                added.push_back(call);
        // Caster 6 always falls in the second job, so on faces 0 and 2 it is expected last.
        std::vector<std::string> expected = {"add " + std::to_string(face) + ":0"};
        if (face == 0 || face == 2)
            expected.push_back("add 6:0");
        EXPECT_EQ(added, expected) << "face " << face;
    }
    // A face out of range draws nothing; a run past the end is cut to the parts there are.
    RecordingShadowSink outside;
    ShadowCasterJob(*header, ShadowCasterJobRange{6, 0, 7}, nodes.data(), Vector4f(), outside);
    // Starting at part 5, only parts 5 and 6 remain. Face 0 sees just caster 6, and caster 0 lies
    // before the run.
    ShadowCasterJob(*header, ShadowCasterJobRange{0, 5, 100}, nodes.data(), Vector4f(), outside);
    EXPECT_EQ(std::count(outside.calls.begin(), outside.calls.end(), "add 0:0"), 0);
    EXPECT_EQ(std::count(outside.calls.begin(), outside.calls.end(), "add 6:0"), 1);
    // The test owns the prepared header and gives it up only after the last job has read it.
    header->Release();
}

TEST(ShadowMapRendering, CascadeViewportsAndTheSingleCascadeBorder)
{
    // One case: the atlas layout and cascade asked for, then whether it has a place and the
    // rectangles expected if so.
    struct Row
    {
        int count, columns, rows, width, height, cascade;
        bool ok;
        RectInt viewport;
        bool scissor;
        RectInt scissorRect;
    };
    // A cascade's tile is its index modulo the columns and divided by the columns. Cascade 2 of a
    // 2 × 2 layout lands in column 0, row 1, at (0, 1024). The one-pixel inset takes 2 off each
    // side length, so 512 becomes 510 and 2 becomes 0.
    const Row rows[] = {
        // One cascade: the whole map, scissored one pixel inside so its border keeps depth 1.0.
        {1, 1, 1, 512, 512, 0, true, {0, 0, 512, 512}, true, {1, 1, 510, 510}},
        {2, 2, 1, 1024, 1024, 1, true, {1024, 0, 1024, 1024}, false, {}},
        {4, 2, 2, 1024, 1024, 2, true, {0, 1024, 1024, 1024}, false, {}},
        {4, 2, 2, 1024, 1024, 3, true, {1024, 1024, 1024, 1024}, false, {}},
        // Three cascades keep the one-tile layout: only the first has a place.
        {3, 1, 1, 2048, 2048, 1, false, {}, false, {}},
        {2, 2, 1, 1024, 1024, 2, false, {}, false, {}},
        {1, 1, 1, 512, 512, -1, false, {}, false, {}},
        // A map too small to have an inside draws nothing, and an empty atlas has no tiles.
        {1, 1, 1, 2, 2, 0, true, {0, 0, 2, 2}, true, {1, 1, 0, 0}},
        {1, 1, 1, 0, 0, 0, false, {}, false, {}},
        {1, 0, 0, 512, 512, 0, false, {}, false, {}},
    };
    for (const Row& row : rows)
    {
        ShadowMapJobHeader header(nullptr, MakeShadowCamera(Vector3f()));
        header.cascadeCount = row.count;
        header.cascadeColumns = row.columns;
        header.cascadeRows = row.rows;
        header.cascadeWidth = row.width;
        header.cascadeHeight = row.height;
        ShadowCascadeRects rects;
        const std::string what = std::to_string(row.count) + " cascades, cascade " + std::to_string(row.cascade);
        ASSERT_EQ(GetShadowCascadeRects(header, row.cascade, rects), row.ok) << what;
        // A rejected cascade has no expected rectangles, so whatever rects holds is not compared.
        if (!row.ok)
            continue;
        EXPECT_EQ(rects.viewport.x, row.viewport.x) << what;
        EXPECT_EQ(rects.viewport.y, row.viewport.y) << what;
        EXPECT_EQ(rects.viewport.width, row.viewport.width) << what;
        EXPECT_EQ(rects.viewport.height, row.viewport.height) << what;
        EXPECT_EQ(rects.scissor, row.scissor) << what;
        // Compared even when no scissor is wanted, so the rectangle must then equal the default
        // one in the table.
        EXPECT_EQ(rects.scissorRect.x, row.scissorRect.x) << what;
        EXPECT_EQ(rects.scissorRect.y, row.scissorRect.y) << what;
        EXPECT_EQ(rects.scissorRect.width, row.scissorRect.width) << what;
        EXPECT_EQ(rects.scissorRect.height, row.scissorRect.height) << what;
    }
}
