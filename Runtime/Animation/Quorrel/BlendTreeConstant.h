#pragma once
// The blend-tree records of a compiled controller: the tree's node list, each node's blend type,
// parameters, children and leaf clip, and the per-type blend data (thresholds, positions with
// their precomputed pairs and neighbour lists, per-child parameters). Blob records inside the
// controller constant, read-only after loading and shared by any thread.
#include "Runtime/Animation/Quorrel/Blob/BlobVectors.h"
#include "Runtime/Animation/Quorrel/Blob/OffsetPtr.h"
#include "Runtime/Animation/Quorrel/ValueConstant.h"

namespace quorrel
{
constexpr UInt32 kNoBlendEvent = 0xFFFFFFFFu;
constexpr UInt32 kNoClip = 0xFFFFFFFFu;

enum BlendTreeType : UInt32
{
    kBlend1D = 0,
    kBlend2DSimpleDirectional = 1,
    kBlend2DFreeformDirectional = 2,
    kBlend2DFreeformCartesian = 3,
    kBlendDirect = 4
};

struct Blend1dDataConstant
{
    UInt32 m_ChildThresholdCount = 0;
    OffsetPtr<float> m_ChildThresholdArray; ///< one per child, ascending
};

struct MotionNeighborList
{
    UInt32 m_NeighborCount = 0;
    OffsetPtr<UInt32> m_NeighborArray;
};

/// With n children: pair (i, j) of the two n × n tables stands at i + j·n.
struct Blend2dDataConstant
{
    UInt32 m_ChildPositionCount = 0;
    OffsetPtr<float2> m_ChildPositionArray;
    UInt32 m_ChildMagnitudeCount = 0;
    OffsetPtr<float> m_ChildMagnitudeArray;
    UInt32 m_ChildPairVectorCount = 0;
    OffsetPtr<float2> m_ChildPairVectorArray;
    UInt32 m_ChildPairAvgMagInvCount = 0;
    OffsetPtr<float> m_ChildPairAvgMagInvArray;
    UInt32 m_ChildNeighborListCount = 0;
    OffsetPtr<MotionNeighborList> m_ChildNeighborListArray;
};

struct BlendDirectDataConstant
{
    UInt32 m_ChildBlendEventIDCount = 0;
    OffsetPtr<UInt32> m_ChildBlendEventIDArray; ///< kNoBlendEvent for none
    bool m_NormalizedBlendValues = false;
};

/// An inner node has children; a leaf has a clip (m_ClipID not kNoClip).
struct BlendTreeNodeConstant
{
    UInt32 m_BlendType = kBlend1D;
    UInt32 m_BlendEventID = kNoBlendEvent;
    UInt32 m_BlendEventYID = kNoBlendEvent;
    UInt32 m_ChildCount = 0;
    OffsetPtr<UInt32> m_ChildIndices;
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    OffsetPtr<BlendDirectDataConstant> m_BlendDirectData;
    UInt32 m_ClipID = kNoClip;
    float m_Duration = 0.0f; ///< leaf duration factor; 0 means 1 for the time scale
    float m_CycleOffset = 0.0f;
    bool m_Mirror = false;
};

/// Node 0 is the root and every node comes after its parent.
struct BlendTreeConstant
{
    UInt32 m_NodeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeNodeConstant>> m_NodeArray;
};
}
