// Circle shape of the 2D rigid-body engine: a local centre and a radius. See b2Shape.h.
#pragma once

#include "Modules/Physics2D/Engine/b2Shape.h"

namespace physics2d
{
class b2CircleShape : public b2Shape
{
public:
    b2CircleShape() : b2Shape(e_circle, 0.0f) { m_p.SetZero(); }

    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    int32 GetChildCount() const override { return 1; }
    bool TestPoint(const b2Transform& xf, const b2Vec2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& transform,
        int32 childIndex) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32 childIndex, bool includeRadius) const override;
    void ComputeMass(b2MassData* massData, float density) const override;
    float GetCollisionRadius() const override { return m_radius; }

    /// Local centre.
    b2Vec2 m_p;
};

/// Ray cast against a circle of the given centre and radius, all in one frame. Writes output only
/// on a hit within the input's maximum fraction.
bool b2RayCastCircle(b2RayCastOutput* output, const b2RayCastInput& input, const b2Vec2& center, float radius);
} // namespace physics2d
