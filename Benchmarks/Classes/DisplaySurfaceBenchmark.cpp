// The per-frame present work of a display on the software rasteriser: OpenGL ES 3 at 1334 x 750
// with 4 samples and a 667 x 375 target, PreparePresentGLES + PresentGLES (resolve into the target,
// copy to the screen, discards, present) beside the same resolve, copy, discards and renderbuffer
// bind done with plain GL calls on the same framebuffers. Each iteration ends with glFinish so that
// both sides measure finished work.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <string>

#include "Benchmarks/Support/ShellBenchmarkEngine.h"
#include "Classes/ContextAutoRestore.h"
#include "Classes/Ondrel/DisplayManager.h"
#include "Classes/Ondrel/GlesHelper.h"
#include "Classes/OndrelAppController.h"
#include "Classes/UI/OndrelRenderingView.h"

namespace
{
ES3ShellBenchmarkEngine g_DisplayBenchEngine;

// The main display's record, made once; null when no OpenGL ES 3 context opens here.
OndrelDisplaySurfaceGLES* BenchSurface()
{
    static OndrelDisplaySurfaceGLES* surface = [] () -> OndrelDisplaySurfaceGLES* {
        SetShellEngine(&g_DisplayBenchEngine);
        InstallShellInterface();
        NSRef<UIApplicationDelegate> made = OndrelAppController::Create<OndrelAppController>();
        made->Retain(); // kept for the program's lifetime
        static_cast<OndrelAppController*>(made.Get())->SelectRenderingAPI();
        if (OndrelSelectedRenderingAPI() != apiOpenGLES3)
            return nullptr;
        InitRenderingGLES();
        DisplayConnection* main = DisplayManager::Instance()->MainDisplay();
        const CGRect frame{{0.0, 0.0}, {667.0, 375.0}};
        NSRef<UIWindow> window = MakeNSRef<UIWindow>(frame);
        NSRef<UIView> view = MakeNSRef<OndrelRenderingView>(frame, apiOpenGLES3);
        view->SetContentScaleFactor(2.0);
        main->CreateWithWindowAndView(window.Get(), view.Get());
        RenderingSurfaceParams params;
        params.sampleCount = 4;
        params.renderWidth = 667;
        params.renderHeight = 375;
        main->RecreateSurface(params);
        OndrelDisplaySurfaceGLES* record = main->SurfaceGLES();
        return record->creationFailed ? nullptr : record;
    }();
    return surface;
}

void BM_PreparePresent_Engine(benchmark::State& state)
{
    OndrelDisplaySurfaceGLES* surface = BenchSurface();
    if (surface == nullptr)
    {
        state.SkipWithError("no OpenGL ES 3 context");
        return;
    }
    ContextAutoRestore context(surface->context.Get());
    // The path must draw: a cleared multisampled image reaches the screen's renderbuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, surface->msaaFramebuffer);
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    PreparePresentGLES(surface);
    uint8_t pixel[4] = {};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, surface->systemFramebuffer);
    glReadPixels(600, 300, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    if (pixel[0] < 63 || pixel[0] > 65 || pixel[2] < 190 || pixel[2] > 192)
    {
        state.SkipWithError("the engine path did not resolve and copy");
        return;
    }
    for (auto _ : state)
    {
        PreparePresentGLES(surface);
        PresentGLES(surface);
        glFinish();
    }
    if (const GLenum error = glGetError(); error != GL_NO_ERROR)
        state.SkipWithError(("GL error " + std::to_string(error)).c_str());
}
BENCHMARK(BM_PreparePresent_Engine)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PreparePresent_Baseline(benchmark::State& state)
{
    OndrelDisplaySurfaceGLES* surface = BenchSurface();
    if (surface == nullptr)
    {
        state.SkipWithError("no OpenGL ES 3 context");
        return;
    }
    ContextAutoRestore context(surface->context.Get());
    const GLenum depthStencil[] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
    const GLenum all[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
    const GLint tw = static_cast<GLint>(surface->targetWidth), th = static_cast<GLint>(surface->targetHeight);
    const GLint sw = static_cast<GLint>(surface->systemWidth), sh = static_cast<GLint>(surface->systemHeight);
    GLuint read = 0;
    glGenFramebuffers(1, &read);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface->targetColorTexture, 0);
    for (auto _ : state)
    {
        // Resolve.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, surface->msaaFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, surface->targetFramebuffer);
        glInvalidateFramebuffer(GL_READ_FRAMEBUFFER, 2, depthStencil);
        glBlitFramebuffer(0, 0, tw, th, 0, 0, tw, th, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // Copy to the screen.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, surface->systemFramebuffer);
        glBlitFramebuffer(0, 0, tw, th, 0, 0, sw, sh, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        // Discards.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, surface->msaaFramebuffer);
        glInvalidateFramebuffer(GL_READ_FRAMEBUFFER, 3, all);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, surface->targetFramebuffer);
        glInvalidateFramebuffer(GL_DRAW_FRAMEBUFFER, 3, all);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, surface->systemFramebuffer);
        glInvalidateFramebuffer(GL_DRAW_FRAMEBUFFER, 2, depthStencil);
        // Present: the renderbuffer bound for the layer.
        glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer);
        glFinish();
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &read);
    if (const GLenum error = glGetError(); error != GL_NO_ERROR)
        state.SkipWithError(("GL error " + std::to_string(error)).c_str());
}
BENCHMARK(BM_PreparePresent_Baseline)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
