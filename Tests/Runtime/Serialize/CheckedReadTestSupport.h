#pragma once
// Builds the stored form of a fixture (its type tree and binary bytes) and reads it back into
// another fixture through the checked reader.
#include <vector>

#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"

struct StoredObject
{
    TypeTree tree;
    std::vector<uint8_t> bytes;
};

template<class T>
StoredObject Store(T& data)
{
    StoredObject stored;
    TypeTreeBuildTransfer build(stored.tree, 0, &data, sizeof(T));
    build.Transfer(data, "Base");
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer write;
    write.SetupWrite(memory, 0);
    data.Transfer(write);
    write.CompleteWriting();
    stored.bytes.resize(memory.GetFileLength());
    MemoryCacherReadBlocks reader(memory.GetCacheBlocks(), memory.GetFileLength(), 256);
    reader.DirectRead(stored.bytes.data(), 0, stored.bytes.size());
    return stored;
}

/// Bytes copied into zero-padded blocks of one size (at least one block), as a memory cacher reads them.
struct BlockCopy
{
    BlockCopy(const std::vector<uint8_t>& bytes, size_t blockSize)
    {
        for (size_t at = 0; at < bytes.size() || at == 0; at += blockSize)
        {
            storage.emplace_back(blockSize, 0);
            if (at < bytes.size())
                std::memcpy(storage.back().data(), bytes.data() + at, std::min(blockSize, bytes.size() - at));
            blocks.push_back(storage.back().data());
        }
    }
    std::vector<std::vector<uint8_t>> storage;
    std::vector<uint8_t*> blocks;
};

/// Reads into data; returns the position the reader reached.
template<class T>
size_t CheckedRead(const TypeTree& tree, const std::vector<uint8_t>& bytes, T& data, TransferInstructionFlags flags = 0, size_t blockSize = 256)
{
    BlockCopy copy(bytes, blockSize);
    MemoryCacherReadBlocks cacher(copy.blocks.data(), bytes.size(), blockSize);
    TypeTreeCheckedReadTransfer transfer;
    transfer.Init(tree.Root(), 0, bytes.size(), flags).InitRead(cacher, 0, bytes.size());
    transfer.Transfer(data, "Base");
    return transfer.GetCache().End();
}
