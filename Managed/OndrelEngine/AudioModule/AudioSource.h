// OndrelEngine.AudioListener and OndrelEngine.AudioSource: the script faces of the scene's ears
// and sound emitters. Most members forward to the engine's source and listener; the play entry
// points, the one-shot helper's ambisonic add-on and the extension property readers are managed.
// Main thread.
#pragma once

#include "Managed/OndrelEngine/AudioModule/AudioAddons.h"
#include "Managed/OndrelEngine/AudioModule/AudioClip.h"
#include "Managed/OndrelEngine/CoreModule/Component.h"

namespace OndrelEngine
{
class AudioListener : public Behaviour
{
    MR_CLASS(AudioListener, Behaviour)
public:
    mr::Ref<AudioListenerAddon> m_SpatializerAddon;

    void ctor() { Base::ctor(); }
    int32_t GetNumExtensionProperties();
    static void INTERNAL_CALL_ReadExtensionName(mr::Ref<AudioListener> self, int32_t index, PropertyName& name);
    static void INTERNAL_CALL_ReadExtensionPropertyName(mr::Ref<AudioListener> self, int32_t index, PropertyName& name);
    float ReadExtensionPropertyValue(int32_t index);
    static void INTERNAL_CALL_ClearExtensionProperties(mr::Ref<AudioListener> self, PropertyName& name);
    PropertyName ReadExtensionName(int32_t index);
    PropertyName ReadExtensionPropertyName(int32_t index);
    void ClearExtensionProperties(PropertyName name);
    /// The live add-on, else a new script object of the type when it is a listener add-on.
    mr::Ref<AudioListenerAddon> AddSpatializerAddon(mr::Ref<System::Type> type);
};

class AudioSource : public Behaviour
{
    MR_CLASS(AudioSource, Behaviour)
public:
    mr::Ref<AudioSourceAddon> m_SpatializerAddon;
    mr::Ref<AudioSourceAddon> m_AmbisonicAddon;

    void ctor() { Base::ctor(); }
    float get_volume();
    void set_volume(float value);
    void set_pitch(float value);
    /// Seconds into the clip.
    float get_time();
    void set_time(float value);
    mr::Ref<AudioClip> get_clip();
    void set_clip(mr::Ref<AudioClip> value);
    void Play() { Play(uint64_t(0)); }
    /// Deprecated: a delay in samples at 44,100 Hz (PlayDelayed takes seconds).
    void Play(uint64_t delay);
    void Stop();
    bool get_isPlaying();
    void PlayOneShot(mr::Ref<AudioClip> clip) { PlayOneShot(clip, 1.0f); }
    void PlayOneShot(mr::Ref<AudioClip> clip, float volumeScale);
    void PlayOneShotHelper(mr::Ref<AudioClip> clip, float volumeScale);
    bool get_spatializeInternal();
    bool get_spatialize() { return get_spatializeInternal(); }
    void set_priority(int32_t value);
    int32_t GetNumExtensionProperties();
    static void INTERNAL_CALL_ReadExtensionName(mr::Ref<AudioSource> self, int32_t index, PropertyName& name);
    static void INTERNAL_CALL_ReadExtensionPropertyName(mr::Ref<AudioSource> self, int32_t index, PropertyName& name);
    float ReadExtensionPropertyValue(int32_t index);
    static void INTERNAL_CALL_ClearExtensionProperties(mr::Ref<AudioSource> self, PropertyName& name);
    PropertyName ReadExtensionName(int32_t index);
    PropertyName ReadExtensionPropertyName(int32_t index);
    void ClearExtensionProperties(PropertyName name);
    mr::Ref<AudioSourceAddon> AddSpatializerAddon(mr::Ref<System::Type> type);
    mr::Ref<AudioSourceAddon> AddAmbisonicAddon(mr::Ref<System::Type> type);
};
} // namespace OndrelEngine
