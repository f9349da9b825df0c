// OndrelDataFolderWriter: turns a text description (see DataFolderDescription.h; the demo is
// Tools/OndrelDataFolderWriter/Demo/) into a player bundle: "Data/boot.config", the global
// managers with their preload data (the script manager listing the build's script assemblies, the
// resource manager its resources and the shader name map holding the asset baker's shaders found
// by name), the built-in resources file of the asset baker, each scene with its shared assets and
// its stored shaders, textures, meshes and materials, the resources ("resources.assets", with
// "resources.resource" holding the bytes of the audio clips among them), packed
// into "Data/data.ondrel3d" (LZ4 blocks) or, with --loose, as files, and the "res:" assets. Every
// stored object is a real engine object written by
// its own transfer routine with its type tree; a script component's fields go through the
// script-field serialization of a live instance of its class (the managed runtime runs here
// over a metadata file of its own in a temporary folder). Nothing is written when the
// description has a fault.
//
//   OndrelDataFolderWriter --description FILE --bundle DIR [--loose] [--baked DIR]
//
// --baked names the asset baker's output folder (by default BakedAssets beside the tool's folder).
//
// The managed metadata file ("Data/Managed/Metadata/global-metadata.dat") is written by
// MirrakMetadataWriter into the same bundle.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Quorrel/AvatarRuntime.h"
#include "Runtime/Animation/Quorrel/HumanNames.h"
#include "Tests/Runtime/Animation/ClipFileWriter.h"
#include "Runtime/Utilities/Checksum.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Graphics/ImageLoading.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteAtlas.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/MetadataFile.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptAssemblyList.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/PersistentIdentifiers.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Shaders/ShaderState.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/EngineVersion.h"
#include "Tests/Runtime/Serialize/ObjectBytesWriter.h"
#include "Tests/Runtime/Serialize/SerializedFileBuilder.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Platform/AudioKit/AudioKitDecoders.h"
#include "Runtime/Mono/TextAsset.h"
#include "Tests/Runtime/VirtualFileSystem/ArchiveTestWriter.h"
#include "Tools/OndrelDataFolderWriter/BuiltinFont.h"
#include "Tools/OndrelAssetBaker/BuiltinMeshes.h"
#include "Tools/OndrelAssetBaker/BuiltinResources.h"
#include "Tools/OndrelDataFolderWriter/DataFolderDescription.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// A reference value "builtin:<class>:<name>" ("builtin:Font:Arial.ttf"): the file id of that entry
// of the engine's built-in resource table, which the player resolves in its built-in resources
// file. False for any other value, or an entry the table does not have.
bool FindBuiltinResourceReference(const std::string& value, int64_t& fileID)
{
    const std::string prefix = "builtin:";
    const size_t colon = value.find(':', prefix.size());
    if (value.compare(0, prefix.size(), prefix) != 0 || colon == std::string::npos)
        return false;
    const TypeRecord* type = GetTypeManager()->FindTypeByName(value.substr(prefix.size(), colon - prefix.size()).c_str());
    BuiltinResourceManager* manager = GetBuiltinResourceManager();
    if (type == nullptr || manager == nullptr)
        return false;
    if (!manager->IsReady())
        manager->InitializeResources();
    const std::string name = value.substr(colon + 1);
    for (const BuiltinResourceEntry& entry : manager->GetEntries())
        if (entry.type == type && name == entry.name)
        {
            fileID = entry.fileID;
            return true;
        }
    return false;
}

// The objects of the file being written, by instance id: references between them are written
// as local path ids of that file, references to objects of the files it lists (externals) as
// their file index and path id there; anything else is written as a null reference.
class FileLocalReferences final : public IPersistentIdentifierConverter
{
public:
    std::map<int32_t, int64_t> pathIDs;
    std::map<int32_t, std::pair<int32_t, int64_t>> externalIDs;

    void InstanceIDToLocalSerializedObjectIdentifier(int32_t instanceID, LocalSerializedObjectIdentifier& identifier) override
    {
        auto found = pathIDs.find(instanceID);
        identifier.localSerializedFileIndex = 0;
        identifier.localIdentifierInFile = found != pathIDs.end() ? found->second : 0;
        auto external = externalIDs.find(instanceID);
        if (found == pathIDs.end() && external != externalIDs.end())
        {
            identifier.localSerializedFileIndex = external->second.first;
            identifier.localIdentifierInFile = external->second.second;
        }
    }
    int32_t LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier&) override { return 0; }
};

// One serialized file being assembled: its objects, with one type entry per class (per script
// class for script components, whose stored fields differ by class), and the described fields
// to set in an object's stored bytes.
class StoredFile
{
public:
    void Add(Object& object, int64_t pathID, const std::vector<StoredFieldValue>* fields = nullptr, const std::string& name = std::string())
    {
        m_Objects.push_back({&object, pathID, fields, Bytes()});
        m_References.pathIDs[object.GetInstanceID()] = pathID;
        if (!name.empty())
            m_Named.emplace(name, pathID);
    }

    // An object whose stored bytes are written elsewhere (its type tree still comes from it).
    void AddStored(Object& object, int64_t pathID, Bytes bytes, const std::string& name = std::string())
    {
        m_Objects.push_back({&object, pathID, nullptr, std::move(bytes)});
        m_References.pathIDs[object.GetInstanceID()] = pathID;
        if (!name.empty())
            m_Named.emplace(name, pathID);
    }

    // An object of another file that this file's objects refer to: the file is listed among the
    // externals (index 1 for the first), the reference written as its path id there.
    void Refer(Object& object, const std::string& fileName, int64_t pathID)
    {
        auto listed = std::find(m_Externals.begin(), m_Externals.end(), fileName);
        const int32_t index = static_cast<int32_t>(listed - m_Externals.begin()) + 1;
        if (listed == m_Externals.end())
            m_Externals.push_back(fileName);
        m_References.externalIDs[object.GetInstanceID()] = {index, pathID};
    }

    // The index (1 for the first) under which the file lists another file, listing it if need be.
    int32_t ExternalIndex(const std::string& fileName)
    {
        auto listed = std::find(m_Externals.begin(), m_Externals.end(), fileName);
        if (listed == m_Externals.end())
        {
            m_Externals.push_back(fileName);
            return static_cast<int32_t>(m_Externals.size());
        }
        return static_cast<int32_t>(listed - m_Externals.begin()) + 1;
    }

    // Whether a game object or stored asset of this file has the name.
    bool IsNamed(const std::string& name) const { return m_Named.find(name) != m_Named.end(); }

    // False with one message per bad field ("<source>:<line>: ...") in `errors`.
    bool Build(Bytes& bytes, const std::string& source, std::vector<std::string>& errors)
    {
        IPersistentIdentifierConverter* previous = GetPersistentIdentifierConverter();
        SetPersistentIdentifierConverter(&m_References);
        SerializedFileBuilder builder;
        std::map<std::pair<const TypeRecord*, const void*>, int32_t> typeIndex;
        const size_t errorsBefore = errors.size();
        for (const StoredObject& entry : m_Objects)
        {
            Object& object = *entry.object;
            const TypeRecord* type = object.GetType();
            MonoBehaviour* behaviour = type == &ClassType::MonoBehaviour ? static_cast<MonoBehaviour*>(&object) : nullptr;
            const void* scriptClass = behaviour != nullptr ? behaviour->GetClass() : nullptr;
            const auto key = std::make_pair(type, scriptClass);
            TypeTree* tree = nullptr;
            if (typeIndex.find(key) == typeIndex.end())
            {
                m_Trees.emplace_back();
                tree = &m_Trees.back();
                GenerateTypeTree(object, *tree, 0);
                BuilderType stored;
                stored.classID = type->persistentTypeID;
                stored.tree = tree;
                if (behaviour != nullptr && behaviour->GetScriptReference() != 0)
                {
                    stored.scriptTypeIndex = static_cast<int16_t>(builder.scriptTypes.size());
                    LocalSerializedObjectIdentifier script;
                    m_References.InstanceIDToLocalSerializedObjectIdentifier(behaviour->GetScriptReference(), script);
                    builder.scriptTypes.push_back({script.localSerializedFileIndex, script.localIdentifierInFile});
                }
                typeIndex[key] = static_cast<int32_t>(builder.types.size());
                m_TreeOf[key] = tree;
                builder.types.push_back(stored);
            }
            tree = m_TreeOf[key];
            BuilderObject stored;
            stored.pathID = entry.pathID;
            stored.bytes = entry.bytes.empty() ? WriteObjectBytes(object) : entry.bytes;
            stored.type = typeIndex[key];
            stored.scriptTypeIndex = builder.types[static_cast<size_t>(stored.type)].scriptTypeIndex;
            if (entry.fields != nullptr)
                PatchFields(*tree, *entry.fields, stored.bytes, source, errors);
            builder.objects.push_back(std::move(stored));
        }
        SetPersistentIdentifierConverter(previous);
        for (const std::string& name : m_Externals)
            builder.externals.push_back({name});
        bytes = builder.Build();
        return errors.size() == errorsBefore;
    }

    static Bytes WriteObjectBytes(Object& object) { return ::WriteObjectBytes(object, kTransferPersistentReferences); }
    // The path id of an object added to the file (0 when it was not).
    int64_t PathIDOf(int32_t instanceID) const
    {
        auto found = m_References.pathIDs.find(instanceID);
        return found != m_References.pathIDs.end() ? found->second : 0;
    }

private:
    struct StoredObject
    {
        Object* object;
        int64_t pathID;
        const std::vector<StoredFieldValue>* fields;
        Bytes bytes; // empty: written by the object's transfer
    };

    // Each field on its own, so that a bad one is reported with its line.
    void PatchFields(const TypeTree& tree, const std::vector<StoredFieldValue>& fields, Bytes& bytes, const std::string& source,
        std::vector<std::string>& errors)
    {
        const StoredReferenceResolver references = [this](const std::string& name, StoredReference& reference) {
            int64_t fileID = 0;
            if (FindBuiltinResourceReference(name, fileID))
            {
                reference.fileIndex = ExternalIndex(BuiltinResourceManager::kResourcePath);
                reference.pathID = fileID;
                return true;
            }
            auto found = m_Named.find(name);
            if (found == m_Named.end())
                return false;
            reference.pathID = found->second;
            return true;
        };
        for (const StoredFieldValue& field : fields)
        {
            std::string error;
            if (!PatchStoredFields(tree, bytes, {field}, error, references))
                errors.push_back(source + ":" + std::to_string(field.line) + ": field " + field.path + ": " + error);
        }
    }

    std::vector<StoredObject> m_Objects;
    FileLocalReferences m_References;
    std::map<std::string, int64_t> m_Named; // the game objects, by name
    std::vector<std::string> m_Externals;
    std::deque<TypeTree> m_Trees;
    std::map<std::pair<const TypeRecord*, const void*>, TypeTree*> m_TreeOf;
};

// Objects made for the files; deleted before the engine goes.
std::vector<Object*> g_MadeObjects;

Object* MakeStoredObject(const char* className)
{
    const TypeRecord* type = GetTypeManager()->FindTypeByName(className);
    if (type == nullptr)
        return nullptr;
    Object* object = Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault);
    if (object != nullptr)
        g_MadeObjects.push_back(object);
    return object;
}

// The baked shaders found by name (those the built-in table does not hold), stored in
// "globalgamemanagers.assets" after its preload data, with their path ids there.
struct NamedShaders
{
    std::vector<std::pair<std::string, Shader*>> shaders; // shader name, object
    std::map<int32_t, int64_t> pathIDs;                  // by instance id
};

bool MakeFolder(const std::string& path)
{
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

// Makes every folder of the path (not the last component when it is a file).
bool MakeFoldersFor(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        if (!MakeFolder(path.substr(0, slash)))
            return false;
    return true;
}

// Written under a temporary name beside the target, then renamed over it: a write that fails
// leaves the earlier file (or none), never a part of the new one.
bool WriteWholeFile(const std::string& path, const Bytes& bytes)
{
    if (!MakeFoldersFor(path))
    {
        std::fprintf(stderr, "OndrelDataFolderWriter: cannot make the folders of %s\n", path.c_str());
        return false;
    }
    const std::string temporary = path + ".writing";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out)
        {
            std::fprintf(stderr, "OndrelDataFolderWriter: cannot write %s\n", path.c_str());
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::fprintf(stderr, "OndrelDataFolderWriter: cannot write %s\n", path.c_str());
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// "<source>:<line>: " for a described line, the tool's name for a value the writer supplies.
std::string DescriptionPlace(const std::string& source, int line)
{
    return line > 0 ? source + ":" + std::to_string(line) + ": " : std::string("OndrelDataFolderWriter: ");
}

// Each setting on its own, so that a bad one is reported with its line.
bool ApplySettings(Object& manager, const std::string& className, const DataFolderDescription& description, const std::string& source, Bytes& bytes)
{
    TypeTree tree;
    bool treeMade = false;
    bool good = true;
    for (const DescribedSetting& setting : description.settings)
    {
        if (setting.managerClass != className)
            continue;
        if (!treeMade)
            GenerateTypeTree(manager, tree, 0);
        treeMade = true;
        std::string error;
        if (!PatchStoredFields(tree, bytes, {setting.field}, error))
        {
            std::fprintf(stderr, "%s%s: %s\n", DescriptionPlace(source, setting.field.line).c_str(), className.c_str(), error.c_str());
            good = false;
        }
    }
    return good;
}

// A resource of "resources.assets": the path scripts ask for, the instance and path id there of
// its object, and those of everything loading it loads too (for a game object: the objects below
// it, every component, the script assets of its scripts).
struct ResourceRoot
{
    struct Member
    {
        int32_t instanceID;
        int64_t pathID;
    };
    std::string path;
    int32_t instanceID;
    int64_t pathID;
    std::vector<Member> members;
};
constexpr const char* kResourcesFileName = "resources.assets";
// The bytes of the resources' audio clips, beside "resources.assets".
constexpr const char* kResourcesStreamName = "resources.resource";

// The global managers: every manager class of the build, at path id slot + 1, with the
// described settings applied to the stored bytes; the resource manager lists the resources and
// the shader name map the shaders found by name. The script manager lists the resources' script
// assets (`scriptAssets`: instance ids with their path ids in the global managers' assets), so
// that they stay loaded while the player runs: unloading the unused assets after a scene load
// would otherwise take them, and a resource loaded afterwards would find its script missing.
bool BuildGlobalManagers(const DataFolderDescription& description, const std::string& source, const std::vector<ResourceRoot>& resources,
    const NamedShaders& named, const std::vector<std::pair<int32_t, int64_t>>& scriptAssets, Bytes& file)
{
    for (const DescribedSetting& setting : description.settings)
    {
        bool known = false;
        for (int slot = 0; slot < kGlobalManagerCount; ++slot)
            known = known || setting.managerClass == GetManagerClassName(slot);
        if (!known || GetTypeManager()->FindTypeByName(setting.managerClass.c_str()) == nullptr)
        {
            std::fprintf(stderr, "%s\"%s\" is not a settings manager of this build\n", DescriptionPlace(source, setting.field.line).c_str(),
                setting.managerClass.c_str());
            return false;
        }
    }
    IPersistentIdentifierConverter* previous = GetPersistentIdentifierConverter();
    // The resource manager's references reach the resources in their file, listed first among
    // this file's externals.
    FileLocalReferences references;
    for (const ResourceRoot& root : resources)
    {
        references.externalIDs[root.instanceID] = {1, root.pathID};
        for (const ResourceRoot::Member& member : root.members)
            references.externalIDs[member.instanceID] = {1, member.pathID};
    }
    SetPersistentIdentifierConverter(&references);
    SerializedFileBuilder builder;
    if (!resources.empty())
        builder.externals.push_back({kResourcesFileName});
    // The shaders found by name live in the global managers' assets, the external after the
    // resources' file.
    builder.externals.push_back(BuilderExternal{"globalgamemanagers.assets"});
    const int32_t namedShadersFile = static_cast<int32_t>(builder.externals.size());
    std::deque<TypeTree> trees;
    bool good = true;
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
    {
        // The script manager exists already: the scenes' scripts were bound through it.
        Object* manager = GetGameManagerIfExists(slot);
        if (manager == nullptr)
            manager = MakeStoredObject(GetManagerClassName(slot));
        if (manager == nullptr)
            continue; // the build has no such manager
        if (manager->GetType() == &ClassType::ResourceManager)
            for (const ResourceRoot& root : resources)
            {
                std::vector<PPtr<Object>> dependencies;
                for (const ResourceRoot::Member& member : root.members)
                    dependencies.push_back(PPtr<Object>(member.instanceID));
                static_cast<ResourceManager*>(manager)->AddResource(root.path.c_str(), PPtr<Object>(root.instanceID), dependencies);
            }
        if (manager->GetType() == &ClassType::MonoManager)
        {
            std::vector<int32_t> scripts;
            for (const auto& [instanceID, pathID] : scriptAssets)
            {
                scripts.push_back(instanceID);
                references.externalIDs[instanceID] = {namedShadersFile, pathID};
            }
            static_cast<MonoManager*>(manager)->SetScripts(std::move(scripts));
        }
        if (manager->GetType() == &ClassType::ScriptMapper)
        {
            ScriptMapper* mapper = static_cast<ScriptMapper*>(manager);
            for (const auto& [name, shader] : named.shaders)
            {
                mapper->GetShaderTable().m_ObjectToName[PPtr<Shader>(shader)] = name.c_str();
                references.externalIDs[shader->GetInstanceID()] = {namedShadersFile, named.pathIDs.at(shader->GetInstanceID())};
            }
            mapper->GetShaderTable().RebuildNameIndex();
        }
        if (manager->GetType() == &ClassType::GraphicsSettings)
        {
            // The deferred paths' built-in shaders, as a project's graphics settings reference
            // them: the baked ones of those names.
            const struct
            {
                int slot;
                const char* name;
            } slots[] = {{GraphicsSettings::kDeferred, "Hidden/Internal-DeferredShading"},
                {GraphicsSettings::kDeferredReflections, "Hidden/Internal-DeferredReflections"},
                {GraphicsSettings::kLegacyDeferred, "Hidden/Internal-PrePassLighting"},
                {GraphicsSettings::kMotionVectors, "Hidden/Internal-MotionVectors"}};
            GraphicsSettings* settings = static_cast<GraphicsSettings*>(manager);
            for (const auto& [slot, name] : slots)
                for (const auto& [shaderName, shader] : named.shaders)
                    if (shaderName == name)
                    {
                        settings->m_BuiltinShaders[slot].m_Shader.instanceID = shader->GetInstanceID();
                        references.externalIDs[shader->GetInstanceID()] = {namedShadersFile, named.pathIDs.at(shader->GetInstanceID())};
                    }
        }
        trees.emplace_back();
        GenerateTypeTree(*manager, trees.back(), 0);
        BuilderType entry;
        entry.classID = manager->GetType()->persistentTypeID;
        entry.tree = &trees.back();
        BuilderObject stored;
        stored.pathID = slot + 1;
        stored.type = static_cast<int32_t>(builder.types.size());
        builder.types.push_back(entry);
        stored.bytes = StoredFile::WriteObjectBytes(*manager);
        good = ApplySettings(*manager, GetManagerClassName(slot), description, source, stored.bytes) && good;
        builder.objects.push_back(stored);
    }
    SetPersistentIdentifierConverter(previous);
    file = builder.Build();
    return good;
}

Bytes BuildPreloadOnly()
{
    StoredFile file;
    if (Object* preload = MakeStoredObject("PreloadData"))
        file.Add(*preload, 1);
    Bytes bytes;
    std::vector<std::string> errors;
    file.Build(bytes, std::string(), errors);
    return bytes;
}

// The asset baker's output: the built-in resources file and the baked shaders by name, each with
// its stored bytes' file and its properties' kinds ("Color", "Float", "2D", ...).
class BakedAssets
{
public:
    struct ShaderEntry
    {
        std::string assetName;
        std::map<std::string, std::string> properties;
    };

    bool Load(const std::string& folder)
    {
        m_Folder = folder;
        std::ifstream index(folder + "/shaders.txt", std::ios::binary);
        if (!index || !ReadWholeFile(folder + "/ondrel default resources", m_BuiltinResources))
        {
            std::fprintf(stderr, "OndrelDataFolderWriter: %s holds no baked assets (the asset baker writes them)\n", folder.c_str());
            return false;
        }
        std::string line;
        while (std::getline(index, line))
        {
            const size_t tab = line.find('\t');
            if (tab == std::string::npos)
                continue;
            const size_t second = line.find('\t', tab + 1);
            ShaderEntry entry;
            entry.assetName = line.substr(tab + 1, second == std::string::npos ? std::string::npos : second - tab - 1);
            std::istringstream properties(second == std::string::npos ? std::string() : line.substr(second + 1));
            std::string property;
            while (properties >> property)
            {
                const size_t equals = property.find('=');
                if (equals != std::string::npos)
                    entry.properties[property.substr(0, equals)] = property.substr(equals + 1);
            }
            m_Shaders[line.substr(0, tab)] = entry;
        }
        return true;
    }

    const ShaderEntry* Find(const std::string& name) const
    {
        auto found = m_Shaders.find(name);
        return found != m_Shaders.end() ? &found->second : nullptr;
    }
    bool ReadShaderBytes(const ShaderEntry& entry, Bytes& bytes) const { return ReadWholeFile(m_Folder + "/Shaders/" + entry.assetName, bytes); }
    const std::map<std::string, ShaderEntry>& GetShaders() const { return m_Shaders; }
    const Bytes& GetBuiltinResources() const { return m_BuiltinResources; }
    bool IsLoaded() const { return !m_Folder.empty(); }

    static bool ReadWholeFile(const std::string& path, Bytes& bytes)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return false;
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return true;
    }

private:
    std::string m_Folder;
    Bytes m_BuiltinResources;
    std::map<std::string, ShaderEntry> m_Shaders;
};

BakedAssets g_Baked;

// The built-in font's fallback font: in the resources file, but in no row of its table.
constexpr int64_t kBuiltinFallbackFontFileID = 10110;

// The built-in resources file ("Data/ondrel default resources"): the baker's shaders and meshes at
// the file ids of the built-in resource table, with the built-in font, its atlas and its fallback
// font made here. False when a baked shader cannot be read.
bool BuildBuiltinResourcesFile(Bytes& file)
{
    std::vector<BakedShader> shaders;
    for (const auto& [name, entry] : g_Baked.GetShaders())
    {
        BakedShader shader;
        shader.name = name;
        shader.assetName = entry.assetName;
        if (!g_Baked.ReadShaderBytes(entry, shader.bytes))
        {
            std::fprintf(stderr, "OndrelDataFolderWriter: the baked shader \"%s\" cannot be read\n", entry.assetName.c_str());
            return false;
        }
        shaders.push_back(std::move(shader));
    }
    std::vector<BuiltinResourcesObject> objects;
    TextRendering::Font* font = nullptr;
    TextRendering::Font* fallback = nullptr;
    Texture2D* atlas = nullptr;
    if (MakeBuiltinFont(&MakeStoredObject, font, atlas, fallback))
    {
        objects.push_back({font, 10102, "Arial.ttf"});
        objects.push_back({atlas, 10103, "Arial.ttf (atlas)"});
        if (fallback != nullptr)
            objects.push_back({fallback, kBuiltinFallbackFontFileID, "fallback font"});
        // The font's material: the built-in font shader (the baked one of the file; a stand-in
        // here names it) over the atlas, as text meshes draw and UI text reads its texture.
        Shader* fontShader = static_cast<Shader*>(MakeStoredObject("Shader"));
        Material* material = static_cast<Material*>(MakeStoredObject("Material"));
        if (fontShader != nullptr && material != nullptr)
        {
            material->SetName("Font Material");
            material->SetShader(fontShader);
            FastPropertyName mainTex;
            mainTex.Init("_MainTex");
            material->GetSavedProperties().m_TexEnvs[mainTex.index].m_Texture = PPtr<Texture>(atlas);
            font->SetDefaultMaterial(material->GetInstanceID());
            objects.push_back({fontShader, 10101, "Font.shader", true});
            objects.push_back({material, 10100, "Arial.ttf (material)"});
        }
    }
    file = BuildBuiltinResources(shaders, objects).file;
    return true;
}

// The baked shaders found by name, added to the global managers' assets from `pathID` on.
bool AddNamedShaders(StoredFile& stored, int64_t& pathID, NamedShaders& named)
{
    for (const auto& [name, entry] : g_Baked.GetShaders())
    {
        if (IsBuiltinTableShader(entry.assetName))
            continue;
        Bytes bytes;
        Shader* shader = static_cast<Shader*>(MakeStoredObject("Shader"));
        if (shader == nullptr || !g_Baked.ReadShaderBytes(entry, bytes))
        {
            std::fprintf(stderr, "OndrelDataFolderWriter: cannot read the baked shader %s\n", name.c_str());
            return false;
        }
        shader->NamedObject::SetName(entry.assetName.c_str());
        stored.AddStored(*shader, pathID, std::move(bytes));
        named.shaders.emplace_back(name, shader);
        named.pathIDs[shader->GetInstanceID()] = pathID++;
    }
    return true;
}

// A sprite over a rectangle of one of the scene's textures: the pivot in its centre, a quad of
// two triangles in units of the pixels per unit, and texture coordinates the sprite would
// regenerate from its positions the same way.
Object* BuildStoredSprite(const DescribedStoredAsset& described, const std::map<std::string, Object*>& made, const std::string& where,
    std::vector<std::string>& errors)
{
    auto found = made.find(described.source);
    if (found == made.end() || !found->second->IsDerivedFrom(&ClassType::Texture2D))
    {
        errors.push_back(where + "the sprite's texture \"" + described.source + "\" is not a \"texture\" of this scene");
        return nullptr;
    }
    Texture2D* texture = static_cast<Texture2D*>(found->second);
    const float width = float(texture->GetDataWidth()), height = float(texture->GetDataHeight());
    const float ppu = described.numbers[0];
    const Rectf rect = described.numbers.size() == 5 ? Rectf{described.numbers[1], described.numbers[2], described.numbers[3], described.numbers[4]}
                                                     : Rectf{0.0f, 0.0f, width, height};
    if (rect.x < 0.0f || rect.y < 0.0f || rect.x + rect.width > width || rect.y + rect.height > height)
    {
        errors.push_back(where + "the sprite's rectangle lies outside its texture of " + std::to_string(int(width)) + " x " +
                         std::to_string(int(height)) + " pixels");
        return nullptr;
    }
    Sprite* sprite = static_cast<Sprite*>(MakeStoredObject("Sprite"));
    if (sprite == nullptr)
        return nullptr;
    sprite->SetName(described.name.c_str());
    sprite->SetRect(rect);
    sprite->SetPivot(Vector2f(0.5f, 0.5f));
    sprite->SetPixelsToUnits(ppu);
    SpriteRenderData& rd = sprite->GetRenderData();
    rd.texture = PPtr<Texture2D>(texture);
    rd.textureRect = rect;
    rd.uvTransform = Vector4f(ppu, rect.x + 0.5f * rect.width, ppu, rect.y + 0.5f * rect.height);
    SharedMeshData* mesh = rd.AcquireUniqueSharedMeshData();
    mesh->m_VertexData.Resize(4, kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0, 0, kDefaultVertexStreamsLayout, kDefaultChannelFormats);
    const float x = 0.5f * rect.width / ppu, y = 0.5f * rect.height / ppu;
    const Vector3f positions[4] = {{-x, -y, 0.0f}, {x, -y, 0.0f}, {x, y, 0.0f}, {-x, y, 0.0f}};
    StrideIterator<Vector3f> position = mesh->m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
    StrideIterator<Vector2f> uv = mesh->m_VertexData.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0);
    for (int i = 0; i < 4; ++i)
    {
        position[i] = positions[i];
        uv[i] = Vector2f((positions[i].x * ppu + rd.uvTransform.y) / width, (positions[i].y * ppu + rd.uvTransform.w) / height);
    }
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    mesh->m_IndexBuffer.resize_uninitialized(sizeof(indices));
    std::memcpy(mesh->m_IndexBuffer.data(), indices, sizeof(indices));
    SubMesh sub;
    sub.indexCount = 6;
    sub.vertexCount = 4;
    mesh->m_SubMeshes.clear();
    mesh->m_SubMeshes.push_back(sub);
    mesh->Release();
    return sprite;
}

// A sprite atlas whose page is one of the scene's textures, packing the named sprites of the scene
// where they already lie: each sprite's rectangle of the page, under a render-data key made from
// the atlas's and the sprite's names. A packed sprite keeps no texture of its own (it draws once
// the atlas is registered) and takes the atlas's tag, by which the atlas manager asks for it.
Object* BuildStoredAtlas(const DescribedStoredAsset& described, const std::map<std::string, Object*>& made, const std::string& where,
    std::vector<std::string>& errors)
{
    auto found = made.find(described.source);
    if (found == made.end() || !found->second->IsDerivedFrom(&ClassType::Texture2D))
    {
        errors.push_back(where + "the atlas's page \"" + described.source + "\" is not a \"texture\" of this scene");
        return nullptr;
    }
    Texture2D* page = static_cast<Texture2D*>(found->second);
    const float width = float(page->GetDataWidth()), height = float(page->GetDataHeight());
    std::vector<Sprite*> sprites;
    for (const std::string& name : described.sprites)
    {
        auto sprite = made.find(name);
        if (sprite == made.end() || !sprite->second->IsDerivedFrom(&ClassType::Sprite))
        {
            errors.push_back(where + "the atlas's sprite \"" + name + "\" is not a \"sprite\" of this scene");
            continue;
        }
        Sprite* packed = static_cast<Sprite*>(sprite->second);
        const Rectf rect = packed->GetRect();
        if (!packed->GetAtlasTags().empty())
            errors.push_back(where + "the sprite \"" + name + "\" is packed into another atlas already");
        else if (rect.x + rect.width > width || rect.y + rect.height > height)
            errors.push_back(where + "the sprite \"" + name + "\" lies outside the atlas's page of " + std::to_string(int(width)) + " x " +
                             std::to_string(int(height)) + " pixels");
        else
            sprites.push_back(packed);
    }
    if (sprites.size() != described.sprites.size())
        return nullptr;
    SpriteAtlas* atlas = static_cast<SpriteAtlas*>(MakeStoredObject("SpriteAtlas"));
    if (atlas == nullptr)
        return nullptr;
    atlas->SetName(described.name.c_str());
    atlas->SetTag(described.tag.c_str());
    dynamic_array<core::string> tags(kMemTempAlloc);
    tags.push_back(core::string(described.tag.c_str()));
    for (size_t i = 0; i < sprites.size(); ++i)
    {
        Sprite& sprite = *sprites[i];
        const std::string keyName = described.name + "/" + described.sprites[i];
        SpriteRenderDataKey key;
        key.first.data[0] = ComputeCRC32(keyName.data(), keyName.size());
        key.first.data[1] = ComputeCRC32(described.name.data(), described.name.size());
        key.second = static_cast<SInt64>(i + 1);
        // Packed, rectangle packing, not rotated.
        constexpr uint32_t kPackedRectangle = 3;
        SpriteRenderData& rd = sprite.GetRenderData();
        SpriteAtlasData data;
        data.texture = PPtr<Texture2D>(page);
        data.textureRect = rd.textureRect;
        data.uvTransform = rd.uvTransform;
        data.downscaleMultiplier = 1.0f;
        data.settingsRaw = kPackedRectangle;
        atlas->AddRenderData(key, data);
        atlas->AddPackedSprite(&sprite);
        sprite.SetAtlasTags(tags);
        sprite.SetRenderDataKey(key);
        rd.texture = PPtr<Texture2D>();
        rd.settingsRaw = kPackedRectangle;
    }
    return atlas;
}

// A skinned mesh of one piece of a built-in mesh per object below the root (the nodes an avatar
// of that root makes, in line order): bind poses from the objects' rest placements relative to
// the root, each piece following its bone by 0.75 and the bone's parent by 0.25 (the bone alone
// below the root), so that the skinning's blend of two bones is exercised.
Mesh* BuildSkinnedMesh(const DescribedStoredAsset& described, const DescribedScene& scene, const std::string& where, std::vector<std::string>& errors)
{
    std::vector<const DescribedObject*> bones;
    std::vector<int> parents; // bone index of the parent; -1: the root
    std::vector<Matrix4x4f> rest; // root-relative rest placement of each bone
    std::vector<uint32_t> hashes;
    std::map<std::string, int> indices; // the root is -1
    std::map<std::string, std::string> paths;
    bool rootSeen = false;
    for (const DescribedObject& object : scene.objects)
    {
        if (!rootSeen)
        {
            rootSeen = object.name == described.root;
            if (rootSeen)
            {
                indices[object.name] = -1;
                paths[object.name] = std::string();
            }
            continue;
        }
        const auto parent = indices.find(object.parent);
        if (object.parent.empty() || parent == indices.end())
            continue;
        const std::string& parentPath = paths[object.parent];
        const std::string path = parentPath.empty() ? object.name : parentPath + "/" + object.name;
        Matrix4x4f local;
        local.SetTRS(Vector3f(object.position[0], object.position[1], object.position[2]),
            Quaternionf(object.rotation[0], object.rotation[1], object.rotation[2], object.rotation[3]),
            Vector3f(object.scale[0], object.scale[1], object.scale[2]));
        Matrix4x4f placed = local;
        if (parent->second >= 0)
            MultiplyMatrices3x4(rest[static_cast<size_t>(parent->second)], local, placed);
        indices[object.name] = static_cast<int>(bones.size());
        paths[object.name] = path;
        bones.push_back(&object);
        parents.push_back(parent->second);
        rest.push_back(placed);
        hashes.push_back(ComputeCRC32(path.data(), path.size()));
    }
    if (!rootSeen)
    {
        errors.push_back(where + "the skinned mesh's root \"" + described.root + "\" is no object of this scene");
        return nullptr;
    }
    if (bones.empty())
    {
        errors.push_back(where + "the skinned mesh's root \"" + described.root + "\" has no object below it to be a bone");
        return nullptr;
    }
    Mesh* piece = static_cast<Mesh*>(MakeStoredObject("Mesh"));
    if (piece == nullptr || !BuildBuiltinMesh(described.source, *piece))
    {
        std::string names;
        for (const std::string& name : GetBuiltinMeshNames())
            names += (names.empty() ? "" : ", ") + name;
        errors.push_back(where + "\"" + described.source + "\" is not a built-in mesh (" + names + ")");
        return nullptr;
    }
    const uint32_t pieceVertices = piece->GetVertexCount();
    const size_t total = static_cast<size_t>(pieceVertices) * bones.size();
    if (total > 65535)
    {
        errors.push_back(where + "the skinned mesh would have " + std::to_string(total) + " vertices, more than 65535");
        return nullptr;
    }
    std::vector<Vector3f> piecePositions(pieceVertices), pieceNormals(pieceVertices);
    piece->ExtractChannel(kShaderChannelVertex, kVertexFormatFloat, 3, piecePositions.data());
    piece->ExtractChannel(kShaderChannelNormal, kVertexFormatFloat, 3, pieceNormals.data());
    dynamic_array<uint32_t> pieceIndices(kMemTempAlloc);
    piece->GetTriangles(pieceIndices, 0, false);
    const float size = described.numbers.empty() ? 1.0f : described.numbers[0];

    std::vector<Vector3f> positions, normals;
    std::vector<BoneWeights4> weights;
    std::vector<uint16_t> triangles;
    std::vector<Matrix4x4f> bindPoses(bones.size());
    for (size_t b = 0; b < bones.size(); ++b)
    {
        InvertMatrix4x4Full(rest[b], bindPoses[b]);
        const Vector3f at = rest[b].GetPosition();
        BoneWeights4 w{};
        w.boneIndex[0] = static_cast<int32_t>(b);
        w.weight[0] = parents[b] >= 0 ? 0.75f : 1.0f;
        w.boneIndex[1] = parents[b] >= 0 ? parents[b] : 0;
        w.weight[1] = parents[b] >= 0 ? 0.25f : 0.0f;
        const uint32_t first = static_cast<uint32_t>(positions.size());
        for (uint32_t v = 0; v < pieceVertices; ++v)
        {
            positions.push_back(at + piecePositions[v] * size);
            normals.push_back(pieceNormals[v]);
            weights.push_back(w);
        }
        for (uint32_t index : pieceIndices)
            triangles.push_back(static_cast<uint16_t>(first + index));
    }
    Mesh* mesh = static_cast<Mesh*>(MakeStoredObject("Mesh"));
    if (mesh == nullptr)
        return nullptr;
    mesh->SetName(described.name.c_str());
    mesh->ResizeVertices(static_cast<uint32_t>(positions.size()), kShaderChannelMaskVertex | kShaderChannelMaskNormal);
    const VertexData& vertices = mesh->GetWritableSharedData().m_VertexData;
    StrideIterator<Vector3f> positionOut = vertices.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
    StrideIterator<Vector3f> normalOut = vertices.MakeStrideIterator<Vector3f>(kShaderChannelNormal);
    for (size_t i = 0; i < positions.size(); ++i)
    {
        positionOut[i] = positions[i];
        normalOut[i] = normals[i];
    }
    mesh->SetChannelsDirty(mesh->GetAvailableChannels(), false);
    if (!mesh->SetIndices(triangles.data(), static_cast<uint32_t>(triangles.size()), true, 0, kPrimitiveTriangles, 0))
    {
        errors.push_back(where + "the skinned mesh's triangles were refused");
        return nullptr;
    }
    mesh->SetBindPoses(bindPoses.data(), bindPoses.size());
    mesh->SetBoneWeights(weights.data(), weights.size());
    mesh->GetBoneNameHashes().assign(hashes.data(), hashes.data() + hashes.size());
    mesh->SetRootBoneNameHash(0); // the root's own path is empty
    mesh->RecalculateBounds(false);
    return mesh;
}

// One stored asset of a scene's file; null with a message naming the line when it cannot be made.
Object* BuildStoredAsset(const DescribedStoredAsset& described, const DescribedScene& scene, const std::map<std::string, Object*>& made,
    const std::string& source, Bytes& storedBytes, std::vector<std::string>& errors)
{
    const std::string where = source + ":" + std::to_string(described.line) + ": ";
    if (described.kind == "shader")
    {
        const BakedAssets::ShaderEntry* entry = g_Baked.Find(described.source);
        if (entry == nullptr)
        {
            errors.push_back(where + "the asset baker has no shader named \"" + described.source + "\"");
            return nullptr;
        }
        Shader* shader = static_cast<Shader*>(MakeStoredObject("Shader"));
        if (shader == nullptr || !g_Baked.ReadShaderBytes(*entry, storedBytes))
        {
            errors.push_back(where + "cannot read the baked shader " + described.source);
            return nullptr;
        }
        shader->NamedObject::SetName(entry->assetName.c_str());
        return shader;
    }
    if (described.kind == "skinnedmesh")
        return BuildSkinnedMesh(described, scene, where, errors);
    if (described.kind == "mesh")
    {
        Mesh* mesh = static_cast<Mesh*>(MakeStoredObject("Mesh"));
        if (mesh == nullptr || !BuildBuiltinMesh(described.source, *mesh))
        {
            std::string names;
            for (const std::string& name : GetBuiltinMeshNames())
                names += (names.empty() ? "" : ", ") + name;
            errors.push_back(where + "\"" + described.source + "\" is not a built-in mesh (" + names + ")");
            return nullptr;
        }
        mesh->SetName(described.name.c_str());
        return mesh;
    }
    if (described.kind == "texture")
    {
        const std::string& path = described.source;
        if (path[0] == '/' || path.find("..") != std::string::npos)
        {
            errors.push_back(where + "the picture \"" + path + "\" must lie beside the description");
            return nullptr;
        }
        const size_t slash = source.rfind('/');
        const std::string full = (slash == std::string::npos ? std::string() : source.substr(0, slash + 1)) + path;
        Bytes picture;
        if (!BakedAssets::ReadWholeFile(full, picture) || picture.size() < 8 || picture[0] != 0x89 || picture[1] != 'P')
        {
            errors.push_back(where + "cannot read the PNG picture " + full);
            return nullptr;
        }
        Texture2D* texture = static_cast<Texture2D*>(MakeStoredObject("Texture2D"));
        dynamic_array<uint8_t> temporary(kMemTempAlloc);
        // A mip chain, so that the picture stays smooth far away.
        if (texture == nullptr || !texture->InitTexture(1, 1, kTexFormatRGBA32, Texture2D::kMipmapMask, 1, -1, 0, 2) ||
            !DecodePngToTexture(*texture, picture.data(), static_cast<uint32_t>(picture.size()), false, kTexFormatRGBA32, temporary))
        {
            errors.push_back(where + "the picture " + full + " does not decode as PNG");
            return nullptr;
        }
        texture->RebuildMipMap();
        texture->SetName(described.name.c_str());
        return texture;
    }
    if (described.kind == "sprite")
        return BuildStoredSprite(described, made, where, errors);
    if (described.kind == "atlas")
        return BuildStoredAtlas(described, made, where, errors);
    if (described.kind == "customtexture")
    {
        // Its settings are the stored fields of its line, patched into its bytes.
        Object* texture = MakeStoredObject("CustomRenderTexture");
        if (texture == nullptr)
        {
            errors.push_back(where + "this build has no custom render textures");
            return nullptr;
        }
        texture->SetName(described.name.c_str());
        return texture;
    }
    // A material: the shader of the scene's "shader" line, and the saved values it describes.
    const DescribedStoredAsset* shaderLine = nullptr;
    for (const DescribedStoredAsset& other : scene.storedAssets)
        if (other.kind == "shader" && other.name == described.source)
            shaderLine = &other;
    auto shader = made.find(described.source);
    if (shaderLine == nullptr || shader == made.end())
    {
        errors.push_back(where + "the material's shader \"" + described.source + "\" is not a \"shader\" of this scene");
        return nullptr;
    }
    const BakedAssets::ShaderEntry* entry = g_Baked.Find(shaderLine->source);
    Material* material = static_cast<Material*>(MakeStoredObject("Material"));
    if (material == nullptr || entry == nullptr)
        return nullptr;
    material->SetName(described.name.c_str());
    material->SetShader(static_cast<Shader*>(shader->second));
    bool good = true;
    for (const DescribedMaterialValue& value : described.values)
    {
        const std::string at = source + ":" + std::to_string(value.line) + ": ";
        auto property = entry->properties.find(value.property);
        const std::string kind = property != entry->properties.end() ? property->second : std::string();
        const bool fits = value.kind == "float"   ? kind == "Float" || kind == "Range"
            : value.kind == "color"               ? kind == "Color" || kind == "Vector"
                                                  : kind == "2D" || kind == "3D" || kind == "Cube";
        if (!fits)
        {
            errors.push_back(at + (kind.empty() ? "the shader " + described.source + " has no property " + value.property
                                                : "the property " + value.property + " is a " + kind + " property, not a " + value.kind));
            good = false;
            continue;
        }
        FastPropertyName id;
        id.Init(value.property.c_str());
        OndrelPropertySheet& saved = material->GetSavedProperties();
        if (value.kind == "float")
            saved.m_Floats[id.index] = std::strtof(value.values[0].c_str(), nullptr);
        else if (value.kind == "color")
            saved.m_Colors[id.index] = ColorRGBAf(std::strtof(value.values[0].c_str(), nullptr), std::strtof(value.values[1].c_str(), nullptr),
                std::strtof(value.values[2].c_str(), nullptr), std::strtof(value.values[3].c_str(), nullptr));
        else
        {
            auto texture = made.find(value.values[0]);
            const bool isTexture = texture != made.end() && texture->second->IsDerivedFrom(&ClassType::Texture);
            if (!isTexture)
            {
                errors.push_back(at + "\"" + value.values[0] + "\" is not a \"texture\" of this scene");
                good = false;
                continue;
            }
            saved.m_TexEnvs[id.index].m_Texture = PPtr<Texture>(static_cast<Texture*>(texture->second));
        }
    }
    return good ? material : nullptr;
}

// The script asset of a script component's class (of a script object's, with scriptObject), one
// per class in the file: false with the reason when the assembly is not in the build or has no
// such script class.
MonoScript* ScriptAssetFor(const DescribedComponent& described, std::map<std::string, MonoScript*>& scripts, std::string& error,
    bool scriptObject = false)
{
    const std::string key = described.assembly + ":" + described.className;
    auto found = scripts.find(key);
    if (found != scripts.end())
        return found->second;
    MonoManager* manager = GetMonoManagerPtr();
    bool listed = false;
    for (const core::string& name : manager != nullptr ? manager->GetAssemblyNames() : std::vector<core::string>())
        listed = listed || described.assembly == name.c_str();
    if (!listed)
    {
        error = "the script assembly " + described.assembly + " is not one of this build";
        return nullptr;
    }
    const size_t dot = described.className.rfind('.');
    const std::string nameSpace = dot == std::string::npos ? std::string() : described.className.substr(0, dot);
    const std::string className = dot == std::string::npos ? described.className : described.className.substr(dot + 1);
    MonoScript* script = static_cast<MonoScript*>(MakeStoredObject("MonoScript"));
    if (script == nullptr)
    {
        error = "this build has no script assets";
        return nullptr;
    }
    script->SetName(className.c_str());
    script->Init(core::string(), className.c_str(), nameSpace.c_str(), described.assembly.c_str(), false);
    script->RebuildBinding();
    if (script->GetClass() == nullptr)
    {
        error = "the assembly " + described.assembly + " has no class " + described.className;
        return nullptr;
    }
    if (scriptObject && script->GetScriptType() != kScriptKindScriptableObject)
    {
        error = "the class " + described.className + " is not a script object (it does not derive from ScriptableObject, or is abstract or generic)";
        return nullptr;
    }
    if (!scriptObject && script->GetScriptType() != kScriptKindMonoBehaviour)
    {
        error = "the class " + described.className + " is not a script component (it does not derive from MonoBehaviour, or is abstract or generic)";
        return nullptr;
    }
    scripts[key] = script;
    return script;
}

// The muscle clip animators play for a generic clip: its position and scale curves as streamed
// Hermite curves (three per curve, the keys' slopes their tangents) on transform bindings of the
// curves' paths, looping over the last key's time (the store closes a second later). False with a
// message for an Euler curve or a clip without keys.
bool BuildGenericMuscleClip(AnimationClip& clip, const DescribedClip& described, const std::string& source, std::vector<std::string>& errors)
{
    const std::string where = source + ":" + std::to_string(described.line) + ": ";
    std::vector<std::vector<ClipFileWriter::HermiteKey>> curves;
    float endTime = 0.0f;
    const auto add = [&](const AnimationClip::Vector3Curves& source3, uint32_t attribute) {
        for (const Vector3Curve& curve : source3)
        {
            GenericBinding binding;
            const std::string path(curve.path.c_str());
            binding.path = path.empty() ? 0u : ComputeCRC32(path.data(), path.size());
            binding.attribute = attribute;
            binding.typeID = ClassType::Transform.persistentTypeID;
            clip.GetBindingConstant().genericBindings.push_back(binding);
            for (int axis = 0; axis < 3; ++axis)
            {
                std::vector<ClipFileWriter::HermiteKey> keys;
                for (const KeyframeTpl<Vector3f>& key : curve.curve.GetKeys())
                {
                    keys.push_back({key.time, key.value[axis], key.outSlope[axis]});
                    endTime = std::max(endTime, key.time);
                }
                curves.push_back(keys);
            }
        }
    };
    if (!clip.GetEulerCurves().empty())
    {
        errors.push_back(where + "a generic clip takes position and scale keys only");
        return false;
    }
    add(clip.GetPositionCurves(), 1);
    add(clip.GetScaleCurves(), 3);
    if (curves.empty() || endTime <= 0.0f)
    {
        errors.push_back(where + "a generic clip needs keys over a time longer than 0");
        return false;
    }
    quorrel::ClipMuscleConstant* muscle = ClipFileWriter::AddMuscleClip(clip, 0.0f, endTime, ClipFileWriter::BuildStreamWords(curves, endTime + 1.0f),
                                                                       static_cast<UInt32>(curves.size()), {}, 0, 0.0f, 0.0f, {});
    muscle->m_LoopTime = true;
    return true;
}

// The muscle clip of a clip's humanoid poses: a streamed curve per muscle the poses name, keyed
// at every pose (0 where a pose leaves the muscle out) with flat tangents, so that each pose is
// sampled exactly at its time; the muscles' built-in channels point at their curves, the start
// and stop values are the first and last pose's, and the clip loops over its last pose's time.
// False with a message for a generic clip or poses that span no time.
bool BuildHumanMuscleClip(AnimationClip& clip, const DescribedClip& described, const std::string& source, std::vector<std::string>& errors)
{
    const std::string where = source + ":" + std::to_string(described.line) + ": ";
    if (described.generic)
    {
        errors.push_back(where + "a clip is generic or has humanoid poses, not both");
        return false;
    }
    const float endTime = described.poses.back().time;
    if (!(endTime > 0.0f))
    {
        errors.push_back(where + "a humanoid clip needs poses over a time longer than 0");
        return false;
    }
    std::vector<int> muscles; // in the order the poses first name them
    for (const DescribedMusclePose& pose : described.poses)
        for (const std::pair<int, float>& named : pose.muscles)
            if (std::find(muscles.begin(), muscles.end(), named.first) == muscles.end())
                muscles.push_back(named.first);
    std::vector<std::vector<ClipFileWriter::HermiteKey>> curves(muscles.size());
    for (const DescribedMusclePose& pose : described.poses)
        for (size_t c = 0; c < muscles.size(); ++c)
        {
            float value = 0.0f;
            for (const std::pair<int, float>& named : pose.muscles)
                if (named.first == muscles[c])
                    value = named.second;
            curves[c].push_back({pose.time, value, 0.0f});
        }
    quorrel::ClipMuscleConstant* muscle = ClipFileWriter::AddMuscleClip(clip, 0.0f, endTime, ClipFileWriter::BuildStreamWords(curves, endTime + 1.0f),
                                                                       static_cast<UInt32>(curves.size()), {}, 0, 0.0f, 0.0f, {});
    muscle->m_LoopTime = true;
    constexpr int kWriterFirstMuscleChannel = 42; // the built-in channel of "Spine Front-Back"
    std::vector<quorrel::ValueDelta> deltas(curves.size());
    for (size_t c = 0; c < curves.size(); ++c)
    {
        muscle->m_IndexArray[kWriterFirstMuscleChannel + muscles[c]] = static_cast<SInt32>(c);
        deltas[c].m_Start = curves[c].front().value;
        deltas[c].m_Stop = curves[c].back().value;
    }
    muscle->m_ValueArrayDelta.Set(ClipFileWriter::CopyIntoBlob(clip, deltas));
    muscle->m_ValueArrayDeltaCount = static_cast<UInt32>(deltas.size());
    return true;
}

// A clip asset with one float curve per (path, attribute, class) of its keys; null with a message
// per bad key.
AnimationClip* BuildClip(const DescribedClip& described, const std::string& source, std::vector<std::string>& errors)
{
    AnimationClip* clip = static_cast<AnimationClip*>(MakeStoredObject("AnimationClip"));
    if (clip == nullptr)
    {
        errors.push_back(source + ":" + std::to_string(described.line) + ": this build has no animation clips");
        return nullptr;
    }
    clip->SetName(described.name.c_str());
    bool good = true;
    for (const DescribedClipKey& key : described.keys)
    {
        const std::string where = source + ":" + std::to_string(key.line) + ": ";
        const TypeRecord* type = GetTypeManager()->FindTypeByName(key.className.c_str());
        if (type == nullptr)
        {
            errors.push_back(where + "\"" + key.className + "\" is not a class of this build");
            good = false;
            continue;
        }
        AnimationClip::FloatCurves& curves = clip->GetFloatCurves();
        FloatCurve* curve = nullptr;
        for (FloatCurve& existing : curves)
            if (existing.path == key.path.c_str() && existing.attribute == key.attribute.c_str() && existing.classID.type == type)
                curve = &existing;
        if (curve == nullptr)
        {
            curves.emplace_back();
            curve = &curves.back();
            curve->path = key.path.c_str();
            curve->attribute = key.attribute.c_str();
            curve->classID.type = type;
        }
        if (curve->curve.AddKey(AnimationCurve::Key(key.time, key.value)) < 0)
        {
            char time[32];
            std::snprintf(time, sizeof(time), "%g", key.time);
            errors.push_back(where + "the curve already has a key at time " + time);
            good = false;
        }
    }
    for (const DescribedVectorKey& key : described.vectorKeys)
    {
        AnimationClip::Vector3Curves& curves =
            key.channel == "position" ? clip->GetPositionCurves() : (key.channel == "euler" ? clip->GetEulerCurves() : clip->GetScaleCurves());
        Vector3Curve* curve = nullptr;
        for (Vector3Curve& existing : curves)
            if (existing.path == key.path.c_str())
                curve = &existing;
        if (curve == nullptr)
        {
            curves.emplace_back();
            curve = &curves.back();
            curve->path = key.path.c_str();
        }
        KeyframeTpl<Vector3f> keyframe(key.time, Vector3f(key.value[0], key.value[1], key.value[2]));
        keyframe.inSlope = keyframe.outSlope = Vector3f(key.slope[0], key.slope[1], key.slope[2]);
        if (curve->curve.AddKey(keyframe) < 0)
        {
            char time[32];
            std::snprintf(time, sizeof(time), "%g", key.time);
            errors.push_back(source + ":" + std::to_string(key.line) + ": the " + key.channel + " curve of \"" + key.path + "\" already has a key at time " + time);
            good = false;
        }
    }
    if (!described.events.empty())
    {
        std::vector<AnimationEvent> events(described.events.size());
        for (size_t i = 0; i < events.size(); ++i)
        {
            events[i].time = described.events[i].time;
            events[i].functionName = described.events[i].function.c_str();
            events[i].data = described.events[i].text.c_str();
        }
        clip->SetEvents(events.data(), events.size());
    }
    clip->SetLegacy(described.legacy);
    clip->SetWrapMode(described.wrapMode);
    if (good && described.generic)
        good = BuildGenericMuscleClip(*clip, described, source, errors);
    if (good && !described.poses.empty())
        good = BuildHumanMuscleClip(*clip, described, source, errors);
    return good ? clip : nullptr;
}

// A two-state animator controller: one layer, one state machine whose states each play their
// clip (a tree of one leaf; no motion without clips), the first going to the second while the
// boolean parameter is set and back while it is not, without exit time and with a fixed fade.
// State and parameter ids are the CRC-32 of their names, which the controller keeps.
AnimatorController* BuildController(const DescribedController& described, const std::map<std::string, AnimationClip*>& clips, const std::string& source,
    std::vector<std::string>& errors)
{
    using namespace quorrel;
    const std::string where = source + ":" + std::to_string(described.line) + ": ";
    std::vector<AnimationClip*> played;
    for (const std::string& name : described.clips)
    {
        const auto found = clips.find(name);
        if (found == clips.end())
        {
            errors.push_back(where + "the controller's clip \"" + name + "\" is no clip of this scene");
            return nullptr;
        }
        played.push_back(found->second);
    }
    AnimatorController* controller = static_cast<AnimatorController*>(MakeStoredObject("AnimatorController"));
    if (controller == nullptr)
    {
        errors.push_back(where + "this build has no animator controllers");
        return nullptr;
    }
    controller->SetName(described.name.c_str());
    auto id = [](const std::string& name) { return ComputeCRC32(name.data(), name.size()); };
    memory::ChainedAllocator arena(kMemAnimation);
    const UInt32 parameter = id(described.parameter);
    StateMachineConstant* machine = AllocateBlobRecord<StateMachineConstant>(&arena);
    machine->m_MotionSetCount = 1;
    machine->m_StateConstantCount = 2;
    machine->m_StateConstantArray.Set(AllocateBlobElements<OffsetPtr<StateConstant>>(&arena, 2));
    for (UInt32 s = 0; s < 2; ++s)
    {
        StateConstant* state = AllocateBlobRecord<StateConstant>(&arena);
        state->m_NameID = id(described.states[s]);
        state->m_PathID = state->m_NameID;
        state->m_FullPathID = state->m_NameID;
        state->m_Loop = true;
        if (!played.empty())
        {
            BlendTreeNodeConstant* leaf = AllocateBlobRecord<BlendTreeNodeConstant>(&arena);
            leaf->m_ClipID = s;
            leaf->m_Duration = 1.0f;
            BlendTreeConstant* tree = AllocateBlobRecord<BlendTreeConstant>(&arena);
            tree->m_NodeCount = 1;
            tree->m_NodeArray.Set(AllocateBlobElements<OffsetPtr<BlendTreeNodeConstant>>(&arena, 1));
            tree->m_NodeArray[0].Set(leaf);
            state->m_BlendTreeCount = 1;
            state->m_BlendTreeConstantArray.Set(AllocateBlobElements<OffsetPtr<BlendTreeConstant>>(&arena, 1));
            state->m_BlendTreeConstantArray[0].Set(tree);
            state->m_BlendTreeConstantIndexCount = 1;
            state->m_BlendTreeConstantIndexArray.Set(AllocateBlobElements<SInt32>(&arena, 1)); // tree 0
        }
        ConditionConstant* condition = AllocateBlobRecord<ConditionConstant>(&arena);
        condition->m_ConditionMode = s == 0 ? kConditionIf : kConditionIfNot;
        condition->m_EventID = parameter;
        TransitionConstant* transition = AllocateBlobRecord<TransitionConstant>(&arena);
        transition->m_ConditionConstantCount = 1;
        transition->m_ConditionConstantArray.Set(AllocateBlobElements<OffsetPtr<ConditionConstant>>(&arena, 1));
        transition->m_ConditionConstantArray[0].Set(condition);
        transition->m_DestinationState = 1 - s;
        transition->m_TransitionDuration = described.seconds;
        transition->m_HasFixedDuration = true;
        state->m_TransitionConstantCount = 1;
        state->m_TransitionConstantArray.Set(AllocateBlobElements<OffsetPtr<TransitionConstant>>(&arena, 1));
        state->m_TransitionConstantArray[0].Set(transition);
        machine->m_StateConstantArray[s].Set(state);
    }
    LayerConstant* layer = AllocateBlobRecord<LayerConstant>(&arena);
    layer->m_DefaultWeight = 1.0f;
    layer->m_BodyMask = FullHumanPoseMask(); // the whole body: a humanoid's muscles, goals and root pass the layer
    ControllerConstant* constant = AllocateBlobRecord<ControllerConstant>(&arena);
    constant->m_LayerCount = 1;
    constant->m_LayerArray.Set(AllocateBlobElements<OffsetPtr<LayerConstant>>(&arena, 1));
    constant->m_LayerArray[0].Set(layer);
    constant->m_StateMachineCount = 1;
    constant->m_StateMachineArray.Set(AllocateBlobElements<OffsetPtr<StateMachineConstant>>(&arena, 1));
    constant->m_StateMachineArray[0].Set(machine);
    ValueArrayConstant* values = AllocateBlobRecord<ValueArrayConstant>(&arena);
    values->m_ValueCount = 1;
    values->m_ValueArray.Set(AllocateBlobElements<ValueConstant>(&arena, 1));
    values->m_ValueArray[0] = {parameter, kBoolType, 0};
    constant->m_Values.Set(values);
    ValueArray* defaults = AllocateBlobRecord<ValueArray>(&arena);
    defaults->m_BoolCount = 1;
    defaults->m_BoolValues.Set(AllocateBlobElements<bool>(&arena, 1));
    constant->m_DefaultValues.Set(defaults);
    if (!controller->SetControllerConstant(*constant))
    {
        errors.push_back(where + "the controller's constant was refused");
        return nullptr;
    }
    for (const std::string& name : {described.states[0], described.states[1], described.parameter})
        controller->AddName(id(name), name.c_str());
    for (AnimationClip* clip : played)
        controller->GetClipReferences().push_back(PPtr<AnimationClip>(clip));
    return controller;
}

// The humanoid description of an avatar with bones: its human skeleton has the avatar skeleton's
// nodes and ids, and an axes record for each mapped bone's node; its reference pose is the
// avatar's. Null with a message for an object outside the avatar, the root as a bone or no Hips.
quorrel::Human* BuildHuman(const DescribedAvatar& described, const std::vector<const DescribedObject*>& nodes,
                           const quorrel::Skeleton& avatarSkeleton, const quorrel::SkeletonPose& avatarPose, const std::string& source,
                           std::vector<std::string>& errors, quorrel::memory::ChainedAllocator& arena)
{
    const UInt32 count = avatarSkeleton.m_NodeCount;
    std::vector<int> nodeOf;
    bool hips = false;
    for (const DescribedHumanBone& bone : described.bones)
    {
        const std::string where = source + ":" + std::to_string(bone.line) + ": ";
        int node = -1;
        for (UInt32 i = 0; i < count; ++i)
            if (nodes[i]->name == bone.object)
                node = static_cast<int>(i);
        if (node < 0)
        {
            errors.push_back(where + "the bone's object \"" + bone.object + "\" is not below the avatar's root \"" + described.root + "\"");
            return nullptr;
        }
        if (node == 0)
        {
            errors.push_back(where + "the avatar's root places the body; a bone maps an object below it");
            return nullptr;
        }
        nodeOf.push_back(node);
        hips = hips || bone.bone == quorrel::kHips;
    }
    if (!hips)
    {
        errors.push_back(source + ":" + std::to_string(described.line) + ": a humanoid avatar maps the bone Hips");
        return nullptr;
    }
    const UInt32 axesCount = static_cast<UInt32>(described.bones.size());
    quorrel::Skeleton* skeleton = quorrel::CreateSkeleton(count, axesCount, arena);
    quorrel::SkeletonPose* reference = quorrel::CreateSkeletonPose(*skeleton, arena);
    for (UInt32 i = 0; i < count; ++i)
    {
        skeleton->m_Node[i].m_ParentId = avatarSkeleton.m_Node[i].m_ParentId;
        skeleton->m_Node[i].m_AxesId = -1;
        skeleton->m_ID[i] = avatarSkeleton.m_ID[i];
        reference->m_X[i] = avatarPose.m_X[i];
    }
    quorrel::Human* human = quorrel::AllocateBlobRecord<quorrel::Human>(&arena);
    constexpr float kDegrees = 3.14159265358979f / 180.0f;
    for (UInt32 a = 0; a < axesCount; ++a)
    {
        const DescribedHumanBone& bone = described.bones[a];
        const int node = nodeOf[a];
        skeleton->m_Node[node].m_AxesId = static_cast<SInt32>(a);
        human->m_HumanBoneIndex[bone.bone] = node;
        quorrel::Axes& axes = skeleton->m_AxesArray[a];
        axes.m_PreQ = quorrel::float4{bone.pre[0], bone.pre[1], bone.pre[2], bone.pre[3]};
        axes.m_PostQ = quorrel::float4{bone.post[0], bone.post[1], bone.post[2], bone.post[3]};
        axes.m_Sgn = quorrel::float3{bone.sign[0], bone.sign[1], bone.sign[2], 1.0f};
        axes.m_Limit.m_Min = quorrel::float3{bone.min[0] * kDegrees, bone.min[1] * kDegrees, bone.min[2] * kDegrees, 0.0f};
        axes.m_Limit.m_Max = quorrel::float3{bone.max[0] * kDegrees, bone.max[1] * kDegrees, bone.max[2] * kDegrees, 0.0f};
        axes.m_Type = bone.type;
        // The joint's length: its first child's distance.
        axes.m_Length = 0.0f;
        for (UInt32 i = 0; i < count; ++i)
            if (skeleton->m_Node[i].m_ParentId == node)
            {
                const quorrel::float3& t = avatarPose.m_X[i].t;
                axes.m_Length = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
                break;
            }
    }
    human->m_Skeleton.Set(skeleton);
    human->m_SkeletonPose.Set(reference);
    return human;
}

// An avatar whose skeleton is the described root object and every object under it, in the order
// the description names them (a parent always before its children): node ids and names are the
// CRC-32 and the text of each node's path below the root ("" for the root), the poses the
// objects' local transforms. Null with a message when the root is no object of the scene.
Avatar* BuildAvatar(const DescribedScene& scene, const DescribedAvatar& described, const std::string& source, std::vector<std::string>& errors)
{
    const std::string where = source + ":" + std::to_string(described.line) + ": ";
    std::vector<const DescribedObject*> nodes;
    std::vector<int> parents;
    std::vector<std::string> paths;
    std::map<std::string, int> indices;
    for (const DescribedObject& object : scene.objects)
    {
        const bool root = nodes.empty() && object.name == described.root;
        const auto parent = indices.find(object.parent);
        if (!root && (nodes.empty() || object.parent.empty() || parent == indices.end()))
            continue;
        indices[object.name] = static_cast<int>(nodes.size());
        parents.push_back(root ? -1 : parent->second);
        paths.push_back(root ? std::string() : (paths[parent->second].empty() ? object.name : paths[parent->second] + "/" + object.name));
        nodes.push_back(&object);
    }
    if (nodes.empty())
    {
        errors.push_back(where + "the avatar's root \"" + described.root + "\" is no object of this scene");
        return nullptr;
    }
    Avatar* avatar = static_cast<Avatar*>(MakeStoredObject("Avatar"));
    if (avatar == nullptr)
    {
        errors.push_back(where + "this build has no avatars");
        return nullptr;
    }
    avatar->SetName(described.name.c_str());
    quorrel::memory::ChainedAllocator arena(kMemAnimation);
    const UInt32 count = static_cast<UInt32>(nodes.size());
    quorrel::AvatarConstant* constant = quorrel::AllocateBlobRecord<quorrel::AvatarConstant>(&arena);
    quorrel::Skeleton* skeleton = quorrel::CreateSkeleton(count, 0, arena);
    quorrel::SkeletonPose* pose = quorrel::CreateSkeletonPose(*skeleton, arena);
    quorrel::SkeletonPose* defaultPose = quorrel::CreateSkeletonPose(*skeleton, arena);
    constant->m_SkeletonNameIDArray.Set(quorrel::AllocateBlobElements<UInt32>(&arena, count));
    constant->m_SkeletonNameIDCount = count;
    for (UInt32 i = 0; i < count; ++i)
    {
        const DescribedObject& object = *nodes[i];
        skeleton->m_Node[i].m_ParentId = parents[i];
        skeleton->m_ID[i] = ComputeCRC32(paths[i].data(), paths[i].size());
        constant->m_SkeletonNameIDArray[i] = ComputeCRC32(object.name.data(), object.name.size());
        quorrel::xform& x = pose->m_X[i];
        x.t = quorrel::float3{object.position[0], object.position[1], object.position[2], 0.0f};
        x.q = quorrel::float4{object.rotation[0], object.rotation[1], object.rotation[2], object.rotation[3]};
        x.s = quorrel::float3{object.scale[0], object.scale[1], object.scale[2], 1.0f};
        defaultPose->m_X[i] = x;
        avatar->AddName(skeleton->m_ID[i], paths[i].c_str());
    }
    if (!described.bones.empty())
    {
        quorrel::Human* human = BuildHuman(described, nodes, *skeleton, *pose, source, errors, arena);
        if (human == nullptr)
            return nullptr;
        quorrel::AvatarConstant* humanoid = quorrel::CreateAvatarConstant(skeleton, pose, defaultPose, human, nullptr, -1, quorrel::xform(), arena);
        humanoid->m_SkeletonNameIDArray = constant->m_SkeletonNameIDArray;
        humanoid->m_SkeletonNameIDCount = count;
        constant = humanoid;
    }
    constant->m_AvatarSkeleton.Set(skeleton);
    constant->m_AvatarSkeletonPose.Set(pose);
    constant->m_DefaultPose.Set(defaultPose);
    if (!avatar->SetAvatarConstant(*constant))
    {
        errors.push_back(where + "the avatar's skeleton was refused");
        return nullptr;
    }
    return avatar;
}

// A 16-bit mono WAV of a sine tone at half amplitude.
Bytes ToneWav(const DescribedAudioClip& described)
{
    const uint32_t frames = static_cast<uint32_t>(std::lround(static_cast<double>(described.seconds) * described.rate));
    const uint32_t dataBytes = frames * 2;
    Bytes wav;
    auto text = [&](const char* four) { wav.insert(wav.end(), four, four + 4); };
    auto number = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wav.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    text("RIFF");
    number(36 + dataBytes, 4);
    text("WAVE");
    text("fmt ");
    number(16, 4);
    number(1, 2); // PCM
    number(1, 2); // mono
    number(static_cast<uint32_t>(described.rate), 4);
    number(static_cast<uint32_t>(described.rate) * 2, 4);
    number(2, 2);
    number(16, 2);
    text("data");
    number(dataBytes, 4);
    for (uint32_t i = 0; i < frames; ++i)
    {
        const double value = 0.5 * std::sin(2.0 * M_PI * described.toneHz * static_cast<double>(i) / described.rate);
        number(static_cast<uint32_t>(static_cast<int16_t>(std::lround(value * 32767.0))) & 0xFFFFu, 2);
    }
    return wav;
}

// The scene's audio clips: each an audio clip whose tone lies in the scene's resource file, at an
// offset aligned to 16 bytes.
bool BuildAudioClips(const DescribedScene& scene, const std::string& resourceName, Bytes& resource, StoredFile& file, int64_t& nextPathID,
    std::vector<std::string>& errors)
{
    for (const DescribedAudioClip& described : scene.audioClips)
    {
        AudioClip* clip = static_cast<AudioClip*>(MakeStoredObject("AudioClip"));
        if (clip == nullptr)
        {
            errors.push_back("this build has no audio clips");
            return false;
        }
        const Bytes wav = ToneWav(described);
        resource.resize((resource.size() + 15) & ~size_t(15));
        clip->SetName(described.name.c_str());
        clip->m_Frequency = described.rate;
        clip->m_Channels = 1;
        clip->m_BitsPerSample = 16;
        clip->m_Length = described.seconds;
        clip->m_LoadType = SampleClip::kDecompressOnLoad;
        clip->m_Resource.m_Source = resourceName.c_str();
        clip->m_Resource.m_Offset = resource.size();
        clip->m_Resource.m_Size = wav.size();
        resource.insert(resource.end(), wav.begin(), wav.end());
        file.Add(*clip, nextPathID++, nullptr, described.name); // an audio source's field names it
    }
    return true;
}

// One scene's file: the script assets first (a script component's read needs its class bound),
// then each object with its transform and components, then the clips (the audio clips' tones go
// into `resource`, the file named `resourceName` beside the scene's).
// The resources of every scene, stored together in one file.
struct ResourceFile
{
    StoredFile file;
    std::map<std::string, MonoScript*> scripts;
    int64_t nextPathID = 1;
    std::vector<ResourceRoot> roots;
};

// The number of a tag name the tag manager registers by itself ("Untagged" is 0); false for any
// other name.
bool FindBuiltinTag(const std::string& name, uint32_t& tag)
{
    static TagManager* tags = [] {
        TagManager* made = static_cast<TagManager*>(MakeStoredObject("TagManager"));
        if (made != nullptr)
            made->Reset();
        return made;
    }();
    if (tags == nullptr)
        return false;
    const auto& known = tags->GetStringToTag();
    const auto found = known.find(core::string(name.c_str()));
    if (found == known.end())
        return false;
    tag = found->second;
    return true;
}

// The layer names the player's tag manager will hold: its built-in layers, then the user layers
// (8 to 31) the description names with "set TagManager layers".
std::vector<std::string> DescribedLayerNames(const DataFolderDescription& description)
{
    std::vector<std::string> names(TagManager::kLayerCount);
    if (TagManager* tags = static_cast<TagManager*>(MakeStoredObject("TagManager")))
    {
        tags->Reset();
        for (int i = 0; i < TagManager::kLayerCount; ++i)
            names[static_cast<size_t>(i)] = tags->LayerToString(i).c_str();
    }
    for (const DescribedSetting& setting : description.settings)
        if (setting.managerClass == "TagManager" && setting.field.path == "layers")
            for (size_t i = static_cast<size_t>(TagManager::kFirstUserLayer); i < setting.field.values.size() && i < names.size(); ++i)
                names[i] = setting.field.values[i];
    return names;
}

// The layer a "layer" statement names: a number 0 to 31, or a name among `layerNames`; false for
// anything else, which would load as some other layer.
bool FindDescribedLayer(const std::string& written, const std::vector<std::string>& layerNames, uint32_t& layer)
{
    if (!written.empty() && written.size() <= 2 && std::all_of(written.begin(), written.end(), [](char c) { return c >= '0' && c <= '9'; }))
    {
        layer = static_cast<uint32_t>(std::stoul(written));
        return layer < static_cast<uint32_t>(TagManager::kLayerCount);
    }
    for (size_t i = 0; i < layerNames.size(); ++i)
        if (!layerNames[i].empty() && layerNames[i] == written)
        {
            layer = static_cast<uint32_t>(i);
            return true;
        }
    return false;
}

bool BuildScene(const DescribedScene& scene, const std::string& source, Bytes& level, const std::string& resourceName, Bytes& resource,
    ResourceFile& resources, const std::vector<std::string>& layerNames, std::vector<std::string>& errors)
{
    StoredFile file;
    std::map<std::string, Transform*> transforms;
    std::map<std::string, MonoScript*> scripts;
    int64_t nextPathID = 1;
    // A resource root and what is below it go to the resources, with the script assets they use;
    // rootOf names the resource an object belongs to.
    std::map<std::string, bool> inResources;
    std::map<std::string, std::string> rootOf;
    for (const DescribedObject& described : scene.objects)
    {
        inResources[described.name] = !described.resourcePath.empty() || (!described.parent.empty() && inResources[described.parent]);
        if (!described.resourcePath.empty())
            rootOf[described.name] = described.name;
        else if (inResources[described.name])
            rootOf[described.name] = rootOf[described.parent];
    }
    std::map<std::string, size_t> rootIndex; // a root's object name -> its entry in resources.roots
    for (const DescribedObject& described : scene.objects)
        for (const DescribedComponent& component : described.components)
            if (component.IsScript())
            {
                const bool toResources = inResources[described.name];
                std::map<std::string, MonoScript*>& known = toResources ? resources.scripts : scripts;
                std::string error;
                const size_t before = known.size();
                MonoScript* script = ScriptAssetFor(component, known, error);
                if (script == nullptr)
                    errors.push_back(source + ":" + std::to_string(component.line) + ": " + error);
                else if (known.size() != before)
                {
                    if (toResources)
                        resources.file.Add(*script, resources.nextPathID++);
                    else
                        file.Add(*script, nextPathID++);
                }
            }
    if (!errors.empty())
        return false;
    // The stored assets, named for the components' reference fields; shaders before the
    // materials that use them, textures before the sprites and materials that sample them, sprites
    // before the atlases that pack them, materials before the custom textures they update.
    std::map<std::string, Object*> assets;
    for (const char* kind : {"shader", "texture", "sprite", "atlas", "mesh", "skinnedmesh", "material", "customtexture"})
        for (const DescribedStoredAsset& described : scene.storedAssets)
        {
            if (described.kind != kind)
                continue;
            Bytes bytes;
            Object* asset = BuildStoredAsset(described, scene, assets, source, bytes, errors);
            if (asset == nullptr)
                continue;
            assets[described.name] = asset;
            if (bytes.empty())
                file.Add(*asset, nextPathID++, described.fields.empty() ? nullptr : &described.fields, described.name);
            else
                file.AddStored(*asset, nextPathID++, std::move(bytes), described.name);
        }
    for (const DescribedObject& described : scene.objects)
        if (assets.find(described.name) != assets.end())
            errors.push_back(source + ": \"" + described.name + "\" names both an object and a stored asset of the scene " + scene.path);
    if (!errors.empty())
        return false;
    for (const DescribedObject& described : scene.objects)
    {
        const bool toResources = inResources[described.name];
        StoredFile& target = toResources ? resources.file : file;
        int64_t& nextID = toResources ? resources.nextPathID : nextPathID;
        // "component RectTransform" makes the object's transform a rect transform (UI objects).
        const DescribedComponent* rectTransform = nullptr;
        for (const DescribedComponent& component : described.components)
            if (!component.IsScript() && component.className == "RectTransform")
                rectTransform = &component;
        GameObject* gameObject = static_cast<GameObject*>(MakeStoredObject("GameObject"));
        Transform* transform = static_cast<Transform*>(MakeStoredObject(rectTransform != nullptr ? "RectTransform" : "Transform"));
        if (gameObject == nullptr || transform == nullptr)
        {
            errors.push_back(source + ": this build has no game objects or transforms");
            return false;
        }
        gameObject->SetName(described.name.c_str());
        gameObject->SetSelfActiveInternal(described.active);
        if (!described.tag.empty())
        {
            // The player's tag manager knows the built-in tags; a name it does not know would
            // load as some other tag or none.
            uint32_t tag = 0;
            if (!FindBuiltinTag(described.tag, tag))
            {
                errors.push_back(source + ":" + std::to_string(described.tagLine) + ": \"" + described.tag + "\" is not a tag the tag manager knows");
                return false;
            }
            gameObject->SetTagInternal(static_cast<uint16_t>(tag));
        }
        if (!described.layer.empty())
        {
            uint32_t layer = 0;
            if (!FindDescribedLayer(described.layer, layerNames, layer))
            {
                errors.push_back(source + ":" + std::to_string(described.layerLine) + ": \"" + described.layer +
                    "\" is neither a layer number from 0 to 31 nor a layer the tag manager knows");
                return false;
            }
            gameObject->SetLayer(layer);
        }
        const Vector3f position(described.position[0], described.position[1], described.position[2]);
        const Quaternionf rotation(described.rotation[0], described.rotation[1], described.rotation[2], described.rotation[3]);
        const Vector3f scale(described.scale[0], described.scale[1], described.scale[2]);
        transform->SetSerializedLocalValues(position, rotation, scale);
        gameObject->AddComponentInternalNoAwake(transform);
        if (!described.parent.empty())
        {
            Transform* parent = transforms[described.parent];
            transform->SetParentInternal(parent);
            parent->GetChildrenInternal().push_back(transform);
        }
        transforms[described.name] = transform;
        if (!described.resourcePath.empty())
        {
            rootIndex[described.name] = resources.roots.size();
            resources.roots.push_back({described.resourcePath, gameObject->GetInstanceID(), nextID, {}});
        }
        // What loading the resource loads too: recorded for each object added below.
        auto member = [&](Object& object) {
            if (toResources)
                resources.roots[rootIndex[rootOf[described.name]]].members.push_back({object.GetInstanceID(), resources.file.PathIDOf(object.GetInstanceID())});
        };
        target.Add(*gameObject, nextID++, nullptr, described.name);
        if (described.resourcePath.empty())
            member(*gameObject); // a root is the resource itself
        // Components are named "<object>:<class>" for the references of fields (a script by its
        // class with its namespace); the first of a class on an object holds the name.
        target.Add(*transform, nextID++, rectTransform != nullptr ? &rectTransform->fields : nullptr,
            described.name + (rectTransform != nullptr ? ":RectTransform" : ":Transform"));
        member(*transform);
        for (const DescribedComponent& component : described.components)
        {
            if (&component == rectTransform)
                continue;
            Object* made = nullptr;
            if (component.IsScript())
            {
                MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(MakeStoredObject("MonoBehaviour"));
                if (behaviour != nullptr)
                {
                    MonoScript* script = (toResources ? resources.scripts : scripts)[component.assembly + ":" + component.className];
                    gameObject->AddComponentInternalNoAwake(behaviour);
                    behaviour->SetScript(script->GetInstanceID());
                    member(*script);
                }
                made = behaviour;
            }
            else
            {
                const TypeRecord* type = GetTypeManager()->FindTypeByName(component.className.c_str());
                made = type != nullptr && type->IsDerivedFrom(&ClassType::Component) && type != &ClassType::Transform && !type->isAbstract
                    ? MakeStoredObject(component.className.c_str())
                    : nullptr;
                if (made != nullptr)
                    gameObject->AddComponentInternalNoAwake(static_cast<Component*>(made));
            }
            if (made == nullptr)
            {
                errors.push_back(source + ":" + std::to_string(component.line) + ": \"" + component.className + "\" is not a component class of this build");
                continue;
            }
            target.Add(*made, nextID++, &component.fields, described.name + ":" + component.className);
            member(*made);
        }
    }
    // The scene's settings managers: the loader takes a stored one in place of its default.
    for (const DescribedComponent& described : scene.managers)
    {
        const TypeRecord* type = GetTypeManager()->FindTypeByName(described.className.c_str());
        Object* manager = type != nullptr && type->IsDerivedFrom(&ClassType::LevelGameManager) && !type->isAbstract
            ? MakeStoredObject(described.className.c_str())
            : nullptr;
        if (manager == nullptr)
        {
            errors.push_back(source + ":" + std::to_string(described.line) + ": \"" + described.className + "\" is not a scene settings manager of this build");
            continue;
        }
        manager->Reset();
        file.Add(*manager, nextPathID++, &described.fields, described.className);
    }
    std::map<std::string, AnimationClip*> clips;
    for (const DescribedClip& described : scene.clips)
        if (AnimationClip* clip = BuildClip(described, source, errors))
        {
            file.Add(*clip, nextPathID++, nullptr, described.name); // references name clips as objects
            clips[described.name] = clip;
        }
    for (const DescribedController& described : scene.controllers)
        if (AnimatorController* controller = BuildController(described, clips, source, errors))
            file.Add(*controller, nextPathID++, nullptr, described.name);
    for (const DescribedAvatar& described : scene.avatars)
        if (Avatar* avatar = BuildAvatar(scene, described, source, errors))
            file.Add(*avatar, nextPathID++, nullptr, described.name); // references name avatars as objects
    if (!errors.empty() || !BuildAudioClips(scene, resourceName, resource, file, nextPathID, errors))
        return false;
    return file.Build(level, source, errors);
}

// The described script objects among the resources: each goes into the resources file; their
// classes' script assets go into the global managers' assets file (from `nextScriptPathID` on),
// which the player loads whole at start-up, so that a resource's script is loaded before the
// resource is read. Each script asset's instance id and path id there go into `scriptAssets`.
bool BuildResources(const DataFolderDescription& description, const std::string& source, ResourceFile& resources, StoredFile& scriptsFile,
    int64_t& nextScriptPathID, std::vector<std::pair<int32_t, int64_t>>& scriptAssets, std::vector<std::string>& errors)
{
    std::map<std::string, MonoScript*> scripts;
    for (const DescribedResource& resource : description.resources)
    {
        std::string error;
        const size_t before = scripts.size();
        MonoScript* script = ScriptAssetFor(resource.script, scripts, error, true);
        if (script == nullptr)
            errors.push_back(source + ":" + std::to_string(resource.script.line) + ": " + error);
        else if (scripts.size() != before)
        {
            resources.file.Refer(*script, "globalgamemanagers.assets", nextScriptPathID);
            scriptAssets.push_back({script->GetInstanceID(), nextScriptPathID});
            scriptsFile.Add(*script, nextScriptPathID++);
        }
    }
    if (!errors.empty())
        return false;
    for (const DescribedResource& resource : description.resources)
    {
        MonoBehaviour* object = static_cast<MonoBehaviour*>(MakeStoredObject("MonoBehaviour"));
        if (object == nullptr)
        {
            errors.push_back(source + ": this build has no script objects");
            return false;
        }
        object->SetScript(scripts[resource.script.assembly + ":" + resource.script.className]->GetInstanceID());
        const size_t slash = resource.path.rfind('/');
        object->SetName((slash == std::string::npos ? resource.path : resource.path.substr(slash + 1)).c_str());
        resources.roots.push_back({resource.path, object->GetInstanceID(), resources.nextPathID, {}});
        resources.file.Add(*object, resources.nextPathID++, &resource.script.fields);
    }
    return true;
}

// What the audio kit's decoders make of a sound file: its channels, rate, bits and frames, told
// by its bytes as the player's kit will tell them; false for a file no decoder takes.
bool ReadSoundFormat(const std::string& path, audiokit::DecodedFormat& format)
{
    audiokit::ByteView view;
    if (audiokit::OpenByteView(audiokit::FileCallbacks{}, path.c_str(), 0, 0, &view) != AUDIOKIT_OK)
        return false;
    audiokit::Decoder* decoder = nullptr;
    if (audiokit::OpenDecoder(view, audiokit::DecoderRequest{}, &decoder) != AUDIOKIT_OK || decoder == nullptr)
        return false;
    format = decoder->Format();
    audiokit::DestroyDecoder(decoder);
    return format.frames != 0xFFFFFFFFu && audiokit::ValidChannelsAndRate(format.channels, format.rate);
}

// The resources made from files beside the description: a text asset holding a file's bytes, or
// an audio clip of a WAV or Ogg Vorbis file whose bytes go into `stream` (the file named
// kResourcesStreamName beside the resources), each at an offset aligned to 16 bytes.
bool BuildFileResources(const DataFolderDescription& description, const std::string& source, ResourceFile& resources, Bytes& stream,
    std::vector<std::string>& errors)
{
    const size_t slash = source.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : source.substr(0, slash + 1);
    for (const DescribedFileResource& described : description.fileResources)
    {
        const std::string where = source + ":" + std::to_string(described.line) + ": ";
        const std::string full = folder + described.file;
        Bytes bytes;
        if (!BakedAssets::ReadWholeFile(full, bytes))
        {
            errors.push_back(where + "cannot read the file " + full);
            continue;
        }
        const size_t nameStart = described.path.rfind('/');
        const std::string name = nameStart == std::string::npos ? described.path : described.path.substr(nameStart + 1);
        NamedObject* made = nullptr;
        if (described.kind == "text")
        {
            TextAsset* text = static_cast<TextAsset*>(MakeStoredObject("TextAsset"));
            if (text == nullptr)
            {
                errors.push_back(where + "this build has no text assets");
                return false;
            }
            text->SetScriptText(core::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            made = text;
        }
        else
        {
            audiokit::DecodedFormat format;
            if (!ReadSoundFormat(full, format))
            {
                errors.push_back(where + "the sound file " + full + " does not decode as WAV or Ogg Vorbis");
                continue;
            }
            AudioClip* clip = static_cast<AudioClip*>(MakeStoredObject("AudioClip"));
            if (clip == nullptr)
            {
                errors.push_back(where + "this build has no audio clips");
                return false;
            }
            stream.resize((stream.size() + 15) & ~size_t(15));
            clip->m_Frequency = format.rate;
            clip->m_Channels = format.channels;
            clip->m_BitsPerSample = format.bits > 0 ? format.bits : 16;
            clip->m_Length = static_cast<float>(static_cast<double>(format.frames) / format.rate);
            clip->m_LoadType = SampleClip::kDecompressOnLoad;
            clip->m_CompressionFormat = format.type == AUDIOKIT_SOUND_TYPE_OGGVORBIS ? 1 : 0; // Vorbis or PCM
            clip->m_Resource.m_Source = kResourcesStreamName;
            clip->m_Resource.m_Offset = stream.size();
            clip->m_Resource.m_Size = bytes.size();
            stream.insert(stream.end(), bytes.begin(), bytes.end());
            made = clip;
        }
        made->SetName(name.c_str());
        resources.roots.push_back({described.path, made->GetInstanceID(), resources.nextPathID, {}});
        resources.file.Add(*made, resources.nextPathID++);
    }
    return errors.empty();
}

// The managed runtime for binding the scripts, over a metadata file in a temporary folder that
// lists the build's assemblies; the folder goes when the writer is done.
class WriterScriptRuntime
{
public:
    bool Start()
    {
        char folder[] = "/tmp/OndrelDataFolderWriter.XXXXXX";
        if (mkdtemp(folder) == nullptr)
        {
            std::fprintf(stderr, "OndrelDataFolderWriter: cannot make a temporary folder for the managed runtime\n");
            return false;
        }
        m_Folder = folder;
        std::vector<std::string> names{mr::kCorlibImageName};
        for (const std::string& name : GetBuildScriptAssemblyNames())
            names.push_back(name);
        if (!mr::WriteMetadataFile(m_Folder + "/" + mr::kMetadataFolderName + "/" + mr::kMetadataFileName, names))
            return false;
        Scripting::SetMainThreadForScripting();
        const char* arguments[] = {""};
        m_Started = Scripting::InitializeRuntime(m_Folder.c_str(), m_Folder.c_str(), 1, arguments);
        if (!m_Started)
            std::fprintf(stderr, "OndrelDataFolderWriter: the managed runtime did not start\n");
        return m_Started;
    }

    ~WriterScriptRuntime()
    {
        if (m_Started)
            Scripting::CleanupRuntime();
        if (!m_Folder.empty())
        {
            std::remove((m_Folder + "/" + mr::kMetadataFolderName + "/" + mr::kMetadataFileName).c_str());
            rmdir((m_Folder + "/" + mr::kMetadataFolderName).c_str());
            rmdir(m_Folder.c_str());
        }
    }

private:
    std::string m_Folder;
    bool m_Started = false;
};

int Usage(const char* problem)
{
    if (problem != nullptr)
        std::fprintf(stderr, "OndrelDataFolderWriter: %s\n", problem);
    std::fprintf(stderr, "usage: OndrelDataFolderWriter --description FILE --bundle DIR [--loose] [--baked DIR]\n");
    return 2;
}

// The asset baker's output of this build: BakedAssets beside the tool's own folder.
std::string DefaultBakedFolder()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return "BakedAssets";
    std::string tool(path, static_cast<size_t>(length));
    tool = tool.substr(0, tool.rfind('/')); // the tool's folder
    return tool.substr(0, tool.rfind('/') + 1) + "BakedAssets";
}

// With the loose layout a packed archive of an earlier run would shadow the files: remove it.
void RemoveStaleArchive(const std::string& data)
{
    std::remove((data + "/data.ondrel3d").c_str());
}
} // namespace

int main(int argc, char** argv)
{
    std::string descriptionPath;
    std::string bundle;
    std::string baked;
    bool loose = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--description" && i + 1 < argc)
            descriptionPath = argv[++i];
        else if (argument == "--bundle" && i + 1 < argc)
            bundle = argv[++i];
        else if (argument == "--loose")
            loose = true;
        else if (argument == "--baked" && i + 1 < argc)
            baked = argv[++i];
        else
            return Usage(("unknown argument " + argument).c_str());
    }
    if (descriptionPath.empty() || bundle.empty())
        return Usage("--description and --bundle are required");
    if (baked.empty())
        baked = DefaultBakedFolder();
    if (!g_Baked.Load(baked))
        return 1;

    std::ifstream in(descriptionPath, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "OndrelDataFolderWriter: cannot read %s\n", descriptionPath.c_str());
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    DataFolderDescription description;
    std::vector<std::string> errors;
    if (!ParseDataFolderDescription(text.str(), descriptionPath, description, errors))
    {
        for (const std::string& error : errors)
            std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (description.scenes.empty())
    {
        std::fprintf(stderr, "OndrelDataFolderWriter: %s describes no scene\n", descriptionPath.c_str());
        return 1;
    }
    // The build lists the described scenes and carries this engine's version, and the script
    // manager lists the build's script assemblies, unless the description says otherwise.
    auto setUnlessDescribed = [&](const char* manager, const char* field, const std::vector<std::string>& values) {
        for (const DescribedSetting& setting : description.settings)
            if (setting.managerClass == manager && setting.field.path == field)
                return;
        description.settings.push_back({manager, {field, values}});
    };
    std::vector<std::string> scenePaths;
    for (const DescribedScene& scene : description.scenes)
        scenePaths.push_back(scene.path);
    const std::vector<std::string> assemblies = GetBuildScriptAssemblyNames();
    setUnlessDescribed("BuildSettings", "scenes", scenePaths);
    setUnlessDescribed("BuildSettings", "m_Version", {ONDREL_VERSION_TEXT});
    setUnlessDescribed("MonoManager", "m_AssemblyNames", assemblies);

    InitializeRuntime();
    std::map<std::string, Bytes> files;
    bool good = false;
    {
        WriterScriptRuntime scriptRuntime;
        if (scriptRuntime.Start())
        {
            InitializeEngine();
            // The scripts bind through a script manager that lists every assembly of the build.
            MonoManager* scriptManager = static_cast<MonoManager*>(MakeStoredObject("MonoManager"));
            std::vector<core::string> names;
            for (const std::string& name : assemblies)
                names.emplace_back(name.c_str());
            scriptManager->SetAssemblyNames(std::move(names));
            scriptManager->AfterLoad(0);

            good = true;
            std::vector<std::string> errors;
            ResourceFile resources;
            const std::vector<std::string> layerNames = DescribedLayerNames(description);
            for (size_t i = 0; i < description.scenes.size(); ++i)
            {
                const std::string level = "level" + std::to_string(i);
                Bytes resource;
                good = BuildScene(description.scenes[i], descriptionPath, files[level], level + ".resource", resource, resources, layerNames, errors) && good;
                if (!resource.empty())
                    files[level + ".resource"] = std::move(resource);
                files["sharedassets" + std::to_string(i) + ".assets"] = BuildPreloadOnly();
            }
            // The global managers' assets: the resources' script assets and the shaders found by name.
            StoredFile globalAssets;
            if (Object* preload = MakeStoredObject("PreloadData"))
                globalAssets.Add(*preload, 1);
            int64_t nextGlobalPathID = 2;
            std::vector<std::pair<int32_t, int64_t>> scriptAssets;
            if (good && !description.resources.empty())
                good = BuildResources(description, descriptionPath, resources, globalAssets, nextGlobalPathID, scriptAssets, errors);
            if (good && !description.fileResources.empty())
            {
                Bytes stream;
                good = BuildFileResources(description, descriptionPath, resources, stream, errors);
                if (!stream.empty())
                    files[kResourcesStreamName] = std::move(stream);
            }
            if (good && !resources.roots.empty())
                good = resources.file.Build(files[kResourcesFileName], descriptionPath, errors);
            NamedShaders named;
            good = AddNamedShaders(globalAssets, nextGlobalPathID, named) && good;
            good = globalAssets.Build(files["globalgamemanagers.assets"], descriptionPath, errors) && good;
            for (const std::string& error : errors)
                std::fprintf(stderr, "%s\n", error.c_str());
            // The script assets live in the scenes' files and the global managers' assets (those
            // of the resources, which the manager lists).
            scriptManager->SetScripts({});
            good = BuildGlobalManagers(description, descriptionPath, resources.roots, named, scriptAssets, files["globalgamemanagers"]) && good;
            good = BuildBuiltinResourcesFile(files["ondrel default resources"]) && good;

            for (Object* object : g_MadeObjects)
                DeleteObjectInternal(object);
            g_MadeObjects.clear();
            ReleaseEngine();
        }
    }
    CleanupRuntime();
    if (!good)
        return 1;

    const std::string data = bundle + "/Data";
    std::string boot;
    for (const std::string& line : description.bootLines)
        boot += line + "\n";
    good = WriteWholeFile(data + "/boot.config", Bytes(boot.begin(), boot.end()));
    if (loose)
    {
        RemoveStaleArchive(data);
        for (const auto& [name, bytes] : files)
            good = good && WriteWholeFile(data + "/" + name, bytes);
    }
    else
    {
        std::vector<archivetest::Node> nodes;
        for (const auto& [name, bytes] : files)
        {
            std::remove((data + "/" + name).c_str()); // a loose copy of an earlier run would be read first
            nodes.push_back({name, bytes, 4});
        }
        good = good && WriteWholeFile(data + "/data.ondrel3d", archivetest::WriteArchive(nodes, archivetest::Blocks(2, 128 * 1024)));
    }
    for (const DescribedAsset& asset : description.assets)
    {
        if (asset.name.empty() || asset.name[0] == '/' || asset.name.find("..") != std::string::npos)
        {
            std::fprintf(stderr, "OndrelDataFolderWriter: the asset name \"%s\" leaves the asset folder\n", asset.name.c_str());
            good = false;
            continue;
        }
        good = good && WriteWholeFile(bundle + "/Assets/" + asset.name, Bytes(asset.text.begin(), asset.text.end()));
    }
    if (!good)
        return 1;
    size_t objects = 0;
    for (const DescribedScene& scene : description.scenes)
        objects += scene.objects.size();
    std::printf("OndrelDataFolderWriter: wrote %s (%s, %zu scenes, %zu objects)\n", bundle.c_str(), loose ? "loose files" : "data.ondrel3d",
        description.scenes.size(), objects);
    return 0;
}
