/*
 * Connects the camera image filters to the core callback lists: list 0 publishes them, list 2
 * withdraws them, and list 1 gets an empty hook.
 */
#include "Runtime/Camera/CameraModuleCallbacks.h"

#include "Runtime/Camera/CameraImageEffects.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
void CameraModuleSecondHook()
{
}

// Scripts with "OnRenderImage" reach their camera's image effects from here on.
void CameraModuleInitialize()
{
    PublishCameraImageFilters();
}

void CameraModuleCleanup()
{
    WithdrawCameraImageFilters();
}

void RegisterWithProcessLists(void*)
{
    CoreCallbackLists& lists = EngineCallbackLists::GetCore();
    // The three hooks are added together, so finding the list 0 hook stands for all of them and a
    // repeated run adds no duplicates.
    if (!lists.moduleLists[0].IsRegistered(&CameraModuleInitialize))
        RegisterCameraModuleCallbacks(lists);
}

RegisterRuntimeInitializeAndCleanup s_CameraModuleRegistration(&RegisterWithProcessLists, nullptr);
} // namespace

void RegisterCameraModuleCallbacks(CoreCallbackLists& lists)
{
    lists.moduleLists[1].Register(&CameraModuleSecondHook);
    lists.moduleLists[0].Register(&CameraModuleInitialize);
    lists.moduleLists[2].Register(&CameraModuleCleanup);
}
