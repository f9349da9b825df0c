/*
 * Answers screen questions from the device profile for the main screen and from stored sizes for
 * virtual external ones. Script verbs or direct callers connect and disconnect the virtual
 * screens, which live in one list that Screens() reads; connecting and disconnecting update that
 * list before the notification is posted. Answers that depend on the system version read the
 * profile or a runtime slot on each call instead of a stored result.
 */
#include "Platform/UIKit/UIScreen.h"

#include <cmath>
#include <cstring>
#include <map>

#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/UIKit/DeviceProfile.h"
#include "Platform/UIKit/EventScript.h"
#include "Platform/UIKit/InterfaceRotation.h"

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

// The connected external screens in connection order, with their ids.
struct VirtualScreenEntry
{
    std::string id;
    NSRef<UIScreen> screen;
};
std::vector<VirtualScreenEntry>& VirtualScreens()
{
    static std::vector<VirtualScreenEntry> screens;
    return screens;
}

// Limit for each side of a virtual screen. The refusal messages below spell out 16384 themselves
// and must change with it.
constexpr int kMaximumVirtualScreenPixels = 16384;

bool ValidateScreenConnect(const std::vector<std::string>& args, std::string& reason)
{
    double values[3] = {0.0, 0.0, 1.0};
    // args[0] is the id, so the numbers start at index 1: "tv 1920 1080" leaves two to parse, "tv
    // 1920 1080 2" three.
    if (!ParseScriptNumbers(std::vector<std::string>(args.begin() + 1, args.end()), args.size() - 1, values, reason))
        return false;
    // Width and height only; the scale may be fractional. Comparing with floor turns down 1920.5,
    // and NaN too, since it equals nothing.
    for (int i = 0; i < 2; ++i)
        if (values[i] < 1.0 || values[i] > kMaximumVirtualScreenPixels || values[i] != std::floor(values[i]))
        {
            reason = "screen-connect needs whole pixel sizes from 1 to 16384";
            return false;
        }
    // The range test is negated as a whole so that NaN, for which both comparisons are false, is
    // refused as well.
    if (args.size() > 3 && !(values[2] > 0.0 && values[2] <= 16.0))
    {
        reason = "screen-connect needs a scale above 0 and at most 16";
        return false;
    }
    return true;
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
    // Built on first use and shared by the selector check and the call, so both see the same slot.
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

// For external screens. The test scale > 0.0 also turns NaN into 1, which keeps Bounds() from
// dividing by zero or NaN.
UIScreen::UIScreen(int width, int height, double scale)
    : m_Traits(MakeNSRef<UITraitCollection>()), m_External(true), m_Width(width), m_Height(height), m_Scale(scale > 0.0 ? scale : 1.0)
{
    m_Mode = MakeNSRef<UIScreenMode>(CGSize{static_cast<double>(width), static_cast<double>(height)});
    m_CurrentMode = m_Mode;
}

UIScreenMode* UIScreen::PreferredMode()
{
    // The main screen's mode follows the device profile, which tests may replace.
    const CGSize size = NativeBounds().size;
    // The mode object is rebuilt only when the size differs, so repeated calls return the same
    // pointer. A replaced mode is released here; a caller that keeps one needs its own reference.
    if (!m_Mode || m_Mode->Size().width != size.width || m_Mode->Size().height != size.height)
        m_Mode = MakeNSRef<UIScreenMode>(size);
    return m_Mode.Get();
}

std::vector<UIScreen*> UIScreen::Screens()
{
    // Plain pointers: the result does not retain the screens, so an external one may go away after
    // it is disconnected.
    std::vector<UIScreen*> screens{MainScreen()};
    for (const VirtualScreenEntry& entry : VirtualScreens())
        screens.push_back(entry.screen.Get());
    return screens;
}

UIScreen* UIScreen::ConnectVirtualScreen(const std::string& id, int width, int height, double scale)
{
    // A known id wins before the sizes are looked at: the existing screen comes back and no
    // notification is posted.
    for (const VirtualScreenEntry& entry : VirtualScreens())
        if (entry.id == id)
        {
            NSLog("screen-connect: screen \"%s\" is already connected", id.c_str());
            return entry.screen.Get();
        }
    if (width < 1 || height < 1 || width > kMaximumVirtualScreenPixels || height > kMaximumVirtualScreenPixels)
    {
        NSLog("screen-connect: screen \"%s\" of %d x %d pixels is refused (1 to 16384 each)", id.c_str(), width, height);
        return nullptr;
    }
    NSRef<UIScreen> screen = NSRef<UIScreen>::Adopt(new UIScreen(width, height, scale));
    // Listed before posting, so an observer that calls Screens() finds the new screen.
    VirtualScreens().push_back({id, screen});
    NSNotificationCenter::DefaultCenter().PostNotification(UIScreenDidConnectNotification, screen.Get());
    return screen.Get();
}

bool UIScreen::DisconnectVirtualScreen(const std::string& id)
{
    auto& screens = VirtualScreens();
    for (auto it = screens.begin(); it != screens.end(); ++it)
        if (it->id == id)
        {
            // Kept alive through the notification: observers still look it up.
            NSRef<UIScreen> screen = it->screen;
            // Erased before posting, so Screens() no longer lists it for observers. The iterator
            // is invalid from here on, hence the return inside the loop.
            screens.erase(it);
            NSNotificationCenter::DefaultCenter().PostNotification(UIScreenDidDisconnectNotification, screen.Get());
            return true;
        }
    NSLog("screen-disconnect: no screen \"%s\" is connected", id.c_str());
    return false;
}

void UIScreen::ResetVirtualScreens()
{
    VirtualScreens().clear();
}

void UIScreen::RegisterScriptVerbs()
{
    RegisterEventScriptVerb(
        "screen-connect", 3, 4,
        [](const std::vector<std::string>& args) {
            double scale = 1.0;
            if (args.size() > 3)
                ParseScriptNumber(args[3], scale);
            double width = 0.0, height = 0.0;
            ParseScriptNumber(args[1], width);
            ParseScriptNumber(args[2], height);
            // The casts lose nothing for validated arguments, which are whole numbers up to 16384.
            ConnectVirtualScreen(args[0], static_cast<int>(width), static_cast<int>(height), scale);
        },
        &ValidateScreenConnect);
    RegisterEventScriptVerb("screen-disconnect", 1, 1, [](const std::vector<std::string>& args) { DisconnectVirtualScreen(args[0]); });
}

UIScreen* UIScreen::MainScreen()
{
    // Created on first use and never deleted here, so callers may keep the plain pointer.
    static UIScreen* screen = new UIScreen();
    return screen;
}

CGRect UIScreen::NativeBounds() const
{
    if (m_External)
        return CGRect{{0.0, 0.0}, {static_cast<double>(m_Width), static_cast<double>(m_Height)}};
    const DeviceProfile& profile = GetDeviceProfile();
    return CGRect{{0.0, 0.0}, {static_cast<double>(profile.screenWidth), static_cast<double>(profile.screenHeight)}};
}

CGRect UIScreen::Bounds() const
{
    // The main screen takes its size from the interface orientation, while NativeBounds() gives
    // the profile's width and height unturned.
    if (!m_External)
        return InterfaceBoundsForOrientation(CurrentInterfaceOrientation());
    CGRect bounds = NativeBounds();
    const double scale = Scale();
    // 1920 x 1080 pixels at scale 2 give 960 x 540 points.
    bounds.size.width /= scale;
    bounds.size.height /= scale;
    return bounds;
}

double UIScreen::Scale() const
{
    if (m_External)
        return m_Scale;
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
    // m_Traits exists from construction on; the version is checked at each call because the
    // profile can be replaced.
    return ProfileSystemIsAtLeast("8.0") ? m_Traits.Get() : nullptr;
}
