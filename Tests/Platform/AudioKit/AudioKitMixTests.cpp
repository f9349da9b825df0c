// The offline mix: level, frequency, length and pitch of a rendered tone; DSP-clock delays,
// pause and loops, each to the sample.
#include <cmath>
#include <cstring>

#include "Tests/Platform/AudioKit/AudioKitTestKit.h"

using namespace audiokittest;

namespace
{
// Each row pairs the settings for one tone (volume, pitch) with the frequency and RMS the capture
// must then show; the name only labels a failure.
struct ToneCase
{
    const char* name;
    float volume;
    float pitch;
    double frequency;
    // A sine's RMS is its amplitude over √2. The table's 0.3536 is 0.5 / √2, while the file's
    // amplitude of 0.501 gives 0.3544; the gap of about 0.2 % fits inside the 0.5 % tolerance used
    // below.
    double rms;
};

// A 440 Hz sine at −6 dBFS (amplitude 0.501), through sound → channel → group → capture.
TEST(AudioKitMix, ToneTable)
{
    AUDIOKIT_REQUIRE_SOX();
    const ToneCase cases[] = {
        {"unity", 1.0f, 1.0f, 440.0, 0.3536},
        {"half volume", 0.5f, 1.0f, 440.0, 0.3536 * 0.5},
        {"pitch 1.1", 1.0f, 1.1f, 484.0, 0.3536},
    };
    for (const ToneCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new system for each row starts with an empty capture and no channel left over from the
        // row before.
        OfflineKit kit;
        AudioKitSound* sound = kit.Open(Signals::Get().sine440);
        AudioKitChannelGroup* group = nullptr;
        ASSERT_EQ(kit.system->createChannelGroup("tone", &group), AUDIOKIT_OK);
        // Starting paused lets the group, volume and frequency all be in place before the first
        // frame sounds.
        AudioKitChannel* channel = kit.Play(sound, true);
        ASSERT_EQ(channel->setChannelGroup(group), AUDIOKIT_OK);
        ASSERT_EQ(channel->setVolume(c.volume), AUDIOKIT_OK);
        float frequency = 0.0f;
        ASSERT_EQ(channel->getFrequency(&frequency), AUDIOKIT_OK);
        EXPECT_EQ(frequency, 48000.0f);
        // Pitch is applied through the playback rate: 48000 × 1.1 = 52800 Hz, which moves 440 Hz
        // up to 484 Hz and shortens the sound by the same factor.
        ASSERT_EQ(channel->setFrequency(frequency * c.pitch), AUDIOKIT_OK);
        ASSERT_EQ(channel->setPaused(false), AUDIOKIT_OK);
        // 60 blocks of 1024 are 61440 frames, more than the 48000 of the longest row, so the
        // capture also holds the silence after the tone.
        const std::vector<float> out = kit.Render(60);
        const std::vector<float> left = Channel(out.data(), out.size() / 2, 2, 0);
        // At pitch 1.1 this is 48000 / 1.1 = 43636.4, rounded to 43636.
        const size_t expectedLength = static_cast<size_t>(std::lround(48000.0 / c.pitch));
        // The length: the last sounding frame, and silence after it.
        size_t last = 0;
        // The scan runs over the whole capture and does not stop at the first zero, since the sine
        // itself passes through zero many times.
        for (size_t i = 0; i < left.size(); ++i)
            if (left[i] != 0.0f)
                last = i;
        // Unity pitch must end on the exact frame. A resampled end falls between two output
        // frames, so one frame either way is allowed.
        if (c.pitch == 1.0f)
            EXPECT_EQ(last + 1, 48000u);
        else
            EXPECT_NEAR(double(last + 1), double(expectedLength), 1.0);
        // Leaving out the last 100 frames keeps the tone's end out of the measurements: 47900
        // frames at unity, 43536 at pitch 1.1.
        const size_t measured = std::min<size_t>(expectedLength, 48000) - 100;
        EXPECT_NEAR(GoertzelFrequency(left.data(), measured, 48000.0, 300.0, 600.0), c.frequency, 0.5);
        // A second, separate measurement of the same peak; without numpy the Goertzel result
        // stands alone.
        if (HaveNumpy())
        {
            EXPECT_NEAR(FftPeakFrequency(left.data(), measured, 48000.0, 300.0, 600.0), c.frequency, 0.5) << "numpy's FFT peak";
        }
        EXPECT_NEAR(Rms(left.data(), measured), c.rms, c.rms * 0.005);
        if (c.volume == 0.5f)
        {
            // Halving the amplitude is 20 · log10(0.5) = −6.02 dB, taken against the full-level
            // RMS of 0.3544.
            EXPECT_NEAR(Decibels(Rms(left.data(), measured) / 0.3544), -6.02, 0.05);
        }
        EXPECT_EQ(Channel(out.data(), out.size() / 2, 2, 1), left) << "a centred mono sound plays alike on both sides";
    }
}

// The system is built by hand because OfflineKit has already called init when its constructor
// returns, and here the capture file is named before init.
TEST(AudioKitMix, WavCaptureHoldsTheMix)
{
    AUDIOKIT_REQUIRE_SOX();
    TemporaryFolder folder;
    AudioKitSystem* system = nullptr;
    ASSERT_EQ(AudioKitSystemCreate(&system), AUDIOKIT_OK);
    system->setOutput(AUDIOKIT_OUTPUTTYPE_OFFLINE);
    ASSERT_EQ(system->setCaptureWavFile((folder / "mix.wav").c_str()), AUDIOKIT_OK);
    ASSERT_EQ(system->init(8, AUDIOKIT_INIT_NORMAL, nullptr), AUDIOKIT_OK);
    AudioKitSound* sound = nullptr;
    ASSERT_EQ(system->createSound(Signals::Get().sine440.c_str(), AUDIOKIT_CREATESAMPLE, nullptr, &sound), AUDIOKIT_OK);
    ASSERT_EQ(system->playSound(AUDIOKIT_CHANNEL_FREE, sound, false, nullptr), AUDIOKIT_OK);
    ASSERT_EQ(system->pump(50), AUDIOKIT_OK);
    // The system is released before sox opens the file, so that nothing is still writing to it.
    system->release();
    // sox reads the file back: 50 blocks of 1024 stereo frames at 48 kHz.
    ASSERT_TRUE(audiokittest::Run("sox '" + (folder / "mix.wav") + "' -t f32 -e floating-point '" + (folder / "mix.raw") + "'"));
    const std::string raw = ReadFile(folder / "mix.raw");
    ASSERT_EQ(raw.size(), 50u * 1024 * 2 * 4);
    std::vector<float> frames(raw.size() / 4);
    // Copying the bytes, not casting the string's pointer, avoids reading floats through a char
    // buffer with no promise of float alignment.
    std::memcpy(frames.data(), raw.data(), raw.size());
    const std::vector<float> left = Channel(frames.data(), frames.size() / 2, 2, 0);
    // The capture holds 51200 frames but the tone only 48000; measuring 47000 keeps the trailing
    // silence from lowering the RMS.
    EXPECT_NEAR(Rms(left.data(), 47000), 0.3544, 0.002);
}

TEST(AudioKitMix, StartDelayIsSampleExact)
{
    AUDIOKIT_REQUIRE_SOX();
    OfflineKit kit;
    AudioKitSound* sound = kit.Open(Signals::Get().sine440);
    AudioKitChannel* channel = kit.Play(sound, true);
    // The clock value is passed as two 32-bit words, high first, so this start is 0 · 2^32 +
    // 12345.
    ASSERT_EQ(channel->setDelay(AUDIOKIT_DELAYTYPE_DSPCLOCK_START, 0, 12345), AUDIOKIT_OK);
    // The high word begins at 1 so that reading back 0 proves getDelay wrote it.
    unsigned int hi = 1, lo = 0;
    ASSERT_EQ(channel->getDelay(AUDIOKIT_DELAYTYPE_DSPCLOCK_START, &hi, &lo), AUDIOKIT_OK);
    EXPECT_EQ(hi, 0u);
    EXPECT_EQ(lo, 12345u);
    ASSERT_EQ(channel->setPaused(false), AUDIOKIT_OK);
    const std::vector<float> out = kit.Render(20);
    // The sine starts at phase 0: frame 12345 is its first sample (0), 12346 its second.
    for (size_t i = 0; i <= 12345; ++i)
        ASSERT_EQ(out[2 * i], 0.0f) << i;
    // The expected value repeats the file's 16-bit rounding: 0.5012 · sin(0.0576) · 32767 is about
    // 945.4, stored as 945, and 945 / 32768 = 0.02884.
    EXPECT_NEAR(out[2 * 12346], std::round(0.5012 * std::sin(2 * M_PI * 440 / 48000) * 32767) / 32768, 1e-4);
    unsigned int position = 0;
    ASSERT_EQ(channel->getPosition(&position, AUDIOKIT_TIMEUNIT_PCM), AUDIOKIT_OK);
    // The position counts only frames played since the start: 20480 − 12345 = 8135.
    EXPECT_EQ(position, 20u * 1024 - 12345);
    // The high word counts: a start 2^32 ticks away has not come.
    AudioKitChannel* later = kit.Play(sound, false);
    // Were the high word dropped, this start would read as clock 0, already past, and the one
    // block below would move the position to 1024.
    ASSERT_EQ(later->setDelay(AUDIOKIT_DELAYTYPE_DSPCLOCK_START, 1, 0), AUDIOKIT_OK);
    kit.Render(1);
    ASSERT_EQ(later->getPosition(&position, AUDIOKIT_TIMEUNIT_PCM), AUDIOKIT_OK);
    EXPECT_EQ(position, 0u);
}

TEST(AudioKitMix, EndDelaysStopOnTheirFrame)
{
    AUDIOKIT_REQUIRE_SOX();
    OfflineKit kit;
    AudioKitSound* sound = kit.Open(Signals::Get().sine440);
    AudioKitChannel* clockEnd = kit.Play(sound, true);
    // The end is exclusive: frames 0 to 2999 sound and 3000 is the first silent one.
    ASSERT_EQ(clockEnd->setDelay(AUDIOKIT_DELAYTYPE_DSPCLOCK_END, 0, 3000), AUDIOKIT_OK);
    clockEnd->setPaused(false);
    std::vector<float> out = kit.Render(4);
    EXPECT_NE(out[2 * 2999], 0.0f);
    for (size_t i = 3000; i < 4096; ++i)
        ASSERT_EQ(out[2 * i], 0.0f) << i;
    bool playing = true;
    ASSERT_EQ(clockEnd->isPlaying(&playing), AUDIOKIT_OK);
    EXPECT_FALSE(playing);
    // update() retires the ended channel before the second half begins.
    kit.system->update();

    // An end after 50 ms of playing: 2400 frames at 48 kHz, counted from the channel's start.
    AudioKitChannel* msEnd = kit.Play(sound, true);
    // For this type the first word carries milliseconds: 50 · 48 = 2400 frames.
    ASSERT_EQ(msEnd->setDelay(AUDIOKIT_DELAYTYPE_END_MS, 50, 0), AUDIOKIT_OK);
    // Four blocks have already moved the clock to 4096, so this start is frame 100 of the next
    // capture, and the channel sounds from frame 100 to 2499.
    ASSERT_EQ(msEnd->setDelay(AUDIOKIT_DELAYTYPE_DSPCLOCK_START, 0, 4096 + 100), AUDIOKIT_OK);
    msEnd->setPaused(false);
    out = kit.Render(4);
    EXPECT_NE(out[2 * (100 + 2399)], 0.0f);
    for (size_t i = 100 + 2400; i < 4096; ++i)
        ASSERT_EQ(out[2 * i], 0.0f) << i;
}

// An uninterrupted render of 8 blocks is the yardstick. The second system plays 3 blocks, pauses
// for 2 and plays 5 more; with the silent blocks left out, the two must be equal in every sample,
// so resuming may neither skip, repeat nor fade.
TEST(AudioKitMix, PauseFreezesAndResumeContinuesAtTheSameSample)
{
    AUDIOKIT_REQUIRE_SOX();
    OfflineKit whole;
    whole.Play(whole.Open(Signals::Get().sine440));
    const std::vector<float> reference = whole.Render(8);

    OfflineKit kit;
    AudioKitChannel* channel = kit.Play(kit.Open(Signals::Get().sine440));
    std::vector<float> played = kit.Render(3);
    ASSERT_EQ(channel->setPaused(true), AUDIOKIT_OK);
    unsigned int before = 0, during = 0;
    channel->getPosition(&before, AUDIOKIT_TIMEUNIT_PCM);
    const std::vector<float> silence = kit.Render(2);
    channel->getPosition(&during, AUDIOKIT_TIMEUNIT_PCM);
    EXPECT_EQ(before, 3u * 1024);
    EXPECT_EQ(during, before);
    for (float v : silence)
        ASSERT_EQ(v, 0.0f);
    ASSERT_EQ(channel->setPaused(false), AUDIOKIT_OK);
    const std::vector<float> rest = kit.Render(5);
    played.insert(played.end(), rest.begin(), rest.end());
    EXPECT_EQ(played, reference);
}

TEST(AudioKitMix, LoopsRepeatSampleExact)
{
    AUDIOKIT_REQUIRE_SOX();
    for (float pitch : {1.0f, 0.5f})
    {
        SCOPED_TRACE(pitch);
        OfflineKit kit;
        AudioKitSound* sound = kit.Open(Signals::Get().sine440, AUDIOKIT_CREATESAMPLE | AUDIOKIT_LOOP_NORMAL);
        // Both points are inclusive, so 1000 to 4999 is a loop of 4000 frames.
        ASSERT_EQ(sound->setLoopPoints(1000, AUDIOKIT_TIMEUNIT_PCM, 4999, AUDIOKIT_TIMEUNIT_PCM), AUDIOKIT_OK);
        // The last frame of the sound is 47999, so an end of 48000 is refused, as is the empty
        // span on the next line. Both refusals must leave the points set above untouched, or the
        // period checked below would change.
        EXPECT_EQ(sound->setLoopPoints(10, AUDIOKIT_TIMEUNIT_PCM, 48000, AUDIOKIT_TIMEUNIT_PCM), AUDIOKIT_ERR_INVALID_PARAM);
        EXPECT_EQ(sound->setLoopPoints(20, AUDIOKIT_TIMEUNIT_PCM, 20, AUDIOKIT_TIMEUNIT_PCM), AUDIOKIT_ERR_INVALID_PARAM);
        AudioKitChannel* channel = kit.Play(sound, true);
        channel->setFrequency(48000.0f * pitch);
        channel->setPaused(false);
        const std::vector<float> out = kit.Render(40);
        // One loop lasts 4000 source frames; its output frames repeat once the start is whole.
        const size_t period = static_cast<size_t>(4000 / pitch);
        // The first pass runs through source frames 0 to 4999 before it wraps; the 2 steps past
        // the seam. At pitch 0.5 that makes 10002 with a period of 8000, so the comparison ends at
        // frame 26002 of the 40960 rendered.
        const size_t first = static_cast<size_t>(5000 / pitch) + 2;
        for (size_t i = 0; i < period; ++i)
            ASSERT_EQ(out[2 * (first + i)], out[2 * (first + period + i)]) << i;
        bool playing = false;
        channel->isPlaying(&playing);
        EXPECT_TRUE(playing);
    }
}
} // namespace
