// OndrelEngine.ManagedStreamHelpers: the static methods through which native readers read, seek
// and measure a managed stream. The engine calls them by name with the address where the result
// goes; each checks the address, then the stream, before touching either. Attached threads.
#pragma once

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/IO/Stream.h"

namespace OndrelEngine
{
class ManagedStreamHelpers : public mr::Object
{
    MR_CLASS(ManagedStreamHelpers, mr::Object)
public:
    // ArgumentNullException for null; ArgumentException for a stream that cannot read, then for
    // one that cannot seek.
    static void ValidateLoadFromStream(mr::Ref<System::IO::Stream> stream);
    // Stores the 32-bit count read at `result`.
    static void ManagedStreamRead(mr::Array<uint8_t> buffer, int32_t offset, int32_t count, mr::Ref<System::IO::Stream> stream,
        mr::IntPtr result);
    // Stores the 64-bit new position at `result`.
    static void ManagedStreamSeek(int64_t offset, uint32_t origin, mr::Ref<System::IO::Stream> stream, mr::IntPtr result);
    // Stores the 64-bit length at `result`.
    static void ManagedStreamLength(mr::Ref<System::IO::Stream> stream, mr::IntPtr result);
};
} // namespace OndrelEngine
