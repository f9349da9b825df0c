// System.IO.Stream: the abstract byte stream (read, write, seek, length, dispose) with the
// argument checks its subclasses share, and SeekOrigin. A stream is used by one thread at a time.
#pragma once

#include "Platform/ManagedRuntime/Corlib/IO/IOExceptions.h"

namespace System::IO {

enum class SeekOrigin : int32_t { Begin = 0, Current = 1, End = 2 };

class Stream : public mr::Object, public IDisposable {
    MR_CLASS(Stream, mr::Object)
public:
    void ctor() { Base::ctor(); }

    virtual bool get_CanRead() = 0;
    virtual bool get_CanSeek() = 0;
    virtual bool get_CanWrite() = 0;
    virtual int64_t get_Length() = 0;
    virtual int64_t get_Position() = 0;
    virtual void set_Position(int64_t value) = 0;
    // Up to count bytes into buffer[offset…]; 0 at the end of the stream.
    virtual int32_t Read(mr::Array<uint8_t> buffer, int32_t offset, int32_t count) = 0;
    virtual void Write(mr::Array<uint8_t> buffer, int32_t offset, int32_t count) = 0;
    virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
    virtual void SetLength(int64_t value) = 0;
    virtual void Flush() = 0;
    // One byte, or -1 at the end; through Read unless a subclass does better.
    virtual int32_t ReadByte();
    virtual void WriteByte(uint8_t value);
    // Dispose and Close release the stream; later operations throw ObjectDisposedException.
    void Dispose() override { Dispose(true); }
    virtual void Close() { Dispose(true); }
    virtual void Dispose(bool disposing) { (void)disposing; }

    // The checks of Read and Write: a null buffer ArgumentNullException, a negative offset or
    // count ArgumentOutOfRangeException, offset + count past the buffer ArgumentException.
    static void CheckBufferArguments(mr::Array<uint8_t> buffer, int32_t offset, int32_t count);
    [[noreturn]] static void ThrowNotSupported(const char* what);
    // A SeekOrigin outside the enumeration: ArgumentException.
    static void CheckSeekOrigin(SeekOrigin origin);
};

}  // namespace System::IO
