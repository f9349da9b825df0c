/*
 * Answers questions about the device, its folders and its language, mostly from a cache filled on
 * first demand. Text answers are heap copies held by the cache, so callers must not free them and
 * may use them until ResetDeviceInfoCaches runs. Some answers build on others: the hardware model
 * gives a generation number, which in turn gives screen density and stylus support, and the
 * preferred language decides the order of the fallback fonts.
 */
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "Platform/Folders/UserDomainFolders.h"
#include "Platform/Foundation/ExtendedAttributes.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/SystemInfo/SystemInfo.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIScreen.h"

namespace
{
// Remembered answers; an empty slot (null, -1) makes the next call compute again.
struct DeviceInfoCache
{
    // Each text slot owns a strdup copy. A new slot must also be added to the list in
    // ResetDeviceInfoCaches, or its copy is lost there.
    char* documents = nullptr;
    char* library = nullptr;
    char* caches = nullptr;
    char* vendorIdentifier = nullptr;
    char* uniqueIdentifier = nullptr;
    char* deviceName = nullptr;
    char* systemName = nullptr;
    char* systemVersion = nullptr;
    char* deviceModel = nullptr;
    char* preferredLanguage = nullptr;
    int processorCount = -1;
    // Here 0, not -1, marks a value still to be computed.
    int generation = 0;
    float dpi = -1.0f;
    bool fontListMade = false;
    // Room for 18 names and a closing null. The names are string literals, so the reset does not
    // free them.
    const char* fontList[19] = {};
};

DeviceInfoCache g_DeviceInfo;
unsigned char g_GyroscopeFeature = 0;
unsigned char g_PreciseStylusFeature = 0;

// Keeps the first text it is given and ignores later ones, so an answer stays the same until the
// reset. An empty text is remembered too, as its copy is not null. The caller builds the argument
// on each call, even when the slot is already full.
const char* RememberText(char*& slot, const std::string& text)
{
    if (slot == nullptr)
        slot = strdup(text.c_str());
    return slot;
}

// Prefix tests of the generation table; n is the number after the prefix.
bool ModelHasPrefix(const char* model, const char* prefix, int* n = nullptr)
{
    const size_t length = std::strlen(prefix);
    if (std::strncmp(model, prefix, length) != 0)
        return false;
    // atoi stops at the first character that is not a digit: "iPad4,5" with the prefix "iPad4,"
    // gives 5. When the prefix does not match, n is left untouched.
    if (n != nullptr)
        *n = std::atoi(model + length);
    return true;
}

// Maps a hardware model to the generation number used by the density and stylus tests. The comma
// in a prefix matters: "iPhone1" alone would also match "iPhone10,1" and "iPhone11,2". Exact
// models and numbered families come first, the bare family names last.
int GenerationOfModel(const char* model)
{
    int n = 0;
    if (std::strcmp(model, "iPhone2,1") == 0) return 3;
    if (ModelHasPrefix(model, "iPhone3,")) return 8;
    if (ModelHasPrefix(model, "iPhone4,")) return 11;
    // "iPhone5,2" gives 13 and "iPhone5,3" gives 17.
    if (ModelHasPrefix(model, "iPhone5,", &n)) return n <= 2 ? 13 : 17;
    if (ModelHasPrefix(model, "iPhone6,")) return 18;
    if (ModelHasPrefix(model, "iPhone7,2")) return 21;
    if (ModelHasPrefix(model, "iPhone7,1")) return 22;
    if (ModelHasPrefix(model, "iPhone8,1")) return 25;
    if (ModelHasPrefix(model, "iPhone8,2")) return 26;
    if (ModelHasPrefix(model, "iPhone8,4")) return 29;
    if (ModelHasPrefix(model, "iPhone9,1") || ModelHasPrefix(model, "iPhone9,3")) return 31;
    if (ModelHasPrefix(model, "iPhone9,2") || ModelHasPrefix(model, "iPhone9,4")) return 32;
    if (ModelHasPrefix(model, "iPhone10,1") || ModelHasPrefix(model, "iPhone10,4")) return 37;
    if (ModelHasPrefix(model, "iPhone10,2") || ModelHasPrefix(model, "iPhone10,5")) return 38;
    if (ModelHasPrefix(model, "iPhone10,3") || ModelHasPrefix(model, "iPhone10,6")) return 39;
    if (ModelHasPrefix(model, "iPhone11,8")) return 42;
    if (ModelHasPrefix(model, "iPhone11,2")) return 40;
    if (ModelHasPrefix(model, "iPhone11,4") || ModelHasPrefix(model, "iPhone11,6")) return 41;
    if (std::strcmp(model, "iPod4,1") == 0) return 9;
    if (ModelHasPrefix(model, "iPod5,")) return 14;
    if (ModelHasPrefix(model, "iPod7,")) return 33;
    if (ModelHasPrefix(model, "iPad2,", &n)) return n <= 4 ? 10 : 15;
    if (ModelHasPrefix(model, "iPad3,", &n)) return n <= 3 ? 12 : 16;
    // The ranges are tested upwards: "iPad4,3" gives 19, "iPad4,5" gives 20 and "iPad4,7" gives
    // 23.
    if (ModelHasPrefix(model, "iPad4,", &n)) return n <= 3 ? 19 : n <= 6 ? 20 : 23;
    if (ModelHasPrefix(model, "iPad5,", &n))
    {
        if (n == 1 || n == 2) return 28;
        if (n >= 3) return 24;
    }
    // A number not listed here falls through to the family tests below, so "iPad6,5" ends as an
    // unknown iPad.
    if (ModelHasPrefix(model, "iPad6,", &n))
    {
        if (n == 7 || n == 8) return 27;
        if (n == 3 || n == 4) return 30;
        if (n == 11 || n == 12) return 34;
    }
    if (ModelHasPrefix(model, "iPad7,", &n))
    {
        if (n == 1 || n == 2) return 35;
        if (n == 3 || n == 4) return 36;
    }
    // Catches models newer than the table, such as "iPhone12,1". Placed any earlier, these tests
    // would hide the exact entries.
    if (ModelHasPrefix(model, "iPhone")) return kDeviceGenerationUnknownIPhone;
    if (ModelHasPrefix(model, "iPad")) return kDeviceGenerationUnknownIPad;
    if (ModelHasPrefix(model, "iPod")) return kDeviceGenerationUnknownIPod;
    return kDeviceGenerationUnknown;
}

// Pixels per inch by generation. The unknown phone, pod and tablet families get a typical value;
// any other number gives 0, which callers must be ready for.
float DensityOfGeneration(int generation)
{
    switch (generation)
    {
        case 3: case 15: return 163.0f;
        case 10: return 132.0f;
        case 12: case 16: case 19: case 24: case 27: case 30: case 34: case 35: case 36: return 264.0f;
        case 8: case 9: case 11: case 13: case 14: case 17: case 18: case 20: case 21: case 23: case 25: case 28: case 29:
        case 31: case 33: case 37: case 42: return 326.0f;
        case 22: case 26: case 32: case 38: return 401.0f;
        case 39: case 40: case 41: return 458.0f;
        case kDeviceGenerationUnknownIPhone: case kDeviceGenerationUnknownIPod: return 326.0f;
        case kDeviceGenerationUnknownIPad: return 264.0f;
        default: return 0.0f;
    }
}
} // namespace

const char* GetDocumentsPath()
{
    return RememberText(g_DeviceInfo.documents, PlatformGetUserDocumentsFolder());
}

const char* GetLibraryPath()
{
    return RememberText(g_DeviceInfo.library, PlatformGetUserLibraryFolder());
}

const char* GetCachesPath()
{
    return RememberText(g_DeviceInfo.caches, PlatformGetUserCachesFolder());
}

// Excluding sets a one-byte attribute on the path, and including again removes it. True means that
// the attribute call returned 0.
bool SetExcludeFromBackup(const char* path, bool flag)
{
    if (path == nullptr)
        return false;
    if (flag)
    {
        const unsigned char one = 1;
        return PlatformSetExtendedAttribute(path, kBackupExclusionAttributeName, &one, 1) == 0;
    }
    return PlatformRemoveExtendedAttribute(path, kBackupExclusionAttributeName) == 0;
}

// Builds the list once, so a later change of language does not reorder it before a reset. The
// array ends with null and belongs to the cache.
const char* const* GetFontFallbackList()
{
    if (g_DeviceInfo.fontListMade)
        return g_DeviceInfo.fontList;
    static const char* const kFonts[18] = {"Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC", "Apple SD Gothic Neo", ".Sukhumvit Set UI",
        "AppleGothic", "Noto Sans Yi", "Helvetica", "Helvetica Neue", "Arial Hebrew", "Kohinoor Devanagari", "Kohinoor Bangla",
        "Kohinoor Telugu", "Lao Sangam MN", "Geeza Pro", "Kailasa", ".PhoneFallback", ".LastResort"};
    for (int i = 0; i < 18; ++i)
        g_DeviceInfo.fontList[i] = kFonts[i];
    g_DeviceInfo.fontList[18] = nullptr;
    // The language only reorders the first four entries; the other fourteen keep their places.
    // With no known language the default order stands.
    const char* language = GetPreferredLanguage();
    // Compares two letters only, so "ko-KR" matches as well as "ko".
    if (language != nullptr && std::strncmp(language, "ko", 2) == 0)
    {
        g_DeviceInfo.fontList[0] = "Apple SD Gothic Neo";
        g_DeviceInfo.fontList[1] = "Hiragino Kaku Gothic ProN";
        g_DeviceInfo.fontList[2] = "Heiti TC";
        g_DeviceInfo.fontList[3] = "Heiti SC";
    }
    else if (language != nullptr && std::strncmp(language, "zh", 2) == 0)
    {
        g_DeviceInfo.fontList[0] = "Heiti TC";
        g_DeviceInfo.fontList[1] = "Heiti SC";
        g_DeviceInfo.fontList[2] = "Hiragino Kaku Gothic ProN";
        g_DeviceInfo.fontList[3] = "Apple SD Gothic Neo";
    }
    g_DeviceInfo.fontListMade = true;
    return g_DeviceInfo.fontList;
}

const char* GetAdvertisingIdentifier()
{
    // The advertising framework is not part of this system (its bundle is not found).
    return nullptr;
}

bool IsAdvertisingTrackingEnabled()
{
    return false;
}

const char* GetVendorIdentifier()
{
    return RememberText(g_DeviceInfo.vendorIdentifier, UIDevice::CurrentDevice()->IdentifierForVendor());
}

// The same text as the vendor identifier, but in a slot of its own, so the reset frees each copy
// separately.
const char* GetDeviceUniqueIdentifier()
{
    return RememberText(g_DeviceInfo.uniqueIdentifier, GetVendorIdentifier());
}

const char* GetDeviceName()
{
    UIDevice* device = UIDevice::CurrentDevice();
    // A device that does not respond answers null and leaves the slot empty, so the next call asks
    // again.
    return device->RespondsToSelector("name") ? RememberText(g_DeviceInfo.deviceName, device->Name()) : nullptr;
}

const char* GetSystemName()
{
    UIDevice* device = UIDevice::CurrentDevice();
    return device->RespondsToSelector("systemName") ? RememberText(g_DeviceInfo.systemName, device->SystemName()) : nullptr;
}

const char* GetSystemVersion()
{
    UIDevice* device = UIDevice::CurrentDevice();
    return device->RespondsToSelector("systemVersion") ? RememberText(g_DeviceInfo.systemVersion, device->SystemVersion()) : nullptr;
}

const char* GetDeviceModel()
{
    return RememberText(g_DeviceInfo.deviceModel, GetHardwareMachine());
}

int GetProcessorCountFromSysctl()
{
    if (g_DeviceInfo.processorCount <= 0)
    {
        const int count = GetHardwareProcessorCount();
        // A failed query is stored as -1, which the test above treats as unknown, so it is tried
        // again on the next call.
        g_DeviceInfo.processorCount = count > 0 ? count : -1;
    }
    return g_DeviceInfo.processorCount;
}

// The first entry of the user's language list. A missing, empty or oddly typed list answers null
// and is not remembered.
const char* GetPreferredLanguage()
{
    if (g_DeviceInfo.preferredLanguage != nullptr)
        return g_DeviceInfo.preferredLanguage;
    const PropertyListValue languages = NSUserDefaults::StandardUserDefaults().ObjectForKey("AppleLanguages");
    // The order of the tests matters: the kind is checked before the array is read, and emptiness
    // before its first element.
    if (languages.GetKind() != PropertyListValue::Kind::kArray || languages.GetArray().empty() ||
        languages.GetArray()[0].GetKind() != PropertyListValue::Kind::kString)
        return nullptr;
    return RememberText(g_DeviceInfo.preferredLanguage, languages.GetArray()[0].GetString());
}

// Depends on the remembered model, so both values stay fixed until the reset.
int GetDeviceGeneration()
{
    if (g_DeviceInfo.generation == 0)
        g_DeviceInfo.generation = GenerationOfModel(GetDeviceModel());
    return g_DeviceInfo.generation;
}

bool DeviceSupportsStylus()
{
    const int generation = GetDeviceGeneration();
    // These come from "iPad6,7" and "iPad6,8", "iPad6,3" and "iPad6,4", and "iPad7,1" to
    // "iPad7,4". "iPad6,11" is generation 34 and answers false.
    return generation == 27 || generation == 30 || generation == 35 || generation == 36;
}

// Asked afresh on each call rather than cached. Without traits, or without the gamut property, the
// answer is false.
bool HasWideColorDisplay()
{
    UITraitCollection* traits = UIScreen::MainScreen()->TraitCollection();
    if (traits == nullptr || !traits->RespondsToSelector("displayGamut"))
        return false;
    return traits->DisplayGamut() == UIDisplayGamutP3;
}

float GetDeviceDPI()
{
    // Only a negative value triggers the lookup, so a density of 0 is remembered like the others.
    if (g_DeviceInfo.dpi < 0.0f)
        g_DeviceInfo.dpi = DensityOfGeneration(GetDeviceGeneration());
    return g_DeviceInfo.dpi;
}

// Until this runs both feature flags read as off.
void RegisterFeatures()
{
    g_GyroscopeFeature = 1;
    g_PreciseStylusFeature = 0;
}

bool IsGyroscopeFeatureEnabled()
{
    return g_GyroscopeFeature != 0;
}

bool IsPreciseStylusFeatureEnabled()
{
    return g_PreciseStylusFeature != 0;
}

// Returns the cache to its starting state. Text pointers handed out earlier are invalid
// afterwards, and the font array holds nulls until it is built again.
void ResetDeviceInfoCaches()
{
    for (char** slot : {&g_DeviceInfo.documents, &g_DeviceInfo.library, &g_DeviceInfo.caches, &g_DeviceInfo.vendorIdentifier,
             &g_DeviceInfo.uniqueIdentifier, &g_DeviceInfo.deviceName, &g_DeviceInfo.systemName, &g_DeviceInfo.systemVersion,
             &g_DeviceInfo.deviceModel, &g_DeviceInfo.preferredLanguage})
    {
        // Freed before the structure is overwritten below, which would otherwise drop the last
        // pointers to these copies. Slots never filled are null, which free accepts.
        std::free(*slot);
        *slot = nullptr;
    }
    g_DeviceInfo = DeviceInfoCache();
    g_GyroscopeFeature = 0;
    g_PreciseStylusFeature = 0;
}
