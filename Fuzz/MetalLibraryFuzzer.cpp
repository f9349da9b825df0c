// Feeds arbitrary shader source to the Metal stand-in's library reader: a source either gives a
// library whose every entry point is found by name, or no library and a described error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/Metal/MTLLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string source(reinterpret_cast<const char*>(data), size);
    NSRef<MTLCompileError> error;
    NSRef<MTLLibrary> library = MTLLibrary::Compile(source, &error);
    if (!library)
    {
        if (!error || error->LocalizedDescription().empty())
            __builtin_trap();
        return 0;
    }
    for (const MTLLibrary::Entry& entry : library->Functions())
    {
        if (entry.type < MTLFunctionTypeVertex || entry.type > MTLFunctionTypeKernel)
            __builtin_trap();
        // Entry-point names are unique within a library, so the found function is this one.
        NSRef<MTLFunction> function = library->NewFunctionWithName(entry.name);
        if (!function || function->Name() != entry.name || function->FunctionType() != entry.type)
            __builtin_trap();
    }
    return 0;
}
