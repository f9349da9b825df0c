// GraphicsHelper: the parameter blocks a threadable device binds programs with. Pass application
// prepares them on the thread that applies the pass (the main thread or a render-loop job thread)
// and hands them to GfxThreadableDevice::SetShadersThreadable right away.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GpuProgram;
class GpuProgramParameters;
class ShaderPropertySheet;
class SubProgram;

/// Per stage the GPU program, its parameter description and its values (null and 0 for a stage
/// without a program); the values live in `storage`, valid while the record lives and is unchanged.
struct ShaderParameterBlocks
{
    GpuProgram* programs[kGfxShaderStageCount] = {};
    const GpuProgramParameters* parameters[kGfxShaderStageCount] = {};
    const uint8_t* values[kGfxShaderStageCount] = {};
    uint32_t sizes[kGfxShaderStageCount] = {};
    dynamic_array<uint8_t> storage{kMemTempAlloc};
};

namespace GraphicsHelper
{
/// Fills the blocks of the six sub-programs (any may be null) with the values their parameters
/// read from the per-draw sheet, then the pass context's sheet, then the globals and built-ins.
/// The record may be reused: its storage keeps its room.
void PrepareShaderParameters(ShaderParameterBlocks& out, SubProgram* const subPrograms[kGfxShaderStageCount],
    const ShaderPropertySheet* perDrawSheet, const ShaderPropertySheet* passSheet);
} // namespace GraphicsHelper
