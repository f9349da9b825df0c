// Humanoid solving and skinning output: (a) one humanoid's retarget (55 muscles), inverse
// kinematics (four goals with hints, look-at with all four weights) and limb twist on a 26-node
// skeleton, beside a plain loop of the same kind of quaternion work over the same bones: each
// bone's rotation from its three muscle tangents between its pre- and post-rotation, then the
// global pose composed down the parents; (b) the animator skinning output for 64 bones (matrix
// relative to the root bone, times the bind pose) beside a plain loop of two Matrix4x4f products
// per bone with 16-byte stores.
#include <cmath>
#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorSkinning.h"
#include "Runtime/Animation/Quorrel/HumanIK.h"
#include "Runtime/Animation/Quorrel/HumanRetarget.h"
#include "Runtime/Animation/Quorrel/LimbTwist.h"
#include "Runtime/Animation/Quorrel/QuorrelMath.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/MatrixKernels.h"

namespace
{
using namespace quorrel;

class SolverBenchAllocator final : public memory::Allocator
{
public:
    void* Allocate(uint64_t size, uint64_t align) override { return std::aligned_alloc(align, (size + align - 1) / align * align); }
    void Deallocate(void* p) override { std::free(p); }
};

const float kTPose[kHumanBoneCount][3] = {
    {0.0f, 1.0f, 0.0f},  {-0.1f, 1.0f, 0.0f},  {0.1f, 1.0f, 0.0f},   {-0.1f, 0.55f, 0.0f}, {0.1f, 0.55f, 0.0f},  {-0.1f, 0.1f, 0.0f},
    {0.1f, 0.1f, 0.0f},  {0.0f, 1.1f, 0.0f},   {0.0f, 1.25f, 0.0f},  {0.0f, 1.4f, 0.0f},   {0.0f, 1.55f, 0.0f},  {0.0f, 1.65f, 0.0f},
    {-0.05f, 1.5f, 0.0f}, {0.05f, 1.5f, 0.0f}, {-0.2f, 1.5f, 0.0f},  {0.2f, 1.5f, 0.0f},   {-0.5f, 1.5f, 0.0f},  {0.5f, 1.5f, 0.0f},
    {-0.75f, 1.5f, 0.0f}, {0.75f, 1.5f, 0.0f}, {-0.1f, 0.0f, 0.1f},  {0.1f, 0.0f, 0.1f},   {-0.03f, 1.7f, 0.08f}, {0.03f, 1.7f, 0.08f},
    {0.0f, 1.6f, 0.05f}};
const int kParents[kHumanBoneCount] = {-1, 0, 0, 1, 2, 3, 4, 0, 7, 8, 9, 10, 9, 9, 12, 13, 14, 15, 16, 17, 5, 6, 11, 11, 11};

float4 SolverBenchAxisAngle(float x, float y, float z, float angle)
{
    const float l = std::sqrt(x * x + y * y + z * z);
    const float s = std::sin(angle * 0.5f) / l;
    return float4{x * s, y * s, z * s, std::cos(angle * 0.5f)};
}

struct Humanoid
{
    SolverBenchAllocator allocator;
    Skeleton* skeleton = nullptr;
    SkeletonPose* reference = nullptr;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;
    SkeletonPose* scratch = nullptr;
    Human human;
    HumanPose pose;

    Humanoid()
    {
        skeleton = CreateSkeleton(kHumanBoneCount + 1, kHumanBoneCount, allocator);
        reference = CreateSkeletonPose(*skeleton, allocator);
        for (int b = 0; b < kHumanBoneCount; ++b)
        {
            skeleton->m_Node[b + 1].m_ParentId = kParents[b] + 1;
            skeleton->m_Node[b + 1].m_AxesId = b;
            Axes& axes = skeleton->m_AxesArray[b];
            axes.m_Type = 1;
            axes.m_PreQ = SolverBenchAxisAngle(0.2f, 1.0f, 0.1f, 0.1f * float(b % 5));
            axes.m_PostQ = SolverBenchAxisAngle(1.0f, 0.3f, 0.0f, 0.05f * float(b % 3));
            axes.m_Limit.m_Min = float3{-1.0f, -0.8f, -1.2f, 0.0f};
            axes.m_Limit.m_Max = float3{1.0f, 0.9f, 1.1f, 0.0f};
            axes.m_Length = 0.1f;
            const float* p = kTPose[b];
            const float* q = kParents[b] >= 0 ? kTPose[kParents[b]] : nullptr;
            reference->m_X[b + 1].t = q ? float3{p[0] - q[0], p[1] - q[1], p[2] - q[2], 0.0f} : float3{p[0], p[1], p[2], 0.0f};
            human.m_HumanBoneIndex[b] = b + 1;
        }
        human.m_Skeleton.Set(skeleton);
        human.m_SkeletonPose.Set(reference);
        local = CreateSkeletonPose(*skeleton, allocator);
        global = CreateSkeletonPose(*skeleton, allocator);
        scratch = CreateSkeletonPose(*skeleton, allocator);
        for (int m = 0; m < kHumanMuscleCount; ++m)
            pose.m_DoFArray[m] = 0.3f * std::sin(0.7f * float(m));
        pose.m_LookAtPosition = float4{0.6f, 1.8f, 1.5f, 0.0f};
        const float goals[4][3] = {{-0.15f, 0.15f, 0.1f}, {0.15f, 0.12f, -0.05f}, {-0.45f, 1.1f, 0.3f}, {0.5f, 1.3f, 0.25f}};
        for (int g = 0; g < kHumanGoalCount; ++g)
        {
            HumanGoal& goal = pose.m_GoalArray[g];
            goal.m_X.t = float3{goals[g][0], goals[g][1], goals[g][2], 0.0f};
            goal.m_X.q = SolverBenchAxisAngle(0.3f, 1.0f, 0.2f, 0.4f + 0.1f * float(g));
            goal.m_HintT = float4{goals[g][0] * 2.0f, goals[g][1] + 0.2f, 0.5f, 0.0f};
        }
    }

    void Solve()
    {
        HumanPose work;
        RetargetTo(human, pose, nullptr, xform(), work, *local, *global);
        work.m_LookAtPosition = pose.m_LookAtPosition;
        work.m_LookAtWeight = float4{0.5f, 0.5f, 1.0f, 1.0f};
        for (int g = 0; g < kHumanGoalCount; ++g)
        {
            work.m_GoalArray[g].m_HintT = pose.m_GoalArray[g].m_HintT;
            work.m_GoalArray[g].m_WeightT = work.m_GoalArray[g].m_WeightR = work.m_GoalArray[g].m_HintWeightT = 1.0f;
        }
        ComputeGlobalPose(*skeleton, *local, *global);
        SolveHumanIK(human, work, *local, *global, *scratch);
        DistributeLimbTwist(human, *local, *scratch);
    }

    /// The plain loop: per bone the muscle rotation between the pre- and post-rotation, then the
    /// global pose down the parents.
    void Plain()
    {
        using M = math::Ops;
        xform* l = local->m_X.Get();
        xform* g = global->m_X.Get();
        g[0] = xform();
        for (int b = 0; b < kHumanBoneCount; ++b)
        {
            const Axes& axes = skeleton->m_AxesArray[b];
            const int m0 = GetBoneMuscle(b, 0), m1 = GetBoneMuscle(b, 1), m2 = GetBoneMuscle(b, 2);
            const float x = m2 >= 0 ? pose.m_DoFArray[m2] : 0.0f, y = m1 >= 0 ? pose.m_DoFArray[m1] : 0.0f, z = m0 >= 0 ? pose.m_DoFArray[m0] : 0.0f;
            const float tx = std::tan(0.5f * x), ty = std::tan(0.5f * y), tz = std::tan(0.5f * z);
            const M::V q = M::Normalize(M::Set(tx, ty + tx * tz, tz - tx * ty, 1.0f));
            xform& node = l[b + 1];
            node = reference->m_X[b + 1];
            M::Store(node.q, M::Normalize(M::QuatMul(M::QuatMul(M::Load(axes.m_PreQ), q), M::Conj(M::Load(axes.m_PostQ)))));
            M::StoreX(g[b + 1], M::MulX(M::LoadX(g[kParents[b] + 1]), M::LoadX(node)));
        }
    }
};

void BM_HumanRetargetIKTwist_Engine(benchmark::State& state)
{
    Humanoid h;
    for (auto _ : state)
    {
        h.Solve();
        benchmark::DoNotOptimize(h.local->m_X[5].q);
        benchmark::ClobberMemory();
    }
}

void BM_HumanRetargetIKTwist_Baseline(benchmark::State& state)
{
    Humanoid h;
    for (auto _ : state)
    {
        h.Plain();
        benchmark::DoNotOptimize(h.global->m_X[5].q);
        benchmark::ClobberMemory();
    }
}

constexpr int kSkinBones = 64;

struct SkinData
{
    SolverBenchAllocator allocator;
    Skeleton* skeleton = nullptr;
    SkeletonMatrixPose* global = nullptr;
    SharedMeshData* mesh = nullptr;
    std::vector<uint16_t> bones;
    std::vector<Matrix4x4f> plainGlobal;
    Matrix4x4f* output = nullptr;

    SkinData()
    {
        skeleton = CreateSkeleton(kSkinBones, 0, allocator);
        SkeletonPose* local = CreateSkeletonPose(*skeleton, allocator);
        SkeletonPose* pose = CreateSkeletonPose(*skeleton, allocator);
        for (int i = 0; i < kSkinBones; ++i)
        {
            skeleton->m_Node[i].m_ParentId = i - 1;
            local->m_X[i].t = float3{0.1f, 0.05f * float(i % 3), 0.0f, 0.0f};
            local->m_X[i].q = SolverBenchAxisAngle(0.1f, 1.0f, 0.3f, 0.05f * float(i % 7));
        }
        ComputeGlobalPose(*skeleton, *local, *pose);
        global = CreateSkeletonMatrixPose(*skeleton, allocator);
        PoseToMatrixPose(*pose, *global);
        mesh = ONDREL_NEW(SharedMeshData, kMemDefault)(kMemDefault);
        plainGlobal.resize(kSkinBones);
        for (int i = 0; i < kSkinBones; ++i)
        {
            Matrix4x4f bind;
            bind.SetTRS(Vector3f(-0.1f * float(i), 0.0f, 0.0f), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
            mesh->m_BindPose.push_back(bind);
            bones.push_back(static_cast<uint16_t>(kSkinBones - 1 - i));
            std::memcpy(plainGlobal[i].m_Data, &global->m_X[i], 64);
            plainGlobal[i].m_Data[15] = 1.0f;
        }
        output = static_cast<Matrix4x4f*>(std::aligned_alloc(16, sizeof(Matrix4x4f) * kSkinBones));
        DestroySkeletonPose(local, allocator);
        DestroySkeletonPose(pose, allocator);
    }
    ~SkinData()
    {
        std::free(output);
        mesh->Release();
    }
};

void BM_SkinningOutput64Bones_Engine(benchmark::State& state)
{
    SkinData d;
    AnimatorSkinningPose pose;
    pose.global = d.global;
    pose.rootRotation = SolverBenchAxisAngle(0.1f, 1.0f, 0.3f, 0.0f);
    SkinningRequest request{};
    request.boneIndices = d.bones.data();
    request.rootBone = 3;
    request.boneCount = kSkinBones;
    request.meshData = d.mesh;
    request.output = d.output;
    for (auto _ : state)
    {
        ComputeSkinMatricesFromPose(request, &pose);
        benchmark::DoNotOptimize(d.output[7].m_Data[3]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSkinBones);
}

void BM_SkinningOutput64Bones_Baseline(benchmark::State& state)
{
    SkinData d;
    Matrix4x4f inverseRoot;
    inverseRoot.SetTRInverse(d.plainGlobal[3].GetPosition(), Quaternionf(0, 0, 0, 1));
    const Matrix4x4f* bind = d.mesh->m_BindPose.data();
    for (auto _ : state)
    {
        for (int i = 0; i < kSkinBones; ++i)
        {
            Matrix4x4f relative;
            MultiplyMatrices4x4(inverseRoot, d.plainGlobal[d.bones[i]], relative);
            MultiplyMatrices4x4(relative, bind[i], d.output[i]);
        }
        benchmark::DoNotOptimize(d.output[7].m_Data[3]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSkinBones);
}
}

BENCHMARK(BM_HumanRetargetIKTwist_Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HumanRetargetIKTwist_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkinningOutput64Bones_Engine);
BENCHMARK(BM_SkinningOutput64Bones_Baseline);
