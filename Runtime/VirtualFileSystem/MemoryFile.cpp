/*
 * Gives a reference-counted data store the behaviour of an open file, with a position and an
 * access mode of its own. Read and Write are ReadAt and WriteAt at the stored position, and both
 * of those move it past the bytes handled. The store does its own locking, while position and mode
 * are unguarded. After Close the store pointer is null, so reads, writes and length changes fail
 * and the size is 0.
 */
#include "Runtime/VirtualFileSystem/MemoryFile.h"

#include "Runtime/VirtualFileSystem/IFileAdapter.h"

MemoryFile::MemoryFile(MemLabelId label, FileOpenMode mode)
    : m_Data(ONDREL_NEW(MultiBlocksMemoryFileData, label)(label, kDefaultMemoryFileBlockSize)), m_Mode(mode), m_Label(label), m_Position(0)
{
}

MemoryFile::MemoryFile(MemLabelId label, MemoryFileData* data, FileOpenMode mode) : m_Data(data), m_Mode(mode), m_Label(label), m_Position(0)
{
    if (m_Data)
        m_Data->AddRef();
}

MemoryFile::~MemoryFile()
{
    Close();
}

// Clearing the pointer lets the destructor close again without dropping a second reference.
bool MemoryFile::Close()
{
    if (m_Data)
        m_Data->Release();
    m_Data = nullptr;
    return true;
}

bool MemoryFile::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    bytesRead = 0;
    if (!m_Data || m_Mode == kFileOpenWrite || m_Mode == kFileOpenAppend)
        return false;
    bytesRead = m_Data->Read(position, size, buffer);
    if (bytesRead > 0)
    {
        m_Position = position + bytesRead;
        return true;
    }
    return position <= m_Data->Size();
}

bool MemoryFile::Read(uint64_t size, void* buffer, uint64_t& bytesRead)
{
    return ReadAt(m_Position, size, buffer, bytesRead);
}

bool MemoryFile::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    if (!m_Data || m_Mode == kFileOpenRead)
        return false;
    // Subtracting from the ceiling, once position is known to be within it, keeps the test from
    // wrapping for huge sizes.
    if (position > kMaxMemoryFileSize || size > kMaxMemoryFileSize - position)
        return false;
    bytesWritten = m_Data->Write(position, size, data);
    m_Position = position + bytesWritten;
    // A store may take fewer bytes than asked and this still answers true, so the caller has to
    // compare bytesWritten with size.
    return true;
}

bool MemoryFile::Write(uint64_t size, const void* data, uint64_t& bytesWritten)
{
    return WriteAt(m_Position, size, data, bytesWritten);
}

bool MemoryFile::Seek(int64_t offset, FileSeekOrigin origin)
{
    const uint64_t size = Size();
    // Worked out in 128 bits so no offset can wrap the target into range.
    __int128 target;
    if (origin == kFileSeekEnd)
        target = static_cast<__int128>(size) - offset;
    else if (origin == kFileSeekCurrent)
        target = static_cast<__int128>(m_Position) + offset;
    else
        target = offset;
    if (target < 0 || target > static_cast<__int128>(size))
        return false;
    m_Position = static_cast<uint64_t>(target);
    return true;
}

// The position is left alone: cutting a 100-byte file to 40 with the position at 100 makes the
// next Read answer false.
bool MemoryFile::SetLength(uint64_t length)
{
    if (!m_Data || m_Mode == kFileOpenRead)
        return false;
    return m_Data->SetLength(length);
}

uint64_t MemoryFile::Size() const
{
    return m_Data ? m_Data->Size() : 0;
}

FileSystemEntry MakeMemoryFileEntry(MemLabelId label, FileOpenMode mode, void* buffer, uint64_t size, bool takeOwnership)
{
    SingleBlockMemoryFileData* data = ONDREL_NEW(SingleBlockMemoryFileData, label)(label, buffer, size, takeOwnership);
    MemoryFile* file = ONDREL_NEW(MemoryFile, label)(label, data, mode);
    data->Release(); // the file holds the only reference now
    return MakeEntryForFile(label, file, true);
}
