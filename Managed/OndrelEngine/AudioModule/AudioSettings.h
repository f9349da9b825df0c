// OndrelEngine.AudioSettings: the plug-in names of the project's audio settings and the three
// hooks the engine calls by name: after an audio device or configuration change
// ("InvokeOnAudioConfigurationChanged", raising OnAudioConfigurationChanged), every audio
// manager update ("InvokeOnAudioManagerUpdate", the add-ons' update) and every time a source
// starts ("InvokeOnAudioSourcePlay", its add-ons' start). Main thread.
#pragma once

#include "Managed/OndrelEngine/AudioModule/AudioSource.h"

namespace OndrelEngine
{
class AudioSettings : public mr::Object
{
    MR_CLASS(AudioSettings, mr::Object)
public:
    class ConfigurationChangedCallback : public mr::Delegate<void(bool)>
    {
        MR_CLASS(ConfigurationChangedCallback, System::MulticastDelegate)
    };
    struct Statics
    {
        mr::Ref<ConfigurationChangedCallback> OnAudioConfigurationChanged;
    };
    MR_STATICS(Statics)
public:

    static mr::String GetSpatializerPluginName();
    static mr::String GetAmbisonicDecoderPluginName();
    static void InvokeOnAudioConfigurationChanged(bool deviceWasChanged);
    static void InvokeOnAudioManagerUpdate() { AudioExtensionManager::UpdateAddons(); }
    static void InvokeOnAudioSourcePlay(mr::Ref<AudioSource> source);
};

namespace Audio
{
// The playable faces of audio, which the engine's class cache names: this engine builds no audio
// playable graphs, so they hold nothing.
class AudioClipPlayable : public mr::Object
{
    MR_CLASS(AudioClipPlayable, mr::Object)
};
class AudioMixerPlayable : public mr::Object
{
    MR_CLASS(AudioMixerPlayable, mr::Object)
};
class AudioPlayableOutput : public mr::Object
{
    MR_CLASS(AudioPlayableOutput, mr::Object)
};
} // namespace Audio
} // namespace OndrelEngine
