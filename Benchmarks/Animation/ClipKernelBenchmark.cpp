// Clip evaluation kernels: (a) the leaf weights of a blend tree whose root blends nine clips on a
// 3 × 3 freeform cartesian grid beside a plain loop computing the same gradient-band weights;
// (b) typed values written from sampled clip curves (64 positions, rotations, scales and floats)
// beside a plain copy of the same floats into the same arrays, and a floor doing that copy with
// the rotations' required normalisation in plain code; (c) the root motion of one
// looping clip with motion and root curves beside the same delta and velocities computed with
// plain scalar quaternion arithmetic.
#include <cmath>
#include <cstring>
#include <deque>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "Runtime/Animation/Quorrel/BlendTreeEvaluation.h"
#include "Runtime/Animation/Quorrel/ClipRootMotion.h"
#include "Runtime/Animation/Quorrel/ClipValues.h"

namespace clip_kernel_bench
{
using namespace quorrel;

class MallocAllocator final : public memory::Allocator
{
public:
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up:
    // 100 bytes at alignment 16 become 112. The alignment must not be zero.
    void* Allocate(uint64_t size, uint64_t align) override { return std::aligned_alloc(align, (size + align - 1) / align * align); }
    void Deallocate(void* p) override { std::free(p); }
};

constexpr int kInputs = 64;
constexpr UInt32 kChildren = 9;

/// Root node 0 blends leaves 1..9 by parameters 1 (x) and 2 (y).
struct GridTree
{
    // The constants keep pointers into the vectors declared here, so each vector is filled
    // completely before its address is set; growing one later would leave those pointers dangling.
    MallocAllocator allocator;
    std::vector<float2> positions, pairs;
    std::vector<float> magnitudes, inverse;
    std::vector<std::vector<UInt32>> neighbourIds;
    std::vector<MotionNeighborList> neighbours;
    std::vector<UInt32> children;
    Blend2dDataConstant data;
    // A deque, because adding a leaf must not move the nodes already there: the constructor holds
    // a reference to the root while it appends.
    std::deque<BlendTreeNodeConstant> nodes;
    std::vector<OffsetPtr<BlendTreeNodeConstant>> pointers;
    BlendTreeConstant tree;
    ValueArrayConstant* constant = nullptr;
    ValueArray* values = nullptr;
    BlendTreeParams params;
    BlendTreeLeafList* list = nullptr;
    BlendTreeScratch* scratch = nullptr;
    std::vector<float2> inputs;

    GridTree()
    {
        // Row by row from the lower left: point (x, y) gets index (y + 1) * 3 + (x + 1), so the
        // origin is child 4.
        for (int y = -1; y <= 1; ++y)
            for (int x = -1; x <= 1; ++x)
                positions.push_back(float2{float(x), float(y)});
        const UInt32 n = kChildren;
        pairs.resize(n * n);
        inverse.resize(n * n);
        magnitudes.resize(n);
        neighbourIds.resize(n);
        for (UInt32 i = 0; i < n; ++i)
        {
            magnitudes[i] = std::sqrt(positions[i].x * positions[i].x + positions[i].y * positions[i].y);
            for (UInt32 j = 0; j < n; ++j)
            {
                const float2 v{positions[j].x - positions[i].x, positions[j].y - positions[i].y};
                // Entry i + j * n holds the vector from child i to child j. For i = 0 at (-1, -1)
                // and j = 4 at the origin that is entry 36, with vector (1, 1) and inverse 0.5.
                pairs[i + j * n] = v;
                // On the diagonal the vector is zero and the result is infinite. The neighbour
                // lists leave out the child itself, so the plain loop does not read that entry.
                inverse[i + j * n] = 1.0f / (v.x * v.x + v.y * v.y);
                if (j != i)
                    neighbourIds[i].push_back(j);
            }
        }
        neighbours.resize(n);
        for (UInt32 i = 0; i < n; ++i)
        {
            // Every child lists all eight others, so no pair is pruned from the weight
            // computation.
            neighbours[i].m_NeighborArray.Set(neighbourIds[i].data());
            neighbours[i].m_NeighborCount = UInt32(neighbourIds[i].size());
        }
        data.m_ChildPositionArray.Set(positions.data());
        data.m_ChildPositionCount = n;
        data.m_ChildMagnitudeArray.Set(magnitudes.data());
        data.m_ChildMagnitudeCount = n;
        data.m_ChildPairVectorArray.Set(pairs.data());
        data.m_ChildPairVectorCount = n * n;
        data.m_ChildPairAvgMagInvArray.Set(inverse.data());
        data.m_ChildPairAvgMagInvCount = n * n;
        data.m_ChildNeighborListArray.Set(neighbours.data());
        data.m_ChildNeighborListCount = n;
        // As a record read from the controller: its neighbour lists classified once.
        data.ClassifyNeighborLists();

        nodes.emplace_back();
        BlendTreeNodeConstant& root = nodes.back();
        root.m_BlendType = kBlend2DFreeformCartesian;
        // The two IDs match the first field of the value constants made below, which is how the
        // root finds its x and y parameters.
        root.m_BlendEventID = 1;
        root.m_BlendEventYID = 2;
        root.m_Blend2dData.Set(&data);
        // Node 0 is the root, so child i is node i + 1, while its clip ID stays i, the index into
        // the grid.
        for (UInt32 i = 0; i < n; ++i)
            children.push_back(i + 1);
        root.m_ChildIndices.Set(children.data());
        root.m_ChildCount = n;
        for (UInt32 i = 0; i < n; ++i)
        {
            nodes.emplace_back();
            nodes.back().m_ClipID = i;
            nodes.back().m_Duration = 1.0f;
        }
        // Filled once all ten nodes exist, in node order, since the root refers to its children by
        // position in this table.
        pointers.resize(nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i)
            pointers[i].Set(&nodes[i]);
        tree.m_NodeArray.Set(pointers.data());
        tree.m_NodeCount = UInt32(nodes.size());

        constant = CreateValueArrayConstant(kFloatType, 2, allocator);
        // Parameter 1 lives in float slot 0 and parameter 2 in slot 1; the engine case writes x
        // and y straight into those slots.
        constant->m_ValueArray[0] = ValueConstant{1, kFloatType, 0};
        constant->m_ValueArray[1] = ValueConstant{2, kFloatType, 1};
        values = CreateValueArray(constant, allocator);
        params.parameters = constant;
        params.values = values;
        list = CreateBlendTreeLeafList(n + 1, allocator);
        scratch = CreateBlendTreeScratch(n + 1, allocator);
        std::mt19937 rng(9);
        // The sample points fall within the square spanned by the grid, and the fixed seed gives
        // both cases the same ones.
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        for (int k = 0; k < kInputs; ++k)
            inputs.push_back(float2{d(rng), d(rng)});
    }
    ~GridTree()
    {
        DestroyBlendTreeScratch(scratch, allocator);
        DestroyBlendTreeLeafList(list, allocator);
        DestroyValueArray(values, allocator);
        DestroyValueArrayConstant(constant, allocator);
    }
};

void BM_FreeformTree9_Engine(benchmark::State& state)
{
    GridTree g;
    for (auto _ : state)
        for (const float2& p : g.inputs)
        {
            // Both parameters must be written before the evaluation, which reads them through
            // params.
            g.values->m_FloatValues[0] = p.x;
            g.values->m_FloatValues[1] = p.y;
            ComputeBlendTreeLeafWeights(g.tree, g.params, *g.list, *g.scratch, nullptr);
            benchmark::DoNotOptimize(g.list->entries[0].weight);
        }
    // One item is one evaluation of the whole tree.
    state.SetItemsProcessed(state.iterations() * kInputs);
}
BENCHMARK(BM_FreeformTree9_Engine);

// The same weights: gradient bands over the grid, normalised, written with their clip ids.
void BM_FreeformTree9_Baseline(benchmark::State& state)
{
    GridTree g;
    const UInt32 n = kChildren;
    struct Leaf
    {
        float weight;
        UInt32 clip;
    } leaves[kChildren];
    for (auto _ : state)
        for (const float2& p : g.inputs)
        {
            float w[kChildren];
            float sum = 0.0f;
            for (UInt32 i = 0; i < n; ++i)
            {
                // The vector from child i to the sample point, to be projected on the vectors from
                // i to its neighbours.
                const float dx = p.x - g.positions[i].x, dy = p.y - g.positions[i].y;
                float wi = 1.0f;
                for (UInt32 j : g.neighbourIds[i])
                {
                    const float2 v = g.pairs[i + j * n];
                    // Falls from 1 at child i to 0 at neighbour j. With i at the origin, j at (1,
                    // 0) and the point at (0.25, 0), the result is 0.75. For the neighbour at (-1,
                    // 0) it is 1.25, which the starting value of 1 caps.
                    const float q = 1.0f - (dx * v.x + dy * v.y) * g.inverse[i + j * n];
                    // Beyond neighbour j the child has no influence, and no later neighbour could
                    // raise the minimum again, so the loop ends early.
                    if (q < 0.0f)
                    {
                        wi = 0.0f;
                        break;
                    }
                    wi = std::fmin(wi, q);
                }
                w[i] = wi;
                sum += wi;
            }
            UInt32 count = 0;
            // The sum cannot be zero: for the child nearest to the point, each projection is at
            // most half the way to a neighbour, so its weight is at least about 0.5. At least one
            // leaf is therefore written.
            for (UInt32 i = 0; i < n; ++i)
                if (w[i] > 0.0f)
                    leaves[count++] = Leaf{w[i] / sum, i};
            benchmark::DoNotOptimize(leaves[0].weight);
            benchmark::DoNotOptimize(count);
        }
    state.SetItemsProcessed(state.iterations() * kInputs);
}
BENCHMARK(BM_FreeformTree9_Baseline);

constexpr UInt32 kEntries = 64;

/// 64 entries of each of position, rotation (quaternion curves), scale and float, each bound
/// to its own curves in order.
struct ValuesData
{
    // Supplies the curves, the map from entries to curves and the output arrays for all three
    // value cases. The fixed seed gives them equal input.
    MallocAllocator allocator;
    ValueArrayConstant* constant = nullptr;
    ValueArray* defaults = nullptr;
    ValueArray* output = nullptr;
    ValueArrayMask* written = nullptr;
    std::vector<SInt16> position, rotation, noEuler, orders, scale, floats;
    ClipBindingTable table;
    std::vector<float> curves;

    ValuesData()
    {
        constant = CreateValueArrayConstant(kFloatType, 4 * kEntries, allocator);
        const UInt32 types[4] = {kPositionType, kQuaternionType, kScaleType, kFloatType};
        // The entries are grouped by type: entry 69 is t = 1, i = 5, a rotation in slot 5 of the
        // quaternion array. Its identifier equals its place in the list.
        for (UInt32 t = 0; t < 4; ++t)
            for (UInt32 i = 0; i < kEntries; ++i)
                constant->m_ValueArray[t * kEntries + i] = ValueConstant{t * kEntries + i, types[t], i};
        defaults = CreateValueArray(constant, allocator);
        output = CreateValueArray(constant, allocator);
        written = CreateValueArrayMask(constant, allocator);
        // Runs through all four groups without a reset. Positions start at curve 0, rotations at
        // 192, scales at 448 and floats at 640; the end value 704 is the number of curves and fits
        // the 16-bit type.
        SInt16 c = 0;
        for (UInt32 i = 0; i < kEntries; ++i, c += 3)
            position.push_back(c);
        for (UInt32 i = 0; i < kEntries; ++i, c += 4)
            rotation.push_back(c);
        for (UInt32 i = 0; i < kEntries; ++i, c += 3)
            scale.push_back(c);
        for (UInt32 i = 0; i < kEntries; ++i, c += 1)
            floats.push_back(c);
        // No entry has an euler curve, so the rotations come from the quaternion curves.
        noEuler.assign(kEntries, -1);
        orders.assign(kEntries, 0);
        // The table borrows the vectors' storage, so they must be complete by now and must not
        // change size afterwards.
        table.positionCurves = position.data();
        table.quaternionCurves = rotation.data();
        table.eulerCurves = noEuler.data();
        table.rotationOrders = orders.data();
        table.scaleCurves = scale.data();
        table.floatCurves = floats.data();
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        curves.resize(size_t(c));
        // The random components do not form unit quaternions, so normalising the rotations is real
        // work.
        for (float& v : curves)
            v = d(rng);
    }
    ~ValuesData()
    {
        DestroyValueArrayMask(written, allocator);
        DestroyValueArray(output, allocator);
        DestroyValueArray(defaults, allocator);
        DestroyValueArrayConstant(constant, allocator);
    }
};

void BM_ValuesFromClip_Engine(benchmark::State& state)
{
    ValuesData v;
    for (auto _ : state)
    {
        ValuesFromClip(*v.defaults, v.curves.data(), v.table, 4, 0, *v.output, *v.written, false, nullptr);
        benchmark::DoNotOptimize(v.output->m_FloatValues[0]);
    }
    // One item is one typed value, so a rotation counts the same as a float: 256 per iteration.
    state.SetItemsProcessed(state.iterations() * 4 * kEntries);
}
BENCHMARK(BM_ValuesFromClip_Engine);

// The same floats copied through the same curve maps into the same arrays with their flags,
// without the rotations' normalisation.
void BM_ValuesFromClip_Baseline(benchmark::State& state)
{
    ValuesData v;
    // The array addresses are fetched once, outside the timing, which leaves the loop with plain
    // loads and stores.
    float3* positions = v.output->m_PositionValues.Get();
    float4* rotations = v.output->m_QuaternionValues.Get();
    float3* scales = v.output->m_ScaleValues.Get();
    float* floats = v.output->m_FloatValues.Get();
    bool* flags = v.written->m_PositionValues.Get();
    const float* c = v.curves.data();
    for (auto _ : state)
    {
        for (UInt32 i = 0; i < kEntries; ++i)
        {
            const float* s = c + v.position[i];
            positions[i] = float3{s[0], s[1], s[2], 0.0f};
        }
        for (UInt32 i = 0; i < kEntries; ++i)
        {
            const float* s = c + v.rotation[i];
            rotations[i] = float4{s[0], s[1], s[2], s[3]};
        }
        for (UInt32 i = 0; i < kEntries; ++i)
        {
            const float* s = c + v.scale[i];
            scales[i] = float3{s[0], s[1], s[2], 0.0f};
        }
        for (UInt32 i = 0; i < kEntries; ++i)
            floats[i] = c[v.floats[i]];
        // A single fill from the first position flag covers 256 bytes, so it relies on the mask
        // keeping the flags of the other three types directly behind the positions, one byte each.
        std::memset(flags, 1, 4 * kEntries);
        // Makes the compiler treat the written arrays as observed, so the stores are not dropped
        // as unused.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 4 * kEntries);
}
BENCHMARK(BM_ValuesFromClip_Baseline);

// The least the engine case has to do beyond the plain copy: the same copy with each rotation
// normalised as the values must be (times the reciprocal of its exact length, the identity for
// a zero one), in plain scalar code. The engine is measured against the copy; this says how much
// of the gap is the normalisation itself.
void BM_ValuesFromClip_Floor(benchmark::State& state)
{
    ValuesData v;
    float3* positions = v.output->m_PositionValues.Get();
    float4* rotations = v.output->m_QuaternionValues.Get();
    float3* scales = v.output->m_ScaleValues.Get();
    float* floats = v.output->m_FloatValues.Get();
    bool* flags = v.written->m_PositionValues.Get();
    const float* c = v.curves.data();
    for (auto _ : state)
    {
        for (UInt32 i = 0; i < kEntries; ++i)
        {
            const float* s = c + v.position[i];
            positions[i] = float3{s[0], s[1], s[2], 0.0f};
        }
        for (UInt32 i = 0; i < kEntries; ++i)
        {
            const float* s = c + v.rotation[i];
            // Squared length of the rotation. For (0, 0.3, 0, 0.4) it is 0.25, the reciprocal
            // length is 2 and the result is (0, 0.6, 0, 0.8).
            const float d = s[0] * s[0] + s[1] * s[1] + s[2] * s[2] + s[3] * s[3];
            const float inv = 1.0f / std::sqrt(d);
            // For a zero rotation inv is infinite, but the conditional then picks the identity and
            // never uses it.
            rotations[i] = d > 1e-30f ? float4{s[0] * inv, s[1] * inv, s[2] * inv, s[3] * inv} : float4{0.0f, 0.0f, 0.0f, 1.0f};
        }
        for (UInt32 i = 0; i < kEntries; ++i)
        {
            const float* s = c + v.scale[i];
            scales[i] = float3{s[0], s[1], s[2], 0.0f};
        }
        for (UInt32 i = 0; i < kEntries; ++i)
            floats[i] = c[v.floats[i]];
        std::memset(flags, 1, 4 * kEntries);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 4 * kEntries);
}
BENCHMARK(BM_ValuesFromClip_Floor);

/// A looping clip with motion curves (slots 0..6) and root curves (7..13), crossing a loop.
struct MotionData
{
    ClipMuscleConstant constant;
    std::vector<ValueDelta> deltas = std::vector<ValueDelta>(14);
    // Each set of seven values is a position followed by a rotation with w last. Motion z goes
    // from 1.6 to 0.4 because the clip has wrapped round in between.
    float previous[14] = {0.0f, 0.0f, 1.6f, 0.0f, 0.2f, 0.0f, 0.98f, 0.1f, 1.0f, 1.5f, 0.05f, 0.1f, 0.0f, 0.99f};
    float current[14] = {0.1f, 0.0f, 0.4f, 0.0f, 0.05f, 0.0f, 0.99f, 0.2f, 1.0f, 0.3f, 0.02f, 0.05f, 0.0f, 0.99f};
    ClipMotionInput input;

    MotionData()
    {
        // Maps each of the 14 motion and root values to the curve with the same index.
        for (int c = 0; c < 14; ++c)
            constant.m_IndexArray[c] = c;
        // The motion advances 2 units along z from the clip's start to its stop. The w components
        // at 6 and 13 are 1 at both ends, making those rotations the identity; a zero motion
        // rotation could not be normalised in the plain case.
        deltas[2] = ValueDelta{0.0f, 2.0f};
        deltas[6] = ValueDelta{1.0f, 1.0f};
        deltas[13] = ValueDelta{1.0f, 1.0f};
        constant.m_ValueArrayDelta.Set(deltas.data());
        constant.m_ValueArrayDeltaCount = 14;
        constant.m_LoopTime = true;
        constant.m_StopTime = 2.0f;
        // The baseline scales these times by the 2-second length, so they count loops: going from
        // 0.8 to 1.2 passes the end of the first.
        input.time = 1.2f;
        input.previousTime = 0.8f;
    }
};

void BM_ClipRootMotion_Engine(benchmark::State& state)
{
    MotionData m;
    RootMotionRecord record;
    for (auto _ : state)
    {
        EvaluateClipRootMotion(m.constant, m.input, m.previous, m.current, record, false);
        benchmark::DoNotOptimize(record.linearVelocity);
    }
}
BENCHMARK(BM_ClipRootMotion_Engine);

// The same motion delta (one loop crossed), root relative to motion and velocities with plain
// scalar quaternion code.
struct Q
{
    float x, y, z, w;
};
inline Q Mul(Q a, Q b)
{
    // Hamilton product. Used as a rotation, the result applies b first and then a, so the order of
    // the arguments matters.
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
inline Q Conj(Q a)
{
    // This is the inverse for unit quaternions alone, which is why Read normalises its input.
    return {-a.x, -a.y, -a.z, a.w};
}
inline Q Norm(Q a)
{
    // Needs a non-zero quaternion, which all the data read here provides.
    const float s = 1.0f / std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z + a.w * a.w);
    return {a.x * s, a.y * s, a.z * s, a.w * s};
}
struct T
{
    float x, y, z;
};
inline T Rot(Q q, T v)
{
    // The vector is treated as a quaternion with w = 0 and sandwiched between q and its conjugate;
    // q has to be of unit length, or the vector would be scaled as well.
    const Q r = Mul(Mul(q, Q{v.x, v.y, v.z, 0.0f}), Conj(q));
    return {r.x, r.y, r.z};
}
struct X
{
    T t;
    Q q;
};
inline X Compose(X a, X b)
{
    // Applies b first and then a, so b's translation is turned by a's rotation before a's
    // translation is added.
    const T r = Rot(a.q, b.t);
    return {{a.t.x + r.x, a.t.y + r.y, a.t.z + r.z}, Mul(a.q, b.q)};
}
inline X Inverse(X a)
{
    const Q c = Conj(a.q);
    // The translation has to be turned into the inverse frame before it is negated. Without a
    // rotation, (1, 2, 3) simply becomes (-1, -2, -3).
    const T r = Rot(c, a.t);
    return {{-r.x, -r.y, -r.z}, c};
}
inline X Read(const float* v)
{
    // The stored rotations are slightly off unit length; (0, 0.2, 0, 0.98) has a squared length of
    // 1.0004.
    return {{v[0], v[1], v[2]}, Norm(Q{v[3], v[4], v[5], v[6]})};
}

void BM_ClipRootMotion_Baseline(benchmark::State& state)
{
    MotionData m;
    float start[7], stop[7];
    // Just the seven motion slots are needed, since the plain case applies the loop offset to the
    // motion and not to the root.
    for (int c = 0; c < 7; ++c)
    {
        start[c] = m.deltas[c].m_Start;
        stop[c] = m.deltas[c].m_Stop;
    }
    for (auto _ : state)
    {
        const X ms = Read(start), me = Read(stop);
        const X m1 = Read(m.current), m0 = Read(m.previous);
        const X r1 = Read(m.current + 7);
        // The root expressed in the frame of the current motion pose.
        const X root = Compose(Inverse(m1), r1);
        // The start-to-stop transform is put in front of the current pose to undo the wrap. It
        // lifts the current z from 0.4 to 2.4, which is 0.8 past the previous 1.6, before the
        // result is turned into the previous pose's frame.
        const X delta = Compose(Inverse(m0), Compose(Compose(me, Inverse(ms)), m1));
        // The literal 2 is the clip's stop time in MotionData and must change with it. The step
        // here is 0.4 × 2 = 0.8 seconds.
        const float dt = (m.input.time - m.input.previousTime) * 2.0f;
        const T velocity{delta.t.x / dt, delta.t.y / dt, delta.t.z / dt};
        // Length of the vector part, the sine of half the angle. The divisions below need it to be
        // non-zero, which holds because the previous and current rotations are different.
        const float s = std::sqrt(delta.q.x * delta.q.x + delta.q.y * delta.q.y + delta.q.z * delta.q.z);
        // The absolute value of w keeps the angle at or below half a turn. With this data it is
        // about 0.30 radians, or roughly 0.38 radians per second over the step.
        const float angle = 2.0f * std::atan2(s, std::fabs(delta.q.w));
        const T angular{delta.q.x / s * angle / dt, delta.q.y / s * angle / dt, delta.q.z / s * angle / dt};
        benchmark::DoNotOptimize(root);
        benchmark::DoNotOptimize(velocity);
        benchmark::DoNotOptimize(angular);
    }
}
BENCHMARK(BM_ClipRootMotion_Baseline);
}
