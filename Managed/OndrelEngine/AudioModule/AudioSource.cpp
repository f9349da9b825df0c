// The bindings and managed members of OndrelEngine.AudioListener and OndrelEngine.AudioSource.
#include "Managed/OndrelEngine/AudioModule/AudioSource.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace OndrelEngine
{
// ---- listener ----

int32_t AudioListener::GetNumExtensionProperties()
{
    // An instance binding passes the object as an extra first argument that the signature string
    // leaves out: the string shows empty brackets, yet the pointer type takes one AudioListener.
    return MR_ICALL("OndrelEngine.AudioListener::GetNumExtensionProperties()", int32_t (*)(mr::Ref<AudioListener>))(mr::Ref<AudioListener>(this));
}

// The engine writes its answer through the reference, which the signature spells with a trailing
// "&". As this method is static, self is an ordinary parameter and does appear in the string,
// unlike in the instance bindings.
void AudioListener::INTERNAL_CALL_ReadExtensionName(mr::Ref<AudioListener> self, int32_t index, PropertyName& name)
{
    MR_ICALL("OndrelEngine.AudioListener::INTERNAL_CALL_ReadExtensionName(OndrelEngine.AudioListener,System.Int32,OndrelEngine.PropertyName&)",
        void (*)(mr::Ref<AudioListener>, int32_t, PropertyName&))(self, index, name);
}

void AudioListener::INTERNAL_CALL_ReadExtensionPropertyName(mr::Ref<AudioListener> self, int32_t index, PropertyName& name)
{
    MR_ICALL("OndrelEngine.AudioListener::INTERNAL_CALL_ReadExtensionPropertyName(OndrelEngine.AudioListener,System.Int32,OndrelEngine.PropertyName&)",
        void (*)(mr::Ref<AudioListener>, int32_t, PropertyName&))(self, index, name);
}

// A float comes back as a plain return value, so this reader needs no static INTERNAL_CALL partner
// as the two name readers do.
float AudioListener::ReadExtensionPropertyValue(int32_t index)
{
    return MR_ICALL("OndrelEngine.AudioListener::ReadExtensionPropertyValue(System.Int32)", float (*)(mr::Ref<AudioListener>, int32_t))(
        mr::Ref<AudioListener>(this), index);
}

void AudioListener::INTERNAL_CALL_ClearExtensionProperties(mr::Ref<AudioListener> self, PropertyName& name)
{
    MR_ICALL("OndrelEngine.AudioListener::INTERNAL_CALL_ClearExtensionProperties(OndrelEngine.AudioListener,OndrelEngine.PropertyName&)",
        void (*)(mr::Ref<AudioListener>, PropertyName&))(self, name);
}

// Wraps the static call, turning its by-reference result into a returned value.
PropertyName AudioListener::ReadExtensionName(int32_t index)
{
    // Storage for the engine to write into. It starts at 0, so a call that writes nothing yields
    // the name 0 and not stray memory.
    PropertyName name{0};
    INTERNAL_CALL_ReadExtensionName(mr::Ref<AudioListener>(this), index, name);
    return name;
}

PropertyName AudioListener::ReadExtensionPropertyName(int32_t index)
{
    PropertyName name{0};
    INTERNAL_CALL_ReadExtensionPropertyName(mr::Ref<AudioListener>(this), index, name);
    return name;
}

void AudioListener::ClearExtensionProperties(PropertyName name)
{
    // The engine call takes the name by reference. It gets the address of this local, so the
    // caller's value cannot change.
    PropertyName copy = name;
    INTERNAL_CALL_ClearExtensionProperties(mr::Ref<AudioListener>(this), copy);
}

// Keeps one spatializer add-on per listener. While it lives, the type argument is ignored: asking
// for type A and then for type B returns the A object both times.
mr::Ref<AudioListenerAddon> AudioListener::AddSpatializerAddon(mr::Ref<System::Type> type)
{
    // The engine's own truth test for objects, not a plain null test: a destroyed add-on also
    // fails it, and is then replaced below.
    if (OndrelEngine::Object::op_Implicit(m_SpatializerAddon))
        return m_SpatializerAddon;
    // The cast gives null when the new object is not a listener add-on. That null is stored and
    // returned, so callers have to test the result, and the next call tries again.
    m_SpatializerAddon = mr::As<AudioListenerAddon>(ScriptableObject::CreateInstanceFromType(type));
    return m_SpatializerAddon;
}

// ---- source ----

float AudioSource::get_volume()
{
    // System.Single in these signatures is the C++ float.
    return MR_ICALL("OndrelEngine.AudioSource::get_volume()", float (*)(mr::Ref<AudioSource>))(mr::Ref<AudioSource>(this));
}

void AudioSource::set_volume(float value)
{
    MR_ICALL("OndrelEngine.AudioSource::set_volume(System.Single)", void (*)(mr::Ref<AudioSource>, float))(mr::Ref<AudioSource>(this), value);
}

void AudioSource::set_pitch(float value)
{
    MR_ICALL("OndrelEngine.AudioSource::set_pitch(System.Single)", void (*)(mr::Ref<AudioSource>, float))(mr::Ref<AudioSource>(this), value);
}

float AudioSource::get_time()
{
    return MR_ICALL("OndrelEngine.AudioSource::get_time()", float (*)(mr::Ref<AudioSource>))(mr::Ref<AudioSource>(this));
}

void AudioSource::set_time(float value)
{
    MR_ICALL("OndrelEngine.AudioSource::set_time(System.Single)", void (*)(mr::Ref<AudioSource>, float))(mr::Ref<AudioSource>(this), value);
}

// Returns the source's assigned clip. A clip handed to PlayOneShot goes to the engine by another
// path and is not set here.
mr::Ref<AudioClip> AudioSource::get_clip()
{
    return MR_ICALL("OndrelEngine.AudioSource::get_clip()", mr::Ref<AudioClip> (*)(mr::Ref<AudioSource>))(mr::Ref<AudioSource>(this));
}

void AudioSource::set_clip(mr::Ref<AudioClip> value)
{
    MR_ICALL("OndrelEngine.AudioSource::set_clip(OndrelEngine.AudioClip)", void (*)(mr::Ref<AudioSource>, mr::Ref<AudioClip>))(
        mr::Ref<AudioSource>(this), value);
}

// Play() in the header comes here with 0. The delay counts samples at 44,100 Hz whatever the
// clip's own rate, so 22050 waits half a second. The parameter is System.UInt64, and the pointer
// type has to keep the same 64-bit width.
void AudioSource::Play(uint64_t delay)
{
    MR_ICALL("OndrelEngine.AudioSource::Play(System.UInt64)", void (*)(mr::Ref<AudioSource>, uint64_t))(mr::Ref<AudioSource>(this), delay);
}

void AudioSource::Stop()
{
    MR_ICALL("OndrelEngine.AudioSource::Stop()", void (*)(mr::Ref<AudioSource>))(mr::Ref<AudioSource>(this));
}

bool AudioSource::get_isPlaying()
{
    return MR_ICALL("OndrelEngine.AudioSource::get_isPlaying()", bool (*)(mr::Ref<AudioSource>))(mr::Ref<AudioSource>(this));
}

// Sets up the ambisonic add-on itself, because AudioSettings::InvokeOnAudioSourcePlay looks only
// at the source's assigned clip, which need not be the one passed here.
void AudioSource::PlayOneShot(mr::Ref<AudioClip> clip, float volumeScale)
{
    // A null or destroyed clip skips the add-on step but still goes on to the helper, which leaves
    // its handling to the engine.
    if (OndrelEngine::Object::op_Implicit(clip) && clip->get_ambisonic())
    {
        mr::Ref<AudioSourceAddon> addon = AudioExtensionManager::AddSourceAmbisonicAddon(mr::Ref<AudioSource>(this));
        // The manager may give no add-on, and the clip is then played without one.
        if (OndrelEngine::Object::op_Implicit(addon))
            AudioExtensionManager::StartSourceAddon(addon);
    }
    // Comes last, so that an add-on is already started when the engine receives the clip.
    PlayOneShotHelper(clip, volumeScale);
}

// The engine half of PlayOneShot. Called directly it starts no ambisonic add-on.
void AudioSource::PlayOneShotHelper(mr::Ref<AudioClip> clip, float volumeScale)
{
    MR_ICALL("OndrelEngine.AudioSource::PlayOneShotHelper(OndrelEngine.AudioClip,System.Single)",
        void (*)(mr::Ref<AudioSource>, mr::Ref<AudioClip>, float))(mr::Ref<AudioSource>(this), clip, volumeScale);
}

// The binding keeps the name with "Internal"; the header's get_spatialize forwards here, so both
// properties report the same engine value.
bool AudioSource::get_spatializeInternal()
{
    return MR_ICALL("OndrelEngine.AudioSource::get_spatializeInternal()", bool (*)(mr::Ref<AudioSource>))(mr::Ref<AudioSource>(this));
}

void AudioSource::set_priority(int32_t value)
{
    MR_ICALL("OndrelEngine.AudioSource::set_priority(System.Int32)", void (*)(mr::Ref<AudioSource>, int32_t))(mr::Ref<AudioSource>(this), value);
}

// The source has its own set of extension bindings. They mirror the listener's, but the class name
// in the string and the type of self both differ, so neither set can stand in for the other.
int32_t AudioSource::GetNumExtensionProperties()
{
    return MR_ICALL("OndrelEngine.AudioSource::GetNumExtensionProperties()", int32_t (*)(mr::Ref<AudioSource>))(mr::Ref<AudioSource>(this));
}

// Fills name through the reference; ReadExtensionName is the wrapper that supplies the storage.
void AudioSource::INTERNAL_CALL_ReadExtensionName(mr::Ref<AudioSource> self, int32_t index, PropertyName& name)
{
    MR_ICALL("OndrelEngine.AudioSource::INTERNAL_CALL_ReadExtensionName(OndrelEngine.AudioSource,System.Int32,OndrelEngine.PropertyName&)",
        void (*)(mr::Ref<AudioSource>, int32_t, PropertyName&))(self, index, name);
}

void AudioSource::INTERNAL_CALL_ReadExtensionPropertyName(mr::Ref<AudioSource> self, int32_t index, PropertyName& name)
{
    MR_ICALL("OndrelEngine.AudioSource::INTERNAL_CALL_ReadExtensionPropertyName(OndrelEngine.AudioSource,System.Int32,OndrelEngine.PropertyName&)",
        void (*)(mr::Ref<AudioSource>, int32_t, PropertyName&))(self, index, name);
}

float AudioSource::ReadExtensionPropertyValue(int32_t index)
{
    return MR_ICALL("OndrelEngine.AudioSource::ReadExtensionPropertyValue(System.Int32)", float (*)(mr::Ref<AudioSource>, int32_t))(
        mr::Ref<AudioSource>(this), index);
}

void AudioSource::INTERNAL_CALL_ClearExtensionProperties(mr::Ref<AudioSource> self, PropertyName& name)
{
    MR_ICALL("OndrelEngine.AudioSource::INTERNAL_CALL_ClearExtensionProperties(OndrelEngine.AudioSource,OndrelEngine.PropertyName&)",
        void (*)(mr::Ref<AudioSource>, PropertyName&))(self, name);
}

PropertyName AudioSource::ReadExtensionName(int32_t index)
{
    // Starts at 0 for the same reason as in the listener's reader: the result is defined even if
    // nothing is written.
    PropertyName name{0};
    INTERNAL_CALL_ReadExtensionName(mr::Ref<AudioSource>(this), index, name);
    return name;
}

PropertyName AudioSource::ReadExtensionPropertyName(int32_t index)
{
    PropertyName name{0};
    INTERNAL_CALL_ReadExtensionPropertyName(mr::Ref<AudioSource>(this), index, name);
    return name;
}

void AudioSource::ClearExtensionProperties(PropertyName name)
{
    // A local for the by-reference call, as in the listener's version.
    PropertyName copy = name;
    INTERNAL_CALL_ClearExtensionProperties(mr::Ref<AudioSource>(this), copy);
}

// Same rule as the listener's: a live add-on is returned whatever the type, and a missing or
// destroyed one is replaced.
mr::Ref<AudioSourceAddon> AudioSource::AddSpatializerAddon(mr::Ref<System::Type> type)
{
    if (OndrelEngine::Object::op_Implicit(m_SpatializerAddon))
        return m_SpatializerAddon;
    // Null when the type does not make a source add-on; the field then holds null and a later call
    // creates afresh.
    m_SpatializerAddon = mr::As<AudioSourceAddon>(ScriptableObject::CreateInstanceFromType(type));
    return m_SpatializerAddon;
}

// Uses a field of its own, so a source can hold a spatializer and an ambisonic add-on at once, and
// creating one never replaces the other.
mr::Ref<AudioSourceAddon> AudioSource::AddAmbisonicAddon(mr::Ref<System::Type> type)
{
    if (OndrelEngine::Object::op_Implicit(m_AmbisonicAddon))
        return m_AmbisonicAddon;
    m_AmbisonicAddon = mr::As<AudioSourceAddon>(ScriptableObject::CreateInstanceFromType(type));
    return m_AmbisonicAddon;
}
} // namespace OndrelEngine

// Gives the script runtime its view of the class. The access named here is what scripts see: the
// members are public in C++ because the runtime's invoker needs their addresses.
MR_DESCRIBE(OndrelEngine::AudioListener, c)
{
    c.Name(OndrelEngine::kAudioModuleAssembly, "OndrelEngine", "AudioListener").Sealed();
    MR_CTOR(c, ctor);
    MR_FIELD(c, m_SpatializerAddon, mr::Private);
    MR_METHOD(c, GetNumExtensionProperties, mr::Internal);
    // The static calls are private to scripts, while the wrappers that supply their storage are
    // internal.
    MR_STATIC_METHOD(c, INTERNAL_CALL_ReadExtensionName, mr::Private);
    MR_STATIC_METHOD(c, INTERNAL_CALL_ReadExtensionPropertyName, mr::Private);
    MR_METHOD(c, ReadExtensionPropertyValue, mr::Internal);
    MR_STATIC_METHOD(c, INTERNAL_CALL_ClearExtensionProperties, mr::Private);
    MR_METHOD(c, ReadExtensionName, mr::Internal);
    MR_METHOD(c, ReadExtensionPropertyName, mr::Internal);
    MR_METHOD(c, ClearExtensionProperties, mr::Internal);
    MR_METHOD(c, AddSpatializerAddon, mr::Internal);
}

MR_DESCRIBE(OndrelEngine::AudioSource, c)
{
    using OndrelEngine::AudioClip;
    using OndrelEngine::AudioSource;
    c.Name(OndrelEngine::kAudioModuleAssembly, "OndrelEngine", "AudioSource").Sealed();
    MR_CTOR(c, ctor);
    MR_FIELD(c, m_SpatializerAddon, mr::Private);
    MR_FIELD(c, m_AmbisonicAddon, mr::Private);
    // Describes volume with its getter only; set_volume is added below as a method under its
    // accessor name.
    MR_PROPERTY_GET(c, volume);
    c.Method<&AudioSource::set_volume>("set_volume", mr::Public);
    c.Method<&AudioSource::set_pitch>("set_pitch", mr::Public);
    // Time and clip have both accessors, so one line describes each pair.
    MR_PROPERTY(c, time);
    MR_PROPERTY(c, clip);
    // Play is overloaded, so its bare address is ambiguous and the cast picks one overload. Both
    // are registered under the same name and differ only in their parameters.
    c.Method<static_cast<void (AudioSource::*)()>(&AudioSource::Play)>("Play", mr::Public);
    c.Method<static_cast<void (AudioSource::*)(uint64_t)>(&AudioSource::Play)>("Play", mr::Public);
    MR_METHOD(c, Stop, mr::Public);
    MR_PROPERTY_GET(c, isPlaying);
    // The same overload choice as for Play: first the form that uses a volume scale of 1, then the
    // one that takes the scale.
    c.Method<static_cast<void (AudioSource::*)(mr::Ref<AudioClip>)>(&AudioSource::PlayOneShot)>("PlayOneShot", mr::Public);
    c.Method<static_cast<void (AudioSource::*)(mr::Ref<AudioClip>, float)>(&AudioSource::PlayOneShot)>("PlayOneShot", mr::Public);
    MR_METHOD(c, PlayOneShotHelper, mr::Private);
    MR_PROPERTY_GET(c, spatializeInternal);
    MR_PROPERTY_GET(c, spatialize);
    // Priority has no getter in this class, so only the setter is registered, by name.
    c.Method<&AudioSource::set_priority>("set_priority", mr::Public);
    MR_METHOD(c, GetNumExtensionProperties, mr::Internal);
    MR_STATIC_METHOD(c, INTERNAL_CALL_ReadExtensionName, mr::Private);
    MR_STATIC_METHOD(c, INTERNAL_CALL_ReadExtensionPropertyName, mr::Private);
    MR_METHOD(c, ReadExtensionPropertyValue, mr::Internal);
    MR_STATIC_METHOD(c, INTERNAL_CALL_ClearExtensionProperties, mr::Private);
    MR_METHOD(c, ReadExtensionName, mr::Internal);
    MR_METHOD(c, ReadExtensionPropertyName, mr::Internal);
    MR_METHOD(c, ClearExtensionProperties, mr::Internal);
    MR_METHOD(c, AddSpatializerAddon, mr::Internal);
    MR_METHOD(c, AddAmbisonicAddon, mr::Internal);
}
