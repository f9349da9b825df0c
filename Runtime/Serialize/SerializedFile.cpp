/*
 * Opens a serialized file, turns its header and metadata into tables of types, objects, scripts
 * and externals, and then loads single objects on request. An InitializeRead call must come first:
 * it sets the reader, offset and options, ReadHeader fetches the metadata,
 * SerializedFileMetadataParser fills the tables, and PatchTypesAfterRead adjusts them once they
 * are complete. Objects end up sorted by path id, and lookups by path id go through FindObject,
 * whose entry refers by index into m_Types. ReadObject compares the stored type tree with one
 * generated from the running class and picks the converting, plain or swapping reader. The
 * comparison result and the generated tree stay in the type entry, shared by the objects that use
 * it.
 */
#include "Runtime/Serialize/SerializedFile.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/PersistentScripting.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"
#include "Runtime/Utilities/Format.h"

// Files without type trees must carry exactly this text to load. The mismatch message in Parse
// spells the same version as a literal, so the two have to change together.
const char* const kEngineVersionText = "3105.2.08p4";

namespace
{
// Four 32-bit words fill bytes 0 to 15. From version 9 on, byte 16 holds the byte order; bytes 17
// to 19 are read but not used.
constexpr uint32_t kHeaderSize = 20;
// File length and object offsets are kept in 32 bits, so a longer file could not be addressed.
constexpr uint64_t kMaxFileLength = 0xFFFFFFFFull;
const char* const kHeaderInvalid = "Fatal error while reading file. Header is invalid!";

// Assembles the value byte by byte, so the result does not depend on the host's byte order: 00 00
// 01 2C gives 300. The casts come before the shifts because a plain byte would be promoted to
// signed int, where 0x80 << 24 does not fit.
uint32_t ReadBigEndian32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) | (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// Null comes back for -1 and when there is no type manager, so callers must cope with a type entry
// that has no class. An id the manager does not know is passed on to be created as an unregistered
// type.
const TypeRecord* LookUpClass(int32_t persistentID)
{
    if (persistentID == -1)
        return nullptr;
    TypeManager* manager = GetTypeManager();
    if (manager == nullptr)
        return nullptr;
    if (const TypeRecord* type = manager->FindTypeByPersistentID(persistentID))
        return type;
    return manager->FindOrCreateUnregisteredType(persistentID);
}

// Maps null back to -1, the counterpart of LookUpClass, so that a missing class and id -1 compare
// as equal.
int32_t PersistentIDOf(const TypeRecord* type)
{
    return type != nullptr ? type->persistentTypeID : -1;
}

bool IsAllZero(const uint32_t (&words)[4])
{
    return words[0] == 0 && words[1] == 0 && words[2] == 0 && words[3] == 0;
}

// Bounded cursor over the metadata block; any read past its end sets the failed state.
template<bool kSwap>
struct MetadataCursor
{
    const uint8_t* begin;
    const uint8_t* current;
    const uint8_t* end;
    bool failed = false;

    size_t Left() const { return static_cast<size_t>(end - current); }

    // Failure is sticky and yields a zero value, so callers can issue several reads in a row and
    // test failed once afterwards. The bytes are copied with memcpy because the position need not
    // be aligned for T.
    template<class T>
    bool Read(T& value)
    {
        if (failed || Left() < sizeof(T))
        {
            failed = true;
            value = T();
            return false;
        }
        std::memcpy(&value, current, sizeof(T));
        current += sizeof(T);
        if constexpr (kSwap && sizeof(T) > 1)
            SwapEndianBytes(value);
        return true;
    }
    bool Skip(size_t size)
    {
        // Compares with the bytes left instead of advancing first, so no pointer past the end is
        // ever formed. The comma expression sets the flag and then returns false.
        if (failed || Left() < size)
            return failed = true, false;
        current += size;
        return true;
    }
    // Pads to the next multiple of 4 counted from the metadata start.
    bool Align4()
    {
        // At offset 13 this gives (13 + 3) & ~3 = 16 and skips 3 bytes; at offset 16 it skips
        // none. Padding that would run past the end fails like any other read.
        const size_t at = static_cast<size_t>(current - begin);
        return Skip(((at + 3) & ~static_cast<size_t>(3)) - at);
    }
    // A NUL-terminated string; fails when no NUL comes before the end.
    const char* ReadString()
    {
        if (failed)
            return nullptr;
        const void* nul = std::memchr(current, 0, Left());
        if (nul == nullptr)
        {
            failed = true;
            return nullptr;
        }
        // The result points into the metadata buffer, which ReadHeader frees after parsing, so
        // text that must outlive the parse has to be copied.
        const char* text = reinterpret_cast<const char*>(current);
        current = static_cast<const uint8_t*>(nul) + 1;
        return text;
    }
    // A stored element count, refused when count elements of minimalSize cannot fit what remains.
    bool ReadCount(int32_t& count, size_t minimalSize)
    {
        if (!Read(count))
            return false;
        // The product is formed in 64 bits so that it cannot wrap. This keeps a damaged count from
        // causing a huge allocation: a count of 1000 with minimalSize 21 is refused unless 21000
        // bytes are left.
        if (count < 0 || static_cast<uint64_t>(count) * minimalSize > Left())
            return failed = true, false;
        return true;
    }
};

// Version 11 lies between two flat versions yet uses the recursive node form, so a plain "at least
// 10" test would misread it.
bool IsFlatTreeVersion(uint32_t version)
{
    return version >= 12 || version == 10;
}

// Checks a flat tree taken from a file before anything walks it.
bool ValidateFlatTree(const TypeTree& tree)
{
    const auto& nodes = tree.Nodes();
    const auto& strings = tree.StringBuffer();
    if (nodes.size() == 0 || nodes[0].m_Level != 0)
        return false;
    // A set marker bit means the offset points into the shared common string table; otherwise it
    // points into the tree's own buffer, where a NUL must follow before the end so that later
    // strcmp calls stop in time. The size test comes first, as it keeps the subtraction from
    // wrapping.
    auto nameInside = [&](uint32_t offset) {
        if ((offset & kCommonStringOffsetBit) != 0)
            return (offset & ~kCommonStringOffsetBit) < kCommonStringBufferSize;
        return offset < strings.size() && std::memchr(strings.data() + offset, 0, strings.size() - offset) != nullptr;
    };
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        // In pre-order a node can be at most one level deeper than the one before it, but may rise
        // by any number of levels: 0, 1, 2, 1 passes, while 0, 2 would leave a node without a
        // parent.
        if (i > 0 && nodes[i].m_Level > nodes[i - 1].m_Level + 1)
            return false;
        if (!nameInside(nodes[i].m_TypeStrOffset) || !nameInside(nodes[i].m_NameStrOffset))
            return false;
    }
    return true;
}
}

// Parses the metadata block of one byte order. Both orders share this code; only the cursor's
// swapping differs.
struct SerializedFileMetadataParser
{
    template<bool kSwap>
    static bool ReadFlatTree(MetadataCursor<kSwap>& cursor, TypeTree& tree)
    {
        int32_t nodeCount = 0, stringSize = 0;
        if (!cursor.Read(nodeCount) || !cursor.Read(stringSize))
            return false;
        // Both sizes are tested together, in 64 bits, before anything is resized. The node array
        // is followed directly by the string bytes.
        if (nodeCount < 0 || stringSize < 0 || static_cast<uint64_t>(nodeCount) * sizeof(TypeTreeNode) + static_cast<uint64_t>(stringSize) > cursor.Left())
        {
            cursor.failed = true;
            return false;
        }
        tree.Nodes().resize_uninitialized(static_cast<size_t>(nodeCount));
        // Nodes are copied as raw memory, so the layout of TypeTreeNode is the stored format;
        // adding or reordering its members would break the reading of existing files.
        std::memcpy(tree.Nodes().data(), cursor.current, static_cast<size_t>(nodeCount) * sizeof(TypeTreeNode));
        cursor.current += static_cast<size_t>(nodeCount) * sizeof(TypeTreeNode);
        tree.StringBuffer().resize_uninitialized(static_cast<size_t>(stringSize));
        if (stringSize > 0)
            std::memcpy(tree.StringBuffer().data(), cursor.current, static_cast<size_t>(stringSize));
        cursor.current += static_cast<size_t>(stringSize);
        if constexpr (kSwap)
        {
            // Each member wider than a byte needs a line here. m_Level and m_IsArray are single
            // bytes and have no byte order.
            for (TypeTreeNode& node : tree.Nodes())
            {
                SwapEndianBytes(node.m_Version);
                SwapEndianBytes(node.m_TypeStrOffset);
                SwapEndianBytes(node.m_NameStrOffset);
                SwapEndianBytes(node.m_ByteSize);
                SwapEndianBytes(node.m_Index);
                SwapEndianBytes(node.m_MetaFlag);
            }
        }
        // Must follow the swap, because the string offsets it checks are meaningless until they
        // are in host order.
        if (!ValidateFlatTree(tree))
        {
            ErrorString(kHeaderInvalid);
            cursor.failed = true;
            return false;
        }
        return true;
    }

    // One node and its children, depth first; depth is the nesting of this node (root 0).
    template<bool kSwap>
    static bool ReadLegacyNode(MetadataCursor<kSwap>& cursor, TypeTree& tree, size_t position, uint32_t version, int depth)
    {
        // Bounds the recursion, since the nesting is dictated by the file and each level uses
        // stack. It also limits what is narrowed into m_Level below.
        if (depth >= SerializedFile::kLegacyTreeMaxDepth)
        {
            ErrorString(kHeaderInvalid);
            return cursor.failed = true, false;
        }
        const char* typeName = cursor.ReadString();
        const char* fieldName = cursor.ReadString();
        // Fields the version does not store keep a new node's values.
        int32_t byteSize = 0, index = -1, isArray = 0, nodeVersion = 0, metaFlags = 0, childCount = 0;
        cursor.Read(byteSize);
        // Version 2 stores four extra bytes after the size, and version 3 leaves out both the
        // index and the meta flags. Null names or short reads so far are caught by the single
        // failed test after these reads.
        if (version == 2)
            cursor.Skip(4);
        if (version != 3)
            cursor.Read(index);
        cursor.Read(isArray);
        cursor.Read(nodeVersion);
        if (version != 3)
            cursor.Read(metaFlags);
        cursor.Read(childCount);
        if (cursor.failed)
            return false;
        // The node is filled in completely before any child is added: AddChild grows the tree,
        // which may move the nodes and leave this reference dangling. From there on the node is
        // addressed by position.
        TypeTreeNode& node = tree.NodeAt(position);
        node.m_Level = static_cast<uint8_t>(depth);
        node.m_ByteSize = byteSize;
        node.m_Index = index;
        node.m_IsArray = static_cast<uint8_t>(isArray);
        node.m_Version = static_cast<int16_t>(nodeVersion);
        node.m_MetaFlag = static_cast<uint32_t>(metaFlags);
        tree.SetNodeType(position, typeName);
        tree.SetNodeName(position, fieldName);
        // The unsigned comparison also refuses negative counts, since -1 becomes 4294967295.
        if (static_cast<uint32_t>(childCount) > static_cast<uint32_t>(SerializedFile::kLegacyTreeMaxChildren))
        {
            ErrorString(kHeaderInvalid);
            return cursor.failed = true, false;
        }
        const TypeTreeCursor father(&tree, position);
        for (int32_t i = 0; i < childCount; ++i)
        {
            const size_t child = tree.AddChild(father).GetPosition();
            if (!ReadLegacyNode(cursor, tree, child, version, depth + 1))
                return false;
        }
        return true;
    }

    template<bool kSwap>
    static bool ReadTypeTree(MetadataCursor<kSwap>& cursor, TypeTree& tree, uint32_t version)
    {
        if (IsFlatTreeVersion(version))
            return ReadFlatTree(cursor, tree);
        // A new tree already holds its root node.
        if (!ReadLegacyNode(cursor, tree, 0, version, 0))
            return false;
        // The legacy form names 32-bit integers as sized types; the current layouts use "int"
        // and "unsigned int", which the converting reader matches by name.
        tree.ApplyLegacyTypeNames();
        return true;
    }

    // Minimal stored size of an object entry, for the count check.
    static size_t MinimalObjectEntrySize(uint32_t v)
    {
        // Adds up the stored fields without alignment padding, so the result is a lower bound.
        // Version 15 gives 8 + 12 for path id, start, size and type key, then 2 for the class id,
        // 2 for the script index and 1 for the stripped flag: 25 bytes. The steps must match the
        // reads in the object loop of Parse, or valid files could be refused.
        size_t size = (v < 14 ? 4 : 8) + 12;
        if (v <= 15)
            size += 2;
        if (v <= 10)
            size += 2;
        if (v >= 11 && v <= 16)
            size += 2;
        if (v >= 15 && v <= 16)
            size += 1;
        return size;
    }

    // Sections are read strictly in stored order, as the format has no offsets between them:
    // version text, platform, type-tree flag, types, objects, script table, externals. When it
    // returns false the tables may be partly filled, and not every failure logs a message.
    template<bool kSwap>
    static bool Parse(SerializedFile& file, uint32_t v, uint32_t dataOffset, const uint8_t* metadata, size_t size, uint64_t dataEnd)
    {
        MetadataCursor<kSwap> cursor{metadata, metadata, metadata + size};
        const core::string path = file.GetPathName();

        if (v >= 7)
        {
            const char* text = cursor.ReadString();
            if (text == nullptr)
                return false;
            file.m_EngineVersion = text;
        }
        if (v >= 8)
        {
            cursor.Read(file.m_TargetPlatform);
            if (cursor.failed)
                return false;
            if (file.m_TargetPlatform != SerializedFile::kPlayerTargetPlatform)
            {
                ErrorString(Format("The file can not be loaded because it was created for another build target that is not compatible with this platform.\nPlease make sure to build AssetBundles using the build target platform that it is used by.\nFile's Build target is: %d\n", file.m_TargetPlatform));
                return false;
            }
        }
        // Files before version 13 store no flag and carry a tree for each type.
        file.m_HasTypeTrees = true;
        if (v >= 13)
        {
            uint8_t hasTrees = 0;
            if (!cursor.Read(hasTrees))
                return false;
            file.m_HasTypeTrees = hasTrees != 0;
        }

        int32_t typeCount = 0;
        if (!cursor.Read(typeCount))
            return false;
        // Up to version 15 an object whose type key is unknown falls back to type 0, so at least
        // one type has to exist.
        if (v <= 15 && typeCount <= 0)
        {
            ErrorString("Unable to load type information from this file.");
            return false;
        }
        // A class id alone takes 4 bytes, which gives a cheap upper limit before the table is
        // allocated.
        if (typeCount < 0 || static_cast<uint64_t>(typeCount) * 4 > cursor.Left())
            return false;
        file.m_Types.clear();
        file.m_Types.resize(static_cast<size_t>(typeCount));
        // Marks the types whose stripped flag and script index are final. From version 17 on, the
        // type record itself stores both; before that, the first object using a type decides them.
        std::vector<bool> settled(static_cast<size_t>(typeCount), v >= 17);
        // Maps a stored class key to its position in the type table, for versions where objects
        // name their type by key. On duplicate keys the first entry wins, since emplace does not
        // overwrite.
        std::map<int32_t, int> keyToIndex;

        for (int32_t i = 0; i < typeCount; ++i)
        {
            SerializedFile::TypeEntry& entry = file.m_Types[static_cast<size_t>(i)];
            int32_t classID = 0;
            cursor.Read(classID);
            if (v >= 16)
            {
                uint8_t stripped = 0;
                cursor.Read(stripped);
                entry.isStripped = stripped != 0;
            }
            if (v < 16)
            {
                // The key is recorded before negative ids are folded to -1. Types stored as -1 and
                // -2 thus remain distinct for the objects that refer to them, though both start
                // out without a class.
                keyToIndex.emplace(classID, i);
                if (classID < 0)
                    classID = -1;
            }
            if (cursor.failed)
                return false;
            entry.type = LookUpClass(classID);
            if (v >= 17)
                cursor.Read(entry.scriptTypeIndex);
            if (v >= 13)
            {
                // Versions 16 and later keep negative class ids as stored: only the scripted
                // behaviour class carries a script identifier there.
                if (classID == SerializedFile::kScriptedBehaviourClassID || (v < 16 && classID < 0))
                {
                    for (uint32_t& word : entry.scriptID)
                        cursor.Read(word);
                }
                for (uint32_t& word : entry.oldTypeHash)
                    cursor.Read(word);
            }
            if (cursor.failed)
                return false;
            if (file.m_HasTypeTrees)
            {
                // A fresh tree is allocated for each type, and the type entry owns it.
                entry.typeTree = std::make_unique<TypeTree>(kMemTypeTree);
                if (!ReadTypeTree(cursor, *entry.typeTree, v))
                    return false;
            }
        }

        if (v >= 7 && v <= 13 && !cursor.Skip(4))
            return false;

        int32_t objectCount = 0;
        // Checked against the smallest possible entry, so the reserve below is bounded by the size
        // of the metadata.
        if (!cursor.ReadCount(objectCount, MinimalObjectEntrySize(v)))
            return false;
        file.m_Objects.clear();
        file.m_Objects.reserve(static_cast<size_t>(objectCount));

        for (int32_t i = 0; i < objectCount; ++i)
        {
            int64_t pathID = 0;
            if (v < 14)
            {
                int32_t shortID = 0;
                cursor.Read(shortID);
                pathID = shortID;
            }
            else
            {
                // The 64-bit path id starts on a 4-byte boundary, and the odd-sized fields of the
                // preceding entry can leave the cursor off it.
                cursor.Align4();
                cursor.Read(pathID);
            }
            uint32_t byteStart = 0, byteSize = 0;
            int32_t typeKey = 0;
            uint16_t objectClassID = 0;
            int16_t scriptTypeIndex = -1;
            uint8_t stripped = 0;
            cursor.Read(byteStart);
            cursor.Read(byteSize);
            cursor.Read(typeKey);
            if (v <= 15)
                cursor.Read(objectClassID);
            if (v <= 10)
                cursor.Skip(2);
            if (v >= 11 && v <= 16)
                cursor.Read(scriptTypeIndex);
            if (v >= 15 && v <= 16)
                cursor.Read(stripped);
            if (cursor.failed)
                return false;

            int typeIndex = 0;
            if (v < 16)
            {
                // An unknown key falls back to the first type; the class check below then moves
                // the object elsewhere if its own class id disagrees.
                const auto found = keyToIndex.find(typeKey);
                typeIndex = found != keyToIndex.end() ? found->second : 0;
                const TypeRecord* objectClass = LookUpClass(objectClassID);
                SerializedFile::TypeEntry& entry = file.m_Types[static_cast<size_t>(typeIndex)];
                // A type stored with a negative id has no class yet and adopts the class of the
                // first object that uses it. With comparison disallowed, ReadObject does not test
                // the layouts for equality and reads through the stored tree.
                if (entry.type == nullptr || entry.type->persistentTypeID == -1)
                {
                    entry.type = objectClass;
                    entry.comparisonAllowed = false;
                }
                if (PersistentIDOf(entry.type) != static_cast<int32_t>(objectClassID))
                {
                    file.m_Types[static_cast<size_t>(typeIndex)].comparisonAllowed = false;
                    // Needed for versions up to 10, where the object has no script index of its
                    // own at this point. Read before FindOrAddType, which can grow m_Types and
                    // invalidate references into it.
                    const int16_t entryScript = file.m_Types[static_cast<size_t>(typeIndex)].scriptTypeIndex;
                    typeIndex = file.FindOrAddType(objectClass, stripped != 0, v >= 11 ? scriptTypeIndex : entryScript, typeIndex);
                    // Keeps settled in step with m_Types. A newly added type starts unsettled, so
                    // the code below fixes its flags from this object.
                    settled.resize(file.m_Types.size(), false);
                }
            }
            else
            {
                // From version 16 on the key is a direct index into the type table, and a bad one
                // is an error, not a fallback.
                if (typeKey < 0 || typeKey >= static_cast<int32_t>(file.m_Types.size()))
                    return false;
                typeIndex = typeKey;
            }

            // Byte start plus data offset, and the object's end, must stay inside 32 bits and the data.
            const uint64_t start = static_cast<uint64_t>(byteStart) + dataOffset;
            if (start > 0xFFFFFFFFull || start + byteSize > 0xFFFFFFFFull || start + byteSize > dataEnd)
                return false;

            // Versions up to 10 store no script index anywhere in the metadata, so it is recovered
            // from the object's own data. The range check above has to come first, because this
            // reads at start.
            if (v <= 10 && PersistentIDOf(file.m_Types[static_cast<size_t>(typeIndex)].type) == SerializedFile::kScriptedBehaviourClassID)
            {
                if (!ExtractScript<kSwap>(file, file.m_Types[static_cast<size_t>(typeIndex)], static_cast<uint32_t>(start), byteSize, scriptTypeIndex))
                {
                    ErrorString("Script extraction failure");
                    return false;
                }
            }

            if (v <= 16)
            {
                SerializedFile::TypeEntry& entry = file.m_Types[static_cast<size_t>(typeIndex)];
                // Before version 15 objects store no stripped flag, so the type's own value is
                // used and the mismatch error below cannot occur.
                const bool isStripped = v >= 15 ? stripped != 0 : entry.isStripped;
                if (!settled[static_cast<size_t>(typeIndex)])
                {
                    settled[static_cast<size_t>(typeIndex)] = true;
                    entry.isStripped = isStripped;
                    entry.scriptTypeIndex = scriptTypeIndex;
                }
                else if (entry.isStripped != isStripped)
                {
                    ErrorString(Format("Invalid serialized file. File: \"%s\"", path.c_str()));
                    return false;
                }
                else if (entry.scriptTypeIndex != scriptTypeIndex)
                {
                    // One type entry can hold a single script index. If the type was settled with
                    // script 0 and this object has script 1, the object moves to an entry with
                    // index 1, which is found or added with the same class and flag.
                    typeIndex = file.FindOrAddType(entry.type, entry.isStripped, scriptTypeIndex, typeIndex);
                    // Marked settled at once, because the added entry already carries the right
                    // flag and script index.
                    settled.resize(file.m_Types.size(), true);
                }
            }

            // The stored start already includes the data offset but not m_BaseOffset, which the
            // reading methods add. With a data offset of 4096, a byte start of 100 is kept as
            // 4196.
            file.m_Objects.push_back({pathID, static_cast<uint32_t>(start), byteSize, static_cast<uint32_t>(typeIndex)});
        }
        auto byPathID = [](const SerializedFile::ObjectEntry& a, const SerializedFile::ObjectEntry& b) { return a.pathID < b.pathID; };
        // FindObject does a binary search and depends on this order. The stable sort keeps entries
        // with equal ids in stored order.
        if (!std::is_sorted(file.m_Objects.begin(), file.m_Objects.end(), byPathID))
            std::stable_sort(file.m_Objects.begin(), file.m_Objects.end(), byPathID);

        // Without type trees the bytes can be read only by a class with the identical layout, so
        // the engine version must match. Files with no objects and files opened as built-in
        // resources are exempt.
        if (!file.m_Objects.empty() && !file.m_HasTypeTrees && (file.m_Options & kSerializedFileBuiltinResources) == 0)
        {
            const char* lineFeed = std::strchr(file.m_EngineVersion.c_str(), '\n');
            // If the text has a second line, that line decides alone: it must be exactly "2",
            // whatever the first line says. Otherwise the whole text must equal
            // kEngineVersionText.
            const bool matches = lineFeed != nullptr ? std::strcmp(lineFeed + 1, "2") == 0 : file.m_EngineVersion == kEngineVersionText;
            if (!matches)
            {
                ErrorString(Format("Invalid serialized file version. File: \"%s\". Expected version: 3105.2.08p4. Actual version: %s.", path.c_str(), file.m_EngineVersion.c_str()));
                return false;
            }
        }

        if (v >= 11)
        {
            int32_t scriptCount = 0;
            // An entry holds a 4-byte file index and an identifier of 4 or 8 bytes; padding is not
            // counted.
            if (!cursor.ReadCount(scriptCount, v < 14 ? 8 : 12))
                return false;
            file.m_ScriptTypes.resize(static_cast<size_t>(scriptCount));
            for (SerializedFile::ScriptTypeEntry& script : file.m_ScriptTypes)
            {
                cursor.Read(script.localFileIndex);
                if (v < 14)
                {
                    int32_t shortID = 0;
                    cursor.Read(shortID);
                    script.localIdentifierInFile = shortID;
                }
                else
                {
                    cursor.Align4();
                    cursor.Read(script.localIdentifierInFile);
                }
            }
            if (cursor.failed)
                return false;
        }
        // This has to wait until the script table is complete: it was read just above, or for
        // versions up to 10 collected while the objects were read. A type's index must be -1 for
        // no script or lie inside the table.
        for (const SerializedFile::TypeEntry& entry : file.m_Types)
        {
            if (entry.scriptTypeIndex < -1 || entry.scriptTypeIndex >= static_cast<int32_t>(file.m_ScriptTypes.size()))
            {
                if (entry.scriptTypeIndex != -1)
                    return false;
            }
        }

        // From version 5 on, the smallest entry is a 16-byte guid, a 4-byte type and the NUL of an
        // empty path, 21 bytes together; before that it is just the NUL.
        int32_t externalCount = 0;
        if (!cursor.ReadCount(externalCount, v >= 5 ? 21 : 1))
            return false;
        file.m_Externals.reserve(static_cast<size_t>(externalCount));
        for (int32_t i = 0; i < externalCount; ++i)
        {
            FileIdentifier external;
            // Versions from 6 on store an extra string ahead of the guid. It is stepped over and
            // not kept.
            if (v >= 6 && cursor.ReadString() == nullptr)
                return false;
            if (v >= 5)
            {
                for (uint32_t& word : external.guid)
                    cursor.Read(word);
                cursor.Read(external.type);
            }
            const char* name = cursor.ReadString();
            if (name == nullptr)
                return false;
            external.pathName = name;
            file.m_Externals.push_back(std::move(external));
        }
        if (v >= 5 && cursor.ReadString() == nullptr)
            return false;
        // Every byte must be consumed. Leftover data means that some field was read with the wrong
        // size for this version, so the parse counts as failed even if each read succeeded.
        return !cursor.failed && cursor.current == cursor.end;
    }

    // Finds "m_Script" among the stored root's children and reads its reference from the object.
    template<bool kSwap>
    static bool ExtractScript(SerializedFile& file, const SerializedFile::TypeEntry& entry, uint32_t start, uint32_t byteSize, int16_t& scriptTypeIndex)
    {
        if (entry.typeTree == nullptr)
            return false;
        // Offset of the current child inside the object, built by summing the stored sizes of the
        // children before it.
        uint64_t position = 0;
        for (TypeTreeCursor child = entry.typeTree->Root().Children(); !child.IsNull(); child = child.Next())
        {
            const TypeTreeNode& node = child.GetNode();
            // A size of -1 marks a variable length, after which the offset of later children can't
            // be known from the tree alone.
            if (node.m_ByteSize == -1)
                return false;
            if (std::strcmp(child.Name(), "m_Script") == 0)
            {
                if (position + 8 > byteSize)
                    return false;
                int32_t pair[2] = {0, 0};
                // The reference is in the object data, outside the metadata block, so it comes
                // from the reader and needs its own swap.
                file.m_Reader->DirectRead(pair, static_cast<size_t>(file.m_BaseOffset) + start + position, 8);
                if constexpr (kSwap)
                {
                    SwapEndianBytes(pair[0]);
                    SwapEndianBytes(pair[1]);
                }
                // Objects sharing a script share one table entry, so their indices compare as
                // equal when Parse groups objects by type.
                for (size_t i = 0; i < file.m_ScriptTypes.size(); ++i)
                {
                    if (file.m_ScriptTypes[i].localFileIndex == pair[0] && file.m_ScriptTypes[i].localIdentifierInFile == pair[1])
                    {
                        scriptTypeIndex = static_cast<int16_t>(i);
                        return true;
                    }
                }
                // Indices are stored as int16_t. With this limit the largest one handed out is
                // 0x7FFE.
                if (file.m_ScriptTypes.size() >= 0x7FFF)
                    return false;
                file.m_ScriptTypes.push_back({pair[0], pair[1]});
                scriptTypeIndex = static_cast<int16_t>(file.m_ScriptTypes.size() - 1);
                return true;
            }
            position += static_cast<uint32_t>(node.m_ByteSize);
            // A 1-byte child at offset 12 ends at 13, and with the align flag the next child
            // starts at 16.
            if ((node.m_MetaFlag & kMetaAlignAfter) != 0)
                position = (position + 3) & ~static_cast<uint64_t>(3);
        }
        return false;
    }
};

SerializedFile::SerializedFile(MemLabelId label) : m_Label(label) {}

SerializedFile::~SerializedFile()
{
    // The reader goes before the resource images. The file owns the images of its group and
    // deletes them here, so a caller must not delete them after handing the group over.
    m_Reader.reset();
    for (ResourceImage* image : m_ResourceImageGroup.resourceImages)
    {
        if (image != nullptr)
            ONDREL_DELETE(image, kMemResource);
    }
}

void SerializedFile::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // Nothing may touch the object after this call.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        ONDREL_DELETE(this, m_Label);
}

core::string SerializedFile::GetPathName() const
{
    return m_Reader ? m_Reader->GetPathName() : core::string();
}

int SerializedFile::InitializeRead(const core::string& path, const ResourceImageGroup& group, size_t cacheBlockSize, bool prefetch, uint32_t options, uint32_t baseOffset, int64_t length)
{
    m_Reader = std::make_unique<FileCacherRead>(m_Label, path, cacheBlockSize, prefetch);
    // Stored before any check can fail, so that the destructor deletes the images even if the file
    // is refused.
    m_ResourceImageGroup = group;
    return InitializeReadInternal(group, options, baseOffset, length);
}

int SerializedFile::InitializeRead(std::unique_ptr<CacheReaderBase> reader, const ResourceImageGroup& group, uint32_t options, uint32_t baseOffset, int64_t length)
{
    m_Reader = std::move(reader);
    m_ResourceImageGroup = group;
    return InitializeReadInternal(group, options, baseOffset, length);
}

// Returns 2 when the reader's file is too long, otherwise the result of ReadHeader.
int SerializedFile::InitializeReadInternal(const ResourceImageGroup& group, uint32_t options, uint32_t baseOffset, int64_t length)
{
    const uint64_t readerLength = m_Reader->GetFileLength();
    if (readerLength > kMaxFileLength)
    {
        const core::string path = m_Reader->GetPathName();
        ErrorString(Format("Serialized file size of %s (%llu bytes) exceeds maximum. File name: %s.  Serialized files over %s (%llu bytes) cannot be loaded by the player.  Some likely ways to reduce this are utilizing asset bundles, re-balancing asset locations, or limiting their serialized size e.g. limiting the maximum texture sizes.",
                            FormatBytes(static_cast<int64_t>(readerLength)).c_str(), static_cast<unsigned long long>(readerLength), path.c_str(),
                            FormatBytes(static_cast<int64_t>(kMaxFileLength)).c_str(), static_cast<unsigned long long>(kMaxFileLength)));
        return 2;
    }
    // A length of -1 takes the whole file; any other value is capped at the reader's length. The
    // casts cannot lose bits, since larger files were refused above.
    m_FileLength = length == -1 ? static_cast<uint32_t>(readerLength) : static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(length), readerLength));
    m_BaseOffset = baseOffset;
    m_ResourceImageGroup = group;
    m_Options = options | kSerializedFileRead;
    // Provisional: ReadHeader replaces it with the byte order recorded in the file.
    m_SwapEndian = (options & kSerializedFileSwapBytes) != 0;
    return ReadHeader();
}

// Returns 0 on success, 1 for a version newer than this code knows, and -1 for anything damaged or
// refused.
int SerializedFile::ReadHeader()
{
    if (m_FileLength < kHeaderSize || static_cast<uint64_t>(m_BaseOffset) + kHeaderSize > m_Reader->GetFileLength())
        return -1;
    uint8_t header[kHeaderSize];
    // Header and metadata are each read with one request, bypassing the block cache.
    m_Reader->DirectRead(header, m_BaseOffset, kHeaderSize);
    // These words are big-endian whatever order the rest of the file uses, so they can be read
    // before that order is known.
    const uint32_t metadataSize = ReadBigEndian32(header + 0);
    const uint32_t fileSize = ReadBigEndian32(header + 4);
    const uint32_t version = ReadBigEndian32(header + 8);
    uint32_t dataOffset = ReadBigEndian32(header + 12);
    if (metadataSize == 0xFFFFFFFFu || version == 1)
        return -1;
    if (version > kNewestFormatVersion)
        return 1;

    uint8_t endianness = 0;
    uint64_t metadataStart = 0, metadataLength = 0, dataEnd = 0;
    // Newer files place the metadata right after the header, with the data behind dataOffset.
    // Older ones keep the metadata at the end of the file.
    if (version >= 9)
    {
        if (dataOffset > fileSize || static_cast<uint64_t>(m_BaseOffset) + fileSize > m_FileLength || fileSize == 0 || fileSize == 0xFFFFFFFFu)
            return -1;
        endianness = header[16];
        metadataStart = kHeaderSize;
        metadataLength = metadataSize;
        dataEnd = fileSize;
    }
    else
    {
        if (metadataSize == 0 || fileSize < metadataSize || static_cast<uint64_t>(m_BaseOffset) + fileSize > m_FileLength)
            return -1;
        m_Reader->DirectRead(&endianness, static_cast<size_t>(m_BaseOffset) + fileSize - metadataSize, 1);
        // The first byte of the old trailing block is the byte order. With a file size of 1000 and
        // a metadata size of 200, that byte is at 800, the metadata covers 801 to 999, and object
        // data must end by 800.
        metadataStart = static_cast<uint64_t>(fileSize) - metadataSize + 1;
        metadataLength = metadataSize - 1;
        // Object offsets in old files count from the file start, so nothing is added to them.
        dataOffset = 0;
        dataEnd = static_cast<uint64_t>(fileSize) - metadataSize;
    }
    if (endianness > 1)
        return -1;
    // The metadata block must lie inside the file.
    if (metadataStart + metadataLength > static_cast<uint64_t>(m_FileLength) - m_BaseOffset)
        return -1;
    m_SwapEndian = endianness != 0;

    // Allocates at least one byte, so an empty block still gives a buffer to pass on and free.
    uint8_t* metadata = static_cast<uint8_t*>(ONDREL_MALLOC_ALIGNED(kMemSerialization, std::max<size_t>(metadataLength, 1), 16));
    if (metadataLength > 0)
        m_Reader->DirectRead(metadata, static_cast<size_t>(m_BaseOffset + metadataStart), static_cast<size_t>(metadataLength));
    const bool ok = ReadMetadata(version, dataOffset, metadata, static_cast<size_t>(metadataLength), dataEnd);
    ONDREL_FREE(kMemSerialization, metadata);
    // The version text serves the check during parsing and is dropped afterwards, on failure too.
    m_EngineVersion.clear();
    if (!ok)
        return -1;
    // Runs last because it needs the complete script table and externals.
    PatchTypesAfterRead();
    return 0;
}

bool SerializedFile::ReadMetadata(uint32_t version, uint32_t dataOffset, const uint8_t* metadata, size_t size, uint64_t dataEnd)
{
    // The byte order is chosen once here, so the parser's reads need no run-time test for it.
    if (m_SwapEndian)
        return SerializedFileMetadataParser::Parse<true>(*this, version, dataOffset, metadata, size, dataEnd);
    return SerializedFileMetadataParser::Parse<false>(*this, version, dataOffset, metadata, size, dataEnd);
}

// Finds or appends an entry with the given class, stripped flag and script index, and returns its
// index. sourceIndex names the entry the object used so far, or is negative for none. Appending
// may reallocate m_Types, so references to its entries must not be used after a call.
int SerializedFile::FindOrAddType(const TypeRecord* type, bool isStripped, int16_t scriptTypeIndex, int sourceIndex)
{
    const int32_t wanted = PersistentIDOf(type);
    for (size_t i = 0; i < m_Types.size(); ++i)
    {
        const TypeEntry& entry = m_Types[i];
        if (PersistentIDOf(entry.type) != wanted || entry.isStripped != isStripped || entry.scriptTypeIndex != scriptTypeIndex)
            continue;
        // A match is reused only if the source has the same class. Otherwise the object's bytes
        // are described by the source's tree, and the matching entry may hold a different one, so
        // a new entry is appended.
        if (sourceIndex < 0 || PersistentIDOf(m_Types[static_cast<size_t>(sourceIndex)].type) == wanted)
            return static_cast<int>(i);
    }
    TypeEntry added;
    added.type = type;
    added.isStripped = isStripped;
    added.scriptTypeIndex = scriptTypeIndex;
    if (sourceIndex >= 0)
    {
        const TypeEntry& source = m_Types[static_cast<size_t>(sourceIndex)];
        if (!IsAllZero(source.oldTypeHash))
        {
            // Copied, not moved: other objects may still use the source entry, and each entry owns
            // its tree.
            if (source.typeTree)
                added.typeTree = std::make_unique<TypeTree>(*source.typeTree);
            std::memcpy(added.oldTypeHash, source.oldTypeHash, sizeof(added.oldTypeHash));
        }
    }
    // The new entry is complete before this point, as the reference to the source may become
    // invalid here.
    m_Types.push_back(std::move(added));
    return static_cast<int>(m_Types.size() - 1);
}

void SerializedFile::PatchTypesAfterRead()
{
    for (ObjectEntry& object : m_Objects)
    {
        const TypeEntry& entry = m_Types[object.typeIndex];
        if (entry.type == nullptr)
            continue;
        const int32_t classID = entry.type->persistentTypeID;
        // Stays equal to classID unless a case below applies. An object of class 1011, for
        // example, moves to an entry of class 319 without a script. Ids below -1 become -1, for
        // which LookUpClass gives null.
        int32_t patched = classID;
        if (classID == kScriptedBehaviourClassID)
        {
            if (entry.scriptTypeIndex >= 0 && static_cast<size_t>(entry.scriptTypeIndex) < m_ScriptTypes.size())
            {
                const ScriptTypeEntry& script = m_ScriptTypes[static_cast<size_t>(entry.scriptTypeIndex)];
                // File indices for externals start at 1, so 1 means m_Externals[0]; 0 and negative
                // values name no external.
                if (script.localFileIndex >= 1 && static_cast<size_t>(script.localFileIndex) <= m_Externals.size() && script.localIdentifierInFile == 12000)
                {
                    const FileIdentifier& external = m_Externals[static_cast<size_t>(script.localFileIndex - 1)];
                    const bool builtin = external.pathName == "library/ondrel default resources" ||
                                         (external.guid[0] == 0 && external.guid[1] == 0 && external.guid[2] == 14 && external.guid[3] == 0);
                    if (builtin)
                        patched = 218;
                }
            }
        }
        else if (classID < 0 && classID != -1)
            patched = -1;
        else if (classID == 241)
            patched = 240;
        else if (classID == 243)
            patched = 273;
        else if (classID == 245)
            patched = 272;
        else if (classID == 1011 || classID == 1012)
            patched = 319;
        else if (classID == 1046 || classID == 1052 || classID == 1053 || classID == 1054)
            patched = 1055;
        if (patched == classID)
            continue;
        const bool stripped = entry.isStripped;
        // entry must not be used after this call, which can move the type table. Passing the old
        // index lets a new entry inherit the tree that describes the object's bytes.
        object.typeIndex = static_cast<uint32_t>(FindOrAddType(LookUpClass(patched), stripped, -1, static_cast<int>(object.typeIndex)));
    }
}

const SerializedFile::ObjectEntry* SerializedFile::FindObject(int64_t pathID) const
{
    // Loads walk a file front to back and ask for one object several times: try the entry found
    // last and the one after it before searching.
    const size_t last = m_LastFound.load(std::memory_order_relaxed);
    for (size_t at = last; at < last + 2 && at < m_Objects.size(); ++at)
    {
        if (m_Objects[at].pathID == pathID)
        {
            m_LastFound.store(at, std::memory_order_relaxed);
            return &m_Objects[at];
        }
    }
    auto found = std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID, [](const ObjectEntry& entry, int64_t id) { return entry.pathID < id; });
    if (found == m_Objects.end() || found->pathID != pathID)
        return nullptr;
    m_LastFound.store(static_cast<size_t>(found - m_Objects.begin()), std::memory_order_relaxed);
    return &*found;
}

const TypeRecord* SerializedFile::GetClassOfObject(int64_t pathID) const
{
    const ObjectEntry* entry = FindObject(pathID);
    // Null means either that the object is not in the file or that its type has no class.
    return entry ? m_Types[entry->typeIndex].type : nullptr;
}

// Returns false and leaves the outputs untouched for an unknown path id. On true, type can still
// be null, and a script file index of -1 means the object has no script.
bool SerializedFile::GetObjectCreationInfo(int64_t pathID, const TypeRecord*& type, ScriptTypeEntry& script, MemLabelId& label) const
{
    const ObjectEntry* entry = FindObject(pathID);
    if (entry == nullptr)
        return false;
    const TypeEntry& typeEntry = m_Types[entry->typeIndex];
    type = typeEntry.type;
    script = {-1, 0};
    if (typeEntry.scriptTypeIndex >= 0 && static_cast<size_t>(typeEntry.scriptTypeIndex) < m_ScriptTypes.size())
        script = m_ScriptTypes[static_cast<size_t>(typeEntry.scriptTypeIndex)];
    label = m_Label;
    return true;
}

void SerializedFile::ListProducibleObjects(std::vector<int64_t>& pathIDs) const
{
    // Results are appended after whatever the caller's vector already holds, in ascending path id
    // order.
    pathIDs.reserve(pathIDs.size() + m_Objects.size());
    for (const ObjectEntry& entry : m_Objects)
    {
        const TypeRecord* type = m_Types[entry.typeIndex].type;
        if (type != nullptr && type->factory != nullptr)
            pathIDs.push_back(entry.pathID);
    }
}

int SerializedFile::AddExternal(const FileIdentifier& identifier)
{
    m_Externals.push_back(identifier);
    // The size after the push is the one-based file index, matching the way PatchTypesAfterRead
    // looks up externals: the first one added gets 1.
    return static_cast<int>(m_Externals.size());
}

// Runs the checked reader over the layout of the running class, for swapped files whose stored
// tree is absent or equal to that layout. The object must already be set up by ReadObject.
bool SerializedFile::ReadSwappedWithCurrentTree(const ObjectEntry& entry, TypeEntry& type, TransferInstructionFlags flags, Object& object)
{
    // Built on first use and kept for later objects of the type; the comparison in ReadObject may
    // have made it already.
    if (!type.currentTree)
    {
        type.currentTree = std::make_unique<TypeTree>(kMemTypeTree);
        GenerateTypeTree(object, *type.currentTree, m_Options | kSerializedFileComparisonTree);
    }
    if (type.currentTree->GetNodeCount() == 0)
    {
        ErrorString(Format("Cannot read object with path id %lld of the byte-swapped file \"%s\": its class describes no layout.", static_cast<long long>(entry.pathID), GetPathName().c_str()));
        return false;
    }
    const size_t position = static_cast<size_t>(m_BaseOffset) + entry.byteStart;
    TypeTreeCheckedReadTransfer transfer;
    BlockCacheReader& cache = transfer.Init(type.currentTree->Root(), position, entry.byteSize, flags | kTransferSwapBytes, object.GetMemoryLabel());
    cache.InitRead(*m_Reader, position, entry.byteSize);
    cache.SetResourceImageGroup(m_ResourceImageGroup);
    transfer.BeginTransfer(type.currentTree->Root().Name(), type.currentTree->Root().Type(), nullptr, true);
    object.TransferCheckedRead(transfer);
    transfer.EndTransfer();
    const size_t consumed = cache.End() - position;
    // The tree is the class's own, so reading any other number of bytes means the data does not
    // fit the class.
    if (consumed != entry.byteSize)
        ReportSerializationSizeMismatch(type.type, static_cast<int>(entry.byteSize), static_cast<int>(consumed), object);
    return true;
}

void SerializedFile::ReadObject(int64_t pathID, int mode, bool persistent, const TypeTree** storedTree, bool* readWithTypeTree, Object& object)
{
    if (readWithTypeTree)
        *readWithTypeTree = false;
    const ObjectEntry* entry = FindObject(pathID);
    // For an unknown path id, neither object nor *storedTree is touched.
    if (entry == nullptr)
        return;
    TypeEntry& type = m_Types[entry->typeIndex];

    // Decided once per type entry: -1 is undecided, 0 means equal layouts and 1 different. The
    // current tree comes from the first object of the type that is loaded.
    if (m_HasTypeTrees && type.comparisonAllowed && type.comparisonState == -1)
    {
        type.currentTree = std::make_unique<TypeTree>(kMemTypeTree);
        GenerateTypeTree(object, *type.currentTree, m_Options | kSerializedFileComparisonTree);
        type.comparisonState = type.typeTree && IsTypeTreeLayoutEqual(*type.typeTree, *type.currentTree) ? 0 : 1;
    }

    TransferInstructionFlags flags = m_Options | kTransferPersistentReferences;
    if (m_SwapEndian)
        flags |= kTransferSwapBytes;
    if (mode == 1)
        flags |= kTransferThreadedLoad;

    object.SetIsPersistent(persistent);
    const size_t position = static_cast<size_t>(m_BaseOffset) + entry->byteStart;

    // State -1 also leads here: types for which comparison is not allowed are read through their
    // stored tree without an equality test.
    if (type.typeTree && type.comparisonState != 0)
    {
        TypeTreeCheckedReadTransfer transfer;
        BlockCacheReader& cache = transfer.Init(type.typeTree->Root(), position, entry->byteSize, flags, object.GetMemoryLabel());
        cache.InitRead(*m_Reader, position, entry->byteSize);
        cache.SetResourceImageGroup(m_ResourceImageGroup);
        // Resets first, so that members the stored tree does not supply keep their reset values.
        object.Reset();
        transfer.BeginTransfer(type.typeTree->Root().Name(), type.typeTree->Root().Type(), nullptr, true);
        object.TransferCheckedRead(transfer);
        transfer.EndTransfer();
        const size_t consumed = cache.End() - position;
        // Reading less than stored is normal here, because the class may have dropped fields the
        // file still holds. Only reading beyond the object is reported.
        if (consumed > entry->byteSize)
            ReportSerializationSizeMismatch(type.type, static_cast<int>(entry->byteSize), static_cast<int>(consumed), object);
        if (readWithTypeTree)
            *readWithTypeTree = true;
    }
    else if (!m_SwapEndian)
    {
        // The direct path reads the bytes without consulting a tree, so it needs host byte order
        // and a layout that is equal or, without a stored tree, vouched for by the version check
        // in Parse.
        BinaryReadTransfer transfer;
        BlockCacheReader& cache = transfer.SetupRead(flags, object.GetMemoryLabel());
        cache.InitRead(*m_Reader, position, entry->byteSize);
        cache.SetResourceImageGroup(m_ResourceImageGroup);
        object.TransferRead(transfer);
        const size_t consumed = cache.End() - position;
        if (consumed != entry->byteSize)
            ReportSerializationSizeMismatch(type.type, static_cast<int>(entry->byteSize), static_cast<int>(consumed), object);
    }
    else
    {
        // The plain reader has no byte-swapping form for whole objects; the checked reader over
        // the class's own layout gives the same result with every value swapped.
        ReadSwappedWithCurrentTree(*entry, type, flags, object);
    }

    // The tree still belongs to the type entry, so the caller must not delete it; it is null when
    // the file stores none.
    if (storedTree)
        *storedTree = type.typeTree.get();
    if ((m_Options & kSerializedFileBuiltinResources) != 0)
        object.SetHideFlags(63);
}

// Gets the layout by running the object's own transfer code against a transfer that records fields
// in the tree. Earlier contents of the tree are discarded.
void GenerateTypeTree(Object& object, TypeTree& tree, TransferInstructionFlags options)
{
    tree = TypeTree(kMemTypeTree);
    const TypeRecord* type = object.GetType();
    const int size = type != nullptr && type->size > 0 ? type->size : 0;
    TypeTreeBuildTransfer build(tree, options, &object, size);
    if (type != nullptr && type->persistentTypeID == SerializedFile::kScriptedBehaviourClassID)
    {
        // Scripted behaviours have their script instance passed as an additional memory region. If
        // none is available, base stays null and the step is skipped.
        const void* base = nullptr;
        int instanceSize = 0;
        GetPersistentScripting().GetScriptInstanceRegion(object, base, instanceSize);
        if (base != nullptr)
            build.SetScriptingRegion(base, instanceSize);
    }
    build.BeginTransfer("Base", type != nullptr ? type->className : "Object", nullptr, kNoTransferMetaFlags);
    object.TransferGenerateTypeTree(build);
    build.EndTransfer();
}

namespace
{
// Names are compared as text because the same name can have different offsets in two trees. Of the
// meta flags only the align bit counts, since it shifts the bytes that follow. Levels are left to
// the caller.
bool NodesEqual(const TypeTree& a, size_t i, const TypeTree& b, size_t j)
{
    const TypeTreeNode& x = a.NodeAt(i);
    const TypeTreeNode& y = b.NodeAt(j);
    return x.m_ByteSize == y.m_ByteSize && x.m_Version == y.m_Version && ((x.m_MetaFlag ^ y.m_MetaFlag) & kMetaAlignAfter) == 0 &&
           std::strcmp(a.GetString(x.m_TypeStrOffset), b.GetString(y.m_TypeStrOffset)) == 0 &&
           std::strcmp(a.GetString(x.m_NameStrOffset), b.GetString(y.m_NameStrOffset)) == 0;
}

// Returns one past the last node below the root: levels 0, 1, 2, 1 give 4, and 0, 1, 0 give 2. The
// tree must not be empty.
size_t SubtreeEnd(const TypeTree& tree)
{
    size_t end = 1;
    while (end < tree.GetNodeCount() && tree.NodeAt(end).m_Level > tree.NodeAt(0).m_Level)
        ++end;
    return end;
}
}

bool IsTypeTreeLayoutEqual(const TypeTree& a, const TypeTree& b)
{
    // Two empty trees are equal, and an empty one never equals a filled one. Handling this first
    // also meets the precondition of SubtreeEnd.
    if (a.GetNodeCount() == 0 || b.GetNodeCount() == 0)
        return a.GetNodeCount() == b.GetNodeCount();
    // Equal pre-order sequences of (relative level, node) describe the same shape.
    const size_t endA = SubtreeEnd(a), endB = SubtreeEnd(b);
    if (endA != endB)
        return false;
    const int baseA = a.NodeAt(0).m_Level, baseB = b.NodeAt(0).m_Level;
    for (size_t i = 0; i < endA; ++i)
    {
        if (a.NodeAt(i).m_Level - baseA != b.NodeAt(i).m_Level - baseB || !NodesEqual(a, i, b, i))
            return false;
    }
    return true;
}

// Logs the mismatch and returns, without undoing the load. The messages name the bytes read before
// the bytes expected, the reverse of the parameter order.
void ReportSerializationSizeMismatch(const TypeRecord* type, int expected, int read, Object& object)
{
    core::string message;
    if (type != nullptr && type->persistentTypeID == SerializedFile::kScriptedBehaviourClassID)
    {
        core::string scriptName;
        const core::string which = GetPersistentScripting().GetScriptClassName(object, scriptName) ? Format("probably %s?", scriptName.c_str()) : core::string("script unknown or not yet loaded");
        message = Format("A script behaviour (%s) has a different serialization layout when loading. (Read %d bytes but expected %d bytes)\nDid you #ifdef ONDREL_EDITOR a section of your serialized properties in any of your scripts?", which.c_str(), read, expected);
    }
    else if (type == nullptr)
        message = Format("Mismatched serialization in an unknown class. (Read %d bytes but expected %d bytes)", read, expected);
    else if (type->factory != nullptr)
        message = Format("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)", type->className, read, expected);
    else
        message = Format("Mismatched serialization in the unknown class with type id '%d'. (Read %d bytes but expected %d bytes)", type->persistentTypeID, read, expected);
    // The instance id ties the message to the object concerned.
    ErrorStringObject(message, object.GetInstanceID());
}
