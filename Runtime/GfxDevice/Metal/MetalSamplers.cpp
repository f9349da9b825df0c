/*
 * Binds textures and sampler states to the vertex, fragment and compute stages. Each texture
 * record carries its sampler settings as a small key, and GetSamplerState turns a key into a Metal
 * sampler once and caches it. BindTextureMetal notes ids and keys per stage in m_TextureBindings,
 * which lets it skip render bindings that are already in place. RebindAllTextures replays those
 * notes on another render encoder, as a new Metal encoder starts without bindings.
 */
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"

#include <algorithm>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace MetalSamplersDetail
{
// Returns raw MTLSamplerAddressMode values; any wrap value other than 0 and 1 ends up as mirror
// repeat.
uint32_t AddressModeOf(uint8_t wrap)
{
    switch (wrap)
    {
        case 0: return 2; // repeat
        case 1: return 0; // clamp to edge
        default: return 3; // mirror and mirror once: mirror repeat
    }
}
} // namespace MetalSamplersDetail

// The cache owns the returned state, so the pointer holds only until ClearSamplerCache. A null
// result is cached as well: after a failure the same key gives null until the cache is cleared.
MTLSamplerState* GfxDeviceMetal::GetSamplerState(const MetalSamplerKey& key)
{
    auto found = m_TextureBindings.samplers.find(key);
    if (found != m_TextureBindings.samplers.end())
        return found->second.Get();
    NSRef<MTLSamplerState> state;
    if (MTLClassNamed("MTLSamplerDescriptor") != nullptr)
    {
        NSRef<MTLSamplerDescriptor> d = MakeNSRef<MTLSamplerDescriptor>();
        const uint8_t filter = key.bytes[MetalSamplerKey::kFilter];
        // Filter 0 takes the nearest texel, 1 and 2 interpolate within a level, and only 2 also
        // blends between mip levels. Filter 1 therefore gives linear min and mag with the nearest
        // mip.
        d->minFilter = d->magFilter = filter == 0 ? 0u : 1u;
        d->mipFilter = filter == 2 ? 2u : 1u;
        d->sAddressMode = MetalSamplersDetail::AddressModeOf(key.bytes[MetalSamplerKey::kWrapU]);
        d->tAddressMode = MetalSamplersDetail::AddressModeOf(key.bytes[MetalSamplerKey::kWrapV]);
        d->rAddressMode = MetalSamplersDetail::AddressModeOf(key.bytes[MetalSamplerKey::kWrapW]);
        const uint8_t anisotropy = key.bytes[MetalSamplerKey::kAnisotropy];
        // Metal accepts 1 to 16 here. Zero leaves the descriptor's default, and 20 is cut to 16.
        if (anisotropy != 0)
            d->maxAnisotropy = std::min<uint32_t>(anisotropy, 16);
        d->label = Format("Sampler_flt%i_wrap%i%i%i", int(filter), int(key.bytes[MetalSamplerKey::kWrapU]),
            int(key.bytes[MetalSamplerKey::kWrapV]), int(key.bytes[MetalSamplerKey::kWrapW])).c_str();
        state = m_Device->NewSamplerStateWithDescriptor(d.Get());
    }
    // Taken before the move, which hands the reference to the cache.
    MTLSamplerState* result = state.Get();
    m_TextureBindings.samplers.emplace(key, std::move(state));
    return result;
}

void GfxDeviceMetal::ClearSamplerCache()
{
    // The binding tables hold keys, not sampler pointers, so RebindAllTextures can make the states
    // anew after this.
    m_TextureBindings.samplers.clear();
}

// Stands in for a valid texture id that has no record. It is created on first use; if that fails,
// the record has no texture and the next call tries again.
const TextureRecordMetal& GfxDeviceMetal::GetFallbackTextureRecord()
{
    MetalTextureBindings& b = m_TextureBindings;
    if (!b.fallbackTexture)
    {
        MTLTextureDescriptor d;
        d.textureType = MTLTextureType2D;
        d.pixelFormat = MTLPixelFormatRGBA8Unorm;
        d.width = d.height = 4;
        d.mipmapLevelCount = 1;
        b.fallbackTexture = m_Device->NewTextureWithDescriptor(&d);
        if (b.fallbackTexture)
        {
            // 4 rows of 4 pixels at 4 bytes each: 16 bytes per row, 64 in all.
            const uint8_t transparentBlack[64] = {};
            b.fallbackTexture->ReplaceRegion(MTLRegionMake2D(0, 0, 4, 4), 0, 0, transparentBlack, 16, 64);
        }
        b.fallbackRecord.texture = b.fallbackTexture;
        // Zeros every key byte, then sets point filtering and clamp to edge on all three axes.
        std::fill(std::begin(b.fallbackRecord.samplerKey), std::end(b.fallbackRecord.samplerKey), uint8_t(0));
        b.fallbackRecord.samplerKey[MetalSamplerKey::kFilter] = 0;
        b.fallbackRecord.samplerKey[MetalSamplerKey::kWrapU] = 1;
        b.fallbackRecord.samplerKey[MetalSamplerKey::kWrapV] = 1;
        b.fallbackRecord.samplerKey[MetalSamplerKey::kWrapW] = 1;
    }
    return b.fallbackRecord;
}

// Changes only the record. A texture that is already bound gets the new sampler at its next
// BindTextureMetal call, where the changed key no longer equals the noted one. An id without a
// record is ignored.
void GfxDeviceMetal::SetTextureParams(TextureID texture, const GfxTextureSamplingParams& params)
{
    TextureRecordMetal* record = FindTextureRecordMetal(texture);
    if (record == nullptr)
        return;
    record->samplerKey[MetalSamplerKey::kFilter] = uint8_t(params.filterMode);
    record->samplerKey[MetalSamplerKey::kWrapU] = uint8_t(params.wrapU);
    record->samplerKey[MetalSamplerKey::kWrapV] = uint8_t(params.wrapV);
    record->samplerKey[MetalSamplerKey::kWrapW] = uint8_t(params.wrapW);
    record->samplerKey[MetalSamplerKey::kAnisotropy] = uint8_t(params.anisotropy);
    // Bit 0 is set for shadow sampling mode 0 and cleared for the others; the remaining flag bits
    // are left alone.
    if (params.shadowSamplingMode == 0)
        record->samplerKey[MetalSamplerKey::kFlags] |= 1u;
    else
        record->samplerKey[MetalSamplerKey::kFlags] &= uint8_t(~1u);
}

// Without an open render encoder the vertex and fragment bindings are only noted, to be issued by
// RebindAllTextures.
void GfxDeviceMetal::SetTextures(int stage, int count, const GfxTextureParam* textures)
{
    if (textures == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        BindTextureMetal(stage, textures[i].bindPoint, textures[i].samplerBindPoint, textures[i].textureID, m_Context.GetRenderEncoder());
}

// A negative samplerIndex binds the texture alone, which is why only its upper limit is checked.
// `encoder` serves the vertex and fragment stages and may be null; compute uses the context's own
// compute encoder.
void GfxDeviceMetal::BindTextureMetal(int stage, int textureIndex, int samplerIndex, TextureID id, MTLRenderCommandEncoder* encoder)
{
    MetalTextureBindings& b = m_TextureBindings;
    if (stage < MetalTextureBindings::kStageCompute || stage > MetalTextureBindings::kStageFragment)
        return;
    if (textureIndex < 0 || textureIndex >= MetalTextureBindings::kTextureSlots || samplerIndex >= MetalTextureBindings::kSamplerSlots)
    {
        ErrorString(Format("Metal: texture index %d or sampler index %d is outside the %d texture and %d sampler slots", textureIndex,
            samplerIndex, MetalTextureBindings::kTextureSlots, MetalTextureBindings::kSamplerSlots));
        return;
    }
    const TextureRecordMetal* record = FindTextureRecordMetal(id);
    if (record == nullptr)
    {
        // An invalid id leaves the slot as it was, while a valid id without a record gets the
        // fallback texture.
        if (!id.IsValid())
            return;
        record = &GetFallbackTextureRecord();
    }
    const MetalSamplerKey key = MetalSamplerKey::FromRecord(*record);
    // Compute bindings are issued on every call, without comparing to the noted ones, because
    // RebindAllTextures does not replay this stage.
    if (stage == MetalTextureBindings::kStageCompute)
    {
        MTLComputeCommandEncoder* compute = m_Context.GetComputeEncoder();
        if (compute != nullptr)
            compute->SetTexture(record->texture.Get(), uint32_t(textureIndex));
        b.boundTextures[stage][textureIndex] = id;
        if (samplerIndex >= 0)
        {
            MTLSamplerState* sampler = GetSamplerState(key);
            if (compute != nullptr)
                compute->SetSamplerState(sampler, uint32_t(samplerIndex));
            b.boundSamplers[stage][samplerIndex] = key;
        }
        return;
    }
    const bool vertex = stage == MetalTextureBindings::kStageVertex;
    if (b.boundTextures[stage][textureIndex] != id)
    {
        if (encoder != nullptr)
        {
            if (vertex)
                encoder->SetVertexTexture(record->texture.Get(), uint32_t(textureIndex));
            else
                encoder->SetFragmentTexture(record->texture.Get(), uint32_t(textureIndex));
        }
        // Noted even without an encoder, so that the next RebindAllTextures issues it.
        b.boundTextures[stage][textureIndex] = id;
    }
    // Tested apart from the texture, since the same texture can return with changed sampling
    // parameters and a new texture can share the old key.
    if (samplerIndex < 0 || b.boundSamplers[stage][samplerIndex] == key)
        return;
    MTLSamplerState* sampler = GetSamplerState(key);
    if (encoder != nullptr)
    {
        if (vertex)
            encoder->SetVertexSamplerState(sampler, uint32_t(samplerIndex));
        else
            encoder->SetFragmentSamplerState(sampler, uint32_t(samplerIndex));
    }
    b.boundSamplers[stage][samplerIndex] = key;
}

void GfxDeviceMetal::RebindAllTextures(MTLRenderCommandEncoder* encoder)
{
    if (encoder == nullptr)
        return;
    MetalTextureBindings& b = m_TextureBindings;
    for (int stage = MetalTextureBindings::kStageVertex; stage <= MetalTextureBindings::kStageFragment; ++stage)
        for (int i = 0; i < MetalTextureBindings::kTextureSlots; ++i)
        {
            // A reference into the table: when the record is gone the slot is emptied, so binding
            // that id later is not skipped as already done.
            TextureID& id = b.boundTextures[stage][i];
            if (!id.IsValid())
                continue;
            const TextureRecordMetal* record = FindTextureRecordMetal(id);
            if (record == nullptr)
            {
                id = TextureID();
                continue;
            }
            if (stage == MetalTextureBindings::kStageVertex)
                encoder->SetVertexTexture(record->texture.Get(), uint32_t(i));
            else
                encoder->SetFragmentTexture(record->texture.Get(), uint32_t(i));
        }
    // Sets every sampler slot of both stages, also those that no texture has used, from the key
    // the table holds for it.
    for (int i = 0; i < MetalTextureBindings::kSamplerSlots; ++i)
    {
        encoder->SetVertexSamplerState(GetSamplerState(b.boundSamplers[MetalTextureBindings::kStageVertex][i]), uint32_t(i));
        encoder->SetFragmentSamplerState(GetSamplerState(b.boundSamplers[MetalTextureBindings::kStageFragment][i]), uint32_t(i));
    }
}
