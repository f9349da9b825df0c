// What the instancing tests share: a device of a renderer kind as the main device with the
// instancing caps computed for it (put back afterwards), parameter records built by hand, and a
// recording device that also keeps the constant-buffer, draw and property-sheet calls.
#pragma once

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Instancing/InstancedDrawing.h"
#include "Runtime/GfxDevice/Instancing/InstancingLayout.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/Shaders/ShaderPropertySheetTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"

// Records the instancing-related device calls; uploaded buffer bytes are kept per update.
class InstancingRecordingDevice : public RecordingGfxDevice
{
public:
    explicit InstancingRecordingDevice(int renderer) : RecordingGfxDevice(renderer) {}

    // One SetConstantBuffers call.
    struct Bind
    {
        std::vector<ConstantBufferKey> oldKeys, newKeys;
        int instanceCount;
    };
    struct Draw
    {
        DrawBuffersRange range;
        float baseInstanceID;
    };
    std::vector<Bind> binds;
    // One inner vector per allocation call, holding the requested size of each buffer.
    std::vector<std::vector<uint64_t>> allocations;
    // Indexed by update call, then by buffer, then by byte.
    std::vector<std::vector<std::vector<uint8_t>>> uploads;
    std::vector<Draw> draws;
    // Taken from the most recently applied property sheet, and -1 if there was none or it did not
    // hold the value.
    float lastBaseInstanceID = -1.0f;

    void SetConstantBuffers(const ConstantBufferKey* oldKeys, const ConstantBufferKey* newKeys, int count, int instanceCount) override
    {
        Bind bind;
        // A null key array is recorded as an empty vector, so a test can tell it from a list of
        // keys.
        if (oldKeys != nullptr)
            bind.oldKeys.assign(oldKeys, oldKeys + count);
        if (newKeys != nullptr)
            bind.newKeys.assign(newKeys, newKeys + count);
        bind.instanceCount = instanceCount;
        binds.push_back(bind);
    }
    void AllocateConstantBufferData(void** outData, const ConstantBufferKey* keys, const uint64_t* sizes, int count) override
    {
        allocations.emplace_back(sizes, sizes + count);
        // The base class has to run first because it supplies the pointers that are filled below.
        // The call names GfxDevice directly and so bypasses RecordingGfxDevice.
        GfxDevice::AllocateConstantBufferData(outData, keys, sizes, count);
        // Known bytes, so that what the fill leaves alone shows.
        for (int i = 0; i < count; ++i)
            if (outData[i] != nullptr)
                std::memset(outData[i], 0xCD, static_cast<size_t>(sizes[i]));
    }
    void UpdateConstantBuffers(JobFence& fence, void* const* data, const ConstantBufferKey* keys, const uint64_t* sizes, int count) override
    {
        // Jobs may still be writing the data. Copying before the fence completes could record
        // half-filled buffers.
        SyncFence(fence);
        std::vector<std::vector<uint8_t>> copies;
        for (int i = 0; i < count; ++i)
        {
            const uint8_t* bytes = static_cast<const uint8_t*>(data[i]);
            copies.emplace_back(bytes, bytes + sizes[i]);
        }
        // The bytes are copied before the call is passed on, so the record does not depend on what
        // the base class does with the data.
        uploads.push_back(copies);
        GfxDevice::UpdateConstantBuffers(fence, data, keys, sizes, count);
    }
    void ApplyShaderProperties(const ShaderPropertySheet& properties) override
    {
        // The value is replaced on each call, so a sheet without it resets the record to -1
        // instead of keeping an old ID.
        const int index = properties.FindPropertyIndex(GetBaseInstanceIDName(), kShaderPropFloat);
        lastBaseInstanceID = index >= 0 ? properties.GetFloat(index) : -1.0f;
        RecordingGfxDevice::ApplyShaderProperties(properties);
    }
    void DrawBuffers(GfxBuffer*, int, const VertexStreamSource*, int, const DrawBuffersRange* ranges, int rangeCount, void*, uint32_t) override
    {
        // Adds one record per range, each with the ID that is current at that moment, so
        // properties have to be applied before the draw they belong to. Nothing is passed on to
        // the base class.
        for (int i = 0; i < rangeCount; ++i)
            draws.push_back(Draw{ranges[i], lastBaseInstanceID});
    }
};

// The device as the main device, a job system, and the instancing caps computed for the renderer.
class ScopedInstancingDevice
{
public:
    ScopedInstancingDevice(int renderer, int maxConstantBufferSize, bool instancing = true) : device(renderer)
    {
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
        // The job system is created only if there is none, and only the scope that created it
        // shuts it down. A scope opened inside another leaves the outer one's jobs running.
        m_OwnJobs = GetJobQueue() == nullptr;
        if (m_OwnJobs)
            CreateJobSystem();
        GraphicsCaps& caps = GetGraphicsCaps();
        // The old values have to be read before the assignments below overwrite them.
        m_SavedInstancing = caps.hasInstancing;
        m_SavedMax = caps.maxConstantBufferSize;
        caps.hasInstancing = instancing;
        caps.maxConstantBufferSize = maxConstantBufferSize;
        m_Saved = SetGfxDevice(&device);
        // Comes last because the computation depends on the caps fields and on the main device set
        // just above.
        UpdateInstancingCaps();
    }
    ~ScopedInstancingDevice()
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasInstancing = m_SavedInstancing;
        caps.maxConstantBufferSize = m_SavedMax;
        SetGfxDevice(m_Saved);
        // The derived instancing caps are not saved. They are computed again here, which is
        // correct only once the old fields and device are back.
        UpdateInstancingCaps();
        if (m_OwnJobs)
        {
            ShutdownJobSystem();
            DestroyJobSystem();
        }
    }
    ScopedInstancingDevice(const ScopedInstancingDevice&) = delete;
    ScopedInstancingDevice& operator=(const ScopedInstancingDevice&) = delete;

    // Members are destroyed after the destructor body, so this device is no longer the main device
    // when it goes away.
    InstancingRecordingDevice device;

private:
    GfxDevice* m_Saved = nullptr;
    bool m_SavedInstancing = false;
    int m_SavedMax = 0;
    bool m_OwnJobs = false;
};

// Hand-built parameter records with instancing constant buffers.
struct InstancingProgram
{
    GpuProgramParameters params;

    // Returns an index because a later push_back may move the buffers and leave a reference
    // dangling. The index is what AddStruct and AddValue take.
    int AddBuffer(const char* name, int size, int kind = kConstantBufferInstancing)
    {
        dynamic_array<GpuConstantBuffer>& buffers = params.GetConstantBuffers();
        buffers.push_back(GpuConstantBuffer());
        buffers.back().name = SheetTestName(name);
        buffers.back().size = size;
        buffers.back().kind = kind;
        return static_cast<int>(buffers.size() - 1);
    }
    int AddStruct(int buffer, const char* name, int index, int structSize, int arraySize)
    {
        GpuConstantBuffer& cb = params.GetConstantBuffers()[buffer];
        cb.structParams.push_back(GpuStructParameter());
        GpuStructParameter& s = cb.structParams.back();
        s.name = SheetTestName(name);
        // The byte offset at which the struct array starts in the buffer; member offsets count
        // from here.
        s.index = index;
        s.structSize = structSize;
        s.arraySize = arraySize;
        return static_cast<int>(cb.structParams.size() - 1);
    }
    // A value of `rows` x `columns` (matrix flag for 4 rows) at `offset`; `structIndex` -1 for a plain member.
    void AddValue(int buffer, const char* name, int offset, int arraySize, int rows, int columns, int structIndex = -1, int dataType = 0)
    {
        // The matrix flag depends on the row count alone, so a value of 1 x 4 stays a vector.
        const int64_t flags = rows == 4 ? static_cast<int64_t>(kGpuParamStructFlagMatrix) : 0;
        // The struct index shares one 64-bit value with the flag. Going through uint32_t turns -1
        // into 0xFFFFFFFF with the upper 32 bits clear; a direct conversion would set all 64 bits.
        params.AddValueParam(name, offset, arraySize, dataType, rows, columns, buffer,
            static_cast<int64_t>(static_cast<uint32_t>(structIndex)) | flags, nullptr);
    }
};

inline InstancingLayout BuildLayout(const GpuProgramParameters* a, const GpuProgramParameters* b = nullptr,
    const GpuProgramParameters* c = nullptr)
{
    // The arguments keep their order as stages, and unused stages are null.
    const GpuProgramParameters* stages[InstancingLayout::kStageCount] = {a, b, c, nullptr, nullptr, nullptr};
    InstancingLayout layout;
    layout.BuildFromPrograms(stages);
    return layout;
}
