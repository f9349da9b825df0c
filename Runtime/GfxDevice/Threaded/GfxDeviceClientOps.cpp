// The client's operations whose family adds something to the common record-or-forward shape:
// mirrors that getters answer, reference counts raised before a command travels, and calls that
// do nothing at all for empty arguments.
#include <cmath>

#include "Runtime/GfxDevice/DynamicResolution.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDynamicVBO.h"
#include "Runtime/Graphics/GPUResourceUse.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

ClientDeviceRecordingContext::ClientDeviceRecordingContext() : calledLists(kMemGfxDevice)
{
}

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
    m_CurrentContext->stencilRefBits = static_cast<uint32_t>(stencilRef);
}

namespace GfxDeviceClientOpsDetail
{
// The size of a bound colour surface: its real surface's when the client record holds 0, scaled
// (rounded up) when the surface follows the dynamic resolution.
int ActiveTargetSize(const RenderSurfaceBase* surface, bool width)
{
    if (surface == nullptr)
        return 0;
    int size = width ? surface->width : surface->height;
    if (size == 0)
    {
        const RenderSurfaceBase* real =
            static_cast<const ClientRenderSurface*>(surface)->realSurface.load(std::memory_order_acquire);
        if (real != nullptr)
            size = width ? real->width : real->height;
    }
    if ((surface->flags & kSurfaceCreateDynamicScale) != 0)
    {
        const DynamicResolutionState& state = GetDynamicResolutionState();
        const double scale = width ? state.GetWidthScale() : state.GetHeightScale();
        size = static_cast<int>(std::ceil(double(size) * scale));
    }
    return size;
}
} // namespace GfxDeviceClientOpsDetail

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
    return stage >= 0 && stage < kGfxShaderStageCount && m_CurrentContext->activeStages[stage];
}

// ---------------------------------------------------------------------------------------------
// Frames

void GfxDeviceClient::EndFrame()
{
    if (!IsInsideFrame())
        return;
    SetInsideFrame(false);
    SetStateChanged();
    RecordOrForward(kGfxCmd_EndFrame, [&](GfxDevice& real) { real.EndFrame(); });
    CommitVertexDeclarationCache();
}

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

void GfxDeviceClient::RemoveGPUResourceUse(void* object, uint32_t value)
{
    if (!m_Serialize)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->RemoveGPUResourceUse(object, value);
        ReleaseGPUResourceUse(static_cast<GPUResourceUse*>(object));
        return;
    }
    // The caller's use is dropped by the render thread, after the commands written before.
    GfxCommandStream::WriteCommand(Queue(), kGfxCmd_RemoveGPUResourceUse);
    GfxCommandStream::WriteValues<const void*, uint32_t>(Queue(), object, value);
}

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
GFX_CLIENT_RELEASE_SHARED(ReleaseSharedMeshData, SharedMeshData, kGfxCmd_ReleaseSharedRenderData)
GFX_CLIENT_RELEASE_SHARED(ReleaseSharedTextureData, SharedTextureData, kGfxCmd_ReleaseSharedArrayData)
GFX_CLIENT_RELEASE_SHARED(ReleaseAsyncCommandArg, AsyncCommandArg, kGfxCmd_ReleaseAsyncCommandArg)
#undef GFX_CLIENT_RELEASE_SHARED

// ---------------------------------------------------------------------------------------------
// Compute

ComputeProgramHandle GfxDeviceClient::CreateComputeProgram(const uint8_t* code, size_t size)
{
    SpoilRecording();
    GfxDeviceClientForwardScope scope(*this);
    return m_RealDevice != nullptr ? m_RealDevice->CreateComputeProgram(code, size) : ComputeProgramHandle();
}

void GfxDeviceClient::DestroyComputeProgram(ComputeProgramHandle& program)
{
    if (program == ComputeProgramHandle())
        return;
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->DestroyComputeProgram(program);
}

// ---------------------------------------------------------------------------------------------
// Dynamic vertex buffer

DynamicVBO* GfxDeviceClient::CreateDynamicVBO()
{
    return ONDREL_NEW(ThreadedDynamicVBO, kMemGfxDevice)(*this);
}

void GfxDeviceClient::AdvanceDynamicVBOFrame(uint32_t frameNumber)
{
    GetDynamicVBO().AdvanceFrame(frameNumber);
}
