// The interface orientation of the UIKit stand-in's main screen and the device's orientation: a
// scripted device rotation ("rotate N", N = 1 portrait, 2 upside down, 3 landscape right, 4
// landscape left) turns the interface when the key window's root controller supports N, sending
// it the rotation callbacks (the transition form with a target transform of a multiple of 90° on
// 8.0 and newer, the older will/did pair before), swapping the screen's bounds and coordinate
// spaces, laying the window out and finishing the transition on the next run-loop turn. The
// status-bar orientation is recorded. Main thread only.
#pragma once

#include <cstdint>

#include "Platform/Foundation/NSObject.h"
#include "Platform/UIKit/CGAffineTransform.h"
#include "Platform/UIKit/UIGeometry.h"

class UIViewController;

/// A coordinate space of a screen: how its points map into the screen's fixed (portrait) space.
class UICoordinateSpace : public NSObject
{
public:
    explicit UICoordinateSpace(const CGAffineTransform& toFixed) : m_ToFixed(toFixed) {}
    const char* ClassName() const override { return "UICoordinateSpace"; }
    CGPoint ConvertPointToCoordinateSpace(CGPoint point, const UICoordinateSpace* other) const;

private:
    CGAffineTransform m_ToFixed;
};

/// The main screen's interface orientation (1 to 4; 1 at start).
int64_t CurrentInterfaceOrientation();
/// The main screen's bounds in points for an orientation: portrait's swapped for 3 and 4 on 8.0
/// and newer (older systems keep portrait bounds).
CGRect InterfaceBoundsForOrientation(int64_t orientation);
/// The interface's coordinate space of the main screen, and the fixed one.
NSRef<UICoordinateSpace> InterfaceCoordinateSpace();
NSRef<UICoordinateSpace> FixedCoordinateSpace();
/// The profile's safe-area insets (given in portrait) turned with the interface.
UIEdgeInsets CurrentInterfaceSafeAreaInsets();

/// The device's own orientation (1 to 4; 1 at start), as the last rotation left it.
int64_t DeviceOrientation();
/// Turns the device: values outside 1 to 4 are reported and ignored (false). The interface
/// follows when the root controller allows it.
bool RotateDevice(int64_t orientation);
/// The interface turns to the device's orientation when the root controller allows it.
void RotateInterfaceToDeviceOrientation();
/// A new root controller that does not support the interface's orientation gets one it does
/// (the device's when allowed, else the first allowed), without rotation callbacks.
void TurnInterfaceToSupportedOrientation(UIViewController* controller);

/// The status-bar orientation the application last set (or the interface took).
int64_t StatusBarOrientation();
void SetStatusBarOrientation(int64_t orientation);

/// "rotate N".
void RegisterRotationScriptVerb();
/// Portrait, no pending transition (tests).
void ResetInterfaceRotation();
