// The shell's player of one movie: it loads the asset asynchronously, prepares an item and a
// player, reports readiness, the end and errors to a delegate, and plays into a view (whose layer
// shows the player), into a player controller, or into a texture: for local files an asset reader
// decodes the frames that follow the player's clock, and the video sampling turns each into a
// texture of the selected rendering interface through the CoreVideo texture cache. It also sets
// the volume, seeks, pauses and resumes. Main thread only (key loading returns to the main queue).
#pragma once

#include <cstdint>
#include <functional>

#include "Platform/AVFoundation/AVFoundation.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/UIKit/UIView.h"

class VideoPlayerDelegate
{
public:
    virtual ~VideoPlayerDelegate() = default;
    virtual void OnPlayerReady() = 0;
    virtual void OnPlayerDidFinishPlayingVideo() = 0;
    /// `error` may be null (the report had only a text).
    virtual void OnPlayerError(NSError* error) = 0;
};

/// The CoreVideo state of the sampled frames.
struct CMVideoSampling
{
    NSObject* cvTextureCache = nullptr;
    NSObject* cvTextureCacheTexture = nullptr;
    NSObject* cvImageBuffer = nullptr; // retained
};

void InitVideoSampling(CMVideoSampling* sampling);
void ReleaseVideoSampling(CMVideoSampling* sampling);
/// The frame's picture as a texture handle (0 when none could be made); its size goes out.
uintptr_t SampleVideoFrame(CMVideoSampling* sampling, CMSampleBuffer* buffer, int* width, int* height);
/// The last sampled frame's texture handle; 0 before the first.
uintptr_t LastSampledVideoTexture(CMVideoSampling* sampling);

/// A view whose layer is a player layer.
class VideoPlayerView : public UIView
{
public:
    explicit VideoPlayerView(CGRect frame = CGRect());
    const char* ClassName() const override { return "VideoPlayerView"; }
    AVPlayer* Player() const;
    void SetPlayer(AVPlayer* player);

protected:
    ~VideoPlayerView() override;
};

class VideoPlayer : public NSObject, public NSKeyValueObserver
{
public:
    VideoPlayer();
    const char* ClassName() const override { return "VideoPlayer"; }

    /// Only local files can be played into a texture.
    static bool CanPlayToTexture(NSURL* url);
    /// YES when the movie has the screen's shape up to rounding; NO when any dimension is 0.
    static bool CheckScalingModeAspectFill(CGSize videoSize, CGSize screenSize);

    /// Not retained by the player; null: nobody is told.
    VideoPlayerDelegate* Delegate() const { return m_Delegate; }
    void SetDelegate(VideoPlayerDelegate* delegate) { m_Delegate = delegate; }
    AVPlayer* Player() const { return _player.Get(); }

    bool LoadVideo(NSURL* url);
    void PrepareAsset(AVURLAsset* asset, const std::vector<std::string>& keys);
    void ObserveValueForKeyPath(const std::string& keyPath, NSObject* object, const NSKeyValueChange& change, intptr_t context) override;

    bool ReadyToPlay() const { return _playerReady; }
    CGSize VideoSize() const { return _videoSize; }
    CMTime Duration() const { return _duration; }
    float DurationSeconds() const;

    bool PlayToView(VideoPlayerView* view);
    bool PlayToTexture();
    bool PlayVideoPlayer();
    bool IsPlaying() const;
    void Pause();
    void Resume();
    void Rewind();
    void SeekTo(float seconds);
    void SeekToTimestamp(const CMTime& time);
    uintptr_t CurFrameTexture();
    bool SetAudioVolume(float volume);

    void PlayerItemDidReachEnd(const NSNotification& notification);
    void AudioRouteChanged(const NSNotification& notification);
    void ReportError(NSError* error, const char* category);
    void ReportErrorWithString(const char* text, const char* category);
    void CleanupCVTextureCache();
    void CleanupAssetReader();
    void CleanupPlayer();
    void UnloadPlayer();
    bool PrepareReader();

    /// The process-wide audio-route flag: set by any player when the route changes, never cleared.
    static bool AudioRouteChangedFlag();
    /// Clears the flag, as in a new process (tests).
    static void ResetAudioRouteChangedFlag();

protected:
    ~VideoPlayer() override;

private:
    bool PlayWithPrepareBlock(const std::function<bool()>& prepare);

    VideoPlayerDelegate* m_Delegate = nullptr;
    NSRef<AVPlayerItem> _playerItem;
    NSRef<AVPlayer> _player;
    NSRef<AVAssetReader> _reader;
    NSRef<AVAssetReaderTrackOutput> _videoOut;
    NSRef<CMSampleBuffer> _cmSampleBuffer;
    CMVideoSampling _videoSampling;
    CMTime _duration;
    CMTime _curTime;
    CMTime _curFrameTimestamp;
    CMTime _lastFrameTimestamp;
    CGSize _videoSize;
    bool _playerReady = false;
    bool _assetReady = false;
    bool _itemReady = false;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true); // for the key-loading completion
};
