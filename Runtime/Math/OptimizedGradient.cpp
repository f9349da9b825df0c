#include "Runtime/Math/OptimizedGradient.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr float kGradientKeyTimeScale = 65535.0f;

// One key list (the colour keys with three channels, or the alpha keys with one), four lanes:
// each lane clamps its time to the first and last key and takes, in blend mode, the interpolation
// within the first segment whose end is at or above it, in fixed mode the first key at or above it.
// The keys are read in place: keyTimes are the list's 16-bit times, channel c of key k is channel
// kFirstChannel + c (r, g, b, a) of m_Keys[k].
template<bool kFixed, int kFirstChannel, int kChannels>
void EvaluateKeyList4(const Gradient& gradient, const uint16_t* keyTimes, int n, const float times[4], float* out[kChannels])
{
    if (n < 2)
    {
        for (int c = 0; c < kChannels; ++c)
            for (int i = 0; i < 4; ++i)
                out[c][i] = 1.0f;
        return;
    }
    const auto value = [&gradient](int k, int c) {
        const ColorRGBAf& key = gradient.m_Keys[k];
        switch (kFirstChannel + c)
        {
            case 0: return key.r;
            case 1: return key.g;
            case 2: return key.b;
            default: return key.a;
        }
    };
#if defined(__SSE2__)
    __m128 t = _mm_mul_ps(_mm_loadu_ps(times), _mm_set1_ps(kGradientKeyTimeScale));
    // max(t, first) answers first for a NaN time.
    t = _mm_min_ps(_mm_max_ps(t, _mm_set1_ps(keyTimes[0])), _mm_set1_ps(keyTimes[n - 1]));
    __m128 result[kChannels];
    for (int c = 0; c < kChannels; ++c)
        result[c] = _mm_set1_ps(value(0, c));
    __m128 settled = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 minimumSpan = _mm_set1_ps(1e-6f);
    // Keys every lane lies above decide nothing: the walk starts at the first key that some lane
    // does not lie above (the last key at the latest, which every clamped time reaches).
    int first = kFixed ? 0 : 1;
    while (first < n - 1 && _mm_movemask_ps(_mm_cmpge_ps(_mm_set1_ps(keyTimes[first]), t)) == 0)
        ++first;
    __m128 begin = _mm_set1_ps(keyTimes[first > 0 ? first - 1 : 0]);
    for (int k = first; k < n; ++k)
    {
        const __m128 end = _mm_set1_ps(keyTimes[k]);
        if constexpr (kFixed)
        {
            for (int c = 0; c < kChannels; ++c)
                result[c] = _mm_or_ps(_mm_and_ps(settled, result[c]), _mm_andnot_ps(settled, _mm_set1_ps(value(k, c))));
        }
        else
        {
            const __m128 span = _mm_max_ps(_mm_sub_ps(end, begin), minimumSpan);
            const __m128 s = _mm_min_ps(_mm_div_ps(_mm_sub_ps(t, begin), span), one);
            for (int c = 0; c < kChannels; ++c)
            {
                const __m128 v0 = _mm_set1_ps(value(k - 1, c));
                const __m128 v = _mm_add_ps(v0, _mm_mul_ps(s, _mm_sub_ps(_mm_set1_ps(value(k, c)), v0)));
                result[c] = _mm_or_ps(_mm_and_ps(settled, result[c]), _mm_andnot_ps(settled, v));
            }
        }
        begin = end;
        settled = _mm_or_ps(settled, _mm_cmpge_ps(end, t));
        if (_mm_movemask_ps(settled) == 0xF)
            break;
    }
    for (int c = 0; c < kChannels; ++c)
        _mm_storeu_ps(out[c], result[c]);
#else
    for (int i = 0; i < 4; ++i)
    {
        float t = times[i] * kGradientKeyTimeScale;
        if (!(t >= keyTimes[0]))
            t = keyTimes[0];
        if (t > keyTimes[n - 1])
            t = keyTimes[n - 1];
        int k = kFixed ? 0 : 1;
        while (k < n - 1 && !(keyTimes[k] >= t))
            ++k;
        for (int c = 0; c < kChannels; ++c)
        {
            if constexpr (kFixed)
                out[c][i] = value(k, c);
            else
            {
                const float begin = keyTimes[k - 1];
                float span = static_cast<float>(keyTimes[k]) - begin;
                if (span < 1e-6f)
                    span = 1e-6f;
                float s = (t - begin) / span;
                if (s > 1.0f)
                    s = 1.0f;
                out[c][i] = value(k - 1, c) + s * (value(k, c) - value(k - 1, c));
            }
        }
    }
#endif
}

template<bool kFixed>
void EvaluateGradient4(const Gradient& gradient, const float times[4], GradientColor4& out)
{
    const int colorCount = gradient.m_NumColorKeys > Gradient::kMaxKeys ? Gradient::kMaxKeys : gradient.m_NumColorKeys;
    const int alphaCount = gradient.m_NumAlphaKeys > Gradient::kMaxKeys ? Gradient::kMaxKeys : gradient.m_NumAlphaKeys;
    float* colorOut[3] = {out.r, out.g, out.b};
    float* alphaOut[1] = {out.a};
    EvaluateKeyList4<kFixed, 0, 3>(gradient, gradient.m_ColorTime, colorCount, times, colorOut);
    EvaluateKeyList4<kFixed, 3, 1>(gradient, gradient.m_AlphaTime, alphaCount, times, alphaOut);
}
} // namespace

void GradientColor4ToColor32(const GradientColor4& colors, ColorRGBA32 out[4])
{
#if defined(__SSE2__)
    // max(x, 0) answers 0 for NaN, as the scalar conversion does.
    auto toBytes = [](const float* channel) {
        const __m128 clamped = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(channel), _mm_setzero_ps()), _mm_set1_ps(1.0f));
        return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(clamped, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
    };
    __m128i packed = toBytes(colors.r);
    packed = _mm_or_si128(packed, _mm_slli_epi32(toBytes(colors.g), 8));
    packed = _mm_or_si128(packed, _mm_slli_epi32(toBytes(colors.b), 16));
    packed = _mm_or_si128(packed, _mm_slli_epi32(toBytes(colors.a), 24));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
#else
    for (int i = 0; i < 4; ++i)
        out[i] = ColorRGBA32(ColorRGBA32::ToByte(colors.r[i]), ColorRGBA32::ToByte(colors.g[i]), ColorRGBA32::ToByte(colors.b[i]),
            ColorRGBA32::ToByte(colors.a[i]));
#endif
}

void Gradient::EvaluateBlend4(const float times[4], GradientColor4& out) const
{
    EvaluateGradient4<false>(*this, times, out);
}

void Gradient::EvaluateFixed4(const float times[4], GradientColor4& out) const
{
    EvaluateGradient4<true>(*this, times, out);
}

void Gradient::EvaluateBlend4ToColor32(const float times[4], ColorRGBA32 out[4]) const
{
    GradientColor4 colors;
    EvaluateGradient4<false>(*this, times, colors);
    GradientColor4ToColor32(colors, out);
}

void Gradient::EvaluateFixed4ToColor32(const float times[4], ColorRGBA32 out[4]) const
{
    GradientColor4 colors;
    EvaluateGradient4<true>(*this, times, colors);
    GradientColor4ToColor32(colors, out);
}

void Gradient::Evaluate4ToColor32(const float times[4], ColorRGBA32 out[4]) const
{
    if (m_Mode != kGradientModeBlend)
        EvaluateFixed4ToColor32(times, out);
    else
        EvaluateBlend4ToColor32(times, out);
}
