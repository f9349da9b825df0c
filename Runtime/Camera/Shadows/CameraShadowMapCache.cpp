/*
 * Keeps one shadow-map record per light instance ID in an ordered map and settles when each pooled
 * texture goes back. A texture passed to Insert is either stored until Clear releases it or, when
 * the light already has a record with another texture, released at once. Destruction releases no
 * textures, so Clear has to run before Destroy.
 */
#include "Runtime/Camera/Shadows/CameraShadowMapCache.h"

#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Memory/MemoryManager.h"

CameraShadowMapCache::CameraShadowMapCache(RenderBufferManager* pool) : m_Pool(pool) {}

CameraShadowMapCache* CameraShadowMapCache::Create(RenderBufferManager* pool)
{
    return ONDREL_NEW(CameraShadowMapCache, kMemShadow)(pool);
}

void CameraShadowMapCache::Destroy(CameraShadowMapCache* cache)
{
    ONDREL_DELETE(cache, kMemShadow);
}

const CachedShadowMapData* CameraShadowMapCache::Find(int32_t lightInstanceID) const
{
    const auto it = m_Entries.find(lightInstanceID);
    // The pointer addresses the map's own node: later inserts leave it valid, Clear makes it
    // dangle.
    return it != m_Entries.end() ? &it->second : nullptr;
}

void CameraShadowMapCache::Insert(int32_t lightInstanceID, const CachedShadowMapData& data)
{
    const auto [it, inserted] = m_Entries.emplace(lightInstanceID, data);
    // The refused record's texture would otherwise never go back to the pool.
    if (!inserted && data.shadowTexture != nullptr && data.shadowTexture != it->second.shadowTexture)
    {
        RenderBufferManager& pool = m_Pool != nullptr ? *m_Pool : GetRenderBufferManager();
        pool.ReleaseTempBuffer(data.shadowTexture);
    }
}

void CameraShadowMapCache::Clear()
{
    for (auto& [id, entry] : m_Entries)
    {
        if (entry.shadowTexture == nullptr)
            continue;
        RenderBufferManager& pool = m_Pool != nullptr ? *m_Pool : GetRenderBufferManager();
        pool.ReleaseTempBuffer(entry.shadowTexture);
    }
    m_Entries.clear();
}
