// Edge shape of the 2D rigid-body engine: a segment with optional ghost vertices beyond its ends
// that smooth collisions along a chain of edges. See b2Shape.h.
#pragma once

#include "Modules/Physics2D/Engine/b2Shape.h"

namespace physics2d
{
class b2EdgeShape : public b2Shape
{
public:
    b2EdgeShape() : b2Shape(e_edge, b2_polygonRadius)
    {
        m_vertex1.SetZero();
        m_vertex2.SetZero();
        m_vertex0.SetZero();
        m_vertex3.SetZero();
        m_hasVertex0 = false;
        m_hasVertex3 = false;
    }

    /// The segment v1-v2 without ghosts.
    void Set(const b2Vec2& v1, const b2Vec2& v2);

    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    int32 GetChildCount() const override { return 1; }
    bool TestPoint(const b2Transform& xf, const b2Vec2& p) const override;
    /// Not rounded: a crossing strictly between p1 and p2 hits whatever the maximum fraction.
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& transform,
        int32 childIndex) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32 childIndex, bool includeRadius) const override;
    void ComputeMass(b2MassData* massData, float density) const override;
    float GetCollisionRadius() const override { return b2SkinnedCollisionRadius(m_radius); }

    /// The segment (kept adjacent: the distance proxy reads them as an array).
    b2Vec2 m_vertex1, m_vertex2;
    /// Ghost vertices before vertex 1 and after vertex 2.
    b2Vec2 m_vertex0, m_vertex3;
    bool m_hasVertex0, m_hasVertex3;
};
} // namespace physics2d
