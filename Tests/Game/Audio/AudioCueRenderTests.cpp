// The cue manager on the audio module itself, mixed on the pump output: a cue's one-shot sounds at
// its entry's volume (0.5 x the clip's RMS), and the same cue asked for again while its clip plays
// is held back, so it adds no second onset.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <unistd.h>

#include "Game/Audio/AudioCueManager.h"
#include "Game/Audio/SoundLibrary.h"
#include "Game/Scenes/SceneEntry.h"
#include "Managed/OndrelEngine/AudioModule/AudioModuleAssembly.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/StaticallyLinkedModules.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Interfaces/IAudio.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Modules/Audio/ScriptedAudioKit.h"
#include "Tests/Support/AudioKitTestTools.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
constexpr int kRate = 48000;
constexpr int kBlock = 512;
constexpr float kClipSeconds = 0.2f;
constexpr float kToneAmplitude = 0.5f;
constexpr float kCueVolume = 0.5f;
constexpr int32_t kCue = 4;

// A harness with the game's assembly and the audio module's (its natives registered), a manager
// on the pump output, and the cue manager's class-wide state as a new run has it.
class AudioCueRenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Harness = std::make_unique<ScriptHarness::Harness>(std::vector<std::string>{"Game.dll", OndrelEngine::kAudioModuleAssembly}, [](TypeManager&) {
            CoreCallbackLists lists;
            RegisterStaticallyLinkedModules(lists);
        });
        SetMainThreadID(); // the sound manager's calls belong to the main thread
        m_OwnsFileSystem = GetFileSystemPtr() == nullptr;
        if (m_OwnsFileSystem)
            CreateFileSystem();
        m_OwnsModule = GetIAudio() == nullptr;
        if (m_OwnsModule)
            AudioModuleInitialize();
        m_Manager = static_cast<AudioManager*>(Object::Produce(&ClassType::AudioManager, &ClassType::AudioManager, 0, kMemManager, kCreateObjectDefault));
        m_Manager->SetKit(&m_Kit);
        SetGameManager(AudioManager::kManagerIndex, m_Manager);
        m_Manager->GetSettings().sampleRate = kRate;
        m_Manager->GetSettings().dspBufferSize = kBlock;
        ASSERT_TRUE(m_Manager->InitAudioKit(false));
        m_System = m_Manager->GetAudioKitSystem();
        ResetCueStatics();
    }
    void TearDown() override
    {
        ResetCueStatics();
        if (m_Library)
            OndrelEngine::Object::DestroyImmediate(m_Library);
        m_Harness->DestroyAllObjects();
        if (m_Clip != nullptr)
            DeleteObjectInternal(m_Clip);
        SetGameManager(AudioManager::kManagerIndex, nullptr);
        if (m_Manager != nullptr)
            DeleteObjectInternal(m_Manager);
        if (m_OwnsModule)
            AudioModuleCleanup();
        if (m_OwnsFileSystem)
            DestroyFileSystem();
        m_Harness.reset();
    }
    static void ResetCueStatics()
    {
        Brelloq::AudioCueManager::Statics& audio = Brelloq::AudioCueManager::S();
        audio.dragSource = nullptr;
        audio.cueSource = nullptr;
        audio.lastPlayTimes->Clear();
        audio.guardedCueTimes->Clear();
        audio.soundEnabled->cell = true;
        Brelloq::SceneEntry::StaticsStorage().isLoading = false;
        Brelloq::AssetSingleton<Brelloq::SoundLibrary>::StaticsStorage().instance = nullptr;
    }

    // A clip of a 440 Hz tone at kToneAmplitude, kClipSeconds long (mono, 48 kHz), from a WAV file.
    AudioClip* ToneClip()
    {
        const std::string path = ::testing::TempDir() + "ondrel-cue-render-" + std::to_string(::getpid()) + ".wav";
        std::vector<float> tone(static_cast<size_t>(kClipSeconds * kRate));
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = kToneAmplitude * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / kRate));
        EXPECT_TRUE(audiokittest::WriteWav(path, tone.data(), tone.size(), 1, kRate, 16));
        m_Clip = static_cast<AudioClip*>(Object::Produce(&ClassType::AudioClip, &ClassType::AudioClip, 0, kMemBaseObject, kCreateObjectDefault));
        m_Clip->m_Frequency = kRate;
        m_Clip->m_Channels = 1;
        m_Clip->m_BitsPerSample = 16;
        m_Clip->m_Length = kClipSeconds;
        m_Clip->m_Resource.m_Source = path.c_str();
        return m_Clip;
    }
    template <class T>
    T* AddMember(GameObject& go, const TypeRecord& type)
    {
        T* member = static_cast<T*>(Object::Produce(&type, &type, 0, kMemBaseObject, kCreateObjectDefault));
        if constexpr (std::is_same_v<T, AudioSource>)
            member->m_PlayOnAwake = false;
        go.AddComponentInternal(member);
        member->UpdateEnabledState(go.IsActive());
        return member;
    }
    std::vector<float> CaptureLeft()
    {
        const float* frames = nullptr;
        unsigned int count = 0;
        EXPECT_EQ(m_System->getCaptureBuffer(&frames, &count), AUDIOKIT_OK);
        return audiokittest::Channel(frames, count, 2, 0);
    }

    std::unique_ptr<ScriptHarness::Harness> m_Harness;
    AudioTest::ScriptedAudioKit m_Kit;
    AudioManager* m_Manager = nullptr;
    AudioKitSystem* m_System = nullptr;
    AudioClip* m_Clip = nullptr;
    mr::Ref<Brelloq::SoundLibrary> m_Library;
    bool m_OwnsModule = false;
    bool m_OwnsFileSystem = false;
};

TEST_F(AudioCueRenderTest, ACueSoundsAtItsVolumeAndAHeldBackRepeatAddsNoOnset)
{
    AddMember<AudioListener>(m_Harness->NewGameObject("Ears"), ClassType::AudioListener);
    AudioClip* clip = ToneClip();
    m_Library = OndrelEngine::ScriptableObject::CreateInstance<Brelloq::SoundLibrary>();
    for (int32_t i = 0; i <= kCue; ++i)
        m_Library->cues->Add(mr::New<Brelloq::SoundEntry>());
    mr::Ref<Brelloq::SoundEntry> entry = m_Library->cues->get_Item(kCue);
    entry->clip = mr::Ref<OndrelEngine::AudioClip>(static_cast<OndrelEngine::AudioClip*>(Scripting::GetOrCreateWrapperForObject(clip)));
    entry->volume = kCueVolume;
    Brelloq::AssetSingleton<Brelloq::SoundLibrary>::StaticsStorage().instance = m_Library;
    // The manager's object carries the drag source; its wake-up adds the source the cues play on.
    GameObject& desk = m_Harness->NewGameObject("CueDesk");
    AddMember<AudioSource>(desk, ClassType::AudioSource);
    ASSERT_NE(m_Harness->AddScript<Brelloq::AudioCueManager>(desk), nullptr);
    ASSERT_TRUE(Brelloq::AudioCueManager::S().cueSource);

    // The cue, then the same cue a tenth of a second later (no game time has passed: held back),
    // then as long again as the clip: silence after the one play.
    m_System->clearCaptureBuffer();
    Brelloq::AudioCueManager::PlayCue(kCue, 0, 0);
    m_Manager->Update();
    const unsigned int tenth = kRate / 10 / kBlock;
    ASSERT_EQ(m_System->pump(tenth), AUDIOKIT_OK);
    Brelloq::AudioCueManager::PlayCue(kCue, 0, 0);
    m_Manager->Update();
    ASSERT_EQ(m_System->pump(4 * tenth), AUDIOKIT_OK);

    const std::vector<float> left = CaptureLeft();
    const size_t onset = static_cast<size_t>(std::find_if(left.begin(), left.end(), [](float v) { return v != 0.0f; }) - left.begin());
    const size_t clipFrames = static_cast<size_t>(kClipSeconds * kRate);
    ASSERT_LT(onset, static_cast<size_t>(kBlock * 2)) << "the cue starts in the first blocks";
    ASSERT_GE(left.size(), onset + 2 * clipFrames);
    // The clip's whole cycles of 440 Hz (0.2 s holds 88 of them), 10 ms in from each end.
    const size_t margin = kRate / 100;
    const double expected = kCueVolume * kToneAmplitude / std::sqrt(2.0);
    const double measured = audiokittest::Rms(left.data() + onset + margin, clipFrames - 2 * margin);
    EXPECT_NEAR(audiokittest::Decibels(measured / expected), 0.0, 0.5) << measured << " against " << expected;
    // After the clip's one play (a block of resampling slack) nothing sounds: the held-back cue
    // would have started 0.1 s in and sounded on to 0.3 s.
    const double after = audiokittest::Rms(left.data() + onset + clipFrames + kBlock, clipFrames / 2);
    EXPECT_LT(after, 1e-4) << "a second onset";
}
} // namespace
