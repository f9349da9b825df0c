// The cell grid: counts, reported sizes and cells for the flexible and fixed constraints, the
// start corners, an exact fit, the count's clamp, an empty grid, and the horizontal pass that
// only sizes.
#include <gtest/gtest.h>

#include "Managed/OndrelEngine/UI/Layout/CellGridLayoutGroup.h"
#include "Tests/Managed/OndrelEngine/UI/Layout/LayoutTestSupport.h"

namespace CellGridLayoutGroupTests
{
using namespace LayoutTestSupport;
using Cell = std::pair<int, int>;

// Grid() builds a group with a given number of children, Run() lays it out at once, and Cells()
// turns the resulting positions back into columns and rows, so the tests compare whole-number
// cells instead of coordinates. The children list belongs to the grid made last, so a test must
// finish with one grid before asking for the next. The last test also calls the horizontal and
// vertical passes by hand, to see the state between them.
class CellGridCase : public LayoutCase
{
protected:
    std::vector<GameObject*> children;

    mr::Ref<CellGridLayoutGroup> Grid(float width, float height, int count)
    {
        GameObject& root = Node("grid", nullptr, width, height);
        mr::Ref<CellGridLayoutGroup> grid = Add<CellGridLayoutGroup>(root);
        children.clear();
        // The children start at 10 x 10 so that a size of 100 x 100 later on can only have come
        // from the grid.
        for (int i = 0; i < count; ++i)
            children.push_back(&Node(("cell" + std::to_string(i)).c_str(), &root, 10, 10));
        return grid;
    }
    void Run(mr::Ref<CellGridLayoutGroup> grid) { LayoutRebuildTask::RebuildNow(grid->get_rectTransform()); }
    // Column and row of each child, from its position (cells of the grid's size, no spacing).
    std::vector<Cell> Cells(mr::Ref<CellGridLayoutGroup> grid)
    {
        // One cell plus its spacing, so a child at left 200 with a step of 100 is in column 2.
        // Padding is not subtracted, so a grid with padding needs its own calculation.
        const Vector2 step = grid->get_cellSize() + grid->get_cellSpacing();
        std::vector<Cell> cells;
        for (GameObject* child : children)
            cells.push_back({int(std::lround(Left(*child) / step.x)), int(std::lround(Top(*child) / step.y))});
        return cells;
    }
};

TEST_F(CellGridCase, FlexibleGridOfFiveFillsRowsFromTheChosenCorner)
{
    // Two columns of 100 fit in 250, so five children need three rows.
    mr::Ref<CellGridLayoutGroup> grid = Grid(250, 400, 5);
    Run(grid);
    EXPECT_EQ(Cells(grid), (std::vector<Cell>{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}}));
    // A flexible grid can shrink to a single column, so its minimum is one cell wide.
    EXPECT_EQ(grid->MinimumWidth(), 100.0f);
    EXPECT_EQ(grid->PreferredWidth(), 300.0f); // Ceil(sqrt 5) = 3 columns
    EXPECT_EQ(grid->StretchWidth(), -1.0f);
    // The height follows from the width the grid really has: two columns make three rows, and
    // minimum and preferred are equal.
    EXPECT_EQ(grid->MinimumHeight(), 300.0f);
    EXPECT_EQ(grid->PreferredHeight(), 300.0f);
    for (GameObject* child : children)
        EXPECT_EQ(R(*child)->get_sizeDelta(), Vector2(100, 100));

    grid->set_startCorner(GridStartCorner::LowerRight);
    Run(grid);
    const std::vector<Cell> cells = Cells(grid);
    // The corner mirrors the cells within the 2 x 3 block: (0, 0) becomes (1, 2), and the fifth
    // child's (0, 2) becomes (1, 0).
    EXPECT_EQ(cells[0], Cell(1, 2));
    EXPECT_EQ(cells[4], Cell(1, 0));
}

TEST_F(CellGridCase, FixedCountsExactFitAndTheCountsClamp)
{
    struct Row
    {
        int children;
        float width, spacing;
        int padding;
        GridConstraint constraint;
        // Read by the fixed constraints; the Flexible row derives its columns from the width.
        int32_t count;
        float height; // reported
        Cell last;
    };
    // Seven children in 3 columns take Ceil(7 / 3 - 0.001) = 3 rows, and index 6 lands at (6 % 3,
    // 6 / 3) = (0, 2). The flexible row has (330 - 10 + 10) / 110 = 3 columns, so index 3 starts
    // the second row, and the height is 2 * 110 - 10 = 210.
    const Row rows[] = {
        {7, 1000, 0, 0, GridConstraint::FixedColumnCount, 3, 300, {0, 2}},
        {6, 1000, 0, 0, GridConstraint::FixedColumnCount, 3, 200, {2, 1}}, // the 0.001 keeps 2 rows
        {4, 10 + 3 * 100 + 2 * 10, 10, 5, GridConstraint::Flexible, 2, 210, {0, 1}}, // exactly 3 columns fit
        {5, 1000, 0, 0, GridConstraint::FixedRowCount, 2, 200, {1, 1}}, // 2 rows of 3 columns
    };
    for (const Row& row : rows)
    {
        mr::Ref<CellGridLayoutGroup> grid = Grid(row.width, 1000, row.children);
        grid->set_cellSpacing(Vector2(row.spacing, row.spacing));
        mr::Ref<OndrelEngine::RectOffset> padding = mr::New<OndrelEngine::RectOffset>();
        padding->set_left(row.padding);
        padding->set_right(row.padding);
        grid->set_padding(padding);
        grid->set_constraint(row.constraint);
        grid->set_constraintCount(row.count);
        Run(grid);
        EXPECT_EQ(grid->PreferredHeight(), row.height) << row.children << " children";
        const Vector2 step = grid->get_cellSize() + grid->get_cellSpacing();
        GameObject& last = *children.back();
        // The left padding is taken off before dividing; the top has none in these rows.
        EXPECT_EQ(Cell(int(std::lround((Left(last) - float(row.padding)) / step.x)), int(std::lround(Top(last) / step.y))), row.last)
            << row.children << " children";
        // The last child's parent is this row's grid, which is switched off before the next one is
        // built.
        R(*children.back())->get_parent()->get_gameObject()->SetActive(false);
    }

    mr::Ref<CellGridLayoutGroup> grid = Grid(100, 100, 0);
    for (int32_t count : {0, -4})
    {
        // Starting from 5 makes the clamp visible; a count that was already 1 would pass even if
        // the setter ignored the call.
        grid->set_constraintCount(5);
        grid->set_constraintCount(count);
        EXPECT_EQ(grid->get_constraintCount(), 1) << count;
    }
}

TEST_F(CellGridCase, EmptyGridAndTheHorizontalPass)
{
    mr::Ref<CellGridLayoutGroup> empty = Grid(300, 300, 0);
    mr::Ref<OndrelEngine::RectOffset> padding = mr::New<OndrelEngine::RectOffset>();
    padding->set_left(6);
    padding->set_right(4);
    empty->set_padding(padding);
    empty->set_cellSpacing(Vector2(3, 3));
    Run(empty);
    // With no children the minimum still counts one column, while the preferred width counts
    // Ceil(sqrt 0) = 0 columns and still takes off one spacing: 10 + 0 * 103 - 3 = 7.
    EXPECT_EQ(empty->MinimumWidth(), 10.0f + 100.0f);
    EXPECT_EQ(empty->PreferredWidth(), 10.0f - 3.0f);

    // The horizontal pass sets anchors (0, 1) and the cell size and positions nothing.
    mr::Ref<CellGridLayoutGroup> grid = Grid(300, 300, 2);
    const Vector2 before = R(*children[1])->get_anchoredPosition();
    // The sizes come first because that pass gathers the children which the apply pass then works
    // on.
    grid->ComputeHorizontalSizes();
    grid->ApplyHorizontalLayout();
    EXPECT_EQ(R(*children[1])->get_anchorMin(), Vector2(0, 1));
    EXPECT_EQ(R(*children[1])->get_anchorMax(), Vector2(0, 1));
    EXPECT_EQ(R(*children[1])->get_sizeDelta(), Vector2(100, 100));
    EXPECT_EQ(R(*children[1])->get_anchoredPosition(), before);
    grid->ComputeVerticalSizes();
    grid->ApplyVerticalLayout();
    // The vertical pass places the children on both axes, so the columns are right only after it.
    EXPECT_EQ(Cells(grid), (std::vector<Cell>{{0, 0}, {1, 0}}));

    // A fixed count far above the children rounds the other count to 0 (n / count - 0.001 < 0):
    // the cells still go one to a line instead of dividing by that 0.
    for (GridConstraint constraint : {GridConstraint::FixedColumnCount, GridConstraint::FixedRowCount})
    {
        mr::Ref<CellGridLayoutGroup> sparse = Grid(300, 300, 1);
        sparse->set_constraint(constraint);
        sparse->set_constraintCount(5000);
        // The fill axis is chosen so that the count of 0 becomes the cells per line: 5000 fixed
        // columns give Ceil(1 / 5000 - 0.001) = 0 rows, and filling by columns would divide by
        // those rows.
        sparse->set_startAxis(constraint == GridConstraint::FixedColumnCount ? GridFillAxis::FillColumns : GridFillAxis::FillRows);
        Run(sparse);
        EXPECT_EQ(Cells(sparse), (std::vector<Cell>{{0, 0}})) << int(constraint);
    }
}
} // namespace CellGridLayoutGroupTests
