// Reads arbitrary stored type trees and object bytes with the checked reader into a class with
// every kind of field. Input: the layout of Fuzz/Support/TypeTreeFuzzInput.h.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Fuzz/Support/TypeTreeFuzzInput.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    static const bool s_Started = StartSerializationFuzzing();
    (void)s_Started;
    static const bool s_Registered = [] {
        RegisterStandardConversions(GetConversionRegistry());
        RegisterAllowNameConversion("FuzzFixture", "old", "s32");
        return true;
    }();
    (void)s_Registered;

    typetreefuzz::Input input{data, size};
    uint8_t flags = 0;
    TypeTree tree(kMemTempAlloc);
    if (!typetreefuzz::TakeTypeTree(input, flags, tree))
        return 0;

    std::vector<uint8_t> bytes(data + input.at, data + size);
    const size_t blockSize = (flags & typetreefuzz::kSmallBlocks) != 0 ? 16 : bytes.size() + 16;
    FuzzBlocks copy(bytes.data(), bytes.size(), blockSize);
    MemoryCacherReadBlocks cacher(copy.blocks.data(), bytes.size(), blockSize);
    TypeTreeCheckedReadTransfer transfer;
    const TransferInstructionFlags transferFlags = (flags & typetreefuzz::kSwapped) != 0 ? TransferInstructionFlags(kTransferSwapBytes) : TransferInstructionFlags(0);
    transfer.Init(tree.Root(), 0, bytes.size(), transferFlags).InitRead(cacher, 0, bytes.size());
    FuzzFixture fixture;
    transfer.Transfer(fixture, "Base");
    transfer.GetCache().End();

    // Walk every node and follow every cursor move once.
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeCursor node(&tree, i);
        (void)std::strlen(node.Name());
        (void)std::strlen(node.Type());
        (void)node.Father();
        (void)node.Last();
        (void)node.ByteOffset();
    }
    (void)tree.Root().FindChild("inners.Array.data.b");
    return 0;
}
