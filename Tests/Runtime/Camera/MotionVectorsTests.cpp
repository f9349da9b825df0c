// The motion-vector loop's rules: which objects get an object draw, the depth bias, when the
// loop needs a texture with its own depth, the LOD fade it draws with and the view-projection it
// keeps for the next frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RenderLoops/BuiltinStateCaches.h"
#include "Runtime/Camera/RenderLoops/MotionVectorsLoop.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// Checks the motion-vector helpers one rule at a time, without rendering a frame. The draw
// decision runs over a table of packed flags and matrix pairs, and the depth rules over a few
// direct calls. The fade test reads back the keyword and the vector left in a recording device.
// The history test follows a camera through the order a frame needs: fill the draw's matrices,
// store the current one, then advance the history.
uint32_t MotionFlags(int mode, bool skinned = false)
{
    return (static_cast<uint32_t>(mode) << RendererFlags::kMotionVectorsShift) | (skinned ? RendererFlags::kSkinnedMotionVectorsBit : 0u);
}

TEST(MotionVectorRules, WhichObjectsGetAnObjectDraw)
{
    // The current matrix in every row; only the previous one varies. The asserted function sees a
    // difference between the two, not a direction of travel.
    Matrix4x4f still;
    still.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    Matrix4x4f nearlyStill = still;
    // Element 12 is the x translation. The step is well above the float spacing near 1 (about
    // 1.2e-7), so the matrices do differ and the row tests a tolerance, not equality.
    nearlyStill[12] += 0.000005f;
    Matrix4x4f moved = still;
    moved[12] += 0.1f;
    struct Case
    {
        const char* what;
        uint32_t flags;
        bool ownPass;
        const Matrix4x4f* previous;
        bool drawn;
    };
    // Mode 0 wins over both movement and an own pass. Mode 1 needs one of three reasons: movement
    // past the tolerance, an own pass or the skinned bit. Mode 2 draws even when nothing moved.
    const std::vector<Case> cases = {
        {"mode 0 never", MotionFlags(0), true, &moved, false},
        {"mode 1 static, built-in pass", MotionFlags(1), false, &still, false},
        {"mode 1 within the tolerance", MotionFlags(1), false, &nearlyStill, false},
        {"mode 1 moved", MotionFlags(1), false, &moved, true},
        {"mode 1 static with its own pass", MotionFlags(1), true, &still, true},
        {"mode 2 static", MotionFlags(2), false, &still, true},
        {"skinned motion static", MotionFlags(1, true), false, &still, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MotionVectorObjectDrawn(c.flags, c.ownPass, still, *c.previous), c.drawn) << c.what;
}

TEST(MotionVectorRules, DepthBiasAndOwnDepth)
{
    EXPECT_FLOAT_EQ(MotionVectorDepthBias(true), -0.001f);
    EXPECT_FLOAT_EQ(MotionVectorDepthBias(false), 0.0f);
    EXPECT_TRUE(MotionVectorsNeedOwnDepth(nullptr)) << "no target texture";
    RenderTexture plain(kMemTempAlloc);
    plain.SetAntiAliasing(1);
    EXPECT_FALSE(MotionVectorsNeedOwnDepth(&plain));
    // Differs from `plain` in the sample count alone, so that setting decides the answer.
    RenderTexture msaa(kMemTempAlloc);
    msaa.SetAntiAliasing(4);
    EXPECT_TRUE(MotionVectorsNeedOwnDepth(&msaa)) << "a multisampled target";
}

// The object draws set the fade's sign only: the keyword follows the node and the vector is the
// same for every fading node.
TEST(MotionVectorRules, FadingObjectsDrawWithTheFadeSign)
{
    InitBuiltinShaderParamNames();
    RecordingGfxDevice device;
    ShaderPassContext passContext(kMemTempAlloc);
    // Asserted below before use, because it selects the vector read from the device.
    int index = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("ondrel_LODFade", index));
    struct Case
    {
        float fade;
        int keyword;
    };
    // The rows pass 1 and -1 to the call, so the magnitude 0.4 never reaches it.
    for (const Case& c : std::vector<Case>{{0.4f, kKeywordLODFadeCrossfade}, {-0.4f, kKeywordLODFadePercentage}})
    {
        // Clears the previous row's keyword, so the one checked was enabled by this row's call.
        passContext.keywords.Reset();
        SetLODFadeOnDevice(device, passContext, c.fade < 0.0f ? -1.0f : 1.0f);
        EXPECT_TRUE(passContext.keywords.IsEnabled(c.keyword)) << c.fade;
        const BuiltinShaderVector& v = device.GetBuiltinParamValues().GetVectorParam(index);
        EXPECT_FLOAT_EQ(v.x, 1.0f) << c.fade;
        EXPECT_FLOAT_EQ(v.y, 0.9375f) << c.fade;
        EXPECT_FLOAT_EQ(v.z, 0.0f);
        EXPECT_FLOAT_EQ(v.w, 0.0f);
    }
}

class MotionVectorCameraTest : public CameraTest::CameraFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes up first and goes down last, so the recording device is current
        // only inside that span.
        CameraFixture::SetUp();
        m_Saved = SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // The recording device is a member of the fixture, so the global pointer has to leave it
        // before the fixture is destroyed.
        SetGfxDevice(m_Saved);
        CameraFixture::TearDown();
    }
    RecordingGfxDevice m_Device;
    GfxDevice* m_Saved = nullptr;
};

// A camera moving 0.1 along x: the stored view-projection is this frame's, so the next frame's
// shift makes it the previous one.
TEST_F(MotionVectorCameraTest, TheFramesViewProjectionIsKeptForTheNext)
{
    Camera* camera = MakeCamera("camera");
    // Seeds the history from the first pose. It has to run before the move, or the previous matrix
    // would already hold the new position.
    camera->InitViewProjectionHistory();
    const Matrix4x4f first = CalculateNonJitteredViewProjection(*camera, 2);
    camera->GetGameObject()->QueryTransform()->SetPosition(Vector3f(0.1f, 0.0f, -10.0f));
    MotionVectorDraw draw{};
    SetMotionVectorCameraMatrices(*camera, draw);
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(draw.previousViewProjection[k], first[k], 1e-6f) << k;
    EXPECT_NE(draw.nonJitteredViewProjection[12], first[12]) << "the camera moved";
    // Storing comes before the advance, which moves the stored matrix into the previous slot read
    // below. The other way round, that slot would not receive this frame's matrix.
    StoreCurrentViewProjection(*camera, draw);
    camera->AdvanceViewProjectionHistory();
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(camera->GetViewProjectionHistory(kHistoryPreviousViewProjection)[k], draw.nonJitteredViewProjection[k], 1e-6f) << k;
}
} // namespace
