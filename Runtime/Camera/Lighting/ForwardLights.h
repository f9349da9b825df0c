// Forward light set-up for one renderer: which of the camera's active lights are drawn per pixel,
// which per vertex and which fold into the renderer's SH, with a smooth hand-over at the pixel
// light budget; the light falloff curve; and the per-vertex light values shaders receive.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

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

// BuildForwardLightsBlock for every list and settings, out of line.
size_t BuildForwardLightsBlockOutOfLine(dynamic_array<uint8_t>& buffer, const LightListEntry* list, int count, const ActiveLights& lights,
    const ForwardLightsRenderer& renderer, bool excludeOffScreen, const ForwardLightsSettings& settings, float occlusionOffset);

namespace ForwardLightsDetail
{
// The settings flags of the common block, which is built inline: lights beyond the pixel budget
// dropped, per-pixel lights allowed, the ambient SH, neither vertex-lit nor main-light-only mode.
inline constexpr uint8_t kPixelOnlyFlagsMask =
    kForwardDropNonPixelLights | kForwardVertexLitMode | 8 | 16 | kForwardNoPixelLights | kForwardOnlyMainLight;

// The room a block of `count` entries asks for: the header and one light more than the list (the
// boundary light a vertex light too), rounded to 16 bytes.
inline size_t ForwardLightsBlockRoom(size_t roomLights)
{
    return (sizeof(ForwardLightsBlock) + roomLights * (sizeof(const ActiveLight*) + sizeof(float)) + 15) & ~size_t{15};
}

// The walk of the common block over a list: which entries become the main light and which are
// drawn per pixel, with the entry at the budget's boundary.
struct PixelOnlyWalk
{
    const ActiveLight* all;
    const ActiveLight** out; // the next per-pixel light's place
    const ActiveLight* mainLight = nullptr;
    // The index no longer listed: the camera's first light once it is the main light.
    uint32_t skipIndex = ~0u;
    const LightListEntry* boundary = nullptr;

    // From `at` on, with the budget open (until `out` reaches `budgetEnd`) or full and a main light
    // still wanted or not, up to and including the entry that changes either; returns the next.
    template <bool kBudgetOpen, bool kSearchMain>
    const LightListEntry* Run(const LightListEntry* at, const LightListEntry* end, const ActiveLight** budgetEnd)
    {
        for (; at != end; ++at)
        {
            const uint32_t index = at->activeLightIndex;
            // While there is no main light nothing is skipped.
            if (!kSearchMain && __builtin_expect(index == skipIndex, 0))
                continue;
            const ActiveLight* const light = all + index;
            const int32_t renderMode = light->renderMode;
            // A main light is found once a frame at most: the walk is laid out for the entries that are not one.
            if (kSearchMain &&
                __builtin_expect(light->type == kLightDirectional && renderMode != kLightRenderModeNotImportant && !light->hasCookie, 0))
            {
                // A directional light without a cookie that is not unimportant becomes the main light.
                mainLight = light;
                skipIndex = index == 0 ? 0u : ~0u;
                return at + 1;
            }
            if (kBudgetOpen)
            {
                // Every light that is not unimportant is drawn per pixel until the budget is full.
                if (__builtin_expect(renderMode == kLightRenderModeNotImportant, 0))
                    continue;
                *out++ = light;
                if (out == budgetEnd)
                {
                    if (renderMode != kLightRenderModeImportant)
                        boundary = at;
                    return at + 1;
                }
            }
            else if (__builtin_expect(renderMode == kLightRenderModeImportant, 0))
                *out++ = light;
        }
        return at;
    }
};

// The common block into a buffer that has its room (`roomBytes` past its end), with the same bytes
// as the general builder gives for these settings. The walk runs in phases (the budget open or
// full, a main light wanted or found), each a loop of its own, so that an entry costs its index,
// its render mode and, while there is no main light, its type; no vertex or SH state.
[[gnu::always_inline]] inline size_t BuildPixelOnlyForwardLightsBlock(dynamic_array<uint8_t>& buffer, const LightListEntry* list, int count,
    const ActiveLights& lights, const ForwardLightsRenderer& renderer, const ForwardLightsSettings& settings)
{
    const size_t offset = buffer.size();
    uint8_t* const at = buffer.data() + offset;
    const ActiveLight** const pointers = reinterpret_cast<const ActiveLight**>(at + sizeof(ForwardLightsBlock));
    const ActiveLight* const all = lights.m_Lights.data();
    PixelOnlyWalk walk{all, pointers};
    if (lights.m_HasMainLight && !lights.m_Lights.empty() && (all->cullingMask & (1u << renderer.layer)) != 0 && !all->hasCookie)
    {
        walk.mainLight = all;
        walk.skipIndex = 0;
    }
    // The budget is full once `out` reaches its end; one beyond the list never fills, as the
    // room's spare place is never reached.
    const int budget = settings.pixelLightCount < 0 ? 0 : settings.pixelLightCount > count ? count + 1 : settings.pixelLightCount;
    const ActiveLight** const budgetEnd = pointers + budget;
    const LightListEntry* const end = list + count;
    for (const LightListEntry* entry = list; entry != end;)
    {
        if (walk.out < budgetEnd)
            entry = walk.mainLight != nullptr ? walk.Run<true, false>(entry, end, budgetEnd) : walk.Run<true, true>(entry, end, budgetEnd);
        else
            entry = walk.mainLight != nullptr ? walk.Run<false, false>(entry, end, budgetEnd) : walk.Run<false, true>(entry, end, budgetEnd);
    }
    const size_t lightCount = static_cast<size_t>(walk.out - pointers);

    // The hand-over at the budget.
    float blend = 1.0f;
    const LightListEntry* const boundary = walk.boundary;
    if (boundary != nullptr && boundary != list && boundary + 1 != end)
    {
        const float diff = boundary[-1].importance - boundary[1].importance;
        if (diff < 1000.0f)
            blend = std::min(std::max((boundary->importance - boundary[1].importance) / (diff + 0.001f), 0.0f), 1.0f);
    }
    new (at) ForwardLightsBlock{settings.ambientSH, (settings.flags >> 2) & 7u, walk.mainLight, 1.0f, static_cast<int32_t>(lightCount), 0,
        blend, 1.0f};
    constexpr size_t kHeaderEnd = offsetof(ForwardLightsBlock, lastVertexBlend) + sizeof(float);
    std::memset(at + kHeaderEnd, 0, sizeof(ForwardLightsBlock) - kHeaderEnd);
    // Occlusion 1 (none computed), written in whole groups of four, the first whatever the count:
    // the last group reaches at most 16 bytes past the pointers and 12 past the values, which the
    // zeroed padding after them covers or the trim drops (the room holds the header, one light
    // more than the block and its rounding).
    static constexpr float kOnes[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float* const occlusion = reinterpret_cast<float*>(pointers + lightCount);
    std::memcpy(occlusion, kOnes, sizeof(kOnes));
    for (size_t i = 4; i < lightCount; i += 4)
        std::memcpy(occlusion + i, kOnes, sizeof(kOnes));
    const size_t bytes = sizeof(ForwardLightsBlock) + lightCount * (sizeof(const ActiveLight*) + sizeof(float));
    // The padding to 16 bytes is at most 12.
    std::memset(at + bytes, 0, 12);
    buffer.resize_uninitialized(offset + ((bytes + 15) & ~size_t{15}));
    return offset;
}
} // namespace ForwardLightsDetail

// Appends one block to buffer and returns its offset there; kForwardLightsBlockFailed (logged, the
// buffer unchanged) when the buffer could not grow. `occlusionOffset` is added to the probe
// occlusion samples of a renderer lit by probes. The common block (lights beyond the budget
// dropped, no probes, all of the list) is built inline when the buffer has its room.
[[gnu::always_inline]] inline size_t BuildForwardLightsBlock(dynamic_array<uint8_t>& buffer, const LightListEntry* list, int count, const ActiveLights& lights,
    const ForwardLightsRenderer& renderer, bool excludeOffScreen, const ForwardLightsSettings& settings, float occlusionOffset = 0.0f)
{
    if (!excludeOffScreen && count >= 0 &&
        (settings.flags & ForwardLightsDetail::kPixelOnlyFlagsMask) == kForwardDropNonPixelLights &&
        buffer.capacity() - buffer.size() >= ForwardLightsDetail::ForwardLightsBlockRoom(static_cast<size_t>(count) + 1))
        return ForwardLightsDetail::BuildPixelOnlyForwardLightsBlock(buffer, list, count, lights, renderer, settings);
    return BuildForwardLightsBlockOutOfLine(buffer, list, count, lights, renderer, excludeOffScreen, settings, occlusionOffset);
}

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
