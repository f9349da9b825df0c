// Compute programs on OpenGL ES 3.1: creation from GLSL, reflection into a kernel's parameter
// lists, pooled constant buffers, loose uniforms, the resources of a dispatch and the dispatch.
#include "Runtime/GfxDevice/GLES/ComputeGLES.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/GfxDevice/GLES/BufferPoolGLES.h"
#include "Runtime/GfxDevice/GLES/BuffersGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GLES/TranslationTablesGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/Format.h"

namespace ComputeGLESLocal
{
// Gate for creating programs and constant buffers. Where it is false, creation yields null
// handles, and the functions that take such a handle return early or skip it.
bool HasCompute()
{
    return (GetGraphicsCaps().shaderCaps & kShaderCapsComputeGLES) != 0;
}

// A program handle is a pointer to a heap-allocated GLuint holding the GL program name, not the
// name itself. A null handle gives 0, which GL never uses for a program, so callers need just one
// test.
GLuint ProgramOf(ComputeProgramHandle handle)
{
    return handle != nullptr ? *static_cast<const GLuint*>(handle) : 0;
}

// Component type and shape (a components per column, b columns) of a GL uniform type; false for
// samplers, images and types the table does not know.
bool UniformShape(GLenum type, int& component, int& a, int& b)
{
    struct Row
    {
        GLenum type;
        int component, a, b;
    };
    // GL names matrices columns first: GL_FLOAT_MAT2x3 has two columns of three rows and is stored
    // as a = 3, b = 2. Component 0 is float, 1 signed and 2 unsigned integer. GL_BOOL shares
    // component 1 because GL accepts the integer setters for booleans.
    static constexpr Row kRows[] = {{GL_FLOAT, 0, 1, 1}, {GL_FLOAT_VEC2, 0, 2, 1}, {GL_FLOAT_VEC3, 0, 3, 1}, {GL_FLOAT_VEC4, 0, 4, 1},
        {GL_FLOAT_MAT2, 0, 2, 2}, {GL_FLOAT_MAT3, 0, 3, 3}, {GL_FLOAT_MAT4, 0, 4, 4}, {GL_FLOAT_MAT2x3, 0, 3, 2}, {GL_FLOAT_MAT3x2, 0, 2, 3},
        {GL_FLOAT_MAT2x4, 0, 4, 2}, {GL_FLOAT_MAT4x2, 0, 2, 4}, {GL_FLOAT_MAT3x4, 0, 4, 3}, {GL_FLOAT_MAT4x3, 0, 3, 4}, {GL_INT, 1, 1, 1},
        {GL_INT_VEC2, 1, 2, 1}, {GL_INT_VEC3, 1, 3, 1}, {GL_INT_VEC4, 1, 4, 1}, {GL_UNSIGNED_INT, 2, 1, 1}, {GL_UNSIGNED_INT_VEC2, 2, 2, 1},
        {GL_UNSIGNED_INT_VEC3, 2, 3, 1}, {GL_UNSIGNED_INT_VEC4, 2, 4, 1}, {GL_BOOL, 1, 1, 1}};
    for (const Row& row : kRows)
        if (row.type == type)
        {
            component = row.component;
            a = row.a;
            b = row.b;
            return true;
        }
    // The outputs stay untouched here, so callers give them values beforehand.
    return false;
}

// Tells images from samplers among the uniforms that have no value shape.
// ResolveComputeProgramResources sorts the types listed here into its image list and all others
// into its sampler list, so an image type absent here would be treated as a texture.
bool IsImageType(GLenum type)
{
    switch (type)
    {
    case GL_IMAGE_2D: case GL_IMAGE_3D: case GL_IMAGE_CUBE: case GL_IMAGE_2D_ARRAY: case GL_INT_IMAGE_2D: case GL_INT_IMAGE_3D:
    case GL_INT_IMAGE_CUBE: case GL_INT_IMAGE_2D_ARRAY: case GL_UNSIGNED_INT_IMAGE_2D: case GL_UNSIGNED_INT_IMAGE_3D:
    case GL_UNSIGNED_INT_IMAGE_CUBE: case GL_UNSIGNED_INT_IMAGE_2D_ARRAY: case GL_IMAGE_BUFFER: case GL_INT_IMAGE_BUFFER:
    case GL_UNSIGNED_INT_IMAGE_BUFFER: case GL_IMAGE_CUBE_MAP_ARRAY: case GL_INT_IMAGE_CUBE_MAP_ARRAY:
    case GL_UNSIGNED_INT_IMAGE_CUBE_MAP_ARRAY:
        return true;
    default:
        return false;
    }
}

// A resource name without its "[0]" array suffix, as a property-name id.
int32_t NameId(const std::string& name)
{
    // GL reports an array by its first element, so "weights[0]" is cut to "weights" and gets the
    // same id as the plain property name.
    const size_t bracket = name.find('[');
    return GetPropertyNameId((bracket == std::string::npos ? name : name.substr(0, bracket)).c_str());
}

std::string ResourceName(GLEntryPointsGLES& gl, GLuint program, GLenum interface, GLuint index)
{
    // GL writes at most 255 characters and a terminator, so a longer name arrives cut short. The
    // reported length leaves out the terminator; clamping it keeps the string inside the buffer
    // whatever the driver returns.
    char buffer[256] = {};
    GLsizei length = 0;
    gl.glGetProgramResourceName(program, interface, index, static_cast<GLsizei>(sizeof(buffer)), &length, buffer);
    return std::string(buffer, static_cast<size_t>(std::clamp<GLsizei>(length, 0, static_cast<GLsizei>(sizeof(buffer)))));
}

// One active uniform as GL describes it. A block of -1 means the uniform lies outside every
// uniform block and is reached by its location; a block member has location -1 and is found by its
// byte offset instead.
struct ReflectedUniform
{
    std::string name;
    GLint type = 0, location = -1, block = -1, arraySize = 1, offset = 0;
};

std::vector<ReflectedUniform> ReflectUniforms(GLEntryPointsGLES& gl, GLuint program)
{
    std::vector<ReflectedUniform> uniforms;
    GLint count = 0;
    gl.glGetProgramInterfaceiv(program, GL_UNIFORM, GL_ACTIVE_RESOURCES, &count);
    for (GLint i = 0; i < count; ++i)
    {
        // The values come back in the order of this list, which is also the order of the
        // ReflectedUniform fields after the name. The list, the defaults and the initialiser below
        // have to change together.
        const GLenum properties[5] = {GL_TYPE, GL_LOCATION, GL_BLOCK_INDEX, GL_ARRAY_SIZE, GL_OFFSET};
        GLint values[5] = {0, -1, -1, 1, 0};
        gl.glGetProgramResourceiv(program, GL_UNIFORM, static_cast<GLuint>(i), 5, properties, 5, nullptr, values);
        uniforms.push_back({ResourceName(gl, program, GL_UNIFORM, static_cast<GLuint>(i)), values[0], values[1], values[2], values[3], values[4]});
    }
    return uniforms;
}

// Builds the description that SetComputeUniform later reads for loose uniforms, and the same
// record for the members of a constant buffer.
ComputeUniformParam MakeUniform(const ReflectedUniform& uniform, int component, int a, int b, bool member)
{
    ComputeUniformParam param;
    param.nameId = NameId(uniform.name);
    param.type = component;
    // The field has two meanings: the byte offset inside the block for a member, the GL uniform
    // location for a loose uniform.
    param.location = member ? uniform.offset : uniform.location;
    param.arraySize = std::max(uniform.arraySize, 1);
    // Rows go in the low byte and columns in the high byte: a = 3, b = 2 packs to 0x0203, which
    // SetComputeUniform takes apart again.
    param.shape = static_cast<uint16_t>((b << 8) | a);
    return param;
}
} // namespace ComputeGLESLocal

// Compiles and links one compute shader and returns a new handle, or null when compute is absent,
// the code is empty, or compiling or linking fails. The caller owns the handle and gives it back
// through DestroyComputeProgram.
ComputeProgramHandle GfxDeviceGLES::CreateComputeProgram(const uint8_t* code, size_t size)
{
    if (!ComputeGLESLocal::HasCompute() || code == nullptr || size == 0)
        return nullptr;
    // The code need not end in a terminator: the copy stops at the first zero byte or at size,
    // whichever comes first, and the string adds the terminator that c_str needs.
    const std::string source(reinterpret_cast<const char*>(code), strnlen(reinterpret_cast<const char*>(code), size));
    GLuint shader = m_Wrapper.CompileShader(5, source.c_str());
    if (!m_Wrapper.CheckShader(shader)) // logged the driver's info log and deleted the shader
        return nullptr;
    GLuint program = m_Wrapper.CreateComputeProgram(shader);
    // The shader object is of no use once the program has been made, so it goes before the link
    // check and both outcomes share this one deletion.
    m_Wrapper.DeleteShader(shader);
    GLint linked = GL_FALSE;
    m_Wrapper.gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
    {
        ErrorString("ERROR: Unable to link compute shader!");
        m_Wrapper.DeleteProgram(program);
        return nullptr;
    }
    return ONDREL_NEW(GLuint, kMemGfxDevice)(program);
}

// Deletes the GL program and the heap cell that held its name, then nulls the caller's handle so
// that a second call does nothing. Other copies of the handle are left dangling.
void GfxDeviceGLES::DestroyComputeProgram(ComputeProgramHandle& program)
{
    if (program == nullptr)
        return;
    GLuint* name = static_cast<GLuint*>(program);
    m_Wrapper.DeleteProgram(*name);
    ONDREL_DELETE(name, kMemGfxDevice);
    program = nullptr;
}

// Asks the linked program for its resources and writes them into the kernel's lists, while
// constant-buffer layouts and loose uniforms go to the shared resources. With keepExisting the
// texture and random-write lists are already filled and only get this program's bindings;
// otherwise they are rebuilt. Without the GL program-interface queries nothing changes.
void GfxDeviceGLES::ResolveComputeProgramResources(ComputeProgramHandle handle, ComputeShaderKernel& kernel,
    dynamic_array<ComputeConstantBufferHandle>&, ComputeShaderResources& resources)
{
    const GLuint program = ComputeGLESLocal::ProgramOf(handle);
    if (program == 0)
        return;
    GLEntryPointsGLES& gl = m_Wrapper.gl;
    if (gl.glGetProgramInterfaceiv == nullptr || gl.glGetProgramResourceiv == nullptr || gl.glGetProgramResourceName == nullptr)
        return;
    const bool keep = resources.keepExisting;
    if (!keep)
    {
        kernel.textures.clear();
        kernel.samplers.clear();
        kernel.randomWriteTextures.clear();
        kernel.randomWriteBuffers.clear();
    }
    // Rebuilt in both modes, since the binding points belong to this program.
    kernel.constantBuffers.clear();
    UseComputeProgram(program);
    GLint groupSize[3] = {0, 0, 0};
    gl.glGetProgramiv(program, GL_COMPUTE_WORK_GROUP_SIZE, groupSize);
    std::copy(std::begin(groupSize), std::end(groupSize), kernel.threadGroupSize);

    const std::vector<ComputeGLESLocal::ReflectedUniform> uniforms = ComputeGLESLocal::ReflectUniforms(gl, program);
    std::vector<ComputeKernelParam> samplers, images;
    for (const ComputeGLESLocal::ReflectedUniform& uniform : uniforms)
    {
        int component = 0, a = 1, b = 1;
        const bool value = ComputeGLESLocal::UniformShape(static_cast<GLenum>(uniform.type), component, a, b);
        // Uniforms outside blocks split in two: those with a value shape are loose uniforms, the
        // rest are samplers or images. The location test below drops what has no location, such as
        // atomic counters.
        if (uniform.block < 0 && value)
            resources.looseUniforms.push_back(ComputeGLESLocal::MakeUniform(uniform, component, a, b, false));
        else if (uniform.block < 0 && uniform.location >= 0)
        {
            GLint unit = -1;
            // For a sampler or image the uniform's value is its unit, so reading the value back
            // gives the binding the shader declared.
            gl.glGetUniformiv(program, uniform.location, &unit);
            ComputeKernelParam param;
            param.nameId = ComputeGLESLocal::NameId(uniform.name);
            param.binding = unit;
            (ComputeGLESLocal::IsImageType(static_cast<GLenum>(uniform.type)) ? images : samplers).push_back(param);
        }
    }

    GLint blocks = 0;
    gl.glGetProgramInterfaceiv(program, GL_UNIFORM_BLOCK, GL_ACTIVE_RESOURCES, &blocks);
    for (GLint i = 0; i < blocks; ++i)
    {
        const GLenum properties[2] = {GL_BUFFER_BINDING, GL_BUFFER_DATA_SIZE};
        GLint values[2] = {0, 0};
        gl.glGetProgramResourceiv(program, GL_UNIFORM_BLOCK, static_cast<GLuint>(i), 2, properties, 2, nullptr, values);
        const int32_t nameId = ComputeGLESLocal::NameId(ComputeGLESLocal::ResourceName(gl, program, GL_UNIFORM_BLOCK, static_cast<GLuint>(i)));
        // Layouts are shared by name: the first program that has a block describes its size and
        // members, and later programs with the same block reuse that entry. The binding point can
        // differ per program and is therefore stored in the kernel below.
        const auto found = std::find_if(resources.constantBuffers.begin(), resources.constantBuffers.end(),
            [nameId](const ComputeConstantBufferDesc& desc) { return desc.nameId == nameId; });
        if (found == resources.constantBuffers.end())
        {
            ComputeConstantBufferDesc desc;
            desc.nameId = nameId;
            desc.size = static_cast<uint32_t>(std::max(values[1], 0));
            for (const ComputeGLESLocal::ReflectedUniform& uniform : uniforms)
            {
                int component = 0, a = 1, b = 1;
                // The block property is an index into this program's uniform blocks, so it can be
                // compared with the loop index directly.
                if (uniform.block == i && ComputeGLESLocal::UniformShape(static_cast<GLenum>(uniform.type), component, a, b))
                    desc.members.push_back(ComputeGLESLocal::MakeUniform(uniform, component, a, b, true));
            }
            resources.constantBuffers.push_back(std::move(desc));
        }
        kernel.constantBuffers.push_back({nameId, values[0], -1, -1});
    }

    // Images: random-write textures (or, kept, the buffer entries of the same name).
    for (const ComputeKernelParam& image : images)
    {
        if (!keep)
        {
            kernel.randomWriteTextures.push_back(image);
            continue;
        }
        // Textures are searched before buffers and the first match ends the search, so one image
        // updates one entry. An image found in neither list is ignored.
        for (std::vector<ComputeKernelParam>* list : {&kernel.randomWriteTextures, &kernel.randomWriteBuffers})
        {
            const auto found = std::find_if(list->begin(), list->end(), [&](const ComputeKernelParam& p) { return p.nameId == image.nameId; });
            if (found != list->end())
            {
                found->binding = image.binding;
                found->extra0 = image.extra0 < 0 ? -1 : image.extra0;
                found->extra1 = image.extra0 < 0 ? -1 : image.extra1;
                break;
            }
        }
    }
    // Samplers: kept lists lose the textures the program no longer has.
    if (keep)
    {
        // Runs from the back so that erasing an entry does not shift those still to be visited.
        // The sampler list runs parallel to the textures but may be shorter, hence the size tests
        // before it is touched.
        for (size_t i = kernel.textures.size(); i-- > 0;)
        {
            const auto found = std::find_if(samplers.begin(), samplers.end(), [&](const ComputeKernelParam& p) { return p.nameId == kernel.textures[i].nameId; });
            if (found == samplers.end())
            {
                kernel.textures.erase(kernel.textures.begin() + static_cast<std::ptrdiff_t>(i));
                if (i < kernel.samplers.size())
                    kernel.samplers.erase(kernel.samplers.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            // Only the low 16 bits hold the texture unit; the upper bits are kept. A binding of
            // 0x20003 with unit 5 becomes 0x20005, and UpdateComputeResources masks the unit out
            // again.
            kernel.textures[i].binding = (kernel.textures[i].binding & ~0xFFFF) | (found->binding & 0xFFFF);
            if (i < kernel.samplers.size())
                kernel.samplers[i] = found->binding;
        }
    }
    else
        for (const ComputeKernelParam& sampler : samplers)
        {
            kernel.textures.push_back(sampler);
            kernel.samplers.push_back(-1);
        }

    GLint storage = 0;
    gl.glGetProgramInterfaceiv(program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &storage);
    for (GLint i = 0; i < storage; ++i)
    {
        const GLenum property = GL_BUFFER_BINDING;
        GLint binding = 0;
        gl.glGetProgramResourceiv(program, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(i), 1, &property, 1, nullptr, &binding);
        const int32_t nameId = ComputeGLESLocal::NameId(ComputeGLESLocal::ResourceName(gl, program, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(i)));
        if (!keep)
        {
            kernel.randomWriteBuffers.push_back({nameId, binding, -1, -1});
            continue;
        }
        // Kept lists are not extended: a storage block whose name has no entry is passed over.
        const auto found = std::find_if(kernel.randomWriteBuffers.begin(), kernel.randomWriteBuffers.end(),
            [nameId](const ComputeKernelParam& p) { return p.nameId == nameId; });
        if (found != kernel.randomWriteBuffers.end())
            *found = {nameId, binding, -1, -1};
    }
}

// ---- constant buffers ----

void GfxDeviceGLES::CreateComputeConstantBuffers(int count, const uint32_t* sizes, ComputeConstantBufferHandle* outBuffers)
{
    if (outBuffers == nullptr)
        return;
    // Handles are ids into the map, not pointers, so the data buffer behind a handle can be
    // exchanged without the caller noticing. Each output is nulled first, so entries that cannot
    // be created are still defined. A size of 0 is raised to 1 byte.
    for (int i = 0; i < count; ++i)
    {
        outBuffers[i] = nullptr;
        if (!ComputeGLESLocal::HasCompute() || sizes == nullptr)
            continue;
        const uintptr_t id = CreateComputeBufferID();
        m_Compute.constantBuffers[id] = DataBufferPoolGLES::Get().Acquire(std::max<uint32_t>(sizes[i], 1), kDataBufferConstant, true);
        outBuffers[i] = reinterpret_cast<ComputeConstantBufferHandle>(id);
    }
}

// Releases the data buffers and nulls the handles. Null and unknown handles are skipped, so an
// array that was only partly created can be passed whole.
void GfxDeviceGLES::DestroyComputeConstantBuffers(int count, ComputeConstantBufferHandle* buffers)
{
    if (buffers == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        const auto found = m_Compute.constantBuffers.find(reinterpret_cast<uintptr_t>(buffers[i]));
        if (buffers[i] == nullptr || found == m_Compute.constantBuffers.end())
            continue;
        found->second->Release();
        m_Compute.constantBuffers.erase(found);
        buffers[i] = nullptr;
    }
}

// Packs the interface's buffers into one block description and leaves the work to
// UpdateComputeConstantBuffersWithLayout. Sizes of 64, 16 and 32 bytes give offsets 0, 64 and 80
// and a total of 112.
void GfxDeviceGLES::UpdateComputeConstantBuffers(int count, const ComputeConstantBufferHandle* buffers, const uint32_t* bindPoints,
    const uint32_t* sizes, const uint8_t* data)
{
    if (buffers == nullptr || bindPoints == nullptr || sizes == nullptr || count <= 0)
        return;
    // The interface's buffers lie one after another in the data block, all of them dirty.
    std::vector<uint32_t> offsets(static_cast<size_t>(count));
    std::vector<int32_t> bindings(static_cast<size_t>(count));
    size_t total = 0;
    for (int i = 0; i < count; ++i)
    {
        offsets[static_cast<size_t>(i)] = static_cast<uint32_t>(total);
        bindings[static_cast<size_t>(i)] = static_cast<int32_t>(bindPoints[i]);
        total += sizes[i];
    }
    // Three buffers give the mask (1 << 3) - 1 = 7. From 32 on the mask is written out in full,
    // because shifting a 32-bit value by 32 is undefined.
    UpdateComputeConstantBuffersWithLayout(count, buffers, count >= 32 ? ~0u : (1u << count) - 1u, data, total, sizes, offsets.data(),
        bindings.data());
}

// Uploads the buffers whose dirty bit is set and binds each usable buffer to its binding point,
// dirty or not. A negative binding means the program does not use the buffer, and an unknown
// handle is skipped as well.
void GfxDeviceGLES::UpdateComputeConstantBuffersWithLayout(int count, const ComputeConstantBufferHandle* buffers, uint32_t dirtyMask,
    const uint8_t* data, size_t dataSize, const uint32_t* sizes, const uint32_t* offsets, const int32_t* bindings)
{
    for (int i = 0; i < count; ++i)
    {
        const auto found = m_Compute.constantBuffers.find(reinterpret_cast<uintptr_t>(buffers[i]));
        if (bindings[i] < 0 || found == m_Compute.constantBuffers.end())
            continue;
        // A reference to the map's own pointer: when the buffer is exchanged below, the handle
        // leads to the new one at once.
        DataBufferGLES*& buffer = found->second;
        // The mask has bits for indexes 0 to 31 only, and the index test also keeps the shift
        // within its defined range.
        if (i < 32 && (dirtyMask & (1u << i)) != 0)
        {
            // The offset is checked first, so the subtraction cannot wrap around. In a block of
            // 112 bytes, 32 bytes at offset 80 just fit, while 48 bytes there are refused. A
            // refused buffer is not bound either.
            if (data == nullptr || offsets[i] > dataSize || sizes[i] > dataSize - offsets[i])
            {
                ErrorString(Format("ComputeShader: constant buffer %d (%u bytes at offset %u) lies outside its %zu-byte data block; not updated", i,
                    sizes[i], offsets[i], dataSize));
                continue;
            }
            // Commands already issued may still read a buffer in flight, so new contents go into
            // another one from the pool. The same exchange serves a buffer that is too small, and
            // the new size never falls below the old one.
            if (buffer->IsInFlight() || buffer->GetSize() < sizes[i])
            {
                const uint64_t size = std::max<uint64_t>(buffer->GetSize(), sizes[i]);
                buffer->Release();
                buffer = DataBufferPoolGLES::Get().Acquire(size, kDataBufferConstant, true);
            }
            buffer->Upload(0, sizes[i], data + offsets[i]);
        }
        // Done for clean buffers too, since the coming dispatch may read them just the same.
        buffer->MarkUsed();
        m_Wrapper.BindUniformBuffer(bindings[i], buffer->GetName());
    }
}

// The name can change with each update that exchanges the buffer, so it should be fetched when
// needed and not stored. An unknown handle gives 0.
GLuint GfxDeviceGLES::GetComputeConstantBufferName(ComputeConstantBufferHandle buffer) const
{
    const auto found = m_Compute.constantBuffers.find(reinterpret_cast<uintptr_t>(buffer));
    return found != m_Compute.constantBuffers.end() ? found->second->GetName() : 0;
}

// ---- uniforms ----

void GfxDeviceGLES::SetComputeUniform(ComputeProgramHandle handle, const ComputeUniformParam& parameter, size_t size, const void* data)
{
    const GLuint program = ComputeGLESLocal::ProgramOf(handle);
    if (program == 0 || data == nullptr)
        return;
    const int a = parameter.shape & 0xFF;
    const int b = (parameter.shape >> 8) & 0xFF;
    const int count = std::max(parameter.arraySize, 1);
    const int expected = a * b * count;
    // Every component type takes four bytes, so size / 4 counts components. A vec3 array of 4
    // expects 3 * 1 * 4 = 12 of them, or 48 bytes.
    const int given = static_cast<int>(size / 4);
    if (given > expected)
        ReportLogMessage(Format("ComputeShader: Trying to set uniform with %i elements whereas only %i were expected. The excess data is being "
                                "discarded.",
                             given, expected),
            0, __FILE__, __LINE__, kLogModeWarning);
    else if (given < expected)
    {
        // Too little data has to stop here: the setters read the full count and would run past the
        // end of the caller's data. Excess data merely earns a warning, because the setters never
        // reach it.
        ErrorString(Format("ComputeShader: Trying to set uniform with %i elements whereas %i were expected. Could not set uniform.", given, expected));
        return;
    }
    GLEntryPointsGLES& gl = m_Wrapper.gl;
    const GLint location = parameter.location;
    const float* f = static_cast<const float*>(data);
    const GLint* iv = static_cast<const GLint*>(data);
    const GLuint* uv = static_cast<const GLuint*>(data);
    // The setter tables below are indexed with a - 1 and b - 1 and have four entries a side, so
    // other shapes must not get through.
    if (a < 1 || a > 4 || b < 1 || b > 4)
        return;
    if (parameter.type == 0 && b == 1)
    {
        decltype(gl.glProgramUniform1fv) setters[4] = {gl.glProgramUniform1fv, gl.glProgramUniform2fv, gl.glProgramUniform3fv, gl.glProgramUniform4fv};
        if (setters[a - 1] != nullptr)
            setters[a - 1](program, location, count, f);
    }
    else if (parameter.type == 0)
    {
        // Matrices: b columns of a rows (square ones by their own setter); a = 1 has none.
        decltype(gl.glProgramUniformMatrix2fv) setters[4][4] = {{nullptr, nullptr, nullptr, nullptr},
            {nullptr, gl.glProgramUniformMatrix2fv, gl.glProgramUniformMatrix3x2fv, gl.glProgramUniformMatrix4x2fv},
            {nullptr, gl.glProgramUniformMatrix2x3fv, gl.glProgramUniformMatrix3fv, gl.glProgramUniformMatrix4x3fv},
            {nullptr, gl.glProgramUniformMatrix2x4fv, gl.glProgramUniformMatrix3x4fv, gl.glProgramUniformMatrix4fv}};
        // Example: a = 3, b = 2 picks the setter for 2x3 matrices. GL_FALSE means the data already
        // lies column by column.
        if (setters[a - 1][b - 1] != nullptr)
            setters[a - 1][b - 1](program, location, count, GL_FALSE, f);
    }
    else if (parameter.type == 1)
    {
        // Booleans arrive here as well, because the shape table gives them component 1; GL turns
        // every nonzero value into true.
        decltype(gl.glProgramUniform1iv) setters[4] = {gl.glProgramUniform1iv, gl.glProgramUniform2iv, gl.glProgramUniform3iv, gl.glProgramUniform4iv};
        if (setters[a - 1] != nullptr)
            setters[a - 1](program, location, count, iv);
    }
    else
    {
        decltype(gl.glProgramUniform1uiv) setters[4] = {gl.glProgramUniform1uiv, gl.glProgramUniform2uiv, gl.glProgramUniform3uiv,
            gl.glProgramUniform4uiv};
        if (setters[a - 1] != nullptr)
            setters[a - 1](program, location, count, uv);
    }
}

// ---- resources and dispatch ----

void GfxDeviceGLES::UpdateComputeResources(const ComputeTextureBinding* textures, int textureCount, const ComputeSamplerBinding*, int,
    const ComputeBufferBinding* buffers, int bufferCount, const ComputeRandomWriteBinding* randomWriteTargets, int randomWriteCount)
{
    for (int i = 0; textures != nullptr && i < textureCount; ++i)
    {
        const TextureGLES* record = textures[i].texture.IsValid() ? FindTextureGLES(textures[i].texture) : nullptr;
        if (record == nullptr || record->name == 0)
            continue;
        // Only marks the barrier as pending, and only if a shader wrote the texture after the last
        // texture-fetch barrier. Several textures written earlier thus share one barrier.
        m_Compute.barriers.MarkIfWritten(record->lastWrite, kBarrierTextureFetch);
        // A dimension without a GL target falls back to the target stored with the texture.
        const GLenum target = GetPrimaryTextureTargetGLES(textures[i].dimension);
        m_State.BindTexture(record->name, target != 0 ? target : record->target, textures[i].unit & 0xFFFF, textures[i].samplerBits);
    }
    for (int i = 0; buffers != nullptr && i < bufferCount; ++i)
        BindComputeBuffer(buffers[i].buffer, buffers[i].binding, buffers[i].counter, true, false);
    for (int i = 0; randomWriteTargets != nullptr && i < randomWriteCount; ++i)
    {
        const ComputeRandomWriteBinding& target = randomWriteTargets[i];
        // The sign bit tells the two kinds apart: a negative binding is an image whose slot is in
        // the other 31 bits, so 0x80000002 means image slot 2. Other bindings are storage buffers.
        if (target.binding < 0)
            BindImage(target.texture, target.binding & 0x7FFFFFFF);
        else
            BindComputeBuffer(target.buffer, target.binding, target.counter, false, true);
    }
}

// Reflection and both dispatches bind their program here, so that the draw side learns of the
// change each time.
void GfxDeviceGLES::UseComputeProgram(GLuint program)
{
    m_Wrapper.UseProgram(program, false);
    // The draw program's uploads may all be current: it must still be bound again before the next draw.
    if (GlslGpuProgramGLES* bound = GetBoundProgram())
        bound->MarkForRebind();
}

void GfxDeviceGLES::DispatchComputeProgram(ComputeProgramHandle handle, uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ)
{
    const GLuint program = ComputeGLESLocal::ProgramOf(handle);
    if (program == 0)
        return;
    UseComputeProgram(program);
    // The mask counts for one flush, after which the tracker returns to the draw mask. It
    // therefore has to be set for each dispatch, directly before flushing, and the flush has to
    // precede the dispatch whose reads it protects.
    m_Compute.barriers.SetNextMask(kBarrierMaskDispatchGLES);
    FlushPendingBarriers();
    m_Wrapper.DispatchCompute(groupsX, groupsY, groupsZ);
}

// Like DispatchComputeProgram, but the GPU takes the group counts from a buffer. Nothing is
// dispatched when the buffer has no storage or the arguments do not fit into it.
void GfxDeviceGLES::DispatchComputeProgramIndirect(ComputeProgramHandle handle, GfxBuffer* argumentBuffer, uint32_t offset)
{
    const GLuint program = ComputeGLESLocal::ProgramOf(handle);
    if (program == 0 || argumentBuffer == nullptr)
        return;
    BufferGLES& arguments = *static_cast<BufferGLES*>(argumentBuffer);
    // The arguments are three 32-bit group counts, 12 bytes. The sum is made in 64 bits because an
    // offset of 0xFFFFFFF8 plus 12 would wrap to 4 in 32 bits and pass the test.
    if (arguments.GetDataBuffer() == nullptr || static_cast<uint64_t>(offset) + 12 > argumentBuffer->GetDesc().size)
        return;
    UseComputeProgram(program);
    m_Compute.barriers.SetNextMask(kBarrierMaskDispatchGLES);
    FlushPendingBarriers();
    arguments.GetDataBuffer()->MarkUsed();
    m_Wrapper.DispatchComputeIndirect(arguments.GetGLName(), offset);
}
