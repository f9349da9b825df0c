// Voices: real and virtual limits, priority and audibility, end callbacks (thread and timing),
// the forced answers of the test switch, non-blocking opens and the device-list hook.
#include <atomic>
#include <thread>

#include "Tests/Platform/AudioKit/AudioKitTestKit.h"

using namespace audiokittest;

namespace
{
// A constant level makes the mix countable: n voices at level L add up to n · L at any frame,
// whatever their positions. The count of frames is per channel, so the buffer holds frames ×
// channels samples.
std::string ConstantWav(TemporaryFolder& folder, const std::string& name, float level, size_t frames, int channels = 1)
{
    std::vector<float> data(frames * channels, level);
    const std::string path = folder / name;
    WriteWav(path, data.data(), frames, channels, 48000, 32);
    return path;
}

struct EndRecord
{
    std::atomic<int> count{0};
    std::thread::id thread;
    AudioKitChannel* channel = nullptr;
};
// One record shared by the tests, since RecordEnd is a plain function; a test sets the count to 0
// before it starts.
EndRecord g_AudioKitEnds;

AudioKitResult RecordEnd(AudioKitChannel* channel, AudioKitChannelCallbackType type, void*, void*)
{
    if (type == AUDIOKIT_CHANNEL_CALLBACKTYPE_END)
    {
        g_AudioKitEnds.thread = std::this_thread::get_id();
        g_AudioKitEnds.channel = channel;
        // The atomic count goes up last, so a reader who sees the new value also sees the thread
        // and channel written before it.
        g_AudioKitEnds.count++;
    }
    return AUDIOKIT_OK;
}

TEST(AudioKitVoices, LowestPrioritiesGoVirtualAndStoppingOneBringsTheBestBack)
{
    TemporaryFolder folder;
    // Four real voices against six channels forces two to go virtual, well below the limit of 16.
    OfflineKit kit(4, 16);
    AudioKitSound* sound = kit.Open(ConstantWav(folder, "c.wav", 0.01f, 48000), AUDIOKIT_CREATESAMPLE | AUDIOKIT_LOOP_NORMAL);
    // Priorities 10..60; the two least important (50, 60) go virtual. Among equal priorities the
    // louder wins: a quiet channel of priority 10 still beats everything else.
    const int priorities[] = {10, 20, 30, 40, 50, 60};
    AudioKitChannel* channels[6];
    for (int i = 0; i < 6; ++i)
    {
        // Paused until its priority is set, so no channel competes with the default one.
        channels[i] = kit.Play(sound, true);
        channels[i]->setPriority(priorities[i]);
        channels[i]->setPaused(false);
    }
    std::vector<float> out = kit.Render(1);
    // A stopped channel is null in the array and reported as not virtual without being asked,
    // which keeps the flags lined up with the priorities.
    auto virtualFlags = [&] {
        std::vector<bool> flags;
        for (AudioKitChannel* c : channels)
        {
            bool v = false;
            if (!c)
            {
                flags.push_back(false);
                continue;
            }
            EXPECT_EQ(c->isVirtual(&v), AUDIOKIT_OK);
            flags.push_back(v);
        }
        return flags;
    };
    EXPECT_EQ(virtualFlags(), (std::vector<bool>{false, false, false, false, true, true}));
    // Index 2 · 500 is the left sample of frame 500. Four voices at 0.01 give 0.04; all six would
    // give 0.06.
    EXPECT_FLOAT_EQ(out[2 * 500], 0.04f) << "four real voices sound, the virtual ones are silent";
    unsigned int position = 0;
    channels[5]->getPosition(&position, AUDIOKIT_TIMEUNIT_PCM);
    EXPECT_EQ(position, 1024u) << "a virtual voice keeps its time";
    ASSERT_EQ(channels[1]->stop(), AUDIOKIT_OK);
    // The handle is dropped after stop(), so the lambda no longer asks it.
    channels[1] = nullptr;
    out = kit.Render(1);
    // Priorities 10, 30, 40 and 50 now fill the four real voices, and 60 stays virtual.
    EXPECT_EQ(virtualFlags()[4], false);
    EXPECT_EQ(virtualFlags()[5], true);
    EXPECT_FLOAT_EQ(out[2 * 500], 0.04f);
    // Audibility breaks ties of priority.
    channels[4]->setPriority(60);
    // Both channels now have priority 60, but this one plays at 0.01 · 0.1 = 0.001 against 0.01
    // for the other, so it loses the last real voice.
    channels[4]->setVolume(0.1f);
    // The voices are sorted anew while a block is mixed, so one has to be rendered before the
    // flags are read.
    kit.Render(1);
    EXPECT_EQ(virtualFlags()[4], true);
    EXPECT_EQ(virtualFlags()[5], false);
}

TEST(AudioKitVoices, VirtualLimitAndForcedAnswers)
{
    TemporaryFolder folder;
    // Two real and three virtual voices: the third play succeeds beyond the real limit, and the
    // fourth fails on the virtual one. Paused channels take up a place too.
    OfflineKit kit(2, 3);
    AudioKitSound* sound = kit.Open(ConstantWav(folder, "c.wav", 0.1f, 4800));
    for (int i = 0; i < 3; ++i)
        kit.Play(sound, true);
    AudioKitChannel* channel = nullptr;
    EXPECT_EQ(kit.system->playSound(AUDIOKIT_CHANNEL_FREE, sound, true, &channel), AUDIOKIT_ERR_CHANNEL_ALLOC);
    EXPECT_EQ(channel, nullptr);

    // A second system with the default limits, so that a refusal can only come from the forced
    // result and not from a full channel table.
    OfflineKit other;
    AudioKitSound* s = other.Open(ConstantWav(folder, "d.wav", 0.1f, 4800));
    const struct
    {
        AudioKitForcedCall call;
        AudioKitResult result;
    } forced[] = {{AUDIOKIT_FORCED_PLAYSOUND, AUDIOKIT_ERR_CHANNEL_ALLOC},
                  {AUDIOKIT_FORCED_PLAYSOUND, AUDIOKIT_ERR_NOTREADY},
                  {AUDIOKIT_FORCED_CREATESOUND, AUDIOKIT_ERR_FORMAT}};
    for (const auto& f : forced)
    {
        ASSERT_EQ(other.system->forceNextResult(f.call, f.result), AUDIOKIT_OK);
        AudioKitSound* opened = nullptr;
        // The file is valid and the sound ready, so either call would succeed if nothing were
        // forced.
        const AudioKitResult got = f.call == AUDIOKIT_FORCED_PLAYSOUND ? other.system->playSound(AUDIOKIT_CHANNEL_FREE, s, true, &channel)
                                                                        : other.system->createSound((folder / "d.wav").c_str(), 0, nullptr, &opened);
        EXPECT_EQ(got, f.result);
        // Only the next call.
        EXPECT_EQ(other.system->playSound(AUDIOKIT_CHANNEL_FREE, s, true, &channel), AUDIOKIT_OK);
    }
}

// Covers both ways a channel can end. A natural end happens on the mixer thread but is only
// reported by the next update(); stop() reports on the calling thread before it returns. In both
// cases the callback runs exactly once.
TEST(AudioKitVoices, EndCallbacksComeFromUpdateAndFromStopNeverFromTheMixer)
{
    TemporaryFolder folder;
    const std::string path = ConstantWav(folder, "short.wav", 0.2f, 3000);
    // A real-time output: the mixer thread ends the channel; update() on this thread reports it.
    AudioKitSystem* system = nullptr;
    ASSERT_EQ(AudioKitSystemCreate(&system), AUDIOKIT_OK);
    system->setOutput(AUDIOKIT_OUTPUTTYPE_CAPTURE);
    // Blocks of 256 frames let the 3000-frame sound end within 12 blocks.
    system->setDSPBufferSize(256, 4);
    ASSERT_EQ(system->init(8, AUDIOKIT_INIT_NORMAL, nullptr), AUDIOKIT_OK);
    AudioKitSound* sound = nullptr;
    ASSERT_EQ(system->createSound(path.c_str(), AUDIOKIT_CREATESAMPLE, nullptr, &sound), AUDIOKIT_OK);
    g_AudioKitEnds.count = 0;
    AudioKitChannel* channel = nullptr;
    ASSERT_EQ(system->playSound(AUDIOKIT_CHANNEL_FREE, sound, false, &channel), AUDIOKIT_OK);
    // Setting the callback after the channel has started is fine here: even if the sound had
    // already ended, the end is held back until update().
    ASSERT_EQ(channel->setCallback(&RecordEnd), AUDIOKIT_OK);
    bool playing = true;
    // The loop must not call update(), or the callback would run before the check that it has not.
    for (int i = 0; i < 2000000 && playing; ++i)
    {
        channel->isPlaying(&playing);
        std::this_thread::yield();
    }
    ASSERT_FALSE(playing);
    EXPECT_EQ(g_AudioKitEnds.count.load(), 0) << "the mixer thread never calls it";
    ASSERT_EQ(system->update(), AUDIOKIT_OK);
    EXPECT_EQ(g_AudioKitEnds.count.load(), 1);
    EXPECT_EQ(g_AudioKitEnds.thread, std::this_thread::get_id());
    EXPECT_EQ(g_AudioKitEnds.channel, channel);
    EXPECT_EQ(channel->isPlaying(&playing), AUDIOKIT_ERR_INVALID_HANDLE) << "the slot is free after its callback";

    // stop() runs the callback before it returns.
    ASSERT_EQ(system->playSound(AUDIOKIT_CHANNEL_FREE, sound, true, &channel), AUDIOKIT_OK);
    // The channel is still paused, so it cannot reach its end and stop() is the only cause of this
    // callback.
    channel->setCallback(&RecordEnd);
    ASSERT_EQ(channel->stop(), AUDIOKIT_OK);
    EXPECT_EQ(g_AudioKitEnds.count.load(), 2);
    EXPECT_EQ(g_AudioKitEnds.thread, std::this_thread::get_id());
    // An end already reported by stop() must not be reported again.
    system->update();
    EXPECT_EQ(g_AudioKitEnds.count.load(), 2);
    system->release();
}

TEST(AudioKitVoices, NonBlockingOpenHeldInOpeningThenReady)
{
    TemporaryFolder folder;
    OfflineKit kit;
    const std::string path = ConstantWav(folder, "c.wav", 0.3f, 4800);
    // With the hold set before the create, the sound is certain to be seen opening; otherwise the
    // loader could finish first.
    ASSERT_EQ(kit.system->holdNonBlockingOpens(true), AUDIOKIT_OK);
    AudioKitSound* sound = nullptr;
    ASSERT_EQ(kit.system->createSound(path.c_str(), AUDIOKIT_CREATESAMPLE | AUDIOKIT_NONBLOCKING, nullptr, &sound), AUDIOKIT_OK);
    AudioKitOpenState state{};
    sound->getOpenState(&state, nullptr, nullptr, nullptr);
    EXPECT_EQ(state, AUDIOKIT_OPENSTATE_OPENING);
    unsigned int length = 0;
    EXPECT_EQ(sound->getLength(&length, AUDIOKIT_TIMEUNIT_PCM), AUDIOKIT_ERR_NOTREADY);
    EXPECT_EQ(kit.system->playSound(AUDIOKIT_CHANNEL_FREE, sound, true, nullptr), AUDIOKIT_ERR_NOTREADY);
    // Lifting the hold lets the queued open go on, and the bounded loop waits for it without
    // hanging if it never finishes.
    kit.system->holdNonBlockingOpens(false);
    for (int i = 0; i < 2000000 && state == AUDIOKIT_OPENSTATE_OPENING; ++i)
    {
        sound->getOpenState(&state, nullptr, nullptr, nullptr);
        std::this_thread::yield();
    }
    EXPECT_EQ(state, AUDIOKIT_OPENSTATE_READY);
    EXPECT_EQ(sound->getLength(&length, AUDIOKIT_TIMEUNIT_PCM), AUDIOKIT_OK);
    EXPECT_EQ(length, 4800u);
    // Releasing a sound still held in the queue is immediate.
    kit.system->holdNonBlockingOpens(true);
    AudioKitSound* held = nullptr;
    ASSERT_EQ(kit.system->createSound(path.c_str(), AUDIOKIT_NONBLOCKING, nullptr, &held), AUDIOKIT_OK);
    EXPECT_EQ(held->release(), AUDIOKIT_OK);
}

// A plain int is enough, as the callback is expected inside update() on the test's own thread.
int g_AudioKitDeviceEvents = 0;
AudioKitResult CountDeviceEvents(AudioKitSystem*, AudioKitSystemCallbackType type, void*, void*)
{
    if (type == AUDIOKIT_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED)
        ++g_AudioKitDeviceEvents;
    return AUDIOKIT_OK;
}

TEST(AudioKitVoices, DeviceListChangeArrivesInUpdate)
{
    OfflineKit kit;
    g_AudioKitDeviceEvents = 0;
    kit.system->setCallback(&CountDeviceEvents);
    // Raising the change only marks it; the callback waits for update(), and the second update()
    // below shows that it is delivered once.
    kit.system->raiseDeviceListChanged();
    EXPECT_EQ(g_AudioKitDeviceEvents, 0);
    kit.system->update();
    EXPECT_EQ(g_AudioKitDeviceEvents, 1);
    kit.system->update();
    EXPECT_EQ(g_AudioKitDeviceEvents, 1);
}

// A stream can feed one channel at a time. The test checks that a second play is refused, that the
// samples come through unchanged, and that a later play begins at the first frame.
TEST(AudioKitVoices, StreamsPlayOnceAtATimeAndRestartFromTheirStart)
{
    TemporaryFolder folder;
    std::vector<float> ramp(6000);
    // Each value is a whole number over 2^13, which a float holds exactly, so samples can be
    // compared for equality. No two are alike, so a skipped or repeated frame shows up.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i) / 8192.0f;
    WriteWav(folder / "ramp.wav", ramp.data(), ramp.size(), 1, 48000, 32);
    OfflineKit kit;
    AudioKitSound* stream = kit.Open(folder / "ramp.wav", AUDIOKIT_CREATESTREAM);
    AudioKitChannel* first = kit.Play(stream);
    EXPECT_EQ(kit.system->playSound(AUDIOKIT_CHANNEL_FREE, stream, false, nullptr), AUDIOKIT_ERR_STREAM_IN_USE);
    // 8 blocks are 8192 frames, past the 6000 of the ramp, so the silence after its end is
    // captured too.
    std::vector<float> out = kit.Render(8);
    for (size_t i = 0; i < ramp.size(); ++i)
        ASSERT_EQ(out[2 * i], ramp[i]) << i;
    EXPECT_EQ(out[2 * ramp.size()], 0.0f);
    bool playing = true;
    first->isPlaying(&playing);
    EXPECT_FALSE(playing);
    // The ended channel is retired here, which frees the stream for the next play.
    kit.system->update();
    kit.Play(stream);
    out = kit.Render(2);
    // Frame 10 must be 10 / 8192 again; silence, or a stream carrying on from its old position,
    // would not give that value.
    EXPECT_EQ(out[2 * 10], ramp[10]);
}
} // namespace
