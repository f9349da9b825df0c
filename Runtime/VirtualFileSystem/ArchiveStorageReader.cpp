/*
 * Serves reads of an archive's uncompressed data stream out of a file stored as a run of blocks,
 * each plain, compressed whole or decoded in windows. ReadHeader must succeed first: it fills the
 * description and the start tables by which Read splits a request into blocks. ReadBlock then
 * copies plain bytes straight from the file, or goes through a cache of decompressed entries which
 * threads share. Older web archives keep their directory inside the stream, so Read also passes
 * its output to FeedDirectory until the directory parses or is given up. When locks nest,
 * m_FileMutex comes before m_CacheMutex, and m_CacheMutex before m_DecompressorMutex.
 */
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Compression.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/VirtualFileSystem/MemoryFile.h"

// One cached block, or the current window of a streamed one. The window holds the block's
// uncompressed bytes from windowStart up to windowStart + window.size(). A filled whole block may
// have several readers at once, as its window no longer changes. A streamed entry has one owner at
// a time, who keeps busy at 1, because reading on replaces the window and advances the
// decompression state.
struct ArchiveStorageReader::CacheEntry
{
    CacheEntry() : window(kMemFile), input(kMemFile) {}
    int32_t block = -1;
    uint32_t windowStart = 0; // offset within the block of the window's first byte
    dynamic_array<uint8_t> window;
    // While this is above zero AcquireEntry will not reuse the entry for another block.
    std::atomic<int32_t> readers{0};
    std::atomic<int32_t> busy{0}; // 1 while one thread fills the entry, or owns a streamed entry
    // Value of m_UseCounter at the last use; the smallest value marks the entry to reuse first.
    uint32_t lastUse = 0;
    void* state = nullptr; // decompression state of a streamed block
    uint32_t stateKind = 0;
    dynamic_array<uint8_t> input; // compressed bytes read ahead for a streamed block
    // Index in input of the first byte not yet consumed; input is refilled once this reaches its
    // end.
    uint32_t inputPosition = 0;
    // Compressed bytes of the block read from the file so far, and so also the place in the block
    // where the next piece begins.
    uint32_t compressedLoaded = 0;

    bool TryTakeBusy()
    {
        int32_t expected = 0;
        return busy.compare_exchange_strong(expected, 1, std::memory_order_acq_rel);
    }
    // The release store pairs with the acquire load of a waiting thread, so that a thread that
    // sees 0 also sees the filled window.
    void ReleaseBusy() { busy.store(0, std::memory_order_release); }
};

ArchiveStorageReader::ArchiveStorageReader(MemLabelId label)
    : ThreadSharedObject<ArchiveStorageReader>(label)
    , m_Label(label)
    , m_UncompressedStarts(kMemFile)
    , m_CompressedStarts(kMemFile)
    , m_DirectoryBuffer(nullptr)
    , m_DirectoryAbandoned(false)
    , m_FileSize(0)
    , m_OpenCount(0)
    , m_CloseWhenUnused(true)
    , m_Prefix(kMemFile)
    , m_Folder(kMemFile)
    , m_Cache(kMemFile)
    , m_UseCounter(0)
    , m_BlockDecompressions(0)
{
    for (uint32_t i = 0; i < kArchiveCompressionKindSlots; ++i)
    {
        m_Decompressors[i] = nullptr;
        m_DecompressorTried[i] = false;
    }
}

ArchiveStorageReader::~ArchiveStorageReader()
{
    if (m_DirectoryBuffer)
        ONDREL_DELETE(m_DirectoryBuffer, kMemFile);
    // Must come before the decompressors are deleted: entries of streamed blocks hand their state
    // back to the decompressor that made it.
    DropCache();
    for (uint32_t i = 0; i < kArchiveCompressionKindSlots; ++i)
        ONDREL_DELETE(m_Decompressors[i], kMemFile);
    m_File.Close();
}

// Opens the file through Acquire, parses the header and builds the start tables. On success the
// open count taken here is kept, and the caller gives it back with Release; on failure it is
// released here. Only a refused archive is logged as a header error, while a truncated one is
// reported by the result alone.
int ArchiveStorageReader::ReadHeader(const FileSystemEntry& entry, uint64_t archiveStart, bool closeWhenUnused)
{
    m_Entry = entry;
    m_CloseWhenUnused = closeWhenUnused;
    if (!Acquire())
        return kArchiveParseRefused;
    int result = ReadArchiveHeader(m_File, archiveStart, m_Description);
    if (result == kArchiveParseOk)
    {
        // Refuse sizes no compressor makes from the bytes the file can hold: a whole block is
        // decompressed into memory at once, and a stream's dictionary and decoding time grow
        // with its stated size. A block used as stored holds no more than the bytes there are,
        // or a node inside it could state gigabytes that readers then reserve.
        const uint64_t fileSize = m_File.Size();
        uint64_t compressedStart = m_Description.dataStart;
        for (const ArchiveBlock& block : m_Description.blocks)
        {
            const uint64_t available = compressedStart < fileSize ? fileSize - compressedStart : 0;
            const uint64_t stored = std::min<uint64_t>(block.compressedSize, available);
            const bool usedAsStored = block.Kind() == kCompressionNone || block.compressedSize == block.uncompressedSize;
            // Example: a block states 300 compressed bytes but the file has only 100 left, so
            // stored is 100. If it is used as stored and states 300 uncompressed bytes, it is
            // refused. If it is really compressed, it may state 100 times the allowed ratio plus 1
            // MiB; the fixed part leaves room for small blocks.
            if (usedAsStored ? block.uncompressedSize > stored : block.uncompressedSize > stored * kMaxArchiveBlockRatio + (1u << 20))
                result = kArchiveParseRefused;
            // Advances by the stated size, not the clamped one, so that blocks lying wholly past
            // the end of the file find 0 bytes available.
            compressedStart += block.compressedSize;
        }
    }
    if (result == kArchiveParseRefused)
        ErrorString(Format("Unable to read header from archive file: %s", m_Entry.Path()));
    if (result != kArchiveParseOk)
    {
        Release();
        return result;
    }
    m_FileSize = m_File.Size();
    const size_t count = m_Description.blocks.size();
    // One element more than there are blocks. Uncompressed sizes of 100 and 150 give the starts 0,
    // 100 and 250, the last being the total.
    m_UncompressedStarts.resize_uninitialized(count + 1);
    m_CompressedStarts.resize_uninitialized(count + 1);
    m_UncompressedStarts[0] = 0;
    m_CompressedStarts[0] = 0;
    for (size_t i = 0; i < count; ++i)
    {
        m_UncompressedStarts[i + 1] = m_UncompressedStarts[i] + m_Description.blocks[i].uncompressedSize;
        m_CompressedStarts[i + 1] = m_CompressedStarts[i] + m_Description.blocks[i].compressedSize;
    }
    // Offsets can be checked only now, since the stream size comes from the blocks. A directory
    // still to be found in the stream is filtered in FeedDirectory instead.
    if (m_Description.directoryKnown)
        RemoveUnusableArchiveNodes(m_Description.nodes, GetStreamSize(), m_Entry.Path());
    return kArchiveParseOk;
}

// Counts one more user and opens the file for the first. Reads do not open the file themselves, so
// callers keep a count for as long as they read.
bool ArchiveStorageReader::Acquire()
{
    Mutex::AutoLock lock(m_FileMutex);
    if (m_OpenCount++ == 0)
    {
        if (!m_File.Open(m_Entry, kFileOpenRead))
        {
            m_File.Close();
            // Undo the count, so the next Acquire tries to open the file again.
            --m_OpenCount;
            ErrorString(Format("Unable to open archive file: %s", m_Entry.Path()));
            return false;
        }
    }
    return true;
}

// Gives back one Acquire; the last one closes the file and frees the cache. No read may still be
// running then, as it would hold a pointer to a deleted entry. When the file is to stay open, the
// count is left as it is and the destructor does the closing.
void ArchiveStorageReader::Release()
{
    if (!m_CloseWhenUnused)
        return;
    Mutex::AutoLock lock(m_FileMutex);
    if (m_OpenCount <= 0 || --m_OpenCount > 0)
        return;
    m_File.Close();
    DropCache();
}

int32_t ArchiveStorageReader::GetOpenCount()
{
    Mutex::AutoLock lock(m_FileMutex);
    return m_OpenCount;
}

size_t ArchiveStorageReader::GetCacheEntryCount()
{
    Mutex::AutoLock lock(m_CacheMutex);
    return m_Cache.size();
}

// Creates the decompressor of a kind on first request and keeps it until the destructor. A kind
// that cannot be created is remembered as null and not tried again, so callers must handle null.
IDecompressor* ArchiveStorageReader::GetDecompressor(uint32_t kind)
{
    if (kind >= kArchiveCompressionKindSlots)
        return nullptr;
    Mutex::AutoLock lock(m_DecompressorMutex);
    if (!m_DecompressorTried[kind])
    {
        m_DecompressorTried[kind] = true;
        m_Decompressors[kind] = CreateDecompressor(kind, kMemFile);
    }
    return m_Decompressors[kind];
}

// The caller holds m_FileMutex. The position counts from the start of the block data, and
// bytesRead is added to rather than set, so that ReadRaw can join two reads into one total.
bool ArchiveStorageReader::ReadRawLocked(uint64_t position, uint64_t size, uint8_t* buffer, uint64_t& bytesRead)
{
    uint64_t got = 0;
    const uint64_t filePosition = m_Description.dataStart + position;
    // Always a positioned read: the local handler answers it with one pread and leaves the
    // descriptor's position alone, so a plain read would not continue where this one ended.
    const bool ok = m_File.ReadAt(filePosition, size, buffer, got);
    bytesRead += got;
    return ok;
}

// Reads stored bytes at a position in the block data, stepping over the length field in an older
// web archive's LZMA stream. A short read at the end of the file is a success with fewer bytes, so
// callers compare bytesRead with what they asked for.
bool ArchiveStorageReader::ReadRaw(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    bytesRead = 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    Mutex::AutoLock lock(m_FileMutex);
    if (!m_Description.oldWebLzmaGap)
        return ReadRawLocked(position, size, out, bytesRead);
    // The LZMA properties stay in place; everything after them lies behind the 8-byte length.
    if (position < kLzmaPropertiesSize)
    {
        // With 5 property bytes, a read of 10 bytes at position 3 takes 2 bytes from position 3;
        // the other 8 belong to position 5 and are read from 5 + 8 = 13.
        const uint64_t head = std::min<uint64_t>(size, kLzmaPropertiesSize - position);
        if (!ReadRawLocked(position, head, out, bytesRead))
            return false;
        // The file ended within the properties, so there is nothing behind them to read.
        if (bytesRead < head)
            return true;
        position += head;
        size -= head;
        out += head;
    }
    return size == 0 || ReadRawLocked(position + kOldWebLzmaGap, size, out, bytesRead);
}

// Reads from the uncompressed stream, crossing block borders as needed. An offset at or past the
// end of the stream is a failure, not an empty read. If a block fails, bytesRead stays 0 even
// though earlier blocks may already have written into the buffer.
bool ArchiveStorageReader::Read(uint64_t offset, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    bytesRead = 0;
    const size_t blockCount = m_Description.blocks.size();
    if (blockCount == 0 || offset >= GetStreamSize())
        return false;
    // The last block whose start is at or before offset.
    const uint64_t* starts = m_UncompressedStarts.data();
    // With starts 0, 100 and 250 for three blocks, offset 100 finds the element 250 at index 2 and
    // so gives block 1. Where an empty block shares its start with the next one, the later of the
    // two is chosen. The first start is 0, so the result is never below 0.
    size_t block = static_cast<size_t>(std::upper_bound(starts, starts + blockCount, offset) - starts) - 1;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    for (uint64_t inBlock = offset - starts[block]; block < blockCount && done < size; ++block, inBlock = 0)
    {
        const uint64_t available = m_Description.blocks[block].uncompressedSize - inBlock;
        const uint64_t wanted = std::min(available, size - done);
        if (wanted == 0)
            continue;
        uint64_t got = 0;
        if (!ReadBlock(static_cast<uint32_t>(block), inBlock, wanted, out + done, got))
            return false;
        done += got;
        if (got == 0)
            break;
    }
    // Feeding only what was really read keeps unset buffer bytes out of the directory parse.
    if (done > 0 && !m_Description.directoryKnown)
        FeedDirectory(offset, out, done);
    bytesRead = done;
    return true;
}

// Reads within one block. Plain blocks bypass the cache; others are copied from an entry that is
// held until ReleaseEntry. Running out of data gives true with fewer bytes, while a failed read or
// damaged data gives false, with the bytes copied before it still counted.
bool ArchiveStorageReader::ReadBlock(uint32_t blockIndex, uint64_t offsetInBlock, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    bytesRead = 0;
    if (blockIndex >= m_Description.blocks.size())
        return false;
    const ArchiveBlock& block = m_Description.blocks[blockIndex];
    if (block.Kind() == kCompressionNone)
    {
        // Plain bytes: never past the block's stored bytes, so bad sizes cannot reach the next block.
        const uint64_t stored = std::min(block.uncompressedSize, block.compressedSize);
        if (offsetInBlock >= stored)
            return true;
        return ReadRaw(m_CompressedStarts[blockIndex] + offsetInBlock, std::min(size, stored - offsetInBlock), buffer, bytesRead);
    }

    int result = 0;
    CacheEntry* entry = AcquireEntry(blockIndex, offsetInBlock, result);
    // A positive result means the file ends before the block does, which counts as an empty read;
    // negative results are failures.
    if (!entry)
        return result >= 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    bool ok = true;
    while (done < size)
    {
        const uint64_t position = offsetInBlock + done;
        const uint64_t windowEnd = uint64_t(entry->windowStart) + entry->window.size();
        if (position >= entry->windowStart && position < windowEnd)
        {
            const uint64_t n = std::min(size - done, windowEnd - position);
            std::memcpy(out + done, entry->window.data() + (position - entry->windowStart), static_cast<size_t>(n));
            done += n;
            continue;
        }
        // A whole block has no further window, and a streamed one has none once its stated size is
        // reached.
        if (!block.IsStreamed() || windowEnd >= block.uncompressedSize)
            break;
        // Windows are decoded strictly in order, so a position further on is reached by decoding
        // and dropping the windows before it. A read in the third window of a new entry decodes
        // the first two as well.
        const int next = DecompressNextWindow(*entry, blockIndex);
        if (next < 0)
        {
            ok = false;
            break;
        }
        if (next > 0)
            break;
    }
    ReleaseEntry(*entry, block.IsStreamed());
    bytesRead = done;
    return ok;
}

// Called with m_CacheMutex held, and returns with it held, though it may unlock it while waiting.
// A returned entry has its reader count raised, and a streamed one is also busy for the caller. On
// null the caller loads the block itself.
ArchiveStorageReader::CacheEntry* ArchiveStorageReader::FindEntryLocked(uint32_t blockIndex, uint64_t offsetInBlock, bool& waitedAndLost)
{
    waitedAndLost = false;
    const bool streamed = m_Description.blocks[blockIndex].IsStreamed();
    for (size_t i = 0; i < m_Cache.size(); ++i)
    {
        CacheEntry* entry = m_Cache[i];
        if (entry->block != static_cast<int32_t>(blockIndex))
            continue;
        if (streamed)
        {
            if (!entry->TryTakeBusy())
                continue;
            // The end of the window counts as a match, so a sequential read carries on with the
            // next window. With a window covering 0 to 99, offset 100 continues this entry, while
            // offset 101 does not. Offsets before the window never match, as a stream cannot be
            // decoded backwards.
            if (entry->windowStart <= offsetInBlock && offsetInBlock <= uint64_t(entry->windowStart) + entry->window.size())
            {
                entry->readers.fetch_add(1, std::memory_order_acq_rel);
                entry->lastUse = ++m_UseCounter;
                return entry;
            }
            entry->ReleaseBusy();
            continue;
        }
        // Raised before the lock is dropped, so that the entry cannot be given to another block
        // during the wait.
        entry->readers.fetch_add(1, std::memory_order_acq_rel);
        if (entry->busy.load(std::memory_order_acquire) != 0)
        {
            // Another thread fills this block: wait outside the lock.
            m_CacheMutex.Unlock();
            // The lock has to be free here: a thread whose fill fails takes it before it clears
            // busy, and holding it would leave both waiting for good.
            while (entry->busy.load(std::memory_order_acquire) != 0)
                Thread::Sleep(kArchiveBlockWaitInterval);
            m_CacheMutex.Lock();
        }
        // A failed fill sets block to -1 before it clears busy, so the entry has to be checked
        // again after the wait.
        if (entry->block != static_cast<int32_t>(blockIndex))
        {
            entry->readers.fetch_sub(1, std::memory_order_acq_rel);
            waitedAndLost = true;
            return nullptr;
        }
        entry->lastUse = ++m_UseCounter;
        return entry;
    }
    return nullptr;
}

// Returns an entry for the block, held for the caller until ReleaseEntry, or null with the reason
// in result. The entry is reserved under m_CacheMutex but filled outside it, so slow reads and
// decompression do not hold up other blocks.
ArchiveStorageReader::CacheEntry* ArchiveStorageReader::AcquireEntry(uint32_t blockIndex, uint64_t offsetInBlock, int& result)
{
    result = 0;
    const ArchiveBlock& block = m_Description.blocks[blockIndex];
    CacheEntry* chosen = nullptr;
    {
        Mutex::AutoLock lock(m_CacheMutex);
        bool waitedAndLost = false;
        CacheEntry* found = FindEntryLocked(blockIndex, offsetInBlock, waitedAndLost);
        if (found)
            return found;
        // The least recently used entry that nobody holds; the cache grows only when all are held.
        for (size_t i = 0; i < m_Cache.size(); ++i)
        {
            CacheEntry* entry = m_Cache[i];
            // Failing to take busy means that a thread is filling the entry or owns it as a
            // stream, so it is passed over.
            if (!entry->TryTakeBusy())
                continue;
            if (entry->readers.load(std::memory_order_acquire) == 0 && (!chosen || entry->lastUse < chosen->lastUse))
            {
                // The best candidate so far stays busy during the scan and is let go only when an
                // older one replaces it, so the final choice is already owned.
                if (chosen)
                    chosen->ReleaseBusy();
                chosen = entry;
            }
            else
            {
                entry->ReleaseBusy();
            }
        }
        if (!chosen)
        {
            chosen = ONDREL_NEW(CacheEntry, kMemFile)();
            chosen->busy.store(1, std::memory_order_relaxed);
            m_Cache.push_back(chosen);
        }
        // Sets the block number while the lock is held and busy is 1, so that other threads
        // wanting the same whole block find this entry and wait instead of decompressing it again.
        ResetEntry(*chosen, blockIndex);
        chosen->readers.store(1, std::memory_order_release);
    }

    result = block.IsStreamed() ? DecompressNextWindow(*chosen, blockIndex) : DecompressWholeBlock(*chosen, blockIndex);
    if (result >= 0 && (block.IsStreamed() || result == 0))
    {
        // The window of a whole block is final, so waiting readers may enter. A streamed entry
        // stays busy until the caller releases it, and is returned even when its first window gave
        // no bytes.
        if (!block.IsStreamed())
            chosen->ReleaseBusy();
        return chosen;
    }
    Mutex::AutoLock lock(m_CacheMutex);
    // Clearing the block number first tells waiting threads that the fill failed. The reader count
    // is lowered by one rather than set to 0, since those threads are counted in it too.
    chosen->block = -1;
    chosen->window.clear();
    chosen->readers.fetch_sub(1, std::memory_order_acq_rel);
    chosen->ReleaseBusy();
    return nullptr;
}

// Prepares an entry for a block from its first byte. The caller holds m_CacheMutex and the entry's
// busy flag. An existing state is destroyed when the new block needs none or one of another kind;
// otherwise it is passed to CreateState again.
void ArchiveStorageReader::ResetEntry(CacheEntry& entry, uint32_t blockIndex)
{
    const ArchiveBlock& block = m_Description.blocks[blockIndex];
    const bool wantsState = block.IsStreamed() && block.Kind() != kCompressionNone;
    if (entry.state && (!wantsState || entry.stateKind != block.Kind()))
    {
        if (IDecompressor* decompressor = GetDecompressor(entry.stateKind))
            decompressor->DestroyState(entry.state);
        entry.state = nullptr;
    }
    entry.block = static_cast<int32_t>(blockIndex);
    entry.windowStart = 0;
    entry.window.clear();
    if (wantsState)
    {
        IDecompressor* decompressor = GetDecompressor(block.Kind());
        entry.stateKind = block.Kind();
        if (decompressor && !decompressor->CreateState(entry.state, block.uncompressedSize))
        {
            decompressor->DestroyState(entry.state);
            entry.state = nullptr;
        }
    }
    entry.input.clear();
    entry.inputPosition = 0;
    entry.compressedLoaded = 0;
    entry.lastUse = ++m_UseCounter;
}

void ArchiveStorageReader::ReleaseEntry(CacheEntry& entry, bool streamed)
{
    entry.readers.fetch_sub(1, std::memory_order_acq_rel);
    if (streamed)
        entry.ReleaseBusy();
}

void ArchiveStorageReader::DestroyEntry(CacheEntry* entry)
{
    if (entry->state)
    {
        if (IDecompressor* decompressor = GetDecompressor(entry->stateKind))
            decompressor->DestroyState(entry->state);
    }
    ONDREL_DELETE(entry, kMemFile);
}

void ArchiveStorageReader::DropCache()
{
    Mutex::AutoLock lock(m_CacheMutex);
    for (size_t i = 0; i < m_Cache.size(); ++i)
        DestroyEntry(m_Cache[i]);
    m_Cache.clear_and_free();
}

// Loads and decompresses a block in one go. Returns 0 when the window is complete, 1 when the file
// ends too early, -1 when the data are bad or their kind has no decompressor, and -2 when reading
// fails.
int ArchiveStorageReader::DecompressWholeBlock(CacheEntry& entry, uint32_t blockIndex)
{
    const ArchiveBlock& block = m_Description.blocks[blockIndex];
    // Bytes the file cannot hold are not allocated for.
    if (m_Description.dataStart + m_CompressedStarts[blockIndex] + block.compressedSize > m_FileSize)
        return 1;
    dynamic_array<uint8_t>& compressed = entry.input;
    compressed.resize_uninitialized(block.compressedSize);
    uint64_t got = 0;
    if (!ReadRaw(m_CompressedStarts[blockIndex], block.compressedSize, compressed.data(), got))
        return -2;
    if (got < block.compressedSize)
        return 1;
    entry.windowStart = 0;
    if (block.compressedSize == block.uncompressedSize)
    {
        // Stored as is, whatever the flags say.
        entry.window.swap(compressed);
        compressed.clear();
        return 0;
    }
    IDecompressor* decompressor = GetDecompressor(block.Kind());
    if (!decompressor)
        return -1;
    entry.window.resize_uninitialized(block.uncompressedSize);
    uint64_t sourceSize = block.compressedSize;
    uint64_t produced = block.uncompressedSize;
    // Counts attempts, so a block that then fails is included; blocks stored as is are not.
    m_BlockDecompressions.fetch_add(1, std::memory_order_relaxed);
    const bool ok = decompressor->Decompress(compressed.data(), sourceSize, entry.window.data(), produced);
    compressed.clear();
    // Output shorter than stated is rejected too, as the rest of the window would be uninitialized
    // memory.
    if (!ok || produced != block.uncompressedSize)
    {
        entry.window.clear();
        return -1;
    }
    return 0;
}

// Replaces the window of a streamed entry with the one that follows it; the caller owns the entry.
// Returns 0 for a full window, 1 when no more bytes come, -1 for damaged data or a missing
// decompressor, and -2 for a failed read.
int ArchiveStorageReader::DecompressNextWindow(CacheEntry& entry, uint32_t blockIndex)
{
    const ArchiveBlock& block = m_Description.blocks[blockIndex];
    const uint64_t start = uint64_t(entry.windowStart) + entry.window.size();
    if (start >= block.uncompressedSize)
        return 1;
    const uint64_t want = std::min<uint64_t>(block.uncompressedSize - start, kArchiveStreamWindowSize);
    IDecompressor* decompressor = block.Kind() == kCompressionNone ? nullptr : GetDecompressor(block.Kind());
    if (block.Kind() != kCompressionNone && !decompressor)
        return -1;
    if (start == 0)
        m_BlockDecompressions.fetch_add(1, std::memory_order_relaxed);
    entry.windowStart = static_cast<uint32_t>(start);
    entry.window.resize_uninitialized(static_cast<size_t>(want));
    uint64_t filled = 0;
    while (filled < want)
    {
        // New input is read only when the last piece is used up, so a piece may span several
        // windows and one window may take several pieces.
        if (entry.inputPosition == entry.input.size() && entry.compressedLoaded < block.compressedSize)
        {
            const uint32_t piece = std::min<uint32_t>(block.compressedSize - entry.compressedLoaded, kArchiveStreamWindowSize);
            entry.input.resize_uninitialized(piece);
            uint64_t got = 0;
            if (!ReadRaw(m_CompressedStarts[blockIndex] + entry.compressedLoaded, piece, entry.input.data(), got) || got == 0)
            {
                entry.window.resize_uninitialized(static_cast<size_t>(filled));
                return -2;
            }
            entry.input.resize_uninitialized(static_cast<size_t>(got));
            entry.inputPosition = 0;
            entry.compressedLoaded += static_cast<uint32_t>(got);
        }
        // Both values go in as the space or bytes available and come back as the amounts used.
        uint64_t consumed = entry.input.size() - entry.inputPosition;
        uint64_t produced = want - filled;
        const bool finalInput = entry.compressedLoaded >= block.compressedSize;
        if (block.Kind() == kCompressionNone)
        {
            consumed = produced = std::min(consumed, produced);
            std::memcpy(entry.window.data() + filled, entry.input.data() + entry.inputPosition, static_cast<size_t>(produced));
        }
        else if (!decompressor->DecompressStream(entry.state, entry.input.data() + entry.inputPosition, consumed,
                     entry.window.data() + filled, produced, finalInput))
        {
            entry.window.resize_uninitialized(static_cast<size_t>(filled));
            return -1;
        }
        entry.inputPosition += static_cast<uint32_t>(consumed);
        filled += produced;
        // Without progress on either side the loop would never end, so the stream is taken as
        // finished.
        if (consumed == 0 && produced == 0)
            break;
    }
    // Cut to the bytes produced, because ReadBlock takes the whole window as valid data.
    entry.window.resize_uninitialized(static_cast<size_t>(filled));
    if (filled == want)
        return 0;
    // The stream ended short of the block's stated size: the data are damaged.
    return filled == 0 ? 1 : -1;
}

// Collects the start of an older archive's stream from whatever reads happen to pass and tries to
// parse the directory after each extension. The mutex covers the buffer and the node list, since
// reads may come from several threads.
void ArchiveStorageReader::FeedDirectory(uint64_t offset, const uint8_t* data, uint64_t size)
{
    Mutex::AutoLock lock(m_DirectoryMutex);
    if (m_Description.directoryKnown || m_DirectoryAbandoned)
        return;
    bool parsed = false;
    if (!m_DirectoryBuffer)
    {
        if (offset != 0)
            return;
        // A first read that holds the whole directory is parsed in place and needs no buffer.
        parsed = ParseOlderDirectory(data, size, m_Description.nodes);
        if (!parsed)
        {
            m_DirectoryBuffer = ONDREL_NEW(MemoryFile, kMemFile)(kMemFile, kFileOpenReadWrite);
            uint64_t written = 0;
            m_DirectoryBuffer->WriteAt(0, size, data, written);
        }
    }
    else
    {
        // Only reads that continue the collected bytes extend them, so no gap is ever parsed.
        const uint64_t end = m_DirectoryBuffer->Size();
        // With 100 bytes collected, a read of 80 bytes at offset 60 skips its first 40 and adds
        // 40, making 140. A read at 120 would leave a gap, and one that ends by 100 brings nothing
        // new; both are ignored.
        if (offset > end || offset + size <= end)
            return;
        uint64_t written = 0;
        m_DirectoryBuffer->WriteAt(end, offset + size - end, data + (end - offset), written);
    }
    if (!parsed)
    {
        MemoryFileData* buffer = m_DirectoryBuffer->GetData();
        void* contents = nullptr;
        buffer->LockContents(contents);
        parsed = ParseOlderDirectory(static_cast<const uint8_t*>(contents), buffer->Size(), m_Description.nodes);
        buffer->UnlockContents(contents);
        // The directory lies at the start of the first block: once that much (or more than any
        // directory needs) is collected it will never parse.
        if (!parsed && buffer->Size() >= std::min<uint64_t>(m_Description.blocks[0].uncompressedSize, kMaxOlderDirectorySize))
        {
            m_DirectoryAbandoned = true;
            WarningString(Format("Unable to read the directory of archive file: %s", m_Entry.Path()));
        }
    }
    if (parsed || m_DirectoryAbandoned)
    {
        ONDREL_DELETE(m_DirectoryBuffer, kMemFile);
        m_DirectoryBuffer = nullptr;
    }
    if (parsed)
    {
        RemoveUnusableArchiveNodes(m_Description.nodes, GetStreamSize(), m_Entry.Path());
        m_Description.directoryKnown = true;
    }
}

// Finds an older archive's directory at once instead of waiting for ordinary reads. The bytes read
// here are thrown away, as Read itself passes them to FeedDirectory, which does the parsing. The
// file must already be held open through Acquire.
bool ArchiveStorageReader::DiscoverDirectory()
{
    if (m_Description.directoryKnown)
        return true;
    if (m_Description.blocks.empty())
        return false;
    dynamic_array<uint8_t> chunk(kMemTempAlloc);
    chunk.resize_uninitialized(kArchiveStreamWindowSize);
    const uint64_t limit = std::min<uint64_t>(m_Description.blocks[0].uncompressedSize, kMaxOlderDirectorySize);
    uint64_t offset = 0;
    while (!m_Description.directoryKnown && !m_DirectoryAbandoned && offset < limit)
    {
        uint64_t got = 0;
        // Starting from 0 is fine even if some bytes were collected earlier: FeedDirectory skips
        // what it already has.
        if (!Read(offset, std::min<uint64_t>(chunk.size(), limit - offset), chunk.data(), got) || got == 0)
            break;
        offset += got;
    }
    if (!m_Description.directoryKnown)
    {
        Mutex::AutoLock lock(m_DirectoryMutex);
        // Giving up is lasting, also after a failed read: later reads no longer collect bytes. The
        // flag is tested first because FeedDirectory may have set it and logged the same warning.
        if (!m_DirectoryAbandoned)
        {
            m_DirectoryAbandoned = true;
            WarningString(Format("Unable to read the directory of archive file: %s", m_Entry.Path()));
        }
        if (m_DirectoryBuffer)
        {
            ONDREL_DELETE(m_DirectoryBuffer, kMemFile);
            m_DirectoryBuffer = nullptr;
        }
    }
    return m_Description.directoryKnown;
}
