#pragma once
// The blend-tree records of a compiled controller: the tree's node list, each node's blend type,
// parameters, children and leaf clip, and the per-type blend data (thresholds, positions with
// their precomputed pairs and neighbour lists, per-child parameters). Blob records inside the
// controller constant, read-only after loading and shared by any thread. Each record transfers
// in every kind; the checked read converts nodes stored before the per-type data records.
#include <cstddef>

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

/// What is known of a 2D node's neighbour lists: whether every child lists all the other
/// children in child order (the lists a gradient-band tree usually stores), which lets the
/// freeform weights run over the pair tables' rows instead of following each list.
enum NeighborListOrder : UInt32
{
    kNeighborOrderUnknown = 0,   ///< not classified: the evaluation checks the lists itself
    kNeighborOrderAllOthers = 1, ///< every child lists all the others in child order
    kNeighborOrderOther = 2      ///< some list differs
};

/// With n children: pair (i, j) of the two n × n tables stands at i + j·n.
struct Blend2dDataConstant
{
    UInt32 m_ChildPositionCount = 0;
    /// Derived from the lists when the record is read, never stored: it fills the padding
    /// before the position array, so the record keeps its size and its stored form. Records
    /// assembled in memory leave it unknown (or call ClassifyNeighborLists once built).
    UInt32 m_NeighborOrder = kNeighborOrderUnknown;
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
        if constexpr (TransferFunction::IsReading())
            ClassifyNeighborLists();
    }

    /// Sets m_NeighborOrder from the position count and the lists as they are now; the record
    /// is read-only afterwards (a list changed later must classify again).
    void ClassifyNeighborLists()
    {
        const UInt32 n = m_ChildPositionCount;
        const MotionNeighborList* lists = m_ChildNeighborListArray.Get();
        bool allOthers = n > 0 && lists != nullptr && m_ChildNeighborListCount >= n;
        for (UInt32 i = 0; allOthers && i < n; ++i)
        {
            const UInt32* neighbours = lists[i].m_NeighborArray.Get();
            allOthers = lists[i].m_NeighborCount == n - 1 && (n == 1 || neighbours != nullptr);
            for (UInt32 k = 0; allOthers && k + 1 < n; ++k)
                allOthers = neighbours[k] == (k < i ? k : k + 1);
        }
        m_NeighborOrder = allOthers ? kNeighborOrderAllOthers : kNeighborOrderOther;
    }
};
static_assert(offsetof(Blend2dDataConstant, m_ChildPositionArray) == 2 * sizeof(UInt32) && alignof(OffsetPtr<float2>) == 2 * sizeof(UInt32),
              "the neighbour-order flag lives in the padding before the position array");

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
