/*
 * Turns "key = value" text into a DeviceProfile and keeps the one profile the process reads.
 * Parsing writes only into the caller's object; nothing takes effect for other readers until
 * SetDeviceProfile copies it into the shared one. GetDeviceProfile fills the shared profile with
 * the host's defaults when none has been set, so it can be called without any set-up. A flag and a
 * mutex guard the shared copy: writers hold the mutex, and readers look at the flag first. The
 * language helpers at the end build on that shared profile and fall back to the LANG environment
 * variable.
 */
#include "Platform/Foundation/NSData.h"
#include "Platform/UIKit/DeviceProfile.h"
#include "Platform/SystemInfo/SystemInfo.h"


#include <atomic>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <cstdlib>
#include <mutex>
#include <sstream>

namespace
{
// Held by whoever fills or replaces g_Profile or clears g_ProfileSet; a reader that finds the flag
// already true does not take it.
std::mutex g_ProfileMutex;
// True while g_Profile holds a usable profile. It must be raised only after g_Profile is
// completely written, because readers trust it without the lock.
std::atomic<bool> g_ProfileSet{false};
DeviceProfile g_Profile;

// Strips blanks at both ends. The "\r" is in the set because std::getline splits at "\n" only, so
// a file with CRLF line ends would otherwise leave a "\r" on each value. Text of nothing but
// blanks gives an empty string.
std::string TrimProfileText(const std::string& text)
{
    size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string::npos)
        return std::string();
    size_t stop = text.find_last_not_of(" \t\r");
    return text.substr(start, stop - start + 1);
}

// Accepts a decimal integer only if it fills the whole text and lies within both bounds, so
// "60fps", "+60" and an empty string fail. `value` may already be overwritten when the range check
// fails; callers use it only after a true result.
bool ParseProfileInt(const std::string& text, long long minimum, long long maximum, long long& value)
{
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && value >= minimum && value <= maximum;
}
} // namespace

// Only the model and name are looked up here; every other field keeps its initializer from the
// struct, including the -1 and 0 values that mean "ask the system".
DeviceProfile DeviceProfile::Defaults()
{
    DeviceProfile profile;
    profile.model = ReadHostModel();
    profile.name = ReadHostName();
    return profile;
}

// Handles each line on its own: a bad line adds one error and leaves its field as it was, and
// later lines are still read. Fields without a line are not touched, so the caller decides the
// starting values. When a key appears twice, the last valid line wins.
void ParseDeviceProfile(const std::string& text, const char* fileName, DeviceProfile& profile, std::vector<std::string>& errors)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // Captures `number` by reference, so one lambda made before the loop reports the line being
    // read at the time of the call.
    auto report = [&](const std::string& reason) {
        errors.push_back(std::string(fileName) + ":" + std::to_string(number) + ": " + reason);
    };
    while (std::getline(lines, line))
    {
        ++number;
        const std::string trimmed = TrimProfileText(line);
        // "#" starts a comment only at the beginning of a line; in "name = a # b" the value is "a
        // # b".
        if (trimmed.empty() || trimmed[0] == '#')
            continue;
        // Splits at the first "=", so a value may contain more of them: "name = a=b" gives the
        // value "a=b".
        const size_t equals = trimmed.find('=');
        if (equals == std::string::npos)
        {
            report("expected \"key = value\"");
            continue;
        }
        const std::string key = TrimProfileText(trimmed.substr(0, equals));
        const std::string value = TrimProfileText(trimmed.substr(equals + 1));
        long long n = 0;
        // The outer test admits just these four keys, which is why the last branch of the chain
        // below can stand for system-version without naming it. A new text key must be added in
        // both places.
        if (key == "model" || key == "name" || key == "system-name" || key == "system-version")
        {
            if (value.empty())
            {
                report("empty value for \"" + key + "\"");
                continue;
            }
            (key == "model" ? profile.model : key == "name" ? profile.name : key == "system-name" ? profile.systemName : profile.systemVersion) = value;
        }
        else if (key == "screen-width" || key == "screen-height")
        {
            if (!ParseProfileInt(value, 1, 16384, n))
            {
                report("\"" + key + "\" needs a pixel count from 1 to 16384");
                continue;
            }
            (key == "screen-width" ? profile.screenWidth : profile.screenHeight) = static_cast<int>(n);
        }
        else if (key == "scale")
        {
            double scale = 0;
            auto result = std::from_chars(value.data(), value.data() + value.size(), scale);
            // The range test is written as a negated "inside" test so that NaN, which
            // std::from_chars can parse, is refused too: every comparison with NaN is false.
            if (result.ec != std::errc() || result.ptr != value.data() + value.size() || !(scale >= 1.0 && scale <= 4.0))
            {
                report("\"scale\" needs a number from 1 to 4");
                continue;
            }
            profile.scale = scale;
        }
        else if (key == "maximum-frames-per-second")
        {
            if (!ParseProfileInt(value, 1, 1000, n))
            {
                report("\"maximum-frames-per-second\" needs a rate from 1 to 1000");
                continue;
            }
            profile.maximumFramesPerSecond = static_cast<int>(n);
        }
        else if (key == "display-gamut")
        {
            if (value != "srgb" && value != "p3")
            {
                report("\"display-gamut\" is srgb or p3");
                continue;
            }
            // The value is known to be one of the two names here, so anything other than p3 means
            // srgb.
            profile.wideColorDisplay = value == "p3";
        }
        else if (key == "languages")
        {
            // Collected in a local list so that the line replaces the whole list rather than
            // adding to an earlier one. Empty items are dropped: "en-US, ,fr" gives "en-US" and
            // "fr".
            std::vector<std::string> languages;
            std::istringstream items(value);
            std::string item;
            while (std::getline(items, item, ','))
            {
                item = TrimProfileText(item);
                if (!item.empty())
                    languages.push_back(item);
            }
            profile.languages = languages;
            // Set even when the list came out empty, so "languages =" yields no languages at all
            // instead of falling back to LANG.
            profile.hasLanguages = true;
        }
        else if (key == "memory-mb")
        {
            // Zero is accepted and stored as a real size; only the field's initial -1 stands for
            // the system's own amount.
            if (!ParseProfileInt(value, 0, 1ll << 40, n))
            {
                report("\"memory-mb\" needs a size in MiB");
                continue;
            }
            profile.memoryMB = n;
        }
        else if (key == "processors")
        {
            if (!ParseProfileInt(value, 1, 4096, n))
            {
                report("\"processors\" needs a count from 1 to 4096");
                continue;
            }
            profile.processorCount = static_cast<int>(n);
        }
        else if (key == "reachability")
        {
            if (value == "none") profile.reachability = 0;
            else if (value == "cellular") profile.reachability = 1;
            else if (value == "wifi") profile.reachability = 2;
            else
            {
                report("\"reachability\" is none, cellular or wifi");
                continue;
            }
        }
        else if (key == "metal" || key == "force-touch" || key == "accelerometer" || key == "gyroscope" || key == "device-motion" ||
                 key == "game-controller")
        {
            if (value != "0" && value != "1")
            {
                report("\"" + key + "\" is 0 or 1");
                continue;
            }
            // Picks the field by reference so one assignment serves all six switches. The last
            // branch is reached only for game-controller, because the outer test lets no other key
            // in.
            bool& flag = key == "metal"           ? profile.metal
                         : key == "force-touch"   ? profile.forceTouch
                         : key == "accelerometer" ? profile.accelerometer
                         : key == "gyroscope"     ? profile.gyroscope
                         : key == "device-motion" ? profile.deviceMotion
                                                  : profile.gameController;
            flag = value == "1";
        }
        else if (key == "idiom")
        {
            static const char* const kIdioms[] = {"phone", "pad", "tv", "carplay"};
            // Compares contents, not pointers, since `value` is a std::string. The position found
            // becomes the stored number, so the order of kIdioms must match the idiom field's
            // numbering: "tv" is at index 2 and is stored as 2.
            const auto found = std::find(std::begin(kIdioms), std::end(kIdioms), value);
            if (found == std::end(kIdioms))
            {
                report("\"idiom\" is phone, pad, tv or carplay");
                continue;
            }
            profile.idiom = static_cast<int>(found - std::begin(kIdioms));
        }
        else if (key == "keyboard-height")
        {
            if (!ParseProfileInt(value, 0, 10000, n))
            {
                report("\"keyboard-height\" needs a height in points from 0 to 10000");
                continue;
            }
            profile.keyboardHeight = static_cast<double>(n);
        }
        else if (key == "safe-area")
        {
            std::istringstream items(value);
            double insets[4];
            std::string rest;
            bool ok = true;
            // Once one inset fails, `ok` stays false and nothing more is read; the array is used
            // only if all four were filled with finite, non-negative numbers.
            for (double& inset : insets)
                ok = ok && (items >> inset) && std::isfinite(inset) && inset >= 0.0;
            // Trying to read one more word catches extra text: "44 0 34 0 5" is refused, while
            // trailing blanks are not a word and do no harm.
            if (!ok || (items >> rest))
            {
                report("\"safe-area\" needs four insets in points: top left bottom right");
                continue;
            }
            profile.safeAreaTop = insets[0];
            profile.safeAreaLeft = insets[1];
            profile.safeAreaBottom = insets[2];
            profile.safeAreaRight = insets[3];
        }
        else
            report("unknown key \"" + key + "\"");
    }
}

// True means the file was read, not that each line was valid; look at `errors` for that. On false
// the profile is unchanged.
bool LoadDeviceProfile(const char* path, DeviceProfile& profile, std::vector<std::string>& errors)
{
    std::string text;
    if (!ReadContentsOfFile(path, text))
    {
        errors.push_back(std::string(path) + ": cannot be read");
        return false;
    }
    ParseDeviceProfile(text, path, profile, errors);
    return true;
}

// Returns a reference to the shared object, not a copy, so a later SetDeviceProfile changes what a
// held reference shows.
const DeviceProfile& GetDeviceProfile()
{
    // Set once during start-up: after that a read takes no lock (the frame path reads it).
    if (g_ProfileSet.load(std::memory_order_acquire))
        return g_Profile;
    std::lock_guard<std::mutex> lock(g_ProfileMutex);
    // Checked again under the lock, because another thread may have set a profile while this one
    // waited, and the defaults must not overwrite it.
    if (!g_ProfileSet.load(std::memory_order_relaxed))
    {
        g_Profile = DeviceProfile::Defaults();
        g_ProfileSet.store(true, std::memory_order_release);
    }
    return g_Profile;
}

void SetDeviceProfile(const DeviceProfile& profile)
{
    std::lock_guard<std::mutex> lock(g_ProfileMutex);
    g_Profile = profile;
    g_ProfileSet.store(true, std::memory_order_release);
}

// Only lowers the flag. The old values stay in g_Profile until the next GetDeviceProfile builds
// the defaults afresh, reading the host's model and name again.
void ResetDeviceProfile()
{
    std::lock_guard<std::mutex> lock(g_ProfileMutex);
    g_ProfileSet.store(false, std::memory_order_release);
}

std::string LanguageFromLocaleName(const char* locale)
{
    std::string name = locale ? locale : "";
    // Cuts the encoding or modifier before the name tests below, so "C.UTF-8" becomes "C" and
    // gives "en", and "sr_RS@latin" gives "sr-RS".
    const size_t cut = name.find_first_of(".@");
    if (cut != std::string::npos)
        name.resize(cut);
    if (name.empty() || name == "C" || name == "POSIX")
        return "en";
    for (char& c : name)
        if (c == '_')
            c = '-';
    return name;
}

// Returns a list by value. LANG is read on each call that has no profile languages, and that
// fallback always holds exactly one entry.
std::vector<std::string> GetPreferredLanguages()
{
    const DeviceProfile& profile = GetDeviceProfile();
    if (profile.hasLanguages)
        return profile.languages;
    return {LanguageFromLocaleName(std::getenv("LANG"))};
}
