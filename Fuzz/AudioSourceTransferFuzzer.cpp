// Reads arbitrary bytes as an audio source's stored form: the first byte picks the reader (bit 0:
// the checked reader under the source's own type tree, else the plain reader; bits 1-2: the
// stored version the tree claims, 1 to 4, so the upgrade paths run; bit 3: the other byte order),
// then the consistency check repairs what it read, the source is written back and deleted.
#include <cstddef>
#include <cstdint>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"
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
    AudioSource* source = static_cast<AudioSource*>(Object::Produce(&ClassType::AudioSource, &ClassType::AudioSource, 0, kMemBaseObject, kCreateObjectDefault));
    if (source == nullptr)
        return 0;
    {
        FuzzBlocks copy(bytes, byteCount, byteCount + 16);
        MemoryCacherReadBlocks cacher(copy.blocks.data(), byteCount, byteCount + 16);
        if ((flags & 1) != 0)
        {
            TypeTree tree(kMemTempAlloc);
            GenerateTypeTree(*source, tree, 0);
            tree.NodeAt(0).m_Version = static_cast<int16_t>(1 + ((flags >> 1) & 3));
            const TransferInstructionFlags transferFlags = (flags & 8) != 0 ? TransferInstructionFlags(kTransferSwapBytes) : TransferInstructionFlags(0);
            TypeTreeCheckedReadTransfer transfer;
            transfer.Init(tree.Root(), 0, byteCount, transferFlags).InitRead(cacher, 0, byteCount);
            source->TransferCheckedRead(transfer);
            transfer.GetCache().End();
        }
        else
        {
            BinaryReadTransfer transfer;
            transfer.SetupRead(0).InitRead(cacher, 0, byteCount);
            source->TransferRead(transfer);
            transfer.GetCache().End();
        }
    }
    source->CheckConsistency();
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer write;
    write.SetupWrite(memory, 0);
    source->TransferWrite(write);
    write.CompleteWriting();
    DeleteObjectInternal(source);
    return 0;
}
