// The lazy memory barriers, the random-write targets, compute-buffer binding with the emulated
// append/consume counters, and the compute buffers' data.
#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GLES/BufferPoolGLES.h"
#include "Runtime/GfxDevice/GLES/BuffersGLES.h"
#include "Runtime/GfxDevice/GLES/ComputeGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/TranslationTablesGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"

// The counter starts above the issue stamps, which start at 0. A write time of 0 therefore never
// asks for a barrier, because every stamp is already at least 0.
void BarrierTrackerGLES::Reset()
{
    m_WriteCounter = 1;
    std::fill(std::begin(m_Issued), std::end(m_Issued), 0);
    m_Pending = 0;
    m_Mask = kBarrierMaskDrawGLES;
}

// Issues one kind of barrier at once if the write is newer than the last barrier of that kind.
// With a stamp of 3, a write time of 3 returns early and a write time of 4 issues. Kinds outside
// the table are ignored.
void BarrierTrackerGLES::IssueIfWritten(GLWrapperGLES& wrapper, uint64_t writeTime, int kind)
{
    if (kind < 0 || kind >= kBarrierKindCount || m_Issued[kind] >= writeTime)
        return;
    if (wrapper.gl.glMemoryBarrier != nullptr)
        wrapper.gl.glMemoryBarrier(GetBarrierBitGLES(kind));
    // The stamp takes the current counter before it advances, so writes stamped afterwards compare
    // as newer. This bookkeeping runs even when the GL entry point is absent.
    m_Issued[kind] = m_WriteCounter++;
    m_Pending &= ~GetBarrierBitGLES(kind);
}

// Issues the pending barriers in one GL call, limited to the kinds in the current mask. Bits
// outside the mask stay pending for a later call with another mask.
void BarrierTrackerGLES::IssuePending(GLWrapperGLES& wrapper)
{
    const uint32_t bits = m_Pending & m_Mask;
    if (wrapper.gl.glMemoryBarrier != nullptr)
        wrapper.gl.glMemoryBarrier(bits);
    // Each issued kind is stamped with the current counter, which does not advance here, unlike in
    // the single-kind path.
    for (int kind = 0; kind < kBarrierKindCount; ++kind)
        if ((bits & GetBarrierBitGLES(kind)) != 0)
            m_Issued[kind] = m_WriteCounter;
    m_Pending &= ~bits;
}

void GfxDeviceGLES::IssueBarrierIfWritten(uint64_t writeTime, int kind)
{
    m_Compute.barriers.IssueIfWritten(m_Wrapper, writeTime, kind);
}


// ---- random-write targets ----

namespace BarriersGLESLocal
{
bool RandomWriteIndexFits(int index)
{
    // The unsigned casts fold both bounds into one comparison: an index of -1 becomes 4294967295
    // and fails like one that is too large.
    if (static_cast<unsigned>(index) < static_cast<unsigned>(ComputeStateGLES::kRandomWriteSlots))
        return true;
    ReportLogMessage("Random write target index out of bounds", 0, __FILE__, __LINE__, kLogModeWarning);
    return false;
}

// Tells whether a buffer can also supply indirect draw or dispatch arguments, in which case a read
// of it needs the command barrier besides the shader storage one.
bool UsableAsIndirectArguments(const GfxBuffer& buffer)
{
    return (buffer.GetDesc().target & kGfxBufferTargetIndirectArgs) != 0;
}
} // namespace BarriersGLESLocal

void GfxDeviceGLES::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    if (!BarriersGLESLocal::RandomWriteIndexFits(index))
        return;
    // The highest index only grows until the targets are cleared. The loops over the slots stop at
    // it, so it must cover each slot that was set.
    m_Compute.randomWriteHighest = std::max(m_Compute.randomWriteHighest, index);
    m_Compute.randomWrites[index].texture = texture;
    m_Compute.randomWrites[index].buffer = nullptr;
}

void GfxDeviceGLES::SetRandomWriteTargetBuffer(int index, GfxBuffer* buffer)
{
    if (!BarriersGLESLocal::RandomWriteIndexFits(index))
        return;
    m_Compute.randomWriteHighest = std::max(m_Compute.randomWriteHighest, index);
    m_Compute.randomWrites[index].buffer = buffer;
    // A slot holds either a texture or a buffer. The draw-time binding looks at the texture first,
    // so one left here would hide the new buffer.
    m_Compute.randomWrites[index].texture = TextureID();
}

void GfxDeviceGLES::ClearRandomWriteTargets()
{
    for (int i = 0; i <= m_Compute.randomWriteHighest && i < ComputeStateGLES::kRandomWriteSlots; ++i)
        m_Compute.randomWrites[i] = ComputeStateGLES::RandomWriteSlot();
    // -1 marks the empty set: the slot loops then run zero times and no target counts as active.
    m_Compute.randomWriteHighest = -1;
}

// True from the first accepted set call until the targets are cleared, even if a slot was
// meanwhile given an empty texture or a null buffer.
bool GfxDeviceGLES::HasActiveRandomWriteTarget() const
{
    return m_Compute.randomWriteHighest != -1;
}

void GfxDeviceGLES::BindRandomWriteTargetsForDraw()
{
    // A slot's index is its image unit or storage-buffer binding.
    for (int i = 0; i <= m_Compute.randomWriteHighest && i < ComputeStateGLES::kRandomWriteSlots; ++i)
    {
        const ComputeStateGLES::RandomWriteSlot& slot = m_Compute.randomWrites[i];
        if (slot.texture.IsValid())
            BindImage(slot.texture, i);
        else if (slot.buffer != nullptr)
            BindComputeBuffer(slot.buffer, i, kNoComputeCounter, false, true);
    }
}

// ---- images and compute buffers ----

void GfxDeviceGLES::MarkTextureRead(const TextureGLES& texture)
{
    // The barrier is only marked, not issued on the spot, so that several reads can share one GL
    // call.
    m_Compute.barriers.MarkIfWritten(texture.lastWrite, kBarrierTextureFetch);
}

// Binds mip level 0 of a texture, with all its layers, as a write-only image and records the
// write. Without a GL texture or the entry point it returns and leaves the unit as it was.
void GfxDeviceGLES::BindImage(TextureID texture, int unit)
{
    TextureGLES* record = texture.IsValid() ? FindTextureGLES(texture) : nullptr;
    if (record == nullptr || record->name == 0 || m_Wrapper.gl.glBindImageTexture == nullptr)
        return;
    GLuint name = record->name;
    GLenum format = record->internalFormat != 0 ? record->internalFormat : m_Wrapper.GetTranslationTables().GetFormat(record->format).internalFormat;
    // Images cannot be sRGB: such a texture is bound through a linear view.
    if (format == GL_SRGB8 || format == GL_SRGB8_ALPHA8)
    {
        const GLenum linear = format == GL_SRGB8 ? GL_RGB8 : GL_RGBA8;
        // The view is made once and kept in the record. It shares the texture's storage, so image
        // writes land in the original. GL accepts only a texture with immutable storage here, and
        // at least one layer, hence the minimum of 1 for the depth.
        if (record->secondaryName == 0)
        {
            if (!GetGraphicsCaps().gles.hasTextureView || m_Wrapper.gl.glTextureView == nullptr)
                return;
            record->secondaryName = m_Wrapper.GenTexture();
            m_Wrapper.gl.glTextureView(record->secondaryName, record->target, record->name, linear, 0, static_cast<GLuint>(record->mipCount), 0,
                static_cast<GLuint>(std::max(record->depth, 1)));
        }
        name = record->secondaryName;
        format = linear;
    }
    // This must come before the new stamp, or the mark would compare against the write about to
    // happen instead of the earlier one.
    m_Compute.barriers.MarkIfWritten(record->lastWrite, kBarrierShaderImageAccess);
    // The stamp lies one ahead of the counter because the write happens in the coming draw or
    // dispatch. With the counter at 5 the write gets 6; pending barriers issued before the draw
    // are stamped 5, so a later read still sees the write as uncovered.
    record->lastWrite = m_Compute.barriers.GetWriteCounter() + 1;
    m_Wrapper.gl.glBindImageTexture(static_cast<GLuint>(unit), name, 0, GL_TRUE, 0, GL_WRITE_ONLY, format);
}

// Binds a buffer's storage for shader access, records which barriers its earlier writes need, and
// then binds its counter. A null buffer, or one without a data buffer, is skipped whole, counter
// included.
void GfxDeviceGLES::BindComputeBuffer(GfxBuffer* buffer, int32_t binding, int64_t counter, bool read, bool written)
{
    if (buffer == nullptr)
        return;
    BufferGLES& gles = *static_cast<BufferGLES*>(buffer);
    DataBufferGLES* data = gles.GetDataBuffer();
    if (data == nullptr)
        return;
    BarrierTrackerGLES& barriers = m_Compute.barriers;
    const uint32_t word = static_cast<uint32_t>(binding);
    // This value means no binding point, though the read, write and counter tracking below still
    // runs. It has to be tested first, since its bit 30 would otherwise select the image path.
    if (binding != 0x7FFFFFFF)
    {
        // The two top bits ask for access through a buffer texture. Bit 31 selects a sampled
        // texture, so 0x80000003 is texture unit 3; bit 30 alone selects an image, so 0x40000002
        // is image unit 2.
        if ((word & 0xC0000000u) != 0 && GetGraphicsCaps().gles.hasTextureBuffer)
        {
            // The buffer texture is created on the first such binding and kept with the buffer
            // until the buffer is forgotten.
            if (!gles.compute.textureView.IsValid())
            {
                gles.compute.textureView = CreateTextureID();
                TextureGLES* view = FindOrCreateTextureGLES(gles.compute.textureView);
                if (view != nullptr)
                {
                    view->name = m_Wrapper.GenTexture();
                    view->target = GL_TEXTURE_BUFFER;
                    view->format = 49;
                    m_Wrapper.SetTextureBuffer(view->name, 49, data->GetName());
                }
            }
            TextureGLES* view = FindTextureGLES(gles.compute.textureView);
            if (view != nullptr)
            {
                // The view has a texture record of its own, so it takes over the buffer's write
                // time; the image path reads that time to decide on its barrier.
                view->lastWrite = gles.compute.lastWrite;
                if ((word & 0x80000000u) != 0)
                {
                    barriers.MarkIfWritten(gles.compute.lastWrite, kBarrierTextureFetch);
                    m_State.BindTexture(view->name, GL_TEXTURE_BUFFER, static_cast<int>(word & 0xFFFFu), -1);
                }
                else
                    BindImage(gles.compute.textureView, static_cast<int>(word & 0x3FFFFFFFu));
            }
        }
        else
            m_Wrapper.BindShaderStorageBuffer(binding, data->GetName());
    }
    // Reads are handled before writes so that the marks see the previous write time, which the
    // block for writes replaces.
    if (read)
    {
        data->MarkUsed();
        barriers.MarkIfWritten(gles.compute.lastWrite, kBarrierShaderStorage);
        if (BarriersGLESLocal::UsableAsIndirectArguments(*buffer))
            barriers.MarkIfWritten(gles.compute.lastWrite, kBarrierCommand);
    }
    if (written)
    {
        gles.compute.lastWrite = barriers.GetWriteCounter() + 1;
        data->MarkWritten();
    }
    BindComputeCounter(gles, counter);
}

// Gives the buffer a slot in the one counter buffer that all append/consume counters share. The
// low half of the packed value is the binding index and the high half a byte offset:
// 0x0000000800000001 means binding 1, offset 8, slot 2. A negative half, or a slot past the table,
// binds nothing.
void GfxDeviceGLES::BindComputeCounter(BufferGLES& buffer, int64_t counter)
{
    const int32_t bindingIndex = static_cast<int32_t>(static_cast<uint64_t>(counter) & 0xFFFFFFFFu);
    const int32_t offset = static_cast<int32_t>(static_cast<uint64_t>(counter) >> 32);
    if (bindingIndex < 0 || offset < 0)
        return;
    const int slot = offset / 4;
    if (slot >= ComputeStateGLES::kCounterSlots)
        return;
    BarrierTrackerGLES& barriers = m_Compute.barriers;
    // Acquired on the first counter binding, with four bytes per slot, and kept until the compute
    // resources are released.
    if (m_Compute.counterBuffer == nullptr)
        m_Compute.counterBuffer = DataBufferPoolGLES::Get().Acquire(ComputeStateGLES::kCounterSlots * 4, kDataBufferDeviceCounter, true);
    DataBufferGLES& shared = *m_Compute.counterBuffer;
    // The previous owner must be evicted before the new value is loaded, because the load
    // overwrites the only current copy of its counter.
    BufferGLES* owner = m_Compute.counterOwners[slot];
    if (owner != nullptr && owner != &buffer)
    {
        // Save the other buffer's value into its own counter storage.
        barriers.IssueIfWritten(m_Wrapper, owner->compute.lastCounterWrite, kBarrierAtomicCounter);
        if (owner->GetCounterBuffer() != nullptr)
            owner->GetCounterBuffer()->CopyFrom(shared, static_cast<uint64_t>(slot) * 4, 0, 4);
        owner->compute.counterSlot = -1;
        m_Compute.counterOwners[slot] = nullptr;
    }
    // Loads the counter when the slot is not yet this buffer's. If the buffer still owns another
    // slot, the live value is there and is moved: from slot 1 to slot 3, bytes 4 to 7 go to bytes
    // 12 to 15. Otherwise the value comes from the buffer's own counter storage. The two slots
    // always differ here, so the copy within one buffer cannot overlap.
    if (m_Compute.counterOwners[slot] != &buffer)
    {
        barriers.IssueIfWritten(m_Wrapper, buffer.compute.lastCounterWrite, kBarrierAtomicCounter);
        const int previous = buffer.compute.counterSlot;
        if (previous >= 0 && m_Compute.counterOwners[previous] == &buffer)
        {
            shared.CopyFrom(shared, static_cast<uint64_t>(previous) * 4, static_cast<uint64_t>(slot) * 4, 4);
            m_Compute.counterOwners[previous] = nullptr;
        }
        else if (buffer.GetCounterBuffer() != nullptr)
            shared.CopyFrom(*buffer.GetCounterBuffer(), 0, static_cast<uint64_t>(slot) * 4, 4);
    }
    else
        barriers.MarkIfWritten(buffer.compute.lastCounterWrite, kBarrierAtomicCounter);
    buffer.compute.lastCounterWrite = barriers.GetWriteCounter();
    buffer.compute.counterSlot = slot;
    buffer.compute.counterBinding = bindingIndex;
    m_Compute.counterOwners[slot] = &buffer;
    m_Wrapper.BindAtomicCounterBuffer(bindingIndex, shared.GetName());
}

// Removes the device's pointers to a buffer, which would dangle once it is deleted. The buffer
// must not be null and must still exist, as its texture view is read and deleted here. A live
// counter value is not saved back.
void GfxDeviceGLES::ForgetComputeBuffer(GfxBuffer* buffer)
{
    for (int i = 0; i <= m_Compute.randomWriteHighest && i < ComputeStateGLES::kRandomWriteSlots; ++i)
        if (m_Compute.randomWrites[i].buffer == buffer)
            m_Compute.randomWrites[i].buffer = nullptr;
    for (BufferGLES*& owner : m_Compute.counterOwners)
        if (owner == buffer)
            owner = nullptr;
    BufferGLES& gles = *static_cast<BufferGLES*>(buffer);
    if (gles.compute.textureView.IsValid())
    {
        DeleteTexture(gles.compute.textureView);
        gles.compute.textureView = TextureID();
    }
}

void GfxDeviceGLES::ReleaseComputeResources()
{
    if (m_Compute.counterBuffer != nullptr)
        m_Compute.counterBuffer->Release();
    m_Compute.counterBuffer = nullptr;
    // Buffers may keep their old slot number, but the code here trusts it only when the owner
    // table agrees, so emptying the table makes those numbers void.
    std::fill(std::begin(m_Compute.counterOwners), std::end(m_Compute.counterOwners), nullptr);
    for (auto& [handle, buffer] : m_Compute.constantBuffers)
        buffer->Release();
    m_Compute.constantBuffers.clear();
}

// ---- compute buffer data ----

void GfxDeviceGLES::SetComputeBufferData(GfxBuffer* buffer, const void* data, size_t size, size_t offset)
{
    if (buffer == nullptr || data == nullptr)
        return;
    BufferGLES& gles = *static_cast<BufferGLES*>(buffer);
    if (gles.GetDataBuffer() == nullptr)
        return;
    const size_t total = buffer->GetDesc().size;
    // Zero stands for the whole buffer and therefore works only with offset 0: with 256 bytes and
    // offset 16, the size becomes 256, exceeds the remaining 240 and is rejected.
    if (size == 0)
        size = total;
    // The offset is tested first so that the subtraction cannot wrap, and no sum of offset and
    // size is formed that could overflow.
    if (offset > total || size > total - offset)
    {
        ErrorString("SetComputeBufferData: the range lies outside the buffer");
        return;
    }
    BarrierTrackerGLES& barriers = m_Compute.barriers;
    // Issued at once rather than marked, because the upload follows directly and must be ordered
    // after earlier shader writes.
    barriers.IssueIfWritten(m_Wrapper, gles.compute.lastWrite, kBarrierBufferUpdate);
    gles.Reallocate(BufferGLES::kSlotData, total, gles.GetDataUsage());
    // Fetched only after the reallocation, so that the upload goes to the storage now in place.
    DataBufferGLES* storage = gles.GetDataBuffer();
    if (storage == nullptr)
        return;
    storage->EnsureStorage(total);
    storage->Upload(offset, size, data);
    // The upload counts as a write as well, so later uses compare their barriers against it.
    gles.compute.lastWrite = barriers.GetWriteCounter();
    barriers.MarkIfWritten(gles.compute.lastWrite, kBarrierBufferUpdate);
}

void GfxDeviceGLES::GetComputeBufferData(GfxBuffer* buffer, void* destination, size_t size, size_t offset)
{
    if (buffer == nullptr || destination == nullptr)
        return;
    BufferGLES& gles = *static_cast<BufferGLES*>(buffer);
    DataBufferGLES* storage = gles.GetDataBuffer();
    if (storage == nullptr)
        return;
    const size_t total = buffer->GetDesc().size;
    if (size == 0)
        size = total;
    if (offset > total || size > total - offset)
    {
        ErrorString("GetComputeBufferData: the range lies outside the buffer");
        return;
    }
    // The barrier has to precede the map, or the copy could miss data that shaders wrote. If
    // mapping fails, the destination is left untouched.
    m_Compute.barriers.IssueIfWritten(m_Wrapper, gles.compute.lastWrite, kBarrierBufferUpdate);
    const void* mapped = storage->Map(offset, size, GL_MAP_READ_BIT);
    if (mapped == nullptr)
        return;
    std::memcpy(destination, mapped, size);
    storage->Unmap();
}

// Writes the value to the buffer's own counter storage and, while the buffer owns a slot, to the
// shared buffer too. The slot is the live copy then; the own storage is what a later binding loads
// from.
void GfxDeviceGLES::SetComputeBufferCounterValue(GfxBuffer* buffer, uint32_t value)
{
    if (buffer == nullptr)
        return;
    BufferGLES& gles = *static_cast<BufferGLES*>(buffer);
    if (gles.GetCounterBuffer() != nullptr)
        gles.GetCounterBuffer()->Upload(0, 4, &value);
    const int slot = gles.compute.counterSlot;
    if (slot >= 0 && m_Compute.counterOwners[slot] == &gles && m_Compute.counterBuffer != nullptr)
        m_Compute.counterBuffer->Upload(static_cast<uint64_t>(slot) * 4, 4, &value);
}

void GfxDeviceGLES::CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t offset)
{
    if (source == nullptr || destination == nullptr || m_Compute.counterBuffer == nullptr)
        return;
    BufferGLES& from = *static_cast<BufferGLES*>(source);
    BufferGLES& to = *static_cast<BufferGLES*>(destination);
    // A negative binding means the source has no bound counter to copy.
    if (from.compute.counterBinding < 0 || to.GetDataBuffer() == nullptr)
        return;
    // Widened to 64 bits before adding: offset 0xFFFFFFFC plus 4 would wrap to 0 in 32 bits and
    // pass the test.
    if (static_cast<uint64_t>(offset) + 4 > destination->GetDesc().size)
    {
        ErrorString("CopyComputeBufferCount: the destination offset lies outside the buffer");
        return;
    }
    BarrierTrackerGLES& barriers = m_Compute.barriers;
    barriers.IssueIfWritten(m_Wrapper, from.compute.lastWrite, kBarrierBufferUpdate);
    barriers.IssueIfWritten(m_Wrapper, from.compute.lastCounterWrite, kBarrierAtomicCounter);
    barriers.IssueIfWritten(m_Wrapper, to.compute.lastWrite, kBarrierBufferUpdate);
    // The current count is in the shared slot while the source owns it, and in the source's own
    // counter storage after another buffer took the slot.
    const int slot = from.compute.counterSlot;
    if (slot >= 0 && m_Compute.counterOwners[slot] == &from)
        to.GetDataBuffer()->CopyFrom(*m_Compute.counterBuffer, static_cast<uint64_t>(slot) * 4, offset, 4);
    else if (from.GetCounterBuffer() != nullptr)
        to.GetDataBuffer()->CopyFrom(*from.GetCounterBuffer(), 0, offset, 4);
}
