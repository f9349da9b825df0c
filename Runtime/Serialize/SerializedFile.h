#pragma once
// The reader of one serialized file of the data folder: validates the header, parses the
// metadata (types, objects, script types, externals) into tables and reads single objects into
// already produced objects. No lock of its own: the persistent manager calls it under its
// manager mutex, on the main thread or a loading thread. Only the reference count is atomic.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/String.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialize/BlockCacheReader.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"

class Object;
class CacheReaderBase;

/// An external file a serialized file refers to.
struct FileIdentifier
{
    core::string pathName;
    int32_t type = 0;
    uint32_t guid[4] = {0, 0, 0, 0};
};

/// Options word of an open file.
enum : uint32_t
{
    kSerializedFileRead = 0x100,
    kSerializedFileSwapBytes = 0x200,
    kSerializedFileComparisonTree = 0x2000,
    kSerializedFileBuiltinResources = 0x1000000,
};

class SerializedFile
{
public:
    static constexpr uint32_t kNewestFormatVersion = 17;
    static constexpr int32_t kPlayerTargetPlatform = 9;
    static constexpr int kLegacyTreeMaxChildren = 5000;
    static constexpr int kLegacyTreeMaxDepth = 50;
    static constexpr int32_t kScriptedBehaviourClassID = 114;

    struct TypeEntry
    {
        const TypeRecord* type = nullptr;
        uint32_t scriptID[4] = {0, 0, 0, 0};
        uint32_t oldTypeHash[4] = {0, 0, 0, 0};
        bool isStripped = false;
        bool comparisonAllowed = true;
        int16_t scriptTypeIndex = -1;
        std::unique_ptr<TypeTree> typeTree;
        /// -1 not yet compared, 0 equal to the class's current layout, 1 different.
        int32_t comparisonState = -1;
        /// The class's own layout, kept once generated (byte-swapped files read through it).
        std::unique_ptr<TypeTree> currentTree;
    };
    struct ObjectEntry
    {
        int64_t pathID;
        uint32_t byteStart; // data offset already added
        uint32_t byteSize;
        uint32_t typeIndex;
    };
    struct ScriptTypeEntry
    {
        int32_t localFileIndex;
        int64_t localIdentifierInFile;
    };

    explicit SerializedFile(MemLabelId label);
    ~SerializedFile();
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    /// Destroys the file when the last reference goes.
    void Release();

    /// The file takes ownership of the group's resource images (allocated under kMemResource).
    /// 0 ok, 1 format version newer than this build reads, 2 file too large, -1 invalid.
    /// length -1 takes the reader's length.
    int InitializeRead(const core::string& path, const ResourceImageGroup& group, size_t cacheBlockSize, bool prefetch, uint32_t options, uint32_t baseOffset = 0, int64_t length = -1);
    /// The same over a reader the file takes ownership of (memory streams, tests, fuzzing).
    int InitializeRead(std::unique_ptr<CacheReaderBase> reader, const ResourceImageGroup& group, uint32_t options, uint32_t baseOffset = 0, int64_t length = -1);

    bool HasObject(int64_t pathID) const { return FindObject(pathID) != nullptr; }
    const TypeRecord* GetClassOfObject(int64_t pathID) const;
    int64_t GetHighestPathID() const { return m_Objects.empty() ? 0 : m_Objects.back().pathID; }
    /// False when the path id is absent; script is {-1, 0} when the type names no script.
    bool GetObjectCreationInfo(int64_t pathID, const TypeRecord*& type, ScriptTypeEntry& script, MemLabelId& label) const;
    /// Path ids whose class can be produced, in path-id order.
    void ListProducibleObjects(std::vector<int64_t>& pathIDs) const;
    /// Reads one object; storedTree receives the tree it was read with (owned by the file).
    void ReadObject(int64_t pathID, int mode, bool persistent, const TypeTree** storedTree, bool* readWithTypeTree, Object& object);
    /// Returns the new external count.
    int AddExternal(const FileIdentifier& identifier);

    int FindOrAddType(const TypeRecord* type, bool isStripped, int16_t scriptTypeIndex, int sourceIndex);

    const std::vector<TypeEntry>& GetTypes() const { return m_Types; }
    const std::vector<ObjectEntry>& GetObjects() const { return m_Objects; }
    const std::vector<ScriptTypeEntry>& GetScriptTypes() const { return m_ScriptTypes; }
    const std::vector<FileIdentifier>& GetExternals() const { return m_Externals; }
    bool ShouldSwapEndian() const { return m_SwapEndian; }
    bool HasTypeTrees() const { return m_HasTypeTrees; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    uint32_t GetOptions() const { return m_Options; }
    MemLabelId GetMemoryLabel() const { return m_Label; }
    const ResourceImageGroup& GetResourceImageGroup() const { return m_ResourceImageGroup; }
    core::string GetPathName() const;

    /// Set by other subsystems to keep the file when unused files are unloaded.
    uint8_t m_KeepLoaded[2] = {0, 0};

private:
    friend struct SerializedFileMetadataParser;
    int InitializeReadInternal(const ResourceImageGroup& group, uint32_t options, uint32_t baseOffset, int64_t length);
    int ReadHeader();
    bool ReadMetadata(uint32_t version, uint32_t dataOffset, const uint8_t* metadata, size_t size, uint64_t dataEnd);
    void PatchTypesAfterRead();
    const ObjectEntry* FindObject(int64_t pathID) const;
    bool ReadSwappedWithCurrentTree(const ObjectEntry& entry, TypeEntry& type, TransferInstructionFlags flags, Object& object);

    MemLabelId m_Label;
    std::atomic<int> m_RefCount{1};
    std::unique_ptr<CacheReaderBase> m_Reader;
    ResourceImageGroup m_ResourceImageGroup;
    uint32_t m_BaseOffset = 0;
    uint32_t m_FileLength = 0;
    std::vector<TypeEntry> m_Types;
    std::vector<ObjectEntry> m_Objects;
    std::vector<ScriptTypeEntry> m_ScriptTypes;
    std::vector<FileIdentifier> m_Externals;
    bool m_SwapEndian = false;
    bool m_HasTypeTrees = false;
    int32_t m_TargetPlatform = -2;
    uint32_t m_Options = 0;
    core::string m_EngineVersion;
    mutable std::atomic<size_t> m_LastFound{0};
};

/// Fills tree with the object's current layout (root "Base", the class name as its type).
void GenerateTypeTree(Object& object, TypeTree& tree, TransferInstructionFlags options);
/// Whether two trees describe the same layout (names, sizes, versions, alignment, shape).
bool IsTypeTreeLayoutEqual(const TypeTree& a, const TypeTree& b);
/// The byte-count messages after an object read.
void ReportSerializationSizeMismatch(const TypeRecord* type, int expected, int read, Object& object);

/// The engine version text this build writes and accepts in stripped files.
extern const char* const kEngineVersionText;
