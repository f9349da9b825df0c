// The application's library and caches folders in the user domain, as the device reports them.
// On Linux they default to the XDG data and cache folders ($XDG_DATA_HOME or ~/.local/share,
// $XDG_CACHE_HOME or ~/.cache); tests set their own. Set before other threads read them.
#pragma once

#include <string>

// Empty when neither the XDG variable nor HOME is set.
std::string PlatformGetUserLibraryFolder();
std::string PlatformGetUserCachesFolder();

// Overrides the answers; null restores the defaults.
void PlatformSetUserLibraryFolder(const char* path);
void PlatformSetUserCachesFolder(const char* path);
