// System.IO.MemoryStream: a stream over a managed byte array. Made empty or with a capacity, it
// grows by doubling; made over a given array it is fixed (growing past it: NotSupportedException)
// and, when asked, read-only. Lengths stay below 2^31 (IOException past it). One thread at a time.
#pragma once

#include "Platform/ManagedRuntime/Corlib/IO/Stream.h"

namespace System::IO {

class MemoryStream : public Stream {
    MR_CLASS(MemoryStream, Stream)
public:
    using Base::Dispose;
    mr::Array<uint8_t> _buffer;
    int32_t _position;
    int32_t _length;
    int32_t _capacity;
    bool _expandable;
    bool _writable;
    bool _exposable;  // GetBuffer allowed
    bool _isOpen;

    void ctor();
    void ctor(int32_t capacity);  // negative: ArgumentOutOfRangeException
    void ctor(mr::Array<uint8_t> buffer);
    void ctor(mr::Array<uint8_t> buffer, bool writable);

    bool get_CanRead() override { return _isOpen; }
    bool get_CanSeek() override { return _isOpen; }
    bool get_CanWrite() override { return _isOpen && _writable; }
    int64_t get_Length() override;
    int64_t get_Position() override;
    void set_Position(int64_t value) override;
    int32_t Read(mr::Array<uint8_t> buffer, int32_t offset, int32_t count) override;
    void Write(mr::Array<uint8_t> buffer, int32_t offset, int32_t count) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    void SetLength(int64_t value) override;
    void Flush() override {}
    int32_t ReadByte() override;
    void WriteByte(uint8_t value) override;
    void Dispose(bool disposing) override;

    int32_t get_Capacity();
    void set_Capacity(int32_t value);  // below Length: ArgumentOutOfRangeException
    mr::Array<uint8_t> ToArray();      // a copy of Length bytes (also after disposal)
    mr::Array<uint8_t> GetBuffer();    // the array itself; over a given array: UnauthorizedAccessException
    void WriteTo(mr::Ref<Stream> stream);

    // Native writers append here without a managed array in between.
    void WriteBytes(const uint8_t* bytes, size_t count);

private:
    void CheckOpen();
    [[gnu::noinline]] void WriteByteFullPath(uint8_t value);
    void EnsureCapacity(int64_t needed);
    void GrowTo(int64_t end);  // makes room up to end, zero-filling past the length
};

}  // namespace System::IO
