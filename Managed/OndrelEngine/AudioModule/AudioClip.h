// OndrelEngine.AudioClip: the script face of a sound asset. Its two callbacks generate the samples
// of a script-made clip: the engine calls "InvokePCMReaderCallback_Internal" and
// "InvokePCMSetPositionCallback_Internal" by name from the audio kit's threads (attached to the
// runtime), and each hands its argument to the callback when one is set; `Create` makes such a
// clip with its callbacks. Other members: main thread.
#pragma once

#include "Managed/OndrelEngine/AudioModule/AudioModuleAssembly.h"
#include "Managed/OndrelEngine/CoreModule/Object.h"
#include "Platform/ManagedRuntime/Delegate.h"

namespace OndrelEngine
{
class AudioClip : public Object
{
    MR_CLASS(AudioClip, Object)
public:
    /// Fills the array with the next samples (interleaved channels).
    class PCMReaderCallback : public mr::Delegate<void(mr::Array<float>)>
    {
        MR_CLASS(PCMReaderCallback, System::MulticastDelegate)
    };
    /// Playback moved to the sample position.
    class PCMSetPositionCallback : public mr::Delegate<void(int32_t)>
    {
        MR_CLASS(PCMSetPositionCallback, System::MulticastDelegate)
    };

    mr::Ref<PCMReaderCallback> m_ReaderCallback;
    mr::Ref<PCMSetPositionCallback> m_SetPositionCallback;

    void ctor()
    {
        m_ReaderCallback = nullptr;
        m_SetPositionCallback = nullptr;
        Base::ctor();
    }
    /// A clip whose samples the reader generates (either callback may be null): `lengthSamples`
    /// frames of `channels` interleaved channels at `frequency` Hz, streamed (the reader asked for
    /// each block as it plays) or, without `stream`, read whole now. A length, channel count or
    /// frequency that is not positive raises ArgumentException; a null name NullReferenceException.
    static mr::Ref<AudioClip> Create(mr::String name, int32_t lengthSamples, int32_t channels, int32_t frequency, bool stream,
        mr::Ref<PCMReaderCallback> pcmreadercallback, mr::Ref<PCMSetPositionCallback> pcmsetpositioncallback);
    /// Seconds.
    float get_length();
    bool get_ambisonic();
    void InvokePCMReaderCallback_Internal(mr::Array<float> data);
    void InvokePCMSetPositionCallback_Internal(int32_t position);
    // Private to scripts (the descriptor says so); public here because the runtime's invoker
    // takes its address.
    static void Construct_Internal(mr::Ref<AudioClip> self, mr::String name, int32_t lengthSamples, int32_t channels, int32_t frequency, bool stream);
};
} // namespace OndrelEngine
