/*
 * Converts rotation curves to and from their bit-packed form. FromQuaternionCurve splits the keys
 * into three streams (time deltas, values, slopes), and ToQuaternionCurve joins them again by key
 * index. Both sides must agree on the slope layout, which is not stored as a flag but recognised
 * from the number of slope items. Times and slopes lose precision on the way.
 */
#include "Runtime/Animation/CompressedRotationCurves.h"

#include <cmath>

namespace
{
// The comparison is exact, and a slope that is not a number differs even from itself, so such a
// key makes the curve store separate out-slopes.
bool SameSlope(const Quaternionf& a, const Quaternionf& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
}

CompressedAnimationCurve::Findings CompressedAnimationCurve::FromQuaternionCurve(const QuaternionCurve& curve)
{
    Findings findings;
    const AnimationCurveQuat::Keyframes& keys = curve.curve.GetKeys();
    const size_t n = keys.size();
    m_Path = curve.path;
    m_PreInfinity = curve.curve.m_PreInfinity;
    m_PostInfinity = curve.curve.m_PostInfinity;

    // Times are stored from min(0, key times) on, so a curve that starts before 0 comes back
    // shifted to start at 0; each key is quantised from its absolute time, so errors do not add up.
    float origin = 0.0f;
    for (size_t i = 0; i < n; ++i)
        origin = keys[i].time < origin ? keys[i].time : origin;
    // Looks at the first key alone and with a tolerance: a start at -0.000001 is still shifted,
    // but not reported.
    if (n != 0 && keys[0].time < -0.00001f)
        findings.negativeTimes = true;
    dynamic_array<UInt32> deltas(kMemTempAlloc);
    dynamic_array<Quaternionf> values(kMemTempAlloc);
    dynamic_array<float> slopes(kMemTempAlloc);
    deltas.resize_uninitialized(n);
    values.resize_uninitialized(n);
    bool outDiffers = false;
    UInt32 previous = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const float hundredths = (keys[i].time - origin) * 100.0f;
        UInt32 u;
        if (!(hundredths >= 0.0f))
            u = 0; // not a number
        else if (hundredths >= static_cast<float>(kMaxStoredHundredths))
        {
            u = kMaxStoredHundredths;
            findings.clampedTimes = true;
        }
        else
            u = static_cast<UInt32>(hundredths);
        // Keys at -0.5, 0 and 1.25 have the origin -0.5, become 0, 50 and 175, and are stored as
        // the deltas 0, 50 and 125.
        deltas[i] = u - previous;
        previous = u;
        values[i] = keys[i].value;
        outDiffers = outDiffers || !SameSlope(keys[i].inSlope, keys[i].outSlope);
    }
    m_Times.EncodeIntegers(deltas.data(), n);
    m_Values.EncodeQuaternions(values.data(), n);

    // Out-slopes are stored only when some key needs them. They follow the whole block of
    // in-slopes: with 3 keys, the out-slope of key 1 starts at float (3 + 1) * 4 = 16.
    const size_t perKey = outDiffers ? 8 : 4;
    slopes.resize_uninitialized(n * perKey);
    for (size_t i = 0; i < n; ++i)
    {
        const Quaternionf& in = keys[i].inSlope;
        float* at = slopes.data() + i * 4;
        at[0] = in.x;
        at[1] = in.y;
        at[2] = in.z;
        at[3] = in.w;
        if (outDiffers)
        {
            const Quaternionf& out = keys[i].outSlope;
            float* second = slopes.data() + (n + i) * 4;
            second[0] = out.x;
            second[1] = out.y;
            second[2] = out.z;
            second[3] = out.w;
        }
    }
    m_Slopes.EncodeFloats(slopes.data(), 1, sizeof(float), slopes.size(), kSlopeBitSize, false);
    return findings;
}

void CompressedAnimationCurve::ToQuaternionCurve(QuaternionCurve& curve) const
{
    // A stored count is believed only as far as stored bits back it: times without bits (all
    // deltas 0) are bounded by the values or slopes the record really holds.
    size_t keyCount = m_Times.GetDecodableCount();
    if (m_Times.GetBitSize() == 0)
    {
        const size_t values = m_Values.GetDecodableCount();
        // Slopes without bits cannot back a key count, since their own count is then just another
        // claim. 1000 times without bits, beside 3 values and no slope bits, give 3 keys.
        const size_t slopeKeys = m_Slopes.GetBitSize() == 0 ? 0 : m_Slopes.GetDecodableCount() / 4;
        const size_t backed = values > slopeKeys ? values : slopeKeys;
        keyCount = keyCount < backed ? keyCount : backed;
    }

    AnimationCurveQuat::Keyframes& keys = curve.curve.GetKeys();
    keys.resize_uninitialized(keyCount);
    dynamic_array<UInt32> deltas(kMemTempAlloc);
    deltas.resize_uninitialized(keyCount);
    m_Times.DecodeIntegers(deltas.data(), keyCount);
    dynamic_array<Quaternionf> values(kMemTempAlloc);
    values.resize_uninitialized(keyCount);
    const size_t valueCount = m_Values.DecodeQuaternions(values.data(), keyCount);

    // Slopes: in-slopes of all keys, then out-slopes when there are eight items per key.
    const size_t slopeItems = m_Slopes.GetDecodableCount();
    // Tests the declared item count, not the decodable one, so a truncated record keeps its
    // layout. With 2 keys, 16 declared and 10 decodable items, both in-slopes survive and both
    // out-slopes become zero.
    const bool separateOut = keyCount != 0 && m_Slopes.m_NumItems == keyCount * 8;
    const size_t wanted = keyCount * (separateOut ? 8 : 4);
    dynamic_array<float> slopes(kMemTempAlloc);
    slopes.resize_uninitialized(wanted);
    const size_t slopeCount = m_Slopes.DecodeFloats(slopes.data(), 1, sizeof(float), 0, wanted < slopeItems ? wanted : slopeItems);

    const Quaternionf zero(0.0f, 0.0f, 0.0f, 0.0f);
    const auto slopeAt = [&](size_t item) -> Quaternionf {
        if (item + 4 > slopeCount)
            return zero;
        const float* s = slopes.data() + item;
        return Quaternionf(s[0], s[1], s[2], s[3]);
    };
    // Summing whole hundredths and converting once per key keeps rounding errors from growing
    // along the curve.
    UInt32 sum = 0;
    for (size_t i = 0; i < keyCount; ++i)
    {
        sum += deltas[i];
        KeyframeTpl<Quaternionf>& key = keys[i];
        key.time = static_cast<float>(static_cast<double>(sum) * 0.01);
        key.value = i < valueCount ? values[i] : Quaternionf::Identity();
        key.inSlope = slopeAt(i * 4);
        key.outSlope = separateOut ? slopeAt((keyCount + i) * 4) : key.inSlope;
    }
    curve.curve.m_PreInfinity = m_PreInfinity;
    curve.curve.m_PostInfinity = m_PostInfinity;
    // The keys were replaced in place through GetKeys, so what the curve cached for the old ones
    // must go.
    curve.curve.InvalidateCache();
    curve.path = m_Path;
}
