/*
 * Runs CaptureMetaPassImage against a recording graphics device and checks the calls it makes, the
 * pixels it returns and the device state it leaves behind. The fixture installs the device and a
 * draw callback; during a capture the callback notes the wireframe flag and projection matrix in
 * static lists, which the tests read afterwards. Order matters in the fixture: types are
 * registered before a capture can create its render texture, and pooled textures are destroyed
 * before the previous device returns.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Runtime/GfxDevice/MetaPassCapture.h"
#include "Runtime/Graphics/Image.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// Samples the device at the moment of the draw. The capture puts wireframe and projection back
// before it returns, so a test that looked at the device afterwards could not see what the draw
// ran with.
struct MetaDraws
{
    static std::vector<bool>& Wireframes()
    {
        static std::vector<bool> seen;
        return seen;
    }
    static std::vector<Matrix4x4f>& Projections()
    {
        static std::vector<Matrix4x4f> seen;
        return seen;
    }
    static void Draw(uint32_t, const MetaPassObjects*, int)
    {
        GfxDevice* device = GetGfxDevice();
        // A fatal assertion leaves just this function: the capture that called it goes on, and the
        // test is still marked as failed.
        ASSERT_NE(device, nullptr);
        Wireframes().push_back(device->GetWireframe());
        Projections().push_back(device->GetProjectionMatrix());
    }
};

class MetaPassCaptureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The capture draws into a pooled temporary render texture, an engine object: the types
        // must be registered whatever ran before in this process.
        CleanupObjectClass();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        ASSERT_TRUE(GetTypeManager()->InitializeAllTypes());
        m_Previous = SetGfxDevice(&device);
        SetMetaPassDrawFunction(&MetaDraws::Draw);
        MetaDraws::Wireframes().clear();
        MetaDraws::Projections().clear();
    }
    void TearDown() override
    {
        // The capture's temporary goes back to the process-wide pool: destroy it while its device
        // and the object model that made it are still there, so no later test finds it stale.
        GetRenderBufferManager().Cleanup();
        SetMetaPassDrawFunction(nullptr);
        MetaDraws::Wireframes().clear();
        MetaDraws::Projections().clear();
        SetGfxDevice(m_Previous);
    }
    RecordingGfxDevice device;

private:
    GfxDevice* m_Previous = nullptr;
};

TEST_F(MetaPassCaptureTest, ModesFramesAndRestoredState)
{
    Matrix4x4f view, world, projection;
    view.SetTranslate(Vector3f(1, 2, 3));
    world.SetTranslate(Vector3f(4, 5, 6));
    projection.SetPerspective(60, 1, 1, 10);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    device.SetWireframe(false);
    device.SetSRGBWrite(false);

    for (int mode : {0, 1})
        for (bool insideFrame : {false, true})
        {
            if (insideFrame)
                device.BeginFrame();
            // Comes after the optional BeginFrame, so the counts below cover the capture's own
            // calls: it must open and close a frame itself outside one, and must not nest a second
            // frame inside one.
            device.ClearCalls();
            MetaDraws::Wireframes().clear();
            std::vector<uint8_t> pixels(16 * 2, 0);
            // Byte i holds the value i, so a moved channel shows up: the first pixel starts as 0 1
            // 2 3.
            for (size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = static_cast<uint8_t>(i);
            ImageRef image(4, 2, 16, 4, pixels.data());
            ASSERT_TRUE(CaptureMetaPassImage(mode, nullptr, 0, image, mode == 0));

            EXPECT_EQ(device.Count(kGfxSlotBeginFrame), insideFrame ? 0u : 1u) << mode;
            EXPECT_EQ(device.Count(kGfxSlotEndFrame), insideFrame ? 0u : 1u) << mode;
            const RecordedGfxCall& clear = device.Last(kGfxSlotClear);
            EXPECT_EQ(clear.ints[0], 7);
            EXPECT_EQ(clear.floats, (std::vector<float>{0, 0, 0, mode == 0 ? 0.0f : 1.0f, 1.0f}));
            // Gathers the sRGB write calls in order, since the last call alone would not show the
            // value used for drawing. Mode 0 must give 1 then 0, mode 1 must give 0 then 0.
            std::vector<int64_t> srgb;
            for (const RecordedGfxCall& call : device.GetCalls())
                if (call.slot == kGfxSlotSetSRGBWrite)
                    srgb.push_back(call.ints[0]);
            EXPECT_EQ(srgb, (std::vector<int64_t>{mode == 0 ? 1 : 0, 0})) << "sRGB write for the albedo, then restored";
            EXPECT_EQ(MetaDraws::Wireframes(), (std::vector<bool>{false, true})) << "the second draw is in wireframe";
            EXPECT_EQ(device.Count(kGfxSlotReadbackImage), 1u);
            EXPECT_FALSE(device.GetWireframe());
            EXPECT_FALSE(device.GetSRGBWrite());
            EXPECT_EQ(std::memcmp(&device.GetProjectionMatrix(), &projection, 64), 0);
            EXPECT_EQ(std::memcmp(&device.GetViewMatrix(), &view, 64), 0);
            EXPECT_EQ(std::memcmp(&device.GetWorldMatrix(), &world, 64), 0);
            EXPECT_EQ(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface()) << "the back buffer is active at the end";
            // Mode 0 reorders the channels of the image it read (b0 b1 b2 b3 → b1 b2 b3 b0).
            if (mode == 0)
                EXPECT_EQ((std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4)), (std::vector<uint8_t>{1, 2, 3, 0}));
            else
                EXPECT_EQ(pixels[0], 0);
            if (insideFrame)
                device.EndFrame();
        }
    // The meta pass drew over the unit square.
    ASSERT_FALSE(MetaDraws::Projections().empty());
    // The projection list is not cleared between captures, so its last entry belongs to the final
    // one: mode 1 inside a frame.
    Matrix4x4f ortho;
    ortho.SetOrtho(0, 1, 0, 1, -1, 1);
    EXPECT_EQ(std::memcmp(&MetaDraws::Projections().back(), &ortho, 64), 0);
}

TEST_F(MetaPassCaptureTest, AnEmptyImageGetsNoTargetAndFalse)
{
    // With no pixels to fill, the capture must return false before it opens a frame or calls the
    // draw function.
    ImageRef empty(0, 0, 0, 4, nullptr);
    EXPECT_FALSE(CaptureMetaPassImage(0, nullptr, 0, empty, true));
    EXPECT_EQ(device.Count(kGfxSlotBeginFrame), 0u);
    EXPECT_TRUE(MetaDraws::Wireframes().empty());
}
} // namespace
