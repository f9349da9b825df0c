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
#include "Tests/Runtime/GfxDevice/GLES/RendererGLESFixture.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/SourceDirectory.h"

namespace
{
using namespace RendererGLESTesting;

class MeshRendererGLESMesa : public RendererGLESMesa
{
protected:
    void StartRenderers() override { MeshRenderer::RegisterRenderCallbacks(); }
    void StopRenderers() override { MeshRenderer::CleanupClass(); }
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
    target->SetWidth(kTargetSize);
    target->SetHeight(kTargetSize);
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
        GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/Meshes"), "mesh_renderer", kTargetSize, kTargetSize, drawn.data());
    EXPECT_TRUE(golden.matches) << golden.message;
    const GoldenImage::Comparison same = GoldenImage::CompareFrames("mesh_renderer_now", kTargetSize, kTargetSize, now.data(), drawn.data());
    EXPECT_TRUE(same.matches) << same.message;
    // The corner is the clear colour; the quad's centre is textured.
    EXPECT_EQ(drawn[0], 26);
    const uint8_t* centre = &drawn[(size_t(kTargetSize / 2) * kTargetSize + kTargetSize / 2) * 4];
    EXPECT_GT(int(centre[0]) + int(centre[1]) + int(centre[2]), 100);
}
} // namespace
