// Reads arbitrary bytes as a stored vertex block (channel mask, vertex count, channel table and
// data bytes) with the plain and the byte-swapped reader, then walks what was read: every
// channel of every vertex, the endian swap, and conversion of all channels into a half-float and
// a plain-float layout.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Mesh/VertexDataConversion.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"

namespace
{
// Larger blocks are read (and zero-extended) but not walked, to keep each input quick.
constexpr uint64_t kMaxWalkedBytes = 1u << 20;

uint32_t WalkChannels(const VertexData& data)
{
    uint32_t sum = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!data.HasChannel(c))
            continue;
        const ChannelInfo& info = data.GetChannel(c);
        const uint32_t bytes = uint32_t(GetVertexFormatSize(info.format)) * info.dimension;
        StrideIterator<const uint8_t> it = data.MakeStrideIterator<const uint8_t>(static_cast<ShaderChannel>(c));
        for (uint32_t v = 0; v < data.GetVertexCount() && !it.IsNull(); ++v, ++it)
            for (uint32_t b = 0; b < bytes; ++b)
                sum += (&*it)[b];
    }
    return sum;
}

void Convert(const VertexData& source, int format, uint8_t dimension)
{
    ChannelFormat formats[kShaderChannelCount];
    for (ChannelFormat& f : formats)
        f = ChannelFormat{static_cast<uint8_t>(format), dimension};
    VertexData converted(kMemTempAlloc);
    converted.Resize(source.GetVertexCount(), source.GetChannelMask(), 0, kSplitVertexStreamsLayout, formats);
    VertexData::CopyChannels(source.GetVertexCount(), source.GetChannelMask(), source, converted);
    volatile uint32_t sink = WalkChannels(converted);
    (void)sink;
}

template<class TTransfer>
void ReadAndWalk(const uint8_t* bytes, size_t size, size_t blockSize)
{
    FuzzBlocks blocks(bytes, size, blockSize);
    MemoryCacherReadBlocks cacher(blocks.blocks.data(), size, blockSize);
    TTransfer transfer;
    transfer.SetupRead(0).InitRead(cacher, 0, size);
    VertexData data(kMemTempAlloc);
    data.Transfer(transfer);
    transfer.GetCache().End();
    if (data.GetDataSize() > kMaxWalkedBytes)
        return;
    volatile uint32_t sink = WalkChannels(data);
    (void)sink;
    data.SwapEndianess();
    Convert(data, kVertexFormatFloat16, 4);
    Convert(data, kVertexFormatFloat, 3);
    const VertexData part(data, data.GetChannelMask() & 0x0F, kMemTempAlloc);
    sink = WalkChannels(part);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    static const bool s_Started = StartSerializationFuzzing();
    (void)s_Started;
    ReadAndWalk<BinaryReadTransfer>(data, size, 256);
    ReadAndWalk<SwappedBinaryReadTransfer>(data, size, 8);
    return 0;
}
