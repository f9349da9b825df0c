/*
 * Connects the engine's player loop and other callers to the audio manager through one IAudio
 * object. AudioModuleInitialize creates that object, publishes it and then fills three loop slots;
 * AudioModuleCleanup empties the slots, withdraws the object and frees it. Each phase function
 * fetches the published object anew, and the fixed-step and after-render ones first consult
 * g_Queries. From there a call goes on to the audio manager, the sound manager, a filter or the
 * sample-provider registry. Where the manager is needed but absent, commands are dropped and
 * questions get a fixed answer.
 */
#include "Modules/Audio/Public/AudioModule.h"

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioClipExtensions.h"
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioReporting.h"
#include "Modules/Audio/Public/sound/SampleProviderRegistry.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/StaticallyLinkedModules.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"

namespace AudioModuleDetail
{
// Owned here: null before the start-up and after the clean-up, which is how AudioModuleInitialize
// recognises a second call.
AudioModule* g_Module = nullptr;

bool PlayerLoopWorldPlaying()
{
    return IsWorldPlayingThisFrame();
}

bool PlayerLoopGraphicsFrame()
{
    return IsRenderingEnabled();
}

bool PlayerLoopDeviceCanRender()
{
    GfxDevice* device = GetGfxDevice();
    // A missing device counts as one that cannot render, so the after-render phase is skipped.
    return device != nullptr && device->IsValidState();
}

// The phase functions call these members without a null check, so none may ever be null;
// SetAudioModulePhaseQueries keeps that rule.
AudioModulePhaseQueries g_Queries{&PlayerLoopWorldPlaying, &PlayerLoopGraphicsFrame, &PlayerLoopDeviceCanRender};

// Fills the middle one of the three module hooks, for which audio has no work.
void NothingToDo()
{
}

const bool kModuleHooksInstalled = SetStaticallyLinkedModuleHooks("Audio", &AudioModuleInitialize, &NothingToDo, &AudioModuleCleanup);
} // namespace AudioModuleDetail

AudioModulePhaseQueries SetAudioModulePhaseQueries(const AudioModulePhaseQueries& queries)
{
    using namespace AudioModuleDetail;
    // Copied before the members change. Its members are not null, so passing it back later
    // restores exactly this set.
    const AudioModulePhaseQueries previous = g_Queries;
    // A null member selects the player loop's function, not the one installed now: passing an
    // empty struct therefore undoes an earlier replacement completely.
    g_Queries.worldPlayingThisFrame = queries.worldPlayingThisFrame != nullptr ? queries.worldPlayingThisFrame : &PlayerLoopWorldPlaying;
    g_Queries.graphicsFrame = queries.graphicsFrame != nullptr ? queries.graphicsFrame : &PlayerLoopGraphicsFrame;
    g_Queries.deviceCanRender = queries.deviceCanRender != nullptr ? queries.deviceCanRender : &PlayerLoopDeviceCanRender;
    return previous;
}

void AudioFixedUpdatePhase()
{
    // Only the fixed step depends on a playing world; AudioUpdatePhase has no such condition and
    // runs the manager's frame work regardless.
    if (!AudioModuleDetail::g_Queries.worldPlayingThisFrame())
        return;
    if (IAudio* audio = GetIAudio())
        audio->FixedUpdate();
}

void AudioUpdatePhase()
{
    if (IAudio* audio = GetIAudio())
        audio->Update();
}

void AudioAfterRenderPhase()
{
    // The device is asked only in a graphics frame, because the first condition ends the test
    // otherwise.
    if (!AudioModuleDetail::g_Queries.graphicsFrame() || !AudioModuleDetail::g_Queries.deviceCanRender())
        return;
    if (IAudio* audio = GetIAudio())
        audio->NotifySampleProvidersAfterRender();
}

void AudioModuleInitialize()
{
    using AudioModuleDetail::g_Module;
    // Without this a second call would overwrite the pointer and leak the first object.
    if (g_Module != nullptr)
        return;
    // The object is made and published before the slots are filled, so a phase that runs finds it.
    g_Module = ONDREL_NEW_ALIGNED(AudioModule, kMemAudio, 16)();
    SetIAudio(g_Module);
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    loop.phases[kPlayerLoopAudioFixedUpdateSlot] = &AudioFixedUpdatePhase;
    loop.phases[kPlayerLoopAudioUpdateSlot] = &AudioUpdatePhase;
    loop.phases[kPlayerLoopAudioEndOfFrameSlot] = &AudioAfterRenderPhase;
}

void AudioModuleCleanup()
{
    using AudioModuleDetail::g_Module;
    // The slots go first, so the loop has no way in while the object is taken down. An interface
    // object that someone else has published in the meantime is left in place by the comparison
    // below.
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    loop.phases[kPlayerLoopAudioFixedUpdateSlot] = nullptr;
    loop.phases[kPlayerLoopAudioUpdateSlot] = nullptr;
    loop.phases[kPlayerLoopAudioEndOfFrameSlot] = nullptr;
    // Withdrawn before it is freed: no reader may find a freed object in the slot.
    if (GetIAudio() == g_Module)
        SetIAudio(nullptr);
    if (g_Module != nullptr)
    {
        ONDREL_DELETE(g_Module, kMemAudio);
        // Allows a later AudioModuleInitialize to build a new object, and makes a repeated
        // clean-up harmless.
        g_Module = nullptr;
    }
}

// ---- the interface ----

void AudioModule::SetListenerPause(bool pause)
{
    // Without a manager the request is lost: it is not kept for a manager made later.
    if (AudioManager* manager = GetAudioManagerIfExists())
        manager->SetListenerPause(pause);
}

void AudioModule::SetGlobalPause(bool pause)
{
    if (AudioManager* manager = GetAudioManagerIfExists())
        manager->SetGlobalPause(pause);
}

void AudioModule::FixedUpdate()
{
    if (AudioManager* manager = GetAudioManagerIfExists())
        manager->FixedUpdate();
}

void AudioModule::Update()
{
    AudioManager* manager = GetAudioManagerIfExists();
    if (manager == nullptr)
        return;
    manager->Update();
    // Asked for only after the manager's own update, so no sound manager pointer is held across
    // that call.
    if (SoundManager* sounds = manager->GetSoundManager())
        sounds->Update();
}

uint64_t AudioModule::GetDSPClock()
{
    AudioManager* manager = GetAudioManagerIfExists();
    return manager != nullptr ? manager->GetDSPClock() : 0;
}

int AudioModule::GetOutputSampleRate()
{
    AudioManager* manager = GetAudioManagerIfExists();
    // 0 means there is no manager, so a caller that divides by the rate has to test for it.
    return manager != nullptr ? manager->GetOutputSampleRate() : 0;
}

int AudioModule::GetDSPBufferSize()
{
    AudioManager* manager = GetAudioManagerIfExists();
    return manager != nullptr ? manager->GetDSPBufferSize() : 0;
}

void AudioModule::NotifySampleProvidersBeforeQuit()
{
    // Goes to the registry directly, so providers are notified even when there is no manager.
    SampleProviderRegistry::Notify(SampleProviderNotification::kBeforeQuitOrUnload);
}

void AudioModule::NotifySampleProvidersAfterRender()
{
    SampleProviderRegistry::Notify(SampleProviderNotification::kAfterRender);
}

void AudioModule::NotifySampleProvidersWorldReplaced()
{
    SampleProviderRegistry::Notify(SampleProviderNotification::kWorldReplaced);
}

void AudioModule::NotifySampleProvidersFourth()
{
    SampleProviderRegistry::Notify(SampleProviderNotification::kFourth);
}

void AudioModule::NotifySampleProvidersFifth()
{
    SampleProviderRegistry::Notify(SampleProviderNotification::kFifth);
}

AudioClip* AudioModule::CreateClipFromStream(void* stream, const char* url, bool streamWhileLoading, bool compressed, int soundType)
{
    // The web layer hands its download through the interface untyped; it is an AudioClipDownload.
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(&ClassType::AudioClip, &ClassType::AudioClip, 0, kMemBaseObject, kCreateObjectDefault));
    if (clip == nullptr)
        return nullptr;
    clip->EnsureLegacyData();
    clip->Reset();
    // No one else has the clip yet, so a refused load has to delete it here. On success it passes
    // to the caller.
    if (!clip->LoadFromStream(static_cast<AudioClipDownload*>(stream), url, nullptr, streamWhileLoading, compressed, soundType))
    {
        DeleteObjectInternal(clip);
        return nullptr;
    }
    return clip;
}

bool AudioModule::IsStreamableExtension(const char* extension)
{
    const AudioKitSoundType type = AudioSoundTypeFromExtension(extension);
    // False in two cases: the extension has no known sound type, or its type is MPEG.
    return type != AUDIOKIT_SOUND_TYPE_UNKNOWN && type != AUDIOKIT_SOUND_TYPE_MPEG;
}

AudioKitDSP* AudioModule::GetOrCreateCustomFilterDSP(AudioCustomFilter* filter)
{
    // May make the unit on first use, whereas GetCustomFilterDSP only reports the one that exists.
    return filter != nullptr ? filter->GetOrCreateDSP() : nullptr;
}

AudioCustomFilter* AudioModule::CreateCustomFilter(MonoBehaviour& behaviour)
{
    // Allocated under kMemAudio, the label DestroyCustomFilter frees with, so the filter must be
    // given back through that call.
    return ONDREL_NEW(AudioCustomFilter, kMemAudio)(&behaviour);
}

void AudioModule::DestroyCustomFilter(AudioCustomFilter* filter)
{
    if (filter != nullptr)
        ONDREL_DELETE(filter, kMemAudio);
}

AudioKitDSP* AudioModule::GetCustomFilterDSP(AudioCustomFilter* filter)
{
    return filter != nullptr ? filter->GetDSP() : nullptr;
}

void AudioModule::SetDSPBypass(AudioKitDSP* dsp, bool bypass)
{
    if (dsp == nullptr)
        return;
    AudioManager* manager = GetAudioManagerIfExists();
    // The manager's own call table is preferred; the default one lets a bypass still reach the kit
    // when there is no manager.
    AudioKitCalls& kit = manager != nullptr ? manager->GetKit() : GetDefaultAudioKitCalls();
    AUDIOKIT_CHECKED(kit.setBypass(dsp, bypass));
}

void AudioModule::ApplySettings(int mode)
{
    if (AudioManager* manager = GetAudioManagerIfExists())
        manager->AfterLoad(mode);
}

bool AudioModule::SetOutputDevice(const AudioKitGuid* guid)
{
    AudioManager* manager = GetAudioManagerIfExists();
    return manager != nullptr && manager->SetOutputDriverByGUID(guid);
}

void AudioModule::SetRequestedOutputDevice(const AudioKitGuid* guid)
{
    if (AudioManager* manager = GetAudioManagerIfExists())
        manager->SetRequestedOutputDevice(guid);
}

int AudioModule::GetNumOutputDrivers()
{
    AudioManager* manager = GetAudioManagerIfExists();
    return manager != nullptr ? manager->GetNumDrivers() : 0;
}

bool AudioModule::IsAudioDisabled()
{
    AudioManager* manager = GetAudioManagerIfExists();
    // An absent manager counts as disabled audio, so the answer here is true, not false.
    return manager == nullptr || manager->IsAudioDisabled();
}
