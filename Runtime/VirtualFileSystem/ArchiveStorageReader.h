// One mounted archive file: its parsed description, the mapping of data-stream positions to
// blocks, and a block cache shared by every thread that reads the archive. Any thread may read;
// the file mutex serialises file reads and the open count, the cache mutex the choice of entries.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ThreadSharedObject.h"
#include "Runtime/VirtualFileSystem/ArchiveFormat.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"

class IDecompressor;
class MemoryFile;

// Streamed blocks are decompressed in windows of at most this many bytes, from compressed
// input read in pieces of at most the same size.
inline constexpr uint32_t kArchiveStreamWindowSize = 65536;
// A reader waiting for another thread to fill a block polls this often (seconds).
inline constexpr double kArchiveBlockWaitInterval = 0.01;
// Compressed blocks may expand at most this much (plus 1 MiB) over their compressed size.
inline constexpr uint64_t kMaxArchiveBlockRatio = 16384;
// A directory kept in the data stream is looked for in at most this many leading bytes.
inline constexpr uint64_t kMaxOlderDirectorySize = 16u << 20;
// Blocks per compression kind: every value the 6-bit kind field can hold.
inline constexpr uint32_t kArchiveCompressionKindSlots = 64;

class ArchiveStorageReader : public ThreadSharedObject<ArchiveStorageReader>
{
public:
    explicit ArchiveStorageReader(MemLabelId label);
    ~ArchiveStorageReader() override;

    // Parses the archive at archiveStart of the entry's file: 0 accepted, 1 truncated or
    // unreadable, -1 refused (logged). On success the file stays acquired; the caller releases it.
    int ReadHeader(const FileSystemEntry& entry, uint64_t archiveStart, bool closeWhenUnused);
    // Open and close the archive file by count; the file closes and the cache is dropped at 0.
    bool Acquire();
    void Release();

    // Bytes of the uncompressed data stream; false at or past its end.
    bool Read(uint64_t offset, uint64_t size, void* buffer, uint64_t& bytesRead);
    bool ReadBlock(uint32_t block, uint64_t offsetInBlock, uint64_t size, void* buffer, uint64_t& bytesRead);
    // Compressed bytes, relative to the data start.
    bool ReadRaw(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead);

    // For an archive whose directory lies in its data stream: reads from offset 0 until the
    // directory parses or the first block ends. True when the directory is known.
    bool DiscoverDirectory();

    const ArchiveDescription& GetDescription() const { return m_Description; }
    const dynamic_array<ArchiveNode>& GetNodes() const { return m_Description.nodes; }
    bool IsDirectoryKnown() const { return m_Description.directoryKnown; }
    uint64_t GetStreamSize() const { return m_UncompressedStarts.empty() ? 0 : m_UncompressedStarts.back(); }
    const char* GetArchivePath() const { return m_Entry.Path(); }

    const core::string& GetPrefix() const { return m_Prefix; }
    void SetPrefix(const char* prefix) { m_Prefix = prefix ? prefix : ""; }
    const core::string& GetFolder() const { return m_Folder; }
    void SetFolder(const core::string& folder) { m_Folder = folder; }

    // For tests and diagnostics.
    int32_t GetOpenCount();
    size_t GetCacheEntryCount();
    uint32_t GetBlockDecompressionCount() const { return m_BlockDecompressions.load(std::memory_order_relaxed); }

private:
    struct CacheEntry;

    IDecompressor* GetDecompressor(uint32_t kind);
    // A cache entry holding (block, offsetInBlock), found or filled; null with result otherwise.
    CacheEntry* AcquireEntry(uint32_t block, uint64_t offsetInBlock, int& result);
    CacheEntry* FindEntryLocked(uint32_t block, uint64_t offsetInBlock, bool& waitedAndLost);
    void ResetEntry(CacheEntry& entry, uint32_t block);
    void ReleaseEntry(CacheEntry& entry, bool streamed);
    void DestroyEntry(CacheEntry* entry);
    void DropCache();
    int DecompressWholeBlock(CacheEntry& entry, uint32_t block);
    int DecompressNextWindow(CacheEntry& entry, uint32_t block);
    bool ReadRawLocked(uint64_t position, uint64_t size, uint8_t* buffer, uint64_t& bytesRead);
    void FeedDirectory(uint64_t offset, const uint8_t* data, uint64_t size);

    [[maybe_unused]] MemLabelId m_Label; // the label its storage was created under, kept for inspection
    ArchiveDescription m_Description;
    dynamic_array<uint64_t> m_UncompressedStarts;
    dynamic_array<uint64_t> m_CompressedStarts;

    Mutex m_DirectoryMutex;
    MemoryFile* m_DirectoryBuffer;
    bool m_DirectoryAbandoned;

    FileSystemEntry m_Entry;
    FileAccessor m_File;
    uint64_t m_FileSize;
    int32_t m_OpenCount;
    bool m_CloseWhenUnused;
    Mutex m_FileMutex;

    core::string m_Prefix;
    core::string m_Folder;

    dynamic_array<CacheEntry*> m_Cache;
    Mutex m_CacheMutex;
    uint32_t m_UseCounter;
    std::atomic<uint32_t> m_BlockDecompressions;

    Mutex m_DecompressorMutex;
    IDecompressor* m_Decompressors[kArchiveCompressionKindSlots];
    bool m_DecompressorTried[kArchiveCompressionKindSlots];
};
