// The device the shader benchmarks build on: an ES 3 device whose program creation does nothing
// and whose state objects all exist already (a real device finds a described state in its
// cache); parameters are freed as a real device frees them.
#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace ShaderBench
{
class BenchProgram final : public GpuProgram
{
};

class BenchDevice final : public RecordingGfxDevice
{
public:
    BenchDevice() : RecordingGfxDevice(kGfxRendererOpenGLES3x) {}
    DeviceBlendState* CreateBlendState(const GfxBlendState&) override { return reinterpret_cast<DeviceBlendState*>(&m_States[0]); }
    DeviceDepthState* CreateDepthState(const GfxDepthState&) override { return reinterpret_cast<DeviceDepthState*>(&m_States[1]); }
    DeviceStencilState* CreateStencilState(const GfxStencilState&) override { return reinterpret_cast<DeviceStencilState*>(&m_States[2]); }
    DeviceRasterState* CreateRasterState(const GfxRasterState&) override { return reinterpret_cast<DeviceRasterState*>(&m_States[3]); }
    GpuProgram* CreateGpuProgram(int, const dynamic_array<uint8_t>&, GpuProgramCreateInfo&) override
    {
        return ONDREL_NEW(BenchProgram, kMemShader)();
    }
    void DestroyGpuProgramParameters(GpuProgramParameters* parameters) override { ONDREL_DELETE(parameters, kMemShader); }

private:
    uint64_t m_States[4] = {};
};
} // namespace ShaderBench
