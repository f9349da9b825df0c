#include "Runtime/Math/OptimizedGradient.h"

#include "Runtime/Utilities/ProcessorFeatures.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if ONDREL_RUNTIME_AVX && defined(__SSE2__)
#include <immintrin.h>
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

#if ONDREL_RUNTIME_AVX && defined(__SSE2__)
#define ONDREL_GRADIENT_AVX __attribute__((target("avx")))

// The kernel below holds the colour list in the low half of a 256-bit register and the alpha list
// in the high half, so that one instruction serves both lists: vpermilps picks within each half,
// with the same immediate for both or with each half's own indices.
//
// Each lane's answer of the key walk is the segment ending at the first key (from key 1 in blend
// mode, key 0 in fixed mode) whose time is at or above the lane's time, whatever order the keys
// are in. The kernel finds that key's index per lane, takes that one segment's times and values
// from the key lists held in registers and does the walk's arithmetic on them once: the same
// operands and operations, so the same bits, with neither a pass over the keys per value nor
// branches that depend on the times or the key counts.

// Key k scores in the lanes at or below it and 0 elsewhere; the largest score names the first
// such key. The last key of a list is at or above every clamped time, so every lane finds one, and
// the slots past the last key (scored too, whatever they hold) can only score lower. A score is a
// float in [1, 2) whose bits hold 16 - k above and k in the two lowest, so that the score itself
// is the index vpermilps reads (which takes those two bits).
constexpr int KeyScoreBits(int k)
{
    return 0x3F800000 | ((16 - k) << 4) | (k & 3);
}

template<int kKey>
ONDREL_GRADIENT_AVX inline __m256 KeyScore(__m256 keyTimes, __m256 t)
{
    constexpr int kSlot = kKey & 3;
    const __m256 keyTime = _mm256_permute_ps(keyTimes, kSlot * 0x55);
    return _mm256_and_ps(_mm256_cmp_ps(keyTime, t, _CMP_GE_OQ), _mm256_castsi256_ps(_mm256_set1_epi32(KeyScoreBits(kKey))));
}

// Entry k of each half made the entry k - 1 (entry 0 of the low register repeats itself), so that
// a segment's first key is picked with its second key's index.
template<bool kWide>
ONDREL_GRADIENT_AVX inline void ShiftKeys(__m256 low, __m256 high, __m256& lowBefore, __m256& highBefore)
{
    lowBefore = _mm256_permute_ps(low, 0x90); // entries 0, 0, 1, 2
    if constexpr (kWide)
        highBefore = _mm256_blend_ps(_mm256_permute_ps(high, 0x90), _mm256_permute_ps(low, 0xFF), 0x11); // 3, 4, 5, 6
    else
        highBefore = lowBefore;
}

// One value per lane from key lists held in one register (keys 0 to 3 of both lists) or two (keys
// 4 to 7 in the second): lane i of each half takes entry index[i] of its half.
template<bool kWide>
ONDREL_GRADIENT_AVX inline __m256 PickKeys(__m256 low, __m256 high, __m256i index, __m256 upper)
{
    const __m256 picked = _mm256_permutevar_ps(low, index);
    if constexpr (kWide)
        return _mm256_blendv_ps(picked, _mm256_permutevar_ps(high, index), upper);
    else
        return picked;
}

// Where scores name keys 4 to 7, for PickKeys; unused for lists of four.
template<bool kWide>
ONDREL_GRADIENT_AVX inline __m256 UpperKeys(__m256 score)
{
    if constexpr (kWide)
        return _mm256_cmp_ps(score, _mm256_castsi256_ps(_mm256_set1_epi32(KeyScoreBits(3))), _CMP_LT_OQ);
    else
        return score;
}

// GradientColor4ToColor32's integers before the packs: min(1, x) × 255 + 0.5 truncated. The
// saturating packs then give the same bytes as clamping to [0, 1] first: below 0 the sum truncates
// to 0 or less; NaN (kept by the min) and -inf truncate to the smallest integer, which saturates to
// 0 as the clamp's max(x, 0) answers.
ONDREL_GRADIENT_AVX inline __m256i ColorIntegers(__m256 channels)
{
    return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(_mm256_min_ps(_mm256_set1_ps(1.0f), channels), _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
}

// Four keys (rgba each) channel-wise: green and alpha in one register (keys 0 to 3 in each half),
// red and blue in the other. Two 256-bit transposes of the keys taken in pairs.
ONDREL_GRADIENT_AVX inline void KeysChannelWise(const ColorRGBAf* keys, __m256& greenAlpha, __m256& redBlue)
{
    const __m256 evenKeys = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(&keys[0].r)), _mm_loadu_ps(&keys[2].r), 1);
    const __m256 oddKeys = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(&keys[1].r)), _mm_loadu_ps(&keys[3].r), 1);
    const __m256 redGreen = _mm256_unpacklo_ps(evenKeys, oddKeys); // r0 r1 g0 g1 | r2 r3 g2 g3
    const __m256 blueAlpha = _mm256_unpackhi_ps(evenKeys, oddKeys); // b0 b1 a0 a1 | b2 b3 a2 a3
    const __m256 first = _mm256_permute2f128_ps(redGreen, blueAlpha, 0x20); // r0 r1 g0 g1 | b0 b1 a0 a1
    const __m256 second = _mm256_permute2f128_ps(redGreen, blueAlpha, 0x31); // r2 r3 g2 g3 | b2 b3 a2 a3
    redBlue = _mm256_shuffle_ps(first, second, _MM_SHUFFLE(1, 0, 1, 0));
    greenAlpha = _mm256_shuffle_ps(first, second, _MM_SHUFFLE(3, 2, 3, 2));
}

// Both halves of a register made the low one.
ONDREL_GRADIENT_AVX inline __m256 LowTwice(__m256 v)
{
    return _mm256_permute2f128_ps(v, v, 0x00);
}

// Per pair of key counts (2 to 8 each, as the kernel takes them), the index of each list's last key
// in the lanes of its half (colour low, alpha high) and where that index lies in keys 4 to 7: one
// load per call instead of moving the counts into vector registers and spreading them.
struct alignas(32) LastKeyLanes
{
    int32_t index[8];
    int32_t upper[8];
};

struct LastKeyTable
{
    LastKeyLanes lanes[7][7]; // [colour count - 2][alpha count - 2]

    constexpr LastKeyTable() : lanes{}
    {
        for (int c = 0; c < 7; ++c)
            for (int a = 0; a < 7; ++a)
                for (int lane = 0; lane < 4; ++lane)
                {
                    lanes[c][a].index[lane] = c + 1;
                    lanes[c][a].index[lane + 4] = a + 1;
                    lanes[c][a].upper[lane] = c + 1 > 3 ? -1 : 0;
                    lanes[c][a].upper[lane + 4] = a + 1 > 3 ? -1 : 0;
                }
    }
};

constexpr LastKeyTable gLastKeyTable;

// What the kernel takes from the gradient alone: the key times as floats (exact; colour keys in
// the low half, alpha keys in the high; keys 4 to 7 in the second register), the keys
// channel-wise (green with alpha: the colour key in the low half, the alpha key in the high; red
// with blue: the colour key in both), the same lists shifted by one key for the segments' first
// keys (blend mode), and each list's last key time.
template<bool kWide>
struct AvxGradientKeys
{
    __m256 timesLow, timesHigh;
    __m256 greenAlphaLow, greenAlphaHigh, redBlueLow, redBlueHigh;
    __m256 timesBeforeLow, timesBeforeHigh;
    __m256 greenAlphaBeforeLow, greenAlphaBeforeHigh, redBlueBeforeLow, redBlueBeforeHigh;
    __m256 last;
};

template<bool kFixed, bool kWide>
ONDREL_GRADIENT_AVX inline void PrepareGradientKeysAvx(const Gradient& gradient, AvxGradientKeys<kWide>& keys)
{
    const int colorCount = gradient.m_NumColorKeys > Gradient::kMaxKeys ? Gradient::kMaxKeys : gradient.m_NumColorKeys;
    const int alphaCount = gradient.m_NumAlphaKeys > Gradient::kMaxKeys ? Gradient::kMaxKeys : gradient.m_NumAlphaKeys;
    const __m128i zero = _mm_setzero_si128();
    const __m128i colorRaw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gradient.m_ColorTime));
    const __m128i alphaRaw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gradient.m_AlphaTime));
    keys.timesLow = _mm256_cvtepi32_ps(_mm256_set_m128i(_mm_unpacklo_epi16(alphaRaw, zero), _mm_unpacklo_epi16(colorRaw, zero)));
    keys.timesHigh = keys.timesLow;
    if constexpr (kWide)
        keys.timesHigh = _mm256_cvtepi32_ps(_mm256_set_m128i(_mm_unpackhi_epi16(alphaRaw, zero), _mm_unpackhi_epi16(colorRaw, zero)));
    const ColorRGBAf* keyColors = gradient.m_Keys;
    KeysChannelWise(keyColors, keys.greenAlphaLow, keys.redBlueLow);
    keys.greenAlphaHigh = keys.greenAlphaLow;
    keys.redBlueHigh = keys.redBlueLow;
    if constexpr (kWide)
        KeysChannelWise(keyColors + 4, keys.greenAlphaHigh, keys.redBlueHigh);
    if constexpr (!kFixed)
    {
        ShiftKeys<kWide>(keys.timesLow, keys.timesHigh, keys.timesBeforeLow, keys.timesBeforeHigh);
        ShiftKeys<kWide>(keys.greenAlphaLow, keys.greenAlphaHigh, keys.greenAlphaBeforeLow, keys.greenAlphaBeforeHigh);
        ShiftKeys<kWide>(keys.redBlueLow, keys.redBlueHigh, keys.redBlueBeforeLow, keys.redBlueBeforeHigh);
    }
    // (Integer vectors, not scalar conversions: those would wait for the last value of the register
    // they write, which is the previous call's result.)
    const LastKeyLanes& lastLanes = gLastKeyTable.lanes[colorCount - 2][alphaCount - 2];
    const __m256i lastKey = _mm256_load_si256(reinterpret_cast<const __m256i*>(lastLanes.index));
    const __m256 lastUpper = _mm256_load_ps(reinterpret_cast<const float*>(lastLanes.upper));
    keys.last = PickKeys<kWide>(keys.timesLow, keys.timesHigh, lastKey, lastUpper);
}

// One group of four times; its output goes to channels or to colours, the other one null.
template<bool kFixed, bool kWide>
ONDREL_GRADIENT_AVX inline void EvaluateGradientGroupAvx(const AvxGradientKeys<kWide>& keys, const float times[4], GradientColor4* channels, ColorRGBA32* colors)
{
    // Each half's time clamped to its first and last key; max(t, first) answers first for a NaN.
    const __m256 scaled = _mm256_mul_ps(_mm256_broadcast_ps(reinterpret_cast<const __m128*>(times)), _mm256_set1_ps(kGradientKeyTimeScale));
    const __m256 t = _mm256_min_ps(_mm256_max_ps(scaled, _mm256_permute_ps(keys.timesLow, 0x00)), keys.last);

    __m256 best = _mm256_max_ps(KeyScore<1>(keys.timesLow, t), _mm256_max_ps(KeyScore<2>(keys.timesLow, t), KeyScore<3>(keys.timesLow, t)));
    if constexpr (kFixed)
        best = _mm256_max_ps(best, KeyScore<0>(keys.timesLow, t));
    if constexpr (kWide)
        best = _mm256_max_ps(best, _mm256_max_ps(_mm256_max_ps(KeyScore<4>(keys.timesHigh, t), KeyScore<5>(keys.timesHigh, t)),
                                       _mm256_max_ps(KeyScore<6>(keys.timesHigh, t), KeyScore<7>(keys.timesHigh, t))));
    // The key per lane, colour in the low half and alpha in the high; the same colour key in both
    // halves for green and blue.
    const __m256 bestColor = LowTwice(best);
    const __m256i keyAt = _mm256_castps_si256(best);
    const __m256i keyAtColor = _mm256_castps_si256(bestColor);
    const __m256 upper = UpperKeys<kWide>(best);
    const __m256 upperColor = UpperKeys<kWide>(bestColor);
    __m256 greenAlpha = PickKeys<kWide>(keys.greenAlphaLow, keys.greenAlphaHigh, keyAt, upper);
    __m256 redBlue = PickKeys<kWide>(keys.redBlueLow, keys.redBlueHigh, keyAtColor, upperColor);
    if constexpr (!kFixed)
    {
        // The factor within the segment, as the walk computes it at the segment's key.
        const __m256 begin = PickKeys<kWide>(keys.timesBeforeLow, keys.timesBeforeHigh, keyAt, upper);
        const __m256 end = PickKeys<kWide>(keys.timesLow, keys.timesHigh, keyAt, upper);
        const __m256 span = _mm256_max_ps(_mm256_sub_ps(end, begin), _mm256_set1_ps(1e-6f));
        const __m256 s = _mm256_min_ps(_mm256_div_ps(_mm256_sub_ps(t, begin), span), _mm256_set1_ps(1.0f));
        const __m256 greenAlpha0 = PickKeys<kWide>(keys.greenAlphaBeforeLow, keys.greenAlphaBeforeHigh, keyAt, upper);
        const __m256 redBlue0 = PickKeys<kWide>(keys.redBlueBeforeLow, keys.redBlueBeforeHigh, keyAtColor, upperColor);
        greenAlpha = _mm256_add_ps(greenAlpha0, _mm256_mul_ps(s, _mm256_sub_ps(greenAlpha, greenAlpha0)));
        redBlue = _mm256_add_ps(redBlue0, _mm256_mul_ps(LowTwice(s), _mm256_sub_ps(redBlue, redBlue0)));
    }
    if (channels != nullptr)
    {
        _mm_store_ps(channels->r, _mm256_castps256_ps128(redBlue));
        _mm_store_ps(channels->g, _mm256_castps256_ps128(greenAlpha));
        _mm_store_ps(channels->b, _mm256_extractf128_ps(redBlue, 1));
        _mm_store_ps(channels->a, _mm256_extractf128_ps(greenAlpha, 1));
        return;
    }
    const __m256i greenAlphaBytes = ColorIntegers(greenAlpha);
    const __m256i redBlueBytes = ColorIntegers(redBlue);
    const __m128i redGreen = _mm_packs_epi32(_mm256_castsi256_si128(redBlueBytes), _mm256_castsi256_si128(greenAlphaBytes));
    const __m128i blueAlpha = _mm_packs_epi32(_mm256_extractf128_si256(redBlueBytes, 1), _mm256_extractf128_si256(greenAlphaBytes, 1));
    const __m128i planar = _mm_packus_epi16(redGreen, blueAlpha);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(colors), _mm_shuffle_epi8(planar, _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15)));
}

template<bool kFixed, bool kWide>
ONDREL_GRADIENT_AVX void EvaluateGradient4Avx(const Gradient& gradient, const float times[4], GradientColor4* channels, ColorRGBA32* colors)
{
    AvxGradientKeys<kWide> keys;
    PrepareGradientKeysAvx<kFixed, kWide>(gradient, keys);
    EvaluateGradientGroupAvx<kFixed, kWide>(keys, times, channels, colors);
}

// Whole groups (count a multiple of 4) into packed colours, the gradient's set-up taken once.
template<bool kFixed, bool kWide>
ONDREL_GRADIENT_AVX void EvaluateGradientGroupsAvx(const Gradient& gradient, const float* times, ColorRGBA32* colors, size_t count)
{
    AvxGradientKeys<kWide> keys;
    PrepareGradientKeysAvx<kFixed, kWide>(gradient, keys);
    for (size_t i = 0; i < count; i += 4)
        EvaluateGradientGroupAvx<kFixed, kWide>(keys, times + i, nullptr, colors + i);
}

using WideKernel = void (*)(const Gradient&, const float*, GradientColor4*, ColorRGBA32*);

// Asked once at start-up, so that the callers read a plain flag (a call before that finds it false
// and takes the key walk, with the same results).
const bool gGradientKernelsHaveAvx = ProcessorHasAvx();

// The kernel for gradients whose two lists hold 2 to 8 keys each (more than 8 count as 8), on a
// processor with AVX; null otherwise (the key walk below serves them). Its output goes to channels
// or to colours, the other one null.
template<bool kFixed>
inline WideKernel WideKernelFor(const Gradient& gradient)
{
    const int colorCount = gradient.m_NumColorKeys;
    const int alphaCount = gradient.m_NumAlphaKeys;
    if (colorCount < 2 || alphaCount < 2 || !gGradientKernelsHaveAvx)
        return nullptr;
    if (colorCount <= 4 && alphaCount <= 4)
        return &EvaluateGradient4Avx<kFixed, false>;
    return &EvaluateGradient4Avx<kFixed, true>;
}

using WideGroupsKernel = void (*)(const Gradient&, const float*, ColorRGBA32*, size_t);

// The same choice for whole runs of groups into colours.
template<bool kFixed>
inline WideGroupsKernel WideGroupsKernelFor(const Gradient& gradient)
{
    const int colorCount = gradient.m_NumColorKeys;
    const int alphaCount = gradient.m_NumAlphaKeys;
    if (colorCount < 2 || alphaCount < 2 || !gGradientKernelsHaveAvx)
        return nullptr;
    if (colorCount <= 4 && alphaCount <= 4)
        return &EvaluateGradientGroupsAvx<kFixed, false>;
    return &EvaluateGradientGroupsAvx<kFixed, true>;
}
#else
using WideKernel = void (*)(const Gradient&, const float*, GradientColor4*, ColorRGBA32*);
using WideGroupsKernel = void (*)(const Gradient&, const float*, ColorRGBA32*, size_t);

template<bool kFixed>
inline WideKernel WideKernelFor(const Gradient&)
{
    return nullptr;
}

template<bool kFixed>
inline WideGroupsKernel WideGroupsKernelFor(const Gradient&)
{
    return nullptr;
}
#endif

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
    if (const WideKernel kernel = WideKernelFor<false>(*this))
        return kernel(*this, times, &out, nullptr);
    EvaluateGradient4<false>(*this, times, out);
}

void Gradient::EvaluateFixed4(const float times[4], GradientColor4& out) const
{
    if (const WideKernel kernel = WideKernelFor<true>(*this))
        return kernel(*this, times, &out, nullptr);
    EvaluateGradient4<true>(*this, times, out);
}

namespace
{
// The key walk's colours, out of line so that the kernels' callers above set up no frame.
template<bool kFixed>
[[gnu::noinline]] void EvaluateGradient4ToColor32(const Gradient& gradient, const float times[4], ColorRGBA32 out[4])
{
    GradientColor4 colors;
    EvaluateGradient4<kFixed>(gradient, times, colors);
    GradientColor4ToColor32(colors, out);
}
} // namespace

void Gradient::EvaluateBlend4ToColor32(const float times[4], ColorRGBA32 out[4]) const
{
    if (const WideKernel kernel = WideKernelFor<false>(*this))
        return kernel(*this, times, nullptr, out);
    EvaluateGradient4ToColor32<false>(*this, times, out);
}

void Gradient::EvaluateFixed4ToColor32(const float times[4], ColorRGBA32 out[4]) const
{
    if (const WideKernel kernel = WideKernelFor<true>(*this))
        return kernel(*this, times, nullptr, out);
    EvaluateGradient4ToColor32<true>(*this, times, out);
}

template<bool kFixed>
void EvaluateGradientToColor32(const Gradient& gradient, const float* times, ColorRGBA32* out, size_t count)
{
    const size_t whole = count & ~size_t(3);
    if (const WideGroupsKernel kernel = WideGroupsKernelFor<kFixed>(gradient))
        kernel(gradient, times, out, whole);
    else
        for (size_t i = 0; i < whole; i += 4)
            EvaluateGradient4ToColor32<kFixed>(gradient, times + i, out + i);
    if (whole == count)
        return;
    // The last one to three times through a full group whose spare lanes repeat the last time;
    // only the times' own colours are written.
    const size_t lanes = count - whole;
    float tailTimes[4];
    ColorRGBA32 tailOut[4];
    for (size_t k = 0; k < 4; ++k)
        tailTimes[k] = times[whole + (k < lanes ? k : lanes - 1)];
    if constexpr (kFixed)
        gradient.EvaluateFixed4ToColor32(tailTimes, tailOut);
    else
        gradient.EvaluateBlend4ToColor32(tailTimes, tailOut);
    for (size_t k = 0; k < lanes; ++k)
        out[whole + k] = tailOut[k];
}

template void EvaluateGradientToColor32<false>(const Gradient&, const float*, ColorRGBA32*, size_t);
template void EvaluateGradientToColor32<true>(const Gradient&, const float*, ColorRGBA32*, size_t);

void Gradient::Evaluate4ToColor32(const float times[4], ColorRGBA32 out[4]) const
{
    if (m_Mode != kGradientModeBlend)
        EvaluateFixed4ToColor32(times, out);
    else
        EvaluateBlend4ToColor32(times, out);
}
