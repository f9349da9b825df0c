// Parses arbitrary text as a version, a hexadecimal string and a placeholder pattern.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/Console/Console.h"
#include "Runtime/Utilities/EngineVersion.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/StringUtilities.h"

namespace
{
int Quiet(int, const char*, va_list)
{
    return 0;
}
}

// No result is checked, so an input fails only by crashing, hanging or tripping a sanitizer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&Quiet);
    // The copy adds the terminating zero that the raw input lacks; the calls below get a C string,
    // so the bytes "4\0x" reach them as "4".
    const std::string text(reinterpret_cast<const char*>(data), size);
    EngineVersion version;
    version.Parse(text.c_str());
    uint8_t bytes[16];
    HexStringToBytes(text.c_str(), sizeof(bytes), bytes);
    FormatWithPlaceholders(text.c_str(), "a", "bb", nullptr);
    int consumed = 0;
    StringToFloat(text.c_str(), &consumed);
    return 0;
}
