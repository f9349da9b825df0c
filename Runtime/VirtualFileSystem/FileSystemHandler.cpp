/*
 * Supplies fallback answers, so a handler overrides only what it supports. Unsupported operations
 * record kFileSystemErrorNotSupported on the entry and answer false; ReservedA, ReservedB and
 * ResolvesRelativePaths answer false or zero and leave the entry alone.
 */
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

bool FileSystemHandler::IsReadOnly(FileSystemEntry& entry)
{
    entry.SetError(kFileSystemErrorNotSupported);
    return false;
}

bool FileSystemHandler::ReservedA(FileSystemEntry&, uint64_t)
{
    return false;
}

bool FileSystemHandler::DeleteRecursive(FileSystemEntry& entry)
{
    // Delete is virtual, so the derived handler's own deletion runs; a caller that needs its
    // outcome must call Delete directly.
    Delete(entry, true);
    return true;
}

bool FileSystemHandler::SetReadOnly(FileSystemEntry& entry, bool)
{
    entry.SetError(kFileSystemErrorNotSupported);
    return false;
}

bool FileSystemHandler::Move(FileSystemEntry& source, FileSystemEntry&)
{
    source.SetError(kFileSystemErrorNotSupported);
    return false;
}

FileSystemOpaque128 FileSystemHandler::ReservedB(FileSystemEntry&)
{
    return FileSystemOpaque128();
}

bool FileSystemHandler::ReservedC(FileSystemEntry& entry)
{
    entry.SetError(kFileSystemErrorNotSupported);
    return false;
}

bool FileSystemHandler::ResolvesRelativePaths()
{
    return false;
}
