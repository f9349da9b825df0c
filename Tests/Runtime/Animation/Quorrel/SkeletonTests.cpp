// [Skeleton] Creation and look-ups, pose records, and propagation along the hierarchy checked
// against a double-precision reference, with zero and negative scales.
#include <array>
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "Runtime/Animation/Quorrel/QuorrelMath.h"
#include "Runtime/Animation/Quorrel/SkeletonPose.h"
#include "Tests/Runtime/Animation/Quorrel/KernelTestSupport.h"

namespace skeleton_tests
{
using namespace quorrel;
using quorrel_kernel_test::CountingAllocator;
using quorrel_kernel_test::Near4;

// Double-precision xforms for the reference propagation.
typedef std::array<double, 4> D4;
struct DX
{
    D4 t, q, s;
};
D4 Mul(const D4& p, const D4& q)
{
    return {p[3] * q[0] + p[0] * q[3] + p[1] * q[2] - p[2] * q[1], p[3] * q[1] - p[0] * q[2] + p[1] * q[3] + p[2] * q[0],
            p[3] * q[2] + p[0] * q[1] - p[1] * q[0] + p[2] * q[3], p[3] * q[3] - p[0] * q[0] - p[1] * q[1] - p[2] * q[2]};
}
D4 Rotate(const D4& q, const D4& v)
{
    const D4 r = Mul(Mul(q, {v[0], v[1], v[2], 0.0}), {-q[0], -q[1], -q[2], q[3]});
    return {r[0], r[1], r[2], 0.0};
}
DX Compose(const DX& a, const DX& b)
{
    const D4 st = {a.s[0] * b.t[0], a.s[1] * b.t[1], a.s[2] * b.t[2], 0.0};
    const D4 r = Rotate(a.q, st);
    return {{a.t[0] + r[0], a.t[1] + r[1], a.t[2] + r[2], 0.0}, Mul(a.q, b.q), {a.s[0] * b.s[0], a.s[1] * b.s[1], a.s[2] * b.s[2], 1.0}};
}
DX ToDouble(const xform& x)
{
    return {{x.t.x, x.t.y, x.t.z, 0.0}, {x.q.x, x.q.y, x.q.z, x.q.w}, {x.s.x, x.s.y, x.s.z, 1.0}};
}
::testing::AssertionResult NearX(const xform& x, const DX& d, double tolerance)
{
    const float got[12] = {x.t.x, x.t.y, x.t.z, x.q.x, x.q.y, x.q.z, x.q.w, x.s.x, x.s.y, x.s.z};
    const double want[12] = {d.t[0], d.t[1], d.t[2], d.q[0], d.q[1], d.q[2], d.q[3], d.s[0], d.s[1], d.s[2]};
    for (int i = 0; i < 10; ++i)
        if (!(std::abs(got[i] - want[i]) <= tolerance * (1.0 + std::abs(want[i]))))
            return ::testing::AssertionFailure() << "component " << i << ": " << got[i] << " vs " << want[i];
    return ::testing::AssertionSuccess();
}

xform RandomX(std::mt19937& rng, bool uniformScale)
{
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::uniform_real_distribution<float> scale(0.5f, 1.5f);
    xform x;
    x.t = {d(rng), d(rng), d(rng), 0.0f};
    x.q = math::NormalizeQuat(float4{d(rng), d(rng), d(rng), d(rng)});
    const float s = scale(rng);
    x.s = uniformScale ? float3{s, s, s, 1.0f} : float3{s, scale(rng), scale(rng), 1.0f};
    return x;
}

// A skeleton whose node i > 0 hangs under a random earlier node.
Skeleton* RandomSkeleton(std::mt19937& rng, UInt32 count, CountingAllocator& allocator)
{
    Skeleton* skeleton = CreateSkeleton(count, 0, allocator);
    for (UInt32 i = 1; i < count; ++i)
        skeleton->m_Node[i].m_ParentId = static_cast<SInt32>(std::uniform_int_distribution<UInt32>(0, i - 1)(rng));
    return skeleton;
}

TEST(Skeleton, CreateFindAndIndexArrays)
{
    CountingAllocator allocator;
    Skeleton* a = CreateSkeleton(4, 2, allocator);
    ASSERT_EQ(a->m_NodeCount, 4u);
    EXPECT_EQ(a->m_IDCount, 4u);
    EXPECT_EQ(a->m_Node[3].m_ParentId, -1);
    EXPECT_EQ(a->m_Node[3].m_AxesId, -1);
    const Axes& axes = a->m_AxesArray[1];
    EXPECT_TRUE(Near4(axes.m_PreQ, 0, 0, 0, 1, 0) && Near4(axes.m_PostQ, 0, 0, 0, 1, 0) && Near4(axes.m_Sgn, 1, 1, 1, 1, 0));
    EXPECT_TRUE(Near4(axes.m_Limit.m_Min, 1, 1, 1, 1, 0) && Near4(axes.m_Limit.m_Max, -1, -1, -1, -1, 0));
    EXPECT_EQ(axes.m_Length, 1.0f);
    EXPECT_EQ(axes.m_Type, 3u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a->m_AxesArray.Get()) % 16, 0u);

    const UInt32 idsA[4] = {10, 20, 30, 20};
    const UInt32 idsB[3] = {30, 20, 20};
    Skeleton* b = CreateSkeleton(3, 0, allocator);
    for (UInt32 i = 0; i < 4; ++i)
        a->m_ID[i] = idsA[i];
    for (UInt32 i = 0; i < 3; ++i)
        b->m_ID[i] = idsB[i];
    EXPECT_EQ(FindNode(*b, 20), 1);
    EXPECT_EQ(FindNode(*b, 10), -1);
    SInt32 index[4];
    BuildSkeletonIndexArray(index, *a, *b);
    EXPECT_EQ(index[0], -1);
    EXPECT_EQ(index[1], 1);
    EXPECT_EQ(index[2], 0);
    EXPECT_EQ(index[3], 1);
    SInt32 reverse[3];
    BuildSkeletonReverseIndexArray(reverse, index, *a, *b);
    EXPECT_EQ(reverse[0], 2);
    EXPECT_EQ(reverse[1], 3); // node 3 of a maps there too and, coming later, wins
    EXPECT_EQ(reverse[2], -1);

    Skeleton* copy = CreateSkeleton(4, 2, allocator);
    a->m_AxesArray[1].m_Type = 7;
    CopySkeleton(*a, *copy);
    EXPECT_EQ(copy->m_ID[3], 20u);
    EXPECT_EQ(copy->m_AxesArray[1].m_Type, 7u);

    const SkeletonMaskElement elements[2] = {{5, 0.5f}, {6, 1.0f}};
    SkeletonMask* mask = CreateSkeletonMask(2, elements, allocator);
    EXPECT_EQ(mask->m_Count, 2u);
    EXPECT_EQ(mask->m_Data[1].m_PathHash, 6u);
    EXPECT_EQ(mask->m_Data[0].m_Weight, 0.5f);
    DestroySkeletonMask(mask, allocator);
    DestroySkeletonMask(nullptr, allocator);
    DestroySkeleton(copy, allocator);
    DestroySkeleton(b, allocator);
    DestroySkeleton(a, allocator);
}

TEST(Skeleton, PoseRecordsCopyScatterAndMatrices)
{
    CountingAllocator allocator;
    Skeleton* ten = CreateSkeleton(10, 0, allocator);
    Skeleton* seven = CreateSkeleton(7, 0, allocator);
    SkeletonPose* a = CreateSkeletonPose(*ten, allocator);
    SkeletonPose* b = CreateSkeletonPose(*seven, allocator);
    ASSERT_EQ(a->m_Count, 10u);
    EXPECT_TRUE(Near4(a->m_X[9].q, 0, 0, 0, 1, 0) && Near4(a->m_X[9].s, 1, 1, 1, 1, 0));
    for (UInt32 i = 0; i < 10; ++i)
        a->m_X[i].t.x = float(i + 1);
    CopySkeletonPose(*a, *b);
    EXPECT_EQ(b->m_X[6].t.x, 7.0f);
    b->m_X[0].t.x = 100.0f;
    CopySkeletonPose(*b, *a);
    EXPECT_EQ(a->m_X[0].t.x, 100.0f);
    EXPECT_EQ(a->m_X[7].t.x, 8.0f); // past the shorter pose: untouched

    const SInt32 index[3] = {9, -1, 4};
    ScatterSkeletonPose(*b, *a, 3, index);
    EXPECT_EQ(a->m_X[9].t.x, 100.0f);
    EXPECT_EQ(a->m_X[4].t.x, 3.0f);

    SkeletonMatrixPose* m = CreateSkeletonMatrixPose(*seven, allocator);
    EXPECT_TRUE(Near4(m->m_X[6].m_Col[1], 0, 1, 0, 0, 0) && Near4(m->m_X[6].m_Col[3], 0, 0, 0, 0, 0));
    const float h = std::sqrt(0.5f);
    b->m_X[2].q = {0.0f, 0.0f, h, h}; // 90° about z
    b->m_X[2].s = {2.0f, 3.0f, 4.0f, 1.0f};
    b->m_X[2].t = {1.0f, 2.0f, 3.0f, 0.0f};
    PoseToMatrixPose(*b, *m);
    EXPECT_TRUE(Near4(m->m_X[2].m_Col[0], 0, 2, 0, 0));
    EXPECT_TRUE(Near4(m->m_X[2].m_Col[1], -3, 0, 0, 0));
    EXPECT_TRUE(Near4(m->m_X[2].m_Col[2], 0, 0, 4, 0));
    EXPECT_TRUE(Near4(m->m_X[2].m_Col[3], 1, 2, 3, 0));

    DestroySkeletonMatrixPose(m, allocator);
    DestroySkeletonPose(b, allocator);
    DestroySkeletonPose(a, allocator);
    DestroySkeletonPose(nullptr, allocator);
    DestroySkeleton(seven, allocator);
    DestroySkeleton(ten, allocator);
}

TEST(Skeleton, PropagationMatchesDoublePrecisionOnRandomHierarchies)
{
    CountingAllocator allocator;
    std::mt19937 rng(156);
    for (int trial = 0; trial < 20; ++trial)
    {
        const UInt32 count = 2 + trial * 3;
        const bool uniform = trial % 2 == 0;
        Skeleton* skeleton = RandomSkeleton(rng, count, allocator);
        SkeletonPose* local = CreateSkeletonPose(*skeleton, allocator);
        SkeletonPose* global = CreateSkeletonPose(*skeleton, allocator);
        SkeletonPose* chain = CreateSkeletonPose(*skeleton, allocator);
        SkeletonPose* back = CreateSkeletonPose(*skeleton, allocator);
        for (UInt32 i = 0; i < count; ++i)
            local->m_X[i] = RandomX(rng, uniform);
        ComputeGlobalPose(*skeleton, *local, *global);

        std::vector<DX> reference(count);
        reference[0] = ToDouble(local->m_X[0]);
        for (UInt32 i = 1; i < count; ++i)
            reference[i] = Compose(reference[skeleton->m_Node[i].m_ParentId], ToDouble(local->m_X[i]));
        for (UInt32 i = 0; i < count; ++i)
            EXPECT_TRUE(NearX(global->m_X[i], reference[i], 1e-5)) << "node " << i << " of " << count;

        // The chain from the last node up to the root gives the same globals; going back to
        // locals along it restores the local pose.
        const SInt32 last = static_cast<SInt32>(count - 1);
        ComputeGlobalChain(*skeleton, *local, *chain, last, 0);
        ComputeLocalChain(*skeleton, *chain, *back, last, 0);
        for (SInt32 node = last; node >= 0; node = skeleton->m_Node[node].m_ParentId)
        {
            EXPECT_TRUE(NearX(chain->m_X[node], reference[node], 1e-5));
            EXPECT_TRUE(NearX(back->m_X[node], ToDouble(local->m_X[node]), 1e-4));
        }
        ComputeGlobalRotationChain(*skeleton, *local, *back, last, 0);
        EXPECT_TRUE(Near4(back->m_X[last].q, float(reference[last].q[0]), float(reference[last].q[1]), float(reference[last].q[2]),
                          float(reference[last].q[3]), 1e-5f));
        ComputeLocalRotationChain(*skeleton, *global, *back, last, 0);
        EXPECT_TRUE(Near4(back->m_X[last].q, local->m_X[last].q.x, local->m_X[last].q.y, local->m_X[last].q.z, local->m_X[last].q.w, 1e-5f));

        if (uniform)
        {
            // With uniform scales the affine products agree with the xform products.
            SkeletonMatrixPose* localM = CreateSkeletonMatrixPose(*skeleton, allocator);
            SkeletonMatrixPose* globalM = CreateSkeletonMatrixPose(*skeleton, allocator);
            SkeletonMatrixPose* expected = CreateSkeletonMatrixPose(*skeleton, allocator);
            PoseToMatrixPose(*local, *localM);
            ComputeGlobalMatrixPose(*skeleton, *localM, *globalM);
            PoseToMatrixPose(*global, *expected);
            for (UInt32 i = 0; i < count; ++i)
                for (int c = 0; c < 4; ++c)
                {
                    const float4& e = expected->m_X[i].m_Col[c];
                    EXPECT_TRUE(Near4(globalM->m_X[i].m_Col[c], e.x, e.y, e.z, e.w, 2e-5f));
                }
            DestroySkeletonMatrixPose(expected, allocator);
            DestroySkeletonMatrixPose(globalM, allocator);
            DestroySkeletonMatrixPose(localM, allocator);
        }
        DestroySkeletonPose(back, allocator);
        DestroySkeletonPose(chain, allocator);
        DestroySkeletonPose(global, allocator);
        DestroySkeletonPose(local, allocator);
        DestroySkeleton(skeleton, allocator);
    }
}

TEST(Skeleton, ScaledZeroAndMirroredParents)
{
    CountingAllocator allocator;
    Skeleton* skeleton = CreateSkeleton(3, 0, allocator);
    skeleton->m_Node[1].m_ParentId = 0;
    skeleton->m_Node[2].m_ParentId = 1;
    SkeletonPose* local = CreateSkeletonPose(*skeleton, allocator);
    SkeletonPose* global = CreateSkeletonPose(*skeleton, allocator);

    local->m_X[0].t = {5.0f, 0.0f, 0.0f, 0.0f};
    local->m_X[0].s = {2.0f, 2.0f, 2.0f, 1.0f};
    local->m_X[1].t = {1.0f, 0.0f, 0.0f, 0.0f};
    ComputeGlobalPose(*skeleton, *local, *global);
    EXPECT_TRUE(Near4(global->m_X[1].t, 7.0f, 0.0f, 0.0f, 0.0f, 0.0f));

    // A zero parent scale component gives 0 in the child's local position and scale, not ∞.
    global->m_X[1].s = {0.0f, 1.0f, 2.0f, 1.0f};
    global->m_X[2].t = {3.0f, 4.0f, 5.0f, 0.0f};
    global->m_X[2].s = {1.0f, 1.0f, 1.0f, 1.0f};
    ComputeLocalChain(*skeleton, *global, *local, 2, 2);
    EXPECT_TRUE(Near4(local->m_X[2].t, 0.0f, 4.0f, 2.5f, 0.0f, 1e-6f));
    EXPECT_TRUE(Near4(local->m_X[2].s, 0.0f, 1.0f, 0.5f, 1.0f, 1e-6f));

    // A parent scale of (−1, 1, 1) negates y and z of the child's rotation before composing.
    local->m_X[0] = xform();
    local->m_X[1] = xform();
    local->m_X[1].s = {-1.0f, 1.0f, 1.0f, 1.0f};
    local->m_X[2].q = {0.1f, 0.2f, 0.3f, 0.9f};
    const float4 q = GetGlobalRotation(*skeleton, *local, 2);
    EXPECT_TRUE(Near4(q, 0.1f, -0.2f, -0.3f, 0.9f, 0.0f));
    local->m_X[1].s = {-1.0f, -1.0f, 1.0f, 1.0f}; // signs (−, −, +): x and y flip, z keeps its sign
    const float4 q2 = GetGlobalRotation(*skeleton, *local, 2);
    EXPECT_TRUE(Near4(q2, -0.1f, -0.2f, 0.3f, 0.9f, 0.0f));

    DestroySkeletonPose(global, allocator);
    DestroySkeletonPose(local, allocator);
    DestroySkeleton(skeleton, allocator);
}
}
