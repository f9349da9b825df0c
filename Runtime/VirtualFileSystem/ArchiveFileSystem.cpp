/*
 * Serves the contents of mounted archives as files opened for reading. MountArchive reads an
 * archive's header and directory and enters its nodes in m_Nodes under prefix plus node path. Open
 * finds a node by the key that KeyOf cuts from the path and stores an ArchiveReadFile in the
 * entry, which later reads, seeks and Close go through. m_Mutex guards the mount list and the node
 * map. A reader carries two separate counts: references to the object, and Acquire/Release uses
 * that keep its archive file open.
 */
#include "Runtime/VirtualFileSystem/ArchiveFileSystem.h"

#include <cstring>
#include <limits>
#include <xxhash.h>

#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringUtilities.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/LocalFileSystem.h"

namespace
{
// The path begins with prefix and the prefix ends there or at a '/': "a/Data" does not own
// "a/DataX/b". An empty prefix owns nothing.
bool BeginsPathWith(const char* path, const core::string& prefix)
{
    if (prefix.empty() || std::strncmp(path, prefix.c_str(), prefix.size()) != 0)
        return false;
    // The match above shows the path is at least as long as the prefix, so this index stays within
    // the string or on its terminator.
    const char next = path[prefix.size()];
    return next == 0 || next == '/';
}

core::string WithoutLastComponent(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? core::string(path, static_cast<size_t>(slash - path), kMemFile) : core::string(kMemFile);
}
}

ArchiveReadFile::ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNode* node)
    : m_Reader(reader), m_Node(node), m_Position(0), m_Acquired(false)
{
    // The reference keeps the reader alive, and with it the node array that m_Node points into,
    // even after the file system is gone.
    m_Reader->AddRef();
}

ArchiveReadFile::~ArchiveReadFile()
{
    Close();
}

bool ArchiveReadFile::Close()
{
    // Lets the destructor run Close again after an explicit one.
    if (!m_Reader)
        return true;
    // The use that keeps the archive open goes first, because dropping the object reference may
    // destroy the reader. The cast selects the reference-counting Release instead of the reader's
    // own.
    if (m_Acquired)
        m_Reader->Release();
    static_cast<ThreadSharedObject<ArchiveStorageReader>*>(m_Reader)->Release();
    m_Reader = nullptr;
    m_Acquired = false;
    return true;
}

bool ArchiveReadFile::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    bytesRead = 0;
    if (!m_Reader || position > m_Node->size)
        return false;
    // Clips the request: at position 90 of a 100-byte node, 20 bytes become 10. Position 100
    // itself succeeds with 0 bytes.
    const uint64_t wanted = std::min(size, m_Node->size - position);
    if (wanted == 0)
    {
        m_Position = position;
        return true;
    }
    uint64_t got = 0;
    if (!m_Reader->Read(m_Node->offset + position, wanted, buffer, got))
    {
        // A failed read still moves the position to the requested place, with bytesRead left at 0.
        m_Position = position;
        return false;
    }
    bytesRead = got;
    m_Position = position + got;
    return true;
}

bool ArchiveReadFile::Read(uint64_t size, void* buffer, uint64_t& bytesRead)
{
    return ReadAt(m_Position, size, buffer, bytesRead);
}

bool ArchiveReadFile::Seek(int64_t offset, FileSeekOrigin origin)
{
    // Targets are worked out wide enough that no offset can wrap.
    const __int128 size = m_Node->size;
    __int128 target;
    // Offsets from the end count backwards: in a 100-byte node, 10 gives 90.
    if (origin == kFileSeekEnd)
        target = size - offset;
    else if (origin == kFileSeekCurrent)
        target = static_cast<__int128>(m_Position) + offset;
    else
        target = offset;
    if (target < 0)
        return false;
    // An empty node can still be rewound to its start.
    if (target >= size && !(target == 0 && size == 0))
        return false;
    m_Position = static_cast<uint64_t>(target);
    return true;
}

uint32_t ArchiveFileSystem::PathKeyHasher::operator()(const char* key) const
{
    return XXH32(key, std::strlen(key), 0);
}

bool ArchiveFileSystem::PathKeyHasher::Equal(const char* a, const char* b) const
{
    return std::strcmp(a, b) == 0;
}

ArchiveFileSystem::ArchiveFileSystem(MemLabelId label, const char* name)
    : m_Label(label), m_Name(name ? name : "", label), m_Readers(label), m_MountedPaths(label)
{
    // BeginsPathWith expects the '/' after the prefix, so a name kept as "x/" would not match
    // "x/a".
    if (!m_Name.empty() && m_Name.back() == '/')
        m_Name.resize(m_Name.size() - 1);
}

ArchiveFileSystem::~ArchiveFileSystem()
{
    for (size_t i = 0; i < m_Readers.size(); ++i)
    {
        // Drops the creation reference; open files hold their own and keep the reader alive.
        static_cast<ThreadSharedObject<ArchiveStorageReader>*>(m_Readers[i]->reader)->Release();
        ONDREL_DELETE(m_Readers[i], m_Label);
    }
}

bool ArchiveFileSystem::MountArchive(const char* archivePath, const char* prefix)
{
    if (!archivePath)
        return false;
    FileSystemEntry archive(archivePath);
    // An archive file is never read through archives: one under this handler's folder, or one the
    // default chain (which asks the archives first) would serve, is read from disk. Opening it
    // then never takes this handler's mutex while the reader's file mutex is held.
    FileSystem* fileSystem = GetFileSystemPtr();
    if (fileSystem && (archive.Handler() == this ||
                          (archive.Handler() == fileSystem->GetDefaultHandler() && archive.Handler() != &fileSystem->GetLocalHandler())))
        archive.SetForHandler(archivePath, std::strlen(archivePath), &fileSystem->GetLocalHandler());

    ArchiveStorageReader* reader = ONDREL_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
    ThreadSharedObject<ArchiveStorageReader>* shared = reader;
    // Failure has just the object reference to drop. After success the reader is also acquired, so
    // both later exits call its own Release too.
    if (reader->ReadHeader(archive, 0, true) != 0)
    {
        shared->Release();
        return false;
    }
    reader->SetPrefix(prefix);
    reader->SetFolder(WithoutLastComponent(archivePath));
    // A directory kept in the data stream is found now, so its nodes can be mapped.
    reader->DiscoverDirectory();

    {
        Mutex::AutoLock lock(m_Mutex);
        if (m_MountedPaths.Find(archivePath))
        {
            reader->Release();
            shared->Release();
            return false;
        }
        MountedArchive* mounted = ONDREL_NEW(MountedArchive, m_Label)();
        mounted->path = core::string(archivePath, m_Label);
        mounted->reader = reader;
        // The map's key is the record's own string, so path must neither change nor be freed while
        // the entry exists.
        m_MountedPaths.Insert(mounted->path.c_str(), mounted);
        m_Readers.push_back(mounted);
        const dynamic_array<ArchiveNode>& nodes = reader->GetNodes();
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            // Nothing is inserted between the parts: the prefix "p/" and node "a.bin" give
            // "p/a.bin", so the prefix needs its own '/'.
            core::string key(reader->GetPrefix(), kMemFile);
            key += nodes[i].path;
            // A node with an existing key replaces the earlier one, so the archive mounted last
            // wins. The stored address requires the node array to stay put.
            m_Nodes[key] = NodeRef{reader, &nodes[i]};
        }
    }
    // The archive file stays closed until a node is opened.
    reader->Release();
    return true;
}

core::string ArchiveFileSystem::KeyOf(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    const char* rest = path;
    // The handler's own name is tried before the folders, and the first mounted folder that
    // matches wins. With the name "root", "root/a/b.bin" becomes "a/b.bin"; a path under none of
    // them is kept, less one leading '/'.
    if (BeginsPathWith(path, m_Name))
    {
        rest = path + m_Name.size();
    }
    else
    {
        for (size_t i = 0; i < m_Readers.size(); ++i)
        {
            const core::string& folder = m_Readers[i]->reader->GetFolder();
            if (BeginsPathWith(path, folder))
            {
                rest = path + folder.size();
                break;
            }
        }
    }
    if (*rest == '/')
        ++rest;
    return core::string(rest, kMemFile);
}

// The caller holds m_Mutex and uses the result under it, as it points into m_Nodes. KeyOf locks
// again, which relies on the mutex being recursive.
const ArchiveFileSystem::NodeRef* ArchiveFileSystem::FindNodeLocked(const char* path)
{
    NodeMap::const_iterator it = m_Nodes.find(KeyOf(path));
    return it == m_Nodes.end() ? nullptr : &it->second;
}

ArchiveStorageReader* ArchiveFileSystem::FindReader(const char* archivePath)
{
    Mutex::AutoLock lock(m_Mutex);
    MountedArchive** mounted = m_MountedPaths.Find(archivePath);
    return mounted ? (*mounted)->reader : nullptr;
}

bool ArchiveFileSystem::Open(FileSystemEntry& entry, FileOpenMode mode, uint32_t)
{
    if (mode != kFileOpenRead)
        return false;
    Mutex::AutoLock lock(m_Mutex);
    const NodeRef* ref = FindNodeLocked(entry.Path());
    if (!ref)
        return false;
    ArchiveReadFile* file = ONDREL_NEW(ArchiveReadFile, kMemFile)(ref->reader, ref->node);
    // The file is not yet marked acquired, so deleting it on failure drops its object reference
    // without an unmatched reader Release.
    if (!ref->reader->Acquire())
    {
        // Handing out a file that could never read would hide the failure: refuse the open.
        ONDREL_DELETE(file, kMemFile);
        entry.SetError(kFileSystemErrorOther);
        return false;
    }
    file->SetAcquired();
    entry.SetHandlers(this, this);
    entry.SetHandlerData(file);
    return true;
}

bool ArchiveFileSystem::ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    // No m_Mutex is taken here: the file reaches its reader and node through its own pointers.
    ArchiveReadFile* file = FileOf(entry);
    return file && file->ReadAt(position, size, buffer, bytesRead);
}

bool ArchiveFileSystem::Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    ArchiveReadFile* file = FileOf(entry);
    return file && file->Read(size, buffer, bytesRead);
}

bool ArchiveFileSystem::WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten)
{
    ArchiveReadFile* file = FileOf(entry);
    return file && file->WriteAt(position, size, data, bytesWritten);
}

bool ArchiveFileSystem::Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t& bytesWritten)
{
    ArchiveReadFile* file = FileOf(entry);
    return file && file->Write(size, data, bytesWritten);
}

bool ArchiveFileSystem::Close(FileSystemEntry& entry)
{
    ArchiveReadFile* file = FileOf(entry);
    if (!file)
        return false;
    // The destructor releases the reader; clearing the handler data then leaves no dangling
    // pointer in the entry.
    ONDREL_DELETE(file, kMemFile);
    entry.SetError(kFileSystemErrorNone);
    entry.SetHandlerData(nullptr);
    return true;
}

bool ArchiveFileSystem::Seek(FileSystemEntry& entry, int64_t offset, FileSeekOrigin origin)
{
    ArchiveReadFile* file = FileOf(entry);
    return file && file->Seek(offset, origin);
}

uint64_t ArchiveFileSystem::Position(FileSystemEntry& entry)
{
    ArchiveReadFile* file = FileOf(entry);
    return file ? file->Position() : 0;
}

uint64_t ArchiveFileSystem::Size(FileSystemEntry& entry)
{
    // An open entry answers from its file without the lock; otherwise the path is looked up, and a
    // missing node gives 0 like an empty one.
    if (ArchiveReadFile* file = FileOf(entry))
        return file->Size();
    Mutex::AutoLock lock(m_Mutex);
    const NodeRef* ref = FindNodeLocked(entry.Path());
    return ref ? ref->node->size : 0;
}

bool ArchiveFileSystem::OwnsPath(const char* path)
{
    if (!path)
        return false;
    Mutex::AutoLock lock(m_Mutex);
    if (BeginsPathWith(path, m_Name))
        return true;
    for (size_t i = 0; i < m_Readers.size(); ++i)
    {
        if (BeginsPathWith(path, m_Readers[i]->reader->GetFolder()))
            return true;
    }
    return false;
}

core::string ArchiveFileSystem::ToAbsolute(const char* path)
{
    return AppendPathName(m_Name.c_str(), path ? path : "");
}

bool ArchiveFileSystem::IsAbsolute(const char* path)
{
    return OwnsPath(path);
}

bool ArchiveFileSystem::GetParentPath(const char* path, core::string& parent)
{
    parent = WithoutLastComponent(path ? path : "");
    Mutex::AutoLock lock(m_Mutex);
    // The parent is filled in even when no such node exists and the result is false.
    return FindNodeLocked(parent.c_str()) != nullptr;
}

bool ArchiveFileSystem::IsDirectory(FileSystemEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    const NodeRef* ref = FindNodeLocked(entry.Path());
    return ref && (ref->node->flags & kArchiveNodeDirectory) != 0;
}

bool ArchiveFileSystem::Exists(FileSystemEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    return FindNodeLocked(entry.Path()) != nullptr;
}

bool ArchiveFileSystem::Enumerate(FileSystemEntry& entry, FileEntryInfoList& list, bool recursive, void*, uint32_t flags)
{
    core::string key = KeyOf(entry.Path());
    if (!key.empty() && key.back() == '/')
        key.resize(key.size() - 1);
    const bool absolute = IsAbsolute(entry.Path());

    Mutex::AutoLock lock(m_Mutex);
    core::string childPrefix(kMemFile);
    NodeMap::const_iterator it = m_Nodes.begin();
    // An empty key starts at the first node with an empty prefix, which all nodes match.
    if (!key.empty())
    {
        if (m_Nodes.find(key) == m_Nodes.end())
            return false;
        childPrefix = key;
        childPrefix += "/";
        // Children sort after "key/", not straight after "key" ("key.txt" lies between).
        it = m_Nodes.lower_bound(childPrefix);
    }
    for (; it != m_Nodes.end(); ++it)
    {
        const core::string& nodeKey = it->first;
        // Keys are sorted, so the first one without the prefix ends the range.
        if (!BeginsWith(nodeKey, childPrefix.c_str()))
            break;
        const char* below = nodeKey.c_str() + childPrefix.size();
        // A further '/' marks a deeper node: under "a/", "a/b/c" leaves "b/c" and is skipped.
        if (!recursive && std::strchr(below, '/'))
            continue;
        core::string output(kMemFile);
        if (absolute)
        {
            output = it->second.reader->GetFolder();
            output += "/";
        }
        output += nodeKey;
        const bool isDirectory = (it->second.node->flags & kArchiveNodeDirectory) != 0;
        const char* slash = std::strrchr(output.c_str(), '/');
        if (IsSkippedByEnumerationFlags(slash ? slash + 1 : output.c_str(), isDirectory, false, flags))
            continue;
        // Paths that would not fit the record with their terminator are left out rather than cut.
        if (output.size() > kMaxPathLength - 1)
            continue;
        FileEntryInfo* record = list.Append();
        if (!record)
            return false;
        std::memcpy(record->path, output.c_str(), output.size() + 1);
        record->isDirectory = isDirectory;
    }
    return true;
}

DataArchiveHandler* CreateArchiveFileSystem(MemLabelId label, const char* name)
{
    return ONDREL_NEW(ArchiveFileSystem, label)(label, name);
}
