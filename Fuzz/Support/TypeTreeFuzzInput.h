// The input layout of the fuzz targets that read fuzzed stored type trees, shared with their seed
// writer: a flags byte, uint16 node count, that many 24-byte node records, uint16 string-buffer
// size, the string buffer, then the object's bytes (all little-endian).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"

namespace typetreefuzz
{
// The reads go through 16-byte blocks (else one block holds everything).
constexpr uint8_t kSmallBlocks = 1;
// The checked reader takes the bytes as the other byte order.
constexpr uint8_t kSwapped = 2;

struct Input
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool Take(void* out, size_t n)
    {
        if (n > size - at)
            return false;
        if (n > 0)
            std::memcpy(out, data + at, n);
        at += n;
        return true;
    }
};

// `nodeCount` node records, the string-buffer size and the string buffer; false when the input
// ends inside them.
inline bool TakeTypeTreeRecords(Input& input, uint16_t nodeCount, TypeTree& tree)
{
    tree.Nodes().resize(nodeCount);
    if (!input.Take(tree.Nodes().data(), size_t(nodeCount) * sizeof(TypeTreeNode)))
        return false;
    uint16_t stringSize = 0;
    if (!input.Take(&stringSize, 2))
        return false;
    tree.StringBuffer().resize(stringSize);
    return input.Take(tree.StringBuffer().data(), stringSize);
}

// The flags and the tree at the start of the input; false when the input ends inside them or
// holds no node.
inline bool TakeTypeTree(Input& input, uint8_t& flags, TypeTree& tree)
{
    uint16_t nodeCount = 0;
    if (!input.Take(&flags, 1) || !input.Take(&nodeCount, 2) || nodeCount == 0)
        return false;
    return TakeTypeTreeRecords(input, nodeCount, tree);
}

// A whole input made ready for the checked reader: its tree, its bytes in blocks as the flags
// ask, and a transfer over them at the tree's root.
struct CheckedRead
{
    TypeTree tree{kMemTempAlloc};
    std::vector<uint8_t> bytes;
    std::unique_ptr<FuzzBlocks> blocks;
    std::unique_ptr<MemoryCacherReadBlocks> cacher;
    TypeTreeCheckedReadTransfer transfer;

    // False when the input holds no tree.
    bool Start(const uint8_t* data, size_t size)
    {
        Input input{data, size};
        uint8_t flags = 0;
        if (!TakeTypeTree(input, flags, tree))
            return false;
        bytes.assign(data + input.at, data + size);
        const size_t blockSize = (flags & kSmallBlocks) != 0 ? 16 : bytes.size() + 16;
        blocks = std::make_unique<FuzzBlocks>(bytes.data(), bytes.size(), blockSize);
        cacher = std::make_unique<MemoryCacherReadBlocks>(blocks->blocks.data(), bytes.size(), blockSize);
        const TransferInstructionFlags transferFlags =
            (flags & kSwapped) != 0 ? TransferInstructionFlags(kTransferSwapBytes) : TransferInstructionFlags(0);
        transfer.Init(tree.Root(), 0, bytes.size(), transferFlags).InitRead(*cacher, 0, bytes.size());
        return true;
    }
};

// A seed: the flags, the tree's records and strings, then the bytes.
inline std::vector<uint8_t> Seed(uint8_t flags, const TypeTree& tree, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> out = {flags};
    const size_t nodes = tree.GetNodeCount();
    out.push_back(uint8_t(nodes));
    out.push_back(uint8_t(nodes >> 8));
    const uint8_t* records = reinterpret_cast<const uint8_t*>(tree.Nodes().data());
    out.insert(out.end(), records, records + nodes * sizeof(TypeTreeNode));
    const size_t strings = tree.StringBuffer().size();
    out.push_back(uint8_t(strings));
    out.push_back(uint8_t(strings >> 8));
    const uint8_t* text = reinterpret_cast<const uint8_t*>(tree.StringBuffer().data());
    out.insert(out.end(), text, text + strings);
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}
} // namespace typetreefuzz
