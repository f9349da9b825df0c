// Drawing through the OpenGL ES device in tests on Mesa: the shaders of Tests/Data/Shaders/GLES,
// a position-and-colour vertex, and a fixture that installs the device, builds programs and
// buffers through it and frees them at the end.
#pragma once

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"
#include "Tests/Support/SourceDirectory.h"

namespace GfxDeviceGLESTesting
{
// Reads the whole file into a string. A missing file records a non-fatal failure and yields an
// empty string, so the test goes on to the program creation with no source.
inline std::string ReadDrawShader(const char* name)
{
    std::ifstream file(TestSupport::SourcePath(std::string("Tests/Data/Shaders/GLES/") + name));
    EXPECT_TRUE(file.good()) << name << " is missing";
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// One vertex: position (3 floats) and an RGBA8 colour.
struct ColorVertex
{
    float x, y, z;
    uint8_t r, g, b, a;
};
// The vertices are uploaded as raw bytes with this size as stride, so padding or a new field would
// break the layout below.
static_assert(sizeof(ColorVertex) == 16, "16-byte vertices");

inline VertexChannelsLayout ColorLayout()
{
    // Zeroed first, so channels other than 0 and 2 stay empty.
    VertexChannelsLayout layout{};
    layout.channels[0] = VertexChannelInfo{0, 0, kVertexFormatFloat, 3};
    // The colour starts after three 4-byte floats, at byte 12; as normalised bytes, 255 reaches
    // the shader as 1.0.
    layout.channels[2] = VertexChannelInfo{0, 12, kVertexFormatUNorm8, 4};
    return layout;
}
// Bits 0 and 2, matching the channels filled in by ColorLayout; the two must change together.
constexpr uint32_t kColorChannels = 0b101;

/// The device installed as the running one, with programs and buffers made through it.
class DrawProgramsGLESMesa : public GfxDeviceGLESMesa
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESMesa::SetUp();
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
    }
    // The order matters: objects are released through the device that made them while it is still
    // installed, then the previous device returns, then the base fixture cleans up.
    void TearDown() override
    {
        if (device != nullptr)
        {
            for (GfxBuffer* buffer : m_Buffers)
                device->DeleteBuffer(buffer);
            for (GpuProgram* program : m_Programs)
                device->DestroyGpuProgram(program);
            for (GpuProgramParameters* parameters : m_Parameters)
                device->DestroyGpuProgramParameters(parameters);
        }
        m_Buffers.clear();
        m_Programs.clear();
        m_Parameters.clear();
        // Tests the flag and not the pointer, since the previous device may be null and must be
        // put back even then.
        if (m_Installed)
            SetGfxDevice(m_PreviousDevice);
        m_Installed = false;
        GfxDeviceGLESMesa::TearDown();
    }

    // On failure nothing is installed and TearDown restores nothing. Call it once per test: a
    // second successful call would overwrite the saved previous device with the test's own.
    bool Start(int renderer, int size = 64)
    {
        if (!StartDevice(renderer, size, size))
            return false;
        // Program creation goes to the running device's builder.
        m_PreviousDevice = SetGfxDevice(device);
        m_Installed = true;
        return true;
    }

    // Size and stride are in bytes. The fixture keeps the buffer and deletes it in TearDown, so
    // the caller must not.
    GfxBuffer* Buffer(uint32_t target, const void* data, size_t size, uint32_t stride)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.target = target;
        desc.stride = stride;
        GfxBuffer* buffer = device->CreateBuffer(desc, data, 0);
        m_Buffers.push_back(buffer);
        return buffer;
    }

    // A program through the device, bound with SetShadersThreadable.
    GpuProgram* Program(const std::string& text, bool bind = true)
    {
        dynamic_array<uint8_t> source(kMemTempAlloc);
        // Copies the characters without a terminating zero; the array's size is what marks the
        // end.
        source.assign(reinterpret_cast<const uint8_t*>(text.data()), reinterpret_cast<const uint8_t*>(text.data()) + text.size());
        GpuProgramCreateInfo info;
        GpuProgram* program = device->CreateGpuProgram(GetGraphicsCaps().supportedGpuProgramTypes[0], source, info);
        EXPECT_NE(program, nullptr);
        m_Programs.push_back(program);
        // The parameters are a separate object with their own release call, and may be null; Bind
        // then receives null as well.
        if (info.resultParameters != nullptr)
            m_Parameters.push_back(info.resultParameters);
        if (bind)
            Bind(program, info.resultParameters);
        return program;
    }

    void Bind(GpuProgram* program, const GpuProgramParameters* parameters)
    {
        // A single GpuProgram goes in the vertex slot; the other stages stay null, and no constant
        // values are passed for any stage.
        GpuProgram* programs[kGfxShaderStageCount] = {};
        const GpuProgramParameters* blocks[kGfxShaderStageCount] = {};
        const uint8_t* values[kGfxShaderStageCount] = {};
        programs[kGlslStageVertex] = program;
        blocks[kGlslStageVertex] = parameters;
        device->SetShadersThreadable(programs, blocks, values);
    }

    // For a test that destroys a program itself: without this, TearDown would destroy it a second
    // time. Its parameters stay listed and are still freed there.
    void ForgetProgram(GpuProgram* program) { m_Programs.erase(std::remove(m_Programs.begin(), m_Programs.end(), program), m_Programs.end()); }

    // A flat-coloured quad of 6 vertices, drawable as triangles.
    GfxBuffer* QuadVertices()
    {
        // Two counter-clockwise triangles sharing the diagonal from (-1, -1) to (1, 1); under the
        // identity matrices of PlainDrawState they fill the viewport at z = 0.
        const ColorVertex vertices[6] = {{-1, -1, 0, 255, 255, 255, 255}, {1, -1, 0, 255, 255, 255, 255}, {1, 1, 0, 255, 255, 255, 255},
            {-1, -1, 0, 255, 255, 255, 255}, {1, 1, 0, 255, 255, 255, 255}, {-1, 1, 0, 255, 255, 255, 255}};
        return Buffer(kGfxBufferTargetVertex, vertices, sizeof(vertices), sizeof(ColorVertex));
    }

    /// Identity matrices and opaque, depth-tested, uncull state for the draws that follow.
    void PlainDrawState(bool depthTest = true)
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        device->SetWorldMatrix(identity);
        device->SetProjectionMatrix(identity);
        device->SetViewMatrix(identity);
        // Combines the view and projection matrices, so it has to follow both setters.
        device->UpdateViewProjectionMatrix();
        GfxRasterState noCull;
        noCull.cullMode = 0;
        device->SetRasterState(device->CreateRasterState(noCull));
        device->SetBlendState(device->CreateBlendState(GfxBlendState()));
        GfxDepthState depth;
        // The quad's z = 0 lands at window depth 0.5 with the default range. Under less it passes
        // against a buffer cleared to 1.0, but a second identical quad fails, as 0.5 is not below
        // 0.5; always lets both through.
        depth.depthFunction = depthTest ? 2 : 8; // less, always
        device->SetDepthState(device->CreateDepthState(depth));
    }

    // Meaningful only while m_Installed is true; null can also be a real saved value.
    GfxDevice* m_PreviousDevice = nullptr;
    bool m_Installed = false;
    std::vector<GfxBuffer*> m_Buffers;
    std::vector<GpuProgram*> m_Programs;
    std::vector<GpuProgramParameters*> m_Parameters;
};
} // namespace GfxDeviceGLESTesting
