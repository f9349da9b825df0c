// Audio from scripts: the bindings of the audio module's assembly against their natives, the
// managed API's rules and warnings, the hooks the engine calls by name, the add-on manager's
// stop check, a script filter on the kit's mixer thread, and a script that plays a clip through
// a source for 60 frames on the pump output.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gc/gc.h>
#include <gtest/gtest.h>

#include "Managed/OndrelEngine/AudioModule/AudioSettings.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioKitCalls.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/SampleArrayPool.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/StaticallyLinkedModules.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Interfaces/IAudio.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Mono/ModuleScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Modules/Audio/ScriptedAudioKit.h"
#include "Tests/Support/AudioKitTestTools.h"
#include "Tests/Support/Managed/AudioFixture/AudioFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace AudioScriptingTestsDetail
{
namespace OE = OndrelEngine;
constexpr int kRate = 48000;

// The audio classes of the module's assembly whose bindings reach the audio natives.
bool IsAudioBinding(const std::string& name)
{
    for (const char* prefix : {"OndrelEngine.AudioClip::", "OndrelEngine.AudioListener::", "OndrelEngine.AudioSource::",
             "OndrelEngine.AudioSettings::", "OndrelEngine.AudioExtensionManager::"})
        if (name.rfind(prefix, 0) == 0)
            return true;
    return false;
}

TEST(AudioBindings, EveryAudioBindingResolvesAgainstTheTwentyNineRegistrations)
{
    RegisterAllInternalCalls();
    std::set<std::string> bound;
    for (const mr::BindingRecord& binding : mr::AllBindings())
    {
        const std::string text = binding.m_Name;
        if (!IsAudioBinding(text))
            continue;
        bound.insert(text.substr(0, text.find('(')));
        EXPECT_NE(mr::InternalCallRegistry::Global().Resolve(text.c_str()), nullptr) << text;
    }
    EXPECT_EQ(bound.size(), 29u);
    size_t registered = 0;
    for (size_t i = 0; i < kInternalCallCount; ++i)
        if (IsAudioBinding(GetInternalCallName(i)))
        {
            EXPECT_NE(GetInternalCallRegistrationList().GetRoutine(i), nullptr) << GetInternalCallName(i) << " is still pending";
            ++registered;
        }
    EXPECT_EQ(registered, 29u);
}

// A harness with the audio module's assembly (its classes stamped, so that wrappers of the audio
// objects are made of them), the audio module's interface and a manager on the pump output.
class AudioScriptingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Harness = std::make_unique<ScriptHarness::Harness>(std::vector<std::string>{OE::kAudioModuleAssembly, AudioFixture::kAssembly},
            [](TypeManager&) {
                CoreCallbackLists lists;
                RegisterStaticallyLinkedModules(lists);
            });
        SetMainThreadID();
        // The kit reads files through the engine's file system.
        m_OwnsFileSystem = GetFileSystemPtr() == nullptr;
        if (m_OwnsFileSystem)
            CreateFileSystem();
        m_OwnsModule = GetIAudio() == nullptr;
        if (m_OwnsModule)
            AudioModuleInitialize();
        AudioKitDebugSetLevel(0);
        m_Manager = static_cast<AudioManager*>(
            Object::Produce(&ClassType::AudioManager, &ClassType::AudioManager, 0, kMemManager, kCreateObjectDefault));
        m_Manager->SetKit(m_RealTimeOutput ? &GetDefaultAudioKitCalls() : static_cast<AudioKitCalls*>(&m_Kit));
        SetGameManager(AudioManager::kManagerIndex, m_Manager);
        m_Manager->GetSettings().sampleRate = kRate;
        m_Manager->GetSettings().dspBufferSize = 512;
        ASSERT_TRUE(m_Manager->InitAudioKit(false));
        m_System = m_Manager->GetAudioKitSystem();
        ReleaseAudioScriptingClasses(); // filled from this world's assemblies
        AudioFixture::FilterHook() = {};
        AudioFixture::PlayerRecords().clear();
        AudioFixture::AddonRecords().clear();
    }
    void TearDown() override
    {
        AudioFixture::FilterHook() = {};
        for (int32_t id : m_GameObjects)
            if (GameObject* go = dynamic_cast<GameObject*>(Object::IDToPointer(id)))
                m_Harness->Destroy(*go);
        for (AudioClip* clip : m_Clips)
            DeleteObjectInternal(clip);
        SetGameManager(AudioManager::kManagerIndex, nullptr);
        if (m_Manager != nullptr)
            DeleteObjectInternal(m_Manager);
        if (m_OwnsModule)
            AudioModuleCleanup();
        if (m_OwnsFileSystem)
            DestroyFileSystem();
        ReleaseAudioScriptingClasses();
        m_Harness.reset();
    }
    // A clip of a 440 Hz tone at half amplitude (one second, mono, 48 kHz), from a WAV file. A
    // cosine's first frame is not zero, so the first audible frame is where the clip starts.
    AudioClip* ToneClip(bool cosine = false)
    {
        const std::string dir = ::testing::TempDir() + "ondrel-audio-scripting-" + std::to_string(::getpid());
        audiokittest::Run("mkdir -p '" + dir + "'");
        std::vector<float> tone(kRate);
        const double phase = cosine ? M_PI / 2.0 : 0.0;
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / kRate + phase));
        const std::string path = dir + (cosine ? "/c440.wav" : "/t440.wav");
        EXPECT_TRUE(audiokittest::WriteWav(path, tone.data(), tone.size(), 1, kRate, 16));
        AudioClip* clip = static_cast<AudioClip*>(Object::Produce(&ClassType::AudioClip, &ClassType::AudioClip, 0, kMemBaseObject, kCreateObjectDefault));
        m_Clips.push_back(clip);
        clip->m_Frequency = kRate;
        clip->m_Channels = 1;
        clip->m_BitsPerSample = 16;
        clip->m_Length = 1.0f;
        clip->m_Resource.m_Source = path.c_str();
        clip->m_Resource.m_Offset = 0;
        clip->m_Resource.m_Size = 0;
        return clip;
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
    GameObject& NewObject(const char* name)
    {
        GameObject& go = m_Harness->NewGameObject(name);
        m_GameObjects.push_back(go.GetInstanceID());
        return go;
    }
    // A listener and a 2D looping source of the tone.
    AudioSource* ToneSource(bool cosine = false)
    {
        AddMember<AudioListener>(NewObject("Ears"), ClassType::AudioListener);
        AudioSource* source = AddMember<AudioSource>(NewObject("Speaker"), ClassType::AudioSource);
        source->m_PanLevelCustomCurve = AnimationCurve();
        source->m_PanLevelCustomCurve.AddKey(Keyframe(0.0f, 0.0f));
        source->m_Loop = true;
        source->SetAudioClip(ToneClip(cosine));
        return source;
    }
    template <class T>
    static T* Wrapper(Object* object)
    {
        return static_cast<T*>(Scripting::GetOrCreateWrapperForObject(object));
    }
    // What a script's reader sees: every block it fills, on which thread, attached or not.
    struct ReaderRecord
    {
        std::atomic<int> reads{0}, offMainThread{0}, unattached{0};
        platform::ThreadID mainThread{};
        int64_t sample = 0; // one reader at a time: the pool's script-PCM mutex
    };
    static ReaderRecord& Reader()
    {
        static ReaderRecord record;
        return record;
    }
    // A streamed mono clip whose samples the managed clip's reader delegate generates: a 440 Hz
    // sine at half amplitude, counted from the clip's start.
    AudioClip* ScriptToneClip()
    {
        AudioClip* clip = static_cast<AudioClip*>(Object::Produce(&ClassType::AudioClip, &ClassType::AudioClip, 0, kMemBaseObject, kCreateObjectDefault));
        m_Clips.push_back(clip);
        clip->m_Channels = 1;
        clip->m_Frequency = kRate;
        clip->EnsureLegacyData();
        AudioClipLegacyData& legacy = *clip->GetLegacyData();
        legacy.scriptGenerated = true;
        legacy.lengthInSamples = kRate;
        legacy.sampleFormat = AUDIOKIT_SOUND_FORMAT_PCMFLOAT;
        legacy.pcmStream = true;
        ReaderRecord& record = Reader();
        record.reads = record.offMainThread = record.unattached = 0;
        record.mainThread = GetCurrentThreadID();
        record.sample = 0;
        Wrapper<OE::AudioClip>(clip)->m_ReaderCallback = mr::New<OE::AudioClip::PCMReaderCallback>(mr::FromLambda([](mr::Array<float> data) {
            ReaderRecord& r = Reader();
            ++r.reads;
            if (GetCurrentThreadID() != r.mainThread)
            {
                ++r.offMainThread;
                r.unattached += Scripting::IsThreadAttached() ? 0 : 1;
            }
            for (int32_t i = 0; i < data.get_Length(); ++i, ++r.sample)
                data[i] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * static_cast<double>(r.sample) / kRate));
        }));
        EXPECT_TRUE(clip->LoadLegacySound());
        return clip;
    }
    std::vector<float> CaptureLeft()
    {
        const float* frames = nullptr;
        unsigned int count = 0;
        EXPECT_EQ(m_System->getCaptureBuffer(&frames, &count), AUDIOKIT_OK);
        return audiokittest::Channel(frames, count, 2, 0);
    }
    size_t WarningCount(const std::string& text)
    {
        size_t n = 0;
        for (const auto& entry : m_Harness->Log().Entries())
            n += entry.message.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

    std::unique_ptr<ScriptHarness::Harness> m_Harness;
    AudioTest::ScriptedAudioKit m_Kit;
    AudioManager* m_Manager = nullptr;
    AudioKitSystem* m_System = nullptr;
    bool m_OwnsModule = false;
    bool m_OwnsFileSystem = false;
    /// The no-sound output, mixed in real time on the kit's own mixer thread (else the pump output).
    bool m_RealTimeOutput = false;
    std::vector<int32_t> m_GameObjects;
    std::vector<AudioClip*> m_Clips;
};

TEST_F(AudioScriptingTest, TheManagedApiRulesAndWarnings)
{
    AudioSource* source = ToneSource();
    OE::AudioSource* managed = Wrapper<OE::AudioSource>(source);
    ASSERT_NE(managed, nullptr);
    EXPECT_EQ(managed->GetClass(), mr::ClassOf<OE::AudioSource>());

    // A source without a native object: bad pitches only warn, a null one-shot does nothing.
    mr::Ref<OE::AudioSource> gone = mr::New<OE::AudioSource>();
    gone->set_pitch(INFINITY);
    gone->set_pitch(NAN);
    gone->PlayOneShot(nullptr, 1.0f);
    EXPECT_EQ(WarningCount("Attempt to set pitch to infinite value from script ignored!"), 1u);
    EXPECT_EQ(WarningCount("Attempt to set pitch to NaN value from script ignored!"), 1u);
    EXPECT_THROW(gone->get_isPlaying(), mr::MirrakExceptionWrapper);

    // The clip reads back, and without one is null.
    EXPECT_EQ(static_cast<void*>(managed->get_clip().get()), static_cast<void*>(Wrapper<OE::AudioClip>(source->GetAudioClip())));
    AudioSource* empty = AddMember<AudioSource>(NewObject("Empty"), ClassType::AudioSource);
    EXPECT_FALSE(static_cast<bool>(Wrapper<OE::AudioSource>(empty)->get_clip()));

    // A one-shot without a scale plays at 1.
    managed->PlayOneShot(managed->get_clip());
    ASSERT_FALSE(source->GetOneShots().empty());
    ASSERT_NE(source->GetOneShots().front()->GetOwner()->channel.GetInstance(), nullptr);
    EXPECT_EQ(source->GetOneShots().front()->GetOwner()->channel.GetInstance()->m_OneShotVolume, 1.0f);

    // Extension entries: out of range reads 0; clearing [A, B, A, C] by A leaves [C, B].
    const int32_t A = 11, B = 22, C = 33;
    for (int32_t name : {A, B, A, C})
        source->GetExtensionProperties().Add(AudioExtensionProperty{name, name + 1, static_cast<float>(name)});
    EXPECT_EQ(managed->ReadExtensionName(-1).id, 0);
    EXPECT_EQ(managed->ReadExtensionName(4).id, 0);
    EXPECT_EQ(managed->ReadExtensionPropertyValue(4), 0.0f);
    EXPECT_EQ(managed->ReadExtensionPropertyName(3).id, C + 1);
    managed->ClearExtensionProperties(OE::PropertyName{A});
    ASSERT_EQ(managed->GetNumExtensionProperties(), 2);
    EXPECT_EQ(managed->ReadExtensionName(0).id, C);
    EXPECT_EQ(managed->ReadExtensionName(1).id, B);

    // A start time that is not a number of seconds is refused, and the source stays silent.
    source->Stop(true);
    for (double start : {static_cast<double>(NAN), static_cast<double>(INFINITY), -static_cast<double>(INFINITY)})
        source->Play(start);
    EXPECT_EQ(WarningCount("Attempt to play an audio source at a start time that is not a finite number ignored!"), 3u);
    EXPECT_FALSE(source->IsPlaying());

    // NaN and infinite volumes keep or clamp; the priority clamps.
    managed->set_volume(NAN);
    EXPECT_EQ(managed->get_volume(), 1.0f);
    managed->set_volume(-INFINITY);
    EXPECT_EQ(managed->get_volume(), 0.0f);
    managed->set_priority(1000);
    EXPECT_EQ(source->GetPriority(), 256);
}

TEST_F(AudioScriptingTest, TheClipsSampleCallbacksReachTheirDelegates)
{
    AudioClip* clip = ToneClip();
    OE::AudioClip* managed = Wrapper<OE::AudioClip>(clip);
    ASSERT_NE(managed, nullptr);
    EXPECT_FALSE(static_cast<bool>(managed->m_ReaderCallback)) << "no callbacks at construction";
    mr::Array<float> block = mr::Array<float>::New(4);
    managed->InvokePCMReaderCallback_Internal(block); // without a callback: nothing
    managed->InvokePCMSetPositionCallback_Internal(7);

    static std::vector<int32_t> s_Positions;
    static std::vector<int32_t> s_Lengths;
    s_Positions.clear();
    s_Lengths.clear();
    managed->m_ReaderCallback = mr::New<OE::AudioClip::PCMReaderCallback>(mr::FromLambda([](mr::Array<float> data) {
        s_Lengths.push_back(data.get_Length());
        for (int32_t i = 0; i < data.get_Length(); ++i)
            data[i] = 0.25f;
    }));
    managed->m_SetPositionCallback =
        mr::New<OE::AudioClip::PCMSetPositionCallback>(mr::FromLambda([](int32_t position) { s_Positions.push_back(position); }));
    managed->InvokePCMReaderCallback_Internal(block);
    managed->InvokePCMSetPositionCallback_Internal(22050);
    EXPECT_EQ(s_Lengths, (std::vector<int32_t>{4}));
    EXPECT_EQ(block[3], 0.25f);
    EXPECT_EQ(s_Positions, (std::vector<int32_t>{22050}));
    EXPECT_NEAR(managed->get_length(), 1.0f, 1e-6);
    EXPECT_FALSE(managed->get_ambisonic());
}

TEST_F(AudioScriptingTest, PlayWithADelayStartsThatMuchLaterAndWarns)
{
    AudioSource* source = ToneSource(true);
    OE::AudioSource* managed = Wrapper<OE::AudioSource>(source);
    const char* warning = "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!";
    managed->Play();
    EXPECT_EQ(WarningCount(warning), 0u);
    managed->Stop();
    m_System->clearCaptureBuffer();
    managed->Play(uint64_t(44100));
    EXPECT_EQ(WarningCount(warning), 1u);
    m_Manager->Update(); // the scheduled start: one second from now
    ASSERT_EQ(m_System->pump(100), AUDIOKIT_OK); // 100 blocks of 512 frames
    const std::vector<float> left = CaptureLeft();
    const size_t first = static_cast<size_t>(std::find_if(left.begin(), left.end(), [](float v) { return v != 0.0f; }) - left.begin());
    EXPECT_EQ(first, 48000u) << "44,100 samples at 44.1 kHz are one second: 48,000 frames at 48 kHz";
}

TEST_F(AudioScriptingTest, TheEngineCallsTheHooksByName)
{
    AudioSource* source = ToneSource();
    source->m_Spatialize = true;
    // A source add-on for the (unnamed) spatializer: the play hook starts it once per play, the
    // update hook updates it once per manager update.
    mr::Ref<OE::AudioAddonTypeInfo> typeInfo = mr::New<OE::AudioAddonTypeInfo>();
    typeInfo->m_CachedType = mr::TypeOf<AudioFixture::RecordingSourceAddon>();
    mr::Ref<OE::AudioAddonDefinition> definition = mr::New<OE::AudioAddonDefinition>();
    definition->m_PluginNameId = OE::PropertyName{0};
    definition->m_TypeInfo = typeInfo;
    OE::AudioExtensionManager::S().s_SourceSpatializerDefinitions->Add(definition);

    source->Play();
    EXPECT_EQ(AudioFixture::AddonRecords(), (std::vector<std::string>{"OnPlay"}));
    AudioFixture::AddonRecords().clear();
    for (int i = 0; i < 3; ++i)
        m_Manager->Update();
    EXPECT_EQ(AudioFixture::AddonRecords(), (std::vector<std::string>{"OnUpdate", "OnUpdate", "OnUpdate"}));
    source->Play();
    source->Play();
    EXPECT_EQ(std::count(AudioFixture::AddonRecords().begin(), AudioFixture::AddonRecords().end(), "OnPlay"), 2);

    // The configuration hook raises the settings' event with the device flag: false for a
    // rebuild the game asked for, true when the kit reports that the device list changed (the
    // next update takes the kit's report, switches back to the current device and tells scripts).
    static std::vector<int> s_Flags;
    s_Flags.clear();
    OE::AudioSettings::S().OnAudioConfigurationChanged =
        mr::New<OE::AudioSettings::ConfigurationChangedCallback>(mr::FromLambda([](bool device) { s_Flags.push_back(device ? 1 : 0); }));
    m_Manager->ReloadSoundSystem(false);
    m_System = m_Manager->GetAudioKitSystem();
    ASSERT_EQ(m_System->raiseDeviceListChanged(), AUDIOKIT_OK);
    m_Manager->Update();
    m_Manager->Update(); // nothing more to report
    EXPECT_EQ(s_Flags, (std::vector<int>{0, 1}));
    OE::AudioSettings::S().OnAudioConfigurationChanged = nullptr;
    OE::AudioExtensionManager::S().s_SourceSpatializerDefinitions->Clear();
    source->Stop(true);
    m_Manager->Update(); // the stop check lets the add-on go
    OE::AudioExtensionManager::S().s_ActiveSourceAddons->Clear();
}

TEST_F(AudioScriptingTest, TheStopCheckVisitsAnEighthAndDropsAddonsOfDestroyedSources)
{
    // Without definitions every lookup is null.
    AudioSource* source = ToneSource();
    OE::AudioSource* managed = Wrapper<OE::AudioSource>(source);
    source->m_Spatialize = true;
    EXPECT_FALSE(static_cast<bool>(OE::AudioExtensionManager::AddSourceSpatializerAddon(mr::Ref<OE::AudioSource>(managed))));
    EXPECT_FALSE(static_cast<bool>(OE::AudioExtensionManager::AddSourceAmbisonicAddon(mr::Ref<OE::AudioSource>(managed))));

    // 17 add-ons of silent sources: each update stops three of them.
    auto& active = OE::AudioExtensionManager::S().s_ActiveSourceAddons;
    active->Clear();
    OE::AudioExtensionManager::S().s_NextStopCheckIndex = 0;
    std::vector<mr::Ref<OE::AudioSourceAddon>> addons;
    for (int i = 0; i < 17; ++i)
    {
        mr::Ref<OE::AudioSourceAddon> addon =
            mr::As<OE::AudioSourceAddon>(OE::ScriptableObject::CreateInstanceFromType(mr::TypeOf<AudioFixture::RecordingSourceAddon>()));
        ASSERT_TRUE(static_cast<bool>(addon));
        addon->m_OwnerSource = mr::Ref<OE::AudioSource>(managed);
        OE::AudioExtensionManager::TrackSourceAddon(addon);
        addons.push_back(addon);
    }
    ASSERT_EQ(active->get_Count(), 17);
    AudioFixture::AddonRecords().clear();
    OE::AudioExtensionManager::UpdateAddons();
    EXPECT_EQ(active->get_Count(), 14);
    EXPECT_EQ(std::count(AudioFixture::AddonRecords().begin(), AudioFixture::AddonRecords().end(), "OnStop"), 3);
    EXPECT_EQ(std::count(AudioFixture::AddonRecords().begin(), AudioFixture::AddonRecords().end(), "OnUpdate"), 17);
    for (int32_t i = 0; i < active->get_Count(); ++i)
        EXPECT_EQ(active->get_Item(i)->m_ActiveIndex, i);

    // A playing source keeps its add-on; once its source is destroyed the add-on stops and leaves.
    active->Clear();
    OE::AudioExtensionManager::S().s_NextStopCheckIndex = 0;
    for (auto& addon : addons)
        addon->m_ActiveIndex = -1;
    source->Play();
    OE::AudioExtensionManager::TrackSourceAddon(addons[0]);
    AudioFixture::AddonRecords().clear();
    OE::AudioExtensionManager::UpdateAddons();
    EXPECT_EQ(active->get_Count(), 1);
    EXPECT_EQ(std::count(AudioFixture::AddonRecords().begin(), AudioFixture::AddonRecords().end(), "OnStop"), 0);
    GameObject* speaker = source->GetGameObject();
    m_Harness->Destroy(*speaker);
    OE::AudioExtensionManager::UpdateAddons();
    EXPECT_EQ(active->get_Count(), 0);
    EXPECT_EQ(std::count(AudioFixture::AddonRecords().begin(), AudioFixture::AddonRecords().end(), "OnStop"), 1);
    EXPECT_EQ(addons[0]->m_ActiveIndex, -1);
}

// A script filter on a source's object: the filter array, the channel count, the thread and the
// pool's mutex as the script sees them; doubling doubles the level; a throwing script passes the
// block on, is called again, and its exception is logged once.
TEST_F(AudioScriptingTest, AScriptFilterRewritesBlocksOnTheMixerThread)
{
    AudioSource* source = ToneSource();
    GameObject& go = source->GetGameObjectRef();
    MonoBehaviour* script = m_Harness->AddScript<AudioFixture::FilterScript>(go, false);
    ASSERT_NE(script, nullptr);
    AudioKitDSP* dsp = script->GetOrCreateAudioDSP();
    ASSERT_NE(dsp, nullptr);
    bool bypass = false;
    ASSERT_EQ(dsp->getBypass(&bypass), AUDIOKIT_OK);
    EXPECT_TRUE(bypass) << "a new filter starts bypassed";
    source->PlaceEffectDSPs();

    static std::atomic<int> s_Calls{0};
    static std::atomic<int> s_Length{0};
    static std::atomic<int> s_Channels{0};
    static std::atomic<bool> s_MutexHeld{false};
    static std::atomic<bool> s_Throw{false};
    static Mutex* s_Mutex = nullptr;
    s_Calls = 0;
    s_Mutex = &m_Manager->GetSampleArrayPool().GetFilterMutex();
    AudioFixture::FilterHook() = [](mr::Array<float> data, int32_t channels) {
        if (s_Calls++ == 0)
        {
            s_Length = data.get_Length();
            s_Channels = channels;
            std::thread([] {
                const bool taken = s_Mutex->TryLock();
                s_MutexHeld = !taken;
                if (taken)
                    s_Mutex->Unlock();
            }).join();
        }
        if (s_Throw)
            mr::ThrowOverflow();
        for (int32_t i = 0; i < data.get_Length(); ++i)
            data[i] = data[i] * 2.0f;
    };
    source->Play();
    m_Manager->Update();
    const auto rms = [&] {
        m_System->clearCaptureBuffer();
        EXPECT_EQ(m_System->pump(40), AUDIOKIT_OK);
        const std::vector<float> left = CaptureLeft();
        return audiokittest::Rms(left.data() + 1024, 16384);
    };
    const double plain = rms();
    EXPECT_EQ(s_Calls.load(), 0) << "not called while the behaviour is disabled";
    ASSERT_GT(plain, 0.05);

    script->SetEnabled(true);
    const double doubled = rms();
    EXPECT_EQ(s_Length.load(), 1024);
    EXPECT_EQ(s_Channels.load(), 2);
    EXPECT_TRUE(s_MutexHeld.load());
    EXPECT_NEAR(doubled / plain, 2.0, 0.002);

    // Throwing: the blocks pass unchanged, the script is called for every block, one log line.
    s_Throw = true;
    const int before = s_Calls.load();
    const double thrown = rms();
    EXPECT_NEAR(thrown / plain, 1.0, 0.002);
    EXPECT_EQ(s_Calls.load() - before, 40);
    size_t logged = 0;
    for (const auto& entry : m_Harness->Log().Entries())
        logged += entry.message.find("OverflowException") != std::string::npos ? 1 : 0;
    EXPECT_EQ(logged, 1u);
    s_Throw = false;
    // The repeats are summarised once, after a second of samples.
    ASSERT_EQ(m_System->pump(100), AUDIOKIT_OK);
    EXPECT_EQ(WarningCount("OnAudioFilterRead threw 39 more times in the last second (each message is logged once)"), 1u);

    // The normal block borrows the pooled array: no managed allocation over 1,000 blocks.
    const size_t allocated = GC_get_total_bytes();
    ASSERT_EQ(m_System->pump(1000), AUDIOKIT_OK);
    EXPECT_EQ(GC_get_total_bytes(), allocated);
    AudioFixture::FilterHook() = {};
}

// On the no-sound output the kit mixes on its own thread: the filter runs there, attached to the
// managed runtime, under the pool's filter mutex.
class AudioScriptingRealTimeTest : public AudioScriptingTest
{
protected:
    AudioScriptingRealTimeTest() { m_RealTimeOutput = true; }
};

TEST_F(AudioScriptingRealTimeTest, AScriptFilterRunsOnTheKitsMixerThread)
{
    AudioSource* source = ToneSource();
    MonoBehaviour* script = m_Harness->AddScript<AudioFixture::FilterScript>(source->GetGameObjectRef(), true);
    ASSERT_NE(script, nullptr);
    ASSERT_NE(script->GetOrCreateAudioDSP(), nullptr);
    source->PlaceEffectDSPs();
    static std::atomic<int> s_OffMainThread{0};
    static std::atomic<int> s_Unattached{0};
    static std::atomic<int> s_Unlocked{0};
    static platform::ThreadID s_Main;
    static Mutex* s_Mutex = nullptr;
    s_OffMainThread = s_Unattached = s_Unlocked = 0;
    s_Main = GetCurrentThreadID();
    s_Mutex = &m_Manager->GetSampleArrayPool().GetFilterMutex();
    AudioFixture::FilterHook() = [](mr::Array<float>, int32_t) {
        if (GetCurrentThreadID() == s_Main)
            return;
        s_Unattached += Scripting::IsThreadAttached() ? 0 : 1;
        std::thread([] {
            const bool taken = s_Mutex->TryLock();
            s_Unlocked += taken ? 1 : 0;
            if (taken)
                s_Mutex->Unlock();
        }).join();
        ++s_OffMainThread;
    };
    source->Play();
    m_Manager->Update();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (s_OffMainThread.load() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    source->Stop(true);
    AudioFixture::FilterHook() = {};
    EXPECT_GE(s_OffMainThread.load(), 3);
    EXPECT_EQ(s_Unattached.load(), 0);
    EXPECT_EQ(s_Unlocked.load(), 0);
}

// A source playing a clip a script generates: the kit's mixer thread asks the reader for more,
// attached to the managed runtime.
TEST_F(AudioScriptingRealTimeTest, AScriptClipsReaderRunsOnTheKitsMixerThread)
{
    AudioSource* source = ToneSource();
    source->SetAudioClip(ScriptToneClip());
    OE::AudioSource* managed = Wrapper<OE::AudioSource>(source);
    const int before = Reader().offMainThread.load();
    managed->Play();
    m_Manager->Update();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Reader().offMainThread.load() < before + 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(managed->get_isPlaying());
    managed->Stop();
    EXPECT_GE(Reader().offMainThread.load(), before + 3);
    EXPECT_EQ(Reader().unattached.load(), 0);
}

TEST_F(AudioScriptingTest, AClipWhoseReaderGeneratesASinePlaysItThroughASource)
{
    AudioSource* source = ToneSource();
    source->SetAudioClip(ScriptToneClip());
    OE::AudioSource* managed = Wrapper<OE::AudioSource>(source);
    m_System->clearCaptureBuffer();
    managed->Play();
    EXPECT_TRUE(managed->get_isPlaying());
    m_Manager->Update();
    ASSERT_EQ(m_System->pump(100), AUDIOKIT_OK);
    const std::vector<float> left = CaptureLeft();
    const size_t first = static_cast<size_t>(std::find_if(left.begin(), left.end(), [](float v) { return v != 0.0f; }) - left.begin());
    ASSERT_LT(first + 1024 + 24576, left.size());
    EXPECT_NEAR(audiokittest::GoertzelFrequency(left.data() + first + 1024, 24576, kRate, 300, 600), 440.0, 0.5);
    EXPECT_GT(Reader().reads.load(), 0);
    managed->Stop();
}

// AudioClip.Create: the counts are checked before anything is made; a streamed clip's reader
// generates a 440 Hz sine that a source plays, and moving the playback reaches the set-position
// delegate with the sample position; a clip read whole asks its reader while it is made (the
// kit's reads while it makes a sound find their clip, so neither starts silent).
TEST_F(AudioScriptingTest, AClipCreatedFromAScriptPlaysItsReadersSine)
{
    struct BadCreate
    {
        int32_t length, channels, frequency;
    };
    for (const BadCreate& bad : {BadCreate{0, 1, kRate}, BadCreate{kRate, 0, kRate}, BadCreate{kRate, 1, 0}, BadCreate{-1, 1, kRate}})
        EXPECT_THROW(OE::AudioClip::Create(u"Bad"_ms, bad.length, bad.channels, bad.frequency, true, nullptr, nullptr), mr::MirrakExceptionWrapper)
            << bad.length << " " << bad.channels << " " << bad.frequency;
    EXPECT_THROW(OE::AudioClip::Create(nullptr, kRate, 1, kRate, true, nullptr, nullptr), mr::MirrakExceptionWrapper);

    static std::atomic<int64_t> s_Sample{0};
    static std::atomic<int> s_Reads{0};
    static std::vector<int32_t> s_Positions;
    s_Sample = 0;
    s_Reads = 0;
    s_Positions.clear();
    mr::Ref<OE::AudioClip::PCMReaderCallback> sine = mr::New<OE::AudioClip::PCMReaderCallback>(mr::FromLambda([](mr::Array<float> data) {
        ++s_Reads;
        for (int32_t i = 0; i < data.get_Length(); ++i)
            data[i] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * static_cast<double>(s_Sample++) / kRate));
    }));
    mr::Ref<OE::AudioClip> created = OE::AudioClip::Create(u"Sine"_ms, kRate, 1, kRate, true, sine,
        mr::New<OE::AudioClip::PCMSetPositionCallback>(mr::FromLambda([](int32_t position) { s_Positions.push_back(position); })));
    AudioClip* clip = static_cast<AudioClip*>(Scripting::GetNativePtrFromWrapper(created.ObjectStart()));
    ASSERT_NE(clip, nullptr);
    m_Clips.push_back(clip);
    EXPECT_EQ(clip->GetName(), std::string("Sine"));
    EXPECT_EQ(clip->GetFrequency(), kRate);
    EXPECT_NEAR(created->get_length(), 1.0f, 1e-6);
    EXPECT_GT(s_Reads.load(), 0) << "the stream's first fill, as the clip is made, reaches the reader";

    AudioSource* source = ToneSource();
    OE::AudioSource* managed = Wrapper<OE::AudioSource>(source);
    managed->set_clip(created);
    EXPECT_EQ(source->GetAudioClip(), clip);
    m_System->clearCaptureBuffer();
    managed->Play();
    m_Manager->Update();
    ASSERT_EQ(m_System->pump(100), AUDIOKIT_OK);
    const std::vector<float> left = CaptureLeft();
    const size_t first = static_cast<size_t>(std::find_if(left.begin(), left.end(), [](float v) { return v != 0.0f; }) - left.begin());
    ASSERT_LT(first + 1024 + 24576, left.size());
    EXPECT_NEAR(audiokittest::GoertzelFrequency(left.data() + first + 1024, 24576, kRate, 300, 600), 440.0, 0.5);
    EXPECT_GT(s_Reads.load(), 0);
    s_Positions.clear();
    managed->set_time(0.5f);
    ASSERT_EQ(m_System->pump(4), AUDIOKIT_OK);
    EXPECT_EQ(s_Positions, (std::vector<int32_t>{kRate / 2}));
    managed->Stop();

    // Read whole: the reader fills the clip while it is made.
    s_Reads = 0;
    mr::Ref<OE::AudioClip> whole = OE::AudioClip::Create(u"Whole"_ms, 4800, 2, kRate, false, sine, nullptr);
    m_Clips.push_back(static_cast<AudioClip*>(Scripting::GetNativePtrFromWrapper(whole.ObjectStart())));
    EXPECT_GT(s_Reads.load(), 0);
    EXPECT_NEAR(whole->get_length(), 0.1f, 1e-6);
    EXPECT_EQ(m_Harness->Log().Entries().size(), 0u);
}

TEST_F(AudioScriptingTest, AScriptPlaysAClipThroughASourceForSixtyFrames)
{
    AudioSource* source = ToneSource();
    source->SetAudioClip(nullptr);
    AudioClip* clip = ToneClip();
    MonoBehaviour* script = m_Harness->AddScript<AudioFixture::PlayerScript>(source->GetGameObjectRef());
    ASSERT_NE(script, nullptr);
    AudioFixture::PlayerScript* player = static_cast<AudioFixture::PlayerScript*>(script->GetInstance());
    player->source = mr::Ref<OE::AudioSource>(Wrapper<OE::AudioSource>(source));
    player->clip = mr::Ref<OE::AudioClip>(Wrapper<OE::AudioClip>(clip));
    m_System->clearCaptureBuffer();
    unsigned int rendered = 0;
    for (int frame = 0; frame < 60; ++frame)
    {
        m_Harness->Step(1.0f / 60.0f);
        m_Manager->Update();
        ASSERT_EQ(m_System->pump(2), AUDIOKIT_OK); // about a sixtieth of a second a frame
        rendered += 2 * 512;
    }
    ASSERT_EQ(AudioFixture::PlayerRecords().size(), 60u);
    EXPECT_EQ(AudioFixture::PlayerRecords().back().substr(0, 20), "frame 60 playing 1 t");
    EXPECT_EQ(source->GetAudioClip(), clip);
    // The time the last frame read, before that frame's blocks were mixed.
    const float time = std::stof(AudioFixture::PlayerRecords().back().substr(AudioFixture::PlayerRecords().back().rfind(' ') + 1));
    // The clip loops: one second of it, then again from the start.
    const double mixedBefore = std::fmod((rendered - 2 * 512) / static_cast<double>(kRate), 1.0);
    EXPECT_NEAR(time, mixedBefore, 512.0 / kRate);
    const std::vector<float> left = CaptureLeft();
    ASSERT_GE(left.size(), 30000u);
    EXPECT_NEAR(audiokittest::GoertzelFrequency(left.data() + 2048, 24576, kRate, 300, 600), 440.0, 0.5);
}
} // namespace AudioScriptingTestsDetail
