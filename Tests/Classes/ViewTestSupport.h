// Test support for the shell's views and controllers: a main bundle in a temporary folder (an
// Info.plist from dictionary entries, marker files), and a device profile with a screen, idiom,
// system and safe-area insets.
#pragma once

#include <string>

#include "Platform/Folders/BundlePath.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/UIKit/DeviceProfile.h"
#include "Platform/UIKit/UIGeometry.h"
#include "PlatformDependent/iPhonePlayer/ApplicationInfo.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"

class ScopedTestBundle
{
public:
    /// `entries`: property-list XML inside the top dictionary ("<key>..</key><string>..</string>").
    explicit ScopedTestBundle(const std::string& entries = std::string())
    {
        folder.Write("Info.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries + "</dict></plist>\n");
        SetBundlePath(folder.path.c_str());
        NSBundle::ResetMainBundle();
        ResetApplicationInfoCaches();
    }
    ~ScopedTestBundle()
    {
        SetBundlePath(nullptr);
        NSBundle::ResetMainBundle();
        ResetApplicationInfoCaches();
    }
    ScopedTestBundle(const ScopedTestBundle&) = delete;
    ScopedTestBundle& operator=(const ScopedTestBundle&) = delete;

    void Touch(const std::string& name) const { folder.Write(name, "marker"); }

    TemporaryFolder folder;
};

/// The profile of a device: screen in points at a scale, idiom, system version, portrait insets.
inline DeviceProfile MakeViewProfile(double widthPoints, double heightPoints, double scale, int idiom = 0,
    const char* systemVersion = "11.4", UIEdgeInsets insets = UIEdgeInsets())
{
    DeviceProfile profile = DeviceProfile::Defaults();
    profile.screenWidth = static_cast<int>(widthPoints * scale);
    profile.screenHeight = static_cast<int>(heightPoints * scale);
    profile.scale = scale;
    profile.idiom = idiom;
    profile.systemVersion = systemVersion;
    profile.processorCount = 4;
    profile.safeAreaTop = insets.top;
    profile.safeAreaLeft = insets.left;
    profile.safeAreaBottom = insets.bottom;
    profile.safeAreaRight = insets.right;
    return profile;
}
