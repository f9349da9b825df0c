// The render thread's commands that do more than call the real device: display-list replay with
// its patches, the threaded dynamic vertex buffer's fill and draw, shader binding with the values
// the client prepared, and the references and resource uses that the client handed over and the
// render thread drops after the call.
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/Threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDynamicVBO.h"
#include "Runtime/GfxDevice/Threaded/ThreadedProxies.h"
#include "Runtime/Graphics/GPUResourceUse.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/ComputeShaderTypes.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

namespace GfxDeviceWorkerExecDetail
{
// A count the client never writes above the tables' size: refused again here, and the record
// is still consumed so that the stream stays in step.
bool ComputeCountFits(uint32_t id, uint32_t count)
{
    // A count equal to the limit passes, because the callers' tables have exactly that many
    // elements and the last index used is count - 1.
    if (count <= uint32_t(kGfxMaxComputeConstantBuffersPerCall))
        return true;
    ErrorString(Format("Gfx command %u: %u constant buffers are more than %d; the command is skipped", id, count,
        kGfxMaxComputeConstantBuffersPerCall));
    return false;
}

// One group of a compute binding record: every element is read (the stream stays in step), and
// kept only while the count fits the table.
template <typename T, int N>
bool ReadComputeGroup(ThreadedStreamBuffer& stream, const char* name, T (&table)[N], uint32_t& count)
{
    // The count goes back to the caller even when it exceeds N, so the return value has to be
    // tested before the count is used as a bound for the table.
    count = GfxCommandStream::ReadValue<uint32_t>(stream);
    const bool fits = count <= uint32_t(N);
    for (uint32_t i = 0; i < count; ++i)
    {
        const T value = GfxCommandStream::ReadValue<T>(stream);
        if (fits)
            table[i] = value;
    }
    if (!fits)
        ErrorString(Format("Gfx command %u: %u compute %s are more than %d; the command is skipped", uint32_t(kGfxCmd_UpdateComputeResources),
            count, name, N));
    return fits;
}
} // namespace GfxDeviceWorkerExecDetail

// RunDisplayList raises the depth for as long as it replays, so a recorded command that gets here
// posts nothing. A semaphore keeps its signals, and one without a matching wait would let a later
// wait return too early.
void GfxDeviceWorker::SignalCallDone()
{
    if (m_DisplayListDepth == 0)
        m_CallDoneSemaphore.Signal();
}

// Replays the list's own bytes through RunCommand, with a second stream laid over them. The stream
// that was active is kept in a local, so a list called from inside another one returns to the
// outer list's stream, and the depth counts how many replays are open.
void GfxDeviceWorker::RunDisplayList(ThreadedDisplayList& list)
{
    ThreadedStreamBuffer stream(list.GetData(), static_cast<uint32_t>(list.GetDataSize()));
    ThreadedStreamBuffer* previous = m_ActiveStream;
    // This points at a local of the function, so the earlier pointer must be put back before
    // returning.
    m_ActiveStream = &stream;
    ++m_DisplayListDepth;
    // The loop has no other end than RunCommand returning true, so the recorded data has to
    // contain a command that makes it do so.
    while (!RunCommand(stream))
    {
    }
    --m_DisplayListDepth;
    m_ActiveStream = previous;
}

// Reads a block written as a 32-bit byte size followed by pieces of at most kStreamChunkSize
// bytes. The size in the stream decides how much is consumed, and capacity only limits what is
// copied. With a null destination, or with more data than capacity, the remaining bytes are still
// read, so the next command starts at the right place.
void GfxDeviceWorker::ReadStreamedBlock(ThreadedStreamBuffer& stream, void* destination, size_t capacity)
{
    const uint32_t size = GfxCommandStream::ReadValue<uint32_t>(stream);
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (uint32_t offset = 0; offset < size; offset += GfxCommandStream::kStreamChunkSize)
    {
        // Only the last piece can be shorter than kStreamChunkSize.
        const uint32_t piece = size - offset < GfxCommandStream::kStreamChunkSize ? size - offset : GfxCommandStream::kStreamChunkSize;
        // Pieces occupy whole 4-byte words: 10 bytes of data take (10 + 3) & ~3 = 12 in the
        // stream. The writer has to pad in the same way.
        const void* p = stream.ReserveRead((piece + 3u) & ~3u, 4);
        // The test of offset against capacity also protects the unsigned subtraction in the copy,
        // which would wrap to a huge length once offset had passed capacity.
        if (p != nullptr && out != nullptr && offset < capacity)
            std::memcpy(out + offset, p, capacity - offset < piece ? capacity - offset : piece);
        // Each piece is free again at once, so a chunk larger than the ring still passes.
        if (stream.GetMode() == ThreadedStreamBuffer::kModeThreaded)
            Publish(stream);
        else
            stream.MarkReadSafePoint();
    }
}

// Runs one command and returns true once its record has been consumed, including when the device
// call itself was skipped. An id without a case returns false with nothing read, so the caller
// still finds the record untouched. Each case must read the same fields, in the same order and
// under the same conditions, as they were written, since one word too many or too few shifts every
// later command.
bool GfxDeviceWorker::RunSpecialCommand(uint32_t id, ThreadedStreamBuffer& stream)
{
    using GfxCommandStream::ReadValue;
    GfxDevice& device = *m_Device;
    switch (id)
    {
        case kGfxCmd_SetShadersMainThread:
        {
            const GfxCmdShadersRecord record = ReadValue<GfxCmdShadersRecord>(stream);
            GpuProgram* programs[kGfxShaderStageCount];
            const GpuProgramParameters* parameters[kGfxShaderStageCount];
            // Stays null for a stage that has no program or whose value block is empty.
            const uint8_t* values[kGfxShaderStageCount] = {};
            for (int stage = 0; stage < kGfxShaderStageCount; ++stage)
            {
                programs[stage] = static_cast<GpuProgram*>(const_cast<void*>(record.programs[stage]));
                parameters[stage] = static_cast<const GpuProgramParameters*>(record.parameters[stage]);
                // A stage without a program has no size word in the stream, so it must be left
                // before the read below. Reading one anyway would take the next stage's size.
                if (programs[stage] == nullptr)
                    continue;
                const uint32_t size = ReadValue<uint32_t>(stream);
                // Copied: a later read may wait and publish past these bytes.
                m_ShaderValues[stage].clear();
                if (const uint8_t* p = size > 0 ? static_cast<const uint8_t*>(stream.ReserveRead((size + 3u) & ~3u, 4)) : nullptr)
                    m_ShaderValues[stage].assign(p, p + size);
                stream.MarkReadSafePoint();
                // The pointer leads into m_ShaderValues, a member, so it stays good through the
                // call below and until the next command of this kind refills that stage.
                values[stage] = size > 0 ? m_ShaderValues[stage].data() : nullptr;
            }
            static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(programs, parameters, values);
            device.ClearMatrixChanges();
            return true;
        }
        // Only the pointer travels through the stream here and in the two cases that follow, so
        // the object has to stay alive until this thread reaches the command.
        case kGfxCmd_ReleaseSharedRenderData:
            device.ReleaseSharedMeshData(static_cast<SharedMeshData*>(const_cast<void*>(ReadValue<const void*>(stream))));
            return true;
        case kGfxCmd_ReleaseSharedArrayData:
            device.ReleaseSharedTextureData(static_cast<SharedTextureData*>(const_cast<void*>(ReadValue<const void*>(stream))));
            return true;
        case kGfxCmd_ReleaseAsyncCommandArg:
            device.ReleaseAsyncCommandArg(static_cast<AsyncCommandArg*>(const_cast<void*>(ReadValue<const void*>(stream))));
            return true;
        // Both commands share one record layout, a pointer and a 32-bit value, so they are read
        // together and told apart by id afterwards.
        case kGfxCmd_AddGPUResourceUse:
        case kGfxCmd_RemoveGPUResourceUse:
        {
            void* object = const_cast<void*>(ReadValue<const void*>(stream));
            const uint32_t value = ReadValue<uint32_t>(stream);
            if (id == kGfxCmd_AddGPUResourceUse)
                device.AddGPUResourceUse(object, value);
            else
                device.RemoveGPUResourceUse(object, value);
            // The use the client added (or gave up) goes after the call.
            ReleaseGPUResourceUse(static_cast<GPUResourceUse*>(object));
            Publish(stream);
            return true;
        }
        // Moves a chunk that the client filled into a chunk of the real dynamic vertex buffer. The
        // data arrives through the stream, is copied into the real chunk's memory, and the pair of
        // client and real chunk is noted in m_ChunkMappings, where kGfxCmd_DynamicVBODrawChunk
        // looks it up.
        case kGfxCmd_DynamicVBOReleaseChunk:
        {
            const GfxCmdDynamicVBOChunkRecord r = ReadValue<GfxCmdDynamicVBOChunkRecord>(stream);
            DynamicVBO& real = device.GetDynamicVBO();
            DynamicVBOChunkHandle chunk = r.chunk;
            const bool obtained =
                device.IsValidState() && real.GetChunk(r.vertexStride, r.vertexCount, r.indexStride, r.indexCount, static_cast<int>(r.renderMode), chunk);
            // The handle began as a copy of the client's, so its pointers must not serve as
            // destinations when no real chunk was obtained. With null, ReadStreamedBlock consumes
            // the vertex and index bytes without storing them.
            if (!obtained)
                chunk.vertexPointer = chunk.indexPointer = nullptr;
            // The capacity is multiplied as size_t, and it keeps the copy within the space asked
            // of GetChunk: 100 vertices with a stride of 32 allow 3200 bytes, whatever size the
            // stream announces.
            ReadStreamedBlock(stream, chunk.vertexPointer, size_t(r.vertexCount) * r.vertexStride);
            // The index block is present only when there are indices. Reading one for a count of 0
            // would take the next command's first word as a size.
            if (r.indexCount > 0)
                ReadStreamedBlock(stream, chunk.indexPointer, size_t(r.indexCount) * r.indexStride);
            if (obtained)
            {
                // Comes after both copies, since they write through the chunk's pointers.
                real.ReleaseChunk(chunk, r.vertexCount, r.indexCount);
                // The slot is the id modulo kChunkMappingCount, with the cast keeping a negative
                // id from giving a negative index. Ids that differ by kChunkMappingCount share a
                // slot and the newer one replaces the older, which is why the id and frame are
                // stored for the draw to compare.
                ChunkMapping& mapping = m_ChunkMappings[static_cast<uint32_t>(r.chunk.chunkId) % kChunkMappingCount];
                mapping.clientChunk = r.chunk.chunkId;
                mapping.clientFrame = r.chunk.frame;
                mapping.realChunk = chunk;
            }
            return true;
        }
        case kGfxCmd_DynamicVBODrawChunk:
        {
            const GfxCmdDynamicVBODrawRecord r = ReadValue<GfxCmdDynamicVBODrawRecord>(stream);
            // A negative range count is handled as zero, and the draw then gets a null range
            // pointer.
            const uint32_t count = r.rangeCount > 0 ? static_cast<uint32_t>(r.rangeCount) : 0u;
            // The ranges are not copied, so nothing may release this part of the stream until
            // DrawChunk has returned.
            const DynamicVBOChunkRange* ranges = GfxCommandStream::ReadArray<DynamicVBOChunkRange>(stream, count);
            // The slot may hold another chunk by now, or the same id from another frame. Both the
            // id and the frame have to match before the real chunk is used.
            const ChunkMapping& mapping = m_ChunkMappings[static_cast<uint32_t>(r.chunk.chunkId) % kChunkMappingCount];
            // A chunk whose fill was dropped is not drawn either.
            if (mapping.clientChunk == r.chunk.chunkId && mapping.clientFrame == r.chunk.frame && device.IsValidState())
                device.GetDynamicVBO().DrawChunk(mapping.realChunk, r.requestedChannels, r.availableChannels, RealVertexDeclaration(r.vertexDeclaration),
                    count > 0 ? ranges : nullptr, static_cast<int>(count));
            return true;
        }
        case kGfxCmd_EndAllBufferWriteBatches:
            device.EndGeometryJobFrame();
            return true;
        case kGfxCmd_EndBufferWriteBatch:
            device.EndBufferWriteBatch(ReadValue<uint32_t>(stream));
            return true;
        // Collects the records in m_BatchRecords so that the device gets one contiguous array,
        // with the client's vertex and index buffers exchanged for the real ones. Being a member,
        // the array outlives the call, but the next command of this kind overwrites it.
        case kGfxCmd_BeginBufferWriteBatches:
        {
            const GfxCmdBeginBufferWriteBatchesRecord r = ReadValue<GfxCmdBeginBufferWriteBatchesRecord>(stream);
            m_BatchRecords.clear();
            for (uint32_t i = 0; i < r.count; ++i)
            {
                GeometryJobRecord record = ReadValue<GeometryJobRecord>(stream);
                record.vertexBuffer = RealBuffer(record.vertexBuffer);
                record.indexBuffer = RealBuffer(record.indexBuffer);
                m_BatchRecords.push_back(record);
            }
            device.BeginBufferWriteBatches(r.job, m_BatchRecords.data(), static_cast<int>(m_BatchRecords.size()));
            return true;
        }
        case kGfxCmd_ScheduleBufferWriteJobs:
        {
            // Unlike the batch command above, the job records are not in the stream: the record
            // holds only a pointer and a count, so the array must still exist when this runs.
            const GfxCmdScheduleBufferWriteJobsRecord r = ReadValue<GfxCmdScheduleBufferWriteJobsRecord>(stream);
            DynamicVBOChunkHandle chunk;
            device.ScheduleDynamicVBOGeometryJobs(r.job, r.combine, r.completion, r.userData, r.records, static_cast<int>(r.count), r.topology, &chunk);
            // Draws of the client's chunk draw this one.
            if (!r.chunk.IsEmpty() && !chunk.IsEmpty())
            {
                // Same table and slot rule as in kGfxCmd_DynamicVBOReleaseChunk, so the draw
                // command needs no knowledge of whether jobs or streamed data filled the chunk.
                ChunkMapping& mapping = m_ChunkMappings[static_cast<uint32_t>(r.chunk.chunkId) % kChunkMappingCount];
                mapping.clientChunk = r.chunk.chunkId;
                mapping.clientFrame = r.chunk.frame;
                mapping.realChunk = chunk;
            }
            Publish(stream);
            return true;
        }
        case kGfxCmd_DynamicVBONewFrame:
            device.AdvanceDynamicVBOFrame(ReadValue<uint32_t>(stream));
            return true;
        case kGfxCmd_CallDisplayList:
        {
            ThreadedDisplayList* list = static_cast<ThreadedDisplayList*>(const_cast<void*>(ReadValue<const void*>(stream)));
            // With a null list nothing more is read, because the size of the patch values is known
            // only from the list. A null pointer must therefore be written without values after
            // it.
            if (list == nullptr)
                return true;
            // This size is not in the stream. The writer has to have used the same list's size, or
            // the stream gets out of step.
            const size_t size = list->GetPatchValuesSize();
            if (size > 0)
            {
                // Rounded up to whole words like the other blocks, so 6 bytes of values take 8.
                const void* values = stream.ReserveRead(static_cast<uint32_t>((size + 3u) & ~size_t(3)), 4);
                if (values != nullptr)
                    list->ApplyPatchValues(static_cast<const uint8_t*>(values));
            }
            // A list met inside another is kept by the outer one, which took its reference.
            const bool nested = m_DisplayListDepth > 0;
            // Has to follow ApplyPatchValues, so that the replay runs with this call's values and
            // not those of an earlier one.
            RunDisplayList(*list);
            if (!nested)
                list->Release();
            return true;
        }
        case kGfxCmd_UpdateConstantBuffers:
        {
            const GfxCmdUpdateConstantBuffersRecord r = ReadValue<GfxCmdUpdateConstantBuffersRecord>(stream);
            const uint32_t count = r.count <= 0x0FFFFFFFu ? static_cast<uint32_t>(r.count) : 0u;
            // Copied: the arrays may be waited for, which publishes past the earlier ones.
            dynamic_array<void*> blocks(kMemTempAlloc);
            dynamic_array<ConstantBufferKey> keys(kMemTempAlloc);
            if (void* const* p = GfxCommandStream::ReadArray<void*>(stream, count))
                blocks.assign(p, p + count);
            stream.MarkReadSafePoint();
            if (const ConstantBufferKey* p = GfxCommandStream::ReadArray<ConstantBufferKey>(stream, count))
                keys.assign(p, p + count);
            stream.MarkReadSafePoint();
            // The last of the three arrays can be used in place, since no further read follows
            // that could release it.
            const uint64_t* sizes = GfxCommandStream::ReadArray<uint64_t>(stream, count);
            // The jobs filling the blocks finish before any buffer takes them.
            JobFence fence;
            // The fence is rebuilt from the group pointer and version in the record, as the fence
            // object itself is not sent.
            fence.group = static_cast<JobGroup*>(r.fenceGroup);
            fence.version = r.fenceVersion;
            SyncFence(fence);
            // The loop runs over the blocks rather than the keys, so a block is freed even when
            // its key or the sizes could not be read.
            for (uint32_t i = 0; i < blocks.size(); ++i)
            {
                if (i < keys.size() && sizes != nullptr)
                    device.UpdateConstantBuffer(keys[i], blocks[i], static_cast<size_t>(sizes[i]));
                // Ownership of each block came with the command. The client has to allocate it
                // under kMemTempJobAlloc and must not touch it after sending.
                if (blocks[i] != nullptr)
                    ONDREL_FREE(kMemTempJobAlloc, blocks[i]);
            }
            return true;
        }
        case kGfxCmd_DrawBuffersIndirect:
        {
            const GfxCmdDrawBuffersIndirectRecord r = ReadValue<GfxCmdDrawBuffersIndirectRecord>(stream);
            const uint32_t streamCount = r.streamCount > 0 ? static_cast<uint32_t>(r.streamCount) : 0u;
            // The whole array is read even when it has more entries than the local table. Only the
            // first kGfxMaxDrawStreams of them are translated and passed on.
            const VertexStreamSource* streams = GfxCommandStream::ReadArray<VertexStreamSource>(stream, streamCount);
            VertexStreamSource real[kGfxMaxDrawStreams];
            const uint32_t count = streamCount < uint32_t(kGfxMaxDrawStreams) ? streamCount : uint32_t(kGfxMaxDrawStreams);
            for (uint32_t i = 0; i < count && streams != nullptr; ++i)
                real[i] = VertexStreamSource{GetRealBuffer(streams[i].buffer), streams[i].stride};
            // The index and argument buffers are the client's objects too, as are the vertex
            // streams, so each is translated before the real device sees it.
            device.DrawBuffersIndirect(GetRealBuffer(static_cast<GfxBuffer*>(r.indexBuffer)), real, static_cast<int>(count),
                RealVertexDeclaration(r.vertexDeclaration), r.channelMask, r.topology, GetRealBuffer(static_cast<GfxBuffer*>(r.argumentBuffer)),
                r.argumentOffset);
            Publish(stream);
            return true;
        }
        case kGfxCmd_BeginDynamicBatching:
        {
            const GfxCmdBeginDynamicBatchingRecord r = ReadValue<GfxCmdBeginDynamicBatchingRecord>(stream);
            device.BeginDynamicBatching(r.channelMask, r.drawValue, r.stride, RealVertexDeclaration(r.vertexDeclaration),
                static_cast<uint32_t>(r.vertexCount), static_cast<uint32_t>(r.indexCount), r.topology);
            return true;
        }
        case kGfxCmd_DynamicBatchMesh:
        {
            const GfxCmdDynamicBatchMeshRecord r = ReadValue<GfxCmdDynamicBatchMeshRecord>(stream);
            device.DynamicBatchMesh(r.transformSource, r.vertexData, r.firstVertex, r.vertexCount, r.indexData, r.indexCount, r.channelFlags, r.transform);
            Publish(stream);
            return true;
        }
        case kGfxCmd_EndDynamicBatching:
            device.EndDynamicBatching(ReadValue<uint32_t>(stream));
            return true;
        case kGfxCmd_CreateGPUSkinPoseBuffer:
        {
            ThreadedGPUSkinPoseBuffer* proxy = static_cast<ThreadedGPUSkinPoseBuffer*>(const_cast<void*>(ReadValue<const void*>(stream)));
            // The release store pairs with an acquire load: a thread that reads the pointer that
            // way also sees the pose buffer fully built. With a null proxy no buffer is created,
            // as nothing could hold it.
            if (proxy != nullptr)
                proxy->realPoseBuffer.store(device.CreateGPUSkinPoseBuffer(), std::memory_order_release);
            return true;
        }
        case kGfxCmd_DeleteGPUSkinPoseBuffer:
        {
            ThreadedGPUSkinPoseBuffer* proxy = static_cast<ThreadedGPUSkinPoseBuffer*>(const_cast<void*>(ReadValue<const void*>(stream)));
            if (proxy == nullptr)
                return true;
            // The real buffer can be null if none was stored, and then only the proxy goes.
            if (GPUSkinPoseBuffer* real = proxy->realPoseBuffer.load(std::memory_order_acquire))
                device.DeleteGPUSkinPoseBuffer(real);
            // The proxy is freed here, on the thread that runs the commands, so commands queued
            // ahead of this one can still use it. The client must not use the pointer once it has
            // sent the delete.
            ONDREL_DELETE(proxy, kMemGfxThread);
            return true;
        }
        case kGfxCmd_BeginRenderPass:
        {
            // Rebuilt in arrays of the render thread's own, freed after the call.
            RenderPassSetup setup;
            // The setup is flattened in the stream: the sub-pass count, then for each sub-pass its
            // input indices, colour indices and depth flag, then the attachments and last the
            // depth attachment index. Each array is preceded by its 64-bit length.
            const uint64_t subPassCount = ReadValue<uint64_t>(stream);
            for (uint64_t i = 0; i < subPassCount && i < 0xFFFFu; ++i)
            {
                RenderSubPass subPass;
                // The order in this list is the order in the stream, input attachments before
                // colour attachments. Swapping them would exchange the two sets without any error.
                for (dynamic_array<int32_t>* indices : {&subPass.inputAttachments, &subPass.colorAttachments})
                {
                    const uint64_t length = ReadValue<uint64_t>(stream);
                    const uint32_t n = length <= 0xFFFFu ? static_cast<uint32_t>(length) : 0u;
                    if (const int32_t* p = GfxCommandStream::ReadArray<int32_t>(stream, n))
                        indices->assign(p, p + n);
                    // Comes after the copy, because from here on the space of the indices may be
                    // reused.
                    stream.MarkReadSafePoint();
                }
                subPass.readOnlyDepth = ReadValue<bool>(stream);
                setup.subPasses.push_back(subPass);
            }
            const uint64_t attachmentCount = ReadValue<uint64_t>(stream);
            const uint32_t n = attachmentCount <= 0xFFFFu ? static_cast<uint32_t>(attachmentCount) : 0u;
            if (const RenderPassAttachment* p = GfxCommandStream::ReadArray<RenderPassAttachment>(stream, n))
                setup.attachments.assign(p, p + n);
            stream.MarkReadSafePoint();
            setup.depthAttachmentIndex = ReadValue<int32_t>(stream);
            // Works on this thread's own copy of the setup, and must come before the device is
            // given it.
            TranslateRenderPassAttachments(device, setup);
            device.BeginRenderPass(setup);
            Publish(stream);
            return true;
        }
        case kGfxCmd_NextSubPass:
            device.NextSubPass();
            Publish(stream);
            return true;
        case kGfxCmd_EndRenderPass:
            device.EndRenderPass();
            Publish(stream);
            return true;
        case kGfxCmd_CreateComputeProgram:
        {
            ThreadedComputeProgramHolder* holder = static_cast<ThreadedComputeProgramHolder*>(const_cast<void*>(ReadValue<const void*>(stream)));
            const uint64_t size = ReadValue<uint64_t>(stream);
            const void* code = ReadDataBlock(stream, size, false);
            ComputeProgramHandle program = device.CreateComputeProgram(static_cast<const uint8_t*>(code), static_cast<size_t>(size));
            // The code belongs to the data block, so the block is given up only after the device
            // has built the program from it.
            ReleaseDataBlock(stream);
            if (holder != nullptr)
                holder->realProgram.store(program, std::memory_order_release);
            return true;
        }
        case kGfxCmd_DestroyComputeProgram:
        {
            ThreadedComputeProgramHolder* holder = static_cast<ThreadedComputeProgramHolder*>(const_cast<void*>(ReadValue<const void*>(stream)));
            if (holder == nullptr)
                return true;
            // Null when no program was stored. The device call is then skipped, but the holder is
            // still freed.
            ComputeProgramHandle program = holder->realProgram.load(std::memory_order_acquire);
            if (program != nullptr)
                device.DestroyComputeProgram(program);
            ONDREL_DELETE(holder, kMemGfxThread);
            return true;
        }
        // Creation and destruction have the same record, a count followed by that many holder
        // pointers, so the reading is shared and the paths part at the id check.
        case kGfxCmd_CreateComputeConstantBuffers:
        case kGfxCmd_DestroyComputeConstantBuffers:
        {
            const uint32_t count = ReadValue<uint32_t>(stream);
            const bool fits = GfxDeviceWorkerExecDetail::ComputeCountFits(id, count);
            ThreadedComputeConstantBufferHolder* holders[kGfxMaxComputeConstantBuffersPerCall] = {};
            for (uint32_t i = 0; i < count; ++i)
            {
                void* holder = const_cast<void*>(ReadValue<const void*>(stream));
                if (fits)
                    holders[i] = static_cast<ThreadedComputeConstantBufferHolder*>(holder);
            }
            // Returning is possible only here, after the loop has consumed all the pointers,
            // including those of a refused count.
            if (!fits || count == 0)
                return true;
            ComputeConstantBufferHandle handles[kGfxMaxComputeConstantBuffersPerCall] = {};
            if (id == kGfxCmd_CreateComputeConstantBuffers)
            {
                // The sizes come from the holders and not from the stream, so each holder's size
                // must be set before the command is sent. A null holder keeps its place in the
                // arrays with size 0, so that handles[i] still belongs to holders[i].
                uint32_t sizes[kGfxMaxComputeConstantBuffersPerCall] = {};
                for (uint32_t i = 0; i < count; ++i)
                    sizes[i] = holders[i] != nullptr ? holders[i]->size : 0u;
                device.CreateComputeConstantBuffers(static_cast<int>(count), sizes, handles);
                for (uint32_t i = 0; i < count; ++i)
                    if (holders[i] != nullptr)
                        holders[i]->realBuffer.store(handles[i], std::memory_order_release);
                return true;
            }
            // Packs the handles that exist at the front of the table. With three holders of which
            // the second has no real buffer, handles[0] and handles[1] are filled and live is 2,
            // while all three holders are deleted.
            int live = 0;
            for (uint32_t i = 0; i < count; ++i)
            {
                if (holders[i] == nullptr)
                    continue;
                if (ComputeConstantBufferHandle handle = holders[i]->realBuffer.load(std::memory_order_acquire))
                    handles[live++] = handle;
                ONDREL_DELETE(holders[i], kMemGfxThread);
            }
            if (live > 0)
                device.DestroyComputeConstantBuffers(live, handles);
            return true;
        }
        case kGfxCmd_UpdateComputeConstantBuffers:
        {
            const uint32_t count = ReadValue<uint32_t>(stream);
            ReadValue<uint32_t>(stream); // the dirty mask: every buffer named carries its contents
            const bool fits = GfxDeviceWorkerExecDetail::ComputeCountFits(id, count);
            ComputeConstantBufferHandle handles[kGfxMaxComputeConstantBuffersPerCall] = {};
            uint32_t bindPoints[kGfxMaxComputeConstantBuffersPerCall] = {};
            uint32_t sizes[kGfxMaxComputeConstantBuffersPerCall] = {};
            // Becomes the furthest end of any entry, offset plus size. Entries at 0 with 64 bytes
            // and at 256 with 128 bytes need 384, so a block of 256 bytes is refused.
            uint64_t needed = 0;
            for (uint32_t i = 0; i < count; ++i)
            {
                const GfxCmdComputeConstantBufferEntry e = ReadValue<GfxCmdComputeConstantBufferEntry>(stream);
                if (!fits)
                    continue;
                handles[i] = GetRealComputeConstantBuffer(e.holder);
                bindPoints[i] = static_cast<uint32_t>(e.binding);
                sizes[i] = e.size;
                // Added in 64 bits: an offset of 0xFFFFFFF0 with size 0x20 gives 0x100000010,
                // where a 32-bit sum would wrap to 0x10 and pass the check.
                needed = needed > uint64_t(e.offset) + e.size ? needed : uint64_t(e.offset) + e.size;
            }
            const uint64_t dataSize = ReadValue<uint64_t>(stream);
            // A null result skips the range check, and the update goes to the device with a null
            // data pointer.
            const void* data = ReadDataBlock(stream, dataSize, false);
            // Entries reaching past the block would read beyond it.
            if (fits && count > 0 && (data == nullptr || needed <= dataSize))
                device.UpdateComputeConstantBuffers(static_cast<int>(count), handles, bindPoints, sizes, static_cast<const uint8_t*>(data));
            else if (fits && count > 0)
                ErrorString("UpdateComputeConstantBuffers: a buffer's contents lie outside the data block; the command is skipped");
            // Runs on the refused path as well, and only after the device call, which reads from
            // the block.
            ReleaseDataBlock(stream);
            return true;
        }
        case kGfxCmd_UpdateComputeResources:
        {
            ComputeTextureBinding textures[kGfxMaxComputeTexturesPerCall];
            ComputeSamplerBinding samplers[kGfxMaxComputeSamplersPerCall];
            ComputeBufferBinding buffers[kGfxMaxComputeBuffersPerCall];
            ComputeRandomWriteBinding targets[kGfxMaxComputeRandomWritesPerCall];
            uint32_t counts[4] = {};
            bool fits = GfxDeviceWorkerExecDetail::ReadComputeGroup(stream, "textures", textures, counts[0]);
            // The read stands to the left of && on purpose. With fits first, one refused group
            // would short-circuit the following reads and leave their elements in the stream.
            fits = GfxDeviceWorkerExecDetail::ReadComputeGroup(stream, "samplers", samplers, counts[1]) && fits;
            fits = GfxDeviceWorkerExecDetail::ReadComputeGroup(stream, "buffers", buffers, counts[2]) && fits;
            fits = GfxDeviceWorkerExecDetail::ReadComputeGroup(stream, "random-write targets", targets, counts[3]) && fits;
            if (!fits)
                return true;
            // Only the buffers and the random-write targets carry client buffers that need
            // translating; the textures and samplers go on as they were read.
            for (uint32_t i = 0; i < counts[2]; ++i)
                buffers[i].buffer = GetRealBuffer(buffers[i].buffer);
            for (uint32_t i = 0; i < counts[3]; ++i)
                targets[i].buffer = GetRealBuffer(targets[i].buffer);
            // An empty group is passed as null with a count of 0, so its uninitialised local table
            // is never handed over.
            device.UpdateComputeResources(counts[0] > 0 ? textures : nullptr, static_cast<int>(counts[0]), counts[1] > 0 ? samplers : nullptr,
                static_cast<int>(counts[1]), counts[2] > 0 ? buffers : nullptr, static_cast<int>(counts[2]), counts[3] > 0 ? targets : nullptr,
                static_cast<int>(counts[3]));
            return true;
        }
        case kGfxCmd_BeginComputeEncoding:
            device.BeginComputeEncoding(GetRealComputeProgram(const_cast<void*>(ReadValue<const void*>(stream))));
            return true;
        case kGfxCmd_DispatchComputeProgram:
        {
            ComputeProgramHandle program = GetRealComputeProgram(const_cast<void*>(ReadValue<const void*>(stream)));
            // Read into locals one by one because C++ does not fix the order in which call
            // arguments are evaluated. As arguments, the three reads could come out in the wrong
            // order.
            const uint32_t x = ReadValue<uint32_t>(stream);
            const uint32_t y = ReadValue<uint32_t>(stream);
            const uint32_t z = ReadValue<uint32_t>(stream);
            device.DispatchComputeProgram(program, x, y, z);
            return true;
        }
        case kGfxCmd_DispatchComputeProgramIndirect:
        {
            ComputeProgramHandle program = GetRealComputeProgram(const_cast<void*>(ReadValue<const void*>(stream)));
            GfxBuffer* argumentBuffer = GetRealBuffer(static_cast<GfxBuffer*>(const_cast<void*>(ReadValue<const void*>(stream))));
            // One read can stay inside the call, since the program and the argument buffer were
            // already read by the statements above.
            device.DispatchComputeProgramIndirect(program, argumentBuffer, ReadValue<uint32_t>(stream));
            return true;
        }
        case kGfxCmd_EndDisplayList:
            // Only a stream in threaded mode is published here. In any other mode the command does
            // nothing except report that it was handled.
            if (stream.GetMode() == ThreadedStreamBuffer::kModeThreaded)
                Publish(stream);
            return true;
        default:
            return false;
    }
}
