// What the engine asks about the installed application and the device beyond the raw device
// facts: bundle identifier and version, how the application was installed (from the embedded
// provisioning profile), the operating system, memory sizes, loaded images, reachability, the
// system language and the launch storyboard; plus the received local notifications and the
// small string conversions the engine's platform code uses. Answers that cannot change are
// computed once. Main thread, except where a function says otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Foundation/PropertyList.h"
#include "Runtime/Core/String.h"

class NSObject;
class UILocalNotification;

/// Installation kinds of GetInstallMode.
enum InstallMode : int32_t
{
    kInstallModeNotComputed = 0,
    kInstallModeStore = 1,
    kInstallModeDevelopment = 2,
    kInstallModeAdHoc = 3,
    kInstallModeEnterprise = 4,
};

/// Largest provisioning profile that is read; a larger one counts as none.
inline constexpr uint64_t kMaxProvisioningProfileSize = 16ull << 20;

/// The application-information record of the online services client: empty fields are filled
/// on first request.
struct ApplicationInformation
{
    core::string bundleIdentifier;
    core::string appVersion;
    core::string installerName;
    int32_t installMode = kInstallModeNotComputed;
    int32_t sandboxType = 0; // 0: not computed
};

/// Sandbox (jailbreak) states of GetSandboxType.
enum SandboxType : int32_t
{
    kSandboxTypeNotComputed = 0,
    kSandboxTypeJailbroken = 1,
    kSandboxTypeSandboxed = 2,
};

core::string GetBundleIdentifier(ApplicationInformation& info);
/// "CFBundleShortVersionString", else "CFBundleVersion"; empty without either.
core::string GetAppVersion(ApplicationInformation& info);
/// "Apple Store" for store installs, else empty.
core::string GetInstallerName(ApplicationInformation& info);
/// From "embedded.mobileprovision" in the main bundle, once per process (any thread).
int32_t GetInstallMode(ApplicationInformation& info);

/// The simulated device is sandboxed (2); kept in the record on its first request. On a device
/// the test is SandboxTypeOfPaths("/private/var/lib/apt/", "/bin/bash").
int32_t GetSandboxType(ApplicationInformation& info);
/// The same test over the two paths given.
int32_t SandboxTypeOfPaths(const char* packageFolder, const char* shell);

/// "<system name> <system version>".
core::string GetOperatingSystem();
/// major × 10000 + minor × 100 + patch (11.4 → 110400).
int32_t GetOSVersionNumber();
/// "x86_64", or "UNKNOWN".
core::string GetProcessorArchitectureName();
int32_t GetSystemMemoryMB();
/// The system memory rounded up to a power of two, divided by 4; 0 when the memory is unknown.
int32_t GetGraphicsMemoryMB();
bool IsIPhone();
bool IsARKitLoaded();
/// Every loaded image but the main executable, in load order.
std::vector<core::string> GetLoadedImageNames();
core::string GetExecutablePathString();
/// 0 not reachable, 1 through the carrier network, 2 through the local network.
int32_t GetInternetReachability();
/// The reachability value of a reachability object's flags (`readable` false: they could not be read).
int32_t InternetReachabilityFromFlags(bool readable, uint32_t flags);

/// The system-language value (Runtime/Misc/PlatformInfo.h): 0 to 41 one language each, 42
/// unknown. Computed once per process (the first caller computes it; racing callers wait).
int32_t GetSystemLanguage();
/// "UILaunchStoryboardName" of the main bundle, or null.
const char* GetLaunchStoryboardName();
/// Always true: the identifier is empty and tracking off when the device offers none.
bool GetAdvertisingInfo(core::string& identifier, bool& trackingEnabled);

/// Keeps a copy of a received notification for the life of the process.
void AddReceivedLocalNotification(UILocalNotification* notification);
size_t GetReceivedLocalNotificationCount();

/// The native records behind the scripts' local and remote notification objects: a local one
/// holds one reference to its notification object, a remote one two texts and one platform
/// object. Made on the engine heap (default label, alignment 16).
struct LocalNotificationRecord
{
    NSObject* notification = nullptr;
};
struct RemoteNotificationRecord
{
    core::string text1;
    core::string text2;
    NSObject* object = nullptr;
};
/// Each retains the object it is given (null is allowed).
LocalNotificationRecord* NewLocalNotificationRecord(NSObject* notification);
RemoteNotificationRecord* NewRemoteNotificationRecord(const core::string& text1, const core::string& text2, NSObject* object);
/// Release the objects and texts and free the record; null does nothing. Any thread (the
/// scripts' finaliser thread calls them).
void DestroyLocalNotificationRecord(LocalNotificationRecord* record);
void DestroyRemoteNotificationRecord(RemoteNotificationRecord* record);

core::string ToEngineString(const std::string& text);
std::string ToNSString(const char* text);
PropertyListValue NewMutableDictionary(size_t capacity);
void SetDictionaryString(PropertyListValue& dictionary, const core::string& key, const core::string& value);

/// Forgets every remembered answer (tests switching bundles and profiles).
void ResetApplicationInfoCaches();
