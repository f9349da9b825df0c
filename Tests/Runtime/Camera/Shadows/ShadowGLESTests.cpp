// Shadow maps drawn on the OpenGL ES device (Mesa): a unit cube above a plane, one directional
// light with hard shadows. The light's shadow map is made from the engine's header and
// projections, drawn with the shadow-caster program into a depth texture that compares, and the
// scene is drawn with a receiver program that samples it through the world-to-shadow matrix:
// once with the device driven by hand, once through RenderShadowMap over caster render nodes
// (pooled texture, caster passes, scissored border); and a point light's six cube faces read back
// as depth against a ray cast of its casters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Camera/RenderLoops/ReplacementPass.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CommandBuffer/CommandBufferRecorder.h"
#include "Runtime/Camera/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Shadows/ScreenSpaceShadows.h"
#include "Runtime/Camera/Shadows/ShadowMapDevice.h"
#include "Runtime/Camera/Shadows/ShadowMapRendering.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SubShader.h"
#include "Runtime/Camera/Shadows/ShadowSetupJob.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/FastTexturePropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Tests/Support/BakedTestShader.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/Camera/Shadows/ShadowTestSupport.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"
#include "Tests/Support/GoldenImage.h"
#include "Runtime/GfxDevice/GLES/DeviceStateGLES.h"
#include "Tests/Support/SourceDirectory.h"
#include "Tests/Runtime/Shaders/ShaderGlobalsForTests.h"

using namespace shadowtest;

namespace
{
// Also the shadow map resolution in the tests that look at raw texels: with map and frame both 128
// wide, one texel lands on one pixel.
constexpr int kFrameSize = 128;
constexpr int kShadowMapSize = 512;
constexpr int kDepth16 = 87;
constexpr uint32_t kShadowMapSurface = 0x8; // the depth texture samples with comparison

// The draw helpers copy this struct byte for byte into the vertex buffer and describe it by hand
// as three floats at offset 0 and three at offset 12, so a change to the fields must be carried
// into both vertex layouts below.
struct SceneVertex
{
    Vector3f position;
    Vector3f normal;
};

// A 10 × 10 plane at y = 0 and a unit cube whose bottom is 1 above it.
void MakeScene(std::vector<SceneVertex>& vertices, std::vector<uint16_t>& indices)
{
    // Appends four corners that share one normal, and two triangles over them. The base is read
    // before the corners are pushed, so the second quad has base 4 and adds the indices 4, 5, 6,
    // 4, 6, 7. The winding follows u × v and not n: for the plane u × v points down while n points
    // up, so the scene has to be drawn without culling.
    const auto quad = [&](const Vector3f& centre, const Vector3f& u, const Vector3f& v, const Vector3f& n) {
        const uint16_t base = uint16_t(vertices.size());
        vertices.push_back({centre - u - v, n});
        vertices.push_back({centre + u - v, n});
        vertices.push_back({centre + u + v, n});
        vertices.push_back({centre - u + v, n});
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            indices.push_back(uint16_t(base + i));
    };
    // The plane goes in first, so it owns indices 0 to 5 and the cube owns 6 to 41. The draws pick
    // one or the other by that split; a quad added ahead of the plane would break them.
    quad(Vector3f(0, 0, 0), Vector3f(5, 0, 0), Vector3f(0, 0, 5), Vector3f(0, 1, 0));
    // Centre height 1.5 and half size 0.5 put the cube between y = 1 and y = 2. The same numbers
    // are repeated as the cube's AABB in the tests and must change together.
    const Vector3f c(0, 1.5f, 0);
    const float h = 0.5f;
    quad(c + Vector3f(h, 0, 0), Vector3f(0, h, 0), Vector3f(0, 0, h), Vector3f(1, 0, 0));
    quad(c - Vector3f(h, 0, 0), Vector3f(0, h, 0), Vector3f(0, 0, h), Vector3f(-1, 0, 0));
    quad(c + Vector3f(0, h, 0), Vector3f(h, 0, 0), Vector3f(0, 0, h), Vector3f(0, 1, 0));
    quad(c - Vector3f(0, h, 0), Vector3f(h, 0, 0), Vector3f(0, 0, h), Vector3f(0, -1, 0));
    quad(c + Vector3f(0, 0, h), Vector3f(h, 0, 0), Vector3f(0, h, 0), Vector3f(0, 0, 1));
    quad(c - Vector3f(0, 0, h), Vector3f(h, 0, 0), Vector3f(0, h, 0), Vector3f(0, 0, -1));
}
// The cube's draw starts at this index and takes the rest: 42 − 6 = 36 indices.
constexpr uint32_t kPlaneIndexCount = 6;

// A light rotated 50° about x, then 30° about y: it shines down and away from the viewer.
Vector3f LightForward()
{
    // Works out to about (0.321, −0.766, 0.557), already of unit length. A point at height h
    // therefore drops its shadow h × (0.42, 0.73) away in x and z, so the cube's centre at 1.5
    // falls near (0.63, 0, 1.09) on the plane.
    const float x = 50.0f * 3.14159265f / 180.0f, y = 30.0f * 3.14159265f / 180.0f;
    return Vector3f(std::sin(y) * std::cos(x), -std::sin(x), std::cos(y) * std::cos(x));
}

// Holds the device, the two GLSL programs and the scene arrays, and the helpers that draw with
// them. SetUp makes no device: a test body calls Start first, then fills the scene and makes m_Vbo
// before anything is drawn.
class ShadowGLESMesa : public GfxDeviceGLESTesting::GfxDeviceGLESMesa
{
protected:
    // The shader property names are made here so that they exist before Start loads programs and
    // before a test looks up a built-in by name.
    void SetUp() override
    {
        GfxDeviceGLESMesa::SetUp();
        SetMainThreadID();
        m_Globals.MakeNames();
    }
    // Undoes SetUp and Start in reverse: programs go while their device is still alive, then the
    // previous global device comes back, then the base tears the device down, and the names go
    // last.
    void TearDown() override
    {
        // The device is null when the test ended before one was started, and then there are no
        // programs to destroy either.
        if (device != nullptr)
        {
            // Just these two members are covered. A program that a test loads into a local
            // variable has to be destroyed by that test, and one swapped into m_Receiver has to be
            // swapped back first.
            for (Program* p : {&m_Caster, &m_Receiver})
            {
                if (p->program != nullptr)
                    device->DestroyGpuProgram(p->program);
                if (p->parameters != nullptr)
                    device->DestroyGpuProgramParameters(p->parameters);
            }
        }
        // A separate flag is needed because the previous device may itself have been null, which
        // must still be restored.
        if (m_Installed)
            SetGfxDevice(m_Previous);
        GfxDeviceGLESMesa::TearDown();
        m_Globals.CleanupNames();
    }
    // A loaded program and the description of its parameters. Both are plain pointers made by the
    // device; nothing frees them when the struct goes out of scope.
    struct Program
    {
        GpuProgram* program = nullptr;
        GpuProgramParameters* parameters = nullptr;
    };
    // Reads the GLSL file as one text and turns it into a single device program, whose parameter
    // description comes back through the create info. The result tells whether the device returned
    // a program.
    bool Load(const char* file, Program& out)
    {
        std::ifstream stream(TestSupport::SourcePath(std::string("Tests/Data/Shaders/GLES/") + file));
        std::stringstream text;
        text << stream.rdbuf();
        const std::string program = text.str();
        dynamic_array<uint8_t> source(kMemTempAlloc);
        // The bytes are copied without a terminating zero, so the source's length is the array's
        // size.
        source.assign(reinterpret_cast<const uint8_t*>(program.data()), reinterpret_cast<const uint8_t*>(program.data()) + program.size());
        GpuProgramCreateInfo info;
        out.program = device->CreateGpuProgram(GetGraphicsCaps().supportedGpuProgramTypes[0], source, info);
        out.parameters = info.resultParameters;
        return out.program != nullptr;
    }
    // Starts the ES 3 device with a 128 × 128 frame, makes it the global device and loads the two
    // programs. False means a step failed, and the test must not draw.
    bool Start()
    {
        if (!StartDevice(kGfxRendererOpenGLES3x, kFrameSize, kFrameSize))
            return false;
        // The global device is swapped before the programs are loaded, and the flag is set right
        // after, so a failed load still leaves TearDown able to restore the previous device.
        m_Previous = SetGfxDevice(device);
        m_Installed = true;
        // The ES device clips depth from -1 to 1, as the shadow matrices assume.
        EXPECT_TRUE(GetGraphicsCaps().usesOpenGLDepthRange);
        return Load("ShadowCaster300.glsl", m_Caster) && Load("ShadowReceiver300.glsl", m_Receiver);
    }
    // Writes a built-in matrix by its shader name. The value reaches a program when its parameters
    // are next prepared, so it must be set before Draw or SetPass. An unknown name fails the test
    // but returns from this helper only; the caller runs on.
    void SetMatrix(const char* name, const Matrix4x4f& m)
    {
        int index = -1;
        ASSERT_TRUE(FindBuiltinMatrixParam(name, index)) << name;
        // The value is written through a reference straight into the device's table, so the table
        // has to be told separately that it changed.
        device->GetBuiltinParamValues().GetWritableMatrixParam(index) = m;
        device->GetBuiltinParamValues().SetChanged(true);
    }
    // The vector counterpart of SetMatrix, with the same rule: set it before the draw that should
    // see it.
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
        // Both shader stages come from the one GLSL program, so it is put in the vertex slot and
        // the other stages stay null.
        GpuProgram* programs[kGfxShaderStageCount] = {};
        const GpuProgramParameters* blocks[kGfxShaderStageCount] = {};
        const uint8_t* values[kGfxShaderStageCount] = {};
        programs[kGlslStageVertex] = p.program;
        blocks[kGlslStageVertex] = p.parameters;
        // The device is handed a pointer into this buffer, so it is kept alive until the end of
        // the function, past the draw.
        dynamic_array<uint8_t> valueBuffer(kMemTempAlloc);
        // No property sheet is passed: these programs take what they need from the device's
        // built-in values.
        p.parameters->PrepareValues(valueBuffer, nullptr, nullptr, nullptr, 0, nullptr);
        values[kGlslStageVertex] = valueBuffer.data();
        device->SetShadersThreadable(programs, blocks, values);
        // The caster draws into the shadow map, and in the hand-driven test m_ShadowTexture is
        // already set by then. Binding it for that draw would have the texture read and written at
        // once, which OpenGL leaves undefined. The check goes by the address of m_Caster, so
        // whatever program sits in m_Receiver gets the texture.
        if (m_ShadowTexture.m_ID != 0 && &p != &m_Caster)
        {
            GfxTextureParam binding;
            binding.textureID = m_ShadowTexture;
            binding.bindPoint = 0;
            device->SetTextures(1, 1, &binding);
        }
        DynamicVBOChunkHandle chunk;
        // Room for the whole vertex array is taken even when few indices are drawn, because the
        // indices count from the start of that array. The 2 is the size of an index in bytes.
        ASSERT_TRUE(m_Vbo->GetChunk(sizeof(SceneVertex), uint32_t(m_Vertices.size()), 2, indexCount, kPrimitiveTriangles, chunk));
        std::memcpy(chunk.vertexPointer, m_Vertices.data(), m_Vertices.size() * sizeof(SceneVertex));
        // The first index is applied here, in the copy. For the cube, indices 6 to 41 land at the
        // start of the chunk, which is why the range below begins at 0 and not at firstIndex.
        std::memcpy(chunk.indexPointer, m_Indices.data() + firstIndex, indexCount * sizeof(uint16_t));
        m_Vbo->ReleaseChunk(chunk, uint32_t(m_Vertices.size()), indexCount);
        DynamicVBOChunkRange range{sizeof(SceneVertex), 0, uint32_t(m_Vertices.size()), 2, 0, indexCount};
        VertexChannelsLayout layout{};
        // The offsets 0 and 12 are those of position and normal in SceneVertex, each read as three
        // floats.
        layout.channels[kShaderChannelVertex] = VertexChannelInfo{0, 0, kVertexFormatFloat, 3};
        layout.channels[kShaderChannelNormal] = VertexChannelInfo{0, 12, kVertexFormatFloat, 3};
        const ShaderChannelMask channels = kShaderChannelMaskVertex | kShaderChannelMaskNormal;
        m_Vbo->DrawChunk(chunk, channels, channels, device->GetVertexDeclaration(layout), &range, 1);
    }

    // Draws the index range of the scene with the programs the last pass set bound.
    void DrawBound(uint32_t firstIndex, uint32_t indexCount)
    {
        // Fills and draws a chunk as Draw does but binds no program, values or texture. Calling
        // Draw after Material::SetPass would replace the material's programs with the fixture's
        // own.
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

    // The viewer's picture of the scene, the shadow term from m_ShadowTexture; the frame is presented.
    std::vector<uint8_t> DrawViewerPicture(const CameraShadowParams& camera, const ShadowMapJobHeader& header)
    {
        // The shadow map was the render target until now, so target, viewport and scissor are all
        // set again before the clear. Raster, depth and blend state are not touched: the picture
        // is drawn with whatever was set last. The caller must have a frame open; it is closed
        // here.
        device->SetRenderTargets(InitRenderTargetSetup(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface()));
        device->SetViewport(RectInt{0, 0, kFrameSize, kFrameSize});
        device->DisableScissor();
        // The background comes out near 26 of 255 (0.1 × 255 = 25.5). The comparison with the lit
        // shader relies on this when it skips pixels below 30.
        device->Clear(kGfxClearAll, ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f), 1.0f, 0);
        Matrix4x4f view, identity;
        identity.SetIdentity();
        InvertMatrix4x4Full(camera.cameraToWorld, view);
        device->SetWorldMatrix(identity);
        device->SetProjectionMatrix(camera.cameraProjection);
        device->SetViewMatrix(view);
        // The combined matrix is refreshed after both projection and view are in place; a draw
        // before this call would use the old pair.
        device->UpdateViewProjectionMatrix();
        // Takes a world position to coordinates in the shadow map. Just the first entry is set,
        // which is enough for a single-cascade map.
        SetMatrix("ondrel_WorldToShadow0", header.worldToShadow[0]);
        const Vector3f toLight = -LightForward();
        // The shader gets the direction towards the light, the opposite of the way it shines, with
        // w = 0 to mark a direction and not a position.
        SetVector("_WorldSpaceLightPos0", Vector4f(toLight.x, toLight.y, toLight.z, 0.0f));
        Draw(m_Receiver, 0, uint32_t(m_Indices.size()));
        device->EndFrame();
        device->PresentFrame();
        // One check after presenting catches a GL error left by any earlier call of the test, the
        // shadow map pass included.
        EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return backBuffer->LastPresented();
    }

    // Draw tells the caster apart by the address of this member, so the caster program must be
    // drawn from here and not from a copy.
    Program m_Caster, m_Receiver;
    // The map that receiver draws sample; a zero id means none is bound. It is a borrowed id: with
    // a pooled texture it must be cleared before the texture goes back to the pool.
    TextureID m_ShadowTexture;
    std::vector<SceneVertex> m_Vertices;
    std::vector<uint16_t> m_Indices;
    // Made by each drawing test once the device is running, and reset before that device is torn
    // down.
    std::unique_ptr<GenericDynamicVBO> m_Vbo;
    GfxDevice* m_Previous = nullptr;
    bool m_Installed = false;
    ShaderGlobalsForTests m_Globals;
};

// Plays the part of RenderShadowMap by hand: header, projections, surfaces, scissor and caster
// draw are all spelled out. The picture it checks is also the one the pooled map and the
// two-cascade mask are compared with later.
TEST_F(ShadowGLESMesa, DirectionalHardShadowOfACubeOnAPlane)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    // The viewer above and in front of the scene, looking down at its centre.
    const float pitch = -std::atan2(6.0f, 10.0f);
    // A turn about x of −30.96°, written as half-angle sine and cosine. It takes the view
    // direction −z to (0, −0.51, −0.86), so the ray from (0, 6, 10) meets the origin after 11.66
    // units.
    const Quaternionf rotation(std::sin(pitch * 0.5f), 0.0f, 0.0f, std::cos(pitch * 0.5f));
    const CameraShadowParams camera = MakeShadowCamera(Vector3f(0, 6, 10), 60.0f, 1.0f, 0.3f, 100.0f, 30.0f, false, 5.0f, rotation);
    ShadowLight sun(kLightDirectional, Vector3f(), LightForward());
    sun.light->m_Shadows.m_CustomResolution = kShadowMapSize;
    // Spans y from 0 to 2, so it holds both the plane and the top of the cube.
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
    // No caster nodes are given in the request, so the one caster is appended by hand. The part
    // keeps the address of the local box, which has to outlive the header's use of it.
    header->AppendCasterPart(ShadowCasterPart{&cube, 0, 1, 0, 0});
    // The caster bounds grow to (−0.5, 1, −0.5) … (0.5, 2, 0.5) before the projections are
    // computed. In the tests with render nodes this work is left to the set-up job.
    header->casterBounds.Encapsulate(cube.GetMin());
    header->casterBounds.Encapsulate(cube.GetMax());
    ComputeShadowProjections(*header);
    ASSERT_EQ(header->width, kShadowMapSize);
    ASSERT_EQ(header->cascadeCount, 1);
    ASSERT_TRUE(header->cascades[0].valid);
    ShadowCascadeRects rects;
    // Gives the cascade's viewport and the smaller scissor rectangle that leaves a border of the
    // map undrawn.
    ASSERT_TRUE(GetShadowCascadeRects(*header, 0, rects));

    MakeScene(m_Vertices, m_Indices);
    m_Vbo = std::make_unique<GenericDynamicVBO>(*device, 1, 0u, 0u);
    Matrix4x4f identity;
    identity.SetIdentity();
    // The quads wind in mixed directions, so with culling on some faces would be missing from the
    // map or from the picture.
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
    // The colour surface has no texture id, since its contents are not read afterwards. The depth
    // surface is the one tied to m_ShadowTexture.
    RenderSurfaceBase* colour = device->CreateRenderColorSurface(TextureID(), kShadowMapSize, kShadowMapSize, 1, 1, kGfxRGBA8UNorm, 0, 0);
    RenderSurfaceBase* depth =
        device->CreateRenderDepthSurface(m_ShadowTexture, kShadowMapSize, kShadowMapSize, 1, 1, kDepth16, 0, kShadowMapSurface);
    device->SetRenderTargets(InitRenderTargetSetup(colour, depth));
    device->SetViewport(rects.viewport);
    device->DisableScissor();
    // The clear runs with the scissor off so that the border is cleared too, and the scissor goes
    // on straight after, so that casters cannot write there. Clearing under the scissor would
    // leave the border's depth undefined.
    device->Clear(kGfxClearAll, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
    device->SetScissorRect(rects.scissorRect);
    device->SetWorldMatrix(identity);
    device->SetProjectionMatrix(header->cascades[0].projection);
    device->SetViewMatrix(header->cascades[0].view);
    device->UpdateViewProjectionMatrix();
    // Draws the cube's 36 indices. The plane is left out of the casters and merely receives the
    // shadow.
    Draw(m_Caster, kPlaneIndexCount, uint32_t(m_Indices.size()) - kPlaneIndexCount);
    // Without this the map's scissor rectangle would still cut the clear and the draw of the
    // viewer's frame.
    device->DisableScissor();

    // The scene as the viewer sees it, the shadow term from the map.
    device->SetRenderTargets(InitRenderTargetSetup(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface()));
    // The viewport goes from the map's 512 back to the frame's 128.
    device->SetViewport(RectInt{0, 0, kFrameSize, kFrameSize});
    device->Clear(kGfxClearAll, ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f), 1.0f, 0);
    Matrix4x4f view;
    InvertMatrix4x4Full(camera.cameraToWorld, view);
    device->SetProjectionMatrix(camera.cameraProjection);
    device->SetViewMatrix(view);
    // The matrices still hold the light's view until this point; the world matrix stays the
    // identity set for the caster draw.
    device->UpdateViewProjectionMatrix();
    SetMatrix("ondrel_WorldToShadow0", header->worldToShadow[0]);
    const Vector3f toLight = -LightForward();
    SetVector("_WorldSpaceLightPos0", Vector4f(toLight.x, toLight.y, toLight.z, 0.0f));
    Draw(m_Receiver, 0, uint32_t(m_Indices.size()));
    device->EndFrame();
    device->PresentFrame();
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The picture is copied out before the surfaces and the vertex buffer are destroyed, and the
    // clean-up is done before the assertions below, since a failing ASSERT leaves the test body at
    // once.
    const std::vector<uint8_t> drawn = backBuffer->LastPresented();
    m_Vbo.reset();
    device->DestroyRenderSurface(colour);
    device->DestroyRenderSurface(depth);
    header->Release();

    // 128 × 128 pixels of four bytes, 65536 in all; a short buffer would make the comparison read
    // past its end.
    ASSERT_EQ(drawn.size(), size_t(kFrameSize) * kFrameSize * 4);
    const GoldenImage::Comparison golden =
        GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/Shadows"), "directional_hard", kFrameSize, kFrameSize, drawn.data());
    EXPECT_TRUE(golden.matches) << golden.message;
}

// A camera test fixture used as a member instead of a base class, because the tests already derive
// from the device fixture. Its owner calls SetUp and TearDown by hand, and the accessors open up
// what the base keeps protected.
class ShadowDeviceWorld final : public CameraTest::CameraFixture
{
public:
    // Pure virtual in testing::Test, so it needs a body before the class can be a plain member. It
    // does nothing and is not run as a test.
    void TestBody() override {}
    using CameraFixture::MakeCamera;
    CameraTest::FixedSizeScreen& Screen() { return m_Screen; }
    ScriptingTestHarness::LogEntryCapture& Log() { return m_Log; }
};

class ShadowMapDeviceMesa;
// The pass and draw callbacks are plain functions without a fixture argument, so they find the
// running fixture here. It is set in SetUp and nulled in TearDown, which allows one such fixture
// at a time.
ShadowMapDeviceMesa* g_ShadowDeviceFixture = nullptr;

// The ids of the light command buffers' plugin events, in the order they ran.
std::vector<intptr_t> g_ShadowLightEventsRun;
// Keeps the id alone; the first argument is not needed to tell the order of events.
void RecordShadowLightEvent(int, intptr_t id)
{
    g_ShadowLightEventsRun.push_back(id);
}

// Attaches to the light a command buffer that reports `id` when it runs.
void AttachLightEvent(SharedLightData& light, int event, uint32_t mask, int id)
{
    // The buffer is made with a reference owned here, which the Release below gives up. From then
    // on the light's own reference keeps it alive until the event runs.
    RenderingCommandBuffer* buffer = ONDREL_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer);
    CommandBufferRecorder(*buffer).IssuePluginEvent(&RecordShadowLightEvent, static_cast<uint32_t>(id));
    EXPECT_TRUE(light.AddCommandBuffer(event, buffer, mask));
    buffer->Release();
}

// The same scene through RenderShadowMap: the casters are render nodes of a shader whose second
// pass is its shadow caster; each node draws its index range of the scene with the caster program.
class ShadowMapDeviceMesa : public ShadowGLESMesa
{
protected:
    // The device fixture's names come first, then the camera world, then the pass state. The pass
    // function is swapped last, once the fixture pointer its replacement reads is set.
    void SetUp() override
    {
        ShadowGLESMesa::SetUp();
        m_World.SetUp();
        m_PassGlobals.Make(ShaderGlobalsForTests::kPassContext | ShaderGlobalsForTests::kTags | ShaderGlobalsForTests::kKeywords);
        g_ShadowDeviceFixture = this;
        g_ShadowLightEventsRun.clear();
        // The engine's function for applying depth and replacement passes is a global, so the old
        // one is kept and put back in TearDown; otherwise later tests would call into a fixture
        // that is gone.
        m_PreviousApply = SetDepthAndReplacementPassApplyFunction(&ApplyCasterPass);
    }
    void TearDown() override
    {
        // Restored before the fixture pointer is nulled, because ApplyCasterPass follows that
        // pointer without a check.
        SetDepthAndReplacementPassApplyFunction(m_PreviousApply);
        g_ShadowDeviceFixture = nullptr;
        g_ShadowLightEventsRun.clear();
        m_Vbo.reset();
        // The queue drops the reference that each node holds on the material, so it goes before
        // the fixture releases its own.
        m_Nodes.reset();
        if (m_Material != nullptr)
            m_Material->Release();
        if (m_Shader != nullptr)
            DestroyObjectHighLevel(m_Shader, true);
        if (device != nullptr)
        {
            // The pooled shadow map goes with the device that made it.
            RenderTexture::SetActive(nullptr);
            // The pool destroys its textures through the device, so it is emptied while the device
            // still exists. The active render texture is unset first, so that a pooled one is not
            // destroyed while it is the target.
            GetRenderBufferManager().Cleanup();
        }
        m_World.TearDown();
        m_PassGlobals.CleanupPassState();
        ShadowGLESMesa::TearDown();
    }

    // One opaque subshader: an untagged pass and the shadow caster.
    void MakeCasterShader()
    {
        // Builds the shader from its parts instead of compiling one. The passes belong to the
        // subshader, which belongs to the form, which belongs to the Shader, so TearDown destroys
        // the Shader alone.
        m_Shader = static_cast<Shader*>(Object::Produce(&ClassType::Shader, &ClassType::Shader, 0, kMemManager, kCreateObjectDefault));
        RuntimeShader* form = ONDREL_NEW(RuntimeShader, kMemShader)();
        SubShader* subShader = ONDREL_NEW(SubShader, kMemShader)();
        // An untagged pass stands first, so the shadow caster is pass 1 and has to be found by its
        // light mode; picking the first pass would give the wrong one.
        subShader->AddPass(ONDREL_NEW(ShaderPass, kMemShader)(ShaderPass::kKindNormal));
        ShaderPass* caster = ONDREL_NEW(ShaderPass, kMemShader)(ShaderPass::kKindNormal);
        caster->GetTags()[GetShaderTagID("LightMode")] = GetShaderTagID("ShadowCaster");
        // Works from the LightMode tag, so it must follow the line that sets it.
        caster->ClassifyLightMode();
        subShader->AddPass(caster);
        form->AddSubShader(subShader);
        m_Shader->SetRuntimeShader(form);
        form->Resolve(m_Shader);
        // The fixture holds one reference to this material and each node adds another. The shader
        // is tied to it by instance id and not by pointer.
        m_Material = ONDREL_NEW(SharedMaterialData, kMemShader)(kMemShader);
        m_Material->shaderInstanceID = m_Shader->GetInstanceID();
        m_Material->materialInstanceID = 1;
    }

    // A caster node drawing indices [first, first + count) of the scene.
    void AddCasterNode(const AABB& bounds, uint32_t first, uint32_t count, float scale = 1.0f)
    {
        // Each call adds one node and one range, so a node's index is also the index of its range.
        // DrawCasterNode depends on that, and a node added by other means would shift the pairing.
        RenderNode& node = *m_Nodes->AddNode();
        // The scale goes into the matrix alone; the bounds are taken as given. The plane of half
        // size 5 at scale 10 therefore needs bounds of half size 50 from the caller.
        node.worldMatrix.SetScale(Vector3f(scale, scale, scale));
        node.prevWorldMatrix = node.worldMatrix;
        node.worldBounds = bounds;
        node.localBounds = bounds;
        node.nodeKind = kRenderNodeRenderer;
        node.lightmapIndex = 0xFFFF;
        node.realtimeLightmapIndex = 0xFFFF;
        node.probeVolumeIndex = -1;
        node.rendererFlags = 1u << 6; // casts shadows
        node.materialCount = 1;
        m_Material->AddRef(); // the node's reference, dropped by the queue
        // The node keeps the address of this element, so the vector must not reallocate while
        // nodes exist. The tests reserve four entries before adding nodes; growing past that would
        // leave earlier nodes with dangling pointers.
        m_NodeMaterials.push_back(RenderNodeMaterial{m_Material, -1});
        node.materials = &m_NodeMaterials.back();
        node.drawCallback = &DrawCasterNode;
        m_Ranges.emplace_back(first, count);
    }

    // Takes the place of the engine's pass set-up: it binds no program, sets just the states the
    // hand-driven test uses, and counts the call. The caster program itself is bound later, by
    // DrawCasterNode.
    static int ApplyCasterPass(SharedMaterialData*, ShaderPassContext&, Shader*, ShaderPass*, int, void*, DrawPassInfo&)
    {
        ShadowMapDeviceMesa& f = *g_ShadowDeviceFixture;
        ++f.m_CasterPasses;
        GfxRasterState noCull;
        noCull.cullMode = 0;
        GfxDepthState less;
        less.depthFunction = 2;
        less.depthWrite = 1;
        f.device->SetRasterState(f.device->CreateRasterState(noCull));
        f.device->SetDepthState(f.device->CreateDepthState(less));
        f.device->SetBlendState(f.device->CreateBlendState(GfxBlendState()));
        return 1;
    }
    // Called by the queue for a node that the pass draws. The index is recorded, so a node drawn
    // on two cube faces shows up twice.
    static void DrawCasterNode(const RenderNodeQueue&, uint32_t nodeIndex, const void*, int)
    {
        ShadowMapDeviceMesa& f = *g_ShadowDeviceFixture;
        f.m_DrawnNodes.push_back(nodeIndex);
        // RenderShadowMap has set the matrices of the current cascade or face by now; they are
        // combined here, before Draw packs the built-in values for the program.
        f.device->UpdateViewProjectionMatrix();
        f.Draw(f.m_Caster, f.m_Ranges[nodeIndex].first, f.m_Ranges[nodeIndex].second);
    }

    // The header of the scene's light over the caster nodes, its set-up job scheduled.
    ShadowMapJobHeader* PrepareSceneShadow(const CameraShadowParams& camera, ShadowLight& sun, const AABB& receivers, int resolution,
        int cascades = 1)
    {
        // Unlike the hand-driven test, this gives the header a node queue and the real device's
        // capabilities, and leaves caster bounds and projections to the scheduled job. A null
        // header means there is no shadow to draw; the tests assert against it. The caller
        // releases the header.
        sun.light->m_Shadows.m_CustomResolution = resolution;
        ShadowSettingsSnapshot settings;
        settings.qualityShadowCascades = cascades;
        // Cascades have to be allowed by the tier as well as by the quality setting, so both
        // follow the argument.
        settings.tierCascades = cascades > 1;
        settings.qualityShadowDistance = 30.0f;
        ShadowMapRequest request;
        request.light = sun.light;
        request.receiverBounds = &receivers;
        request.casterCount = static_cast<int32_t>(m_Nodes->size());
        request.casterNodes = m_Nodes.get();
        ShadowMapJobHeader* header = PrepareShadowMap(camera, request, settings, ShadowDeviceCapsFromGraphicsCaps(GetGraphicsCaps()));
        if (header != nullptr)
            ScheduleShadowSetupJob(*header);
        return header;
    }

    // A full-frame draw of `view` with the map bound and "_Reference"; the frame is presented.
    std::vector<uint8_t> DrawMapView(Program& view, TextureID map, const Vector4f& reference)
    {
        // Needs an open frame; it ends and presents that frame and then begins another. This lets
        // the point light test call it six times in a row and leaves a frame open for the caller.
        device->SetRenderTargets(InitRenderTargetSetup(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface()));
        device->SetViewport(RectInt{0, 0, kFrameSize, kFrameSize});
        device->DisableScissor();
        // The depth test passes for every pixel and writes nothing, so the triangle's own depth
        // does not matter.
        GfxDepthState always;
        always.depthFunction = 8;
        always.depthWrite = 0;
        device->SetDepthState(device->CreateDepthState(always));
        // Mid grey, about 128, makes a pixel that was not drawn stand out: it is neither the white
        // (250 or more) nor the black (5 or less) that the border test accepts.
        device->Clear(kGfxClearAll, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f), 1.0f, 0);
        ShaderPropertySheet sheet(kMemTempAlloc);
        // _Reference is not a built-in, so it travels in a property sheet that PrepareValues
        // reads. What it means depends on the view program: a comparison depth in one, a face
        // number and size in the other.
        sheet.SetVector(FastPropertyName(GetPropertyNameId("_Reference")), reference, 0);
        dynamic_array<uint8_t> values(kMemTempAlloc);
        view.parameters->PrepareValues(values, &sheet, nullptr, nullptr, 0, nullptr);
        GpuProgram* programs[kGfxShaderStageCount] = {};
        const GpuProgramParameters* blocks[kGfxShaderStageCount] = {};
        const uint8_t* valueBlocks[kGfxShaderStageCount] = {};
        programs[kGlslStageVertex] = view.program;
        blocks[kGlslStageVertex] = view.parameters;
        valueBlocks[kGlslStageVertex] = values.data();
        device->SetShadersThreadable(programs, blocks, valueBlocks);
        GfxTextureParam binding;
        binding.textureID = map;
        binding.bindPoint = 0;
        device->SetTextures(1, 1, &binding);
        // One triangle covers the whole frame: its long edge runs along x + y = 2 and just touches
        // the corner (1, 1) of clip space. The normals are left empty, as only positions are
        // declared in the layout below.
        const SceneVertex triangle[3] = {{Vector3f(-1, -1, 0), Vector3f()}, {Vector3f(3, -1, 0), Vector3f()}, {Vector3f(-1, 3, 0), Vector3f()}};
        const uint16_t indices[3] = {0, 1, 2};
        DynamicVBOChunkHandle chunk;
        // ASSERT macros can only be used in functions that return void, so this one checks with
        // EXPECT.
        EXPECT_TRUE(m_Vbo->GetChunk(sizeof(SceneVertex), 3, 2, 3, kPrimitiveTriangles, chunk));
        std::memcpy(chunk.vertexPointer, triangle, sizeof(triangle));
        std::memcpy(chunk.indexPointer, indices, sizeof(indices));
        m_Vbo->ReleaseChunk(chunk, 3, 3);
        // The stride is still the full SceneVertex, although the layout names the position alone.
        DynamicVBOChunkRange range{sizeof(SceneVertex), 0, 3, 2, 0, 3};
        VertexChannelsLayout layout{};
        layout.channels[kShaderChannelVertex] = VertexChannelInfo{0, 0, kVertexFormatFloat, 3};
        m_Vbo->DrawChunk(chunk, kShaderChannelMaskVertex, kShaderChannelMaskVertex, device->GetVertexDeclaration(layout), &range, 1);
        device->EndFrame();
        device->PresentFrame();
        EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        device->BeginFrame();
        // The frame begun on the line above has not been presented, so this is still the picture
        // drawn here.
        return backBuffer->LastPresented();
    }

    // Provides the screen, the cameras and the log that the screen-space tests read.
    ShadowDeviceWorld m_World;
    Shader* m_Shader = nullptr;
    SharedMaterialData* m_Material = nullptr;
    // Holds the caster nodes. It is reset in TearDown ahead of the material its nodes refer to.
    std::unique_ptr<RenderNodeQueue> m_Nodes = std::make_unique<RenderNodeQueue>(kMemTempAlloc);
    std::vector<RenderNodeMaterial> m_NodeMaterials = std::vector<RenderNodeMaterial>(0);
    // First index and index count of each caster, in step with the nodes in m_Nodes.
    std::vector<std::pair<uint32_t, uint32_t>> m_Ranges;
    // Node indices in the order they were drawn, with repeats when a node is drawn in more than
    // one pass.
    std::vector<uint32_t> m_DrawnNodes;
    int m_CasterPasses = 0;
    DrawPassApplyFunc m_PreviousApply = nullptr;
    ShaderGlobalsForTests m_PassGlobals;
};

// The same viewer as in the hand-driven test. The numbers must stay equal, because the pictures of
// both are compared with one golden image.
CameraShadowParams SceneViewer()
{
    // The viewer above and in front of the scene, looking down at its centre.
    const float pitch = -std::atan2(6.0f, 10.0f);
    // Half of the −30.96° pitch goes into the sine and cosine, giving about (−0.267, 0, 0, 0.964).
    const Quaternionf rotation(std::sin(pitch * 0.5f), 0.0f, 0.0f, std::cos(pitch * 0.5f));
    return MakeShadowCamera(Vector3f(0, 6, 10), 60.0f, 1.0f, 0.3f, 100.0f, 30.0f, false, 5.0f, rotation);
}

TEST_F(ShadowMapDeviceMesa, RenderShadowMapDrawsTheCasterNodesIntoAPooledComparingDepthTexture)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    MakeScene(m_Vertices, m_Indices);
    m_Vbo = std::make_unique<GenericDynamicVBO>(*device, 1, 0u, 0u);
    MakeCasterShader();
    // Reserved before the first node is added, since nodes point into this vector.
    m_NodeMaterials.reserve(4);
    const AABB cube(Vector3f(0, 1.5f, 0), Vector3f(0.5f, 0.5f, 0.5f));
    AddCasterNode(cube, kPlaneIndexCount, uint32_t(m_Indices.size()) - kPlaneIndexCount);
    const CameraShadowParams camera = SceneViewer();
    ShadowLight sun(kLightDirectional, Vector3f(), LightForward());
    const AABB receivers(Vector3f(0, 1, 0), Vector3f(5, 1, 5));
    ShadowMapJobHeader* header = PrepareSceneShadow(camera, sun, receivers, kShadowMapSize);
    ASSERT_NE(header, nullptr);

    device->BeginFrame();
    ShaderPassContext passContext(kMemTempAlloc);
    // The map comes from the render buffer pool and is the caller's to give back with
    // ReleaseTempBuffer.
    RenderTexture* map = RenderShadowMap(*header, passContext, 0);
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map->GetName(), "Shadowmap");
    EXPECT_EQ(map->GetWidth(), kShadowMapSize);
    EXPECT_TRUE(map->IsDepthFormat());
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 1u) << "the map is a pooled temporary";
    // With one cascade and one caster the draw callback runs once and the pass is applied once.
    EXPECT_EQ(m_DrawnNodes, std::vector<uint32_t>{0u});
    EXPECT_EQ(m_CasterPasses, 1);
    ASSERT_EQ(header->cascadeCount, 1);
    // Lent to DrawViewerPicture for one picture and cleared again before the map returns to the
    // pool, where its texture may be handed out for something else.
    m_ShadowTexture = map->GetTextureID();
    const std::vector<uint8_t> drawn = DrawViewerPicture(camera, *header);
    m_ShadowTexture = TextureID();
    GetRenderBufferManager().ReleaseTempBuffer(map);
    header->Release();
    ASSERT_EQ(drawn.size(), size_t(kFrameSize) * kFrameSize * 4);
    // The pooled map samples bilinearly (four comparisons a lookup), the hand-made one nearest:
    // they part only on the shadow's edge pixels, at most 0.5 % of the frame.
    const GoldenImage::Tolerance edges{2, 255, 5};
    // Five thousandths of the 16384 pixels allow about 81 of them to differ by more than 2; a
    // shadow in the wrong place would exceed that.
    const GoldenImage::Comparison golden = GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/Shadows"), "directional_hard",
        kFrameSize, kFrameSize, drawn.data(), edges);
    EXPECT_TRUE(golden.matches) << golden.message;
}

// The plane, made 100 × 100, casts: it covers the whole single-cascade map, and only the map's
// outermost texels, outside the scissor, keep the cleared depth 1.0.
TEST_F(ShadowMapDeviceMesa, ASingleCascadeMapKeepsAOnePixelBorderAtTheClearedDepth)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    MakeScene(m_Vertices, m_Indices);
    m_Vbo = std::make_unique<GenericDynamicVBO>(*device, 1, 0u, 0u);
    MakeCasterShader();
    m_NodeMaterials.reserve(4);
    const AABB plane(Vector3f(0, 0, 0), Vector3f(50, 0, 50));
    // Draws just the plane's six indices, scaled from 10 × 10 to 100 × 100. The receivers below
    // span only 10 × 10, so the caster reaches far past the map on every side.
    AddCasterNode(plane, 0, kPlaneIndexCount, 10.0f);
    const CameraShadowParams camera = SceneViewer();
    // Shining straight down, the light sees the plane face on, so it has the same depth over the
    // whole map.
    ShadowLight sun(kLightDirectional, Vector3f(), Vector3f(0, -1, 0));
    // The box has a small height of 0.02, so the receiver volume is not completely flat.
    const AABB receivers(Vector3f(0, 0, 0), Vector3f(5, 0.01f, 5));
    ShadowMapJobHeader* header = PrepareSceneShadow(camera, sun, receivers, kFrameSize);
    ASSERT_NE(header, nullptr);
    // Local to this test and so destroyed below by hand; TearDown knows only of the caster and the
    // receiver.
    Program texels;
    ASSERT_TRUE(Load("ShadowMapTexels300.glsl", texels));

    device->BeginFrame();
    ShaderPassContext passContext(kMemTempAlloc);
    RenderTexture* map = RenderShadowMap(*header, passContext, 0);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->GetWidth(), kFrameSize);
    EXPECT_EQ(m_DrawnNodes, std::vector<uint32_t>{0u});
    // Every texel of the map to one pixel of the frame, compared against a depth just below 1.
    const std::vector<uint8_t> pixels = DrawMapView(texels, map->GetTextureID(), Vector4f(0.999f, 0, 0, 0));
    device->DestroyGpuProgram(texels.program);
    device->DestroyGpuProgramParameters(texels.parameters);
    GetRenderBufferManager().ReleaseTempBuffer(map);
    header->Release();

    ASSERT_EQ(pixels.size(), size_t(kFrameSize) * kFrameSize * 4);
    int borderDark = 0, insideLit = 0;
    for (int y = 0; y < kFrameSize; ++y)
        for (int x = 0; x < kFrameSize; ++x)
        {
            // The frame has 508 border pixels and 126 × 126 = 15876 inside. The border is the same
            // on all four sides, so it makes no difference whether the picture's rows run up or
            // down.
            const bool border = x == 0 || y == 0 || x == kFrameSize - 1 || y == kFrameSize - 1;
            // The red byte of a four-byte pixel: for x = 1, y = 1 it is at (128 + 1) × 4 = 516.
            const uint8_t value = pixels[(size_t(y) * kFrameSize + size_t(x)) * 4];
            // White means the comparison passed, so the texel still holds the cleared depth.
            // Inside the border the plane's smaller depth must turn the pixel black.
            if (border && value < 250)
                ++borderDark;
            if (!border && value > 5)
                ++insideLit;
        }
    EXPECT_EQ(borderDark, 0) << "the border keeps depth 1.0";
    EXPECT_EQ(insideLit, 0) << "the plane fills the inside of the map";
}
// Six faces of a point light's cube map against a ray cast of the casters on the CPU: two boxes,
// one seen by the +x face only, one across the +x and +z faces. Each face draws only the casters
// inside its four side planes, and every texel's depth is the nearest box surface along its ray
// (cleared 1.0 where no ray meets a box), up to one texel at the boxes' outlines.
TEST_F(ShadowMapDeviceMesa, APointLightsSixFacesHoldTheNearestCasterDepthOfEachTexel)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    // The first box spans x from 2 to 3 with y and z at most 0.8 from the axis, so it stays well
    // inside the +x face, where |y| and |z| must be below x. The second spans 1.6 to 2.4 in both x
    // and z and so straddles the diagonal between +x and +z.
    const AABB boxes[2] = {AABB(Vector3f(2.5f, 0.2f, 0.3f), Vector3f(0.5f, 0.5f, 0.5f)), AABB(Vector3f(2.0f, 0.0f, 2.0f), Vector3f(0.4f, 0.4f, 0.4f))};
    for (const AABB& box : boxes)
    {
        const Vector3f c = box.m_Center, e = box.m_Extent;
        // Like the quad of MakeScene but with no normal, which the depth-only caster does not
        // need. Six quads make 24 vertices and 36 indices for each box.
        const auto quad = [&](const Vector3f& centre, const Vector3f& u, const Vector3f& v) {
            const uint16_t base = uint16_t(m_Vertices.size());
            for (const Vector3f& corner : {centre - u - v, centre + u - v, centre + u + v, centre - u + v})
                m_Vertices.push_back({corner, Vector3f()});
            for (uint16_t i : {0, 1, 2, 0, 2, 3})
                m_Indices.push_back(uint16_t(base + i));
        };
        const Vector3f x(e.x, 0, 0), y(0, e.y, 0), z(0, 0, e.z);
        quad(c + x, y, z);
        quad(c - x, y, z);
        quad(c + y, x, z);
        quad(c - y, x, z);
        quad(c + z, x, y);
        quad(c - z, x, y);
    }
    m_Vbo = std::make_unique<GenericDynamicVBO>(*device, 1, 0u, 0u);
    MakeCasterShader();
    m_NodeMaterials.reserve(4);
    // The first box owns indices 0 to 35 and the second 36 to 71, in the order the loop above
    // appended them.
    AddCasterNode(boxes[0], 0, 36);
    AddCasterNode(boxes[1], 36, 36);
    const CameraShadowParams camera = SceneViewer();
    // The light stands at the origin, so a direction from the light times a distance is directly a
    // world position. The ray cast below uses this and would need an offset for a lamp elsewhere.
    ShadowLight lamp(kLightPoint, Vector3f(0, 0, 0));
    lamp.light->m_Range = 10.0f;
    // Light command buffers: around the map, before the passes of faces -x and -z, after every
    // face; the mask's events are not the map's.
    AttachLightEvent(*lamp.light, kLightEventBeforeShadowMap, 0xFFFFFFFFu, 100);
    // Bits 1 and 5 select the faces −x and −z, as faces are numbered +x, −x, +y, −y, +z, −z.
    AttachLightEvent(*lamp.light, kLightEventBeforeShadowMapPass, (1u << 1) | (1u << 5), 104);
    AttachLightEvent(*lamp.light, kLightEventAfterShadowMapPass, kShadowPassPointAllFaces, 105);
    AttachLightEvent(*lamp.light, kLightEventAfterShadowMap, 0xFFFFFFFFu, 101);
    // Attached to show that id 102 does not turn up: drawing the map alone must not run the events
    // of the screen-space mask.
    AttachLightEvent(*lamp.light, kLightEventBeforeScreenspaceMask, 0xFFFFFFFFu, 102);
    const AABB receivers(Vector3f(0, 0, 0), Vector3f(5, 5, 5));
    ShadowMapJobHeader* header = PrepareSceneShadow(camera, lamp, receivers, kFrameSize);
    ASSERT_NE(header, nullptr);
    ASSERT_TRUE(header->isCube);
    Program faces;
    ASSERT_TRUE(Load("ShadowCubeFaceDepth300.glsl", faces));

    device->BeginFrame();
    ShaderPassContext passContext(kMemTempAlloc);
    RenderTexture* map = RenderShadowMap(*header, passContext, 0);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->GetWidth(), kFrameSize);
    // Sorted, because the test cares how often each box is drawn and not in which order the faces
    // come.
    std::vector<uint32_t> drawn = m_DrawnNodes;
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<uint32_t>{0u, 1u, 1u})) << "the first box on one face, the second on two";
    // Read as 100 before the map, then face by face: 105 for +x, 104 and 105 for −x, 105 each for
    // +y, −y and +z, 104 and 105 for −z, and 101 at the end. Faces without any caster still run
    // their events.
    EXPECT_EQ(g_ShadowLightEventsRun, (std::vector<intptr_t>{100, 105, 104, 105, 105, 105, 105, 104, 105, 101}));
    // Raw depth, texel for texel.
    map->SetShadowSamplingMode(kShadowSamplingRawDepth);
    // Nearest filtering keeps a pixel from blending neighbouring texels. The settings take effect
    // through ApplySettings, which follows both changes.
    map->SetFilterMode(kTexFilterNearest);
    map->ApplySettings();
    // The depth is stored in a cube texture, not in a 2D one named before its storage.
    const TextureGLES* record = FindTextureGLES(map->GetTextureID());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->target, static_cast<GLenum>(GL_TEXTURE_CUBE_MAP));
    std::vector<std::vector<uint8_t>> pictures;
    for (int face = 0; face < 6; ++face)
        pictures.push_back(DrawMapView(faces, map->GetTextureID(), Vector4f(float(face), float(kFrameSize), 0, 0)));
    device->DestroyGpuProgram(faces.program);
    device->DestroyGpuProgramParameters(faces.parameters);
    // These point into the header, which is therefore released only after the last face has been
    // checked.
    const Matrix4x4f* projections = header->cubeFaceProjections;
    const Matrix4x4f* views = header->cubeFaceViews;

    for (int face = 0; face < 6; ++face)
    {
        ASSERT_EQ(pictures[face].size(), size_t(kFrameSize) * kFrameSize * 4);
        // The CPU's depth of each texel: the nearest box along the texel centre's ray, 1 for none.
        std::vector<float> expected(size_t(kFrameSize) * kFrameSize, 1.0f);
        // The projection is multiplied by the view on its right, so a world point passes through
        // the view first.
        Matrix4x4f viewProjection = projections[face];
        viewProjection *= views[face];
        for (int ty = 0; ty < kFrameSize; ++ty)
            for (int tx = 0; tx < kFrameSize; ++tx)
            {
                // Texel centres from −0.9961 to 0.9961. As the size is even, s and t are odd
                // multiples of 1/128 and cannot be 0, so the divisions by the ray's components
                // below do not divide by zero.
                const float s = (float(tx) + 0.5f) / float(kFrameSize) * 2.0f - 1.0f;
                const float t = (float(ty) + 0.5f) / float(kFrameSize) * 2.0f - 1.0f;
                // The cube map layout of OpenGL, one direction per face. The main axis has length
                // 1 and the vector is not normalised, so the ray parameter is the distance along
                // that axis: on the +x face the first box, whose near side is at x = 2, is entered
                // at 2.
                const Vector3f directions[6] = {Vector3f(1, -t, -s), Vector3f(-1, -t, s), Vector3f(s, 1, t), Vector3f(s, -1, -t),
                    Vector3f(s, -t, 1), Vector3f(-s, -t, -1)};
                const Vector3f d = directions[face];
                float nearest = INFINITY;
                for (const AABB& box : boxes)
                {
                    // Slab test: the ray is inside the box between the latest entry and the
                    // earliest exit over the three axes. Starting at 0 rejects boxes behind the
                    // light: on the −x face the first box gives −2 and −3 for x, so leave becomes
                    // −2, below enter, and it is missed.
                    float enter = 0.0f, leave = INFINITY;
                    for (int axis = 0; axis < 3; ++axis)
                    {
                        const float lo = (box.GetMin()[axis]) / d[axis], hi = (box.GetMax()[axis]) / d[axis];
                        enter = std::max(enter, std::min(lo, hi));
                        leave = std::min(leave, std::max(lo, hi));
                    }
                    if (enter <= leave)
                        nearest = std::min(nearest, enter);
                }
                // The hit point goes through the face's matrices as the caster's vertices did, and
                // z is moved from −1…1 to 0…1, the range the depth texture stores. A ray without a
                // hit keeps the cleared 1.0.
                if (std::isfinite(nearest))
                    expected[size_t(ty) * kFrameSize + size_t(tx)] = ShadowTransformPoint(viewProjection, d * nearest).z * 0.5f + 0.5f;
            }
        int covered = 0, wrong = 0;
        for (int ty = 0; ty < kFrameSize; ++ty)
            for (int tx = 0; tx < kFrameSize; ++tx)
            {
                const uint8_t* pixel = &pictures[face][(size_t(ty) * kFrameSize + size_t(tx)) * 4];
                // The program splits the depth over two bytes, red the coarse part and green the
                // fine one. Red 200 and green 51 give (200 + 0.2) / 255 = 0.7851; one green step
                // is about 0.000015, far below the tolerance.
                const float depth = (float(pixel[0]) + float(pixel[1]) / 255.0f) / 255.0f;
                const float want = expected[size_t(ty) * kFrameSize + size_t(tx)];
                covered += want < 1.0f ? 1 : 0;
                // The casters are drawn with the polygon offset (1, 1): the texel's depth slope
                // plus one step of the 16-bit depth, the slope taken from the neighbours on the
                // same surface.
                const auto at = [&](int x, int y) { return expected[size_t(std::clamp(y, 0, kFrameSize - 1)) * kFrameSize + size_t(std::clamp(x, 0, kFrameSize - 1))]; };
                // Zero unless some side has two covered neighbours in a row. The difference is
                // taken between those two and not from the texel itself, and the largest of the
                // four sides is used, as for a polygon's steepest slope.
                float slope = 0.0f;
                for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}})
                    if (want < 1.0f && at(tx + dx, ty + dy) < 1.0f && at(tx + 2 * dx, ty + 2 * dy) < 1.0f)
                        slope = std::max(slope, std::fabs(at(tx + 2 * dx, ty + 2 * dy) - at(tx + dx, ty + dy)));
                const float biased = want < 1.0f ? want + slope + 1.0f / 65536.0f : want;
                // 2e-4 is about 13 steps of a 16-bit depth, which leaves room for the estimated
                // slope and the rounding of the two bytes.
                if (std::fabs(depth - biased) < 2e-4f)
                    continue;
                // An outline texel may take its neighbour's depth.
                bool outline = false;
                // A texel is on an outline when one of its up to eight neighbours differs from it
                // in being covered. The rasteriser and the ray cast may disagree there, so a
                // mismatch is let through.
                for (int ny = std::max(ty - 1, 0); ny <= std::min(ty + 1, kFrameSize - 1); ++ny)
                    for (int nx = std::max(tx - 1, 0); nx <= std::min(tx + 1, kFrameSize - 1); ++nx)
                        outline = outline || (expected[size_t(ny) * kFrameSize + size_t(nx)] < 1.0f) != (want < 1.0f);
                if (!outline)
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0) << "face " << face;
        // Guards against a comparison of empty with empty: +x and +z must show a box, and the
        // other four faces must show none.
        EXPECT_EQ(covered > 0, face == 0 || face == 4) << "face " << face;
    }
    GetRenderBufferManager().ReleaseTempBuffer(map);
    header->Release();
}
// The scene of directional_hard.png with two cascades, collected into the screen-space mask from
// the viewer's depth texture with the baked collection shader, and drawn by a receiver that reads
// the mask at its pixel.
TEST_F(ShadowMapDeviceMesa, TwoCascadesCollectedIntoTheScreenSpaceMaskShadowTheScene)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    // Reads the finished mask at its own pixel in place of projecting into the shadow map. It is
    // kept apart from m_Receiver, which the base fixture destroys.
    Program screenReceiver;
    ASSERT_TRUE(Load("ShadowReceiverScreen300.glsl", screenReceiver));
    MakeScene(m_Vertices, m_Indices);
    m_Vbo = std::make_unique<GenericDynamicVBO>(*device, 1, 0u, 0u);
    MakeCasterShader();
    m_NodeMaterials.reserve(4);
    const AABB cube(Vector3f(0, 1.5f, 0), Vector3f(0.5f, 0.5f, 0.5f));
    AddCasterNode(cube, kPlaneIndexCount, uint32_t(m_Indices.size()) - kPlaneIndexCount);
    const CameraShadowParams viewer = SceneViewer();
    ShadowLight sun(kLightDirectional, Vector3f(), LightForward());
    const AABB receivers(Vector3f(0, 1, 0), Vector3f(5, 1, 5));
    ShadowMapJobHeader* header = PrepareSceneShadow(viewer, sun, receivers, kShadowMapSize, 2);
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(header->cascadeCount, 2);
    // Light command buffers around the map, before the second cascade's pass only, around the mask.
    AttachLightEvent(*sun.light, kLightEventBeforeShadowMap, 0xFFFFFFFFu, 200);
    // Shifting the first cascade's bit by one selects the second cascade, so id 204 is expected
    // once and not for the first pass.
    AttachLightEvent(*sun.light, kLightEventBeforeShadowMapPass, uint32_t(kShadowPassDirectionalCascade0) << 1, 204);
    AttachLightEvent(*sun.light, kLightEventAfterShadowMap, kShadowPassDirectionalAll, 201);
    AttachLightEvent(*sun.light, kLightEventBeforeScreenspaceMask, 0xFFFFFFFFu, 202);
    AttachLightEvent(*sun.light, kLightEventAfterScreenspaceMask, 0xFFFFFFFFu, 203);

    // The viewer as a camera with the record's view (a right-handed view, which no turn of the
    // camera's own transform gives), the collection shader in the graphics settings' slot.
    m_World.Screen().width = m_World.Screen().height = kFrameSize;
    // Position, field of view and clip planes repeat those of SceneViewer. They must agree,
    // because the collection turns this camera's depth back into positions that are looked up in
    // cascades fitted to the viewer record.
    Camera* camera = m_World.MakeCamera("Viewer", 0.0f, Vector3f(0, 6, 10));
    camera->SetFov(60.0f);
    camera->SetNear(0.3f);
    camera->SetFar(100.0f);
    Matrix4x4f viewerView;
    InvertMatrix4x4Full(viewer.cameraToWorld, viewerView);
    camera->SetWorldToCameraMatrix(viewerView);
    GetRenderManager().SetCurrentCamera(camera);
    Shader* collection = TestShaders::BakeFromBakerFolder("Internal-ScreenSpaceShadows.shader");
    GraphicsSettings* graphics =
        static_cast<GraphicsSettings*>(Object::Produce(&ClassType::GraphicsSettings, &ClassType::GraphicsSettings, 0, kMemManager, kCreateObjectDefault));
    // The collection shader is found through the graphics settings by instance id. Mode 1 lets it
    // be used; the last test covers mode 0.
    graphics->m_BuiltinShaders[GraphicsSettings::kScreenSpaceShadows].m_Shader.instanceID = collection->GetInstanceID();
    graphics->m_BuiltinShaders[GraphicsSettings::kScreenSpaceShadows].m_Mode = 1;
    // The settings object is installed as a global manager, so the slot is emptied below before
    // the object is destroyed.
    SetGameManager(6, graphics);

    device->BeginFrame();
    ShaderPassContext passContext(kMemTempAlloc);
    RenderTexture* map = RenderShadowMap(*header, passContext, 0);
    ASSERT_NE(map, nullptr);
    // The viewer's depth texture.
    camera->SetupRender(&passContext, camera->GetRenderParams(), 0);
    RenderTexture* depth = GetRenderBufferManager().GetTempBuffer(kFrameSize, kFrameSize, 1, 1, 0u, 1, 1);
    ASSERT_NE(depth, nullptr);
    // The mask is worked out for each pixel's own depth; filtering would invent depths between the
    // cube's edge and the plane behind it.
    depth->SetFilterMode(kTexFilterNearest);
    depth->ApplySettings();
    RenderTexture::SetActive(depth);
    device->SetViewport(RectInt{0, 0, kFrameSize, kFrameSize});
    device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    Matrix4x4f identity;
    identity.SetIdentity();
    device->SetWorldMatrix(identity);
    device->SetProjectionMatrix(viewer.cameraProjection);
    device->SetViewMatrix(viewerView);
    device->UpdateViewProjectionMatrix();
    // Here the caster program serves as a depth-only pass from the viewer's side. Unlike the
    // shadow map this takes the whole scene, since the plane has to receive the shadow.
    Draw(m_Caster, 0, uint32_t(m_Indices.size()));
    // Handed over by property name, so it must be in the pass context before the collection runs.
    passContext.properties.SetTexture(FastTexturePropertyName(FastPropertyName(GetPropertyNameId("_CameraDepthTexture"))), depth);

    LightShadowMap shadow;
    shadow.header = header;
    shadow.texture = map;
    // Replaces the texture in the struct: the cascade map goes in, the mask comes out and the map
    // returns to the pool. The local pointer to the map must not be used after this.
    ASSERT_TRUE(CollectScreenSpaceShadows(*camera, shadow, *device, passContext, 0));
    ASSERT_TRUE(shadow.screenSpace);
    ASSERT_NE(shadow.texture, nullptr);
    EXPECT_STREQ(shadow.texture->GetName(), "Screenspace ShadowMap");
    EXPECT_EQ(shadow.texture->GetWidth(), kFrameSize) << "screen-sized";
    // The first cascade's pass contributes nothing, so 204 follows 200 directly, and the two
    // events around the mask come after the map is complete.
    EXPECT_EQ(g_ShadowLightEventsRun, (std::vector<intptr_t>{200, 204, 201, 202, 203}));
    EXPECT_TRUE(passContext.keywords.IsEnabled(kKeywordShadowsScreen));
    EXPECT_FALSE(passContext.keywords.IsEnabled(kKeywordShadowsDepth));
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 2u) << "the cascade map went back; the depth texture and the mask are out";
    // Collection reports its problems through the log, so a single entry fails the test.
    for (const ScriptingTestHarness::LogEntryCapture::Entry& entry : m_World.Log().Entries())
        ADD_FAILURE() << "logged: " << entry.message;

    m_ShadowTexture = shadow.texture->GetTextureID();
    // DrawViewerPicture draws with m_Receiver, so the other program is put there for one call. It
    // is swapped back at once so that each program is destroyed by its own owner.
    std::swap(m_Receiver, screenReceiver);
    const std::vector<uint8_t> drawn = DrawViewerPicture(viewer, *header);
    std::swap(m_Receiver, screenReceiver);
    m_ShadowTexture = TextureID();

    // The default lit shader's SHADOWS_SCREEN variant over the same scene, white, lit by the
    // light alone: black exactly where the mask shadows the receiver picture.
    Shader* standard = TestShaders::BakeFromBakerFolder("Standard.shader");
    Material* lit = Material::CreateMaterial(*standard, 0);
    // A small texture cleared to white, so the material's colour leaves the lighting unchanged. It
    // takes no part in the pool count checked above.
    RenderTexture* white = GetRenderBufferManager().GetTempBuffer(4, 4, 0, 0, 0u, 1, 1);
    ASSERT_NE(white, nullptr);
    RenderTexture::SetActive(white);
    device->Clear(kGfxClearColor, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
    lit->SetTexture(FastPropertyName(GetPropertyNameId("_MainTex")), white);
    SetLightShadowParameters(shadow, *device, passContext);
    EXPECT_TRUE(passContext.keywords.IsEnabled(kKeywordShadowsScreen));
    device->SetRenderTargets(InitRenderTargetSetup(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface()));
    device->SetViewport(RectInt{0, 0, kFrameSize, kFrameSize});
    // Black this time, so that any red in the picture comes from the lit surface.
    device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    device->SetWorldMatrix(identity);
    device->SetProjectionMatrix(viewer.cameraProjection);
    device->SetViewMatrix(viewerView);
    device->UpdateViewProjectionMatrix();
    const Vector3f toLight = -LightForward();
    SetVector("_WorldSpaceLightPos0", Vector4f(toLight.x, toLight.y, toLight.z, 0.0f));
    SetVector("_LightColor0", Vector4f(1, 1, 1, 1));
    // Binds the programs of the material's first pass with the built-ins set above, so those lines
    // must come first; −1 means the pass could not be set. DrawBound then draws with what is
    // bound.
    ASSERT_NE(lit->SetPass(0, passContext, 0), -1);
    DrawBound(0, uint32_t(m_Indices.size()));
    device->EndFrame();
    device->PresentFrame();
    const std::vector<uint8_t> standardDrawn = backBuffer->LastPresented();
    ASSERT_EQ(standardDrawn.size(), drawn.size());
    int shadowedLit = 0, litDark = 0, shadowed = 0;
    // The outermost pixels are left out so that the four neighbours read below lie inside the
    // picture.
    for (int y = 1; y < kFrameSize - 1; ++y)
        for (int x = 1; x < kFrameSize - 1; ++x)
        {
            // The receiver picture: 38 ambient alone where shadowed, brighter where lit; an
            // outline pixel (its neighbours differ) may go either way.
            const auto receiver = [&](int px, int py) { return int(drawn[(size_t(py) * kFrameSize + size_t(px)) * 4]); };
            const int r = receiver(x, y);
            // Below 30 is the cleared background, near 26. A step of more than 4 to any direct
            // neighbour marks an outline, where the two programs may fall on different sides.
            if (r < 30 || std::abs(receiver(x - 1, y) - r) > 4 || std::abs(receiver(x + 1, y) - r) > 4 ||
                std::abs(receiver(x, y - 1) - r) > 4 || std::abs(receiver(x, y + 1) - r) > 4)
                continue; // background or outline
            const int standardRed = standardDrawn[(size_t(y) * kFrameSize + size_t(x)) * 4];
            // Up to 40 counts as shadowed and above 60 as lit; values between are too faintly lit
            // to decide and are not judged. A shadowed pixel must be almost black in the lit
            // shader's picture, at most 4, and a lit one at least 20.
            if (r <= 40)
            {
                ++shadowed;
                shadowedLit += standardRed > 4 ? 1 : 0;
            }
            else if (r > 60)
                litDark += standardRed < 20 ? 1 : 0;
        }
    // Without enough shadowed pixels the two zero counts below would hold for a picture with no
    // shadow at all.
    EXPECT_GT(shadowed, 50);
    EXPECT_EQ(shadowedLit, 0);
    EXPECT_EQ(litDark, 0);
    GetRenderBufferManager().ReleaseTempBuffer(white);
    DestroyObjectHighLevel(lit, true);
    DestroyObjectHighLevel(standard, true);
    device->DestroyGpuProgram(screenReceiver.program);
    device->DestroyGpuProgramParameters(screenReceiver.parameters);
    shadow.header = nullptr; // released below with the fixture's own reference
    ReleaseLightShadowMap(shadow);
    GetRenderBufferManager().ReleaseTempBuffer(depth);
    header->Release();
    // The global slot is emptied before the settings object it points to is destroyed.
    SetGameManager(6, nullptr);
    DestroyObjectHighLevel(graphics, true);
    DestroyObjectHighLevel(collection, true);
    CleanupScreenSpaceShadowMaterial();

    ASSERT_EQ(drawn.size(), size_t(kFrameSize) * kFrameSize * 4);
    const GoldenImage::Comparison golden = GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/Shadows"), "directional_screen",
        kFrameSize, kFrameSize, drawn.data());
    EXPECT_TRUE(golden.matches) << golden.message;
    // Collected from two cascades, the shadow is the one the single map gives, but for its outline
    // (each cascade's texels fall elsewhere on the plane): at most 1 % of the pixels.
    const GoldenImage::Tolerance edges{2, 255, 10};
    // Ten thousandths of the 16384 pixels, about 163, may differ from the single-map picture.
    const GoldenImage::Comparison single = GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/Shadows"), "directional_hard",
        kFrameSize, kFrameSize, drawn.data(), edges);
    EXPECT_TRUE(single.matches) << single.message;
}
// With the collection slot's mode 0 the light is drawn without shadows: the error is logged once
// for the attempt, the cascade map goes back to the pool and no mask is taken.
TEST_F(ShadowMapDeviceMesa, ScreenSpaceCollectionDisabledInTheSettingsGivesTheMapBackAndTakesNoMask)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    m_World.Screen().width = m_World.Screen().height = kFrameSize;
    Camera* camera = m_World.MakeCamera("Viewer", 0.0f, Vector3f(0, 6, 10));
    GetRenderManager().SetCurrentCamera(camera);
    Shader* collection = TestShaders::BakeFromBakerFolder("Internal-ScreenSpaceShadows.shader");
    GraphicsSettings* graphics =
        static_cast<GraphicsSettings*>(Object::Produce(&ClassType::GraphicsSettings, &ClassType::GraphicsSettings, 0, kMemManager, kCreateObjectDefault));
    // The shader is valid here, so it is the mode alone that turns the collection off.
    graphics->m_BuiltinShaders[GraphicsSettings::kScreenSpaceShadows].m_Shader.instanceID = collection->GetInstanceID();
    graphics->m_BuiltinShaders[GraphicsSettings::kScreenSpaceShadows].m_Mode = 0;
    SetGameManager(6, graphics);
    device->BeginFrame();
    // Stands for a finished cascade map. The test does not release it: ScreenSpaceShadows takes it
    // over and gives it back even when it fails.
    RenderTexture* map = GetRenderBufferManager().GetTempBuffer(64, 64, 1, 3, 0u, 1, 1);
    ASSERT_NE(map, nullptr);
    ShaderPassContext passContext(kMemTempAlloc);
    EXPECT_EQ(ScreenSpaceShadows(*camera, map, nullptr, 1, kShadowProjectionStableFit, passContext, 0), nullptr);
    // Zero shows both halves at once: the map went back, and no mask was left taken.
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u);
    EXPECT_EQ(m_World.Log().Count("Screenspace cascaded shadow map support is disabled in graphics settings"), 1u);
    // The keyword must stay off, or the lit shader would sample a mask that does not exist.
    EXPECT_FALSE(passContext.keywords.IsEnabled(kKeywordShadowsScreen));
    SetGameManager(6, nullptr);
    DestroyObjectHighLevel(graphics, true);
    DestroyObjectHighLevel(collection, true);
    CleanupScreenSpaceShadowMaterial();
}
} // namespace
