#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"

#include <cstring>

#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/MemoryFile.h"

namespace
{
MemoryFile* FileOf(const FileSystemEntry& entry)
{
    return static_cast<MemoryFile*>(entry.HandlerData());
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

const char* LastComponent(const char* path)
{
    if (const char* slash = std::strrchr(path, '/'))
        return slash + 1;
    if (const char* backslash = std::strrchr(path, '\\'))
        return backslash + 1;
    return path;
}
}

MemoryFileSystem::MemoryFileSystem(const char* prefix) : m_Prefix(prefix ? prefix : "", kMemFile)
{
    if (!m_Prefix.empty() && m_Prefix[m_Prefix.size() - 1] == '/')
        m_Prefix.resize(m_Prefix.size() - 1);
    // The root directory always exists.
    m_Nodes[core::string(kMemFile)] = ONDREL_NEW(Node, kMemFile)();
}

MemoryFileSystem::~MemoryFileSystem()
{
    Mutex::AutoLock lock(m_Mutex);
    for (NodeMap::iterator it = m_Nodes.begin(); it != m_Nodes.end(); ++it)
    {
        if (it->second->data)
            it->second->data->Release();
        ONDREL_DELETE(it->second, kMemFile);
    }
    m_Nodes.clear();
}

core::string MemoryFileSystem::RelativeOf(const char* path) const
{
    if (!path)
        return core::string(kMemFile);
    const size_t prefixLength = m_Prefix.size();
    if (prefixLength && std::strncmp(path, m_Prefix.c_str(), prefixLength) == 0)
        path += prefixLength;
    while (*path == '/')
        ++path;
    size_t length = std::strlen(path);
    if (length > 0 && path[length - 1] == '/')
        --length;
    return core::string(path, length, kMemFile);
}

core::string MemoryFileSystem::KeyOf(const char* path) const
{
    core::string key = RelativeOf(path);
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = LowerAscii(key[i]);
    return key;
}

MemoryFileSystem::Node* MemoryFileSystem::Find(const char* path)
{
    NodeMap::iterator it = m_Nodes.find(KeyOf(path));
    return it == m_Nodes.end() ? nullptr : it->second;
}

MemoryFileSystem::Node* MemoryFileSystem::FindOrCreate(const char* relative, bool directory)
{
    const core::string key = KeyOf(relative);
    NodeMap::iterator it = m_Nodes.find(key);
    if (it != m_Nodes.end())
        return it->second;
    Node* node = ONDREL_NEW(Node, kMemFile)();
    const core::string name = RelativeOf(relative);
    if (name != key)
        node->name = name;
    if (!directory)
        node->data = ONDREL_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile, kDefaultMemoryFileBlockSize);
    m_Nodes[key] = node;
    return node;
}

void MemoryFileSystem::DestroyNode(NodeMap::iterator it)
{
    if (it->second->data)
        it->second->data->Release();
    ONDREL_DELETE(it->second, kMemFile);
    m_Nodes.erase(it);
}

bool MemoryFileSystem::IsChildKey(const core::string& key, const core::string& parent)
{
    if (parent.empty())
        return !key.empty();
    return key.size() > parent.size() && key[parent.size()] == '/' && std::memcmp(key.c_str(), parent.c_str(), parent.size()) == 0;
}

bool MemoryFileSystem::Open(FileSystemEntry& entry, FileOpenMode mode, uint32_t)
{
    MemoryFile* file = nullptr;
    {
        Mutex::AutoLock lock(m_Mutex);
        if (mode == kFileOpenRead)
        {
            Node* node = Find(entry.Path());
            if (node && node->state != kNodeWriting)
            {
                node->state = kNodeReading;
                if (node->data)
                    file = ONDREL_NEW(MemoryFile, kMemFile)(kMemFile, node->data, kFileOpenRead);
                else
                    file = ONDREL_NEW(MemoryFile, kMemFile)(kMemFile, kFileOpenRead);
            }
        }
        else if (mode == kFileOpenWrite || mode == kFileOpenReadWrite || mode == kFileOpenAppend)
        {
            Node* node = FindOrCreate(entry.Path(), false);
            if (node->data && node->state != kNodeWriting)
            {
                bool ready = true;
                if (node->copyOnWrite)
                {
                    MemoryFileData* copy = node->data->Clone();
                    if (copy)
                    {
                        node->data->Release();
                        node->data = copy;
                        node->copyOnWrite = false;
                    }
                    else
                        ready = false;
                }
                if (ready)
                {
                    const uint32_t previousState = node->state;
                    node->state = kNodeWriting;
                    file = ONDREL_NEW(MemoryFile, kMemFile)(kMemFile, node->data, mode);
                    if (mode == kFileOpenWrite)
                        file->SetLength(0);
                    else if (mode == kFileOpenAppend && !file->Seek(0, kFileSeekEnd))
                        file->Close();
                    if (!file->IsOpen())
                        node->state = previousState;
                }
            }
        }
    }

    if (file && file->IsOpen())
    {
        entry.SetHandlerData(file);
        AttachEntry(entry);
        entry.SetError(kFileSystemErrorNone);
        return true;
    }
    if (file)
        ONDREL_DELETE(file, kMemFile);
    entry.SetError(kFileSystemErrorOther);
    return false;
}

bool MemoryFileSystem::ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    bytesRead = 0;
    MemoryFile* file = FileOf(entry);
    return file && file->ReadAt(position, size, buffer, bytesRead);
}

bool MemoryFileSystem::Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    bytesRead = 0;
    MemoryFile* file = FileOf(entry);
    return file && file->Read(size, buffer, bytesRead);
}

bool MemoryFileSystem::WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    MemoryFile* file = FileOf(entry);
    return file && file->WriteAt(position, size, data, bytesWritten);
}

bool MemoryFileSystem::Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    MemoryFile* file = FileOf(entry);
    return file && file->Write(size, data, bytesWritten);
}

bool MemoryFileSystem::Close(FileSystemEntry& entry)
{
    if (MemoryFile* file = FileOf(entry))
        ONDREL_DELETE(file, kMemFile);
    entry.SetHandlerData(nullptr);
    entry.SetError(kFileSystemErrorNone);

    Mutex::AutoLock lock(m_Mutex);
    Node* node = Find(entry.Path());
    if (node && (!node->data || node->data->GetRefCount() == 1))
        node->state = kNodeClosed;
    return true;
}

bool MemoryFileSystem::Seek(FileSystemEntry& entry, int64_t offset, FileSeekOrigin origin)
{
    MemoryFile* file = FileOf(entry);
    return file && file->Seek(offset, origin);
}

uint64_t MemoryFileSystem::Position(FileSystemEntry& entry)
{
    MemoryFile* file = FileOf(entry);
    return file ? file->Position() : 0;
}

bool MemoryFileSystem::SetLength(FileSystemEntry& entry, uint64_t length)
{
    MemoryFile* file = FileOf(entry);
    return file && file->SetLength(length);
}

uint64_t MemoryFileSystem::Size(FileSystemEntry& entry)
{
    if (MemoryFile* file = FileOf(entry))
        return file->Size();
    Mutex::AutoLock lock(m_Mutex);
    Node* node = Find(entry.Path());
    return node && node->data ? node->data->Size() : 0;
}

bool MemoryFileSystem::OwnsPath(const char* path)
{
    // Only paths that begin with the prefix: "/data/mem:/x" is a local path.
    return IsAbsolute(path);
}

core::string MemoryFileSystem::ToAbsolute(const char* path)
{
    return AppendPathName(m_Prefix, core::string(path ? path : "", kMemFile));
}

bool MemoryFileSystem::IsAbsolute(const char* path)
{
    return path && !m_Prefix.empty() && std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

bool MemoryFileSystem::GetParentPath(const char* path, core::string& parent)
{
    if (!path)
        return false;
    const char* slash = std::strrchr(path, '/');
    core::string result(path, slash ? static_cast<size_t>(slash - path) : 0, kMemFile);
    Mutex::AutoLock lock(m_Mutex);
    parent = result;
    return Find(result.c_str()) != nullptr;
}

const char* MemoryFileSystem::GetLastPathComponent(const char* path)
{
    return path ? LastComponent(path) : nullptr;
}

bool MemoryFileSystem::IsDirectory(FileSystemEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    Node* node = Find(entry.Path());
    return node && !node->data;
}

bool MemoryFileSystem::HasFlag4(FileSystemEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    Node* node = Find(entry.Path());
    return node && (node->flags & 4) != 0;
}

int64_t MemoryFileSystem::GetLastModified(FileSystemEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    Node* node = Find(entry.Path());
    return node ? node->lastModified : 0;
}

bool MemoryFileSystem::IsLocked(FileSystemEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    Node* node = Find(entry.Path());
    return node && node->data && node->state == kNodeWriting;
}

bool MemoryFileSystem::SetFlags(FileSystemEntry& entry, uint32_t mask, uint32_t value)
{
    Mutex::AutoLock lock(m_Mutex);
    Node* node = Find(entry.Path());
    if (!node)
        return false;
    node->flags = value | (node->flags & ~mask);
    return true;
}

bool MemoryFileSystem::CreateFile(FileSystemEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    if (Find(entry.Path()))
        return false;
    FindOrCreate(entry.Path(), false);
    return true;
}

bool MemoryFileSystem::CreateDirectory(FileSystemEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    if (Find(entry.Path()))
        return false;
    FindOrCreate(entry.Path(), true);
    return true;
}

bool MemoryFileSystem::Delete(FileSystemEntry& entry, bool recursive)
{
    Mutex::AutoLock lock(m_Mutex);
    const core::string key = KeyOf(entry.Path());
    if (key.empty())
        return false;
    NodeMap::iterator it = m_Nodes.find(key);
    if (it == m_Nodes.end())
        return false;
    if (!it->second->data)
    {
        // Keys beginning with the directory's key but not followed by '/' ("d.txt", "dx") are
        // siblings, not children.
        NodeMap::iterator child = it;
        for (++child; child != m_Nodes.end() && child->first.size() >= key.size() &&
             std::memcmp(child->first.c_str(), key.c_str(), key.size()) == 0;)
        {
            if (!IsChildKey(child->first, key))
            {
                ++child;
                continue;
            }
            if (!recursive)
                return false;
            NodeMap::iterator next = child;
            ++next;
            DestroyNode(child);
            child = next;
        }
    }
    DestroyNode(m_Nodes.find(key));
    return true;
}

bool MemoryFileSystem::Lock(FileSystemEntry&, FileLockOperation)
{
    Mutex::AutoLock lock(m_Mutex);
    return false;
}

bool MemoryFileSystem::Touch(FileSystemEntry&)
{
    Mutex::AutoLock lock(m_Mutex);
    return false;
}

bool MemoryFileSystem::Copy(FileSystemEntry& source, FileSystemEntry& destination)
{
    Mutex::AutoLock lock(m_Mutex);
    Node* from = Find(source.Path());
    if (!from || !from->data || from->state == kNodeWriting)
        return false;
    // A writer on the destination would keep its old data and leave the node marked as
    // written for good.
    Node* existing = Find(destination.Path());
    if (existing && existing->data && existing->state == kNodeWriting)
        return false;
    Node* to = existing ? existing : FindOrCreate(destination.Path(), true);
    from->data->AddRef();
    if (to->data)
        to->data->Release();
    to->data = from->data;
    // Both sides share the bytes until one of them is opened for writing.
    to->copyOnWrite = true;
    from->copyOnWrite = true;
    return true;
}

bool MemoryFileSystem::Move(FileSystemEntry& source, FileSystemEntry& destination)
{
    Mutex::AutoLock lock(m_Mutex);
    const core::string sourceKey = KeyOf(source.Path());
    const core::string destinationKey = KeyOf(destination.Path());
    if (sourceKey.empty())
        return false;
    NodeMap::iterator sourceIt = m_Nodes.find(sourceKey);
    if (sourceIt == m_Nodes.end())
        return false;
    Node* existing = Find(destination.Path());
    if (existing && !existing->data)
        return false;
    if (existing && (existing == sourceIt->second || existing->state == kNodeWriting))
        return false;
    // A directory cannot move into itself: the moved nodes would lose their parent.
    if (IsChildKey(destinationKey, sourceKey))
        return false;

    // The keys to move: the source alone for a file, with everything under it for a directory.
    dynamic_array<core::string> keys(kMemTempAlloc);
    keys.push_back(sourceKey);
    if (sourceIt->second->data && sourceIt->second->state == kNodeWriting)
        return false;
    if (!sourceIt->second->data)
    {
        for (NodeMap::iterator it = std::next(sourceIt); it != m_Nodes.end(); ++it)
        {
            if (IsChildKey(it->first, sourceKey))
            {
                if (it->second->data && it->second->state == kNodeWriting)
                    return false;
                keys.push_back(it->first);
            }
            else if (it->first.size() < sourceKey.size() || std::memcmp(it->first.c_str(), sourceKey.c_str(), sourceKey.size()) != 0)
                break;
        }
    }

    const core::string destinationRelative = RelativeOf(destination.Path());
    for (size_t i = 0; i < keys.size(); ++i)
    {
        NodeMap::iterator oldIt = m_Nodes.find(keys[i]);
        if (oldIt == m_Nodes.end())
            continue;
        Node* old = oldIt->second;
        // The new relative path keeps the spelling of the old one after the source part.
        const core::string& oldName = old->name.empty() ? oldIt->first : old->name;
        core::string newRelative(destinationRelative);
        if (oldName.size() > sourceKey.size())
            newRelative.append(oldName.c_str() + sourceKey.size(), oldName.size() - sourceKey.size());
        for (size_t c = 0; c < newRelative.size(); ++c)
        {
            if (newRelative[c] == '\\')
                newRelative[c] = '/';
        }
        Node* target = FindOrCreate(newRelative.c_str(), true);
        if (target->data)
            target->data->Release();
        target->data = old->data;
        target->lastModified = old->lastModified;
        target->flags = old->flags;
        target->copyOnWrite = old->copyOnWrite;
        old->data = nullptr;
        DestroyNode(m_Nodes.find(keys[i]));
    }
    return true;
}

bool MemoryFileSystem::Enumerate(FileSystemEntry& entry, FileEntryInfoList& list, bool recursive, void*, uint32_t flags)
{
    Mutex::AutoLock lock(m_Mutex);
    const core::string key = KeyOf(entry.Path());
    const bool absolute = IsAbsolute(entry.Path());
    NodeMap::iterator it = key.empty() ? m_Nodes.begin() : m_Nodes.find(key);
    if (it == m_Nodes.end())
        return false;

    bool reachedChildren = false;
    for (++it; it != m_Nodes.end(); ++it)
    {
        const core::string& childKey = it->first;
        if (!IsChildKey(childKey, key))
        {
            if (reachedChildren)
                break;
            continue;
        }
        reachedChildren = true;
        const size_t directoryPart = key.empty() ? 0 : key.size() + 1;
        if (!recursive && std::strchr(childKey.c_str() + directoryPart, '/'))
            continue;

        const Node* node = it->second;
        const core::string& name = node->name.empty() ? childKey : node->name;
        const bool isDirectory = node->data == nullptr;
        if (IsSkippedByEnumerationFlags(LastComponent(name.c_str()), isDirectory, false, flags))
            continue;
        const core::string output = absolute ? m_Prefix + "/" + name : name;
        if (output.size() > kMaxPathLength - 1)
            continue;
        FileEntryInfo* record = list.Append();
        if (!record)
            return false;
        std::memcpy(record->path, output.c_str(), output.size() + 1);
        record->isDirectory = isDirectory;
        record->lastModified = node->lastModified;
    }
    return true;
}

bool MemoryFileSystem::Exists(FileSystemEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    return Find(entry.Path()) != nullptr;
}

uint32_t MemoryFileSystem::GetNodeState(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    Node* node = Find(path);
    return node ? node->state : 0;
}

MemoryFileData* MemoryFileSystem::GetNodeData(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    Node* node = Find(path);
    return node ? node->data : nullptr;
}
