// Convex polygon shape of the 2D rigid-body engine: up to 8 counter-clockwise vertices with unit
// outward normals. A radius above the skin makes it rounded. See b2Shape.h.
#pragma once

#include "Modules/Physics2D/Engine/b2Shape.h"

namespace physics2d
{
class b2PolygonShape : public b2Shape
{
public:
    b2PolygonShape();

    /// Builds the convex hull of the points (welding points closer than half the linear slop),
    /// counter-clockwise. Refuses (logged, false, shape unchanged) fewer than 3 distinct points,
    /// collinear points, more than 8 points, and non-finite coordinates.
    bool Set(const b2Vec2* points, int32 count);
    /// An axis-aligned box of the given half extents about the origin; refuses non-finite or
    /// non-positive extents.
    bool SetAsBox(float hx, float hy);
    /// A box of the given half extents about center, turned by angle (radians).
    bool SetAsBox(float hx, float hy, const b2Vec2& center, float angle);
    /// The two-vertex polygon a-b through which capsules and edges meet the polygon routines.
    /// The caller sets the radius.
    void SetAsSegment(const b2Vec2& a, const b2Vec2& b);

    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    int32 GetChildCount() const override { return 1; }
    bool TestPoint(const b2Transform& xf, const b2Vec2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& transform,
        int32 childIndex) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32 childIndex, bool includeRadius) const override;
    void ComputeMass(b2MassData* massData, float density) const override;
    float GetCollisionRadius() const override { return b2SkinnedCollisionRadius(m_radius); }

    b2Vec2 m_centroid;
    b2Vec2 m_vertices[b2_maxPolygonVertices];
    /// Normal i belongs to the edge from vertex i to vertex i + 1 (wrapping).
    b2Vec2 m_normals[b2_maxPolygonVertices];
    int32 m_count;
};
} // namespace physics2d
