// Layers of the QuartzCore stand-in: the plain layer a view draws into (bounds in points, opacity)
// and the EAGL layer whose pixels an OpenGL ES renderbuffer holds. A context gives the bound
// renderbuffer the layer's storage (RGBA8, the layer's pixel size) and presents it: each present
// is counted, every Nth frame can be written as a PNG, and in window mode the renderbuffer is
// copied into the window's default framebuffer and swapped. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "Platform/Foundation/NSObject.h"
#include "Platform/UIKit/UIGeometry.h"

class EAGLContext;

class CALayer : public NSObject
{
public:
    const char* ClassName() const override { return "CALayer"; }
    CGRect Bounds() const { return m_Bounds; }
    void SetBounds(CGRect bounds) { m_Bounds = bounds; }
    bool IsOpaque() const { return m_Opaque; }
    void SetOpaque(bool opaque) { m_Opaque = opaque; }

private:
    CGRect m_Bounds;
    bool m_Opaque = false;
};

/// The colour format a drawable may ask for; only RGBA8 is offered here.
inline constexpr const char* kEAGLColorFormatRGBA8 = "EAGLColorFormatRGBA8";

class CAEAGLLayer : public CALayer
{
public:
    const char* ClassName() const override { return "CAEAGLLayer"; }

    // The drawable properties.
    bool RetainedBacking() const { return m_RetainedBacking; }
    const std::string& ColorFormat() const { return m_ColorFormat; }
    void SetDrawableProperties(bool retainedBacking, const char* colorFormat);

    /// Pixels per point of the drawable (the view's content scale).
    double ContentsScale() const { return m_ContentsScale; }
    void SetContentsScale(double scale) { m_ContentsScale = scale; }
    /// The drawable's size in pixels: bounds × scale, each truncated.
    void PixelSize(int& width, int& height) const;

    /// Frames presented from this layer.
    uint64_t PresentedFrames() const { return m_PresentedFrames; }

protected:
    ~CAEAGLLayer() override;

private:
    friend class EAGLContext;
    bool m_RetainedBacking = false;
    std::string m_ColorFormat = kEAGLColorFormatRGBA8;
    double m_ContentsScale = 1.0;
    uint64_t m_PresentedFrames = 0;
    uint32_t m_Renderbuffer = 0; // the renderbuffer holding this layer's pixels (0 = none)
    int m_Width = 0;
    int m_Height = 0;
    bool m_ReportedEmpty = false;
};

/// Every Nth presented frame (N > 0) is written as "<folder>/frame-<count>.png" (count of six or
/// more digits), rows top-down, alpha 255 for an opaque layer; N 0 stops dumping. The folder (and
/// those above it) is made at the first dump; a folder that cannot be made or a file that cannot
/// be written is one logged line, and dumping stops.
void SetEAGLFrameDump(int everyNthFrame, const std::string& folder);

/// The window whose default framebuffer receives the presented renderbuffer (an EGLSurface on the
/// process's EGL display and its pixel size); null stops the copy.
void SetEAGLPresentWindowSurface(void* eglSurface, int width, int height);
/// Makes an EGL window surface for the X11 window on the process's EGL display and sends presented
/// frames to it; false, reported, when EGL cannot make one (frames then stay off-screen).
bool AttachEAGLPresentWindow(unsigned long x11Window, int width, int height);
/// Destroys the surface made by AttachEAGLPresentWindow.
void DetachEAGLPresentWindow();
/// Called with the window's default framebuffer bound, after the copy and before the swap (tests).
using EAGLBeforeSwapHook = void (*)(int width, int height);
void SetEAGLBeforeSwapHook(EAGLBeforeSwapHook hook);
