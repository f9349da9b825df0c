// Drives the software decoders and the graphics-format conversion with a format, sizes up to
// 64 x 64 and a source taken from the input; the source is exactly the remaining bytes, with that
// byte count stated, and the destination is sized for exactly what the call may write.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    const uint8_t operation = data[0];
    const int32_t width = data[3] % 65, height = data[4] % 65;
    const int32_t destinationWidth = width + data[5] % 4, destinationHeight = height + data[6] % 4;
    const uint8_t depth = static_cast<uint8_t>(data[7] % 3 + 1);
    std::vector<uint8_t> source(data + 8, data + size);
    if (operation & 1)
    {
        const int32_t sourceFormat = data[1] % 70, destinationFormat = data[2] % 16;
        std::vector<uint8_t> destination(static_cast<size_t>(destinationWidth) * destinationHeight * 4 + 1);
        DecompressTextureData(sourceFormat, destinationFormat, width, height, source.data(), source.size(),
            destinationWidth, destinationHeight, destination.data());
        return 0;
    }
    const GfxFormat sourceFormat = static_cast<GfxFormat>(data[1] % 150);
    const GfxFormat destinationFormat = static_cast<GfxFormat>(data[2] % 150);
    // Room for either the converted slices or one decoded RGBA image, whichever is larger.
    const size_t converted = ComputeGfxFormatVolumeSize(width, height, depth, destinationFormat);
    const size_t decoded = static_cast<size_t>(width) * height * 4;
    std::vector<uint8_t> destination((converted > decoded ? converted : decoded) + 1);
    ConvertGfxFormatImageDefaultPitch(sourceFormat, source.data(), source.size(), destinationFormat, destination.data(),
        width, height, depth);
    return 0;
}
