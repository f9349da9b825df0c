/*
 * Holds the state and default behaviour that rendering devices share. Many methods answer for
 * features a device lacks: they do nothing, or return null, 0 or a result that lets the caller go
 * on, until a derived device supplies its own. The working parts are the shadowed state block, the
 * scratch vertex buffers, the id counters, the frame statistics, the dynamic vertex buffer made on
 * first use and a ring of linked buffers. A derived device has to call ReleaseBaseResources and
 * ReleaseDynamicVBO while its own methods can still run, because both may delete buffers through
 * it.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include <atomic>
#include <cstring>

#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Interfaces/IVRDevice.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/NativePlugins.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/TimeSinceStartup.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Threads/FullMemoryFence.h"

namespace GfxDeviceDetail
{
// Texture ids start above 10 (the first is 11); compute-buffer ids above 0. Both are handed out
// on loading threads too.
std::atomic<uint32_t> g_TextureIdCounter{10};
std::atomic<uint32_t> g_ComputeBufferIdCounter{0};

// One lock serves every device in the process. C++ guarantees that a local static is initialised
// once, even when threads arrive together.
Mutex& DynamicVBOCreationMutex()
{
    static Mutex mutex;
    return mutex;
}

const char* const kFramebufferInputNames[8] = {"_OndrelFBInput0", "_OndrelFBInput1", "_OndrelFBInput2", "_OndrelFBInput3",
    "_OndrelFBInput4", "_OndrelFBInput5", "_OndrelFBInput6", "_OndrelFBInput7"};

// The list head: a buffer that is never created by a device.
class BufferListSentinel final : public GfxBuffer
{
public:
    // A default description is enough, as only the links of this object are used.
    BufferListSentinel() : GfxBuffer(GfxBufferDesc()) {}
};

// The streaming buffer of a device that makes none yet: every chunk is refused, so callers
// skip their streamed geometry instead of reaching a missing buffer.
class NoDynamicVBO final : public DynamicVBO
{
public:
    // The handle is reset as well as refused, so a caller cannot go on with a chunk left in it
    // from earlier.
    bool GetChunk(uint32_t, uint32_t, uint32_t, uint32_t, int, DynamicVBOChunkHandle& chunk) override
    {
        chunk = DynamicVBOChunkHandle();
        return false;
    }
    void ReleaseChunk(DynamicVBOChunkHandle& chunk, uint32_t, uint32_t) override { chunk = DynamicVBOChunkHandle(); }
    void DrawChunk(const DynamicVBOChunkHandle&, uint32_t, uint32_t, void*, const DynamicVBOChunkRange*, int) override {}

protected:
    void* AllocateVertexMemory(uint32_t, DynamicVBOChunkHandle&) override { return nullptr; }
    void* AllocateIndexMemory(uint32_t, DynamicVBOChunkHandle&) override { return nullptr; }
    void DrawChunkRanges(const DynamicVBOChunkHandle&, uint32_t, uint32_t, void*, DrawBuffersRange*, int, uint32_t, uint32_t) override {}
    void CommitChunk(DynamicVBOChunkHandle&, uint32_t, uint32_t) override {}
};
} // namespace GfxDeviceDetail

GfxDevice::GfxDevice(int renderer)
    : m_Renderer(renderer)
    , m_GeometryJobSlots(kMemGfxDevice)
    , m_GeometryJobHandles(kMemGfxDevice)
    , m_JobFences(kMemGfxDevice)
    , m_SubPasses(kMemGfxDevice)
    , m_Attachments(kMemGfxDevice)
    , m_SubPassActions(kMemGfxDevice)
{
    m_WorldMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_WorldViewMatrix.SetIdentity();
    // The ids are looked up only once the name registry exists; before it they stay -1 (a queued
    // request would keep a pointer into this device).
    PropertyNameRegistry* names = GetPropertyNameRegistry();
    for (int i = 0; i < 8; ++i)
        m_FramebufferInputIds[i] = names != nullptr ? names->Register(GfxDeviceDetail::kFramebufferInputNames[i]) : -1;
    m_State = GfxDeviceStateBlock();
    m_State.stateChanged = 1;
    m_StencilRefDefault = 0;
    m_Immediate = ONDREL_NEW(ImmediateModeState, kMemGfxDevice)(this);
    GfxBuffer* sentinel = ONDREL_NEW(GfxDeviceDetail::BufferListSentinel, kMemGfxDevice)();
    // An empty ring is a head linked to itself, so linking and unlinking never meet a null
    // neighbour.
    sentinel->m_Next = sentinel;
    sentinel->m_Prev = sentinel;
    m_BufferListHead = sentinel;
    m_Stereo.Init(nullptr, this);
}

GfxDevice::~GfxDevice()
{
    // Declarations and other device objects that caches hold die with the device.
    AdvanceGfxDeviceGeneration();
    // A derived device ends its geometry jobs (which unmaps through its own slots) in its own
    // destructor; here only the jobs still running are waited for, since no slot of the
    // derived device may be called any more.
    for (GeometryJobSlot& slot : m_GeometryJobSlots)
        SyncFence(slot.fence);
    SyncFence(m_DynamicVBOJob.fence);
    for (JobFence& fence : m_JobFences)
        SyncFence(fence);
    // Comes after the waits above, since a job could still be filling memory that belongs to a
    // chunk.
    ReleaseDynamicVBO();
    if (m_BufferListHead != nullptr)
    {
        // Buffers still linked belong to the derived device, which frees them; detach them.
        GfxBuffer* head = m_BufferListHead;
        for (GfxBuffer* b = head->m_Next; b != head;)
        {
            // The next link is read first, because detaching the buffer clears it.
            GfxBuffer* next = b->m_Next;
            b->m_Next = b->m_Prev = nullptr;
            b = next;
        }
        ONDREL_DELETE(static_cast<GfxDeviceDetail::BufferListSentinel*>(head), kMemGfxDevice);
        m_BufferListHead = nullptr;
    }
    ONDREL_DELETE(m_Immediate, kMemGfxDevice);
    m_Immediate = nullptr;
    // The back-buffer records are the device's own copies.
    if (m_BackBufferColor != nullptr)
        ONDREL_FREE(kMemGfxDevice, m_BackBufferColor);
    if (m_BackBufferDepth != nullptr)
        ONDREL_FREE(kMemGfxDevice, m_BackBufferDepth);
}

// Resets the pass markers and marks the state as changed, for moments when something else may have
// altered what the device had set. The immediate-mode object can already be gone after
// ReleaseBaseResources, hence the null test.
void GfxDevice::InvalidateState()
{
    m_State.passMarker = 0;
    m_State.passValueMarker = -1;
    m_State.stateChanged = 1;
    if (m_Immediate != nullptr)
        m_Immediate->ResetCurrentAttributes();
}

void GfxDevice::BeginPluginRendering()
{
    InvalidateState();
}

void GfxDevice::EndPluginRendering()
{
    InvalidateState();
}

int GfxDevice::GetNativeDeviceInfo()
{
    return 0;
}

// The tier is stored in the global capabilities, not in the device, so all readers of those see
// it.
void GfxDevice::SetActiveTier(int tier)
{
    GetGraphicsCaps().activeTier = tier;
}

void GfxDevice::SetMaxBufferedFrames(int count)
{
    m_MaxBufferedFrames = count;
}

void GfxDevice::InvokeGLESHook()
{
}

int GfxDevice::GetRenderJobCount() const
{
    return 1;
}

int GfxDevice::GetMinRenderNodesPerJob() const
{
    return 128;
}

void GfxDevice::SetDefaultStencilRef(int stencilRef)
{
    m_StencilRefDefault = stencilRef;
}

// There is no viewport for each eye at this level, so both eyes get the current one.
RectInt GfxDevice::GetEyeViewport(int) const
{
    return GetViewport();
}

void GfxDevice::SetSamplers(int, int, const GfxSamplerParam*)
{
}

void GfxDevice::ApplySharedShaderProperties(const ShaderPropertySheet& properties)
{
    ApplyShaderProperties(properties);
}

GpuProgram* GfxDevice::CreateGpuProgram(int programType, const dynamic_array<uint8_t>& source, GpuProgramCreateInfo& info)
{
    return CreateGpuProgramForType(programType, source, info);
}

// The memory label is asked from the program itself, so that the free matches the allocation
// whichever label was used.
void GfxDevice::DestroyGpuProgram(const GpuProgram* program)
{
    if (program != nullptr)
        ONDREL_DELETE(const_cast<GpuProgram*>(program), program->GetMemoryLabel());
}

void GfxDevice::UpdateConstantBuffer(ConstantBufferKey, const void*, size_t)
{
}

void GfxDevice::SetConstantBuffers(const ConstantBufferKey*, const ConstantBufferKey*, int, int)
{
}

// Gives one 16-byte-aligned block for each size, or null for a size of 0. The caller fills the
// blocks and passes them to UpdateConstantBuffers, which uploads and frees them, so both methods
// must keep using kMemTempJobAlloc.
void GfxDevice::AllocateConstantBufferData(void** outData, const ConstantBufferKey*, const uint64_t* sizes, int count)
{
    if (outData == nullptr || sizes == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        outData[i] = sizes[i] > 0 ? ONDREL_MALLOC_ALIGNED(kMemTempJobAlloc, static_cast<size_t>(sizes[i]), 16) : nullptr;
}

void GfxDevice::UpdateConstantBuffers(JobFence& fence, void* const* data, const ConstantBufferKey* keys, const uint64_t* sizes, int count)
{
    // The wait comes before even the argument check, since jobs may still be writing to the blocks
    // that are uploaded and freed below. After the call the pointers in data no longer lead to
    // valid memory.
    SyncFence(fence);
    if (data == nullptr || keys == nullptr || sizes == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        UpdateConstantBuffer(keys[i], data[i], static_cast<size_t>(sizes[i]));
        if (data[i] != nullptr)
            ONDREL_FREE(kMemTempJobAlloc, data[i]);
    }
}

void* GfxDevice::GetVertexDeclaration(const VertexChannelsLayout&)
{
    return nullptr;
}

// Returns a vertex buffer whose elements are all the same, so that a stream a mesh lacks can be
// read at any vertex number it covers. Kind 1 has 28-byte elements; any other kind counts as 0 and
// has 16. The pointer holds only until a later call needs more elements, because growing deletes
// the old buffer.
GfxBuffer* GfxDevice::GetGrowableScratchBuffer(int kind, uint32_t elementCount, uint32_t& outStride)
{
    const int k = kind == 1 ? 1 : 0;
    // With a stride of 0 one element serves every vertex, so the element count is ignored. The
    // result is whatever the slot holds, which can be null.
    if (GetGraphicsCaps().hasZeroStrideVertexStreams)
    {
        outStride = 0;
        return m_ScratchBuffers[k];
    }
    const uint32_t stride = k == 1 ? 28 : 16;
    const uint32_t count = elementCount > 0 ? elementCount : 1;
    outStride = stride;
    GfxBuffer* existing = m_ScratchBuffers[k];
    // The product is taken in 64 bits, so a huge count cannot wrap round and pass for a small one.
    if (existing != nullptr && existing->GetDesc().size >= uint64_t(count) * stride)
        return existing;
    if (existing != nullptr)
        DeleteBuffer(existing);
    m_ScratchBuffers[k] = nullptr;
    // Doubling keeps a slowly rising count from recreating the buffer each time: 5 elements of
    // kind 0 become 8, which is 128 bytes.
    uint64_t elements = 1;
    while (elements < count)
        elements *= 2;
    const size_t bytes = static_cast<size_t>(elements * stride);
    uint8_t* data = static_cast<uint8_t*>(ONDREL_MALLOC(kMemTempAlloc, bytes));
    static const uint8_t kColorElement[16] = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00,
        0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
    // Seven floats fill the 28-byte stride exactly. The copy below reads a whole stride from the
    // element, so the two sizes must change together.
    static const float kNormalTangentElement[7] = {0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f, -1.0f};
    for (uint64_t i = 0; i < elements; ++i)
        std::memcpy(data + i * stride, k == 1 ? static_cast<const void*>(kNormalTangentElement) : kColorElement, stride);
    GfxBufferDesc desc;
    desc.size = bytes;
    desc.target = kGfxBufferTargetVertex;
    desc.usage = kGfxBufferUsageStatic;
    desc.stride = stride;
    m_ScratchBuffers[k] = CreateBuffer(desc, data, 0);
    ONDREL_FREE(kMemTempAlloc, data);
    return m_ScratchBuffers[k];
}

void GfxDevice::CreateScratchBuffers()
{
    uint32_t stride = 0;
    GetGrowableScratchBuffer(0, 1, stride);
    GetGrowableScratchBuffer(1, 1, stride);
}

// The buffers go through DeleteBuffer, so this has to run while the derived device is still whole.
// The pointers are cleared, which keeps the base destructor and InvalidateState from touching
// freed objects.
void GfxDevice::ReleaseBaseResources()
{
    for (GfxBuffer*& buffer : m_ScratchBuffers)
    {
        if (buffer != nullptr)
            DeleteBuffer(buffer);
        buffer = nullptr;
    }
    ONDREL_DELETE(m_Immediate, kMemGfxDevice);
    m_Immediate = nullptr;
}

void GfxDevice::DrawBuffers(GfxBuffer*, int, const VertexStreamSource*, int, const DrawBuffersRange*, int, void*, uint32_t)
{
}

void GfxDevice::DrawBuffersIndirect(GfxBuffer*, const VertexStreamSource*, int, void*, uint32_t, int, GfxBuffer*, uint32_t)
{
}

void GfxDevice::DrawBuffersFromIndexBuffer(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
    const DrawBuffersRange* ranges, int rangeCount, void* vertexDeclaration, uint32_t channelMask)
{
    // The stride of an index buffer is its index size, so it must have been set when the buffer
    // was created. Without an index buffer 2 is passed just to fill the argument.
    const int indexSize = indexBuffer != nullptr ? static_cast<int>(indexBuffer->GetDesc().stride) : 2;
    DrawBuffers(indexBuffer, indexSize, streams, streamCount, ranges, rangeCount, vertexDeclaration, channelMask);
}

void GfxDevice::RecordSetPassCall()
{
    ++m_Stats.GetDrawStats().setPassCalls;
}

void GfxDevice::ReleaseSharedMeshData(SharedMeshData* data)
{
    // Everything written by the commands that used the data is visible before it is freed.
    FullMemoryFence();
    if (data != nullptr)
        data->Release();
}

void GfxDevice::ReleaseSharedTextureData(SharedTextureData* data)
{
    FullMemoryFence();
    if (data != nullptr)
        data->Release();
}

void GfxDevice::ReleaseAsyncCommandArg(AsyncCommandArg* argument)
{
    FullMemoryFence();
    if (argument != nullptr)
        argument->Release();
}

GPUSkinPoseBuffer* GfxDevice::CreateGPUSkinPoseBuffer()
{
    return nullptr;
}

void GfxDevice::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer*)
{
}

void GfxDevice::UpdateSkinPoseBuffer(GPUSkinPoseBuffer*, const VertexSkinningInfo&)
{
}

void GfxDevice::SkinOnGPU(const VertexSkinningInfo&)
{
}

void GfxDevice::ResolveDepthIntoTexture(RenderSurfaceBase*, RenderSurfaceBase*)
{
}

void GfxDevice::HintRenderTargetSwitch()
{
}

void GfxDevice::HintRenderSurfaceSwitch(RenderSurfaceBase*)
{
}

// outColor needs room for every active target. Entries past the returned count are left as they
// were, and outDepth may be null when the depth surface is not wanted.
int GfxDevice::GetActiveRenderColorSurfaces(RenderSurfaceBase** outColor, RenderSurfaceBase** outDepth) const
{
    const int count = GetActiveRenderTargetCount();
    for (int i = 0; i < count; ++i)
        outColor[i] = GetActiveRenderColorSurface(i);
    if (outDepth != nullptr)
        *outDepth = GetActiveRenderDepthSurface();
    return count;
}

// Colour surface 0 speaks for the whole set of targets; when it is missing the width is 0, and the
// height below follows the same rule.
int GfxDevice::GetActiveRenderTargetWidth() const
{
    const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0);
    return surface != nullptr ? surface->width : 0;
}

int GfxDevice::GetActiveRenderTargetHeight() const
{
    const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0);
    return surface != nullptr ? surface->height : 0;
}

bool GfxDevice::IsActiveRenderTargetBackBuffer() const
{
    const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0);
    return surface != nullptr && surface->backBuffer != 0;
}

RenderSurfaceBase* GfxDevice::GetBackBufferColorSurface()
{
    return m_BackBufferColor;
}

RenderSurfaceBase* GfxDevice::GetBackBufferDepthSurface()
{
    return m_BackBufferDepth;
}

void GfxDevice::SetDynamicResolutionScale(const DynamicResolutionScale&)
{
}

void GfxDevice::OnReleaseTemporarySurface(RenderSurfaceBase*, uint32_t)
{
}

void GfxDevice::OnReleaseTemporaryResolveSurface(RenderSurfaceBase*, uint32_t)
{
}

void GfxDevice::OnAcquireTemporarySurface(RenderSurfaceBase*, int, int, int)
{
}

void GfxDevice::OnAcquireTemporaryResolveSurface(RenderSurfaceBase*, int, int, int, int)
{
}

void GfxDevice::ScaleRenderSurface(RenderSurfaceBase*, float, float)
{
}

void GfxDevice::RetargetRenderSurface(RenderSurfaceBase*, TextureID)
{
}

// Both counts must stay within the maximum: with a maximum of 4, the pair 4 and 8 is refused.
bool GfxDevice::IsSampleCountSupported(int sampleCount, int secondSampleCount) const
{
    const int maximum = GetGraphicsCaps().maxAntiAliasingSamples;
    return maximum >= sampleCount && maximum >= secondSampleCount;
}

void GfxDevice::SetRenderSurfaceUsageFlags(RenderSurfaceBase*, uint32_t)
{
}

TextureID GfxDevice::CreateTextureID()
{
    // fetch_add returns the value before the addition, so 1 is added again to get the id just
    // claimed. Relaxed order is enough, as the counter only has to give unique numbers and
    // publishes no other data.
    return TextureID(GfxDeviceDetail::g_TextureIdCounter.fetch_add(1, std::memory_order_relaxed) + 1);
}

void GfxDevice::FreeTextureID(TextureID)
{
}

// The id map may not exist, and then the native handle is not recorded.
void GfxDevice::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture)
{
    if (TextureIdMap* map = GetTextureIdMap())
        map->Update(texture.m_ID, static_cast<uint64_t>(nativeTexture));
}

void GfxDevice::UnregisterNativeTexture(TextureID texture)
{
    if (TextureIdMap* map = GetTextureIdMap())
        map->Erase(texture.m_ID);
}

void GfxDevice::UploadTexture2DArray(TextureID, const uint8_t*, size_t, size_t, int, int, int, int, int, uint32_t)
{
}

void GfxDevice::UploadTextureCubeArray(TextureID, const uint8_t*, size_t, size_t, int, int, int, int, uint32_t)
{
}

void GfxDevice::GenerateMips(RenderSurfaceBase*)
{
}

void GfxDevice::CopyTexture(TextureID, TextureID)
{
}

void GfxDevice::CopyTextureElement(TextureID, int, int, TextureID, int, int)
{
}

void GfxDevice::CopyTextureRegion(TextureID, int, int, const RectInt&, TextureID, int, int, int, int)
{
}

// The empty record is the caller's sign that no sparse texture was made.
SparseTextureInfo GfxDevice::CreateSparseTexture(TextureID, int, int, int, int)
{
    return SparseTextureInfo();
}

void GfxDevice::UploadSparseTextureTile(TextureID, int, int, int, const uint8_t*, size_t)
{
}

void GfxDevice::CommitVertexDeclarationCache()
{
}

// There is no frame queue at this level, so the frame is presented at once and the argument goes
// unused.
void GfxDevice::QueuePresentFrame(int)
{
    PresentFrame();
}

// Makes the dynamic buffer if nobody has asked for it yet. Handles from earlier frames must not be
// drawn afterwards: GenericDynamicVBO, for one, drops chunk records here and begins to write over
// its pooled buffers.
void GfxDevice::AdvanceDynamicVBOFrame(uint32_t frameNumber)
{
    GetDynamicVBO().NewFrame(frameNumber);
}

bool GfxDevice::IsValidState()
{
    return true;
}

bool GfxDevice::HandleInvalidState()
{
    return true;
}

void GfxDevice::Flush()
{
}

// No fence is made here, and WaitOnCPUFence accordingly returns at once.
CPUFence GfxDevice::InsertCPUFence()
{
    return 0;
}

CPUFence GfxDevice::GetNextCPUFence()
{
    return 0;
}

void GfxDevice::WaitOnCPUFence(CPUFence)
{
}

void GfxDevice::AcquireThreadOwnership()
{
}

void GfxDevice::ReleaseThreadOwnership()
{
}

// The immediate-mode slots are in ImmediateMode.cpp, the dynamic-batching slots in DynamicBatching.cpp.

void GfxDevice::AfterDrawStereo()
{
}

void GfxDevice::ResyncState(int)
{
}

void GfxDevice::ResetFrameStats()
{
    m_Stats.ResetFrame();
}

void GfxDevice::BeginFrameStats()
{
    m_Stats.BeginTiming(GetTimeSinceStartup());
}

void GfxDevice::EndFrameStats()
{
    m_Stats.EndTiming(GetTimeSinceStartup());
}

// There is room for one saved copy, so a second save before RestoreDrawStats replaces the first
// and the pairs cannot be nested.
void GfxDevice::SaveDrawStats()
{
    m_Stats.SaveTo(m_SavedStats);
}

void GfxDevice::RestoreDrawStats()
{
    m_Stats.RestoreFrom(m_SavedStats);
}

void GfxDevice::SynchronizeStats()
{
}

// The two values are only stored; stateChanged marks that the block may differ from what was last
// applied.
void GfxDevice::SetGlobalDepthBias(float bias, float slopeBias)
{
    m_State.globalDepthBias = bias;
    m_State.globalSlopeDepthBias = slopeBias;
    m_State.stateChanged = 1;
}

void GfxDevice::GetGlobalDepthBias(float& bias, float& slopeBias) const
{
    bias = m_State.globalDepthBias;
    slopeBias = m_State.globalSlopeDepthBias;
}

void GfxDevice::ReservedSlot185()
{
}

void GfxDevice::ReservedSlot186()
{
}

void GfxDevice::ReservedSlot187()
{
}

int GfxDevice::ReservedSlot188()
{
    return 0;
}

void GfxDevice::ReservedSlot189()
{
}

void GfxDevice::ReservedSlot190()
{
}

void GfxDevice::ReservedSlot191()
{
}

int GfxDevice::ReservedSlot192()
{
    return 0;
}

void GfxDevice::SetTextureName(TextureID, const char*)
{
}

void GfxDevice::SetRenderSurfaceName(RenderSurfaceBase*, const char*)
{
}

void GfxDevice::SetBufferName(GfxBuffer*, const char*)
{
}

void GfxDevice::SetGpuProgramName(GpuProgram*, const char*)
{
}

void GfxDevice::SetObjectName(void*, const char*)
{
}

int GfxDevice::GetDefaultRTFormat() const
{
    return 0;
}

int GfxDevice::GetDefaultHDRRTFormat() const
{
    return 2;
}

void* GfxDevice::GetNativeDevicePointer()
{
    return nullptr;
}

void* GfxDevice::GetNativeTexturePointer(TextureID)
{
    return nullptr;
}

void* GfxDevice::GetNativeBufferPointer(GfxBuffer*)
{
    return nullptr;
}

// Surfaces are not wrapped at this level, so each one is its own real surface. A device that hands
// out proxies would unwrap them here.
RenderSurfaceBase* GfxDevice::GetRealRenderSurface(RenderSurfaceBase* surface)
{
    return surface;
}

void GfxDevice::IssuePluginEventAndData(GfxPluginEventFunc callback, int first, intptr_t second, int)
{
    if (callback != nullptr)
        callback(first, second);
}

// The event id becomes the second argument of the callback, behind a fixed first one of 6, so both
// kinds of plugin event take the same path.
void GfxDevice::IssuePluginEvent(GfxPluginEventFunc callback, int eventId)
{
    IssuePluginEventAndData(callback, 6, eventId, 0);
}

void GfxDevice::IssuePluginTextureUpdate(const GfxPluginTextureUpdate&)
{
}

void GfxDevice::IssuePluginRenderCallbacks(int eventId)
{
    PluginsIssueRenderEvent(eventId);
}

// Outside code may change the device behind the shadowed state, so that state is invalidated both
// before and after the callback. This happens even when the callback is null.
void GfxDevice::InvokePluginCallback(GfxPluginCallbackFunc callback, void* userData)
{
    BeginPluginRendering();
    if (callback != nullptr)
        callback(userData);
    EndPluginRendering();
}

ComputeBufferID GfxDevice::CreateComputeBufferID()
{
    return GfxDeviceDetail::g_ComputeBufferIdCounter.fetch_add(1, std::memory_order_relaxed) + 1;
}

void GfxDevice::FreeComputeBufferID(ComputeBufferID)
{
}

void GfxDevice::SetComputeBufferData(GfxBuffer*, const void*, size_t, size_t)
{
}

void GfxDevice::GetComputeBufferData(GfxBuffer*, void*, size_t, size_t)
{
}

void GfxDevice::SetComputeBufferCounterValue(GfxBuffer*, uint32_t)
{
}

void GfxDevice::CopyComputeBufferCount(GfxBuffer*, GfxBuffer*, uint32_t)
{
}

void GfxDevice::SetRandomWriteTargetTexture(int, TextureID)
{
}

void GfxDevice::SetRandomWriteTargetBuffer(int, GfxBuffer*)
{
}

void GfxDevice::ClearRandomWriteTargets()
{
}

// The methods that set random-write targets bind nothing here, so none can be active.
bool GfxDevice::HasActiveRandomWriteTarget() const
{
    return false;
}

// Callers get a null handle, and DestroyComputeProgram ignores it, so creating and destroying stay
// paired on a device without compute.
ComputeProgramHandle GfxDevice::CreateComputeProgram(const uint8_t*, size_t)
{
    return nullptr;
}

void GfxDevice::DestroyComputeProgram(ComputeProgramHandle&)
{
}

void GfxDevice::ResolveComputeProgramResources(ComputeProgramHandle, ComputeShaderKernel&, dynamic_array<ComputeConstantBufferHandle>&,
    ComputeShaderResources&)
{
}

void GfxDevice::CreateComputeConstantBuffers(int, const uint32_t*, ComputeConstantBufferHandle*)
{
}

void GfxDevice::DestroyComputeConstantBuffers(int, ComputeConstantBufferHandle*)
{
}

void GfxDevice::SetComputeUniform(ComputeProgramHandle, const ComputeUniformParam&, size_t, const void*)
{
}

void GfxDevice::UpdateComputeConstantBuffers(int, const ComputeConstantBufferHandle*, const uint32_t*, const uint32_t*, const uint8_t*)
{
}

void GfxDevice::UpdateComputeResources(const ComputeTextureBinding*, int, const ComputeSamplerBinding*, int, const ComputeBufferBinding*,
    int, const ComputeRandomWriteBinding*, int)
{
}

void GfxDevice::BeginComputeEncoding(ComputeProgramHandle)
{
}

void GfxDevice::DispatchComputeProgram(ComputeProgramHandle, uint32_t, uint32_t, uint32_t)
{
}

void GfxDevice::DispatchComputeProgramIndirect(ComputeProgramHandle, GfxBuffer*, uint32_t)
{
}

void GfxDevice::SetComputeOption(uint32_t)
{
}

void GfxDevice::DrawNullGeometry(int, int, int)
{
}

void GfxDevice::DrawNullGeometryIndirect(int, GfxBuffer*, uint32_t)
{
}

void GfxDevice::DrawIndexedNullGeometry(int, GfxBuffer*, int, int, int)
{
}

void GfxDevice::DrawIndexedNullGeometryIndirect(int, GfxBuffer*, GfxBuffer*, uint32_t)
{
}

void GfxDevice::SetStereoTarget(int)
{
}

void GfxDevice::DiscardBackBufferContents(uint32_t)
{
}

// There may be no VR device, in which case the event is dropped.
void GfxDevice::PassToVRDevice(int first, intptr_t second)
{
    if (IVRDevice* vr = GetVRDevice())
        vr->OnGfxDeviceEvent(first, second);
}

bool GfxDevice::IsReadyToRender() const
{
    return true;
}

uint64_t GfxDevice::GetRenderCacheKey() const
{
    return 0;
}

uint32_t GfxDevice::GetFrameKey() const
{
    return 0;
}

int GfxDevice::SetActiveDisplay(int)
{
    return 0;
}

void GfxDevice::AsyncResourceUpload(int timeSliceMs, int bufferSizeMB, int stopTextureID)
{
    GetAsyncUploadManager().TimeSlice(*this, timeSliceMs, bufferSizeMB, stopTextureID);
}

// The command must really be an AsyncUploadRequest, because the cast does not check it. The
// manager takes the expected state before the buffer size, the reverse of the order here, and both
// are plain ints, so a swap would compile unnoticed.
void GfxDevice::SyncAsyncResourceUpload(int bufferSizeMB, AsyncUploadCommand* command, int expectedState, int textureID)
{
    GetAsyncUploadManager().SyncUpload(*this, static_cast<AsyncUploadRequest*>(command), expectedState, bufferSizeMB, textureID);
}

bool GfxDevice::UsesPlayerFrameEnd() const
{
    return true;
}

void GfxDevice::SetThreadOwner(uint64_t)
{
}

// Runs the jobs one after another on the calling thread, so all of them are finished on return and
// the fence gets no new work. The incoming fence is waited for first, since the jobs may depend on
// what it covers. Complete is called for each job even when there is no job function.
void GfxDevice::ExecuteJobsWithDevice(int count, GfxDeviceJobFunc job, GfxDeviceJob* const* jobs, void* userData, JobFence& fence)
{
    SyncFenceNoClear(fence);
    for (int i = 0; i < count; ++i)
    {
        // Set before the call, so that the job function can reach the device through its own
        // record.
        jobs[i]->device = this;
        if (job != nullptr)
            job(jobs[i], userData);
        jobs[i]->Complete();
    }
}

// An alias is not a separate object here but simply a surface pointer, null until
// SetRenderSurfaceAlias stores one. FreeRenderSurfaceAlias therefore clears the pointer and leaves
// the surface alone.
RenderSurfaceBase* GfxDevice::AllocRenderSurfaceAlias()
{
    return nullptr;
}

void GfxDevice::SetRenderSurfaceAlias(RenderSurfaceBase*& alias, RenderSurfaceBase* surface)
{
    alias = surface;
}

void GfxDevice::FreeRenderSurfaceAlias(RenderSurfaceBase*& alias)
{
    alias = nullptr;
}

void GfxDevice::AddGPUResourceUse(void*, uint32_t)
{
}

void GfxDevice::RemoveGPUResourceUse(void*, uint32_t)
{
}

// Nothing counts as pending at this level, so a loop that polls a fence ends at once.
bool GfxDevice::IsGPUFenceDone(GPUFence)
{
    return true;
}

void GfxDevice::ReleaseGPUFence(GPUFence)
{
}

// Creates the buffer on first use with double-checked locking. The acquire load pairs with the
// release store below, so a thread that sees the pointer also sees the finished object. The
// reference holds until ReleaseDynamicVBO.
DynamicVBO& GfxDevice::GetDynamicVBO()
{
    DynamicVBO* vbo = m_DynamicVBO.load(std::memory_order_acquire);
    if (vbo != nullptr)
        return *vbo;
    Mutex::AutoLock lock(GfxDeviceDetail::DynamicVBOCreationMutex());
    // Read again under the lock, since another thread may have created the buffer after the first
    // load. The mutex already orders the two threads, so a relaxed load is enough.
    vbo = m_DynamicVBO.load(std::memory_order_relaxed);
    if (vbo == nullptr)
    {
        vbo = CreateDynamicVBO();
        // The buffer that refuses every chunk takes the place of null, so the returned reference
        // always has an object behind it.
        if (vbo == nullptr)
            vbo = ONDREL_NEW(GfxDeviceDetail::NoDynamicVBO, kMemGfxDevice)();
        // The owner goes in before the store, because other threads can use the buffer as soon as
        // it is published.
        vbo->SetOwnerDevice(this);
        m_DynamicVBO.store(vbo, std::memory_order_release);
    }
    return *vbo;
}

// The exchange takes the pointer out before the delete, so a second call, such as the one in the
// base destructor, finds null. GenericDynamicVBO deletes its pools through the device, so a
// derived device that creates one has to call this before its own part is destroyed.
void GfxDevice::ReleaseDynamicVBO()
{
    DynamicVBO* vbo = m_DynamicVBO.exchange(nullptr, std::memory_order_acq_rel);
    if (vbo != nullptr)
        ONDREL_DELETE(vbo, kMemGfxDevice);
}

// Puts the buffer right behind the head. One that is already linked is taken out first, otherwise
// its old neighbours would still point to it.
void GfxDevice::LinkBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr || m_BufferListHead == nullptr)
        return;
    if (buffer->IsLinked())
        UnlinkBuffer(buffer);
    GfxBuffer* head = m_BufferListHead;
    buffer->m_Prev = head;
    buffer->m_Next = head->m_Next;
    // The old first buffer must be linked back before the head moves on, since it is reached
    // through head->m_Next.
    head->m_Next->m_Prev = buffer;
    head->m_Next = buffer;
}

// Needs no list head, as the neighbours are reached from the buffer itself, so it works for
// whichever device's ring holds the buffer.
void GfxDevice::UnlinkBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr || !buffer->IsLinked())
        return;
    buffer->m_Prev->m_Next = buffer->m_Next;
    buffer->m_Next->m_Prev = buffer->m_Prev;
    buffer->m_Next = nullptr;
    buffer->m_Prev = nullptr;
}

// Walks the whole ring, so the cost grows with the number of buffers. The head is not counted, and
// an empty ring gives 0.
size_t GfxDevice::GetLinkedBufferCount() const
{
    size_t count = 0;
    if (m_BufferListHead != nullptr)
        for (const GfxBuffer* b = m_BufferListHead->m_Next; b != m_BufferListHead; b = b->m_Next)
            ++count;
    return count;
}

// The index must be 0 to 7. An id left at -1 by the constructor is looked up again here and kept
// once found; while there is still no registry the result stays -1.
int32_t GfxDevice::ResolveFramebufferInputId(int index)
{
    if (m_FramebufferInputIds[index] < 0)
        if (PropertyNameRegistry* names = GetPropertyNameRegistry())
            m_FramebufferInputIds[index] = names->Register(GfxDeviceDetail::kFramebufferInputNames[index]);
    return m_FramebufferInputIds[index];
}

// The mask matters only when singlePassStereo is 1; with other values both eyes are drawn.
// useOtherEye swaps 0 and 1, so eye 0 is then tested against the right-eye bit.
bool GfxDevice::ShouldRenderEye(int eye, int eyeMask, bool useOtherEye) const
{
    if (m_State.singlePassStereo != 1)
        return true;
    int effective = useOtherEye ? 1 - eye : eye;
    return (eyeMask & (effective == 0 ? kStereoActiveEyeLeft : kStereoActiveEyeRight)) != 0;
}

// The flags are separate bits, handled from 4 down to 1: a value of 5 reloads the textures and
// then recreates the render textures, while 2 just reports an error.
void ReloadGfxResources(uint32_t flags)
{
    if ((flags & 4) != 0)
        ReloadAllTextures(true, true, 0);
    if ((flags & 2) != 0)
        ErrorString("Cannot reload shaders on this platform");
    if ((flags & 1) != 0)
    {
        // The active render texture is unset first, so that none is in use as a target while all
        // of them are recreated.
        RenderTexture::SetActive(nullptr, 0, -1);
        RecreateAllRenderTextures();
    }
}
