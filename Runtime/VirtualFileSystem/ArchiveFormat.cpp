#include "Runtime/VirtualFileSystem/ArchiveFormat.h"

#include <cstring>

#include "Runtime/Core/TempMemoryScope.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Compression.h"
#include "Runtime/Utilities/EngineVersion.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"

namespace
{
// Big-endian fields from an open file, read ahead in small chunks.
class FileFieldReader
{
public:
    FileFieldReader(FileAccessor& file, uint64_t position) : m_File(file), m_Position(position), m_FileSize(file.Size())
    {
        if (m_FileSize == static_cast<uint64_t>(-1)) // unknown size: nothing can be read
            m_FileSize = 0;
    }

    uint64_t Position() const { return m_Position; }
    uint64_t FileSize() const { return m_FileSize; }
    bool Seek(uint64_t position)
    {
        if (position > m_FileSize)
            return false;
        m_Position = position;
        return true;
    }
    bool Bytes(void* destination, uint64_t count)
    {
        uint8_t* out = static_cast<uint8_t*>(destination);
        while (count > 0)
        {
            if (!Fill())
                return false;
            const uint64_t offset = m_Position - m_BufferStart;
            uint64_t n = m_BufferSize - offset;
            if (n > count)
                n = count;
            std::memcpy(out, m_Buffer + offset, static_cast<size_t>(n));
            out += n;
            count -= n;
            m_Position += n;
        }
        return true;
    }
    bool U16(uint16_t& value) { return Number(value); }
    bool U32(uint32_t& value) { return Number(value); }
    bool U64(uint64_t& value) { return Number(value); }
    // 0 ok, 1 the file ended, -1 longer than any header text may be.
    int Text(core::string& text)
    {
        text.clear();
        for (;;)
        {
            char c;
            if (!Bytes(&c, 1))
                return 1;
            if (c == 0)
                return 0;
            if (text.size() >= kMaxArchiveHeaderTextLength)
                return -1;
            text.append(&c, 1);
        }
    }

private:
    template <typename T>
    bool Number(T& value)
    {
        uint8_t bytes[sizeof(T)];
        if (!Bytes(bytes, sizeof(T)))
            return false;
        T result = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            result = static_cast<T>((result << 8) | bytes[i]);
        value = result;
        return true;
    }
    // Makes the byte at m_Position available in the buffer.
    bool Fill()
    {
        if (m_BufferSize != 0 && m_Position >= m_BufferStart && m_Position < m_BufferStart + m_BufferSize)
            return true;
        if (m_Position >= m_FileSize)
            return false;
        uint64_t read = 0;
        if (!m_File.ReadAt(m_Position, sizeof(m_Buffer), m_Buffer, read) || read == 0)
            return false;
        m_BufferStart = m_Position;
        m_BufferSize = read;
        return true;
    }

    FileAccessor& m_File;
    uint64_t m_Position;
    uint64_t m_FileSize;
    uint64_t m_BufferStart = 0;
    uint64_t m_BufferSize = 0;
    uint8_t m_Buffer[4096];
};

// Big-endian fields from memory, never past its end.
class MemoryFieldReader
{
public:
    MemoryFieldReader(const uint8_t* data, uint64_t size) : m_Data(data), m_Size(size) {}
    uint64_t Remaining() const { return m_Size - m_At; }
    bool Bytes(void* destination, uint64_t count)
    {
        if (count > Remaining())
            return false;
        std::memcpy(destination, m_Data + m_At, static_cast<size_t>(count));
        m_At += count;
        return true;
    }
    bool U16(uint16_t& value) { return Number(value); }
    bool U32(uint32_t& value) { return Number(value); }
    bool U64(uint64_t& value) { return Number(value); }
    bool Text(core::string& text)
    {
        const void* end = std::memchr(m_Data + m_At, 0, static_cast<size_t>(Remaining()));
        if (!end)
            return false;
        const uint64_t length = static_cast<const uint8_t*>(end) - (m_Data + m_At);
        text.assign(reinterpret_cast<const char*>(m_Data + m_At), static_cast<size_t>(length));
        m_At += length + 1;
        return true;
    }

private:
    template <typename T>
    bool Number(T& value)
    {
        if (sizeof(T) > Remaining())
            return false;
        T result = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            result = static_cast<T>((result << 8) | m_Data[m_At + i]);
        m_At += sizeof(T);
        value = result;
        return true;
    }

    const uint8_t* m_Data;
    uint64_t m_Size;
    uint64_t m_At = 0;
};

// Smallest encodings, used to check counts against the bytes that remain.
constexpr uint64_t kBlockRecordSize = 4 + 4 + 2;
constexpr uint64_t kNodeRecordMinSize = 8 + 8 + 4 + 1;
constexpr uint64_t kOlderNodeRecordMinSize = 1 + 4 + 4;

ArchiveParseResult ParseBlockInfo(const uint8_t* data, uint64_t size, ArchiveDescription& description)
{
    MemoryFieldReader reader(data, size);
    uint32_t blockCount = 0;
    if (!reader.Bytes(description.uncompressedDataHash, 16) || !reader.U32(blockCount))
        return kArchiveParseTruncated;
    if (blockCount > reader.Remaining() / kBlockRecordSize)
        return kArchiveParseTruncated;
    description.blocks.clear();
    description.blocks.reserve(blockCount);
    for (uint32_t i = 0; i < blockCount; ++i)
    {
        ArchiveBlock block;
        if (!reader.U32(block.uncompressedSize) || !reader.U32(block.compressedSize) || !reader.U16(block.flags))
            return kArchiveParseTruncated;
        description.blocks.push_back(block);
    }
    description.nodes.clear();
    if ((description.header.flags & kArchiveBlocksAndDirectoryInfo) == 0)
        return kArchiveParseOk;
    uint32_t nodeCount = 0;
    if (!reader.U32(nodeCount) || nodeCount > reader.Remaining() / kNodeRecordMinSize)
        return kArchiveParseTruncated;
    description.nodes.reserve(nodeCount);
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        ArchiveNode node;
        if (!reader.U64(node.offset) || !reader.U64(node.size) || !reader.U32(node.flags) || !reader.Text(node.path))
            return kArchiveParseTruncated;
        description.nodes.push_back(node);
    }
    return kArchiveParseOk;
}

// The current layout, from the field after the signature.
ArchiveParseResult ReadCurrentLayout(FileFieldReader& reader, uint64_t archiveStart, ArchiveDescription& description)
{
    ArchiveHeader& header = description.header;
    if (!reader.U32(header.version))
        return kArchiveParseTruncated;
    if (header.version > 6)
        return kArchiveParseRefused;
    for (core::string* text : {&header.playerVersion, &header.engineVersion})
    {
        const int result = reader.Text(*text);
        if (result != 0)
            return result < 0 ? kArchiveParseRefused : kArchiveParseTruncated;
    }
    if (!reader.U64(header.size) || !reader.U32(header.compressedBlockInfoSize) || !reader.U32(header.uncompressedBlockInfoSize) ||
        !reader.U32(header.flags))
        return kArchiveParseTruncated;
    if (header.uncompressedBlockInfoSize < header.compressedBlockInfoSize)
        return kArchiveParseRefused;
    if (header.uncompressedBlockInfoSize > kMaxArchiveBlockInfoSize ||
        header.uncompressedBlockInfoSize > reader.FileSize() * kMaxArchiveBlockInfoRatio + 4096)
        return kArchiveParseRefused;

    const uint64_t signatureLength = (header.flags & kArchiveOldWebSignature) ? std::strlen("OndrelWeb") : header.signature.size();
    const uint64_t headerLength =
        (signatureLength + 1) + 4 + (header.playerVersion.size() + 1) + (header.engineVersion.size() + 1) + 8 + 4 + 4 + 4;

    uint64_t blockInfoPosition = archiveStart + headerLength;
    if (header.flags & kArchiveBlockInfoAtTheEnd)
    {
        if (header.size == 0 || header.size < header.compressedBlockInfoSize)
            return kArchiveParseTruncated;
        blockInfoPosition = archiveStart + (header.size - header.compressedBlockInfoSize);
    }
    if (!reader.Seek(blockInfoPosition))
        return kArchiveParseTruncated;

    const uint32_t kind = header.flags & kArchiveCompressionMask;
    TempMemoryScope compressedScope, uncompressedScope;
    uint8_t* blockInfo = nullptr;
    uint64_t blockInfoSize = 0;
    if (kind == kCompressionNone)
    {
        // Stored plainly: parse whatever of the stated size the file holds; the fields tell
        // whether it was enough.
        uint64_t available = reader.FileSize() - blockInfoPosition;
        blockInfoSize = available < header.uncompressedBlockInfoSize ? available : header.uncompressedBlockInfoSize;
        blockInfo = static_cast<uint8_t*>(TEMP_MEMORY_SCOPE_ALLOC(uncompressedScope, blockInfoSize));
        if (!blockInfo || !reader.Bytes(blockInfo, blockInfoSize))
            return kArchiveParseTruncated;
    }
    else
    {
        IDecompressor* decompressor = CreateDecompressor(kind, kMemTempAlloc);
        if (!decompressor)
            return kArchiveParseRefused;
        uint8_t* compressed = static_cast<uint8_t*>(TEMP_MEMORY_SCOPE_ALLOC(compressedScope, header.compressedBlockInfoSize));
        blockInfo = static_cast<uint8_t*>(TEMP_MEMORY_SCOPE_ALLOC(uncompressedScope, header.uncompressedBlockInfoSize));
        bool ok = compressed && blockInfo && reader.Bytes(compressed, header.compressedBlockInfoSize);
        if (ok)
        {
            uint64_t sourceSize = header.compressedBlockInfoSize;
            blockInfoSize = header.uncompressedBlockInfoSize;
            ok = decompressor->Decompress(compressed, sourceSize, blockInfo, blockInfoSize) && blockInfoSize == header.uncompressedBlockInfoSize;
        }
        ONDREL_DELETE(decompressor, kMemTempAlloc);
        if (!ok)
            return kArchiveParseTruncated;
    }
    const ArchiveParseResult result = ParseBlockInfo(blockInfo, blockInfoSize, description);
    if (result != kArchiveParseOk)
        return result;
    const uint64_t dataOffset = headerLength + ((header.flags & kArchiveBlockInfoAtTheEnd) ? 0 : header.compressedBlockInfoSize);
    description.dataStart = archiveStart + dataOffset;
    description.directoryKnown = true;
    return kArchiveParseOk;
}

// The older web and raw layouts, from the field after the signature.
ArchiveParseResult ReadOlderWebOrRawLayout(FileFieldReader& reader, uint64_t archiveStart, bool isWeb, ArchiveDescription& description)
{
    ArchiveHeader& header = description.header;
    if (!reader.U32(header.version))
        return kArchiveParseTruncated;
    for (core::string* text : {&header.playerVersion, &header.engineVersion})
    {
        const int result = reader.Text(*text);
        if (result != 0)
            return result < 0 ? kArchiveParseRefused : kArchiveParseTruncated;
    }
    uint8_t unusedBytes[16];
    uint32_t unused = 0, headerSize = 0, firstLevelCount = 0, levelCount = 0;
    if (header.version >= 4 && (!reader.Bytes(unusedBytes, 16) || !reader.U32(unused)))
        return kArchiveParseTruncated;
    if (!reader.U32(unused) || !reader.U32(headerSize) || !reader.U32(firstLevelCount) || !reader.U32(levelCount))
        return kArchiveParseTruncated;
    if (firstLevelCount > levelCount)
        return kArchiveParseTruncated;
    if (levelCount > (reader.FileSize() - reader.Position()) / 8)
        return kArchiveParseTruncated;
    uint32_t compressedEnd = 0, uncompressedEnd = 0;
    for (uint32_t i = 0; i < levelCount; ++i)
    {
        if (!reader.U32(compressedEnd) || !reader.U32(uncompressedEnd))
            return kArchiveParseTruncated;
    }
    uint32_t archiveSize = 0;
    if (header.version >= 2 && !reader.U32(archiveSize))
        return kArchiveParseTruncated;
    if (header.version >= 3 && !reader.U32(unused))
        return kArchiveParseTruncated;

    header.size = archiveSize;
    header.compressedBlockInfoSize = headerSize;
    header.uncompressedBlockInfoSize = headerSize;
    header.flags = 0;
    ArchiveBlock block;
    block.uncompressedSize = uncompressedEnd;
    block.compressedSize = compressedEnd;
    block.flags = static_cast<uint16_t>(uint32_t(kArchiveBlockStreamed) | (isWeb ? uint32_t(kCompressionLzma) : 0u));
    description.blocks.clear();
    description.blocks.push_back(block);
    description.nodes.clear();
    description.dataStart = archiveStart + headerSize;
    description.directoryKnown = false;
    return kArchiveParseOk;
}

// The older archive layout, from the field after the signature; also hands "OndrelRaw" on.
ArchiveParseResult ReadOlderArchiveLayout(FileFieldReader& reader, uint64_t archiveStart, bool isRaw, ArchiveDescription& description)
{
    if (isRaw)
    {
        const ArchiveParseResult result = ReadOlderWebOrRawLayout(reader, archiveStart, false, description);
        if (result != kArchiveParseOk)
            return result;
        // Plain data: the directory can be read straight from the stream's start.
        if (!reader.Seek(description.dataStart))
            return kArchiveParseTruncated;
        uint32_t nodeCount = 0;
        if (!reader.U32(nodeCount) || nodeCount > (reader.FileSize() - reader.Position()) / kOlderNodeRecordMinSize)
            return kArchiveParseTruncated;
        description.nodes.reserve(nodeCount);
        for (uint32_t i = 0; i < nodeCount; ++i)
        {
            ArchiveNode node;
            uint32_t offset = 0, size = 0;
            const int text = reader.Text(node.path);
            if (text != 0)
                return text < 0 ? kArchiveParseRefused : kArchiveParseTruncated;
            if (!reader.U32(offset) || !reader.U32(size))
                return kArchiveParseTruncated;
            node.offset = offset;
            node.size = size;
            node.flags = OlderDirectoryNodeFlags(node.path.c_str());
            description.nodes.push_back(node);
        }
        description.directoryKnown = true;
        return kArchiveParseOk;
    }

    ArchiveHeader& header = description.header;
    uint64_t headerPosition = 0;
    if (!reader.U64(headerPosition) || !reader.Seek(headerPosition))
        return kArchiveParseTruncated;
    if (!reader.U32(header.version))
        return kArchiveParseTruncated;
    if (header.version != 5)
        return kArchiveParseRefused;
    for (core::string* text : {&header.playerVersion, &header.engineVersion})
    {
        const int result = reader.Text(*text);
        if (result != 0)
            return result < 0 ? kArchiveParseRefused : kArchiveParseTruncated;
    }
    uint8_t unusedBytes[16];
    uint32_t unused = 0, directoryPosition = 0, dataOffset = 0, nodeCount = 0;
    if (!reader.Bytes(unusedBytes, 16) || !reader.U32(unused) || !reader.U32(unused) || !reader.U32(directoryPosition))
        return kArchiveParseTruncated;
    if (!reader.Seek(headerPosition + directoryPosition))
        return kArchiveParseTruncated;
    if (!reader.U32(dataOffset) || !reader.U32(nodeCount))
        return kArchiveParseTruncated;
    if (nodeCount > (reader.FileSize() - reader.Position()) / kNodeRecordMinSize)
        return kArchiveParseTruncated;
    description.nodes.clear();
    description.nodes.reserve(nodeCount);
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        ArchiveNode node;
        if (!reader.U64(node.offset) || !reader.U64(node.size) || !reader.U32(node.flags))
            return kArchiveParseTruncated;
        const int text = reader.Text(node.path);
        if (text != 0)
            return text < 0 ? kArchiveParseRefused : kArchiveParseTruncated;
        description.nodes.push_back(node);
    }
    uint32_t blockCount = 0;
    if (!reader.U32(blockCount))
        return kArchiveParseTruncated;
    description.blocks.clear();
    if (blockCount > 0)
    {
        const uint64_t entries = uint64_t(blockCount) + 1;
        if (entries > (reader.FileSize() - reader.Position()) / (8 + 8 + 4 + 4))
            return kArchiveParseTruncated;
        dynamic_array<uint64_t> uncompressedPositions(kMemTempAlloc);
        uncompressedPositions.resize_uninitialized(static_cast<size_t>(entries));
        for (uint64_t i = 0; i < entries; ++i)
        {
            if (!reader.U64(uncompressedPositions[i]))
                return kArchiveParseTruncated;
        }
        description.blocks.reserve(blockCount);
        uint64_t previousCompressed = 0;
        uint32_t previousKind = 0, previousStreamed = 0;
        for (uint64_t i = 0; i < entries; ++i)
        {
            uint64_t compressedPosition = 0;
            uint32_t kind = 0, streamed = 0;
            if (!reader.U64(compressedPosition) || !reader.U32(kind) || !reader.U32(streamed))
                return kArchiveParseTruncated;
            if (i > 0)
            {
                const uint64_t uncompressedSize = uncompressedPositions[i] - uncompressedPositions[i - 1];
                const uint64_t compressedSize = compressedPosition - previousCompressed;
                // Positions must grow, and each block must fit the 32-bit sizes of a block.
                if (uncompressedPositions[i] < uncompressedPositions[i - 1] || compressedPosition < previousCompressed ||
                    uncompressedSize > UINT32_MAX || compressedSize > UINT32_MAX)
                    return kArchiveParseRefused;
                ArchiveBlock block;
                block.uncompressedSize = static_cast<uint32_t>(uncompressedSize);
                block.compressedSize = static_cast<uint32_t>(compressedSize);
                block.flags = static_cast<uint16_t>((previousKind & kArchiveBlockCompressionMask) | ((previousStreamed & 1) ? kArchiveBlockStreamed : 0));
                description.blocks.push_back(block);
            }
            previousCompressed = compressedPosition;
            previousKind = kind;
            previousStreamed = streamed;
        }
    }
    header.compressedBlockInfoSize = dataOffset;
    header.uncompressedBlockInfoSize = dataOffset;
    header.flags = kArchiveBlocksAndDirectoryInfo;
    description.dataStart = archiveStart + dataOffset;
    description.directoryKnown = true;
    return kArchiveParseOk;
}
}

ArchiveHeader::ArchiveHeader()
    : signature("OndrelFS", kMemFile)
    , version(6)
    , playerVersion("5.x.x", kMemFile)
    , engineVersion(ONDREL_VERSION_TEXT, kMemFile)
    , size(0)
    , compressedBlockInfoSize(0)
    , uncompressedBlockInfoSize(0)
    , flags(0)
{
}

ArchiveDescription::ArchiveDescription()
    : blocks(kMemFile), nodes(kMemFile), dataStart(0), directoryKnown(true), oldWebLzmaGap(false)
{
    std::memset(uncompressedDataHash, 0, sizeof(uncompressedDataHash));
}

ArchiveParseResult ReadArchiveHeader(FileAccessor& file, uint64_t archiveStart, ArchiveDescription& description)
{
    FileFieldReader reader(file, archiveStart);
    if (!reader.Seek(archiveStart))
        return kArchiveParseTruncated;
    ArchiveHeader& header = description.header;
    const int signature = reader.Text(header.signature);
    if (signature > 0)
        return kArchiveParseTruncated;
    if (signature < 0)
        return kArchiveParseRefused;

    ArchiveParseResult result;
    if (header.signature == "OndrelFS")
    {
        result = ReadCurrentLayout(reader, archiveStart, description);
    }
    else if (header.signature == "OndrelWeb")
    {
        const uint64_t afterSignature = reader.Position();
        uint32_t version = 0;
        if (!reader.U32(version))
            return kArchiveParseTruncated;
        reader.Seek(afterSignature);
        if (version == 6)
        {
            header.signature = "OndrelFS";
            result = ReadCurrentLayout(reader, archiveStart, description);
        }
        else
        {
            result = ReadOlderWebOrRawLayout(reader, archiveStart, true, description);
            if (result == kArchiveParseOk && description.blocks[0].compressedSize > kOldWebLzmaGap)
            {
                description.blocks[0].compressedSize -= kOldWebLzmaGap;
                description.oldWebLzmaGap = true;
            }
        }
    }
    else if (header.signature == "OndrelRaw" || header.signature == "OndrelArchive")
    {
        result = ReadOlderArchiveLayout(reader, archiveStart, header.signature == "OndrelRaw", description);
    }
    else
    {
        return kArchiveParseRefused;
    }
    return result;
}

bool ParseOlderDirectory(const uint8_t* data, uint64_t size, dynamic_array<ArchiveNode>& nodes)
{
    MemoryFieldReader reader(data, size);
    uint32_t nodeCount = 0;
    if (!reader.U32(nodeCount) || nodeCount > reader.Remaining() / kOlderNodeRecordMinSize)
        return false;
    dynamic_array<ArchiveNode> parsed(kMemFile);
    parsed.reserve(nodeCount);
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        ArchiveNode node;
        uint32_t offset = 0, nodeSize = 0;
        if (!reader.Text(node.path) || !reader.U32(offset) || !reader.U32(nodeSize))
            return false;
        node.offset = offset;
        node.size = nodeSize;
        node.flags = OlderDirectoryNodeFlags(node.path.c_str());
        parsed.push_back(node);
    }
    nodes = parsed;
    return true;
}

uint32_t OlderDirectoryNodeFlags(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    const char* dot = std::strrchr(name, '.');
    const char* extension = dot ? dot + 1 : "";
    if (*extension == 0 || std::strcmp(extension, "assets") == 0 || std::strcmp(extension, "sharedAssets") == 0)
        return kArchiveNodeSerializedFile;
    return 0;
}

bool IsSafeArchiveNodePath(const core::string& path)
{
    if (path.empty() || path[0] == '/')
        return false;
    const char* p = path.c_str();
    const char* end = p + path.size();
    while (p <= end)
    {
        const char* slash = static_cast<const char*>(std::memchr(p, '/', static_cast<size_t>(end - p)));
        const char* componentEnd = slash ? slash : end;
        const size_t length = static_cast<size_t>(componentEnd - p);
        if (length == 0 || (length == 2 && p[0] == '.' && p[1] == '.'))
            return false;
        if (std::memchr(p, '\\', length))
            return false;
        if (!slash)
            break;
        p = slash + 1;
    }
    return true;
}

void RemoveUnusableArchiveNodes(dynamic_array<ArchiveNode>& nodes, uint64_t streamSize, const char* archivePath)
{
    size_t unsafe = 0, outside = 0, kept = 0;
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        ArchiveNode& node = nodes[i];
        if (!IsSafeArchiveNodePath(node.path))
        {
            ++unsafe;
            continue;
        }
        if (node.offset > streamSize || node.size > streamSize - node.offset)
        {
            ++outside;
            continue;
        }
        if (kept != i)
            nodes[kept] = node;
        ++kept;
    }
    if (kept == nodes.size())
        return;
    nodes.resize_initialized(kept);
    if (unsafe)
        WarningString(Format("Skipped %zu archive nodes whose paths leave the archive in archive file: %s", unsafe, archivePath));
    if (outside)
        WarningString(Format("Skipped %zu archive nodes that lie outside the archive data in archive file: %s", outside, archivePath));
}
