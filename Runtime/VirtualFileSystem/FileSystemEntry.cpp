#include "Runtime/VirtualFileSystem/FileSystemEntry.h"

#include <cstring>

#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

namespace
{
bool EqualsIgnoreCaseAscii(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
    {
        char ca = *a, cb = *b;
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<char>(cb - 'A' + 'a');
        if (ca != cb)
            return false;
    }
    return *a == *b;
}

bool EndsWithIgnoreCaseAscii(const char* text, const char* suffix)
{
    const size_t n = std::strlen(text), m = std::strlen(suffix);
    return n >= m && EqualsIgnoreCaseAscii(text + n - m, suffix);
}
}

bool IsSkippedByEnumerationFlags(const char* name, bool isDirectory, bool isHidden, uint32_t flags)
{
    if (isDirectory)
    {
        if ((flags & kFileEnumSkipHiddenDirectories) && isHidden)
            return true;
        if ((flags & kFileEnumSkipDirectories) && !isHidden)
            return true;
    }
    else
    {
        if ((flags & kFileEnumSkipHiddenFiles) && isHidden)
            return true;
        if ((flags & kFileEnumSkipFiles) && !isHidden)
            return true;
    }
    if (flags & kFileEnumSkipIgnoredNames)
    {
        const size_t length = std::strlen(name);
        if (name[0] == '.' || EqualsIgnoreCaseAscii(name, "cvs") || (length > 0 && name[length - 1] == '~'))
            return true;
    }
    if ((flags & kFileEnumSkipTempFiles) && !isDirectory && EndsWithIgnoreCaseAscii(name, ".tmp"))
        return true;
    return false;
}

bool CopyPathChecked(char (&destination)[kMaxPathLength], const char* text, size_t length)
{
    destination[0] = 0;
    if (text == nullptr)
        return true;
    const size_t n = strnlen(text, length);
    if (n > kMaxPathLength - 1)
        return false;
    std::memcpy(destination, text, n);
    destination[n] = 0;
    return true;
}

FileSystemEntry::FileSystemEntry()
    : m_Handler(nullptr), m_AccessorHandler(nullptr), m_HandlerData(nullptr), m_Error(kFileSystemErrorNone)
{
    m_Path[0] = 0;
}

FileSystemEntry::FileSystemEntry(const char* path) : FileSystemEntry()
{
    Set(path);
}

FileSystemEntry::FileSystemEntry(const char* path, size_t length) : FileSystemEntry()
{
    Set(path, length);
}

FileSystemEntry::FileSystemEntry(const FileSystemEntry& other) : FileSystemEntry()
{
    CopyFrom(other);
}

FileSystemEntry& FileSystemEntry::operator=(const FileSystemEntry& other)
{
    if (this == &other)
        return *this;
    Detach();
    CopyFrom(other);
    return *this;
}

FileSystemEntry::~FileSystemEntry()
{
    Detach();
}

void FileSystemEntry::Detach()
{
    if (m_Handler)
        m_Handler->DetachEntry(*this);
    m_Handler = nullptr;
    m_AccessorHandler = nullptr;
    m_HandlerData = nullptr;
    m_Error = kFileSystemErrorNone;
    m_Path[0] = 0;
}

void FileSystemEntry::CopyFrom(const FileSystemEntry& other)
{
    std::memcpy(m_Path, other.m_Path, kMaxPathLength);
    m_Handler = other.m_Handler;
    m_AccessorHandler = other.m_AccessorHandler;
    m_HandlerData = nullptr;
    m_Error = kFileSystemErrorNone;
    if (m_Handler)
        m_Handler->AttachEntry(*this);
}

void FileSystemEntry::Set(const char* path)
{
    Set(path, path ? std::strlen(path) : 0);
}

void FileSystemEntry::Set(const char* path, size_t length)
{
    Detach();
    if (!CopyPathChecked(m_Path, path, length))
    {
        m_Error = kFileSystemErrorOther;
        return;
    }
    // The handler sees the path as the caller wrote it; the stored copy uses '/' only.
    FileSystem* fileSystem = GetFileSystemPtr();
    AttachPath(fileSystem ? fileSystem->FindHandler(m_Path) : nullptr);
}

void FileSystemEntry::SetForHandler(const char* path, size_t length, FileSystemHandler* handler)
{
    Detach();
    if (!CopyPathChecked(m_Path, path, length))
    {
        m_Error = kFileSystemErrorOther;
        return;
    }
    AttachPath(handler);
}

void FileSystemEntry::AttachPath(FileSystemHandler* handler)
{
    for (char* c = m_Path; *c; ++c)
    {
        if (*c == '\\')
            *c = '/';
    }
    if (handler)
        handler->AttachEntry(*this);
}

bool FileSystemEntry::Exists()
{
    return m_Handler && m_Handler->Exists(*this);
}

bool FileSystemEntry::IsDirectory()
{
    return m_Handler && m_Handler->IsDirectory(*this);
}

bool FileSystemEntry::IsExistingDirectory()
{
    return m_Handler && m_Handler->IsDirectory(*this) && m_Handler->Exists(*this);
}

bool FileSystemEntry::CreateFile()
{
    return m_Handler && m_Handler->CreateFile(*this);
}

bool FileSystemEntry::CreateDirectory()
{
    return m_Handler && m_Handler->CreateDirectory(*this);
}

bool FileSystemEntry::Delete(bool recursive)
{
    return m_Handler && m_Handler->Delete(*this, recursive);
}

bool FileSystemEntry::SetFlags(uint32_t mask, uint32_t value)
{
    return m_Handler && m_Handler->SetFlags(*this, mask, value);
}

bool FileSystemEntry::IsLocked()
{
    return m_Handler && m_Handler->IsLocked(*this);
}

uint64_t FileSystemEntry::Size()
{
    return m_AccessorHandler ? m_AccessorHandler->Size(*this) : 0;
}

bool FileSystemEntry::Lock(FileLockOperation operation, FileAccessor* accessor)
{
    if (!m_Handler || !m_Handler->Lock(*this, operation))
        return false;
    if (accessor && m_HandlerData)
    {
        // The descriptor has one owner: the accessor, which closes it (and so unlocks).
        accessor->AdoptOpenEntry(*this);
        m_HandlerData = nullptr;
    }
    return true;
}

FileEntryInfoList::FileEntryInfoList(MemLabelId label) : m_Label(label), m_Blocks(label), m_Count(0)
{
}

FileEntryInfoList::~FileEntryInfoList()
{
    clear();
}

FileEntryInfo* FileEntryInfoList::Append()
{
    if (m_Count == m_Blocks.size() * kBlockSize)
    {
        Block* block = ONDREL_NEW(Block, m_Label)(m_Label);
        if (!block->reserve(kBlockSize))
        {
            ONDREL_DELETE(block, m_Label);
            return nullptr;
        }
        m_Blocks.push_back(block);
    }
    Block& block = *m_Blocks[m_Count / kBlockSize];
    block.resize_uninitialized(m_Count % kBlockSize + 1);
    FileEntryInfo* info = &block[m_Count % kBlockSize];
    std::memset(info, 0, sizeof(FileEntryInfo));
    ++m_Count;
    return info;
}

void FileEntryInfoList::clear()
{
    for (size_t i = 0; i < m_Blocks.size(); ++i)
        ONDREL_DELETE(m_Blocks[i], m_Label);
    m_Blocks.clear_and_free();
    m_Count = 0;
}
