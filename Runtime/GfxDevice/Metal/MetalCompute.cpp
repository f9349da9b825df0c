/*
 * Builds compute programs, binds their constants, textures and buffers, and encodes dispatches.
 * BeginComputeEncoding closes the render pass, opens a compute encoder and makes the program
 * current; the update calls bind to that encoder, and a dispatch encodes the work and ends it, so
 * the next dispatch needs a new BeginComputeEncoding. The pipeline is set late, by
 * ApplyComputePipeline, and skipped when the encoder already has it. Constants go through
 * m_Constants, the record list the render stages use too, so a compute update replaces the records
 * of the shaders set before it.
 */
#include <cstring>
#include <string>

#include "Platform/Console/Console.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/ComputeShaderTypes.h"
#include "Runtime/Utilities/Format.h"

ComputeProgramHandle GfxDeviceMetal::CreateComputeProgram(const uint8_t* code, size_t size)
{
    if ((GetGraphicsCaps().shaderCaps & 0x4000u) == 0)
        return nullptr;
    // The kernel source is followed by the threadgroup size: three 32-bit values.
    NSRef<MTLLibrary> library;
    // The test also guards the subtraction and the three reads of the sizes below. A blob of 1000
    // bytes has 988 bytes of source and its sizes at 988, 992 and 996; one shorter than 12 bytes
    // leaves the library null and fails like a compile error.
    if (code != nullptr && size >= 12)
        library = CompileMetalLibrary(reinterpret_cast<const char*>(code), size - 12, false, kNoRemapKey);
    if (!library)
    {
        ConsoleWrite(0, "Metal: Failed to create compute library\n");
        return nullptr;
    }
    NSRef<MTLFunction> function = library->NewFunctionWithName("computeMain");
    if (!function)
    {
        ConsoleWrite(0, "Metal: Failed to get shader entry point\n");
        return nullptr;
    }
    MTLComputePipelineState* pipeline = GetComputePipelineState(function.Get());
    if (pipeline == nullptr)
        return nullptr;
    MetalComputeProgram* program = ONDREL_NEW(MetalComputeProgram, kMemGfxDevice)();
    program->pipeline = NSRef<MTLComputePipelineState>(pipeline);
    std::memcpy(&program->threadsX, code + size - 12, 4);
    std::memcpy(&program->threadsY, code + size - 8, 4);
    std::memcpy(&program->threadsZ, code + size - 4, 4);
    // The cast makes the product 64-bit from the first factor on: 65536 x 65536 x 1 would be 0 in
    // 32 bits. A group above the pipeline's limit is logged, and the program is still returned.
    const uint64_t threads = uint64_t(program->threadsX) * program->threadsY * program->threadsZ;
    if (threads > pipeline->maxTotalThreadsPerThreadgroup)
        ConsoleWrite(0, "Metal: Compute shader has %s threads in a threadgroup which is more than the supported max of %s in this device\n",
            std::to_string(threads).c_str(), std::to_string(pipeline->maxTotalThreadsPerThreadgroup).c_str());
    return program;
}

void GfxDeviceMetal::DestroyComputeProgram(ComputeProgramHandle& handle)
{
    if (handle == nullptr)
        return;
    MetalComputeProgram* program = static_cast<MetalComputeProgram*>(handle);
    // The cache is keyed by function but searched by pipeline, so the whole map is walked and each
    // entry holding this pipeline goes. With the capability set, the entries stay and a later
    // program can find its pipeline there.
    if (!GetGraphicsCaps().metal.keepComputePipelinesOnDestroy)
        for (auto it = m_ComputePipelineCache.begin(); it != m_ComputePipelineCache.end();)
        {
            if (it->second.Get() == program->pipeline.Get())
            {
                // The key is read before the erase, which invalidates the iterator. The map holds
                // a plain pointer, so the reference on the function is released by hand.
                MTLFunction* function = it->first;
                it = m_ComputePipelineCache.erase(it);
                function->Release();
            }
            else
                ++it;
        }
    // Both pointers are compared by address later. Left in place, a new pipeline at the same
    // address would pass for the one already set and never reach the encoder.
    if (m_CurrentComputeProgram == program)
        m_CurrentComputeProgram = nullptr;
    if (m_LastComputePipeline == program->pipeline.Get())
        m_LastComputePipeline = nullptr;
    ONDREL_DELETE(program, kMemGfxDevice);
    handle = nullptr;
}

// Nothing is created per buffer: UpdateComputeConstantBuffers copies the values into the shared
// constant blocks on each call and ignores the handles.
void GfxDeviceMetal::CreateComputeConstantBuffers(int, const uint32_t*, ComputeConstantBufferHandle*)
{
}

void GfxDeviceMetal::DestroyComputeConstantBuffers(int, ComputeConstantBufferHandle*)
{
}

void GfxDeviceMetal::BeginComputeEncoding(ComputeProgramHandle handle)
{
    if (handle == nullptr)
        return;
    // Metal allows one open encoder per command buffer, so the render pass and any earlier compute
    // encoder end before the new one is made.
    EndCurrentRenderPass(true);
    m_Context.EndComputeEncoder();
    m_Context.EnsureCommandBuffer();
    MTLCommandBuffer* buffer = m_Context.GetCommandBuffer();
    // Without a command buffer the encoder is null; ApplyComputePipeline and the dispatch calls
    // test for that and encode nothing.
    m_Context.SetComputeEncoder(buffer != nullptr ? buffer->ComputeCommandEncoder() : nullptr);
    InvalidateState();
    m_CurrentComputeProgram = static_cast<MetalComputeProgram*>(handle);
    // A new encoder starts with no pipeline, so even the pipeline used last has to be set again.
    m_LastComputePipeline = nullptr;
}

// True means that a program is current, not that its pipeline reached an encoder: with no encoder
// open the pipeline is left unset and the result is still true.
bool GfxDeviceMetal::ApplyComputePipeline()
{
    if (m_CurrentComputeProgram == nullptr)
        return false;
    if (m_Context.GetCommandBuffer() == nullptr)
    {
        m_Context.CreateCommandBuffer();
        m_ForceBufferRebind = true;
    }
    MTLComputeCommandEncoder* encoder = m_Context.GetComputeEncoder();
    MTLComputePipelineState* pipeline = m_CurrentComputeProgram->pipeline.Get();
    if (encoder != nullptr && pipeline != m_LastComputePipeline)
    {
        encoder->SetComputePipelineState(pipeline);
        m_LastComputePipeline = pipeline;
    }
    return true;
}

// Works in two passes: all buffers are registered first, then filled. A write lays out the block
// from the records known so far, so adding a buffer after it would force another layout in other
// memory and leave the first values behind.
void GfxDeviceMetal::UpdateComputeConstantBuffers(int count, const ComputeConstantBufferHandle*, const uint32_t* bindPoints,
    const uint32_t* sizes, const uint8_t* data)
{
    if (count <= 0 || bindPoints == nullptr || sizes == nullptr)
        return;
    MetalConstantBufferState& constants = *m_Constants;
    bool added = false;
    for (int i = 0; i < count; ++i)
    {
        if (int32_t(bindPoints[i]) < 0)
            continue;
        // The records are reset at the first buffer in use, so a call whose bind points are all
        // negative leaves the current records alone.
        if (!added)
            constants.ResetRecords();
        added = true;
        // The key has the size in its high half and the position in the list in its low half, so
        // two buffers of equal size stay apart: 64 bytes at position 2 gives 0x0000004000000002.
        // The second pass builds the same key to find the record. Stage 0 is the compute stage.
        constants.AddBuffer((uint64_t(sizes[i]) << 32) | uint32_t(i), sizes[i], false, 0, int32_t(bindPoints[i]));
    }
    if (!added)
        return;
    uint32_t offset = 0;
    for (int i = 0; i < count; ++i)
    {
        if (int32_t(bindPoints[i]) >= 0 && data != nullptr)
        {
            const int record = constants.FindBuffer((uint64_t(sizes[i]) << 32) | uint32_t(i));
            if (record >= 0)
                constants.WriteConstants(record, 0, data + offset, sizes[i]);
        }
        // The data holds the bytes of unbound buffers too, so the offset advances for them as
        // well. With sizes 16, 32 and 16 and the second unbound, the third is read at 48.
        offset += sizes[i];
    }
    constants.BindAll();
}

// The resources of the next dispatch: sampled textures (texture index in the low half of the unit,
// sampler index in the high half, -1 there for none), read buffers, and random-write textures
// (negative binding words) or buffers, which make later CPU reads wait for this command buffer.
// Separate sampler bindings are not used: a texture carries its sampler.
void GfxDeviceMetal::UpdateComputeResources(const ComputeTextureBinding* textures, int textureCount, const ComputeSamplerBinding*, int,
    const ComputeBufferBinding* buffers, int bufferCount, const ComputeRandomWriteBinding* randomWriteTargets, int randomWriteCount)
{
    if (!ApplyComputePipeline())
        return;
    for (int i = 0; textures != nullptr && i < textureCount; ++i)
    {
        if (!textures[i].texture.IsValid())
            continue;
        GfxTextureParam binding;
        binding.textureID = textures[i].texture;
        // A unit of 0x00020003 gives texture 3 and sampler 2; 0xFFFF0003 gives texture 3 and
        // sampler -1, because the 16-bit cast keeps the sign.
        binding.bindPoint = int(uint32_t(textures[i].unit) & 0xFFFFu);
        binding.samplerBindPoint = int(int16_t(uint32_t(textures[i].unit) >> 16));
        SetTextures(MetalTextureBindings::kStageCompute, 1, &binding);
    }
    for (int i = 0; buffers != nullptr && i < bufferCount; ++i)
        if (buffers[i].buffer != nullptr)
            BindComputeBuffer(buffers[i].buffer->GetDesc().computeBufferID, buffers[i].binding, false);
    for (int i = 0; randomWriteTargets != nullptr && i < randomWriteCount; ++i)
    {
        const ComputeRandomWriteBinding& target = randomWriteTargets[i];
        if (target.binding < 0)
        {
            GfxTextureParam binding;
            binding.textureID = target.texture;
            // Clearing the top bit leaves the index: 0x80000001 binds the texture at 1. A buffer's
            // binding is not negative and is used as it is.
            binding.bindPoint = int(uint32_t(target.binding) & 0x7FFFFFFFu);
            binding.samplerBindPoint = -1;
            SetTextures(MetalTextureBindings::kStageCompute, 1, &binding);
        }
        else if (target.buffer != nullptr)
            BindComputeBuffer(target.buffer->GetDesc().computeBufferID, target.binding, true);
    }
}

// The counts are threadgroups, not threads: 4 x 4 x 1 groups of an 8 x 8 x 1 program run 32 x 32
// threads. The encoder is ended even if nothing was dispatched, but a null handle returns before
// that.
void GfxDeviceMetal::DispatchComputeProgram(ComputeProgramHandle handle, uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ)
{
    if (handle == nullptr)
        return;
    const MetalComputeProgram* program = static_cast<const MetalComputeProgram*>(handle);
    if (m_CurrentComputeProgram == program)
        ApplyComputePipeline();
    if (MTLComputeCommandEncoder* encoder = m_Context.GetComputeEncoder())
        encoder->DispatchThreadgroups(groupsX, groupsY, groupsZ, program->threadsX, program->threadsY, program->threadsZ);
    m_Context.EndComputeEncoder();
}

void GfxDeviceMetal::DispatchComputeProgramIndirect(ComputeProgramHandle handle, GfxBuffer* argumentBuffer, uint32_t offset)
{
    if (handle == nullptr)
        return;
    const MetalComputeProgram* program = static_cast<const MetalComputeProgram*>(handle);
    if (m_CurrentComputeProgram == program)
        ApplyComputePipeline();
    BufferMetal* arguments = static_cast<BufferMetal*>(argumentBuffer);
    MTLComputeCommandEncoder* encoder = m_Context.GetComputeEncoder();
    if (arguments != nullptr && arguments->GetMTLBuffer() != nullptr && encoder != nullptr)
    {
        ScratchAllocation& range = arguments->GetRange();
        range.frame = gMetalFrameIndex.load(std::memory_order_acquire);
        // The buffer's counter lies before its data, so the caller's offset counts from behind it.
        // A range at 256 with a 16-byte counter and offset 12 reads at 284, and the three 32-bit
        // counts need the buffer to reach 296.
        const uint64_t at = uint64_t(range.offset) + arguments->GetCounterSize() + offset;
        if (at + 12 > range.buffer->Length())
            ErrorString(Format("Metal: indirect dispatch arguments at offset %u pass the buffer", offset));
        else if (GetGraphicsCaps().metal.hasGPUIndirectArgs)
            encoder->DispatchThreadgroupsWithIndirectBuffer(range.buffer.Get(), at, program->threadsX, program->threadsY, program->threadsZ);
        else
        {
            // Without indirect support the CPU reads the counts now, while encoding, so they have
            // to be in the buffer's memory already.
            uint32_t groups[3];
            std::memcpy(groups, static_cast<const uint8_t*>(range.buffer->Contents()) + at, sizeof(groups));
            encoder->DispatchThreadgroups(groups[0], groups[1], groups[2], program->threadsX, program->threadsY, program->threadsZ);
        }
    }
    m_Context.EndComputeEncoder();
}

// Copies the 4-byte counter at the start of the source's range into the destination's data, at an
// offset counted from behind the destination's own counter. The copy is encoded for the GPU, so
// the CPU sees the value only once the command buffer has completed.
void GfxDeviceMetal::CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t offset)
{
    BufferMetal* from = static_cast<BufferMetal*>(source);
    BufferMetal* to = static_cast<BufferMetal*>(destination);
    if (from == nullptr || to == nullptr || from->GetMTLBuffer() == nullptr || to->GetMTLBuffer() == nullptr)
        return;
    EndCurrentRenderPass(true);
    const uint64_t at = uint64_t(offset) + to->GetCounterSize() + to->GetRange().offset;
    if (at + 4 > to->GetMTLBuffer()->Length())
    {
        ErrorString(Format("Metal: CopyComputeBufferCount offset %u passes the destination buffer", offset));
        return;
    }
    if (NSRef<MTLBlitCommandEncoder> blit = m_Context.NewBlitEncoder())
    {
        blit->CopyFromBuffer(from->GetMTLBuffer(), from->GetRange().offset, to->GetMTLBuffer(), at, 4);
        blit->EndEncoding();
    }
    // Marked as written, so that a CPU read of the destination waits for this command buffer.
    to->MarkBound(m_Context.GetCommandBuffer(), true);
}

// The binding starts at the buffer's range, so a counter, if there is one, comes first in what the
// kernel sees. The range is stamped with the current frame because this frame's commands use it.
// An unknown id, or a buffer without Metal storage, is skipped silently.
void GfxDeviceMetal::BindComputeBuffer(ComputeBufferID id, int index, bool written)
{
    auto it = m_ComputeBuffers.find(id);
    if (it == m_ComputeBuffers.end() || it->second == nullptr || it->second->GetMTLBuffer() == nullptr)
        return;
    BufferMetal* buffer = it->second;
    buffer->GetRange().frame = gMetalFrameIndex.load(std::memory_order_acquire);
    SetStageBuffer(0, nullptr, buffer->GetMTLBuffer(), buffer->GetRange().offset, index);
    buffer->MarkBound(m_Context.GetCommandBuffer(), written);
}
