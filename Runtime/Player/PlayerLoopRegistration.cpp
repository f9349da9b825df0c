// The player's own phase callbacks and RegisterPlayerLoopCallbacks, which puts them into their
// slots. A subsystem that owns one of the player's rows adds its function to the row table
// below, in slot order.
#include "Runtime/Player/PlayerLoop.h"

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/RendererTransformHandlers.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/PerCameraRenderDataMap.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/SortingGroupRegistry.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/IParticleSystem.h"
#include "Runtime/Interfaces/ITimeUpdateGate.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Player/EndOfFrameCallbacks.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Shaders/ProceduralMaterialSystem.h"
#include "Runtime/SceneManager/PreloadManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/CommandLine.h"
#include "PlatformDependent/iPhonePlayer/NativeMessages.h"

namespace PlayerLoopRegistrationDetail
{
// Manager table slots whose per-frame hook the loop runs while the world plays.
constexpr int kNetworkManagerIndex = 13;
constexpr int kMasterServerInterfaceIndex = 14;
// The argument "DoSendMouseEvents" is called with from the frame.
constexpr int kMouseEventsFromFrame = 1;
constexpr int kUploadStopTextureNone = 0;

// Shared by the startup, fixed-step, update and end-of-frame phases, which differ only in the mask
// they pass. Without a manager nothing runs.
void RunDelayedCalls(int32_t mask)
{
    if (DelayedCallManager* manager = GetDelayedCallManager())
        manager->Update(mask);
}

// Looks the manager up by table index on each call, so an empty index is simply skipped for that
// frame.
void RunManagerFrameHook(int index)
{
    if (GameManager* manager = GetGameManagerIfExists(index))
        manager->FrameUpdateHook();
}

void InvokeStaticMethod(ScriptingMethodPtr method)
{
    Scripting::InvokeStatic(method);
}

// Fills slots 7, 14 and 37: they count as set but do nothing. Slot 37 is in the fixed range, so it
// is called once per step.
void EmptyPhase()
{
}

// The text-field flag as the frame found it after the loop, for the reset at the frame's end.
bool g_TextFieldInputAtFrameStart = false;

void ScreenManagerUpdatePhase()
{
    if (IsBatchMode())
        return;
    ScreenManager* screen = GetScreenManager();
    if (screen == nullptr)
        return;
    // Applied before the size is read below, so the cursor test does not use a size read ahead of
    // the change.
    screen->ApplyRequestedResolution();
    // Stays false without an input manager: the screen manager is then told that the cursor is
    // outside.
    bool inside = false;
    if (InputManager* input = GetInputManagerIfExists())
    {
        const Vector2f& mouse = input->GetMousePosition();
        // Zero is inside and the size itself is outside: at width 1920, x = 0 and x = 1919.5 pass,
        // x = -0.5 and x = 1920 fail. Both axes must pass.
        inside = mouse.x >= 0.0f && mouse.y >= 0.0f && mouse.x < static_cast<float>(screen->GetWidth()) &&
                 mouse.y < static_cast<float>(screen->GetHeight());
    }
    screen->SetCursorInsideWindow(inside);
}

void InputProcessingPhase()
{
    // Uses the flag captured at the frame's start, so if play begins in mid-frame the axes wait
    // for the next frame.
    if (!IsWorldPlayingThisFrame())
        return;
    if (InputManager* input = GetInputManagerIfExists())
        input->UpdateAxes();
}

// Only records the flag, at phase 54; InputResetPhase compares against it at phase 109. A missing
// input manager records false instead of keeping last frame's value.
void InputPreviousFramePhase()
{
    InputManager* input = GetInputManagerIfExists();
    g_TextFieldInputAtFrameStart = input != nullptr && input->GetTextFieldInput();
}

void ScreenManagerEndPhase()
{
    if (ScreenManager* screen = GetScreenManager())
        screen->EndFrame();
}

// Phase 105 comes after the script updates (42, 61, 74), which still need the frame's input, and
// before the end-of-frame callbacks (106), which find it cleared.
void InputClearPhase()
{
    if (InputManager* input = GetInputManagerIfExists())
        input->ClearFrameState();
}

// Runs after the end-of-frame callbacks, so GUI events still queued by then, including those a
// callback added, do not carry over into the next frame.
void InputFlushPhase()
{
    if (GUIEventManager* queue = GetGUIEventManager())
        queue->Clear();
}

// A text field that took the keyboard during this frame starts from a clean input state.
void InputResetPhase()
{
    InputManager* input = GetInputManagerIfExists();
    // Acts only on a change from off to on between phases 54 and 109. A flag already on at phase
    // 54 causes no reset, so typing in a field that stays focused is not interrupted.
    if (input != nullptr && input->GetTextFieldInput() && !g_TextFieldInputAtFrameStart)
        input->ResetInputState();
}

void TimeUpdatePhase()
{
    // The first step of a frame: motion vectors measure against last frame's matrices.
    RenderManager& cameras = GetRenderManager();
    // Renderer transforms and cameras advance under one test, in the same frame, so that their
    // histories stay in step. This stands before the gate below: a frame whose time update is
    // refused still advances them.
    if (cameras.AnyCameraNeedsMotionVectors())
    {
        if (RendererTransformHandlers* handlers = GetRendererTransformHandlers())
            handlers->AdvanceTransformFrame();
        cameras.AdvanceMotionVectorFrame();
    }
    if (ITimeUpdateGate* gate = GetTimeUpdateGateInterface())
    {
        // Time stands still only if the gate refuses and its fallback is 0 as well; a refusal with
        // a nonzero fallback still updates. The return does not cancel the fixed steps, which
        // PlayerLoop requests from the time manager itself.
        if (!gate->AllowsTimeUpdate() && gate->GetFallbackTimeUpdate() == 0)
            return;
    }
    if (TimeManager* time = GetTimeManagerIfExists())
        time->Update();
}

// Both limits are read from the quality settings on each call, so a changed setting applies from
// the next slice.
void AsyncUploadPhase()
{
    if (GfxDevice* device = GetGfxDevice())
        device->AsyncResourceUpload(
            GetQualitySettingsAsyncUploadTimeSlice(), GetQualitySettingsAsyncUploadBufferSize(), kUploadStopTextureNone);
}

// Runs at phase 20, ahead of the script updates, so what a load operation finishes here is in
// place before they run in the same frame.
void SceneLoadingPhase()
{
    PreloadManager::GetInstance().UpdatePreloading();
}

void MainThreadJobsPhase()
{
    if (BackgroundJobQueue* queue = GetBackgroundJobQueue())
        queue->ExecuteMainThreadJobs();
}

// With this engine's devices the frame is always ready, so the next two do nothing.
void PendingPresentPhase()
{
    if (IsBatchMode())
        return;
    GfxDevice* device = GetGfxDevice();
    // The pending flag keeps a frame from being presented twice: PlayerRender sets it and
    // PresentFrame clears it after presenting through the device.
    if (device != nullptr && !device->QueryFrameReady() && IsFramePending())
        PresentFrame();
}

// Counterpart of LateFrameStatisticsPhase. The two ask the same question and act on opposite
// answers, so while the answer holds steady the statistics are reset once per frame: here at phase
// 17 if not ready, at phase 114 if ready.
void EarlyFrameStatisticsPhase()
{
    GfxDevice* device = GetGfxDevice();
    if (device != nullptr && !device->QueryFrameReady())
        device->ResetFrameStats();
}

void RenderTextureAgeingPhase()
{
    // Temporaries unused for 15 frames go.
    GetRenderBufferManager().GarbageCollect(15);
    CallPlayerLoopSubSlot(kPlayerLoopSubSlotFontTextures);
}

// Has no play test: calls with this mask run whether or not the world plays, unlike the fixed-rate
// ones.
void StartupDelayedCallsPhase()
{
    RunDelayedCalls(DelayedCallManager::kRunStartupFrame);
}

// Called once per fixed step, so several times in one frame or not at all. Outside play the steps
// are still taken, but the scripts get no fixed update.
void FixedBehaviourUpdatePhase()
{
    if (!IsWorldPlayingThisFrame())
        return;
    if (FixedBehaviourManager* manager = GetFixedBehaviourManager())
        manager->Update();
}

// Within a step this follows the scripts' fixed update (42) and the physics slots (46, 47), so a
// delayed call resumes after that step's simulation.
void FixedDelayedCallsPhase()
{
    if (IsWorldPlayingThisFrame())
        RunDelayedCalls(DelayedCallManager::kRunFixedFrameRate);
}

// Slot 49 is in the fixed range: managed tasks run once per fixed step, playing or not, and a
// frame with no due step runs none.
void SynchronizationContextPhase()
{
    InvokeStaticMethod(GetCoreScriptingClasses().executeTasks);
}

void MouseEventsPhase()
{
    if (!IsWorldPlayingThisFrame())
        return;
    BuildSettings* buildSettings = GetBuildSettingsIfExists();
    // Missing build settings count as a build that does not use mouse events, which spares the
    // managed call each frame.
    if (buildSettings == nullptr || !buildSettings->GetUsesOnMouseEvents())
        return;
    // The argument is passed by address, so its value needs a local variable that lives until the
    // call returns.
    int32_t from = kMouseEventsFromFrame;
    const ScriptingObjectPtr arguments[] = {&from};
    Scripting::InvokeStatic(GetCoreScriptingClasses().doSendMouseEvents, arguments, 1);
}

} // namespace PlayerLoopRegistrationDetail

// Declared at global scope in PlayerLoop.h, so the detail namespace closes before it and reopens
// after it.
void SendMouseMovedToScripts()
{
    if (ScriptingMethodPtr method = GetCoreScriptingClasses().setMouseMoved)
        Scripting::InvokeStatic(method);
}

namespace PlayerLoopRegistrationDetail
{
// Not tied to play, unlike the fixed update; the manager is called each frame.
void BehaviourUpdatePhase()
{
    if (BehaviourManager* manager = GetBehaviourManager())
        manager->Update();
}

// Fills two slots with the same mask: phase 62 after the scripts' update and phase 78 after their
// late update. Work done between the two thus gets a second pass in the same frame.
void DelayedCallsPhase()
{
    RunDelayedCalls(DelayedCallManager::kRunDynamicFrameRate);
}

// Play is tested at each call, not at registration, so the slot stays filled and the hook follows
// play starting and stopping.
void NetworkManagerPhase()
{
    if (IsWorldPlayingThisFrame())
        RunManagerFrameHook(kNetworkManagerIndex);
}

void MasterServerPhase()
{
    if (IsWorldPlayingThisFrame())
        RunManagerFrameHook(kMasterServerInterfaceIndex);
}

void LateBehaviourUpdatePhase()
{
    if (LateBehaviourManager* manager = GetLateBehaviourManager())
        manager->Update();
}

// The order is 7, 11, 9, 10, not numeric. The managed handlers come last, after the native ones
// have done their work, and still before the transform dispatch of phase 76, so transforms they
// move are dispatched in this frame.
void BeforeRenderPhase()
{
    CallPlayerLoopSubSlot(kPlayerLoopSubSlot7);
    CallPlayerLoopSubSlot(kPlayerLoopSubSlot11);
    CallPlayerLoopSubSlot(kPlayerLoopSubSlot9);
    CallPlayerLoopSubSlot(kPlayerLoopSubSlotOnBeforeRender);
}

// Both steps share one slot, so no other phase can come between them; an unset one is skipped
// without holding back the other.
void CanvasStepsPhase()
{
    CallPlayerLoopSubSlot(kPlayerLoopSubSlotCanvasStep1);
    CallPlayerLoopSubSlot(kPlayerLoopSubSlotCanvasStep2);
}

// Between two frames' rendering: the renderers no camera saw in the last frame hear that they
// became invisible.
void RendererVisibilityPhase()
{
    // With rendering off RenderPhase draws nothing. Without this test, renderers would count as
    // unseen merely because no camera ran.
    if (!IsRenderingEnabled())
        return;
    if (RendererScene* scene = GetRendererScene())
        scene->EndFrameVisibility();
}

// After the frame rendered: the renderers that lived for this frame go.
void IntermediateRenderersPhase()
{
    // Has to follow the render phase (97), which still draws these renderers. There is no
    // rendering test, so they also go in a frame that drew nothing and do not pile up.
    if (RendererScene* scene = GetRendererScene())
        scene->ClearIntermediateRenderers();
}

// The renderers' per-frame update (particle jobs first), then sorting groups.
void RendererSceneUpdatePhase()
{
    UpdateAllRenderers();
    if (SortingGroupRegistry* sortingGroups = GetSortingGroupRegistry())
        sortingGroups->Update();
}

void ProceduralMaterialsPhase()
{
    if (IProceduralMaterialSystem* system = GetProceduralMaterialSystem())
        system->Update(false);
}

// In batch mode no camera renders, so nothing else empties the cameras' intermediate renderers.
void ReleaseCameraDataPhase()
{
    // Singles out the frames in which RenderPhase skips its work although the rendering flag is
    // on.
    if (IsRenderingEnabled() && IsBatchMode())
    {
        if (PerCameraRenderDataMap* perCamera = GetPerCameraRenderDataMap())
            perCamera->ClearAll();
    }
}

// Mode 2 is called before mode 1, against the numbering; swapping the lines changes the order of
// the canvas updates.
void CanvasUpdateModesPhase()
{
    CallPlayerLoopSubSlot(kPlayerLoopSubSlotCanvasUpdateMode2);
    CallPlayerLoopSubSlot(kPlayerLoopSubSlotCanvasUpdateMode1);
}

// Passing false draws the frame but leaves it open. PresentFrameChecked ends and presents it at
// phase 101, so the end-of-frame delayed calls at phase 99 run with the image drawn but not yet
// presented.
void RenderPhase()
{
    if (IsRenderingEnabled() && !IsBatchMode())
        PlayerRender(false);
}

void EndOfFrameDelayedCallsPhase()
{
    if (!IsRenderingEnabled())
        return;
    // These calls come before S8, so S8 sees what they changed.
    RunDelayedCalls(DelayedCallManager::kEndOfFrame);
    CallPlayerLoopSubSlot(kPlayerLoopSubSlot8);
}

void AfterPresentPhase()
{
    if (!IsRenderingEnabled())
        return;
    // S0 sits in the phase table at index 114, just past the range the frame walks (0 to 113), so
    // it has to be called by hand here. CallPlayerLoopSubSlot would read the other table.
    if (PlayerLoopPhaseFunction function = GetPlayerLoopCallbacks().phases[kPlayerLoopSubSlot0])
        function();
}

// Comes after the end-of-frame callbacks (106), so memory released by their deferred deletions is
// already back when the allocators do their upkeep.
void AllocatorMaintenancePhase()
{
    GetMemoryManager().FrameMaintenance(false);
}

// The last phase of the frame, so the statistics stay readable through the present and the log
// delivery before they are reset.
void LateFrameStatisticsPhase()
{
    GfxDevice* device = GetGfxDevice();
    if (device != nullptr && device->QueryFrameReady())
        device->ResetFrameStats();
}

// Sub-slots hold plain native function pointers, so this wraps the managed method in one. The
// method is read from the class table at each call.
void InvokeOnBeforeRender()
{
    InvokeStaticMethod(GetCoreScriptingClasses().invokeOnBeforeRender);
}

// Phase 90 lies before the render phase (97), so what the receivers change can show in the same
// frame.
void PluginMessagesPhase()
{
    DeliverNativeMessages(GetNativeMessageQueue());
}

// Each row names its slot, so the order of rows is for the reader and does not affect the calls.
struct PlayerLoopRow
{
    // Used directly as the array index, which is the phase number less one: phase 97 is slot 96.
    PlayerLoopSlot slot;
    PlayerLoopPhaseFunction function;
};

// The player's rows, in slot order. Rows owned by the engine's entry points (31) are added by
// that subsystem; the custom render textures' row (86) stays empty until that part exists. Row
// 108 is the shaders' per-frame flush of their deferred repairs.
const PlayerLoopRow kPlayerLoopRows[] = {
    {kPlayerLoopTimeUpdateSlot, &TimeUpdatePhase},
    {kPlayerLoopAsyncUploadSlot, &AsyncUploadPhase},
    {kPlayerLoopEarlyEmptySlot, &EmptyPhase},
    {kPlayerLoopMainThreadJobsSlot, &MainThreadJobsPhase},
    {kPlayerLoopScreenManagerUpdateSlot, &ScreenManagerUpdatePhase},
    {kPlayerLoopBeforeInputEmptySlot, &EmptyPhase},
    {kPlayerLoopPendingPresentSlot, &PendingPresentPhase},
    {kPlayerLoopEarlyFrameStatisticsSlot, &EarlyFrameStatisticsPhase},
    {kPlayerLoopSceneLoadingSlot, &SceneLoadingPhase},
    {kPlayerLoopRendererBookkeepingSlot, &RendererVisibilityPhase},
    {kPlayerLoopRenderTextureAgeingSlot, &RenderTextureAgeingPhase},
    {kPlayerLoopInputProcessingSlot, &InputProcessingPhase},
    {kPlayerLoopStartupDelayedCallsSlot, &StartupDelayedCallsPhase},
    {kPlayerLoopFixedEmptySlot, &EmptyPhase},
    {kPlayerLoopFixedBehaviourUpdateSlot, &FixedBehaviourUpdatePhase},
    {kPlayerLoopFixedDelayedCallsSlot, &FixedDelayedCallsPhase},
    {kPlayerLoopSynchronizationContextSlot, &SynchronizationContextPhase},
    {kPlayerLoopInputPreviousFrameSlot, &InputPreviousFramePhase},
    {kPlayerLoopMouseEventsSlot, &MouseEventsPhase},
    {kPlayerLoopBehaviourUpdateSlot, &BehaviourUpdatePhase},
    {kPlayerLoopDelayedCallsSlot, &DelayedCallsPhase},
    {kPlayerLoopNetworkManagerSlot, &NetworkManagerPhase},
    {kPlayerLoopMasterServerSlot, &MasterServerPhase},
    {kPlayerLoopLateBehaviourUpdateSlot, &LateBehaviourUpdatePhase},
    {kPlayerLoopBeforeRenderSlot, &BeforeRenderPhase},
    {kPlayerLoopLateDelayedCallsSlot, &DelayedCallsPhase},
    {kPlayerLoopCanvasStepsSlot, &CanvasStepsPhase},
    {kPlayerLoopProceduralMaterialsSlot, &ProceduralMaterialsPhase},
    {kPlayerLoopRendererSceneUpdateSlot, &RendererSceneUpdatePhase},
    {kPlayerLoopPluginMessagesSlot, &PluginMessagesPhase},
    {kPlayerLoopCanvasUpdateModesSlot, &CanvasUpdateModesPhase},
    {kPlayerLoopRenderSlot, &RenderPhase},
    {kPlayerLoopReleaseCameraDataSlot, &ReleaseCameraDataPhase},
    {kPlayerLoopEndOfFrameDelayedCallsSlot, &EndOfFrameDelayedCallsPhase},
    {kPlayerLoopPresentSlot, &PresentFrameChecked},
    {kPlayerLoopRendererSceneEndSlot, &IntermediateRenderersPhase},
    {kPlayerLoopAfterPresentSlot, &AfterPresentPhase},
    {kPlayerLoopScreenManagerEndSlot, &ScreenManagerEndPhase},
    {kPlayerLoopInputClearSlot, &InputClearPhase},
    {kPlayerLoopEndOfFrameCallbacksSlot, &RunEndOfFrameCallbacks},
    {kPlayerLoopInputFlushSlot, &InputFlushPhase},
    {kPlayerLoopShaderFlushSlot, &Shader::ProcessDeferredShaderUpdates},
    {kPlayerLoopInputResetSlot, &InputResetPhase},
    {kPlayerLoopAllocatorMaintenanceSlot, &AllocatorMaintenancePhase},
    {kPlayerLoopLateFrameStatisticsSlot, &LateFrameStatisticsPhase},
};
} // namespace PlayerLoopRegistrationDetail

// Has to run before the first frame that needs these phases. It writes only the slots named in the
// rows and leaves the others alone, so modules can fill theirs before or after. A second call
// writes the same pointers again and adds no duplicates.
void RegisterPlayerLoopCallbacks()
{
    using namespace PlayerLoopRegistrationDetail;
    PlayerLoopCallbacks& table = GetPlayerLoopCallbacks();
    // A slot holds one pointer: if two rows named the same slot, the later one would win. One
    // function may fill several slots, as EmptyPhase does.
    for (const PlayerLoopRow& row : kPlayerLoopRows)
        table.phases[row.slot] = row.function;
    // S10 is no phase and lives in a separate array, so the rows cannot carry it.
    // BeforeRenderPhase calls it.
    table.subSlots[kPlayerLoopSubSlotOnBeforeRender] = &InvokeOnBeforeRender;
}
