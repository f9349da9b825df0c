// The base of the real (backend) devices: a device that can run on the render thread behind
// the device client. It adds two slots after GfxDevice's 263 and refuses the main-thread shader
// binding, which the client replaces by SetShadersThreadable. Owner thread only.
#pragma once

#include "Runtime/GfxDevice/GfxDevice.h"

class GfxThreadableDevice : public GfxDevice
{
public:
    explicit GfxThreadableDevice(int renderer) : GfxDevice(renderer) {}

    // Logs an error and binds nothing: a threadable device binds through SetShadersThreadable.
    void SetShadersMainThread(GpuProgram* const programs[kGfxShaderStageCount],
        const GpuProgramParameters* const parameters[kGfxShaderStageCount], const ShaderPropertySheet* perDrawSheet = nullptr,
        const ShaderPropertySheet* passSheet = nullptr) override;

    // ---- slots 263 and 264 ----
    // Called once after creation, between the client's Acquire and ReleaseThreadOwnership.
    virtual void OnDeviceCreated(bool isThreaded);
    virtual void SetShadersThreadable(GpuProgram* const programs[kGfxShaderStageCount],
        const GpuProgramParameters* const parameters[kGfxShaderStageCount], const uint8_t* const parameterValues[kGfxShaderStageCount]);
    // ---- end of the slot table ----
};
