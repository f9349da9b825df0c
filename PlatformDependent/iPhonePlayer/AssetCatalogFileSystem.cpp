#include "PlatformDependent/iPhonePlayer/AssetCatalogFileSystem.h"

#include <cstring>

#include "Platform/Foundation/DataAsset.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
// What an open entry carries in its handler data.
struct DataAssetFile
{
    DataAsset* asset;
    uint64_t length;
    uint64_t position;
};

DataAssetFile* RecordOf(FileSystemEntry& entry)
{
    return static_cast<DataAssetFile*>(entry.HandlerData());
}


DataAsset* LoadAsset(const char* name)
{
    if (!DataAsset::IsClassAvailable())
    {
        PrintfConsole("Asset catalog file system is since iOS9 (path: \"%s\")", name);
        return nullptr;
    }
    // Names with a ".." component are refused before the catalog is asked.
    return DataAsset::IsContainedName(name) ? DataAsset::CreateWithName(name) : nullptr;
}

AssetCatalogFileSystemHandler* g_AssetCatalogHandler = nullptr;
}

AssetCatalogFileSystemHandler::AssetCatalogFileSystemHandler(const char* root) : m_Root(root ? root : "", kMemFile)
{
}

AssetCatalogFileSystemHandler::~AssetCatalogFileSystemHandler() = default;

const char* AssetCatalogFileSystemHandler::AssetNameOf(const char* path) const
{
    const char* root = m_Root.c_str();
    while (*path && *root && *path == *root)
    {
        ++path;
        ++root;
    }
    while (*path == '/')
        ++path;
    return path;
}

bool AssetCatalogFileSystemHandler::Open(FileSystemEntry& entry, FileOpenMode mode, uint32_t)
{
    // A second open of the same entry would otherwise leak the first record and its asset.
    if (RecordOf(entry))
        Close(entry);
    if (mode != kFileOpenRead)
        return false;
    DataAsset* asset = LoadAsset(AssetNameOf(entry.Path()));
    if (!asset)
        return false;
    DataAssetFile* record = ONDREL_NEW(DataAssetFile, kMemFile)();
    record->asset = asset;
    record->length = asset->Length();
    record->position = 0;
    m_OpenRecords.fetch_add(1, std::memory_order_relaxed);
    entry.SetHandlers(this, this);
    entry.SetHandlerData(record);
    return true;
}

bool AssetCatalogFileSystemHandler::ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    DataAssetFile* record = RecordOf(entry);
    if (!record || !record->asset)
        return false;
    uint64_t count = 0;
    if (position <= record->length)
    {
        const uint64_t remaining = record->length - position;
        count = size > remaining ? remaining : size;
        if (count > 0)
            record->asset->GetBytes(buffer, position, count);
    }
    bytesRead = count;
    record->position = position + count;
    return true;
}

bool AssetCatalogFileSystemHandler::Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    DataAssetFile* record = RecordOf(entry);
    return record && ReadAt(entry, record->position, size, buffer, bytesRead);
}

bool AssetCatalogFileSystemHandler::Close(FileSystemEntry& entry)
{
    DataAssetFile* record = RecordOf(entry);
    if (!record)
        return false;
    if (record->asset)
        record->asset->Release();
    ONDREL_DELETE(record, kMemFile);
    m_OpenRecords.fetch_sub(1, std::memory_order_relaxed);
    entry.SetError(kFileSystemErrorNone);
    entry.SetHandlerData(nullptr);
    return true;
}

bool AssetCatalogFileSystemHandler::Seek(FileSystemEntry& entry, int64_t offset, FileSeekOrigin origin)
{
    DataAssetFile* record = RecordOf(entry);
    if (!record || !record->asset)
        return false;
    uint64_t target;
    switch (origin)
    {
        case kFileSeekBegin: target = static_cast<uint64_t>(offset); break;
        case kFileSeekCurrent: target = record->position + static_cast<uint64_t>(offset); break;
        case kFileSeekEnd: target = record->length - static_cast<uint64_t>(offset); break;
        default:
            record->position = 0;
            return true;
    }
    // Compared unsigned: a target before the start wraps far beyond the length.
    if (target > record->length)
        return false;
    record->position = target;
    return true;
}

uint64_t AssetCatalogFileSystemHandler::Position(FileSystemEntry& entry)
{
    DataAssetFile* record = RecordOf(entry);
    return record ? record->position : 0;
}

uint64_t AssetCatalogFileSystemHandler::Size(FileSystemEntry& entry)
{
    if (DataAssetFile* record = RecordOf(entry))
        return record->length;
    DataAsset* asset = LoadAsset(AssetNameOf(entry.Path()));
    if (!asset)
        return 0;
    const uint64_t length = asset->Length();
    asset->Release();
    return length;
}

bool AssetCatalogFileSystemHandler::Exists(FileSystemEntry& entry)
{
    DataAsset* asset = LoadAsset(AssetNameOf(entry.Path()));
    if (!asset)
        return false;
    asset->Release();
    return true;
}

bool AssetCatalogFileSystemHandler::OwnsPath(const char* path)
{
    return path && std::strncmp(path, m_Root.c_str(), m_Root.size()) == 0;
}

core::string AssetCatalogFileSystemHandler::ToAbsolute(const char* path)
{
    return AppendPathName(m_Root.c_str(), path ? path : "");
}

AssetCatalogFileSystemHandler* GetAssetCatalogHandler()
{
    return g_AssetCatalogHandler;
}

bool MountAssetCatalogFileSystem(FileSystem& fileSystem)
{
    if (g_AssetCatalogHandler)
        return false;
    g_AssetCatalogHandler = ONDREL_NEW(AssetCatalogFileSystemHandler, kMemPermanent)("res:");
    fileSystem.Mount(g_AssetCatalogHandler);
    return true;
}

void UnmountAssetCatalogFileSystem(FileSystem& fileSystem)
{
    if (!g_AssetCatalogHandler)
        return;
    fileSystem.Unmount(g_AssetCatalogHandler);
    ONDREL_DELETE(g_AssetCatalogHandler, kMemPermanent);
    g_AssetCatalogHandler = nullptr;
}
