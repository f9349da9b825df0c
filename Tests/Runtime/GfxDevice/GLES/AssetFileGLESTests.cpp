// End to end on Mesa, from one stored file: a textured shader with programs for OpenGL ES 2 and 3,
// its material ("_MainTex" a 16 x 16 checkerboard texture, "_Color"), a cube stored raw and the
// same cube stored at compression level 2, and a game object for each cube with a MeshFilter and
// a MeshRenderer. The file is written with each object's own transfer and read back through the
// persistent manager; every loaded object is compared with the one it was written from, and each
// renderer's node draws its cube into a 128 x 128 render texture under a fixed view and
// projection, against one golden picture, at OpenGL ES levels 1 and 2. Both cubes draw the same
// picture.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderNodeQueuePreparation.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Serialize/PersistentIdentifiers.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/GfxDevice/GLES/RendererGLESFixture.h"
#include "Tests/Runtime/Serialize/ObjectBytesWriter.h"
#include "Tests/Runtime/Serialize/SerializedFileBuilder.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/ScriptingTestHarness.h"
#include "Tests/Support/SourceDirectory.h"

namespace
{
using namespace RendererGLESTesting;

// Side of the render texture, of the read-back and of the golden picture alike; one picture is 128
// * 128 * 4 = 65536 bytes of RGBA.
constexpr int kAssetTargetSize = 128;
// _MainTex times _Color, with back faces culled and a depth test, for platforms 5 (OpenGL ES 2) and 9 (OpenGL ES 3).
ShaderAssetWriter::Bytes AssetShaderBytes()
{
    namespace A = ShaderAssetWriter;
    SerializedPass pass = A::MakePass("TEXTURED", {A::Variant{kES2ProgramType, 0, 1}, A::Variant{kES3ProgramType, 0, 1}});
    // Because back faces are culled, the winding made in MakeCube matters: a face wound the other
    // way would be missing from the picture.
    pass.m_State.culling = SerializedShaderFloatValue(2.0f);
    pass.m_State.zTest = SerializedShaderFloatValue(4.0f);
    pass.m_State.zWrite = SerializedShaderFloatValue(1.0f);
    A::StoredShader stored;
    stored.assetName = "AssetTextured";
    stored.form = A::MakeForm("Tests/AssetTextured", {A::MakeSubShader({pass})});
    SerializedProperty color;
    color.m_Name = "_Color";
    color.m_Type = kSerializedPropertyColor;
    // The default is white, while the test's material sets (1, 0.9, 0.8, 1), so the colour check
    // after loading cannot pass on the default alone.
    for (float& v : color.m_DefValue)
        v = 1.0f;
    SerializedProperty texture;
    texture.m_Name = "_MainTex";
    texture.m_Type = kSerializedPropertyTexture;
    stored.form.m_PropInfo.m_Props.push_back(color);
    stored.form.m_PropInfo.m_Props.push_back(texture);
    stored.table = A::MakeTable({A::Slice{5, TexturedProgramData(kES2ProgramType, "MeshTextured100.glsl")},
        A::Slice{9, TexturedProgramData(kES3ProgramType, "MeshTextured300.glsl")}});
    return A::Write(stored);
}

// Object references written as path ids of the one file.
class AssetFileReferences final : public IPersistentIdentifierConverter
{
public:
    // Maps instance id to path id. WriteAssetFile fills it completely before the first object is
    // written, because references also run forwards: the material (2) names the texture (3).
    std::map<int32_t, int64_t> pathIDs;
    void InstanceIDToLocalSerializedObjectIdentifier(int32_t instanceID, LocalSerializedObjectIdentifier& identifier) override
    {
        // An instance missing from the map gets path id 0, which no object of this file has, since
        // ids start at 1. File index 0 stands for the file itself.
        const auto found = pathIDs.find(instanceID);
        identifier.localSerializedFileIndex = 0;
        identifier.localIdentifierInFile = found != pathIDs.end() ? found->second : 0;
    }
    // The converter is installed just while objects are written, which needs the other direction;
    // reading back happens under the converter that was there before.
    int32_t LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier&) override { return 0; }
};

// Fixture with the OpenGL ES level as its parameter. Its helpers follow the test's path: make the
// objects, write them as one file, look up what was loaded, draw a renderer.
class AssetFileGLESMesa : public RendererGLESMesa, public ::testing::WithParamInterface<int>
{
protected:
    // DrawNode looks up the callbacks of kRendererMesh, so they have to be registered before the
    // first draw.
    void StartRenderers() override { MeshRenderer::RegisterRenderCallbacks(); }
    void StopRenderers() override { MeshRenderer::CleanupClass(); }

    // A cube of half size 0.5, four vertices a face, each face's texture coordinates over the
    // whole texture; faces wound clockwise seen from outside (the engine's front faces).
    Mesh* MakeCube(const char* name)
    {
        Mesh* mesh = Own(static_cast<Mesh*>(Object::Produce(&ClassType::Mesh, &ClassType::Mesh, 0, kMemManager, kCreateObjectDefault)));
        mesh->SetName(name);
        // Each face: an outward axis and two in-face axes whose cross product points inwards.
        const Vector3f faces[6][3] = {{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
            {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
            {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}};
        // The faces share no vertices, because a cube corner may need other texture coordinates in
        // another face. That gives 24 vertices and 36 indices.
        std::vector<Vector3f> positions;
        std::vector<Vector2f> uvs;
        std::vector<uint16_t> indices;
        const Vector2f corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& face : faces)
        {
            const uint16_t first = uint16_t(positions.size());
            for (const Vector2f& c : corners)
            {
                // Subtracting 0.5 centres the corners on the face. First face, corner (1, 0):
                // (0.5, 0, 0) + (0, 0, 1) * 0.5 + (0, 1, 0) * -0.5 = (0.5, -0.5, 0.5).
                positions.push_back(face[0] * 0.5f + face[1] * (c.x - 0.5f) + face[2] * (c.y - 0.5f));
                uvs.push_back(c);
            }
            // Two triangles along the face's diagonal, both in corner order so that they wind
            // alike. For the second face, first is 4 and the indices are 4, 5, 6 and 4, 6, 7.
            indices.insert(indices.end(), {first, uint16_t(first + 1), uint16_t(first + 2), first, uint16_t(first + 2), uint16_t(first + 3)});
        }
        // The order matters: SetVertices gives the mesh its 24 vertices, AddChannel adds two
        // floats to each of them, and only then can an iterator over that channel be taken.
        mesh->SetVertices(positions.data(), positions.size());
        mesh->AddChannel(kShaderChannelTexCoord0, kVertexFormatFloat, 2);
        StrideIterator<Vector2f> uv = mesh->GetWritableSharedData().m_VertexData.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0);
        for (const Vector2f& value : uvs)
        {
            *uv = value;
            ++uv;
        }
        // The loop wrote straight into the vertex data, past the mesh's setters, so the mesh has
        // to be told that this channel changed.
        mesh->SetChannelsDirty(kShaderChannelMaskTexCoord0, false);
        EXPECT_TRUE(mesh->SetIndices(indices.data(), uint32_t(indices.size()), true, 0, kPrimitiveTriangles, 0));
        mesh->RecalculateBounds();
        return mesh;
    }
    // 16 x 16 texels in checks of 4 x 4, orange and dark blue, sampled without filtering.
    Texture2D* MakeCheckerboard()
    {
        Texture2D* texture =
            Own(static_cast<Texture2D*>(Object::Produce(&ClassType::Texture2D, &ClassType::Texture2D, 0, kMemManager, kCreateObjectDefault)));
        texture->SetName("Checks");
        EXPECT_TRUE(texture->InitTexture(16, 16, kTexFormatRGBA32, 0, 1, 1, 0, kTexDim2D));
        std::vector<ColorRGBA32> texels(256);
        // Whole checks are counted along both axes and an even sum is orange: texel (5, 2) gives 1
        // + 0 = 1, dark blue; texel (5, 6) gives 1 + 1 = 2, orange.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                texels[size_t(y * 16 + x)] = ((x / 4 + y / 4) % 2 == 0) ? ColorRGBA32{240, 140, 20, 255} : ColorRGBA32{20, 40, 120, 255};
        texture->SetPixels32(0, texels.data(), 256);
        texture->SetFilterMode(kTexFilterNearest);
        // The texels are needed again after the upload, by the transfer that writes the file and
        // by GetPixels32 in the test.
        texture->Apply(false, false);
        return texture;
    }
    GameObject* MakeStatue(const char* name, Mesh& mesh, Material& material)
    {
        // The list of component names is variadic and ends at the typed null pointer. Its order
        // fixes the path ids later: transform, filter and renderer follow their game object.
        GameObject* go = Own(CreateGameObjectWithComponentsAndFlags(name, 0, true, "Transform", "MeshFilter", "MeshRenderer", static_cast<const char*>(nullptr)));
        static_cast<MeshFilter*>(go->QueryComponentByType(ClassType::MeshFilter))->SetMesh(&mesh);
        MeshRenderer* renderer = static_cast<MeshRenderer*>(go->QueryComponentByType(ClassType::MeshRenderer));
        // Slot 0 has to exist before a material can be put into it.
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material.GetInstanceID(), 0);
        Transform* transform = go->QueryTransform();
        // Both statues get the same pose, without which their pictures could not be compared with
        // one golden picture. The four rotation values have a squared sum of 0.9975, so they are
        // normalized to a unit quaternion.
        transform->SetLocalPosition(Vector3f(0.1f, -0.05f, 0.0f));
        transform->SetLocalRotation(Normalize(Quaternionf(0.25f, 0.35f, 0.05f, 0.9f)));
        return go;
    }

    // Writes the objects in order (path ids from 1), the shader first as its stored bytes; answers
    // the file's path.
    std::string WriteAssetFile(const ShaderAssetWriter::Bytes& shaderBytes, Shader& shader, const std::vector<Object*>& objects)
    {
        AssetFileReferences references;
        // The live shader came from another file, yet the material's reference must lead to path
        // id 1 of this one, where the shader's bytes are stored. The other objects follow from 2,
        // so objects[3], the plain cube, gets 5.
        references.pathIDs[shader.GetInstanceID()] = 1;
        for (size_t i = 0; i < objects.size(); ++i)
            references.pathIDs[objects[i]->GetInstanceID()] = int64_t(i + 2);
        SerializedFileBuilder builder;
        // BuilderType keeps a plain pointer to its tree. Holding the trees by unique_ptr keeps
        // those addresses valid while the vector grows, and the vector itself outlives Build.
        std::vector<std::unique_ptr<TypeTree>> trees;
        std::map<const TypeRecord*, int32_t> typeIndex;
        // Answers the index of the object's type in the builder, adding the type on first sight.
        // Objects of one class share an entry: the thirteen objects of the test's file need eight
        // types.
        auto typeOf = [&](Object& object) {
            const auto found = typeIndex.find(object.GetType());
            if (found != typeIndex.end())
                return found->second;
            trees.push_back(std::make_unique<TypeTree>());
            GenerateTypeTree(object, *trees.back(), 0);
            BuilderType type;
            type.classID = object.GetType()->persistentTypeID;
            type.tree = trees.back().get();
            builder.types.push_back(type);
            return typeIndex[object.GetType()] = int32_t(builder.types.size() - 1);
        };
        // One BuilderObject is reused, with path id, type and bytes set anew before it is pushed.
        // The shader's bytes go in as they were given; the live shader only supplies the type
        // tree.
        BuilderObject stored;
        stored.pathID = 1;
        stored.type = typeOf(shader);
        stored.bytes = shaderBytes;
        builder.objects.push_back(stored);
        IPersistentIdentifierConverter* previous = GetPersistentIdentifierConverter();
        // The converter is global state that the transfers consult for object references, so it is
        // swapped in around the writing loop.
        SetPersistentIdentifierConverter(&references);
        for (size_t i = 0; i < objects.size(); ++i)
        {
            stored.pathID = int64_t(i + 2);
            stored.type = typeOf(*objects[i]);
            stored.bytes = WriteObjectBytes(*objects[i], kTransferPersistentReferences);
            builder.objects.push_back(stored);
        }
        // Needed before returning: `references` is a local, and the global pointer would otherwise
        // outlive it.
        SetPersistentIdentifierConverter(previous);
        const std::vector<uint8_t> bytes = builder.Build();
        const std::string path = m_Folder->GetFolder() + "/scene.assets";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is handed out.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // Finds a loaded object by its path id. The answer is null both when there is no such object
    // and when it has another type, so the cast below is reached only by a matching object, whose
    // id is then noted in m_Owned.
    template <class T>
    T* Loaded(const std::string& path, int64_t pathID, const TypeRecord& type)
    {
        Object* object = Object::IDToPointer(m_Folder->GetManager().PathAndPathIDToInstanceID(core::string(path.c_str()), pathID));
        if (object == nullptr || !object->IsDerivedFrom(&type))
            return nullptr;
        m_Owned.push_back(object->GetInstanceID());
        return static_cast<T*>(object);
    }

    // The renderer's node, made as a camera's preparation makes it, drawn under the fixed view
    // and projection; the read-back.
    std::vector<uint8_t> DrawNode(MeshRenderer& renderer, Material& material, RenderTexture& target)
    {
        // Room for exactly one node. The scene list holds one entry and the visible list names it
        // by index 0, so the preparation callback sees a scene of a single renderer.
        RenderNodeQueue queue(kMemTempAlloc);
        queue.Reserve(1);
        queue.SetSize(1);
        RendererSceneEntry entry;
        entry.renderer = &renderer;
        const int32_t visible[1] = {0};
        RenderNodePrepareContext prepare;
        prepare.nodes = queue.GetNodes();
        prepare.pageBuffer = &queue.GetLinearBuffer();
        prepare.sceneList = RendererCullData{&entry, nullptr, 1};
        prepare.visibleIndices = visible;
        prepare.end = 1;
        GetRenderNodeCallbacks(kRendererMesh).mainThread(prepare);
        // ASSERT_ macros cannot be used in a function that returns a value. The empty answer below
        // stops the test instead, at its check of the picture's size, and no unprepared node is
        // drawn.
        EXPECT_EQ(prepare.writeIndex, 1u);
        if (prepare.writeIndex != 1)
            return {};
        const RenderNode& node = queue.GetNode(0);

        ShaderPassContext context(kMemTempAlloc);
        EXPECT_TRUE(RenderTexture::SetActive(&target));
        // Clears the target made active just above, depth included, so the second cube drawn into
        // it does not depend on the first. The grey of 0.1 is 25.5 of 255 and reads back as 26.
        GraphicsHelper::Clear(GraphicsHelper::kClearColor | GraphicsHelper::kClearDepth, ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f), 1.0f, 0, context);
        Matrix4x4f view;
        // The world is moved 2.5 along the view axis. A cube of half size 0.5 reaches at most 0.87
        // from its centre, so it lies at depths of about 1.6 to 3.4, well between the planes at
        // 0.3 and 10.
        view.SetTRS(Vector3f(0.0f, 0.0f, -2.5f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), Vector3f(1.0f, 1.0f, 1.0f));
        Matrix4x4f projection;
        projection.SetPerspective(50.0f, 1.0f, 0.3f, 10.0f);
        device->SetViewMatrix(view);
        device->SetProjectionMatrix(projection);
        // The product is formed from the two matrices just set, so this comes after both and
        // before the pass and the draw.
        device->UpdateViewProjectionMatrix();
        // Besides setting up the pass, this answers the channels that the draw callback is given;
        // -1 is the failure value.
        int32_t channels = material.SetPass(0, context, 0);
        EXPECT_NE(channels, -1);
        device->SetWorldMatrixAndType(node.worldMatrix, node.transformType);
        node.drawCallback(queue, 0, &channels, 0);
        std::vector<uint8_t> pixels = ReadTarget(kAssetTargetSize);
        // The cleanup callback is optional and takes the queue, so it runs after the draw and
        // while the queue still exists.
        if (node.cleanupCallback != nullptr)
            node.cleanupCallback(queue, 0);
        return pixels;
    }
};

// Compares two meshes vertex by vertex and index by index. The bounds are absolute differences,
// and a bound of 0 demands equal values. Indices must match exactly in both storage forms.
void ExpectSameStoredMesh(const Mesh& written, const Mesh& loaded, float positionBound, float uvBound)
{
    // The loop and the copies below size everything by the written mesh, so a different count must
    // end the comparison here. The assertion leaves this helper only; the calling test goes on.
    ASSERT_EQ(loaded.GetVertexCount(), written.GetVertexCount());
    EXPECT_EQ(loaded.GetAvailableChannels(), written.GetAvailableChannels());
    dynamic_array<uint32_t> writtenIndices, loadedIndices;
    written.GetIndices(writtenIndices, 0, true);
    loaded.GetIndices(loadedIndices, 0, true);
    EXPECT_EQ(std::vector<uint32_t>(loadedIndices.begin(), loadedIndices.end()), std::vector<uint32_t>(writtenIndices.begin(), writtenIndices.end()));
    const uint32_t n = written.GetVertexCount();
    std::vector<Vector3f> writtenPositions(n), loadedPositions(n);
    written.GetVerticesCopy(writtenPositions.data());
    loaded.GetVerticesCopy(loadedPositions.data());
    std::vector<Vector2f> writtenUV(n), loadedUV(n);
    ASSERT_TRUE(written.ExtractChannel(kShaderChannelTexCoord0, kVertexFormatFloat, 2, writtenUV.data()));
    ASSERT_TRUE(loaded.ExtractChannel(kShaderChannelTexCoord0, kVertexFormatFloat, 2, loadedUV.data()));
    for (uint32_t v = 0; v < n; ++v)
    {
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(loadedPositions[v][axis], writtenPositions[v][axis], positionBound) << "vertex " << v;
        EXPECT_NEAR(loadedUV[v].x, writtenUV[v].x, uvBound) << "vertex " << v;
        EXPECT_NEAR(loadedUV[v].y, writtenUV[v].y, uvBound) << "vertex " << v;
    }
}

TEST_P(AssetFileGLESMesa, OneStoredFileLoadsEveryObjectAndBothCubesDrawTheGoldenPicture)
{
    if (GetParam() == 2)
        SetSelectedRenderingAPI(3);
    // Parameter 1 runs on the OpenGL ES 2 renderer and 2 on the ES 3 one, so between them the two
    // runs use both programs stored in the shader.
    ONDREL_EXPECT_GL_CONTEXT(Start(GetParam() == 1 ? kGfxRendererOpenGLES20 : kGfxRendererOpenGLES3x));
    if (!GfxDeviceGLESTesting::HasGlslValidator())
        GTEST_SKIP() << "glslangValidator is not installed (glslang-tools)";
    // Checking the shader texts first tells a faulty text apart from a fault in storing or loading
    // it.
    GfxDeviceGLESTesting::ExpectTextsValidateStageByStage({"MeshTextured100.glsl", "MeshTextured300.glsl"});

    // What the file is written from: the shader is loaded from its own file first, so that the
    // material can name it.
    const ShaderAssetWriter::Bytes shaderBytes = AssetShaderBytes();
    const std::string shaderPath = m_Folder->WriteFile("shader.assets", {{1, shaderBytes}});
    ASSERT_TRUE(m_Folder->Load(shaderPath));
    Shader* shader = m_Folder->Find(shaderPath, 1);
    ASSERT_NE(shader, nullptr);
    Texture2D* texture = MakeCheckerboard();
    Material* material = Own(Material::CreateMaterial(shader, 0));
    material->SetName("Checks");
    material->SetTexture(MakePropertyNameNow("_MainTex"), texture);
    material->SetColor(MakePropertyNameNow("_Color"), ColorRGBAf(1.0f, 0.9f, 0.8f, 1.0f));
    Mesh* packed = MakeCube("Packed");
    // Apart from the name, the level is the only difference between the two cubes, so a difference
    // between their pictures points to the compression.
    packed->SetMeshCompression(2);
    Mesh* plain = MakeCube("Plain");
    GameObject* packedStatue = MakeStatue("PackedStatue", *packed, *material);
    GameObject* plainStatue = MakeStatue("PlainStatue", *plain, *material);
    // Path ids: shader 1, material 2, texture 3, meshes 4 and 5, each statue's game object,
    // transform, filter and renderer from 6 and from 10.
    std::vector<Object*> objects = {material, texture, packed, plain};
    // An object's place in the list decides its path id, place + 2, so the order here has to agree
    // with the ids used for loading.
    for (GameObject* statue : {packedStatue, plainStatue})
    {
        objects.push_back(statue);
        for (int i = 0; i < statue->GetComponentCount(); ++i)
            objects.push_back(statue->GetComponentPtrAtIndex(i));
    }
    // 4 objects and 2 statues of 1 + 3 objects make 12. Another component count would shift the
    // fixed path ids below.
    ASSERT_EQ(objects.size(), 12u);
    const std::string path = WriteAssetFile(shaderBytes, *shader, objects);

    // Loading and drawing log nothing.
    ScriptingTestHarness::LogEntryCapture log;
    ASSERT_TRUE(m_Folder->Load(path));
    Shader* loadedShader = m_Folder->Find(path, 1);
    Material* loadedMaterial = Loaded<Material>(path, 2, ClassType::Material);
    Texture2D* loadedTexture = Loaded<Texture2D>(path, 3, ClassType::Texture2D);
    Mesh* loadedPacked = Loaded<Mesh>(path, 4, ClassType::Mesh);
    Mesh* loadedPlain = Loaded<Mesh>(path, 5, ClassType::Mesh);
    ASSERT_TRUE(loadedShader != nullptr && loadedMaterial != nullptr && loadedTexture != nullptr && loadedPacked != nullptr && loadedPlain != nullptr);
    // The first shader is still in memory. The new file has to give a shader of its own, and the
    // material must refer to that one and not to the one it was created with.
    EXPECT_NE(loadedShader, shader);
    EXPECT_STREQ(loadedShader->GetName(), "Tests/AssetTextured");
    EXPECT_TRUE(loadedShader->IsSupported());

    EXPECT_EQ(loadedMaterial->GetShader(), loadedShader);
    EXPECT_EQ(loadedMaterial->GetTexture(MakePropertyNameNow("_MainTex")), loadedTexture);
    EXPECT_EQ(loadedMaterial->GetColor(MakePropertyNameNow("_Color")), ColorRGBAf(1.0f, 0.9f, 0.8f, 1.0f));

    EXPECT_EQ(loadedTexture->GetDataWidth(), 16);
    EXPECT_EQ(loadedTexture->GetDataHeight(), 16);
    EXPECT_EQ(loadedTexture->GetTextureFormat(), kTexFormatRGBA32);
    EXPECT_EQ(loadedTexture->GetSettings().m_FilterMode, kTexFilterNearest);
    std::vector<ColorRGBA32> writtenTexels(256), loadedTexels(256);
    ASSERT_TRUE(texture->GetPixels32(0, 0, 16, 16, 0, writtenTexels.data()));
    ASSERT_TRUE(loadedTexture->GetPixels32(0, 0, 16, 16, 0, loadedTexels.data()));
    EXPECT_EQ(std::memcmp(writtenTexels.data(), loadedTexels.data(), 256 * sizeof(ColorRGBA32)), 0);

    EXPECT_EQ(loadedPacked->GetMeshCompression(), 2);
    EXPECT_EQ(loadedPlain->GetMeshCompression(), 0);
    {
        SCOPED_TRACE("raw");
        // Raw storage loses nothing, so the bounds are 0.
        ExpectSameStoredMesh(*plain, *loadedPlain, 0.0f, 0.0f);
    }
    {
        // Level 2 keeps 16 bits of each position and 10 of each texture coordinate, over the range of
        // the values.
        SCOPED_TRACE("level 2");
        // Positions run from -0.5 to 0.5, a range of 1, so one step of 16 bits is 1 / 65535;
        // texture coordinates run from 0 to 1, so one step of 10 bits is 1 / 1023. One step is
        // allowed, plus 1e-6 for float arithmetic.
        ExpectSameStoredMesh(*packed, *loadedPacked, 1.0f / 65535.0f + 1e-6f, 1.0f / 1023.0f + 1e-6f);
    }

    MeshRenderer* renderers[2] = {};
    for (int k = 0; k < 2; ++k)
    {
        // A statue takes four ids, so k = 0 gives 6 and k = 1 gives 10.
        GameObject* statue = Loaded<GameObject>(path, 6 + 4 * k, ClassType::GameObject);
        ASSERT_NE(statue, nullptr);
        EXPECT_EQ(statue->GetName(), std::string(k == 0 ? "PackedStatue" : "PlainStatue"));
        ASSERT_EQ(statue->GetComponentCount(), 3);
        Transform* transform = statue->QueryTransform();
        ASSERT_NE(transform, nullptr);
        // Both loaded statues can be compared with the packed one, since MakeStatue gives them the
        // same position.
        EXPECT_EQ(transform->GetLocalPosition(), packedStatue->QueryTransform()->GetLocalPosition());
        MeshFilter* filter = static_cast<MeshFilter*>(statue->QueryComponentByType(ClassType::MeshFilter));
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(filter->GetMeshInstanceID(), (k == 0 ? loadedPacked : loadedPlain)->GetInstanceID());
        renderers[k] = static_cast<MeshRenderer*>(statue->QueryComponentByType(ClassType::MeshRenderer));
        ASSERT_NE(renderers[k], nullptr);
        ASSERT_EQ(renderers[k]->GetMaterialCount(), 1);
        EXPECT_EQ(renderers[k]->GetMaterial(0), loadedMaterial->GetInstanceID());
        // The test never hands the renderer a mesh; it must have arrived through loading, and it
        // is what gets drawn.
        EXPECT_EQ(renderers[k]->GetCachedMesh(), k == 0 ? loadedPacked : loadedPlain);
        // Brings the renderer's transform data up to date with the loaded transform before
        // DrawNode prepares a node from it.
        renderers[k]->UpdateTransformInfo();
    }

    RenderTexture* target = Own(RenderTexture::CreateFromCode(0));
    // Size and depth format are set before Create, which makes the texture from them.
    target->SetWidth(kAssetTargetSize);
    target->SetHeight(kAssetTargetSize);
    target->SetDepthFormat(2); // the larger depth format
    ASSERT_TRUE(target->Create());
    device->BeginFrame();
    // The draws can share one target because DrawNode clears it first and reads it back before
    // returning.
    const std::vector<uint8_t> packedPicture = DrawNode(*renderers[0], *loadedMaterial, *target);
    const std::vector<uint8_t> plainPicture = DrawNode(*renderers[1], *loadedMaterial, *target);
    RenderTexture::SetActive(nullptr);
    device->EndFrame();
    EXPECT_TRUE(device->GetWrapper().CheckErrors("asset file", __FILE__, __LINE__));
    for (const ScriptingTestHarness::LogEntryCapture::Entry& entry : log.Entries())
        ADD_FAILURE() << "logged: " << entry.message;
    // Catches the empty answer of DrawNode, and guards the raw pointers and the index used below.
    ASSERT_EQ(packedPicture.size(), size_t(kAssetTargetSize) * kAssetTargetSize * 4);
    ASSERT_EQ(plainPicture.size(), packedPicture.size());

    // Every channel within 2, at most 0.5 % of the pixels beyond.
    const GoldenImage::Tolerance tolerance{2, 255, 5};
    const std::string golden = TestSupport::SourcePath("Tests/Golden/Meshes");
    // Of 128 * 128 = 16384 pixels, 0.5 % is 81 whole pixels that may lie beyond the tolerance.
    const GoldenImage::Comparison plainGolden = GoldenImage::Compare(golden, "asset_file_cube", kAssetTargetSize, kAssetTargetSize, plainPicture.data(), tolerance);
    EXPECT_TRUE(plainGolden.matches) << plainGolden.message;
    const GoldenImage::Comparison packedGolden = GoldenImage::Compare(golden, "asset_file_cube", kAssetTargetSize, kAssetTargetSize, packedPicture.data(), tolerance);
    EXPECT_TRUE(packedGolden.matches) << packedGolden.message;
    // Comparing the pictures directly is stricter than the two golden checks together: channels 2
    // above and 2 below the golden value would pass both and still differ by 4.
    const GoldenImage::Comparison same =
        GoldenImage::CompareFrames("asset_file_cube_level2", kAssetTargetSize, kAssetTargetSize, packedPicture.data(), plainPicture.data(), tolerance);
    EXPECT_TRUE(same.matches) << same.message;
    // The corner is the clear colour; the cube covers the centre.
    EXPECT_EQ(plainPicture[0], 26);
    // The centre pixel starts at byte (64 * 128 + 64) * 4 = 33024. Its red is 240 or 20, as _Color
    // leaves red unchanged, and neither is the clear colour's 26.
    const uint8_t* centre = &plainPicture[(size_t(kAssetTargetSize / 2) * kAssetTargetSize + kAssetTargetSize / 2) * 4];
    EXPECT_NE(centre[0], 26);
}

// By default gtest names the runs by index, not by value: /0 is level 1 and /1 is level 2.
INSTANTIATE_TEST_SUITE_P(Levels, AssetFileGLESMesa, ::testing::Values(1, 2));
} // namespace
