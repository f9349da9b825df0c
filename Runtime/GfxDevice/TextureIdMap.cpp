/*
 * Keeps the one shared TextureIdMap behind an atomic pointer: the release store publishes it only
 * after construction, so a thread that loads it sees a complete map or null.
 */
#include "Runtime/GfxDevice/TextureIdMap.h"

#include <atomic>

namespace TextureIdMapDetail
{
std::atomic<TextureIdMap*> g_TextureIdMap{nullptr};
} // namespace TextureIdMapDetail

void CreateTextureIdMap()
{
    if (TextureIdMapDetail::g_TextureIdMap.load(std::memory_order_acquire) != nullptr)
        return;
    TextureIdMapDetail::g_TextureIdMap.store(ONDREL_NEW(TextureIdMap, kMemRenderer)(), std::memory_order_release);
}

void DestroyTextureIdMap()
{
    // Swapping in null first means later lookups of the pointer no longer reach the map being
    // deleted.
    TextureIdMap* map = TextureIdMapDetail::g_TextureIdMap.exchange(nullptr, std::memory_order_acq_rel);
    ONDREL_DELETE(map, kMemRenderer);
}

TextureIdMap* GetTextureIdMap()
{
    return TextureIdMapDetail::g_TextureIdMap.load(std::memory_order_acquire);
}
