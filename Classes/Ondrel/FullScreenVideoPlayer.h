// Full-screen movies over the game view while the engine is paused: MPVideoPlayback through the
// MediaPlayer movie player, AVKitVideoPlayback through AVKit's player view controller fed by the
// shell's VideoPlayer. Both pause the engine when made, start the movie on the next run-loop turn,
// can end on the first finger down, switch aspect fit to aspect fill for a movie of the screen's
// shape, and resume the engine when they finish. Nothing in the shell starts one: whatever does
// records it as the current playback of its kind. Main thread only; finish is locked.
#pragma once

#include <mutex>

#include "Classes/Ondrel/VideoPlayer.h"
#include "Classes/UI/OndrelViewControllerBase+iOS.h"
#include "Platform/AVKit/AVPlayerViewController.h"
#include "Platform/MediaPlayer/MPMoviePlayerController.h"
#include "Platform/UIKit/UIView.h"

/// A tap that counts the first finger down as done.
class UICancelGestureRecognizer : public UITapGestureRecognizer
{
public:
    using UITapGestureRecognizer::UITapGestureRecognizer;
    const char* ClassName() const override { return "UICancelGestureRecognizer"; }
    void TouchesBegan(const std::vector<UITouch*>&, UIEvent*) override { SetState(UIGestureRecognizerStateEnded); }
};

class MPVideoPlayback : public NSObject, public ViewControllerListener
{
public:
    const char* ClassName() const override { return "MPVideoPlayback"; }
    bool RespondsToSelector(const char* name) const override;
    void InitAndPlay(NSURL* url, const UIColor& bgColor, int64_t controls, int64_t scaling, bool cancelOnTouch);
    void ActuallyStartTheMovie(NSURL* url);

    void MoviePlayBackDidFinish(const NSNotification&) { Finish(); }
    void MoviePlayBackSourceTypeAvailable(const NSNotification&);
    void MoviePlayBackMediaTypesAvailable(const NSNotification&);
    void MoviePlayBackNaturalSizeAvailable(const NSNotification&);
    void AudioRouteChanged(const NSNotification&);
    void ViewDidLayoutSubviews(const NSNotification&) override;
    void HandleTap(UIGestureRecognizer* recognizer);
    void Finish();

    MPMoviePlayerController* MoviePlayer() const { return moviePlayer.Get(); }

protected:
    ~MPVideoPlayback() override;

private:
    NSRef<MPMoviePlayerController> moviePlayer;
    UIColor bgColor;
    int64_t controlMode = 0;
    int64_t scalingMode = 0;
    bool cancelOnTouch = false;
    std::recursive_mutex m_FinishMutex;
};

class AVKitVideoPlayback : public NSObject, public VideoPlayerDelegate
{
public:
    const char* ClassName() const override { return "AVKitVideoPlayback"; }
    /// Looks the player view controller up in AVKit once and changes the class as the playback
    /// needs (orientations of the game, status bar with the controls, a picture-in-picture setter).
    static void Initialize();
    static bool IsSupported();
    void InitAndPlay(NSURL* url, const UIColor& bgColor, bool showControls, const std::string& videoGravity, bool cancelOnTouch);
    void ActuallyStartTheMovie(NSURL* url);

    void OnPlayerReady() override;
    void OnPlayerDidFinishPlayingVideo() override { Finish(); }
    void OnPlayerError(NSError*) override { Finish(); }
    void OnPlayerTryResume();
    void HandleTap(UIGestureRecognizer* recognizer);
    /// The controller's dismissal: ends the playback when it is this one's; no custom animation.
    NSObject* AnimationControllerForDismissedController(UIViewController* controller);
    void Finish();

    AVPlayerViewController* VideoViewController() const { return videoViewController.Get(); }
    VideoPlayer* Player() const { return videoPlayer.Get(); }

protected:
    ~AVKitVideoPlayback() override;

private:
    NSRef<AVPlayerViewController> videoViewController;
    NSRef<VideoPlayer> videoPlayer;
    UIColor bgColor;
    std::string videoGravity;
    bool showControls = true;
    bool cancelOnTouch = false;
    std::recursive_mutex m_FinishMutex;
};

/// The current playbacks (null when none plays); Finish clears its own.
void SetCurrentMPVideoPlayback(MPVideoPlayback* playback);
void SetCurrentAVKitVideoPlayback(AVKitVideoPlayback* playback);
MPVideoPlayback* CurrentMPVideoPlayback();
AVKitVideoPlayback* CurrentAVKitVideoPlayback();

bool IsFullScreenVideoPlaying();
void TryResumeFullScreenVideo();
/// Forgets the current playbacks and the looked-up class, as in a new process (tests).
void ResetFullScreenVideoState();
