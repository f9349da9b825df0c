// The asynchronous upload manager against plain work: 64 streamed 1 MiB textures read from one
// file by the read manager's thread and uploaded to a device that only touches the bytes.
// - SliceBound: with uploads that take 0.5 ms each and everything read, one 2 ms slice against
//   the work a slice may do (2 ms, then the one upload that may start inside them): the slice's
//   ratio must stay above 1 / 1.3.
// - Stream64: the whole stream through the manager's slices (4 MiB of staging, the default)
//   against a plain pread loop over the same ranges followed by the same device calls.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/MipMap.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace AsyncUploadBenchmarkDetail
{
constexpr int kTextures = 64;
constexpr int kSide = 512; // 512 x 512 RGBA32: 1 MiB
constexpr size_t kBytes = size_t(kSide) * kSide * 4;

void Spin(double milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(milliseconds);
    while (std::chrono::steady_clock::now() < end)
    {
    }
}

// Uploads read every 4 KiB of the data (so the bytes are touched) and optionally take a fixed time.
class UploadDevice : public RecordingGfxDevice
{
public:
    double uploadMs = 0.0;
    uint64_t sum = 0;
    int uploads = 0;
    void UploadTexture2D(TextureID, int, const uint8_t* data, size_t size, int, int, int, int, uint32_t) override
    {
        for (size_t i = 0; data != nullptr && i < size; i += 4096)
            sum += data[i];
        ++uploads;
        if (uploadMs > 0.0)
            Spin(uploadMs);
    }
};

// The file the streamed cases read, written once and removed when the program ends (by the
// holder's destructor: a handler registered while the path is still being made would run after
// the path is gone and remove nothing).
struct StreamFileHolder
{
    std::string path;
    ~StreamFileHolder() { std::remove(path.c_str()); }
};

const std::string& StreamFile()
{
    static const StreamFileHolder holder = [] {
        if (GetFileSystemPtr() == nullptr)
            CreateFileSystem();
        const std::string p = (std::filesystem::temp_directory_path() / ("ondrel-upload-bench-" + std::to_string(getpid()))).string();
        std::vector<uint8_t> bytes(kBytes * kTextures);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 31 + (i >> 12));
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return StreamFileHolder{p};
    }();
    return holder.path;
}

std::vector<AsyncUploadHandle> QueueAll(AsyncUploadManager& manager, GfxDevice& device)
{
    std::vector<AsyncUploadHandle> handles;
    for (int i = 0; i < kTextures; ++i)
    {
        AsyncUploadRequest* request = manager.AcquireRequest();
        request->textureID = device.CreateTextureID();
        request->format = kTexFormatRGBA32;
        request->width = request->height = kSide;
        request->dataSize = request->streamSize = kBytes;
        request->fileOffset = request->streamOffset = kBytes * i;
        request->filePath = StreamFile().c_str();
        request->packedSettings = AsyncUploadRequest::PackSettings(1, 1, 2, 0, 1, 0, 0, 0);
        handles.push_back(manager.QueueRequest(request));
    }
    return handles;
}

bool AllDone(const std::vector<AsyncUploadHandle>& handles)
{
    for (const AsyncUploadHandle& h : handles)
        if (!AsyncUploadManager::IsDone(h.request, h.sequenceNumber))
            return false;
    return true;
}

void BM_SliceBound_Engine(benchmark::State& state)
{
    UploadDevice device;
    device.uploadMs = 0.5;
    for (auto _ : state)
    {
        state.PauseTiming();
        AsyncUploadManager manager;
        const std::vector<AsyncUploadHandle> handles = QueueAll(manager, device);
        // Every read done and polled: 0 ms slices read and stage without uploading.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (manager.GetReadingSlotCount() != 0 || manager.GetStartedReadCount() < 32)
        {
            manager.TimeSlice(device, 0, 64, 0);
            if (std::chrono::steady_clock::now() > limit)
                break;
        }
        manager.TimeSlice(device, 0, 64, 0);
        state.ResumeTiming();
        manager.TimeSlice(device, 2, 64, 0);
        state.PauseTiming();
        while (!AllDone(handles) && std::chrono::steady_clock::now() < limit)
            manager.TimeSlice(device, 1000, 64, 0);
        state.ResumeTiming();
    }
}

void BM_SliceBound_Baseline(benchmark::State& state)
{
    UploadDevice device;
    device.uploadMs = 0.5;
    std::vector<uint8_t> data(kBytes, 1);
    for (auto _ : state)
    {
        Spin(2.0);
        device.UploadTexture2D(TextureID(1), 2, data.data(), data.size(), kSide, kSide, kTexFormatRGBA32, 1, 0);
    }
}

void BM_Stream64_Engine(benchmark::State& state)
{
    UploadDevice device;
    // The file is written before the timing starts (its first use would write it in the first run).
    StreamFile();
    for (auto _ : state)
    {
        AsyncUploadManager manager;
        const std::vector<AsyncUploadHandle> handles = QueueAll(manager, device);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The quality settings' default staging size: 4 MiB, reused as the reads go round it.
        while (!AllDone(handles) && std::chrono::steady_clock::now() < limit)
        {
            manager.TimeSlice(device, 1000, 4, 0);
            manager.WaitForCurrentRead();
        }
        if (!AllDone(handles))
            state.SkipWithError("the uploads did not finish");
    }
    benchmark::DoNotOptimize(device.sum);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes) * kTextures);
}

void BM_Stream64_Baseline(benchmark::State& state)
{
    UploadDevice device;
    std::vector<uint8_t> buffer(kBytes);
    StreamFile();
    for (auto _ : state)
    {
        const int fd = open(StreamFile().c_str(), O_RDONLY);
        for (int i = 0; i < kTextures; ++i)
        {
            if (pread(fd, buffer.data(), kBytes, static_cast<off_t>(kBytes * i)) != static_cast<ssize_t>(kBytes))
                state.SkipWithError("short read");
            device.UploadTexture2D(TextureID(i + 1), 2, buffer.data(), kBytes, kSide, kSide, kTexFormatRGBA32, 1, 0);
        }
        close(fd);
    }
    benchmark::DoNotOptimize(device.sum);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes) * kTextures);
}

BENCHMARK(BM_SliceBound_Engine)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_SliceBound_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Stream64_Engine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Stream64_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace AsyncUploadBenchmarkDetail
