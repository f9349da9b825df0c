// Reads arbitrary bytes as a stored Material with the streamed reader or, through the material's
// own type tree, the converting reader, then uses it as a load would: the record is built, the
// saved properties are written again, the checksum and every saved texture are looked at.
// Input: byte 0 bit 0 picks the converting reader, bit 1 blocks of 16 bytes (else 256); the rest
// is the object's bytes.
#include <cstddef>
#include <cstdint>

#include "Fuzz/Support/FuzzObjectRead.h"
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
    return FuzzTypeTreeOnce([] { return Material::ProduceInitialized(); });
}

void UseMaterial(Material& material)
{
    material.AfterLoad(0);
    (void)material.ComputeCRC();
    (void)material.GetPassCount();
    (void)material.GetActualRenderQueue();
    for (const auto& entry : material.GetSavedProperties().m_TexEnvs)
        (void)material.GetTexture(FastPropertyName(entry.first));
    WriteFuzzedObject(material);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    const TypeTree& tree = MaterialTree();
    if (size < 1)
        return 0;
    Material* material = Material::ProduceInitialized();
    ReadFuzzedObject(*material, tree, data, size);
    UseMaterial(*material);
    DestroyObjectHighLevel(material, true);
    return 0;
}
