// What the engine asks the shell about the application's folders and the device: paths, the
// backup-exclusion attribute, the font fallback list, identifiers, names, model, processor
// count, preferred language, device generation, screen density, stylus and wide colour. Text
// answers are UTF-8 copies made once and kept for the process's lifetime (never free them).
// Main thread (the first call of each happens during start-up).
#pragma once

/// Device generations; 0 is unknown, 10001 to 10003 an unlisted iPhone, iPad or iPod.
enum DeviceGeneration : int
{
    kDeviceGenerationUnknown = 0,
    kDeviceGenerationUnknownIPhone = 10001,
    kDeviceGenerationUnknownIPad = 10002,
    kDeviceGenerationUnknownIPod = 10003,
};

const char* GetDocumentsPath();
const char* GetLibraryPath();
const char* GetCachesPath();
/// Sets (flag) or removes the backup-exclusion attribute; true when the system call succeeded.
bool SetExcludeFromBackup(const char* path, bool flag);
/// 18 font names in the preferred language's order, then NULL.
const char* const* GetFontFallbackList();
/// NULL: this system offers no advertising identifier.
const char* GetAdvertisingIdentifier();
bool IsAdvertisingTrackingEnabled();
const char* GetVendorIdentifier();
const char* GetDeviceUniqueIdentifier();
const char* GetDeviceName();
const char* GetSystemName();
const char* GetSystemVersion();
/// The hardware model identifier ("iPhone10,6").
const char* GetDeviceModel();
/// -1 when the count cannot be read.
int GetProcessorCountFromSysctl();
/// The first of the user's languages ("en-US"); NULL (and not remembered) without one.
const char* GetPreferredLanguage();
int GetDeviceGeneration();
bool DeviceSupportsStylus();
bool HasWideColorDisplay();
/// Dots per inch of the screen; 0 for unknown devices.
float GetDeviceDPI();

/// Turns the gyroscope on and precise stylus positions off; `main` calls it once.
void RegisterFeatures();
bool IsGyroscopeFeatureEnabled();
bool IsPreciseStylusFeatureEnabled();

/// Forgets every remembered answer and the feature switches (tests switching device profiles).
void ResetDeviceInfoCaches();
