// Decodes the input as the bytes of a picture into one texture, reused across inputs as the
// game reuses its textures: PNG, JPEG or anything else (the fallback picture). The input is
// copied into a buffer of exactly its size, so a read past it shows under the sanitizers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/ImageLoading.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
Texture2D* StartImageFuzzing()
{
    InitializeMemory();
    InitializeObjectClass();
    RegisterAllClasses(*GetTypeManager());
    GetTypeManager()->InitializeAllTypes();
    return static_cast<Texture2D*>(Object::Produce(&ClassType::Texture2D, &ClassType::Texture2D, 0, kMemTexture, kCreateObjectDefault));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Texture2D* s_Texture = StartImageFuzzing();
    if (s_Texture == nullptr || size == 0)
        return 0;
    // The first byte picks the texture's state before the decode: empty, mip-mapped, or as left.
    std::vector<uint8_t> bytes(data + 1, data + size);
    if (data[0] % 3 == 0)
        s_Texture->Reallocate(0, 0, 5, 0, 1, -1, 0, 2);
    else if (data[0] % 3 == 1)
        s_Texture->Reallocate(4, 4, 5, 1, 1, -1, 0, 2);
    DecodeImageToTexture(*s_Texture, bytes.empty() ? nullptr : bytes.data(), static_cast<uint32_t>(bytes.size()), (data[0] & 4) != 0, false);
    return 0;
}
