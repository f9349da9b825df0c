// A recording device of the null renderer whose slots that pass application reaches do nothing,
// so that shader benchmarks measure the engine's side of a pass.
#pragma once

#include "Tests/Support/RecordingGfxDevice.h"

class NullSlotsDevice final : public RecordingGfxDevice
{
public:
    NullSlotsDevice() : RecordingGfxDevice(kGfxRendererNull) {}
    void RecordSetPassCall() override {}
    void SetShadersThreadable(GpuProgram* const[kGfxShaderStageCount], const GpuProgramParameters* const[kGfxShaderStageCount],
        const uint8_t* const[kGfxShaderStageCount]) override
    {
    }
    void SetBlendState(const DeviceBlendState*) override {}
    void SetDepthState(const DeviceDepthState*) override {}
    void SetRasterState(const DeviceRasterState*) override {}
    void SetStencilState(const DeviceStencilState*, int) override {}
};
