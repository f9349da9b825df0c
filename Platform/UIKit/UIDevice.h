// The current device of the UIKit stand-in, as the device profile describes it: name, system
// name and version, model, the vendor identifier (a random UUID kept in the library folder) and
// orientation notifications. Main thread.
#pragma once

#include <cstdint>
#include <string>

#include "Platform/Foundation/NSObject.h"

class UIDevice : public NSObject
{
public:
    const char* ClassName() const override { return "UIDevice"; }
    bool RespondsToSelector(const char* name) const override;

    static UIDevice* CurrentDevice();

    std::string Name() const;
    std::string SystemName() const;
    std::string SystemVersion() const;
    /// "iPhone", "iPad" or "iPod touch" from the hardware model; the model itself otherwise.
    std::string Model() const;
    /// The same UUID text for every call and every run with the same library folder; a new one
    /// is made (and kept) when the folder holds none.
    std::string IdentifierForVendor() const;
    /// The profile's idiom: 0 phone, 1 pad, 2 tv, 3 carplay.
    int64_t UserInterfaceIdiom() const;

    bool IsGeneratingDeviceOrientationNotifications() const { return m_GeneratingOrientation; }
    void BeginGeneratingDeviceOrientationNotifications() { m_GeneratingOrientation = true; }
    void EndGeneratingDeviceOrientationNotifications() { m_GeneratingOrientation = false; }

    /// Forgets state kept between calls (tests).
    void Reset();

private:
    bool m_GeneratingOrientation = false;
};

/// A random version-4 UUID in the platform's text form (upper case); empty when the system
/// has no random source.
std::string MakeRandomUUIDString();
/// True for "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" with hexadecimal digits.
bool IsUUIDString(const std::string& text);

class UILocalNotification : public NSObject
{
public:
    const char* ClassName() const override { return "UILocalNotification"; }
    std::string alertBody;
    NSRef<UILocalNotification> Copy() const
    {
        NSRef<UILocalNotification> copy = MakeNSRef<UILocalNotification>();
        copy->alertBody = alertBody;
        return copy;
    }
};
