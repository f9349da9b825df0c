#pragma once
// The animated hierarchy of the animation runtime: nodes with parent indices (a parent always
// before its children), one name hash per node and per-joint axes, plus the weighted path
// masks of layers. Blob records; the creators and destroyers use the allocator given, the
// look-ups are read-only and may run on any thread.
#include "Runtime/Animation/Quorrel/Blob/BlobTransfer.h"
#include "Runtime/Animation/Quorrel/Memory/Allocator.h"

namespace quorrel
{
struct Node
{
    SInt32 m_ParentId = -1; ///< -1 for a root
    SInt32 m_AxesId = -1; ///< index into m_AxesArray, -1 for none

    static const char* GetTypeString() { return "Node"; }
    static constexpr size_t kMinimalStreamedByteSize = 8;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ParentId, "m_ParentId");
        transfer.Transfer(m_AxesId, "m_AxesId");
    }
};

struct Limit
{
    float3 m_Min;
    float3 m_Max;

    static const char* GetTypeString() { return "Limit"; }
    static constexpr size_t kMinimalStreamedByteSize = 24;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Min, "m_Min");
        transfer.Transfer(m_Max, "m_Max");
    }
};

/// One animated joint's frame and limits. A fresh record has its minimum above its maximum.
struct Axes
{
    float4 m_PreQ{0.0f, 0.0f, 0.0f, 1.0f};
    float4 m_PostQ{0.0f, 0.0f, 0.0f, 1.0f};
    float3 m_Sgn{1.0f, 1.0f, 1.0f, 1.0f};
    Limit m_Limit{{1.0f, 1.0f, 1.0f, 1.0f}, {-1.0f, -1.0f, -1.0f, -1.0f}};
    float m_Length = 1.0f;
    UInt32 m_Type = 3;

    static const char* GetTypeString() { return "Axes"; }
    static constexpr size_t kMinimalStreamedByteSize = 76;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_PreQ, "m_PreQ");
        transfer.Transfer(m_PostQ, "m_PostQ");
        transfer.Transfer(m_Sgn, "m_Sgn");
        transfer.Transfer(m_Limit, "m_Limit");
        transfer.Transfer(m_Length, "m_Length");
        transfer.Transfer(m_Type, "m_Type");
    }
};

struct Skeleton
{
    UInt32 m_NodeCount = 0;
    OffsetPtr<Node> m_Node;
    UInt32 m_IDCount = 0;
    OffsetPtr<UInt32> m_ID;
    UInt32 m_AxesCount = 0;
    OffsetPtr<Axes> m_AxesArray;

    static const char* GetTypeString() { return "Skeleton"; }
    static constexpr size_t kMinimalStreamedByteSize = 12;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(m_Node, m_NodeCount, "m_Node", transfer);
        TransferBlobArray(m_ID, m_IDCount, "m_ID", transfer);
        TransferBlobArray(m_AxesArray, m_AxesCount, "m_AxesArray", transfer);
    }
};

struct SkeletonMaskElement
{
    UInt32 m_PathHash = 0;
    float m_Weight = 0.0f;

    static const char* GetTypeString() { return "SkeletonMaskElement"; }
    static constexpr size_t kMinimalStreamedByteSize = 8;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_PathHash, "m_PathHash");
        transfer.Transfer(m_Weight, "m_Weight");
    }
};

struct SkeletonMask
{
    UInt32 m_Count = 0;
    OffsetPtr<SkeletonMaskElement> m_Data;

    static const char* GetTypeString() { return "SkeletonMask"; }
    static constexpr size_t kMinimalStreamedByteSize = 4;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(m_Data, m_Count, "m_Data", transfer);
    }
};

/// Nodes (-1, -1), identifiers 0 and fresh axes; null when the allocator runs short.
Skeleton* CreateSkeleton(UInt32 nodeCount, UInt32 axesCount, memory::Allocator& allocator);
void DestroySkeleton(Skeleton* skeleton, memory::Allocator& allocator);
/// The destination's arrays must hold the source's counts.
void CopySkeleton(const Skeleton& source, Skeleton& destination);
/// Index of the first node with this identifier, -1 when none has it.
SInt32 FindNode(const Skeleton& skeleton, UInt32 hash);
/// output[i] = FindNode(b, id of a's node i) for every node of a.
void BuildSkeletonIndexArray(SInt32* output, const Skeleton& a, const Skeleton& b);
/// output[j] = -1 for every node of b, then output[index[i]] = i (a later i wins).
void BuildSkeletonReverseIndexArray(SInt32* output, const SInt32* index, const Skeleton& a, const Skeleton& b);

/// A mask holding a copy of count elements.
SkeletonMask* CreateSkeletonMask(UInt32 count, const SkeletonMaskElement* elements, memory::Allocator& allocator);
void DestroySkeletonMask(SkeletonMask* mask, memory::Allocator& allocator);
}
