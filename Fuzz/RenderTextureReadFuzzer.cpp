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
#include <vector>

#include "Fuzz/Support/TextureFuzzSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tests/Runtime/Serialize/SerializedFileBuilder.h"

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
    std::vector<uint8_t> bytes(data + 1, data + size);
    SerializedFile* file = ONDREL_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
    if (file->InitializeRead(std::make_unique<MemoryFileReader>(std::move(bytes), 256), ResourceImageGroup(), 0) == 0)
    {
        size_t read = 0;
        for (const SerializedFile::ObjectEntry& entry : file->GetObjects())
        {
            if (++read > kMaxRenderTextures)
                break;
            Object* object = Object::Produce(&ClassType::RenderTexture, &ClassType::RenderTexture, 0, kMemBaseObject, kCreateObjectDefault);
            RenderTexture& texture = *static_cast<RenderTexture*>(object);
            bool withTree = false;
            const TypeTree* stored = nullptr;
            file->ReadObject(entry.pathID, 1, false, &stored, &withTree, texture);
            texture.AfterLoad(3);
            // Sizes a file may state are bounded here only to keep inputs quick.
            if (static_cast<int64_t>(texture.GetWidth()) * texture.GetHeight() * texture.GetVolumeDepth() <= 4096 * 4096)
                texture.Create();
            texture.Release();
            BlockMemoryCacheWriter memory(kMemTempAlloc);
            BinaryWriteTransfer write;
            write.SetupWrite(memory, 0);
            texture.TransferWrite(write);
            write.CompleteWriting();
            DeleteObjectInternal(object);
        }
    }
    file->Release();
    return 0;
}
