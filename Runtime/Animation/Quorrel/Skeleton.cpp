/*
 * Allocates, frees, copies and searches the records of a skeleton and of its weighted masks. A
 * record and its arrays are separate blocks from one allocator, so the matching destroyer must be
 * given that same allocator. Identifiers link two skeletons: a linear search finds a node by hash,
 * the index array repeats that search for a whole skeleton, and the reverse array inverts the
 * result without searching again.
 */
#include "Runtime/Animation/Quorrel/Skeleton.h"

#include <cstring>

namespace quorrel
{
Skeleton* CreateSkeleton(UInt32 nodeCount, UInt32 axesCount, memory::Allocator& allocator)
{
    void* record = allocator.Allocate(sizeof(Skeleton), 8);
    if (record == nullptr)
        return nullptr;
    Skeleton* skeleton = new (record) Skeleton();
    if (nodeCount != 0)
    {
        // The count is widened before the product: 536,870,912 nodes of 8 bytes make
        // 4,294,967,296, which 32 bits would wrap to 0.
        void* nodes = allocator.Allocate(uint64_t(nodeCount) * sizeof(Node), 4);
        void* ids = allocator.Allocate(uint64_t(nodeCount) * sizeof(UInt32), 4);
        // Both requests are made before either is tested, so one may have succeeded. Neither array
        // is attached to the skeleton yet, so DestroySkeleton could not find them and they are
        // freed by hand.
        if (nodes == nullptr || ids == nullptr)
        {
            if (nodes != nullptr)
                allocator.Deallocate(nodes);
            if (ids != nullptr)
                allocator.Deallocate(ids);
            allocator.Deallocate(record);
            return nullptr;
        }
        Node* nodeArray = static_cast<Node*>(nodes);
        UInt32* idArray = static_cast<UInt32*>(ids);
        for (UInt32 i = 0; i < nodeCount; ++i)
        {
            new (nodeArray + i) Node();
            idArray[i] = 0;
        }
        skeleton->m_Node.Set(nodeArray);
        skeleton->m_ID.Set(idArray);
    }
    skeleton->m_NodeCount = nodeCount;
    skeleton->m_IDCount = nodeCount;
    if (axesCount != 0)
    {
        void* axes = allocator.Allocate(uint64_t(axesCount) * sizeof(Axes), 16);
        if (axes == nullptr)
        {
            // Nodes and identifiers are attached by now and m_AxesArray is still null, so the
            // ordinary destroyer frees just what exists.
            DestroySkeleton(skeleton, allocator);
            return nullptr;
        }
        Axes* axesArray = static_cast<Axes*>(axes);
        for (UInt32 i = 0; i < axesCount; ++i)
            new (axesArray + i) Axes();
        skeleton->m_AxesArray.Set(axesArray);
    }
    skeleton->m_AxesCount = axesCount;
    return skeleton;
}

void DestroySkeleton(Skeleton* skeleton, memory::Allocator& allocator)
{
    if (skeleton == nullptr)
        return;
    if (!skeleton->m_AxesArray.IsNull())
        allocator.Deallocate(skeleton->m_AxesArray.Get());
    if (!skeleton->m_ID.IsNull())
        allocator.Deallocate(skeleton->m_ID.Get());
    if (!skeleton->m_Node.IsNull())
        allocator.Deallocate(skeleton->m_Node.Get());
    // The record goes last because the offset pointers read above live inside it.
    allocator.Deallocate(skeleton);
}

void CopySkeleton(const Skeleton& source, Skeleton& destination)
{
    destination.m_NodeCount = source.m_NodeCount;
    // The node count governs both arrays, so the source needs an identifier for each node. The
    // destination keeps its own array pointers.
    destination.m_IDCount = source.m_NodeCount;
    for (UInt32 i = 0; i < source.m_NodeCount; ++i)
    {
        destination.m_Node[i] = source.m_Node[i];
        destination.m_ID[i] = source.m_ID[i];
    }
    destination.m_AxesCount = source.m_AxesCount;
    for (UInt32 i = 0; i < source.m_AxesCount; ++i)
        destination.m_AxesArray[i] = source.m_AxesArray[i];
}

SInt32 FindNode(const Skeleton& skeleton, UInt32 hash)
{
    const UInt32* ids = skeleton.m_ID.Get();
    for (UInt32 i = 0; i < skeleton.m_NodeCount; ++i)
        if (ids[i] == hash)
            return static_cast<SInt32>(i);
    return -1;
}

void BuildSkeletonIndexArray(SInt32* output, const Skeleton& a, const Skeleton& b)
{
    for (UInt32 i = 0; i < a.m_NodeCount; ++i)
        output[i] = FindNode(b, a.m_ID[i]);
}

void BuildSkeletonReverseIndexArray(SInt32* output, const SInt32* index, const Skeleton& a, const Skeleton& b)
{
    // Nodes of b that no entry names keep this -1. With three nodes in b and index {2, -1, 2}, the
    // second loop writes 0 and then 2 to output[2], leaving {-1, -1, 2}.
    for (UInt32 j = 0; j < b.m_NodeCount; ++j)
        output[j] = -1;
    for (UInt32 i = 0; i < a.m_NodeCount; ++i)
    {
        const SInt32 k = index[i];
        // An entry past b's nodes would write outside the output.
        if (k >= 0 && static_cast<UInt32>(k) < b.m_NodeCount)
            output[k] = static_cast<SInt32>(i);
    }
}

SkeletonMask* CreateSkeletonMask(UInt32 count, const SkeletonMaskElement* elements, memory::Allocator& allocator)
{
    void* record = allocator.Allocate(sizeof(SkeletonMask), 8);
    if (record == nullptr)
        return nullptr;
    SkeletonMask* mask = new (record) SkeletonMask();
    if (count != 0)
    {
        void* data = allocator.Allocate(uint64_t(count) * sizeof(SkeletonMaskElement), 4);
        if (data == nullptr)
        {
            allocator.Deallocate(record);
            return nullptr;
        }
        // Null elements are accepted: the mask then holds count entries of hash 0 and weight 0.
        std::memset(data, 0, size_t(count) * sizeof(SkeletonMaskElement));
        if (elements != nullptr)
            std::memcpy(data, elements, size_t(count) * sizeof(SkeletonMaskElement));
        mask->m_Data.Set(static_cast<SkeletonMaskElement*>(data));
    }
    mask->m_Count = count;
    return mask;
}

void DestroySkeletonMask(SkeletonMask* mask, memory::Allocator& allocator)
{
    if (mask == nullptr)
        return;
    if (!mask->m_Data.IsNull())
        allocator.Deallocate(mask->m_Data.Get());
    allocator.Deallocate(mask);
}
}
