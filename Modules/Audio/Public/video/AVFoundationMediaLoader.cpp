/*
 * Plays one video through AVFoundation, from a web URL, a file path or a slice of a file served by
 * a data provider. Opening starts an asynchronous load; Prepare then builds the composition, item
 * and player on the main run loop, and two observed values (item status and current item) together
 * lead to ConfigureOutput, which attaches the video output and audio taps and calls the ready
 * callback. Callers use times on the source's scale, while the item runs on a composition
 * shortened by m_CompositionRateMultiplier, so times are converted on the way in and out. Close
 * undoes all of it and also drops the callbacks.
 */
#include "Modules/Audio/Public/video/AVFoundationMediaLoader.h"

#include <algorithm>
#include <cmath>

#include "Modules/Audio/Public/VideoAudioData.h"
#include "Modules/Audio/Public/video/VideoDataProvider.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/MediaToolbox/MTAudioProcessingTap.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// Distinct context values let ObserveValueForKeyPath tell the two observations apart without
// comparing key paths.
constexpr intptr_t kItemStatusContext = 1;
constexpr intptr_t kCurrentItemContext = 2;

// The loader's messages put caller texts in "%s" places by plain substitution: a URL or path is
// never read as a format.
std::string Substitute(const char* format, const std::string& first, const std::string& second)
{
    // Only the first two "%s" places are filled, in order; a further one stays as text. The
    // inserted texts are not scanned again, so a URL holding "%s" comes out unchanged.
    std::string out;
    int used = 0;
    for (const char* c = format; *c != '\0'; ++c)
    {
        if (c[0] == '%' && c[1] == 's' && used < 2)
        {
            out += used++ == 0 ? first : second;
            ++c;
            continue;
        }
        out += *c;
    }
    return out;
}

bool SchemeIsHTTP(const NSURL* url)
{
    return url != nullptr && (url->Scheme() == "http" || url->Scheme() == "https");
}

// The platform's percent escaping of a URL text: every byte outside the characters a URL may hold
// as they are (and '%' itself) becomes %XX.
std::string AddPercentEscapes(const std::string& text)
{
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    // The bytes are read as unsigned so that those above 127 give table indexes 0 to 15. A space
    // becomes %20, '%' becomes %25, and the UTF-8 bytes C3 A9 become %C3%A9.
    for (unsigned char c : text)
    {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || std::string_view("-._~:/?#[]@!$&'()*+,;=").find(static_cast<char>(c)) != std::string_view::npos;
        if (plain)
            out += static_cast<char>(c);
        else
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}
} // namespace

AVFoundationMediaLoader::AVFoundationMediaLoader(PlayerPriv* playerPriv, bool hasSplitAlpha)
    : m_HasSplitAlpha(hasSplitAlpha), m_PlayerPriv(playerPriv)
{
}

AVFoundationMediaLoader::~AVFoundationMediaLoader()
{
    Close();
}

void AVFoundationMediaLoader::SetErrorCallback(ErrorCallback callback, void* target)
{
    m_ErrorCallback = callback;
    m_ErrorCallbackTarget = target;
}

void AVFoundationMediaLoader::SetReadyCallback(Callback callback, void* target)
{
    m_ReadyCallback = callback;
    m_ReadyCallbackTarget = target;
}

void AVFoundationMediaLoader::SetReachedEndCallback(Callback callback, void* target)
{
    m_ReachedEndCallback = callback;
    m_ReachedEndCallbackTarget = target;
}

// The block holds a reference, so the loader outlives the wait in the queue. Termination is tested
// when the block runs, not when it is posted, because the loader may be terminated in between.
void AVFoundationMediaLoader::PostToMain(std::function<void(AVFoundationMediaLoader&)> block)
{
    NSRef<AVFoundationMediaLoader> self(this);
    NSRunLoop::Main().PerformBlock([self, block = std::move(block)] {
        if (!self->IsTerminated())
            block(*self);
    });
}

// On the main thread the callback runs before this returns, so it may already have changed the
// loader when the caller goes on. From another thread the message is copied into a posted block,
// which looks the callback up again because Close may have cleared it by then.
void AVFoundationMediaLoader::ReportError(const char* format, const std::string& argument, const std::string& second)
{
    const core::string message(Substitute(format, argument, second).c_str());
    if (CurrentThreadIsMainThread())
    {
        if (m_ErrorCallback)
            m_ErrorCallback(m_ErrorCallbackTarget, message);
        return;
    }
    PostToMain([message](AVFoundationMediaLoader& loader) {
        if (loader.m_ErrorCallback)
            loader.m_ErrorCallback(loader.m_ErrorCallbackTarget, message);
    });
}

// Returns true when loading has started, not when the video can play; later failures come through
// the error callback. A caller must Close before opening again: Open refuses while an asset is
// held, and the failure path here then closes that asset too.
bool AVFoundationMediaLoader::OpenWithURL(const core::string& url)
{
    if (url.empty())
    {
        Close();
        // The status is set after Close, which puts it back to 0. Close has also cleared the error
        // callback, so the return value and this status are the only signs of the failure.
        m_Status = 2;
        return false;
    }
    std::string text(url.c_str());
    if (text.find('\\') != std::string::npos)
    {
        WarningString(Format("URL passed to VideoPlayer contains '\\' which is explicitly forbidden by RFC 2396. They were changed to '/'.\n%s\n", url.c_str()));
        std::replace(text.begin(), text.end(), '\\', '/');
    }
    NSRef<NSURL> parsed = NSURL::URLWithString(text);
    bool opened = false;
    // A text that does not parse as a URL gives null, which SchemeIsHTTP answers with false, so it
    // is tried as a file path.
    if (SchemeIsHTTP(parsed.Get()))
    {
        opened = Open(parsed.Get());
    }
    else
    {
        // A file path, with or without the file scheme (in any letter case), from the text as given.
        std::string path(url.c_str());
        std::string head = path.substr(0, 7);
        for (char& c : head)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        if (head == "file://")
            path = path.substr(7);
        const core::string absolute = PathToAbsolutePath(core::string(path.c_str()));
        NSRef<NSURL> fileURL = NSURL::FileURLWithPath(absolute.c_str());
        opened = fileURL && Open(fileURL.Get());
    }
    if (!opened)
    {
        Close();
        m_Status = 2;
        return false;
    }
    return true;
}

// Plays size bytes starting at offset of a file, through the data provider. With a provider
// already held or an empty path it returns false and leaves the present state alone; a later
// failure closes everything, which also frees the provider.
bool AVFoundationMediaLoader::OpenWithFile(const core::string& path, uint64_t offset, uint64_t size)
{
    if (m_DataProvider != nullptr || path.empty())
        return false;
    // The provider must exist before Open, which installs the resource loader delegate only when
    // there is one.
    m_DataProvider = ONDREL_NEW(VideoDataFileProvider, kMemVideo)();
    bool opened = m_DataProvider->Init(path.c_str(), offset, size);
    if (opened)
    {
        // AVFoundation cannot load this scheme by itself, so it asks the delegate for the bytes.
        // The path is escaped because characters such as spaces would keep the text from parsing
        // as a URL.
        const std::string text = std::string(kVideoDataScheme) + "://" + std::string(m_DataProvider->GetPath().c_str());
        NSRef<NSURL> url = NSURL::URLWithString(AddPercentEscapes(text));
        opened = url && Open(url.Get());
    }
    if (!opened)
    {
        Close();
        m_Status = 2;
        return false;
    }
    return true;
}

// Starts loading the asset's keys and returns at once. It is also the retry path of Prepare, which
// is why m_FailedLoadTracksAttempts is not reset here: the count would start again with each retry
// and the limit would not be reached.
bool AVFoundationMediaLoader::Open(NSURL* url)
{
    if (m_Asset || url == nullptr)
        return false;
    m_Asset = AVURLAsset::URLAssetWithURL(url); // the option to prefer precise timing is what the stand-in always does
    if (!m_Asset)
        return false;
    // The delegate goes in before any key is loaded, since loading the keys can already ask for
    // data.
    if (m_DataProvider != nullptr)
        m_Asset->ResourceLoader()->SetDelegate(this, "com.apple.root.user-initiated-qos");
    m_PlayerReady = false;
    m_PlayerItemReady = false;
    m_AssetTracksReady = false;
    // Stays 0 until the video track's data rate is known, so loading requests answered before then
    // are passed a chunk size of 0.
    m_ReadChunkSize = 0;
    m_TrackSize = CGSize{};
    m_Duration = 0.0;
    m_FrameRate = 0.0;
    m_SourceHasAlpha = false;
    m_Initialized = true;
    // Prepare fails the open when a listed key is not loaded. Over HTTP the duration is not
    // listed, so its absence does not fail the open.
    m_LoadingKeys = SchemeIsHTTP(url) ? std::vector<std::string>{"tracks", "playable"} : std::vector<std::string>{"tracks", "playable", "duration"};
    NSRef<AVURLAsset> asset = m_Asset;
    NSRef<AVFoundationMediaLoader> self(this);
    const std::vector<std::string> keys = m_LoadingKeys;
    asset->LoadValuesAsynchronouslyForKeys(keys, [self, asset, keys] {
        NSRunLoop::Main().PerformBlock([self, asset, keys] {
            // Drops a completion that arrives after Close or after a retry has put another asset
            // in place. The block holds its asset, so a new one cannot have the same address and
            // pass the test by chance.
            if (!self->IsTerminated() && self->m_Asset.Get() == asset.Get())
                self->Prepare(asset.Get(), keys);
        });
    });
    return true;
}

// Runs on the main run loop once the load has ended, well or badly. The asset stays valid
// throughout, even after m_Asset is reset, because the calling block holds a reference to it.
void AVFoundationMediaLoader::Prepare(AVURLAsset* asset, const std::vector<std::string>& keys)
{
    for (const std::string& key : keys)
    {
        NSRef<NSError> error;
        if (asset->StatusOfValueForKey(key, &error) == AVKeyValueStatusLoaded)
            continue;
        // Only a failure of "tracks" is retried, up to kMaximumTracksAttempts times in a row. A
        // retry opens the same URL anew and leaves; its own completion calls Prepare again.
        // m_Asset is reset first because Open refuses while one is held.
        if (key == "tracks" && ++m_FailedLoadTracksAttempts <= kMaximumTracksAttempts)
        {
            NSRef<NSURL> url(asset->URL());
            m_Asset.Reset();
            if (Open(url.Get()))
                return;
        }
        m_Status = 2;
        ReportError("Player failed to load \"%s\"", asset->URL() ? asset->URL()->LoggableString() : std::string());
        return;
    }
    m_FailedLoadTracksAttempts = 0;
    if (!asset->IsPlayable())
        WarningString("Video may not be playable.");
    // The item plays this composition, not the asset itself, because its length can be changed
    // while it is in use; SetEffectivePlayerRate relies on that for high rates.
    m_Composition = MakeNSRef<AVMutableComposition>();
    m_Composition->InsertTimeRangeOfAsset(kCMTimeZero, asset->Duration(), asset, kCMTimeZero);
    // The composition starts at half the asset's length. ObserveValueForKeyPath puts the full
    // length back, and sets the multiplier to 1, when the item becomes ready to play.
    m_Composition->ScaleTimeRange(kCMTimeZero, m_Composition->Duration(), ToCompositionTime(asset->Duration(), 2));
    m_PlayerItem = MakeNSRef<AVPlayerItem>(m_Composition);
    const std::string url = asset->URL() ? asset->URL()->LoggableString() : std::string();
    if (!m_PlayerItem)
    {
        ReportError("Player failed to create playback item for [%s]", url);
        return;
    }
    m_PlayerItem->SetAudioTimePitchAlgorithm(m_DefaultPitchAlgorithm);
    // With the Initial option the observer is called during this line, so m_PlayerItem has to be
    // set already.
    m_PlayerItem->AddObserver(this, "status", NSKeyValueObservingOptionNew | NSKeyValueObservingOptionInitial, kItemStatusContext);
    m_ObservingItem = true;
    // The notification blocks below hold references to the loader until Close removes them.
    // Dropping the last outside reference is therefore not enough to destroy an opened loader; its
    // owner has to call Close.
    NSRef<AVFoundationMediaLoader> self(this);
    AVPlayerItem* item = m_PlayerItem.Get();
    m_EndToken = NSNotificationCenter::DefaultCenter().AddObserver(AVPlayerItemDidPlayToEndTimeNotification, item, [self](const NSNotification&) {
        self->PlayerReachedEnd();
    });
    m_StallToken = NSNotificationCenter::DefaultCenter().AddObserver(AVPlayerItemPlaybackStalledNotification, item, [self](const NSNotification&) {
        self->HandleStallNotification();
    });
    // The player starts without an item and gets it only after the observer is in place, so that
    // the change of currentItem from null to the item is seen and sets m_PlayerItemReady.
    m_Player = AVPlayer::PlayerWithPlayerItem(nullptr);
    if (!m_Player)
    {
        ReportError("Player failed to initialize with [%s]", url);
        return;
    }
    m_Player->AddObserver(this, "currentItem", NSKeyValueObservingOptionNew | NSKeyValueObservingOptionInitial, kCurrentItemContext);
    m_ObservingPlayer = true;
    m_Player->ReplaceCurrentItemWithPlayerItem(m_PlayerItem.Get());
}

// Collects the two conditions for playing, in whichever order they arrive: the item is ready with
// its track data read, and the player has taken the item. The state before the change is kept so
// that AfterObservation can act on the change to ready alone.
void AVFoundationMediaLoader::ObserveValueForKeyPath(const std::string& keyPath, NSObject* object, const NSKeyValueChange& change, intptr_t context)
{
    const bool wasReady = m_PlayerItemReady && m_AssetTracksReady;
    if (context == kItemStatusContext && m_PlayerItem && object == m_PlayerItem.Get())
    {
        const int64_t status = m_PlayerItem->Status();
        const std::string url = m_Asset && m_Asset->URL() ? m_Asset->URL()->LoggableString() : std::string();
        if (status == AVPlayerItemStatusFailed)
        {
            m_Status = 2;
            ReportError("Error decoding %s\n%s", url, m_PlayerItem->Error() ? m_PlayerItem->Error()->LocalizedDescription() : std::string());
        }
        else if (status == AVPlayerItemStatusReadyToPlay && !m_AssetTracksReady)
        {
            const std::vector<AVAssetTrack*> video = m_Asset->TracksWithMediaType(AVMediaTypeVideo);
            if (video.empty())
            {
                m_Status = 2;
                ReportError("No video tracks found in %s", url);
            }
            else
            {
                // Size, duration, frame rate and alpha come from the first video track;
                // ConfigureOutput likewise leaves only the first video track of the item enabled.
                AVAssetTrack* track = video.front();
                m_TrackSize = track->NaturalSize();
                m_TimeScale = track->NaturalTimeScale();
                m_Duration = CMTimeGetSeconds(track->TimeRangeDuration());
                m_FrameRate = track->NominalFrameRate();
                m_SourceHasAlpha = FormatHasAlpha(track);
                m_ReadChunkSize = ReadChunkSizeFor(track->EstimatedDataRate(), m_FrameRate);
                m_AssetTracksReady = true;
                m_CompositionRateMultiplier = 1;
                m_Composition->ScaleTimeRange(kCMTimeZero, m_Composition->Duration(), ToCompositionTime(m_Asset->Duration(), 1));
                m_PlayerItem->SetAudioTimePitchAlgorithm(AVAudioTimePitchAlgorithmVarispeed);
                m_PlayerItem->SetAudioTimePitchAlgorithm(m_DefaultPitchAlgorithm);
            }
        }
    }
    else if (context == kCurrentItemContext)
    {
        // The initial notification carries null, because the player was made without an item, and
        // must not count as ready.
        if (!change.newValue.IsNull())
            m_PlayerItemReady = true;
    }
    else
    {
        return;
    }
    AfterObservation(wasReady);
}

// ConfigureOutput is posted rather than called, so it runs after the observer call has returned.
// Later notifications find wasReady true and post nothing.
void AVFoundationMediaLoader::AfterObservation(bool wasReady)
{
    if (!wasReady && m_PlayerItemReady && m_AssetTracksReady)
        PostToMain([](AVFoundationMediaLoader& loader) { loader.ConfigureOutput(); });
}

bool AVFoundationMediaLoader::FormatHasAlpha(AVAssetTrack* track) const
{
    if (track == nullptr || !track->HasFormatDescription())
        return false;
    const AVAssetTrackDescription& description = track->Description();
    if (description.mediaSubtype == 32 || description.mediaSubtype == 0x42475241u) // 32-bit ARGB, 'BGRA'
        return true;
    // This format exists with and without alpha, so the depth decides: 32 has it, 24 does not.
    if (description.mediaSubtype == 0x61703468u) // 'ap4h'
        return description.depth == 32;
    return false;
}

// Takes the size of an average frame in bits, rounds it to the nearest power of two and keeps it
// between the two limits. At 8,000,000 bits per second and 30 frames, n is 266666, which lies
// between 262144 and 524288 and much nearer the lower, so 262144 goes on to the limits.
uint64_t AVFoundationMediaLoader::ReadChunkSizeFor(double dataRate, double frameRate)
{
    // Written as negated comparisons so that NaN, as well as zero and negative rates, gets the
    // minimum.
    if (!(frameRate > 0.0) || !(dataRate > 0.0))
        return kMinimumReadChunk;
    const double bits = dataRate / frameRate;
    // Capped first, because converting a double too large for the integer type is undefined.
    const uint32_t n = bits >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(bits);
    // 64 bits are needed: for n above 2^31 the loop has to reach 2^32, which a 32-bit value cannot
    // hold, and it would not end.
    uint64_t p = 1;
    while (p < n)
        p <<= 1;
    // A tie goes to the larger power: 3 lies midway between 2 and 4 and gives 4. For n = 0 this
    // gives 0, which the lower limit then raises.
    uint64_t chosen = (n - p / 2 >= p - n) ? p : p / 2;
    if (chosen <= kMinimumReadChunk)
        chosen = kMinimumReadChunk;
    else if (chosen > kMaximumReadChunk)
        chosen = kMaximumReadChunk;
    return chosen;
}

void AVFoundationMediaLoader::ConfigureOutput()
{
    // This runs from a posted block, so Close may have removed the item meanwhile; an existing
    // output means the work is done.
    if (m_VideoOutput || !m_PlayerItem)
        return;
    CVPixelBufferAttributes attributes;
    attributes.pixelFormat = kCVPixelFormatType_32BGRA;
    attributes.openGLESCompatibility = true;
    attributes.ioSurfaceProperties = true;
    attributes.metalCompatibility = true;
    m_VideoOutput = MakeNSRef<AVPlayerItemVideoOutput>(attributes);
    if (!m_VideoOutput)
    {
        ReportError("Player failed to create video output.", std::string());
        return;
    }
    m_PlayerItem->AddOutput(m_VideoOutput.Get());
    // The result is not used: when the audio cannot be set up, the video still becomes ready.
    ConfigureAudioOutput();
    bool firstVideo = true;
    for (AVPlayerItemTrack* track : m_PlayerItem->Tracks())
    {
        if (track->AssetTrack() == nullptr || track->AssetTrack()->MediaType() != AVMediaTypeVideo)
            continue;
        track->SetEnabled(firstVideo);
        firstVideo = false;
    }
    // Set before the callback, which may itself call Play, Close or the setters. A Play made
    // before this point has only set m_ShouldStartPlaying and takes effect below; a Close inside
    // the callback clears that flag, so nothing starts.
    m_PlayerReady = true;
    if (m_ReadyCallback)
        m_ReadyCallback(m_ReadyCallbackTarget);
    if (m_ShouldStartPlaying)
        Play();
}

// Sorts the audio tracks into three kinds: disabled, played directly by the player, or sent to an
// audio source through a processing tap. Returns true for a video without audio. On a failure the
// mix is not installed, and the taps made so far stay in m_AudioTaps for Close to release.
bool AVFoundationMediaLoader::ConfigureAudioOutput()
{
    if (!m_PlayerItem || !m_Asset)
        return false;
    const std::vector<AVAssetTrack*> audio = m_Asset->TracksWithMediaType(AVMediaTypeAudio);
    const size_t n = audio.size();
    if (n == 0)
        return true;
    // Indexed by audio track, with null for tracks that have no tap.
    m_AudioTaps.resize(n, nullptr);
    std::vector<NSRef<AVAudioMixInputParameters>> parameters;
    bool anyDirect = false;
    AVFoundationVideoPlayback* playback = m_PlayerPriv != nullptr ? m_PlayerPriv->playback : nullptr;
    for (size_t v = 0; v < n; ++v)
    {
        AVAssetTrack* track = audio[v];
        const uint16_t index = static_cast<uint16_t>(v);
        // Without a playback, as after StopOutput, no track counts as enabled. This also guards
        // the dereferences of playback further down.
        const bool enabled = playback != nullptr && IsAudioTrackEnabled(*playback, index);
        for (AVPlayerItemTrack* itemTrack : m_PlayerItem->Tracks())
            if (itemTrack->AssetTrack() == track && track->MediaType() == AVMediaTypeAudio)
            {
                itemTrack->SetEnabled(enabled);
                break;
            }
        if (!enabled)
            continue;
        if (!HasAudioSourceOutput(*playback, index))
        {
            anyDirect = true;
            continue;
        }
        const AVAssetTrackDescription& format = track->Description();
        if (!SetupAudioTrackOutput(*playback, index, static_cast<uint16_t>(format.channelsPerFrame), static_cast<uint32_t>(format.sampleRate)))
            return false;
        MTAudioProcessingTapCallbacks callbacks;
        callbacks.version = 0;
        callbacks.clientInfo = m_PlayerPriv;
        callbacks.init = &VideoAudioTapInit;
        callbacks.finalize = &VideoAudioTapFinalize;
        callbacks.prepare = &VideoAudioTapPrepare;
        callbacks.process = &VideoAudioTapProcess;
        MTAudioProcessingTap* tap = nullptr;
        if (MTAudioProcessingTapCreate(nullptr, &callbacks, 1 | kMTAudioProcessingTapCreationFlag_PreEffects, &tap) != noErr || tap == nullptr)
            return false;
        // The reference that creation returned is kept here and released in Close.
        m_AudioTaps[v] = tap;
        // The taps share the same client info, so the index in its own storage is what ties a tap
        // to its track. It is written before the mix is installed below.
        static_cast<AudioTapContext*>(MTAudioProcessingTapGetStorage(tap))->trackIndex = index;
        NSRef<AVAudioMixInputParameters> input = AVAudioMixInputParameters::AudioMixInputParametersWithTrack(track);
        input->audioTapProcessor = NSRef<MTAudioProcessingTap>(tap);
        parameters.push_back(input);
    }
    // Sized for all tracks, not just the direct ones, so that the volume and mute methods can
    // index it by track number.
    if (anyDirect)
        m_DirectAudioInfos.resize(n);
    NSRef<AVAudioMix> mix = MakeNSRef<AVAudioMix>();
    mix->inputParameters = parameters;
    m_PlayerItem->SetAudioMix(mix);
    return true;
}

uint32_t AVFoundationMediaLoader::GetWidth() const
{
    const uint32_t width = m_AssetTracksReady ? static_cast<uint32_t>(m_TrackSize.width) : 0;
    // The track of a split-alpha clip is twice as wide as the picture: 3840 gives 1920.
    return m_HasSplitAlpha ? width >> 1 : width;
}

// 1 stands for a picture with alpha and 0 for one without. Split alpha gives 1 even before the
// track is known.
uint32_t AVFoundationMediaLoader::GetPixelFormat() const
{
    if (m_HasSplitAlpha)
        return 1;
    return m_AssetTracksReady && m_SourceHasAlpha ? 1 : 0;
}

bool AVFoundationMediaLoader::IsPlaying() const
{
    return IsReady() && m_Player->Rate() != 0.0f && m_ShouldStartPlaying;
}

CMTime AVFoundationMediaLoader::GetCurrentTime() const
{
    if (!IsReady())
        return kCMTimeZero;
    // During a multiplier change the item's clock is moving from one scale to the other, so the
    // position being sought is reported instead.
    if (m_ChangingCompositionRateMultiplier)
        return m_PendingSeekTime;
    // Back to the source's scale: with multiplier 4, 3 seconds in the item are 12 seconds of the
    // video.
    return CMTimeMultiply(m_PlayerItem->CurrentTime(), m_CompositionRateMultiplier);
}

// Divides a source time by the multiplier. Where it can, it multiplies the timescale and keeps the
// value, which is exact: 1200/600 (2 s) with multiplier 4 becomes 1200/2400 (0.5 s). A timescale
// that would not fit 32 bits falls back to floating point.
CMTime AVFoundationMediaLoader::ToCompositionTime(const CMTime& time, int32_t multiplier)
{
    if (CMTimeIsNumeric(time) && multiplier != 0)
    {
        const int64_t scale = static_cast<int64_t>(time.timescale) * multiplier;
        if (scale > 0 && scale <= INT32_MAX)
            return CMTimeMake(time.value, static_cast<int32_t>(scale));
        return CMTimeMultiplyByFloat64(time, 1.0 / multiplier);
    }
    if (multiplier != 0)
        return CMTimeMultiplyByFloat64(time, 1.0 / multiplier);
    // The multiplier is 0 after Close. The result then follows division by zero: 0/0 is invalid,
    // anything else is infinite with the sign of the time.
    if (CMTimeIsNumeric(time))
    {
        if (time.value == 0)
            return kCMTimeInvalid;
        return (time.value > 0) == (time.timescale > 0) ? kCMTimePositiveInfinity : kCMTimeNegativeInfinity;
    }
    return time;
}

// Before the loader is ready this only records the wish, and ConfigureOutput calls it again. A
// stored rate of 0 becomes 1, since playing at 0 would not move.
void AVFoundationMediaLoader::Play()
{
    if (IsReady())
    {
        if (m_PlaybackRate == 0.0f)
            m_PlaybackRate = 1.0f;
        SetEffectivePlayerRate(m_PlaybackRate);
    }
    m_ShouldStartPlaying = true;
}

// m_PlaybackRate is kept, so the next Play goes on at the same speed.
void AVFoundationMediaLoader::Pause()
{
    if (m_Player)
        m_Player->Pause();
    m_ShouldStartPlaying = false;
}

void AVFoundationMediaLoader::Stop()
{
    if (IsReady())
    {
        m_Player->Pause();
        // Passing true with a null callback clears the stored one, so an earlier seek that
        // completes later no longer reports.
        SeekTo(kCMTimeZero, true, nullptr, nullptr, kCMTimeZero, kCMTimeZero);
    }
    m_ShouldStartPlaying = false;
}

void AVFoundationMediaLoader::StepForwards()
{
    if (CanStep())
        m_PlayerItem->StepByCount(1);
}

// Ignored until the loader is ready. When looping, the player does not pause at the end, and
// PlayerReachedEnd seeks back to the start.
void AVFoundationMediaLoader::SetLoop(bool loop)
{
    if (!IsReady())
        return;
    m_Looping = loop;
    m_Player->SetActionAtItemEnd(loop ? AVPlayerActionAtItemEndNone : AVPlayerActionAtItemEndPause);
}

// While paused the rate is only stored; the next Play applies it.
void AVFoundationMediaLoader::SetPlaybackRate(float rate)
{
    m_PlaybackRate = rate;
    if (IsReady() && m_ShouldStartPlaying)
        SetEffectivePlayerRate(rate);
}

void AVFoundationMediaLoader::SeekTo(const CMTime& time)
{
    SeekTo(time, false, nullptr, nullptr, kCMTimeZero, kCMTimeZero);
}

// Takes a source time. The callback is kept in a member rather than in the block: a later seek
// with doCallbacks replaces it, and one without leaves it in place.
void AVFoundationMediaLoader::SeekTo(const CMTime& time, bool doCallbacks, Callback completion, void* completionTarget,
    const CMTime& toleranceBefore, const CMTime& toleranceAfter)
{
    if (!m_Player)
        return;
    if (doCallbacks)
    {
        m_SeekCompletedCallback = completion;
        m_SeekCompletedCallbackTarget = completionTarget;
    }
    m_PendingSeekTime = time;
    NSRef<AVFoundationMediaLoader> self(this);
    // An unfinished seek was overtaken by another, so it leaves the pending time and the change
    // flag to that seek's own completion.
    m_Player->SeekToTime(ToCompositionTime(time, m_CompositionRateMultiplier), toleranceBefore, toleranceAfter, [self, doCallbacks](bool finished) {
        if (!finished)
            return;
        self->PostToMain([doCallbacks](AVFoundationMediaLoader& loader) {
            loader.m_PendingSeekTime = kCMTimeInvalid;
            if (loader.m_ChangingCompositionRateMultiplier)
            {
                // The flag is cleared first because SetEffectivePlayerRate does not choose a
                // multiplier while it is set. The second call applies a rate that was set during
                // the change.
                loader.m_ChangingCompositionRateMultiplier = false;
                loader.SetEffectivePlayerRate(loader.m_PlaybackRate);
            }
            if (doCallbacks && loader.m_SeekCompletedCallback)
                loader.m_SeekCompletedCallback(loader.m_SeekCompletedCallbackTarget);
        });
    });
}

// Reaches a high rate by shortening the composition and running the player slower. At rate 5 the
// multiplier becomes 4 and the player runs at 1.25: a 60 s video is 15 s long in the composition
// and plays in 12 s.
void AVFoundationMediaLoader::SetEffectivePlayerRate(float rate)
{
    if (!m_Player)
        return;
    if (!m_Composition)
    {
        m_Player->SetRate(rate);
        return;
    }
    const int32_t c = m_CompositionRateMultiplier;
    const float magnitude = std::fabs(rate);
    int32_t m = c;
    // The multiplier changes only above twice its value or at half of it and below, so small
    // changes of rate do not rescale. From 1, rate 2 keeps 1, while rate 5 gives log2 = 2.32,
    // rounded to 2, so 4. From 4, rate 3 keeps 4 and rate 1 returns to 1. The maximum with 0 keeps
    // the result at 1 or more, even for rate 0.
    if (!m_ChangingCompositionRateMultiplier && ((c >= 2 && magnitude <= static_cast<float>(c / 2)) || magnitude > 2.0f * static_cast<float>(c)))
        m = static_cast<int32_t>(std::pow(2.0, std::floor(std::max(std::log2(static_cast<double>(magnitude)), 0.0) + 0.5)));
    const float playerRate = rate / static_cast<float>(m);
    if (m == c && m_Player->Rate() == playerRate)
        return;
    m_Player->Pause();
    // The target of a seek still under way is kept. Otherwise the present position is converted
    // with the old multiplier c, and this has to happen before the composition is rescaled.
    if (!CMTimeIsValid(m_PendingSeekTime))
        m_PendingSeekTime = CMTimeMultiply(m_PlayerItem->CurrentTime(), c);
    if (m != c)
    {
        // Set before SeekTo below, which converts the pending time with the new multiplier.
        m_CompositionRateMultiplier = m;
        m_ChangingCompositionRateMultiplier = true;
        m_Composition->ScaleTimeRange(kCMTimeZero, m_Composition->Duration(), ToCompositionTime(m_Asset->Duration(), m));
        m_PlayerItem->SetAudioTimePitchAlgorithm(AVAudioTimePitchAlgorithmVarispeed);
        m_PlayerItem->SetAudioTimePitchAlgorithm(m_DefaultPitchAlgorithm);
    }
    // Half a second of playback, measured in item time: rate 5 with multiplier 4 allows 0.625 s.
    // It is given only on the side playback moves towards, so the seek does not land behind the
    // starting position.
    const CMTime tolerance = CMTimeMakeWithSeconds(std::fabs(rate) * 0.5 / m, GetTimeScale());
    SeekTo(m_PendingSeekTime, false, nullptr, nullptr, rate > 0.0f ? kCMTimeZero : tolerance, rate < 0.0f ? kCMTimeZero : tolerance);
    m_Player->SetRate(playerRate);
}

// Returns null when the output has no new frame for this time, so the caller keeps the frame it
// has.
NSRef<CVPixelBuffer> AVFoundationMediaLoader::CopyPixelBufferForItemTime(const CMTime& sourceTime)
{
    if (!m_VideoOutput)
        return nullptr;
    const CMTime itemTime = ToCompositionTime(sourceTime, m_CompositionRateMultiplier);
    if (!m_VideoOutput->HasNewPixelBufferForItemTime(itemTime))
        return nullptr;
    return m_VideoOutput->CopyPixelBufferForItemTime(itemTime, nullptr);
}

void AVFoundationMediaLoader::PlayerReachedEnd()
{
    // While the composition is being rescaled its end moves, so reaching it does not mean that the
    // video is over.
    if (m_ChangingCompositionRateMultiplier)
        return;
    if (m_Looping)
        SeekTo(kCMTimeZero);
    PostToMain([](AVFoundationMediaLoader& loader) {
        if (loader.m_ReachedEndCallback)
            loader.m_ReachedEndCallback(loader.m_ReachedEndCallbackTarget);
    });
}

void AVFoundationMediaLoader::HandleStallNotification()
{
    const CMTime now = GetCurrentTime();
    WarningString(Format("Video playback stalled at %.2fs. Forcing resume.\n\nUnable to maintain real-time playback of clip.", CMTimeGetSeconds(now)));
    // During a multiplier change this is the pending position, so the same target is sought again.
    SeekTo(now);
}

// False tells AVFoundation that the request is not handled here, which is the case without a data
// provider.
bool AVFoundationMediaLoader::ResourceLoaderShouldWaitForLoadingOfRequestedResource(AVAssetResourceLoader*, AVAssetResourceLoadingRequest* request)
{
    if (m_DataProvider == nullptr)
        return false;
    return AnswerVideoLoadingRequest(request, *m_DataProvider, m_DataProviderLock, m_ReadChunkSize);
}

// The index counts the audio tracks only, in the order ConfigureAudioOutput numbers them.
core::string AVFoundationMediaLoader::GetAudioLanguageCode(uint16_t track) const
{
    if (!m_Asset)
        return core::string();
    const std::vector<AVAssetTrack*> audio = m_Asset->TracksWithMediaType(AVMediaTypeAudio);
    if (track >= audio.size())
        return core::string();
    return core::string(audio[track]->Description().languageCode.c_str());
}

uint16_t AVFoundationMediaLoader::GetNumAudioChannels(uint16_t track) const
{
    if (!m_Asset)
        return 0;
    const std::vector<AVAssetTrack*> audio = m_Asset->TracksWithMediaType(AVMediaTypeAudio);
    if (track >= audio.size() || !audio[track]->HasFormatDescription())
        return 0;
    return static_cast<uint16_t>(audio[track]->Description().channelsPerFrame);
}

void AVFoundationMediaLoader::ApplyDirectVolume(uint16_t track, float volume)
{
    if (!m_Asset || !m_PlayerItem)
        return;
    const std::vector<AVAssetTrack*> audio = m_Asset->TracksWithMediaType(AVMediaTypeAudio);
    if (track >= audio.size())
        return;
    NSRef<AVAudioMixInputParameters> input = AVAudioMixInputParameters::AudioMixInputParametersWithTrack(audio[track]);
    input->SetVolumeAtTime(volume, kCMTimeZero);
    NSRef<AVAudioMix> mix = MakeNSRef<AVAudioMix>();
    mix->inputParameters.push_back(input);
    m_PlayerItem->SetAudioMix(mix);
}

// Ignored until ConfigureAudioOutput has found a directly played track. While muted the volume is
// only stored: with 0.5 muted and then set to 0.8, the track stays silent, and unmuting applies
// 0.8.
void AVFoundationMediaLoader::SetDirectAudioVolume(float volume, uint16_t track)
{
    if (track >= m_DirectAudioInfos.size() || m_DirectAudioInfos[track].volume == volume)
        return;
    m_DirectAudioInfos[track].volume = volume;
    if (m_DirectAudioInfos[track].mute == 0.0f)
        ApplyDirectVolume(track, volume);
}

float AVFoundationMediaLoader::GetDirectAudioVolume(uint16_t track) const
{
    return track < m_DirectAudioInfos.size() ? m_DirectAudioInfos[track].volume : 0.0f;
}

void AVFoundationMediaLoader::SetDirectAudioMute(bool mute, uint16_t track)
{
    if (track >= m_DirectAudioInfos.size())
        return;
    const float flag = mute ? 1.0f : 0.0f;
    if (m_DirectAudioInfos[track].mute == flag)
        return;
    m_DirectAudioInfos[track].mute = flag;
    ApplyDirectVolume(track, mute ? 0.0f : m_DirectAudioInfos[track].volume);
}

bool AVFoundationMediaLoader::GetDirectAudioMute(uint16_t track) const
{
    return track < m_DirectAudioInfos.size() && m_DirectAudioInfos[track].mute != 0.0f;
}

// Cuts the link to the playback but leaves the taps installed until Close. Each tap is told
// through the flag in its own storage; the release order makes the writes before it visible to a
// callback that reads the flag with acquire.
void AVFoundationMediaLoader::StopOutput()
{
    m_PlayerPriv = nullptr;
    if (m_PlayerItem && m_PlayerItem->AudioMix())
        for (const NSRef<AVAudioMixInputParameters>& input : m_PlayerItem->AudioMix()->inputParameters)
            if (input->audioTapProcessor)
                if (auto* context = static_cast<AudioTapContext*>(MTAudioProcessingTapGetStorage(input->audioTapProcessor.Get())))
                    context->stopped.store(true, std::memory_order_release);
}

// Can be called again on a closed loader, as the destructor does. The order matters: observers go
// before the item is replaced, so that the teardown is not observed, and the resource delegate
// goes before the data provider is deleted.
void AVFoundationMediaLoader::Close()
{
    if (m_Player)
        m_Player->Pause();
    // Removing an observer that was not added raises an exception, hence the flags.
    if (m_ObservingItem && m_PlayerItem)
        m_PlayerItem->RemoveObserver(this, "status");
    m_ObservingItem = false;
    if (m_ObservingPlayer && m_Player)
        m_Player->RemoveObserver(this, "currentItem");
    m_ObservingPlayer = false;
    if (m_EndToken != 0)
        NSNotificationCenter::DefaultCenter().RemoveObserver(m_EndToken);
    if (m_StallToken != 0)
        NSNotificationCenter::DefaultCenter().RemoveObserver(m_StallToken);
    m_EndToken = m_StallToken = 0;
    if (m_Asset)
        m_Asset->ResourceLoader()->SetDelegate(nullptr, nullptr);
    if (m_PlayerItem && m_VideoOutput)
        m_PlayerItem->RemoveOutput(m_VideoOutput.Get());
    if (m_Player)
        m_Player->ReplaceCurrentItemWithPlayerItem(nullptr);
    // Released only after the player has let go of the item whose mix uses them.
    for (MTAudioProcessingTap* tap : m_AudioTaps)
        MTAudioProcessingTapRelease(tap);
    m_AudioTaps.clear();
    m_VideoOutput.Reset();
    m_Asset.Reset();
    m_PlayerItem.Reset();
    m_Composition.Reset();
    m_CompositionRateMultiplier = 0;
    m_PendingSeekTime = kCMTimeInvalid;
    m_ChangingCompositionRateMultiplier = false;
    m_Player.Reset();
    if (m_DataProvider != nullptr)
    {
        ONDREL_DELETE(m_DataProvider, kMemVideo);
        m_DataProvider = nullptr;
    }
    m_TrackSize = CGSize{};
    m_Duration = 0.0;
    m_SourceHasAlpha = false;
    m_PlayerReady = false;
    m_PlayerItemReady = false;
    m_AssetTracksReady = false;
    m_FailedLoadTracksAttempts = 0;
    m_ShouldStartPlaying = false;
    m_Status = 0;
    m_Looping = false;
    // The owner has to set its callbacks again after Close, before opening another video.
    m_ErrorCallback = nullptr;
    m_ReadyCallback = nullptr;
    m_ReachedEndCallback = nullptr;
    m_SeekCompletedCallback = nullptr;
    m_ErrorCallbackTarget = m_ReadyCallbackTarget = m_ReachedEndCallbackTarget = m_SeekCompletedCallbackTarget = nullptr;
    m_Initialized = false;
}
