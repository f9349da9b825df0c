/*
 * Carries a record through the serializer and back: one helper streams it into a byte vector, and
 * two others read such bytes, either in plain stream order or guided by a type tree that is built
 * from a live record. The write and read helpers attach the blob allocator before the record's
 * Transfer runs, since blob fields met on a read need it for their storage. Memory reached through
 * a filled or read record belongs to that allocator, which therefore has to outlive the record's
 * use.
 */
#pragma once
// Shared fixtures of the blob tests: streamed write and read, the type tree and the checked read
// of a record through a quorrel allocator, a small record that holds every kind of blob field,
// and an owner with a size member and a root.
#include <vector>

#include "Runtime/Animation/Quorrel/Blob/BlobTransfer.h"
#include "Runtime/Animation/Quorrel/ValueConstant.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"

namespace quorrel_test
{
using namespace quorrel;

struct BlobTestLeaf
{
    // The default differs from the values the fill helper writes (11, 20 and 21), so a leaf that
    // was constructed but not read can be told apart.
    UInt32 m_A = 7;
    float3 m_V;

    static const char* GetTypeString() { return "BlobTestLeaf"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_A, "m_A");
        transfer.Transfer(m_V, "m_V");
    }
};

// The order of the calls in Transfer is the order of the bytes in the stream, so a plain read
// works only if both sides use the same sequence. Each blob array goes with its own count, and the
// two have to be set together.
struct BlobTestRoot
{
    // Starts the hand at -1, a value the fill helper does not write, so elements missed by a read
    // stand out.
    BlobTestRoot()
    {
        for (size_t i = 0; i < 15; ++i)
            m_Hand[i] = -1;
    }

    UInt32 m_Tag = 0;
    OffsetPtr<BlobTestLeaf> m_Leaf;
    ValueArray m_Values;
    ValueArrayConstant m_Constants;
    UInt32 m_LeafCount = 0;
    // Two levels of indirection: the array holds offset pointers, and each of them leads to a leaf
    // record of its own.
    OffsetPtr<OffsetPtr<BlobTestLeaf>> m_Leaves;
    UInt32 m_PairCount = 0;
    OffsetPtr<Vector2f> m_Pairs;
    StaticVector<SInt32, 15> m_Hand;
    xform m_X;
    bool m_Flag = false;

    static const char* GetTypeString() { return "BlobTestRoot"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Tag, "m_Tag");
        TransferOffsetPtr(m_Leaf, "m_Leaf", transfer);
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Constants, "m_Constants");
        TransferBlobArray(m_Leaves, m_LeafCount, "m_Leaves", transfer);
        TransferBlobArray(m_Pairs, m_PairCount, "m_Pairs", transfer);
        TransferStaticVector(m_Hand, "m_Hand", transfer);
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_Flag, "m_Flag");
        // Pads after the one-byte flag, so that whatever is transferred next starts at an aligned
        // offset.
        transfer.Align();
    }
};

/// An asset-like owner of one ValueArray blob.
struct BlobTestOwner
{
    // Supplies the storage when the root is read, so a root read this way is valid only as long as
    // its owner.
    memory::ChainedAllocator allocator{kMemAnimation};
    UInt32 m_ValuesSize = 0;
    ValueArray* m_Values = nullptr;

    static const char* GetTypeString() { return "BlobTestOwner"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Size and root go through one call because they describe the same blob and have to stay
        // in step.
        TransferBlobRoot(transfer, m_ValuesSize, "m_ValuesSize", m_Values, "m_Values", allocator, "TestOwner");
    }
};

template<class T>
std::vector<uint8_t> WriteStream(T& data, memory::Allocator* allocator)
{
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer write;
    write.SetupWrite(memory, 0);
    SetBlobAllocator(write, allocator);
    data.Transfer(write);
    // Has to come before the length is taken, as the writer is only finished after it.
    write.CompleteWriting();
    std::vector<uint8_t> bytes(memory.GetFileLength());
    // The writer holds its output in separate blocks; reading them back through a cacher joins
    // them into one contiguous vector.
    MemoryCacherReadBlocks reader(memory.GetCacheBlocks(), memory.GetFileLength(), 256);
    reader.DirectRead(bytes.data(), 0, bytes.size());
    return bytes;
}

// Calls the record's Transfer directly, without a type tree, so the bytes must match the record's
// current layout. A smaller block size makes more values straddle block borders. TRead lets a test
// put another read transfer in place of the default.
template<class T, class TRead = BinaryReadTransfer>
void ReadStream(const std::vector<uint8_t>& bytes, T& data, memory::Allocator* allocator, size_t blockSize = 256)
{
    // The cacher below works on the blocks of this copy, so the copy has to stay alive until the
    // read has ended.
    BlockCopy copy(bytes, blockSize);
    MemoryCacherReadBlocks cacher(copy.blocks.data(), bytes.size(), blockSize);
    TRead read;
    read.SetupRead(0).InitRead(cacher, 0, bytes.size());
    SetBlobAllocator(read, allocator);
    data.Transfer(read);
    read.GetCache().End();
}

template<class T>
TypeTree BuildTree(T& data)
{
    TypeTree tree;
    TypeTreeBuildTransfer build(tree, 0, &data, sizeof(T));
    // Goes through the transfer and not through data.Transfer, so that the record itself becomes
    // the root node. ReadChecked uses the same name, "Base".
    build.Transfer(data, "Base");
    return tree;
}

// The tree has to describe the layout of the bytes, as BuildTree does for the record that wrote
// them.
template<class T>
void ReadChecked(const TypeTree& tree, const std::vector<uint8_t>& bytes, T& data, memory::Allocator* allocator, TransferInstructionFlags flags = 0)
{
    BlockCopy copy(bytes, 256);
    MemoryCacherReadBlocks cacher(copy.blocks.data(), bytes.size(), 256);
    TypeTreeCheckedReadTransfer transfer;
    transfer.Init(tree.Root(), 0, bytes.size(), flags).InitRead(cacher, 0, bytes.size());
    SetBlobAllocator(transfer, allocator);
    transfer.Transfer(data, "Base");
    transfer.GetCache().End();
}

/// Fills a record with one of everything: a leaf, three positions (w set, not serialized),
/// quaternions, floats, ints, bools, constants, two leaf records, pairs and a hand.
inline void FillBlobTestRoot(BlobTestRoot& root, memory::Allocator& allocator)
{
    root.m_Tag = 0xA1B2C3D4u;
    BlobTestLeaf* leaf = AllocateBlobRecord<BlobTestLeaf>(&allocator);
    leaf->m_A = 11;
    // The 9 is in the fourth component, which is not serialized, so a record read back must not be
    // expected to hold it.
    leaf->m_V = {1, 2, 3, 9};
    root.m_Leaf.Set(leaf);
    ValueArray& v = root.m_Values;
    v.m_PositionCount = 3;
    // Filled through the allocation itself: seen through the offset pointer, GCC takes the
    // elements for a zero-length array and warns when this helper is compiled on its own.
    float3* positions = AllocateBlobElements<float3>(&allocator, 3);
    for (int i = 0; i < 3; ++i)
        positions[i] = {float(i), float(i + 1), float(i + 2), 42.0f};
    v.m_PositionValues.Set(positions);
    v.m_QuaternionCount = 1;
    v.m_QuaternionValues.Set(AllocateBlobElements<float4>(&allocator, 1));
    v.m_QuaternionValues[0] = {0.5f, 0.5f, 0.5f, 0.5f};
    v.m_FloatCount = 2;
    v.m_FloatValues.Set(AllocateBlobElements<float>(&allocator, 2));
    v.m_FloatValues[0] = 1.5f;
    v.m_FloatValues[1] = -2.5f;
    v.m_IntCount = 1;
    v.m_IntValues.Set(AllocateBlobElements<SInt32>(&allocator, 1));
    v.m_IntValues[0] = -7;
    v.m_BoolCount = 3;
    v.m_BoolValues.Set(AllocateBlobElements<bool>(&allocator, 3));
    // Only the middle one of three is set, so a shifted or reversed read order is easier to
    // notice.
    v.m_BoolValues[1] = true;
    root.m_Constants.m_ValueCount = 2;
    root.m_Constants.m_ValueArray.Set(AllocateBlobElements<ValueConstant>(&allocator, 2));
    // Id, type, then index within the type's array: id 100 stands for float 1, which is -2.5
    // above, and id 200 for bool 0.
    root.m_Constants.m_ValueArray[0] = {100, kFloatType, 1};
    root.m_Constants.m_ValueArray[1] = {200, kBoolType, 0};
    root.m_LeafCount = 2;
    root.m_Leaves.Set(AllocateBlobElements<OffsetPtr<BlobTestLeaf>>(&allocator, 2));
    for (int i = 0; i < 2; ++i)
    {
        BlobTestLeaf* element = AllocateBlobRecord<BlobTestLeaf>(&allocator);
        // Gives the leaves 20 and 21, so swapped elements show; m_V keeps its default.
        element->m_A = 20 + i;
        root.m_Leaves[i].Set(element);
    }
    root.m_PairCount = 1;
    root.m_Pairs.Set(AllocateBlobElements<Vector2f>(&allocator, 1));
    root.m_Pairs[0] = Vector2f(3.0f, 4.0f);
    // Even numbers from 0 to 28, each different, so an element in the wrong place is visible.
    for (int i = 0; i < 15; ++i)
        root.m_Hand[i] = i * 2;
    root.m_X.t = {5, 6, 7, 0};
    root.m_Flag = true;
}
}
