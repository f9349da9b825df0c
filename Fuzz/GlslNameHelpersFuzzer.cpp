// Reflected GLSL names and combined sources come from shader data: the stage splitter and the
// struct-array name reader must take any text. The first byte picks the stage name; the rest is
// the source, also read as one uniform name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/GfxDevice/GpuProgramParameters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kStages[] = {"VERTEX", "FRAGMENT", "GEOMETRY", "HULL", "DOMAIN", ""};
    if (size == 0)
        return 0;
    const char* stage = kStages[data[0] % 6];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    core::string source(text.c_str(), text.size());
    core::string rest;
    core::string block = ExtractDefineBlock(stage, source, &rest);
    if (block.size() + rest.size() > source.size())
        __builtin_trap(); // both parts are taken from the source without overlap
    const std::string name(text.c_str()); // up to the first NUL, as a C name
    core::string structName, memberName, error;
    int index = 0;
    SplitStructArrayMemberName(name.c_str(), structName, memberName, index, error);
    bool endsInZero = false;
    IsArrayUniformName(name.c_str(), name.size(), static_cast<int>(size), endsInZero);
    return 0;
}
