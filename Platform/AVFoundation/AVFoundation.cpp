/*
 * Loads a movie from a file, an HTTP or HTTPS address or a resource loader's answers, then plays
 * it, copies its frames and hands its sound to taps. A loaded asset holds either a parsed YUV4MPEG
 * movie or a compressed one, and the copying code branches on which it finds. An item must have a
 * loaded asset by the time its one status check runs on the main run loop. The player stores no
 * ticking position: media time is worked out from an anchor, a clock and the rate, and delayed
 * run-loop blocks derive the end notice and tap feeding from it. Video outputs, tap feeds and
 * asset readers open their own compressed readers, so none moves another's decode position.
 */
#include "Platform/AVFoundation/AVFoundation.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <limits>
#include <thread>

#include "Platform/Foundation/NSData.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSRunLoop.h"

namespace
{
// Movie files are read whole; a file above this is refused like a remote movie above its cap.
constexpr uint64_t kAVMaximumFileMovieBytes = 1024ull * 1024ull * 1024ull;
// Ticks per second for times worked out from seconds instead of a stream's own time base: 1.5 s
// becomes 1,500,000 ticks.
constexpr int32_t kAVPlayerTimescale = 1000000;

// Null selects the main run loop's time. The setting is shared by all players, so a change of
// clock also moves the time base of players that are already anchored.
std::atomic<double (*)()> g_AVPlayerClock{nullptr};
std::atomic<bool> g_AVRefuseOutputs{false};
// Overrides IsPlayable for every asset in the process, including assets that are already loaded.
std::atomic<bool> g_AVUnplayable{false};
std::atomic<uint64_t> g_AVSampleBuffersCopied{0};

double AVPlayerClockNow()
{
    // The pointer is loaded once into a local, so a clock that is cleared between the test and the
    // call cannot lead to a call through null.
    if (double (*clock)() = g_AVPlayerClock.load())
        return clock();
    return NSRunLoop::Main().Now();
}

NSRef<NSError> MakeAVError(const std::string& reason)
{
    // Domain, code and description are the same for every failure here; the reason is the only
    // part that tells them apart.
    return MakeNSRef<NSError>(AVFoundationErrorDomain, -11800, "The operation could not be completed", reason);
}

// A stream that says it is YUV4MPEG (of any version) goes to that reader, which says what is wrong.
constexpr char kY4MSignature[] = "YUV4MPEG";
// sizeof counts the literal's closing zero byte, so 9 - 1 gives the 8 characters to compare.
constexpr size_t kY4MSignatureLength = sizeof(kY4MSignature) - 1;

bool IsY4MData(const std::string& bytes)
{
    // compare() takes no more bytes than the string has, so an empty or shorter input simply
    // compares unequal and counts as no YUV4MPEG stream.
    return bytes.compare(0, kY4MSignatureLength, kY4MSignature) == 0;
}

// The first bytes of a file (fewer when it is shorter).
bool ReadAVFileHead(const std::string& path, size_t count, std::string& head)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    // The first resize makes room for the read and the second cuts the string to what arrived: a
    // file of 3 bytes leaves a head of 3. An empty file still succeeds, with an empty head; only a
    // failed open returns false.
    head.resize(count);
    head.resize(std::fread(head.data(), 1, count, file));
    std::fclose(file);
    return true;
}

uint32_t AVFourCC(const char (&code)[5])
{
    // The first character lands in the top byte, so "y420" becomes 0x79343230. Going through
    // uint8_t keeps a character above 0x7F from being sign-extended over the other bytes.
    return (static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24) | (static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16)
        | (static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(code[3]));
}

// The bytes of a URL read through an asset's resource loader, one loading request per read.
class ResourceLoaderByteSource final : public AVByteSource
{
public:
    ResourceLoaderByteSource(NSRef<NSURL> url, NSRef<AVAssetResourceLoader> loader) : m_URL(std::move(url)), m_Loader(std::move(loader)) {}
    int64_t Size() override
    {
        // Only a successful answer is cached. After a failure the size stays -1, so the next call
        // asks the loader again.
        if (m_Size >= 0)
            return m_Size;
        NSRef<AVAssetResourceLoadingRequest> request = MakeNSRef<AVAssetResourceLoadingRequest>(m_URL, true, 0, 0);
        if (!m_Loader->Load(request.Get()) || request->Error() != nullptr)
            return -1;
        const AVAssetResourceLoadingContentInformationRequest* information = request->ContentInformationRequest();
        // A demuxer jumps about in the source, so a resource without byte ranges is refused here,
        // as is one whose length is zero or unknown.
        if (information->contentLength <= 0 || !information->byteRangeAccessSupported)
            return -1;
        m_Size = information->contentLength;
        return m_Size;
    }
    // Nothing is kept between reads, so reading a region twice costs two requests. A shorter
    // answer is reported by its own length, a failed request as -1, and a count of zero makes no
    // request.
    int64_t ReadAt(uint64_t position, uint8_t* buffer, size_t count) override
    {
        if (count == 0)
            return 0;
        NSRef<AVAssetResourceLoadingRequest> request
            = MakeNSRef<AVAssetResourceLoadingRequest>(m_URL, false, static_cast<int64_t>(position), static_cast<int64_t>(count));
        if (!m_Loader->Load(request.Get()) || request->Error() != nullptr)
            return -1;
        const std::string bytes = request->ReceivedBytes();
        std::copy(bytes.begin(), bytes.end(), buffer);
        return static_cast<int64_t>(bytes.size());
    }
    // The clone shares the URL and the loader but not the cached size, so it asks for the size
    // once more.
    std::unique_ptr<AVByteSource> Clone() override { return std::make_unique<ResourceLoaderByteSource>(m_URL, m_Loader); }

private:
    NSRef<NSURL> m_URL;
    NSRef<AVAssetResourceLoader> m_Loader;
    int64_t m_Size = -1;
};

// The result of ReadAVMovie: on success exactly one of the two pointers is set, and callers tell
// the kinds apart by testing y4m.
struct AVLoadedMovie
{
    std::shared_ptr<const Y4MMovie> y4m;
    std::shared_ptr<AVFFmpegMovie> compressed;
};

bool OpenCompressed(std::unique_ptr<AVByteSource> source, AVLoadedMovie& movie, std::string& reason)
{
    auto compressed = std::make_shared<AVFFmpegMovie>();
    if (!compressed->Open(std::move(source), reason))
        return false;
    // Stored only once Open has succeeded, so a failed attempt leaves the result empty.
    movie.compressed = compressed;
    return true;
}

bool OpenY4M(std::shared_ptr<const std::string> bytes, AVLoadedMovie& movie, std::string& reason)
{
    auto parsed = std::make_shared<Y4MMovie>();
    if (!parsed->Open(std::move(bytes), reason))
        return false;
    movie.y4m = parsed;
    return true;
}

// Reads the movie an asset's URL names and checks it.
bool ReadAVMovie(NSURL* url, AVAssetResourceLoader* loader, AVLoadedMovie& movie, std::string& reason)
{
    // A local file is sorted by its first eight bytes. Only a YUV4MPEG file is then read whole
    // into memory, under the size limit; any other file is read piece by piece through a byte
    // source, so that limit does not apply to it.
    if (url->IsFileURL())
    {
        const std::string path = url->FilePath();
        std::string head;
        if (!ReadAVFileHead(path, kY4MSignatureLength, head))
        {
            reason = "the movie file cannot be read";
            return false;
        }
        if (!IsY4MData(head))
        {
            // Offset 0 and size 0 stand for the whole file. When the source is null its maker has
            // already filled in the reason, so the next line only has to return false.
            std::unique_ptr<AVByteSource> source = AVMakeFileByteSource(path, 0, 0, reason);
            return source && OpenCompressed(std::move(source), movie, reason);
        }
        auto bytes = std::make_shared<std::string>();
        if (!ReadContentsOfFile(path, *bytes, kAVMaximumFileMovieBytes))
        {
            reason = "the movie file cannot be read";
            return false;
        }
        return OpenY4M(bytes, movie, reason);
    }
    if (url->Scheme() == "http" || url->Scheme() == "https")
    {
        auto bytes = std::make_shared<std::string>();
        // A remote movie is fetched whole before its kind is known, and both readers then work on
        // the same bytes in memory. This call blocks until the transfer ends.
        if (!AVFetchURLContents(url, kAVMaximumRemoteMovieBytes, *bytes, reason))
            return false;
        if (IsY4MData(*bytes))
            return OpenY4M(bytes, movie, reason);
        return OpenCompressed(AVMakeMemoryByteSource(bytes), movie, reason);
    }
    // The resource loader is asked only for schemes not handled above, and only when it has a
    // delegate; a file or HTTP URL never reaches it.
    if (loader != nullptr && loader->Delegate() != nullptr)
        return OpenCompressed(std::make_unique<ResourceLoaderByteSource>(NSRef<NSURL>(url), NSRef<AVAssetResourceLoader>(loader)), movie, reason);
    reason = "the URL's scheme is not supported";
    return false;
}

// Collects a body up to a limit and wakes the waiting fetch at the end.
class AVFetchDelegate : public NSURLConnectionDataDelegate
{
public:
    explicit AVFetchDelegate(size_t maximum) : m_Maximum(maximum) {}
    const char* ClassName() const override { return "AVFetchDelegate"; }
    void ConnectionDidReceiveResponse(NSURLConnection* connection, NSURLResponse* response) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Each response starts the body afresh, so bytes that came with an earlier response cannot
        // end up in front of the final one.
        body.clear();
        // An answer that is not HTTP leaves status 0, which AVFetchURLContents rejects because it
        // lies outside 200 to 299.
        status = response->IsHTTPResponse() ? static_cast<NSHTTPURLResponse*>(response)->StatusCode() : 0;
        // This refuses early when the length is announced. A response that states no length, or
        // too small a one, is caught by the running check in ConnectionDidReceiveData.
        if (response->ExpectedContentLength() > static_cast<int64_t>(m_Maximum))
            Stop(connection, "the movie is larger than 256 MiB");
    }
    void ConnectionDidReceiveData(NSURLConnection* connection, const uint8_t* bytes, size_t length) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Tested before appending, so the body never grows past the limit; a body of exactly the
        // limit is accepted.
        if (body.size() + length > m_Maximum)
            return Stop(connection, "the movie is larger than 256 MiB");
        body.append(reinterpret_cast<const char*>(bytes), length);
    }
    void ConnectionDidFailWithError(NSURLConnection*, NSError* error) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        failure = error->LocalizedDescription();
        done = true;
        changed.notify_all();
    }
    void ConnectionDidFinishLoading(NSURLConnection*) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        changed.notify_all();
    }

    // Guards the fields below it, down to failure: the callbacks write them under this lock, and
    // the waiting fetch reads them under it.
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    int64_t status = 0;
    std::string body;
    std::string failure;

private:
    // The callers already hold the mutex. Setting done here wakes the waiting fetch without
    // relying on a finish or failure callback arriving after the cancel.
    void Stop(NSURLConnection* connection, const char* reason)
    {
        failure = reason;
        done = true;
        connection->Cancel();
        changed.notify_all();
    }
    size_t m_Maximum;
};
} // namespace

// Blocks the calling thread until the delegate is done, with no time limit of its own, so the
// callbacks must arrive on a different thread or the wait would never end.
bool AVFetchURLContents(NSURL* url, size_t maximumBytes, std::string& out, std::string& reason)
{
    NSRef<AVFetchDelegate> delegate = MakeNSRef<AVFetchDelegate>(maximumBytes);
    NSRef<NSMutableURLRequest> request = MakeNSRef<NSMutableURLRequest>(NSRef<NSURL>(const_cast<NSURL*>(url)));
    NSRef<NSURLConnection> connection = NSURLConnection::Create(request.Get(), delegate.Get(), true);
    std::unique_lock<std::mutex> lock(delegate->mutex);
    // The predicate covers a connection that finished before the wait began as well as wake-ups
    // without a cause.
    delegate->changed.wait(lock, [&] { return delegate->done; });
    // Checked before the status, because a body refused for its size may well have come with
    // status 200, and a connection that failed early still has status 0.
    if (!delegate->failure.empty())
    {
        reason = delegate->failure;
        return false;
    }
    if (delegate->status < 200 || delegate->status > 299)
    {
        reason = "the server answered with status " + std::to_string(delegate->status);
        return false;
    }
    // Swapping hands over a possibly very large body without copying it.
    out.swap(delegate->body);
    return true;
}

NSRef<AVURLAsset> AVURLAsset::URLAssetWithURL(NSURL* url)
{
    if (url == nullptr)
        return nullptr;
    return NSRef<AVURLAsset>::Adopt(new AVURLAsset(NSRef<NSURL>(url)));
}

AVURLAsset::~AVURLAsset() = default;

void AVURLAsset::Load()
{
    AVLoadedMovie movie;
    std::string reason;
    // The slow reading happens before the lock is taken, so the getters stay responsive while a
    // movie loads.
    const bool ok = ReadAVMovie(m_URL.Get(), m_ResourceLoader.Get(), movie, reason);
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Set on failure too: StatusOfValueForKey uses it to tell "not tried yet" from "tried", and
    // m_Error to tell how it went.
    m_Loaded = true;
    if (!ok)
    {
        m_Error = MakeAVError(reason);
        return;
    }
    m_Tracks.clear();
    m_Error.Reset();
    if (movie.y4m)
    {
        m_Movie = movie.y4m;
        AVAssetTrackDescription video;
        video.naturalSize = CGSize{static_cast<double>(m_Movie->Width()), static_cast<double>(m_Movie->Height())};
        // The rate is a fraction in the stream, so 30000/1001 is stored as about 29.97 frames per
        // second.
        video.nominalFrameRate = static_cast<float>(static_cast<double>(m_Movie->RateNumerator()) / static_cast<double>(m_Movie->RateDenominator()));
        video.naturalTimeScale = kAVPlayerTimescale;
        video.duration = CMTimeMakeWithSeconds(m_Movie->Duration(), kAVPlayerTimescale);
        video.mediaSubtype = AVFourCC("y420");
        m_Tracks.push_back(MakeNSRef<AVAssetTrack>(this, std::move(video)));
        return;
    }
    m_Compressed = movie.compressed;
    const AVFFmpegMovie& compressed = *m_Compressed;
    AVAssetTrackDescription video;
    video.naturalSize = CGSize{static_cast<double>(compressed.Width()), static_cast<double>(compressed.Height())};
    video.nominalFrameRate = static_cast<float>(compressed.FrameRate());
    video.naturalTimeScale = compressed.TimeScale();
    video.duration = compressed.Duration();
    video.estimatedDataRate = static_cast<float>(compressed.EstimatedDataRate());
    video.mediaSubtype = compressed.CodecSubtype();
    video.depth = compressed.HasAlpha() ? 32 : 24;
    m_Tracks.push_back(MakeNSRef<AVAssetTrack>(this, std::move(video)));
    // Sound tracks are numbered from 2 in the order of AudioTracks(). FeedAudioTaps depends on
    // that order, since it uses a track's place among the audio tracks as the reader's track
    // index.
    int32_t trackID = 2;
    for (const AVFFmpegAudioTrackInfo& info : compressed.AudioTracks())
    {
        AVAssetTrackDescription audio;
        audio.mediaType = AVMediaTypeAudio;
        audio.trackID = trackID++;
        // A sound track reports the video track's length, not one measured from its own packets.
        audio.duration = compressed.Duration();
        audio.mediaSubtype = AVFourCC("lpcm"); // what the stand-in decodes every sound track to
        audio.channelsPerFrame = info.channels;
        audio.sampleRate = info.sampleRate;
        audio.languageCode = info.languageCode;
        m_Tracks.push_back(MakeNSRef<AVAssetTrack>(this, std::move(audio)));
    }
}

void AVURLAsset::LoadValuesForKeys(const std::vector<std::string>& keys)
{
    {
        // The lock is released before Load() is called, because Load() takes the same mutex and a
        // std::mutex cannot be locked twice by one thread. The keys are only remembered; whatever
        // they name, the whole movie is opened.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Keys = keys;
    }
    Load();
}

void AVURLAsset::LoadValuesAsynchronouslyForKeys(const std::vector<std::string>& keys, std::function<void()> completion)
{
    // The captured reference keeps the asset alive on the detached thread even if the caller drops
    // its own. The completion runs on that thread, not on the main run loop.
    NSRef<AVURLAsset> self(this);
    std::thread([self, keys, completion = std::move(completion)] {
        self->LoadValuesForKeys(keys);
        if (completion)
            completion();
    }).detach();
}

std::vector<std::string> AVURLAsset::LoadedKeys() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Keys;
}

// The pointers are borrowed from the asset, and the next successful load replaces its tracks, so
// take a reference to keep one longer.
std::vector<AVAssetTrack*> AVURLAsset::Tracks() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<AVAssetTrack*> tracks;
    for (const NSRef<AVAssetTrack>& track : m_Tracks)
        tracks.push_back(track.Get());
    return tracks;
}

std::shared_ptr<AVFFmpegMovie> AVURLAsset::CompressedMovie() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Compressed;
}

std::unique_ptr<AVFFmpegMovie> AVURLAsset::OpenCompressedMovieReader(std::string& reason) const
{
    // CompressedMovie() locks only to copy the shared pointer. Reopening then runs outside the
    // asset's lock, and the pointer keeps the movie alive meanwhile.
    std::shared_ptr<AVFFmpegMovie> movie = CompressedMovie();
    if (!movie)
    {
        reason = "the asset has no compressed movie";
        return nullptr;
    }
    return movie->Reopen(reason);
}

AVKeyValueStatus AVURLAsset::StatusOfValueForKey(const std::string& key, NSRef<NSError>* error) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Loaded)
        return AVKeyValueStatusUnknown;
    // A failed load is reported only for these three keys; every other key reads as loaded once a
    // load has been tried, whether or not it was asked for.
    if (m_Error && (key == "tracks" || key == "playable" || key == "duration"))
    {
        if (error)
            *error = m_Error;
        return AVKeyValueStatusFailed;
    }
    return AVKeyValueStatusLoaded;
}

bool AVURLAsset::IsPlayable() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return (m_Movie != nullptr || m_Compressed != nullptr) && !g_AVUnplayable.load();
}

void AVURLAsset::SetUnplayableForTesting(bool unplayable)
{
    g_AVUnplayable.store(unplayable);
}

std::vector<AVAssetTrack*> AVURLAsset::TracksWithMediaType(const std::string& mediaType) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<AVAssetTrack*> tracks;
    for (const NSRef<AVAssetTrack>& track : m_Tracks)
        if (track->MediaType() == mediaType)
            tracks.push_back(track.Get());
    return tracks;
}

CMTime AVURLAsset::Duration() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Compressed)
        return m_Compressed->Duration();
    if (!m_Movie)
        return kCMTimeInvalid;
    // The length is kept as an exact fraction: 300 frames at 30000/1001 give 300 × 1001 = 300300
    // ticks at 30000 per second, which is 10.01 s. A numerator too large for CMTime's 32-bit time
    // scale falls back to rounded seconds.
    const int64_t numerator = m_Movie->RateNumerator();
    if (numerator > std::numeric_limits<int32_t>::max())
        return CMTimeMakeWithSeconds(m_Movie->Duration(), kAVPlayerTimescale);
    return CMTimeMake(static_cast<int64_t>(m_Movie->FrameCount()) * m_Movie->RateDenominator(), static_cast<int32_t>(numerator));
}

std::shared_ptr<const Y4MMovie> AVURLAsset::Movie() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Movie;
}

NSRef<AVAudioMixInputParameters> AVAudioMixInputParameters::AudioMixInputParametersWithTrack(AVAssetTrack* track)
{
    NSRef<AVAudioMixInputParameters> parameters = MakeNSRef<AVAudioMixInputParameters>();
    // A null track gives ID 0. Sound tracks are numbered from 2, so FeedAudioTaps finds no match
    // and the parameters feed nothing.
    parameters->trackID = track != nullptr ? track->TrackID() : 0;
    return parameters;
}

bool AVMutableComposition::InsertTimeRangeOfAsset(const CMTime& start, const CMTime& duration, AVURLAsset* asset, const CMTime& at)
{
    // A composition holds one asset, placed at zero and taken from the asset's beginning. A second
    // insertion or any other position returns false and changes nothing.
    if (asset == nullptr || m_Asset || CMTimeCompare(start, kCMTimeZero) != 0 || CMTimeCompare(at, kCMTimeZero) != 0 || !CMTimeIsNumeric(duration))
        return false;
    m_Asset = NSRef<AVURLAsset>(asset);
    m_SourceDuration = duration;
    m_Duration = duration;
    return true;
}

void AVMutableComposition::ScaleTimeRange(const CMTime& start, const CMTime& duration, const CMTime& toDuration)
{
    if (!m_Asset || !CMTimeIsNumeric(toDuration) || CMTimeGetSeconds(toDuration) <= 0.0 || CMTimeCompare(start, kCMTimeZero) != 0)
        return;
    (void)duration; // the whole composition is scaled
    // Only the item length changes; the source length stays, and the ratio of the two gives the
    // speed. Scaling again therefore replaces the earlier scale instead of multiplying it. A
    // length of zero or less was refused above, which keeps that ratio usable.
    m_Duration = toDuration;
    ++m_ScaleCount;
}

CMTime AVMutableComposition::Duration() const
{
    return m_Duration;
}

double AVMutableComposition::SourcePerItemSecond() const
{
    const double item = CMTimeGetSeconds(m_Duration);
    // With 10 s of source scaled to 5 s the result is 2.0, so item time 3 s shows the source at 6
    // s. An empty composition yields 1.0, which avoids dividing by zero.
    return item > 0.0 ? CMTimeGetSeconds(m_SourceDuration) / item : 1.0;
}

AVPlayerItem::AVPlayerItem(NSRef<AVMutableComposition> composition) : m_Composition(std::move(composition))
{
    // The asset is taken once, at construction; inserting one into the composition later does not
    // reach this item. With nothing inserted it stays null, and the status check then fails the
    // item.
    if (m_Composition)
        m_Asset = NSRef<AVURLAsset>(m_Composition->SourceAsset());
}

AVPlayerItem::~AVPlayerItem()
{
    // Others may still hold the outputs, and their pointer back to the item does not own it, so it
    // is cleared here; the output's methods test it for null.
    for (const NSRef<AVPlayerItemVideoOutput>& output : m_Outputs)
        output->m_Item = nullptr;
}

CMTime AVPlayerItem::Duration() const
{
    // The length stays invalid until the item is ready. The player counts on that: MediaSeconds
    // then applies no upper limit and ScheduleEnd looks again later.
    if (m_Status != AVPlayerItemStatusReadyToPlay || !m_Asset)
        return kCMTimeInvalid;
    return m_Composition ? m_Composition->Duration() : m_Asset->Duration();
}

std::vector<AVPlayerItemTrack*> AVPlayerItem::Tracks() const
{
    std::vector<AVPlayerItemTrack*> tracks;
    for (const NSRef<AVPlayerItemTrack>& track : m_Tracks)
        tracks.push_back(track.Get());
    return tracks;
}

void AVPlayerItem::AddOutput(AVPlayerItemVideoOutput* output)
{
    // An output serves one item at a time; one that is already attached must be removed first, or
    // this call does nothing.
    if (output == nullptr || output->m_Item != nullptr)
        return;
    output->m_Item = this;
    // No frame has index -1, so the first frame after attaching counts as new.
    output->m_LastIndex = -1;
    m_Outputs.emplace_back(output);
}

void AVPlayerItem::RemoveOutput(AVPlayerItemVideoOutput* output)
{
    for (auto it = m_Outputs.begin(); it != m_Outputs.end(); ++it)
        if (it->Get() == output)
        {
            // The output is reset before the erase, which may release the last reference to it.
            // Its reader is dropped because it belongs to this item's asset and would show the
            // wrong movie under another item.
            output->m_Item = nullptr;
            output->m_Reader.reset();
            m_Outputs.erase(it);
            return;
        }
}

CMTime AVPlayerItem::CurrentTime() const
{
    return m_Player != nullptr ? m_Player->CurrentTime() : kCMTimeZero;
}

bool AVPlayerItem::CanStepForward() const
{
    if (m_Status != AVPlayerItemStatusReadyToPlay || m_Player == nullptr || !m_Asset)
        return false;
    const std::vector<AVAssetTrack*> video = m_Asset->TracksWithMediaType(AVMediaTypeVideo);
    return !video.empty() && video.front()->NominalFrameRate() > 0.0f;
}

void AVPlayerItem::StepByCount(int64_t count)
{
    if (!CanStepForward() && count > 0)
        return;
    const double rate = m_Asset->TracksWithMediaType(AVMediaTypeVideo).front()->NominalFrameRate();
    // One frame of the source in item time; the step lands on the frame's start.
    const double sourceSeconds = CMTimeGetSeconds(m_Player->CurrentTime()) * SourcePerItemSecond();
    // At 25 frames per second and source time 1.03 s, floor(25.75) is 25, and a step of 1 gives
    // frame 26, which starts at 1.04 s. The small addition keeps a frame start that computes to
    // just under a whole number from being taken for the frame before.
    const double frame = std::floor(sourceSeconds * rate + 1e-6) + static_cast<double>(count);
    // Stopping comes first, so the new position does not start running. MoveTo takes item seconds
    // and Discontinuity source seconds: at 2 source seconds per item second, frame 26 at 25 per
    // second is 0.52 for the first and 1.04 for the second.
    m_Player->SetRate(0.0f);
    m_Player->MoveTo(std::max(0.0, frame / rate / SourcePerItemSecond()));
    m_Player->Discontinuity(std::max(0.0, frame / rate));
}

// Counts the frames successfully copied by all video outputs together.
std::atomic<uint64_t> g_AVOutputFramesDecoded{0};

// Returns -1 when there is no item, asset or video rate. The index is not held to the last frame,
// so a time past the end gives a number beyond it.
int64_t AVPlayerItemVideoOutput::FrameIndexAt(double sourceSeconds) const
{
    if (m_Item == nullptr || !m_Item->Asset())
        return -1;
    const std::vector<AVAssetTrack*> video = m_Item->Asset()->TracksWithMediaType(AVMediaTypeVideo);
    if (video.empty() || video.front()->NominalFrameRate() <= 0.0f)
        return -1;
    return static_cast<int64_t>(std::floor(sourceSeconds * video.front()->NominalFrameRate() + 1e-6));
}

bool AVPlayerItemVideoOutput::HasNewPixelBufferForItemTime(const CMTime& itemTime)
{
    if (m_Item == nullptr || m_Item->Status() != AVPlayerItemStatusReadyToPlay || !CMTimeIsNumeric(itemTime))
        return false;
    const int64_t index = FrameIndexAt(CMTimeGetSeconds(itemTime) * m_Item->SourcePerItemSecond());
    // Compares frame numbers without decoding anything. The answer stays true until a copy
    // succeeds, since only that updates m_LastIndex.
    return index >= 0 && index != m_LastIndex;
}

NSRef<CVPixelBuffer> AVPlayerItemVideoOutput::CopyPixelBufferForItemTime(const CMTime& itemTime, CMTime* displayTime)
{
    if (m_Item == nullptr || m_Item->Status() != AVPlayerItemStatusReadyToPlay || !CMTimeIsNumeric(itemTime) || !m_Item->Asset())
        return nullptr;
    AVURLAsset* asset = m_Item->Asset();
    const double sourceSeconds = std::max(0.0, CMTimeGetSeconds(itemTime) * m_Item->SourcePerItemSecond());
    std::shared_ptr<const Y4MMovie> y4m = asset->Movie();
    int width = 0;
    int height = 0;
    if (y4m)
    {
        width = y4m->Width();
        height = y4m->Height();
    }
    else
    {
        // Opened at the first copy and kept for later ones, so each output decodes from its own
        // position and the movie is not probed again for every frame.
        if (!m_Reader)
        {
            std::string reason;
            m_Reader = asset->OpenCompressedMovieReader(reason);
            if (!m_Reader)
                return nullptr;
        }
        width = m_Reader->Width();
        height = m_Reader->Height();
    }
    CVPixelBuffer* pixels = nullptr;
    if (CVPixelBufferCreate(nullptr, static_cast<size_t>(width), static_cast<size_t>(height), m_Attributes.pixelFormat, &m_Attributes, &pixels)
        != kCVReturnSuccess)
        return nullptr;
    NSRef<CVPixelBuffer> image = NSRef<CVPixelBuffer>::Adopt(pixels);
    int64_t index = -1;
    CMTime time = kCMTimeInvalid;
    if (y4m)
    {
        const double rate = static_cast<double>(y4m->RateNumerator()) / static_cast<double>(y4m->RateDenominator());
        // A time past the end shows the last frame. A movie without frames gives -1 here and is
        // turned away on the next line.
        index = std::min<int64_t>(static_cast<int64_t>(std::floor(sourceSeconds * rate + 1e-6)), static_cast<int64_t>(y4m->FrameCount()) - 1);
        if (index < 0 || !y4m->DecodeFrame(static_cast<size_t>(index), image->BaseAddress()))
            return nullptr;
        time = CMTimeMakeWithSeconds(static_cast<double>(index) / rate, kAVPlayerTimescale);
    }
    else
    {
        // Exact in the source's own ticks when the item is not scaled.
        const CMTime source = m_Item->SourcePerItemSecond() == 1.0 && CMTimeIsValid(itemTime) ? itemTime
                                                                                               : CMTimeMakeWithSeconds(sourceSeconds, m_Reader->TimeScale());
        if (!m_Reader->DecodeFrameAtTime(source, image->BaseAddress(), &index, &time))
            return nullptr;
    }
    g_AVOutputFramesDecoded.fetch_add(1);
    // Recorded only after a successful decode, so a frame that failed is still offered as new.
    m_LastIndex = index;
    // The frame's start is in source time and is converted back to item time: a frame at 1.04 s,
    // at 2 source seconds per item second, is shown at 0.52 s.
    if (displayTime)
        *displayTime = CMTimeMakeWithSeconds(CMTimeGetSeconds(time) / m_Item->SourcePerItemSecond(), kAVPlayerTimescale);
    return image;
}

uint64_t AVPlayerItemVideoOutput::FramesDecoded()
{
    return g_AVOutputFramesDecoded.load();
}

// Settles the status once per item, in a later turn of the main run loop, so a caller can still
// add observers after creating the player. If the asset is not loaded by then the item fails, and
// the check is not repeated.
void AVPlayerItem::ScheduleStatus()
{
    if (m_StatusScheduled || m_Status != AVPlayerItemStatusUnknown)
        return;
    m_StatusScheduled = true;
    NSRef<AVPlayerItem> self(this);
    NSRunLoop::Main().PerformBlock([self] {
        NSRef<NSError> error;
        if (self->m_Asset && self->m_Asset->IsPlayable())
        {
            // The tracks are filled in before the status changes, so an observer told of readiness
            // already finds them.
            self->m_Tracks.clear();
            for (AVAssetTrack* track : self->m_Asset->Tracks())
                self->m_Tracks.push_back(MakeNSRef<AVPlayerItemTrack>(track));
            self->SetStatus(AVPlayerItemStatusReadyToPlay);
            return;
        }
        if (!self->m_Asset)
        {
            self->m_Error = MakeAVError("the item has no asset");
            self->SetStatus(AVPlayerItemStatusFailed);
            return;
        }
        // This fills in the error only when loading failed. An asset that was never loaded, or is
        // marked unplayable, leaves it empty and gets the general message.
        self->m_Asset->StatusOfValueForKey("tracks", &error);
        self->m_Error = error ? error : MakeAVError("the item cannot be played");
        self->SetStatus(AVPlayerItemStatusFailed);
    });
}

void AVPlayerItem::SetStatus(int64_t status)
{
    // Stored before the notification, so an observer that asks for "status" reads the new value.
    m_Status = status;
    DidChangeValueForKey("status");
}

PropertyListValue AVPlayerItem::ValueForKey(const std::string& keyPath) const
{
    return keyPath == "status" ? PropertyListValue::Integer(m_Status) : PropertyListValue();
}

void AVPlayer::SetClock(double (*clock)())
{
    g_AVPlayerClock.store(clock);
}

NSRef<AVPlayer> AVPlayer::PlayerWithPlayerItem(AVPlayerItem* item)
{
    NSRef<AVPlayer> player = MakeNSRef<AVPlayer>();
    player->m_Item = NSRef<AVPlayerItem>(item);
    // The player owns the item, while the item's pointer back owns nothing; replacing the item or
    // destroying the player has to clear it.
    if (item)
        item->m_Player = player.Get();
    player->m_AnchorClock = AVPlayerClockNow();
    if (item)
        item->ScheduleStatus();
    return player;
}

// Blocks queued on the main run loop hold m_Alive weakly and check it before they touch the
// player, so those still waiting do nothing to a destroyed one.
AVPlayer::~AVPlayer()
{
    *m_Alive = false;
    // The item may have been given to another player since, and that player's link must be left
    // alone.
    if (m_Item && m_Item->m_Player == this)
        m_Item->m_Player = nullptr;
}

void AVPlayer::ReplaceCurrentItemWithPlayerItem(AVPlayerItem* item)
{
    if (m_Item && m_Item->m_Player == this)
        m_Item->m_Player = nullptr;
    // The feeds hold readers of the old item's asset. Forgetting the mix as well makes the next
    // FeedAudioTaps build new feeds, even when the new item uses the same mix.
    m_Feeds.clear();
    m_FedMix = nullptr;
    m_Item = NSRef<AVPlayerItem>(item);
    if (item)
        item->m_Player = this;
    // The new item starts at zero with the rate unchanged, so a playing player carries on playing.
    m_BaseSeconds = 0.0;
    m_AnchorClock = AVPlayerClockNow();
    if (item)
        item->ScheduleStatus();
    DidChangeValueForKey("currentItem");
    // Also cancels the end block waiting for the old item, because it raises m_EndGeneration.
    ScheduleEnd();
}

PropertyListValue AVPlayer::ValueForKey(const std::string& keyPath) const
{
    if (keyPath == "currentItem" && m_Item)
        return PropertyListValue::Object(NSRef<NSObject>(m_Item.Get()));
    return PropertyListValue();
}

double AVPlayer::MediaSeconds() const
{
    // With base 2 s, the anchor at clock 10, the clock now at 13 and rate 0.5, the position is 2 +
    // 3 × 0.5 = 3.5 s. The result is held between 0 and the item's length once that is known, so
    // it rests at the end instead of running on.
    double seconds = m_BaseSeconds + (AVPlayerClockNow() - m_AnchorClock) * static_cast<double>(m_Rate);
    if (m_Item)
    {
        const CMTime duration = m_Item->Duration();
        if (CMTimeIsValid(duration))
            seconds = std::min(seconds, CMTimeGetSeconds(duration));
    }
    return std::max(seconds, 0.0);
}

CMTime AVPlayer::CurrentTime() const
{
    return CMTimeMakeWithSeconds(MediaSeconds(), kAVPlayerTimescale);
}

void AVPlayer::SetRate(float rate)
{
    // The position must be taken while the old rate and anchor still stand. Going from rate 1 to 2
    // after 4 s gives base 4; changing the rate first would count those 4 s double and give 8.
    m_BaseSeconds = MediaSeconds();
    m_AnchorClock = AVPlayerClockNow();
    m_Rate = std::isfinite(rate) ? rate : 0.0f;
    ScheduleEnd();
    ScheduleFeed();
}

void AVPlayer::MoveTo(double itemSeconds)
{
    // With 0.0 as the first argument, a NaN time also becomes 0, because std::max returns its
    // first argument when the comparison is false. The upper limit is applied later, in
    // MediaSeconds.
    m_BaseSeconds = std::max(0.0, itemSeconds);
    m_AnchorClock = AVPlayerClockNow();
    ScheduleEnd();
}

void AVPlayer::SeekToTime(const CMTime& time)
{
    MoveTo(CMTimeGetSeconds(time));
    // The position is read back after the move, so the taps hear of the place actually reached,
    // held to the item's length, and in source seconds.
    if (m_Item)
        Discontinuity(MediaSeconds() * m_Item->SourcePerItemSecond());
}

void AVPlayer::SeekToTime(const CMTime& time, const CMTime& toleranceBefore, const CMTime& toleranceAfter, std::function<void(bool)> completion)
{
    // Marks earlier seeks made through this overload as overtaken: their completions, if still
    // queued, get false. The tolerances are only remembered and do not change where the seek
    // lands.
    const uint64_t generation = ++m_SeekGeneration;
    m_LastToleranceBefore = toleranceBefore;
    m_LastToleranceAfter = toleranceAfter;
    SeekToTime(time);
    if (!completion)
        return;
    std::weak_ptr<bool> alive = m_Alive;
    AVPlayer* self = this;
    NSRunLoop::Main().PerformBlock([alive, self, generation, completion = std::move(completion)] {
        std::shared_ptr<bool> living = alive.lock();
        // The life check comes first, so a destroyed player is never read. The completion runs in
        // every case, with false when the player is gone.
        completion(living && *living && self->m_SeekGeneration == generation);
    });
}

// Each tap hears that the sound jumps: a block of no frames whose time range has no duration.
void AVPlayer::Discontinuity(double sourceSeconds)
{
    for (TapFeed& feed : m_Feeds)
    {
        CMTimeRange range;
        range.start = CMTimeMakeWithSeconds(sourceSeconds, kAVPlayerTimescale);
        range.duration = kCMTimeZero;
        const AVFFmpegAudioTrackInfo* info = feed.reader && feed.track < feed.reader->AudioTracks().size() ? &feed.reader->AudioTracks()[feed.track] : nullptr;
        feed.tap->Process(nullptr, info ? static_cast<uint32_t>(info->channels) : 0, 0, range);
        // Decoding goes on from the new place. Without this, a jump backwards would leave next
        // ahead of the media time and the tap would get nothing until playback caught up.
        feed.next = sourceSeconds;
    }
}

void AVPlayer::FeedAudioTaps()
{
    if (!m_Item || m_Item->Status() != AVPlayerItemStatusReadyToPlay || !m_Item->Asset())
        return;
    AVAudioMix* mix = m_Item->AudioMix();
    const double now = MediaSeconds() * m_Item->SourcePerItemSecond();
    // The feeds are rebuilt when the mix is a different object; the comparison is by pointer, so
    // parameters changed inside the same mix are not noticed.
    if (mix != m_FedMix)
    {
        m_Feeds.clear();
        m_FedMix = mix;
        const std::vector<AVAssetTrack*> audio = m_Item->Asset()->TracksWithMediaType(AVMediaTypeAudio);
        for (const NSRef<AVAudioMixInputParameters>& parameters : mix ? mix->inputParameters : std::vector<NSRef<AVAudioMixInputParameters>>())
        {
            if (!parameters->audioTapProcessor)
                continue;
            for (size_t track = 0; track < audio.size(); ++track)
                if (audio[track]->TrackID() == parameters->trackID)
                {
                    TapFeed feed;
                    feed.tap = parameters->audioTapProcessor;
                    feed.track = track;
                    std::string reason;
                    feed.reader = m_Item->Asset()->OpenCompressedMovieReader(reason);
                    // A feed without a reader is kept but marked, so opening it is not tried again
                    // on every tick.
                    feed.broken = !feed.reader;
                    // Feeding starts at the present position, so a mix that comes in halfway is
                    // not sent all the sound before it.
                    feed.next = now;
                    m_Feeds.push_back(std::move(feed));
                }
        }
    }
    for (TapFeed& feed : m_Feeds)
    {
        // Blocks are delivered whole and may run past the media time. From 1.000 s, with now at
        // 1.005 s, a block of 1024 frames at 48,000 per second moves next to about 1.021 s, and
        // the ticks until then are skipped here.
        if (feed.broken || feed.next >= now)
            continue;
        const int channels = feed.reader->AudioTracks()[feed.track].channels;
        const bool ok = feed.reader->DecodeAudio(feed.track, feed.next, [&](const float* const* planes, int frames, double seconds) {
            const double rate = feed.reader->AudioTracks()[feed.track].sampleRate;
            CMTimeRange range;
            range.start = CMTimeMakeWithSeconds(seconds, kAVPlayerTimescale);
            range.duration = CMTimeMakeWithSeconds(frames / rate, kAVPlayerTimescale);
            feed.tap->Process(planes, static_cast<uint32_t>(channels), frames, range);
            feed.next = seconds + frames / rate;
            return feed.next < now;
        });
        // After a failed decode the tap gets no more sound until the feeds are rebuilt, but it
        // still hears of jumps.
        if (!ok)
            feed.broken = true;
        else if (feed.next < now)
            feed.next = now; // the track ended before the video
    }
}

// While the player plays, the main run loop feeds the taps every few milliseconds.
void AVPlayer::ScheduleFeed()
{
    // Allows one waiting block at a time, so repeated SetRate calls do not multiply the ticks. The
    // chain ends by itself at rate 0 or without a mix, and SetRate starts it again.
    if (m_FeedScheduled || m_Rate == 0.0f || !m_Item || !m_Item->AudioMix())
        return;
    m_FeedScheduled = true;
    std::weak_ptr<bool> alive = m_Alive;
    AVPlayer* self = this;
    NSRunLoop::Main().PerformAfterDelay(0.005, [alive, self] {
        std::shared_ptr<bool> living = alive.lock();
        if (!living || !*living)
            return;
        // Cleared before ScheduleFeed is called, which would otherwise return at once and end the
        // feeding after a single tick.
        self->m_FeedScheduled = false;
        self->FeedAudioTaps();
        self->ScheduleFeed();
    });
}

// The end of the item is posted once the media time reaches its duration while playing.
void AVPlayer::ScheduleEnd()
{
    // Raised even when nothing is scheduled below: this is what makes a waiting end block void
    // after a pause, a seek or a change of item.
    const uint64_t generation = ++m_EndGeneration;
    if (m_Rate <= 0.0f || !m_Item)
        return;
    const CMTime duration = m_Item->Duration();
    // The wait is in clock seconds: at 4 s of a 10 s item and rate 2 it is (10 - 4) / 2 = 3 s.
    // While the length is unknown, the check is repeated every quarter second.
    const double remaining = CMTimeIsValid(duration) ? std::max(0.0, (CMTimeGetSeconds(duration) - MediaSeconds()) / m_Rate) : 0.25;
    std::weak_ptr<bool> alive = m_Alive;
    AVPlayer* self = this;
    NSRunLoop::Main().PerformAfterDelay(remaining, [alive, self, generation] {
        std::shared_ptr<bool> living = alive.lock();
        if (!living || !*living || self->m_EndGeneration != generation)
            return;
        const CMTime duration = self->m_Item ? self->m_Item->Duration() : kCMTimeInvalid;
        if (!CMTimeIsValid(duration))
        {
            self->ScheduleEnd(); // not ready yet: look again later
            return;
        }
        // The block can run before the media time is there, for example when SetClock has
        // installed a clock that moves differently from the run loop's. It then schedules itself
        // again for the rest.
        if (self->MediaSeconds() + 1e-9 < CMTimeGetSeconds(duration))
        {
            self->ScheduleEnd();
            return;
        }
        // An observer may release the player or replace its item during the notification, so both
        // are held until it returns.
        NSRef<AVPlayer> keep(self);
        NSRef<AVPlayerItem> item = self->m_Item;
        // The player stops before the notification goes out, so an observer that seeks back and
        // starts it again is not overruled afterwards.
        if (self->m_ActionAtItemEnd != AVPlayerActionAtItemEndNone)
            self->SetRate(0.0f);
        NSNotificationCenter::DefaultCenter().PostNotification(AVPlayerItemDidPlayToEndTimeNotification, item.Get());
    });
}

AVAudioSession* AVAudioSession::SharedInstance()
{
    // Created at the first call and never destroyed, so the pointer stays valid until the process
    // ends.
    static AVAudioSession* session = new AVAudioSession();
    return session;
}

NSRef<CMSampleBuffer> AVAssetReaderTrackOutput::CopyNextSampleBuffer()
{
    AVAssetReader* reader = m_Reader;
    if (reader == nullptr || reader->m_Status != AVAssetReaderStatusReading)
        return nullptr;
    // Counts each call made while reading, including the one that finds the end and returns null.
    g_AVSampleBuffersCopied.fetch_add(1);
    if (reader->m_Compressed)
        return CopyNextCompressedSampleBuffer();
    const Y4MMovie& movie = *reader->m_Movie;
    const double secondsPerFrame = static_cast<double>(movie.RateDenominator()) / static_cast<double>(movie.RateNumerator());
    const double end = CMTimeIsValid(reader->m_Duration) ? CMTimeGetSeconds(reader->m_Start) + CMTimeGetSeconds(reader->m_Duration)
                                                        : movie.Duration();
    // The end is exclusive: at 25 frames per second and an end of 0.2 s, frame 5 starts at 0.2 s
    // and is left out, so frames 0 to 4 are delivered. The tolerance absorbs rounding in the
    // product.
    if (m_NextFrame >= movie.FrameCount() || static_cast<double>(m_NextFrame) * secondsPerFrame >= end - 1e-9)
    {
        reader->m_Status = AVAssetReaderStatusCompleted;
        return nullptr;
    }
    CVPixelBuffer* pixels = nullptr;
    CVPixelBufferAttributes attributes;
    if (CVPixelBufferCreate(nullptr, static_cast<size_t>(movie.Width()), static_cast<size_t>(movie.Height()), kCVPixelFormatType_32BGRA,
            &attributes, &pixels) != kCVReturnSuccess)
    {
        reader->m_Status = AVAssetReaderStatusFailed;
        reader->m_Error = MakeAVError("no memory for the frame");
        return nullptr;
    }
    NSRef<CVPixelBuffer> image = NSRef<CVPixelBuffer>::Adopt(pixels);
    movie.DecodeFrame(m_NextFrame, image->BaseAddress());
    CMTime time;
    // Exact where the numerator fits a 32-bit time scale: frame 30 at 30000/1001 gets 30030 ticks
    // at 30000 per second, which is 1.001 s.
    if (movie.RateNumerator() <= std::numeric_limits<int32_t>::max())
        time = CMTimeMake(static_cast<int64_t>(m_NextFrame) * movie.RateDenominator(), static_cast<int32_t>(movie.RateNumerator()));
    else
        time = CMTimeMakeWithSeconds(static_cast<double>(m_NextFrame) * secondsPerFrame, kAVPlayerTimescale);
    ++m_NextFrame;
    return MakeNSRef<CMSampleBuffer>(image, time);
}

NSRef<CMSampleBuffer> AVAssetReaderTrackOutput::CopyNextCompressedSampleBuffer()
{
    AVAssetReader* reader = m_Reader;
    AVFFmpegMovie& movie = *reader->m_Compressed;
    CVPixelBuffer* pixels = nullptr;
    CVPixelBufferAttributes attributes;
    if (CVPixelBufferCreate(nullptr, static_cast<size_t>(movie.Width()), static_cast<size_t>(movie.Height()), kCVPixelFormatType_32BGRA,
            &attributes, &pixels) != kCVReturnSuccess)
    {
        reader->m_Status = AVAssetReaderStatusFailed;
        reader->m_Error = MakeAVError("no memory for the frame");
        return nullptr;
    }
    NSRef<CVPixelBuffer> image = NSRef<CVPixelBuffer>::Adopt(pixels);
    CMTime time = kCMTimeInvalid;
    // Only the first frame of a range that starts after zero is sought; the rest follow in decode
    // order without seeking. The sought frame is the one shown at the start, so its own time may
    // lie a little earlier.
    const bool decoded = m_NextFrame == 0 && CMTimeGetSeconds(reader->m_Start) > 0.0
        ? movie.DecodeFrameAtTime(reader->m_Start, image->BaseAddress(), nullptr, &time)
        : movie.DecodeNextFrame(image->BaseAddress(), nullptr, &time);
    const double end = CMTimeIsValid(reader->m_Duration) ? CMTimeGetSeconds(reader->m_Start) + CMTimeGetSeconds(reader->m_Duration)
                                                        : CMTimeGetSeconds(movie.Duration());
    // The end of a compressed stream shows itself as a decode that returns false. A frame starting
    // at or after the end of the range has been decoded by then, but is dropped.
    if (!decoded || CMTimeGetSeconds(time) >= end - 1e-9)
    {
        reader->m_Status = AVAssetReaderStatusCompleted;
        return nullptr;
    }
    ++m_NextFrame;
    return MakeNSRef<CMSampleBuffer>(image, time);
}

uint64_t AVAssetReaderTrackOutput::SampleBuffersCopied()
{
    return g_AVSampleBuffersCopied.load();
}

void AVAssetReader::SetRefuseOutputsForTesting(bool refuse)
{
    g_AVRefuseOutputs.store(refuse);
}

NSRef<AVAssetReader> AVAssetReader::AssetReaderWithAsset(AVURLAsset* asset, NSRef<NSError>& error)
{
    error.Reset();
    // A compressed movie gets a reader of its own over the same bytes, whatever its URL's scheme.
    // The file requirement further down concerns only YUV4MPEG movies.
    if (asset != nullptr && asset->CompressedMovie())
    {
        std::string reason;
        std::unique_ptr<AVFFmpegMovie> movie = asset->OpenCompressedMovieReader(reason);
        if (!movie)
        {
            error = MakeAVError(reason);
            return nullptr;
        }
        NSRef<AVAssetReader> reader = NSRef<AVAssetReader>::Adopt(new AVAssetReader());
        reader->m_Asset = NSRef<AVURLAsset>(asset);
        reader->m_Compressed = std::move(movie);
        return reader;
    }
    if (asset == nullptr || !asset->URL()->IsFileURL() || !asset->Movie())
    {
        error = MakeAVError("the asset is not a loaded movie file");
        return nullptr;
    }
    // The reader reads the file again, as a reader of the platform does.
    AVLoadedMovie movie;
    std::string reason;
    // No loader is needed, since the URL is known to name a file. If a compressed movie has
    // replaced it since, the read succeeds with y4m unset and no reason, hence the message of its
    // own.
    if (!ReadAVMovie(asset->URL(), nullptr, movie, reason) || !movie.y4m)
    {
        error = MakeAVError(reason.empty() ? "the file no longer holds the movie" : reason);
        return nullptr;
    }
    NSRef<AVAssetReader> reader = NSRef<AVAssetReader>::Adopt(new AVAssetReader());
    reader->m_Asset = NSRef<AVURLAsset>(asset);
    reader->m_Movie = movie.y4m;
    return reader;
}

AVAssetReader::~AVAssetReader()
{
    // An output can outlive its reader; with the pointer cleared, CopyNextSampleBuffer returns
    // null.
    for (const NSRef<AVAssetReaderTrackOutput>& output : m_Outputs)
        output->m_Reader = nullptr;
}

void AVAssetReader::SetTimeRange(const CMTime& start, const CMTime& duration)
{
    m_Start = start;
    m_Duration = duration;
}

bool AVAssetReader::CanAddOutput(AVAssetReaderTrackOutput* output) const
{
    // Outputs can be added only before reading starts, each to one reader, and their track must
    // come from this very asset object. Only 32BGRA is accepted because the copying methods always
    // create buffers of that format.
    return !g_AVRefuseOutputs.load() && output != nullptr && m_Status == AVAssetReaderStatusUnknown && output->m_Reader == nullptr
        && output->Track() != nullptr && output->Track()->Asset() == m_Asset.Get() && output->PixelFormat() == kCVPixelFormatType_32BGRA;
}

void AVAssetReader::AddOutput(AVAssetReaderTrackOutput* output)
{
    if (!CanAddOutput(output))
        return;
    output->m_Reader = this;
    output->m_NextFrame = 0;
    m_Outputs.emplace_back(output);
}

bool AVAssetReader::StartReading()
{
    // A reader runs once: after finishing, failing or being cancelled it cannot be started again,
    // and trying leaves its status as it was. A start without outputs counts as a failure and uses
    // up the reader.
    if (m_Status != AVAssetReaderStatusUnknown)
        return false;
    if (m_Outputs.empty())
    {
        m_Status = AVAssetReaderStatusFailed;
        m_Error = MakeAVError("the reader has no outputs");
        return false;
    }
    m_Status = AVAssetReaderStatusReading;
    return true;
}

void AVAssetReader::CancelReading()
{
    // A reader that has completed or failed keeps that status, so a late cancel does not hide how
    // the reading ended.
    if (m_Status == AVAssetReaderStatusUnknown || m_Status == AVAssetReaderStatusReading)
        m_Status = AVAssetReaderStatusCancelled;
}
