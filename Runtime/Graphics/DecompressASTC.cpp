// ASTC decoding through the ASTC codec library: one decompress-only LDR context per block size,
// created on first use and shared under its own lock.
#include <astcenc.h>

#include <atomic>
#include <cstring>

#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/Format.h"

namespace DecompressASTCDetail
{
// A size's position here is also its index in g_Contexts, so a new size needs both arrays and the
// loop in EdgeIndex to grow together.
constexpr int kEdges[6] = {4, 5, 6, 8, 10, 12};

struct SharedContext
{
    // Held while the codec decodes with this context; creation is covered by g_SetupMutex instead.
    Mutex lock;
    astcenc_context* context = nullptr;
    // Says that set-up was tried, not that it worked: a true flag with a null context marks a size
    // whose set-up failed.
    std::atomic<bool> initialised{false};
};

Mutex g_SetupMutex;
SharedContext g_Contexts[6];

int EdgeIndex(int edge)
{
    for (int i = 0; i < 6; ++i)
        if (kEdges[i] == edge)
            return i;
    return -1;
}

// The context of the block size; null (with an error) when the codec refuses to make one.
SharedContext* GetContext(int edge)
{
    const int index = EdgeIndex(edge);
    // An unsupported edge such as 7 leaves here without a log line; the caller answers null by
    // clearing the output.
    if (index < 0)
        return nullptr;
    SharedContext& shared = g_Contexts[index];
    // The acquire load pairs with the release store below, so a thread that sees true also sees
    // the finished context pointer and can skip the mutex.
    if (!shared.initialised.load(std::memory_order_acquire))
    {
        Mutex::AutoLock guard(g_SetupMutex);
        // Another thread may have done the set-up while this one waited for the mutex, so the flag
        // is read again before anything is allocated.
        if (!shared.initialised.load(std::memory_order_relaxed))
        {
            astcenc_config config;
            astcenc_error status = astcenc_config_init(ASTCENC_PRF_LDR, static_cast<unsigned>(edge),
                static_cast<unsigned>(edge), 1, ASTCENC_PRE_FASTEST, ASTCENC_FLG_DECOMPRESS_ONLY, &config);
            if (status == ASTCENC_SUCCESS)
                status = astcenc_context_alloc(&config, 1, &shared.context);
            if (status != ASTCENC_SUCCESS)
            {
                ErrorString(Format("ASTC codec set-up for %dx%d blocks failed: %s", edge, edge, astcenc_get_error_string(status)));
                shared.context = nullptr;
            }
            // Set after a failure too, so the error is logged once and later calls for this size
            // get null at once.
            shared.initialised.store(true, std::memory_order_release);
        }
    }
    return shared.context ? &shared : nullptr;
}
}

void DecompressAstcImage(const uint8_t* source, int32_t width, int32_t height, int edge, uint8_t* destination,
    int32_t destinationWidth, int32_t destinationHeight)
{
    using namespace DecompressASTCDetail;
    const size_t rowBytes = static_cast<size_t>(width) * 4, destinationRowBytes = static_cast<size_t>(destinationWidth) * 4;
    const int32_t rows = height < destinationHeight ? height : destinationHeight;
    auto clear = [&] {
        for (int32_t y = 0; y < rows; ++y)
            std::memset(destination + y * destinationRowBytes, 0, rowBytes);
    };
    SharedContext* shared = GetContext(edge);
    if (shared == nullptr)
    {
        clear();
        return;
    }
    // The codec writes rows packed at the image's width. Equal widths let it write into the
    // destination; otherwise it decodes to a temporary image whose rows are then copied at the
    // destination's pitch.
    const bool direct = destinationWidth == width;
    uint8_t* pixels = destination;
    if (!direct)
    {
        pixels = static_cast<uint8_t*>(ONDREL_MALLOC_NULL(kMemTempAlloc, rowBytes * static_cast<size_t>(height)));
        if (pixels == nullptr)
        {
            ErrorString(Format("Could not allocate %d x %d pixels for ASTC decoding", width, height));
            clear();
            return;
        }
    }
    void* slices[1] = {pixels};
    astcenc_image image;
    image.dim_x = static_cast<unsigned>(width);
    image.dim_y = static_cast<unsigned>(height);
    image.dim_z = 1;
    image.data_type = ASTCENC_TYPE_U8;
    image.data = slices;
    const astcenc_swizzle identity = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    // Partly covered blocks count in full: a 10 x 6 image with edge 4 has 3 x 2 = 6 blocks, 96
    // bytes of source.
    const size_t blocks = static_cast<size_t>((width + edge - 1) / edge) * static_cast<size_t>((height + edge - 1) / edge);
    astcenc_error status;
    {
        Mutex::AutoLock guard(shared->lock);
        status = astcenc_decompress_image(shared->context, source, blocks * 16, &image, &identity, 0);
    }
    if (status != ASTCENC_SUCCESS)
    {
        ErrorString(Format("ASTC decoding failed: %s", astcenc_get_error_string(status)));
        clear();
    }
    else if (!direct)
        for (int32_t y = 0; y < rows; ++y)
            std::memcpy(destination + y * destinationRowBytes, pixels + y * rowBytes, rowBytes);
    if (!direct)
        FreeMemory(pixels, kMemTempAlloc);
}
