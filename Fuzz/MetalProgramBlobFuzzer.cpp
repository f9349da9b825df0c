// Program blobs come from shader data: {u32 source offset, entry name and its zero, source}. Any
// bytes give a program (possibly empty and not supported); a supported one names an entry point
// that lies inside the blob and has its source.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/GfxDevice/Metal/MetalGpuProgram.h"
#include "Runtime/Memory/MemoryManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    dynamic_array<uint8_t> blob;
    blob.resize_uninitialized(size);
    if (size != 0)
        std::memcpy(blob.data(), data, size);
    GpuProgramCreateInfo info;
    const int type = size != 0 && (data[size - 1] & 1) != 0 ? kGpuProgramMetalVertex : kGpuProgramMetalFragment;
    auto* program = static_cast<GpuProgramMetal*>(CreateGpuProgramMetal(type, blob, info));
    if (program == nullptr)
        __builtin_trap();
    if (program->IsSupported() && size != 0)
    {
        if (program->GetEntryName().size() + 5 > size || program->GetSource().size() >= size)
            __builtin_trap();
        if (program->GetFunction(kNoRemapKey) == nullptr)
            __builtin_trap(); // supported means the default function exists
    }
    ONDREL_DELETE(program, kMemNewDelete);
    return 0;
}
