// The lights of the deferred paths: the list of a camera's visible lights a deferred loop draws,
// the stencil rules that keep each light to the pixels it may touch (deferred pixels, unbaked
// pixels for lights mixed with lightmaps, the layers of its culling mask, the inside of its
// volume), the choice between a screen quad and a volume mesh, and the drawing of one light with
// the deferred shading material into the emission buffer. The list, the stencil helpers and the
// light shapes are shared with the legacy deferred lighting loop. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Camera/Shadows/ShadowMapDevice.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector4.h"

class Camera;
class GfxDevice;
struct CullResults;
class Material;
class Mesh;
class RenderTexture;
struct ActiveLight;
class ActiveLights;
struct RenderSurfaceBase;
struct ShaderPassContext;
struct DeviceStencilState;

// Stencil bits of the deferred paths: the G-buffer marks every deferred pixel, unbaked objects,
// the temporary light-volume mark, and four bits for layers some light excludes.
enum DeferredStencilBits : uint32_t
{
    kDeferredStencilGBuffer = 0x80,
    kDeferredStencilUnbaked = 0x40,
    kDeferredStencilLightVolume = 0x10,
    kDeferredStencilLayerBits = 0x0F,
};

// Which layers get a stencil bit: the first four set bits of the mask (lowest first) get bits 3,
// 2, 1 and 0; every other layer -1. `count` is the number of set bits of the mask, which may be
// more than four.
struct LayerStencilTable
{
    uint32_t mask = 0;
    int count = 0;
    int8_t bits[32];
};
void BuildLayerStencilTable(uint32_t mask, LayerStencilTable& table);
// The stencil value of a layer: 1 << its bit, or 0 for a layer without one.
uint32_t LayerStencilValue(const LayerStencilTable& table, int layer);
// The layers some light does not light: the complement of the AND of the lights' non-zero
// culling masks (0 without such lights).
uint32_t ExcludedLayerMask(const ActiveLights& lights);
// The OR of the stencil values of the layers missing from a culling mask (0 for mask -1).
uint32_t LightStencilMask(uint32_t cullingMask, const LayerStencilTable& table);

// How a light is drawn: as a screen quad (directional lights and volumes crossing both clip
// planes), from inside its volume (the near plane alone is crossed: front faces, depth Greater),
// and whether its volume is first marked in the stencil.
struct DeferredLightVolume
{
    bool asQuad = false;
    bool inside = false;
    bool marked = false;
};
// `lightmapping` is the light's lightmapping value (1: the light mixes with lightmaps).
DeferredLightVolume ChooseDeferredLightVolume(int lightType, bool crossesNear, bool crossesFar, int lightmapping);

// The stencil state and reference of a light's lighting draw.
struct DeferredLightStencil
{
    uint8_t readMask = 0;
    uint8_t writeMask = 0;
    uint8_t operation = 0; // pass, fail and depth-fail: 0 keep, 1 zero
    int reference = 0;
};
DeferredLightStencil ComputeDeferredLightStencil(uint32_t lightStencilMask, int lightmapping, bool marked);

// The stencil reference of a G-buffer object: deferred, unbaked, its layer's bit and the stencil
// reference the material's pass asked for.
inline int DeferredObjectStencilReference(bool unbaked, uint32_t layerValue, int passReference)
{
    return static_cast<int>(kDeferredStencilGBuffer | (unbaked ? kDeferredStencilUnbaked : 0u) | layerValue) | passReference;
}

// A light's shadow type for the deferred light: soft becomes hard under quality shadows 1; local
// lights cast none when the build has no local-light shadows; quality shadows 0 casts none.
int DeferredLightShadowType(int lightShadowType, bool directional, bool localLightShadows, int qualityShadows);

// A spot or point light is drawn only with a positive, finite range: "1/range²" of a zero range
// is infinite and a NaN range poisons every constant of the pass.
bool DeferredLightRangeUsable(int lightType, float range);

// One light of the list: its record in the culling output.
struct DeferredLightRecord
{
    const ActiveLight* light = nullptr;
};

struct DeferredLightList
{
    DeferredLightList();
    dynamic_array<DeferredLightRecord> lights;
    DeferredLightRecord mainLight;
    bool hasMainLight = false;
};
// The visible lights other than the main light, then the main light apart. A shadowed light's map
// is rendered when the light is drawn (the shadow source above).
void BuildDeferredLightList(DeferredLightList& list, const ActiveLights& lights, const AABB* receiverBounds);
void ReleaseDeferredLightList(DeferredLightList& list);

// The state the deferred lights read, from the loop that draws them.
struct DeferredLightsSetup
{
    Camera* camera = nullptr;
    Material* material = nullptr; // the deferred shading material (pass 0 lights)
    RenderTexture* emission = nullptr; // null: the camera's own target (HDR)
    RenderSurfaceBase* emissionColor = nullptr;
    RenderSurfaceBase* depth = nullptr;
    RenderTexture* normals = nullptr; // G-buffer target 2
    const LayerStencilTable* layerTable = nullptr;
    Vector4f lightmapFade;
    bool hdr = false;
    int shadowmaskMode = 0;
    CullResults* results = nullptr; // the camera's culling, for the shadowed lights' maps (null: none)
};

// Where a shadowed light's map comes from: the shadow system's entry for a light of a culled
// camera (`RenderLightShadowMap`) unless a test installs its own. False, with `out` empty, draws
// the light unshadowed. Returns the previous source.
using DeferredShadowMapSource = bool (*)(CullResults& results, const ActiveLight& light, ShaderPassContext& passContext, LightShadowMap& out);
DeferredShadowMapSource SetDeferredShadowMapSource(DeferredShadowMapSource source);

// One light's shadow map while its light pass draws, for both deferred paths: `Render` draws the
// map of a directional, spot or point light whose shadows the quality level allows and loads what
// the light pass's shadow variant reads (the pass context's "_ShadowMapTexture"; for a point
// light's cube map also "_LightPositionRange" and "_LightProjectionParams", the faces' projection
// its depths are compared in); the device's viewport and matrices come back after it, its target
// does not. The scope's end releases the map and clears its keywords.
class DeferredLightShadowScope
{
public:
    DeferredLightShadowScope() = default;
    DeferredLightShadowScope(const DeferredLightShadowScope&) = delete;
    DeferredLightShadowScope& operator=(const DeferredLightShadowScope&) = delete;
    ~DeferredLightShadowScope();
    // True when a map was drawn (the light's shadow keywords are on then).
    bool Render(CullResults* results, const ActiveLight& light, ShaderPassContext& passContext);

private:
    LightShadowMap m_Map;
    ShaderPassContext* m_PassContext = nullptr;
};

// Draws every light of the list into the emission buffer, the main light last, between the
// camera's command buffers of events 6 and 7.
void RenderDeferredLights(const DeferredLightsSetup& setup, const DeferredLightList& list, ShaderPassContext& passContext);
// One light (nothing for a spot or point light whose range is not usable).
void RenderDeferredLight(const DeferredLightsSetup& setup, const ActiveLight& light, ShaderPassContext& passContext);

// Marks a light volume in the stencil with the stencil-write material (colour writes off): the
// light-volume bit flips where the volume's surface lies in front of the scene.
void MarkLightVolumeStencil(GfxDevice& device, ShaderPassContext& passContext, uint32_t lightStencilMask, int baseReference);
void RestoreColorWrites(GfxDevice& device);
// Draws a light's shape with the pass applied last (`channels`: what its program reads): screen quads (one per eye under
// single-pass stereo), the pyramid for a spot light, the icosphere or icosahedron for a point light.
void DrawLightShape(GfxDevice& device, Camera& camera, const ActiveLight& light, bool asQuad, uint32_t channels);
// One quad over a normalised screen rectangle at a camera-space depth; its normals carry the
// camera-space positions of the corners.
void DrawScreenRectQuad(GfxDevice& device, Camera& camera, const Rectf& rect, float depth, uint32_t channels);

// The volume meshes, from the built-in resources, looked up again when an id no longer resolves
// (null when the resources do not hold them).
Mesh* GetDeferredLightMesh(int which); // 0 icosahedron, 1 icosphere, 2 pyramid

// A test's view of what the lights pass draws: called for each light as its pass is applied,
// with its volume choice and stencil. Returns the previous hook (null: none).
using DeferredLightDrawHook = void (*)(const ActiveLight& light, const DeferredLightVolume& volume, const DeferredLightStencil& stencil);
DeferredLightDrawHook SetDeferredLightDrawHook(DeferredLightDrawHook hook);
