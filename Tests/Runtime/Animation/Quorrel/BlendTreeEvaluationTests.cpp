// [BlendTreeEvaluation] Child weights of the five node types, the tree walk with its leaf list
// and duration, and corrupt trees (missing parameters, unknown types, broken threshold order,
// coincident samples) that must still give finite, non-negative weights.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Quorrel/BlendTreeEvaluation.h"
#include "Tests/Runtime/Animation/Quorrel/KernelTestSupport.h"
#include "Tests/Runtime/Animation/Quorrel/QuorrelBlobTestSupport.h"

namespace blend_tree_tests
{
using namespace quorrel;
using quorrel_kernel_test::CountingAllocator;

/// Owns every record and array of one tree; OffsetPtrs point into stable storage.
struct TreeBuilder
{
    // New elements are added at the back of a deque, which leaves references to existing elements
    // valid. That is why a test can hold a node reference from Leaf() or Node1D() while it adds
    // more nodes; a vector could reallocate and break both the references and the stored pointers.
    std::deque<BlendTreeNodeConstant> nodes;
    std::deque<Blend1dDataConstant> data1d;
    std::deque<Blend2dDataConstant> data2d;
    std::deque<BlendDirectDataConstant> direct;
    // Shared by child index arrays, neighbour lists and the parameter ids of direct nodes, in
    // order of creation. Some tests reach a neighbour list by counting back from the end, so what
    // is pushed last matters.
    std::deque<std::vector<UInt32>> uints;
    std::deque<std::vector<float>> floats;
    std::deque<std::vector<float2>> vectors;
    std::deque<std::vector<MotionNeighborList>> neighbourLists;
    std::vector<OffsetPtr<BlendTreeNodeConstant>> pointers;
    BlendTreeConstant tree;

    // A node's index is its creation order, and the child lists passed to the builder functions
    // use those indices. The tests therefore create the root first, as node 0, and then its
    // descendants in the order the lists name them.
    BlendTreeNodeConstant& Node()
    {
        nodes.emplace_back();
        return nodes.back();
    }
    BlendTreeNodeConstant& Leaf(UInt32 clip, float duration = 1.0f)
    {
        BlendTreeNodeConstant& n = Node();
        n.m_ClipID = clip;
        n.m_Duration = duration;
        return n;
    }
    // The vector has to be one already stored in the builder, because only its address and size
    // are recorded. Its values may be edited later, but resizing it would leave pointer and count
    // out of date. An empty vector gives a null pointer with count 0.
    template<class T>
    static void SetArray(OffsetPtr<T>& p, UInt32& count, std::vector<T>& v)
    {
        p.Set(v.empty() ? nullptr : v.data());
        count = static_cast<UInt32>(v.size());
    }
    // The list is moved into the builder before it is bound, since the parameter itself dies on
    // return.
    void Children(BlendTreeNodeConstant& n, std::vector<UInt32> children)
    {
        uints.push_back(std::move(children));
        SetArray(n.m_ChildIndices, n.m_ChildCount, uints.back());
    }
    // Thresholds and children pair up by position, and no check is made that the two have the same
    // length. The parameter is given by id, not by index, so an id that the evaluation does not
    // define makes a node with a missing parameter.
    BlendTreeNodeConstant& Node1D(UInt32 param, std::vector<float> thresholds, std::vector<UInt32> children)
    {
        BlendTreeNodeConstant& n = Node();
        n.m_BlendType = kBlend1D;
        n.m_BlendEventID = param;
        data1d.emplace_back();
        floats.push_back(std::move(thresholds));
        SetArray(data1d.back().m_ChildThresholdArray, data1d.back().m_ChildThresholdCount, floats.back());
        n.m_Blend1dData.Set(&data1d.back());
        Children(n, std::move(children));
        return n;
    }
    /// Positions with gradient-band pair tables: cartesian pairs are c_j − c_i with the inverse
    /// squared length; directional pairs are (angle from c_i to c_j, magnitude difference over
    /// the mean magnitude) with the inverse mean magnitude. Every other child is a neighbour.
    Blend2dDataConstant& Data2D(const std::vector<float2>& positions, bool directional)
    {
        // The neighbour lists are the last n vectors this function pushes to uints, so right after
        // the call the list of child i is uints[uints.size() - n + i]. Pushing anything else there
        // first would break the tests that edit lists this way.
        const size_t n = positions.size();
        data2d.emplace_back();
        Blend2dDataConstant& d = data2d.back();
        vectors.push_back(positions);
        SetArray(d.m_ChildPositionArray, d.m_ChildPositionCount, vectors.back());
        std::vector<float> magnitudes(n), inverse(n * n);
        std::vector<float2> pairs(n * n);
        for (size_t i = 0; i < n; ++i)
            magnitudes[i] = std::sqrt(positions[i].x * positions[i].x + positions[i].y * positions[i].y);
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j)
            {
                const float2 a = positions[i], b = positions[j];
                if (!directional)
                {
                    // Entry i + j * n describes the pair seen from child i towards child j. For
                    // samples (0,0) and (1,0), n is 2 and the pair from child 0 to child 1 sits at
                    // index 2 as (1,0).
                    pairs[i + j * n] = float2{b.x - a.x, b.y - a.y};
                    // Two samples on one point, and each sample with itself, divide by zero here
                    // and store infinity. Multiplied by their zero pair vector this gives NaN,
                    // which is how a reader of the table can recognise such a pair.
                    inverse[i + j * n] = 1.0f / ((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
                    continue;
                }
                const float mean = 0.5f * (magnitudes[i] + magnitudes[j]);
                // The mean is 0 only when both samples lie at the origin; the inverse is then
                // stored as 0 instead of infinity. For magnitudes 0 and 1 the mean is 0.5 and the
                // inverse 2, so the magnitude part of the pair is (1 - 0) * 2 = 2.
                const float m = mean > 0.0f ? 1.0f / mean : 0.0f;
                // A sample at the origin has no direction, so its angle to any other is set to 0.
                // Otherwise atan2 of cross and dot product gives the signed angle: from (1,0) to
                // (0,1) it is atan2(1, 0), a quarter turn counter-clockwise.
                const float angle = (magnitudes[i] == 0.0f || magnitudes[j] == 0.0f) ? 0.0f : std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y);
                pairs[i + j * n] = float2{angle, (magnitudes[j] - magnitudes[i]) * m};
                inverse[i + j * n] = m;
            }
        floats.push_back(magnitudes);
        SetArray(d.m_ChildMagnitudeArray, d.m_ChildMagnitudeCount, floats.back());
        vectors.push_back(pairs);
        SetArray(d.m_ChildPairVectorArray, d.m_ChildPairVectorCount, vectors.back());
        floats.push_back(inverse);
        SetArray(d.m_ChildPairAvgMagInvArray, d.m_ChildPairAvgMagInvCount, floats.back());
        // All n list records are created at once, so their vector never grows while the loop below
        // fills them in.
        neighbourLists.emplace_back(n);
        for (size_t i = 0; i < n; ++i)
        {
            std::vector<UInt32> others;
            for (size_t j = 0; j < n; ++j)
                if (j != i)
                    others.push_back(static_cast<UInt32>(j));
            // With a single child the list is empty, and SetArray then stores a null array with
            // count 0.
            uints.push_back(others);
            SetArray(neighbourLists.back()[i].m_NeighborArray, neighbourLists.back()[i].m_NeighborCount, uints.back());
        }
        SetArray(d.m_ChildNeighborListArray, d.m_ChildNeighborListCount, neighbourLists.back());
        return d;
    }
    BlendTreeNodeConstant& Node2D(UInt32 type, UInt32 px, UInt32 py, const std::vector<float2>& positions, std::vector<UInt32> children)
    {
        BlendTreeNodeConstant& n = Node();
        n.m_BlendType = type;
        n.m_BlendEventID = px;
        n.m_BlendEventYID = py;
        n.m_Blend2dData.Set(&Data2D(positions, type == kBlend2DFreeformDirectional));
        Children(n, std::move(children));
        return n;
    }
    // One parameter id per child, in child order. The same id may appear more than once, in which
    // case one parameter drives several children.
    BlendTreeNodeConstant& NodeDirect(std::vector<UInt32> params, bool normalized, std::vector<UInt32> children)
    {
        BlendTreeNodeConstant& n = Node();
        n.m_BlendType = kBlendDirect;
        direct.emplace_back();
        uints.push_back(std::move(params));
        SetArray(direct.back().m_ChildBlendEventIDArray, direct.back().m_ChildBlendEventIDCount, uints.back());
        direct.back().m_NormalizedBlendValues = normalized;
        n.m_BlendDirectData.Set(&direct.back());
        Children(n, std::move(children));
        return n;
    }
    // Call this after the last node has been added: a node created later is not in the array until
    // Finish runs again. The returned tree is a member of the builder and points into it, so the
    // builder has to outlive every evaluation of the tree.
    const BlendTreeConstant& Finish()
    {
        // The vector gets its full size before any entry is set, so no entry moves once it points
        // to its node.
        pointers.resize(nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i)
            pointers[i].Set(&nodes[i]);
        tree.m_NodeArray.Set(pointers.data());
        tree.m_NodeCount = static_cast<UInt32>(nodes.size());
        return tree;
    }
};

/// Float parameters with ids 100, 101, ... and the records of one evaluation.
struct Evaluation
{
    // Every object created in the constructor comes from this allocator and goes back to it in the
    // destructor, so a test that swaps one of them has to use the same allocator.
    CountingAllocator allocator;
    ValueArrayConstant* constant;
    ValueArray* values;
    BlendTreeParams params;
    BlendTreeLeafList* list = nullptr;
    BlendTreeScratch* scratch = nullptr;

    // The size is used for both the leaf list and the scratch. It has to cover the tree under
    // test; the default of 16 is more than any tree built here needs.
    explicit Evaluation(std::vector<float> parameters, UInt32 size = 16)
    {
        std::vector<UInt32> types(parameters.size(), kFloatType);
        constant = CreateValueArrayConstant(kFloatType, static_cast<UInt32>(parameters.size()), allocator);
        // The id is 100 plus the position and the last field is the position itself, so parameter
        // 101 reads m_FloatValues[1].
        for (UInt32 i = 0; i < parameters.size(); ++i)
            constant->m_ValueArray[i] = ValueConstant{100 + i, kFloatType, i};
        values = CreateValueArray(constant, allocator);
        for (UInt32 i = 0; i < parameters.size(); ++i)
            values->m_FloatValues[i] = parameters[i];
        params.parameters = constant;
        params.values = values;
        list = CreateBlendTreeLeafList(size, allocator);
        scratch = CreateBlendTreeScratch(size, allocator);
    }
    // Frees whatever the public pointers hold at the end, which lets a test replace the leaf list
    // as long as it destroys the old one first.
    ~Evaluation()
    {
        DestroyBlendTreeScratch(scratch, allocator);
        DestroyBlendTreeLeafList(list, allocator);
        DestroyValueArray(values, allocator);
        DestroyValueArrayConstant(constant, allocator);
    }
    /// Weight per clip id (0 when not listed).
    std::vector<float> Run(const BlendTreeConstant& tree, UInt32 clips, const RuntimeClipSet* set = nullptr)
    {
        // The list is overwritten by each run, so a test can look at its entries and duration
        // until the next one.
        ComputeBlendTreeLeafWeights(tree, params, *list, *scratch, set);
        std::vector<float> w(clips, 0.0f);
        // The list ends at the first kNoClip entry or, when it is completely full, at its
        // capacity, so both conditions are needed. Each listed weight must be above zero: leaves
        // without weight are left out of the list, not listed with 0.
        for (UInt32 i = 0; i < list->capacity && list->entries[i].clipIndex != kNoClip; ++i)
        {
            EXPECT_TRUE(std::isfinite(list->entries[i].weight));
            EXPECT_GT(list->entries[i].weight, 0.0f);
            if (list->entries[i].clipIndex < clips)
                w[list->entries[i].clipIndex] += list->entries[i].weight;
        }
        return w;
    }
};

// The size check is an ASSERT inside a helper, so a mismatch leaves only this function, before any
// out-of-range read, and the calling test goes on.
void ExpectWeights(const std::vector<float>& got, std::vector<float> expected, const char* what)
{
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], 1e-5f) << what << " child " << i;
}

// Checks the 1D weights by direct call first, then the same rule through the whole tree walk, and
// last the remaining fields of the leaf entries.
TEST(BlendTreeEvaluation, OneDimensionalThresholds)
{
    struct Case
    {
        std::vector<float> thresholds;
        float x;
        std::vector<float> weights;
    };
    // Between two thresholds the weight is linear: for {-1, 0, 2} at 1, the last two children each
    // get 1 / 2 = 0.5. Input below the first threshold gives that child everything. For {0, 1, 1}
    // at 1 both equal thresholds get a full 1, so the weights of a 1D node need not sum to 1.
    const Case cases[] = {
        {{0, 1}, 0.25f, {0.75f, 0.25f}}, {{0, 1}, -5.0f, {1, 0}}, {{0, 1}, 1.0f, {0, 1}}, {{0, 1, 1}, 1.0f, {0, 1, 1}}, {{-1, 0, 2}, 1.0f, {0, 0.5f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        Blend1dDataConstant data;
        std::vector<float> t = c.thresholds;
        data.m_ChildThresholdArray.Set(t.data());
        data.m_ChildThresholdCount = static_cast<UInt32>(t.size());
        // No expected weight is negative, so a child that the function fails to write shows up as
        // -1.
        std::vector<float> w(t.size(), -1.0f);
        BlendWeights1D(data, w.data(), c.x);
        ExpectWeights(w, c.weights, "1D");
    }

    // Through the tree walk: two equal thresholds both get weight 1; the leaf list sums to 2,
    // so the duration is the plain weighted sum.
    TreeBuilder b;
    b.Node1D(100, {0, 1, 1}, {1, 2, 3});
    b.Leaf(0);
    b.Leaf(1);
    b.Leaf(2);
    Evaluation e({1.0f});
    ExpectWeights(e.Run(b.Finish(), 3), {0, 1, 1}, "tree");
    // Clip 0 has no weight and is not listed, yet it still counts: the first entry has leafIndex
    // 1. The index is therefore neither the position in the list (0) nor the node index (2).
    EXPECT_EQ(e.list->entries[0].leafIndex, 1u);
    EXPECT_EQ(e.list->entries[1].leafIndex, 2u);

    // Every field of a listed leaf comes from its node, and the entry after the last ends the
    // list, whatever an earlier evaluation left there.
    TreeBuilder fields;
    fields.Node1D(100, {0, 1, 2}, {1, 2, 3});
    // A leaf duration of 2 is expected back as a time scale of 1 / 2 = 0.5, and the mirrored
    // leaf's duration of 1 as 1.
    fields.Leaf(7, 2.0f).m_CycleOffset = 0.25f;
    BlendTreeNodeConstant& mirrored = fields.Leaf(8, 1.0f);
    mirrored.m_Mirror = true;
    mirrored.m_CycleOffset = -0.5f;
    fields.Leaf(9, 4.0f);
    Evaluation f({0.5f});
    // Every entry is filled with values that no leaf of this tree has, so any field the evaluation
    // leaves untouched fails its check below.
    for (UInt32 i = 0; i < f.list->capacity; ++i)
        f.list->entries[i] = LeafWeight{9.0f, 99u, 9.0f, true, 9.0f, 99u};
    f.Run(fields.Finish(), 10);
    const LeafWeight& a = f.list->entries[0];
    const LeafWeight& m = f.list->entries[1];
    // The input 0.5 lies halfway between thresholds 0 and 1. The result 0.5 is exact in binary, so
    // plain equality is enough here.
    EXPECT_EQ(a.weight, 0.5f);
    EXPECT_EQ(a.clipIndex, 7u);
    EXPECT_EQ(a.timeScale, 0.5f);
    EXPECT_FALSE(a.mirror);
    EXPECT_EQ(a.cycleOffset, 0.25f);
    EXPECT_EQ(a.leafIndex, 0u);
    EXPECT_EQ(m.weight, 0.5f);
    EXPECT_EQ(m.clipIndex, 8u);
    EXPECT_EQ(m.timeScale, 1.0f);
    EXPECT_TRUE(m.mirror);
    EXPECT_EQ(m.cycleOffset, -0.5f);
    EXPECT_EQ(m.leafIndex, 1u);
    // The third leaf, at threshold 2, gets no weight, so the list has two entries and this one
    // must be the end mark.
    EXPECT_EQ(f.list->entries[2].clipIndex, kNoClip);
}

// The three layouts cover a node with one sample at the origin, one with none there and one with
// two.
TEST(BlendTreeEvaluation, SimpleDirectional)
{
    const std::vector<float2> five = {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    const std::vector<float2> ring = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    const std::vector<float2> twoCentres = {{0, 0}, {1, 0}, {0, 0}};
    struct Case
    {
        const std::vector<float2>* positions;
        float x, y;
        std::vector<float> weights;
    };
    // With a centre sample, (0.25, 0) gives child (1,0) a quarter and the centre the remaining
    // 0.75. At (2, 2), beyond the samples, the two shares are scaled to 2 / 4 = 0.5 each and the
    // centre gets 0. Without a centre, input at the origin is split evenly, 1/4 each. Two centres
    // give no weight at all, so callers can't count on a sum of 1.
    const Case cases[] = {
        {&five, 0.5f, 0.5f, {0, 0.5f, 0.5f, 0, 0}},      {&ring, 0.0f, 0.0f, {0.25f, 0.25f, 0.25f, 0.25f}}, {&twoCentres, 0.5f, 0.0f, {0, 0, 0}},
        {&five, 0.0f, 0.0f, {1, 0, 0, 0, 0}},            {&five, 0.25f, 0.0f, {0.75f, 0.25f, 0, 0, 0}},     {&five, 2.0f, 2.0f, {0, 0.5f, 0.5f, 0, 0}},
    };
    for (const Case& c : cases)
    {
        TreeBuilder b;
        std::vector<float> w(c.positions->size(), -1.0f);
        BlendWeightsSimpleDirectional(b.Data2D(*c.positions, false), w.data(), c.x, c.y);
        ExpectWeights(w, c.weights, "simple directional");
    }
}

TEST(BlendTreeEvaluation, FreeformDirectionalAndCartesian)
{
    struct Case
    {
        UInt32 type;
        std::vector<float2> positions;
        float x, y;
        std::vector<float> weights;
    };
    // In the four-corner case, child (-1,-1) has offset (1,1) from its sample. Towards (1,-1) the
    // band value is 1 - 2 * 0.25 = 0.5, and towards (1,1) it is 1 - 4 / 8 = 0.5, so its minimum is
    // 0.5. By symmetry all four get 0.5, and dividing by their sum of 2 gives 0.25 each.
    const Case cases[] = {
        {kBlend2DFreeformCartesian, {{0, 0}, {1, 0}}, 0.25f, 0.0f, {0.75f, 0.25f}},
        {kBlend2DFreeformCartesian, {{0, 0}, {1, 0}}, 1.0f, 0.0f, {0, 1}},
        {kBlend2DFreeformCartesian, {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}, 0.0f, 0.0f, {0.25f, 0.25f, 0.25f, 0.25f}},
        {kBlend2DFreeformDirectional, {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}}, 0.0f, 1.0f, {0, 0, 1, 0, 0}},
        {kBlend2DFreeformDirectional, {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}}, 0.0f, 0.0f, {1, 0, 0, 0, 0}},
        {kBlend2DFreeformDirectional, {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}}, 0.5f, 0.0f, {0.5f, 0.5f, 0, 0, 0}},
        // Every sample on one point: no zero denominator reaches the weights.
        {kBlend2DFreeformCartesian, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}}, 0.5f, 0.5f, {1 / 3.0f, 1 / 3.0f, 1 / 3.0f}},
        {kBlend2DFreeformCartesian, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}}, -2.0f, 1.0f, {1 / 3.0f, 1 / 3.0f, 1 / 3.0f}},
        {kBlend2DFreeformDirectional, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}}, 0.5f, 0.5f, {1 / 3.0f, 1 / 3.0f, 1 / 3.0f}},
        {kBlend2DFreeformDirectional, {{0, 0}, {0, 0}}, 0.0f, 0.0f, {0.5f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        TreeBuilder b;
        // The pair tables hold different quantities for the two types, so the flag has to match
        // the function called below.
        const Blend2dDataConstant& data = b.Data2D(c.positions, c.type == kBlend2DFreeformDirectional);
        std::vector<float> w(c.positions.size(), -1.0f);
        // The weight function works in buffers supplied by the caller, each with one element per
        // child.
        std::vector<float2> pairs(c.positions.size());
        std::vector<SInt32> nearest(c.positions.size(), 0);
        if (c.type == kBlend2DFreeformCartesian)
            BlendWeightsFreeformCartesian(data, w.data(), nearest.data(), pairs.data(), c.x, c.y);
        else
            BlendWeightsFreeformDirectional(data, w.data(), nearest.data(), pairs.data(), c.x, c.y);
        ExpectWeights(w, c.weights, c.type == kBlend2DFreeformCartesian ? "cartesian" : "directional");
    }
}

// The band weights follow the one-neighbour-at-a-time rule (stop at the first negative band
// value, skip a pair whose samples coincide, skip a stray or self neighbour) however the
// neighbours are grouped: a 3 x 3 grid with full lists, lists with a stray or self entry
// among the others, and a grid with two coincident samples.
TEST(BlendTreeEvaluation, CartesianBandsMatchTheOneByOneRule)
{
    // The rows run along x, so the sample at (x, y) has index (y + 1) * 3 + (x + 1). Index 4 is
    // the centre (0,0) and index 5 is (1,0), which the coincident variant moves onto the centre.
    std::vector<float2> grid;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            grid.push_back(float2{float(x), float(y)});
    std::vector<float2> coincident = grid;
    coincident[5] = coincident[4];
    struct Case
    {
        const char* what;
        const std::vector<float2>* positions;
        UInt32 child, slot, neighbour; ///< neighbour list entry replaced (child 9 for none)
    };
    // Child 4's list is 0, 1, 2, 3, 5, ..., so slot 1 loses neighbour 1 to the out-of-range 77.
    // Child 0's list is 1 to 8, so slot 6 loses neighbour 7 to the child itself. Child 9 does not
    // exist in a grid of nine, which means no edit.
    const Case cases[] = {
        {"full lists", &grid, 9, 0, 0},
        {"a stray neighbour", &grid, 4, 1, 77},
        {"the child itself", &grid, 0, 6, 0},
        {"coincident samples", &coincident, 9, 0, 0},
    };
    const float2 inputs[] = {{0.0f, 0.0f}, {0.3f, -0.7f}, {-1.0f, 1.0f}, {0.5f, 0.5f}, {2.5f, -3.0f}, {-0.01f, 0.99f}, {1.0f, 0.0f}, {-0.6f, -0.2f}};
    for (const Case& c : cases)
    {
        TreeBuilder b;
        const Blend2dDataConstant& data = b.Data2D(*c.positions, false);
        const UInt32 n = data.m_ChildPositionCount;
        // The value is changed in place, so the record's pointer to this list stays valid. Nothing
        // has been pushed to uints since Data2D, which keeps the n lists at its end.
        if (c.child < n)
            b.uints[b.uints.size() - n + c.child][c.slot] = c.neighbour;
        for (const float2& p : inputs)
        {
            std::vector<float> w(n, -1.0f), expected(n, 0.0f);
            std::vector<float2> pairs(n);
            std::vector<SInt32> nearest(n, 0);
            BlendWeightsFreeformCartesian(data, w.data(), nearest.data(), pairs.data(), p.x, p.y);
            float sum = 0.0f;
            for (UInt32 i = 0; i < n; ++i)
            {
                const float dx = p.x - data.m_ChildPositionArray[i].x, dy = p.y - data.m_ChildPositionArray[i].y;
                float wi = 1.0f;
                const MotionNeighborList& list = data.m_ChildNeighborListArray[i];
                for (UInt32 k = 0; k < list.m_NeighborCount; ++k)
                {
                    const UInt32 j = list.m_NeighborArray[k];
                    // This test has to come before the table lookup: for neighbour 77 the index i
                    // + 77 * 9 is far beyond the 81 stored pairs.
                    if (j == i || j >= n)
                        continue;
                    const float2 v = data.m_ChildPairVectorArray[i + j * n];
                    const float q = 1.0f - (dx * v.x + dy * v.y) * data.m_ChildPairAvgMagInvArray[i + j * n];
                    // Coincident samples have a zero vector and an infinite inverse, and 0 *
                    // infinity is NaN. Skipping the pair leaves the weight to the other
                    // neighbours.
                    if (std::isnan(q))
                        continue;
                    // One negative band value settles the weight at 0, whatever the remaining
                    // neighbours say.
                    if (q < 0.0f)
                    {
                        wi = 0.0f;
                        break;
                    }
                    wi = std::fmin(wi, q);
                }
                expected[i] = wi;
                sum += wi;
            }
            // The sum is a divisor in the loop below, so the test stops here if no child has any
            // weight.
            ASSERT_GT(sum, 0.0f) << c.what;
            for (UInt32 i = 0; i < n; ++i)
                EXPECT_FLOAT_EQ(w[i], expected[i] * (1.0f / sum)) << c.what << " at (" << p.x << ", " << p.y << ") child " << i;
        }
    }
}

// Lists naming every other child in child order take the four-at-a-time path over the pair
// tables' rows; the same lists in another order take the general loop. Both must give the same
// bits (weights and pairs) for node sizes with and without a partial last group of four, random
// and grid samples with coincident ones, garbage in the unread self pairs, and inputs on,
// between and far from the samples.
TEST(BlendTreeEvaluation, CartesianRowPathMatchesTheGeneralLoopBitForBit)
{
    // The fixed seed makes every run draw the same samples and inputs, so a failure can be
    // repeated.
    std::mt19937 rng(163);
    std::uniform_real_distribution<float> d(-2.0f, 2.0f);
    for (UInt32 n : {5u, 6u, 8u, 9u, 13u, 32u})
    {
        for (int layout = 0; layout < 3; ++layout)
        {
            std::vector<float2> positions(n);
            // Layout 1 fills rows of three columns starting at (-1,-1), so child 5 is at (1,0).
            // Layouts 0 and 2 are random, and layout 2 then puts its last sample on child 1.
            for (UInt32 i = 0; i < n; ++i)
                positions[i] = layout == 1 ? float2{float(int(i % 3) - 1), float(int(i / 3) - 1)} : float2{d(rng), d(rng)};
            if (layout == 2)
                positions[n - 1] = positions[1]; // two samples on one point
            TreeBuilder inOrder, reversed;
            const Blend2dDataConstant& fast = inOrder.Data2D(positions, false);
            const Blend2dDataConstant& general = reversed.Data2D(positions, false);
            // The last n lists of the builder are the node's; reversing keeps every set.
            for (UInt32 i = 0; i < n; ++i)
            {
                // With at least four neighbours per list, reversal always changes the order, so
                // these records can't count as being in child order.
                std::vector<UInt32>& list = reversed.uints[reversed.uints.size() - n + i];
                std::reverse(list.begin(), list.end());
            }
            // A child's pair with itself is never read: stored garbage there changes nothing.
            if (layout == 0)
                for (const Blend2dDataConstant* data : {&fast, &general})
                    for (UInt32 i = 0; i < n; ++i)
                    {
                        // Normally a self pair is a zero vector with an infinite inverse, which
                        // yields NaN. These finite values would instead take part in the minimum
                        // if some path read them, and could change a weight.
                        data->m_ChildPairVectorArray[i + i * n] = float2{5.0f, -3.0f};
                        data->m_ChildPairAvgMagInvArray[i + i * n] = 1.0f;
                    }
            // The first two inputs lie exactly on samples, the second of them on the coincident
            // pair in layout 2. The fourth is far outside the range of the random samples.
            std::vector<float2> inputs = {positions[0], positions[n - 1], {0.0f, 0.0f}, {40.0f, -35.0f}};
            for (int k = 0; k < 24; ++k)
                inputs.push_back(float2{d(rng), d(rng)});
            for (const float2& p : inputs)
            {
                // The two buffers start with different values, so a weight that neither call
                // writes still fails the comparison.
                std::vector<float> a(n, -1.0f), b(n, -2.0f);
                std::vector<float2> pa(n), pb(n);
                std::vector<SInt32> nearest(n, 0);
                BlendWeightsFreeformCartesian(fast, a.data(), nearest.data(), pa.data(), p.x, p.y);
                BlendWeightsFreeformCartesian(general, b.data(), nearest.data(), pb.data(), p.x, p.y);
                float sum = 0.0f;
                for (UInt32 i = 0; i < n; ++i)
                {
                    sum += a[i];
                    // Comparing bytes is stricter than ==: it tells 0 from -0 and accepts a NaN
                    // only if its bits match.
                    EXPECT_EQ(std::memcmp(&a[i], &b[i], sizeof(float)), 0) << n << " children, layout " << layout << ", child " << i << ": " << a[i] << " against " << b[i];
                    EXPECT_EQ(std::memcmp(&pa[i], &pb[i], sizeof(float2)), 0) << n << " children, layout " << layout << ", pair " << i;
                    EXPECT_GE(a[i], 0.0f);
                }
                EXPECT_NEAR(sum, 1.0f, 1e-5f) << n << " children, layout " << layout;
            }
        }
    }
}

// A 2D record read from a stream says whether its lists name every other child in child order
// (not stored: the stream is the same either way); the cartesian weights trust that instead of
// checking the lists per call, and a record classified either way gives the bits of one that
// is checked per call.
TEST(BlendTreeEvaluation, NeighbourOrderIsClassifiedOnReadAndTrusted)
{
    struct Shape
    {
        const char* what;
        UInt32 n;
        int edit; ///< 0 none, 1 reverse child 2's list, 2 drop its last entry, 3 a stray entry, 4 the child itself, 5 fewer lists
        UInt32 expected;
    };
    const Shape shapes[] = {
        {"in order", 6, 0, kNeighborOrderAllOthers},   {"one child", 1, 0, kNeighborOrderAllOthers},
        {"reversed", 6, 1, kNeighborOrderOther},       {"short", 6, 2, kNeighborOrderOther},
        {"stray", 6, 3, kNeighborOrderOther},          {"itself", 6, 4, kNeighborOrderOther},
        {"fewer lists", 6, 5, kNeighborOrderOther},
    };
    for (const Shape& c : shapes)
    {
        std::vector<float2> positions;
        for (UInt32 i = 0; i < c.n; ++i)
            positions.push_back(float2{float(i % 3), float(i / 3)});
        TreeBuilder b;
        Blend2dDataConstant& data = b.Data2D(positions, false);
        // Picks the list of child 2, which for six children is 0, 1, 3, 4, 5. With a single child
        // there is only child 0, whose list is empty and so counts as being in order.
        std::vector<UInt32>& list = b.uints[b.uints.size() - c.n + (c.n > 2 ? 2 : 0)];
        if (c.edit == 1)
            std::reverse(list.begin(), list.end());
        else if (c.edit == 2)
            b.neighbourLists.back()[2].m_NeighborCount -= 1;
        else if (c.edit == 3)
            list[1] = 40;
        else if (c.edit == 4)
            list[0] = 2;
        else if (c.edit == 5)
            data.m_ChildNeighborListCount -= 1;
        // Building a record by hand does not classify it. The order stays unknown until
        // ClassifyNeighborLists runs or the record is read from a stream.
        EXPECT_EQ(data.m_NeighborOrder, kNeighborOrderUnknown) << c.what;
        data.ClassifyNeighborLists();
        EXPECT_EQ(data.m_NeighborOrder, c.expected) << c.what;

        if (c.edit == 5)
            continue;
        memory::ChainedAllocator arena(kMemAnimation);
        // The order is reset so that the first write sees an unclassified record and the second a
        // classified one. Equal bytes then show that the field does not reach the stream.
        data.m_NeighborOrder = kNeighborOrderUnknown;
        const std::vector<uint8_t> bytes = quorrel_test::WriteStream(data, &arena);
        data.ClassifyNeighborLists();
        EXPECT_EQ(quorrel_test::WriteStream(data, &arena), bytes) << c.what;
        // Starts as a fresh record, so the expected order can only come from reading. It is
        // declared after the arena it is read with and is therefore destroyed before it.
        Blend2dDataConstant read;
        quorrel_test::ReadStream(bytes, read, &arena);
        EXPECT_EQ(read.m_NeighborOrder, c.expected) << c.what;
    }

    std::mt19937 rng(29);
    std::uniform_real_distribution<float> d(-2.0f, 2.0f);
    for (UInt32 n : {5u, 9u, 32u})
    {
        std::vector<float2> positions(n);
        for (float2& p : positions)
            p = float2{d(rng), d(rng)};
        TreeBuilder b;
        // Three records with the same samples and lists differ only in their order field: unknown,
        // which is checked on each call, classified as all others, and forced to the general loop.
        Blend2dDataConstant& checked = b.Data2D(positions, false);
        Blend2dDataConstant& trusted = b.Data2D(positions, false);
        Blend2dDataConstant& general = b.Data2D(positions, false);
        trusted.ClassifyNeighborLists();
        ASSERT_EQ(trusted.m_NeighborOrder, kNeighborOrderAllOthers);
        general.m_NeighborOrder = kNeighborOrderOther; // the lists are in order, but the loop follows them
        for (int k = 0; k < 16; ++k)
        {
            const float2 p = k == 0 ? positions[3] : float2{d(rng), d(rng)};
            std::vector<float> w[3];
            std::vector<float2> pairs[3];
            std::vector<SInt32> nearest(n, 0);
            // Record 0, the one checked per call, is the reference that the other two are compared
            // with.
            const Blend2dDataConstant* records[3] = {&checked, &trusted, &general};
            for (int r = 0; r < 3; ++r)
            {
                w[r].assign(n, -1.0f);
                pairs[r].assign(n, float2{});
                BlendWeightsFreeformCartesian(*records[r], w[r].data(), nearest.data(), pairs[r].data(), p.x, p.y);
            }
            for (int r = 1; r < 3; ++r)
            {
                EXPECT_EQ(std::memcmp(w[r].data(), w[0].data(), n * sizeof(float)), 0) << n << " children, record " << r;
                EXPECT_EQ(std::memcmp(pairs[r].data(), pairs[0].data(), n * sizeof(float2)), 0) << n << " children, record " << r;
            }
        }
    }
}

// Covers how a direct node turns parameters into weights and how clip lengths, leaf duration
// factors and weights combine into the duration of the list.
TEST(BlendTreeEvaluation, DirectNodesAndDuration)
{
    AnimationClip clipA(kMemAnimation), clipB(kMemAnimation);
    ClipMuscleConstant lengthTwo, lengthFour;
    lengthTwo.m_StopTime = 2.0f;
    // Clip B runs from 1 to 5. Its length of 4 only comes out right if the start time is
    // subtracted; the stop time alone would give 5.
    lengthFour.m_StartTime = 1.0f;
    lengthFour.m_StopTime = 5.0f;
    clipA.SetMuscleClip(&lengthTwo, sizeof(lengthTwo));
    clipB.SetMuscleClip(&lengthFour, sizeof(lengthFour));
    // A leaf's clip id is the index into this array, so Leaf(0) plays clip A of length 2 and
    // Leaf(1) clip B of length 4.
    AnimationSetClip entries[2];
    entries[0].clip = &clipA;
    entries[1].clip = &clipB;
    RuntimeClipSet set;
    set.clipCount = 2;
    set.clips = entries;

    struct Case
    {
        std::vector<float> parameters;
        bool normalized;
        float durationB;
        std::vector<float> weights;
        float duration;
    };
    // A negative parameter counts as weight 0 but still enters the total, so 2 and -1 total 1 and
    // the 2 stays. The duration is the weighted sum of the lengths: 0.75 * 2 + 0.25 * 4 = 2.5. A
    // weight sum of 0.5 is divided out, 0.5 * 2 / 0.5 = 2, while a sum of 2 is not, 2 * 2 = 4.
    // With no weight at all the duration is 1.
    const Case cases[] = {
        {{2.0f, -1.0f}, true, 1.0f, {2, 0}, 4.0f},        // total 1: no division
        {{3.0f, 1.0f}, true, 1.0f, {0.75f, 0.25f}, 2.5f}, // total 4: divided
        {{0.5f, 0.0f}, false, 1.0f, {0.5f, 0}, 2.0f},     // weights sum to 0.5: duration / 0.5
        {{0.0f, 0.0f}, false, 1.0f, {0, 0}, 1.0f},        // nothing weighted
        {{0.0f, 0.5f}, false, 0.0f, {0, 0.5f}, 0.0f},     // a leaf of duration factor 0 adds nothing
        {{0.0f, 1.0f}, false, 2.0f, {0, 1}, 8.0f},        // factor 2: time scale 0.5, length 4 counts twice
    };
    for (const Case& c : cases)
    {
        TreeBuilder b;
        b.NodeDirect({100, 101}, c.normalized, {1, 2});
        b.Leaf(0, 1.0f);
        b.Leaf(1, c.durationB);
        Evaluation e(c.parameters);
        ExpectWeights(e.Run(b.Finish(), 2, &set), c.weights, "direct");
        EXPECT_NEAR(e.list->duration, c.duration, 1e-5f);
        // In the cases with a factor of 0 or 2, clip A has no weight, so entry 0 belongs to clip
        // B. A factor of 0 gives time scale 1 instead of a division by zero.
        if (c.durationB == 0.0f)
        {
            EXPECT_EQ(e.list->entries[0].timeScale, 1.0f);
        }
        if (c.durationB == 2.0f)
        {
            EXPECT_EQ(e.list->entries[0].timeScale, 0.5f);
        }
        // Among these cases a duration of 1 occurs only when nothing is weighted, so the list has
        // to end at its first entry.
        if (c.duration == 1.0f)
        {
            EXPECT_EQ(e.list->entries[0].clipIndex, kNoClip);
        }
    }
    // The muscle constants are declared after the clips and so are destroyed before them. Clearing
    // the clips here leaves them nothing to refer to by then.
    clipA.SetMuscleClip(nullptr, 0);
    clipB.SetMuscleClip(nullptr, 0);
}

// Uses trees that break the evaluator's assumptions. The checks are about which leaves get weight
// and whether the numbers stay usable, not about a particular blend.
TEST(BlendTreeEvaluation, CorruptTreesDistributeNothingStale)
{
    // A direct root fills the child buffer with 0.9 and 0.1; the 1D child below it whose
    // parameter is missing (or whose type is unknown) must not hand those on to its leaves.
    for (UInt32 type : {UInt32(kBlend1D), 7u})
    {
        TreeBuilder b;
        // The root's children are node 1, the broken inner node with 0.9, and node 2, the leaf of
        // clip 0 with 0.1. Only the 0.1 may arrive; the 0.9 is dropped and not spread over clips 1
        // and 2.
        b.NodeDirect({100, 101}, false, {1, 2});
        // Id 555 is not among the parameters, which are 100 and 101. The type is overwritten on
        // the next line, so the second pass keeps the 1D data but has a type the evaluator does
        // not know.
        BlendTreeNodeConstant& inner = b.Node1D(555, {0, 1}, {3, 4});
        inner.m_BlendType = type;
        b.Leaf(0);
        b.Leaf(1);
        b.Leaf(2);
        Evaluation e({0.9f, 0.1f});
        ExpectWeights(e.Run(b.Finish(), 3), {0.1f, 0, 0}, "missing parameter");
    }
    // Thresholds out of order or not numbers: weights stay finite and non-negative.
    for (std::vector<float> thresholds : std::vector<std::vector<float>>{{1, 0, 0.5f}, {0, NAN, 1}, {0, INFINITY, -INFINITY}})
    {
        TreeBuilder b;
        b.Node1D(100, thresholds, {1, 2, 3});
        b.Leaf(0);
        b.Leaf(1);
        b.Leaf(2);
        Evaluation e({0.7f});
        // No exact weights are expected here, because thresholds like these define no meaningful
        // blend.
        for (float w : e.Run(b.Finish(), 3))
            EXPECT_TRUE(w >= 0.0f && std::isfinite(w));
        EXPECT_TRUE(std::isfinite(e.list->duration));
    }
    // More leaves than the list holds: the list ends at its capacity.
    TreeBuilder b;
    b.NodeDirect({100, 100, 100}, false, {1, 2, 3});
    b.Leaf(0);
    b.Leaf(1);
    b.Leaf(2);
    // The scratch is made for 4 nodes, enough for the whole tree, and only the list is then
    // replaced by one with 2 entries. This way the list is the only limit that the evaluation
    // meets.
    Evaluation e({1.0f}, 4);
    DestroyBlendTreeLeafList(e.list, e.allocator);
    e.list = CreateBlendTreeLeafList(2, e.allocator);
    // One parameter of 1 drives all three children, so each leaf has full weight. The first two
    // fill the list, leaving no room for an end mark, and clip 2 reads as 0 because it was never
    // listed.
    ExpectWeights(e.Run(b.Finish(), 3), {1, 1, 0}, "capacity");
}
}
