// The forward base pass on the OpenGL ES device (Mesa): a sphere made in code, lit by one
// directional light, three point lights as vertex lights and an ambient SH, all handed to the
// shader through the forward lights block and the base-pass set-up, against a golden picture.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Camera/Lighting/ForwardLights.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/SourceDirectory.h"

namespace
{
// Side of the back buffer, the viewport and the golden picture, in pixels. The test expects 64 *
// 64 * 4 = 16384 bytes back, so a change here also needs a new golden picture.
constexpr int kLitSize = 64;
// 16 rings and 24 segments make 17 * 25 = 425 vertices and 16 * 24 * 6 = 2304 indices. A finer
// sphere must stay within the 65536 vertices a 16-bit index can name.
constexpr int kRings = 16;
constexpr int kSegments = 24;
// The drawing uses no perspective, so the radius has to stay below 1 for the sphere to fit between
// the clip planes at -1 and 1.
constexpr float kSphereRadius = 0.8f;

// Copied byte for byte into the vertex chunk. DrawSphere declares the normal at byte 12, straight
// after the three position floats, so the order and types of the members must match that layout.
struct LitVertex
{
    Vector3f position;
    Vector3f normal;
};

// A UV sphere around the origin: positions and unit normals, 16-bit triangle indices.
void MakeSphere(std::vector<LitVertex>& vertices, std::vector<uint16_t>& indices)
{
    const float pi = 3.14159265f;
    // Both loops run to their end value inclusive: the last column repeats the first at phi = 2
    // pi, and a pole is a full row of 25 vertices at one point. The index formula below relies on
    // rows of equal length.
    for (int ring = 0; ring <= kRings; ++ring)
    {
        const float theta = pi * float(ring) / kRings;
        for (int segment = 0; segment <= kSegments; ++segment)
        {
            const float phi = 2.0f * pi * float(segment) / kSegments;
            // The vector has length 1 by construction, so it serves as the normal and, scaled by
            // the radius, as the position. Ring 0 is the +y pole and ring 8 the equator.
            const Vector3f n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            vertices.push_back({n * kSphereRadius, n});
        }
    }
    for (int ring = 0; ring < kRings; ++ring)
        for (int segment = 0; segment < kSegments; ++segment)
        {
            // a is a grid corner and b the vertex below it in the next ring. Ring 1, segment 2
            // gives a = 1 * 25 + 2 = 27 and b = 52, hence the triangles 27, 52, 28 and 28, 52, 53.
            const uint16_t a = uint16_t(ring * (kSegments + 1) + segment), b = uint16_t(a + kSegments + 1);
            for (uint16_t i : {a, b, uint16_t(a + 1), uint16_t(a + 1), b, uint16_t(b + 1)})
                indices.push_back(i);
        }
}

// Fixture for one lit draw. A test calls Start first, then AddLight for its lights, then
// DrawSphere with the block built from them. Start replaces the global device and SetUp may create
// the property names, and TearDown undoes just what was done.
class ForwardBaseGLESMesa : public GfxDeviceGLESTesting::GfxDeviceGLESMesa
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESMesa::SetUp();
        SetMainThreadID();
        // The registry is shared by the whole process. It is made here if nobody has made it yet,
        // and m_MadeNames remembers that, so that TearDown does not remove names which belong to
        // someone else.
        if (GetPropertyNameRegistry() == nullptr)
        {
            InitializePropertyNames(nullptr);
            m_MadeNames = true;
        }
    }
    void TearDown() override
    {
        // Gives back the reference that Create returned. The entries in m_Lights hold another one,
        // so the records last until that list lets go of them.
        for (SharedLightData* d : m_Records)
            d->Release();
        // TearDown also runs after Start has failed half way, so the device, the program and its
        // parameters are each tested before use.
        if (device != nullptr)
        {
            if (m_Program != nullptr)
                device->DestroyGpuProgram(m_Program);
            if (m_Parameters != nullptr)
                device->DestroyGpuProgramParameters(m_Parameters);
        }
        // The former global device goes back before the base class takes down its own set-up, this
        // device included in what it started.
        if (m_Installed)
            SetGfxDevice(m_Previous);
        GfxDeviceGLESMesa::TearDown();
        if (m_MadeNames)
            CleanupPropertyNames(nullptr);
    }
    // Returns false when the device cannot be started or the program cannot be made. What was set
    // up before the failure stays in the members for TearDown.
    bool Start()
    {
        if (!StartDevice(kGfxRendererOpenGLES3x, kLitSize, kLitSize))
            return false;
        m_Previous = SetGfxDevice(device);
        m_Installed = true;
        std::ifstream file(TestSupport::SourcePath("Tests/Data/Shaders/GLES/ForwardBase300.glsl"));
        std::stringstream text;
        text << file.rdbuf();
        const std::string program = text.str();
        dynamic_array<uint8_t> source(kMemTempAlloc);
        // The array takes the text without a terminating zero, since its size carries the length.
        source.assign(reinterpret_cast<const uint8_t*>(program.data()), reinterpret_cast<const uint8_t*>(program.data()) + program.size());
        GpuProgramCreateInfo info;
        m_Program = device->CreateGpuProgram(GetGraphicsCaps().supportedGpuProgramTypes[0], source, info);
        // The parameters come back through the create info, apart from the program, and TearDown
        // destroys the two separately.
        m_Parameters = info.resultParameters;
        return m_Program != nullptr;
    }

    // A light record and its active-light entry.
    void AddLight(int type, const Vector3f& position, const Vector3f& forward, const ColorRGBAf& colour, float range)
    {
        SharedLightData* d = SharedLightData::Create(kMemTempAlloc);
        d->m_Type = type;
        d->m_Range = range;
        // Just the z axis follows the light's direction. The x and y axes stay those of the world,
        // so a slanted light such as the test's main one has a basis that is not orthogonal.
        d->m_LocalToWorld.SetPositionAndBasis(position, Vector3f(1, 0, 0), Vector3f(0, 1, 0), forward);
        d->m_ShaderData.position = Vector4f(position.x, position.y, position.z, 1.0f);
        d->m_ShaderData.color = colour;
        // Both colours are the given one as it stands: no intensity, temperature or colour space
        // conversion comes between the test's numbers and the shader.
        d->m_FinalColor = colour;
        m_Records.push_back(d);
        // The active-light entry holds a reference of its own, which the list drops when cleared
        // (as the culling's entries do); the record list drops the creation's reference.
        d->AddRef();
        ActiveLight entry;
        entry.light = d;
        entry.type = type;
        entry.cullingMask = ~0u;
        entry.position = position;
        entry.range = range;
        m_Lights.m_Lights.push_back(entry);
    }

    void SetSH(const SphericalHarmonicsL2& sh)
    {
        Vector4f constants[SphericalHarmonicsL2::kShaderConstantCount];
        sh.GetShaderConstants(constants);
        // Name i is paired with constant i, so this list must keep the order in which
        // GetShaderConstants writes and hold as many names as it writes constants.
        const char* names[] = {"ondrel_SHAr", "ondrel_SHAg", "ondrel_SHAb", "ondrel_SHBr", "ondrel_SHBg", "ondrel_SHBb", "ondrel_SHC"};
        for (int i = 0; i < SphericalHarmonicsL2::kShaderConstantCount; ++i)
        {
            int index = -1;
            // A failed assertion leaves SetSH alone: the test is marked as failed, but DrawSphere
            // carries on with the constants set so far.
            ASSERT_TRUE(FindBuiltinVectorParam(names[i], index));
            device->GetBuiltinParamValues().GetWritableVectorParam(index) =
                BuiltinShaderVector{constants[i].x, constants[i].y, constants[i].z, constants[i].w};
        }
        // Set after the last write, so that the device knows its stored built-in values are new.
        device->GetBuiltinParamValues().SetChanged(true);
    }

    // Draws the sphere once and returns the bytes of the presented picture. It returns a value, so
    // its checks are EXPECT ones; the ASSERT forms need a void function.
    std::vector<uint8_t> DrawSphere(const ForwardLightsBlock& block)
    {
        std::vector<LitVertex> vertices;
        std::vector<uint16_t> indices;
        MakeSphere(vertices, indices);
        // Zero-filled, so the stages that get no entry below have no program, parameters or
        // values.
        GpuProgram* programs[kGfxShaderStageCount] = {};
        const GpuProgramParameters* blocks[kGfxShaderStageCount] = {};
        const uint8_t* values[kGfxShaderStageCount] = {};
        programs[kGlslStageVertex] = m_Program;
        blocks[kGlslStageVertex] = m_Parameters;
        Matrix4x4f identity, flip;
        identity.SetIdentity();
        // A point at z = 0.8, nearest to the viewer, lands at clip z = -0.8, which is the near end
        // of the depth range in OpenGL.
        flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f)); // the viewer on +z, looking down -z
        GfxRasterState noCull;
        // Without culling, the winding of the triangles from MakeSphere has no effect. The far
        // half is drawn too, and the depth state below decides which half shows.
        noCull.cullMode = 0;
        GfxDepthState less;
        less.depthFunction = 2;
        less.depthWrite = 1;
        auto vbo = std::make_unique<GenericDynamicVBO>(*device, 1, 0u, 0u);
        device->BeginFrame();
        // The lights' values first: binding the program takes the built-ins from its values.
        ShaderPassContext pass(kMemTempAlloc);
        SetupForwardBaseLights(*device, block, pass, TextureBindingInfo{}, TextureBindingInfo{});
        EXPECT_TRUE(pass.keywords.IsEnabled(kKeywordVertexLightOn));
        EXPECT_TRUE(pass.keywords.IsEnabled(kKeywordDirectional));
        SetSH(block.sh);
        // The program's values buffer, its built-ins read from the device.
        dynamic_array<uint8_t> valueBuffer(kMemTempAlloc);
        m_Parameters->PrepareValues(valueBuffer, nullptr, nullptr, nullptr, 0, nullptr);
        // The address is taken after PrepareValues has filled the buffer, since growing it could
        // move the storage.
        values[kGlslStageVertex] = valueBuffer.data();
        device->SetShadersThreadable(programs, blocks, values);
        device->SetViewport(RectInt{0, 0, kLitSize, kLitSize});
        device->DisableScissor();
        device->Clear(kGfxClearAll, ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f), 1.0f, 0);
        device->SetWorldMatrix(identity);
        device->SetProjectionMatrix(flip);
        device->SetViewMatrix(identity);
        device->UpdateViewProjectionMatrix();
        device->SetRasterState(device->CreateRasterState(noCull));
        device->SetBlendState(device->CreateBlendState(GfxBlendState()));
        device->SetDepthState(device->CreateDepthState(less));

        DynamicVBOChunkHandle chunk;
        EXPECT_TRUE(vbo->GetChunk(sizeof(LitVertex), uint32_t(vertices.size()), 2, uint32_t(indices.size()), kPrimitiveTriangles, chunk));
        std::memcpy(chunk.vertexPointer, vertices.data(), vertices.size() * sizeof(LitVertex));
        std::memcpy(chunk.indexPointer, indices.data(), indices.size() * sizeof(uint16_t));
        vbo->ReleaseChunk(chunk, uint32_t(vertices.size()), uint32_t(indices.size()));
        // One range for the whole chunk: 425 vertices and 2304 indices of 2 bytes, both starting
        // at 0.
        DynamicVBOChunkRange range{sizeof(LitVertex), 0, uint32_t(vertices.size()), 2, 0, uint32_t(indices.size())};
        VertexChannelsLayout layout{};
        layout.channels[kShaderChannelVertex] = VertexChannelInfo{0, 0, kVertexFormatFloat, 3};
        layout.channels[kShaderChannelNormal] = VertexChannelInfo{0, 12, kVertexFormatFloat, 3};
        const ShaderChannelMask channels = kShaderChannelMaskVertex | kShaderChannelMaskNormal;
        vbo->DrawChunk(chunk, channels, channels, device->GetVertexDeclaration(layout), &range, 1);
        device->EndFrame();
        device->PresentFrame();
        // OpenGL keeps an error until it is read, so one query after the frame also catches errors
        // raised by earlier calls.
        EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        vbo.reset();
        return backBuffer->LastPresented();
    }

    // Each entry owns one reference to its record. Blocks built from this list point into its
    // storage, so no light may be added once a block exists.
    ActiveLights m_Lights;
    std::vector<SharedLightData*> m_Records;
    GpuProgram* m_Program = nullptr;
    GpuProgramParameters* m_Parameters = nullptr;
    GfxDevice* m_Previous = nullptr;
    // Kept apart from m_Previous, because null is a valid former device that must be put back as
    // well.
    bool m_Installed = false;
    bool m_MadeNames = false;
};

TEST_F(ForwardBaseGLESMesa, DirectionalPointLightsAndAmbientLightASphere)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    // The main light from the upper left, shining away from the viewer's side onto the sphere.
    AddLight(kLightDirectional, Vector3f(0, 0, 0), Normalize(Vector3f(0.6f, -0.5f, -0.62f)), ColorRGBAf(0.6f, 0.55f, 0.5f, 1.0f), 10.0f);
    AddLight(kLightPoint, Vector3f(1.2f, -0.6f, 0.8f), Vector3f(0, 0, 1), ColorRGBAf(0.9f, 0.1f, 0.1f, 1.0f), 3.0f);
    AddLight(kLightPoint, Vector3f(-1.2f, -0.8f, 0.6f), Vector3f(0, 0, 1), ColorRGBAf(0.1f, 0.9f, 0.1f, 1.0f), 3.0f);
    AddLight(kLightPoint, Vector3f(0.0f, 1.4f, 0.6f), Vector3f(0, 0, 1), ColorRGBAf(0.1f, 0.2f, 0.9f, 1.0f), 3.0f);
    // Culling does not run here, so the counts are set by hand. They have to match the order of
    // the AddLight calls: one directional light first, then three on-screen points.
    m_Lights.m_HasMainLight = true;
    m_Lights.m_DirectionalCount = 1;
    m_Lights.m_OnScreenPointCount = 3;

    ForwardLightsSettings settings;
    settings.pixelLightCount = 0; // the point lights go per vertex
    settings.ambientSH.SetZero();
    settings.ambientSH.AddAmbient(0.05f, 0.05f, 0.08f);
    // Pairs of active light index and importance, most important first, as the light lists would
    // deliver them.
    const std::vector<LightListEntry> list = {{0, 4.0f}, {1, 3.0f}, {2, 2.0f}, {3, 1.0f}};
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    const size_t offset = BuildForwardLightsBlock(buffer, list.data(), int(list.size()), m_Lights, ForwardLightsRenderer{}, false, settings);
    // The block lies inside buffer at the returned offset, so the buffer must neither grow nor go
    // away while block is in use.
    const ForwardLightsBlock& block = *reinterpret_cast<const ForwardLightsBlock*>(buffer.data() + offset);
    ASSERT_EQ(block.mainLight, &m_Lights.m_Lights[0]);
    // Four listed lights less the main one, with no pixel lights allowed, leave three for the
    // vertices.
    ASSERT_EQ(block.vertexLightCount, 3);

    const std::vector<uint8_t> drawn = DrawSphere(block);
    // Fatal on purpose: the checks below index the picture and need its full size.
    ASSERT_EQ(drawn.size(), size_t(kLitSize) * kLitSize * 4);
    const GoldenImage::Comparison golden =
        GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/Lighting"), "forward_base", kLitSize, kLitSize, drawn.data());
    EXPECT_TRUE(golden.matches) << golden.message;
    // The corners are background; the sphere's centre faces the viewer and takes the main light.
    EXPECT_EQ(drawn[0], 26);
    // Row 32, column 32 of a 64-wide picture with 4 bytes per pixel: (32 * 64 + 32) * 4 = byte
    // 8320.
    const uint8_t* centre = &drawn[(size_t(kLitSize / 2) * kLitSize + kLitSize / 2) * 4];
    EXPECT_GT(int(centre[0]) + int(centre[1]) + int(centre[2]), 60);
}
} // namespace
