#include "Platform/Folders/UserDomainFolders.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace
{
bool g_HasBundleOverride = false;
std::string g_BundleOverride;
bool g_HasLibraryOverride = false;
bool g_HasCachesOverride = false;
std::string g_LibraryOverride;
std::string g_CachesOverride;

std::string XdgFolder(const char* variable, const char* homeRelative)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return value;
    const char* home = std::getenv("HOME");
    if (!home || !home[0])
        return std::string();
    std::string folder(home);
    if (folder.back() != '/')
        folder += '/';
    return folder + homeRelative;
}
}

std::string PlatformGetBundleFolder()
{
    if (g_HasBundleOverride)
        return g_BundleOverride;
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0)
        return std::string();
    std::string executable(buffer, static_cast<size_t>(n));
    const std::string::size_type slash = executable.rfind('/');
    return slash == std::string::npos ? std::string() : executable.substr(0, slash);
}

void PlatformSetBundleFolder(const char* path)
{
    g_HasBundleOverride = path != nullptr;
    g_BundleOverride = path ? path : "";
}

std::string PlatformGetUserLibraryFolder()
{
    return g_HasLibraryOverride ? g_LibraryOverride : XdgFolder("XDG_DATA_HOME", ".local/share");
}

std::string PlatformGetUserCachesFolder()
{
    return g_HasCachesOverride ? g_CachesOverride : XdgFolder("XDG_CACHE_HOME", ".cache");
}

void PlatformSetUserLibraryFolder(const char* path)
{
    g_HasLibraryOverride = path != nullptr;
    g_LibraryOverride = path ? path : "";
}

void PlatformSetUserCachesFolder(const char* path)
{
    g_HasCachesOverride = path != nullptr;
    g_CachesOverride = path ? path : "";
}
