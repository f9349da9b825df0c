// Callback interfaces of the 2D world: destruction, contact filtering and contact events, and
// the area, proxy and ray queries; with the process-wide default filter and listener. Called on
// the world's thread, from inside the world's operations.
#pragma once

#include "Modules/Physics2D/Engine/b2Settings.h"
#include "Modules/Physics2D/Engine/b2Math.h"

namespace physics2d
{
class b2Fixture;
class b2Joint;
class b2Contact;
struct b2FixtureProxy;
struct b2Manifold;

/// Told of joints and fixtures that the world frees on its own (with their body or the world),
/// just before each is freed, so that their owners can drop their pointers.
class b2DestructionListener
{
public:
    virtual ~b2DestructionListener() {}
    virtual void SayGoodbye(b2Joint* joint) = 0;
    virtual void SayGoodbye(b2Fixture* fixture) = 0;
};

/// Decides whether two fixtures may make a contact. The base rule: equal non-zero group indices
/// collide exactly when the group is positive; otherwise the masks and categories must meet.
class b2ContactFilter
{
public:
    virtual ~b2ContactFilter() {}
    virtual bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB);
};

/// The impulses of one solved contact.
struct b2ContactImpulse
{
    float normalImpulses[b2_maxManifoldPoints];
    float tangentImpulses[b2_maxManifoldPoints];
    int32 count;
};

/// Contact events; the base does nothing. Called while the world is locked.
class b2ContactListener
{
public:
    virtual ~b2ContactListener() {}
    virtual void BeginContact(b2Contact* contact) { (void)contact; }
    virtual void EndContact(b2Contact* contact) { (void)contact; }
    virtual void PreSolve(b2Contact* contact, const b2Manifold* oldManifold)
    {
        (void)contact;
        (void)oldManifold;
    }
    virtual void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse)
    {
        (void)contact;
        (void)impulse;
    }
};

/// Area query: return true to go on, false to stop.
class b2QueryCallback
{
public:
    virtual ~b2QueryCallback() {}
    virtual bool ReportFixture(b2Fixture* fixture) = 0;
};

/// Area query over proxies: return true to go on, false to stop.
class b2QueryProxyCallback
{
public:
    virtual ~b2QueryProxyCallback() {}
    virtual bool ReportProxy(b2FixtureProxy* proxy) = 0;
};

/// Ray query: 0 ends the cast, a negative value ignores the hit, a positive value becomes the
/// new maximum fraction (1 leaves the ray unclipped).
class b2RayCastCallback
{
public:
    virtual ~b2RayCastCallback() {}
    virtual float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) = 0;
};

/// The process-wide objects every new world starts with.
b2ContactFilter* b2GetDefaultContactFilter();
b2ContactListener* b2GetDefaultContactListener();
} // namespace physics2d
