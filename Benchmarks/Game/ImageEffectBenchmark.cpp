// The game's image effects on the OpenGL ES device (Mesa llvmpipe, level 1) at 1024 x 768, each
// through its render-image call from script (the blur: a quarter-size four-tap downsample, three
// cone passes and the copy out; the vignette with its corner blur and the full aberration: a
// half-size copy, four corner-blur passes, the vignette and the aberration), against one
// full-resolution textured-quad copy of the same picture drawn through raw GL ES calls in the same
// program (a program, a vertex buffer, a framebuffer, one draw). Each iteration ends with
// glFinish, so the rasteriser's work is inside it. Counters: the collector's bytes and the engine
// allocations the timed loop leaves, and the temporaries the pool holds after the call (0: every
// one given back) and made during the loop (0: the pool's are reused).
#include <benchmark/benchmark.h>

#include "Runtime/GfxDevice/GpuProgram.h"

#include <gc/gc.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Benchmarks/Support/AllocationCounters.h"
#include "Game/Effects/BlurEffect.h"
#include "Game/Effects/VignetteAberrationEffect.h"
#include "Benchmarks/Support/BakerShaderPrograms.h"
#include "Benchmarks/Support/GLESDrawBenchmark.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"
#include "Tests/Support/BakerFolderShader.h"
#include "Tools/OndrelAssetBaker/ShaderBaker.h"

namespace ImageEffectBenchmarkDetail
{
namespace OE = OndrelEngine;
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

::Shader* Bake(const char* file)
{
    return BakerShaderPrograms::Bake(file);
}

template <class T>
mr::Ref<T> Wrap(Object& object)
{
    return mr::Ref<T>::FromObject(static_cast<mr::Object*>(Scripting::GetOrCreateWrapperForObject(&object)));
}

// The device, the shader map with the built-in copy, the effects on their objects, a source and a
// destination render texture, and the raw GL copy's own texture, program and framebuffer.
struct EffectWorld
{
    ConsoleCapture quiet;
    GLESDrawBenchmark::Device gles{kWidth};
    ScriptHarness::Harness harness{{"Game.dll"}};
    mr::Ref<Brelloq::BlurEffect> blur;
    mr::Ref<Brelloq::VignetteAberrationEffect> vignette;
    mr::Ref<OE::RenderTexture> source, destination;
    GLuint rawTexture = 0, rawTarget = 0, rawFramebuffer = 0, rawProgram = 0, rawBuffer = 0;
    bool ready = false;

    EffectWorld()
    {
        if (gles.device == nullptr)
            return;
        if (GetPropertyNameRegistry() == nullptr)
            InitializePropertyNames(nullptr);
        if (GetSharedPassContext() == nullptr)
            InitSharedPassContext();
        StaticVertexFormat::InitializeAll();
        ScriptMapper* mapper = static_cast<ScriptMapper*>(Object::Produce(&ClassType::ScriptMapper, &ClassType::ScriptMapper, 0, kMemManager, kCreateObjectDefault));
        SetGameManager(4, mapper);
        ::Shader* copy = Bake("BlitCopy.shader");
        ::Shader* blurShader = Bake("Game-Blur.shader");
        ::Shader* vignetteShader = Bake("Game-Vignette.shader");
        ::Shader* cornerShader = Bake("Game-CornerBlur.shader");
        ::Shader* aberrationShader = Bake("Game-Aberration.shader");
        if (!copy || !blurShader || !vignetteShader || !cornerShader || !aberrationShader)
            return;
        mapper->GetShaderTable().m_ObjectToName.emplace(PPtr<::Shader>(copy), core::string(copy->GetName()));
        mapper->GetShaderTable().RebuildNameIndex();
        gles.device->BeginFrame();

        ::Texture2D* picture = static_cast<::Texture2D*>(Object::Produce(&ClassType::Texture2D, &ClassType::Texture2D, 0, kMemManager, kCreateObjectDefault));
        picture->InitTexture(kWidth, kHeight, kTexFormatRGBA32, 0, 1, -1, 0, kTexDim2D);
        const std::vector<uint8_t> texels = GLESDrawBenchmark::CheckerTexels(kWidth, kHeight, 32);
        picture->SetPixels32(0, reinterpret_cast<const ColorRGBA32*>(texels.data()), kWidth * kHeight);
        picture->Apply(false, false);
        source = Target();
        destination = Target();
        OE::Graphics::Blit(Wrap<OE::Texture>(*picture), source);

        GameObject& blurCamera = harness.NewGameObject("blurCamera");
        blur = Add<Brelloq::BlurEffect>(blurCamera);
        blur->blurShader = Wrap<OE::Shader>(*blurShader);
        GameObject& vignetteCamera = harness.NewGameObject("vignetteCamera");
        vignette = Add<Brelloq::VignetteAberrationEffect>(vignetteCamera);
        vignette->vignetteShader = Wrap<OE::Shader>(*vignetteShader);
        vignette->cornerBlurShader = Wrap<OE::Shader>(*cornerShader);
        vignette->aberrationShader = Wrap<OE::Shader>(*aberrationShader);
        vignette->cornerBlur = 0.5f;
        vignette->aberrationStyle = Brelloq::AberrationStyle::Full;
        harness.Step(1.0f / 60.0f);
        ready = blur->get_enabled() && vignette->get_enabled() && MakeRawCopy(texels);
        if (!ready)
            std::fprintf(stderr, "the image effects cannot run on this device\n");
    }

    template <class T>
    mr::Ref<T> Add(GameObject& owner)
    {
        MonoBehaviour* script = harness.AddScript<T>(owner);
        return mr::Ref<T>::FromObject(static_cast<mr::Object*>(script->GetInstance()));
    }
    mr::Ref<OE::RenderTexture> Target()
    {
        ::RenderTexture* target = ::RenderTexture::CreateFromCode(0);
        target->SetWidth(kWidth);
        target->SetHeight(kHeight);
        target->SetColorFormat(0);
        target->Create();
        return Wrap<OE::RenderTexture>(*target);
    }
    GLEntryPointsGLES& gl() { return gles.device->GetWrapper().gl; }

    GLuint Compile(GLenum kind, const char* text)
    {
        const GLuint shader = gl().glCreateShader(kind);
        gl().glShaderSource(shader, 1, &text, nullptr);
        gl().glCompileShader(shader);
        return shader;
    }
    // The plainest copy: a texture of the same picture drawn over a framebuffer's texture as one
    // quad (two triangles in a vertex buffer) with a pass-through program.
    bool MakeRawCopy(const std::vector<uint8_t>& texels)
    {
        const char* vertex = "attribute vec2 position;\nvarying vec2 uv;\nvoid main() { uv = position; gl_Position = vec4(position * 2.0 - 1.0, 0.0, 1.0); }\n";
        const char* fragment = "precision mediump float;\nuniform sampler2D picture;\nvarying vec2 uv;\nvoid main() { gl_FragColor = texture2D(picture, uv); }\n";
        rawProgram = gl().glCreateProgram();
        gl().glAttachShader(rawProgram, Compile(GL_VERTEX_SHADER, vertex));
        gl().glAttachShader(rawProgram, Compile(GL_FRAGMENT_SHADER, fragment));
        gl().glBindAttribLocation(rawProgram, 0, "position");
        gl().glLinkProgram(rawProgram);
        GLint linked = 0;
        gl().glGetProgramiv(rawProgram, GL_LINK_STATUS, &linked);
        const bool complete = GLESDrawBenchmark::MakeCopyTargets(gl(), kWidth, kHeight, texels.data(), rawTexture, rawTarget, rawFramebuffer);
        const float quad[12] = {0, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 1};
        gl().glGenBuffers(1, &rawBuffer);
        gl().glBindBuffer(GL_ARRAY_BUFFER, rawBuffer);
        gl().glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        gl().glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl().glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gles.device->InvalidateState();
        if (!complete || !linked)
            return false;
        // The copy must have drawn the picture: its centre texel read back from the target.
        RawCopy();
        uint8_t centre[4] = {};
        gl().glBindFramebuffer(GL_FRAMEBUFFER, rawFramebuffer);
        gl().glReadPixels(kWidth / 2 + 8, kHeight / 2 + 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centre);
        gl().glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gles.device->InvalidateState();
        const uint8_t* expected = &texels[(static_cast<size_t>(kHeight / 2 + 8) * kWidth + kWidth / 2 + 8) * 4u];
        if (centre[0] != expected[0] || centre[2] != expected[2])
        {
            std::fprintf(stderr, "the raw copy drew %d %d %d, not %d %d %d\n", centre[0], centre[1], centre[2], expected[0], expected[1], expected[2]);
            return false;
        }
        return true;
    }
    void RawCopy()
    {
        gl().glBindFramebuffer(GL_FRAMEBUFFER, rawFramebuffer);
        gl().glDisable(GL_SCISSOR_TEST);
        gl().glDisable(GL_DEPTH_TEST);
        gl().glDisable(GL_CULL_FACE);
        gl().glDisable(GL_BLEND);
        gl().glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl().glViewport(0, 0, kWidth, kHeight);
        gl().glUseProgram(rawProgram);
        gl().glActiveTexture(GL_TEXTURE0);
        gl().glBindTexture(GL_TEXTURE_2D, rawTexture);
        gl().glUniform1i(gl().glGetUniformLocation(rawProgram, "picture"), 0);
        gl().glBindBuffer(GL_ARRAY_BUFFER, rawBuffer);
        gl().glEnableVertexAttribArray(0);
        gl().glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        gl().glDrawArrays(GL_TRIANGLES, 0, 6);
        gl().glFinish();
    }
};

EffectWorld& World()
{
    static EffectWorld* world = new EffectWorld(); // kept to the end: the device outlives every case
    return *world;
}

// A frame's end, as the player makes one after its cameras: the device ends its frame and the
// dynamic buffers turn to the next one, so the chunks the frame's blits drew from are used again.
void EndFrame(EffectWorld& world)
{
    world.gles.device->EndFrame();
    world.gles.device->AdvanceDynamicVBOFrame(DynamicVBO::AdvanceMainThreadFrame());
    world.gles.device->BeginFrame();
}

template <class Call>
void RunEffect(benchmark::State& state, Call call)
{
    EffectWorld& world = World();
    if (!world.ready)
    {
        state.SkipWithError("the image effects cannot run on this device");
        return;
    }
    world.gles.device->InvalidateState();
    for (int i = 0; i < 3; ++i) // warm-up: materials, programs and pooled temporaries made
    {
        call(world);
        world.gl().glFinish();
        EndFrame(world);
    }
    const size_t gcBefore = GC_get_total_bytes();
    const int64_t engineBefore = EngineAllocations();
    const int32_t createdBefore = GetRenderBufferManager().GetCreatedCount();
    for (auto _ : state)
    {
        call(world);
        world.gl().glFinish();
        EndFrame(world);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["gc_bytes_per_frame"] = static_cast<double>(GC_get_total_bytes() - gcBefore) / iterations;
    state.counters["engine_allocs_left"] = static_cast<double>(EngineAllocations() - engineBefore);
    state.counters["temporaries_held"] = static_cast<double>(GetRenderBufferManager().GetTakenCount());
    state.counters["temporaries_made"] = static_cast<double>(GetRenderBufferManager().GetCreatedCount() - createdBefore);
}

void BM_BlurEffect_Engine(benchmark::State& state)
{
    RunEffect(state, [](EffectWorld& world) { world.blur->OnRenderImage(world.source, world.destination); });
}
BENCHMARK(BM_BlurEffect_Engine)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_VignetteCornerBlurFullAberration_Engine(benchmark::State& state)
{
    RunEffect(state, [](EffectWorld& world) { world.vignette->OnRenderImage(world.source, world.destination); });
}
BENCHMARK(BM_VignetteCornerBlurFullAberration_Engine)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Baseline of both: one full-resolution textured-quad copy through raw GL ES.
void RawGLESQuadCopy(benchmark::State& state)
{
    EffectWorld& world = World();
    if (!world.ready)
    {
        state.SkipWithError("the image effects cannot run on this device");
        return;
    }
    for (int i = 0; i < 3; ++i)
        world.RawCopy();
    for (auto _ : state)
        world.RawCopy();
    world.gl().glBindFramebuffer(GL_FRAMEBUFFER, 0);
    world.gles.device->InvalidateState();
}
void BM_BlurEffect_BaselineRawQuadCopy(benchmark::State& state)
{
    RawGLESQuadCopy(state);
}
BENCHMARK(BM_BlurEffect_BaselineRawQuadCopy)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
void BM_VignetteCornerBlurFullAberration_BaselineRawQuadCopy(benchmark::State& state)
{
    RawGLESQuadCopy(state);
}
BENCHMARK(BM_VignetteCornerBlurFullAberration_BaselineRawQuadCopy)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
} // namespace ImageEffectBenchmarkDetail
