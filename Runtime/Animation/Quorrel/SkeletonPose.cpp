/*
 * Builds poses for a skeleton and converts them between parent-relative (local) and root-relative
 * (global) form. Every hierarchy routine relies on a parent's index being below its child's: whole
 * poses then need a single forward pass, and chain walks must end. Going to global, a parent is
 * finished before its child reads it; going to local, the child is handled first. The chain
 * routines share two walkers that take the per-node step as a functor, while matrix poses have
 * their own column arithmetic.
 */
#include "Runtime/Animation/Quorrel/SkeletonPose.h"

#include "Runtime/Animation/Quorrel/QuorrelMath.h"
#include "Runtime/Logging/LogAssert.h"

namespace quorrel
{
namespace SkeletonPoseFile
{
typedef math::Ops M;

// Shared by both pose kinds; the caller passes the identity because its value depends on T. An
// empty skeleton still gets a record, with a null array. The array's alignment of 16 is what
// affineX demands.
template<class T>
SkeletonPoseT<T>* CreatePose(UInt32 count, const T& identity, memory::Allocator& allocator)
{
    void* record = allocator.Allocate(sizeof(SkeletonPoseT<T>), 8);
    if (record == nullptr)
        return nullptr;
    SkeletonPoseT<T>* pose = new (record) SkeletonPoseT<T>();
    if (count != 0)
    {
        void* memory = allocator.Allocate(uint64_t(count) * sizeof(T), 16);
        if (memory == nullptr)
        {
            allocator.Deallocate(record);
            return nullptr;
        }
        T* entries = static_cast<T*>(memory);
        for (UInt32 i = 0; i < count; ++i)
            new (entries + i) T(identity);
        pose->m_X.Set(entries);
    }
    pose->m_Count = count;
    return pose;
}

template<class T>
void DestroyPose(SkeletonPoseT<T>* pose, memory::Allocator& allocator)
{
    if (pose == nullptr)
        return;
    if (!pose->m_X.IsNull())
        allocator.Deallocate(pose->m_X.Get());
    allocator.Deallocate(pose);
}

// The parent of node i, or -1 when i is a root or its parent does not precede it.
inline SInt32 ParentOf(const Node* nodes, SInt32 i)
{
    const SInt32 p = nodes[i].m_ParentId;
#if !defined(__OPTIMIZE__)
    AssertMsg(p == -1 || (p >= 0 && p < i), "skeleton node's parent does not precede it");
#endif
    // One unsigned comparison covers every case: -1 becomes 4,294,967,295 and is never below i.
    // For i = 3, a parent of 2 is returned, while 3, 5 or -1 give -1. Without this, a bad index
    // could make the chain walks loop forever.
    return static_cast<UInt32>(p) < static_cast<UInt32>(i) ? p : -1;
}

struct MatrixV
{
    M::V c[4];
};
inline MatrixV LoadMatrix(const affineX& m)
{
    return {{M::Load(m.m_Col[0]), M::Load(m.m_Col[1]), M::Load(m.m_Col[2]), M::Load(m.m_Col[3])}};
}
inline void StoreMatrix(affineX& m, const MatrixV& v)
{
    for (int j = 0; j < 4; ++j)
        M::Store(m.m_Col[j], v.c[j]);
}
// The w lane of c is ignored, so this transforms a direction; a translation needs the parent's own
// translation added afterwards.
inline M::V MulColumn(const MatrixV& p, M::V c)
{
    return M::Add(M::Add(M::Mul(p.c[0], M::Shuffle<0, 0, 0, 0>(c)), M::Mul(p.c[1], M::Shuffle<1, 1, 1, 1>(c))), M::Mul(p.c[2], M::Shuffle<2, 2, 2, 2>(c)));
}
inline MatrixV MulMatrix(const MatrixV& p, const MatrixV& c)
{
    return {{MulColumn(p, c.c[0]), MulColumn(p, c.c[1]), MulColumn(p, c.c[2]), M::Add(MulColumn(p, c.c[3]), p.c[3])}};
}

// Global of node a from its parent's global and its own local.
inline void GlobalOfNode(const Node* nodes, const xform* local, xform* global, SInt32 a)
{
    const SInt32 p = ParentOf(nodes, a);
    if (p < 0)
        global[a] = local[a];
    else
        M::StoreX(global[a], M::MulX(M::LoadX(global[p]), M::LoadX(local[a])));
}
// Writes q alone and leaves t and s of the global entry as they were. Normalising at each level
// keeps rounding error from growing down the chain; a root's rotation is copied unchanged.
inline void GlobalRotationOfNode(const Node* nodes, const xform* local, xform* global, SInt32 a)
{
    const SInt32 p = ParentOf(nodes, a);
    if (p < 0)
        global[a].q = local[a].q;
    else
        M::Store(global[a].q, M::Normalize(M::QuatMul(M::Load(global[p].q), M::Load(local[a].q))));
}

// Walks from a up to b (or to the root) and recomputes the nodes top-down, the order the
// recursive definition gives. Parents precede children, so the walk ends within a + 1 steps.
template<class NodeOp>
void WalkChainTopDown(const Node* nodes, SInt32 a, SInt32 b, NodeOp op)
{
    constexpr int kChainBuffer = 128;
    SInt32 chain[kChainBuffer];
    int depth = 0;
    SInt32 top = a;
    for (;;)
    {
        // Counting continues after the buffer is full, since the depth decides below which way to
        // replay the chain.
        if (depth < kChainBuffer)
            chain[depth] = top;
        ++depth;
        const SInt32 p = ParentOf(nodes, top);
        // Node b itself is included. With parents 5 → 3 → 1 → 0, a = 5 and b = 1, the buffer holds
        // {5, 3, 1} and op runs on 1, 3, 5. If b is not an ancestor of a, for instance -1, the
        // walk goes on to the root.
        if (p < 0 || top == b)
            break;
        top = p;
    }
    if (depth <= kChainBuffer)
    {
        for (int k = depth - 1; k >= 0; --k)
            op(chain[k]);
        return;
    }
    // Deeper than the buffer: find each level again from a (quadratic, never hit by real rigs).
    for (int k = depth - 1; k >= 0; --k)
    {
        // Level k lies k parent steps above a, so k = 0 is a itself.
        SInt32 node = a;
        for (int step = 0; step < k; ++step)
            node = ParentOf(nodes, node);
        op(node);
    }
}

// Visits node a, its parent and so on up to node b or the root (op gets the node and its parent,
// -1 at a root, where the walk ends).
template<class NodeOp>
void WalkChainBottomUp(const Node* nodes, SInt32 a, SInt32 b, NodeOp op)
{
    for (;;)
    {
        const SInt32 p = ParentOf(nodes, a);
        op(a, p);
        if (p < 0 || a == b)
            return;
        a = p;
    }
}
}

SkeletonPose* CreateSkeletonPose(const Skeleton& skeleton, memory::Allocator& allocator)
{
    return SkeletonPoseFile::CreatePose(skeleton.m_NodeCount, xform(), allocator);
}

SkeletonMatrixPose* CreateSkeletonMatrixPose(const Skeleton& skeleton, memory::Allocator& allocator)
{
    affineX identity;
    identity.m_Col[0] = {1.0f, 0.0f, 0.0f, 0.0f};
    identity.m_Col[1] = {0.0f, 1.0f, 0.0f, 0.0f};
    identity.m_Col[2] = {0.0f, 0.0f, 1.0f, 0.0f};
    // The last component is 0, not 1: MulMatrix adds the parent's translation explicitly and does
    // not read this lane as a weight.
    identity.m_Col[3] = {0.0f, 0.0f, 0.0f, 0.0f};
    return SkeletonPoseFile::CreatePose(skeleton.m_NodeCount, identity, allocator);
}

void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator)
{
    SkeletonPoseFile::DestroyPose(pose, allocator);
}

void DestroySkeletonMatrixPose(SkeletonMatrixPose* pose, memory::Allocator& allocator)
{
    SkeletonPoseFile::DestroyPose(pose, allocator);
}

void CopySkeletonPose(const SkeletonPose& source, SkeletonPose& destination)
{
    const UInt32 n = source.m_Count < destination.m_Count ? source.m_Count : destination.m_Count;
    for (UInt32 i = 0; i < n; ++i)
        destination.m_X[i] = source.m_X[i];
}

void ScatterSkeletonPose(const SkeletonPose& source, SkeletonPose& destination, UInt32 count, const SInt32* index)
{
    const UInt32 n = count < source.m_Count ? count : source.m_Count;
    for (UInt32 i = 0; i < n; ++i)
    {
        // Entries of -1, as BuildSkeletonIndexArray writes for unmatched nodes, are skipped.
        // Destination nodes that nothing maps to keep their transform, and of two sources with one
        // target the later wins.
        const SInt32 k = index[i];
        if (k >= 0 && static_cast<UInt32>(k) < destination.m_Count)
            destination.m_X[k] = source.m_X[i];
    }
}

void PoseToMatrixPose(const SkeletonPose& pose, SkeletonMatrixPose& matrixPose)
{
    const UInt32 n = pose.m_Count < matrixPose.m_Count ? pose.m_Count : matrixPose.m_Count;
    for (UInt32 i = 0; i < n; ++i)
    {
        const xform& x = pose.m_X[i];
        const float qx = x.q.x, qy = x.q.y, qz = x.q.z, qw = x.q.w;
        const float xx = qx * qx, yy = qy * qy, zz = qz * qz;
        const float xy = qx * qy, xz = qx * qz, yz = qy * qz;
        const float wx = qw * qx, wy = qw * qy, wz = qw * qz;
        affineX& m = matrixPose.m_X[i];
        // Valid for unit quaternions only. Each column is multiplied by one scale component, so
        // scale acts before rotation. A quarter turn about z has zz = wz = 0.5; with s.x = 2 the
        // first column becomes (0, 2, 0).
        m.m_Col[0] = {(1.0f - 2.0f * (yy + zz)) * x.s.x, 2.0f * (xy + wz) * x.s.x, 2.0f * (xz - wy) * x.s.x, 0.0f};
        m.m_Col[1] = {2.0f * (xy - wz) * x.s.y, (1.0f - 2.0f * (xx + zz)) * x.s.y, 2.0f * (yz + wx) * x.s.y, 0.0f};
        m.m_Col[2] = {2.0f * (xz + wy) * x.s.z, 2.0f * (yz - wx) * x.s.z, (1.0f - 2.0f * (xx + yy)) * x.s.z, 0.0f};
        m.m_Col[3] = {x.t.x, x.t.y, x.t.z, 0.0f};
    }
}

void ComputeGlobalPose(const Skeleton& skeleton, const SkeletonPose& localPose, SkeletonPose& globalPose)
{
    using namespace SkeletonPoseFile;
    const SInt32 n = static_cast<SInt32>(skeleton.m_NodeCount);
    if (n == 0)
        return;
    const Node* nodes = skeleton.m_Node.Get();
    const xform* local = localPose.m_X.Get();
    xform* global = globalPose.m_X.Get();
    // Node 0 can have no parent before it, so it is a root whatever its record says. The early
    // return above keeps an empty pose from being touched here.
    global[0] = local[0];
    for (SInt32 i = 1; i < n; ++i)
        GlobalOfNode(nodes, local, global, i);
}

void ComputeGlobalMatrixPose(const Skeleton& skeleton, const SkeletonMatrixPose& localPose, SkeletonMatrixPose& globalPose)
{
    using namespace SkeletonPoseFile;
    const SInt32 n = static_cast<SInt32>(skeleton.m_NodeCount);
    if (n == 0)
        return;
    const Node* nodes = skeleton.m_Node.Get();
    const affineX* local = localPose.m_X.Get();
    affineX* global = globalPose.m_X.Get();
    global[0] = local[0];
    for (SInt32 i = 1; i < n; ++i)
    {
        const SInt32 p = ParentOf(nodes, i);
        // The full matrix product keeps any shear that rotation under non-uniform scale produces,
        // which a t, q, s transform cannot express.
        if (p < 0)
            global[i] = local[i];
        else
            StoreMatrix(global[i], MulMatrix(LoadMatrix(global[p]), LoadMatrix(local[i])));
    }
}

void ComputeGlobalChain(const Skeleton& skeleton, const SkeletonPose& localPose, SkeletonPose& globalPose, SInt32 a, SInt32 b)
{
    using namespace SkeletonPoseFile;
    const Node* nodes = skeleton.m_Node.Get();
    const xform* local = localPose.m_X.Get();
    xform* global = globalPose.m_X.Get();
    // Nodes off the chain, including the children of a, keep their old globals and are stale if an
    // ancestor of theirs changed.
    WalkChainTopDown(nodes, a, b, [&](SInt32 node) { GlobalOfNode(nodes, local, global, node); });
}

void ComputeGlobalRotationChain(const Skeleton& skeleton, const SkeletonPose& localPose, SkeletonPose& globalPose, SInt32 a, SInt32 b)
{
    using namespace SkeletonPoseFile;
    const Node* nodes = skeleton.m_Node.Get();
    const xform* local = localPose.m_X.Get();
    xform* global = globalPose.m_X.Get();
    WalkChainTopDown(nodes, a, b, [&](SInt32 node) { GlobalRotationOfNode(nodes, local, global, node); });
}

void ComputeLocalChain(const Skeleton& skeleton, const SkeletonPose& globalPose, SkeletonPose& localPose, SInt32 a, SInt32 b)
{
    using namespace SkeletonPoseFile;
    const xform* global = globalPose.m_X.Get();
    xform* local = localPose.m_X.Get();
    // Each step reads the globals of the node and its parent and writes only the node. Going
    // upwards, the parent is still global when its child needs it, even if both arguments are the
    // same pose.
    WalkChainBottomUp(skeleton.m_Node.Get(), a, b, [&](SInt32 node, SInt32 parent) {
        if (parent < 0)
            local[node] = global[node];
        else
            M::StoreX(local[node], M::InvMulX(M::LoadX(global[parent]), M::LoadX(global[node])));
    });
}

void ComputeLocalRotationChain(const Skeleton& skeleton, const SkeletonPose& globalPose, SkeletonPose& localPose, SInt32 a, SInt32 b)
{
    using namespace SkeletonPoseFile;
    const xform* global = globalPose.m_X.Get();
    xform* local = localPose.m_X.Get();
    // The conjugate inverts the parent's rotation up to a positive factor, which the normalisation
    // removes. Only q is written.
    WalkChainBottomUp(skeleton.m_Node.Get(), a, b, [&](SInt32 node, SInt32 parent) {
        if (parent < 0)
            local[node].q = global[node].q;
        else
            M::Store(local[node].q, M::Normalize(M::QuatMul(M::Conj(M::Load(global[parent].q)), M::Load(global[node].q))));
    });
}

float4 GetGlobalRotation(const Skeleton& skeleton, const SkeletonPose& localPose, SInt32 a)
{
    using namespace SkeletonPoseFile;
    const Node* nodes = skeleton.m_Node.Get();
    const xform* local = localPose.m_X.Get();
    // Starts from the node's own rotation and multiplies each ancestor's on the left, so no global
    // pose or chain buffer is needed. The scale of a itself plays no part.
    M::V c = M::Load(local[a].q);
    for (SInt32 p = ParentOf(nodes, a); p >= 0; p = ParentOf(nodes, p))
    {
        // Signs (sx, sy, sz) of the parent's scale flip x when sy·sz < 0, y when sx·sz < 0 and
        // z when sx·sy < 0: exclusive-or of the sign bits.
        const M::V signs = M::And(M::Load(local[p].s), M::SignMask());
        // Lane 3 is combined with itself and cancels, so w never flips. A parent scale of (-1, 1,
        // 1) flips y and z: mirroring along x keeps turns about x and reverses those about the
        // other two axes.
        const M::V flips = M::Xor(M::Shuffle<1, 0, 0, 3>(signs), M::Shuffle<2, 2, 1, 3>(signs));
        // The flips go on before the parent's rotation because its scale acts before that
        // rotation.
        c = M::QuatMul(M::Load(local[p].q), M::Xor(c, flips));
    }
    float4 result;
    M::Store(result, c);
    return result;
}
}
