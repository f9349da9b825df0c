// Opens arbitrary bytes as a serialized file and reads every object it lists into a new custom
// render texture through the serialized-file reader, wakes it as after a load (it joins the
// manager's lists and queues its initialisation), rebuilds its zone arrays and batches from the
// stored zones and runs one forced manager frame on the null device: stored zone counts, passes,
// modes and references to materials the file does not hold must be refused or used safely. Then
// it is written back and deleted, which takes it out of the manager's lists.
// Input: the file.
#include <cstddef>
#include <cstdint>

#include "Fuzz/Support/TextureFuzzSetup.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Graphics/CustomRenderTextureManager.h"

namespace
{
constexpr size_t kMaxCustomTextures = 8;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartTextureFuzzing();
    static const bool s_ManagerMade = [] {
        if (CustomRenderTextureManager::Get() == nullptr)
            CustomRenderTextureManager::Create();
        return true;
    }();
    (void)s_ManagerMade;
    CustomRenderTextureManager& manager = *CustomRenderTextureManager::Get();
    ReadEachStoredTexture<CustomRenderTexture>(std::vector<uint8_t>(data, data + size), ClassType::CustomRenderTexture,
        kMaxCustomTextures, [&manager](CustomRenderTexture& texture) {
            // Sizes a file may state are bounded here only to keep inputs quick.
            if (static_cast<int64_t>(texture.GetWidth()) * texture.GetHeight() * texture.GetVolumeDepth() > 1024 * 1024 ||
                texture.GetUpdateZones().size() > 4096)
                return;
            texture.AfterLoad(3);
            manager.RebuildZones(texture);
            manager.Update(true, 1, 1.0f / 60.0f);
        });
    return 0;
}
