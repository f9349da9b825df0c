// OndrelEngine.UI.CellGridLayoutGroup: arranges its children in a grid of equal cells. The group
// decides the number of columns and rows (flexible, or fixed columns or rows), fills the cells row
// by row or column by column from a chosen corner, aligns the block inside its padded rectangle,
// and reports its own minimum and preferred size to the layout system. Main thread.
#pragma once

#include "Managed/OndrelEngine/UI/Layout/LayoutGroupBase.h"

namespace OndrelEngine::UI
{
// Horizontal side = value mod 2 (0 left), vertical side = value div 2 (0 upper).
enum class GridStartCorner : int32_t
{
    UpperLeft = 0,
    UpperRight = 1,
    LowerLeft = 2,
    LowerRight = 3,
};

enum class GridFillAxis : int32_t
{
    FillRows = 0,    // consecutive children go across, then the next row
    FillColumns = 1, // consecutive children go down, then the next column
};

enum class GridConstraint : int32_t
{
    Flexible = 0,
    FixedColumnCount = 1,
    FixedRowCount = 2,
};

class CellGridLayoutGroup : public LayoutGroupBase
{
    MR_CLASS(CellGridLayoutGroup, LayoutGroupBase)
public:
    GridStartCorner startCorner;
    GridFillAxis startAxis;
    Vector2 cellSize;
    Vector2 cellSpacing;
    GridConstraint constraint;
    int32_t constraintCount; // at least 1 through the setter; a stored value below 1 reads as 1

    void ctor();

    GridStartCorner get_startCorner() { return startCorner; }
    void set_startCorner(GridStartCorner value);
    GridFillAxis get_startAxis() { return startAxis; }
    void set_startAxis(GridFillAxis value);
    Vector2 get_cellSize() { return cellSize; }
    void set_cellSize(Vector2 value);
    Vector2 get_cellSpacing() { return cellSpacing; }
    void set_cellSpacing(Vector2 value);
    GridConstraint get_constraint() { return constraint; }
    void set_constraint(GridConstraint value);
    int32_t get_constraintCount() { return constraintCount; }
    void set_constraintCount(int32_t value);

    void ComputeHorizontalSizes() override;
    void ComputeVerticalSizes() override;
    void ApplyHorizontalLayout() override { PlaceCells(0); }
    void ApplyVerticalLayout() override { PlaceCells(1); }
    // Axis 0 sets anchors and sizes only; axis 1 positions every child in its cell.
    void PlaceCells(int32_t axis);

private:
    // The settings as the layout reads them: finite sizes, a count of at least 1, known modes.
    struct Settings
    {
        float cw, ch, sx, sy;
        int32_t count;
        GridConstraint constraint;
        int32_t corner;
        GridFillAxis axis;
    };
    Settings ReadSettings();
};
} // namespace OndrelEngine::UI
