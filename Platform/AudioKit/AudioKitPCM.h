// Conversions between the kit's PCM formats and the mixer's floats (little-endian data; integer
// samples scale by 2^(bits−1), so 16-bit data round-trips exactly). Any thread.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Platform/AudioKit/AudioKitTypes.h"

namespace audiokit
{
// Zero marks a format without a fixed sample size; code that divides by a frame size has to guard
// against it, as the time-unit conversions do by taking at least 1.
inline uint32_t PCMBytes(AudioKitSoundFormat format)
{
    switch (format)
    {
    case AUDIOKIT_SOUND_FORMAT_PCM8: return 1;
    case AUDIOKIT_SOUND_FORMAT_PCM16: return 2;
    case AUDIOKIT_SOUND_FORMAT_PCM24: return 3;
    case AUDIOKIT_SOUND_FORMAT_PCM32:
    case AUDIOKIT_SOUND_FORMAT_PCMFLOAT: return 4;
    default: return 0;
    }
}

inline void PCMToFloat(AudioKitSoundFormat format, const uint8_t* in, float* out, uint32_t samples)
{
    for (uint32_t i = 0; i < samples; ++i)
    {
        switch (format)
        {
        case AUDIOKIT_SOUND_FORMAT_PCM8: out[i] = static_cast<int8_t>(in[i]) * (1.0f / 128.0f); break;
        case AUDIOKIT_SOUND_FORMAT_PCM16: out[i] = static_cast<int16_t>(uint16_t(in[2 * i] | in[2 * i + 1] << 8)) * (1.0f / 32768.0f); break;
        case AUDIOKIT_SOUND_FORMAT_PCM24:
        {
            // The three bytes go into the top of a 32-bit word, so shifting back down by 8 copies
            // the sign bit: FF FF FF becomes 0xFFFFFF00 and then -1.
            const int32_t v = int32_t(uint32_t(in[3 * i]) << 8 | uint32_t(in[3 * i + 1]) << 16 | uint32_t(in[3 * i + 2]) << 24) >> 8;
            out[i] = v * (1.0f / 8388608.0f);
            break;
        }
        case AUDIOKIT_SOUND_FORMAT_PCM32:
        {
            int32_t v;
            std::memcpy(&v, in + 4 * i, 4);
            // Scales in double so that rounding happens once, on the way to float, which keeps 24
            // significant bits of the 32.
            out[i] = static_cast<float>(v * (1.0 / 2147483648.0));
            break;
        }
        case AUDIOKIT_SOUND_FORMAT_PCMFLOAT:
        {
            float v;
            std::memcpy(&v, in + 4 * i, 4);
            out[i] = v;
            break;
        }
        default: out[i] = 0.0f; break;
        }
    }
}

// Scales by 2^(bits-1), rounds, then limits to the signed range, which has one step less above
// zero: with 16 bits, 1.0 gives 32768 and is cut to 32767, while -1.0 gives -32768 and stays. The
// 64-bit shift keeps the 32-bit case from overflowing.
inline int32_t ClampToBits(double v, int bits)
{
    const double top = double(int64_t(1) << (bits - 1));
    double scaled = std::nearbyint(v * top);
    if (scaled > top - 1)
        scaled = top - 1;
    if (scaled < -top)
        scaled = -top;
    return static_cast<int32_t>(scaled);
}

inline void FloatToPCM(AudioKitSoundFormat format, const float* in, uint8_t* out, uint32_t samples)
{
    for (uint32_t i = 0; i < samples; ++i)
    {
        switch (format)
        {
        case AUDIOKIT_SOUND_FORMAT_PCM8: out[i] = static_cast<uint8_t>(static_cast<int8_t>(ClampToBits(in[i], 8))); break;
        case AUDIOKIT_SOUND_FORMAT_PCM16:
        {
            const uint16_t v = static_cast<uint16_t>(ClampToBits(in[i], 16));
            out[2 * i] = uint8_t(v);
            out[2 * i + 1] = uint8_t(v >> 8);
            break;
        }
        case AUDIOKIT_SOUND_FORMAT_PCM24:
        {
            const uint32_t v = static_cast<uint32_t>(ClampToBits(in[i], 24));
            out[3 * i] = uint8_t(v);
            out[3 * i + 1] = uint8_t(v >> 8);
            out[3 * i + 2] = uint8_t(v >> 16);
            break;
        }
        case AUDIOKIT_SOUND_FORMAT_PCM32:
        {
            const int32_t v = ClampToBits(in[i], 32);
            std::memcpy(out + 4 * i, &v, 4);
            break;
        }
        // Any format that is not an integer one is written as raw floats, so out needs four bytes
        // per sample. Nothing is clamped here; values beyond 1.0 survive.
        default: std::memcpy(out + 4 * i, &in[i], 4); break;
        }
    }
}
} // namespace audiokit
