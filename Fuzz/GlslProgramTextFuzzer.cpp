// GLSL program texts come from shader data: the stage split, the marker and clip-distance scans,
// the attribute scan and the fragment preparation must take any bytes (compilation is not run).
// The first byte picks the flags of the preparation; the rest is the program text, read within
// its length.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    std::string stages[kGlslStageSlotCount];
    SplitGlslStagesGLES(reinterpret_cast<const char*>(data + 1), size - 1, stages);
    for (const std::string& stage : stages)
        if (stage.size() > size)
            __builtin_trap(); // a stage is the common text and one section, never more than the input
    ParseClipDistanceMaskGLES(stages[kGlslStageVertex]);
    const GlslAttributeBindingsGLES attributes = FindVertexAttributesGLES(stages[kGlslStageVertex], (flags >> 2) & 15);
    if (attributes.count > 15)
        __builtin_trap();
    const std::string fragment = PrepareFragmentTextGLES(stages[kGlslStageFragment], (flags & 1) != 0, (flags & 2) != 0);
    if (fragment.size() < stages[kGlslStageFragment].size())
        __builtin_trap(); // preparation only inserts
    RemoveExternalImageExtensionGLES(stages[kGlslStageVertex]);
    return 0;
}
