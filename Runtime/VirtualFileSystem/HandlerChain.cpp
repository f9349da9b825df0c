/*
 * Forwards each name-space operation to the member handlers, from the last added to the first.
 * Yes-or-no operations and changes stop at the first member that answers true, while questions
 * about an existing file go to the one member that FindExisting picks. Enumerate is the exception
 * and asks them all. The chain keeps no state for open files: a successful Open passes the entry
 * on to a member, and the accessor calls here only answer for entries still attached to the chain.
 */
#include "Runtime/VirtualFileSystem/HandlerChain.h"

#include <cstring>

// "Any" operations: true as soon as one member, asked from the last, answers true.
#define CHAIN_ANY(call)                                 \
    for (size_t i = m_Handlers.size(); i-- > 0;)        \
    {                                                   \
        if (m_Handlers[i]->call)                        \
            return true;                                \
    }                                                   \
    return false

HandlerChain::HandlerChain() : m_Handlers(kMemFile)
{
}

void HandlerChain::AddHandler(FileSystemHandler* handler)
{
    // Null is dropped here because the loops below call through the stored pointers without a
    // check. The handler added last is asked first, so the order of the calls sets the priority.
    if (handler)
        m_Handlers.push_back(handler);
}

FileSystemHandler* HandlerChain::FindExisting(FileSystemEntry& entry)
{
    // Picking one member lets its "no" stand. If the last member has a plain file and an earlier
    // one has a directory of the same name, IsDirectory answers false, where an "any" loop would
    // answer true.
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        if (m_Handlers[i]->Exists(entry))
            return m_Handlers[i];
    }
    return nullptr;
}

// Each member's Open attaches the entry to that member, so the reads, writes and close of an open
// entry never come back to the chain.
bool HandlerChain::Open(FileSystemEntry& entry, FileOpenMode mode, uint32_t flags) { CHAIN_ANY(Open(entry, mode, flags)); }
// The counts are cleared so that a caller that looks only at the count sees nothing transferred.
bool HandlerChain::ReadAt(FileSystemEntry&, uint64_t, uint64_t, void*, uint64_t& bytesRead) { bytesRead = 0; return false; }
bool HandlerChain::Read(FileSystemEntry&, uint64_t, void*, uint64_t& bytesRead) { bytesRead = 0; return false; }
bool HandlerChain::WriteAt(FileSystemEntry&, uint64_t, uint64_t, const void*, uint64_t& bytesWritten) { bytesWritten = 0; return false; }
bool HandlerChain::Write(FileSystemEntry&, uint64_t, const void*, uint64_t& bytesWritten) { bytesWritten = 0; return false; }
// The chain holds nothing for the entry, so there is nothing to release and closing succeeds.
bool HandlerChain::Close(FileSystemEntry&) { return true; }
bool HandlerChain::Seek(FileSystemEntry&, int64_t, FileSeekOrigin) { return false; }
uint64_t HandlerChain::Position(FileSystemEntry&) { return 0; }
bool HandlerChain::SetLength(FileSystemEntry&, uint64_t) { return false; }

uint64_t HandlerChain::Size(FileSystemEntry& entry)
{
    FileSystemHandler* handler = FindExisting(entry);
    // 0 stands both for an empty file and for a file no member has; Exists tells them apart.
    return handler ? handler->Size(entry) : 0;
}

bool HandlerChain::OwnsPath(const char* path) { CHAIN_ANY(OwnsPath(path)); }

core::string HandlerChain::ToAbsolute(const char* path)
{
    if (!path)
        return core::string();
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        core::string absolute = m_Handlers[i]->ToAbsolute(path);
        // A member that returns the text unchanged has nothing to add, so the next one is asked. A
        // path that is already absolute may therefore pass through all members and come back as it
        // was.
        if (absolute != path)
            return absolute;
    }
    return core::string(path);
}

bool HandlerChain::IsAbsolute(const char* path) { CHAIN_ANY(IsAbsolute(path)); }

void HandlerChain::AttachEntry(FileSystemEntry& entry)
{
    // The chain takes both roles, so the first Open on the entry arrives here and can be offered
    // to the members.
    entry.SetHandlers(this, this);
}

void HandlerChain::DetachEntry(FileSystemEntry&)
{
}

bool HandlerChain::GetParentPath(const char* path, core::string& parent) { CHAIN_ANY(GetParentPath(path, parent)); }

const char* HandlerChain::GetLastPathComponent(const char* path)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        if (const char* component = m_Handlers[i]->GetLastPathComponent(path))
            return component;
    }
    return nullptr;
}

bool HandlerChain::IsDirectory(FileSystemEntry& entry)
{
    FileSystemHandler* handler = FindExisting(entry);
    return handler && handler->IsDirectory(entry);
}

bool HandlerChain::HasFlag4(FileSystemEntry& entry)
{
    FileSystemHandler* handler = FindExisting(entry);
    return handler && handler->HasFlag4(entry);
}

bool HandlerChain::IsSymbolicLink(FileSystemEntry& entry)
{
    FileSystemHandler* handler = FindExisting(entry);
    return handler && handler->IsSymbolicLink(entry);
}

int64_t HandlerChain::GetLastModified(FileSystemEntry& entry)
{
    FileSystemHandler* handler = FindExisting(entry);
    return handler ? handler->GetLastModified(entry) : 0;
}

bool HandlerChain::IsLocked(FileSystemEntry& entry) { CHAIN_ANY(IsLocked(entry)); }
bool HandlerChain::ReservedA(FileSystemEntry& entry, uint64_t argument) { CHAIN_ANY(ReservedA(entry, argument)); }
// From here on the loop changes things, and it stops at the first success. CreateFile creates in
// one member only, and Delete removes one member's file while a file of the same name in a member
// asked later stays and becomes visible.
bool HandlerChain::SetFlags(FileSystemEntry& entry, uint32_t mask, uint32_t value) { CHAIN_ANY(SetFlags(entry, mask, value)); }
bool HandlerChain::CreateFile(FileSystemEntry& entry) { CHAIN_ANY(CreateFile(entry)); }
bool HandlerChain::CreateDirectory(FileSystemEntry& entry) { CHAIN_ANY(CreateDirectory(entry)); }
bool HandlerChain::Delete(FileSystemEntry& entry, bool recursive) { CHAIN_ANY(Delete(entry, recursive)); }

bool HandlerChain::DeleteRecursive(FileSystemEntry& entry)
{
    // Returns the real outcome, unlike the base class, which answers true in any case.
    return Delete(entry, true);
}

bool HandlerChain::GetCanonicalPath(FileSystemEntry& entry, FileSystemEntry& canonical) { CHAIN_ANY(GetCanonicalPath(entry, canonical)); }
bool HandlerChain::Lock(FileSystemEntry& entry, FileLockOperation operation) { CHAIN_ANY(Lock(entry, operation)); }
bool HandlerChain::Copy(FileSystemEntry& source, FileSystemEntry& destination) { CHAIN_ANY(Copy(source, destination)); }
bool HandlerChain::Move(FileSystemEntry& source, FileSystemEntry& destination) { CHAIN_ANY(Move(source, destination)); }

FileSystemOpaque128 HandlerChain::ReservedB(FileSystemEntry& entry)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        const FileSystemOpaque128 value = m_Handlers[i]->ReservedB(entry);
        // Zero counts as "no answer", so a member cannot report zero as a result of its own.
        if (!value.IsZero())
            return value;
    }
    return FileSystemOpaque128();
}

bool HandlerChain::IsExistingUnlessFlagged(FileSystemEntry& entry, uint32_t flag) { CHAIN_ANY(IsExistingUnlessFlagged(entry, flag)); }

bool HandlerChain::Enumerate(FileSystemEntry& entry, FileEntryInfoList& list, bool recursive, void* extra, uint32_t flags)
{
    bool any = false;
    // The |= operator calls Enumerate on each member even after one has succeeded; a short-circuit
    // || would lose the later members' records. A path that two members hold can be reported by
    // both.
    for (size_t i = m_Handlers.size(); i-- > 0;)
        any |= m_Handlers[i]->Enumerate(entry, list, recursive, extra, flags);
    return any;
}

bool HandlerChain::Touch(FileSystemEntry&) { return false; }
bool HandlerChain::Exists(FileSystemEntry& entry) { CHAIN_ANY(Exists(entry)); }
