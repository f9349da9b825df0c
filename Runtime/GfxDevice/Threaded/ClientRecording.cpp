// Display-list recording in the device client, the call of a list, and the shader binding whose
// parameter values a recording patches at every call.
#include <cstring>

#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

// Must run after any change to the recording depth, the current context or the other inputs read
// here, because the other methods choose their route from the two cached results.
void GfxDeviceClient::UpdateSerializeFlag()
{
    // Calls become commands during a capture, during a recording, or on a threaded client while
    // the ownership count is 0; otherwise they go straight to the real device.
    m_Serialize = m_CaptureStream != nullptr || m_RecordingDepth > 0 || (m_Threaded && m_ThreadOwnershipCount == 0);
    m_CurrentCommandQueue = m_RecordingDepth > 0 ? m_CurrentContext->commandQueue : IdleCommandQueue();
}

bool GfxDeviceClient::BeginRecording()
{
    if (m_RecordingDepth > 0)
    {
        ErrorString("BeginRecording: a display list is already being recorded; recordings do not nest");
        return false;
    }
    const ClientDeviceRecordingContext& previous = *m_CurrentContext;
    m_RecordingDepth = 1;
    // Slot 0 is the context used outside recordings and slot 1 the recording's own, which is
    // enough because recordings do not nest.
    ClientDeviceRecordingContext& context = m_RecordingContexts[1];
    context.Reset();
    // The list starts with the caller's active stages, since shaders bound before the recording
    // are still in effect when its first command is recorded.
    for (int stage = 0; stage < kGfxShaderStageCount; ++stage)
        context.activeStages[stage] = previous.activeStages[stage];
    m_CurrentContext = &context;
    UpdateSerializeFlag();
    return true;
}

// Turns the recorded stream into a list, leaves recording mode and then plays the list once. An
// invalid recording is played too, but returns false and leaves the output null.
bool GfxDeviceClient::EndRecording(ThreadedDisplayList** outList, const ShaderPropertySheet* properties)
{
    if (outList != nullptr)
        *outList = nullptr;
    if (m_RecordingDepth == 0)
    {
        ErrorString("EndRecording: no display list is being recorded");
        return false;
    }
    ClientDeviceRecordingContext& context = *m_CurrentContext;
    ThreadedStreamBuffer& stream = *context.commandQueue;
    GfxCommandStream::WriteCommand(stream, kGfxCmd_EndDisplayList);
    // Copied out now because the context is reset before the flag is tested.
    const bool invalid = context.invalid;
    // The list is built from the stream's bytes and the context, so this has to come before both
    // are reset.
    ThreadedDisplayList* list = ONDREL_NEW_ALIGNED(ThreadedDisplayList, kMemGfxDevice, 16)(*this,
        stream.GetReadDataPointer(), stream.GetAllocatedSize(), context);
    context.Reset();
    stream.ResetGrowable();
    // Recording must be fully left before the list is called: with the depth still 1,
    // CallDisplayList would write the call into the recording stream instead of running it.
    m_RecordingDepth = 0;
    m_CurrentContext = &m_RecordingContexts[0];
    UpdateSerializeFlag();
    // The recorded commands run once, now.
    CallDisplayList(*list, properties);
    if (invalid)
    {
        list->Release();
        return false;
    }
    // On success the creation reference passes to the caller; with no output pointer it is dropped
    // here, and a queued call still holds the reference it added itself.
    if (outList != nullptr)
        *outList = list;
    else
        list->Release();
    return true;
}

void GfxDeviceClient::CallDisplayList(ThreadedDisplayList& list, const ShaderPropertySheet* properties)
{
    const size_t valuesSize = list.GetPatchValuesSize();
    if (m_Serialize)
    {
        // The reference travels with the command; a list called while another is recorded is
        // kept by that one instead, for as long as it can be replayed.
        list.AddRef();
        if (m_RecordingDepth > 0)
            m_CurrentContext->calledLists.push_back(&list);
        ThreadedStreamBuffer& stream = Queue();
        GfxCommandStream::WriteCommand(stream, kGfxCmd_CallDisplayList);
        GfxCommandStream::WriteValue<const void*>(stream, &list);
        // The patch values follow the list pointer without a size of their own. Their space is
        // rounded up to 4 bytes, so 10 bytes of values reserve 12.
        if (valuesSize > 0)
        {
            if (void* values = stream.ReserveWrite(static_cast<uint32_t>((valuesSize + 3u) & ~size_t(3)), 4))
                list.WritePatchValues(static_cast<uint8_t*>(values), properties, GetBuiltinParamValues());
        }
        Submit();
    }
    else if (m_RealDevice != nullptr)
    {
        // On the direct route the values are resolved into temporary memory and patched into the
        // list before the worker runs it, so nothing is queued and no reference is added.
        dynamic_array<uint8_t> values(kMemTempAlloc);
        values.resize_uninitialized(valuesSize);
        if (valuesSize > 0)
            list.WritePatchValues(values.data(), properties, GetBuiltinParamValues());
        list.ApplyPatchValues(values.data());
        m_DeviceWorker->RunDisplayList(list);
    }
    // The client never sees the list's commands one by one, so it takes over the state they leave
    // behind. A list that set no shaders leaves the active stages as they were.
    if (list.GetShadersSet())
        for (int stage = 0; stage < kGfxShaderStageCount; ++stage)
            m_CurrentContext->activeStages[stage] = list.GetActiveStages()[stage];
    SetDefaultStencilRef(static_cast<int>(list.GetStencilRefBits()));
}

// ---------------------------------------------------------------------------------------------
// Shaders

void GfxDeviceClient::SetShadersMainThread(GpuProgram* const programs[kGfxShaderStageCount],
    const GpuProgramParameters* const parameters[kGfxShaderStageCount], const ShaderPropertySheet* perDrawSheet,
    const ShaderPropertySheet* passSheet)
{
    ClientDeviceRecordingContext& context = *m_CurrentContext;
    // Updated before the route is chosen, so the context is right for direct and queued calls
    // alike.
    for (int stage = 0; stage < kGfxShaderStageCount; ++stage)
        context.activeStages[stage] = programs[stage] != nullptr;
    context.shadersSet = true;
    if (!m_Serialize)
    {
        ForwardShaders(programs, parameters, perDrawSheet, passSheet);
        return;
    }
    ThreadedStreamBuffer& stream = Queue();
    GfxCmdShadersRecord record;
    for (int stage = 0; stage < kGfxShaderStageCount; ++stage)
    {
        record.programs[stage] = programs[stage];
        record.parameters[stage] = parameters[stage];
    }
    GfxCommandStream::WriteCommand(stream, kGfxCmd_SetShadersMainThread);
    GfxCommandStream::WriteValue(stream, record);
    dynamic_array<uint8_t> values(kMemTempAlloc);
    // Patches are collected only while recording; outside it the values written now are final.
    GfxPatchInfo* patches = m_RecordingDepth > 0 ? &context.patchInfo : nullptr;
    for (int stage = 0; stage < kGfxShaderStageCount; ++stage)
    {
        // A stage without a program writes nothing, not even a size, so a reader has to skip it by
        // the null program in the record. A program without parameters writes a size of 0.
        if (programs[stage] == nullptr)
            continue;
        values.clear();
        // The values land right after their 32-bit size: that is where their patches point.
        const uint64_t base = stream.GetMode() == ThreadedStreamBuffer::kModeGrowable ? stream.GetAllocatedSize() + 4u : 0u;
        // With 200 bytes already in a growable stream, base is 204: the size fills bytes 200 to
        // 203 and the values start at 204. Nothing else may be written in between, or the patches
        // would point at the wrong bytes.
        if (parameters[stage] != nullptr)
            parameters[stage]->PrepareValues(values, perDrawSheet, passSheet, patches, base, nullptr);
        const uint32_t size = static_cast<uint32_t>(values.size());
        GfxCommandStream::WriteValue<uint32_t>(stream, size);
        if (size > 0)
        {
            if (void* p = stream.ReserveWrite((size + 3u) & ~3u, 4))
                std::memcpy(p, values.data(), size);
        }
    }
    Submit();
}

void GfxDeviceClient::ForwardShaders(GpuProgram* const programs[kGfxShaderStageCount],
    const GpuProgramParameters* const parameters[kGfxShaderStageCount], const ShaderPropertySheet* perDrawSheet,
    const ShaderPropertySheet* passSheet)
{
    if (m_RealDevice == nullptr)
        return;
    // One buffer per stage, unlike the reused one on the queued route, because all the pointers
    // must stay valid until the single call below.
    dynamic_array<uint8_t> values[kGfxShaderStageCount] = {dynamic_array<uint8_t>(kMemTempAlloc), dynamic_array<uint8_t>(kMemTempAlloc),
        dynamic_array<uint8_t>(kMemTempAlloc), dynamic_array<uint8_t>(kMemTempAlloc), dynamic_array<uint8_t>(kMemTempAlloc),
        dynamic_array<uint8_t>(kMemTempAlloc)};
    const uint8_t* pointers[kGfxShaderStageCount] = {};
    for (int stage = 0; stage < kGfxShaderStageCount; ++stage)
    {
        // A skipped stage keeps its null pointer in the table.
        if (programs[stage] == nullptr || parameters[stage] == nullptr)
            continue;
        parameters[stage]->PrepareValues(values[stage], perDrawSheet, passSheet, nullptr, 0, nullptr);
        pointers[stage] = values[stage].data();
    }
    // Every real device behind a client is threadable.
    static_cast<GfxThreadableDevice*>(m_RealDevice)->SetShadersThreadable(programs, parameters, pointers);
    m_RealDevice->ClearMatrixChanges();
}
