// The cell grid's counts, sizes and placement, and its descriptions.
#include "Managed/OndrelEngine/UI/Layout/CellGridLayoutGroup.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Managed/OndrelEngine/CoreModule/Attributes/Attributes.h"
#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"
#include "Managed/OndrelEngine/UI/Core/ChangeSetter.h"

namespace OndrelEngine::UI
{
namespace CellGridText
{
// Sizes and places a group's children as equal cells. The passes depend on their order:
// ComputeHorizontalSizes has the base refill childRects and stores the width totals,
// ApplyHorizontalLayout fixes anchors and sizes, ComputeVerticalSizes derives the height from the
// width the rect has by then, and ApplyVerticalLayout positions the cells. Each pass reads the
// stored fields through ReadSettings, so unusable values are replaced before they enter the
// arithmetic. The setters only store a value and, when it changed, request a rebuild through
// MarkDirty.
constexpr const char* kEnumeration =
    "A cell grid holds a start corner, fill axis or constraint outside its range; the grid reads it as the first value.";
} // namespace CellGridText

namespace
{
// Stands for "no limit" when a cell plus its gap takes no room; callers either test for it or
// clamp it to the number of children.
constexpr int32_t kUnlimitedCells = std::numeric_limits<int32_t>::max();

// The lower bound is tested first and lo may exceed hi, which std::clamp does not allow. With no
// children the call is (5, 1, 0) and gives 0.
int32_t ClampCount(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Ceil(n / count - 0.001), converted with saturation.
int32_t LinesFor(int32_t n, int32_t count)
{
    // The 0.001 keeps an exact division from rounding up to an extra line: 6 children in 3 columns
    // give 1.999 and so 2 rows, 7 give 2.332 and so 3. No children give 0 lines.
    return Mathf::CeilToInt(float(n) / float(count) - 0.001f);
}

// How many cells of `cell` with `gap` fit in `length`; unlimited when a cell takes no room.
int32_t CellsThatFit(float length, float pad, float cell, float gap)
{
    // This test also keeps the division below from having a zero or negative divisor.
    if (cell + gap <= 0.0f)
        return kUnlimitedCells;
    // One gap is added to the length because n cells have only n - 1 gaps. Cells of 100 with gap
    // 10 in 320 give 330.001 / 110, so 3 fit exactly; the 0.001 absorbs float error at that edge.
    // A length too short for one cell still yields 1.
    return std::max(1, Mathf::FloorToInt((gap + (length - pad) + 0.001f) / (gap + cell)));
}
} // namespace

void CellGridLayoutGroup::ctor()
{
    startCorner = GridStartCorner::UpperLeft;
    startAxis = GridFillAxis::FillRows;
    cellSize = Vector2(100.0f, 100.0f);
    cellSpacing = Vector2(0.0f, 0.0f);
    constraint = GridConstraint::Flexible;
    // Has no effect while the constraint is Flexible; the two fixed modes read it.
    constraintCount = 2;
    Base::ctor();
}

// Generates a setter that calls MarkDirty only when the helper reports a change. The value is not
// range-checked here, so ReadSettings has to cope with an enumeration value outside its range.
#define ONDREL_UI_GRID_SETTER(Type, field)                  \
    void CellGridLayoutGroup::set_##field(Type value)       \
    {                                                        \
        if (ChangeSetter::SetValueIfChanged(field, value))   \
            MarkDirty();                                     \
    }
ONDREL_UI_GRID_SETTER(GridStartCorner, startCorner)
ONDREL_UI_GRID_SETTER(GridFillAxis, startAxis)
ONDREL_UI_GRID_SETTER(GridConstraint, constraint)
#undef ONDREL_UI_GRID_SETTER

// Vectors compare as the engine compares them (a squared difference below 1e-10).
void CellGridLayoutGroup::set_cellSize(Vector2 value)
{
    // A change of 0.000005 on one axis squares to 2.5e-11, so it counts as equal and is dropped. A
    // NaN never compares equal, so it is stored and later read as 0.
    if (cellSize == value)
        return;
    cellSize = value;
    MarkDirty();
}

void CellGridLayoutGroup::set_cellSpacing(Vector2 value)
{
    if (cellSpacing == value)
        return;
    cellSpacing = value;
    MarkDirty();
}

void CellGridLayoutGroup::set_constraintCount(int32_t value)
{
    // The value is raised to 1 before the comparison, so setting 0 on a grid that already holds 1
    // requests no rebuild.
    if (ChangeSetter::SetValueIfChanged(constraintCount, std::max(1, value)))
        MarkDirty();
}

// Works on a copy: the stored fields keep their bad values, and only the returned settings are
// corrected.
CellGridLayoutGroup::Settings CellGridLayoutGroup::ReadSettings()
{
    Settings s{};
    s.cw = FiniteSetting(cellSize.x);
    s.ch = FiniteSetting(cellSize.y);
    s.sx = FiniteSetting(cellSpacing.x);
    s.sy = FiniteSetting(cellSpacing.y);
    // A stored count below 1 bypassed the setter; dividing by it would end the process.
    s.count = std::max(1, constraintCount);
    const int32_t mode = static_cast<int32_t>(constraint), corner = static_cast<int32_t>(startCorner), axis = static_cast<int32_t>(startAxis);
    // The three enumerations share one fault bit, so a second bad one on the same component is not
    // logged again.
    const bool known = mode >= 0 && mode <= 2 && corner >= 0 && corner <= 3 && axis >= 0 && axis <= 1;
    if (!known)
        ReportLayoutFaultOnce(reportedFaults, kGroupFaultEnumeration, mr::Ref<Object>(this), CellGridText::kEnumeration);
    // Each setting falls back on its own: a bad axis becomes FillRows while a valid fixed column
    // count stays in force.
    s.constraint = mode >= 0 && mode <= 2 ? constraint : GridConstraint::Flexible;
    s.corner = corner >= 0 && corner <= 3 ? corner : 0;
    s.axis = axis >= 0 && axis <= 1 ? startAxis : GridFillAxis::FillRows;
    return s;
}

void CellGridLayoutGroup::ComputeHorizontalSizes()
{
    // Must come first, since it refills childRects; the count below and the later passes all use
    // that list.
    LayoutGroupBase::ComputeHorizontalSizes();
    const Settings s = ReadSettings();
    const int32_t n = childRects->get_Count();
    int32_t minColumns = 1, preferredColumns = 1;
    switch (s.constraint)
    {
    case GridConstraint::FixedColumnCount:
        minColumns = preferredColumns = s.count;
        break;
    case GridConstraint::FixedRowCount:
        minColumns = preferredColumns = LinesFor(n, s.count);
        break;
    default:
        minColumns = 1;
        // Aims at a roughly square block: 7 children have a root of about 2.65 and so prefer 3
        // columns, while the minimum stays at one.
        preferredColumns = Mathf::CeilToInt(std::sqrt(float(n)));
        break;
    }
    const float padH = PaddingOnAxis(0);
    // Each column brings one spacing, so the surplus last one is taken off. Three columns of 100
    // with spacing 10 and padding 20 give 330 + 20 - 10 = 340.
    SetLayoutTotals((s.cw + s.sx) * float(minColumns) + padH - s.sx, (s.cw + s.sx) * float(preferredColumns) + padH - s.sx, -1.0f, 0);
}

void CellGridLayoutGroup::ComputeVerticalSizes()
{
    const Settings s = ReadSettings();
    const int32_t n = childRects->get_Count();
    int32_t rows = 0;
    switch (s.constraint)
    {
    case GridConstraint::FixedRowCount:
        rows = s.count;
        break;
    case GridConstraint::FixedColumnCount:
        rows = LinesFor(n, s.count);
        break;
    default:
    {
        // The row count depends on the rect's current width, so the horizontal layout has to be
        // applied before this runs. A missing rect reads as width 0, which gives one column for
        // cells that take room.
        mr::Ref<RectTransform> rect = get_rectTransform();
        const float width = IsNull(rect) ? 0.0f : rect->get_rect().get_width();
        const int32_t columns = CellsThatFit(width, PaddingOnAxis(0), s.cw, s.sx);
        // Unlimited columns (cells that take no width) put every child in one row.
        rows = columns == kUnlimitedCells ? (n > 0 ? 1 : 0) : Mathf::CeilToInt(float(n) / float(columns));
        break;
    }
    }
    const float size = (s.ch + s.sy) * float(rows) + PaddingOnAxis(1) - s.sy;
    // Minimum and preferred height are equal, because the row count is already settled by the
    // constraint or the width.
    SetLayoutTotals(size, size, -1.0f, 1);
}

void CellGridLayoutGroup::PlaceCells(int32_t axis)
{
    const Settings s = ReadSettings();
    const int32_t n = childRects->get_Count();
    if (axis == 0)
    {
        // Both anchors go to the parent's upper left corner. With coinciding anchors the size
        // delta is the size itself, so the cell size can be written directly on both axes.
        for (int32_t i = 0; i < n; ++i)
        {
            mr::Ref<RectTransform> child = childRects->get_Item(i);
            child->set_anchorMin(Vector2(0.0f, 1.0f));
            child->set_anchorMax(Vector2(0.0f, 1.0f));
            child->set_sizeDelta(Vector2(s.cw, s.ch));
        }
        return;
    }

    mr::Ref<RectTransform> rect = get_rectTransform();
    if (IsNull(rect))
        return;
    const Vector2 size = rect->get_rect().get_size();
    int32_t cellsX = 1, cellsY = 1;
    switch (s.constraint)
    {
    case GridConstraint::FixedColumnCount:
        cellsX = s.count;
        cellsY = LinesFor(n, cellsX);
        break;
    case GridConstraint::FixedRowCount:
        cellsY = s.count;
        cellsX = LinesFor(n, cellsY);
        break;
    default:
        // In flexible mode both counts come from the rect's final size, which is why positioning
        // waits for the vertical pass.
        cellsX = CellsThatFit(size.x, PaddingOnAxis(0), s.cw, s.sx);
        cellsY = CellsThatFit(size.y, PaddingOnAxis(1), s.ch, s.sy);
        break;
    }
    const int32_t cornerX = s.corner % 2, cornerY = s.corner / 2;
    int32_t perLine, usedX, usedY;
    if (s.axis == GridFillAxis::FillRows)
    {
        perLine = cellsX;
        // The block to align is only as wide as the cells in use: 2 children with room for 5
        // columns give usedX 2, so centring centres two cells. An unlimited count is cut down to n
        // here as well.
        usedX = ClampCount(cellsX, 1, n);
        usedY = ClampCount(cellsY, 1, Mathf::CeilToInt(float(n) / float(std::max(1, perLine))));
    }
    else
    {
        perLine = cellsY;
        usedY = ClampCount(cellsY, 1, n);
        usedX = ClampCount(cellsX, 1, Mathf::CeilToInt(float(n) / float(std::max(1, perLine))));
    }
    // A fixed count far above the children rounds the other count to 0 (the 0.001 allowance).
    perLine = std::max(1, perLine);

    // Padding is left out because GetStartOffset adds it.
    const float requiredX = float(usedX) * s.cw + float(usedX - 1) * s.sx;
    const float requiredY = float(usedY) * s.ch + float(usedY - 1) * s.sy;
    const float startX = GetStartOffset(0, requiredX);
    const float startY = GetStartOffset(1, requiredY);
    for (int32_t i = 0; i < n; ++i)
    {
        int32_t col, row;
        if (s.axis == GridFillAxis::FillRows)
        {
            // With 3 per line, child 5 lands in column 2 of row 1; filling by columns swaps the
            // two results.
            col = i % perLine;
            row = i / perLine;
        }
        else
        {
            col = i / perLine;
            row = i % perLine;
        }
        // Mirrors within the used cells, so the first child takes the far side: with usedX 3,
        // column 0 becomes 2 and column 2 becomes 0.
        if (cornerX == 1)
            col = usedX - 1 - col;
        if (cornerY == 1)
            row = usedY - 1 - row;
        mr::Ref<RectTransform> child = childRects->get_Item(i);
        SetChildAlongAxis(child, 0, startX + (s.cw + s.sx) * float(col), s.cw);
        SetChildAlongAxis(child, 1, startY + (s.ch + s.sy) * float(row), s.ch);
    }
}
} // namespace OndrelEngine::UI

using OndrelEngine::UI::kUIAssembly;
using OndrelEngine::UI::kUINamespace;

// The numbers behind these names matter: PlaceCells splits a corner by remainder and quotient of
// 2, and ReadSettings accepts only 0 to 3.
MR_DESCRIBE_ENUM(OndrelEngine::UI::GridStartCorner, c)
{
    using E = OndrelEngine::UI::GridStartCorner;
    c.Name(kUIAssembly, kUINamespace, "GridStartCorner");
    c.Value("UpperLeft", E::UpperLeft).Value("UpperRight", E::UpperRight).Value("LowerLeft", E::LowerLeft).Value("LowerRight", E::LowerRight);
}

MR_DESCRIBE_ENUM(OndrelEngine::UI::GridFillAxis, c)
{
    using E = OndrelEngine::UI::GridFillAxis;
    c.Name(kUIAssembly, kUINamespace, "GridFillAxis");
    c.Value("FillRows", E::FillRows).Value("FillColumns", E::FillColumns);
}

MR_DESCRIBE_ENUM(OndrelEngine::UI::GridConstraint, c)
{
    using E = OndrelEngine::UI::GridConstraint;
    c.Name(kUIAssembly, kUINamespace, "GridConstraint");
    c.Value("Flexible", E::Flexible).Value("FixedColumnCount", E::FixedColumnCount).Value("FixedRowCount", E::FixedRowCount);
}

MR_DESCRIBE(OndrelEngine::UI::CellGridLayoutGroup, c)
{
    c.Name(kUIAssembly, kUINamespace, "CellGridLayoutGroup");
    // Serialized values go into the fields without passing the setters, so no range holds for them
    // until ReadSettings has run.
    MR_FIELD(c, startCorner, mr::Protected).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, startAxis, mr::Protected).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, cellSize, mr::Protected).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, cellSpacing, mr::Protected).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, constraint, mr::Protected).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, constraintCount, mr::Protected).Attr<OndrelEngine::SerializeField>();
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, startCorner);
    MR_PROPERTY(c, startAxis);
    MR_PROPERTY(c, cellSize);
    MR_PROPERTY(c, cellSpacing);
    MR_PROPERTY(c, constraint);
    MR_PROPERTY(c, constraintCount);
    MR_METHOD(c, ComputeHorizontalSizes, mr::Public).Virtual();
    MR_METHOD(c, ComputeVerticalSizes, mr::Public).Virtual();
    MR_METHOD(c, ApplyHorizontalLayout, mr::Public).Virtual();
    MR_METHOD(c, ApplyVerticalLayout, mr::Public).Virtual();
}
