/*
 * Holds one string in a function-local static, built on first use, and returns it by value.
 */
#include "Runtime/Utilities/SystemCopyBuffer.h"

namespace
{
core::string& CopyBuffer()
{
    static core::string buffer(kMemString);
    return buffer;
}
}

core::string GetSystemCopyBuffer()
{
    return core::string(CopyBuffer(), kMemString);
}

void SetSystemCopyBuffer(const core::string& text)
{
    CopyBuffer().assign(text.c_str(), text.size());
}
