// The demo's frame on the OpenGL ES device at 1280 x 720: the player started on the demo bundle
// the build writes, then one player-loop step per iteration (the camera's clear of colour, depth
// and stencil, the present) against the plainest loop that does the same on raw EGL and GL ES:
// a context, a framebuffer of the same two renderbuffers, and per iteration a bind, the viewport,
// the clear colour and the clear. Both end each iteration with glFinish, so each measures frames
// the rasteriser completed, not calls queued.
#include <benchmark/benchmark.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "Platform/Console/Console.h"
#include "Platform/EGL/EAGLContext.h"
#include "Platform/EGL/EGLDisplayConnection.h"
#include "Platform/Folders/BundlePath.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/MetadataFile.h"
#include "PlatformDependent/iPhonePlayer/PlayerEngineEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/PresentFrameGLES.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Tests/Support/GLBackBuffer.h"
#include "Tests/Support/ScriptingTestHarness.h"
#include "Tests/Support/SourceDirectory.h"

namespace
{
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

int QuietConsole(int, const char*, va_list)
{
    return 0;
}

double g_Clock = 0.0;
double VirtualClock()
{
    return g_Clock;
}

int RenderingAPI()
{
    return 3;
}

void Nothing()
{
}

// Lives until the process ends, as the engine does.
GLBackBuffer* g_BackBuffer = nullptr;
uint64_t g_Presents = 0;

void CountPresent(GfxDevice&, const PresentFrameStatsGLES&)
{
    ++g_Presents; // off screen: nothing is shown
}

void GfxInited()
{
    auto* device = dynamic_cast<GfxDeviceGLES*>(GetUncheckedBackendGfxDevice());
    if (device == nullptr)
        return;
    g_BackBuffer = new GLBackBuffer(*device, kWidth, kHeight);
    SetPresentFrameGLESHook(&CountPresent);
    OnScreenOrientationChanged(kWidth, kHeight, kLandscapeLeft);
    SetRenderingSize(kWidth, kHeight);
}

// The player on a copy of the demo bundle, started once for the process as the headless driver
// starts it. This program links the test fixtures' assemblies as well: the copy's metadata file
// is written for its own class records.
struct DemoPlayer
{
    DemoPlayer()
    {
        const std::string demo = TestSupport::BuildPath("Demo");
        char pattern[] = "/tmp/demo-frame-XXXXXX";
        std::error_code error;
        if (!std::filesystem::is_directory(demo + "/Data") || mkdtemp(pattern) == nullptr)
        {
            std::fprintf(stderr, "no demo bundle at %s: the engine case is skipped\n", demo.c_str());
            return;
        }
        bundle = std::string(pattern) + "/Demo";
        std::filesystem::copy(demo, bundle, std::filesystem::copy_options::recursive, error);
        mr::GcHeap::Initialize();
        if (error || !mr::WriteMetadataFile(bundle + "/Data/Managed/" + mr::kMetadataFolderName + "/" + mr::kMetadataFileName,
                                           ScriptingTestHarness::CompiledAssemblyNames()))
        {
            std::fprintf(stderr, "the demo bundle could not be copied: the engine case is skipped\n");
            return;
        }
        SetBundlePath(bundle.c_str());
        ShellInterface shell;
        shell.OndrelSelectedRenderingAPI = &RenderingAPI;
        shell.NotifyGfxInited = &GfxInited;
        shell.RefreshAutorotationOrientations = &Nothing;
        shell.StartMotionSensors = &Nothing;
        shell.UpdateMotionSensors = &Nothing;
        shell.UpdateGameControllers = &Nothing;
        SetShellInterface(shell);
        SetConsolePrintHook(&QuietConsole); // the start-up's report is not the benchmark's output
        PlayerEngineEntryPoints& engine = GetPlayerEngineEntryPoints();
        engine.SetGameClock(&VirtualClock);
        static char name[] = "DemoFrameBenchmark";
        static char batch[] = "-batchmode";
        char* argv[] = {name, batch, nullptr};
        engine.InitStartupTime();
        engine.InitRuntime(2, argv);
        engine.InitEngineNoGraphics(bundle.c_str());
        engine.InitEngineGraphics();
        engine.LoadFirstScene();
        engine.SetPlayerFocus(true);
        SetConsolePrintHook(nullptr);
        ready = g_BackBuffer != nullptr;
    }
    ~DemoPlayer()
    {
        std::error_code error;
        if (!bundle.empty())
            std::filesystem::remove_all(std::filesystem::path(bundle).parent_path(), error);
    }
    std::string bundle;
    bool ready = false;
};

void BM_DemoFrame_Engine(benchmark::State& state)
{
    static DemoPlayer player;
    if (!player.ready)
    {
        state.SkipWithError("the player did not start on the OpenGL ES device");
        return;
    }
    PlayerEngineEntryPoints& engine = GetPlayerEngineEntryPoints();
    const uint64_t start = g_Presents;
    for (auto _ : state)
    {
        g_Clock += 1.0 / 60.0;
        engine.UpdateInputForFrame();
        engine.PlayerLoopStep(false);
        engine.DeliverDeferredUIRequests();
        glFinish();
    }
    if (g_Presents - start != static_cast<uint64_t>(state.iterations()))
        state.SkipWithError("a frame was not presented");
    // The frame is the camera's clear: the back buffer holds its background colour.
    const std::vector<uint8_t> pixels = g_BackBuffer->ReadPixels();
    state.counters["red"] = pixels.empty() ? -1 : pixels[0];
}

// The raw loop: the same clear of a 1280 x 720 colour and depth-stencil framebuffer.
void BM_DemoFrame_Baseline(benchmark::State& state)
{
    // The engine's EGL display (already initialised by the engine case, else now), with a context
    // of its own.
    EGLDisplay display = static_cast<EGLDisplay>(GetEGLDisplay());
    if (display == EGL_NO_DISPLAY || eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE)
    {
        state.SkipWithError("no EGL display");
        return;
    }
    EGLConfig config = EGL_NO_CONFIG_KHR;
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    if (extensions == nullptr || std::strstr(extensions, "EGL_KHR_no_config_context") == nullptr)
    {
        const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT_KHR, EGL_NONE};
        EGLint count = 0;
        if (eglChooseConfig(display, configAttributes, &config, 1, &count) != EGL_TRUE || count == 0)
            config = nullptr;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    EGLSurface previousDraw = eglGetCurrentSurface(EGL_DRAW), previousRead = eglGetCurrentSurface(EGL_READ);
    EGLContext previousContext = eglGetCurrentContext();
    if (context == EGL_NO_CONTEXT || eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE)
    {
        state.SkipWithError("no EGL context");
        return;
    }
    GLuint renderbuffers[2] = {}, framebuffer = 0;
    glGenRenderbuffers(2, renderbuffers);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
    for (auto _ : state)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glFinish();
    }
    uint8_t pixel[4] = {};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    state.counters["red"] = pixel[0];
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(2, renderbuffers);
    eglMakeCurrent(display, previousDraw, previousRead, previousContext);
    eglDestroyContext(display, context);
}

BENCHMARK(BM_DemoFrame_Engine)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_DemoFrame_Baseline)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
