/*
 * Gives access to one file through a heap-allocated entry, which holds the path, and an accessor,
 * which does the I/O. Open creates both and Close or a failed Open frees them, so the object can
 * be reused. Read and Write keep m_Position up to date, and the Read without a position continues
 * from there.
 */
#include "Runtime/Utilities/File.h"

#include <cstdint>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

File::File() : m_Entry(nullptr), m_Accessor(nullptr), m_Position(0), m_Open(0)
{
}

File::~File()
{
    Close();
}

const char* File::GetPath() const
{
    return m_Entry ? m_Entry->Path() : "";
}

// Only frees and resets; closing the accessor and reporting a failure is left to Close, which must
// do so first.
void File::Release()
{
    if (m_Accessor)
        ONDREL_DELETE(m_Accessor, kMemResource);
    if (m_Entry)
        ONDREL_DELETE(m_Entry, kMemResource);
    m_Accessor = nullptr;
    m_Entry = nullptr;
    m_Position = 0;
    m_Open = 0;
}

bool File::Open(const core::string& path, FileOpenMode mode, uint32_t flags)
{
    FileSystem* fileSystem = GetFileSystemPtr();
    if (!fileSystem)
    {
        // Even this failure drops the file opened before, as the other overload does.
        Close();
        return false;
    }
    const core::string absolute = fileSystem->ToAbsolute(path.c_str());
    FileSystemEntry entry(absolute.c_str(), absolute.size());
    return Open(entry, mode, flags);
}

bool File::Open(const FileSystemEntry& entry, FileOpenMode mode, uint32_t flags)
{
    Close();
    m_Entry = ONDREL_NEW(FileSystemEntry, kMemResource)(entry);
    m_Accessor = ONDREL_NEW(FileAccessor, kMemResource)();
    const int attempts = (flags & kOpenRetry) ? kOpenAttempts : 1;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        // The wait falls between attempts, so neither the first try nor the final failure is
        // delayed.
        if (attempt > 0)
            Thread::Sleep(kOpenRetrySeconds);
        if (m_Accessor->Open(*m_Entry, mode))
        {
            m_Open = 1;
            return true;
        }
    }
    Release();
    return false;
}

uint64_t File::Read(uint64_t position, void* buffer, uint64_t size)
{
    if (!IsOpen())
        return 0;
    // A handler may answer a large read in pieces; only the end of the file or an error stops it.
    uint64_t total = 0;
    while (total < size)
    {
        uint64_t bytesRead = 0;
        if (!m_Accessor->ReadAt(position + total, size - total, static_cast<uint8_t*>(buffer) + total, bytesRead) ||
            bytesRead == 0)
            break;
        total += bytesRead;
    }
    // A positioned read moves the position too: 10 bytes read at 100 leave it at 110, and a short
    // read leaves it after the last byte obtained.
    m_Position = position + total;
    return total;
}

uint64_t File::Read(void* buffer, uint64_t size)
{
    if (!IsOpen())
        return 0;
    // From the file's own position: positioned reads leave the handler's cursor where it was.
    return Read(m_Position, buffer, size);
}

bool File::Write(const void* buffer, uint64_t size)
{
    if (!IsOpen())
        return false;
    uint64_t written = 0;
    const bool ok = m_Accessor->Write(size, buffer, written);
    // A partial write still advances the position by what was written, although the call returns
    // false.
    m_Position += written;
    return ok && written == size;
}

uint64_t File::GetFileLength()
{
    // A size that cannot be known (-1) reads as 0, as for a file that is not open.
    const uint64_t size = m_Entry ? m_Entry->Size() : 0;
    return size == static_cast<uint64_t>(-1) ? 0 : size;
}

bool File::Close()
{
    bool ok = true;
    // Runs before Release because the message takes its path from m_Entry. A failed close still
    // frees everything, and closing an unopened file returns true.
    if (m_Accessor && !m_Accessor->Close())
    {
        core::string message("Closing file ");
        message += GetPath();
        ErrorString(message);
        ok = false;
    }
    Release();
    return ok;
}
