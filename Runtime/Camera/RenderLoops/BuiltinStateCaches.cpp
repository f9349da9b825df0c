/*
 * Writes per-object shader values into the main device's built-in parameter block while a render
 * loop batches its draws. The LOD fade and occlusion caches compare a new value with the last one
 * written and return early on a match; otherwise they flush the batcher first and only then write
 * the block. Init has to run before Apply, so that the remembered value and the block agree.
 * Without a device the block writes are skipped, while the remembered values still move on.
 */
#include "Runtime/Camera/RenderLoops/BuiltinStateCaches.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Camera/RenderLoops/DrawBatcher.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// The block index of a built-in vector, looked up until the name tables know it (-1 before).
int BuiltinVectorIndex(const char* name, int& cached)
{
    if (cached < 0)
        FindBuiltinVectorParam(name, cached);
    // May still be -1 for an unknown name; WriteVector drops such a write, so callers need not
    // check.
    return cached;
}

void WriteVector(BuiltinShaderParamValues& block, int index, float x, float y, float z, float w)
{
    if (index < 0)
        return;
    block.GetWritableVectorParam(index) = BuiltinShaderVector{x, y, z, w};
    // The value went in through a reference, so the block has to be told that it changed.
    block.SetChanged(true);
}

BuiltinShaderParamValues* MainBlock()
{
    GfxDevice* device = GetGfxDevice();
    return device != nullptr ? &device->GetBuiltinParamValues() : nullptr;
}

// Has to come before the block or the pass keywords change, or the nodes still held would be drawn
// with the new value.
void FlushPending(DrawBatcher* batcher)
{
    if (batcher != nullptr && batcher->GetPendingCount() != 0)
        batcher->Flush();
}

// NaN and both zeros fall into class 0, since neither comparison holds for them.
int SignClass(float f)
{
    return f < 0.0f ? -1 : (f > 0.0f ? 1 : 0);
}

void WriteProbeVolume(BuiltinShaderParamValues& block, const ProbeVolumeData& data, int mode, bool used)
{
    static int sMin = -1;
    const int kMin = BuiltinVectorIndex("ondrel_ProbeVolumeMin", sMin);
    static int sSizeInv = -1;
    const int kSizeInv = BuiltinVectorIndex("ondrel_ProbeVolumeSizeInv", sSizeInv);
    static int sParams = -1;
    const int kParams = BuiltinVectorIndex("ondrel_ProbeVolumeParams", sParams);
    static int sWorldToObject = -1;
    if (sWorldToObject < 0)
        FindBuiltinMatrixParam("ondrel_ProbeVolumeWorldToObject", sWorldToObject);
    const int kWorldToObject = sWorldToObject;
    // Centre (0, 1, 0) with extents (2, 1, 4) gives the minimum (-2, 0, -4) and, when used, the
    // inverse full size (0.25, 0.5, 0.125).
    const Vector3f minimum = data.centre - data.extents;
    WriteVector(block, kMin, minimum.x, minimum.y, minimum.z, 0.0f);
    const Vector3f& e = data.extents;
    const float squared = e.x * e.x + e.y * e.y + e.z * e.z;
    // Infinite extents (the default data) have no usable inverse either.
    if (used && squared > 1e-10f && std::isfinite(squared))
        WriteVector(block, kSizeInv, 0.5f / e.x, 0.5f / e.y, 0.5f / e.z, 0.0f);
    else
        WriteVector(block, kSizeInv, 1.0f, 1.0f, 1.0f, 0.0f);
    if (kWorldToObject >= 0)
        block.GetWritableMatrixParam(kWorldToObject) = data.worldToObject;
    WriteVector(block, kParams, used ? 1.0f : 0.0f, data.worldSpace != 0 ? 1.0f : 0.0f, data.texelValue, 0.0f);
    // The volume's texture (its occlusion texture in mode 4) is bound by the lighting code once
    // proxy volumes exist; nothing makes one yet.
    (void)mode;
}
} // namespace

ProbeVolumeData GetDefaultProbeVolumeData()
{
    ProbeVolumeData data;
    const float inf = std::numeric_limits<float>::infinity();
    // Infinite extents make the squared length infinite, so WriteProbeVolume takes its fallback
    // and writes an inverse size of 1.
    data.extents = Vector3f(inf, inf, inf);
    data.worldToObject.SetIdentity();
    return data;
}

// Writes without flushing, so it belongs before the batcher holds nodes.
void ProbeVolumeStateCache::Init(DrawBatcher* drawBatcher)
{
    batcher = drawBatcher;
    lastVolumeIndex = -1;
    lastLightmapMode = 6;
    if (BuiltinShaderParamValues* block = MainBlock())
        WriteProbeVolume(*block, GetDefaultProbeVolumeData(), 6, false);
}

// Writes unconditionally: it neither compares with the cache's index and mode nor updates them.
void ApplyProbeVolumeData(ProbeVolumeStateCache& cache, const ProbeVolumeData& data, int lightmapMode, bool used)
{
    FlushPending(cache.batcher);
    if (BuiltinShaderParamValues* block = MainBlock())
        WriteProbeVolume(*block, data, lightmapMode, used);
}

float QuantizeLODFade(float fade)
{
    // NaN counts as 0 here; it would otherwise pass through the clamp and the floor.
    const float clamped = std::min(1.0f, std::max(-1.0f, std::isnan(fade) ? 0.0f : fade));
    // 0.5 gives level 8 and stays 0.5, 0.97 gives floor(15.52) = 15 and so 0.9375. The cap at 15
    // puts a full fade of 1 on that same top level instead of a seventeenth one.
    return std::min(std::floor(std::fabs(clamped) * 16.0f), 15.0f) / 16.0f;
}

// Each branch sets both keywords, so one left on by the previous object cannot stay on beside the
// other.
void SetLODFadeKeywordState(ShaderPassContext& passContext, int sign)
{
    ShaderKeywordSet& keywords = passContext.keywords;
    if (sign < 0)
    {
        keywords.Enable(kKeywordLODFadePercentage);
        keywords.Disable(kKeywordLODFadeCrossfade);
    }
    else if (sign > 0)
    {
        keywords.Enable(kKeywordLODFadeCrossfade);
        keywords.Disable(kKeywordLODFadePercentage);
    }
    else
    {
        keywords.Disable(kKeywordLODFadePercentage);
        keywords.Disable(kKeywordLODFadeCrossfade);
    }
}

namespace
{
// The sign is lost in the block: -0.3 writes (0.3, 0.25, 0, 0). Shaders learn the direction from
// the keywords.
void WriteLODFade(BuiltinShaderParamValues& block, float fade)
{
    static int sLODFade = -1;
    const int kLODFade = BuiltinVectorIndex("ondrel_LODFade", sLODFade);
    WriteVector(block, kLODFade, std::fabs(fade), QuantizeLODFade(fade), 0.0f, 0.0f);
}
} // namespace

// Goes round the cache: nothing is flushed and no lastFade is updated, so pending nodes have to be
// drawn beforehand.
void SetLODFadeOnDevice(GfxDevice& device, ShaderPassContext& passContext, float fade)
{
    WriteLODFade(device.GetBuiltinParamValues(), fade);
    SetLODFadeKeywordState(passContext, SignClass(fade));
}

void LODFadeStateCache::Init(DrawBatcher* drawBatcher)
{
    batcher = drawBatcher;
    lastFade = 0.0f;
    writes = 0;
    if (BuiltinShaderParamValues* block = MainBlock())
        WriteLODFade(*block, 0.0f);
}

void LODFadeStateCache::Apply(float fade)
{
    BuiltinShaderParamValues* block = MainBlock();
    if (batcher != nullptr && batcher->GetInstancingState().IsActive())
    {
        // Instanced batches carry the fade per instance: the device value is for single draws.
        if (block != nullptr)
            WriteLODFade(*block, fade);
        // No flush and no count on this path, but the fade is remembered so that the next single
        // draw compares with what the block holds.
        lastFade = fade;
        return;
    }
    // A change of sign class is written even if the magnitudes match.
    const int a = SignClass(lastFade), b = SignClass(fade);
    if (a == b)
    {
        // 0.51 after 0.55 is skipped, as both are level 8, while 0.57 is level 9 and is written. A
        // skip leaves lastFade alone, so small steps add up against the last written value until
        // one of them is applied.
        const bool same = a == 0 || (a > 0 && QuantizeLODFade(lastFade) == QuantizeLODFade(fade)) ||
                          (a < 0 && std::fabs(lastFade - fade) <= 0.000001f);
        if (same)
            return;
    }
    FlushPending(batcher);
    if (block != nullptr)
        WriteLODFade(*block, fade);
    lastFade = fade;
    ++writes;
}

void ProbesOcclusionStateCache::Init(DrawBatcher* drawBatcher)
{
    static int sOcclusion = -1;
    const int kOcclusion = BuiltinVectorIndex("ondrel_ProbesOcclusion", sOcclusion);
    batcher = drawBatcher;
    last = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    if (BuiltinShaderParamValues* block = MainBlock())
        WriteVector(*block, kOcclusion, 0.0f, 0.0f, 0.0f, 0.0f);
}

void ProbesOcclusionStateCache::Apply(const Vector4f& value)
{
    static int sOcclusion = -1;
    const int kOcclusion = BuiltinVectorIndex("ondrel_ProbesOcclusion", sOcclusion);
    const Vector4f d(value.x - last.x, value.y - last.y, value.z - last.z, value.w - last.w);
    // The squared distance is compared, so vectors less than about 0.00001 apart count as equal.
    // As last moves only with a write, a slow drift is still caught.
    if (d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w <= 1e-10f)
        return;
    last = value;
    FlushPending(batcher);
    if (BuiltinShaderParamValues* block = MainBlock())
        WriteVector(*block, kOcclusion, value.x, value.y, value.z, value.w);
}

// Does not flush; SetProbeSHForBatch does that first. The vectors are written even when the
// keyword is turned off.
void SetProbeSHOnDevice(BuiltinShaderParamValues& block, ShaderPassContext& passContext, const SphericalHarmonicsL2& sh, bool enable)
{
    static int sFirst = -1;
    const int kFirst = BuiltinVectorIndex("ondrel_SHAr", sFirst);
    if (enable)
        passContext.keywords.Enable(kKeywordLightProbeSH);
    else
        passContext.keywords.Disable(kKeywordLightProbeSH);
    Vector4f constants[SphericalHarmonicsL2::kShaderConstantCount];
    sh.GetShaderConstants(constants);
    // The seven vectors sit one after another in the block, "ondrel_SHAr" first.
    for (int i = 0; i < SphericalHarmonicsL2::kShaderConstantCount && kFirst >= 0; ++i)
        WriteVector(block, kFirst + i, constants[i].x, constants[i].y, constants[i].z, constants[i].w);
}

void SetProbeSHForBatch(DrawBatcher& batcher, ShaderPassContext& passContext, const SphericalHarmonicsL2& sh, bool enable)
{
    // Before the keyword as well as the vectors, since both belong to the nodes still pending.
    FlushPending(&batcher);
    if (BuiltinShaderParamValues* block = MainBlock())
        SetProbeSHOnDevice(*block, passContext, sh, enable);
}

void ResetProbeLightingState(ProbeLightingState& state, void* userData, ShaderPassContext* passContext, void* extra)
{
    state.userData = userData;
    state.passContext = passContext;
    state.extra = extra;
    state.cache[0].SetZero();
    state.cache[1].SetZero();
    state.counter = 0;
    SphericalHarmonicsL2 zero;
    zero.SetZero();
    BuiltinShaderParamValues* block = MainBlock();
    // Publishing needs both a pass context for the keyword and a device for the block. If either
    // is missing, only the state is reset.
    if (passContext != nullptr && block != nullptr)
        SetProbeSHOnDevice(*block, *passContext, zero, false);
}
