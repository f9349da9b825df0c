/*
 * Turns plain field values into the bytes of a serialized file and serves such bytes back through
 * the cache reader interface. Build computes the object starts, writes the metadata tables that
 * list them and fills in the 20-byte header last, when the sizes are known. From version 9 the
 * metadata stands between header and objects; before that it follows the objects. Header numbers
 * are big-endian in either case, while Put writes the rest in the byte order chosen by bigEndian.
 * The override fields change only the number written, not the data behind it, which is how tests
 * get files that contradict themselves.
 */
#pragma once
// Test-only writer of serialized files: the header and metadata tables of format versions 8 to
// 17, in either byte order, with flat or legacy type trees, and the objects' bytes. Kept apart
// from the reader so that fixtures do not share its mistakes. Header-only so that benchmarks and
// fuzz seeds can use it too.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Serialize/TypeTree.h"

// Which fields reach the file depends on the version: oldTypeHash from 13, isStripped from 16 and
// scriptTypeIndex from 17. scriptID is written from 13 on, but only for certain class ids.
struct BuilderType
{
    int32_t classID = 0;
    bool isStripped = false;
    int16_t scriptTypeIndex = -1;
    uint32_t scriptID[4] = {0, 0, 0, 0};
    uint32_t oldTypeHash[4] = {0, 0, 0, 0};
    // Borrowed, so the tree must live until Build has returned. Null in a file with trees writes
    // two zero integers in its place.
    const TypeTree* tree = nullptr; // written when the file has type trees
};

struct BuilderObject
{
    int64_t pathID = 0;
    std::vector<uint8_t> bytes;
    int32_t type = 0;        // v >= 16 a type index, else the class-id key of a type entry
    uint16_t classID = 0;    // v <= 15
    int16_t scriptTypeIndex = -1;
    uint8_t isStripped = 0;
    // A negative value keeps the computed number. An override is written as given, so before
    // version 9 it does not get the 20 header bytes added that a computed start gets.
    int64_t byteStartOverride = -1; // relative to the data offset
    int64_t byteSizeOverride = -1;
};

struct BuilderScriptType
{
    int32_t localFileIndex = 0;
    // Cut to its low 32 bits before version 14.
    int64_t localPathID = 0;
};

struct BuilderExternal
{
    std::string pathName;
    uint32_t guid[4] = {0, 0, 0, 0};
    int32_t type = 0;
};

class SerializedFileBuilder
{
public:
    uint32_t version = 17;
    bool bigEndian = false;
    bool legacyTrees = false; // force the recursive tree form (else by version)
    // The recursive form names 32-bit integers "SInt32" and "UInt32", as its writers did.
    bool legacyIntegerNames = true;
    bool hasTypeTrees = true;
    std::string engineVersion = "3105.2.08p4";
    int32_t targetPlatform = 9;
    std::vector<BuilderType> types;
    std::vector<BuilderObject> objects;
    std::vector<BuilderScriptType> scriptTypes;
    std::vector<BuilderExternal> externals;
    std::vector<uint8_t> trailingMetadata; // bytes appended after the last table
    // Negative means that the real value is written. The fields are 64 bits wide so that
    // 0xFFFFFFFF still counts as an override; as a type count it is then stored as -1.
    int64_t typeCountOverride = -1;
    int64_t objectCountOverride = -1;
    int64_t metadataSizeOverride = -1;
    int64_t fileSizeOverride = -1;
    // 0xFF means no override, so that one value cannot be written as the endianness byte.
    uint8_t endiannessOverride = 0xFF;
    // From version 9, objects are placed so that one no larger than this many bytes lies within
    // one block of that size of the file (a reader's cache block) instead of across two; 0 packs
    // them one after the other.
    uint32_t objectBlockSize = 0;

    std::vector<uint8_t> Build() const
    {
        std::vector<uint32_t> starts = PackedStarts();
        std::vector<uint8_t> meta = Metadata(starts);
        // Room for the header; the zeros are replaced at the end, and bytes 17 to 19 stay zero.
        std::vector<uint8_t> file(20, 0);
        uint32_t dataOffset = 0;
        if (version >= 9)
        {
            file.insert(file.end(), meta.begin(), meta.end());
            // The data offset is rounded up to 16: with 133 bytes of metadata, 20 + 133 = 153
            // becomes 160. This padding is not counted in the metadata size.
            while (file.size() % 16 != 0)
                file.push_back(0);
            dataOffset = static_cast<uint32_t>(file.size());
            if (objectBlockSize != 0)
            {
                // The table's size does not depend on the starts it lists.
                starts = BlockStarts(dataOffset);
                // The starts need the data offset, which needs the metadata's length. The first
                // pass supplies that length, and the second has the same one, so it can be copied
                // over the first behind the header.
                meta = Metadata(starts);
                std::copy(meta.begin(), meta.end(), file.begin() + 20);
            }
            AppendObjects(file, starts);
        }
        else
        {
            // The objects begin right behind the header and the data offset stays 0, which is why
            // Metadata adds 20 to the starts for these versions.
            AppendObjects(file, starts);
            file.push_back(endiannessOverride != 0xFF ? endiannessOverride : (bigEndian ? 1 : 0));
            file.insert(file.end(), meta.begin(), meta.end());
        }
        // Before version 9 the endianness byte in front of the tables belongs to the metadata and
        // adds one to its size.
        const uint32_t metadataSize = static_cast<uint32_t>(metadataSizeOverride >= 0 ? metadataSizeOverride : static_cast<int64_t>(meta.size() + (version < 9 ? 1 : 0)));
        const uint32_t fileSize = static_cast<uint32_t>(fileSizeOverride >= 0 ? fileSizeOverride : static_cast<int64_t>(file.size()));
        PutBigEndian(file, 0, metadataSize);
        PutBigEndian(file, 4, fileSize);
        PutBigEndian(file, 8, version);
        PutBigEndian(file, 12, dataOffset);
        if (version >= 9)
            file[16] = endiannessOverride != 0xFF ? endiannessOverride : (bigEndian ? 1 : 0);
        return file;
    }

    // Little helpers for object bytes in the file's byte order.
    template<class T>
    void Put(std::vector<uint8_t>& out, T value) const
    {
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        // The value is reversed as a whole, which gives big-endian output on a little-endian host:
        // 0x01020304 lies in memory as 04 03 02 01 and is written as 01 02 03 04. T has to be a
        // plain number, since the bytes of a struct would be reversed across its members.
        if (bigEndian)
        {
            for (size_t i = 0; i < sizeof(T) / 2; ++i)
                std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
        }
        out.insert(out.end(), bytes, bytes + sizeof(T));
    }

private:
    // Ignores bigEndian on purpose of the format: the header fields have the most significant byte
    // first in both kinds of file. The four bytes must already exist, as nothing is appended.
    static void PutBigEndian(std::vector<uint8_t>& out, size_t at, uint32_t value)
    {
        out[at] = static_cast<uint8_t>(value >> 24);
        out[at + 1] = static_cast<uint8_t>(value >> 16);
        out[at + 2] = static_cast<uint8_t>(value >> 8);
        out[at + 3] = static_cast<uint8_t>(value);
    }

    void PutString(std::vector<uint8_t>& out, const std::string& text) const
    {
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
    }

    // Counts from the start of the vector, that is, of the metadata. For the versions that align,
    // the metadata sits at file offset 20, a multiple of 4, so the position in the file is aligned
    // too.
    static void Align4(std::vector<uint8_t>& out)
    {
        while (out.size() % 4 != 0)
            out.push_back(0);
    }

    // True for version 10 and from 12 on; 11 goes back to the recursive form, as do 8 and 9.
    bool UsesFlatTrees() const { return !legacyTrees && (version >= 12 || version == 10); }

    // Writes 24 bytes per node and then the string buffer unchanged, so the offsets in the nodes
    // keep their meaning. Nothing is checked, which lets a test store a tree with bad levels or
    // offsets.
    void PutFlatTree(std::vector<uint8_t>& out, const TypeTree& tree) const
    {
        Put<int32_t>(out, static_cast<int32_t>(tree.GetNodeCount()));
        Put<int32_t>(out, static_cast<int32_t>(tree.StringBuffer().size()));
        for (size_t i = 0; i < tree.GetNodeCount(); ++i)
        {
            const TypeTreeNode& node = tree.NodeAt(i);
            Put<int16_t>(out, node.m_Version);
            out.push_back(node.m_Level);
            out.push_back(node.m_IsArray);
            Put<uint32_t>(out, node.m_TypeStrOffset);
            Put<uint32_t>(out, node.m_NameStrOffset);
            Put<int32_t>(out, node.m_ByteSize);
            Put<int32_t>(out, node.m_Index);
            Put<uint32_t>(out, node.m_MetaFlag);
        }
        out.insert(out.end(), tree.StringBuffer().begin(), tree.StringBuffer().end());
    }

    // Writes a node and then its subtree, depth first. Names go out as text instead of offsets,
    // and the child count stands in front of the children because this form stores no levels.
    void PutLegacyNode(std::vector<uint8_t>& out, const TypeTree& tree, size_t position) const
    {
        const TypeTreeNode& node = tree.NodeAt(position);
        std::string type = tree.GetString(node.m_TypeStrOffset);
        if (legacyIntegerNames && type == "int")
            type = "SInt32";
        else if (legacyIntegerNames && type == "unsigned int")
            type = "UInt32";
        PutString(out, type);
        PutString(out, tree.GetString(node.m_NameStrOffset));
        Put<int32_t>(out, node.m_ByteSize);
        if (version == 2)
            Put<int32_t>(out, 0);
        if (version != 3)
            Put<int32_t>(out, node.m_Index);
        Put<int32_t>(out, node.m_IsArray);
        Put<int32_t>(out, node.m_Version);
        if (version != 3)
            Put<int32_t>(out, static_cast<int32_t>(node.m_MetaFlag));
        std::vector<size_t> children;
        // Nodes lie in depth-first order, so a subtree is the run of deeper nodes right after its
        // root. With levels 0, 1, 2, 1 the root's children are positions 1 and 3; position 2 is
        // passed over and written by the call for position 1.
        for (size_t i = position + 1; i < tree.GetNodeCount() && tree.NodeAt(i).m_Level > node.m_Level; ++i)
        {
            if (tree.NodeAt(i).m_Level == node.m_Level + 1)
                children.push_back(i);
        }
        Put<int32_t>(out, static_cast<int32_t>(children.size()));
        for (size_t child : children)
            PutLegacyNode(out, tree, child);
    }

    // Each object's start relative to the data, 8-aligned one after the other.
    std::vector<uint32_t> PackedStarts() const
    {
        std::vector<uint32_t> starts;
        uint32_t start = 0;
        for (const BuilderObject& object : objects)
        {
            starts.push_back(start);
            // Rounds up to a multiple of 8: objects of 5, 8 and 3 bytes start at 0, 8 and 16. An
            // empty object takes no room and shares its start with the next one.
            start += static_cast<uint32_t>((object.bytes.size() + 7) & ~size_t(7));
        }
        return starts;
    }

    // The same, except that an object that fits in a block but would cross a block boundary
    // moves to the next block's start (blocks counted from the file's start).
    std::vector<uint32_t> BlockStarts(uint32_t dataOffset) const
    {
        std::vector<uint32_t> starts;
        uint64_t at = dataOffset;
        for (const BuilderObject& object : objects)
        {
            const uint64_t size = object.bytes.size();
            // Compares the blocks of the first and the last byte. With blocks of 64, 32 bytes at
            // position 48 would end at 79, in block 1, so the object moves to 64. The subtraction
            // is left out for an empty object, which has no last byte, and an object larger than a
            // block stays where it is.
            if (size <= objectBlockSize && at / objectBlockSize != (at + size - (size != 0 ? 1 : 0)) / objectBlockSize)
                at = (at / objectBlockSize + 1) * objectBlockSize;
            starts.push_back(static_cast<uint32_t>(at - dataOffset));
            at += (size + 7) & ~uint64_t(7);
        }
        return starts;
    }

    // Writes the tables in the order the format fixes: types, objects, script types, externals. No
    // field carries a tag, so a wrong version condition shifts whatever follows it. starts needs
    // one entry per object, and its values must not affect the length of the result.
    std::vector<uint8_t> Metadata(const std::vector<uint32_t>& starts) const
    {
        std::vector<uint8_t> out;
        if (version >= 7)
            PutString(out, engineVersion);
        if (version >= 8)
            Put<int32_t>(out, targetPlatform);
        if (version >= 13)
            out.push_back(hasTypeTrees ? 1 : 0);
        // Only the count changes; the loop still writes the entries that exist.
        Put<int32_t>(out, static_cast<int32_t>(typeCountOverride >= 0 ? typeCountOverride : static_cast<int64_t>(types.size())));
        for (const BuilderType& type : types)
        {
            Put<int32_t>(out, type.classID);
            if (version >= 16)
                out.push_back(type.isStripped ? 1 : 0);
            if (version >= 17)
                Put<int16_t>(out, type.scriptTypeIndex);
            if (version >= 13)
            {
                // The identifier belongs to class 114 from version 13 on and to negative class ids
                // only up to version 15. It adds 16 bytes in front of the hash.
                if (type.classID == 114 || (version < 16 && type.classID < 0))
                {
                    for (uint32_t word : type.scriptID)
                        Put<uint32_t>(out, word);
                }
                for (uint32_t word : type.oldTypeHash)
                    Put<uint32_t>(out, word);
            }
            // Before version 13 there is no flag to say that trees are absent, so hasTypeTrees is
            // ignored and a tree is always written.
            if (version < 13 || hasTypeTrees)
            {
                if (type.tree == nullptr)
                {
                    Put<int32_t>(out, 0);
                    Put<int32_t>(out, 0);
                }
                else if (UsesFlatTrees())
                    PutFlatTree(out, *type.tree);
                else
                    PutLegacyNode(out, *type.tree, 0);
            }
        }
        if (version >= 7 && version <= 13)
            Put<int32_t>(out, 0);
        Put<int32_t>(out, static_cast<int32_t>(objectCountOverride >= 0 ? objectCountOverride : static_cast<int64_t>(objects.size())));
        for (size_t index = 0; index < objects.size(); ++index)
        {
            const BuilderObject& object = objects[index];
            if (version < 14)
                Put<int32_t>(out, static_cast<int32_t>(object.pathID));
            else
            {
                // Needed from version 15, where an entry takes 25 bytes, 8 + 4 + 4 + 4 + 2 + 2 +
                // 1, and so leaves 3 bytes of padding before the next path id.
                Align4(out);
                Put<int64_t>(out, object.pathID);
            }
            const uint32_t byteStart = object.byteStartOverride >= 0 ? static_cast<uint32_t>(object.byteStartOverride) : starts[index] + (version < 9 ? 20u : 0u);
            Put<uint32_t>(out, byteStart);
            Put<uint32_t>(out, object.byteSizeOverride >= 0 ? static_cast<uint32_t>(object.byteSizeOverride) : static_cast<uint32_t>(object.bytes.size()));
            Put<int32_t>(out, object.type);
            if (version <= 15)
                Put<uint16_t>(out, object.classID);
            // Up to version 10 these two bytes are zero; from 11 to 16 the script type index takes
            // their place, and in 17 it moves to the type entry.
            if (version <= 10)
                Put<int16_t>(out, 0);
            if (version >= 11 && version <= 16)
                Put<int16_t>(out, object.scriptTypeIndex);
            if (version >= 15 && version <= 16)
                out.push_back(object.isStripped);
        }
        if (version >= 11)
        {
            Put<int32_t>(out, static_cast<int32_t>(scriptTypes.size()));
            for (const BuilderScriptType& script : scriptTypes)
            {
                Put<int32_t>(out, script.localFileIndex);
                // 0x123456789 is stored as 0x23456789 here; only from version 14 on is the whole
                // value kept.
                if (version < 14)
                    Put<int32_t>(out, static_cast<int32_t>(script.localPathID));
                else
                {
                    Align4(out);
                    Put<int64_t>(out, script.localPathID);
                }
            }
        }
        Put<int32_t>(out, static_cast<int32_t>(externals.size()));
        for (const BuilderExternal& external : externals)
        {
            if (version >= 6)
                PutString(out, "");
            if (version >= 5)
            {
                for (uint32_t word : external.guid)
                    Put<uint32_t>(out, word);
                Put<int32_t>(out, external.type);
            }
            PutString(out, external.pathName);
        }
        if (version >= 5)
            PutString(out, "");
        // These bytes count towards the metadata size, so a reader that has finished the last
        // table finds some left over.
        out.insert(out.end(), trailingMetadata.begin(), trailingMetadata.end());
        return out;
    }

    void AppendObjects(std::vector<uint8_t>& file, const std::vector<uint32_t>& starts) const
    {
        // The starts are relative to this position, so the file must already end where the data
        // begins.
        const size_t base = file.size();
        for (size_t index = 0; index < objects.size(); ++index)
        {
            // Fills the gap up to the start with zeros. The starts must not go down from one
            // object to the next, since resize would then cut off bytes already written.
            file.resize(base + starts[index], 0);
            file.insert(file.end(), objects[index].bytes.begin(), objects[index].bytes.end());
            while ((file.size() - base) % 8 != 0)
                file.push_back(0);
        }
    }
};

#include <algorithm>

#include "Runtime/Serialize/CacheReaderBase.h"

/// A reader over bytes it owns, cut into blocks like a file reader's cache.
class MemoryFileReader : public CacheReaderBase
{
public:
    // The initializers use m_Bytes after the move, which works because it is declared before the
    // other two members. reportedLength lets a test claim a huge file without allocating it.
    MemoryFileReader(std::vector<uint8_t> bytes, size_t blockSize = 7168, size_t reportedLength = SIZE_MAX)
        : m_Bytes(std::move(bytes)), m_BlockSize(blockSize), m_Length(reportedLength == SIZE_MAX ? m_Bytes.size() : reportedLength)
    {
    }
    void DirectRead(void* data, size_t position, size_t size) override
    {
        // Zeroed first, so whatever part of a read lies beyond the bytes yields zeros: 8 bytes
        // read 4 before the end give 4 real bytes and 4 zeros.
        std::memset(data, 0, size);
        if (position < m_Bytes.size())
            std::memcpy(data, m_Bytes.data() + position, std::min(size, m_Bytes.size() - position));
    }
    void LockCacheBlock(int block, uint8_t** start, uint8_t** end) override
    {
        // Clamped at both ends: the last block may be shorter, and a block past the end is empty,
        // with start equal to end.
        const size_t at = std::min(static_cast<size_t>(block) * m_BlockSize, m_Bytes.size());
        *start = m_Bytes.data() + at;
        *end = m_Bytes.data() + std::min(at + m_BlockSize, m_Bytes.size());
    }
    // A locked block is just a pointer into m_Bytes, which does not change while the reader lives,
    // so there is nothing to release.
    void UnlockCacheBlock(int) override {}
    size_t GetCacheSize() const override { return m_BlockSize; }
    core::string GetPathName() const override { return core::string("memory.assets"); }
    size_t GetFileLength() const override { return m_Length; }

private:
    std::vector<uint8_t> m_Bytes;
    size_t m_BlockSize;
    size_t m_Length;
};
