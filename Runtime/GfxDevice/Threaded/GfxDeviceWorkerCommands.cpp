// The render thread's reading of each command: the same values in the same order as the client
// wrote them, proxies replaced by their real objects, then the plain call on the real device.
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Threaded/ThreadedProxies.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

namespace GfxDeviceWorkerCommandsDetail
{
// Upper bound on the vertex streams that one draw hands to the real device; it sizes the array on
// the stack in the draw command, and streams beyond it are read but not passed on.
constexpr int kMaxDrawStreams = 16;

// Looks up the real state object behind a client state. The acquire load pairs with the release
// store in CreateState, so whoever sees the pointer also sees the finished object. A null client
// state gives null, and so does a client state whose slot is still empty; callers pass that null
// on to the device.
template <typename ClientState, typename Real>
Real* RealState(const void* clientState)
{
    return clientState != nullptr ? static_cast<const ClientState*>(clientState)->realState.load(std::memory_order_acquire) : nullptr;
}

// Fills a client state's slot with the object that `create` builds from the description stored in
// that client state. The description is read here, on the executing thread, so the client object
// must still be alive and unchanged when the command runs. A null client state is skipped without
// calling `create`.
template <typename ClientState, typename Create>
void CreateState(const void* clientState, Create create)
{
    // The command carries a const pointer, but the slot inside the client state has to be written,
    // hence the const_cast.
    ClientState* state = const_cast<ClientState*>(static_cast<const ClientState*>(clientState));
    if (state != nullptr)
        state->realState.store(create(state->description), std::memory_order_release);
}

// A missing record, or one whose real surface does not exist, binds the real back buffer.
RenderSurfaceBase* RealOrBackBuffer(GfxDevice& device, RenderSurfaceBase* clientSurface, bool color)
{
    // Each surface is translated from the client's record to the real one. The resolve partner is
    // rewritten on the real surface at each bind, so a partner changed by the client since the
    // last bind takes effect here.
    RenderSurfaceBase* real = GetRealSurface(clientSurface);
    if (real == nullptr)
        return color ? device.GetBackBufferColorSurface() : device.GetBackBufferDepthSurface();
    // The resolve partner binds as the partner's real surface.
    real->resolveSurface = GetRealSurface(clientSurface->resolveSurface);
    return real;
}
} // namespace GfxDeviceWorkerCommandsDetail

// Decodes one command: a 32-bit id, then the values that belong to it. Each case must consume just
// what the client wrote for that id, in the same order and with the same types, because the next
// call takes the following bytes as a new id. Simple commands are handled in the switch, the rest
// go to RunSpecialCommand. Returns true only for the commands that end the run.
bool GfxDeviceWorker::RunCommand(ThreadedStreamBuffer& stream)
{
    using GfxCommandStream::ReadValue;
    using namespace GfxDeviceWorkerCommandsDetail;
    // Marks everything read so far as finished with. Pointers into the stream that an earlier
    // command got from ReserveRead or ReadArray must therefore not be used past this point.
    stream.MarkReadSafePoint();
    const uint32_t id = ReadValue<uint32_t>(stream);
    // The two ending commands are tested before the device check, so a worker without a real
    // device can still be told to stop.
    if (id == kGfxCmd_Quit || id == kGfxCmd_EndRun)
    {
        m_LastCommand = id;
        if (id == kGfxCmd_Quit)
        {
            // Quit has a client waiting for it, so the read position is published first and the
            // semaphore signalled last. The signal is given directly rather than through
            // SignalCallDone, which makes allowance for display list replay. The other ending
            // command does neither.
            Publish(stream);
            m_CallDoneSemaphore.Signal();
        }
        return true;
    }
    // Without a real device every command other than the two above ends up here, known or not.
    if (IsUnhandledGfxCommand(id) || m_Device == nullptr)
    {
        // The record is unknown: reading goes on at the next 32-bit value.
        ReportUnhandledCommand(id, stream);
        // Recorded only after the report, so that the report can still name the command before
        // this one.
        m_LastCommand = id;
        // False keeps the run going; an unknown id does not end it.
        return false;
    }
    GfxDevice& device = *m_Device;
    bool done = false;
    switch (id)
    {
        case kGfxCmd_InvalidateState:
            device.InvalidateState();
            break;
        case kGfxCmd_SetMaxBufferedFrames:
            device.SetMaxBufferedFrames(ReadValue<int32_t>(stream));
            break;
        case kGfxCmd_Clear:
        {
            // The whole record is copied out of the stream in one read, so the fields can be used
            // in any order afterwards.
            const GfxCmdClearRecord r = ReadValue<GfxCmdClearRecord>(stream);
            device.Clear(r.clearFlags, ColorRGBAf(r.color[0], r.color[1], r.color[2], r.color[3]), r.depth, static_cast<int>(r.stencil));
            break;
        }
        case kGfxCmd_SetUserBackfaceMode:
            // This switch travels as a 32-bit value and is turned into a bool here; any value
            // other than 0 means on.
            device.SetUserBackfaceMode(ReadValue<uint32_t>(stream) != 0);
            break;
        case kGfxCmd_SetForceCullMode:
            device.SetForceCullMode(ReadValue<int32_t>(stream));
            break;
        case kGfxCmd_SetInvertProjectionMatrix:
            device.SetInvertProjectionMatrix(ReadValue<uint32_t>(stream) != 0);
            break;
        case kGfxCmd_CreateBlendState:
            // The lambda calls the real device, and CreateState stores the result in the client
            // state. A later command that sets this state finds the object there, because commands
            // run in stream order.
            CreateState<ClientBlendState>(ReadValue<const void*>(stream), [&](const GfxBlendState& d) { return device.CreateBlendState(d); });
            break;
        case kGfxCmd_CreateDepthState:
            CreateState<ClientDepthState>(ReadValue<const void*>(stream), [&](const GfxDepthState& d) { return device.CreateDepthState(d); });
            break;
        case kGfxCmd_CreateStencilState:
            CreateState<ClientStencilState>(ReadValue<const void*>(stream), [&](const GfxStencilState& d) { return device.CreateStencilState(d); });
            break;
        case kGfxCmd_CreateRasterState:
            CreateState<ClientRasterState>(ReadValue<const void*>(stream), [&](const GfxRasterState& d) { return device.CreateRasterState(d); });
            break;
        case kGfxCmd_SetBlendState:
            device.SetBlendState(RealState<ClientBlendState, DeviceBlendState>(ReadValue<const void*>(stream)));
            break;
        case kGfxCmd_SetDepthState:
            device.SetDepthState(RealState<ClientDepthState, DeviceDepthState>(ReadValue<const void*>(stream)));
            break;
        case kGfxCmd_SetStencilState:
        {
            // The two values are read in separate statements because C++ leaves the evaluation
            // order of function arguments open; two reads inside the call could swap the pointer
            // and the reference value.
            const void* state = ReadValue<const void*>(stream);
            const int32_t stencilRef = ReadValue<int32_t>(stream);
            device.SetStencilState(RealState<ClientStencilState, DeviceStencilState>(state), stencilRef);
            break;
        }
        case kGfxCmd_SetRasterState:
            device.SetRasterState(RealState<ClientRasterState, DeviceRasterState>(ReadValue<const void*>(stream)));
            break;
        case kGfxCmd_SetSRGBWrite:
            device.SetSRGBWrite(ReadValue<uint32_t>(stream) != 0);
            break;
        case kGfxCmd_SetWorldMatrix:
            device.SetWorldMatrix(ReadValue<Matrix4x4f>(stream));
            break;
        case kGfxCmd_SetViewMatrix:
            device.SetViewMatrix(ReadValue<Matrix4x4f>(stream));
            break;
        case kGfxCmd_SetProjectionMatrix:
            device.SetProjectionMatrix(ReadValue<Matrix4x4f>(stream));
            break;
        case kGfxCmd_UpdateViewProjectionMatrix:
            device.UpdateViewProjectionMatrix();
            break;
        case kGfxCmd_SetOddNegativeScale:
            // Unlike the neighbouring switches, this one is read as a bool and not as 32 bits. The
            // type must match the writer's, or the following values would be read from the wrong
            // place.
            device.SetOddNegativeScale(ReadValue<bool>(stream));
            break;
        case kGfxCmd_SetViewport:
        {
            const GfxCmdQuad q = ReadValue<GfxCmdQuad>(stream);
            device.SetViewport(RectInt{q.x, q.y, q.width, q.height});
            break;
        }
        case kGfxCmd_SetScissorRect:
        {
            const GfxCmdQuad q = ReadValue<GfxCmdQuad>(stream);
            device.SetScissorRect(RectInt{q.x, q.y, q.width, q.height});
            break;
        }
        case kGfxCmd_DisableScissor:
            device.DisableScissor();
            break;
        case kGfxCmd_SetTextures:
        {
            const GfxCmdTexturesRecord r = ReadValue<GfxCmdTexturesRecord>(stream);
            // The array follows its record directly in the stream and is used in place, without a
            // copy, so it is valid only while this command runs.
            const GfxTextureParam* textures = GfxCommandStream::ReadArray<GfxTextureParam>(stream, static_cast<uint32_t>(r.count));
            // If no array comes back, the count is passed as 0 so that the device is not told of
            // entries behind a null pointer.
            device.SetTextures(r.stage, textures != nullptr ? r.count : 0, textures);
            break;
        }
        case kGfxCmd_SetTextureParams:
        {
            // The texture is read in its own statement before the sampling parameters; with both
            // reads in the call their order would not be fixed.
            const uint32_t texture = ReadValue<uint32_t>(stream);
            device.SetTextureParams(TextureID(texture), ReadValue<GfxTextureSamplingParams>(stream));
            break;
        }
        case kGfxCmd_ApplyShaderProperties:
        {
            const uint64_t size = ReadValue<uint64_t>(stream);
            // The serialized sheet is padded to a multiple of 4 in the stream: a size of 10
            // reserves 12 bytes, a size of 12 stays 12. The limit on the size keeps the narrowing
            // to 32 bits and the rounding from overflowing.
            void* block = size <= 0x7FFFFFF0u ? const_cast<void*>(stream.ReserveRead((static_cast<uint32_t>(size) + 3u) & ~3u, 4)) : nullptr;
            ShaderPropertySheet sheet(kMemTempAlloc);
            // The sheet is rebuilt from the bytes in the stream and applied only if that succeeds;
            // otherwise the command changes nothing on the device.
            if (block != nullptr && sheet.InitFromSerialized(block, static_cast<size_t>(size)))
                device.ApplyShaderProperties(sheet);
            break;
        }
        case kGfxCmd_ApplySharedShaderProperties:
        {
            // Here only a pointer is sent, not the contents, so the sheet has to stay alive until
            // this command runs.
            ShaderPropertySheet* sheet = static_cast<ShaderPropertySheet*>(const_cast<void*>(ReadValue<const void*>(stream)));
            if (sheet != nullptr)
            {
                device.ApplySharedShaderProperties(*sheet);
                // Drops the reference held for this command. It must come after the device call,
                // since it may be the last one and free the sheet.
                sheet->Release();
            }
            break;
        }
        case kGfxCmd_DestroyGpuProgramParameters:
            // Program parameters and programs have no proxy: the pointer in the stream is already
            // the real object and goes to the device as it is.
            device.DestroyGpuProgramParameters(static_cast<GpuProgramParameters*>(const_cast<void*>(ReadValue<const void*>(stream))));
            break;
        case kGfxCmd_DestroyGpuProgram:
            device.DestroyGpuProgram(static_cast<const GpuProgram*>(ReadValue<const void*>(stream)));
            break;
        case kGfxCmd_UpdateConstantBuffer:
        {
            const uint64_t key = ReadValue<uint64_t>(stream);
            const uint64_t size = ReadValue<uint64_t>(stream);
            // With size 0 no data block is read, and so none is released, but the device is still
            // called with null and 0 so that it learns of the empty update.
            if (size > 0)
            {
                const void* data = ReadDataBlock(stream, size, false);
                device.UpdateConstantBuffer(key, data, static_cast<size_t>(size));
                // The block stays valid until this release, so the release has to follow the
                // device call that reads it.
                ReleaseDataBlock(stream);
            }
            else
                device.UpdateConstantBuffer(key, nullptr, 0);
            break;
        }
        case kGfxCmd_CreateBuffer:
        {
            ThreadedBuffer* proxy = static_cast<ThreadedBuffer*>(const_cast<void*>(ReadValue<const void*>(stream)));
            const bool hasData = ReadValue<bool>(stream);
            const uint32_t flags = ReadValue<uint32_t>(stream);
            // The size of the data is not in the command; it comes from the proxy's description,
            // which must match what the client wrote. Bit 0 of the flags selects the form in which
            // the block is sent by pointer instead of having its bytes copied through the stream.
            const void* data = hasData ? ReadDataBlock(stream, proxy->GetDesc().size, (flags & 1u) != 0) : nullptr;
            // The release store publishes the real buffer to readers of the proxy on other
            // threads. Until this line runs, the proxy's slot does not hold the buffer made here.
            proxy->realBuffer.store(device.CreateBuffer(proxy->GetDesc(), data, flags), std::memory_order_release);
            if (hasData)
                ReleaseDataBlock(stream);
            break;
        }
        case kGfxCmd_DeleteBuffer:
        {
            ThreadedBuffer* proxy = static_cast<ThreadedBuffer*>(const_cast<void*>(ReadValue<const void*>(stream)));
            if (proxy != nullptr)
            {
                // The real buffer goes first, because the proxy holds the pointer to it. The proxy
                // may lack a real buffer, in which case only the proxy is freed.
                if (GfxBuffer* real = proxy->realBuffer.load(std::memory_order_acquire))
                    device.DeleteBuffer(real);
                // The proxy is freed here and not by the client, so commands queued earlier can
                // still use it. No command after this one may name it. The memory label must match
                // the one it was allocated with.
                ONDREL_DELETE(proxy, kMemGfxThread);
            }
            break;
        }
        case kGfxCmd_UpdateBuffer:
        {
            const GfxCmdUpdateBufferRecord r = ReadValue<GfxCmdUpdateBufferRecord>(stream);
            GfxBuffer* proxy = static_cast<GfxBuffer*>(r.buffer);
            // The proxy is needed for the block's size as well as for finding the real buffer; the
            // description is consulted only when data follows the record.
            const void* data = r.hasData != 0 ? ReadDataBlock(stream, proxy->GetDesc().size, (r.flags & 1u) != 0) : nullptr;
            device.UpdateBuffer(GetRealBuffer(proxy), data, r.flags);
            if (r.hasData != 0)
                ReleaseDataBlock(stream);
            break;
        }
        case kGfxCmd_EndBufferWrite:
        {
            const GfxCmdEndBufferWriteRecord r = ReadValue<GfxCmdEndBufferWriteRecord>(stream);
            // The data is read before the checks below, so that the stream moves past the block
            // even when the write is refused or the real buffer does not exist.
            const void* data = ReadDataBlock(stream, r.bytesWritten, false);
            GfxBuffer* real = GetRealBuffer(static_cast<GfxBuffer*>(r.buffer));
            const uint64_t bufferSize = real != nullptr ? real->GetDesc().size : 0;
            // The range is tested by subtraction, because offset plus length could wrap around in
            // 64 bits. For a buffer of 256 bytes, offset 192 with 64 bytes fits (64 <= 256 - 192),
            // while 65 bytes do not. The test of the offset comes first and keeps the subtraction
            // from going below zero.
            const bool fits = real != nullptr && r.offset <= bufferSize && r.bytesWritten <= bufferSize && r.bytesWritten <= bufferSize - r.offset;
            if (real != nullptr && !fits)
                ErrorString("Illegal offset/size in BeginBufferWrite()");
            // The write is opened only for a range that fits. If the device returns null, both the
            // copy and EndBufferWrite are skipped, so End is called only after a successful Begin.
            if (void* target = fits ? device.BeginBufferWrite(real, static_cast<size_t>(r.offset), static_cast<size_t>(r.bytesWritten)) : nullptr)
            {
                if (data != nullptr)
                    std::memcpy(target, data, static_cast<size_t>(r.bytesWritten));
                device.EndBufferWrite(real, static_cast<size_t>(r.bytesWritten));
            }
            ReleaseDataBlock(stream);
            break;
        }
        case kGfxCmd_DrawBuffers:
        {
            const GfxCmdDrawBuffersRecord r = ReadValue<GfxCmdDrawBuffersRecord>(stream);
            // A negative count is treated as 0, so it cannot turn into a huge unsigned length for
            // the array read.
            const uint32_t streamCount = r.streamCount > 0 ? static_cast<uint32_t>(r.streamCount) : 0u;
            const uint32_t rangeCount = r.rangeCount > 0 ? static_cast<uint32_t>(r.rangeCount) : 0u;
            const VertexStreamSource* streams = GfxCommandStream::ReadArray<VertexStreamSource>(stream, streamCount);
            VertexStreamSource real[kMaxDrawStreams];
            // The stream is read by the full count, but the device gets at most 16 entries: with
            // 20 streams all 20 are consumed to stay in step and the first 16 are translated.
            const uint32_t count = streamCount < uint32_t(kMaxDrawStreams) ? streamCount : uint32_t(kMaxDrawStreams);
            // The client's entries name proxies, so each one is copied with its real buffer and
            // unchanged stride; the array in the stream itself is not altered.
            for (uint32_t i = 0; i < count && streams != nullptr; ++i)
                real[i] = VertexStreamSource{GetRealBuffer(streams[i].buffer), streams[i].stride};
            stream.MarkReadSafePoint(); // the streams are copied
            // The ranges are used in place, so no further read point may be marked until the draw
            // call has returned.
            const DrawBuffersRange* ranges = GfxCommandStream::ReadArray<DrawBuffersRange>(stream, rangeCount);
            device.DrawBuffers(GetRealBuffer(static_cast<GfxBuffer*>(r.indexBuffer)), r.indexFormat, real, static_cast<int>(count), ranges,
                static_cast<int>(rangeCount), RealVertexDeclaration(r.vertexDeclaration), static_cast<uint32_t>(r.lastParameter));
            break;
        }
        case kGfxCmd_DrawNullGeometry:
        {
            const int32_t topology = ReadValue<int32_t>(stream);
            const int32_t vertexCount = ReadValue<int32_t>(stream);
            const int32_t instanceCount = ReadValue<int32_t>(stream);
            device.DrawNullGeometry(topology, vertexCount, instanceCount);
            break;
        }
        case kGfxCmd_SetComputeBufferData:
        {
            GfxBuffer* buffer = static_cast<GfxBuffer*>(const_cast<void*>(ReadValue<const void*>(stream)));
            const uint64_t size = ReadValue<uint64_t>(stream);
            const uint64_t offset = ReadValue<uint64_t>(stream);
            // The data comes after both the size and the offset, and its length is known only from
            // the size just read, so the order of these reads is fixed.
            const void* data = ReadDataBlock(stream, size, false);
            device.SetComputeBufferData(GetRealBuffer(buffer), data, static_cast<size_t>(size), static_cast<size_t>(offset));
            ReleaseDataBlock(stream);
            break;
        }
        case kGfxCmd_GetComputeBufferData:
        {
            GfxBuffer* buffer = static_cast<GfxBuffer*>(const_cast<void*>(ReadValue<const void*>(stream)));
            const uint64_t size = ReadValue<uint64_t>(stream);
            const uint64_t offset = ReadValue<uint64_t>(stream);
            // This is an address in the waiting client's memory, written directly by the device.
            // The client must keep it valid until the semaphore is signalled.
            void* destination = ReadValue<void*>(stream);
            device.GetComputeBufferData(GetRealBuffer(buffer), destination, static_cast<size_t>(size), static_cast<size_t>(offset));
            // The read position is published before the client is woken, so a client that
            // continues at once already sees this command as consumed. The other synchronous
            // commands keep the same order.
            Publish(stream);
            SignalCallDone();
            break;
        }
        case kGfxCmd_SetRandomWriteTargetTexture:
        {
            // The index precedes the target in the stream, and the separate statement makes sure
            // it is also read first.
            const int32_t index = ReadValue<int32_t>(stream);
            device.SetRandomWriteTargetTexture(index, TextureID(ReadValue<uint32_t>(stream)));
            break;
        }
        case kGfxCmd_SetRandomWriteTargetBuffer:
        {
            const int32_t index = ReadValue<int32_t>(stream);
            device.SetRandomWriteTargetBuffer(index, GetRealBuffer(static_cast<GfxBuffer*>(const_cast<void*>(ReadValue<const void*>(stream)))));
            break;
        }
        case kGfxCmd_ClearRandomWriteTargets:
            device.ClearRandomWriteTargets();
            break;
        case kGfxCmd_CreateColorRenderSurfacePlatform:
        case kGfxCmd_CreateDepthRenderSurfacePlatform:
        {
            RenderSurfaceBase* surface = static_cast<RenderSurfaceBase*>(const_cast<void*>(ReadValue<const void*>(stream)));
            const uint32_t argument = ReadValue<uint32_t>(stream);
            // Creates the real surface if the proxy has none yet, so this command does not depend
            // on an earlier allocation command.
            RenderSurfaceBase* real = surface != nullptr ? EnsureRealRenderSurface(device, surface) : nullptr;
            const bool created = real != nullptr &&
                (id == kGfxCmd_CreateColorRenderSurfacePlatform ? device.CreateColorRenderSurfacePlatform(real, static_cast<int>(argument))
                                                                : device.CreateDepthRenderSurfacePlatform(real, static_cast<int>(argument)));
            // A failure is marked on both surfaces: on the real one for the device's side, and on
            // the client's so that code holding only the proxy can see it. The second mark is also
            // set when no real surface could be obtained at all.
            if (!created && real != nullptr)
                real->flags |= kSurfaceCreateFailed;
            if (!created && surface != nullptr)
                surface->flags |= kSurfaceCreateFailed;
            break;
        }
        case kGfxCmd_DestroyRenderSurfacePlatform:
        case kGfxCmd_GenerateMips:
        case kGfxCmd_DiscardContents:
        {
            // The three commands share one layout, a single surface pointer. It is read before the
            // null test, so leaving early for a surface without a real object still keeps the
            // stream in step.
            RenderSurfaceBase* real = GetRealSurface(static_cast<RenderSurfaceBase*>(const_cast<void*>(ReadValue<const void*>(stream))));
            if (real == nullptr)
                break;
            if (id == kGfxCmd_DestroyRenderSurfacePlatform)
                device.DestroyRenderSurfacePlatform(real);
            else if (id == kGfxCmd_GenerateMips)
                device.GenerateMips(real);
            else
                device.DiscardContents(real);
            break;
        }
        case kGfxCmd_AllocRenderSurface:
        {
            auto* client = static_cast<ClientRenderSurface*>(const_cast<void*>(ReadValue<const void*>(stream)));
            const bool isColor = ReadValue<uint32_t>(stream) != 0;
            // Only an empty slot is filled. If the real surface already exists, for instance
            // through EnsureRealRenderSurface, a second one is not allocated over it.
            if (client != nullptr && client->realSurface.load(std::memory_order_acquire) == nullptr)
                client->realSurface.store(device.AllocRenderSurface(isColor), std::memory_order_release);
            break;
        }
        case kGfxCmd_DeallocRenderSurface:
        {
            RenderSurfaceBase* surface = static_cast<RenderSurfaceBase*>(const_cast<void*>(ReadValue<const void*>(stream)));
            // The real surface is released while the client surface still leads to it; the client
            // surface is then freed whether or not a real one existed.
            if (RenderSurfaceBase* real = GetRealSurface(surface))
                device.DeallocRenderSurface(real);
            FreeClientRenderSurface(surface);
            break;
        }
        case kGfxCmd_ResolveColorSurface:
        case kGfxCmd_CopyRenderSurfaceDesc:
        case kGfxCmd_SetBackBufferColorDepthSurface:
        {
            // All three commands send two surface pointers. Separate statements fix which is read
            // first, and so which role each one has in the calls below.
            RenderSurfaceBase* first = GetRealSurface(static_cast<RenderSurfaceBase*>(const_cast<void*>(ReadValue<const void*>(stream))));
            RenderSurfaceBase* second = GetRealSurface(static_cast<RenderSurfaceBase*>(const_cast<void*>(ReadValue<const void*>(stream))));
            if (id == kGfxCmd_ResolveColorSurface)
                device.ResolveColorSurface(first, second);
            else if (id == kGfxCmd_SetBackBufferColorDepthSurface)
                device.SetBackBufferColorDepthSurface(first, second);
            else if (first != nullptr && second != nullptr)
                device.CopyRenderSurfaceDesc(first, second);
            break;
        }
        case kGfxCmd_SetRenderTargets:
        {
            // The setup is a local copy, so its client pointers can be replaced one by one with
            // real ones before the call.
            RenderTargetSetup setup = ReadValue<RenderTargetSetup>(stream);
            // The count is clamped to the size of the array, so a bad value cannot lead the loop
            // below past its end.
            const int count = setup.colorCount < 0 ? 0 : (setup.colorCount > RenderTargetSetup::kMaxColorSurfaces ? RenderTargetSetup::kMaxColorSurfaces : setup.colorCount);
            // Slots below the count get a real surface or the back buffer; those above it are
            // cleared, so no client pointer reaches the device. With a count of 1, slot 0 is
            // resolved and all others become null; with a count of 0 every colour slot is null.
            for (int i = 0; i < RenderTargetSetup::kMaxColorSurfaces; ++i)
                setup.color[i] = i < count ? RealOrBackBuffer(device, setup.color[i], true) : nullptr;
            setup.depth = RealOrBackBuffer(device, setup.depth, false);
            device.SetRenderTargets(setup);
            break;
        }
        case kGfxCmd_GrabIntoRenderTexture:
        {
            const GfxCmdGrabRecord r = ReadValue<GfxCmdGrabRecord>(stream);
            device.GrabIntoRenderTexture(GetRealSurface(static_cast<RenderSurfaceBase*>(r.color)),
                GetRealSurface(static_cast<RenderSurfaceBase*>(r.depth)), RectInt{r.x, r.y, r.width, r.height});
            break;
        }
        case kGfxCmd_UploadTexture2D:
        {
            const GfxCmdUploadTexture2DRecord r = ReadValue<GfxCmdUploadTexture2DRecord>(stream);
            // Bit 0 of the upload flags says whether the pixels are sent by pointer or as bytes
            // through the stream. It has to be evaluated the same way on both sides, because it
            // decides how much follows the record.
            const void* data = ReadDataBlock(stream, r.dataSize, (r.uploadFlags & 1u) != 0);
            device.UploadTexture2D(TextureID(r.texture), static_cast<int>(r.dimension), static_cast<const uint8_t*>(data), r.dataSize, r.width,
                r.height, static_cast<int>(r.format), r.mipCount, r.uploadFlags);
            ReleaseDataBlock(stream);
            break;
        }
        case kGfxCmd_UploadTextureSubData2D:
        {
            const GfxCmdUploadTextureSubData2DRecord r = ReadValue<GfxCmdUploadTextureSubData2DRecord>(stream);
            // Partial uploads have no by-pointer form here: the last argument is fixed to false.
            const void* data = ReadDataBlock(stream, r.dataSize, false);
            device.UploadTextureSubData2D(TextureID(r.texture), static_cast<const uint8_t*>(data), r.dataSize, r.mipLevel,
                RectInt{r.x, r.y, r.width, r.height}, static_cast<int>(r.format));
            ReleaseDataBlock(stream);
            break;
        }
        case kGfxCmd_UploadTextureCube:
        {
            const GfxCmdUploadTextureCubeRecord r = ReadValue<GfxCmdUploadTextureCubeRecord>(stream);
            const void* data = ReadDataBlock(stream, r.dataSize, (r.uploadFlags & 1u) != 0);
            device.UploadTextureCube(TextureID(r.texture), static_cast<const uint8_t*>(data), r.dataSize, r.faceDataSize, r.faceSize,
                static_cast<int>(r.format), r.mipCount, r.uploadFlags);
            ReleaseDataBlock(stream);
            break;
        }
        case kGfxCmd_UploadTexture3D:
        {
            const GfxCmdUploadTexture3DRecord r = ReadValue<GfxCmdUploadTexture3DRecord>(stream);
            const void* data = ReadDataBlock(stream, r.dataSize, (r.uploadFlags & 1u) != 0);
            device.UploadTexture3D(TextureID(r.texture), static_cast<const uint8_t*>(data), r.dataSize, r.width, r.height, r.depth,
                static_cast<int>(r.format), r.mipCount, r.uploadFlags);
            ReleaseDataBlock(stream);
            break;
        }
        case kGfxCmd_DeleteTexture:
            device.DeleteTexture(TextureID(ReadValue<uint32_t>(stream)));
            break;
        case kGfxCmd_CreateSparseTexture:
        {
            const GfxCmdSparseTextureRecord r = ReadValue<GfxCmdSparseTextureRecord>(stream);
            // The result is returned by value and copied into the client's memory, which the
            // client may read once it has been signalled. A null result address skips the copy,
            // but the client is answered all the same.
            const SparseTextureInfo info = device.CreateSparseTexture(TextureID(r.texture), r.width, r.height, static_cast<int>(r.format), r.mipCount);
            if (r.result != nullptr)
                std::memcpy(r.result, &info, sizeof(info));
            Publish(stream);
            SignalCallDone();
            break;
        }
        case kGfxCmd_UploadSparseTextureTile:
        {
            const GfxCmdSparseTileRecord r = ReadValue<GfxCmdSparseTileRecord>(stream);
            // A tile without data has no block in the stream, so reading and releasing both depend
            // on the same test; the device then gets null and size 0.
            const void* data = r.dataSize > 0 ? ReadDataBlock(stream, r.dataSize, false) : nullptr;
            device.UploadSparseTextureTile(TextureID(r.texture), r.tileX, r.tileY, r.mipLevel, static_cast<const uint8_t*>(data), r.dataSize);
            if (r.dataSize > 0)
                ReleaseDataBlock(stream);
            break;
        }
        case kGfxCmd_CopyTexture:
        {
            const GfxCmdPair p = ReadValue<GfxCmdPair>(stream);
            device.CopyTexture(TextureID(p.first), TextureID(p.second));
            break;
        }
        case kGfxCmd_BeginFrame:
            device.BeginFrame();
            break;
        case kGfxCmd_EndFrame:
            device.EndFrame();
            break;
        case kGfxCmd_QueuePresentFrame:
        {
            const GfxCmdPresentRecord r = ReadValue<GfxCmdPresentRecord>(stream);
            // An argument of -1 selects the immediate present; any other value is handed to the
            // queued present.
            if (r.presentArgument == -1)
                device.PresentFrame();
            else
                device.QueuePresentFrame(r.presentArgument);
            m_PresentedFrame = static_cast<uint32_t>(r.presentID);
            Publish(stream);
            // The client is woken only if it asked for it in the record, so it must wait only for
            // frames it marked. The signal follows the present call and the publication.
            if (r.signalWhenPresented != 0)
                m_PresentDoneSemaphore.Signal();
            break;
        }
        case kGfxCmd_Flush:
            device.Flush();
            break;
        case kGfxCmd_Finish:
            device.Finish();
            Publish(stream);
            SignalCallDone();
            break;
        case kGfxCmd_InsertCPUFence:
        {
            // The counter skips 0 when it wraps: after 0xFFFFFFFF the sum is 0 and becomes 1. That
            // leaves 0 to mean that no fence has passed yet.
            uint32_t next = m_ExecutedCPUFence.load(std::memory_order_relaxed) + 1u;
            if (next == 0)
                next = 1;
            m_ExecutedCPUFence.store(next, std::memory_order_release);
            // The signal comes after the store, so a client woken by it reads a counter that
            // already includes this fence.
            m_CPUFenceSemaphore.Signal();
            break;
        }
        case kGfxCmd_CaptureScreenshot:
        {
            const GfxCmdScreenshotRecord r = ReadValue<GfxCmdScreenshotRecord>(stream);
            const bool ok = device.CaptureScreenshot(r.destination, RectInt{r.x, r.y, r.width, r.height});
            // The result lies in the client's memory and is a plain bool there, so it is written
            // with an atomic builtin. The release order makes the captured data visible to a
            // thread that reads the flag with acquire.
            if (r.result != nullptr)
                __atomic_store_n(r.result, ok, __ATOMIC_RELEASE);
            Publish(stream);
            SignalCallDone();
            break;
        }
        case kGfxCmd_ReadbackImage:
        {
            const GfxCmdReadbackRecord r = ReadValue<GfxCmdReadbackRecord>(stream);
            // A missing image counts as a failure without calling the device. The result is still
            // written and the client still woken, so it does not wait for nothing.
            const bool ok = r.image != nullptr &&
                device.ReadbackImage(*static_cast<ImageRef*>(r.image), RectInt{r.x, r.y, r.width, r.height}, r.destinationX, r.destinationY);
            if (r.result != nullptr)
                __atomic_store_n(r.result, ok, __ATOMIC_RELEASE);
            Publish(stream);
            SignalCallDone();
            break;
        }
        case kGfxCmd_ResetFrameStats:
            device.ResetFrameStats();
            break;
        case kGfxCmd_BeginFrameStats:
            // Idle time starts again from zero with the frame's statistics, so that the amount
            // subtracted at the end covers this frame only.
            ResetIdleTime();
            device.BeginFrameStats();
            break;
        case kGfxCmd_EndFrameStats:
            // The frame is closed before the correction, since the time to be corrected has to be
            // complete. If 16 ms passed and the thread waited 6 ms of them for commands, 10 ms
            // remain.
            device.EndFrameStats();
            // Time spent waiting for commands is not render work.
            device.GetFrameStats().SubtractFrameTime(static_cast<float>(GetIdleTime()));
            break;
        case kGfxCmd_SaveDrawStats:
            device.SaveDrawStats();
            break;
        case kGfxCmd_RestoreDrawStats:
            device.RestoreDrawStats();
            break;
        case kGfxCmd_SynchronizeStats:
            device.SynchronizeStats();
            // GetFrameStats hands this copy to other threads under the same mutex. The device's
            // own statistics are brought up to date before the lock is taken, so the lock covers
            // only the copying.
            m_StatsMutex.Lock();
            m_FrameStats.RestoreFrom(device.GetFrameStats());
            m_StatsMutex.Unlock();
            break;
        case kGfxCmd_SetGlobalDepthBias:
        {
            // The constant bias is sent before the slope bias; two reads inside the call would
            // leave their order open.
            const float bias = ReadValue<float>(stream);
            const float slopeBias = ReadValue<float>(stream);
            device.SetGlobalDepthBias(bias, slopeBias);
            break;
        }
        case kGfxCmd_SetWireframe:
            device.SetWireframe(ReadValue<uint32_t>(stream) != 0);
            break;
        case kGfxCmd_AcquireThreadOwnership:
            // The main thread takes the device: this thread gives it up and waits.
            device.ReleaseThreadOwnership();
            Publish(stream);
            SignalCallDone();
            break;
        case kGfxCmd_ReleaseThreadOwnership:
            // The counterpart of the command above, seen from this thread: the client has let go
            // of the device, so this thread takes it back and is recorded as the owner before the
            // client is answered.
            device.AcquireThreadOwnership();
            SetRealGfxDeviceThreadOwnership(GetCurrentThreadID());
            Publish(stream);
            SignalCallDone();
            break;
        case kGfxCmd_RunProgramRequests:
            // Builds the programs waiting in the request queue. The requests themselves are not in
            // the stream; this command only says when to look.
            RunProgramRequests();
            break;
        case kGfxCmd_SetTextureName:
        {
            const GfxCmdPair p = ReadValue<GfxCmdPair>(stream);
            // The second value is the number of bytes in the name, padded to a multiple of 4 in
            // the stream: 6 bytes take up 8. With 0 nothing follows and the device gets an empty
            // string.
            const char* name = p.second > 0 ? static_cast<const char*>(stream.ReserveRead((p.second + 3u) & ~3u, 4)) : nullptr;
            device.SetTextureName(TextureID(p.first), name != nullptr ? name : "");
            break;
        }
        case kGfxCmd_SetRenderSurfaceName:
        case kGfxCmd_SetBufferName:
        case kGfxCmd_SetGpuProgramName:
        case kGfxCmd_SetObjectName:
        {
            const GfxCmdNamedObjectRecord r = ReadValue<GfxCmdNamedObjectRecord>(stream);
            // The length includes the terminating zero, so even an empty name sent with its
            // terminator has length 1 and occupies 4 bytes, while 0 means that no bytes follow.
            const char* read = r.lengthPlusOne > 0 ? static_cast<const char*>(stream.ReserveRead((r.lengthPlusOne + 3u) & ~3u, 4)) : nullptr;
            const char* name = read != nullptr ? read : "";
            void* object = const_cast<void*>(r.object);
            // Surfaces and buffers are proxies and are replaced by their real objects, whereas
            // programs and other objects are passed on with the pointer that was sent.
            if (id == kGfxCmd_SetRenderSurfaceName)
                device.SetRenderSurfaceName(GetRealSurface(static_cast<RenderSurfaceBase*>(object)), name);
            else if (id == kGfxCmd_SetBufferName)
                device.SetBufferName(GetRealBuffer(static_cast<GfxBuffer*>(object)), name);
            else if (id == kGfxCmd_SetGpuProgramName)
                device.SetGpuProgramName(static_cast<GpuProgram*>(object), name);
            else
                device.SetObjectName(object, name);
            break;
        }
        default:
            // RunSpecialCommand reads the values of the ids it knows. For any other id it returns
            // false, and the id is reported like an unknown one without ending the run.
            if (!RunSpecialCommand(id, stream))
            {
                // An id in range that no writer of this build produces.
                ReportUnhandledCommand(id, stream);
                break;
            }
            // The end of a display list is the only command in the switch that ends the run; it
            // returns control to whoever is replaying the list.
            done = id == kGfxCmd_EndDisplayList;
            break;
    }
    // Updated after the command has run, so a report made during it still shows the previous
    // command as the last one.
    m_LastCommand = id;
    return done;
}
