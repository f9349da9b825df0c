// The AVFoundation stand-in: assets over uncompressed YUV4MPEG2 movies (one video track, no
// sound) and over compressed movies that FFmpeg reads (AVFFmpegMovie: a video track and its audio
// tracks), players whose clock is the shell's frame clock, player items, player layers, asset
// readers that decode frames to BGRA, the audio session and audio mixes. A movie at an http(s)
// URL is first fetched whole through the URL connections (at most 256 MiB); a movie at a URL of
// any other scheme but "file" is read through the asset's resource loader. Key loading runs on
// a worker thread and calls its completion there; everything else belongs to the main thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/AVFoundation/AVAssetResourceLoader.h"
#include "Platform/AVFoundation/AVFFmpegMovie.h"
#include "Platform/AVFoundation/Y4MReader.h"
#include "Platform/CoreMedia/CMTime.h"
#include "Platform/Foundation/NSKeyValueObserving.h"
#include "Platform/Foundation/URLConnection.h"
#include "Platform/MediaToolbox/MTAudioProcessingTap.h"
#include "Platform/QuartzCore/EAGLLayer.h"
#include "Platform/UIKit/UIGeometry.h"

inline constexpr const char* AVMediaTypeVideo = "vide";
inline constexpr const char* AVMediaTypeAudio = "soun";
inline constexpr const char* AVFoundationErrorDomain = "AVFoundationErrorDomain";
inline constexpr const char* AVPlayerItemDidPlayToEndTimeNotification = "AVPlayerItemDidPlayToEndTimeNotification";
inline constexpr const char* AVPlayerItemPlaybackStalledNotification = "AVPlayerItemPlaybackStalledNotification";
inline constexpr const char* AVAudioTimePitchAlgorithmTimeDomain = "TimeDomain";
inline constexpr const char* AVAudioTimePitchAlgorithmVarispeed = "Varispeed";
inline constexpr const char* AVAudioTimePitchAlgorithmSpectral = "Spectral";
inline constexpr const char* AVURLAssetPreferPreciseDurationAndTimingKey = "AVURLAssetPreferPreciseDurationAndTimingKey";
inline constexpr const char* AVAudioSessionRouteChangeNotification = "AVAudioSessionRouteChangeNotification";
inline constexpr const char* AVLayerVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
inline constexpr const char* AVLayerVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";
inline constexpr const char* AVLayerVideoGravityResize = "AVLayerVideoGravityResize";
/// The most bytes a movie fetched over the network may have.
inline constexpr size_t kAVMaximumRemoteMovieBytes = 256u * 1024u * 1024u;

enum AVKeyValueStatus : int64_t
{
    AVKeyValueStatusUnknown = 0,
    AVKeyValueStatusLoading = 1,
    AVKeyValueStatusLoaded = 2,
    AVKeyValueStatusFailed = 3,
    AVKeyValueStatusCancelled = 4,
};

class AVURLAsset;

/// What a track is: its kind, its picture or its sound, and its first format description.
struct AVAssetTrackDescription
{
    std::string mediaType = AVMediaTypeVideo;
    int32_t trackID = 1;
    CGSize naturalSize{};
    float nominalFrameRate = 0.0f;
    int32_t naturalTimeScale = 0;
    CMTime duration = kCMTimeInvalid; // of the track's time range (which starts at 0)
    float estimatedDataRate = 0.0f;   // bits per second
    uint32_t mediaSubtype = 0;        // four-character code; 0: the track has no format description
    int32_t depth = 24;               // bits per pixel the format description states
    int channelsPerFrame = 0;         // sound: of the richest decodable format
    double sampleRate = 0.0;
    std::string languageCode;
};

class AVAssetTrack : public NSObject
{
public:
    AVAssetTrack(AVURLAsset* asset, CGSize naturalSize) : m_Asset(asset) { m_Description.naturalSize = naturalSize; }
    AVAssetTrack(AVURLAsset* asset, AVAssetTrackDescription description) : m_Asset(asset), m_Description(std::move(description)) {}
    const char* ClassName() const override { return "AVAssetTrack"; }
    std::string MediaType() const { return m_Description.mediaType; }
    CGSize NaturalSize() const { return m_Description.naturalSize; }
    int32_t TrackID() const { return m_Description.trackID; }
    float NominalFrameRate() const { return m_Description.nominalFrameRate; }
    int32_t NaturalTimeScale() const { return m_Description.naturalTimeScale; }
    CMTime TimeRangeDuration() const { return m_Description.duration; }
    float EstimatedDataRate() const { return m_Description.estimatedDataRate; }
    bool HasFormatDescription() const { return m_Description.mediaSubtype != 0; }
    const AVAssetTrackDescription& Description() const { return m_Description; }
    /// Not retained: the asset owns its tracks.
    AVURLAsset* Asset() const { return m_Asset; }

private:
    AVURLAsset* m_Asset;
    AVAssetTrackDescription m_Description;
};

class AVURLAsset : public NSObject
{
public:
    /// Null for a null URL.
    static NSRef<AVURLAsset> URLAssetWithURL(NSURL* url);
    const char* ClassName() const override { return "AVURLAsset"; }
    NSURL* URL() const { return m_URL.Get(); }

    /// Reads (or fetches) and checks the movie on a worker thread, then calls the completion there.
    void LoadValuesAsynchronouslyForKeys(const std::vector<std::string>& keys, std::function<void()> completion);
    /// The key's status; for a failed key `error` (when given) receives the reason.
    AVKeyValueStatus StatusOfValueForKey(const std::string& key, NSRef<NSError>* error) const;
    bool IsPlayable() const;
    /// Tests: every asset answers that it cannot be played (a movie that opens always can here).
    static void SetUnplayableForTesting(bool unplayable);
    std::vector<AVAssetTrack*> TracksWithMediaType(const std::string& mediaType) const;
    CMTime Duration() const;
    std::vector<AVAssetTrack*> Tracks() const;
    /// The checked movie (null until loaded, or when it failed or is compressed).
    std::shared_ptr<const Y4MMovie> Movie() const;
    /// The opened compressed movie (null until loaded, or when it failed or is YUV4MPEG2).
    std::shared_ptr<AVFFmpegMovie> CompressedMovie() const;
    /// A second reader of the compressed movie with its own position; null, with the reason, when
    /// the asset has none or its bytes cannot be read again.
    std::unique_ptr<AVFFmpegMovie> OpenCompressedMovieReader(std::string& reason) const;
    /// The loader that answers the reads of a URL of another scheme than "file", "http" and "https".
    AVAssetResourceLoader* ResourceLoader() const { return m_ResourceLoader.Get(); }
    /// The keys the last load asked for.
    std::vector<std::string> LoadedKeys() const;
    /// Loads the keys on the calling thread (the worker of LoadValuesAsynchronouslyForKeys).
    void LoadValuesForKeys(const std::vector<std::string>& keys);

private:
    explicit AVURLAsset(NSRef<NSURL> url) : m_URL(std::move(url)), m_ResourceLoader(MakeNSRef<AVAssetResourceLoader>()) {}
    ~AVURLAsset() override;
    void Load();

    NSRef<NSURL> m_URL;
    NSRef<AVAssetResourceLoader> m_ResourceLoader;
    mutable std::mutex m_Mutex;
    bool m_Loaded = false;
    NSRef<NSError> m_Error;
    std::shared_ptr<const Y4MMovie> m_Movie;
    std::shared_ptr<AVFFmpegMovie> m_Compressed;
    std::vector<NSRef<AVAssetTrack>> m_Tracks;
    std::vector<std::string> m_Keys;
};

class AVAudioMixInputParameters : public NSObject
{
public:
    const char* ClassName() const override { return "AVAudioMixInputParameters"; }
    /// Parameters of the track (its track identifier).
    static NSRef<AVAudioMixInputParameters> AudioMixInputParametersWithTrack(AVAssetTrack* track);
    void SetVolumeAtTime(float value, const CMTime& time)
    {
        volume = value;
        atTime = time;
    }
    int32_t trackID = 0;
    float volume = 1.0f;
    CMTime atTime = kCMTimeZero;
    /// Takes the track's sound out of the player's output (see the MediaToolbox stand-in).
    NSRef<MTAudioProcessingTap> audioTapProcessor;
};

class AVAudioMix : public NSObject
{
public:
    const char* ClassName() const override { return "AVAudioMix"; }
    std::vector<NSRef<AVAudioMixInputParameters>> inputParameters;
};

/// A composition over one asset: its whole time range, which may be scaled to a shorter or
/// longer duration (the player then plays the source faster or slower).
class AVMutableComposition : public NSObject
{
public:
    const char* ClassName() const override { return "AVMutableComposition"; }
    /// Inserts the asset's range at `at` (only one asset, at time zero, is supported); false otherwise.
    bool InsertTimeRangeOfAsset(const CMTime& start, const CMTime& duration, AVURLAsset* asset, const CMTime& at);
    /// Scales the range (which must be the whole composition) to the new duration.
    void ScaleTimeRange(const CMTime& start, const CMTime& duration, const CMTime& toDuration);
    CMTime Duration() const;
    AVURLAsset* SourceAsset() const { return m_Asset.Get(); }
    /// Source seconds per composition second (1 unscaled).
    double SourcePerItemSecond() const;
    int ScaleCount() const { return m_ScaleCount; }

private:
    NSRef<AVURLAsset> m_Asset;
    CMTime m_SourceDuration = kCMTimeInvalid;
    CMTime m_Duration = kCMTimeInvalid;
    int m_ScaleCount = 0;
};

class AVPlayerItemTrack : public NSObject
{
public:
    explicit AVPlayerItemTrack(AVAssetTrack* track) : m_Track(track) {}
    const char* ClassName() const override { return "AVPlayerItemTrack"; }
    AVAssetTrack* AssetTrack() const { return m_Track.Get(); }
    bool IsEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }

private:
    NSRef<AVAssetTrack> m_Track;
    bool m_Enabled = true;
};

class AVPlayerItem;

/// Decoded frames of an item's video track as BGRA pixel buffers, asked for by item time. It
/// decodes with a reader of its own (made when it first decodes), so it never moves the player's
/// sound.
class AVPlayerItemVideoOutput : public NSObject
{
public:
    explicit AVPlayerItemVideoOutput(const CVPixelBufferAttributes& attributes) : m_Attributes(attributes) {}
    const char* ClassName() const override { return "AVPlayerItemVideoOutput"; }
    const CVPixelBufferAttributes& PixelBufferAttributes() const { return m_Attributes; }
    /// Whether the frame shown at the item time is another than the one copied last.
    bool HasNewPixelBufferForItemTime(const CMTime& itemTime);
    /// The frame shown at the item time, decoded (null when the item has no decodable frame there).
    NSRef<CVPixelBuffer> CopyPixelBufferForItemTime(const CMTime& itemTime, CMTime* displayTime);
    /// Frames decoded by every output (tests).
    static uint64_t FramesDecoded();

private:
    friend class AVPlayerItem;
    int64_t FrameIndexAt(double sourceSeconds) const;
    AVPlayerItem* m_Item = nullptr; // not retained: the item holds its outputs
    CVPixelBufferAttributes m_Attributes;
    std::unique_ptr<AVFFmpegMovie> m_Reader;
    int64_t m_LastIndex = -1;
};

enum AVPlayerItemStatus : int64_t
{
    AVPlayerItemStatusUnknown = 0,
    AVPlayerItemStatusReadyToPlay = 1,
    AVPlayerItemStatusFailed = 2,
};

/// Observable keys: "status".
class AVPlayer;

class AVPlayerItem : public NSObject, public NSKeyValueObservable
{
public:
    explicit AVPlayerItem(NSRef<AVURLAsset> asset) : m_Asset(std::move(asset)) {}
    /// An item over a composition (its asset is the composition's source asset).
    explicit AVPlayerItem(NSRef<AVMutableComposition> composition);
    ~AVPlayerItem() override;
    const char* ClassName() const override { return "AVPlayerItem"; }
    AVURLAsset* Asset() const { return m_Asset.Get(); }
    AVMutableComposition* Composition() const { return m_Composition.Get(); }
    /// Source seconds per item second.
    double SourcePerItemSecond() const { return m_Composition ? m_Composition->SourcePerItemSecond() : 1.0; }
    /// The item's tracks (made when it becomes ready).
    std::vector<AVPlayerItemTrack*> Tracks() const;
    const std::string& AudioTimePitchAlgorithm() const { return m_PitchAlgorithm; }
    void SetAudioTimePitchAlgorithm(const std::string& algorithm)
    {
        m_PitchAlgorithm = algorithm;
        ++m_PitchAlgorithmChanges;
    }
    int PitchAlgorithmChanges() const { return m_PitchAlgorithmChanges; }
    void AddOutput(AVPlayerItemVideoOutput* output);
    void RemoveOutput(AVPlayerItemVideoOutput* output);
    const std::vector<NSRef<AVPlayerItemVideoOutput>>& Outputs() const { return m_Outputs; }
    /// The player's time of the item (zero without a player).
    CMTime CurrentTime() const;
    bool CanStepForward() const;
    /// Moves the player's time by whole frames of the video track.
    void StepByCount(int64_t count);
    /// The player that has the item as its current item (not retained).
    AVPlayer* Player() const { return m_Player; }
    int64_t Status() const { return m_Status; }
    NSError* Error() const { return m_Error.Get(); }
    /// Invalid until the item is ready.
    CMTime Duration() const;
    AVAudioMix* AudioMix() const { return m_AudioMix.Get(); }
    void SetAudioMix(NSRef<AVAudioMix> mix) { m_AudioMix = std::move(mix); }

    /// A player took the item: its status settles on the next turn of the main run loop.
    void ScheduleStatus();
    /// Sets the status and tells the observers (the stand-in's player, and tests).
    void SetStatus(int64_t status);

protected:
    PropertyListValue ValueForKey(const std::string& keyPath) const override;
    NSObject* ObservedObject() override { return this; }

private:
    friend class AVPlayer;
    NSRef<AVURLAsset> m_Asset;
    NSRef<AVMutableComposition> m_Composition;
    int64_t m_Status = AVPlayerItemStatusUnknown;
    NSRef<NSError> m_Error;
    NSRef<AVAudioMix> m_AudioMix;
    bool m_StatusScheduled = false;
    std::vector<NSRef<AVPlayerItemTrack>> m_Tracks;
    std::vector<NSRef<AVPlayerItemVideoOutput>> m_Outputs;
    std::string m_PitchAlgorithm = AVAudioTimePitchAlgorithmSpectral;
    int m_PitchAlgorithmChanges = 0;
    AVPlayer* m_Player = nullptr;
};

enum AVPlayerActionAtItemEnd : int64_t
{
    AVPlayerActionAtItemEndAdvance = 0,
    AVPlayerActionAtItemEndPause = 1,
    AVPlayerActionAtItemEndNone = 2,
};

/// Observable keys: "currentItem". Media time runs with the frame clock while the rate is not 0.
class AVPlayer : public NSObject, public NSKeyValueObservable
{
public:
    static NSRef<AVPlayer> PlayerWithPlayerItem(AVPlayerItem* item);
    const char* ClassName() const override { return "AVPlayer"; }
    AVPlayerItem* CurrentItem() const { return m_Item.Get(); }
    void ReplaceCurrentItemWithPlayerItem(AVPlayerItem* item);
    float Rate() const { return m_Rate; }
    void SetRate(float rate);
    void Play() { SetRate(1.0f); }
    void Pause() { SetRate(0.0f); }
    /// At a timescale of 1,000,000; never past the item's duration.
    CMTime CurrentTime() const;
    void SeekToTime(const CMTime& time);
    /// Seeks to the time (item time; the stand-in's seeks are exact, within any tolerance); the
    /// completion runs on the main run loop with true, or false when a later seek replaced this one.
    void SeekToTime(const CMTime& time, const CMTime& toleranceBefore, const CMTime& toleranceAfter, std::function<void(bool finished)> completion);
    /// The last seek's tolerances (tests).
    CMTime LastToleranceBefore() const { return m_LastToleranceBefore; }
    CMTime LastToleranceAfter() const { return m_LastToleranceAfter; }
    int64_t ActionAtItemEnd() const { return m_ActionAtItemEnd; }
    void SetActionAtItemEnd(int64_t action) { m_ActionAtItemEnd = action; }
    /// Feeds the audio taps of the current item's audio mix with the sound up to the current time
    /// (the main run loop does it while the player plays; tests may call it).
    void FeedAudioTaps();
    bool AllowsExternalPlayback() const { return m_AllowsExternalPlayback; }
    void SetAllowsExternalPlayback(bool allows) { m_AllowsExternalPlayback = allows; }

    /// The frame clock players read (seconds); null restores the main run loop's clock.
    static void SetClock(double (*clock)());

protected:
    ~AVPlayer() override;
    PropertyListValue ValueForKey(const std::string& keyPath) const override;
    NSObject* ObservedObject() override { return this; }

private:
    friend class AVPlayerItem;
    struct TapFeed
    {
        NSRef<MTAudioProcessingTap> tap;
        size_t track = 0;
        std::unique_ptr<AVFFmpegMovie> reader;
        double next = 0.0; // source seconds of the next sound to deliver
        bool broken = false;
    };
    double MediaSeconds() const;
    void ScheduleEnd();
    void ScheduleFeed();
    void Discontinuity(double sourceSeconds);
    void MoveTo(double itemSeconds);
    NSRef<AVPlayerItem> m_Item;
    int64_t m_ActionAtItemEnd = AVPlayerActionAtItemEndPause;
    uint64_t m_SeekGeneration = 0;
    CMTime m_LastToleranceBefore = kCMTimeInvalid;
    CMTime m_LastToleranceAfter = kCMTimeInvalid;
    bool m_FeedScheduled = false;
    std::vector<TapFeed> m_Feeds;
    AVAudioMix* m_FedMix = nullptr;
    float m_Rate = 0.0f;
    double m_BaseSeconds = 0.0;  // media time at the anchor
    double m_AnchorClock = 0.0;  // the clock when the rate or the time last changed
    bool m_AllowsExternalPlayback = true;
    uint64_t m_EndGeneration = 0;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};

/// The layer of a view that shows a player; it records what it is given and draws nothing.
class AVPlayerLayer : public CALayer
{
public:
    const char* ClassName() const override { return "AVPlayerLayer"; }
    AVPlayer* Player() const { return m_Player.Get(); }
    void SetPlayer(AVPlayer* player) { m_Player = NSRef<AVPlayer>(player); }
    const std::string& VideoGravity() const { return m_Gravity; }
    void SetVideoGravity(const std::string& gravity) { m_Gravity = gravity; }

private:
    NSRef<AVPlayer> m_Player;
    std::string m_Gravity = AVLayerVideoGravityResizeAspect;
};

class AVAudioSession : public NSObject
{
public:
    static AVAudioSession* SharedInstance();
    const char* ClassName() const override { return "AVAudioSession"; }
    bool SetActive(bool active)
    {
        m_Active = active;
        return true;
    }
    bool IsActive() const { return m_Active; }

private:
    std::atomic<bool> m_Active{false};
};

enum AVAssetReaderStatus : int64_t
{
    AVAssetReaderStatusUnknown = 0,
    AVAssetReaderStatusReading = 1,
    AVAssetReaderStatusCompleted = 2,
    AVAssetReaderStatusFailed = 3,
    AVAssetReaderStatusCancelled = 4,
};

class AVAssetReader;

class AVAssetReaderTrackOutput : public NSObject
{
public:
    /// `pixelFormat`: the output settings' pixel format type ('BGRA' is the one offered).
    AVAssetReaderTrackOutput(AVAssetTrack* track, uint32_t pixelFormat) : m_Track(track), m_PixelFormat(pixelFormat) {}
    const char* ClassName() const override { return "AVAssetReaderTrackOutput"; }
    AVAssetTrack* Track() const { return m_Track.Get(); }
    uint32_t PixelFormat() const { return m_PixelFormat; }
    bool alwaysCopiesSampleData = true;

    /// The next frame of the reader's time range, decoded; null at the end (the reader has then
    /// completed) or when the reader is not reading.
    NSRef<CMSampleBuffer> CopyNextSampleBuffer();
    /// Frames taken so far by every output (tests count reads with it).
    static uint64_t SampleBuffersCopied();

private:
    friend class AVAssetReader;
    NSRef<CMSampleBuffer> CopyNextCompressedSampleBuffer();
    NSRef<AVAssetTrack> m_Track;
    uint32_t m_PixelFormat;
    AVAssetReader* m_Reader = nullptr; // not retained: the reader owns its outputs
    size_t m_NextFrame = 0;
};

class AVAssetReader : public NSObject
{
public:
    /// A reader of the asset's movie, read again from its file. Null, with `error`, when the
    /// asset is not a loaded file movie or the file no longer holds the movie.
    static NSRef<AVAssetReader> AssetReaderWithAsset(AVURLAsset* asset, NSRef<NSError>& error);
    const char* ClassName() const override { return "AVAssetReader"; }
    int64_t Status() const { return m_Status; }
    NSError* Error() const { return m_Error.Get(); }
    void SetTimeRange(const CMTime& start, const CMTime& duration);
    /// Outputs of this asset's track in BGRA, before reading starts.
    bool CanAddOutput(AVAssetReaderTrackOutput* output) const;
    void AddOutput(AVAssetReaderTrackOutput* output);
    bool StartReading();
    void CancelReading();

    /// Tests: every reader refuses its outputs.
    static void SetRefuseOutputsForTesting(bool refuse);

private:
    friend class AVAssetReaderTrackOutput;
    ~AVAssetReader() override;
    NSRef<AVURLAsset> m_Asset;
    std::shared_ptr<const Y4MMovie> m_Movie;
    std::unique_ptr<AVFFmpegMovie> m_Compressed;
    int64_t m_Status = AVAssetReaderStatusUnknown;
    NSRef<NSError> m_Error;
    CMTime m_Start = kCMTimeZero;
    CMTime m_Duration = kCMTimeInvalid;
    std::vector<NSRef<AVAssetReaderTrackOutput>> m_Outputs;
};

/// Fetches the whole body of an http(s) URL (at most `maximumBytes`). False with the reason on a
/// failed transfer, a status other than 2xx or a larger body. Not on the connection thread.
bool AVFetchURLContents(NSURL* url, size_t maximumBytes, std::string& out, std::string& reason);
