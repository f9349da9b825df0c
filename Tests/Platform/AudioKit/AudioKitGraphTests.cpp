// The DSP graph and groups: volumes multiply, mute, bypass and active act as named, a custom
// unit's output replaces its input, the clock seen by the master unit, the walk the engine makes
// below the master group, whether a group plays, the equal-power pan and the rolloff callback.
#include <cmath>
#include <cstring>

#include "Tests/Platform/AudioKit/AudioKitTestKit.h"

using namespace audiokittest;

namespace
{
std::string Constant(TemporaryFolder& folder, float level)
{
    std::vector<float> data(96000, level);
    WriteWav(folder / "c.wav", data.data(), data.size(), 1, 48000, 32);
    return folder / "c.wav";
}

AudioKitResult HalveAndInvert(AudioKitDSPState*, float* in, float* out, unsigned int length, int inchannels, int outchannels)
{
    for (unsigned int i = 0; i < length * unsigned(outchannels); ++i)
        out[i] = -0.5f * in[i];
    (void)inchannels;
    return AUDIOKIT_OK;
}

uint64_t g_AudioKitSharedClock = 0;
uint64_t g_AudioKitClockInCallback = 0;
AudioKitResult AdvanceSharedClock(AudioKitDSPState* state, float* in, float* out, unsigned int length, int, int outchannels)
{
    g_AudioKitSharedClock += length;
    AudioKitSystem* system = nullptr;
    state->instance->getSystemObject(&system);
    unsigned int hi = 0, lo = 0;
    system->getDSPClock(&hi, &lo);
    g_AudioKitClockInCallback = uint64_t(hi) << 32 | lo;
    std::memcpy(out, in, sizeof(float) * length * outchannels);
    return AUDIOKIT_OK;
}

AudioKitDSP* MakeUnit(AudioKitSystem* system, const char* name, AudioKitDSPReadCallback read)
{
    AudioKitDSPDescription d{};
    std::strncpy(d.name, name, sizeof(d.name) - 1);
    d.read = read;
    AudioKitDSP* dsp = nullptr;
    EXPECT_EQ(system->createDSP(&d, &dsp), AUDIOKIT_OK);
    return dsp;
}

float FirstLeft(OfflineKit& kit)
{
    return kit.Render(1)[2 * 100];
}

TEST(AudioKitGraph, GroupsAndUnitsActAsNamed)
{
    TemporaryFolder folder;
    OfflineKit kit;
    AudioKitSound* sound = kit.Open(Constant(folder, 0.4f));
    AudioKitChannelGroup *parent = nullptr, *child = nullptr;
    ASSERT_EQ(kit.system->createChannelGroup("parent", &parent), AUDIOKIT_OK);
    ASSERT_EQ(kit.system->createChannelGroup("child", &child), AUDIOKIT_OK);
    ASSERT_EQ(parent->addGroup(child), AUDIOKIT_OK);
    EXPECT_EQ(child->addGroup(parent), AUDIOKIT_ERR_DSP_CYCLE);
    AudioKitChannel* channel = kit.Play(sound, true);
    channel->setChannelGroup(child);
    channel->setPaused(false);
    EXPECT_FLOAT_EQ(FirstLeft(kit), 0.4f);
    parent->setVolume(0.5f);
    child->setVolume(0.25f);
    EXPECT_FLOAT_EQ(FirstLeft(kit), 0.4f * 0.5f * 0.25f);
    parent->setMute(true);
    EXPECT_EQ(FirstLeft(kit), 0.0f);
    parent->setMute(false);
    parent->setVolume(1.0f);
    child->setVolume(1.0f);
    // A unit on the parent: its output replaces its input; bypassed it passes the input on;
    // inactive it gives silence.
    AudioKitDSP* unit = MakeUnit(kit.system, "halve", &HalveAndInvert);
    ASSERT_EQ(parent->addDSP(unit, nullptr), AUDIOKIT_OK);
    AudioKitDSP* head = nullptr;
    parent->getDSPHead(&head);
    EXPECT_EQ(head, unit);
    EXPECT_FLOAT_EQ(FirstLeft(kit), -0.2f);
    unit->setBypass(true);
    EXPECT_FLOAT_EQ(FirstLeft(kit), 0.4f);
    unit->setBypass(false);
    unit->setActive(false);
    EXPECT_EQ(FirstLeft(kit), 0.0f);
    unit->setActive(true);
    // A connection's mix scales its input.
    AudioKitDSPConnection* link = nullptr;
    ASSERT_EQ(unit->getInput(0, nullptr, &link), AUDIOKIT_OK);
    link->setMix(0.5f);
    EXPECT_FLOAT_EQ(FirstLeft(kit), -0.1f);
    // Removing the unit reconnects its input to its output.
    ASSERT_EQ(unit->remove(), AUDIOKIT_OK);
    EXPECT_FLOAT_EQ(FirstLeft(kit), 0.4f);
    EXPECT_EQ(unit->addInput(unit, nullptr), AUDIOKIT_ERR_DSP_CYCLE);
    EXPECT_EQ(unit->release(), AUDIOKIT_OK);
    AudioKitDSP* groupUnit = nullptr;
    parent->getDSPHead(&groupUnit);
    EXPECT_EQ(groupUnit->release(), AUDIOKIT_ERR_DSP_OWNED);
    // Releasing a group hands its channels to the master group.
    ASSERT_EQ(child->release(), AUDIOKIT_OK);
    AudioKitChannelGroup* now = nullptr;
    channel->getChannelGroup(&now);
    AudioKitChannelGroup* master = nullptr;
    kit.system->getMasterChannelGroup(&master);
    EXPECT_EQ(now, master);
    EXPECT_FLOAT_EQ(FirstLeft(kit), 0.4f);
    EXPECT_EQ(master->release(), AUDIOKIT_ERR_BAD_STATE);
}

// The engine's master unit keeps its own clock by adding each block's length; after every block
// it equals the kit's DSP clock.
TEST(AudioKitGraph, MasterUnitClockMatchesTheDspClock)
{
    OfflineKit kit(32, 64, 512);
    AudioKitChannelGroup* master = nullptr;
    kit.system->getMasterChannelGroup(&master);
    AudioKitDSP* clock = MakeUnit(kit.system, "MasterDSP", &AdvanceSharedClock);
    ASSERT_EQ(master->addDSP(clock, nullptr), AUDIOKIT_OK);
    g_AudioKitSharedClock = 0;
    for (int block = 1; block <= 5; ++block)
    {
        kit.system->pump(1);
        unsigned int hi = 0, lo = 0;
        kit.system->getDSPClock(&hi, &lo);
        EXPECT_EQ(uint64_t(hi) << 32 | lo, g_AudioKitSharedClock);
        EXPECT_EQ(g_AudioKitClockInCallback, uint64_t(block - 1) * 512) << "inside the block the clock is the block's start";
    }
}

// The walk below the master group: head → its output → inputs, each named; nothing fails and no
// unit is the reverb the engine looks for.
TEST(AudioKitGraph, TheEnginesWalkBelowTheMasterGroupSucceeds)
{
    OfflineKit kit;
    AudioKitChannelGroup *master = nullptr, *fx = nullptr;
    kit.system->getMasterChannelGroup(&master);
    kit.system->createChannelGroup("FX_IgnoreVol", &fx);
    master->addDSP(MakeUnit(kit.system, "MasterDSP", nullptr), nullptr);
    AudioKitDSP *head = nullptr, *parent = nullptr, *target = nullptr;
    ASSERT_EQ(master->getDSPHead(&head), AUDIOKIT_OK);
    ASSERT_EQ(head->getOutput(0, &parent, nullptr), AUDIOKIT_OK);
    ASSERT_EQ(head->getInput(0, &target, nullptr), AUDIOKIT_OK);
    ASSERT_EQ(target->getInput(0, &target, nullptr), AUDIOKIT_OK);
    char name[32];
    target->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(name, "FX_IgnoreVol");
    int inputs = 0;
    ASSERT_EQ(parent->getNumInputs(&inputs), AUDIOKIT_OK);
    for (int i = 0; i < inputs; ++i)
    {
        AudioKitDSP* unit = nullptr;
        ASSERT_EQ(parent->getInput(i, &unit, nullptr), AUDIOKIT_OK);
        ASSERT_EQ(unit->getInfo(name, nullptr, nullptr, nullptr, nullptr), AUDIOKIT_OK);
        EXPECT_STRNE(name, "SFX Reverb");
    }
    AudioKitDSP* none = reinterpret_cast<AudioKitDSP*>(1);
    EXPECT_EQ(kit.system->createDSPByType(AUDIOKIT_DSP_TYPE_UNKNOWN, &none), AUDIOKIT_ERR_UNSUPPORTED);
    EXPECT_EQ(none, nullptr);
}

// A group plays while a channel of it or of any group below it plays; the look stops at the
// group, so a sibling and the groups above a silent branch answer false.
TEST(AudioKitGraph, AGroupPlaysWhileAChannelBelowItPlays)
{
    TemporaryFolder folder;
    OfflineKit kit;
    AudioKitSound* sound = kit.Open(Constant(folder, 0.4f));
    AudioKitChannelGroup *top = nullptr, *middle = nullptr, *bottom = nullptr, *sibling = nullptr;
    ASSERT_EQ(kit.system->createChannelGroup("top", &top), AUDIOKIT_OK);
    ASSERT_EQ(kit.system->createChannelGroup("middle", &middle), AUDIOKIT_OK);
    ASSERT_EQ(kit.system->createChannelGroup("bottom", &bottom), AUDIOKIT_OK);
    ASSERT_EQ(kit.system->createChannelGroup("sibling", &sibling), AUDIOKIT_OK);
    ASSERT_EQ(top->addGroup(middle), AUDIOKIT_OK);
    ASSERT_EQ(middle->addGroup(bottom), AUDIOKIT_OK);
    ASSERT_EQ(top->addGroup(sibling), AUDIOKIT_OK);
    const auto playing = [](AudioKitChannelGroup* group) {
        bool answer = true;
        EXPECT_EQ(group->isPlaying(&answer), AUDIOKIT_OK);
        return answer;
    };
    EXPECT_FALSE(playing(top));
    EXPECT_EQ(top->isPlaying(nullptr), AUDIOKIT_ERR_INVALID_PARAM);

    AudioKitChannel* channel = kit.Play(sound, true);
    ASSERT_EQ(channel->setChannelGroup(bottom), AUDIOKIT_OK);
    EXPECT_TRUE(playing(top)) << "a paused channel still plays";
    EXPECT_TRUE(playing(middle));
    EXPECT_TRUE(playing(bottom));
    EXPECT_FALSE(playing(sibling));
    // The answer follows the channel and its group when either moves.
    ASSERT_EQ(sibling->addGroup(bottom), AUDIOKIT_OK);
    EXPECT_FALSE(playing(middle));
    EXPECT_TRUE(playing(sibling));
    EXPECT_TRUE(playing(top));
    ASSERT_EQ(channel->setChannelGroup(middle), AUDIOKIT_OK);
    EXPECT_TRUE(playing(middle));
    EXPECT_FALSE(playing(sibling));
    ASSERT_EQ(channel->setChannelGroup(bottom), AUDIOKIT_OK);
    // A released group hands its channels and groups to the master group.
    ASSERT_EQ(sibling->release(), AUDIOKIT_OK);
    sibling = nullptr;
    EXPECT_FALSE(playing(top));
    EXPECT_TRUE(playing(bottom));
    AudioKitChannelGroup* master = nullptr;
    ASSERT_EQ(kit.system->getMasterChannelGroup(&master), AUDIOKIT_OK);
    EXPECT_TRUE(playing(master));
    ASSERT_EQ(top->addGroup(bottom), AUDIOKIT_OK);
    ASSERT_EQ(kit.system->createChannelGroup("sibling", &sibling), AUDIOKIT_OK);
    ASSERT_EQ(top->addGroup(sibling), AUDIOKIT_OK);
    EXPECT_TRUE(playing(top));
    ASSERT_EQ(channel->stop(), AUDIOKIT_OK);
    EXPECT_FALSE(playing(top));
    EXPECT_FALSE(playing(bottom));
    EXPECT_FALSE(playing(master));

    // A sound that ends on the mixer stops counting before its end is delivered.
    channel = kit.Play(sound, true);
    ASSERT_EQ(channel->setChannelGroup(sibling), AUDIOKIT_OK);
    channel->setPaused(false);
    EXPECT_TRUE(playing(top));
    kit.Render(100); // two seconds of sound, then silence
    EXPECT_FALSE(playing(top));
    EXPECT_FALSE(playing(sibling));
    EXPECT_FALSE(playing(master));
    for (AudioKitChannelGroup* group : {bottom, middle, sibling, top})
        group->release();
}

AudioKitResult Constant025(AudioKitDSPState*, float*, float* out, unsigned int length, int, int outchannels)
{
    for (unsigned int i = 0; i < length * unsigned(outchannels); ++i)
        out[i] = 0.25f;
    return AUDIOKIT_OK;
}

TEST(AudioKitGraph, PlayedUnitIsAVoiceSource)
{
    OfflineKit kit;
    AudioKitDSPDescription d{};
    std::strcpy(d.name, "Video Audio");
    d.channels = 1;
    d.read = &Constant025;
    AudioKitDSP* dsp = nullptr;
    ASSERT_EQ(kit.system->createDSP(&d, &dsp), AUDIOKIT_OK);
    AudioKitChannel* channel = nullptr;
    ASSERT_EQ(kit.system->playDSP(AUDIOKIT_CHANNEL_FREE, dsp, true, &channel), AUDIOKIT_OK);
    channel->setFrequency(24000.0f);
    channel->setPaused(false);
    const std::vector<float> out = kit.Render(2);
    EXPECT_FLOAT_EQ(out[2 * 1500], 0.25f);
    EXPECT_FLOAT_EQ(out[2 * 1500 + 1], 0.25f);
    EXPECT_EQ(dsp->release(), AUDIOKIT_OK);
    bool playing = true;
    EXPECT_EQ(channel->isPlaying(&playing), AUDIOKIT_ERR_INVALID_HANDLE) << "releasing the unit ended its channel";
}

struct PanCase
{
    const char* name;
    AudioKitVector source;
    float left, right;
};

TEST(AudioKitGraph, PanLevelOneIsEqualPowerByDirection)
{
    TemporaryFolder folder;
    OfflineKit kit;
    AudioKitSound* sound = kit.Open(Constant(folder, 1.0f), AUDIOKIT_CREATESAMPLE | AUDIOKIT_3D);
    const AudioKitVector origin{0, 0, 0}, forward{0, 0, 1}, up{0, 1, 0};
    kit.system->set3DListenerAttributes(0, &origin, nullptr, &forward, &up);
    const float c45 = std::cos(float(M_PI) / 8), s45 = std::sin(float(M_PI) / 8);
    const PanCase cases[] = {
        {"+90 degrees (right)", {5, 0, 0}, 0.0f, 1.0f},
        {"0 degrees (ahead)", {0, 0, 5}, 0.70710678f, 0.70710678f},
        {"-90 degrees (left)", {-3, 0, 0}, 1.0f, 0.0f},
        {"+30 degrees", {0.5f, 0, 0.8660254f}, s45, c45}, // x = 0.5: θ = 1.5 π/4, right louder
        {"behind", {0, 0, -2}, 0.70710678f, 0.70710678f},
    };
    for (const PanCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        AudioKitChannel* channel = kit.Play(sound, true);
        channel->set3DAttributes(&c.source, nullptr);
        channel->set3DPanLevel(1.0f);
        channel->setPaused(false);
        const std::vector<float> out = kit.Render(1);
        EXPECT_NEAR(out[200], c.left, 0.001);
        EXPECT_NEAR(out[201], c.right, 0.001);
        channel->stop();
    }
    // Pan level 0 is the 2D pan: a balance that keeps the centre whole.
    AudioKitChannel* flat = kit.Play(sound, true);
    flat->set3DPanLevel(0.0f);
    flat->setPan(0.5f);
    flat->setPaused(false);
    const std::vector<float> out = kit.Render(1);
    EXPECT_FLOAT_EQ(out[200], 0.5f);
    EXPECT_FLOAT_EQ(out[201], 1.0f);
}

float g_AudioKitRolloffDistance = -1.0f;
int g_AudioKitRolloffCalls = 0;
float HalfRolloff(AudioKitChannel*, float distance)
{
    g_AudioKitRolloffDistance = distance;
    ++g_AudioKitRolloffCalls;
    return 0.5f;
}

TEST(AudioKitGraph, RolloffCallbackIsCalledOncePerBlockAndScalesThePositionedShare)
{
    TemporaryFolder folder;
    OfflineKit kit;
    AudioKitSound* sound = kit.Open(Constant(folder, 0.8f), AUDIOKIT_CREATESAMPLE | AUDIOKIT_3D);
    kit.system->set3DRolloffCallback(&HalfRolloff);
    ASSERT_EQ(kit.system->set3DSettings(0.0f, 1.0f, 2.0f), AUDIOKIT_OK);
    AudioKitChannel* channel = kit.Play(sound, true);
    const AudioKitVector at{0, 3, 4};
    channel->set3DAttributes(&at, nullptr);
    channel->set3DPanLevel(0.0f);
    channel->setPaused(false);
    g_AudioKitRolloffCalls = 0;
    const std::vector<float> out = kit.Render(3);
    EXPECT_EQ(g_AudioKitRolloffCalls, 3);
    EXPECT_FLOAT_EQ(g_AudioKitRolloffDistance, 5.0f);
    // Mixed as 2D (pan level 0) the channel keeps its level at any distance.
    EXPECT_FLOAT_EQ(out[2 * 2000], 0.8f);
    // Fully positioned, the attenuation scales both sides (whatever the pan law gives them).
    channel->set3DPanLevel(1.0f);
    kit.system->set3DRolloffCallback(nullptr);
    const std::vector<float> full = kit.Render(1);
    kit.system->set3DRolloffCallback(&HalfRolloff);
    const std::vector<float> half = kit.Render(1);
    EXPECT_NEAR(half[100] / full[100], 0.5f, 1e-5f);
    EXPECT_NEAR(half[101] / full[101], 0.5f, 1e-5f);
}
} // namespace
