// A custom render texture on Mesa through the engine's own backend: the manager's frame creates
// it and clears it to its initialisation colour, and the texels read back as that colour; then an
// update through the built-in zone shader draws its zones (one plain, one turned, in pixels) over
// that colour in one draw without vertex buffers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Graphics/CustomRenderTextureManager.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Support/BakedTestShader.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesScope.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"

namespace CustomRenderTextureGLESTestsDetail
{
using CustomRenderTextureGLESMesa = GfxDeviceGLESTesting::GfxDeviceGLESMesa;

// No update material is set here, so the colour read back comes from the initialisation clear
// alone. The manager is made without a backend argument, which gives it the engine's own device
// calls.
TEST_F(CustomRenderTextureGLESMesa, InitialisationClearsToTheColourOnTheDevice)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 16, 16));
    RegisteredClassesScope classes;
    // The name registry is global and may be left from an earlier test. It is made here only if
    // absent, and the same flag decides the cleanup, so a registry owned by someone else survives
    // this test.
    const bool ownNames = GetPropertyNameRegistry() == nullptr;
    if (ownNames)
        InitializePropertyNames(nullptr);
    GfxDevice* previous = SetGfxDevice(device);
    std::vector<uint8_t> pixels(32 * 32 * 4, 0);
    device->BeginFrame();
    {
        // The manager lives in an inner scope so that it and the texture are gone before the frame
        // ends and the previous device is put back.
        CustomRenderTextureManager manager;
        CustomRenderTexture* texture = CustomRenderTexture::CreateFromCode(61);
        texture->SetWidth(32);
        texture->SetHeight(32);
        // The three colour channels differ, so a swapped channel order in the clear or in the
        // readback would fail the comparison below.
        texture->m_InitColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
        manager.AddTexture(texture);
        manager.QueueInitialization(texture);
        manager.Update(false, 1, 0.0f);
        EXPECT_TRUE(texture->IsCreated());
        EXPECT_TRUE(manager.GetInitializationQueue().empty());
        // The readback takes its pixels from the active render target, so the texture has to be
        // active first; the 16 x 16 start-up surface could not supply 32 x 32 texels.
        ASSERT_TRUE(RenderTexture::SetActive(texture));
        ImageRef image(32, 32, 32 * 4, kTexFormatRGBA32, pixels.data());
        EXPECT_TRUE(device->ReadbackImage(image, RectInt{0, 0, 32, 32}, 0, 0));
        RenderTexture::SetActive(nullptr);
        // The texture leaves the manager before it is destroyed, so the manager does not keep a
        // pointer to a dead object.
        manager.RemoveTexture(texture);
        DestroyObjectHighLevel(texture, true);
    }
    device->EndFrame();
    SetGfxDevice(previous);
    if (ownNames)
        CleanupPropertyNames(nullptr);
    // The colour times 255: 0.25 gives 63.75, 0.5 gives 127.5 and 0.75 gives 191.25. The tolerance
    // of 1 lets 127.5 land on 127 or 128.
    const int want[4] = {64, 128, 191, 255};
    // Samples the first texel, one inside (column 9 of row 16) and the last, index 1023.
    for (size_t i : {size_t(0), size_t(32 * 16 + 9), size_t(32 * 32 - 1)})
        for (int c = 0; c < 4; ++c)
            EXPECT_LE(std::abs(int(pixels[i * 4 + size_t(c)]) - want[c]), 1) << "pixel " << i << " channel " << c;
    EXPECT_TRUE(device->GetWrapper().CheckErrors("custom render texture", __FILE__, __LINE__));
}
TEST_F(CustomRenderTextureGLESMesa, AOnePassUpdateDrawsItsZonesOverTheInitialisationColour)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 16, 16));
    RegisterRuntimeInitializeAndCleanup::RunInitializations();
    RegisteredClassesScope classes;
    const bool ownNames = GetPropertyNameRegistry() == nullptr;
    if (ownNames)
        InitializePropertyNames(nullptr);
    // Same ownership rule as for the names. The cleanup runs in reverse order, pass context before
    // names.
    const bool ownContext = GetSharedPassContext() == nullptr;
    if (ownContext)
        InitSharedPassContext();
    GfxDevice* previous = SetGfxDevice(device);
    std::vector<uint8_t> pixels(32 * 32 * 4, 0);
    device->BeginFrame();
    {
        Shader* shader = TestShaders::BakeFromBakerFolder("CustomRenderTextureZones.shader");
        ASSERT_NE(shader->GetRuntimeShader(), nullptr);
        Material* material = Material::CreateMaterial(shader, 61);
        material->SetColor(MakePropertyNameNow("_Color"), ColorRGBAf(1.0f, 0.0f, 0.5f, 1.0f));
        CustomRenderTextureManager manager;
        CustomRenderTexture* texture = CustomRenderTexture::CreateFromCode(61);
        texture->SetWidth(32);
        texture->SetHeight(32);
        texture->m_InitColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
        texture->m_UpdateMaterial = material;
        // Zone space 1 measures centres and sizes in pixels, so zone 0 below spans x 8 - 8 to 8 +
        // 8 and y 16 - 16 to 16 + 16.
        texture->m_UpdateZoneSpace = 1;
        // The left half; and a 4 x 16 bar turned a quarter about (24, 8): x 16 to 32, y 6 to 10.
        CustomRenderTextureUpdateZone zones[2];
        zones[0].centerX = 8.0f;
        zones[0].centerY = 16.0f;
        zones[0].sizeX = 16.0f;
        zones[0].sizeY = 32.0f;
        zones[1].centerX = 24.0f;
        zones[1].centerY = 8.0f;
        zones[1].sizeX = 4.0f;
        zones[1].sizeY = 16.0f;
        // A quarter turn covers the same texels clockwise or anticlockwise, so the expected
        // picture does not depend on the direction of rotation.
        zones[1].rotation = 90.0f;
        texture->SetUpdateZones(zones, 2);
        manager.AddTexture(texture);
        // Queues the texture for both initialisation and update, which is why nothing is queued by
        // hand. The clear must come before the zones, or it would wipe them.
        manager.OnDeviceInitialized();
        manager.Update(false, 1, 0.0f);
        // Both zones use the default pass and neither asks for a swap, so they share one batch.
        EXPECT_EQ(texture->m_UpdateBatches.size(), 1u);
        ASSERT_TRUE(RenderTexture::SetActive(texture));
        ImageRef image(32, 32, 32 * 4, kTexFormatRGBA32, pixels.data());
        EXPECT_TRUE(device->ReadbackImage(image, RectInt{0, 0, 32, 32}, 0, 0));
        RenderTexture::SetActive(nullptr);
        manager.RemoveTexture(texture);
        // Destroyed from user to used: the texture refers to the material, and the material to the
        // shader.
        DestroyObjectHighLevel(texture, true);
        DestroyObjectHighLevel(material, true);
        DestroyObjectHighLevel(shader, true);
    }
    device->EndFrame();
    SetGfxDevice(previous);
    if (ownContext)
        CleanupSharedPassContext();
    if (ownNames)
        CleanupPropertyNames(nullptr);
    const int zone[4] = {255, 0, 128, 255};
    const int initial[4] = {64, 128, 191, 255};
    int wrong = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            // The bar lies in rows 6 to 9, off the middle of the texture. An image flipped
            // vertically would show it in rows 22 to 25 and fail.
            const bool inside = x < 16 || (y >= 6 && y < 10);
            const int* want = inside ? zone : initial;
            for (int c = 0; c < 4; ++c)
                if (std::abs(int(pixels[size_t(y * 32 + x) * 4 + size_t(c)]) - want[c]) > 1)
                {
                    ADD_FAILURE_AT(__FILE__, __LINE__) << "pixel " << x << ", " << y << " channel " << c << ": " << int(pixels[size_t(y * 32 + x) * 4 + size_t(c)]);
                    ++wrong;
                }
            // Ends a hopeless comparison early. The count is tested after a whole pixel, so at
            // most 8 + 4 = 12 failures are printed. Everything global has been restored by this
            // point.
            if (wrong > 8)
                return;
        }
    EXPECT_TRUE(device->GetWrapper().CheckErrors("custom render texture update", __FILE__, __LINE__));
}
// Calls the backend directly, without a manager or texture. The vertex counts 6 and 12 are what
// one and two zones would ask for, at six vertices a zone.
TEST_F(CustomRenderTextureGLESMesa, OnOpenGLES2TheZonesAreNotDrawnAndThatIsReportedOnce)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES20, 16, 16));
    GfxDevice* previous = SetGfxDevice(device);
    CustomRenderTextureBackend engine;
    // The once-only messages are remembered in a set the start-up pass makes (each step runs once
    // per program); without it every call reports, whichever cases ran before this one.
    RegisterRuntimeInitializeAndCleanup::RunInitializations();
    ClearLogMessageOnceSet();
    {
        LogCapture log;
        engine.DrawNullGeometry(0, 6, 1);
        engine.DrawNullGeometry(0, 12, 1);
        // One entry in total and one matching entry together show that the second draw was silent
        // and that nothing else was logged.
        EXPECT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.CountContaining("Custom render texture zones are not drawn on OpenGL ES 2"), 1u);
    }
    // Forgets the message again, so a later test that expects it is not silenced by this one.
    ClearLogMessageOnceSet();
    EXPECT_TRUE(device->GetWrapper().CheckErrors("custom render texture on OpenGL ES 2", __FILE__, __LINE__));
    SetGfxDevice(previous);
}
} // namespace CustomRenderTextureGLESTestsDetail
