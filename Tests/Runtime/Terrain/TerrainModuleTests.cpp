/*
 * Pins two parts of the terrain module: the fixed contents of its message identifiers, and two
 * memory pools with their creation and cleanup functions. The pool test takes each pool through
 * one cycle of create, allocate, give back and, where this test made the pool, clean up.
 */
#include "Runtime/Terrain/TerrainModule.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(TerrainModule, MessagesKeepTheirNamesOptionsAndScriptParameter)
{
    EXPECT_STREQ(kOnTerrainChanged.name, "OnTerrainChanged");
    EXPECT_EQ(kOnTerrainChanged.options, 1);
    EXPECT_STREQ(kOnTerrainChanged.scriptParameterTypeName, "TerrainChangedFlags");
    const MessageIdentifier* plain[] = {&kOnTilemapChanged, &kOnTilemapTilePreChange, &kOnTilemapTileChanged, &kOnGridDimensionsChanged};
    // Two of these strings carry the constant's leading k and two do not. The comparison is exact,
    // so making them uniform breaks the test.
    const char* names[] = {"OnTilemapChanged", "kOnTilemapTilePreChange", "kOnTilemapTileChanged", "OnGridDimensionsChanged"};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_STREQ(plain[i]->name, names[i]);
        EXPECT_EQ(plain[i]->options, 0);
        EXPECT_EQ(plain[i]->scriptParameterTypeName, nullptr);
    }
}

TEST(TerrainModule, PoolsRoundTheirBubblesToPagesAndAreFreedByCleanup)
{
    struct Case
    {
        void (*initialize)(void*);
        void (*cleanup)(void*);
        MemoryPool* (*get)();
        uint32_t blockSize, bubbleSize, blocksPerBubble;
    };
    // Blocks per bubble is the whole number that fits: 4096 / 320 = 12.8 gives 12, and 40960 /
    // 1904 = 21.5 gives 21.
    const Case cases[] = {
        {&InitializeQuadTreeNodeRendererPool, &CleanupQuadTreeNodeRendererPool, &GetQuadTreeNodeRendererPool, 320, 4096, 12},
        {&InitializeSpeedTreeLocalWindPool, &CleanupSpeedTreeLocalWindPool, &GetSpeedTreeLocalWindPool, 1904, 40960, 21},
    };
    for (const Case& c : cases)
    {
        // Remembered so that a pool which existed before the test is left in place afterwards.
        const bool wasCreated = c.get() != nullptr;
        c.initialize(nullptr);
        MemoryPool* pool = c.get();
        ASSERT_NE(pool, nullptr);
        EXPECT_EQ(pool->GetBlockSize(), c.blockSize);
        EXPECT_EQ(pool->GetBubbleSize(), c.bubbleSize);
        EXPECT_EQ(pool->GetBlocksPerBubble(), c.blocksPerBubble);
        void* block = pool->Allocate();
        EXPECT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        pool->Deallocate(block);
        if (!wasCreated)
        {
            c.cleanup(nullptr);
            EXPECT_EQ(c.get(), nullptr);
        }
    }
}
