// System.IO.FileStream over a POSIX file descriptor (unbuffered: readers and writers buffer),
// with FileMode and FileAccess. Failures map to FileNotFoundException,
// DirectoryNotFoundException, UnauthorizedAccessException or IOException with the path in the
// message. The descriptor is closed by Dispose, or by the finalizer when the stream is dropped.
// One thread at a time.
#pragma once

#include "Platform/ManagedRuntime/Corlib/IO/Stream.h"

namespace System::IO {

enum class FileMode : int32_t { CreateNew = 1, Create = 2, Open = 3, OpenOrCreate = 4, Truncate = 5, Append = 6 };
enum class FileAccess : int32_t { Read = 1, Write = 2, ReadWrite = 3 };

class FileStream : public Stream {
    MR_CLASS(FileStream, Stream)
public:
    using Base::Dispose;
    mr::String _path;
    int32_t _fd;  // -1 once closed
    bool _canRead;
    bool _canWrite;
    bool _canSeek;

    // Paths are used as given; null: ArgumentNullException; empty or with a NUL character:
    // ArgumentException; a folder: UnauthorizedAccessException. Append allows Write only.
    void ctor(mr::String path, FileMode mode);
    void ctor(mr::String path, FileMode mode, FileAccess access);

    bool get_CanRead() override { return _fd >= 0 && _canRead; }
    bool get_CanSeek() override { return _fd >= 0 && _canSeek; }
    bool get_CanWrite() override { return _fd >= 0 && _canWrite; }
    int64_t get_Length() override;
    int64_t get_Position() override;
    void set_Position(int64_t value) override;
    int32_t Read(mr::Array<uint8_t> buffer, int32_t offset, int32_t count) override;
    void Write(mr::Array<uint8_t> buffer, int32_t offset, int32_t count) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    void SetLength(int64_t value) override;
    void Flush() override;
    void Dispose(bool disposing) override;
    void Finalize() override;
    mr::String get_Name() { return _path; }

    // Native readers and writers: raw reads and writes of this stream's file (with its checks).
    size_t ReadBytes(uint8_t* bytes, size_t count);
    void WriteBytes(const uint8_t* bytes, size_t count);

private:
    void CheckOpen();
    [[noreturn]] void ThrowLastError();
};

}  // namespace System::IO
