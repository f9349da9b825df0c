// A plain-struct model of the GUI layout rules (entries and stacking groups, margins, padding,
// gaps, stretch weights, fixed sizes, the empty-style margin move and rounding of what children
// receive), computed in doubles: the reference of the layout tests and the baseline of the layout
// benchmark. Single-threaded; no allocation while measuring or placing.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace PlainLayout
{
struct Edges
{
    int32_t left = 0, right = 0, top = 0, bottom = 0;
};

// A fixed size of 0 means that none is set, and a fixed size cancels the stretch on its axis.
struct Style
{
    Edges margin, padding;
    double fixedWidth = 0.0, fixedHeight = 0.0;
    bool stretchWidth = false, stretchHeight = false;
    bool empty = false; // the shared empty style
};

// Two-element arrays are indexed by axis: 0 is horizontal, 1 is vertical. The tree owns its
// children by value but only borrows the style, which must be set on every node, spacers included,
// and outlive the layout. The child sums and counts are what Measure leaves for Place.
struct Node
{
    bool group = false;
    bool vertical = true;
    bool spacer = false;
    double gap = 0.0;
    double min[2] = {0.0, 0.0}, max[2] = {0.0, 0.0};
    int32_t stretch[2] = {0, 0};
    const Style* style = nullptr;
    std::vector<Node> children;
    Edges groupMargin;
    double childMin[2] = {0.0, 0.0}, childMax[2] = {0.0, 0.0};
    int32_t stretchCount[2] = {0, 0};
    double pos[2] = {0.0, 0.0}, size[2] = {0.0, 0.0};
};

inline double Round(double x)
{
    double integral = 0.0;
    const double fraction = std::modf(x, &integral);
    const bool even = std::fmod(integral, 2.0) == 0.0;
    if (x >= 0.0)
        return fraction == 0.5 ? (even ? integral : integral + 1.0) : std::floor(x + 0.5);
    return fraction == -0.5 ? (even ? integral : integral - 1.0) : std::ceil(x - 0.5);
}

inline int32_t Lead(const Edges& e, int a) { return a == 0 ? e.left : e.top; }
inline int32_t Trail(const Edges& e, int a) { return a == 0 ? e.right : e.bottom; }
inline const Edges& Margin(const Node& n) { return n.group ? n.groupMargin : n.style->margin; }

// Entries of a style start with its stretch (no fixed size, style stretches).
inline void ApplyStyle(Node& n)
{
    n.stretch[0] = (n.style->fixedWidth == 0.0 && n.style->stretchWidth) ? 1 : 0;
    n.stretch[1] = (n.style->fixedHeight == 0.0 && n.style->stretchHeight) ? 1 : 0;
    // Measure replaces this margin only for the empty style, so other groups keep the one from
    // their style.
    if (n.group)
        n.groupMargin = n.style->margin;
}

// Works bottom-up, since a group's range comes from its children's. Each axis needs freshly filled
// nodes: a max of 0 means "not set", and the result is written into the same field, so a second
// pass would take it for a given limit.
inline void Measure(Node& n, int a)
{
    if (!n.group)
        return;
    const Edges& p = n.style->padding;
    if (n.children.empty())
    {
        n.min[a] = n.max[a] = Lead(p, a) + Trail(p, a);
        return;
    }
    n.childMin[a] = n.childMax[a] = 0.0;
    n.stretchCount[a] = 0;
    int32_t lead = 0, trail = 0;
    // True when the children are stacked on this axis: the vertical one in a vertical group, the
    // horizontal one in a horizontal group.
    const bool along = (a == 1) == n.vertical;
    if (along)
    {
        int32_t last = 0;
        bool first = true;
        for (size_t i = 0; i < n.children.size(); ++i)
        {
            Node& c = n.children[i];
            Measure(c, a);
            const Edges& m = Margin(c);
            if (i == 0)
                lead = Lead(m, a);
            if (!c.spacer)
            {
                // Neighbouring margins overlap instead of adding up. The first margin is left out
                // here because it leaves the loop as `lead`. With gap 4, sizes 10 and 20 and
                // margins of 3 and 5 on all sides, the sum is 14 + 29 - 4 = 39, which is 10 + 5 +
                // 4 + 20.
                const int32_t between = first ? 0 : std::max(last, Lead(m, a));
                first = false;
                n.childMin[a] += c.min[a] + n.gap + between;
                n.childMax[a] += c.max[a] + n.gap + between;
                last = Trail(m, a);
            }
            else
            {
                n.childMin[a] += c.min[a];
                n.childMax[a] += c.max[a];
            }
            n.stretchCount[a] += c.stretch[a];
        }
        n.childMin[a] -= n.gap;
        n.childMax[a] -= n.gap;
        trail = last;
    }
    else
    {
        bool first = true;
        for (Node& c : n.children)
        {
            Measure(c, a);
            const Edges& m = Margin(c);
            if (!c.spacer)
            {
                if (first)
                {
                    lead = Lead(m, a);
                    trail = Trail(m, a);
                    first = false;
                }
                else
                {
                    // Only the margin that all non-spacer children share can move out to the
                    // group, hence the minimum.
                    lead = std::min(Lead(m, a), lead);
                    trail = std::min(Trail(m, a), trail);
                }
                const double withMargins = a == 0 ? Lead(m, a) + Trail(m, a) : 0.0;
                n.childMin[a] = std::max(c.min[a] + withMargins, n.childMin[a]);
                n.childMax[a] = std::max(c.max[a] + withMargins, n.childMax[a]);
            }
            n.stretchCount[a] += c.stretch[a];
        }
        if (a == 0)
        {
            // Takes the shared margins back out, as they return below through the padding or the
            // group margin. Widths 50 and 60 with side margins of 4 and 2 give max(58, 64) - 4 =
            // 60.
            n.childMin[a] -= lead + trail;
            n.childMax[a] -= lead + trail;
        }
    }
    // Padding and outer child margins overlap: padding 5 with a margin of 3 takes 5. The empty
    // style adds nothing and hands the margins to the group itself, so that its parent does the
    // spacing.
    double leadPad = 0.0, trailPad = 0.0;
    if (!n.style->empty)
    {
        leadPad = std::max(Lead(p, a), lead);
        trailPad = std::max(Trail(p, a), trail);
    }
    else if (a == 0)
    {
        n.groupMargin.left = lead;
        n.groupMargin.right = trail;
    }
    else
    {
        n.groupMargin.top = lead;
        n.groupMargin.bottom = trail;
    }
    n.min[a] = std::max(n.min[a], n.childMin[a] + leadPad + trailPad);
    // Without a given max, the group takes its content's max and stretch weights; a given max
    // switches stretching off.
    if (n.max[a] == 0.0)
    {
        n.stretch[a] += n.stretchCount[a] + ((a == 0 ? n.style->stretchWidth : n.style->stretchHeight) ? 1 : 0);
        n.max[a] = n.childMax[a] + leadPad + trailPad;
    }
    else
        n.stretch[a] = 0;
    n.max[a] = std::max(n.max[a], n.min[a]);
    const double fixed = a == 0 ? n.style->fixedWidth : n.style->fixedHeight;
    // A fixed size comes last because it overrides both content and given limits.
    if (fixed != 0.0)
    {
        n.min[a] = n.max[a] = fixed;
        n.stretch[a] = 0;
    }
}

// Relies on the ranges, stretch counts and group margins that Measure stored for the same axis.
inline void Place(Node& n, int a, double position, double size)
{
    n.pos[a] = position;
    n.size[a] = size;
    if (!n.group || (a == 1 && n.children.empty()))
        return;
    const Edges& p = n.style->padding;
    const bool along = (a == 1) == n.vertical;
    if (along)
    {
        if (!n.style->empty)
        {
            int32_t lead = Lead(p, a), trail = Trail(p, a);
            if (!n.children.empty())
            {
                lead = std::max(lead, Lead(Margin(n.children.front()), a));
                trail = std::max(trail, Trail(Margin(n.children.back()), a));
            }
            position += lead;
            size -= static_cast<double>(trail) + lead;
        }
        const double available = size - n.gap * (static_cast<double>(n.children.size()) - 1);
        // Moves all children from min to max by the same share: one child of 10 to 30 in a space
        // of 20 gets t = 0.5 and length 20. The equality test avoids a division by zero, and the
        // clamp keeps children at their min when space runs short.
        const double t =
            n.childMin[a] == n.childMax[a] ? 0.0 : std::clamp((available - n.childMin[a]) / (n.childMax[a] - n.childMin[a]), 0.0, 1.0);
        // Space beyond the max is split by stretch weight: 100 available over a max of 60 with two
        // weights gives 20 for each.
        const double extra = (available > n.childMax[a] && n.stretchCount[a] >= 1) ? (available - n.childMax[a]) / n.stretchCount[a] : 0.0;
        int32_t last = 0;
        bool first = true;
        for (Node& c : n.children)
        {
            double length = c.min[a] + (c.max[a] - c.min[a]) * t;
            if (!c.spacer)
            {
                // The first margin was already taken up by the padding above or, with the empty
                // style, by the group's own margin.
                const int32_t lead = first ? 0 : Lead(Margin(c), a);
                first = false;
                position += std::max(last, lead);
                last = Trail(Margin(c), a);
            }
            length += extra * c.stretch[a];
            // Only the values handed down are rounded; the running position keeps its fraction, so
            // errors do not pile up. Lengths of 10.4 without gaps or margins start at 0, 10 and
            // 21.
            Place(c, a, Round(position), Round(length));
            position += length + n.gap;
        }
        return;
    }
    if (n.style->empty)
    {
        // Undoes the group margin that the parent applied, so that each child can apply its own in
        // full. At position 10 and size 100 with group margins 2 and 3, the span becomes 8 and
        // 105; a child with margins 5 and 3 then lands at 13 with length 97.
        position -= Lead(n.groupMargin, a);
        size += Lead(n.groupMargin, a) + Trail(n.groupMargin, a);
    }
    for (Node& c : n.children)
    {
        const Edges& m = Margin(c);
        double childPosition = 0.0, length = 0.0;
        if (n.style->empty)
        {
            childPosition = position + Lead(m, a);
            length = size - (Lead(m, a) + Trail(m, a));
        }
        else
        {
            const int32_t lead = std::max(Lead(m, a), Lead(p, a));
            childPosition = position + lead;
            length = size - std::max(Trail(m, a), Trail(p, a)) - lead;
        }
        // A child without stretch stays within its own range, even if it then overflows the group;
        // a stretching one takes the full length.
        if (c.stretch[a] == 0)
            length = length < c.min[a] ? c.min[a] : (length > c.max[a] ? c.max[a] : length);
        Place(c, a, childPosition, length);
    }
}

// Measures and places both axes from the origin in the given size, width first.
inline void Layout(Node& root, double width, double height)
{
    // Expects ApplyStyle to have run on the nodes. The axes use separate slots, so what matters is
    // that each is measured before it is placed.
    Measure(root, 0);
    Place(root, 0, 0.0, width);
    Measure(root, 1);
    Place(root, 1, 0.0, height);
}
} // namespace PlainLayout
