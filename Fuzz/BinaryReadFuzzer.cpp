// Reads arbitrary bytes as the stored binary form of a class with every kind of field, with
// the plain and the byte-swapped reader, over small and large blocks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"

namespace
{
template<class TTransfer>
void ReadAll(const uint8_t* data, size_t size, size_t blockSize)
{
    FuzzBlocks copy(data, size, blockSize);
    MemoryCacherReadBlocks cacher(copy.blocks.data(), size, blockSize);
    TTransfer transfer;
    transfer.SetupRead(0).InitRead(cacher, 0, size);
    FuzzFixture fixture;
    fixture.Transfer(transfer);
    transfer.GetCache().End();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    static const bool s_Started = StartSerializationFuzzing();
    (void)s_Started;
    ReadAll<BinaryReadTransfer>(data, size, 256);
    ReadAll<SwappedBinaryReadTransfer>(data, size, 8);
    return 0;
}
