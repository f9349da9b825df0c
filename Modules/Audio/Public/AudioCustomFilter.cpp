#include "Modules/Audio/Public/AudioCustomFilter.h"

#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioReporting.h"

AudioCustomFilter::AudioCustomFilter(MonoBehaviour* behaviour) : m_Behaviour(behaviour)
{
    CreateDSP();
}

AudioCustomFilter::~AudioCustomFilter()
{
    ReleaseDSP();
}

void AudioCustomFilter::CreateDSP()
{
    AudioManager* manager = GetAudioManagerIfExists();
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetAudioKitSystem() == nullptr || m_DSP != nullptr)
        return;
    AudioKitDSPDescription description = {};
    description.userdata = this;
    AudioKitCalls& kit = manager->GetKit();
    m_Kit = &kit;
    if (!AUDIOKIT_CHECKED(kit.createDSP(manager->GetAudioKitSystem(), &description, &m_DSP)))
    {
        m_DSP = nullptr;
        return;
    }
    kit.setBypass(m_DSP, true);
}

AudioKitDSP* AudioCustomFilter::GetOrCreateDSP()
{
    if (m_DSP == nullptr)
        CreateDSP();
    return m_DSP;
}

void AudioCustomFilter::ReleaseDSP()
{
    if (m_DSP == nullptr)
        return;
    AudioKitCalls& kit = m_Kit != nullptr ? *m_Kit : GetDefaultAudioKitCalls();
    AUDIOKIT_CHECKED(kit.release(m_DSP));
    m_DSP = nullptr;
}
