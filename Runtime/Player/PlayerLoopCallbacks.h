// The player loop's phase callback table: one plain function pointer per phase slot, called in
// slot order each frame when set. Modules fill slots from their initialisation hooks; main thread.
#pragma once

using PlayerLoopPhaseFunction = void (*)();

constexpr int kPlayerLoopPhaseSlotCount = 128;
constexpr int kPlayerLoopWindUpdateSlot = 58;
constexpr int kPlayerLoopGameCenterSlot = 110;
// The transforms' per-frame step, right after the late script update.
constexpr int kPlayerLoopRectTransformSlot = 75;

struct PlayerLoopCallbacks
{
    PlayerLoopPhaseFunction phases[kPlayerLoopPhaseSlotCount] = {};
};

// The process-wide table (static storage, all slots null at start).
PlayerLoopCallbacks& GetPlayerLoopCallbacks();
