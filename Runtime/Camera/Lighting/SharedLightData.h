// SharedLightData: one light's settings and everything derived from them, in a reference-counted
// record. Culling, shadow and shader code running on jobs hold counted references to a record;
// the owning Light copies the record before a write whenever anyone else still holds it, so a
// reader never sees a record change under it. Writes happen on the main thread only.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Memory/MemoryManager.h"

class CommandBufferEventLists;
class RenderingCommandBuffer;
class Texture;
class Transform;

enum LightType : int32_t
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightArea = 3,
};

enum LightRenderMode : int32_t
{
    kLightRenderModeAuto = 0,
    kLightRenderModeImportant = 1,
    kLightRenderModeNotImportant = 2,
};

enum LightmapBakeType : int32_t
{
    kLightBakeMixed = 1,
    kLightBakeBaked = 2,
    kLightBakeRealtime = 4,
};

enum LightShadowType : int32_t
{
    kLightShadowsNone = 0,
    kLightShadowsHard = 1,
    kLightShadowsSoft = 2,
};

struct ShadowSettings
{
    int32_t m_Type = kLightShadowsNone;
    int32_t m_Resolution = -1;       // -1: from the quality settings
    int32_t m_CustomResolution = -1; // -1: none
    float m_Strength = 1.0f;
    float m_Bias = 0.05f;
    float m_NormalBias = 0.4f;
    float m_NearPlane = 0.2f;

    static const char* GetTypeString() { return "ShadowSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Resolution, "m_Resolution");
        transfer.Transfer(m_CustomResolution, "m_CustomResolution");
        transfer.Transfer(m_Strength, "m_Strength");
        transfer.Transfer(m_Bias, "m_Bias");
        transfer.Transfer(m_NormalBias, "m_NormalBias");
        transfer.Transfer(m_NearPlane, "m_NearPlane");
    }
};

struct LightmapBakeMode
{
    int32_t lightmapBakeType = kLightBakeRealtime;
    int32_t mixedLightingMode = 2;

    static const char* GetTypeString() { return "LightmapBakeMode"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(lightmapBakeType, "lightmapBakeType");
        transfer.Transfer(mixedLightingMode, "mixedLightingMode");
    }
};

struct LightBakingOutput
{
    int32_t probeOcclusionLightIndex = -1;
    int32_t occlusionMaskChannel = -1;
    LightmapBakeMode lightmapBakeMode;
    bool isBaked = false;

    static const char* GetTypeString() { return "LightBakingOutput"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // What an old bake mask means, by its first set bit.
    void ApplyLegacyBakeMask(int32_t mask);
};

// The values shaders receive for one light (the forward set-up sends them, active lights copy them).
struct ShaderLightData
{
    Vector4f position{0.0f, 0.0f, 0.0f, 0.0f};      // w 1 for a position, w 0 for a direction
    Vector4f spotDirection{1.0f, 0.0f, 0.0f, 0.0f};
    ColorRGBAf color{0.0f, 0.0f, 0.0f, 0.0f};
    float range = 0.0f;
    float attenuation = 0.0f; // 25 / range² for spot and point lights
    float spotAngle = -1.0f;
    int32_t type = kLightDirectional;
};

// Binding values of a texture as shaders and render loops need them; id 0 means no texture.
struct TextureBindingInfo
{
    int32_t textureID = 0;
    int32_t dimensionValue0 = 0;
    int32_t dimensionValue1 = 0;
    int32_t dimension = 0;
    float texelSizeX = 0.0f;
    float texelSizeY = 0.0f;
    int32_t width = 0;
    int32_t height = 0;
    Vector4f hdrDecode{0.0f, 0.0f, 0.0f, 0.0f};
};

// Fills the binding of `texture` (null: id 0, the rest untouched). `useOwnID` takes the object's
// own instance id, otherwise the id the texture reports for binding; `deviceSize` takes the
// device size rather than the data size.
void FillTextureBindingInfo(TextureBindingInfo& info, Texture* texture, bool useOwnID, bool deviceSize = false);

class SharedLightData
{
public:
    // The falloff table the illumination runtime owns, shared by every light record by counted
    // reference; the last reference frees the table.
    class OndrelInputLightFalloffTable
    {
    public:
        explicit OndrelInputLightFalloffTable(void* table) : m_Table(table) {}
        virtual void ReleaseData();
        virtual ~OndrelInputLightFalloffTable() = default;
        void AddRef() { m_RefCount.fetch_add(1, std::memory_order_acq_rel); }
        void Release();
        int GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
        void* GetTable() const { return m_Table; }

    private:
        std::atomic<int32_t> m_RefCount{1};
        void* m_Table;
    };

    static constexpr int kLightEventCount = 6;

    explicit SharedLightData(MemLabelId label);
    ~SharedLightData();
    SharedLightData(const SharedLightData&) = delete;
    SharedLightData& operator=(const SharedLightData&) = delete;

    // A new record (16-byte aligned, with `label`); Release frees it with the same label.
    static SharedLightData* Create(MemLabelId label);
    void AddRef() const { m_RefCount.fetch_add(1, std::memory_order_acq_rel); }
    // Drops one reference; the thread that drops the last destroys the record.
    void Release() const;
    int GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    // Every field of `other` (reference count aside): the command-buffer lists copied, a new
    // reference to the falloff table.
    void CopyFrom(const SharedLightData& other);

    void Reset();
    void CheckConsistency();
    void Precalc();
    void ComputeFinalColor(bool linearIntensity);
    void FillShaderLightData(ShaderLightData& out) const;
    void UpdateMatrices(Transform& transform);
    void UpdateCookieBinding();
    // Takes a counted reference to the illumination runtime's falloff table when a runtime exists.
    void RefreshFalloffTable();
    // Attaches a command buffer at a light event (0 / 1 before / after the shadow map, 2 / 3
    // before / after the screen-space mask, 4 / 5 before / after each shadow-map pass), run when
    // its mask meets the pass's (point faces 1 << face, cascades 64 << cascade, spot 1024); one
    // more reference. False for an event out of range or a null buffer. Main thread.
    bool AddCommandBuffer(int event, RenderingCommandBuffer* buffer, uint32_t shadowPassMask = 0xFFFFFFFFu);
    // Releases every attached buffer of every event.
    void RemoveAllCommandBuffers();

    // (bake type, mixed lighting mode) in effect: area lights are always baked.
    LightmapBakeMode GetLightmapBakeMode() const;
    // 2 fully baked (area lights too), 1 mixed in mode 1, else 0.
    int GetBakedKind() const;

    MemLabelId m_MemLabel;
    mutable std::atomic<int32_t> m_RefCount{1};
    int32_t m_OwnerInstanceID = 0;

    ColorRGBAf m_Color{1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t m_CullingMask = 0xFFFFFFFFu;
    int32_t m_Type = kLightPoint;
    float m_Intensity = 1.0f;
    float m_Range = 10.0f;
    Vector2f m_AreaSize{1.0f, 1.0f};
    float m_SpotAngle = 30.0f;
    float m_CookieSize = 10.0f;
    float m_CotanHalfSpotAngle = 3.7320508f;
    float m_InvCosHalfSpotAngle = 1.0352762f;
    int32_t m_RenderMode = kLightRenderModeAuto;
    LightBakingOutput m_BakingOutput;
    int32_t m_Lightmapping = kLightBakeRealtime;
    bool m_HasCookie = false;
    bool m_DrawHalo = false;
    int32_t m_Cookie = 0; // instance id of the cookie texture
    TextureBindingInfo m_CookieBinding;
    float m_ColorTemperature = 6570.0f;
    bool m_UseColorTemperature = false;
    ShadowSettings m_Shadows;
    ShaderLightData m_ShaderData;
    ColorRGBAf m_FinalColor{1.0f, 1.0f, 1.0f, 1.0f};
    float m_AreaRange = 7.0533681f;
    // Command buffers per light event with their shadow pass masks (the shadow code runs them);
    // null until the first is attached.
    CommandBufferEventLists* m_CommandBuffers = nullptr;
    Matrix4x4f m_LocalToWorld;
    Matrix4x4f m_WorldToLocal;
    float m_BounceIntensity = 1.0f;
    OndrelInputLightFalloffTable* m_FalloffTable = nullptr;
};

// The illumination runtime installs the query for its falloff table (a new counted reference, or
// null); until one exists records keep the table they have.
using LightFalloffTableQuery = SharedLightData::OndrelInputLightFalloffTable* (*)();
void SetLightFalloffTableQuery(LightFalloffTableQuery query);

// Area range: sqrt(intensity / 0.005 − 1) × half the larger side; the radicand is clamped at 0 so
// that dim lights get range 0, not NaN, and a light whose larger side is not positive has range 0.
float ComputeAreaLightRange(float intensity, Vector2f areaSize);
