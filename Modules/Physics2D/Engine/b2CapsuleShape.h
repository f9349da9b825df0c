// Capsule shape of the 2D rigid-body engine: the points within a radius of a core segment. Also
// the capsule tests that rounded edges and polygons are made of. See b2Shape.h.
#pragma once

#include "Modules/Physics2D/Engine/b2Shape.h"

namespace physics2d
{
class b2CapsuleShape : public b2Shape
{
public:
    b2CapsuleShape() : b2Shape(e_capsule, b2_polygonRadius)
    {
        m_vertex1.SetZero();
        m_vertex2.SetZero();
    }

    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    int32 GetChildCount() const override { return 1; }
    bool TestPoint(const b2Transform& xf, const b2Vec2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& transform,
        int32 childIndex) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32 childIndex, bool includeRadius) const override;
    void ComputeMass(b2MassData* massData, float density) const override;
    float GetCollisionRadius() const override { return m_radius; }

    /// Ends of the core segment (kept adjacent: the distance proxy reads them as an array).
    b2Vec2 m_vertex1, m_vertex2;
};

/// True when p lies within radius of segment v1-v2 (all in one frame).
bool b2TestPointCapsule(const b2Vec2& v1, const b2Vec2& v2, float radius, const b2Vec2& p);
/// Ray cast against the capsule v1-v2 of the given radius, all in one frame. A ray starting inside
/// never hits; writes output only on a hit.
bool b2RayCastCapsule(b2RayCastOutput* output, const b2RayCastInput& input, const b2Vec2& v1, const b2Vec2& v2,
    float radius);
/// The same for a capsule given in the frame of transform xf, with the ray and the normal in
/// world space.
bool b2RayCastCapsule(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf, const b2Vec2& v1,
    const b2Vec2& v2, float radius);
} // namespace physics2d
