// Reads arbitrary stored type trees and object bytes with the checked reader into a class with
// every kind of field. Input: flags byte, uint16 node count, that many 24-byte node records,
// uint16 string-buffer size, the string buffer, then the object's bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"

namespace
{
struct Input
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool Take(void* out, size_t n)
    {
        if (n > size - at)
            return false;
        std::memcpy(out, data + at, n);
        at += n;
        return true;
    }
};
}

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

    Input input{data, size};
    uint8_t flags = 0;
    uint16_t nodeCount = 0;
    if (!input.Take(&flags, 1) || !input.Take(&nodeCount, 2) || nodeCount == 0)
        return 0;
    TypeTree tree(kMemTempAlloc);
    tree.Nodes().resize(nodeCount);
    if (!input.Take(tree.Nodes().data(), size_t(nodeCount) * sizeof(TypeTreeNode)))
        return 0;
    uint16_t stringSize = 0;
    if (!input.Take(&stringSize, 2))
        return 0;
    tree.StringBuffer().resize(stringSize);
    if (stringSize > 0 && !input.Take(tree.StringBuffer().data(), stringSize))
        return 0;

    std::vector<uint8_t> bytes(data + input.at, data + size);
    const size_t blockSize = (flags & 1) != 0 ? 16 : bytes.size() + 16;
    FuzzBlocks copy(bytes.data(), bytes.size(), blockSize);
    MemoryCacherReadBlocks cacher(copy.blocks.data(), bytes.size(), blockSize);
    TypeTreeCheckedReadTransfer transfer;
    const TransferInstructionFlags transferFlags = (flags & 2) != 0 ? TransferInstructionFlags(kTransferSwapBytes) : TransferInstructionFlags(0);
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
