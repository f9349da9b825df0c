// Reads arbitrary bytes as a projector's stored form: the first byte picks the reader (bit 0:
// the checked reader under the projector's own type tree with the stored version of bit 1, else
// the plain reader), then the consistency check must leave no plane, angle or size NaN and no
// angle or size below 1e-8 in magnitude; the matrices are computed and the projector written back.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"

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
    const uint8_t flags = data[0];
    const uint8_t* bytes = data + 1;
    const size_t byteCount = size - 1;
    Projector* projector = static_cast<Projector*>(Object::Produce(&ClassType::Projector, &ClassType::Projector, 0, kMemBaseObject, kCreateObjectDefault));
    if (projector == nullptr)
        return 0;
    projector->Reset();
    {
        FuzzBlocks copy(bytes, byteCount, byteCount + 16);
        MemoryCacherReadBlocks cacher(copy.blocks.data(), byteCount, byteCount + 16);
        if ((flags & 1) != 0)
        {
            TypeTree tree(kMemTempAlloc);
            GenerateTypeTree(*projector, tree, 0);
            tree.NodeAt(0).m_Version = static_cast<int16_t>(1 + ((flags >> 1) & 1));
            TypeTreeCheckedReadTransfer transfer;
            transfer.Init(tree.Root(), 0, byteCount, 0).InitRead(cacher, 0, byteCount);
            projector->TransferCheckedRead(transfer);
            transfer.GetCache().End();
        }
        else
        {
            BinaryReadTransfer transfer;
            transfer.SetupRead(0).InitRead(cacher, 0, byteCount);
            projector->TransferRead(transfer);
            transfer.GetCache().End();
        }
    }
    projector->CheckConsistency();
    for (float value : {projector->m_NearClipPlane, projector->m_FarClipPlane})
        if (std::isnan(value))
            __builtin_trap();
    for (float value : {projector->m_FieldOfView, projector->m_AspectRatio, projector->m_OrthographicSize})
        if (std::isnan(value) || std::fabs(value) < 1e-8f)
            __builtin_trap();
    ProjectorMatrices matrices;
    projector->CalculateMatrices(matrices);
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer write;
    write.SetupWrite(memory, 0);
    projector->TransferWrite(write);
    write.CompleteWriting();
    DeleteObjectInternal(projector);
    return 0;
}
