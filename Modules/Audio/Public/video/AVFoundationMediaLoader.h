// The back end of one video clip's playback over the media framework: it opens a clip from a URL
// or from a region of a file (served under the private "ondrelvideo" scheme by a data provider),
// prepares an asset, a composition over it, an item and a player, hands decoded frames to its
// owner as BGRA pixel buffers, routes the sound tracks into audio sources (taps) or to the device
// with per-track volume and mute, and offers play, pause, stop, seek, single-frame step, looping
// and playback rates beyond what the player takes (the composition is shortened by a power of two).
// Readiness, errors, the end and finished seeks reach the owner through plain callbacks with a
// target. The owner calls it on the main thread; preparation and seeks come back through the main
// queue, and every posted block does nothing once the owner detached (StopOutput).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Modules/Audio/Public/video/VideoAudioOutput.h"
#include "Platform/AVFoundation/AVFoundation.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Runtime/Core/String.h"
#include "Runtime/Threads/Semaphore.h"

class VideoDataFileProvider;

struct DirectAudioInfo
{
    float volume = 1.0f;
    float mute = 0.0f; // 1.0 muted
};

class AVFoundationMediaLoader : public NSObject, public NSKeyValueObserver, public AVAssetResourceLoaderDelegate
{
public:
    using ErrorCallback = void (*)(void* target, const core::string& message);
    using Callback = void (*)(void* target);

    static constexpr int32_t kDefaultTimeScale = 1000000000;
    static constexpr int kMaximumTracksAttempts = 4;
    static constexpr uint64_t kMinimumReadChunk = 131072;
    static constexpr uint64_t kMaximumReadChunk = 16777216;

    AVFoundationMediaLoader(PlayerPriv* playerPriv, bool hasSplitAlpha);
    const char* ClassName() const override { return "AVFoundationMediaLoader"; }

    void SetErrorCallback(ErrorCallback callback, void* target);
    void SetReadyCallback(Callback callback, void* target);
    void SetReachedEndCallback(Callback callback, void* target);

    bool OpenWithURL(const core::string& url);
    bool OpenWithFile(const core::string& path, uint64_t offset, uint64_t size);
    bool Open(NSURL* url);
    void Close();
    void StopOutput();

    bool IsReady() const { return m_Player && m_PlayerReady; }
    bool IsPlaying() const;
    bool IsTerminated() const { return m_PlayerPriv == nullptr; }
    double GetFrameRate() const { return m_AssetTracksReady ? m_FrameRate : 0.0; }
    int32_t GetTimeScale() const { return m_AssetTracksReady ? m_TimeScale : kDefaultTimeScale; }
    double GetDuration() const { return m_AssetTracksReady ? m_Duration : 0.0; }
    uint32_t GetWidth() const;
    uint32_t GetHeight() const { return m_AssetTracksReady ? static_cast<uint32_t>(m_TrackSize.height) : 0; }
    uint32_t GetPixelFormat() const;
    bool HasSplitAlpha() const { return m_HasSplitAlpha; }
    CMTime GetCurrentTime() const;
    bool GetLoop() const { return m_Looping; }
    float GetPlaybackRate() const { return m_PlaybackRate; }
    int32_t GetStatus() const { return m_Status; }
    void SetStatus(int32_t status) { m_Status = status; }
    bool CanStep() const { return m_PlayerItem && m_PlayerItem->CanStepForward(); }

    void Play();
    void Pause();
    void Stop();
    void SeekTo(const CMTime& time);
    void SeekTo(const CMTime& time, bool doCallbacks, Callback completion, void* completionTarget, const CMTime& toleranceBefore,
        const CMTime& toleranceAfter);
    void StepForwards();
    void SetPlaybackRate(float rate);
    void SetEffectivePlayerRate(float rate);
    void SetLoop(bool loop);

    /// The frame shown at the source time, when it is a new one; null otherwise.
    NSRef<CVPixelBuffer> CopyPixelBufferForItemTime(const CMTime& sourceTime);

    uint16_t GetNumAudioTracks() const { return static_cast<uint16_t>(m_AudioTaps.size()); }
    core::string GetAudioLanguageCode(uint16_t track) const;
    uint16_t GetNumAudioChannels(uint16_t track) const;
    void SetDirectAudioVolume(float volume, uint16_t track);
    float GetDirectAudioVolume(uint16_t track) const;
    void SetDirectAudioMute(bool mute, uint16_t track);
    bool GetDirectAudioMute(uint16_t track) const;
    bool ConfigureAudioOutput();

    // The platform's calls.
    void ObserveValueForKeyPath(const std::string& keyPath, NSObject* object, const NSKeyValueChange& change, intptr_t context) override;
    bool ResourceLoaderShouldWaitForLoadingOfRequestedResource(AVAssetResourceLoader* loader, AVAssetResourceLoadingRequest* request) override;
    void PlayerReachedEnd();
    void HandleStallNotification();
    static bool SchemeSupported(const std::string& scheme) { return scheme == "ondrelvideo"; }

    /// Reports through the error callback (on the main thread, posted there from another). The
    /// format is one of the loader's own; caller texts (URLs, paths) come in as arguments only.
    void ReportError(const char* format, const std::string& argument, const std::string& second = std::string());

    // Tests and the owner.
    AVURLAsset* Asset() const { return m_Asset.Get(); }
    AVPlayer* Player() const { return m_Player.Get(); }
    AVPlayerItem* PlayerItem() const { return m_PlayerItem.Get(); }
    AVMutableComposition* Composition() const { return m_Composition.Get(); }
    int32_t GetCompositionRateMultiplier() const { return m_CompositionRateMultiplier; }
    bool IsChangingCompositionRateMultiplier() const { return m_ChangingCompositionRateMultiplier; }
    CMTime GetPendingSeekTime() const { return m_PendingSeekTime; }
    uint64_t GetReadChunkSize() const { return m_ReadChunkSize; }
    bool IsInitialized() const { return m_Initialized; }
    bool ShouldStartPlaying() const { return m_ShouldStartPlaying; }
    VideoDataFileProvider* DataProvider() const { return m_DataProvider; }
    const std::vector<MTAudioProcessingTap*>& AudioTaps() const { return m_AudioTaps; }
    const std::vector<std::string>& LoadingKeys() const { return m_LoadingKeys; }

    /// ToCompositionTime: a time divided by an integer.
    static CMTime ToCompositionTime(const CMTime& time, int32_t multiplier);
    /// The read chunk size for a data rate (bits per second) and frame rate.
    static uint64_t ReadChunkSizeFor(double dataRate, double frameRate);

protected:
    ~AVFoundationMediaLoader() override;

private:
    void Prepare(AVURLAsset* asset, const std::vector<std::string>& keys);
    void ConfigureOutput();
    void AfterObservation(bool wasReady);
    bool FormatHasAlpha(AVAssetTrack* track) const;
    void PostToMain(std::function<void(AVFoundationMediaLoader&)> block);
    void ApplyDirectVolume(uint16_t track, float volume);

    NSRef<AVURLAsset> m_Asset;
    NSRef<AVPlayerItem> m_PlayerItem;
    NSRef<AVMutableComposition> m_Composition;
    int32_t m_CompositionRateMultiplier = 0;
    CMTime m_PendingSeekTime = kCMTimeInvalid;
    bool m_ChangingCompositionRateMultiplier = false;
    NSRef<AVPlayer> m_Player;
    NSRef<AVPlayerItemVideoOutput> m_VideoOutput;
    VideoDataFileProvider* m_DataProvider = nullptr;
    SimpleLock m_DataProviderLock;
    std::vector<MTAudioProcessingTap*> m_AudioTaps;
    std::vector<DirectAudioInfo> m_DirectAudioInfos;
    bool m_Initialized = false;
    bool m_PlayerReady = false;
    bool m_PlayerItemReady = false;
    bool m_AssetTracksReady = false;
    uint64_t m_ReadChunkSize = 0;
    int32_t m_FailedLoadTracksAttempts = 0;
    bool m_ShouldStartPlaying = false;
    CGSize m_TrackSize{};
    int32_t m_TimeScale = 0;
    double m_Duration = 0.0;
    float m_PlaybackRate = 0.0f;
    double m_FrameRate = 0.0;
    bool m_SourceHasAlpha = false;
    bool m_HasSplitAlpha = false;
    int32_t m_Status = 0;
    ErrorCallback m_ErrorCallback = nullptr;
    Callback m_ReadyCallback = nullptr;
    Callback m_ReachedEndCallback = nullptr;
    Callback m_SeekCompletedCallback = nullptr;
    void* m_ErrorCallbackTarget = nullptr;
    void* m_ReadyCallbackTarget = nullptr;
    void* m_ReachedEndCallbackTarget = nullptr;
    void* m_SeekCompletedCallbackTarget = nullptr;
    bool m_Looping = false;
    PlayerPriv* m_PlayerPriv = nullptr;

    std::vector<std::string> m_LoadingKeys;
    NSNotificationCenter::ObserverToken m_EndToken = 0;
    NSNotificationCenter::ObserverToken m_StallToken = 0;
    bool m_ObservingItem = false;
    bool m_ObservingPlayer = false;
    std::string m_DefaultPitchAlgorithm = AVAudioTimePitchAlgorithmTimeDomain;
};
