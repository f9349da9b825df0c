// LightmapSettings: a scene's baked and realtime lightmap state (its lightmaps, the lightmaps
// mode, the global-illumination settings, the light-probe asset reference, the shadow-mask
// switch and the renderer-to-system scene mapping). The active scene's instance absorbs the
// lightmaps and mapping of scenes loaded additively and gives them up when they unload, shifting
// the indices renderers hold. Render loops read a reference-counted copy-on-write block of the
// derived texture ids. Main thread; the shared block may be read anywhere while held.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Graphics/GISceneMapping.h"
#include "Runtime/Graphics/LightmapSettingsSharedData.h"
#include "Runtime/Math/Vector4.h"

class LoadIntegrationQueues;
class SceneRecord;

// One lightmap: three Texture2D references (instance ids, 0 none).
struct LightmapData
{
    int32_t m_Lightmap = 0;
    int32_t m_DirLightmap = 0;
    int32_t m_ShadowMask = 0;

    static const char* GetTypeString() { return "LightmapData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class LightmapSettings : public LevelGameManager
{
public:
    static constexpr int kClassVersion = 11;
    static constexpr int kManagerIndex = 26;
    // Lightmaps one set of settings can hold: the indices 65534 and 65535 mean none.
    static constexpr int kMaxLightmaps = 65533;

    explicit LightmapSettings(MemLabelId label);
    ~LightmapSettings() override;

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    const TypeRecord* GetType() const override;
    void AfterLoad(int mode) override;
    void CheckConsistency() override {}
    void Reset() override;

    ONDREL_DECLARE_OBJECT_SERIALIZE(LightmapSettings)

    // The shared block with one more reference for the caller to Release.
    LightmapSettingsSharedData* AcquireSharedData() const;
    const LightmapSettingsSharedData& GetSharedData() const { return *m_Shared; }
    // Copies the block first when a reader holds it.
    void UnshareData();
    GISettings& GetSharedDataEntry();
    GISceneMapping& GetEnlightenSceneMapping() { return m_EnlightenSceneMapping; }
    int32_t GetLightmapsMode() const { return m_Shared->m_LightmapsMode; }
    void SetLightmapsMode(int32_t mode);

    const dynamic_array<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    void SetLightmaps(const LightmapData* lightmaps, size_t count);
    const dynamic_array<SceneRange>& GetLightmapSceneRanges() const { return m_LightmapSceneRanges; }
    void RebuildBakedTextureIDs();
    void SetRealtimeLightmapTextureIDs(const LightmapTextureIDs* ids, size_t count);
    Vector4f GetLightmapDecodeValues() const;
    // (1 for shared-exponent irradiance or 5 for RGBM, 1/2.2 in gamma space or 1, 0).
    Vector3f GetRealtimeLightmapDecodeValues() const;

    // False (with the limit error) when the lightmaps would pass kMaxLightmaps.
    bool AppendLightmaps(int32_t sceneHandle, const dynamic_array<LightmapData>& lightmaps);
    // Removes the scene's run of lightmaps; answers whether later indices moved (then `first`
    // is the first index that moved and `removed` the count).
    bool RemoveSceneLightmaps(int32_t sceneHandle, int& first, int& removed);
    void MergeAdditiveScene(int32_t sceneHandle, const LoadIntegrationQueues& loaded);

    // The loader's and scene manager's calls.
    static void OnSceneLoaded(int sceneHandle, LoadIntegrationQueues& loaded, int loadMode);
    static void OnSceneUnloaded(int sceneHandle);
    static void OnActiveSceneChanged(SceneRecord* previous, SceneRecord* scene);
    // Registers the three on the engine's callback lists (runtime start-up); and removes them.
    static void RegisterSceneCallbacks();
    static void UnregisterSceneCallbacks();

    int32_t m_LightProbes = 0;
    bool m_UseShadowmask = true;

private:
    LightmapSettingsSharedData* m_Shared;
    dynamic_array<LightmapData> m_Lightmaps;
    dynamic_array<SceneRange> m_LightmapSceneRanges;
    GISceneMapping m_EnlightenSceneMapping;
};

// The active scene's settings (manager slot 26), or null.
LightmapSettings* GetLightmapSettings();
