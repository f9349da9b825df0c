#include "PlatformDependent/iPhonePlayer/ApplicationInfo.h"

#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSData.h"
#include "Platform/SystemConfiguration/NetworkReachability.h"
#include "Platform/SystemInfo/SystemInfo.h"
#include "Platform/UIKit/DeviceProfile.h"
#include "Platform/UIKit/UIDevice.h"
#include "Runtime/Memory/MemoryManager.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"

namespace
{
struct ApplicationInfoCache
{
    std::once_flag installModeOnce;
    int32_t installMode = kInstallModeNotComputed;
    int32_t osVersion = 0;
    int32_t memoryMB = 0;
    int isIPhone = -1;
    std::once_flag systemLanguageOnce;
    int32_t systemLanguage = -1;
    bool storyboardLookedUp = false;
    char* storyboard = nullptr;
    std::vector<NSRef<UILocalNotification>> notifications;
};

ApplicationInfoCache* g_ApplicationInfo = new ApplicationInfoCache();

core::string InfoDictionaryString(const char* key)
{
    const PropertyListValue* value = NSBundle::MainBundle()->ObjectForInfoDictionaryKey(key);
    if (value == nullptr || value->GetKind() != PropertyListValue::Kind::kString)
        return core::string();
    return ToEngineString(value->GetString());
}

// The provisioning profile's dictionary: the property list between "<plist" and "</plist>" of
// the signed file. Null when there is no profile or it cannot be read.
PropertyListValue ReadProvisioningProfile()
{
    const std::string path = NSBundle::MainBundle()->PathForResource("embedded", "mobileprovision");
    if (path.empty())
        return PropertyListValue();
    std::string bytes;
    if (!ReadContentsOfFile(path, bytes, kMaxProvisioningProfileSize))
        return PropertyListValue();
    const size_t start = bytes.find("<plist");
    if (start == std::string::npos)
        return PropertyListValue();
    size_t end = bytes.find("</plist>", start);
    if (end == std::string::npos)
        end = bytes.size();
    const std::string text = bytes.substr(start, end - start) + "</plist>";
    PropertyListValue profile;
    std::string error;
    if (!ParsePropertyList(text.data(), text.size(), profile, error) || profile.GetKind() != PropertyListValue::Kind::kDictionary)
        return PropertyListValue();
    return profile;
}

int32_t InstallModeOfProfile(const PropertyListValue& profile)
{
    if (profile.IsNull())
        return kInstallModeStore;
    const PropertyListValue* all = profile.Find("ProvisionsAllDevices");
    if (all != nullptr && all->GetKind() == PropertyListValue::Kind::kBool && all->GetBool())
        return kInstallModeEnterprise;
    const PropertyListValue* devices = profile.Find("ProvisionedDevices");
    if (devices == nullptr || devices->GetKind() != PropertyListValue::Kind::kArray || devices->GetArray().empty())
        return kInstallModeStore;
    const PropertyListValue* entitlements = profile.Find("Entitlements");
    const PropertyListValue* taskAllow = entitlements != nullptr ? entitlements->Find("get-task-allow") : nullptr;
    return taskAllow != nullptr && taskAllow->GetKind() == PropertyListValue::Kind::kBool && taskAllow->GetBool() ? kInstallModeDevelopment
                                                                                                                  : kInstallModeAdHoc;
}

struct LanguageCode
{
    const char* code;
    int32_t value;
};
} // namespace

core::string GetBundleIdentifier(ApplicationInformation& info)
{
    if (info.bundleIdentifier.empty())
        info.bundleIdentifier = ToEngineString(NSBundle::MainBundle()->BundleIdentifier());
    return info.bundleIdentifier;
}

core::string GetAppVersion(ApplicationInformation& info)
{
    if (info.appVersion.empty())
    {
        info.appVersion = InfoDictionaryString("CFBundleShortVersionString");
        if (info.appVersion.empty())
            info.appVersion = InfoDictionaryString("CFBundleVersion");
    }
    return info.appVersion;
}

core::string GetInstallerName(ApplicationInformation& info)
{
    if (info.installerName.empty() && GetInstallMode(info) == kInstallModeStore)
        info.installerName = "Apple Store";
    return info.installerName;
}

int32_t GetInstallMode(ApplicationInformation& info)
{
    if (info.installMode == kInstallModeNotComputed)
    {
        ApplicationInfoCache& cache = *g_ApplicationInfo;
        std::call_once(cache.installModeOnce, [&cache] { cache.installMode = InstallModeOfProfile(ReadProvisioningProfile()); });
        info.installMode = cache.installMode;
    }
    return info.installMode;
}

int32_t SandboxTypeOfPaths(const char* packageFolder, const char* shell)
{
    struct stat status;
    if (stat(packageFolder, &status) == 0)
        return kSandboxTypeJailbroken;
    if (FILE* file = std::fopen(shell, "r"))
    {
        std::fclose(file);
        return kSandboxTypeJailbroken;
    }
    return kSandboxTypeSandboxed;
}

int32_t GetSandboxType(ApplicationInformation& info)
{
    // On this stand-in the host's own files (every Linux machine has a /bin/bash) say nothing
    // about the simulated device, which is an ordinary sandboxed one.
    if (info.sandboxType == kSandboxTypeNotComputed)
        info.sandboxType = kSandboxTypeSandboxed;
    return info.sandboxType;
}

core::string GetOperatingSystem()
{
    const char* name = GetSystemName();
    const char* version = GetSystemVersion();
    char text[256];
    std::snprintf(text, sizeof(text), "%s %s", name ? name : "", version ? version : "");
    return core::string(text);
}

int32_t GetOSVersionNumber()
{
    if (g_ApplicationInfo->osVersion == 0)
    {
        int major = 0, minor = 0, patch = 0;
        const char* version = GetSystemVersion();
        if (version != nullptr)
            std::sscanf(version, "%d.%d.%d\n", &major, &minor, &patch);
        g_ApplicationInfo->osVersion = major * 10000 + minor * 100 + patch;
    }
    return g_ApplicationInfo->osVersion;
}

core::string GetProcessorArchitectureName()
{
    const std::string name = GetArchitectureName();
    return name.empty() ? core::string("UNKNOWN") : ToEngineString(name);
}

int32_t GetSystemMemoryMB()
{
    if (g_ApplicationInfo->memoryMB == 0)
    {
        uint64_t bytes = GetPhysicalMemoryBytes();
        if (bytes == 0 && GetDeviceProfile().memoryMB < 0)
        {
            const long pages = sysconf(_SC_PHYS_PAGES);
            const long pageSize = sysconf(_SC_PAGESIZE);
            bytes = pages > 0 && pageSize > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) : 0;
        }
        g_ApplicationInfo->memoryMB = static_cast<int32_t>(std::min<uint64_t>(bytes >> 20, 0x7FFFFFFF));
    }
    return g_ApplicationInfo->memoryMB;
}

int32_t GetGraphicsMemoryMB()
{
    const uint32_t memory = static_cast<uint32_t>(GetSystemMemoryMB());
    if (memory == 0)
        return 0;
    uint64_t power = 1;
    while (power < memory)
        power <<= 1;
    return static_cast<int32_t>(power / 4);
}

bool IsIPhone()
{
    if (g_ApplicationInfo->isIPhone < 0)
        g_ApplicationInfo->isIPhone = std::strncmp(GetDeviceModel(), "iPhone", 6) == 0 ? 1 : 0;
    return g_ApplicationInfo->isIPhone == 1;
}

std::vector<core::string> GetLoadedImageNames()
{
    std::vector<core::string> names;
    const std::string executable = GetExecutablePath();
    ForEachLoadedImage([&](const char* path) {
        if (executable != path)
            names.push_back(core::string(path));
    });
    return names;
}

bool IsARKitLoaded()
{
    bool found = false;
    ForEachLoadedImage([&](const char* path) { found = found || std::strstr(path, "ARKit") != nullptr; });
    return found;
}

core::string GetExecutablePathString()
{
    return ToEngineString(NSBundle::MainBundle()->ExecutablePath());
}

int32_t GetInternetReachability()
{
    sockaddr_in zero;
    std::memset(&zero, 0, sizeof(zero));
    zero.sin_family = AF_INET;
    NSRef<SCNetworkReachability> reachability = SCNetworkReachability::CreateWithAddress(reinterpret_cast<const sockaddr*>(&zero));
    uint32_t flags = 0;
    const bool readable = reachability && reachability->GetFlags(flags);
    return InternetReachabilityFromFlags(readable, flags);
}

int32_t InternetReachabilityFromFlags(bool readable, uint32_t flags)
{
    if (!readable)
        return 0;
    if ((flags & kSCNetworkReachabilityFlagsReachable) == 0)
        return 0;
    if ((flags & kSCNetworkReachabilityFlagsConnectionRequired) != 0 && (flags & kSCNetworkReachabilityFlagsIsWWAN) == 0)
        return 0;
    return (flags & kSCNetworkReachabilityFlagsIsWWAN) != 0 ? 1 : 2;
}

// The language value of the first preferred language.
static int32_t ComputeSystemLanguage()
{
    const char* code = GetPreferredLanguage();
    int32_t value = 42; // unknown
    if (code != nullptr)
    {
        static const LanguageCode kChinese[] = {{"zh-Hans", 40}, {"zh-Hant", 41}, {"zh-HK", 41}, {"zh-TW", 41}};
        static const LanguageCode kTwoLetter[] = {{"af", 0}, {"ar", 1}, {"eu", 2}, {"be", 3}, {"bg", 4}, {"ca", 5}, {"zh", 6}, {"hr", 31},
            {"cs", 7}, {"da", 8}, {"nl", 9}, {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14}, {"de", 15}, {"el", 16}, {"he", 17},
            {"iw", 17}, {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20}, {"it", 21}, {"ja", 22}, {"ko", 23}, {"lv", 24}, {"lt", 25},
            {"no", 26}, {"nb", 26}, {"pl", 27}, {"pt", 28}, {"ro", 29}, {"ru", 30}, {"sr", 31}, {"sk", 32}, {"sl", 33}, {"es", 34},
            {"sv", 35}, {"th", 36}, {"tr", 37}, {"uk", 38}, {"vi", 39}};
        bool matched = false;
        for (const LanguageCode& entry : kChinese)
        {
            if (std::strncmp(code, entry.code, std::strlen(entry.code)) == 0)
            {
                value = entry.value;
                matched = true;
                break;
            }
        }
        for (size_t i = 0; !matched && i < sizeof(kTwoLetter) / sizeof(kTwoLetter[0]); ++i)
        {
            if (std::strncmp(code, kTwoLetter[i].code, 2) == 0)
            {
                value = kTwoLetter[i].value;
                matched = true;
            }
        }
    }
    return value;
}

int32_t GetSystemLanguage()
{
    ApplicationInfoCache& cache = *g_ApplicationInfo;
    std::call_once(cache.systemLanguageOnce, [&cache] { cache.systemLanguage = ComputeSystemLanguage(); });
    return cache.systemLanguage;
}

const char* GetLaunchStoryboardName()
{
    ApplicationInfoCache& cache = *g_ApplicationInfo;
    if (!cache.storyboardLookedUp)
    {
        const PropertyListValue* value = NSBundle::MainBundle()->ObjectForInfoDictionaryKey("UILaunchStoryboardName");
        if (value != nullptr && value->GetKind() == PropertyListValue::Kind::kString)
            cache.storyboard = strdup(value->GetString().c_str());
        cache.storyboardLookedUp = true;
    }
    return cache.storyboard;
}

bool GetAdvertisingInfo(core::string& identifier, bool& trackingEnabled)
{
    const char* advertising = GetAdvertisingIdentifier();
    identifier = advertising != nullptr ? advertising : "";
    trackingEnabled = IsAdvertisingTrackingEnabled();
    return true;
}

void AddReceivedLocalNotification(UILocalNotification* notification)
{
    if (notification != nullptr)
        g_ApplicationInfo->notifications.push_back(notification->Copy());
}

size_t GetReceivedLocalNotificationCount()
{
    return g_ApplicationInfo->notifications.size();
}

namespace
{
template <class T, class... A>
T* NewNotificationRecord(A&&... arguments)
{
    void* memory = ONDREL_MALLOC_ALIGNED(kMemDefault, sizeof(T), 16);
    return new (memory) T{std::forward<A>(arguments)...};
}
} // namespace

LocalNotificationRecord* NewLocalNotificationRecord(NSObject* notification)
{
    return NewNotificationRecord<LocalNotificationRecord>(notification != nullptr ? notification->Retain() : nullptr);
}

RemoteNotificationRecord* NewRemoteNotificationRecord(const core::string& text1, const core::string& text2, NSObject* object)
{
    return NewNotificationRecord<RemoteNotificationRecord>(text1, text2, object != nullptr ? object->Retain() : nullptr);
}

void DestroyLocalNotificationRecord(LocalNotificationRecord* record)
{
    if (record == nullptr)
        return;
    if (record->notification != nullptr)
        record->notification->Release();
    record->~LocalNotificationRecord();
    ONDREL_FREE(kMemDefault, record);
}

void DestroyRemoteNotificationRecord(RemoteNotificationRecord* record)
{
    if (record == nullptr)
        return;
    if (record->object != nullptr)
        record->object->Release();
    record->~RemoteNotificationRecord();
    ONDREL_FREE(kMemDefault, record);
}

core::string ToEngineString(const std::string& text)
{
    return core::string(text.c_str(), text.size());
}

std::string ToNSString(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}

PropertyListValue NewMutableDictionary(size_t)
{
    return PropertyListValue::MakeDictionary();
}

void SetDictionaryString(PropertyListValue& dictionary, const core::string& key, const core::string& value)
{
    if (dictionary.GetKind() != PropertyListValue::Kind::kDictionary)
        return;
    dictionary.GetDictionary()[std::string(key.c_str(), key.size())] = PropertyListValue::String(std::string_view(value.c_str(), value.size()));
}

void ResetApplicationInfoCaches()
{
    std::free(g_ApplicationInfo->storyboard);
    delete g_ApplicationInfo;
    g_ApplicationInfo = new ApplicationInfoCache();
}
