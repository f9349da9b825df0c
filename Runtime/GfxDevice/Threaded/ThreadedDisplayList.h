// A recorded piece of the device command stream, executed again and again. The places of the
// recorded bytes that hold shader values are patches: each call evaluates them from the property
// sheet it is given and from the client's built-in values, and the bytes are patched in place
// before they are replayed (on the render thread when the client writes to it, else at once on
// the calling thread). Reference-counted: every call made while the client writes to the render
// thread holds a reference until the render thread has replayed it; lists called while another
// was recorded are kept by that one until it goes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/ShaderValueLookup.h"
#include "Runtime/Threads/ThreadSharedObject.h"

class GfxDeviceClient;
class BuiltinShaderParamValues;
class ShaderPropertySheet;
struct ClientDeviceRecordingContext;

class GfxDisplayList : public ThreadSharedObject<GfxDisplayList>
{
public:
    explicit GfxDisplayList(MemLabelId label) : ThreadSharedObject(label) {}
    // Public for the release that frees it; callers drop references, never delete.
    ~GfxDisplayList() override = default;
    virtual void Call(const ShaderPropertySheet* properties) = 0;
};

class ThreadedDisplayList final : public GfxDisplayList
{
public:
    // Copies the recorded bytes (ending with the end-of-list command) and what the recording
    // context carried; takes over the references of the lists called during the recording.
    ThreadedDisplayList(GfxDeviceClient& client, const void* bytes, size_t size, ClientDeviceRecordingContext& context);
    ~ThreadedDisplayList() override;

    void Call(const ShaderPropertySheet* properties) override;

    // The five value blocks of a call, in order: floats, vectors, matrices (their element
    // totals), texture bindings and 32-bit values (one per patch).
    size_t GetPatchValuesSize() const;
    // Evaluates every patch into `destination` (GetPatchValuesSize bytes). Calling thread.
    void WritePatchValues(uint8_t* destination, const ShaderPropertySheet* properties, const BuiltinShaderParamValues& builtins) const;
    // Copies the values written by WritePatchValues to their places in the recorded bytes.
    // The thread that replays the list.
    void ApplyPatchValues(const uint8_t* values);

    const uint8_t* GetData() const { return m_Data.data(); }
    size_t GetDataSize() const { return m_Data.size(); }
    const GfxPatchInfo& GetPatchInfo() const { return m_PatchInfo; }
    bool GetShadersSet() const { return m_ShadersSet; }
    const bool* GetActiveStages() const { return m_ActiveStages; }
    uint32_t GetStencilRefBits() const { return m_StencilRefBits; }
    size_t GetCalledListCount() const { return m_CalledLists.size(); }

private:
    GfxDeviceClient& m_Client;
    dynamic_array<uint8_t> m_Data;
    GfxPatchInfo m_PatchInfo;
    // Per texture patch: the unit and sampler its binding had at recording.
    dynamic_array<ShaderTextureBinding> m_TextureTemplates;
    dynamic_array<ThreadedDisplayList*> m_CalledLists;
    bool m_ShadersSet = false;
    bool m_ActiveStages[6] = {};
    uint32_t m_StencilRefBits = 0;
};
