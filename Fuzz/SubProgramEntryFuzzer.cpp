// Reads arbitrary bytes as one sub-program data entry of a shader's program data (as the entry
// reader meets them in asset files). A record comes back whole or not at all, and nothing it holds
// is larger than the bytes it came from. The keyword table the entry's keywords join is started once.
#include <cstddef>
#include <cstdint>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Runtime/Shaders/SubProgramEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartShaderFuzzing();
    const uint8_t* end = data + size;
    const int type = GetSubProgramEntryType(data, end);
    std::unique_ptr<SerializedSubProgram> record = ParseSubProgramEntry(data, end);
    if (record != nullptr)
    {
        if (record->m_GpuProgramType != type || record->m_ProgramCode.size() > size)
            __builtin_trap();
        size_t names = 0;
        for (const TextureParameter& t : record->m_TextureParams)
            names += t.m_Name.size() + 8;
        for (const ConstantBuffer& b : record->m_ConstantBuffers)
            names += b.m_Name.size() + 8;
        if (names > size)
            __builtin_trap();
    }
    core::string text;
    const uint8_t* cursor = data;
    if (ReadEntryString(cursor, end, text) && (cursor > end || text.size() + 4 > size))
        __builtin_trap();
    return 0;
}
