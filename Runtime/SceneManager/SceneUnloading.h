// The engine's side of a scene replacing the loaded ones: destroying the old scenes' game objects
// (roots first) and tidying the engine once the new scene is in. Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/DynamicArray.h"

class Object;

/// Appends every live game object that is neither persistent nor carries hide flag 4.
void CollectSceneGameObjects(dynamic_array<int32_t>& instanceIDs);
/// Puts hide flag 4 on the hierarchies kept across loads (DontDestroyOnLoad) that lack it, so the
/// unloading below passes them over; returns the objects it marked.
std::vector<Object*> MarkKeptAcrossLoads();
/// Takes the flag off the objects MarkKeptAcrossLoads marked.
void UnmarkKeptAcrossLoads(const std::vector<Object*>& marked);
/// Destroys the scene objects, lets the scene manager drop its loaded scenes, and prints the time
/// it took.
void UnloadSceneObjects();
/// After a load replaced the world: callbacks, render state, log-once set, managed collection,
/// physics refresh, delayed calls and the quality level.
void CleanupAfterSceneLoad();
