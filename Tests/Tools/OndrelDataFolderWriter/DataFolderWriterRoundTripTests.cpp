// The data-folder writer's stored assets and fields, read back from the bundle it writes: every
// object of a scene with a stored shader, texture, mesh and material and a mesh-rendered camera
// object reads back field for field, and (a shader aside, whose program slices the engine's
// writer leaves out) the engine's own streamed writer gives its stored bytes again; the shader
// name map of the global managers names the baked shaders found by name in
// "globalgamemanagers.assets". Fields refer to components as "<object>:<class>". Sprites are
// quads over a rectangle of a texture. Text assets and audio clips made from files beside the
// description are resources that Resources.Load finds. The demo's humanoid avatar and muscle
// clip, read from the demo written loose, retarget each pose as scipy works it out by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Quorrel/AvatarConstant.h"
#include "Runtime/Animation/Quorrel/ClipHumanPose.h"
#include "Runtime/Animation/Quorrel/ClipSampling.h"
#include "Runtime/Animation/Quorrel/HumanPose.h"
#include "Runtime/Animation/Quorrel/HumanRetarget.h"
#include "Runtime/Animation/Quorrel/Memory/ChainedAllocator.h"
#include "Runtime/Animation/Quorrel/QuorrelMath.h"
#include "Runtime/2D/Common/SpriteAtlas.h"
#include "Runtime/2D/Common/SpriteRenderer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/TextAsset.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/PersistentIdentifiers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"
#include "Tests/Support/SourceDirectory.h"
#include "Tests/Tools/ProgramRunner.h"
#include "Tools/OndrelAssetBaker/BuiltinMeshes.h"
#include "Runtime/Utilities/Checksum.h"

namespace DataFolderWriterRoundTripDetail
{
// References of one file: (external index f, path id p) is instance id (f + 1) * 100000 + p.
class FileReferences final : public IPersistentIdentifierConverter
{
public:
    void InstanceIDToLocalSerializedObjectIdentifier(int32_t instanceID, LocalSerializedObjectIdentifier& identifier) override
    {
        identifier.localSerializedFileIndex = instanceID == 0 ? 0 : instanceID / 100000 - 1;
        identifier.localIdentifierInFile = instanceID == 0 ? 0 : instanceID % 100000;
    }
    int32_t LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier) override
    {
        return identifier.localIdentifierInFile == 0 ? 0
                                                      : static_cast<int32_t>((identifier.localSerializedFileIndex + 1) * 100000 + identifier.localIdentifierInFile);
    }
};

struct StoredObjects
{
    std::map<int64_t, std::pair<const TypeRecord*, std::vector<uint8_t>>> objects; // by path id
    std::vector<std::string> externals;
};

// The objects of a serialized file the writer wrote, with their classes and stored bytes.
StoredObjects ReadStoredObjects(ShaderFileFolder& folder, const std::string& path)
{
    StoredObjects stored;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SerializedFile* file = folder.GetManager().GetSerializedFile(core::string(path.c_str()));
    EXPECT_NE(file, nullptr) << path;
    if (file == nullptr)
        return stored;
    for (const SerializedFile::ObjectEntry& entry : file->GetObjects())
        stored.objects[entry.pathID] = {file->GetClassOfObject(entry.pathID),
            std::vector<uint8_t>(bytes.begin() + entry.byteStart, bytes.begin() + entry.byteStart + entry.byteSize)};
    for (const FileIdentifier& external : file->GetExternals())
        stored.externals.push_back(external.pathName.c_str());
    return stored;
}

// Reads the stored bytes into `object`.
void ReadInto(Object& object, const std::vector<uint8_t>& bytes)
{
    BlockCopy blocks(bytes, 256);
    MemoryCacherReadBlocks cacher(blocks.blocks.data(), bytes.size(), 256);
    BinaryReadTransfer read;
    read.SetupRead(kTransferPersistentReferences).InitRead(cacher, 0, bytes.size());
    object.TransferRead(read);
    EXPECT_EQ(read.GetCache().GetPosition(), bytes.size()) << object.GetType()->className << ": every stored byte read";
}

Object* ReadBack(const TypeRecord* type, const std::vector<uint8_t>& bytes, ShaderObjectModel& model)
{
    Object* object = Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault);
    model.Own(object->GetInstanceID());
    BlockCopy blocks(bytes, 256);
    MemoryCacherReadBlocks cacher(blocks.blocks.data(), bytes.size(), 256);
    BinaryReadTransfer read;
    read.SetupRead(kTransferPersistentReferences).InitRead(cacher, 0, bytes.size());
    object->TransferRead(read);
    EXPECT_EQ(read.GetCache().GetPosition(), bytes.size()) << type->className << ": every stored byte read";
    return object;
}

int32_t Local(int64_t pathID)
{
    return static_cast<int32_t>(100000 + pathID);
}

// Every object of a written file made under the instance id its stored references name, so that
// the references between them (a component's game object) resolve, then each read. Not destroyed
// one by one (read without the load's awake steps, a game object and its components are not
// linked for a destruction): the test's object model takes them all.
std::map<int64_t, Object*> ProduceAndRead(const StoredObjects& file)
{
    std::map<int64_t, Object*> live;
    for (const auto& [pathID, object] : file.objects)
        if (object.first != nullptr)
            live[pathID] = Object::Produce(object.first, object.first, Local(pathID), kMemBaseObject, kCreateObjectDefault);
    for (const auto& [pathID, object] : file.objects)
        if (object.first != nullptr)
            ReadInto(*live[pathID], object.second);
    return live;
}

// The writer run over a description of the work folder into a loose bundle there.
ProgramRunner::Result RunWriter(const TemporaryFolder& work, const std::string& description, const std::string& bundle)
{
    return ProgramRunner::Run({TestSupport::BuildPath("bin/OndrelDataFolderWriter"), "--description", work / description, "--bundle", work / bundle, "--loose"});
}

// What reading a written file back needs, for a test's scope: the runtime's registrations, the
// shader folder and object model, and the file's references as the persistent identifier
// converter, put back when the scope ends (also when an assertion ends the test early).
struct ReadBackScope
{
    ReadBackScope() : previous(GetPersistentIdentifierConverter()) { SetPersistentIdentifierConverter(&references); }
    ~ReadBackScope() { SetPersistentIdentifierConverter(previous); }
    ReadBackScope(const ReadBackScope&) = delete;
    ReadBackScope& operator=(const ReadBackScope&) = delete;

    bool initialized = (RegisterRuntimeInitializeAndCleanup::RunInitializations(), true);
    ShaderFileFolder folder;
    ShaderObjectModel model;
    FileReferences references;
    IPersistentIdentifierConverter* previous;
};

TEST(DataFolderWriter, StoredAssetsAndFieldsReadBackAndStoreTheSameBytes)
{
    TemporaryFolder work;
    std::filesystem::copy(TestSupport::SourcePath("Tools/OndrelDataFolderWriter/Demo/Textures"), work / "Textures",
        std::filesystem::copy_options::recursive);
    work.Write("round.txt", "scene Assets/Scenes/Round.scene\n"
                            "shader Standard\n"
                            "texture Ground Textures/ground.png\n"
                            "mesh Ball Sphere.fbx\n"
                            "material Paint shader Standard\n"
                            "  color _Color 0.5 0.25 1 1\n"
                            "  texture _MainTex Ground\n"
                            "object Stone\n"
                            "  position 1 2 3\n"
                            "  tag MainCamera\n"
                            "  component MeshFilter\n"
                            "    field m_Mesh Ball\n"
                            "  component MeshRenderer\n"
                            "    field m_Materials Paint none Paint\n"
                            "  component Camera\n"
                            "    field \"field of view\" 40\n");
    const ProgramRunner::Result written = RunWriter(work, "round.txt", "bundle");
    ASSERT_EQ(written.status, 0) << written.err;

    ReadBackScope scope;

    // Every object of the scene's file read, then written again by the engine.
    const StoredObjects level = ReadStoredObjects(scope.folder, work / "bundle/Data/level0");
    std::map<std::string, int64_t> byClass;
    for (const auto& [pathID, object] : level.objects)
    {
        ASSERT_NE(object.first, nullptr) << pathID;
        byClass[object.first->className] = pathID;
    }
    std::map<int64_t, Object*> live = ProduceAndRead(level);
    for (const auto& [pathID, object] : level.objects)
        if (object.first != &ClassType::Shader) // compared field by field below
        {
            EXPECT_EQ(WriteObjectBytes(*live[pathID], kTransferPersistentReferences), object.second) << object.first->className << " at " << pathID;
        }
    for (const char* name : {"Shader", "Texture2D", "Mesh", "Material", "GameObject", "Transform", "MeshFilter", "MeshRenderer", "Camera"})
        ASSERT_TRUE(byClass.count(name) == 1) << name;

    // Field by field: the shader's parsed form, the picture in RGBA32 with its mips, the mesh, the
    // material's saved values and the components' references and fields.
    Shader* shader = static_cast<Shader*>(ReadBack(&ClassType::Shader, level.objects.at(byClass["Shader"]).second, scope.model));
    EXPECT_STREQ(shader->NamedObject::GetName(), "Standard.shader");
    ASSERT_NE(shader->GetParsedForm(), nullptr);
    EXPECT_STREQ(shader->GetParsedForm()->m_Name.c_str(), "Standard");
    EXPECT_TRUE(shader->IsBaked());
    const Texture2D* texture = static_cast<Texture2D*>(ReadBack(&ClassType::Texture2D, level.objects.at(byClass["Texture2D"]).second, scope.model));
    EXPECT_STREQ(texture->GetName(), "Ground");
    EXPECT_EQ(texture->GetDataWidth(), 64);
    EXPECT_EQ(texture->GetTextureFormat(), 4);
    EXPECT_EQ(texture->GetMipCount(), 7) << "64 to 1";
    const Mesh* mesh = static_cast<Mesh*>(ReadBack(&ClassType::Mesh, level.objects.at(byClass["Mesh"]).second, scope.model));
    EXPECT_STREQ(mesh->GetName(), "Ball");
    EXPECT_GT(mesh->GetVertexCount(), 100u);
    Material* material = static_cast<Material*>(ReadBack(&ClassType::Material, level.objects.at(byClass["Material"]).second, scope.model));
    FastPropertyName color, mainTex;
    color.Init("_Color");
    mainTex.Init("_MainTex");
    const ColorRGBAf paint = material->GetSavedProperties().m_Colors.at(color.index);
    EXPECT_EQ(paint.r, 0.5f);
    EXPECT_EQ(paint.g, 0.25f);
    EXPECT_EQ(material->GetSavedProperties().m_TexEnvs.at(mainTex.index).m_Texture.GetInstanceID(), Local(byClass["Texture2D"]));
    const MeshFilter* filter = static_cast<MeshFilter*>(ReadBack(&ClassType::MeshFilter, level.objects.at(byClass["MeshFilter"]).second, scope.model));
    EXPECT_EQ(filter->GetMeshInstanceID(), Local(byClass["Mesh"]));
    const Renderer* renderer = static_cast<Renderer*>(ReadBack(&ClassType::MeshRenderer, level.objects.at(byClass["MeshRenderer"]).second, scope.model));
    ASSERT_EQ(renderer->GetMaterialCount(), 3);
    EXPECT_EQ(renderer->GetMaterial(0), Local(byClass["Material"]));
    EXPECT_EQ(renderer->GetMaterial(1), 0) << "none";
    EXPECT_EQ(renderer->GetMaterial(2), Local(byClass["Material"]));
    Camera* camera = static_cast<Camera*>(ReadBack(&ClassType::Camera, level.objects.at(byClass["Camera"]).second, scope.model));
    EXPECT_EQ(camera->GetFov(), 40.0f);
    EXPECT_EQ(static_cast<GameObject*>(live[byClass["GameObject"]])->GetTag(), 5) << "the main camera's tag";

    // The shader name map: each baked shader found by name, in the global managers' first external.
    const StoredObjects managers = ReadStoredObjects(scope.folder, work / "bundle/Data/globalgamemanagers");
    ASSERT_EQ(managers.externals, std::vector<std::string>{"globalgamemanagers.assets"});
    ScriptMapper* mapper = static_cast<ScriptMapper*>(ReadBack(&ClassType::ScriptMapper, managers.objects.at(5).second, scope.model));
    const StoredObjects assets = ReadStoredObjects(scope.folder, work / "bundle/Data/globalgamemanagers.assets");
    std::map<std::string, int32_t> named;
    for (const auto& [name, pointer] : mapper->GetShaderTable().m_NameToObject)
        named[name.c_str()] = pointer.GetInstanceID();
    for (const char* name : {"Standard", "Hidden/BlitCopy", "Hidden/Internal-StencilWrite"})
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(named.count(name) == 1);
        EXPECT_EQ(named[name] / 100000, 2) << "file 1: globalgamemanagers.assets";
        const auto object = assets.objects.find(named[name] % 100000);
        ASSERT_NE(object, assets.objects.end());
        EXPECT_EQ(object->second.first, &ClassType::Shader);
    }
    EXPECT_EQ(named.count("Hidden/InternalErrorShader"), 0u) << "the built-in table's shaders live in the built-in resources file";
    // The graphics settings reference the deferred paths' built-in shaders among them.
    const GraphicsSettings* graphics =
        static_cast<GraphicsSettings*>(ReadBack(&ClassType::GraphicsSettings, managers.objects.at(7).second, scope.model));
    for (const auto& [slot, name] : std::vector<std::pair<int, const char*>>{{GraphicsSettings::kDeferred, "Hidden/Internal-DeferredShading"},
             {GraphicsSettings::kDeferredReflections, "Hidden/Internal-DeferredReflections"},
             {GraphicsSettings::kLegacyDeferred, "Hidden/Internal-PrePassLighting"}, {GraphicsSettings::kMotionVectors, "Hidden/Internal-MotionVectors"}})
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(named.count(name) == 1);
        EXPECT_EQ(graphics->m_BuiltinShaders[slot].m_Shader.instanceID, named[name]);
        EXPECT_EQ(graphics->m_BuiltinShaders[slot].m_Mode, 1);
    }
}

// Fields that hold a component name it by its object and class: the stored reference is the path
// id of that object's component; an object without a component of the class is refused.
TEST(DataFolderWriter, FieldsReferToComponentsByObjectAndClass)
{
    TemporaryFolder work;
    const std::string scene = "scene Assets/Scenes/Rig.scene\n"
                              "object Hips\n"
                              "object Spine parent Hips\n"
                              "object Body\n"
                              "  component SkinnedMeshRenderer\n"
                              "    field m_RootBone Hips:Transform\n";
    work.Write("rig.txt", scene + "    field m_Bones Hips:Transform Spine:Transform none\n");
    const ProgramRunner::Result written = RunWriter(work, "rig.txt", "bundle");
    ASSERT_EQ(written.status, 0) << written.err;

    ReadBackScope scope;
    const StoredObjects level = ReadStoredObjects(scope.folder, work / "bundle/Data/level0");
    std::map<int64_t, Object*> live = ProduceAndRead(level);
    std::map<std::string, int32_t> transformOf; // by object name
    const SkinnedMeshRenderer* skin = nullptr;
    for (const auto& [pathID, object] : level.objects)
        if (object.first == &ClassType::Transform)
        {
            const Transform* transform = static_cast<Transform*>(live[pathID]);
            transformOf[transform->GetGameObjectRef().GetName()] = transform->GetInstanceID();
        }
        else if (object.first == &ClassType::SkinnedMeshRenderer)
            skin = static_cast<SkinnedMeshRenderer*>(live[pathID]);
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(transformOf.size(), 3u);
    EXPECT_EQ(skin->GetRootBone().GetInstanceID(), transformOf["Hips"]);
    ASSERT_EQ(skin->GetBones().size(), 3u);
    EXPECT_EQ(skin->GetBones()[0].GetInstanceID(), transformOf["Hips"]);
    EXPECT_EQ(skin->GetBones()[1].GetInstanceID(), transformOf["Spine"]);
    EXPECT_EQ(skin->GetBones()[2].GetInstanceID(), 0) << "none";

    work.Write("bad.txt", scene + "    field m_Bones Body:Camera\n");
    const ProgramRunner::Result refused = RunWriter(work, "bad.txt", "bad");
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.err.find("bad.txt:7: field m_Bones: m_Bones refers to \"Body:Camera\", which is no object of this file"), std::string::npos)
        << refused.err;
}

// Fields that hold a built-in resource name it as "builtin:<class>:<name>": the stored reference
// points into the built-in resources file, listed among the scene's externals, at the entry's file
// id; a name or class the built-in table does not have is refused.
TEST(DataFolderWriter, FieldsReferToBuiltinResourcesByClassAndName)
{
    TemporaryFolder work;
    const std::string scene = "scene Assets/Scenes/Sign.scene\n"
                              "object Sign\n"
                              "  component MeshFilter\n"
                              "    field m_Mesh builtin:Mesh:Cube.fbx\n"
                              "  component TextMesh\n";
    work.Write("sign.txt", scene + "    field m_Font builtin:Font:Arial.ttf\n");
    const ProgramRunner::Result written = RunWriter(work, "sign.txt", "bundle");
    ASSERT_EQ(written.status, 0) << written.err;

    ReadBackScope scope;
    const StoredObjects level = ReadStoredObjects(scope.folder, work / "bundle/Data/level0");
    ASSERT_EQ(level.externals, std::vector<std::string>{"Library/ondrel default resources"});
    const MeshFilter* filter = nullptr;
    const TextRenderingPrivate::TextMesh* text = nullptr;
    for (const auto& [pathID, object] : level.objects)
        if (object.first == &ClassType::MeshFilter)
            filter = static_cast<MeshFilter*>(ReadBack(object.first, object.second, scope.model));
        else if (object.first == &ClassType::TextMesh)
            text = static_cast<TextRenderingPrivate::TextMesh*>(ReadBack(object.first, object.second, scope.model));
    ASSERT_NE(filter, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(filter->GetMeshInstanceID(), 2 * 100000 + 10202) << "file 1, the cube's file id";
    EXPECT_EQ(text->m_Font.instanceID, 2 * 100000 + 10102) << "file 1, the font's file id";

    for (const char* bad : {"builtin:Font:Nothing.ttf", "builtin:Mesh:Arial.ttf", "builtin:Arial.ttf"})
    {
        work.Write("bad.txt", scene + "    field m_Font " + bad + "\n");
        const ProgramRunner::Result refused = RunWriter(work, "bad.txt", "bad");
        EXPECT_NE(refused.status, 0) << bad;
        EXPECT_NE(refused.err.find(std::string("bad.txt:6: field m_Font: m_Font refers to \"") + bad + "\", which is no object of this file"),
            std::string::npos)
            << refused.err;
    }
}

// A sprite of part of a scene's texture reads back with its rectangle, pixels per unit and centre
// pivot over a quad whose texture coordinates span that part; a sprite renderer refers to it, and
// the engine's own writer gives the stored bytes of both again. The whole picture is the default.
TEST(DataFolderWriter, SpritesReadBackAsAQuadOverTheirRectangle)
{
    TemporaryFolder work;
    std::filesystem::copy(TestSupport::SourcePath("Tools/OndrelDataFolderWriter/Demo/Textures"), work / "Textures",
        std::filesystem::copy_options::recursive);
    work.Write("sprites.txt", "scene Assets/Scenes/Sprites.scene\n"
                              "texture Ground Textures/ground.png\n"
                              "sprite Patch Ground 16 16 0 32 16\n"
                              "object Flag\n"
                              "  component SpriteRenderer\n"
                              "    field m_Sprite Patch\n"
                              "    field m_FlipY 1\n");
    const ProgramRunner::Result written = RunWriter(work, "sprites.txt", "bundle");
    ASSERT_EQ(written.status, 0) << written.err;

    ReadBackScope scope;
    const StoredObjects level = ReadStoredObjects(scope.folder, work / "bundle/Data/level0");
    std::map<std::string, int64_t> byClass;
    for (const auto& [pathID, object] : level.objects)
        if (object.first != nullptr)
            byClass[object.first->className] = pathID;
    ASSERT_EQ(byClass.count("Sprite"), 1u);
    ASSERT_EQ(byClass.count("SpriteRenderer"), 1u);
    std::map<int64_t, Object*> live = ProduceAndRead(level);
    for (const char* name : {"Sprite", "SpriteRenderer"})
        EXPECT_EQ(WriteObjectBytes(*live[byClass[name]], kTransferPersistentReferences), level.objects.at(byClass[name]).second) << name;

    const Sprite& sprite = *static_cast<Sprite*>(live[byClass["Sprite"]]);
    EXPECT_STREQ(sprite.GetName(), "Patch");
    EXPECT_EQ(sprite.GetRect().x, 16.0f);
    EXPECT_EQ(sprite.GetRect().width, 32.0f);
    EXPECT_EQ(sprite.GetRect().height, 16.0f);
    EXPECT_EQ(sprite.GetPixelsToUnits(), 16.0f);
    EXPECT_EQ(sprite.GetPivot(), Vector2f(0.5f, 0.5f));
    const SpriteRenderData& rd = sprite.GetRenderData();
    EXPECT_EQ(rd.texture.GetInstanceID(), Local(byClass["Texture2D"]));
    EXPECT_EQ(rd.textureRect.x, 16.0f);
    const SharedMeshData* mesh = rd.GetSharedMeshData();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetVertexCount(), 4u);
    EXPECT_EQ(mesh->GetIndexCount(), 6u);
    ASSERT_EQ(mesh->m_SubMeshes.size(), 1u);
    // Two units wide and one high around the pivot; u from 16/64 to 48/64, v from 0 to 16/64.
    VertexData& vertices = const_cast<VertexData&>(mesh->m_VertexData);
    StrideIterator<Vector3f> position = vertices.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
    StrideIterator<Vector2f> uv = vertices.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0);
    EXPECT_EQ(position[0], Vector3f(-1.0f, -0.5f, 0.0f));
    EXPECT_EQ(position[2], Vector3f(1.0f, 0.5f, 0.0f));
    EXPECT_EQ(uv[0], Vector2f(0.25f, 0.0f));
    EXPECT_EQ(uv[2], Vector2f(0.75f, 0.25f));

    const SpriteRenderer& renderer = *static_cast<SpriteRenderer*>(live[byClass["SpriteRenderer"]]);
    EXPECT_EQ(renderer.GetSprite(), &sprite);
    EXPECT_TRUE(renderer.GetFlipY());
}
// A skinned mesh is one piece of a built-in mesh per object below its root, each at its object's
// rest position in the root's frame and scaled by the size: its bones are those objects in line
// order (an object elsewhere in the scene is none), named like an avatar's nodes, with the inverse
// of their rest placement as bind poses, and a piece follows its bone by 0.75 and the bone's
// parent by 0.25 (its bone alone below the root). The engine's writer gives the stored bytes again.
TEST(DataFolderWriter, ASkinnedMeshsPiecesFollowTheirBonesFromTheirBindPoses)
{
    TemporaryFolder work;
    work.Write("skin.txt", "scene Assets/Scenes/Skin.scene\n"
                           "skinnedmesh Skin Quad.fbx Rig 0.5\n"
                           "object Rig\n"
                           "  position 5 0 0\n"
                           "  component SkinnedMeshRenderer\n"
                           "    field m_Mesh Skin\n"
                           "    field m_Bones Pelvis:Transform Knee:Transform\n"
                           "object Pelvis parent Rig\n"
                           "  position 0 1 0\n"
                           "  rotation 0 0 0.70710678 0.70710678\n"
                           "object Stray\n"
                           "object Knee parent Pelvis\n"
                           "  position 1 0 0\n"
                           "  scale 2 2 2\n");
    const ProgramRunner::Result written = RunWriter(work, "skin.txt", "bundle");
    ASSERT_EQ(written.status, 0) << written.err;

    ReadBackScope scope;
    const StoredObjects level = ReadStoredObjects(scope.folder, work / "bundle/Data/level0");
    std::map<std::string, int64_t> byClass;
    for (const auto& [pathID, object] : level.objects)
        if (object.first != nullptr)
            byClass[object.first->className] = pathID;
    ASSERT_EQ(byClass.count("Mesh"), 1u);
    ASSERT_EQ(byClass.count("SkinnedMeshRenderer"), 1u);
    std::map<int64_t, Object*> live = ProduceAndRead(level);
    for (const char* name : {"Mesh", "SkinnedMeshRenderer"})
        EXPECT_EQ(WriteObjectBytes(*live[byClass[name]], kTransferPersistentReferences), level.objects.at(byClass[name]).second) << name;

    Mesh& mesh = *static_cast<Mesh*>(live[byClass["Mesh"]]);
    EXPECT_STREQ(mesh.GetName(), "Skin");
    ASSERT_EQ(mesh.GetVertexCount(), 8u);
    EXPECT_EQ(mesh.GetTotalIndexCount(), 12u);
    ASSERT_EQ(mesh.GetBindPoseCount(), 2u);
    const std::string knee = "Pelvis/Knee";
    ASSERT_EQ(mesh.GetBoneNameHashes().size(), 2u);
    EXPECT_EQ(mesh.GetBoneNameHashes()[0], ComputeCRC32("Pelvis", 6));
    EXPECT_EQ(mesh.GetBoneNameHashes()[1], ComputeCRC32(knee.data(), knee.size()));
    EXPECT_EQ(mesh.GetRootBoneNameHash(), 0u);

    // The rest placements in the root's frame: the pelvis turned a quarter about z, the knee one
    // unit along the pelvis's x (so up in the root's frame) and twice as large.
    Matrix4x4f pelvis, kneeLocal, kneeRest;
    pelvis.SetTRS(Vector3f(0, 1, 0), Quaternionf(0, 0, 0.70710678f, 0.70710678f), Vector3f(1, 1, 1));
    kneeLocal.SetTRS(Vector3f(1, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(2, 2, 2));
    MultiplyMatrices3x4(pelvis, kneeLocal, kneeRest);
    const Matrix4x4f rest[2] = {pelvis, kneeRest};
    const Vector3f at[2] = {Vector3f(0, 1, 0), Vector3f(0, 2, 0)};
    Mesh* quad = static_cast<Mesh*>(Object::Produce(&ClassType::Mesh, &ClassType::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    scope.model.Own(quad->GetInstanceID());
    ASSERT_TRUE(BuildBuiltinMesh("Quad.fbx", *quad));
    ASSERT_EQ(quad->GetVertexCount(), 4u);
    std::vector<Vector3f> piece(4), positions(8);
    ASSERT_TRUE(quad->ExtractChannel(kShaderChannelVertex, kVertexFormatFloat, 3, piece.data()));
    ASSERT_TRUE(mesh.ExtractChannel(kShaderChannelVertex, kVertexFormatFloat, 3, positions.data()));
    for (int b = 0; b < 2; ++b)
    {
        Matrix4x4f product;
        MultiplyMatrices3x4(mesh.GetBindPoses()[b], rest[b], product);
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(product.m_Data[k], (k % 5 == 0) ? 1.0f : 0.0f, 1e-6f) << "bone " << b << " element " << k;
        for (int v = 0; v < 4; ++v)
        {
            const Vector3f want = at[b] + piece[v] * 0.5f;
            const Vector3f got = positions[4 * b + v];
            EXPECT_NEAR(got.x, want.x, 1e-6f) << "bone " << b << " vertex " << v;
            EXPECT_NEAR(got.y, want.y, 1e-6f) << "bone " << b << " vertex " << v;
            EXPECT_NEAR(got.z, want.z, 1e-6f) << "bone " << b << " vertex " << v;
        }
    }
    ASSERT_EQ(mesh.GetSkinWeightCount(), 8u);
    for (int v = 0; v < 8; ++v)
    {
        const BoneWeights4& w = mesh.GetBoneWeights()[v];
        const bool knee = v >= 4;
        EXPECT_EQ(w.boneIndex[0], knee ? 1 : 0) << v;
        EXPECT_EQ(w.weight[0], knee ? 0.75f : 1.0f) << v;
        EXPECT_EQ(w.weight[1], knee ? 0.25f : 0.0f) << v;
        EXPECT_EQ(w.boneIndex[1], 0) << v;
        EXPECT_EQ(w.weight[2] + w.weight[3], 0.0f) << v;
    }

    EXPECT_EQ(static_cast<SkinnedMeshRenderer*>(live[byClass["SkinnedMeshRenderer"]])->GetBones().size(), 2u);
}

// An atlas packs a sprite where it lies on the atlas's page: the sprite reads back with the atlas's
// tag, a render-data key and no texture of its own, and the atlas with the sprite's placement on
// the page under that key; the engine's own writer gives the stored bytes of both again. A sprite
// that does not fit the page is refused.
TEST(DataFolderWriter, AnAtlasPacksItsSpritesWhereTheyLieOnItsPage)
{
    TemporaryFolder work;
    std::filesystem::copy(TestSupport::SourcePath("Tools/OndrelDataFolderWriter/Demo/Textures"), work / "Textures",
        std::filesystem::copy_options::recursive);
    work.Write("atlas.txt", "scene Assets/Scenes/Atlas.scene\n"
                            "texture Ground Textures/ground.png\n"
                            "sprite Patch Ground 16 16 0 32 16\n"
                            "atlas Sheet ui Ground Patch\n"
                            "object Flag\n"
                            "  component SpriteRenderer\n"
                            "    field m_Sprite Patch\n");
    const ProgramRunner::Result written = RunWriter(work, "atlas.txt", "bundle");
    ASSERT_EQ(written.status, 0) << written.err;

    ReadBackScope scope;
    const StoredObjects level = ReadStoredObjects(scope.folder, work / "bundle/Data/level0");
    std::map<std::string, int64_t> byClass;
    for (const auto& [pathID, object] : level.objects)
        if (object.first != nullptr)
            byClass[object.first->className] = pathID;
    ASSERT_EQ(byClass.count("Sprite"), 1u);
    ASSERT_EQ(byClass.count("SpriteAtlas"), 1u);
    std::map<int64_t, Object*> live = ProduceAndRead(level);
    for (const char* name : {"Sprite", "SpriteAtlas"})
        EXPECT_EQ(WriteObjectBytes(*live[byClass[name]], kTransferPersistentReferences), level.objects.at(byClass[name]).second) << name;

    const Sprite& sprite = *static_cast<Sprite*>(live[byClass["Sprite"]]);
    const SpriteAtlas& atlas = *static_cast<SpriteAtlas*>(live[byClass["SpriteAtlas"]]);
    ASSERT_EQ(sprite.GetAtlasTags().size(), 1u);
    EXPECT_EQ(sprite.GetAtlasTags()[0], core::string("ui"));
    EXPECT_EQ(sprite.GetSpriteAtlas().GetInstanceID(), 0) << "bound only when a script registers the atlas";
    EXPECT_EQ(sprite.GetRenderData().texture.GetInstanceID(), 0) << "a packed sprite draws from its atlas";
    EXPECT_EQ(sprite.GetRenderData().settingsRaw, 3u);
    EXPECT_STREQ(atlas.GetName(), "Sheet");
    EXPECT_EQ(atlas.GetTag(), core::string("ui"));
    ASSERT_EQ(atlas.GetPackedSprites().size(), 1u);
    EXPECT_EQ(atlas.GetPackedSprites()[0].GetInstanceID(), Local(byClass["Sprite"]));
    ASSERT_EQ(atlas.GetPackedSpriteNamesToIndex().size(), 1u);
    EXPECT_EQ(atlas.GetPackedSpriteNamesToIndex()[0], core::string("Patch"));
    EXPECT_NE(sprite.GetRenderDataKey().first.data[0], 0u);
    ASSERT_TRUE(atlas.CanBindTo(&sprite));
    const SpriteAtlasData& data = *atlas.GetRenderData(sprite);
    EXPECT_EQ(data.texture.GetInstanceID(), Local(byClass["Texture2D"]));
    EXPECT_EQ(data.textureRect.x, 16.0f);
    EXPECT_EQ(data.textureRect.width, 32.0f);
    // Positions in units map to texels around the rectangle's centre, as for the unpacked sprite.
    EXPECT_EQ(data.uvTransform, Vector4f(16.0f, 32.0f, 16.0f, 8.0f));
    EXPECT_EQ(data.downscaleMultiplier, 1.0f);
    EXPECT_EQ(data.settingsRaw, 3u);

    work.Write("bad.txt", "scene Assets/Scenes/Atlas.scene\n"
                          "texture Ground Textures/ground.png\n"
                          "texture Emblem Textures/emblem.png\n"
                          "sprite Patch Ground 16 16 0 32 16\n"
                          "atlas Sheet ui Emblem Patch\n");
    const ProgramRunner::Result refused = RunWriter(work, "bad.txt", "bad");
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.err.find("bad.txt:5: the sprite \"Patch\" lies outside the atlas's page of 32 x 32 pixels"), std::string::npos) << refused.err;
}

// An object's layer is a number or a name the tag manager knows: built in, or one of the user
// layers the description gives the tag manager, which the global managers store; no statement
// leaves layer 0, and a name or number the tag manager cannot hold is refused with its line.
TEST(DataFolderWriter, ObjectsTakeTheirLayerByNumberOrByTheTagManagersName)
{
    TemporaryFolder work;
    const std::string layers = "set TagManager layers Default TransparentFX \"Ignore Raycast\" \"\" Water UI \"\" \"\" Walker Piece\n";
    work.Write("layers.txt", layers + "scene Assets/Scenes/Layers.scene\n"
                                      "object Plain\n"
                                      "object Span\n"
                                      "  layer Piece\n"
                                      "  component BoxCollider\n"
                                      "object Panel\n"
                                      "  layer UI\n"
                                      "object Last\n"
                                      "  layer 31\n");
    const ProgramRunner::Result written = RunWriter(work, "layers.txt", "bundle");
    ASSERT_EQ(written.status, 0) << written.err;

    ReadBackScope scope;
    const StoredObjects level = ReadStoredObjects(scope.folder, work / "bundle/Data/level0");
    std::map<int64_t, Object*> live = ProduceAndRead(level);
    std::map<std::string, uint32_t> layerOf; // by object name
    for (const auto& [pathID, object] : level.objects)
        if (object.first == &ClassType::GameObject)
        {
            const GameObject* gameObject = static_cast<GameObject*>(live[pathID]);
            layerOf[gameObject->GetName()] = gameObject->GetLayer();
        }
    EXPECT_EQ(layerOf, (std::map<std::string, uint32_t>{{"Plain", 0u}, {"Span", 9u}, {"Panel", 5u}, {"Last", 31u}}));
    const StoredObjects managers = ReadStoredObjects(scope.folder, work / "bundle/Data/globalgamemanagers");
    const TagManager* tags = nullptr;
    for (const auto& [pathID, object] : managers.objects)
        if (object.first == &ClassType::TagManager)
            tags = static_cast<TagManager*>(ReadBack(object.first, object.second, scope.model));
    ASSERT_NE(tags, nullptr);
    EXPECT_EQ(tags->StringToLayer("Piece"), 9) << "the player names the layer as the writer did";
    EXPECT_EQ(tags->StringToLayer("Walker"), 8);

    const struct
    {
        const char* layer;
        bool known;
    } cases[] = {{"Water", true}, {"0", true}, {"32", false}, {"-1", false}, {"Nowhere", false}, {"Hidden", false}, {"007", false}};
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.layer);
        work.Write("bad.txt", layers + "scene Assets/Scenes/Bad.scene\nobject Odd\n  layer \"" + each.layer + "\"\n");
        const ProgramRunner::Result run = RunWriter(work, "bad.txt", "bad");
        EXPECT_EQ(run.status == 0, each.known) << run.err;
        if (!each.known)
        {
            EXPECT_NE(run.err.find(std::string("bad.txt:4: \"") + each.layer + "\" is neither a layer number from 0 to 31 nor a layer the tag manager knows"),
                std::string::npos)
                << run.err;
        }
    }
}
// A 16-bit PCM WAV of `frames` frames of silence.
std::string SilentWav(int channels, int rate, int frames)
{
    std::string wav;
    auto number = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wav.push_back(static_cast<char>(value >> (8 * i)));
    };
    const uint32_t data = static_cast<uint32_t>(frames * channels * 2);
    wav += "RIFF";
    number(36 + data, 4);
    wav += "WAVEfmt ";
    number(16, 4);
    number(1, 2);
    number(static_cast<uint32_t>(channels), 2);
    number(static_cast<uint32_t>(rate), 4);
    number(static_cast<uint32_t>(rate * channels * 2), 4);
    number(static_cast<uint32_t>(channels * 2), 2);
    number(16, 2);
    wav += "data";
    number(data, 4);
    wav.append(data, '\0');
    return wav;
}

// Text and audio resources come from files beside the description: the text asset holds the
// file's bytes (a zero byte and non-ASCII ones too), the audio clip the sound's format as the
// audio kit decodes it and a range of "resources.resource" holding the file; the resource
// manager lists both under their paths. A file that is missing, not a sound, or outside the
// description's folder is refused with its line.
TEST(DataFolderWriter, TextAndAudioResourcesComeFromFilesBesideTheDescription)
{
    TemporaryFolder work;
    const std::string table = std::string("#texts;en;ar\n1\nhello;Hello;\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7\n") + std::string(1, '\0');
    work.Write("Texts/table.txt", table);
    const std::string wav = SilentWav(2, 22050, 4410);
    work.Write("Sounds/tick.wav", wav);
    work.Write("files.txt", "scene Assets/Scenes/Files.scene\n"
                            "object Plain\n"
                            "textresource Texts/demo Texts/table.txt\n"
                            "audioresource Sounds/Tick Sounds/tick.wav\n");
    const ProgramRunner::Result written = RunWriter(work, "files.txt", "bundle");
    ASSERT_EQ(written.status, 0) << written.err;

    ReadBackScope scope;
    SetMainThreadID(); // the clip read back releases its sound handle, which the main thread does
    const StoredObjects resources = ReadStoredObjects(scope.folder, work / "bundle/Data/resources.assets");
    const TextAsset* text = nullptr;
    const AudioClip* clip = nullptr;
    int64_t textID = 0, clipID = 0;
    for (const auto& [pathID, object] : resources.objects)
    {
        if (object.first == &ClassType::TextAsset)
            text = static_cast<TextAsset*>(ReadBack(object.first, object.second, scope.model)), textID = pathID;
        if (object.first == &ClassType::AudioClip)
            clip = static_cast<AudioClip*>(ReadBack(object.first, object.second, scope.model)), clipID = pathID;
    }
    ASSERT_NE(text, nullptr);
    ASSERT_NE(clip, nullptr);
    EXPECT_STREQ(text->GetName(), "demo");
    EXPECT_EQ(std::string(text->GetScriptText().c_str(), text->GetScriptText().size()), table);
    EXPECT_STREQ(clip->GetName(), "Tick");
    EXPECT_EQ(clip->GetStoredFrequency(), 22050);
    EXPECT_FLOAT_EQ(clip->GetStoredLengthSeconds(), 0.2f);
    EXPECT_EQ(clip->GetCompressionFormat(), 0) << "PCM";
    const StreamedResource& range = clip->GetResource();
    EXPECT_STREQ(range.m_Source.c_str(), "resources.resource");
    std::ifstream in(work / "bundle/Data/resources.resource", std::ios::binary);
    const std::string stream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_LE(range.m_Offset + range.m_Size, stream.size());
    EXPECT_EQ(stream.substr(range.m_Offset, range.m_Size), wav);

    const StoredObjects managers = ReadStoredObjects(scope.folder, work / "bundle/Data/globalgamemanagers");
    const ResourceManager* manager = nullptr;
    for (const auto& [pathID, object] : managers.objects)
        if (object.first == &ClassType::ResourceManager)
            manager = static_cast<ResourceManager*>(ReadBack(object.first, object.second, scope.model));
    ASSERT_NE(manager, nullptr);
    std::map<std::string, int32_t> listed;
    for (const auto& [path, pointer] : manager->GetContainer())
        listed[path.c_str()] = pointer.GetInstanceID();
    EXPECT_EQ(listed, (std::map<std::string, int32_t>{{"sounds/tick", 100000 + Local(clipID)}, {"texts/demo", 100000 + Local(textID)}}))
        << "in the first external, resources.assets";

    work.Write("noise.bin", "not a sound at all, just some words");
    const struct
    {
        const char* statement;
        const char* error;
    } cases[] = {
        {"textresource Texts/gone Texts/gone.txt", "bad.txt:3: cannot read the file"},
        {"audioresource Sounds/noise noise.bin", "bad.txt:3: the sound file"},
        {"audioresource Sounds/far ../far.wav", "bad.txt:3: the file \"../far.wav\" of a resource must lie beside the description"},
        {"textresource Texts/abs /etc/hostname", "bad.txt:3: the file \"/etc/hostname\" of a resource must lie beside the description"},
        {"textresource Sounds/Tick Texts/table.txt", "bad.txt:4: the resource \"Sounds/Tick\" is described twice"},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.statement);
        work.Write("bad.txt", std::string("scene Assets/Scenes/Bad.scene\nobject Odd\n") +
                                  (std::string(each.statement).find("Sounds/Tick") != std::string::npos ? "audioresource Sounds/Tick Sounds/tick.wav\n" : "") +
                                  each.statement + "\n");
        const ProgramRunner::Result run = RunWriter(work, "bad.txt", "bad");
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.err.find(each.error), std::string::npos) << run.err;
    }
}
} // namespace DataFolderWriterRoundTripDetail

namespace DataFolderWriterRoundTripDetail
{
// The first interpreter that imports scipy: the one on the PATH, else the system's (where the
// Debian package installs it); empty when neither does.
std::string ScipyPython()
{
    for (const char* candidate : {"python3", "/usr/bin/python3"})
        if (ProgramRunner::Run({candidate, "-c", "import scipy.spatial.transform"}).status == 0)
            return candidate;
    return std::string();
}

// A bone's global place in one pose of the reference.
struct ReferencePlace
{
    double p[3];
    double q[4];
};

// The demo's mannequin, from the demo written as a loose bundle: its humanoid avatar (the 25 bones with
// their joint axes and limits) and its muscle clip read back by the engine's readers; each of the
// clip's three poses (the T-pose, both elbows bent 90 degrees by the forearm stretch muscles, the
// spine twisted 30 degrees) sampled, retargeted onto the avatar's human skeleton and made global,
// against what HumanoidReference.py works out with scipy's rotations from the description's
// objects, axes and limits: hands and feet to 1e-4, the limbs' rotations to 0.05 degrees (and the
// T-pose again at the end, where the clip loops).
TEST(DataFolderWriter, TheDemoMannequinsPosesRetargetAsScipyWorksThemOut)
{
    using namespace quorrel;
    const std::string python = ScipyPython();
    ASSERT_FALSE(python.empty()) << "no python3 imports scipy (scripts/ensure-packages.sh installs python3-scipy)";
    const ProgramRunner::Result reference = ProgramRunner::Run({python, TestSupport::SourcePath("Tests/Tools/OndrelDataFolderWriter/HumanoidReference.py"),
        TestSupport::SourcePath("Tools/OndrelDataFolderWriter/Demo/demo.txt"), "MannequinRig", "MannequinPoses"});
    ASSERT_EQ(reference.status, 0) << reference.err;
    std::map<std::pair<int, std::string>, ReferencePlace> expected;
    std::istringstream lines(reference.out);
    int pose = 0;
    std::string bone;
    ReferencePlace place{};
    while (lines >> pose >> bone >> place.p[0] >> place.p[1] >> place.p[2] >> place.q[0] >> place.q[1] >> place.q[2] >> place.q[3])
        expected[{pose, bone}] = place;
    ASSERT_EQ(expected.size(), 4u * kHumanBoneCount) << reference.out;

    TemporaryFolder work;
    const ProgramRunner::Result written = ProgramRunner::Run({TestSupport::BuildPath("bin/OndrelDataFolderWriter"), "--description",
        TestSupport::SourcePath("Tools/OndrelDataFolderWriter/Demo/demo.txt"), "--bundle", work / "demo", "--loose"});
    ASSERT_EQ(written.status, 0) << written.err;
    ReadBackScope scope;
    const StoredObjects level = ReadStoredObjects(scope.folder, work / "demo/Data/level0");
    Avatar* avatar = nullptr;
    AnimationClip* clip = nullptr;
    for (const auto& [pathID, object] : level.objects)
    {
        if (object.first == &ClassType::Avatar || object.first == &ClassType::AnimationClip)
        {
            NamedObject* named = static_cast<NamedObject*>(ReadBack(object.first, object.second, scope.model));
            if (std::string(named->GetName()) == "MannequinRig")
                avatar = static_cast<Avatar*>(named);
            if (std::string(named->GetName()) == "MannequinPoses")
                clip = static_cast<AnimationClip*>(named);
        }
    }
    ASSERT_NE(avatar, nullptr);
    ASSERT_NE(clip, nullptr);
    const AvatarConstant* constant = avatar->GetAvatarConstant();
    ASSERT_TRUE(constant != nullptr && constant->IsHuman());
    const Human& human = *constant->m_Human;
    const ClipMuscleConstant* muscle = clip->GetMuscleClip();
    ASSERT_TRUE(muscle != nullptr && !muscle->m_Clip.IsNull());
    EXPECT_TRUE(IsHumanClip(*muscle));
    EXPECT_TRUE(muscle->m_LoopTime);
    EXPECT_EQ(muscle->m_StopTime, 3.0f);

    memory::ChainedAllocator arena(kMemAnimation, 1 << 16);
    const Skeleton& skeleton = *human.m_Skeleton;
    SkeletonPose* local = CreateSkeletonPose(skeleton, arena);
    SkeletonPose* global = CreateSkeletonPose(skeleton, arena);
    ClipMemory* memory = CreateClipMemory(*muscle->m_Clip, ClipCurveCount(*muscle), arena);
    ClipOutput* output = CreateClipOutputOfCount(ClipCurveCount(*muscle), arena);
    ASSERT_TRUE(local != nullptr && global != nullptr && memory != nullptr && output != nullptr);
    const struct
    {
        const char* what;
        float muscles[3]; // "Left Forearm Stretch", "Right Forearm Stretch", "Spine Twist Left-Right"
    } poses[] = {{"T-pose", {0, 0, 0}}, {"elbows bent", {1, 1, 0}}, {"spine twisted", {0, 0, 1}}, {"T-pose again", {0, 0, 0}}};
    for (int p = 0; p < 4; ++p)
    {
        SCOPED_TRACE(poses[p].what);
        EvaluateClip(*muscle->m_Clip, static_cast<float>(p), *memory, *output);
        HumanPose sampled;
        ValuesToHumanPose(*muscle, output->values, sampled);
        EXPECT_EQ(sampled.m_DoFArray[42], poses[p].muscles[0]);
        EXPECT_EQ(sampled.m_DoFArray[51], poses[p].muscles[1]);
        EXPECT_EQ(sampled.m_DoFArray[2], poses[p].muscles[2]);
        HumanPose work;
        RetargetTo(human, sampled, nullptr, xform(), work, *local, *global);
        ComputeGlobalPose(skeleton, *local, *global);
        for (int b : {kLeftHand, kRightHand, kLeftFoot, kRightFoot})
        {
            const ReferencePlace& e = expected.at({p, GetHumanBoneName(b)});
            const float3& t = global->m_X[human.m_HumanBoneIndex[b]].t;
            EXPECT_NEAR(t.x, e.p[0], 1e-4) << GetHumanBoneName(b);
            EXPECT_NEAR(t.y, e.p[1], 1e-4) << GetHumanBoneName(b);
            EXPECT_NEAR(t.z, e.p[2], 1e-4) << GetHumanBoneName(b);
        }
        for (int b : {kLeftUpperLeg, kRightUpperLeg, kLeftLowerLeg, kRightLowerLeg, kLeftFoot, kRightFoot, kSpine, kChest, kLeftUpperArm, kRightUpperArm,
                      kLeftLowerArm, kRightLowerArm, kLeftHand, kRightHand})
        {
            const ReferencePlace& e = expected.at({p, GetHumanBoneName(b)});
            const float4& q = global->m_X[human.m_HumanBoneIndex[b]].q;
            // The angle of the rotation between the two, from its vector part (exact near 0).
            const double w = e.q[3] * q.w + e.q[0] * q.x + e.q[1] * q.y + e.q[2] * q.z;
            const double x = e.q[3] * q.x - e.q[0] * q.w - e.q[1] * q.z + e.q[2] * q.y;
            const double y = e.q[3] * q.y + e.q[0] * q.z - e.q[1] * q.w - e.q[2] * q.x;
            const double z = e.q[3] * q.z - e.q[0] * q.y + e.q[1] * q.x - e.q[2] * q.w;
            const double degrees = 2.0 * std::atan2(std::sqrt(x * x + y * y + z * z), std::fabs(w)) * 180.0 / 3.14159265358979;
            EXPECT_LT(degrees, 0.05) << GetHumanBoneName(b);
        }
    }
    DestroyClipOutput(output, arena);
    DestroyClipMemory(memory, arena);
}
} // namespace DataFolderWriterRoundTripDetail
