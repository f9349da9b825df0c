// Process-wide state of the terrain, tree, tilemap and grid units: the script messages they may
// send and the block pools of terrain quad-tree renderers and local tree winds. Main thread.
#pragma once

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Utilities/MemoryPool.h"

extern MessageIdentifier kOnTerrainChanged;
extern MessageIdentifier kOnTilemapChanged;
extern MessageIdentifier kOnTilemapTilePreChange;
extern MessageIdentifier kOnTilemapTileChanged;
extern MessageIdentifier kOnGridDimensionsChanged;

// Null outside runtime initialisation and cleanup.
MemoryPool* GetQuadTreeNodeRendererPool();
MemoryPool* GetSpeedTreeLocalWindPool();

// The initialise and cleanup callbacks of the two pools (registered at orders -1 and 1).
void InitializeQuadTreeNodeRendererPool(void*);
void CleanupQuadTreeNodeRendererPool(void*);
void InitializeSpeedTreeLocalWindPool(void*);
void CleanupSpeedTreeLocalWindPool(void*);
