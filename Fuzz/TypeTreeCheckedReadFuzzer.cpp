// Reads arbitrary stored type trees and object bytes with the checked reader into a class with
// every kind of field. Input: the layout of Fuzz/Support/TypeTreeFuzzInput.h.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Fuzz/Support/TypeTreeFuzzInput.h"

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

    typetreefuzz::CheckedRead read;
    if (!read.Start(data, size))
        return 0;
    FuzzFixture fixture;
    read.transfer.Transfer(fixture, "Base");
    read.transfer.GetCache().End();
    const TypeTree& tree = read.tree;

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
