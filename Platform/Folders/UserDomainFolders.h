// The application bundle and the library and caches folders of the user domain, as the device
// reports them. On Linux the bundle is the executable's folder and the other two default to the
// XDG data and cache folders ($XDG_DATA_HOME or ~/.local/share, $XDG_CACHE_HOME or ~/.cache);
// tests set their own. Set them before other threads read them.
#pragma once

#include <string>

// The folder holding the application's contents; empty when it cannot be told.
std::string PlatformGetBundleFolder();
void PlatformSetBundleFolder(const char* path);

// Empty when neither the XDG variable nor HOME is set.
std::string PlatformGetUserLibraryFolder();
std::string PlatformGetUserCachesFolder();

// Overrides the answers; null restores the defaults.
void PlatformSetUserLibraryFolder(const char* path);
void PlatformSetUserCachesFolder(const char* path);
