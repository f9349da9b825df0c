// Blob records in every transfer kind: the type tree, streamed and checked round trips, absent
// fields, swapped bytes, over-long static vectors, re-reading, and the refusal of corrupt
// counts with the owner left without a blob.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Tests/Runtime/Animation/Quorrel/QuorrelBlobTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

using namespace quorrel_test;

namespace
{
// ASSERT failures return only from this helper, not from the test that called it, so a caller
// carries on after a null leaf or a wrong count. The ASSERT lines come before each dereference or
// indexing that depends on them.
void ExpectFilledRootRead(const BlobTestRoot& root)
{
    EXPECT_EQ(root.m_Tag, 0xA1B2C3D4u);
    ASSERT_FALSE(root.m_Leaf.IsNull());
    EXPECT_EQ(root.m_Leaf->m_A, 11u);
    EXPECT_EQ(root.m_Leaf->m_V.z, 3.0f);
    EXPECT_EQ(root.m_Leaf->m_V.w, 0.0f); // not serialized
    const ValueArray& v = root.m_Values;
    ASSERT_EQ(v.m_PositionCount, 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(v.m_PositionValues[i].x, float(i));
        EXPECT_EQ(v.m_PositionValues[i].z, float(i + 2));
        EXPECT_EQ(v.m_PositionValues[i].w, 0.0f);
    }
    // Element storage has to start on a 16-byte boundary. The stored form packs positions at 12
    // bytes, so the reader cannot copy the array as one piece and has to place each element
    // itself.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v.m_PositionValues.Get()) % 16, 0u);
    ASSERT_EQ(v.m_QuaternionCount, 1u);
    EXPECT_EQ(v.m_QuaternionValues[0].w, 0.5f);
    // An empty array is described twice, by count 0 and by a null pointer, and both have to agree
    // after a read.
    EXPECT_EQ(v.m_ScaleCount, 0u);
    EXPECT_TRUE(v.m_ScaleValues.IsNull());
    ASSERT_EQ(v.m_FloatCount, 2u);
    EXPECT_EQ(v.m_FloatValues[1], -2.5f);
    ASSERT_EQ(v.m_IntCount, 1u);
    EXPECT_EQ(v.m_IntValues[0], -7);
    ASSERT_EQ(v.m_BoolCount, 3u);
    EXPECT_FALSE(v.m_BoolValues[0]);
    EXPECT_TRUE(v.m_BoolValues[1]);
    ASSERT_EQ(root.m_Constants.m_ValueCount, 2u);
    EXPECT_EQ(root.m_Constants.m_ValueArray[1].m_ID, 200u);
    EXPECT_EQ(root.m_Constants.m_ValueArray[1].m_Type, kBoolType);
    ASSERT_EQ(root.m_LeafCount, 2u);
    // The elements here are offset pointers themselves, so this goes through two links: from the
    // root to the pointer array, then from entry 1 to its leaf.
    EXPECT_EQ(root.m_Leaves[1]->m_A, 21u);
    ASSERT_EQ(root.m_PairCount, 1u);
    EXPECT_EQ(root.m_Pairs[0].y, 4.0f);
    EXPECT_EQ(root.m_Hand[14], 28);
    EXPECT_EQ(root.m_X.t.y, 6.0f);
    EXPECT_EQ(root.m_X.q.w, 1.0f);
    EXPECT_TRUE(root.m_Flag);
}

// Looks a node up by a dotted path of field names. Containers add steps of their own: the elements
// of a vector are under "Array.data", and the target of a pointer is under one more "data".
TypeTreeCursor FindNode(const TypeTree& tree, const char* path)
{
    return tree.Root().FindChild(path);
}
}

TEST(QuorrelBlobTransfer, TypeTreeBuildAllocatesNothing)
{
    BlobTestRoot root; // no allocator installed: the build must not need one
    const TypeTree tree = BuildTree(root);
    EXPECT_TRUE(root.m_Leaf.IsNull());

    // A pointer appears in the tree as a node of its own with one child, "data", which carries the
    // type of the target. The target's layout is described although the pointer is null.
    const TypeTreeCursor leaf = FindNode(tree, "m_Leaf");
    ASSERT_FALSE(leaf.IsNull());
    EXPECT_STREQ(leaf.Type(), "OffsetPtr");
    EXPECT_EQ(leaf.GetNode().m_MetaFlag, 0u);
    EXPECT_STREQ(leaf.Children().Name(), "data");
    EXPECT_STREQ(leaf.Children().Type(), "BlobTestLeaf");

    const TypeTreeCursor positions = FindNode(tree, "m_Values.m_PositionValues");
    ASSERT_FALSE(positions.IsNull());
    EXPECT_STREQ(positions.Type(), "vector");
    // A vector is laid out as vector, then Array, then the two children size and data. The element
    // node is therefore the sibling after size, not the first child.
    const TypeTreeCursor array = positions.Children();
    EXPECT_STREQ(array.Type(), "Array");
    EXPECT_NE(array.GetNode().m_IsArray, 0);
    EXPECT_STREQ(array.Children().Name(), "size");
    EXPECT_STREQ(array.Children().Type(), "int");
    const TypeTreeCursor element = array.Children().Next();
    EXPECT_STREQ(element.Type(), "float3");
    // Three floats of 4 bytes are stored. The w of a float3 exists in memory but takes no room in
    // the stream.
    EXPECT_EQ(element.GetNode().m_ByteSize, 12);
    // Bit 0x200000 is set on the float3, float4 and Vector2f elements checked in this test, and
    // clear on the scalar, record, pointer and xform nodes in the table below.
    EXPECT_NE(element.GetNode().m_MetaFlag & 0x200000u, 0u);

    struct Case
    {
        const char* path;
        const char* type;
        int byteSize;
        bool vectorFlag;
    };
    // Sizes are stored sizes, not sizes in memory. The OffsetPtr element of m_Leaves counts 16
    // bytes, its target's stored form, while the pointer itself takes 8 bytes in a blob.
    // ValueConstant is three values of 4 bytes, hence 12.
    for (Case c : {Case{"m_Values.m_QuaternionValues.Array.data", "float4", 16, true}, Case{"m_Pairs.Array.data", "Vector2f", 8, true},
                   Case{"m_Values.m_BoolValues.Array.data", "bool", 1, false}, Case{"m_Values.m_IntValues.Array.data", "int", 4, false},
                   Case{"m_Constants.m_ValueArray.Array.data", "ValueConstant", 12, false}, Case{"m_Leaves.Array.data", "OffsetPtr", 16, false},
                   Case{"m_Hand.Array.data", "int", 4, false}, Case{"m_X", "xform", 40, false}})
    {
        const TypeTreeCursor node = FindNode(tree, c.path);
        ASSERT_FALSE(node.IsNull()) << c.path;
        EXPECT_STREQ(node.Type(), c.type) << c.path;
        EXPECT_EQ(node.GetNode().m_ByteSize, c.byteSize) << c.path;
        EXPECT_EQ((node.GetNode().m_MetaFlag & 0x200000u) != 0, c.vectorFlag) << c.path;
    }
    EXPECT_STREQ(FindNode(tree, "m_Hand").Type(), "staticvector");
    // The first data is the array element, which is the pointer, and the second is the leaf it
    // points to.
    EXPECT_STREQ(FindNode(tree, "m_Leaves.Array.data.data").Type(), "BlobTestLeaf");
}

TEST(QuorrelBlobTransfer, StreamedAndCheckedRoundTrips)
{
    memory::ChainedAllocator allocator(kMemAnimation);
    BlobTestRoot source;
    FillBlobTestRoot(source, allocator);
    // One stream serves both readers below, so a difference between them comes from the reading
    // and not from the bytes.
    const std::vector<uint8_t> bytes = WriteStream(source, &allocator);

    BlobTestRoot streamed;
    ReadStream(bytes, streamed, &allocator, 32); // small blocks: values cross block boundaries
    ExpectFilledRootRead(streamed);

    BlobTestRoot checked;
    // The checked reader is handed a tree that describes the stored layout and matches fields
    // against it, whereas the streamed reader relies on the bytes being in its own field order.
    ReadChecked(BuildTree(source), bytes, checked, &allocator);
    ExpectFilledRootRead(checked);

    // The swapped streamed reader reads a stream of the other byte order.
    std::vector<uint8_t> tagOnly(bytes.begin(), bytes.begin() + 4);
    // The tag is the first field, so the first four bytes are the whole of it. Reversing them
    // gives the other byte order, and a reader that did not swap would return 0xD4C3B2A1.
    std::reverse(tagOnly.begin(), tagOnly.end());
    UInt32 swappedTag = 0;
    BlockCopy copy(tagOnly, 256);
    // The cacher is given the block pointers held by copy, so copy has to stay alive until the
    // last transfer. The range set up for it is just the 4 bytes of the tag.
    MemoryCacherReadBlocks cacher(copy.blocks.data(), 4, 256);
    SwappedBinaryReadTransfer swapped;
    swapped.SetupRead(0).InitRead(cacher, 0, 4);
    swapped.Transfer(swappedTag, "m_Tag");
    EXPECT_EQ(swappedTag, 0xA1B2C3D4u);
}

TEST(QuorrelBlobTransfer, NullPointersAreFilledBeforeWriting)
{
    memory::ChainedAllocator allocator(kMemAnimation);
    BlobTestRoot withNull;
    // Writing changes its source here: the null m_Leaf is given a target from the allocator, which
    // is why the object is not const.
    const std::vector<uint8_t> fromNull = WriteStream(withNull, &allocator);
    ASSERT_FALSE(withNull.m_Leaf.IsNull()); // writing linked a construction-value target
    EXPECT_EQ(withNull.m_Leaf->m_A, 7u);

    BlobTestRoot withDefault;
    withDefault.m_Leaf.Set(AllocateBlobRecord<BlobTestLeaf>(&allocator));
    // Equal bytes show that a null pointer and a pointer to an untouched record are stored alike.
    // The null itself is not kept in the stream, so reading it back yields a leaf with m_A at 7.
    EXPECT_EQ(WriteStream(withDefault, &allocator), fromNull);

    BlobTestRoot read;
    ReadStream(fromNull, read, &allocator);
    ASSERT_FALSE(read.m_Leaf.IsNull());
    EXPECT_EQ(read.m_Leaf->m_A, 7u);
    // Arrays differ from single pointers: an empty one stays at count 0 with a null pointer and is
    // not given storage.
    EXPECT_EQ(read.m_LeafCount, 0u);
    EXPECT_TRUE(read.m_Leaves.IsNull());
}

TEST(QuorrelBlobTransfer, RereadingTakesNewStorage)
{
    memory::ChainedAllocator allocator(kMemAnimation);
    BlobTestRoot source;
    FillBlobTestRoot(source, allocator);
    const std::vector<uint8_t> full = WriteStream(source, &allocator);
    BlobTestRoot empty;
    const std::vector<uint8_t> none = WriteStream(empty, &allocator);

    BlobTestRoot target;
    ReadStream(full, target, &allocator);
    const float3* firstStorage = target.m_Values.m_PositionValues.Get();
    const BlobTestLeaf* leaf = target.m_Leaf.Get();
    ReadStream(full, target, &allocator);
    // Array storage is taken anew on every read, because the stored count may differ from the one
    // held. The allocator still owns the first storage, so its address cannot come back and the
    // comparison is meaningful.
    EXPECT_NE(target.m_Values.m_PositionValues.Get(), firstStorage);
    EXPECT_EQ(target.m_Leaf.Get(), leaf); // an existing target is read in place
    ExpectFilledRootRead(target);

    // Stored size 0 leaves count 0 and a null pointer even after elements were held.
    ReadStream(none, target, &allocator);
    EXPECT_EQ(target.m_Values.m_PositionCount, 0u);
    EXPECT_TRUE(target.m_Values.m_PositionValues.IsNull());
    // A type tree describes fields and not contents, so the tree built from the filled source also
    // fits the bytes written from the empty root.
    ReadChecked(BuildTree(source), WriteStream(empty, &allocator), target, &allocator);
    EXPECT_TRUE(target.m_Constants.m_ValueArray.IsNull());
}

namespace
{
// The same field names with fewer fields, a longer hand and no leaf pointer.
struct BlobTestOlderRoot
{
    UInt32 m_Tag = 5;
    // Twice the 15 entries that BlobTestStreamedHand holds, so the reader has to deal with a
    // surplus.
    StaticVector<SInt32, 30> m_Hand;
    bool m_Flag = true;

    // Reports the name of the current root type, so that a tree built from this struct passes for
    // an older stored form of BlobTestRoot.
    static const char* GetTypeString() { return "BlobTestRoot"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Tag, "m_Tag");
        TransferStaticVector(m_Hand, "m_Hand", transfer);
        transfer.Transfer(m_Flag, "m_Flag");
        transfer.Align();
    }
};

// Reads the bytes of BlobTestOlderRoot without a tree. Nothing but order ties the two together, so
// tag, hand and flag have to be transferred in the same sequence in both.
struct BlobTestStreamedHand
{
    UInt32 m_Tag = 0;
    StaticVector<SInt32, 15> m_Hand;
    // Starts at false, the opposite of what the older root writes, so a true after reading has to
    // come from the stream.
    bool m_Flag = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Tag, "m_Tag");
        TransferStaticVector(m_Hand, "m_Hand", transfer);
        transfer.Transfer(m_Flag, "m_Flag");
    }
};
}

TEST(QuorrelBlobTransfer, AbsentFieldsAndOverlongStaticVectors)
{
    memory::ChainedAllocator allocator(kMemAnimation);
    BlobTestOlderRoot older;
    // Each value shows its stored position: entry 14 is 114, the last one kept, and 115 is the
    // first one dropped.
    for (int i = 0; i < 30; ++i)
        older.m_Hand[i] = 100 + i;
    const std::vector<uint8_t> bytes = WriteStream(older, &allocator);

    BlobTestRoot checked;
    ReadChecked(BuildTree(older), bytes, checked, &allocator);
    EXPECT_EQ(checked.m_Tag, 5u);
    EXPECT_TRUE(checked.m_Leaf.IsNull()); // absent pointer: stays null, nothing allocated
    EXPECT_TRUE(checked.m_Values.m_PositionValues.IsNull());
    EXPECT_EQ(checked.m_Hand[0], 100);
    EXPECT_EQ(checked.m_Hand[14], 114);
    EXPECT_TRUE(checked.m_Flag);
    // The older root has no pointers, so writing it takes nothing either. An empty allocator
    // therefore covers both the write and the checked read.
    EXPECT_EQ(allocator.GetHead(), nullptr);

    // The streamed reader keeps 15 and steps over the other 15, so the next field still reads.
    BlobTestStreamedHand streamed;
    // The flag is at byte 128: 4 for the tag, 4 for the hand's count and 30 * 4 for its entries.
    // The reader keeps 60 bytes of the hand and has to pass over the other 60 to get there.
    ReadStream(bytes, streamed, &allocator);
    EXPECT_EQ(streamed.m_Hand[14], 114);
    EXPECT_TRUE(streamed.m_Flag);
}

TEST(QuorrelBlobTransfer, CheckedReadSwapsStoredBytes)
{
    memory::ChainedAllocator allocator(kMemAnimation);
    ValueArrayConstant source;
    source.m_ValueCount = 2;
    source.m_ValueArray.Set(AllocateBlobElements<ValueConstant>(&allocator, 2));
    source.m_ValueArray[0] = {0x01020304u, kIntType, 5};
    source.m_ValueArray[1] = {0xAABBCCDDu, kTriggerType, 6};
    std::vector<uint8_t> bytes = WriteStream(source, &allocator);
    ASSERT_EQ(bytes.size(), 4u + 2 * 12);
    // The count and the three members of each constant are all 4 bytes wide, so reversing every
    // group of four turns the whole stream into the other byte order. A narrower field would need
    // its own step.
    for (size_t at = 0; at < bytes.size(); at += 4)
        std::reverse(bytes.begin() + at, bytes.begin() + at + 4);

    ValueArrayConstant read;
    // The tree stays in native order and only the data is swapped. The count needs it as much as
    // the elements: 2 read unswapped would be 0x02000000.
    ReadChecked(BuildTree(source), bytes, read, &allocator, kTransferSwapBytes);
    ASSERT_EQ(read.m_ValueCount, 2u);
    EXPECT_EQ(read.m_ValueArray[0].m_ID, 0x01020304u);
    EXPECT_EQ(read.m_ValueArray[1].m_ID, 0xAABBCCDDu);
    EXPECT_EQ(read.m_ValueArray[1].m_Type, kTriggerType);
    EXPECT_EQ(read.m_ValueArray[1].m_Index, 6u);
}

TEST(QuorrelBlobTransfer, FreshElementsHoldTheirInitialContent)
{
    memory::ChainedAllocator allocator(kMemAnimation);
    ValueConstant* constants = AllocateBlobElements<ValueConstant>(&allocator, 2);
    EXPECT_EQ(constants[1].m_ID, 0u);
    // The initial type is kLastType and not zero, so new elements have to be constructed; clearing
    // their memory would not be enough.
    EXPECT_EQ(constants[1].m_Type, kLastType);
    EXPECT_EQ(constants[1].m_Index, 0u);
    float3* vectors = AllocateBlobElements<float3>(&allocator, 1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(vectors) % 16, 0u);
    EXPECT_EQ(vectors[0].w, 0.0f);
    OffsetPtr<ValueArray>* records = AllocateBlobElements<OffsetPtr<ValueArray>>(&allocator, 1);
    EXPECT_TRUE(records[0].IsNull());

    // Self-relative: the pointer moves with its bytes.
    struct Pair
    {
        OffsetPtr<UInt32> pointer;
        UInt32 value = 77;
    } pair;
    pair.pointer.Set(&pair.value);
    // The offset is counted from the pointer's own address. The pointer takes 8 bytes and value
    // follows directly, so the distance is 8.
    EXPECT_EQ(pair.pointer.GetOffset(), 8);
    alignas(8) unsigned char moved[sizeof(Pair)];
    // Pointer and target are copied together and keep their distance of 8, so the copy finds its
    // own value. A pointer copied without its target would lead to whatever lies 8 bytes further
    // on.
    std::memcpy(moved, &pair, sizeof(Pair));
    EXPECT_EQ(*reinterpret_cast<Pair*>(moved)->pointer, 77u);
}

TEST(QuorrelBlobRoot, SizeFirstThenReservedRoot)
{
    BlobTestOwner source;
    // The size is set by hand to a recognisable number. It comes first in the stream, ahead of the
    // root it describes, so a reader can reserve memory before it reads the root.
    source.m_ValuesSize = 200;
    const std::vector<uint8_t> bytes = WriteStream(source, nullptr); // writing creates a root
    ASSERT_NE(source.m_Values, nullptr);
    UInt32 storedSize = 0;
    std::memcpy(&storedSize, bytes.data(), 4);
    EXPECT_EQ(storedSize, 200u);

    for (bool checked : {false, true})
    {
        BlobTestOwner owner;
        if (checked)
            ReadChecked(BuildTree(source), bytes, owner, nullptr);
        else
            ReadStream(bytes, owner, nullptr);
        EXPECT_EQ(owner.m_ValuesSize, 200u);
        ASSERT_NE(owner.m_Values, nullptr);
        // With a null allocator argument the owner's own allocator is used. Its head block has
        // exactly the 200 bytes announced and the root sits at its very start, so the blob begins
        // where the block's data does.
        const memory::ChainedAllocator::Block* head = owner.allocator.GetHead();
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->capacity, 200u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(owner.m_Values), head->dataStart);
    }

    // A size far above what the object holds reserves nothing; reading still works.
    std::vector<uint8_t> inflated = bytes;
    const UInt32 huge = 0xFFFFFFF0u;
    std::memcpy(inflated.data(), &huge, 4);
    BlobTestOwner owner;
    ReadStream(inflated, owner, nullptr);
    ASSERT_NE(owner.m_Values, nullptr);
    // The stored size is kept as it was read, even though nothing was reserved from it.
    EXPECT_EQ(owner.m_ValuesSize, huge);
    EXPECT_EQ(owner.allocator.GetHead()->capacity, 4096u);
}

TEST(QuorrelBlobRoot, CorruptCountsLeaveNoBlob)
{
    BlobTestOwner source;
    source.m_ValuesSize = 96;
    const std::vector<uint8_t> valid = WriteStream(source, nullptr);
    const TypeTree tree = BuildTree(source);
    // The layout is the size, then six counts of zero: positions at 4, quaternions at 8, scales at
    // 12, floats at 16, ints at 20 and bools at 24. The offsets in the cases below depend on it.
    ASSERT_EQ(valid.size(), 4u + 6 * 4);

    struct Case
    {
        size_t at;
        UInt32 count;
        const char* field;
    };
    // The cases cover different limits. 0x80000000 positions of 12 bytes come to 0 in 32-bit
    // arithmetic, so the check must not wrap. Two quaternions need 32 bytes where 16 remain after
    // their count, so one more than could fit is refused. 0xFFFFFFFF would be -1 as a signed int.
    for (Case c : {Case{4, 0x80000000u, "m_PositionValues"}, Case{8, 2, "m_QuaternionValues"}, Case{20, 0xFFFFFFFFu, "m_IntValues"}})
    {
        std::vector<uint8_t> bytes = valid;
        std::memcpy(bytes.data() + c.at, &c.count, 4);
        for (bool checked : {false, true})
        {
            // A new capture for each read, because the message has to be counted once per reader.
            LogCapture log;
            BlobTestOwner owner;
            if (checked)
                ReadChecked(tree, bytes, owner, nullptr);
            else
                ReadStream(bytes, owner, nullptr);
            EXPECT_EQ(owner.m_Values, nullptr) << c.field << checked;
            // Refusing a count also gives back what was already taken for the root: the allocator
            // has no block left, not merely an unused one.
            EXPECT_EQ(owner.allocator.GetHead(), nullptr) << c.field << checked;
            const std::string expected = std::string("Corrupt animation data in 'TestOwner': field ") + c.field + " count " + std::to_string(c.count);
            EXPECT_EQ(log.CountContaining(expected), 1u) << c.field << checked;
        }
    }

    // A truncated stream (the block cache reports it) leaves no blob either.
    std::vector<uint8_t> truncated(valid.begin(), valid.begin() + 10);
    LogCapture log;
    BlobTestOwner owner;
    ReadStream(truncated, owner, nullptr);
    EXPECT_EQ(owner.m_Values, nullptr);
}
