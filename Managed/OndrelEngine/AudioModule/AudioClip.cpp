/*
 * Creates audio clips from script and passes the engine's requests for samples back to the
 * script's delegates. Create checks its arguments, stores both callbacks on the new managed object
 * and then has the engine build the native sound through Construct_Internal. The two Invoke
 * methods lead the other way, from a request to the stored delegate. The callbacks are shared
 * between the two directions, so they have to be stored before construction begins.
 */
#include "Managed/OndrelEngine/AudioModule/AudioClip.h"

#include "Platform/ManagedRuntime/Corlib/Exceptions.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
// The checks come before the allocation, so a rejected call leaves no half-made clip. The first
// failure wins: zero channels together with zero length reports the channels. Either callback may
// be null.
mr::Ref<AudioClip> AudioClip::Create(mr::String name, int32_t lengthSamples, int32_t channels, int32_t frequency, bool stream,
    mr::Ref<PCMReaderCallback> pcmreadercallback, mr::Ref<PCMSetPositionCallback> pcmsetpositioncallback)
{
    // Only a null name is refused; an empty one passes.
    if (!name)
        mr::Throw<System::NullReferenceException>();
    if (channels <= 0)
        mr::Throw<System::ArgumentException>(u"Number of channels in created clip must be greater than 0."_ms);
    if (lengthSamples <= 0)
        mr::Throw<System::ArgumentException>(u"Length of created clip must be larger than 0."_ms);
    if (frequency <= 0)
        mr::Throw<System::ArgumentException>(u"Frequency in created clip must be greater than 0."_ms);
    mr::Ref<AudioClip> clip = mr::New<AudioClip>();
    // The callbacks are in place before the native sound exists: a clip read whole calls its
    // reader while it is made.
    clip->m_ReaderCallback = pcmreadercallback;
    clip->m_SetPositionCallback = pcmsetpositioncallback;
    Construct_Internal(clip, name, lengthSamples, channels, frequency, stream);
    return clip;
}

// Static, with the clip as an explicit first argument, so the managed signature lists it, unlike
// the receiver of get_length.
void AudioClip::Construct_Internal(mr::Ref<AudioClip> self, mr::String name, int32_t lengthSamples, int32_t channels, int32_t frequency, bool stream)
{
    MR_ICALL("OndrelEngine.AudioClip::Construct_Internal(OndrelEngine.AudioClip,System.String,System.Int32,System.Int32,System.Int32,System.Boolean)",
        void (*)(mr::Ref<AudioClip>, mr::String, int32_t, int32_t, int32_t, bool))(self, name, lengthSamples, channels, frequency, stream);
}

float AudioClip::get_length()
{
    return MR_ICALL("OndrelEngine.AudioClip::get_length()", float (*)(mr::Ref<AudioClip>))(mr::Ref<AudioClip>(this));
}

bool AudioClip::get_ambisonic()
{
    return MR_ICALL("OndrelEngine.AudioClip::get_ambisonic()", bool (*)(mr::Ref<AudioClip>))(mr::Ref<AudioClip>(this));
}

// Without a reader the array is left as it came.
void AudioClip::InvokePCMReaderCallback_Internal(mr::Array<float> data)
{
    if (m_ReaderCallback)
        m_ReaderCallback->Invoke(data);
}

void AudioClip::InvokePCMSetPositionCallback_Internal(int32_t position)
{
    if (m_SetPositionCallback)
        m_SetPositionCallback->Invoke(position);
}
} // namespace OndrelEngine

MR_DESCRIBE_DELEGATE(OndrelEngine::AudioClip::PCMReaderCallback, c)
{
    c.Name(OndrelEngine::kAudioModuleAssembly, "OndrelEngine", "PCMReaderCallback");
}
MR_DESCRIBE_DELEGATE(OndrelEngine::AudioClip::PCMSetPositionCallback, c)
{
    c.Name(OndrelEngine::kAudioModuleAssembly, "OndrelEngine", "PCMSetPositionCallback");
}
MR_DESCRIBE(OndrelEngine::AudioClip, c)
{
    c.Name(OndrelEngine::kAudioModuleAssembly, "OndrelEngine", "AudioClip").Sealed();
    MR_CTOR(c, ctor);
    MR_FIELD(c, m_ReaderCallback, mr::Private);
    MR_FIELD(c, m_SetPositionCallback, mr::Private);
    MR_STATIC_METHOD(c, Create, mr::Public);
    // Private, so scripts reach the native construction through Create and its checks.
    MR_STATIC_METHOD(c, Construct_Internal, mr::Private);
    MR_PROPERTY_GET(c, length);
    MR_PROPERTY_GET(c, ambisonic);
    MR_METHOD(c, InvokePCMReaderCallback_Internal, mr::Private);
    MR_METHOD(c, InvokePCMSetPositionCallback_Internal, mr::Private);
}
