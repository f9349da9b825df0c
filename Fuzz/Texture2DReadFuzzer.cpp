// Opens arbitrary bytes as a serialized file and reads every object it lists into a new 2D
// texture through the serialized-file reader (the checked reader when the file holds type trees,
// else the plain one), then uses what was read as the engine would: the after-load upload to the
// null device (padding, scaling and level skipping under the caps the first byte picks), the
// pixel reads of a corner of every level and image, bilinear samples, extraction into a small
// image, and writing the record back.
// Input: byte 0 = the size support level (bits 0-1, 0 to 2), the global texture quality (bits
// 2-3) and the read-back (bit 4: the texture stays readable after the upload); then the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Fuzz/Support/TextureFuzzSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tests/Runtime/Serialize/SerializedFileBuilder.h"

namespace
{
// Reads past this many pixels of a level are clipped to a corner of it, to keep inputs quick.
constexpr int kCorner = 8;
constexpr size_t kMaxObjects = 16;

void UseTexture(Texture2D& texture)
{
    Texture2DImageData* data = texture.GetPixelData();
    if (data == nullptr || data->data.empty())
        return;
    ColorRGBA32 colors32[kCorner * kCorner];
    ColorRGBAf colors[kCorner * kCorner];
    const int images = std::min(data->imageCount, 4);
    for (int image = 0; image < images; ++image)
    {
        for (int mip = 0; mip < data->mipCount; ++mip)
        {
            const int width = std::min(std::max(texture.GetDataWidth() >> mip, 1), kCorner);
            const int height = std::min(std::max(texture.GetDataHeight() >> mip, 1), kCorner);
            texture.GetPixels32(0, 0, width, height, mip, colors32, image);
            texture.GetPixels(0, 0, width, height, mip, colors, image);
        }
        volatile float sink = texture.GetPixelBilinear(image, 0.3f, -1.7f).r + texture.GetPixelBilinear(image, 1e9f, 0.5f).g;
        (void)sink;
    }
    Image small(kCorner, kCorner, kTexFormatRGBA32);
    texture.ExtractImage(small, kBlitBilinear, true, 0);
    Image copy(3, 5, kTexFormatRGBAFloat);
    texture.ExtractImage(copy, kBlitCopy, false, images - 1);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartTextureFuzzing();
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    GetGraphicsCaps().npotSupport = std::min(flags & 3, 2);
    Texture::SetGlobalTextureQuality((flags >> 2) & 3, false);
    ReadEachStoredTexture<Texture2D>(std::vector<uint8_t>(data + 1, data + size), ClassType::Texture2D, kMaxObjects, [flags](Texture2D& texture) {
        if ((flags & 0x10) != 0)
            texture.SetIsReadable(true);
        texture.AfterLoadOnLoadingThread();
        texture.AfterLoad(3);
        UseTexture(texture);
    });
    return 0;
}
