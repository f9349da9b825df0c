// The movie player of the MediaPlayer stand-in: it records what it is given (the content URL,
// control style, scaling mode, playback state) and draws nothing. Preparing to play looks at the
// movie (a local YUV4MPEG2 file is read and checked; a remote one is taken as streamed video of
// unknown size) and posts the source-type, media-types and natural-size notifications on the next
// turn of the main run loop, with the player as object. Main thread only.
#pragma once

#include <string>

#include "Platform/Foundation/NSURL.h"
#include "Platform/UIKit/UIView.h"

inline constexpr const char* MPMoviePlayerPlaybackDidFinishNotification = "MPMoviePlayerPlaybackDidFinishNotification";
inline constexpr const char* MPMoviePlayerDidExitFullscreenNotification = "MPMoviePlayerDidExitFullscreenNotification";
inline constexpr const char* MPMovieSourceTypeAvailableNotification = "MPMovieSourceTypeAvailableNotification";
inline constexpr const char* MPMovieMediaTypesAvailableNotification = "MPMovieMediaTypesAvailableNotification";
inline constexpr const char* MPMovieNaturalSizeAvailableNotification = "MPMovieNaturalSizeAvailableNotification";

enum MPMovieSourceType : int64_t { MPMovieSourceTypeUnknown = 0, MPMovieSourceTypeFile = 1, MPMovieSourceTypeStreaming = 2 };
enum MPMovieMediaTypeMask : int64_t { MPMovieMediaTypeMaskNone = 0, MPMovieMediaTypeMaskVideo = 1, MPMovieMediaTypeMaskAudio = 2 };
enum MPMovieScalingMode : int64_t { MPMovieScalingModeNone = 0, MPMovieScalingModeAspectFit = 1, MPMovieScalingModeAspectFill = 2, MPMovieScalingModeFill = 3 };
enum MPMoviePlaybackState : int64_t { MPMoviePlaybackStateStopped = 0, MPMoviePlaybackStatePlaying = 1, MPMoviePlaybackStatePaused = 2 };

class MPMoviePlayerController : public NSObject
{
public:
    /// Null for a null URL.
    static NSRef<MPMoviePlayerController> InitWithContentURL(NSURL* url);
    const char* ClassName() const override { return "MPMoviePlayerController"; }

    NSURL* ContentURL() const { return m_URL.Get(); }
    UIView* View() const { return m_View.Get(); }
    UIView* BackgroundView() const { return m_Background.Get(); }
    void PrepareToPlay();
    void Play() { m_State = MPMoviePlaybackStatePlaying; }
    void Pause() { m_State = MPMoviePlaybackStatePaused; }
    void Stop() { m_State = MPMoviePlaybackStateStopped; }
    int64_t PlaybackState() const { return m_State; }
    int64_t ControlStyle() const { return m_ControlStyle; }
    void SetControlStyle(int64_t style) { m_ControlStyle = style; }
    int64_t ScalingMode() const { return m_ScalingMode; }
    void SetScalingMode(int64_t mode) { m_ScalingMode = mode; }
    int64_t MovieSourceType() const { return m_SourceType; }
    int64_t MovieMediaTypes() const { return m_MediaTypes; }
    CGSize NaturalSize() const { return m_NaturalSize; }
    /// What the movie turned out to be (PrepareToPlay sets these; tests may too).
    void SetMovieFacts(int64_t sourceType, int64_t mediaTypes, CGSize naturalSize);

private:
    NSRef<NSURL> m_URL;
    NSRef<UIView> m_View;
    NSRef<UIView> m_Background;
    int64_t m_State = MPMoviePlaybackStateStopped;
    int64_t m_ControlStyle = 1;
    int64_t m_ScalingMode = MPMovieScalingModeAspectFit;
    int64_t m_SourceType = MPMovieSourceTypeUnknown;
    int64_t m_MediaTypes = MPMovieMediaTypeMaskNone;
    CGSize m_NaturalSize;
    bool m_Prepared = false;
};
