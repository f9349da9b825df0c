// The audio manager's stored settings: the class's registration, its stored form, the Reset
// values and the ranges every kit start applies before it uses them.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioManagerMessages.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/FieldTransfer.h"

namespace AudioManagerSettingsDetail
{
// The bool exists only so that the call runs during static initialisation. It records the factory
// and the object's size for the class.
const bool kAudioManagerAttached = AttachClassImplementation(ClassType::AudioManager,
    ClassImplementation{&AudioManager::Produce, static_cast<int32_t>(sizeof(AudioManager)), nullptr, nullptr, nullptr});

// A NaN passes every comparison: it takes the Reset value and is named in the warning.
void RepairFloat(float& value, float resetValue, float low, float high, const char* name, core::string& notANumber)
{
    // This test has to come before the clamp: std::clamp only uses less-than, which is false for a
    // NaN, so the NaN would come out unchanged. Infinities need no test, since the clamp brings
    // them to a bound.
    if (std::isnan(value))
    {
        value = resetValue;
        // The space goes before each name, so the list follows the message's colon directly, as in
        // "values: m_Volume Doppler Factor".
        notANumber += ' ';
        notANumber += name;
    }
    value = std::clamp(value, low, high);
}
} // namespace AudioManagerSettingsDetail

Object* AudioManager::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW_ALIGNED(AudioManager, label, 16)(label);
}

const TypeRecord* AudioManager::GetType() const
{
    return &ClassType::AudioManager;
}

void AudioManager::Reset()
{
    GlobalGameManager::Reset();
    // The defaults come from the struct itself, the same source CheckConsistency uses, so a
    // repaired field gets the value Reset would give it.
    m_Settings = AudioManagerSettings();
    m_RequestedOutputDevice = AudioKitGuid{};
    m_CurrentOutputDevice = AudioKitGuid{};
}

void AudioManager::CheckConsistency()
{
    GlobalGameManager::CheckConsistency();
    using AudioManagerSettingsDetail::RepairFloat;
    const AudioManagerSettings defaults;
    AudioManagerSettings& s = m_Settings;
    core::string notANumber;
    RepairFloat(s.volume, defaults.volume, 0.0f, 1.0f, "m_Volume", notANumber);
    RepairFloat(s.rolloffScale, defaults.rolloffScale, 0.0f, 10.0f, "Rolloff Scale", notANumber);
    RepairFloat(s.dopplerFactor, defaults.dopplerFactor, 0.0f, 10.0f, "Doppler Factor", notANumber);
    // Integers cannot be NaN, so a clamp is enough: a stored 0 becomes 1 and a stored 9 becomes 7.
    s.speakerMode = std::clamp(s.speakerMode, 1, 7);
    // Zero is a permitted value for the sample rate and the buffer size, but not for the voice
    // counts below, which keep at least 1.
    s.sampleRate = std::clamp(s.sampleRate, 0, 96000);
    s.dspBufferSize = std::clamp(s.dspBufferSize, 0, 8192);
    s.virtualVoiceCount = std::clamp(s.virtualVoiceCount, 1, 4095);
    s.realVoiceCount = std::clamp(s.realVoiceCount, 1, 255);
    // Checked after all three floats, so several bad fields give one warning.
    if (!notANumber.empty())
        WarningStringObject(core::string(AudioManagerMessages::kSettingsNotANumber) + notANumber, GetInstanceID());
}

template <class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    // The fields are numbers, flags and texts, none of them an object reference, so a remapping
    // pass has nothing to visit here.
    if constexpr (!std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        AudioManagerSettings& s = m_Settings;
        // The names, spaces included, are the stored keys, and the three float names are repeated
        // in CheckConsistency's warning; change both together.
        TransferField(transfer, s.volume, "m_Volume");
        TransferField(transfer, s.rolloffScale, "Rolloff Scale");
        TransferField(transfer, s.dopplerFactor, "Doppler Factor");
        TransferField(transfer, s.speakerMode, "Default Speaker Mode");
        TransferField(transfer, s.sampleRate, "m_SampleRate");
        TransferField(transfer, s.dspBufferSize, "m_DSPBufferSize");
        TransferField(transfer, s.virtualVoiceCount, "m_VirtualVoiceCount");
        TransferField(transfer, s.realVoiceCount, "m_RealVoiceCount");
        TransferField(transfer, s.spatializerPlugin, "m_SpatializerPlugin");
        // A text can have any length, so the position is aligned again before the next field. The
        // two flags at the end need the same.
        transfer.Align();
        TransferField(transfer, s.ambisonicDecoderPlugin, "m_AmbisonicDecoderPlugin");
        transfer.Align();
        TransferField(transfer, s.disableAudio, "m_DisableAudio");
        TransferField(transfer, s.virtualizeEffects, "m_VirtualizeEffects");
        transfer.Align();
    }
}

// Transfer's template body is visible only in this file, so the macro has to stand here, after it.
ONDREL_IMPLEMENT_OBJECT_SERIALIZE(AudioManager)
