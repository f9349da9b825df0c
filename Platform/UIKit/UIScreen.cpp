#include "Platform/UIKit/UIScreen.h"

#include <cstring>

#include "Platform/Foundation/NSLog.h"
#include "Platform/UIKit/DeviceProfile.h"

namespace
{
double BuiltInNativeScale(const UIScreen* screen)
{
    return screen->Scale();
}

int64_t BuiltInMaximumFramesPerSecond(const UIScreen*)
{
    return GetDeviceProfile().maximumFramesPerSecond;
}

bool ProfileSystemIsAtLeast(const char* version)
{
    return IsVersionAtLeast(GetDeviceProfile().systemVersion, version);
}
} // namespace

bool UITraitCollection::RespondsToSelector(const char* name) const
{
    if (std::strcmp(name, "displayGamut") == 0)
        return ProfileSystemIsAtLeast("10.0");
    if (std::strcmp(name, "forceTouchCapability") == 0)
        return ProfileSystemIsAtLeast("9.0");
    return false;
}

int UITraitCollection::ForceTouchCapability() const
{
    if (!RespondsToSelector("forceTouchCapability"))
        return 0;
    return GetDeviceProfile().forceTouch ? 2 : 1;
}

int UITraitCollection::DisplayGamut() const
{
    if (!RespondsToSelector("displayGamut"))
        return UIDisplayGamutUnspecified;
    return GetDeviceProfile().wideColorDisplay ? UIDisplayGamutP3 : UIDisplayGamutSRGB;
}

RuntimeMethodSlot<UIScreen::NativeScaleMethod>& UIScreen::NativeScaleSlot()
{
    static RuntimeMethodSlot<NativeScaleMethod> slot("8.0", &BuiltInNativeScale);
    return slot;
}

RuntimeMethodSlot<UIScreen::MaximumFramesPerSecondMethod>& UIScreen::MaximumFramesPerSecondSlot()
{
    static RuntimeMethodSlot<MaximumFramesPerSecondMethod> slot("10.3", &BuiltInMaximumFramesPerSecond);
    return slot;
}

bool UIScreen::InstancesRespondToSelector(const char* name)
{
    if (std::strcmp(name, "nativeScale") == 0)
        return NativeScaleSlot().IsPresent();
    if (std::strcmp(name, "maximumFramesPerSecond") == 0)
        return MaximumFramesPerSecondSlot().IsPresent();
    if (std::strcmp(name, "traitCollection") == 0)
        return ProfileSystemIsAtLeast("8.0");
    return std::strcmp(name, "bounds") == 0 || std::strcmp(name, "scale") == 0 || std::strcmp(name, "nativeBounds") == 0;
}

bool UIScreen::RespondsToSelector(const char* name) const
{
    return InstancesRespondToSelector(name);
}

UIScreen::UIScreen() : m_Traits(MakeNSRef<UITraitCollection>())
{
}

UIScreen* UIScreen::MainScreen()
{
    static UIScreen* screen = new UIScreen();
    return screen;
}

CGRect UIScreen::NativeBounds() const
{
    const DeviceProfile& profile = GetDeviceProfile();
    return CGRect{{0.0, 0.0}, {static_cast<double>(profile.screenWidth), static_cast<double>(profile.screenHeight)}};
}

CGRect UIScreen::Bounds() const
{
    CGRect bounds = NativeBounds();
    const double scale = Scale();
    bounds.size.width /= scale;
    bounds.size.height /= scale;
    return bounds;
}

double UIScreen::Scale() const
{
    return GetDeviceProfile().scale;
}

double UIScreen::NativeScale() const
{
    if (NativeScaleMethod method = NativeScaleSlot().Get())
        return method(this);
    NSLog("-[UIScreen nativeScale]: unrecognized selector sent to instance %p", static_cast<const void*>(this));
    return 0.0;
}

int64_t UIScreen::MaximumFramesPerSecond() const
{
    if (MaximumFramesPerSecondMethod method = MaximumFramesPerSecondSlot().Get())
        return method(this);
    NSLog("-[UIScreen maximumFramesPerSecond]: unrecognized selector sent to instance %p", static_cast<const void*>(this));
    return 0;
}

UITraitCollection* UIScreen::TraitCollection() const
{
    return ProfileSystemIsAtLeast("8.0") ? m_Traits.Get() : nullptr;
}
