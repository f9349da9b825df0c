// GL calls through the wrapper's entry-point table beside direct calls of the same library
// function (glGetError on Mesa's software context, 1,000 calls per iteration).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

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
} // namespace
