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
#include "Runtime/Threads/ThreadedStreamBuffer.h"

void GfxDeviceWorker::SignalCallDone()
{
    if (m_DisplayListDepth == 0)
        m_CallDoneSemaphore.Signal();
}

void GfxDeviceWorker::RunDisplayList(ThreadedDisplayList& list)
{
    ThreadedStreamBuffer stream(list.GetData(), static_cast<uint32_t>(list.GetDataSize()));
    ThreadedStreamBuffer* previous = m_ActiveStream;
    m_ActiveStream = &stream;
    ++m_DisplayListDepth;
    while (!RunCommand(stream))
    {
    }
    --m_DisplayListDepth;
    m_ActiveStream = previous;
}

void GfxDeviceWorker::ReadStreamedBlock(ThreadedStreamBuffer& stream, void* destination, size_t capacity)
{
    const uint32_t size = GfxCommandStream::ReadValue<uint32_t>(stream);
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (uint32_t offset = 0; offset < size; offset += GfxCommandStream::kStreamChunkSize)
    {
        const uint32_t piece = size - offset < GfxCommandStream::kStreamChunkSize ? size - offset : GfxCommandStream::kStreamChunkSize;
        const void* p = stream.ReserveRead((piece + 3u) & ~3u, 4);
        if (p != nullptr && out != nullptr && offset < capacity)
            std::memcpy(out + offset, p, capacity - offset < piece ? capacity - offset : piece);
        // Each piece is free again at once, so a chunk larger than the ring still passes.
        if (stream.GetMode() == ThreadedStreamBuffer::kModeThreaded)
            Publish(stream);
        else
            stream.MarkReadSafePoint();
    }
}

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
            const uint8_t* values[kGfxShaderStageCount] = {};
            for (int stage = 0; stage < kGfxShaderStageCount; ++stage)
            {
                programs[stage] = static_cast<GpuProgram*>(const_cast<void*>(record.programs[stage]));
                parameters[stage] = static_cast<const GpuProgramParameters*>(record.parameters[stage]);
                if (programs[stage] == nullptr)
                    continue;
                const uint32_t size = ReadValue<uint32_t>(stream);
                // Copied: a later read may wait and publish past these bytes.
                m_ShaderValues[stage].clear();
                if (const uint8_t* p = size > 0 ? static_cast<const uint8_t*>(stream.ReserveRead((size + 3u) & ~3u, 4)) : nullptr)
                    m_ShaderValues[stage].assign(p, p + size);
                stream.MarkReadSafePoint();
                values[stage] = size > 0 ? m_ShaderValues[stage].data() : nullptr;
            }
            static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(programs, parameters, values);
            device.ClearMatrixChanges();
            return true;
        }
        case kGfxCmd_ReleaseSharedRenderData:
            device.ReleaseSharedMeshData(static_cast<SharedMeshData*>(const_cast<void*>(ReadValue<const void*>(stream))));
            return true;
        case kGfxCmd_ReleaseSharedArrayData:
            device.ReleaseSharedTextureData(static_cast<SharedTextureData*>(const_cast<void*>(ReadValue<const void*>(stream))));
            return true;
        case kGfxCmd_ReleaseAsyncCommandArg:
            device.ReleaseAsyncCommandArg(static_cast<AsyncCommandArg*>(const_cast<void*>(ReadValue<const void*>(stream))));
            return true;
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
        case kGfxCmd_DynamicVBOReleaseChunk:
        {
            const GfxCmdDynamicVBOChunkRecord r = ReadValue<GfxCmdDynamicVBOChunkRecord>(stream);
            DynamicVBO& real = device.GetDynamicVBO();
            DynamicVBOChunkHandle chunk = r.chunk;
            const bool obtained =
                device.IsValidState() && real.GetChunk(r.vertexStride, r.vertexCount, r.indexStride, r.indexCount, static_cast<int>(r.renderMode), chunk);
            if (!obtained)
                chunk.vertexPointer = chunk.indexPointer = nullptr;
            ReadStreamedBlock(stream, chunk.vertexPointer, size_t(r.vertexCount) * r.vertexStride);
            if (r.indexCount > 0)
                ReadStreamedBlock(stream, chunk.indexPointer, size_t(r.indexCount) * r.indexStride);
            if (obtained)
            {
                real.ReleaseChunk(chunk, r.vertexCount, r.indexCount);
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
            const uint32_t count = r.rangeCount > 0 ? static_cast<uint32_t>(r.rangeCount) : 0u;
            const DrawBuffersRange* ranges = GfxCommandStream::ReadArray<DrawBuffersRange>(stream, count);
            const ChunkMapping& mapping = m_ChunkMappings[static_cast<uint32_t>(r.chunk.chunkId) % kChunkMappingCount];
            // A chunk whose fill was dropped is not drawn either.
            if (mapping.clientChunk == r.chunk.chunkId && mapping.clientFrame == r.chunk.frame && device.IsValidState())
                device.GetDynamicVBO().DrawChunk(mapping.realChunk, r.channelMask, r.drawValue, RealVertexDeclaration(r.vertexDeclaration),
                    count > 0 ? ranges : nullptr, static_cast<int>(count));
            return true;
        }
        case kGfxCmd_DynamicVBONewFrame:
            device.AdvanceDynamicVBOFrame(ReadValue<uint32_t>(stream));
            return true;
        case kGfxCmd_CallDisplayList:
        {
            ThreadedDisplayList* list = static_cast<ThreadedDisplayList*>(const_cast<void*>(ReadValue<const void*>(stream)));
            if (list == nullptr)
                return true;
            const size_t size = list->GetPatchValuesSize();
            if (size > 0)
            {
                const void* values = stream.ReserveRead(static_cast<uint32_t>((size + 3u) & ~size_t(3)), 4);
                if (values != nullptr)
                    list->ApplyPatchValues(static_cast<const uint8_t*>(values));
            }
            // A list met inside another is kept by the outer one, which took its reference.
            const bool nested = m_DisplayListDepth > 0;
            RunDisplayList(*list);
            if (!nested)
                list->Release();
            return true;
        }
        case kGfxCmd_EndDisplayList:
            if (stream.GetMode() == ThreadedStreamBuffer::kModeThreaded)
                Publish(stream);
            return true;
        default:
            return false;
    }
}
