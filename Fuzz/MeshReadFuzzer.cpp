// Reads arbitrary bytes as a stored Mesh, raw or compressed by the level the bytes carry, with the
// streamed reader or, through the mesh's own type tree, the converting reader (which also takes
// the per-channel layout of old files), then uses it as a load would: bounds, bone boxes, the
// stored form written again at its level and duplicated.
// Input: byte 0 bit 0 picks the converting reader, bit 1 blocks of 16 bytes (else 256); the rest
// is the object's bytes.
#include <cstddef>
#include <cstdint>

#include "Fuzz/Support/FuzzObjectRead.h"
#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"

namespace
{
const TypeTree& MeshTree()
{
    return FuzzTypeTreeOnce([] { return Object::Produce(&ClassType::Mesh, &ClassType::Mesh, 0, kMemBaseObject, kCreateObjectDefault); });
}

void UseMesh(Mesh& mesh)
{
    mesh.RecalculateBounds(false);
    (void)mesh.GetPrimitiveCount();
    if (mesh.GetBindPoseCount() != 0)
        (void)mesh.GetCachedBonesBounds();
    WriteFuzzedObject(mesh, 0);
    WriteFuzzedObject(mesh, kTransferCloneSkipComponents);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    const TypeTree& tree = MeshTree();
    if (size < 1)
        return 0;
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(&ClassType::Mesh, &ClassType::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    ReadFuzzedObject(*mesh, tree, data, size);
    UseMesh(*mesh);
    DestroyObjectHighLevel(mesh, true);
    return 0;
}
