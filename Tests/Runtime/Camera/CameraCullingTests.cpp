#include <gtest/gtest.h>

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"

namespace
{
using CameraCullingTest = CameraTest::CameraFixture;
} // namespace

TEST_F(CameraCullingTest, RenderingPathResolution)
{
    const GraphicsCaps saved = GetGraphicsCaps();
    Camera* camera = MakeCamera("camera");
    const struct
    {
        int path;
        bool deferredCaps, orthographic;
        float m20;
        int want;
    } kCases[] = {{3, true, false, 0.0f, 3}, {3, false, false, 0.0f, 1}, {2, false, false, 0.0f, 1}, {2, true, false, 0.0f, 2},
        {2, true, true, 0.0f, 1}, {3, true, true, 0.0f, 1}, {3, true, false, 0.1f, 1}, {0, false, true, 0.1f, 0}, {1, false, true, 0.0f, 1},
        {7, false, false, 0.0f, 7}, {-1, true, false, 0.0f, 1}};
    for (const auto& c : kCases)
    {
        GetGraphicsCaps().hasDeferred = c.deferredCaps;
        GetGraphicsCaps().hasPrePassRenderLoop = c.deferredCaps;
        camera->SetRenderingPath(c.path);
        camera->SetOrthographic(c.orthographic);
        camera->ResetProjectionMatrix();
        if (c.m20 != 0.0f)
        {
            Matrix4x4f oblique = camera->GetProjectionMatrix();
            oblique.Get(2, 0) = c.m20;
            camera->SetProjectionMatrix(oblique);
        }
        EXPECT_EQ(camera->ResolveRenderingPath(), c.want) << c.path << " caps " << c.deferredCaps << " ortho " << c.orthographic << " m20 " << c.m20;
    }

    // -1 takes the active tier's path.
    GraphicsSettings* settings = Make<GraphicsSettings>(ClassType::GraphicsSettings);
    SetGameManager(6, settings);
    settings->m_TierSettings[GetGraphicsCaps().activeTier].renderingPath = 3;
    camera->SetRenderingPath(-1);
    camera->ResetProjectionMatrix();
    GetGraphicsCaps().hasDeferred = true;
    EXPECT_EQ(camera->ResolveRenderingPath(), 3);
    GetGraphicsCaps().hasDeferred = false;
    EXPECT_EQ(camera->ResolveRenderingPath(), 1);
    SetGameManager(6, nullptr);
    GetGraphicsCaps() = saved;
}
