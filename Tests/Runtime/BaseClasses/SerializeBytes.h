// Test helper: a value's binary image through the engine's writer, and reads of an image
// through the streamed binary readers.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"

template<class T>
std::vector<uint8_t> WriteBytes(T& data, TransferInstructionFlags flags = 0)
{
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer write;
    write.SetupWrite(memory, flags);
    data.Transfer(write);
    write.CompleteWriting();
    std::vector<uint8_t> bytes(memory.GetFileLength());
    MemoryCacherReadBlocks reader(memory.GetCacheBlocks(), memory.GetFileLength(), BlockMemoryCacheWriter::kBlockSize);
    if (!bytes.empty())
        reader.DirectRead(bytes.data(), 0, bytes.size());
    return bytes;
}

// Reads with TTransfer (BinaryReadTransfer or SwappedBinaryReadTransfer); returns the end position.
template<class TTransfer, class T>
size_t ReadBytes(const std::vector<uint8_t>& bytes, T& data, TransferInstructionFlags flags = 0)
{
    std::vector<uint8_t> block(bytes.size() + 256, 0);
    std::memcpy(block.data(), bytes.data(), bytes.size());
    uint8_t* blocks[] = {block.data()};
    MemoryCacherReadBlocks cacher(blocks, bytes.size(), block.size());
    TTransfer read;
    read.SetupRead(flags).InitRead(cacher, 0, bytes.size());
    data.Transfer(read);
    return read.GetCache().End();
}

inline std::vector<uint8_t> ByteList(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}

// Little-endian stored bytes, put together field by field.
struct StoredBytes
{
    std::vector<uint8_t> bytes;
    template<class T>
    StoredBytes& Put(T value)
    {
        const size_t at = bytes.size();
        bytes.resize(at + sizeof(T));
        std::memcpy(bytes.data() + at, &value, sizeof(T));
        return *this;
    }
    // A reference: a 32-bit file id and a 64-bit path id.
    StoredBytes& Reference(int32_t id) { return Put(id).Put<int64_t>(0); }
    StoredBytes& Align()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
};
