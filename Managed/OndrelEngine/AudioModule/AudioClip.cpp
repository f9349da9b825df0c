#include "Managed/OndrelEngine/AudioModule/AudioClip.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
float AudioClip::get_length()
{
    return MR_ICALL("OndrelEngine.AudioClip::get_length()", float (*)(mr::Ref<AudioClip>))(mr::Ref<AudioClip>(this));
}

bool AudioClip::get_ambisonic()
{
    return MR_ICALL("OndrelEngine.AudioClip::get_ambisonic()", bool (*)(mr::Ref<AudioClip>))(mr::Ref<AudioClip>(this));
}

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
    MR_PROPERTY_GET(c, length);
    MR_PROPERTY_GET(c, ambisonic);
    MR_METHOD(c, InvokePCMReaderCallback_Internal, mr::Private);
    MR_METHOD(c, InvokePCMSetPositionCallback_Internal, mr::Private);
}
