/*
 * Decodes movies with FFmpeg from an AVByteSource into BGRA pictures and planar float sound. Open
 * builds a State whose AVIO callbacks read the source, probes the streams and publishes the State
 * only once every step has succeeded; the decode calls then work on it under m_Mutex. Picture and
 * sound share one demuxer, so moving it for one loses the place of the other: DecodeUntil
 * invalidates audioNext, and a seek in DecodeAudio drops the held video frames. Video holds up to
 * two frames, the shown one and its successor, to tell which frame covers a time.
 */
#include "Platform/AVFoundation/AVFFmpegMovie.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "Platform/AVFoundation/FFmpegLibrary.h"

namespace
{
// Bytes of one AVIO read: the demuxer asks for at most this much at once.
constexpr int kAVIOBufferBytes = 64 * 1024;
// A seek forward by more than this (seconds) jumps instead of decoding every frame in between.
constexpr double kAVForwardDecodeSeconds = 1.0;
// At most this many damaged packets in a row before a decode gives up.
constexpr int kAVMaximumCorruptRun = 256;

// A region of a file, read through a descriptor this object owns and closes. Positions are
// relative to the region, so m_Offset is added only at the read itself.
class FileByteSource final : public AVByteSource
{
public:
    FileByteSource(std::string path, int fd, uint64_t offset, uint64_t size) : m_Path(std::move(path)), m_Fd(fd), m_Offset(offset), m_Size(size) {}
    ~FileByteSource() override { ::close(m_Fd); }
    int64_t Size() override { return static_cast<int64_t>(m_Size); }
    int64_t ReadAt(uint64_t position, uint8_t* buffer, size_t count) override
    {
        if (position >= m_Size)
            return 0;
        // Cuts the read at the end of the region, not of the file: with a size of 100, 64 bytes
        // asked at position 90 become 10.
        count = static_cast<size_t>(std::min<uint64_t>(count, m_Size - position));
        size_t done = 0;
        while (done < count)
        {
            // pread takes its position as an argument and leaves the descriptor's own offset
            // alone. It may return fewer bytes than asked, hence the loop, and a call interrupted
            // by a signal is simply repeated.
            const ssize_t got = ::pread(m_Fd, buffer + done, count - done, static_cast<off_t>(m_Offset + position + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return -1;
            if (got == 0)
                break; // the file shrank under us: what was read is all there is
            done += static_cast<size_t>(got);
        }
        return static_cast<int64_t>(done);
    }
    // Opens the path again instead of duplicating the descriptor, so the copy has its own. The
    // file must still exist under that path and still contain the region, otherwise the result is
    // null.
    std::unique_ptr<AVByteSource> Clone() override
    {
        std::string reason;
        return AVMakeFileByteSource(m_Path, m_Offset, m_Size, reason);
    }

private:
    std::string m_Path;
    int m_Fd;
    uint64_t m_Offset;
    uint64_t m_Size;
};

// Bytes held in memory. Clones share the same immutable string through the shared pointer, so a
// clone copies no movie data and the string lives as long as its last source.
class MemoryByteSource final : public AVByteSource
{
public:
    explicit MemoryByteSource(std::shared_ptr<const std::string> bytes) : m_Bytes(std::move(bytes)) {}
    int64_t Size() override { return static_cast<int64_t>(m_Bytes->size()); }
    int64_t ReadAt(uint64_t position, uint8_t* buffer, size_t count) override
    {
        if (position >= m_Bytes->size())
            return 0;
        count = static_cast<size_t>(std::min<uint64_t>(count, m_Bytes->size() - position));
        std::memcpy(buffer, m_Bytes->data() + position, count);
        return static_cast<int64_t>(count);
    }
    std::unique_ptr<AVByteSource> Clone() override { return std::make_unique<MemoryByteSource>(m_Bytes); }

private:
    std::shared_ptr<const std::string> m_Bytes;
};

std::string FFmpegErrorText(const FFmpegLibrary& f, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (f.av_strerror(code, text, sizeof(text)) < 0)
        return "error " + std::to_string(code);
    return text;
}

// Packs four characters with the first in the highest byte, so "avc1" gives 0x61766331. The cast
// to uint8_t comes first because a negative char would otherwise spread its sign bits over the
// higher bytes.
uint32_t FourCC(const char (&code)[5])
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24) | (static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16)
        | (static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(code[3]));
}

// The media subtype a format description of the platform names the codec with.
uint32_t CodecSubtypeOf(AVCodecID codec, bool alpha)
{
    // Alpha matters only for ProRes, which has separate subtypes for it, and for the default case,
    // where a codec not listed is described by an uncompressed pixel format instead.
    switch (codec)
    {
    case AV_CODEC_ID_H264: return FourCC("avc1");
    case AV_CODEC_ID_HEVC: return FourCC("hvc1");
    case AV_CODEC_ID_MPEG4: return FourCC("mp4v");
    case AV_CODEC_ID_VP8: return FourCC("vp08");
    case AV_CODEC_ID_VP9: return FourCC("vp09");
    case AV_CODEC_ID_AV1: return FourCC("av01");
    case AV_CODEC_ID_MJPEG: return FourCC("jpeg");
    case AV_CODEC_ID_PRORES: return alpha ? FourCC("ap4h") : FourCC("apcn");
    default: return alpha ? FourCC("BGRA") : FourCC("2vuy");
    }
}
} // namespace

// A size of 0 means everything from the offset to the end of the file: offset 200 in a file of
// 1000 bytes gives a region of 800. On failure the result is null and the reason is filled in; on
// success the source takes over the descriptor.
std::unique_ptr<AVByteSource> AVMakeFileByteSource(const std::string& path, uint64_t offset, uint64_t size, std::string& reason)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        reason = "the movie file cannot be opened";
        return nullptr;
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(fd);
        reason = "the movie path is not a readable file";
        return nullptr;
    }
    const uint64_t length = static_cast<uint64_t>(info.st_size);
    // Both checks without overflow: the offset first, then the size against what follows it.
    if (offset > length || (size != 0 && size > length - offset))
    {
        ::close(fd);
        reason = "the movie region lies outside the file";
        return nullptr;
    }
    if (size == 0)
        size = length - offset;
    return std::make_unique<FileByteSource>(path, fd, offset, size);
}

std::unique_ptr<AVByteSource> AVMakeMemoryByteSource(std::shared_ptr<const std::string> bytes)
{
    if (!bytes)
        return nullptr;
    return std::make_unique<MemoryByteSource>(std::move(bytes));
}

// Everything that belongs to one open movie. Open can return early at any step, because the
// destructor copes with whatever part has been built by then. The AVIO context keeps a raw pointer
// to this object, so it must stay at one heap address; moving the unique_ptr that owns it is fine.
struct AVFFmpegMovie::State
{
    const FFmpegLibrary* f = nullptr;
    std::unique_ptr<AVByteSource> source;
    int64_t size = 0;
    int64_t position = 0;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    int videoStream = -1;
    std::vector<int> audioStreams;
    AVCodecContext* video = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* current = nullptr; // the frame decoded last at or before the target
    AVFrame* pending = nullptr; // a frame decoded past the target, kept for the next call
    bool hasCurrent = false;
    bool hasPending = false;
    bool fresh = true;          // nothing decoded or sought since the streams were probed
    bool drained = false;       // the decoder has returned its last frame
    bool sentEnd = false;       // the decoder was told the stream ended
    int64_t startPts = 0;       // video stream time of the first frame
    int64_t currentPts = 0;     // relative to startPts
    int64_t pendingPts = 0;
    SwsContext* scale = nullptr;
    int scaleColorspace = -1;
    int scaleRange = -1;
    // The sound decode: one track at a time, going on from where the last call stopped.
    AVCodecContext* audio = nullptr;
    SwrContext* convert = nullptr;
    int audioTrack = -1;
    int audioChannels = 0;
    bool audioSentEnd = false;
    // Time in seconds just after the last sound handed out, compared with the start of the next
    // DecodeAudio call. A value of -1 marks the place as lost.
    double audioNext = -1.0;
    // Sound before this time is cut off after a seek; 0 once the first block has been delivered.
    double audioSkipBefore = 0.0;
    std::vector<std::vector<float>> audioPlanes;
    std::vector<float*> audioPointers;

    ~State()
    {
        // Without the library table nothing can have been allocated, and there would be no
        // functions to free it with.
        if (f == nullptr)
            return;
        f->swr_free(&convert);
        f->avcodec_free_context(&audio);
        if (scale)
            f->sws_freeContext(scale);
        f->av_frame_free(&current);
        f->av_frame_free(&pending);
        f->av_packet_free(&packet);
        f->avcodec_free_context(&video);
        // The format context goes before the AVIO context it reads through. With
        // AVFMT_FLAG_CUSTOM_IO set, closing the input leaves that context to us.
        if (format)
            f->avformat_close_input(&format);
        if (io)
        {
            // The buffer is taken from the context, not from the pointer Open allocated, because
            // FFmpeg may have replaced it while probing. avio_context_free does not release it.
            f->av_free(io->buffer);
            f->avio_context_free(&io);
        }
    }

    // AVIO read callback. The end of the data has to be reported as AVERROR_EOF, since FFmpeg does
    // not accept 0 as an end mark; a failing source becomes EIO.
    static int Read(void* opaque, uint8_t* buffer, int count)
    {
        State& s = *static_cast<State*>(opaque);
        if (count <= 0 || s.position >= s.size)
            return AVERROR_EOF;
        const size_t want = static_cast<size_t>(std::min<int64_t>(count, s.size - s.position));
        const int64_t got = s.source->ReadAt(static_cast<uint64_t>(s.position), buffer, want);
        if (got < 0)
            return AVERROR(EIO);
        if (got == 0)
            return AVERROR_EOF;
        s.position += got;
        return static_cast<int>(got);
    }

    // AVIO seek callback. AVSEEK_SIZE is a question about the length and moves nothing. A target
    // outside the source is refused and leaves the position as it was: at 900 of 1000 bytes,
    // SEEK_CUR with +200 gives -1, while +100 lands exactly on the end.
    static int64_t Seek(void* opaque, int64_t offset, int whence)
    {
        State& s = *static_cast<State*>(opaque);
        whence &= ~AVSEEK_FORCE;
        if (whence == AVSEEK_SIZE)
            return s.size;
        int64_t base = 0;
        if (whence == SEEK_CUR)
            base = s.position;
        else if (whence == SEEK_END)
            base = s.size;
        else if (whence != SEEK_SET)
            return -1;
        // Positions stay inside the source (no overflow: both operands are at most int64 range halves).
        if ((offset < 0 && -offset > base) || (offset > 0 && offset > s.size - base))
            return -1;
        s.position = base + offset;
        return s.position;
    }

    // The next decoded video frame into `frame`: 1, 0 at the end, -1 on a failure.
    int NextFrame(AVFrame* frame, uint64_t& corrupt)
    {
        // Counts errors within this call only, so a run of damage is measured between two
        // delivered frames, while `corrupt` goes on adding up for the whole movie.
        int corruptRun = 0;
        while (true)
        {
            if (drained)
                return 0;
            // The decoder is asked for a frame before it is fed. EAGAIN therefore means that it
            // has nothing ready and will accept a packet, which keeps frames that are already
            // decoded from piling up behind new input.
            int result = f->avcodec_receive_frame(video, frame);
            if (result == 0)
                return 1;
            if (result == AVERROR_EOF)
            {
                drained = true;
                return 0;
            }
            if (result != AVERROR(EAGAIN))
            {
                ++corrupt;
                if (++corruptRun > kAVMaximumCorruptRun)
                    return -1;
                continue;
            }
            // The decoder wants more input although the end was already announced, so no further
            // frame can come. A seek clears both flags again.
            if (sentEnd)
            {
                drained = true;
                return 0;
            }
            result = f->av_read_frame(format, packet);
            if (result < 0)
            {
                // The end of the data (or a read that failed): drain what the decoder holds.
                f->avcodec_send_packet(video, nullptr);
                sentEnd = true;
                continue;
            }
            // Packets of other streams are dropped, sound included. That is why the sound decode
            // cannot simply go on after a video call.
            if (packet->stream_index != videoStream)
            {
                f->av_packet_unref(packet);
                continue;
            }
            result = f->avcodec_send_packet(video, packet);
            // The decoder holds its own reference to the data it needs, so the shared packet is
            // released whether or not it was accepted.
            f->av_packet_unref(packet);
            if (result < 0 && result != AVERROR(EAGAIN))
            {
                ++corrupt;
                if (++corruptRun > kAVMaximumCorruptRun)
                    return -1;
            }
        }
    }

    // Time of a frame in stream ticks, counted from startPts. Prefers FFmpeg's best-effort
    // estimate over the frame's own stamp; a frame with neither counts as time 0.
    int64_t FramePts(const AVFrame* frame) const
    {
        int64_t pts = frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE)
            pts = frame->pts;
        if (pts == AV_NOPTS_VALUE)
            return 0;
        return pts - startPts;
    }
};

AVFFmpegMovie::AVFFmpegMovie() = default;
AVFFmpegMovie::~AVFFmpegMovie() = default;

bool AVFFmpegMovie::Open(std::unique_ptr<AVByteSource> source, std::string& reason)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The old movie is closed first, so a failed Open leaves no movie open and the decode calls
    // return false until one succeeds.
    m_State.reset();
    const FFmpegLibrary* f = GetFFmpegLibrary(&reason);
    if (f == nullptr)
        return false;
    if (!source)
    {
        reason = "the movie has no bytes";
        return false;
    }
    auto state = std::make_unique<State>();
    state->f = f;
    state->size = source->Size();
    if (state->size <= 0)
    {
        reason = state->size == 0 ? "the movie is empty" : "the movie's size is not known";
        return false;
    }
    state->source = std::move(source);
    uint8_t* ioBuffer = static_cast<uint8_t*>(f->av_malloc(kAVIOBufferBytes));
    if (ioBuffer == nullptr)
    {
        reason = "no memory for the movie reader";
        return false;
    }
    // The callbacks get the State's heap address, which stays valid when the unique_ptr is moved
    // into m_State at the end. There is no write callback, as the movie is only read.
    state->io = f->avio_alloc_context(ioBuffer, kAVIOBufferBytes, 0, state.get(), &State::Read, nullptr, &State::Seek);
    if (state->io == nullptr)
    {
        // The context that would own the buffer was never made, so the State's destructor cannot
        // reach it and it is freed by hand.
        f->av_free(ioBuffer);
        reason = "no memory for the movie reader";
        return false;
    }
    state->format = f->avformat_alloc_context();
    if (state->format == nullptr)
    {
        reason = "no memory for the movie reader";
        return false;
    }
    state->format->pb = state->io;
    // Tells FFmpeg that the AVIO context is ours, so closing the input does not close it too.
    state->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    state->format->probesize = kAVFFmpegProbeBytes;
    // AV_TIME_BASE is one second in FFmpeg's microsecond units, which limits the analysis to five
    // seconds of the movie.
    state->format->max_analyze_duration = 5 * AV_TIME_BASE;
    int result = f->avformat_open_input(&state->format, nullptr, nullptr, nullptr);
    if (result < 0)
    {
        // avformat_open_input frees the context on failure.
        state->format = nullptr;
        reason = "the data is not a movie (" + FFmpegErrorText(*f, result) + ")";
        return false;
    }
    result = f->avformat_find_stream_info(state->format, nullptr);
    if (result < 0)
    {
        reason = "the movie's streams cannot be read (" + FFmpegErrorText(*f, result) + ")";
        return false;
    }
    AVStream* videoStream = nullptr;
    for (unsigned i = 0; i < state->format->nb_streams; ++i)
    {
        AVStream* stream = state->format->streams[i];
        const AVCodecParameters* codec = stream->codecpar;
        // The first real video stream is the picture track. Attached pictures, such as cover art,
        // are stored as video streams as well and must not be taken for it. Audio streams are all
        // collected, and their place in the list is the track number DecodeAudio takes.
        if (codec->codec_type == AVMEDIA_TYPE_VIDEO && videoStream == nullptr && (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0)
        {
            videoStream = stream;
            state->videoStream = static_cast<int>(i);
        }
        else if (codec->codec_type == AVMEDIA_TYPE_AUDIO)
        {
            state->audioStreams.push_back(static_cast<int>(i));
        }
    }
    if (videoStream == nullptr)
    {
        reason = "the movie has no video track";
        return false;
    }
    const AVCodecParameters* parameters = videoStream->codecpar;
    if (parameters->width <= 0 || parameters->height <= 0 || parameters->width > kAVFFmpegMaximumDimension
        || parameters->height > kAVFFmpegMaximumDimension)
    {
        reason = "the movie's picture size " + std::to_string(parameters->width) + " x " + std::to_string(parameters->height)
            + " is not between 1 and 16384";
        return false;
    }
    const AVCodec* decoder = f->avcodec_find_decoder(parameters->codec_id);
    if (decoder == nullptr)
    {
        reason = "the movie's video codec is not supported";
        return false;
    }
    state->video = f->avcodec_alloc_context3(decoder);
    if (state->video == nullptr || f->avcodec_parameters_to_context(state->video, parameters) < 0)
    {
        reason = "no memory for the video decoder";
        return false;
    }
    state->video->thread_count = 1; // deterministic frames and no threads of the decoder's own
    result = f->avcodec_open2(state->video, decoder, nullptr);
    if (result < 0)
    {
        reason = "the movie's video codec is not supported (" + FFmpegErrorText(*f, result) + ")";
        return false;
    }
    state->packet = f->av_packet_alloc();
    state->current = f->av_frame_alloc();
    state->pending = f->av_frame_alloc();
    if (state->packet == nullptr || state->current == nullptr || state->pending == nullptr)
    {
        reason = "no memory for the video decoder";
        return false;
    }

    const AVRational base = videoStream->time_base;
    // Later conversions divide by both parts of the time base, so a zero or negative part is
    // refused here.
    if (base.num <= 0 || base.den <= 0)
    {
        reason = "the movie's video track has no time base";
        return false;
    }
    // Streams need not start at 0. The decode functions count from this value and add it back only
    // when they seek.
    state->startPts = videoStream->start_time != AV_NOPTS_VALUE ? videoStream->start_time : 0;
    AVRational rate = videoStream->avg_frame_rate;
    // The average rate is preferred; the stream's base rate steps in when the average is unknown.
    // A rate of 30000/1001 gives about 29.97 frames a second.
    if (rate.num <= 0 || rate.den <= 0)
        rate = videoStream->r_frame_rate;
    m_FrameRate = rate.num > 0 && rate.den > 0 ? static_cast<double>(rate.num) / static_cast<double>(rate.den) : 0.0;
    if (!std::isfinite(m_FrameRate) || m_FrameRate <= 0.0 || m_FrameRate > 1000.0)
    {
        reason = "the movie's frame rate is not usable";
        return false;
    }
    m_Width = parameters->width;
    // A base of 1/30000 gives a time scale of 30000, so frame times stay exact. A base of
    // 1001/30000 has no whole number of ticks per second and falls back to 90000.
    m_Height = parameters->height;
    // Time scales of the platform are 32-bit: a time base of whole ticks per second keeps its own.
    m_TimeScale = base.num == 1 && base.den <= std::numeric_limits<int32_t>::max() ? base.den : 90000;
    // The length comes from the first source that knows it: the video stream, then the container,
    // then the frame count divided by the rate. 90000 ticks at 1/30000 make 3 seconds, and so do
    // 75 frames at 25 a second.
    int64_t durationTicks = videoStream->duration;
    double seconds = 0.0;
    if (durationTicks != AV_NOPTS_VALUE && durationTicks > 0)
        seconds = static_cast<double>(durationTicks) * base.num / base.den;
    else if (state->format->duration != AV_NOPTS_VALUE && state->format->duration > 0)
        seconds = static_cast<double>(state->format->duration) / AV_TIME_BASE;
    if (videoStream->nb_frames > 0 && (seconds <= 0.0))
        seconds = static_cast<double>(videoStream->nb_frames) / m_FrameRate;
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // lengths.
    if (!(seconds > 0.0) || !std::isfinite(seconds))
    {
        reason = "the movie's length is not known";
        return false;
    }
    m_Duration = CMTimeMakeWithSeconds(seconds, m_TimeScale);
    // Without a stored frame count it is estimated from the length: 10 seconds at 29.97 give
    // 299.7, rounded to 300.
    m_FrameCount = videoStream->nb_frames > 0 ? videoStream->nb_frames : static_cast<int64_t>(std::llround(seconds * m_FrameRate));
    const AVPixFmtDescriptor* pixel = f->av_pix_fmt_desc_get(static_cast<AVPixelFormat>(parameters->format));
    m_HasAlpha = pixel != nullptr && (pixel->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
    m_CodecSubtype = CodecSubtypeOf(parameters->codec_id, m_HasAlpha);
    m_DataRate = parameters->bit_rate > 0 ? static_cast<double>(parameters->bit_rate)
                                          : (state->format->bit_rate > 0 ? static_cast<double>(state->format->bit_rate) : 0.0);
    m_AudioTracks.clear();
    for (int index : state->audioStreams)
    {
        const AVStream* stream = state->format->streams[index];
        AVFFmpegAudioTrackInfo info;
        info.channels = stream->codecpar->ch_layout.nb_channels;
        info.sampleRate = stream->codecpar->sample_rate;
        // "und" is the ISO 639 code for an undetermined language, so the language code is then
        // left as it was initialized.
        if (const AVDictionaryEntry* language = f->av_dict_get(stream->metadata, "language", nullptr, 0))
            if (std::strcmp(language->value, "und") != 0)
                info.languageCode = language->value;
        m_AudioTracks.push_back(info);
    }
    m_CorruptPackets = 0;
    // Published last: the decode calls test m_State and so never see a movie that is only partly
    // opened.
    m_State = std::move(state);
    return true;
}

// Makes an independent movie on the same bytes, with its own demuxer, decoders and position. The
// lock covers only the cloning of the source; opening the new movie touches nothing of this one.
std::unique_ptr<AVFFmpegMovie> AVFFmpegMovie::Reopen(std::string& reason) const
{
    std::unique_ptr<AVByteSource> clone;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_State)
        {
            reason = "the movie is not open";
            return nullptr;
        }
        clone = m_State->source->Clone();
    }
    if (!clone)
    {
        reason = "the movie's bytes cannot be read a second time";
        return nullptr;
    }
    auto movie = std::make_unique<AVFFmpegMovie>();
    if (!movie->Open(std::move(clone), reason))
        return nullptr;
    return movie;
}

// Scales s.current to the size found at Open and writes it as BGRA. The caller holds m_Mutex, has
// a current frame and supplies m_Width * 4 * m_Height bytes without row padding: 1920 x 1080 needs
// 8294400.
bool AVFFmpegMovie::ConvertFrame(uint8_t* bgra)
{
    State& s = *m_State;
    const AVFrame* frame = s.current;
    const AVPixelFormat format = static_cast<AVPixelFormat>(frame->format);
    if (frame->width <= 0 || frame->height <= 0 || frame->width > kAVFFmpegMaximumDimension || frame->height > kAVFFmpegMaximumDimension)
        return false;
    // The frame's own size and format are used because they may change within a stream, while the
    // output size stays fixed. The cached context is reused when nothing changed and replaced
    // otherwise, so the old pointer must not be used afterwards.
    s.scale = s.f->sws_getCachedContext(s.scale, frame->width, frame->height, format, m_Width, m_Height, AV_PIX_FMT_BGRA, SWS_BICUBIC,
        nullptr, nullptr, nullptr);
    if (s.scale == nullptr)
        return false;
    const int colorspace = frame->colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : static_cast<int>(frame->colorspace);
    // Only frames marked as JPEG range count as full range; an unspecified range is treated as
    // limited.
    const int range = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    if (colorspace != s.scaleColorspace || range != s.scaleRange)
    {
        s.f->sws_setColorspaceDetails(s.scale, s.f->sws_getCoefficients(colorspace), range, s.f->sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
            1 << 16, 1 << 16);
        s.scaleColorspace = colorspace;
        s.scaleRange = range;
    }
    uint8_t* planes[4] = {bgra, nullptr, nullptr, nullptr};
    int strides[4] = {m_Width * 4, 0, 0, 0};
    // sws_scale returns the number of rows written, so a partly converted picture counts as a
    // failure.
    return s.f->sws_scale(s.scale, frame->data, frame->linesize, 0, frame->height, planes, strides) == m_Height;
}

// With `next` set it takes the frame after the current one and ignores targetPts; otherwise it
// finds the last frame at or before targetPts, which counts from startPts. The caller holds
// m_Mutex. The new frame becomes s.current before it is converted, so a failed conversion still
// moves the position.
bool AVFFmpegMovie::DecodeUntil(int64_t targetPts, bool next, uint8_t* bgra, int64_t* frameIndex, CMTime* frameTime)
{
    State& s = *m_State;
    const FFmpegLibrary& f = *s.f;
    const AVStream* stream = s.format->streams[s.videoStream];
    const AVRational base = stream->time_base;
    // One second in stream ticks, 30000 for a base of 1/30000. With the current frame at 2002, a
    // target of 32002 is still reached by decoding on, while 32003 causes a seek.
    const int64_t forward = static_cast<int64_t>(kAVForwardDecodeSeconds * base.den / base.num);
    s.audioNext = -1.0; // the demuxer moves: the sound seeks again next time
    if (!next && (!s.hasCurrent || targetPts < s.currentPts || targetPts > s.currentPts + forward))
    {
        // Straight after Open the demuxer still stands at the beginning, so a target within the
        // first second needs no seek.
        if (!s.fresh || targetPts > forward)
        {
            // Seeks backward to a key frame at or before the target, because the frames after it
            // can only be decoded in order from there. The flush then removes what the decoder
            // still holds from the old place.
            f.av_seek_frame(s.format, s.videoStream, targetPts + s.startPts, AVSEEK_FLAG_BACKWARD);
            f.avcodec_flush_buffers(s.video);
        }
        // Clearing the end flags matters as much as dropping the frames: with `drained` left set,
        // NextFrame would return no frame after the seek.
        s.hasCurrent = s.hasPending = s.drained = s.sentEnd = false;
        f.av_frame_unref(s.current);
        f.av_frame_unref(s.pending);
    }
    s.fresh = false;
    if (next && s.hasPending)
    {
        // The frame decoded past the last target is the next one.
        f.av_frame_unref(s.current);
        f.av_frame_move_ref(s.current, s.pending);
        s.currentPts = s.pendingPts;
        s.hasCurrent = true;
        s.hasPending = false;
    }
    else if (next)
    {
        const int result = s.NextFrame(s.pending, m_CorruptPackets);
        if (result <= 0)
            return false;
        f.av_frame_unref(s.current);
        f.av_frame_move_ref(s.current, s.pending);
        s.currentPts = s.FramePts(s.current);
        s.hasCurrent = true;
    }
    else
    {
        // Decodes until a frame lies past the target, since only that proves the one before it
        // covers the time. With frames at 0, 1001, 2002 and 3003 and a target of 2500, 2002 ends
        // as current and 3003 as pending. A later target of 2900 then needs no decoding at all.
        while (!s.hasPending || s.pendingPts <= targetPts)
        {
            if (s.hasPending)
            {
                f.av_frame_unref(s.current);
                f.av_frame_move_ref(s.current, s.pending);
                s.currentPts = s.pendingPts;
                s.hasCurrent = true;
                s.hasPending = false;
            }
            const int result = s.NextFrame(s.pending, m_CorruptPackets);
            if (result < 0)
                return false;
            // At the end of the stream no later frame exists, so the last decoded one stays
            // current and is shown up to the movie's end.
            if (result == 0)
                break;
            s.pendingPts = s.FramePts(s.pending);
            s.hasPending = true;
        }
        if (!s.hasCurrent && s.hasPending)
        {
            // The target lies before the first frame: that frame is shown from the start.
            f.av_frame_move_ref(s.current, s.pending);
            s.currentPts = s.pendingPts;
            s.hasCurrent = true;
            s.hasPending = false;
        }
        if (!s.hasCurrent)
            return false;
    }
    if (!ConvertFrame(bgra))
        return false;
    const double seconds = static_cast<double>(s.currentPts) * base.num / base.den;
    // The index follows from the time, not from counting, so it is also right after a seek: 2002
    // ticks at 1/30000 and 29.97 frames a second give 2.
    if (frameIndex)
        *frameIndex = static_cast<int64_t>(std::llround(seconds * m_FrameRate));
    // When the stream's ticks are the movie's time scale the tick count is passed on unchanged,
    // which avoids rounding through a double.
    if (frameTime)
        *frameTime = base.num == 1 && base.den == m_TimeScale ? CMTimeMake(s.currentPts, m_TimeScale) : CMTimeMakeWithSeconds(seconds, m_TimeScale);
    return true;
}

bool AVFFmpegMovie::DecodeFrameAtTime(const CMTime& time, uint8_t* bgra, int64_t* frameIndex, CMTime* frameTime)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_State || !CMTimeIsValid(time) || bgra == nullptr)
        return false;
    // The valid range is half open: time 0 is accepted, a time equal to the duration is not.
    if (CMTimeCompare(time, m_Duration) >= 0 || time.value < 0)
        return false;
    const AVRational base = m_State->format->streams[m_State->videoStream]->time_base;
    // time.value / time.timescale in stream ticks, rounded to the nearest tick (128-bit free: both
    // factors fit since a time scale is 32-bit and the time lies inside the movie).
    const long double ticks = static_cast<long double>(time.value) * base.den / (static_cast<long double>(time.timescale) * base.num);
    // As an example, 3/30 of a second on a base of 1/30000 becomes 3 * 30000 / 30 = 3000 ticks.
    return DecodeUntil(static_cast<int64_t>(std::llround(ticks)), false, bgra, frameIndex, frameTime);
}

bool AVFFmpegMovie::DecodeNextFrame(uint8_t* bgra, int64_t* frameIndex, CMTime* frameTime)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_State || bgra == nullptr)
        return false;
    return DecodeUntil(0, true, bgra, frameIndex, frameTime);
}

// Decodes one track from `start` seconds and hands each block to the sink as channel planes,
// sample count and time, until the sink returns false or the data ends. The sink runs under
// m_Mutex, so it must not call back into this movie's locking methods, and it must copy what it
// wants to keep because the planes are reused. A true result does not promise that any sound was
// delivered.
bool AVFFmpegMovie::DecodeAudio(size_t track, double start, const std::function<bool(const float* const*, int, double)>& sink)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_State || track >= m_State->audioStreams.size())
        return false;
    State& s = *m_State;
    const FFmpegLibrary& f = *s.f;
    const int index = s.audioStreams[track];
    AVStream* stream = s.format->streams[index];
    const AVRational base = stream->time_base;
    const int64_t audioStart = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    // A call that starts where the last one stopped goes on decoding; any other position seeks
    // (and drops the decoder's state, so the sound before the new position is decoded again).
    const bool continues = s.audio != nullptr && s.audioTrack == static_cast<int>(track) && std::fabs(start - s.audioNext) < 0.0005;
    if (!continues)
    {
        // The decoder and converter are rebuilt only for another track; a seek within the same
        // track keeps them.
        if (s.audio == nullptr || s.audioTrack != static_cast<int>(track))
        {
            f.swr_free(&s.convert);
            f.avcodec_free_context(&s.audio);
            const AVCodec* decoder = f.avcodec_find_decoder(stream->codecpar->codec_id);
            if (decoder == nullptr)
                return false;
            s.audio = f.avcodec_alloc_context3(decoder);
            if (s.audio == nullptr || f.avcodec_parameters_to_context(s.audio, stream->codecpar) < 0 || f.avcodec_open2(s.audio, decoder, nullptr) < 0)
            {
                f.avcodec_free_context(&s.audio);
                return false;
            }
            s.audioTrack = static_cast<int>(track);
            AVChannelLayout layout = {};
            f.av_channel_layout_copy(&layout, &s.audio->ch_layout);
            if (layout.nb_channels <= 0)
                f.av_channel_layout_default(&layout, 2);
            s.audioChannels = layout.nb_channels;
            // Layout and sample rate are the same on both sides, so the converter only changes the
            // sample format to planar float.
            const bool ok = f.swr_alloc_set_opts2(&s.convert, &layout, AV_SAMPLE_FMT_FLTP, s.audio->sample_rate, &layout, s.audio->sample_fmt,
                                s.audio->sample_rate, 0, nullptr)
                    >= 0
                && f.swr_init(s.convert) >= 0;
            f.av_channel_layout_uninit(&layout);
            if (!ok)
            {
                f.swr_free(&s.convert);
                f.avcodec_free_context(&s.audio);
                return false;
            }
        }
        // The video position is lost: the next frame asked for seeks again.
        s.fresh = false;
        s.hasCurrent = s.hasPending = s.drained = s.sentEnd = false;
        f.av_frame_unref(s.current);
        f.av_frame_unref(s.pending);
        const int64_t target = audioStart + static_cast<int64_t>(std::max(0.0, start) * base.den / base.num);
        // The seek may land before the asked time, so audioSkipBefore remembers where delivery has
        // to begin. Both decoders are flushed, as the shared demuxer has moved for both.
        f.av_seek_frame(s.format, index, target, AVSEEK_FLAG_BACKWARD);
        f.avcodec_flush_buffers(s.video);
        f.avcodec_flush_buffers(s.audio);
        s.audioSentEnd = false;
        s.audioSkipBefore = std::max(0.0, start);
    }
    AVFrame* frame = f.av_frame_alloc();
    if (frame == nullptr)
        return false;
    const double rate = s.audio->sample_rate > 0 ? static_cast<double>(s.audio->sample_rate) : 48000.0;
    bool stopped = false;
    int corruptRun = 0;
    while (!stopped)
    {
        int result = f.avcodec_receive_frame(s.audio, frame);
        if (result == 0)
        {
            corruptRun = 0;
            const int frames = frame->nb_samples;
            s.audioPlanes.resize(static_cast<size_t>(std::max(s.audioChannels, 1)));
            s.audioPointers.resize(s.audioPlanes.size());
            for (size_t c = 0; c < s.audioPlanes.size(); ++c)
            {
                // The planes only grow and are kept between calls. The 64 extra samples leave room
                // for the converter to return more than the frame held.
                if (s.audioPlanes[c].size() < static_cast<size_t>(frames) + 64)
                    s.audioPlanes[c].resize(static_cast<size_t>(frames) + 64);
                s.audioPointers[c] = s.audioPlanes[c].data();
            }
            const int converted = f.swr_convert(s.convert, reinterpret_cast<uint8_t**>(s.audioPointers.data()), frames + 64,
                const_cast<const uint8_t**>(frame->extended_data), frames);
            const int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
            double seconds = pts == AV_NOPTS_VALUE ? s.audioNext : static_cast<double>(pts - audioStart) * base.num / base.den;
            f.av_frame_unref(frame);
            if (converted <= 0)
                continue;
            // After a seek, the part before the asked position is dropped.
            int skip = 0;
            // With a start of 1.0, a block at 0.99 and 48000 samples a second, 480 samples are
            // skipped. Of 1024 samples 544 remain, their time becomes 1.0 and audioNext about
            // 1.0113. A block that ends before the start is dropped whole.
            if (seconds + 1e-9 < s.audioSkipBefore)
                skip = static_cast<int>(std::min<double>(converted, std::llround((s.audioSkipBefore - seconds) * rate)));
            if (skip >= converted)
                continue;
            std::vector<const float*> planes(s.audioPointers.size());
            for (size_t c = 0; c < planes.size(); ++c)
                planes[c] = s.audioPointers[c] + skip;
            seconds += skip / rate;
            s.audioSkipBefore = 0.0;
            // Set before the sink runs, so even when the sink stops the decode, a call starting at
            // the end of this block goes on without a seek.
            s.audioNext = seconds + (converted - skip) / rate;
            if (!sink(planes.data(), converted - skip, seconds))
                stopped = true;
            continue;
        }
        if (result == AVERROR_EOF)
            break;
        if (result != AVERROR(EAGAIN))
        {
            ++m_CorruptPackets;
            if (++corruptRun > kAVMaximumCorruptRun)
                break;
            continue;
        }
        // The decoder was told of the end and still asks for input, so nothing is left to deliver.
        if (s.audioSentEnd)
            break;
        result = f.av_read_frame(s.format, s.packet);
        if (result < 0)
        {
            // A null packet announces the end, after which the decoder gives out the frames it
            // still holds. A failed read is treated the same way.
            f.avcodec_send_packet(s.audio, nullptr);
            s.audioSentEnd = true;
            continue;
        }
        if (s.packet->stream_index != index)
        {
            f.av_packet_unref(s.packet);
            continue;
        }
        result = f.avcodec_send_packet(s.audio, s.packet);
        f.av_packet_unref(s.packet);
        if (result < 0 && result != AVERROR(EAGAIN))
        {
            ++m_CorruptPackets;
            if (++corruptRun > kAVMaximumCorruptRun)
                break;
        }
    }
    // Each exit from the loop passes here, so the frame is freed whether the sink stopped, the
    // data ended or too many packets were damaged.
    f.av_frame_free(&frame);
    return true;
}
