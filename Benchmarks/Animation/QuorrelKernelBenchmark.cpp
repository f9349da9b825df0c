// Animation kernels: (a) a mixer pass over 64 bones (two weighted inputs, the default fill with
// normalisation, the copy into the local pose, local-to-global propagation) beside a plain
// scalar loop doing the same work (lerp of t and s, sign-aligned nlerp of q with 1/sqrtf, xform
// composition); (b) a two-pose human blend (zero, two accumulates, finish) beside the same sums
// written as plain loops; (c) FindBuiltinBinding beside a linear scan of a plain hash array.
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/Support/PlainPoseBlend.h"
#include "Runtime/Animation/BuiltinBindingNames.h"
#include "Runtime/Animation/Quorrel/HumanPose.h"
#include "Runtime/Animation/Quorrel/QuorrelMath.h"
#include "Runtime/Animation/Quorrel/SkeletonPose.h"
#include "Runtime/Animation/Quorrel/ValueArrayBlend.h"
#include "Runtime/Utilities/Checksum.h"

namespace
{
using namespace quorrel;

// Times the engine's animation kernels against plain loops fed the same numbers, so each Engine
// and Baseline pair can be compared directly. The two mixer runs share one data set, built on
// first use and kept until exit. Its inputs are stored twice, as value arrays for the engine and
// as xforms for the plain loop. The human blend runs build equal poses from the same seeds, and
// the binding runs hash the same name table. Setup stays outside the timed loops, and results pass
// through DoNotOptimize so the work is not removed.
constexpr UInt32 kBones = 64;
constexpr int kPoses = 2000;

class MallocAllocator final : public memory::Allocator
{
public:
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up:
    // 100 bytes at alignment 16 become 112. An alignment of zero would divide by zero.
    void* Allocate(uint64_t size, uint64_t align) override { return std::aligned_alloc(align, (size + align - 1) / align * align); }
    void Deallocate(void* p) override { std::free(p); }
};

// Two inputs per pose, laid out once for both paths.
struct MixerData
{
    MallocAllocator allocator;
    ValueArrayConstant* constant = nullptr;
    Skeleton* skeleton = nullptr;
    std::vector<ValueArray*> inputs; // 2 per pose
    // Bone b of input i sits at i * kBones + b, holding the same values as entry b in the arrays
    // of inputs[i].
    std::vector<xform> plainInputs; // 2 × kBones per pose
    ValueArrayMask* all = nullptr;
    ValueArrayMask* written = nullptr;
    ValueArrayWeight* weights = nullptr;
    ValueArray* output = nullptr;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;
    std::vector<SInt32> parents;

    MixerData()
    {
        constant = CreateValueArrayConstant(kPositionType, 3 * kBones, allocator);
        for (UInt32 b = 0; b < kBones; ++b)
        {
            // Each bone takes three neighbouring entries: bone 2 fills 6, 7 and 8. All three carry
            // 2, the index at which its position, rotation and scale are written further down.
            constant->m_ValueArray[3 * b] = ValueConstant{b, kPositionType, b};
            constant->m_ValueArray[3 * b + 1] = ValueConstant{b, kQuaternionType, b};
            constant->m_ValueArray[3 * b + 2] = ValueConstant{b, kScaleType, b};
        }
        skeleton = CreateSkeleton(kBones, 0, allocator);
        // The fixed seed repeats the same sequence in each run, which keeps timings comparable
        // between runs.
        std::mt19937 rng(64);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        parents.resize(kBones);
        parents[0] = -1;
        // A parent is one of the up to four bones before its child: bone 10 gets 6 to 9, bone 3
        // gets 0 to 2. Parents therefore precede children, so one forward pass can compose global
        // transforms. The test on b also keeps the unsigned b - 4 from wrapping.
        for (UInt32 b = 1; b < kBones; ++b)
            skeleton->m_Node[b].m_ParentId = parents[b] = static_cast<SInt32>(std::uniform_int_distribution<UInt32>(b > 4 ? b - 4 : 0, b - 1)(rng));
        plainInputs.resize(size_t(kPoses) * 2 * kBones);
        for (int p = 0; p < kPoses * 2; ++p)
        {
            ValueArray* v = CreateValueArray(constant, allocator);
            for (UInt32 b = 0; b < kBones; ++b)
            {
                xform& x = plainInputs[size_t(p) * kBones + b];
                x.t = float3{d(rng), d(rng), d(rng), 0.0f};
                x.q = math::NormalizeQuat(float4{d(rng), d(rng), d(rng), d(rng)});
                // Only x varies, between 0.9 and 1.1, so no scale comes near zero.
                x.s = float3{1.0f + 0.1f * d(rng), 1.0f, 1.0f, 0.0f};
                v->m_PositionValues[b] = x.t;
                v->m_QuaternionValues[b] = x.q;
                v->m_ScaleValues[b] = x.s;
            }
            inputs.push_back(v);
        }
        all = CreateValueArrayMask(constant, allocator);
        SetValueMask(*all, true);
        written = CreateValueArrayMask(constant, allocator);
        weights = CreateValueArrayWeight(constant, allocator);
        output = CreateValueArray(constant, allocator);
        local = CreateSkeletonPose(*skeleton, allocator);
        global = CreateSkeletonPose(*skeleton, allocator);
    }
    ~MixerData()
    {
        // Everything created from the constant or the skeleton is destroyed before them, and the
        // constant goes last.
        for (ValueArray* v : inputs)
            DestroyValueArray(v, allocator);
        DestroyValueArray(output, allocator);
        DestroyValueArrayWeight(weights, allocator);
        DestroyValueArrayMask(written, allocator);
        DestroyValueArrayMask(all, allocator);
        DestroySkeletonPose(global, allocator);
        DestroySkeletonPose(local, allocator);
        DestroySkeleton(skeleton, allocator);
        DestroyValueArrayConstant(constant, allocator);
    }
};

// Whichever mixer benchmark runs first pays for the construction, before its timed loop. The
// engine run overwrites the output, masks, weights and poses; the inputs and parents stay
// unchanged for both.
MixerData& GetMixerData()
{
    static MixerData data;
    return data;
}

void BM_MixerPass64Bones_Engine(benchmark::State& state)
{
    MixerData& m = GetMixerData();
    const float w = 0.35f;
    for (auto _ : state)
    {
        for (int p = 0; p < kPoses; ++p)
        {
            // The mask is reused for each pose, so bits left by the previous pose must go before
            // the first blend.
            ClearValueMask(*m.written);
            ValueArrayBlend(*m.inputs[2 * p], *m.all, *m.output, *m.written, *m.weights, 1.0f - w);
            ValueArrayBlend(*m.inputs[2 * p + 1], *m.all, *m.output, *m.written, *m.weights, w);
            // Has to follow both blends, because it takes the weights they were given and finishes
            // the output that the copy below reads. The weights 0.65 and 0.35 add up to one.
            ValueArrayAddDefault(nullptr, *m.all, *m.weights, *m.output);
            xform* local = m.local->m_X.Get();
            const float3* t = m.output->m_PositionValues.Get();
            const float4* q = m.output->m_QuaternionValues.Get();
            const float3* s = m.output->m_ScaleValues.Get();
            for (UInt32 b = 0; b < kBones; ++b)
            {
                local[b].t = t[b];
                local[b].q = q[b];
                local[b].s = s[b];
            }
            ComputeGlobalPose(*m.skeleton, *m.local, *m.global);
            benchmark::DoNotOptimize(m.global->m_X[kBones - 1]);
        }
    }
    // An item is one bone of one pose, 128,000 per iteration, in both mixer runs.
    state.SetItemsProcessed(state.iterations() * kPoses * kBones);
}

void BM_MixerPass64Bones_Baseline(benchmark::State& state)
{
    MixerData& m = GetMixerData();
    const float w = 0.35f;
    std::vector<float> gt(kBones * 3), gq(kBones * 4), gs(kBones * 3);
    for (auto _ : state)
    {
        for (int p = 0; p < kPoses; ++p)
        {
            // Pose 3 blends inputs 6 and 7, which start at elements 384 and 448.
            const xform* a = &m.plainInputs[size_t(2 * p) * kBones];
            const xform* b = &m.plainInputs[size_t(2 * p + 1) * kBones];
            PlainBlendAndCompose(a, b, m.parents.data(), kBones, w, gt.data(), gq.data(), gs.data());
            benchmark::DoNotOptimize(gt[(kBones - 1) * 3]);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPoses * kBones);
}

HumanPose MakeHumanPose(float seed)
{
    HumanPose pose;
    for (int i = 0; i < kHumanMuscleCount; ++i)
        pose.m_DoFArray[i] = seed * float(i);
    // The w of 1 keeps the length above zero before normalising, whatever the seed.
    for (int g = 0; g < kHumanGoalCount; ++g)
        pose.m_GoalArray[g].m_X.q = math::NormalizeQuat(float4{seed, 0.1f * float(g), 0.2f, 1.0f});
    return pose;
}

void BM_HumanBlendTwoPoses_Engine(benchmark::State& state)
{
    const HumanPose a = MakeHumanPose(0.1f), b = MakeHumanPose(-0.2f);
    HumanPose acc;
    for (auto _ : state)
    {
        // The accumulator is reused and the calls below add to it, so it must start from zero in
        // each iteration.
        ZeroHumanPose(acc);
        AccumulateHumanPose(acc, a, 0.4f);
        AccumulateHumanPose(acc, b, 0.5f);
        // 0.9 is the sum of the two weights above and must change with them.
        FinishHumanPoseBlend(acc, 0.9f);
        benchmark::DoNotOptimize(acc);
    }
}

// The same sums over the same record, as plain scalar loops.
void BM_HumanBlendTwoPoses_Baseline(benchmark::State& state)
{
    const HumanPose a = MakeHumanPose(0.1f), b = MakeHumanPose(-0.2f);
    HumanPose acc;
    // Maps one index onto three arrays: 0 to 54 body, 55 to 74 left hand, 75 to 94 right hand.
    // Index 80 is the right hand's element 5.
    auto values = [](HumanPose& p, int i) -> float& {
        return i < 55 ? p.m_DoFArray[i] : (i < 75 ? p.m_LeftHandPose.m_DoFArray[i - 55] : p.m_RightHandPose.m_DoFArray[i - 75]);
    };
    for (auto _ : state)
    {
        for (int i = 0; i < 95; ++i)
            values(acc, i) = 0.4f * values(const_cast<HumanPose&>(a), i) + 0.5f * values(const_cast<HumanPose&>(b), i);
        for (int j = 0; j < kHumanTDoFCount; ++j)
        {
            float* d = &acc.m_TDoFArray[j].x;
            const float* x = &a.m_TDoFArray[j].x;
            const float* y = &b.m_TDoFArray[j].x;
            for (int c = 0; c < 4; ++c)
                d[c] = 0.4f * x[c] + 0.5f * y[c];
        }
        // The extra pass, at g equal to kHumanGoalCount, handles the root transform with the same
        // code.
        for (int g = 0; g <= kHumanGoalCount; ++g)
        {
            xform& d = g < kHumanGoalCount ? acc.m_GoalArray[g].m_X : acc.m_RootX;
            const xform& x = g < kHumanGoalCount ? a.m_GoalArray[g].m_X : a.m_RootX;
            const xform& y = g < kHumanGoalCount ? b.m_GoalArray[g].m_X : b.m_RootX;
            // q and -q are the same rotation, so a negative dot product flips the second weight to
            // blend along the shorter arc. The 0.1 added to w below is the weight left over from
            // 0.9, given to the identity rotation.
            const float sign = (x.q.x * y.q.x + x.q.y * y.q.y + x.q.z * y.q.z + x.q.w * y.q.w) < 0.0f ? -0.5f : 0.5f;
            float q[4] = {0.4f * x.q.x + sign * y.q.x, 0.4f * x.q.y + sign * y.q.y, 0.4f * x.q.z + sign * y.q.z, 0.4f * x.q.w + sign * y.q.w + 0.1f};
            const float r = 1.0f / sqrtf(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
            d.q = float4{q[0] * r, q[1] * r, q[2] * r, q[3] * r};
            d.t = float3{0.4f * x.t.x + 0.5f * y.t.x, 0.4f * x.t.y + 0.5f * y.t.y, 0.4f * x.t.z + 0.5f * y.t.z, 0.0f};
        }
        benchmark::DoNotOptimize(acc);
    }
}

void BM_FindBuiltinBinding_Engine(benchmark::State& state)
{
    InitBuiltinBindingNames();
    const dynamic_array<core::string>& names = GetBuiltinBindingNames();
    std::vector<uint32_t> hashes;
    for (const core::string& n : names)
        hashes.push_back(ComputeCRC32(n.c_str(), n.size()));
    size_t k = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(FindBuiltinBinding(hashes[k]));
        // The stride spreads lookups over the table instead of walking it in order. As 37 is
        // prime, each hash gets its turn unless the count is a multiple of 37. The table must not
        // be empty.
        k = (k + 37) % hashes.size();
    }
    CleanupBuiltinBindingNames();
}

void BM_FindBuiltinBinding_Baseline(benchmark::State& state)
{
    InitBuiltinBindingNames();
    const dynamic_array<core::string>& names = GetBuiltinBindingNames();
    std::vector<uint32_t> hashes;
    for (const core::string& n : names)
        hashes.push_back(ComputeCRC32(n.c_str(), n.size()));
    // The hashes are copies, so the name table can go before timing starts; the engine run keeps
    // it until its lookups are done.
    CleanupBuiltinBindingNames();
    size_t k = 0;
    for (auto _ : state)
    {
        int found = -1;
        // The key comes from the array itself, so the scan succeeds at index k or earlier and its
        // cost grows with k.
        for (size_t i = 0; i < hashes.size(); ++i)
            if (hashes[i] == hashes[k])
            {
                found = static_cast<int>(i);
                break;
            }
        benchmark::DoNotOptimize(found);
        k = (k + 37) % hashes.size();
    }
}
}

BENCHMARK(BM_MixerPass64Bones_Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MixerPass64Bones_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HumanBlendTwoPoses_Engine);
BENCHMARK(BM_HumanBlendTwoPoses_Baseline);
BENCHMARK(BM_FindBuiltinBinding_Engine);
BENCHMARK(BM_FindBuiltinBinding_Baseline);
