/*
 * Checks the binary layout of a StreamedResource and the shape of its type tree. One helper
 * serializes a value into a flat byte vector and the other parses such a vector with a chosen
 * reader type, so the tests can compare exact bytes and then read them back as written and with
 * the byte order swapped.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Files/StreamedResource.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/BlockCacheWriter.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace
{
// The data goes to cached memory blocks first and is then copied into one vector that a test can
// compare whole. CompleteWriting precedes this because length and blocks are taken from the
// finished write.
std::vector<uint8_t> Write(StreamedResource& data)
{
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(memory, 0);
    data.Transfer(transfer);
    transfer.CompleteWriting();
    std::vector<uint8_t> out(memory.GetFileLength());
    MemoryCacherReadBlocks reader(memory.GetCacheBlocks(), memory.GetFileLength(), 256);
    reader.DirectRead(out.data(), 0, out.size());
    return out;
}

template <class TRead>
StreamedResource Read(std::vector<uint8_t> bytes)
{
    StreamedResource data;
    uint8_t* block = bytes.data();
    // The block size exceeds the byte count, so all data lies in block 0 and one block pointer is
    // enough.
    MemoryCacherReadBlocks cacher(&block, bytes.size(), bytes.size() + 256);
    TRead transfer;
    transfer.SetupRead(0).InitRead(cacher, 0, bytes.size());
    data.Transfer(transfer);
    return data;
}
}

TEST(StreamedResource, BinaryFormAndSwappedRead)
{
    StreamedResource written;
    written.m_Source = "abcde";
    // Eight different bytes, so that a misplaced one shows.
    written.m_Offset = 0x0102030405060708ull;
    written.m_Size = 9;
    const std::vector<uint8_t> bytes = Write(written);
    // Length, the text padded to 4, then the two 64-bit values.
    const std::vector<uint8_t> expected = {5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1,
        9, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(bytes, expected);
    EXPECT_TRUE(Read<BinaryReadTransfer>(bytes) == written);

    // The same data written in the other byte order: each 64-bit value reversed as a whole.
    const std::vector<uint8_t> swapped = {0, 0, 0, 5, 'a', 'b', 'c', 'd', 'e', 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8,
        0, 0, 0, 0, 0, 0, 0, 9};
    EXPECT_TRUE(Read<SwappedBinaryReadTransfer>(swapped) == written);
}

TEST(StreamedResource, TypeTreeFields)
{
    StreamedResource data;
    TypeTree tree;
    TypeTreeBuildTransfer transfer(tree, 0, &data, sizeof(data));
    transfer.Transfer(data, "Base");
    std::string shape;
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeCursor node(&tree, i);
        char line[128];
        std::snprintf(line, sizeof(line), "%d %s %s %d\n", node.GetNode().m_Level, node.Type(), node.Name(),
            node.GetNode().m_ByteSize);
        shape += line;
    }
    // The string varies in length, so it, its Array and the root holding it show -1.
    EXPECT_EQ(shape,
        "0 StreamedResource Base -1\n1 string m_Source -1\n2 Array Array -1\n3 int size 4\n3 char data 1\n"
        "1 UInt64 m_Offset 8\n1 UInt64 m_Size 8\n");
}
