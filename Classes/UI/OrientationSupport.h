// Orientation arithmetic shared by the shell's views and controllers: the shell's orientation
// values (1 portrait, 2 portrait upside down, 3 landscape right, 4 landscape left, as UIKit's
// interface orientations) and their conversions, the rotation of each orientation, reading the
// interface's orientation from the screen's coordinate spaces, the orientation after a rotation,
// turning a view to an orientation, and the autorotation mask the engine enables. Main thread only.
#pragma once

#include <cstdint>

#include "Platform/UIKit/CGAffineTransform.h"
#include "Platform/UIKit/UIView.h"

/// Both keep 1 to 4 and turn anything else into 1 (portrait).
int ToScreenOrientation(int64_t interfaceOrientation);
int64_t ToInterfaceOrientation(int screenOrientation);

/// 2: rotation by π, 3: by π/2, 4: by −π/2, anything else the identity.
CGAffineTransform TransformForOrientation(int64_t orientation);
/// First undo `from`, then apply `to`.
CGAffineTransform TransformBetweenOrientations(int64_t from, int64_t to);

/// The orientation whose interface origin lies at `fixedOrigin` of the screen's fixed space.
int64_t InterfaceOrientationFromFixedOrigin(CGPoint fixedOrigin);
/// The interface orientation of the screen of the controller's view's window (the main screen
/// when there is none), read from where its coordinate space's origin lies.
int64_t InterfaceOrientationFromCoordinateSpaces(UIViewController* viewController);
int CurrentScreenOrientation(UIViewController* viewController);

/// The orientation the content takes after the rotation of `transform` (multiples of 90°).
int64_t OrientationAfterTransform(int64_t orientation, const CGAffineTransform& transform);

/// Gives the view the transform of `orientation` (relative to the controller's on 8.0 and newer)
/// and the bounds that fill the same area turned.
void ApplyOrientationToView(UIViewController* viewController, UIView* view, int64_t orientation);

/// Bit 1 << n for each orientation n the screen manager enables for autorotation.
uint64_t EnabledAutorotationOrientationMask();
