// The archive container: the byte layouts the player reads ("OndrelFS" and the older "OndrelWeb",
// "OndrelRaw" and "OndrelArchive") and their parse into one description of header, blocks and
// nodes. Pure functions over a caller's open file; any thread, one file per call.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"

class FileAccessor;

enum ArchiveHeaderFlags : uint32_t
{
    kArchiveCompressionMask = 0x3F,       // compression kind of the block info
    kArchiveBlocksAndDirectoryInfo = 0x40, // the directory follows the blocks in the block info
    kArchiveBlockInfoAtTheEnd = 0x80,
    kArchiveOldWebSignature = 0x100, // stored signature is "OndrelWeb" over the current layout
};

enum ArchiveBlockFlags : uint16_t
{
    kArchiveBlockCompressionMask = 0x3F,
    kArchiveBlockStreamed = 0x40, // decompressed in windows instead of whole
};

enum ArchiveNodeFlags : uint32_t
{
    kArchiveNodeDirectory = 1,
    kArchiveNodeSerializedFile = 4, // given by the older directory to serialized-file names
};

// Results of ReadArchiveHeader.
enum ArchiveParseResult : int
{
    kArchiveParseRefused = -1,   // not an archive this player accepts
    kArchiveParseOk = 0,
    kArchiveParseTruncated = 1, // the file ended or a read failed
};

// Block infos above this are refused, whatever the header claims.
inline constexpr uint32_t kMaxArchiveBlockInfoSize = 256u << 20;
// Nor may the block info expand more than this over the whole file's size.
inline constexpr uint64_t kMaxArchiveBlockInfoRatio = 1024;
// Texts of the header longer than this are refused.
inline constexpr uint32_t kMaxArchiveHeaderTextLength = 1024;
// Bytes of the 64-bit length that follows the LZMA properties in an older web archive's stream.
inline constexpr uint32_t kOldWebLzmaGap = 8;

struct ArchiveHeader
{
    ArchiveHeader();
    core::string signature;
    uint32_t version;
    core::string playerVersion;
    core::string engineVersion;
    uint64_t size;
    uint32_t compressedBlockInfoSize;
    uint32_t uncompressedBlockInfoSize;
    uint32_t flags;
};

struct ArchiveBlock
{
    uint32_t uncompressedSize;
    uint32_t compressedSize;
    uint16_t flags;
    uint32_t Kind() const { return flags & kArchiveBlockCompressionMask; }
    bool IsStreamed() const { return (flags & kArchiveBlockStreamed) != 0; }
};

struct ArchiveNode
{
    uint64_t offset;
    uint64_t size;
    uint32_t flags;
    core::string path;
};

// Everything the parse learns about one archive.
struct ArchiveDescription
{
    ArchiveDescription();
    ArchiveHeader header;
    uint8_t uncompressedDataHash[16]; // read, never checked
    dynamic_array<ArchiveBlock> blocks;
    dynamic_array<ArchiveNode> nodes;
    // File position of offset 0 of the block data.
    uint64_t dataStart;
    // False for an older web archive, whose directory lies in its data stream.
    bool directoryKnown;
    // An older web archive's LZMA stream skips the 8 bytes after its properties.
    bool oldWebLzmaGap;
};

// Parses the archive beginning at archiveStart of an open file into description.
ArchiveParseResult ReadArchiveHeader(FileAccessor& file, uint64_t archiveStart, ArchiveDescription& description);

// Parses an older directory (node count, then path, offset and size per node) from the start of
// the data stream; false while the bytes do not yet hold all of it. Node flags follow the names.
bool ParseOlderDirectory(const uint8_t* data, uint64_t size, dynamic_array<ArchiveNode>& nodes);

// Node flags the older directory gives a path: 4 for serialized-file names, else 0.
uint32_t OlderDirectoryNodeFlags(const char* path);

// True when a node path from data stays inside its mount: no leading '/', no backslash, no empty
// or ".." component.
bool IsSafeArchiveNodePath(const core::string& path);

// Drops nodes with unsafe paths or outside the data stream, with one warning for each kind.
void RemoveUnusableArchiveNodes(dynamic_array<ArchiveNode>& nodes, uint64_t streamSize, const char* archivePath);
