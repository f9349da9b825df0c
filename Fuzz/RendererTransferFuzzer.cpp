// Reads fuzzed stored type trees and bytes into a renderer with the checked reader, then uses
// what was read as the engine would (the consistency check, material slots and subsets, the
// sorting key, a node flatten) and writes it back. Input: Fuzz/Support/TypeTreeFuzzInput.h.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Fuzz/Support/RendererTransferFuzzLayout.h"
#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Fuzz/Support/TypeTreeFuzzInput.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    static const bool s_Started = [] {
        StartSerializationFuzzing();
        RegisterStandardConversions(GetConversionRegistry());
        return true;
    }();
    (void)s_Started;

    typetreefuzz::Input input{data, size};
    uint8_t flags = 0;
    TypeTree tree(kMemTempAlloc);
    if (!typetreefuzz::TakeTypeTree(input, flags, tree))
        return 0;
    std::vector<uint8_t> bytes(data + input.at, data + size);
    const size_t blockSize = (flags & typetreefuzz::kSmallBlocks) != 0 ? 16 : bytes.size() + 16;
    FuzzBlocks copy(bytes.data(), bytes.size(), blockSize);
    MemoryCacherReadBlocks cacher(copy.blocks.data(), bytes.size(), blockSize);
    const TransferInstructionFlags transferFlags = (flags & typetreefuzz::kSwapped) != 0 ? TransferInstructionFlags(kTransferSwapBytes) : TransferInstructionFlags(0);

    rendererfuzz::FuzzedRenderer* renderer = ONDREL_NEW(rendererfuzz::FuzzedRenderer, kMemBaseObject)(kMemBaseObject);
    TypeTreeCheckedReadTransfer transfer;
    transfer.Init(tree.Root(), 0, bytes.size(), transferFlags).InitRead(cacher, 0, bytes.size());
    renderer->TransferCheckedRead(transfer);
    transfer.GetCache().End();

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
