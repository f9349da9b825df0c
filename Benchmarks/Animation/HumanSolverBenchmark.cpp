// Humanoid solving and skinning output: (a) one humanoid's retarget (55 muscles), inverse
// kinematics (four goals with hints, look-at with all four weights) and limb twist on a 26-node
// skeleton, beside a plain loop of the same quaternion products and vector rotations over the same
// bones (463 products and 202 rotations a solve), and beside the older, smaller plain loop of two
// products a bone (the muscle rotation between the pre- and post-rotation, then the global pose
// down the parents); (b) the animator skinning output for 64 bones (matrix relative to the root
// bone, times the bind pose) beside a plain loop of two Matrix4x4f products per bone with 16-byte
// stores.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

    /// A loop of two products a bone: the muscle rotation between the pre- and post-rotation, then
    /// the global pose down the parents. A fraction of the solve's work; kept so that earlier rows
    /// stay comparable.
    void MusclesAndGlobalPose()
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

// The plain loop of the solve's own quaternion work: every Hamilton product and every vector
// rotation that the retarget, the look-at, the four goals and the twist perform, in the same
// number and on the same bones' rotations, on plain structs in arrays with nothing but inline
// arithmetic. What the solve computes without products (sines and tangents of the muscles,
// arctangents, square roots, normalisation, the shortest-arc and look rotations, stretch and
// limits) is left out: where a product takes such a value, the value is one fixed in advance.
struct PlainQuat
{
    float x, y, z, w;
};
struct alignas(16) PlainVec
{
    float x, y, z, w = 0.0f;
};
inline PlainQuat PlainConj(const PlainQuat& q) { return PlainQuat{-q.x, -q.y, -q.z, q.w}; }
#if defined(__SSE2__)
// Four lanes at a time, as the engine's own kernels run on this processor.
inline PlainQuat PlainMul(const PlainQuat& a, const PlainQuat& b)
{
    const __m128 p = _mm_loadu_ps(&a.x);
    const __m128 q = _mm_loadu_ps(&b.x);
    __m128 r = _mm_mul_ps(_mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 3, 3, 3)), q);
    r = _mm_add_ps(r, _mm_xor_ps(_mm_mul_ps(_mm_shuffle_ps(p, p, 0), _mm_shuffle_ps(q, q, _MM_SHUFFLE(0, 1, 2, 3))), _mm_setr_ps(0.0f, -0.0f, 0.0f, -0.0f)));
    r = _mm_add_ps(r, _mm_xor_ps(_mm_mul_ps(_mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1)), _mm_shuffle_ps(q, q, _MM_SHUFFLE(1, 0, 3, 2))),
                                 _mm_setr_ps(0.0f, 0.0f, -0.0f, -0.0f)));
    r = _mm_add_ps(r, _mm_xor_ps(_mm_mul_ps(_mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 2, 2, 2)), _mm_shuffle_ps(q, q, _MM_SHUFFLE(2, 3, 0, 1))),
                                 _mm_setr_ps(-0.0f, 0.0f, 0.0f, -0.0f)));
    PlainQuat o;
    _mm_storeu_ps(&o.x, r);
    return o;
}
inline __m128 PlainLoad(const PlainVec& v) { return _mm_load_ps(&v.x); }
inline PlainVec PlainStore(__m128 v)
{
    PlainVec o;
    _mm_store_ps(&o.x, v);
    return o;
}
inline PlainVec PlainAdd(const PlainVec& a, const PlainVec& b) { return PlainStore(_mm_add_ps(PlainLoad(a), PlainLoad(b))); }
inline PlainVec PlainSub(const PlainVec& a, const PlainVec& b) { return PlainStore(_mm_sub_ps(PlainLoad(a), PlainLoad(b))); }
inline __m128 PlainCross(__m128 a, __m128 b)
{
    const __m128 a1 = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1)), b1 = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 a2 = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2)), b2 = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
    return _mm_sub_ps(_mm_mul_ps(a1, b1), _mm_mul_ps(a2, b2));
}
/// v + 2w(u × v) + 2u × (u × v), the rotation the engine uses.
inline PlainVec PlainRotate(const PlainQuat& q, const PlainVec& v)
{
    const __m128 u = _mm_loadu_ps(&q.x);
    const __m128 x = PlainLoad(v);
    const __m128 c1 = PlainCross(u, x);
    const __m128 c2 = PlainCross(u, c1);
    const __m128 w = _mm_shuffle_ps(u, u, _MM_SHUFFLE(3, 3, 3, 3));
    return PlainStore(_mm_add_ps(x, _mm_mul_ps(_mm_set1_ps(2.0f), _mm_add_ps(_mm_mul_ps(w, c1), c2))));
}
#else
inline PlainQuat PlainMul(const PlainQuat& a, const PlainQuat& b)
{
    return PlainQuat{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                     a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
inline PlainVec PlainAdd(const PlainVec& a, const PlainVec& b) { return PlainVec{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline PlainVec PlainSub(const PlainVec& a, const PlainVec& b) { return PlainVec{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline PlainVec PlainCross(const PlainVec& a, const PlainVec& b) { return PlainVec{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
/// v + 2w(u × v) + 2u × (u × v), the rotation the engine uses.
inline PlainVec PlainRotate(const PlainQuat& q, const PlainVec& v)
{
    const PlainVec u{q.x, q.y, q.z};
    const PlainVec c1 = PlainCross(u, v);
    const PlainVec c2 = PlainCross(u, c1);
    return PlainVec{v.x + 2.0f * (q.w * c1.x + c2.x), v.y + 2.0f * (q.w * c1.y + c2.y), v.z + 2.0f * (q.w * c1.z + c2.z)};
}
#endif

constexpr int kPlainNodes = kHumanBoneCount + 1;

struct PlainHumanoid
{
    int parent[kPlainNodes];
    PlainQuat pre[kPlainNodes], post[kPlainNodes], muscle[kPlainNodes];
    PlainVec reference[kPlainNodes];
    PlainQuat lq[kPlainNodes], gq[kPlainNodes], wq[kPlainNodes];
    PlainVec lt[kPlainNodes], gt[kPlainNodes];
    PlainQuat avatarQ, rootQ, bodyTurn, goalQ[kHumanGoalCount], placedQ[kHumanGoalCount], turn;
    PlainVec avatarT, rootT, goalT[kHumanGoalCount], placedT[kHumanGoalCount], footOffset, eyeMiddle, lookAxis;
    PlainVec sink;

    static PlainQuat FromFloat4(const float4& q) { return PlainQuat{q.x, q.y, q.z, q.w}; }

    explicit PlainHumanoid(const Humanoid& h)
    {
        parent[0] = -1;
        pre[0] = post[0] = muscle[0] = PlainQuat{0.0f, 0.0f, 0.0f, 1.0f};
        reference[0] = PlainVec{0.0f, 0.0f, 0.0f};
        for (int b = 0; b < kHumanBoneCount; ++b)
        {
            const int n = b + 1;
            const Axes& axes = h.skeleton->m_AxesArray[b];
            parent[n] = kParents[b] + 1;
            pre[n] = FromFloat4(axes.m_PreQ);
            post[n] = FromFloat4(axes.m_PostQ);
            // The muscles' own rotation, built here once: its tangents are not product work.
            const float x = b > 0 ? h.pose.m_DoFArray[std::max(GetBoneMuscle(b, 2), 0)] : 0.0f;
            const float y = b > 0 ? h.pose.m_DoFArray[std::max(GetBoneMuscle(b, 1), 0)] : 0.0f;
            const float z = b > 0 ? h.pose.m_DoFArray[std::max(GetBoneMuscle(b, 0), 0)] : 0.0f;
            muscle[n] = FromFloat4(math::NormalizeQuat(float4{std::tan(0.5f * x), std::tan(0.5f * y), std::tan(0.5f * z), 1.0f}));
            const float3& t = h.reference->m_X[n].t;
            reference[n] = PlainVec{t.x, t.y, t.z};
        }
        for (int n = 0; n < kPlainNodes; ++n)
        {
            lq[n] = gq[n] = wq[n] = PlainQuat{0.0f, 0.0f, 0.0f, 1.0f};
            lt[n] = gt[n] = reference[n];
        }
        avatarQ = rootQ = PlainQuat{0.0f, 0.0f, 0.0f, 1.0f};
        avatarT = rootT = PlainVec{0.0f, 0.0f, 0.0f};
        bodyTurn = FromFloat4(SolverBenchAxisAngle(0.0f, 1.0f, 0.0f, 0.05f));
        turn = FromFloat4(SolverBenchAxisAngle(0.3f, 0.2f, 1.0f, 0.1f));
        for (int g = 0; g < kHumanGoalCount; ++g)
        {
            goalQ[g] = FromFloat4(h.pose.m_GoalArray[g].m_X.q);
            const float3& t = h.pose.m_GoalArray[g].m_X.t;
            goalT[g] = PlainVec{t.x, t.y, t.z};
        }
        footOffset = PlainVec{-0.1f, 0.0f, 0.0f};
        eyeMiddle = PlainVec{0.0f, 0.05f, 0.08f};
        lookAxis = PlainVec{0.0f, -1.0f, 0.0f};
        sink = PlainVec{0.0f, 0.0f, 0.0f};
    }

    /// One product and one rotation: a node's global from its parent's and its local.
    void Compose(int n)
    {
        const int p = parent[n];
        gt[n] = PlainAdd(gt[p], PlainRotate(gq[p], lt[n]));
        gq[n] = PlainMul(gq[p], lq[n]);
    }
    /// One product: a node's global rotation in the scratch pose.
    void ComposeRotation(int n) { wq[n] = PlainMul(wq[parent[n]], lq[n]); }
    /// One product: a node's local rotation from its global and its parent's.
    void LocalRotation(int n) { lq[n] = PlainMul(PlainConj(gq[parent[n]]), gq[n]); }
    /// One product and one rotation: a node's local from its global and its parent's.
    void Local(int n)
    {
        const PlainQuat inverse = PlainConj(gq[parent[n]]);
        lt[n] = PlainRotate(inverse, PlainSub(gt[n], gt[parent[n]]));
        lq[n] = PlainMul(inverse, gq[n]);
    }
    /// One product: the node's frame (its global rotation times its post-rotation).
    PlainQuat Frame(int n) const { return PlainMul(gq[n], post[n]); }
    /// Two products: a turn of the node's global rotation, then its local rotation.
    void Apply(int n, const PlainQuat& q)
    {
        gq[n] = PlainMul(q, gq[n]);
        LocalRotation(n);
    }
    void Chain(const int* nodes, int count)
    {
        for (int i = 0; i < count; ++i)
            Compose(nodes[i]);
    }
    /// Keeps a product whose result the solve reads only through non-product work.
    void Consume(const PlainQuat& q) { sink.x += (q.x + q.y) + (q.z + q.w); }
    /// One rotation: the look axis turned into a frame (the look rotation's own input).
    void Look(const PlainQuat& frame) { sink = PlainAdd(sink, PlainRotate(frame, lookAxis)); }
    /// One rotation: the eyes' midpoint in the head's frame.
    void EyeOffset(int head) { sink = PlainAdd(sink, PlainRotate(gq[head], eyeMiddle)); }
    /// Two products each way: a rotation into and out of the axes frame.
    PlainQuat IntoAxes(int n, const PlainQuat& q) const { return PlainMul(PlainMul(PlainConj(pre[n]), q), post[n]); }
    PlainQuat OutOfAxes(int n, const PlainQuat& q) const { return PlainMul(PlainMul(pre[n], q), PlainConj(post[n])); }
    /// Three products: the twist axis of b put back onto that of a.
    PlainQuat ReplaceTwist(int n, const PlainQuat& a, const PlainQuat& b)
    {
        const PlainQuat A = PlainMul(a, post[n]);
        const PlainQuat B = PlainMul(b, post[n]);
        Consume(A);
        Consume(B);
        return PlainMul(turn, b);
    }

    void Solve()
    {
        constexpr int hips = 1, head = 12, neck = 11;
        static const int spineToHead[5] = {8, 9, 10, 11, 12};
        static const int spineToEye[2][6] = {{8, 9, 10, 11, 12, 23}, {8, 9, 10, 11, 12, 24}};
        static const int limb[kHumanGoalCount][3] = {{2, 4, 6}, {3, 5, 7}, {15, 17, 19}, {16, 18, 20}};
        static const int hipsToEnd[kHumanGoalCount][8] = {{1, 2, 4, 6}, {1, 3, 5, 7}, {1, 8, 9, 10, 13, 15, 17, 19}, {1, 8, 9, 10, 14, 16, 18, 20}};
        static const int hipsToEndCount[kHumanGoalCount] = {4, 4, 8, 8};
        static const int twist[8][2] = {{17, 19}, {15, 17}, {18, 20}, {16, 18}, {4, 6}, {2, 4}, {5, 7}, {3, 5}};

        sink = PlainVec{0.0f, 0.0f, 0.0f};

        // Retarget: the root and the goals placed by the avatar (5 products, 7 rotations), the
        // muscle rotations (48), the global pose (25 and 25), the body rotation and the hips (2
        // and 1).
        const PlainQuat placedRoot = PlainMul(avatarQ, rootQ);
        const PlainVec placedRootT = PlainAdd(avatarT, PlainRotate(avatarQ, rootT));
        for (int g = 0; g < kHumanGoalCount; ++g)
        {
            placedQ[g] = PlainMul(avatarQ, goalQ[g]);
            placedT[g] = PlainAdd(avatarT, PlainRotate(avatarQ, goalT[g]));
        }
        placedT[0] = PlainAdd(placedT[0], PlainRotate(placedQ[0], footOffset));
        placedT[1] = PlainAdd(placedT[1], PlainRotate(placedQ[1], footOffset));
        lq[0] = PlainQuat{0.0f, 0.0f, 0.0f, 1.0f};
        lt[0] = reference[0];
        lq[1] = PlainQuat{0.0f, 0.0f, 0.0f, 1.0f};
        lt[1] = reference[1];
        for (int n = 2; n < kPlainNodes; ++n)
        {
            lq[n] = OutOfAxes(n, muscle[n]);
            lt[n] = reference[n];
        }
        gq[0] = lq[0];
        gt[0] = lt[0];
        for (int n = 1; n < kPlainNodes; ++n)
            Compose(n);
        const PlainQuat body = PlainMul(bodyTurn, PlainConj(placedRoot));
        const PlainQuat inverseBody = PlainConj(body);
        lt[hips] = PlainRotate(inverseBody, gt[hips]);
        lq[hips] = PlainMul(inverseBody, gq[hips]);
        lq[0] = placedRoot;
        lt[0] = placedRootT;

        // The global pose (25 and 25).
        gq[0] = lq[0];
        gt[0] = lt[0];
        for (int n = 1; n < kPlainNodes; ++n)
            Compose(n);

        // Look-at clamp (1 and 3), body (19 and 13), head (20 and 16), eyes (18 and 14).
        EyeOffset(head);
        Look(Frame(head));
        sink = PlainAdd(sink, PlainRotate(turn, lookAxis));
        const int bodyBones[3] = {8, 9, 10};
        for (int i = 0; i < 3; ++i)
        {
            if (i > 0)
                Chain(spineToHead, 5);
            Look(Frame(head));
            Apply(bodyBones[i], turn);
        }
        Chain(spineToHead, 5);
        EyeOffset(head);
        Look(Frame(head));
        Apply(neck, turn);
        for (int i = 0; i < 3; ++i)
        {
            EyeOffset(head);
            Look(Frame(head));
            Apply(head, turn);
            Compose(head);
        }
        for (int e = 0; e < 2; ++e)
        {
            const int eye = spineToEye[e][5];
            Chain(spineToEye[e], 6);
            Look(Frame(eye));
            Apply(eye, turn);
        }

        // Goal positions: the chain from the hips, the two-bone solve (15 and 9), the hint (the
        // feet's hints turn the limb: 5 and 4; the hands' stop after their chain: 3 and 3).
        for (int g = 0; g < kHumanGoalCount; ++g)
        {
            const int top = limb[g][0], middle = limb[g][1], end = limb[g][2];
            Chain(hipsToEnd[g], hipsToEndCount[g]);
            Chain(limb[g], 3);
            const PlainQuat muscles = IntoAxes(middle, lq[middle]);
            lq[middle] = OutOfAxes(middle, muscles);
            Compose(middle);
            Compose(end);
            gq[middle] = PlainMul(turn, gq[middle]);
            Local(middle);
            Compose(middle);
            Compose(end);
            gq[top] = PlainMul(turn, gq[top]);
            Local(top);
            Chain(limb[g], 3);
            if (g < 2)
            {
                gq[top] = PlainMul(turn, gq[top]);
                Local(top);
            }
        }
        // Goal rotations: the chain from the hips and the end's frame, the end's rotation (2),
        // its twist moved to the middle bone (17).
        for (int g = 0; g < kHumanGoalCount; ++g)
        {
            const int middle = limb[g][1], end = limb[g][2];
            Chain(hipsToEnd[g], hipsToEndCount[g]);
            const PlainQuat frame = Frame(end);
            // The goal's rotation blended with the frame is not product work: the frame stands
            // for it.
            const PlainQuat rotation = PlainMul(frame, PlainConj(post[end]));
            lq[end] = PlainMul(PlainConj(gq[parent[end]]), rotation);
            wq[parent[middle]] = PlainQuat{0.0f, 0.0f, 0.0f, 1.0f};
            ComposeRotation(middle);
            ComposeRotation(end);
            const PlainQuat endRotation = wq[end];
            const PlainQuat inAxes = IntoAxes(end, lq[end]);
            const PlainQuat t = IntoAxes(end, lq[end]);
            const PlainQuat swing = PlainMul(t, PlainConj(bodyTurn));
            const PlainQuat withoutTwist = OutOfAxes(end, swing);
            Consume(inAxes);
            const PlainQuat twistTurn = PlainMul(lq[end], PlainConj(withoutTwist));
            const PlainQuat middleAfter = PlainMul(lq[middle], twistTurn);
            lq[middle] = ReplaceTwist(middle, lq[middle], middleAfter);
            ComposeRotation(middle);
            ComposeRotation(end);
            wq[end] = endRotation;
            lq[end] = PlainMul(PlainConj(wq[middle]), wq[end]);
        }

        // Twist: eight segments of 12 products each.
        for (int s = 0; s < 8; ++s)
        {
            const int a = twist[s][0], b = twist[s][1];
            wq[parent[a]] = PlainQuat{0.0f, 0.0f, 0.0f, 1.0f};
            ComposeRotation(a);
            ComposeRotation(b);
            const PlainQuat childRotation = wq[b];
            const PlainQuat q = lq[a];
            const PlainQuat inAxes = IntoAxes(a, q);
            const PlainQuat scaled = OutOfAxes(a, inAxes);
            lq[a] = ReplaceTwist(a, q, scaled);
            ComposeRotation(a);
            ComposeRotation(b);
            wq[b] = childRotation;
            lq[b] = PlainMul(PlainConj(wq[a]), wq[b]);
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
    PlainHumanoid plain(h);
    for (auto _ : state)
    {
        plain.Solve();
        benchmark::DoNotOptimize(plain.lq[5]);
        benchmark::DoNotOptimize(plain.sink);
        benchmark::ClobberMemory();
    }
}

void BM_HumanMusclesAndGlobalPose_Plain(benchmark::State& state)
{
    Humanoid h;
    for (auto _ : state)
    {
        h.MusclesAndGlobalPose();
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
BENCHMARK(BM_HumanMusclesAndGlobalPose_Plain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkinningOutput64Bones_Engine);
BENCHMARK(BM_SkinningOutput64Bones_Baseline);
