// Full-screen playback over a root view of 320 x 180 points: the engine's pause and resume, the
// movie started on the next turn, cancel-on-touch with scripted touches, the audio route, aspect
// fill, unplayable movies, and the AVKit controller's orientations, status bar and presentation.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "Classes/Ondrel/FullScreenVideoPlayer.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/UIKit/TouchSources.h"
#include "Tests/Classes/ShellFixture.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"

namespace
{
// A controller with a window, a root view and a root controller, without the launch around them.
class FullScreenTestController : public OndrelAppController
{
public:
    void Install(CGSize size)
    {
        _window = MakeNSRef<UIWindow>(CGRect{{0, 0}, size});
        _rootView = MakeNSRef<UIView>(CGRect{{0, 0}, size});
        _rootController = MakeNSRef<FullScreenRootController>();
        _rootController->SetView(_rootView.Get());
        _window->SetRootViewController(_rootController.Get());
        _window->MakeKeyAndVisible();
    }
    class FullScreenRootController : public UIViewController
    {
    public:
        // One orientation bit, value 8. The AVKit test expects the same value from the player's
        // controller, which shows that it was taken from the game's root controller.
        uint64_t SupportedInterfaceOrientations() const override { return 1u << 3; }
        bool PrefersStatusBarHidden() const override { return true; }
    };
};

// Builds a two-frame Y4M clip: a header line, then for each frame the word FRAME and w * h * 3
// bytes, because 4:4:4 stores three planes of full size. A 32 x 18 movie has 1728 bytes per frame,
// and at 10 frames per second it lasts 0.2 seconds.
std::string MakeFullScreenMovie(int w, int h)
{
    std::string movie = "YUV4MPEG2 W" + std::to_string(w) + " H" + std::to_string(h) + " F10:1 C444\n";
    for (int i = 0; i < 2; ++i)
        movie += "FRAME\n" + std::string(static_cast<size_t>(w) * h * 3, static_cast<char>(100));
    return movie;
}

class FullScreenVideoTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        controller = OndrelAppController::Create<FullScreenTestController>();
        // The cast holds because the line above created exactly this type. Install must run before
        // any playback, since it makes the root view and the window that the movies are shown in.
        static_cast<FullScreenTestController&>(*controller).Install(CGSize{320, 180});
    }
    void TearDown() override
    {
        // Touch sources and playback state are reached without an object, so they would outlive
        // the fixture and leak into the next test if they were not reset here.
        TouchSources::Reset();
        ResetFullScreenVideoState();
        ShellFixture::TearDown();
    }
    OndrelAppController& App() { return static_cast<OndrelAppController&>(*controller); }
    std::string Movie(const std::string& name, int w, int h)
    {
        folder.Write(name, MakeFullScreenMovie(w, h));
        return folder / name;
    }
    // Delivers a finger going down and no matching end, so the touch stays open until
    // TouchSources::Reset. That is why the loop in the first test resets before its next round.
    static void TouchDown(double x, double y)
    {
        ScriptedTouch touch;
        touch.id = 1;
        touch.phase = UITouchPhaseBegan;
        touch.point = CGPoint{x, y};
        TouchSources::Deliver(touch);
    }
    bool Traced(const std::string& line) const { return std::find(engine.trace.begin(), engine.trace.end(), line) != engine.trace.end(); }

    TemporaryFolder folder;
};
} // namespace

TEST_F(FullScreenVideoTest, MediaPlayerPausesTheEngineAndACancellingTouchEndsIt)
{
    for (bool cancelOnTouch : {true, false})
    {
        // The trace is compared as a whole below and its resume lines are counted, so nothing from
        // the previous round may remain.
        engine.trace.clear();
        NSRef<MPVideoPlayback> playback = MakeNSRef<MPVideoPlayback>();
        SetCurrentMPVideoPlayback(playback.Get());
        playback->InitAndPlay(NSURL::FileURLWithPath(Movie("wide.y4m", 32, 18)).Get(), UIColor::BlackColor(), 2, 1, cancelOnTouch);
        // Checked before any run loop turn: the engine is paused inside InitAndPlay itself, while
        // the player does not exist yet.
        EXPECT_TRUE(engine.paused);
        EXPECT_EQ(engine.trace, std::vector<std::string>{"OndrelPause 1"});
        EXPECT_EQ(playback->MoviePlayer(), nullptr) << "the movie starts on the next turn";
        ASSERT_TRUE(TurnMainLoopUntil([&] { return playback->MoviePlayer() != nullptr; }));
        MPMoviePlayerController* player = playback->MoviePlayer();
        EXPECT_EQ(player->View()->Superview(), App().RootView());
        EXPECT_EQ(player->View()->Frame().size.width, 320.0);
        EXPECT_EQ(player->ControlStyle(), 2);
        EXPECT_EQ(player->BackgroundView()->BackgroundColor(), UIColor::BlackColor());
        EXPECT_TRUE(IsFullScreenVideoPlaying());

        TouchDown(100, 100);
        // With the flag true, the touch alone must drop the player, end the playing state and
        // resume the engine; with it false, all three stay as they were. Comparing with the flag
        // covers both rounds.
        EXPECT_EQ(playback->MoviePlayer() == nullptr, cancelOnTouch);
        EXPECT_EQ(IsFullScreenVideoPlaying(), !cancelOnTouch);
        EXPECT_EQ(engine.paused, !cancelOnTouch);
        TouchSources::Reset();
        // In the cancelling round the touch has already ended the playback, so these calls come
        // after the end. The count of one resume line below proves that repeated ends do not
        // resume the engine again.
        playback->Finish();
        playback->Finish(); // twice is harmless
        EXPECT_FALSE(engine.paused);
        EXPECT_TRUE(App().RootView()->Subviews().empty());
        EXPECT_EQ(std::count(engine.trace.begin(), engine.trace.end(), "OndrelPause 0"), 1);
    }
}

TEST_F(FullScreenVideoTest, MediaPlayerFollowsTheRouteTheShapeAndUnplayableMovies)
{
    struct Row
    {
        int w, h;
        int64_t scaling;
    };
    // Both rows ask for aspect fit. 32 x 18 is 16:9 like the 320 x 180 view, so the playback
    // switches to fill; 32 x 24 is 4:3 and keeps the fit.
    for (const Row& row : {Row{32, 18, MPMovieScalingModeAspectFill}, Row{32, 24, MPMovieScalingModeAspectFit}})
    {
        NSRef<MPVideoPlayback> playback = MakeNSRef<MPVideoPlayback>();
        playback->InitAndPlay(NSURL::FileURLWithPath(Movie("shape.y4m", row.w, row.h)).Get(), UIColor::BlackColor(), 0,
            MPMovieScalingModeAspectFit, false);
        // A player alone is not enough: its source type stays 0 until the movie has been looked
        // at, and the scaling is decided from the movie's size.
        ASSERT_TRUE(TurnMainLoopUntil([&] { return playback->MoviePlayer() && playback->MoviePlayer()->MovieSourceType() != 0; }));
        NSRunLoop::Main().RunOnce(NSDefaultRunLoopMode, NSRunLoop::Main().Now()); // the size notifications
        EXPECT_EQ(playback->MoviePlayer()->ScalingMode(), row.scaling) << row.w << "x" << row.h;
        // Paused first, so that the playing state after the notification can be credited to the
        // handling of the route change.
        playback->MoviePlayer()->Pause();
        NSNotificationCenter::DefaultCenter().PostNotification(AVAudioSessionRouteChangeNotification, nullptr);
        EXPECT_EQ(playback->MoviePlayer()->PlaybackState(), MPMoviePlaybackStatePlaying);
        playback->Finish();
    }
    // A movie without media types ends the playback.
    {
        NSRef<MPVideoPlayback> silent = MakeNSRef<MPVideoPlayback>();
        SetCurrentMPVideoPlayback(silent.Get());
        silent->InitAndPlay(NSURL::FileURLWithPath(Movie("none.y4m", 32, 18)).Get(), UIColor::BlackColor(), 0, 1, false);
        ASSERT_TRUE(TurnMainLoopUntil([&] { return silent->MoviePlayer() && silent->MoviePlayer()->MovieSourceType() != 0; }));
        NSRunLoop::Main().RunOnce(NSDefaultRunLoopMode, NSRunLoop::Main().Now());
        ASSERT_TRUE(IsFullScreenVideoPlaying());
        MPMoviePlayerController* player = silent->MoviePlayer();
        // The source and the size stay valid and the media mask alone becomes none, so the mask is
        // the one reason to end. It is set before the notification is posted because the handler
        // reads it then.
        player->SetMovieFacts(MPMovieSourceTypeFile, MPMovieMediaTypeMaskNone, player->NaturalSize());
        NSNotificationCenter::DefaultCenter().PostNotification(MPMovieMediaTypesAvailableNotification, player);
        // The playback has let go of its player by now, so the checks ask the playback and leave
        // the raw pointer above alone.
        EXPECT_FALSE(IsFullScreenVideoPlaying());
        EXPECT_EQ(silent->MoviePlayer(), nullptr);
        EXPECT_FALSE(engine.paused);
    }
    // A movie that cannot be read has an unknown source: the playback ends by itself.
    NSRef<MPVideoPlayback> broken = MakeNSRef<MPVideoPlayback>();
    SetCurrentMPVideoPlayback(broken.Get());
    broken->InitAndPlay(NSURL::FileURLWithPath(folder / "missing.y4m").Get(), UIColor::BlackColor(), 0, 1, false);
    ASSERT_TRUE(TurnMainLoopUntil([&] { return !IsFullScreenVideoPlaying(); }));
    // Finish is not called in this case, so the resume has to come from the playback ending
    // itself.
    EXPECT_FALSE(engine.paused);
    EXPECT_EQ(broken->MoviePlayer(), nullptr);
}

TEST_F(FullScreenVideoTest, AVKitControllerFollowsTheGameAndIsPresentedWhenReady)
{
    ASSERT_TRUE(AVKitVideoPlayback::IsSupported());
    NSRef<AVKitVideoPlayback> playback = MakeNSRef<AVKitVideoPlayback>();
    SetCurrentAVKitVideoPlayback(playback.Get());
    playback->InitAndPlay(NSURL::FileURLWithPath(Movie("avkit.y4m", 64, 36)).Get(), UIColor::WhiteColor(), false,
        AVLayerVideoGravityResizeAspect, true);
    EXPECT_TRUE(engine.paused);
    // The second operand rejects a match of two null pointers, which would otherwise count as
    // presented.
    ASSERT_TRUE(TurnMainLoopUntil([&] { return App().TopMostController() == playback->VideoViewController() && playback->VideoViewController(); }));
    AVPlayerViewController* player = playback->VideoViewController();
    EXPECT_EQ(player->SupportedInterfaceOrientations(), 1u << 3) << "the game's orientations";
    EXPECT_TRUE(player->PrefersStatusBarHidden()) << "controls hidden: status bar hidden";
    player->SetShowsPlaybackControls(true);
    EXPECT_FALSE(player->PrefersStatusBarHidden());
    EXPECT_TRUE(player->RespondsToSelector("setAllowsPictureInPicturePlayback:"));
    // 64 x 36 has the same shape as the 320 x 180 screen, so the plain aspect gravity that was
    // asked for is replaced by fill.
    EXPECT_EQ(player->VideoGravity(), AVLayerVideoGravityResizeAspectFill) << "16:9 on 16:9";
    EXPECT_EQ(player->TransitioningDelegate(), playback.Get());
    ASSERT_NE(player->Player(), nullptr);
    EXPECT_TRUE(playback->Player()->IsPlaying());
    playback->Player()->Pause();
    TryResumeFullScreenVideo();
    EXPECT_TRUE(playback->Player()->IsPlaying());

    // The first finger down on the controller's view ends it: dismissed, engine running again.
    TouchDown(10, 10);
    // The dismissal happens inside the delivery of the touch, with no further run loop turn. The
    // raw controller pointer from above must not be used from here on.
    EXPECT_FALSE(IsFullScreenVideoPlaying());
    EXPECT_EQ(App().TopMostController(), App().Window()->RootViewController());
    EXPECT_FALSE(engine.paused);
    EXPECT_EQ(playback->VideoViewController(), nullptr);
}
