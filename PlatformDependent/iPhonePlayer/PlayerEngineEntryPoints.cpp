/*
 * Implements the steps through which the application shell runs the engine: start-up, frames,
 * pausing and shutdown. A static initialiser registers the one player object with the shell.
 * InitRuntime comes first, as it stores the arguments that InitEngineNoGraphics passes to the
 * script runtime; the graphics step and the first scene follow. Pause and resume messages can be
 * queued ahead of the state change and go out from a player loop slot. CleanupEngine tears
 * everything down once, after which frames do nothing until InitRuntime runs again.
 */
#include "PlatformDependent/iPhonePlayer/PlayerEngineEntryPoints.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/Folders/BundlePath.h"
#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "PlatformDependent/iPhonePlayer/DisplayList.h"
#include "PlatformDependent/iPhonePlayer/PlayerClock.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "PlatformDependent/iPhonePlayer/AssetCatalogFileSystem.h"
#include "Runtime/BaseClasses/BuiltinMessages.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Terrain/Wind.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/TimeSinceStartup.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace PlayerEngineEntryPointsDetail
{
// The player state while paused; the only other state set here is 0, in which input is updated.
constexpr int kPausedState = 2;
constexpr int kNoQueuedMessage = -1;

// Set when WillPause or WillResume has queued the message, so that the OndrelPause that follows
// does not broadcast it a second time.
bool g_PauseBroadcastSuppressed = false;
bool g_InputResetDone = false;
// The pause message queued for the next frame: 1 pause, 0 resume, -1 none.
int g_QueuedPauseMessage = kNoQueuedMessage;
bool g_KeyboardRequested = false;
bool g_CleanedUp = false;
// Stays true across clean-up and reset, because the hook remains in the callback list and must not
// be registered twice.
bool g_ClockReleaseHookAdded = false;
int g_Argc = 0;
char** g_Argv = nullptr;

PlayerEngineEntryPoints g_Player;
// A program that links the player runs the shell on it.
const bool g_PlayerRegistered = [] {
    RegisterEngineEntryPoints(&g_Player);
    return true;
}();

// Only warns; the calling function carries on whichever thread it is on.
void WarnUnlessMainThread()
{
    if (!CurrentThreadIsMainThread())
    {
        std::printf("Warning: Calling OndrelPause functions should be done on the main thread!");
        std::fflush(stdout);
    }
}

void BroadcastPause(bool paused)
{
    MessageData data;
    data.type = &MessageParameterType::Bool;
    data.boolValue = paused;
    BroadcastMessageToAllGameObjects(kPlayerPause, data);
}

// Takes over the slot the display list uses. DeliverQueuedPlayerMessages therefore calls
// DeliverDisplayListChange itself before its own work.
void InstallPlayerMessageDelivery(void*)
{
    GetPlayerLoopCallbacks().phases[kPlayerLoopPlayerMessagesSlot] = &DeliverQueuedPlayerMessages;
}

void RemovePlayerMessageDelivery(void*)
{
    PlayerLoopPhaseFunction& slot = GetPlayerLoopCallbacks().phases[kPlayerLoopPlayerMessagesSlot];
    // Restored only while the slot still holds this function, so a later owner is not overwritten.
    if (slot == &DeliverQueuedPlayerMessages)
        slot = &DeliverDisplayListChange; // the display list's own clean-up, which runs next, clears it
}

// After the display list's registration (order 1), so its delivery is wrapped, not lost.
RegisterRuntimeInitializeAndCleanup s_PlayerMessageDeliveryRegistration(&InstallPlayerMessageDelivery, &RemovePlayerMessageDelivery, 2);

float TreeWindTimeFromTimeManager()
{
    TimeManager* time = GetTimeManager();
    return time != nullptr ? static_cast<float>(time->GetCurTime()) : 0.0f;
}

// The object release deletes the time manager: nothing may read it after.
void ReleaseTimeManagerClocks()
{
    SetDelayedCallClock(nullptr);
    SetTreeWindTimeSource(nullptr);
}

void InstallTimeManagerClocks()
{
    TimeManager* time = GetTimeManager();
    // Without a time manager neither clock is installed, and no release hook is needed.
    if (time == nullptr)
        return;
    SetDelayedCallClock(time);
    SetTreeWindTimeSource(&TreeWindTimeFromTimeManager);
    if (!g_ClockReleaseHookAdded)
    {
        g_ClockReleaseHookAdded = true;
        EngineCallbackLists::Get().beforeReleaseAllObjects.Register(&ReleaseTimeManagerClocks);
    }
}

void SetUpScreenFromPlayerSettings()
{
    ScreenManagerIPhone* screen = InitScreenManager();
    const PlayerSettings* settings = GetPlayerSettingsIfExists();
    if (screen == nullptr || settings == nullptr)
        return;
    screen->InitOrientationsFromPlayerSettings();
    const int orientation = settings->m_DefaultScreenOrientation;
    if (orientation == 4)
        screen->RequestOrientation(5);
    else
        screen->RequestDefaultOrientation(orientation);
}
} // namespace PlayerEngineEntryPointsDetail

void DeliverQueuedPlayerMessages()
{
    using namespace PlayerEngineEntryPointsDetail;
    DeliverDisplayListChange();
    // Taken and cleared before the broadcast, so a message queued by a script while it handles
    // this one is kept for the next frame and not wiped.
    const int queued = g_QueuedPauseMessage;
    g_QueuedPauseMessage = kNoQueuedMessage;
    if (queued != kNoQueuedMessage)
        BroadcastPause(queued == 1);
}

void PlayerFatalExit(const char* message)
{
    std::printf("   %s\n", message);
    // A start-up step fails while the engine's own threads (the loading thread, job workers, the
    // audio mixer, the display's initialisation) still run: static destructors run under them
    // would free what they use. The output goes out and the process ends with status 1 without
    // them.
    std::fflush(nullptr);
    std::_Exit(1);
}

PlayerEngineEntryPoints& GetPlayerEngineEntryPoints()
{
    return PlayerEngineEntryPointsDetail::g_Player;
}

void RequestKeyboardShow()
{
    PlayerEngineEntryPointsDetail::g_KeyboardRequested = true;
}

bool IsEngineCleanedUp()
{
    return PlayerEngineEntryPointsDetail::g_CleanedUp;
}

// The stored arguments and the hook flag keep their values, since the hook itself stays
// registered.
void ResetPlayerEngineEntryPointsState()
{
    using namespace PlayerEngineEntryPointsDetail;
    g_PauseBroadcastSuppressed = false;
    g_InputResetDone = false;
    g_QueuedPauseMessage = kNoQueuedMessage;
    g_KeyboardRequested = false;
    g_CleanedUp = false;
}

// Passes scripts an array of native display pointers, one per display in list order.
void SendDisplayListToScripts()
{
    ScriptingMethodPtr method = GetCoreScriptingClasses().recreateDisplayList;
    ScriptingClassPtr intPtr = GetCommonScriptingClasses().intPtr;
    if (method == nullptr || intPtr == nullptr)
        return; // no scripts: nobody to tell
    const uint32_t count = GetDisplayListCount();
    mr::ArrayObject* array = mirrak_array_new(intPtr, count);
    if (array == nullptr)
        return;
    void** elements = reinterpret_cast<void**>(array->Elements());
    for (uint32_t i = 0; i < count; ++i)
    {
        const DisplayListEntry* entry = GetDisplay(static_cast<int>(i));
        // A missing entry becomes null at its own index, so the positions after it still match the
        // display list.
        elements[i] = entry != nullptr ? entry->display : nullptr;
    }
    ScriptingObjectPtr argument = array;
    Scripting::InvokeStatic(method, &argument, 1);
}

void PlayerEngineEntryPoints::InitStartupTime()
{
    GetTimeSinceStartup();
}

void PlayerEngineEntryPoints::InitRuntime(int argc, char** argv)
{
    using namespace PlayerEngineEntryPointsDetail;
    // The pointers are stored, not copied: the argument array must stay valid until
    // InitEngineNoGraphics has used it.
    g_Argc = argc;
    g_Argv = argv;
    // Lets frames run, and a later clean-up do its work, when the engine is started again in the
    // same process.
    g_CleanedUp = false;
    InitializeBootConfig(GetBundlePath(), argc, argv);
    ParseCommandLine(argc, argv);
    ParseGfxThreadingOptions();
    InitializeRuntime();
}

void PlayerEngineEntryPoints::InitEngineNoGraphics(const char* bundlePath)
{
    using namespace PlayerEngineEntryPointsDetail;
    // A bundle at /App gives /App/Data for the engine and /App/Data/Managed for the script
    // runtime; a null path counts as an empty one.
    const core::string data = AppendPathName(bundlePath != nullptr ? bundlePath : "", "Data");
    const core::string managed = AppendPathName(data, "Managed");
    // The script runtime has to be up before the engine is initialised; failure at either step
    // ends the process.
    if (!Scripting::InitializeRuntime(managed.c_str(), managed.c_str(), g_Argc, g_Argv))
        PlayerFatalExit("MIRRAK intialization failed");

    MountAssetCatalogFileSystem(GetFileSystem());

    if (!PlayerInitEngineNoGraphics(data.c_str(), bundlePath != nullptr ? bundlePath : ""))
        PlayerFatalExit("engine intialization failed");
    SetUpScreenFromPlayerSettings();
}

void PlayerEngineEntryPoints::InitEngineGraphics()
{
    if (InitializeGfxDevice() == nullptr)
        PlayerFatalExit("gfx device intialization failed");
    if (ScreenManager* screen = GetScreenManager())
        screen->GetLowerResBlitTexture();
    if (!PlayerInitEngineGraphics())
        PlayerFatalExit("gfx intialization failed");
    PlayerEngineEntryPointsDetail::InstallTimeManagerClocks();
    Shell::StartMotionSensors();
    ResetInput();
}

void PlayerEngineEntryPoints::LoadFirstScene()
{
    // Sent before the scene loads, so that its scripts start with the display list already in
    // place.
    SendDisplayListToScripts();
    PlayerLoadFirstScene();
    if (GfxDevice* device = GetGfxDevice())
        device->BeginFrameStats();
}

void PlayerEngineEntryPoints::PlayerLoopStep(bool batchMode)
{
    // The shell may still ask for a frame after a quit or stop; by then the engine's objects are
    // gone.
    if (PlayerEngineEntryPointsDetail::g_CleanedUp)
        return;
    SetBatchMode(batchMode);
    // Batch mode still runs the whole player loop, with rendering switched off.
    SetRenderingEnabled(!batchMode);
    PlayerLoop();
    // The flags are read before the clean-up deletes the input manager.
    InputManager* input = GetInputManagerIfExists();
    const bool quit = input != nullptr && input->GetQuitRequested();
    const bool stop = input != nullptr && input->GetStopRequested();
    // Quit wins when both flags are set. Either way the engine is cleaned up before the shell is
    // told, but quit ends the application while stop only removes the display link that drives
    // frames.
    if (quit)
    {
        CleanupEngine();
        Shell::QuitApplication();
    }
    else if (stop)
    {
        CleanupEngine();
        Shell::DestroyAppDisplayLink();
    }
}

void PlayerEngineEntryPoints::SetPlayerFocus(bool focused)
{
    ::SetPlayerFocus(focused);
}

void PlayerEngineEntryPoints::HandleLowMemory()
{
    PlayerHandleLowMemory();
}

void PlayerEngineEntryPoints::OndrelPause(int pause)
{
    using namespace PlayerEngineEntryPointsDetail;
    WarnUnlessMainThread();
    // After WillPause the message is already queued or delivered, so only the state changes here.
    // The suppression lasts for one call: the next OndrelPause broadcasts again unless another
    // Will call comes first.
    if (!g_PauseBroadcastSuppressed)
        BroadcastPause(pause == 1);
    g_PauseBroadcastSuppressed = false;
    SetPlayerState(pause != 0 ? kPausedState : 0);
    // Preferences are written out on resume as well as on pause.
    PlayerPrefs::Sync();
}

bool PlayerEngineEntryPoints::IsPlayerPaused()
{
    return GetPlayerState() == PlayerEngineEntryPointsDetail::kPausedState;
}

void PlayerEngineEntryPoints::WillPause()
{
    using namespace PlayerEngineEntryPointsDetail;
    WarnUnlessMainThread();
    // Nothing to announce when already paused, and a resume message still waiting is not
    // overwritten.
    if (GetPlayerState() == kPausedState || g_QueuedPauseMessage == 0)
        return;
    g_PauseBroadcastSuppressed = true;
    // Delivered by the next player loop, while the state is still running, so scripts hear of the
    // pause before OndrelPause(1) sets state 2.
    g_QueuedPauseMessage = 1;
}

void PlayerEngineEntryPoints::WillResume()
{
    using namespace PlayerEngineEntryPointsDetail;
    WarnUnlessMainThread();
    // The mirror of WillPause: it acts only while paused and leaves a waiting pause message alone.
    // The queued 0 goes out with the next loop that runs.
    if (GetPlayerState() != kPausedState || g_QueuedPauseMessage == 1)
        return;
    g_PauseBroadcastSuppressed = true;
    g_QueuedPauseMessage = 0;
}

void PlayerEngineEntryPoints::UpdateInputForFrame()
{
    using namespace PlayerEngineEntryPointsDetail;
    // In any state but 0, motion sensors and touches are left untouched.
    if (GetPlayerState() != 0)
        return;
    // Clears input once, on the first running frame; CleanupEngine lowers the flag so that a
    // restarted engine does it again.
    if (!g_InputResetDone)
    {
        ResetInput();
        g_InputResetDone = true;
    }
    Shell::UpdateMotionSensors();
    UpdateTouchesForFrame();
}

void PlayerEngineEntryPoints::DeliverDeferredUIRequests()
{
    using namespace PlayerEngineEntryPointsDetail;
    if (!g_KeyboardRequested)
        return;
    // Lowered before the call, so a request made while the keyboard is being shown survives to the
    // next delivery. Several requests before one delivery show it once.
    g_KeyboardRequested = false;
    Shell::KeyboardShow();
}

int PlayerEngineEntryPoints::GetRenderingAPIPreferences(int maximum, int* out)
{
    // The leading :: selects the free function; without it this method would call itself.
    return ::GetRenderingAPIPreferences(maximum, out);
}

void PlayerEngineEntryPoints::CleanupEngine()
{
    using namespace PlayerEngineEntryPointsDetail;
    // A quit during a frame cleans up, and the termination that follows asks again.
    if (g_CleanedUp)
        return;
    // Raised before the teardown starts, so a call that comes back in from one of the steps below
    // returns at once.
    g_CleanedUp = true;
    // Unmounted first, while the file system it was mounted on still exists; both checks allow a
    // clean-up after a start that never got as far as mounting.
    if (GetAssetCatalogHandler() != nullptr && GetFileSystemPtr() != nullptr)
        UnmountAssetCatalogFileSystem(GetFileSystem());
    PlayerCleanup(true);
    ResetDisplayList();
    DestroyGfxDevice();
    // The runtime set up in InitRuntime goes last, after the player and the graphics device.
    CleanupRuntime();
    // A pause message or suppression left over from this run must not leak into the next one.
    g_QueuedPauseMessage = kNoQueuedMessage;
    g_PauseBroadcastSuppressed = false;
    g_InputResetDone = false;
}
