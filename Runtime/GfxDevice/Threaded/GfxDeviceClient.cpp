/*
 * Gives callers a graphics device that either writes calls as commands into a stream for a render
 * thread or hands them straight to the attached real device; m_Serialize is the usual switch
 * between the two. Objects returned to callers are client-side wrappers whose real counterparts
 * may be filled in later, so commands carry wrapper pointers and direct calls resolve them first.
 * State that callers read back is mirrored here, which spares a round trip to the render thread.
 * Calls that need an answer submit their command and then block on a semaphore. Taking thread
 * ownership stops the render thread using the device and recomputes the switch, so that calls can
 * go direct for a while.
 */
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

#include <cstring>
#include <new>

#include "Platform/Threads/PlatformThreads.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/Interfaces/IVRDevice.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Runtime/Utilities/Format.h"

namespace GfxDeviceClientDetail
{
// Time the writer has slept waiting for stream space. WriterWaitHook adds to it, BeginFrameStats
// zeroes it and EndFrameStats takes it off the frame time. Relaxed ordering is enough because the
// counter publishes no other data.
std::atomic<uint64_t> g_CommandBufferWaitTicks{0};
uint64_t g_WaitStart = 0; // written by the writer thread only

// Appends one field to a state key. The word starts at zero and only sizeof(T) bytes are copied
// in, so a one-byte field leaves the other bytes zero and equal values give equal words. A float
// would be compared by its bits, so 0.0f and -0.0f would make different keys. The words array must
// have room for the longest key built here, the stencil key with eleven words.
template <typename T>
void AddKeyWord(GfxClientStateKey& key, T value)
{
    uint32_t word = 0;
    static_assert(sizeof(T) <= 4, "key words are 32-bit");
    std::memcpy(&word, &value, sizeof(T));
    key.words[key.count++] = word;
}

// Keys are built field by field, not from the raw struct bytes, so padding cannot make equal
// states look different. A field added to the state must be added here as well: otherwise two
// states that differ only in that field would share whichever object was created first.
GfxClientStateKey KeyOf(const GfxBlendState& s)
{
    GfxClientStateKey key;
    for (uint8_t v : {s.renderTargetWriteMask, s.sourceBlend, s.destinationBlend, s.blendOperation, s.alphaToMask, s.separateMRTBlend})
        AddKeyWord(key, v);
    return key;
}
GfxClientStateKey KeyOf(const GfxDepthState& s)
{
    GfxClientStateKey key;
    AddKeyWord(key, s.depthWrite);
    AddKeyWord(key, s.depthFunction);
    return key;
}
GfxClientStateKey KeyOf(const GfxStencilState& s)
{
    GfxClientStateKey key;
    for (uint8_t v : {s.stencilEnable, s.readMask, s.writeMask, s.functionFront, s.passFront, s.failFront, s.zFailFront, s.functionBack,
             s.passBack, s.failBack, s.zFailBack})
        AddKeyWord(key, v);
    return key;
}
GfxClientStateKey KeyOf(const GfxRasterState& s)
{
    GfxClientStateKey key;
    AddKeyWord(key, s.cullMode);
    AddKeyWord(key, s.depthBias);
    AddKeyWord(key, s.slopeScaledDepthBias);
    AddKeyWord(key, s.depthClip);
    return key;
}

// Returns the length with its terminator, so "abc" gives 4, and a null name counts as empty and
// gives 1. That leaves 0 free to mean that the name is too long to send, which callers treat as a
// reason to drop the command before writing any of it.
uint32_t NameLengthPlusOne(const char* name)
{
    const size_t length = name != nullptr ? std::strlen(name) : 0;
    return length >= 0x7FFFFFF0u ? 0u : static_cast<uint32_t>(length + 1);
}
} // namespace GfxDeviceClientDetail

// ---------------------------------------------------------------------------------------------
// Creation, attachment, destruction

GfxDeviceClient::GfxDeviceClient(bool threaded, MemLabelId label, uint32_t commandBufferSize)
    : GfxDevice(kGfxRendererNull), m_Threaded(threaded), m_Serialize(threaded), m_Label(label)
{
    // Only a threaded client gets the stream that the worker reads. Without it the current queue
    // stays null and m_Serialize starts false, so calls go to the real device.
    if (threaded)
        m_RecordingContexts[0].commandQueue =
            ONDREL_NEW_ALIGNED(ThreadedStreamBuffer, kMemGfxThread, 64)(ThreadedStreamBuffer::kModeThreaded, commandBufferSize, kMemGfxThread);
    // The second context gets a growable stream whether or not the client is threaded.
    m_RecordingContexts[1].commandQueue =
        ONDREL_NEW_ALIGNED(ThreadedStreamBuffer, kMemGfxThread, 64)(ThreadedStreamBuffer::kModeGrowable, 0, kMemGfxThread);
    m_CurrentContext = &m_RecordingContexts[0];
    m_CurrentCommandQueue = m_CurrentContext->commandQueue;
    // Registers the hook that measures how long the writer sleeps, which the frame statistics
    // later subtract.
    if (m_CurrentCommandQueue != nullptr)
        m_CurrentCommandQueue->SetWriterSleepNotification(&GfxDeviceClient::WriterWaitHook);
    Matrix4x4f identity;
    identity.SetIdentity();
    // The qualified base calls set only the client's own matrices. The overrides in this class
    // would also record or forward, and here neither the worker nor the real device is in place
    // yet.
    GfxDevice::SetWorldMatrix(identity);
    GfxDevice::SetViewMatrix(identity);
    GfxDevice::SetProjectionMatrix(identity);
    // The worker is given the first context's stream, so that stream must have been created by
    // now. It is null for an unthreaded client.
    m_DeviceWorker = NewGfxDeviceWorker(m_RecordingContexts[0].commandQueue);

    // The back buffer's records get their real surfaces when the real device is attached.
    RenderSurfaceBase* color = NewClientRenderSurface(true);
    RenderSurfaceBase* depth = NewClientRenderSurface(false);
    // The backBuffer mark also matters in SetRenderTargetsImpl, which skips its size comparison
    // when the first color surface carries it.
    color->backBuffer = 1;
    depth->backBuffer = 1;
    SetBackBufferSurfaceRecords(color, depth);
    // The back buffer counts as the bound target from the start, so the active surface getters
    // have an answer before the first SetRenderTargets call.
    m_ActiveRenderColorSurfaces[0] = color;
    m_ActiveRenderDepthSurface = depth;
    // Takes a reference on the cache shared by the clients; the destructor gives it back.
    AcquireThreadedVertexDeclarationCache();
}

GfxDeviceClient::~GfxDeviceClient()
{
    if (ThreadedVertexDeclarationCache* cache = GetThreadedVertexDeclarationCache())
        cache->DestroyAllDeclarations();
    ReleaseThreadedVertexDeclarationCache();
    // The scratch proxies are detached from the base class before they are deleted, so
    // ReleaseBaseResources below cannot reach freed memory. They are deleted directly and not
    // through DeleteBuffer, because the real buffers behind them came from the real device's own
    // scratch buffers and DeleteBuffer would delete those too.
    for (int kind = 0; kind < 2; ++kind)
    {
        if (m_ScratchProxies[kind] != nullptr)
        {
            if (GetScratchBuffer(kind) == m_ScratchProxies[kind])
                SetScratchBuffer(kind, nullptr);
            ONDREL_DELETE(static_cast<ThreadedBuffer*>(m_ScratchProxies[kind]), kMemGfxThread);
            m_ScratchProxies[kind] = nullptr;
        }
    }
    // Base resources and the dynamic vertex buffer go while the stream and the worker still exist,
    // so that deletions made through this client can still be recorded and carried out.
    ReleaseBaseResources();
    ReleaseDynamicVBO();
    // The quit command goes straight into the stream the worker reads, whatever the current queue
    // is. The wait matters: the streams are deleted just below, and the render thread must have
    // stopped reading by then. Without a running thread nothing would answer, so the whole step is
    // skipped.
    if (m_Threaded && m_RealDevice != nullptr && m_DeviceWorker != nullptr && m_DeviceWorker->HasThread())
    {
        ThreadedStreamBuffer& stream = *m_RecordingContexts[0].commandQueue;
        GfxCommandStream::WriteCommand(stream, kGfxCmd_Quit);
        stream.SubmitWrite();
        m_DeviceWorker->GetCallDoneSemaphore().WaitForSignal();
    }
    for (ClientDeviceRecordingContext& context : m_RecordingContexts)
    {
        // A recording left open still holds the lists it called.
        for (ThreadedDisplayList* called : context.calledLists)
            called->Release();
        context.calledLists.clear();
        ONDREL_DELETE(context.commandQueue, kMemGfxThread);
        context.commandQueue = nullptr;
    }
    m_CurrentCommandQueue = nullptr;
    delete m_DeviceWorker;
    m_DeviceWorker = nullptr;
    // The maps own the state wrappers for the life of the client, so handles returned by the
    // Create...State methods end here. Only the wrappers are deleted in these loops; no call is
    // made for the real states they point to.
    for (auto& entry : m_BlendStateMap)
        ONDREL_DELETE(entry.second, kMemGfxDevice);
    for (auto& entry : m_DepthStateMap)
        ONDREL_DELETE(entry.second, kMemGfxDevice);
    for (auto& entry : m_StencilStateMap)
        ONDREL_DELETE(entry.second, kMemGfxDevice);
    for (auto& entry : m_RasterStateMap)
        ONDREL_DELETE(entry.second, kMemGfxDevice);
}

// Connects the client to the device that does the work and copies the values it answers for
// itself: renderer, buffered frame count and frame key. Passing null puts these back to a null
// renderer, one buffered frame and key 0, and leaves the rest of the client as it was.
void GfxDeviceClient::AttachRealDevice(GfxDevice* real)
{
    m_RealDevice = real;
    if (real == nullptr)
    {
        SetRenderer(kGfxRendererNull);
        GfxDevice::SetMaxBufferedFrames(1);
        m_FrameKey = 0;
        return;
    }
    m_DeviceWorker->SetRealDevice(real);
    SetRenderer(real->GetRenderer());
    GfxDevice::SetMaxBufferedFrames(real->GetMaxBufferedFrames());
    m_FrameKey = real->GetFrameKey();
    // Fills in the back buffer records made in the constructor. From here on they resolve to real
    // surfaces in the same way as surfaces from AllocRenderSurface.
    static_cast<ClientRenderSurface*>(GfxDevice::GetBackBufferColorSurface())->realSurface.store(real->GetBackBufferColorSurface());
    static_cast<ClientRenderSurface*>(GfxDevice::GetBackBufferDepthSurface())->realSurface.store(real->GetBackBufferDepthSurface());
    // With zero-stride vertex streams the client can wrap the real device's scratch buffers once
    // and reuse them, since one element then serves a draw of any length.
    if (GetGraphicsCaps().hasZeroStrideVertexStreams)
    {
        for (int kind = 0; kind < 2; ++kind)
        {
            if (GfxBuffer* existing = GetScratchBuffer(kind))
            {
                // The slot is emptied before the old buffer goes, so the base class never holds a
                // dead pointer. A proxy from an earlier attach is only a wrapper and is deleted
                // alone, while a buffer that the client created itself goes through DeleteBuffer,
                // which also handles its real half.
                SetScratchBuffer(kind, nullptr);
                if (existing == m_ScratchProxies[kind])
                    ONDREL_DELETE(static_cast<ThreadedBuffer*>(existing), kMemGfxThread);
                else
                    DeleteBuffer(existing);
            }
            // Cleared even when the real device returns no buffer. GetGrowableScratchBuffer then
            // sees null and falls back to the base class.
            m_ScratchProxies[kind] = nullptr;
            uint32_t stride = 0;
            if (GfxBuffer* realBuffer = real->GetGrowableScratchBuffer(kind, 1, stride))
            {
                // The proxy copies the real buffer's description and points at it without owning
                // it. The release store pairs with acquire loads of realBuffer.
                ThreadedBuffer* proxy = ONDREL_NEW_ALIGNED(ThreadedBuffer, kMemGfxThread, 16)(realBuffer->GetDesc());
                proxy->realBuffer.store(realBuffer, std::memory_order_release);
                m_ScratchProxies[kind] = proxy;
                SetScratchBuffer(kind, proxy);
            }
        }
    }
}

// Sends commands to a stream that no render thread reads. Calls that would wait for an answer must
// therefore test m_CaptureStream, as WaitForCallDone and BeginFrame do, or they would block for
// good. The serialize flag is recomputed because it depends on whether a capture is active.
void GfxDeviceClient::CaptureCommandsForTesting(ThreadedStreamBuffer* stream)
{
    m_CaptureStream = stream;
    UpdateSerializeFlag();
}

uint64_t GfxDeviceClient::GetCommandBufferWaitTicks()
{
    return GfxDeviceClientDetail::g_CommandBufferWaitTicks.load(std::memory_order_relaxed);
}

// Called by the stream with a nonzero value before the writer sleeps and with zero after it wakes.
// Sleeping at tick 1000 and waking at 1600 adds 600. The start time needs no atomic because both
// calls come from the writer thread.
void GfxDeviceClient::WriterWaitHook(int sleeping)
{
    using namespace GfxDeviceClientDetail;
    const uint64_t now = platform::MonotonicTicks();
    if (sleeping != 0)
        g_WaitStart = now;
    else
        g_CommandBufferWaitTicks.fetch_add(now - g_WaitStart, std::memory_order_relaxed);
}

// Uses the current queue without a null check, and an unthreaded client starts with none, so it
// belongs on the recording paths only.
void GfxDeviceClient::Submit()
{
    m_CurrentCommandQueue->SubmitWrite();
}

// Blocks until the render thread reports that a command has been carried out. Submit must come
// first, or the thread may never see the command. The semaphore is shared by several kinds of
// command, so each wait has to match exactly one signal; a spare signal would wake a later caller
// too early. When it returns without waiting, results keep the values they were initialised with.
void GfxDeviceClient::WaitForCallDone()
{
    // A capture stream has no reader: nothing will answer. A recorded call runs only when the
    // list is called, so its answer cannot be had now: the recording cannot be replayed.
    if (m_RecordingDepth > 0)
        SpoilRecording();
    else if (m_CaptureStream == nullptr)
        m_DeviceWorker->GetCallDoneSemaphore().WaitForSignal();
}

// Takes ownership only if direct calls are not already possible: the client is threaded, nobody
// has acquired it, no capture is running and there is a real device. The outcome is kept in
// m_Acquired, so the destructor releases only what this scope took and a caller that already owned
// the device still owns it afterwards.
GfxDeviceClientForwardScope::GfxDeviceClientForwardScope(GfxDeviceClient& client) : m_Client(client), m_Acquired(false)
{
    if (client.m_Threaded && client.m_ThreadOwnershipCount == 0 && client.m_CaptureStream == nullptr && client.m_RealDevice != nullptr)
    {
        client.AcquireThreadOwnership();
        m_Acquired = true;
    }
}

GfxDeviceClientForwardScope::~GfxDeviceClientForwardScope()
{
    if (m_Acquired)
        m_Client.ReleaseThreadOwnership();
}

// ---------------------------------------------------------------------------------------------
// Shared vertex declarations

namespace GfxDeviceClientDetail
{
// Shared by the clients and counted through m_RefCount. Neither the pointer nor the count is
// locked, so clients must not be created and destroyed on several threads at once.
ThreadedVertexDeclarationCache* g_VertexDeclarations = nullptr;
}

// The declaration holds just a copy of the layout, so making one needs neither the real device nor
// the render thread. DrawBuffers turns it into a real declaration when it draws directly.
void* ThreadedVertexDeclarationCache::CreateVertexDeclaration(const VertexChannelsLayout& layout)
{
    ThreadedVertexDeclaration* declaration = ONDREL_NEW(ThreadedVertexDeclaration, kMemGfxThread)();
    declaration->layout = layout;
    return declaration;
}

void ThreadedVertexDeclarationCache::DestroyVertexDeclaration(void* declaration)
{
    ONDREL_DELETE(static_cast<ThreadedVertexDeclaration*>(declaration), kMemGfxThread);
}

ThreadedVertexDeclarationCache* GetThreadedVertexDeclarationCache()
{
    return GfxDeviceClientDetail::g_VertexDeclarations;
}

// The first call creates the cache and does not raise the count, so the count has to start at 1 in
// a new cache. With two clients it reaches 2, and the releases bring it to 1 and then to 0, where
// the cache is deleted and the pointer reset so that a later client can make a fresh one.
ThreadedVertexDeclarationCache* AcquireThreadedVertexDeclarationCache()
{
    using namespace GfxDeviceClientDetail;
    if (g_VertexDeclarations == nullptr)
        g_VertexDeclarations = ONDREL_NEW_ALIGNED(ThreadedVertexDeclarationCache, kMemGfxDevice, 16)();
    else
        ++g_VertexDeclarations->m_RefCount;
    return g_VertexDeclarations;
}

void ReleaseThreadedVertexDeclarationCache()
{
    using namespace GfxDeviceClientDetail;
    if (g_VertexDeclarations != nullptr && --g_VertexDeclarations->m_RefCount == 0)
    {
        ONDREL_DELETE(g_VertexDeclarations, kMemGfxDevice);
        g_VertexDeclarations = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// State

using GfxCommandStream::WriteCommand;

// The client's matrices return to identity through the base setters, which record nothing. The one
// InvalidateState command then stands for the whole reset, with no three matrix commands behind
// it.
void GfxDeviceClient::InvalidateState()
{
    GfxDevice::InvalidateState();
    Matrix4x4f identity;
    identity.SetIdentity();
    GfxDevice::SetWorldMatrix(identity);
    GfxDevice::SetViewMatrix(identity);
    GfxDevice::SetProjectionMatrix(identity);
    RecordOrForward(kGfxCmd_InvalidateState, [&](GfxDevice& real) { real.InvalidateState(); });
}

// Asks the real device directly and does not wait for queued commands. Returns 0 when no device is
// attached.
int GfxDeviceClient::GetNativeDeviceInfo()
{
    return m_RealDevice != nullptr ? m_RealDevice->GetNativeDeviceInfo() : 0;
}

void GfxDeviceClient::SetMaxBufferedFrames(int count)
{
    GfxDevice::SetMaxBufferedFrames(count);
    // RecordOrForward gets both forms of the operation: the command id with its arguments for the
    // stream, and a lambda for the direct call. The argument types given here fix the layout in
    // the stream, so the reader must read the same widths in the same order.
    RecordOrForward(
        kGfxCmd_SetMaxBufferedFrames, [&](GfxDevice& real) { real.SetMaxBufferedFrames(count); }, GfxCommandStream::ValueAs<int32_t>(count));
}

void GfxDeviceClient::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    if (!m_Serialize)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->Clear(clearFlags, color, depth, stencil);
        return;
    }
    WriteCommand(Queue(), kGfxCmd_Clear);
    // The arguments travel as one fixed record. The stencil value is cast to unsigned and keeps
    // its bits, so -1 arrives as 0xFFFFFFFF.
    const GfxCmdClearRecord record = {clearFlags, {color.r, color.g, color.b, color.a}, depth, static_cast<uint32_t>(stencil)};
    GfxCommandStream::WriteValue(Queue(), record);
    Submit();
}

void GfxDeviceClient::SetInvertProjectionMatrix(bool invert)
{
    // Compared with the client's mirror, so setting the same value twice records nothing. This
    // relies on the mirror being updated along with every command sent from here.
    if (invert == GetInvertProjectionMatrix())
        return;
    GfxDevice::SetInvertProjectionMatrix(invert);
    RecordOrForward(
        kGfxCmd_SetInvertProjectionMatrix, [&](GfxDevice& real) { real.SetInvertProjectionMatrix(invert); }, GfxCommandStream::ValueAs<uint32_t>(invert ? 1u : 0u));
}

// Returns one wrapper for each distinct description, so equal states give the same pointer however
// often they are requested. On a miss the wrapper enters the map before any real state exists. In
// serialized mode the render thread fills in realState when it reaches the command, and because
// commands run in stream order, a later Set command with this wrapper finds it ready.
template <typename State, typename Create>
State* GfxDeviceClient::FindOrCreateState(std::map<GfxClientStateKey, State*>& map, const GfxClientStateKey& key,
    const decltype(State::description)& description, GfxCommand id, Create createReal)
{
    auto found = map.find(key);
    if (found != map.end())
        return found->second;
    State* state = ONDREL_NEW(State, kMemGfxDevice)();
    // Padding and all: the real device gets the very bytes the caller described.
    std::memcpy(static_cast<void*>(&state->description), &description, sizeof(description));
    map.emplace(key, state);
    if (m_Serialize)
    {
        WriteCommand(Queue(), id);
        // Only the wrapper's address is sent; the description is read from the wrapper. The
        // wrapper must therefore outlive the command, which the map ensures by keeping it until
        // the client is destroyed.
        GfxCommandStream::WriteValue<const void*>(Queue(), state);
        Submit();
    }
    else if (m_RealDevice != nullptr)
        state->realState.store(createReal(description), std::memory_order_release);
    return state;
}

// The returned handle is really a ClientBlendState behind a cast, not an object of the real
// device, and must be turned back with RealStateOf before the real device sees it. The lambda can
// use m_RealDevice unchecked, because FindOrCreateState calls it only when that pointer is set.
// The depth, stencil and raster versions work the same way.
DeviceBlendState* GfxDeviceClient::CreateBlendState(const GfxBlendState& state)
{
    return reinterpret_cast<DeviceBlendState*>(FindOrCreateState(m_BlendStateMap, GfxDeviceClientDetail::KeyOf(state), state,
        kGfxCmd_CreateBlendState, [this](const GfxBlendState& d) { return m_RealDevice->CreateBlendState(d); }));
}

DeviceDepthState* GfxDeviceClient::CreateDepthState(const GfxDepthState& state)
{
    return reinterpret_cast<DeviceDepthState*>(FindOrCreateState(m_DepthStateMap, GfxDeviceClientDetail::KeyOf(state), state,
        kGfxCmd_CreateDepthState, [this](const GfxDepthState& d) { return m_RealDevice->CreateDepthState(d); }));
}

DeviceStencilState* GfxDeviceClient::CreateStencilState(const GfxStencilState& state)
{
    return reinterpret_cast<DeviceStencilState*>(FindOrCreateState(m_StencilStateMap, GfxDeviceClientDetail::KeyOf(state), state,
        kGfxCmd_CreateStencilState, [this](const GfxStencilState& d) { return m_RealDevice->CreateStencilState(d); }));
}

DeviceRasterState* GfxDeviceClient::CreateRasterState(const GfxRasterState& state)
{
    return reinterpret_cast<DeviceRasterState*>(FindOrCreateState(m_RasterStateMap, GfxDeviceClientDetail::KeyOf(state), state,
        kGfxCmd_CreateRasterState, [this](const GfxRasterState& d) { return m_RealDevice->CreateRasterState(d); }));
}

namespace GfxDeviceClientDetail
{
// Undoes the cast made by the Create...State methods and reads the real state. The acquire load
// pairs with the release store made when the real state was created, so its contents are visible
// along with the pointer. A null handle stays null.
template <typename ClientState, typename Real>
Real* RealStateOf(const Real* state)
{
    return state != nullptr ? reinterpret_cast<const ClientState*>(state)->realState.load(std::memory_order_acquire) : nullptr;
}
} // namespace GfxDeviceClientDetail

// The stream gets the client handle, because the real state may not exist yet while the command is
// being written. Only the direct path may resolve the handle here. The raster, depth and stencil
// setters follow the same rule.
void GfxDeviceClient::SetBlendState(const DeviceBlendState* state)
{
    RecordOrForward(
        kGfxCmd_SetBlendState, [&](GfxDevice& real) { real.SetBlendState(GfxDeviceClientDetail::RealStateOf<ClientBlendState>(state)); }, GfxCommandStream::ValueAs<const void*>(state));
}

void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    RecordOrForward(
        kGfxCmd_SetRasterState, [&](GfxDevice& real) { real.SetRasterState(GfxDeviceClientDetail::RealStateOf<ClientRasterState>(state)); }, GfxCommandStream::ValueAs<const void*>(state));
}

void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    RecordOrForward(
        kGfxCmd_SetDepthState, [&](GfxDevice& real) { real.SetDepthState(GfxDeviceClientDetail::RealStateOf<ClientDepthState>(state)); }, GfxCommandStream::ValueAs<const void*>(state));
}

void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    RecordOrForward(
        kGfxCmd_SetStencilState, [&](GfxDevice& real) { real.SetStencilState(GfxDeviceClientDetail::RealStateOf<ClientStencilState>(state), stencilRef); }, GfxCommandStream::ValueAs<const void*>(state), GfxCommandStream::ValueAs<int32_t>(stencilRef));
}

// Operations with one 32-bit argument that the client mirrors or passes on as they are.
#define GFX_CLIENT_SIMPLE_U32(Name, Id, Type, Mirror)                                                                          \
    void GfxDeviceClient::Name(Type value)                                                                                      \
    {                                                                                                                           \
        Mirror;                                                                                                                 \
        if (m_Serialize)                                                                                                        \
        {                                                                                                                       \
            WriteCommand(Queue(), Id);                                                                                          \
            GfxCommandStream::WriteValue<uint32_t>(Queue(), static_cast<uint32_t>(value));                                      \
        }                                                                                                                       \
        else if (m_RealDevice != nullptr)                                                                                       \
            m_RealDevice->Name(value);                                                                                          \
    }

// Each value is sent as a 32-bit word, so true becomes 1 and an int of -1 becomes 0xFFFFFFFF. The
// sRGB and wireframe settings are mirrored for their getters, while the two culling settings only
// mark the state as changed. The mirror step runs in both modes, even with no device attached.
GFX_CLIENT_SIMPLE_U32(SetSRGBWrite, kGfxCmd_SetSRGBWrite, bool, m_SRGBWrite = value)
GFX_CLIENT_SIMPLE_U32(SetUserBackfaceMode, kGfxCmd_SetUserBackfaceMode, bool, SetStateChanged())
GFX_CLIENT_SIMPLE_U32(SetForceCullMode, kGfxCmd_SetForceCullMode, int, SetStateChanged())
GFX_CLIENT_SIMPLE_U32(SetWireframe, kGfxCmd_SetWireframe, bool, m_Wireframe = value)
#undef GFX_CLIENT_SIMPLE_U32

bool GfxDeviceClient::GetSRGBWrite()
{
    return m_SRGBWrite;
}

bool GfxDeviceClient::GetWireframe() const
{
    return m_Wireframe;
}

void GfxDeviceClient::SetGlobalDepthBias(float bias, float slopeBias)
{
    GfxDevice::SetGlobalDepthBias(bias, slopeBias);
    RecordOrForward(
        kGfxCmd_SetGlobalDepthBias, [&](GfxDevice& real) { real.SetGlobalDepthBias(bias, slopeBias); }, GfxCommandStream::ValueAs<float>(bias), GfxCommandStream::ValueAs<float>(slopeBias));
}

// The base call keeps the client's own matrix current, so it can be read back without asking the
// render thread. It has to be qualified: a plain call would dispatch to this same method and
// recurse. The view and projection setters do the same.
void GfxDeviceClient::SetWorldMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetWorldMatrix(matrix);
    RecordOrForward(
        kGfxCmd_SetWorldMatrix, [&](GfxDevice& real) { real.SetWorldMatrix(matrix); }, matrix);
}

void GfxDeviceClient::SetViewMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetViewMatrix(matrix);
    RecordOrForward(
        kGfxCmd_SetViewMatrix, [&](GfxDevice& real) { real.SetViewMatrix(matrix); }, matrix);
}

void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetProjectionMatrix(matrix);
    RecordOrForward(
        kGfxCmd_SetProjectionMatrix, [&](GfxDevice& real) { real.SetProjectionMatrix(matrix); }, matrix);
}

void GfxDeviceClient::UpdateViewProjectionMatrix()
{
    GfxDevice::UpdateViewProjectionMatrix();
    RecordOrForward(kGfxCmd_UpdateViewProjectionMatrix, [&](GfxDevice& real) { real.UpdateViewProjectionMatrix(); });
}

// No mirror is kept for this flag. It is written as a bool, whereas SetInvertProjectionMatrix
// writes a 32-bit word, so the two commands cannot share one way of being read.
void GfxDeviceClient::SetOddNegativeScale(bool odd)
{
    RecordOrForward(
        kGfxCmd_SetOddNegativeScale, [&](GfxDevice& real) { real.SetOddNegativeScale(odd); }, GfxCommandStream::ValueAs<bool>(odd));
}

void GfxDeviceClient::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    RecordOrForward(
        kGfxCmd_SetViewport, [&](GfxDevice& real) { real.SetViewport(rect); }, GfxCmdQuad{rect.x, rect.y, rect.width, rect.height});
}

RectInt GfxDeviceClient::GetViewport() const
{
    return m_Viewport;
}

// Setting a rectangle also switches scissoring on. DisableScissor clears only the flag, so
// GetScissorRect still returns the last rectangle after that.
void GfxDeviceClient::SetScissorRect(const RectInt& rect)
{
    m_ScissorRect = rect;
    m_ScissorEnabled = 1;
    RecordOrForward(
        kGfxCmd_SetScissorRect, [&](GfxDevice& real) { real.SetScissorRect(rect); }, GfxCmdQuad{rect.x, rect.y, rect.width, rect.height});
}

void GfxDeviceClient::DisableScissor()
{
    m_ScissorEnabled = 0;
    RecordOrForward(kGfxCmd_DisableScissor, [&](GfxDevice& real) { real.DisableScissor(); });
}

// Only the value 1 counts as enabled here. GetScissorEnabledState returns the stored number
// unchanged for callers that need to tell other values apart.
bool GfxDeviceClient::IsScissorEnabled() const
{
    return m_ScissorEnabled == 1;
}

int GfxDeviceClient::GetScissorEnabledState() const
{
    return m_ScissorEnabled;
}

RectInt GfxDeviceClient::GetScissorRect() const
{
    return m_ScissorRect;
}

void GfxDeviceClient::SetTextures(int stage, int count, const GfxTextureParam* textures)
{
    if (!m_Serialize)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->SetTextures(stage, count, textures);
        return;
    }
    // A negative count or a null array becomes a count of 0, so the record and the array after it
    // always agree. With a count of -2 the command is still written, with 0 entries behind it.
    const int safeCount = count > 0 && textures != nullptr ? count : 0;
    WriteCommand(Queue(), kGfxCmd_SetTextures);
    GfxCommandStream::WriteValue(Queue(), GfxCmdTexturesRecord{stage, safeCount});
    GfxCommandStream::WriteArray(Queue(), textures, static_cast<uint32_t>(safeCount));
}

void GfxDeviceClient::SetTextureParams(TextureID texture, const GfxTextureSamplingParams& params)
{
    // The path is chosen by RecordsClassTS, as in the texture uploads and CopyTexture, and not by
    // m_Serialize. The two tests are separate conditions and should not be swapped for one another
    // without checking what each allows.
    if (!RecordsClassTS())
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->SetTextureParams(texture, params);
        return;
    }
    WriteCommand(Queue(), kGfxCmd_SetTextureParams);
    GfxCommandStream::WriteValues(Queue(), texture.m_ID, params);
    Submit();
}

// Writes a snapshot of the sheet into the stream, so the caller may change the sheet afterwards
// without affecting this command. ApplySharedShaderProperties sends a pointer instead.
void GfxDeviceClient::ApplyShaderProperties(const ShaderPropertySheet& properties)
{
    if (!m_Serialize)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->ApplyShaderProperties(properties);
        return;
    }
    if (properties.GetPropertyCount() == 0)
        return;
    const size_t size = properties.GetSerializedSize();
    // All size checks come before the command id. Once the id is in the stream the reader expects
    // the size and the block, and stopping halfway would leave it reading the next command as
    // data. The upper bound also keeps the 32-bit cast and the rounding below from overflowing.
    if (!GfxCommandStream::CheckBulkDataSize("ApplyShaderProperties", size) || size > 0x7FFFFFF0u)
        return;
    WriteCommand(Queue(), kGfxCmd_ApplyShaderProperties);
    GfxCommandStream::WriteValue<uint64_t>(Queue(), size);
    // The reserved space is rounded up to a multiple of 4, so 13 bytes take 16, while the size
    // written before it is the exact one. The reader has to apply the same rounding to find the
    // next command.
    if (void* block = Queue().ReserveWrite((static_cast<uint32_t>(size) + 3u) & ~3u, 4))
        properties.Serialize(block);
}

void GfxDeviceClient::ApplySharedShaderProperties(const ShaderPropertySheet& properties)
{
    if (!m_Serialize)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->ApplySharedShaderProperties(properties);
        return;
    }
    if (properties.GetPropertyCount() == 0)
        return;
    // The reference is taken before the command is written, because the render thread may run the
    // command as soon as it can see it. It keeps the sheet alive until then and has to be dropped
    // by whoever executes the command. The sheet itself is not copied, so its contents must stay
    // unchanged in the meantime.
    const_cast<ShaderPropertySheet&>(properties).AddRef();
    WriteCommand(Queue(), kGfxCmd_ApplySharedShaderProperties);
    GfxCommandStream::WriteValue<const void*>(Queue(), &properties);
}

GpuProgram* GfxDeviceClient::CreateGpuProgram(int programType, const dynamic_array<uint8_t>& source, GpuProgramCreateInfo& info)
{
    // Direct creation is used when there is no render thread to ask, when this thread already owns
    // the device, or when commands are being captured and nobody would serve the request.
    if (!m_Threaded || m_ThreadOwnershipCount > 0 || IsRealGfxDeviceThreadOwner() || m_CaptureStream != nullptr)
        return m_RealDevice != nullptr ? m_RealDevice->CreateGpuProgram(programType, source, info) : nullptr;
    GpuProgram* result = nullptr;
    // The request carries the addresses of info and of the local result, which is why this method
    // cannot return before the request has been served.
    GpuProgramCreationRequest* request =
        NewGpuProgramRequest(m_DeviceWorker->GetProgramRequests(), programType, source, &info, &result);
    // Uses the worker's stream and not the current queue. If a recording is open, a command put
    // there would not run until the list is played, and the wait below would not end.
    ThreadedStreamBuffer& stream = *m_RecordingContexts[0].commandQueue;
    WriteCommand(stream, kGfxCmd_RunProgramRequests);
    stream.SubmitWrite();
    // The request has its own semaphore, so this wait cannot take a signal meant for a caller in
    // WaitForCallDone. The request is deleted only after that signal, when the other side has
    // finished with it.
    request->semaphore->WaitForSignal();
    DeleteGpuProgramRequest(request);
    // The result is a plain local written by another thread, so it is read with an acquire load to
    // see the finished program as well as the pointer.
    return __atomic_load_n(&result, __ATOMIC_ACQUIRE);
}


void GfxDeviceClient::DestroyGpuProgramParameters(GpuProgramParameters* parameters)
{
    // Replaying this command would destroy the same parameters a second time, so a recording that
    // contains it is marked as not replayable. The same applies to DestroyGpuProgram.
    SpoilRecording();
    RecordOrForward(
        kGfxCmd_DestroyGpuProgramParameters, [&](GfxDevice& real) { real.DestroyGpuProgramParameters(parameters); }, GfxCommandStream::ValueAs<const void*>(parameters));
}

void GfxDeviceClient::DestroyGpuProgram(const GpuProgram* program)
{
    SpoilRecording();
    // A thread that owns the real device destroys the program at once, even where the command
    // would otherwise be recorded.
    if (RecordsClassT() && !IsRealGfxDeviceThreadOwner())
    {
        WriteCommand(Queue(), kGfxCmd_DestroyGpuProgram);
        GfxCommandStream::WriteValue<const void*>(Queue(), program);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->DestroyGpuProgram(program);
}

void GfxDeviceClient::UpdateConstantBuffer(ConstantBufferKey key, const void* data, size_t size)
{
    if (!m_Serialize)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->UpdateConstantBuffer(key, data, size);
        return;
    }
    // Null data is sent as a size of 0, whatever size was passed. A call with null and 256 writes
    // the key and 0 with no bulk data after it, and the reader knows from the 0 not to look for
    // any.
    const uint64_t bytes = data != nullptr ? size : 0;
    if (!GfxCommandStream::CheckBulkDataSize("UpdateConstantBuffer", bytes))
        return;
    WriteCommand(Queue(), kGfxCmd_UpdateConstantBuffer);
    GfxCommandStream::WriteValues<uint64_t, uint64_t>(Queue(), key, bytes);
    if (bytes > 0)
        GfxCommandStream::WriteBulkData(Queue(), data, bytes, false);
    else
        Submit();
}

// ---------------------------------------------------------------------------------------------
// Buffers and draws

GfxBuffer* GfxDeviceClient::CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t flags)
{
    // Bit 0 of the flags hands the data over by reference, so the limit on bulk data does not
    // apply. The caller's memory must then stay valid until the render thread has used it. The
    // size test comes before the proxy is allocated, so a refused call leaves nothing to clean up.
    const bool byReference = (flags & 1u) != 0;
    if (m_Serialize && initialData != nullptr && !byReference && !GfxCommandStream::CheckBulkDataSize("CreateBuffer", desc.size))
        return nullptr;
    // The proxy is returned at once and can be used in later commands, although its real buffer
    // may not exist yet. In direct mode without a device it is still returned, with no real buffer
    // behind it.
    ThreadedBuffer* proxy = ONDREL_NEW_ALIGNED(ThreadedBuffer, kMemGfxThread, 16)(desc);
    if (!m_Serialize)
    {
        if (m_RealDevice != nullptr)
            proxy->realBuffer.store(m_RealDevice->CreateBuffer(desc, initialData, flags), std::memory_order_release);
        return proxy;
    }
    WriteCommand(Queue(), kGfxCmd_CreateBuffer);
    // The bool tells the reader whether bulk data follows. Its width is part of the stream layout
    // and must match on the reading side.
    GfxCommandStream::WriteValues<const void*, bool, uint32_t>(Queue(), proxy, initialData != nullptr, flags);
    if (initialData != nullptr)
        GfxCommandStream::WriteBulkData(Queue(), initialData, desc.size, byReference);
    else
        Submit();
    return proxy;
}

void GfxDeviceClient::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags)
{
    if (buffer == nullptr)
        return;
    if (!m_Serialize)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->UpdateBuffer(GetRealBuffer(buffer), data, flags);
        return;
    }
    const bool byReference = (flags & 1u) != 0;
    // The update covers the whole buffer, as the size comes from the buffer's description and not
    // from the caller. The data must be at least that long. Null data still records a command,
    // with the data flag at 0.
    const uint64_t size = buffer->GetDesc().size;
    if (data != nullptr && !byReference && !GfxCommandStream::CheckBulkDataSize("UpdateBuffer", size))
        return;
    WriteCommand(Queue(), kGfxCmd_UpdateBuffer);
    GfxCommandStream::WriteValue(Queue(), GfxCmdUpdateBufferRecord{buffer, flags, data != nullptr ? 1u : 0u});
    if (data != nullptr)
        GfxCommandStream::WriteBulkData(Queue(), data, size, byReference);
}

// In serialized mode the caller gets staging memory, not the buffer itself. It does not hold the
// buffer's present contents, so the caller must fill all the bytes it later reports to
// EndBufferWrite. A buffer can have only one such write open at a time, since the proxy has room
// for one staging block.
void* GfxDeviceClient::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    if (buffer == nullptr)
        return nullptr;
    if (!m_Serialize)
        return m_RealDevice != nullptr ? m_RealDevice->BeginBufferWrite(GetRealBuffer(buffer), offset, size) : nullptr;
    ThreadedBuffer* proxy = static_cast<ThreadedBuffer*>(buffer);
    if (proxy->stagingData != nullptr)
    {
        ErrorString("BeginBufferWrite: the buffer is already being written");
        return nullptr;
    }
    // Offset 0 with size 0 stands for the whole buffer.
    if (offset == 0 && size == 0)
        size = static_cast<size_t>(buffer->GetDesc().size);
    // The range test subtracts instead of adding, so a huge offset plus size cannot wrap around
    // and pass. For a 256-byte buffer, 64 bytes at 192 fit and 65 do not. The offset is compared
    // first, which keeps the subtraction from going below zero. A size of 0 with any other offset
    // than 0 is refused.
    if (size == 0 || offset > buffer->GetDesc().size || size > buffer->GetDesc().size - offset)
    {
        ErrorString(Format("BeginBufferWrite: %llu bytes at %llu do not fit the buffer", static_cast<unsigned long long>(size),
            static_cast<unsigned long long>(offset)));
        return nullptr;
    }
    // If the allocation yields null, the caller gets null and the proxy still counts as not being
    // written, so a later BeginBufferWrite can try again.
    proxy->stagingData = ONDREL_MALLOC_ALIGNED_NULL(kMemGfxThread, size, 32);
    proxy->stagingOffset = offset;
    proxy->stagingSize = size;
    return proxy->stagingData;
}

void GfxDeviceClient::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    if (buffer == nullptr)
        return;
    ThreadedBuffer* proxy = static_cast<ThreadedBuffer*>(buffer);
    // No staging memory means that the write was opened on the real device or not opened at all.
    // Only the direct mode has something to pass on in that case.
    if (proxy->stagingData == nullptr)
    {
        if (m_RealDevice != nullptr && !m_Serialize)
            m_RealDevice->EndBufferWrite(GetRealBuffer(buffer), bytesWritten);
        return;
    }
    // The count is cut to the size reserved by BeginBufferWrite, so reporting 100 bytes for a
    // 64-byte write sends 64. With 0 bytes nothing is sent, but the staging memory is still freed
    // and the write closed.
    const size_t bytes = bytesWritten < proxy->stagingSize ? bytesWritten : proxy->stagingSize;
    if (bytes > 0 && GfxCommandStream::CheckBulkDataSize("EndBufferWrite", bytes))
    {
        WriteCommand(Queue(), kGfxCmd_EndBufferWrite);
        GfxCommandStream::WriteValue(Queue(), GfxCmdEndBufferWriteRecord{buffer, proxy->stagingOffset, bytes});
        // The data must not go by reference here, because the staging block is freed a few lines
        // below, long before the render thread may get to the command.
        GfxCommandStream::WriteBulkData(Queue(), proxy->stagingData, bytes, false);
    }
    ONDREL_FREE(kMemGfxThread, proxy->stagingData);
    proxy->stagingData = nullptr;
    proxy->stagingSize = 0;
}

void GfxDeviceClient::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // A write that is still open is dropped: its staging memory is freed and nothing from it
    // reaches the buffer.
    ThreadedBuffer* proxy = static_cast<ThreadedBuffer*>(buffer);
    if (proxy->stagingData != nullptr)
    {
        ONDREL_FREE(kMemGfxThread, proxy->stagingData);
        proxy->stagingData = nullptr;
    }
    // Recording the command hands the proxy over to the render thread, since earlier commands in
    // the stream may still refer to it. It is not deleted here and must not be touched after this
    // point. The direct path has no such commands and deletes the real buffer first and then the
    // proxy.
    if (m_Serialize)
    {
        WriteCommand(Queue(), kGfxCmd_DeleteBuffer);
        GfxCommandStream::WriteValue<const void*>(Queue(), proxy);
        Submit();
        return;
    }
    if (m_RealDevice != nullptr)
    {
        if (GfxBuffer* real = proxy->realBuffer.load(std::memory_order_acquire))
            m_RealDevice->DeleteBuffer(real);
    }
    ONDREL_DELETE(proxy, kMemGfxThread);
}

GfxBuffer* GfxDeviceClient::GetGrowableScratchBuffer(int kind, uint32_t elementCount, uint32_t& outStride)
{
    // Any kind other than 1 uses slot 0.
    const int k = kind == 1 ? 1 : 0;
    if (m_ScratchProxies[k] != nullptr && GetGraphicsCaps().hasZeroStrideVertexStreams)
    {
        // With a stride of 0 every vertex reads the same element, so the one-element buffer fits
        // any elementCount. Without such a proxy the base class provides a buffer sized for the
        // request.
        outStride = 0;
        return m_ScratchProxies[k];
    }
    return GfxDevice::GetGrowableScratchBuffer(kind, elementCount, outStride);
}

void* GfxDeviceClient::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    ThreadedVertexDeclarationCache* cache = GetThreadedVertexDeclarationCache();
    return cache != nullptr ? cache->GetVertexDeclaration(layout) : nullptr;
}

namespace GfxDeviceClientDetail
{
// Sets the size of the on-stack array in DrawBuffers that holds the resolved streams.
constexpr int kMaxForwardedStreams = 16;
} // namespace GfxDeviceClientDetail

void GfxDeviceClient::DrawBuffers(GfxBuffer* indexBuffer, int indexSize, const VertexStreamSource* streams, int streamCount,
    const DrawBuffersRange* ranges, int rangeCount, void* vertexDeclaration, uint32_t channelMask)
{
    // A null array or a negative count becomes 0 for streams and ranges alike, so both loops and
    // both recorded arrays have valid lengths.
    const int safeStreams = streams != nullptr && streamCount > 0 ? streamCount : 0;
    const int safeRanges = ranges != nullptr && rangeCount > 0 ? rangeCount : 0;
    // Tested before the mode is chosen, so a draw with 17 streams is refused whether it would be
    // recorded or forwarded.
    if (safeStreams > GfxDeviceClientDetail::kMaxForwardedStreams)
    {
        ErrorString(Format("DrawBuffers: %d vertex streams are more than %d; nothing is drawn", safeStreams,
            GfxDeviceClientDetail::kMaxForwardedStreams));
        return;
    }
    if (RecordsDraw())
    {
        WriteCommand(Queue(), kGfxCmd_DrawBuffers);
        // The record carries both counts, and the streams and ranges follow it in that order, so
        // the reader can size each array before reading it. Buffers and declaration are still
        // client objects at this point and are resolved when the command runs.
        GfxCommandStream::WriteValue(Queue(),
            GfxCmdDrawBuffersRecord{indexBuffer, indexSize, safeStreams, safeRanges, vertexDeclaration, static_cast<int32_t>(channelMask)});
        GfxCommandStream::WriteArray(Queue(), streams, static_cast<uint32_t>(safeStreams));
        GfxCommandStream::WriteArray(Queue(), ranges, static_cast<uint32_t>(safeRanges));
        Submit();
        return;
    }
    if (m_RealDevice == nullptr)
        return;
    VertexStreamSource realStreams[GfxDeviceClientDetail::kMaxForwardedStreams];
    // The real device knows nothing of client proxies, so each stream's buffer is replaced by its
    // real one with the stride unchanged. The index buffer and the vertex declaration are resolved
    // in the same way in the call below.
    for (int i = 0; i < safeStreams; ++i)
        realStreams[i] = VertexStreamSource{GetRealBuffer(streams[i].buffer), streams[i].stride};
    m_RealDevice->DrawBuffers(GetRealBuffer(indexBuffer), indexSize, realStreams, safeStreams, ranges, safeRanges,
        GetRealVertexDeclaration(*m_RealDevice, vertexDeclaration), channelMask);
}

void GfxDeviceClient::DrawNullGeometry(int topology, int vertexCount, int instanceCount)
{
    RecordOrForward(
        kGfxCmd_DrawNullGeometry, [&](GfxDevice& real) { real.DrawNullGeometry(topology, vertexCount, instanceCount); }, GfxCommandStream::ValueAs<int32_t>(topology), GfxCommandStream::ValueAs<int32_t>(vertexCount), GfxCommandStream::ValueAs<int32_t>(instanceCount));
}

void GfxDeviceClient::SetComputeBufferData(GfxBuffer* buffer, const void* data, size_t size, size_t offset)
{
    SpoilRecording();
    if (!m_Serialize)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->SetComputeBufferData(GetRealBuffer(buffer), data, size, offset);
        return;
    }
    if (buffer == nullptr || !GfxCommandStream::CheckBulkDataSize("SetComputeBufferData", size))
        return;
    WriteCommand(Queue(), kGfxCmd_SetComputeBufferData);
    GfxCommandStream::WriteValues<const void*, uint64_t, uint64_t>(Queue(), buffer, size, offset);
    GfxCommandStream::WriteBulkData(Queue(), data, data != nullptr ? size : 0, false);
}

void GfxDeviceClient::GetComputeBufferData(GfxBuffer* buffer, void* destination, size_t size, size_t offset)
{
    if (!m_Serialize)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->GetComputeBufferData(GetRealBuffer(buffer), destination, size, offset);
        return;
    }
    // The destination is the caller's own memory and is filled in by the render thread. The call
    // must therefore submit and wait, or the caller could read or free the memory before it is
    // written.
    WriteCommand(Queue(), kGfxCmd_GetComputeBufferData);
    GfxCommandStream::WriteValues<const void*, uint64_t, uint64_t, void*>(Queue(), buffer, size, offset, destination);
    Submit();
    WaitForCallDone();
}

void GfxDeviceClient::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    // One flag covers all indices: it turns on with any random write target, texture or buffer,
    // and stays on until ClearRandomWriteTargets.
    m_HasRandomWriteTarget = true;
    RecordOrForward(
        kGfxCmd_SetRandomWriteTargetTexture, [&](GfxDevice& real) { real.SetRandomWriteTargetTexture(index, texture); }, GfxCommandStream::ValueAs<int32_t>(index), GfxCommandStream::ValueAs<uint32_t>(texture.m_ID));
}

void GfxDeviceClient::SetRandomWriteTargetBuffer(int index, GfxBuffer* buffer)
{
    m_HasRandomWriteTarget = true;
    RecordOrForward(
        kGfxCmd_SetRandomWriteTargetBuffer, [&](GfxDevice& real) { real.SetRandomWriteTargetBuffer(index, GetRealBuffer(buffer)); }, GfxCommandStream::ValueAs<int32_t>(index), GfxCommandStream::ValueAs<const void*>(buffer));
}

void GfxDeviceClient::ClearRandomWriteTargets()
{
    m_HasRandomWriteTarget = false;
    RecordOrForward(kGfxCmd_ClearRandomWriteTargets, [&](GfxDevice& real) { real.ClearRandomWriteTargets(); });
}

bool GfxDeviceClient::HasActiveRandomWriteTarget() const
{
    return m_HasRandomWriteTarget;
}




// ---------------------------------------------------------------------------------------------
// Render surfaces and targets

size_t GfxDeviceClient::GetRenderSurfaceStructSize(bool) const
{
    // The same size serves color and depth surfaces. It covers the client's record and not the
    // backend's, which the real device allocates separately.
    return sizeof(ClientRenderSurface);
}

// Placement new on aligned memory, so the surface must be released with FreeClientRenderSurface,
// which runs the destructor and frees the block, and never with a plain delete. The color flag is
// kept in the record because EnsureRealRenderSurface needs it if it has to create the real surface
// later.
RenderSurfaceBase* NewClientRenderSurface(bool isColor)
{
    void* memory = ONDREL_MALLOC_ALIGNED(kMemGfxDevice, sizeof(ClientRenderSurface), 16);
    ClientRenderSurface* surface = new (memory) ClientRenderSurface();
    surface->samples = 1;
    surface->colorSurface = isColor ? 1 : 0;
    return surface;
}

RenderSurfaceBase* GfxDeviceClient::AllocRenderSurface(bool isColor)
{
    // The real surface is made at once (by the render thread when commands are recorded), so
    // that the backend's record behind a new handle can be reached once the device is synchronised.
    RenderSurfaceBase* surface = NewClientRenderSurface(isColor);
    if (m_Serialize)
    {
        WriteCommand(Queue(), kGfxCmd_AllocRenderSurface);
        GfxCommandStream::WriteValues<const void*, uint32_t>(Queue(), surface, isColor ? 1u : 0u);
    }
    else if (m_RealDevice != nullptr)
        static_cast<ClientRenderSurface*>(surface)->realSurface.store(m_RealDevice->AllocRenderSurface(isColor), std::memory_order_release);
    return surface;
}

void GfxDeviceClient::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    // The client record is left for the render thread to free, as earlier commands may still point
    // to it. The caller must not use the surface after this.
    if (m_Serialize)
    {
        WriteCommand(Queue(), kGfxCmd_DeallocRenderSurface);
        GfxCommandStream::WriteValue<const void*>(Queue(), surface);
        return;
    }
    ClientRenderSurface* client = static_cast<ClientRenderSurface*>(surface);
    // The real surface goes first, because the client record holds the pointer to it and is freed
    // next.
    if (RenderSurfaceBase* real = client->realSurface.load(std::memory_order_acquire); real != nullptr && m_RealDevice != nullptr)
        m_RealDevice->DeallocRenderSurface(real);
    FreeClientRenderSurface(surface);
}

void FreeClientRenderSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    static_cast<ClientRenderSurface*>(surface)->~ClientRenderSurface();
    ONDREL_FREE(kMemGfxDevice, surface);
}

// Returns the real surface for a client surface, creates it if there is none yet, and refreshes
// its description from the client's record each time. If the backend cannot allocate one, null is
// returned and nothing is stored, so the next call tries again. The copied head may hold client
// pointers, such as resolveSurface, which SetRenderTargetsImpl replaces before binding.
RenderSurfaceBase* EnsureRealRenderSurface(GfxDevice& real, RenderSurfaceBase* clientSurface)
{
    ClientRenderSurface* client = static_cast<ClientRenderSurface*>(clientSurface);
    RenderSurfaceBase* surface = client->realSurface.load(std::memory_order_acquire);
    if (surface == nullptr)
    {
        surface = real.AllocRenderSurface(client->colorSurface != 0);
        if (surface == nullptr)
            return nullptr;
        client->realSurface.store(surface, std::memory_order_release);
    }
    // The common head describes the surface; the backend's own fields stay as they are.
    std::memcpy(static_cast<void*>(surface), static_cast<const RenderSurfaceBase*>(client), sizeof(RenderSurfaceBase));
    return surface;
}

bool GfxDeviceClient::CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, int backendArgument)
{
    if (surface == nullptr)
        return false;
    // When recorded, true means only that the command was written. Whether the backend manages to
    // create the surface is not known here and is not reported back. The depth version behaves the
    // same.
    if (m_Serialize)
    {
        WriteCommand(Queue(), kGfxCmd_CreateColorRenderSurfacePlatform);
        GfxCommandStream::WriteValues<const void*, uint32_t>(Queue(), surface, static_cast<uint32_t>(backendArgument));
        return true;
    }
    RenderSurfaceBase* real = m_RealDevice != nullptr ? EnsureRealRenderSurface(*m_RealDevice, surface) : nullptr;
    // Without a device real is null, so the call after it is not reached.
    return real != nullptr && m_RealDevice->CreateColorRenderSurfacePlatform(real, backendArgument);
}

bool GfxDeviceClient::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, int backendArgument)
{
    if (surface == nullptr)
        return false;
    if (m_Serialize)
    {
        WriteCommand(Queue(), kGfxCmd_CreateDepthRenderSurfacePlatform);
        GfxCommandStream::WriteValues<const void*, uint32_t>(Queue(), surface, static_cast<uint32_t>(backendArgument));
        return true;
    }
    RenderSurfaceBase* real = m_RealDevice != nullptr ? EnsureRealRenderSurface(*m_RealDevice, surface) : nullptr;
    return real != nullptr && m_RealDevice->CreateDepthRenderSurfacePlatform(real, backendArgument);
}

// Operations that pass one or two client surfaces.
#define GFX_CLIENT_SURFACE_OP(Name, Id)                                                                                        \
    void GfxDeviceClient::Name(RenderSurfaceBase* surface)                                                                      \
    {                                                                                                                           \
        if (m_Serialize)                                                                                                        \
        {                                                                                                                       \
            WriteCommand(Queue(), Id);                                                                                          \
            GfxCommandStream::WriteValue<const void*>(Queue(), surface);                                                        \
        }                                                                                                                       \
        else if (m_RealDevice != nullptr && GetRealSurface(surface) != nullptr)                                                 \
            m_RealDevice->Name(GetRealSurface(surface));                                                                        \
    }
// When forwarding, a surface with no real counterpart is skipped without an error, as there is
// nothing to work on. When recording, the client pointer is written as it is, and resolving it is
// left to the reader.
GFX_CLIENT_SURFACE_OP(DestroyRenderSurfacePlatform, kGfxCmd_DestroyRenderSurfacePlatform)
GFX_CLIENT_SURFACE_OP(GenerateMips, kGfxCmd_GenerateMips)
#undef GFX_CLIENT_SURFACE_OP

void GfxDeviceClient::DiscardContents(RenderSurfaceBase* surface)
{
    // The client's record changes at once in both modes, so callers see the new load action before
    // the render thread has run the command.
    if (surface != nullptr)
        surface->loadAction = kGfxLoadActionDontCare;
    if (m_Serialize)
    {
        WriteCommand(Queue(), kGfxCmd_DiscardContents);
        GfxCommandStream::WriteValue<const void*>(Queue(), surface);
    }
    else if (m_RealDevice != nullptr && GetRealSurface(surface) != nullptr)
        m_RealDevice->DiscardContents(GetRealSurface(surface));
}

void GfxDeviceClient::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    RecordOrForward(
        kGfxCmd_ResolveColorSurface, [&](GfxDevice& real) { real.ResolveColorSurface(GetRealSurface(source), GetRealSurface(destination)); }, GfxCommandStream::ValueAs<const void*>(source), GfxCommandStream::ValueAs<const void*>(destination));
}

void GfxDeviceClient::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    // Copying a surface onto itself is a no-op and would also give memcpy overlapping memory.
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    // Only the common head is copied. The client's own fields beyond it, such as realSurface, stay
    // with the destination, so both surfaces keep separate real objects. The real pair is then
    // updated by the command or the direct call.
    std::memcpy(static_cast<void*>(destination), source, sizeof(RenderSurfaceBase));
    if (m_Serialize)
    {
        WriteCommand(Queue(), kGfxCmd_CopyRenderSurfaceDesc);
        GfxCommandStream::WriteValues<const void*, const void*>(Queue(), destination, source);
    }
    else if (m_RealDevice != nullptr)
    {
        RenderSurfaceBase* realDestination = GetRealSurface(destination);
        RenderSurfaceBase* realSource = GetRealSurface(const_cast<RenderSurfaceBase*>(source));
        if (realDestination != nullptr && realSource != nullptr)
            m_RealDevice->CopyRenderSurfaceDesc(realDestination, realSource);
    }
}

void GfxDeviceClient::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (m_Serialize)
    {
        WriteCommand(Queue(), kGfxCmd_SetBackBufferColorDepthSurface);
        GfxCommandStream::WriteValues<const void*, const void*>(Queue(), color, depth);
        Submit();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->SetBackBufferColorDepthSurface(GetRealSurface(color), GetRealSurface(depth));
}

// Returns whatever real surface exists at this moment. For a newly allocated surface that can be
// null until the render thread has run the allocation, so synchronise the device first.
RenderSurfaceBase* GfxDeviceClient::GetRealRenderSurface(RenderSurfaceBase* surface)
{
    return GetRealSurface(surface);
}

RenderSurfaceBase* GfxDeviceClient::GetActiveRenderColorSurface(int index) const
{
    // An index outside the range gives null and reads nothing.
    return index >= 0 && index < RenderTargetSetup::kMaxColorSurfaces ? m_ActiveRenderColorSurfaces[index] : nullptr;
}

RenderSurfaceBase* GfxDeviceClient::GetActiveRenderDepthSurface() const
{
    return m_ActiveRenderDepthSurface;
}

int GfxDeviceClient::GetActiveRenderTargetCount() const
{
    return m_ActiveRenderTargetCount;
}

void GfxDeviceClient::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    // The count is forced into 0 to kMaxColorSurfaces, so -1 becomes 0. The loops below rely on it
    // to stay inside the arrays.
    const int count = setup.colorCount < 0 ? 0 : (setup.colorCount > RenderTargetSetup::kMaxColorSurfaces ? RenderTargetSetup::kMaxColorSurfaces : setup.colorCount);
    const RenderSurfaceBase* color = setup.color[0];
    // A size mismatch is only reported; the targets are still bound. The test looks at the first
    // color surface alone and does not apply when that is the back buffer.
    if (color != nullptr && color->backBuffer == 0 && setup.depth != nullptr &&
        (color->width != setup.depth->width || color->height != setup.depth->height))
        ErrorString("Dimensions of color surface does not match dimensions of depth surface");
    // Slots past the count are set to null, so surfaces from an earlier setup with more targets do
    // not linger in the getters.
    for (int i = 0; i < RenderTargetSetup::kMaxColorSurfaces; ++i)
        m_ActiveRenderColorSurfaces[i] = i < count ? setup.color[i] : nullptr;
    m_ActiveRenderDepthSurface = setup.depth;
    m_ActiveRenderTargetCount = count;
    if (m_Serialize)
    {
        WriteCommand(Queue(), kGfxCmd_SetRenderTargets);
        GfxCommandStream::WriteValue(Queue(), setup);
        Submit();
        return;
    }
    if (m_RealDevice == nullptr)
        return;
    // The direct path works on a copy, because the caller's setup must keep its client pointers.
    // Within the count, a null color slot stands for the real back buffer, and so does a null
    // depth. Slots past the count become null and mean nothing is bound.
    RenderTargetSetup real = setup;
    for (int i = 0; i < RenderTargetSetup::kMaxColorSurfaces; ++i)
        real.color[i] = i < count ? (setup.color[i] != nullptr ? GetRealSurface(setup.color[i]) : m_RealDevice->GetBackBufferColorSurface()) : nullptr;
    real.depth = setup.depth != nullptr ? GetRealSurface(setup.depth) : m_RealDevice->GetBackBufferDepthSurface();
    // Resolve partners bind as their real surfaces.
    for (int i = 0; i < count; ++i)
        if (setup.color[i] != nullptr && real.color[i] != nullptr)
            real.color[i]->resolveSurface = GetRealSurface(setup.color[i]->resolveSurface);
    m_RealDevice->SetRenderTargets(real);
}

void GfxDeviceClient::GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, const RectInt& area)
{
    if (m_Serialize)
    {
        WriteCommand(Queue(), kGfxCmd_GrabIntoRenderTexture);
        GfxCommandStream::WriteValue(Queue(), GfxCmdGrabRecord{color, depth, area.x, area.y, area.width, area.height});
        Submit();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->GrabIntoRenderTexture(GetRealSurface(color), GetRealSurface(depth), area);
}

// ---------------------------------------------------------------------------------------------
// Textures

void GfxDeviceClient::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t dataSize, int width, int height,
    int format, int mipCount, uint32_t uploadFlags)
{
    if (!RecordsClassTS())
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount, uploadFlags);
        return;
    }
    SpoilRecording();
    // The size test stands before the command id, so a refused upload leaves no partial command
    // behind. The record also stores the size in 32 bits, which the limit has to protect.
    if (!GfxCommandStream::CheckBulkDataSize("UploadTexture2D", dataSize))
        return;
    WriteCommand(Queue(), kGfxCmd_UploadTexture2D);
    GfxCommandStream::WriteValue(Queue(), GfxCmdUploadTexture2DRecord{texture.m_ID, static_cast<uint32_t>(dimension),
        static_cast<uint32_t>(dataSize), width, height, static_cast<uint32_t>(format), mipCount, uploadFlags, 0});
    // Bit 0 of uploadFlags passes the pixels by reference, and the caller must then keep them
    // alive until the upload has run. Otherwise they are written into the stream. The cube and 3D
    // uploads use the same bit.
    GfxCommandStream::WriteBulkData(Queue(), data, data != nullptr ? dataSize : 0, (uploadFlags & 1u) != 0);
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, const RectInt& rect,
    int format)
{
    if (!RecordsClassTS())
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->UploadTextureSubData2D(texture, data, dataSize, mipLevel, rect, format);
        return;
    }
    SpoilRecording();
    if (!GfxCommandStream::CheckBulkDataSize("UploadTextureSubData2D", dataSize))
        return;
    WriteCommand(Queue(), kGfxCmd_UploadTextureSubData2D);
    GfxCommandStream::WriteValue(Queue(), GfxCmdUploadTextureSubData2DRecord{texture.m_ID, static_cast<uint32_t>(dataSize), mipLevel,
        rect.x, rect.y, rect.width, rect.height, static_cast<uint32_t>(format)});
    // There is no flags argument, so the pixels are never sent by reference and the caller may
    // reuse its memory straight away.
    GfxCommandStream::WriteBulkData(Queue(), data, data != nullptr ? dataSize : 0, false);
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize, int faceSize,
    int format, int mipCount, uint32_t uploadFlags)
{
    if (!RecordsClassTS())
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->UploadTextureCube(texture, data, dataSize, faceDataSize, faceSize, format, mipCount, uploadFlags);
        return;
    }
    SpoilRecording();
    // The size of one face is tested as well as the total, since the record narrows both to 32
    // bits.
    if (!GfxCommandStream::CheckBulkDataSize("UploadTextureCube", dataSize) ||
        !GfxCommandStream::CheckBulkDataSize("UploadTextureCube", faceDataSize))
        return;
    WriteCommand(Queue(), kGfxCmd_UploadTextureCube);
    GfxCommandStream::WriteValue(Queue(), GfxCmdUploadTextureCubeRecord{texture.m_ID, static_cast<uint32_t>(dataSize),
        static_cast<uint32_t>(faceDataSize), faceSize, static_cast<uint32_t>(format), mipCount, uploadFlags});
    GfxCommandStream::WriteBulkData(Queue(), data, data != nullptr ? dataSize : 0, (uploadFlags & 1u) != 0);
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth,
    int format, int mipCount, uint32_t uploadFlags)
{
    if (!RecordsClassTS())
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->UploadTexture3D(texture, data, dataSize, width, height, depth, format, mipCount, uploadFlags);
        return;
    }
    SpoilRecording();
    if (!GfxCommandStream::CheckBulkDataSize("UploadTexture3D", dataSize))
        return;
    WriteCommand(Queue(), kGfxCmd_UploadTexture3D);
    GfxCommandStream::WriteValue(Queue(), GfxCmdUploadTexture3DRecord{texture.m_ID, static_cast<uint32_t>(dataSize), width, height, depth,
        static_cast<uint32_t>(format), mipCount, uploadFlags});
    GfxCommandStream::WriteBulkData(Queue(), data, data != nullptr ? dataSize : 0, (uploadFlags & 1u) != 0);
}


SparseTextureInfo GfxDeviceClient::CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount)
{
    // The command holds the address of a local result. Playing it again from a list would write to
    // a stack frame that is gone, so the recording is marked as not replayable.
    SpoilRecording();
    if (!m_Serialize)
        return m_RealDevice != nullptr ? m_RealDevice->CreateSparseTexture(texture, width, height, format, mipCount) : SparseTextureInfo();
    SparseTextureInfo result; // 1 x 1 unless the render thread says otherwise
    WriteCommand(Queue(), kGfxCmd_CreateSparseTexture);
    GfxCommandStream::WriteValue(Queue(), GfxCmdSparseTextureRecord{texture.m_ID, width, height, static_cast<uint32_t>(format), mipCount, &result});
    // The render thread fills in result through the pointer in the record, so the method waits
    // before returning it. If no answer can come, the default value is returned.
    Submit();
    WaitForCallDone();
    return result;
}

void GfxDeviceClient::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel, const uint8_t* data, size_t dataSize)
{
    if (!m_Serialize)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->UploadSparseTextureTile(texture, tileX, tileY, mipLevel, data, dataSize);
        return;
    }
    SpoilRecording();
    if (!GfxCommandStream::CheckBulkDataSize("UploadSparseTextureTile", dataSize))
        return;
    // Null data gives a size of 0 in the record and no bulk data after it. The command is still
    // sent, and then needs its own Submit.
    const uint32_t bytes = data != nullptr ? static_cast<uint32_t>(dataSize) : 0u;
    WriteCommand(Queue(), kGfxCmd_UploadSparseTextureTile);
    GfxCommandStream::WriteValue(Queue(), GfxCmdSparseTileRecord{texture.m_ID, tileX, tileY, mipLevel, bytes, 0});
    if (bytes > 0)
        GfxCommandStream::WriteBulkData(Queue(), data, bytes, false);
    else
        Submit();
}

void GfxDeviceClient::CopyTexture(TextureID source, TextureID destination)
{
    // Marks an open recording whichever path is taken below, unlike the plain uploads, which do so
    // only when they record.
    SpoilRecording();
    if (RecordsClassTS())
    {
        WriteCommand(Queue(), kGfxCmd_CopyTexture);
        GfxCommandStream::WriteValue(Queue(), GfxCmdPair{source.m_ID, destination.m_ID});
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->CopyTexture(source, destination);
}

// ---------------------------------------------------------------------------------------------
// Frames, presents, fences and ownership

bool GfxDeviceClient::QueryFrameReady()
{
    // The render thread paces presents; the main thread may always begin the next frame.
    if (m_Serialize)
        return true;
    // Without a device the answer is true, so a loop that waits for a ready frame still ends.
    return m_RealDevice == nullptr || m_RealDevice->QueryFrameReady();
}

void GfxDeviceClient::BeginFrame()
{
    SetInsideFrame(true);
    SetStateChanged();
    if (m_Serialize)
    {
        IVRDevice* vr = GetVRDevice();
        const bool vrPaces = vr != nullptr && vr->PresentsFrame();
        // Holds the main thread until the present queued in the last frame is done, which stops it
        // from running further and further ahead. If a VR device presents the frames, it sets the
        // pace and there is no wait. A capture has no reader to signal the semaphore, so the flag
        // is just cleared.
        if (!vrPaces && m_PresentPending)
        {
            if (m_CaptureStream == nullptr)
                m_DeviceWorker->GetPresentDoneSemaphore().WaitForSignal();
            m_PresentPending = false;
        }
        WriteCommand(Queue(), kGfxCmd_BeginFrame);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->BeginFrame();
    // The key is read directly from the real device in both modes and kept, so GetFrameKey has an
    // answer without a round trip. When recording, it may be read before the BeginFrame command
    // has run.
    if (m_RealDevice != nullptr)
        m_FrameKey = m_RealDevice->GetFrameKey();
}


void GfxDeviceClient::PresentFrame()
{
    QueuePresentFrame(-1);
}

// An argument of -1 stands for a plain present: the direct path turns it back into PresentFrame
// and passes any other value on. The back buffer's contents state is reset first, in both modes
// and even without a device.
void GfxDeviceClient::QueuePresentFrame(int presentArgument)
{
    static_cast<ClientRenderSurface*>(GfxDevice::GetBackBufferColorSurface())->contentsState = 0;
    static_cast<ClientRenderSurface*>(GfxDevice::GetBackBufferDepthSurface())->contentsState = 0;
    if (!m_Serialize)
    {
        if (m_RealDevice == nullptr)
            return;
        if (presentArgument == -1)
            m_RealDevice->PresentFrame();
        else
            m_RealDevice->QueuePresentFrame(presentArgument);
        return;
    }
    // The first byte of the record is 1 only if no present was already pending. Two presents in a
    // row without a BeginFrame between them carry 1 and then 0, which matches BeginFrame waiting
    // just once however many were queued.
    const bool wasPending = m_PresentPending;
    m_PresentPending = true;
    ++m_PresentFrameID;
    WriteCommand(Queue(), kGfxCmd_QueuePresentFrame);
    GfxCommandStream::WriteValue(Queue(), GfxCmdPresentRecord{static_cast<uint8_t>(wasPending ? 0 : 1), {0, 0, 0}, presentArgument, m_PresentFrameID});
    Submit();
}

uint32_t GfxDeviceClient::GetFrameKey() const
{
    return m_FrameKey;
}

void GfxDeviceClient::Flush()
{
    if (m_Serialize)
    {
        WriteCommand(Queue(), kGfxCmd_Flush);
        Submit();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->Flush();
}

// Unlike Flush, which only submits, this returns after the render thread has answered, so commands
// queued earlier have been processed by then. During a recording the wait is skipped and the
// recording spoiled.
void GfxDeviceClient::Finish()
{
    if (m_Serialize)
    {
        WriteCommand(Queue(), kGfxCmd_Finish);
        Submit();
        WaitForCallDone();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->Finish();
}

CPUFence GfxDeviceClient::InsertCPUFence()
{
    if (!m_Threaded)
        return 0;
    // Fences go into the worker's stream whatever the current queue is. In a recorded list they
    // would not run until playback, and a waiter could block without end.
    WriteCommand(*m_RecordingContexts[0].commandQueue, kGfxCmd_InsertCPUFence);
    m_RecordingContexts[0].commandQueue->SubmitWrite();
    // The client works out the fence number itself and does not ask the worker for it. Both sides
    // must step through the same sequence, one step for each fence command, or waits would end at
    // the wrong point.
    m_CurrentCPUFence = GetNextCPUFence();
    return m_CurrentCPUFence;
}

CPUFence GfxDeviceClient::GetNextCPUFence()
{
    if (!m_Threaded)
        return 0;
    // Tells which value the next InsertCPUFence will return, without inserting anything.
    return NextCPUFenceAfter(m_CurrentCPUFence);
}

void GfxDeviceClient::WaitOnCPUFence(CPUFence fence)
{
    if (!m_Threaded)
        return;
    // The signed difference keeps the order right when the counter wraps: fence 1 against
    // 0xFFFFFFFF gives 2 and counts as later. A fence beyond the last one inserted is refused,
    // because no command in the stream would ever reach it.
    if (static_cast<int32_t>(fence - m_CurrentCPUFence) > 0)
    {
        ErrorString("CPU fence is invalid or very old!");
        return;
    }
    // Checked in a loop because a signal may belong to an earlier fence. If 4 has been executed
    // and 6 is wanted, a signal for 5 wakes the caller and it waits again. If the fence has
    // already passed, there is no wait.
    while (static_cast<int32_t>(fence - m_DeviceWorker->GetExecutedCPUFence()) > 0)
        m_DeviceWorker->GetCPUFenceSemaphore().WaitForSignal();
}

// Calls nest through the counter, and only the outermost one does the handover. The order matters:
// the render thread first works up to this command and lets go, then the real device is acquired
// on the calling thread, and only then is the serialize flag recomputed so that calls can go
// direct.
void GfxDeviceClient::AcquireThreadOwnership()
{
    if (!m_Threaded)
        return;
    if (m_ThreadOwnershipCount++ != 0)
        return;
    ThreadedStreamBuffer& stream = *m_RecordingContexts[0].commandQueue;
    WriteCommand(stream, kGfxCmd_AcquireThreadOwnership);
    stream.SubmitWrite();
    m_DeviceWorker->GetCallDoneSemaphore().WaitForSignal();
    if (m_RealDevice != nullptr)
        m_RealDevice->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwnership(GetCurrentThreadID());
    UpdateSerializeFlag();
}

void GfxDeviceClient::ReleaseThreadOwnership()
{
    if (!m_Threaded)
        return;
    // A release without a matching acquire is reported and leaves the counter at its value, so
    // later pairs still balance.
    if (m_ThreadOwnershipCount <= 0)
    {
        ErrorString("ReleaseThreadOwnership: the device was not acquired");
        return;
    }
    if (--m_ThreadOwnershipCount != 0)
        return;
    // The reverse of the acquire: this thread gives the device up and the serialize flag is
    // recomputed before the render thread is told to take over. The wait at the end means that the
    // render thread has answered before the caller goes on.
    if (m_RealDevice != nullptr)
        m_RealDevice->ReleaseThreadOwnership();
    UpdateSerializeFlag();
    ThreadedStreamBuffer& stream = *m_RecordingContexts[0].commandQueue;
    WriteCommand(stream, kGfxCmd_ReleaseThreadOwnership);
    stream.SubmitWrite();
    m_DeviceWorker->GetCallDoneSemaphore().WaitForSignal();
}

void* GfxDeviceClient::GetNativeDevicePointer()
{
    // Taking ownership makes the render thread catch up first, so an object whose creation is
    // still in the stream exists by the time its pointer is read. In GetNativeBufferPointer this
    // also matters for the proxy, whose real buffer may be unset until then.
    GfxDeviceClientForwardScope scope(*this);
    return m_RealDevice != nullptr ? m_RealDevice->GetNativeDevicePointer() : nullptr;
}

void* GfxDeviceClient::GetNativeTexturePointer(TextureID texture)
{
    GfxDeviceClientForwardScope scope(*this);
    return m_RealDevice != nullptr ? m_RealDevice->GetNativeTexturePointer(texture) : nullptr;
}

void* GfxDeviceClient::GetNativeBufferPointer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    GfxDeviceClientForwardScope scope(*this);
    return m_RealDevice != nullptr ? m_RealDevice->GetNativeBufferPointer(GetRealBuffer(buffer)) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Read-backs

bool GfxDeviceClient::CaptureScreenshot(uint8_t* rgba32, const RectInt& area)
{
    if (!m_Serialize)
        return m_RealDevice != nullptr && m_RealDevice->CaptureScreenshot(rgba32, area);
    // Starts as false, which is what the caller gets if no answer can come, as during a capture.
    // The command holds its address, so the wait below must not be skipped while a render thread
    // is running.
    bool result = false;
    WriteCommand(Queue(), kGfxCmd_CaptureScreenshot);
    GfxCommandStream::WriteValue(Queue(), GfxCmdScreenshotRecord{area.x, area.y, area.width, area.height, rgba32, &result});
    Submit();
    WaitForCallDone();
    return __atomic_load_n(&result, __ATOMIC_ACQUIRE);
}

bool GfxDeviceClient::ReadbackImage(ImageRef& image, const RectInt& area, int destinationX, int destinationY)
{
    if (!m_Serialize)
        return m_RealDevice != nullptr && m_RealDevice->ReadbackImage(image, area, destinationX, destinationY);
    bool result = false;
    WriteCommand(Queue(), kGfxCmd_ReadbackImage);
    // The image goes by address and not by value. The caller's object only has to live until this
    // method returns, because the wait covers the render thread's use of it.
    GfxCommandStream::WriteValue(Queue(),
        GfxCmdReadbackRecord{&image, area.x, area.y, area.width, area.height, destinationX, destinationY, &result});
    Submit();
    WaitForCallDone();
    return __atomic_load_n(&result, __ATOMIC_ACQUIRE);
}

void GfxDeviceClient::BeforeDrawCall()
{
    // The real device prepares its own draws.
}

// ---------------------------------------------------------------------------------------------
// Statistics

#define GFX_CLIENT_STATS_OP(Name, Id)                                                                                          \
    void GfxDeviceClient::Name()                                                                                                \
    {                                                                                                                           \
        GfxDevice::Name();                                                                                                      \
        if (m_Serialize)                                                                                                        \
            WriteCommand(Queue(), Id);                                                                                          \
        else if (m_RealDevice != nullptr)                                                                                       \
            m_RealDevice->Name();                                                                                               \
    }
// These update the client's own statistics through the base class first and then pass the same
// step on, so both sets go through the same sequence. The recorded form does not submit.
GFX_CLIENT_STATS_OP(ResetFrameStats, kGfxCmd_ResetFrameStats)
GFX_CLIENT_STATS_OP(SaveDrawStats, kGfxCmd_SaveDrawStats)
GFX_CLIENT_STATS_OP(RestoreDrawStats, kGfxCmd_RestoreDrawStats)
#undef GFX_CLIENT_STATS_OP

void GfxDeviceClient::BeginFrameStats()
{
    GfxDevice::BeginFrameStats();
    if (m_Serialize)
    {
        // Starts the count afresh, so EndFrameStats subtracts only the waiting done since this
        // point.
        GfxDeviceClientDetail::g_CommandBufferWaitTicks.store(0, std::memory_order_relaxed);
        WriteCommand(Queue(), kGfxCmd_BeginFrameStats);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->BeginFrameStats();
}

void GfxDeviceClient::EndFrameStats()
{
    GfxDevice::EndFrameStats();
    if (m_Serialize)
    {
        // Waiting for ring space is the render thread's time, not the main thread's work.
        const double waited = double(TicksToNanoseconds(GetCommandBufferWaitTicks())) * 1e-9;
        // The value is in seconds: 2,000,000 nanoseconds of waiting take 0.002 off the frame time.
        GetFrameStats().SubtractFrameTime(static_cast<float>(waited));
        WriteCommand(Queue(), kGfxCmd_EndFrameStats);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->EndFrameStats();
}

void GfxDeviceClient::SynchronizeStats()
{
    if (!RecordsClassT())
    {
        if (m_RealDevice != nullptr)
        {
            m_RealDevice->SynchronizeStats();
            GetFrameStats().RestoreFrom(m_RealDevice->GetFrameStats());
        }
        return;
    }
    // Copies the figures that the worker holds now and then asks for newer ones without waiting.
    // The numbers therefore date from before this command and lag behind the frame in progress.
    // The direct path reads the real device's figures after synchronising them.
    m_DeviceWorker->GetFrameStats(GetFrameStats());
    WriteCommand(Queue(), kGfxCmd_SynchronizeStats);
}

// ---------------------------------------------------------------------------------------------
// Names

void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    SpoilRecording();
    if (!m_Serialize)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->SetTextureName(texture, name);
        return;
    }
    const uint32_t lengthPlusOne = GfxDeviceClientDetail::NameLengthPlusOne(name);
    // A length of 0 marks a name that is too long, and the call is dropped before anything is
    // written. A null name has length 1 and is sent like an empty one.
    if (lengthPlusOne == 0)
        return;
    WriteCommand(Queue(), kGfxCmd_SetTextureName);
    // The length goes before the characters and includes the terminator, so the reader knows how
    // much to take.
    GfxCommandStream::WriteValue(Queue(), GfxCmdPair{texture.m_ID, lengthPlusOne});
    GfxCommandStream::WriteName(Queue(), name, lengthPlusOne);
}

#define GFX_CLIENT_NAME_OP(Name, Id, Type, Real)                                                                               \
    void GfxDeviceClient::Name(Type object, const char* name)                                                                   \
    {                                                                                                                           \
        SpoilRecording();                                                                                                       \
        if (!m_Serialize)                                                                                                       \
        {                                                                                                                       \
            if (m_RealDevice != nullptr)                                                                                        \
                m_RealDevice->Name(Real, name);                                                                                 \
            return;                                                                                                             \
        }                                                                                                                       \
        const uint32_t lengthPlusOne = GfxDeviceClientDetail::NameLengthPlusOne(name);                                         \
        if (lengthPlusOne == 0)                                                                                                 \
            return;                                                                                                             \
        WriteCommand(Queue(), Id);                                                                                              \
        GfxCommandStream::WriteValue(Queue(), GfxCmdNamedObjectRecord{object, lengthPlusOne});                                  \
        GfxCommandStream::WriteName(Queue(), name, lengthPlusOne);                                                              \
    }
// Surfaces and buffers are client wrappers and are resolved for the direct call, while programs
// and plain objects are passed on unchanged. The recorded form always carries the pointer as the
// caller gave it.
GFX_CLIENT_NAME_OP(SetRenderSurfaceName, kGfxCmd_SetRenderSurfaceName, RenderSurfaceBase*, GetRealSurface(object))
GFX_CLIENT_NAME_OP(SetBufferName, kGfxCmd_SetBufferName, GfxBuffer*, GetRealBuffer(object))
GFX_CLIENT_NAME_OP(SetGpuProgramName, kGfxCmd_SetGpuProgramName, GpuProgram*, object)
GFX_CLIENT_NAME_OP(SetObjectName, kGfxCmd_SetObjectName, void*, object)
#undef GFX_CLIENT_NAME_OP

// ---------------------------------------------------------------------------------------------
// Device switches

void GfxDeviceClient::CopyStateFrom(const GfxDevice& other)
{
    // Copying from itself must do nothing, as the steps below would clear the client's own bound
    // targets.
    if (&other == this)
        return;
    GfxDevice::CopyStateFrom(other);
    // The other device's surfaces mean nothing to this client, so no target counts as bound after
    // the switch and the caller has to set them again. The mirrored viewport, scissor and
    // wireframe values are not touched by the code here.
    for (RenderSurfaceBase*& surface : m_ActiveRenderColorSurfaces)
        surface = nullptr;
    m_ActiveRenderDepthSurface = nullptr;
    m_ActiveRenderTargetCount = 0;
    // The cast is needed because GetSRGBWrite is not a const method.
    m_SRGBWrite = const_cast<GfxDevice&>(other).GetSRGBWrite();
}
