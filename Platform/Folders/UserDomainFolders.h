// The application bundle and the documents, library and caches folders of the user domain, as the
// device reports them. On Linux the bundle is the one of BundlePath.h (the same setting the boot
// configuration reads), the documents folder defaults to $XDG_DOCUMENTS_DIR or ~/Documents, the
// library folder to $XDG_DATA_HOME or ~/.local/share and the caches folder to $XDG_CACHE_HOME or
// ~/.cache. Defaults are computed once; tests set their own. Any thread.
#pragma once

#include <string>

// The folder holding the application's contents; empty when it cannot be told.
std::string PlatformGetBundleFolder();
void PlatformSetBundleFolder(const char* path);

// Empty when neither the XDG variable nor HOME is set.
std::string PlatformGetUserDocumentsFolder();
std::string PlatformGetUserLibraryFolder();
std::string PlatformGetUserCachesFolder();

// Overrides the answers; null restores the defaults.
void PlatformSetUserDocumentsFolder(const char* path);
void PlatformSetUserLibraryFolder(const char* path);
void PlatformSetUserCachesFolder(const char* path);
