// A skinned mesh renderer drawn on Mesa: a cube whose bottom four corners follow one bone and
// whose top four follow another (moved and turned) is skinned on the CPU (the GL ES device does
// not skin, so a pass that may run on the device falls back to the CPU) in a geometry job when
// its node is made, and drawn through the node's callback with the skinned vertices in place of
// the mesh's first stream, into a 64 x 64 render texture against a golden silhouette. A mesh
// stored at compression level 2 and read back draws the picture of the same mesh stored raw.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/RendererTransformHandlers.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRendererManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/SkinningData.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Runtime/GfxDevice/GLES/RendererGLESFixture.h"
#include "Tests/Runtime/Graphics/Mesh/MeshStoredFormTestSupport.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/SourceDirectory.h"

namespace
{
using namespace RendererGLESTesting;

class SkinnedMeshRendererGLESMesa : public RendererGLESMesa
{
protected:
    void StartRenderers() override { SkinnedMeshRendererManager::StaticInitialize(); }
    void StopRenderers() override { SkinnedMeshRendererManager::StaticDestroy(); }

    // A cube of half size 0.3 with texture coordinates; corners 0-3 at the bottom (bone 0),
    // 4-7 at the top (bone 1).
    Mesh* MakeSkinnedCube()
    {
        Mesh* mesh = Own(static_cast<Mesh*>(Object::Produce(&ClassType::Mesh, &ClassType::Mesh, 0, kMemManager, kCreateObjectDefault)));
        const float h = 0.3f;
        const Vector3f positions[8] = {{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {-h, h, -h}, {h, h, -h}, {h, h, h}, {-h, h, h}};
        const BoneWeights4 weights[8] = {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{1, 0, 0, 0}, {0, 0, 0, 0}}, {{1, 0, 0, 0}, {0, 0, 0, 0}},
            {{1, 0, 0, 0}, {0, 0, 0, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 0}},
            {{1, 0, 0, 0}, {1, 0, 0, 0}}};
        mesh->SetBoneWeights(weights, 8);
        mesh->SetVertices(positions, 8);
        mesh->AddChannel(kShaderChannelTexCoord0, kVertexFormatFloat, 2);
        StrideIterator<Vector2f> uv = mesh->GetWritableSharedData().m_VertexData.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0);
        for (int i = 0; i < 8; ++i, ++uv)
            *uv = Vector2f(positions[i].x > 0 ? 1.0f : 0.0f, positions[i].y > 0 ? 1.0f : 0.0f);
        mesh->SetChannelsDirty(kShaderChannelMaskTexCoord0, false);
        const uint16_t indices[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4, 1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
        EXPECT_TRUE(mesh->SetIndices(indices, 36, true, 0, kPrimitiveTriangles, 0));
        Matrix4x4f poses[2];
        poses[0].SetIdentity();
        poses[1].SetIdentity();
        mesh->SetBindPoses(poses, 2);
        mesh->RecalculateBounds();
        return mesh;
    }
    // A quad of four texels' texture coordinates, stored at `level` and read back into a new mesh.
    Mesh* StoredQuad(int level)
    {
        Mesh* source = MakeQuad();
        source->SetMeshCompression(uint8_t(level));
        const std::vector<uint8_t> bytes = MeshStoredFormTest::WriteObject(*source);
        Mesh* back = Own(static_cast<Mesh*>(Object::Produce(&ClassType::Mesh, &ClassType::Mesh, 0, kMemManager, kCreateObjectDefault)));
        MeshStoredFormTest::ReadObject(*back, bytes);
        back->AfterLoad(0);
        return back;
    }
};

TEST_F(SkinnedMeshRendererGLESMesa, ACubeSkinnedByTwoBonesOnTheCpuDrawsTheGoldenSilhouette)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    Mesh* mesh = MakeSkinnedCube();
    Texture2D* texture = MakeTexture();
    Material* material = MakeMaterial(*texture);
    GameObject* go = Own(CreateGameObjectWithComponentsAndFlags("skinned", 0, true, "Transform", "SkinnedMeshRenderer", static_cast<const char*>(nullptr)));
    GameObject* lower = Own(CreateGameObjectWithComponentsAndFlags("lower", 0, true, "Transform", static_cast<const char*>(nullptr)));
    GameObject* upper = Own(CreateGameObjectWithComponentsAndFlags("upper", 0, true, "Transform", static_cast<const char*>(nullptr)));
    ASSERT_TRUE(go != nullptr && lower != nullptr && upper != nullptr);
    ASSERT_TRUE(lower->QueryTransform()->SetParent(go->QueryTransform()));
    ASSERT_TRUE(upper->QueryTransform()->SetParent(go->QueryTransform()));
    // The top leans right and turns a little; the bottom stays.
    upper->QueryTransform()->SetLocalPosition(Vector3f(0.25f, 0.2f, 0.0f));
    upper->QueryTransform()->SetLocalRotation(Quaternionf(0.0f, 0.0f, std::sin(0.2f), std::cos(0.2f)));
    SkinnedMeshRenderer* renderer = static_cast<SkinnedMeshRenderer*>(go->QueryComponentByType(ClassType::SkinnedMeshRenderer));
    ASSERT_NE(renderer, nullptr);
    dynamic_array<PPtr<Transform>> bones;
    bones.push_back(PPtr<Transform>(lower->QueryTransform()));
    bones.push_back(PPtr<Transform>(upper->QueryTransform()));
    renderer->SetBones(bones);
    renderer->SetMesh(mesh);
    renderer->SetQuality(4);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(material->GetInstanceID(), 0);
    go->QueryTransform()->SetLocalPosition(Vector3f(0.0f, -0.2f, 0.0f));
    // Mesa's GL ES device does not skin meshes itself: with the player's GPU skinning on and the
    // renderer loaded, the pass still runs on the CPU.
    EXPECT_FALSE(GetGraphicsCaps().hasGPUSkinning);
    PlayerSettings* settings = Own(static_cast<PlayerSettings*>(
        Object::Produce(&ClassType::PlayerSettings, &ClassType::PlayerSettings, 0, kMemManager, kCreateObjectDefault)));
    settings->m_GpuSkinning = true;
    struct SettingsScope
    {
        GameManager* previous;
        ~SettingsScope() { SetGameManager(0, previous); }
    } settingsScope{GetGameManagerIfExists(0)};
    SetGameManager(0, settings);
    renderer->AfterLoad(0);
    EXPECT_EQ(renderer->GetGPUSkinPoseBuffer(), nullptr);
    renderer->UpdateTransformInfo();
    renderer->RendererBecameVisible();
    ASSERT_TRUE(renderer->NeedsSkinning());
    {
        SkinningData* pass = renderer->PrepareSkinGPU(SkinnedMeshRenderer::kSkinNoVertexBuffer | SkinnedMeshRenderer::kSkinAllowGPU);
        ASSERT_NE(pass, nullptr);
        EXPECT_EQ(pass->gpuSkinning, 0);
        pass->Release();
        renderer->RendererBecameVisible();
    }

    RenderTexture* target = Own(RenderTexture::CreateFromCode(0));
    target->SetWidth(kTargetSize);
    target->SetHeight(kTargetSize);
    ASSERT_TRUE(target->Create());

    const bool ownJobs = GetJobQueue() == nullptr;
    if (ownJobs)
        CreateJobSystem();
    device->BeginFrame();
    // Made as a camera's queue makes it: the pass runs now, though no batch skinned it.
    RenderNodeQueue queue(kMemTempAlloc);
    queue.Reserve(1);
    queue.SetSize(1);
    RenderNodeContext nodeContext;
    nodeContext.renderer = renderer;
    const int index = renderer->AddAsRenderNode(queue, nodeContext);
    ASSERT_EQ(index, 0);
    EXPECT_FALSE(renderer->NeedsSkinning());
    EXPECT_EQ(renderer->GetGeometryJobHandle(), 0u) << "the job is finished before the node is used";
    const RenderNode& node = queue.GetNode(0);

    ShaderPassContext context(kMemTempAlloc);
    ASSERT_TRUE(RenderTexture::SetActive(target));
    GraphicsHelper::Clear(GraphicsHelper::kClearColor | GraphicsHelper::kClearDepth, ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f), 1.0f, 0, context);
    device->SetViewMatrix(MathConstants::Identity4x4());
    device->SetProjectionMatrix(MathConstants::Identity4x4());
    device->UpdateViewProjectionMatrix();
    int32_t channels = material->SetPass(0, context, 0);
    ASSERT_NE(channels, -1);
    device->SetWorldMatrixAndType(node.worldMatrix, node.transformType);
    node.drawCallback(queue, 0, &channels, 0);
    const std::vector<uint8_t> drawn = ReadTarget();
    RenderTexture::SetActive(nullptr);
    if (node.cleanupCallback != nullptr)
        node.cleanupCallback(queue, 0);
    device->EndFrame();
    EXPECT_TRUE(device->GetWrapper().CheckErrors("skinned mesh renderer", __FILE__, __LINE__));
    if (ownJobs)
        DestroyJobSystem();

    const GoldenImage::Comparison golden =
        GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/Meshes"), "skinned_cube_cpu", kTargetSize, kTargetSize, drawn.data());
    EXPECT_TRUE(golden.matches) << golden.message;
    // The corner is the clear colour; the lower half's centre is drawn.
    EXPECT_EQ(drawn[0], 26);
    const uint8_t* low = &drawn[(size_t(kTargetSize / 4) * kTargetSize + kTargetSize / 2) * 4];
    EXPECT_GT(int(low[0]) + int(low[1]) + int(low[2]), 100);
}
TEST_F(SkinnedMeshRendererGLESMesa, ALevelTwoCompressedMeshDrawsTheRawMeshsPicture)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    Mesh* raw = StoredQuad(0);
    Mesh* compressed = StoredQuad(2);
    ASSERT_EQ(compressed->GetVertexCount(), 4u);
    ASSERT_EQ(compressed->GetMeshCompression(), 2);
    Texture2D* texture = MakeTexture();
    Material* material = MakeMaterial(*texture);
    RenderTexture* target = Own(RenderTexture::CreateFromCode(0));
    target->SetWidth(kTargetSize);
    target->SetHeight(kTargetSize);
    ASSERT_TRUE(target->Create());
    Matrix4x4f world;
    world.SetTRS(Vector3f(0.1f, -0.05f, 0.0f), Quaternionf(0.0f, 0.0f, std::sin(0.3f), std::cos(0.3f)), Vector3f(1.2f, 1.0f, 1.0f));

    device->BeginFrame();
    const std::vector<uint8_t> rawPicture = Render(*target, *material, [&](int32_t) { DrawUtil::DrawMeshRaw(*raw, 0, world); });
    const std::vector<uint8_t> packedPicture = Render(*target, *material, [&](int32_t) { DrawUtil::DrawMeshRaw(*compressed, 0, world); });
    RenderTexture::SetActive(nullptr);
    device->EndFrame();
    EXPECT_TRUE(device->GetWrapper().CheckErrors("compressed mesh", __FILE__, __LINE__));

    const GoldenImage::Comparison golden = GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/Meshes"), "compressed_quad_level2",
        kTargetSize, kTargetSize, packedPicture.data());
    EXPECT_TRUE(golden.matches) << golden.message;
    const GoldenImage::Comparison same =
        GoldenImage::CompareFrames("compressed_quad_raw", kTargetSize, kTargetSize, rawPicture.data(), packedPicture.data());
    EXPECT_TRUE(same.matches) << same.message;
    EXPECT_EQ(packedPicture[0], 26);
}
} // namespace
