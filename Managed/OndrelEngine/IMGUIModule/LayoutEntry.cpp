// Layout options, entries, groups, scrolling groups and wrapped-content entries: their option,
// measuring and placing rules, and their descriptions.
#include "Managed/OndrelEngine/IMGUIModule/LayoutEntry.h"

#include <cmath>
#include <cstdio>

#include "Managed/OndrelEngine/IMGUIModule/Event.h"
#include "Managed/OndrelEngine/IMGUIModule/GUILayoutUtility.h"
#include "Platform/ManagedRuntime/Boxing.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"

namespace OndrelEngine
{
namespace
{
// Stretch weights add as managed 32-bit integers do: wrapping, never undefined.
int32_t WrapAdd(int32_t a, int32_t b)
{
    // Unsigned addition wraps by definition, so 2147483647 + 1 becomes -2147483648, where a plain
    // int32_t sum would be undefined.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// To the nearest whole number, halves to even (as the style's rounded line height), in doubles so
// that an accumulated position is rounded once.
double RoundHalfToEven(double x)
{
    // modf splits toward zero and gives both parts the sign of x, hence the mirrored branch for
    // negatives. 2.5 splits into 2 and 0.5 and stays 2 because 2 is even; 3.5 goes to 4; -2.5 goes
    // to -2 and -3.5 to -4.
    double integral = 0.0;
    const double fraction = std::modf(x, &integral);
    const bool even = std::fmod(integral, 2.0) == 0.0;
    if (x >= 0.0)
        return fraction == 0.5 ? (even ? integral : integral + 1.0) : std::floor(x + 0.5);
    return fraction == -0.5 ? (even ? integral : integral - 1.0) : std::ceil(x - 0.5);
}

// The lower bound is tested first, so if low exceeds high, a value under low still comes back as
// low.
template <class T>
T Clamp(T value, T low, T high)
{
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

// Tests for the one shared empty style by identity, not by content: another style with the same
// settings does not count as empty. The group rules branch on this to decide who owns the outer
// margins.
bool IsEmptyStyle(const mr::Ref<GUIStyle>& style)
{
    return style.ObjectStart() == GUIStyle::get_emptyStyle().ObjectStart();
}
} // namespace

// ---- LayoutEntry

void LayoutEntry::ctor(float minWidth, float maxWidth, float minHeight, float maxHeight, mr::Ref<GUIStyle> style)
{
    Base::ctor();
    widthMin = minWidth;
    widthMax = maxWidth;
    heightMin = minHeight;
    heightMax = maxHeight;
    set_entryStyle(style ? style : GUIStyle::get_emptyStyle());
}

void LayoutEntry::ctor(float minWidth, float maxWidth, float minHeight, float maxHeight, mr::Ref<GUIStyle> style, LayoutOptions options)
{
    Base::ctor();
    widthMin = minWidth;
    widthMax = maxWidth;
    heightMin = minHeight;
    heightMax = maxHeight;
    set_entryStyle(style);
    // Options are applied after the style, so they have the last word on sizes and stretch
    // weights.
    ApplyOptionList(options);
}

// Being a spacer is decided by the entry's style alone. Groups leave a spacer's margins out of
// their sums.
bool LayoutEntry::IsSpacer()
{
    return GUILayoutUtility::IsSpacerStyle(m_EntryStyle);
}

mr::Ref<RectOffset> LayoutEntry::get_entryMargin()
{
    return m_EntryStyle->get_marginOffset();
}

// Touches the horizontal half of the rectangle alone. Width is settled before heights are
// measured, because wrapped content takes its height from placedRect.m_Width.
void LayoutEntry::PlaceHorizontally(float x, float width)
{
    placedRect.m_XMin = x;
    placedRect.m_Width = width;
}

void LayoutEntry::PlaceVertically(float y, float height)
{
    placedRect.m_YMin = y;
    placedRect.m_Height = height;
}

// A fixed size of 0 means the style fixes nothing. With fixedWidth 120 the horizontal weight is 0
// even if stretchWidth is set; with fixedWidth 0 and stretchWidth set it is 1. The style must not
// be null.
void LayoutEntry::ApplyStyle(mr::Ref<GUIStyle> style)
{
    widthStretch = (style->get_fixedWidth() == 0.0f && style->get_stretchWidth()) ? 1 : 0;
    heightStretch = (style->get_fixedHeight() == 0.0f && style->get_stretchHeight()) ? 1 : 0;
    m_EntryStyle = style;
}

// Options act in list order and a later one wins: minimum 80 then maximum 50 ends as 50-50, while
// maximum 50 then minimum 80 ends as 80-80. A null list leaves the entry untouched, and null
// elements are skipped.
void LayoutEntry::ApplyOptionList(LayoutOptions options)
{
    if (!options)
        return;
    for (int32_t i = 0; i < options.get_Length(); ++i)
    {
        mr::Ref<LayoutOption> option = options[i];
        if (!option)
            continue;
        switch (option->kind)
        {
        case LayoutOption::WidthFixed:
            // The boxed type has to match the kind: sizes are unboxed as float, stretch weights as
            // int32_t.
            widthMin = widthMax = mr::Unbox<float>(option->value);
            widthStretch = 0;
            break;
        case LayoutOption::HeightFixed:
            heightMin = heightMax = mr::Unbox<float>(option->value);
            heightStretch = 0;
            break;
        case LayoutOption::WidthMin:
            widthMin = mr::Unbox<float>(option->value);
            // The limit set last pushes the other one along so the range stays ordered. An unset
            // maximum of 0 is raised too, so a lone minimum of 80 on a 0-0 entry gives 80-80.
            if (widthMax < widthMin)
                widthMax = widthMin;
            break;
        case LayoutOption::WidthMax:
            widthMax = mr::Unbox<float>(option->value);
            if (widthMin > widthMax)
                widthMin = widthMax;
            // A maximum cancels stretching, but a stretch option later in the list turns it on
            // again.
            widthStretch = 0;
            break;
        case LayoutOption::HeightMin:
            heightMin = mr::Unbox<float>(option->value);
            if (heightMax < heightMin)
                heightMax = heightMin;
            break;
        case LayoutOption::HeightMax:
            heightMax = mr::Unbox<float>(option->value);
            if (heightMin > heightMax)
                heightMin = heightMax;
            heightStretch = 0;
            break;
        case LayoutOption::WidthStretch:
            // The value is a weight, not a flag: when a group shares out spare space, weight 3
            // receives three times as much as weight 1.
            widthStretch = mr::Unbox<int32_t>(option->value);
            break;
        case LayoutOption::HeightStretch:
            heightStretch = mr::Unbox<int32_t>(option->value);
            break;
        // Child spacing lands here for a plain entry and has no effect; LayoutGroup picks it up in
        // its own pass.
        default:
            break;
        }
    }
    // A maximum of 0 is left as it is, because measuring reads 0 as "no maximum given". This also
    // orders a range that was reversed before the options came, for example 100-60 becomes
    // 100-100.
    if (widthMax != 0.0f && widthMax < widthMin)
        widthMax = widthMin;
    if (heightMax != 0.0f && heightMax < heightMin)
        heightMax = heightMin;
}

mr::String LayoutEntry::DumpLine()
{
    // snprintf cuts the line to fit the buffer, so a very long style name shortens the output
    // instead of overrunning it.
    char line[320];
    const mr::String styleName = m_EntryStyle && m_EntryStyle->HasOwnedNative() ? m_EntryStyle->get_name() : mr::String::FromUtf8("NULL");
    // "%*s" with an empty string prints DumpIndent() spaces. Positions appear as edges, so x 10
    // with width 30 prints as 10-40, and a "+" marks a stretch weight other than 0.
    std::snprintf(line, sizeof line, "%*s%s %s (x %g-%g, y %g-%g) - W: %g-%g%s, H: %g-%g%s", DumpIndent(), "",
        (styleName ? styleName.ToUtf8() : std::string()).c_str(), GetClass()->m_Name.c_str(), static_cast<double>(placedRect.m_XMin),
        static_cast<double>(placedRect.m_XMin + placedRect.m_Width), static_cast<double>(placedRect.m_YMin),
        static_cast<double>(placedRect.m_YMin + placedRect.m_Height), static_cast<double>(widthMin), static_cast<double>(widthMax),
        widthStretch != 0 ? "+" : "", static_cast<double>(heightMin), static_cast<double>(heightMax), heightStretch != 0 ? "+" : "");
    return mr::String::FromUtf8(line);
}

mr::String LayoutEntry::DumpText()
{
    return DumpLine();
}

// ---- LayoutGroup

// One axis of the rules: the entries' fields along it, the margin and padding edges before and
// after, and the style's stretch and fixed size.
struct LayoutGroup::Axis
{
    // Pointers to members let one set of measuring and placing code serve both axes. The order of
    // these fields matters, since AxisX() and AxisY() fill them by position.
    bool horizontal;
    // These three belong to LayoutEntry, so they reach a child's fields as well as the group's
    // own.
    float LayoutEntry::*min;
    float LayoutEntry::*max;
    int32_t LayoutEntry::*stretch;
    float LayoutGroup::*childMin;
    float LayoutGroup::*childMax;
    int32_t LayoutGroup::*stretchCount;
    // True when a size option or ApplyFixedSize has set this axis, which makes the group keep its
    // children's outer margins inside.
    bool LayoutGroup::*given;
    int32_t (RectOffset::*lead)();
    int32_t (RectOffset::*trail)();
    void (RectOffset::*setLead)(int32_t);
    void (RectOffset::*setTrail)(int32_t);
    int32_t (RectOffset::*sum)();

    // The call goes to the child's own method, so a nested group measures its whole subtree before
    // its parent reads the result.
    void Compute(LayoutEntry& entry) const { horizontal ? entry.ComputeWidth() : entry.ComputeHeight(); }
    void Place(LayoutEntry& entry, float position, float size) const
    {
        horizontal ? entry.PlaceHorizontally(position, size) : entry.PlaceVertically(position, size);
    }
    bool StyleStretches(GUIStyle& style) const { return horizontal ? style.get_stretchWidth() : style.get_stretchHeight(); }
    float StyleFixed(GUIStyle& style) const { return horizontal ? style.get_fixedWidth() : style.get_fixedHeight(); }
};

namespace
{
// Declared ahead because the measuring and placing methods below use the tables before they are
// defined.
const LayoutGroup::Axis* AxisX();
const LayoutGroup::Axis* AxisY();
} // namespace

void LayoutGroup::ctor()
{
    // ApplyStyle writes into groupMargin, so that object is created before Base::ctor sets a
    // style. The starting values below are repeated in ResetToNew, and the two lists have to stay
    // in step.
    children = mr::New<EntryList>();
    vertical = true;
    resetOrigin = false;
    gap = 0.0f;
    isWindowGroup = false;
    windowId = -1;
    cursor = 0;
    // Measuring a group that has children sets these sums and the child sizes to 0 first; for a
    // group without children the starting values simply stay.
    stretchCountX = stretchCountY = 100;
    widthGiven = heightGiven = false;
    childWidthMin = childWidthMax = childHeightMin = childHeightMax = 100.0f;
    groupMargin = mr::New<RectOffset>();
    Base::ctor(0.0f, 0.0f, 0.0f, 0.0f, GUIStyle::get_emptyStyle());
}

// Returns a used group to its starting state while keeping its children list and groupMargin
// objects. The sizes must go back to 0 as well, since a leftover maximum would be read as a given
// one at the next measuring.
void LayoutGroup::ResetToNew()
{
    children->Clear();
    vertical = true;
    resetOrigin = false;
    gap = 0.0f;
    isWindowGroup = false;
    windowId = -1;
    cursor = 0;
    stretchCountX = stretchCountY = 100;
    widthGiven = heightGiven = false;
    childWidthMin = childWidthMax = childHeightMin = childHeightMax = 100.0f;
    widthMin = widthMax = heightMin = heightMax = 0.0f;
    placedRect = Rect();
    set_entryStyle(GUIStyle::get_emptyStyle());
}

// Fixes both axes from outside. The minimum can still grow when measured: with a width of 100 and
// children needing 150, FinishMeasure raises both ends to 150.
void LayoutGroup::ApplyFixedSize(float width, float height)
{
    widthMin = widthMax = width;
    heightMin = heightMax = height;
    widthStretch = heightStretch = 0;
    widthGiven = heightGiven = true;
}

void LayoutGroup::ApplyOptionList(LayoutOptions options)
{
    if (!options)
        return;
    // The base pass sets the sizes and weights; the second pass below records what matters to a
    // group alone.
    Base::ApplyOptionList(options);
    for (int32_t i = 0; i < options.get_Length(); ++i)
    {
        mr::Ref<LayoutOption> option = options[i];
        if (!option)
            continue;
        switch (option->kind)
        {
        case LayoutOption::WidthFixed:
        case LayoutOption::WidthMin:
        case LayoutOption::WidthMax:
            // Stretch options do not count as giving a width, so they leave the handling of outer
            // margins unchanged.
            widthGiven = true;
            break;
        case LayoutOption::HeightFixed:
        case LayoutOption::HeightMin:
        case LayoutOption::HeightMax:
            heightGiven = true;
            break;
        case LayoutOption::ChildSpacing:
            gap = static_cast<float>(mr::Unbox<int32_t>(option->value));
            break;
        default:
            break;
        }
    }
}

void LayoutGroup::ApplyStyle(mr::Ref<GUIStyle> style)
{
    Base::ApplyStyle(style);
    mr::Ref<RectOffset> margin = style->get_marginOffset();
    // The four values are copied instead of sharing the style's RectOffset, because FinishMeasure
    // later overwrites groupMargin. Sharing it would change the margin for everything that uses
    // the style.
    groupMargin->set_left(margin->get_left());
    groupMargin->set_right(margin->get_right());
    groupMargin->set_top(margin->get_top());
    groupMargin->set_bottom(margin->get_bottom());
}

// Hands out the children in the order they were added, one per call, so controls have to be asked
// for in the same order in which they were laid out. Asking past the end throws ArgumentException,
// and the cursor stays where it was.
mr::Ref<LayoutEntry> LayoutGroup::NextEntry()
{
    const int32_t count = children->get_Count();
    if (cursor < count)
        return children->get_Item(cursor++);
    // Without a current event there is no event type to report, so the message takes its second
    // form.
    mr::Ref<Event> current = Event::get_current();
    char message[256];
    if (current)
        std::snprintf(message, sizeof message, "Getting control %d's position in a group with only %d controls when doing %d", cursor, count,
            current->get_rawType());
    else
        std::snprintf(message, sizeof message, "Getting control %d's position in a group with only %d controls outside an event", cursor, count);
    mr::Throw<System::ArgumentException>(mr::String::FromUtf8(message));
}

// Last step of measuring an axis: turns the children's totals into the group's own range and
// weight. leadMin and trailMin are the outer margins the children want at the two ends.
void LayoutGroup::FinishMeasure(const Axis& axis, int32_t leadMin, int32_t trailMin)
{
    GUIStyle& style = *m_EntryStyle;
    mr::Ref<RectOffset> padding = style.get_paddingOffset();
    float leadPad = 0.0f;
    float trailPad = 0.0f;
    if (!IsEmptyStyle(m_EntryStyle) || this->*axis.given)
    {
        // Padding and outer margin overlap instead of adding up: padding 4 against a child margin
        // of 6 takes 6.
        leadPad = static_cast<float>(std::max((*padding.*axis.lead)(), leadMin));
        trailPad = static_cast<float>(std::max((*padding.*axis.trail)(), trailMin));
    }
    else
    {
        // The children's outer margins move out to the group, for its parent to apply.
        (*groupMargin.*axis.setLead)(leadMin);
        (*groupMargin.*axis.setTrail)(trailMin);
    }
    float& min = this->*axis.min;
    float& max = this->*axis.max;
    int32_t& stretch = this->*axis.stretch;
    // Children of 80-200 with 5 at each end give 90-210 when nothing was set. With a given maximum
    // of 150 the result is 90-150 and the group does not stretch.
    min = std::max(min, this->*axis.childMin + leadPad + trailPad);
    if (max == 0.0f)
    {
        // A group without a given maximum stretches as much as its children do together, plus one
        // if its style stretches.
        stretch = WrapAdd(stretch, WrapAdd(this->*axis.stretchCount, axis.StyleStretches(style) ? 1 : 0));
        max = this->*axis.childMax + leadPad + trailPad;
    }
    else
        stretch = 0;
    // The content's minimum beats a smaller given maximum, which keeps the range ordered.
    max = std::max(max, min);
    const float fixed = axis.StyleFixed(style);
    // A size fixed by the style overrides options and content alike.
    if (fixed != 0.0f)
    {
        min = max = fixed;
        stretch = 0;
    }
}

// The stacking axis: the children's sizes add up, with the larger of two facing margins and the
// gap between neighbours.
void LayoutGroup::MeasureAlong(const Axis& axis)
{
    const int32_t count = children->get_Count();
    int32_t lastMargin = 0;
    int32_t firstLead = 0;
    bool first = true;
    float& childMin = this->*axis.childMin;
    float& childMax = this->*axis.childMax;
    int32_t& stretchCount = this->*axis.stretchCount;
    for (int32_t i = 0; i < count; ++i)
    {
        mr::Ref<LayoutEntry> child = children->get_Item(i);
        // The child has to be measured before its range and margins are read, since measuring a
        // nested group may change its groupMargin.
        axis.Compute(*child);
        mr::Ref<RectOffset> margin = child->get_entryMargin();
        if (i == 0)
            firstLead = (*margin.*axis.lead)();
        if (!child->IsSpacer())
        {
            // Facing margins collapse to the larger one. Two children of 20 with margins of 4 and
            // 6 and a gap of 2 add 22 and 28; less the final gap that is 48, which is 20 + 6 + 2 +
            // 20.
            int32_t between = 0;
            if (first)
                first = false;
            else
                between = std::max(lastMargin, (*margin.*axis.lead)());
            childMin += (*child).*axis.min + gap + static_cast<float>(between);
            childMax += (*child).*axis.max + gap + static_cast<float>(between);
            lastMargin = (*margin.*axis.trail)();
        }
        else
        {
            // A spacer adds its bare size and leaves lastMargin alone, so the margins on its two
            // sides still collapse into one.
            childMin += (*child).*axis.min;
            childMax += (*child).*axis.max;
        }
        stretchCount = WrapAdd(stretchCount, (*child).*axis.stretch);
    }
    // The loop counts a gap with each ordinary child, one more than there are spaces between them.
    childMin -= gap;
    childMax -= gap;
    FinishMeasure(axis, firstLead, lastMargin);
}

// The cross axis: the widest (tallest) child counts; across a vertical group the children's
// side margins are part of their width, and the smallest outer margins are taken off again.
void LayoutGroup::MeasureAcross(const Axis& axis)
{
    const int32_t count = children->get_Count();
    int32_t leadMin = 0;
    int32_t trailMin = 0;
    bool first = true;
    float& childMin = this->*axis.childMin;
    float& childMax = this->*axis.childMax;
    int32_t& stretchCount = this->*axis.stretchCount;
    for (int32_t i = 0; i < count; ++i)
    {
        mr::Ref<LayoutEntry> child = children->get_Item(i);
        axis.Compute(*child);
        mr::Ref<RectOffset> margin = child->get_entryMargin();
        if (!child->IsSpacer())
        {
            const int32_t lead = (*margin.*axis.lead)();
            const int32_t trail = (*margin.*axis.trail)();
            if (first)
            {
                // The first ordinary child has to seed the minimums; starting from 0 would hide
                // positive margins.
                leadMin = lead;
                trailMin = trail;
                first = false;
            }
            else
            {
                leadMin = std::min(lead, leadMin);
                trailMin = std::min(trail, trailMin);
            }
            // Widths of 100 with margins 4+4 and 90 with margins 10+10 count as 108 and 110. The
            // larger is 110, and taking off the smallest margins, 4+4, leaves 102. Heights are
            // compared without margins.
            const float withMargins = axis.horizontal ? static_cast<float>((*margin.*axis.sum)()) : 0.0f;
            childMin = std::max((*child).*axis.min + withMargins, childMin);
            childMax = std::max((*child).*axis.max + withMargins, childMax);
        }
        // Spacers add their stretch weight here, although their size across the axis is ignored.
        stretchCount = WrapAdd(stretchCount, (*child).*axis.stretch);
    }
    if (axis.horizontal)
    {
        childMin -= static_cast<float>(leadMin + trailMin);
        childMax -= static_cast<float>(leadMin + trailMin);
    }
    FinishMeasure(axis, leadMin, trailMin);
}

// Sums up or compares the children on the horizontal axis, depending on the stacking direction.
// The totals are zeroed first because the measuring loops add to them.
void LayoutGroup::ComputeWidth()
{
    if (children->get_Count() == 0)
    {
        // A group without children is exactly as wide as its padding, so 3 left and 3 right give
        // 6. This replaces a width set earlier.
        widthMin = widthMax = static_cast<float>(m_EntryStyle->get_paddingOffset()->get_horizontal());
        return;
    }
    childWidthMin = childWidthMax = 0.0f;
    stretchCountX = 0;
    vertical ? MeasureAcross(*AxisX()) : MeasureAlong(*AxisX());
}

// Runs after the group has been placed horizontally, because wrapped entries below it need their
// final width to know their height.
void LayoutGroup::ComputeHeight()
{
    if (children->get_Count() == 0)
    {
        heightMin = heightMax = static_cast<float>(m_EntryStyle->get_paddingOffset()->get_vertical());
        return;
    }
    childHeightMin = childHeightMax = 0.0f;
    stretchCountY = 0;
    vertical ? MeasureAlong(*AxisY()) : MeasureAcross(*AxisY());
}

// Along the stacking axis: each child gets its minimum plus the same share t of its range, and
// what is left over beyond every maximum goes to the stretching children by weight. The position
// accumulates unrounded; only what a child receives is rounded.
void LayoutGroup::PlaceAlong(const Axis& axis, double position, double size)
{
    const int32_t count = children->get_Count();
    if (!IsEmptyStyle(m_EntryStyle))
    {
        // Mirrors the inset that FinishMeasure counted for a styled group: the larger of the
        // padding and the outermost child's margin. With the empty style those margins already
        // belong to the group's own margin.
        mr::Ref<RectOffset> padding = m_EntryStyle->get_paddingOffset();
        int32_t lead = (*padding.*axis.lead)();
        int32_t trail = (*padding.*axis.trail)();
        if (count > 0)
        {
            lead = std::max(lead, (*children->get_Item(0)->get_entryMargin().*axis.lead)());
            trail = std::max(trail, (*children->get_Item(count - 1)->get_entryMargin().*axis.trail)());
        }
        position += lead;
        size -= static_cast<double>(trail) + lead;
    }
    const double childMin = this->*axis.childMin;
    const double childMax = this->*axis.childMax;
    const int32_t stretchCount = this->*axis.stretchCount;
    // The gaps are fixed space, so they come off before the rest is shared out.
    const double available = size - static_cast<double>(gap) * (count - 1);
    // With minimums totalling 100, maximums totalling 200 and 150 available, t is 0.5. Equal
    // totals would divide by zero, so t is then 0. With too little space t also stops at 0, and
    // the children keep their minimums and run over the end.
    const double t = childMin == childMax ? 0.0 : Clamp((available - childMin) / (childMax - childMin), 0.0, 1.0);
    // Shared out only beyond the maximums: 300 available against 200 with a total weight of 4
    // gives 25 per unit of weight, so a child of weight 3 gains 75.
    const double extra = (available > childMax && stretchCount >= 1) ? (available - childMax) / stretchCount : 0.0;
    int32_t lastMargin = 0;
    bool first = true;
    for (int32_t i = 0; i < count; ++i)
    {
        mr::Ref<LayoutEntry> child = children->get_Item(i);
        const double low = (*child).*axis.min;
        const double high = (*child).*axis.max;
        double length = low + (high - low) * t;
        if (!child->IsSpacer())
        {
            mr::Ref<RectOffset> margin = child->get_entryMargin();
            // The first ordinary child adds no leading margin, since that space was settled at the
            // group's edge.
            int32_t lead = 0;
            if (first)
                first = false;
            else
                lead = (*margin.*axis.lead)();
            position += std::max(lastMargin, lead);
            lastMargin = (*margin.*axis.trail)();
        }
        length += extra * (*child).*axis.stretch;
        axis.Place(*child, static_cast<float>(RoundHalfToEven(position)), static_cast<float>(RoundHalfToEven(length)));
        // Three children of 33.5 without gaps or margins start at 0, 33.5 and 67 and are placed at
        // 0, 34 and 67. Adding the rounded lengths would push the third to 68.
        position += length + gap;
    }
}

// Across the stacking axis: every child spans the group less its margins (or the padding where
// that is larger); a child that does not stretch keeps within its own range.
void LayoutGroup::PlaceAcross(const Axis& axis, double position, double size)
{
    const int32_t count = children->get_Count();
    const bool empty = IsEmptyStyle(m_EntryStyle);
    mr::Ref<RectOffset> padding = empty ? mr::Ref<RectOffset>() : m_EntryStyle->get_paddingOffset();
    if (empty)
    {
        // Measuring moved part of the children's margins to the group: widen back by them.
        position -= (*groupMargin.*axis.lead)();
        // Continuing the measuring example, a group 102 wide with margins 4+4 widens to 110. The
        // child with margins 10+10 then gets 110 - 20 = 90, just its measured width, and starts 6
        // in from the group's edge.
        size += (*groupMargin.*axis.sum)();
    }
    for (int32_t i = 0; i < count; ++i)
    {
        mr::Ref<LayoutEntry> child = children->get_Item(i);
        mr::Ref<RectOffset> margin = child->get_entryMargin();
        double childPosition = 0.0;
        double length = 0.0;
        if (empty)
        {
            childPosition = position + (*margin.*axis.lead)();
            length = size - (*margin.*axis.sum)();
        }
        else
        {
            // Margin and padding overlap here as well: in a group 200 wide with padding 10 and 2,
            // a child with margins 4 and 4 starts at 10 and spans 200 - 4 - 10 = 186.
            const int32_t lead = std::max((*margin.*axis.lead)(), (*padding.*axis.lead)());
            childPosition = position + lead;
            length = size - std::max((*margin.*axis.trail)(), (*padding.*axis.trail)()) - lead;
        }
        // A range of 50-80 in a span of 186 gives 80, aligned to the leading edge. A child with a
        // weight takes the full span, even beyond its maximum.
        if ((*child).*axis.stretch == 0)
            length = Clamp(length, static_cast<double>((*child).*axis.min), static_cast<double>((*child).*axis.max));
        axis.Place(*child, static_cast<float>(childPosition), static_cast<float>(length));
    }
}

void LayoutGroup::PlaceHorizontally(float x, float width)
{
    // The group's own rectangle keeps the real position. With resetOrigin set, only the children
    // start again from 0, in coordinates relative to the group.
    Base::PlaceHorizontally(x, width);
    if (resetOrigin)
        x = 0.0f;
    vertical ? PlaceAcross(*AxisX(), x, width) : PlaceAlong(*AxisX(), x, width);
}

// Expects ComputeHeight to have run, because the children are shared out from the totals it
// stored.
void LayoutGroup::PlaceVertically(float y, float height)
{
    Base::PlaceVertically(y, height);
    if (children->get_Count() == 0)
        return;
    if (resetOrigin)
        y = 0.0f;
    vertical ? PlaceAlong(*AxisY(), y, height) : PlaceAcross(*AxisY(), y, height);
}

// Writes the group's own line, its children's minimum height in brackets, and then the children
// between braces. The indent is shared state, so it is raised before the children describe
// themselves and lowered by the same amount afterwards.
mr::String LayoutGroup::DumpText()
{
    char tail[64];
    std::snprintf(tail, sizeof tail, " [%g] {", static_cast<double>(childHeightMin));
    mr::String text = mr::String::Concat(DumpLine(), mr::String::FromUtf8(tail));
    DumpIndent() += 4;
    const int32_t count = children->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        mr::Ref<LayoutEntry> child = children->get_Item(i);
        text = mr::String::Concat(text, mr::String::FromUtf8("\n"), child ? child->DumpText() : mr::String::FromUtf8("(null)"));
    }
    DumpIndent() -= 4;
    char closing[64];
    std::snprintf(closing, sizeof closing, "\n%*s}", DumpIndent(), "");
    return mr::String::Concat(text, mr::String::FromUtf8(closing));
}

namespace
{
// Built once, on first use. The initialisers follow the field order of Axis, so a field added
// there needs its place in both tables.
const LayoutGroup::Axis* AxisX()
{
    static const LayoutGroup::Axis axis{true, &LayoutEntry::widthMin, &LayoutEntry::widthMax, &LayoutEntry::widthStretch,
        &LayoutGroup::childWidthMin, &LayoutGroup::childWidthMax, &LayoutGroup::stretchCountX, &LayoutGroup::widthGiven, &RectOffset::get_left,
        &RectOffset::get_right, &RectOffset::set_left, &RectOffset::set_right, &RectOffset::get_horizontal};
    return &axis;
}

const LayoutGroup::Axis* AxisY()
{
    static const LayoutGroup::Axis axis{false, &LayoutEntry::heightMin, &LayoutEntry::heightMax, &LayoutEntry::heightStretch,
        &LayoutGroup::childHeightMin, &LayoutGroup::childHeightMax, &LayoutGroup::stretchCountY, &LayoutGroup::heightGiven, &RectOffset::get_top,
        &RectOffset::get_bottom, &RectOffset::set_top, &RectOffset::set_bottom, &RectOffset::get_vertical};
    return &axis;
}
} // namespace

// ---- ScrollLayoutGroup

void ScrollLayoutGroup::ctor()
{
    scrollX = scrollY = true;
    Base::ctor();
}

// Measures the content at its natural width, then lets the group itself be narrower, since the
// rest can be scrolled to. Content of 300-500 without options is kept as the full range, while the
// group reports 32-500.
void ScrollLayoutGroup::ComputeWidth()
{
    const float origMin = widthMin;
    const float origMax = widthMax;
    // FinishMeasure reads a maximum of 0 as "not given", so clearing both limits keeps the
    // caller's size out of the content's measurement.
    if (scrollX)
        widthMin = widthMax = 0.0f;
    Base::ComputeWidth();
    fullWidthMin = widthMin;
    fullWidthMax = widthMax;
    if (scrollX)
    {
        if (widthMin > 32.0f)
            widthMin = 32.0f;
        // Sizes set beforehand win over the cap of 32: a fixed 200 reports 200-200 and does not
        // stretch.
        if (origMin != 0.0f)
            widthMin = origMin;
        if (origMax != 0.0f)
        {
            widthMax = origMax;
            widthStretch = 0;
        }
    }
}

void ScrollLayoutGroup::ComputeHeight()
{
    const float origMin = heightMin;
    const float origMax = heightMax;
    if (scrollY)
        heightMin = heightMax = 0.0f;
    Base::ComputeHeight();
    fullHeightMin = heightMin;
    fullHeightMax = heightMax;
    // barXNeeded is decided by PlaceHorizontally, so horizontal placing has to come before this.
    // The bar is added after the full height was stored, so fullHeightMin describes the content
    // alone. A bar 15 high with a top margin of 2 adds 17.
    if (barXNeeded)
    {
        const float bar = barXStyle->get_fixedHeight() + static_cast<float>(barXStyle->get_marginOffset()->get_top());
        heightMin += bar;
        heightMax += bar;
    }
    if (scrollY)
    {
        if (heightMin > 32.0f)
            heightMin = 32.0f;
        if (origMin != 0.0f)
            heightMin = origMin;
        if (origMax != 0.0f)
        {
            heightMax = origMax;
            heightStretch = 0;
        }
    }
}

// Decides whether the horizontal bar is needed. If it is, the content is laid out at its full
// minimum width, wider than the group's visible part.
void ScrollLayoutGroup::PlaceHorizontally(float x, float width)
{
    float client = width;
    if (barYNeeded)
        client -= barYStyle->get_fixedWidth() + static_cast<float>(barYStyle->get_marginOffset()->get_left());
    if (scrollX && client < fullWidthMin)
    {
        barXNeeded = true;
        widthMin = fullWidthMin;
        widthMax = fullWidthMax;
        LayoutGroup::PlaceHorizontally(x, fullWidthMin);
        // The base call stored the content's width in placedRect, but the rectangle must show the
        // visible one. With 200 offered and 300 needed, placedRect is 200 wide and viewWidth is
        // 300.
        placedRect.m_Width = width;
        viewWidth = fullWidthMin;
        return;
    }
    barXNeeded = false;
    if (scrollX)
    {
        widthMin = fullWidthMin;
        widthMax = fullWidthMax;
    }
    LayoutGroup::PlaceHorizontally(x, client);
    placedRect.m_Width = width;
    // When the content fits, it gets what the vertical bar leaves: 200 less a 17 wide bar gives a
    // viewWidth of 183, while placedRect stays 200 wide.
    viewWidth = client;
}

// Decides between scrolling and fitting in height. ComputeHeight must have run with the current
// barXNeeded, because that flag also takes room from the available height.
void ScrollLayoutGroup::PlaceVertically(float y, float height)
{
    float available = height;
    if (barXNeeded)
        available -= barXStyle->get_fixedHeight() + static_cast<float>(barXStyle->get_marginOffset()->get_top());
    if (scrollY && available < fullHeightMin)
    {
        // The horizontal pass had reserved nothing for a vertical bar, and one now turns out to be
        // needed. The content is laid out again in the narrower space, though not below its
        // minimum width.
        if (!barXNeeded && !barYNeeded)
        {
            viewWidth = placedRect.m_Width - barYStyle->get_fixedWidth() - static_cast<float>(barYStyle->get_marginOffset()->get_left());
            if (viewWidth < fullWidthMin)
                viewWidth = fullWidthMin;
            const float width = placedRect.m_Width;
            PlaceHorizontally(placedRect.m_XMin, viewWidth);
            // Narrower wrapped content may become taller, so fullHeightMin is refreshed before it
            // is used below.
            ComputeHeight();
            // The second horizontal pass narrowed placedRect to the view; the group still occupies
            // its original width.
            placedRect.m_Width = width;
        }
        const float keptMin = heightMin;
        const float keptMax = heightMax;
        heightMin = fullHeightMin;
        heightMax = fullHeightMax;
        LayoutGroup::PlaceVertically(y, fullHeightMin);
        // The content's range is in place just while the children are positioned; the group's own
        // limits come back afterwards.
        heightMin = keptMin;
        heightMax = keptMax;
        // As in the horizontal case, the rectangle keeps the visible height while viewHeight holds
        // the content's.
        placedRect.m_Height = height;
        viewHeight = fullHeightMin;
        return;
    }
    if (scrollY)
    {
        heightMin = fullHeightMin;
        heightMax = fullHeightMax;
    }
    LayoutGroup::PlaceVertically(y, available);
    placedRect.m_Height = height;
    viewHeight = available;
}

// ---- WrappedContentEntry

void WrappedContentEntry::ctor(mr::Ref<GUIStyle> style, mr::Ref<GUIContent> requested, LayoutOptions options)
{
    Base::ctor(0.0f, 0.0f, 0.0f, 0.0f, style);
    content = requested ? mr::New<GUIContent>(requested) : mr::New<GUIContent>();
    ApplyOptionList(options);
    // ComputeHeight overwrites heightMin and heightMax, so the heights set by options are saved
    // here. Otherwise a height measured once would look like a given one on the next pass; 0 means
    // not given.
    forcedHeightMin = heightMin;
    forcedHeightMax = heightMax;
}

// Fills in only the limits still at 0. Once both are set, by options or by an earlier measurement,
// the style is not asked again.
void WrappedContentEntry::ComputeWidth()
{
    if (widthMin != 0.0f && widthMax != 0.0f)
        return;
    float low = 0.0f;
    float high = 0.0f;
    m_EntryStyle->MeasureWidthRange(content, low, high);
    if (widthMin == 0.0f)
        widthMin = low;
    if (widthMax == 0.0f)
        widthMax = high;
}

void WrappedContentEntry::ComputeHeight()
{
    if (forcedHeightMin != 0.0f && forcedHeightMax != 0.0f)
        return;
    // The entry must already be placed horizontally, since the content wraps to that width. With a
    // given maximum of 40 and a measured height of 26, the range becomes 26-40.
    const float height = m_EntryStyle->MeasureHeight(content, placedRect.m_Width);
    heightMin = forcedHeightMin != 0.0f ? forcedHeightMin : height;
    heightMax = forcedHeightMax != 0.0f ? forcedHeightMax : height;
}
} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::LayoutOption, c)
{
    c.Name(OndrelEngine::kIMGUIModuleAssembly, "OndrelEngine", "LayoutOption").Sealed();
    // kind decides how the boxed value is read: float for sizes, int32_t for stretch weights and
    // child spacing.
    MR_FIELD(c, kind, mr::Internal);
    MR_FIELD(c, value, mr::Internal);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::LayoutEntry, c)
{
    using OndrelEngine::LayoutEntry;
    using OndrelEngine::GUIStyle;
    c.Name(OndrelEngine::kIMGUIModuleAssembly, "OndrelEngine", "LayoutEntry");
    MR_FIELD(c, widthMin, mr::Public);
    MR_FIELD(c, widthMax, mr::Public);
    MR_FIELD(c, heightMin, mr::Public);
    MR_FIELD(c, heightMax, mr::Public);
    MR_FIELD(c, placedRect, mr::Public);
    MR_FIELD(c, widthStretch, mr::Public);
    MR_FIELD(c, heightStretch, mr::Public);
    MR_FIELD(c, m_EntryStyle, mr::Private);
    MR_STATIC_FIELD(c, placeholderRect, mr::Internal);
    MR_STATIC_FIELD(c, dumpIndent, mr::Internal);
    // The constructor is overloaded, so the signatures are spelled out to tell the two apart.
    MR_CTOR_SIG(c, ctor, void(float, float, float, float, mr::Ref<GUIStyle>));
    MR_CTOR_SIG(c, ctor, void(float, float, float, float, mr::Ref<GUIStyle>, OndrelEngine::LayoutOptions));
    MR_PROPERTY(c, entryStyle);
    // Written out by hand because the getter is virtual and there is no setter, which the nullptr
    // stands for.
    c.Property("entryMargin", MR_METHOD(c, get_entryMargin, mr::Public).Virtual().Info(), nullptr);
    MR_METHOD(c, ComputeWidth, mr::Public).Virtual();
    MR_METHOD(c, ComputeHeight, mr::Public).Virtual();
    MR_METHOD(c, PlaceHorizontally, mr::Public).Virtual();
    MR_METHOD(c, PlaceVertically, mr::Public).Virtual();
    MR_METHOD(c, ApplyStyle, mr::Public).Virtual();
    MR_METHOD(c, ApplyOptionList, mr::Public).Virtual();
    MR_METHOD(c, DumpText, mr::Public).Virtual();
}

// The measuring, placing and dump overrides are not listed again; LayoutEntry describes those
// methods as virtual.
MR_DESCRIBE(OndrelEngine::LayoutGroup, c)
{
    c.Name(OndrelEngine::kIMGUIModuleAssembly, "OndrelEngine", "LayoutGroup");
    MR_FIELD(c, children, mr::Public);
    MR_FIELD(c, vertical, mr::Public);
    MR_FIELD(c, resetOrigin, mr::Public);
    MR_FIELD(c, gap, mr::Public);
    MR_FIELD(c, isWindowGroup, mr::Public);
    MR_FIELD(c, windowId, mr::Public);
    MR_FIELD(c, cursor, mr::Public);
    MR_FIELD(c, stretchCountX, mr::Internal);
    MR_FIELD(c, stretchCountY, mr::Internal);
    MR_FIELD(c, widthGiven, mr::Internal);
    MR_FIELD(c, heightGiven, mr::Internal);
    MR_FIELD(c, childWidthMin, mr::Internal);
    MR_FIELD(c, childWidthMax, mr::Internal);
    MR_FIELD(c, childHeightMin, mr::Internal);
    MR_FIELD(c, childHeightMax, mr::Internal);
    MR_FIELD(c, groupMargin, mr::Internal);
    MR_CTOR(c, ctor);
    MR_METHOD(c, ResetToNew, mr::Internal);
    MR_METHOD(c, ApplyFixedSize, mr::Internal);
    MR_METHOD(c, RewindCursor, mr::Public);
    MR_METHOD(c, NextEntry, mr::Public);
    MR_METHOD(c, AddEntry, mr::Public);
}

MR_DESCRIBE(OndrelEngine::ScrollLayoutGroup, c)
{
    c.Name(OndrelEngine::kIMGUIModuleAssembly, "OndrelEngine", "ScrollLayoutGroup").Sealed();
    MR_FIELD(c, fullWidthMin, mr::Public);
    MR_FIELD(c, fullWidthMax, mr::Public);
    MR_FIELD(c, fullHeightMin, mr::Public);
    MR_FIELD(c, fullHeightMax, mr::Public);
    MR_FIELD(c, viewWidth, mr::Public);
    MR_FIELD(c, viewHeight, mr::Public);
    MR_FIELD(c, scrollX, mr::Public);
    MR_FIELD(c, scrollY, mr::Public);
    MR_FIELD(c, barXNeeded, mr::Public);
    MR_FIELD(c, barYNeeded, mr::Public);
    MR_FIELD(c, barXStyle, mr::Public);
    MR_FIELD(c, barYStyle, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::WrappedContentEntry, c)
{
    c.Name(OndrelEngine::kIMGUIModuleAssembly, "OndrelEngine", "WrappedContentEntry").Sealed();
    MR_FIELD(c, content, mr::Public);
    MR_FIELD(c, forcedHeightMin, mr::Public);
    MR_FIELD(c, forcedHeightMax, mr::Public);
    MR_CTOR(c, ctor);
}
