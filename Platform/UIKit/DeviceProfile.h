// The device the stand-in frameworks pretend to be: model, names, system version, screen,
// languages, memory, processors and network, read from a "key = value" profile file. Every
// unset key keeps its default. Set once during start-up on the main thread (tests set their
// own); read from any thread afterwards.
//
// Keys and defaults:
//   model = <the host's>                hardware model identifier ("iPhone10,6", "iPad6,11", ...);
//                                       by default the firmware's model name, else uname -m
//   name = <host name>                  the device's user-visible name
//   system-name = iOS
//   system-version = 11.4
//   screen-width = 750, screen-height = 1334   pixels of the main screen
//   scale = 2                           pixels per point
//   maximum-frames-per-second = 60      the screen's refresh rate
//   display-gamut = srgb                or p3 (a wide-colour display)
//   languages = <from LANG>             comma-separated, most preferred first ("en-US,fr")
//   memory-mb = <the system's>          physical memory in MiB
//   processors = <the system's>         processor count
//   reachability = <from interfaces>    none, cellular or wifi
//   metal = 0                           1 makes the Metal stand-in offer a device
//   force-touch = 0                     1: the screen senses the force of a touch
//   accelerometer = 1, gyroscope = 1, device-motion = 1   the motion sensors there are (0: none)
//   game-controller = 0                 1: the game-controller framework is present
//   idiom = phone                       the interface idiom: phone, pad, tv or carplay
//   safe-area = 0 0 0 0                 safe-area insets in points in portrait: top left bottom right
//   keyboard-height = 216               the system keyboard's height in points
#pragma once

#include <string>
#include <vector>

struct DeviceProfile
{
    std::string model;
    std::string name;
    std::string systemName = "iOS";
    std::string systemVersion = "11.4";
    int screenWidth = 750;
    int screenHeight = 1334;
    double scale = 2.0;
    int maximumFramesPerSecond = 60;
    bool wideColorDisplay = false;
    bool hasLanguages = false; // false: the languages come from LANG
    std::vector<std::string> languages;
    long long memoryMB = -1; // -1: the system's
    int processorCount = 0;  // 0: the system's
    int reachability = -1;   // -1: from the network interfaces; else 0 none, 1 cellular, 2 wifi
    bool metal = false;
    bool forceTouch = false;
    bool accelerometer = true;
    bool gyroscope = true;
    bool deviceMotion = true;
    bool gameController = false;
    int idiom = 0; // 0 phone, 1 pad, 2 tv, 3 carplay
    double safeAreaTop = 0.0;
    double safeAreaLeft = 0.0;
    double safeAreaBottom = 0.0;
    double safeAreaRight = 0.0;
    double keyboardHeight = 216.0;

    /// The defaults, with the model and name taken from the running system.
    static DeviceProfile Defaults();
};

/// Reads a profile over the defaults. Malformed lines are reported in `errors` as
/// "<file>:<line>: <reason>" and skipped. False (with one error) when the file cannot be read.
bool LoadDeviceProfile(const char* path, DeviceProfile& profile, std::vector<std::string>& errors);
/// Parses profile text; `fileName` only names the lines in errors.
void ParseDeviceProfile(const std::string& text, const char* fileName, DeviceProfile& profile, std::vector<std::string>& errors);

/// The process's profile: the defaults until one is set.
const DeviceProfile& GetDeviceProfile();
void SetDeviceProfile(const DeviceProfile& profile);
/// Back to the defaults.
void ResetDeviceProfile();

/// The language code of a locale name: "en_US.UTF-8" gives "en-US"; empty, "C" and "POSIX" give "en".
std::string LanguageFromLocaleName(const char* locale);
/// The profile's languages, or the one from LANG.
std::vector<std::string> GetPreferredLanguages();
