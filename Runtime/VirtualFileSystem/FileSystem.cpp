#include "Runtime/VirtualFileSystem/FileSystem.h"

#include <cstring>

#include "Runtime/VirtualFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/FileSystemConsole.h"
#include "Runtime/VirtualFileSystem/HandlerChain.h"
#include "Runtime/VirtualFileSystem/LocalFileSystem.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"

namespace
{
std::atomic<FileSystem*> g_FileSystem{nullptr};
}

FileSystem::FileSystem()
    : m_DefaultHandler(nullptr)
    , m_LocalHandler(nullptr)
    , m_DataArchiveHandler(nullptr)
    , m_Chain(nullptr)
    , m_MemoryFileSystem(nullptr)
    , m_ArchiveFactory(&CreateArchiveFileSystem)
    , m_Mounted(kMemFile)
{
    m_CurrentDirectory[0] = 0;
    m_LocalHandler = ONDREL_NEW(LocalFileSystemiPhone, kMemFile)(this);
    m_MemoryFileSystem = ONDREL_NEW(MemoryFileSystem, kMemFile)("mem:/");
    m_DefaultHandler.store(m_LocalHandler, std::memory_order_release);
}

FileSystem::~FileSystem()
{
    m_DefaultHandler.store(nullptr, std::memory_order_release);
    ONDREL_DELETE(m_MemoryFileSystem, kMemFile);
    ONDREL_DELETE(m_DataArchiveHandler, kMemFile);
    ONDREL_DELETE(m_Chain, kMemFile);
    ONDREL_DELETE(m_LocalHandler, kMemFile);
}

FileSystemHandler* FileSystem::FindHandler(const char* path)
{
    if (!path)
        path = "";
    {
        FileSystemReadWriteLock::ReadAutoLock lock(m_Lock);
        for (size_t i = m_Mounted.size(); i-- > 0;)
        {
            if (m_Mounted[i]->OwnsPath(path))
                return m_Mounted[i];
        }
    }
    return m_DefaultHandler.load(std::memory_order_acquire);
}

bool FileSystem::Mount(FileSystemHandler* handler)
{
    if (!handler)
        return false;
    FileSystemReadWriteLock::WriteAutoLock lock(m_Lock);
    for (size_t i = 0; i < m_Mounted.size(); ++i)
    {
        if (m_Mounted[i] == handler)
            return false;
    }
    m_Mounted.push_back(handler);
    return true;
}

bool FileSystem::Unmount(FileSystemHandler* handler)
{
    FileSystemReadWriteLock::WriteAutoLock lock(m_Lock);
    for (size_t i = 0; i < m_Mounted.size(); ++i)
    {
        if (m_Mounted[i] == handler)
        {
            m_Mounted.erase(m_Mounted.begin() + i);
            return true;
        }
    }
    return false;
}

size_t FileSystem::GetMountedHandlerCount()
{
    FileSystemReadWriteLock::ReadAutoLock lock(m_Lock);
    return m_Mounted.size();
}

bool FileSystem::MountDataArchive(const char* dataFolder, const char* archivePath)
{
    {
        FileSystemEntry archive;
        archive.SetForHandler(archivePath, archivePath ? std::strlen(archivePath) : 0, FindHandler(archivePath));
        if (!archive.Handler() || !archive.Exists())
            return false;
    }
    FileSystemPrintConsole("Loading player data from %s", archivePath);

    DataArchiveHandler* archiveHandler;
    {
        FileSystemReadWriteLock::WriteAutoLock lock(m_Lock);
        if (!m_DataArchiveHandler && m_ArchiveFactory)
        {
            m_DataArchiveHandler = m_ArchiveFactory(kMemFile, dataFolder ? dataFolder : "");
            if (m_DataArchiveHandler)
            {
                m_Chain = ONDREL_NEW(HandlerChain, kMemFile)();
                m_Chain->AddHandler(m_LocalHandler);
                m_Chain->AddHandler(m_DataArchiveHandler);
                m_DefaultHandler.store(m_Chain, std::memory_order_release);
            }
        }
        archiveHandler = m_DataArchiveHandler;
    }
    // Outside the lock: mounting opens the archive file, and opening resolves its path.
    if (!archiveHandler || !archiveHandler->MountArchive(archivePath, ""))
    {
        FileSystemPrintConsole("Failed to install Player data archive: %s!", archivePath);
        return false;
    }
    return true;
}

core::string FileSystem::ToAbsolute(const char* path)
{
    if (!path)
        return core::string();
    {
        FileSystemReadWriteLock::ReadAutoLock lock(m_Lock);
        for (size_t i = m_Mounted.size(); i-- > 0;)
        {
            FileSystemHandler* handler = m_Mounted[i];
            if (handler->IsAbsolute(path))
                return core::string(path);
            if (handler->ResolvesRelativePaths())
                return handler->ToAbsolute(path);
        }
    }
    return m_LocalHandler->ToAbsolute(path);
}

bool FileSystem::IsAbsolute(const char* path)
{
    if (!path)
        return false;
    {
        FileSystemReadWriteLock::ReadAutoLock lock(m_Lock);
        for (size_t i = m_Mounted.size(); i-- > 0;)
        {
            if (m_Mounted[i]->IsAbsolute(path))
                return true;
        }
    }
    return m_LocalHandler->IsAbsolute(path);
}

core::string FileSystem::SetCurrentDirectory(const char* path)
{
    core::string previous(m_CurrentDirectory);
    // Cut to the buffer like any stored path, so the text always stays terminated.
    const size_t length = path ? strnlen(path, kMaxPathLength - 1) : 0;
    if (length)
        std::memcpy(m_CurrentDirectory, path, length);
    m_CurrentDirectory[length] = 0;
    return previous;
}

core::string FileSystem::GetCurrentDirectory() const
{
    return core::string(m_CurrentDirectory);
}

bool FileSystem::Delete(const char* path, bool recursive)
{
    FileSystemEntry entry(path);
    return entry.Delete(recursive);
}

bool FileSystem::Enumerate(const char* path, FileEntryInfoList& list, bool recursive, uint32_t flags)
{
    FileSystemEntry entry(path);
    return entry.Handler() && entry.Handler()->Enumerate(entry, list, recursive, nullptr, flags);
}

core::string FileSystem::GetApplicationContentsPath()
{
    return m_LocalHandler->GetApplicationContentsPath();
}

core::string FileSystem::GetLastErrorText()
{
    return m_LocalHandler->GetLastErrorText();
}

bool FileSystem::GetAvailableDiskSpace(const char* path, uint64_t& bytes)
{
    return m_LocalHandler->GetAvailableDiskSpace(path, bytes);
}

FileSystem& GetFileSystem()
{
    return *g_FileSystem.load(std::memory_order_acquire);
}

FileSystem* GetFileSystemPtr()
{
    return g_FileSystem.load(std::memory_order_acquire);
}

void CreateFileSystem()
{
    if (g_FileSystem.load(std::memory_order_acquire))
        return;
    g_FileSystem.store(ONDREL_NEW(FileSystem, kMemFile)(), std::memory_order_release);
}

void DestroyFileSystem()
{
    FileSystem* fileSystem = g_FileSystem.exchange(nullptr, std::memory_order_acq_rel);
    ONDREL_DELETE(fileSystem, kMemFile);
}
