/*
 * Holds a mutex-guarded list of function and argument pairs that threads append to, and runs them
 * in queue order when the main thread drains it.
 */
#include "Runtime/Mono/MainThreadReleases.h"

#include <mutex>
#include <utility>
#include <vector>

namespace
{
struct QueuedMainThreadRelease
{
    MainThreadReleaseFunction release;
    void* data;
};

std::mutex g_MainThreadReleaseMutex;
std::vector<QueuedMainThreadRelease> g_MainThreadReleases;
} // namespace

void QueueMainThreadRelease(MainThreadReleaseFunction release, void* data)
{
    if (release == nullptr)
        return;
    std::lock_guard lock(g_MainThreadReleaseMutex);
    g_MainThreadReleases.push_back({release, data});
}

void DrainMainThreadReleases()
{
    std::vector<QueuedMainThreadRelease> pending;
    {
        std::lock_guard lock(g_MainThreadReleaseMutex);
        // The swap empties the shared list under the lock, and the functions run unlocked, so a
        // release may queue another without deadlock.
        pending.swap(g_MainThreadReleases);
    }
    for (const QueuedMainThreadRelease& entry : pending)
        entry.release(entry.data);
}

size_t GetQueuedMainThreadReleaseCount()
{
    std::lock_guard lock(g_MainThreadReleaseMutex);
    return g_MainThreadReleases.size();
}
