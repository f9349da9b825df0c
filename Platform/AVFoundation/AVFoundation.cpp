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
constexpr int32_t kAVPlayerTimescale = 1000000;

std::atomic<double (*)()> g_AVPlayerClock{nullptr};
std::atomic<bool> g_AVRefuseOutputs{false};
std::atomic<bool> g_AVUnplayable{false};
std::atomic<uint64_t> g_AVSampleBuffersCopied{0};

double AVPlayerClockNow()
{
    if (double (*clock)() = g_AVPlayerClock.load())
        return clock();
    return NSRunLoop::Main().Now();
}

NSRef<NSError> MakeAVError(const std::string& reason)
{
    return MakeNSRef<NSError>(AVFoundationErrorDomain, -11800, "The operation could not be completed", reason);
}

// A stream that says it is YUV4MPEG (of any version) goes to that reader, which says what is wrong.
constexpr char kY4MSignature[] = "YUV4MPEG";
constexpr size_t kY4MSignatureLength = sizeof(kY4MSignature) - 1;

bool IsY4MData(const std::string& bytes)
{
    return bytes.compare(0, kY4MSignatureLength, kY4MSignature) == 0;
}

// The first bytes of a file (fewer when it is shorter).
bool ReadAVFileHead(const std::string& path, size_t count, std::string& head)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    head.resize(count);
    head.resize(std::fread(head.data(), 1, count, file));
    std::fclose(file);
    return true;
}

uint32_t AVFourCC(const char (&code)[5])
{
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
        if (m_Size >= 0)
            return m_Size;
        NSRef<AVAssetResourceLoadingRequest> request = MakeNSRef<AVAssetResourceLoadingRequest>(m_URL, true, 0, 0);
        if (!m_Loader->Load(request.Get()) || request->Error() != nullptr)
            return -1;
        const AVAssetResourceLoadingContentInformationRequest* information = request->ContentInformationRequest();
        if (information->contentLength <= 0 || !information->byteRangeAccessSupported)
            return -1;
        m_Size = information->contentLength;
        return m_Size;
    }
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
    std::unique_ptr<AVByteSource> Clone() override { return std::make_unique<ResourceLoaderByteSource>(m_URL, m_Loader); }

private:
    NSRef<NSURL> m_URL;
    NSRef<AVAssetResourceLoader> m_Loader;
    int64_t m_Size = -1;
};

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
        if (!AVFetchURLContents(url, kAVMaximumRemoteMovieBytes, *bytes, reason))
            return false;
        if (IsY4MData(*bytes))
            return OpenY4M(bytes, movie, reason);
        return OpenCompressed(AVMakeMemoryByteSource(bytes), movie, reason);
    }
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
        body.clear();
        status = response->IsHTTPResponse() ? static_cast<NSHTTPURLResponse*>(response)->StatusCode() : 0;
        if (response->ExpectedContentLength() > static_cast<int64_t>(m_Maximum))
            Stop(connection, "the movie is larger than 256 MiB");
    }
    void ConnectionDidReceiveData(NSURLConnection* connection, const uint8_t* bytes, size_t length) override
    {
        std::lock_guard<std::mutex> lock(mutex);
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

    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    int64_t status = 0;
    std::string body;
    std::string failure;

private:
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

bool AVFetchURLContents(NSURL* url, size_t maximumBytes, std::string& out, std::string& reason)
{
    NSRef<AVFetchDelegate> delegate = MakeNSRef<AVFetchDelegate>(maximumBytes);
    NSRef<NSMutableURLRequest> request = MakeNSRef<NSMutableURLRequest>(NSRef<NSURL>(const_cast<NSURL*>(url)));
    NSRef<NSURLConnection> connection = NSURLConnection::Create(request.Get(), delegate.Get(), true);
    std::unique_lock<std::mutex> lock(delegate->mutex);
    delegate->changed.wait(lock, [&] { return delegate->done; });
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
    const bool ok = ReadAVMovie(m_URL.Get(), m_ResourceLoader.Get(), movie, reason);
    std::lock_guard<std::mutex> lock(m_Mutex);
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
    int32_t trackID = 2;
    for (const AVFFmpegAudioTrackInfo& info : compressed.AudioTracks())
    {
        AVAssetTrackDescription audio;
        audio.mediaType = AVMediaTypeAudio;
        audio.trackID = trackID++;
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
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Keys = keys;
    }
    Load();
}

void AVURLAsset::LoadValuesAsynchronouslyForKeys(const std::vector<std::string>& keys, std::function<void()> completion)
{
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

CMTime AVPlayerItem::Duration() const
{
    return m_Status == AVPlayerItemStatusReadyToPlay ? m_Asset->Duration() : kCMTimeInvalid;
}

void AVPlayerItem::ScheduleStatus()
{
    if (m_StatusScheduled || m_Status != AVPlayerItemStatusUnknown)
        return;
    m_StatusScheduled = true;
    NSRef<AVPlayerItem> self(this);
    NSRunLoop::Main().PerformBlock([self] {
        NSRef<NSError> error;
        if (self->m_Asset->IsPlayable())
        {
            self->SetStatus(AVPlayerItemStatusReadyToPlay);
            return;
        }
        self->m_Asset->StatusOfValueForKey("tracks", &error);
        self->m_Error = error ? error : MakeAVError("the item cannot be played");
        self->SetStatus(AVPlayerItemStatusFailed);
    });
}

void AVPlayerItem::SetStatus(int64_t status)
{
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
    player->m_AnchorClock = AVPlayerClockNow();
    if (item)
        item->ScheduleStatus();
    return player;
}

AVPlayer::~AVPlayer()
{
    *m_Alive = false;
}

void AVPlayer::ReplaceCurrentItemWithPlayerItem(AVPlayerItem* item)
{
    m_Item = NSRef<AVPlayerItem>(item);
    m_BaseSeconds = 0.0;
    m_AnchorClock = AVPlayerClockNow();
    if (item)
        item->ScheduleStatus();
    DidChangeValueForKey("currentItem");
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
    m_BaseSeconds = MediaSeconds();
    m_AnchorClock = AVPlayerClockNow();
    m_Rate = std::isfinite(rate) ? rate : 0.0f;
    ScheduleEnd();
}

void AVPlayer::SeekToTime(const CMTime& time)
{
    m_BaseSeconds = std::max(0.0, CMTimeGetSeconds(time));
    m_AnchorClock = AVPlayerClockNow();
    ScheduleEnd();
}

// The end of the item is posted once the media time reaches its duration while playing.
void AVPlayer::ScheduleEnd()
{
    const uint64_t generation = ++m_EndGeneration;
    if (m_Rate <= 0.0f || !m_Item)
        return;
    const CMTime duration = m_Item->Duration();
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
        if (self->MediaSeconds() + 1e-9 < CMTimeGetSeconds(duration))
        {
            self->ScheduleEnd();
            return;
        }
        NSRef<AVPlayer> keep(self);
        NSRef<AVPlayerItem> item = self->m_Item;
        self->SetRate(0.0f);
        NSNotificationCenter::DefaultCenter().PostNotification(AVPlayerItemDidPlayToEndTimeNotification, item.Get());
    });
}

AVAudioSession* AVAudioSession::SharedInstance()
{
    static AVAudioSession* session = new AVAudioSession();
    return session;
}

NSRef<CMSampleBuffer> AVAssetReaderTrackOutput::CopyNextSampleBuffer()
{
    AVAssetReader* reader = m_Reader;
    if (reader == nullptr || reader->m_Status != AVAssetReaderStatusReading)
        return nullptr;
    g_AVSampleBuffersCopied.fetch_add(1);
    if (reader->m_Compressed)
        return CopyNextCompressedSampleBuffer();
    const Y4MMovie& movie = *reader->m_Movie;
    const double secondsPerFrame = static_cast<double>(movie.RateDenominator()) / static_cast<double>(movie.RateNumerator());
    const double end = CMTimeIsValid(reader->m_Duration) ? CMTimeGetSeconds(reader->m_Start) + CMTimeGetSeconds(reader->m_Duration)
                                                        : movie.Duration();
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
    const bool decoded = m_NextFrame == 0 && CMTimeGetSeconds(reader->m_Start) > 0.0
        ? movie.DecodeFrameAtTime(reader->m_Start, image->BaseAddress(), nullptr, &time)
        : movie.DecodeNextFrame(image->BaseAddress(), nullptr, &time);
    const double end = CMTimeIsValid(reader->m_Duration) ? CMTimeGetSeconds(reader->m_Start) + CMTimeGetSeconds(reader->m_Duration)
                                                        : CMTimeGetSeconds(movie.Duration());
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
    if (m_Status == AVAssetReaderStatusUnknown || m_Status == AVAssetReaderStatusReading)
        m_Status = AVAssetReaderStatusCancelled;
}
