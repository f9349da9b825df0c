// What an audio source computes once per update from its settings, its distance curves, its
// transform and the active listener, and then gives every channel it owns: position and
// velocity, distance, spatial blend, spread, pan, reverb send, Doppler pitch, distance
// attenuation and volume. The distance rules (rolloff, curve reads, reverb level, Doppler) are
// plain functions, so that they can be checked on their own. Main thread.
#pragma once

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

struct AudioParameterCache
{
    Vector3f position;
    Vector3f velocity;
    float distance;
    Vector3f relativeVelocity;
    Vector3f direction;
    float spatialBlendLevel;
    float spread;
    float stereoPan;
    float minDistance;
    float maxDistance;
    float reverbZoneMix;
    int reverbLevel;
    float dopplerPitch;
    float dopplerLevel;
    Matrix4x4f sourceMatrix;
    Matrix4x4f listenerMatrix;
    int outputChannelCount;
    float attenuation;
    int spatializeChangeCount;
    float volume;
    bool mute;
    int priority;

    AudioParameterCache() { Clear(); }
    void Clear();
};

namespace AudioDistance
{
/// The rolloff modes of a source.
enum RolloffMode : int
{
    kLogarithmic = 0,
    kLinear = 1,
    kCustom = 2,
};

/// The speed of sound in units per second.
constexpr float kSpeedOfSound = 340.0f;
/// The Doppler pitch factor is kept within these (a first update or a teleport gives a huge
/// velocity; the kit's frequency stays finite and audible).
constexpr float kDopplerFloor = 0.000001f;
constexpr float kDopplerCeiling = 20.0f;

/// A distance curve's value at distance ÷ maxDistance: a single key's value as it is; the first
/// key's value when maxDistance is not above 0 (no fraction of the range exists); `empty` for a
/// curve without keys.
float CurveValue(const AnimationCurve& curve, float distance, float maxDistance, float empty);
/// Attenuation 0..1 at distance d for the mode (any other mode gives 1).
float Rolloff(int mode, float d, float minDistance, float maxDistance, float rolloffScale, const AnimationCurve& custom);
/// The channel's reverb room level in millibels for a reverb zone mix.
int ReverbLevel(float mix);
/// The pitch factor from the Doppler effect: 1 unless level and blend are above 0.
float DopplerPitch(const Vector3f& relativeVelocity, const Vector3f& direction, float dopplerLevel, float dopplerFactor, float blend);
} // namespace AudioDistance
