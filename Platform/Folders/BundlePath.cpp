/*
 * Keeps the bundle path in one fixed buffer, filled by SetBundlePath or worked out on the first
 * GetBundlePath; g_Resolved tells whether the buffer holds the answer.
 */
#include "Platform/Folders/BundlePath.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace
{
std::mutex g_BundlePathMutex;
char g_Path[kMaxBundlePathLength];
bool g_Resolved = false;

void ResolveDefault()
{
    g_Path[0] = 0;
    const char* environment = std::getenv("ONDREL_BUNDLE_PATH");
    if (environment != nullptr && std::strlen(environment) < kMaxBundlePathLength)
    {
        std::strcpy(g_Path, environment);
        return;
    }
    // readlink adds no terminator, so one byte is held back for the zero written below.
    const ssize_t n = readlink("/proc/self/exe", g_Path, kMaxBundlePathLength - 1);
    if (n <= 0)
    {
        g_Path[0] = 0;
        return;
    }
    g_Path[n] = 0;
    char* slash = std::strrchr(g_Path, '/');
    // "/opt/game/app" becomes "/opt/game", but "/app" must keep its slash and become "/".
    if (slash == g_Path)
        slash[1] = 0; // the root folder
    else if (slash != nullptr)
        *slash = 0;
}
} // namespace

const char* GetBundlePath()
{
    std::lock_guard<std::mutex> lock(g_BundlePathMutex);
    if (!g_Resolved)
    {
        ResolveDefault();
        g_Resolved = true;
    }
    return g_Path;
}

void SetBundlePath(const char* path)
{
    std::lock_guard<std::mutex> lock(g_BundlePathMutex);
    if (path == nullptr || std::strlen(path) >= kMaxBundlePathLength)
    {
        // The text stays until the next GetBundlePath works out the default afresh.
        g_Resolved = false;
        return;
    }
    std::strcpy(g_Path, path);
    g_Resolved = true;
}
