// The natives of the managed audio API: the clip, listener, source, settings and extension
// manager calls, each resolving its managed wrapper to the audio object and converting the
// arguments and result. A null or destroyed instance raises NullReferenceException (empty
// message); the pitch and play calls have checks of their own. Main thread (the scripts').
#include <cmath>
#include <cstdint>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioPluginHost.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace AudioBindings
{
// Scripts count delays in samples at this rate, whatever the output's.
constexpr double kScriptDelaySampleRate = 44100.0;

// Converts the plugin host's name into a managed string; no audio manager is needed for it.
ScriptingObjectPtr AudioSettings_GetSpatializerPluginName()
{
    return Scripting::NewString(AudioPluginHost::GetSpatializerPluginName().c_str());
}

ScriptingObjectPtr AudioSettings_GetAmbisonicDecoderPluginName()
{
    return Scripting::NewString(AudioPluginHost::GetAmbisonicDecoderPluginName().c_str());
}

// Answers null in three cases: there is no audio manager, no listener is active, or the active
// listener has no managed wrapper.
ScriptingObjectPtr AudioExtensionManager_GetAudioListener()
{
    AudioManager* manager = GetAudioManagerIfExists();
    AudioBehaviour* listener = manager != nullptr ? manager->GetActiveListener() : nullptr;
    return listener != nullptr ? Scripting::WrapperOrNull(listener) : nullptr;
}

// For a clip with legacy data, such as one built by AudioClip_Construct_Internal, the length comes
// from the kit's sound, so it is 0 when no sound could be made.
float AudioClip_get_length(ScriptingObjectPtr self)
{
    return Scripting::NativeOrRaise<AudioClip>(self).GetLengthSeconds();
}

// A clip whose samples the managed clip's reader generates, bound to that managed clip: 32-bit
// float frames, streamed or read whole. The managed side has checked the counts and the name.
void AudioClip_Construct_Internal(ScriptingObjectPtr self, ScriptingObjectPtr name, int32_t lengthSamples, int32_t channels, int32_t frequency,
    bool stream)
{
    // Without a wrapper to own it the clip would be reachable from nothing.
    if (self == nullptr)
        Scripting::RaiseNullException("(null)");
    // The object is built by hand in the order produce, instance ID, reset. The values below come
    // after Reset so that it cannot overwrite them.
    AudioClip* clip = static_cast<AudioClip*>(AudioClip::Produce(kMemBaseObject, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(clip);
    clip->Reset();
    // The name, channel count and frequency must be in place before the load at the end, because
    // CreateScriptGeneratedSound passes them to the kit.
    clip->SetName(Scripting::StringArgument(name).c_str());
    clip->m_Channels = channels;
    clip->m_Frequency = frequency;
    // Creates the legacy data if the clip has none, which makes the dereference on the next line
    // valid.
    clip->EnsureLegacyData();
    AudioClipLegacyData& legacy = *clip->GetLegacyData();
    // Sends LoadLegacySound into its script branch, provided the legacy data is not marked dirty.
    legacy.scriptGenerated = true;
    // Counted per channel: the byte length is worked out later by multiplying with the channel
    // count and the size of a float.
    legacy.lengthInSamples = lengthSamples;
    legacy.sampleFormat = AUDIOKIT_SOUND_FORMAT_PCMFLOAT;
    legacy.pcmStream = stream;
    // The wrapper must be connected before the load. The read callback resolves the managed clip
    // through it, and a clip read whole would otherwise be filled with silence.
    Scripting::ConnectWrapperToNative(self, clip);
    // A clip read whole calls the reader now; without audio (or refused by the kit, which says
    // why) the clip has no sound and plays nothing.
    clip->LoadLegacySound();
}

bool AudioClip_get_ambisonic(ScriptingObjectPtr self)
{
    return Scripting::NativeOrRaise<AudioClip>(self).m_Ambisonic;
}

// ---- extension properties (listener and source alike) ----

template<class T>
int32_t GetNumExtensionProperties(ScriptingObjectPtr self)
{
    // T is AudioListener or AudioSource. Each of these templates is registered once per type at
    // the end, so a change here affects both managed classes.
    return Scripting::NativeOrRaise<T>(self).GetExtensionProperties().GetCount();
}

// The name goes back as an int32 written through the pointer, not as a string; nothing is written
// if the instance check raises.
template<class T>
void ReadExtensionName(ScriptingObjectPtr self, int32_t index, int32_t* name)
{
    *name = Scripting::NativeOrRaise<T>(self).GetExtensionProperties().ReadExtensionName(index);
}

template<class T>
void ReadExtensionPropertyName(ScriptingObjectPtr self, int32_t index, int32_t* name)
{
    *name = Scripting::NativeOrRaise<T>(self).GetExtensionProperties().ReadPropertyName(index);
}

template<class T>
float ReadExtensionPropertyValue(ScriptingObjectPtr self, int32_t index)
{
    return Scripting::NativeOrRaise<T>(self).GetExtensionProperties().ReadPropertyValue(index);
}

// The name is read through a pointer, unlike the index of the read calls, which arrives by value.
template<class T>
void ClearExtensionProperties(ScriptingObjectPtr self, const int32_t* name)
{
    Scripting::NativeOrRaise<T>(self).GetExtensionProperties().Clear(*name);
}

// ---- the source ----

float AudioSource_get_volume(ScriptingObjectPtr self)
{
    return Scripting::NativeOrRaise<AudioSource>(self).GetVolume();
}

void AudioSource_set_volume(ScriptingObjectPtr self, float volume)
{
    Scripting::NativeOrRaise<AudioSource>(self).SetVolume(volume);
}

void AudioSource_set_pitch(ScriptingObjectPtr self, float pitch)
{
    // Checked before the source: a bad value is ignored even for a destroyed source.
    if (std::isinf(pitch) || std::isnan(pitch))
    {
        // The warning needs an instance ID, but asking for one must not raise here, so a wrapper
        // without a native object reports under ID 0.
        const int32_t context = Scripting::GetNativePtrFromWrapper(self) != nullptr ? Scripting::GetInstanceIDFromWrapper(self) : 0;
        WarningStringObject(std::isinf(pitch) ? "Attempt to set pitch to infinite value from script ignored!"
                                              : "Attempt to set pitch to NaN value from script ignored!",
            context);
        // The source keeps the pitch it had, and the script sees a warning rather than an
        // exception.
        return;
    }
    Scripting::NativeOrRaise<AudioSource>(self).SetPitch(pitch);
}

float AudioSource_get_time(ScriptingObjectPtr self)
{
    return Scripting::NativeOrRaise<AudioSource>(self).GetSecPosition();
}

void AudioSource_set_time(ScriptingObjectPtr self, float seconds)
{
    Scripting::NativeOrRaise<AudioSource>(self).SetSecPosition(seconds);
}

// Null stands both for a source without a clip and for a clip that has no managed wrapper.
ScriptingObjectPtr AudioSource_get_clip(ScriptingObjectPtr self)
{
    AudioClip* clip = Scripting::NativeOrRaise<AudioSource>(self).GetAudioClip();
    return clip != nullptr ? Scripting::WrapperOrNull(clip) : nullptr;
}

void AudioSource_set_clip(ScriptingObjectPtr self, ScriptingObjectPtr clip)
{
    // The source is resolved first, so a destroyed source raises before the clip is looked at. A
    // null or destroyed clip raises nothing and clears the source's clip.
    AudioSource& source = Scripting::NativeOrRaise<AudioSource>(self);
    source.SetAudioClip(Scripting::NativeOrNull<AudioClip>(clip));
}

// Turns a delay in samples into the negative seconds that the source reads as "from now". A delay
// of 44100 becomes -1.0 and 22050 becomes -0.5, while 0 stays zero and starts at once.
void AudioSource_Play(ScriptingObjectPtr self, uint64_t delay)
{
    if (delay != 0)
    {
        // The warning is issued before the source is resolved, so a delayed play on a destroyed
        // source both warns and raises. ID 0 is used when there is no native object.
        const int32_t context = Scripting::GetNativePtrFromWrapper(self) != nullptr ? Scripting::GetInstanceIDFromWrapper(self) : 0;
        WarningStringObject("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!", context);
    }
    AudioSource& source = Scripting::NativeOrRaise<AudioSource>(self);
    // The argument is a delay from now: the source takes a negative start time as one (a positive
    // one is a time on the audio clock, which has long passed for any delay a script gives).
    source.Play(-(static_cast<double>(delay) * (1.0 / kScriptDelaySampleRate)));
}

void AudioSource_Stop(ScriptingObjectPtr self)
{
    Scripting::NativeOrRaise<AudioSource>(self).Stop(true);
}

bool AudioSource_get_isPlaying(ScriptingObjectPtr self)
{
    return Scripting::NativeOrRaise<AudioSource>(self).IsPlaying();
}

void AudioSource_PlayOneShotHelper(ScriptingObjectPtr self, ScriptingObjectPtr clip, float volumeScale)
{
    AudioClip* native = Scripting::NativeOrNull<AudioClip>(clip);
    // A null or destroyed clip ends the call quietly, and because this test comes before the
    // source is resolved, it does so even for a destroyed source.
    if (native == nullptr)
        return;
    Scripting::NativeOrRaise<AudioSource>(self).PlayOneShot(native, volumeScale);
}

bool AudioSource_get_spatializeInternal(ScriptingObjectPtr self)
{
    return Scripting::NativeOrRaise<AudioSource>(self).GetSpatialize();
}

void AudioSource_set_priority(ScriptingObjectPtr self, int32_t priority)
{
    Scripting::NativeOrRaise<AudioSource>(self).SetPriority(priority);
}
} // namespace AudioBindings

using namespace AudioBindings;

// Each registration ties a managed method, named by its full type and method name, to a native
// function. The text must match the managed declaration exactly, and the parameters must agree
// with it in order and type.
ONDREL_INTERNAL_CALL_REGISTRATION(Register_AudioSettings_GetSpatializerPluginName, "OndrelEngine.AudioSettings::GetSpatializerPluginName",
    &AudioSettings_GetSpatializerPluginName);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_AudioSettings_GetAmbisonicDecoderPluginName,
    "OndrelEngine.AudioSettings::GetAmbisonicDecoderPluginName", &AudioSettings_GetAmbisonicDecoderPluginName);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_AudioExtensionManager_GetAudioListener, "OndrelEngine.AudioExtensionManager::GetAudioListener",
    &AudioExtensionManager_GetAudioListener);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_AudioClip_Construct_Internal, "OndrelEngine.AudioClip::Construct_Internal", &AudioClip_Construct_Internal);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_AudioClip_get_length, "OndrelEngine.AudioClip::get_length", &AudioClip_get_length);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_AudioClip_get_ambisonic, "OndrelEngine.AudioClip::get_ambisonic", &AudioClip_get_ambisonic);
// The extension property calls are bound per type: these use the AudioListener versions of the
// templates, and the AudioSource versions follow further down.
ONDREL_INTERNAL_CALL_REGISTRATION(Register_AudioListener_GetNumExtensionProperties, "OndrelEngine.AudioListener::GetNumExtensionProperties",
    &GetNumExtensionProperties<AudioListener>);
// The extension calls that pass a name through a pointer are registered with the INTERNAL_CALL_
// prefix; the count and the value, which are plain return values, are registered without it.
ONDREL_INTERNAL_CALL_REGISTRATION(Register_AudioListener_INTERNAL_CALL_ReadExtensionName,
    "OndrelEngine.AudioListener::INTERNAL_CALL_ReadExtensionName", &ReadExtensionName<AudioListener>);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_AudioListener_INTERNAL_CALL_ReadExtensionPropertyName,
    "OndrelEngine.AudioListener::INTERNAL_CALL_ReadExtensionPropertyName", &ReadExtensionPropertyName<AudioListener>);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_AudioListener_ReadExtensionPropertyValue, "OndrelEngine.AudioListener::ReadExtensionPropertyValue",
    &ReadExtensionPropertyValue<AudioListener>);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_AudioListener_INTERNAL_CALL_ClearExtensionProperties,
    "OndrelEngine.AudioListener::INTERNAL_CALL_ClearExtensionProperties", &ClearExtensionProperties<AudioListener>);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_AudioSource_get_volume, "OndrelEngine.AudioSource::get_volume", &AudioSource_get_volume);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_AudioSource_set_volume, "OndrelEngine.AudioSource::set_volume", &AudioSource_set_volume);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_AudioSource_set_pitch, "OndrelEngine.AudioSource::set_pitch", &AudioSource_set_pitch);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_AudioSource_get_time, "OndrelEngine.AudioSource::get_time", &AudioSource_get_time);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_AudioSource_set_time, "OndrelEngine.AudioSource::set_time", &AudioSource_set_time);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_AudioSource_get_clip, "OndrelEngine.AudioSource::get_clip", &AudioSource_get_clip);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_AudioSource_set_clip, "OndrelEngine.AudioSource::set_clip", &AudioSource_set_clip);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_AudioSource_Play, "OndrelEngine.AudioSource::Play", &AudioSource_Play);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_AudioSource_Stop, "OndrelEngine.AudioSource::Stop", &AudioSource_Stop);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_AudioSource_get_isPlaying, "OndrelEngine.AudioSource::get_isPlaying", &AudioSource_get_isPlaying);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_AudioSource_PlayOneShotHelper, "OndrelEngine.AudioSource::PlayOneShotHelper",
    &AudioSource_PlayOneShotHelper);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_AudioSource_get_spatializeInternal, "OndrelEngine.AudioSource::get_spatializeInternal",
    &AudioSource_get_spatializeInternal);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_AudioSource_set_priority, "OndrelEngine.AudioSource::set_priority", &AudioSource_set_priority);
// From here on the same extension templates are bound for AudioSource; a template added for one
// type needs its own registration for the other.
ONDREL_INTERNAL_CALL_REGISTRATION(Register_AudioSource_GetNumExtensionProperties, "OndrelEngine.AudioSource::GetNumExtensionProperties",
    &GetNumExtensionProperties<AudioSource>);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_AudioSource_INTERNAL_CALL_ReadExtensionName, "OndrelEngine.AudioSource::INTERNAL_CALL_ReadExtensionName",
    &ReadExtensionName<AudioSource>);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_AudioSource_INTERNAL_CALL_ReadExtensionPropertyName,
    "OndrelEngine.AudioSource::INTERNAL_CALL_ReadExtensionPropertyName", &ReadExtensionPropertyName<AudioSource>);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_AudioSource_ReadExtensionPropertyValue, "OndrelEngine.AudioSource::ReadExtensionPropertyValue",
    &ReadExtensionPropertyValue<AudioSource>);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_AudioSource_INTERNAL_CALL_ClearExtensionProperties,
    "OndrelEngine.AudioSource::INTERNAL_CALL_ClearExtensionProperties", &ClearExtensionProperties<AudioSource>);
