/*
 * Passes each accessor call on to the wrapped IFile, which keeps the position itself, so the entry
 * serves only as a carrier. MakeEntryForFile creates the adapter and Close ends its life; no other
 * call may follow on that adapter.
 */
#include "Runtime/VirtualFileSystem/IFileAdapter.h"

IFileAdapter::IFileAdapter(MemLabelId label, IFile* file, bool ownsFile) : m_File(file), m_Label(label), m_OwnsFile(ownsFile)
{
}

IFileAdapter::~IFileAdapter() = default;

bool IFileAdapter::Open(FileSystemEntry& entry, FileOpenMode, uint32_t)
{
    // The file is open already, so mode and flags have no effect.
    entry.SetHandlerData(m_File);
    return true;
}

bool IFileAdapter::ReadAt(FileSystemEntry&, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    return m_File && m_File->ReadAt(position, size, buffer, bytesRead);
}

bool IFileAdapter::Read(FileSystemEntry&, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    return m_File && m_File->Read(size, buffer, bytesRead);
}

bool IFileAdapter::WriteAt(FileSystemEntry&, uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten)
{
    return m_File && m_File->WriteAt(position, size, data, bytesWritten);
}

bool IFileAdapter::Write(FileSystemEntry&, uint64_t size, const void* data, uint64_t& bytesWritten)
{
    return m_File && m_File->Write(size, data, bytesWritten);
}

bool IFileAdapter::Close(FileSystemEntry& entry)
{
    bool result = true;
    // A file that is not owned is left open and stays the caller's to close.
    if (m_OwnsFile && m_File)
    {
        result = m_File->Close();
        ONDREL_DELETE(m_File, m_Label);
    }
    m_File = nullptr;
    entry.SetHandlerData(nullptr);
    // The accessor handler is cleared while the adapter still exists, so the entry does not keep a
    // pointer to freed memory. The name-space handler stays.
    entry.SetHandlers(entry.Handler(), nullptr);
    // The label is copied first because m_Label disappears with the object; after the delete only
    // locals may be used.
    const MemLabelId label = m_Label;
    ONDREL_DELETE(this, label);
    return result;
}

bool IFileAdapter::Seek(FileSystemEntry&, int64_t offset, FileSeekOrigin origin)
{
    return m_File && m_File->Seek(offset, origin);
}

uint64_t IFileAdapter::Position(FileSystemEntry&)
{
    return m_File ? m_File->Position() : 0;
}

bool IFileAdapter::SetLength(FileSystemEntry&, uint64_t length)
{
    return m_File && m_File->SetLength(length);
}

uint64_t IFileAdapter::Size(FileSystemEntry&)
{
    return m_File ? m_File->Size() : 0;
}

FileSystemEntry MakeEntryForFile(MemLabelId label, IFile* file, bool ownsFile)
{
    FileSystemEntry entry;
    // The entry holds the only pointer to the adapter, so an entry that is never closed leaks it.
    entry.SetHandlers(nullptr, ONDREL_NEW(IFileAdapter, label)(label, file, ownsFile));
    return entry;
}
