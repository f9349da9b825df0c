// Reads fuzzed stored type trees and bytes into a renderer with the checked reader, then uses
// what was read as the engine would (the consistency check, material slots and subsets, the
// sorting key, a node flatten) and writes it back. Input: Fuzz/Support/TypeTreeFuzzInput.h.
#include <cstddef>
#include <cstdint>

#include "Fuzz/Support/RendererTransferFuzzLayout.h"
#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Fuzz/Support/TypeTreeFuzzInput.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    static const bool s_Started = [] {
        StartSerializationFuzzing();
        RegisterStandardConversions(GetConversionRegistry());
        return true;
    }();
    (void)s_Started;

    typetreefuzz::CheckedRead read;
    if (!read.Start(data, size))
        return 0;
    rendererfuzz::FuzzedRenderer* renderer = ONDREL_NEW(rendererfuzz::FuzzedRenderer, kMemBaseObject)(kMemBaseObject);
    renderer->TransferCheckedRead(read.transfer);
    read.transfer.GetCache().End();

    renderer->CheckConsistency();
    const int materials = renderer->GetMaterialCount();
    for (int i = -1; i <= materials && i < 64; ++i)
    {
        (void)renderer->GetMaterial(i);
        (void)renderer->GetSubsetIndex(i);
    }
    renderer->UpdateSortingKey();
    {
        RenderNodeQueue queue(kMemTempAlloc);
        RenderNode* node = queue.AddNode();
        renderer->FlattenBasicData(*node, 0.0f);
    }
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer write;
    write.SetupWrite(memory, 0);
    renderer->TransferWrite(write);
    write.CompleteWriting();
    ONDREL_DELETE(renderer, kMemBaseObject);
    return 0;
}
