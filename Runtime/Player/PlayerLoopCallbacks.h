// The player loop's phase callback table: one plain function pointer per phase slot, called in
// slot order each frame when set. Modules fill slots from their initialisation hooks; main thread.
#pragma once

using PlayerLoopPhaseFunction = void (*)();

constexpr int kPlayerLoopPhaseSlotCount = 128;
constexpr int kPlayerLoopWindUpdateSlot = 58;
constexpr int kPlayerLoopGameCenterSlot = 110;

struct PlayerLoopCallbacks
{
    PlayerLoopPhaseFunction phases[kPlayerLoopPhaseSlotCount] = {};
};

// The process-wide table (static storage, all slots null at start).
PlayerLoopCallbacks& GetPlayerLoopCallbacks();
