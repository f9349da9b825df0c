// The Metal layer of the stand-in: three drawables of the layer's size and pixel format, handed
// out by `nextDrawable` and back in the pool once the command buffer that presents them has
// completed; null while all three are in flight (or while a test forces it). The texture of the
// last presented drawable stays readable. Main thread, or the thread that drives the device;
// presentation is recorded on the stand-in GPU thread.
#pragma once

#include <memory>
#include <mutex>

#include "Platform/Metal/MTLDevice.h"
#include "Platform/QuartzCore/EAGLLayer.h"

class CAMetalLayer : public CALayer
{
public:
    static constexpr int kDrawableCount = 3;

    CAMetalLayer();
    const char* ClassName() const override { return "CAMetalLayer"; }

    void SetDevice(MTLDevice* device) { m_Device = NSRef<MTLDevice>(device); }
    MTLDevice* Device() const { return m_Device.Get(); }
    void SetPixelFormat(uint32_t format) { m_PixelFormat = format; }
    uint32_t PixelFormat() const { return m_PixelFormat; }
    void SetDrawableSize(uint32_t width, uint32_t height) { m_Width = width, m_Height = height; }
    uint32_t DrawableWidth() const { return m_Width; }
    uint32_t DrawableHeight() const { return m_Height; }
    void SetFramebufferOnly(bool only) { m_FramebufferOnly = only; }
    bool FramebufferOnly() const { return m_FramebufferOnly; }
    void SetPresentsWithTransaction(bool value) { m_PresentsWithTransaction = value; }
    bool PresentsWithTransaction() const { return m_PresentsWithTransaction; }
    void SetDrawsAsynchronously(bool value) { m_DrawsAsynchronously = value; }
    bool DrawsAsynchronously() const { return m_DrawsAsynchronously; }
    /// The background colour: RGBA components in a named colour space ("sRGB", "extendedSRGB",
    /// "extendedLinearSRGB").
    void SetBackgroundColor(const double rgba[4], const char* colorSpace);
    const double* BackgroundColor() const { return m_Background; }
    const char* BackgroundColorSpace() const { return m_BackgroundSpace; }
    /// What synchronises writers of bookkeeping kept beside the layer.
    std::mutex& Lock() { return m_Lock; }

    /// A free drawable (its texture remade when the size or format changed), or null.
    NSRef<MTLDrawable> NextDrawable();
    /// Makes `NextDrawable` answer null (tests of a starved layer).
    void SetForceNoDrawable(bool force) { m_ForceNone = force; }
    int DrawablesInFlight() const;
    /// The texture of the drawable presented last, or null.
    NSRef<MTLTexture> LastPresentedTexture() const;

protected:
    ~CAMetalLayer() override;

private:
    struct Pool;
    std::shared_ptr<Pool> m_Pool;
    NSRef<MTLDevice> m_Device;
    uint32_t m_PixelFormat = MTLPixelFormatBGRA8Unorm;
    uint32_t m_Width = 0, m_Height = 0;
    bool m_FramebufferOnly = true;
    bool m_ForceNone = false;
    bool m_PresentsWithTransaction = false;
    bool m_DrawsAsynchronously = false;
    double m_Background[4] = {};
    const char* m_BackgroundSpace = "";
    std::mutex m_Lock;
};
