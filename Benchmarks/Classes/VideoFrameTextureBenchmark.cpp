// A new 640 x 360 movie frame made into a texture: the video player's curFrameTexture (read the
// frame, convert it to BGRA, hand it to the CoreVideo texture cache, which uploads it) beside
// converting the same YUV 4:2:0 frame with a plain loop and uploading it with glTexSubImage2D into
// a texture made once. OpenGL ES 3 on Mesa's software rasteriser; each iteration ends with glFinish
// so that both sides measure finished work.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "Benchmarks/Support/ShellBenchmarkEngine.h"
#include "Classes/ContextAutoRestore.h"
#include "Classes/Ondrel/DisplayManager.h"
#include "Classes/Ondrel/GlesHelper.h"
#include "Classes/Ondrel/VideoPlayer.h"
#include "Classes/OndrelAppController.h"
#include "Classes/UI/OndrelRenderingView.h"
#include "Platform/AVFoundation/AVFoundation.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/Foundation/NSURL.h"

namespace
{
// Both benchmarks depend on Env(), which on first use brings up an OpenGL ES 3 display, builds a
// synthetic movie in memory and writes it to a temporary file. The engine side opens that file
// through LoadPlayer and steps a hand-driven clock by one frame per iteration, loading the movie
// again when no texture comes back. The baseline takes one frame's planes straight from the memory
// copy, so its loop reads no file. If the setup fails, ready stays false and both report an error
// instead of running.
constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr int kFrames = 30;
constexpr int kFps = 10;

ES3ShellBenchmarkEngine g_VideoBenchEngine;

// Player time in seconds, moved only by the benchmark code. It is a global because VideoBenchClock
// has no argument through which the time could reach it.
double g_VideoBenchClock = 0.0;
double VideoBenchClock()
{
    return g_VideoBenchClock;
}

// Frame i: a luma ramp along the row shifted by i, chroma varying by row, so no two frames match.
std::string MakeMovie()
{
    std::string movie = "YUV4MPEG2 W" + std::to_string(kWidth) + " H" + std::to_string(kHeight) + " F" + std::to_string(kFps) +
        ":1 Ip A1:1 C420jpeg\n";
    // Size of one chroma plane: 320 * 180 = 57600 bytes. The chroma loop covers twice that, U and
    // then V, and its row number runs on into V, whose first row in frame 0 is therefore 64 + 180
    // % 128 = 116.
    const size_t chroma = size_t(kWidth / 2) * (kHeight / 2);
    for (int i = 0; i < kFrames; ++i)
    {
        movie += "FRAME\n";
        // Luma stays within 16..235, the range the baseline's conversion expects; in frame 0 the
        // ramp wraps back to 16 at x = 220.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                movie += static_cast<char>(16 + (x + i) % 220);
        for (size_t c = 0; c < 2 * chroma; ++c)
            movie += static_cast<char>(64 + (c / (kWidth / 2) + i) % 128);
    }
    return movie;
}

struct VideoBenchEnvironment
{
    bool ready = false;
    std::string path;
    std::string movie;
    std::vector<uint8_t> frameYUV; // frame 1's planes, for the baseline
};

VideoBenchEnvironment& Env()
{
    // The initialiser runs once, so a failed setup is kept as well: later calls get the same
    // object with ready false and do not try again.
    static VideoBenchEnvironment env = [] {
        VideoBenchEnvironment e;
        SetShellEngine(&g_VideoBenchEngine);
        InstallShellInterface();
        NSRef<UIApplicationDelegate> made = OndrelAppController::Create<OndrelAppController>();
        made->Retain(); // kept for the program's lifetime
        static_cast<OndrelAppController*>(made.Get())->SelectRenderingAPI();
        if (OndrelSelectedRenderingAPI() != apiOpenGLES3)
            return e;
        InitRenderingGLES();
        DisplayConnection* main = DisplayManager::Instance()->MainDisplay();
        const CGRect frame{{0.0, 0.0}, {320.0, 180.0}};
        NSRef<UIWindow> window = MakeNSRef<UIWindow>(frame);
        NSRef<UIView> view = MakeNSRef<OndrelRenderingView>(frame, apiOpenGLES3);
        main->CreateWithWindowAndView(window.Get(), view.Get());
        RenderingSurfaceParams params;
        main->RecreateSurface(params);
        if (main->SurfaceGLES()->creationFailed)
            return e;
        e.movie = MakeMovie();
        e.path = (std::filesystem::temp_directory_path() / ("ondrel-video-bench-" + std::to_string(getpid()) + ".y4m")).string();
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before a player opens it.
        std::ofstream(e.path, std::ios::binary) << e.movie;
        const size_t frameBytes = size_t(kWidth) * kHeight * 3 / 2;
        const size_t header = e.movie.find('\n') + 1;
        // Skips the stream header, then frame 0 with its 6-byte "FRAME\n" marker, then frame 1's
        // own marker. The header is 43 bytes and a frame 345600, so frame 1's pixels start at 43 +
        // 345606 + 6 = 345655.
        const size_t frame1 = header + (6 + frameBytes) + 6;
        e.frameYUV.assign(e.movie.begin() + std::ptrdiff_t(frame1), e.movie.begin() + std::ptrdiff_t(frame1 + frameBytes));
        std::atexit([] { std::remove(Env().path.c_str()); });
        e.ready = true;
        return e;
    }();
    return env;
}

struct CountingVideoDelegate : VideoPlayerDelegate
{
    void OnPlayerReady() override { ++ready; }
    void OnPlayerDidFinishPlayingVideo() override {}
    void OnPlayerError(NSError*) override { ++errors; }
    int ready = 0;
    int errors = 0;
};

// A player of the movie, ready and playing to a texture at time 0; null when that fails.
NSRef<VideoPlayer> LoadPlayer(CountingVideoDelegate& delegate)
{
    // A reload passes the same delegate again. Without this reset the old ready count would end
    // the wait below before the new player had reported anything.
    delegate = CountingVideoDelegate();
    g_VideoBenchClock = 0.0;
    NSRef<VideoPlayer> player = MakeNSRef<VideoPlayer>();
    player->SetDelegate(&delegate);
    if (!player->LoadVideo(NSURL::FileURLWithPath(Env().path).Get()))
        return nullptr;
    // The limit uses real time because the benchmark clock stands still at 0 during loading. The
    // main run loop is run in slices of 0.02 s, so the delegate's counts are looked at again after
    // each slice.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (delegate.ready == 0 && delegate.errors == 0 && std::chrono::steady_clock::now() < deadline)
        NSRunLoop::Main().RunOnce(NSDefaultRunLoopMode, NSRunLoop::Main().Now() + 0.02);
    if (delegate.ready == 0 || !player->PlayToTexture())
    {
        // The delegate belongs to the caller, so the player is detached from it before this
        // reference is given up.
        player->SetDelegate(nullptr);
        return nullptr;
    }
    return player;
}

void BM_NewFrameTexture640x360_Engine(benchmark::State& state)
{
    VideoBenchEnvironment& env = Env();
    if (!env.ready)
    {
        state.SkipWithError("no OpenGL ES 3 context");
        return;
    }
    ContextAutoRestore context(GetMainDisplayGLESContext());
    // Set before the player is loaded, and cleared on both ways out below, so the hand-driven time
    // does not carry over into other code.
    AVPlayer::SetClock(&VideoBenchClock);
    CountingVideoDelegate delegate;
    NSRef<VideoPlayer> player = LoadPlayer(delegate);
    if (!player)
    {
        state.SkipWithError("the movie did not load");
        AVPlayer::SetClock(nullptr);
        return;
    }
    // Each iteration moves the clock one frame on, so curFrameTexture reads and uploads a new one
    // (the frames read per iteration are reported: about 1).
    const uint64_t readsBefore = AVAssetReaderTrackOutput::SampleBuffersCopied();
    int64_t textures = 0;
    for (auto _ : state)
    {
        g_VideoBenchClock += 1.0 / kFps;
        uintptr_t texture = player->CurFrameTexture();
        glFinish();
        // A zero texture is treated as the end of the movie: 30 frames at 10 per second last 3
        // seconds, so the clock passes them after about 30 iterations. LoadPlayer rewinds the
        // clock to 0. The reload is not timed, but the call that gave 0 is, and it counts as an
        // iteration without a texture.
        if (texture == 0)
        {
            state.PauseTiming();
            player->UnloadPlayer();
            player->SetDelegate(nullptr);
            player = LoadPlayer(delegate);
            state.ResumeTiming();
            if (!player)
            {
                state.SkipWithError("the movie did not reload");
                break;
            }
        }
        textures += texture != 0 ? 1 : 0;
        benchmark::DoNotOptimize(texture);
    }
    // The copy count is a running total for the class, hence the difference. It also takes in
    // samples copied during untimed reloads.
    state.counters["framesRead"] = benchmark::Counter(double(AVAssetReaderTrackOutput::SampleBuffersCopied() - readsBefore),
        benchmark::Counter::kAvgIterations);
    state.counters["textures"] = benchmark::Counter(double(textures), benchmark::Counter::kAvgIterations);
    if (player)
    {
        player->UnloadPlayer();
        player->SetDelegate(nullptr);
    }
    AVPlayer::SetClock(nullptr);
}
// Wall time is used because the default CPU time covers only the benchmark's own thread and would
// miss work done on others.
BENCHMARK(BM_NewFrameTexture640x360_Engine)->Unit(benchmark::kMicrosecond)->UseRealTime();

uint8_t ClampByte(int value)
{
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

void BM_NewFrameTexture640x360_Baseline(benchmark::State& state)
{
    VideoBenchEnvironment& env = Env();
    if (!env.ready)
    {
        state.SkipWithError("no OpenGL ES 3 context");
        return;
    }
    ContextAutoRestore context(GetMainDisplayGLESContext());
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const bool bgra = extensions != nullptr && std::strstr(extensions, "GL_EXT_texture_format_BGRA8888") != nullptr;
    // The BGRA extension wants the same GL_BGRA_EXT as internal format and as upload format, so
    // both follow this one test.
    const GLenum format = bgra ? GL_BGRA_EXT : GL_RGBA;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Allocates storage without data; the loop then only replaces the contents, so allocation
    // stays out of the timing.
    glTexImage2D(GL_TEXTURE_2D, 0, bgra ? GL_BGRA_EXT : GL_RGBA, kWidth, kHeight, 0, format, GL_UNSIGNED_BYTE, nullptr);
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    // The planes lie back to back: Y at 0, U at 230400, V at 288000.
    const uint8_t* planeY = env.frameYUV.data();
    const uint8_t* planeU = planeY + size_t(kWidth) * kHeight;
    const uint8_t* planeV = planeU + size_t(kWidth / 2) * (kHeight / 2);
    // Byte order of the upload: B, G, R with BGRA textures, R, G, B without.
    const int first = bgra ? 0 : 2, last = bgra ? 2 : 0;
    for (auto _ : state)
    {
        for (int row = 0; row < kHeight; ++row)
        {
            const uint8_t* y = planeY + size_t(row) * kWidth;
            const uint8_t* u = planeU + size_t(row / 2) * (kWidth / 2);
            const uint8_t* v = planeV + size_t(row / 2) * (kWidth / 2);
            uint8_t* out = pixels.data() + size_t(row) * kWidth * 4;
            for (int column = 0; column < kWidth; ++column, out += 4)
            {
                // Fixed-point video-range YUV to RGB, scaled by 256, with 128 added for rounding.
                // Halving row and column gives each 2 x 2 block one chroma pair. Y = 235 with
                // neutral chroma gives (298 * 219 + 128) >> 8 = 255; with U = 191 blue comes to
                // 382, which is why the results are clamped.
                const int c = y[column] - 16, d = u[column / 2] - 128, e = v[column / 2] - 128;
                out[first] = ClampByte((298 * c + 516 * d + 128) >> 8);
                out[1] = ClampByte((298 * c - 100 * d - 208 * e + 128) >> 8);
                out[last] = ClampByte((298 * c + 409 * e + 128) >> 8);
                out[3] = 255;
            }
        }
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, format, GL_UNSIGNED_BYTE, pixels.data());
        glFinish();
        benchmark::DoNotOptimize(pixels.data());
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
    // Checked once after the loop, so the error query costs no measured time.
    if (const GLenum error = glGetError(); error != GL_NO_ERROR)
        state.SkipWithError(("GL error " + std::to_string(error)).c_str());
}
BENCHMARK(BM_NewFrameTexture640x360_Baseline)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
