/*
 * Loads a named file from the asset folder whole into memory and shares it through a reference
 * count. CreateWithName checks the name, builds the path from GetDataAssetFolder and reads the
 * file; any failure gives null and leaves nothing open or allocated. GetBytes then copies ranges
 * out of that memory, and the last Release frees it. The folder is a guarded global, defaulting to
 * "Assets" in the bundle.
 */
#include "Platform/Foundation/DataAsset.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "Platform/Folders/BundlePath.h"

namespace
{
constexpr size_t kMaxAssetFolderLength = 4096;
std::mutex g_FolderMutex;
char g_Folder[kMaxAssetFolderLength];
bool g_FolderSet = false;

}

// No name from outside may reach a file beyond the folder.
bool DataAsset::IsContainedName(const char* name)
{
    if (name[0] == 0 || name[0] == '/')
        return false;
    for (const char* p = name; *p;)
    {
        const char* end = std::strchr(p, '/');
        const size_t length = end ? static_cast<size_t>(end - p) : std::strlen(p);
        // Only a whole ".." component is refused: "a/../b" fails, while "a..b" and "..a/b" pass.
        if (length == 2 && p[0] == '.' && p[1] == '.')
            return false;
        p += length;
        if (*p == '/')
            ++p;
    }
    return true;
}

bool DataAsset::IsClassAvailable()
{
    return true;
}

DataAsset* DataAsset::CreateWithName(const char* name)
{
    if (!name || !IsContainedName(name))
        return nullptr;
    char folder[kMaxAssetFolderLength];
    char path[kMaxAssetFolderLength * 2];
    // snprintf returns the length it needed, so a path that would be cut short is refused and
    // never opened as some other file.
    if (!GetDataAssetFolder(folder, sizeof(folder)) ||
        std::snprintf(path, sizeof(path), "%s/%s", folder, name) >= static_cast<int>(sizeof(path)))
        return nullptr;
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return nullptr;
    struct stat info;
    // Asked of the open file, so the check and the read concern the same one. A directory can be
    // opened for reading on Linux and is turned away here.
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode))
    {
        std::fclose(file);
        return nullptr;
    }
    const uint64_t length = static_cast<uint64_t>(info.st_size);
    // malloc(0) may return null, so an empty file gets one byte and null always means failure.
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(length ? length : 1));
    if (!bytes || std::fread(bytes, 1, length, file) != length)
    {
        std::free(bytes);
        std::fclose(file);
        return nullptr;
    }
    std::fclose(file);
    return new DataAsset(bytes, length);
}

DataAsset::~DataAsset()
{
    std::free(m_Bytes);
}

void DataAsset::Retain()
{
    m_References.fetch_add(1, std::memory_order_relaxed);
}

void DataAsset::Release()
{
    // fetch_sub returns the count before the decrement, so 1 marks the last reference. The
    // acquire-release order makes other threads' earlier use of the object complete before it is
    // deleted.
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void DataAsset::GetBytes(void* destination, uint64_t location, uint64_t length) const
{
    // Written as a subtraction because location + length could wrap. With 10 bytes held, location
    // 8 and length 4 fail as 4 > 2, and destination is left untouched.
    if (location > m_Length || length > m_Length - location)
        return;
    std::memcpy(destination, m_Bytes + location, static_cast<size_t>(length));
}

void SetDataAssetFolder(const char* path)
{
    std::lock_guard<std::mutex> lock(g_FolderMutex);
    // A null or over-long path clears the flag and so brings back the default.
    g_FolderSet = path && std::strlen(path) < kMaxAssetFolderLength;
    if (g_FolderSet)
        std::strcpy(g_Folder, path);
}

bool GetDataAssetFolder(char* buffer, size_t size)
{
    std::lock_guard<std::mutex> lock(g_FolderMutex);
    // The default is built on each call, so it follows a later change of the bundle path.
    const int n = g_FolderSet ? std::snprintf(buffer, size, "%s", g_Folder) : std::snprintf(buffer, size, "%s/Assets", GetBundlePath());
    return n >= 0 && static_cast<size_t>(n) < size;
}
