// The video media loader over the AVFoundation stand-in and FFmpeg, on clips made by ffmpeg at
// test time: opening (file regions, URLs, the private scheme), the state table (play, pause and
// loop before readiness), frames against ffmpeg's own decode, seeking and stepping, the rate
// table with its composition rescale, end notifications, errors, and the sound taps.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Modules/Audio/Public/VideoAudioData.h"
#include "Modules/Audio/Public/video/AVFoundationMediaLoader.h"
#include "Modules/Audio/Public/video/VideoDataProvider.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/MediaToolbox/MTAudioProcessingTap.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Support/ScriptingTestHarness.h"
#include "Tests/Support/VideoTestClips.h"
#include "Tests/Support/WWWTestServer.h"

namespace
{
// One decoded BGRA frame takes four bytes a pixel, so 14,400 pixels make 57,600 bytes. The frame
// comparisons below tolerate kClipPixels / 200, which is 72 differing pixels.
constexpr size_t kClipPixels = 160 * 90;
// The time the players run on, in seconds. It moves when a test adds to it, so the real time spent
// turning the run loop does not advance playback.
double g_Clock = 0.0;
double TestClock()
{
    return g_Clock;
}

// What the three callbacks record. Loaders made by one fixture share a single instance, so the
// counts add up over loaders until a test assigns a fresh Events().
struct Events
{
    int ready = 0;
    int errors = 0;
    int reachedEnd = 0;
    std::string lastError;
};

// The target must be the Events pointer registered with the callback, since the cast is unchecked.
// The text is copied into a std::string, so it can be read after the message has gone.
void OnError(void* target, const core::string& message)
{
    auto* events = static_cast<Events*>(target);
    ++events->errors;
    events->lastError = message.c_str();
}
void OnReady(void* target)
{
    ++static_cast<Events*>(target)->ready;
}
void OnEnd(void* target)
{
    ++static_cast<Events*>(target)->reachedEnd;
}

class MediaLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMainThreadID();
        // A file system that already exists is left in place. The flag is set before the assertion
        // below because gtest runs TearDown even when SetUp fails, and TearDown destroys what was
        // created here and nothing else.
        m_OwnsFileSystem = GetFileSystemPtr() == nullptr;
        if (m_OwnsFileSystem)
            CreateFileSystem();
        // The clock is a global and would otherwise keep the value an earlier test left in it.
        g_Clock = 0.0;
        AVPlayer::SetClock(&TestClock);
        std::string error;
        m_Clip = VideoTestClipPath(VideoTestClip::kMP4, &error);
        ASSERT_FALSE(m_Clip.empty()) << error;
        m_Priv.playback = &m_Playback;
    }
    void TearDown() override
    {
        // Each loader is stopped and closed while the fixture still holds its reference and while
        // m_Priv, m_Playback and m_Events, which it was given pointers to, are alive.
        for (NSRef<AVFoundationMediaLoader>& loader : m_Loaders)
        {
            loader->StopOutput();
            loader->Close();
        }
        m_Loaders.clear();
        // The condition is never true, so this turns the run loop for about 0.05 s and its result
        // is ignored. Work already queued by the loaders gets to run before the clock and the file
        // system go away.
        Pump([] { return false; }, 0.05);
        AVPlayer::SetClock(nullptr);
        if (m_OwnsFileSystem)
            DestroyFileSystem();
    }

    // Makes a loader that the fixture keeps alive until TearDown. The returned reference is to the
    // loader itself and not to the vector's element, so it stays valid when a later call makes the
    // vector grow. m_Priv is shared, and its loader pointer moves to the newest one.
    AVFoundationMediaLoader& NewLoader(bool splitAlpha = false)
    {
        m_Loaders.push_back(MakeNSRef<AVFoundationMediaLoader>(&m_Priv, splitAlpha));
        AVFoundationMediaLoader& loader = *m_Loaders.back();
        m_Priv.loader = &loader;
        loader.SetErrorCallback(&OnError, &m_Events);
        loader.SetReadyCallback(&OnReady, &m_Events);
        loader.SetReachedEndCallback(&OnEnd, &m_Events);
        return loader;
    }
    // Turns the main run loop until the condition holds (at most `limit` seconds).
    static bool Pump(const std::function<bool()>& condition, double limit = 10.0)
    {
        // The limit is measured in real time, apart from g_Clock, so a test whose playback clock
        // stands still can still time out.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
        // The condition is tested before the deadline: one that already holds returns without
        // turning the loop, and one fulfilled by the last turn still counts.
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            NSRunLoop::Main().RunOnce(NSDefaultRunLoopMode, NSRunLoop::Main().Now() + 0.005);
        }
        return true;
    }
    // Opens the whole clip (offset 0, size 0) and waits for readiness. The checks are EXPECT
    // because gtest's fatal assertions need a function that returns void, so a failure here is
    // recorded and the caller carries on.
    AVFoundationMediaLoader& ReadyLoader()
    {
        AVFoundationMediaLoader& loader = NewLoader();
        EXPECT_TRUE(loader.OpenWithFile(core::string(m_Clip.c_str()), 0, 0));
        EXPECT_TRUE(Pump([&] { return loader.IsReady(); }));
        return loader;
    }
    // The index of the frame a pixel buffer shows, by comparing it with ffmpeg's frames.
    int64_t FrameOf(CVPixelBuffer* buffer)
    {
        // The reference decode is made on the first call and kept for the rest of the test.
        if (m_Reference.empty())
        {
            EXPECT_TRUE(DecodeReferenceFrames(m_Clip, m_Reference));
        }
        // The two negative results tell failures apart: -1 means there was no buffer at all, -2 a
        // buffer that matches no reference frame.
        if (buffer == nullptr)
            return -1;
        // Frame i starts at byte i × 57,600, so frame 12 starts at 691,200. The first frame with
        // at most 72 pixels off by more than the tolerance of 2 is taken, so the answer is exact
        // as long as neighbouring frames differ by more than that.
        for (size_t i = 0; i * kClipPixels * 4 < m_Reference.size(); ++i)
            if (CompareBGRA(m_Reference.data() + i * kClipPixels * 4, buffer->BaseAddress(), kClipPixels, 2).pixelsBeyond <= kClipPixels / 200)
                return static_cast<int64_t>(i);
        return -2;
    }

    bool m_OwnsFileSystem = false;
    std::string m_Clip;
    std::vector<uint8_t> m_Reference;
    AVFoundationVideoPlayback m_Playback;
    PlayerPriv m_Priv;
    Events m_Events;
    // Declared last and so destroyed first, ahead of the playback, the owner and the events that
    // the loaders point to.
    std::vector<NSRef<AVFoundationMediaLoader>> m_Loaders;
};
} // namespace

TEST_F(MediaLoaderTest, AFileRegionBecomesReadyWithTheClipsProperties)
{
    const std::string clip = ReadVideoTestFile(m_Clip);
    // The clip sits between 4,096 filler bytes and four trailing ones, so reading it correctly
    // depends on both the offset and the size. The process id keeps test processes running side by
    // side from sharing the file.
    const std::string embedded = WriteVideoTestFile("loader-embedded-" + std::to_string(::getpid()) + ".bin", std::string(4096, 'q') + clip + "tail");
    // The first case passes size 0 to take the whole file, the second gives the exact region of
    // the embedded clip.
    for (const auto& [path, offset, size] : {std::tuple{m_Clip, uint64_t{0}, uint64_t{0}}, std::tuple{embedded, uint64_t{4096}, uint64_t{clip.size()}}})
    {
        AVFoundationMediaLoader& loader = NewLoader();
        EXPECT_EQ(loader.GetTimeScale(), 1000000000);
        EXPECT_EQ(loader.GetWidth(), 0u);
        // The count is static and runs on across loaders, so the check further down looks for
        // growth and not for a fixed number.
        const uint64_t readsBefore = VideoDataFileProvider::ReadCount();
        ASSERT_TRUE(loader.OpenWithFile(core::string(path.c_str()), offset, size));
        EXPECT_TRUE(loader.IsInitialized());
        EXPECT_EQ(loader.Asset()->URL()->Scheme(), "ondrelvideo");
        ASSERT_TRUE(Pump([&] { return loader.IsReady(); })) << path;
        EXPECT_EQ(loader.GetWidth(), 160u);
        EXPECT_EQ(loader.GetHeight(), 90u);
        EXPECT_DOUBLE_EQ(loader.GetFrameRate(), 25.0);
        // The container's duration may differ from two seconds by up to one frame, which is 0.04 s
        // at 25 frames a second.
        EXPECT_NEAR(loader.GetDuration(), 2.0, 1.0 / 25.0);
        EXPECT_EQ(loader.GetPixelFormat(), 0u);
        EXPECT_EQ(loader.GetCompositionRateMultiplier(), 1);
        EXPECT_EQ(loader.GetReadChunkSize(), 131072u) << "a small clip's frames are far below 128 KiB";
        // Every byte came from the provider, through the private scheme.
        EXPECT_GT(VideoDataFileProvider::ReadCount(), readsBefore);
        // 12/25 is 0.48 s, the start of frame 12. Finding that frame in the embedded file too
        // shows that sample positions are resolved relative to the region.
        NSRef<CVPixelBuffer> frame = loader.CopyPixelBufferForItemTime(CMTimeMake(12, 25));
        EXPECT_EQ(FrameOf(frame.Get()), 12);
    }
    // One for each pass of the loop, as both loaders report into the same events.
    EXPECT_EQ(m_Events.ready, 2);
    EXPECT_EQ(m_Events.errors, 0);
    // Split alpha: half the width, and pixel format 1 even though the clip is opaque.
    AVFoundationMediaLoader& split = NewLoader(true);
    ASSERT_TRUE(split.OpenWithFile(core::string(m_Clip.c_str()), 0, 0));
    ASSERT_TRUE(Pump([&] { return split.IsReady(); }));
    EXPECT_EQ(split.GetWidth(), 80u);
    EXPECT_EQ(split.GetPixelFormat(), 1u);
}

TEST_F(MediaLoaderTest, FramesMatchFFmpegsDecodeAndFollowSeeksStepsAndLoops)
{
    AVFoundationMediaLoader& loader = ReadyLoader();
    std::vector<uint8_t> reference;
    ASSERT_TRUE(DecodeReferenceFrames(m_Clip, reference));
    // The first frame, one in the middle and the last: at 25 frames a second a two-second clip
    // holds frames 0 to 49.
    for (int64_t index : {0, 12, 49})
    {
        NSRef<CVPixelBuffer> frame = loader.CopyPixelBufferForItemTime(CMTimeMake(index, 25));
        ASSERT_TRUE(frame) << index;
        EXPECT_EQ(frame->PixelFormat(), kCVPixelFormatType_32BGRA);
        const FrameDifference difference = CompareBGRA(reference.data() + static_cast<size_t>(index) * kClipPixels * 4, frame->BaseAddress(), kClipPixels, 2);
        EXPECT_LE(difference.pixelsBeyond, kClipPixels / 200) << index;
    }
    // Frame 49 was handed out by the last pass of the loop, so asking again for the same time
    // yields null.
    EXPECT_FALSE(loader.CopyPixelBufferForItemTime(CMTimeMake(49, 25))) << "no new frame at the same time";

    // The seek must land on the exact frame, hence the zero tolerances checked next: 1 s × 25 is
    // frame 25.
    loader.SeekTo(CMTimeMake(1, 1));
    EXPECT_EQ(loader.Player()->LastToleranceBefore().value, 0);
    EXPECT_EQ(loader.Player()->LastToleranceAfter().value, 0);
    EXPECT_EQ(FrameOf(loader.CopyPixelBufferForItemTime(loader.GetCurrentTime()).Get()), 25);
    ASSERT_TRUE(loader.CanStep());
    // One step moves by a single frame, to 26/25 = 1.04 s. That is the time the stall warning
    // below has to print.
    loader.StepForwards();
    EXPECT_EQ(FrameOf(loader.CopyPixelBufferForItemTime(loader.GetCurrentTime()).Get()), 26);
    // A stall warns once and seeks to where the clip is.
    {
        ScriptingTestHarness::LogEntryCapture log;
        NSNotificationCenter::DefaultCenter().PostNotification(AVPlayerItemPlaybackStalledNotification, loader.PlayerItem());
        EXPECT_EQ(log.Count("Video playback stalled at 1.04s. Forcing resume."), 1u);
        EXPECT_EQ(CMTimeCompare(loader.GetPendingSeekTime(), loader.GetCurrentTime()), 0);
    }

    // Looping: the end seeks back to the start and tells the owner.
    loader.SetLoop(true);
    // With looping on, the player must not pause itself at the end, or the seek back to the start
    // would leave it standing still.
    EXPECT_EQ(loader.Player()->ActionAtItemEnd(), AVPlayerActionAtItemEndNone);
    loader.Play();
    // From 1.04 s this carries the clock far past the two-second end. The clock then stands still,
    // so after the loop's seek the time stays near zero however long the pump takes.
    g_Clock += 5.0;
    ASSERT_TRUE(Pump([&] { return m_Events.reachedEnd == 1; }));
    EXPECT_LT(CMTimeGetSeconds(loader.GetCurrentTime()), 0.5);
    EXPECT_EQ(FrameOf(loader.CopyPixelBufferForItemTime(kCMTimeZero).Get()), 0);
    EXPECT_TRUE(loader.IsPlaying());
}

TEST_F(MediaLoaderTest, PlayPauseAndLoopBeforeReadiness)
{
    AVFoundationMediaLoader& loader = NewLoader();
    ASSERT_TRUE(loader.OpenWithFile(core::string(m_Clip.c_str()), 0, 0));
    // Two requests made too early are treated differently: the loop setting is dropped, while the
    // play is remembered and carried out on readiness.
    loader.SetLoop(true);
    EXPECT_FALSE(loader.GetLoop()) << "no effect before readiness";
    loader.Play();
    EXPECT_TRUE(loader.ShouldStartPlaying());
    ASSERT_TRUE(Pump([&] { return loader.IsReady(); }));
    EXPECT_TRUE(loader.IsPlaying()) << "the play asked for before readiness starts once the output is configured";
    EXPECT_FLOAT_EQ(loader.Player()->Rate(), 1.0f);
    // Readiness does not bring the dropped loop setting back, so the player still pauses at the
    // end.
    EXPECT_EQ(loader.Player()->ActionAtItemEnd(), AVPlayerActionAtItemEndPause);

    AVFoundationMediaLoader& paused = NewLoader();
    ASSERT_TRUE(paused.OpenWithFile(core::string(m_Clip.c_str()), 0, 0));
    paused.Play();
    // The pause cancels the remembered play, so readiness leaves the player at rate 0.
    paused.Pause();
    ASSERT_TRUE(Pump([&] { return paused.IsReady(); }));
    EXPECT_FALSE(paused.IsPlaying());
    EXPECT_EQ(paused.Player()->Rate(), 0.0f);
}

TEST_F(MediaLoaderTest, RatesBeyondThePlayersRescaleTheComposition)
{
    AVFoundationMediaLoader& loader = ReadyLoader();
    loader.SeekTo(CMTimeMake(1, 2));
    // The pending seek time turns invalid once the seek has completed. Waiting for it keeps this
    // seek from mixing with those of the rescales below.
    ASSERT_TRUE(Pump([&] { return !CMTimeIsValid(loader.GetPendingSeekTime()); }));
    loader.Play();
    struct Case
    {
        float rate;
        int32_t multiplier;
        float playerRate;
    };
    // The player's rate is the requested one divided by the multiplier: 3.0 / 4 is 0.75 and -8.0 /
    // 8 is -1.0. In both cases the multiplier is the smallest power of two that keeps the player
    // within ±1, as 2 would leave 1.5 and 4 would leave -2.
    for (const Case& c : {Case{3.0f, 4, 0.75f}, Case{-8.0f, 8, -1.0f}})
    {
        // Each case starts from the unscaled composition.
        loader.SetPlaybackRate(1.0f);
        // In the second pass this undoes the factor 4 of the first, which is itself a rescale with
        // its own seek. It has to finish before the seek to 0.5 s is made.
        ASSERT_TRUE(Pump([&] { return !loader.IsChangingCompositionRateMultiplier(); }));
        loader.SeekTo(CMTimeMake(1, 2));
        ASSERT_TRUE(Pump([&] { return !CMTimeIsValid(loader.GetPendingSeekTime()); }));
        ASSERT_EQ(loader.GetCompositionRateMultiplier(), 1);
        loader.SetPlaybackRate(c.rate);
        EXPECT_EQ(loader.GetCompositionRateMultiplier(), c.multiplier) << c.rate;
        EXPECT_TRUE(loader.IsChangingCompositionRateMultiplier()) << c.rate;
        EXPECT_FLOAT_EQ(loader.Player()->Rate(), c.playerRate) << c.rate;
        // The tolerance lies on the side the playing direction leaves behind.
        const double tolerance = std::fabs(c.rate) * 0.5 / c.multiplier;
        // At 3.0 the tolerance is 3.0 × 0.5 / 4 = 0.375 s, allowed after the target and not before
        // it. At -8.0 it is 8 × 0.5 / 8 = 0.5 s, allowed before the target and not after it.
        EXPECT_NEAR(CMTimeGetSeconds(loader.Player()->LastToleranceBefore()), c.rate > 0 ? 0.0 : tolerance, 1e-9) << c.rate;
        EXPECT_NEAR(CMTimeGetSeconds(loader.Player()->LastToleranceAfter()), c.rate < 0 ? 0.0 : tolerance, 1e-9) << c.rate;
        // While the rescale's seek is pending the time is the pending seek's, and an end
        // notification is not the clip's end.
        g_Clock += 0.2;
        EXPECT_EQ(CMTimeCompare(loader.GetCurrentTime(), loader.GetPendingSeekTime()), 0);
        // The clock has moved by 0.2 s, but the reported time stays at the 0.5 s where the rescale
        // began.
        EXPECT_NEAR(CMTimeGetSeconds(loader.GetCurrentTime()), 0.5, 1e-6);
        // Looping is on so that an end accepted by mistake would show, as a count in reachedEnd
        // and a seek to the start.
        loader.SetLoop(true);
        NSNotificationCenter::DefaultCenter().PostNotification(AVPlayerItemDidPlayToEndTimeNotification, loader.PlayerItem());
        ASSERT_TRUE(Pump([&] { return !loader.IsChangingCompositionRateMultiplier(); })) << c.rate;
        EXPECT_EQ(m_Events.reachedEnd, 0);
        EXPECT_FLOAT_EQ(loader.Player()->Rate(), c.playerRate) << "the rate applied again after the seek keeps its multiplier";
        EXPECT_EQ(loader.GetCompositionRateMultiplier(), c.multiplier);
    }
    // The first pass's reset to 1.0 adds no scaling, since the multiplier is 1 already.
    EXPECT_EQ(loader.Composition()->ScaleCount(), 2 + 3) << "two at preparation, then 1 to 4, 4 to 1 and 1 to 8";
}

TEST_F(MediaLoaderTest, URLsChooseTheirKeysAndPaths)
{
    ScriptingTestHarness::LogEntryCapture log;
    // A file path with a backslash, written with the file scheme in capitals.
    const std::string folder = VideoTestClipFolder();
    AVFoundationMediaLoader& file = NewLoader();
    ASSERT_TRUE(file.OpenWithURL(core::string(("FILE://" + m_Clip).c_str())));
    EXPECT_EQ(file.Asset()->URL()->FilePath(), m_Clip);
    // A local file also loads its duration before it is ready. The remote clip further down waits
    // for the tracks and playable keys alone.
    EXPECT_EQ(file.LoadingKeys(), (std::vector<std::string>{"tracks", "playable", "duration"}));
    ASSERT_TRUE(Pump([&] { return file.IsReady(); }));
    EXPECT_FALSE(file.Open(NSURL::FileURLWithPath(m_Clip).Get())) << "a second open fails";
    EXPECT_TRUE(file.IsReady()) << "and leaves the loader alone";

    AVFoundationMediaLoader& slashed = NewLoader();
    // The literal holds one backslash, so the path names a file that does not exist. Opening
    // therefore ends in an error callback, which is what the test waits for instead of the return
    // value.
    const std::string backslashed = folder + "\\clip.mp4";
    slashed.OpenWithURL(core::string(backslashed.c_str()));
    EXPECT_EQ(log.Count("contains '\\' which is explicitly forbidden by RFC 2396"), 1u);
    // A file path keeps the text as it was given: the backslash stays part of the file's name.
    ASSERT_TRUE(Pump([&] { return m_Events.errors == 1; }));
    EXPECT_NE(m_Events.lastError.find("%5Cclip.mp4"), std::string::npos) << m_Events.lastError;
    // The expected error is cleared so that the remote clip can be checked for having none.
    m_Events = Events();

    WWWTestServer::Options options;
    options.root = folder;
    WWWTestServer server(options);
    ASSERT_TRUE(server.Running());
    AVFoundationMediaLoader& remote = NewLoader();
    ASSERT_TRUE(remote.OpenWithURL(core::string(server.URL("/files/clip.mp4").c_str())));
    EXPECT_EQ(remote.LoadingKeys(), (std::vector<std::string>{"tracks", "playable"}));
    ASSERT_TRUE(Pump([&] { return remote.IsReady(); }));
    EXPECT_EQ(remote.GetWidth(), 160u);
    EXPECT_EQ(m_Events.errors, 0) << m_Events.lastError;
}

TEST_F(MediaLoaderTest, BadClipsReportAnErrorOnTheMainThreadAndAFailedStatus)
{
    const std::string clip = ReadVideoTestFile(m_Clip);
    const std::string pid = std::to_string(::getpid());
    std::string damaged = clip;
    // The replacement is as long as what it covers, so the rest of the file keeps its offsets and
    // just the start is unreadable.
    damaged.replace(0, 64, std::string(64, '\x07'));
    // The video's sample entry (in the first sample description) renamed to a codec no decoder knows.
    std::string unknownCodec = clip;
    const size_t descriptions = unknownCodec.find("stsd");
    ASSERT_NE(descriptions, std::string::npos);
    // The clip may have been encoded as either of two codecs, so both entry names are tried. The
    // search begins at the sample description, which passes over the same four letters earlier in
    // the file.
    const size_t entry = unknownCodec.find("avc1", descriptions) != std::string::npos ? unknownCodec.find("avc1", descriptions)
                                                                                       : unknownCodec.find("mp4v", descriptions);
    ASSERT_NE(entry, std::string::npos);
    // Four letters replace four, so the box sizes stay right and the codec name is the one thing
    // wrong.
    unknownCodec.replace(entry, 4, "zzzz");
    struct Case
    {
        std::string path;
        const char* why;
    };
    for (const Case& c : {Case{WriteVideoTestFile("loader-text-" + pid + ".txt", "just some words\n"), "a text file"},
             Case{WriteVideoTestFile("loader-cut-" + pid + ".mp4", clip.substr(0, clip.size() / 2)), "a truncated file"},
             Case{WriteVideoTestFile("loader-damaged-" + pid + ".mp4", damaged), "a corrupt header"},
             Case{WriteVideoTestFile("loader-codec-" + pid + ".mp4", unknownCodec), "an unsupported codec"}})
    {
        m_Events = Events();
        AVFoundationMediaLoader& loader = NewLoader();
        // Opening succeeds for all four files because the region itself is valid. What is wrong
        // with the content comes out during loading and arrives through the run loop.
        ASSERT_TRUE(loader.OpenWithFile(core::string(c.path.c_str()), 0, 0)) << c.why;
        ASSERT_TRUE(Pump([&] { return m_Events.errors > 0; })) << c.why;
        EXPECT_EQ(m_Events.errors, 1) << c.why;
        EXPECT_NE(m_Events.lastError.find("Player failed to load \"ondrelvideo://"), std::string::npos) << m_Events.lastError;
        EXPECT_EQ(loader.GetStatus(), 2) << c.why;
        EXPECT_FALSE(loader.IsReady());
    }
    // A region outside the file fails at once, closed, with the failed status.
    ScriptingTestHarness::LogEntryCapture log;
    AVFoundationMediaLoader& outside = NewLoader();
    // The offset lies one byte past the end of the file, so this fails before any loading starts
    // and leaves no provider behind.
    EXPECT_FALSE(outside.OpenWithFile(core::string(m_Clip.c_str()), clip.size() + 1, 0));
    EXPECT_EQ(outside.GetStatus(), 2);
    EXPECT_EQ(outside.DataProvider(), nullptr);
    EXPECT_FALSE(outside.OpenWithURL(core::string()));
}

TEST_F(MediaLoaderTest, DirectAudioVolumesAndMutes)
{
    // The outputs are set up before the loader opens, because they decide whether a track gets a
    // tap, plays directly or is disabled.
    m_Playback.m_AudioOutputs.resize(1);
    m_Playback.m_AudioOutputs[0].enabled = true; // no source: the track plays directly
    AVFoundationMediaLoader& loader = ReadyLoader();
    EXPECT_EQ(loader.GetNumAudioTracks(), 1u);
    EXPECT_EQ(loader.GetNumAudioChannels(0), 1u);
    // The clip has one audio track, so index 1 is out of range. Such an index yields harmless
    // defaults: no channels, volume 0 and not muted.
    EXPECT_EQ(loader.GetNumAudioChannels(1), 0u);
    EXPECT_EQ(loader.AudioTaps()[0], nullptr);
    EXPECT_FLOAT_EQ(loader.GetDirectAudioVolume(0), 1.0f);
    EXPECT_EQ(loader.GetDirectAudioVolume(1), 0.0f);
    EXPECT_FALSE(loader.GetDirectAudioMute(1));
    loader.SetDirectAudioVolume(0.5f, 0);
    AVAudioMix* mix = loader.PlayerItem()->AudioMix();
    ASSERT_EQ(mix->inputParameters.size(), 1u);
    EXPECT_FLOAT_EQ(mix->inputParameters[0]->volume, 0.5f);
    loader.SetDirectAudioVolume(0.5f, 0);
    // The comparison is by pointer: an unchanged volume must keep the very same mix object
    // installed.
    EXPECT_EQ(loader.PlayerItem()->AudioMix(), mix) << "the same volume changes nothing";
    loader.SetDirectAudioMute(true, 0);
    EXPECT_TRUE(loader.GetDirectAudioMute(0));
    // Muting sets the mix's volume to 0 but keeps the chosen 0.5 aside, which unmuting then
    // restores. The mix is fetched again after each change, as a change may install a new one.
    EXPECT_FLOAT_EQ(loader.PlayerItem()->AudioMix()->inputParameters[0]->volume, 0.0f);
    loader.SetDirectAudioMute(false, 0);
    EXPECT_FLOAT_EQ(loader.PlayerItem()->AudioMix()->inputParameters[0]->volume, 0.5f);

    // A disabled track gets no tap and is disabled in the item.
    m_Playback.m_AudioOutputs[0].enabled = false;
    AVFoundationMediaLoader& off = ReadyLoader();
    EXPECT_EQ(off.AudioTaps()[0], nullptr);
    EXPECT_EQ(off.GetDirectAudioVolume(0), 0.0f);
    for (AVPlayerItemTrack* track : off.PlayerItem()->Tracks())
        if (track->AssetTrack()->MediaType() == AVMediaTypeAudio)
        {
            EXPECT_FALSE(track->IsEnabled());
        }
}

TEST(MediaLoaderTimes, CompositionTimesAndReadChunkSizes)
{
    struct TimeCase
    {
        CMTime time;
        int32_t multiplier;
        CMTime expected;
    };
    // 3/2 by 4 becomes 3/8 by multiplying the timescale. For 5/1000000000 that would give
    // 4,000,000,000, more than an int32_t holds, so the time is divided in seconds and the
    // timescale stays. A multiplier of 0 gives an invalid time for zero and an infinity of the
    // matching sign otherwise.
    for (const TimeCase& c : {TimeCase{CMTimeMake(3, 2), 4, CMTimeMake(3, 8)}, TimeCase{CMTimeMake(5, 1000000000), 4, CMTimeMakeWithSeconds(5e-9 / 4, 1000000000)},
             TimeCase{CMTimeMake(0, 1), 0, kCMTimeInvalid}, TimeCase{CMTimeMake(7, 1), 0, kCMTimePositiveInfinity},
             TimeCase{CMTimeMake(-7, 1), 0, kCMTimeNegativeInfinity}, TimeCase{kCMTimeInvalid, 0, kCMTimeInvalid}})
    {
        const CMTime got = AVFoundationMediaLoader::ToCompositionTime(c.time, c.multiplier);
        // The fields are compared one by one, since CMTimeCompare would also accept an equal time
        // in another form, such as 6/16 for 3/8.
        EXPECT_EQ(got.value, c.expected.value) << c.time.value << "/" << c.time.timescale << " by " << c.multiplier;
        EXPECT_EQ(got.timescale, c.expected.timescale) << c.time.value << "/" << c.time.timescale << " by " << c.multiplier;
        EXPECT_EQ(got.flags, c.expected.flags) << c.time.value << "/" << c.time.timescale << " by " << c.multiplier;
    }
    // One frame's bits, as a byte count, rounded to the nearer power of two (the larger on a tie)
    // and kept between 128 KiB and 16 MiB.
    struct ChunkCase
    {
        double dataRate;
        double frameRate;
        uint64_t chunk;
    };
    // The tie lies at 196,608, halfway between 131,072 and 262,144: it goes up and 196,607 goes
    // down. 1e12 / 25 is 4e10 and is cut to 16 MiB, 1000 / 25 is 40 and is raised to 128 KiB. A
    // data rate or frame rate of 0 gives the minimum too.
    for (const ChunkCase& c : {ChunkCase{300000.0 * 25, 25, 262144}, ChunkCase{196608.0 * 25, 25, 262144}, ChunkCase{196607.0 * 25, 25, 131072},
             ChunkCase{1e12, 25, 16777216}, ChunkCase{1000, 25, 131072}, ChunkCase{0, 25, 131072}, ChunkCase{1e6, 0, 131072}})
        EXPECT_EQ(AVFoundationMediaLoader::ReadChunkSizeFor(c.dataRate, c.frameRate), c.chunk) << c.dataRate;
}
