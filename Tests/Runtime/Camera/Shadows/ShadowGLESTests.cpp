// Shadow maps drawn on the OpenGL ES device (Mesa): a unit cube above a plane, one directional
// light with hard shadows. The light's shadow map is made from the engine's header and
// projections, drawn with the shadow-caster program into a depth texture that compares, and the
// scene is drawn with a receiver program that samples it through the world-to-shadow matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Camera/Shadows/ShadowMapRendering.h"
#include "Runtime/Camera/Shadows/ShadowSetupJob.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Runtime/Camera/Shadows/ShadowTestSupport.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/SourceDirectory.h"

using namespace shadowtest;

namespace
{
constexpr int kFrameSize = 128;
constexpr int kShadowMapSize = 512;
constexpr int kDepth16 = 87;
constexpr uint32_t kShadowMapSurface = 0x8; // the depth texture samples with comparison

struct SceneVertex
{
    Vector3f position;
    Vector3f normal;
};

// A 10 × 10 plane at y = 0 and a unit cube whose bottom is 1 above it.
void MakeScene(std::vector<SceneVertex>& vertices, std::vector<uint16_t>& indices)
{
    const auto quad = [&](const Vector3f& centre, const Vector3f& u, const Vector3f& v, const Vector3f& n) {
        const uint16_t base = uint16_t(vertices.size());
        vertices.push_back({centre - u - v, n});
        vertices.push_back({centre + u - v, n});
        vertices.push_back({centre + u + v, n});
        vertices.push_back({centre - u + v, n});
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            indices.push_back(uint16_t(base + i));
    };
    quad(Vector3f(0, 0, 0), Vector3f(5, 0, 0), Vector3f(0, 0, 5), Vector3f(0, 1, 0));
    const Vector3f c(0, 1.5f, 0);
    const float h = 0.5f;
    quad(c + Vector3f(h, 0, 0), Vector3f(0, h, 0), Vector3f(0, 0, h), Vector3f(1, 0, 0));
    quad(c - Vector3f(h, 0, 0), Vector3f(0, h, 0), Vector3f(0, 0, h), Vector3f(-1, 0, 0));
    quad(c + Vector3f(0, h, 0), Vector3f(h, 0, 0), Vector3f(0, 0, h), Vector3f(0, 1, 0));
    quad(c - Vector3f(0, h, 0), Vector3f(h, 0, 0), Vector3f(0, 0, h), Vector3f(0, -1, 0));
    quad(c + Vector3f(0, 0, h), Vector3f(h, 0, 0), Vector3f(0, h, 0), Vector3f(0, 0, 1));
    quad(c - Vector3f(0, 0, h), Vector3f(h, 0, 0), Vector3f(0, h, 0), Vector3f(0, 0, -1));
}
constexpr uint32_t kPlaneIndexCount = 6;

// A light rotated 50° about x, then 30° about y: it shines down and away from the viewer.
Vector3f LightForward()
{
    const float x = 50.0f * 3.14159265f / 180.0f, y = 30.0f * 3.14159265f / 180.0f;
    return Vector3f(std::sin(y) * std::cos(x), -std::sin(x), std::cos(y) * std::cos(x));
}

class ShadowGLESMesa : public GfxDeviceGLESTesting::GfxDeviceGLESMesa
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESMesa::SetUp();
        SetMainThreadID();
        if (GetPropertyNameRegistry() == nullptr)
        {
            InitializePropertyNames(nullptr);
            m_MadeNames = true;
        }
    }
    void TearDown() override
    {
        if (device != nullptr)
        {
            for (Program* p : {&m_Caster, &m_Receiver})
            {
                if (p->program != nullptr)
                    device->DestroyGpuProgram(p->program);
                if (p->parameters != nullptr)
                    device->DestroyGpuProgramParameters(p->parameters);
            }
        }
        if (m_Installed)
            SetGfxDevice(m_Previous);
        GfxDeviceGLESMesa::TearDown();
        if (m_MadeNames)
            CleanupPropertyNames(nullptr);
    }
    struct Program
    {
        GpuProgram* program = nullptr;
        GpuProgramParameters* parameters = nullptr;
    };
    bool Load(const char* file, Program& out)
    {
        std::ifstream stream(TestSupport::SourcePath(std::string("Tests/Data/Shaders/GLES/") + file));
        std::stringstream text;
        text << stream.rdbuf();
        const std::string program = text.str();
        dynamic_array<uint8_t> source(kMemTempAlloc);
        source.assign(reinterpret_cast<const uint8_t*>(program.data()), reinterpret_cast<const uint8_t*>(program.data()) + program.size());
        GpuProgramCreateInfo info;
        out.program = device->CreateGpuProgram(GetGraphicsCaps().supportedGpuProgramTypes[0], source, info);
        out.parameters = info.resultParameters;
        return out.program != nullptr;
    }
    bool Start()
    {
        if (!StartDevice(kGfxRendererOpenGLES3x, kFrameSize, kFrameSize))
            return false;
        m_Previous = SetGfxDevice(device);
        m_Installed = true;
        // The ES device clips depth from -1 to 1, as the shadow matrices assume.
        EXPECT_TRUE(GetGraphicsCaps().usesOpenGLDepthRange);
        return Load("ShadowCaster300.glsl", m_Caster) && Load("ShadowReceiver300.glsl", m_Receiver);
    }
    void SetMatrix(const char* name, const Matrix4x4f& m)
    {
        int index = -1;
        ASSERT_TRUE(FindBuiltinMatrixParam(name, index)) << name;
        device->GetBuiltinParamValues().GetWritableMatrixParam(index) = m;
        device->GetBuiltinParamValues().SetChanged(true);
    }
    void SetVector(const char* name, const Vector4f& v)
    {
        int index = -1;
        ASSERT_TRUE(FindBuiltinVectorParam(name, index)) << name;
        device->GetBuiltinParamValues().GetWritableVectorParam(index) = BuiltinShaderVector{v.x, v.y, v.z, v.w};
        device->GetBuiltinParamValues().SetChanged(true);
    }
    // Binds the program with its built-ins as they are now, and draws the index range.
    void Draw(Program& p, uint32_t firstIndex, uint32_t indexCount)
    {
        GpuProgram* programs[kGfxShaderStageCount] = {};
        const GpuProgramParameters* blocks[kGfxShaderStageCount] = {};
        const uint8_t* values[kGfxShaderStageCount] = {};
        programs[kGlslStageVertex] = p.program;
        blocks[kGlslStageVertex] = p.parameters;
        dynamic_array<uint8_t> valueBuffer(kMemTempAlloc);
        p.parameters->PrepareValues(valueBuffer, nullptr, nullptr, nullptr, 0, nullptr);
        values[kGlslStageVertex] = valueBuffer.data();
        device->SetShadersThreadable(programs, blocks, values);
        if (m_ShadowTexture.m_ID != 0 && &p == &m_Receiver)
        {
            GfxTextureParam binding;
            binding.textureID = m_ShadowTexture;
            binding.bindPoint = 0;
            device->SetTextures(1, 1, &binding);
        }
        DynamicVBOChunkHandle chunk;
        ASSERT_TRUE(m_Vbo->GetChunk(sizeof(SceneVertex), uint32_t(m_Vertices.size()), 2, indexCount, kPrimitiveTriangles, chunk));
        std::memcpy(chunk.vertexPointer, m_Vertices.data(), m_Vertices.size() * sizeof(SceneVertex));
        std::memcpy(chunk.indexPointer, m_Indices.data() + firstIndex, indexCount * sizeof(uint16_t));
        m_Vbo->ReleaseChunk(chunk, uint32_t(m_Vertices.size()), indexCount);
        DynamicVBOChunkRange range{sizeof(SceneVertex), 0, uint32_t(m_Vertices.size()), 2, 0, indexCount};
        VertexChannelsLayout layout{};
        layout.channels[kShaderChannelVertex] = VertexChannelInfo{0, 0, kVertexFormatFloat, 3};
        layout.channels[kShaderChannelNormal] = VertexChannelInfo{0, 12, kVertexFormatFloat, 3};
        const ShaderChannelMask channels = kShaderChannelMaskVertex | kShaderChannelMaskNormal;
        m_Vbo->DrawChunk(chunk, channels, channels, device->GetVertexDeclaration(layout), &range, 1);
    }

    Program m_Caster, m_Receiver;
    TextureID m_ShadowTexture;
    std::vector<SceneVertex> m_Vertices;
    std::vector<uint16_t> m_Indices;
    std::unique_ptr<GenericDynamicVBO> m_Vbo;
    GfxDevice* m_Previous = nullptr;
    bool m_Installed = false;
    bool m_MadeNames = false;
};

TEST_F(ShadowGLESMesa, DirectionalHardShadowOfACubeOnAPlane)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    // The viewer above and in front of the scene, looking down at its centre.
    const float pitch = -std::atan2(6.0f, 10.0f);
    const Quaternionf rotation(std::sin(pitch * 0.5f), 0.0f, 0.0f, std::cos(pitch * 0.5f));
    const CameraShadowParams camera = MakeShadowCamera(Vector3f(0, 6, 10), 60.0f, 1.0f, 0.3f, 100.0f, 30.0f, false, 5.0f, rotation);
    ShadowLight sun(kLightDirectional, Vector3f(), LightForward());
    sun.light->m_Shadows.m_CustomResolution = kShadowMapSize;
    const AABB receivers(Vector3f(0, 1, 0), Vector3f(5, 1, 5));
    const AABB cube(Vector3f(0, 1.5f, 0), Vector3f(0.5f, 0.5f, 0.5f));
    ShadowSettingsSnapshot settings;
    settings.qualityShadowCascades = 1;
    settings.qualityShadowDistance = 30.0f;
    ShadowMapRequest request;
    request.light = sun.light;
    request.receiverBounds = &receivers;
    request.casterCount = 1;
    ShadowMapJobHeader* header = PrepareShadowMap(camera, request, settings, FullShadowCaps());
    ASSERT_NE(header, nullptr);
    header->AppendCasterPart(ShadowCasterPart{&cube, 0, 1, 0, 0});
    header->casterBounds.Encapsulate(cube.GetMin());
    header->casterBounds.Encapsulate(cube.GetMax());
    ComputeShadowProjections(*header);
    ASSERT_EQ(header->width, kShadowMapSize);
    ASSERT_EQ(header->cascadeCount, 1);
    ASSERT_TRUE(header->cascades[0].valid);
    ShadowCascadeRects rects;
    ASSERT_TRUE(GetShadowCascadeRects(*header, 0, rects));

    MakeScene(m_Vertices, m_Indices);
    m_Vbo = std::make_unique<GenericDynamicVBO>(*device, 1, 0u, 0u);
    Matrix4x4f identity;
    identity.SetIdentity();
    GfxRasterState noCull;
    noCull.cullMode = 0;
    GfxDepthState less;
    less.depthFunction = 2;
    less.depthWrite = 1;
    device->BeginFrame();
    device->SetRasterState(device->CreateRasterState(noCull));
    device->SetBlendState(device->CreateBlendState(GfxBlendState()));
    device->SetDepthState(device->CreateDepthState(less));

    // The shadow map: cleared to depth 1.0, the casters drawn inside the scissored border.
    m_ShadowTexture = device->CreateTextureID();
    RenderSurfaceBase* colour = device->CreateRenderColorSurface(TextureID(), kShadowMapSize, kShadowMapSize, 1, 1, kGfxRGBA8UNorm, 0, 0);
    RenderSurfaceBase* depth =
        device->CreateRenderDepthSurface(m_ShadowTexture, kShadowMapSize, kShadowMapSize, 1, 1, kDepth16, 0, kShadowMapSurface);
    device->SetRenderTargets(InitRenderTargetSetup(colour, depth));
    device->SetViewport(rects.viewport);
    device->DisableScissor();
    device->Clear(kGfxClearAll, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
    device->SetScissorRect(rects.scissorRect);
    device->SetWorldMatrix(identity);
    device->SetProjectionMatrix(header->cascades[0].projection);
    device->SetViewMatrix(header->cascades[0].view);
    device->UpdateViewProjectionMatrix();
    Draw(m_Caster, kPlaneIndexCount, uint32_t(m_Indices.size()) - kPlaneIndexCount);
    device->DisableScissor();

    // The scene as the viewer sees it, the shadow term from the map.
    device->SetRenderTargets(InitRenderTargetSetup(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface()));
    device->SetViewport(RectInt{0, 0, kFrameSize, kFrameSize});
    device->Clear(kGfxClearAll, ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f), 1.0f, 0);
    Matrix4x4f view;
    InvertMatrix4x4Full(camera.cameraToWorld, view);
    device->SetProjectionMatrix(camera.cameraProjection);
    device->SetViewMatrix(view);
    device->UpdateViewProjectionMatrix();
    SetMatrix("ondrel_WorldToShadow0", header->worldToShadow[0]);
    const Vector3f toLight = -LightForward();
    SetVector("_WorldSpaceLightPos0", Vector4f(toLight.x, toLight.y, toLight.z, 0.0f));
    Draw(m_Receiver, 0, uint32_t(m_Indices.size()));
    device->EndFrame();
    device->PresentFrame();
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::vector<uint8_t> drawn = backBuffer->LastPresented();
    m_Vbo.reset();
    device->DestroyRenderSurface(colour);
    device->DestroyRenderSurface(depth);
    header->Release();

    ASSERT_EQ(drawn.size(), size_t(kFrameSize) * kFrameSize * 4);
    const GoldenImage::Comparison golden =
        GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/Shadows"), "directional_hard", kFrameSize, kFrameSize, drawn.data());
    EXPECT_TRUE(golden.matches) << golden.message;
}
} // namespace
