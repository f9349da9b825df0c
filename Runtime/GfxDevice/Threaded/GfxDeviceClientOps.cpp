// The client's operations whose family adds something to the common record-or-forward shape:
// mirrors that getters answer, reference counts raised before a command travels, and calls that
// do nothing at all for empty arguments.
#include <cmath>

#include "Runtime/GfxDevice/DynamicResolution.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDynamicVBO.h"
#include "Runtime/GfxDevice/VertexSkinningInfo.h"
#include "Runtime/Graphics/GPUResourceUse.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Shaders/ComputeShaderTypes.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Runtime/Utilities/Format.h"

// The recording context's list of called display lists takes its memory from kMemGfxDevice; the
// remaining fields get their values from their own initialisers or from Reset.
ClientDeviceRecordingContext::ClientDeviceRecordingContext() : calledLists(kMemGfxDevice)
{
}

// Puts the context back to a blank recording. Every field set here is carried from one command to
// the next while recording, so one left out would leak the previous list's state, such as its
// active shader stages or stencil bits, into the next.
void ClientDeviceRecordingContext::Reset()
{
    patchInfo.Reset();
    invalid = false;
    shadersSet = false;
    for (bool& stage : activeStages)
        stage = false;
    stencilRefBits = 0;
    calledLists.clear();
}

// Picks the stream that lies outside any display list: the capture stream while there is one,
// otherwise the queue of recording context 0. It does not look at m_CurrentContext, so a command
// written here does not land in a list that is being recorded. AdvanceDynamicVBOFrame depends on
// that.
ThreadedStreamBuffer* GfxDeviceClient::IdleCommandQueue() const
{
    return m_CaptureStream != nullptr ? m_CaptureStream : m_RecordingContexts[0].commandQueue;
}

// ---------------------------------------------------------------------------------------------
// Mirrors

void GfxDeviceClient::SetDefaultStencilRef(int stencilRef)
{
    // Callers OR the bits into their references; a display list carries them to its calls.
    GfxDevice::SetDefaultStencilRef(stencilRef);
    // The bits are kept per context, so a list under recording has its own value, and Reset sets
    // it back to 0. The signed reference is stored as its unsigned bit pattern.
    m_CurrentContext->stencilRefBits = static_cast<uint32_t>(stencilRef);
}

namespace GfxDeviceClientOpsDetail
{
// The size of a bound colour surface: its real surface's when the client record holds 0, scaled
// (rounded up) when the surface follows the dynamic resolution.
int ActiveTargetSize(const RenderSurfaceBase* surface, bool width)
{
    // With no colour surface bound the size is 0, which GetActiveRenderTargetWidth and
    // GetActiveRenderTargetHeight pass on unchanged.
    if (surface == nullptr)
        return 0;
    int size = width ? surface->width : surface->height;
    // A client record may hold 0 for a size that only the real surface knows. While realSurface is
    // still null the size stays 0, and scaling does not change that. The cast requires the surface
    // to be a client record, not a real one.
    if (size == 0)
    {
        // The acquire load ensures that the fields of the real surface are visible once its
        // pointer is, provided the pointer was stored with release order.
        const RenderSurfaceBase* real =
            static_cast<const ClientRenderSurface*>(surface)->realSurface.load(std::memory_order_acquire);
        if (real != nullptr)
            size = width ? real->width : real->height;
    }
    if ((surface->flags & kSurfaceCreateDynamicScale) != 0)
    {
        const DynamicResolutionState& state = GetDynamicResolutionState();
        const double scale = width ? state.GetWidthScale() : state.GetHeightScale();
        // Rounding up keeps a partly covered last pixel: a width of 1281 at scale 0.5 gives 640.5
        // and so 641. Width and height use their own scales and can shrink by different amounts.
        size = static_cast<int>(std::ceil(double(size) * scale));
    }
    return size;
}
} // namespace GfxDeviceClientOpsDetail

// Answered from the client's own record of colour surface 0, so no command is written and the
// render thread is not waited for. The height getter below works the same way on the other axis.
int GfxDeviceClient::GetActiveRenderTargetWidth() const
{
    return GfxDeviceClientOpsDetail::ActiveTargetSize(GetActiveRenderColorSurface(0), true);
}

int GfxDeviceClient::GetActiveRenderTargetHeight() const
{
    return GfxDeviceClientOpsDetail::ActiveTargetSize(GetActiveRenderColorSurface(0), false);
}

bool GfxDeviceClient::IsShaderActive(int stage) const
{
    // The range test comes first because the stage indexes activeStages directly; a stage below 0
    // or at kGfxShaderStageCount and beyond reports false. The answer belongs to the current
    // context, so it describes what was recorded there and not what the real device has bound.
    return stage >= 0 && stage < kGfxShaderStageCount && m_CurrentContext->activeStages[stage];
}

// ---------------------------------------------------------------------------------------------
// Frames

void GfxDeviceClient::EndFrame()
{
    // An EndFrame without an open frame returns here, so a doubled call neither writes a second
    // command nor merges the declaration cache again.
    if (!IsInsideFrame())
        return;
    // The client's frame flag changes when the command is written, not when the render thread runs
    // it, so IsInsideFrame answers for the calling side. HandleInvalidState reads the flag before
    // it calls EndFrame for this reason.
    SetInsideFrame(false);
    SetStateChanged();
    RecordOrForward(kGfxCmd_EndFrame, [&](GfxDevice& real) { real.EndFrame(); });
    CommitVertexDeclarationCache();
}

// Merges the vertex declarations gathered as pending into the shared threaded cache, if that cache
// exists. EndFrame calls it last, after its command has been issued.
void GfxDeviceClient::CommitVertexDeclarationCache()
{
    if (ThreadedVertexDeclarationCache* cache = GetThreadedVertexDeclarationCache())
        cache->MergePendingDeclarations();
}

void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    // Jobs still reading the texture finish before it goes.
    if (GfxDevice* global = GetGfxDevice())
        global->GfxDevice::SyncPendingJobFences();
    RecordOrForward(
        kGfxCmd_DeleteTexture, [&](GfxDevice& real) { real.DeleteTexture(texture); }, GfxCommandStream::ValueAs<uint32_t>(texture.m_ID));
}

// ---------------------------------------------------------------------------------------------
// Shared objects the render thread drops

void GfxDeviceClient::AddGPUResourceUse(void* object, uint32_t value)
{
    // Without serialising, the call is forwarded at once and this method raises no count of its
    // own, because no command has to keep the object alive on its way.
    if (!m_Serialize)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->AddGPUResourceUse(object, value);
        return;
    }
    // The use travels with the command; the render thread drops it after the call.
    AddGPUResourceUseCount(static_cast<GPUResourceUse*>(object));
    GfxCommandStream::WriteCommand(Queue(), kGfxCmd_AddGPUResourceUse);
    GfxCommandStream::WriteValues<const void*, uint32_t>(Queue(), object, value);
    Submit();
}

// Gives up the use that the caller holds, so the caller must not touch the object afterwards
// unless it holds another. The real device is told first and the count drops after that, on either
// path.
void GfxDeviceClient::RemoveGPUResourceUse(void* object, uint32_t value)
{
    if (!m_Serialize)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->RemoveGPUResourceUse(object, value);
        // The release stands outside the device test, so the caller's use is dropped even when
        // there is no real device to tell.
        ReleaseGPUResourceUse(static_cast<GPUResourceUse*>(object));
        return;
    }
    // The caller's use is dropped by the render thread, after the commands written before.
    GfxCommandStream::WriteCommand(Queue(), kGfxCmd_RemoveGPUResourceUse);
    GfxCommandStream::WriteValues<const void*, uint32_t>(Queue(), object, value);
}

// Generates the release methods for shared data. While class T calls are recorded, only the
// pointer goes into the stream, so commands written earlier can still use the data and the release
// falls behind them. Otherwise the qualified base call releases it at once. Null is ignored, so no
// command ever carries a null pointer.
#define GFX_CLIENT_RELEASE_SHARED(Name, Type, Id)                                                                             \
    void GfxDeviceClient::Name(Type* data)                                                                                      \
    {                                                                                                                           \
        if (data == nullptr)                                                                                                    \
            return;                                                                                                             \
        if (RecordsClassT())                                                                                                    \
        {                                                                                                                       \
            GfxCommandStream::WriteCommand(Queue(), Id);                                                                        \
            GfxCommandStream::WriteValue<const void*>(Queue(), data);                                                           \
        }                                                                                                                       \
        else                                                                                                                    \
            GfxDevice::Name(data);                                                                                              \
    }
// The command names differ from the method names for two of these: mesh data travels as
// ReleaseSharedRenderData and texture data as ReleaseSharedArrayData. Whoever reads the commands
// must cast the pointer to the type given here, since the stream carries no type.
GFX_CLIENT_RELEASE_SHARED(ReleaseSharedMeshData, SharedMeshData, kGfxCmd_ReleaseSharedRenderData)
GFX_CLIENT_RELEASE_SHARED(ReleaseSharedTextureData, SharedTextureData, kGfxCmd_ReleaseSharedArrayData)
GFX_CLIENT_RELEASE_SHARED(ReleaseAsyncCommandArg, AsyncCommandArg, kGfxCmd_ReleaseAsyncCommandArg)
#undef GFX_CLIENT_RELEASE_SHARED

// ---------------------------------------------------------------------------------------------
// Dynamic vertex buffer

DynamicVBO* GfxDeviceClient::CreateDynamicVBO()
{
    return ONDREL_NEW(ThreadedDynamicVBO, kMemGfxDevice)(*this);
}

// Turns the frame on both sides: first the client's own dynamic buffer, then the real device's, by
// command or by direct call. Both get the same frameNumber.
void GfxDeviceClient::AdvanceDynamicVBOFrame(uint32_t frameNumber)
{
    GetDynamicVBO().NewFrame(frameNumber);
    if (RecordsClassT())
    {
        // Not part of a display list: the frame turns once, after the frame's draws.
        ThreadedStreamBuffer& stream = *IdleCommandQueue();
        GfxCommandStream::WriteCommand(stream, kGfxCmd_DynamicVBONewFrame);
        GfxCommandStream::WriteValue<uint32_t>(stream, frameNumber);
        // The command went to the stream chosen above, which may not be the current queue, so that
        // same stream is submitted directly and the Submit helper is not used.
        stream.SubmitWrite();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->AdvanceDynamicVBOFrame(frameNumber);
}

// ---------------------------------------------------------------------------------------------
// Constant buffers filled by jobs

void GfxDeviceClient::AllocateConstantBufferData(void** outData, const ConstantBufferKey* keys, const uint64_t* sizes, int count)
{
    if (m_Serialize)
    {
        // "TempJobAlloc" blocks: the render thread frees them after the update.
        GfxDevice::AllocateConstantBufferData(outData, keys, sizes, count);
        return;
    }
    // With neither serialising nor a real device nothing is allocated and outData keeps what the
    // caller put there.
    if (m_RealDevice != nullptr)
        m_RealDevice->AllocateConstantBufferData(outData, keys, sizes, count);
}

// Hands blocks filled by jobs over to the constant buffers. When serialising, the job fence
// travels with the command and the caller gets an empty one back, so waiting for the jobs is no
// longer the caller's task. The blocks pass to the render thread as well and must not be used
// again here.
void GfxDeviceClient::UpdateConstantBuffers(JobFence& fence, void* const* data, const ConstantBufferKey* keys, const uint64_t* sizes, int count)
{
    if (!m_Serialize)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->UpdateConstantBuffers(fence, data, keys, sizes, count);
        return;
    }
    // A replay would update from (and free) the blocks again.
    if (IsRecording())
        SpoilRecording();
    // One count serves all three arrays that follow. If any of them is null, or count is not
    // positive, n becomes 0 for all, so the reader never expects elements that were not written.
    const uint32_t n = data != nullptr && keys != nullptr && sizes != nullptr && count > 0 ? static_cast<uint32_t>(count) : 0u;
    GfxCommandStream::WriteCommand(Queue(), kGfxCmd_UpdateConstantBuffers);
    GfxCommandStream::WriteValue(Queue(), GfxCmdUpdateConstantBuffersRecord{fence.group, fence.version, 0, n});
    // What is copied here are the block pointers, not the contents of the blocks. Data, keys and
    // sizes must stay in this order, because the stream holds no marks that tell the arrays apart.
    GfxCommandStream::WriteArray(Queue(), data, n);
    GfxCommandStream::WriteArray(Queue(), keys, n);
    GfxCommandStream::WriteArray(Queue(), sizes, n);
    // The render thread waits on the jobs now.
    fence = JobFence();
}

// ---------------------------------------------------------------------------------------------
// Draws that are class T (recorded like class S while a display list is open)

void GfxDeviceClient::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, void* vertexDeclaration,
    uint32_t channelMask, int topology, GfxBuffer* argumentBuffer, uint32_t argumentOffset)
{
    const int safeStreams = streams != nullptr && streamCount > 0 ? streamCount : 0;
    // Tested before either path is taken, so a draw is refused alike whether it is recorded or
    // forwarded. The direct path also needs it, as realStreams has room for exactly
    // kGfxMaxDrawStreams entries.
    if (safeStreams > kGfxMaxDrawStreams)
    {
        ErrorString(Format("DrawBuffersIndirect: %d vertex streams are more than %d; nothing is drawn", safeStreams, kGfxMaxDrawStreams));
        return;
    }
    if (RecordsDraw())
    {
        GfxCommandStream::WriteCommand(Queue(), kGfxCmd_DrawBuffersIndirect);
        GfxCommandStream::WriteValue(
            Queue(), GfxCmdDrawBuffersIndirectRecord{indexBuffer, safeStreams, static_cast<int32_t>(topology), vertexDeclaration, argumentBuffer, argumentOffset, channelMask});
        GfxCommandStream::WriteArray(Queue(), streams, static_cast<uint32_t>(safeStreams));
        Submit();
        return;
    }
    if (m_RealDevice == nullptr)
        return;
    VertexStreamSource realStreams[kGfxMaxDrawStreams];
    for (int i = 0; i < safeStreams; ++i)
        realStreams[i] = VertexStreamSource{GetRealBuffer(streams[i].buffer), streams[i].stride};
    m_RealDevice->DrawBuffersIndirect(GetRealBuffer(indexBuffer), realStreams, safeStreams, GetRealVertexDeclaration(*m_RealDevice, vertexDeclaration),
        channelMask, topology, GetRealBuffer(argumentBuffer), argumentOffset);
}

// Opens a batch that DynamicBatchMesh fills and EndDynamicBatching closes. The three must be
// called in that order and take the same path, since the mesh and end commands do not name the
// batch they belong to. When recorded, this call does not submit and leaves that to the calls that
// follow.
void GfxDeviceClient::BeginDynamicBatching(uint32_t channelMask, uint32_t drawValue, uint32_t stride, void* vertexDeclaration, uint32_t vertexCount,
    uint32_t indexCount, int topology)
{
    if (RecordsDraw())
    {
        GfxCommandStream::WriteCommand(Queue(), kGfxCmd_BeginDynamicBatching);
        GfxCommandStream::WriteValue(Queue(),
            GfxCmdBeginDynamicBatchingRecord{channelMask, drawValue, stride, vertexDeclaration, vertexCount, indexCount, static_cast<int32_t>(topology)});
        return;
    }
    if (m_RealDevice != nullptr)
        m_RealDevice->BeginDynamicBatching(channelMask, drawValue, stride, GetRealVertexDeclaration(*m_RealDevice, vertexDeclaration), vertexCount,
            indexCount, topology);
}

void GfxDeviceClient::DynamicBatchMesh(const void* transformSource, const void* vertexData, uint32_t firstVertex, uint32_t vertexCount,
    const void* indexData, uint32_t indexCount, uint32_t channelFlags, const Matrix4x4f& transform)
{
    if (RecordsDraw())
    {
        GfxCommandStream::WriteCommand(Queue(), kGfxCmd_DynamicBatchMesh);
        // The transform is copied into the record, but transformSource, vertexData and indexData
        // go as bare pointers. What they point to has to stay alive and unchanged until the
        // command has been carried out.
        GfxCommandStream::WriteValue(Queue(),
            GfxCmdDynamicBatchMeshRecord{transform, transformSource, vertexData, indexData, firstVertex, vertexCount, indexCount, channelFlags});
        Submit();
        return;
    }
    if (m_RealDevice != nullptr)
        m_RealDevice->DynamicBatchMesh(transformSource, vertexData, firstVertex, vertexCount, indexData, indexCount, channelFlags, transform);
}

void GfxDeviceClient::EndDynamicBatching(uint32_t transformType)
{
    if (RecordsDraw())
    {
        GfxCommandStream::WriteCommand(Queue(), kGfxCmd_EndDynamicBatching);
        GfxCommandStream::WriteValue<uint32_t>(Queue(), transformType);
        Submit();
        return;
    }
    if (m_RealDevice != nullptr)
        m_RealDevice->EndDynamicBatching(transformType);
}

// ---------------------------------------------------------------------------------------------
// Buffer-write batches (class T, recorded like class S while a display list is open)

void GfxDeviceClient::ScheduleGeometryJobs(GeometryJobFunc job, const GeometryJobRecord* records, int count)
{
    if (job == nullptr || records == nullptr || count <= 0)
        return;
    // The handles are the client's: one it did not hand out (or already ended) names no batch.
    dynamic_array<GeometryJobRecord> batches(kMemTempAlloc);
    batches.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        if (IsGeometryJobHandleValid(records[i].handle))
        {
            batches.push_back(records[i]);
            continue;
        }
        ErrorString("ScheduleGeometryJobs: invalid geometry job handle");
        // A refused record still has its output reset, so the caller finds an empty output there
        // and not pointers from an earlier batch.
        if (records[i].output != nullptr)
            *records[i].output = GeometryJobOutput();
    }
    if (batches.empty())
        return;
    const uint32_t n = static_cast<uint32_t>(batches.size());
    if (RecordsDraw())
    {
        GfxCommandStream::WriteCommand(Queue(), kGfxCmd_BeginBufferWriteBatches);
        // The count comes first and is that of the kept records, not the caller's; exactly n
        // records follow it. Their buffers are still the client's, as only the direct path below
        // translates them.
        GfxCommandStream::WriteValue(Queue(), GfxCmdBeginBufferWriteBatchesRecord{job, n, 0});
        for (const GeometryJobRecord& record : batches)
            GfxCommandStream::WriteValue(Queue(), record);
        Submit();
        return;
    }
    for (GeometryJobRecord& record : batches)
    {
        // Without a real device no job will ever fill the outputs, so they are cleared here for
        // the accepted records too.
        if (m_RealDevice == nullptr && record.output != nullptr)
            *record.output = GeometryJobOutput();
        record.vertexBuffer = GetRealBuffer(record.vertexBuffer);
        record.indexBuffer = GetRealBuffer(record.indexBuffer);
    }
    if (m_RealDevice != nullptr)
        m_RealDevice->BeginBufferWriteBatches(job, batches.data(), static_cast<int>(n));
}

// Ends one batch. A handle that is not valid is passed over without a message, unlike in
// ScheduleGeometryJobs, so ending a batch twice issues no second command.
void GfxDeviceClient::EndGeometryJob(GeometryJobHandle handle)
{
    if (!IsGeometryJobHandleValid(handle))
        return;
    ReleaseGeometryJobHandle(handle);
    // The whole handle is needed for the validity check, but the real device knows a batch by its
    // index, so the other bits are masked off. The handle is a local copy, which is why this still
    // works after the release.
    const uint32_t index = handle & IndexFreeList::kIndexMask;
    if (RecordsDraw())
    {
        GfxCommandStream::WriteCommand(Queue(), kGfxCmd_EndBufferWriteBatch);
        GfxCommandStream::WriteValue<uint32_t>(Queue(), index);
        Submit();
        return;
    }
    if (m_RealDevice != nullptr)
        m_RealDevice->EndBufferWriteBatch(index);
}

// Gives up all handles on the client and then ends all batches with a single command. Handles from
// before this call fail the validity check afterwards, so a late EndGeometryJob for one of them
// does nothing. HandleInvalidState also uses this to clear pending batches.
void GfxDeviceClient::EndGeometryJobFrame()
{
    ReleaseAllGeometryJobHandles();
    if (RecordsDraw())
    {
        GfxCommandStream::WriteCommand(Queue(), kGfxCmd_EndAllBufferWriteBatches);
        Submit();
        return;
    }
    if (m_RealDevice != nullptr)
        m_RealDevice->EndGeometryJobFrame();
}

// Schedules jobs that write into one chunk of the dynamic vertex buffer. When recorded, the caller
// gets a chunk token at once, while the memory behind it is found later on the render thread. The
// callbacks run even if no chunk can be had.
void GfxDeviceClient::ScheduleDynamicVBOGeometryJobs(DynamicVBOGeometryJobFunc job, GeometryJobCombineFunc combine,
    GeometryJobCompletionFunc completion, void* userData, DynamicVBOJobRecord* records, int count, int topology, DynamicVBOChunkHandle* chunkOut)
{
    if (!RecordsDraw())
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->ScheduleDynamicVBOGeometryJobs(job, combine, completion, userData, records, count, topology, chunkOut);
        else // no chunk to be had: the jobs still run (with null pointers) and the callbacks come
            GfxDevice::ScheduleDynamicVBOGeometryJobs(job, combine, completion, userData, records, count, topology, chunkOut);
        return;
    }
    // The chunk is valid on return: its number now, its memory on the render thread, which also
    // reports a request too large for one chunk.
    const uint32_t n = records != nullptr && count > 0 ? static_cast<uint32_t>(count) : 0u;
    // Measured here as well, because a token may be taken only for a request that needs a chunk
    // and fits into one. In other cases the handle stays at its default value, yet the command is
    // still written so that the jobs and callbacks run.
    const DynamicVBOJobChunkSize size = MeasureDynamicVBOJobs(records, static_cast<int>(n));
    DynamicVBOChunkHandle chunk;
    if (size.WantsChunk() && size.FitsChunk())
        chunk = static_cast<ThreadedDynamicVBO&>(GetDynamicVBO()).TakeChunkToken();
    if (chunkOut != nullptr)
        *chunkOut = chunk;
    GfxCommandStream::WriteCommand(Queue(), kGfxCmd_ScheduleBufferWriteJobs);
    // The job records are not copied into the stream: the command holds their address and the
    // count n. The array therefore has to outlive this call and last until the render thread is
    // done with it. The same goes for userData.
    GfxCommandStream::WriteValue(Queue(), GfxCmdScheduleBufferWriteJobsRecord{job, combine, completion, n, 0, records, userData,
        static_cast<int32_t>(topology), 0, chunk});
    Submit();
}

bool GfxDeviceClient::IsValidState()
{
    GfxDeviceClientForwardScope scope(*this);
    // A client without a real device has nothing that could be lost and counts as valid.
    return m_RealDevice == nullptr || m_RealDevice->IsValidState();
}

// Tries to bring a lost device back and returns whether the device is usable. Order matters:
// pending batches end first, then the open frame, and only then is the real device asked to
// recover. A valid device returns true at the start with nothing disturbed.
bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    // Pending batches hold buffers mapped on the lost device: they end before anything else.
    EndGeometryJobFrame();
    // Remembered before EndFrame clears the flag, because the frame must be opened again after a
    // successful recovery.
    const bool inFrame = IsInsideFrame();
    if (inFrame)
        EndFrame();
    // The forward scope inside IsValidState has ended by now, so ownership is taken explicitly for
    // the recovery call. It is given back before BeginFrame, which goes through the client in the
    // usual way.
    AcquireThreadOwnership();
    const bool recovered = m_RealDevice != nullptr && m_RealDevice->HandleInvalidState();
    ReleaseThreadOwnership();
    // After a failed recovery the frame stays closed, even if the caller had it open, so the
    // caller must look at the result before it goes on drawing.
    if (inFrame && recovered)
        BeginFrame();
    return recovered;
}

// ---------------------------------------------------------------------------------------------
// Skinning pose buffers

GPUSkinPoseBuffer* GfxDeviceClient::CreateGPUSkinPoseBuffer()
{
    ThreadedGPUSkinPoseBuffer* proxy = ONDREL_NEW(ThreadedGPUSkinPoseBuffer, kMemGfxThread)();
    if (RecordsClassT())
    {
        GfxCommandStream::WriteCommand(Queue(), kGfxCmd_CreateGPUSkinPoseBuffer);
        GfxCommandStream::WriteValue<const void*>(Queue(), proxy);
        Submit();
    }
    else if (m_RealDevice != nullptr)
        proxy->realPoseBuffer.store(m_RealDevice->CreateGPUSkinPoseBuffer(), std::memory_order_release);
    return reinterpret_cast<GPUSkinPoseBuffer*>(proxy);
}

void GfxDeviceClient::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer)
{
    if (poseBuffer == nullptr)
        return;
    if (RecordsClassT())
    {
        // The render thread deletes the real buffer and the proxy.
        GfxCommandStream::WriteCommand(Queue(), kGfxCmd_DeleteGPUSkinPoseBuffer);
        GfxCommandStream::WriteValue<const void*>(Queue(), poseBuffer);
        Submit();
        return;
    }
    // The real buffer may be missing, for instance when the proxy was made without a real device.
    // The proxy itself is deleted in either case, with the same memory label it was created with.
    if (GPUSkinPoseBuffer* real = GetRealPoseBuffer(poseBuffer); real != nullptr && m_RealDevice != nullptr)
        m_RealDevice->DeleteGPUSkinPoseBuffer(real);
    ONDREL_DELETE(reinterpret_cast<ThreadedGPUSkinPoseBuffer*>(poseBuffer), kMemGfxThread);
}

void GfxDeviceClient::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer, const VertexSkinningInfo& skin)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
    {
        // The caller's description is const and names client objects, so a copy gets the real
        // buffers. The pose buffer comes from the separate argument, which replaces whatever
        // skin.poseBuffer held.
        VertexSkinningInfo real = skin;
        real.sourceVertices = GetRealBuffer(skin.sourceVertices);
        real.boneInfluences = GetRealBuffer(skin.boneInfluences);
        real.destination = GetRealBuffer(skin.destination);
        real.poseBuffer = GetRealPoseBuffer(poseBuffer);
        m_RealDevice->UpdateSkinPoseBuffer(real.poseBuffer, real);
    }
}

// ---------------------------------------------------------------------------------------------
// Render passes

void GfxDeviceClient::BeginRenderPassImpl(const RenderPassSetup& setup)
{
    // Without native passes the base's emulation runs here and records plain target commands.
    if (!GetGraphicsCaps().hasNativeRenderPass)
    {
        GfxDevice::BeginRenderPassImpl(setup);
        return;
    }
    if (m_Serialize)
    {
        ThreadedStreamBuffer& q = Queue();
        GfxCommandStream::WriteCommand(q, kGfxCmd_BeginRenderPass);
        // Each list is written as a 64-bit count followed by its elements. One subpass with no
        // inputs and two colours gives 1, then 0, then 2 and the two indices, then the depth flag;
        // the attachments follow with their own count, and the depth index comes last. A reader
        // has to take them in exactly this order and these widths.
        GfxCommandStream::WriteValue<uint64_t>(q, setup.subPasses.size());
        for (const RenderSubPass& subPass : setup.subPasses)
        {
            GfxCommandStream::WriteValue<uint64_t>(q, subPass.inputAttachments.size());
            GfxCommandStream::WriteArray(q, subPass.inputAttachments.data(), static_cast<uint32_t>(subPass.inputAttachments.size()));
            GfxCommandStream::WriteValue<uint64_t>(q, subPass.colorAttachments.size());
            GfxCommandStream::WriteArray(q, subPass.colorAttachments.data(), static_cast<uint32_t>(subPass.colorAttachments.size()));
            GfxCommandStream::WriteValue<bool>(q, subPass.readOnlyDepth);
        }
        GfxCommandStream::WriteValue<uint64_t>(q, setup.attachments.size());
        GfxCommandStream::WriteArray(q, setup.attachments.data(), static_cast<uint32_t>(setup.attachments.size()));
        GfxCommandStream::WriteValue<int32_t>(q, setup.depthAttachmentIndex);
        Submit();
        return;
    }
    if (m_RealDevice == nullptr)
        return;
    // The real device binds real surfaces; an attachment without one binds the back buffer.
    RenderPassSetup real;
    real.subPasses.assign(setup.subPasses.begin(), setup.subPasses.end());
    real.attachments.assign(setup.attachments.begin(), setup.attachments.end());
    real.depthAttachmentIndex = setup.depthAttachmentIndex;
    TranslateRenderPassAttachments(*m_RealDevice, real);
    m_RealDevice->BeginRenderPass(real);
}

// Replaces every client surface in the setup with its real one, in place. Run on a setup that was
// already translated, it would take real surfaces for client ones, so it must be applied once per
// copy.
void TranslateRenderPassAttachments(GfxDevice& real, RenderPassSetup& setup)
{
    for (size_t i = 0; i < setup.attachments.size(); ++i)
    {
        RenderSurfaceBase* client = setup.attachments[i].surface;
        RenderSurfaceBase* surface = GetRealSurface(client);
        if (surface == nullptr)
        {
            ErrorString(Format("BeginRenderPass: attachment %d has no surface; the back buffer is used", static_cast<int>(i)));
            // The depth attachment is known by its position alone: with depthAttachmentIndex 2, a
            // missing surface at index 2 gets the back buffer's depth and one at any other index
            // its colour.
            surface = static_cast<int>(i) == setup.depthAttachmentIndex ? real.GetBackBufferDepthSurface() : real.GetBackBufferColorSurface();
        }
        else
            surface->resolveSurface = GetRealSurface(client->resolveSurface);
        setup.attachments[i].surface = surface;
    }
}

void GfxDeviceClient::NextSubPassImpl()
{
    if (!GetGraphicsCaps().hasNativeRenderPass)
        GfxDevice::NextSubPassImpl();
    else if (m_Serialize)
    {
        GfxCommandStream::WriteCommand(Queue(), kGfxCmd_NextSubPass);
        Submit();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->NextSubPass();
}

void GfxDeviceClient::EndRenderPassImpl()
{
    if (!GetGraphicsCaps().hasNativeRenderPass)
        GfxDevice::EndRenderPassImpl();
    else if (m_Serialize)
    {
        GfxCommandStream::WriteCommand(Queue(), kGfxCmd_EndRenderPass);
        Submit();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->EndRenderPass();
}

// ---------------------------------------------------------------------------------------------
// Compute: programs and constant buffers are holders whose real handle the creating thread fills

namespace GfxDeviceClientOpsDetail
{
// Checks the upper limit only; callers sort out zero and negative counts themselves. The limit
// matters for memory as well, because the direct paths keep the real handles in local arrays of
// this length.
bool CheckComputeBufferCount(const char* operation, int count)
{
    if (count <= kGfxMaxComputeConstantBuffersPerCall)
        return true;
    ErrorString(Format("%s: %d constant buffers are more than %d in one call; the call is refused", operation, count,
        kGfxMaxComputeConstantBuffersPerCall));
    return false;
}

// The four counts come in the order textures, samplers, buffers, random-write targets, and kNames
// and kLimits must keep that order. A count equal to its limit passes. The first count out of
// range is reported and refuses the whole call.
bool CheckComputeResourceCounts(const int (&counts)[4])
{
    static const char* const kNames[4] = {"textures", "samplers", "buffers", "random-write targets"};
    static const int kLimits[4] = {kGfxMaxComputeTexturesPerCall, kGfxMaxComputeSamplersPerCall, kGfxMaxComputeBuffersPerCall,
        kGfxMaxComputeRandomWritesPerCall};
    for (int g = 0; g < 4; ++g)
        if (counts[g] < 0 || counts[g] > kLimits[g])
        {
            ErrorString(Format("UpdateComputeResources: %d %s are outside 0..%d in one call; the call is refused", counts[g], kNames[g],
                kLimits[g]));
            return false;
        }
    return true;
}

template <typename T>
void WriteComputeGroup(ThreadedStreamBuffer& q, const T* values, int count)
{
    GfxCommandStream::WriteValue<uint32_t>(q, static_cast<uint32_t>(count));
    // One reservation per element, as the render thread reads them (both sides wrap alike).
    for (int i = 0; i < count; ++i)
        GfxCommandStream::WriteValue(q, values[i]);
}
} // namespace GfxDeviceClientOpsDetail

// Returns a holder right away; the real program is put into it later by the render thread, or
// before returning when the call is forwarded. Null means the code was too large for the stream.
// Without a real device the holder comes back empty.
ComputeProgramHandle GfxDeviceClient::CreateComputeProgram(const uint8_t* code, size_t size)
{
    // A replayed list would create a program into the same holder again, so a recording that is
    // open now can no longer be replayed.
    SpoilRecording();
    if (m_Serialize && !GfxCommandStream::CheckBulkDataSize("CreateComputeProgram", size))
        return nullptr;
    ThreadedComputeProgramHolder* holder = ONDREL_NEW(ThreadedComputeProgramHolder, kMemGfxThread)();
    if (m_Serialize)
    {
        GfxCommandStream::WriteCommand(Queue(), kGfxCmd_CreateComputeProgram);
        // Null code is written with size 0, so the size in the command and the number of bytes
        // behind it always agree.
        GfxCommandStream::WriteValues<const void*, uint64_t>(Queue(), holder, code != nullptr ? size : 0);
        GfxCommandStream::WriteBulkData(Queue(), code, code != nullptr ? size : 0, false);
    }
    else if (m_RealDevice != nullptr)
        holder->realProgram.store(m_RealDevice->CreateComputeProgram(code, size), std::memory_order_release);
    return holder;
}

void GfxDeviceClient::DestroyComputeProgram(ComputeProgramHandle& program)
{
    if (program == nullptr)
        return;
    // A replay would destroy the holder a second time.
    SpoilRecording();
    if (m_Serialize)
    {
        GfxCommandStream::WriteCommand(Queue(), kGfxCmd_DestroyComputeProgram);
        GfxCommandStream::WriteValue<const void*>(Queue(), program);
    }
    else
    {
        // The real program is fetched before the holder goes, as the holder is the only place that
        // knows it. When serialising, the holder must not be deleted here, because commands
        // written earlier may still refer to it.
        ComputeProgramHandle real = GetRealComputeProgram(program);
        if (real != nullptr && m_RealDevice != nullptr)
            m_RealDevice->DestroyComputeProgram(real);
        ONDREL_DELETE(static_cast<ThreadedComputeProgramHolder*>(program), kMemGfxThread);
    }
    program = nullptr;
}

// Has to wait for an answer from the real device, since the kernel, the buffers and the resources
// are filled for the caller. It therefore calls through a forward scope and writes no command.
void GfxDeviceClient::ResolveComputeProgramResources(ComputeProgramHandle program, ComputeShaderKernel& kernel,
    dynamic_array<ComputeConstantBufferHandle>& constantBuffers, ComputeShaderResources& resources)
{
    if (program == nullptr)
        return;
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice == nullptr)
        return;
    // The caller's array may already hold holders from earlier kernels. Only entries from this
    // index on are new real handles: with 2 entries before and 5 after, just 2, 3 and 4 are
    // wrapped. Starting at 0 would wrap holders in holders.
    const size_t first = constantBuffers.size();
    m_RealDevice->ResolveComputeProgramResources(GetRealComputeProgram(program), kernel, constantBuffers, resources);
    // Buffers the device made for the kernel are handed out as holders like every other.
    for (size_t i = first; i < constantBuffers.size(); ++i)
    {
        ThreadedComputeConstantBufferHolder* holder = ONDREL_NEW(ThreadedComputeConstantBufferHolder, kMemGfxThread)();
        holder->realBuffer.store(constantBuffers[i], std::memory_order_release);
        constantBuffers[i] = holder;
    }
}

void GfxDeviceClient::CreateComputeConstantBuffers(int count, const uint32_t* sizes, ComputeConstantBufferHandle* outBuffers)
{
    if (count <= 0 || outBuffers == nullptr || !GfxDeviceClientOpsDetail::CheckComputeBufferCount("CreateComputeConstantBuffers", count))
        return;
    // Sizes are copied so that a null array turns into zeros and the real device is always given a
    // filled one. The holders are made before the path is chosen, so the caller has them even
    // without a real device.
    uint32_t realSizes[kGfxMaxComputeConstantBuffersPerCall] = {};
    for (int i = 0; i < count; ++i)
    {
        ThreadedComputeConstantBufferHolder* holder = ONDREL_NEW(ThreadedComputeConstantBufferHolder, kMemGfxThread)();
        holder->size = sizes != nullptr ? sizes[i] : 0u;
        realSizes[i] = holder->size;
        outBuffers[i] = holder;
    }
    if (m_Serialize)
    {
        SpoilRecording();
        GfxCommandStream::WriteCommand(Queue(), kGfxCmd_CreateComputeConstantBuffers);
        GfxCommandStream::WriteValue<uint32_t>(Queue(), static_cast<uint32_t>(count));
        // Only the holders are written, without sizes, because each holder already carries its
        // size.
        for (int i = 0; i < count; ++i)
            GfxCommandStream::WriteValue<const void*>(Queue(), outBuffers[i]);
        return;
    }
    if (m_RealDevice == nullptr)
        return;
    ComputeConstantBufferHandle real[kGfxMaxComputeConstantBuffersPerCall] = {};
    m_RealDevice->CreateComputeConstantBuffers(count, realSizes, real);
    for (int i = 0; i < count; ++i)
        static_cast<ThreadedComputeConstantBufferHolder*>(outBuffers[i])->realBuffer.store(real[i], std::memory_order_release);
}

void GfxDeviceClient::DestroyComputeConstantBuffers(int count, ComputeConstantBufferHandle* buffers)
{
    if (count <= 0 || buffers == nullptr || !GfxDeviceClientOpsDetail::CheckComputeBufferCount("DestroyComputeConstantBuffers", count))
        return;
    if (m_Serialize)
    {
        SpoilRecording();
        GfxCommandStream::WriteCommand(Queue(), kGfxCmd_DestroyComputeConstantBuffers);
        GfxCommandStream::WriteValue<uint32_t>(Queue(), static_cast<uint32_t>(count));
        for (int i = 0; i < count; ++i)
            GfxCommandStream::WriteValue<const void*>(Queue(), buffers[i]);
    }
    else
    {
        // The real handles are packed together, leaving out null entries and holders that never
        // got a real buffer: holder A, null, holder B gives two handles. A holder without a real
        // buffer is still deleted.
        ComputeConstantBufferHandle real[kGfxMaxComputeConstantBuffersPerCall] = {};
        int realCount = 0;
        for (int i = 0; i < count; ++i)
        {
            if (buffers[i] == nullptr)
                continue;
            if (ComputeConstantBufferHandle handle = GetRealComputeConstantBuffer(buffers[i]))
                real[realCount++] = handle;
            ONDREL_DELETE(static_cast<ThreadedComputeConstantBufferHolder*>(buffers[i]), kMemGfxThread);
        }
        if (realCount > 0 && m_RealDevice != nullptr)
            m_RealDevice->DestroyComputeConstantBuffers(realCount, real);
    }
    // Clears the caller's entries on both paths, so the array no longer names holders that are
    // deleted or about to be.
    for (int i = 0; i < count; ++i)
        buffers[i] = nullptr;
}

void GfxDeviceClient::UpdateComputeConstantBuffers(int count, const ComputeConstantBufferHandle* buffers, const uint32_t* bindPoints,
    const uint32_t* sizes, const uint8_t* data)
{
    if (count <= 0 || buffers == nullptr || !GfxDeviceClientOpsDetail::CheckComputeBufferCount("UpdateComputeConstantBuffers", count))
        return;
    if (!m_Serialize)
    {
        if (m_RealDevice == nullptr)
            return;
        ComputeConstantBufferHandle real[kGfxMaxComputeConstantBuffersPerCall] = {};
        for (int i = 0; i < count; ++i)
            real[i] = GetRealComputeConstantBuffer(buffers[i]);
        m_RealDevice->UpdateComputeConstantBuffers(count, real, bindPoints, sizes, data);
        return;
    }
    // The buffers' contents lie one after another in `data`.
    uint64_t dataSize = 0;
    // Added up in 64 bits so that many large sizes cannot wrap around before the limit check. The
    // check comes ahead of WriteCommand, since a command refused halfway would leave the stream
    // unreadable.
    for (int i = 0; i < count; ++i)
        dataSize += sizes != nullptr ? sizes[i] : 0u;
    if (!GfxCommandStream::CheckBulkDataSize("UpdateComputeConstantBuffers", dataSize))
        return;
    ThreadedStreamBuffer& q = Queue();
    GfxCommandStream::WriteCommand(q, kGfxCmd_UpdateComputeConstantBuffers);
    GfxCommandStream::WriteValue<uint32_t>(q, static_cast<uint32_t>(count));
    // A mask with one bit set per buffer: count 3 gives (1 << 3) - 1 = 7. From 32 on all bits are
    // set directly, because shifting a 32-bit value by 32 is undefined.
    GfxCommandStream::WriteValue<uint32_t>(q, count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1u);
    uint32_t offset = 0;
    for (int i = 0; i < count; ++i)
    {
        const uint32_t size = sizes != nullptr ? sizes[i] : 0u;
        // The offset is where a buffer's contents start within the data that follows the entries:
        // sizes 16, 32 and 8 give offsets 0, 16 and 48, and 56 bytes in total. Missing bind points
        // are written as 0.
        GfxCommandStream::WriteValue(q,
            GfxCmdComputeConstantBufferEntry{buffers[i], size, offset, bindPoints != nullptr ? static_cast<int32_t>(bindPoints[i]) : 0});
        offset += size;
    }
    GfxCommandStream::WriteValue<uint64_t>(q, data != nullptr ? dataSize : 0);
    GfxCommandStream::WriteBulkData(q, data, data != nullptr ? dataSize : 0, false);
}

void GfxDeviceClient::UpdateComputeResources(const ComputeTextureBinding* textures, int textureCount, const ComputeSamplerBinding* samplers,
    int samplerCount, const ComputeBufferBinding* buffers, int bufferCount, const ComputeRandomWriteBinding* randomWriteTargets,
    int randomWriteCount)
{
    // The counts are checked as passed, before null arrays are taken into account, so a count out
    // of range refuses the call even if its array is null. This also bounds the local arrays used
    // by the direct path.
    if (!GfxDeviceClientOpsDetail::CheckComputeResourceCounts({textureCount, samplerCount, bufferCount, randomWriteCount}))
        return;
    // A group without its array names nothing.
    textureCount = textures != nullptr ? textureCount : 0;
    samplerCount = samplers != nullptr ? samplerCount : 0;
    bufferCount = buffers != nullptr ? bufferCount : 0;
    randomWriteCount = randomWriteTargets != nullptr ? randomWriteCount : 0;
    if (m_Serialize)
    {
        ThreadedStreamBuffer& q = Queue();
        GfxCommandStream::WriteCommand(q, kGfxCmd_UpdateComputeResources);
        // All four groups are written, empty ones as a count of 0, because the reader tells them
        // apart by their order.
        GfxDeviceClientOpsDetail::WriteComputeGroup(q, textures, textureCount);
        GfxDeviceClientOpsDetail::WriteComputeGroup(q, samplers, samplerCount);
        GfxDeviceClientOpsDetail::WriteComputeGroup(q, buffers, bufferCount);
        GfxDeviceClientOpsDetail::WriteComputeGroup(q, randomWriteTargets, randomWriteCount);
        return;
    }
    if (m_RealDevice == nullptr)
        return;
    // Buffers and random-write targets hold client buffers and are copied with the real ones put
    // in. Textures and samplers are passed on as they are.
    ComputeBufferBinding realBuffers[kGfxMaxComputeBuffersPerCall];
    for (int i = 0; i < bufferCount; ++i)
    {
        realBuffers[i] = buffers[i];
        realBuffers[i].buffer = GetRealBuffer(buffers[i].buffer);
    }
    ComputeRandomWriteBinding realTargets[kGfxMaxComputeRandomWritesPerCall];
    for (int i = 0; i < randomWriteCount; ++i)
    {
        realTargets[i] = randomWriteTargets[i];
        realTargets[i].buffer = GetRealBuffer(randomWriteTargets[i].buffer);
    }
    m_RealDevice->UpdateComputeResources(textures, textureCount, samplers, samplerCount, bufferCount > 0 ? realBuffers : nullptr, bufferCount,
        randomWriteCount > 0 ? realTargets : nullptr, randomWriteCount);
}

// Goes straight to the real device within a forward scope, so data is used during the call and
// never enters the stream.
void GfxDeviceClient::SetComputeUniform(ComputeProgramHandle program, const ComputeUniformParam& parameter, size_t size, const void* data)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->SetComputeUniform(GetRealComputeProgram(program), parameter, size, data);
}

void GfxDeviceClient::BeginComputeEncoding(ComputeProgramHandle program)
{
    if (program == nullptr)
        return;
    // A recorded command carries the holder, and the real program is looked up only when the call
    // is forwarded. At recording time the holder may still be empty, as its creation can be
    // waiting further ahead in the same stream. The dispatch calls below work the same way.
    RecordOrForward(
        kGfxCmd_BeginComputeEncoding, [&](GfxDevice& real) { real.BeginComputeEncoding(GetRealComputeProgram(program)); },
        GfxCommandStream::ValueAs<const void*>(program));
}

void GfxDeviceClient::DispatchComputeProgram(ComputeProgramHandle program, uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ)
{
    if (program == nullptr)
        return;
    RecordOrForward(
        kGfxCmd_DispatchComputeProgram, [&](GfxDevice& real) { real.DispatchComputeProgram(GetRealComputeProgram(program), groupsX, groupsY, groupsZ); },
        GfxCommandStream::ValueAs<const void*>(program), groupsX, groupsY, groupsZ);
}

void GfxDeviceClient::DispatchComputeProgramIndirect(ComputeProgramHandle program, GfxBuffer* argumentBuffer, uint32_t offset)
{
    if (program == nullptr)
        return;
    // The argument buffer follows the same rule as the program: the client's pointer when
    // recorded, the real buffer when forwarded. The values after the command id must match the
    // order in which they are read back.
    RecordOrForward(
        kGfxCmd_DispatchComputeProgramIndirect,
        [&](GfxDevice& real) { real.DispatchComputeProgramIndirect(GetRealComputeProgram(program), GetRealBuffer(argumentBuffer), offset); },
        GfxCommandStream::ValueAs<const void*>(program), GfxCommandStream::ValueAs<const void*>(argumentBuffer), offset);
}
