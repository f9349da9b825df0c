/*
 * Plays a movie over the engine's own view while the engine is paused, either with
 * MPMoviePlayerController or with an AVKit view controller whose class is loaded at run time.
 * InitAndPlay pauses the engine and queues the real start on the main run loop. Notifications,
 * taps or a dismissal later lead to Finish, which takes the player down, clears the current
 * playback and resumes the engine. Two file-level references hold the current playbacks, and their
 * being set is what counts as "playing". The AVKit class table is shared too, and must be loaded
 * before a controller can be made.
 */
#include "Classes/Ondrel/FullScreenVideoPlayer.h"

#include <cstring>

#include "Classes/OndrelAppController.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "PlatformDependent/iPhonePlayer/EngineEntryPoints.h"

namespace
{
NSRef<MPVideoPlayback> g_CurrentMPVideoPlayback;
NSRef<AVKitVideoPlayback> g_CurrentAVKitVideoPlayback;
AVPlayerViewControllerClass* g_AVPlayerViewControllerClass = nullptr;
bool g_AVKitInitialized = false;

// Gives an empty rectangle while there is no app controller or root view, so callers need no null
// check of their own.
CGRect FullScreenRootBounds()
{
    UIView* root = AppController ? AppController->RootView() : nullptr;
    return root ? root->Bounds() : CGRect();
}

void FullScreenPictureInPictureDoesNothing(AVPlayerViewController*, bool) {}

uint64_t FullScreenGameOrientations(const AVPlayerViewController*)
{
    UIViewController* root = AppController ? AppController->RootViewController() : nullptr;
    return root ? root->SupportedInterfaceOrientations() : 30;
}

// While an AVKit playback has its controller, the status bar follows the playback controls:
// controls shown gives false, controls off gives true. Before the controller exists, the root view
// controller decides, and without one the bar stays visible.
bool FullScreenStatusBarHidden(const AVPlayerViewController*)
{
    if (AVKitVideoPlayback* current = g_CurrentAVKitVideoPlayback.Get())
        if (AVPlayerViewController* controller = current->VideoViewController())
            return !controller->ShowsPlaybackControls();
    UIViewController* root = AppController ? AppController->RootViewController() : nullptr;
    return root ? root->PrefersStatusBarHidden() : false;
}

// Asks first whether the engine is paused, so a second Finish, or a destructor running after
// Finish, sends no further resume to a running engine.
void ResumeEngineIfPaused()
{
    if (ShellEngine().IsPlayerPaused())
        ShellEngine().OndrelPause(0);
}
} // namespace

void SetCurrentMPVideoPlayback(MPVideoPlayback* playback)
{
    // The playback held before loses this reference. If that was its last one, its destructor runs
    // here, and that resumes a paused engine.
    g_CurrentMPVideoPlayback = NSRef<MPVideoPlayback>(playback);
}
void SetCurrentAVKitVideoPlayback(AVKitVideoPlayback* playback)
{
    g_CurrentAVKitVideoPlayback = NSRef<AVKitVideoPlayback>(playback);
}
MPVideoPlayback* CurrentMPVideoPlayback()
{
    return g_CurrentMPVideoPlayback.Get();
}
AVKitVideoPlayback* CurrentAVKitVideoPlayback()
{
    return g_CurrentAVKitVideoPlayback.Get();
}

// True from the moment a playback is stored, even before its movie has started or while it is
// paused, until Finish or a reset clears it.
bool IsFullScreenVideoPlaying()
{
    return g_CurrentMPVideoPlayback || g_CurrentAVKitVideoPlayback;
}

void TryResumeFullScreenVideo()
{
    if (g_CurrentAVKitVideoPlayback)
        g_CurrentAVKitVideoPlayback->OnPlayerTryResume();
}

void ResetFullScreenVideoState()
{
    // Clearing the references may run the playbacks' destructors. The class pointer and the flag
    // are cleared as well, so the next Initialize loads the framework again.
    g_CurrentMPVideoPlayback.Reset();
    g_CurrentAVKitVideoPlayback.Reset();
    g_AVPlayerViewControllerClass = nullptr;
    g_AVKitInitialized = false;
    ResetAVPlayerViewControllerClass();
}

// MPVideoPlayback

bool MPVideoPlayback::RespondsToSelector(const char* name) const
{
    return std::strcmp(name, "viewDidLayoutSubviews:") == 0 || NSObject::RespondsToSelector(name);
}

void MPVideoPlayback::InitAndPlay(NSURL* url, const UIColor& color, int64_t controls, int64_t scaling, bool cancel)
{
    ShellEngine().OndrelPause(1);
    bgColor = color;
    controlMode = controls;
    scalingMode = scaling;
    cancelOnTouch = cancel;
    RegisterViewControllerListener(this);
    // The queued block holds strong references to the playback and the URL, so both outlive this
    // call and still exist when the run loop reaches the block.
    NSRef<MPVideoPlayback> self(this);
    NSRef<NSURL> held(url);
    NSRunLoop::Main().PerformAfterDelay(0.0, [self, held] { self->ActuallyStartTheMovie(held.Get()); });
}

void MPVideoPlayback::ActuallyStartTheMovie(NSURL* url)
{
    NSAutoreleasePool pool;
    moviePlayer = MPMoviePlayerController::InitWithContentURL(url);
    if (!moviePlayer)
        return; // the engine stays paused until Finish
    moviePlayer->BackgroundView()->SetBackgroundColor(bgColor);
    moviePlayer->PrepareToPlay();
    moviePlayer->SetControlStyle(controlMode);
    moviePlayer->SetScalingMode(scalingMode);
    NSNotificationCenter& center = NSNotificationCenter::DefaultCenter();
    // Passing the player as the notification's object limits these observers to this movie; the
    // audio route observer passes null because that change does not come from the player. The
    // blocks capture a bare this, so the observers must be removed before the playback dies, as
    // Finish and the destructor do.
    MPMoviePlayerController* player = moviePlayer.Get();
    center.AddObserver(this, MPMoviePlayerPlaybackDidFinishNotification, player, [this](const NSNotification& n) { MoviePlayBackDidFinish(n); });
    center.AddObserver(this, MPMoviePlayerDidExitFullscreenNotification, player, [this](const NSNotification& n) { MoviePlayBackDidFinish(n); });
    center.AddObserver(this, MPMovieSourceTypeAvailableNotification, player,
        [this](const NSNotification& n) { MoviePlayBackSourceTypeAvailable(n); });
    center.AddObserver(this, MPMovieMediaTypesAvailableNotification, player,
        [this](const NSNotification& n) { MoviePlayBackMediaTypesAvailable(n); });
    center.AddObserver(this, MPMovieNaturalSizeAvailableNotification, player,
        [this](const NSNotification& n) { MoviePlayBackNaturalSizeAvailable(n); });
    center.AddObserver(this, AVAudioSessionRouteChangeNotification, nullptr, [this](const NSNotification& n) { AudioRouteChanged(n); });
    moviePlayer->View()->SetFrame(FullScreenRootBounds());
    if (cancelOnTouch)
    {
        NSRef<UICancelGestureRecognizer> recognizer =
            MakeNSRef<UICancelGestureRecognizer>([this](UIGestureRecognizer* tap) { HandleTap(tap); });
        recognizer->SetDelegate(this);
        moviePlayer->View()->AddGestureRecognizer(recognizer.Get());
    }
    if (UIView* root = AppController ? AppController->RootView() : nullptr)
        root->AddSubview(moviePlayer->View());
}

void MPVideoPlayback::MoviePlayBackSourceTypeAvailable(const NSNotification&)
{
    if (moviePlayer && moviePlayer->MovieSourceType() == MPMovieSourceTypeUnknown)
        Finish();
}

void MPVideoPlayback::MoviePlayBackMediaTypesAvailable(const NSNotification&)
{
    if (moviePlayer && moviePlayer->MovieMediaTypes() == MPMovieMediaTypeMaskNone)
        Finish();
}

void MPVideoPlayback::MoviePlayBackNaturalSizeAvailable(const NSNotification&)
{
    // Only an aspect-fit movie is switched to aspect-fill; any other scaling mode the caller chose
    // is left alone.
    if (moviePlayer && VideoPlayer::CheckScalingModeAspectFill(moviePlayer->NaturalSize(), FullScreenRootBounds().size)
        && moviePlayer->ScalingMode() == MPMovieScalingModeAspectFit)
        moviePlayer->SetScalingMode(MPMovieScalingModeAspectFill);
}

void MPVideoPlayback::AudioRouteChanged(const NSNotification&)
{
    if (moviePlayer)
        moviePlayer->Play(); // a headphone or route change does not stop the movie
}

void MPVideoPlayback::ViewDidLayoutSubviews(const NSNotification&)
{
    if (moviePlayer)
        moviePlayer->View()->SetFrame(FullScreenRootBounds());
}

void MPVideoPlayback::HandleTap(UIGestureRecognizer* recognizer)
{
    // A gesture reports several states, and acting only on the ended one closes the movie once per
    // tap.
    if (recognizer->State() == UIGestureRecognizerStateEnded)
        Finish();
}

void MPVideoPlayback::Finish()
{
    std::lock_guard<std::recursive_mutex> lock(m_FinishMutex);
    NSRef<MPVideoPlayback> keep(this); // clearing the current playback may drop the last reference
    // The observers go before the player is stopped, so a finish notification raised by stopping
    // it cannot call back into Finish.
    if (moviePlayer)
        NSNotificationCenter::DefaultCenter().RemoveObserver(this);
    if (moviePlayer)
    {
        moviePlayer->View()->RemoveFromSuperview();
        moviePlayer->Pause();
        moviePlayer->Stop();
        moviePlayer.Reset();
    }
    UnregisterViewControllerListener(this);
    // Compared by identity, so finishing an older playback leaves a newer current one in place.
    // The reference is cleared before the engine resumes, so this playback no longer counts as
    // playing by then.
    if (g_CurrentMPVideoPlayback.Get() == this)
        g_CurrentMPVideoPlayback.Reset();
    ResumeEngineIfPaused();
}

MPVideoPlayback::~MPVideoPlayback()
{
    // Finish empties moviePlayer, so a player found here means the last reference went without
    // Finish, for example through ResetFullScreenVideoState.
    if (moviePlayer)
    {
        NSNotificationCenter::DefaultCenter().RemoveObserver(this);
        moviePlayer->View()->RemoveFromSuperview();
        moviePlayer->Stop();
    }
    UnregisterViewControllerListener(this);
    // The engine resumes as Finish would resume it; the current reference is gone already.
    if (ShellEngine().IsPlayerPaused())
        ShellEngine().OndrelPause(0);
}

// AVKitVideoPlayback

void AVKitVideoPlayback::Initialize()
{
    if (g_AVKitInitialized)
        return;
    // Set before the load is tried, so a missing framework is not looked for again on every call;
    // the class pointer then stays null and IsSupported answers false.
    g_AVKitInitialized = true;
    NSRef<NSBundle> bundle = NSBundle::BundleWithPath(kAVKitFrameworkPath);
    if (bundle && bundle->Load())
        g_AVPlayerViewControllerClass = static_cast<AVPlayerViewControllerClass*>(bundle->FunctionPointerForName("AVPlayerViewController"));
    if (g_AVPlayerViewControllerClass == nullptr)
        return;
    // A class without this setter gets one that does nothing, so the slot can be called either
    // way.
    if (g_AVPlayerViewControllerClass->setAllowsPictureInPicturePlayback == nullptr)
        g_AVPlayerViewControllerClass->setAllowsPictureInPicturePlayback = &FullScreenPictureInPictureDoesNothing;
    // These replace entries in the class's shared table, so they apply to the controllers made
    // from it and not to one playback alone.
    g_AVPlayerViewControllerClass->supportedInterfaceOrientations = &FullScreenGameOrientations;
    g_AVPlayerViewControllerClass->prefersStatusBarHidden = &FullScreenStatusBarHidden;
}

bool AVKitVideoPlayback::IsSupported()
{
    Initialize();
    return g_AVPlayerViewControllerClass != nullptr;
}

void AVKitVideoPlayback::InitAndPlay(NSURL* url, const UIColor& color, bool controls, const std::string& gravity, bool cancel)
{
    Initialize();
    ShellEngine().OndrelPause(1);
    bgColor = color;
    showControls = controls;
    videoGravity = gravity;
    cancelOnTouch = cancel;
    NSRef<AVKitVideoPlayback> self(this);
    NSRef<NSURL> held(url);
    NSRunLoop::Main().PerformAfterDelay(0.0, [self, held] { self->ActuallyStartTheMovie(held.Get()); });
}

void AVKitVideoPlayback::ActuallyStartTheMovie(NSURL* url)
{
    NSAutoreleasePool pool;
    // Without the class nothing is built, and the engine stays paused until Finish or the
    // destructor resumes it.
    if (g_AVPlayerViewControllerClass == nullptr)
        return;
    videoViewController = g_AVPlayerViewControllerClass->make();
    videoViewController->SetShowsPlaybackControls(showControls);
    videoViewController->View()->SetBackgroundColor(bgColor);
    videoViewController->SetVideoGravity(videoGravity);
    videoViewController->SetTransitioningDelegate(this);
    videoViewController->SetAllowsPictureInPicturePlayback(false);
    if (cancelOnTouch)
    {
        NSRef<UICancelGestureRecognizer> recognizer =
            MakeNSRef<UICancelGestureRecognizer>([this](UIGestureRecognizer* tap) { HandleTap(tap); });
        recognizer->SetDelegate(this);
        videoViewController->View()->AddGestureRecognizer(recognizer.Get());
    }
    videoPlayer = MakeNSRef<VideoPlayer>();
    // The delegate is set before loading begins, so a ready callback cannot come before there is
    // someone to receive it. The controller is not shown until that callback.
    videoPlayer->SetDelegate(this);
    videoPlayer->LoadVideo(url);
}

void AVKitVideoPlayback::OnPlayerReady()
{
    // Finish clears both fields, so a ready callback that arrives after it is ignored.
    if (!videoViewController || !videoPlayer)
        return;
    videoViewController->SetPlayer(videoPlayer->Player());
    if (VideoPlayer::CheckScalingModeAspectFill(videoPlayer->VideoSize(), FullScreenRootBounds().size)
        && videoViewController->VideoGravity() == AVLayerVideoGravityResizeAspect)
        videoViewController->SetVideoGravity(AVLayerVideoGravityResizeAspectFill);
    videoPlayer->PlayVideoPlayer();
    // Presentation is immediate in the stand-in, so a controller is never "being presented".
    UIViewController* top = AppController ? AppController->TopMostController() : nullptr;
    // A controller that is already topmost is not presented again on top of itself.
    if (top && top != videoViewController.Get())
        top->PresentViewController(videoViewController.Get());
}

void AVKitVideoPlayback::OnPlayerTryResume()
{
    if (videoPlayer && !videoPlayer->IsPlaying())
        videoPlayer->Resume();
}

void AVKitVideoPlayback::HandleTap(UIGestureRecognizer* recognizer)
{
    if (cancelOnTouch && recognizer->State() == UIGestureRecognizerStateEnded)
        Finish();
}

// Reached when the controller is dismissed, so closing it from its own controls also ends the
// playback. Returning null keeps UIKit's standard animation.
NSObject* AVKitVideoPlayback::AnimationControllerForDismissedController(UIViewController* controller)
{
    if (controller == videoViewController.Get())
        Finish();
    return nullptr;
}

void AVKitVideoPlayback::Finish()
{
    // The lock is recursive because dismissing the controller below may ask for its animation
    // controller, which calls Finish again on the same thread. The inner call can empty the
    // fields, which is why videoPlayer is tested after the dismissal.
    std::lock_guard<std::recursive_mutex> lock(m_FinishMutex);
    NSRef<AVKitVideoPlayback> keep(this);
    UIViewController* top = AppController ? AppController->TopMostController() : nullptr;
    // Dismisses only when this playback's controller is on top and was presented, so a movie that
    // ends before being shown closes nobody else's screen.
    if (top && top == videoViewController.Get() && top->PresentingViewController())
        top->PresentingViewController()->DismissViewController();
    if (videoPlayer)
    {
        videoPlayer->UnloadPlayer();
        videoPlayer->SetDelegate(nullptr);
    }
    videoPlayer.Reset();
    videoViewController.Reset();
    if (g_CurrentAVKitVideoPlayback.Get() == this)
        g_CurrentAVKitVideoPlayback.Reset();
    ResumeEngineIfPaused();
}

AVKitVideoPlayback::~AVKitVideoPlayback()
{
    // Finish leaves videoPlayer empty, so this part matters only for a playback released without
    // it.
    if (videoPlayer)
    {
        videoPlayer->UnloadPlayer();
        videoPlayer->SetDelegate(nullptr);
    }
    if (ShellEngine().IsPlayerPaused())
        ShellEngine().OndrelPause(0);
}
