// The compressed-movie reader of the AVFoundation stand-in, over FFmpeg's demuxers and decoders.
// A movie is read from a byte source (a file region, bytes in memory, or a resource loader's
// answers) through a custom AVIO context whose reads never leave the source's size. Opening probes
// at most a bounded number of bytes, needs one video stream of a decodable codec with a size from
// 1 to 16,384 on each side, and finds the audio streams. Video frames are decoded and converted to
// 32-bit BGRA; audio is decoded and converted to planar 32-bit floats at the track's own rate.
// One reader's calls are serialised by its own lock; open a second reader for a second position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/CoreMedia/CMTime.h"

inline constexpr int kAVFFmpegMaximumDimension = 16384;
/// The most bytes the demuxer reads to find the streams before the first packet is taken.
inline constexpr int64_t kAVFFmpegProbeBytes = 2 * 1024 * 1024;

/// Bytes of a movie. Reads are positioned and may come from any one thread at a time.
class AVByteSource
{
public:
    virtual ~AVByteSource() = default;
    /// The number of bytes; -1 when not known (the reader then refuses the source).
    virtual int64_t Size() = 0;
    /// Reads up to `count` bytes at `position` (never past Size()); the bytes read, or -1 on failure.
    virtual int64_t ReadAt(uint64_t position, uint8_t* buffer, size_t count) = 0;
    /// An independent source over the same bytes (for a second reader); null when that cannot be.
    virtual std::unique_ptr<AVByteSource> Clone() = 0;
};

/// `size` bytes of the file from `offset` (0: to its end). Null, with the reason, when the file cannot
/// be opened or the region does not lie inside it.
std::unique_ptr<AVByteSource> AVMakeFileByteSource(const std::string& path, uint64_t offset, uint64_t size, std::string& reason);
std::unique_ptr<AVByteSource> AVMakeMemoryByteSource(std::shared_ptr<const std::string> bytes);

struct AVFFmpegAudioTrackInfo
{
    int channels = 0;
    int sampleRate = 0;
    std::string languageCode; // ISO 639-2 as the container states it; empty when none
};

class AVFFmpegMovie
{
public:
    AVFFmpegMovie();
    ~AVFFmpegMovie();
    AVFFmpegMovie(const AVFFmpegMovie&) = delete;
    AVFFmpegMovie& operator=(const AVFFmpegMovie&) = delete;

    /// Probes the source and opens the video decoder. False, with the reason, when it is no movie
    /// this reader plays.
    bool Open(std::unique_ptr<AVByteSource> source, std::string& reason);
    /// A second reader over the same bytes (its own position and decoders); null on failure.
    std::unique_ptr<AVFFmpegMovie> Reopen(std::string& reason) const;

    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    /// Frames per second the stream states (its average rate, else its base rate).
    double FrameRate() const { return m_FrameRate; }
    /// Ticks per second of the video stream's time base (its natural time scale).
    int32_t TimeScale() const { return m_TimeScale; }
    /// The video track's length, at its time scale.
    CMTime Duration() const { return m_Duration; }
    /// Frames in the video track (from its length and rate when the container does not say).
    int64_t FrameCount() const { return m_FrameCount; }
    /// The decoded picture carries alpha.
    bool HasAlpha() const { return m_HasAlpha; }
    /// Bits per second of the video stream (of the container when the stream has no rate; 0 when
    /// neither says).
    double EstimatedDataRate() const { return m_DataRate; }
    /// Four-character code of the video codec as a format description's media subtype.
    uint32_t CodecSubtype() const { return m_CodecSubtype; }
    const std::vector<AVFFmpegAudioTrackInfo>& AudioTracks() const { return m_AudioTracks; }

    /// Decodes the frame shown at `time` (the last frame that starts at or before it) into
    /// Width() × Height() BGRA pixels (rows of Width() × 4 bytes). Its index and start time go out.
    /// False past the end or when the stream cannot be decoded there.
    bool DecodeFrameAtTime(const CMTime& time, uint8_t* bgra, int64_t* frameIndex, CMTime* frameTime);
    /// The frame after the one decoded last (the first frame before any).
    bool DecodeNextFrame(uint8_t* bgra, int64_t* frameIndex, CMTime* frameTime);

    /// Audio of track `track` from `start` on, as planar floats: `sink` gets the channel planes,
    /// the frame count and the block's start time in seconds; returning false stops the decode.
    /// False when the track cannot be decoded.
    bool DecodeAudio(size_t track, double start, const std::function<bool(const float* const* planes, int frames, double seconds)>& sink);

    /// Packets whose decoding failed and were skipped (a damaged stream).
    uint64_t CorruptPacketCount() const { return m_CorruptPackets; }

private:
    struct State;
    bool DecodeUntil(int64_t targetPts, bool next, uint8_t* bgra, int64_t* frameIndex, CMTime* frameTime);
    bool ConvertFrame(uint8_t* bgra);

    std::unique_ptr<State> m_State;
    mutable std::mutex m_Mutex;
    int m_Width = 0;
    int m_Height = 0;
    double m_FrameRate = 0.0;
    int32_t m_TimeScale = 0;
    CMTime m_Duration = kCMTimeInvalid;
    int64_t m_FrameCount = 0;
    bool m_HasAlpha = false;
    double m_DataRate = 0.0;
    uint32_t m_CodecSubtype = 0;
    std::vector<AVFFmpegAudioTrackInfo> m_AudioTracks;
    uint64_t m_CorruptPackets = 0;
};
