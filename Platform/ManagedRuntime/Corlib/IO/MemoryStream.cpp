/*
 * Keeps a stream's bytes in one managed array, either allocated here and replaced by a larger one
 * as needed, or supplied by the caller and fixed in size. The length never exceeds the capacity,
 * but the position may lie beyond the length after a seek. Writes go through GrowTo, which checks
 * the limit, enlarges the array through EnsureCapacity and set_Capacity, and fills any gap; only
 * WriteByte has a shortcut around it. Offsets are added in 64 bits and checked before they are
 * narrowed to the 32-bit fields.
 */
#include "Platform/ManagedRuntime/Corlib/IO/MemoryStream.h"

#include "Platform/ManagedRuntime/ClassBuilder.h"

#include <algorithm>
#include <cstring>

MR_DESCRIBE(System::IO::MemoryStream, c)
{
    c.Name(mr::kCorlibImageName, "System.IO", "MemoryStream").Serializable();
    MR_FIELD(c, _buffer, mr::Private);
    MR_FIELD(c, _position, mr::Private);
    MR_FIELD(c, _length, mr::Private);
    MR_FIELD(c, _capacity, mr::Private);
    MR_FIELD(c, _expandable, mr::Private);
    MR_FIELD(c, _writable, mr::Private);
    MR_FIELD(c, _exposable, mr::Private);
    MR_FIELD(c, _isOpen, mr::Private);
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(int32_t));
    MR_CTOR_SIG(c, ctor, void(mr::Array<uint8_t>));
    MR_CTOR_SIG(c, ctor, void(mr::Array<uint8_t>, bool));
    MR_PROPERTY(c, Capacity);
    MR_METHOD(c, ToArray, mr::Public).Virtual();
    MR_METHOD(c, GetBuffer, mr::Public).Virtual();
    MR_METHOD(c, WriteTo, mr::Public).Virtual();
}

namespace {

constexpr int64_t kMemoryStreamMaxLength = 0x7FFFFFFF;

[[noreturn]] void ThrowMemoryStreamTooLong()
{
    mr::Throw<System::IO::IOException>(mr::String::FromUtf8("Stream was too long."));
}

}  // namespace

namespace System::IO {

void MemoryStream::ctor()
{
    ctor(0);
}

void MemoryStream::ctor(int32_t capacity)
{
    Base::ctor();
    if (capacity < 0)
        mr::Throw<ArgumentOutOfRangeException>(mr::String::FromUtf8("capacity"), mr::String::FromUtf8("Capacity must be positive."));
    _buffer = mr::Array<uint8_t>::New(capacity);
    _capacity = capacity;
    _expandable = _writable = _exposable = _isOpen = true;
}

void MemoryStream::ctor(mr::Array<uint8_t> buffer)
{
    ctor(buffer, true);
}

void MemoryStream::ctor(mr::Array<uint8_t> buffer, bool writable)
{
    Base::ctor();
    if (!buffer)
        mr::Throw(mr::CreateArgumentNullException("buffer"));
    // The caller's array is used directly, so writes show up in it. _expandable and _exposable are
    // not assigned: the fixed size and the refusal in GetBuffer rely on a new object starting out
    // zeroed.
    _buffer = buffer;
    _length = _capacity = buffer.get_Length();
    _writable = writable;
    _isOpen = true;
}

void MemoryStream::CheckOpen()
{
    if (!_isOpen)
        mr::ThrowObjectDisposed(nullptr, "Cannot access a closed Stream.");
}

int64_t MemoryStream::get_Length()
{
    CheckOpen();
    return _length;
}

int64_t MemoryStream::get_Position()
{
    CheckOpen();
    return _position;
}

void MemoryStream::set_Position(int64_t value)
{
    CheckOpen();
    if (value < 0)
        mr::Throw<ArgumentOutOfRangeException>(mr::String::FromUtf8("value"), mr::String::FromUtf8("Non-negative number required."));
    if (value > kMemoryStreamMaxLength)
        ThrowMemoryStreamTooLong();
    _position = static_cast<int32_t>(value);
}

int32_t MemoryStream::Read(mr::Array<uint8_t> buffer, int32_t offset, int32_t count)
{
    CheckBufferArguments(buffer, offset, count);
    CheckOpen();
    // With length 10 and position 8, a request for 5 bytes yields 2. At position 12 the difference
    // is -2, which the outer max turns into 0, so the position stays put.
    int32_t n = std::max(0, std::min(count, _length - _position));
    // memmove, because the caller may pass the very array that backs this stream.
    if (n > 0)
        std::memmove(buffer.Data() + offset, _buffer.Data() + _position, static_cast<size_t>(n));
    _position += n;
    return n;
}

int32_t MemoryStream::ReadByte()
{
    CheckOpen();
    if (_position >= _length)
        return -1;
    return _buffer.Data()[_position++];
}

void MemoryStream::EnsureCapacity(int64_t needed)
{
    if (needed <= _capacity)
        return;
    if (!_expandable)
        ThrowNotSupported("Memory stream is not expandable.");
    // Doubling keeps the number of copies low when writes are small: capacity 0 needing 1 byte
    // grows to 256, and 256 needing 257 grows to 512. The product is taken in 64 bits, then capped
    // at the longest length allowed.
    int64_t grown = std::max<int64_t>({needed, static_cast<int64_t>(_capacity) * 2, 256});
    grown = std::min<int64_t>(grown, kMemoryStreamMaxLength);
    set_Capacity(static_cast<int32_t>(grown));
}

// Makes room for a write that ends at end, and must run while _position still marks where that
// write starts. With length 4 and position 10, a 3-byte write passes 13: bytes 4 to 9 are zeroed
// and the length becomes 13. An end within the present length changes nothing.
void MemoryStream::GrowTo(int64_t end)
{
    if (end > kMemoryStreamMaxLength)
        ThrowMemoryStreamTooLong();
    if (end > _length) {
        EnsureCapacity(end);
        // Bytes between the old end and the write position read as zero (a seek past the end).
        if (_position > _length)
            std::memset(_buffer.Data() + _length, 0, static_cast<size_t>(_position - _length));
        _length = static_cast<int32_t>(end);
    }
}

void MemoryStream::Write(mr::Array<uint8_t> buffer, int32_t offset, int32_t count)
{
    CheckBufferArguments(buffer, offset, count);
    CheckOpen();
    if (!_writable)
        ThrowNotSupported("Stream does not support writing.");
    // Also bounds the addition to _position below, since an end beyond the 32-bit limit throws
    // here.
    GrowTo(static_cast<int64_t>(_position) + count);
    if (count > 0)
        std::memmove(_buffer.Data() + _position, buffer.Data() + offset, static_cast<size_t>(count));
    _position += count;
}

void MemoryStream::WriteBytes(const uint8_t* bytes, size_t count)
{
    CheckOpen();
    if (!_writable)
        ThrowNotSupported("Stream does not support writing.");
    // Checked before the signed casts, so a huge size_t can neither turn negative nor overflow the
    // sum.
    if (count > static_cast<size_t>(kMemoryStreamMaxLength))
        ThrowMemoryStreamTooLong();
    GrowTo(static_cast<int64_t>(_position) + static_cast<int64_t>(count));
    if (count > 0)
        std::memcpy(_buffer.Data() + _position, bytes, count);
    _position += static_cast<int32_t>(count);
}

void MemoryStream::WriteByte(uint8_t value)
{
    // Inside the capacity and not past the end (byte after byte, the common case): the byte and,
    // when appending, the end; everything else (a closed or read-only stream, growth, a gap after
    // a seek past the end) takes the full path.
    if (_isOpen && _writable && _position <= _length && _position < _capacity) {
        if (_position == _length)
            _length = _position + 1;
        _buffer.Data()[_position++] = value;
        return;
    }
    WriteByteFullPath(value);
}

void MemoryStream::WriteByteFullPath(uint8_t value)
{
    CheckOpen();
    if (!_writable)
        ThrowNotSupported("Stream does not support writing.");
    // At the largest position the sum exceeds the limit in 64 bits, so GrowTo throws instead of
    // the index wrapping round.
    if (_position >= _length)
        GrowTo(static_cast<int64_t>(_position) + 1);
    _buffer.Data()[_position++] = value;
}

int64_t MemoryStream::Seek(int64_t offset, SeekOrigin origin)
{
    CheckOpen();
    CheckSeekOrigin(origin);
    // The offset is signed: -3 from the end of a 10-byte stream gives 7. A target past the end is
    // accepted, and the length stays as it is until something is written.
    int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? _position : _length;
    int64_t target;
    if (__builtin_add_overflow(base, offset, &target) || target < 0)
        mr::Throw<IOException>(mr::String::FromUtf8("An attempt was made to move the position before the beginning of the stream."));
    if (target > kMemoryStreamMaxLength)
        ThrowMemoryStreamTooLong();
    _position = static_cast<int32_t>(target);
    return target;
}

void MemoryStream::SetLength(int64_t value)
{
    CheckOpen();
    if (value < 0)
        mr::Throw<ArgumentOutOfRangeException>(mr::String::FromUtf8("value"), mr::String::FromUtf8("Non-negative number required."));
    if (value > kMemoryStreamMaxLength)
        ThrowMemoryStreamTooLong();
    if (!_writable)
        ThrowNotSupported("Stream does not support writing.");
    EnsureCapacity(value);
    // The added range may hold old bytes, because shrinking only lowers _length and does not clear
    // the array; without this they would reappear.
    if (value > _length)
        std::memset(_buffer.Data() + _length, 0, static_cast<size_t>(value - _length));
    _length = static_cast<int32_t>(value);
    if (_position > _length)
        _position = _length;
}

void MemoryStream::Dispose(bool)
{
    // The array and length are kept, so ToArray and GetBuffer, which do not call CheckOpen, still
    // work after the stream is closed.
    _isOpen = false;
    _writable = false;
    _expandable = false;
}

int32_t MemoryStream::get_Capacity()
{
    CheckOpen();
    return _capacity;
}

void MemoryStream::set_Capacity(int32_t value)
{
    CheckOpen();
    if (value < _length)
        mr::Throw<ArgumentOutOfRangeException>(mr::String::FromUtf8("value"), mr::String::FromUtf8("capacity was less than the current size."));
    // Setting the present capacity again is allowed even on a fixed-size stream, and does nothing.
    if (!_expandable && value != _capacity)
        ThrowNotSupported("Memory stream is not expandable.");
    if (value == _capacity)
        return;
    // A new array takes the place of the old one, so an array obtained earlier from GetBuffer no
    // longer follows the stream. Only the first _length bytes are carried over.
    mr::Array<uint8_t> grown = mr::Array<uint8_t>::New(value);
    if (_length > 0)
        std::memcpy(grown.Data(), _buffer.Data(), static_cast<size_t>(_length));
    _buffer = grown;
    _capacity = value;
}

mr::Array<uint8_t> MemoryStream::ToArray()
{
    mr::Array<uint8_t> copy = mr::Array<uint8_t>::New(_length);
    if (_length > 0)
        std::memcpy(copy.Data(), _buffer.Data(), static_cast<size_t>(_length));
    return copy;
}

mr::Array<uint8_t> MemoryStream::GetBuffer()
{
    if (!_exposable)
        mr::Throw<UnauthorizedAccessException>(mr::String::FromUtf8("MemoryStream's internal buffer cannot be accessed."));
    return _buffer;
}

void MemoryStream::WriteTo(mr::Ref<Stream> stream)
{
    CheckOpen();
    if (!stream)
        mr::Throw(mr::CreateArgumentNullException("stream"));
    // Hands over the backing array itself from index 0, whatever the position, and leaves the
    // position unchanged.
    stream->Write(_buffer, 0, _length);
}

}  // namespace System::IO
