// Draws, programs and the buffer pool of the OpenGL ES device on Mesa's software rasteriser:
// - DrawFrame/<n>: a frame of n draws (1,024, 4,096 or 16,384; SetWorldMatrix + DrawBuffers of
//   one 3-index mesh, one program, unchanged state) into a 256 x 256 target, ended by Finish,
//   beside the same frame in raw GL (glUniformMatrix4fv + glDrawElements on one vertex array
//   object) in the same binary;
// - ApplyProgram: applying a program with nothing changed (engine) beside its first application,
//   which binds it and uploads every cached value (baseline);
// - BufferPool: Acquire + Release of a 4 KiB buffer in steady state beside the std::multimap
//   lower_bound + erase + insert of the same sizes.
#include <benchmark/benchmark.h>

#include <GLES3/gl32.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Benchmarks/Support/PlainAllocator.h"
#include "Platform/Console/Console.h"
#include "PlatformDependent/iPhonePlayer/PresentFrameGLES.h"
#include "Runtime/GfxDevice/GLES/BufferPoolGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Benchmarks/Support/GLESDrawBenchmark.h"
#include "Tests/Support/GLBackBuffer.h"

namespace
{
using DrawVertex = GLESDrawBenchmark::Vertex;
using GLESDrawBenchmark::kTriangle;
constexpr int kTargetSize = 256;
// The environment builds exactly this many world matrices and both frame benchmarks index them by
// draw number, so an Arg above this value would read past the end.
constexpr int kMaxDraws = 16384;
const uint16_t kTriangleIndices[3] = {0, 1, 2};

// A program with values of its own in the default block (what ApplyProgram uploads).
const char* const kValuesText = R"(
#ifdef VERTEX
attribute highp vec4 in_POSITION0;
uniform highp vec4 _Offsets[4];
uniform highp vec4 _Tint;
uniform highp float _Scale;
varying mediump vec4 vs_COLOR0;
void main()
{
    gl_Position = in_POSITION0 * _Scale + _Offsets[0] + _Offsets[1] + _Offsets[2] + _Offsets[3];
    vs_COLOR0 = _Tint;
}
#endif
#ifdef FRAGMENT
uniform mediump vec4 _Color;
varying mediump vec4 vs_COLOR0;
void main()
{
    gl_FragColor = vs_COLOR0 * _Color;
}
#endif
)";

// The raw counterpart applies the world matrix and then the view-projection matrix per vertex, so
// each draw only has to change w.
const char* const kRawVertex = "attribute vec4 p; attribute vec4 c; uniform mat4 w; uniform mat4 vp; varying mediump vec4 v;\n"
                               "void main() { gl_Position = vp * (w * p); v = c; }\n";
const char* const kRawFragment = "varying mediump vec4 v; void main() { gl_FragColor = v; }\n";

// State shared by the benchmarks here: one device, two programs, one triangle mesh and the
// matrices. When there is no context the constructor stops early and the pointers stay null, which
// Ready tests before anything is used.
struct DrawsGLESBenchmarkEnvironment
{
    // The device pointer is read from mesa, so mesa must stay declared ahead of device: members
    // are initialised in declaration order, not in the order of this list.
    DrawsGLESBenchmarkEnvironment() : mesa(kTargetSize), device(mesa.device)
    {
        if (device == nullptr)
            return;
        drawProgram = mesa.MakeProgram(GLESDrawBenchmark::DrawText(), drawParameters);
        valuesProgram = mesa.MakeProgram(kValuesText, valuesParameters);
        GfxBufferDesc desc;
        // One description serves both buffers. Size, target and stride are all rewritten before
        // the second CreateBuffer, so a field added for the vertex buffer would carry over to the
        // index buffer unless it is reset too.
        desc.size = sizeof(kTriangle);
        desc.target = kGfxBufferTargetVertex;
        desc.stride = sizeof(DrawVertex);
        vertices = device->CreateBuffer(desc, kTriangle, 0);
        desc.size = sizeof(kTriangleIndices);
        desc.target = kGfxBufferTargetIndex;
        // Two bytes, the size of one uint16_t index; DrawBuffers is given the same 2.
        desc.stride = 2;
        indices = device->CreateBuffer(desc, kTriangleIndices, 0);
        declaration = device->GetVertexDeclaration(GLESDrawBenchmark::Layout());
        // Each draw moves the triangle: every SetWorldMatrix is a change.
        worlds = GLESDrawBenchmark::MovingWorlds(kMaxDraws, 64, 0.03f);
    }

    GLESDrawBenchmark::Device mesa;
    // Borrowed from mesa and not released here.
    GfxDeviceGLES* device = nullptr;
    GpuProgram* drawProgram = nullptr;
    GpuProgramParameters* drawParameters = nullptr;
    GpuProgram* valuesProgram = nullptr;
    GpuProgramParameters* valuesParameters = nullptr;
    GfxBuffer* vertices = nullptr;
    GfxBuffer* indices = nullptr;
    void* declaration = nullptr;
    std::vector<Matrix4x4f> worlds;
};

// The static is built on the first call, so no GL context is made until a benchmark runs, and
// later calls reuse the same device and programs.
DrawsGLESBenchmarkEnvironment& Environment()
{
    static DrawsGLESBenchmarkEnvironment environment;
    return environment;
}

// Marks the run as skipped and returns false when something it needs is absent. Callers must
// return at once, because their set-up code ahead of the timing loop would dereference the null
// device. Benchmarks that use neither engine program pass false and still run if those programs
// failed to build.
bool Ready(benchmark::State& state, bool needsPrograms)
{
    const DrawsGLESBenchmarkEnvironment& e = Environment();
    if (e.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES context");
        return false;
    }
    if (needsPrograms && (e.drawProgram == nullptr || e.valuesProgram == nullptr))
    {
        state.SkipWithError("the benchmark programs did not build");
        return false;
    }
    return true;
}

// Fills only the vertex slot of the per-stage arrays, as one GLSL program object covers both the
// vertex and the fragment stage. The other slots stay null, and no stage is given a block of
// values.
void BindProgram(GfxDeviceGLES& device, GpuProgram* program, const GpuProgramParameters* parameters)
{
    GpuProgram* programs[kGfxShaderStageCount] = {};
    const GpuProgramParameters* blocks[kGfxShaderStageCount] = {};
    const uint8_t* values[kGfxShaderStageCount] = {};
    programs[kGlslStageVertex] = program;
    blocks[kGlslStageVertex] = parameters;
    device.SetShadersThreadable(programs, blocks, values);
}

void BM_DrawFrame_Engine(benchmark::State& state)
{
    if (!Ready(state, true))
        return;
    DrawsGLESBenchmarkEnvironment& e = Environment();
    const int draws = static_cast<int>(state.range(0));
    GfxDeviceGLES& device = *e.device;
    device.InvalidateState(); // the raw baseline may have run before
    Matrix4x4f identity;
    identity.SetIdentity();
    const VertexStreamSource stream{e.vertices, sizeof(DrawVertex)};
    // One range of three indices over three vertices, the whole triangle; the other fields keep
    // their defaults.
    DrawBuffersRange range;
    range.indexCount = 3;
    range.vertexCount = 3;
    for (auto _ : state)
    {
        // Frame set-up is repeated inside the timed loop, as in the raw version. Its fixed cost
        // weighs more at 1,024 draws than at 16,384.
        device.BeginFrame();
        device.SetViewport(RectInt{0, 0, kTargetSize, kTargetSize});
        device.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        device.SetViewMatrix(identity);
        device.SetProjectionMatrix(identity);
        BindProgram(device, e.drawProgram, e.drawParameters);
        for (int i = 0; i < draws; ++i)
        {
            device.SetWorldMatrix(e.worlds[i]);
            device.DrawBuffers(e.indices, 2, &stream, 1, &range, 1, e.declaration, GLESDrawBenchmark::kChannels);
        }
        device.EndFrame();
        // Waits for the rasteriser, so the time covers executing the draws and not only queueing
        // them. The raw loop ends in glFinish for the same reason.
        device.Finish();
    }
    // The reported time is for a whole frame; divide by this counter to get the cost of one draw.
    state.counters["draws_per_frame"] = draws;
}
BENCHMARK(BM_DrawFrame_Engine)->Arg(1024)->Arg(4096)->Arg(kMaxDraws)->Unit(benchmark::kMillisecond);

// The null length array tells GL that the text is null-terminated. The caller owns the returned
// name and must delete it.
GLuint CompileRawShader(GLenum type, const char* text)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    return shader;
}

// Uses the same context, target and world matrices as the engine version, but its own program and
// buffers, so Ready is asked only for the device. Everything it creates is deleted after the loop,
// since the function can be run several times for each argument.
void BM_DrawFrame_Baseline(benchmark::State& state)
{
    if (!Ready(state, false))
        return;
    DrawsGLESBenchmarkEnvironment& e = Environment();
    const int draws = static_cast<int>(state.range(0));
    const GLuint program = glCreateProgram();
    const GLuint vertexShader = CompileRawShader(GL_VERTEX_SHADER, kRawVertex);
    const GLuint fragmentShader = CompileRawShader(GL_FRAGMENT_SHADER, kRawFragment);
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    // Attribute locations take effect at link time, so both must be set before glLinkProgram. They
    // match the indices 0 and 1 given to glVertexAttribPointer below.
    glBindAttribLocation(program, 0, "p");
    glBindAttribLocation(program, 1, "c");
    glLinkProgram(program);
    // Uniform locations exist only once the program is linked.
    const GLint world = glGetUniformLocation(program, "w");
    const GLint viewProjection = glGetUniformLocation(program, "vp");
    GLuint vertexArray = 0, buffers[2] = {};
    glGenVertexArrays(1, &vertexArray);
    // Bound before the buffers because the vertex array object records the element buffer binding
    // and the attribute pointers. The loop can then draw without setting them again.
    glBindVertexArray(vertexArray);
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kTriangle), kTriangle, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(kTriangleIndices), kTriangleIndices, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(DrawVertex), nullptr);
    glEnableVertexAttribArray(1);
    // The colour starts at byte 12, after three 4-byte floats of position. Its four bytes are
    // normalised, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(DrawVertex), reinterpret_cast<const void*>(12));
    Matrix4x4f identity;
    identity.SetIdentity();
    // glUniformMatrix4fv writes to the program in use, so this must come before the loop.
    glUseProgram(program);
    for (auto _ : state)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, e.mesa.backBuffer->Framebuffer());
        glViewport(0, 0, kTargetSize, kTargetSize);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glUniformMatrix4fv(viewProjection, 1, GL_FALSE, identity.m_Data);
        for (int i = 0; i < draws; ++i)
        {
            glUniformMatrix4fv(world, 1, GL_FALSE, e.worlds[i].m_Data);
            // With an element buffer bound, the null pointer means byte offset 0 in that buffer.
            glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, nullptr);
        }
        glFinish();
    }
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteBuffers(2, buffers);
    // A program still in use would only be flagged for deletion, so it is released first.
    glUseProgram(0);
    glDeleteProgram(program);
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    // The raw calls changed bindings without the device knowing. Its cached state must be dropped,
    // or a later engine benchmark could skip a call that it needs.
    e.device->InvalidateState();
    state.counters["draws_per_frame"] = draws;
}
BENCHMARK(BM_DrawFrame_Baseline)->Arg(1024)->Arg(4096)->Arg(kMaxDraws)->Unit(benchmark::kMillisecond);

void BM_ApplyProgram_Engine(benchmark::State& state)
{
    if (!Ready(state, true))
        return;
    // The cast is unchecked and relies on this device's programs being GlslGpuProgramGLES objects.
    GlslGpuProgramGLES& program = *static_cast<GlslGpuProgramGLES*>(Environment().valuesProgram);
    // Forces one full application before timing starts, so the loop sees only repeated
    // applications with the same arguments and unchanged values.
    program.MarkForRebind();
    program.ApplyProgram(INT_MAX, 0); // applied once; nothing changes after
    for (auto _ : state)
        program.ApplyProgram(INT_MAX, 0);
}
BENCHMARK(BM_ApplyProgram_Engine);

void BM_ApplyProgram_Baseline(benchmark::State& state)
{
    if (!Ready(state, true))
        return;
    GlslGpuProgramGLES& program = *static_cast<GlslGpuProgramGLES*>(Environment().valuesProgram);
    // The work per iteration grows with the number of cached values, so the count is reported
    // beside the time.
    state.counters["cached_values"] = static_cast<double>(program.GetCachedParameters().size());
    program.ApplyProgram(0, 0);
    for (auto _ : state)
    {
        // As first applied: the variant is bound and every cached value uploaded.
        program.MarkForRebind();
        // MarkForRebind has to precede each call; otherwise only the first pass would do the full
        // work and the rest would measure the unchanged case.
        program.ApplyProgram(0, 0);
    }
}
BENCHMARK(BM_ApplyProgram_Baseline);

// Equal to one of the seeded sizes, so both versions can be served by an exact fit.
constexpr uint64_t kPoolBufferSize = 4096;

void BM_BufferPool_Engine(benchmark::State& state)
{
    if (!Ready(state, false))
        return;
    DataBufferPoolGLES& pool = DataBufferPoolGLES::Get();
    // A few free buffers of neighbouring sizes, as a running frame leaves them.
    std::vector<DataBufferGLES*> held;
    // All five buffers are acquired before any is released. Releasing each one straight away would
    // let the pool hand the same buffer out again for a later request.
    for (uint64_t size : {1024u, 2048u, 4096u, 6000u, 8192u})
        held.push_back(pool.Acquire(size, kDataBufferVertexDynamic, false));
    for (DataBufferGLES* buffer : held)
        pool.Release(buffer);
    for (auto _ : state)
    {
        // Each acquire is paired with a release, so the pool is in the same condition at the start
        // of every iteration.
        DataBufferGLES* buffer = pool.Acquire(kPoolBufferSize, kDataBufferVertexDynamic, false);
        benchmark::DoNotOptimize(buffer);
        pool.Release(buffer);
    }
}
BENCHMARK(BM_BufferPool_Engine);

void BM_BufferPool_Baseline(benchmark::State& state)
{
    // On plain malloc: the baseline's nodes never reach the engine's allocator.
    std::multimap<uint64_t, void*, std::less<uint64_t>, PlainAllocator<std::pair<const uint64_t, void*>>> free;
    // Only the addresses matter: they give the map five distinct pointers to hold, and nothing
    // reads the integers.
    int storage[5] = {};
    int k = 0;
    for (uint64_t size : {1024u, 2048u, 4096u, 6000u, 8192u})
        free.emplace(size, &storage[k++]);
    for (auto _ : state)
    {
        // Finds the first size not below 4,096, which is the 4,096 entry and not the 6,000 one.
        // The result is never end(), because every iteration puts its entry back.
        auto found = free.lower_bound(kPoolBufferSize);
        void* buffer = found->second;
        // The key is copied before erase, which invalidates the iterator.
        const uint64_t size = found->first;
        free.erase(found);
        benchmark::DoNotOptimize(buffer);
        // Restores the fifth entry, so each search runs over a map of the same size.
        free.emplace(size, buffer);
    }
}
BENCHMARK(BM_BufferPool_Baseline);
} // namespace
