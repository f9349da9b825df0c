#include "Modules/Audio/Public/AudioCustomFilter.h"

#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioReporting.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"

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

void ForEachScriptBehaviour(GameObject& gameObject, void (*function)(MonoBehaviour& behaviour, void* context), void* context)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component != nullptr && component->IsDerivedFrom(&ClassType::MonoBehaviour))
            function(*static_cast<MonoBehaviour*>(component), context);
    }
}

AudioCustomFilter* GetCustomFilterOfDSP(AudioKitCalls& kit, AudioKitDSP* dsp)
{
    void* userData = nullptr;
    if (dsp == nullptr || kit.getUserData(dsp, &userData) != AUDIOKIT_OK)
        return nullptr;
    return static_cast<AudioCustomFilter*>(userData);
}

void ReleaseScriptFilterDSPs(GameObject& gameObject)
{
    AudioManager* manager = GetAudioManagerIfExists();
    if (manager == nullptr)
        return;
    ForEachScriptBehaviour(
        gameObject,
        [](MonoBehaviour& behaviour, void* context) {
            if (AudioCustomFilter* filter = GetCustomFilterOfDSP(*static_cast<AudioKitCalls*>(context), behaviour.GetAudioDSP()))
                filter->ReleaseDSP();
        },
        &manager->GetKit());
}
