// What the pass, program and sub-program tests share: a recording device whose GPU programs are
// scripted by their code text and that logs the calls pass application makes in order; a
// fixture that installs it with the registries, caps of a renderer kind and an empty error
// shader; and helpers that make passes, programs and sub-programs by hand from parsed records
// (the shader-asset tests build on the same helpers).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/SubProgram.h"
#include "Runtime/Shaders/SubShader.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Support/RecordingGfxDevice.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace ShaderPassTesting
{
using LogEntryCapture = ScriptingTestHarness::LogEntryCapture;

// A GPU program whose support and implementation kind the test chose.
class ScriptedGpuProgram final : public GpuProgram
{
public:
    ScriptedGpuProgram(bool supported, int kind)
    {
        m_NotSupported = supported ? 0 : 1;
        m_ImplementationKind = kind;
    }
};

// Code text "fail..." makes an unsupported program, "null..." none, "kind6..." one of
// implementation kind 6; anything else a supported program. Parameters the device is handed are
// freed as a real device frees them.
class ShaderTestDevice : public RecordingGfxDevice
{
public:
    explicit ShaderTestDevice(int renderer = kGfxRendererOpenGLES3x) : RecordingGfxDevice(renderer) {}

    GpuProgram* CreateGpuProgram(int programType, const dynamic_array<uint8_t>& source, GpuProgramCreateInfo& info) override
    {
        const std::string code(source.begin(), source.end());
        created.push_back(code);
        createdNames.push_back(info.shaderName != nullptr ? info.shaderName : "");
        if (code.rfind("null", 0) == 0)
            return nullptr;
        if (reportChannels != -1)
            info.reportedValue = reportChannels;
        if (info.nameIds != nullptr && nameIdsGiven < nameIdsPerProgram.size())
            for (int32_t id : nameIdsPerProgram[nameIdsGiven++])
                info.nameIds->push_back(id);
        if (reportParameters)
        {
            info.resultParameters = ONDREL_NEW(GpuProgramParameters, kMemShader)();
            reportedParameters = info.resultParameters;
        }
        return ONDREL_NEW(ScriptedGpuProgram, kMemShader)(code.rfind("fail", 0) != 0, code.rfind("kind6", 0) == 0 ? 6 : 1);
    }
    void SetGpuProgramName(GpuProgram* program, const char* name) override { programNames.push_back(name); }
    void DestroyGpuProgram(const GpuProgram* program) override
    {
        ++destroyedPrograms;
        RecordingGfxDevice::DestroyGpuProgram(program);
    }
    void DestroyGpuProgramParameters(GpuProgramParameters* parameters) override
    {
        RecordingGfxDevice::DestroyGpuProgramParameters(parameters);
        if (parameters != nullptr)
            ++destroyedParameters;
        ONDREL_DELETE(parameters, kMemShader);
    }
    void UpdateConstantBuffer(ConstantBufferKey key, const void* data, size_t size) override
    {
        constantBufferUpdates.push_back({key, data == nullptr && size == 0});
    }

    // The calls pass application makes, in order.
    void RecordSetPassCall() override
    {
        log.push_back("CountPassApplication");
        RecordingGfxDevice::RecordSetPassCall();
    }
    void SetShadersThreadable(GpuProgram* const programs[kGfxShaderStageCount], const GpuProgramParameters* const parameters[kGfxShaderStageCount],
        const uint8_t* const values[kGfxShaderStageCount]) override
    {
        log.push_back("SetShadersThreadable");
        for (int i = 0; i < kGfxShaderStageCount; ++i)
        {
            boundPrograms[i] = programs[i];
            // A program whose only value is one vector: a header word, then the vector.
            if (values != nullptr && values[i] != nullptr && parameters[i] != nullptr && parameters[i]->GetVectorCount() == 1 &&
                parameters[i]->GetValueParams().size() == 1)
                std::memcpy(boundVectors[i], values[i] + 4, sizeof(boundVectors[i]));
        }
        RecordingGfxDevice::SetShadersThreadable(programs, parameters, values);
    }
    void SetBlendState(const DeviceBlendState* state) override
    {
        log.push_back("SetBlendState");
        boundBlend = state;
        RecordingGfxDevice::SetBlendState(state);
    }
    void SetDepthState(const DeviceDepthState* state) override
    {
        log.push_back("SetDepthState");
        boundDepth = state;
        RecordingGfxDevice::SetDepthState(state);
    }
    void SetRasterState(const DeviceRasterState* state) override
    {
        log.push_back("SetRasterState");
        boundRaster = state;
        RecordingGfxDevice::SetRasterState(state);
    }
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override
    {
        log.push_back("SetStencilState " + std::to_string(stencilRef));
        boundStencil = state;
        RecordingGfxDevice::SetStencilState(state, stencilRef);
    }
    void SetDefaultStencilRef(int stencilRef) override
    {
        log.push_back("SetStencilReferenceBits " + std::to_string(stencilRef));
        RecordingGfxDevice::SetDefaultStencilRef(stencilRef);
    }
    // The instance counts draws were told to use.
    void SetConstantBuffers(const ConstantBufferKey* oldKeys, const ConstantBufferKey* newKeys, int count, int instanceCount) override
    {
        instanceCounts.push_back(instanceCount);
        RecordingGfxDevice::SetConstantBuffers(oldKeys, newKeys, count, instanceCount);
    }
    void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, const RectInt& area) override
    {
        grabs.push_back({color, area});
        RecordingGfxDevice::GrabIntoRenderTexture(color, depth, area);
    }
    // Marks a pending built-in transform (the view matrix).
    void MarkMatrixChanges()
    {
        Matrix4x4f view;
        view.SetIdentity();
        SetViewMatrix(view);
    }
    void SetRendererForTest(int renderer) { SetRenderer(renderer); }

    struct Grab
    {
        RenderSurfaceBase* color;
        RectInt area;
    };
    struct ConstantBufferUpdate
    {
        ConstantBufferKey key;
        bool empty;
    };
    std::vector<std::string> created;
    std::vector<std::string> createdNames;
    std::vector<std::string> programNames;
    std::vector<ConstantBufferUpdate> constantBufferUpdates;
    std::vector<std::string> log;
    std::vector<Grab> grabs;
    std::vector<int> instanceCounts;
    GpuProgram* boundPrograms[kGfxShaderStageCount] = {};
    float boundVectors[kGfxShaderStageCount][4] = {};
    const DeviceBlendState* boundBlend = nullptr;
    const DeviceDepthState* boundDepth = nullptr;
    const DeviceRasterState* boundRaster = nullptr;
    const DeviceStencilState* boundStencil = nullptr;
    int destroyedPrograms = 0;
    int reportChannels = -1;
    // When set, each program made comes with a description of its own, as a real device's does.
    bool reportParameters = false;
    GpuProgramParameters* reportedParameters = nullptr;
    int destroyedParameters = 0;
    // The property ids the next programs made say they read, one list per program in turn.
    std::vector<std::vector<int32_t>> nameIdsPerProgram;
    size_t nameIdsGiven = 0;
};

// Installs a ShaderTestDevice of the renderer kind as the main device (no real device), with that
// kind's caps, the registries and the shared pass context; the error shader and the deferred lists
// start empty.
class ShaderDeviceFixture : public ::testing::Test
{
protected:
    explicit ShaderDeviceFixture(int renderer = kGfxRendererOpenGLES3x) : device(renderer) {}

    void SetUp() override
    {
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
        RecordingGfxDevice::ApplyCapsProfile(GetGraphicsCaps(), device.GetRenderer());
        m_PreviousMain = SetGfxDevice(&device);
        m_PreviousReal = GetUncheckedBackendGfxDevice();
        SetRealGfxDevice(nullptr);
        m_OwnsSharedContext = GetSharedPassContext() == nullptr;
        if (m_OwnsSharedContext)
            InitSharedPassContext();
        m_PreviousError = Shader::PeekErrorShader();
        Shader::SetErrorShader(nullptr);
        Shader::ClearDeferredQueues();
    }
    void TearDown() override
    {
        Shader::ClearDeferredQueues();
        // An error shader the test installed leaves its form behind as the default form.
        if (Shader::PeekErrorShader() != m_PreviousError)
            Shader::UnloadDefaultShaders();
        Shader::SetErrorShader(m_PreviousError);
        if (m_OwnsSharedContext)
            CleanupSharedPassContext();
        SetRealGfxDevice(m_PreviousReal);
        SetGfxDevice(m_PreviousMain);
    }

    // Switches the device's renderer kind and caps (the device keeps its recordings).
    void UseRenderer(int renderer)
    {
        device.SetRendererForTest(renderer);
        RecordingGfxDevice::ApplyCapsProfile(GetGraphicsCaps(), renderer);
    }

    ScopedGraphicsCaps m_Caps;
    ShaderTestDevice device;

private:
    GfxDevice* m_PreviousMain = nullptr;
    GfxDevice* m_PreviousReal = nullptr;
    Shader* m_PreviousError = nullptr;
    bool m_OwnsSharedContext = false;
};

// The keyword set of space-separated names.
inline ShaderKeywordSet Keywords(const char* names)
{
    ShaderKeywordSet set;
    set.SetFromString(names);
    return set;
}

// A sub-program with the code text and keywords, made the way the builder makes one from a
// parsed record without program data.
inline SubProgram* MakeSubProgram(const Shader& shader, const char* code, const char* keywords, int programType = 3,
    SubProgram::UsedPropertyList* used = nullptr)
{
    SerializedSubProgram record;
    record.m_GpuProgramType = programType;
    record.m_ProgramCode.assign(reinterpret_cast<const UInt8*>(code), reinterpret_cast<const UInt8*>(code) + std::strlen(code));
    record.m_KeywordSet = Keywords(keywords);
    return SubProgram::CreateFromSerialized(record, used, shader);
}

// A stage program holding one sub-program per (code, keywords) pair.
inline ShaderProgram* MakeProgram(const Shader& shader, int stage, const std::vector<std::pair<const char*, const char*>>& variants,
    SubProgram::UsedPropertyList* used = nullptr)
{
    ShaderProgram* program = ONDREL_NEW(ShaderProgram, kMemShader)(kMemShader, static_cast<int>(variants.size()), stage);
    for (const auto& variant : variants)
        program->AddSubProgram(MakeSubProgram(shader, variant.first, variant.second, 3, used));
    return program;
}

// A normal pass (kMemShader, one reference) with the programs set on its state; the pass takes
// its own references, the caller's are released.
inline ShaderPass* MakeNormalPass(const std::vector<std::pair<int, ShaderProgram*>>& programs, const char* name = "P")
{
    ShaderPass* pass = ONDREL_NEW(ShaderPass, kMemShader)(ShaderPass::kKindNormal);
    pass->SetName(name);
    for (const auto& entry : programs)
    {
        pass->GetState().SetProgram(entry.first, entry.second);
        if (entry.second != nullptr)
            entry.second->Release();
    }
    return pass;
}

// A shader whose runtime form has one subshader with the pass (the shader owns the form).
inline std::unique_ptr<Shader, void (*)(Shader*)> MakeShaderWithPass(const char* name, ShaderPass* pass)
{
    Shader* shader = ONDREL_NEW(Shader, kMemShader)(kMemShader);
    shader->SetShaderName(name);
    if (pass != nullptr)
    {
        RuntimeShader* form = ONDREL_NEW(RuntimeShader, kMemShader)();
        SubShader* subShader = ONDREL_NEW(SubShader, kMemShader)();
        subShader->AddPass(pass);
        form->AddSubShader(subShader);
        shader->SetRuntimeShader(form);
    }
    return std::unique_ptr<Shader, void (*)(Shader*)>(shader, [](Shader* s) { ONDREL_DELETE(s, kMemShader); });
}

// Begins a frame on a 16 x 16 viewport cleared to `clear` and applies `pass` of `shader` with the
// per-draw "_Color" (0.5, 0, 0.25, 1); `out` gets the chosen programs. The caller draws and
// ends the frame.
inline void BeginColorPassFrame(GfxDevice& device, ShaderPass& pass, Shader* shader, const ColorRGBAf& clear, SubProgram* out[kGfxShaderStageCount])
{
    FastPropertyName color;
    color.Init("_Color");
    ShaderPropertySheet perDraw(kMemTempAlloc);
    perDraw.SetVector(color, Vector4f(0.5f, 0.0f, 0.25f, 1.0f), 0);
    ShaderPassContext context(kMemTempAlloc);
    device.BeginFrame();
    device.SetViewport(RectInt{0, 0, 16, 16});
    device.DisableScissor();
    device.Clear(kGfxClearAll, clear, 1.0f, 0);
    pass.ApplyPass(0, &perDraw, context, shader, 0, nullptr, out, nullptr);
}
} // namespace ShaderPassTesting
