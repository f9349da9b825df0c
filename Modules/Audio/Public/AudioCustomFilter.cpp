#include "Modules/Audio/Public/AudioCustomFilter.h"

#include <cstring>

#include "Modules/Audio/Public/AudioEngineState.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/SampleArrayPool.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingMethodCall.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Utilities/Format.h"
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
    description.read = &AudioCustomFilter::ReadCallback;
    description.userdata = this;
    m_Domain = Scripting::GetRootDomain();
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

AudioKitResult AudioCustomFilter::ReadCallback(AudioKitDSPState* state, float* in, float* out, unsigned int length, int inChannels, int)
{
    void* userData = nullptr;
    if (state == nullptr || state->instance == nullptr || state->instance->getUserData(&userData) != AUDIOKIT_OK || userData == nullptr)
        return AUDIOKIT_OK;
    AudioCustomFilter& filter = *static_cast<AudioCustomFilter*>(userData);
    MonoBehaviour* behaviour = filter.m_Behaviour;
    AudioManager* manager = GetAudioManagerIfExists();
    if (behaviour == nullptr || !behaviour->GetEnabled() || manager == nullptr || inChannels <= 0)
        return AUDIOKIT_OK;
    // The kit hands the output holding the input: a block the script does not write passes on.
    const size_t count = static_cast<size_t>(length) * static_cast<size_t>(inChannels);
    filter.m_InCallback = true;
    Scripting::AttachCurrentThread(static_cast<ScriptingDomainPtr>(filter.m_Domain != nullptr ? filter.m_Domain : Scripting::GetRootDomain()));
    SampleArrayPool& pool = manager->GetSampleArrayPool();
    {
        Mutex::AutoLock lock(pool.GetFilterMutex());
        ScriptingArrayPtr array = pool.BorrowFilterArray(count);
        const ScriptingObjectPtr instance = behaviour->GetInstance();
        MonoScriptCache* cache = behaviour->GetScriptCache();
        const ScriptingMethodPtr method = cache != nullptr ? cache->GetMethod(kScriptSlotAudioFilterRead) : nullptr;
        if (array != nullptr && instance != nullptr && method != nullptr)
        {
            float* samples = static_cast<float*>(Scripting::GetArrayElementAddress(array, 0, sizeof(float)));
            std::memcpy(samples, in, count * sizeof(float));
            ScriptingMethodCall call(method);
            call.SetTarget(instance);
            call.SetInstanceID(behaviour->GetInstanceID());
            call.SetLogException(false);
            call.AddArray(array);
            call.AddInt(inChannels);
            ScriptingExceptionPtr exception = nullptr;
            call.Invoke(&exception);
            if (exception == nullptr)
                std::memcpy(out, samples, count * sizeof(float));
            else
                filter.ReportException(exception);
        }
    }
    filter.CountFrames(length);
    filter.m_InCallback = false;
    return AUDIOKIT_OK;
}

void AudioCustomFilter::ReportException(void* exception)
{
    Scripting::ExceptionInfo info;
    Scripting::ExtractExceptionInfo(static_cast<ScriptingExceptionPtr>(exception), info);
    const std::string message(info.message.c_str());
    bool seen = false;
    for (const std::string& earlier : m_ExceptionLog.seen)
        seen = seen || earlier == message;
    // Beyond the distinct messages kept, every exception is only counted.
    if (seen || m_ExceptionLog.seen.size() >= ExceptionLog::kMaxDistinctMessages)
    {
        ++m_ExceptionLog.repeats;
        return;
    }
    m_ExceptionLog.seen.push_back(message);
    Scripting::LogException(static_cast<ScriptingExceptionPtr>(exception), m_Behaviour != nullptr ? m_Behaviour->GetInstanceID() : 0);
}

void AudioCustomFilter::CountFrames(unsigned int frames)
{
    m_ExceptionLog.framesSinceSummary += frames;
    const uint32_t rate = GetAudioEngineState().GetSampleRate();
    if (m_ExceptionLog.framesSinceSummary < (rate != 0 ? rate : 48000u))
        return;
    m_ExceptionLog.framesSinceSummary = 0;
    if (m_ExceptionLog.repeats == 0)
        return;
    ErrorStringObject(Format("OnAudioFilterRead threw %llu more times in the last second (each message is logged once)",
                          static_cast<unsigned long long>(m_ExceptionLog.repeats))
                          .c_str(),
        m_Behaviour != nullptr ? m_Behaviour->GetInstanceID() : 0);
    m_ExceptionLog.repeats = 0;
}
