/*
 * Tracks the orientation of the device, of the interface and of the status bar, and turns the key
 * window when the interface follows the device. RotateDevice records the new device orientation,
 * asks the root view controller whether it agrees, and then resizes the window with the callbacks
 * that suit the profile's system version. Bounds, safe-area insets and coordinate spaces are
 * worked out on demand from the current interface orientation and the device profile. The
 * orientation numbers 1 to 4 are upright, upside down and the two landscape sides.
 */
#include "Platform/UIKit/InterfaceRotation.h"

#include <cmath>
#include <string>
#include <vector>

#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/Foundation/NumericCompare.h"
#include "Platform/UIKit/DeviceProfile.h"
#include "Platform/UIKit/EventScript.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIView.h"

namespace InterfaceRotationDetail
{
// The interface may lag behind the device when the controller refuses a turn, and the status bar
// can be set by itself, so the three values are kept apart.
int64_t g_InterfaceOrientation = 1;
int64_t g_DeviceOrientation = 1;
int64_t g_StatusBarOrientation = 1;

// From system version 8.0 landscape bounds have width and height exchanged; before that they stay
// in portrait form.
bool SwapsBounds()
{
    return IsVersionAtLeast(GetDeviceProfile().systemVersion, "8.0");
}

// With the default 750 by 1334 pixels at scale 2 this gives 375 by 667 points. The scale test
// prevents a division by zero for a profile filled in by code, since only the parser enforces the
// range 1 to 4.
CGSize PortraitPoints()
{
    const DeviceProfile& profile = GetDeviceProfile();
    const double scale = profile.scale > 0.0 ? profile.scale : 1.0;
    return CGSize{profile.screenWidth / scale, profile.screenHeight / scale};
}

// The angle of an orientation's content in degrees, so that a turn is the difference.
int AngleOfOrientation(int64_t orientation)
{
    switch (orientation)
    {
        case 2: return 180;
        case 3: return 90;
        case 4: return -90;
        default: return 0;
    }
}

// The mask has one bit per orientation number: orientation 3 is tested with 1 << 3, which is 8.
// Without a controller nothing objects, so any orientation counts as supported.
bool Supports(const UIViewController* controller, int64_t orientation)
{
    return controller == nullptr || (controller->SupportedInterfaceOrientations() & (uint64_t{1} << orientation)) != 0;
}

UIWindow* RotatingWindow()
{
    return UIWindow::KeyWindow();
}

// The screen, the window and its root view take the orientation.
void ApplyInterfaceOrientation(int64_t orientation)
{
    // The globals change before the window does, because the bounds and insets that views ask for
    // during the calls below depend on g_InterfaceOrientation.
    g_InterfaceOrientation = orientation;
    g_StatusBarOrientation = orientation;
    if (UIWindow* window = RotatingWindow())
    {
        window->SetFrame(InterfaceBoundsForOrientation(orientation));
        // The root view is resized only while it sits directly in the window; a view hosted
        // elsewhere keeps the frame its parent gave it.
        if (UIViewController* root = window->RootViewController())
            if (UIView* view = root->View(); view != nullptr && view->Superview() == window)
                view->SetFrame(window->Bounds());
        window->NotifySafeAreaInsetsDidChange();
    }
}

void RotateInterface(int64_t to)
{
    UIWindow* window = RotatingWindow();
    // Holds a reference across the whole turn, since the callbacks run application code that may
    // replace the window's root controller.
    NSRef<UIViewController> root(window != nullptr ? window->RootViewController() : nullptr);
    // Saved now because ApplyInterfaceOrientation overwrites the global, and the closing callback
    // of the older path needs the old value.
    const int64_t from = g_InterfaceOrientation;
    if (to == from)
        return;
    if (!root)
    {
        ApplyInterfaceOrientation(to);
        return;
    }
    if (IsVersionAtLeast(GetDeviceProfile().systemVersion, "8.0"))
    {
        // Brings the turn into the range above -180 up to 180, so that it goes the short way. From
        // 4 to 2 the difference is 180 - (-90) = 270, which becomes -90; from 2 to 1 it is -180,
        // which becomes 180.
        int angle = AngleOfOrientation(to) - AngleOfOrientation(from);
        if (angle > 180)
            angle -= 360;
        if (angle <= -180)
            angle += 360;
        NSRef<UIViewControllerTransitionCoordinator> coordinator =
            MakeNSRef<UIViewControllerTransitionCoordinator>(CGAffineTransformMakeRotation(angle * M_PI / 180.0));
        // Sent while the window still has its old size, so the controller can compare old and new.
        // Only then are the bounds applied and the views laid out.
        root->ViewWillTransitionToSize(InterfaceBoundsForOrientation(to).size, coordinator.Get());
        ApplyInterfaceOrientation(to);
        if (window != nullptr)
            window->LayoutIfNeeded();
        // Completion is queued on the main run loop instead of being run here; the lambda's copy
        // of the reference keeps the coordinator alive until then.
        NSRunLoop::Main().PerformBlock([coordinator] { coordinator->Complete(); });
    }
    else
    {
        // The older pair of callbacks brackets the change: "will" names the new orientation before
        // it applies, and "did" names the previous one once layout is done.
        root->WillRotateToInterfaceOrientation(to, 0.3);
        ApplyInterfaceOrientation(to);
        if (window != nullptr)
            window->LayoutIfNeeded();
        root->DidRotateFromInterfaceOrientation(from);
    }
}
} // namespace InterfaceRotationDetail

// Goes through the fixed portrait space: into it with this space's transform, then out with the
// inverse of the other's. A null `other` means the fixed space itself.
CGPoint UICoordinateSpace::ConvertPointToCoordinateSpace(CGPoint point, const UICoordinateSpace* other) const
{
    const CGPoint fixed = CGPointApplyAffineTransform(point, m_ToFixed);
    return other != nullptr ? CGPointApplyAffineTransform(fixed, CGAffineTransformInvert(other->m_ToFixed)) : fixed;
}

int64_t CurrentInterfaceOrientation()
{
    return InterfaceRotationDetail::g_InterfaceOrientation;
}

CGRect InterfaceBoundsForOrientation(int64_t orientation)
{
    const CGSize portrait = InterfaceRotationDetail::PortraitPoints();
    if ((orientation == 3 || orientation == 4) && InterfaceRotationDetail::SwapsBounds())
        return CGRect{{0.0, 0.0}, {portrait.height, portrait.width}};
    return CGRect{{0.0, 0.0}, portrait};
}

NSRef<UICoordinateSpace> InterfaceCoordinateSpace()
{
    const CGSize p = InterfaceRotationDetail::PortraitPoints();
    // Where the interface's axes and origin lie in the fixed portrait space.
    CGAffineTransform toFixed;
    switch (InterfaceRotationDetail::g_InterfaceOrientation)
    {
        case 2: toFixed = CGAffineTransform{-1.0, 0.0, 0.0, -1.0, p.width, p.height}; break;
        // On a 375 by 667 screen the interface point (100, 50) maps to x = 375 - 50 = 325 and y =
        // 100, so the interface's origin lies in the portrait top right corner.
        case 3: toFixed = CGAffineTransform{0.0, 1.0, -1.0, 0.0, p.width, 0.0}; break;
        case 4: toFixed = CGAffineTransform{0.0, -1.0, 1.0, 0.0, 0.0, p.height}; break;
        default: break;
    }
    return MakeNSRef<UICoordinateSpace>(toFixed);
}

NSRef<UICoordinateSpace> FixedCoordinateSpace()
{
    return MakeNSRef<UICoordinateSpace>(CGAffineTransformIdentity);
}

UIEdgeInsets CurrentInterfaceSafeAreaInsets()
{
    const DeviceProfile& p = GetDeviceProfile();
    // Each inset follows its physical edge. Portrait insets of 44 at the top and 34 at the bottom
    // become left 44 and right 34 in orientation 3, and left 34 and right 44 in orientation 4.
    switch (InterfaceRotationDetail::g_InterfaceOrientation)
    {
        case 2: return UIEdgeInsets{p.safeAreaBottom, p.safeAreaRight, p.safeAreaTop, p.safeAreaLeft};
        case 3: return UIEdgeInsets{p.safeAreaRight, p.safeAreaTop, p.safeAreaLeft, p.safeAreaBottom};
        case 4: return UIEdgeInsets{p.safeAreaLeft, p.safeAreaBottom, p.safeAreaRight, p.safeAreaTop};
        default: return UIEdgeInsets{p.safeAreaTop, p.safeAreaLeft, p.safeAreaBottom, p.safeAreaRight};
    }
}

int64_t DeviceOrientation()
{
    return InterfaceRotationDetail::g_DeviceOrientation;
}

// True means the device orientation was accepted, even if the controller keeps the interface from
// following.
bool RotateDevice(int64_t orientation)
{
    if (orientation < 1 || orientation > 4)
    {
        NSLog("rotate: orientation %lld is not 1 to 4; ignored", static_cast<long long>(orientation));
        return false;
    }
    InterfaceRotationDetail::g_DeviceOrientation = orientation;
    RotateInterfaceToDeviceOrientation();
    return true;
}

void RotateInterfaceToDeviceOrientation()
{
    using namespace InterfaceRotationDetail;
    UIWindow* window = RotatingWindow();
    UIViewController* root = window != nullptr ? window->RootViewController() : nullptr;
    // The recorded device orientation stays in place after a refusal, so calling this again once
    // the controller allows it completes the turn.
    if (root != nullptr && (!root->ShouldAutorotate() || !Supports(root, g_DeviceOrientation)))
        return;
    RotateInterface(g_DeviceOrientation);
}

void TurnInterfaceToSupportedOrientation(UIViewController* controller)
{
    using namespace InterfaceRotationDetail;
    if (controller == nullptr || Supports(controller, g_InterfaceOrientation))
        return;
    // Zero means nothing found yet. The device's own orientation is preferred, then the lowest
    // supported number: with a mask of 24 (bits 3 and 4) and the device at 1, the target is 3.
    int64_t target = 0;
    if (Supports(controller, g_DeviceOrientation))
        target = g_DeviceOrientation;
    for (int64_t o = 1; target == 0 && o <= 4; ++o)
        if (Supports(controller, o))
            target = o;
    if (target == 0)
        return;
    // Changes the window's frame and insets directly, without sending the controller rotation
    // callbacks or forcing a layout.
    g_InterfaceOrientation = target;
    g_StatusBarOrientation = target;
    if (UIWindow* window = RotatingWindow())
    {
        window->SetFrame(InterfaceBoundsForOrientation(target));
        window->NotifySafeAreaInsetsDidChange();
    }
}

int64_t StatusBarOrientation()
{
    return InterfaceRotationDetail::g_StatusBarOrientation;
}

// Holds only until the next interface turn, which sets the status bar to the interface's
// orientation again.
void SetStatusBarOrientation(int64_t orientation)
{
    InterfaceRotationDetail::g_StatusBarOrientation = orientation;
}

void RegisterRotationScriptVerb()
{
    RegisterEventScriptVerb("rotate", 1, 1, [](const std::vector<std::string>& args) {
        double value = 0.0;
        // "3" and "3.0" pass, "3.5" does not. The size limit keeps the cast to int64_t within
        // range; RotateDevice then checks for 1 to 4. The verb has no validator, so a bad value is
        // logged when the event runs.
        if (!ParseScriptNumber(args[0], value) || value != std::floor(value) || std::fabs(value) > 1e9)
        {
            NSLog("rotate: \"%s\" is not an orientation; ignored", args[0].c_str());
            return;
        }
        RotateDevice(static_cast<int64_t>(value));
    });
}

// Resets the numbers only; an existing window keeps its frame and no callback is sent.
void ResetInterfaceRotation()
{
    InterfaceRotationDetail::g_InterfaceOrientation = 1;
    InterfaceRotationDetail::g_DeviceOrientation = 1;
    InterfaceRotationDetail::g_StatusBarOrientation = 1;
}
