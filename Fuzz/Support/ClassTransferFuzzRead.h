// Reading one engine object from the bytes of the class-transfer fuzz layout (what follows its
// header), through the plain binary reader or through the checked reader with the class's own
// type tree, as the layout's flags say; and writing the object back. Shared by the targets that
// take that layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Fuzz/Support/ClassTransferFuzzLayout.h"
#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"

namespace classtransferfuzz
{
inline void ReadObject(Object& object, const uint8_t* bytes, size_t byteCount, uint8_t flags)
{
    const size_t blockSize = (flags & kSmallBlocks) != 0 ? 16 : byteCount + 16;
    FuzzBlocks copy(bytes, byteCount, blockSize);
    MemoryCacherReadBlocks cacher(copy.blocks.data(), byteCount, blockSize);
    const TransferInstructionFlags transferFlags = (flags & kSwapped) != 0 ? TransferInstructionFlags(kTransferSwapBytes) : TransferInstructionFlags(0);
    if ((flags & kCheckedRead) != 0)
    {
        TypeTree tree(kMemTempAlloc);
        GenerateTypeTree(object, tree, 0);
        TypeTreeCheckedReadTransfer transfer;
        transfer.Init(tree.Root(), 0, byteCount, transferFlags).InitRead(cacher, 0, byteCount);
        object.TransferCheckedRead(transfer);
        transfer.GetCache().End();
    }
    else
    {
        BinaryReadTransfer transfer;
        transfer.SetupRead(0).InitRead(cacher, 0, byteCount);
        object.TransferRead(transfer);
        transfer.GetCache().End();
    }
}

inline void WriteBack(Object& object)
{
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(memory, 0);
    object.TransferWrite(transfer);
    transfer.CompleteWriting();
}
} // namespace classtransferfuzz
