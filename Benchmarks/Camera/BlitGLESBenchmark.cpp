// The plain copy blit on the OpenGL ES device (Mesa llvmpipe, level 1): Blit of a 256 x 256
// texture into a 256 x 256 render texture through the baked built-in "Hidden/BlitCopy", against
// the same copy drawn through raw GL ES calls with the same program text (the copy shader's GLSL
// ES 1.00 source compiled as it is): one full-screen textured quad from a vertex buffer into a
// framebuffer's texture. Each iteration ends with glFinish, so the rasteriser's work is inside
// it; both sides end their frame the same way. CPU time of the process (the rasteriser runs on
// the calling thread).
#include <benchmark/benchmark.h>

#include "Runtime/GfxDevice/GpuProgram.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Benchmarks/Support/BakerShaderPrograms.h"
#include "Benchmarks/Support/GLESDrawBenchmark.h"
#include "Benchmarks/Support/RendererWorld.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/ImageEffects.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/BakerFolderShader.h"
#include "Tools/OndrelAssetBaker/ShaderBaker.h"

namespace BlitGLESBenchmarkDetail
{
constexpr int kSize = 256;

::Shader* Bake(const char* file)
{
    return BakerShaderPrograms::Bake(file);
}

// The device, the object classes, the shader map with the built-in copy, the engine's source texture and destination
// render texture, and the raw copy's own texture, framebuffer, program and vertex buffer.
struct BlitWorld
{
    ConsoleCapture quiet;
    GLESDrawBenchmark::Device gles{kSize};
    ShaderPassContext* context = nullptr;
    ::Texture2D* source = nullptr;
    ::RenderTexture* destination = nullptr;
    GLuint rawTexture = 0, rawTarget = 0, rawFramebuffer = 0, rawProgram = 0, rawBuffer = 0;
    GLint rawObjectToWorld = -1, rawMatrixVP = -1, rawMainTexST = -1, rawMainTex = -1;
    std::vector<uint8_t> texels = GLESDrawBenchmark::CheckerTexels(kSize, kSize, 16);
    bool ready = false;

    BlitWorld()
    {
        if (gles.device == nullptr)
            return;
        InitializeRendererWorld();
        if (GetPropertyNameRegistry() == nullptr)
            InitializePropertyNames(nullptr);
        if (GetSharedPassContext() == nullptr)
            InitSharedPassContext();
        context = GetSharedPassContext();
        StaticVertexFormat::InitializeAll();
        ScriptMapper* mapper = static_cast<ScriptMapper*>(Object::Produce(&ClassType::ScriptMapper, &ClassType::ScriptMapper, 0, kMemManager, kCreateObjectDefault));
        SetGameManager(4, mapper);
        ::Shader* copy = Bake("BlitCopy.shader");
        if (copy == nullptr)
            return;
        mapper->GetShaderTable().m_ObjectToName.emplace(PPtr<::Shader>(copy), core::string(copy->GetName()));
        mapper->GetShaderTable().RebuildNameIndex();
        gles.device->BeginFrame();

        source = static_cast<::Texture2D*>(Object::Produce(&ClassType::Texture2D, &ClassType::Texture2D, 0, kMemManager, kCreateObjectDefault));
        source->InitTexture(kSize, kSize, kTexFormatRGBA32, 0, 1, -1, 0, kTexDim2D);
        source->SetPixels32(0, reinterpret_cast<const ColorRGBA32*>(texels.data()), kSize * kSize);
        source->Apply(false, false);
        destination = ::RenderTexture::CreateFromCode(0);
        destination->SetWidth(kSize);
        destination->SetHeight(kSize);
        destination->SetColorFormat(0);
        destination->Create();
        ready = EngineCopyDraws() && MakeRawCopy();
        if (!ready)
            std::fprintf(stderr, "the blit cannot run on this device\n");
    }

    GLEntryPointsGLES& gl() { return gles.device->GetWrapper().gl; }

    void EngineCopy()
    {
        Blit(*context, source, destination, 0, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), false);
        gl().glFinish();
    }
    // The texel a little off the centre, read back from the bound framebuffer, against the source's.
    bool CentreMatches(const char* who)
    {
        uint8_t centre[4] = {};
        gl().glReadPixels(kSize / 2 + 8, kSize / 2 + 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centre);
        const uint8_t* expected = &texels[(static_cast<size_t>(kSize / 2 + 8) * kSize + kSize / 2 + 8) * 4u];
        if (centre[0] == expected[0] && centre[1] == expected[1] && centre[2] == expected[2])
            return true;
        std::fprintf(stderr, "the %s copy drew %d %d %d, not %d %d %d\n", who, centre[0], centre[1], centre[2], expected[0], expected[1], expected[2]);
        return false;
    }
    bool EngineCopyDraws()
    {
        EngineCopy();
        ::RenderTexture::SetActive(destination);
        const bool drawn = CentreMatches("engine");
        ::RenderTexture::SetActive(nullptr);
        return drawn;
    }

    // The copy shader's own program text, its two stages selected as the baker selects them.
    bool MakeRawCopy()
    {
        rawProgram = BakerShaderPrograms::RawProgram(gl(), "BlitCopy100.glsl", {{0, "in_POSITION0"}, {1, "in_TEXCOORD0"}});
        if (rawProgram == 0)
            return false;
        rawObjectToWorld = gl().glGetUniformLocation(rawProgram, "hlslcc_mtx4x4ondrel_ObjectToWorld");
        rawMatrixVP = gl().glGetUniformLocation(rawProgram, "hlslcc_mtx4x4ondrel_MatrixVP");
        rawMainTexST = gl().glGetUniformLocation(rawProgram, "_MainTex_ST");
        rawMainTex = gl().glGetUniformLocation(rawProgram, "_MainTex");
        const bool complete = GLESDrawBenchmark::MakeCopyTargets(gl(), kSize, kSize, texels.data(), rawTexture, rawTarget, rawFramebuffer);
        // Two triangles: position (x, y, z) and texture coordinate (u, v) of each corner.
        const float quad[30] = {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0, 1, 1};
        gl().glGenBuffers(1, &rawBuffer);
        gl().glBindBuffer(GL_ARRAY_BUFFER, rawBuffer);
        gl().glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        gl().glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl().glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gles.device->InvalidateState();
        if (!complete)
            return false;
        RawCopy();
        gl().glBindFramebuffer(GL_FRAMEBUFFER, rawFramebuffer);
        const bool drawn = CentreMatches("raw");
        gl().glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gles.device->InvalidateState();
        return drawn;
    }
    // The plainest copy with the same program: matrices that map the unit quad onto the target,
    // the texture transform of a plain copy, one draw.
    void RawCopy()
    {
        static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        static const float kUnitToClip[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
        gl().glBindFramebuffer(GL_FRAMEBUFFER, rawFramebuffer);
        gl().glDisable(GL_SCISSOR_TEST);
        gl().glDisable(GL_DEPTH_TEST);
        gl().glDisable(GL_CULL_FACE);
        gl().glDisable(GL_BLEND);
        gl().glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl().glViewport(0, 0, kSize, kSize);
        gl().glUseProgram(rawProgram);
        gl().glUniform4fv(rawObjectToWorld, 4, kIdentity);
        gl().glUniform4fv(rawMatrixVP, 4, kUnitToClip);
        static const float kPlainCopyST[4] = {1.0f, 1.0f, 0.0f, 0.0f};
        gl().glUniform4fv(rawMainTexST, 1, kPlainCopyST);
        gl().glActiveTexture(GL_TEXTURE0);
        gl().glBindTexture(GL_TEXTURE_2D, rawTexture);
        gl().glUniform1i(rawMainTex, 0);
        gl().glBindBuffer(GL_ARRAY_BUFFER, rawBuffer);
        gl().glEnableVertexAttribArray(0);
        gl().glEnableVertexAttribArray(1);
        gl().glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
        gl().glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<const void*>(3 * sizeof(float)));
        gl().glDrawArrays(GL_TRIANGLES, 0, 6);
        gl().glFinish();
    }
    // A frame's end, as the player makes one: the dynamic buffers the blit drew from turn over.
    void EndFrame()
    {
        gles.device->EndFrame();
        gles.device->AdvanceDynamicVBOFrame(DynamicVBO::AdvanceMainThreadFrame());
        gles.device->BeginFrame();
    }
};

BlitWorld& World()
{
    static BlitWorld* world = new BlitWorld(); // kept to the end: the device outlives every case
    return *world;
}

void BM_Blit256_Engine(benchmark::State& state)
{
    BlitWorld& world = World();
    if (!world.ready)
    {
        state.SkipWithError("the blit cannot run on this device");
        return;
    }
    world.gles.device->InvalidateState();
    for (int i = 0; i < 3; ++i) // warm-up: the material and its program made
    {
        world.EngineCopy();
        world.EndFrame();
    }
    for (auto _ : state)
    {
        world.EngineCopy();
        world.EndFrame();
    }
}
BENCHMARK(BM_Blit256_Engine)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_Blit256_Baseline(benchmark::State& state)
{
    BlitWorld& world = World();
    if (!world.ready)
    {
        state.SkipWithError("the blit cannot run on this device");
        return;
    }
    for (int i = 0; i < 3; ++i)
    {
        world.RawCopy();
        world.EndFrame();
    }
    for (auto _ : state)
    {
        world.RawCopy();
        world.EndFrame();
    }
    world.gl().glBindFramebuffer(GL_FRAMEBUFFER, 0);
    world.gles.device->InvalidateState();
}
BENCHMARK(BM_Blit256_Baseline)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();
} // namespace BlitGLESBenchmarkDetail
