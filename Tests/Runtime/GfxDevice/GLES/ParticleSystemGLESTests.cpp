// Particle billboards drawn on Mesa: 64 particles at fixed positions, sizes, rolls and colours go
// through the particle geometry job (their quads and the shared quad indices) into a dynamic
// vertex buffer chunk, drawn (straight from the chunk, and through the particle render node's
// draw callback) with an unlit test program (vertex colour times a 2 x 2 checker)
// into a 128 x 128 target, against a golden picture and against the coverage an outside numpy
// reference computes from the corner formula. The same particles in the three sort modes are
// written in the order of their sort keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include <unistd.h>

#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/CameraCullingParameters.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderNodeQueuePreparation.h"
#include "Runtime/Camera/RendererSceneEntry.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/ParticleSystem/ParticleGeometryJob.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Tests/Runtime/GfxDevice/GLES/RendererGLESFixture.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/SourceDirectory.h"

namespace ParticleSystemGLESTestsDetail
{
using namespace RendererGLESTesting;

constexpr int kSize = 128;
constexpr size_t kCount = 64;

struct TestParticle
{
    float x, y, z, size, roll, age;
    uint32_t color;
};

// An 8 x 8 grid in clip space, every particle of its own size, roll, depth, age and colour.
std::vector<TestParticle> MakeParticles()
{
    static const uint32_t kPalette[8] = {0xFF3030FFu, 0xFF30FF30u, 0xFFFF3030u, 0xFF30FFFFu, 0xFFFFFF30u, 0xFFFF30FFu, 0xFFFFFFFFu, 0xFF80C0FFu};
    std::vector<TestParticle> out;
    for (size_t k = 0; k < kCount; ++k)
    {
        TestParticle p;
        p.x = -0.875f + 0.25f * static_cast<float>(k % 8);
        p.y = -0.875f + 0.25f * static_cast<float>(k / 8);
        p.z = -0.1f - 0.8f * static_cast<float>((k * 37) % 64) / 64.0f;
        p.size = 0.16f + 0.015f * static_cast<float>(k % 7);
        p.roll = 0.2f * static_cast<float>(k);
        p.age = static_cast<float>((k * 13) % 90);
        p.color = kPalette[k % 8];
        out.push_back(p);
    }
    return out;
}

// One pass drawing the vertex colour times _MainTex.
ShaderAssetWriter::Bytes ParticleShaderBytes()
{
    namespace A = ShaderAssetWriter;
    namespace W = SubProgramEntryWriter;
    W::Entry vertex;
    vertex.programType = static_cast<uint32_t>(kES2ProgramType);
    vertex.code = GfxDeviceGLESTesting::ReadGLESTestText("VertexColorTexture100.glsl");
    W::Entry fragment;
    fragment.programType = static_cast<uint32_t>(kES2ProgramType);
    A::StoredShader stored;
    stored.assetName = "ParticleUnlit";
    stored.form = A::MakeForm("Tests/ParticleUnlit", {A::MakeSubShader({A::MakePass("PARTICLES", {A::Variant{kES2ProgramType, 0, 1}})})});
    SerializedProperty texture;
    texture.m_Name = "_MainTex";
    texture.m_Type = kSerializedPropertyTexture;
    stored.form.m_PropInfo.m_Props.push_back(texture);
    stored.table = A::MakeTable({A::Slice{5, W::WriteProgramData({W::Write(vertex), W::Write(fragment)})}});
    return A::Write(stored);
}

class ParticleSystemGLESMesa : public RendererGLESMesa
{
protected:
    void StartRenderers() override {}
    void StopRenderers() override {}

    // Storage and modules allocated as a particle system allocates them, so that the job's last
    // release frees them.
    void MakeStorage(const std::vector<TestParticle>& particles)
    {
        void* memory = AllocateMemory(sizeof(ParticleSystemParticles), 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
        m_Particles = new (memory) ParticleSystemParticles(kMemDefault);
        m_Modules = ParticleSystemModules::Create(kMemDefault);
        ParticleSystemParticles& p = *m_Particles;
        p.Reserve(particles.size());
        p.Resize(particles.size());
        for (size_t i = 0; i < particles.size(); ++i)
        {
            const TestParticle& t = particles[i];
            p.position[0][i] = t.x;
            p.position[1][i] = t.y;
            p.position[2][i] = t.z;
            for (int k = 0; k < 3; ++k)
                p.velocity[k][i] = p.animatedVelocity[k][i] = 0.0f;
            p.rotation[2][i] = t.roll;
            p.startSize[0][i] = t.size;
            p.color[i] = t.color;
            p.randomSeed[i] = static_cast<uint32_t>(i * 7919 + 1);
            p.agePercent[i] = t.age;
            p.invStartLifetime[i] = 0.5f;
        }
    }
    void ReleaseStorage()
    {
        ParticleSystem::ReleaseParticleData(m_Particles, m_Modules, kMemDefault);
        m_Particles = nullptr;
        m_Modules = nullptr;
    }
    void DrawBillboards(bool throughNode, std::vector<TestParticle>& particles, std::vector<uint8_t>& drawn, int sortMode = kParticleSortNone);
    // The unlit particle material over a 2 x 2 checker of white and grey; null when the shader
    // does not load.
    Material* MakeParticleMaterial()
    {
        Texture2D* checker = Own(static_cast<Texture2D*>(Object::Produce(&ClassType::Texture2D, &ClassType::Texture2D, 0, kMemManager, kCreateObjectDefault)));
        EXPECT_TRUE(checker->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, -1, 0, kTexDim2D));
        const ColorRGBA32 texels[4] = {{255, 255, 255, 255}, {128, 128, 128, 255}, {128, 128, 128, 255}, {255, 255, 255, 255}};
        checker->SetPixels32(0, texels, 4);
        checker->Apply(false, false);
        const std::string path = m_Folder->WriteFile("particles.shader", {{1, ParticleShaderBytes()}});
        if (!m_Folder->Load(path))
            return nullptr;
        Shader* shader = m_Folder->Find(path, 1);
        if (shader == nullptr)
            return nullptr;
        Material* material = Own(Material::CreateMaterial(shader, 0));
        material->SetTexture(MakePropertyNameNow("_MainTex"), checker);
        return material;
    }
    // The job record of the system: identity camera (right +x, up +y), no size limits.
    void FillJobData(ParticleRenderJobData& data, ParticleSystemRenderer& renderer, int sortMode)
    {
        renderer.SetSortMode(static_cast<uint16_t>(sortMode));
        data.settings.CopyFrom(renderer);
        Matrix4x4f identity;
        identity.SetIdentity();
        data.params.SetMatrices(identity, identity, identity);
        data.params.depthPlane[2] = 1.0f;
        data.params.orthoMax = -1.0f;
        data.particles = m_Particles;
        data.modules = m_Modules;
        data.label = kMemDefault;
        m_Particles->AddReference();
    }

    ParticleSystemParticles* m_Particles = nullptr;
    ParticleSystemModules* m_Modules = nullptr;
};

// The 64 billboards (MakeParticles unless `particles` holds others) through the geometry job into
// one chunk, drawn straight from the chunk or through the particle render node's draw callback;
// the pixels read back into `drawn`.
void ParticleSystemGLESMesa::DrawBillboards(bool throughNode, std::vector<TestParticle>& particles, std::vector<uint8_t>& drawn, int sortMode)
{
    Material* material = MakeParticleMaterial();
    ASSERT_NE(material, nullptr);

    ParticleSystemRenderer* renderer = Own(static_cast<ParticleSystemRenderer*>(
        Object::Produce(&ClassType::ParticleSystemRenderer, &ClassType::ParticleSystemRenderer, 0, kMemManager, kCreateObjectDefault)));
    renderer->UpdateVertexLayout();
    ASSERT_EQ(renderer->GetVertexStride(), 36);
    MeshVertexFormat* format = renderer->GetRenderData().vertexFormat;
    ASSERT_NE(format, nullptr);

    if (particles.empty())
        particles = MakeParticles();
    MakeStorage(particles);
    RenderTexture* target = Own(RenderTexture::CreateFromCode(0));
    target->SetWidth(kSize);
    target->SetHeight(kSize);
    ASSERT_TRUE(target->Create());

    device->BeginFrame();
    ShaderPassContext context(kMemTempAlloc);
    ASSERT_TRUE(RenderTexture::SetActive(target));
    GraphicsHelper::Clear(GraphicsHelper::kClearColor | GraphicsHelper::kClearDepth, ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f), 1.0f, 0, context);
    device->SetViewMatrix(MathConstants::Identity4x4());
    device->SetProjectionMatrix(MathConstants::Identity4x4());
    device->UpdateViewProjectionMatrix();
    device->SetWorldMatrix(MathConstants::Identity4x4());
    const int32_t channels = material->SetPass(0, context, 0);
    ASSERT_NE(channels, -1);

    // Job 0 writes the quads, job 1 the shared quad indices.
    DynamicVBOJobRecord records[2];
    records[0].vertexCount = kCount * 4;
    records[0].vertexStride = 36;
    records[0].indexStride = 2;
    records[1].vertexStride = 36;
    records[1].indexCount = kCount * 6;
    records[1].indexStride = 2;
    ParticleRenderJobData data[2];
    FillJobData(data[0], *renderer, sortMode);
    ParticleGeometryJobBatch batch{records, data, 2};
    DynamicVBOChunkHandle chunk;
    device->ScheduleDynamicVBOGeometryJobs(&ParticleGeometryJob, nullptr, nullptr, &batch, records, 2, kPrimitiveTriangles, &chunk);
    ASSERT_FALSE(chunk.IsEmpty());
    if (!throughNode)
        device->GetDynamicVBO().DrawChunk(chunk, static_cast<uint32_t>(channels), format->GetAvailableChannels(),
            format->GetVertexDeclaration(static_cast<uint32_t>(channels), nullptr, false), nullptr, 0);
    else
    {
        // What the preparation hands the node: the chunk, the renderer's ranges and its layout.
        ParticleRenderData& rd = renderer->GetRenderData();
        rd.chunk = chunk;
        rd.vertexByteOffset = 0;
        rd.indexByteOffset = 0;
        rd.particleCount = static_cast<uint32_t>(kCount);
        rd.vertexStride = renderer->GetVertexStride();
        RenderNodeQueue queue(kMemTempAlloc);
        queue.Reserve(1);
        queue.SetSize(1);
        RenderNode& node = queue.GetNode(0);
        std::memset(static_cast<void*>(&node), 0, sizeof(RenderNode));
        renderer->CompleteRenderNode(node, static_cast<ParticleRenderNodeData*>(queue.GetLinearBuffer().Allocate(sizeof(ParticleRenderNodeData))));
        node.drawCallback(queue, 0, &channels, 0);
    }
    drawn.assign(size_t(kSize) * kSize * 4, 0);
    ImageRef image(kSize, kSize, kSize * 4, kTexFormatRGBA32, drawn.data());
    ASSERT_TRUE(device->ReadbackImage(image, RectInt{0, 0, kSize, kSize}, 0, 0));
    RenderTexture::SetActive(nullptr);
    device->EndFrame();
    EXPECT_TRUE(device->GetWrapper().CheckErrors("particles", __FILE__, __LINE__));
    EXPECT_EQ(data[0].particles, nullptr) << "the job dropped its reference";
}

TEST_F(ParticleSystemGLESMesa, BillboardsFromTheGeometryJobMatchTheGoldenAndTheCornerReference)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    std::vector<TestParticle> particles;
    std::vector<uint8_t> drawn;
    DrawBillboards(false, particles, drawn);
    if (HasFatalFailure())
        return;
    // The golden: every channel within 2 but for at most 0.5 % of the pixels.
    const GoldenImage::Comparison result =
        GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/ParticleSystem"), "Billboards", kSize, kSize, drawn.data(), {2, 255, 5});
    EXPECT_TRUE(result.matches) << result.message;

    // Coverage against the numpy corner formula, edge pixels apart.
    char folder[] = "/tmp/ondrel-particles-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string input = std::string(folder) + "/particles.txt", output = std::string(folder) + "/coverage.txt";
    {
        std::ofstream out(input);
        for (const TestParticle& p : particles)
            out << p.x << ' ' << p.y << ' ' << p.size << ' ' << p.roll << '\n';
    }
    const std::string script = TestSupport::SourcePath("Tests/Runtime/GfxDevice/GLES/ParticleBillboardsReference.py");
    const std::string command = "/usr/bin/python3 '" + script + "' '" + input + "' " + std::to_string(kSize) + " > '" + output + "'";
    if (std::system("/usr/bin/python3 -c 'import numpy' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-numpy is not installed";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(output);
    std::string row;
    int rows = 0;
    size_t disagreements = 0, covered = 0;
    for (; std::getline(in, row) && rows < kSize; ++rows)
    {
        ASSERT_EQ(row.size(), size_t(kSize));
        for (int col = 0; col < kSize; ++col)
        {
            if (row[col] == 'e')
                continue;
            const uint8_t* pixel = &drawn[(size_t(rows) * kSize + col) * 4];
            const bool drawnCovered = std::abs(int(pixel[0]) - 26) > 8 || std::abs(int(pixel[1]) - 26) > 8 || std::abs(int(pixel[2]) - 26) > 8;
            covered += row[col] == '1';
            disagreements += drawnCovered != (row[col] == '1');
        }
    }
    EXPECT_EQ(rows, kSize);
    EXPECT_GT(covered, size_t(kSize) * kSize / 4) << "the quads cover a good part of the target";
    EXPECT_EQ(disagreements, 0u);
    std::remove(input.c_str());
    std::remove(output.c_str());
    ::rmdir(folder);
    ReleaseStorage();
}

TEST_F(ParticleSystemGLESMesa, TheRenderNodeDrawsTheSameBillboards)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    std::vector<TestParticle> particles;
    std::vector<uint8_t> drawn;
    DrawBillboards(true, particles, drawn);
    if (HasFatalFailure())
        return;
    const GoldenImage::Comparison result =
        GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/ParticleSystem"), "Billboards", kSize, kSize, drawn.data(), {2, 255, 5});
    EXPECT_TRUE(result.matches) << result.message;
    ReleaseStorage();
}

TEST_F(ParticleSystemGLESMesa, SortModesWriteTheQuadsInTheOrderOfTheirKeys)
{
    // The renderer class's factory comes with the device start-up, which this case otherwise
    // took from an earlier case of its program.
    ONDREL_EXPECT_GL_CONTEXT(Start());
    ParticleSystemRenderer* renderer = static_cast<ParticleSystemRenderer*>(
        Object::Produce(&ClassType::ParticleSystemRenderer, &ClassType::ParticleSystemRenderer, 0, kMemManager, kCreateObjectDefault));
    renderer->UpdateVertexLayout();
    const std::vector<TestParticle> particles = MakeParticles();
    MakeStorage(particles);
    struct Vertex
    {
        float position[3];
        float normal[3];
        uint32_t color;
        float uv[2];
    };
    for (int mode : {kParticleSortByDistance, kParticleSortOldestInFront, kParticleSortYoungestInFront})
    {
        // The sort table: distance keys farthest first; remaining lifetime largest first for the
        // oldest in front, smallest first for the youngest.
        std::vector<size_t> order(kCount);
        std::iota(order.begin(), order.end(), size_t(0));
        auto remaining = [&](size_t i) { return (100.0f - particles[i].age) / 0.5f; };
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            if (mode == kParticleSortByDistance)
                return particles[a].z < particles[b].z;
            if (mode == kParticleSortOldestInFront)
                return remaining(a) > remaining(b);
            return remaining(a) < remaining(b);
        });
        std::vector<Vertex> out(kCount * 4);
        DynamicVBOJobRecord record;
        record.vertexWritePointer = out.data();
        record.vertexCount = static_cast<uint32_t>(out.size());
        ParticleRenderJobData data;
        FillJobData(data, *renderer, mode);
        ParticleGeometryJobBatch batch{&record, &data, 1};
        ParticleGeometryJob(&batch, 0);
        for (size_t q = 0; q < kCount; ++q)
        {
            const float cx = (out[q * 4].position[0] + out[q * 4 + 2].position[0]) * 0.5f;
            const float cy = (out[q * 4].position[1] + out[q * 4 + 2].position[1]) * 0.5f;
            EXPECT_NEAR(cx, particles[order[q]].x, 1e-4f) << "mode " << mode << " quad " << q;
            EXPECT_NEAR(cy, particles[order[q]].y, 1e-4f) << "mode " << mode << " quad " << q;
        }
    }
    ReleaseStorage();
    DestroyObjectHighLevel(renderer, true);
}
TEST_F(ParticleSystemGLESMesa, SortModesDrawInTheOrderOfTheSortTable)
{
    // The pass draws without a depth test, so where quads overlap the one drawn last shows. Per
    // mode: the picture matches its golden, and every pixel well inside two quads of different
    // colours shows the colour of the one the sort table puts later.
    ONDREL_EXPECT_GL_CONTEXT(Start());
    // The palette's colours by their channels over the brightest one (the checker scales all).
    static const float kRatios[8][3] = {{1, 0.188f, 0.188f}, {0.188f, 1, 0.188f}, {0.188f, 0.188f, 1}, {1, 1, 0.188f},
        {0.188f, 1, 1}, {1, 0.188f, 1}, {1, 1, 1}, {1, 0.753f, 0.502f}};
    for (int mode : {kParticleSortByDistance, kParticleSortOldestInFront, kParticleSortYoungestInFront})
    {
        // Larger quads, so that neighbours overlap well; the colours turn along the rows too, so
        // that the quads above and below differ in colour.
        std::vector<TestParticle> particles = MakeParticles();
        for (size_t k = 0; k < kCount; ++k)
        {
            particles[k].color = particles[(k + k / 8) % 8].color;
            particles[k].size *= 1.6f;
        }
        std::vector<uint8_t> drawn;
        DrawBillboards(false, particles, drawn, mode);
        if (HasFatalFailure())
            return;
        const std::string name = "BillboardsSortMode" + std::to_string(mode);
        const GoldenImage::Comparison result =
            GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/ParticleSystem"), name.c_str(), kSize, kSize, drawn.data(), {2, 255, 5});
        EXPECT_TRUE(result.matches) << result.message;

        // Draw positions from the sort table: distance farthest first; remaining lifetime
        // largest first for the oldest in front, smallest first for the youngest.
        std::vector<size_t> order(kCount);
        std::iota(order.begin(), order.end(), size_t(0));
        auto remaining = [&](size_t i) { return (100.0f - particles[i].age) / 0.5f; };
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            if (mode == kParticleSortByDistance)
                return particles[a].z < particles[b].z;
            if (mode == kParticleSortOldestInFront)
                return remaining(a) > remaining(b);
            return remaining(a) < remaining(b);
        });
        const float pixel = 2.0f / kSize;
        size_t decisive = 0, wrong = 0;
        for (int row = 0; row < kSize; ++row)
            for (int col = 0; col < kSize; ++col)
            {
                const float px = (col + 0.5f) * pixel - 1.0f, py = (row + 0.5f) * pixel - 1.0f;
                int top = -1;
                bool ambiguous = false, mixed = false;
                for (size_t q = 0; q < kCount; ++q)
                {
                    const TestParticle& t = particles[order[q]];
                    const float c = std::cos(t.roll), n = std::sin(t.roll);
                    const float dx = px - t.x, dy = py - t.y;
                    const float distance = std::max(std::fabs(dx * c - dy * n), std::fabs(dx * n + dy * c)) - t.size * 0.5f;
                    if (std::fabs(distance) <= pixel)
                        ambiguous = true;
                    if (distance < 0.0f)
                    {
                        mixed = mixed || (top >= 0 && particles[order[size_t(top)]].color != t.color);
                        top = static_cast<int>(q);
                    }
                }
                if (top < 0 || ambiguous || !mixed)
                    continue;
                ++decisive;
                const uint8_t* at = &drawn[(size_t(row) * kSize + col) * 4];
                const float brightest = static_cast<float>(std::max({at[0], at[1], at[2]}));
                const size_t expected = (order[size_t(top)] + order[size_t(top)] / 8) % 8;
                bool match = brightest > 0.0f;
                for (int k = 0; k < 3 && match; ++k)
                    match = std::fabs(static_cast<float>(at[k]) / brightest - kRatios[expected][k]) < 0.08f;
                wrong += match ? 0 : 1;
            }
        EXPECT_GT(decisive, 500u) << "mode " << mode << ": overlaps of different colours to judge by";
        EXPECT_EQ(wrong, 0u) << "mode " << mode << " of " << decisive << " judged pixels";
        ReleaseStorage();
    }
}

// A particle system as a scene holds it: its stored form read into a new component on a game
// object with a particle renderer, played and stepped, then prepared and drawn through the
// renderer's render node as a camera's render would.
class ParticleSceneGLESMesa : public ParticleSystemGLESMesa
{
protected:
    void StartRenderers() override
    {
        ParticleSystem::InitializeClass();
        ParticleSystemRenderer::InitializeClass();
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
    }
    void StopRenderers() override
    {
        if (ParticleSystemManager* manager = GetParticleSystemManager())
            manager->SyncRenderJobs();
        SetIsWorldPlaying(m_WasPlaying);
        ParticleSystemRenderer::CleanupClass();
        ParticleSystem::CleanupClass();
    }
    bool m_WasPlaying = false;
};

// The component as a stored root node.
struct StoredParticleSystem
{
    ParticleSystem* system;
    static const char* GetTypeString() { return "ParticleSystem"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        system->Transfer(transfer);
    }
};

// Embers on a ring of 0.3 m in the x-y plane moving outwards, 120 a second for 1.25 s each, with a
// fixed seed: white to red over their lives, growing from nothing to 0.3 m, drifting in the 3D
// curl noise.
void DescribeEmbers(ParticleSystem& system)
{
    ParticleSystemMainSettings& s = system.GetMainSettings();
    s.playOnAwake = false;
    s.autoRandomSeed = false;
    s.randomSeed = 11;
    ParticleSystemModules& m = system.GetModules();
    m.initial.startLifetime.Reset(kMinMaxCurveConstant, 1.25f);
    m.initial.startSpeed.Reset(kMinMaxCurveConstant, 0.4f);
    m.initial.startSize.Reset(kMinMaxCurveConstant, 0.3f);
    m.emission.rateOverTime.Reset(kMinMaxCurveConstant, 120.0f);
    m.shape.enabled = true;
    m.shape.type = kShapeCircle;
    m.shape.radius.value = 0.3f;
    m.shape.radiusThickness = 0.0f;
    m.color.enabled = true;
    Gradient& gradient = *m.color.gradient.GetMaxGradient();
    const GradientColorKey keys[2] = {{ColorRGBAf(1, 1, 1, 1), 0.0f}, {ColorRGBAf(1, 0, 0, 1), 1.0f}};
    gradient.SetColorKeys(keys, 2);
    m.size.enabled = true; // the stored default: a ramp from 0 to 1 over the life
    m.noise.enabled = true;
    m.noise.quality = 2;
    m.noise.frequency = 1.5f;
    m.noise.strength.Reset(kMinMaxCurveConstant, 0.8f);
}

TEST_F(ParticleSceneGLESMesa, AStoredSystemWithColourSizeAndNoiseDrawsItsGoldenAfterSixtySteps)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    Material* material = MakeParticleMaterial();
    ASSERT_NE(material, nullptr);

    ParticleSystem* source = Own(static_cast<ParticleSystem*>(
        Object::Produce(&ClassType::ParticleSystem, &ClassType::ParticleSystem, 0, kMemManager, kCreateObjectDefault)));
    DescribeEmbers(*source);
    StoredParticleSystem sourceRoot{source};
    const StoredObject stored = Store(sourceRoot);

    GameObject* go = CreateGameObjectWithComponentsAndFlags("Embers", 0, true, "Transform", "ParticleSystemRenderer", static_cast<const char*>(nullptr));
    ASSERT_NE(go, nullptr);
    m_Owned.push_back(go->GetInstanceID());
    ParticleSystem* system = static_cast<ParticleSystem*>(
        Object::Produce(&ClassType::ParticleSystem, &ClassType::ParticleSystem, 0, kMemManager, kCreateObjectDefault));
    system->GetMainSettings().playOnAwake = false;
    StoredParticleSystem root{system};
    CheckedRead(stored.tree, stored.bytes, root);
    go->AddComponentInternal(system);
    system->CheckConsistency();
    system->AfterLoad(3);
    const ParticleSystemModules& m = system->GetModules();
    ASSERT_TRUE(m.color.enabled && m.size.enabled && m.noise.enabled);
    ASSERT_EQ(m.noise.quality, 2);
    ASSERT_EQ(m.noise.strength.scalar, 0.8f);
    system->Play(true);
    for (int step = 0; step < 60; ++step)
        system->UpdateNow(0, 1.0f / 60.0f);
    ASSERT_GT(system->GetParticleCount(), 100u);
    ASSERT_LT(system->GetParticleCount(), 130u) << "one second of 120 a second, none dead yet";

    ParticleSystemRenderer* renderer = static_cast<ParticleSystemRenderer*>(go->QueryComponentByType(ClassType::ParticleSystemRenderer));
    ASSERT_NE(renderer, nullptr);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(material->GetInstanceID(), 0);
    RenderTexture* target = Own(RenderTexture::CreateFromCode(0));
    target->SetWidth(kSize);
    target->SetHeight(kSize);
    ASSERT_TRUE(target->Create());

    device->BeginFrame();
    ShaderPassContext context(kMemTempAlloc);
    ASSERT_TRUE(RenderTexture::SetActive(target));
    GraphicsHelper::Clear(GraphicsHelper::kClearColor | GraphicsHelper::kClearDepth, ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f), 1.0f, 0, context);
    // The camera looks along the z axis at the ring; the picture spans 2.4 m.
    Matrix4x4f projection;
    projection.SetScale(Vector3f(1.0f / 1.2f, 1.0f / 1.2f, 0.2f));
    device->SetViewMatrix(MathConstants::Identity4x4());
    device->SetProjectionMatrix(projection);
    device->UpdateViewProjectionMatrix();
    device->SetWorldMatrix(MathConstants::Identity4x4());
    const int32_t channels = material->SetPass(0, context, 0);
    ASSERT_NE(channels, -1);

    // The camera's preparation of its visible particle renderers (an orthographic camera of that
    // projection: particle size limits are shares of its view), then their nodes.
    CameraCullingParameters camera;
    camera.lodOrthographic = true;
    camera.lodOrthographicSize = 1.2f;
    camera.nearClip = -5.0f;
    camera.farClip = 5.0f;
    camera.standardProjection = projection;
    BaseRenderer* visible[1] = {renderer};
    EngineCallbackLists::Get().rendererTypeVisible[kRendererParticleSystem].Invoke(visible, 1, &camera, MathConstants::Identity4x4());
    ASSERT_EQ(renderer->GetRenderData().particleCount, system->GetParticleCount());
    RenderNodeQueue queue(kMemTempAlloc);
    queue.Reserve(1);
    queue.SetSize(1);
    RendererSceneEntry entry;
    entry.renderer = renderer;
    const int32_t indices[1] = {0};
    RenderNodePrepareContext prepare;
    prepare.nodes = queue.GetNodes();
    prepare.pageBuffer = &queue.GetLinearBuffer();
    prepare.sceneList = RendererCullData{&entry, nullptr, 1};
    prepare.visibleIndices = indices;
    prepare.end = 1;
    GetRenderNodeCallbacks(kRendererParticleSystem).mainThread(prepare);
    ASSERT_EQ(prepare.writeIndex, 1u);
    const RenderNode& node = queue.GetNode(0);
    node.drawCallback(queue, 0, &channels, 0);

    std::vector<uint8_t> drawn(size_t(kSize) * kSize * 4, 0);
    ImageRef image(kSize, kSize, kSize * 4, kTexFormatRGBA32, drawn.data());
    ASSERT_TRUE(device->ReadbackImage(image, RectInt{0, 0, kSize, kSize}, 0, 0));
    RenderTexture::SetActive(nullptr);
    device->EndFrame();
    EXPECT_TRUE(device->GetWrapper().CheckErrors("stored particles", __FILE__, __LINE__));

    // Every channel within 2 on 99.5 % of the pixels.
    const GoldenImage::Comparison result =
        GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/ParticleSystem"), "StoredEmbers", kSize, kSize, drawn.data(), {2, 255, 5});
    EXPECT_TRUE(result.matches) << result.message;
    // Young embers are still white where the checker is white, old ones have turned red.
    size_t whitish = 0, reddish = 0, covered = 0;
    for (size_t i = 0; i < size_t(kSize) * kSize; ++i)
    {
        const uint8_t* px = &drawn[i * 4];
        covered += px[0] != 26 || px[1] != 26 || px[2] != 26;
        whitish += px[0] > 200 && px[1] > 200 && px[2] > 200;
        reddish += px[0] > 100 && px[1] * 2 < px[0] && px[2] * 2 < px[0];
    }
    EXPECT_GT(covered, size_t(kSize) * kSize / 20);
    EXPECT_GT(whitish, 0u);
    EXPECT_GT(reddish, 0u);
}
} // namespace ParticleSystemGLESTestsDetail
