// The contact classes of the 2D rigid-body engine, one per ordered pair of shape types that can
// touch, each choosing its collide routine; and the registry that maps a shape-type pair to its
// class. The world's thread only; the registry is built once, safely from any thread.
#pragma once

#include "Modules/Physics2D/Engine/b2Contact.h"

namespace physics2d
{
/// One cell of the registry: the class's functions and whether (A, B) is the class's own order.
struct b2ContactRegister
{
    b2Contact::CreateFunction createFcn;
    b2Contact::DestroyFunction destroyFcn;
    bool primary;
};

/// The cell of (type A, type B); null outside 0 to 4. Built on first use.
const b2ContactRegister* b2GetContactRegister(int32 typeA, int32 typeB);

#define B2_DECLARE_CONTACT_CLASS(Name)                                                                 \
    class Name : public b2Contact                                                                      \
    {                                                                                                  \
    public:                                                                                            \
        Name(b2Fixture* fixtureA, int32 indexA, b2Fixture* fixtureB, int32 indexB)                     \
            : b2Contact(fixtureA, indexA, fixtureB, indexB)                                            \
        {                                                                                              \
        }                                                                                              \
        void Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB) override; \
    };

/// circle–circle
B2_DECLARE_CONTACT_CLASS(b2CircleContact)
/// edge–circle
B2_DECLARE_CONTACT_CLASS(b2EdgeAndCircleContact)
/// polygon–circle
B2_DECLARE_CONTACT_CLASS(b2PolygonAndCircleContact)
/// capsule–circle (the capsule as a two-vertex polygon)
B2_DECLARE_CONTACT_CLASS(b2CapsuleAndCircleContact)
/// edge–polygon
B2_DECLARE_CONTACT_CLASS(b2EdgeAndPolygonContact)
/// polygon–polygon, sharp or rounded
B2_DECLARE_CONTACT_CLASS(b2PolygonContact)
/// capsule–capsule
B2_DECLARE_CONTACT_CLASS(b2CapsuleContact)
/// polygon–capsule
B2_DECLARE_CONTACT_CLASS(b2PolygonAndCapsuleContact)
/// edge–capsule
B2_DECLARE_CONTACT_CLASS(b2EdgeAndCapsuleContact)

#undef B2_DECLARE_CONTACT_CLASS
} // namespace physics2d
