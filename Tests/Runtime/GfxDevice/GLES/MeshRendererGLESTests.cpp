// A mesh renderer drawn on Mesa: a game object with a MeshFilter and a MeshRenderer (a quad made
// in code, a material on a textured test shader) is moved by the transform handler, flattened into
// a render node and drawn through the node's callback into a 64 x 64 render texture, against a
// golden picture; drawing the same mesh now with the same material and transform gives the same
// picture.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderNodeQueuePreparation.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/RendererTransformHandlers.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"
#include "Tests/Runtime/Shaders/SubProgramEntryWriter.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/SourceDirectory.h"

namespace
{
namespace A = ShaderAssetWriter;
namespace W = SubProgramEntryWriter;

constexpr int kMeshTargetSize = 64;
constexpr int32_t kMeshES2ProgramType = 5;

// One pass drawing _MainTex times _Color under the object's world matrix.
A::Bytes TexturedShaderBytes()
{
    const std::string text = GfxDeviceGLESTesting::ReadGLESTestText("MeshTextured100.glsl");
    W::Entry vertex;
    vertex.programType = static_cast<uint32_t>(kMeshES2ProgramType);
    vertex.code = text;
    W::Entry fragment;
    fragment.programType = static_cast<uint32_t>(kMeshES2ProgramType);
    A::StoredShader stored;
    stored.assetName = "MeshTextured";
    stored.form = A::MakeForm("Tests/MeshTextured", {A::MakeSubShader({A::MakePass("TEXTURED", {A::Variant{kMeshES2ProgramType, 0, 1}})})});
    SerializedProperty color;
    color.m_Name = "_Color";
    color.m_Type = kSerializedPropertyColor;
    for (float& v : color.m_DefValue)
        v = 1.0f;
    SerializedProperty texture;
    texture.m_Name = "_MainTex";
    texture.m_Type = kSerializedPropertyTexture;
    stored.form.m_PropInfo.m_Props.push_back(color);
    stored.form.m_PropInfo.m_Props.push_back(texture);
    stored.table = A::MakeTable({A::Slice{5, W::WriteProgramData({W::Write(vertex), W::Write(fragment)})}});
    return A::Write(stored);
}

class MeshRendererGLESMesa : public GfxDeviceGLESTesting::GfxDeviceGLESMesa
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESMesa::SetUp();
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
    }
    void TearDown() override
    {
        if (m_Started)
        {
            // Newest first: the game object goes before its mesh, since this test program's
            // message handler does not carry the mesh's deletion message to the renderer.
            for (auto id = m_Owned.rbegin(); id != m_Owned.rend(); ++id)
                if (Object* object = GetInstanceIDMap()->Find(*id))
                    DestroyObjectHighLevel(object, true);
            if (Material* material = FindDefaultMaterial())
                DestroyObjectHighLevel(material, true);
            m_Folder.reset();
            MeshRenderer::CleanupClass();
            Shader::ClearDeferredQueues();
            StaticVertexFormat::CleanupAll();
            SetRendererTransformHandlers(m_PreviousTable);
            SetRendererScene(m_PreviousScene);
            SetGfxDevice(m_PreviousDevice);
            if (m_OwnsPassContext)
                CleanupSharedPassContext();
        }
        GfxDeviceGLESMesa::TearDown();
    }
    bool Start()
    {
        if (!StartDevice(kGfxRendererOpenGLES20, 16, 16))
            return false;
        m_PreviousDevice = SetGfxDevice(device);
        m_Folder = std::make_unique<ShaderFileFolder>();
        m_Started = true;
        m_OwnsPassContext = GetSharedPassContext() == nullptr;
        if (m_OwnsPassContext)
            InitSharedPassContext();
        m_PreviousScene = SetRendererScene(&m_Scene);
        m_PreviousTable = SetRendererTransformHandlers(&m_Table);
        StaticVertexFormat::InitializeAll();
        MeshRenderer::RegisterRenderCallbacks();
        return true;
    }
    template <class T>
    T* Own(T* object)
    {
        m_Owned.push_back(object->GetInstanceID());
        return object;
    }

    // A unit quad around the origin with texture coordinates over the whole texture.
    Mesh* MakeQuad()
    {
        Mesh* mesh = Own(static_cast<Mesh*>(Object::Produce(&ClassType::Mesh, &ClassType::Mesh, 0, kMemManager, kCreateObjectDefault)));
        const Vector3f positions[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
        mesh->SetVertices(positions, 4);
        mesh->AddChannel(kShaderChannelTexCoord0, kVertexFormatFloat, 2);
        StrideIterator<Vector2f> uv = mesh->GetWritableSharedData().m_VertexData.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0);
        const Vector2f uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const Vector2f& value : uvs)
        {
            *uv = value;
            ++uv;
        }
        mesh->SetChannelsDirty(kShaderChannelMaskTexCoord0, false);
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh->SetIndices(indices, 6, true, 0, kPrimitiveTriangles, 0));
        mesh->RecalculateBounds();
        return mesh;
    }
    // Four texels: red, green, blue and white.
    Texture2D* MakeTexture()
    {
        Texture2D* texture =
            Own(static_cast<Texture2D*>(Object::Produce(&ClassType::Texture2D, &ClassType::Texture2D, 0, kMemManager, kCreateObjectDefault)));
        EXPECT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, -1, 0, kTexDim2D));
        const ColorRGBA32 texels[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
        texture->SetPixels32(0, texels, 4);
        texture->Apply(false, false);
        return texture;
    }
    Material* MakeMaterial(Texture2D& texture)
    {
        const std::string path = m_Folder->WriteFile("mesh.shader", {{1, TexturedShaderBytes()}});
        EXPECT_TRUE(m_Folder->Load(path));
        Shader* shader = m_Folder->Find(path, 1);
        EXPECT_NE(shader, nullptr);
        Material* material = Own(Material::CreateMaterial(shader, 0));
        material->SetTexture(MakePropertyNameNow("_MainTex"), &texture);
        material->SetColor(MakePropertyNameNow("_Color"), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
        return material;
    }

    // Binds the target, clears it, applies the material's pass and runs `draw`; the read-back.
    template <class Draw>
    std::vector<uint8_t> Render(RenderTexture& target, Material& material, Draw draw)
    {
        ShaderPassContext context(kMemTempAlloc);
        EXPECT_TRUE(RenderTexture::SetActive(&target));
        GraphicsHelper::Clear(GraphicsHelper::kClearColor | GraphicsHelper::kClearDepth, ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f), 1.0f, 0, context);
        device->SetViewMatrix(MathConstants::Identity4x4());
        device->SetProjectionMatrix(MathConstants::Identity4x4());
        device->UpdateViewProjectionMatrix();
        const int32_t channels = material.SetPass(0, context, 0);
        EXPECT_NE(channels, -1);
        draw(channels);
        std::vector<uint8_t> pixels(size_t(kMeshTargetSize) * kMeshTargetSize * 4, 0);
        ImageRef image(kMeshTargetSize, kMeshTargetSize, kMeshTargetSize * 4, kTexFormatRGBA32, pixels.data());
        EXPECT_TRUE(device->ReadbackImage(image, RectInt{0, 0, kMeshTargetSize, kMeshTargetSize}, 0, 0));
        return pixels;
    }

    std::unique_ptr<ShaderFileFolder> m_Folder;
    RendererScene m_Scene;
    RendererTransformHandlers m_Table;
    std::vector<int32_t> m_Owned;
    RendererScene* m_PreviousScene = nullptr;
    RendererTransformHandlers* m_PreviousTable = nullptr;
    GfxDevice* m_PreviousDevice = nullptr;
    bool m_Started = false;
    bool m_OwnsPassContext = false;
};

TEST_F(MeshRendererGLESMesa, ANodeOfTheRendererDrawsTheGoldenPictureAndDrawingNowMatchesIt)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    Mesh* mesh = MakeQuad();
    Texture2D* texture = MakeTexture();
    Material* material = MakeMaterial(*texture);
    GameObject* go = CreateGameObjectWithComponentsAndFlags("statue", 0, true, "Transform", "MeshFilter", "MeshRenderer", static_cast<const char*>(nullptr));
    ASSERT_NE(go, nullptr);
    m_Owned.push_back(go->GetInstanceID());
    MeshFilter* filter = static_cast<MeshFilter*>(go->QueryComponentByType(ClassType::MeshFilter));
    MeshRenderer* renderer = static_cast<MeshRenderer*>(go->QueryComponentByType(ClassType::MeshRenderer));
    ASSERT_TRUE(filter != nullptr && renderer != nullptr);
    filter->SetMesh(mesh);
    ASSERT_EQ(renderer->GetCachedMesh(), mesh);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(material->GetInstanceID(), 0);
    Transform* transform = go->QueryTransform();
    transform->SetLocalPosition(Vector3f(0.15f, -0.1f, 0.0f));
    transform->SetLocalRotation(Quaternionf(0.0f, 0.0f, std::sin(0.25f), std::cos(0.25f)));
    transform->SetLocalScale(Vector3f(1.3f, 1.1f, 1.0f));
    ASSERT_TRUE(renderer->IsInScene());
    renderer->UpdateTransformInfo();
    const Matrix4x4f world = transform->GetLocalToWorldMatrix();
    EXPECT_EQ(renderer->GetTransformInfoInternal().worldMatrix.GetPosition(), world.GetPosition());

    RenderTexture* target = Own(RenderTexture::CreateFromCode(0));
    target->SetWidth(kMeshTargetSize);
    target->SetHeight(kMeshTargetSize);
    ASSERT_TRUE(target->Create());

    // The renderer as a camera's preparation meets it: one run of one visible renderer.
    RenderNodeQueue queue(kMemTempAlloc);
    queue.Reserve(1);
    queue.SetSize(1);
    RendererSceneEntry entry;
    entry.renderer = renderer;
    const int32_t visible[1] = {0};
    RenderNodePrepareContext context;
    context.nodes = queue.GetNodes();
    context.pageBuffer = &queue.GetLinearBuffer();
    context.sceneList = RendererCullData{&entry, nullptr, 1};
    context.visibleIndices = visible;
    context.end = 1;
    GetRenderNodeCallbacks(kRendererMesh).mainThread(context);
    ASSERT_EQ(context.writeIndex, 1u);
    const RenderNode& node = queue.GetNode(0);
    ASSERT_EQ(node.materialCount, 1);

    device->BeginFrame();
    const std::vector<uint8_t> drawn = Render(*target, *material, [&](int32_t channels) {
        device->SetWorldMatrixAndType(node.worldMatrix, node.transformType);
        node.drawCallback(queue, 0, &channels, 0);
    });
    const std::vector<uint8_t> now = Render(*target, *material, [&](int32_t) { DrawUtil::DrawMeshRaw(*mesh, 0, world); });
    RenderTexture::SetActive(nullptr);
    device->EndFrame();
    EXPECT_TRUE(device->GetWrapper().CheckErrors("mesh renderer", __FILE__, __LINE__));

    const GoldenImage::Comparison golden =
        GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/Meshes"), "mesh_renderer", kMeshTargetSize, kMeshTargetSize, drawn.data());
    EXPECT_TRUE(golden.matches) << golden.message;
    const GoldenImage::Comparison same = GoldenImage::CompareFrames("mesh_renderer_now", kMeshTargetSize, kMeshTargetSize, now.data(), drawn.data());
    EXPECT_TRUE(same.matches) << same.message;
    // The corner is the clear colour; the quad's centre is textured.
    EXPECT_EQ(drawn[0], 26);
    const uint8_t* centre = &drawn[(size_t(kMeshTargetSize / 2) * kMeshTargetSize + kMeshTargetSize / 2) * 4];
    EXPECT_GT(int(centre[0]) + int(centre[1]) + int(centre[2]), 100);
}
} // namespace
