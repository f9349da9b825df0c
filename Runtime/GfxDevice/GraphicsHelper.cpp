/*
 * Gathers each stage's program, parameter description and packed values for binding. All stages
 * share one storage buffer: a first loop appends each stage's values and notes their offset and
 * size, and a second turns the offsets into pointers. Refilling a record invalidates the value
 * pointers of its earlier fill.
 */
#include "Runtime/GfxDevice/GraphicsHelper.h"

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/SubProgram.h"

namespace GraphicsHelper
{
void PrepareShaderParameters(ShaderParameterBlocks& out, SubProgram* const subPrograms[kGfxShaderStageCount],
    const ShaderPropertySheet* perDrawSheet, const ShaderPropertySheet* passSheet)
{
    out.storage.clear();
    size_t offsets[kGfxShaderStageCount] = {};
    for (int stage = 0; stage < kGfxShaderStageCount; ++stage)
    {
        SubProgram* subProgram = subPrograms[stage];
        out.programs[stage] = subProgram != nullptr ? subProgram->GetGpuProgram() : nullptr;
        out.parameters[stage] = subProgram != nullptr ? &subProgram->GetParameters() : nullptr;
        out.values[stage] = nullptr;
        out.sizes[stage] = 0;
        offsets[stage] = out.storage.size();
        if (out.programs[stage] == nullptr || out.parameters[stage] == nullptr)
            continue;
        // With no patch list, the values are read once, here; later changes to the sheets do not
        // reach the storage.
        out.parameters[stage]->PrepareValues(out.storage, perDrawSheet, passSheet, nullptr, 0, nullptr);
        out.sizes[stage] = static_cast<uint32_t>(out.storage.size() - offsets[stage]);
    }
    // The storage may have moved while it grew: the pointers are taken at the end.
    for (int stage = 0; stage < kGfxShaderStageCount; ++stage)
        if (out.programs[stage] != nullptr && out.parameters[stage] != nullptr)
            out.values[stage] = out.storage.data() + offsets[stage];
}
} // namespace GraphicsHelper
