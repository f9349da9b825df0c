// The OpenGL ES device on Mesa's software rasteriser:
// - StateCalls: the same blend, depth, stencil and raster objects set before each of 1,000 clears
//   beside setting them once before the 1,000 clears (the counter "gl_state_calls" is the figure
//   that matters: redundant bindings must issue no GL call);
// - FrameReadback: clear, present and a screenshot of 640 x 480 through the device beside the same
//   clear and glReadPixels in raw GL;
// - TargetSwitch: 10,000 alternations between two cached render-target setups, each followed by a
//   1-pixel clear, beside a raw loop of glBindFramebuffer + glViewport + the same clear.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Benchmarks/Support/GLESBenchmarkDevice.h"
#include "Platform/Console/Console.h"
#include "Platform/EGL/MasterContext.h"
#include "PlatformDependent/iPhonePlayer/PresentFrameGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Tests/Support/GLBackBuffer.h"
#include "Tests/Support/GLCallCounter.h"

namespace
{
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kClears = 1000;
constexpr int kSwitches = 10000;

// One device, its 640 x 480 back buffer and two small colour targets, shared by the benchmarks
// here. If no device can be made, the constructor returns early and Ready skips every run.
struct GfxDeviceGLESBenchmarkEnvironment
{
    GfxDeviceGLESBenchmarkEnvironment()
    {
        device = CreateGLESBenchmarkDevice("device");
        if (device == nullptr)
            return;
        backBuffer = std::make_unique<GLBackBuffer>(*device, kWidth, kHeight);
        SetPresentFrameGLESHook(nullptr); // present as the player does without a display: nothing shown
        // The counters go into the device's own entry-point table, so they see calls made through
        // the wrapper; the raw baselines call GL directly and pass them by.
        GLCallCounter::InstallStateCounters(device->GetWrapper().gl);
        // Taken by reference so that the array elements themselves are assigned. The two targets
        // have identical settings, so switching between them changes only which one is bound.
        for (RenderSurfaceBase*& target : targets)
            target = device->CreateRenderColorSurface(TextureID(), 64, 64, 1, 1, 0, 0, 0);
    }

    GfxDeviceGLES* device = nullptr;
    std::unique_ptr<GLBackBuffer> backBuffer;
    RenderSurfaceBase* targets[2] = {};
};

GfxDeviceGLESBenchmarkEnvironment& Environment()
{
    static GfxDeviceGLESBenchmarkEnvironment environment;
    return environment;
}

// Callers must not touch the device when this returns false, because the pointer is null.
bool Ready(benchmark::State& state)
{
    if (Environment().device != nullptr)
        return true;
    state.SkipWithError("no OpenGL ES context");
    return false;
}

// Holds pointers to state objects obtained from the device; nothing here frees them.
struct StateObjects
{
    const DeviceBlendState* blend;
    const DeviceDepthState* depth;
    const DeviceStencilState* stencil;
    const DeviceRasterState* raster;
};

// Fields not set here keep their defaults. Both state benchmarks get their objects from this
// function, so they bind equal state.
StateObjects MakeStateObjects(GfxDeviceGLES& device)
{
    GfxBlendState blend;
    blend.sourceBlend = 5;
    blend.destinationBlend = 10;
    GfxDepthState depth;
    depth.depthFunction = 4;
    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    GfxRasterState raster;
    raster.cullMode = 1;
    raster.depthBias = 1;
    return {device.CreateBlendState(blend), device.CreateDepthState(depth), device.CreateStencilState(stencil), device.CreateRasterState(raster)};
}

void BindStateObjects(GfxDeviceGLES& device, const StateObjects& objects)
{
    device.SetBlendState(objects.blend);
    device.SetDepthState(objects.depth);
    device.SetStencilState(objects.stencil, 1);
    device.SetRasterState(objects.raster);
}

// A frame of 1,000 one-pixel clears with the state objects bound before each or once.
void RunStateFrame(benchmark::State& state, bool bindEachTime)
{
    // Shared by both state benchmarks, so bindEachTime is the only difference between them.
    GfxDeviceGLES& device = *Environment().device;
    const StateObjects objects = MakeStateObjects(device);
    size_t calls = 0;
    for (auto _ : state)
    {
        device.BeginFrame();
        device.InvalidateState(); // every iteration starts from the same known state
        // Limits each clear to one pixel, so the cost of filling pixels stays small beside the
        // cost of the state calls.
        device.SetScissorRect(RectInt{0, 0, 1, 1});
        // Emptied after the frame set-up, so the count starts with the bindings and clears.
        GLCallCounter::Calls().clear();
        // Comes after the counter is emptied, so the single binding is counted. Both variants then
        // include the calls needed to reach the state once.
        if (!bindEachTime)
            BindStateObjects(device, objects);
        for (int i = 0; i < kClears; ++i)
        {
            // Makes 4 * 1,000 = 4,000 device calls per frame against 4 in the other variant. If
            // the device filters out repeats, both report the same gl_state_calls.
            if (bindEachTime)
                BindStateObjects(device, objects);
            device.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        }
        // Read before the scissor is disabled and the frame ended, so the calls those make stay
        // out of the figure. Each iteration overwrites it, and the last one is reported.
        calls = GLCallCounter::Calls().size();
        device.DisableScissor();
        device.EndFrame();
    }
    // Runs after the loop, so the time is mainly that of issuing the calls and not of waiting for
    // the rasteriser.
    device.Finish();
    state.counters["gl_state_calls"] = static_cast<double>(calls);
}

void BM_StateCalls_Engine(benchmark::State& state)
{
    if (Ready(state))
        RunStateFrame(state, true);
}
BENCHMARK(BM_StateCalls_Engine)->Unit(benchmark::kMicrosecond);

void BM_StateCalls_Baseline(benchmark::State& state)
{
    if (Ready(state))
        RunStateFrame(state, false);
}
BENCHMARK(BM_StateCalls_Baseline)->Unit(benchmark::kMicrosecond);

void BM_FrameReadback_Engine(benchmark::State& state)
{
    if (!Ready(state))
        return;
    GfxDeviceGLES& device = *Environment().device;
    // Four bytes per pixel, 640 * 480 * 4 = 1,228,800 bytes, allocated once outside the timing.
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4u);
    for (auto _ : state)
    {
        device.BeginFrame();
        device.Clear(kGfxClearAll, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 1.0f, 0);
        device.EndFrame();
        device.PresentFrame();
        device.CaptureScreenshot(pixels.data(), RectInt{0, 0, kWidth, kHeight});
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_FrameReadback_Engine)->Unit(benchmark::kMicrosecond);

void BM_FrameReadback_Baseline(benchmark::State& state)
{
    if (!Ready(state))
        return;
    GfxDeviceGLESBenchmarkEnvironment& environment = Environment();
    const GLuint framebuffer = environment.backBuffer->Framebuffer();
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4u);
    environment.device->InvalidateState();
    for (auto _ : state)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, kWidth, kHeight);
        // glClear obeys the colour, depth and stencil write masks, so all three are opened first.
        // Otherwise a mask left by an earlier benchmark could make the clear skip part of the
        // buffer.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glStencilMask(0xFF);
        glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
        glClearDepthf(1.0f);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        // Rows are written without padding, which the buffer size assumes.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    environment.device->InvalidateState(); // the device's shadows no longer match GL
}
BENCHMARK(BM_FrameReadback_Baseline)->Unit(benchmark::kMicrosecond);

void BM_TargetSwitch_Engine(benchmark::State& state)
{
    if (!Ready(state))
        return;
    GfxDeviceGLESBenchmarkEnvironment& environment = Environment();
    GfxDeviceGLES& device = *environment.device;
    const RenderTargetSetup setups[2] = {InitRenderTargetSetup(environment.targets[0], nullptr), InitRenderTargetSetup(environment.targets[1], nullptr)};
    // A single frame spans all iterations, so beginning and ending it is not timed.
    device.BeginFrame();
    for (auto _ : state)
    {
        for (int i = 0; i < kSwitches; ++i)
        {
            // The index alternates 0, 1, 0, 1, so no call repeats the current setup. As kSwitches
            // is even, an iteration ends on setup 1 and the next starts on 0, which is again a
            // change.
            device.SetRenderTargets(setups[i & 1]);
            device.SetScissorRect(RectInt{0, 0, 1, 1});
            device.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        }
        // Inside the loop, so the clears are finished before the iteration's time is taken; the
        // raw loop does the same with glFinish.
        device.Finish();
    }
    device.DisableScissor();
    // Puts the back buffer surfaces back before the frame ends, so later benchmarks do not draw
    // into a 64 x 64 target.
    device.SetRenderTargets(InitRenderTargetSetup(device.GetBackBufferColorSurface(), device.GetBackBufferDepthSurface()));
    device.EndFrame();
}
BENCHMARK(BM_TargetSwitch_Engine)->Unit(benchmark::kMillisecond);

void BM_TargetSwitch_Baseline(benchmark::State& state)
{
    if (!Ready(state))
        return;
    GfxDeviceGLESBenchmarkEnvironment& environment = Environment();
    GfxDeviceGLES& device = *environment.device;
    // The device's own framebuffers of the two setups, bound directly.
    FramebufferGLES& framebuffers = device.GetCurrentFramebuffer();
    // The names are fetched before the loop, which leaves only the raw binding cost in the timing.
    const GLuint names[2] = {framebuffers.GetFramebuffer(InitRenderTargetSetup(environment.targets[0], nullptr)).name,
        framebuffers.GetFramebuffer(InitRenderTargetSetup(environment.targets[1], nullptr)).name};
    // Enabled once for the whole run. The loop sets only the rectangle, and the test is switched
    // off again afterwards so that later clears are not cut to one pixel.
    glEnable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    for (auto _ : state)
    {
        for (int i = 0; i < kSwitches; ++i)
        {
            glBindFramebuffer(GL_FRAMEBUFFER, names[i & 1]);
            // Raw GL does not adjust the viewport when the framebuffer changes, so it is set to
            // the target's size at each switch.
            glViewport(0, 0, 64, 64);
            glScissor(0, 0, 1, 1);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glFinish();
    }
    glDisable(GL_SCISSOR_TEST);
    // The framebuffer, viewport, scissor and clear colour were changed directly, so the device
    // must forget what it believes is set.
    device.InvalidateState();
}
BENCHMARK(BM_TargetSwitch_Baseline)->Unit(benchmark::kMillisecond);
} // namespace
