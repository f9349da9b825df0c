// The player loop's callback table: one plain function pointer per phase slot, called in slot
// order each frame when set, and the sub-slots that the player's own callbacks call from inside
// their phase. Modules fill their slots when they register (or when their manager object comes
// into existence) and may clear them again. Main thread only; nothing is locked.
#pragma once

using PlayerLoopPhaseFunction = void (*)();
// Sub-slots that take an argument: the display index, or 1 before and 0 after a present.
using PlayerLoopIntFunction = void (*)(int argument);

// Slot n - 1 holds phase n of the frame. Slots 0 to 113 are the frame's phases; slot 114 is
// sub-slot S0 (called from phase 103) and slot 115 is never called.
constexpr int kPlayerLoopPhaseSlotCount = 116;
constexpr int kPlayerLoopCalledSlotCount = 114;
// Phases 1 to 37 run once, 38 to 51 once per fixed step, 52 to 114 once.
constexpr int kPlayerLoopFirstFixedSlot = 37;
constexpr int kPlayerLoopFirstAfterFixedSlot = 51;

// Every phase by slot (phase number - 1), named after its owner's work.
enum PlayerLoopSlot : int
{
    kPlayerLoopTimeUpdateSlot = 0,             // 1: time-update gate, then the time manager's frame
    kPlayerLoopAsyncUploadSlot = 1,            // 2: one slice of asynchronous uploads
    kPlayerLoopUnassigned3Slot = 2,            // 3: no module of this engine fills it
    kPlayerLoopUnassigned4Slot = 3,            // 4: no module of this engine fills it
    kPlayerLoopUnassigned5Slot = 4,            // 5: no module of this engine fills it
    kPlayerLoopUnassigned6Slot = 5,            // 6: no module of this engine fills it
    kPlayerLoopUnassigned7Slot = 6,            // 7: no module of this engine fills it
    kPlayerLoopEarlyEmptySlot = 7,             // 8: the player's, empty
    kPlayerLoopOnlineServicesSlot = 8,         // 9: online services client
    kPlayerLoopCloudWebServicesSlot = 9,       // 10: cloud web-services manager
    kPlayerLoopWebRequestSlot = 10,            // 11: web-request manager
    kPlayerLoopMainThreadJobsSlot = 11,        // 12: callbacks queued by job workers
    kPlayerLoopScreenManagerUpdateSlot = 12,   // 13: screen manager update (input)
    kPlayerLoopUnassigned14Slot = 13,          // 14: no module of this engine fills it
    kPlayerLoopBeforeInputEmptySlot = 14,      // 15: the player's, empty
    kPlayerLoopPendingPresentSlot = 15,        // 16: present a frame the device left pending
    kPlayerLoopEarlyFrameStatisticsSlot = 16,  // 17: reset frame statistics when not presented
    kPlayerLoopUnassigned18Slot = 17,          // 18: no module of this engine fills it
    kPlayerLoopUnassigned19Slot = 18,          // 19: no module of this engine fills it
    kPlayerLoopSceneLoadingSlot = 19,          // 20: main-thread step of load operations
    kPlayerLoopRendererBookkeepingSlot = 20,   // 21: renderer scene bookkeeping
    kPlayerLoopRenderTextureAgeingSlot = 21,   // 22: temporary render textures, then S12
    kPlayerLoopUnassigned23Slot = 22,          // 23: no module of this engine fills it
    kPlayerLoopCanvasUpdateSlot = 23,          // 24: canvas manager
    kPlayerLoopInputProcessingSlot = 24,       // 25: input manager's frame (input)
    kPlayerLoopUnassigned26Slot = 25,          // 26: no module of this engine fills it
    kPlayerLoopUnassigned27Slot = 26,          // 27: no module of this engine fills it
    kPlayerLoopUnassigned28Slot = 27,          // 28: no module of this engine fills it
    kPlayerLoopStartupDelayedCallsSlot = 28,   // 29: delayed calls, mode 4
    kPlayerLoopUnassigned30Slot = 29,          // 30: no module of this engine fills it
    kPlayerLoopPlayerMessagesSlot = 30,        // 31: queued display, pause and resume messages
    kPlayerLoopUnassigned32Slot = 31,          // 32: no module of this engine fills it
    kPlayerLoopPlayablesPrepareSlot = 32,      // 33
    kPlayerLoopPhysicsPreStepSlot = 33,        // 34
    kPlayerLoopUnassigned35Slot = 34,          // 35: no module of this engine fills it
    kPlayerLoopSpriteAtlasSlot = 35,           // 36
    kPlayerLoopUnassigned37Slot = 36,          // 37: no module of this engine fills it
    kPlayerLoopFixedEmptySlot = 37,            // 38: the player's, empty
    kPlayerLoopUnassigned39Slot = 38,          // 39: no module of this engine fills it
    kPlayerLoopPlayablesFixedPrepareSlot = 39, // 40
    kPlayerLoopAudioFixedUpdateSlot = 40,      // 41
    kPlayerLoopFixedBehaviourUpdateSlot = 41,  // 42: scripts' fixed update
    kPlayerLoopPlayablesStage0Slot = 42,       // 43
    kPlayerLoopAnimationFixedUpdateSlot = 43,  // 44
    kPlayerLoopUnassigned45Slot = 44,          // 45: no module of this engine fills it
    kPlayerLoopPhysicsSimulationSlot = 45,     // 46
    kPlayerLoopPhysics2DSimulationSlot = 46,   // 47
    kPlayerLoopPlayablesStage1Slot = 47,       // 48
    kPlayerLoopFixedDelayedCallsSlot = 48,     // 49: delayed calls, mode 1
    kPlayerLoopSynchronizationContextSlot = 49, // 50: managed tasks
    kPlayerLoopUnassigned51Slot = 50,          // 51: no module of this engine fills it
    kPlayerLoopPhysicsPostStepSlot = 51,       // 52
    kPlayerLoopPhysics2DPostStepSlot = 52,     // 53
    kPlayerLoopInputPreviousFrameSlot = 53,    // 54: input manager's previous-frame flag (input)
    kPlayerLoopIMGUIUpdateSlot = 54,           // 55
    kPlayerLoopUnassigned56Slot = 55,          // 56: no module of this engine fills it
    kPlayerLoopMouseEventsSlot = 56,           // 57: managed mouse events
    kPlayerLoopUnassigned58Slot = 57,          // 58: no module of this engine fills it
    kPlayerLoopWindUpdateSlot = 58,            // 59: trees' local wind
    kPlayerLoopUnassigned60Slot = 59,          // 60: no module of this engine fills it
    kPlayerLoopBehaviourUpdateSlot = 60,       // 61: scripts' update
    kPlayerLoopDelayedCallsSlot = 61,          // 62: delayed calls, mode 2
    kPlayerLoopPlayablesStage2Slot = 62,       // 63
    kPlayerLoopUnassigned64Slot = 63,          // 64: no module of this engine fills it
    kPlayerLoopPlayablesStage3Slot = 64,       // 65
    kPlayerLoopAnimationUpdateSlot = 65,       // 66
    kPlayerLoopPlayablesStage4Slot = 66,       // 67
    kPlayerLoopPlayablesEndUpdateSlot = 67,    // 68
    kPlayerLoopNetworkManagerSlot = 68,        // 69: manager at table index 13
    kPlayerLoopMasterServerSlot = 69,          // 70: manager at table index 14
    kPlayerLoopOnlineServicesLateSlot = 70,    // 71
    kPlayerLoopDeviceFrameQuerySlot = 71,      // 72
    kPlayerLoopParticlesUpdateSlot = 72,       // 73
    kPlayerLoopLateBehaviourUpdateSlot = 73,   // 74: scripts' late update
    kPlayerLoopBeforeRenderSlot = 74,          // 75: S7, S11, S9, S10
    kPlayerLoopRectTransformSlot = 75,         // 76: transform change dispatch
    kPlayerLoopPlayablesLateSlot = 76,         // 77
    kPlayerLoopLateDelayedCallsSlot = 77,      // 78: delayed calls, mode 2 again
    kPlayerLoopUnassigned79Slot = 78,          // 79: no module of this engine fills it
    kPlayerLoopCanvasLateUpdateSlot = 79,      // 80
    kPlayerLoopCanvasStepsSlot = 80,           // 81: S1, S2
    kPlayerLoopAudioUpdateSlot = 81,           // 82
    kPlayerLoopUnassigned83Slot = 82,          // 83: no module of this engine fills it
    kPlayerLoopParticlesFinishSlot = 83,       // 84
    kPlayerLoopProceduralMaterialsSlot = 84,   // 85
    kPlayerLoopCustomRenderTexturesSlot = 85,  // 86
    kPlayerLoopRendererSceneUpdateSlot = 86,   // 87: particle hook, then the renderers' update
    kPlayerLoopGlobalIlluminationSlot = 87,    // 88
    kPlayerLoopSkinningSlot = 88,              // 89
    kPlayerLoopPluginMessagesSlot = 89,        // 90: queued native plug-in messages
    kPlayerLoopBehaviourSideUpdateSlot = 90,   // 91
    kPlayerLoopAudioEndOfFrameSlot = 91,       // 92
    kPlayerLoopUnassigned93Slot = 92,          // 93: no module of this engine fills it
    kPlayerLoopPlayablesStage6Slot = 93,       // 94
    kPlayerLoopCanvasUpdateModesSlot = 94,     // 95: S4, S3
    kPlayerLoopUnassigned96Slot = 95,          // 96: no module of this engine fills it
    kPlayerLoopRenderSlot = 96,                // 97: render without presenting
    kPlayerLoopReleaseCameraDataSlot = 97,     // 98: batch mode's per-camera data release
    kPlayerLoopEndOfFrameDelayedCallsSlot = 98, // 99: delayed calls, mode 32, then S8
    kPlayerLoopUnassigned100Slot = 99,         // 100: no module of this engine fills it
    kPlayerLoopPresentSlot = 100,              // 101: present
    kPlayerLoopRendererSceneEndSlot = 101,     // 102
    kPlayerLoopAfterPresentSlot = 102,         // 103: S0
    kPlayerLoopScreenManagerEndSlot = 103,     // 104 (input)
    kPlayerLoopInputClearSlot = 104,           // 105 (input)
    kPlayerLoopEndOfFrameCallbacksSlot = 105,  // 106: queued end-of-frame callbacks
    kPlayerLoopInputFlushSlot = 106,           // 107 (input)
    kPlayerLoopShaderFlushSlot = 107,          // 108
    kPlayerLoopInputResetSlot = 108,           // 109 (input)
    kPlayerLoopUnassigned110Slot = 109,        // 110: no module of this engine fills it
    kPlayerLoopGameCenterSlot = 110,           // 111: social platform's frame hook
    kPlayerLoopAllocatorMaintenanceSlot = 111, // 112: allocators' end of frame
    kPlayerLoopLogDeliverySlot = 112,          // 113: the core's queued log entries
    kPlayerLoopLateFrameStatisticsSlot = 113,  // 114: reset frame statistics after a present
    kPlayerLoopSubSlot0 = 114,                 // S0, called from phase 103
    kPlayerLoopUncalledSlot = 115,             // never called
};

// Sub-slots without arguments, by number (index 0 unused: S0 is kPlayerLoopSubSlot0 of the
// phase table; S5 and S6 take the display index and are in the argument table).
enum PlayerLoopSubSlot : int
{
    kPlayerLoopSubSlotCanvasStep1 = 1,        // S1, phase 81
    kPlayerLoopSubSlotCanvasStep2 = 2,        // S2, phase 81
    kPlayerLoopSubSlotCanvasUpdateMode1 = 3,  // S3, phase 95
    kPlayerLoopSubSlotCanvasUpdateMode2 = 4,  // S4, phase 95
    kPlayerLoopSubSlot7 = 7,                  // S7, phase 75
    kPlayerLoopSubSlot8 = 8,                  // S8, phase 99
    kPlayerLoopSubSlot9 = 9,                  // S9, phase 75
    kPlayerLoopSubSlotOnBeforeRender = 10,    // S10, phase 75: managed "InvokeOnBeforeRender"
    kPlayerLoopSubSlot11 = 11,                // S11, phase 75
    kPlayerLoopSubSlotFontTextures = 12,      // S12, phase 22: font texture update
    kPlayerLoopSubSlotCount = 13,
};

// Sub-slots with an argument.
enum PlayerLoopIntSubSlot : int
{
    kPlayerLoopSubSlotCanvasRender = 0,   // S5: per-display canvas rendering, with the display index
    kPlayerLoopSubSlotGUIRepaint = 1,     // S6: per-display GUI repaint, with the display index
    kPlayerLoopSubSlotPresentHook = 2,    // called with 1 before and 0 after a present
    kPlayerLoopIntSubSlotCount = 3,
};

struct PlayerLoopCallbacks
{
    PlayerLoopPhaseFunction phases[kPlayerLoopPhaseSlotCount] = {};
    PlayerLoopPhaseFunction subSlots[kPlayerLoopSubSlotCount] = {};
    PlayerLoopIntFunction intSubSlots[kPlayerLoopIntSubSlotCount] = {};
};

// The process-wide table (static storage, all slots null at start).
PlayerLoopCallbacks& GetPlayerLoopCallbacks();

// Calls a slot when it is set (read at the moment of the call).
inline void CallPlayerLoopSubSlot(PlayerLoopSubSlot slot)
{
    if (PlayerLoopPhaseFunction function = GetPlayerLoopCallbacks().subSlots[slot])
        function();
}
inline void CallPlayerLoopIntSubSlot(PlayerLoopIntSubSlot slot, int argument)
{
    if (PlayerLoopIntFunction function = GetPlayerLoopCallbacks().intSubSlots[slot])
        function(argument);
}
