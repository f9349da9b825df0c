// An object's stored form as its own transfer writes it, for the tools that make test data and
// fuzz seeds. Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"

inline std::vector<uint8_t> WriteObjectBytes(Object& object, TransferInstructionFlags flags)
{
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(memory, flags);
    object.TransferWrite(transfer);
    transfer.CompleteWriting();
    std::vector<uint8_t> out(memory.GetFileLength());
    MemoryCacherReadBlocks reader(memory.GetCacheBlocks(), memory.GetFileLength(), BlockMemoryCacheWriter::kBlockSize);
    if (!out.empty())
        reader.DirectRead(out.data(), 0, out.size());
    return out;
}
