// Sliced and tiled sprite geometry: the nine-slice table (borders that fit and that shrink, no
// border, negative sizes), the tile counts of continuous and adaptive tiling, the fill's vertices
// and texture ranges, the limits with their fallback quad and messages, non-finite input, and
// the registry of render data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/2D/Common/SpriteTiling.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Tests/Runtime/2D/SpriteTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
constexpr float kEps = 1e-5f;

// One row of the nine-slice table: the input and what the slices should add up to. The corners
// bound the union of the slices, not a single one.
struct SliceCase
{
    const char* name;
    Vector4f border;
    Vector2f size;
    Vector2f pivot;
    int slices;
    float firstColumnWidth;  // destination width of the slice in cell 0 or the first kept
    float centreWidth;       // of cell 4 (-1: no centre)
    float centreHeight;
    Vector2f minCorner;
    Vector2f maxCorner;
};

class SpriteTilingTest : public SpriteTest
{
protected:
    // A 1 x 1-unit sprite at 100 pixels per unit over a 100 x 100 texture.
    Sprite* MakeUnitSprite(const Vector4f& borderPixels, const Vector2f& pivot)
    {
        // Borders are given in pixels here, so 25 means 0.25 units, while the pivot is a fraction
        // of the size.
        Sprite* sprite = MakeSprite();
        sprite->SetRect(Rectf{0, 0, 100, 100});
        sprite->SetBorder(borderPixels);
        sprite->SetPivot(pivot);
        sprite->SetPixelsToUnits(100.0f);
        sprite->GetRenderData().texture = PPtr<Texture2D>(Make(100, 100));
        sprite->GetRenderData().textureRect = Rectf{0, 0, 100, 100};
        sprite->GetRenderData().uvTransform = Vector4f(100.0f, 50.0f, 100.0f, 50.0f);
        return sprite;
    }
    // Computes the slices at once and fills in the tiling settings, with the same threshold in
    // each entry. The mesh stays unset: counting works without it, but a caller must assign one
    // before a fill.
    static SlicedMeshJobData JobFor(const Vector4f& border, const Vector2f& spriteSize, const Vector2f& size, const Vector2f& pivot,
        int mode, bool adaptive = false, float threshold = 0.5f)
    {
        SlicedMeshJobData data;
        data.sliceCount = ComputeNineSlices(border, spriteSize, size, pivot, data.slices);
        data.drawMode = mode;
        data.adaptive = adaptive ? 1 : 0;
        for (float& t : data.threshold)
            t = threshold;
        data.spriteSize = spriteSize;
        return data;
    }
    // A mesh sized for the counts as the generation sizes it; the caller releases it.
    static SharedMeshData* SizedMesh(const SlicedGeometryCount& counts)
    {
        SharedMeshData* mesh = ONDREL_NEW(SharedMeshData, kMemSprites)(kMemSprites);
        const ShaderChannelMask keep = kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0;
        mesh->m_VertexData.Resize(uint32_t(counts.vertices), keep, 0, kDefaultVertexStreamsLayout, kDefaultChannelFormats);
        mesh->m_IndexBuffer.resize_initialized(size_t(counts.indices) * 2, 0);
        return mesh;
    }
    static Vector3f Position(const SharedMeshData& mesh, size_t i)
    {
        return mesh.m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelVertex)[i];
    }
    static Vector2f TexCoord(const SharedMeshData& mesh, size_t i)
    {
        return mesh.m_VertexData.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0)[i];
    }
};

TEST_F(SpriteTilingTest, NineSliceTable)
{
    // In "fits" the centre is what the borders leave: 2 - 0.5 = 1.5 wide and 1 - 0.5 = 0.5 high.
    // In "shrinks" the width is half of what the borders want, so each is scaled by 0.5, and
    // without the centre column 6 of the 9 cells remain. A zero width yields no slices.
    const SliceCase cases[] = {
        {"fits", {0.25f, 0.25f, 0.25f, 0.25f}, {2.0f, 1.0f}, {0.5f, 0.5f}, 9, 0.25f, 1.5f, 0.5f, {-1.0f, -0.5f}, {1.0f, 0.5f}},
        // The x borders (0.5 together) do not fit 0.25: both shrink to 0.125, the centre column goes.
        {"shrinks", {0.25f, 0.25f, 0.25f, 0.25f}, {0.25f, 1.0f}, {0.5f, 0.5f}, 6, 0.125f, -1.0f, 0.0f, {-0.125f, -0.5f}, {0.125f, 0.5f}},
        {"no border", {0, 0, 0, 0}, {2.0f, 1.0f}, {0.5f, 0.5f}, 1, 2.0f, 2.0f, 1.0f, {-1.0f, -0.5f}, {1.0f, 0.5f}},
        {"pivot corner", {0.25f, 0.25f, 0.25f, 0.25f}, {2.0f, 1.0f}, {0.0f, 0.0f}, 9, 0.25f, 1.5f, 0.5f, {0.0f, 0.0f}, {2.0f, 1.0f}},
        // A negative size mirrors the cells about the pivot.
        {"negative", {0.25f, 0.25f, 0.25f, 0.25f}, {-2.0f, 1.0f}, {0.5f, 0.5f}, 9, 0.25f, 1.5f, 0.5f, {-1.0f, -0.5f}, {1.0f, 0.5f}},
        {"zero width", {0.25f, 0.25f, 0.25f, 0.25f}, {0.0f, 1.0f}, {0.5f, 0.5f}, 0, 0, -1.0f, 0, {0, 0}, {0, 0}},
    };
    for (const SliceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SpriteSlice slices[kMaxSpriteSlices];
        const int n = ComputeNineSlices(c.border, Vector2f(1.0f, 1.0f), c.size, c.pivot, slices);
        ASSERT_EQ(n, c.slices);
        if (n == 0)
            continue;
        EXPECT_NEAR(slices[0].destinationSize.x, c.firstColumnWidth, kEps);
        bool sawCentre = false;
        // The bounds start inverted, beyond any size in the table, so the first slice sets both
        // corners.
        Vector2f lo(1e9f, 1e9f), hi(-1e9f, -1e9f);
        for (int i = 0; i < n; ++i)
        {
            const SpriteSlice& s = slices[i];
            if (s.cell == 4)
            {
                sawCentre = true;
                EXPECT_NEAR(s.destinationSize.x, c.centreWidth, kEps);
                EXPECT_NEAR(s.destinationSize.y, c.centreHeight, kEps);
            }
            lo = Vector2f(std::min(lo.x, s.destinationPosition.x), std::min(lo.y, s.destinationPosition.y));
            hi = Vector2f(std::max(hi.x, s.destinationPosition.x + s.destinationSize.x), std::max(hi.y, s.destinationPosition.y + s.destinationSize.y));
        }
        // The -1 in the table means that cell 4 must be absent, not that it has a negative width.
        EXPECT_EQ(sawCentre, c.centreWidth >= 0.0f);
        EXPECT_NEAR(lo.x, c.minCorner.x, kEps);
        EXPECT_NEAR(lo.y, c.minCorner.y, kEps);
        EXPECT_NEAR(hi.x, c.maxCorner.x, kEps);
        EXPECT_NEAR(hi.y, c.maxCorner.y, kEps);
        // Cells run bottom to top, left to right.
        for (int i = 1; i < n; ++i)
            EXPECT_LT(slices[i - 1].cell, slices[i].cell);
    }
}

TEST_F(SpriteTilingTest, SlicedCountsAndCorners)
{
    const SlicedMeshJobData nine = JobFor({0.25f, 0.25f, 0.25f, 0.25f}, {1, 1}, {2, 1}, {0.5f, 0.5f}, kSpriteDrawModeSliced);
    const SlicedGeometryCount counts = CountSlicedOrTiledGeometry(nine);
    // Each slice in sliced mode is one quad of 4 vertices and 6 indices, so nine slices give 36
    // and 54, and a borderless sprite gives a single quad.
    EXPECT_EQ(counts.vertices, 36);
    EXPECT_EQ(counts.indices, 54);
    const SlicedMeshJobData none = JobFor({0, 0, 0, 0}, {1, 1}, {2, 1}, {0.5f, 0.5f}, kSpriteDrawModeSliced);
    EXPECT_EQ(CountSlicedOrTiledGeometry(none).vertices, 4);
    EXPECT_EQ(CountSlicedOrTiledGeometry(none).indices, 6);
}

// Continuous tiling rounds up, since a part tile is still drawn: 2.5 needs 3. Adaptive tiling adds
// a tile once the fraction reaches the threshold of 0.5: 2.6 gives 3 and 2.4 gives 2. A small
// ratio such as 0.3 still gets one tile, and a huge one is held at the limit per axis.
TEST_F(SpriteTilingTest, TileCountTable)
{
    struct Case
    {
        const char* name;
        float n;
        bool adaptive;
        uint32_t tiles;
    } cases[] = {
        {"continuous 2.5", 2.5f, false, 3}, {"continuous whole", 2.0f, false, 2}, {"continuous tiny", 1e-6f, false, 1},
        {"adaptive 2.6", 2.6f, true, 3},    {"adaptive 2.4", 2.4f, true, 2},      {"adaptive 0.3", 0.3f, true, 1},
        {"huge", 1e30f, false, kMaxTilesPerAxis},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The source is one unit wide and the destination n units wide, so n is the ratio to be
        // turned into a count. The other axis has ratio 1 and must stay at one tile.
        SpriteSlice slice{4, {0, 0}, {1.0f, 1.0f}, {0, 0}, {c.n, 1.0f}};
        uint32_t tiles[2];
        GetSliceTileCounts(slice, kSpriteDrawModeTiled, c.adaptive, 0.5f, tiles);
        EXPECT_EQ(tiles[0], c.tiles);
        EXPECT_EQ(tiles[1], 1u);
    }
}

TEST_F(SpriteTilingTest, ContinuousTilingCropsTheLastTileAndItsTextureRange)
{
    // No border: one centre slice of 1 unit tiled over 2.5 x 1, texture range 0..1.
    SlicedMeshJobData data = JobFor({0, 0, 0, 0}, {1, 1}, {2.5f, 1.0f}, {0.0f, 0.0f}, kSpriteDrawModeTiled);
    const SlicedGeometryCount counts = CountSlicedOrTiledGeometry(data);
    // Three tiles of four vertices. The pivot at zero makes positions start at x = 0, so tile k
    // begins at x = k and at vertex 4k.
    ASSERT_EQ(counts.vertices, 12);
    data.mesh = SizedMesh(counts);
    data.outerUV = Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    FillSlicedOrTiledMesh(data);
    const SharedMeshData& mesh = *data.mesh;
    // Third tile: x from 2 to 2.5, u from 0 to 0.5.
    EXPECT_NEAR(Position(mesh, 8).x, 2.0f, kEps);
    // Within a tile the second vertex is at the right edge and the third at the top right. The
    // last tile is cut to half a unit, so its u range is cut to 0.5 as well and the picture keeps
    // its scale.
    EXPECT_NEAR(Position(mesh, 9).x, 2.5f, kEps);
    EXPECT_NEAR(TexCoord(mesh, 8).x, 0.0f, kEps);
    EXPECT_NEAR(TexCoord(mesh, 9).x, 0.5f, kEps);
    EXPECT_NEAR(TexCoord(mesh, 10).y, 1.0f, kEps);
    // The whole tiles repeat the full range; indices m, m+2, m+1, m, m+3, m+2.
    EXPECT_NEAR(TexCoord(mesh, 5).x, 1.0f, kEps);
    const uint16_t* indices = reinterpret_cast<const uint16_t*>(mesh.m_IndexBuffer.data());
    // The third tile starts at vertex 8, and its indices start at 2 * 6 = 12.
    const uint16_t expected[6] = {8, 10, 9, 8, 11, 10};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(indices[12 + k], expected[k]);
    data.mesh->Release();
}

TEST_F(SpriteTilingTest, AdaptiveTilingStretchesWholeTiles)
{
    struct Case
    {
        float width;
        int tiles;
        // The width divided evenly by the count: 2.4 over two tiles stretches each to 1.2, 2.6
        // over three squeezes each to about 0.867, and 0.3 squeezes a single tile.
        float tileWidth;
    } cases[] = {{2.6f, 3, 2.6f / 3.0f}, {2.4f, 2, 1.2f}, {0.3f, 1, 0.3f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        SlicedMeshJobData data = JobFor({0, 0, 0, 0}, {1, 1}, {c.width, 1.0f}, {0.0f, 0.0f}, kSpriteDrawModeTiled, true, 0.5f);
        const SlicedGeometryCount counts = CountSlicedOrTiledGeometry(data);
        ASSERT_EQ(counts.vertices, 4 * c.tiles);
        data.mesh = SizedMesh(counts);
        FillSlicedOrTiledMesh(data);
        EXPECT_NEAR(Position(*data.mesh, 1).x - Position(*data.mesh, 0).x, c.tileWidth, kEps);
        // Vertex 4 * tiles - 3 is the right edge of the last tile, for example vertex 9 with three
        // tiles. It must land on the full width, so the tiles leave no gap at the end.
        EXPECT_NEAR(Position(*data.mesh, size_t(4 * c.tiles - 3)).x, c.width, 1e-4f);
        EXPECT_NEAR(TexCoord(*data.mesh, size_t(4 * c.tiles - 3)).x, 1.0f, kEps) << "stretched tiles keep the whole range";
        data.mesh->Release();
    }
}

TEST_F(SpriteTilingTest, FillStopsAtTheAllocationItWasGiven)
{
    SlicedMeshJobData data = JobFor({0, 0, 0, 0}, {1, 1}, {2.5f, 1.0f}, {0.0f, 0.0f}, kSpriteDrawModeTiled);
    // Room for two tiles where the slice needs three. The fill reports the shortage instead of
    // writing past the end of the buffers.
    data.mesh = SizedMesh(SlicedGeometryCount{8, 12});
    LogCapture log;
    FillSlicedOrTiledMesh(data);
    EXPECT_EQ(log.Count("Only allocated 8,12 but needs 12, 18 for Sprite tiling generation"), 1u);
    data.mesh->Release();

    // Nine stretched slices into room for five: those five as a full fill writes them, then the error.
    SlicedMeshJobData nine = JobFor({0.25f, 0.25f, 0.25f, 0.25f}, {1, 1}, {2, 1}, {0.5f, 0.5f}, kSpriteDrawModeSliced);
    nine.mesh = SizedMesh(CountSlicedOrTiledGeometry(nine));
    FillSlicedOrTiledMesh(nine);
    // Keeps the complete mesh as the reference, since nine.mesh is pointed at a smaller one next.
    // Each of the two is released separately at the end.
    SharedMeshData* full = nine.mesh;
    // 22 vertices hold five quads with two to spare, and 30 indices hold exactly five.
    nine.mesh = SizedMesh(SlicedGeometryCount{22, 30});
    FillSlicedOrTiledMesh(nine);
    // The message gives the need at the slice that didn't fit, 6 * 4 and 6 * 6, and not the 36 and
    // 54 of the whole shape.
    EXPECT_EQ(log.Count("Only allocated 22,30 but needs 24, 36 for Sprite tiling generation"), 1u);
    // Compares the 20 vertices of the five quads; the two spare ones belong to no finished slice.
    for (size_t i = 0; i < 20; ++i)
    {
        EXPECT_EQ(Position(*nine.mesh, i), Position(*full, i)) << i;
        EXPECT_EQ(TexCoord(*nine.mesh, i), TexCoord(*full, i)) << i;
    }
    EXPECT_EQ(std::memcmp(nine.mesh->m_IndexBuffer.data(), full->m_IndexBuffer.data(), 30 * 2), 0);
    nine.mesh->Release();
    full->Release();
}

TEST_F(SpriteTilingTest, GenerationSchedulesTheFillOrWritesTheFallbackQuad)
{
    Sprite* sprite = MakeUnitSprite(Vector4f(25, 25, 25, 25), Vector2f(0.5f, 0.5f));
    struct Case
    {
        const char* name;
        Vector2f size;
        int mode;
        bool scheduled;
        const char* error; // null: silent
        int vertices;
    } cases[] = {
        {"nine slices", {2, 1}, kSpriteDrawModeSliced, true, nullptr, 36},
        // 801 x 801 tiles: 1 per border, 799 across the 0.5-unit centre.
        {"too many tiles", {400, 400}, kSpriteDrawModeTiled, false,
            "Cannot generate 9 slice most likely because the size is too big. Requires 2566404 vertices and 3849606 indices", 4},
        {"zero width", {0, 1}, kSpriteDrawModeSliced, false, nullptr, 4},
        {"not a number", {std::numeric_limits<float>::quiet_NaN(), 1}, kSpriteDrawModeTiled, false,
            "Cannot generate 9 slice most likely because the size is too big. Requires 2147483647 vertices and 2147483647 indices", 4},
        {"infinite", {std::numeric_limits<float>::infinity(), 1}, kSpriteDrawModeTiled, false,
            "Cannot generate 9 slice most likely because the size is too big. Requires 2147483647 vertices and 2147483647 indices", 4},
    };
    // At 400 x 400 the centre holds (400 - 0.5) / 0.5 = 799 tiles per axis, 801 with the borders.
    // 801 * 801 = 641601 tiles, times 4 and 6, give the counts in the message. Non-finite sizes
    // report the largest int for both counts. Zero width has no slices to draw, so it falls back
    // without a message.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SharedMeshData* mesh = ONDREL_NEW(SharedMeshData, kMemSprites)(kMemSprites);
        // The generation consumes this reference whether it schedules a job or writes the quad
        // itself; the creator's own reference keeps the mesh readable afterwards.
        mesh->AddRef(); // one for the generation
        JobFence fence;
        LogCapture log;
        EXPECT_EQ(GenerateSlicedOrTiledSpriteMesh(fence, mesh, c.size, c.mode, false, *sprite, 0.5f), c.scheduled);
        // Waited on in both outcomes, before the mesh is read, because a scheduled fill may still
        // be running on a worker.
        SyncFence(fence);
        EXPECT_EQ(mesh->GetRefCount(), 1) << "the job or the fallback dropped its reference";
        EXPECT_EQ(int(mesh->GetVertexCount()), c.vertices);
        ASSERT_EQ(mesh->m_SubMeshes.size(), 1u);
        // The single submesh must cover the whole index buffer, or part of the shape would not be
        // drawn.
        EXPECT_EQ(mesh->m_SubMeshes[0].indexCount, mesh->GetIndexCount());
        if (c.error != nullptr)
            EXPECT_EQ(log.Count(c.error), 1u);
        else
            EXPECT_TRUE(log.Entries().empty());
        if (!c.scheduled)
        {
            const uint16_t* indices = reinterpret_cast<const uint16_t*>(mesh->m_IndexBuffer.data());
            // The fallback quad splits along the other diagonal from the tiles: it uses 0-1-3 and
            // 1-2-3, where a tile starting at 0 uses 0-2-1 and 0-3-2.
            const uint16_t quad[6] = {0, 1, 3, 1, 2, 3};
            for (int k = 0; k < 6; ++k)
                EXPECT_EQ(indices[k], quad[k]);
            // The whole sprite texture over the quad: (uA, vA) at the first corner, (uB, vB) at the third.
            EXPECT_NEAR(TexCoord(*mesh, 0).x, 0.0f, kEps);
            EXPECT_NEAR(TexCoord(*mesh, 2).x, 1.0f, kEps);
            EXPECT_NEAR(TexCoord(*mesh, 2).y, 1.0f, kEps);
        }
        else
        {
            // The nine-slice corners run from (-1, -0.5) to (1, 0.5).
            EXPECT_NEAR(Position(*mesh, 0).x, -1.0f, kEps);
            EXPECT_NEAR(Position(*mesh, 0).y, -0.5f, kEps);
            // Vertex 34 is 8 * 4 + 2, the third vertex of the ninth slice, which is the top right
            // corner of the shape.
            EXPECT_NEAR(Position(*mesh, 34).x, 1.0f, kEps);
            EXPECT_NEAR(Position(*mesh, 34).y, 0.5f, kEps);
            // The corner slice samples the border's quarter of the texture.
            EXPECT_NEAR(TexCoord(*mesh, 2).x, 0.25f, kEps);
        }
        mesh->Release();
    }
}

TEST_F(SpriteTilingTest, HugeBordersAndSizesNeverReachAnIntConversion)
{
    const float values[] = {0.0f, 1e-30f, 1.0f, 1e30f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(), -5.0f};
    // Runs all 256 combinations of border, size, mode and tiling. Converting a float that is NaN
    // or outside the range of int is undefined behaviour in C++, so limits must be applied while
    // the values are still floats. A negative count would show that one slipped through.
    for (float border : values)
        for (float size : values)
            for (int mode : {kSpriteDrawModeSliced, kSpriteDrawModeTiled})
                for (bool adaptive : {false, true})
                {
                    SlicedMeshJobData data = JobFor({border, border, 0.0f, 0.0f}, {1.0f, 1.0f}, {size, 1.0f}, {0.5f, 0.5f}, mode, adaptive);
                    const SlicedGeometryCount counts = CountSlicedOrTiledGeometry(data);
                    EXPECT_GE(counts.vertices, 0);
                    EXPECT_GE(counts.indices, 0);
                }
}

TEST_F(SpriteTilingTest, RegistryListsEachRenderDataOnce)
{
    // The registry tells entries apart by address, so two default-constructed render data count as
    // different ones.
    NineSliceRenderDataRegistry registry;
    SpriteRenderData a, b;
    registry.Add(&a);
    registry.Add(&b);
    LogCapture log;
    // A repeated Add is reported and otherwise ignored: the size stays 2, and one Remove is enough
    // to take the entry out.
    registry.Add(&a);
    EXPECT_EQ(log.Count("Attempt to insert 9Slice RenderData twice"), 1u);
    EXPECT_EQ(registry.size(), 2u);
    registry.Remove(&a);
    EXPECT_FALSE(registry.Contains(&a));
    EXPECT_TRUE(registry.Contains(&b));
    // Removing an entry that is no longer listed changes nothing, and the other one stays.
    registry.Remove(&a);
    EXPECT_EQ(registry.size(), 1u);
}
} // namespace
