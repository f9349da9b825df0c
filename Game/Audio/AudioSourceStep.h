// The small sound behaviours: CueOnActivate plays one cue when activated; AudioSourceStep plays its
// audio source as the body of its step (silent when sound effects are off) and ends when the source
// stops; AudioSourceToggle starts or stops its audio source on each activation. Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Managed/OndrelEngine/AudioModule/AudioSource.h"

namespace Brelloq
{
class CueOnActivate : public GameBehaviourBase
{
    MR_CLASS(CueOnActivate, GameBehaviourBase)
public:
    int32_t cue;

    void ctor() { Base::ctor(); }
    bool CanActivate() override;
};

class AudioSourceStep : public GameBehaviourBase
{
    MR_CLASS(AudioSourceStep, GameBehaviourBase)
public:
    mr::Ref<OndrelEngine::AudioSource> source;
    bool reportedNoSource;

    void ctor() { Base::ctor(); }
    void OnInitialized() override;
    StepSequence StepBody(mr::Ref<mr::Object> argument) override;
};

class AudioSourceToggle : public GameBehaviourBase
{
    MR_CLASS(AudioSourceToggle, GameBehaviourBase)
public:
    mr::Ref<OndrelEngine::AudioSource> source;

    void ctor() { Base::ctor(); }
    void OnInitialized() override;
    bool CanActivate() override;
};
} // namespace Brelloq
