// The GL ES wrapper on Mesa's software context: GL calls through its entry-point table beside
// direct calls of the same library function (glGetError, 1,000 calls per iteration); its start-up
// (entry points, capabilities, tables, format usage) beside making a shared context; and 10,000
// redundant state calls with its caching on beside the same with caching off.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "Platform/Console/Console.h"
#include "Platform/EGL/EAGLContext.h"
#include "Platform/EGL/MasterContext.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
constexpr int kCallsPerIteration = 1000;

struct GLWrapperBenchmarkEnvironment
{
    GLWrapperBenchmarkEnvironment()
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        ready = CreateMasterGraphicsContext(3);
        if (ready)
            wrapper.Init(caps, kGLContextLevelES30);
        else
            std::fprintf(stderr, "no OpenGL ES context: the GL benchmarks are skipped\n");
    }

    GraphicsCaps caps;
    GLWrapperGLES wrapper;
    bool ready = false;
};

GLWrapperBenchmarkEnvironment& Environment()
{
    static GLWrapperBenchmarkEnvironment environment;
    return environment;
}

void BM_GLGetError_Engine(benchmark::State& state)
{
    GLWrapperBenchmarkEnvironment& environment = Environment();
    if (!environment.ready)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    const GLEntryPointsGLES& gl = environment.wrapper.gl;
    for (auto _ : state)
        for (int i = 0; i < kCallsPerIteration; ++i)
            benchmark::DoNotOptimize(gl.glGetError());
}
BENCHMARK(BM_GLGetError_Engine);

void BM_GLGetError_Baseline(benchmark::State& state)
{
    if (!Environment().ready)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    for (auto _ : state)
        for (int i = 0; i < kCallsPerIteration; ++i)
            benchmark::DoNotOptimize(glGetError());
}
BENCHMARK(BM_GLGetError_Baseline);
// Quiet console while the detection prints its lines in a loop.
int SilentConsole(int, const char*, va_list)
{
    return 0;
}

// Entry points, capabilities, translation tables and format usage, as a device start does them.
void BM_WrapperInit_Engine(benchmark::State& state)
{
    if (!Environment().ready)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    const ConsolePrintHook previous = GetConsolePrintHook();
    SetConsolePrintHook(&SilentConsole);
    for (auto _ : state)
    {
        GraphicsCaps caps;
        GLWrapperGLES wrapper;
        wrapper.Init(caps, kGLContextLevelES30);
        benchmark::DoNotOptimize(caps.formatUsage[8]);
    }
    SetConsolePrintHook(previous);
    SetCurrentGLWrapper(&Environment().wrapper);
}
BENCHMARK(BM_WrapperInit_Engine)->Unit(benchmark::kMicrosecond);

// The reference cost: a second context sharing the master's objects, made current and dropped.
void BM_WrapperInit_Baseline(benchmark::State& state)
{
    if (!Environment().ready)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    EAGLContext* const master = EAGLContext::CurrentContext();
    for (auto _ : state)
    {
        NSRef<EAGLContext> second = EAGLContext::InitWithAPI(kEAGLRenderingAPIOpenGLES3, master->Sharegroup());
        benchmark::DoNotOptimize(EAGLContext::SetCurrentContext(second.Get()));
        EAGLContext::SetCurrentContext(master);
    }
}
BENCHMARK(BM_WrapperInit_Baseline)->Unit(benchmark::kMicrosecond);

constexpr int kRedundantCalls = 10000;

// The same texture, sampler, buffer, program and enable state asked for again and again.
void RedundantStateCalls(GLWrapperGLES& wrapper, GLuint texture, GLuint buffer)
{
    for (int i = 0; i < kRedundantCalls / 5; ++i)
    {
        wrapper.BindTexture(0, texture, GL_TEXTURE_2D);
        wrapper.BindSampler(0, 0);
        wrapper.BindBuffer(buffer, kGLBufferArray);
        wrapper.UseProgram(0, false);
        wrapper.Enable(kGLCapBlend);
    }
}

struct RedundantStateObjects
{
    RedundantStateObjects()
    {
        glGenTextures(1, &texture);
        glGenBuffers(1, &buffer);
    }
    ~RedundantStateObjects()
    {
        glDeleteTextures(1, &texture);
        glDeleteBuffers(1, &buffer);
    }
    GLuint texture = 0;
    GLuint buffer = 0;
};

void BM_RedundantBinds_Engine(benchmark::State& state)
{
    if (!Environment().ready)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GLWrapperGLES& wrapper = Environment().wrapper;
    RedundantStateObjects objects;
    wrapper.InitState(0, 0); // caching on
    for (auto _ : state)
        RedundantStateCalls(wrapper, objects.texture, objects.buffer);
}
BENCHMARK(BM_RedundantBinds_Engine)->Unit(benchmark::kMicrosecond);

void BM_RedundantBinds_Baseline(benchmark::State& state)
{
    if (!Environment().ready)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    const ConsolePrintHook previous = GetConsolePrintHook();
    SetConsolePrintHook(&SilentConsole);
    GraphicsCaps caps;
    GLWrapperGLES uncached; // initialised, its default state never set: caching stays off
    uncached.Init(caps, kGLContextLevelES30);
    SetConsolePrintHook(previous);
    RedundantStateObjects objects;
    for (auto _ : state)
        RedundantStateCalls(uncached, objects.texture, objects.buffer);
    SetCurrentGLWrapper(&Environment().wrapper);
}
BENCHMARK(BM_RedundantBinds_Baseline)->Unit(benchmark::kMicrosecond);
} // namespace
