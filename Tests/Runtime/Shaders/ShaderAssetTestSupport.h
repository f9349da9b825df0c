#pragma once
// Stored shader assets for the tests, the fuzz seeds and the benchmarks: a writer of a Shader
// object's stored bytes (the engine's own writer for the asset name and the parsed form, then the
// program-data table and blob that writer leaves empty, each platform's program data an LZ4 slice,
// the dependency list and the baked flag), small parsed forms, and a folder of serialized files
// read through a persistent manager of its own over a fresh object model.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderState.h"
#include "Runtime/Utilities/Compression.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/Serialize/ObjectBytesWriter.h"
#include "Tests/Runtime/Serialize/SerializedFileBuilder.h"

namespace ShaderAssetWriter
{
using Bytes = std::vector<uint8_t>;

/// One platform's program data, uncompressed (SubProgramEntryWriter::WriteProgramData).
struct Slice
{
    uint32_t platform = 0;
    Bytes programData;
};

/// The five stored arrays as they are written; MakeTable fills them from slices, bad-input
/// tests edit them afterwards.
struct Table
{
    std::vector<uint32_t> platforms;
    std::vector<uint32_t> offsets;
    std::vector<uint32_t> compressedLengths;
    std::vector<uint32_t> decompressedLengths;
    Bytes blob;
};

/// A stored reference: file 0 is the file itself.
struct Reference
{
    int32_t fileID = 0;
    int64_t pathID = 0;
};

struct StoredShader
{
    std::string assetName;
    SerializedShader form;
    Table table;
    std::vector<Reference> dependencies;
    bool baked = true;
};

inline Bytes CompressLz4(const Bytes& data)
{
    Lz4Compressor compressor;
    Bytes out(compressor.GetMaxCompressedSize(static_cast<uint32_t>(data.size())));
    uint64_t size = out.size();
    const bool compressed = compressor.Compress(data.data(), data.size(), out.data(), size);
    EXPECT_TRUE(compressed);
    out.resize(compressed ? static_cast<size_t>(size) : 0);
    return out;
}

/// Each slice compressed and appended to the blob, in order.
inline Table MakeTable(const std::vector<Slice>& slices)
{
    Table table;
    for (const Slice& slice : slices)
    {
        const Bytes compressed = CompressLz4(slice.programData);
        table.platforms.push_back(slice.platform);
        table.offsets.push_back(static_cast<uint32_t>(table.blob.size()));
        table.compressedLengths.push_back(static_cast<uint32_t>(compressed.size()));
        table.decompressedLengths.push_back(static_cast<uint32_t>(slice.programData.size()));
        table.blob.insert(table.blob.end(), compressed.begin(), compressed.end());
    }
    return table;
}

template<class T>
void Put(Bytes& out, T value)
{
    for (size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
}

inline void Align4(Bytes& out)
{
    while (out.size() % 4 != 0)
        out.push_back(0);
}

template<class T>
void PutArray(Bytes& out, const std::vector<T>& values)
{
    Put<int32_t>(out, static_cast<int32_t>(values.size()));
    for (T value : values)
        Put<T>(out, value);
    Align4(out);
}

/// The bytes the engine's writer gives after the parsed form of a shader without dependencies:
/// five empty arrays, an empty dependency list, the baked byte 1 and its padding.
inline Bytes EngineTail()
{
    Bytes tail(24, 0);
    tail.push_back(1);
    tail.insert(tail.end(), 3, 0);
    return tail;
}

/// The stored bytes of the shader, little-endian, as a file of this player holds them.
inline Bytes Write(const StoredShader& stored)
{
    Shader* shader = ONDREL_NEW(Shader, kMemShader)(kMemShader);
    shader->NamedObject::SetName(stored.assetName.c_str());
    *shader->GetParsedForm() = stored.form;
    Bytes bytes = WriteObjectBytes(*shader, 0);
    ONDREL_DELETE(shader, kMemShader);
    const Bytes tail = EngineTail();
    EXPECT_GE(bytes.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), bytes.end() - static_cast<ptrdiff_t>(tail.size())));
    bytes.resize(bytes.size() - tail.size());
    PutArray(bytes, stored.table.platforms);
    PutArray(bytes, stored.table.offsets);
    PutArray(bytes, stored.table.compressedLengths);
    PutArray(bytes, stored.table.decompressedLengths);
    PutArray(bytes, stored.table.blob);
    Put<int32_t>(bytes, static_cast<int32_t>(stored.dependencies.size()));
    for (const Reference& reference : stored.dependencies)
    {
        Put<int32_t>(bytes, reference.fileID);
        Put<int64_t>(bytes, reference.pathID);
    }
    bytes.push_back(stored.baked ? 1 : 0);
    Align4(bytes);
    return bytes;
}

/// A normal pass named `name` whose vertex and fragment programs hold one variant per
/// (program type, vertex entry, fragment entry) given; render state: no blending, no depth test
/// or write, no culling, stencil off.
struct Variant
{
    int32_t programType = 0;
    uint32_t vertexEntry = 0xFFFFFFFFu;
    uint32_t fragmentEntry = 0xFFFFFFFFu;
    const char* keywords = "";
};
inline SerializedPass MakePass(const char* name, const std::vector<Variant>& variants)
{
    SerializedPass pass;
    pass.m_State.m_Name = name;
    pass.m_State.zTest = SerializedShaderFloatValue(8.0f);
    pass.m_State.zWrite = SerializedShaderFloatValue(0.0f);
    pass.m_State.culling = SerializedShaderFloatValue(0.0f);
    pass.m_State.stencilReadMask = SerializedShaderFloatValue(255.0f);
    pass.m_State.stencilWriteMask = SerializedShaderFloatValue(255.0f);
    for (SerializedStencilOp* op : {&pass.m_State.stencilOp, &pass.m_State.stencilOpFront, &pass.m_State.stencilOpBack})
        op->comp = SerializedShaderFloatValue(8.0f);
    for (const Variant& variant : variants)
    {
        for (int stage : {kShaderStageVertex, kShaderStageFragment})
        {
            SerializedSubProgram record;
            record.m_GpuProgramType = variant.programType;
            record.m_BlobIndex = stage == kShaderStageVertex ? variant.vertexEntry : variant.fragmentEntry;
            record.m_KeywordSet.SetFromString(variant.keywords);
            pass.m_Programs[stage].m_SubPrograms.push_back(record);
            pass.m_ProgramMask |= 1u << stage;
        }
    }
    return pass;
}

inline SerializedPass MakeUsePass(const char* useName)
{
    SerializedPass pass;
    pass.m_Type = kSerializedPassUse;
    pass.m_UseName = useName;
    return pass;
}

inline SerializedSubShader MakeSubShader(std::vector<SerializedPass> passes, int32_t lod = 0)
{
    SerializedSubShader subShader;
    subShader.m_Passes = std::move(passes);
    subShader.m_LOD = lod;
    return subShader;
}

inline SerializedShader MakeForm(const char* name, std::vector<SerializedSubShader> subShaders, const char* fallback = "")
{
    SerializedShader form;
    form.m_Name = name;
    form.m_FallbackName = fallback;
    form.m_SubShaders = std::move(subShaders);
    return form;
}
} // namespace ShaderAssetWriter

/// A fresh object model (the class registry set up again) for tests of registered shaders; every
/// object still alive goes with it.
class ShaderObjectModel
{
public:
    ShaderObjectModel()
    {
        CleanupObjectClass();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        EXPECT_TRUE(GetTypeManager()->InitializeAllTypes());
    }
    ~ShaderObjectModel()
    {
        for (int32_t id : m_Produced)
            if (Object* object = GetInstanceIDMap()->Find(id))
                DestroyObjectHighLevel(object, true);
        CleanupObjectClass();
    }
    ShaderObjectModel(const ShaderObjectModel&) = delete;
    ShaderObjectModel& operator=(const ShaderObjectModel&) = delete;

    /// A registered shader (with the instance id, or one assigned for 0), destroyed with the model
    /// unless destroyed first.
    Shader* ProduceShader(const char* shaderName = "", int32_t instanceID = 0)
    {
        Object* object = Object::Produce(&ClassType::Shader, &ClassType::Shader, instanceID, kMemShader, kCreateObjectDefault);
        EXPECT_NE(object, nullptr);
        Shader* shader = static_cast<Shader*>(object);
        shader->SetShaderName(shaderName);
        Own(shader->GetInstanceID());
        return shader;
    }
    /// Destroys the object at the end unless it is gone by then.
    void Own(int32_t instanceID) { m_Produced.push_back(instanceID); }

private:
    std::vector<int32_t> m_Produced;
};

/// Serialized files of Shader objects in a temporary folder, loaded through a persistent manager
/// of its own over a fresh object model.
class ShaderFileFolder
{
public:
    ShaderFileFolder()
    {
        CreateFileSystem();
        std::string pattern = (std::filesystem::temp_directory_path() / "shaderfilesXXXXXX").string();
        m_Folder = mkdtemp(pattern.data());
        m_Manager = std::make_unique<PathNamePersistentManager>(kMemManager);
        Shader* layout = ONDREL_NEW(Shader, kMemShader)(kMemShader);
        GenerateTypeTree(*layout, m_Tree, 0);
        ONDREL_DELETE(layout, kMemShader);
    }
    ~ShaderFileFolder()
    {
        DestroyLoaded();
        m_Manager.reset();
        std::error_code error;
        std::filesystem::remove_all(m_Folder, error);
    }
    ShaderFileFolder(const ShaderFileFolder&) = delete;
    ShaderFileFolder& operator=(const ShaderFileFolder&) = delete;

    /// Writes the file of (path id, stored bytes) objects, all of class Shader; returns its path.
    std::string WriteFile(const std::string& name, const std::vector<std::pair<int64_t, ShaderAssetWriter::Bytes>>& objects)
    {
        SerializedFileBuilder builder;
        BuilderType type;
        type.classID = ClassType::Shader.persistentTypeID;
        type.tree = &m_Tree;
        builder.types.push_back(type);
        for (const auto& object : objects)
        {
            BuilderObject stored;
            stored.pathID = object.first;
            stored.type = 0;
            stored.bytes = object.second;
            builder.objects.push_back(stored);
        }
        const std::vector<uint8_t> bytes = builder.Build();
        const std::string path = m_Folder + "/" + name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    /// Loads every object of the file (each built by its AfterLoad).
    bool Load(const std::string& path) { return !m_Manager->LoadFileCompletely(core::string(path.c_str())); }

    /// The loaded shader at the path id, or null.
    Shader* Find(const std::string& path, int64_t pathID)
    {
        const int32_t id = m_Manager->PathAndPathIDToInstanceID(core::string(path.c_str()), pathID);
        Object* object = GetInstanceIDMap()->Find(id);
        if (object == nullptr || !object->IsDerivedFrom(&ClassType::Shader))
            return nullptr;
        m_Loaded.push_back(id);
        return static_cast<Shader*>(object);
    }

    /// Destroys the shaders Find handed out (each runs its clean-up).
    void DestroyLoaded()
    {
        for (int32_t id : m_Loaded)
            if (Object* object = GetInstanceIDMap()->Find(id))
                DestroyObjectHighLevel(object, true);
        m_Loaded.clear();
    }

    PathNamePersistentManager& GetManager() { return *m_Manager; }
    const std::string& GetFolder() const { return m_Folder; }

private:
    ShaderObjectModel m_Model; // first: set up before the manager, torn down after it
    std::string m_Folder;
    std::unique_ptr<PathNamePersistentManager> m_Manager;
    TypeTree m_Tree;
    std::vector<int32_t> m_Loaded;
};
