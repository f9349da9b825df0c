/*
 * Supplies the defaults a backend inherits: main-thread shader binding is refused with a logged
 * error, and the two added slots are empty.
 */
#include "Runtime/GfxDevice/GfxThreadableDevice.h"

#include "Runtime/Logging/LogAssert.h"

void GfxThreadableDevice::SetShadersMainThread(GpuProgram* const[kGfxShaderStageCount], const GpuProgramParameters* const[kGfxShaderStageCount],
    const ShaderPropertySheet*, const ShaderPropertySheet*)
{
    ErrorString("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}

void GfxThreadableDevice::OnDeviceCreated(bool)
{
}

// A backend that does not override this binds nothing and logs nothing.
void GfxThreadableDevice::SetShadersThreadable(GpuProgram* const[kGfxShaderStageCount], const GpuProgramParameters* const[kGfxShaderStageCount],
    const uint8_t* const[kGfxShaderStageCount])
{
}
