#include "Runtime/GfxDevice/GpuProgram.h"

GpuProgram* CreateGpuProgramForType(int, const dynamic_array<uint8_t>&, GpuProgramCreateInfo&)
{
    // The backends register the program types they build; without one nothing is built.
    return nullptr;
}
