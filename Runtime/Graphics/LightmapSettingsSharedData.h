// The block of lightmap state render loops read each frame: the lightmaps mode, the device
// texture ids of every baked lightmap and realtime atlas, and the shadow-mask flag. Reference
// counted and changed by copy on write: the main thread copies the block before it writes when
// a reader holds it, so readers on other threads treat it as immutable.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/GISettings.h"

// Three device texture ids of one lightmap (lightmap, directional lightmap, shadow mask) or of
// one realtime atlas (lightmap, directionality, normal).
struct LightmapTextureIDs
{
    TextureID ids[3];
};

enum LightmapsMode : int32_t
{
    kLightmapsModeNonDirectional = 0,
    kLightmapsModeCombinedDirectional = 1,
};

// "Non-Directional" or "Directional" (any other value reads as the latter's neighbour name).
const char* GetLightmapsModeName(int32_t mode);

// Lightmap index values a renderer holds for "no lightmap".
inline constexpr uint16_t kLightmapIndexNotLightmapped = 0xFFFF;
inline constexpr uint16_t kLightmapIndexNone = 0xFFFE;
inline bool IsValidLightmapIndex(uint16_t index)
{
    return index < kLightmapIndexNone;
}

struct LightmapSettingsSharedData
{
    explicit LightmapSettingsSharedData(MemLabelId label);
    // A deep copy with its own count of 1 and the source's label.
    LightmapSettingsSharedData(const LightmapSettingsSharedData& other);
    LightmapSettingsSharedData& operator=(const LightmapSettingsSharedData&) = delete;

    void AddRef() const { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the holder that drops the last destroys the block.
    void Release() const;
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    // The triple at `index`, or an all-zero triple when the index is beyond the count.
    LightmapTextureIDs GetBaked(uint16_t index) const;
    LightmapTextureIDs GetRealtime(uint16_t index) const;

    MemLabelId m_MemLabel;
    mutable std::atomic<int32_t> m_RefCount{1};
    int32_t m_LightmapsMode = kLightmapsModeCombinedDirectional;
    bool m_HasShadowMask = false;
    dynamic_array<LightmapTextureIDs> m_BakedTextureIDs;
    dynamic_array<LightmapTextureIDs> m_RealtimeTextureIDs;
    GISettings m_GISettings;
};
