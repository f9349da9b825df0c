// Feeds arbitrary text to the engine's small text parsers: HTML colours and the integer parsers.
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/String.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/StringUtilities.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Started = [] {
        InitializeMemory();
        return true;
    }();
    (void)s_Started;
    const core::string text(reinterpret_cast<const char*>(data), size);
    ColorRGBA32 color;
    if (!ParseHtmlColor(text, color))
    {
        // A refused colour is left opaque white.
        if (color.r != 255 || color.g != 255 || color.b != 255 || color.a != 255)
            __builtin_trap();
    }
    (void)StringToInt(text);
    (void)StringToInt(text.c_str());
    (void)StringToUInt64(text.c_str());
    return 0;
}
