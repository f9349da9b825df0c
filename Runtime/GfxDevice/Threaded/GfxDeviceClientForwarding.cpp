// The client's operations that have no command of their own yet: each calls the real device on
// the calling thread with its proxies replaced by the real objects, holding the real device for
// the call while the render thread owns it.
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/VertexSkinningInfo.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace GfxDeviceClientForwarding
{
// The default case of argument translation: numbers, structs, IDs and callbacks reach the real
// device as they are. A named parameter is an lvalue, so for an int parameter T becomes int& and
// the result is a reference to that same parameter, with no copy. The overloads below take over
// for the two pointer types that can be client proxies.
template <typename T>
inline T&& ClientRealArg(T&& value)
{
    // The cast keeps the value category of the argument, as std::forward does: an lvalue comes
    // back as an lvalue, an rvalue as an rvalue.
    return static_cast<T&&>(value);
}
// For an argument of exactly this pointer type the template matches equally well, and the language
// then prefers the non-template function, so this one is chosen. A pointer to const or to a
// derived class picks the template instead and goes through untranslated, so a forwarded buffer
// must be declared as a plain GfxBuffer pointer.
inline GfxBuffer* ClientRealArg(GfxBuffer* buffer)
{
    return GetRealBuffer(buffer);
}
// The same selection rule as for buffers, for render surfaces. It covers pointers passed directly
// as arguments only; a surface or buffer pointer inside a struct is not found this way and has to
// be replaced by hand, as SkinOnGPU does.
inline RenderSurfaceBase* ClientRealArg(RenderSurfaceBase* surface)
{
    return GetRealSurface(surface);
}
} // namespace GfxDeviceClientForwarding

// The pattern of most functions below: enter the scope, test the real device, then pass the call
// on before returning. Nothing is written to the command stream by the body itself, so the call
// also reaches the real device at once while a display list is being recorded.
void GfxDeviceClient::BeginPluginRendering()
{
    // Must be a named local: a temporary would be destroyed at the end of this statement and the
    // device would no longer be held when the call below runs. It also stands before any use of
    // the real device, including the lookup of real objects behind proxies.
    GfxDeviceClientForwardScope scope(*this);
    // A client may have no real device attached; the operation then does nothing and reports
    // nothing.
    if (m_RealDevice != nullptr)
        m_RealDevice->BeginPluginRendering();
}

void GfxDeviceClient::EndPluginRendering()
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->EndPluginRendering();
}

void GfxDeviceClient::SetActiveTier(int tier)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->SetActiveTier(GfxDeviceClientForwarding::ClientRealArg(tier));
}

void GfxDeviceClient::InvokeGLESHook()
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->InvokeGLESHook();
}

// Queries follow the same path as commands: the answer comes from the real device on each call and
// no copy is kept in the client, so asking can cost a hand-over with the render thread.
int GfxDeviceClient::GetRenderJobCount() const
{
    // The scope takes a non-const client, while the query is const for its callers, hence the
    // cast.
    GfxDeviceClientForwardScope scope(*const_cast<GfxDeviceClient*>(this));
    // The return value is computed before the scope is destroyed, so the device is still held
    // while it is asked. Without a real device int() gives 0, and callers have to cope with a job
    // count of 0.
    return m_RealDevice != nullptr ? m_RealDevice->GetRenderJobCount() : int();
}

int GfxDeviceClient::GetMinRenderNodesPerJob() const
{
    GfxDeviceClientForwardScope scope(*const_cast<GfxDeviceClient*>(this));
    return m_RealDevice != nullptr ? m_RealDevice->GetMinRenderNodesPerJob() : int();
}

void GfxDeviceClient::UpdateStereoViewProjection(int eye)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->UpdateStereoViewProjection(GfxDeviceClientForwarding::ClientRealArg(eye));
}

void GfxDeviceClient::SetStereoMatrix(int eye, int kind, const Matrix4x4f& matrix)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->SetStereoMatrix(GfxDeviceClientForwarding::ClientRealArg(eye), GfxDeviceClientForwarding::ClientRealArg(kind), GfxDeviceClientForwarding::ClientRealArg(matrix));
}

// Changes the real device only. The client's own m_Viewport stays as it was, so the rectangle kept
// there does not reflect a viewport set for one eye.
void GfxDeviceClient::SetStereoViewport(int eye, const RectInt& rect)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->SetStereoViewport(GfxDeviceClientForwarding::ClientRealArg(eye), GfxDeviceClientForwarding::ClientRealArg(rect));
}

// The array parameter is really a pointer, so the size 2 is not checked by the compiler. The
// pointer is passed on unchanged and the caller must supply two rectangles that stay valid during
// the call.
void GfxDeviceClient::SetStereoScissorRects(const RectInt rects[2])
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->SetStereoScissorRects(GfxDeviceClientForwarding::ClientRealArg(rects));
}

void GfxDeviceClient::LinkStereoConstantBuffers(int32_t leftNameId, int32_t rightNameId, int32_t sharedNameId, uint32_t size)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->LinkStereoConstantBuffers(GfxDeviceClientForwarding::ClientRealArg(leftNameId), GfxDeviceClientForwarding::ClientRealArg(rightNameId), GfxDeviceClientForwarding::ClientRealArg(sharedNameId), GfxDeviceClientForwarding::ClientRealArg(size));
}

void GfxDeviceClient::SetStereoActiveEye(int mask)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->SetStereoActiveEye(GfxDeviceClientForwarding::ClientRealArg(mask));
}

void GfxDeviceClient::SaveStereoMatrices()
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->SaveStereoMatrices();
}

void GfxDeviceClient::RestoreStereoMatrices()
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->RestoreStereoMatrices();
}

// The array is handed over by pointer and count, without a copy and without a check of the count
// here. It is read by the real device on this thread, not by a command that would need its own
// copy.
void GfxDeviceClient::SetSamplers(int stage, int count, const GfxSamplerParam* samplers)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->SetSamplers(GfxDeviceClientForwarding::ClientRealArg(stage), GfxDeviceClientForwarding::ClientRealArg(count), GfxDeviceClientForwarding::ClientRealArg(samplers));
}

// Both key arrays go through as plain pointers next to one shared count, so they are expected to
// describe the same number of entries. Neither the count nor the pointers are checked here.
void GfxDeviceClient::SetConstantBuffers(const ConstantBufferKey* oldKeys, const ConstantBufferKey* newKeys, int count, int instanceCount)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->SetConstantBuffers(GfxDeviceClientForwarding::ClientRealArg(oldKeys), GfxDeviceClientForwarding::ClientRealArg(newKeys), GfxDeviceClientForwarding::ClientRealArg(count), GfxDeviceClientForwarding::ClientRealArg(instanceCount));
}

// Works in two stages because the client is a GfxDevice itself and can have pending jobs of its
// own. The qualified base call is needed: an unqualified one would be dispatched back to this
// override and recurse without end. It also runs when there is no real device.
void GfxDeviceClient::SyncPendingJobFences()
{
    // The jobs recorded on the client itself, then the real device's.
    GfxDevice::SyncPendingJobFences();
    // Entered only after the client's own jobs are synchronised, so the real device is not taken
    // over by this function during that first stage.
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->SyncPendingJobFences();
}

void GfxDeviceClient::RecordSetPassCall()
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->RecordSetPassCall();
}

// The one function here that translates inside a struct. The buffers are fields of the skinning
// description, out of reach of the argument overloads, so a local copy gets the real pointers and
// the caller's description keeps its proxies.
void GfxDeviceClient::SkinOnGPU(const VertexSkinningInfo& skin)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice == nullptr)
        return;
    // The real device sees its own buffers, not the client's proxies.
    VertexSkinningInfo real = skin;
    // The copy starts with the proxies in it, so each proxied field has to be overwritten before
    // the call. A buffer field added to VertexSkinningInfo later needs a line here too, or the
    // real device would receive the client's object.
    real.sourceVertices = GetRealBuffer(skin.sourceVertices);
    real.boneInfluences = GetRealBuffer(skin.boneInfluences);
    real.destination = GetRealBuffer(skin.destination);
    // The pose buffer has its own proxy type and therefore its own lookup function; GetRealBuffer
    // does not apply to it.
    real.poseBuffer = GetRealPoseBuffer(skin.poseBuffer);
    m_RealDevice->SkinOnGPU(real);
}

// Here the pose data is an ordinary GfxBuffer, unlike in SkinOnGPU, so all four buffers are
// translated by the argument overload and no copy of a description is needed.
void GfxDeviceClient::SkinOnGPUCompute(GfxBuffer* sourceVertices, GfxBuffer* skinBuffer, GfxBuffer* poseBuffer, GfxBuffer* output, uint32_t vertexCount, uint32_t bonesPerVertex, uint32_t channelMask)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->SkinOnGPUCompute(GfxDeviceClientForwarding::ClientRealArg(sourceVertices), GfxDeviceClientForwarding::ClientRealArg(skinBuffer), GfxDeviceClientForwarding::ClientRealArg(poseBuffer), GfxDeviceClientForwarding::ClientRealArg(output), GfxDeviceClientForwarding::ClientRealArg(vertexCount), GfxDeviceClientForwarding::ClientRealArg(bonesPerVertex), GfxDeviceClientForwarding::ClientRealArg(channelMask));
}

// Only the destination buffer is translated. The skinning data is passed by its original pointer,
// so the real device works on the caller's object and not on a copy.
void GfxDeviceClient::UpdateSkinBonePoses(GfxBuffer* poseBuffer, SkinningData* skin)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->UpdateSkinBonePoses(GfxDeviceClientForwarding::ClientRealArg(poseBuffer), GfxDeviceClientForwarding::ClientRealArg(skin));
}

// Both surfaces are translated separately, so each may be a client surface. The two parameters
// have the same type, and swapping them would compile without a warning.
void GfxDeviceClient::ResolveDepthIntoTexture(RenderSurfaceBase* depth, RenderSurfaceBase* texture)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->ResolveDepthIntoTexture(GfxDeviceClientForwarding::ClientRealArg(depth), GfxDeviceClientForwarding::ClientRealArg(texture));
}

void GfxDeviceClient::HintRenderTargetSwitch()
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->HintRenderTargetSwitch();
}

void GfxDeviceClient::HintRenderSurfaceSwitch(RenderSurfaceBase* surface)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->HintRenderSurfaceSwitch(GfxDeviceClientForwarding::ClientRealArg(surface));
}

void GfxDeviceClient::SetDynamicResolutionScale(const DynamicResolutionScale& scale)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->SetDynamicResolutionScale(GfxDeviceClientForwarding::ClientRealArg(scale));
}

// The real device is told about its own surface, not the client's, so anything it tracks by
// surface pointer matches what it saw when the surface was acquired through
// OnAcquireTemporarySurface.
void GfxDeviceClient::OnReleaseTemporarySurface(RenderSurfaceBase* surface, uint32_t flags)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->OnReleaseTemporarySurface(GfxDeviceClientForwarding::ClientRealArg(surface), GfxDeviceClientForwarding::ClientRealArg(flags));
}

void GfxDeviceClient::OnReleaseTemporaryResolveSurface(RenderSurfaceBase* surface, uint32_t flags)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->OnReleaseTemporaryResolveSurface(GfxDeviceClientForwarding::ClientRealArg(surface), GfxDeviceClientForwarding::ClientRealArg(flags));
}

void GfxDeviceClient::OnAcquireTemporarySurface(RenderSurfaceBase* surface, int setting0, int setting1, int setting2)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->OnAcquireTemporarySurface(GfxDeviceClientForwarding::ClientRealArg(surface), GfxDeviceClientForwarding::ClientRealArg(setting0), GfxDeviceClientForwarding::ClientRealArg(setting1), GfxDeviceClientForwarding::ClientRealArg(setting2));
}

void GfxDeviceClient::OnAcquireTemporaryResolveSurface(RenderSurfaceBase* surface, int which, int setting0, int setting1, int setting2)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->OnAcquireTemporaryResolveSurface(GfxDeviceClientForwarding::ClientRealArg(surface), GfxDeviceClientForwarding::ClientRealArg(which), GfxDeviceClientForwarding::ClientRealArg(setting0), GfxDeviceClientForwarding::ClientRealArg(setting1), GfxDeviceClientForwarding::ClientRealArg(setting2));
}

// The factors are passed on without clamping or a check for zero. The client surface itself is not
// changed here; only its real counterpart receives the scale.
void GfxDeviceClient::ScaleRenderSurface(RenderSurfaceBase* surface, float widthScale, float heightScale)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->ScaleRenderSurface(GfxDeviceClientForwarding::ClientRealArg(surface), GfxDeviceClientForwarding::ClientRealArg(widthScale), GfxDeviceClientForwarding::ClientRealArg(heightScale));
}

// The surface is translated but the texture is not: texture IDs are the same for the client and
// the real device, so they pass through every function here unchanged.
void GfxDeviceClient::RetargetRenderSurface(RenderSurfaceBase* surface, TextureID previousTexture)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->RetargetRenderSurface(GfxDeviceClientForwarding::ClientRealArg(surface), GfxDeviceClientForwarding::ClientRealArg(previousTexture));
}

// Without a real device every sample count is reported as unsupported, since bool() is false.
bool GfxDeviceClient::IsSampleCountSupported(int sampleCount, int secondSampleCount) const
{
    GfxDeviceClientForwardScope scope(*const_cast<GfxDeviceClient*>(this));
    return m_RealDevice != nullptr ? m_RealDevice->IsSampleCountSupported(GfxDeviceClientForwarding::ClientRealArg(sampleCount), GfxDeviceClientForwarding::ClientRealArg(secondSampleCount)) : bool();
}

void GfxDeviceClient::SetRenderSurfaceUsageFlags(RenderSurfaceBase* surface, uint32_t flags)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->SetRenderSurfaceUsageFlags(GfxDeviceClientForwarding::ClientRealArg(surface), GfxDeviceClientForwarding::ClientRealArg(flags));
}

// Goes to the real device during the call instead of being queued with other work, so the ID must
// not be needed any more when this is called.
void GfxDeviceClient::FreeTextureID(TextureID texture)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->FreeTextureID(GfxDeviceClientForwarding::ClientRealArg(texture));
}

// The native handle travels as an integer and the client keeps no record of the pairing; it exists
// in the real device only, and UnregisterNativeTexture is passed there in the same way.
void GfxDeviceClient::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->RegisterNativeTexture(GfxDeviceClientForwarding::ClientRealArg(texture), GfxDeviceClientForwarding::ClientRealArg(nativeTexture));
}

void GfxDeviceClient::UnregisterNativeTexture(TextureID texture)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->UnregisterNativeTexture(GfxDeviceClientForwarding::ClientRealArg(texture));
}

// The pixels are read through the caller's pointer while the call runs, so no copy goes into the
// command ring, however large the data is. The sizes are passed on unchecked.
void GfxDeviceClient::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t dataSize, size_t elementSize, int width, int height, int sliceCount, int format, int mipCount, uint32_t uploadFlags)
{
    // The upload happens now and leaves no command in the recorded bytes, so replaying the list
    // would not repeat it. The mark makes EndRecording hand out null instead of such a list. It is
    // set before the device test and so also applies without a real device.
    SpoilRecording();
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->UploadTexture2DArray(GfxDeviceClientForwarding::ClientRealArg(texture), GfxDeviceClientForwarding::ClientRealArg(data), GfxDeviceClientForwarding::ClientRealArg(dataSize), GfxDeviceClientForwarding::ClientRealArg(elementSize), GfxDeviceClientForwarding::ClientRealArg(width), GfxDeviceClientForwarding::ClientRealArg(height), GfxDeviceClientForwarding::ClientRealArg(sliceCount), GfxDeviceClientForwarding::ClientRealArg(format), GfxDeviceClientForwarding::ClientRealArg(mipCount), GfxDeviceClientForwarding::ClientRealArg(uploadFlags));
}

// Carries both the total size and the size of one face. As a cube has six faces, 2 cubes mean 12
// faces; this function does not compare that product with the total size.
void GfxDeviceClient::UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize, int faceSize, int cubeCount, int format, int mipCount, uint32_t uploadFlags)
{
    SpoilRecording();
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->UploadTextureCubeArray(GfxDeviceClientForwarding::ClientRealArg(texture), GfxDeviceClientForwarding::ClientRealArg(data), GfxDeviceClientForwarding::ClientRealArg(dataSize), GfxDeviceClientForwarding::ClientRealArg(faceDataSize), GfxDeviceClientForwarding::ClientRealArg(faceSize), GfxDeviceClientForwarding::ClientRealArg(cubeCount), GfxDeviceClientForwarding::ClientRealArg(format), GfxDeviceClientForwarding::ClientRealArg(mipCount), GfxDeviceClientForwarding::ClientRealArg(uploadFlags));
}

// Spoils an open recording for the same reason as the uploads: the copy is carried out during the
// call and would be absent from a replay. Source and destination are both texture IDs and need no
// translation.
void GfxDeviceClient::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement, int destinationMip)
{
    SpoilRecording();
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->CopyTextureElement(GfxDeviceClientForwarding::ClientRealArg(source), GfxDeviceClientForwarding::ClientRealArg(sourceElement), GfxDeviceClientForwarding::ClientRealArg(sourceMip), GfxDeviceClientForwarding::ClientRealArg(destination), GfxDeviceClientForwarding::ClientRealArg(destinationElement), GfxDeviceClientForwarding::ClientRealArg(destinationMip));
}

// The destination is given as a position only, because its size follows from the source rectangle.
// Bounds are not checked here, neither against the source nor against the destination.
void GfxDeviceClient::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, const RectInt& sourceRect, TextureID destination, int destinationElement, int destinationMip, int destinationX, int destinationY)
{
    SpoilRecording();
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->CopyTextureRegion(GfxDeviceClientForwarding::ClientRealArg(source), GfxDeviceClientForwarding::ClientRealArg(sourceElement), GfxDeviceClientForwarding::ClientRealArg(sourceMip), GfxDeviceClientForwarding::ClientRealArg(sourceRect), GfxDeviceClientForwarding::ClientRealArg(destination), GfxDeviceClientForwarding::ClientRealArg(destinationElement), GfxDeviceClientForwarding::ClientRealArg(destinationMip), GfxDeviceClientForwarding::ClientRealArg(destinationX), GfxDeviceClientForwarding::ClientRealArg(destinationY));
}

// Each immediate-mode call enters a scope of its own. A single triangle made of a begin, three
// vertices and an end enters five, and any normals or colours add more. If the main thread already
// holds the real device around the sequence, those scopes have no hand-over to make.
void GfxDeviceClient::ImmediateVertex(float x, float y, float z)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->ImmediateVertex(GfxDeviceClientForwarding::ClientRealArg(x), GfxDeviceClientForwarding::ClientRealArg(y), GfxDeviceClientForwarding::ClientRealArg(z));
}

void GfxDeviceClient::ImmediateNormal(float x, float y, float z)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->ImmediateNormal(GfxDeviceClientForwarding::ClientRealArg(x), GfxDeviceClientForwarding::ClientRealArg(y), GfxDeviceClientForwarding::ClientRealArg(z));
}

void GfxDeviceClient::ImmediateColor(float r, float g, float b, float a)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->ImmediateColor(GfxDeviceClientForwarding::ClientRealArg(r), GfxDeviceClientForwarding::ClientRealArg(g), GfxDeviceClientForwarding::ClientRealArg(b), GfxDeviceClientForwarding::ClientRealArg(a));
}

void GfxDeviceClient::ImmediateTexCoordAll(float x, float y, float z)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->ImmediateTexCoordAll(GfxDeviceClientForwarding::ClientRealArg(x), GfxDeviceClientForwarding::ClientRealArg(y), GfxDeviceClientForwarding::ClientRealArg(z));
}

void GfxDeviceClient::ImmediateTexCoord(int unit, float x, float y, float z)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->ImmediateTexCoord(GfxDeviceClientForwarding::ClientRealArg(unit), GfxDeviceClientForwarding::ClientRealArg(x), GfxDeviceClientForwarding::ClientRealArg(y), GfxDeviceClientForwarding::ClientRealArg(z));
}

// The sequence opened here lives entirely in the real device; the client does not track that it is
// open. Callers have to keep the order of begin, vertices and ImmediateEnd themselves.
void GfxDeviceClient::ImmediateBegin(int topology, uint32_t channelMask)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->ImmediateBegin(GfxDeviceClientForwarding::ClientRealArg(topology), GfxDeviceClientForwarding::ClientRealArg(channelMask));
}

void GfxDeviceClient::ImmediateEnd()
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->ImmediateEnd();
}

void GfxDeviceClient::AfterDrawStereo()
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->AfterDrawStereo();
}

// Passes the request to the real device only; the state values stored in the client are neither
// reset nor sent again by this function.
void GfxDeviceClient::ResyncState(int mode)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->ResyncState(GfxDeviceClientForwarding::ClientRealArg(mode));
}

// The reserved slots are forwarded like any other operation, so a real device that gives one of
// them a meaning is reached through the client as well.
void GfxDeviceClient::ReservedSlot185()
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->ReservedSlot185();
}

void GfxDeviceClient::ReservedSlot186()
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->ReservedSlot186();
}

void GfxDeviceClient::ReservedSlot187()
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->ReservedSlot187();
}

// One of the two reserved slots with a result; it yields 0 when no real device is attached.
int GfxDeviceClient::ReservedSlot188()
{
    GfxDeviceClientForwardScope scope(*this);
    return m_RealDevice != nullptr ? m_RealDevice->ReservedSlot188() : int();
}

void GfxDeviceClient::ReservedSlot189()
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->ReservedSlot189();
}

void GfxDeviceClient::ReservedSlot190()
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->ReservedSlot190();
}

void GfxDeviceClient::ReservedSlot191()
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->ReservedSlot191();
}

int GfxDeviceClient::ReservedSlot192()
{
    GfxDeviceClientForwardScope scope(*this);
    return m_RealDevice != nullptr ? m_RealDevice->ReservedSlot192() : int();
}

// Without a real device the format comes back as 0, which is a fallback of this function and not
// an answer from a backend.
int GfxDeviceClient::GetDefaultRTFormat() const
{
    GfxDeviceClientForwardScope scope(*const_cast<GfxDeviceClient*>(this));
    return m_RealDevice != nullptr ? m_RealDevice->GetDefaultRTFormat() : int();
}

int GfxDeviceClient::GetDefaultHDRRTFormat() const
{
    GfxDeviceClientForwardScope scope(*const_cast<GfxDeviceClient*>(this));
    return m_RealDevice != nullptr ? m_RealDevice->GetDefaultHDRRTFormat() : int();
}

// The callback is handed to the real device and not called here, so without a real device it does
// not run. The pointer-sized argument is passed on as a bare value; whatever it may refer to stays
// the caller's responsibility.
void GfxDeviceClient::IssuePluginEventAndData(GfxPluginEventFunc callback, int first, intptr_t second, int third)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->IssuePluginEventAndData(GfxDeviceClientForwarding::ClientRealArg(callback), GfxDeviceClientForwarding::ClientRealArg(first), GfxDeviceClientForwarding::ClientRealArg(second), GfxDeviceClientForwarding::ClientRealArg(third));
}

void GfxDeviceClient::IssuePluginEvent(GfxPluginEventFunc callback, int eventId)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->IssuePluginEvent(GfxDeviceClientForwarding::ClientRealArg(callback), GfxDeviceClientForwarding::ClientRealArg(eventId));
}

// The description is passed by reference as a whole and its fields are not looked at, so values in
// it reach the real device exactly as the caller wrote them.
void GfxDeviceClient::IssuePluginTextureUpdate(const GfxPluginTextureUpdate& update)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->IssuePluginTextureUpdate(GfxDeviceClientForwarding::ClientRealArg(update));
}

void GfxDeviceClient::IssuePluginRenderCallbacks(int eventId)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->IssuePluginRenderCallbacks(GfxDeviceClientForwarding::ClientRealArg(eventId));
}

// Nothing in this function frees userData or reports whether the callback ran. Without a real
// device it does not run, so cleanup must not depend on the callback alone.
void GfxDeviceClient::InvokePluginCallback(GfxPluginCallbackFunc callback, void* userData)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->InvokePluginCallback(GfxDeviceClientForwarding::ClientRealArg(callback), GfxDeviceClientForwarding::ClientRealArg(userData));
}

void GfxDeviceClient::FreeComputeBufferID(ComputeBufferID id)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->FreeComputeBufferID(GfxDeviceClientForwarding::ClientRealArg(id));
}

void GfxDeviceClient::SetComputeBufferCounterValue(GfxBuffer* buffer, uint32_t value)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->SetComputeBufferCounterValue(GfxDeviceClientForwarding::ClientRealArg(buffer), GfxDeviceClientForwarding::ClientRealArg(value));
}

// Source and destination are translated independently. The offset goes through unchecked, so the
// caller has to keep the written counter inside the destination buffer.
void GfxDeviceClient::CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t offset)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->CopyComputeBufferCount(GfxDeviceClientForwarding::ClientRealArg(source), GfxDeviceClientForwarding::ClientRealArg(destination), GfxDeviceClientForwarding::ClientRealArg(offset));
}

void GfxDeviceClient::SetComputeOption(uint32_t option)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->SetComputeOption(GfxDeviceClientForwarding::ClientRealArg(option));
}

// The argument buffer is a client proxy like any other buffer and is replaced before the draw. The
// draw is issued during this call and not written as a command.
void GfxDeviceClient::DrawNullGeometryIndirect(int topology, GfxBuffer* argumentBuffer, uint32_t offset)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->DrawNullGeometryIndirect(GfxDeviceClientForwarding::ClientRealArg(topology), GfxDeviceClientForwarding::ClientRealArg(argumentBuffer), GfxDeviceClientForwarding::ClientRealArg(offset));
}

void GfxDeviceClient::DrawIndexedNullGeometry(int topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount, int baseVertex)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->DrawIndexedNullGeometry(GfxDeviceClientForwarding::ClientRealArg(topology), GfxDeviceClientForwarding::ClientRealArg(indexBuffer), GfxDeviceClientForwarding::ClientRealArg(indexCount), GfxDeviceClientForwarding::ClientRealArg(instanceCount), GfxDeviceClientForwarding::ClientRealArg(baseVertex));
}

// Index and argument buffers share one type, so their order is the only thing that tells them
// apart; it has to match the real device's signature.
void GfxDeviceClient::DrawIndexedNullGeometryIndirect(int topology, GfxBuffer* indexBuffer, GfxBuffer* argumentBuffer, uint32_t offset)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->DrawIndexedNullGeometryIndirect(GfxDeviceClientForwarding::ClientRealArg(topology), GfxDeviceClientForwarding::ClientRealArg(indexBuffer), GfxDeviceClientForwarding::ClientRealArg(argumentBuffer), GfxDeviceClientForwarding::ClientRealArg(offset));
}

void GfxDeviceClient::SetStereoTarget(int eye)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->SetStereoTarget(GfxDeviceClientForwarding::ClientRealArg(eye));
}

void GfxDeviceClient::DiscardBackBufferContents(uint32_t parameter)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->DiscardBackBufferContents(GfxDeviceClientForwarding::ClientRealArg(parameter));
}

void GfxDeviceClient::SetSinglePassStereo(int mode)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->SetSinglePassStereo(GfxDeviceClientForwarding::ClientRealArg(mode));
}

void GfxDeviceClient::PassToVRDevice(int first, intptr_t second)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->PassToVRDevice(GfxDeviceClientForwarding::ClientRealArg(first), GfxDeviceClientForwarding::ClientRealArg(second));
}

// Reports false without a real device, whereas the header documents IsValidState as true in that
// case, so the two answers are not interchangeable.
bool GfxDeviceClient::IsReadyToRender() const
{
    GfxDeviceClientForwardScope scope(*const_cast<GfxDeviceClient*>(this));
    return m_RealDevice != nullptr ? m_RealDevice->IsReadyToRender() : bool();
}

// A key of 0 is also what comes back when no real device is attached, so 0 alone does not prove
// that a backend supplied it.
uint64_t GfxDeviceClient::GetRenderCacheKey() const
{
    GfxDeviceClientForwardScope scope(*const_cast<GfxDeviceClient*>(this));
    return m_RealDevice != nullptr ? m_RealDevice->GetRenderCacheKey() : uint64_t();
}

int GfxDeviceClient::SetActiveDisplay(int displayIndex)
{
    GfxDeviceClientForwardScope scope(*this);
    return m_RealDevice != nullptr ? m_RealDevice->SetActiveDisplay(GfxDeviceClientForwarding::ClientRealArg(displayIndex)) : int();
}

void GfxDeviceClient::AsyncResourceUpload(int timeSliceMs, int bufferSizeMB, int setting)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->AsyncResourceUpload(GfxDeviceClientForwarding::ClientRealArg(timeSliceMs), GfxDeviceClientForwarding::ClientRealArg(bufferSizeMB), GfxDeviceClientForwarding::ClientRealArg(setting));
}

// The command is passed by pointer and stays the caller's object; this function neither copies nor
// frees it.
void GfxDeviceClient::SyncAsyncResourceUpload(int timeSliceMs, AsyncUploadCommand* command, int expectedState, int setting)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->SyncAsyncResourceUpload(GfxDeviceClientForwarding::ClientRealArg(timeSliceMs), GfxDeviceClientForwarding::ClientRealArg(command), GfxDeviceClientForwarding::ClientRealArg(expectedState), GfxDeviceClientForwarding::ClientRealArg(setting));
}

// Applies the record to the real device only. The values the client stores for reading back, such
// as m_Viewport, m_ScissorRect and m_Wireframe, are not updated from it here.
void GfxDeviceClient::RestoreDeviceState(const DeviceStateRecord& record)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->RestoreDeviceState(GfxDeviceClientForwarding::ClientRealArg(record));
}

bool GfxDeviceClient::UsesPlayerFrameEnd() const
{
    GfxDeviceClientForwardScope scope(*const_cast<GfxDeviceClient*>(this));
    return m_RealDevice != nullptr ? m_RealDevice->UsesPlayerFrameEnd() : bool();
}

// The fence is an output, so it matters that it goes through as a reference: the real device fills
// in the caller's own fence and not a copy. Without a real device no job is run and the fence is
// left as the caller passed it.
void GfxDeviceClient::ExecuteJobsWithDevice(int count, GfxDeviceJobFunc job, GfxDeviceJob* const* jobs, void* userData, JobFence& fence)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->ExecuteJobsWithDevice(GfxDeviceClientForwarding::ClientRealArg(count), GfxDeviceClientForwarding::ClientRealArg(job), GfxDeviceClientForwarding::ClientRealArg(jobs), GfxDeviceClientForwarding::ClientRealArg(userData), GfxDeviceClientForwarding::ClientRealArg(fence));
}

// Asks the real device afresh on each call. Without one the answer is false, so a caller that
// polls must not rely on the fence ever being reported as done.
bool GfxDeviceClient::IsGPUFenceDone(GPUFence fence)
{
    GfxDeviceClientForwardScope scope(*this);
    return m_RealDevice != nullptr ? m_RealDevice->IsGPUFenceDone(GfxDeviceClientForwarding::ClientRealArg(fence)) : bool();
}

// GPU fences belong to the real device and have no client-side proxy, so the value passes through
// as it is. They are separate from the CPU fences, which the client counts itself in
// m_CurrentCPUFence.
void GfxDeviceClient::ReleaseGPUFence(GPUFence fence)
{
    GfxDeviceClientForwardScope scope(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->ReleaseGPUFence(GfxDeviceClientForwarding::ClientRealArg(fence));
}

