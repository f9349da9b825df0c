// Decodes arbitrary bytes as a Crunch stream: the first byte picks the texture the caller
// expects (bits 0-2: the size exponent, so 1 to 128 texels square; bit 3: six faces; bits 4-7:
// the level count minus one), the rest is the stream. The stream is opened, every level it
// states decoded into destinations of exactly the level's size, and then decoded as that texture
// with DecompressCrunchedTexture. Nothing may read or write outside the stream or the buffers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Runtime/Graphics/Crunch/CrunchDecompress.h"
#include "Runtime/Graphics/CrunchDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Player/PlayerStartup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    static const bool s_Started = [] {
        InitializeRuntime();
        InitializeEngine();
        return true;
    }();
    (void)s_Started;
    if (size < 1 || size > (1u << 20))
        return 0;
    const uint8_t shape = data[0];
    const uint8_t* stream = data + 1;
    const uint32_t length = static_cast<uint32_t>(size - 1);
    const int edge = 1 << (shape & 7);
    const int faces = (shape & 8) != 0 ? 6 : 1;
    const int levels = 1 + (shape >> 4);

    if (crnd::CrunchUnpackContext* context = crnd::crnd_open_context(stream, length))
    {
        crnd::CrunchTextureInfo info;
        if (crnd::crnd_query_texture_info(stream, length, &info) && info.faceCount <= crnd::kCrunchMaxFaces && info.width <= 512 &&
            info.height <= 512)
        {
            for (uint32_t level = 0; level < info.levelCount && level < crnd::kCrunchMaxLevels; ++level)
            {
                const uint32_t bytesPerBlock = crnd::CrunchBytesPerBlock(info.format);
                const uint32_t w = info.width >> level > 0 ? info.width >> level : 1;
                const uint32_t h = info.height >> level > 0 ? info.height >> level : 1;
                const uint32_t levelSize = ((w + 3) / 4) * ((h + 3) / 4) * (bytesPerBlock != 0 ? bytesPerBlock : 8);
                std::vector<std::vector<uint8_t>> outputs(crnd::kCrunchMaxFaces, std::vector<uint8_t>(levelSize));
                void* destinations[crnd::kCrunchMaxFaces];
                for (uint32_t f = 0; f < crnd::kCrunchMaxFaces; ++f)
                    destinations[f] = outputs[f].data();
                crnd::crnd_decode_level(context, destinations, levelSize, 0, level);
            }
        }
        crnd::crnd_close_context(context);
    }

    uint32_t decodedSize = length;
    int32_t format = kTexFormatDXT5Crunched;
    if (uint8_t* decoded = DecompressCrunchedTexture(stream, decodedSize, format, levels, edge, edge, faces, kMemTempAlloc))
        ONDREL_FREE(kMemTempAlloc, decoded);
    return 0;
}
