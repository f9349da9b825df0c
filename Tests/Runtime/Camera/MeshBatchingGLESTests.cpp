// Mesh renderers batched dynamically on the OpenGL ES 2 device (Mesa), through a camera's cull,
// the forward loop and the draw batcher: a block of small coloured quads sharing one mesh and one
// opaque material, some mirrored, draws in a few batches the device fills in world space, and the
// picture is the one the same renderers give drawn one by one (the shader tagged to disable
// batching, or the build's dynamic batching off), within the rendering tolerance.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SubShader.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Camera/MeshSceneGLESFixture.h"
#include "Tests/Support/BakedTestShader.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/ShaderBatchingTag.h"

namespace MeshBatchingGLESDetail
{
using namespace RendererGLESTesting;

class MeshBatchingGLESMesa : public MeshSceneGLESMesa
{
protected:
    void RestoreSceneExtras() override
    {
        SetGameManager(10, m_PreviousBuild);
        if (m_Build != nullptr)
            DestroyObjectHighLevel(m_Build, true);
    }
    bool StartScene()
    {
        if (!StartCameraScene())
            return false;
        // The build allows dynamic batching.
        m_PreviousBuild = GetGameManagerIfExists(10);
        m_Build = static_cast<BuildSettings*>(Object::Produce(&ClassType::BuildSettings, &ClassType::BuildSettings, 0, kMemManager, kCreateObjectDefault));
        SetGameManager(10, m_Build);
        return true;
    }
    GameManager* m_PreviousBuild = nullptr;
    BuildSettings* m_Build = nullptr;
};

TEST_F(MeshBatchingGLESMesa, BatchedQuadsDrawTheSamePictureAsQuadsDrawnAlone)
{
    ONDREL_EXPECT_GL_CONTEXT(StartScene());
    Shader* shader = Own(TestShaders::BakeFromBakerFolder("Internal-Colored.shader"));
    ASSERT_NE(shader->GetRuntimeShader(), nullptr);
    Mesh* quad = Quad({ColorRGBA32(255, 40, 40, 255), ColorRGBA32(40, 255, 40, 255), ColorRGBA32(40, 40, 255, 255), ColorRGBA32(230, 230, 60, 255)});
    Material* material = Own(Material::CreateMaterial(shader, 0));
    material->SetColor(MakePropertyNameNow("_Color"), ColorRGBAf(1.0f, 0.9f, 0.8f, 1.0f));
    material->SetFloat(MakePropertyNameNow("_SrcBlend"), 1.0f);
    material->SetFloat(MakePropertyNameNow("_DstBlend"), 0.0f);
    material->SetFloat(MakePropertyNameNow("_ZWrite"), 1.0f);
    material->SetFloat(MakePropertyNameNow("_ZTest"), 4.0f);
    material->SetFloat(MakePropertyNameNow("_Cull"), 0.0f);
    material->SetCustomRenderQueue(2000);

    // Five by five quads, turned and at several depths so that they overlap; every seventh one
    // mirrored on x.
    constexpr int kSide = 5;
    for (int i = 0; i < kSide * kSide; ++i)
    {
        Transform* transform = MeshObject("quad", quad, *material)->GetGameObject()->QueryTransform();
        transform->SetLocalPosition(Vector3f(0.7f * static_cast<float>(i % kSide - kSide / 2), 0.7f * static_cast<float>(i / kSide - kSide / 2),
            4.0f + 0.37f * static_cast<float>(i % 3)));
        const float angle = 0.13f * static_cast<float>(i);
        transform->SetLocalRotation(Normalize(Quaternionf(std::sin(angle) * 0.3f, std::sin(angle), 0.0f, std::cos(angle))));
        transform->SetLocalScale(Vector3f(i % 7 == 3 ? -0.9f : 0.9f, 0.9f, 0.9f));
    }

    RenderTexture* target = nullptr;
    Camera* camera = TargetCamera(0.3f, ColorRGBAf(0.1f, 0.1f, 0.2f, 1.0f), target);

    struct Frame
    {
        std::vector<uint8_t> pixels;
        uint32_t draws = 0, batches = 0, batchedMeshes = 0;
    };
    const auto render = [&](bool alone) {
        TestShaders::SetDrawEveryNodeAlone(*shader, alone);
        const GfxDeviceDrawStats before = device->GetFrameStats().GetDrawStats();
        camera->StandaloneRender(kCameraRenderSetupViewport, nullptr, "", nullptr);
        const GfxDeviceDrawStats& after = device->GetFrameStats().GetDrawStats();
        Frame frame;
        frame.draws = after.batches - before.batches;
        frame.batches = after.dynamicBatches - before.dynamicBatches;
        frame.batchedMeshes = after.dynamicBatchedMeshes - before.dynamicBatchedMeshes;
        RenderTexture::SetActive(target);
        frame.pixels = ReadTarget();
        return frame;
    };
    render(true); // the renderers join the scene with their first update
    const Frame alone = render(true);
    const Frame batched = render(false);
    EXPECT_EQ(alone.batches, 0u);
    EXPECT_EQ(alone.draws, static_cast<uint32_t>(kSide * kSide)) << "one draw a quad";
    // The four mirrored quads are not batched with the others, which join in runs between them.
    EXPECT_GE(batched.batches, 1u);
    EXPECT_GE(batched.batchedMeshes, 16u);
    EXPECT_EQ(batched.batchedMeshes + (batched.draws - batched.batches), static_cast<uint32_t>(kSide * kSide)) << "every quad drawn once";
    EXPECT_LE(batched.draws, 9u) << "the sorted quads join in runs";
    const GoldenImage::Comparison same =
        GoldenImage::CompareFrames("mesh_batching", kTargetSize, kTargetSize, batched.pixels.data(), alone.pixels.data());
    EXPECT_TRUE(same.matches) << same.message;
    // A build without dynamic batching draws every quad on its own, and the same picture.
    SetGameManager(10, nullptr);
    const Frame unbatchedBuild = render(false);
    SetGameManager(10, m_Build);
    EXPECT_EQ(unbatchedBuild.batches, 0u);
    EXPECT_EQ(unbatchedBuild.draws, static_cast<uint32_t>(kSide * kSide));
    EXPECT_EQ(unbatchedBuild.pixels, alone.pixels);
    size_t covered = 0;
    for (size_t p = 0; p < alone.pixels.size(); p += 4)
        covered += alone.pixels[p + 2] != alone.pixels[2] || alone.pixels[p] != alone.pixels[0] ? 1 : 0;
    EXPECT_GT(covered, alone.pixels.size() / 16) << "the quads cover much of the picture";
    EXPECT_TRUE(device->GetWrapper().CheckErrors("batching", __FILE__, __LINE__));
    for (const auto& entry : m_Log.Entries())
        if (entry.type == LogType_Error || entry.type == LogType_Warning)
            ADD_FAILURE() << entry.message;
}
} // namespace MeshBatchingGLESDetail
