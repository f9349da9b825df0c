// The video back end's hot paths against the plainest way to do the same work in process:
// - Ring: one write and one read of 512 stereo frames through the video sound ring, against two
//   memcpy calls of the same 4,096 bytes into and out of a ring of the same size.
// - Decode: every frame of the 160 x 90, 2 s clip decoded and converted to BGRA by the movie reader
//   the loader's video output decodes with, against the same demux, avcodec_send_packet /
//   avcodec_receive_frame and sws_scale loop written out here.
// - Pool: acquiring and releasing a 256 KiB read buffer, against reusing one from a
//   std::vector<std::unique_ptr<uint8_t[]>> of that size (and, for reference, the same vector
//   under a std::mutex).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Modules/Audio/Public/VideoAudioData.h"
#include "Modules/Audio/Public/video/VideoReadBufferPool.h"
#include "Platform/AVFoundation/AVFFmpegMovie.h"
#include "Platform/AVFoundation/FFmpegLibrary.h"
#include "Tests/Support/VideoTestClips.h"

namespace
{
constexpr uint32_t kRingFrames = 512;

void BM_VideoRingWriteRead_Engine(benchmark::State& state)
{
    VideoAudioData data(2, 48000);
    std::vector<float> in(kRingFrames * 2, 0.5f);
    std::vector<float> out(kRingFrames * 2);
    for (auto _ : state)
    {
        RingBufferWriteFrames(data.GetRing(), in.data(), kRingFrames * 2, 2);
        RingBufferReadFrames(data.GetRing(), out.data(), kRingFrames * 2, 2);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_VideoRingWriteRead_Engine);

void BM_VideoRingWriteRead_Baseline(benchmark::State& state)
{
    std::vector<float> ring(524288 / 4);
    std::vector<float> in(kRingFrames * 2, 0.5f);
    std::vector<float> out(kRingFrames * 2);
    size_t offset = 0;
    // The ring is memory another party reads: without these the compiler drops the ring and turns
    // the two copies into one from `in` to `out`.
    benchmark::DoNotOptimize(ring.data());
    for (auto _ : state)
    {
        std::memcpy(ring.data() + offset, in.data(), in.size() * 4);
        benchmark::ClobberMemory();
        std::memcpy(out.data(), ring.data() + offset, out.size() * 4);
        offset = (offset + in.size()) % ring.size();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_VideoRingWriteRead_Baseline);

std::string Clip()
{
    static const std::string path = VideoTestClipPath(VideoTestClip::kSilentMP4);
    return path;
}

void BM_VideoDecodeClip_Engine(benchmark::State& state)
{
    std::string reason;
    std::unique_ptr<AVByteSource> source = AVMakeFileByteSource(Clip(), 0, 0, reason);
    AVFFmpegMovie movie;
    if (!source || !movie.Open(std::move(source), reason))
    {
        state.SkipWithError(reason.c_str());
        return;
    }
    std::vector<uint8_t> frame(160 * 90 * 4);
    for (auto _ : state)
    {
        int64_t index = 0;
        movie.DecodeFrameAtTime(kCMTimeZero, frame.data(), &index, nullptr);
        int frames = 1;
        while (movie.DecodeNextFrame(frame.data(), &index, nullptr))
            ++frames;
        benchmark::DoNotOptimize(frame.data());
        if (frames != 50)
            state.SkipWithError("the clip did not decode whole");
    }
}
BENCHMARK(BM_VideoDecodeClip_Engine)->Unit(benchmark::kMillisecond);

void BM_VideoDecodeClip_Baseline(benchmark::State& state)
{
    const FFmpegLibrary* f = GetFFmpegLibrary();
    AVFormatContext* format = nullptr;
    if (f == nullptr || f->avformat_open_input(&format, Clip().c_str(), nullptr, nullptr) < 0 || f->avformat_find_stream_info(format, nullptr) < 0)
    {
        state.SkipWithError("the clip does not open");
        return;
    }
    int stream = -1;
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            stream = static_cast<int>(i);
    const AVCodec* codec = f->avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
    AVCodecContext* context = f->avcodec_alloc_context3(codec);
    f->avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
    context->thread_count = 1;
    f->avcodec_open2(context, codec, nullptr);
    AVPacket* packet = f->av_packet_alloc();
    AVFrame* decoded = f->av_frame_alloc();
    SwsContext* scale = nullptr;
    std::vector<uint8_t> frame(160 * 90 * 4);
    uint8_t* planes[4] = {frame.data(), nullptr, nullptr, nullptr};
    int strides[4] = {160 * 4, 0, 0, 0};
    for (auto _ : state)
    {
        f->av_seek_frame(format, stream, 0, AVSEEK_FLAG_BACKWARD);
        f->avcodec_flush_buffers(context);
        int frames = 0;
        bool ended = false;
        while (true)
        {
            const int received = f->avcodec_receive_frame(context, decoded);
            if (received == 0)
            {
                scale = f->sws_getCachedContext(scale, decoded->width, decoded->height, static_cast<AVPixelFormat>(decoded->format), 160, 90,
                    AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
                f->sws_scale(scale, decoded->data, decoded->linesize, 0, decoded->height, planes, strides);
                f->av_frame_unref(decoded);
                ++frames;
                continue;
            }
            if (received == AVERROR_EOF || ended)
                break;
            if (f->av_read_frame(format, packet) < 0)
            {
                f->avcodec_send_packet(context, nullptr);
                ended = true;
                continue;
            }
            if (packet->stream_index == stream)
                f->avcodec_send_packet(context, packet);
            f->av_packet_unref(packet);
        }
        benchmark::DoNotOptimize(frame.data());
        if (frames != 50)
            state.SkipWithError("the clip did not decode whole");
    }
    f->sws_freeContext(scale);
    f->av_frame_free(&decoded);
    f->av_packet_free(&packet);
    f->avcodec_free_context(&context);
    f->avformat_close_input(&format);
}
BENCHMARK(BM_VideoDecodeClip_Baseline)->Unit(benchmark::kMillisecond);

void BM_VideoPoolAcquireRelease_Engine(benchmark::State& state)
{
    VideoReadBufferPool::Release(VideoReadBufferPool::Acquire(262144), 262144);
    for (auto _ : state)
    {
        uint8_t* buffer = VideoReadBufferPool::Acquire(262144);
        benchmark::DoNotOptimize(buffer);
        VideoReadBufferPool::Release(buffer, 262144);
    }
    VideoReadBufferPool::FreeAll();
}
BENCHMARK(BM_VideoPoolAcquireRelease_Engine);

void BM_VideoPoolAcquireRelease_Baseline(benchmark::State& state)
{
    std::vector<std::unique_ptr<uint8_t[]>> pool;
    pool.push_back(std::make_unique<uint8_t[]>(262144));
    for (auto _ : state)
    {
        std::unique_ptr<uint8_t[]> buffer;
        if (!pool.empty())
        {
            buffer = std::move(pool.back());
            pool.pop_back();
        }
        else
            buffer = std::make_unique<uint8_t[]>(262144);
        benchmark::DoNotOptimize(buffer.get());
        pool.push_back(std::move(buffer));
    }
}
BENCHMARK(BM_VideoPoolAcquireRelease_Baseline);

// Beside the target's baseline, for reference: the same reuse made safe for the threads the pool
// serves by a std::mutex around the vector (what the pool's spin lock replaces).
void BM_VideoPoolAcquireRelease_BaselineLocked(benchmark::State& state)
{
    std::mutex lock;
    std::vector<std::unique_ptr<uint8_t[]>> pool;
    pool.push_back(std::make_unique<uint8_t[]>(262144));
    for (auto _ : state)
    {
        std::unique_ptr<uint8_t[]> buffer;
        {
            std::lock_guard<std::mutex> guard(lock);
            if (!pool.empty())
            {
                buffer = std::move(pool.back());
                pool.pop_back();
            }
        }
        if (!buffer)
            buffer = std::make_unique<uint8_t[]>(262144);
        benchmark::DoNotOptimize(buffer.get());
        std::lock_guard<std::mutex> guard(lock);
        pool.push_back(std::move(buffer));
    }
}
BENCHMARK(BM_VideoPoolAcquireRelease_BaselineLocked);
} // namespace
