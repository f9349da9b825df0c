// Reads arbitrary bytes as a compressed mesh record and rebuilds a mesh from it: every count,
// bit size and data length the record can claim, into an empty mesh and into one with geometry.
// Input: byte 0 bit 0 starts from a quad with a 32-bit index format, bit 1 gives it bone weights;
// the rest is the record's stream form.
#include <cstddef>
#include <cstdint>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    static const bool s_Started = [] {
        InitializeRuntime();
        InitializeEngine();
        return true;
    }();
    (void)s_Started;
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const uint8_t* bytes = data + 1;
    const size_t length = size - 1;

    CompressedMesh record;
    {
        FuzzBlocks copy(bytes, length, 256);
        MemoryCacherReadBlocks cacher(copy.blocks.data(), length, 256);
        BinaryReadTransfer transfer;
        transfer.SetupRead(0).InitRead(cacher, 0, length);
        record.Transfer(transfer);
        transfer.GetCache().End();
    }
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(&ClassType::Mesh, &ClassType::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    if ((mode & 1) != 0)
    {
        const Vector3f positions[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        mesh->SetVertices(positions, 4);
        const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
        mesh->SetIndices(indices, 6, true, 0, kPrimitiveTriangles, 0);
        mesh->SetIndexFormat(1);
        if ((mode & 2) != 0)
        {
            const BoneWeights4 weights[4] = {};
            mesh->SetBoneWeights(weights, 4);
        }
    }
    if (DecompressMeshData(record, *mesh))
    {
        mesh->RecalculateBounds(false);
        CompressedMesh again;
        CompressMeshData(again, *mesh, GetMeshCompressionBits(1 + mode % 3));
        (void)DecompressMeshData(again, *mesh);
    }
    DestroyObjectHighLevel(mesh, true);
    return 0;
}
