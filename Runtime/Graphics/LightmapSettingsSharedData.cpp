/*
 * Copies, releases and reads the shared lightmap block. A new block and a copied one both start at
 * a count of 1, so whoever makes one owns a reference and ends it with Release, not with a delete.
 * The getters check the index themselves, so a renderer's index can be passed in without a test
 * first.
 */
#include "Runtime/Graphics/LightmapSettingsSharedData.h"

#include "Runtime/Memory/MemoryManager.h"

const char* GetLightmapsModeName(int32_t mode)
{
    return mode == kLightmapsModeNonDirectional ? "Non-Directional" : "Directional";
}

LightmapSettingsSharedData::LightmapSettingsSharedData(MemLabelId label)
    : m_MemLabel(label), m_BakedTextureIDs(kMemDynamicArray), m_RealtimeTextureIDs(kMemDynamicArray)
{
}

LightmapSettingsSharedData::LightmapSettingsSharedData(const LightmapSettingsSharedData& other)
    : m_MemLabel(other.m_MemLabel),
      m_LightmapsMode(other.m_LightmapsMode),
      m_HasShadowMask(other.m_HasShadowMask),
      m_BakedTextureIDs(kMemDynamicArray),
      m_RealtimeTextureIDs(kMemDynamicArray),
      m_GISettings(other.m_GISettings)
{
    m_BakedTextureIDs.assign(other.m_BakedTextureIDs.begin(), other.m_BakedTextureIDs.end());
    m_RealtimeTextureIDs.assign(other.m_RealtimeTextureIDs.begin(), other.m_RealtimeTextureIDs.end());
}

void LightmapSettingsSharedData::Release() const
{
    // The last release sees every write the other holders made before theirs (acquire and
    // release in one step: the thread sanitizer cannot follow a separate fence).
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Release is const so that holders of a const pointer can drop it, hence the cast. The block
    // must have been allocated under m_MemLabel, as it is freed under that label.
    LightmapSettingsSharedData* self = const_cast<LightmapSettingsSharedData*>(this);
    ONDREL_DELETE(self, m_MemLabel);
}

LightmapTextureIDs LightmapSettingsSharedData::GetBaked(uint16_t index) const
{
    return index < m_BakedTextureIDs.size() ? m_BakedTextureIDs[index] : LightmapTextureIDs{};
}

LightmapTextureIDs LightmapSettingsSharedData::GetRealtime(uint16_t index) const
{
    return index < m_RealtimeTextureIDs.size() ? m_RealtimeTextureIDs[index] : LightmapTextureIDs{};
}
