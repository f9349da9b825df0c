// The audio manager against the real audio kit behind the logging seam: the kit start-up's call
// order and its failing steps, the output set-up's fallbacks, the group tree, settings applied
// again or rebuilt, scheduled starts and pause on the offline pump output, the nested
// configuration notification, output drivers, the fade curve, and close and reload.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Modules/Audio/Public/AudioBehaviour.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioManagerMessages.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Interfaces/IAudio.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Modules/Audio/ScriptedAudioKit.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestFixture.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
using ObjectModelTest::ObjectModelFixture;
using AudioTest::ScriptedAudioKit;

// A source that records the start tick the manager gives it.
class ScheduleRecordingSource final : public AudioBehaviour
{
public:
    ScheduleRecordingSource() : AudioBehaviour(kMemTempAlloc) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
    void SetScheduledStartDelay(uint64_t tick) override
    {
        startTick = tick;
        ++starts;
    }
    uint64_t startTick = 0;
    int starts = 0;
};

class AudioManagerTest : public ObjectModelFixture
{
protected:
    void SetUp() override
    {
        ObjectModelFixture::SetUp();
        SetMainThreadID(); // the sound manager the audio manager owns checks it
        AudioKitDebugSetLevel(0); // every start sets the kit's level again
        m_Manager = static_cast<AudioManager*>(
            Object::Produce(&ClassType::AudioManager, &ClassType::AudioManager, 0, kMemManager, kCreateObjectDefault));
        ASSERT_NE(m_Manager, nullptr);
        m_Manager->SetKit(&m_Kit);
        SetGameManager(AudioManager::kManagerIndex, m_Manager);
    }
    void TearDown() override
    {
        SetGameManager(AudioManager::kManagerIndex, nullptr);
        DeleteObjectInternal(m_Manager);
        ObjectModelFixture::TearDown();
    }
    // The pump output at 48,000 Hz in blocks of 1,000 frames.
    void StartAt48k()
    {
        m_Manager->GetSettings().sampleRate = 48000;
        m_Manager->GetSettings().dspBufferSize = 1000;
        ASSERT_TRUE(m_Manager->InitAudioKit(false));
        ASSERT_EQ(m_Manager->GetOutputSampleRate(), 48000);
        ASSERT_EQ(m_Manager->GetDSPBufferSize(), 1000);
    }
    void Pump(unsigned int blocks) { ASSERT_EQ(m_Manager->GetAudioKitSystem()->pump(blocks), AUDIOKIT_OK); }

    ScriptedAudioKit m_Kit;
    AudioManager* m_Manager = nullptr;
};

std::string GroupName(AudioKitChannelGroup* group)
{
    char name[64] = {};
    group->getName(name, sizeof(name));
    return name;
}

// The children of a group by name, in order.
std::vector<std::string> ChildNames(AudioKitChannelGroup* group)
{
    std::vector<std::string> names;
    int count = 0;
    group->getNumGroups(&count);
    for (int i = 0; i < count; ++i)
    {
        AudioKitChannelGroup* child = nullptr;
        group->getGroup(i, &child);
        names.push_back(GroupName(child));
    }
    return names;
}

TEST_F(AudioManagerTest, StartsTheKitInOrderAndBuildsTheGroupTree)
{
    ASSERT_TRUE(m_Manager->InitAudioKit(false));
    const std::vector<std::string> expected = {"DebugGetLevel", "DebugSetLevel", "MemoryInitialize", "SystemCreate", "setFileSystem",
        "getVersion", "registerOutput", "setStreamBufferSize", "setCallback", "set3DRolloffCallback", "getNumDrivers", "setOutput",
        "getDriver", "getDriverCaps", "setSpeakerMode", "getDSPBufferSize", "getDSPBufferSize", "setDSPBufferSize", "getSoftwareFormat",
        "setSoftwareFormat", "setSoftwareChannels", "init", "getMasterChannelGroup", "getSoftwareFormat", "getDSPBufferSize",
        "getDSPClock", "createDSP", "group.addDSP", "createChannelGroup", "createChannelGroup", "createChannelGroup",
        "createChannelGroup", "group.addGroup", "group.addGroup", "group.addGroup", "group.addGroup", "update", "group.getDSPHead",
        "dsp.getOutput", "dsp.getInput", "dsp.getInput", "dsp.getNumInputs", "dsp.getInput", "dsp.getInfo"};
    EXPECT_EQ(m_Kit.NamesSince(0), expected);
    EXPECT_EQ(m_Kit.Count("setOutput(" + std::to_string(AUDIOKIT_OUTPUTTYPE_NOSOUND) + ")"), 1);
    EXPECT_EQ(m_Kit.Count("setSoftwareChannels(32)"), 1);

    // master -> FX_IgnoreVol -> FX_UseVol and master -> NoFX_IgnoreVol -> NoFX_UseVol, with the
    // master clock unit on the master group's head.
    AudioKitChannelGroup* master = m_Manager->GetChannelGroup_Master();
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(ChildNames(master), (std::vector<std::string>{"FX_IgnoreVol", "NoFX_IgnoreVol"}));
    EXPECT_EQ(ChildNames(m_Manager->GetChannelGroup_FX_IgnoreVolume()), std::vector<std::string>{"FX_UseVol"});
    EXPECT_EQ(ChildNames(m_Manager->GetChannelGroup_NoFX_IgnoreVolume()), std::vector<std::string>{"NoFX_UseVol"});
    AudioKitDSP* head = nullptr;
    master->getDSPHead(&head);
    ASSERT_EQ(head, m_Manager->GetMasterDSP());
    char name[32] = {};
    head->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(name, "MasterDSP");
    EXPECT_NE(m_Manager->GetSoundManager(), nullptr);

    // Volume goes to the two UseVol groups only; 3D settings with the Doppler scale 0.
    m_Manager->GetSettings().volume = 0.25f;
    const size_t from = m_Kit.log.size();
    m_Manager->AfterLoad(0);
    EXPECT_EQ(m_Kit.NamesSince(from), (std::vector<std::string>{"group.setVolume", "group.setVolume", "set3DSettings"}));
    EXPECT_EQ(m_Kit.Count("group.setVolume(0.25)"), 2);
    EXPECT_EQ(m_Kit.Count("set3DSettings(0, 1, 1)"), 1);
    float volume = 0.0f;
    m_Manager->GetChannelGroup_FX_UseVolume()->getVolume(&volume);
    EXPECT_EQ(volume, 0.25f);
    m_Manager->GetChannelGroup_FX_IgnoreVolume()->getVolume(&volume);
    EXPECT_EQ(volume, 1.0f);
}

// Each step that reports: the forced failure logs the step's message followed by the kit's text,
// and the start answers false. A failure in the output set-up also closes and releases the system
// and disables audio; a failure after it leaves the system up without a sound manager.
TEST_F(AudioManagerTest, EachFailingStepLogsItsMessageAndAnswersFalse)
{
    using namespace AudioManagerMessages;
    struct Case
    {
        const char* call;
        const char* message;
        bool inOutputSetup;
    };
    const Case cases[] = {
        {"registerOutput", kFailedToRegisterOutputRecorder, false},
        {"setStreamBufferSize", kFailedToInitialize, false},
        {"setCallback", kFailedToSetupSystemCallbacks, false},
        {"set3DRolloffCallback", kFailedToSetupChannelCallbacks, false},
        {"setOutput", kFailedToInitializeNoSound, true},
        {"getDriverCaps", kFailedToGetDriverCapabilities, true},
        {"setSoftwareChannels", kFailedToSetSoftwareChannels, true},
        {"setDSPBufferSize", kFailedToSetDSPBufferSize, true},
        {"getMasterChannelGroup", kFailedToSetupChannelGroups, false},
        {"createChannelGroup", kFailedToSetupChannelGroups, false},
        {"group.addGroup", kFailedToSetupChannelGroups, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        m_Manager->CloseAudioKit();
        m_Manager->GetSettings().disableAudio = false;
        m_Kit.ClearForced();
        m_Kit.Force(c.call, AUDIOKIT_ERR_INTERNAL);
        ConsoleCapture capture;
        EXPECT_FALSE(m_Manager->InitAudioKit(false));
        const std::string line = std::string(c.message) + AudioKitResultString(AUDIOKIT_ERR_INTERNAL);
        EXPECT_NE(capture.console.find(line), std::string::npos) << capture.console;
        EXPECT_EQ(m_Manager->GetLastErrorCode(), static_cast<int>(AUDIOKIT_ERR_INTERNAL));
        // Whatever failed, nobody finds a sound manager of a half-built kit.
        EXPECT_EQ(m_Manager->GetSoundManager(), nullptr);
        EXPECT_EQ(m_Manager->GetAudioKitSystem() == nullptr, c.inOutputSetup);
        EXPECT_EQ(m_Manager->IsAudioDisabled(), c.inOutputSetup);
        if (c.inOutputSetup)
        {
            EXPECT_EQ(m_Manager->GetDSPClock(), 0u);
            EXPECT_EQ(m_Manager->GetOutputSampleRate(), 0);
            EXPECT_EQ(m_Manager->GetNumDrivers(), 0);
        }
    }
    // Disabled audio creates nothing.
    m_Manager->CloseAudioKit();
    m_Manager->GetSettings().disableAudio = true;
    const size_t from = m_Kit.log.size();
    EXPECT_FALSE(m_Manager->InitAudioKit(false));
    m_Manager->AfterLoad(0);
    EXPECT_EQ(m_Kit.log.size(), from);
}

TEST_F(AudioManagerTest, OutputSetupFallsBackInsteadOfFailing)
{
    // A driver with fewer speakers than the setting: the driver's mode.
    m_Kit.driverSpeakerMode = AUDIOKIT_SPEAKERMODE_STEREO;
    m_Manager->GetSettings().speakerMode = AUDIOKIT_SPEAKERMODE_5POINT1;
    ASSERT_TRUE(m_Manager->InitAudioKit(false));
    EXPECT_EQ(m_Kit.Count("setSpeakerMode(" + std::to_string(AUDIOKIT_SPEAKERMODE_STEREO) + ")"), 1);
    m_Manager->CloseAudioKit();

    // A refused speaker mode: a warning and stereo.
    m_Kit.log.clear();
    m_Kit.driverSpeakerMode = AUDIOKIT_SPEAKERMODE_7POINT1;
    m_Manager->GetSettings().speakerMode = AUDIOKIT_SPEAKERMODE_QUAD;
    m_Kit.Force("setSpeakerMode", AUDIOKIT_ERR_INTERNAL);
    {
        ConsoleCapture capture;
        ASSERT_TRUE(m_Manager->InitAudioKit(false));
        EXPECT_NE(capture.console.find(AudioManagerMessages::kCouldNotSetSpeakerMode), std::string::npos);
    }
    EXPECT_EQ(m_Kit.Count("setSpeakerMode(" + std::to_string(AUDIOKIT_SPEAKERMODE_STEREO) + ")"), 1);
    m_Manager->CloseAudioKit();

    // A refused rate: one retry at the kit's own rate.
    m_Kit.log.clear();
    m_Manager->GetSettings().sampleRate = 22050;
    m_Kit.Force("setSoftwareFormat", AUDIOKIT_ERR_INVALID_PARAM);
    ASSERT_TRUE(m_Manager->InitAudioKit(false));
    int formats = 0;
    for (const std::string& name : m_Kit.NamesSince(0))
        formats += name == "setSoftwareFormat" ? 1 : 0;
    EXPECT_EQ(formats, 2);
    EXPECT_NE(m_Manager->GetOutputSampleRate(), 22050);
    m_Manager->CloseAudioKit();

    // A failed init: the error, the no-sound output and init again.
    m_Kit.log.clear();
    m_Kit.Force("init", AUDIOKIT_ERR_OUTPUT_INIT);
    {
        ConsoleCapture capture;
        ASSERT_TRUE(m_Manager->InitAudioKit(false));
        EXPECT_NE(capture.console.find(AudioManagerMessages::kFailedToInitializeOutputDevice), std::string::npos);
    }
    const std::vector<std::string> names = m_Kit.NamesSince(0);
    const auto init = std::find(names.begin(), names.end(), "init");
    ASSERT_NE(init, names.end());
    EXPECT_EQ(std::vector<std::string>(init, init + 3), (std::vector<std::string>{"init", "setOutput", "init"}));
    // The session category the player settings give (none here: mixed with others).
    EXPECT_EQ(m_Manager->GetDriverData().sessionCategory, 1);
    EXPECT_TRUE(m_Manager->GetDriverData().forceMixWithOthers);
    EXPECT_EQ(m_Kit.lastDriverData, &m_Manager->GetDriverData());
}

TEST_F(AudioManagerTest, AfterLoadRebuildsOnlyForAChangedConfiguration)
{
    ASSERT_TRUE(m_Manager->InitAudioKit(false));
    size_t from = m_Kit.log.size();
    m_Manager->AfterLoad(0);
    for (const std::string& name : m_Kit.NamesSince(from))
        EXPECT_NE(name, "close");

    m_Manager->GetSettings().sampleRate = 32000;
    from = m_Kit.log.size();
    m_Manager->AfterLoad(0);
    const std::vector<std::string> names = m_Kit.NamesSince(from);
    EXPECT_NE(std::find(names.begin(), names.end(), "close"), names.end());
    EXPECT_EQ(m_Manager->GetOutputSampleRate(), 32000);
    EXPECT_EQ(m_Manager->GetAppliedConfiguration().sampleRate, 32000);
}

TEST_F(AudioManagerTest, ScheduledStartsCountFromTheClockOrThePausedTicks)
{
    StartAt48k();
    // 10,000 ticks spent in pause.
    m_Manager->SetGlobalPause(true);
    Pump(10);
    m_Manager->SetGlobalPause(false);
    ASSERT_EQ(m_Manager->GetPausedDSPTicks(), 10000u);
    Pump(3);
    const uint64_t clock = m_Manager->GetDSPClock();
    ASSERT_EQ(clock, 13000u);

    ScheduleRecordingSource absolute, delayed, now;
    m_Manager->ScheduleSource(absolute, 2.0);
    m_Manager->ScheduleSource(delayed, -0.5);
    m_Manager->ScheduleSource(now, 0.0);
    m_Manager->Update();
    EXPECT_EQ(absolute.startTick, 106000u);
    EXPECT_EQ(delayed.startTick, clock + 24000u);
    EXPECT_EQ(now.starts, 0);
    EXPECT_EQ(absolute.starts, 1);
    EXPECT_TRUE(m_Manager->GetScheduledSources().empty());
    EXPECT_EQ(m_Manager->GetActiveSources().size_slow(), 3u);
    m_Manager->RemoveSource(absolute);
    m_Manager->RemoveSource(delayed);
    m_Manager->RemoveSource(now);
}

TEST_F(AudioManagerTest, PauseCountsTicksOnceForBothPauses)
{
    StartAt48k();
    Pump(2);
    m_Manager->SetListenerPause(true);
    Pump(24);
    m_Manager->SetGlobalPause(true); // already paused: the start stays where the listener put it
    Pump(24);
    m_Manager->SetListenerPause(false);
    EXPECT_EQ(m_Manager->GetPausedDSPTicks(), 0u); // the global pause still holds
    m_Manager->SetGlobalPause(false);
    EXPECT_EQ(m_Manager->GetPausedDSPTicks(), 48000u);
    EXPECT_TRUE(m_Manager->IsPausedFor(true) == false);
}

struct NestedNotification
{
    AudioManager* manager = nullptr;
    int runs = 0;
};

// A handler that changes the configuration again from inside the notification.
void ReloadFromNotification(const void* data)
{
    NestedNotification& nested = *static_cast<NestedNotification*>(const_cast<void*>(data));
    ++nested.runs;
    nested.manager->ReloadSoundSystem(false);
}

TEST_F(AudioManagerTest, TheConfigurationNotificationStopsAfterTwoNestedRuns)
{
    ASSERT_TRUE(m_Manager->InitAudioKit(false));
    NestedNotification nested{m_Manager, 0};
    EngineCallbackLists::Get().audioClockReset.Register(&ReloadFromNotification, &nested);
    ConsoleCapture capture;
    m_Manager->ReloadSoundSystem(false);
    EngineCallbackLists::Get().audioClockReset.Unregister(&ReloadFromNotification, &nested);
    EXPECT_EQ(nested.runs, 2);
    const std::string& text = capture.console;
    const size_t first = text.find(AudioManagerMessages::kConfigurationChangeRecursion);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.find(AudioManagerMessages::kConfigurationChangeRecursion, first + 1), std::string::npos);
    EXPECT_NE(m_Manager->GetSoundManager(), nullptr);
}

TEST_F(AudioManagerTest, OutputDriversByIdentifier)
{
    ASSERT_TRUE(m_Manager->InitAudioKit(false));
    const AudioKitGuid zero = {};
    EXPECT_TRUE(m_Manager->SetOutputDriverByGUID(&zero));
    EXPECT_EQ(m_Kit.Count("setDriver(0)"), 1);
    EXPECT_TRUE(m_Manager->SetOutputDriverByGUID(nullptr));

    AudioKitGuid unknown = {};
    std::memset(&unknown, 0x5a, sizeof(unknown));
    EXPECT_FALSE(m_Manager->SetOutputDriverByGUID(&unknown));
}

TEST_F(AudioManagerTest, ADriverThatFailsToStartGivesWayToTheCurrentOne)
{
    ASSERT_TRUE(m_Manager->InitAudioKit(false));
    AudioKitGuid first = {}, second = {};
    first.data1 = 1;
    second.data1 = 2;
    m_Kit.drivers = {first, second};
    m_Kit.currentDriver = 0;
    m_Kit.Force("setDriver", AUDIOKIT_ERR_OUTPUT_INIT);
    size_t from = m_Kit.log.size();
    EXPECT_FALSE(m_Manager->SetOutputDriverByGUID(&second));
    std::vector<std::string> setDrivers;
    for (size_t i = from; i < m_Kit.log.size(); ++i)
        if (m_Kit.log[i].rfind("setDriver(", 0) == 0)
            setDrivers.push_back(m_Kit.log[i]);
    EXPECT_EQ(setDrivers, (std::vector<std::string>{"setDriver(1)", "setDriver(0)"})) << "back to the driver that was current";
    EXPECT_EQ(m_Kit.currentDriver, 0);
    EXPECT_FALSE(m_Manager->IsConfigurationChangeDue());

    // Without the failure the switch holds and the configuration notification is due.
    EXPECT_TRUE(m_Manager->SetOutputDriverByGUID(&second));
    EXPECT_EQ(m_Kit.currentDriver, 1);
    EXPECT_TRUE(m_Manager->IsConfigurationChangeDue());
    from = m_Kit.log.size();
    EXPECT_TRUE(m_Manager->SetOutputDriverByGUID(&second)) << "the current driver's identifier";
    EXPECT_EQ(m_Kit.Count("setDriver(1)"), 2) << "no switch again";
    m_Kit.drivers.clear();
}

TEST_F(AudioManagerTest, AFailingDeviceChangeWarnsAndRebuildsOnTheNextUpdate)
{
    ASSERT_TRUE(m_Manager->InitAudioKit(false));
    // A device-list change that arrived off the main thread, and a default device that does not open.
    m_Kit.Force("setDriver", AUDIOKIT_ERR_INTERNAL);
    GetAudioDeviceListChangedFlag().store(true);
    const size_t from = m_Kit.log.size();
    ConsoleCapture capture;
    m_Manager->Update();
    EXPECT_NE(capture.console.find(AudioManagerMessages::kDeviceChangeFailed), std::string::npos) << capture.console;
    EXPECT_FALSE(GetAudioDeviceListChangedFlag().load());
    const std::vector<std::string> names = m_Kit.NamesSince(from);
    const auto setDriver = std::find(names.begin(), names.end(), "setDriver");
    ASSERT_NE(setDriver, names.end());
    EXPECT_NE(std::find(setDriver, names.end(), "close"), names.end()); // rebuilt after the warning
    EXPECT_FALSE(m_Manager->IsResetRequested());
    EXPECT_NE(m_Manager->GetSoundManager(), nullptr);
}

// A unit named "SFX Reverb" beside the master group's head (an input of the output unit) moves
// below it; the walk over the other inputs logs nothing.
TEST_F(AudioManagerTest, ReverbReroutingMovesTheReverbUnitBelowTheMasterHead)
{
    ASSERT_TRUE(m_Manager->InitAudioKit(false));
    AudioKitSystem* system = m_Manager->GetAudioKitSystem();
    AudioKitDSP* head = nullptr;
    AudioKitDSP* root = nullptr;
    m_Manager->GetChannelGroup_Master()->getDSPHead(&head);
    ASSERT_EQ(head->getOutput(0, &root, nullptr), AUDIOKIT_OK);
    AudioKitDSPDescription description = {};
    std::strncpy(description.name, "SFX Reverb", sizeof(description.name) - 1);
    AudioKitDSP* reverb = nullptr;
    ASSERT_EQ(system->createDSP(&description, &reverb), AUDIOKIT_OK);
    ASSERT_EQ(root->addInput(reverb, nullptr), AUDIOKIT_OK);

    ConsoleCapture capture;
    m_Manager->RerouteReverb();
    EXPECT_EQ(capture.console.find("Error executing"), std::string::npos) << capture.console;
    AudioKitDSP* below = nullptr;
    head->getInput(0, &below, nullptr);
    AudioKitDSP* target = nullptr;
    below->getInput(0, &target, nullptr);
    AudioKitDSP* output = nullptr;
    int outputs = 0;
    reverb->getNumOutputs(&outputs);
    ASSERT_EQ(outputs, 1);
    reverb->getOutput(0, &output, nullptr);
    EXPECT_EQ(output, target);
    reverb->release();
}

TEST_F(AudioManagerTest, CloseAndReloadRunInOrder)
{
    ASSERT_TRUE(m_Manager->InitAudioKit(false));
    size_t from = m_Kit.log.size();
    m_Manager->CloseAudioKit();
    EXPECT_EQ(m_Kit.NamesSince(from), (std::vector<std::string>{"group.release", "group.release", "group.release", "group.release",
                                          "dsp.release", "close"}));
    EXPECT_EQ(m_Manager->GetSoundManager(), nullptr);
    EXPECT_EQ(m_Manager->GetChannelGroup_Master(), nullptr);

    ASSERT_TRUE(m_Manager->InitAudioKit(false));
    from = m_Kit.log.size();
    m_Manager->ReloadSoundSystem(false);
    const std::vector<std::string> names = m_Kit.NamesSince(from);
    ASSERT_GE(names.size(), 7u);
    EXPECT_EQ(names[5], "close");
    EXPECT_EQ(names[6], "DebugGetLevel"); // the start again, on the same system
    EXPECT_EQ(std::count(names.begin(), names.end(), "SystemCreate"), 0);
    EXPECT_NE(m_Manager->GetSoundManager(), nullptr);
}

// The fast base-2 logarithm and power of the mixer's curve stay within 1e-2 of the exact curve
// (their polynomials alone are off by up to 4e-3, and a small shape multiplies the logarithm's error).
// A script with an audio filter keeps the bypass its unit had over a rebuild of the kit: the
// close saves it, the rebuild gives the script a new unit with it (scripts of the test assembly).
TEST(AudioManagerScriptFilters, AReloadKeepsEachScriptFiltersBypass)
{
    ScriptHarness::Harness harness;
    SetMainThreadID();
    IAudio* const previous = GetIAudio();
    if (previous == nullptr)
        AudioModuleInitialize();
    AudioKitDebugSetLevel(0);
    ScriptedAudioKit kit;
    AudioManager* manager = static_cast<AudioManager*>(
        Object::Produce(&ClassType::AudioManager, &ClassType::AudioManager, 0, kMemManager, kCreateObjectDefault));
    manager->SetKit(&kit);
    SetGameManager(AudioManager::kManagerIndex, manager);
    ASSERT_TRUE(manager->InitAudioKit(false));

    GameObject& bypassed = harness.NewGameObject("bypassed");
    GameObject& playing = harness.NewGameObject("playing");
    MonoBehaviour* first = harness.AddScript<ScriptFixture::GuiAndAudio>(bypassed);
    MonoBehaviour* second = harness.AddScript<ScriptFixture::GuiAndAudio>(playing);
    ASSERT_NE(first->GetAudioDSP(), nullptr);
    ASSERT_NE(second->GetAudioDSP(), nullptr);
    GetIAudio()->SetDSPBypass(first->GetAudioDSP(), true);
    GetIAudio()->SetDSPBypass(second->GetAudioDSP(), false);
    auto bypassOf = [](MonoBehaviour* behaviour) {
        bool bypass = false;
        EXPECT_EQ(behaviour->GetAudioDSP()->getBypass(&bypass), AUDIOKIT_OK);
        return bypass;
    };
    for (int reload = 0; reload < 2; ++reload)
    {
        SCOPED_TRACE(reload);
        const size_t from = kit.log.size();
        manager->ReloadSoundSystem(false);
        const std::vector<std::string> names = kit.NamesSince(from);
        EXPECT_EQ(std::count(names.begin(), names.end(), "dsp.getBypass"), 2) << "saved before the close";
        EXPECT_EQ(std::count(names.begin(), names.end(), "dsp.setBypass"), 4) << "each new unit made bypassed, then given the saved state";
        // (The new unit may reuse the old one's address, so the pointers are not compared.)
        ASSERT_NE(first->GetAudioDSP(), nullptr);
        EXPECT_TRUE(bypassOf(first));
        EXPECT_FALSE(bypassOf(second));
    }

    harness.Destroy(bypassed);
    harness.Destroy(playing);
    SetGameManager(AudioManager::kManagerIndex, nullptr);
    DeleteObjectInternal(manager);
    if (previous == nullptr)
        AudioModuleCleanup();
}

TEST(AudioFadeCurve, ShapedFadeGainFollowsThePowerCurve)
{
    for (float s : {0.1f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 10.0f})
        for (float x = 0.0f; x <= 1.0f; x += 1.0f / 64.0f)
            EXPECT_NEAR(ShapedFadeGain(x, s), 1.0 - std::pow(1.0 - x, 1.0 / s), 1e-2) << "x " << x << " s " << s;
    for (float s : {0.0f, -1.0f})
        EXPECT_EQ(ShapedFadeGain(0.3f, s), 1.0f);
    EXPECT_EQ(ShapedFadeGain(std::nanf(""), std::nanf("")), 1.0f);
}
} // namespace
