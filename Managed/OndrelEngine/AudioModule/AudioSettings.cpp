// The bindings and hooks of OndrelEngine.AudioSettings, and the audio playable classes.
#include "Managed/OndrelEngine/AudioModule/AudioSettings.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace OndrelEngine
{
// The string names the engine function by its managed signature, and the pointer type gives the
// C++ shape it is called through. The compiler compares neither with the other, so a change to one
// needs the same change in the other.
mr::String AudioSettings::GetSpatializerPluginName()
{
    return MR_ICALL("OndrelEngine.AudioSettings::GetSpatializerPluginName()", mr::String (*)())();
}

mr::String AudioSettings::GetAmbisonicDecoderPluginName()
{
    return MR_ICALL("OndrelEngine.AudioSettings::GetAmbisonicDecoderPluginName()", mr::String (*)())();
}

// Copies the delegate into a local first, so the test and the call see the same handlers even if a
// handler changes the static field while it runs. With no handler set the field is null and
// nothing happens.
void AudioSettings::InvokeOnAudioConfigurationChanged(bool deviceWasChanged)
{
    if (mr::Ref<ConfigurationChangedCallback> callback = S().OnAudioConfigurationChanged)
        callback->Invoke(deviceWasChanged);
}

// Starts up to two add-ons for one source: the spatializer's first, whatever the clip, then the
// ambisonic one, only when the source's own clip is ambisonic. A source without a spatializer
// add-on but with an ambisonic clip therefore starts just the second.
void AudioSettings::InvokeOnAudioSourcePlay(mr::Ref<AudioSource> source)
{
    mr::Ref<AudioSourceAddon> addon = AudioExtensionManager::AddSourceSpatializerAddon(source);
    if (OndrelEngine::Object::op_Implicit(addon))
        AudioExtensionManager::StartSourceAddon(addon);
    if (!source)
        mr::ThrowNullReference();
    mr::Ref<AudioClip> clip = source->get_clip();
    // The clip is tested before get_ambisonic is called on it, so a source without a clip ends
    // here quietly.
    if (OndrelEngine::Object::op_Implicit(clip) && clip->get_ambisonic())
    {
        addon = AudioExtensionManager::AddSourceAmbisonicAddon(source);
        if (OndrelEngine::Object::op_Implicit(addon))
            AudioExtensionManager::StartSourceAddon(addon);
    }
}
} // namespace OndrelEngine

MR_DESCRIBE_DELEGATE(OndrelEngine::AudioSettings::ConfigurationChangedCallback, c)
{
    c.Name(OndrelEngine::kAudioModuleAssembly, "OndrelEngine", "ConfigurationChangedCallback");
}
MR_DESCRIBE(OndrelEngine::AudioSettings, c)
{
    c.Name(OndrelEngine::kAudioModuleAssembly, "OndrelEngine", "AudioSettings");
    // The bit is or-ed in so that the attributes already set on the class stay.
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, OnAudioConfigurationChanged, mr::Public);
    MR_STATIC_METHOD(c, GetSpatializerPluginName, mr::Private);
    MR_STATIC_METHOD(c, GetAmbisonicDecoderPluginName, mr::Private);
    // The engine finds the three hooks by these names, so renaming one here cuts it off from the
    // engine.
    MR_STATIC_METHOD(c, InvokeOnAudioConfigurationChanged, mr::Private);
    MR_STATIC_METHOD(c, InvokeOnAudioManagerUpdate, mr::Private);
    MR_STATIC_METHOD(c, InvokeOnAudioSourcePlay, mr::Private);
}
MR_DESCRIBE(OndrelEngine::Audio::AudioClipPlayable, c)
{
    c.Name(OndrelEngine::kAudioModuleAssembly, "OndrelEngine.Audio", "AudioClipPlayable").Sealed();
}
MR_DESCRIBE(OndrelEngine::Audio::AudioMixerPlayable, c)
{
    c.Name(OndrelEngine::kAudioModuleAssembly, "OndrelEngine.Audio", "AudioMixerPlayable").Sealed();
}
MR_DESCRIBE(OndrelEngine::Audio::AudioPlayableOutput, c)
{
    c.Name(OndrelEngine::kAudioModuleAssembly, "OndrelEngine.Audio", "AudioPlayableOutput").Sealed();
}
