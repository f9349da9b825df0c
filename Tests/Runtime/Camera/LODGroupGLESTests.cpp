// An LOD group drawn on the OpenGL ES 2 device (Mesa) through a camera's cull and forward loop:
// three mesh renderers at one place, a red, a green and a blue quad, are the group's levels
// (heights 0.6, 0.3, 0.1, size 1, a 60 degree camera: level 0 up to 1.443 units, level 1 up to
// 2.887, level 2 up to 8.66, culled beyond). Each quad adds its colour, so the picture's centre
// tells which levels drew: one level at a time along the distances, both the first two inside the
// cross-fade band level 0 has (width 0.5: 1.083 to 1.443 units), none beyond the last level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/Camera/MeshSceneGLESFixture.h"
#include "Tests/Support/BakedTestShader.h"
#include "Tools/OndrelAssetBaker/ShaderBaker.h"

namespace LODGroupGLESDetail
{
using namespace RendererGLESTesting;

class LODGroupGLESMesa : public MeshSceneGLESMesa
{
protected:
    void StopSceneExtras() override
    {
        if (m_Group.groupIndex != 0)
            m_Manager.RemoveGroup(m_Group);
    }
    void RestoreSceneExtras() override { SetLODGroupManager(m_PreviousManager); }
    bool StartGroup()
    {
        if (!StartCameraScene())
            return false;
        m_PreviousManager = SetLODGroupManager(&m_Manager);
        return true;
    }
    // A renderer of the quad adding `colour` to the target.
    MeshRenderer* Level(const char* name, Mesh* mesh, Shader* shader, const ColorRGBAf& colour)
    {
        Material* material = Own(Material::CreateMaterial(shader, 0));
        material->SetColor(MakePropertyNameNow("_Color"), colour);
        material->SetFloat(MakePropertyNameNow("_SrcBlend"), 1.0f);
        material->SetFloat(MakePropertyNameNow("_DstBlend"), 1.0f);
        material->SetFloat(MakePropertyNameNow("_ZWrite"), 0.0f);
        material->SetFloat(MakePropertyNameNow("_Cull"), 0.0f);
        return MeshObject(name, mesh, *material);
    }

    LODGroupManager m_Manager;
    LODGroupManager* m_PreviousManager = nullptr;
    LODGroup m_Group;
};

TEST_F(LODGroupGLESMesa, EachDistanceShowsItsLevelsColourAndTheFadeBandShowsBoth)
{
    ONDREL_EXPECT_GL_CONTEXT(StartGroup());
    Shader* shader = Own(TestShaders::BakeFromBakerFolder("Internal-Colored.shader"));
    ASSERT_NE(shader->GetRuntimeShader(), nullptr);
    const ColorRGBA32 white(255, 255, 255, 255);
    Mesh* quad = Quad({white, white, white, white});
    MeshRenderer* levels[3] = {Level("red", quad, shader, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f)),
        Level("green", quad, shader, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f)), Level("blue", quad, shader, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f))};

    const float heights[3] = {0.6f, 0.3f, 0.1f};
    for (int i = 0; i < 3; ++i)
    {
        LODGroup::Level level;
        level.relativeHeight = heights[i];
        level.fadeWidth = i == 0 ? 0.5f : 0.0f;
        level.renderers.push_back(levels[i]->GetInstanceID());
        m_Group.levels.push_back(level);
    }
    m_Group.fadeMode = LODGroup::kFadeCrossFade;
    const uint32_t index = m_Manager.AddGroup(m_Group);

    RenderTexture* target = nullptr;
    Camera* camera = TargetCamera(0.05f, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), target);
    Transform* eye = camera->GetGameObject()->QueryTransform();

    // The renderers join the scene with their first update; then their entries name the group.
    camera->StandaloneRender(kCameraRenderSetupViewport, nullptr, "", nullptr);
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(levels[i]->IsInScene()) << i;
        SetEntryLODGroup(GetRendererScene()->GetEntry(levels[i]->GetSceneHandle()), index, static_cast<uint8_t>(1u << i));
    }

    const struct
    {
        float distance;
        std::vector<int> centre;
    } rows[] = {
        {0.9f, {255, 0, 0}},  // level 0 alone, before its band
        {1.3f, {255, 255, 0}}, // inside the band: levels 0 and 1
        {2.0f, {0, 255, 0}},   // level 1
        {5.0f, {0, 0, 255}},   // level 2
        {12.0f, {0, 0, 0}},    // culled
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.distance);
        eye->SetPosition(Vector3f(0.0f, 0.0f, -row.distance));
        m_Manager.RemoveCameraData(camera->GetInstanceID()); // a selection now, however soon after the last
        camera->StandaloneRender(kCameraRenderSetupViewport, nullptr, "", nullptr);
        RenderTexture::SetActive(target);
        const std::vector<uint8_t> pixels = ReadTarget();
        const size_t centre = (static_cast<size_t>(kTargetSize / 2) * kTargetSize + kTargetSize / 2) * 4u;
        EXPECT_EQ((std::vector<int>{pixels[centre], pixels[centre + 1], pixels[centre + 2]}), row.centre);
        EXPECT_EQ((std::vector<int>{pixels[0], pixels[1], pixels[2]}), (std::vector<int>{0, 0, 0})) << "the corner stays clear";
    }
    EXPECT_TRUE(device->GetWrapper().CheckErrors("lod", __FILE__, __LINE__));
    for (const auto& entry : m_Log.Entries())
        if (entry.type == LogType_Error || entry.type == LogType_Warning)
            ADD_FAILURE() << entry.message;
}
} // namespace LODGroupGLESDetail
