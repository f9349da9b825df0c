// The shell's video player on generated YUV4MPEG2 files: readiness in both orders, errors of
// malformed movies, remote movies, seeking, texture frames that follow the player clock, the end
// of the movie, the volume before readiness and the aspect-fill check.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "Tests/Support/MesaGLTestEnvironment.h"
#include "Classes/ContextAutoRestore.h"
#include "Classes/Ondrel/VideoPlayer.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Tests/Classes/DisplayTestSupport.h"
#include "Tests/Support/WWWTestServer.h"

namespace
{
// Player time in seconds, moved by hand: playback advances when a test assigns a new value and
// stands still otherwise, so the frame checks do not depend on the machine's speed.
double g_VideoTestClock = 0.0;
double VideoTestClock()
{
    return g_VideoTestClock;
}

// A movie of `frames` frames of w × h at `fps`; frame i has luma 16 + 20 i and neutral chroma.
std::string MakeY4M(int w, int h, int frames, int fps = 10, const char* chroma = "C420jpeg")
{
    std::string movie = "YUV4MPEG2 W" + std::to_string(w) + " H" + std::to_string(h) + " F" + std::to_string(fps) + ":1 Ip A1:1 " + chroma + "\n";
    const size_t luma = static_cast<size_t>(w) * h;
    // The two chroma planes are full size for C444; otherwise each is halved both ways and rounded
    // up, so that odd sizes keep their last column and row. An 8 x 4 picture has 32 luma bytes and
    // 4 x 2 = 8 bytes in each chroma plane.
    const size_t chromaSize = std::string(chroma) == "C444" ? luma : static_cast<size_t>((w + 1) / 2) * ((h + 1) / 2);
    for (int i = 0; i < frames; ++i)
    {
        movie += "FRAME\n";
        // The value is cut to one byte. Frame 2 has 16 + 40 = 56, but frame 12 would have 256 and
        // wrap to 0, so luma tells frames apart only in short movies. The test that reads pixels
        // uses three frames.
        movie += std::string(luma, static_cast<char>(16 + 20 * i));
        // Both chroma planes at once; 128 is the zero point of each, which makes the picture grey.
        movie += std::string(2 * chromaSize, static_cast<char>(128));
    }
    return movie;
}

// Counts the calls instead of setting flags, so that tests can also see a report that came twice.
// The null check matters because some failures are reported without an error object.
struct RecordingVideoDelegate : VideoPlayerDelegate
{
    void OnPlayerReady() override { ++ready; }
    void OnPlayerDidFinishPlayingVideo() override { ++finished; }
    void OnPlayerError(NSError* error) override
    {
        ++errors;
        lastErrorWasNull = error == nullptr;
    }
    int ready = 0;
    int finished = 0;
    int errors = 0;
    bool lastErrorWasNull = false;
};

class VideoPlayerTest : public DisplayFixture
{
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        g_VideoTestClock = 0.0;
        // The clock belongs to AVPlayer as a whole and not to one player, so it is set before a
        // test makes its first player.
        AVPlayer::SetClock(&VideoTestClock);
        VideoPlayer::ResetAudioRouteChangedFlag();
    }
    void TearDown() override
    {
        // These switches are shared by the whole process. They are put back here and not in the
        // tests, because a failed ASSERT leaves a test early and the next one would inherit them.
        AVPlayer::SetClock(nullptr);
        AVAssetReader::SetRefuseOutputsForTesting(false);
        AVURLAsset::SetUnplayableForTesting(false);
        VideoPlayer::ResetAudioRouteChangedFlag();
        DisplayFixture::TearDown();
    }
    // A player of the file, turned until it is ready or failed.
    NSRef<VideoPlayer> Load(const std::string& url)
    {
        NSRef<VideoPlayer> player = MakeNSRef<VideoPlayer>();
        // The delegate is set before loading starts, so no report can be missed. The wait looks at
        // running counts: a test that loads a second time must clear the delegate first, or the
        // wait would end at once on the old count.
        player->SetDelegate(&delegate);
        EXPECT_TRUE(player->LoadVideo(NSURL::URLWithString(url).Get()));
        // Loading finishes on the main run loop, so the loop has to be turned here for any report
        // to arrive. A failed load ends the wait too, and the caller checks which of the two it
        // was.
        EXPECT_TRUE(TurnMainLoopUntil([&] { return delegate.ready > 0 || delegate.errors > 0; }));
        return player;
    }
    // Writing under a name that was used before replaces that file, while a player loaded earlier
    // keeps its own state.
    std::string FileURL(const std::string& name, const std::string& contents)
    {
        folder.Write(name, contents);
        return NSURL::FileURLWithPath(folder / name)->AbsoluteString();
    }

    TemporaryFolder folder;
    RecordingVideoDelegate delegate;
};
} // namespace

TEST_F(VideoPlayerTest, ReadinessNeedsBothObservationsInEitherOrder)
{
    // Feeds the observations in by hand, without loading a movie. The last argument says which one
    // it is: 1 for the item's status and 2 for the player's current item.
    for (bool statusFirst : {true, false})
    {
        RecordingVideoDelegate told;
        NSRef<VideoPlayer> player = MakeNSRef<VideoPlayer>();
        player->SetDelegate(&told);
        // A current item counts as soon as it is an object that is not null, so the player itself
        // can stand in for one here.
        const NSKeyValueChange ready{PropertyListValue::Integer(AVPlayerItemStatusReadyToPlay)};
        const NSKeyValueChange item{PropertyListValue::Object(NSRef<NSObject>(player.Get()))};
        player->ObserveValueForKeyPath(statusFirst ? "status" : "currentItem", nullptr, statusFirst ? ready : item, statusFirst ? 1 : 2);
        EXPECT_EQ(told.ready, 0);
        EXPECT_FALSE(player->ReadyToPlay());
        player->ObserveValueForKeyPath(statusFirst ? "currentItem" : "status", nullptr, statusFirst ? item : ready, statusFirst ? 2 : 1);
        EXPECT_EQ(told.ready, 1);
        EXPECT_TRUE(player->ReadyToPlay());
        player->ObserveValueForKeyPath("status", nullptr, ready, 1);
        EXPECT_EQ(told.ready, 2) << "a repeated ready status is told again";
        // The delegate is a local of this pass, so the player lets go of it before it ends.
        player->SetDelegate(nullptr);
    }
    // A null current item is no item.
    RecordingVideoDelegate told;
    NSRef<VideoPlayer> player = MakeNSRef<VideoPlayer>();
    player->SetDelegate(&told);
    player->ObserveValueForKeyPath("currentItem", nullptr, NSKeyValueChange{}, 2);
    // The integer 1 is AVPlayerItemStatusReadyToPlay, so the status half is satisfied and the
    // missing item alone holds readiness back.
    player->ObserveValueForKeyPath("status", nullptr, NSKeyValueChange{PropertyListValue::Integer(1)}, 1);
    EXPECT_EQ(told.ready, 0);
    player->SetDelegate(nullptr);
}

TEST_F(VideoPlayerTest, AFileMovieLoadsWithItsSizeAndDuration)
{
    NSRef<VideoPlayer> player = Load(FileURL("movie.y4m", MakeY4M(64, 36, 10)));
    ASSERT_EQ(delegate.ready, 1);
    EXPECT_EQ(player->VideoSize().width, 64.0);
    EXPECT_EQ(player->VideoSize().height, 36.0);
    // Ten frames at the default 10 frames a second.
    EXPECT_FLOAT_EQ(player->DurationSeconds(), 1.0f);
    EXPECT_TRUE(AVAudioSession::SharedInstance()->IsActive());
    EXPECT_FALSE(player->Player()->AllowsExternalPlayback());
    EXPECT_TRUE(VideoPlayer::CanPlayToTexture(NSURL::URLWithString(FileURL("movie.y4m", MakeY4M(2, 2, 1))).Get()));
    // No server runs here: the answer has to come from the kind of URL, without a request.
    EXPECT_FALSE(VideoPlayer::CanPlayToTexture(NSURL::URLWithString("http://127.0.0.1/movie.y4m").Get()));
    player->UnloadPlayer();
    EXPECT_FALSE(player->ReadyToPlay());
    EXPECT_EQ(player->VideoSize().width, 0.0);
}

TEST_F(VideoPlayerTest, MalformedMoviesReportAPrepareAssetError)
{
    // A frame of 8 x 8 holds 64 luma and 32 chroma bytes. Cutting 10 off the end leaves the second
    // frame with 86 of its 96, so the first frame is whole and the error is found in the last one.
    std::string truncated = MakeY4M(8, 8, 2);
    truncated.resize(truncated.size() - 10);
    std::string badMarker = MakeY4M(8, 8, 2);
    // Damages the first marker without changing its length, so all the data behind it stays where
    // it was.
    badMarker.replace(badMarker.find("FRAME"), 5, "FRAMX");
    struct Row
    {
        const char* name;
        std::string contents;
        const char* reason;
    };
    // The "large" and "chroma" rows have no frames either, yet they expect their own reasons: the
    // header is judged before the frames are counted. A width of 0 is reported like a missing one,
    // and 4097 is one past the limit.
    const Row rows[] = {
        {"header", "YUV4MPEG3 W8 H8 F10:1\n", "not a YUV4MPEG2 stream"},
        {"marker", badMarker, "malformed frame marker"},
        {"size", "YUV4MPEG2 W0 H8 F10:1\nFRAME\n", "missing width or height"},
        {"beyond", truncated, "a frame runs past the end of the file"},
        {"large", "YUV4MPEG2 W4097 H8 F10:1\n", "the picture is larger than 4096 x 4096"},
        {"chroma", "YUV4MPEG2 W8 H8 F10:1 Cmono\n", "unsupported colour format Cmono"},
        {"empty", "YUV4MPEG2 W8 H8 F10:1\n", "the movie has no frames"},
    };
    for (const Row& row : rows)
    {
        // Clears the counts of the row before, which Load's wait would otherwise take for this
        // row's result.
        delegate = RecordingVideoDelegate();
        testing::internal::CaptureStdout();
        NSRef<VideoPlayer> player = Load(FileURL(std::string(row.name) + ".y4m", row.contents));
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(delegate.errors, 1) << row.name;
        EXPECT_FALSE(delegate.lastErrorWasNull) << row.name;
        // Two lines are printed after the prefix, the error's general description and then its
        // reason. Comparing the whole text also shows that nothing else was printed.
        EXPECT_EQ(printed, std::string("[prepareAsset]Error: The operation could not be completed\n") + row.reason + "\n") << row.name;
        player->SetDelegate(nullptr);
    }
}

TEST_F(VideoPlayerTest, AnUnplayableItemIsReported)
{
    // Set before loading, because the check is made while the asset is prepared. The movie itself
    // is well formed, so the switch is the sole cause of the error.
    AVURLAsset::SetUnplayableForTesting(true);
    testing::internal::CaptureStdout();
    NSRef<VideoPlayer> player = Load(FileURL("unplayable.y4m", MakeY4M(4, 4, 2)));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[prepareAsset]Error: Item cannot be played\n");
    EXPECT_EQ(delegate.errors, 1);
    EXPECT_EQ(delegate.ready, 0);
    EXPECT_FALSE(player->ReadyToPlay());
    player->SetDelegate(nullptr);
}

TEST_F(VideoPlayerTest, ARemoteMoviePlaysToAViewButNotToATexture)
{
    folder.Write("remote.y4m", MakeY4M(16, 16, 3));
    WWWTestServer::Options options;
    options.root = folder.path;
    WWWTestServer server(options);
    ASSERT_TRUE(server.Running());
    NSRef<VideoPlayer> player = Load(server.URL("/files/remote.y4m"));
    ASSERT_EQ(delegate.ready, 1);
    NSRef<VideoPlayerView> view = MakeNSRef<VideoPlayerView>();
    EXPECT_TRUE(player->PlayToView(view.Get()));
    EXPECT_EQ(view->Player(), player->Player());
    EXPECT_TRUE(player->IsPlaying());
    testing::internal::CaptureStdout();
    EXPECT_FALSE(player->PlayToTexture());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[prepareReader]Error: non-file url. no video to texture.\n");
    // This refusal comes with a null error, unlike the malformed movies, which pass an error
    // object.
    EXPECT_TRUE(delegate.lastErrorWasNull);
    // The failed attempt at a texture must not spoil the player: it can still play.
    EXPECT_TRUE(player->PlayVideoPlayer());
    player->SetDelegate(nullptr);
}

TEST_F(VideoPlayerTest, SeekingGoesToWholeSecondsAndTheVolumeWaitsForReadiness)
{
    NSRef<VideoPlayer> player = MakeNSRef<VideoPlayer>();
    EXPECT_FALSE(player->SetAudioVolume(0.5f));
    // Fifty frames at 10 a second make 5 seconds, so the seek to 2.7 below lands inside the movie.
    player = Load(FileURL("long.y4m", MakeY4M(4, 4, 50)));
    ASSERT_EQ(delegate.ready, 1);
    player->SeekTo(2.7f);
    const CMTime now = player->Player()->CurrentTime();
    // A CMTime is value / timescale seconds, so a remainder of 0 means a whole second. The check
    // leaves open whether 2.7 goes down to 2 or up to 3.
    EXPECT_EQ(now.value % now.timescale, 0) << CMTimeGetSeconds(now);
    EXPECT_TRUE(player->SetAudioVolume(0.5f));
    ASSERT_NE(player->Player()->CurrentItem()->AudioMix(), nullptr);
    EXPECT_TRUE(player->Player()->CurrentItem()->AudioMix()->inputParameters.empty()) << "movies have no sound";
    player->SetDelegate(nullptr);
}

TEST_F(VideoPlayerTest, TextureFramesFollowThePlayerClockUntilTheEnd)
{
    ONDREL_EXPECT_GL_CONTEXT(Select(apiOpenGLES3));
    DisplayConnection* main = MakeMainDisplay(320.0, 180.0, 1.0);
    ASSERT_NE(main, nullptr);
    RenderingSurfaceParams params;
    main->RecreateSurface(params);
    ContextAutoRestore restore(GetMainDisplayGLESContext());

    NSRef<VideoPlayer> player = Load(FileURL("frames.y4m", MakeY4M(8, 4, 3)));
    ASSERT_EQ(delegate.ready, 1);
    EXPECT_EQ(player->CurFrameTexture(), 0u) << "no reader before playing to a texture";
    ASSERT_TRUE(player->PlayToTexture());

    // The texture's first pixel, read back through a framebuffer.
    auto firstPixel = [](uintptr_t texture) {
        // OpenGL ES cannot read a texture back directly, so it is attached to a temporary
        // framebuffer for the read. Deleting that framebuffer while it is bound puts the binding
        // back to 0.
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, static_cast<GLuint>(texture), 0);
        uint8_t rgba[4] = {};
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        glDeleteFramebuffers(1, &framebuffer);
        return std::vector<int>(rgba, rgba + 4);
    };
    // Luma 16 + 20 i through the studio-range matrix.
    auto grey = [](int frame) { return (298 * 20 * frame + 128) >> 8; };

    // At 0.05 s the reader has gone past frame 0 to the first frame after the player time.
    const uint64_t readsBefore = AVAssetReaderTrackOutput::SampleBuffersCopied();
    // The frames stand at 0, 0.1 and 0.2 s. At 0.05 the reader takes frame 0, finds it is not past
    // the player time, and takes frame 1: two reads, and the pixel is (5960 + 128) >> 8 = 23.
    g_VideoTestClock = 0.05;
    const uintptr_t first = player->CurFrameTexture();
    ASSERT_NE(first, 0u);
    EXPECT_EQ(firstPixel(first), (std::vector<int>{grey(1), grey(1), grey(1), 255}));
    const uint64_t readsAfterFirst = AVAssetReaderTrackOutput::SampleBuffersCopied();
    EXPECT_EQ(readsAfterFirst - readsBefore, 2u);
    EXPECT_EQ(player->CurFrameTexture(), first);
    EXPECT_EQ(AVAssetReaderTrackOutput::SampleBuffersCopied(), readsAfterFirst) << "the same player time reads nothing";
    EXPECT_EQ(player->VideoSize().width, 8.0);

    // Frame 1 at 0.1 s is now behind the player time, so the reader moves on to frame 2 at 0.2 s,
    // with the grey (11920 + 128) >> 8 = 47.
    g_VideoTestClock = 0.15;
    const uintptr_t second = player->CurFrameTexture();
    ASSERT_NE(second, 0u);
    EXPECT_EQ(firstPixel(second), (std::vector<int>{grey(2), grey(2), grey(2), 255}));

    // Past the last frame the reader runs dry: no texture, the sampling state is released.
    g_VideoTestClock = 5.0;
    // Asked twice, because the first call runs into the end and releases the sampling state, and a
    // later call has to cope with that state being gone.
    EXPECT_EQ(player->CurFrameTexture(), 0u);
    EXPECT_EQ(player->CurFrameTexture(), 0u);
    player->UnloadPlayer();
    player->SetDelegate(nullptr);
}

TEST_F(VideoPlayerTest, ReaderFailuresStopAfterTheirReport)
{
    const std::string url = FileURL("gone.y4m", MakeY4M(4, 4, 2));
    NSRef<VideoPlayer> player = Load(url);
    ASSERT_EQ(delegate.ready, 1);
    // The movie goes after it was loaded, so the player is ready and the failure comes when the
    // reader opens the file for itself.
    std::remove((folder / "gone.y4m").c_str());
    testing::internal::CaptureStdout();
    EXPECT_FALSE(player->PlayToTexture());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
        "[prepareReader]Error: The operation could not be completed\nthe movie file cannot be read\n");
    EXPECT_EQ(delegate.errors, 1);
    EXPECT_FALSE(player->IsPlaying());

    // With the file back, the reader gets past opening it and reaches the next step that can fail,
    // adding its output.
    folder.Write("gone.y4m", MakeY4M(4, 4, 2));
    AVAssetReader::SetRefuseOutputsForTesting(true);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(player->PlayToTexture());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[prepareReader]Error: canAddOutput returned false\n");
    player->SetDelegate(nullptr);
}

TEST_F(VideoPlayerTest, AspectFillOnlyForTheScreensShape)
{
    struct Row
    {
        CGSize video;
        CGSize screen;
        bool fill;
    };
    // 1920 / 1080 is 1.7778 and 1334 / 750 is 1.7787, so the shapes need to be close and not
    // exactly equal. The size does not matter, as 1280 x 720 shows, but a portrait movie at 0.5625
    // does not match a landscape screen. A zero width or height on either side gives false.
    const Row rows[] = {
        {{1920, 1080}, {1334, 750}, true},
        {{1280, 720}, {1920, 1080}, true},
        {{640, 480}, {1920, 1080}, false},
        {{1080, 1920}, {1920, 1080}, false},
        {{0, 1080}, {1920, 1080}, false},
        {{1920, 1080}, {1920, 0}, false},
        {{1920, 0}, {1920, 1080}, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(VideoPlayer::CheckScalingModeAspectFill(row.video, row.screen), row.fill)
            << row.video.width << "x" << row.video.height << " on " << row.screen.width << "x" << row.screen.height;
}
