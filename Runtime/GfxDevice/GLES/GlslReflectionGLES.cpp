// What a linked GLSL program declares, described in the engine's parameter block (following the
// naming of the engine's cross-compiled GLSL: vectorised matrices, comparison samplers, struct
// members and "[0]" arrays), and the upload of one draw's values stream into the program's value
// cache, the device's constant buffers and its texture units.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "Runtime/GfxDevice/GLES/BuffersGLES.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GLES/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/GLES/TranslationTablesGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace GlslReflectionGLESLocal
{
// Size of the name buffers below, terminator included; GL cuts a longer name to fit.
constexpr GLsizei kMaxNameLength = 1024;
// ConvertElements keeps values of base type 0 as floats and stores those of the other three as
// int32 bits.
constexpr int kTypeFloat = 0, kTypeInt = 1, kTypeBool = 2, kTypeUnsigned = 5;

// Row and column counts of a GL value type as the parameter block wants them. A vector is one row,
// so its component count sits in `columns`, which ConvertElements later reads as the number of
// components.
struct ValueType
{
    GLenum glType;
    int baseType;
    int rows;
    int columns;
    bool matrix;
};
// GL names a matrix columns first while the entries hold rows first: GL_FLOAT_MAT2x3 has 2 columns
// of 3 rows, hence {3, 2}.
const ValueType kValueTypes[] = {
    {GL_FLOAT, kTypeFloat, 1, 1, false}, {GL_FLOAT_VEC2, kTypeFloat, 1, 2, false}, {GL_FLOAT_VEC3, kTypeFloat, 1, 3, false},
    {GL_FLOAT_VEC4, kTypeFloat, 1, 4, false}, {GL_INT, kTypeInt, 1, 1, false}, {GL_INT_VEC2, kTypeInt, 1, 2, false},
    {GL_INT_VEC3, kTypeInt, 1, 3, false}, {GL_INT_VEC4, kTypeInt, 1, 4, false}, {GL_UNSIGNED_INT, kTypeUnsigned, 1, 1, false},
    {GL_UNSIGNED_INT_VEC2, kTypeUnsigned, 1, 2, false}, {GL_UNSIGNED_INT_VEC3, kTypeUnsigned, 1, 3, false},
    {GL_UNSIGNED_INT_VEC4, kTypeUnsigned, 1, 4, false}, {GL_BOOL, kTypeBool, 1, 1, false}, {GL_BOOL_VEC2, kTypeBool, 1, 2, false},
    {GL_BOOL_VEC3, kTypeBool, 1, 3, false}, {GL_BOOL_VEC4, kTypeBool, 1, 4, false}, {GL_FLOAT_MAT2, kTypeFloat, 2, 2, true},
    {GL_FLOAT_MAT3, kTypeFloat, 3, 3, true}, {GL_FLOAT_MAT4, kTypeFloat, 4, 4, true}, {GL_FLOAT_MAT2x3, kTypeFloat, 3, 2, true},
    {GL_FLOAT_MAT2x4, kTypeFloat, 4, 2, true}, {GL_FLOAT_MAT3x2, kTypeFloat, 2, 3, true}, {GL_FLOAT_MAT3x4, kTypeFloat, 4, 3, true},
    {GL_FLOAT_MAT4x2, kTypeFloat, 2, 4, true}, {GL_FLOAT_MAT4x3, kTypeFloat, 3, 4, true},
};

// Null means "not a plain value": Register relies on it to go on to atomic counters, samplers and
// images.
const ValueType* FindValueType(GLenum type)
{
    for (const ValueType& entry : kValueTypes)
        if (entry.glType == type)
            return &entry;
    return nullptr;
}

bool IsImageType(GLenum type)
{
    switch (type)
    {
    case GL_IMAGE_2D: case GL_IMAGE_3D: case GL_IMAGE_CUBE: case GL_IMAGE_2D_ARRAY: case GL_IMAGE_BUFFER: case GL_IMAGE_CUBE_MAP_ARRAY:
    case GL_INT_IMAGE_2D: case GL_INT_IMAGE_3D: case GL_INT_IMAGE_CUBE: case GL_INT_IMAGE_2D_ARRAY: case GL_INT_IMAGE_BUFFER:
    case GL_INT_IMAGE_CUBE_MAP_ARRAY: case GL_UNSIGNED_INT_IMAGE_2D: case GL_UNSIGNED_INT_IMAGE_3D: case GL_UNSIGNED_INT_IMAGE_CUBE:
    case GL_UNSIGNED_INT_IMAGE_2D_ARRAY: case GL_UNSIGNED_INT_IMAGE_BUFFER: case GL_UNSIGNED_INT_IMAGE_CUBE_MAP_ARRAY:
        return true;
    default:
        return false;
    }
}

bool IsBufferImage(GLenum type)
{
    return type == GL_IMAGE_BUFFER || type == GL_INT_IMAGE_BUFFER || type == GL_UNSIGNED_INT_IMAGE_BUFFER;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    // compare() clips the range to the text, so a text shorter than the prefix is simply unequal.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// One uniform as reflection reads it.
struct Uniform
{
    // The active-uniform index, which the index-based GL queries take; it is not the location.
    GLuint index = 0;
    std::string name;
    GLint size = 0;
    GLenum type = 0;
    // Has two meanings: the GL location of a loose uniform, or the byte offset of a uniform
    // block's member. Atomic counters keep -1.
    GLint location = -1;
    // The uniform block's index, or for an atomic counter in compute-capable setups the index of
    // its counter buffer; -1 for loose uniforms.
    int blockIndex = -1;
};

// The state of one reflection run. The steps depend on each other: blocks and counter buffers are
// listed first because uniforms refer to them by index, and storage blocks come last because they
// consume the counters found among the uniforms.
struct Reflector
{
    GLWrapperGLES& wrapper;
    GLuint program;
    GpuProgramParameters& parameters;
    GpuProgramParameters::NameIdSet* nameIds;
    const GraphicsCaps& caps;
    bool compute;
    // Units are handed out in the order GL lists the samplers; buffer samplers take one from the
    // same sequence.
    int nextTextureUnit = 0;
    // Holds loose uniforms only, since block members have offsets that could be mistaken for
    // locations.
    std::map<int, GLuint> locationToIndex;
    dynamic_array<int>* samplerIndices = nullptr;
    // An atomic counter waiting for the storage block of the same name; `name` has already lost
    // its "_counter" ending.
    struct Counter
    {
        std::string name;
        int binding;
        int offset;
    };
    std::vector<Counter> counters;

    GLEntryPointsGLES& gl() { return wrapper.gl; }

    GLint UniformInt(GLuint index, GLenum what)
    {
        // Stays -1 when GL reports an error and writes nothing, which callers read as "none".
        GLint value = -1;
        gl().glGetActiveUniformsiv(program, 1, &index, what, &value);
        return value;
    }

    // Rebuilds the constant buffer list so that block index, list position and binding point are
    // one number. Uniform::blockIndex can therefore index the list directly; skipping or
    // reordering a block here would break that.
    void ReflectBlocks()
    {
        GLint count = 0;
        gl().glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &count);
        dynamic_array<GpuConstantBuffer>& buffers = parameters.GetConstantBuffers();
        buffers.clear();
        buffers.reserve(static_cast<size_t>(std::max(count, 0)));
        for (GLint i = 0; i < count; ++i)
        {
            gl().glUniformBlockBinding(program, static_cast<GLuint>(i), static_cast<GLuint>(i));
            char name[kMaxNameLength] = {};
            GLsizei length = 0;
            gl().glGetActiveUniformBlockName(program, static_cast<GLuint>(i), kMaxNameLength, &length, name);
            GLint size = 0;
            gl().glGetActiveUniformBlockiv(program, static_cast<GLuint>(i), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
            GpuConstantBuffer buffer;
            buffer.name.Init(name);
            buffer.size = size;
            buffer.bindIndex = i;
            // Compares the first 16 characters, the whole literal, so block names with any suffix
            // after it also count as instancing buffers.
            buffer.kind = std::strncmp(name, "OndrelInstancing", 16) == 0 ? kConstantBufferInstancing : kConstantBufferOrdinary;
            buffers.push_back(buffer);
        }
    }

    // Stores the binding points in resource order, because Register looks them up with the
    // GL_ATOMIC_COUNTER_BUFFER_INDEX of a counter.
    void ReflectAtomicCounterBuffers()
    {
        GLint count = 0;
        gl().glGetProgramInterfaceiv(program, GL_ATOMIC_COUNTER_BUFFER, GL_ACTIVE_RESOURCES, &count);
        for (GLint i = 0; i < count; ++i)
        {
            const GLenum property = GL_BUFFER_BINDING;
            GLint binding = -1;
            gl().glGetProgramResourceiv(program, GL_ATOMIC_COUNTER_BUFFER, static_cast<GLuint>(i), 1, &property, 1, nullptr, &binding);
            parameters.GetAtomicCounterBindings().push_back(binding);
        }
    }

    // The name rules shared by plain uniforms and struct members; false when the uniform is skipped.
    bool ApplyNameRules(std::string& name, GLint glSize, GLenum type, int& arraySize, int& rows, int& columns, bool& vectorized)
    {
        vectorized = false;
        // The prefix has the fixed form "hlslcc_mtxRxC", 13 characters, and the length test makes
        // reading positions 10 and 12 valid. For "hlslcc_mtx4x4_Bones[0]" with a GL size of 8 the
        // name becomes "_Bones", a 4x4 matrix, with array size 8 / 4 = 2.
        if (StartsWith(name, "hlslcc_mtx") && name.size() >= 13)
        {
            if (type != GL_FLOAT_VEC4)
            {
                ErrorString("GLSL: Invalid type in hlslcc vectorized matrix");
                return false;
            }
            rows = name[10] - '0';
            columns = name[12] - '0';
            // Characters that are not digits also land outside 2 to 4, so a malformed prefix is
            // rejected here before the division by `columns`.
            if (rows < 2 || rows > 4 || columns < 2 || columns > 4)
            {
                ErrorString("GLSL: Invalid matrix dimensions in shader!");
                return false;
            }
            name.erase(0, 13);
            if (name.size() >= 3 && name.compare(name.size() - 3, 3, "[0]") == 0)
                name.erase(name.size() - 3);
            // GL counts vec4 elements, `columns` of them per matrix. A single 4x4 matrix has size
            // 4 and so gets array size 1, not 0.
            arraySize = glSize / columns;
            vectorized = true;
            return true;
        }
        bool endsInZero = false;
        if (IsArrayUniformName(name.c_str(), name.size(), glSize, endsInZero))
        {
            // The three characters erased below are taken to be "[0]", so an array name with
            // another ending has to be refused first.
            if (!endsInZero)
            {
                ErrorString(Format("GLSL: unsupported array parameter '%s'", name.c_str()));
                return false;
            }
            name.erase(name.size() - 3);
            arraySize = glSize;
            return true;
        }
        // Zero marks a non-array; the upload tests `arraySize > 0` to decide whether elements are
        // padded.
        arraySize = 0;
        if (StartsWith(name, "hlslcc_zcmp"))
            name.erase(0, 11);
        return true;
    }

    // Sorts one uniform into the block by its GL type: values, then atomic counters, samplers and
    // images; a type that matches none is dropped silently. `offsetOrLocation` is relative to the
    // struct's start for struct members, and `structIndex` is -1 outside structs.
    void Register(const Uniform& uniform, std::string name, int offsetOrLocation, int structIndex)
    {
        int arraySize = 0, rows = 1, columns = 1;
        bool vectorized = false;
        if (!ApplyNameRules(name, uniform.size, uniform.type, arraySize, rows, columns, vectorized))
            return;
        const int block = uniform.blockIndex;
        if (vectorized)
        {
            // The struct index passes through uint32_t so that -1 fills just the low 32 bits.
            // Widened directly, -1 would set all 64 bits and with them every flag.
            parameters.AddValueParam(name.c_str(), offsetOrLocation, arraySize, kTypeFloat, rows, columns, block,
                static_cast<int64_t>(static_cast<uint32_t>(structIndex)) | static_cast<int64_t>(kGpuParamStructFlagMatrix) |
                    static_cast<int64_t>(kGpuParamStructFlagVectorized),
                nameIds);
            return;
        }
        if (const ValueType* value = FindValueType(uniform.type))
        {
            const int64_t flags = value->matrix ? static_cast<int64_t>(kGpuParamStructFlagMatrix) : 0;
            parameters.AddValueParam(name.c_str(), offsetOrLocation, arraySize, value->baseType, value->rows, value->columns, block,
                static_cast<int64_t>(static_cast<uint32_t>(structIndex)) | flags, nameIds);
            return;
        }
        if (uniform.type == GL_UNSIGNED_INT_ATOMIC_COUNTER)
        {
            // The size test demands at least one character before the 8-character ending:
            // "hits_counter" becomes "hits", while a bare "_counter" is ignored.
            if (!compute || name.size() < 9 || name.compare(name.size() - 8, 8, "_counter") != 0)
                return;
            name.erase(name.size() - 8);
            const dynamic_array<int32_t>& bindings = parameters.GetAtomicCounterBindings();
            // For atomic counters `blockIndex` refers to the counter buffer list, not to the
            // uniform blocks; an index outside it yields binding -1.
            const int binding = uniform.blockIndex >= 0 && static_cast<size_t>(uniform.blockIndex) < bindings.size() ? bindings[uniform.blockIndex] : -1;
            // The offset is queried again because ReflectUniforms resets the location of atomic
            // counters to -1.
            counters.push_back(Counter{name, binding, UniformInt(uniform.index, GL_UNIFORM_OFFSET)});
            return;
        }
        const int dimension = wrapper.GetTranslationTables().GetSamplerDimension(uniform.type);
        if (dimension >= 0)
        {
            const int unit = nextTextureUnit++;
            // glUniform1i writes to the program in use, so the reflected program must be current
            // while reflection runs.
            gl().glUniform1i(uniform.location, unit);
            // Dimension 7 is registered as a buffer, with the top bit telling its texture unit
            // from a storage binding: unit 2 is passed as 0x80000002.
            if (dimension == 7)
                parameters.AddBufferParam(name.c_str(), static_cast<int>(static_cast<uint32_t>(unit) | 0x80000000u), nameIds, -1, -1);
            else
                parameters.AddTextureParam(name.c_str(), unit, -1, wrapper.GetTranslationTables().IsMultisampleSampler(uniform.type), dimension,
                    nameIds);
            if (samplerIndices != nullptr)
                samplerIndices->push_back(static_cast<int>(uniform.index));
            return;
        }
        if (IsImageType(uniform.type))
        {
            GLint unit = 0;
            // OpenGL ES fixes image units in the shader's layout qualifier and rejects glUniform1i
            // for them, so the unit is read back instead of assigned.
            gl().glGetUniformiv(program, uniform.location, &unit);
            // Buffer images carry an extra bit in the first number, unit 1 giving 0x40000001; the
            // plain unit is passed beside it.
            const uint32_t flag = IsBufferImage(uniform.type) ? 0x40000000u : 0u;
            parameters.AddUAVParam(name.c_str(), static_cast<int>(static_cast<uint32_t>(unit) | flag), unit, nameIds);
        }
    }

    // Handles one member of a struct array. Element 0 defines the struct's start, stride and
    // members; higher elements merely raise the array size. GL must therefore list an element 0
    // member of a struct before the higher elements.
    void RegisterStructMember(const Uniform& uniform)
    {
        core::string structName, memberName, errorText;
        int element = 0;
        if (!AreGpuStructParametersEnabled())
        {
            WarningString(Format("GLSL: ignoring struct parameter '%s'.", uniform.name.c_str()));
            return;
        }
        if (uniform.blockIndex < 0)
        {
            ErrorString(Format("GLSL: struct parameter '%s' resides outside of a uniform block.", uniform.name.c_str()));
            return;
        }
        SplitStructArrayMemberName(uniform.name.c_str(), structName, memberName, element, errorText);
        if (!errorText.empty())
        {
            ErrorString(Format("GLSL: %s. Ignoring.", errorText.c_str()));
            return;
        }
        dynamic_array<GpuConstantBuffer>& buffers = parameters.GetConstantBuffers();
        if (static_cast<size_t>(uniform.blockIndex) >= buffers.size())
            return;
        dynamic_array<GpuStructParameter>& structs = buffers[uniform.blockIndex].structParams;
        FastPropertyName structId;
        structId.Init(structName.c_str());
        int structIndex = -1;
        // Structs are matched by name id within this block only, so equal names in different
        // blocks stay separate records.
        for (size_t i = 0; i < structs.size(); ++i)
            if (structs[i].name.index == structId.index)
                structIndex = static_cast<int>(i);
        if (element > 0)
        {
            if (structIndex < 0)
            {
                ErrorString(Format("GLSL: unexpected struct parameter '%s'.", uniform.name.c_str()));
                return;
            }
            // Several members report the same element, hence the maximum: "lights[3].color" raises
            // the size to 4, however many members element 3 has.
            structs[structIndex].arraySize = std::max(structs[structIndex].arraySize, element + 1);
            return;
        }
        // The member lies in a uniform block here, so `location` holds its byte offset.
        const int offset = uniform.location;
        const std::string nextName = std::string(structName.c_str()) + "[1]." + memberName.c_str();
        const char* nextNames[1] = {nextName.c_str()};
        GLuint nextIndex = GL_INVALID_INDEX;
        // The stride is measured as the distance between the same member in elements 0 and 1. With
        // offsets 32 and 80 it is 48. An array without an active element 1 cannot be measured and
        // is refused.
        gl().glGetUniformIndices(program, 1, nextNames, &nextIndex);
        if (nextIndex == GL_INVALID_INDEX)
        {
            ErrorString(Format("GLSL: Cannot determine the struct size for '%s'.", uniform.name.c_str()));
            return;
        }
        const int stride = UniformInt(nextIndex, GL_UNIFORM_OFFSET) - offset;
        if (structIndex < 0)
        {
            GpuStructParameter record;
            record.name = structId;
            // A provisional start: the offset of the first member seen, corrected below if a
            // member with a lower offset turns up.
            record.index = offset;
            record.structSize = stride;
            record.arraySize = 1;
            structs.push_back(record);
            structIndex = static_cast<int>(structs.size()) - 1;
        }
        else if (offset < structs[structIndex].index)
        {
            // The start moves down and the known members move up by the same amount, so their
            // absolute places stay put. With start 48 and a member at 0, a new member at 32 gives
            // shift 16: start 32, old member at 16, still 48 in the block.
            const int shift = structs[structIndex].index - offset;
            for (GpuStructMember& member : structs[structIndex].members)
                member.offset += shift;
            structs[structIndex].index = offset;
        }
        // After the adjustment above the start is not greater than `offset`, so the relative
        // offset cannot be negative.
        Register(uniform, memberName.c_str(), offset - structs[structIndex].index, structIndex);
    }

    // Decides for each active uniform whether it is loose or lives in a block, then passes it on.
    // The distinction rests on the location, which GL reports as -1 for block members and atomic
    // counters.
    void ReflectUniforms()
    {
        GLint count = 0;
        gl().glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
        for (GLint m = 0; m < count; ++m)
        {
            Uniform uniform;
            uniform.index = static_cast<GLuint>(m);
            char name[kMaxNameLength] = {};
            GLsizei length = 0;
            gl().glGetActiveUniform(program, uniform.index, kMaxNameLength, &length, &uniform.size, &uniform.type, name);
            uniform.name.assign(name, static_cast<size_t>(std::clamp<GLsizei>(length, 0, kMaxNameLength - 1)));
            // Names starting with "gl_" are reserved for GLSL built-ins and have nothing the
            // engine could set.
            if (StartsWith(uniform.name, "gl_"))
                continue;
            uniform.location = gl().glGetUniformLocation(program, name);
            if (uniform.location == -1 && caps.gles.hasUniformBuffers)
            {
                uniform.location = UniformInt(uniform.index, GL_UNIFORM_OFFSET);
                uniform.blockIndex = UniformInt(uniform.index, GL_UNIFORM_BLOCK_INDEX);
                // An atomic counter belongs to no uniform block, so the first query gives -1 and
                // its counter buffer index takes the slot.
                if (uniform.blockIndex < 0 && compute)
                    uniform.blockIndex = UniformInt(uniform.index, GL_ATOMIC_COUNTER_BUFFER_INDEX);
                if (uniform.type == GL_UNSIGNED_INT_ATOMIC_COUNTER)
                    uniform.location = -1;
            }
            else if (uniform.location >= 0)
                locationToIndex[uniform.location] = uniform.index;
            // "]." marks a member of a struct array, such as "lights[0].color"; a plain "a.b" goes
            // through Register under its full name.
            if (uniform.name.find("].") != std::string::npos)
            {
                RegisterStructMember(uniform);
                continue;
            }
            Register(uniform, uniform.name, uniform.location, -1);
        }
    }

    // Lists the storage blocks and attaches to each the counter with exactly its name. Counters
    // left without a block are added afterwards as buffers of their own with binding -1.
    void ReflectStorageBlocks()
    {
        GLint count = 0;
        gl().glGetProgramInterfaceiv(program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &count);
        for (GLint i = 0; i < count; ++i)
        {
            char name[kMaxNameLength] = {};
            gl().glGetProgramResourceName(program, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(i), kMaxNameLength, nullptr, name);
            const GLenum property = GL_BUFFER_BINDING;
            GLint binding = -1;
            gl().glGetProgramResourceiv(program, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(i), 1, &property, 1, nullptr, &binding);
            int counterBinding = -1, counterOffset = -1;
            for (auto it = counters.begin(); it != counters.end(); ++it)
            {
                if (it->name != name)
                    continue;
                counterBinding = it->binding;
                counterOffset = it->offset;
                // Erasing keeps the counter out of the leftover loop below. It also invalidates
                // `it`, so the loop must be left at once.
                counters.erase(it);
                break;
            }
            parameters.AddBufferParam(name, binding, nameIds, counterBinding, counterOffset);
        }
        for (const Counter& counter : counters)
            parameters.AddBufferParam(counter.name.c_str(), -1, nameIds, counter.binding, counter.offset);
    }
};
} // namespace GlslReflectionGLESLocal

namespace GlslReflectionGLESLocal
{
// One value for the whole process, read anew for each struct member; changing it leaves blocks
// already reflected as they are.
bool g_StructParametersEnabled = true;
}

void SetGpuStructParametersEnabled(bool enabled)
{
    GlslReflectionGLESLocal::g_StructParametersEnabled = enabled;
}

bool AreGpuStructParametersEnabled()
{
    return GlslReflectionGLESLocal::g_StructParametersEnabled;
}

void ReflectProgramUniforms(GLWrapperGLES& wrapper, GLuint program, GpuProgramParameters& parameters,
    GpuProgramParameters::NameIdSet* nameIds, GlslGpuProgramGLES* remap)
{
    using namespace GlslReflectionGLESLocal;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Aggregate initialisation follows the field order of Reflector, so fields cannot be moved or
    // inserted there without changing this line.
    Reflector reflector{wrapper, program, parameters, nameIds, caps, (caps.shaderCaps & kShaderCapsComputeGLES) != 0, 0, {}, nullptr, {}};
    if (remap != nullptr)
        reflector.samplerIndices = &remap->GetSamplerUniformIndices();
    // Without uniform buffer support the buffer list is not touched, and ReflectUniforms skips the
    // block queries under the same condition.
    if (caps.gles.hasUniformBuffers)
        reflector.ReflectBlocks();
    if (reflector.compute)
        reflector.ReflectAtomicCounterBuffers();
    reflector.ReflectUniforms();
    if (reflector.compute)
        reflector.ReflectStorageBlocks();
    // The remap lists below are matched by position, so they have to be built from the list as it
    // stands after this step.
    parameters.MakeReady();
    if (remap == nullptr)
        return;
    // Translates a location into the active-uniform index; a number that is no known location
    // gives -1.
    const auto indexOf = [&reflector](int location) -> int {
        const auto found = reflector.locationToIndex.find(location);
        return found != reflector.locationToIndex.end() ? static_cast<int>(found->second) : -1;
    };
    dynamic_array<int>& values = remap->GetUniformRemap();
    values.clear();
    for (const GpuValueParameter& parameter : parameters.GetValueParams())
        values.push_back(indexOf(parameter.index));
    for (int slot = 0; slot < kBuiltinMatrixSlotCount; ++slot)
    {
        const BuiltinMatrixParameter& builtin = parameters.GetBuiltinMatrixParam(slot);
        // A matrix inside a constant buffer has an offset as its index, not a location. Looking it
        // up would hit an unrelated uniform, for instance offset 0 matching the one at location 0,
        // so it gets -1.
        remap->GetBuiltinUniformIndices()[slot] = builtin.index >= 0 && builtin.constantBufferSize == 0 ? indexOf(builtin.index) : -1;
    }
}

// ---- parameter upload ----

namespace GlslReflectionGLESLocal
{
// Stream bytes per element for scalars, vectors and matrices. A vector takes 16 bytes whatever its
// component count, and a 3x3 matrix takes 64 like a 4x4 one.
constexpr size_t kCategoryBytes[3] = {4, 16, 64};

uint32_t ReadWord(const uint8_t* cursor)
{
    uint32_t word;
    // Copied because a byte pointer promises no alignment for a direct 32-bit read.
    std::memcpy(&word, cursor, 4);
    return word;
}

// Relies on lists ordered scalars, vectors, matrices. With 3 scalars and 2 vectors, indices 0 to 2
// give category 0, 3 and 4 give 1, and 5 onwards give 2.
int CategoryOf(size_t index, int scalars, int vectors)
{
    return index < static_cast<size_t>(scalars) ? 0 : index < static_cast<size_t>(scalars + vectors) ? 1 : 2;
}

bool IsIntegerType(int dataType)
{
    return dataType != kTypeFloat;
}

// Converts `count` stream elements of a parameter into its layout (floats, or int32 bits for
// integer and bool types); false for matrices other than 3x3 and 4x4.
bool ConvertElements(const GpuValueParameter& parameter, int category, const uint8_t* source, int count, float* out, size_t& outCount,
    bool padScalars)
{
    outCount = 0;
    // Integers travel as bit patterns in float slots: 3.0 for an int parameter is stored as
    // 0x00000003. The upper limit, 2147483520, is the largest float below 2^31, so the cast stays
    // defined for what lies between the limits.
    const auto put = [&](float value) {
        if (IsIntegerType(parameter.dataType))
        {
            // Out-of-range and NaN values have no integer: they saturate (NaN becomes 0).
            const int32_t integer = value != value ? 0 : value >= 2147483520.0f ? INT32_MAX : value <= -2147483648.0f ? INT32_MIN : static_cast<int32_t>(value);
            std::memcpy(&out[outCount++], &integer, 4);
        }
        else
            out[outCount++] = value;
    };
    for (int e = 0; e < count; ++e)
    {
        float element[16];
        std::memcpy(element, source + kCategoryBytes[category] * static_cast<size_t>(e), kCategoryBytes[category]);
        if (category == 0)
        {
            put(element[0]);
            // std140 places array elements 16 bytes apart, so the floats 1 and 2 become
            // 1,0,0,0,2,0,0,0.
            if (padScalars)
                for (int i = 0; i < 3; ++i)
                    out[outCount++] = 0.0f;
        }
        else if (category == 1)
        {
            const int components = std::clamp<int>(parameter.columnCount, 1, 4);
            for (int i = 0; i < components; ++i)
                put(element[i]);
            if (padScalars)
                for (int i = components; i < 4; ++i)
                    out[outCount++] = 0.0f;
        }
        else if (parameter.rowCount == 3 && parameter.columnCount == 3)
        {
            // The stream holds columns of four floats; dropping the fourth picks elements 0-2, 4-6
            // and 8-10 and yields 9 tightly packed floats.
            for (int column = 0; column < 3; ++column)
                for (int row = 0; row < 3; ++row)
                    out[outCount++] = element[column * 4 + row];
        }
        else if (parameter.rowCount == 4 && parameter.columnCount == 4)
        {
            for (float value : element)
                out[outCount++] = value;
        }
        else
            return false;
    }
    return true;
}

// Room for the converted elements of one record: on the stack when small, else temporary memory.
struct ConvertedValues
{
    // 512 floats hold 32 elements of the largest kind, 16 floats; a count of 33 needs 528 and
    // moves to `large`. The returned pointer lives no longer than this object.
    float local[16 * 32];
    dynamic_array<float> large{kMemTempAlloc};
    float* For(int count)
    {
        const size_t floats = static_cast<size_t>(count) * 16;
        if (floats <= std::size(local))
            return local;
        // Left uninitialised because callers read just the part that ConvertElements reports as
        // written.
        large.resize_uninitialized(floats);
        return large.data();
    }
};

// Reads one value section; false (with an error) when a record does not fit the parameter list.
bool ReadSection(const uint8_t*& cursor, const dynamic_array<GpuValueParameter>& list, int scalars, int vectors, const char* where,
    const std::function<void(size_t, int, int, const uint8_t*)>& apply)
{
    // A record is a header word, index in the low and element count in the high 16 bits, then the
    // data. 0x00040002 means 4 elements of parameter 2, which is 64 bytes if that is a vector.
    // `cursor` is the caller's, so it ends up behind the section.
    for (;;)
    {
        const uint32_t header = ReadWord(cursor);
        cursor += 4;
        const uint32_t index = header & 0xFFFFu;
        if (index == kGpuValuesSectionEnd)
            return true;
        const int count = static_cast<int>(header >> 16);
        // The index is tested first because the second test reads the list with it. On failure the
        // cursor stands just behind the header, not at the next section, so the caller has to give
        // up the rest of the stream.
        if (index >= list.size() || count > list[index].ElementCount())
        {
            ErrorString(Format("GLSL: a parameter record (index %u, %d elements) does not fit the %s of the program; the values are "
                               "not applied",
                index, count, where));
            return false;
        }
        const int category = CategoryOf(index, scalars, vectors);
        apply(index, category, count, cursor);
        // Advances by the stream size whatever `apply` did with the data, so a record it ignores
        // does not put the reader out of step.
        cursor += kCategoryBytes[category] * static_cast<size_t>(count);
    }
}
} // namespace GlslReflectionGLESLocal

// Walks the stream once with a single cursor in a fixed order: default block, one section per
// constant buffer, textures, buffers, samplers. Default block values just land in the cache here,
// and UploadChangedUniforms sends them later.
void ApplyGpuProgramParameters(GfxDeviceGLES& device, GlslGpuProgramGLES& program, int serial, const GpuProgramParameters& parameters,
    const uint8_t* values, bool bindBuffers)
{
    using namespace GlslReflectionGLESLocal;
    if (!program.HasVariant())
        return;
    ConstantBufferSetGLES& set = device.GetConstantBufferSet();
    // Runs before the null test on `values`, so buffers get bound even for a draw that brings no
    // values.
    if (bindBuffers)
        for (const GpuConstantBuffer& buffer : parameters.GetConstantBuffers())
            set.SetBinding(set.Find(MakeConstantBufferKey(buffer.name.index, static_cast<uint32_t>(buffer.size))), buffer.bindIndex);
    if (values == nullptr)
        return;
    const uint8_t* cursor = values;
    UniformCacheGLES& cache = program.GetUniformCache();
    const dynamic_array<GpuValueParameter>& cached = program.GetCachedParameters();
    const bool defaultFits = ReadSection(cursor, parameters.GetValueParams(), parameters.GetScalarCount(), parameters.GetVectorCount(),
        "default block", [&](size_t index, int category, int count, const uint8_t* data) {
            // The record was checked against the list of `parameters`, whereas the cache follows
            // the program's own copy, which may be shorter.
            if (index >= cached.size() || index >= cache.entries.size())
                return;
            const GpuValueParameter& parameter = cached[index];
            ConvertedValues converted;
            float* out = converted.For(count);
            size_t n = 0;
            // `false` for padding: glUniform array calls take tightly packed elements, unlike the
            // constant buffers below.
            if (!ConvertElements(parameter, category, data, count, out, n, false) || n == 0)
                return;
            UniformCacheGLES::Entry& entry = cache.entries[index];
            float* stored = cache.store.data() + entry.offset;
            const size_t room = cache.store.size() - static_cast<size_t>(entry.offset);
            // Limits the write to the end of the store, not to the end of this entry.
            n = std::min(n, room);
            // Up to 16 floats, one 4x4 matrix, an equal value is not marked as changed; longer
            // arrays skip the comparison. Comparing bits rather than floats also suits integers
            // kept in float slots and NaNs, which never compare equal as floats.
            if (n < 17 && std::memcmp(stored, out, n * 4) == 0)
                return;
            cache.MarkChanged(entry, serial);
            std::memcpy(stored, out, n * 4);
        });
    if (!defaultFits)
        return;

    // The sections carry no buffer name, so the stream must hold them in the order of this list,
    // including an end word for a buffer without changes.
    for (const GpuConstantBuffer& buffer : parameters.GetConstantBuffers())
    {
        const int entry = set.Find(MakeConstantBufferKey(buffer.name.index, static_cast<uint32_t>(buffer.size)));
        const bool fits = ReadSection(cursor, buffer.valueParams, buffer.scalarCount, buffer.vectorCount, "constant buffer",
            [&](size_t index, int category, int count, const uint8_t* data) {
                const GpuValueParameter& parameter = buffer.valueParams[index];
                // Arrays of scalars and vectors are padded to 16 bytes per element, single values
                // are not: a float array of 3 writes 48 bytes, a lone float 4.
                const bool pad = parameter.arraySize > 0 && category == 0;
                const bool padVectors = parameter.arraySize > 0 && category == 1;
                ConvertedValues converted;
                float* out = converted.For(count);
                size_t n = 0;
                if (!ConvertElements(parameter, category, data, count, out, n, pad || padVectors) || n == 0)
                    return;
                set.Write(entry, static_cast<uint32_t>(parameter.index), out, static_cast<uint32_t>(n * 4));
            });
        if (!fits)
            return;
    }
    cursor = BindTexturesFromValues(cursor, device, 1);
    // Entries are pairs of words, index and id. They are unused here but have to be stepped over,
    // as the sampler list starts right behind the end word.
    for (;;)
    {
        const uint32_t index = ReadWord(cursor);
        cursor += 4;
        if (index == kGpuValuesBufferListEnd)
            break;
        cursor += 4; // the buffer id: compute buffers are bound by the compute work
    }
    BindSamplersFromValues(cursor, device, 1);
}
