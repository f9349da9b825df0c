// Forward light set-up for one renderer: which of the camera's active lights are drawn per pixel,
// which per vertex and which fold into the renderer's SH, with a smooth hand-over at the pixel
// light budget; the light falloff curve; and the per-vertex light values shaders receive.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/Lighting/ActiveLights.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/SphericalHarmonics.h"

class GfxDevice;
struct RectInt;
struct ShaderKeywordSet;
struct ShaderPassContext;

// 1/(25x + 1) of x = squared distance over squared range, faded to 0 between 0.64000005 and 1.
float LightAttenuationCurve(float x);
// 1/(25/range² × d² + 1) per lane.
void LightAttenuationFactor4(const float squaredDistances[4], const float squaredRanges[4], float out[4]);
// 0 automatic, +1000 important, −1000 not important.
float GetRenderModeImportanceBias(int renderMode);

// One renderer's entry of its light list, sorted by decreasing importance.
struct LightListEntry
{
    uint32_t activeLightIndex;
    float importance;
};

enum ForwardLightsFlags : uint8_t
{
    kForwardDropNonPixelLights = 1, // lights beyond the pixel budget are dropped
    kForwardVertexLitMode = 2,
    kForwardNoPixelLights = 32,
    kForwardOnlyMainLight = 64,
};

struct ForwardLightsSettings
{
    uint8_t flags = 0;
    int pixelLightCount = 4;
    SphericalHarmonicsL2 ambientSH{};
};

// The renderer as the set-up sees it.
struct ForwardLightsRenderer
{
    uint32_t layer = 0;
    Vector3f center;
    Vector3f extents;
    // What light probes give the renderer (read when the settings light it by probes): its
    // probe SH when its light-probe usage is 1 (blended probes) or 2 (a proxy volume), and the
    // probe occlusion of up to 4 baked lights by their probe-occlusion index.
    uint32_t lightProbeUsage = 0;
    SphericalHarmonicsL2 probeSH{};
    float probeOcclusion[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

// Settings flags 3 and 4: the renderer is lit by light probes.
inline bool IsLitByLightProbes(uint8_t flags)
{
    return (flags & (8 | 16)) != 0;
}

// The probe occlusion of a light for a renderer: 1 for a light without a probe-occlusion index,
// else the renderer's sample for that index plus `offset`, within [0, 1].
float ComputeLightProbeOcclusion(const ActiveLight& light, const ForwardLightsRenderer& renderer, float offset);

// Header of one block; the light pointers (additional lights, then vertex lights) and their
// occlusion values follow it in the buffer.
struct ForwardLightsBlock
{
    SphericalHarmonicsL2 sh;
    uint32_t probeMode = 0;
    const ActiveLight* mainLight = nullptr;
    float mainLightOcclusion = 1.0f;
    int32_t additionalLightCount = 0;
    int32_t vertexLightCount = 0;
    float lastAdditionalBlend = 1.0f;
    float lastVertexBlend = 1.0f;

    static constexpr int kMaxLights = 64;
    const ActiveLight* const* GetLights() const { return reinterpret_cast<const ActiveLight* const*>(this + 1); }
    const float* GetOcclusion() const { return reinterpret_cast<const float*>(GetLights() + additionalLightCount + vertexLightCount); }
};

// What BuildForwardLightsBlock answers when it could not get the memory for a block.
inline constexpr size_t kForwardLightsBlockFailed = ~size_t{0};

// Appends one block to buffer and returns its offset there; kForwardLightsBlockFailed (logged, the
// buffer unchanged) when the buffer could not grow. `occlusionOffset` is added to the probe
// occlusion samples of a renderer lit by probes.
size_t BuildForwardLightsBlock(dynamic_array<uint8_t>& buffer, const LightListEntry* list, int count, const ActiveLights& lights,
    const ForwardLightsRenderer& renderer, bool excludeOffScreen, const ForwardLightsSettings& settings, float occlusionOffset = 0.0f);

// Adds one light to an SH as a directional light (local lights attenuated at the renderer).
void AddLightToSH(const Vector3f& rendererCenter, const Vector3f& rendererExtents, const ActiveLight& light,
    SphericalHarmonicsL2& sh, float weight);

// Up to 8 per-vertex lights into the device's built-in values (view space); with `keywords` the
// light-type keywords are set for them.
void SetupVertexLights(GfxDevice& device, const Matrix4x4f& view, int count, const ShaderLightData* lights,
    ShaderKeywordSet* keywords = nullptr);
// The vertex-lit passes: the block's vertex lights (colour × fade × occlusion) through
// SetupVertexLights, in the space of the device's view matrix.
void SetupVertexLitLights(GfxDevice& device, const ForwardLightsBlock& block, ShaderKeywordSet& keywords);

// Before a base pass: the four vertex lights and "VERTEXLIGHT_ON", then the main light (position,
// world-to-light matrix, type keyword, colour and cookie into the pass's "_LightTexture0").
void SetupForwardBaseLights(GfxDevice& device, const ForwardLightsBlock& block, ShaderPassContext& pass,
    const TextureBindingInfo& defaultSpotTexture, const TextureBindingInfo& defaultPointTexture);
// Before an additive pass for one light; `fade` scales its colour.
void SetupForwardAddLight(GfxDevice& device, const SharedLightData& light, ShaderPassContext& pass, const TextureBindingInfo& cookie,
    const TextureBindingInfo& defaultSpotTexture, const TextureBindingInfo& defaultPointTexture, float fade);
// "ondrel_WorldToLight" of a point, spot or cookie-carrying directional light; nothing otherwise.
void ComputeWorldToLightMatrix(GfxDevice& device, const SharedLightData& light);
// Exactly one of the five light-type keywords, or none for an area light.
void SetLightTypeKeyword(const SharedLightData& light, ShaderKeywordSet& keywords);

// Restricts an additive pass to the light's screen rectangle (viewport units per eye).
// `singlePassStereo` is the device's mode (0 none, 1 side by side): in single-pass stereo both
// eyes' rectangles are united.
void SetLightScissorRect(GfxDevice& device, const Rectf rects[2], bool useCurrentEye, const RectInt& viewport, bool addViewportOffset,
    int targetWidth, int singlePassStereo);
void ToggleLightScissor(GfxDevice& device, bool enable, const RectInt& rect);
