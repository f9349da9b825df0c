// Reading one object's stored form from fuzz input, as the loaders read it: the first byte chooses
// the type-tree checked reader (bit 0) or the plain binary one, and the cache's block size (bit 1:
// 16 bytes, else 256); the rest are the stored bytes. Also the engine started once with the stored
// layout of a class, and an object written back through the binary writer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"

// The type tree of the object `makeLayout` returns, generated once (the first call starts the
// runtime and the engine); the layout object is destroyed afterwards.
template <class MakeLayout>
const TypeTree& FuzzTypeTreeOnce(MakeLayout makeLayout)
{
    static TypeTree* s_Tree = [&] {
        InitializeRuntime();
        InitializeEngine();
        TypeTree* tree = new TypeTree();
        Object* layout = makeLayout();
        GenerateTypeTree(*layout, *tree, 0);
        DestroyObjectHighLevel(layout, true);
        return tree;
    }();
    return *s_Tree;
}

// Writes the object again through the binary writer, into memory that is dropped.
inline void WriteFuzzedObject(Object& object, TransferInstructionFlags flags = 0)
{
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer write;
    write.SetupWrite(memory, flags);
    object.TransferWrite(write);
    write.CompleteWriting();
}

// `data` holds at least the choice byte.
template <class T>
void ReadFuzzedObject(T& object, const TypeTree& tree, const uint8_t* data, size_t size)
{
    const bool checked = (data[0] & 1) != 0;
    const size_t blockSize = (data[0] & 2) != 0 ? 16 : 256;
    const uint8_t* bytes = data + 1;
    const size_t length = size - 1;

    FuzzBlocks copy(bytes, length, blockSize);
    MemoryCacherReadBlocks cacher(copy.blocks.data(), length, blockSize);
    if (checked)
    {
        TypeTreeCheckedReadTransfer transfer;
        transfer.Init(tree.Root(), 0, length, 0).InitRead(cacher, 0, length);
        transfer.BeginTransfer(tree.Root().Name(), tree.Root().Type(), nullptr, true);
        object.TransferCheckedRead(transfer);
        transfer.EndTransfer();
        transfer.GetCache().End();
    }
    else
    {
        BinaryReadTransfer transfer;
        transfer.SetupRead(0).InitRead(cacher, 0, length);
        object.TransferRead(transfer);
        transfer.GetCache().End();
    }
}
