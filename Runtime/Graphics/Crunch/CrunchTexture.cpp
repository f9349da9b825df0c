// DecompressCrunchedTexture and the upload manager's decode job: every level of every face of a
// texture decoded from its Crunch stream into one buffer of full mip chains, face after face.
#include <algorithm>

#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/Crunch/CrunchDecompress.h"
#include "Runtime/Graphics/CrunchDecompression.h"
#include "Runtime/Graphics/MipMap.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"

namespace CrunchTextureDetail
{
// The engine format a stream code decodes to; -1 keeps the caller's.
int DecodedFormat(uint64_t code)
{
    // Codes without a case, such as 11, also give -1; the caller tests for a value of 0 or more
    // before it replaces its format.
    switch (code)
    {
        case 0:
            return kTexFormatDXT1;
        case 1:
            return kTexFormatDXT3;
        case 2:
            return kTexFormatDXT5;
        case 10:
            return kTexFormatETC_RGB4;
        case 12:
            return kTexFormatETC2_RGBA8;
        default:
            return -1;
    }
}

// Closes the context on every path.
struct ContextScope
{
    // May be null: a failed open is stored as it is, and the destructor skips it.
    crnd::CrunchUnpackContext* context;
    ~ContextScope()
    {
        if (context != nullptr)
            crnd::crnd_close_context(context);
    }
};
} // namespace CrunchTextureDetail

uint8_t* DecompressCrunchedTexture(const void* data, uint32_t& size, int32_t& format, int levelCount, int width, int height,
    int faceCount, MemLabelId label)
{
    using namespace CrunchTextureDetail;
    // The result of the open is not tested here; a null context is caught in the level loop,
    // before its first use. The context keeps a pointer to the stream, so `data` must stay alive
    // until the close.
    ContextScope scope{crnd::crnd_open_context(data, size)};
    crnd::CrunchTextureInfo info;
    if (!crnd::crnd_query_texture_info(data, size, &info))
    {
        ErrorString("Failed getting crunch texture info.");
        return nullptr;
    }
    if (info.userData0 != 1)
    {
        ErrorString("The texture could not be loaded because it has been encoded with an older version of Crunch. This can happen when "
                    "loading AssetBundles containing Crunch-compressed textures built with Ondrel version prior to 2017.3");
        return nullptr;
    }
    // The format is settled before any size is computed, because the chain and level sizes below
    // depend on it. It may therefore already be changed when a later step fails, so callers pass a
    // local copy.
    const int decoded = DecodedFormat(info.format);
    if (decoded >= 0)
        format = decoded;
    const uint64_t chain = width > 0 && height > 0 ? CalculateFullMipMapChainSize(width, height, format) : 0;
    // Computed in 64 bits, with a negative face count taken as 0, so an excessive product reaches
    // the 0x7FFFFFFF check instead of wrapping.
    const uint64_t total = chain * static_cast<uint64_t>(std::max(faceCount, 0));
    // The stream must describe the texture the buffer is sized for: its size, faces and levels.
    const bool matches = faceCount >= 1 && faceCount <= static_cast<int>(crnd::kCrunchMaxFaces) && levelCount >= 1 &&
        info.width == static_cast<uint32_t>(width) && info.height == static_cast<uint32_t>(height) &&
        info.faceCount == static_cast<uint32_t>(faceCount) && info.levelCount >= static_cast<uint32_t>(levelCount) && chain != 0 &&
        total <= 0x7FFFFFFFu;
    // A mismatch and a failed allocation both end as a null buffer and share one error. The buffer
    // holds full chains even if `levelCount` is smaller; the levels beyond it are then not written
    // here.
    uint8_t* buffer = matches ? static_cast<uint8_t*>(ONDREL_MALLOC_ALIGNED_NULL(label, static_cast<size_t>(total), 16)) : nullptr;
    if (buffer == nullptr)
    {
        ErrorString("Failed unpacking crunch mip level.");
        return nullptr;
    }
    const uint32_t bitsPerPixel = crnd::CrunchBitsPerPixel(info.format);
    uint64_t levelOffset = 0;
    int w = width, h = height;
    for (int level = 0; level < levelCount; ++level)
    {
        void* destinations[crnd::kCrunchMaxFaces] = {};
        // Faces lie one whole chain apart. For 256x256 DXT1 a chain is 43704 bytes, so level 1 of
        // face 2 starts at 2 * 43704 + 32768 = 120176.
        for (int f = 0; f < faceCount; ++f)
            destinations[f] = buffer + static_cast<uint64_t>(f) * chain + levelOffset;
        // A 4x4 block has 16 pixels, hence 2 * bitsPerPixel bytes. Width 10 at 4 bits gives 3
        // blocks of 8 bytes, a pitch of 24.
        const uint32_t pitch = static_cast<uint32_t>((w + 3) / 4) * 2 * bitsPerPixel;
        // Each face's level may use what is left of that face's chain, no more.
        const uint64_t remaining = levelOffset < chain ? chain - levelOffset : 0;
        if (scope.context == nullptr || remaining == 0 ||
            !crnd::crnd_decode_level(scope.context, destinations, static_cast<uint32_t>(remaining), pitch, static_cast<uint32_t>(level)))
        {
            ONDREL_FREE(label, buffer);
            ErrorString("Failed unpacking crunch mip level.");
            return nullptr;
        }
        levelOffset += CalculateImageSize(w, h, format);
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
    }
    // Taken out of the scope before closing, so the destructor cannot close it a second time and
    // the result can still be checked.
    crnd::CrunchUnpackContext* context = scope.context;
    scope.context = nullptr;
    if (!crnd::crnd_close_context(context))
    {
        ONDREL_FREE(label, buffer);
        ErrorString("Failed crunch end.");
        return nullptr;
    }
    // Written on success only; until here `size` holds the stream's length.
    size = static_cast<uint32_t>(total);
    return buffer;
}

// Works on local copies of size and format, so a failed decode leaves the request's fields as they
// were.
void DoDeCruncherJob(AsyncUploadRequest* request)
{
    const uint8_t* stream = request->readBuffer;
    uint32_t size = static_cast<uint32_t>(std::min<uint64_t>(request->dataSize, 0xFFFFFFFFu));
    int32_t format = request->format;
    // Dimension 2 means one face; any other value is decoded as six.
    const int faces = request->GetDimension() == 2 ? 1 : 6;
    uint8_t* decoded = stream != nullptr ? DecompressCrunchedTexture(stream, size, format, request->GetMipCount(), request->width,
                                               request->height, faces, kMemTempJobAlloc)
                                         : nullptr;
    if (decoded == nullptr)
    {
        ErrorString("DoDeCruncherJob failed.");
        return;
    }
    // From here `dataSize` counts decoded bytes, no longer stream bytes. The request holds the
    // buffer, which has to be freed under kMemTempJobAlloc.
    request->decodedData = decoded;
    request->dataSize = size;
    request->format = format;
    if (faces == 6)
        request->faceSize = size / 6;
}
