// The process-wide map from texture ids to the backends' native texture records (a
// pointer-sized value each). Every bind, upload and copy of a backend looks ids up, on whatever
// thread runs the device, while registrations and removals are rare: lookups take no lock.
// It exists from device creation (CreateTextureIdMap) to device destruction.
#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxDoubleCache.h"

class TextureIdMap
{
public:
    static constexpr uint32_t kEmptyKey = 0xFEFEFEFEu;
    static constexpr uint32_t kDeletedKey = 0xFFFFFFFFu;
    using Cache = GfxDoubleCache<uint32_t, uint64_t>;

    // `retireQueue`: where retired tables wait; null is the process-wide end-of-frame queue.
    explicit TextureIdMap(EndOfFrameCallbackQueue* retireQueue = nullptr) : m_Cache(kEmptyKey, kDeletedKey, kMemGfxDevice, retireQueue) {}

    // The native record's location, or `fallback` when the id is absent (or its value is 0).
    const uint64_t* Find(TextureID id, const uint64_t* fallback) const { return m_Cache.Find(id.m_ID, fallback); }
    const uint64_t* Find(uint32_t id, const uint64_t* fallback) const { return m_Cache.Find(id, fallback); }
    // Inserts when absent; a present id keeps its value. Null for the two marker ids.
    const uint64_t* Update(uint32_t id, uint64_t nativeTexture) { return m_Cache.Update(id, nativeTexture); }
    const uint64_t* Update(TextureID id, uint64_t nativeTexture) { return m_Cache.Update(id.m_ID, nativeTexture); }
    void Erase(uint32_t id) { m_Cache.Erase(id); }
    void Erase(TextureID id) { m_Cache.Erase(id.m_ID); }

    const Cache& GetCache() const { return m_Cache; }

private:
    Cache m_Cache;
};

// Called by device creation before any texture exists, and by device destruction.
void CreateTextureIdMap();
void DestroyTextureIdMap();
// The map; null outside device creation and destruction.
TextureIdMap* GetTextureIdMap();
