// The audio source's stored form (version 4) and how older stored versions are brought up to
// date: version 1 kept a rolloff factor and volume bounds in place of the rolloff curve, version 2
// kept the curves over distance rather than over fractions of the maximum distance.
#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/SerializeMathTypes.h"

namespace AudioSourceTransferDetail
{
// Curve times stored over distance become fractions of the maximum distance; slopes follow.
void RescaleCurveTimes(AnimationCurve& curve, float factor)
{
    // The keys are changed in place, so the factor must be finite and not zero, and a positive one
    // keeps them in time order. The cache is dropped once at the end because edits made through
    // GetKeys bypass AddKey.
    for (Keyframe& key : curve.GetKeys())
    {
        key.time *= factor;
        // A slope is value per unit of time, so it changes by the inverse of the time factor. With
        // factor 0.002 (maximum distance 500), a key at 250 moves to 0.5 and a slope of -0.001
        // becomes -0.5, which keeps the curve's shape.
        key.inSlope /= factor;
        key.outSlope /= factor;
    }
    curve.InvalidateCache();
}

// Erases the bad keys, keeps the order of the rest, and returns true when at least one key went.
bool StripNonFiniteKeys(AnimationCurve& curve)
{
    const size_t before = curve.GetKeyCount();
    AnimationCurve::Keyframes& keys = curve.GetKeys();
    keys.erase(std::remove_if(keys.begin(), keys.end(),
                   [](const Keyframe& key) {
                       // Infinite slopes are let through and only NaN ones condemn a key, whereas
                       // time and value must both be finite.
                       return !std::isfinite(key.time) || !std::isfinite(key.value) || std::isnan(key.inSlope) || std::isnan(key.outSlope);
                   }),
        keys.end());
    curve.InvalidateCache();
    return curve.GetKeyCount() != before;
}
} // namespace AudioSourceTransferDetail

// One body serves writing, reading, remapping and type tree building, so the order, names and
// types of these calls are the stored form itself. A change to them changes that form.
template<class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    AudioBehaviour::Transfer(transfer);
    transfer.SetVersion(kStoredVersion);
    // The upgrade code is compiled only for the type-tree-checked read. BinaryReadTransfer goes
    // straight to the current field list and does no version handling here.
    if constexpr (TransferFunction::IsReading() && std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
    {
        if (!transfer.IsCurrentVersion())
            m_LegacyUpgrade = true;
        if (transfer.IsOldVersion(1))
        {
            // The first stored form: a rolloff factor and volume bounds made the rolloff curve.
            float minVolume = 0.0f;
            float maxVolume = 1.0f;
            float rolloffFactor = 1.0f;
            transfer.Transfer(m_AudioClip, "m_audioClip");
            transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
            transfer.Transfer(m_Volume, "m_Volume");
            transfer.Transfer(m_Pitch, "m_Pitch");
            transfer.Transfer(minVolume, "m_MinVolume");
            transfer.Transfer(maxVolume, "m_MaxVolume");
            transfer.Transfer(rolloffFactor, "m_RolloffFactor");
            transfer.Transfer(m_Loop, "Loop");
            // Has to follow the reads above, since the rebuild takes m_Volume from the object. It
            // also uses m_MaxDistance, which this branch doesn't read, so the value the object
            // already holds applies.
            RebuildLegacyRolloffCurve(rolloffFactor, minVolume, maxVolume);
            m_RolloffMode = AudioDistance::kCustom;
            return;
        }
    }
    transfer.Transfer(m_OutputAudioMixerGroup, "OutputAudioMixerGroup");
    transfer.Transfer(m_AudioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
    // The Align calls belong to the stored layout as much as the fields do; each one closes a run
    // of flags.
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Transfer(m_Mute, "Mute");
    transfer.Transfer(m_Spatialize, "Spatialize");
    transfer.Transfer(m_SpatializePostEffects, "SpatializePostEffects");
    transfer.Align();
    transfer.Transfer(m_Priority, "Priority");
    transfer.Transfer(m_DopplerLevel, "DopplerLevel");
    transfer.Transfer(m_MinDistance, "MinDistance");
    transfer.Transfer(m_MaxDistance, "MaxDistance");
    transfer.Transfer(m_Pan2D, "Pan2D");
    // The mode passes through an int that starts with the current value, so writing stores it and
    // reading copies the result back. No range check happens here; RepairStoredSettings does that.
    int rolloffMode = m_RolloffMode;
    transfer.Transfer(rolloffMode, "rolloffMode");
    m_RolloffMode = rolloffMode;
    transfer.Transfer(m_BypassEffects, "BypassEffects");
    transfer.Transfer(m_BypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(m_BypassReverbZones, "BypassReverbZones");
    transfer.Align();
    transfer.Transfer(m_RolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(m_PanLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(m_SpreadCustomCurve, "spreadCustomCurve");
    transfer.Transfer(m_ReverbZoneMixCustomCurve, "reverbZoneMixCustomCurve");
    if constexpr (TransferFunction::IsReading() && std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
    {
        // Version 2 kept the distance curves over distance; the reverb curve was already a mix.
        if (transfer.IsOldVersion(2) && std::isfinite(m_MaxDistance) && m_MaxDistance > 0.0f)
        {
            // Needs both the distance and the curves, hence its place after all the reads. With a
            // maximum distance of 400 the factor is 0.0025 and a key at 100 lands on 0.25. A zero,
            // negative or non-finite distance leaves the curves as stored.
            const float factor = 1.0f / m_MaxDistance;
            AudioSourceTransferDetail::RescaleCurveTimes(m_RolloffCustomCurve, factor);
            AudioSourceTransferDetail::RescaleCurveTimes(m_PanLevelCustomCurve, factor);
            AudioSourceTransferDetail::RescaleCurveTimes(m_SpreadCustomCurve, factor);
        }
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(AudioSource)

template void AudioSource::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
// The template's body is visible only in this file, so a further transfer type needs an
// instantiation here as well.
template void AudioSource::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void AudioSource::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);
template void AudioSource::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);
template void AudioSource::Transfer<TypeTreeCheckedReadTransfer>(TypeTreeCheckedReadTransfer&);

void AudioSource::RebuildLegacyRolloffCurve(float rolloffFactor, float minVolume, float maxVolume)
{
    const float volume = m_Volume;
    const float maxDistance = m_MaxDistance;
    const auto gain = [&](float distance) {
        // Inverse-distance falloff that equals the plain volume at distance 1. With volume 1 and
        // factor 1, distance 4 gives a denominator of 4 and a gain of 0.25.
        const float denominator = (distance - 1.0f) * rolloffFactor + 1.0f;
        // A factor above 1 can push the denominator to zero or below close to the source: factor 2
        // at distance 0.1 gives -0.8. Full volume is used there instead of a negative or infinite
        // gain.
        const float attenuated = denominator > 0.0f ? volume * (1.0f / denominator) : volume;
        // The lower bound is applied last, so it wins if the stored bounds are crossed.
        return std::max(minVolume, std::min(maxVolume, attenuated));
    };
    AnimationCurve& curve = m_RolloffCustomCurve;
    curve.RemoveKeys(0, curve.GetKeyCount());
    // The same falloff at distance 0, where the denominator is 1 - rolloffFactor. A factor of 0.5
    // doubles the volume before clamping, and a factor of 1 or more leaves it unchanged.
    const float nearest = 1.0f - rolloffFactor > 0.0f ? 1.0f / (1.0f - rolloffFactor) : 1.0f;
    Keyframe first(0.0f, std::max(minVolume, std::min(maxVolume, volume * nearest)));
    curve.AddKey(first);
    // Stored data may hold any distance: the doubling stops at the distance or after 64 keys.
    int added = 0;
    // Doubling puts the keys closest together near the source, where the gain changes fastest. A
    // maximum of 500 gives 13 keys, from 0.1 to about 409.6. A NaN maximum fails the comparison
    // and adds none.
    for (float t = 0.1f; t < maxDistance && added < 64; t *= 2.0f, ++added)
    {
        const float step = t / 10.0f;
        Keyframe key(t, gain(t));
        // The two slopes are measured separately, behind and ahead of the key, so a bend where the
        // gain meets a volume bound is not averaged away.
        key.inSlope = (gain(t) - gain(t - step)) / step;
        key.outSlope = (gain(t + step) - gain(t)) / step;
        curve.AddKey(key);
    }
    if (std::isfinite(maxDistance) && maxDistance > 0.0f)
    {
        // The loop stops short of the maximum distance, so this key is no duplicate. It is added
        // before the rescale, which moves it to the end of the range at about 1.
        curve.AddKey(Keyframe(maxDistance, gain(maxDistance)));
        // The source evaluates its curves over fractions of the maximum distance.
        AudioSourceTransferDetail::RescaleCurveTimes(curve, 1.0f / maxDistance);
    }
}

void AudioSource::RepairStoredSettings(bool loadTarget)
{
    std::string repaired;
    const auto note = [&repaired](const char* what) { repaired += repaired.empty() ? what : std::string(", ") + what; };
    // The range test relies on kLogarithmic being the lowest mode value and kCustom the highest.
    if (m_RolloffMode < AudioDistance::kLogarithmic || m_RolloffMode > AudioDistance::kCustom)
    {
        m_RolloffMode = AudioDistance::kLogarithmic;
        note("unknown rolloff mode");
    }
    bool strippedKeys = false;
    // The compound assignment doesn't short-circuit, so the later curves are still stripped after
    // one has lost keys.
    for (AnimationCurve* curve : {&m_RolloffCustomCurve, &m_PanLevelCustomCurve, &m_SpreadCustomCurve, &m_ReverbZoneMixCustomCurve})
        strippedKeys |= AudioSourceTransferDetail::StripNonFiniteKeys(*curve);
    if (strippedKeys)
        note("curve keys that are not finite");
    if (const int32_t clipID = m_AudioClip.GetInstanceID(); clipID != 0)
    {
        // The caller decides whether the check may load the clip. A null target leaves the
        // reference alone, because its class can't be told; only an object found to be of another
        // class clears it.
        Object* target = loadTarget ? Object::IDToPointerLoad(clipID) : Object::IDToPointer(clipID);
        if (target != nullptr && !target->IsDerivedFrom(&ClassType::AudioClip))
        {
            m_AudioClip = PPtr<AudioClip>();
            note("a clip reference to another class");
        }
    }
    // All repairs of one call go into a single warning, and nothing is logged when there were
    // none.
    if (!repaired.empty())
        WarningStringObject(("AudioSource: stored settings repaired (" + repaired + ")").c_str(), GetInstanceID());
}
