/*
 * Keeps one set of integer outline paths per contributing collider, keyed by instance id. Polygon
 * shapes are scaled from float to integer and merged into outlines by Clipper, while integer paths
 * are range-checked and then copied or merged. Both add calls first empty the collider's entry,
 * then fill it, and finish with MarkDirty whether they succeed or refuse, so a refused collider
 * contributes nothing rather than its previous outline. MarkDirty regenerates at once unless
 * regeneration is suspended.
 */
#include "Modules/Physics2D/CompositeCollider2D.h"

#include <cmath>

#include <clipper.hpp>

#include "Modules/Physics2D/Engine/b2PolygonShape.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace CompositeCollider2DDetail
{
// Clipper refuses (throws on) coordinates beyond its range; everything is checked first.
static_assert(CompositeCollider2D::kMaxCoordinate == ClipperLib::hiRange, "the store's range is Clipper's");

void CopyResult(const ClipperLib::Paths& solution, CompositePaths& out)
{
    out.clear();
    for (const ClipperLib::Path& path : solution)
    {
        CompositePath converted(kMemPhysics2D);
        converted.reserve(path.size());
        for (const ClipperLib::IntPoint& p : path)
            converted.push_back(CompositeIntPoint{p.X, p.Y});
        out.push_back(std::move(converted));
    }
}

// Tests both bounds instead of taking an absolute value, which would overflow for the lowest
// int64_t.
bool InRange(const CompositeIntPoint& p)
{
    const int64_t limit = CompositeCollider2D::kMaxCoordinate;
    return p.x >= -limit && p.x <= limit && p.y >= -limit && p.y <= limit;
}
} // namespace CompositeCollider2DDetail

CompositeCollider2D::CompositeCollider2D(MemLabelId label) : Collider2D(label), m_Contributions(kMemPhysics2D)
{
}

CompositeCollider2D::~CompositeCollider2D()
{
}

// Returns false and leaves out untouched for NaN, infinity or a scaled value beyond
// kMaxCoordinate. With the scale of 10000000, 1.5 becomes 15000000.
bool CompositeCollider2D::ScaleCoordinate(float value, int64_t& out)
{
    if (!std::isfinite(value))
        return false;
    const double scaled = static_cast<double>(value) * kScale;
    // Compared in double before the conversion, which is undefined beyond the integer range.
    if (!(std::fabs(scaled) <= static_cast<double>(kMaxCoordinate)))
        return false;
    // The cast truncates toward zero, so any remaining fraction is dropped for both signs.
    out = static_cast<int64_t>(scaled);
    return true;
}

// Keeps at most one entry per id, and an existing one comes back with its paths cleared. The
// reference points into m_Contributions, so adding or erasing an entry can invalidate it; fill it
// before doing either.
CompositeContribution& CompositeCollider2D::FindOrAddEntry(int32_t colliderInstanceID)
{
    for (CompositeContribution& entry : m_Contributions)
    {
        if (entry.colliderInstanceID == colliderInstanceID)
        {
            entry.paths.clear();
            return entry;
        }
    }
    m_Contributions.push_back(CompositeContribution());
    m_Contributions.back().colliderInstanceID = colliderInstanceID;
    return m_Contributions.back();
}

// Null means the collider has no entry, whereas a refused or empty contribution is still found,
// with no paths. The pointer lasts only until the array next changes.
const CompositeContribution* CompositeCollider2D::FindContribution(int32_t colliderInstanceID) const
{
    for (const CompositeContribution& entry : m_Contributions)
    {
        if (entry.colliderInstanceID == colliderInstanceID)
            return &entry;
    }
    return nullptr;
}

void CompositeCollider2D::MarkDirty()
{
    // Set before the suspension test, so a change made while suspended leaves a trace even though
    // nothing is rebuilt.
    m_Dirty = true;
    if (!m_RegenerationSuspended)
        Regenerate();
}

bool CompositeCollider2D::AddPolygons(const Collider2D& collider, const dynamic_array<physics2d::b2Shape*>& shapes)
{
    using namespace CompositeCollider2DDetail;
    CompositeContribution& entry = FindOrAddEntry(collider.GetInstanceID());
    ClipperLib::Clipper clipper;
    bool refused = false;
    int degenerate = 0;
    for (const physics2d::b2Shape* shape : shapes)
    {
        if (shape == nullptr || shape->GetType() != physics2d::b2Shape::e_polygon)
            continue;
        const physics2d::b2PolygonShape& polygon = *static_cast<const physics2d::b2PolygonShape*>(shape);
        ClipperLib::Path path;
        path.reserve(static_cast<size_t>(polygon.m_count));
        for (int32_t i = 0; i < polygon.m_count && !refused; ++i)
        {
            int64_t x = 0, y = 0;
            if (!ScaleCoordinate(polygon.m_vertices[i].x, x) || !ScaleCoordinate(polygon.m_vertices[i].y, y))
                refused = true;
            else
                path.push_back(ClipperLib::IntPoint(x, y));
        }
        // One bad vertex refuses the whole collider. Nothing has been written to the entry yet, so
        // it stays as FindOrAddEntry left it, empty.
        if (refused)
            break;
        // Clipper rejects a closed path that has fewer than three distinct points or is flat. That
        // polygon is only counted, and the others still contribute.
        if (!clipper.AddPath(path, ClipperLib::ptSubject, true))
            ++degenerate;
    }
    if (refused)
    {
        ErrorStringObject(Format("CompositeCollider2D: a polygon of collider %d has a coordinate that is not finite or out of "
                                 "range; its contribution is empty.",
                              collider.GetInstanceID()),
            GetInstanceID());
        MarkDirty();
        return false;
    }
    if (degenerate > 0)
        WarningStringObject(Format("CompositeCollider2D: %d degenerate polygon(s) of collider %d were dropped.", degenerate,
                                collider.GetInstanceID()),
            GetInstanceID());
    ClipperLib::Paths solution;
    // Non-zero filling keeps overlaps solid: where two polygons of the same winding overlap the
    // count is 2, which is still inside. If no polygon was accepted, the solution is empty and the
    // call still succeeds.
    clipper.Execute(ClipperLib::ctUnion, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    CopyResult(solution, entry.paths);
    MarkDirty();
    return true;
}

bool CompositeCollider2D::AddPaths(const Collider2D& collider, const CompositePaths& paths)
{
    using namespace CompositeCollider2DDetail;
    CompositeContribution& entry = FindOrAddEntry(collider.GetInstanceID());
    size_t pointCount = 0;
    bool outOfRange = false;
    for (const CompositePath& path : paths)
    {
        pointCount += path.size();
        for (const CompositeIntPoint& p : path)
            outOfRange = outOfRange || !InRange(p);
    }
    // The limit applies to the sum over all paths, and exactly 1000000 points still pass. If both
    // checks fail, the message names the coordinate.
    if (pointCount > static_cast<size_t>(kMaxOutlinePointsPerContribution) || outOfRange)
    {
        ErrorStringObject(Format("CompositeCollider2D: the outline of collider %d has %s; its contribution is empty.",
                              collider.GetInstanceID(),
                              outOfRange ? "a coordinate out of range" : "more than 1000000 points"),
            GetInstanceID());
        MarkDirty();
        return false;
    }
    // A lone path has nothing to merge with, so it is stored point for point, without Clipper
    // reordering or simplifying it. With no paths at all, the entry stays empty and the call
    // succeeds.
    if (paths.size() == 1)
    {
        CompositePath copy(kMemPhysics2D);
        copy.assign(paths[0].begin(), paths[0].end());
        entry.paths.push_back(std::move(copy));
    }
    else if (paths.size() > 1)
    {
        ClipperLib::Clipper clipper;
        for (const CompositePath& path : paths)
        {
            if (path.size() < 3)
                continue;
            ClipperLib::Path converted;
            converted.reserve(path.size());
            for (const CompositeIntPoint& p : path)
                converted.push_back(ClipperLib::IntPoint(p.x, p.y));
            clipper.AddPath(converted, ClipperLib::ptSubject, true);
        }
        ClipperLib::Paths solution;
        // Even-odd filling turns nested paths into holes: a point inside both an outer and an
        // inner square is enclosed twice, an even count, so it is outside. Non-zero filling would
        // fill that hole if both wound the same way.
        clipper.Execute(ClipperLib::ctUnion, solution, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
        CopyResult(solution, entry.paths);
    }
    MarkDirty();
    return true;
}

void CompositeCollider2D::RemoveContribution(const Collider2D& collider)
{
    for (size_t i = 0; i < m_Contributions.size(); ++i)
    {
        if (m_Contributions[i].colliderInstanceID == collider.GetInstanceID())
        {
            m_Contributions.erase(m_Contributions.begin() + i);
            // Stopping here is enough because an id has at most one entry.
            break;
        }
    }
    // Runs even when no entry matched, so removing an unknown collider also triggers a
    // regeneration unless suspended.
    MarkDirty();
}
