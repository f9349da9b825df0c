// OndrelDataFolderWriter: turns a text description (see DataFolderDescription.h; the demo is
// Tools/OndrelDataFolderWriter/Demo/) into a player bundle: "Data/boot.config", the global
// managers with their preload data, the first scene with its shared assets, packed into
// "Data/data.ondrel3d" (LZ4 blocks) or, with --loose, as files, and the "res:" assets. Every
// stored object is a real engine object written by its own transfer routine with its type tree.
//
//   OndrelDataFolderWriter --description FILE --bundle DIR [--loose]
//
// The managed metadata file ("Data/Managed/Metadata/global-metadata.dat") is written by
// MirrakMetadataWriter into the same bundle.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/PersistentIdentifiers.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/EngineVersion.h"
#include "Tests/Runtime/Serialize/ObjectBytesWriter.h"
#include "Tests/Runtime/Serialize/SerializedFileBuilder.h"
#include "Tests/Runtime/VirtualFileSystem/ArchiveTestWriter.h"
#include "Tools/OndrelDataFolderWriter/DataFolderDescription.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// The objects of the file being written, by instance id: references between them are written
// as local path ids of that file; anything else is written as a null reference.
class FileLocalReferences final : public IPersistentIdentifierConverter
{
public:
    std::map<int32_t, int64_t> pathIDs;

    void InstanceIDToLocalSerializedObjectIdentifier(int32_t instanceID, LocalSerializedObjectIdentifier& identifier) override
    {
        auto found = pathIDs.find(instanceID);
        identifier.localSerializedFileIndex = 0;
        identifier.localIdentifierInFile = found != pathIDs.end() ? found->second : 0;
    }
    int32_t LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier&) override { return 0; }
};

// One serialized file being assembled: its objects, with one type entry per class.
class StoredFile
{
public:
    void Add(Object& object, int64_t pathID)
    {
        m_Objects.push_back({&object, pathID});
        m_References.pathIDs[object.GetInstanceID()] = pathID;
    }

    Bytes Build()
    {
        IPersistentIdentifierConverter* previous = GetPersistentIdentifierConverter();
        SetPersistentIdentifierConverter(&m_References);
        SerializedFileBuilder builder;
        std::map<const TypeRecord*, int32_t> typeIndex;
        for (const auto& [object, pathID] : m_Objects)
        {
            const TypeRecord* type = object->GetType();
            if (typeIndex.find(type) == typeIndex.end())
            {
                m_Trees.emplace_back();
                GenerateTypeTree(*object, m_Trees.back(), 0);
                BuilderType entry;
                entry.classID = type->persistentTypeID;
                entry.tree = &m_Trees.back();
                typeIndex[type] = static_cast<int32_t>(builder.types.size());
                builder.types.push_back(entry);
            }
            BuilderObject stored;
            stored.pathID = pathID;
            stored.bytes = WriteObjectBytes(*object);
            stored.type = typeIndex[type];
            builder.objects.push_back(stored);
        }
        SetPersistentIdentifierConverter(previous);
        return builder.Build();
    }

    static Bytes WriteObjectBytes(Object& object) { return ::WriteObjectBytes(object, kTransferPersistentReferences); }

private:
    std::vector<std::pair<Object*, int64_t>> m_Objects;
    FileLocalReferences m_References;
    std::deque<TypeTree> m_Trees;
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

bool WriteWholeFile(const std::string& path, const Bytes& bytes)
{
    if (!MakeFoldersFor(path))
    {
        std::fprintf(stderr, "OndrelDataFolderWriter: cannot make the folders of %s\n", path.c_str());
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
    {
        std::fprintf(stderr, "OndrelDataFolderWriter: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

bool ApplySettings(Object& manager, const std::string& className, const DataFolderDescription& description, Bytes& bytes)
{
    std::vector<StoredFieldValue> values;
    for (const DescribedSetting& setting : description.settings)
        if (setting.managerClass == className)
            values.push_back(setting.field);
    if (values.empty())
        return true;
    TypeTree tree;
    GenerateTypeTree(manager, tree, 0);
    std::string error;
    if (!PatchStoredFields(tree, bytes, values, error))
    {
        std::fprintf(stderr, "OndrelDataFolderWriter: %s: %s\n", className.c_str(), error.c_str());
        return false;
    }
    return true;
}

// The global managers: every manager class of the build, at path id slot + 1, with the
// described settings applied to the stored bytes.
bool BuildGlobalManagers(const DataFolderDescription& description, Bytes& file)
{
    for (const DescribedSetting& setting : description.settings)
    {
        bool known = false;
        for (int slot = 0; slot < kGlobalManagerCount; ++slot)
            known = known || setting.managerClass == GetManagerClassName(slot);
        if (!known || GetTypeManager()->FindTypeByName(setting.managerClass.c_str()) == nullptr)
        {
            std::fprintf(stderr, "OndrelDataFolderWriter: \"%s\" is not a settings manager of this build\n", setting.managerClass.c_str());
            return false;
        }
    }
    IPersistentIdentifierConverter* previous = GetPersistentIdentifierConverter();
    FileLocalReferences references;
    SetPersistentIdentifierConverter(&references);
    SerializedFileBuilder builder;
    std::deque<TypeTree> trees;
    bool good = true;
    for (int slot = 0; slot < kGlobalManagerCount && good; ++slot)
    {
        Object* manager = MakeStoredObject(GetManagerClassName(slot));
        if (manager == nullptr)
            continue; // the build has no such manager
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
        good = ApplySettings(*manager, GetManagerClassName(slot), description, stored.bytes);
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
    return file.Build();
}

bool BuildScene(const DataFolderDescription& description, Bytes& level)
{
    StoredFile file;
    std::map<std::string, Transform*> transforms;
    int64_t nextPathID = 1;
    for (const DescribedObject& described : description.objects)
    {
        GameObject* gameObject = static_cast<GameObject*>(MakeStoredObject("GameObject"));
        Transform* transform = static_cast<Transform*>(MakeStoredObject("Transform"));
        if (gameObject == nullptr || transform == nullptr)
        {
            std::fprintf(stderr, "OndrelDataFolderWriter: this build has no game objects or transforms\n");
            return false;
        }
        gameObject->SetName(described.name.c_str());
        gameObject->SetSelfActiveInternal(described.active);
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
        file.Add(*gameObject, nextPathID++);
        file.Add(*transform, nextPathID++);
        for (const std::string& className : described.components)
        {
            const TypeRecord* type = GetTypeManager()->FindTypeByName(className.c_str());
            Object* component = type != nullptr && type->IsDerivedFrom(&ClassType::Component) ? MakeStoredObject(className.c_str()) : nullptr;
            if (component == nullptr)
            {
                std::fprintf(stderr, "OndrelDataFolderWriter: \"%s\" is not a component class of this build\n", className.c_str());
                return false;
            }
            gameObject->AddComponentInternalNoAwake(static_cast<Component*>(component));
            file.Add(*component, nextPathID++);
        }
    }
    level = file.Build();
    return true;
}

int Usage(const char* problem)
{
    if (problem != nullptr)
        std::fprintf(stderr, "OndrelDataFolderWriter: %s\n", problem);
    std::fprintf(stderr, "usage: OndrelDataFolderWriter --description FILE --bundle DIR [--loose]\n");
    return 2;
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
        else
            return Usage(("unknown argument " + argument).c_str());
    }
    if (descriptionPath.empty() || bundle.empty())
        return Usage("--description and --bundle are required");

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
    if (description.scenePath.empty())
    {
        std::fprintf(stderr, "OndrelDataFolderWriter: %s describes no scene\n", descriptionPath.c_str());
        return 1;
    }
    // The build lists the described scene and carries this engine's version unless the
    // description says otherwise.
    auto setUnlessDescribed = [&](const char* field, const std::string& value) {
        for (const DescribedSetting& setting : description.settings)
            if (setting.managerClass == "BuildSettings" && setting.field.path == field)
                return;
        description.settings.push_back({"BuildSettings", {field, {value}}});
    };
    setUnlessDescribed("scenes", description.scenePath);
    setUnlessDescribed("m_Version", ONDREL_VERSION_TEXT);

    InitializeRuntime();
    InitializeEngine();

    std::map<std::string, Bytes> files;
    bool good = BuildGlobalManagers(description, files["globalgamemanagers"]);
    files["globalgamemanagers.assets"] = BuildPreloadOnly();
    files["sharedassets0.assets"] = BuildPreloadOnly();
    good = good && BuildScene(description, files["level0"]);

    for (Object* object : g_MadeObjects)
        DeleteObjectInternal(object);
    g_MadeObjects.clear();
    ReleaseEngine();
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
    std::printf("OndrelDataFolderWriter: wrote %s (%s, %zu objects in the scene)\n", bundle.c_str(), loose ? "loose files" : "data.ondrel3d",
        description.objects.size());
    return 0;
}
