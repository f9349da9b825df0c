#include "Platform/ManagedRuntime/Corlib/IO/Stream.h"

#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Text/Encoding.h"

MR_DESCRIBE_ENUM(System::IO::SeekOrigin, c)
{
    using O = System::IO::SeekOrigin;
    c.Name(mr::kCorlibImageName, "System.IO", "SeekOrigin").Serializable();
    c.Value("Begin", O::Begin).Value("Current", O::Current).Value("End", O::End);
}

MR_DESCRIBE(System::IO::Stream, c)
{
    c.Name(mr::kCorlibImageName, "System.IO", "Stream").Serializable();
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract;
    c.Implements<System::IDisposable>();
    MR_PROPERTY_GET(c, CanRead);
    MR_PROPERTY_GET(c, CanSeek);
    MR_PROPERTY_GET(c, CanWrite);
    MR_PROPERTY_GET(c, Length);
    MR_PROPERTY(c, Position);
    MR_METHOD(c, Read, mr::Public).Virtual();
    MR_METHOD(c, Write, mr::Public).Virtual();
    MR_METHOD(c, Seek, mr::Public).Virtual();
    MR_METHOD(c, SetLength, mr::Public).Virtual();
    MR_METHOD(c, Flush, mr::Public).Virtual();
    MR_METHOD(c, ReadByte, mr::Public).Virtual();
    MR_METHOD(c, WriteByte, mr::Public).Virtual();
    MR_METHOD_SIG(c, Dispose, mr::Public, void());
    MR_METHOD_SIG(c, Dispose, mr::Protected, void(bool)).Virtual();
    MR_METHOD(c, Close, mr::Public).Virtual();
}

namespace System::IO {

int32_t Stream::ReadByte()
{
    mr::Array<uint8_t> one = mr::Array<uint8_t>::New(1);
    return Read(one, 0, 1) == 0 ? -1 : one[0];
}

void Stream::WriteByte(uint8_t value)
{
    mr::Array<uint8_t> one = mr::Array<uint8_t>::New(1);
    one[0] = value;
    Write(one, 0, 1);
}

void Stream::CheckBufferArguments(mr::Array<uint8_t> buffer, int32_t offset, int32_t count)
{
    if (!buffer)
        mr::Throw(mr::CreateArgumentNullException("buffer"));
    if (offset < 0)
        mr::Throw<ArgumentOutOfRangeException>(mr::String::FromUtf8("offset"), mr::String::FromUtf8("Non-negative number required."));
    if (count < 0)
        mr::Throw<ArgumentOutOfRangeException>(mr::String::FromUtf8("count"), mr::String::FromUtf8("Non-negative number required."));
    if (static_cast<int64_t>(offset) + count > buffer.get_Length())
        mr::Throw<ArgumentException>(mr::String::FromUtf8(
            "Offset and length were out of bounds for the array or count is greater than the number of elements from index to the end of the source collection."));
}

void Stream::ThrowNotSupported(const char* what)
{
    mr::Throw<NotSupportedException>(mr::String::FromUtf8(what));
}

void Stream::CheckSeekOrigin(SeekOrigin origin)
{
    if (static_cast<uint32_t>(origin) > 2)
        mr::Throw<ArgumentException>(mr::String::FromUtf8("Invalid seek origin."), mr::String::FromUtf8("origin"));
}

}  // namespace System::IO
