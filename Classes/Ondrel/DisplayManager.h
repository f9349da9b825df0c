// The shell's displays: one DisplayConnection per connected screen, with its window, view, drawable
// size and the rendering-surface record the engine draws through (OpenGL ES or Metal); the
// DisplayManager that follows screens as they connect and disconnect, tells the engine which
// displays exist and runs each frame's start, end and present on every display with a surface; and
// the plain functions the engine asks for display sizes and contexts. Main thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "Platform/EGL/EAGLContext.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSObject.h"
#include "Platform/Metal/CAMetalLayer.h"
#include "Platform/Metal/MTLDevice.h"
#include "Platform/QuartzCore/EAGLLayer.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIView.h"

struct RenderSurfaceBase;
struct ShellSurfaceDesc;

/// The head both surface records share.
struct OndrelDisplaySurfaceBase
{
    RenderSurfaceBase* renderColorBuffer = nullptr; // what the engine renders into (first stage)
    RenderSurfaceBase* renderDepthBuffer = nullptr;
    RenderSurfaceBase* systemColorBuffer = nullptr; // the screen's own colour, only with an intermediate target
    RenderSurfaceBase* systemDepthBuffer = nullptr; // dummy depth paired with it
    NSObject* videoTextureCache = nullptr;          // owned; CoreVideo texture cache backing the target
    NSObject* videoTexture = nullptr;               // owned; CoreVideo texture of the pixel buffer
    NSObject* pixelBuffer = nullptr;                // owned; BGRA pixel buffer
    uint32_t targetWidth = 0;
    uint32_t targetHeight = 0;
    uint32_t systemWidth = 0;
    uint32_t systemHeight = 0;
    int32_t sampleCount = 0; // 0 or 1: none
    int32_t useTextureCache = 0;
    int32_t srgbFormat = 0;
    int32_t wideColorFormat = 0;
    int32_t noDepthStencil = 0;
    int32_t captureEnabled = 0;
    int32_t api = 0;
};

struct OndrelDisplaySurfaceGLES : OndrelDisplaySurfaceBase
{
    NSRef<CAEAGLLayer> layer;
    NSRef<EAGLContext> context; // this display's context, sharing objects with the engine's
    uint32_t systemFramebuffer = 0;
    uint32_t systemColorRenderbuffer = 0;
    uint32_t targetFramebuffer = 0;
    uint32_t targetColorTexture = 0;
    uint32_t msaaFramebuffer = 0;
    uint32_t msaaColorRenderbuffer = 0;
    RenderSurfaceBase* resolvedColorBuffer = nullptr; // over targetColorTexture when both msaa and target exist
    uint32_t depthRenderbuffer = 0;
    uint32_t colorFormat = 0;
    uint32_t depthFormat = 0;
    int32_t creationFailed = 0; // a GL error in the last creation: nothing is drawn or presented
};

/// The Metal record, filled and driven by the Metal surface code (MetalHelper.h).
struct OndrelDisplaySurfaceMTL : OndrelDisplaySurfaceBase
{
    static constexpr int kProxyCount = 3;

    NSRef<CAMetalLayer> layer;
    NSRef<MTLDevice> device;
    NSRef<MTLCommandQueue> commandQueue;
    NSRef<MTLCommandQueue> drawableCommandQueue;
    NSRef<MTLDrawable> drawable; // the frame's drawable, once acquired
    NSRef<MTLTexture> proxyTextures[kProxyCount]; // screen-sized stand-ins until a drawable is acquired
    int32_t proxyReserved = 0;
    int32_t proxyIndex = 0; // the current proxy is proxyTextures[proxyIndex % 3]
    std::atomic<int32_t> proxyCounter{0};
    std::atomic<int32_t> proxySlots[kProxyCount] = {};
    NSRef<MTLTexture> drawableTexture; // the drawable's texture or the current proxy, during a frame
    NSRef<MTLTexture> targetColorTexture;
    NSRef<MTLTexture> targetMSAATexture;
    NSRef<MTLTexture> depthTexture;
    NSRef<MTLTexture> stencilTexture;
    uint32_t colorFormat = 0;
    uint32_t reserved = 0;
    int32_t framebufferOnly = 0;
};

/// The engine's descriptions of a record's rendering target (with its sample count) and of its
/// screen (one sample).
ShellSurfaceDesc TargetSurfaceDesc(const OndrelDisplaySurfaceBase& surface);
ShellSurfaceDesc SystemSurfaceDesc(const OndrelDisplaySurfaceBase& surface);
/// Releases a CoreVideo object a record owns and clears the field.
void ReleaseSurfaceCoreVideoObject(NSObject*& object);

/// What a surface is asked to be; sizes of 0 or less mean the screen's size.
struct RenderingSurfaceParams
{
    int32_t sampleCount = 0;
    int32_t renderWidth = -1;
    int32_t renderHeight = -1;
    int32_t srgb = 0;
    int32_t wideColor = 0;
    int32_t metalFramebufferOnly = 0;
    int32_t disableDepthAndStencil = 0;
    int32_t useTextureCache = 0;
};

/// Which parts a recreation rebuilt (for callers and tests).
struct SurfaceRecreation
{
    bool system = false;
    bool target = false;
    bool depth = false;
    bool handles = false;
};

class DisplayConnection : public NSObject
{
public:
    const char* ClassName() const override { return "DisplayConnection"; }

    /// The connection of a screen: its preferred mode becomes current, overscan compensation 2.
    static NSRef<DisplayConnection> Init(UIScreen* screen);

    /// The main screen's set-up: keeps both; the size is scale × roundf(bounds) of the view's layer.
    void CreateWithWindowAndView(UIWindow* window, UIView* view);
    /// For other screens: a window and view of the screen's bounds (a rendering view when asked),
    /// shown right away unless told otherwise; an existing view is kept.
    void CreateView(bool useForRendering, bool showRightAway = true);
    void ShouldShowWindow(bool show);

    /// The surface record of the selected interface, once.
    void InitRendering();
    SurfaceRecreation RecreateSurface(const RenderingSurfaceParams& params);
    /// Takes effect after the next present.
    void RequestRenderingResolution(CGSize size);
    void Present();

    UIScreen* Screen() const { return _screen.Get(); }
    UIWindow* Window() const { return _window.Get(); }
    UIView* View() const { return _view.Get(); }
    CGSize ScreenSize() const { return _screenSize; }
    CGSize RequestedRenderingSize() const { return _requestedRenderingSize; }
    OndrelDisplaySurfaceBase* Surface() const { return _surface; }
    /// The record typed by kind; the wrong kind is reported (and answered as null).
    OndrelDisplaySurfaceGLES* SurfaceGLES() const;
    OndrelDisplaySurfaceMTL* SurfaceMTL() const;

protected:
    ~DisplayConnection() override;

private:
    DisplayConnection() = default;

    bool _needRecreateSurface = false;
    CGSize _requestedRenderingSize{-1.0, -1.0};
    NSRef<UIScreen> _screen;
    NSRef<UIWindow> _window;
    NSRef<UIView> _view;
    CGSize _screenSize;
    OndrelDisplaySurfaceBase* _surface = nullptr;
};

/// The screen's native scale (1 for NaN or 0), or the engine's target content scale when positive.
float ScreenScaleFactor(UIScreen* screen);

class DisplayManager : public NSObject
{
public:
    const char* ClassName() const override { return "DisplayManager"; }

    /// Creates the singleton; reported (and the existing one kept) when it exists.
    static void Initialize();
    /// The singleton, created on first use.
    static DisplayManager* Instance();
    /// Drops the singleton (tests).
    static void ResetInstance();

    /// The connection of the screen; anything but a screen is reported and answers null.
    DisplayConnection* operator[](NSObject* key) const;
    /// The connection of an engine display handle (compared by address only), or null.
    DisplayConnection* DisplayForHandle(const void* display) const;
    bool DisplayAvailable(UIScreen* screen) const;
    DisplayConnection* Display(UIScreen* screen) const;
    uint64_t DisplayCount() const { return _displayConnection.size(); }
    DisplayConnection* MainDisplay() const { return _mainDisplay.Get(); }

    void UpdateDisplayListInOndrel();
    /// Every connection with a surface, in the map's order.
    void EnumerateDisplaysWithBlock(const std::function<void(DisplayConnection*)>& block) const;
    void StartFrameRendering();
    void EndFrameRendering();
    void Present();

    void ScreenDidConnect(const NSNotification& notification);
    void ScreenDidDisconnect(const NSNotification& notification);

protected:
    ~DisplayManager() override;

private:
    DisplayManager();
    void RegisterScreen(UIScreen* screen);

    // Strong keys compared by identity, in registration order so enumeration is stable.
    std::vector<std::pair<NSRef<UIScreen>, NSRef<DisplayConnection>>> _displayConnection;
    NSRef<DisplayConnection> _mainDisplay;
    NSNotificationCenter::ObserverToken _connectToken = 0;
    NSNotificationCenter::ObserverToken _disconnectToken = 0;
};

// ---- plain functions for the engine and the shell -------------------------------------------------
int GetDisplayCount();
/// Null or an unknown display: outputs untouched.
void GetDisplaySystemSize(void* display, int* width, int* height);
void GetDisplayRenderingSize(void* display, int* width, int* height);
/// Gives a display a view and surface on first use (the screen's size, "disableDepthAndStencilBuffers").
void EnsureDisplaySurface(DisplayConnection* connection);
int MainDisplayIndex();
EAGLContext* GetMainDisplayGLESContext();
EAGLContext* GetEngineGLESContext();
void StartFrameRendering();
/// Releases every display's engine render surfaces.
void StartEngineDisplaysCleanup();
