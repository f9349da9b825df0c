/*
 * Turns a particle renderer's stream settings into bytes for its shader, in steps that share one
 * list format: ids closed by End. ResolveParticleStreamList builds the list,
 * ComputeParticleVertexLayout walks it to declare channels and add up sizes, and
 * FillPackedParticleStreams walks it again to write one record per particle. The last two must
 * agree on the bytes each id takes, so both read kComponents and both skip ids above End. Nothing
 * is kept between calls except the flag that limits one warning.
 */
#include "Runtime/ParticleSystem/ParticleVertexStreams.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/ParticleGeometryParams.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// Float components of ids 0 to 44 (the colour counts as its four bytes).
constexpr uint8_t kComponents[kMaxParticleStreams] = {
    3, 3, 4, 4,             // Position, Normal, Tangent, Color
    2, 2, 2, 2,             // TexCoord0-3
    1, 1, 3, 1,             // FrameBlend, FrameIndex, Center, CornerIndex
    1, 2, 3,                // Size1-3
    1, 3, 1, 3,             // Roll, Rotation3, RollSpeed, RotationSpeed3
    3, 1, 1, 1,             // Velocity, Speed, AgeFraction, LifetimeRate
    1, 2, 3, 4,             // SeedRandom1-4
    1, 2, 3, 4,             // AgeRandom1-4
    1, 2, 3, 4,             // CustomA1-4
    1, 2, 3, 4,             // CustomB1-4
    1, 2, 3,                // NoiseTotal1-3
    1, 2, 3,                // NoiseStep1-3
};

void ReportUnexpectedStream(uint8_t id)
{
    ErrorString(Format("Unexpected Particle System vertex stream (%d)", static_cast<int>(id)));
}

// For these ids the fill only reserves room and publishes an address; the vertex writer supplies
// the values. An id added here without a matching write there would leave its bytes unset.
bool IsPerVertexStream(uint8_t id)
{
    return (id >= kParticleStreamTexCoord0 && id <= kParticleStreamTexCoord3) || id == kParticleStreamCenter ||
        id == kParticleStreamCornerIndex || id == kParticleStreamVelocity || id == kParticleStreamSpeed;
}

inline void StoreFloat(uint8_t* at, float value)
{
    // A byte copy puts no alignment or aliasing demands on the destination, which is a plain byte
    // buffer.
    std::memcpy(at, &value, 4);
}
inline void StoreWord(uint8_t* at, uint32_t value)
{
    std::memcpy(at, &value, 4);
}
} // namespace

int GetParticleStreamComponentCount(uint8_t id)
{
    // End is 45 and so already fails the test, which keeps the table read in bounds.
    return id < kMaxParticleStreams ? kComponents[id] : 0;
}

uint16_t ResolveParticleStreamList(bool useCustomStreams, const uint8_t* customList, int renderMode,
    const ParticleMeshStreamInfo* firstMesh, uint8_t* out)
{
    // Clearing all 46 bytes gives equal settings equal arrays, since nothing stale remains after
    // End.
    std::memset(out, 0, kParticleStreamListSize);
    int n = 0;
    uint16_t extraStride = 0;
    if (useCustomStreams)
    {
        int count = 0;
        while (count < kMaxParticleStreams && customList[count] != kParticleStreamEnd)
            ++count;
        // With no End among the first 45 entries, entry 45 is read as well, so customList must
        // then hold at least 46 bytes.
        if (count == kMaxParticleStreams && customList[count] != kParticleStreamEnd)
        {
            // The renderer keeps its list at most 45 long; a longer array here is cut the same way.
            static std::atomic<bool> s_Reported{false};
            // exchange returns the previous value, so a single caller sees false and logs, even if
            // several arrive together.
            if (!s_Reported.exchange(true))
                WarningString(Format("A particle renderer's vertex stream list is longer than %d entries; the rest is ignored.",
                    kMaxParticleStreams));
        }
        bool hasPosition = false;
        for (int i = 0; i < count; ++i)
            hasPosition |= customList[i] == kParticleStreamPosition;
        // The writers always emit a position and each fixed stream once: the list says the same.
        if (!hasPosition)
            out[n++] = kParticleStreamPosition;
        bool seenFixed[4] = {!hasPosition, false, false, false};
        // The bound on n matters when Position was inserted: a custom list of 45 ids without it
        // yields Position plus its first 44 ids, and End still has a place.
        for (int i = 0; i < count && n < kMaxParticleStreams; ++i)
        {
            const uint8_t id = customList[i];
            // Fixed ids are 0 to 3, which makes them valid indices into seenFixed. Other ids may
            // repeat, and ids above End are passed on for the later steps to report.
            if (IsFixedParticleStream(id))
            {
                if (seenFixed[id])
                    continue;
                seenFixed[id] = true;
            }
            out[n++] = id;
        }
    }
    else if (renderMode == kParticleRenderMesh && firstMesh != nullptr)
    {
        const int uvCount = firstMesh->uvChannelCount < 4 ? firstMesh->uvChannelCount : 4;
        // The layout declares four floats for the second channel of a default list, but the table
        // counts only two for TexCoord1. These 8 bytes make up the difference: two UV sets pack 8
        // + 8 bytes, plus 8 gives the 24 bytes of a two-float and a four-float channel.
        if (uvCount >= 2)
            extraStride = 8;
        out[n++] = kParticleStreamPosition;
        if (firstMesh->hasNormals)
            out[n++] = kParticleStreamNormal;
        out[n++] = kParticleStreamColor;
        for (int k = 0; k < uvCount; ++k)
            out[n++] = static_cast<uint8_t>(kParticleStreamTexCoord0 + k);
        if (firstMesh->hasTangents)
            out[n++] = kParticleStreamTangent;
    }
    else
    {
        out[n++] = kParticleStreamPosition;
        out[n++] = kParticleStreamNormal;
        out[n++] = kParticleStreamColor;
        out[n++] = kParticleStreamTexCoord0;
    }
    // n is at most 45 here, so the terminator fits in the last of the 46 bytes.
    out[n] = kParticleStreamEnd;
    return extraStride;
}

void ComputeParticleVertexLayout(const uint8_t* list, bool useCustomStreams, uint16_t extraStride, ParticleVertexLayout& out)
{
    out = ParticleVertexLayout();
    uint32_t stride = extraStride;
    uint32_t packed = 0;
    int n = 0; // floats waiting for a texture-coordinate channel
    int t = 0; // texture-coordinate channels declared
    // Declares the next texture-coordinate channel. The index stops at the fourth channel, so
    // further declarations replace that one's format instead of running into other channels.
    auto declare = [&](int floats) {
        const int channel = kShaderChannelTexCoord0 + (t < 3 ? t : 3);
        out.channels[channel] = ChannelFormat{kVertexFormatFloat, static_cast<uint8_t>(floats)};
        out.channelMask |= 1u << channel;
    };
    for (int i = 0; i < kMaxParticleStreams && list[i] != kParticleStreamEnd; ++i)
    {
        const uint8_t id = list[i];
        switch (id)
        {
            case kParticleStreamPosition:
                stride += 12;
                out.channels[kShaderChannelVertex] = ChannelFormat{kVertexFormatFloat, 3};
                out.channelMask |= kShaderChannelMaskVertex;
                continue;
            case kParticleStreamNormal:
                stride += 12;
                out.channels[kShaderChannelNormal] = ChannelFormat{kVertexFormatFloat, 3};
                out.channelMask |= kShaderChannelMaskNormal;
                continue;
            case kParticleStreamTangent:
                stride += 16;
                out.channels[kShaderChannelTangent] = ChannelFormat{kVertexFormatFloat, 4};
                out.channelMask |= kShaderChannelMaskTangent;
                continue;
            case kParticleStreamColor:
                stride += 4;
                out.channels[kShaderChannelColor] = ChannelFormat{kVertexFormatColor, 4};
                out.channelMask |= kShaderChannelMaskColor;
                continue;
            default:
                break;
        }
        // Has to come before the table read below, because kComponents ends at id 44.
        if (id > kParticleStreamEnd)
        {
            ReportUnexpectedStream(id);
            continue;
        }
        const int c = kComponents[id];
        packed += 4u * static_cast<uint32_t>(c);
        // Custom streams are packed back to back into four-float channels, while each default
        // stream counts as four and so closes a channel of its own. Custom TexCoord0 (2) and Size3
        // (3) make n 2, then 5: one channel of 4 is declared and 1 float waits. As n is below 4
        // before each addition and an id adds at most 4, one channel at most closes per id.
        n += useCustomStreams ? c : 4;
        if (id >= kParticleStreamTexCoord0 && id <= kParticleStreamTexCoord3)
            ++out.uvCount;
        if (id >= kParticleStreamNoiseTotal1 && id <= kParticleStreamNoiseTotal3)
            out.needsNoiseTotal = true;
        if (id >= kParticleStreamNoiseStep1 && id <= kParticleStreamNoiseStep3)
            out.needsNoiseStep = true;
        if (n >= 4)
        {
            // The whole || expression is the condition: custom channels are always full here, and
            // among default channels only the second gets four floats.
            declare(useCustomStreams || (t < 3 ? t : 3) == 1 ? 4 : 2);
            ++t;
            n -= 4;
        }
    }
    // The floats left over form a last, narrower channel of 1 to 3 components.
    if (n > 0)
        declare(n);
    // The narrowing loses nothing for a resolved list: 45 entries of at most 16 bytes make 720,
    // plus an extra stride of 0 or 8.
    out.fixedStride = static_cast<uint16_t>(stride);
    out.packedSize = static_cast<uint16_t>(packed);
    out.stride = static_cast<uint16_t>(stride + packed);
}

void FillPackedParticleStreams(const uint8_t* list, uint8_t* buffer, size_t stride, bool rotation3D,
    const ParticleGeometryParams& params, const ParticleSystemParticles& particles, const float* frameFractions,
    ParticleStreamSlots& slots)
{
    // A null slot tells the vertex writer that the stream is not in the list, so values from an
    // earlier fill must not survive.
    for (uint8_t*& slot : slots.slot)
        slot = nullptr;
    const size_t count = particles.GetParticleCount();
    const bool has3DSize = particles.has3DSize;
    // Without current sizes, the start sizes stand in.
    const ParticleFloatArray* sizes = particles.hasSize ? particles.size : particles.startSize;
    size_t o = 0;
    for (int i = 0; i < kMaxParticleStreams && list[i] != kParticleStreamEnd; ++i)
    {
        const uint8_t id = list[i];
        if (id <= kParticleStreamColor)
        {
            // Fixed streams take no room in the packed record, so o stays put and their position
            // in the list does not matter.
            slots.slot[id] = buffer;
            continue;
        }
        // Skipping without moving o matches the layout, which gives such an id no bytes.
        if (id > kParticleStreamEnd)
        {
            ReportUnexpectedStream(id);
            continue;
        }
        const int c = kComponents[id];
        if (IsPerVertexStream(id))
        {
            // The address belongs to particle 0; the same value of particle k lies k * stride
            // bytes further on.
            slots.slot[id] = buffer + o;
            o += 4u * static_cast<size_t>(c);
            continue;
        }
        for (size_t k = 0; k < count; ++k)
        {
            // stride must be at least the packed size of the list, or neighbouring records
            // overlap.
            uint8_t* at = buffer + k * stride + o;
            // Zeros up front cover each case below whose source is absent, since the store loop
            // writes all c components regardless.
            float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            uint32_t w[4] = {0, 0, 0, 0};
            bool words = false;
            switch (id)
            {
                case kParticleStreamFrameBlend:
                case kParticleStreamFrameIndex:
                    if (frameFractions != nullptr)
                    {
                        // With a fraction of 0.3 and 16 frames, f is 4.8: the index stream gets
                        // 4.8, fraction included, and the blend stream gets 0.8.
                        const float f = frameFractions[k] * params.frameCount;
                        v[0] = id == kParticleStreamFrameIndex ? f : f - std::trunc(f);
                    }
                    break;
                case kParticleStreamSize1:
                case kParticleStreamSize2:
                case kParticleStreamSize3:
                    // All three values are prepared for any of the size ids; the store loop takes
                    // the first c. Without 3D sizes the single size is repeated.
                    v[0] = sizes[0][k];
                    v[1] = has3DSize ? sizes[1][k] : v[0];
                    v[2] = has3DSize ? sizes[2][k] : v[0];
                    break;
                case kParticleStreamRoll:
                    v[0] = particles.rotation[2][k];
                    break;
                case kParticleStreamRotation3:
                    // Both the renderer's flag and the storage must offer 3D rotation; otherwise x
                    // and y stay zero and only z is written.
                    if (rotation3D && particles.has3DRotation)
                    {
                        v[0] = particles.rotation[0][k];
                        v[1] = particles.rotation[1][k];
                    }
                    v[2] = particles.rotation[2][k];
                    break;
                case kParticleStreamRollSpeed:
                    if (particles.hasAngularVelocity)
                        v[0] = particles.angularVelocity[2][k];
                    break;
                case kParticleStreamRotationSpeed3:
                    if (particles.hasAngularVelocity)
                    {
                        if (rotation3D && particles.has3DRotation)
                        {
                            v[0] = particles.angularVelocity[0][k];
                            v[1] = particles.angularVelocity[1][k];
                        }
                        v[2] = particles.angularVelocity[2][k];
                    }
                    break;
                case kParticleStreamAgeFraction:
                    v[0] = particles.agePercent[k] * 0.01f;
                    break;
                case kParticleStreamLifetimeRate:
                    v[0] = particles.invStartLifetime[k];
                    break;
                default:
                    // The ids inside each range have no names of their own, so the range picks the
                    // source and c the number of components.
                    if (id >= kParticleStreamSeedRandom1 && id <= kParticleStreamAgeRandom4)
                    {
                        uint32_t seed = particles.randomSeed[k];
                        // Mixing in the age changes the value as the particle ages, while the seed
                        // streams stay constant. An age of 25 percent adds 2500000; the unsigned
                        // sum may wrap without harm.
                        if (id >= kParticleStreamAgeRandom1)
                            seed += static_cast<uint32_t>(static_cast<int32_t>(particles.agePercent[k] * 100000.0f));
                        // Component j depends only on the seed and j, so a one-component stream
                        // equals the first component of the wider ones.
                        for (int j = 0; j < c; ++j)
                            v[j] = ParticleStreamRandom(seed, kParticleStreamRandomOffset + static_cast<uint32_t>(j));
                    }
                    else if (id >= kParticleStreamCustomA1 && id <= kParticleStreamCustomB4)
                    {
                        // Custom data is held as 32-bit words and copied bit for bit, with no
                        // conversion to float.
                        words = true;
                        const bool first = id <= kParticleStreamCustomA4;
                        const ParticleWordArray* data = first ? particles.customData1 : particles.customData2;
                        if (first ? particles.hasCustomData1 : particles.hasCustomData2)
                            for (int j = 0; j < c; ++j)
                                w[j] = data[j][k];
                    }
                    else if (id >= kParticleStreamNoiseTotal1 && id <= kParticleStreamNoiseStep3)
                    {
                        const bool total = id <= kParticleStreamNoiseTotal3;
                        const ParticleFloatArray* data = total ? particles.noiseSum : particles.noiseImpulse;
                        if (total ? particles.hasNoiseSum : particles.hasNoiseImpulse)
                            for (int j = 0; j < c; ++j)
                                v[j] = data[j][k];
                    }
                    break;
            }
            for (int j = 0; j < c; ++j)
            {
                if (words)
                    StoreWord(at + 4 * j, w[j]);
                else
                    StoreFloat(at + 4 * j, v[j]);
            }
        }
        // Moves on only after every particle has this stream, so o is the same offset in each
        // record.
        o += 4u * static_cast<size_t>(c);
    }
}
