/*
 * Defines the message identifiers and owns two block pools, each behind a file-local pointer. The
 * registrations hand the runtime an initialise and a cleanup callback per pool, and these pass
 * their pointer to the shared CreatePool and DestroyPool. The getters return the bare pointer, so
 * callers must not keep it past cleanup.
 */
#include "Runtime/Terrain/TerrainModule.h"

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

// The change-flags parameter is named for scripts; its type record belongs to the terrain class.
MessageIdentifier kOnTerrainChanged("OnTerrainChanged", MessageIdentifier::kSendToScripts, nullptr, "TerrainChangedFlags");
MessageIdentifier kOnTilemapChanged("OnTilemapChanged");
MessageIdentifier kOnTilemapTilePreChange("kOnTilemapTilePreChange");
MessageIdentifier kOnTilemapTileChanged("kOnTilemapTileChanged");
MessageIdentifier kOnGridDimensionsChanged("OnGridDimensionsChanged");

namespace
{
MemoryPool* s_QuadTreeNodeRendererPool = nullptr;
MemoryPool* s_SpeedTreeLocalWindPool = nullptr;

constexpr uint32_t kQuadTreeNodeRendererSize = 320;
constexpr uint32_t kSpeedTreeLocalWindSize = 1904;

// Takes the pointer by reference to fill it in; a second call leaves the existing pool alone, so a
// repeated initialise does not leak one.
void CreatePool(MemoryPool*& pool, const char* name, uint32_t blockSize, uint32_t bubbleSize)
{
    if (!pool)
        pool = ONDREL_NEW(MemoryPool, kMemTerrain)(kMemTerrain, true, name, blockSize, bubbleSize, 16);
}

void DestroyPool(MemoryPool*& pool)
{
    if (!pool)
        return;
    // Release runs while the pool object still exists, and the pointer is nulled last so that a
    // later initialise builds a new pool.
    pool->Release();
    // The label must match the one CreatePool allocated with.
    DeleteObjectWithLabel(pool, kMemTerrain);
    pool = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_QuadTreeNodeRendererPoolRegistration(&InitializeQuadTreeNodeRendererPool, &CleanupQuadTreeNodeRendererPool, -1);
RegisterRuntimeInitializeAndCleanup s_SpeedTreeLocalWindPoolRegistration(&InitializeSpeedTreeLocalWindPool, &CleanupSpeedTreeLocalWindPool, 1);
}

MemoryPool* GetQuadTreeNodeRendererPool() { return s_QuadTreeNodeRendererPool; }
MemoryPool* GetSpeedTreeLocalWindPool() { return s_SpeedTreeLocalWindPool; }

// Bubbles of 3,600 and 38,080 bytes requested (room for ten and twenty blocks); the pool rounds
// them up to whole pages.
void InitializeQuadTreeNodeRendererPool(void*)
{
    CreatePool(s_QuadTreeNodeRendererPool, "QuadTreeNodeRenderer", kQuadTreeNodeRendererSize, 3600);
}

void CleanupQuadTreeNodeRendererPool(void*)
{
    DestroyPool(s_QuadTreeNodeRendererPool);
}

void InitializeSpeedTreeLocalWindPool(void*)
{
    CreatePool(s_SpeedTreeLocalWindPool, "SpeedTreeLocalWind", kSpeedTreeLocalWindSize, 38080);
}

void CleanupSpeedTreeLocalWindPool(void*)
{
    DestroyPool(s_SpeedTreeLocalWindPool);
}
