// The root view: the view the engine draws into on the main screen. It keeps the size of the
// drawable area and the orientation the content is laid out in, hands every touch to the
// engine's touch input, reports the safe area, and decides when the main display's rendering
// surface must be recreated (size, samples, colour format or depth settings changed) and does it,
// with the render delegate's hooks before and after. Main thread only.
#pragma once

#include <cstdint>

#include "Classes/UI/OndrelRenderingView.h"

class OndrelView : public OndrelRenderingView
{
public:
    /// `initWithFrame:scaleFactor:`.
    OndrelView(CGRect frame, double scale);
    /// `initFromMainScreen`: the main screen's bounds at its scale factor.
    static NSRef<OndrelView> InitFromMainScreen();
    const char* ClassName() const override { return "OndrelView"; }

    /// Size in points: keeps it, tells the screen manager the pixel size and takes the orientation it
    /// keeps, reports the safe area and, under Metal, sizes the layer's drawable.
    void OnUpdateSurfaceSize(CGSize size);
    void LayoutSubviews() override;
    void SafeAreaInsetsDidChange() override;

    /// Recreates the surface when the size or the engine's surface settings changed.
    void RecreateRenderingSurfaceIfNeeded();
    void RecreateRenderingSurface();
    /// Older names of the two above.
    void RecreateGLESSurfaceIfNeeded() { RecreateRenderingSurfaceIfNeeded(); }
    void RecreateGLESSurface() { RecreateRenderingSurface(); }

    /// The content orientation turns as the interface does (set directly when `from` is 0).
    void WillRotateToOrientation(int64_t to, int64_t from);
    /// Recreates the surface when the size changed, and fills it with one frame while the engine runs.
    void DidRotate();
    int ContentOrientation() const { return _curOrientation; }
    bool ShouldRecreateView() const { return _shouldRecreateView; }
    CGSize SurfaceSize() const { return _surfaceSize; }

    void TouchesBegan(const std::vector<UITouch*>& touches, UIEvent* event) override;
    void TouchesMoved(const std::vector<UITouch*>& touches, UIEvent* event) override;
    void TouchesEnded(const std::vector<UITouch*>& touches, UIEvent* event) override;
    void TouchesCancelled(const std::vector<UITouch*>& touches, UIEvent* event) override;
    void PressesBegan(const std::vector<UIPress>& presses) override;
    void PressesEnded(const std::vector<UIPress>& presses) override;

private:
    int32_t _curOrientation = 0;
    bool _shouldRecreateView = false;
    CGSize _surfaceSize;
};

/// A subview that wants to hear of the root view's layout answers "onOndrelUpdateViewLayout".
class OndrelViewLayoutListener
{
public:
    virtual ~OndrelViewLayoutListener() = default;
    virtual void OnOndrelUpdateViewLayout() = 0;
};

/// The view's safe area in pixels, origin at the bottom left; the whole view before 11.0.
CGRect ComputeSafeArea(UIView* view);
/// Tells the screen manager the view's safe area.
void ReportSafeArea(UIView* view);
