// Canvas batching on hand-made element lists over the recording device: strides and channel
// masks, buffer reuse, the depth grid's depths, batches and sub-batches with their property
// sheets and index bases, the vertex colours, and the mended faults (oversized entries, submesh
// records past their data, unbounded rectangles, oversized totals).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/UI/CanvasBatching.h"
#include "Runtime/UI/CanvasDepthGrid.h"
#include "Tests/Runtime/UI/CanvasTestSupport.h"

using namespace CanvasTest;
using UI::CanvasBatchData;
using UI::CanvasDepthGrid;
using UI::CanvasElement;

namespace
{
class CanvasBatching : public CanvasFixture
{
protected:
    void TearDown() override
    {
        data.Release();
        for (CanvasElement& e : elements)
            e.ReleaseMesh();
        CanvasFixture::TearDown();
    }
    // A flat element showing `mesh` at canvas position (x, y) with one material and texture.
    CanvasElement& AddElement(Mesh& mesh, Material& material, float x, float y, int32_t texture = 1)
    {
        CanvasElement e;
        e.meshData = mesh.AcquireSharedMeshData();
        e.subMeshes[0] = e.meshData->m_SubMeshes[0];
        e.drawCount = 1;
        e.materials[0] = material.GetInstanceID();
        e.mainTexture = texture;
        e.matrix.SetTranslate(Vector3f(x, y, 0));
        e.localBounds.min = mesh.GetLocalAABB().GetMin();
        e.localBounds.max = mesh.GetLocalAABB().GetMax();
        e.UpdateCanvasBounds();
        e.elementIndex = static_cast<int32_t>(elements.size());
        elements.push_back(e);
        vertexTotal += e.subMeshes[0].vertexCount;
        indexTotal += e.subMeshes[0].indexCount;
        return elements.back();
    }
    void Schedule(float alpha = 1.0f, int32_t channelFlags = 0)
    {
        UI::CanvasUpdateParams params;
        params.notWorldSpace = 1;
        params.minimumBucket = 1;
        params.channelFlags = channelFlags;
        // As the canvas does: no elements while the canvas's alpha is not above 0.
        const int count = alpha > 0.0f ? static_cast<int>(elements.size()) : 0;
        UI::CanvasScheduleGeometryJobs(data, count, elements.data(), vertexTotal, indexTotal, params, alpha);
        data.SyncFences();
    }
    // The recording device keeps every buffer's bytes in host memory.
    const uint8_t* Vertices() const { return static_cast<RecordingGfxBuffer*>(data.buffers->vertexBuffer)->data.data(); }
    const uint16_t* Indices() const { return reinterpret_cast<const uint16_t*>(static_cast<RecordingGfxBuffer*>(data.buffers->indexBuffer)->data.data()); }
    Vector4f SheetVector(int subBatch, const char* name) const
    {
        const ShaderPropertySheet& sheet = *data.subBatches[size_t(subBatch)].properties;
        return sheet.GetVector(sheet.FindVectorPropertyIndex(FastPropertyName(GetPropertyNameId(name))));
    }

    CanvasBatchData data;
    std::vector<CanvasElement> elements;
    uint32_t vertexTotal = 0;
    uint32_t indexTotal = 0;
};

CanvasDepthGrid::Item Rect(float x0, float y0, float x1, float y1, int32_t material = 1, int32_t texture = 1)
{
    return CanvasDepthGrid::Item{Vector4f(x0, y0, -x1, -y1), Vector4f(x1, y1, -x0, -y0), material, texture, 0, 0, Vector4f()};
}

int32_t Place(CanvasDepthGrid& grid, const CanvasDepthGrid::Item& item)
{
    int64_t i0, i1, j0, j1;
    EXPECT_TRUE(grid.CellRange(item.low, i0, i1, j0, j1, UI::kMaxCanvasDepthGridCells));
    return grid.Place(item, i0, i1, j0, j1);
}
} // namespace

TEST(CanvasVertexLayout, StrideAndChannelMaskPerFlag)
{
    const struct
    {
        int32_t flags;
        uint32_t stride;
        uint32_t mask;
    } rows[] = {{0, 24, 0x0D}, {1, 32, 0x1D}, {8, 36, 0x0F}, {9, 44, 0x1F}, {2, 32, 0x2D}, {4, 32, 0x4D}, {16, 40, 0x8D}, {31, 76, 0xFF}};
    for (const auto& row : rows)
    {
        EXPECT_EQ(UI::GetCanvasVertexStride(row.flags), row.stride) << row.flags;
        EXPECT_EQ(UI::GetCanvasChannelMask(row.flags), row.mask) << row.flags;
        ChannelInfoArray channels = {};
        EXPECT_EQ(MakeDefaultVertexChannelsInfo(row.mask, kDefaultChannelFormats, channels), row.stride) << row.flags;
    }
}

TEST(CanvasVertexLayout, GammaToLinearAndAlphaBytes)
{
    const struct
    {
        float in, out;
    } rows[] = {{0.0f, 0.0f}, {0.04045f, 0.04045f / 12.92f}, {0.5f, std::pow((0.5f + 0.055f) / 1.055f, 2.4f)}, {1.0f, 1.0f},
        {2.0f, std::pow(2.0f, 2.2f)}};
    for (const auto& row : rows)
        EXPECT_FLOAT_EQ(UI::CanvasGammaToLinear(row.in), row.out) << row.in;
    EXPECT_EQ(UI::CanvasAlphaByte(0.5f), 128);
    EXPECT_EQ(UI::CanvasAlphaByte(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(UI::CanvasAlphaByte(7.0f), 255);
}

TEST(CanvasDepthGridTest, OverlapsSharingAndCellEdges)
{
    // Two overlapping same-material rectangles share depth 0; one of another texture between them
    // makes the depths 0, 1, 2.
    CanvasDepthGrid shared(10.0f);
    EXPECT_EQ(Place(shared, Rect(0, 0, 20, 20)), 0);
    EXPECT_EQ(Place(shared, Rect(10, 10, 30, 30)), 0);
    CanvasDepthGrid between(10.0f);
    EXPECT_EQ(Place(between, Rect(0, 0, 20, 20)), 0);
    EXPECT_EQ(Place(between, Rect(5, 5, 25, 25, 1, 2)), 1);
    EXPECT_EQ(Place(between, Rect(10, 10, 30, 30)), 2);
    // Touching edges do not overlap; a zero-width rectangle on a cell boundary covers no cell.
    EXPECT_EQ(Place(between, Rect(30, 30, 40, 40, 1, 3)), 0);
    int64_t i0, i1, j0, j1;
    ASSERT_TRUE(between.CellRange(Vector4f(20, 0, -20, -10), i0, i1, j0, j1, 4096));
    EXPECT_EQ(i0, i1);
    EXPECT_EQ(between.Place(Rect(20, 0, 20, 10, 1, 2), i0, i1, j0, j1), 0);
    // Unbounded rectangles are refused (they sort as runs).
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(between.CellRange(Vector4f(0, 0, -1e30f, -10), i0, i1, j0, j1, 4096));
    EXPECT_FALSE(between.CellRange(Vector4f(std::nanf(""), 0, -10, -10), i0, i1, j0, j1, 4096));
    EXPECT_FALSE(between.CellRange(Vector4f(-inf, 0, -10, -10), i0, i1, j0, j1, 4096));
    EXPECT_FALSE(between.CellRange(Vector4f(0, 0, -700, -700), i0, i1, j0, j1, 4096));
}

TEST(CanvasDepthGridTest, CrowdedCellsMatchAPlainWalkOfEveryEarlierRectangle)
{
    // Hundreds of small rectangles over nine cells, so that a cell holds many chunks of records: each
    // depth is checked against a walk of every earlier rectangle that shares a cell, without the
    // grid's shortcuts (cells passed over, walks ended early).
    struct Placed
    {
        CanvasDepthGrid::Item item;
        int64_t i0, i1, j0, j1;
        int32_t depth;
    };
    std::vector<Placed> placed;
    CanvasDepthGrid grid(20.0f);
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    for (int n = 0; n < 600; ++n)
    {
        const float x = float(next(56)), y = float(next(56));
        const float w = float(1 + next(5)), h = float(1 + next(5));
        const CanvasDepthGrid::Item item = Rect(x, y, x + w, y + h, 1 + int32_t(next(2)), 1 + int32_t(next(2)));
        Placed p{item, 0, 0, 0, 0, 0};
        ASSERT_TRUE(grid.CellRange(item.low, p.i0, p.i1, p.j0, p.j1, UI::kMaxCanvasDepthGridCells));
        int32_t expected = 0;
        for (int64_t j = p.j0; j < p.j1; ++j)
            for (int64_t i = p.i0; i < p.i1; ++i)
            {
                int32_t highest = -1;
                bool sharesAll = true;
                for (const Placed& q : placed)
                {
                    const bool inCell = i >= q.i0 && i < q.i1 && j >= q.j0 && j < q.j1;
                    const bool overlaps = item.high.x > q.item.low.x && item.high.y > q.item.low.y && item.low.x < q.item.high.x &&
                        item.low.y < q.item.high.y;
                    if (!inCell || !overlaps)
                        continue;
                    if (q.depth > highest)
                    {
                        highest = q.depth;
                        sharesAll = CanvasDepthGrid::CanShare(q.item, item);
                    }
                    else if (q.depth == highest)
                        sharesAll = sharesAll && CanvasDepthGrid::CanShare(q.item, item);
                }
                expected = std::max(expected, highest < 0 ? 0 : (sharesAll ? highest : highest + 1));
            }
        p.depth = grid.Place(item, p.i0, p.i1, p.j0, p.j1);
        ASSERT_EQ(p.depth, expected) << "rectangle " << n;
        placed.push_back(p);
    }
    // Depths several deep, many records at one depth in a cell: the shortcuts had work to skip.
    int32_t deepest = 0;
    for (const Placed& p : placed)
        deepest = std::max(deepest, p.depth);
    EXPECT_GE(deepest, 4);
}

TEST_F(CanvasBatching, BuffersSheetsAndIndexBases)
{
    Mesh* quad = MakeQuad(0, 0, 10, 10);
    Material* a = MakeMaterial("a");
    Material* b = MakeMaterial("b");
    AddElement(*quad, *a, 0, 0);
    AddElement(*quad, *a, 100, 0);
    AddElement(*quad, *b, 200, 0);
    CanvasElement& clipped = AddElement(*quad, *b, 300, 0);
    clipped.clippingEnabled = 1;
    clipped.clipRect = Vector4f(1, 2, 3, 4);
    Schedule();

    // Descriptors (1, 1) and (2, 1), sized for the totals.
    std::vector<const RecordedGfxCall*> creates;
    for (const RecordedGfxCall& call : m_Device.GetCalls())
        if (call.slot == kGfxSlotCreateBuffer)
            creates.push_back(&call);
    ASSERT_GE(creates.size(), 2u);
    const RecordedGfxCall& vb = *creates[creates.size() - 2];
    const RecordedGfxCall& ib = *creates.back();
    EXPECT_EQ(vb.ints[0], 24 * 16);
    EXPECT_EQ(vb.ints[1], 1);
    EXPECT_EQ(vb.ints[2], 1);
    EXPECT_EQ(ib.ints[0], 2 * 24);
    EXPECT_EQ(ib.ints[1], 2);
    EXPECT_EQ(ib.ints[2], 1);

    // Two batches, in material id order; b's splits at the clipping change, a's holds both quads.
    ASSERT_EQ(data.batches.size(), 2u);
    const bool aFirst = a->GetInstanceID() < b->GetInstanceID();
    const UI::CanvasBatch& batchA = data.batches[aFirst ? 0 : 1];
    const UI::CanvasBatch& batchB = data.batches[aFirst ? 1 : 0];
    EXPECT_EQ(batchA.subBatchCount, 1);
    EXPECT_EQ(batchB.subBatchCount, 2);
    ASSERT_EQ(data.subBatches.size(), 3u);
    const UI::CanvasSubBatch& pair = data.subBatches[size_t(batchA.firstSubBatch)];
    EXPECT_EQ(pair.range.vertexCount, 8u);
    EXPECT_EQ(data.subBatches[1].range.baseVertex, aFirst ? 8u : 4u);
    EXPECT_EQ(data.subBatches[1].range.firstIndexByte, aFirst ? 24u : 12u);
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(SheetVector(batchA.firstSubBatch, "_ClipRect"), Vector4f(-inf, -inf, inf, inf));
    EXPECT_EQ(SheetVector(batchB.firstSubBatch + 1, "_ClipRect"), Vector4f(1, 2, 4, 6));
    EXPECT_EQ(SheetVector(batchA.firstSubBatch, "_TextureSampleAdd"), Vector4f(0, 0, 0, 0));
    // Indices are relative to the sub-batch's base vertex: the second quad of a's sub-batch
    // starts at 4, the quad of every other sub-batch at 0.
    const uint16_t* indices = Indices();
    const uint32_t aFirstIndex = pair.range.firstIndexByte / 2;
    EXPECT_EQ(indices[aFirstIndex + 6], 4);
    for (int s = 0; s < 3; ++s)
    {
        if (size_t(s) != size_t(batchA.firstSubBatch))
        {
            EXPECT_EQ(indices[data.subBatches[size_t(s)].range.firstIndexByte / 2], 0) << s;
        }
    }
    const float* second = reinterpret_cast<const float*>(Vertices() + 24 * (pair.range.baseVertex + 4));
    EXPECT_EQ(second[0], 100.0f); // the second element's first vertex, moved by its matrix

    // The buffers are kept while large enough and unshared; a held reference forces new ones.
    const size_t created = m_Device.Count(kGfxSlotCreateBuffer);
    Schedule();
    EXPECT_EQ(m_Device.Count(kGfxSlotCreateBuffer), created);
    data.buffers->AddRef();
    UI::CanvasGeometryBuffers* held = data.buffers;
    Schedule();
    EXPECT_EQ(m_Device.Count(kGfxSlotCreateBuffer), created + 2);
    held->Release();

    // Alpha 0 schedules nothing but the buffers stay sized.
    Schedule(0.0f);
    EXPECT_TRUE(data.batches.empty());
    EXPECT_NE(data.buffers, nullptr);
}

TEST_F(CanvasBatching, DepthsDecideSubBatchesAndTheVertexCap)
{
    Mesh* quad = MakeQuad(0, 0, 20, 20);
    Material* a = MakeMaterial("a");
    AddElement(*quad, *a, 0, 0, 1);
    AddElement(*quad, *a, 5, 5, 2); // another texture overlapping both
    AddElement(*quad, *a, 10, 10, 1);
    Schedule();
    ASSERT_EQ(data.batches.size(), 1u);
    EXPECT_EQ(data.batches[0].subBatchCount, 3);

    // Without the middle one, the two overlapping images share one sub-batch.
    for (CanvasElement& e : elements)
        e.ReleaseMesh();
    elements.clear();
    vertexTotal = indexTotal = 0;
    AddElement(*quad, *a, 0, 0, 1);
    AddElement(*quad, *a, 10, 10, 1);
    // A non-flat entry never shares a depth: first in hierarchy order, it takes depth 1 and the
    // flat ones after it start a new grid at depth 2; it keeps its place in the drawing order
    // and may still open the sub-batch they continue.
    CanvasElement& tilted = AddElement(*quad, *a, 40, 0, 1);
    tilted.canvasBounds.max.z = 5.0f;
    tilted.flat = 0;
    std::swap(elements[0], elements[2]);
    Schedule();
    ASSERT_EQ(data.subBatches.size(), 1u);
    EXPECT_EQ(data.subBatches[0].range.vertexCount, 12u);
    EXPECT_EQ(reinterpret_cast<const float*>(Vertices())[0], 40.0f);
    EXPECT_EQ(reinterpret_cast<const float*>(Vertices() + 24 * 4)[0], 10.0f);

    // At one depth, main textures order as unsigned numbers (-1 last) and equal keys keep the
    // entry order.
    for (CanvasElement& e : elements)
        e.ReleaseMesh();
    elements.clear();
    vertexTotal = indexTotal = 0;
    const struct
    {
        float x;
        int32_t texture;
    } row[] = {{0, -1}, {100, 2}, {200, 1}, {300, 2}};
    for (const auto& r : row)
        AddElement(*quad, *a, r.x, 0, r.texture);
    Schedule();
    EXPECT_EQ(data.subBatches.size(), 3u);
    const float drawn[] = {200, 100, 300, 0};
    for (int q = 0; q < 4; ++q)
        EXPECT_EQ(reinterpret_cast<const float*>(Vertices() + 24 * 4 * q)[0], drawn[q]) << q;

    // Sub-batches are capped at 65535 vertices: two of 16,384 quads (65,536 vertices) split.
    for (CanvasElement& e : elements)
        e.ReleaseMesh();
    elements.clear();
    vertexTotal = indexTotal = 0;
    Mesh* big = MakeQuad(0, 0, 1, 1, ColorRGBA32(255, 255, 255, 255), 10000);
    AddElement(*big, *a, 0, 0);
    AddElement(*big, *a, 5, 0);
    Schedule();
    EXPECT_EQ(data.badSubMeshElement, -1);
    EXPECT_EQ(data.writtenVertices, 80000u);
    ASSERT_EQ(data.subBatches.size(), 2u);
    EXPECT_EQ(data.subBatches[1].range.baseVertex, 40000u);
}

TEST_F(CanvasBatching, ColoursAndDefaultChannels)
{
    Mesh* quad = MakeQuad(0, 0, 10, 10, ColorRGBA32(255, 128, 0, 255));
    Material* a = MakeMaterial("a");
    CanvasElement& e = AddElement(*quad, *a, 0, 0);
    e.color = ColorRGBAf(1.0f, 1.0f, 1.0f, 0.5f);
    e.inheritedAlpha = 0.5f;
    Schedule(1.0f, 8 | 16); // normal and tangent
    const uint32_t stride = UI::GetCanvasVertexStride(24);
    ASSERT_EQ(stride, 52u);
    const uint8_t* v = Vertices();
    float normal[3];
    std::memcpy(normal, v + 12, sizeof(normal));
    EXPECT_EQ(normal[2], -1.0f);
    const uint8_t* color = v + 24;
    EXPECT_EQ(color[0], 255);
    EXPECT_EQ(color[1], 128);
    EXPECT_EQ(color[3], 64); // 1 x 0.5 x 0.5
    float tangent[4];
    std::memcpy(tangent, v + 36, sizeof(tangent));
    EXPECT_EQ(tangent[0], 1.0f);
    EXPECT_EQ(tangent[3], -1.0f);

    // A mesh without colours gives white vertices (times the draw colour).
    e.ReleaseMesh();
    elements.clear();
    vertexTotal = indexTotal = 0;
    Mesh* plain = MakeQuad(0, 0, 10, 10);
    plain->SetColors32(nullptr, 0);
    AddElement(*plain, *a, 0, 0);
    Schedule();
    const uint8_t* white = Vertices() + 12;
    EXPECT_EQ(white[0], 255);
    EXPECT_EQ(white[1], 255);
    EXPECT_EQ(white[3], 255);
}

TEST_F(CanvasBatching, MendedFaultsSkipWarnAndRefuse)
{
    Mesh* quad = MakeQuad(0, 0, 10, 10);
    Material* a = MakeMaterial("a");
    AddElement(*quad, *a, 0, 0);
    // A submesh record past its data, and an unbounded rectangle.
    CanvasElement& bad = AddElement(*quad, *a, 20, 0);
    bad.subMeshes[0].firstVertex = 3;
    CanvasElement& huge = AddElement(*quad, *a, 40, 0);
    huge.canvasBounds.max.x = 1e30f;
    huge.overlapHigh.x = 1e30f;
    huge.overlapLow.z = -1e30f;
    Schedule();
    EXPECT_EQ(data.badSubMeshElement, 1);
    EXPECT_EQ(data.writtenVertices, 8u); // the good one and the unbounded one, sorted as a run

    // Totals past the buffer cap are refused with an error.
    m_Log.Clear();
    UI::CanvasUpdateParams params;
    UI::CanvasScheduleGeometryJobs(data, static_cast<int>(elements.size()), elements.data(), 0x7FFFFFFF, 6, params, 1.0f);
    EXPECT_EQ(m_Log.Count("the canvas draws nothing this frame"), 1u);
    EXPECT_TRUE(data.batches.empty());
}
