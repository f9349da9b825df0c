// Reads arbitrary bytes as a stored Material with the streamed reader or, through the material's
// own type tree, the converting reader, then uses it as a load would: the record is built, the
// saved properties are written again, the checksum and every saved texture are looked at.
// Input: byte 0 bit 0 picks the converting reader, bit 1 blocks of 16 bytes (else 256); the rest
// is the object's bytes.
#include <cstddef>
#include <cstdint>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"
#include "Runtime/Shaders/Material.h"

namespace
{
const TypeTree& MaterialTree()
{
    static TypeTree* s_Tree = [] {
        InitializeRuntime();
        InitializeEngine();
        TypeTree* tree = new TypeTree();
        Material* layout = Material::ProduceInitialized();
        GenerateTypeTree(*layout, *tree, 0);
        DestroyObjectHighLevel(layout, true);
        return tree;
    }();
    return *s_Tree;
}

void UseMaterial(Material& material)
{
    material.AfterLoad(0);
    (void)material.ComputeCRC();
    (void)material.GetPassCount();
    (void)material.GetActualRenderQueue();
    for (const auto& entry : material.GetSavedProperties().m_TexEnvs)
        (void)material.GetTexture(FastPropertyName(entry.first));
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer write;
    write.SetupWrite(memory, 0);
    material.TransferWrite(write);
    write.CompleteWriting();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    const TypeTree& tree = MaterialTree();
    if (size < 1)
        return 0;
    const bool checked = (data[0] & 1) != 0;
    const size_t blockSize = (data[0] & 2) != 0 ? 16 : 256;
    const uint8_t* bytes = data + 1;
    const size_t length = size - 1;

    FuzzBlocks copy(bytes, length, blockSize);
    MemoryCacherReadBlocks cacher(copy.blocks.data(), length, blockSize);
    Material* material = Material::ProduceInitialized();
    if (checked)
    {
        TypeTreeCheckedReadTransfer transfer;
        transfer.Init(tree.Root(), 0, length, 0).InitRead(cacher, 0, length);
        transfer.BeginTransfer(tree.Root().Name(), tree.Root().Type(), nullptr, true);
        material->TransferCheckedRead(transfer);
        transfer.EndTransfer();
        transfer.GetCache().End();
    }
    else
    {
        BinaryReadTransfer transfer;
        transfer.SetupRead(0).InitRead(cacher, 0, length);
        material->TransferRead(transfer);
        transfer.GetCache().End();
    }
    UseMaterial(*material);
    DestroyObjectHighLevel(material, true);
    return 0;
}
