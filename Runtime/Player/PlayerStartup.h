// The player's start-up and shutdown around the engine core: the runtime, the engine without and
// with graphics, the first scene, the player state and the quit, pause, focus and low-memory
// notices. Main thread only.
#pragma once

// Once per process: main thread (also for scripting), memory, file system and the runtime
// initialisations not yet run.
void InitializeRuntime();
// Reverses InitializeRuntime; nothing when it did not run.
void CleanupRuntime();
bool IsPlayerRuntimeInitialized();

// With "wait-for-native-debugger" set, prints the attach prompt (there is no dialog on this
// platform) and goes on; once per process.
void WaitForNativeDebugger();
// Start-up without graphics from the data folder; false after printing the reason.
bool PlayerInitEngineNoGraphics(const char* dataFolder, const char* bundlePath);
// The built-in resource path mappings of the persistent manager.
void RegisterDefaultResources(const char* bundlePath);
// Graphics start-up: the engine's graphics part, the device's minimum requirements, the
// graphics-dependent managers; false after printing the reason.
bool PlayerInitEngineGraphics();
// Synchronous first-scene load: the build's first scene ("level0" with "sharedassets0.assets"),
// or the one SetPlayerFirstSceneName chose.
void PlayerLoadFirstScene();
// The scene the first load starts instead of the build's first, by name or path as scripts name
// scenes; empty (the default) for the build's first. A name the build does not hold is logged at
// the load, which then starts the build's first scene.
void SetPlayerFirstSceneName(const char* name);
const char* GetPlayerFirstSceneName();
// Whether the loaded build settings hold the scene (by name or path); false before they load.
bool PlayerHasScene(const char* name);

// Shuts the player down; false (and the player running again) when a script cancelled the quit
// of an unforced cleanup.
bool PlayerCleanup(bool forced);
bool NotifyPlayerQuit(bool forced);

// 0 running, 1 intermediate (never downgrades a paused player), 2 paused.
void SetPlayerState(int state, bool runPauseCallbacks = true);
namespace PlayerStartupDetail
{
extern int g_PlayerState;
}
// Inline: the audio manager asks every frame.
inline int GetPlayerState()
{
    return PlayerStartupDetail::g_PlayerState;
}
void SetPlayerFocus(bool focused);
bool GetPlayerFocus();
void PlayerHandleLowMemory();

// Back to the process start (tests).
void ResetPlayerStartupState();
