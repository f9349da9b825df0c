/*
 * Converts between orientation numbers, rotation transforms and the place of the interface's
 * origin on the screen, and turns views accordingly. CurrentScreenOrientation maps the interface
 * origin into the fixed coordinate space; ApplyOrientationToView combines its answer with the
 * transforms, and OrientationAfterTransform goes the opposite way, from a rotation to an
 * orientation. Nothing is remembered between calls, but the turn tables and the angles in
 * TransformForOrientation must agree with each other.
 */
#include "Classes/UI/OrientationSupport.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Classes/ApplicationShell.h"
#include "Platform/Foundation/NSAssertionHandler.h"
#include "Platform/UIKit/InterfaceRotation.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"

int ToScreenOrientation(int64_t interfaceOrientation)
{
    return interfaceOrientation >= 1 && interfaceOrientation <= 4 ? static_cast<int>(interfaceOrientation) : 1;
}

int64_t ToInterfaceOrientation(int screenOrientation)
{
    return screenOrientation >= 1 && screenOrientation <= 4 ? screenOrientation : 1;
}

CGAffineTransform TransformForOrientation(int64_t orientation)
{
    switch (orientation)
    {
        case 2: return CGAffineTransformMakeRotation(M_PI);
        case 3: return CGAffineTransformMakeRotation(M_PI_2);
        case 4: return CGAffineTransformMakeRotation(-M_PI_2);
        default: return CGAffineTransformIdentity;
    }
}

CGAffineTransform TransformBetweenOrientations(int64_t from, int64_t to)
{
    return CGAffineTransformConcat(CGAffineTransformInvert(TransformForOrientation(from)), TransformForOrientation(to));
}

// On a screen of 320 by 568 in fixed space the origin maps to (0, 0) for 1, (320, 568) for 2,
// (320, 0) for 3 and (0, 568) for 4. Testing for zero is enough, so the screen's size is not
// needed.
int64_t InterfaceOrientationFromFixedOrigin(CGPoint fixedOrigin)
{
    constexpr double kEpsilon = 1.1920928955078125e-7;
    const bool xZero = std::fabs(fixedOrigin.x) < kEpsilon;
    const bool yZero = std::fabs(fixedOrigin.y) < kEpsilon;
    if (xZero && yZero)
        return 1;
    if (xZero)
        return 4;
    if (yZero)
        return 3;
    return 2;
}

int64_t InterfaceOrientationFromCoordinateSpaces(UIViewController*)
{
    // The stand-in has one screen with an interface orientation: the main screen's.
    NSRef<UICoordinateSpace> space = InterfaceCoordinateSpace();
    NSRef<UICoordinateSpace> fixed = FixedCoordinateSpace();
    return InterfaceOrientationFromFixedOrigin(space->ConvertPointToCoordinateSpace(CGPoint{0.0, 0.0}, fixed.Get()));
}

int CurrentScreenOrientation(UIViewController* viewController)
{
    return ToScreenOrientation(InterfaceOrientationFromCoordinateSpaces(viewController));
}

int64_t OrientationAfterTransform(int64_t orientation, const CGAffineTransform& transform)
{
    // The angle is rounded to whole degrees to absorb float error. An all-zero transform gives 0
    // and so keeps the orientation, which SplashWillTransition relies on.
    const int rotDeg = static_cast<int>(roundf(atan2f(static_cast<float>(transform.b), static_cast<float>(transform.a)) * 57.29577951308232f));
    if (rotDeg == 0)
        return orientation;
    if (orientation < 1 || orientation > 4)
    {
        std::printf("rotation unhandled: %d\n", rotDeg);
        return orientation;
    }
    // Indexed by orientation - 1. A quarter turn takes 1 to 3, 3 to 2, 2 to 4 and 4 back to 1.
    static const int64_t kHalfTurn[4] = {2, 1, 4, 3};
    static const int64_t kQuarterTurn[4] = {3, 4, 2, 1};
    static const int64_t kBackQuarterTurn[4] = {4, 3, 1, 2};
    if (rotDeg == 180 || rotDeg == -180)
        return kHalfTurn[orientation - 1];
    if (rotDeg == 90)
        return kQuarterTurn[orientation - 1];
    if (rotDeg == -90)
        return kBackQuarterTurn[orientation - 1];
    NSAssertionHandler::CurrentHandler().HandleFailureInFunction("OrientationAfterTransform", "Classes/UI/OrientationSupport.cpp",
        __LINE__, "rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180");
    return orientation;
}

void ApplyOrientationToView(UIViewController* viewController, UIView* view, int64_t orientation)
{
    if (view == nullptr)
        return;
    const CGAffineTransform t = g_SystemVersionFlags.ios80orNewer
                                    ? TransformBetweenOrientations(CurrentScreenOrientation(viewController), orientation)
                                    : TransformForOrientation(orientation);
    // r is the turn from the view's present transform to the new one, so repeating a call under
    // the same interface orientation does not swap the sides again. From the identity to π/2, a =
    // 0, b = 1, c = -1 and d = 0 turn 320 by 568 into 568 by 320; fabs drops the signs.
    const CGAffineTransform r = CGAffineTransformConcat(CGAffineTransformInvert(view->Transform()), t);
    const CGSize size = view->Bounds().size;
    view->SetTransform(t);
    view->SetBounds(CGRect{{0.0, 0.0},
        {std::fabs(size.width * r.a + size.height * r.c), std::fabs(size.width * r.b + size.height * r.d)}});
}

// Orientation n sets bit n, so bit 0 stays clear; with all four enabled the mask is 2 + 4 + 8 + 16
// = 30.
uint64_t EnabledAutorotationOrientationMask()
{
    uint64_t mask = 0;
    for (int orientation = 1; orientation <= 4; ++orientation)
        if (IsOrientationEnabled(orientation))
            mask |= uint64_t{1} << orientation;
    return mask;
}
