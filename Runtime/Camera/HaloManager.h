// HaloManager: glow sprites around lights. One record per halo (insertion order, handles from
// 1 up); all halos of a camera (or an eye) are built by geometry jobs, 64 halos a job, into one
// triangle strip of the device's dynamic buffer and drawn in one call with the graphics
// settings' light-halo shader. Records change on the main thread only; the jobs read copies.
#pragma once

#include <cstdint>

#include "Runtime/Camera/ScreenSpaceVertex.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

class Material;
class Transform;
struct CullResults;
struct ShaderPassContext;

struct HaloRecord
{
    int32_t transform = 0;            // instance id of the transform followed (0: none)
    Vector3f position = {0, 0, 0};    // world position, refreshed at each render
    Vector3f viewPosition = {0, 0, 0}; // camera-space position, refreshed at each render
    ColorRGBA32 color = ColorRGBA32(0, 0, 0, 255);
    float size = 1.0f; // half extent in world units
    int32_t handle = 0;
    uint32_t layerMask = 1;
    int32_t systemIndex = 0;
};

// Halos per geometry job and vertices per halo.
inline constexpr int kHalosPerJob = 64;
inline constexpr int kHaloVertexCount = 21;

/// The colour a halo at view depth z with size s is drawn with (the fade as it nears the camera);
/// `linear` decodes R, G, B from gamma afterwards.
ColorRGBA32 HaloColorAtDepth(ColorRGBA32 color, float z, float size, bool linear);
/// The 21 strip vertices of one halo around camera-space centre c (screen fan).
void BuildHaloScreenFan(const Vector3f& c, float size, ColorRGBA32 color, ScreenSpaceVertex* out);
/// The same in world space, facing `cameraPosition` (stereo cameras).
void BuildHaloWorldFan(const Vector3f& position, const Vector3f& cameraPosition, float size, ColorRGBA32 color, ScreenSpaceVertex* out);

class HaloManager
{
public:
    HaloManager();
    ~HaloManager();
    HaloManager(const HaloManager&) = delete;
    HaloManager& operator=(const HaloManager&) = delete;

    /// A new record; its handle is the last record's + 1 (1 for the first).
    int32_t AddHalo(int32_t systemIndex);
    /// Erases the first record with the handle (later records move down); nothing when none.
    void RemoveHalo(int32_t handle);
    /// The record with the handle, or null.
    HaloRecord* FindHalo(int32_t handle);
    void SetHaloTransform(HaloRecord& record, Transform* transform);
    const dynamic_array<HaloRecord>& GetRecords() const { return m_Records; }

    /// Records exist and the cull carries no replacement shader.
    bool HasHalosToDraw(const CullResults& results) const;
    /// Draws the halos visible from the render manager's current camera through `worldToCamera`.
    void RenderHalos(const CullResults& results, ShaderPassContext& passContext, const Matrix4x4f& worldToCamera);

    /// What the last RenderHalos scheduled (for tests and statistics): the vertex count of each
    /// geometry job, and the draw calls issued.
    const dynamic_array<uint32_t>& GetLastJobVertexCounts() const { return m_LastJobVertexCounts; }
    int GetLastDrawCount() const { return m_LastDrawCount; }

private:
    Material* GetMaterial();

    dynamic_array<HaloRecord> m_Records;
    int32_t m_MaterialID = 0;
    dynamic_array<uint32_t> m_LastJobVertexCounts;
    int m_LastDrawCount = 0;
};

/// The render manager's halo manager (made with it, destroyed with it).
HaloManager* GetHaloManager();
void CreateHaloManager();
void DestroyHaloManager();
