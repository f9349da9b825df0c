/*
 * Maps each supported pair of shape types to a contact class and lets that class call its collide
 * routine. The registry is a table indexed by both types; each class is entered in its own order
 * and, for unlike types, in the mirrored one. b2Contact::Create uses the primary mark to exchange
 * fixtures, and the unchecked casts in the Evaluate methods depend on that. Capsules, and edges
 * that meet capsules, are turned into temporary two-vertex polygons so that the polygon routines
 * can serve them.
 */
#include "Modules/Physics2D/Engine/b2ContactClasses.h"

#include <new>

#include "Modules/Physics2D/Engine/b2BlockAllocator.h"
#include "Modules/Physics2D/Engine/b2CapsuleShape.h"
#include "Modules/Physics2D/Engine/b2CircleShape.h"
#include "Modules/Physics2D/Engine/b2EdgeShape.h"
#include "Modules/Physics2D/Engine/b2PolygonShape.h"
#include "Runtime/Logging/LogAssert.h"

namespace physics2d
{
namespace b2ContactClassesDetail
{
// Builds a T in a block of exactly sizeof(T) bytes from the allocator; a failed allocation gives
// null, which b2Contact::Create passes on.
template <typename T>
b2Contact* CreateContactOf(b2Fixture* fixtureA, int32 indexA, b2Fixture* fixtureB, int32 indexB,
    b2BlockAllocator* allocator)
{
    void* memory = allocator->Allocate(static_cast<int32>(sizeof(T)));
    if (memory == nullptr)
        return nullptr;
    return new (memory) T(fixtureA, indexA, fixtureB, indexB);
}

// Counterpart of CreateContactOf. T must be the class the contact was created as, because it
// decides both the destructor and the size handed back to the allocator.
template <typename T>
void DestroyContactOf(b2Contact* contact, b2BlockAllocator* allocator)
{
    static_cast<T*>(contact)->~T();
    allocator->Free(contact, static_cast<int32>(sizeof(T)));
}

// Cells of the reserved type 3 (no shape of that type exists): present, never reached.
b2Contact* CreateReservedContact(b2Fixture*, int32, b2Fixture*, int32, b2BlockAllocator*)
{
    ErrorString("b2Contact::Create: no shape of the reserved type 3 exists");
    return nullptr;
}

// Nothing to free, since CreateReservedContact yields no contact.
void DestroyReservedContact(b2Contact*, b2BlockAllocator*)
{
}

struct ContactRegistry
{
    // Cleared cells matter: a pair that is not added, such as edge and edge, keeps a null
    // createFcn, which b2GetContactRegister reports as no class.
    b2ContactRegister cells[b2Shape::e_typeCount][b2Shape::e_typeCount] = {};

    void Add(b2Contact::CreateFunction create, b2Contact::DestroyFunction destroy, int32 typeA, int32 typeB)
    {
        cells[typeA][typeB] = {create, destroy, true};
        // The mirrored cell shares the functions but is not primary. For equal types it is the
        // same cell, and writing it again would clear the primary mark.
        if (typeA != typeB)
            cells[typeB][typeA] = {create, destroy, false};
    }

    template <typename T>
    void Add(int32 typeA, int32 typeB)
    {
        Add(&CreateContactOf<T>, &DestroyContactOf<T>, typeA, typeB);
    }

    // The first type of each entry becomes fixture A of the contact, so it must agree with the
    // casts in that class's Evaluate. Polygon and capsule are entered in that order, so a pair
    // found as capsule and polygon is exchanged on creation.
    ContactRegistry()
    {
        Add<b2CircleContact>(b2Shape::e_circle, b2Shape::e_circle);
        Add<b2EdgeAndCircleContact>(b2Shape::e_edge, b2Shape::e_circle);
        Add<b2PolygonAndCircleContact>(b2Shape::e_polygon, b2Shape::e_circle);
        Add<b2CapsuleAndCircleContact>(b2Shape::e_capsule, b2Shape::e_circle);
        Add<b2EdgeAndPolygonContact>(b2Shape::e_edge, b2Shape::e_polygon);
        Add<b2PolygonContact>(b2Shape::e_polygon, b2Shape::e_polygon);
        Add<b2CapsuleContact>(b2Shape::e_capsule, b2Shape::e_capsule);
        Add<b2PolygonAndCapsuleContact>(b2Shape::e_polygon, b2Shape::e_capsule);
        Add<b2EdgeAndCapsuleContact>(b2Shape::e_edge, b2Shape::e_capsule);
        // These cells have a create function, so the lookup succeeds and the creation itself logs
        // the error and returns null.
        Add(&CreateReservedContact, &DestroyReservedContact, b2Shape::e_chain, b2Shape::e_circle);
        Add(&CreateReservedContact, &DestroyReservedContact, b2Shape::e_chain, b2Shape::e_polygon);
        Add(&CreateReservedContact, &DestroyReservedContact, b2Shape::e_chain, b2Shape::e_capsule);
    }
};

// A capsule or edge as the two-vertex polygon of the rounded routines, with the shape's radius.
b2PolygonShape SegmentPolygon(const b2Vec2& v1, const b2Vec2& v2, float radius)
{
    b2PolygonShape polygon;
    polygon.SetAsSegment(v1, v2);
    // Set after SetAsSegment, so the shape's own radius is the one the collide routine sees.
    polygon.m_radius = radius;
    return polygon;
}

// Anything that is not a capsule is read as an edge, so callers pass no other type.
b2PolygonShape SegmentPolygonOf(const b2Shape* shape)
{
    if (shape->GetType() == b2Shape::e_capsule)
    {
        const b2CapsuleShape* capsule = static_cast<const b2CapsuleShape*>(shape);
        return SegmentPolygon(capsule->m_vertex1, capsule->m_vertex2, capsule->m_radius);
    }
    const b2EdgeShape* edge = static_cast<const b2EdgeShape*>(shape);
    return SegmentPolygon(edge->m_vertex1, edge->m_vertex2, edge->m_radius);
}
} // namespace b2ContactClassesDetail

const b2ContactRegister* b2GetContactRegister(int32 typeA, int32 typeB)
{
    // A function-local static: built once, on the first contact creation, safely across threads.
    static const b2ContactClassesDetail::ContactRegistry registry;
    // The types index the table directly, so both are checked first. The upper bound is exclusive,
    // as e_typeCount is the table's size.
    if (typeA < 0 || typeA >= b2Shape::e_typeCount || typeB < 0 || typeB >= b2Shape::e_typeCount)
        return nullptr;
    // The cell lives in the static table, so the pointer stays valid and the caller does not free
    // it.
    const b2ContactRegister* cell = &registry.cells[typeA][typeB];
    return cell->createFcn != nullptr ? cell : nullptr;
}

void b2CircleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    // The casts are unchecked; they hold because the registry creates this class for two circles
    // only.
    CollideCircles(manifold, static_cast<const b2CircleShape*>(m_fixtureA->GetShape()), xfA,
        static_cast<const b2CircleShape*>(m_fixtureB->GetShape()), xfB);
}

void b2EdgeAndCircleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    CollideEdgeAndCircle(manifold, static_cast<const b2EdgeShape*>(m_fixtureA->GetShape()), xfA,
        static_cast<const b2CircleShape*>(m_fixtureB->GetShape()), xfB);
}

void b2PolygonAndCircleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    CollidePolygonAndCircle(manifold, static_cast<const b2PolygonShape*>(m_fixtureA->GetShape()), xfA,
        static_cast<const b2CircleShape*>(m_fixtureB->GetShape()), xfB);
}

void b2CapsuleAndCircleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    // Rebuilt on the stack for each evaluation, so a changed capsule is picked up at once. The
    // manifold holds plain values, so nothing in it refers to the temporary polygon afterwards.
    b2PolygonShape capsule = b2ContactClassesDetail::SegmentPolygonOf(m_fixtureA->GetShape());
    CollidePolygonAndCircle(manifold, &capsule, xfA, static_cast<const b2CircleShape*>(m_fixtureB->GetShape()), xfB);
}

void b2EdgeAndPolygonContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    CollideEdgeAndPolygon(manifold, static_cast<const b2EdgeShape*>(m_fixtureA->GetShape()), xfA,
        static_cast<const b2PolygonShape*>(m_fixtureB->GetShape()), xfB);
}

void b2PolygonContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    const b2PolygonShape* polygonA = static_cast<const b2PolygonShape*>(m_fixtureA->GetShape());
    const b2PolygonShape* polygonB = static_cast<const b2PolygonShape*>(m_fixtureB->GetShape());
    // Both radii must be within b2_polygonRadius for the sharp routine. One rounded polygon is
    // enough to need the other, since the corner contact depends on the sum of the radii.
    if (polygonA->m_radius <= b2_polygonRadius && polygonB->m_radius <= b2_polygonRadius)
        CollidePolygons(manifold, polygonA, xfA, polygonB, xfB);
    else
        CollideRoundedPolygons(manifold, polygonA, xfA, polygonB, xfB);
}

void b2CapsuleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    b2PolygonShape capsuleA = b2ContactClassesDetail::SegmentPolygonOf(m_fixtureA->GetShape());
    b2PolygonShape capsuleB = b2ContactClassesDetail::SegmentPolygonOf(m_fixtureB->GetShape());
    CollideRoundedPolygons(manifold, &capsuleA, xfA, &capsuleB, xfB);
}

void b2PolygonAndCapsuleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    // Only B needs converting; the polygon already has the form the routine takes.
    b2PolygonShape capsuleB = b2ContactClassesDetail::SegmentPolygonOf(m_fixtureB->GetShape());
    CollideRoundedPolygons(manifold, static_cast<const b2PolygonShape*>(m_fixtureA->GetShape()), xfA, &capsuleB, xfB);
}

void b2EdgeAndCapsuleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    // Only the edge's two end points and radius enter the test here, whereas
    // b2EdgeAndPolygonContact passes the edge shape itself.
    b2PolygonShape edgeA = b2ContactClassesDetail::SegmentPolygonOf(m_fixtureA->GetShape());
    b2PolygonShape capsuleB = b2ContactClassesDetail::SegmentPolygonOf(m_fixtureB->GetShape());
    CollideRoundedPolygons(manifold, &edgeA, xfA, &capsuleB, xfB);
}
} // namespace physics2d
