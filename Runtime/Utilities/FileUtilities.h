// One-call helpers that test, create, delete, measure, list and read files and directories by
// path. Each resolves the path through the file system first, so they serve the local disk,
// archives and memory files alike. Any thread; they answer false, 0 or "" on failure.
#pragma once

#include <cstdint>
#include <set>

#include "Runtime/Core/String.h"

// How GetDirectoryListing names its entries.
enum DirectoryListingNaming
{
    kListingRelativeToCurrentDirectory = 0,
    kListingRelativeToBase = 1,
    kListingFullPath = 2,
};

core::string PathToAbsolutePath(const core::string& path);
bool IsAbsoluteFilePath(const core::string& path);
bool IsDirectoryCreated(const core::string& path);
bool IsFileCreated(const core::string& path);
bool IsFileOrDirectoryCreated(const core::string& path);
// Prints "CreateDirectory '<path>' failed: ..." to the console when the handler refuses.
bool CreateDirectory(const core::string& path);
// Creates the missing parents first; false when a parent or the path itself is a file.
bool CreateDirectoryRecursive(const core::string& path);
// Whether the path is a directory afterwards (an existing file answers false).
bool EnsureDirectoryExists(const core::string& path, bool recursive = true);
// Whether the path is a file afterwards (an existing directory answers false).
bool EnsureFileExists(const core::string& path);
bool DeleteFileOrDirectory(const core::string& path, bool recursive = true);
bool DeleteFileOrDirectoryRecursive(const core::string& path);
uint64_t GetFileLength(const core::string& path);
bool SetFileFlags(const core::string& path, uint32_t mask, uint32_t flags);
bool IsFileLocked(const core::string& path);
// The whole file; on failure out is cleared.
bool ReadTextFile(const core::string& path, core::string& out);
bool ReadFromFile(const core::string& path, void* buffer, uint64_t position, uint64_t size);
// The directory's entries (not recursive; flags are the enumeration filter bits), named as naming
// says, added to out.
bool GetDirectoryListing(const core::string& path, uint32_t flags, std::set<core::string>& out,
    DirectoryListingNaming naming = kListingFullPath, const core::string& base = core::string());
core::string GetCurrentDirectory();
core::string GetApplicationContentsFolder();
