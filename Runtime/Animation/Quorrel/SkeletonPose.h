#pragma once
// One transform per skeleton node, as xforms (t, q, s) or as affine matrices, and the routines
// that propagate them along the hierarchy: local to global and back for a whole pose or one
// chain, for whole transforms or rotations only. Creators allocate through the allocator
// given; everything else is allocation-free and may run on any thread over its own poses.
#include "Runtime/Animation/Quorrel/Skeleton.h"

namespace quorrel
{
/// An affine matrix as four columns: three rotation-scale columns, then the translation.
struct alignas(16) affineX
{
    float4 m_Col[4];

    static const char* GetTypeString() { return "affineX"; }
    static constexpr size_t kMinimalStreamedByteSize = 64;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Col[0], "m_Col0");
        transfer.Transfer(m_Col[1], "m_Col1");
        transfer.Transfer(m_Col[2], "m_Col2");
        transfer.Transfer(m_Col[3], "m_Col3");
    }
};

template<class T>
struct SkeletonPoseT
{
    UInt32 m_Count = 0;
    OffsetPtr<T> m_X;

    static const char* GetTypeString() { return "SkeletonPose"; }
    static constexpr size_t kMinimalStreamedByteSize = 4;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(m_X, m_Count, "m_X", transfer);
    }
};
typedef SkeletonPoseT<xform> SkeletonPose;
typedef SkeletonPoseT<affineX> SkeletonMatrixPose;

/// A pose of the skeleton's node count, every entry the identity; null when memory runs short.
SkeletonPose* CreateSkeletonPose(const Skeleton& skeleton, memory::Allocator& allocator);
SkeletonMatrixPose* CreateSkeletonMatrixPose(const Skeleton& skeleton, memory::Allocator& allocator);
void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator);
void DestroySkeletonMatrixPose(SkeletonMatrixPose* pose, memory::Allocator& allocator);

/// The first min(source, destination) entries.
void CopySkeletonPose(const SkeletonPose& source, SkeletonPose& destination);
/// destination[index[i]] = source[i] for i below count (entries outside either pose skipped).
void ScatterSkeletonPose(const SkeletonPose& source, SkeletonPose& destination, UInt32 count, const SInt32* index);
void PoseToMatrixPose(const SkeletonPose& pose, SkeletonMatrixPose& matrixPose);

// Poses passed below have the skeleton's node count. A node whose parent index is not below
// its own is taken as a root (asserted in debug builds: loaders refuse such skeletons).
void ComputeGlobalPose(const Skeleton& skeleton, const SkeletonPose& localPose, SkeletonPose& globalPose);
void ComputeGlobalMatrixPose(const Skeleton& skeleton, const SkeletonMatrixPose& localPose, SkeletonMatrixPose& globalPose);
/// Recomputes the globals from node b (its parent's global valid) down to node a.
void ComputeGlobalChain(const Skeleton& skeleton, const SkeletonPose& localPose, SkeletonPose& globalPose, SInt32 a, SInt32 b);
/// Recomputes the locals from node a up to node b.
void ComputeLocalChain(const Skeleton& skeleton, const SkeletonPose& globalPose, SkeletonPose& localPose, SInt32 a, SInt32 b);
void ComputeGlobalRotationChain(const Skeleton& skeleton, const SkeletonPose& localPose, SkeletonPose& globalPose, SInt32 a, SInt32 b);
void ComputeLocalRotationChain(const Skeleton& skeleton, const SkeletonPose& globalPose, SkeletonPose& localPose, SInt32 a, SInt32 b);
/// The global rotation of node a from local rotations, mirrored by each ancestor's scale signs;
/// not normalised.
float4 GetGlobalRotation(const Skeleton& skeleton, const SkeletonPose& localPose, SInt32 a);
}
