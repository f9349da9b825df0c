// The wrapper's shadowed GL state: binding, enable, draw, clear and blit helpers, and the default
// state a new or re-bound context is put into.
#include <algorithm>

#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GLES/TranslationTablesGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

// Setters here keep a copy of the last value sent to GL, return early when the request matches it,
// and otherwise record the new value before making the call. InitState gives those copies a known
// start: it turns caching off, pushes the defaults through the same setters, and turns caching on
// as its last step. It therefore has to run with the context current before the setters and draws
// are used. Framebuffers and vertex arrays travel as a name plus the context that made them, and
// the name is checked against the current context when it reaches GL. Draws use whatever state was
// set before, while blits rebind framebuffers and put the earlier bindings back.
const GLenum kGLCapabilityEnumsGLES[kGLCapCount] = {GL_BLEND, GL_CULL_FACE, GL_DEBUG_OUTPUT, GL_DEBUG_OUTPUT_SYNCHRONOUS, GL_DEPTH_TEST,
    GL_DITHER, GL_FRAMEBUFFER_SRGB, GL_LINE_SMOOTH, GL_MULTISAMPLE, GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE, GL_RASTERIZER_DISCARD,
    GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_TEXTURE_CUBE_MAP_SEAMLESS, GL_PROGRAM_POINT_SIZE, GL_DEPTH_CLAMP};

// Looked up by buffer target index, so the order must follow the kGLBuffer constants. The last
// four entries also have to stay consecutive, because BindIndexedBuffer subtracts kGLBufferUniform
// to find their shadow arrays.
const GLenum kGLBufferTargetEnumsGLES[kGLBufferTargetCount] = {GL_ELEMENT_ARRAY_BUFFER, GL_ARRAY_BUFFER, GL_COPY_WRITE_BUFFER, GL_COPY_READ_BUFFER,
    GL_DISPATCH_INDIRECT_BUFFER, GL_DRAW_INDIRECT_BUFFER, GL_UNIFORM_BUFFER, GL_TRANSFORM_FEEDBACK_BUFFER, GL_SHADER_STORAGE_BUFFER,
    GL_ATOMIC_COUNTER_BUFFER};

namespace GLWrapperStateGLESLocal
{
// Zero cannot mark an unknown binding, since binding 0 is a real request. This value stands for a
// shadow that matches no request, for a deleted object, and for an object of another context.
constexpr GLuint kNoName = 0xFFFFFFFFu;

// The engine's quads have no GL mode: they draw as points.
constexpr GLenum kTopologyModes[6] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_POINTS};

// Values outside 0 to 5 fall back to points instead of reading past the table: 3 gives GL_LINES,
// while -1 and 6 give GL_POINTS.
GLenum TopologyMode(int topology)
{
    return topology >= 0 && topology < 6 ? kTopologyModes[topology] : GL_POINTS;
}

GLenum IndexType(int indexFormat)
{
    // Only 4 selects 32-bit indices; any other value is drawn as 16-bit. DrawElements tests for
    // the same 4 before it checks the device capability, so the two must change together.
    return indexFormat == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
}

GLenum CompareFunc(uint8_t function)
{
    // The parameter is unsigned, so an upper bound is enough. An unknown function becomes
    // GL_ALWAYS, which lets the stencil comparison pass.
    return function < kGLCompareFuncCount ? kCompareFuncGLES[function] : GL_ALWAYS;
}

GLenum StencilOp(uint8_t operation)
{
    return operation < kGLStencilOpCount ? kStencilOpGLES[operation] : GL_KEEP;
}

const void* OffsetPointer(uintptr_t offset)
{
    // While a buffer is bound, GL reads the pointer argument of draw and attribute calls as a byte
    // offset into that buffer, hence the cast.
    return reinterpret_cast<const void*>(offset);
}

GLenum ReadBufferOf(int selector)
{
    if (selector == 2)
        return GL_BACK;
    // Selectors 3 to 10 map to colour attachments 0 to 7, so 5 reads attachment 2. Selector 1 does
    // not reach this function: BlitFramebuffer takes it to mean that the read buffer stays as it
    // is.
    if (selector >= 3 && selector <= 10)
        return static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + (selector - 3));
    return GL_NONE;
}

GLbitfield BlitMask(int kind)
{
    switch (kind)
    {
        case 1: return GL_DEPTH_BUFFER_BIT;
        case 2: return GL_STENCIL_BUFFER_BIT;
        // A combined colour and depth mask is not equal to the plain colour bit, so
        // BlitFramebuffer treats this kind as a nearest-filter blit.
        case 3: return GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
        default: return GL_COLOR_BUFFER_BIT;
    }
}

// Reports a bad slot and returns false; the caller must then return before it indexes its shadow
// array.
bool SlotInRange(int slot, int count, const char* what)
{
    if (slot >= 0 && slot < count)
        return true;
    GLWrapperGLES::ReportOutOfRange(what, slot, count);
    return false;
}
} // namespace GLWrapperStateGLESLocal

void GLWrapperGLES::ReportOutOfRange(const char* what, int value, int count)
{
    // The printed limit is inclusive, so a count of 24 reads as 0 to 23.
    ErrorString(Format("OpenGL: %s %d is out of range (0 to %d); the call is skipped", what, value, count - 1));
}

// Framebuffers and vertex arrays are not shared between contexts, so the same number may mean a
// different object elsewhere. With context B current, name 5 made in context A becomes kNoName,
// but name 0 passes through because it is valid in any context.
GLuint GLWrapperGLES::NameInCurrentContext(GLContextObjectGLES object) const
{
    // GL reports an invalid operation for -1 instead of binding an object of the wrong context.
    return object.name != 0 && object.context != m_Context ? GLWrapperStateGLESLocal::kNoName : object.name;
}




GLint GLWrapperGLES::GetInteger(GLenum name) const
{
    // A failed query leaves the variable untouched, so starting at 0 makes an unsupported name
    // read as 0.
    GLint value = 0;
    gl.glGetIntegerv(name, &value);
    return value;
}








void GLWrapperGLES::BindElementArrayBuffer(GLuint name)
{
    if (m_Caching && m_Buffers[kGLBufferElementArray] == name)
        return;
    m_Buffers[kGLBufferElementArray] = name;
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
    // Reached only when the bind is really sent, so a repeated bind does not mark the vertex input
    // as changed.
    m_VertexInputDirty = true;
}

void GLWrapperGLES::BindIndexedBuffer(int targetIndex, int slot, GLuint name)
{
    GLuint* shadows[] = {m_UniformBuffers, m_TransformFeedbackBuffers, m_ShaderStorageBuffers, m_AtomicCounterBuffers};
    const int counts[] = {64, 4, 24, 8};
    // Picks the shadow array and its capacity together. Shader storage sits two entries after
    // uniform in the target table, so it gives 2 and accepts slots 0 to 23.
    const int which = targetIndex - kGLBufferUniform;
    if (!GLWrapperStateGLESLocal::SlotInRange(slot, counts[which], "buffer binding"))
        return;
    GLuint& shadow = shadows[which][slot];
    if (m_Caching && shadow == name)
        return;
    shadow = name;
    gl.glBindBufferBase(kGLBufferTargetEnumsGLES[targetIndex], static_cast<GLuint>(slot), name);
}

void GLWrapperGLES::BindUniformBuffer(int slot, GLuint name)
{
    BindIndexedBuffer(kGLBufferUniform, slot, name);
}

void GLWrapperGLES::BindTransformFeedbackBuffer(int slot, GLuint name)
{
    BindIndexedBuffer(kGLBufferTransformFeedback, slot, name);
}

void GLWrapperGLES::BindShaderStorageBuffer(int slot, GLuint name)
{
    BindIndexedBuffer(kGLBufferShaderStorage, slot, name);
}

void GLWrapperGLES::BindAtomicCounterBuffer(int slot, GLuint name)
{
    BindIndexedBuffer(kGLBufferAtomicCounter, slot, name);
}

GLContextObjectGLES GLWrapperGLES::GenFramebuffer()
{
    GLuint name = 0;
    gl.glGenFramebuffers(1, &name);
    // The name is tagged with m_Context, so InitState must have recorded the current context
    // before objects are created.
    return {name, m_Context};
}

// Slot 0 is the draw binding and slot 1 the read binding.
void GLWrapperGLES::BindFramebuffer(int slot, GLContextObjectGLES framebuffer)
{
    if (!GLWrapperStateGLESLocal::SlotInRange(slot, 2, "framebuffer slot"))
        return;
    // Skipped whatever the caching flag says: the shadows start at a name no binding has.
    GLContextObjectGLES& shadow = m_Framebuffers[slot];
    // Two zero names count as equal whatever their context tags, because 0 is the default
    // framebuffer in any context. Other names must match as whole objects.
    if ((framebuffer.name == 0 && shadow.name == 0) || framebuffer == shadow)
        return;
    const GLenum target = m_TranslationTables->GetFramebufferTarget(slot);
    // When one target serves both slots, a single bind changes drawing and reading at once, so
    // both shadows have to be updated or the other slot would go stale.
    if (target == GL_FRAMEBUFFER)
        m_Framebuffers[0] = m_Framebuffers[1] = framebuffer;
    else
        shadow = framebuffer;
    gl.glBindFramebuffer(target, NameInCurrentContext(framebuffer));
}

GLContextObjectGLES GLWrapperGLES::GetFramebufferBinding(int slot) const
{
    // An invalid slot yields a default object without an error message.
    return slot == 0 || slot == 1 ? m_Framebuffers[slot] : GLContextObjectGLES{};
}

void GLWrapperGLES::DeleteFramebuffer(GLContextObjectGLES& framebuffer, GLContextObjectGLES fallback)
{
    using GLWrapperStateGLESLocal::kNoName;
    if (framebuffer.name == 0 || (framebuffer.name == kNoName && framebuffer.context == kGLContextNone))
        return;
    // A fallback that is itself the object being deleted would be bound and then destroyed, so the
    // default framebuffer takes its place.
    const GLContextObjectGLES replacement = fallback == framebuffer ? GLContextObjectGLES{0, m_Context} : fallback;
    // Rebinding comes before the delete. GL silently falls back to framebuffer 0 when a bound one
    // is deleted, and the shadow would not notice.
    for (int slot = 0; slot < 2; ++slot)
        if (m_Framebuffers[slot] == framebuffer)
            BindFramebuffer(slot, replacement);
    const GLuint name = NameInCurrentContext(framebuffer);
    gl.glDeleteFramebuffers(1, &name);
    // Marks the caller's object as deleted, so a second call returns at the test at the top.
    framebuffer = {kNoName, kGLContextNone};
}

GLuint GLWrapperGLES::CreateRenderbuffer(int samples, int graphicsFormat, int width, int height)
{
    GLuint name = 0;
    gl.glGenRenderbuffers(1, &name);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, name);
    const GLenum internalFormat = m_TranslationTables->GetFormat(graphicsFormat).internalFormat;
    // Multisampled storage needs more than one sample, the capability and the entry point. If any
    // is missing, a request for 4 samples quietly gets single-sample storage.
    if (samples > 1 && Caps().hasMultiSample && gl.glRenderbufferStorageMultisample != nullptr)
        gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internalFormat, width, height);
    else
        gl.glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return name;
}

// Works on the caller's variable: it ends as kNoName, which makes a repeated delete do nothing.
void GLWrapperGLES::DeleteRenderbuffer(GLuint& name)
{
    if (name == 0 || name == GLWrapperStateGLESLocal::kNoName)
        return;
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.glDeleteRenderbuffers(1, &name);
    name = GLWrapperStateGLESLocal::kNoName;
}

GLContextObjectGLES GLWrapperGLES::GenVertexArray()
{
    GLuint name = 0;
    gl.glGenVertexArrays(1, &name);
    return {name, m_Context};
}

void GLWrapperGLES::BindVertexArray(GLContextObjectGLES vertexArray)
{
    // Unlike BindFramebuffer, this test respects the caching flag, so with caching off the bind is
    // sent even if the shadow already matches.
    if (m_Caching && ((vertexArray.name == 0 && m_VertexArray.name == 0) || vertexArray == m_VertexArray))
        return;
    m_VertexArray = vertexArray;
    gl.glBindVertexArray(NameInCurrentContext(vertexArray));
}

// An object of another context is looked up as kNoName and so gives false. GL also answers false
// for a generated name that has never been bound.
bool GLWrapperGLES::IsVertexArray(GLContextObjectGLES vertexArray) const
{
    return gl.glIsVertexArray(NameInCurrentContext(vertexArray)) == GL_TRUE;
}

// A non-zero stride describes a stream read from the buffer. A stride of 0 means a constant
// attribute, and the offset then selects the constant rather than a place in the buffer.
void GLWrapperGLES::SetVertexAttribute(int index, GLuint buffer, int vertexFormat, int dimension, int stride, uint64_t offset)
{
    if (!GLWrapperStateGLESLocal::SlotInRange(index, 15, "vertex attribute"))
        return;
    const uint32_t bit = 1u << index;
    if (stride != 0)
    {
        if (!m_Caching || (m_EnabledVertexAttributes & bit) == 0)
        {
            m_EnabledVertexAttributes |= bit;
            gl.glEnableVertexAttribArray(static_cast<GLuint>(index));
        }
    }
    else
        DisableVertexAttribute(index);

    const VertexAttributeGLES record{buffer, static_cast<uint16_t>(vertexFormat), static_cast<uint8_t>(dimension), static_cast<uint32_t>(stride), offset};
    // Repeating a constant attribute also stops here: its enabled bit is already clear, so
    // DisableVertexAttribute returns before wiping the record, and the record still matches.
    if (m_Caching && record == m_VertexAttributes[index])
        return;
    m_VertexAttributes[index] = record;
    const GLVertexFormatGLES& format = m_TranslationTables->GetVertexFormat(vertexFormat);
    // Must come before the pointer call, because GL stores the array buffer bound at that moment
    // as the attribute's source.
    BindBufferAt(kGLBufferArray, buffer);
    if (stride != 0)
    {
        const void* pointer = GLWrapperStateGLESLocal::OffsetPointer(static_cast<uintptr_t>(offset));
        // Integer formats need the separate entry point; the other one would convert the values to
        // floating point before the shader sees them.
        if (format.isInteger)
            gl.glVertexAttribIPointer(static_cast<GLuint>(index), dimension, format.type, stride, pointer);
        else
            gl.glVertexAttribPointer(static_cast<GLuint>(index), dimension, format.type, format.isNormalized ? GL_TRUE : GL_FALSE, stride, pointer);
        return;
    }
    // No stream: the attribute reads a constant.
    static const GLfloat kConstants[6][4] = {{0, 0, -1, 0}, {1, 0, 0, -1}, {0, 0, 0, 1}, {1, 0, 0, 0}, {1, 1, 1, 1}, {0, 0, 0, 0}};
    int row = 0;
    // Format 0 has two constants of its own: offset 0 gives (0, 0, -1, 0), any other offset (1, 0,
    // 0, -1). For the other formats, offset 0 gives (0, 0, 0, 1), 4 gives (1, 0, 0, 0), 8 gives
    // all ones, and the rest give zeros.
    if (vertexFormat == 0)
        row = offset == 0 ? 0 : 1;
    else
        row = offset == 0 ? 2 : (offset == 4 ? 3 : (offset == 8 ? 4 : 5));
    gl.glVertexAttrib4fv(static_cast<GLuint>(index), kConstants[row]);
}

void GLWrapperGLES::DisableVertexAttribute(int index)
{
    if (!GLWrapperStateGLESLocal::SlotInRange(index, 15, "vertex attribute"))
        return;
    const uint32_t bit = 1u << index;
    if (m_Caching && (m_EnabledVertexAttributes & bit) == 0)
        return;
    m_EnabledVertexAttributes &= ~bit;
    // With the record cleared, enabling the same stream again sends its pointer anew instead of
    // being taken for a repeat.
    m_VertexAttributes[index] = VertexAttributeGLES();
    gl.glDisableVertexAttribArray(static_cast<GLuint>(index));
}

void GLWrapperGLES::SetPatchVertices(int count)
{
    if (m_Caching && count == m_PatchVertices)
        return;
    m_PatchVertices = count;
    // The entry point can be absent; the count is then recorded but nothing is sent.
    if (gl.glPatchParameteri != nullptr)
        gl.glPatchParameteri(GL_PATCH_VERTICES, count);
}

// States are compared by address, not by content. The pointer is kept, so the object must stay
// alive and unchanged while it is current; edits made in place would not reach GL.
void GLWrapperGLES::SetStencilState(const GfxStencilState* state, int reference)
{
    using namespace GLWrapperStateGLESLocal;
    if (state == nullptr)
    {
        ErrorString("OpenGL: no stencil state given; the stencil state is left unchanged");
        return;
    }
    // Skipped whatever the caching flag says: the shadow starts with no state.
    if (state == m_StencilState && reference == m_StencilReference)
        return;
    m_StencilState = state;
    m_StencilReference = reference;
    SetEnabled(kGLCapStencilTest, state->stencilEnable != 0);
    gl.glStencilFuncSeparate(GL_FRONT, CompareFunc(state->functionFront), reference, state->readMask);
    gl.glStencilOpSeparate(GL_FRONT, StencilOp(state->failFront), StencilOp(state->zFailFront), StencilOp(state->passFront));
    gl.glStencilFuncSeparate(GL_BACK, CompareFunc(state->functionBack), reference, state->readMask);
    gl.glStencilOpSeparate(GL_BACK, StencilOp(state->failBack), StencilOp(state->zFailBack), StencilOp(state->passBack));
    // This call sets the write mask of both faces, which is why it has no front and back variants
    // like the calls above.
    gl.glStencilMask(state->writeMask);
}

void GLWrapperGLES::SetCullMode(int mode)
{
    if (m_Caching && mode == m_CullMode)
        return;
    m_CullMode = mode;
    if (mode == 0)
        SetEnabled(kGLCapCullFace, false);
    else if (mode == 1 || mode == 2)
    {
        // Mode 1 culls front faces and mode 2 back faces. InitState makes clockwise triangles the
        // front.
        gl.glCullFace(mode == 1 ? GL_FRONT : GL_BACK);
        SetEnabled(kGLCapCullFace, true);
    }
}

void GLWrapperGLES::SetPolygonMode(bool wireframe)
{
    if (!Caps().gles.hasWireframe || (m_Caching && wireframe == m_Wireframe))
        return;
    m_Wireframe = wireframe;
    // Line offset follows wireframe, so a depth bias also applies to polygons drawn as lines.
    SetEnabled(kGLCapPolygonOffsetLine, wireframe);
    if (gl.glPolygonMode != nullptr)
        gl.glPolygonMode(GL_FRONT_AND_BACK, wireframe ? GL_LINE : GL_FILL);
}

void GLWrapperGLES::SetClipDistances(uint32_t mask)
{
    if (!Caps().gles.hasClipDistance || (m_Caching && mask == m_ClipDistances))
        return;
    // Only bits that differ are sent. Going from 0011 to 0110 gives 0101: distance 0 is disabled,
    // distance 2 enabled, and distance 1 left alone.
    const uint32_t changed = mask ^ m_ClipDistances;
    for (uint32_t bit = 0; bit < 32; ++bit)
    {
        if ((changed & (1u << bit)) == 0)
            continue;
        if ((mask & (1u << bit)) != 0)
            gl.glEnable(GL_CLIP_DISTANCE0 + bit);
        else
            gl.glDisable(GL_CLIP_DISTANCE0 + bit);
    }
    m_ClipDistances = mask;
}

GLenum GLWrapperGLES::GetTopologyMode(int topology) const
{
    // With tessellation stages in the program GL accepts only patches, so the requested topology
    // is ignored.
    return m_ProgramUsesTessellation ? GL_PATCHES : GLWrapperStateGLESLocal::TopologyMode(topology);
}

void GLWrapperGLES::DrawArrays(int topology, int first, int count, int instances)
{
    const GLenum mode = GetTopologyMode(topology);
    // Without the instancing capability a request for several instances draws the mesh once.
    if (instances > 1 && (Caps().shaderCaps & kShaderCapsInstancingGLES) != 0)
        gl.glDrawArraysInstanced(mode, first, count, instances);
    else
        gl.glDrawArrays(mode, first, count);
}

// The offset is counted in bytes and read from the bound element array buffer, so
// BindElementArrayBuffer has to come first.
void GLWrapperGLES::DrawElements(int topology, uintptr_t byteOffset, int indexCount, int baseVertex, int instances, int indexFormat)
{
    const GraphicsCaps& caps = Caps();
    if (indexFormat == 4 && !caps.has32BitIndexBuffer)
    {
        WarningString("OpenGL: GPU does not support 32 bit mesh index buffers; skipped draw call");
        return;
    }
    const GLenum mode = GetTopologyMode(topology);
    const GLenum type = GLWrapperStateGLESLocal::IndexType(indexFormat);
    const void* offset = GLWrapperStateGLESLocal::OffsetPointer(byteOffset);
    const bool instanced = instances > 1 && (caps.shaderCaps & kShaderCapsInstancingGLES) != 0;
    if (baseVertex != 0 && caps.gles.hasDrawBaseVertex)
    {
        if (instanced)
            gl.glDrawElementsInstancedBaseVertex(mode, indexCount, type, offset, instances, baseVertex);
        else
            gl.glDrawElementsBaseVertex(mode, indexCount, type, offset, baseVertex);
        return;
    }
    // Without base-vertex draws the base vertex is dropped.
    if (instanced)
        gl.glDrawElementsInstanced(mode, indexCount, type, offset, instances);
    else
        gl.glDrawElements(mode, indexCount, type, offset);
}

void GLWrapperGLES::DrawArraysIndirect(int topology, GLuint buffer, uintptr_t offset)
{
    // The draw parameters are read from this binding at the given offset, so it must be in place
    // before the call.
    BindBufferAt(kGLBufferDrawIndirect, buffer);
    gl.glDrawArraysIndirect(GLWrapperStateGLESLocal::TopologyMode(topology), GLWrapperStateGLESLocal::OffsetPointer(offset));
}

void GLWrapperGLES::DrawElementsIndirect(int topology, GLuint buffer, uintptr_t offset, int indexFormat)
{
    BindBufferAt(kGLBufferDrawIndirect, buffer);
    gl.glDrawElementsIndirect(GLWrapperStateGLESLocal::TopologyMode(topology), GLWrapperStateGLESLocal::IndexType(indexFormat),
        GLWrapperStateGLESLocal::OffsetPointer(offset));
}

void GLWrapperGLES::DrawTransformFeedback(int topology, int vertexCount)
{
    // Vertices are captured between begin and end into buffers bound earlier with
    // BindTransformFeedbackBuffer.
    gl.glBeginTransformFeedback(GLWrapperStateGLESLocal::TopologyMode(topology));
    gl.glDrawArrays(GetTopologyMode(topology), 0, vertexCount);
    gl.glEndTransformFeedback();
}

void GLWrapperGLES::DispatchCompute(GLuint x, GLuint y, GLuint z)
{
    gl.glDispatchCompute(x, y, z);
}

void GLWrapperGLES::DispatchComputeIndirect(GLuint buffer, uintptr_t offset)
{
    BindBufferAt(kGLBufferDispatchIndirect, buffer);
    gl.glDispatchComputeIndirect(static_cast<GLintptr>(offset));
}

// The colour array is read only when the colour bit is set. glClear obeys the write masks, and
// InitState leaves depth writes off, so a depth clear has no effect until the caller enables them.
void GLWrapperGLES::Clear(GLbitfield bits, const float color[4], bool alphaOnly, int stencil, float depth)
{
    if (bits == 0)
        return;
    if (alphaOnly)
        gl.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    if ((bits & GL_COLOR_BUFFER_BIT) != 0)
        gl.glClearColor(color[0], color[1], color[2], color[3]);
    if ((bits & GL_DEPTH_BUFFER_BIT) != 0)
    {
        // The float version is used where it is supported or where the double version does not
        // exist, as on ES.
        if (Caps().gles.hasClearDepthFloat || gl.glClearDepth == nullptr)
            gl.glClearDepthf(depth);
        else
            gl.glClearDepth(static_cast<double>(depth));
    }
    if ((bits & GL_STENCIL_BUFFER_BIT) != 0)
        gl.glClearStencil(stencil);
    gl.glClear(bits);
    // The mask goes back to all channels, not to what it was before.
    if (alphaOnly)
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Rectangles are given as x, y, width and height. The resolve framebuffer is used only when a
// multisampled source must be scaled without the scaled-blit extension.
void GLWrapperGLES::BlitFramebuffer(GLContextObjectGLES source, int readBuffer, GLContextObjectGLES destination, GLContextObjectGLES resolve,
    const int sourceRect[4], const int destinationRect[4], int kind)
{
    using namespace GLWrapperStateGLESLocal;
    const GLContextObjectGLES drawBefore = m_Framebuffers[0];
    const GLContextObjectGLES readBefore = m_Framebuffers[1];

    // GL reports GL_SAMPLES for the draw framebuffer, so the source is bound there briefly just to
    // be queried.
    BindFramebuffer(0, source);
    const bool multisampled = GetInteger(GL_SAMPLES) != 0;
    const bool sameSize = sourceRect[2] == destinationRect[2] && sourceRect[3] == destinationRect[3];
    const GLbitfield mask = BlitMask(kind);
    // The extension's filter is chosen only for a multisampled source that changes size. If the
    // extension is missing, that same case takes the two-step path below, which does not use this
    // filter.
    GLenum filter = sameSize ? GL_NEAREST : (multisampled ? GL_SCALED_RESOLVE_NICEST_EXT : GL_LINEAR);
    // GL filters only colour: depth and stencil blits must sample the nearest texel.
    const bool colourOnly = mask == GL_COLOR_BUFFER_BIT;
    if (!colourOnly)
        filter = GL_NEAREST;

    // The read buffer belongs to the framebuffer bound for reading, so it is saved before the
    // source takes the read slot.
    const GLint readBufferBefore = GetInteger(GL_READ_BUFFER);
    BindFramebuffer(1, source);
    // The default framebuffer has no colour attachments, so its back buffer is read whatever the
    // selector says.
    if (readBuffer != 1)
        gl.glReadBuffer(source.name == 0 ? GL_BACK : ReadBufferOf(readBuffer));

    // GL wants corners rather than sizes: 10, 20, 100, 50 becomes (10, 20) to (110, 70).
    const int sx0 = sourceRect[0], sy0 = sourceRect[1], sx1 = sourceRect[0] + sourceRect[2], sy1 = sourceRect[1] + sourceRect[3];
    const int dx0 = destinationRect[0], dy0 = destinationRect[1], dx1 = destinationRect[0] + destinationRect[2],
              dy1 = destinationRect[1] + destinationRect[3];
    if (!Caps().gles.hasFramebufferBlitScaled && multisampled && !sameSize)
    {
        // Resolve at the source size first, then scale the resolved copy.
        BindFramebuffer(0, resolve);
        // A plain multisample resolve cannot scale, so both rectangles are the same here. The copy
        // keeps the source coordinates, so the resolve framebuffer must reach at least (sx1, sy1).
        gl.glBlitFramebuffer(sx0, sy0, sx1, sy1, sx0, sy0, sx1, sy1, mask, GL_NEAREST);
        BindFramebuffer(1, resolve);
        BindFramebuffer(0, destination);
        gl.glBlitFramebuffer(sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, mask, colourOnly ? GL_LINEAR : GL_NEAREST);
    }
    else
    {
        BindFramebuffer(0, destination);
        gl.glBlitFramebuffer(sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, mask, filter);
    }

    // The earlier read framebuffer has to be back before glReadBuffer, or the saved value would be
    // written to the source instead.
    BindFramebuffer(1, readBefore);
    if (readBuffer != 1)
        gl.glReadBuffer(static_cast<GLenum>(readBufferBefore));
    BindFramebuffer(0, drawBefore);
}

void GLWrapperGLES::BlitFramebufferSameSize(
    GLContextObjectGLES source, int readBuffer, GLContextObjectGLES destination, int width, int height, int kind)
{
    if (!Caps().gles.hasFramebufferBlit)
        return;
    const int rect[4] = {0, 0, width, height};
    // Passing one rectangle twice makes the sizes equal, so the resolve path cannot be taken and
    // an empty resolve object is enough.
    BlitFramebuffer(source, readBuffer, destination, GLContextObjectGLES{}, rect, rect, kind);
}

void GLWrapperGLES::DrawBuffers(int count, const GLenum* attachments)
{
    // The singular call handles exactly one attachment on desktop GL. A count of 0 or less goes to
    // the plural call as 0, which turns off colour output without reading the array.
    if (count > 1 || IsGLContextLevelES(m_Level) || gl.glDrawBuffer == nullptr || count < 1)
        gl.glDrawBuffers(std::max(count, 0), attachments);
    else
        gl.glDrawBuffer(attachments[0]);
}

GLFramebufferFormatGLES GLWrapperGLES::QueryFramebufferFormat() const
{
    GLFramebufferFormatGLES format;
    format.redBits = GetInteger(GL_RED_BITS);
    format.greenBits = GetInteger(GL_GREEN_BITS);
    format.blueBits = GetInteger(GL_BLUE_BITS);
    format.alphaBits = GetInteger(GL_ALPHA_BITS);
    format.depthBits = GetInteger(GL_DEPTH_BITS);
    format.stencilBits = GetInteger(GL_STENCIL_BITS);
    // Without the capability the sample fields keep the defaults of the struct.
    if (Caps().hasMultiSample)
    {
        format.samples = GetInteger(GL_SAMPLES);
        format.sampleBuffers = GetInteger(GL_SAMPLE_BUFFERS);
    }
    if (Caps().gles.hasCoverageSample)
    {
        format.coverageSamples = GetInteger(GL_COVERAGE_SAMPLES_NV);
        format.coverageBuffers = GetInteger(GL_COVERAGE_BUFFERS_NV);
    }
    return format;
}

// Requires the context to be current on the calling thread, with the level, capabilities and
// translation tables already filled in, since they decide which calls are made.
void GLWrapperGLES::InitState(GLuint contextFramebuffer, GLuint contextVertexArray)
{
    using namespace GLWrapperStateGLESLocal;
    const GraphicsCaps& caps = Caps();
    const GraphicsCapsGLES& gles = caps.gles;

    m_Context = GetCurrentGLContext();
    m_OwningThread = std::this_thread::get_id();
    // With caching off, setters that honour the flag send their value even if a shadow from an
    // earlier context happens to match.
    m_Caching = false;
    m_EnableBits = 0;

    gl.glDisable(GL_DEPTH_TEST);
    Disable(kGLCapBlend);
    Disable(kGLCapSampleAlphaToCoverage);
    Disable(kGLCapStencilTest);
    Disable(kGLCapPolygonOffsetFill);
    Disable(kGLCapScissorTest);
    Enable(kGLCapDither);
    // Core ES has no GL_MULTISAMPLE switch, so this is limited to desktop levels.
    if (IsGLContextLevelDesktop(m_Level) && caps.hasMultiSample)
        Enable(kGLCapMultisample);
    if (gles.hasSeamlessCubemap)
        Enable(kGLCapTextureCubeMapSeamless);
    if (gles.hasProgramPointSize)
        Enable(kGLCapProgramPointSize);

    // Depth starts with writes off and a test that passes everything. The test itself stays
    // enabled because GL writes no depth while it is disabled, even with the mask on.
    gl.glDepthMask(GL_FALSE);
    Enable(kGLCapDepthTest);
    gl.glDepthFunc(GL_ALWAYS);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    for (GLenum face : {GL_FRONT, GL_BACK})
    {
        gl.glStencilFuncSeparate(face, GL_ALWAYS, 0, 0xFF);
        gl.glStencilOpSeparate(face, GL_KEEP, GL_KEEP, GL_KEEP);
    }
    gl.glStencilMask(0xFF);
    // SetStencilState refuses null, so the first real state cannot match this shadow and is sent
    // in full.
    m_StencilState = nullptr;

    SetCullMode(2);
    gl.glFrontFace(GL_CW);
    if (gles.hasWireframe)
        SetPolygonMode(false);
    SetClipDistances(0);

    const int units = std::min(caps.maxTexUnits, 32);
    std::fill(std::begin(m_Samplers), std::end(m_Samplers), kNoName);
    if (gles.hasSamplerObjects)
        for (int unit = 0; unit < units; ++unit)
            BindSampler(unit, 0);

    std::fill(std::begin(m_Buffers), std::end(m_Buffers), kNoName);
    BindBufferAt(kGLBufferArray, 0);
    BindBufferAt(kGLBufferElementArray, 0);
    if (gles.hasIndirectDraw)
        BindBufferAt(kGLBufferDrawIndirect, 0);
    if (gles.hasCopyBuffer)
    {
        BindBufferAt(kGLBufferCopyRead, 0);
        BindBufferAt(kGLBufferCopyWrite, 0);
    }

    if (gles.hasUniformBuffers)
        for (int i = 0; i < gles.maxUniformBufferBindings; ++i)
        {
            m_UniformBuffers[i] = kNoName;
            BindUniformBuffer(i, 0);
        }
    // No real patch count is -1, so the first SetPatchVertices call goes through.
    m_PatchVertices = -1;
    if ((caps.shaderCaps & kShaderCapsComputeGLES) != 0)
    {
        for (int i = 0; i < gles.maxShaderStorageBufferBindings; ++i)
        {
            m_ShaderStorageBuffers[i] = kNoName;
            BindShaderStorageBuffer(i, 0);
        }
        for (int i = 0; i < gles.maxAtomicCounterBufferBindings; ++i)
        {
            m_AtomicCounterBuffers[i] = kNoName;
            BindAtomicCounterBuffer(i, 0);
        }
        BindBufferAt(kGLBufferDispatchIndirect, 0);
    }

    m_Program = 0;
    // Cleared along with the program, so GetTopologyMode returns ordinary modes until a
    // tessellation program is in use.
    m_ProgramUsesTessellation = false;
    gl.glUseProgram(0);

    // Units the device does not have are never bound; their shadows are cleared all the same.
    m_ActiveTextureUnit = -1;
    // Counting down makes unit 0 the last one bound.
    for (int unit = 31; unit >= 0; --unit)
    {
        m_TextureUnits[unit].name = 0;
        if (unit < units)
            BindTexture(unit, 0, GL_TEXTURE_2D);
    }

    // ES 2.0 lacks this setting in its core. Zero means the row length equals the image width.
    if (m_Level >= kGLContextLevelES30 && m_Level <= kGLContextLevelGL45)
        gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Alignment 1 means rows without padding: three RGB8 pixels take 9 bytes, where GL's default
    // of 4 would expect 12.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    // BindFramebuffer compares shadows even with caching off, so they must be invalidated or a
    // leftover match would suppress the bind.
    m_Framebuffers[0] = m_Framebuffers[1] = GLContextObjectGLES{kNoName, kGLContextNone};
    BindFramebuffer(0, {contextFramebuffer, m_Context});
    // With one target for both slots, binding the read slot to 0 would undo the draw binding.
    if (m_TranslationTables->GetFramebufferTarget(1) != GL_FRAMEBUFFER)
        BindFramebuffer(1, {0, m_Context});

    m_DefaultVertexArray = {contextVertexArray, m_Context};
    if (gles.hasVertexArrayObject)
    {
        m_VertexArray = {kNoName, kGLContextNone};
        BindVertexArray(m_DefaultVertexArray);
    }

    // Attribute enables belong to the bound vertex array, so this runs after the default one is
    // bound.
    for (int i = 0; i < gles.maxVertexAttribs; ++i)
        gl.glDisableVertexAttribArray(static_cast<GLuint>(i));
    m_EnabledVertexAttributes = 0;
    for (VertexAttributeGLES& attribute : m_VertexAttributes)
        attribute = VertexAttributeGLES();

    // Last on purpose: from here on a matching shadow is trusted to mean that GL already holds the
    // value.
    m_Caching = true;
}
