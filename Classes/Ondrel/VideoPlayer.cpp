/*
 * Plays one movie through AVFoundation and turns its decoded frames into textures. LoadVideo
 * fetches the asset's keys, PrepareAsset builds the item and player, and the key-value observer
 * declares the player ready once both the current item and the item's status have been reported.
 * The Play functions do nothing before that. For texture playback, PrepareReader opens an asset
 * reader and a fresh texture cache, after which CurFrameTexture is polled: it reads frames up to
 * the player's clock and hands the newest to SampleVideoFrame. UnloadPlayer undoes all of this and
 * returns the readiness flags to false.
 */
#include "Classes/Ondrel/VideoPlayer.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdio>

#include "Classes/OndrelAppController.h"
#include "Classes/Ondrel/CVTextureCache.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSRunLoop.h"

namespace
{
// Contexts passed with the two observations, so ObserveValueForKeyPath can tell them apart without
// comparing key paths.
constexpr intptr_t kItemStatusContext = 1;
constexpr intptr_t kPlayerCurrentItemContext = 2;
bool g_AudioRouteChanged = false;

// Takes the slot by reference and nulls it, so releasing an empty or already released slot does
// nothing.
void ReleaseVideoSamplingObject(NSObject*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}
} // namespace

// Overwrites the three slots without releasing them, so a sampling in use must go through
// ReleaseVideoSampling first. The cache may end up null; SampleVideoFrame then returns 0.
void InitVideoSampling(CMVideoSampling* sampling)
{
    sampling->cvTextureCache = nullptr;
    sampling->cvTextureCacheTexture = nullptr;
    sampling->cvImageBuffer = nullptr;
    sampling->cvTextureCache = CreateCVTextureCache();
}

// The texture goes before the cache it was made from. All slots end up null, so a second call is
// harmless.
void ReleaseVideoSampling(CMVideoSampling* sampling)
{
    ReleaseVideoSamplingObject(sampling->cvImageBuffer);
    ReleaseVideoSamplingObject(sampling->cvTextureCacheTexture);
    ReleaseVideoSamplingObject(sampling->cvTextureCache);
}

// Replaces the previous picture and texture with those of the given buffer. A null buffer, or one
// without an image, still drops the old pair, reports 0 x 0 and returns 0.
uintptr_t SampleVideoFrame(CMVideoSampling* sampling, CMSampleBuffer* buffer, int* width, int* height)
{
    ReleaseVideoSamplingObject(sampling->cvImageBuffer);
    CVPixelBuffer* image = buffer ? buffer->ImageBuffer() : nullptr;
    // The sampling keeps its own reference, so the pixels behind the texture stay alive after the
    // caller lets the sample buffer go.
    if (image)
        image->Retain();
    sampling->cvImageBuffer = image;
    const int w = image ? image->Width() : 0;
    const int h = image ? image->Height() : 0;
    if (width)
        *width = w;
    if (height)
        *height = h;
    // The old texture must be released before the flush, since the cache can only recycle textures
    // that nobody holds any more.
    if (sampling->cvTextureCacheTexture)
    {
        ReleaseVideoSamplingObject(sampling->cvTextureCacheTexture);
        FlushCVTextureCache(sampling->cvTextureCache);
    }
    if (sampling->cvTextureCache == nullptr || image == nullptr)
        return 0;
    sampling->cvTextureCacheTexture = CreateCVTextureFromImage(sampling->cvTextureCache, image, w, h);
    const uintptr_t result = sampling->cvTextureCacheTexture ? GetTextureFromCVTexture(sampling->cvTextureCacheTexture) : 0;
    const int api = OndrelSelectedRenderingAPI();
    // Video sizes are rarely powers of two, and OpenGL ES 2 samples such textures only with edge
    // clamping and a filter without mipmaps. Other rendering interfaces skip this step.
    if (result != 0 && (api == apiOpenGLES2 || api == apiOpenGLES3))
    {
        // The caller's binding is saved here and restored below, so sampling a frame leaves the GL
        // texture binding as it was.
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(result));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    }
    return result;
}

uintptr_t LastSampledVideoTexture(CMVideoSampling* sampling)
{
    return sampling->cvTextureCacheTexture ? GetTextureFromCVTexture(sampling->cvTextureCacheTexture) : 0;
}

// Installs a player layer in place of the view's own, which is what the casts in Player and
// SetPlayer rely on.
VideoPlayerView::VideoPlayerView(CGRect frame) : UIView(frame)
{
    SetLayer(MakeNSRef<AVPlayerLayer>());
}

// Detaches the player from the layer, in case the layer outlives the view.
VideoPlayerView::~VideoPlayerView()
{
    SetPlayer(nullptr);
}

AVPlayer* VideoPlayerView::Player() const
{
    auto* layer = dynamic_cast<AVPlayerLayer*>(Layer());
    return layer ? layer->Player() : nullptr;
}

void VideoPlayerView::SetPlayer(AVPlayer* player)
{
    if (auto* layer = dynamic_cast<AVPlayerLayer*>(Layer()))
        layer->SetPlayer(player);
}

bool VideoPlayer::CanPlayToTexture(NSURL* url)
{
    return url != nullptr && url->IsFileURL();
}

// Scales the video's size by the ratio of the two aspects and accepts when rounding up gives the
// same size back. A 1920x1080 video on a 1334x750 screen has ratio 0.9995, giving 1919.04 and
// 1079.46, which round up to 1920 and 1080: true. On 1136x640 the ratio is 1.0016, the width
// becomes 1923 or more, and the answer is false. The tolerance thus works only for a video
// slightly narrower in shape than the screen.
bool VideoPlayer::CheckScalingModeAspectFill(CGSize videoSize, CGSize screenSize)
{
    // A zero dimension has no shape to compare (and would divide by zero).
    if (videoSize.width == 0.0 || videoSize.height == 0.0 || screenSize.width == 0.0 || screenSize.height == 0.0)
        return false;
    const double screenAspect = screenSize.width / screenSize.height;
    const double videoAspect = videoSize.width / videoSize.height;
    // Narrowing to float drops tiny double errors that would otherwise push an exact match up to
    // the next whole number.
    const double width = std::ceil(static_cast<float>(videoSize.width * videoAspect / screenAspect));
    const double height = std::ceil(static_cast<float>(videoSize.height * videoAspect / screenAspect));
    return videoSize.width == width && videoSize.height == height;
}

VideoPlayer::VideoPlayer()
{
    _curTime = kCMTimeZero;
    _duration = kCMTimeZero;
    _lastFrameTimestamp = kCMTimeZero;
    _curFrameTimestamp = kCMTimeZero;
}

VideoPlayer::~VideoPlayer()
{
    // Observations and texture state never outlive the player.
    UnloadPlayer();
}

bool VideoPlayer::AudioRouteChangedFlag()
{
    return g_AudioRouteChanged;
}

void VideoPlayer::ResetAudioRouteChangedFlag()
{
    g_AudioRouteChanged = false;
}

// True means only that loading has started; later failures reach the delegate through
// OnPlayerError.
bool VideoPlayer::LoadVideo(NSURL* url)
{
    NSRef<AVURLAsset> asset = AVURLAsset::URLAssetWithURL(url);
    if (!asset)
        return false;
    const std::vector<std::string> keys = {"tracks", "playable"};
    // Captured by the completion so that the player still exists when the main run loop gets to
    // PrepareAsset.
    NSRef<VideoPlayer> self(this);
    asset->LoadValuesAsynchronouslyForKeys(keys, [self, asset, keys] {
        NSRunLoop::Main().PerformBlock([self, asset, keys] { self->PrepareAsset(asset.Get(), keys); });
    });
    return true;
}

void VideoPlayer::PrepareAsset(AVURLAsset* asset, const std::vector<std::string>& keys)
{
    // Only a key that failed stops the preparation, and the first such key is the one reported.
    for (const std::string& key : keys)
    {
        NSRef<NSError> error;
        if (asset->StatusOfValueForKey(key, &error) == AVKeyValueStatusFailed)
        {
            ReportError(error.Get(), "prepareAsset");
            return;
        }
    }
    if (!asset->IsPlayable())
    {
        ReportErrorWithString("Item cannot be played", "prepareAsset");
        return;
    }
    // A second load replaces the item. Its observations must go while the pointer is still held,
    // because they are registered against this object.
    if (_playerItem)
    {
        _playerItem->RemoveObserver(this, "status");
        NSNotificationCenter::DefaultCenter().RemoveObserver(this, AVPlayerItemDidPlayToEndTimeNotification);
        _playerItem.Reset();
    }
    _playerItem = MakeNSRef<AVPlayerItem>(NSRef<AVURLAsset>(asset));
    // The Initial option delivers the present status during registration, so a status reached
    // earlier is not missed.
    _playerItem->AddObserver(this, "status", NSKeyValueObservingOptionInitial | NSKeyValueObservingOptionNew, kItemStatusContext);
    NSNotificationCenter::DefaultCenter().AddObserver(this, AVPlayerItemDidPlayToEndTimeNotification, _playerItem.Get(),
        [this](const NSNotification& notification) { PlayerItemDidReachEnd(notification); });
    // The player is made once and reused by later loads, so its observers and the audio session
    // are set up only here.
    if (!_player)
    {
        _player = AVPlayer::PlayerWithPlayerItem(_playerItem.Get());
        _player->AddObserver(this, "currentItem", NSKeyValueObservingOptionInitial | NSKeyValueObservingOptionNew, kPlayerCurrentItemContext);
        _player->SetAllowsExternalPlayback(false);
        AVAudioSession::SharedInstance()->SetActive(true);
        NSNotificationCenter::DefaultCenter().AddObserver(this, AVAudioSessionRouteChangeNotification, nullptr,
            [this](const NSNotification& notification) { AudioRouteChanged(notification); });
    }
    // A player just created already holds the new item and merely rewinds; a reused one has its
    // item swapped, which triggers the currentItem observation.
    if (_player->CurrentItem() == _playerItem.Get())
        _player->SeekToTime(kCMTimeZero);
    else
        _player->ReplaceCurrentItemWithPlayerItem(_playerItem.Get());
}

// Two conditions make the player ready, a non-null current item and an item ready to play. They
// may arrive in either order, so each branch records its own flag and checks the other's;
// whichever comes second tells the delegate.
void VideoPlayer::ObserveValueForKeyPath(const std::string&, NSObject* object, const NSKeyValueChange& change, intptr_t context)
{
    if (context == kPlayerCurrentItemContext)
    {
        if (!change.newValue.IsNull())
        {
            _itemReady = true;
            if (_assetReady)
            {
                _playerReady = true;
                if (m_Delegate)
                    m_Delegate->OnPlayerReady();
            }
        }
        return;
    }
    if (context != kItemStatusContext)
        return;
    // A null value counts as 0, the unknown status, which matches neither branch below.
    const int64_t status = change.newValue.IsNull() ? 0 : change.newValue.GetInteger();
    auto* item = dynamic_cast<AVPlayerItem*>(object);
    if (status == AVPlayerItemStatusReadyToPlay)
    {
        if (item)
        {
            // The natural size serves until CurFrameTexture replaces it with the size of a decoded
            // frame. An item without a video track leaves the size unchanged.
            const std::vector<AVAssetTrack*> tracks = item->Asset()->TracksWithMediaType(AVMediaTypeVideo);
            if (!tracks.empty())
                _videoSize = tracks.front()->NaturalSize();
            _duration = item->Duration();
        }
        _assetReady = true;
        if (_itemReady)
        {
            _playerReady = true;
            if (m_Delegate)
                m_Delegate->OnPlayerReady();
        }
    }
    else if (status == AVPlayerItemStatusFailed)
    {
        ReportError(item ? item->Error() : nullptr, "prepareAsset");
    }
}

float VideoPlayer::DurationSeconds() const
{
    return CMTimeIsValid(_duration) ? static_cast<float>(CMTimeGetSeconds(_duration)) : 0.0f;
}

// Common start of the three Play functions. The prepare step runs only on a ready player, and if
// it returns false nothing is started; an empty function counts as success.
bool VideoPlayer::PlayWithPrepareBlock(const std::function<bool()>& prepare)
{
    if (!_playerReady)
        return false;
    if (prepare && !prepare())
        return false;
    // Zeroed after the prepare step, so CurFrameTexture begins comparing from the start of the
    // movie.
    _lastFrameTimestamp = kCMTimeZero;
    _curFrameTimestamp = kCMTimeZero;
    _player->Play();
    return true;
}

bool VideoPlayer::PlayToView(VideoPlayerView* view)
{
    return PlayWithPrepareBlock([&] {
        // A null view is accepted: playback starts without being shown in a view.
        if (view)
            view->SetPlayer(_player.Get());
        return true;
    });
}

bool VideoPlayer::PlayToTexture()
{
    return PlayWithPrepareBlock([this] { return PrepareReader(); });
}

bool VideoPlayer::PlayVideoPlayer()
{
    return PlayWithPrepareBlock(nullptr);
}

bool VideoPlayer::IsPlaying() const
{
    return _playerReady && _player && _player->Rate() != 0.0f;
}

void VideoPlayer::Pause()
{
    if (_playerReady && _player && _player->Rate() != 0.0f)
        _player->Pause();
}

void VideoPlayer::Resume()
{
    if (_playerReady && _player && _player->Rate() == 0.0f)
        _player->Play();
}

void VideoPlayer::Rewind()
{
    SeekToTimestamp(kCMTimeZero);
}

// With a timescale of 1 the time is stored in whole seconds, so the fraction of the argument is
// not kept.
void VideoPlayer::SeekTo(float seconds)
{
    SeekToTimestamp(CMTimeMakeWithSeconds(seconds, 1));
}

void VideoPlayer::SeekToTimestamp(const CMTime& time)
{
    if (_player)
        _player->SeekToTime(time);
    // Both frame times move to the target, so that CurFrameTexture compares the clock with the new
    // position and not with the frame shown before the seek.
    _lastFrameTimestamp = time;
    _curFrameTimestamp = time;
}

// Returns the texture for the player's present time, or 0 without a reader. Meant to be polled:
// when the clock has not moved or no newer frame is due, the previous texture comes back and
// nothing is decoded or uploaded.
uintptr_t VideoPlayer::CurFrameTexture()
{
    if (!_reader)
        return 0;
    uintptr_t result = LastSampledVideoTexture(&_videoSampling);
    const CMTime now = _player ? _player->CurrentTime() : kCMTimeZero;
    // The system can pause a player when the audio route changes, for instance when headphones are
    // unplugged; this sets it going again.
    if (g_AudioRouteChanged && _player && _player->Rate() == 0.0f)
        _player->SetRate(1.0f);
    if (CMTimeCompare(now, _curTime) == 0 || _reader->Status() != AVAssetReaderStatusReading)
        return result;
    _curTime = now;
    // Reads until a frame lies beyond the clock, and only that last one is uploaded. With frames
    // at 0, 33, 67 and 100 ms and the clock at 50, the first call reads 0, 33 and 67 and shows 67.
    // At 60 ms the loop stops at once, since 67 is still ahead, and the same texture is returned.
    while (_reader->Status() == AVAssetReaderStatusReading)
    {
        if (CMTimeCompare(_curFrameTimestamp, _curTime) > 0)
            break;
        // The old buffer is given back before the next is requested, so two decoded frames are not
        // held here at once.
        _cmSampleBuffer.Reset();
        _cmSampleBuffer = _videoOut->CopyNextSampleBuffer();
        // The reader has no more frames or has failed. The textures and the cache are dropped, so
        // later calls also return 0 until PrepareReader runs again.
        if (!_cmSampleBuffer)
        {
            CleanupCVTextureCache();
            return 0;
        }
        _curFrameTimestamp = _cmSampleBuffer->PresentationTimeStamp();
    }
    // No newer frame was read, so the texture already made is still the right one.
    if (CMTimeCompare(_lastFrameTimestamp, _curFrameTimestamp) >= 0)
        return result;
    _lastFrameTimestamp = _curFrameTimestamp;
    int width = 0;
    int height = 0;
    result = SampleVideoFrame(&_videoSampling, _cmSampleBuffer.Get(), &width, &height);
    _videoSize = CGSize{static_cast<double>(width), static_cast<double>(height)};
    return result;
}

// Builds a new mix with one entry per audio track, effective from time zero, and puts it in place
// of the item's mix. A movie without audio tracks gets an empty mix and still returns true.
bool VideoPlayer::SetAudioVolume(float volume)
{
    if (!_playerReady)
        return false;
    NSRef<AVAudioMix> mix = MakeNSRef<AVAudioMix>();
    for (AVAssetTrack* track : _playerItem->Asset()->TracksWithMediaType(AVMediaTypeAudio))
    {
        NSRef<AVAudioMixInputParameters> parameters = MakeNSRef<AVAudioMixInputParameters>();
        parameters->volume = volume;
        parameters->atTime = kCMTimeZero;
        parameters->trackID = track->TrackID();
        mix->inputParameters.push_back(parameters);
    }
    _playerItem->SetAudioMix(mix);
    return true;
}

void VideoPlayer::PlayerItemDidReachEnd(const NSNotification&)
{
    if (m_Delegate)
        m_Delegate->OnPlayerDidFinishPlayingVideo();
}

void VideoPlayer::AudioRouteChanged(const NSNotification&)
{
    g_AudioRouteChanged = true;
}

// A null error is printed as "(null)" and passed on to the delegate as null.
void VideoPlayer::ReportError(NSError* error, const char* category)
{
    std::printf("[%s]Error: %s\n", category, error ? error->LocalizedDescription().c_str() : "(null)");
    if (error && !error->LocalizedFailureReason().empty())
        std::printf("%s\n", error->LocalizedFailureReason().c_str());
    std::fflush(stdout);
    if (m_Delegate)
        m_Delegate->OnPlayerError(error);
}

void VideoPlayer::ReportErrorWithString(const char* text, const char* category)
{
    std::printf("[%s]Error: %s\n", category, text);
    std::fflush(stdout);
    if (m_Delegate)
        m_Delegate->OnPlayerError(nullptr);
}

// Releases the cache as well as the texture, so InitVideoSampling must run before frames can be
// sampled again.
void VideoPlayer::CleanupCVTextureCache()
{
    _cmSampleBuffer.Reset();
    ReleaseVideoSampling(&_videoSampling);
}

void VideoPlayer::CleanupAssetReader()
{
    if (_reader)
        _reader->CancelReading();
    _reader.Reset();
    _videoOut.Reset();
}

void VideoPlayer::CleanupPlayer()
{
    // The route notification's callback holds a bare pointer to this object, so it must be
    // unregistered before the object goes away.
    if (_player)
    {
        NSNotificationCenter::DefaultCenter().RemoveObserver(this, AVAudioSessionRouteChangeNotification);
        if (AVPlayerItem* current = _player->CurrentItem())
            current->RemoveObserver(this, "status");
        _player->RemoveObserver(this, "currentItem");
        _player->Pause();
        _player.Reset();
    }
    if (_playerItem)
    {
        _playerItem->RemoveObserver(this, "status"); // also when it never became the player's item
        NSNotificationCenter::DefaultCenter().RemoveObserver(this, AVPlayerItemDidPlayToEndTimeNotification);
        _playerItem.Reset();
    }
}

// Returns the object to its state before loading, apart from the delegate, which stays set.
// Texture state and reader go first, then the player and item. Safe to repeat, and the destructor
// relies on it.
void VideoPlayer::UnloadPlayer()
{
    CleanupCVTextureCache();
    CleanupAssetReader();
    CleanupPlayer();
    _videoSize = CGSize{0.0, 0.0};
    _curTime = kCMTimeZero;
    _duration = kCMTimeZero;
    _lastFrameTimestamp = kCMTimeZero;
    _curFrameTimestamp = kCMTimeZero;
    _itemReady = false;
    _assetReady = false;
    _playerReady = false;
}

// Opens a reader over the current item's asset for PlayToTexture. It needs a ready player, because
// the item and the duration used below are known only then.
bool VideoPlayer::PrepareReader()
{
    if (!_playerReady)
        return false;
    // An asset reader runs through its range only once, so every start of texture playback needs a
    // new one.
    CleanupAssetReader();
    AVURLAsset* asset = _playerItem->Asset();
    if (!asset->URL()->IsFileURL())
    {
        ReportErrorWithString("non-file url. no video to texture.", "prepareReader");
        return false;
    }
    NSRef<NSError> error;
    _reader = AVAssetReader::AssetReaderWithAsset(asset, error);
    if (error || !_reader)
    {
        // Nothing can be read without a reader: report once and stop.
        ReportError(error.Get(), "prepareReader");
        _reader.Reset();
        return false;
    }
    // The range and the output must both be set before StartReading; a reader refuses changes once
    // it has started.
    _reader->SetTimeRange(kCMTimeZero, _duration);
    const std::vector<AVAssetTrack*> tracks = asset->TracksWithMediaType(AVMediaTypeVideo);
    if (tracks.empty())
        return false;
    _videoOut = MakeNSRef<AVAssetReaderTrackOutput>(tracks.front(), kCVPixelFormatType_32BGRA);
    // Without copying, the buffers may share memory with the decoder, so their contents must be
    // read and not modified.
    _videoOut->alwaysCopiesSampleData = false;
    if (!_reader->CanAddOutput(_videoOut.Get()))
    {
        ReportErrorWithString("canAddOutput returned false", "prepareReader");
        return false;
    }
    _reader->AddOutput(_videoOut.Get());
    if (!_reader->StartReading())
    {
        ReportError(_reader->Error(), "prepareReader");
        return false;
    }
    // InitVideoSampling does not release what the slots hold, so the old state is cleaned up
    // first. This happens only once reading has begun; a failed attempt leaves the earlier texture
    // in place.
    CleanupCVTextureCache();
    InitVideoSampling(&_videoSampling);
    return true;
}
