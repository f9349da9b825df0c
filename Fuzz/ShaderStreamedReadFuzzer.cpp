// Reads arbitrary bytes as a stored Shader object (asset name, parsed form, the program-data
// table and blob, dependencies, the baked flag) with the streamed reader, then uses it as a load
// would: the running platform's slice is unpacked during the read, every program-data entry is
// looked up, and the runtime form is built and resolved on a recording device.
// Input: byte 0 picks the renderer kind (bits 0-1: ES 2, ES 3, Metal, none) and the block size
// (bit 2: 16, else 256); the rest is the object's bytes.
#include <cstddef>
#include <cstdint>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
class FuzzProgram final : public GpuProgram
{
};

// Programs that need no GPU; parameters freed as a real device frees them.
class FuzzShaderDevice final : public RecordingGfxDevice
{
public:
    void UseRenderer(int renderer)
    {
        SetRenderer(renderer);
        RecordingGfxDevice::ApplyCapsProfile(GetGraphicsCaps(), renderer);
    }
    GpuProgram* CreateGpuProgram(int, const dynamic_array<uint8_t>&, GpuProgramCreateInfo&) override
    {
        return ONDREL_NEW(FuzzProgram, kMemShader)();
    }
    void DestroyGpuProgramParameters(GpuProgramParameters* parameters) override { ONDREL_DELETE(parameters, kMemShader); }
};

FuzzShaderDevice& StartDevice()
{
    static FuzzShaderDevice* s_Device = [] {
        InitializeRuntime();
        InitializeEngine();
        FuzzShaderDevice* device = ONDREL_NEW(FuzzShaderDevice, kMemGfxDevice)();
        SetGfxDevice(device);
        return device;
    }();
    return *s_Device;
}

void UseShader(Shader& shader)
{
    const uint8_t* entry = nullptr;
    uint32_t length = 0;
    for (uint32_t index = 0; index < 70 && shader.GetProgramDataBlob(index, entry, length); ++index)
    {
    }
    shader.BuildIfNeeded();
    shader.ResolveRuntimeShader();
    int passIndex = 0;
    (void)shader.GetShadowCasterPass(0, passIndex);
    (void)shader.GetSubShaderWithTagValue(GetShaderTagID("RenderType"), GetShaderTagID("Opaque"));
    if (const RuntimeShader* form = shader.GetRuntimeShaderConst())
        (void)form->GetSubShaderCount();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    FuzzShaderDevice& device = StartDevice();
    if (size < 1)
        return 0;
    const int kRenderers[4] = {kGfxRendererOpenGLES20, kGfxRendererOpenGLES3x, kGfxRendererMetal, kGfxRendererNull};
    device.UseRenderer(kRenderers[data[0] & 3]);
    const size_t blockSize = (data[0] & 4) != 0 ? 16 : 256;
    const uint8_t* bytes = data + 1;
    const size_t length = size - 1;

    FuzzBlocks copy(bytes, length, blockSize);
    MemoryCacherReadBlocks cacher(copy.blocks.data(), length, blockSize);
    BinaryReadTransfer transfer;
    transfer.SetupRead(0).InitRead(cacher, 0, length);
    Shader* shader = ONDREL_NEW(Shader, kMemShader)(kMemShader);
    shader->TransferRead(transfer);
    transfer.GetCache().End();
    UseShader(*shader);
    ONDREL_DELETE(shader, kMemShader);
    device.ClearCalls();
    return 0;
}
