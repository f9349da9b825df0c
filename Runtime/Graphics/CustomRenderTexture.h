// CustomRenderTexture: a render texture whose contents a material writes, once when it is
// initialised (from a colour and optional texture, or from an initialisation material) and
// again on each update, over the whole texture or over rectangular update zones drawn as quads.
// The CustomRenderTextureManager (CustomRenderTextureManager.h) owns the updates; a texture joins
// the manager's lists when it wakes and leaves them when it is cleaned up. Its stored form is the
// render texture's followed by the update and initialisation settings and the zones. Main thread.
#pragma once

#include <cstdint>
#include <set>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"

class Material;

/// One update zone (36 bytes): centre and size in the texture's zone space, rotation in
/// degrees, the pass (-1: the texture's shader pass) and whether the other buffer is copied in
/// before it is drawn.
struct CustomRenderTextureUpdateZone
{
    float centerX = 0.5f, centerY = 0.5f, centerZ = 0.5f;
    float sizeX = 1.0f, sizeY = 1.0f, sizeZ = 1.0f;
    float rotation = 0.0f;
    int32_t passIndex = -1;
    bool needSwap = false;

    static const char* GetTypeString() { return "UpdateZone"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
static_assert(sizeof(CustomRenderTextureUpdateZone) == 36, "a zone record is 36 bytes");

/// What the manager last wrote to a texture's update material, so that an update whose values
/// have not changed (and whose material nothing else has touched since) writes nothing again.
struct CustomRenderTextureWrittenValues
{
    int32_t materialID = 0;  // 0: nothing kept
    uint32_t writeCount = 0; // the material's write count right after those writes
    Texture* self[3] = {};   // the 2D, 3D and cube self textures
    Vector4f info = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    Vector4f parameters = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    bool arrays = false; // the zone arrays of the texture's one batch
};

/// A run of zone instances drawn with one pass in one draw (at most 16).
struct CustomRenderTextureUpdateBatch
{
    int32_t pass = -1;
    int32_t zoneCount = 0;
    bool swapBefore = false;
};

enum CustomRenderTextureMode : int32_t
{
    kCustomRenderTextureOnLoad = 0,
    kCustomRenderTextureRealtime = 1, // initialisation: not queued at device start; update: periodic
    kCustomRenderTextureOnDemand = 2,
};

class CustomRenderTexture : public RenderTexture
{
public:
    typedef RenderTexture Super;

    explicit CustomRenderTexture(MemLabelId label);
    ~CustomRenderTexture() override;

    const TypeRecord* GetType() const override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    ONDREL_DECLARE_OBJECT_SERIALIZE(CustomRenderTexture)

    /// Made from code: new instance id, reset, awoken (so it is in the manager's lists).
    static CustomRenderTexture* CreateFromCode(uint32_t hideFlags);
    /// Joins the manager's list and queues itself for initialisation.
    void AfterLoad(int mode) override;
    /// Leaves the manager's lists and releases the second buffer.
    void CleanupOnMainThread() override;
    size_t GetRuntimeMemorySize() const override { return sizeof(CustomRenderTexture); }

    /// The zones change: the instance arrays and batches are rebuilt at the next bookkeeping.
    void SetUpdateZones(const CustomRenderTextureUpdateZone* zones, int count);
    const dynamic_array<CustomRenderTextureUpdateZone>& GetUpdateZones() const { return m_UpdateZones; }

    // What the manager reads and writes. The materials and the texture are held by reference, so
    // one destroyed first reads as none.
    PPtr<Material> m_UpdateMaterial;
    int32_t m_ShaderPass = 0;
    int32_t m_UpdateMaterialHash = 0;
    int32_t m_InitSource = 0; // 1: the initialisation material
    PPtr<Material> m_InitMaterial;
    int32_t m_InitMaterialHash = 0;
    int32_t m_InitializationMode = kCustomRenderTextureOnLoad;
    ColorRGBAf m_InitColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    PPtr<Texture> m_InitTexture;
    int32_t m_UpdateMode = kCustomRenderTextureOnLoad;
    float m_UpdatePeriod = 0.0f;
    float m_AccumulatedTime = 0.0f;
    int32_t m_UpdateZoneSpace = 0; // 1: pixels
    dynamic_array<CustomRenderTextureUpdateBatch> m_UpdateBatches;
    dynamic_array<Vector4f> m_ZoneCenters;
    dynamic_array<Vector4f> m_ZoneSizesAndRotations;
    dynamic_array<float> m_ZonePrimitiveIDs;
    bool m_ZonesDirty = true;
    uint32_t m_CubemapFaceMask = 0x3F;
    bool m_DoubleBuffered = false;
    int32_t m_SecondTextureID = 0; // the other buffer when double buffered (by id: the object model may destroy it first)
    RenderTexture* GetSecondTexture() const;
    bool m_WrapUpdateZones = false;
    std::set<int32_t> m_Dependencies;
    std::set<int32_t> m_Dependents;
    CustomRenderTextureWrittenValues m_Written;

private:
    dynamic_array<CustomRenderTextureUpdateZone> m_UpdateZones;
};
