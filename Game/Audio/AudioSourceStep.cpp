/*
 * Three behaviours tie sound to the activation and step hooks of GameBehaviourBase. Two of them
 * fetch the audio source of their own object on initialization and test it again at each use. The
 * activation hooks act and then return true, so sound does not hold an activation back.
 */
#include "Game/Audio/AudioSourceStep.h"

#include "Game/Audio/AudioCueManager.h"
#include "Game/Util/LiveObjects.h"
#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Platform/ManagedRuntime/Enumerator.h"

namespace Brelloq
{
namespace
{
// The volume is chosen once, before Play, so a later change of the sound switch is not picked up
// by this run. With sound off the source still plays, at volume 0, and the step lasts as long as
// it would when audible.
mr::Enumerator PlayUntilStopped(mr::Ref<OndrelEngine::AudioSource> source)
{
    if (AudioCueManager::S().soundEnabled->get_Value())
        SoundLibrary::ApplyVolume(source, true, 1.0f);
    else
        source->set_volume(0.0f);
    source->Play();
    // The source can be destroyed between two checks, so liveness is tested before isPlaying. A
    // looping source holds the step until something stops it.
    while (IsLive(source) && source->get_isPlaying())
        co_yield nullptr;
}
} // namespace

bool CueOnActivate::CanActivate()
{
    AudioCueManager::PlayCue(cue, 0, 0);
    return true;
}

void AudioSourceStep::OnInitialized()
{
    // Replaces whatever source the field held before.
    source = GetComponent<OndrelEngine::AudioSource>();
}

GameBehaviourBase::StepSequence AudioSourceStep::StepBody(mr::Ref<mr::Object> argument)
{
    if (IsLive(source))
        return PlayUntilStopped(source);
    // Without a source the step falls back to the base body. The flag limits the error to one per
    // behaviour, however often the step runs.
    if (!reportedNoSource)
    {
        reportedNoSource = true;
        OndrelEngine::Debug::LogError(
            mr::Ref<mr::Object>(mr::String::Concat(u"AudioSourceStep: no audio source on "_ms, ObjectUtil::GetObjectPath(get_transform()))),
            OndrelEngine::LogContextRef(this));
    }
    return Base::StepBody(argument);
}

void AudioSourceToggle::OnInitialized()
{
    source = GetComponent<OndrelEngine::AudioSource>();
}

bool AudioSourceToggle::CanActivate()
{
    if (IsLive(source))
    {
        LogDebug(mr::Ref<mr::Object>(u"AudioSourceToggle: toggling the source"_ms));
        ObjectUtil::ToggleAudio(source);
    }
    return true;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::CueOnActivate, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "CueOnActivate");
    MR_FIELD(c, cue, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, CanActivate, mr::Protected).Virtual();
}

MR_DESCRIBE(Brelloq::AudioSourceStep, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AudioSourceStep");
    MR_FIELD(c, source, mr::Public);
    MR_FIELD(c, reportedNoSource, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnInitialized, mr::Protected).Virtual();
    MR_METHOD(c, StepBody, mr::Protected).Virtual();
}

MR_DESCRIBE(Brelloq::AudioSourceToggle, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AudioSourceToggle");
    MR_FIELD(c, source, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnInitialized, mr::Protected).Virtual();
    MR_METHOD(c, CanActivate, mr::Protected).Virtual();
}
