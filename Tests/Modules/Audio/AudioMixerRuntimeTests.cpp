// The audio mixer runtime on constants of the test builder, over the real kit on the pump output:
// the graph it builds, group gains and bypass from the snapshot values, the send → receive side
// chain and the ducker measured on the capture, transitions and exposed parameters, suspension
// of an idle mixer, the units the kit cannot make, and constants refused by their checks.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/mixer/AudioMixerRuntime.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Tests/Modules/Audio/SoundTestFixture.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/AudioMixerBuilder.h"

namespace AudioMixerRuntimeTestsDetail
{
namespace B = AudioMixerBuilder;
using namespace AudioMixer;

// The id goes into the first word of the four-word identifier, which is how PlayInto finds the
// group again with {id, 0, 0, 0}. A parent of -1 marks the root, and a volume of -1 means the
// group has no volume value and plays at full level.
B::Group MakeGroup(const char* name, int32_t parent, int32_t volume, uint32_t id)
{
    B::Group group;
    group.name = name;
    group.parent = parent;
    group.volumeIndex = volume;
    group.identifier[0] = id;
    return group;
}

// The position of a number in the list is its value index. Group volumes, send levels, effect
// parameters and exposed parameters all refer to it by that index.
B::Snapshot Snap(std::vector<float> values)
{
    B::Snapshot snapshot;
    snapshot.values = std::move(values);
    return snapshot;
}

// A null unit or a failed query gives "?", so a missing unit shows up as a readable mismatch
// instead of a crash.
std::string DSPName(AudioKitDSP* dsp)
{
    char name[33] = {};
    if (dsp == nullptr || dsp->getInfo(name, nullptr, nullptr, nullptr, nullptr) != AUDIOKIT_OK)
        return "?";
    return name;
}

class AudioMixerRuntimeTest : public AudioTest::SoundTestFixture
{
protected:
    // Channels stop first because they play into the runtime's groups and use the clip. The base
    // fixture goes last because DestroyRuntime still needs m_System.
    void TearDown() override
    {
        for (SoundChannel& channel : m_Channels)
            if (!channel.IsNull())
                channel->Stop();
        m_Channels.clear();
        if (m_Runtime != nullptr)
            DestroyRuntime(m_Runtime, m_System);
        if (m_Clip != nullptr)
            DeleteObjectInternal(m_Clip);
        SoundTestFixture::TearDown();
    }
    // The built bytes are kept in m_Constant so that they live as long as the runtime made from
    // them. Call this once per test: TearDown destroys just the runtime held in m_Runtime. On a
    // refused constant it returns null and connects nothing.
    Runtime* Create(const B::Mixer& mixer, bool suspend = false)
    {
        m_Constant = mixer.Build();
        m_Runtime = CreateRuntime(m_Constant.data(), m_Constant.size(), m_System, kMemAudio, 0, suspend);
        if (m_Runtime != nullptr)
            ConnectOutput(*m_Runtime, m_Manager->GetChannelGroup_FX_UseVolume());
        return m_Runtime;
    }
    // The tone (440 Hz, half amplitude, centred 2D) playing into a mixer group.
    void PlayInto(uint32_t groupID)
    {
        // The first call makes the clip and later calls share it, so two groups can sound the same
        // tone at the same level.
        if (m_Clip == nullptr)
        {
            m_Clip = static_cast<AudioClip*>(Object::Produce(&ClassType::AudioClip, &ClassType::AudioClip, 0, kMemBaseObject, kCreateObjectDefault));
            m_Clip->m_Frequency = kRate;
            m_Clip->m_Channels = 1;
            m_Clip->m_BitsPerSample = 16;
            m_Clip->m_Length = 1.0f;
            m_Clip->m_Resource = WavResource();
        }
        SoundChannel channel = m_Clip->CreateChannel(true);
        ASSERT_FALSE(channel.IsNull());
        const uint32_t id[4] = {groupID, 0, 0, 0};
        // The group is looked up at the moment of the call, so mute state and snapshot must be as
        // the test wants them beforehand. An unknown id gives a null group, and a muted group
        // gives the mute group.
        channel->setChannelGroup(GetGroupChannelGroup(*m_Runtime, id));
        channel->set3DPanLevel(0.0f);
        // m_Paused is written as a plain field, so ApplyBufferedParameters has to follow it.
        channel->m_Paused = false;
        channel->ApplyBufferedParameters();
        m_Channels.push_back(channel);
    }
    // RMS of the left side over `blocks` blocks after the first.
    double Level(int blocks = 20)
    {
        // Clearing first limits the capture to the blocks pumped here. With 1,000 frames a block,
        // the default 20 blocks give 20,000 frames, of which the last 19,000 are measured.
        // Dropping the first block keeps gain ramps out of the result. Captures of 2,000 frames or
        // fewer return 0, so a call such as Level(2) serves just to advance the mixer.
        m_System->clearCaptureBuffer();
        EXPECT_EQ(m_System->pump(blocks), AUDIOKIT_OK);
        const float* frames = nullptr;
        unsigned int count = 0;
        EXPECT_EQ(m_System->getCaptureBuffer(&frames, &count), AUDIOKIT_OK);
        const std::vector<float> left = audiokittest::Channel(frames, count, 2, 0);
        return left.size() > 2000 ? audiokittest::Rms(left.data() + 1000, left.size() - 1000) : 0.0;
    }
    void StopAll()
    {
        for (SoundChannel& channel : m_Channels)
            if (!channel.IsNull())
                channel->Stop();
        m_Channels.clear();
    }

    std::vector<uint8_t> m_Constant;
    Runtime* m_Runtime = nullptr;
    AudioClip* m_Clip = nullptr;
    std::vector<SoundChannel> m_Channels;
};

// The tone's level when it plays straight into the output group (the reference).
constexpr double kToneRms = 0.3536;

TEST_F(AudioMixerRuntimeTest, OneKitGroupPerMixerGroupWithItsFaderAndUnitsInOrder)
{
    B::Mixer mixer;
    mixer.groups = {MakeGroup("Master", -1, 0, 1), MakeGroup("Music", 0, 1, 2)};
    B::Effect embedded;
    embedded.type = kEffectEmbeddedFader;
    embedded.group = 1;
    B::Effect receive;
    receive.type = kEffectReceive;
    receive.group = 1;
    // List order is the order of processing: the signal passes the embedded fader first and the
    // receive second. The kit's head is the output end of the chain, so walking from the head
    // meets them in reverse.
    mixer.effects = {embedded, receive};
    mixer.sideChainBuffers = 1;
    mixer.snapshots = {Snap({0.0f, -6.0206f})};
    ASSERT_NE(Create(mixer), nullptr);
    char name[32] = {};
    ASSERT_EQ(m_Runtime->groupChannelGroups[1]->getName(name, sizeof(name)), AUDIOKIT_OK);
    EXPECT_STREQ(name, "Music");
    // The head of each group is its fader, the later effect nearer the head than the earlier.
    AudioKitDSP* head = nullptr;
    ASSERT_EQ(m_Runtime->groupChannelGroups[0]->getDSPHead(&head), AUDIOKIT_OK);
    EXPECT_EQ(DSPName(head), "VUFader");
    ASSERT_EQ(m_Runtime->groupChannelGroups[1]->getDSPHead(&head), AUDIOKIT_OK);
    EXPECT_EQ(head, m_Runtime->effects[1].dsp) << "the embedded fader takes the group fader's gain: no group fader";
    EXPECT_EQ(DSPName(head), "Receive");
    AudioKitDSP* next = nullptr;
    ASSERT_EQ(head->getInput(0, &next, nullptr), AUDIOKIT_OK);
    EXPECT_EQ(DSPName(next), "EmbeddedFader");
    // Exactly one of the two faders may apply the gain. If both did, the -6.0206 dB group would
    // sound at 0.5 × 0.5 = 0.25 of the tone instead of 0.5.
    EXPECT_EQ(m_Runtime->embeddedFaders[1].flags & FaderRecord::kApplyGain, FaderRecord::kApplyGain);
    EXPECT_EQ(m_Runtime->groupFaders[1].flags & FaderRecord::kApplyGain, 0);

    // The group's volume reaches the rendered level through the embedded fader.
    const uint32_t music[4] = {2, 0, 0, 0};
    EXPECT_EQ(GetGroupChannelGroup(*m_Runtime, music), m_Runtime->groupChannelGroups[1]);
    PlayInto(2);
    // -6.0206 dB is a factor of 10^(-6.0206 / 20) = 0.5, so the tone's 0.3536 should come out near
    // 0.1768.
    EXPECT_NEAR(Level() / kToneRms, 0.5, 0.005);
    // Muting changes the answer of the lookup, from the group's own kit group to the shared mute
    // group. The identifier still counts as known, unlike the one below, which gives null.
    SetGroupMuted(*m_Runtime, 1, true);
    EXPECT_EQ(GetGroupChannelGroup(*m_Runtime, music), m_Runtime->muteGroup);
    const uint32_t unknown[4] = {9, 0, 0, 0};
    EXPECT_EQ(GetGroupChannelGroup(*m_Runtime, unknown), nullptr);
}

TEST_F(AudioMixerRuntimeTest, GainsFromDecibelsAndTheBypassOfASilentSend)
{
    const struct
    {
        float decibels;
        float gain;
    } gains[] = {{-80.0f, 0.0f}, {-200.0f, 0.0f}, {-79.9f, 0.000101f}, {0.0f, 1.0f}, {-6.0206f, 0.5f}, {20.0f, 10.0f}};
    // The gain is 10^(dB / 20) with a floor: at -80 dB the formula would give 0.0001, but the
    // result must be exactly silent. The absolute part of the tolerance, 1e-7, is small enough to
    // tell 0 from 0.0001, while -79.9 dB must still give about 0.000101.
    for (const auto& g : gains)
        EXPECT_NEAR(DecibelsToGain(g.decibels), g.gain, g.gain * 0.004 + 1e-7) << g.decibels;
    // NaN has to end as silence, since a NaN gain would spread into the mixed samples.
    EXPECT_EQ(DecibelsToGain(NAN), 0.0f);

    B::Mixer mixer;
    mixer.groups = {MakeGroup("Master", -1, -1, 1), MakeGroup("Fx", 0, 0, 2), MakeGroup("Bus", 0, -1, 3)};
    B::Effect send;
    send.type = kEffectSend;
    send.group = 1;
    // The target is an index into mixer.effects, not a group index: entry 1 is the receive, which
    // sits in the Bus group.
    send.sendTarget = 1;
    send.wetLevelIndex = 1;
    B::Effect receive;
    receive.type = kEffectReceive;
    receive.group = 2;
    mixer.effects = {send, receive};
    mixer.sideChainBuffers = 1;
    // Value 0 is the volume of Fx and value 1 the level of its send. The runtime starts in the
    // first snapshot, where both are silent.
    mixer.snapshots = {Snap({-80.0f, -80.0f}), Snap({0.0f, 0.0f})};
    ASSERT_NE(Create(mixer), nullptr);
    EXPECT_EQ(m_Runtime->groupFaders[1].targetGain, 0.0f) << "-80 dB is silence";
    bool bypassed = false;
    ASSERT_EQ(m_Runtime->effects[0].dsp->getBypass(&bypassed), AUDIOKIT_OK);
    EXPECT_TRUE(bypassed) << "a send whose level is 0 is bypassed";
    PlayInto(2);
    // Both paths are closed here: the direct one by the group fader at gain 0, the other by the
    // bypassed send.
    EXPECT_LT(Level(), 1e-6);

    // At 0 dB the send carries the tone into the bus's receive: both paths sound.
    TransitionToSnapshot(*m_Runtime, 1, 0.0f);
    // A transition of zero length still needs an update to take effect. The update recalculates
    // the values and then switches the bypass off, even with a time step of 0.
    UpdateRuntime(*m_Runtime, m_System, 0.0f, 0.0f);
    ASSERT_EQ(m_Runtime->effects[0].dsp->getBypass(&bypassed), AUDIOKIT_OK);
    EXPECT_FALSE(bypassed);
    Level(2); // the ramps settle
    // The direct signal and the copy through Bus arrive in phase, so their amplitudes add: 1 + 1 =
    // 2 times the tone. A delay of the side chain against the direct path would lower this sum.
    EXPECT_NEAR(Level() / kToneRms, 2.0, 0.01);
}

TEST_F(AudioMixerRuntimeTest, TheSideChainCarriesTheSignalAndTheDuckerLowersByTheMeasuredAmount)
{
    // Voice (with a send to the ducker) and Music (ducked); the voice group is silent itself.
    B::Mixer mixer;
    mixer.groups = {MakeGroup("Master", -1, -1, 1), MakeGroup("Voice", 0, 0, 2), MakeGroup("Music", 0, -1, 3)};
    B::Effect send;
    send.type = kEffectSend;
    // The send takes its signal before the group's fader. Voice stands at -80 dB and adds nothing
    // to the output, yet its send at 0 dB still drives the ducker, so the capture holds the music
    // alone.
    send.group = 1;
    send.sendTarget = 1;
    send.wetLevelIndex = 1;
    B::Effect duck;
    duck.type = kEffectDuckVolume;
    duck.group = 2;
    duck.parameterIndices = {2, 3}; // threshold, ratio
    mixer.effects = {send, duck};
    mixer.sideChainBuffers = 1;
    // By index: the volume of Voice, the level of its send, then the ducker's threshold and ratio.
    // The parameters without an index keep their defaults, which the reference below has to
    // repeat.
    mixer.snapshots = {Snap({-80.0f, 0.0f, -30.0f, 4.0f})};
    ASSERT_NE(Create(mixer), nullptr);

    PlayInto(3);
    // Measured before the voice starts. A ratio of 1 shows that the ducker leaves the music
    // untouched while its side chain is silent.
    const double alone = Level(40);
    EXPECT_NEAR(alone / kToneRms, 1.0, 0.005);
    PlayInto(2);
    Level(60); // the detector attacks
    const double ducked = Level(40);

    // The same ducker run on the same signals gives the level to expect.
    DuckState reference{};
    // The zeroed state would begin with a gain of 0, which is full silence. The live ducker has
    // been passing the music unchanged up to here, so the reference must start from 1.
    reference.gain = 1.0f;
    const float defaults[7] = {-30.0f, 4.0f, 0.1f, 0.3f, 0.0f, 10.0f, 1.0f};
    std::memcpy(reference.parameters, defaults, sizeof(defaults));
    std::vector<float> block(2000);
    double sum = 0.0;
    size_t measured = 0;
    size_t sample = 0;
    for (int b = 0; b < 100; ++b)
    {
        // The sample counter runs on across blocks, so the sine has no jump at a block edge that
        // the detector could react to.
        for (size_t f = 0; f < 1000; ++f, ++sample)
            block[f * 2] = block[f * 2 + 1] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(sample) / kRate));
        std::vector<float> out(2000);
        // The same block serves as signal and as side chain, because music and voice are the same
        // tone.
        ProcessDuck(reference, block.data(), block.data(), out.data(), 1000, 2, static_cast<float>(kRate));
        // This matches the live measurement: Level(60) covers blocks 0 to 59 and Level(40) drops
        // its first block, number 60. Blocks 61 to 99 remain, 39,000 frames on both sides. Change
        // these counts together.
        if (b >= 61)
        {
            for (size_t f = 0; f < 1000; ++f)
                sum += out[f * 2] * out[f * 2];
            measured += 1000;
        }
    }
    const double expected = std::sqrt(sum / static_cast<double>(measured));
    // This bound shows that ducking happens at all. The comparison with the reference would also
    // pass if neither side lowered the level.
    EXPECT_LT(ducked, alone * 0.7);
    EXPECT_NEAR(ducked / expected, 1.0, 0.03);
}

TEST_F(AudioMixerRuntimeTest, TransitionsAndExposedParameters)
{
    B::Mixer mixer;
    mixer.groups = {MakeGroup("Master", -1, 0, 1)};
    B::Snapshot first = Snap({0.0f, 0.0f});
    B::Snapshot second = Snap({-10.0f, -20.0f});
    second.transition = 5;            // holds until the end
    // An override pairs a value index with a curve type that replaces the snapshot's own for that
    // value. Here value 0 holds its start until the end while value 1 jumps to -20 in the first
    // update.
    second.overrides = {{1, 4}};      // value 1 switches at once
    mixer.snapshots = {first, second};
    mixer.exposedIndices = {0};
    ASSERT_NE(Create(mixer), nullptr);

    TransitionToSnapshot(*m_Runtime, 1, 1.0f);
    UpdateRuntime(*m_Runtime, m_System, 0.001f, 0.0f);
    EXPECT_EQ(m_Runtime->currentValues[0], 0.0f);
    EXPECT_EQ(m_Runtime->currentValues[1], -20.0f);
    UpdateRuntime(*m_Runtime, m_System, 0.9f, 0.0f);
    EXPECT_EQ(m_Runtime->currentValues[0], 0.0f);
    // The elapsed time adds up over the updates: 0.001 + 0.9 = 0.901 is still short of the 1
    // second, and another 0.2 passes it.
    UpdateRuntime(*m_Runtime, m_System, 0.2f, 0.0f);
    EXPECT_EQ(m_Runtime->currentValues[0], -10.0f);

    // The other curves, halfway.
    const struct
    {
        int type;
        float expected;
    } curves[] = {{0, -5.0f}, {1, -5.0f}, {2, -2.5f}, {3, -7.0710678f}, {9, 0.0f}};
    for (const auto& curve : curves)
    {
        B::Mixer shaped = mixer;
        shaped.snapshots[1].transition = curve.type;
        shaped.snapshots[1].overrides.clear();
        const std::vector<uint8_t> constant = shaped.Build();
        // Each curve gets a runtime of its own that starts in snapshot 0, while m_Runtime stays in
        // snapshot 1 for the checks after the loop.
        Runtime* runtime = CreateRuntime(constant.data(), constant.size(), m_System, kMemAudio, 0, false);
        ASSERT_NE(runtime, nullptr);
        TransitionToSnapshot(*runtime, 1, 2.0f);
        UpdateRuntime(*runtime, m_System, 1.0f, 0.0f);
        EXPECT_NEAR(runtime->currentValues[0], curve.expected, 1e-5) << "type " << curve.type;
        DestroyRuntime(runtime, m_System);
    }

    // An exposed value overrides until it is set to −infinity.
    SetExposedValue(*m_Runtime, 0, -3.0f);
    UpdateRuntime(*m_Runtime, m_System, 0.0f, 0.0f);
    EXPECT_EQ(m_Runtime->currentValues[0], -3.0f);
    EXPECT_NEAR(m_Runtime->groupFaders[0].targetGain, DecibelsToGain(-3.0f), 1e-6);
    SetExposedValue(*m_Runtime, 0, -INFINITY);
    UpdateRuntime(*m_Runtime, m_System, 0.0f, 0.0f);
    // With the override gone the value returns to the snapshot now in force, the second one with
    // -10, not to the 0 of the first.
    EXPECT_EQ(m_Runtime->currentValues[0], -10.0f);
}

TEST_F(AudioMixerRuntimeTest, AnIdleMixerIsSuspendedAfterASecondAndTheNextPlayWakesIt)
{
    B::Mixer mixer;
    mixer.groups = {MakeGroup("Master", -1, 0, 1)};
    mixer.snapshots = {Snap({0.0f})};
    ASSERT_NE(Create(mixer, true), nullptr);
    const float threshold = 1e-6f;
    EXPECT_TRUE(IsSuspended(*m_Runtime)) << "nothing plays yet";
    PlayInto(1);
    // The update is what notices the new channel and wakes the mixer; starting the channel alone
    // is not checked to do so.
    UpdateRuntime(*m_Runtime, m_System, 0.02f, threshold);
    EXPECT_FALSE(IsSuspended(*m_Runtime));
    UpdateRuntime(*m_Runtime, m_System, 0.02f, threshold);
    EXPECT_EQ(m_Runtime->groupFaders[0].suspendCountdown, kRate) << "a second, counted again while anything plays";
    Level(10);
    StopAll();
    m_System->update();
    // Below the threshold, but not yet a second of samples: still running.
    int blocks = 0;
    // The limit of 200 blocks ends the test with a failure, not a hang, if the mixer never
    // suspends. Each pass mixes a block before the update, because the countdown runs in mixed
    // samples and not in the time step passed in.
    for (; blocks < 200 && !IsSuspended(*m_Runtime); ++blocks)
    {
        ASSERT_EQ(m_System->pump(1), AUDIOKIT_OK);
        UpdateRuntime(*m_Runtime, m_System, 0.02f, threshold);
    }
    EXPECT_TRUE(IsSuspended(*m_Runtime));
    // A second of samples (48 blocks of 1,000) from the last update that saw a channel play,
    // 10 of them mixed before the channel stopped.
    EXPECT_GE(blocks + 10, 48);
    EXPECT_LE(blocks + 10, 50);
    // -1 means that no countdown is running, which sets a suspended fader apart from one that has
    // just reached 0.
    EXPECT_EQ(m_Runtime->groupFaders[0].suspendCountdown, -1);
    PlayInto(1);
    UpdateRuntime(*m_Runtime, m_System, 0.02f, threshold);
    EXPECT_FALSE(IsSuspended(*m_Runtime));
    // Five blocks are enough for Level to measure, as 5,000 frames exceed its limit of 2,000. The
    // tone at 0 dB is about 0.35, so 0.1 just proves that sound flows again.
    EXPECT_GT(Level(5), 0.1);
}

TEST_F(AudioMixerRuntimeTest, UnitsTheKitCannotMakeAreReported)
{
    B::Mixer mixer;
    mixer.groups = {MakeGroup("Master", -1, -1, 1)};
    B::Effect builtIn;
    builtIn.type = 3;
    B::Effect plugin;
    plugin.type = kFirstPluginEffect;
    mixer.effects = {builtIn, plugin};
    // Plug-in effects find their name by their distance from the first plug-in type, so the first
    // type takes entry 0, "Nope".
    mixer.pluginNames = {"Nope"};
    mixer.snapshots = {Snap({})};
    // The capture has to exist before Create, since the messages are logged while the units are
    // made. Creation still succeeds, and the failed effects are left with a null unit.
    LogCapture log;
    ASSERT_NE(Create(mixer), nullptr);
    EXPECT_EQ(log.Count("Could not initialise internal audio effect"), 1u);
    EXPECT_EQ(log.Count("AudioMixer: Instantiation of DSP effect of type 3 failed. The target platform does not seem to support it.\n"), 1u);
    EXPECT_EQ(log.Count("Audio effect Nope could not be found. Check that the project contains the correct native audio plugin libraries and "
                        "that the importer settings are set up correctly."),
        1u);
    EXPECT_EQ(m_Runtime->effects[0].dsp, nullptr);
    EXPECT_EQ(m_Runtime->effects[1].dsp, nullptr);
    EXPECT_EQ(log.CountContaining("type 1000 failed"), 0u) << "a missing plug-in is skipped, not reported twice";
}

TEST_F(AudioMixerRuntimeTest, ConstantsThatFailTheirChecksAreRefused)
{
    B::Mixer good;
    good.groups = {MakeGroup("Master", -1, 0, 1), MakeGroup("Child", 0, 1, 2)};
    B::Effect effect;
    effect.type = kEffectDuckVolume;
    effect.group = 1;
    effect.parameterIndices = {1};
    good.effects = {effect};
    good.sideChainBuffers = 1;
    // Two values per snapshot make 0 and 1 the valid indices, so the spoiled index 2 below is the
    // first one out of range.
    good.snapshots = {Snap({0.0f, 0.0f}), Snap({0.0f, -10.0f})};
    good.exposedIndices = {1};
    struct Case
    {
        const char* name;
        // A case either patches the finished bytes or changes the mixer and builds them anew. The
        // builder can write the second kind itself; damage to the block's layout needs the first.
        void (*spoil)(B::Mixer&, std::vector<uint8_t>&);
    };
    const Case cases[] = {
        {"a block cut short", [](B::Mixer&, std::vector<uint8_t>& bytes) { bytes.resize(bytes.size() / 2); }},
        {"a header alone", [](B::Mixer&, std::vector<uint8_t>& bytes) { bytes.resize(100); }},
        {"a group offset past the block", [](B::Mixer&, std::vector<uint8_t>& bytes) {
             // The patched header fields are the 4-byte group count at byte 0, the 8-byte group
             // offset at byte 8 and the 8-byte effect offset at byte 32. A change to the
             // constant's layout has to move these numbers too, or the cases would spoil something
             // else.
             const int64_t far = 1 << 30;
             std::memcpy(bytes.data() + 8, &far, 8);
         }},
        {"a negative effect offset", [](B::Mixer&, std::vector<uint8_t>& bytes) {
             const int64_t back = -1000;
             std::memcpy(bytes.data() + 32, &back, 8);
         }},
        {"a group count past its records", [](B::Mixer&, std::vector<uint8_t>& bytes) {
             const uint32_t many = 4000;
             std::memcpy(bytes.data(), &many, 4);
         }},
        {"snapshots of different value counts", [](B::Mixer& m, std::vector<uint8_t>& bytes) {
             m.snapshots[1].values.push_back(1.0f);
             bytes = m.Build();
         }},
        {"a parameter index past the values", [](B::Mixer& m, std::vector<uint8_t>& bytes) {
             m.effects[0].parameterIndices = {2};
             bytes = m.Build();
         }},
        {"an exposed index past the values", [](B::Mixer& m, std::vector<uint8_t>& bytes) {
             m.exposedIndices = {7};
             bytes = m.Build();
         }},
        {"a parent after its child", [](B::Mixer& m, std::vector<uint8_t>& bytes) {
             // Group 1 becomes its own parent. A parent's index must be lower than its child's,
             // which rules out cycles and lets groups be made in one pass from the front.
             m.groups[1].parent = 1;
             bytes = m.Build();
         }},
        {"no snapshot", [](B::Mixer& m, std::vector<uint8_t>& bytes) {
             m.snapshots.clear();
             bytes = m.Build();
         }},
    };
    {
        const std::vector<uint8_t> bytes = good.Build();
        // The unspoilt constant comes first, so that a refusal below can be put down to the
        // spoiled part alone. A start snapshot of 5 with two snapshots is clamped to the last,
        // index 1.
        Runtime* runtime = CreateRuntime(bytes.data(), bytes.size(), m_System, kMemAudio, 5, false);
        ASSERT_NE(runtime, nullptr) << "the unspoilt constant is accepted";
        EXPECT_EQ(runtime->currentSnapshot, 1) << "the start snapshot is clamped";
        DestroyRuntime(runtime, m_System);
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps one case's damage out of the next.
        B::Mixer mixer = good;
        std::vector<uint8_t> bytes = mixer.Build();
        c.spoil(mixer, bytes);
        LogCapture log;
        EXPECT_EQ(CreateRuntime(bytes.data(), bytes.size(), m_System, kMemAudio, 0, false), nullptr);
        EXPECT_EQ(log.Count("Mixer is not initialized"), 1u);
    }
}
} // namespace AudioMixerRuntimeTestsDetail
