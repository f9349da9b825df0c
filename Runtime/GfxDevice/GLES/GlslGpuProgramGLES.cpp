#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GLES/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/Format.h"

namespace GlslGpuProgramGLESLocal
{
const char* const kStageSectionNames[kGlslStageSlotCount] = {"", "VERTEX", "FRAGMENT", "GEOMETRY", "HULL", "DOMAIN"};
const char kInstancingMarker[] = "#ifndef ONDREL_RUNTIME_INSTANCING_ARRAY_SIZE";
const char kClipDistanceMarker[] = "HLSLcc_ClipDistances_";

struct AttributeName
{
    const char* name;
    int channel;
};
const AttributeName kAttributeNames[18] = {{"_glesVertex", 0}, {"in_POSITION0", 0}, {"_glesInternalTessPos", 0}, {"in_INTERNALTESSPOS0", 0},
    {"_glesNormal", 1}, {"in_NORMAL0", 1}, {"_glesColor", 2}, {"in_COLOR0", 2}, {"_glesMultiTexCoord0", 3}, {"in_TEXCOORD0", 3},
    {"_glesMultiTexCoord1", 4}, {"in_TEXCOORD1", 4}, {"_glesMultiTexCoord2", 5}, {"in_TEXCOORD2", 5}, {"_glesMultiTexCoord3", 6},
    {"in_TEXCOORD3", 6}, {"_glesTANGENT", 7}, {"in_TANGENT0", 7}};

bool IsBlank(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

std::string Trim(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

const char* ShaderNameOf(const GpuProgramCreateInfo& info)
{
    return info.shaderName != nullptr ? info.shaderName : "<unknown>";
}

GfxDevice* ProgramDevice()
{
    GfxDevice* device = GetUncheckedBackendGfxDevice();
    return device != nullptr ? device : GetUncheckedGfxDevice();
}

// The engine's topology of a geometry stage's GL input type, -1 when unsupported.
int GeometryTopologyOf(GLint type)
{
    switch (type)
    {
    case GL_POINTS: return 5;
    case GL_LINES: return 3;
    case GL_LINE_STRIP: return 4;
    case GL_TRIANGLES: return 0;
    case GL_TRIANGLE_STRIP: return 1;
    default: return -1;
    }
}

GpuProgram* CreateGlslProgram(int, const dynamic_array<uint8_t>& source, GpuProgramCreateInfo& info)
{
    return ONDREL_NEW(GlslGpuProgramGLES, kMemShader)(reinterpret_cast<const char*>(source.data()), source.size(), info);
}

// Where the preamble of a fragment text ends: whitespace, "#" and "//" lines and block comments.
size_t PreambleEnd(const std::string& text)
{
    size_t i = 0;
    const size_t n = text.size();
    const auto skipBlockComment = [&](size_t at) -> size_t {
        const size_t close = text.find("*/", at + 2);
        return close == std::string::npos ? n : close + 2;
    };
    while (i < n)
    {
        const char c = text[i];
        if (IsBlank(c))
        {
            ++i;
            continue;
        }
        if (c == '#' || (c == '/' && i + 1 < n && text[i + 1] == '/'))
        {
            // To the end of the line; a block comment inside a "#" line ends the line.
            while (i < n && text[i] != '\n' && text[i] != '\r')
            {
                if (c == '#' && text[i] == '/' && i + 1 < n && text[i + 1] == '*')
                {
                    i = skipBlockComment(i);
                    break;
                }
                ++i;
            }
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '*')
        {
            i = skipBlockComment(i);
            continue;
        }
        break;
    }
    return i;
}

void DeleteStageShaders(GLWrapperGLES& wrapper, GLuint shaders[kGlslStageSlotCount])
{
    for (int stage = 1; stage < kGlslStageSlotCount; ++stage)
        wrapper.DeleteShader(shaders[stage]);
}
} // namespace GlslGpuProgramGLESLocal

// ---- text preparation ----

void SplitGlslStagesGLES(const char* text, size_t length, std::string stages[kGlslStageSlotCount])
{
    using namespace GlslGpuProgramGLESLocal;
    for (int i = 0; i < kGlslStageSlotCount; ++i)
        stages[i].clear();
    if (text == nullptr)
        return;
    const size_t used = static_cast<size_t>(std::find(text, text + length, '\0') - text);
    core::string remainder(text, used);
    std::string sections[kGlslStageSlotCount];
    for (int stage = 1; stage < kGlslStageSlotCount; ++stage)
    {
        core::string rest;
        const core::string section = ExtractDefineBlock(kStageSectionNames[stage], remainder, &rest);
        sections[stage].assign(section.c_str(), section.size());
        remainder = rest;
    }
    const std::string common(remainder.c_str(), remainder.size());
    for (int stage = 1; stage < kGlslStageSlotCount; ++stage)
        if (sections[stage].size() > 2)
            stages[stage] = Trim(common + sections[stage]);
}

uint32_t ParseClipDistanceMaskGLES(const std::string& text)
{
    using namespace GlslGpuProgramGLESLocal;
    uint32_t mask = 0;
    const size_t markerLength = sizeof(kClipDistanceMarker) - 1;
    for (size_t at = text.find(kClipDistanceMarker); at != std::string::npos; at = text.find(kClipDistanceMarker, at + markerLength))
    {
        uint32_t value = 0;
        for (size_t i = at + markerLength; i < text.size() && text[i] >= '0' && text[i] <= '9' && value <= 0x0FFFFFFFu; ++i)
            value = value * 10 + static_cast<uint32_t>(text[i] - '0');
        mask |= value;
    }
    return mask;
}

std::string PrepareFragmentTextGLES(const std::string& text, bool esLevel, bool highpFloat)
{
    if (!esLevel || text.find("precision highp float") != std::string::npos || text.find("precision mediump float") != std::string::npos)
        return text;
    const size_t split = GlslGpuProgramGLESLocal::PreambleEnd(text);
    std::string result = text.substr(0, split);
    result += highpFloat ? "precision highp float" : "precision mediump float";
    result += ";\n";
    result += text.substr(split);
    return result;
}

std::string RemoveExternalImageExtensionGLES(const std::string& text)
{
    const size_t name = text.find("GL_OES_EGL_image_external");
    if (name == std::string::npos)
        return text;
    const size_t directive = text.rfind("#extension", name);
    if (directive == std::string::npos)
        return text;
    const size_t lineEnd = text.find('\n', directive);
    std::string result = text.substr(0, directive);
    if (lineEnd != std::string::npos)
        result += text.substr(lineEnd);
    return result;
}

GlslAttributeBindingsGLES FindVertexAttributesGLES(const std::string& vertexText, int maxAttributes)
{
    using namespace GlslGpuProgramGLESLocal;
    GlslAttributeBindingsGLES bindings;
    for (const AttributeName& attribute : kAttributeNames)
    {
        if (vertexText.find(attribute.name) == std::string::npos)
            continue;
        if (bindings.count >= maxAttributes)
        {
            bindings.tooMany = true;
            return bindings;
        }
        bindings.names[bindings.count++] = attribute.name;
        bindings.channelMask |= 1u << attribute.channel;
    }
    return bindings;
}

// ---- uniform cache ----

void BuildUniformCache(UniformCacheGLES& cache, const GpuValueParameter* parameters, size_t count, dynamic_array<int>& locations)
{
    cache.entries.resize_uninitialized(count);
    cache.latestSerial = 0;
    locations.resize_uninitialized(count);
    int32_t offset = 0;
    for (size_t k = 0; k < count; ++k)
    {
        const GpuValueParameter& parameter = parameters[k];
        cache.entries[k] = UniformCacheGLES::Entry{parameter.name.index, offset, 0};
        locations[k] = parameter.index;
        offset += static_cast<int32_t>(parameter.columnCount) * std::max(parameter.arraySize, 1) * static_cast<int32_t>(parameter.rowCount);
    }
    cache.store.resize_uninitialized(static_cast<size_t>(offset));
    const uint32_t nanBits = 0x7FC00000u;
    float nan;
    std::memcpy(&nan, &nanBits, 4);
    std::fill(cache.store.begin(), cache.store.end(), nan);
}

void UploadChangedUniforms(GLWrapperGLES& wrapper, const UniformCacheGLES& cache, int serial, const GpuValueParameter* parameters,
    size_t count, const int* locations)
{
    GLEntryPointsGLES& gl = wrapper.gl;
    const size_t n = std::min(count, cache.entries.size());
    for (size_t k = 0; k < n; ++k)
    {
        const UniformCacheGLES::Entry& entry = cache.entries[k];
        if (entry.serial < serial)
            continue;
        const GpuValueParameter& parameter = parameters[k];
        const float* data = cache.store.data() + entry.offset;
        const GLsizei elements = std::max(parameter.arraySize, 1);
        const GLint location = locations[k];
        if (parameter.rowCount == 4)
        {
            if (parameter.columnCount != 4)
                continue;
            if ((parameter.flags & kGpuParamFlagVectorizedMatrix) != 0)
                gl.glUniform4fv(location, 4 * elements, data);
            else
                gl.glUniformMatrix4fv(location, elements, GL_FALSE, data);
            continue;
        }
        if (parameter.rowCount != 1)
            continue;
        const int columns = parameter.columnCount;
        if (columns < 1 || columns > 4)
            continue;
        if (parameter.dataType == 0)
        {
            decltype(gl.glUniform1fv) calls[4] = {gl.glUniform1fv, gl.glUniform2fv, gl.glUniform3fv, gl.glUniform4fv};
            calls[columns - 1](location, elements, data);
        }
        else if (parameter.dataType == 5)
        {
            decltype(gl.glUniform1uiv) calls[4] = {gl.glUniform1uiv, gl.glUniform2uiv, gl.glUniform3uiv, gl.glUniform4uiv};
            calls[columns - 1](location, elements, reinterpret_cast<const GLuint*>(data));
        }
        else
        {
            decltype(gl.glUniform1iv) calls[4] = {gl.glUniform1iv, gl.glUniform2iv, gl.glUniform3iv, gl.glUniform4iv};
            calls[columns - 1](location, elements, reinterpret_cast<const GLint*>(data));
        }
    }
}

// ---- binding ----

void BindProgramGLES(GLWrapperGLES& wrapper, GLuint program, bool tessellation, int patchVertices, uint32_t clipMask)
{
    wrapper.UseProgram(program, tessellation);
    if (tessellation && patchVertices > 0)
        wrapper.SetPatchVertices(patchVertices);
    wrapper.SetClipDistances(clipMask);
}

void RegisterGlslGpuProgramCreatorGLES()
{
    SetGpuProgramCreateFunc(kGpuProgramFamilyGLSL, &GlslGpuProgramGLESLocal::CreateGlslProgram);
}

// ---- the program ----

GlslGpuProgramGLES::GlslGpuProgramGLES(const char* text, size_t length, GpuProgramCreateInfo& info)
    : m_Variants(kMemShader), m_UniformRemap(kMemShader), m_SamplerUniformIndices(kMemShader), m_CachedParameters(kMemShader)
{
    using namespace GlslGpuProgramGLESLocal;
    m_ImplementationKind = 6;
    if (text == nullptr || length == 0)
        return;
    GLWrapperGLES* wrapper = GetCurrentGLWrapper();
    m_NotSupported = 1;
    if (wrapper == nullptr)
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();

    std::string stages[kGlslStageSlotCount];
    SplitGlslStagesGLES(text, length, stages);
    bool anyMarker = false;
    for (int stage = 1; stage < kGlslStageSlotCount; ++stage)
    {
        const size_t at = stages[stage].find(kInstancingMarker);
        m_InstancingMarkerPos[stage] = at == std::string::npos ? -1 : static_cast<int64_t>(at);
        anyMarker = anyMarker || at != std::string::npos;
    }
    if (anyMarker)
    {
        m_KeepsSources = true;
        for (int stage = 1; stage < kGlslStageSlotCount; ++stage)
            m_StageSource[stage] = stages[stage];
    }
    m_ClipDistanceMask = caps.gles.hasClipDistance ? ParseClipDistanceMaskGLES(stages[kGlslStageVertex]) : 0;

    uint32_t channelMask = 0;
    const GLuint program = CompileAndLink(stages, channelMask);
    bool failed = program == 0;
    if (!failed)
    {
        ProgramVariantGLES variant;
        variant.program = program;
        m_Variants.push_back(variant);
        for (int stage = 1; stage < kGlslStageSlotCount; ++stage)
            m_StageEnabled[stage] = stages[stage].empty() ? 0 : 1;
        if (m_StageEnabled[kGlslStageHull])
        {
            GLint vertices = 0;
            wrapper->gl.glGetProgramiv(program, GL_TESS_CONTROL_OUTPUT_VERTICES, &vertices);
            m_PatchVertices = vertices;
        }
        if (m_StageEnabled[kGlslStageGeometry])
        {
            GLint type = 0;
            wrapper->gl.glGetProgramiv(program, GL_GEOMETRY_INPUT_TYPE, &type);
            m_GeometryInputTopology = GeometryTopologyOf(type);
            if (m_GeometryInputTopology < 0)
            {
                ErrorString("GLSL shader program has a geometry shader with unsupported primitive input type");
                failed = true;
            }
        }
    }
    if (failed)
    {
        DeleteVariants();
        PrintfConsole("Note: Creation of internal variant of shader '%s' failed.\n", ShaderNameOf(info));
        return;
    }

    info.reportedValue = static_cast<int32_t>(channelMask);
    if (info.resultParameters == nullptr)
        info.resultParameters = ONDREL_NEW(GpuProgramParameters, kMemShader)();
    GpuProgramParameters& parameters = *info.resultParameters;
    BindProgramGLES(*wrapper, program, UsesTessellation(), m_PatchVertices, 0);
    ReflectProgramUniforms(*wrapper, program, parameters, info.nameIds, this);
    const GpuProgramParameters::ValueParameterArray& values = parameters.GetValueParams();
    m_CachedParameters.assign(values.begin(), values.end());
    BuildUniformCache(m_UniformCache, m_CachedParameters.data(), m_CachedParameters.size(), m_Variants[0].locations);
    for (int slot = 0; slot < kBuiltinMatrixSlotCount; ++slot)
    {
        // Matrices of a uniform block have a byte offset there, not a location.
        const BuiltinMatrixParameter& builtin = parameters.GetBuiltinMatrixParam(slot);
        m_Variants[0].builtinLocations[slot] = builtin.constantBufferSize > 0 ? -1 : builtin.index;
    }
    if (GfxDevice* device = ProgramDevice())
        for (const GpuConstantBuffer& buffer : parameters.GetConstantBuffers())
            device->UpdateConstantBuffer(MakeConstantBufferKey(buffer.name.index, static_cast<uint32_t>(buffer.size)), nullptr, 0);

    if (static_cast<int>(parameters.GetTextureParams().size()) > caps.maxTexUnits)
    {
        PrintfConsole("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n", ShaderNameOf(info));
        return;
    }
    m_NotSupported = 0;
}

GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    DeleteVariants();
}

void GlslGpuProgramGLES::DeleteVariants()
{
    GLWrapperGLES* wrapper = GetCurrentGLWrapper();
    for (ProgramVariantGLES& variant : m_Variants)
        if (wrapper != nullptr)
            wrapper->DeleteProgram(variant.program);
    m_Variants.clear();
    m_CurrentVariant = 0;
}

GLuint GlslGpuProgramGLES::CompileAndLink(const std::string stages[kGlslStageSlotCount], uint32_t& channelMask) const
{
    using namespace GlslGpuProgramGLESLocal;
    GLWrapperGLES& wrapper = *GetCurrentGLWrapper();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const std::string& vertex = stages[kGlslStageVertex];
    if (!stages[kGlslStageGeometry].empty() && (caps.shaderCaps & kShaderCapsGeometryGLES) == 0)
        return 0;
    if ((!stages[kGlslStageHull].empty() || !stages[kGlslStageDomain].empty()) && (caps.shaderCaps & kShaderCapsTessellationGLES) == 0)
        return 0;

    GLuint shaders[kGlslStageSlotCount] = {};
    if (!vertex.empty())
    {
        if (!caps.gles.hasVertexTextures && (vertex.find("texture2D") != std::string::npos || vertex.find("tex2D") != std::string::npos))
        {
            PrintfConsole("GLES20: vprog textures are used, but not supported.\n");
            return 0;
        }
        const std::string text = !caps.gles.hasVertexTextures && caps.gles.isNVIDIA ? RemoveExternalImageExtensionGLES(vertex) : vertex;
        shaders[kGlslStageVertex] = wrapper.CompileShader(0, text.c_str());
    }
    if (!stages[kGlslStageFragment].empty())
    {
        const std::string text =
            PrepareFragmentTextGLES(stages[kGlslStageFragment], IsGLContextLevelES(wrapper.GetLevel()), caps.gles.hasHighpFragmentFloat);
        shaders[kGlslStageFragment] = wrapper.CompileShader(4, text.c_str());
    }
    if (!stages[kGlslStageGeometry].empty())
        shaders[kGlslStageGeometry] = wrapper.CompileShader(3, stages[kGlslStageGeometry].c_str());
    if (!stages[kGlslStageHull].empty())
        shaders[kGlslStageHull] = wrapper.CompileShader(1, stages[kGlslStageHull].c_str());
    if (!stages[kGlslStageDomain].empty())
        shaders[kGlslStageDomain] = wrapper.CompileShader(2, stages[kGlslStageDomain].c_str());

    for (int stage = 1; stage < kGlslStageSlotCount; ++stage)
    {
        if (shaders[stage] != 0 && !wrapper.CheckShader(shaders[stage]))
        {
            DeleteStageShaders(wrapper, shaders);
            return 0;
        }
    }

    GLuint program = wrapper.CreateProgram(shaders[kGlslStageVertex], shaders[kGlslStageHull], shaders[kGlslStageDomain],
        shaders[kGlslStageGeometry], shaders[kGlslStageFragment]);
    const GlslAttributeBindingsGLES attributes = FindVertexAttributesGLES(vertex, caps.gles.maxVertexAttribs);
    for (int i = 0; i < attributes.count; ++i)
        wrapper.gl.glBindAttribLocation(program, static_cast<GLuint>(i), attributes.names[i]);
    bool linked = false;
    if (attributes.tooMany)
        ErrorString(Format("Shader uses too many vertex attributes for this platform (max is %i)", caps.gles.maxVertexAttribs));
    else
    {
        wrapper.LinkProgram(program);
        linked = true;
    }
    wrapper.DetachShaders(program, shaders[kGlslStageVertex], caps.gles.isAdrenoCopy2 ? 0 : shaders[kGlslStageHull],
        shaders[kGlslStageDomain], shaders[kGlslStageGeometry], shaders[kGlslStageFragment]);
    if (!linked)
        wrapper.DeleteProgram(program);
    else if (wrapper.CheckProgram(program))
        channelMask = attributes.channelMask;
    else
        program = 0;
    DeleteStageShaders(wrapper, shaders);
    return program == 0xFFFFFFFFu ? 0 : program;
}

void GlslGpuProgramGLES::BindVariant(const ProgramVariantGLES& variant) const
{
    BindProgramGLES(*GetCurrentGLWrapper(), variant.program, UsesTessellation(), m_PatchVertices, m_ClipDistanceMask);
}

bool GlslGpuProgramGLES::SelectInstancingVariant(int arraySize)
{
    using namespace GlslGpuProgramGLESLocal;
    if (m_Variants.empty())
        return false;
    const uint32_t current = m_CurrentVariant & ~kRebindBit;
    if (m_Variants[current].instancingArraySize == arraySize)
        return false;
    const auto position = std::lower_bound(m_Variants.begin(), m_Variants.end(), arraySize,
        [](const ProgramVariantGLES& variant, int size) { return variant.instancingArraySize < size; });
    const size_t index = static_cast<size_t>(position - m_Variants.begin());
    if (position != m_Variants.end() && position->instancingArraySize == arraySize)
    {
        m_CurrentVariant = static_cast<uint32_t>(index) | (m_CurrentVariant & kRebindBit);
        return true;
    }
    if (!m_KeepsSources)
        return false;

    std::string stages[kGlslStageSlotCount];
    char define[96];
    std::snprintf(define, sizeof(define), "#define ONDREL_RUNTIME_INSTANCING_ARRAY_SIZE %d\n", arraySize);
    for (int stage = 1; stage < kGlslStageSlotCount; ++stage)
    {
        stages[stage] = m_StageSource[stage];
        if (m_InstancingMarkerPos[stage] >= 0)
            stages[stage].insert(static_cast<size_t>(m_InstancingMarkerPos[stage]), define);
    }
    uint32_t channelMask = 0;
    const GLuint program = CompileAndLink(stages, channelMask);
    if (program == 0)
        return false;

    GLWrapperGLES& wrapper = *GetCurrentGLWrapper();
    GLEntryPointsGLES& gl = wrapper.gl;
    ProgramVariantGLES variant;
    variant.instancingArraySize = arraySize;
    variant.program = program;
    BindVariant(variant);
    const GLuint first = m_Variants[0].program;
    if (GetGraphicsCaps().gles.hasUniformBuffers)
    {
        GLint blocks = 0;
        gl.glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
        for (GLint i = 0; i < blocks; ++i)
            gl.glUniformBlockBinding(program, static_cast<GLuint>(i), static_cast<GLuint>(i));
    }
    const auto locationInNew = [&](int uniformIndex) -> int {
        if (uniformIndex < 0)
            return -1;
        char name[1024];
        GLsizei nameLength = 0;
        GLint size = 0;
        GLenum type = 0;
        gl.glGetActiveUniform(first, static_cast<GLuint>(uniformIndex), sizeof(name), &nameLength, &size, &type, name);
        return gl.glGetUniformLocation(program, name);
    };
    variant.locations.resize_uninitialized(m_UniformRemap.size());
    for (size_t i = 0; i < m_UniformRemap.size(); ++i)
        variant.locations[i] = locationInNew(m_UniformRemap[i]);
    for (int slot = 0; slot < kBuiltinMatrixSlotCount; ++slot)
        variant.builtinLocations[slot] = locationInNew(m_BuiltinUniformIndex[slot]);
    for (size_t unit = 0; unit < m_SamplerUniformIndices.size(); ++unit)
    {
        const int location = locationInNew(m_SamplerUniformIndices[unit]);
        if (location >= 0)
            gl.glUniform1i(location, static_cast<GLint>(unit));
    }
    if (!m_Label.empty())
        wrapper.SetObjectLabel(2, program, m_Label.c_str());
    m_Variants.insert(m_Variants.begin() + index, variant);
    m_CurrentVariant = static_cast<uint32_t>(index);
    return true;
}

void GlslGpuProgramGLES::ApplyProgram(int serial, int instancingArraySize)
{
    if (m_Variants.empty())
        return;
    // The common case first: the bound variant of this size, and no value changed since its upload.
    if ((m_CurrentVariant & kRebindBit) == 0)
    {
        ProgramVariantGLES& bound = m_Variants[m_CurrentVariant];
        if (bound.instancingArraySize == instancingArraySize && m_UniformCache.latestSerial < bound.uploadedSerial)
        {
            bound.uploadedSerial = serial;
            return;
        }
    }
    const bool changed = SelectInstancingVariant(instancingArraySize);
    ProgramVariantGLES& variant = m_Variants[m_CurrentVariant & ~kRebindBit];
    if (changed || (m_CurrentVariant & kRebindBit) != 0)
    {
        BindVariant(variant);
        m_CurrentVariant &= ~kRebindBit;
    }
    UploadChangedUniforms(*GetCurrentGLWrapper(), m_UniformCache, variant.uploadedSerial, m_CachedParameters.data(), m_CachedParameters.size(),
        variant.locations.data());
    variant.uploadedSerial = serial;
}

void GlslGpuProgramGLES::SetDebugLabel(const char* name)
{
    if (name == nullptr)
        return;
    // A program that keeps its sources keeps the name too, for the variants compiled later.
    if (m_KeepsSources)
        m_Label = name;
    if (GLWrapperGLES* wrapper = GetCurrentGLWrapper())
        for (const ProgramVariantGLES& variant : m_Variants)
            wrapper->SetObjectLabel(2, variant.program, name);
}
