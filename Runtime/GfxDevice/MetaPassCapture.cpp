/*
 * Draws objects' meta pass into a temporary render target and copies the pixels to a CPU image.
 * The capture saves the device state it is about to change, draws through an installable function,
 * reads back, then restores the state and releases the target. The read-back has to come before
 * the target is unbound and released.
 */
#include "Runtime/GfxDevice/MetaPassCapture.h"

#include <atomic>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"

namespace
{
// The release store pairs with the acquire loads, so a thread that sees the pointer also sees what
// was written before it was installed.
std::atomic<MetaPassDrawFunc> g_MetaPassDraw{nullptr};

void DrawMetaPass(uint32_t flags, const MetaPassObjects* objects, int mode)
{
    if (MetaPassDrawFunc draw = g_MetaPassDraw.load(std::memory_order_acquire))
        draw(flags, objects, mode);
}
} // namespace

void SetMetaPassDrawFunction(MetaPassDrawFunc draw)
{
    g_MetaPassDraw.store(draw, std::memory_order_release);
}

MetaPassDrawFunc GetMetaPassDrawFunction()
{
    return g_MetaPassDraw.load(std::memory_order_acquire);
}

void ReorderPixelChannels(ImageRef& image)
{
    if (!image.IsValid())
        return;
    for (int32_t y = 0; y < image.GetHeight(); ++y)
    {
        // Going row by row through the image leaves any padding between rows untouched. Each pixel
        // must be four bytes.
        uint8_t* p = image.GetRowPtr(y);
        for (int32_t x = 0; x < image.GetWidth(); ++x, p += 4)
        {
            // Saved first because the shifts overwrite it: 10 20 30 40 becomes 20 30 40 10.
            const uint8_t first = p[0];
            p[0] = p[1];
            p[1] = p[2];
            p[2] = p[3];
            p[3] = first;
        }
    }
}

bool CaptureMetaPassImage(int mode, const MetaPassObjects* objects, uint32_t flags, ImageRef& image, bool reorderChannels)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return false;
    const bool albedo = mode == 0;
    const ColorRGBAf clearColor = albedo ? ColorRGBAf(0, 0, 0, 0) : ColorRGBAf(0, 0, 0, 1);
    RenderTexture* target = GetRenderBufferManager().GetTempBuffer(image.GetWidth(), image.GetHeight(), 0, mode == 1 ? 2 : 0, 0,
        albedo ? 2 : 1, 1);
    if (target == nullptr)
        return false;

    // A frame is opened only if none is running, and only that one is closed at the end, so a
    // caller's frame stays open.
    const bool beganFrame = !device->IsInsideFrame();
    if (beganFrame)
        device->BeginFrame();
    const bool srgbWrite = device->GetSRGBWrite();
    device->SetSRGBWrite(albedo);
    RenderTexture::SetActive(target, 0, -1);
    device->Clear(kGfxClearAll, clearColor, 1.0f, 0);

    const Matrix4x4f view = device->GetViewMatrix();
    const Matrix4x4f world = device->GetWorldMatrix();
    const Matrix4x4f projection = device->GetProjectionMatrix();
    Matrix4x4f ortho, identity;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
    identity.SetIdentity();
    device->SetInvertProjectionMatrix(false);
    device->SetProjectionMatrix(ortho);
    device->SetViewMatrix(identity);
    device->SetWorldMatrix(identity);

    // Drawn filled, then as wireframe: the lines also touch texels along triangle edges that
    // filling skips when their centres lie outside.
    DrawMetaPass(flags, objects, mode);
    const bool wireframe = device->GetWireframe();
    device->SetWireframe(true);
    DrawMetaPass(flags, objects, mode);
    device->SetWireframe(wireframe);

    const bool read = device->ReadbackImage(image, RectInt{0, 0, image.GetWidth(), image.GetHeight()}, 0, 0);

    device->SetSRGBWrite(srgbWrite);
    device->SetProjectionMatrix(projection);
    device->SetViewMatrix(view);
    device->SetWorldMatrix(world);
    // The target is not left active while it is destroyed.
    RenderTexture::SetActive(nullptr, 0, -1);
    GetRenderBufferManager().ReleaseTempBuffer(target);
    if (beganFrame)
        device->EndFrame();
    if (reorderChannels)
        ReorderPixelChannels(image);
    return read;
}
