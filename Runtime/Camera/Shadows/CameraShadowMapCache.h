// The shadow maps a camera rendered during its current render, by light: the render loops look a
// light up before preparing its map and store it after, so that a stereo camera's second eye and
// further passes of one render reuse it. Owned by its camera; main thread.
#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Camera/Shadows/ShadowMaps.h"

class RenderBufferManager;
class RenderTexture;

// What a light's shadow map leaves for the lit passes.
struct CachedShadowMapData
{
    RenderTexture* shadowTexture = nullptr; // from the temporary render-texture pool
    Matrix4x4f worldToShadow[kMaxShadowCascades];
    Vector4f vector;
    int32_t count = 0;
    Vector4f vectors[kMaxShadowCascades];
    int32_t value = 0;
};

class CameraShadowMapCache
{
public:
    // The cache returns textures to `pool` (the process-wide pool when null).
    static CameraShadowMapCache* Create(RenderBufferManager* pool = nullptr);
    // Frees the entries without touching their textures, then the cache.
    static void Destroy(CameraShadowMapCache* cache);

    // The light's entry, or null.
    const CachedShadowMapData* Find(int32_t lightInstanceID) const;
    // Adds the light's entry; a light already cached keeps its first entry, and the texture of the
    // one refused goes back to the pool (unless it is the cached texture itself).
    void Insert(int32_t lightInstanceID, const CachedShadowMapData& data);
    // Returns every entry's texture to the pool and empties the cache.
    void Clear();
    size_t size() const { return m_Entries.size(); }

    explicit CameraShadowMapCache(RenderBufferManager* pool);
    ~CameraShadowMapCache() = default;
    CameraShadowMapCache(const CameraShadowMapCache&) = delete;
    CameraShadowMapCache& operator=(const CameraShadowMapCache&) = delete;

private:
    RenderBufferManager* m_Pool;
    std::map<int32_t, CachedShadowMapData> m_Entries;
};
