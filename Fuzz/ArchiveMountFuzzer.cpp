// Mounts outside bytes as an archive and reads every node it maps: block lookup, the block cache,
// whole and streamed decompression of every kind, the older directory found in the data, seeks
// and short reads. Nothing may crash, leak or hang; reads are bounded per node.
#include <cstdint>
#include <cstring>

#include "Runtime/VirtualFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"

namespace
{
constexpr uint64_t kMaxBytesPerNode = 1 << 20;
constexpr size_t kMaxNodes = 64;

void ReadNode(ArchiveFileSystem& archive, const char* path)
{
    FileSystemEntry entry;
    entry.SetForHandler(path, std::strlen(path), &archive);
    if (!archive.Open(entry, kFileOpenRead, 0))
        return;
    static uint8_t buffer[1 << 16];
    uint64_t read = 0, total = 0;
    while (total < kMaxBytesPerNode && archive.Read(entry, sizeof(buffer), buffer, read) && read > 0)
        total += read;
    const uint64_t size = archive.Size(entry);
    // Backwards and from the end, so streamed blocks restart.
    archive.Seek(entry, size / 2, kFileSeekBegin);
    archive.Read(entry, 1000, buffer, read);
    archive.Seek(entry, 10, kFileSeekEnd);
    archive.Read(entry, 100, buffer, read);
    archive.ReadAt(entry, 0, 100, buffer, read);
    archive.Close(entry);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool initialised = [] {
        CreateFileSystem();
        GetFileSystem().Mount(&GetFileSystem().GetMemoryFileSystem());
        return true;
    }();
    (void)initialised;

    const char* archivePath = "mem:/archive.ondrel3d";
    {
        FileAccessor file;
        uint64_t written = 0;
        if (!file.Open(archivePath, kFileOpenWrite) || !file.Write(size, data, written))
            return 0;
    }
    ArchiveFileSystem archive(kMemFile, "mem:/Data");
    if (archive.MountArchive(archivePath, ""))
    {
        FileSystemEntry root;
        root.SetForHandler("", 0, &archive);
        FileEntryInfoList list(kMemTempAlloc);
        archive.Enumerate(root, list, true, nullptr, 0);
        for (size_t i = 0; i < list.size() && i < kMaxNodes; ++i)
            ReadNode(archive, list[i].path);
    }
    FileSystemEntry entry(archivePath);
    entry.Delete(false);
    return 0;
}
