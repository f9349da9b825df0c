// Per-object built-in shader state a render-loop job writes as it walks its objects: the
// light-probe proxy volume, the LOD cross-fade, the baked probe occlusion, and the seven
// spherical-harmonics vectors of probe lighting. Each cache remembers what it applied last and,
// when an object needs something else, flushes the pending batch (its nodes were set up for the
// old value) before it writes the new value into the device's built-in block. One set lives on
// each job's stack beside its draw batcher.
#pragma once

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class DrawBatcher;
class GfxDevice;
class BuiltinShaderParamValues;
struct ShaderPassContext;

// One light-probe proxy volume as the loops apply it.
struct ProbeVolumeData
{
    uint32_t shTextureID = 0;
    uint32_t occlusionTextureID = 0; // used instead for lightmap mode 4
    float texelValue = 1.0f;
    Vector3f centre{0.0f, 0.0f, 0.0f};
    Vector3f extents{0.0f, 0.0f, 0.0f};
    Matrix4x4f worldToObject;
    uint8_t worldSpace = 1;
};

// The data of a node without a volume: centre 0, infinite extents, identity, world space.
ProbeVolumeData GetDefaultProbeVolumeData();

struct ProbeVolumeStateCache
{
    int16_t lastVolumeIndex = -1;
    int32_t lastLightmapMode = 6;
    DrawBatcher* batcher = nullptr;
    // Index -1, mode 6, and the default data on the device.
    void Init(DrawBatcher* drawBatcher);
};
// Writes a volume's values (flushing the batcher first when it holds nodes).
void ApplyProbeVolumeData(ProbeVolumeStateCache& cache, const ProbeVolumeData& data, int lightmapMode, bool used);

// The 16-level quantisation of a fade's magnitude: min(floor(|f| * 16), 15) / 16, the fade
// clamped to [-1, 1] first (a script can set any value).
float QuantizeLODFade(float fade);
// -1 sets LOD_FADE_PERCENTAGE, +1 LOD_FADE_CROSSFADE, 0 neither.
void SetLODFadeKeywordState(ShaderPassContext& passContext, int sign);
// "ondrel_LODFade" = (|f|, q(f), 0, 0) and the keyword state of f's sign.
void SetLODFadeOnDevice(GfxDevice& device, ShaderPassContext& passContext, float fade);

struct LODFadeStateCache
{
    DrawBatcher* batcher = nullptr;
    float lastFade = 0.0f;
    // How many times a value was written (for the loops' statistics and tests).
    int writes = 0;
    void Init(DrawBatcher* drawBatcher);
    // Writes the fade unless it equals the last one after quantisation (positive fades) or
    // within 1e-6 (negative ones).
    void Apply(float fade);
};

struct ProbesOcclusionStateCache
{
    DrawBatcher* batcher = nullptr;
    Vector4f last{0.0f, 0.0f, 0.0f, 0.0f};
    void Init(DrawBatcher* drawBatcher);
    void Apply(const Vector4f& value);
};

// Probe lighting of one job: the spherical-harmonics value last published.
struct ProbeLightingState
{
    SphericalHarmonicsL2 cache[2];
    uint32_t counter = 0;
    void* userData = nullptr;
    ShaderPassContext* passContext = nullptr;
    void* extra = nullptr;
};
// Zeroes the state, turns LIGHTPROBE_SH off and writes an all-zero value (so "ondrel_SHC" is
// (0, 0, 0, 1)) into the main device's built-in block.
void ResetProbeLightingState(ProbeLightingState& state, void* userData, ShaderPassContext* passContext, void* extra);
// LIGHTPROBE_SH by `enable`, and the seven vectors into the block.
void SetProbeSHOnDevice(BuiltinShaderParamValues& block, ShaderPassContext& passContext, const SphericalHarmonicsL2& sh, bool enable);
// The same for the batcher's device, after drawing the nodes the batcher still holds.
void SetProbeSHForBatch(DrawBatcher& batcher, ShaderPassContext& passContext, const SphericalHarmonicsL2& sh, bool enable);
