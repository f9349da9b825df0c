// The file system every engine file access goes through: a list of mounted handlers searched from
// the last mounted to the first, and a default handler for the paths no mounted handler claims.
// Any thread may resolve paths; mounting is rare and takes the write side of the handler lock.
#pragma once

#include <atomic>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/VirtualFileSystem/DataArchiveHandler.h"
#include "Runtime/VirtualFileSystem/FileSystemReadWriteLock.h"

class HandlerChain;
class LocalFileSystemiPhone;
class MemoryFileSystem;

class FileSystem
{
public:
    FileSystem();
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // The handler of a path: the last mounted handler that owns it, else the default handler.
    FileSystemHandler* FindHandler(const char* path);

    // False for null or an already mounted handler. The file system does not own mounted handlers.
    bool Mount(FileSystemHandler* handler);
    // False when the handler is not mounted; later handlers move up.
    bool Unmount(FileSystemHandler* handler);

    // Mounts the player-data archive; false (silently) when the archive file does not exist.
    bool MountDataArchive(const char* dataFolder, const char* archivePath);
    // Where MountDataArchive gets its archive handler; the archive file system unless replaced.
    void SetDataArchiveHandlerFactory(DataArchiveHandlerFactory factory) { m_ArchiveFactory = factory; }

    core::string ToAbsolute(const char* path);
    bool IsAbsolute(const char* path);

    // Returns the previous current directory. Not guarded: the player sets it at start and
    // shutdown only.
    core::string SetCurrentDirectory(const char* path);
    core::string GetCurrentDirectory() const;
    const char* GetCurrentDirectoryText() const { return m_CurrentDirectory; }

    bool Delete(const char* path, bool recursive);
    bool Enumerate(const char* path, FileEntryInfoList& list, bool recursive, uint32_t flags);

    // Pass-throughs to the local handler.
    core::string GetApplicationContentsPath();
    core::string GetLastErrorText();
    bool GetAvailableDiskSpace(const char* path, uint64_t& bytes);

    FileSystemHandler* GetDefaultHandler() const { return m_DefaultHandler.load(std::memory_order_acquire); }
    LocalFileSystemiPhone& GetLocalHandler() { return *m_LocalHandler; }
    // Created with the prefix "mem:/" and not mounted: mount it to serve "mem:/" paths.
    MemoryFileSystem& GetMemoryFileSystem() { return *m_MemoryFileSystem; }
    DataArchiveHandler* GetDataArchiveHandler() const { return m_DataArchiveHandler; }
    size_t GetMountedHandlerCount();

private:
    // Read without the lock on every lookup, replaced under the write lock: an atomic pointer.
    std::atomic<FileSystemHandler*> m_DefaultHandler;
    LocalFileSystemiPhone* m_LocalHandler;
    DataArchiveHandler* m_DataArchiveHandler;
    HandlerChain* m_Chain;
    MemoryFileSystem* m_MemoryFileSystem;
    DataArchiveHandlerFactory m_ArchiveFactory;
    dynamic_array<FileSystemHandler*> m_Mounted;
    FileSystemReadWriteLock m_Lock;
    Mutex m_Mutex;
    char m_CurrentDirectory[kMaxPathLength];
};

// The process-wide file system, between CreateFileSystem and DestroyFileSystem.
FileSystem& GetFileSystem();
// The same, or null outside that span.
FileSystem* GetFileSystemPtr();
void CreateFileSystem();
void DestroyFileSystem();
