// A layout scene end to end on a recording canvas: a 320 x 240 screen, a scale controller
// following it from a 160 x 120 design, a column with a vertical self size fitter holding a row of
// three tiles (the middle one stretching) and a cell grid of five cells from the lower right, all
// set from stored JSON. One canvas rebuild lays it out as the groups' rules say; the frames after
// it settle and then a frame without change runs no layout pass, writes nothing to the canvas and
// allocates nothing.
#include <gc/gc.h>
#include <gtest/gtest.h>

#include "Managed/OndrelEngine/UI/Layout/CanvasScaleController.h"
#include "Managed/OndrelEngine/UI/Layout/CellGridLayoutGroup.h"
#include "Managed/OndrelEngine/UI/Layout/LinearLayoutGroup.h"
#include "Managed/OndrelEngine/UI/Layout/SelfSizeFitter.h"
#include "Tests/Managed/OndrelEngine/UI/Layout/LayoutTestSupport.h"

namespace LayoutSceneTests
{
using namespace LayoutTestSupport;

class LayoutScene : public LayoutCase
{
protected:
    RecordingCanvasFakes fakes;
    GameObject* canvasObject = nullptr;
    GameObject* column = nullptr;
    GameObject* row = nullptr;
    GameObject* grid = nullptr;
    std::vector<GameObject*> tiles, cells;
    mr::Ref<CanvasScaleController> scaler;

    void TearDown() override
    {
        fakes.Detach();
        LayoutCase::TearDown();
    }
    void Build()
    {
        g_Width = 320;
        g_Height = 240;
        // The canvas's rectangle in canvas units: the screen at scale 2.
        canvasObject = &Node("Canvas", nullptr, 160, 120);
        scaler = Add<CanvasScaleController>(*canvasObject);
        scaler->canvas = fakes.Canvas();
        OverwriteFromJson(R"({"scaleMode":1,"referenceResolution":{"x":160,"y":120},"matchMode":0})", scaler);

        column = &Node("Column", canvasObject, 152, 10);
        R(*column)->set_anchorMin(Vector2(0, 1));
        R(*column)->set_anchorMax(Vector2(0, 1));
        R(*column)->set_pivot(Vector2(0, 1));
        OverwriteFromJson(R"({"padding":{"m_Left":4,"m_Right":4,"m_Top":4,"m_Bottom":4},"spacing":4})", Add<ColumnLayoutGroup>(*column));
        OverwriteFromJson(R"({"verticalFit":2})", Add<SelfSizeFitter>(*column));

        row = &Node("Row", column);
        OverwriteFromJson(R"({"spacing":4,"expandChildWidth":false})", Add<RowLayoutGroup>(*row));
        for (const char* json : {R"({"preferredWidth":30,"preferredHeight":20})", R"({"preferredWidth":30,"preferredHeight":20,"stretchWidth":1})",
                 R"({"preferredWidth":30,"preferredHeight":20})"})
        {
            GameObject& tile = Node(("Tile" + std::to_string(tiles.size())).c_str(), row);
            OverwriteFromJson(json, Add<LayoutElementComponent>(tile));
            tiles.push_back(&tile);
        }
        grid = &Node("Grid", column);
        OverwriteFromJson(R"({"cellSize":{"x":20,"y":20},"cellSpacing":{"x":2,"y":2},"startCorner":3})", Add<CellGridLayoutGroup>(*grid));
        for (int i = 0; i < 5; ++i)
            cells.push_back(&Node(("Cell" + std::to_string(i)).c_str(), grid, 7, 7));
    }
};

TEST_F(LayoutScene, OneCanvasRebuildLaysTheSceneOutAndQuietFramesDoNothing)
{
    Build();
    harness.Step(0.02f); // the controller's "Update": 320 / 160 = 240 / 120 = 2
    EXPECT_EQ(g_Canvas.scaleFactor, 2.0f);
    OndrelEngine::Canvas::SendWillRenderCanvases();

    // The column: inner width 152 - 8 = 144 for both children; its height the fitted preferred
    // height, padding 8 + row 20 + spacing 4 + grid 20 (6 columns of 22 fit, so one row).
    EXPECT_EQ(Width(*column), 152.0f);
    EXPECT_EQ(Height(*column), 52.0f);
    struct Placed
    {
        GameObject* object;
        float left, top, width, height;
    };
    // The row: preferred 3 x 30 + 2 x 4 = 98 of 144; the stretching tile takes the other 46.
    // The grid: five cells of 20 with spacing 2, filled from the lower right: cell i in column 4 - i.
    const Placed table[] = {
        {row, 4, 4, 144, 20},
        {grid, 4, 28, 144, 20},
        {tiles[0], 0, 0, 30, 20},
        {tiles[1], 34, 0, 76, 20},
        {tiles[2], 114, 0, 30, 20},
        {cells[0], 88, 0, 20, 20},
        {cells[1], 66, 0, 20, 20},
        {cells[2], 44, 0, 20, 20},
        {cells[3], 22, 0, 20, 20},
        {cells[4], 0, 0, 20, 20},
    };
    for (const Placed& p : table)
    {
        const std::string name = Name(W(*p.object));
        EXPECT_FLOAT_EQ(Left(*p.object), p.left) << name;
        EXPECT_FLOAT_EQ(Top(*p.object), p.top) << name;
        EXPECT_FLOAT_EQ(Width(*p.object), p.width) << name;
        EXPECT_FLOAT_EQ(Height(*p.object), p.height) << name;
    }

    // The fitter's resize of the column (a root group) asked for one more pass, deferred to the
    // next frame; it changes nothing, and from then on a frame without change queues nothing,
    // writes nothing to the canvas and allocates nothing.
    harness.Step(0.02f);
    EXPECT_EQ(Queued(), 1); // the column's request, made while the layout ran
    OndrelEngine::Canvas::SendWillRenderCanvases();
    EXPECT_EQ(Height(*column), 52.0f);
    EXPECT_FLOAT_EQ(Left(*tiles[1]), 34.0f);
    const int32_t writes = g_Canvas.writes;
    harness.Step(0.02f);
    EXPECT_EQ(Queued(), 0);
    const size_t before = GC_get_total_bytes();
    OndrelEngine::Canvas::SendWillRenderCanvases();
    EXPECT_EQ(GC_get_total_bytes() - before, 0u);
    harness.Step(0.02f);
    EXPECT_EQ(g_Canvas.writes, writes);
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

TEST_F(LayoutScene, ADirtyGroupRebuildsWithoutAllocatingAfterWarmUp)
{
    Build();
    mr::Ref<RowLayoutGroup> rowGroup = W(*row)->GetComponent<RowLayoutGroup>();
    for (int frame = 0; frame < 3; ++frame)
    {
        harness.Step(0.02f);
        OndrelEngine::Canvas::SendWillRenderCanvases();
    }
    size_t allocated = 0;
    for (int frame = 0; frame < 4; ++frame)
    {
        rowGroup->set_spacing(frame % 2 == 0 ? 6.0f : 4.0f);
        const size_t before = GC_get_total_bytes();
        OndrelEngine::Canvas::SendWillRenderCanvases();
        if (frame >= 2) // after warm-up
            allocated += GC_get_total_bytes() - before;
    }
    EXPECT_EQ(allocated, 0u);
    EXPECT_FLOAT_EQ(Left(*tiles[2]), 114.0f);
}
} // namespace LayoutSceneTests
