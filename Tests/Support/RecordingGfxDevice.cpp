/*
 * Implements a graphics device that logs calls instead of drawing, each entry holding a slot
 * number and the arguments as ints, floats, pointers and raw bytes. Overrides log through Record,
 * which returns null on a thread that does not own the device; CreateDynamicVBO and SetThreadOwner
 * append to the log directly. Buffers, bone poses and state descriptions live in host memory owned
 * by the device, so buffer writes and skinning yield real bytes. The dynamic vertex buffer keeps
 * its own chunks and draw list, and asks the device for the world matrix and pending property
 * sheets at each draw.
 */
#include "Tests/Support/RecordingGfxDevice.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Runtime/GfxDevice/VertexSkinningInfo.h"
#include "Runtime/Graphics/Mesh/Skinning.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Format.h"

namespace RecordingGfxDeviceDetail
{
// Copies the raw object bytes, padding included, onto the end of the entry. Null data and a zero
// count both add nothing, so they look the same in the log.
template <typename T>
void AppendBytes(RecordedGfxCall& call, const T* data, size_t count)
{
    if (data == nullptr || count == 0)
        return;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
    call.bytes.insert(call.bytes.end(), bytes, bytes + sizeof(T) * count);
}

// Adds x, y, width and height after the ints already present, so the position of the rectangle
// depends on the caller: UploadTextureSubData2D stores three ints first and has it at ints[3] to
// ints[6].
void AppendRect(RecordedGfxCall& call, const RectInt& r)
{
    call.ints.insert(call.ints.end(), {r.x, r.y, r.width, r.height});
}

// Gives Last something to refer to when no entry matches, so its callers get a reference to an
// empty call instead of a null pointer.
const RecordedGfxCall& NoCall()
{
    static const RecordedGfxCall none;
    return none;
}
} // namespace RecordingGfxDeviceDetail

// ---- dynamic vertex buffer ----

RecordingDynamicVBO::~RecordingDynamicVBO()
{
    FreeChunks();
}

void RecordingDynamicVBO::FreeChunks()
{
    // Jobs may still be writing into chunk memory, so their fences are waited for before the map
    // frees it.
    SyncAllChunkFences();
    m_Chunks.clear();
}

bool RecordingDynamicVBO::GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexSize, uint32_t indexCount, int topology,
    DynamicVBOChunkHandle& chunk)
{
    // Reset first, so a refused request hands back a default handle and not the caller's old one.
    chunk = DynamicVBOChunkHandle();
    const uint64_t vertexBytes = uint64_t(vertexStride) * vertexCount;
    const uint64_t indexBytes = uint64_t(indexSize) * indexCount;
    // The products of two 32-bit values fit in 64 bits. Comparing the index bytes with what the
    // vertices leave of the limit avoids forming a sum that could pass it, and the first test
    // keeps that subtraction from going below zero.
    if (vertexBytes > kMaxChunkBytes || indexBytes > kMaxChunkBytes - vertexBytes)
    {
        ErrorString("DynamicVBO: chunk request too large");
        return false;
    }
    chunk = AllocateChunkHandle();
    m_LastChunk = chunk;
    Chunk& c = m_Chunks[chunk.chunkId];
    // One allocation holds the vertices followed by the indices. Four vertices of stride 16 and
    // six 2-byte indices take 64 + 12 = 76 bytes, with the indices starting at offset 64. The -1
    // marks a chunk that has not been released yet.
    c = Chunk{std::vector<uint8_t>(static_cast<size_t>(vertexBytes + indexBytes)), static_cast<size_t>(vertexBytes), topology, -1};
    // An empty part gets a null pointer, so a caller cannot mistake the start of the other part
    // for its own memory.
    chunk.vertexPointer = vertexBytes > 0 ? c.memory.data() : nullptr;
    chunk.indexPointer = indexBytes > 0 ? c.memory.data() + vertexBytes : nullptr;
    return true;
}

RecordingDynamicVBO::Chunk* RecordingDynamicVBO::Find(const DynamicVBOChunkHandle& chunk)
{
    // A handle must pass the base class's check and also be present in the map. Callers treat the
    // null result as an unknown chunk.
    if (!IsHandleValid(chunk))
        return nullptr;
    auto found = m_Chunks.find(chunk.chunkId);
    return found != m_Chunks.end() ? &found->second : nullptr;
}

const RecordingDynamicVBO::Chunk* RecordingDynamicVBO::Find(const DynamicVBOChunkHandle& chunk) const
{
    // The cast only lets both versions share one lookup; the lookup itself changes nothing in the
    // chunk.
    return const_cast<RecordingDynamicVBO*>(this)->Find(chunk);
}

void RecordingDynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& chunk, uint32_t verticesUsed, uint32_t)
{
    // Release waits for the jobs that fill the chunk but frees no memory: the bytes stay readable
    // until FreeChunks runs. The index count is ignored, and an unknown handle changes nothing.
    SyncChunkFence(chunk);
    if (Chunk* c = Find(chunk))
        c->releasedVertices = verticesUsed;
}

void RecordingDynamicVBO::DrawChunk(const DynamicVBOChunkHandle& chunk, uint32_t requestedChannels, uint32_t availableChannels,
    void* vertexDeclaration, const DynamicVBOChunkRange* ranges, int rangeCount)
{
    // Drawing reads the chunk, so it waits for the jobs that fill it.
    SyncChunkFence(chunk);
    RecordedChunkDraw draw;
    draw.chunk = chunk;
    draw.requestedChannels = requestedChannels;
    draw.availableChannels = availableChannels;
    draw.vertexDeclaration = vertexDeclaration;
    // The ranges are copied because the draw record outlives the call, while the caller's array
    // need not.
    if (ranges != nullptr && rangeCount > 0)
        draw.ranges.assign(ranges, ranges + rangeCount);
    // Taken at draw time, since the device's matrix may change before a test looks at the record.
    draw.worldMatrix = m_Device.GetWorldMatrix();
    draw.propertySheetsApplied = m_Device.TakePendingPropertySheets();
    m_Draws.push_back(std::move(draw));
}

void RecordingDynamicVBO::NewFrame(uint32_t frame)
{
    // Chunks last one frame. Pointers obtained from GetChunk or GetChunkVertices dangle after
    // this, while the recorded draws are left in place.
    FreeChunks();
    DynamicVBO::NewFrame(frame);
}

const uint8_t* RecordingDynamicVBO::GetChunkVertices(const DynamicVBOChunkHandle& chunk)
{
    Chunk* c = Find(chunk);
    if (c == nullptr)
        return nullptr;
    // Waiting here means the caller reads finished bytes. The pointer is the start of the shared
    // allocation, so GetChunkVertexBytes is the limit for reading vertices; beyond it come the
    // indices.
    SyncChunkFence(chunk);
    return c->memory.data();
}

size_t RecordingDynamicVBO::GetChunkVertexBytes(const DynamicVBOChunkHandle& chunk) const
{
    const Chunk* c = Find(chunk);
    return c != nullptr ? c->vertexBytes : 0;
}

int RecordingDynamicVBO::GetChunkTopology(const DynamicVBOChunkHandle& chunk) const
{
    const Chunk* c = Find(chunk);
    return c != nullptr ? c->topology : -1;
}

int64_t RecordingDynamicVBO::GetChunkReleasedVertices(const DynamicVBOChunkHandle& chunk) const
{
    const Chunk* c = Find(chunk);
    // The result is -1 both for an unknown chunk and for one not released yet; a release with no
    // vertices used gives 0.
    return c != nullptr ? c->releasedVertices : -1;
}

// ---- device ----

RecordingGfxDevice::RecordingGfxDevice(int renderer) : GfxThreadableDevice(renderer), m_Owner(GetCurrentThreadID())
{
    // The back buffer: a 64 by 64 colour and depth pair owned by the device.
    RenderSurfaceBase* color = AllocRenderSurface(true);
    RenderSurfaceBase* depth = AllocRenderSurface(false);
    color->width = depth->width = 64;
    color->height = depth->height = 64;
    SetBackBufferColorDepthSurface(color, depth);
    DeallocRenderSurface(color);
    DeallocRenderSurface(depth);
    InitStereoSupport(nullptr);
    CreateScratchBuffers();
}

RecordingGfxDevice::~RecordingGfxDevice()
{
    // Runs while the members are still alive. Within a destructor the call resolves to this
    // class's own override, so it also adds a log entry.
    EndGeometryJobFrame();
    ReleaseBaseResources();
    ReleaseDynamicVBO();
    // CreateBuffer linked these buffers into the base class's bookkeeping. They must be unlinked
    // before the unique_ptrs free them, which happens after this body, when the members are
    // destroyed.
    for (std::unique_ptr<RecordingGfxBuffer>& buffer : m_Buffers)
        UnlinkBuffer(buffer.get());
}

GfxDevice* RecordingGfxDevice::Create(int renderer)
{
    return ONDREL_NEW(RecordingGfxDevice, kMemGfxDevice)(renderer);
}

void RecordingGfxDevice::ApplyCapsProfile(GraphicsCaps& caps, int renderer)
{
    // The cases below append to the program type list, so the count has to start at zero. The
    // default profile ends with the types 2 and 3 and a count of 2, while the Metal profile
    // appends nothing and keeps 0.
    caps.supportedGpuProgramTypeCount = 0;
    // Each case assigns only some fields, and the rest keep what caps held on entry. For example,
    // only the Metal case sets shaderCaps, activeTier and maxTexUnits.
    switch (renderer)
    {
        case kGfxRendererOpenGLES20:
            caps.rendererString = "Recording OpenGL ES 2";
            caps.gles3ContextLevel = 1;
            caps.majorVersion = 2;
            caps.minorVersion = 0;
            caps.maxAntiAliasingSamples = 1;
            caps.maxMRTs = 1;
            caps.usesOpenGLDepthRange = true;
            caps.usesReverseZ = false;
            caps.hasNativeRenderPass = false;
            caps.hasComputeShaders = false;
            caps.supportedGpuProgramTypes[caps.supportedGpuProgramTypeCount++] = 2;
            break;
        case kGfxRendererMetal:
            caps.rendererString = "Recording Metal";
            caps.gles3ContextLevel = 0;
            caps.majorVersion = 0;
            caps.minorVersion = 0;
            caps.shaderCaps = 0xCFF7;
            caps.activeTier = 1;
            caps.maxTexUnits = 31;
            caps.maxAntiAliasingSamples = 4;
            caps.maxMRTs = 8;
            caps.usesOpenGLDepthRange = false;
            caps.usesReverseZ = true;
            caps.hasNativeRenderPass = true;
            caps.hasMemorylessRenderSurfaces = true;
            caps.hasComputeShaders = true;
            break;
        case kGfxRendererOpenGLCore:
            caps.rendererString = "Recording OpenGL core";
            caps.gles3ContextLevel = 0;
            caps.majorVersion = 4;
            caps.minorVersion = 1;
            caps.maxAntiAliasingSamples = 8;
            caps.maxMRTs = 8;
            caps.usesOpenGLDepthRange = true;
            caps.usesReverseZ = false;
            caps.hasComputeShaders = true;
            caps.supportedGpuProgramTypes[caps.supportedGpuProgramTypeCount++] = 4;
            break;
        // A renderer value without a case of its own also gets this profile.
        default:
            caps.rendererString = "Recording OpenGL ES 3";
            caps.gles3ContextLevel = 2;
            caps.majorVersion = 3;
            caps.minorVersion = 0;
            caps.maxAntiAliasingSamples = 4;
            caps.maxMRTs = 4;
            caps.usesOpenGLDepthRange = true;
            caps.usesReverseZ = false;
            caps.hasNativeRenderPass = false;
            caps.hasComputeShaders = false;
            caps.supportedGpuProgramTypes[caps.supportedGpuProgramTypeCount++] = 2;
            caps.supportedGpuProgramTypes[caps.supportedGpuProgramTypeCount++] = 3;
            break;
    }
    caps.usesTopDownTextureCoords = renderer == kGfxRendererMetal;
    caps.hasMultiSample = caps.maxAntiAliasingSamples > 1;
    // Every power of two up to the profile's sample limit, for every format and depth.
    uint64_t sampleCounts = 0;
    // Bit n of the mask stands for n samples. A limit of 4 sets bits 1, 2 and 4, giving 2 + 4 + 16
    // = 22; a limit of 1 gives 2. Stopping below 64 keeps the shift within the 64-bit mask.
    for (int count = 1; count < 64 && count <= caps.maxAntiAliasingSamples; count <<= 1)
        sampleCounts |= uint64_t{1} << count;
    for (auto& row : caps.renderTextureSampleCounts)
        for (uint64_t& mask : row)
            mask = sampleCounts;
    for (uint64_t& mask : caps.depthSampleCounts)
        mask = sampleCounts;
}

size_t RecordingGfxDevice::Count(int slot) const
{
    size_t n = 0;
    for (const RecordedGfxCall& call : m_Calls)
        n += call.slot == slot ? 1 : 0;
    return n;
}

const RecordedGfxCall& RecordingGfxDevice::Last(int slot) const
{
    // Searches from the newest entry backwards. The decrement happens inside the test, so the
    // unsigned index ends cleanly after entry 0, and an empty log never enters the loop.
    for (size_t i = m_Calls.size(); i-- > 0;)
        if (m_Calls[i].slot == slot)
            return m_Calls[i];
    return RecordingGfxDeviceDetail::NoCall();
}

RecordedGfxCall* RecordingGfxDevice::Record(int slot)
{
    // The owner is the constructing thread until SetThreadOwner names another. Since the log has
    // no lock, a call from elsewhere is reported and dropped, and the null result tells the
    // override to leave the device's state alone. The slot must be a valid index into
    // kGfxSlotNames.
    if (GetCurrentThreadID() != m_Owner)
    {
        ErrorString(Format("RecordingGfxDevice: %s called from a thread that does not own the device", kGfxSlotNames[slot]));
        return nullptr;
    }
    m_Calls.emplace_back();
    m_Calls.back().slot = slot;
    // The caller fills in the arguments through this pointer and should finish before another call
    // is recorded, since the log grows.
    return &m_Calls.back();
}

RecordingGfxBuffer* RecordingGfxDevice::FindBuffer(GfxBuffer* buffer) const
{
    // Compares addresses only and does not read through the argument, so a deleted or foreign
    // buffer pointer simply yields null.
    for (const std::unique_ptr<RecordingGfxBuffer>& b : m_Buffers)
        if (b.get() == buffer)
            return b.get();
    return nullptr;
}

void RecordingGfxDevice::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    if (RecordedGfxCall* call = Record(kGfxSlotClear))
    {
        // The depth comes after the colour, at floats[4], and the stencil value is at ints[1].
        call->ints = {clearFlags, stencil};
        call->floats = {color.r, color.g, color.b, color.a, depth};
    }
}

// State objects: one copy of each description, owned by the device.
#define ONDREL_RECORDING_STATE_OBJECT(Create, Desc, Object, Slot)                  \
    Object* RecordingGfxDevice::Create(const Desc& state)                          \
    {                                                                              \
        RecordedGfxCall* call = Record(Slot);                                      \
        if (call == nullptr)                                                       \
            return nullptr;                                                        \
        RecordingGfxDeviceDetail::AppendBytes(*call, &state, 1);                   \
        m_StateObjects.emplace_back(new uint8_t[sizeof(Desc)]);                    \
        std::memcpy(m_StateObjects.back().get(), &state, sizeof(Desc));            \
        return reinterpret_cast<Object*>(m_StateObjects.back().get());             \
    }
// The returned pointer addresses the device's copy of the description, so a test can read a state
// object back as its description type. Nothing is shared between calls: creating the same
// description twice gives two different pointers.
ONDREL_RECORDING_STATE_OBJECT(CreateBlendState, GfxBlendState, DeviceBlendState, kGfxSlotCreateBlendState)
ONDREL_RECORDING_STATE_OBJECT(CreateDepthState, GfxDepthState, DeviceDepthState, kGfxSlotCreateDepthState)
ONDREL_RECORDING_STATE_OBJECT(CreateStencilState, GfxStencilState, DeviceStencilState, kGfxSlotCreateStencilState)
ONDREL_RECORDING_STATE_OBJECT(CreateRasterState, GfxRasterState, DeviceRasterState, kGfxSlotCreateRasterState)
#undef ONDREL_RECORDING_STATE_OBJECT

void RecordingGfxDevice::SetBlendState(const DeviceBlendState* state)
{
    // Only the state pointer is logged here; the description itself is in the bytes of the
    // matching create entry. The raster, depth and stencil setters follow the same pattern, the
    // stencil one adding its reference value.
    if (RecordedGfxCall* call = Record(kGfxSlotSetBlendState))
        call->pointers = {state};
}

void RecordingGfxDevice::SetRasterState(const DeviceRasterState* state)
{
    if (RecordedGfxCall* call = Record(kGfxSlotSetRasterState))
        call->pointers = {state};
}

void RecordingGfxDevice::SetDepthState(const DeviceDepthState* state)
{
    if (RecordedGfxCall* call = Record(kGfxSlotSetDepthState))
        call->pointers = {state};
}

void RecordingGfxDevice::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    if (RecordedGfxCall* call = Record(kGfxSlotSetStencilState))
    {
        call->pointers = {state};
        call->ints = {stencilRef};
    }
}

void RecordingGfxDevice::SetSRGBWrite(bool on)
{
    if (RecordedGfxCall* call = Record(kGfxSlotSetSRGBWrite))
    {
        call->ints = {on};
        // Changed only when the call was accepted, so a call from the wrong thread does not alter
        // what GetSRGBWrite reports. The wireframe, viewport and scissor state follow the same
        // rule.
        m_SRGBWrite = on;
    }
}

bool RecordingGfxDevice::GetSRGBWrite()
{
    return m_SRGBWrite;
}

void RecordingGfxDevice::SetUserBackfaceMode(bool enable)
{
    if (RecordedGfxCall* call = Record(kGfxSlotSetUserBackfaceMode))
        call->ints = {enable};
}

void RecordingGfxDevice::SetForceCullMode(int cullMode)
{
    if (RecordedGfxCall* call = Record(kGfxSlotSetForceCullMode))
        call->ints = {cullMode};
}

void RecordingGfxDevice::SetWireframe(bool on)
{
    if (RecordedGfxCall* call = Record(kGfxSlotSetWireframe))
    {
        call->ints = {on};
        m_Wireframe = on;
    }
}

bool RecordingGfxDevice::GetWireframe() const
{
    return m_Wireframe;
}

void RecordingGfxDevice::SetOddNegativeScale(bool odd)
{
    if (RecordedGfxCall* call = Record(kGfxSlotSetOddNegativeScale))
        call->ints = {odd};
}

void RecordingGfxDevice::SetViewport(const RectInt& rect)
{
    if (RecordedGfxCall* call = Record(kGfxSlotSetViewport))
    {
        RecordingGfxDeviceDetail::AppendRect(*call, rect);
        m_Viewport = rect;
    }
}

RectInt RecordingGfxDevice::GetViewport() const
{
    return m_Viewport;
}

void RecordingGfxDevice::SetScissorRect(const RectInt& rect)
{
    if (RecordedGfxCall* call = Record(kGfxSlotSetScissorRect))
    {
        RecordingGfxDeviceDetail::AppendRect(*call, rect);
        m_Scissor = rect;
        // Setting a rectangle also switches the scissor on; there is no separate enable call here.
        m_ScissorEnabled = true;
    }
}

void RecordingGfxDevice::DisableScissor()
{
    // Only the flag is cleared, so GetScissorRect goes on returning the last rectangle while the
    // scissor is off.
    if (Record(kGfxSlotDisableScissor) != nullptr)
        m_ScissorEnabled = false;
}

bool RecordingGfxDevice::IsScissorEnabled() const
{
    return m_ScissorEnabled;
}

RectInt RecordingGfxDevice::GetScissorRect() const
{
    return m_Scissor;
}

void RecordingGfxDevice::SetTextures(int stage, int count, const GfxTextureParam* textures)
{
    if (RecordedGfxCall* call = Record(kGfxSlotSetTextures))
    {
        call->ints = {stage, count};
        // A negative count would become a huge size_t, so it copies nothing; ints[1] still shows
        // the count as it was passed.
        RecordingGfxDeviceDetail::AppendBytes(*call, textures, count > 0 ? static_cast<size_t>(count) : 0);
    }
}

void RecordingGfxDevice::SetTextureParams(TextureID texture, const GfxTextureSamplingParams& params)
{
    if (RecordedGfxCall* call = Record(kGfxSlotSetTextureParams))
    {
        call->ints = {texture.m_ID};
        RecordingGfxDeviceDetail::AppendBytes(*call, &params, 1);
    }
}

void RecordingGfxDevice::ApplyShaderProperties(const ShaderPropertySheet& properties)
{
    if (RecordedGfxCall* call = Record(kGfxSlotApplyShaderProperties))
    {
        // Only the address is logged. A test that reads the sheet through it later sees the
        // contents of that moment, not those at the time of the call.
        call->pointers = {&properties};
        ++m_PendingSheets;
    }
}

bool RecordingGfxDevice::IsShaderActive(int) const
{
    // The same answer is given for whatever is asked, and the query leaves no log entry.
    return false;
}

void RecordingGfxDevice::DestroyGpuProgramParameters(GpuProgramParameters* parameters)
{
    if (RecordedGfxCall* call = Record(kGfxSlotDestroyGpuProgramParameters))
        call->pointers = {parameters};
}

GfxBuffer* RecordingGfxDevice::CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t flags)
{
    RecordedGfxCall* call = Record(kGfxSlotCreateBuffer);
    if (call == nullptr)
        return nullptr;
    call->ints = {int64_t(desc.size), desc.target, desc.usage, desc.stride, flags};
    m_Buffers.push_back(std::make_unique<RecordingGfxBuffer>(desc));
    RecordingGfxBuffer* buffer = m_Buffers.back().get();
    // The copy length comes from the buffer's storage, so initialData must hold at least that many
    // bytes. Null data leaves the storage as the buffer's constructor made it.
    if (initialData != nullptr && !buffer->data.empty())
        std::memcpy(buffer->data.data(), initialData, buffer->data.size());
    LinkBuffer(buffer);
    call->pointers = {buffer};
    return buffer;
}

void RecordingGfxDevice::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags)
{
    // The buffer is looked up before anything is logged, so an update of an unknown buffer
    // produces an error and no entry.
    RecordingGfxBuffer* b = FindBuffer(buffer);
    if (b == nullptr)
    {
        ErrorString("RecordingGfxDevice: UpdateBuffer of a buffer this device did not create");
        return;
    }
    if (RecordedGfxCall* call = Record(kGfxSlotUpdateBuffer))
    {
        call->pointers = {buffer};
        call->ints = {flags};
        // An update replaces the whole contents, so data must cover the full size of the buffer.
        // With null data the call is logged and the contents stay.
        if (data != nullptr && !b->data.empty())
            std::memcpy(b->data.data(), data, b->data.size());
    }
}

void* RecordingGfxDevice::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    RecordingGfxBuffer* b = FindBuffer(buffer);
    if (b == nullptr)
    {
        ErrorString("RecordingGfxDevice: BeginBufferWrite of a buffer this device did not create");
        return nullptr;
    }
    RecordedGfxCall* call = Record(kGfxSlotBeginBufferWrite);
    if (call == nullptr)
        return nullptr;
    call->pointers = {buffer};
    call->ints = {int64_t(offset), int64_t(size)};
    // An offset and size of zero together mean the whole buffer: on a 256-byte buffer (0, 0) maps
    // 256 bytes, while (64, 0) maps an empty range at 64.
    const size_t length = offset == 0 && size == 0 ? b->data.size() : size;
    // Subtracting avoids an overflow in offset + length. With 100 bytes, offset 80 and size 30 the
    // test is 30 > 20 and the write is refused. The attempt is already in the log by then, but the
    // buffer is not marked as mapped.
    if (offset > b->data.size() || length > b->data.size() - offset)
        return nullptr;
    b->mapped = true;
    b->mappedOffset = offset;
    b->mappedSize = length;
    // The caller writes straight into the buffer's storage, so EndBufferWrite has nothing to copy.
    return b->data.data() + offset;
}

void RecordingGfxDevice::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    RecordingGfxBuffer* b = FindBuffer(buffer);
    if (b == nullptr || !b->mapped)
    {
        ErrorString("RecordingGfxDevice: EndBufferWrite of a buffer that is not mapped");
        return;
    }
    // Checked against the range handed out by BeginBufferWrite. Too large a count logs nothing and
    // leaves the buffer mapped.
    if (bytesWritten > b->mappedSize)
    {
        ErrorString(Format("RecordingGfxDevice: %zu bytes written past a mapped range of %zu", bytesWritten, b->mappedSize));
        return;
    }
    if (RecordedGfxCall* call = Record(kGfxSlotEndBufferWrite))
    {
        call->pointers = {buffer};
        call->ints = {int64_t(bytesWritten)};
        b->mapped = false;
    }
}

void RecordingGfxDevice::DeleteBuffer(GfxBuffer* buffer)
{
    for (size_t i = 0; i < m_Buffers.size(); ++i)
        if (m_Buffers[i].get() == buffer)
        {
            RecordedGfxCall* call = Record(kGfxSlotDeleteBuffer);
            if (call == nullptr)
                return;
            call->pointers = {buffer};
            // Unlinking must come before the erase, which frees the buffer. The pointer kept in
            // the log entry is then good only for comparing, not for reading.
            UnlinkBuffer(buffer);
            m_Buffers.erase(m_Buffers.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    ErrorString("RecordingGfxDevice: DeleteBuffer of a buffer this device did not create");
}

void RecordingGfxDevice::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    if (RecordedGfxCall* call = Record(kGfxSlotResolveColorSurface))
        call->pointers = {source, destination};
}

void RecordingGfxDevice::DiscardContents(RenderSurfaceBase* surface)
{
    if (RecordedGfxCall* call = Record(kGfxSlotDiscardContents))
        call->pointers = {surface};
}

void RecordingGfxDevice::OnReleaseTemporarySurface(RenderSurfaceBase* surface, uint32_t flags)
{
    if (RecordedGfxCall* call = Record(kGfxSlotOnReleaseTemporarySurface))
    {
        call->pointers = {surface};
        call->ints = {flags};
    }
}

void RecordingGfxDevice::OnReleaseTemporaryResolveSurface(RenderSurfaceBase* surface, uint32_t flags)
{
    if (RecordedGfxCall* call = Record(kGfxSlotOnReleaseTemporaryResolveSurface))
    {
        call->pointers = {surface};
        call->ints = {flags};
    }
}

void RecordingGfxDevice::OnAcquireTemporarySurface(RenderSurfaceBase* surface, int setting0, int setting1, int setting2)
{
    if (RecordedGfxCall* call = Record(kGfxSlotOnAcquireTemporarySurface))
    {
        call->pointers = {surface};
        call->ints = {setting0, setting1, setting2};
    }
}

void RecordingGfxDevice::OnAcquireTemporaryResolveSurface(RenderSurfaceBase* surface, int which, int setting0, int setting1, int setting2)
{
    if (RecordedGfxCall* call = Record(kGfxSlotOnAcquireTemporaryResolveSurface))
    {
        call->pointers = {surface};
        call->ints = {which, setting0, setting1, setting2};
    }
}

RenderSurfaceBase* RecordingGfxDevice::GetActiveRenderColorSurface(int index) const
{
    // Indices outside the bound targets, negative ones included, give null.
    return index >= 0 && index < m_ActiveCount ? m_ActiveColor[index] : nullptr;
}

RenderSurfaceBase* RecordingGfxDevice::GetActiveRenderDepthSurface() const
{
    return m_ActiveDepth;
}

int RecordingGfxDevice::GetActiveRenderTargetCount() const
{
    return m_ActiveCount;
}

size_t RecordingGfxDevice::GetRenderSurfaceStructSize(bool) const
{
    // The size must be that of the derived record, for colour and depth alike, because
    // RecordSurfaceCreation casts the surface to it and writes its serial.
    return sizeof(RecordingRenderSurface);
}

bool RecordingGfxDevice::RecordSurfaceCreation(int slot, RenderSurfaceBase* surface, int backendArgument)
{
    RecordedGfxCall* call = Record(slot);
    if (call == nullptr)
        return false;
    call->pointers = {surface};
    call->ints = {backendArgument};
    // Colour and depth surfaces draw from one counter, so serials show the order of creation
    // across both kinds.
    static_cast<RecordingRenderSurface*>(surface)->serial = m_NextSurfaceSerial++;
    // A simulated failure comes after the entry and the serial were made, so a test can still find
    // the failed attempt in the log.
    return !m_FailSurfaceCreation;
}

bool RecordingGfxDevice::CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, int backendArgument)
{
    return RecordSurfaceCreation(kGfxSlotCreateColorRenderSurfacePlatform, surface, backendArgument);
}

bool RecordingGfxDevice::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, int backendArgument)
{
    return RecordSurfaceCreation(kGfxSlotCreateDepthRenderSurfacePlatform, surface, backendArgument);
}

void RecordingGfxDevice::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    // Logs the call and frees nothing; the surface record itself is not touched here.
    if (RecordedGfxCall* call = Record(kGfxSlotDestroyRenderSurfacePlatform))
        call->pointers = {surface};
}

void RecordingGfxDevice::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t dataSize, int width, int height,
    int format, int mipCount, uint32_t uploadFlags)
{
    if (RecordedGfxCall* call = Record(kGfxSlotUploadTexture2D))
    {
        call->ints = {texture.m_ID, dimension, width, height, format, mipCount, uploadFlags, static_cast<int64_t>(dataSize)};
        // Pixels handed over by reference stay the caller's until it releases them: only their
        // address is kept, as a device that reads them later would.
        call->pointers = {data};
        // Pixels passed by value are copied at once. With m_CopyReferencedUploads set, referenced
        // ones are copied too, during the call, while the caller still holds them.
        if ((uploadFlags & kUploadTextureDataByReference) == 0 || m_CopyReferencedUploads)
            RecordingGfxDeviceDetail::AppendBytes(*call, data, dataSize);
    }
}

void RecordingGfxDevice::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, const RectInt& rect,
    int format)
{
    if (RecordedGfxCall* call = Record(kGfxSlotUploadTextureSubData2D))
    {
        call->ints = {texture.m_ID, mipLevel, format};
        RecordingGfxDeviceDetail::AppendRect(*call, rect);
        RecordingGfxDeviceDetail::AppendBytes(*call, data, dataSize);
    }
}

void RecordingGfxDevice::UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize, int faceSize,
    int format, int mipCount, uint32_t uploadFlags)
{
    if (RecordedGfxCall* call = Record(kGfxSlotUploadTextureCube))
    {
        // The total size is not among the ints; it is the length of the entry's bytes when data
        // was given. The 3D and array uploads below do the same, whereas UploadTexture2D stores it
        // because it may skip the copy.
        call->ints = {texture.m_ID, int64_t(faceDataSize), faceSize, format, mipCount, uploadFlags};
        RecordingGfxDeviceDetail::AppendBytes(*call, data, dataSize);
    }
}

void RecordingGfxDevice::UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth,
    int format, int mipCount, uint32_t uploadFlags)
{
    if (RecordedGfxCall* call = Record(kGfxSlotUploadTexture3D))
    {
        call->ints = {texture.m_ID, width, height, depth, format, mipCount, uploadFlags};
        RecordingGfxDeviceDetail::AppendBytes(*call, data, dataSize);
    }
}

void RecordingGfxDevice::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t dataSize, size_t elementSize, int width,
    int height, int sliceCount, int format, int mipCount, uint32_t uploadFlags)
{
    if (RecordedGfxCall* call = Record(kGfxSlotUploadTexture2DArray))
    {
        call->ints = {texture.m_ID, int64_t(elementSize), width, height, sliceCount, format, mipCount, uploadFlags};
        RecordingGfxDeviceDetail::AppendBytes(*call, data, dataSize);
    }
}

void RecordingGfxDevice::UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize,
    int faceSize, int cubeCount, int format, int mipCount, uint32_t uploadFlags)
{
    if (RecordedGfxCall* call = Record(kGfxSlotUploadTextureCubeArray))
    {
        call->ints = {texture.m_ID, int64_t(faceDataSize), faceSize, cubeCount, format, mipCount, uploadFlags};
        RecordingGfxDeviceDetail::AppendBytes(*call, data, dataSize);
    }
}

void RecordingGfxDevice::DeleteTexture(TextureID texture)
{
    if (RecordedGfxCall* call = Record(kGfxSlotDeleteTexture))
        call->ints = {texture.m_ID};
}

void RecordingGfxDevice::CopyTexture(TextureID source, TextureID destination)
{
    if (RecordedGfxCall* call = Record(kGfxSlotCopyTexture))
        call->ints = {source.m_ID, destination.m_ID};
}

void RecordingGfxDevice::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination,
    int destinationElement, int destinationMip)
{
    if (RecordedGfxCall* call = Record(kGfxSlotCopyTextureElement))
        call->ints = {source.m_ID, sourceElement, sourceMip, destination.m_ID, destinationElement, destinationMip};
}

void RecordingGfxDevice::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, const RectInt& sourceRect,
    TextureID destination, int destinationElement, int destinationMip, int destinationX, int destinationY)
{
    if (RecordedGfxCall* call = Record(kGfxSlotCopyTextureRegion))
        call->ints = {source.m_ID, sourceElement, sourceMip, sourceRect.x, sourceRect.y, sourceRect.width, sourceRect.height,
            destination.m_ID, destinationElement, destinationMip, destinationX, destinationY};
}

void RecordingGfxDevice::DrawNullGeometry(int topology, int vertexCount, int instanceCount)
{
    if (RecordedGfxCall* call = Record(kGfxSlotDrawNullGeometry))
        call->ints = {topology, vertexCount, instanceCount};
}

void RecordingGfxDevice::FreeTextureID(TextureID texture)
{
    if (RecordedGfxCall* call = Record(kGfxSlotFreeTextureID))
        call->ints = {texture.m_ID};
    // Passed on to the base even when Record refused the call, so the ID is given back whatever
    // the log did.
    GfxThreadableDevice::FreeTextureID(texture);
}

void RecordingGfxDevice::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture)
{
    if (RecordedGfxCall* call = Record(kGfxSlotRegisterNativeTexture))
        call->ints = {texture.m_ID, static_cast<int64_t>(nativeTexture)};
}

void RecordingGfxDevice::UnregisterNativeTexture(TextureID texture)
{
    if (RecordedGfxCall* call = Record(kGfxSlotUnregisterNativeTexture))
        call->ints = {texture.m_ID};
}

void RecordingGfxDevice::SetTextureName(TextureID texture, const char* name)
{
    if (RecordedGfxCall* call = Record(kGfxSlotSetTextureName))
    {
        call->ints = {texture.m_ID};
        // The name is stored without its terminating zero. A null name leaves the bytes empty,
        // just as an empty name does.
        if (name != nullptr)
            RecordingGfxDeviceDetail::AppendBytes(*call, name, std::strlen(name));
    }
}

void RecordingGfxDevice::ReleaseSharedTextureData(SharedTextureData* data)
{
    // Testing the owner first lets other threads release data without raising Record's error. Such
    // releases are not logged, but the base class still handles them.
    if (GetCurrentThreadID() == m_Owner)
        if (RecordedGfxCall* call = Record(kGfxSlotReleaseSharedTextureData))
            call->pointers = {data};
    GfxThreadableDevice::ReleaseSharedTextureData(data);
}

bool RecordingGfxDevice::QueryFrameReady()
{
    Record(kGfxSlotQueryFrameReady);
    return m_FrameReady;
}

void RecordingGfxDevice::BeginFrame()
{
    // The inside-frame flag follows accepted calls only; EndFrame clears it under the same
    // condition.
    if (Record(kGfxSlotBeginFrame) != nullptr)
        SetInsideFrame(true);
}

void RecordingGfxDevice::EndFrame()
{
    if (Record(kGfxSlotEndFrame) != nullptr)
        SetInsideFrame(false);
}

void RecordingGfxDevice::PresentFrame()
{
    Record(kGfxSlotPresentFrame);
}

void RecordingGfxDevice::Finish()
{
    Record(kGfxSlotFinish);
}

bool RecordingGfxDevice::CaptureScreenshot(uint8_t* rgba32, const RectInt& area)
{
    RecordedGfxCall* call = Record(kGfxSlotCaptureScreenshot);
    // A null destination or an empty area fails, yet the attempt stays in the log without a
    // rectangle.
    if (call == nullptr || rgba32 == nullptr || area.width <= 0 || area.height <= 0)
        return false;
    RecordingGfxDeviceDetail::AppendRect(*call, area);
    // The picture is all zero bytes. The caller's memory must hold width * height * 4 bytes, so a
    // 4 by 2 area needs 32; widening before the multiplication keeps large areas from overflowing
    // int.
    std::memset(rgba32, 0, size_t(area.width) * size_t(area.height) * 4);
    return true;
}

bool RecordingGfxDevice::ReadbackImage(ImageRef& image, const RectInt& area, int destinationX, int destinationY)
{
    RecordedGfxCall* call = Record(kGfxSlotReadbackImage);
    if (call == nullptr)
        return false;
    call->pointers = {&image};
    RecordingGfxDeviceDetail::AppendRect(*call, area);
    // The destination follows the rectangle, at ints[4] and ints[5]. The image itself is not
    // written, although the call reports success.
    call->ints.insert(call->ints.end(), {destinationX, destinationY});
    return true;
}

void RecordingGfxDevice::GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, const RectInt& area)
{
    if (RecordedGfxCall* call = Record(kGfxSlotGrabIntoRenderTexture))
    {
        call->pointers = {color, depth};
        RecordingGfxDeviceDetail::AppendRect(*call, area);
    }
}

void RecordingGfxDevice::BeforeDrawCall()
{
    Record(kGfxSlotBeforeDrawCall);
}

DynamicVBO* RecordingGfxDevice::CreateDynamicVBO()
{
    // Any thread may ask for the buffer first (the base serialises the creation).
    m_Calls.emplace_back();
    m_Calls.back().slot = kGfxSlotCreateDynamicVBO;
    // The buffer is given this device because its draws query the device's state. The device's
    // destructor therefore releases it while the device is still whole.
    return ONDREL_NEW(RecordingDynamicVBO, kMemGfxDevice)(*this);
}

void RecordingGfxDevice::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    RecordedGfxCall* call = Record(kGfxSlotSetRenderTargetsImpl);
    if (call == nullptr)
        return;
    RecordingGfxDeviceDetail::AppendBytes(*call, &setup, 1);
    // The count is clamped to the array: -1 becomes 0 and anything above kMaxColorSurfaces becomes
    // that maximum. The logged bytes keep the value as it was passed.
    const int count = setup.colorCount < 0 ? 0 : (setup.colorCount > RenderTargetSetup::kMaxColorSurfaces ? RenderTargetSetup::kMaxColorSurfaces : setup.colorCount);
    // Every slot is written, so surfaces from an earlier, larger setup do not linger past the new
    // count.
    for (int i = 0; i < RenderTargetSetup::kMaxColorSurfaces; ++i)
        m_ActiveColor[i] = i < count ? setup.color[i] : nullptr;
    m_ActiveDepth = setup.depth;
    m_ActiveCount = count;
}

bool RecordingGfxDevice::IsValidState()
{
    Record(kGfxSlotIsValidState);
    return m_Valid;
}

bool RecordingGfxDevice::HandleInvalidState()
{
    Record(kGfxSlotHandleInvalidState);
    // An invalid device becomes valid again only when m_Recoverable is set; otherwise the caller
    // sees the same invalid state. A device that is already valid stays so.
    if (m_Recoverable)
        m_Valid = true;
    return m_Valid;
}

CPUFence RecordingGfxDevice::InsertCPUFence()
{
    Record(kGfxSlotInsertCPUFence);
    // The log entry is extra: the fence comes from the base class, which runs even if Record
    // refused the call. The statistics, upload, display, present and geometry job overrides below
    // forward in the same way.
    return GfxThreadableDevice::InsertCPUFence();
}

void RecordingGfxDevice::ResetFrameStats()
{
    Record(kGfxSlotResetFrameStats);
    GfxThreadableDevice::ResetFrameStats();
}

void RecordingGfxDevice::BeginFrameStats()
{
    Record(kGfxSlotBeginFrameStats);
    GfxThreadableDevice::BeginFrameStats();
}

void RecordingGfxDevice::AsyncResourceUpload(int timeSliceMs, int bufferSizeMB, int setting)
{
    if (RecordedGfxCall* call = Record(kGfxSlotAsyncResourceUpload))
        call->ints = {timeSliceMs, bufferSizeMB, setting};
    GfxThreadableDevice::AsyncResourceUpload(timeSliceMs, bufferSizeMB, setting);
}

int RecordingGfxDevice::SetActiveDisplay(int displayIndex)
{
    if (RecordedGfxCall* call = Record(kGfxSlotSetActiveDisplay))
        call->ints = {displayIndex};
    return GfxThreadableDevice::SetActiveDisplay(displayIndex);
}

void RecordingGfxDevice::SetStereoTarget(int eye)
{
    if (RecordedGfxCall* call = Record(kGfxSlotSetStereoTarget))
        call->ints = {eye};
}

void RecordingGfxDevice::QueuePresentFrame(int presentArgument)
{
    if (RecordedGfxCall* call = Record(kGfxSlotQueuePresentFrame))
        call->ints = {presentArgument};
    GfxThreadableDevice::QueuePresentFrame(presentArgument);
}

void RecordingGfxDevice::EndGeometryJobFrame()
{
    Record(kGfxSlotEndGeometryJobFrame);
    GfxThreadableDevice::EndGeometryJobFrame();
}

void RecordingGfxDevice::AdvanceDynamicVBOFrame(uint32_t frameNumber)
{
    if (RecordedGfxCall* call = Record(kGfxSlotAdvanceDynamicVBOFrame))
        call->ints = {frameNumber};
    GfxThreadableDevice::AdvanceDynamicVBOFrame(frameNumber);
}

void RecordingGfxDevice::SetInvertProjectionMatrix(bool invert)
{
    if (RecordedGfxCall* call = Record(kGfxSlotSetInvertProjectionMatrix))
        call->ints = {invert};
    GfxThreadableDevice::SetInvertProjectionMatrix(invert);
}

void RecordingGfxDevice::SetThreadOwner(uint64_t threadId)
{
    // Ownership moves from whichever thread hands it over: not checked against the owner.
    m_Calls.emplace_back();
    m_Calls.back().slot = kGfxSlotSetThreadOwner;
    // The ID is stored as a signed value, so a very large one reads as negative until it is cast
    // back to uint64_t.
    m_Calls.back().ints = {int64_t(threadId)};
    // From here on Record accepts only the new thread, and calls from the previous owner are
    // reported as errors.
    m_Owner = threadId;
}

void RecordingGfxDevice::OnDeviceCreated(bool isThreaded)
{
    if (RecordedGfxCall* call = Record(kGfxSlotOnDeviceCreated))
        call->ints = {isThreaded};
}

// Copies the entire global caps on construction so that a test can change them freely, for
// instance with ApplyCapsProfile. Nested scopes must end in reverse order, as each one restores
// what it saw when it began.
ScopedGraphicsCaps::ScopedGraphicsCaps() : m_Saved(std::make_unique<GraphicsCaps>(GetGraphicsCaps()))
{
}

ScopedGraphicsCaps::~ScopedGraphicsCaps()
{
    GetGraphicsCaps() = *m_Saved;
}

void RecordingGfxDevice::SetShadersThreadable(GpuProgram* const programs[kGfxShaderStageCount],
    const GpuProgramParameters* const parameters[kGfxShaderStageCount], const uint8_t* const parameterValues[kGfxShaderStageCount])
{
    if (RecordedGfxCall* call = Record(kGfxSlotSetShadersThreadable))
        for (int stage = 0; stage < kGfxShaderStageCount; ++stage)
        {
            // The layout is fixed, since null programs and parameters are stored too: stage s has
            // its program at pointers[2s], its parameters at pointers[2s + 1] and its flag at
            // ints[s]. The flag says only whether values were passed, not what they were.
            call->pointers.push_back(programs[stage]);
            call->pointers.push_back(parameters[stage]);
            call->ints.push_back(parameterValues[stage] != nullptr ? 1 : 0);
        }
}

void RecordingGfxDevice::AddGPUResourceUse(void* object, uint32_t value)
{
    if (RecordedGfxCall* call = Record(kGfxSlotAddGPUResourceUse))
    {
        call->pointers = {object};
        call->ints = {value};
    }
}

void RecordingGfxDevice::RemoveGPUResourceUse(void* object, uint32_t value)
{
    if (RecordedGfxCall* call = Record(kGfxSlotRemoveGPUResourceUse))
    {
        call->pointers = {object};
        call->ints = {value};
    }
}

void RecordingGfxDevice::DrawBuffers(GfxBuffer* indexBuffer, int indexSize, const VertexStreamSource* streams, int streamCount,
    const DrawBuffersRange* ranges, int rangeCount, void* vertexDeclaration, uint32_t channelMask)
{
    if (RecordedGfxCall* call = Record(kGfxSlotDrawBuffers))
    {
        // ints: index size, counts, mask, then each stream's stride; pointers: index buffer,
        // declaration, then each stream's buffer; bytes: the ranges.
        call->ints = {indexSize, streamCount, rangeCount, channelMask};
        call->pointers = {indexBuffer, vertexDeclaration};
        // With null streams the logged count stays as passed but no stream entries follow. Two
        // streams give six ints, with strides at ints[4] and ints[5], and four pointers, with
        // buffers at pointers[2] and pointers[3].
        for (int i = 0; i < streamCount && streams != nullptr; ++i)
        {
            call->ints.push_back(streams[i].stride);
            call->pointers.push_back(streams[i].buffer);
        }
        RecordingGfxDeviceDetail::AppendBytes(*call, ranges, rangeCount > 0 ? size_t(rangeCount) : 0);
    }
}

// ---- GPU skinning ------------------------------------------------------------------------------

GPUSkinPoseBuffer* RecordingGfxDevice::CreateGPUSkinPoseBuffer()
{
    RecordedGfxCall* call = Record(kGfxSlotCreateGPUSkinPoseBuffer);
    if (call == nullptr)
        return nullptr;
    m_PoseBuffers.push_back(std::make_unique<std::vector<Matrix4x4f>>());
    // The handle is really the address of the pose vector. Each vector has its own heap
    // allocation, so the handle stays valid when m_PoseBuffers grows.
    GPUSkinPoseBuffer* pose = reinterpret_cast<GPUSkinPoseBuffer*>(m_PoseBuffers.back().get());
    call->pointers = {pose};
    return pose;
}

void RecordingGfxDevice::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer)
{
    RecordedGfxCall* call = Record(kGfxSlotDeleteGPUSkinPoseBuffer);
    if (call == nullptr)
        return;
    // Logged before the search, so deleting an unknown pose buffer leaves an entry as well as an
    // error, unlike DeleteBuffer.
    call->pointers = {poseBuffer};
    for (size_t i = 0; i < m_PoseBuffers.size(); ++i)
    {
        if (reinterpret_cast<GPUSkinPoseBuffer*>(m_PoseBuffers[i].get()) == poseBuffer)
        {
            m_PoseBuffers.erase(m_PoseBuffers.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
    ErrorString("RecordingGfxDevice: DeleteGPUSkinPoseBuffer of a pose buffer this device did not create");
}

void RecordingGfxDevice::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer, const VertexSkinningInfo& skin)
{
    RecordedGfxCall* call = Record(kGfxSlotUpdateSkinPoseBuffer);
    if (call == nullptr)
        return;
    call->pointers = {poseBuffer};
    call->ints = {skin.boneCount};
    std::vector<Matrix4x4f>* poses = nullptr;
    for (const std::unique_ptr<std::vector<Matrix4x4f>>& p : m_PoseBuffers)
        if (reinterpret_cast<GPUSkinPoseBuffer*>(p.get()) == poseBuffer)
            poses = p.get();
    // Zero bones with null poses is accepted and empties the buffer. A negative count must be
    // refused, because it would put the end of the copied range before its start.
    if (poses == nullptr || (skin.boneCount > 0 && skin.poses == nullptr) || skin.boneCount < 0)
    {
        ErrorString("RecordingGfxDevice: UpdateSkinPoseBuffer of an unknown pose buffer or without poses");
        return;
    }
    // The old poses are replaced, not added to. The new size is the limit SkinOnGPU checks bone
    // indices against.
    poses->assign(skin.poses, skin.poses + skin.boneCount);
}

void RecordingGfxDevice::SkinOnGPU(const VertexSkinningInfo& skin)
{
    RecordedGfxCall* call = Record(kGfxSlotSkinOnGPU);
    if (call == nullptr)
        return;
    // The entry is filled in before any check, so a rejected skinning call still shows its
    // arguments in the log.
    call->pointers = {skin.sourceVertices, skin.boneInfluences, skin.poseBuffer, skin.destination};
    call->ints = {skin.vertexCount, skin.bonesPerVertex, skin.channelMask, skin.lastOfBatch ? 1 : 0, skin.stride};
    const std::vector<Matrix4x4f>* poses = nullptr;
    for (const std::unique_ptr<std::vector<Matrix4x4f>>& p : m_PoseBuffers)
        if (reinterpret_cast<GPUSkinPoseBuffer*>(p.get()) == skin.poseBuffer)
            poses = p.get();
    RecordingGfxBuffer* source = FindBuffer(skin.sourceVertices);
    RecordingGfxBuffer* influences = FindBuffer(skin.boneInfluences);
    RecordingGfxBuffer* destination = FindBuffer(skin.destination);
    // Bytes per vertex in the influence buffer: four bones take four weights and four indices of 4
    // bytes each, 32 in all; two bones take 16; a single bone needs only its index, 4.
    const uint64_t influenceBytes = skin.bonesPerVertex == 4 ? 32u : (skin.bonesPerVertex == 2 ? 16u : 4u);
    // Widened before multiplying, so a large vertex count cannot wrap around and slip past the
    // size checks below.
    const uint64_t vertexBytes = uint64_t(skin.vertexCount) * skin.stride;
    // The skinning kernel receives raw pointers without buffer sizes, so the sizes are compared
    // here, before any pointer is passed on. Both vertex buffers are measured with the one stride
    // in the description.
    if (poses == nullptr || source == nullptr || influences == nullptr || destination == nullptr ||
        (skin.bonesPerVertex != 1 && skin.bonesPerVertex != 2 && skin.bonesPerVertex != 4) || skin.stride < 12 ||
        source->data.size() < vertexBytes || destination->data.size() < vertexBytes ||
        influences->data.size() < uint64_t(skin.vertexCount) * influenceBytes)
    {
        ErrorString("RecordingGfxDevice: SkinOnGPU with a missing pose buffer, unknown buffers or buffers too small");
        return;
    }
    // Every influence must name an uploaded pose, as a shader would read only those.
    const uint8_t* weights = influences->data.data();
    // The weights come before the indices, so the indices start at byte 16 for four bones, 8 for
    // two and 0 for one. Vertex 3, bone 2 of four is read at 3 * 32 + 16 + 2 * 4 = 120.
    const int indexOffset = skin.bonesPerVertex == 1 ? 0 : static_cast<int>(skin.bonesPerVertex) * 4;
    for (uint32_t v = 0; v < skin.vertexCount; ++v)
        for (uint32_t b = 0; b < skin.bonesPerVertex; ++b)
        {
            int32_t index;
            // Copied out because the storage is a plain byte array, which an int32_t must not be
            // read from directly.
            std::memcpy(&index, weights + v * influenceBytes + indexOffset + b * 4, 4);
            // The sign is tested first, since a negative index would turn into a huge size_t. This
            // pass finishes before skinning starts, so one bad influence leaves the destination
            // unchanged.
            if (index < 0 || static_cast<size_t>(index) >= poses->size())
            {
                ErrorString("RecordingGfxDevice: SkinOnGPU influence past the uploaded poses");
                return;
            }
        }
    const bool normals = (skin.channelMask & kShaderChannelMaskNormal) != 0;
    const bool tangents = (skin.channelMask & kShaderChannelMaskTangent) != 0;
    // Tangents take part in the kind only together with normals. A mask with tangents alone
    // selects kSkinVertexPosition, and the separate flag passed to the kernel below reports the
    // tangents.
    const SkinVertexKind kind = !normals ? kSkinVertexPosition : (tangents ? kSkinVertexPositionNormalTangent : kSkinVertexPositionNormal);
    SkinKernelArguments arguments;
    // The matrices are the ones last stored by UpdateSkinPoseBuffer, so that call must come before
    // this one.
    arguments.matrices = poses->data();
    arguments.influences = weights;
    arguments.source = source->data.data();
    arguments.output = destination->data.data();
    arguments.vertexCount = static_cast<int32_t>(skin.vertexCount);
    // Source and output share one stride, as the size checks above assumed.
    arguments.sourceStride = arguments.outputStride = static_cast<int32_t>(skin.stride);
    arguments.normalOffset = static_cast<int32_t>(skin.normalOffset);
    arguments.tangentOffset = static_cast<int32_t>(skin.tangentOffset);
    // The work is done on the calling thread, so the destination buffer holds the skinned vertices
    // as soon as this returns.
    SkinVerticesScalar(static_cast<int>(skin.bonesPerVertex), kind, tangents && !normals, arguments);
}
