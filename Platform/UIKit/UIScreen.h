// The screens of the UIKit stand-in. The main screen is as the device profile describes it: bounds
// in points, scale, refresh rate and colour gamut. External screens are virtual: a script (or a
// test) connects one with an id, a pixel size and a scale, and disconnects it again; each posts the
// screen notification with the screen as its object. Every screen has one mode, its pixel size.
// `nativeScale` (8.0) and `maximumFramesPerSecond` (10.3) exist only on systems that have them,
// unless an implementation was installed. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

inline constexpr const char* UIScreenDidConnectNotification = "UIScreenDidConnectNotification";
inline constexpr const char* UIScreenDidDisconnectNotification = "UIScreenDidDisconnectNotification";

/// A display mode: its size in pixels.
class UIScreenMode : public NSObject
{
public:
    explicit UIScreenMode(CGSize size) : m_Size(size) {}
    const char* ClassName() const override { return "UIScreenMode"; }
    CGSize Size() const { return m_Size; }

private:
    CGSize m_Size;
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
    /// The connected screens, the main screen first, then external ones in connection order.
    static std::vector<UIScreen*> Screens();

    /// Connects a virtual external screen (a new one for a new id; the existing one otherwise,
    /// unchanged) and posts the connect notification. Sizes are pixels; scale ≤ 0 means 1.
    static UIScreen* ConnectVirtualScreen(const std::string& id, int width, int height, double scale);
    /// Removes the screen of that id and posts the disconnect notification; false for an unknown id.
    static bool DisconnectVirtualScreen(const std::string& id);
    /// Drops every external screen without notifications (tests).
    static void ResetVirtualScreens();
    /// "screen-connect ID W H [scale]" and "screen-disconnect ID".
    static void RegisterScriptVerbs();

    UIScreenMode* PreferredMode();
    UIScreenMode* CurrentMode() const { return m_CurrentMode.Get(); }
    void SetCurrentMode(UIScreenMode* mode) { m_CurrentMode = NSRef<UIScreenMode>(mode); }
    /// 0 scale, 1 inset bounds, 2 inset bounds and scale, 3 none.
    int OverscanCompensation() const { return m_OverscanCompensation; }
    void SetOverscanCompensation(int compensation) { m_OverscanCompensation = compensation; }

    /// The screen in points: pixels / scale; the main screen's turn with the interface (8.0).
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

protected:
    ~UIScreen() override = default;

private:
    UIScreen();
    UIScreen(int width, int height, double scale);
    NSRef<UITraitCollection> m_Traits;
    NSRef<UIScreenMode> m_Mode;
    NSRef<UIScreenMode> m_CurrentMode;
    int m_OverscanCompensation = 0;
    bool m_External = false;
    int m_Width = 0;
    int m_Height = 0;
    double m_Scale = 1.0;
};
