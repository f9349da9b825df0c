/*
 * Opens, reads, writes and resizes a file through one POSIX descriptor, with no buffering in this
 * layer. The three-argument constructor checks its arguments, turns mode and access into open
 * flags, and stores the descriptor only once the opened file has been accepted. From then on the
 * kernel holds the position, so reads, writes and seeks share it and no copy is kept here. File
 * operations test for an open descriptor and the capability they need before making the system
 * call.
 */
#include "Platform/ManagedRuntime/Corlib/IO/FileStream.h"

#include "Platform/ManagedRuntime/ClassBuilder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

MR_DESCRIBE_ENUM(System::IO::FileMode, c)
{
    using M = System::IO::FileMode;
    c.Name(mr::kCorlibImageName, "System.IO", "FileMode").Serializable();
    c.Value("CreateNew", M::CreateNew).Value("Create", M::Create).Value("Open", M::Open);
    c.Value("OpenOrCreate", M::OpenOrCreate).Value("Truncate", M::Truncate).Value("Append", M::Append);
}

MR_DESCRIBE_ENUM(System::IO::FileAccess, c)
{
    using A = System::IO::FileAccess;
    c.Name(mr::kCorlibImageName, "System.IO", "FileAccess").Serializable();
    c.Value("Read", A::Read).Value("Write", A::Write).Value("ReadWrite", A::ReadWrite);
}

MR_DESCRIBE(System::IO::FileStream, c)
{
    c.Name(mr::kCorlibImageName, "System.IO", "FileStream").HasFinalizer();
    MR_FIELD(c, _path, mr::Private);
    MR_FIELD(c, _fd, mr::Private);
    MR_FIELD(c, _canRead, mr::Private);
    MR_FIELD(c, _canWrite, mr::Private);
    MR_FIELD(c, _canSeek, mr::Private);
    MR_CTOR_SIG(c, ctor, void(mr::String, System::IO::FileMode));
    MR_CTOR_SIG(c, ctor, void(mr::String, System::IO::FileMode, System::IO::FileAccess));
    MR_PROPERTY_GET(c, Name);
}

namespace System::IO {

void FileStream::ctor(mr::String path, FileMode mode)
{
    ctor(path, mode, mode == FileMode::Append ? FileAccess::Write : FileAccess::ReadWrite);
}

void FileStream::ctor(mr::String path, FileMode mode, FileAccess access)
{
    Base::ctor();
    // Set before anything below can throw: Dispose closes any descriptor from 0 up, so a leftover
    // zero would be taken for open descriptor 0.
    _fd = -1;
    std::string native = mr::CheckedFilePath(path, "path");
    // The unsigned cast turns negative values into large ones, so -1 fails the upper bound and 0
    // the lower one.
    if (static_cast<uint32_t>(mode) < 1 || static_cast<uint32_t>(mode) > 6)
        mr::Throw<ArgumentOutOfRangeException>(mr::String::FromUtf8("mode"), mr::String::FromUtf8("Enum value was out of legal range."));
    if (static_cast<uint32_t>(access) < 1 || static_cast<uint32_t>(access) > 3)
        mr::Throw<ArgumentOutOfRangeException>(mr::String::FromUtf8("access"), mr::String::FromUtf8("Enum value was out of legal range."));
    bool read = (static_cast<int32_t>(access) & 1) != 0, write = (static_cast<int32_t>(access) & 2) != 0;
    // Read-only access is refused for modes that must write. OpenOrCreate with Read passes, and
    // may leave a new empty file behind.
    if (!write && mode != FileMode::Open && mode != FileMode::OpenOrCreate)
        mr::Throw<ArgumentException>(mr::String::FromUtf8("Combining FileMode and FileAccess is invalid."), mr::String::FromUtf8("access"));
    if (mode == FileMode::Append && read)
        mr::Throw<ArgumentException>(mr::String::FromUtf8("Append access can be requested only in write-only mode."), mr::String::FromUtf8("access"));
    // Create with ReadWrite, for instance, ends up as O_CLOEXEC | O_RDWR | O_CREAT | O_TRUNC.
    // O_CLOEXEC keeps the descriptor from leaking into programs started with exec.
    int flags = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
    switch (mode) {
    // O_EXCL makes open fail with EEXIST when the file is already there, which surfaces as an
    // IOException.
    case FileMode::CreateNew: flags |= O_CREAT | O_EXCL; break;
    case FileMode::Create: flags |= O_CREAT | O_TRUNC; break;
    case FileMode::Open: break;
    case FileMode::OpenOrCreate: flags |= O_CREAT; break;
    case FileMode::Truncate: flags |= O_TRUNC; break;
    // O_APPEND makes the kernel put each write at the current end of the file, wherever a seek has
    // left the position.
    case FileMode::Append: flags |= O_CREAT | O_APPEND; break;
    }
    _path = path;
    int fd;
    do {
        // The process umask narrows 0666 for a new file. A signal can interrupt open, hence the
        // retry on EINTR.
        fd = ::open(native.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        mr::ThrowFileError(errno, path);
    // Opening a folder for reading succeeds in POSIX, so folders have to be turned away here; they
    // are reported as EISDIR.
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        int error = errno;
        ::close(fd);
        mr::ThrowFileError(S_ISDIR(st.st_mode) ? EISDIR : error, path);
    }
    // Stored only now, so a throw above leaves -1 and the finalizer does not close the same number
    // a second time.
    _fd = fd;
    _canRead = read;
    _canWrite = write;
    _canSeek = S_ISREG(st.st_mode) || S_ISBLK(st.st_mode);
    // Appending starts at the end, so Position tells a writer whether the file already has text.
    if (mode == FileMode::Append && _canSeek)
        lseek(fd, 0, SEEK_END);
}

void FileStream::CheckOpen()
{
    if (_fd < 0)
        mr::ThrowObjectDisposed(nullptr, "Cannot access a closed file.");
}

// Call it directly after the failed system call, since other library calls may change errno.
void FileStream::ThrowLastError()
{
    mr::ThrowFileError(errno, _path);
}

int64_t FileStream::get_Length()
{
    CheckOpen();
    if (!_canSeek)
        ThrowNotSupported("Stream does not support seeking.");
    struct stat st;
    if (fstat(_fd, &st) != 0)
        ThrowLastError();
    return st.st_size;
}

int64_t FileStream::get_Position()
{
    CheckOpen();
    if (!_canSeek)
        ThrowNotSupported("Stream does not support seeking.");
    off_t at = lseek(_fd, 0, SEEK_CUR);
    if (at < 0)
        ThrowLastError();
    return at;
}

void FileStream::set_Position(int64_t value)
{
    if (value < 0)
        mr::Throw<ArgumentOutOfRangeException>(mr::String::FromUtf8("value"), mr::String::FromUtf8("Non-negative number required."));
    Seek(value, SeekOrigin::Begin);
}

// Returns after one successful read, which may deliver fewer bytes than asked for; with a non-zero
// count, 0 means end of file.
size_t FileStream::ReadBytes(uint8_t* bytes, size_t count)
{
    CheckOpen();
    if (!_canRead)
        ThrowNotSupported("Stream does not support reading.");
    for (;;) {
        ssize_t n = ::read(_fd, bytes, count);
        if (n >= 0)
            return static_cast<size_t>(n);
        if (errno != EINTR)
            ThrowLastError();
    }
}

void FileStream::WriteBytes(const uint8_t* bytes, size_t count)
{
    CheckOpen();
    if (!_canWrite)
        ThrowNotSupported("Stream does not support writing.");
    // write may take only part of the data: if 4096 of 10000 bytes are accepted, the next round
    // sends the other 5904. After an error, the parts already accepted stay in the file.
    while (count > 0) {
        ssize_t n = ::write(_fd, bytes, count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowLastError();
        }
        bytes += n;
        count -= static_cast<size_t>(n);
    }
}

int32_t FileStream::Read(mr::Array<uint8_t> buffer, int32_t offset, int32_t count)
{
    CheckBufferArguments(buffer, offset, count);
    return static_cast<int32_t>(ReadBytes(buffer.Data() + offset, static_cast<size_t>(count)));
}

void FileStream::Write(mr::Array<uint8_t> buffer, int32_t offset, int32_t count)
{
    CheckBufferArguments(buffer, offset, count);
    WriteBytes(buffer.Data() + offset, static_cast<size_t>(count));
}

int64_t FileStream::Seek(int64_t offset, SeekOrigin origin)
{
    CheckOpen();
    CheckSeekOrigin(origin);
    if (!_canSeek)
        ThrowNotSupported("Stream does not support seeking.");
    int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
    off_t at = lseek(_fd, offset, whence);
    if (at < 0) {
        if (errno == EINVAL)
            mr::Throw<IOException>(mr::String::FromUtf8("An attempt was made to move the position before the beginning of the stream."));
        ThrowLastError();
    }
    return at;
}

void FileStream::SetLength(int64_t value)
{
    CheckOpen();
    if (value < 0)
        mr::Throw<ArgumentOutOfRangeException>(mr::String::FromUtf8("value"), mr::String::FromUtf8("Non-negative number required."));
    if (!_canSeek)
        ThrowNotSupported("Stream does not support seeking.");
    if (!_canWrite)
        ThrowNotSupported("Stream does not support writing.");
    if (ftruncate(_fd, value) != 0)
        ThrowLastError();
    // ftruncate does not move the file offset. Cutting a file to 10 bytes with the position at 50
    // would make the next write leave a gap, so the position is pulled back to 10.
    if (get_Position() > value)
        Seek(value, SeekOrigin::Begin);
}

void FileStream::Flush()
{
    // Nothing is held back in this class, so there is nothing to send; the data is not forced to
    // disk either.
    CheckOpen();
}

void FileStream::Dispose(bool)
{
    if (_fd >= 0) {
        ::close(_fd);
        // Makes a second Dispose, or the finalizer after Dispose, do nothing; the system may by
        // then have given the same number to another file.
        _fd = -1;
    }
}

void FileStream::Finalize()
{
    Dispose(false);
}

}  // namespace System::IO
