#include "Runtime/VirtualFileSystem/FileAccessor.h"

#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

FileAccessor::FileAccessor() : m_IsOpen(false)
{
}

FileAccessor::~FileAccessor()
{
    if (m_IsOpen)
        Close();
}

bool FileAccessor::Open(const FileSystemEntry& entry, FileOpenMode mode, uint32_t flags)
{
    if (m_IsOpen)
        Close();
    m_Entry = entry;
    m_Entry.m_HandlerData = nullptr;
    // An adapter entry has no path handler; copying took its accessor handler as it is.
    m_Entry.m_AccessorHandler = entry.m_AccessorHandler;
    m_IsOpen = true;
    if (!m_Entry.m_AccessorHandler)
    {
        m_Entry.m_Error = entry.m_Error != kFileSystemErrorNone ? entry.m_Error : kFileSystemErrorOther;
        return false;
    }
    return m_Entry.m_AccessorHandler->Open(m_Entry, mode, flags);
}

bool FileAccessor::Open(const char* path, FileOpenMode mode, uint32_t flags)
{
    FileSystemEntry entry(path);
    return Open(entry, mode, flags);
}

void FileAccessor::AdoptOpenEntry(const FileSystemEntry& entry)
{
    if (m_IsOpen)
        Close();
    m_Entry = entry;
    m_Entry.m_AccessorHandler = entry.m_AccessorHandler;
    m_Entry.m_HandlerData = entry.m_HandlerData;
    m_IsOpen = true;
}

bool FileAccessor::Read(uint64_t size, void* buffer, uint64_t& bytesRead)
{
    bytesRead = 0;
    return m_Entry.m_AccessorHandler && m_Entry.m_AccessorHandler->Read(m_Entry, size, buffer, bytesRead);
}

bool FileAccessor::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    bytesRead = 0;
    return m_Entry.m_AccessorHandler && m_Entry.m_AccessorHandler->ReadAt(m_Entry, position, size, buffer, bytesRead);
}

bool FileAccessor::Write(uint64_t size, const void* data, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    return m_Entry.m_AccessorHandler && m_Entry.m_AccessorHandler->Write(m_Entry, size, data, bytesWritten);
}

bool FileAccessor::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    return m_Entry.m_AccessorHandler && m_Entry.m_AccessorHandler->WriteAt(m_Entry, position, size, data, bytesWritten);
}

bool FileAccessor::Seek(int64_t offset, FileSeekOrigin origin)
{
    return m_Entry.m_AccessorHandler && m_Entry.m_AccessorHandler->Seek(m_Entry, offset, origin);
}

uint64_t FileAccessor::Position()
{
    return m_Entry.m_AccessorHandler ? m_Entry.m_AccessorHandler->Position(m_Entry) : 0;
}

uint64_t FileAccessor::Size()
{
    return m_Entry.m_AccessorHandler ? m_Entry.m_AccessorHandler->Size(m_Entry) : 0;
}

bool FileAccessor::Close()
{
    if (!m_IsOpen)
        return true;
    m_IsOpen = false;
    return m_Entry.m_AccessorHandler == nullptr || m_Entry.m_AccessorHandler->Close(m_Entry);
}
