// The player view controller of the AVKit stand-in, found through the AVKit framework by path: it
// records the player, the controls setting, the video gravity and the transitioning delegate, and
// draws nothing. As on the platform, an application may change the class at run time: the
// methods below are slots that an installed implementation replaces for every instance, and the
// picture-in-picture setter is absent until one is added. Main thread only.
#pragma once

#include <string>

#include "Platform/AVFoundation/AVFoundation.h"
#include "Platform/UIKit/UIView.h"

inline constexpr const char* kAVKitFrameworkPath = "/System/Library/Frameworks/AVKit.framework";

class AVPlayerViewController;

/// The class as the framework hands it out: its factory and its replaceable methods.
struct AVPlayerViewControllerClass
{
    NSRef<AVPlayerViewController> (*make)();
    uint64_t (*supportedInterfaceOrientations)(const AVPlayerViewController*); // null: the base answer
    bool (*prefersStatusBarHidden)(const AVPlayerViewController*);             // null: the base answer
    void (*setAllowsPictureInPicturePlayback)(AVPlayerViewController*, bool);   // null: not answered
};

/// The class record; also reachable as the framework symbol "AVPlayerViewController".
AVPlayerViewControllerClass& AVPlayerViewControllerClassRecord();
/// Puts the class back as the framework made it (tests).
void ResetAVPlayerViewControllerClass();

class AVPlayerViewController : public UIViewController
{
public:
    AVPlayerViewController();
    const char* ClassName() const override { return "AVPlayerViewController"; }
    bool RespondsToSelector(const char* name) const override;

    AVPlayer* Player() const { return m_Player.Get(); }
    void SetPlayer(AVPlayer* player) { m_Player = NSRef<AVPlayer>(player); }
    bool ShowsPlaybackControls() const { return m_ShowsControls; }
    void SetShowsPlaybackControls(bool shows) { m_ShowsControls = shows; }
    const std::string& VideoGravity() const { return m_Gravity; }
    void SetVideoGravity(const std::string& gravity) { m_Gravity = gravity; }
    /// Not retained.
    NSObject* TransitioningDelegate() const { return m_TransitioningDelegate; }
    void SetTransitioningDelegate(NSObject* delegate) { m_TransitioningDelegate = delegate; }
    /// Through the class's slot; nothing when the class has none.
    void SetAllowsPictureInPicturePlayback(bool allows);

    uint64_t SupportedInterfaceOrientations() const override;
    bool PrefersStatusBarHidden() const override;

private:
    NSRef<AVPlayer> m_Player;
    bool m_ShowsControls = true;
    std::string m_Gravity = AVLayerVideoGravityResizeAspect;
    NSObject* m_TransitioningDelegate = nullptr;
};
