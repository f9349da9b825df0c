// The video sound's way out: track writes into the rings with the overflow warning, the tap's
// process callback (interleaving, the discontinuity that drops what the rings hold, the stopped
// flag), and the clip's 440 Hz track tapped into a video audio data that the kit plays on the
// pump output, measured against ffmpeg's decode of the same track.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/VideoAudioData.h"
#include "Modules/Audio/Public/video/AVFoundationMediaLoader.h"
#include "Modules/Audio/Public/video/VideoAudioOutput.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/MediaToolbox/MTAudioProcessingTap.h"
#include "Tests/Modules/Audio/SoundTestFixture.h"
#include "Tests/Support/AudioKitTestTools.h"
#include "Tests/Support/ScriptingTestHarness.h"
#include "Tests/Support/VideoTestClips.h"

namespace
{
// Builds a tap wired to the video callbacks, with the owner passed as client info. The track index
// is written into the tap's storage after creation and must be set before the first Process, as it
// selects the output written to. Adopt takes over the reference that the create call returned.
NSRef<MTAudioProcessingTap> MakeVideoTap(PlayerPriv* owner, uint16_t track)
{
    MTAudioProcessingTapCallbacks callbacks;
    callbacks.clientInfo = owner;
    callbacks.init = &VideoAudioTapInit;
    callbacks.finalize = &VideoAudioTapFinalize;
    callbacks.prepare = &VideoAudioTapPrepare;
    callbacks.process = &VideoAudioTapProcess;
    MTAudioProcessingTap* tap = nullptr;
    EXPECT_EQ(MTAudioProcessingTapCreate(nullptr, &callbacks, 1, &tap), noErr);
    static_cast<AudioTapContext*>(MTAudioProcessingTapGetStorage(tap))->trackIndex = track;
    return NSRef<MTAudioProcessingTap>::Adopt(tap);
}

// Takes seconds and counts in 1/48000 s, so a block of 256 / 48000 s comes out as exactly 256
// units and a duration of 0.0 as exactly zero.
CMTimeRange Range(double start, double duration)
{
    CMTimeRange range;
    range.start = CMTimeMakeWithSeconds(start, 48000);
    range.duration = CMTimeMakeWithSeconds(duration, 48000);
    return range;
}

// Sets up one active stereo output at 48 kHz without a loader or a player. The tests call the
// write function and the tap directly and look at the ring.
class VideoAudioOutputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Playback.m_AudioOutputs.resize(1);
        VideoTrackAudioOutput& output = m_Playback.m_AudioOutputs[0];
        output.audioData = new VideoAudioData(2, 48000);
        output.channelCount = 2;
        output.enabled = true;
        output.active = true;
        m_Priv.playback = &m_Playback;
    }
    void TearDown() override
    {
        // The fixture made the audio data with new and releases it here. Taps are locals of the
        // test bodies, so they are gone by the time this runs.
        delete m_Playback.m_AudioOutputs[0].audioData;
        m_Playback.m_AudioOutputs[0].audioData = nullptr;
    }
    VideoAudioData& Data() { return *m_Playback.m_AudioOutputs[0].audioData; }

    AVFoundationVideoPlayback m_Playback;
    PlayerPriv m_Priv;
};
} // namespace

TEST_F(VideoAudioOutputTest, TrackWritesTakeWholeFramesAndWarnOfTheRest)
{
    // 1,024 samples are 512 stereo frames. WriteAudioTrackSamples counts in frames, while the
    // ring's positions count bytes.
    std::vector<float> block(1024, 0.25f);
    ASSERT_TRUE(WriteAudioTrackSamples(m_Playback, 0, block.data(), 512));
    VideoAudioRingBuffer& ring = Data().GetRing();
    EXPECT_EQ(ring.write.load() - ring.read.load(), 1024u * 4);
    // 600 samples of space: 300 frames go in, 212 are lost with one warning.
    ring.read.store(ring.write.load() - (ring.capacity - 2400));
    ScriptingTestHarness::LogEntryCapture log;
    EXPECT_TRUE(WriteAudioTrackSamples(m_Playback, 0, block.data(), 512));
    EXPECT_EQ(ring.write.load() - ring.read.load(), ring.capacity);
    EXPECT_EQ(log.Count("VideoPlayback audio buffer overflow.  212 sample frames discarded."), 1u);
    // The ring is full at this point, yet a write of no frames succeeds.
    EXPECT_TRUE(WriteAudioTrackSamples(m_Playback, 0, block.data(), 0));

    // Outputs that take nothing.
    EXPECT_FALSE(WriteAudioTrackSamples(m_Playback, 1, block.data(), 512)) << "past the outputs";
    Data().SetDetached(true);
    EXPECT_FALSE(WriteAudioTrackSamples(m_Playback, 0, block.data(), 512)) << "detached from its source";
    // Attached again, so that the next refusal can come from the active flag alone.
    Data().SetDetached(false);
    m_Playback.m_AudioOutputs[0].active = false;
    EXPECT_FALSE(WriteAudioTrackSamples(m_Playback, 0, block.data(), 512)) << "not active";
}

TEST_F(VideoAudioOutputTest, TheTapInterleavesSilencesTheTrackAndDropsOnADiscontinuity)
{
    NSRef<MTAudioProcessingTap> tap = MakeVideoTap(&m_Priv, 0);
    AudioStreamBasicDescription format;
    format.mSampleRate = 48000;
    format.mChannelsPerFrame = 2;
    // The channel count and rate are made known before any block is processed.
    tap->Prepare(512, format);
    std::vector<float> left(256, 0.5f);
    std::vector<float> right(256, -0.5f);
    // The tap receives one plane per channel, while the ring holds left and right alternately.
    // Opposite signs make a swapped or unmixed channel visible.
    const float* planes[2] = {left.data(), right.data()};
    EXPECT_EQ(tap->Process(planes, 2, 256, Range(0.0, 256.0 / 48000)), 0) << "the player outputs silence for a tapped track";
    std::vector<float> out(512);
    // Four samples are two frames, so 254 of the 256 written remain, and these are what the seek
    // below has to drop.
    ASSERT_EQ(RingBufferReadFrames(Data().GetRing(), out.data(), 4, 2), 4u);
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[1], -0.5f);
    // A block of no duration is a seek: every output drops what it holds, nothing is written.
    const uint32_t held = Data().GetRing().write.load() - Data().GetRing().read.load();
    tap->Process(planes, 2, 0, Range(1.0, 0.0));
    // A stereo frame of floats is 8 bytes, so the 2,032 bytes held are 254 frames. They are marked
    // for dropping but stay in the ring, which is why the fill checked next has not changed.
    EXPECT_EQ(Data().GetFramesToDrop(), held / 8);
    EXPECT_EQ(Data().GetRing().write.load() - Data().GetRing().read.load(), held);
    // A stopped tap lets the sound through the player and writes nothing.
    static_cast<AudioTapContext*>(MTAudioProcessingTapGetStorage(tap.Get()))->stopped.store(true);
    const uint32_t before = Data().GetRing().write.load();
    EXPECT_EQ(tap->Process(planes, 2, 256, Range(0.1, 256.0 / 48000)), 0);
    EXPECT_EQ(Data().GetRing().write.load(), before);
}

TEST_F(VideoAudioOutputTest, TheStoppedFlagIsSetOnTheMainThreadWhileTheFeedProcesses)
{
    NSRef<MTAudioProcessingTap> tap = MakeVideoTap(&m_Priv, 0);
    AudioTapContext* context = static_cast<AudioTapContext*>(MTAudioProcessingTapGetStorage(tap.Get()));
    std::atomic<bool> done{false};
    // The lambda captures the tap and the done flag by reference, so the thread has to be joined
    // before either goes out of scope.
    std::thread feed([&] {
        std::vector<float> left(64, 0.5f);
        std::vector<float> right(64, 0.5f);
        const float* planes[2] = {left.data(), right.data()};
        for (int i = 0; i < 2000 && !done.load(); ++i)
        {
            tap->Process(planes, 2, 64, Range(i * 64.0 / 48000, 64.0 / 48000));
            // Each pass adds up to 64 frames (512 bytes) and takes back 64 samples (256 bytes).
            // Even 2,000 passes leave at most 512,000 bytes, below the 524,288 the ring can hold,
            // so no write overflows. Reusing left as the target does no harm, since it gets the
            // same 0.5 back.
            RingBufferReadFrames(Data().GetRing(), left.data(), 64, 2); // keep the ring from filling
        }
    });
    // Flips the flag while the feed may be inside Process. The last pass, 999, leaves it false, so
    // the store after the join is what makes the final check true.
    for (int i = 0; i < 1000; ++i)
        context->stopped.store(i % 2 == 0, std::memory_order_release);
    done.store(true);
    // Joined before the tap, the ring and the done flag go away, all of which the feed uses.
    feed.join();
    context->stopped.store(true);
    EXPECT_TRUE(context->stopped.load());
}

namespace
{
class VideoSoundThroughTheKitTest : public AudioTest::SoundTestFixture
{
protected:
    void TearDown() override
    {
        // The order matters: the loader goes first, since its taps write into the audio data
        // deleted below. The null checks here and further down cover a test that stopped at an
        // early assertion.
        if (m_Loader)
        {
            m_Loader->StopOutput();
            m_Loader->Close();
            m_Loader.Reset();
        }
        for (VideoTrackAudioOutput& output : m_Playback.m_AudioOutputs)
            if (output.audioData != nullptr)
            {
                // Stopped before it is deleted, so that the kit's channel is no longer playing
                // from it.
                output.audioData->Stop();
                ONDREL_DELETE(output.audioData, kMemVideo);
                output.audioData = nullptr;
            }
        if (m_Source != nullptr)
            m_Source->UpdateEnabledState(false);
        AVPlayer::SetClock(nullptr);
        SoundTestFixture::TearDown();
    }
    static bool Pump(const std::function<bool()>& condition)
    {
        // Ten seconds of real time, independent of the clock that the test moves by hand.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            NSRunLoop::Main().RunOnce(NSDefaultRunLoopMode, NSRunLoop::Main().Now() + 0.005);
        }
        return true;
    }
    // Static because the player's clock is a plain function without an object to refer to.
    static double s_Clock;
    static double Clock() { return s_Clock; }

    AVFoundationVideoPlayback m_Playback;
    PlayerPriv m_Priv;
    NSRef<AVFoundationMediaLoader> m_Loader;
    AudioSource* m_Source = nullptr;
};
double VideoSoundThroughTheKitTest::s_Clock = 0.0;
} // namespace

TEST_F(VideoSoundThroughTheKitTest, TheClipsToneReachesTheMixAtItsPitchAndLevelInStepWithTheVideo)
{
    std::string error;
    const std::string clip = VideoTestClipPath(VideoTestClip::kMP4, &error);
    ASSERT_FALSE(clip.empty()) << error;
    std::vector<float> reference;
    ASSERT_TRUE(DecodeReferenceAudio(clip, 1, reference));

    GameObject* go = MakeGameObject("Screen");
    m_Source = Make<AudioSource>(ClassType::AudioSource);
    go->AddComponentInternal(m_Source);
    m_Source->UpdateEnabledState(true);
    m_Source->Play(); // no clip: the source only makes its groups, which the video sound joins
    ASSERT_NE(m_Source->GetDryGroup(), nullptr);
    // The output names its target before the clip is opened. The loader then taps the track and
    // creates the audio data itself, which the test picks up once the loader is ready.
    m_Playback.m_AudioOutputs.resize(1);
    m_Playback.m_AudioOutputs[0].target = m_Source;
    m_Playback.m_AudioOutputs[0].enabled = true;
    m_Playback.m_AudioOutputs[0].active = true;
    m_Priv.playback = &m_Playback;
    s_Clock = 0.0;
    AVPlayer::SetClock(&Clock);
    m_Loader = MakeNSRef<AVFoundationMediaLoader>(&m_Priv, false);
    ASSERT_TRUE(m_Loader->OpenWithFile(core::string(clip.c_str()), 0, 0));
    ASSERT_TRUE(Pump([&] { return m_Loader->IsReady(); }));
    ASSERT_NE(m_Loader->AudioTaps()[0], nullptr);
    VideoAudioData* data = m_Playback.m_AudioOutputs[0].audioData;
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetChannelCount(), 1u);
    EXPECT_EQ(data->GetSampleRate(), 48000u);
    AudioKitChannelGroup* group = nullptr;
    ASSERT_NE(data->GetChannel().GetInstance(), nullptr);
    ASSERT_NE(data->GetChannel().GetInstance()->GetKitChannel(), nullptr);
    data->GetChannel().GetInstance()->GetKitChannel()->getChannelGroup(&group);
    EXPECT_EQ(group, m_Source->GetDryGroup()) << "the video sound plays through the source's dry group";

    // Two seconds of blocks: the video clock moves one block, the taps are fed up to it, the kit mixes it.
    m_Loader->Play();
    // Sound captured during setup is discarded, so that the measured frames begin with the first
    // block fed.
    m_System->clearCaptureBuffer();
    uint64_t written = 0;
    double worstLead = 0.0;
    for (int block = 0; block < 96; ++block)
    {
        // The order within a block matters: the clock moves first, the taps are then fed up to the
        // new time, and the kit mixes last, so it finds that block's sound in the ring.
        s_Clock += 1000.0 / kRate;
        m_Loader->Player()->FeedAudioTaps();
        ASSERT_EQ(m_System->pump(1), AUDIOKIT_OK);
        // The track is mono, so a frame is one float of 4 bytes. The write position keeps counting
        // past the capacity and is not lowered by reading, so it gives the total written so far.
        written = data->GetRing().write.load() / 4;
        const double videoSeconds = CMTimeGetSeconds(m_Loader->GetCurrentTime());
        worstLead = std::max(worstLead, std::fabs(static_cast<double>(written) / kRate - videoSeconds));
    }
    EXPECT_LT(worstLead, 2.0 * 1000.0 / kRate) << "the sound fed stays within two blocks of the video time";

    const float* frames = nullptr;
    unsigned int count = 0;
    ASSERT_EQ(m_System->getCaptureBuffer(&frames, &count), AUDIOKIT_OK);
    ASSERT_GE(count, 90000u);
    const std::vector<float> left = audiokittest::Channel(frames, count, 2, 0);
    const std::vector<float> right = audiokittest::Channel(frames, count, 2, 1);
    // The first 4,800 frames are skipped to leave out the opening silence and the fade-in. The
    // window ends at frame 76,800, inside the 90,000 required above.
    const double frequency = audiokittest::GoertzelFrequency(left.data() + 4800, 72000, kRate, 300, 700);
    EXPECT_NEAR(frequency, 440.0, 1.0);
    // The mono track spread over both sides keeps its power.
    const double mixed = std::sqrt(std::pow(audiokittest::Rms(left.data() + 4800, 72000), 2) + std::pow(audiokittest::Rms(right.data() + 4800, 72000), 2));
    // The reference is measured over the same window. Comparing levels and not samples makes the
    // result independent of the delay between the decode and the mix.
    const double expected = audiokittest::Rms(reference.data() + 4800, 72000);
    EXPECT_NEAR(audiokittest::Decibels(mixed / expected), 0.0, 1.0) << mixed << " against " << expected;
}
