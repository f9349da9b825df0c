/*
 * Supplies the neutral values of a source's per-update cache and the formulas that turn distance
 * and motion into attenuation, reverb level and pitch. The formulas keep no state: each result
 * depends on the arguments alone, and odd input such as a NaN or an empty range ends in a defined
 * value.
 */
#include "Modules/Audio/Public/AudioParameterCache.h"

#include <algorithm>
#include <cmath>

// The constructor relies on this alone to set the fields, so a new field has to be added here too.
void AudioParameterCache::Clear()
{
    position = velocity = relativeVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    direction = Vector3f(0.0f, 0.0f, 1.0f);
    distance = 0.0f;
    spatialBlendLevel = spread = stereoPan = 0.0f;
    minDistance = maxDistance = 0.0f;
    reverbZoneMix = 0.0f;
    reverbLevel = 0;
    dopplerPitch = 1.0f;
    dopplerLevel = 0.0f;
    sourceMatrix.SetIdentity();
    listenerMatrix.SetIdentity();
    outputChannelCount = 2;
    attenuation = 1.0f;
    spatializeChangeCount = 0;
    volume = 1.0f;
    mute = false;
    priority = 128;
}

namespace AudioDistance
{
float CurveValue(const AnimationCurve& curve, float distance, float maxDistance, float empty)
{
    const size_t keys = curve.GetKeyCount();
    if (keys == 0)
        return empty;
    // Without a positive range the fraction would be 0 ÷ 0: the curve's start stands for it.
    if (keys == 1 || !(maxDistance > 0.0f))
        return curve.GetKey(0).value;
    return curve.EvaluateWithoutCache(distance / maxDistance);
}

float Rolloff(int mode, float d, float minDistance, float maxDistance, float rolloffScale, const AnimationCurve& custom)
{
    float attenuation = 1.0f;
    switch (mode)
    {
        case kLogarithmic:
        {
            // Only the part beyond the minimum distance is scaled. With minimum 1, scale 2 and d 3
            // the scaled distance is 1 + 2 * 2 = 5, giving 0.2 instead of 0.33. Closer than the
            // minimum the ratio exceeds 1 and is cut to 1 at the end.
            const float scaled = rolloffScale != 1.0f && minDistance < d ? minDistance + rolloffScale * (d - minDistance) : d;
            // The tiny lower bound avoids a division by zero at distance 0.
            attenuation = minDistance / std::max(scaled, 0.000001f);
            break;
        }
        case kLinear:
            // With minimum 1, maximum 11 and d 6 this is 5 / 10 = 0.5.
            attenuation = maxDistance - minDistance > 0.0f ? (maxDistance - d) / (maxDistance - minDistance) : 1.0f;
            break;
        case kCustom:
            attenuation = CurveValue(custom, d, maxDistance, 1.0f);
            break;
        default:
            break;
    }
    // NaN (from a NaN distance) is no attenuation rather than a NaN in the mix.
    if (!(attenuation >= 0.0f))
        return attenuation < 0.0f ? 0.0f : 1.0f;
    return std::min(attenuation, 1.0f);
}

int ReverbLevel(float mix)
{
    // Rounded to the nearest millibel (1.05 is 0.0499999 above 1 as a float).
    if (mix > 1.0f)
        return static_cast<int>(std::lround((mix - 1.0f) * 10000.0f));
    // A mix of 0.5 gives -602 and a mix of 1 gives 0, where the linear branch above takes over
    // (1.1 gives 1000).
    if (mix > 0.0f)
        return static_cast<int>(std::lround(2000.0f * std::log10(mix)));
    // Reached by zero, negative and NaN mixes.
    return -10000;
}

float DopplerPitch(const Vector3f& relativeVelocity, const Vector3f& direction, float dopplerLevel, float dopplerFactor, float blend)
{
    // Written as negated comparisons so that a NaN level or blend also gives 1.
    if (!(dopplerLevel > 0.0f) || !(blend > 0.0f))
        return 1.0f;
    const float length = Magnitude(direction);
    const float v = length > 0.0f ? Dot(relativeVelocity, direction) / length : 0.0f;
    // With level and factor 1 and v 34 this is 306 / 340 = 0.9; a blend of 0.5 then returns 0.95.
    float f = (kSpeedOfSound - dopplerFactor * dopplerLevel * v) / kSpeedOfSound;
    f = std::isnan(f) ? 1.0f : std::clamp(f, kDopplerFloor, kDopplerCeiling);
    return 1.0f - blend + blend * f;
}
} // namespace AudioDistance
