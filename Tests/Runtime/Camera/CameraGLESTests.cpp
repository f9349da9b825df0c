// Cameras rendering through the frame walk on the OpenGL ES device (Mesa): each clears its own
// viewport of the back buffer in depth order, and a camera not valid to render leaves it alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Runtime/Camera/RenderManager.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"

namespace
{
// The camera fixture's object world, set up and torn down by the GL fixture around its device.
class CameraWorld final : public CameraTest::CameraFixture
{
public:
    void TestBody() override {}
    using CameraFixture::MakeCamera;
    CameraTest::FixedSizeScreen& Screen() { return m_Screen; }
};

class CameraGLESMesa : public GfxDeviceGLESTesting::GfxDeviceGLESMesa
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESMesa::SetUp();
        m_World.SetUp();
    }
    void TearDown() override
    {
        m_World.TearDown();
        if (m_Installed)
            SetGfxDevice(m_Previous);
        GfxDeviceGLESMesa::TearDown();
    }
    bool Start(int width, int height)
    {
        if (!StartDevice(kGfxRendererOpenGLES20, width, height))
            return false;
        m_Previous = SetGfxDevice(device);
        m_Installed = true;
        m_World.Screen().width = width;
        m_World.Screen().height = height;
        return true;
    }
    // RGBA of the back buffer at (x, y), rows bottom-up.
    std::vector<int> Pixel(const std::vector<uint8_t>& pixels, int x, int y) const
    {
        const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(backBuffer->Width()) + static_cast<size_t>(x)) * 4u;
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }
    static bool Near(const std::vector<int>& a, const std::vector<int>& b)
    {
        for (size_t i = 0; i < a.size(); ++i)
            if (std::abs(a[i] - b[i]) > 1)
                return false;
        return true;
    }

    CameraWorld m_World;
    GfxDevice* m_Previous = nullptr;
    bool m_Installed = false;
};

TEST_F(CameraGLESMesa, CamerasClearTheirViewportsInDepthOrder)
{
    ONDREL_EXPECT_GL_CONTEXT(Start(64, 32));
    Camera* back = m_World.MakeCamera("back", -1.0f);
    back->SetClearFlags(kCameraClearSolidColor);
    back->SetBackgroundColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    Camera* right = m_World.MakeCamera("right", 0.0f);
    right->SetClearFlags(kCameraClearSolidColor);
    right->SetBackgroundColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    right->SetNormalizedViewportRect(Rectf{0.5f, 0.0f, 0.5f, 1.0f});
    // Not valid to render, over the whole target (far before near) and with an empty viewport:
    // neither may clear anything.
    Camera* inverted = m_World.MakeCamera("inverted", 1.0f);
    inverted->SetNear(10.0f);
    inverted->SetFar(5.0f);
    Camera* empty = m_World.MakeCamera("empty", 2.0f);
    empty->SetNormalizedViewportRect(Rectf{0.25f, 0.0f, 0.0f, 1.0f});
    for (Camera* invalid : {inverted, empty})
    {
        invalid->SetClearFlags(kCameraClearSolidColor);
        invalid->SetBackgroundColor(ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    }

    device->BeginFrame();
    GetRenderManager().RenderOffscreenCameras();
    GetRenderManager().RenderCameras(0);
    const std::vector<uint8_t> pixels = backBuffer->ReadPixels();
    device->EndFrame();

    const std::vector<int> red{255, 0, 0, 255};
    const std::vector<int> blue{64, 128, 191, 255};
    int wrong = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            if (!Near(Pixel(pixels, x, y), x < 32 ? red : blue) && ++wrong <= 4)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << ::testing::PrintToString(Pixel(pixels, x, y));
    EXPECT_EQ(wrong, 0) << "left half red, right half the right camera's colour";
    EXPECT_TRUE(device->GetWrapper().CheckErrors("camera clears", __FILE__, __LINE__));
}
} // namespace
