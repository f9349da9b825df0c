// Animation playables: the mixer playable blending two inputs of 64 bones (positions, rotations,
// scales) in its pose step, then the copy into the local pose and the local-to-global
// propagation, beside one plain scalar loop doing the same blend (lerp of t and s, sign-aligned
// nlerp of q with 1/sqrtf) and the same composition. In the first pair the inputs leave what the
// mixer's evaluation record holds (the mixer's own work); in the second each input copies its
// prepared values in first, as a sampled clip writes its values, which the plain loop does not.
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/Support/PlainPoseBlend.h"
#include "Runtime/Animation/Director/AnimationMixerPlayable.h"
#include "Runtime/Animation/Quorrel/Memory/QuorrelAllocator.h"
#include "Runtime/Animation/Quorrel/QuorrelMath.h"
#include "Runtime/Animation/Quorrel/SkeletonPose.h"
#include "Runtime/Director/Core/PlayableMemoryPool.h"

namespace animation_playable_benchmark
{
using namespace quorrel;

constexpr UInt32 kBones = 64;
// Poses blended per iteration, so one iteration covers 500 × 64 = 32,000 bones.
constexpr int kPoses = 500;

/// Hands its prepared values over as its pose (copies them, as a sampled clip writes its values),
/// or, with copy off, leaves what the record holds: the mixer's own work alone.
class PreparedPlayable final : public AnimationPlayable
{
public:
    // The mask is set in both modes, so every value counts as delivered even when nothing was
    // copied. With copy on, values must point to an array of the same layout as the output.
    void ProcessPose(const AnimationEvaluationConstant&, const AnimationEvaluationInput&, AnimationOutputPair& pair) override
    {
        if (copy)
            CopyValueArray(*values, *pair.output->values);
        SetValueMask(*pair.output->valueMask, true);
    }
    ValueArray* values = nullptr;
    bool copy = true;
};

// Holds the same random poses in two forms, typed value arrays for the mixer and plain transforms
// for the scalar loop. The allocator is the first member, so it is destroyed after everything made
// from it.
struct PlayableData
{
    memory::QuorrelAllocator allocator{kMemAnimation};
    ValueArrayConstant* constant = nullptr;
    ValueArray* defaults = nullptr;
    Skeleton* skeleton = nullptr;
    std::vector<ValueArray*> inputs; // 2 per pose
    std::vector<xform> plainInputs;  // 2 × kBones per pose
    std::vector<SInt32> parents;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;
    AnimationEvaluationConstant evaluation;
    AnimationEvaluationOutput* output = nullptr;
    AnimationMixerPlayable* mixer = nullptr;
    PreparedPlayable* sources[2] = {nullptr, nullptr};

    PlayableData()
    {
        // All entries start out as positions and are given their real types in the loop. Bone 10
        // owns entries 30, 31 and 32, each pointing at slot 10 of its own type's array. The types
        // must be final before any value array is created from this constant.
        constant = CreateValueArrayConstant(kPositionType, 3 * kBones, allocator);
        for (UInt32 b = 0; b < kBones; ++b)
        {
            constant->m_ValueArray[3 * b] = ValueConstant{b, kPositionType, b};
            constant->m_ValueArray[3 * b + 1] = ValueConstant{b, kQuaternionType, b};
            constant->m_ValueArray[3 * b + 2] = ValueConstant{b, kScaleType, b};
        }
        defaults = CreateValueArray(constant, allocator);
        skeleton = CreateSkeleton(kBones, 0, allocator);
        // The fixed seed gives the same skeleton and poses in every run.
        std::mt19937 rng(64);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        parents.resize(kBones);
        parents[0] = -1;
        // A parent is one of the up to four bones before its child: bone 10 draws from 6 to 9,
        // bone 3 from 0 to 2. A parent's index is therefore always lower, which lets a single
        // forward pass compose the global poses.
        for (UInt32 b = 1; b < kBones; ++b)
            skeleton->m_Node[b].m_ParentId = parents[b] = static_cast<SInt32>(std::uniform_int_distribution<UInt32>(b > 4 ? b - 4 : 0, b - 1)(rng));
        plainInputs.resize(size_t(kPoses) * 2 * kBones);
        // Even indices are the first input of a pose and odd ones the second; pose 3 blends arrays
        // 6 and 7.
        for (int p = 0; p < kPoses * 2; ++p)
        {
            ValueArray* v = CreateValueArray(constant, allocator);
            for (UInt32 b = 0; b < kBones; ++b)
            {
                xform& x = plainInputs[size_t(p) * kBones + b];
                // Inside braces the draws happen from left to right, so the data does not depend
                // on a compiler's choice of argument order.
                x.t = float3{d(rng), d(rng), d(rng), 0.0f};
                x.q = math::NormalizeQuat(float4{d(rng), d(rng), d(rng), d(rng)});
                // The x scale stays within 0.9 and 1.1, so it never comes near zero.
                x.s = float3{1.0f + 0.1f * d(rng), 1.0f, 1.0f, 0.0f};
                v->m_PositionValues[b] = x.t;
                v->m_QuaternionValues[b] = x.q;
                v->m_ScaleValues[b] = x.s;
            }
            inputs.push_back(v);
        }
        local = CreateSkeletonPose(*skeleton, allocator);
        global = CreateSkeletonPose(*skeleton, allocator);
        evaluation.valueSet = constant;
        evaluation.defaultValues = defaults;
        output = CreateEvaluationOutput(constant, false, false, true, allocator);
        mixer = NewPooledPlayable<AnimationMixerPlayable>();
        // The connection order makes sources[0] and sources[1] the mixer's inputs 0 and 1, which
        // RunMixer relies on when it sets weights and values. The bindings are allocated once both
        // are connected.
        for (PreparedPlayable*& source : sources)
        {
            source = NewPooledPlayable<PreparedPlayable>();
            ConnectAnimation(source, mixer, 0, -1);
        }
        mixer->AllocateBindings(evaluation);
    }
    // The playables go before the arrays they point to, and the value constant goes last because
    // the arrays were created from it.
    ~PlayableData()
    {
        for (PreparedPlayable* source : sources)
            FreePlayableObject(source);
        FreePlayableObject(mixer);
        DestroyEvaluationOutput(output, allocator);
        for (ValueArray* v : inputs)
            DestroyValueArray(v, allocator);
        DestroySkeletonPose(global, allocator);
        DestroySkeletonPose(local, allocator);
        DestroySkeleton(skeleton, allocator);
        DestroyValueArray(defaults, allocator);
        DestroyValueArrayConstant(constant, allocator);
    }
};

PlayableData& GetPlayableData()
{
    // Shared by all the cases, and destroyed at program exit.
    static PlayableData data;
    return data;
}

void RunMixer(benchmark::State& state, bool copyInputs)
{
    PlayableData& m = GetPlayableData();
    // Set on every run, because the sources are shared and still hold the mode of the case that
    // ran before.
    for (PreparedPlayable* source : m.sources)
        source->copy = copyInputs;
    const float w = 0.35f;
    // The weights are 0.65 and 0.35. They sum to 1, so the result is a plain interpolation by w,
    // as in the scalar loop.
    m.mixer->SetInputWeight(0, 1.0f - w);
    m.mixer->SetInputWeight(1, w);
    AnimationEvaluationInput input;
    uint32_t flags = 0;
    AnimationOutputPair pair{m.output, &flags};
    for (auto _ : state)
    {
        for (int p = 0; p < kPoses; ++p)
        {
            // The pointers change for each pose, but with copying off the sources do not read
            // them, so the mixer then blends the same record contents every time.
            m.sources[0]->values = m.inputs[2 * p];
            m.sources[1]->values = m.inputs[2 * p + 1];
            m.mixer->ProcessPose(m.evaluation, input, pair);
            xform* local = m.local->m_X.Get();
            const float3* t = m.output->values->m_PositionValues.Get();
            const float4* q = m.output->values->m_QuaternionValues.Get();
            const float3* s = m.output->values->m_ScaleValues.Get();
            // The mixer writes one array per value type, while the skeleton pose wants whole
            // transforms, so the values are gathered per bone before the propagation.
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
    // One item is one bone of one pose.
    state.SetItemsProcessed(state.iterations() * kPoses * kBones);
}

void BM_PlayableMixer64Bones_Engine(benchmark::State& state)
{
    RunMixer(state, false);
}

void BM_PlayableMixerWithInputCopies64Bones_Engine(benchmark::State& state)
{
    RunMixer(state, true);
}

void BaselineMix(benchmark::State& state)
{
    PlayableData& m = GetPlayableData();
    const float w = 0.35f;
    // Flat output of three, four and three floats per bone, allocated outside the timed loop.
    std::vector<float> gt(kBones * 3), gq(kBones * 4), gs(kBones * 3);
    for (auto _ : state)
    {
        for (int p = 0; p < kPoses; ++p)
        {
            // The same pairing as in RunMixer: a is input 2p and b is input 2p + 1, each a run of
            // 64 transforms.
            const xform* a = &m.plainInputs[size_t(2 * p) * kBones];
            const xform* b = &m.plainInputs[size_t(2 * p + 1) * kBones];
            PlainBlendAndCompose(a, b, m.parents.data(), kBones, w, gt.data(), gq.data(), gs.data());
            benchmark::DoNotOptimize(gt[(kBones - 1) * 3]);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPoses * kBones);
}
void BM_PlayableMixer64Bones_Baseline(benchmark::State& state)
{
    BaselineMix(state);
}

// Does the same work as the other baseline; the second name gives each engine case its own
// counterpart in the results.
void BM_PlayableMixerWithInputCopies64Bones_Baseline(benchmark::State& state)
{
    BaselineMix(state);
}
} // namespace animation_playable_benchmark

BENCHMARK(animation_playable_benchmark::BM_PlayableMixer64Bones_Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(animation_playable_benchmark::BM_PlayableMixer64Bones_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(animation_playable_benchmark::BM_PlayableMixerWithInputCopies64Bones_Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(animation_playable_benchmark::BM_PlayableMixerWithInputCopies64Bones_Baseline)->Unit(benchmark::kMicrosecond);
