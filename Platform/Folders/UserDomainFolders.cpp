/*
 * Answers where the documents, library and caches folders are, each from a Folder record that Get
 * and Set handle under one shared mutex. An override comes first; otherwise the default is taken
 * from the environment once and remembered. The bundle folder has no record here and passes
 * straight through to the bundle path functions.
 */
#include "Platform/Folders/UserDomainFolders.h"

#include <cstdlib>
#include <mutex>

#include "Platform/Folders/BundlePath.h"

namespace
{
// One user-domain folder: its default, worked out on first use, or the override a test set.
struct Folder
{
    Folder(const char* inVariable, const char* inHomeRelative) : variable(inVariable), homeRelative(inHomeRelative) {}
    // Both pointers are kept without copying the text, so they must outlive the record; the
    // globals below pass string literals.
    const char* variable;
    const char* homeRelative;
    bool hasOverride = false;
    bool hasDefault = false;
    std::string overrideValue;
    std::string defaultValue;
};

std::mutex g_UserFoldersMutex;
Folder g_Documents{"XDG_DOCUMENTS_DIR", "Documents"};
Folder g_Library{"XDG_DATA_HOME", ".local/share"};
Folder g_Caches{"XDG_CACHE_HOME", ".cache"};

std::string XdgFolder(const char* variable, const char* homeRelative)
{
    const char* value = std::getenv(variable);
    // A relative value is ignored as if unset: XDG_CACHE_HOME=cache falls through to the HOME
    // default.
    if (value && value[0] == '/')
        return value;
    const char* home = std::getenv("HOME");
    if (!home || !home[0])
        return std::string();
    std::string folder(home);
    // "/home/u" gives "/home/u/.cache", and a HOME of "/" gives "/.cache" without a doubled slash.
    if (folder.back() != '/')
        folder += '/';
    return folder + homeRelative;
}

std::string Get(Folder& folder)
{
    std::lock_guard<std::mutex> lock(g_UserFoldersMutex);
    if (folder.hasOverride)
        return folder.overrideValue;
    if (!folder.hasDefault)
    {
        folder.defaultValue = XdgFolder(folder.variable, folder.homeRelative);
        // Set even when the result is empty, so a HOME that is set later isn't noticed.
        folder.hasDefault = true;
    }
    return folder.defaultValue;
}

void Set(Folder& folder, const char* path)
{
    std::lock_guard<std::mutex> lock(g_UserFoldersMutex);
    // An empty string still counts as an override; only null clears it, and a default found
    // earlier is then used again.
    folder.hasOverride = path != nullptr;
    folder.overrideValue = path ? path : "";
}
}

std::string PlatformGetBundleFolder()
{
    return GetBundlePath();
}

void PlatformSetBundleFolder(const char* path)
{
    SetBundlePath(path);
}

std::string PlatformGetUserDocumentsFolder() { return Get(g_Documents); }
std::string PlatformGetUserLibraryFolder() { return Get(g_Library); }
std::string PlatformGetUserCachesFolder() { return Get(g_Caches); }
void PlatformSetUserDocumentsFolder(const char* path) { Set(g_Documents, path); }
void PlatformSetUserLibraryFolder(const char* path) { Set(g_Library, path); }
void PlatformSetUserCachesFolder(const char* path) { Set(g_Caches, path); }
