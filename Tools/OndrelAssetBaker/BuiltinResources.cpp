/*
 * Builds one serialized file from the engine's built-in resource table, matching each entry by
 * file id or name to content the caller supplies or that is generated here. Table entries are
 * handled first, then the caller's own objects, which are serialized while a converter that turns
 * their mutual references into file ids is installed. Both passes feed one builder, whose objects
 * are sorted by file id before the file is built. Temporary engine objects made along the way live
 * until after the build and are then deleted.
 */
#include "Tools/OndrelAssetBaker/BuiltinResources.h"

#include <algorithm>
#include <deque>
#include <map>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Serialize/PersistentIdentifiers.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Runtime/Serialize/ObjectBytesWriter.h"
#include "Tests/Runtime/Serialize/SerializedFileBuilder.h"
#include "Tools/OndrelAssetBaker/BuiltinMeshes.h"

namespace BuiltinResourcesDetail
{
// The engine's own table, as graphics start-up builds it.
std::vector<BuiltinResourceEntry> TableEntries()
{
    BuiltinResourceManager table;
    table.InitializeResources();
    std::vector<BuiltinResourceEntry> entries(table.GetEntries().begin(), table.GetEntries().end());
    // Ascending file ids here also give the absent list its order, since that list is filled in
    // table order and not sorted later.
    std::sort(entries.begin(), entries.end(), [](const BuiltinResourceEntry& a, const BuiltinResourceEntry& b) { return a.fileID < b.fileID; });
    return entries;
}

// References among the objects given to the file: each to its file id in this file.
class FileIDReferences : public IPersistentIdentifierConverter
{
public:
    std::map<int32_t, int64_t> fileIDs;

    // File index 0 means the file being written. An instance that was not registered gets id 0
    // instead of raising an error.
    void InstanceIDToLocalSerializedObjectIdentifier(int32_t instanceID, LocalSerializedObjectIdentifier& identifier) override
    {
        auto found = fileIDs.find(instanceID);
        identifier.localSerializedFileIndex = 0;
        identifier.localIdentifierInFile = found != fileIDs.end() ? found->second : 0;
    }
    int32_t LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier&) override { return 0; }
};
} // namespace BuiltinResourcesDetail

// The match is exact and case-sensitive. Every call builds and sorts the whole table again, so it
// is costly in a loop.
bool IsBuiltinTableShader(const std::string& assetName)
{
    for (const BuiltinResourceEntry& entry : BuiltinResourcesDetail::TableEntries())
        if (entry.type == &ClassType::Shader && assetName == entry.name)
            return true;
    return false;
}

BuiltinResourcesContent BuildBuiltinResources(const std::vector<BakedShader>& shaders, const std::vector<BuiltinResourcesObject>& objects)
{
    BuiltinResourcesContent content;
    SerializedFileBuilder builder;
    // An object that fits in one of the persistent manager's cache blocks lies in one, so that
    // loading it reads one block of the file rather than two.
    builder.objectBlockSize = static_cast<uint32_t>(PersistentManager::kCacheBlockSize);
    // A deque keeps its elements in place as it grows, so the tree pointers stored in
    // builder.types stay valid; a vector would move them. The trees must also outlive Build().
    std::deque<TypeTree> trees;
    std::map<const TypeRecord*, int32_t> typeIndex;
    // The object supplies only the type and, the first time that type is seen, its tree; the
    // content is whatever bytes are passed. Adding a shader and then two meshes gives type indices
    // 0, 1 and 1, with two trees.
    auto add = [&](Object& object, int64_t fileID, std::vector<uint8_t> bytes) {
        const TypeRecord* type = object.GetType();
        if (typeIndex.find(type) == typeIndex.end())
        {
            trees.emplace_back();
            GenerateTypeTree(object, trees.back(), 0);
            BuilderType stored;
            stored.classID = type->persistentTypeID;
            stored.tree = &trees.back();
            typeIndex[type] = static_cast<int32_t>(builder.types.size());
            builder.types.push_back(stored);
        }
        BuilderObject stored;
        stored.pathID = fileID;
        stored.type = typeIndex[type];
        stored.bytes = std::move(bytes);
        builder.objects.push_back(std::move(stored));
    };
    std::vector<Object*> made;
    // Recorded at once, so a mesh the generator then rejects is still deleted at the end.
    auto produce = [&](const TypeRecord& type) {
        Object* object = Object::Produce(&type, &type, 0, kMemBaseObject, kCreateObjectDefault);
        made.push_back(object);
        return object;
    };
    BuiltinResourcesDetail::FileIDReferences references;
    // Reference-only objects are registered too, so references to them resolve to the entry with
    // that id.
    for (const BuiltinResourcesObject& given : objects)
        references.fileIDs[given.object->GetInstanceID()] = given.fileID;
    // A reference-only object does not count as given, so its table entry is still filled from the
    // baked shaders or the mesh generator.
    auto isGiven = [&](int64_t fileID) {
        return std::any_of(
            objects.begin(), objects.end(), [&](const BuiltinResourcesObject& given) { return given.fileID == fileID && !given.referenceOnly; });
    };
    for (const BuiltinResourceEntry& entry : BuiltinResourcesDetail::TableEntries())
    {
        bool written = false;
        if (isGiven(entry.fileID))
            continue; // written below
        if (entry.type == &ClassType::Shader)
        {
            for (const BakedShader& shader : shaders)
                if (shader.assetName == entry.name)
                {
                    Object* object = produce(ClassType::Shader);
                    static_cast<Shader*>(object)->NamedObject::SetName(entry.name);
                    // The Shader object serves for its type and tree; the stored content is the
                    // baker's bytes, unchanged.
                    add(*object, entry.fileID, shader.bytes);
                    written = true;
                }
        }
        else if (entry.type == &ClassType::Mesh)
        {
            Mesh* mesh = static_cast<Mesh*>(produce(ClassType::Mesh));
            if (BuildBuiltinMesh(entry.name, *mesh))
            {
                add(*mesh, entry.fileID, WriteObjectBytes(*mesh, kTransferPersistentReferences));
                written = true;
            }
        }
        (written ? content.written : content.absent).push_back(std::to_string(entry.fileID) + " " + entry.name);
    }
    // The converter points at a local of this function, so the previous one has to be put back
    // before returning.
    IPersistentIdentifierConverter* previous = GetPersistentIdentifierConverter();
    SetPersistentIdentifierConverter(&references);
    for (const BuiltinResourcesObject& given : objects)
    {
        if (given.referenceOnly)
            continue;
        add(*given.object, given.fileID, WriteObjectBytes(*given.object, kTransferPersistentReferences));
        content.written.push_back(std::to_string(given.fileID) + " " + given.name);
    }
    SetPersistentIdentifierConverter(previous);
    // The file's objects in file-id order, as the table's entries are.
    std::stable_sort(builder.objects.begin(), builder.objects.end(), [](const BuilderObject& a, const BuilderObject& b) { return a.pathID < b.pathID; });
    // stoll stops at the blank after the id, so entries compare as numbers: "9 a" sorts before "10
    // b", which plain string order would reverse.
    auto byFileID = [](const std::string& a, const std::string& b) { return std::stoll(a) < std::stoll(b); };
    std::stable_sort(content.written.begin(), content.written.end(), byFileID);
    content.file = builder.Build();
    // Only objects produced here are deleted; those passed in remain the caller's.
    for (Object* object : made)
        DeleteObjectInternal(object);
    return content;
}
