// ViewConstraint: keeps a view rectangle inside another, shifting it by the least amount on each
// axis (a view larger than the bounds it must stay in is held at their lower edge). Any thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Math/Bounds.h"
#include "Managed/OndrelEngine/CoreModule/Math/Rect.h"

namespace Brelloq
{
struct ViewConstraint
{
    // The rectangle of a view box's x and y extents.
    static OndrelEngine::Rect ToRect(const OndrelEngine::Bounds& view)
    {
        const OndrelEngine::Vector3 center = view.get_center();
        const OndrelEngine::Vector3 extents = view.get_extents();
        const OndrelEngine::Vector3 size = view.get_size();
        return OndrelEngine::Rect(center.x - extents.x, center.y - extents.y, size.x, size.y);
    }
    // The shift that brings current inside bounds.
    static OndrelEngine::Vector2 KeepInside(const OndrelEngine::Rect& bounds, const OndrelEngine::Rect& current)
    {
        const auto positive = [](float value) { return value > 0.0f ? value : 0.0f; };
        return OndrelEngine::Vector2(
            positive(bounds.get_xMin() - current.get_xMin()) - positive(current.get_xMax() - bounds.get_xMax()),
            positive(bounds.get_yMin() - current.get_yMin()) - positive(current.get_yMax() - bounds.get_yMax()));
    }
};
} // namespace Brelloq
