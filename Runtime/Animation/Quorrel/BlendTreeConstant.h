#pragma once
// The blend-tree records of a compiled controller: the tree's node list, each node's blend type,
// parameters, children and leaf clip, and the per-type blend data (thresholds, positions with
// their precomputed pairs and neighbour lists, per-child parameters). Blob records inside the
// controller constant, read-only after loading and shared by any thread. Each record transfers
// in every kind; the checked read converts nodes stored before the per-type data records.
#include "Runtime/Animation/Quorrel/Blob/BlobTransfer.h"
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

    static const char* GetTypeString() { return "Blend1dDataConstant"; }
    static constexpr size_t kMinimalStreamedByteSize = 4;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(m_ChildThresholdArray, m_ChildThresholdCount, "m_ChildThresholdArray", transfer);
    }
};

struct MotionNeighborList
{
    UInt32 m_NeighborCount = 0;
    OffsetPtr<UInt32> m_NeighborArray;

    static const char* GetTypeString() { return "MotionNeighborList"; }
    static constexpr size_t kMinimalStreamedByteSize = 4;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(m_NeighborArray, m_NeighborCount, "m_NeighborArray", transfer);
    }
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

    static const char* GetTypeString() { return "Blend2dDataConstant"; }
    static constexpr size_t kMinimalStreamedByteSize = 20;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(m_ChildPositionArray, m_ChildPositionCount, "m_ChildPositionArray", transfer);
        TransferBlobArray(m_ChildMagnitudeArray, m_ChildMagnitudeCount, "m_ChildMagnitudeArray", transfer);
        TransferBlobArray(m_ChildPairVectorArray, m_ChildPairVectorCount, "m_ChildPairVectorArray", transfer);
        TransferBlobArray(m_ChildPairAvgMagInvArray, m_ChildPairAvgMagInvCount, "m_ChildPairAvgMagInvArray", transfer);
        TransferBlobArray(m_ChildNeighborListArray, m_ChildNeighborListCount, "m_ChildNeighborListArray", transfer);
    }
};

struct BlendDirectDataConstant
{
    UInt32 m_ChildBlendEventIDCount = 0;
    OffsetPtr<UInt32> m_ChildBlendEventIDArray; ///< kNoBlendEvent for none
    bool m_NormalizedBlendValues = false;

    static const char* GetTypeString() { return "BlendDirectDataConstant"; }
    static constexpr size_t kMinimalStreamedByteSize = 8;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(m_ChildBlendEventIDArray, m_ChildBlendEventIDCount, "m_ChildBlendEventIDArray", transfer);
        transfer.Transfer(m_NormalizedBlendValues, "m_NormalizedBlendValues");
        transfer.Align();
    }
};

/// An inner node has children; a leaf has a clip (m_ClipID not kNoClip).
struct BlendTreeNodeConstant
{
    static constexpr int kVersion = 2;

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

    bool IsLeaf() const { return m_ClipID != kNoClip; }

    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    static constexpr size_t kMinimalStreamedByteSize = 64;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kVersion);
        transfer.Transfer(m_BlendType, "m_BlendType");
        transfer.Transfer(m_BlendEventID, "m_BlendEventID");
        transfer.Transfer(m_BlendEventYID, "m_BlendEventYID");
        TransferBlobArray(m_ChildIndices, m_ChildCount, "m_ChildIndices", transfer);
        TransferOffsetPtr(m_Blend1dData, "m_Blend1dData", transfer);
        TransferOffsetPtr(m_Blend2dData, "m_Blend2dData", transfer);
        TransferOffsetPtr(m_BlendDirectData, "m_BlendDirectData", transfer);
        transfer.Transfer(m_ClipID, "m_ClipID");
        transfer.Transfer(m_Duration, "m_Duration");
        transfer.Transfer(m_CycleOffset, "m_CycleOffset");
        transfer.Transfer(m_Mirror, "m_Mirror");
        transfer.Align();
        if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
        {
            // Nodes stored before the per-type data records held their thresholds themselves.
            if (transfer.IsOldVersion(1))
            {
                if (m_Blend1dData.IsNull())
                    m_Blend1dData.Set(AllocateBlobRecord<Blend1dDataConstant>(GetBlobAllocator(transfer)));
                if (!m_Blend1dData.IsNull())
                    TransferBlobArray(m_Blend1dData->m_ChildThresholdArray, m_Blend1dData->m_ChildThresholdCount, "m_ChildThresholdArray", transfer);
            }
        }
    }
};

/// Node 0 is the root and every node comes after its parent.
struct BlendTreeConstant
{
    UInt32 m_NodeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeNodeConstant>> m_NodeArray;

    static const char* GetTypeString() { return "BlendTreeConstant"; }
    static constexpr size_t kMinimalStreamedByteSize = 4;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(m_NodeArray, m_NodeCount, "m_NodeArray", transfer);
    }
};
}
