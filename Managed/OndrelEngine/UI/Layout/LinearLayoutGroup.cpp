// The row and column groups' size computation and placement, and their descriptions.
#include "Managed/OndrelEngine/UI/Layout/LinearLayoutGroup.h"

#include <algorithm>

#include "Managed/OndrelEngine/CoreModule/Attributes/Attributes.h"
#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"
#include "Managed/OndrelEngine/UI/Core/ChangeSetter.h"

namespace OndrelEngine::UI
{
namespace LinearLayoutText
{
constexpr const char* kSourceSize =
    "A layout source under a row or column group reports a size that is not finite; the group counts it as 0.";
} // namespace LinearLayoutText

void LinearLayoutGroup::ctor()
{
    spacing = 0.0f;
    expandChildWidth = true;
    expandChildHeight = true;
    controlChildWidth = true;
    controlChildHeight = true;
    Base::ctor();
}

// Stamps out one setter per setting. MarkDirty runs only when SetValueIfChanged answers true, so
// writing the value already held asks for no new layout.
#define ONDREL_UI_LINEAR_SETTER(Type, field)                \
    void LinearLayoutGroup::set_##field(Type value)         \
    {                                                        \
        if (ChangeSetter::SetValueIfChanged(field, value))   \
            MarkDirty();                                     \
    }
ONDREL_UI_LINEAR_SETTER(float, spacing)
ONDREL_UI_LINEAR_SETTER(bool, expandChildWidth)
ONDREL_UI_LINEAR_SETTER(bool, expandChildHeight)
ONDREL_UI_LINEAR_SETTER(bool, controlChildWidth)
ONDREL_UI_LINEAR_SETTER(bool, controlChildHeight)
#undef ONDREL_UI_LINEAR_SETTER

void LinearLayoutGroup::GetChildSizes(mr::Ref<RectTransform> child, int32_t axis, bool control, bool expand, float& minimum,
    float& preferred, float& stretch, bool& hadNonFinite)
{
    // Without control the child's sizeDelta serves as both minimum and preferred size, so
    // interpolating between the two cannot change it, and only expand can widen its slot.
    if (control)
    {
        LayoutQuery::GetSizes(child, axis, minimum, preferred, stretch);
    }
    else
    {
        minimum = preferred = child->get_sizeDelta().get_Item(axis);
        stretch = 0.0f;
    }
    // One infinite or NaN answer would spread to every later sibling through the running position.
    hadNonFinite = false;
    // Has to come before expand is applied: std::max(NaN, 1) answers NaN, whereas a NaN stretch
    // zeroed here becomes 1 below.
    for (float* value : {&minimum, &preferred, &stretch})
        if (!IsFiniteSize(*value))
        {
            *value = 0.0f;
            hadNonFinite = true;
        }
    if (expand)
        stretch = std::max(stretch, 1.0f);
}

// GetChildSizes is static and can only answer that a size was replaced; this wrapper has the
// instance, so it does the reporting. Sizing and placement both read children through it and so
// follow the same rules.
void LinearLayoutGroup::ChildSizes(mr::Ref<RectTransform> child, int32_t axis, bool control, bool expand, float& minimum, float& preferred, float& stretch)
{
    bool hadNonFinite = false;
    GetChildSizes(child, axis, control, expand, minimum, preferred, stretch, hadNonFinite);
    if (hadNonFinite)
        ReportLayoutFaultOnce(reportedFaults, kGroupFaultSourceSize, mr::Ref<Object>(this), LinearLayoutText::kSourceSize);
}

// Sums the children on the stacking axis, takes the largest on the cross axis, and stores the
// totals with SetLayoutTotals. PlaceChildrenOnAxis reads them back when stacking, so this has to
// run first for that axis. With padding 10, spacing 5 and two children of minimum 20 and preferred
// 40, the stacking totals are 10 + 25 + 25 - 5 = 55 and 10 + 45 + 45 - 5 = 95.
void LinearLayoutGroup::ComputeAxisSizes(int32_t axis, bool vertical)
{
    const float padA = PaddingOnAxis(axis);
    const float gap = FiniteSetting(spacing);
    const bool control = axis == 0 ? controlChildWidth : controlChildHeight;
    const bool expand = axis == 0 ? expandChildWidth : expandChildHeight;
    // A row crosses on axis 1, a column on axis 0.
    const bool cross = vertical != (axis == 1);
    float totalMin = padA, totalPref = padA, totalStretch = 0.0f;
    const int32_t count = childRects->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        float minimum, preferred, stretch;
        ChildSizes(childRects->get_Item(i), axis, control, expand, minimum, preferred, stretch);
        if (cross)
        {
            totalMin = std::max(minimum + padA, totalMin);
            totalPref = std::max(preferred + padA, totalPref);
            totalStretch = std::max(stretch, totalStretch);
        }
        else
        {
            totalMin += minimum + gap;
            totalPref += preferred + gap;
            totalStretch += stretch;
        }
    }
    // The loop added a gap after the last child too. An empty group added none, so its total must
    // stay at the padding alone.
    if (!cross && count > 0)
    {
        totalMin -= gap;
        totalPref -= gap;
    }
    // Children may report a preferred size below their minimum; raising the total keeps the
    // divisor totalPref - totalMin in PlaceChildrenOnAxis from going negative.
    totalPref = std::max(totalMin, totalPref);
    SetLayoutTotals(totalMin, totalPref, totalStretch, axis);
}

void LinearLayoutGroup::PlaceChildrenOnAxis(int32_t axis, bool vertical)
{
    mr::Ref<RectTransform> rect = get_rectTransform();
    if (IsNull(rect))
        return;
    const float size = rect->get_rect().get_size().get_Item(axis);
    const float alignment = GetAlignmentOnAxis(axis);
    const bool control = axis == 0 ? controlChildWidth : controlChildHeight;
    const bool expand = axis == 0 ? expandChildWidth : expandChildHeight;
    const bool cross = vertical != (axis == 1);
    const float padA = PaddingOnAxis(axis);
    const int32_t count = childRects->get_Count();
    if (cross)
    {
        const float inner = size - padA;
        // GetStartOffset for each child, with the group's padding and size read once for all.
        const float padStart = axis == 0 ? PaddingLeft() : PaddingTop();
        for (int32_t i = 0; i < count; ++i)
        {
            mr::Ref<RectTransform> child = childRects->get_Item(i);
            float minimum, preferred, stretch;
            ChildSizes(child, axis, control, expand, minimum, preferred, stretch);
            // A stretching child may fill the padded length, any other stops at its preferred
            // size, and neither goes below its minimum, even if it then overflows. With size 100,
            // padding 20, minimum 20 and preferred 50, the slot is 50 without stretch and 80 with
            // it.
            const float upper = stretch > 0.0f ? size : preferred;
            const float space = inner < minimum ? minimum : (inner > upper ? upper : inner);
            const float start = padStart + (size - (space + padA)) * alignment;
            if (control)
                SetChildAlongAxis(child, axis, start, space);
            else
                SetChildAlongAxis(child, axis, start + (space - child->get_sizeDelta().get_Item(axis)) * alignment);
        }
        return;
    }

    const float gap = FiniteSetting(spacing);
    float pos = axis == 0 ? PaddingLeft() : PaddingTop();
    const float totalMin = GetTotalMinimumSize(axis);
    const float totalPref = GetTotalPreferredSize(axis);
    const float totalStretch = GetTotalStretchSize(axis);
    // Aligned only when nothing stretches into the free length.
    if (totalStretch == 0.0f && totalPref < size)
        pos = GetStartOffset(axis, totalPref - padA);
    // Equal totals would make the divisor 0. With totals of 55 and 95, a size of 75 gives 20 / 40
    // = 0.5, so two children of 20 to 40 get 30 each, and 30 + 5 + 30 plus padding 10 fills the
    // 75.
    const float lerp = totalMin == totalPref ? 0.0f : Mathf::Clamp01((size - totalMin) / (totalPref - totalMin));
    // Length is handed out only beyond the preferred total. At size 135 with the same two children
    // and stretch 1 each, 40 / 2 = 20 goes to each, making them 60.
    const float extra = size > totalPref && totalStretch > 0.0f ? (size - totalPref) / totalStretch : 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        mr::Ref<RectTransform> child = childRects->get_Item(i);
        float minimum, preferred, stretch;
        ChildSizes(child, axis, control, expand, minimum, preferred, stretch);
        const float childSize = minimum + (preferred - minimum) * lerp + stretch * extra;
        // A child that keeps its own size is aligned inside its slot instead: one of 40 in a slot
        // of 60 at alignment 0.5 starts 10 further in.
        if (control)
            SetChildAlongAxis(child, axis, pos, childSize);
        else
            SetChildAlongAxis(child, axis, pos + (childSize - child->get_sizeDelta().get_Item(axis)) * alignment);
        // Advances by the slot, not by the child's own size, so a child that does not fill its
        // slot does not shift the later ones.
        pos += childSize + gap;
    }
}
} // namespace OndrelEngine::UI

using OndrelEngine::UI::kUIAssembly;
using OndrelEngine::UI::kUINamespace;

MR_DESCRIBE(OndrelEngine::UI::LinearLayoutGroup, c)
{
    c.Name(kUIAssembly, kUINamespace, "LinearLayoutGroup");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract;
    // The settings are described and serialized once here; the row and column descriptions below
    // add none of their own.
    MR_FIELD(c, spacing, mr::Protected).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, expandChildWidth, mr::Protected).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, expandChildHeight, mr::Protected).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, controlChildWidth, mr::Protected).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, controlChildHeight, mr::Protected).Attr<OndrelEngine::SerializeField>();
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, spacing);
    MR_PROPERTY(c, expandChildWidth);
    MR_PROPERTY(c, expandChildHeight);
    MR_PROPERTY(c, controlChildWidth);
    MR_PROPERTY(c, controlChildHeight);
    MR_METHOD(c, ComputeAxisSizes, mr::Protected);
    MR_METHOD(c, PlaceChildrenOnAxis, mr::Protected);
}

// The four layout operations of the base, in its slot order.
#define ONDREL_UI_DESCRIBE_LINEAR_GROUP(c, name)                      \
    c.Name(kUIAssembly, kUINamespace, name);                          \
    MR_CTOR(c, ctor);                                                 \
    MR_METHOD(c, ComputeHorizontalSizes, mr::Public).Virtual();       \
    MR_METHOD(c, ComputeVerticalSizes, mr::Public).Virtual();         \
    MR_METHOD(c, ApplyHorizontalLayout, mr::Public).Virtual();        \
    MR_METHOD(c, ApplyVerticalLayout, mr::Public).Virtual()

MR_DESCRIBE(OndrelEngine::UI::RowLayoutGroup, c)
{
    ONDREL_UI_DESCRIBE_LINEAR_GROUP(c, "RowLayoutGroup");
}

MR_DESCRIBE(OndrelEngine::UI::ColumnLayoutGroup, c)
{
    ONDREL_UI_DESCRIBE_LINEAR_GROUP(c, "ColumnLayoutGroup");
}
#undef ONDREL_UI_DESCRIBE_LINEAR_GROUP
