// One scripted frame on the OpenGL ES device on Mesa, drawn directly (mode 0) and through the
// device client without (mode 1) and with (mode 2) a render thread: state objects, a buffer
// filled by a buffer write, the constant buffer of the program's uniform block, a dynamic-VBO
// chunk, a display list called twice, a texture upload and read-backs, under world, view and
// projection matrices that are not the identity. The three frames are byte-identical and match
// their golden image.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDynamicVBO.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/SourceDirectory.h"

namespace
{
constexpr int kFrameSize = 128;

struct FrameVertex
{
    float x, y, z;
    uint8_t r, g, b, a;
};
// Red in front, blue behind it (depth-tested), green half-transparent over both (the chunk).
const FrameVertex kFrameVertices[9] = {
    {-0.9f, -0.9f, 0.0f, 255, 0, 0, 255}, {0.3f, -0.9f, 0.0f, 255, 0, 0, 255}, {-0.9f, 0.3f, 0.0f, 255, 0, 0, 255},
    {-0.5f, -0.5f, 0.5f, 0, 0, 255, 255}, {0.9f, -0.5f, 0.5f, 0, 0, 255, 255}, {-0.5f, 0.9f, 0.5f, 0, 0, 255, 255},
    {0.0f, -1.2f, -0.5f, 0, 255, 0, 128}, {1.2f, 0.3f, -0.5f, 0, 255, 0, 128}, {0.0f, 0.3f, -0.5f, 0, 255, 0, 128},
};
const uint16_t kFrameIndices[6] = {0, 1, 2, 3, 4, 5};
constexpr uint32_t kFrameChannels = 0b101;

VertexChannelsLayout FrameLayout()
{
    VertexChannelsLayout layout{};
    layout.channels[0] = VertexChannelInfo{0, 0, kVertexFormatFloat, 3};
    layout.channels[2] = VertexChannelInfo{0, 12, kVertexFormatUNorm8, 4};
    return layout;
}

struct FrameResult
{
    std::vector<uint8_t> frame;
    std::vector<uint8_t> image;
};

// The frame on `d`; `client` is d as a client (null in mode 0), which binds programs with its
// own parameter writer and records the display list.
FrameResult RunThreadedFrameScript(GfxDevice& d, GfxDeviceClient* client, GpuProgram* program, const GpuProgramParameters* parameters)
{
    GfxBufferDesc desc;
    desc.size = sizeof(kFrameVertices);
    desc.target = kGfxBufferTargetVertex;
    desc.stride = sizeof(FrameVertex);
    desc.usage = kGfxBufferUsageDynamic; // written through a mapping
    GfxBuffer* vertices = d.CreateBuffer(desc, nullptr, 0);
    void* written = d.BeginBufferWrite(vertices, 0, sizeof(kFrameVertices));
    EXPECT_NE(written, nullptr);
    if (written != nullptr)
    {
        std::memcpy(written, kFrameVertices, sizeof(kFrameVertices));
        d.EndBufferWrite(vertices, sizeof(kFrameVertices));
    }
    desc.usage = kGfxBufferUsageStatic;
    desc.size = sizeof(kFrameIndices);
    desc.target = kGfxBufferTargetIndex;
    desc.stride = 2;
    GfxBuffer* indices = d.CreateBuffer(desc, kFrameIndices, 0);
    void* declaration = d.GetVertexDeclaration(FrameLayout());
    const TextureID texture = d.CreateTextureID();
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    d.UploadTexture2D(texture, 2, texels, sizeof(texels), 2, 2, kTexFormatRGBA32, 1, 0);

    // No matrix is the identity, so that one torn between the threads would show in the frame:
    // the world turns 15 degrees and shrinks, the view and the projection move and stretch.
    const float c = 0.96592583f, s = 0.25881905f;
    Matrix4x4f world;
    world.SetPositionAndBasis(Vector3f(0.05f, -0.04f, 0.0f), Vector3f(0.9f * c, 0.9f * s, 0.0f), Vector3f(-0.9f * s, 0.9f * c, 0.0f),
        Vector3f(0.0f, 0.0f, 1.0f));
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0.03f, 0.02f, 0.0f));
    Matrix4x4f projection;
    projection.SetScale(Vector3f(1.05f, 0.95f, 1.0f));
    GfxBlendState opaque;
    GfxBlendState alpha;
    alpha.sourceBlend = 5;
    alpha.destinationBlend = 10;
    GfxDepthState less;
    less.depthFunction = 2;
    GfxDepthState always;
    always.depthFunction = 8;
    always.depthWrite = 0;
    GfxRasterState noCull;
    noCull.cullMode = 0;
    const VertexStreamSource stream{vertices, sizeof(FrameVertex)};
    DrawBuffersRange red;
    red.indexCount = 3;
    red.vertexCount = 3;
    DrawBuffersRange blue = red;
    blue.firstIndexByte = 6;

    d.BeginFrame();
    d.SetViewport(RectInt{0, 0, kFrameSize, kFrameSize});
    d.DisableScissor();
    d.Clear(kGfxClearAll, ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f), 1.0f, 0);
    d.SetScissorRect(RectInt{8, 8, 112, 112});
    d.SetWorldMatrix(world);
    d.SetViewMatrix(view);
    d.SetProjectionMatrix(projection);
    d.UpdateViewProjectionMatrix();
    d.SetRasterState(d.CreateRasterState(noCull));
    d.SetBlendState(d.CreateBlendState(opaque));
    d.SetDepthState(d.CreateDepthState(less));
    GpuProgram* programs[kGfxShaderStageCount] = {};
    const GpuProgramParameters* blocks[kGfxShaderStageCount] = {};
    programs[kGlslStageVertex] = program;
    blocks[kGlslStageVertex] = parameters;
    if (client != nullptr)
        client->SetShadersMainThread(programs, blocks);
    else
    {
        const uint8_t* values[kGfxShaderStageCount] = {};
        static_cast<GfxThreadableDevice&>(d).SetShadersThreadable(programs, blocks, values);
    }

    // The red triangle as a list, drawn a second time into the upper-right quarter of the frame.
    const RectInt quarter{kFrameSize / 2, kFrameSize / 2, kFrameSize / 2, kFrameSize / 2};
    if (client != nullptr)
    {
        EXPECT_TRUE(client->BeginRecording());
        client->SetWorldMatrix(world);
        client->DrawBuffers(indices, 2, &stream, 1, &red, 1, declaration, kFrameChannels);
        ThreadedDisplayList* list = nullptr;
        EXPECT_TRUE(client->EndRecording(&list, nullptr)) << "the list runs once at its end";
        d.SetViewport(quarter);
        if (list != nullptr)
        {
            client->CallDisplayList(*list, nullptr);
            list->Release(); // the render thread replays, then the last reference goes
        }
    }
    else
    {
        d.SetWorldMatrix(world);
        d.DrawBuffers(indices, 2, &stream, 1, &red, 1, declaration, kFrameChannels);
        d.SetViewport(quarter);
        d.SetWorldMatrix(world);
        d.DrawBuffers(indices, 2, &stream, 1, &red, 1, declaration, kFrameChannels);
    }
    d.SetViewport(RectInt{0, 0, kFrameSize, kFrameSize});
    d.DrawBuffers(indices, 2, &stream, 1, &blue, 1, declaration, kFrameChannels);

    d.SetBlendState(d.CreateBlendState(alpha));
    d.SetDepthState(d.CreateDepthState(always));
    DynamicVBO& vbo = d.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    if (vbo.GetChunk(sizeof(FrameVertex), 3, 0, 0, kPrimitiveTriangles, chunk) && chunk.vertexPointer != nullptr)
    {
        std::memcpy(chunk.vertexPointer, &kFrameVertices[6], 3 * sizeof(FrameVertex));
        vbo.ReleaseChunk(chunk, 3, 0);
        vbo.DrawChunk(chunk, kFrameChannels, 0, declaration, nullptr, 0);
    }
    else
        ADD_FAILURE() << "no dynamic-VBO chunk";
    d.DisableScissor();
    d.EndFrame();

    FrameResult result;
    result.frame.assign(size_t(kFrameSize) * kFrameSize * 4u, 0);
    d.CaptureScreenshot(result.frame.data(), RectInt{0, 0, kFrameSize, kFrameSize});
    result.image.assign(20u * 20u * 4u, 9);
    ImageRef image(20, 20, 20 * 4, kTexFormatRGBA32, result.image.data());
    d.ReadbackImage(image, RectInt{10, 10, 16, 16}, 2, 2);

    d.DeleteTexture(texture);
    d.DeleteBuffer(vertices);
    d.DeleteBuffer(indices);
    return result;
}

std::string ReadFrameShader(const char* name)
{
    std::ifstream file(TestSupport::SourcePath(std::string("Tests/Data/Shaders/GLES/") + name));
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class ThreadedFrameGLES : public GfxDeviceGLESTesting::GfxDeviceGLESMesa
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESMesa::SetUp();
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
    }
    void TearDown() override
    {
        if (device != nullptr)
        {
            if (m_Program != nullptr)
                device->DestroyGpuProgram(m_Program);
            if (m_Parameters != nullptr)
                device->DestroyGpuProgramParameters(m_Parameters);
        }
        if (m_Installed)
            SetGfxDevice(m_PreviousDevice);
        GfxDeviceGLESMesa::TearDown();
    }
    bool MakeProgram()
    {
        m_PreviousDevice = SetGfxDevice(device);
        m_Installed = true;
        const std::string text = ReadFrameShader("FlatColor300.glsl");
        dynamic_array<uint8_t> source(kMemTempAlloc);
        source.assign(reinterpret_cast<const uint8_t*>(text.data()), reinterpret_cast<const uint8_t*>(text.data()) + text.size());
        GpuProgramCreateInfo info;
        m_Program = device->CreateGpuProgram(GetGraphicsCaps().supportedGpuProgramTypes[0], source, info);
        m_Parameters = info.resultParameters;
        return m_Program != nullptr;
    }

    GpuProgram* m_Program = nullptr;
    GpuProgramParameters* m_Parameters = nullptr;
    GfxDevice* m_PreviousDevice = nullptr;
    bool m_Installed = false;
};

TEST_F(ThreadedFrameGLES, TheFrameIsTheSameInEveryModeAndMatchesItsGolden)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, kFrameSize, kFrameSize));
    ASSERT_TRUE(MakeProgram());
    const FrameResult direct = RunThreadedFrameScript(*device, nullptr, m_Program, m_Parameters);

    // Through a client, the client is the main device, as the engine sets it up: the main
    // thread's shader values then come from the client's own transforms, never from the real
    // device's, which the render thread writes.
    FrameResult forwarded;
    {
        GfxDeviceClient client(false, kMemGfxDevice);
        client.AttachRealDevice(device);
        GfxDevice* previousMain = SetGfxDevice(&client);
        forwarded = RunThreadedFrameScript(client, &client, m_Program, m_Parameters);
        SetGfxDevice(previousMain);
        client.AttachRealDevice(nullptr);
    }

    FrameResult threaded;
    {
        GfxDevice* previousReal = GetUncheckedBackendGfxDevice();
        GfxDeviceClient* client = ONDREL_NEW_ALIGNED(GfxDeviceClient, kMemGfxDevice, 32)(true, kMemGfxDevice, 1024 * 1024);
        client->AttachRealDevice(device);
        SetRealGfxDevice(device);
        client->GetWorker()->StartThread(); // the render thread takes the context
        GfxDevice* previousMain = SetGfxDevice(client);
        threaded = RunThreadedFrameScript(*client, client, m_Program, m_Parameters);
        client->Finish();
        SetGfxDevice(previousMain);
        client->AcquireThreadOwnership(); // the context comes back before the render thread ends
        SetRealGfxDevice(previousReal);
        ONDREL_DELETE(client, kMemGfxDevice);
        SetRealGfxDeviceThreadOwnership(GetCurrentThreadID());
        device->AcquireThreadOwnership();
    }

    EXPECT_TRUE(forwarded.frame == direct.frame) << "mode 1 differs from mode 0";
    EXPECT_TRUE(threaded.frame == direct.frame) << "mode 2 differs from mode 0";
    EXPECT_TRUE(forwarded.image == direct.image);
    EXPECT_TRUE(threaded.image == direct.image);
    const GoldenImage::Comparison golden =
        GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/GLES"), "ThreadedFrame", kFrameSize, kFrameSize, direct.frame.data());
    EXPECT_TRUE(golden.matches) << golden.message;
    // The list's second call: red in the upper-right quarter, clear of the other triangles.
    const uint8_t* quarterRed = &direct.frame[(size_t(85) * kFrameSize + 91) * 4];
    EXPECT_EQ(quarterRed[0], 255);
    EXPECT_EQ(quarterRed[2], 0);
    EXPECT_EQ(direct.image[(2u * 20u + 2u) * 4u + 3u], 255u) << "the read-back lands at its destination";
    EXPECT_EQ(direct.image[0], 9u) << "outside the destination the image is untouched";
}
} // namespace
