// The fixture of the Metal pipeline, program, constant and draw tests: the device fixture plus
// the small MSL programs of Tests/Data/Shaders/Metal, program blobs, parameter blocks with
// constant buffers, and a frame with one colour and one depth target.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/Metal/MetalGpuProgram.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tests/Runtime/GfxDevice/Metal/MetalDeviceTestFixture.h"
#include "Tests/Support/SourceDirectory.h"

namespace MetalProgramTestFixtureDetail
{
inline std::string ReadShader(const char* name)
{
    std::ifstream file(TestSupport::SourcePath(std::string("Tests/Data/Shaders/Metal/") + name));
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

/// The program blob {u32 source offset, entry name and its zero, source}.
inline dynamic_array<uint8_t> MakeBlob(const char* entry, const std::string& source)
{
    const uint32_t offset = uint32_t(4 + std::strlen(entry) + 1);
    dynamic_array<uint8_t> blob;
    blob.resize_uninitialized(offset + source.size());
    std::memcpy(blob.data(), &offset, 4);
    std::memcpy(blob.data() + 4, entry, std::strlen(entry) + 1);
    std::memcpy(blob.data() + offset, source.data(), source.size());
    return blob;
}

inline int32_t PropertyId(const char* name)
{
    FastPropertyName id;
    id.Init(name);
    return id.index;
}
} // namespace MetalProgramTestFixtureDetail

class MetalProgramTest : public MetalDeviceTest
{
protected:
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            DestroyBuffers();
            for (GpuProgram* program : m_Programs)
                m_Device->DestroyGpuProgram(program);
        }
        m_Programs.clear();
        for (GpuProgramParameters* parameters : m_ParameterBlocks)
            delete parameters;
        m_ParameterBlocks.clear();
        MetalDeviceTest::TearDown();
    }

    GpuProgramMetal* NewProgram(int type, const char* entry, const std::string& source)
    {
        GpuProgramCreateInfo info;
        GpuProgram* program = CreateGpuProgramMetal(type, MetalProgramTestFixtureDetail::MakeBlob(entry, source), info);
        m_Programs.push_back(program);
        return static_cast<GpuProgramMetal*>(program);
    }

    /// The vertex program of vertex.metal: channel 0 at attribute 0, channel 1 at attribute 1.
    GpuProgramMetal* NewVertexProgram()
    {
        GpuProgramMetal* program = NewProgram(kGpuProgramMetalVertex, "vert", MetalProgramTestFixtureDetail::ReadShader("vertex.metal"));
        program->m_Channels[0] = 0;
        program->m_Channels[1] = 1;
        return program;
    }
    GpuProgramMetal* NewFragmentProgram()
    {
        return NewProgram(kGpuProgramMetalFragment, "frag", MetalProgramTestFixtureDetail::ReadShader("fragment.metal"));
    }

    /// A parameter block with one constant buffer of `size` bytes at bind index `bindIndex`.
    GpuProgramParameters* NewParameters(const char* bufferName, int size, int bindIndex, int kind = kConstantBufferOrdinary)
    {
        auto* parameters = new GpuProgramParameters();
        GpuConstantBuffer buffer;
        buffer.name = FastPropertyName(MetalProgramTestFixtureDetail::PropertyId(bufferName));
        buffer.size = size;
        buffer.bindIndex = bindIndex;
        buffer.kind = kind;
        parameters->GetConstantBuffers().push_back(buffer);
        m_ParameterBlocks.push_back(parameters);
        return parameters;
    }

    /// Binds vertex and fragment programs with their parameter blocks (and values blocks).
    void BindPrograms(GpuProgram* vertex, const GpuProgramParameters* vertexParameters, GpuProgram* fragment,
        const GpuProgramParameters* fragmentParameters, const uint8_t* vertexValues = nullptr, const uint8_t* fragmentValues = nullptr)
    {
        GpuProgram* programs[kGfxShaderStageCount] = {nullptr, vertex, fragment};
        const GpuProgramParameters* parameters[kGfxShaderStageCount] = {nullptr, vertexParameters, fragmentParameters};
        const uint8_t* values[kGfxShaderStageCount] = {nullptr, vertexValues, fragmentValues};
        m_Device->SetShadersThreadable(programs, parameters, vertexValues != nullptr || fragmentValues != nullptr ? values : nullptr);
    }

    /// A frame drawing into one 16x16 RGBA8 target with a depth-stencil target.
    GfxDeviceMetal& CreateDeviceWithTargets()
    {
        GfxDeviceMetal& device = CreateDeviceWithFrame();
        RenderTargetSetup setup;
        setup.color[0] = m_Color = NewColor(16, 16);
        setup.colorCount = 1;
        setup.depth = m_Depth = NewDepth(16, 16);
        device.SetRenderTargets(setup);
        return device;
    }

    /// A vertex buffer of `bytes` bytes.
    GfxBuffer* NewVertexBuffer(uint32_t bytes)
    {
        GfxBufferDesc desc;
        desc.size = bytes;
        desc.target = kGfxBufferTargetVertex;
        GfxBuffer* buffer = m_Device->CreateBuffer(desc, nullptr, 0);
        m_Buffers.push_back(buffer);
        return buffer;
    }

    void DestroyBuffers()
    {
        for (GfxBuffer* buffer : m_Buffers)
            m_Device->DeleteBuffer(buffer);
        m_Buffers.clear();
    }

    /// A declaration of position (channel 0, float4 at 0) and, optionally, colour (channel 1, float4 at 16).
    void* Declaration(bool withColor)
    {
        VertexChannelsLayout layout;
        layout.channels[0] = VertexChannelInfo{0, 0, 0, 4};
        if (withColor)
            layout.channels[1] = VertexChannelInfo{0, 16, 0, 4};
        return m_Device->GetVertexDeclaration(layout);
    }

    std::vector<GpuProgram*> m_Programs;
    std::vector<GpuProgramParameters*> m_ParameterBlocks;
    std::vector<GfxBuffer*> m_Buffers;
    RenderColorSurfaceMetal* m_Color = nullptr;
    RenderDepthSurfaceMetal* m_Depth = nullptr;
};
