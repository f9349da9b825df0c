// The OpenGL ES device's programs, built-in matrices, constant buffers, buffers and draws.
#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GLES/BufferPoolGLES.h"
#include "Runtime/GfxDevice/GLES/DrawsGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Math/MatrixKernels.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/Format.h"

namespace DrawsGLESLocal
{
// Turns device-level calls into GL draws around one shared record, m_Draw, which holds the bound
// program, its parameters, the constant buffers and the dirty flags. Setters for programs and
// matrices mostly record what changed; BeforeDrawCall then applies the program, uploads changed
// matrices, binds constant buffers and flushes barriers just before the GL draw. Mesh draws bind
// their vertex streams and go through DrawBuffersStereo, while procedural draws go straight to the
// wrapper. Indirect draws first pass their argument buffer through PrepareIndirectArguments, which
// must run before BeforeDrawCall so that the barrier it marks can still be flushed.
constexpr int kStereoBlockBytes = 1088;
// The GL indirect argument records: arrays {count, instances, first, reserved}, elements {count,
// instances, first index, base vertex, reserved}.
constexpr uint32_t kArrayArgumentBytes = 16;
// Four bytes more than the array record, because of the base vertex field. The draw methods pass
// one of the two sizes to PrepareIndirectArguments as the range that must fit in the buffer.
constexpr uint32_t kElementArgumentBytes = 20;

// Null counts as usable, since a draw without indices passes a null index buffer. The cast relies
// on the buffer having been made by this device's CreateBuffer.
bool BufferUsable(GfxBuffer* buffer)
{
    return buffer == nullptr || static_cast<BufferGLES*>(buffer)->HasStorage();
}

// Accepts null, so callers can pass an optional index buffer or an empty stream without a test.
// The draw methods call it once the GL draw has been issued.
void MarkBufferUsed(GfxBuffer* buffer)
{
    if (buffer != nullptr)
        static_cast<BufferGLES*>(buffer)->MarkUsed();
}
} // namespace DrawsGLESLocal

ConstantBufferSetGLES& GfxDeviceGLES::GetConstantBufferSet()
{
    return m_Draw->constantBuffers;
}

// Null when no program of the GLSL kind is bound. A non-null program can still lack a variant, so
// callers have to test HasVariant before they use one.
GlslGpuProgramGLES* GfxDeviceGLES::GetBoundProgram() const
{
    return m_Draw->program;
}

// ---- programs ----

void GfxDeviceGLES::SetShadersThreadable(GpuProgram* const programs[kGfxShaderStageCount],
    const GpuProgramParameters* const parameters[kGfxShaderStageCount], const uint8_t* const parameterValues[kGfxShaderStageCount])
{
    // The whole GLSL program travels in the vertex slot; the other slots are not read here. An
    // empty slot or a program of another kind unbinds both program and parameters.
    GfxDrawStateGLES& draw = *m_Draw;
    GpuProgram* vertex = programs[kGlslStageVertex];
    if (vertex != nullptr && vertex->GetImplementationKind() == 6)
    {
        // Another program has none of the built-in matrices the previous one was given.
        if (draw.program != vertex)
            draw.uploadAllBuiltins = true;
        // The kind test above is what makes this downcast valid.
        draw.program = static_cast<GlslGpuProgramGLES*>(vertex);
        draw.parameters = parameters[kGlslStageVertex];
        // Done before the new parameters are applied, so that bindings of the previous program do
        // not carry over to this one.
        draw.constantBuffers.ResetBindings();
        if (draw.parameters != nullptr)
            ApplyGpuProgramParameters(*this, *draw.program, draw.applyCounter, *draw.parameters, parameterValues[kGlslStageVertex], true);
        draw.program->MarkForRebind();
        // Advanced after each application of parameters, here and in ApplyShaderProperties.
        // BeforeDrawCall hands the current value to ApplyProgram.
        ++draw.applyCounter;
    }
    else
    {
        draw.program = nullptr;
        draw.parameters = nullptr;
    }
    // The six flags are recomputed on each call, so none survives from the previous program.
    // Without a parameter block all of them become false.
    const GpuProgramParameters* block = draw.parameters;
    draw.resourceTablesUsed[0] = block != nullptr && !block->GetTextureParams().empty();
    draw.resourceTablesUsed[1] = block != nullptr && !block->GetUAVParams().empty();
    draw.resourceTablesUsed[2] = block != nullptr && !block->GetBufferParams().empty();
    draw.resourceTablesUsed[3] = block != nullptr && !block->GetSamplers().empty();
    draw.resourceTablesUsed[4] = block != nullptr && !block->GetConstantBuffers().empty();
    draw.resourceTablesUsed[5] = block != nullptr && !block->GetValueParams().empty();
}

// Applies a property sheet on top of the bound program, so it has to follow SetShadersThreadable.
// Without a program, parameters or properties it does nothing, and the sheet is not kept for a
// later program.
void GfxDeviceGLES::ApplyShaderProperties(const ShaderPropertySheet& properties)
{
    GfxDrawStateGLES& draw = *m_Draw;
    if (properties.GetDescs().empty() || draw.program == nullptr || draw.parameters == nullptr)
        return;
    // The scratch array is a member of the draw state and is refilled on each call, so its
    // contents are valid only until the next sheet is applied.
    draw.scratchValues.clear();
    draw.parameters->PrepareSheetValues(draw.scratchValues, properties);
    ApplyGpuProgramParameters(*this, *draw.program, draw.applyCounter, *draw.parameters, draw.scratchValues.data(), false);
    ++draw.applyCounter;
}

bool GfxDeviceGLES::IsShaderActive(int stage) const
{
    return m_Draw->program != nullptr && m_Draw->program->HasStage(stage);
}

// Clears the draw state's pointer before the delete, because BeforeDrawCall reads the parameters
// through it on each matrix upload. The program itself stays bound and then takes its matrices
// through uniform locations only.
void GfxDeviceGLES::DestroyGpuProgramParameters(GpuProgramParameters* parameters)
{
    if (parameters == nullptr)
        return;
    if (m_Draw->parameters == parameters)
        m_Draw->parameters = nullptr;
    ONDREL_DELETE(parameters, kMemShader);
}

// The bound program and its parameters are dropped before the base class destroys the program, so
// that no later draw follows a dangling pointer. Destroying a program that is not bound leaves the
// draw state alone.
void GfxDeviceGLES::DestroyGpuProgram(const GpuProgram* program)
{
    if (program != nullptr && program == m_Draw->program)
    {
        m_Draw->program = nullptr;
        m_Draw->parameters = nullptr;
    }
    GfxThreadableDevice::DestroyGpuProgram(program);
}

// ---- matrices ----

void GfxDeviceGLES::SetWorldMatrix(const Matrix4x4f& matrix)
{
    GfxThreadableDevice::SetWorldMatrix(matrix);
    // Only a flag is set: several world matrices set between two draws cost one upload, that of
    // the last.
    m_Draw->builtinMatricesDirty = true;
}

void GfxDeviceGLES::SetViewMatrix(const Matrix4x4f& matrix)
{
    GfxThreadableDevice::SetViewMatrix(matrix);
    m_Draw->builtinMatricesDirty = true; // the base resets the world matrix
}

// Leaves builtinMatricesDirty alone, since that flag covers only object-to-world and its inverse.
// Projection changes reach the shader through GetMatrixChanges in BeforeDrawCall.
void GfxDeviceGLES::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    GfxThreadableDevice::SetProjectionMatrix(matrix);
}

void GfxDeviceGLES::UpdateViewProjectionMatrix()
{
    SetStateChanged();
    GfxThreadableDevice::UpdateViewProjectionMatrix();
}

// Brings GL up to date for one draw, and has to run before the GL draw call. If no program with a
// variant is bound, the matrix flags stay set, so the changes are uploaded by the next draw that
// has one.
void GfxDeviceGLES::BeforeDrawCall()
{
    // Pending framebuffer work comes first, so that the draw lands in the target requested last.
    GetCurrentFramebuffer().ApplyPending();
    GfxDrawStateGLES& draw = *m_Draw;
    GetWorldViewMatrix(); // refreshes the cached world-view matrix when dirty
    GlslGpuProgramGLES* program = draw.program;
    if (program != nullptr && program->HasVariant())
    {
        // The program has to be current before any upload, because glUniform calls write to the
        // program in use. The variant is read after this call for the same reason: its locations
        // must belong to the program just applied.
        program->ApplyProgram(draw.applyCounter, 0);
        const ProgramVariantGLES& variant = *program->GetCurrentVariant();
        // Sends one built-in matrix to where the program declared it: a constant buffer when the
        // parameters give it an index and a buffer size, otherwise a plain uniform. A slot the
        // program does not use has a negative location and is skipped.
        const auto upload = [&](int slot, const Matrix4x4f& matrix) {
            if (draw.parameters != nullptr)
            {
                // A matrix declared in a uniform block goes into the block's constant buffer.
                const BuiltinMatrixParameter& builtin = draw.parameters->GetBuiltinMatrixParam(slot);
                if (builtin.index >= 0 && builtin.constantBufferSize > 0)
                {
                    ConstantBufferSetGLES& set = draw.constantBuffers;
                    const int entry = set.Find(MakeConstantBufferKey(builtin.constantBufferName, static_cast<uint32_t>(builtin.constantBufferSize)));
                    // Writes the 64 bytes of a 4 x 4 float matrix at the parameter's byte index.
                    // This changes only the set's entry; SetCurrentEye further down uploads and
                    // binds it, so it must stay after the matrix uploads.
                    set.Write(entry, static_cast<uint32_t>(builtin.index), matrix.GetPtr(), 64);
                    return;
                }
            }
            const int location = variant.builtinLocations[slot];
            if (location < 0)
                return;
            // A vectorized matrix is declared in the shader as an array of four vec4, which GL
            // accepts only through glUniform4fv. Both forms send the same 16 floats in the same
            // order.
            const bool vectorized = draw.parameters != nullptr && draw.parameters->GetBuiltinMatrixParam(slot).vectorized != 0;
            if (vectorized)
                m_Wrapper.gl.glUniform4fv(location, 4, matrix.GetPtr());
            else
                m_Wrapper.gl.glUniformMatrix4fv(location, 1, GL_FALSE, matrix.GetPtr());
        };
        // Runs when the world matrix may have changed, or when a newly bound program has not been
        // given any matrices yet.
        if (draw.builtinMatricesDirty || draw.uploadAllBuiltins)
        {
            const Matrix4x4f& world = GetWorldMatrix();
            upload(kBuiltinMatrixObjectToWorld, world);
            if (variant.builtinLocations[kBuiltinMatrixWorldToObject] >= 0)
            {
                Matrix4x4f inverse;
                // The inverse is computed only for programs that have a location for it. The
                // affine inversion relies on the world matrix having no projective part.
                InvertMatrix4x4Affine(world, inverse);
                upload(kBuiltinMatrixWorldToObject, inverse);
            }
        }
        // A new program needs view and projection even if neither has changed since the last draw,
        // so both bits are forced on. Otherwise only the recorded changes are uploaded.
        const uint32_t changes = GetMatrixChanges() | (draw.uploadAllBuiltins ? kMatrixChangedView | kMatrixChangedProjection : 0u);
        // Cleared only here, because both the world matrix test above and the change mask read it.
        draw.uploadAllBuiltins = false;
        if (changes != 0)
        {
            const BuiltinShaderParamValues& values = GetBuiltinParamValues();
            if ((changes & kMatrixChangedView) != 0)
            {
                upload(kBuiltinMatrixView, values.GetMatrixParam(kShaderMatView));
                upload(kBuiltinMatrixInverseView, values.GetMatrixParam(kShaderMatInvView));
            }
            if ((changes & kMatrixChangedProjection) != 0)
                upload(kBuiltinMatrixProjection, values.GetMatrixParam(kShaderMatProj));
            // The product depends on both matrices, so a change of either one uploads it. A
            // projection change alone, for example, uploads projection and view-projection but
            // neither view nor its inverse.
            upload(kBuiltinMatrixViewProjection, values.GetMatrixParam(kShaderMatViewProj));
            ClearMatrixChanges();
        }
        draw.builtinMatricesDirty = false;
    }
    // The stereo support's per-draw step: the constant buffers of the current eye.
    SetCurrentEye(GetStereoSupport().GetCurrentEye(), false);
    // Random write targets are bound before the flush, which comes last so that it covers barriers
    // marked at any earlier point, including those from PrepareIndirectArguments.
    BindRandomWriteTargetsForDraw();
    FlushPendingBarriers();
}

void GfxDeviceGLES::AfterDrawStereo() {}

// ---- constant buffers and the stereo hooks ----

void GfxDeviceGLES::UpdateConstantBuffer(ConstantBufferKey key, const void* data, size_t size)
{
    m_Draw->constantBuffers.Create(key, data, size);
}

// Moves bindings from old buffers to new ones, pair by pair. Equal keys are skipped, and a null
// key array skips the whole loop while the binding state is still stored.
void GfxDeviceGLES::SetConstantBuffers(const ConstantBufferKey* oldKeys, const ConstantBufferKey* newKeys, int count, int bindingState)
{
    ConstantBufferSetGLES& set = m_Draw->constantBuffers;
    for (int i = 0; i < count && oldKeys != nullptr && newKeys != nullptr; ++i)
    {
        if (oldKeys[i] == newKeys[i])
            continue;
        const int from = set.Find(oldKeys[i]);
        int to = set.Find(newKeys[i]);
        // A new key without a buffer gets an entry with no initial data, so the binding always has
        // an entry to move to if creation succeeds.
        if (to < 0)
            to = set.Create(newKeys[i], nullptr, 0);
        set.MoveBinding(from, to);
    }
    m_Draw->constantBufferBindingState = bindingState;
}

void GfxDeviceGLES::LinkStereoConstantBuffers(int32_t leftNameId, int32_t rightNameId, int32_t sharedNameId, uint32_t size)
{
    m_Draw->constantBuffers.LinkStereo(leftNameId, rightNameId, sharedNameId, size);
}

void GfxDeviceGLES::SetCurrentEye(int eye, bool onlyIfDifferent)
{
    // Index 2 stands for any eye value other than left or right. Draws pass false for
    // onlyIfDifferent, since buffer contents can have changed while the eye stayed the same.
    m_Draw->constantBuffers.UploadAndBind(eye == kStereoscopicEyeLeft || eye == kStereoscopicEyeRight ? eye : 2, onlyIfDifferent);
}

// Creates one of the two stereo blocks and keeps its entry in the set. The block must be created
// before UpdateConstantBuffer, UpdateMatrix or UpdateVector address it by number; other block
// numbers are ignored.
void GfxDeviceGLES::CreateConstantBuffer(int block, int32_t nameId, uint32_t size, const void* initialData)
{
    if (block < 0 || block > 1)
        return;
    m_Draw->stereoConstantBuffers[block] = m_Draw->constantBuffers.Create(MakeConstantBufferKey(nameId, size), initialData, size);
}

void GfxDeviceGLES::UpdateConstantBuffer(int block, const void* data)
{
    if (block < 0 || block > 1)
        return;
    // Always reads kStereoBlockBytes from data, whatever size the block was created with, so the
    // caller has to supply at least that many bytes.
    m_Draw->constantBuffers.Write(m_Draw->stereoConstantBuffers[block], 0, data, DrawsGLESLocal::kStereoBlockBytes);
}

void GfxDeviceGLES::UpdateMatrix(int block, uint32_t byteOffset, const Matrix4x4f& matrix)
{
    // The set refuses a write outside the buffer.
    if (block >= 0 && block <= 1)
        m_Draw->constantBuffers.Write(m_Draw->stereoConstantBuffers[block], byteOffset, matrix.GetPtr(), 64);
}

// Writes four floats, 16 bytes, at the given byte offset. Like UpdateMatrix it ignores block
// numbers other than 0 and 1.
void GfxDeviceGLES::UpdateVector(int block, uint32_t byteOffset, const float* vector)
{
    if (block >= 0 && block <= 1)
        m_Draw->constantBuffers.Write(m_Draw->stereoConstantBuffers[block], byteOffset, vector, 16);
}

// ---- buffers ----

GfxBuffer* GfxDeviceGLES::CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t)
{
    BufferGLES* buffer = ONDREL_NEW(BufferGLES, kMemGfxDevice)(desc, initialData);
    // The device keeps a link to each buffer it creates; DeleteBuffer undoes it before the object
    // goes away.
    LinkBuffer(buffer);
    return buffer;
}

// Replaces the whole contents: data must hold as many bytes as the buffer's described size.
void GfxDeviceGLES::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t)
{
    if (buffer == nullptr || data == nullptr)
        return;
    BufferGLES& gles = *static_cast<BufferGLES*>(buffer);
    // Storage is requested anew before the upload, as the old contents are not needed. The data
    // buffer is fetched again afterwards because it can be another object, or null.
    gles.Reallocate(BufferGLES::kSlotData, buffer->GetDesc().size, gles.GetDataUsage());
    if (gles.GetDataBuffer() != nullptr)
        gles.GetDataBuffer()->Upload(0, buffer->GetDesc().size, data);
}

// Opens a write of part of a buffer and returns the memory to fill, or null on failure. The memory
// is either mapped GL storage or the CPU copy; pendingMappedWrite records which, and
// EndBufferWrite finishes the write accordingly.
void* GfxDeviceGLES::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    if (buffer == nullptr || offset > buffer->GetDesc().size)
        return nullptr;
    const size_t total = buffer->GetDesc().size;
    // Size 0 means the rest of the buffer: with 100 bytes in total and offset 40 it becomes 60.
    if (size == 0)
        size = total - offset;
    // Compared as a subtraction, which cannot wrap because offset was checked against the total
    // above. Adding offset and size could overflow for a huge size.
    if (size > total - offset)
        return nullptr;
    BufferGLES& gles = *static_cast<BufferGLES*>(buffer);
    gles.writeOffset = offset;
    gles.pendingMappedWrite = false;
    // Mapping needs the map-range entry: a driver with only the plain map extension writes through
    // the CPU copy.
    if (GetGraphicsCaps().gles.hasMapBufferRange && m_Wrapper.gl.glMapBufferRange != nullptr)
    {
        const int usage = buffer->GetDesc().usage;
        // With range mapping, only dynamic and stream buffers can be written this way; any other
        // usage gets null.
        if (usage != kGfxBufferUsageDynamic && usage != kGfxBufferUsageStream)
            return nullptr;
        DataBufferGLES* data = gles.GetDataBuffer();
        if (data == nullptr || data->GetSize() < total)
        {
            gles.Reallocate(BufferGLES::kSlotData, total, gles.GetDataUsage());
            data = gles.GetDataBuffer();
        }
        if (data == nullptr)
            return nullptr;
        // A stream write at offset 0 starts on fresh storage, so draws that still read the old
        // contents are undisturbed. Writes at later offsets go into the storage already there.
        if (usage == kGfxBufferUsageStream && offset == 0)
            data->RecreateStorage(total, nullptr);
        else
            data->EnsureStorage(total);
        // Unsynchronized mapping means GL does not wait for earlier draws, so the caller must not
        // overwrite bytes they still read. With explicit flushing, only the bytes EndBufferWrite
        // flushes are sure to arrive. The dynamic form also invalidates the range, so its old
        // contents are undefined and cannot be read or partly kept.
        const GLbitfield access = usage == kGfxBufferUsageDynamic
            ? GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT
            : GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
        void* memory = data->Map(offset, size, access);
        gles.pendingMappedWrite = memory != nullptr;
        return memory;
    }
    // The CPU copy covers the whole buffer, so an offset means the same place in it as in the GL
    // buffer. It only grows, and new bytes are uninitialized.
    if (gles.staging.size() < total)
        gles.staging.resize_uninitialized(total);
    return gles.staging.data() + offset;
}

void GfxDeviceGLES::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    if (buffer == nullptr)
        return;
    BufferGLES& gles = *static_cast<BufferGLES*>(buffer);
    DataBufferGLES* data = gles.GetDataBuffer();
    if (gles.pendingMappedWrite)
    {
        gles.pendingMappedWrite = false;
        if (data != nullptr)
        {
            // The flush offset is relative to the start of the mapping, not of the buffer, hence 0
            // even for a write that began at offset 40. It must precede the unmap.
            data->FlushMappedRange(0, bytesWritten);
            data->Unmap();
        }
        return;
    }
    const size_t offset = gles.writeOffset;
    // Limits the upload to what the CPU copy holds. With a 100-byte copy, offset 40 and 80 bytes
    // reported, 60 are uploaded; an offset beyond the copy gives 0.
    const size_t bytes = offset <= gles.staging.size() ? std::min(bytesWritten, gles.staging.size() - offset) : 0;
    if (data == nullptr || data->GetSize() < offset + bytes || data->IsInFlight())
    {
        gles.Reallocate(BufferGLES::kSlotData, buffer->GetDesc().size, gles.GetDataUsage());
        data = gles.GetDataBuffer();
    }
    if (data != nullptr && bytes > 0)
        data->Upload(offset, bytes, gles.staging.data() + offset);
    // A static buffer gives up its CPU copy after the upload; other usages keep it for the next
    // write.
    if (buffer->GetDesc().usage == kGfxBufferUsageStatic)
        gles.staging.clear();
}

void GfxDeviceGLES::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    UnlinkBuffer(buffer);
    // References held by the compute side are dropped before the delete, while the pointer is
    // still valid.
    ForgetComputeBuffer(buffer);
    ONDREL_DELETE(static_cast<BufferGLES*>(buffer), kMemGfxDevice);
}

// The returned pointer is opaque to callers, but the draw methods cast it back to
// VertexDeclarationGLES, so only pointers from here may be passed to them.
void* GfxDeviceGLES::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    return m_Draw->declarations.GetVertexDeclaration(layout);
}

// ---- draws ----

void GfxDeviceGLES::DrawBuffers(GfxBuffer* indexBuffer, int indexSize, const VertexStreamSource* streams, int streamCount,
    const DrawBuffersRange* ranges, int rangeCount, void* vertexDeclaration, uint32_t channelMask)
{
    using namespace DrawsGLESLocal;
    if (vertexDeclaration == nullptr)
        return;
    GfxDrawStateGLES& draw = *m_Draw;
    if (draw.program != nullptr && !draw.program->HasVariant())
    {
        // The program failed to build: drawing would use whatever program GL still has bound.
        if (!draw.program->SkippedDrawReported())
            ErrorString("OpenGL ES: draws with a shader program that failed to build are skipped");
        draw.program->SkippedDrawReported() = true;
        return;
    }
    // All buffers are checked before any GL state is touched, so a draw that cannot run leaves
    // nothing half bound.
    if (!BufferUsable(indexBuffer))
        return;
    for (int i = 0; i < streamCount; ++i)
        if (!BufferUsable(streams[i].buffer))
            return;
    // Resets the recorded base vertex, so that on a device without base-vertex draws the first
    // range sets its attributes again for these streams.
    draw.boundBaseVertex = -1;
    if (GetGraphicsCaps().gles.hasDrawBaseVertex)
    {
        uint32_t maxVertices = 0;
        for (int i = 0; i < rangeCount; ++i)
            maxVertices = std::max(maxVertices, ranges[i].vertexCount);
        // With base-vertex draws the attributes are bound once, at base 0, for the largest range.
        // Ranges of 24 and 300 vertices give 300, and 4800 is passed.
        SetVertexAttributesGLES(m_Wrapper, *this, channelMask, static_cast<VertexDeclarationGLES*>(vertexDeclaration)->layout, streams, 0,
            streamCount, maxVertices * 16);
        draw.boundBaseVertex = 0;
    }
    BeforeDrawCall();
    DrawBuffersStereo(indexBuffer, indexSize, streams, streamCount, ranges, rangeCount, vertexDeclaration, channelMask, false);
    MarkBufferUsed(indexBuffer);
    draw.constantBuffers.MarkUsed();
    for (int i = 0; i < streamCount; ++i)
        MarkBufferUsed(streams[i].buffer);
    AfterDrawStereo();
}

// Issues the ranges without calling BeforeDrawCall, so program, matrices and constant buffers must
// already be applied. A nonzero eye flag doubles the instances.
void GfxDeviceGLES::Draw(GfxBuffer* indexBuffer, int indexSize, const VertexStreamSource* streams, int streamCount,
    const DrawBuffersRange* ranges, int rangeCount, void* vertexDeclaration, uint32_t channelMask, uint8_t drawEyeFlag)
{
    DrawBuffersStereo(indexBuffer, indexSize, streams, streamCount, ranges, rangeCount, vertexDeclaration, channelMask, drawEyeFlag != 0);
}

void GfxDeviceGLES::DrawBuffersStereo(GfxBuffer* indexBuffer, int indexSize, const VertexStreamSource* streams, int streamCount,
    const DrawBuffersRange* ranges, int rangeCount, void* vertexDeclaration, uint32_t channelMask, bool stereoInstancing)
{
    if (rangeCount <= 0 || vertexDeclaration == nullptr)
        return;
    GfxDrawStateGLES& draw = *m_Draw;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const VertexChannelsLayout& layout = static_cast<VertexDeclarationGLES*>(vertexDeclaration)->layout;
    GfxDeviceDrawStats& stats = GetFrameStats().GetDrawStats();
    const GLuint indexName = indexBuffer != nullptr ? static_cast<BufferGLES*>(indexBuffer)->GetGLName() : 0;
    for (int i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& range = ranges[i];
        const int baseVertex = static_cast<int>(range.baseVertex);
        // Without base-vertex draws, the base is built into the attribute offsets, which are set
        // again only when it changes. Ranges with bases 0, 0 and 100 set them for the first and
        // the third.
        if (!caps.gles.hasDrawBaseVertex && baseVertex != draw.boundBaseVertex)
        {
            uint32_t maxVertices = range.vertexCount;
            SetVertexAttributesGLES(m_Wrapper, *this, channelMask, layout, streams, baseVertex, streamCount, maxVertices * 16);
            draw.boundBaseVertex = baseVertex;
        }
        // The mismatch is reported once per draw state, not per draw, and the draw is still
        // issued.
        if (draw.program != nullptr && draw.program->HasStage(kGlslStageGeometry) &&
            draw.program->GetGeometryInputTopology() != range.topology && !draw.geometryTopologyReported)
        {
            ReportLogMessage("The given primitive topology does not match with the topology expected by the geometry shader", 0, __FILE__,
                __LINE__, kLogModeScriptingError);
            draw.geometryTopologyReported = true;
        }
        int instances = static_cast<int>(range.instanceCount);
        // Stereo instancing draws one instance per eye for each requested instance. A count of 0
        // means a plain single draw, so it becomes 2, and 3 becomes 6.
        if (stereoInstancing)
            instances = instances == 0 ? 2 : instances * 2;
        if (indexBuffer != nullptr)
        {
            m_Wrapper.BindElementArrayBuffer(indexName);
            // Indexed draws with 4-byte indices on a device without 32-bit index support are kept
            // out of the statistics below.
            const bool skipped = indexSize == 4 && !caps.has32BitIndexBuffer;
            m_Wrapper.DrawElements(range.topology, range.firstIndexByte, static_cast<int>(range.indexCount),
                caps.gles.hasDrawBaseVertex ? baseVertex : 0, instances, indexSize);
            if (skipped)
                continue;
        }
        else
            m_Wrapper.DrawArrays(range.topology, static_cast<int>(range.firstVertex), static_cast<int>(range.vertexCount), instances);
        // An instance count of 0 counts as one. A range of 24 vertices with 3 instances adds 72 to
        // the vertex total.
        const uint64_t multiplier = std::max<uint32_t>(range.instanceCount, 1u);
        const uint64_t primitives = CountPrimitivesGLES(range.topology, indexBuffer != nullptr ? range.indexCount : range.vertexCount);
        stats.calls += 1;
        stats.primitives += multiplier * primitives;
        stats.primitivesSecondary += multiplier * primitives;
        stats.vertices += multiplier * range.vertexCount;
        // One batch per call, counted with the first range, while calls grow with each range: five
        // ranges add 5 calls and 1 batch.
        if (i == 0)
            stats.batches += 1;
    }
}

// Draws with no vertex streams; the vertex shader has to derive its vertices from the vertex
// index.
void GfxDeviceGLES::DrawNullGeometry(int topology, int vertexCount, int instanceCount)
{
    BeforeDrawCall();
    m_Wrapper.DrawArrays(topology, 0, vertexCount, instanceCount);
    AfterDrawStereo();
}

void GfxDeviceGLES::DrawIndexedNullGeometry(int topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount, int startIndex)
{
    if (indexBuffer == nullptr || !DrawsGLESLocal::BufferUsable(indexBuffer))
        return;
    BeforeDrawCall();
    const int indexSize = indexBuffer->GetDesc().stride == 4 ? 4 : 2;
    m_Wrapper.BindElementArrayBuffer(static_cast<BufferGLES*>(indexBuffer)->GetGLName());
    // The start index becomes a byte offset, widened before the multiplication: index 6 with
    // 2-byte indices gives 12.
    m_Wrapper.DrawElements(topology, static_cast<uintptr_t>(startIndex) * static_cast<uintptr_t>(indexSize), indexCount, 0, instanceCount,
        indexSize);
    DrawsGLESLocal::MarkBufferUsed(indexBuffer);
    AfterDrawStereo();
}

// ---- indirect draws ----

BufferGLES* GfxDeviceGLES::PrepareIndirectArguments(GfxBuffer* argumentBuffer, uint32_t offset, uint32_t bytes, bool procedural)
{
    // Each failed check returns null, and the callers then skip the draw. Most failures log their
    // message once, so a draw repeated each frame does not flood the log; a buffer without storage
    // is skipped silently.
    if (!GetGraphicsCaps().gles.hasIndirectDraw)
    {
        // The procedural form keeps the script API's text; the mesh form names the device.
        ReportLogMessageOnce(procedural ? "Can't do indirect Graphics.DrawProcedural"
                                        : "OpenGL ES: this device has no indirect draws (OpenGL ES 3.1 or OpenGL 4.0); the draw is skipped",
            kLogModeError, 0);
        return nullptr;
    }
    if (argumentBuffer == nullptr)
    {
        ReportLogMessageOnce(procedural ? "Graphics.DrawProceduralIndirect with invalid buffer"
                                        : "OpenGL ES: an indirect draw without an arguments buffer is skipped",
            kLogModeError, 0);
        return nullptr;
    }
    BufferGLES& arguments = *static_cast<BufferGLES*>(argumentBuffer);
    if (!arguments.HasStorage())
        return nullptr;
    const uint64_t size = argumentBuffer->GetDesc().size;
    // The sum is taken in 64 bits: offset 4294967292 plus 20 would wrap to 16 in 32 bits and pass.
    // In a 96-byte buffer, a 16-byte record at offset 80 just fits, while a 20-byte one is
    // refused.
    if (offset % 4 != 0 || static_cast<uint64_t>(offset) + bytes > size)
    {
        ReportLogMessageOnce(Format("OpenGL ES: the indirect draw arguments (%u bytes at byte offset %u) do not fit the %llu-byte buffer "
                                    "or are not 4-byte aligned; the draw is skipped",
                                 bytes, offset, static_cast<unsigned long long>(size)),
            kLogModeError, 0);
        return nullptr;
    }
    // If a shader wrote the arguments, a command barrier is marked, so that the GPU reads the
    // finished values. It is issued by the flush in BeforeDrawCall.
    m_Compute.barriers.MarkIfWritten(arguments.compute.lastWrite, kBarrierCommand);
    return &arguments;
}

void GfxDeviceGLES::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, void* vertexDeclaration,
    uint32_t channelMask, int topology, GfxBuffer* argumentBuffer, uint32_t argumentOffset)
{
    using namespace DrawsGLESLocal;
    BufferGLES* arguments = PrepareIndirectArguments(argumentBuffer, argumentOffset,
        indexBuffer != nullptr ? kElementArgumentBytes : kArrayArgumentBytes, false);
    if (arguments == nullptr)
        return;
    // Set before BeforeDrawCall, whose last step flushes the barriers.
    m_Compute.barriers.SetNextMask(kBarrierMaskDrawIndirectGLES);
    if (vertexDeclaration == nullptr || !BufferUsable(indexBuffer))
        return;
    for (int i = 0; i < streamCount; ++i)
        if (!BufferUsable(streams[i].buffer))
            return;
    GfxDrawStateGLES& draw = *m_Draw;
    if (draw.program != nullptr && !draw.program->HasVariant())
        return;
    // The counts live on the GPU: every stream is bound whole, from base vertex 0.
    SetVertexAttributesGLES(m_Wrapper, *this, channelMask, static_cast<VertexDeclarationGLES*>(vertexDeclaration)->layout, streams, 0,
        streamCount, 0);
    // Records the base just bound, so the draw state matches the attributes now set in GL.
    draw.boundBaseVertex = 0;
    BeforeDrawCall();
    if (draw.program != nullptr && draw.program->HasStage(kGlslStageGeometry) && draw.program->GetGeometryInputTopology() != topology &&
        !draw.geometryTopologyReported)
    {
        ReportLogMessage("The given primitive topology does not match with the topology expected by the geometry shader", 0, __FILE__,
            __LINE__, kLogModeScriptingError);
        draw.geometryTopologyReported = true;
    }
    if (indexBuffer != nullptr)
    {
        m_Wrapper.BindElementArrayBuffer(static_cast<BufferGLES*>(indexBuffer)->GetGLName());
        // The index size comes from the buffer's stride: 4 gives 32-bit indices, anything else
        // 16-bit.
        m_Wrapper.DrawElementsIndirect(topology, arguments->GetGLName(), argumentOffset, indexBuffer->GetDesc().stride == 4 ? 4 : 2);
    }
    else
        m_Wrapper.DrawArraysIndirect(topology, arguments->GetGLName(), argumentOffset);
    arguments->MarkUsed();
    MarkBufferUsed(indexBuffer);
    draw.constantBuffers.MarkUsed();
    for (int i = 0; i < streamCount; ++i)
        MarkBufferUsed(streams[i].buffer);
    AfterDrawStereo();
}

void GfxDeviceGLES::DrawNullGeometryIndirect(int topology, GfxBuffer* argumentBuffer, uint32_t offset)
{
    // True selects the procedural message texts. The record is the 16-byte array form, as there
    // are no indices.
    BufferGLES* arguments = PrepareIndirectArguments(argumentBuffer, offset, DrawsGLESLocal::kArrayArgumentBytes, true);
    if (arguments == nullptr)
        return;
    m_Compute.barriers.SetNextMask(kBarrierMaskDrawIndirectGLES);
    BeforeDrawCall();
    m_Wrapper.DrawArraysIndirect(topology, arguments->GetGLName(), offset);
    arguments->MarkUsed();
    AfterDrawStereo();
}

void GfxDeviceGLES::DrawIndexedNullGeometryIndirect(int topology, GfxBuffer* indexBuffer, GfxBuffer* argumentBuffer, uint32_t offset)
{
    // The index buffer is tested first, so a missing one skips the draw without a message and
    // before the arguments are examined.
    if (indexBuffer == nullptr || !DrawsGLESLocal::BufferUsable(indexBuffer))
        return;
    BufferGLES* arguments = PrepareIndirectArguments(argumentBuffer, offset, DrawsGLESLocal::kElementArgumentBytes, true);
    if (arguments == nullptr)
        return;
    m_Compute.barriers.SetNextMask(kBarrierMaskDrawIndirectGLES);
    BeforeDrawCall();
    m_Wrapper.BindElementArrayBuffer(static_cast<BufferGLES*>(indexBuffer)->GetGLName());
    m_Wrapper.DrawElementsIndirect(topology, arguments->GetGLName(), offset, indexBuffer->GetDesc().stride == 4 ? 4 : 2);
    arguments->MarkUsed();
    DrawsGLESLocal::MarkBufferUsed(indexBuffer);
    AfterDrawStereo();
}
