/*
 * Keeps the view's size, orientation and rendering surface in step with the screen and the engine.
 * Layout compares the new bounds with the stored size, marks the surface stale when they differ
 * and passes the size on. The surface itself is rebuilt later, by DidRotate or by
 * RecreateRenderingSurfaceIfNeeded, which also compares the live surface with the engine's
 * settings. A rebuild clears the mark. Touches and presses go straight to the input functions.
 */
#include "Classes/UI/OndrelView.h"

#include <algorithm>
#include <cmath>

#include "Classes/ApplicationShell.h"
#include "Classes/Ondrel/DisplayManager.h"
#include "Classes/Ondrel/GlesHelper.h"
#include "Classes/OndrelAppController.h"
#include "PlatformDependent/iPhonePlayer/EngineEntryPoints.h"
#include "Classes/PluginBase/RenderPluginDelegate.h"
#include "Classes/UI/OrientationSupport.h"
#include "Platform/Metal/CAMetalLayer.h"
#include "PlatformDependent/iPhonePlayer/RenderSurfaceGlue.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"

namespace OndrelViewDetail
{
// The surface the engine's settings ask for.
struct WantedSurface
{
    int width = 0;
    int height = 0;
    int samples = 0;
    // The flags are held as 0 or 1 so that they compare directly with the surface's fields and
    // copy directly into the creation parameters.
    int srgb = 0;
    int wideColor = 0;
    int noDepth = 0;
    int framebufferOnly = 0;
};

WantedSurface ReadWantedSurface()
{
    WantedSurface wanted;
    GetRenderingSurfaceSize(wanted.width, wanted.height);
    // Limits the request to 0 to 4: a setting of 8 asks for 4, and -1 asks for 0.
    wanted.samples = std::clamp(GetAntiAliasingSamples(), 0, 4);
    wanted.srgb = IsLinearColorSpace() ? 1 : 0;
    wanted.wideColor = IsWideColorGamut() ? 1 : 0;
    wanted.noDepth = GetDisableDepthAndStencilBuffers() ? 1 : 0;
    wanted.framebufferOnly = GetMetalFramebufferOnly() ? 1 : 0;
    return wanted;
}

// One frame that fills the new surface without presenting it.
void RepaintWithoutPresent()
{
    // Raised for this one frame and lowered again even when a paused player draws nothing, so that
    // later frames do not inherit it.
    repaintWithoutPresent = true;
    if (!ShellEngine().IsPlayerPaused())
        RepaintFrame();
    repaintWithoutPresent = false;
}
} // namespace OndrelViewDetail

OndrelView::OndrelView(CGRect frame, double scale) : OndrelRenderingView(frame)
{
    SetMultipleTouchEnabled(true);
    SetExclusiveTouch(true);
    // Must come before OnUpdateSurfaceSize, which multiplies the size by this scale.
    SetContentScaleFactor(scale);
    OnUpdateSurfaceSize(frame.size);
    if (auto* metal = dynamic_cast<CAMetalLayer*>(Layer()))
        metal->SetFramebufferOnly(false);
}

NSRef<OndrelView> OndrelView::InitFromMainScreen()
{
    UIScreen* screen = UIScreen::MainScreen();
    return MakeNSRef<OndrelView>(screen->Bounds(), ScreenScaleFactor(screen));
}

void OndrelView::OnUpdateSurfaceSize(CGSize size)
{
    _surfaceSize = size;
    const double scale = ContentScaleFactor();
    // A negative size becomes 0, because converting a negative double to unsigned is undefined.
    // Fractions are cut off: 100.3 points at scale 2 give 200 pixels.
    const auto width = static_cast<unsigned>(std::max(0.0, size.width * scale));
    const auto height = static_cast<unsigned>(std::max(0.0, size.height * scale));
    // The call takes the orientation kept so far and answers the one to keep from now on, so the
    // result has to be stored for the next call.
    _curOrientation = OnScreenOrientationChanged(width, height, _curOrientation);
    ReportSafeArea(this);
    if (OndrelSelectedRenderingAPI() == apiMetal)
        if (auto* metal = dynamic_cast<CAMetalLayer*>(Layer()))
            metal->SetDrawableSize(static_cast<uint32_t>(size.width * scale), static_cast<uint32_t>(size.height * scale));
}

void OndrelView::LayoutSubviews()
{
    const CGSize bounds = Bounds().size;
    // This comparison must precede OnUpdateSurfaceSize, which overwrites the stored size; after it
    // the two would match and no change would be noticed.
    if (_surfaceSize.width != bounds.width || _surfaceSize.height != bounds.height)
        _shouldRecreateView = true;
    OnUpdateSurfaceSize(bounds);
    // The loop walks a copy of the list, so a listener may add or remove subviews without
    // invalidating the iteration.
    for (const NSRef<UIView>& subview : std::vector<NSRef<UIView>>(Subviews()))
        if (subview->RespondsToSelector("onOndrelUpdateViewLayout"))
            if (auto* listener = dynamic_cast<OndrelViewLayoutListener*>(subview.Get()))
                listener->OnOndrelUpdateViewLayout();
    OndrelRenderingView::LayoutSubviews();
}

void OndrelView::SafeAreaInsetsDidChange()
{
    ReportSafeArea(this);
}

void OndrelView::RecreateRenderingSurfaceIfNeeded()
{
    DisplayConnection* main = DisplayManager::Instance()->MainDisplay();
    const OndrelDisplaySurfaceBase* surface = main != nullptr ? main->Surface() : nullptr;
    const OndrelViewDetail::WantedSurface wanted = OndrelViewDetail::ReadWantedSurface();
    // The surface is kept only if nothing marked it stale and these settings match. The sample
    // count takes part only where multisampling is supported; elsewhere a request the surface
    // cannot meet would force a rebuild on each call.
    if (!_shouldRecreateView && surface != nullptr && surface->targetWidth == static_cast<uint32_t>(wanted.width)
        && surface->targetHeight == static_cast<uint32_t>(wanted.height) && surface->noDepthStencil == wanted.noDepth
        && (!GetGlesSurfaceCaps().multisampleSupported || surface->sampleCount == wanted.samples)
        && surface->srgbFormat == wanted.srgb && surface->wideColorFormat == wanted.wideColor)
        return;
    if (!_shouldRecreateView && surface == nullptr && !gfxInitialized)
        return; // nothing to compare with and nothing that could be made yet
    RecreateRenderingSurface();
}

void OndrelView::RecreateRenderingSurface()
{
    // Keeps the view alive while the delegate hooks and the repaint run, as they may drop other
    // references to it.
    NSRef<UIView> keep(this);
    if (gfxInitialized)
    {
        const OndrelViewDetail::WantedSurface wanted = OndrelViewDetail::ReadWantedSurface();
        RenderingSurfaceParams params;
        params.sampleCount = wanted.samples;
        params.renderWidth = wanted.width;
        params.renderHeight = wanted.height;
        params.srgb = wanted.srgb;
        params.wideColor = wanted.wideColor;
        params.metalFramebufferOnly = wanted.framebufferOnly;
        params.disableDepthAndStencil = wanted.noDepth;
        params.useTextureCache = 0;
        // The hook gets the parameters before they are used, so whatever it changes in them is
        // what the surface is built with.
        if (IRenderPluginDelegate* delegate = RespondingRenderDelegate("onBeforeMainDisplaySurfaceRecreate:"))
            delegate->OnBeforeMainDisplaySurfaceRecreate(&params);
        if (DisplayConnection* main = DisplayManager::Instance()->MainDisplay())
        {
            main->RecreateSurface(params);
            // The rebuild can replace the buffers, so the current pair is handed on before the
            // after-hook and the repaint run.
            if (OndrelDisplaySurfaceBase* surface = main->Surface())
                SetBackBufferSurfaces(surface->renderColorBuffer, surface->renderDepthBuffer);
        }
        if (IRenderPluginDelegate* delegate = RespondingRenderDelegate("onAfterMainDisplaySurfaceRecreate"))
            delegate->OnAfterMainDisplaySurfaceRecreate();
        if (isEngineStarted)
            OndrelViewDetail::RepaintWithoutPresent();
    }
    _shouldRecreateView = false;
}

void OndrelView::WillRotateToOrientation(int64_t to, int64_t from)
{
    // Clamped before the narrowing to int, so 9 is treated as 5 and -7 as -1.
    const int64_t toInterface = ToInterfaceOrientation(static_cast<int>(std::clamp<int64_t>(to, -1, 5)));
    const int64_t fromInterface = ToInterfaceOrientation(static_cast<int>(std::clamp<int64_t>(from, -1, 5)));
    // With no known start there is no turn to measure. Otherwise the turn between the two is
    // applied to the content orientation, which need not equal the interface's.
    if (from == 0)
        _curOrientation = static_cast<int32_t>(toInterface);
    else
        _curOrientation = static_cast<int32_t>(OrientationAfterTransform(_curOrientation, TransformBetweenOrientations(fromInterface, toInterface)));
}

void OndrelView::DidRotate()
{
    // LayoutSubviews sets this mark, so it has to run with the new bounds first. A turn that
    // leaves the size as it was ends here.
    if (!_shouldRecreateView)
        return;
    RecreateRenderingSurface();
    // The frame drawn during the rebuild is not presented; this one is drawn with that flag
    // lowered again.
    if (isEngineStarted && !ShellEngine().IsPlayerPaused())
        RepaintFrame();
}

void OndrelView::TouchesBegan(const std::vector<UITouch*>& touches, UIEvent* event)
{
    SendTouchesBegan(touches, event);
}

void OndrelView::TouchesMoved(const std::vector<UITouch*>& touches, UIEvent* event)
{
    SendTouchesMoved(touches, event);
}

void OndrelView::TouchesEnded(const std::vector<UITouch*>& touches, UIEvent* event)
{
    SendTouchesEnded(touches, event);
}

void OndrelView::TouchesCancelled(const std::vector<UITouch*>& touches, UIEvent* event)
{
    SendTouchesCancelled(touches, event);
}

void OndrelView::PressesBegan(const std::vector<UIPress>& presses)
{
    SendPresses(presses, true);
}

void OndrelView::PressesEnded(const std::vector<UIPress>& presses)
{
    SendPresses(presses, false);
}

CGRect ComputeSafeArea(UIView* view)
{
    const CGRect bounds = view->Bounds();
    const UIEdgeInsets insets = g_SystemVersionFlags.ios110orNewer ? view->SafeAreaInsets() : UIEdgeInsetsZero;
    const double s = static_cast<float>(view->ContentScaleFactor());
    // The y origin is the bottom inset because y counts upwards. A 375 x 812 view at scale 3 with
    // insets of 44 at the top and 34 at the bottom gives origin (0, 102) and size 1125 x 2202.
    return CGRect{{insets.left * s, insets.bottom * s},
        {(bounds.size.width - insets.left - insets.right) * s, (bounds.size.height - insets.top - insets.bottom) * s}};
}

void ReportSafeArea(UIView* view)
{
    const CGRect area = ComputeSafeArea(view);
    SetSafeArea(static_cast<float>(area.origin.x), static_cast<float>(area.origin.y), static_cast<float>(area.size.width),
        static_cast<float>(area.size.height));
}
