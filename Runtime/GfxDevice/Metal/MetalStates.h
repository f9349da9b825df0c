// The Metal device's state records: the engine's state descriptions as the device interns them,
// the tables that turn engine enumerations into Metal's, the attachment-format sets of the
// render targets and the raw keys of the render pipeline and depth-stencil caches. The caches
// themselves live in the device (MetalStates.cpp). Thread that drives the device.
#pragma once

#include <cstdint>
#include <cstring>
#include <set>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/CityHash.h"

class GpuProgramMetal;

// ---- enumeration tables (out-of-range engine values give the Metal value of the fallback) ----
/// Engine compare function (0..8) to Metal's stencil compare function.
uint32_t MetalStencilCompareFunction(int engine);
/// Engine compare function to Metal's depth compare function, mirrored for reversed depth.
uint32_t MetalDepthCompareFunction(int engine);
/// Engine stencil operation to Metal's (8 and beyond: keep).
uint32_t MetalStencilOperation(int engine);
/// Engine blend operation to Metal's (logical and advanced operations: add).
uint32_t MetalBlendOperation(int engine);
/// Engine blend factor to Metal's (unknown factors: zero).
uint32_t MetalBlendFactor(int engine);
/// Engine vertex format index (0..12) and component count (1..4) to a Metal vertex format (0 invalid).
uint32_t MetalVertexFormat(int formatIndex, int componentCount);

/// One colour target's blending: write mask (red 8, green 4, blue 2, alpha 1), engine factors
/// and operations; the last byte is kept zero.
struct MetalBlendTarget
{
    uint8_t writeMask = 15;
    uint8_t sourceColor = 1;
    uint8_t destinationColor = 0;
    uint8_t sourceAlpha = 1;
    uint8_t destinationAlpha = 0;
    uint8_t colorOperation = 0;
    uint8_t alphaOperation = 0;
    uint8_t zero = 0;
};
static_assert(sizeof(MetalBlendTarget) == 8, "a blend target record is 8 bytes");

/// The blend description the device interns (68 bytes, compared as raw bytes).
struct MetalBlendDescription
{
    MetalBlendTarget targets[8];
    uint8_t separateTargetBlend = 0;
    uint8_t alphaToCoverage = 0;
    uint8_t reserved[2] = {};
};
static_assert(sizeof(MetalBlendDescription) == 68, "a blend description is 68 bytes");

/// The engine's one-target blend state as a description (every target the same).
MetalBlendDescription MakeMetalBlendDescription(const GfxBlendState& state);

/// The attachment formats of a set of render targets (22 bytes).
struct MetalRenderTargetFormats
{
    uint16_t color[8] = {};
    uint16_t depth = 0;
    uint16_t stencil = 0;
    uint8_t sampleCount = 1;
    uint8_t colorCount = 0;
};
static_assert(sizeof(MetalRenderTargetFormats) == 22, "a format set is 22 bytes");

/// Orders format sets by their eleven 16-bit words, the last word first.
struct MetalRenderTargetFormatsLess
{
    bool operator()(const MetalRenderTargetFormats& a, const MetalRenderTargetFormats& b) const
    {
        uint16_t x[11], y[11];
        std::memcpy(x, &a, sizeof(x));
        std::memcpy(y, &b, sizeof(y));
        for (int i = 10; i >= 0; --i)
            if (x[i] != y[i])
                return x[i] < y[i];
        return false;
    }
};

/// The key of the render pipeline cache: compared and hashed as its 56 raw bytes, so every byte
/// without a field is zero.
struct MetalPipelineKey
{
    static constexpr uint16_t kNoStream = 0xFFFF;
    // Bits of the packed word.
    static constexpr uint32_t kDefaultStreamBit = 1u;
    static constexpr uint32_t kFirstBufferShift = 1;
    static constexpr uint32_t kFirstBufferMask = 0x1Fu;
    static constexpr uint32_t kChannelShift = 6;

    const GpuProgramMetal* vertex = nullptr;
    const GpuProgramMetal* fragment = nullptr;
    const void* declaration = nullptr;
    const MetalBlendDescription* blend = nullptr;
    uint64_t fragmentRemapKey = 0;
    uint32_t packed = 0;
    int32_t formatSet = 0;
    uint16_t strides[4] = {kNoStream, kNoStream, kNoStream, kNoStream};

    bool NeedsDefaultStream() const { return (packed & kDefaultStreamBit) != 0; }
    uint32_t FirstBufferIndex() const { return (packed >> kFirstBufferShift) & kFirstBufferMask; }
    uint32_t ChannelMask() const { return (packed >> kChannelShift) & 0xFFu; }
};
static_assert(sizeof(MetalPipelineKey) == 56, "a pipeline key is 56 bytes");

struct MetalPipelineKeyHasher
{
    uint32_t operator()(const MetalPipelineKey& key) const { return static_cast<uint32_t>(CityHash64(&key, sizeof(key))); }
    bool Equal(const MetalPipelineKey& a, const MetalPipelineKey& b) const { return std::memcmp(&a, &b, sizeof(a)) == 0; }
};

/// The key of the depth-stencil cache (24 bytes, compared as raw bytes).
struct MetalDepthStencilKey
{
    const GfxDepthState* depth = nullptr;
    const GfxStencilState* stencil = nullptr;
    uint8_t windingFlipped = 0;
    uint8_t hasDepthTexture = 0;
    uint8_t hasStencilTexture = 0;
    uint8_t zero[5] = {};
};
static_assert(sizeof(MetalDepthStencilKey) == 24, "a depth-stencil key is 24 bytes");

/// Orders raw records by their bytes (the ordered maps and sets of the device).
template<class T>
struct MetalRawLess
{
    bool operator()(const T& a, const T& b) const { return std::memcmp(&a, &b, sizeof(T)) < 0; }
};

/// The channel word the device reads for channels a mesh lacks: stream 4, offset 0, 32-bit
/// float, 4 components (the default attribute (1, 1, 1, 1)).
inline constexpr uint8_t kMetalDefaultAttributeStream = 4;

/// The interned state objects: equal descriptions give the same stored copy for the device's
/// lifetime, so state comparison is pointer comparison.
struct MetalStateObjectSets
{
    std::set<MetalBlendDescription, MetalRawLess<MetalBlendDescription>> blend;
    std::set<GfxDepthState, MetalRawLess<GfxDepthState>> depth;
    std::set<GfxStencilState, MetalRawLess<GfxStencilState>> stencil;
    std::set<GfxRasterState, MetalRawLess<GfxRasterState>> raster;
};
