// The drawing helpers on the recording device: clear routing by viewport and device caps,
// procedural-draw checks and statistics, script immediate mode's modes, matrix stacks and
// orthographic set-up.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/Graphics/TextureTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace DrawUtilTestsDetail
{
using DrawUtilTest = TextureTest;

TEST_F(DrawUtilTest, ClearsGoThroughTheDeviceOnlyWhenItsClearCoversTheViewport)
{
    RenderTexture* target = RenderTexture::CreateFromCode(0);
    target->SetWidth(64);
    target->SetHeight(64);
    RenderTexture::SetActive(target);
    ShaderPassContext context(kMemTempAlloc);
    const struct
    {
        RectInt viewport;
        bool honours, forced;
        bool deviceClear;
    } cases[] = {
        {{0, 0, 64, 64}, false, false, true},
        {{0, 0, 32, 32}, false, false, false}, // a quarter: drawn with the clear shader
        {{0, 0, 32, 32}, true, false, true},
        {{0, 0, 64, 64}, false, true, false},
    };
    for (const auto& c : cases)
    {
        ScopedGraphicsCaps saved;
        GetGraphicsCaps().hasClearHonoringViewport = c.honours;
        GetGraphicsCaps().forcesDrawnClears = c.forced;
        device.SetViewport(c.viewport);
        const size_t clears = device.Count(kGfxSlotClear);
        LogCapture log;
        GraphicsHelper::Clear(GraphicsHelper::kClearColor, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 1.0f, 0, context);
        EXPECT_EQ(device.Count(kGfxSlotClear), clears + (c.deviceClear ? 1 : 0)) << c.viewport.width << c.honours << c.forced;
        // Without the built-in clear shader the drawn clear does nothing at all.
        EXPECT_EQ(device.Count(kGfxSlotImmediateBegin), 0u);
    }
    RenderTexture::SetActive(nullptr);
    DestroyObjectHighLevel(target, true);
}

TEST_F(DrawUtilTest, ProceduralDrawsAreCheckedAndCounted)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasInstancing = true;
    caps.hasComputeShaders = true;
    device.GetFrameStats().GetDrawStats() = GfxDeviceDrawStats();
    GraphicsHelper::DrawProcedural(kPrimitiveTriangles, 3, 10);
    const GfxDeviceDrawStats& stats = device.GetFrameStats().GetDrawStats();
    EXPECT_EQ(stats.batches, 1u);
    EXPECT_EQ(stats.calls, 1u);
    EXPECT_EQ(stats.primitives, 30u);
    EXPECT_EQ(stats.primitivesSecondary, 30u);
    EXPECT_EQ(stats.vertices, 30u);

    LogCapture log;
    GraphicsHelper::DrawProceduralIndirect(kPrimitiveTriangles, nullptr, 0);
    caps.hasInstancing = false;
    GraphicsHelper::DrawProcedural(kPrimitiveTriangles, 3, 2);
    GraphicsHelper::DrawProceduralIndirect(kPrimitiveTriangles, nullptr, 0);
    ASSERT_EQ(log.Entries().size(), 3u);
    EXPECT_EQ(log.Entries()[0].message, "Graphics.DrawProceduralIndirect with invalid buffer");
    EXPECT_EQ(log.Entries()[1].message, "Can't do instanced Graphics.DrawProcedural");
    EXPECT_EQ(log.Entries()[2].message, "Can't do indirect Graphics.DrawProcedural");
    EXPECT_EQ(stats.calls, 1u) << "nothing drawn after a refusal";
}

TEST_F(DrawUtilTest, ImmediateModeMapsModesAndKeepsItsMatrixStacks)
{
    const int want[] = {-1, kPrimitiveLines, kPrimitiveLineStrip, -1, kPrimitiveTriangles, kPrimitiveTriangleStrip, -1, kPrimitiveQuads, -1};
    for (int mode = 0; mode <= 8; ++mode)
        EXPECT_EQ(GLImmediate::TopologyOfMode(mode), want[mode]) << mode;
    EXPECT_FALSE(GLImmediate::Begin(3));
    EXPECT_EQ(device.Count(kGfxSlotImmediateBegin), 0u);
    EXPECT_TRUE(GLImmediate::Begin(7));
    GLImmediate::End();

    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
    device.SetProjectionMatrix(projection);
    GLImmediate::PushMatrix();
    GLImmediate::LoadOrtho();
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(device.GetProjectionMatrix().m_Data[i], ortho.m_Data[i]) << i;
    Matrix4x4f identity;
    identity.SetIdentity();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(device.GetViewMatrix().m_Data[i], identity.m_Data[i]) << i;
    GLImmediate::PopMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(device.GetProjectionMatrix().m_Data[i], projection.m_Data[i]) << i;

    LogCapture log;
    GLImmediate::PopMatrix();
    for (int i = 0; i < 16; ++i)
        GLImmediate::PushMatrix();
    for (int i = 0; i < 15; ++i)
        GLImmediate::PopMatrix();
    EXPECT_EQ(log.CountContaining("Matrix stack empty"), 3u) << "world, view and projection";
    EXPECT_EQ(log.CountContaining("Matrix stack full depth reached"), 3u) << "the sixteenth push of each stack";
}
} // namespace DrawUtilTestsDetail
