// The main screen of the UIKit stand-in, as the device profile describes it: bounds in points,
// scale, refresh rate and colour gamut. `nativeScale` (8.0) and `maximumFramesPerSecond` (10.3)
// exist only on systems that have them, unless an implementation was installed. Main thread.
#pragma once

#include <cstdint>

#include "Platform/Foundation/NSObject.h"
#include "Platform/Foundation/RuntimeMethods.h"
#include "Platform/UIKit/UIGeometry.h"

enum UIDisplayGamut : int
{
    UIDisplayGamutUnspecified = -1,
    UIDisplayGamutSRGB = 0,
    UIDisplayGamutP3 = 1,
};

class UITraitCollection : public NSObject
{
public:
    const char* ClassName() const override { return "UITraitCollection"; }
    bool RespondsToSelector(const char* name) const override;
    /// Present on systems 10.0 and newer.
    int DisplayGamut() const;
    /// Present on systems 9.0 and newer: 2 (available) when the profile's screen senses force,
    /// else 1; 0 (unknown) on older systems.
    int ForceTouchCapability() const;
};

class UIScreen : public NSObject
{
public:
    using NativeScaleMethod = double (*)(const UIScreen* screen);
    using MaximumFramesPerSecondMethod = int64_t (*)(const UIScreen* screen);

    const char* ClassName() const override { return "UIScreen"; }
    bool RespondsToSelector(const char* name) const override;
    static bool InstancesRespondToSelector(const char* name);

    static UIScreen* MainScreen();

    /// The screen in points: pixels / scale.
    CGRect Bounds() const;
    /// The screen in pixels.
    CGRect NativeBounds() const;
    double Scale() const;
    /// Through the slot; without one, reported and 0.
    double NativeScale() const;
    /// Through the slot; without one, reported and 0.
    int64_t MaximumFramesPerSecond() const;
    /// Present on systems 8.0 and newer; null before.
    UITraitCollection* TraitCollection() const;

    static RuntimeMethodSlot<NativeScaleMethod>& NativeScaleSlot();
    static RuntimeMethodSlot<MaximumFramesPerSecondMethod>& MaximumFramesPerSecondSlot();

private:
    UIScreen();
    NSRef<UITraitCollection> m_Traits;
};
