// Opens arbitrary bytes as a serialized file and reads every object it lists into a new render
// texture through the serialized-file reader (the checked reader when the file holds type trees,
// else the plain one), wakes it as after a load (the clamps of sizes and samples), and creates it
// on the null device under the caps the first byte picks: every stored enumeration must be
// refused or built, never used unchecked. Then it is released and written back.
// Input: byte 0 = the device's largest render target (bits 0-1: 0 none stated, 64, 2048, 2) and
// non-power-of-two support (bits 2-3, 0 to 2); then the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "Fuzz/Support/TextureFuzzSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"

namespace
{
constexpr size_t kMaxRenderTextures = 16;
constexpr int kLargestRenderTargets[4] = {0, 64, 2048, 2};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartTextureFuzzing();
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.maxRenderTextureSize = kLargestRenderTargets[flags & 3];
    caps.npotRenderTextureSupport = std::min((flags >> 2) & 3, 2);
    ReadEachStoredTexture<RenderTexture>(std::vector<uint8_t>(data + 1, data + size), ClassType::RenderTexture, kMaxRenderTextures,
        [](RenderTexture& texture) {
            texture.AfterLoad(3);
            // Sizes a file may state are bounded here only to keep inputs quick.
            if (static_cast<int64_t>(texture.GetWidth()) * texture.GetHeight() * texture.GetVolumeDepth() <= 4096 * 4096)
                texture.Create();
            texture.Release();
        });
    return 0;
}
