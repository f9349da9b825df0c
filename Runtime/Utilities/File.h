// One file opened through the file system, read and written by position. A File is used by one
// thread at a time; different Files may be used on different threads.
#pragma once

#include <cstdint>

#include "Runtime/Core/String.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"

class FileAccessor;

class File
{
public:
    // Open flag: retry a failed open, up to kOpenAttempts attempts kOpenRetrySeconds apart.
    static constexpr uint32_t kOpenRetry = 2;
    static constexpr int kOpenAttempts = 5;
    static constexpr double kOpenRetrySeconds = 0.2;

    File();
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Resolves the path through the file system, then opens it; a failed open leaves the File closed.
    bool Open(const core::string& path, FileOpenMode mode, uint32_t flags = 0);
    bool Open(const FileSystemEntry& entry, FileOpenMode mode, uint32_t flags = 0);
    // Reads at position; the File's position becomes position + bytes read.
    uint64_t Read(uint64_t position, void* buffer, uint64_t size);
    // Reads at the accessor's position and advances.
    uint64_t Read(void* buffer, uint64_t size);
    // True only when every byte was written.
    bool Write(const void* buffer, uint64_t size);
    uint64_t GetFileLength();
    bool IsOpen() const { return m_Entry != nullptr && m_Accessor != nullptr; }
    uint64_t GetPosition() const { return m_Position; }
    // The resolved path; empty when closed.
    const char* GetPath() const;
    // False (after logging "Closing file <path>") when the handler's close failed; closed either way.
    bool Close();

private:
    void Release();

    FileSystemEntry* m_Entry;
    FileAccessor* m_Accessor;
    uint64_t m_Position;
    int32_t m_Open;
};
