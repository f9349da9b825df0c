// The shape family of the 2D rigid-body engine: the geometry of one fixture (circle, edge, convex
// polygon, capsule) with its point test, ray cast, bounding box and mass. Shapes are values owned
// by their fixture; any thread may query a shape that no one is changing.
#pragma once

#include <new>

#include "Modules/Physics2D/Engine/b2BlockAllocator.h"
#include "Modules/Physics2D/Engine/b2Math.h"

namespace physics2d
{
/// Mass, centre of mass, rotational inertia about the shape origin, and area.
struct b2MassData
{
    float mass;
    b2Vec2 center;
    float I;
    float area;
};

class b2Shape
{
public:
    enum Type
    {
        e_circle = 0,
        e_edge = 1,
        e_polygon = 2,
        e_chain = 3, // reserved: no shape of this type exists
        e_capsule = 4,
        e_typeCount = 5,
    };

    virtual ~b2Shape() {}

    /// A copy of the same class allocated from the block allocator (freed there by its owner).
    virtual b2Shape* Clone(b2BlockAllocator* allocator) const = 0;
    virtual int32 GetChildCount() const = 0;
    /// True when the world point lies in the shape (its surface included).
    virtual bool TestPoint(const b2Transform& xf, const b2Vec2& p) const = 0;
    /// Writes output only on a hit.
    virtual bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& transform,
        int32 childIndex) const = 0;
    virtual void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32 childIndex, bool includeRadius) const = 0;
    virtual void ComputeMass(b2MassData* massData, float density) const = 0;
    /// The radius the collision routines add around the core geometry.
    virtual float GetCollisionRadius() const = 0;

    Type GetType() const { return m_type; }

    // The deleting destructor frees through the engine allocator.
    static void* operator new(size_t size) { return b2Alloc(size); }
    static void operator delete(void* p) { b2Free(p); }
    static void* operator new(size_t, void* where) { return where; }
    static void operator delete(void*, void*) {}

    Type m_type;
    /// Circle and capsule: the radius; polygon and edge: the skin (b2_polygonRadius by default).
    float m_radius;

protected:
    b2Shape(Type type, float radius) : m_type(type), m_radius(radius) {}
    b2Shape(const b2Shape&) = default;
    b2Shape& operator=(const b2Shape&) = default;
};

/// The field-by-field copy of a shape in a block of the allocator: every class's Clone.
template <typename T>
inline b2Shape* b2CloneShape(const T& shape, b2BlockAllocator* allocator)
{
    void* memory = allocator->Allocate(static_cast<int32>(sizeof(T)));
    T* clone = new (memory) T;
    *clone = shape;
    return clone;
}

/// A polygon or edge is rounded when its radius exceeds the polygon skin radius.
inline bool b2IsRounded(float radius)
{
    return radius > b2_polygonRadius;
}

/// The collision radius of a polygon or edge: its radius up to the skin, else the part beyond it.
inline float b2SkinnedCollisionRadius(float radius)
{
    return radius <= b2_polygonRadius ? radius : radius - b2_polygonRadius;
}

/// The point of segment a-b closest to p (a for a segment shorter than epsilon).
b2Vec2 ClosestPointOnSegment(const b2Vec2& a, const b2Vec2& b, const b2Vec2& p);

/// True when the shape can enter a world: a known type, finite fields, radius >= 0, and for a
/// polygon 3 to 8 vertices with unit normals. Logs the reason when it is not.
bool b2IsValidShape(const b2Shape& shape);
} // namespace physics2d
