// A camera stack's built-in targets on Mesa: each type borrowed from the pool is a real target
// that is cleared as the active target and read back; the stack's end gives them back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"

namespace
{
class CameraStackGLESMesa : public GfxDeviceGLESTesting::GfxDeviceGLESMesa
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESTesting::GfxDeviceGLESMesa::SetUp();
        // The pooled targets are engine objects: the types must be registered whatever ran
        // before in this process (the case failed after a case that tore the object model down,
        // and its early return left its device installed for the cases after it).
        CleanupObjectClass();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        ASSERT_TRUE(GetTypeManager()->InitializeAllTypes());
    }
};

TEST_F(CameraStackGLESMesa, BuiltinTargetsAreRealTargets)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 16, 16));
    GfxDevice* previous = SetGfxDevice(device);
    const struct
    {
        int type, size;
        float red;
    } kTargets[] = {{15, 64, 64.0f}, {8, 16, 200.0f}};
    std::vector<std::vector<uint8_t>> pixels;
    RenderBufferManager& pool = GetRenderBufferManager();
    {
        CameraStackState state;
        device->BeginFrame();
        for (const auto& t : kTargets)
        {
            RenderTexture* target = GetTemporaryBuiltinRenderTexture(state, t.type, t.size, t.size, 2, 0, 0, 1, 1);
            ASSERT_NE(target, nullptr) << t.type;
            ASSERT_TRUE(target->IsCreated());
            EXPECT_EQ(GetTemporaryBuiltinRenderTexture(state, t.type, t.size, t.size, 2, 0, 0, 1, 1), target);
            ASSERT_TRUE(RenderTexture::SetActive(target, 0, -1));
            device->Clear(kGfxClearAll, ColorRGBAf(t.red / 255.0f, 128.0f / 255.0f, 191.0f / 255.0f, 1.0f), 1.0f, 0);
            pixels.emplace_back(size_t(t.size * t.size * 4), 0);
            ImageRef image(t.size, t.size, t.size * 4, kTexFormatRGBA32, pixels.back().data());
            EXPECT_TRUE(device->ReadbackImage(image, RectInt{0, 0, t.size, t.size}, 0, 0));
        }
        RenderTexture::SetActive(nullptr, 0, -1);
        device->EndFrame();
        EXPECT_EQ(pool.GetTakenCount(), 2u);
        ReleaseStackTextures(state);
        EXPECT_EQ(pool.GetTakenCount(), 0u);
        pool.Cleanup();
    }
    SetGfxDevice(previous);

    for (size_t k = 0; k < pixels.size(); ++k)
    {
        const int want[4] = {int(kTargets[k].red), 128, 191, 255};
        const size_t count = pixels[k].size() / 4;
        for (size_t i : {size_t(0), count / 2 + 3, count - 1})
            for (int c = 0; c < 4; ++c)
                EXPECT_LE(std::abs(int(pixels[k][i * 4 + size_t(c)]) - want[c]), 1) << "target " << k << " pixel " << i << " channel " << c;
    }
    EXPECT_TRUE(device->GetWrapper().CheckErrors("stack targets", __FILE__, __LINE__));
}
} // namespace
