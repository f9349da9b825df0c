/*
 * Owns the process's single frame timing manager: the registered start-up callback creates it and
 * the cleanup callback deletes it.
 */
#include "Runtime/GfxDevice/FrameTimingManager.h"

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace FrameTimingManagerDetail
{
FrameTimingManager* g_Manager = nullptr;

void InitializeFrameTimingManagerCallback(void*)
{
    CreateFrameTimingManager();
}

void CleanupFrameTimingManagerCallback(void*)
{
    DestroyFrameTimingManager();
}

RegisterRuntimeInitializeAndCleanup s_FrameTimingManagerRegistration(&InitializeFrameTimingManagerCallback, &CleanupFrameTimingManagerCallback);
} // namespace FrameTimingManagerDetail

void CreateFrameTimingManager()
{
    // A repeated call keeps the existing manager, so pointers already handed out stay valid.
    if (FrameTimingManagerDetail::g_Manager == nullptr)
        FrameTimingManagerDetail::g_Manager = ONDREL_NEW(FrameTimingManager, kMemGfxDevice)();
}

void DestroyFrameTimingManager()
{
    ONDREL_DELETE(FrameTimingManagerDetail::g_Manager, kMemGfxDevice);
    // Cleared so that the getter returns null after shutdown and a later create makes a new
    // manager.
    FrameTimingManagerDetail::g_Manager = nullptr;
}

FrameTimingManager* GetFrameTimingManager()
{
    return FrameTimingManagerDetail::g_Manager;
}
