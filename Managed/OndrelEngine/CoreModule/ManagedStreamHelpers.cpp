// OndrelEngine.ManagedStreamHelpers' checks and calls, and its description.
#include "Managed/OndrelEngine/CoreModule/ManagedStreamHelpers.h"

#include <cstring>

#include "Platform/ManagedRuntime/Corlib/Exceptions.h"

namespace OndrelEngine
{
namespace
{
// Checks a managed stream, runs one operation on it and leaves the outcome in memory that the
// caller names by address. The three operations keep the same order: address check, stream check,
// stream call, copy of the value. A failure in any of the first three steps throws, so the result
// address is written only after the stream call has succeeded.
constexpr const char* kStreamParameter = "stream";
constexpr const char* kResultParameter = "result";

void CheckStreamResultAddress(mr::IntPtr result)
{
    if (result.m_Value == 0)
        mr::Throw<System::ArgumentException>(mr::String::FromUtf8("Return value cannot be null."), mr::String::FromUtf8(kResultParameter));
}

// T fixes how many bytes are written, so the caller must provide that much room: 4 for a read, 8
// for a seek or a length.
template <class T>
void StoreStreamResult(mr::IntPtr result, T value)
{
    // A byte copy works at any alignment, which a store through a typed pointer would not.
    std::memcpy(reinterpret_cast<void*>(result.m_Value), &value, sizeof(value));
}
} // namespace

void ManagedStreamHelpers::ValidateLoadFromStream(mr::Ref<System::IO::Stream> stream)
{
    // Null has to be ruled out first because the later checks call through the reference.
    // ArgumentNullException takes the parameter name before the message, while ArgumentException
    // takes the message first.
    if (stream.ObjectStart() == nullptr)
        mr::Throw<System::ArgumentNullException>(mr::String::FromUtf8(kStreamParameter), mr::String::FromUtf8("Stream cannot be null."));
    if (!stream->get_CanRead())
        mr::Throw<System::ArgumentException>(mr::String::FromUtf8("Stream does not support reading."), mr::String::FromUtf8(kStreamParameter));
    if (!stream->get_CanSeek())
        mr::Throw<System::ArgumentException>(mr::String::FromUtf8("Stream does not support seeking."), mr::String::FromUtf8(kStreamParameter));
}

void ManagedStreamHelpers::ManagedStreamRead(mr::Array<uint8_t> buffer, int32_t offset, int32_t count, mr::Ref<System::IO::Stream> stream,
    mr::IntPtr result)
{
    CheckStreamResultAddress(result);
    ValidateLoadFromStream(stream);
    // The count may be smaller than requested, and by the .NET stream contract 0 means the end, so
    // native readers must use the stored value.
    StoreStreamResult<int32_t>(result, stream->Read(buffer, offset, count));
}

void ManagedStreamHelpers::ManagedStreamSeek(int64_t offset, uint32_t origin, mr::Ref<System::IO::Stream> stream, mr::IntPtr result)
{
    CheckStreamResultAddress(result);
    ValidateLoadFromStream(stream);
    // The origin number is carried over unchanged, so callers must use SeekOrigin's numbering: 0
    // begin, 1 current, 2 end.
    StoreStreamResult<int64_t>(result, stream->Seek(offset, static_cast<System::IO::SeekOrigin>(origin)));
}

void ManagedStreamHelpers::ManagedStreamLength(mr::Ref<System::IO::Stream> stream, mr::IntPtr result)
{
    CheckStreamResultAddress(result);
    ValidateLoadFromStream(stream);
    StoreStreamResult<int64_t>(result, stream->get_Length());
}
} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::ManagedStreamHelpers, c)
{
    using OndrelEngine::ManagedStreamHelpers;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "ManagedStreamHelpers");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_METHOD(c, ValidateLoadFromStream, mr::Internal);
    MR_STATIC_METHOD(c, ManagedStreamRead, mr::Internal);
    MR_STATIC_METHOD(c, ManagedStreamSeek, mr::Internal);
    MR_STATIC_METHOD(c, ManagedStreamLength, mr::Internal);
}
