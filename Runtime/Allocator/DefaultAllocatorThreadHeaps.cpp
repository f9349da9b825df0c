/*
 * Keeps a fixed table of allocator instances and, when a thread exits, hands each of its heaps
 * back to the instance that owns it. An instance claims a slot under a nonzero identifier, since 0
 * marks a free entry, and a thread must call ArmThreadExit before it relies on its heaps being
 * retired. The exit hook then walks the thread's slots under the registry lock and clears them.
 */
#include "Runtime/Allocator/DefaultAllocatorThreadHeaps.h"

#include <mutex>

namespace default_heaps
{
    namespace
    {
        struct RegistryEntry
        {
            uint32_t identifier;
            void* allocator;
            RetireHeap retire;
        };

        // Guards the entries; a retiring thread holds it while it hands its heap back, so an
        // allocator is never destroyed under a retiring thread.
        constinit std::mutex g_RegistryMutex;
        constinit RegistryEntry g_Registry[kHeapSlotCount] = {};

        // Kept outside the hook, as a plain bool, so that it can still be read after the hook's
        // destructor has run.
        thread_local bool t_HeapsRetired __attribute__((tls_model("initial-exec"))) = false;

        struct ThreadExitHook
        {
            bool armed = false;
            ~ThreadExitHook()
            {
                t_HeapsRetired = true;
                std::lock_guard<std::mutex> lock(g_RegistryMutex);
                for (int slot = 0; slot < kHeapSlotCount; ++slot)
                {
                    HeapSlot& mine = t_HeapSlots[slot];
                    // The slot may have been released or claimed by another instance since this
                    // thread filled it; only a matching identifier proves that the heap belongs to
                    // the registered allocator.
                    if (mine.heap && mine.owner != 0 && g_Registry[slot].identifier == mine.owner)
                        g_Registry[slot].retire(g_Registry[slot].allocator, mine.heap);
                    mine = HeapSlot{};
                }
            }
        };
        thread_local ThreadExitHook t_ExitHook;
    }

    int ClaimSlot(uint32_t identifier, void* allocator, RetireHeap retire)
    {
        std::lock_guard<std::mutex> lock(g_RegistryMutex);
        for (int slot = 0; slot < kHeapSlotCount; ++slot)
        {
            if (g_Registry[slot].identifier == 0)
            {
                g_Registry[slot] = RegistryEntry{identifier, allocator, retire};
                return slot;
            }
        }
        return -1;
    }

    void ReleaseSlot(int slot)
    {
        if (slot < 0 || slot >= kHeapSlotCount)
            return;
        std::lock_guard<std::mutex> lock(g_RegistryMutex);
        g_Registry[slot] = RegistryEntry{};
    }

    bool ArmThreadExit()
    {
        if (t_HeapsRetired)
            return false;
        t_ExitHook.armed = true; // constructs the hook, which registers its destructor
        return true;
    }
}
