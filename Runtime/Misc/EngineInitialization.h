// Bringing the engine core up and down around the player's own start-up and shutdown: the core
// before any settings load, the graphics-dependent part once a device exists, and the release of
// every object, manager and core service at shutdown. Main thread only.
#pragma once

// The core services, the class tree, the module lists and the player-loop phases. Always true.
bool InitializeEngine();
// The job system, the class post-initialise pass, built-in resources and the error shader, and
// the graphics hooks. A second call does nothing. Always true.
bool InitializeEngineGraphics();
// Undoes the graphics-dependent part; nothing when it is not initialised. Always true.
bool CleanupEngineGraphics();
// Releases every object and the core services; steps whose owner is absent skip themselves.
void ReleaseEngine();
// Destroys the scene roots, notifies the script components, then deletes every object with the
// managers last and the player settings after every other manager.
void ReleaseAllObjects();
// Whether InitializeEngineGraphics ran and CleanupEngineGraphics did not yet.
bool IsEngineGraphicsInitialized();

// The modules register their hooks once into the core lists (which live until the runtime
// cleans up): the runtime initialisations not yet run follow, then the after-registration list
// with the lists themselves.
struct CoreCallbackLists;
void EnsureModulesRegistered(CoreCallbackLists& core);
