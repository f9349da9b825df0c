// CustomRenderTextureManager: initialises and updates every custom render texture, at most once
// a frame from the player loop, in dependency order (a texture whose material reads another is
// updated after it), with the zone instance arrays each update material receives and one
// instanced draw per batch of up to 16 zones. The device and material calls go through a small
// backend so that tests can record them. Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/FastPropertyName.h"

class CustomRenderTexture;
struct DeviceDepthState;
class Material;
class RenderTexture;
class Texture;

/// What the manager asks of the device and of materials; the default forwards to the engine.
class CustomRenderTextureBackend
{
public:
    virtual ~CustomRenderTextureBackend() = default;
    virtual void SetActive(RenderTexture* target, int face, int slice);
    virtual RenderTexture* GetActive();
    virtual void SetViewport(int width, int height);
    virtual void SetDepthState(DeviceDepthState* state);
    virtual DeviceDepthState* CreateDepthState();
    virtual void Clear(const ColorRGBAf& color);
    virtual void DrawNullGeometry(int topology, int vertexCount, int instanceCount);
    virtual bool CopyTexture(Texture* source, Texture* destination);
    virtual void SetVector(Material& material, FastPropertyName name, const Vector4f& value);
    virtual void SetVectorArray(Material& material, FastPropertyName name, const Vector4f* values, int count);
    virtual void SetFloatArray(Material& material, FastPropertyName name, const float* values, int count);
    virtual void SetTexture(Material& material, FastPropertyName name, Texture* texture);
    virtual void SetPass(Material& material, int pass);
    /// Draws the material over the whole target (every pass).
    virtual void Blit(Material& material, RenderTexture* destination);
    virtual int32_t Hash(Material& material);
    /// The textures the material's texture properties hold.
    virtual void CollectTextures(Material& material, std::vector<Texture*>& textures);
    /// The material of "Hidden/BlitCopy" (hide flags 61), or null without that shader.
    virtual Material* CreateBlitMaterial();
};

class CustomRenderTextureManager
{
public:
    static constexpr int kMaxZonesPerBatch = 16;

    explicit CustomRenderTextureManager(CustomRenderTextureBackend* backend = nullptr);
    ~CustomRenderTextureManager();
    CustomRenderTextureManager(const CustomRenderTextureManager&) = delete;
    CustomRenderTextureManager& operator=(const CustomRenderTextureManager&) = delete;

    /// The process-wide manager (module start-up to shutdown); null outside that time.
    static CustomRenderTextureManager* Get();
    static void Create();
    static void Destroy();

    void AddTexture(CustomRenderTexture* texture);
    void RemoveTexture(CustomRenderTexture* texture);
    /// Queues initialisation (once) and, unless the texture is periodic, an update.
    void QueueInitialization(CustomRenderTexture* texture);
    void QueueUpdate(CustomRenderTexture* texture);
    void QueueDependencyRefresh(CustomRenderTexture* texture);
    bool IsCustomRenderTexture(const Texture* texture) const;

    /// The device started: blit material, depth state, the update materials' arrays and queues.
    void OnDeviceInitialized();
    /// One frame's work: bookkeeping, initialisation, the queued and periodic updates. A second
    /// call in one frame returns at once unless forced.
    void Update(bool force, int frameCount, float deltaTime);

    // The steps, for the frame update and for tests.
    void RefreshDependencies(CustomRenderTexture& texture);
    void RebuildZones(CustomRenderTexture& texture);
    void Initialize(CustomRenderTexture& texture);
    void UpdateTexture(CustomRenderTexture& texture);
    /// Dependencies first, list order among independents; a cycle is broken at list order.
    void SortByDependencies(std::vector<CustomRenderTexture*>& textures);

    const std::vector<CustomRenderTexture*>& GetTextures() const { return m_Textures; }
    const std::vector<CustomRenderTexture*>& GetInitializationQueue() const { return m_InitQueue; }
    const std::vector<CustomRenderTexture*>& GetUpdateQueue() const { return m_UpdateQueue; }

private:
    void Bookkeeping(CustomRenderTexture& texture, float deltaTime);
    void UpdateSecondTexture(CustomRenderTexture& texture);
    void InitializeSlice(CustomRenderTexture& texture, int slice);
    void DrawZones(CustomRenderTexture& texture, int slice, int dimension, int depth);
    void EnsureBlitMaterial();
    /// The three zone arrays at their full 16 entries, zeroed.
    void SizeZoneArrays(Material& material);
    CustomRenderTexture* Find(int32_t instanceID) const;

    CustomRenderTextureBackend m_DefaultBackend;
    CustomRenderTextureBackend* m_Backend;
    std::vector<CustomRenderTexture*> m_Textures;
    std::vector<CustomRenderTexture*> m_InitQueue;
    std::vector<CustomRenderTexture*> m_InitQueue2;
    std::vector<CustomRenderTexture*> m_PeriodicList;
    std::vector<CustomRenderTexture*> m_UpdateQueue;
    std::vector<CustomRenderTexture*> m_RefreshLists[2];
    int m_RefreshSelector = 0;
    Material* m_BlitMaterial = nullptr;
    DeviceDepthState* m_DepthState = nullptr;
    bool m_MaterialCreated = false;
    bool m_PeriodicNeedsSorting = false;
    int32_t m_LastFrame = -1;
    FastPropertyName m_Centers, m_SizesAndRotations, m_PrimitiveIDs, m_Parameters, m_Info, m_Self2D, m_Self3D, m_SelfCube, m_Color, m_MainTex;
};
