// Reads arbitrary bytes as the streamed form of a parsed shader (properties, subshaders,
// passes, render states, programs), over small and large blocks. The registries the records
// name into (property names, keywords, tags) are started once.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Shaders/SerializedShader.h"

namespace
{
void ReadSerializedShader(const uint8_t* data, size_t size, size_t blockSize)
{
    FuzzBlocks copy(data, size, blockSize);
    MemoryCacherReadBlocks cacher(copy.blocks.data(), size, blockSize);
    BinaryReadTransfer transfer;
    transfer.SetupRead(0).InitRead(cacher, 0, size);
    SerializedShader shader;
    shader.Transfer(transfer);
    transfer.GetCache().End();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartShaderFuzzing();
    ReadSerializedShader(data, size, 256);
    ReadSerializedShader(data, size, 16);
    return 0;
}
