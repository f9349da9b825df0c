// Sampler keys and the per-device texture binding record of the Metal backend: the cache of
// immutable sampler states (one per distinct key for the device's life), the texture ids and
// sampler keys bound per stage (what the current render encoder has), and the 4x4
// transparent-black fallback texture that stands in for ids without a texture. Device thread.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>

#include "Platform/Metal/MTLDevice.h"
#include "Runtime/GfxDevice/Metal/MetalTextures.h"

/// The 12 sampler bytes of a texture record: 4 reserved, filter, wrap U, V, W, anisotropy, flags, 2 reserved.
struct MetalSamplerKey
{
    uint8_t bytes[12] = {};

    enum : int
    {
        kFilter = 4,
        kWrapU = 5,
        kWrapV = 6,
        kWrapW = 7,
        kAnisotropy = 8,
        kFlags = 9,
    };

    static MetalSamplerKey FromRecord(const TextureRecordMetal& record)
    {
        MetalSamplerKey key;
        std::memcpy(key.bytes, record.samplerKey, sizeof(key.bytes));
        return key;
    }
    uint32_t Word(int i) const
    {
        uint32_t w;
        std::memcpy(&w, bytes + 4 * i, 4);
        return w;
    }
    bool operator==(const MetalSamplerKey& o) const { return std::memcmp(bytes, o.bytes, sizeof(bytes)) == 0; }
};

/// Orders keys as three unsigned words compared from the last to the first.
struct MetalSamplerKeyLess
{
    bool operator()(const MetalSamplerKey& a, const MetalSamplerKey& b) const
    {
        for (int i = 2; i >= 0; --i)
            if (a.Word(i) != b.Word(i))
                return a.Word(i) < b.Word(i);
        return false;
    }
};

struct MetalTextureBindings
{
    static constexpr int kTextureSlots = 64;
    static constexpr int kSamplerSlots = 16;
    enum : int
    {
        kStageCompute = 0,
        kStageVertex = 1,
        kStageFragment = 2,
    };

    std::map<MetalSamplerKey, NSRef<MTLSamplerState>, MetalSamplerKeyLess> samplers;
    TextureID boundTextures[3][kTextureSlots];
    MetalSamplerKey boundSamplers[3][kSamplerSlots];
    NSRef<MTLTexture> fallbackTexture;
    TextureRecordMetal fallbackRecord;
};
