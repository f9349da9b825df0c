// The mixer's kernels: linear-interpolation resampling with the voice's gains summed into the
// output block, and the pan law that makes those gains.
#include <algorithm>
#include <cmath>

#include "Platform/AudioKit/AudioKitInternal.h"

namespace audiokit
{
namespace
{
// 2^-32, which scales the low half of a 32.32 position to a fraction: 0x80000000 becomes 0.5.
constexpr float kFraction = 1.0f / 4294967296.0f;

// Takes any channel layout, one output frame per turn. With count 4 and a step of 1.5 it renders
// at 0, 1.5 and 3.0 and stops at 4.5; the position is handed back as it stands, not reduced by
// count.
int ResampleAddAny(const float* src, uint32_t count, const float* next, int S, uint64_t& position, uint64_t step, float* dst, int O, int frames,
                   const float* g)
{
    static const float zeros[kAudioKitMaxChannels] = {};
    int out = 0;
    uint64_t pos = position;
    while (out < frames && (pos >> 32) < count)
    {
        const uint64_t i = pos >> 32;
        const float* a = src + i * S;
        // The last frame has no successor in src, so it slides towards next, or towards silence
        // when there is none.
        const float* b = i + 1 < count ? a + S : (next ? next : zeros);
        const float f = static_cast<float>(pos & 0xFFFFFFFFu) * kFraction;
        for (int c = 0; c < S; ++c)
        {
            const float v = a[c] + (b[c] - a[c]) * f;
            for (int o = 0; o < O; ++o)
                dst[o] += v * g[c * O + o];
        }
        dst += O;
        pos += step;
        ++out;
    }
    position = pos;
    return out;
}

// The channel counts are template parameters so that the inner loops have constant bounds. Needs a
// count of at least 1, which ResampleAdd ensures: count - 1 would wrap at zero.
template <int S, int O>
int ResampleAddFixed(const float* src, uint32_t count, const float* next, uint64_t& position, uint64_t step, float* dst, int frames, const float* g)
{
    int out = 0;
    uint64_t pos = position;
    const uint64_t fastLimit = uint64_t(count - 1) << 32; // below it the next frame lies in src
    while (out < frames && pos < fastLimit)
    {
        // Steps that start below fastLimit, rounded up, so the inner loop needs no bounds test.
        // With count 4 and a step of 1.5 that is 3.0 / 1.5 = 2 frames, at 0 and 1.5; 3.0 is left
        // to the general loop. A zero step never reaches the limit and must not be divided by.
        const uint64_t reach = step ? (fastLimit - pos + step - 1) / step : uint64_t(frames);
        const int k = static_cast<int>(std::min<uint64_t>(uint64_t(frames - out), reach));
        for (int j = 0; j < k; ++j)
        {
            const float* a = src + (pos >> 32) * S;
            const float f = static_cast<float>(pos & 0xFFFFFFFFu) * kFraction;
            for (int c = 0; c < S; ++c)
            {
                const float v = a[c] + (a[S + c] - a[c]) * f;
                for (int o = 0; o < O; ++o)
                    dst[o] += v * g[c * O + o];
            }
            dst += O;
            pos += step;
        }
        out += k;
    }
    // The last frame interpolates towards the next block's first (or silence): the general loop.
    out += ResampleAddAny(src, count, next, S, pos, step, dst, O, frames - out, g);
    position = pos;
    return out;
}

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}
} // namespace

int ResampleAdd(const float* src, uint32_t count, const float* next, int S, uint64_t& position, uint64_t step, float* dst, int O, int frames,
                const float* gains)
{
    // Leaves position untouched, and keeps count - 1 valid for the fixed kernels.
    if (count == 0 || frames <= 0 || (position >> 32) >= count)
        return 0;
    if (S == 1 && O == 2)
        return ResampleAddFixed<1, 2>(src, count, next, position, step, dst, frames, gains);
    if (S == 2 && O == 2)
        return ResampleAddFixed<2, 2>(src, count, next, position, step, dst, frames, gains);
    if (S == 1 && O == 1)
        return ResampleAddFixed<1, 1>(src, count, next, position, step, dst, frames, gains);
    if (S == 2 && O == 1)
        return ResampleAddFixed<2, 1>(src, count, next, position, step, dst, frames, gains);
    return ResampleAddAny(src, count, next, S, position, step, dst, O, frames, gains);
}

void ComputeVoiceGains(const SystemImpl& system, const ChannelImpl& channel, int S, float baseGain, float* gains)
{
    const int O = system.outputChannels;
    std::fill(gains, gains + S * O, 0.0f);
    // 2D: a balance that keeps the centre at full gain.
    const float pan = Clamp(channel.pan, -1.0f, 1.0f);
    // Only the side panned away from is lowered: pan 0.5 gives left 0.5 and right 1, pan 0 gives 1
    // and 1.
    const float left2D = pan <= 0.0f ? 1.0f : 1.0f - pan;
    const float right2D = pan >= 0.0f ? 1.0f : 1.0f + pan;
    const bool positioned = (channel.mode & AUDIOKIT_3D) != 0;
    // Share of the positioned sound: 0 is purely 2D, 1 purely 3D, and a channel without
    // AUDIOKIT_3D stays at 0.
    const float level = positioned ? Clamp(channel.panLevel, 0.0f, 1.0f) : 0.0f;
    const float attenuation = positioned ? channel.distanceAttenuation : 1.0f;

    // 3D: the source's direction in listener 0's frame; x is the normalised direction's
    // component along the listener's right (up × forward).
    float azimuth = 0.0f;
    if (level > 0.0f)
    {
        const AudioKitVector& f = system.listenerForward;
        const AudioKitVector& u = system.listenerUp;
        // With up (0, 1, 0) and forward (0, 0, 1) this gives (1, 0, 0).
        AudioKitVector right{u.y * f.z - u.z * f.y, u.z * f.x - u.x * f.z, u.x * f.y - u.y * f.x};
        const float rightLength = std::sqrt(right.x * right.x + right.y * right.y + right.z * right.z);
        AudioKitVector d{channel.pos3D.x - system.listenerPos.x, channel.pos3D.y - system.listenerPos.y, channel.pos3D.z - system.listenerPos.z};
        const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        float x = 0.0f;
        // A source at the listener, or an up parallel to forward, gives no direction to divide
        // out; x stays 0, the centre.
        if (distance > 1e-6f && rightLength > 1e-6f)
            x = (d.x * right.x + d.y * right.y + d.z * right.z) / (distance * rightLength);
        // Only the sideways part counts: with the default listener, sources at (3, 0, 4) and (3,
        // 0, -4) both give x = 3 / 5 = 0.6.
        azimuth = std::asin(Clamp(x, -1.0f, 1.0f));
    }
    const float spread = Clamp(channel.spread, 0.0f, 360.0f) * 3.14159265f / 180.0f;
    const float halfPi = 1.57079633f;

    for (int c = 0; c < S; ++c)
    {
        float* g = gains + c * O;
        if (O == 1)
        {
            // One output has no sides, so pan, azimuth and spread drop out. Dividing by S makes
            // the mix an average of the source channels.
            g[0] = baseGain * (1.0f - level + level * attenuation) / static_cast<float>(S);
            continue;
        }
        // 2D part.
        float g2[2] = {0.0f, 0.0f};
        // Mono feeds both sides. Otherwise channel 0 goes left only and channel 1 right only, and
        // a later channel goes to the output of its own index, if there is one.
        if (S == 1)
        {
            g2[0] = left2D;
            g2[1] = right2D;
        }
        else if (c == 0)
            g2[0] = left2D;
        else if (c == 1)
            g2[1] = right2D;
        else if (c < O)
            g[c] = baseGain * (1.0f - level);
        // 3D part: equal power, gL = cos θ, gR = sin θ, θ = (1 + x) π/4; spread moves each
        // channel's angle (a mono source splits into two halves at ± spread/2).
        float g3[2] = {0.0f, 0.0f};
        if (level > 0.0f)
        {
            // The sine turns the angle back into x: 0.6 gives θ = 1.257, so about 0.31 left and
            // 0.95 right. The clamp keeps a wide spread from folding back past the side.
            auto addAt = [&](float angle, float weight) {
                const float x = std::sin(Clamp(angle, -halfPi, halfPi));
                const float theta = (1.0f + x) * 0.78539816f;
                g3[0] += weight * std::cos(theta);
                g3[1] += weight * std::sin(theta);
            };
            // With several channels the spread is shared out evenly around the azimuth: 90 degrees
            // puts a stereo pair at -45 and +45. Mono is handled apart, as S - 1 would be zero.
            if (S == 1 && spread > 0.0f)
            {
                addAt(azimuth - spread * 0.5f, 0.70710678f);
                addAt(azimuth + spread * 0.5f, 0.70710678f);
            }
            else if (S == 1)
                addAt(azimuth, 1.0f);
            else
                addAt(azimuth + spread * (static_cast<float>(c) / static_cast<float>(S - 1) - 0.5f), 1.0f);
        }
        // Blends the two shares; distance weakens only the 3D one. Level 0.25 with attenuation 0.5
        // gives 0.75 of the 2D gain plus 0.125 of the 3D gain.
        g[0] += baseGain * ((1.0f - level) * g2[0] + level * attenuation * g3[0]);
        g[1] += baseGain * ((1.0f - level) * g2[1] + level * attenuation * g3[1]);
    }
}
} // namespace audiokit
