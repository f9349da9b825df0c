// The audio source on a started audio manager over the real kit on the pump output: the
// distance rules as a table, rolloff and Doppler measured on the rendered capture, the play,
// pause and pitch rules with their warnings, one-shots, and what the consistency check makes of
// bad stored values (the ThreadSanitizer pass runs this file: the mixing thread reads what the
// source's updates write).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Interfaces/IAudio.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Modules/Audio/SoundTestFixture.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
AnimationCurve Keys(std::initializer_list<std::pair<float, float>> keys)
{
    AnimationCurve curve;
    for (const auto& key : keys)
        curve.AddKey(Keyframe(key.first, key.second));
    return curve;
}

int Occurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

TEST(AudioDistanceTest, RolloffReverbAndDopplerRules)
{
    using namespace AudioDistance;
    const AnimationCurve none;
    struct RolloffCase
    {
        const char* name;
        int mode;
        float d, minDistance, maxDistance, scale;
        AnimationCurve custom;
        float expected;
    };
    const RolloffCase rolloffs[] = {
        {"log at the min distance", kLogarithmic, 1, 1, 500, 1, none, 1.0f},
        {"log at 2", kLogarithmic, 2, 1, 500, 1, none, 0.5f},
        {"log at 8", kLogarithmic, 8, 1, 500, 1, none, 0.125f},
        {"log at 0", kLogarithmic, 0, 1, 500, 1, none, 1.0f},
        {"log with rolloff scale 2 at 3", kLogarithmic, 3, 1, 500, 2, none, 0.2f},
        {"log with min distance 0 beyond 0", kLogarithmic, 5, 0, 500, 1, none, 0.0f},
        {"linear halfway", kLinear, 6, 2, 10, 1, none, 0.5f},
        {"linear with min = max", kLinear, 6, 4, 4, 1, none, 1.0f},
        {"custom at half the range", kCustom, 5, 1, 10, 1, Keys({{0, 1}, {1, 0}}), 0.5f},
        {"custom with max distance 0: the first key", kCustom, 0, 0, 0, 1, Keys({{0, 0.75f}, {1, 0}}), 0.75f},
        {"custom with a single key", kCustom, 7, 1, 10, 1, Keys({{0.3f, 0.4f}}), 0.4f},
        {"an unknown mode", 7, 100, 1, 10, 1, none, 1.0f},
        {"a NaN distance", kLogarithmic, NAN, 1, 10, 1, none, 1.0f},
    };
    for (const RolloffCase& r : rolloffs)
        EXPECT_NEAR(Rolloff(r.mode, r.d, r.minDistance, r.maxDistance, r.scale, r.custom), r.expected, 1e-6f) << r.name;
    // The inverse-distance law: -6.02 dB per doubling.
    EXPECT_NEAR(20.0 * std::log10(Rolloff(kLogarithmic, 4, 1, 500, 1, none) / Rolloff(kLogarithmic, 2, 1, 500, 1, none)), -6.0206, 0.05);

    const std::pair<float, int> reverb[] = {{0.5f, -602}, {1.05f, 500}, {0.0f, -10000}, {-1.0f, -10000}, {1.0f, 0}};
    for (const auto& [mix, millibels] : reverb)
        EXPECT_EQ(ReverbLevel(mix), millibels) << "mix " << mix;

    // Toward a still listener at 34 units per second (the source is at +z, moving toward -z).
    const Vector3f toward(0, 0, -34), direction(0, 0, 4);
    EXPECT_NEAR(DopplerPitch(toward, direction, 1, 1, 1), 1.1f, 1e-6f);
    EXPECT_EQ(DopplerPitch(toward, direction, 1, 1, 0), 1.0f);
    EXPECT_EQ(DopplerPitch(toward, direction, 0, 1, 1), 1.0f);
    EXPECT_NEAR(DopplerPitch(toward, direction, 1, 1, 0.5f), 1.05f, 1e-6f);
    // A jump of the whole world in one step: kept within the floor and the ceiling.
    EXPECT_EQ(DopplerPitch(Vector3f(0, 0, -1e9f), direction, 5, 1, 1), kDopplerCeiling);
    EXPECT_EQ(DopplerPitch(Vector3f(0, 0, 1e9f), direction, 5, 1, 1), kDopplerFloor);
    EXPECT_EQ(DopplerPitch(toward, Vector3f(0, 0, 0), 1, 1, 1), 1.0f);
}

class AudioSourceTest : public AudioTest::SoundTestFixture
{
protected:
    void TearDown() override
    {
        // Sources and listeners let go of their channels and groups while the manager is there.
        for (AudioBehaviour* member : m_Members)
            member->UpdateEnabledState(false);
        for (AudioClip* clip : m_Clips)
            DeleteObjectInternal(clip);
        SoundTestFixture::TearDown();
    }
    AudioClip* ToneClip()
    {
        AudioClip* clip = static_cast<AudioClip*>(Object::Produce(&ClassType::AudioClip, &ClassType::AudioClip, 0, kMemBaseObject, kCreateObjectDefault));
        m_Clips.push_back(clip);
        clip->m_Frequency = kRate;
        clip->m_Channels = 1;
        clip->m_BitsPerSample = 16;
        clip->m_Length = 1.0f;
        clip->m_Resource = ResourceAt(kResourceOffset, m_WavSize);
        return clip;
    }
    template <class T>
    T* AddMember(GameObject& go, const TypeRecord& type)
    {
        T* member = Make<T>(type);
        go.AddComponentInternal(member);
        m_Members.push_back(member);
        member->UpdateEnabledState(go.IsActive());
        return member;
    }
    // A listener at the origin looking along +z, and a source of the tone at the position.
    AudioSource* SourceAt(const Vector3f& position, bool withListener = true)
    {
        if (withListener && m_Manager->GetActiveListener() == nullptr)
            AddMember<AudioListener>(*MakeGameObject("Ears"), ClassType::AudioListener);
        GameObject* go = MakeGameObject("Speaker");
        go->QueryTransform()->SetPosition(position);
        AudioSource* source = AddMember<AudioSource>(*go, ClassType::AudioSource);
        source->m_PlayOnAwake = false;
        source->m_Loop = true;
        source->SetAudioClip(ToneClip());
        return source;
    }
    struct Render
    {
        double left, right, frequency;
    };
    // Mixes 40 blocks of 1,000 frames and measures both sides after the first block.
    Render Mix()
    {
        m_System->clearCaptureBuffer();
        EXPECT_EQ(m_System->pump(40), AUDIOKIT_OK);
        const float* frames = nullptr;
        unsigned int count = 0;
        EXPECT_EQ(m_System->getCaptureBuffer(&frames, &count), AUDIOKIT_OK);
        if (count < 40000u)
            return {0, 0, 0};
        const std::vector<float> left = audiokittest::Channel(frames, count, 2, 0);
        const std::vector<float> right = audiokittest::Channel(frames, count, 2, 1);
        return {audiokittest::Rms(left.data() + 1000, 36000), audiokittest::Rms(right.data() + 1000, 36000),
            audiokittest::GoertzelFrequency(left.data() + 1000, 36000, kRate, 300, 700)};
    }
    // The source played alone (every other source stopped), rendered.
    Render PlayAndMix(AudioSource& source)
    {
        source.Play();
        m_Manager->Update();
        const Render render = Mix();
        source.Stop(true);
        return render;
    }

    AudioTest::FakeBodies m_Physics;
    std::vector<AudioBehaviour*> m_Members;
    std::vector<AudioClip*> m_Clips;
};

TEST_F(AudioSourceTest, TheRenderedLevelFollowsTheInverseDistanceLaw)
{
    // A source straight ahead of the listener at the min distance is the reference (no
    // attenuation, the kit's equal-power pan of a centred source); at 2, 4 and 8 it loses
    // 6.02 dB per doubling, and with rolloff scale 2 at 3 it keeps 1/5.
    AudioSource* source = SourceAt(Vector3f(0, 0, 1));
    const Render reference = PlayAndMix(*source);
    ASSERT_GT(reference.left, 0.1);
    EXPECT_NEAR(reference.left, reference.right, reference.left * 0.005);
    EXPECT_NEAR(reference.frequency, 440.0, 0.5);
    Transform& transform = *source->GetGameObjectRef().QueryTransform();
    for (float d : {2.0f, 4.0f, 8.0f})
    {
        transform.SetPosition(Vector3f(0, 0, d));
        const Render at = PlayAndMix(*source);
        EXPECT_NEAR(at.left / reference.left, 1.0 / d, 0.005 / d) << "at " << d;
    }
    m_Manager->GetSettings().rolloffScale = 2.0f;
    transform.SetPosition(Vector3f(0, 0, 3));
    EXPECT_NEAR(PlayAndMix(*source).left / reference.left, 0.2, 0.001);
    m_Manager->GetSettings().rolloffScale = 1.0f;

    // At +90 degrees (the listener's right) the kit's equal-power law puts it all on the right.
    transform.SetPosition(Vector3f(4, 0, 0));
    const Render right = PlayAndMix(*source);
    EXPECT_GT(right.right, 0.01);
    EXPECT_LT(right.left, right.right * 0.001);

    // A 2D source (blend 0) ignores distance; with stereo pan -1 only the left side sounds.
    source->m_PanLevelCustomCurve = Keys({{0, 0}});
    source->m_Pan2D = -1.0f;
    transform.SetPosition(Vector3f(0, 0, 8));
    const Render panned = PlayAndMix(*source);
    EXPECT_GT(panned.left, reference.left);
    EXPECT_LT(panned.right, panned.left * 0.001);
}

TEST_F(AudioSourceTest, ASourceComingTowardTheListenerIsHeardAtTheLinearDopplerPitch)
{
    struct Case
    {
        const char* name;
        float blend;
        double frequency;
    };
    const Case cases[] = {{"3D at 34 units per second toward", 1.0f, 484.0}, {"2D at any speed", 0.0f, 440.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AudioSource* source = SourceAt(Vector3f(0, 0, 4));
        m_Physics.bodies.push_back(source->GetGameObject());
        m_Physics.velocity = Vector3f(0, 0, -34);
        source->m_PanLevelCustomCurve = Keys({{0, c.blend}});
        const Render render = PlayAndMix(*source);
        EXPECT_NEAR(source->GetCache().dopplerPitch, c.frequency / 440.0, 1e-6);
        EXPECT_NEAR(render.frequency, c.frequency, 0.5);
        m_Physics.bodies.clear();
    }
}

TEST_F(AudioSourceTest, TheAttenuationIsWrittenOnTheMainThreadWhileTheMixingThreadReadsIt)
{
    // The source's updates set each channel's distance attenuation, which the kit's rolloff
    // callback reads for every mixed block (the ThreadSanitizer pass runs this file).
    AudioSource* source = SourceAt(Vector3f(0, 0, 1));
    source->Play();
    m_Manager->Update();
    ASSERT_NE(source->GetMainChannel().GetInstance(), nullptr);
    std::atomic<bool> done{false};
    std::thread mixer([&] {
        // A block at a time with a pause between, as a real output paces itself: a loop that takes
        // the kit's lock back at once can starve the updates below for minutes under the thread
        // sanitizer (and each pumped block adds to the capture).
        while (!done.load())
        {
            m_System->pump(1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    Transform& transform = *source->GetGameObjectRef().QueryTransform();
    for (int frame = 0; frame < 200; ++frame)
    {
        transform.SetPosition(Vector3f(0, 0, 1.0f + static_cast<float>(frame % 8)));
        source->AudioUpdate();
    }
    done.store(true);
    mixer.join();
    EXPECT_NEAR(source->GetMainChannel().GetInstance()->GetDistanceAttenuation(), 1.0f / 8.0f, 1e-6f);
}

TEST_F(AudioSourceTest, PlayResumesAPausedSourceRestartsAPlayingOneAndKeepsItsOneShots)
{
    AudioSource* source = SourceAt(Vector3f(0, 0, 1));
    source->Play();
    m_Manager->Update();
    ASSERT_TRUE(source->IsPlaying());
    SoundChannelInstance* first = source->GetMainChannel().GetInstance();
    ASSERT_NE(first, nullptr);

    // Paused by the listener pause: Play resumes the same channel.
    m_Manager->SetListenerPause(true);
    EXPECT_TRUE(first->m_Paused);
    source->Play();
    EXPECT_EQ(source->GetMainChannel().GetInstance(), first);
    m_Manager->SetListenerPause(false);
    EXPECT_FALSE(first->m_Paused);

    // Playing a playing source restarts it on a new channel; its one-shot plays on.
    source->PlayOneShot(source->GetAudioClip(), 0.5f);
    ASSERT_FALSE(source->GetOneShots().empty());
    SoundChannelInstance* oneShot = source->GetOneShots().front()->GetOwner()->channel.GetInstance();
    ASSERT_NE(oneShot, nullptr);
    EXPECT_TRUE(oneShot->m_OneShot);
    EXPECT_EQ(oneShot->m_OneShotVolume, 0.5f);
    source->Play();
    EXPECT_NE(source->GetMainChannel().GetInstance(), nullptr);
    EXPECT_FALSE(source->GetOneShots().empty());
    EXPECT_EQ(source->GetOneShots().front()->GetOwner()->channel.GetInstance(), oneShot);

    // The one-shot ends: IsPlaying stays true until the next update reaps it.
    source->Stop(false);
    oneShot->Stop();
    EXPECT_TRUE(source->IsPlaying());
    source->AudioUpdate();
    EXPECT_TRUE(source->GetOneShots().empty());
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceTest, TheGroupsHangWhereBypassSettingsSay)
{
    struct Case
    {
        const char* name;
        bool bypassEffects, bypassListenerEffects;
        bool dryUnderWet;
        bool toListenerEffects;
    };
    const Case cases[] = {
        {"effects and listener effects", false, false, true, true},
        {"bypassing the source's effects", true, false, false, true},
        {"bypassing the listener's effects", false, true, true, false},
        {"bypassing both", true, true, false, false},
    };
    AudioSource* source = SourceAt(Vector3f(0, 0, 1));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        source->m_BypassEffects = c.bypassEffects;
        source->m_BypassListenerEffects = c.bypassListenerEffects;
        source->Play();
        ASSERT_NE(source->GetDryGroup(), nullptr);
        ASSERT_NE(source->GetWetGroup(), nullptr);
        AudioKitChannelGroup* target = c.toListenerEffects ? m_Manager->GetChannelGroup_FX_UseVolume() : m_Manager->GetChannelGroup_NoFX_UseVolume();
        AudioKitChannelGroup* dryParent = nullptr;
        AudioKitChannelGroup* wetParent = nullptr;
        ASSERT_EQ(source->GetDryGroup()->getParentGroup(&dryParent), AUDIOKIT_OK);
        ASSERT_EQ(source->GetWetGroup()->getParentGroup(&wetParent), AUDIOKIT_OK);
        EXPECT_EQ(dryParent, c.dryUnderWet ? source->GetWetGroup() : target);
        EXPECT_EQ(wetParent, target);
        // The channel plays in the dry group.
        AudioKitChannelGroup* channelGroup = nullptr;
        ASSERT_NE(source->GetMainChannel().GetInstance(), nullptr);
        ASSERT_EQ(source->GetMainChannel().GetInstance()->GetKitChannel()->getChannelGroup(&channelGroup), AUDIOKIT_OK);
        EXPECT_EQ(channelGroup, source->GetDryGroup());
        source->Stop(true);
    }
}

TEST_F(AudioSourceTest, TheCacheReachesAChannelInItsFixedOrder)
{
    AudioSource* source = SourceAt(Vector3f(0, 0, 2));
    source->Play();
    m_Manager->Update();
    source->m_Volume = 0.5f; // something to send
    const size_t from = m_Kit.log.size();
    source->AudioUpdate();
    std::vector<std::string> calls;
    for (const std::string& name : m_Kit.NamesSince(from))
        if (name.rfind("channel.", 0) == 0)
            calls.push_back(name);
    const std::vector<std::string> expected = {"channel.set3DAttributes", "channel.set3DPanLevel", "channel.set3DSpread", "channel.setPan",
        "channel.set3DMinMaxDistance", "channel.getReverbProperties", "channel.setReverbProperties", "channel.setFrequency", "channel.setVolume",
        "channel.setMute", "channel.setPriority", "channel.isVirtual"};
    // Calls the channel leaves out when nothing changed do not count against the order.
    size_t next = 0;
    for (const std::string& call : calls)
    {
        const auto at = std::find(expected.begin() + next, expected.end(), call);
        ASSERT_NE(at, expected.end()) << call << " out of order in the update";
        next = static_cast<size_t>(at - expected.begin()) + 1;
    }
    EXPECT_NE(std::find(calls.begin(), calls.end(), "channel.setVolume"), calls.end());
    EXPECT_EQ(calls.back(), "channel.isVirtual");
}

TEST_F(AudioSourceTest, AStartDelaySetBeforeAPauseMovesByThePausedTime)
{
    // The first sound of a source played half a second ahead, with and without a listener pause
    // of 10,000 frames in between: it comes exactly that much later.
    AudioSource* source = SourceAt(Vector3f(0, 0, 1));
    source->m_PanLevelCustomCurve = Keys({{0, 0}});
    size_t firstSound[2] = {0, 0};
    for (int paused = 0; paused < 2; ++paused)
    {
        m_System->clearCaptureBuffer();
        source->Play(-0.5);
        m_Manager->Update(); // the scheduled start: a delay of 24,000 frames from now
        if (paused != 0)
        {
            m_Manager->SetListenerPause(true);
            ASSERT_EQ(m_System->pump(10), AUDIOKIT_OK);
            m_Manager->SetListenerPause(false);
        }
        ASSERT_EQ(m_System->pump(40), AUDIOKIT_OK);
        const float* frames = nullptr;
        unsigned int count = 0;
        ASSERT_EQ(m_System->getCaptureBuffer(&frames, &count), AUDIOKIT_OK);
        const std::vector<float> left = audiokittest::Channel(frames, count, 2, 0);
        firstSound[paused] = static_cast<size_t>(std::find_if(left.begin(), left.end(), [](float v) { return v != 0.0f; }) - left.begin());
        source->Stop(true);
    }
    EXPECT_GE(firstSound[0], 24000u);
    EXPECT_LE(firstSound[0], 24001u);
    EXPECT_EQ(firstSound[1] - firstSound[0], 10000u);
}

TEST_F(AudioSourceTest, PlayWarningsAndThePitchRules)
{
    AudioSource* source = SourceAt(Vector3f(0, 0, 1));
    {
        // An inactive source only warns.
        ConsoleCapture capture;
        source->GetGameObjectRef().Deactivate(0);
        source->PlayOneShot(source->GetAudioClip(), 1.0f);
        source->Play();
        EXPECT_EQ(Occurrences(capture.console, "Can not play a disabled audio source"), 2);
        EXPECT_TRUE(source->GetOneShots().empty());
        source->GetGameObjectRef().Activate();
    }
    {
        // No clip and no script filter: nothing plays.
        ConsoleCapture capture;
        source->SetAudioClip(nullptr);
        source->Play();
        EXPECT_TRUE(source->GetMainChannel().IsNull());
        EXPECT_FALSE(source->IsPlaying());
    }
    {
        // An ambisonic clip on a spatialized source: the two warnings keep their own wording.
        ConsoleCapture capture;
        AudioClip* clip = ToneClip();
        clip->m_Ambisonic = true;
        source->SetAudioClip(clip);
        source->m_Spatialize = true;
        source->Play();
        source->PlayOneShot(clip, 1.0f);
        EXPECT_EQ(Occurrences(capture.console, "SetSpatializerFloat script calls may not work as expected."), 1);
        EXPECT_EQ(Occurrences(capture.console, "SetSpatializerFloat script calls will not work as expected."), 1);
        source->Stop(true);
        source->m_Spatialize = false;
    }
    struct Pitch
    {
        const char* name;
        float pitch;
        int compression, loadType;
        const char* warning;
        float stored;
    };
    const Pitch pitches[] = {
        {"NaN", NAN, 0, 0, "Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!", 1.0f},
        {"+infinity", INFINITY, 0, 0, "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!", 1.0f},
        {"-infinity", -INFINITY, 0, 0, "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!", 1.0f},
        {"negative on a compressed streamed clip", -1.0f, 2, 2, "Attempt to set pitch to a negative value in AudioSource::SetPitch ignored!", 1.0f},
        {"negative on a PCM clip", -1.0f, 0, 0, nullptr, -1.0f},
    };
    for (const Pitch& p : pitches)
    {
        SCOPED_TRACE(p.name);
        AudioClip* clip = ToneClip();
        clip->m_CompressionFormat = p.compression;
        clip->m_LoadType = p.loadType;
        source->SetAudioClip(clip);
        source->m_Pitch = 1.0f;
        ConsoleCapture capture;
        source->SetPitch(p.pitch);
        EXPECT_EQ(source->GetPitch(), p.stored);
        if (p.warning != nullptr)
            EXPECT_EQ(Occurrences(capture.console, p.warning), 1);
        else
            EXPECT_EQ(capture.console, "");
    }
}

TEST_F(AudioSourceTest, TheConsistencyCheckClampsBadStoredValuesAndFillsEmptyCurves)
{
    AudioSource* source = SourceAt(Vector3f(0, 0, 1), false);
    source->m_Pitch = NAN;
    source->m_DopplerLevel = 7.0f;
    source->m_Priority = 300;
    source->m_MinDistance = -1.0f;
    source->m_MaxDistance = -5.0f;
    source->m_Volume = INFINITY;
    source->m_RolloffCustomCurve = AnimationCurve();
    source->m_PanLevelCustomCurve = AnimationCurve();
    source->m_SpreadCustomCurve = AnimationCurve();
    source->m_ReverbZoneMixCustomCurve = Keys({{0, 3.0f}});
    source->CheckConsistency();
    EXPECT_EQ(source->m_Pitch, 1.0f);
    EXPECT_EQ(source->m_DopplerLevel, 5.0f);
    EXPECT_EQ(source->m_Priority, 256);
    EXPECT_EQ(source->m_MinDistance, 0.0f);
    EXPECT_EQ(source->m_MaxDistance, 0.000001f);
    EXPECT_EQ(source->m_Volume, 1.0f);
    ASSERT_EQ(source->m_RolloffCustomCurve.GetKeyCount(), 2u);
    EXPECT_EQ(source->m_RolloffCustomCurve.GetKey(1).value, 0.0f);
    EXPECT_EQ(source->m_PanLevelCustomCurve.GetKey(0).value, 0.0f);
    EXPECT_EQ(source->m_SpreadCustomCurve.GetKeyCount(), 1u);
    EXPECT_FLOAT_EQ(source->m_ReverbZoneMixCustomCurve.GetKey(0).value, 1.1f);

    // Live settings may have Min = Max = 0; nothing reaches the cache as NaN.
    source->m_MinDistance = source->m_MaxDistance = 0.0f;
    source->m_RolloffMode = AudioDistance::kCustom;
    source->ApplyAllSettings();
    const AudioParameterCache& cache = source->GetCache();
    for (float value : {cache.attenuation, cache.spatialBlendLevel, cache.spread, cache.reverbZoneMix, cache.dopplerPitch, cache.volume})
        EXPECT_FALSE(std::isnan(value));
    EXPECT_EQ(cache.attenuation, 1.0f); // the custom curve's first key
}
// A script filter is used by one of a source and a listener of its object at a time: the one
// that took it first keeps it (scripts of the test assembly).
TEST(AudioSourceScriptFilters, AFilterStaysWithTheSourceOrListenerThatTookItFirst)
{
    ScriptHarness::Harness harness;
    SetMainThreadID();
    IAudio* const previous = GetIAudio();
    if (previous == nullptr)
        AudioModuleInitialize();
    AudioKitDebugSetLevel(0);
    AudioTest::ScriptedAudioKit kit;
    AudioManager* manager = static_cast<AudioManager*>(
        Object::Produce(&ClassType::AudioManager, &ClassType::AudioManager, 0, kMemManager, kCreateObjectDefault));
    manager->SetKit(&kit);
    SetGameManager(AudioManager::kManagerIndex, manager);
    ASSERT_TRUE(manager->InitAudioKit(false));
    const auto add = [](GameObject& go, const TypeRecord& type) {
        AudioBehaviour* member = static_cast<AudioBehaviour*>(Object::Produce(&type, &type, 0, kMemBaseObject, kCreateObjectDefault));
        if (&type == &ClassType::AudioSource)
            static_cast<AudioSource*>(member)->m_PlayOnAwake = false;
        go.AddComponentInternal(member);
        member->UpdateEnabledState(go.IsActive());
        return member;
    };

    {
        // The source plays the filter as its sound; a listener added later leaves it there.
        GameObject& go = harness.NewGameObject("SourceFirst");
        MonoBehaviour* script = harness.AddScript<ScriptFixture::GuiAndAudio>(go);
        AudioSource* source = static_cast<AudioSource*>(add(go, ClassType::AudioSource));
        source->Play();
        AudioCustomFilter* filter = GetCustomFilterOfDSP(kit, script->GetAudioDSP());
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(filter->m_PlayingSource, source);
        EXPECT_FALSE(source->GetMainChannel().IsNull());
        add(go, ClassType::AudioListener);
        EXPECT_EQ(filter->m_Listener, nullptr);
        harness.Destroy(go);
    }
    {
        // The listener routes the filter first; the source then only warns, once per play.
        GameObject& go = harness.NewGameObject("ListenerFirst");
        MonoBehaviour* script = harness.AddScript<ScriptFixture::GuiAndAudio>(go);
        AudioListener* listener = static_cast<AudioListener*>(add(go, ClassType::AudioListener));
        AudioCustomFilter* filter = GetCustomFilterOfDSP(kit, script->GetAudioDSP());
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(filter->m_Listener, listener);
        // It runs in the listener's effect group now.
        AudioKitDSP* head = nullptr;
        ASSERT_EQ(manager->GetChannelGroup_FX_IgnoreVolume()->getDSPHead(&head), AUDIOKIT_OK);
        EXPECT_EQ(head, script->GetAudioDSP());
        AudioSource* source = static_cast<AudioSource*>(add(go, ClassType::AudioSource));
        ConsoleCapture capture;
        source->Play();
        EXPECT_TRUE(source->GetMainChannel().IsNull());
        EXPECT_EQ(filter->m_PlayingSource, nullptr);
        EXPECT_EQ(Occurrences(capture.console, "GameObject has both an AudioSource and an AudioListener attached."), 1);
        // Once the listener is disabled the filter is free, and the source plays it.
        listener->UpdateEnabledState(false);
        EXPECT_EQ(filter->m_Listener, nullptr);
        source->Play();
        EXPECT_EQ(filter->m_PlayingSource, source);
        harness.Destroy(go);
    }

    SetGameManager(AudioManager::kManagerIndex, nullptr);
    DeleteObjectInternal(manager);
    if (previous == nullptr)
        AudioModuleCleanup();
}
} // namespace
